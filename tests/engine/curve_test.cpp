// Curved surfaces: the evaluation tables and tessellation, the resolution from distance and
// scale, drawing through a recording driver, curve lightmaps and their cache entries, and
// curves made from thing templates.
#include "engine/curve.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "engine/camera.h"
#include "engine/globals.h"
#include "engine/light.h"
#include "engine/lightmap.h"
#include "engine/renderview.h"
#include "engine/sector.h"
#include "engine/shine.h"
#include "engine/texture.h"
#include "engine/texturelist.h"
#include "engine/thing.h"
#include "engine/thingtemplate.h"
#include "engine/world.h"
#include "engine_helpers.h"
#include "geom/clipper.h"
#include "geom/tabsqrt.h"
#include "recording_driver.h"
#include "testkit/scratch.h"
#include "util/nameobject.h"
#include "util/ziparchive.h"

namespace {

// A 3 x 3 grid of control vertices over x, y in -size..size, the middle row and column raised
// toward -z by bulge (a dome seen from a camera on the -z side).
void AddDome(nxThing* thing, float size, float z, float bulge) {
  for (int a = 0; a < 3; a++)
    for (int b = 0; b < 3; b++) {
      const float lift = (a == 1 ? bulge : 0) + (b == 1 ? bulge : 0);
      thing->AddCurveVertex(nxVec3((b - 1) * size, (a - 1) * size, z - lift),
                            nxVec2(b * 0.5f, a * 0.5f));
    }
}

nxBezier* DomeCurve(nxThing* thing, nxTextureHandle* texture) {
  nxBezier* const curve = new nxBezier();
  curve->SetTexture(texture);
  thing->AddCurve(curve);
  for (int k = 0; k < 9; k++) EXPECT_TRUE(curve->SetControlPoint(k, k));
  return curve;
}

class CurveTest : public ::testing::Test {
 protected:
  void SetUp() override {
    world.options.FieldOfView = 0;
    world.options.LightmapCellSize = 16;
    world.options.AmbientRed = world.options.AmbientGreen = world.options.AmbientBlue = 20;
    world.options.CosinusFactor = 0;
    BuildSqrtTable();
    world.Initialize(&system, &driver, nullptr);
    world.EnableLightingCache(false);
    texture = world.GetTextures()->NewTexture(nullptr);
    texture->SetDriverHandle(&driverTexture);
    sector = world.NewSector();
    nxNameObject::AddName(sector, "hall");
  }

  nxThing* Thing(const char* name) {
    nxThing* const t = new nxThing();
    nxNameObject::AddName(t, name);
    t->SetSector(sector);
    sector->AddThing(t);
    return t;
  }

  void Look(const nxVec3& origin) {
    camera.SetOrigin(origin);
    view = nxRenderView(camera);
    view.SetClipper(&clipper);
    view.SetDriver3D(&driver);
    view.SetWorld(&world);
  }

  nxFakeSystem system;
  nxRecordingDriver3D driver;  // 320 x 200
  nxWorld world;
  nxMeanColorTexture driverTexture;
  nxTextureHandle* texture = nullptr;
  nxSector* sector = nullptr;
  nxCamera camera;
  nxRenderView view;
  nxRectClipper clipper{0, 0, 319, 199};
};

}  // namespace

TEST(BezierTables, OffsetsAndWeights) {
  const int offsets[] = {0, 36, 117, 261, 486, 810, 1251, 1827, 2556};
  for (int r = 1; r <= 9; r++) EXPECT_EQ(offsets[r - 1], nxBezierTables::Offset(r)) << r;
  EXPECT_EQ(nxBezierTables::kEntries, nxBezierTables::Offset(10));
  // At every grid point the nine weights sum to one and the derivatives to zero.
  for (int r = 1; r <= 9; r++)
    for (int g = 0; g < (r + 1) * (r + 1); g++) {
      double sums[3] = {0, 0, 0};
      for (int t = 0; t < 3; t++)
        for (int k = 0; k < 9; k++) sums[t] += nxBezierTables::Get(t)[offsets[r - 1] + g * 9 + k];
      EXPECT_NEAR(1, sums[0], 1e-12);
      EXPECT_NEAR(0, sums[1], 1e-12);
      EXPECT_NEAR(0, sums[2], 1e-12);
    }
  // Resolution 2, grid point (1, 2): first parameter 1/2, second 1; control 3a + b.
  const double* const w = nxBezierTables::Get(0) + 36 + (1 * 3 + 2) * 9;
  EXPECT_DOUBLE_EQ(0.25, w[2]);  // B0(.5) B2(1)
  EXPECT_DOUBLE_EQ(0.5, w[5]);   // B1(.5) B2(1)
  EXPECT_DOUBLE_EQ(0, w[4]);
}

TEST_F(CurveTest, TessellationTable) {
  nxThing* const thing = Thing("dome");
  AddDome(thing, 2, 10, 1);
  nxBezier* const curve = DomeCurve(thing, texture);
  const struct {
    int asked, res;
  } rows[] = {{-5, 2}, {0, 2}, {1, 2}, {2, 2}, {3, 3}, {5, 5}, {9, 9}, {10, 9}, {1000, 9}};
  for (const auto& row : rows) {
    nxPolygonMesh* const mesh = curve->Tesselate(row.asked);
    ASSERT_NE(nullptr, mesh);
    const int r = row.res;
    EXPECT_EQ(r, curve->GetMeshResolution()) << row.asked;
    EXPECT_EQ((r + 1) * (r + 1), mesh->numVertices) << row.asked;
    EXPECT_EQ(2 * r * r, mesh->numTriangles) << row.asked;
    for (int j = 0; j <= r; j++)
      for (int i = 0; i <= r; i++) {
        const nxPolygonMesh::Vertex& v = mesh->vertices[i + (r + 1) * j];
        nxVec3 p;
        curve->PointAt(float(i) / r, float(j) / r, p);
        EXPECT_NEAR(p.x, v.x, 1e-5f);
        EXPECT_NEAR(p.y, v.y, 1e-5f);
        EXPECT_NEAR(p.z, v.z, 1e-5f);
        EXPECT_FLOAT_EQ(float(i) / r, v.s);
        EXPECT_FLOAT_EQ(float(j) / r, v.t);
        // The texture coordinates run with the control grid: u with the column, v the row.
        EXPECT_NEAR(v.s, v.u, 1e-5f);
        EXPECT_NEAR(v.t, v.v, 1e-5f);
      }
    // The box around the vertices, which drawing holds against the viewer's near limit: the
    // dome's corners and rim bound x and y, its rim (z = 10) and raised middle bound z.
    ASSERT_TRUE(mesh->bounded) << row.asked;
    EXPECT_FLOAT_EQ(-2, mesh->low.x);
    EXPECT_FLOAT_EQ(2, mesh->high.x);
    EXPECT_FLOAT_EQ(-2, mesh->low.y);
    EXPECT_FLOAT_EQ(2, mesh->high.y);
    EXPECT_FLOAT_EQ(10, mesh->high.z);
    float nearest = 10;
    for (int i = 0; i < mesh->numVertices; i++) nearest = std::min(nearest, mesh->vertices[i].z);
    EXPECT_FLOAT_EQ(nearest, mesh->low.z) << row.asked;
    EXPECT_LT(mesh->low.z, 10) << row.asked;
    // First quad of the grid: (b, c, b + 1) and (c, b, next row's first).
    EXPECT_EQ(0, mesh->triangles[0].a);
    EXPECT_EQ(r + 2, mesh->triangles[0].b);
    EXPECT_EQ(1, mesh->triangles[0].c);
    EXPECT_EQ(r + 2, mesh->triangles[1].a);
    EXPECT_EQ(0, mesh->triangles[1].b);
    EXPECT_EQ(r + 1, mesh->triangles[1].c);
  }
  // The corners of the patch are its corner control points.
  nxVec3 p;
  curve->PointAt(1, 0, p);
  EXPECT_NEAR(2, p.x, 1e-6f);
  EXPECT_NEAR(-2, p.y, 1e-6f);
}

TEST_F(CurveTest, MeshIsKeptPerResolutionAndDroppedWhenAPointMoves) {
  nxThing* const thing = Thing("dome");
  AddDome(thing, 2, 10, 1);
  nxBezier* const curve = DomeCurve(thing, texture);
  nxPolygonMesh* const first = curve->Tesselate(4);
  EXPECT_EQ(first, curve->Tesselate(4));
  curve->SetControl(4, nxVec3(0, 0, 20), nxVec2(0.5f, 0.5f));
  EXPECT_EQ(-1, curve->GetMeshResolution());
  nxPolygonMesh* const moved = curve->Tesselate(4);
  // The middle of the patch follows the new middle control point: (10 + 20) / 2 at weight 1/4.
  nxVec3 p;
  curve->PointAt(0.5f, 0.5f, p);
  EXPECT_NEAR(p.z, moved->vertices[2 + 5 * 2].z, 1e-5f);
  EXPECT_GT(p.z, 10);
  // An index the thing lacks leaves the point alone.
  EXPECT_FALSE(curve->SetControlPoint(0, 9));
  EXPECT_FALSE(curve->SetControlPoint(9, 0));
  EXPECT_FALSE(curve->SetControlPoint(0, -1));
}

TEST_F(CurveTest, NormalsAndControlRecordsStartClean) {
  nxBezier fresh;
  nxVec3 p(5, 5, 5), n(5, 5, 5);
  fresh.PointAt(0.3f, 0.7f, p);
  fresh.NormalAt(0.3f, 0.7f, n);
  // No control point set yet: everything is zero, and the degenerate normal stays so.
  EXPECT_EQ(0, p.x + p.y + p.z);
  EXPECT_EQ(0, n.x + n.y + n.z);

  nxThing* const thing = Thing("flat");
  AddDome(thing, 2, 10, 0);
  nxBezier* const curve = DomeCurve(thing, texture);
  curve->NormalAt(0.4f, 0.6f, n);
  EXPECT_NEAR(1, std::fabs(n.z), 1e-6f);
  EXPECT_NEAR(1, n.x * n.x + n.y * n.y + n.z * n.z, 1e-6f);
}

TEST(CurveResolution, FromScaleAndDepth) {
  const struct {
    float scale, z;
    int res;
  } rows[] = {{400, 100, 4}, {400, 45, 8},      {400, 1000, 2}, {400, 0.001f, 9}, {400, -10, 9},
              {1e30f, 1, 9}, {1e30f, 1e-3f, 9}, {-5, 10, 2},    {NAN, 10, 2},     {40, 4.9f, 8}};
  for (const auto& row : rows) EXPECT_EQ(row.res, CurveResolution(row.scale, row.z)) << row.z;
}

TEST_F(CurveTest, CurveAheadWithScale400DrawsItsTriangles) {
  nxThing* const thing = Thing("dome");
  AddDome(thing, 20, 100, 0);
  thing->SetCurveCenter(nxVec3(0, 0, 100));
  thing->SetCurveScale(400);
  DomeCurve(thing, texture);
  thing->InitLightmaps(world.options, nullptr);
  Look(nxVec3(0, 0, 0));
  thing->DrawCurves(&view, true);
  // 400 / 100 = resolution 4: a 4 x 4 grid of quads, two triangles each, all facing the camera.
  EXPECT_EQ(32u, driver.fx.size());
  ASSERT_EQ(1u, driver.fxModes.size());
  EXPECT_EQ(kFxGouraud, driver.fxModes[0]);

  // Seen from behind, every triangle faces away.
  driver.fx.clear();
  Look(nxVec3(0, 0, 200));
  camera.SetT2O(nxMat3(-1, 0, 0, 0, 1, 0, 0, 0, -1));
  view = nxRenderView(camera);
  view.SetClipper(&clipper);
  view.SetDriver3D(&driver);
  view.SetWorld(&world);
  thing->DrawCurves(&view, true);
  EXPECT_EQ(0u, driver.fx.size());

  // Just past the patch, looking away from it: nothing of it is in front.
  camera.SetT2O(nxMat3());
  Look(nxVec3(0, 0, 100.5f));
  thing->DrawCurves(&view, true);
  EXPECT_EQ(0u, driver.fx.size());

  // A huge scale close up asks for the finest mesh.
  driver.fx.clear();
  thing->SetCurveScale(1e30f);
  camera.SetT2O(nxMat3());
  Look(nxVec3(0, 0, 0));
  thing->DrawCurves(&view, true);
  EXPECT_EQ(2u * 9 * 9, driver.fx.size());
}

TEST_F(CurveTest, CurveWithoutTextureIsSkipped) {
  nxThing* const thing = Thing("bare");
  AddDome(thing, 20, 100, 0);
  thing->SetCurveCenter(nxVec3(0, 0, 100));
  DomeCurve(thing, nullptr);
  Look(nxVec3(0, 0, 0));
  thing->DrawCurves(&view, true);
  EXPECT_EQ(0u, driver.fx.size());
  EXPECT_TRUE(system.Printed("Warning! Curve without texture!"));
}

TEST_F(CurveTest, LightmapIsBrighterNearTheLight) {
  nxThing* const thing = Thing("dome");
  AddDome(thing, 8, 10, 2);
  nxBezier* const curve = DomeCurve(thing, texture);
  thing->InitLightmaps(world.options, nullptr);
  nxPolygonLightmap* const lm = curve->GetLightmap();
  ASSERT_NE(nullptr, lm);
  EXPECT_EQ(34, lm->GetWidth());
  EXPECT_EQ(20, lm->GetStaticMap(0)[0]);
  EXPECT_FALSE(curve->IsLightmapUpToDate());

  // In front of the dome (on its -z side) near the corner s = t = 0 at (-8, -8, 10).
  nxStatLight light(-7, -7, 6, 12, 1, 1, 1, false);
  nxShineContext context;
  context.light = &light;
  context.r = context.g = context.b = 1;
  curve->CalculateLighting(context);
  const int width = lm->GetWidth();
  const uint8_t* const red = lm->GetStaticMap(0);
  const int nearTexel = red[width * 1 + 1], farTexel = red[width * 30 + 30];
  EXPECT_GT(nearTexel, farTexel + 20) << nearTexel << " " << farTexel;
  EXPECT_EQ(20, farTexel);  // beyond the radius: ambient only

  // A light centred on the surface adds light and no NaN.
  nxVec3 onSurface;
  curve->PointAt(0.5f, 0.5f, onSurface);
  nxStatLight touching(onSurface.x, onSurface.y, onSurface.z, 4, 1, 1, 1, false);
  context.light = &touching;
  const int before = red[width * 16 + 16];
  curve->CalculateLighting(context);
  // Full strength at distance 0: radius x 128 / radius.
  EXPECT_EQ(std::min(255, before + 128), red[width * 16 + 16]);

  thing->CacheLightmaps(nullptr);
  EXPECT_TRUE(curve->IsLightmapUpToDate());
  int r, g, b;
  lm->GetMeanColor(r, g, b);
  EXPECT_GT(r, 20);
}

TEST_F(CurveTest, LightmapRoundTripsThroughTheWorldArchive) {
  const nxtest::ScratchDir dir("nxcurvecache");
  const std::string path = dir.File("level.zip");
  world.EnableLightingCache(true);
  world.options.ForceRecalc = false;
  world.OpenArchive(path.c_str());
  nxThing* const thing = Thing("dome");
  AddDome(thing, 8, 10, 2);
  nxBezier* const curve = DomeCurve(thing, texture);
  // No entry yet: the curve is lit in this pass rather than left at the ambient fill.
  thing->InitLightmaps(world.options, &world);
  EXPECT_FALSE(curve->IsLightmapUpToDate());
  nxStatLight light(-7, -7, 6, 12, 1, 0.5f, 0.25f, false);
  nxShineContext context;
  context.light = &light;
  context.r = 1;
  context.g = 0.5f;
  context.b = 0.25f;
  curve->CalculateLighting(context);
  thing->CacheLightmaps(&world);
  ASSERT_TRUE(world.GetArchive()->Flush());
  const nxPolygonLightmap* const lm = curve->GetLightmap();
  std::vector<uint8_t> planes[3];
  for (int c = 0; c < 3; c++)
    planes[c].assign(curve->GetLightmap()->GetStaticMap(c),
                     curve->GetLightmap()->GetStaticMap(c) + lm->GetCellCount());
  {
    // Numbered after the thing's polygons, so that no polygon entry is overwritten.
    nxZipArchive zip(path.c_str());
    char name[128];
    nxPolygonLightmap::CacheEntryName(name, sizeof(name), thing, 0, "");
    EXPECT_TRUE(zip.FileExists("LM_hall_dome_0")) << name;
  }

  world.OpenArchive(path.c_str());
  sector->RemoveThing(thing);
  delete thing;
  nxThing* const again = Thing("dome");
  AddDome(again, 8, 10, 2);
  nxBezier* const back = DomeCurve(again, texture);
  again->InitLightmaps(world.options, &world);
  EXPECT_TRUE(back->IsLightmapUpToDate());
  for (int c = 0; c < 3; c++)
    EXPECT_EQ(planes[c], std::vector<uint8_t>(back->GetLightmap()->GetStaticMap(c),
                                              back->GetLightmap()->GetStaticMap(c) +
                                                  back->GetLightmap()->GetCellCount()))
        << c;
}

TEST_F(CurveTest, TemplatesMakeCurvesAndReportMissingControlVertices) {
  nxThingTemplate tmpl;
  nxNameObject::AddName(&tmpl, "domes");
  for (int k = 0; k < 9; k++)
    tmpl.AddCurveVertex(nxVec3(k % 3, k / 3, 5), nxVec2((k % 3) * 0.5f, (k / 3) * 0.5f));
  tmpl.SetCurveCenter(nxVec3(1, 1, 5));
  nxBezierTemplate* const good = new nxBezierTemplate();
  for (int k = 0; k < 9; k++) good->SetVertex(k, 8 - k);
  tmpl.AddCurve(good);
  EXPECT_EQ(&tmpl, good->GetParent());
  nxBezierTemplate* const bad = new nxBezierTemplate();
  bad->SetVertex(3, 42);
  bad->SetTexture(texture);
  tmpl.AddCurve(bad);

  nxThing* const thing = Thing("built");
  const nxVec3 move(10, 0, 0);
  thing->MergeTemplate(&tmpl, texture, nullptr, &move);
  ASSERT_EQ(2, thing->GetNumCurves());
  EXPECT_FALSE(thing->CanBeStatic());
  nxBezier* const made = static_cast<nxBezier*>(thing->GetCurve(0));
  EXPECT_EQ(texture, made->GetTexture());
  EXPECT_EQ(thing, made->GetParentThing());
  // Control point 0 is template vertex 8, moved with the thing's vertices.
  EXPECT_EQ(nxVec3(12, 2, 5), made->GetControlPoint(0));
  EXPECT_EQ(nxVec3(11, 1, 5), thing->GetCurveCenter());
  EXPECT_TRUE(system.Printed("names control vertex 42"));
}
