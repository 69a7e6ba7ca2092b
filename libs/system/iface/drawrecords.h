// The records the engine fills for each polygon it hands to the 3D driver. One process-wide
// buffer of each kind is filled and handed over per call; the driver reads it before returning.
// Plug-ins compile against this folder alone (the matrix and vector the regular record points
// to are geom/matrix3.h and geom/vector3.h).
#ifndef NX_SYSTEM_IFACE_DRAWRECORDS_H
#define NX_SYSTEM_IFACE_DRAWRECORDS_H

#include <cstddef>
#include <cstdint>

class nxDriverTexture;
class nxPolygonTextureInterface;
class nxMat3;
class nxVec3;

// Vertices a record holds; the engine never fills more and draws nothing that would need more.
const int kDrawMaxVertices = 100;

// Screen position in pixels: x to the right, y upward from the bottom row.
struct nxDrawVertex {
  float sx, sy;
};

// Fog a vertex is seen through: colour (0..1 each) and intensity (0 none .. 1 opaque).
struct nxDrawFog {
  float r, g, b;
  float intensity;
};

// A plane a*x + b*y + c*z + d = 0 in camera space.
struct nxDrawPlane {
  float a, b, c, d;
};

// A lightmapped polygon (nxDriver3D::DrawPolygon).
struct nxDrawRecord {
  int32_t numVertices;
  nxDrawVertex vertices[kDrawMaxVertices];
  nxDrawFog fog[kDrawMaxVertices];
  // The fog entries are valid.
  bool useFog;
  // 1 / field of view in pixels.
  float invAspect;
  // Null without texture.
  nxDriverTexture* texture;
  // Camera space to texture space: t = m * (p - v); u and v are the first two components.
  const nxMat3* cameraToTextureMatrix;
  const nxVec3* cameraToTextureVector;
  nxDrawPlane plane;
  uint8_t reserved[12];
  // Mipmap levels 0 to 3; null when the polygon is not lightmapped.
  nxPolygonTextureInterface* polyTexture[4];
  // Portal alpha, 0 without portal.
  int32_t alpha;
  bool mipmap;
  // Camera-space z of the polygon's first vertex.
  float z;
};

// A vertex of an FX polygon: screen position, 1/z, texture coordinates, colour (0..2 each).
struct nxDrawVertexFX {
  float sx, sy;
  float invZ;
  float u, v;
  float r, g, b;
};

// A Gouraud-shaded or flat-coloured polygon (nxDriver3D::DrawPolygonFX).
struct nxDrawRecordFX {
  int32_t numVertices;
  nxDrawVertexFX vertices[kDrawMaxVertices];
  nxDrawFog fog[kDrawMaxVertices];
  bool useFog;
  float invAspect;
  // Null for a flat-coloured polygon.
  nxDriverTexture* texture;
  float flatR, flatG, flatB;
};

// A polygon of a fog volume (nxDriver3D::DrawFogPolygon).
struct nxFogRecord {
  int32_t numVertices;
  nxDrawVertex vertices[kDrawMaxVertices];
  float invAspect;
  nxDrawPlane plane;
};

static_assert(sizeof(bool) == 1 && sizeof(void*) == 8, "records are laid out for LP64");
static_assert(sizeof(nxDrawVertex) == 8 && sizeof(nxDrawFog) == 16 && sizeof(nxDrawPlane) == 16 &&
                  sizeof(nxDrawVertexFX) == 32,
              "record element sizes");

static_assert(offsetof(nxDrawRecord, numVertices) == 0 && offsetof(nxDrawRecord, vertices) == 4 &&
                  offsetof(nxDrawRecord, fog) == 804 && offsetof(nxDrawRecord, useFog) == 2404 &&
                  offsetof(nxDrawRecord, invAspect) == 2408 &&
                  offsetof(nxDrawRecord, texture) == 2416 &&
                  offsetof(nxDrawRecord, cameraToTextureMatrix) == 2424 &&
                  offsetof(nxDrawRecord, cameraToTextureVector) == 2432 &&
                  offsetof(nxDrawRecord, plane) == 2440 &&
                  offsetof(nxDrawRecord, reserved) == 2456 &&
                  offsetof(nxDrawRecord, polyTexture) == 2472 &&
                  offsetof(nxDrawRecord, alpha) == 2504 && offsetof(nxDrawRecord, mipmap) == 2508 &&
                  offsetof(nxDrawRecord, z) == 2512 && sizeof(nxDrawRecord) == 2520,
              "regular record layout");

static_assert(
    offsetof(nxDrawRecordFX, numVertices) == 0 && offsetof(nxDrawRecordFX, vertices) == 4 &&
        offsetof(nxDrawRecordFX, fog) == 3204 && offsetof(nxDrawRecordFX, useFog) == 4804 &&
        offsetof(nxDrawRecordFX, invAspect) == 4808 && offsetof(nxDrawRecordFX, texture) == 4816 &&
        offsetof(nxDrawRecordFX, flatR) == 4824 && offsetof(nxDrawRecordFX, flatG) == 4828 &&
        offsetof(nxDrawRecordFX, flatB) == 4832 && sizeof(nxDrawRecordFX) == 4840,
    "FX record layout");

static_assert(offsetof(nxFogRecord, numVertices) == 0 && offsetof(nxFogRecord, vertices) == 4 &&
                  offsetof(nxFogRecord, invAspect) == 804 && offsetof(nxFogRecord, plane) == 808 &&
                  sizeof(nxFogRecord) == 824,
              "fog record layout");

#endif
