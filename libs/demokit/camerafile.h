// The camera coordinate file: where a camera stands, how it is turned, its sector and whether
// it is mirrored, as six text lines, so that a position can be saved and restored later in the
// same world.
#ifndef NX_DEMOKIT_CAMERAFILE_H
#define NX_DEMOKIT_CAMERAFILE_H

#include <string>

class nxCamera;
class nxWorld;

// What saving or loading the file gave: whether it worked, and else the error message, which
// has also been printed.
struct [[nodiscard]] nxCameraFileResult {
  bool ok = false;
  std::string message;

  explicit operator bool() const { return ok; }
};

// Replaces the file whole (through a temporary file), or leaves it as it was; fails when the
// camera has no sector or the file cannot be written.
nxCameraFileResult SaveCamera(const nxCamera* camera, const char* fileName);
// Sets the camera from the file. A file that cannot be read, is malformed, holds values that
// are not finite or names no sector of the world fails, each with its own message, and leaves
// the camera as it was.
nxCameraFileResult LoadCamera(nxCamera* camera, nxWorld* world, const char* fileName);

#endif
