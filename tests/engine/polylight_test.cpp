// Polygon lighting: a wall lit by one light, with partial frusta, an occluder's shadow, dynamic
// light patches and the lightmap cache in the world's archive. Expected bytes are computed here
// from the lighting rule (linear falloff to the radius, cosine of incidence, 128 for the light's
// full colour), with shadows decided by intersecting rays with the occluder.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "engine/globals.h"
#include "engine/light.h"
#include "engine/lightmap.h"
#include "engine/lightpatch.h"
#include "engine/polygon.h"
#include "engine/polyset.h"
#include "engine/polytext.h"
#include "engine/shine.h"
#include "engine/texture.h"
#include "engine/world.h"
#include "engine_helpers.h"
#include "testkit/scratch.h"
#include "geom/transform.h"
#include "media/rgbimage.h"
#include "util/nameobject.h"
#include "util/ziparchive.h"

namespace {

const int kAmbient[3] = {40, 30, 20};

// The wall: the square 0..4 by 0..4 of the plane z = 0, seen from z < 0, with a 64 by 64 texture
// stretched over it. With cells of 16 texels the lightmap has 6 by 6 cells, and cell (c, r) is
// sampled at the world point (c, r, 0).
class PolygonLighting : public ::testing::Test {
 protected:
  void SetUp() override {
    world.options.LightmapCellSize = 16;
    world.options.AmbientRed = kAmbient[0];
    world.options.AmbientGreen = kAmbient[1];
    world.options.AmbientBlue = kAmbient[2];
    world.options.CosinusFactor = 0;
    world.options.AccurateThings = true;
    world.options.ForceRecalc = false;
    world.options.FieldOfView = 0;
    world.Initialize(&system, &g3d, nullptr);
    nxRGBImage* const image = new nxRGBImage();
    EXPECT_TRUE(image->SetSize(64, 64));
    texture.reset(new nxTextureHandle(image));
    texture->SetDriverHandle(&driverTexture);
    set.reset(new nxPolygonSet());
    nxNameObject::AddName(set.get(), "hall");
    wall = AddSquare(0, 0, 4, 4, 0);
  }
  void TearDown() override {
    set.reset();
    texture.reset();
  }

  // A square of the plane z = at whose visible side faces z < 0.
  nxPolygon3D* AddSquare(float x0, float y0, float x1, float y1, float at) {
    nxPolygon3D* const p = set->NewPolygon(texture.get());
    for (const nxVec3& v :
         {nxVec3(x0, y0, at), nxVec3(x0, y1, at), nxVec3(x1, y1, at), nxVec3(x1, y0, at)})
      p->AddVertexVector(v);
    nxMat3 m;
    m *= 0.25f;  // four world units are one texture repeat
    p->SetTextureSpace(m, nxVec3(0, 0, 0));
    p->CreateLightmaps(world.options);
    return p;
  }

  // Shines the light on the wall through the given frustum (infinite when null).
  void Shine(nxLight* light, nxFrustrum* frustum = nullptr, bool dynamic = false) {
    nxFrustrum infinite(light->GetCenter(), nullptr, 0);
    infinite.MakeInfinite();
    // The walk puts the set's vertices relative to the light where the polygons read them.
    set->TransformToCamera(nxReversibleTransform(nxMat3(), nxMat3(), light->GetCenter()),
                           &world.GetFrameStamp());
    context.light = light;
    context.r = light->GetRed();
    context.g = light->GetGreen();
    context.b = light->GetBlue();
    context.dynamic = dynamic ? 1 : 0;
    context.frustum = frustum ? frustum : &infinite;
    context.world = &world;
    context.options = &world.options;
    wall->CalculateLighting(context);
    context.frustum = nullptr;
  }

  nxPolygonLightmap* Lightmap() { return wall->GetLightmap(); }
  int Static(int channel, int c, int r) { return Lightmap()->GetStaticMap(channel)[r * 6 + c]; }
  int Real(int channel, int c, int r) { return Lightmap()->GetRealMap(channel)[r * 6 + c]; }

  nxFakeSystem system;
  nxFakeDriver3D g3d{64, 48};
  nxWorld world;
  nxFakeDriverTexture driverTexture;
  std::unique_ptr<nxTextureHandle> texture;
  std::unique_ptr<nxPolygonSet> set;
  nxPolygon3D* wall = nullptr;
  nxShineContext context;
};

// What a light adds to a cell sampled at p of the wall (normal +z), with coverage a.
int Added(const nxLight& light, float colour, const nxVec3& p, float a = 1.0f) {
  const nxVec3 l = light.GetCenter();
  const double dx = p.x - l.x, dy = p.y - l.y, dz = p.z - l.z;
  const double d = std::sqrt(dx * dx + dy * dy + dz * dz);
  if (d >= light.GetRadius() || colour <= 0) return 0;
  double k = dz / d;  // cosine of incidence on the plane z = 0, cosinus factor 0
  k = k < 0 ? 0 : (k > 1 ? 1 : k);
  const long value = std::lround(k * colour * 128 / light.GetRadius() * (light.GetRadius() - d));
  return static_cast<int>(std::lround(a * value - 0.49999));
}

int Saturated(int v) { return v > 255 ? 255 : v; }

// The segment from the light to p crosses the occluder square x0..x1, y0..y1 at z = at.
bool Blocked(const nxVec3& l, const nxVec3& p, float x0, float x1, float y0, float y1, float at) {
  const float t = (at - l.z) / (p.z - l.z);
  if (t <= 0 || t >= 1) return false;
  const float x = l.x + t * (p.x - l.x), y = l.y + t * (p.y - l.y);
  return x >= x0 && x <= x1 && y >= y0 && y <= y1;
}

}  // namespace

TEST_F(PolygonLighting, LightmapsFollowTheLightingFlagAndTheTextureSize) {
  ASSERT_NE(Lightmap(), nullptr);
  EXPECT_EQ(Lightmap()->GetWidth(), 6);
  EXPECT_EQ(Lightmap()->GetHeight(), 6);
  EXPECT_EQ(Static(0, 3, 3), kAmbient[0]);
  EXPECT_EQ(Static(2, 5, 0), kAmbient[2]);
  nxPolygonTexture* const tex = wall->GetLightmapInfo()->GetPolyTexture(0);
  EXPECT_EQ(tex->GetLightmap(), Lightmap());
  EXPECT_EQ(tex->GetLightmapCellSize(), 16);

  nxPolygon3D* const unlit = AddSquare(0, 0, 1, 1, 3);
  unlit->SetFlags(kPolyLighting, 0);
  unlit->CreateLightmaps(world.options);
  EXPECT_EQ(unlit->GetLightmap(), nullptr);

  // 999 x 1001 = 999999 texels still get a lightmap; 1000 x 1000 do not.
  struct Case {
    int w, h;
    bool lightmap;
  } const cases[] = {{999, 1001, true}, {1000, 1000, false}};
  for (const Case& c : cases) {
    nxRGBImage* const big = new nxRGBImage();
    EXPECT_TRUE(big->SetSize(c.w, c.h));
    nxTextureHandle handle(big);
    nxPolygon3D* const p = set->NewPolygon(&handle);
    for (const nxVec3& v : {nxVec3(0, 0, 5), nxVec3(0, 1, 5), nxVec3(1, 1, 5), nxVec3(1, 0, 5)})
      p->AddVertexVector(v);
    p->SetTextureSpace(nxMat3(), nxVec3(0, 0, 0));
    p->CreateLightmaps(world.options);
    EXPECT_EQ(p->GetLightmap() != nullptr, c.lightmap) << c.w << "x" << c.h;
    p->SetTexture(texture.get());  // the local handle goes first
  }
}

TEST_F(PolygonLighting, OneLightOnTheWholeWall) {
  nxStatLight light(1.5f, 2.5f, -2, 6, 1.0f, 0.5f, 0.0f, false);
  Shine(&light);
  for (int r = 0; r < 6; r++)
    for (int c = 0; c < 6; c++) {
      const nxVec3 p(static_cast<float>(c), static_cast<float>(r), 0);
      // Every cell the wall touches is covered whole (border cells relative to the wall's own
      // share of them); the cells beyond its edges take their marked neighbours' coverage, the
      // far corner has none.
      const bool reached = !(c == 5 && r == 5);
      EXPECT_EQ(Static(0, c, r), Saturated(kAmbient[0] + (reached ? Added(light, 1.0f, p) : 0)))
          << "red " << c << "," << r;
      EXPECT_EQ(Static(1, c, r), Saturated(kAmbient[1] + (reached ? Added(light, 0.5f, p) : 0)))
          << "green " << c << "," << r;
      EXPECT_EQ(Static(2, c, r), kAmbient[2]) << "blue has no light";
    }
  // The light is bright near its foot and nothing at the radius.
  EXPECT_GT(Static(0, 1, 2), Static(0, 4, 0));
  EXPECT_EQ(light.GetPolygonCount(), 0);  // only dynamic lights remember polygons
}

TEST_F(PolygonLighting, LightsThatCannotReachTheWallAddNothing) {
  const struct {
    const char* what;
    nxVec3 centre;
    float radius;
  } cases[] = {
      {"behind the wall", nxVec3(2, 2, 1), 6},
      {"in its plane", nxVec3(2, 2, 0), 6},
      {"plane beyond the radius", nxVec3(2, 2, -3), 3},
      {"wall beyond the radius", nxVec3(20, 2, -1), 10},
  };
  for (const auto& c : cases) {
    nxStatLight light(c.centre.x, c.centre.y, c.centre.z, c.radius, 1, 1, 1, false);
    Shine(&light);
    for (int i = 0; i < 36; i++) ASSERT_EQ(Lightmap()->GetStaticMap(0)[i], kAmbient[0]) << c.what;
  }
}

TEST_F(PolygonLighting, SumsSaturate) {
  nxStatLight light(2, 2, -0.5f, 10, 8, 8, 8, false);
  Shine(&light);
  Shine(&light);
  EXPECT_EQ(Static(0, 2, 2), 255);
  EXPECT_EQ(Static(2, 2, 2), 255);
}

TEST_F(PolygonLighting, APartlyLitWallTakesTheCoveredShareOfBorderCells) {
  nxStatLight light(1, 2, -2, 6, 1.0f, 1.0f, 1.0f, false);
  // The frustum through the left half of the wall (x from 0 to 2).
  nxFrustrum infinite(light.GetCenter(), nullptr, 0);
  infinite.MakeInfinite();
  const nxVec3 l = light.GetCenter();
  const nxVec3 half[4] = {nxVec3(0, 0, 0) - l, nxVec3(0, 4, 0) - l, nxVec3(2, 4, 0) - l,
                          nxVec3(2, 0, 0) - l};
  std::unique_ptr<nxFrustrum> left(infinite.Intersect(half, 4));
  ASSERT_TRUE(left);
  Shine(&light, left.get());
  for (int r = 1; r <= 3; r++) {
    for (int c = 0; c <= 1; c++)
      EXPECT_EQ(Static(0, c, r), kAmbient[0] + Added(light, 1, nxVec3(c, r, 0))) << c << "," << r;
    // Half of column 2 is lit.
    EXPECT_EQ(Static(0, 2, r), kAmbient[0] + Added(light, 1, nxVec3(2, r, 0), 0.5f)) << r;
    EXPECT_GT(Static(0, 2, r), kAmbient[0]);
    EXPECT_LT(Static(0, 2, r), kAmbient[0] + Added(light, 1, nxVec3(2, r, 0)));
    for (int c = 3; c <= 5; c++) EXPECT_EQ(Static(0, c, r), kAmbient[0]) << c << "," << r;
  }
}

TEST_F(PolygonLighting, AnOccludersShadowKeepsCellsDarkOnlyWhenAllSamplesAreShadowed) {
  // The occluder hangs halfway between the light and the wall; its shadow covers x 0.95..2.8,
  // y 1.2..2.8 of the wall, so cell (2, 2) is dark and cell (1, 2) is lit at its sample
  // two texels to the left.
  const float x0 = 1.475f, x1 = 2.4f, y0 = 1.6f, y1 = 2.4f, at = -1;
  nxStatLight light(2, 2, -2, 8, 1.0f, 1.0f, 1.0f, false);
  const nxVec3 l = light.GetCenter();
  nxPolygon3D* const occluder = AddSquare(x0, y0, x1, y1, at);
  for (const bool accurate : {true, false}) {
    world.options.AccurateThings = accurate;
    wall->CreateLightmaps(world.options);  // back to ambient
    nxShadowFrustum* const shadow = new nxShadowFrustum(l);
    for (int i = 0; i < occluder->GetNumVertices(); i++) shadow->AddVertex(occluder->Vwor(i) - l);
    // The occluder's plane (z = -1) as the light sees it: the far side is inside.
    shadow->SetBackPlane(nxPlane3(0, 0, -1, -(l.z - at)));
    shadow->polygon = occluder;
    context.shadows.Append(shadow);
    Shine(&light);
    context.shadows.DeleteAll();

    const float step = 2.0f / 16;  // two texels in world units
    const float offsets[5][2] = {{0, 0}, {step, 0}, {0, step}, {-step, 0}, {0, -step}};
    int dark = 0;
    for (int r = 0; r <= 4; r++)
      for (int c = 0; c <= 4; c++) {
        int expected = kAmbient[0];
        for (const auto& o : offsets) {
          const nxVec3 p(c + o[0], r + o[1], 0);
          if (accurate && Blocked(l, p, x0, x1, y0, y1, at)) continue;
          expected = Saturated(kAmbient[0] + Added(light, 1, p));
          break;
        }
        if (expected == kAmbient[0]) dark++;
        EXPECT_EQ(Static(0, c, r), expected) << (accurate ? "accurate " : "") << c << "," << r;
      }
    EXPECT_EQ(dark, accurate ? 1 : 0);
    if (accurate) {
      EXPECT_EQ(Static(0, 2, 2), kAmbient[0]);
      EXPECT_EQ(Static(0, 1, 2), kAmbient[0] + Added(light, 1, nxVec3(1 - step, 2, 0)));
    }
  }
}

TEST_F(PolygonLighting, ShadowsOfThePolygonItselfOrOutsideTheLitPartDoNotMatter) {
  nxStatLight light(2, 2, -2, 8, 1, 1, 1, false);
  const nxVec3 l = light.GetCenter();
  nxFrustrum infinite(l, nullptr, 0);
  infinite.MakeInfinite();
  context.frustum = &infinite;
  const nxPlane3 fromLight(0, 0, -1, -2);  // the wall as the light sees it

  // The wall's own shadow: same back plane.
  nxShadowFrustum own(l);
  for (int i = 0; i < 4; i++) own.AddVertex(wall->Vwor(i) - l);
  own.SetBackPlane(fromLight);
  context.shadows.Append(&own);
  EXPECT_TRUE(wall->MarkRelevantShadows(context, fromLight));
  EXPECT_EQ(own.relevant, 0);
  context.shadows.Remove(&own);

  // A shadow that swallows the whole lit part leaves the polygon unlit.
  nxPolygon3D* const big = AddSquare(-10, -10, 10, 10, -1);
  nxShadowFrustum total(l);
  for (int i = 0; i < 4; i++) total.AddVertex(big->Vwor(i) - l);
  total.SetBackPlane(nxPlane3(0, 0, -1, -1));
  nxFrustrum wallOnly(l, nullptr, 0);
  wallOnly.MakeInfinite();
  std::vector<nxVec3> rel;
  for (int i = 0; i < 4; i++) rel.push_back(wall->Vwor(i) - l);
  std::unique_ptr<nxFrustrum> lit(infinite.Intersect(rel.data(), 4));
  context.frustum = lit.get();
  context.shadows.Append(&total);
  EXPECT_FALSE(wall->MarkRelevantShadows(context, fromLight));
  context.shadows.Remove(&total);
  context.frustum = nullptr;
}

TEST_F(PolygonLighting, ADynamicLightsPatchComesAndGoesOverTheStaticPlanes) {
  nxStatLight still(1, 1, -2, 6, 1, 1, 1, false);
  Shine(&still);
  std::vector<uint8_t> staticRed(Lightmap()->GetStaticMap(0), Lightmap()->GetStaticMap(0) + 36);
  nxPolygonTexture* const tex = wall->GetLightmapInfo()->GetPolyTexture(0);
  ASSERT_TRUE(tex->RecalculateDynamicLights());
  EXPECT_FALSE(tex->RecalculateDynamicLights());  // clean now
  for (int i = 0; i < 36; i++) ASSERT_EQ(Lightmap()->GetRealMap(0)[i], staticRed[i]);

  nxDynLight* const moving = new nxDynLight(3, 3, -1.5f, 4, 0.0f, 1.0f, 0.5f);
  world.AddDynLight(moving);
  Shine(moving, nullptr, true);
  nxLightPatch* const patch = wall->GetLightPatches();
  ASSERT_NE(patch, nullptr);
  EXPECT_EQ(patch->GetLight(), moving);
  EXPECT_EQ(moving->GetPatches(), patch);
  EXPECT_EQ(patch->GetVertexCount(), 4);
  EXPECT_EQ(world.GetLightPatchPool().GetUsedCount(), 1);
  EXPECT_TRUE(wall->IsDirty());
  EXPECT_EQ(std::vector<uint8_t>(Lightmap()->GetStaticMap(0), Lightmap()->GetStaticMap(0) + 36),
            staticRed);  // a dynamic light never touches the static planes

  ASSERT_TRUE(tex->RecalculateDynamicLights());
  for (int r = 0; r < 6; r++)
    for (int c = 0; c < 6; c++) {
      const nxVec3 p(c, r, 0);
      const bool inPatch = c <= 4 && r <= 4;  // the wall's rows and columns of cells
      EXPECT_EQ(Real(0, c, r), staticRed[r * 6 + c]) << "red stays static";
      EXPECT_EQ(Real(1, c, r), Saturated(Static(1, c, r) + (inPatch ? Added(*moving, 1.0f, p) : 0)))
          << c << "," << r;
      EXPECT_EQ(Real(2, c, r), Saturated(Static(2, c, r) + (inPatch ? Added(*moving, 0.5f, p) : 0)))
          << c << "," << r;
    }
  EXPECT_GT(Real(1, 3, 3), Static(1, 3, 3));

  // Rebuilding without a sector to walk removes the patch; the real planes are static again.
  moving->Setup(&world);
  EXPECT_EQ(wall->GetLightPatches(), nullptr);
  EXPECT_EQ(world.GetLightPatchPool().GetUsedCount(), 0);
  ASSERT_TRUE(tex->RecalculateDynamicLights());
  for (int ch = 0; ch < 3; ch++)
    for (int i = 0; i < 36; i++)
      ASSERT_EQ(Lightmap()->GetRealMap(ch)[i], Lightmap()->GetStaticMap(ch)[i]);

  // A patch still on the wall when the light goes is handed back too.
  Shine(moving, nullptr, true);
  ASSERT_NE(wall->GetLightPatches(), nullptr);
  world.RemoveDynLight(moving);
  delete moving;
  EXPECT_EQ(wall->GetLightPatches(), nullptr);
  EXPECT_EQ(world.GetLightPatchPool().GetFreeCount(), 1);

  // A wall that goes hands its patch back to the pool of the light's world, not to that of the
  // world set up last.
  nxWorld other;
  other.Initialize(&system, &g3d, nullptr);
  nxDynLight* const again = new nxDynLight(3, 3, -1.5f, 4, 0.0f, 1.0f, 0.5f);
  world.AddDynLight(again);
  Shine(again, nullptr, true);
  ASSERT_NE(wall->GetLightPatches(), nullptr);
  EXPECT_EQ(world.GetLightPatchPool().GetUsedCount(), 1);
  set.reset();
  EXPECT_EQ(again->GetPatches(), nullptr);
  EXPECT_EQ(world.GetLightPatchPool().GetUsedCount(), 0);
  EXPECT_EQ(world.GetLightPatchPool().GetFreeCount(), 1);
  EXPECT_EQ(other.GetLightPatchPool().GetFreeCount(), 0);
}

TEST_F(PolygonLighting, DynamicStaticLightKeepsALayerAndRecolours) {
  nxStatLight light(2, 2, -2, 6, 1.0f, 0.0f, 0.5f, true);
  Shine(&light);
  // Its light goes to a layer, not to the static planes.
  for (int i = 0; i < 36; i++) ASSERT_EQ(Lightmap()->GetStaticMap(0)[i], kAmbient[0]);
  nxLightmapLayer* const layer = Lightmap()->FindLayer(&light);
  ASSERT_NE(layer, nullptr);
  ASSERT_EQ(light.GetPolygonCount(), 1);
  EXPECT_EQ(light.GetPolygon(0), wall);
  // Layer cells hold the intensity for colour 1: 128 at the light's foot falling off linearly.
  for (const int c : {0, 2, 4})
    EXPECT_EQ(layer->map[2 * 6 + c], Added(light, 1.0f, nxVec3(c, 2, 0))) << c;

  nxPolygonTexture* const tex = wall->GetLightmapInfo()->GetPolyTexture(0);
  tex->RecalculateDynamicLights();
  const int lit = Real(0, 2, 2);
  EXPECT_EQ(lit, Saturated(kAmbient[0] + static_cast<int>(std::lround(1.0 * layer->map[14]))));
  EXPECT_EQ(Real(1, 2, 2), kAmbient[1]);
  light.SetColor(0.0f, 1.0f, 0.5f);  // marks the wall dirty; nothing is recomputed yet
  EXPECT_EQ(Real(0, 2, 2), lit);
  ASSERT_TRUE(tex->RecalculateDynamicLights());
  EXPECT_EQ(Real(0, 2, 2), kAmbient[0]);
  EXPECT_EQ(Real(1, 2, 2), Saturated(kAmbient[1] + layer->map[14]));
}

TEST_F(PolygonLighting, MipmapLightmapsHalveTheCellsAndFitPowersOfTwo) {
  nxStatLight light(2, 2, -2, 6, 1, 1, 1, false);
  Shine(&light);
  const int centre = Static(0, 2, 2);
  wall->CreateMipmapLightmaps(&g3d, world.options);  // nice lightmaps, any sizes
  nxLightmapShaded* const info = wall->GetLightmapInfo();
  EXPECT_EQ(info->GetLightmap(3)->GetWidth(), 6);
  g3d.po2Answer = 0;  // power-of-two sizes, aspect ratio at most 8
  wall->CreateMipmapLightmaps(&g3d, world.options);
  const int cells[4] = {16, 16, 8, 4};
  for (int level = 0; level < 4; level++) {
    nxPolygonLightmap* const lm = info->GetLightmap(level);
    ASSERT_NE(lm, nullptr) << level;
    EXPECT_EQ(info->GetPolyTexture(level)->GetLightmap(), lm);
    EXPECT_EQ(info->GetPolyTexture(level)->GetLightmapCellSize(), cells[level]) << level;
    EXPECT_EQ(lm->GetWidth(), 8);
    EXPECT_EQ(lm->GetRealWidth(), 6);
    EXPECT_EQ(lm->GetStaticMap(0)[2 * 8 + 2], centre);
  }

  // Without nice lightmaps the halving starts at level 1.
  g3d.textureManager.nice = false;
  const struct { int size, cells[4]; } cases[] = {{16, {16, 8, 4, 2}}, {4, {4, 2, 2, 2}}};
  for (const auto& c : cases) {
    world.options.LightmapCellSize = c.size;
    wall->CreateLightmaps(world.options);
    wall->CreateMipmapLightmaps(&g3d, world.options);
    for (int level = 0; level < 4; level++)
      EXPECT_EQ(info->GetPolyTexture(level)->GetLightmapCellSize(), c.cells[level])
          << c.size << " level " << level;
  }
}

namespace {

std::vector<uint8_t> Planes(nxPolygonLightmap* lm) {
  std::vector<uint8_t> all;
  for (int c = 0; c < 3; c++)
    all.insert(all.end(), lm->GetStaticMap(c), lm->GetStaticMap(c) + lm->GetCellCount());
  return all;
}

}  // namespace

// A mipmap level's polygon texture and lightmap are made when first asked for, set up as they
// would have been from the start; a level made before the lightmaps were made is kept up to date.
TEST_F(PolygonLighting, MipmapLevelsAreMadeOnFirstUseAsIfMadeAtOnce) {
  nxStatLight light(2, 2, -2, 6, 1, 1, 1, false);
  for (const bool madeEarly : {false, true}) {
    wall = AddSquare(0, 0, 4, 4, 0);
    nxLightmapShaded* const info = wall->GetLightmapInfo();
    if (madeEarly) info->GetPolyTexture(2);
    else EXPECT_EQ(info->FindPolyTexture(2), nullptr);
    wall->MakeDirty();
    wall->CreateLightmaps(world.options);
    Shine(&light);
    wall->CreateMipmapLightmaps(&g3d, world.options);
    EXPECT_EQ(info->FindPolyTexture(1), nullptr) << "made only when asked for";
    EXPECT_EQ(info->FindPolyTexture(2) != nullptr, madeEarly);
    nxPolygonTexture* const level2 = info->GetPolyTexture(2);
    EXPECT_EQ(info->FindPolyTexture(2), level2);
    EXPECT_EQ(level2->GetPolygon(), wall) << madeEarly;
    EXPECT_EQ(level2->GetTextureHandle(), texture.get());
    EXPECT_EQ(level2->GetMipmapLevel(), 2);
    EXPECT_EQ(level2->GetLightmapCellSize(), 8) << madeEarly;  // nice lightmaps: 16, 16, 8, 4
    EXPECT_EQ(level2->GetWidth(), info->GetPolyTexture(0)->GetWidth() / 4);
    ASSERT_NE(level2->GetLightmap(), nullptr) << madeEarly;
    EXPECT_EQ(level2->GetLightmap(), info->GetLightmap(2));
    EXPECT_NE(level2->GetLightmap(), info->GetLightmap(0));
    EXPECT_EQ(Planes(level2->GetLightmap()), Planes(info->GetLightmap(0)));
  }
}

TEST_F(PolygonLighting, LightmapsComeBackFromTheCacheWithoutRelighting) {
  nxtest::ScratchDir dir("nxpolylight");
  const std::string path = dir.File("level.zip");
  world.OpenArchive(path.c_str());
  nxStatLight light(1.5f, 2.5f, -2, 6, 1.0f, 0.5f, 0.25f, false);

  // First run: nothing cached, so the wall is lit and written.
  wall->InitLightMaps(&world, set.get(), true, 0);
  EXPECT_FALSE(wall->GetLightmapInfo()->IsLightmapUpToDate());
  Shine(&light);
  const std::vector<uint8_t> lit = Planes(Lightmap());
  wall->CacheLightMaps(&world, set.get(), 0);
  EXPECT_TRUE(wall->GetLightmapInfo()->IsLightmapUpToDate());
  ASSERT_TRUE(world.GetArchive()->Flush());
  int r, g, b;
  Lightmap()->GetMeanColor(r, g, b);
  EXPECT_GT(r, kAmbient[0]);

  // The entry as stored: 36 header bytes and three planes of 36 cells, the wall's first two
  // vertices in front.
  {
    nxZipArchive zip(path.c_str());
    size_t size = 0;
    std::unique_ptr<char[]> entry(zip.Read("LM_hall_0", &size));
    ASSERT_TRUE(entry);
    EXPECT_EQ(size, 36u + 3 * 36);
    EXPECT_EQ(std::string(entry.get(), 4), "MAPL");
    float y1;
    std::memcpy(&y1, entry.get() + 20, 4);  // the second vertex is (0, 4, 0)
    EXPECT_EQ(y1, 4.0f);
  }

  // Second run on a fresh lightmap: read from the cache, and the light adds nothing more.
  world.OpenArchive(path.c_str());
  wall->CreateLightmaps(world.options);
  wall->InitLightMaps(&world, set.get(), true, 0);
  EXPECT_TRUE(wall->GetLightmapInfo()->IsLightmapUpToDate());
  EXPECT_EQ(Planes(Lightmap()), lit);
  Shine(&light);
  EXPECT_EQ(Planes(Lightmap()), lit);

  // Without the cache, or with recalculation forced, the wall is lit again.
  wall->CreateLightmaps(world.options);
  wall->InitLightMaps(&world, set.get(), false, 0);
  EXPECT_FALSE(wall->GetLightmapInfo()->IsLightmapUpToDate());
  world.options.ForceRecalc = true;
  wall->InitLightMaps(&world, set.get(), true, 0);
  EXPECT_FALSE(wall->GetLightmapInfo()->IsLightmapUpToDate());
  std::vector<uint8_t> ambient;
  for (int c = 0; c < 3; c++) ambient.insert(ambient.end(), 36, static_cast<uint8_t>(kAmbient[c]));
  EXPECT_EQ(Planes(Lightmap()), ambient);
}

TEST_F(PolygonLighting, AChangedCacheDescriptionRelightsWithItsReason) {
  nxtest::ScratchDir dir("nxpolylight");
  const std::string path = dir.File("level.zip");
  world.OpenArchive(path.c_str());
  nxStatLight light(2, 2, -2, 6, 1, 1, 1, false);
  world.ShineLights();  // writes the description of the current settings, then flushes
  wall->InitLightMaps(&world, set.get(), true, 0);
  Shine(&light);
  wall->CacheLightMaps(&world, set.get(), 0);
  ASSERT_TRUE(world.GetArchive()->Flush());
  world.options.ForceRecalc = false;

  // The same settings trust the cache.
  world.OpenArchive(path.c_str());
  system.printed.clear();
  world.ShineLights();
  EXPECT_FALSE(system.Printed("not up to date"));
  wall->CreateLightmaps(world.options);
  wall->InitLightMaps(&world, set.get(), true, 0);
  EXPECT_TRUE(wall->GetLightmapInfo()->IsLightmapUpToDate());

  // A different lightmap size does not.
  world.OpenArchive(path.c_str());
  world.options.LightmapCellSize = 8;
  system.printed.clear();
  world.ShineLights();
  EXPECT_TRUE(system.Printed(
      "Lightmap data in archive is not up to date (reason: lightmap size changed).\n"));
  EXPECT_TRUE(world.options.ForceRecalc);
  world.options.LightmapCellSize = 16;
  wall->CreateLightmaps(world.options);
  wall->InitLightMaps(&world, set.get(), true, 0);
  EXPECT_FALSE(wall->GetLightmapInfo()->IsLightmapUpToDate());
}

TEST_F(PolygonLighting, DamagedOrStaleEntriesAreLitAgainAndRewritten) {
  nxtest::ScratchDir dir("nxpolylight");
  const std::string path = dir.File("level.zip");
  world.OpenArchive(path.c_str());
  nxStatLight light(2, 2, -2, 6, 1, 1, 1, false);
  wall->InitLightMaps(&world, set.get(), true, 0);
  Shine(&light);
  const std::vector<uint8_t> lit = Planes(Lightmap());
  wall->CacheLightMaps(&world, set.get(), 0);
  ASSERT_TRUE(world.GetArchive()->Flush());

  std::string good;
  {
    nxZipArchive zip(path.c_str());
    size_t size = 0;
    std::unique_ptr<char[]> entry(zip.Read("LM_hall_0", &size));
    good.assign(entry.get(), size);
  }
  const std::string damaged[] = {
      good.substr(0, 20), good.substr(0, good.size() - 1),
      good.substr(0, 28) + std::string("\x24\x01\0\0", 4) + good.substr(32)};
  for (const std::string& bad : damaged) {
    {
      nxZipArchive zip(path.c_str());
      nxZipEntry* const e = zip.NewFile("LM_hall_0", bad.size(), true);
      ASSERT_TRUE(zip.Write(e, bad.data(), bad.size()));
      ASSERT_TRUE(zip.Flush());
    }
    world.OpenArchive(path.c_str());
    wall->CreateLightmaps(world.options);
    wall->InitLightMaps(&world, set.get(), true, 0);
    EXPECT_FALSE(wall->GetLightmapInfo()->IsLightmapUpToDate()) << bad.size();
    EXPECT_EQ(Lightmap()->GetStaticMap(0)[14], kAmbient[0]) << "nothing read";
    Shine(&light);
    EXPECT_EQ(Planes(Lightmap()), lit);
    wall->CacheLightMaps(&world, set.get(), 0);
    ASSERT_TRUE(world.GetArchive()->Flush());
    world.CloseArchive();
    nxZipArchive zip(path.c_str());
    size_t size = 0;
    std::unique_ptr<char[]> entry(zip.Read("LM_hall_0", &size));
    EXPECT_EQ(std::string(entry.get(), size), good) << "rewritten whole";
  }

  // A wall moved by more than 0.001 no longer matches its entry.
  world.OpenArchive(path.c_str());
  set->Vobj(wall->GetVertexIndex(0)).x += 0.002f;
  wall->CreateLightmaps(world.options);
  wall->InitLightMaps(&world, set.get(), true, 0);
  EXPECT_FALSE(wall->GetLightmapInfo()->IsLightmapUpToDate());
  set->Vobj(wall->GetVertexIndex(0)).x -= 0.0015f;
  wall->CreateLightmaps(world.options);
  wall->InitLightMaps(&world, set.get(), true, 0);
  EXPECT_TRUE(wall->GetLightmapInfo()->IsLightmapUpToDate());
}

TEST_F(PolygonLighting, DirtyCellsAreThoseWhoseLightChanged) {
  nxPolygonTexture* const tex = wall->GetLightmapInfo()->GetPolyTexture(0);
  tex->CreateDirtyMatrix();  // 64 texels: 3 by 3 sub-squares of 32, all dirty
  ASSERT_EQ(tex->GetDirtyColumns(), 3);
  ASSERT_EQ(tex->GetDirtyCount(), 9);
  tex->RecalculateDynamicLights();
  for (int j = 0; j < 3; j++)
    for (int k = 0; k < 3; k++) tex->TestAndCleanCell(k, j);
  ASSERT_EQ(tex->GetDirtyCount(), 0);

  // A small dynamic light before the first cells: only the first sub-square (lightmap cells
  // 0 to 2 across and down) changes.
  nxDynLight* const spot = new nxDynLight(0.5f, 0.5f, -0.5f, 1.2f, 1, 1, 1);
  world.AddDynLight(spot);
  Shine(spot, nullptr, true);
  ASSERT_TRUE(tex->RecalculateDynamicLights());
  EXPECT_EQ(tex->GetDirtyCount(), 1);
  EXPECT_TRUE(tex->TestAndCleanCell(0, 0));
  EXPECT_EQ(tex->GetDirtyCount(), 0);

  // Recalculating what did not change marks nothing.
  wall->MakeDirty();
  ASSERT_TRUE(tex->RecalculateDynamicLights());
  EXPECT_EQ(tex->GetDirtyCount(), 0);
}

TEST_F(PolygonLighting, GouraudVertexColours) {
  wall->SetTextureType(kTextureTypeGouraud);
  nxGouraudShaded* const g = wall->GetGouraudInfo();
  g->Setup(4);
  g->SetGouraud(true);
  // The wall's corners (0,0), (0,4), (4,4), (4,0) against a light before (1, 1).
  nxStatLight light(1, 1, -1, 4, 1.0f, 0.5f, 4.0f, false);
  auto contribution = [&](int i, float colour) {
    const nxVec3 d = wall->Vwor(i) - light.GetCenter();
    const float dist = d.Norm();
    if (dist >= light.GetRadius()) return 0.0f;
    float cosine = d.z / dist;  // the wall's normal is +z
    cosine = cosine < 0 ? 0 : (cosine > 1 ? 1 : cosine);
    return cosine * colour / light.GetRadius() * (light.GetRadius() - dist);
  };
  context.firstVisit = 1;  // the first visit starts the static colours afresh
  Shine(&light);
  for (int i = 0; i < 4; i++) {
    EXPECT_NEAR(g->GetStaticColors()[i].x, contribution(i, 1.0f), 1e-5f) << i;
    EXPECT_NEAR(g->GetStaticColors()[i].y, contribution(i, 0.5f), 1e-5f) << i;
    EXPECT_NEAR(g->GetStaticColors()[i].z, std::min(2.0f, contribution(i, 4.0f)), 1e-5f) << i;
  }
  EXPECT_GT(g->GetStaticColors()[0].x, 0);
  EXPECT_EQ(g->GetStaticColors()[2].x, 0);  // the far corner is beyond the radius

  // A dynamic pass starts from the static colours and leaves them alone.
  nxDynLight moving(4, 4, -1, 3, 0.5f, 0.5f, 0.5f);
  const nxVec3 before = g->GetStaticColors()[2];
  wall->UpdateVertexLighting(&moving, nxVec3(0.5f, 0.5f, 0.5f), true, true, world.options);
  EXPECT_EQ(g->GetStaticColors()[2].x, before.x);
  EXPECT_GT(g->GetColors()[2].x, before.x);
  EXPECT_EQ(g->GetColors()[0].x, g->GetStaticColors()[0].x);  // beyond that light's reach
  // Without a light a reset clears the static colours.
  wall->UpdateVertexLighting(nullptr, nxVec3(0, 0, 0), false, true, world.options);
  EXPECT_EQ(g->GetStaticColors()[0].x, 0);
}

TEST_F(PolygonLighting, ClippingTheWallToALightsFrustum) {
  const nxVec3 l(2, 2, -2);
  set->TransformToCamera(nxReversibleTransform(nxMat3(), nxMat3(), l), &world.GetFrameStamp());
  // A frustum through the square x 1..3, y 1..3 of the wall's plane, as the light sees it.
  const nxVec3 window[4] = {nxVec3(1, 1, 0) - l, nxVec3(1, 3, 0) - l, nxVec3(3, 3, 0) - l,
                            nxVec3(3, 1, 0) - l};
  nxVec3* out = nullptr;
  int count = 0;
  ASSERT_TRUE(wall->ClipToLight(l, window, 4, false, out, count));
  ASSERT_EQ(count, 4);
  for (int i = 0; i < count; i++) {
    const nxVec3 p = out[i] + l;
    EXPECT_NEAR(p.z, 0, 1e-5f);
    EXPECT_TRUE(std::fabs(p.x - 1) < 1e-4f || std::fabs(p.x - 3) < 1e-4f) << p.x;
    EXPECT_TRUE(std::fabs(p.y - 1) < 1e-4f || std::fabs(p.y - 3) < 1e-4f) << p.y;
  }
  delete[] out;

  // Without a frustum the whole wall comes back; a frustum beside the wall leaves nothing.
  ASSERT_TRUE(wall->ClipToFrustum(nullptr, 0, false, out, count));
  EXPECT_EQ(count, 4);
  delete[] out;
  const nxVec3 beside[4] = {nxVec3(5, 1, 0) - l, nxVec3(5, 3, 0) - l, nxVec3(7, 3, 0) - l,
                            nxVec3(7, 1, 0) - l};
  EXPECT_FALSE(wall->ClipToFrustum(beside, 4, false, out, count));
  EXPECT_EQ(out, nullptr);
  // A point behind the wall, or in its plane, clips nothing.
  EXPECT_FALSE(wall->ClipToLight(nxVec3(2, 2, 1), window, 4, false, out, count));
  EXPECT_FALSE(wall->ClipToLight(nxVec3(2, 2, 0), window, 4, false, out, count));
}

TEST_F(PolygonLighting, AnImageOfTheLightCoversWhatItSeesAndLightsFromTheLight) {
  // The walk arrives with its apex at an image of the light (as after a mirror): the lit part is
  // placed from the apex, the light's falloff still counts from the light itself.
  nxStatLight light(1.5f, 2.5f, -2, 6, 1.0f, 0.5f, 0.0f, false);
  const nxVec3 image(4.5f, 1.0f, -2.5f);
  nxFrustrum frustum(image, nullptr, 0);
  frustum.MakeInfinite();
  set->TransformToCamera(nxReversibleTransform(nxMat3(), nxMat3(), image), &world.GetFrameStamp());
  context.light = &light;
  context.r = 1.0f;
  context.g = 0.5f;
  context.frustum = &frustum;
  wall->CalculateLighting(context);
  context.frustum = nullptr;
  for (int r = 0; r < 6; r++)
    for (int c = 0; c < 6; c++) {
      const bool reached = !(c == 5 && r == 5);
      EXPECT_EQ(Static(0, c, r),
                Saturated(kAmbient[0] + (reached ? Added(light, 1.0f, nxVec3(c, r, 0)) : 0)))
          << c << "," << r;
    }
}
