// Fuzz target: what the engine's clipping and projection hand the rasterizer from a world. The
// bytes give the numbers of a small world (the corners of a sector and its polygons' corner
// lists and texture spaces: origins and axes, matrices, UV triangles, Gouraud and flat-coloured
// polygons, anything from whole numbers to 1e30, NaN and infinities) seen through a portal
// from a room, and the places and directions of the cameras it is drawn from. The world is
// written as a world file, read, prepared and lit as a program does it, and drawn headless on
// the software driver; the sanitizers check every write, the time limit every loop.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#include "engine/camera.h"
#include "engine/globals.h"
#include "engine/sector.h"
#include "engine/world.h"
#include "fuzz/fuzz_headless.h"
#include "fuzz/fuzz_raster.h"
#include "fuzz/fuzz_support.h"
#include "loader/worldfile.h"
#include "system/system.h"

using nxfuzz::ByteStream;

namespace {

std::string Number(float v) {
  char text[32];
  std::snprintf(text, sizeof text, "%.9g", double(v));
  return text;
}

// A corner: mostly one of the cube's, moved a little or not, now and then any number.
std::string Corner(ByteStream& in, int i) {
  const float base[3] = {float(i & 1) * 4 - 2, float(i >> 1 & 1) * 3, float(i >> 2 & 1) * 4 + 4};
  std::string text = "(";
  for (int axis = 0; axis < 3; axis++) {
    const uint8_t k = in.U8();
    const float v = k < 96 ? base[axis] : k < 200 ? base[axis] + in.Any() : in.Any();
    text += (axis ? "," : "") + Number(v);
  }
  return text + ")";
}

std::string Triple(ByteStream& in) {
  return "(" + Number(in.Any()) + "," + Number(in.Any()) + "," + Number(in.Any()) + ")";
}

// A texture space, or none, or a way of drawing without one.
std::string Texturing(ByteStream& in) {
  switch (in.U8() % 8) {
  case 0: return "";
  case 1:
    return " TEXTURE (ORIG " + Triple(in) + " FIRST " + Triple(in) + " FIRST_LEN (" +
           Number(in.Any()) + "))";
  case 2: {
    std::string m = " TEXTURE (MATRIX (";
    for (int i = 0; i < 9; i++) m += (i ? "," : "") + Number(in.Any());
    return m + ") V " + Triple(in) + ")";
  }
  case 3: {
    std::string uv = " UV (";
    for (int i = 0; i < 6; i++) uv += (i ? "," : "") + Number(in.Near(1));
    return uv + ") GOURAUD ()";
  }
  case 4: return " GOURAUD ()";
  case 5: return " FLATCOL " + Triple(in);
  case 6: return " TEXTURE (LEN (" + Number(in.Any()) + "))";
  default: return " LIGHTING (no) MIPMAP (no) TEXTURE (PLANE ('p'))";
  }
}

std::string MakeWorld(ByteStream& in) {
  std::string w =
      "WORLD 'w' (\n"
      "  TEXTURES ( TEXTURE 'a.bmp' () TEXTURE 'b.bmp' (TRANSPARENT (0,0,0)) )\n"
      "  PLANE 'p' (ORIG " +
      Triple(in) + " FIRST " + Triple(in) + " FIRST_LEN (" + Number(in.Any()) + ") SECOND " +
      Triple(in) + " SECOND_LEN (" + Number(in.Any()) +
      "))\n"
      "  ROOM 'room' ( DIM (4,3,4) TEXTURE ('a.bmp') PORTAL (POLYGON ('north') SECTOR ('s'))\n"
      "    LIGHT (0,1,0:6,1,1,1,0) )\n"
      "  SECTOR 's' ( TEXNR ('b.bmp') TEXLEN (" +
      Number(in.U8() < 200 ? 1 + in.U8() % 4 : in.Any()) + ")\n";
  const int corners = 8;
  for (int i = 0; i < corners; i++) w += "    VERTEX " + Corner(in, i) + "\n";
  const int polygons = 1 + in.U8() % 8;
  for (int p = 0; p < polygons; p++) {
    w += "    POLYGON 'f" + std::to_string(p) + "' (VERTICES (";
    const uint8_t k = in.U8();
    const int count = k < 224 ? 3 + k % 4 : 3 + k % 30;
    for (int i = 0; i < count; i++) {
      const uint8_t v = in.U8();
      w += (i ? "," : "") + std::to_string(v < 240 ? v % corners : v);
    }
    w += ")" + Texturing(in) + ")\n";
  }
  w += "    LIGHT (0,1.5,6:8,1,0.9,0.8,0) )\n  START ('room',0,0,-1)\n)\n";
  return w;
}

// A camera in the room looking through the portal, one inside the sector, and one anywhere
// in the sector's space looking anywhere, mirrored or not.
void DrawViews(nxWorld* world, ByteStream& in) {
  nxSector* const room = static_cast<nxSector*>(world->sectors.FindByName("room"));
  nxSector* const sector = static_cast<nxSector*>(world->sectors.FindByName("s"));
  if (!room || !sector) return;
  nxCamera first;
  first.SetSector(room);
  first.SetOrigin(nxVec3(0, 1.5f, 0));
  nxfuzz::DrawFrame(&first, world);
  nxCamera inside;
  inside.SetSector(sector);
  inside.SetOrigin(nxVec3(0, 1.5f, 6));
  nxfuzz::DrawFrame(&inside, world);
  for (int view = 0; view < 2 && !in.AtEnd(); view++) {
    nxCamera camera;
    camera.SetSector(in.U8() & 1 ? sector : room);
    camera.SetOrigin(nxVec3(in.Near(4) - 2, in.Near(3), in.Near(8)));
    const nxVec3 forward(in.Any(), in.Any(), in.Any()), up(in.Any(), in.Any(), in.Any());
    if (std::isfinite(forward.x + forward.y + forward.z + up.x + up.y + up.z))
      camera.LookAt(forward, up);
    camera.SetMirrored(in.U8() & 1);
    nxfuzz::DrawFrame(&camera, world);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  nxfuzz::PrepareHeadless();
  ByteStream in(data, size);
  const std::string text = MakeWorld(in);
  if (!nxfuzz::WriteScratchFile("level", reinterpret_cast<const uint8_t*>(text.data()),
                                text.size()))
    return 0;
  // A new world each input, bound to the bench's program and driver as a program binds its own.
  nxWorld* const world = new nxWorld();
  world->Initialize(nxfuzz::HeadlessSystem(), nxfuzz::HeadlessDriver(), SystemConfig);
  world->Clear();
  if (OpenWorldFile(world, nullptr, "level")) {
    world->EnableLightingCache(false);
    world->Prepare(nxfuzz::HeadlessDriver());
    DrawViews(world, in);
  }
  // The bench's own world is never drawn here: none is current until the next input's.
  delete world;
  nxfuzz::RemoveScratchFile("level");
  return 0;
}
