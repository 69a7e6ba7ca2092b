/*
 * Builds a cube-shaped room in a single sector, with randomly placed pillars and lights and a
 * small platform in the middle, and then has the sector merge its geometry into a static tree. All
 * surfaces pass through AddQuadGrid, which cuts a four-cornered face into cells, and AddTriangle,
 * which makes the polygons and gives them a texture or a random flat colour. Build seeds std::rand
 * before its first draw for the room, so moving or adding a draw changes what a given seed
 * produces. AddAmbient is a separate pass over a sector whose polygons already have their vertex
 * colours.
 */
#include "apps/strollview/hugeroom.h"

#include <cstdio>
#include <cstdlib>
#include <set>

#include "apps/strollview/strollview.h"
#include "engine/light.h"
#include "engine/polygon.h"
#include "engine/sector.h"
#include "engine/texturelist.h"
#include "engine/thing.h"
#include "engine/world.h"
#include "system/system.h"
#include "util/nameobject.h"

// Goes up with each triangle; the value before the step becomes its name, so the first are p0, p1
// and p2.
int32_t PolygonCounter = 0;

namespace {

// A draw of 32767 gives m itself and 0 gives 0; callers pass the width of a range and add its
// lower end.
float RandomScaled(const float m) { return m * float(StrollRandom()) / 32767.0f; }
// The top end lies slightly above s: rand() / 16383 reaches 2.00006.
float RandomSigned(const float s) { return (float(StrollRandom()) / 16383.0f - 1) * s; }

}  // namespace

nxSector* nxHugeRoom::Build(nxWorld* into) {
  // Kept first, because AddTriangle looks up the textures through it.
  world = into;
  nxSector* const sector = world->NewSector();
  nxNameObject::AddName(sector, "sector");
  // A seed of 0 asks for a random one. The seed used is printed, so the same room can be asked for
  // again.
  if (seed == 0) seed = uint32_t(std::rand());
  std::srand(seed);
  SystemPrintf(kMsgInitialization, "Used seed %u.\n", seed);

  // Half-way grid positions: with 25 pillar steps they run from -12.5 to 11.5.
  const float half = size / pillar_size / 2;
  // Grid positions times pillar_size stay within half of size, so the pillars keep to the middle
  // of a room that reaches from -size to size.
  for (float i = -half; i < half; i += 1)
    for (float j = -half; j < half; j += 1)
      if ((std::rand() & 12) == 0) AddPillar(sector, nxVec3(i * pillar_size, 0, j * pillar_size));

  // Both ends are included: a minimum of 5 and a maximum of 9 give a remainder of 0 to 4, thus 5
  // to 9 lights. The maximum must not be below the minimum, or the divisor can become 0.
  const int lights =
      ((std::rand() >> 3) % (light_count_max - light_count_min + 1)) + light_count_min;
  for (int i = 0; i < lights; i++) {
    // One statement per draw fixes their order; as arguments of the constructor they could be
    // evaluated in any order, and a seed would not mean the same lights everywhere.
    const float b = RandomScaled(light_colour_max.z - light_colour_min.z) + light_colour_min.z;
    const float g = RandomScaled(light_colour_max.y - light_colour_min.y) + light_colour_min.y;
    const float r = RandomScaled(light_colour_max.x - light_colour_min.x) + light_colour_min.x;
    const float radius = RandomScaled(radius_max - radius_min + 1) + radius_min;
    const float z = RandomSigned(light_range), y = RandomSigned(light_range);
    const float x = RandomSigned(light_range);
    sector->AddLight(new nxStatLight(x, y, z, radius, r, g, b, false));
  }

  nxThing* const platform = new nxThing();
  nxNameObject::AddName(platform, "floor");
  AddQuadGrid(sector, platform, nxVec3(-3, -1, 3), nxVec3(3, -1, 3), nxVec3(3, -1, -3),
              nxVec3(-3, -1, -3), 4, 4, 0);
  // The same square with its corners in the opposite winding, so that the platform has a face to
  // each side.
  AddQuadGrid(sector, platform, nxVec3(-3, -1, -3), nxVec3(3, -1, -3), nxVec3(3, -1, 3),
              nxVec3(-3, -1, 3), 4, 4, 0);
  platform->SetSector(sector);
  sector->AddThing(platform);
  platform->Transform();

  const float s = size;
  const int d = wall_divisions;
  // Six faces with d * d cells of two triangles each: 12 * d * d polygons, or 1200 for d = 10.
  AddQuadGrid(sector, sector, {-s, s, s}, {s, s, s}, {s, -s, s}, {-s, -s, s}, d, d, 0);
  AddQuadGrid(sector, sector, {s, s, -s}, {-s, s, -s}, {-s, -s, -s}, {s, -s, -s}, d, d, 0);
  AddQuadGrid(sector, sector, {-s, s, -s}, {-s, s, s}, {-s, -s, s}, {-s, -s, -s}, d, d, 0);
  AddQuadGrid(sector, sector, {s, s, s}, {s, s, -s}, {s, -s, -s}, {s, -s, s}, d, d, 0);
  AddQuadGrid(sector, sector, {-s, -s, s}, {s, -s, s}, {s, -s, -s}, {-s, -s, -s}, d, d, 0);
  AddQuadGrid(sector, sector, {-s, s, -s}, {s, s, -s}, {s, s, s}, {-s, s, s}, d, d, 0);
  SystemPrintf(kMsgInitialization, "Number of polygons: %d\n", PolygonCounter);

  // Has to follow the last AddThing, so that the pillars and the platform are in the sector when
  // the tree is made.
  sector->UseStaticTree(4);
  const nxThing* const merged = sector->GetStaticThing();
  const int inThing = merged ? merged->GetNumPolygons() : 0;
  SystemPrintf(kMsgInitialization, "Number of polygons (after BSP): %d+%d=%d\n", inThing,
               sector->GetNumPolygons(), inThing + sector->GetNumPolygons());
  return sector;
}

// Adds the sector's ambient light to the static and the dynamic vertex colours; a level of 64 adds
// 0.5. The record of polygons already done lasts for one call, so a second call adds the light
// again.
void nxHugeRoom::AddAmbient(nxSector* sector) {
  if (!sector) return;
  int r = 0, g = 0, b = 0;
  sector->GetAmbient(r, g, b);
  // Light levels count 128 as the texture's own colour, vertex colours 1.0.
  const nxVec3 ambient(float(r) / 128, float(g) / 128, float(b) / 128);
  std::set<nxGouraudShaded*> done;  // a polygon may sit in a pillar and the static tree
  const auto add = [&](const nxPolygonSet* set) {
    for (int i = 0; i < set->GetNumPolygons(); i++) {
      nxGouraudShaded* const info = set->GetPolygon(i)->GetGouraudInfo();
      if (!info || !info->GetColors() || !info->GetStaticColors() || !done.insert(info).second)
        continue;
      for (int v = 0; v < info->GetNumVertices(); v++) {
        info->AddColor(v, ambient.x, ambient.y, ambient.z);
        info->AddDynamicColor(v, ambient.x, ambient.y, ambient.z);
      }
    }
  };
  add(sector);
  for (const nxThing* thing = sector->GetFirstThing(); thing; thing = thing->GetNextThing())
    add(thing);
  if (sector->GetStaticThing()) add(sector->GetStaticThing());
}

void nxHugeRoom::AddPillar(nxSector* sector, const nxVec3& position) {
  nxThing* const thing = new nxThing();
  nxNameObject::AddName(thing, "t");
  // Between 5 - size and 5, while the foot is at -size: each pillar is at least 5 high.
  const float top = RandomScaled(size) - size + 5;
  const int choice = (std::rand() & 8) ? 1 : 2;
  const float h = pillar_size / 2, s = size;
  // A top and four sides, 90 triangles in all. There is no bottom, since the pillar stands on the
  // floor.
  AddQuadGrid(sector, thing, {-h, top, h}, {h, top, h}, {h, top, -h}, {-h, top, -h}, 3, 3, choice);
  AddQuadGrid(sector, thing, {-h, top, -h}, {h, top, -h}, {h, -s, -h}, {-h, -s, -h}, 3, 3, choice);
  AddQuadGrid(sector, thing, {h, top, -h}, {h, top, h}, {h, -s, h}, {h, -s, -h}, 3, 3, choice);
  AddQuadGrid(sector, thing, {-h, top, h}, {-h, top, -h}, {-h, -s, -h}, {-h, -s, h}, 3, 3, choice);
  AddQuadGrid(sector, thing, {h, top, h}, {-h, top, h}, {-h, -s, h}, {h, -s, h}, 3, 3, choice);
  thing->SetSector(sector);
  sector->AddThing(thing);
  // The corners were given around the origin; the transform carries them to the grid position,
  // whose y of 0 leaves the heights alone.
  thing->SetTransform(nxReversibleTransform(nxMat3(), nxMat3(), position));
  thing->Transform();
}

void nxHugeRoom::AddQuadGrid(nxSector* sector, nxPolygonSet* set, const nxVec3& p1,
                             const nxVec3& p2, const nxVec3& p3, const nxVec3& p4, const int rows,
                             const int columns, const int choice) {
  if (rows < 1) return;
  // Blends between the corners: (0, 0) is p1, (1, 0) is p2, (1, 1) is p3 and (0, 1) is p4. Rows
  // therefore divide the side from p1 to p2, columns the one from p1 to p4.
  const auto grid = [&](float s, float t) {
    const nxVec3 left = p1 + s * (p2 - p1), right = p4 + s * (p3 - p4);
    return left + t * (right - left);
  };
  for (int r = 0; r < rows; r++)
    for (int c = 0; c < columns; c++) {
      const float s0 = float(r) / rows, s1 = float(r + 1) / rows;
      const float t0 = float(c) / columns, t1 = float(c + 1) / columns;
      // Both triangles share the diagonal of the cell and keep the winding of p1 to p4, so the
      // order of the corners decides which way the whole face looks.
      AddTriangle(sector, set, grid(s0, t0), grid(s1, t0), grid(s1, t1), choice);
      AddTriangle(sector, set, grid(s0, t0), grid(s1, t1), grid(s0, t1), choice);
    }
}

nxPolygon3D* nxHugeRoom::AddTriangle(nxSector* sector, nxPolygonSet* set, const nxVec3& a,
                                     const nxVec3& b, const nxVec3& c, const int choice) {
  nxTextureHandle* texture = nullptr;
  if (choice == 1 || choice == 2)
    texture = world->GetTextures()->FindByName(choice == 1 ? "txt" : "txt2");
  nxPolygon3D* const polygon = new nxPolygon3D(texture);
  char name[16];
  std::snprintf(name, sizeof(name), "p%d", int(PolygonCounter++));
  nxNameObject::AddName(polygon, name);
  polygon->SetParent(set);
  polygon->SetSector(sector);
  set->AddPolygon(polygon);
  polygon->AddVertexVector(a);
  polygon->AddVertexVector(b);
  polygon->AddVertexVector(c);
  polygon->SetTextureType(2);
  if (nxGouraudShaded* const gouraud = polygon->GetGouraudInfo()) {
    // Needs the three vertices added above, as it is told their number.
    gouraud->Setup(polygon->GetNumVertices());
    gouraud->SetGouraud(true);
    gouraud->SetUV(0, 0, 0);
    gouraud->SetUV(1, 1, 0);
    gouraud->SetUV(2, 0, 1);
  }
  if (choice != 1 && choice != 2) {
    // Each channel has a draw of its own, so the colour is as a rule slightly tinted and not a
    // pure grey.
    const float r = RandomScaled(grey_max.x - grey_min.x) + grey_min.x;
    const float g = RandomScaled(grey_max.y - grey_min.y) + grey_min.y;
    const float bl = RandomScaled(grey_max.z - grey_min.z) + grey_min.z;
    polygon->SetFlatColor(r, g, bl);
  }
  polygon->SetTextureSpace(nxMat3(), nxVec3(0, 0, 0));
  return polygon;
}
