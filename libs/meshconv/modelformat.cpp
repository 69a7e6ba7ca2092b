#include "meshconv/modelformat.h"

#include "meshconv/model.h"
#include "meshconv/modelfile.h"

nxSuccess nxModelFormat::Read(nxModelFile&, FILE*) const { return false; }

void nxModelFormat::AfterRead(nxModelFile&) const {}

nxSuccess nxModelFormat::Write(nxModelFile&, FILE*) const { return false; }

void nxModelFormat::WarnPolylinesLeftOut(nxModelFile& file, const char* writer, const char* holds) {
  const nxModel& model = file.model;
  int polylines = 0, run = 0;
  for (int i = 0; i <= model.numLines; i++) {
    const int p = i < model.numLines ? model.lineIndex[size_t(i)] : -1;
    if (p >= 0 && p < model.numPoints) {
      run++;
      continue;
    }
    if (run >= 2) polylines++;
    run = 0;
  }
  if (polylines == 0) return;
  file.Log("\n%s - Warning!\n", writer);
  file.Log("  Left out %d polylines: %s.\n", polylines, holds);
}

bool nxModelFormat::HasType(const char* type) const {
  const char* const other = GetOtherType();
  return nxModelFile::COMPARE_NO_CASE(type, GetType()) ||
         (other && nxModelFile::COMPARE_NO_CASE(type, other));
}

namespace {

// Built on first use, so that a converter made by a static initialiser finds them ready.
const nxModelFormat* const* Formats() {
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

const nxModelFormat* nxModelFormatTable::Get(const int index) {
  return index >= 0 && index < GetCount() ? Formats()[index] : nullptr;
}
