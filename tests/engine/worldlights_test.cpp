// The world's dynamic-light list, its nearby-light lookup and the halo pass of its frame.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <vector>

#include "engine/camera.h"
#include "engine/globals.h"
#include "engine/light.h"
#include "engine/world.h"
#include "engine_helpers.h"

namespace {

TEST(WorldLightsTest, DynamicLightsLinkAtTheHeadAndUnlink) {
  nxWorld world;
  nxDynLight* const a = new nxDynLight(0, 0, 0, 1, 1, 1, 1);
  nxDynLight* const b = new nxDynLight(0, 0, 0, 1, 1, 1, 1);
  nxDynLight* const c = new nxDynLight(0, 0, 0, 1, 1, 1, 1);
  world.AddDynLight(a);
  world.AddDynLight(b);
  world.AddDynLight(c);
  EXPECT_EQ(c, world.GetFirstDynLight());
  EXPECT_EQ(b, c->GetNext());
  EXPECT_EQ(c, b->GetPrev());
  EXPECT_EQ(nullptr, c->GetPrev());

  world.RemoveDynLight(b);  // from the middle
  EXPECT_EQ(a, c->GetNext());
  EXPECT_EQ(c, a->GetPrev());
  EXPECT_EQ(nullptr, b->GetNext());
  EXPECT_EQ(nullptr, b->GetPrev());
  world.RemoveDynLight(c);  // the head
  EXPECT_EQ(a, world.GetFirstDynLight());
  EXPECT_EQ(nullptr, a->GetPrev());
  delete b;
  delete c;
  // The world deletes the lights still in its list.
  world.Clear();
  EXPECT_EQ(nullptr, world.GetFirstDynLight());
}

TEST(WorldLightsTest, NearbyLightsAreTheNearestWhenThereAreTooMany) {
  nxWorld world;
  // Distances 3, 1, 5, 2, 4 from the origin, all of radius 10; the list puts each at its head.
  std::vector<nxDynLight*> byDistance(6);
  for (const int d : {3, 1, 5, 2, 4}) {
    byDistance[d] = new nxDynLight(0, static_cast<float>(d), 0, 10, 1, 1, 1);
    world.AddDynLight(byDistance[d]);
  }
  // Out of reach: far away, and exactly at the radius.
  world.AddDynLight(new nxDynLight(20, 0, 0, 10, 1, 1, 1));
  world.AddDynLight(new nxDynLight(0, 0, 10, 10, 1, 1, 1));

  nxLight* found[8] = {};
  const nxVec3 origin(0, 0, 0);
  // Few enough: all of them, in the order found (the list's order), not sorted.
  ASSERT_EQ(5, world.GetNearbyLights(nullptr, origin, 4, found, 8));
  const int listOrder[] = {4, 2, 5, 1, 3};
  for (int i = 0; i < 5; i++) EXPECT_EQ(byDistance[listOrder[i]], found[i]) << i;

  // Too many: exactly max, nearest first.
  ASSERT_EQ(3, world.GetNearbyLights(nullptr, origin, 4, found, 3));
  EXPECT_EQ(byDistance[1], found[0]);
  EXPECT_EQ(byDistance[2], found[1]);
  EXPECT_EQ(byDistance[3], found[2]);

  EXPECT_EQ(0, world.GetNearbyLights(nullptr, origin, 4, found, 0));
  // Without flag 4 the dynamic lights are not asked; each lookup starts empty.
  EXPECT_EQ(0, world.GetNearbyLights(nullptr, origin, 0, found, 8));
  EXPECT_EQ(5, world.GetNearbyLights(nullptr, origin, 4, found, 8));
}

// A halo renderer that logs its calls and answers DrawHalo with a chosen result.
class LoggingHalo final : public nxHaloRenderer {
 public:
  int refs = 0;
  nxResult drawResult = 0;
  std::vector<nxVec3> drawn;  // positions handed to DrawHalo
  std::vector<float> intensities;
  std::vector<nxHalo*> destroyed;

  nxResult QueryInterface(const nxIID&, void** out) override {
    *out = nullptr;
    return kENointerface;
  }
  uint32_t AddRef() override { return ++refs; }
  uint32_t Release() override { return --refs; }
  nxResult CreateHalo(float, float, float, nxHalo** h) override {
    *h = nullptr;
    return kOk;
  }
  nxResult DestroyHalo(nxHalo* h) override {
    destroyed.push_back(h);
    return kOk;
  }
  nxResult TestHalo(const nxLightHalo*) override { return 0; }
  nxResult DrawHalo(const nxVec3* p, float intensity, nxHalo*) override {
    drawn.push_back(*p);
    intensities.push_back(intensity);
    return drawResult;
  }
};

struct HaloScene {
  nxFakeSystem system;
  nxFakeDriver3D g3d{640, 480};
  LoggingHalo renderer;
  nxWorld world;
  nxCamera camera;  // at the origin looking along +z, in no sector
  nxHalo* const handle = reinterpret_cast<nxHalo*>(&renderer);  // any recognisable value

  HaloScene() {
    world.options.FieldOfView = 0;
    world.Initialize(&system, &g3d, nullptr);
    g3d.halo = &renderer;
  }
  nxLightHalo* AddHalo(nxLight* light) {
    nxLightHalo* const halo = new nxLightHalo();
    halo->light = light;
    halo->handle = handle;
    light->SetHaloMark(true);
    world.AddHalo(halo);
    return halo;
  }
  void Frame() { world.Draw(&g3d, &camera, nullptr); }
};

TEST(WorldHaloTest, AVisibleHaloFadesInToItsMaximumAndStays) {
  HaloScene s;
  nxDynLight light(0, 0, 10, 5, 1, 1, 1);
  light.SetVisibility(1);
  s.AddHalo(&light);

  s.Frame();
  EXPECT_FLOAT_EQ(0.15f, light.GetHaloIntensity());
  ASSERT_EQ(1u, s.renderer.drawn.size());
  // Projected: the frame centre, rows counted from the top.
  EXPECT_FLOAT_EQ(320, s.renderer.drawn[0].x);
  EXPECT_FLOAT_EQ(479 - 240, s.renderer.drawn[0].y);
  EXPECT_FLOAT_EQ(10, s.renderer.drawn[0].z);
  EXPECT_FLOAT_EQ(0.15f, s.renderer.intensities[0]);

  for (int i = 0; i < 20; i++) s.Frame();
  EXPECT_EQ(1.0f, light.GetHaloIntensity());  // capped exactly at the maximum
  EXPECT_EQ(1.0f, s.renderer.intensities.back());
  EXPECT_EQ(1, light.GetVisibility());  // drawn halos keep the light visible
  EXPECT_TRUE(s.world.HasHalo(&light));
  EXPECT_EQ(0, s.renderer.refs);  // each frame gives back the renderer it took
}

TEST(WorldHaloTest, AHaloWhoseLightLeavesTheViewFadesOutAndIsDestroyed) {
  HaloScene s;
  nxDynLight light(0, 0, 10, 5, 1, 1, 1);
  light.SetHaloMaxIntensity(0.5f);
  light.SetHaloIntensity(0.5f);
  light.SetVisibility(1);
  s.AddHalo(&light);

  s.renderer.drawResult = 1;  // not drawn: counts as not visible
  s.Frame();
  EXPECT_EQ(0, light.GetVisibility());
  EXPECT_FLOAT_EQ(0.5f, light.GetHaloIntensity());

  // ceil(0.5 / 0.15) = 4 frames of fading; the last one removes the record.
  int frames = 0;
  while (s.world.HasHalo(&light) && frames < 20) {
    s.Frame();
    frames++;
  }
  EXPECT_EQ(4, frames);
  EXPECT_EQ(0, s.world.GetHaloCount());
  EXPECT_FALSE(light.HasHaloMark());
  ASSERT_EQ(1u, s.renderer.destroyed.size());
  EXPECT_EQ(s.handle, s.renderer.destroyed[0]);
}

TEST(WorldHaloTest, ALightBehindTheCameraIsNotDrawnAndCountsAsNotVisible) {
  HaloScene s;
  nxDynLight behind(0, 0, -5, 5, 1, 1, 1);
  behind.SetVisibility(2);
  s.AddHalo(&behind);
  s.Frame();
  EXPECT_TRUE(s.renderer.drawn.empty());
  EXPECT_EQ(1, behind.GetVisibility());
  EXPECT_FLOAT_EQ(0.15f, behind.GetHaloIntensity());  // still fading in while counted visible
}

TEST(WorldHaloTest, ClearingTheWorldDropsItsHalos) {
  HaloScene s;
  s.world.EnableLightingCache(false);  // no cache file
  s.world.Prepare(&s.g3d);             // takes the renderer
  nxDynLight* const light = new nxDynLight(0, 0, 10, 5, 1, 1, 1);
  s.world.AddDynLight(light);
  s.AddHalo(light);
  // The record points at a light the world is about to delete: it goes first, through the
  // renderer, so that no later frame meets it.
  s.world.Clear();
  EXPECT_EQ(0, s.world.GetHaloCount());
  EXPECT_EQ(1u, s.renderer.destroyed.size());
  s.Frame();
  EXPECT_TRUE(s.renderer.drawn.empty());
}

}  // namespace
