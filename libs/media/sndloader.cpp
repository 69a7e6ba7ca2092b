/*
 * Keeps the program's one list of sound loaders and passes the registry's calls on to it. A static
 * object fills the list before main, and a load then tries the loaders in list order until one
 * returns a sound. Registration takes no lock.
 */
#include "media/sndloader.h"

#include "media/loaderlist.h"
#include "media/sounddata.h"

static nxLoaderList<nxSoundFormatLoader, nxSoundData> soundLoaders;

void nxSoundLoaderRegistry::Register(nxSoundFormatLoader* loader) { soundLoaders.Register(loader); }

int nxSoundLoaderRegistry::GetLoaderCount() { return soundLoaders.Count(); }

nxSoundFormatLoader* nxSoundLoaderRegistry::GetLoader(int index) { return soundLoaders.Get(index); }

nxSoundData* nxSoundLoaderRegistry::Load(const unsigned char* data, size_t size) {
  return soundLoaders.Load(data, size);
}

nxSoundData* nxSoundLoaderRegistry::LoadFile(FILE* file) { return soundLoaders.LoadFile(file); }

nxSoundData* nxSoundLoaderRegistry::LoadNamedFile(nxSystemInterface* system, const char* name) {
  return soundLoaders.LoadNamedFile(system, name);
}

void nxRegisterAiffSoundLoader() {
  nxRegisterLoaderOnce<nxAiffSoundLoader, nxSoundLoaderRegistry>();
}
void nxRegisterAuSoundLoader() { nxRegisterLoaderOnce<nxAuSoundLoader, nxSoundLoaderRegistry>(); }
void nxRegisterWavSoundLoader() { nxRegisterLoaderOnce<nxWavSoundLoader, nxSoundLoaderRegistry>(); }
void nxRegisterIffSoundLoader() { nxRegisterLoaderOnce<nxIffSoundLoader, nxSoundLoaderRegistry>(); }

void nxRegisterSoundLoaders() {
  nxRegisterAiffSoundLoader();
  nxRegisterAuSoundLoader();
  nxRegisterWavSoundLoader();
  nxRegisterIffSoundLoader();
}

// Every program that loads sounds links this file, and with it the loaders, which register
// here before main.
static const struct nxSoundLoaderStartup {
  // A format registered earlier by another static initialiser keeps its earlier place in the list,
  // because the once-only flag of its loader type makes this second attempt do nothing.
  nxSoundLoaderStartup() { nxRegisterSoundLoaders(); }
} kSoundLoaderStartup;
