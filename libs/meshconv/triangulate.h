// Polygons cut into triangles for the formats that hold nothing else (3DS, ASE, DXF, POV, STL).
#ifndef NX_MESHCONV_TRIANGULATE_H
#define NX_MESHCONV_TRIANGULATE_H

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

class nxModel;

// Cuts a polygon of corners.size() corners into corners.size() - 2 triangles that cover it
// exactly, each turned the way the polygon is. Appends them to *triangles as corner numbers
// (0 to corners.size() - 1), three per triangle. A convex polygon is a fan round its corner 0;
// any other is cut ear by ear on its plane. Fewer than three corners give no triangle.
void nxTriangulatePolygon(const std::vector<std::array<double, 3>>& corners,
                          std::vector<int>* triangles);

// The triangles of face f of the model, as its corner slots, three per triangle,
// appended to *slots. A face with a corner outside the points is fanned.
void nxTriangulateFace(const nxModel& model, int face, std::vector<int>* slots);

// The triangles of every face of a model, as nxTriangulateFace cuts each: face f's are the
// corner slots slots[first[f]] to slots[first[f + 1] - 1], three per triangle.
struct nxModelTriangles {
  std::vector<size_t> first;
  std::vector<int> slots;
};

// The cut of a model as it was made, and what it was made from: the faces' starts and the
// coordinates of the corners of every face of four or more corners (a triangle is never cut).
class nxModelCut {
 public:
  // True when the model's faces and their corners' places are those the cut was made from.
  bool Fits(const nxModel& model) const;
  void Make(const nxModel& model);

  nxModelTriangles triangles;

 private:
  std::vector<int> start;
  std::vector<uint32_t> places;  // the bits of x, y and z of each corner of each such face
};

// The cut of every face of the model, made once and kept with it (nxModel::cut) while its faces
// and the points they use stay as they are: a model written to several formats is cut once.
const nxModelTriangles& nxTriangulateModel(const nxModel& model);

#endif
