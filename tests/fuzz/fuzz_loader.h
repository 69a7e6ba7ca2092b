// The bench of the world and library fuzz targets: the engine set up as the loader tests set
// it up, without a driver.
#ifndef NX_TESTS_FUZZ_FUZZ_LOADER_H
#define NX_TESTS_FUZZ_FUZZ_LOADER_H

class nxSystemInterface;

namespace nxfuzz {

// Once per process: registers the image and sound readers, makes a system interface that
// opens real files and drops every message (NXFUZZ_VERBOSE=1 prints them to stderr), installs
// a fatal-error hook that returns, and puts into the scratch directory the files that the seed
// worlds name: the textures a.bmp, b.bmp, stone.bmp, wood.bmp and floor.bmp, the sound
// beep.wav and the library standard.zip. Returns the system, for the worlds to bind.
nxSystemInterface* PrepareLoader();

}  // namespace nxfuzz

#endif
