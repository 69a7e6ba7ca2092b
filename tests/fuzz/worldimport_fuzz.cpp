// Fuzz target: the world editor's import. The bytes are a world file (plain or a level
// archive) that the editor opens; a world it takes is saved, the save opened again and saved
// again, and the second save must hold the same text as the first. A plain world is saved into
// a plain world file, as the editor saves a world read from one, so that no archive is
// compressed and written per input; a level archive is saved into an archive, which takes the
// images it holds.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "engine/world.h"
#include "fuzz/fuzz_loader.h"
#include "fuzz/fuzz_support.h"
#include "roomsmith/model/editordocument.h"

namespace {

[[noreturn]] void Fault(const char* what, const std::string& detail) {
  std::fprintf(stderr, "world import: %s\n%s\n", what, detail.c_str());
  std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // The world the editor shows is the current one while it imports: the reader opens the
  // files a world names through its system. The imported worlds are made current as they go.
  static nxWorld* const shown = new nxWorld();
  shown->Bind(nxfuzz::PrepareLoader());
  if (!nxfuzz::WriteScratchFile("level", data, size)) return 0;
  const bool archive = size >= 4 && std::memcmp(data, "PK\3\4", 4) == 0;
  const char* const saved = archive ? "once.zip" : "once.txt";
  static const char kPlain[] = "WORLD ()\n";
  if (!archive &&
      !nxfuzz::WriteScratchFile(saved, reinterpret_cast<const uint8_t*>(kPlain), sizeof kPlain - 1))
    return 0;
  {
    nxEditorDocument first(nullptr);
    first.SetFailurePause(0);
    std::string once;
    // A world without models is not saved (the editor offers no save for it).
    if (first.Open("level", true) && first.ModelCount() > 0 && first.SaveText(true, once)) {
      if (!first.Save(saved, true))
        Fault("a world whose text is whole does not save", first.GetError());
      nxEditorDocument second(nullptr);
      second.SetFailurePause(0);
      if (!second.Open(saved, true))
        Fault("a saved world does not open again", std::string(second.GetError()) + "\n" + once);
      std::string twice;
      if (!second.SaveText(true, twice)) Fault("a saved world does not save again", once);
      if (once != twice) Fault("the second save differs from the first", once + "----\n" + twice);
    }
  }
  nxfuzz::RemoveScratchFile("level");
  nxfuzz::RemoveScratchFile(saved);
  nxfuzz::RemoveScratchFile("precalc.zip");
  return 0;
}
