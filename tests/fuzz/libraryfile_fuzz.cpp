// Fuzz target: the texture library reader. Bytes that start as a zip archive are a library
// file; any other bytes are the text of its "library" member, read with the images of the
// standard library at hand (the member of a zip archive is checked against its CRC, which
// mutated text would hardly ever match).
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "engine/library.h"
#include "engine/world.h"
#include "fuzz/fuzz_loader.h"
#include "fuzz/fuzz_support.h"
#include "loader/worldfile.h"
#include "util/ziparchive.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  nxSystemInterface* const system = nxfuzz::PrepareLoader();
  nxWorld* const world = new nxWorld();
  world->Bind(system);
  world->Clear();
  nxLibrary* const library = new nxLibrary();
  // Any answer will do: a fuzz target looks for faults, not for the load's result.
  if (size >= 4 && memcmp(data, "PK\3\4", 4) == 0) {
    if (nxfuzz::WriteScratchFile("library.zip", data, size))
      (void)OpenLibraryFile(library, world, "library.zip", world->GetTextures());
  } else {
    std::vector<char> text(data, data + size);
    text.push_back(0);
    // Only read from: one opening serves every input.
    static nxZipArchive archive("standard.zip");
    (void)ParseLibraryStatement(library, world, &archive, text.data(), world->GetTextures());
  }
  delete library;
  delete world;
  nxfuzz::RemoveScratchFile("library.zip");
  return 0;
}
