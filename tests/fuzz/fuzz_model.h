// The bench of the model fuzz targets: one reader of the mesh converter each.
#ifndef NX_TESTS_FUZZ_FUZZ_MODEL_H
#define NX_TESTS_FUZZ_FUZZ_MODEL_H

#include <cstddef>
#include <cstdint>

namespace nxfuzz {

// Writes the bytes as a model file with the extension (which chooses the reader) and loads it
// through nxModelConverter::LoadModel; a model that loads has every frame selected in turn and
// is then written in every output format, into memory. The converter's log goes nowhere.
void FuzzModel(const char* extension, const uint8_t* data, size_t size);

}  // namespace nxfuzz

#endif
