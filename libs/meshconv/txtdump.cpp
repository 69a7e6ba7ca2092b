// The text dump: the whole model written for people to read.
#include <cstdarg>

#include "meshconv/modelconverter.h"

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

}  // namespace

int nxModelConverter::TXT_WRITE(FILE* output) {
  DumpWriter out(output);
  out.Put("%s created by MORPHEX.\n", outputName.c_str());
  out.Put("Original data in %s.\n", inputName.c_str());
  out.Put("Object name is %s.\n", objectName);
  out.Put("Object origin at %f %f %f.\n", double(origin[0]), double(origin[1]), double(origin[2]));
  out.Put("Object pivot at %f %f %f.\n", double(pivot[0]), double(pivot[1]), double(pivot[2]));
  out.Put("\n");
  out.Put("Transformation matrix:\n");
  out.Put("\n");
  for (int r = 0; r < 4; r++)
    out.Put("  %f %f %f %f\n", double(transform[r][0]), double(transform[r][1]),
            double(transform[r][2]), double(transform[r][3]));
  out.Put("\n");
  out.Put("  %d points.\n", numPoints);

  if (numPoints >= 1) {
    out.Put("\n");
    out.Put("  Point coordinate data:\n");
    out.Put("\n");
    // Each point line ends with a blank behind its line end, which starts the next line.
    for (int i = 0; i < numPoints; i++)
      out.Put(" %d %f %f %f\n ", i, double(pointXYZ[0][i]), double(pointXYZ[1][i]),
              double(pointXYZ[2][i]));
    out.Put("\n");
    out.Put("  Point normal vectors:\n");
    out.Put("\n");
    for (int i = 0; i < numPoints; i++)
      out.Put(" %d %f %f %f\n ", i, double(pointNormal[0][i]), double(pointNormal[1][i]),
              double(pointNormal[2][i]));
  }

  out.Put("\n");
  out.Put("  %d line data items.\n", numLines);
  if (numLines >= 1) {
    out.Put("\n");
    out.Put("  Line index data:\n");
    out.Put("\n");
    out.Rows(lineIndex.data(), numLines);
    out.Put("\n");
    out.Put("  Line material data:\n");
    out.Put("\n");
    out.Rows(lineMaterial.data(), numLines);
  }

  out.Put("\n");
  out.Put("  %d colors.\n", numColors);
  out.Put("\n");
  out.Put("  %d texture maps.\n", numTextures);
  out.Put("\n");
  out.Put("  %d faces.\n", numFaces);

  if (numFaces >= 1) {
    out.Put("\n");
    out.Put("  Face, Number of vertices, Smoothing, Flags:\n");
    out.Put("\n");
    for (int f = 0; f < numFaces; f++)
      out.Put(" %d %d %d %d\n", f, faceOrder[f], faceSmooth[f], faceFlags[f]);
    out.Put("\n");
    out.Put("  Face, Vertices\n");
    out.Put("\n");
    for (int f = 0; f < numFaces; f++) {
      out.Put("%d   ", f);
      for (int j = 0; j < faceOrder[f]; j++) out.Put(" %d", faceVertex[j][f]);
      out.Put("\n");
    }
    out.Put("\n");
    out.Put("  Face normal vectors:\n");
    out.Put("\n");
    for (int f = 0; f < numFaces; f++)
      out.Put(" %d %f %f %f\n", f, double(faceNormal[0][f]), double(faceNormal[1][f]),
              double(faceNormal[2][f]));
    out.Put("\n");
    out.Put("Face vertex-to-normal indices:\n");
    for (int f = 0; f < numFaces; f++) {
      out.Put("\n");
      for (int j = 0; j < faceOrder[f]; j++)
        out.Put(" %d %d %f %f %f\n", f, j, double(vertexNormal[0][j][f]),
                double(vertexNormal[1][j][f]), double(vertexNormal[2][j][f]));
    }
  }

  Log("\nTXT_WRITE - Wrote %d text lines.\n", out.lines);
  return 1;
}
