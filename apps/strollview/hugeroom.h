// The -huge test world: one cube-shaped sector of many small triangles with a random forest of
// square pillars, a few coloured lights and a platform at the origin, built from a seed.
#ifndef NX_APPS_STROLLVIEW_HUGEROOM_H
#define NX_APPS_STROLLVIEW_HUGEROOM_H

#include <cstdint>

#include "geom/vector3.h"

class nxPolygon3D;
class nxPolygonSet;
class nxSector;
class nxWorld;

// Triangles made by every huge room of the process; each is named after the count before it.
extern int32_t PolygonCounter;

class nxHugeRoom {
 public:
  nxHugeRoom() = default;
  virtual ~nxHugeRoom() = default;

  // Builds the room into the world (whose textures "txt" and "txt2" exist) and returns its
  // sector, named "sector". Prints the seed used, so that the same room can be built again.
  nxSector* Build(nxWorld* world);
  // After the lighting pass: every vertex colour of the room gets the sector's ambient light on
  // top of what the lights gave it. The room's polygons are lit per vertex, and the lights
  // reach only a small part of so large a room; without this the rest stays black.
  void AddAmbient(nxSector* sector);
  void AddPillar(nxSector* sector, const nxVec3& position);
  // rows x columns cells between the corners, two triangles each. Texture choice 1 is "txt",
  // 2 "txt2", anything else a random flat grey.
  void AddQuadGrid(nxSector* sector, nxPolygonSet* set, const nxVec3& p1, const nxVec3& p2,
                   const nxVec3& p3, const nxVec3& p4, int rows, int columns, int choice);
  nxPolygon3D* AddTriangle(nxSector* sector, nxPolygonSet* set, const nxVec3& a, const nxVec3& b,
                           const nxVec3& c, int choice);

  nxWorld* world = nullptr;
  uint32_t seed = 1654594509u;  // 0: draw one
  float size = 100.0f;          // half the edge of the cube
  int32_t wall_divisions = 10;
  nxVec3 grey_min{0.78f, 0.78f, 0.78f};
  nxVec3 grey_max{0.82f, 0.82f, 0.82f};
  float pillar_size = 4.0f;
  int32_t light_count_min = 2, light_count_max = 4;
  float light_range = 90.0f;
  float radius_min = 30.0f, radius_max = 40.0f;
  nxVec3 light_colour_min{0.4f, 0.4f, 0.4f};
  nxVec3 light_colour_max{1.0f, 1.0f, 1.0f};
};

#endif
