// The bench of the fuzz targets that draw: a program started headless on the software driver
// (found through the build's registry file) with a small world of two rooms and a light, made
// once per process in the scratch directory.
#ifndef NX_TESTS_FUZZ_FUZZ_HEADLESS_H
#define NX_TESTS_FUZZ_FUZZ_HEADLESS_H

class nxCamera;
class nxDriver3D;
class nxOS2System;
class nxSystemInterface;
class nxWorld;

namespace nxfuzz {

// Loads the build's plug-ins for good: a plug-in that a program unloads would take its coverage
// counters with it while the fuzzing engine still clears them. Call before a program starts.
void KeepPluginsLoaded();
// Once per process: the plug-ins kept loaded, the loader's bench (PrepareLoader), the program opened at 64 x 48 pixels
// in 32 bits and the world read and lit.
void PrepareHeadless();
nxWorld* HeadlessWorld();
nxDriver3D* HeadlessDriver();
nxSystemInterface* HeadlessSystem();
// The program itself (its drivers, its console).
nxOS2System* HeadlessProgram();
// A camera in the world's start room, at its start, looking ahead.
void PlaceAtStart(nxCamera* camera);
// Draws one frame of the world from the camera; of the bench's world unless another is given.
void DrawFrame(nxCamera* camera, nxWorld* other = nullptr);

}  // namespace nxfuzz

#endif
