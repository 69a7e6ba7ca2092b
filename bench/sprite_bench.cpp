// Sprites: a 640 x 480 frame of 100 sprites of 500 triangles each drawn by the software driver
// headless, the level-of-detail order of a 5000-vertex mesh, and the reduced triangle list of
// that mesh at level 0.1. LlvmpipeSprites draws the same sprites with Mesa's llvmpipe on this
// thread alone (the reference; the frames per second of the two are compared by their CPU time,
// since the program runs at the lowest priority).
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>

#include "engine/camera.h"
#include "gl_reference.h"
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
  // NX_COM set beforehand names another build's plug-ins (the driver before a change).
  setenv("NX_COM", NX_BIN_DIR "/nxCOM.cfg", 0);
  Program* const program = new Program();
  nxWorld* const world = new nxWorld();
  const char* argv[] = {"bench", "-mode", "640x480", "-depth", "32", "-headless"};
  if (!program->Initialize(6, argv, world->GetConfig()) || !program->Open("sprite bench")) {
    state.SkipWithError("no headless software driver");
    delete world;
    delete program;
    return;
  }
  world->Initialize(&program->scfiSystem, program->driver3D, SystemConfig);

  nxRGBImage* const image = new nxRGBImage();
  if (!image->SetSize(64, 64)) {
    state.SkipWithError("no memory for the sprite's texture");
    delete image;
    delete world;
    delete program;
    return;
  }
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
    nxSprite3D* const sprite = t->NewSprite(0);
    world->sprites.Push(sprite);
    sprite->SetMove(-9 + 2 * (k % 10), -6.75f + 1.5f * (k / 10), 12);
    sprite->MoveToSector(sector);
  }
  world->Prepare(program->driver3D);

  nxCamera camera;
  camera.SetSector(sector);
  nxRectClipper clipper(0, 0, world->options.FrameWidth - 1, world->options.FrameHeight - 1);
  world->options.EngineLodDetail = state.range(0) / 100.0f;
  int triangles = 0;
  for (auto _ : state) {
    program->driver3D->BeginDraw(kDraw2D | kDraw3D);
    program->driver2D->Clear(0);
    world->Draw(program->driver3D, &camera, &clipper);
    program->driver3D->FinishDraw();
    triangles++;
  }
  world->options.EngineLodDetail = 1;
  int covered = 0;
  for (int y = 0; y < 480; y++)
    for (int x = 0; x < 640; x++) {
      uint8_t* pixel = nullptr;
      if (program->driver2D->GetPixelAt(x, y, &pixel) == 0 && pixel)
        covered += (pixel[0] | pixel[1] | pixel[2]) != 0;
    }
  state.counters["covered"] = double(covered) / (640 * 480);
  // NX_SPRITE_DUMP=file keeps the frame's bytes, for telling whether a change moved any pixel.
  const char* const dump = std::getenv("NX_SPRITE_DUMP");
  if (dump && *dump)
    if (FILE* const out = std::fopen(dump, "wb")) {
      for (int y = 0; y < 480; y++)
        for (int x = 0; x < 640; x++) {
          uint8_t* pixel = nullptr;
          if (program->driver2D->GetPixelAt(x, y, &pixel) == 0 && pixel)
            std::fwrite(pixel, 4, 1, out);
        }
      std::fclose(out);
    }
  state.counters["fps"] =
      benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
  (void)triangles;
  delete world;
  delete program;
}
// Detail level in percent: the full mesh, and half of it.
BENCHMARK(DrawSprites)->Arg(100)->Arg(50)->Unit(benchmark::kMillisecond)->UseRealTime();

// The same 100 sprites through the reference: one mesh, moved into place for each sprite.
void LlvmpipeSprites(benchmark::State& state) {
  glref::Reference gl;
  if (!gl.Open(640, 480, 480)) return state.SkipWithError(("no llvmpipe: " + gl.Error()).c_str());
  nxSpriteTemplate sheet;
  FillSheet(sheet, 26, 11, 1.8f);
  nxSpriteFrame* const frame = sheet.GetFrame(0);
  std::vector<glref::Vertex> vertices;
  for (int i = 0; i < sheet.GetVertexCount(); i++) {
    const nxVec3& p = frame->GetVertex(i);
    const nxVec2& t = frame->GetTexels()[i];
    vertices.push_back(glref::Vertex{p.x, p.y, p.z, t.x, t.y, 0, 0, 1, 1, 1});
  }
  std::vector<uint16_t> indices;
  const nxTriangleList& triangles = sheet.GetTriangles();
  for (int i = 0; i < triangles.GetCount(); i++) {
    const nxTriangle& t = triangles.Get(i);
    indices.insert(indices.end(), {uint16_t(t.a), uint16_t(t.b), uint16_t(t.c)});
  }
  std::vector<uint32_t> texels(64 * 64);
  for (int y = 0; y < 64; y++)
    for (int x = 0; x < 64; x++)
      texels[y * 64 + x] = (uint32_t(((x ^ y) & 8) ? 200 : 60) << 16) |
                           (uint32_t(uint8_t(x * 4)) << 8) | uint8_t(y * 4);
  const GLuint program = gl.Program(
      "precision mediump float; varying vec2 uv; uniform sampler2D texture0;\n"
      "void main() { gl_FragColor = texture2D(texture0, uv); }\n");
  if (!program) return state.SkipWithError(gl.Error().c_str());
  gl.Texture(64, 64, texels, false, 0);
  gl.Bind(program, gl.Vertices(vertices));
  gl.Indices(indices);
  // The engine draws the triangles whose corners run one way round on screen; so does this.
  gl.gl.Enable(GL_CULL_FACE);
  gl.gl.FrontFace(GL_CW);
  const GLint offset = gl.gl.GetUniformLocation(program, "offset");
  const auto draw = [&] {
    gl.Clear();
    for (int k = 0; k < 100; k++) {
      gl.gl.Uniform3f(offset, -9 + 2 * (k % 10), -6.75f + 1.5f * (k / 10), 12);
      gl.gl.DrawElements(GL_TRIANGLES, GLsizei(indices.size()), GL_UNSIGNED_SHORT, nullptr);
    }
    gl.Finish();
  };
  draw();
  int covered = 0;
  for (const uint32_t c : gl.Frame()) covered += c != 0;
  for (auto _ : state) draw();
  state.counters["fps"] =
      benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
  state.counters["covered"] = double(covered) / (640 * 480);
  state.SetLabel(gl.Renderer());
}
BENCHMARK(LlvmpipeSprites)->Unit(benchmark::kMillisecond);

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
