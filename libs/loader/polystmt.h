// The texture-space description that POLYGON statements share, in sets and in thing templates.
#ifndef NX_LOADER_POLYSTMT_H
#define NX_LOADER_POLYSTMT_H

#include <cstdint>

#include "geom/matrix3.h"
#include "geom/vector3.h"

// Collected while a TEXTURE body is read and applied at the end of its polygon.
class nxLoadContext;
struct nxTextureSpec {
  explicit nxTextureSpec(float length)
      : firstLen(length), secondLen(length), len(length), lenWithoutPlane(length) {}
  bool axisForm = false;
  bool secondAxis = false;
  nxVec3 orig, first, second, v;
  float firstLen, secondLen, len;
  // LEN as it would be had PLANE not been written: a plane that does not exist leaves the
  // polygon the texture space the rest of its body describes.
  float lenWithoutPlane;
  nxMat3 matrix;
  char plane[256] = "";
  bool uvShift = false;
  float shiftU = 0, shiftV = 0;
};

// A TEXTURE body; the template form has no PLANE.
void ParseTextureBody(nxLoadContext& load, char* data, nxTextureSpec& t, bool forTemplate);
// A VERTICES list of at most kLoaderMaxPolygonVertices indices into indices; a longer list
// is reported for the named polygon with the fatal call, and gives false.
bool ParseVertexList(nxLoadContext& load, const char* data, const char* polygonName,
                     int32_t* indices, int32_t& count);
// The texture-space vector that shifts the texture by (u, v) texture units.
nxVec3 ShiftTextureVector(const nxMat3& m, const nxVec3& v, float u, float shiftV);

#endif
