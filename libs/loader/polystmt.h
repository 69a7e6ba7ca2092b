// The POLYGON statement, and the texture-space description that POLYGON statements share in sets
// and in thing templates.
#ifndef NX_LOADER_POLYSTMT_H
#define NX_LOADER_POLYSTMT_H

#include <cstdint>

#include "geom/matrix3.h"
#include "geom/vector3.h"

class nxLoadContext;
class nxPolyPlane;
class nxPolygon3D;
class nxPolygonSet;
class nxSector;
class nxTextureHandle;
class nxTextureList;
class nxWorld;

const int kLoaderMaxPolygonVertices = 100;  // indices of one VERTICES list

// Collected while a TEXTURE body is read and applied at the end of its polygon.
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

// The world's plane of that name; one that does not exist is reported, naming the polygon
// that wants it, and gives null: the polygon then keeps a texture space of its own, since a
// polygon without a plane cannot be drawn or split.
nxPolyPlane* LoaderFindPlane(nxLoadContext& load, nxWorld* world, const char* name,
                             const char* polygonName);
nxPolygon3D* ParsePolygonStatement(nxLoadContext& load, const char* name, nxWorld* world,
                                   char* data, nxTextureList* textures,
                                   nxTextureHandle* defaultTexture, float textureLength,
                                   nxSector* sector, nxPolygonSet* parent);

#endif
