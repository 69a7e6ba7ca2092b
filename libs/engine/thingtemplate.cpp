/*
 * Collects the vertices, polygons and curves of a thing template as its builder appends them.
 * Polygons hold only indices into their owner's vertex list, so vertices may be added before or
 * after the polygons that use them; FindBadVertex tells whether the indices fit, and ComputeNormal
 * needs the vertices in place.
 */
#include "engine/thingtemplate.h"

#include "engine/curve.h"

#include <cstdio>

nxPolygonTemplate::nxPolygonTemplate(nxThingTemplate* ownerTemplate, const char* polygonName,
                                     nxTextureHandle* textureHandle)
    : texture(textureHandle), owner(ownerTemplate) {
  vertices.reserve(4);
  // A name longer than kNameSize - 1 characters is cut to fit.
  snprintf(name, sizeof(name), "%s", polygonName ? polygonName : "");
}

void nxPolygonTemplate::AddVertex(const int index) {
  vertices.push_back(index);
  // Once there are coordinates, their array grows with the vertices; a polygon without them stays
  // without.
  if (!uv.empty()) uv.resize(vertices.size());
}

void nxPolygonTemplate::SetUV(const int i, const float u, const float v) {
  if (i < 0 || i >= GetNumVertices()) return;
  if (uv.size() < vertices.size()) uv.resize(vertices.size());
  uv[i] = nxVec2(u, v);
}

nxVec2 nxPolygonTemplate::GetUV(const int i) const {
  return i >= 0 && i < static_cast<int>(uv.size()) ? uv[i] : nxVec2(0, 0);
}

nxVec3 nxPolygonTemplate::ComputeNormal() {
  float nx = 0, ny = 0, nz = 0;
  const int n = GetNumVertices();
  const int count = owner ? owner->GetNumVertices() : 0;
  auto at = [&](int k) {
    const int index = vertices[k];
    // Indices are unchecked when added, so a bad one, or a missing owner, counts as the origin.
    return index >= 0 && index < count ? owner->GetVertex(index) : nxVec3(0, 0, 0);
  };
  for (int i = 0; i < n; i++) {
    const nxVec3 c = at(i);
    const nxVec3 p = at(i == 0 ? n - 1 : i - 1);
    // The sum is not normalized: its length is twice the polygon's area. The unit square (0,0,0),
    // (1,0,0), (1,1,0), (0,1,0) gives (0, 0, -2).
    nx += (c.y - p.y) * (c.z + p.z);
    ny += (c.z - p.z) * (c.x + p.x);
    nz += (c.x - p.x) * (c.y + p.y);
  }
  SetNormal(nx, ny, nz);
  return normal;
}

void nxPolygonTemplate::SetNormal(const float x, const float y, const float z) {
  normal = nxVec3(x, y, z);
  normalSet = true;
}

nxThingTemplate::nxThingTemplate() = default;
nxThingTemplate::~nxThingTemplate() = default;

void nxThingTemplate::AddCurve(nxCurveTemplate* curve) {
  if (!curve) return;
  curve->SetParent(this);
  curves.emplace_back(curve);
}

int nxThingTemplate::AddVertex(const float x, const float y, const float z) {
  vertices.emplace_back(x, y, z);
  return GetNumVertices() - 1;
}

void nxThingTemplate::AddPolygon(nxPolygonTemplate* polygon) {
  // The polygon's owner stays the one given to its constructor.
  if (polygon) polygons.emplace_back(polygon);
}

void nxThingTemplate::DeletePolygon(const int i) {
  if (i < 0 || i >= GetNumPolygons()) return;
  // Later polygons move down one index.
  polygons.erase(polygons.begin() + i);
}

int nxThingTemplate::FindBadVertex(const nxPolygonTemplate* polygon) const {
  for (int i = 0; i < polygon->GetNumVertices(); i++) {
    const int index = polygon->GetVertex(i);
    // Returns the position within the polygon: indices 0, 1, 7 against four vertices give 2.
    if (index < 0 || index >= GetNumVertices()) return i;
  }
  return -1;
}

int nxThingTemplate::AddCurveVertex(const nxVec3& position, const nxVec2& texel) {
  // Both arrays grow together, so one index serves position and texel.
  curveVertices.push_back(position);
  curveTexels.push_back(texel);
  return GetNumCurveVertices() - 1;
}
