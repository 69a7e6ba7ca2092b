/*
 * Saves a camera's placement as text and sets a camera from such text. Both directions share one
 * line order, so a change to the prints in SaveCamera needs the same change to the scans in
 * LoadCamera. Loading goes through the world's system interface when there is one, while saving
 * goes through nxAtomicFile. Errors from either end in Fail, which prints the message and hands it
 * back.
 */
#include "demokit/camerafile.h"

#include <cerrno>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "engine/camera.h"
#include "engine/globals.h"
#include "engine/sector.h"
#include "engine/world.h"
#include "system/iface/systeminterface.h"
#include "util/atomicfile.h"
#include "util/nameobject.h"

namespace {

// Sector names hold at most 29 characters: a word of 30 names no sector.
const int kNameWidth = 30;

// Through the system of the world the camera is placed in, when it has one.
FILE* OpenForReading(nxSystemInterface* system, const char* name) {
  // The result of FOpen is not looked at, so a pointer still null is how the caller learns of a
  // failure.
  FILE* file = nullptr;
  if (system) system->FOpen(name, "r", &file);
  else file = std::fopen(name, "r");
  return file;
}

// Needs the same system pointer the file was opened with, so that open and close go through the
// same interface.
void Close(nxSystemInterface* system, FILE* file) {
  if (system) system->FClose(file);
  else std::fclose(file);
}

// Prints the error message and returns it in a failed result.
nxCameraFileResult Fail(const char* format, ...) __attribute__((format(printf, 1, 2)));
nxCameraFileResult Fail(const char* format, ...) {
  nxCameraFileResult result;
  char text[512];
  va_list args;
  va_start(args, format);
  std::vsnprintf(text, sizeof(text), format, args);
  va_end(args);
  result.message = text;
  // Passed through "%s" because a file name in the text may hold a percent sign.
  nxEnginePrintf(kMsgFatalError, "%s", text);
  return result;
}

}  // namespace

nxCameraFileResult SaveCamera(const nxCamera* camera, const char* fileName) {
  const char* const sectorName =
      camera->GetSector() ? nxNameObject::GetName(camera->GetSector()) : nullptr;
  // An empty name would leave a blank line, which the loader's scan skips, taking the mirror flag
  // "0" for the sector name.
  if (!sectorName || !*sectorName)
    return Fail("Camera has no named sector to save in '%.400s'!\n", fileName);
  nxAtomicFile file;
  if (file.Open(fileName)) {
    FILE* const out = file.Stream();
    const nxVec3& v = camera->GetOrigin();
    const nxMat3 m = camera->GetO2T();
    std::fprintf(out, "%12e %12e %12e\n", double(v.x), double(v.y), double(v.z));
    std::fprintf(out, "%12e %12e %12e\n", double(m.m11), double(m.m12), double(m.m13));
    std::fprintf(out, "%12e %12e %12e\n", double(m.m21), double(m.m22), double(m.m23));
    std::fprintf(out, "%12e %12e %12e\n", double(m.m31), double(m.m32), double(m.m33));
    std::fprintf(out, "%s\n", sectorName);
    std::fprintf(out, "%d\n", camera->IsMirrored() ? 1 : 0);
    if (file.Commit()) return {true, ""};
  }
  return Fail("Could not write coordinate file '%.400s': %.80s!\n", fileName,
              file.Reason().c_str());
}

nxCameraFileResult LoadCamera(nxCamera* camera, nxWorld* world, const char* fileName) {
  nxSystemInterface* const system = world->GetSystem();
  FILE* const file = OpenForReading(system, fileName);
  if (!file)
    return Fail("Could not open coordinate file '%.400s': %.80s!\n", fileName,
                std::strerror(errno));
  // Position, then the three rows of the world-to-camera matrix.
  float values[12];
  bool ok = true;
  // The first failure stops further scans; the finite check is needed because %f also accepts
  // "nan" and "inf".
  for (float& value : values)
    ok = ok && std::fscanf(file, "%f", &value) == 1 && std::isfinite(value);
  char name[kNameWidth + 1] = {};
  // The width in the format must match kNameWidth; the array has one more place for the
  // terminator.
  ok = ok && std::fscanf(file, " %30s", name) == 1;
  if (!ok) {
    Close(system, file);
    return Fail("Coordinate file '%.400s' is malformed!\n", fileName);
  }
  // A 35-character word arrives cut to 30 and is refused here, not looked up by its beginning.
  nxSector* const sector = std::strlen(name) < size_t(kNameWidth)
                               ? static_cast<nxSector*>(world->sectors.FindByName(name))
                               : nullptr;
  if (!sector) {
    Close(system, file);
    return Fail("Sector in coordinate file does not exist in this world!\n");
  }
  int mirror = 0;
  // A file that ends after the sector name still loads, as not mirrored.
  if (std::fscanf(file, "%d", &mirror) != 1) mirror = 0;
  Close(system, file);

  // The camera is first touched here, after the last check that can fail.
  camera->SetSector(sector);
  camera->SetMirrored(mirror != 0);
  camera->SetOrigin(nxVec3(values[0], values[1], values[2]));
  // The file holds a rotation: SetO2T keeps its transpose as the inverse.
  camera->SetO2T(nxMat3(values[3], values[4], values[5], values[6], values[7], values[8], values[9],
                        values[10], values[11]));
  return {true, ""};
}
