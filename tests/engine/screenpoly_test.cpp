// Screen polygons: clipping to the view's plane, projection across the near limit, the driver
// records of single polygons through a recording driver, FX interpolation, fog and the stack.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/globals.h"
#include "engine/polygon.h"
#include "engine/polyplane.h"
#include "engine/polyset.h"
#include "engine/light.h"
#include "engine/lightpatch.h"
#include "engine/renderview.h"
#include "engine/sector.h"
#include "engine/screenpoly.h"
#include "engine/texture.h"
#include "engine/cbuffer.h"
#include "engine/world.h"
#include "engine_helpers.h"
#include "geom/polygon2d.h"
#include "recording_driver.h"

namespace {

const float kF = 1e6f;

class ScreenPolygonTest : public ::testing::Test {
 protected:
  void SetUp() override {
    world.Bind(&system);
    world.options.FrameWidth = 320;
    world.options.FrameHeight = 200;
    world.options.FrameShiftX = 160;
    world.options.FrameShiftY = 100;
    world.options.FieldOfView = 100;
    world.options.InvFieldOfView = 0.01f;
    view.SetDriver3D(&driver);
    view.SetWorld(&world);
  }

  // A polygon of the set through the given points (world = camera space: the view is the
  // identity), with its own plane.
  nxPolygon3D* MakePolygon(const std::vector<nxVec3>& points) {
    nxPolygon3D* const p = set.NewPolygon(nullptr);
    for (const nxVec3& v : points) p->AddVertexVector(v);
    p->SetTextureSpace(nxMat3(), nxVec3());
    return p;
  }

  // The square at depth 5 that projects to (140, 80) .. (180, 120).
  nxPolygon3D* MakeSquare() {
    return MakePolygon({{-1, -1, 5}, {-1, 1, 5}, {1, 1, 5}, {1, -1, 5}});
  }

  void Draw(nxPolygon3D* p) {
    nxPolygon3D* list[] = {p};
    set.DrawPolygons(list, 1, &view, true);
  }

  nxFakeSystem system;
  nxWorld world;
  nxRecordingDriver3D driver;
  nxRenderView view;
  nxPolygonSet set;
};

// ---------------------------------------------------------------------------------------------
// ClipPolyPlane

TEST_F(ScreenPolygonTest, ClipPolyPlaneRejectsWhatCannotBeSeen) {
  nxPolygon3D* const behind = MakePolygon({{-1, -1, -5}, {1, -1, -5}, {1, 1, -5}, {-1, 1, -5}});
  nxPolygon3D* const square = MakeSquare();
  set.TransformToCamera(view, view.GetFrameStamp());
  nxVec3 out[kDrawMaxVertices];
  int n = -1;
  EXPECT_FALSE(behind->ClipPolyPlane(nullptr, nxVec3(0, 0, 0), out, n, true));
  // Seen from behind its plane the square is culled, unless its far side is asked for.
  EXPECT_FALSE(square->ClipPolyPlane(nullptr, nxVec3(0, 0, 10), out, n, true));
  EXPECT_TRUE(square->ClipPolyPlane(nullptr, nxVec3(0, 0, 10), out, n, false));
  EXPECT_TRUE(square->ClipPolyPlane(nullptr, nxVec3(0, 0, 5), out, n, false));  // on the plane
  EXPECT_FALSE(square->ClipPolyPlane(nullptr, nxVec3(0, 0, 0), out, n, false));
}

TEST_F(ScreenPolygonTest, ClipPolyPlaneAgainstTheClipPlane) {
  nxPolygon3D* const square = MakeSquare();
  set.TransformToCamera(view, view.GetFrameStamp());
  nxVec3 out[kDrawMaxVertices];
  int n = -1;
  const nxPlane3 keepAll(1, 0, 0, -2);  // x <= 2
  const nxPlane3 keepNone(1, 0, 0, 2);  // x <= -2
  const nxPlane3 keepLeft(1, 0, 0, 0);  // x <= 0
  ASSERT_TRUE(square->ClipPolyPlane(&keepAll, nxVec3(), out, n, true));
  EXPECT_EQ(4, n);
  EXPECT_EQ(nxVec3(-1, -1, 5), out[0]);
  EXPECT_FALSE(square->ClipPolyPlane(&keepNone, nxVec3(), out, n, true));
  ASSERT_TRUE(square->ClipPolyPlane(&keepLeft, nxVec3(), out, n, true));
  ASSERT_EQ(4, n);
  for (int i = 0; i < n; i++) EXPECT_LE(out[i].x, 1e-6f);
  EXPECT_EQ(nxVec3(0, -1, 5), out[0]);
  EXPECT_EQ(nxVec3(0, 1, 5), out[3]);

  // A triangle cut through one vertex's corner gains a vertex.
  nxPolygon3D* const tri = MakePolygon({{-1, -1, 5}, {0, 1, 5}, {1, -1, 5}});
  set.TransformToCamera(view, view.GetFrameStamp());
  const nxPlane3 below(0, 1, 0, 0);  // y <= 0
  ASSERT_TRUE(tri->ClipPolyPlane(&below, nxVec3(), out, n, true));
  EXPECT_EQ(4, n);
}

// Neighbours walk their shared edge in opposite directions; the clip plane must cut it at the
// same point in both, or a crack opens between them on screen.
TEST_F(ScreenPolygonTest, ClipPolyPlaneCutsASharedEdgeAtTheSamePointInBothNeighbours) {
  const nxVec3 a(0.13f, 0.37f, 1.1f), b(517.f, 389.f, 2003.f);
  nxPolygon3D* const left = MakePolygon({a, b, {-400, 380, 2000}, {-0.9f, 0.4f, 1}});
  nxPolygon3D* const right = MakePolygon({b, a, {0.2f, -0.7f, 1.2f}, {530, -350, 1990}});
  set.TransformToCamera(view, view.GetFrameStamp());
  const nxPlane3 clip(0.93f, 0.31f, 0.017f, -7.3f);
  nxVec3 cut[2];
  nxPolygon3D* const both[] = {left, right};
  for (int k = 0; k < 2; k++) {
    nxVec3 out[kDrawMaxVertices];
    int n = -1;
    // Whichever side of its plane the origin is on, the far side is asked for then.
    const bool front = both[k]->GetPlane()->Classify(nxVec3()) <= 0;
    ASSERT_TRUE(both[k]->ClipPolyPlane(&clip, nxVec3(), out, n, front));
    // The new vertex on the shared edge: on the clip plane and between a and b.
    bool found = false;
    for (int i = 0; i < n; i++) {
      const nxVec3 d = out[i] - a, e = b - a;
      const float along = (d * e) / (e * e);
      if (std::fabs(clip.Classify(out[i])) < 0.05f && along > 0 && along < 1 &&
          ((d - along * e) * (d - along * e)) < 1e-3f) {
        cut[k] = out[i];
        found = true;
      }
    }
    ASSERT_TRUE(found) << k;
  }
  EXPECT_EQ(cut[0], cut[1]);
}

// ---------------------------------------------------------------------------------------------
// DoPerspective

TEST_F(ScreenPolygonTest, PerspectiveOfAPolygonInFront) {
  nxPolygon3D* const square = MakeSquare();
  set.TransformToCamera(view, view.GetFrameStamp());
  nxPolygon2D screen;
  const nxVec3 v[] = {{-1, -1, 5}, {-1, 1, 5}, {1, 1, 5}, {1, -1, 5}};
  ASSERT_TRUE(square->DoPerspective(view, v, 4, screen, false, world.options));
  ASSERT_EQ(4, screen.GetNumVertices());
  EXPECT_FLOAT_EQ(140, screen.GetVertex(0).x);
  EXPECT_FLOAT_EQ(80, screen.GetVertex(0).y);
  EXPECT_FLOAT_EQ(180, screen.GetVertex(2).x);
  EXPECT_FLOAT_EQ(120, screen.GetVertex(2).y);
  EXPECT_FLOAT_EQ(140, screen.GetBoundingBox().minx);
  EXPECT_FALSE(square->DoPerspective(view, v, 0, screen, false, world.options));
}

TEST_F(ScreenPolygonTest, PerspectiveAcrossTheNearLimit) {
  world.options.FrameShiftX = world.options.FrameShiftY = 0;
  // One vertex behind the viewer; the rest of the triangle runs off the top of the screen.
  const nxVec3 v[] = {{-1, -1, 2}, {0, 1, -1}, {1, -1, 2}};
  nxPolygon3D* const tri = MakePolygon({v[0], v[1], v[2]});
  nxPolygon2D screen;
  ASSERT_TRUE(tri->DoPerspective(view, v, 3, screen, false, world.options));
  // Front vertices at (-50, -50) and (50, -50); exit along (-1, 1) from the first, entry along
  // (1, 1) towards the second; the two top corners between them.
  const nxVec2 expected[] = {{-50, -50}, {-1000100, kF}, {-kF, kF},
                             {kF, kF},   {1000100, kF},  {50, -50}};
  ASSERT_EQ(6, screen.GetNumVertices());
  for (int i = 0; i < 6; i++) {
    EXPECT_FLOAT_EQ(expected[i].x, screen.GetVertex(i).x) << i;
    EXPECT_FLOAT_EQ(expected[i].y, screen.GetVertex(i).y) << i;
  }

  // The same triangle starting behind the limit gives the same outline, rotated.
  const nxVec3 rotated[] = {v[1], v[2], v[0]};
  ASSERT_TRUE(tri->DoPerspective(view, rotated, 3, screen, false, world.options));
  ASSERT_EQ(6, screen.GetNumVertices());
  EXPECT_FLOAT_EQ(50, screen.GetVertex(0).x);
  EXPECT_FLOAT_EQ(-50, screen.GetVertex(1).x);
  EXPECT_FLOAT_EQ(-1000100, screen.GetVertex(2).x);
  EXPECT_FLOAT_EQ(1000100, screen.GetVertex(5).x);

  // Mirrored, the corners between exit and entry are those of the reversed square.
  ASSERT_TRUE(tri->DoPerspective(view, v, 3, screen, true, world.options));
  for (int i = 2; i < screen.GetNumVertices() - 2; i++) {
    EXPECT_EQ(kF, std::fabs(screen.GetVertex(i).x));
    EXPECT_EQ(kF, std::fabs(screen.GetVertex(i).y));
  }
}

TEST_F(ScreenPolygonTest, FlatAndGouraudPolygonsAcrossTheNearLimitAreNotDrawn) {
  const nxVec3 v[] = {{-1, -1, 2}, {0, 1, -1}, {1, -1, 2}};
  nxPolygon3D* const flat = MakePolygon({v[0], v[1], v[2]});
  flat->SetFlatColor(1, 0, 0);
  nxPolygon3D* const gouraud = MakePolygon({v[0], v[1], v[2]});
  gouraud->SetTextureType(kTextureTypeGouraud);
  nxPolygon2D screen;
  EXPECT_FALSE(flat->DoPerspective(view, v, 3, screen, false, world.options));
  EXPECT_FALSE(gouraud->DoPerspective(view, v, 3, screen, false, world.options));
}

TEST_F(ScreenPolygonTest, PolygonWhollyBehindTheLimit) {
  // Around the view axis (a floor under the viewer seen edge-on) it fills the screen.
  const nxVec3 around[] = {{-1, -1, 0}, {-1, 1, 0}, {1, 1, 0}, {1, -1, 0}};
  nxPolygon3D* const p = MakePolygon({{-1, -1, 5}, {-1, 1, 5}, {1, 1, 5}, {1, -1, 5}});
  nxPolygon2D screen;
  ASSERT_TRUE(p->DoPerspective(view, around, 4, screen, false, world.options));
  ASSERT_EQ(4, screen.GetNumVertices());
  EXPECT_EQ(-kF, screen.GetVertex(0).x);
  EXPECT_EQ(kF, screen.GetVertex(1).y);
  // The reversed order surrounds the axis the other way: drawn only when mirrored.
  const nxVec3 reversed[] = {around[3], around[2], around[1], around[0]};
  EXPECT_FALSE(p->DoPerspective(view, reversed, 4, screen, false, world.options));
  ASSERT_TRUE(p->DoPerspective(view, reversed, 4, screen, true, world.options));
  EXPECT_EQ(kF, screen.GetVertex(0).x);
  // Off the axis: nothing.
  const nxVec3 aside[] = {{2, -1, 0}, {2, 1, 0}, {4, 1, 0}, {4, -1, 0}};
  EXPECT_FALSE(p->DoPerspective(view, aside, 4, screen, false, world.options));
}

// ---------------------------------------------------------------------------------------------
// Driver records

enum Shading { kLightmapped, kGouraud, kFlat };

struct RecordCase {
  const char* what;
  Shading shading;
  bool mirrored;
  float fogDensity;  // 0: no fog volume
};

TEST_F(ScreenPolygonTest, RecordsOfSinglePolygons) {
  nxMeanColorTexture driverTexture;
  nxTextureHandle texture(nullptr);
  texture.SetDriverHandle(&driverTexture);
  const nxFog fogParams{true, 1.0f, 0.5f, 0.0f, 0.5f};
  const nxFog denseFog{true, 1.0f, 0.5f, 0.0f, 10.0f};
  // Projections of the square at depth 5, in polygon order.
  const nxVec2 screen[] = {{140, 80}, {140, 120}, {180, 120}, {180, 80}};
  const RecordCase cases[] = {
      {"lightmapped", kLightmapped, false, 0},
      {"lightmapped mirrored", kLightmapped, true, 0},
      {"lightmapped with fog", kLightmapped, false, 0.5f},
      {"lightmapped, fog past the table", kLightmapped, false, 10},
      {"gouraud", kGouraud, false, 0},
      {"gouraud mirrored with fog", kGouraud, true, 0.5f},
      {"flat", kFlat, false, 0},
      {"flat mirrored", kFlat, true, 0},
  };
  for (const RecordCase& c : cases) {
    SCOPED_TRACE(c.what);
    nxRecordingDriver3D rec;
    view.SetDriver3D(&rec);
    view.SetMirrored(c.mirrored);
    nxFogVolume volume{nullptr, nxPlane3(0, 0, 1, 0), nxPlane3(), false,
                       c.fogDensity > 1 ? &denseFog : &fogParams};
    view.SetFirstFog(c.fogDensity > 0 ? &volume : nullptr);

    nxPolygon3D* const p = MakeSquare();
    p->SetTexture(&texture);
    if (c.shading == kGouraud) {
      p->SetTextureType(kTextureTypeGouraud);
      nxGouraudShaded* const g = p->GetGouraudInfo();
      g->Setup(4);
      g->SetGouraud(true);
      for (int i = 0; i < 4; i++) {
        g->SetUV(i, i * 0.25f, 1 - i * 0.25f);
        g->SetColor(i, 0.5f * i, 1, 2 - 0.5f * i);
      }
    } else if (c.shading == kFlat) {
      p->SetFlatColor(0.1f, 0.2f, 0.3f);
    } else {
      p->BindPolyTextures();
    }
    Draw(p);

    ASSERT_GE(rec.calls.size(), 3u);
    EXPECT_EQ("SetRenderState 1 1", rec.calls[0]);
    EXPECT_EQ("SetRenderState 2 1", rec.calls[1]);
    const float fogIntensity = 1 - expf(-0.5f * 100 * 5 / 256.0f);
    if (c.shading == kLightmapped) {
      ASSERT_EQ(1u, rec.regular.size());
      const nxDrawRecord& r = rec.regular[0];
      ASSERT_EQ(4, r.numVertices);
      for (int i = 0; i < 4; i++) {
        const nxVec2& s = screen[c.mirrored ? 3 - i : i];
        EXPECT_FLOAT_EQ(s.x, r.vertices[i].sx) << i;
        EXPECT_FLOAT_EQ(s.y, r.vertices[i].sy) << i;
      }
      EXPECT_FLOAT_EQ(0.01f, r.invAspect);
      EXPECT_EQ(&driverTexture, r.texture);
      EXPECT_EQ(&p->GetPlane()->GetCameraToTextureMatrix(), r.cameraToTextureMatrix);
      EXPECT_EQ(&p->GetPlane()->GetCameraToTextureVector(), r.cameraToTextureVector);
      EXPECT_NEAR(1, r.plane.c, 1e-6);
      EXPECT_NEAR(-5, r.plane.d, 1e-5);
      for (int k = 0; k < 4; k++)
        EXPECT_EQ(p->GetLightmapInfo()->GetPolyTexture(k)->GetInterface(), r.polyTexture[k]);
      EXPECT_EQ(0, r.alpha);
      EXPECT_TRUE(r.mipmap);
      EXPECT_FLOAT_EQ(5, r.z);
      EXPECT_EQ(c.fogDensity > 0, r.useFog);
      if (c.fogDensity == 0.5f) {
        for (int i = 0; i < 4; i++) {
          EXPECT_NEAR(fogIntensity, r.fog[i].intensity, 1e-5) << i;
          EXPECT_EQ(1.0f, r.fog[i].r);
          EXPECT_EQ(0.5f, r.fog[i].g);
        }
      } else if (c.fogDensity > 1) {
        for (int i = 0; i < 4; i++) EXPECT_EQ(0.0f, r.fog[i].intensity) << i;
      }
      // The polygon textures were bound with their levels and the polygon.
      nxPolygonTexture* const level2 = p->GetLightmapInfo()->GetPolyTexture(2);
      EXPECT_EQ(p, level2->GetPolygon());
      EXPECT_EQ(2, level2->GetMipmapLevel());
    } else {
      ASSERT_EQ(1u, rec.fx.size());
      EXPECT_EQ("StartPolygonFX", rec.calls[2]);
      EXPECT_EQ("DrawPolygonFX", rec.calls[3]);
      EXPECT_EQ("FinishPolygonFX", rec.calls[4]);
      const nxDrawRecordFX& r = rec.fx[0];
      ASSERT_EQ(4, r.numVertices);
      // Never reversed, mirrored or not.
      for (int i = 0; i < 4; i++) {
        EXPECT_FLOAT_EQ(screen[i].x, r.vertices[i].sx) << i;
        EXPECT_FLOAT_EQ(screen[i].y, r.vertices[i].sy) << i;
        EXPECT_NEAR(0.2f, r.vertices[i].invZ, 1e-6) << i;
      }
      EXPECT_FLOAT_EQ(0.01f, r.invAspect);
      if (c.shading == kGouraud) {
        EXPECT_EQ(&driverTexture, r.texture);
        EXPECT_EQ(&driverTexture, rec.fxTextures[0]);
        EXPECT_EQ(kFxGouraud, rec.fxModes[0]);
        EXPECT_EQ(0.25f, r.flatR);  // the texture's mean colour
        // The dirty polygon's dynamic colours were reset to its static ones; the fourth
        // vertex (on the first one's row) takes the plane through the first three.
        const float step[4] = {0, 1, 2, 1};
        for (int i = 0; i < 4; i++) {
          EXPECT_NEAR(step[i] * 0.25f, r.vertices[i].u, 1e-5) << i;
          EXPECT_NEAR(1 - step[i] * 0.25f, r.vertices[i].v, 1e-5) << i;
          EXPECT_NEAR(0.5f * step[i], r.vertices[i].r, 1e-5) << i;
          EXPECT_NEAR(2 - 0.5f * step[i], r.vertices[i].b, 1e-5) << i;
        }
        EXPECT_FALSE(p->IsDirty());
      } else {
        EXPECT_EQ(nullptr, r.texture);
        EXPECT_EQ(0u, rec.fxModes[0]);
        EXPECT_EQ(0.1f, r.flatR);
        EXPECT_EQ(0.3f, r.flatB);
        EXPECT_EQ(0.0f, r.vertices[3].r);
      }
      EXPECT_EQ(c.fogDensity > 0, r.useFog);
      if (c.fogDensity > 0) {
        for (int i = 0; i < 4; i++) EXPECT_NEAR(fogIntensity, r.fog[i].intensity, 1e-5) << i;
      }
    }
  }
}

TEST_F(ScreenPolygonTest, FogOfTwoVolumesCombines) {
  // The polygon's sector (blue fog) was entered through a portal at depth 2 from the viewer's
  // own sector (red fog); the newest volume heads the list.
  nxRecordingDriver3D rec;
  view.SetDriver3D(&rec);
  const nxFog red{true, 1, 0, 0, 0.5f};
  const nxFog blue{true, 0, 0, 1, 0.5f};
  nxFogVolume outer{nullptr, nxPlane3(0, 0, 1, 0), nxPlane3(0, 0, 1, -2), false, &red};
  nxFogVolume inner{&outer, nxPlane3(0, 0, -1, 2), nxPlane3(), true, &blue};
  view.SetFirstFog(&inner);
  Draw(MakeSquare());
  ASSERT_EQ(1u, rec.regular.size());
  // Blue from depth 2 to the polygon at 5 (the head's exit plane became the polygon's plane),
  // then red from the viewer to depth 2.
  const float f1 = 1 - expf(-150 / 256.0f);
  const float f2 = 1 - expf(-100 / 256.0f);
  const float ir = f1 + f2 - f1 * f2;
  for (int i = 0; i < 4; i++) {
    const nxDrawFog& fog = rec.regular[0].fog[i];
    EXPECT_NEAR(ir, fog.intensity, 1e-4);
    EXPECT_NEAR(f2 / ir, fog.r, 1e-4);
    EXPECT_NEAR((f1 + f1 * f2) / ir, fog.b, 1e-4);
  }
  EXPECT_NEAR(-5, inner.exitPlane.d, 1e-5);
}

TEST_F(ScreenPolygonTest, StackDrawsTheLastPushedFirst) {
  nxPolygon3D* const near = MakeSquare();
  nxPolygon3D* const far = MakePolygon({{-1, -1, 10}, {-1, 1, 10}, {1, 1, 10}, {1, -1, 10}});
  set.TransformToCamera(view, view.GetFrameStamp());
  nxPolygon2DStack stack(4);
  for (nxPolygon3D* p : {near, far}) {
    nxPolygon2D* const screen = nxPolygon2DFactory::Instance()->Create();
    for (int i = 0; i < p->GetNumVertices(); i++)
      AddPerspective(*screen, p->Vcam(i).x, p->Vcam(i).y, p->Vcam(i).z, world.options);
    stack.Push(p, screen);
  }
  set.DrawStack(&stack, &view);
  EXPECT_EQ(0, stack.GetCount());
  ASSERT_EQ(2u, driver.regular.size());
  EXPECT_FLOAT_EQ(10, driver.regular[0].z);
  EXPECT_FLOAT_EQ(5, driver.regular[1].z);
  EXPECT_EQ("SetRenderState 1 0", driver.calls[0]);  // no z-test back to front
}

TEST_F(ScreenPolygonTest, CoverageBufferKeepsOnlyWhatShows) {
  world.EnableCBuffer(true);
  ASSERT_NE(nullptr, world.GetCBuffer());
  world.GetCBuffer()->Initialize();  // as every frame starts
  nxPolygon3D* const near = MakeSquare();
  nxPolygon3D* const hidden = MakePolygon({{-1, -1, 10}, {-1, 1, 10}, {1, 1, 10}, {1, -1, 10}});
  nxPolygon3D* const aside = MakePolygon({{3, -1, 10}, {3, 1, 10}, {5, 1, 10}, {5, -1, 10}});
  nxSplittablePolygon* list[] = {near->GetSplittable(), hidden->GetSplittable(),
                                 aside->GetSplittable()};
  nxPolygon2DStack stack(3);
  const int accepted = world.GetFrameStats().cbufferAccepted,
            rejected = world.GetFrameStats().cbufferRejected;
  EXPECT_FALSE(set.DrawWithCBuffer(list, 3, &view, &stack));
  EXPECT_EQ(2, stack.GetCount());
  EXPECT_EQ(accepted + 2, world.GetFrameStats().cbufferAccepted);
  EXPECT_EQ(rejected + 1, world.GetFrameStats().cbufferRejected);
  set.DrawStack(&stack, &view);
  ASSERT_EQ(2u, driver.regular.size());
  EXPECT_FLOAT_EQ(10, driver.regular[0].z);  // the one aside, pushed last, drawn first
  EXPECT_FLOAT_EQ(5, driver.regular[1].z);

  // A wall filling the screen fills the buffer: the walk stops there.
  world.GetCBuffer()->Initialize();
  nxPolygon3D* const wall =
      MakePolygon({{-100, -100, 1}, {-100, 100, 1}, {100, 100, 1}, {100, -100, 1}});
  nxSplittablePolygon* walls[] = {wall->GetSplittable(), near->GetSplittable()};
  EXPECT_TRUE(set.DrawWithCBuffer(walls, 2, &view, &stack));
  EXPECT_EQ(1, stack.GetCount());
  set.DrawStack(&stack, &view);
}

TEST_F(ScreenPolygonTest, PortalAlphaReachesTheRecord) {
  nxSector target;
  nxPolygon3D* const p = MakeSquare();
  p->SetPortalToSector(&target);
  p->SetAlpha(50);
  world.options.DrawPortals = false;  // drawn as a wall
  Draw(p);
  ASSERT_EQ(1u, driver.regular.size());
  EXPECT_EQ(50, driver.regular[0].alpha);
}

TEST_F(ScreenPolygonTest, DirtyGouraudPolygonAddsEveryPatchToItsStaticColours) {
  // Red light near the first vertex, blue near the third; each just reaches the other's vertex.
  nxDynLight red(-1, -1, 4, 3, 1, 0, 0);
  nxDynLight blue(1, 1, 4, 3, 0, 0, 1);
  nxPolygon3D* const p = MakeSquare();
  p->SetTextureType(kTextureTypeGouraud);
  nxGouraudShaded* const g = p->GetGouraudInfo();
  g->Setup(4);
  g->SetGouraud(true);
  for (int i = 0; i < 4; i++) g->SetColor(i, 0.5f, 0.5f, 0.5f);
  for (nxDynLight* light : {&red, &blue}) {
    nxLightPatch* const patch = world.GetLightPatchPool().Alloc();
    light->LinkPatch(patch);
    p->AddLightPatch(patch);
  }
  Draw(p);
  ASSERT_EQ(1u, driver.fx.size());
  const nxDrawVertexFX* const v = driver.fx[0].vertices;
  EXPECT_EQ(kFxGouraud, driver.fxModes[0]);
  EXPECT_GT(v[0].r, 0.6f);  // both lights count: the second patch does not reset the first
  EXPECT_FLOAT_EQ(0.5f, v[0].b);
  EXPECT_GT(v[2].b, 0.6f);
  EXPECT_FLOAT_EQ(0.5f, v[2].r);
  EXPECT_FLOAT_EQ(0.5f, g->GetStaticColors()[0].x);  // dynamic light leaves the static colours
  EXPECT_FALSE(p->IsDirty());

  // Once the patches are gone the colours are the static ones again.
  while (nxLightPatch* const patch = p->GetLightPatches()) {
    patch->RemovePatch();
    world.GetLightPatchPool().Free(patch);
  }
  Draw(p);
  ASSERT_EQ(2u, driver.fx.size());
  EXPECT_FLOAT_EQ(0.5f, driver.fx[1].vertices[0].r);
  EXPECT_FLOAT_EQ(0.5f, driver.fx[1].vertices[2].b);
}

TEST_F(ScreenPolygonTest, FailedDrawIsReported) {
  nxNameObject::AddName(&set, "hall");
  nxPolygon3D* const p = MakeSquare();
  nxNameObject::AddName(p, "floor");
  driver.drawResult = kEFail;
  Draw(p);
  EXPECT_TRUE(system.Printed("Drawing polygon 'hall/floor' failed!\n"));
}

TEST_F(ScreenPolygonTest, CallbackViewDrawsNothing) {
  std::vector<int> seen;
  static std::vector<int>* log;
  log = &seen;
  view.SetCallback([](nxRenderView*, int type, void*) { log->push_back(type); }, nullptr);
  Draw(MakeSquare());
  EXPECT_EQ((std::vector<int>{kCallbackPolygon, kCallbackPolygon2D}), seen);
  EXPECT_TRUE(driver.calls.empty());
}

TEST_F(ScreenPolygonTest, FogPolygonRecord) {
  nxPolygon3D* const p = MakeSquare();
  set.TransformToCamera(view, view.GetFrameStamp());
  p->GetPlane()->WorldToCamera(view, p->Vcam(0));
  nxPolygon2D screen;
  for (const nxVec2& v : {nxVec2(1, 2), nxVec2(3, 4), nxVec2(5, 6)}) screen.AddVertex(v);
  DrawFog(screen, &driver, p, p->GetPlane(), true, 42, 1, world.options,
          world.GetFrameScratch().fog);
  ASSERT_EQ(1u, driver.fog.size());
  EXPECT_EQ("SetRenderState 1 1", driver.calls[0]);
  EXPECT_EQ("DrawFogPolygon 42 1", driver.calls[2]);
  const nxFogRecord& r = driver.fog[0];
  EXPECT_EQ(3, r.numVertices);
  EXPECT_EQ(5.0f, r.vertices[0].sx);  // reversed
  EXPECT_EQ(1.0f, r.vertices[2].sx);
  EXPECT_EQ(0.0f, r.vertices[3].sx);
  EXPECT_NEAR(-5, r.plane.d, 1e-5);
}

TEST_F(ScreenPolygonTest, HundredVertexBound) {
  // A polygon of 100 vertices fits; with a clip plane (one more possible vertex) it does not.
  std::vector<nxVec3> circle;
  for (int i = 0; i < 100; i++) {
    const float a = -2 * static_cast<float>(M_PI) * i / 100;
    circle.emplace_back(cosf(a), sinf(a), 5);
  }
  nxPolygon3D* const p = MakePolygon(circle);
  Draw(p);
  ASSERT_EQ(1u, driver.regular.size());
  EXPECT_EQ(100, driver.regular[0].numVertices);

  view.SetClipPlane(nxPlane3(1, 0, 0, 0));
  view.UseClipPlane(true);
  Draw(p);
  EXPECT_EQ(1u, driver.regular.size());
  EXPECT_TRUE(system.Printed("vertices (at most 100): not drawn"));

  nxPolygon2D big;
  for (int i = 0; i < 101; i++) big.AddVertex(static_cast<float>(i), 0);
  DrawFilled(big, &view, p, p->GetPlane(), true);
  DrawFog(big, &driver, p, p->GetPlane(), false, 1, 1, world.options, world.GetFrameScratch().fog);
  EXPECT_EQ(1u, driver.regular.size());
  EXPECT_TRUE(driver.fog.empty());
}

// ---------------------------------------------------------------------------------------------
// InterpolateFX

TEST_F(ScreenPolygonTest, InterpolateFXMatchesBarycentricInterpolation) {
  struct Case {
    nxVec2 tri[3];
    std::vector<nxVec2> points;
  } cases[] = {
      {{{10, 10}, {30, 90}, {80, 40}}, {{30, 40}, {60, 45}, {20, 20}, {40, 70}, {75, 40}}},
      {{{50, 95}, {10, 5}, {90, 20}}, {{50, 50}, {30, 30}, {85, 22}, {50, 90}}},
      // Points outside the triangle (a quad's fourth vertex) extend the same plane.
      {{{0, 0}, {0, 100}, {100, 100}}, {{100, 0}, {50, 10}, {10, 60}}},
  };
  nxMeanColorTexture texture;
  for (const Case& c : cases) {
    nxDrawRecordFX rec{};
    rec.texture = &texture;
    const float attr[3][6] = {{0.5f, 0, 0, 1, 0, 0}, {0.25f, 1, 0, 0, 1, 0}, {0.1f, 0, 1, 0, 0, 1}};
    for (int k = 0; k < 3; k++) {
      nxDrawVertexFX& v = rec.vertices[k];
      v.invZ = attr[k][0];
      v.u = attr[k][1];
      v.v = attr[k][2];
      v.r = attr[k][3];
      v.g = attr[k][4];
      v.b = attr[k][5];
    }
    const int n = static_cast<int>(c.points.size());
    InterpolateFX(rec, c.points.data(), n, c.tri, true);
    const nxVec2 &a = c.tri[0], &b = c.tri[1], &d = c.tri[2];
    const float area = (b.x - a.x) * (d.y - a.y) - (d.x - a.x) * (b.y - a.y);
    for (int i = 0; i < n; i++) {
      const nxVec2& p = c.points[i];
      const float wb = ((p.x - a.x) * (d.y - a.y) - (d.x - a.x) * (p.y - a.y)) / area;
      const float wd = ((b.x - a.x) * (p.y - a.y) - (p.x - a.x) * (b.y - a.y)) / area;
      const float wa = 1 - wb - wd;
      const nxDrawVertexFX& v = rec.vertices[i];
      const float got[6] = {v.invZ, v.u, v.v, v.r, v.g, v.b};
      for (int f = 0; f < 6; f++)
        EXPECT_NEAR(wa * attr[0][f] + wb * attr[1][f] + wd * attr[2][f], got[f], 1e-4)
            << "point " << i << " attribute " << f;
      EXPECT_EQ(p.x, v.sx);
    }
  }
}

TEST_F(ScreenPolygonTest, InterpolateFXLeavesAnUnchangedTriangleAlone) {
  nxDrawRecordFX rec{};
  const nxVec2 tri[] = {{10, 10}, {30, 90}, {80, 40}};
  for (int k = 0; k < 3; k++) {
    rec.vertices[k].invZ = 0.1f * (k + 1);
    rec.vertices[k].u = 7;  // kept although the record has no texture
  }
  InterpolateFX(rec, tri, 3, tri, false);
  for (int k = 0; k < 3; k++) {
    EXPECT_EQ(0.1f * (k + 1), rec.vertices[k].invZ);
    EXPECT_EQ(7.0f, rec.vertices[k].u);
    EXPECT_EQ(tri[k].x, rec.vertices[k].sx);
  }
}

// ---------------------------------------------------------------------------------------------
// Outline, fog table, stack

TEST_F(ScreenPolygonTest, OutlineInDriverRows) {
  struct Line {
    float x1, y1, x2, y2;
    int color;
  };
  class LineDriver final : public nxFakeDriver2D {
   public:
    std::vector<Line> lines;
    nxResult DrawLine(float x1, float y1, float x2, float y2, int c) override {
      lines.push_back({x1, y1, x2, y2, c});
      return kOk;
    }
  } g2d;
  nxPolygon2D empty;
  ::Draw(empty, &g2d, 1, world.options);
  EXPECT_TRUE(g2d.lines.empty());
  nxPolygon2D tri;
  tri.AddVertex(10.4f, 0);
  tri.AddVertex(20, 50.6f);
  tri.AddVertex(30.5f, 0);
  ::Draw(tri, &g2d, 9, world.options);
  ASSERT_EQ(3u, g2d.lines.size());
  // From the last vertex to the first, rows counted down from the top (height 200).
  EXPECT_EQ(31.0f, g2d.lines[0].x1);
  EXPECT_EQ(199.0f, g2d.lines[0].y1);
  EXPECT_EQ(10.0f, g2d.lines[0].x2);
  EXPECT_EQ(148.0f, g2d.lines[1].y2);
  EXPECT_EQ(9, g2d.lines[2].color);
}

TEST(FogTable, EntriesAndBounds) {
  EXPECT_EQ(0.0f, FogTableEntry(0));
  EXPECT_NEAR(1 - expf(-1), FogTableEntry(256), 1e-6);
  EXPECT_NEAR(1 - expf(-1599 / 256.0f), FogTableEntry(1599), 1e-6);
  EXPECT_EQ(0.0f, FogTableEntry(1600));
}

TEST(Polygon2DStack, PopsBackToFrontAndRefusesOverflow) {
  nxPolygon2DStack stack(2);
  nxPolygon3D* p = reinterpret_cast<nxPolygon3D*>(0x10);
  nxPolygon2D* s = reinterpret_cast<nxPolygon2D*>(0x20);
  EXPECT_FALSE(stack.Pop(p, s));
  EXPECT_EQ(reinterpret_cast<nxPolygon3D*>(0x10), p);
  EXPECT_EQ(reinterpret_cast<nxPolygon2D*>(0x20), s);
  nxPolygon3D* const a = reinterpret_cast<nxPolygon3D*>(0x100);
  nxPolygon3D* const b = reinterpret_cast<nxPolygon3D*>(0x200);
  EXPECT_TRUE(stack.Push(a, nullptr));
  EXPECT_TRUE(stack.Push(b, nullptr));
  EXPECT_FALSE(stack.Push(a, nullptr));
  ASSERT_TRUE(stack.Pop(p, s));
  EXPECT_EQ(b, p);
  ASSERT_TRUE(stack.Pop(p, s));
  EXPECT_EQ(a, p);
  EXPECT_FALSE(stack.Pop(p, s));
}

}  // namespace
