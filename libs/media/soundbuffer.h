// A sound held as a child object, named by its own name child, so that a world can carry the
// sounds it loaded and programs find them by name.
#ifndef NX_MEDIA_SOUNDBUFFER_H
#define NX_MEDIA_SOUNDBUFFER_H

#include <memory>

#include "util/object.h"

class nxSoundData;

class nxSoundBufferObject : public nxObject {
  NX_OBJECT_TYPE(nxSoundBufferObject, nxObject)

 public:
  // Takes the sound data over.
  explicit nxSoundBufferObject(nxSoundData* data);
  ~nxSoundBufferObject() override;

  nxSoundData* GetSoundData() const { return data.get(); }

  // The data of the first sound child of object named exactly name (case included), or null.
  static nxSoundData* FindSound(const nxObject* object, const char* name);

 private:
  std::unique_ptr<nxSoundData> data;
};

#endif
