#include "media/sndloader.h"

#include <new>

#include "media/sounddata.h"
#include "system/iface/systeminterface.h"
#include "util/ptrarray.h"

// Created at the first registration (before main) and never freed.
static nxPtrArray *soundLoaders = nullptr;

void nxSoundLoaderRegistry::Register(nxSoundFormatLoader *loader)
{
  if (!soundLoaders)
    soundLoaders = new (std::nothrow) nxPtrArray(8, 8);
  if (soundLoaders)
    soundLoaders->Push(loader);
}

int nxSoundLoaderRegistry::GetLoaderCount() { return soundLoaders ? soundLoaders->Length() : 0; }

nxSoundFormatLoader *nxSoundLoaderRegistry::GetLoader(int index)
{
  if (index < 0 || index >= GetLoaderCount())
    return nullptr;
  return static_cast<nxSoundFormatLoader *>(soundLoaders->Get(index));
}

nxSoundData *nxSoundLoaderRegistry::Load(const unsigned char *data, size_t size)
{
  if (!data)
    return nullptr;
  for (int i = 0; i < GetLoaderCount(); i++)
  {
    nxSoundData *sound = GetLoader(i)->Load(data, size);
    if (sound)
      return sound;
  }
  return nullptr;
}

nxSoundData *nxSoundLoaderRegistry::LoadFile(FILE *file)
{
  if (!file || std::fseek(file, 0, SEEK_END) != 0)
    return nullptr;
  const long size = std::ftell(file);
  if (size < 0 || std::fseek(file, 0, SEEK_SET) != 0)
    return nullptr;
  unsigned char *buffer = new (std::nothrow) unsigned char[size_t(size) + 1];
  if (!buffer)
    return nullptr;
  // A file that cannot be read in full is not handed to the loaders half-read.
  nxSoundData *sound = nullptr;
  if (std::fread(buffer, 1, size_t(size), file) == size_t(size))
    sound = Load(buffer, size_t(size));
  delete[] buffer;
  return sound;
}

nxSoundData *nxSoundLoaderRegistry::LoadNamedFile(nxSystemInterface *system, const char *name)
{
  if (!system || !name)
    return nullptr;
  FILE *file = nullptr;
  system->FOpen(name, "rb", &file);
  if (!file)
    return nullptr;
  nxSoundData *sound = LoadFile(file);
  system->FClose(file);
  return sound;
}

// Each loader object is built on first use, so registration from other static initialisers
// finds it ready; the exit handlers destroy it.
#define NX_SOUND_LOADER_REGISTRATION(function, Loader)                                            \
  void function()                                                                                 \
  {                                                                                               \
    static bool registered = false;                                                               \
    if (registered)                                                                               \
      return;                                                                                     \
    registered = true;                                                                            \
    static Loader loader;                                                                         \
    nxSoundLoaderRegistry::Register(&loader);                                                     \
  }

NX_SOUND_LOADER_REGISTRATION(nxRegisterAiffSoundLoader, nxAiffSoundLoader)
NX_SOUND_LOADER_REGISTRATION(nxRegisterAuSoundLoader, nxAuSoundLoader)
NX_SOUND_LOADER_REGISTRATION(nxRegisterWavSoundLoader, nxWavSoundLoader)
NX_SOUND_LOADER_REGISTRATION(nxRegisterIffSoundLoader, nxIffSoundLoader)

void nxRegisterSoundLoaders()
{
  nxRegisterAiffSoundLoader();
  nxRegisterAuSoundLoader();
  nxRegisterWavSoundLoader();
  nxRegisterIffSoundLoader();
}

// Every program that loads sounds links this file, and with it the loaders, which register
// here before main.
static const struct nxSoundLoaderStartup
{
  nxSoundLoaderStartup() { nxRegisterSoundLoaders(); }
} soundLoaderStartup;
