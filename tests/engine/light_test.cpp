/*
 * Checks what lights compute and remember: incidence at a point, flags and visibility, sector
 * changes, the polygon list, and the chain of patches. The simpler tests build a light alone and
 * query it. The polygon list test binds a world to a fake system, where the warnings are
 * collected, and the patch test initializes a world for its patch pool. Polygon and sector
 * pointers are made-up addresses that serve only as identities, so nothing called here may follow
 * them.
 */
#include "engine/light.h"

#include <gtest/gtest.h>

#include "engine/globals.h"
#include "engine/lightpatch.h"
#include "engine/world.h"
#include "engine_helpers.h"

namespace {

// Counts the sector changes a move makes.
class CountingLight : public nxLight {
 public:
  CountingLight() : nxLight(1, 2, 3, 10, 1, 1, 1) {}
  void SetSector(nxSector* s) override {
    calls++;
    nxLight::SetSector(s);
  }
  int calls = 0;
};

// Addresses lie 16 bytes apart, so different indices give different pointers: 17 gives 0x1000 +
// 272 = 0x1110. They may be compared but not dereferenced.
nxPolygon3D* FakePolygon(int i) { return reinterpret_cast<nxPolygon3D*>(0x1000 + 16 * i); }

// The whole text has to match, newline included, so rewording the warning makes the counts drop to
// 0.
int Overflows(const nxFakeSystem& system) {
  int n = 0;
  for (const auto& p : system.printed)
    if (p.first == kMsgWarning && p.second == "Overflow number of polygons for dynamic light!\n")
      n++;
  return n;
}

}  // namespace

TEST(Light, IncidenceFallsOffWithTheAngleAndStopsAtTheRadius) {
  // A light of radius 10 at the origin; the normal points away from the light, as on the
  // polygons it shines on.
  const nxLight light(0, 0, 0, 10, 1, 1, 1);
  const nxVec3 normal(0, 0, 1);
  // For {3, 0, 4} the distance is sqrt(9 + 16) = 5 and the cosine 4 / 5 = 0.8. A factor of 0.5
  // gives 1.3, clamped to 1, and -0.5 gives 0.3. The last row has a squared distance of 36 + 81 =
  // 117, beyond the squared radius of 100.
  const struct {
    nxVec3 point;
    float cosFactor;
    bool reached;
    float distance, lambert;
  } rows[] = {
      {{0, 0, 5}, 0, true, 5, 1},     // straight ahead
      {{3, 0, 4}, 0, true, 5, 0.8f},  // at an angle: the cosine
      {{3, 0, 4}, 0.5f, true, 5, 1},  // the cosinus factor is added, then clamped
      {{3, 0, 4}, -0.5f, true, 5, 0.3f},
      {{0, 0, -5}, 0, true, 5, 0},     // behind the surface: clamped to 0
      {{0, 0, 0}, -0.5f, true, 0, 1},  // at the centre itself
      {{0, 0, 10}, 0, false, 0, 0},    // on the radius: out of reach
      {{0, 6, 9}, 0, false, 0, 0},
  };
  for (const auto& row : rows) {
    // No row expects -1, so an output left unwritten for a reached point fails the comparison.
    float distance = -1, lambert = -1;
    const bool reached = light.Incidence(row.point, normal, row.cosFactor, distance, lambert);
    EXPECT_EQ(row.reached, reached) << row.point.x << "," << row.point.y << "," << row.point.z;
    // Out of reach the outputs have no meaning, and the zeros in those rows only fill the table.
    if (!reached || !row.reached) continue;
    EXPECT_FLOAT_EQ(row.distance, distance);
    EXPECT_NEAR(row.lambert, lambert, 1e-6f) << row.point.z << " factor " << row.cosFactor;
  }
}

TEST(Light, ConstructionAndSetters) {
  nxStatLight light(1, 2, 3, 4, 0.5f, 0.25f, 2.0f, false);
  EXPECT_EQ(light.GetCenter(), nxVec3(1, 2, 3));
  EXPECT_EQ(light.GetRadius(), 4);
  EXPECT_EQ(light.GetSquaredRadius(), 16);
  EXPECT_EQ(light.GetBlue(), 2.0f);
  EXPECT_EQ(light.GetFlags(), kLightStatic);
  EXPECT_EQ(light.GetHaloIntensity(), 0);
  EXPECT_EQ(light.GetHaloMaxIntensity(), 1.0f);
  EXPECT_EQ(light.GetSector(), nullptr);
  light.SetRadius(3);
  EXPECT_EQ(light.GetSquaredRadius(), 9);
  light.SetFlags(kLightHalo, ~0);  // only the masked bit changes
  EXPECT_EQ(light.GetFlags(), kLightStatic | kLightHalo);
  // One set bit among those asked for is enough; bit 8 alone is not set.
  EXPECT_TRUE(light.CheckFlags(kLightHalo | 8));
  EXPECT_FALSE(light.CheckFlags(8));
  light.SetFlags(kLightStatic, 0);
  EXPECT_EQ(light.GetFlags(), kLightHalo);
  // The count stops at 0 instead of going negative.
  light.DecVisibility();
  EXPECT_EQ(light.GetVisibility(), 0);
  light.IncVisibility();
  light.DecVisibility();
  EXPECT_EQ(light.GetVisibility(), 0);
  // A light without the dynamic flag only stores the colour and keeps no polygons.
  light.SetColor(0.1f, 0.2f, 0.3f);
  EXPECT_EQ(light.GetGreen(), 0.2f);
  EXPECT_EQ(light.AddPolygon(FakePolygon(0)), -1);
  EXPECT_EQ(light.GetPolygonCount(), 0);

  nxDynLight dyn(0, 0, 0, 5, 1, 1, 1);
  EXPECT_EQ(dyn.GetFlags(), 0);
  EXPECT_EQ(dyn.GetPatches(), nullptr);
  EXPECT_TRUE(dyn.GetType().IsA(nxLight::Type()));
  EXPECT_FALSE(dyn.GetType().IsA(nxStatLight::Type()));
}

TEST(Light, MoveChangesTheSectorOnlyWhenSomethingChanged) {
  CountingLight light;
  nxSector* const sector = reinterpret_cast<nxSector*>(&light);  // any distinct address
  // A new light has no sector, and the position equals the one from the constructor, so there is
  // nothing to change.
  light.Move(nullptr, 1, 2, 3);
  EXPECT_EQ(light.calls, 0);
  light.Move(sector, 1, 2, 3);
  EXPECT_EQ(light.calls, 1);
  EXPECT_EQ(light.GetSector(), sector);
  // The sector stays the same, but z goes from 3 to 3.5, and that alone calls SetSector again.
  light.Move(sector, nxVec3(1, 2, 3.5f));
  EXPECT_EQ(light.calls, 2);
  EXPECT_EQ(light.GetCenter(), nxVec3(1, 2, 3.5f));
  light.Move(sector, 1, 2, 3.5f);
  EXPECT_EQ(light.calls, 2);
}

TEST(Light, DynamicStaticLightRemembersAtMost600Polygons) {
  nxFakeSystem system;
  nxWorld world;
  world.Bind(&system);
  nxStatLight light(0, 0, 0, 5, 1, 1, 1, true);
  EXPECT_EQ(light.AddPolygon(FakePolygon(0)), 0);
  EXPECT_EQ(light.AddPolygon(FakePolygon(1)), 1);
  EXPECT_EQ(light.AddPolygon(FakePolygon(0)), 0);  // already listed
  EXPECT_EQ(light.GetPolygonCount(), 2);
  // Starts at 2 because polygons 0 and 1 are listed already, and ends with 599 entries, one below
  // the limit.
  for (int i = 2; i < 599; i++) ASSERT_EQ(light.AddPolygon(FakePolygon(i)), i);
  EXPECT_EQ(Overflows(system), 0);
  EXPECT_EQ(light.AddPolygon(FakePolygon(599)), 599);  // the 600th is kept and warns
  EXPECT_EQ(Overflows(system), 1);
  EXPECT_EQ(light.AddPolygon(FakePolygon(600)), -1);  // the 601st is not
  EXPECT_EQ(Overflows(system), 2);
  EXPECT_EQ(light.GetPolygonCount(), 600);
  EXPECT_EQ(light.GetPolygon(599), FakePolygon(599));
  EXPECT_EQ(light.AddPolygon(FakePolygon(17)), 17);  // listed ones are still found
  EXPECT_EQ(Overflows(system), 2);
}

TEST(DynLight, PatchesGoBackToTheWorldsPoolWhenTheLightGoes) {
  nxFakeSystem system;
  nxFakeDriver3D g3d(64, 48);
  // Declared after the system and the driver so that it is destroyed before them.
  nxWorld world;
  world.Initialize(&system, &g3d, nullptr);
  nxLightPatchPool& pool = world.GetLightPatchPool();

  nxDynLight* const light = new nxDynLight(0, 0, 0, 5, 1, 1, 1);
  world.AddDynLight(light);
  nxLightPatch* const a = pool.Alloc();
  nxLightPatch* const b = pool.Alloc();
  // Each patch is linked at the head, so after a and b the chain reads b, a.
  light->LinkPatch(a);
  light->LinkPatch(b);
  EXPECT_EQ(light->GetPatches(), b);
  EXPECT_EQ(b->nextLight, a);
  EXPECT_EQ(a->GetLight(), light);
  light->UnlinkPatch(b);
  EXPECT_EQ(light->GetPatches(), a);
  EXPECT_EQ(b->GetLight(), nullptr);
  light->LinkPatch(b);
  EXPECT_EQ(pool.GetUsedCount(), 2);

  // Removing the light does not delete it; the delete that follows is what returns both patches.
  // They can still be read afterwards because the pool keeps them as free patches.
  world.RemoveDynLight(light);
  delete light;
  EXPECT_EQ(pool.GetUsedCount(), 0);
  EXPECT_EQ(pool.GetFreeCount(), 2);
  EXPECT_EQ(a->GetLight(), nullptr);
  EXPECT_EQ(a->nextLight, nullptr);

  // The world deletes the dynamic lights it still holds, and a patch a light still holds.
  nxDynLight* const kept = new nxDynLight(1, 1, 1, 5, 1, 1, 1);
  world.AddDynLight(kept);
  kept->LinkPatch(pool.Alloc());
  world.AddDynLight(new nxDynLight(2, 2, 2, 5, 1, 1, 1));
  world.Clear();
  EXPECT_EQ(world.GetFirstDynLight(), nullptr);
}

TEST(LightPatch, VertexArrayGrowsOnlyWhenItMust) {
  nxLightPatch patch;
  patch.SetVertexCount(4);
  nxVec3* const first = patch.GetVertices();
  patch.SetVertexCount(3);
  EXPECT_EQ(patch.GetVertices(), first);
  EXPECT_EQ(patch.GetVertexCount(), 3);
  // Nine vertices exceed the four allocated at first, so the array has to grow; the write to index
  // 8 below uses its last element.
  patch.SetVertexCount(9);
  EXPECT_EQ(patch.GetVertexCount(), 9);
  patch.GetVertex(8) = nxVec3(1, 2, 3);
}
