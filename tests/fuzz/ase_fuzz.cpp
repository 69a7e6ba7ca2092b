// Fuzz target: the mesh converter's ASE reader, through nxModelConverter::LoadModel, then
// every frame selected and the model written in every output format.
#include <cstddef>
#include <cstdint>

#include "fuzz/fuzz_model.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  nxfuzz::FuzzModel("ase", data, size);
  return 0;
}
