/*
 * Owns sound data through a child object and finds it by name; what FindSound returns still
 * belongs to that child.
 */
#include "media/soundbuffer.h"

#include <cstring>

#include "media/sounddata.h"
#include "util/nameobject.h"

nxSoundBufferObject::nxSoundBufferObject(nxSoundData* data) : data(data) {}

// Defined here because deleting the data needs the full nxSoundData type, which the header only
// declares.
nxSoundBufferObject::~nxSoundBufferObject() = default;

nxSoundData* nxSoundBufferObject::FindSound(const nxObject* object, const char* name) {
  if (!object || !name) return nullptr;
  for (nxObjIterator it = object->GetObjIterator(Type()); !it.IsFinished(); it.Next()) {
    const char* soundName = nxNameObject::GetName(it.Get());
    if (soundName && std::strcmp(soundName, name) == 0)
      return static_cast<nxSoundBufferObject*>(it.Get())->GetSoundData();
  }
  return nullptr;
}
