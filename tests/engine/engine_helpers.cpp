/*
 * Hands out fake driver textures, one per registration, and builds box rooms for tests. The
 * manager owns its textures, while a room's struct merely points at the sector and polygons made
 * through the world.
 */
#include "engine_helpers.h"

#include "engine/polygon.h"
#include "engine/polyplane.h"
#include "engine/sector.h"
#include "engine/world.h"
#include "util/nameobject.h"

nxFakeTextureManager::~nxFakeTextureManager() {
  // Release on these textures deletes nothing, so pointers handed out stay valid until the manager
  // goes.
  for (nxFakeDriverTexture* const t : textures) delete t;
}

nxResult nxFakeTextureManager::RegisterTexture(nxImageInterface* image, nxDriverTexture** texture,
                                               bool for3D, bool for2D) {
  calls.push_back("RegisterTexture");
  textures.push_back(new nxFakeDriverTexture());
  images.push_back(image);
  flags.emplace_back(for3D, for2D);
  *texture = textures.back();
  return kOk;
}

nxBoxRoom MakeBoxRoom(nxWorld& world, const nxVec3& lo, const nxVec3& hi, nxTextureHandle* walls,
                      nxTextureHandle* floor, const char* name) {
  nxBoxRoom r;
  r.sector = world.NewSector();
  if (name) nxNameObject::AddName(r.sector, name);
  auto corner = [&](int i) {
    // Bits 0, 1 and 2 of i choose hi over lo in x, y and z: corner 5 is (hi.x, lo.y, hi.z).
    return nxVec3(i & 1 ? hi.x : lo.x, i & 2 ? hi.y : lo.y, i & 4 ? hi.z : lo.z);
  };
  const int faces[6][4] = {{0, 2, 6, 4}, {1, 5, 7, 3}, {0, 4, 5, 1},
                           {2, 3, 7, 6}, {0, 1, 3, 2}, {4, 6, 7, 5}};
  const nxVec3 inside = (lo + hi) * 0.5f;
  for (int f = 0; f < 6; f++) {
    nxPolygon3D* const p = r.sector->NewPolygon(f == 2 || f == 3 ? floor : walls);
    std::vector<nxVec3> corners;
    for (int k = 0; k < 4; k++) corners.push_back(corner(faces[f][k]));
    for (const nxVec3& v : corners) p->AddVertexVector(v);
    p->SetTextureSpaceVectors(corners[0], corners[1], 4);
    // With the room's middle on the positive side, the winding is reversed; corners 3 and 2 then
    // come first and span the texture.
    if (p->GetPlane()->Classify(inside) > 0) {
      p->Reset();
      for (auto it = corners.rbegin(); it != corners.rend(); ++it) p->AddVertexVector(*it);
      p->SetTextureSpaceVectors(corners[3], corners[2], 4);
    }
    r.walls[f] = p;
  }
  return r;
}
