// The ray-tracing scene: a fixed camera, light and textures round one mesh of smooth triangles.
#include <algorithm>
#include <cmath>

#include "meshconv/model.h"
#include "meshconv/modelfile.h"
#include "meshconv/modelformat.h"
#include "meshconv/textwords.h"
#include "meshconv/triangulate.h"

namespace {

const char* const kHead[] = {
    "",
    "#version 3.0",
    "#include \"colors.inc\"",
    "#include \"shapes.inc\"",
    "global_settings { assumed_gamma 2.2 }",
    "",
    "camera {",
    " right < 4/3, 0, 0>",
    " up < 0, 1, 0 >",
    " sky < 0, 1, 0 >",
    " angle 20",
    " location < 0, 0, -300 >",
    " look_at < 0, 0, 0>",
    "}",
    "",
    "light_source { < 20, 50, -100 > color White }",
    "",
    "background { color SkyBlue }",
    "",
    "#declare RedText = texture {",
    "  pigment { color rgb < 0.8, 0.2, 0.2> }",
    "  finish { ambient 0.2 diffuse 0.5 }",
    "}",
    "",
    "#declare GreenText = texture {",
    "  pigment { color rgb < 0.2, 0.8, 0.2> }",
    "  finish { ambient 0.2 diffuse 0.5 }",
    "}",
    "",
    "#declare BlueText = texture {",
    "  pigment { color rgb < 0.2, 0.2, 0.8> }",
    "  finish { ambient 0.2 diffuse 0.5 }",
    "}",
    "mesh {",
};

class PovFormat : public nxModelFormat {
 public:
  const char* GetType() const override { return "POV"; }
  bool CanRead() const override { return false; }
  nxSuccess Write(nxModelFile& file, FILE* output) const override;
};

// True when the triangle of points a, b and c has an area: its corners lie on no line, within
// float rounding (measured against its longest edge, as the loader measures faces).
bool HasArea(const nxModel& model, const int a, const int b, const int c) {
  double d1[3], d2[3];
  for (int k = 0; k < 3; k++) {
    d1[k] = double(model.pointXYZ[k][b]) - double(model.pointXYZ[k][a]);
    d2[k] = double(model.pointXYZ[k][c]) - double(model.pointXYZ[k][a]);
  }
  const double n[3] = {d1[1] * d2[2] - d1[2] * d2[1], d1[2] * d2[0] - d1[0] * d2[2],
                       d1[0] * d2[1] - d1[1] * d2[0]};
  double longest = 0;
  for (const double* e : {d1, d2})
    longest = std::max(longest, e[0] * e[0] + e[1] * e[1] + e[2] * e[2]);
  const double e3[3] = {d2[0] - d1[0], d2[1] - d1[1], d2[2] - d1[2]};
  longest = std::max(longest, e3[0] * e3[0] + e3[1] * e3[1] + e3[2] * e3[2]);
  return std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]) > 1e-6 * longest;
}

}  // namespace

nxSuccess PovFormat::Write(nxModelFile& file, FILE* output) const {
  // Each polygon goes out as the triangles that cover it, as the other writers of triangles cut
  // it (a convex one as a fan round its first corner).
  const nxModelTriangles& cut = nxTriangulateModel(file.model);
  if (cut.slots.empty()) {
    // The renderer refuses a mesh without triangles.
    file.Log("\nPOV_WRITE - Error!\n");
    file.Log("  The model has no faces to write: a POV mesh holds triangles only.\n");
    return false;
  }
  // Nor does it take a mesh whose every triangle has its corners on a line: it drops each.
  bool anyArea = false;
  for (int f = 0; f < file.model.numFaces && !anyArea; f++)
    for (size_t t = cut.first[size_t(f)]; t < cut.first[size_t(f) + 1] && !anyArea; t += 3)
      anyArea = HasArea(file.model, file.model.faceVertex[cut.slots[t]][f],
                        file.model.faceVertex[cut.slots[t + 1]][f],
                        file.model.faceVertex[cut.slots[t + 2]][f]);
  if (!anyArea) {
    file.Log("\nPOV_WRITE - Error!\n");
    file.Log(
        "  The model has no faces with an area to write: every corner of its faces lies on one "
        "line, and a POV mesh of such triangles holds none.\n");
    return false;
  }
  int lines = 0;
  fprintf(output, "// %s created by MORPHEX.\n", file.outputName.c_str());
  fprintf(output, "// Original data in %s.\n", file.inputName.c_str());
  lines += 2;
  for (const char* line : kHead) {
    fprintf(output, "%s\n", line);
    lines++;
  }
  for (int f = 0; f < file.model.numFaces; f++) {
    const char* texture = f % 6 == 1 ? "RedText" : f % 2 == 0 ? "BlueText" : "GreenText";
    for (size_t t = cut.first[size_t(f)]; t < cut.first[size_t(f) + 1]; t += 3) {
      fprintf(output, "  smooth_triangle {\n");
      for (size_t s = 0; s < 3; s++) {
        const int j = cut.slots[t + s];
        const int p = file.model.faceVertex[j][f];
        fprintf(output, "<%s, %s, %s>, <%s, %s, %s>%s\n",
                nxmeshtext::nxCoordinateText(file.model.pointXYZ[0][p]).Text(),
                nxmeshtext::nxCoordinateText(file.model.pointXYZ[1][p]).Text(),
                nxmeshtext::nxCoordinateText(file.model.pointXYZ[2][p]).Text(),
                nxmeshtext::nxFixedText(file.model.vertexNormal[0][j][f]).Text(),
                nxmeshtext::nxFixedText(file.model.vertexNormal[1][j][f]).Text(),
                nxmeshtext::nxFixedText(file.model.vertexNormal[2][j][f]).Text(), s < 2 ? "," : "");
      }
      fprintf(output, "texture { %s } }\n", texture);
      lines += 5;
    }
  }
  fprintf(output, "}\n");
  lines++;
  file.Log("\nPOV_WRITE - Wrote %d text lines.\n", lines);
  WarnPolylinesLeftOut(file, "POV_WRITE", "a POV mesh holds triangles only");
  return true;
}

const nxModelFormat& nxPovModelFormat() {
  static const PovFormat format;
  return format;
}
