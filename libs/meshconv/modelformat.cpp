/*
 * Holds what the formats have in common and the table that finds them. FindReader and FindWriter
 * walk one list and answer the first format that both has the ability and bears the type, so order
 * decides if two formats share a type. The base class supplies refusing defaults for reading and
 * writing, and two checks for writers: one warns of polylines that will be left out, the other
 * refuses values that are not finite.
 */
#include "meshconv/modelformat.h"

#include <cmath>

#include "meshconv/model.h"
#include "meshconv/modelfile.h"

// CanRead answers true unless overridden, so a format without a reader must override it too, or
// FindReader would pick it and the read would end here. The same holds for CanWrite and Write.
nxSuccess nxModelFormat::Read(nxModelFile&, FILE*) const { return false; }

void nxModelFormat::AfterRead(nxModelFile&) const {}

nxSuccess nxModelFormat::Write(nxModelFile&, FILE*) const { return false; }

void nxModelFormat::WarnPolylinesLeftOut(nxModelFile& file, const char* writer, const char* holds) {
  const nxModel& model = file.model;
  int polylines = 0, run = 0;
  // Goes one step past the last item, where p is -1, so that a run reaching the end of the list is
  // closed and counted as well.
  for (int i = 0; i <= model.numLines; i++) {
    const int p = i < model.numLines ? model.lineIndex[size_t(i)] : -1;
    if (p >= 0 && p < model.numPoints) {
      run++;
      continue;
    }
    // A lone point is no polyline. With nine points, the items 0 1 2 -1 5 -1 7 8 give 2: the runs
    // of three and two count, the single 5 does not.
    if (run >= 2) polylines++;
    run = 0;
  }
  if (polylines == 0) return;
  file.Log("\n%s - Warning!\n", writer);
  file.Log("  Left out %d polylines: %s.\n", polylines, holds);
}

const char* const nxModelFormat::kAxisNames[3] = {"x", "y", "z"};
const char* const nxModelFormat::kMatrixNames[16] = {
    "row 0, column 0", "row 0, column 1", "row 0, column 2", "row 0, column 3",
    "row 1, column 0", "row 1, column 1", "row 1, column 2", "row 1, column 3",
    "row 2, column 0", "row 2, column 1", "row 2, column 2", "row 2, column 3",
    "row 3, column 0", "row 3, column 1", "row 3, column 2", "row 3, column 3"};
const char* const nxModelFormat::kRowsOfThreeNames[12] = {
    "row 0, column 0", "row 0, column 1", "row 0, column 2", "row 1, column 0",
    "row 1, column 1", "row 1, column 2", "row 2, column 0", "row 2, column 1",
    "row 2, column 2", "row 3, column 0", "row 3, column 1", "row 3, column 2"};

// Stops at the first bad value, so one call logs at most one error. The names array needs at least
// count entries, since the component's index picks its name.
bool nxModelFormat::AllFinite(nxModelFile& file, const char* writer, const char* source,
                              const float* values, const int count, const std::string& what,
                              const char* const* names) {
  for (int k = 0; k < count; k++) {
    if (std::isfinite(values[k])) continue;
    file.Log("\n%s - Error!\n", writer);
    file.Log("  %s a number that is not finite (%s's %s): no file could hold it.\n", source,
             what.c_str(), names[k]);
    return false;
  }
  return true;
}

bool nxModelFormat::HasType(const char* type) const {
  const char* const other = GetOtherType();
  // GetOtherType may be null, and COMPARE_NO_CASE reads its arguments unchecked, hence the test
  // before the second comparison.
  return nxModelFile::COMPARE_NO_CASE(type, GetType()) ||
         (other && nxModelFile::COMPARE_NO_CASE(type, other));
}

namespace {

// Built on first use, so that a converter made by a static initialiser finds them ready.
const nxModelFormat* const* Formats() {
  // The closing null ends each walk over the list and GetCount's count, so a new format goes in
  // before it.
  static const nxModelFormat* const formats[] = {&nxTdsModelFormat(),
                                                 &nxAseModelFormat(),
                                                 &nxDxfModelFormat(),
                                                 &nxHrcModelFormat(),
                                                 &nxIvModelFormat(),
                                                 &nxMd2ModelFormat(),
                                                 &nxObjModelFormat(),
                                                 &nxPovModelFormat(),
                                                 &nxSmfModelFormat(),
                                                 &nxStlaModelFormat(),
                                                 &nxTxtModelFormat(),
                                                 &nxVlaModelFormat(),
                                                 nullptr};
  return formats;
}

}  // namespace

// A format that bears the type but cannot read is passed over and the search goes on.
const nxModelFormat* nxModelFormatTable::FindReader(const char* type) {
  if (!type) return nullptr;
  for (const nxModelFormat* const* format = Formats(); *format; format++)
    if ((*format)->CanRead() && (*format)->HasType(type)) return *format;
  return nullptr;
}

const nxModelFormat* nxModelFormatTable::FindWriter(const char* type) {
  if (!type) return nullptr;
  for (const nxModelFormat* const* format = Formats(); *format; format++)
    if ((*format)->CanWrite() && (*format)->HasType(type)) return *format;
  return nullptr;
}

int nxModelFormatTable::GetCount() {
  int count = 0;
  while (Formats()[count]) count++;
  return count;
}

// An index below 0 or equal to the count gives null, so the closing entry is never reached through
// here.
const nxModelFormat* nxModelFormatTable::Get(const int index) {
  return index >= 0 && index < GetCount() ? Formats()[index] : nullptr;
}
