// The camera coordinate file: where a camera stands, how it is turned, its sector and whether
// it is mirrored, as six text lines, so that a position can be saved and restored later in the
// same world.
#ifndef NX_DEMOKIT_CAMERAFILE_H
#define NX_DEMOKIT_CAMERAFILE_H

class nxCamera;
class nxWorld;

// Replaces the file whole (through a temporary file), or leaves it as it was; false after a
// message when the camera has no sector or the file cannot be written.
bool SaveCamera(const nxCamera* camera, const char* fileName);
// True when the camera was set from the file. A file that cannot be read, is malformed, holds
// values that are not finite or names no sector of the world gives a message and leaves the
// camera as it was.
bool LoadCamera(nxCamera* camera, nxWorld* world, const char* fileName);

#endif
