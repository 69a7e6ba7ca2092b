// Fuzz target: the world-file reader, plain and zipped: the bytes are a world file, which the
// reader takes as a zip level or as plain text by its first bytes. The textures, sound and
// library that the seed worlds name are on disk beside it.
#include <cstddef>
#include <cstdint>

#include "engine/globals.h"
#include "engine/world.h"
#include "fuzz/fuzz_loader.h"
#include "fuzz/fuzz_support.h"
#include "loader/worldfile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  nxfuzz::PrepareLoader();
  // A level's own settings must not carry over to the next input.
  static const int cellSize = LightmapCellSize;
  LightmapCellSize = cellSize;
  if (!nxfuzz::WriteScratchFile("level", data, size)) return 0;
  nxWorld* const world = new nxWorld();
  world->Clear();
  OpenWorldFile(world, nullptr, "level");
  delete world;
  nxfuzz::RemoveScratchFile("level");
  nxfuzz::RemoveScratchFile("precalc.zip");
  return 0;
}
