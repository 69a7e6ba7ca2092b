// The text dump: the whole model written for people to read.
#include <cstdarg>

#include "meshconv/modelconverter.h"
#include "meshconv/modelformat.h"

namespace {

// Writes formatted text and counts the line ends of the format (names never add lines).
class DumpWriter {
 public:
  explicit DumpWriter(FILE* output) : output(output) {}

  void Put(const char* format, ...) __attribute__((format(printf, 2, 3))) {
    va_list args;
    va_start(args, format);
    vfprintf(output, format, args);
    va_end(args);
    for (const char* p = format; *p; p++)
      if (*p == '\n') lines++;
  }

  // Values in rows of at most ten; a row also ends after the value -1 and after the last one.
  void Rows(const int* values, int count) {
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

class TxtFormat : public nxModelFormat {
 public:
  const char* GetType() const override { return "TXT"; }
  bool CanRead() const override { return false; }
  int Write(nxModelConverter& conv, FILE* output) const override;
};

}  // namespace

int TxtFormat::Write(nxModelConverter& conv, FILE* output) const {
  DumpWriter out(output);
  out.Put("%s created by MORPHEX.\n", conv.outputName.c_str());
  out.Put("Original data in %s.\n", conv.inputName.c_str());
  out.Put("Object name is %s.\n", conv.objectName);
  out.Put("Object origin at %f %f %f.\n", double(conv.origin[0]), double(conv.origin[1]),
          double(conv.origin[2]));
  out.Put("Object pivot at %f %f %f.\n", double(conv.pivot[0]), double(conv.pivot[1]),
          double(conv.pivot[2]));
  out.Put("\n");
  out.Put("Transformation matrix:\n");
  out.Put("\n");
  for (int r = 0; r < 4; r++)
    out.Put("  %f %f %f %f\n", double(conv.transform[r][0]), double(conv.transform[r][1]),
            double(conv.transform[r][2]), double(conv.transform[r][3]));
  out.Put("\n");
  out.Put("  %d points.\n", conv.numPoints);

  if (conv.numPoints >= 1) {
    out.Put("\n");
    out.Put("  Point coordinate data:\n");
    out.Put("\n");
    // Each point line ends with a blank behind its line end, which starts the next line.
    for (int i = 0; i < conv.numPoints; i++)
      out.Put(" %d %f %f %f\n ", i, double(conv.pointXYZ[0][i]), double(conv.pointXYZ[1][i]),
              double(conv.pointXYZ[2][i]));
    out.Put("\n");
    out.Put("  Point normal vectors:\n");
    out.Put("\n");
    for (int i = 0; i < conv.numPoints; i++)
      out.Put(" %d %f %f %f\n ", i, double(conv.pointNormal[0][i]), double(conv.pointNormal[1][i]),
              double(conv.pointNormal[2][i]));
  }

  out.Put("\n");
  out.Put("  %d line data items.\n", conv.numLines);
  if (conv.numLines >= 1) {
    out.Put("\n");
    out.Put("  Line index data:\n");
    out.Put("\n");
    out.Rows(conv.lineIndex.data(), conv.numLines);
    out.Put("\n");
    out.Put("  Line material data:\n");
    out.Put("\n");
    out.Rows(conv.lineMaterial.data(), conv.numLines);
  }

  out.Put("\n");
  out.Put("  %d colors.\n", conv.numColors);
  out.Put("\n");
  out.Put("  %d texture maps.\n", conv.numTextures);
  out.Put("\n");
  out.Put("  %d faces.\n", conv.numFaces);

  if (conv.numFaces >= 1) {
    out.Put("\n");
    out.Put("  Face, Number of vertices, Smoothing, Flags:\n");
    out.Put("\n");
    for (int f = 0; f < conv.numFaces; f++)
      out.Put(" %d %d %d %d\n", f, conv.faceOrder[f], conv.faceSmooth[f], conv.faceFlags[f]);
    out.Put("\n");
    out.Put("  Face, Vertices\n");
    out.Put("\n");
    for (int f = 0; f < conv.numFaces; f++) {
      out.Put("%d   ", f);
      for (int j = 0; j < conv.faceOrder[f]; j++) out.Put(" %d", conv.faceVertex[j][f]);
      out.Put("\n");
    }
    out.Put("\n");
    out.Put("  Face normal vectors:\n");
    out.Put("\n");
    for (int f = 0; f < conv.numFaces; f++)
      out.Put(" %d %f %f %f\n", f, double(conv.faceNormal[0][f]), double(conv.faceNormal[1][f]),
              double(conv.faceNormal[2][f]));
    out.Put("\n");
    out.Put("Face vertex-to-normal indices:\n");
    for (int f = 0; f < conv.numFaces; f++) {
      out.Put("\n");
      for (int j = 0; j < conv.faceOrder[f]; j++)
        out.Put(" %d %d %f %f %f\n", f, j, double(conv.vertexNormal[0][j][f]),
                double(conv.vertexNormal[1][j][f]), double(conv.vertexNormal[2][j][f]));
    }
  }

  conv.Log("\nTXT_WRITE - Wrote %d text lines.\n", out.lines);
  return 1;
}

const nxModelFormat& nxTxtModelFormat() {
  static const TxtFormat format;
  return format;
}
