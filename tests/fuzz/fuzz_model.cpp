#include "fuzz/fuzz_model.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "meshconv/modelconverter.h"
#include "meshconv/modelformat.h"

namespace nxfuzz {

namespace {

// The stream every writer writes into, from its start each time: the outputs stay in memory.
FILE* Output() {
  static char* buffer = nullptr;
  static size_t length = 0;
  static FILE* const stream = open_memstream(&buffer, &length);
  if (!stream) {
    std::fprintf(stderr, "fuzz bench: cannot open a memory stream\n");
    std::abort();
  }
  return stream;
}

// The converter writes what it does to "morphex.log" in the working directory: that file
// leads nowhere, so the log costs no write per input.
void DropLog() {
  static bool done = false;
  if (done) return;
  done = true;
  RemoveScratchFile("morphex.log");
  if (symlink("/dev/null", (ScratchDir() + "/morphex.log").c_str()) != 0) {
    std::fprintf(stderr, "fuzz bench: cannot lead the converter's log away\n");
    std::abort();
  }
}

}  // namespace

void FuzzModel(const char* extension, const uint8_t* data, size_t size) {
  DropLog();
  const std::string name = std::string("model.") + extension;
  if (!WriteScratchFile(name.c_str(), data, size)) return;
  std::unique_ptr<nxModelConverter> converter(new nxModelConverter());
  if (converter->LoadModel(name.c_str())) {
    // Frame after frame while the converter says there are more; a still model answers 0.
    for (int frame = 1; converter->SelectFrame(frame) >= frame; frame++) {}
    converter->SelectFrame(0);
    // Into memory: under the fuzzing engine one writer, chosen by the input, so that a large
    // model costs one output and not eleven (the inputs that grow from it reach the others);
    // replayed, every writer once.
    std::vector<const nxModelFormat*> writers;
    for (int i = 0; i < nxModelFormatTable::GetCount(); i++)
      if (nxModelFormatTable::Get(i)->CanWrite()) writers.push_back(nxModelFormatTable::Get(i));
#ifdef NXFUZZ_ENGINE
    uint32_t hash = 2166136261u;
    for (size_t i = 0; i < size; i++) hash = (hash ^ data[i]) * 16777619u;
    writers = {writers[hash % writers.size()]};
#endif
    FILE* const output = Output();
    for (const nxModelFormat* const format : writers) {
      converter->outputName = std::string("out.") + format->GetType();
      std::fseek(output, 0, SEEK_SET);
      // A writer that refuses the model says why in the log; the fuzzer looks only for faults.
      (void)format->Write(*converter, output);
      std::fflush(output);
    }
  }
  converter.reset();
  RemoveScratchFile(name.c_str());
  // A dump the converter was asked for (dumpOnLoad) is dropped too.
  RemoveScratchFile("morphout.txt");
}

}  // namespace nxfuzz
