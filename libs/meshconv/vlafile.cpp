// VLA polylines: "P" starts a polyline at a point, "L" continues it; "set" lines are settings.
#include <string>
#include <vector>

#include "meshconv/model.h"
#include "meshconv/modelfile.h"
#include "meshconv/modelformat.h"
#include "meshconv/textscan.h"
#include "meshconv/textwords.h"

using namespace nxmeshtext;

namespace {

// Read turns records into the model's line items, where an index of -1 ends a polyline, and Write
// turns such items back into P and L records. Both rely on that marker, so they must change
// together.
class VlaFormat : public nxModelFormat {
 public:
  const char* GetType() const override { return "VLA"; }
  nxSuccess Read(nxModelFile& file, FILE* input) const override;
  nxSuccess Write(nxModelFile& file, FILE* output) const override;
};

}  // namespace

nxSuccess VlaFormat::Read(nxModelFile& file, FILE* input) const {
  file.model.ClearModel();
  int lines = 0, duplicates = 0;
  std::string word;
  // The reader keeps its own counts: the shared ones stay as they were.
  const int textLines = file.numTextLines, bad = file.numBad;
  while (file.ReadLine(input)) {
    // Blank, comment and set lines count too, so the number in the error message is the line's
    // place in the file.
    lines++;
    const char* p = SkipSpace(file.inputLine.c_str());
    if (!*p || *p == ';') continue;
    const char* end = WordEnd(p);
    word.assign(p, size_t(end - p));
    if (nxModelFile::COMPARE_NO_CASE(word.c_str(), "set")) continue;
    if (!nxModelFile::COMPARE_NO_CASE(word.c_str(), "P") &&
        !nxModelFile::COMPARE_NO_CASE(word.c_str(), "L")) {
      file.Log("\nVLA_READ - Error!\n");
      file.Log("  Unrecognized first word '%.40s' on line %d.\n", word.c_str(), lines);
      // This early exit has to put the shared counts back as well. Points and items read before
      // the bad line stay in the model.
      file.numTextLines = textLines;
      file.numBad = bad;
      return false;
    }
    // A new P first closes the polyline before it; the very first record has none to close.
    // Records P a, L b, P c, L d thus become the items a b -1 c d -1, the last marker being added
    // after the loop.
    if ((word[0] == 'P' || word[0] == 'p') && file.model.numLines >= 1)
      file.model.AddLineItem(-1, -1);
    float xyz[3];
    // Reading starts just behind the keyword and takes x, y and z in turn. Whatever follows them,
    // such as the 1.00 that Write adds, is not used.
    for (float& v : xyz) file.ReadNumber("VLA_READ", end, &v);
    bool duplicate;
    const int index = file.model.FindOrAddPoint(xyz, &duplicate);
    if (duplicate) duplicates++;
    // A repeated point still gets its item. A closed square of five records gives 4 points, 1
    // duplicate and 5 items before the end marker.
    file.model.AddLineItem(index, 0);
  }
  file.numTextLines = textLines;
  file.numBad = bad;
  if (file.model.numLines >= 1) file.model.AddLineItem(-1, -1);
  file.Log("\nVLA_READ - Input file statistics:\n");
  file.Log("  %d lines of text;\n", lines);
  file.Log("  %d faces;\n", file.model.numFaces);
  // This figure counts line items, end markers included, not polylines or segments.
  file.Log("  %d lines;\n", file.model.numLines);
  file.Log("  %d points;\n", file.model.numPoints);
  file.Log("  %d duplicate points.\n", duplicates);
  return true;
}

nxSuccess VlaFormat::Write(nxModelFile& file, FILE* output) const {
  // A point on no polyline and no face is a polyline of its own, one "P" record; the points of
  // faces go with them.
  const nxModel& model = file.model;
  std::vector<bool> used(size_t(model.numPoints), false);
  bool polyline = false;
  for (int i = 0; i < model.numLines; i++) {
    const int p = model.lineIndex[i];
    // The range test keeps end markers and bad indices from subscripting the vector. A list of
    // nothing but markers leaves polyline false.
    if (p >= 0 && p < model.numPoints) used[size_t(p)] = polyline = true;
  }
  for (int f = 0; f < model.numFaces; f++)
    for (int j = 0; j < model.faceOrder[f]; j++) {
      const int p = model.faceVertex[j][f];
      if (p >= 0 && p < model.numPoints) used[size_t(p)] = true;
    }
  int lonePoints = 0;
  for (int p = 0; p < model.numPoints; p++) lonePoints += used[size_t(p)] ? 0 : 1;
  // With faces alone, each point they use is marked but polyline stays false, so the model is
  // refused before any output is written.
  if (!polyline && lonePoints == 0) {
    file.Log("\nVLA_WRITE - Error!\n");
    file.Log(
        "  The model has no polylines or lone points to write: a VLA file holds polylines "
        "only.\n");
    return false;
  }
  fprintf(output, "set comment %s created by MORPHEX.\n", file.outputName.c_str());
  fprintf(output, "set comment Original data in %s.\n", file.inputName.c_str());
  fprintf(output,
          "set comment\nset intensity EXPLICIT\nset parametric NON_PARAMETRIC\n"
          "set filecontent LINES\nset filetype new\nset depthcue 0\n"
          "set defaultdraw stellar\nset coordsys RIGHT\nset author MORPHEX\n"
          "set library_id UNKNOWN\n");
  // The header just written: two comment lines and the ten set lines of the block. Change this
  // number with the header.
  int lines = 12;
  char letter = 'P';
  for (int i = 0; i < file.model.numLines; i++) {
    const int p = file.model.lineIndex[i];
    // An end marker, or an item naming no point, ends the polyline.
    if (p < 0 || p >= file.model.numPoints) {
      // Several markers in a row just set the letter again, so they write no empty polyline.
      letter = 'P';
      continue;
    }
    fprintf(output, "%c %s %s %s 1.00\n", letter,
            nxCoordinateText(file.model.pointXYZ[0][p]).Text(),
            nxCoordinateText(file.model.pointXYZ[1][p]).Text(),
            nxCoordinateText(file.model.pointXYZ[2][p]).Text());
    lines++;
    letter = 'L';
  }
  // A P directly followed by another P is a polyline of one point, which Read takes back as one
  // item and its marker.
  for (int p = 0; p < model.numPoints; p++) {
    if (used[size_t(p)]) continue;
    fprintf(output, "P %s %s %s 1.00\n", nxCoordinateText(model.pointXYZ[0][p]).Text(),
            nxCoordinateText(model.pointXYZ[1][p]).Text(),
            nxCoordinateText(model.pointXYZ[2][p]).Text());
    lines++;
  }
  file.Log("\nVLA_WRITE - Wrote %d text lines.\n", lines);
  // Left-out faces are only a warning, since by now at least one record has been written.
  if (file.model.numFaces > 0) {
    file.Log("\nVLA_WRITE - Warning!\n");
    file.Log("  Left out %d faces: a VLA file holds polylines only.\n", file.model.numFaces);
  }
  return true;
}

const nxModelFormat& nxVlaModelFormat() {
  static const VlaFormat format;
  return format;
}
