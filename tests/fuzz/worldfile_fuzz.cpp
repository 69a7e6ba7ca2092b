// Fuzz target: the world-file reader, plain and zipped: the bytes are a world file, which the
// reader takes as a zip level or as plain text by its first bytes, with a script runner, as
// the programs read worlds, so that SCRIPT statements are compiled. The textures, sound and
// library that the seed worlds name are on disk beside it.
#include <cstddef>
#include <cstdint>

#include "engine/globals.h"
#include "engine/world.h"
#include "fuzz/fuzz_loader.h"
#include "fuzz/fuzz_support.h"
#include "loader/script.h"
#include "loader/worldfile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  nxSystemInterface* const system = nxfuzz::PrepareLoader();
  if (!nxfuzz::WriteScratchFile("level", data, size)) return 0;
  // A new world each input: a level's own settings do not carry over to the next.
  nxWorld* const world = new nxWorld();
  world->Bind(system);
  world->Clear();
  {
    // The runner goes first: its scripts refer to the world's objects.
    nxScriptRunner runner(world, nullptr);
    (void)OpenWorldFile(world, &runner, "level");  // any answer will do: faults are looked for
  }
  delete world;
  nxfuzz::RemoveScratchFile("level");
  nxfuzz::RemoveScratchFile("precalc.zip");
  return 0;
}
