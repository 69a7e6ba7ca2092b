/*
 * Frees a library's templates and takes over its archive.
 */
#include "engine/library.h"

#include "util/ziparchive.h"

nxLibrary::nxLibrary() = default;

nxLibrary::~nxLibrary() { Clear(); }

void nxLibrary::Clear() {
  thingTemplates.DeleteAll();
  spriteTemplates.DeleteAll();
}

void nxLibrary::SetArchive(nxZipArchive* zip) {
  // Resetting to the archive already held would delete it.
  if (zip != archive.get()) archive.reset(zip);
}
