// Fuzz target: the camera coordinate file. The bytes are a coordinate file for the bench's
// world; a camera it sets draws a frame, is saved, and the saved file must set a camera again.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "demokit/camerafile.h"
#include "engine/camera.h"
#include "fuzz/fuzz_headless.h"
#include "fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  nxfuzz::PrepareHeadless();
  if (!nxfuzz::WriteScratchFile("camera.dat", data, size)) return 0;
  nxCamera camera;
  nxfuzz::PlaceAtStart(&camera);
  if (LoadCamera(&camera, nxfuzz::HeadlessWorld(), "camera.dat")) {
    nxfuzz::DrawFrame(&camera);
    if (!SaveCamera(&camera, "saved.dat")) {
      std::fprintf(stderr, "a camera read from a file could not be saved\n");
      std::abort();
    }
    nxCamera again;
    nxfuzz::PlaceAtStart(&again);
    if (!LoadCamera(&again, nxfuzz::HeadlessWorld(), "saved.dat")) {
      std::fprintf(stderr, "a saved camera file does not load\n");
      std::abort();
    }
    nxfuzz::DrawFrame(&again);
    nxfuzz::RemoveScratchFile("saved.dat");
  }
  nxfuzz::RemoveScratchFile("camera.dat");
  return 0;
}
