// The text dump: the whole model written for people to read.
#include <cstdarg>

#include "meshconv/model.h"
#include "meshconv/modelfile.h"
#include "meshconv/modelformat.h"
#include "meshconv/textwords.h"

namespace {

// Writes formatted text and counts the line ends of the format (names never add lines).
class DumpWriter {
 public:
  // The stream is borrowed: nothing in this class opens, flushes or closes it, so it must outlive
  // the writer.
  explicit DumpWriter(FILE* output) : output(output) {}

  // The attribute lets the compiler check the arguments against the format. It numbers them 2 and
  // 3 because the hidden this pointer is argument 1.
  void Put(const char* format, ...) __attribute__((format(printf, 2, 3))) {
    va_list args;
    va_start(args, format);
    vfprintf(output, format, args);
    va_end(args);
    // Only the format string is scanned, after the text is out. A line end inside a %s argument is
    // therefore not counted, and fixed line ends must stand in the format for the total to be
    // right.
    for (const char* p = format; *p; p++)
      if (*p == '\n') lines++;
  }

  // Values in rows of at most ten; a row also ends after the value -1 and after the last one.
  void Rows(const int* values, int count) {
    // Counts the values on the open row. For 5 6 7 -1 followed by twelve more values other than
    // -1, the rows hold 4, 10 and 2 values. A count of 0 writes nothing, not even a line end.
    int inRow = 0;
    for (int i = 0; i < count; i++) {
      Put(" %d", values[i]);
      inRow++;
      if (values[i] == -1 || inRow == 10 || i == count - 1) {
        Put("\n");
        inRow = 0;
      }
    }
  }

  int lines = 0;

 private:
  FILE* output;
};

// Holds no state of its own: what a dump needs is in the model file passed to Write and in a
// DumpWriter local to that call, so one shared object serves every caller.
class TxtFormat : public nxModelFormat {
 public:
  const char* GetType() const override { return "TXT"; }
  bool CanRead() const override { return false; }
  nxSuccess Write(nxModelFile& file, FILE* output) const override;
};

}  // namespace

nxSuccess TxtFormat::Write(nxModelFile& file, FILE* output) const {
  const nxModel& m = file.model;
  const char* const holds = "The model holds";
  // These checks come before the first Put, so a refused model gets no partial dump from here. The
  // first one to fail ends the chain. The matrix is passed as one run of 4 x 4 = 16 values.
  if (!AllFinite(file, "TXT_WRITE", holds, m.origin, 3, "the origin", kAxisNames) ||
      !AllFinite(file, "TXT_WRITE", holds, m.pivot, 3, "the pivot", kAxisNames) ||
      !AllFinite(file, "TXT_WRITE", holds, &m.transform[0][0], 16, "the transformation matrix",
                 kMatrixNames))
    return false;
  DumpWriter out(output);
  out.Put("%s created by MORPHEX.\n", file.outputName.c_str());
  out.Put("Original data in %s.\n", file.inputName.c_str());
  out.Put("Object name is %s.\n", file.model.objectName);
  out.Put("Object origin at %f %f %f.\n", double(file.model.origin[0]),
          double(file.model.origin[1]), double(file.model.origin[2]));
  out.Put("Object pivot at %f %f %f.\n", double(file.model.pivot[0]), double(file.model.pivot[1]),
          double(file.model.pivot[2]));
  out.Put("\n");
  out.Put("Transformation matrix:\n");
  out.Put("\n");
  for (int r = 0; r < 4; r++)
    out.Put("  %f %f %f %f\n", double(file.model.transform[r][0]),
            double(file.model.transform[r][1]), double(file.model.transform[r][2]),
            double(file.model.transform[r][3]));
  out.Put("\n");
  out.Put("  %d points.\n", file.model.numPoints);

  // The count above is written even when it is 0; only the headings and tables are left out then.
  if (file.model.numPoints >= 1) {
    out.Put("\n");
    out.Put("  Point coordinate data:\n");
    out.Put("\n");
    // Each point line ends with a blank behind its line end, which starts the next line.
    for (int i = 0; i < file.model.numPoints; i++)
      out.Put(" %d %s %s %s\n ", i, nxmeshtext::nxFixedText(file.model.pointXYZ[0][i]).Text(),
              nxmeshtext::nxFixedText(file.model.pointXYZ[1][i]).Text(),
              nxmeshtext::nxFixedText(file.model.pointXYZ[2][i]).Text());
    // The last point line left a blank behind its line end, so this line end closes a line holding
    // just that blank.
    out.Put("\n");
    out.Put("  Point normal vectors:\n");
    out.Put("\n");
    // Each nxFixedText is a temporary that lives until the whole statement ends, so text held
    // inside it is still there while Put formats it.
    for (int i = 0; i < file.model.numPoints; i++)
      out.Put(" %d %s %s %s\n ", i, nxmeshtext::nxFixedText(file.model.pointNormal[0][i]).Text(),
              nxmeshtext::nxFixedText(file.model.pointNormal[1][i]).Text(),
              nxmeshtext::nxFixedText(file.model.pointNormal[2][i]).Text());
  }

  out.Put("\n");
  out.Put("  %d line data items.\n", file.model.numLines);
  if (file.model.numLines >= 1) {
    out.Put("\n");
    out.Put("  Line index data:\n");
    out.Put("\n");
    // The -1 that ends a polyline also ends its row, so the next polyline starts on a new one.
    out.Rows(file.model.lineIndex.data(), file.model.numLines);
    out.Put("\n");
    out.Put("  Line material data:\n");
    out.Put("\n");
    out.Rows(file.model.lineMaterial.data(), file.model.numLines);
  }

  out.Put("\n");
  out.Put("  %d colors.\n", file.model.numColors);
  out.Put("\n");
  out.Put("  %d texture maps.\n", file.model.numTextures);
  out.Put("\n");
  out.Put("  %d faces.\n", file.model.numFaces);

  if (file.model.numFaces >= 1) {
    out.Put("\n");
    out.Put("  Face, Number of vertices, Smoothing, Flags:\n");
    out.Put("\n");
    for (int f = 0; f < file.model.numFaces; f++)
      out.Put(" %d %d %d %d\n", f, file.model.faceOrder[f], file.model.faceSmooth[f],
              file.model.faceFlags[f]);
    out.Put("\n");
    out.Put("  Face, Vertices\n");
    out.Put("\n");
    for (int f = 0; f < file.model.numFaces; f++) {
      out.Put("%d   ", f);
      // The corner is the first subscript and the face the second. The loop must stop at this
      // face's own faceOrder, as faces may differ in their number of corners.
      for (int j = 0; j < file.model.faceOrder[f]; j++) out.Put(" %d", file.model.faceVertex[j][f]);
      out.Put("\n");
    }
    out.Put("\n");
    out.Put("  Face normal vectors:\n");
    out.Put("\n");
    for (int f = 0; f < file.model.numFaces; f++)
      out.Put(" %d %s %s %s\n", f, nxmeshtext::nxFixedText(file.model.faceNormal[0][f]).Text(),
              nxmeshtext::nxFixedText(file.model.faceNormal[1][f]).Text(),
              nxmeshtext::nxFixedText(file.model.faceNormal[2][f]).Text());
    out.Put("\n");
    out.Put("Face vertex-to-normal indices:\n");
    // Each face adds one blank line and one line per corner, so a triangle adds 4 to the line
    // count. The subscripts run axis, corner, face.
    for (int f = 0; f < file.model.numFaces; f++) {
      out.Put("\n");
      for (int j = 0; j < file.model.faceOrder[f]; j++)
        out.Put(" %d %d %s %s %s\n", f, j,
                nxmeshtext::nxFixedText(file.model.vertexNormal[0][j][f]).Text(),
                nxmeshtext::nxFixedText(file.model.vertexNormal[1][j][f]).Text(),
                nxmeshtext::nxFixedText(file.model.vertexNormal[2][j][f]).Text());
    }
  }

  // The total goes to the log, not into the dump, and is taken after the last Put.
  file.Log("\nTXT_WRITE - Wrote %d text lines.\n", out.lines);
  return true;
}

// The object is built on the first call and lasts until the program ends, so callers may keep the
// reference.
const nxModelFormat& nxTxtModelFormat() {
  static const TxtFormat format;
  return format;
}
