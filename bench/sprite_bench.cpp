// Sprites: a 640 x 480 frame of 100 sprites of 500 triangles each drawn by the software driver
// headless, the level-of-detail order of a 5000-vertex mesh, and the reduced triangle list of
// that mesh at level 0.1.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdlib>
#include <memory>

#include "engine/camera.h"
#include "engine/globals.h"
#include "engine/sector.h"
#include "engine/sprite.h"
#include "engine/texture.h"
#include "engine/texturelist.h"
#include "engine/world.h"
#include "geom/clipper.h"
#include "media/rgbimage.h"
#include "system/iface/driver2d.h"
#include "system/iface/driver3d.h"
#include "system/os2system.h"
#include "system/system.h"

namespace {

// A rippled sheet of w x h vertices, size units across, facing -z: 2 (w - 1)(h - 1) triangles.
void FillSheet(nxSpriteTemplate& t, const int w, const int h, const float size) {
  t.SetVertexCount(w * h);
  nxSpriteFrame* const frame = t.AddFrame();
  for (int j = 0; j < h; j++)
    for (int i = 0; i < w; i++) {
      const float u = float(i) / (w - 1), v = float(j) / (h - 1);
      frame->SetVertex(j * w + i, (u - 0.5f) * size, (v - 0.5f) * size * h / w,
                       0.05f * size * std::sin(9 * u) * std::cos(7 * v));
      frame->SetTexel(j * w + i, u, v);
    }
  for (int j = 0; j + 1 < h; j++)
    for (int i = 0; i + 1 < w; i++) {
      const int a = j * w + i;
      t.GetTriangles().AddTriangle(a, a + w, a + w + 1);
      t.GetTriangles().AddTriangle(a, a + w + 1, a + 1);
    }
  nxSpriteAction* const action = t.AddAction();
  action->SetName("default");
  action->AddFrame(frame, 100);
}

class Program : public nxOS2System {};

void DrawSprites(benchmark::State& state) {
  setenv("NX_COM", NX_BIN_DIR "/nxCOM.cfg", 1);
  Program* const program = new Program();
  nxWorld* const world = new nxWorld();
  const char* argv[] = {"bench", "-mode", "640x480", "-depth", "32", "-headless"};
  if (!program->Initialize(6, argv, world->GetConfig()) || !program->Open("sprite bench")) {
    state.SkipWithError("no headless software driver");
    delete world;
    delete program;
    return;
  }
  world->Initialize(&program->scfiSystem, program->Driver3D, SystemConfig);

  nxRGBImage* const image = new nxRGBImage();
  image->SetSize(64, 64);
  for (int y = 0; y < 64; y++)
    for (int x = 0; x < 64; x++) {
      nxRGBPixel& p = image->GetImageData()[y * 64 + x];
      p.red = ((x ^ y) & 8) ? 200 : 60;
      p.green = uint8_t(x * 4);
      p.blue = uint8_t(y * 4);
    }
  nxTextureHandle* const texture = world->GetTextures()->NewTexture(image);
  nxSpriteTemplate* const t = new nxSpriteTemplate();
  world->spriteTemplates.Push(t);
  FillSheet(*t, 26, 11, 1.8f);  // 500 triangles
  t->SetTexture(texture);
  t->GenerateLOD();
  t->ComputeBoundingBox();

  nxSector* const sector = world->NewSector();
  for (int k = 0; k < 100; k++) {
    nxSprite3D* const sprite = t->NewSprite();
    world->sprites.Push(sprite);
    sprite->SetMove(-9 + 2 * (k % 10), -6.75f + 1.5f * (k / 10), 12);
    sprite->MoveToSector(sector);
  }
  world->Prepare(program->Driver3D);

  nxCamera camera;
  camera.SetSector(sector);
  nxRectClipper clipper(0, 0, FrameWidth - 1, FrameHeight - 1);
  EngineLodDetail = state.range(0) / 100.0f;
  int triangles = 0;
  for (auto _ : state) {
    program->Driver3D->BeginDraw(NX_DRAW_2D | NX_DRAW_3D);
    program->Driver2D->Clear(0);
    world->Draw(program->Driver3D, &camera, &clipper);
    program->Driver3D->FinishDraw();
    triangles++;
  }
  EngineLodDetail = 1;
  state.counters["fps"] =
      benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
  (void)triangles;
  delete world;
  delete program;
}
// Detail level in percent: the full mesh, and half of it.
BENCHMARK(DrawSprites)->Arg(100)->Arg(50)->Unit(benchmark::kMillisecond)->UseRealTime();

// A 50 x 100 sheet: 5000 vertices, 9702 triangles.
std::unique_ptr<nxSpriteTemplate> BigSheet() {
  auto t = std::make_unique<nxSpriteTemplate>();
  FillSheet(*t, 50, 100, 10);
  return t;
}

void GenerateLod5000(benchmark::State& state) {
  for (auto _ : state) {
    state.PauseTiming();
    std::unique_ptr<nxSpriteTemplate> t = BigSheet();
    state.ResumeTiming();
    t->GenerateLOD();
    benchmark::DoNotOptimize(t->GetLodMap());
    state.PauseTiming();
    t.reset();
    state.ResumeTiming();
  }
}
BENCHMARK(GenerateLod5000)->Unit(benchmark::kMillisecond);

void ReducedTriangles(benchmark::State& state) {
  std::unique_ptr<nxSpriteTemplate> t = BigSheet();
  t->GenerateLOD();
  nxSprite3D sprite;
  sprite.SetTemplate(t.get());
  const int kept = int(0.1f * (t->GetVertexCount() + 1));
  int count = 0;
  for (auto _ : state) count = sprite.BuildLodTriangles(kept).GetCount();
  state.counters["triangles"] = count;
}
BENCHMARK(ReducedTriangles)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
