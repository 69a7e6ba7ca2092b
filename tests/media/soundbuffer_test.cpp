#include "media/soundbuffer.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "media/sounddata.h"
#include "util/nameobject.h"

namespace {

nxSoundData* Sound(int frequency) {
  return new nxSoundData(frequency, false, false, false, 1, std::malloc(1));
}

nxSoundBufferObject* Named(const char* name, nxSoundData* data) {
  nxSoundBufferObject* holder = new nxSoundBufferObject(data);
  nxNameObject::AddName(holder, name);
  return holder;
}

}  // namespace

TEST(SoundBufferObject, ClassIdentity) {
  nxSoundBufferObject holder(Sound(1));
  EXPECT_STREQ(holder.GetClassName(), "nxSoundBufferObject");
  EXPECT_TRUE(holder.GetType().IsA(nxObject::Type()));
  EXPECT_EQ(holder.GetType(), nxSoundBufferObject::Type());
  EXPECT_EQ(holder.GetSoundData()->GetFrequency(), 1);
}

// The world owns its sound holders, which own their data: deleting the world frees all of it
// (the sanitizer reports anything left).
TEST(SoundBufferObject, FindSoundByExactName) {
  nxObject* world = new nxObject;
  nxSoundData* boom = Sound(11025);
  nxSoundData* whoosh = Sound(22050);
  world->ObjAdd(new nxObject);  // an unrelated child
  world->ObjAdd(Named("boom.wav", boom));
  world->ObjAdd(Named("whoosh.wav", whoosh));
  world->ObjAdd(Named("boom.wav", Sound(44100)));       // a later duplicate is not found first
  world->ObjAdd(new nxSoundBufferObject(Sound(8000)));  // without a name

  EXPECT_EQ(nxSoundBufferObject::FindSound(world, "boom.wav"), boom);
  EXPECT_EQ(nxSoundBufferObject::FindSound(world, "whoosh.wav"), whoosh);
  EXPECT_EQ(nxSoundBufferObject::FindSound(world, "BOOM.WAV"), nullptr);
  EXPECT_EQ(nxSoundBufferObject::FindSound(world, "boom"), nullptr);
  EXPECT_EQ(nxSoundBufferObject::FindSound(world, nullptr), nullptr);

  nxObject empty;
  EXPECT_EQ(nxSoundBufferObject::FindSound(&empty, "boom.wav"), nullptr);
  delete world;
}
