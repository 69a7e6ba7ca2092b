// Polygons cut into triangles for the formats that hold nothing else (3DS, ASE, STL).
#ifndef NX_MESHCONV_TRIANGULATE_H
#define NX_MESHCONV_TRIANGULATE_H

#include <array>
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

#endif
