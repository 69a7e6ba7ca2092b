#include "fuzz/fuzz_model.h"

#include <memory>
#include <string>

#include "fuzz/fuzz_support.h"
#include "meshconv/modelconverter.h"

namespace nxfuzz {

namespace {

// Every writer once ("STL" and "STLA" are one writer).
const char* const kOutputs[] = {"out.3ds", "out.ase", "out.dxf",  "out.hrc", "out.iv", "out.obj",
                                "out.pov", "out.smf", "out.stla", "out.txt", "out.vla"};

}  // namespace

void FuzzModel(const char* extension, const uint8_t* data, size_t size) {
  const std::string name = std::string("model.") + extension;
  if (!WriteScratchFile(name.c_str(), data, size)) return;
  std::unique_ptr<nxModelConverter> converter(new nxModelConverter());
  if (converter->LoadModel(name.c_str())) {
    // Frame after frame while the converter says there are more; a still model answers 0.
    for (int frame = 1; converter->SelectFrame(frame) >= frame; frame++) {}
    converter->SelectFrame(0);
    for (const char* output : kOutputs) {
      converter->outputName = output;
      converter->DATA_WRITE();
      RemoveScratchFile(output);
    }
  }
  converter.reset();
  RemoveScratchFile(name.c_str());
  // The converter appends to its log: without this it would grow with every input.
  RemoveScratchFile("morphex.log");
  RemoveScratchFile("morphout.txt");
}

}  // namespace nxfuzz
