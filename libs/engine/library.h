// A library: a named set of thing and sprite templates that a world searches after its own,
// with the archive its images and sounds come from.
#ifndef NX_ENGINE_LIBRARY_H
#define NX_ENGINE_LIBRARY_H

#include <memory>

#include "engine/namedobjvector.h"
#include "util/object.h"

class nxZipArchive;

class nxLibrary : public nxObject {
  NX_OBJECT_TYPE(nxLibrary, nxObject)

  nxLibrary();
  nxLibrary(const nxLibrary&) = delete;
  nxLibrary& operator=(const nxLibrary&) = delete;
  ~nxLibrary() override;

  // Deletes every thing and sprite template; the archive stays.
  void Clear();

  nxZipArchive* GetArchive() const { return archive.get(); }
  // The library owns the archive from now on; an archive it held before is deleted.
  void SetArchive(nxZipArchive* zip);

  nxNamedObjVector thingTemplates{8, 16};
  nxNamedObjVector spriteTemplates{8, 16};

 private:
  std::unique_ptr<nxZipArchive> archive;
};

#endif
