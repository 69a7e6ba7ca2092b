/*
 * Keeps a light's colour and position and measures how it meets a surface point. AddPolygon builds
 * a dynamic light's list of reached polygons, and SetColor later walks that list to mark them
 * dirty.
 */
#include "engine/light.h"

#include <cmath>

#include "engine/globals.h"
#include "engine/polygon.h"

// The walks and the dynamic lights' patches are in lightwalk.cpp.

nxLight::nxLight(float x, float y, float z, float r, float red, float green, float blue)
    : center(x, y, z), radius(r), sqRadius(r * r), red(red), green(green), blue(blue) {}

nxLight::~nxLight() = default;

void nxLight::SetColor(float r, float g, float b) {
  red = r;
  green = g;
  blue = b;
}

bool nxLight::Incidence(const nxVec3& point, const nxVec3& normal, const float cosFactor,
                        float& distance, float& lambert) const {
  const nxVec3 toPoint = point - center;
  const float sq = toPoint.SquaredNorm();
  if (sq >= sqRadius) return false;
  distance = sqrtf(sq);
  // With toPoint (0, 0, 4), normal (0, 0, 1) and cosFactor 0.25 the sum is 1.25, cut to 1 below.
  // Distance 0 skips the division.
  lambert = distance > 0 ? (normal * toPoint) / distance + cosFactor : 1.0f;
  if (lambert < 0) lambert = 0;
  if (lambert > 1) lambert = 1;
  return true;
}

void nxLight::Move(nxSector* s, float x, float y, float z) {
  if (s == sector && x == center.x && y == center.y && z == center.z) return;
  // SetSector is virtual and runs before the centre changes, so an override still finds the old
  // position.
  SetSector(s);
  center.Set(x, y, z);
}

nxStatLight::nxStatLight(float x, float y, float z, float r, float red, float green, float blue,
                         bool dyn)
    : nxLight(x, y, z, r, red, green, blue), dynamic(dyn ? 1 : 0) {
  flags = kLightStatic;
}

nxStatLight::~nxStatLight() = default;

void nxStatLight::SetColor(float r, float g, float b) {
  nxLight::SetColor(r, g, b);
  for (int i = 0; i < numPolygons; i++) polygons[i]->MakeDirty();
}

int nxStatLight::AddPolygon(nxPolygon3D* polygon) {
  if (!dynamic) return -1;
  if (!polygons) {
    polygons.reset(new nxPolygon3D*[kMaxPolygons]);
    numPolygons = 0;
  }
  // A polygon already listed gets its old index back, even when the list is full.
  for (int i = 0; i < numPolygons; i++)
    if (polygons[i] == polygon) return i;
  if (numPolygons >= kMaxPolygons) {
    nxEnginePrintf(kMsgWarning, "Overflow number of polygons for dynamic light!\n");
    return -1;
  }
  polygons[numPolygons] = polygon;
  const int index = numPolygons++;
  // Filling the last slot warns too, yet that polygon is kept: the 600th gets index 599, the next
  // new one -1.
  if (numPolygons == kMaxPolygons)
    nxEnginePrintf(kMsgWarning, "Overflow number of polygons for dynamic light!\n");
  return index;
}
