/*
 * Keeps the process-wide list of image loaders and forwards the registry's static calls to it. A
 * static object at the end of the file fills the list during start-up, before main.
 */
#include "media/imgloader.h"

#include "media/loaderlist.h"
#include "media/rgbimage.h"

// Must stay above kImageLoaderStartup: statics in one file are initialised in order of definition,
// and that object's constructor already adds to this list.
static nxLoaderList<nxImageFormatLoader, nxRGBImage> imageLoaders;

void nxImageLoaderRegistry::Register(nxImageFormatLoader* loader) { imageLoaders.Register(loader); }

int nxImageLoaderRegistry::GetLoaderCount() { return imageLoaders.Count(); }

nxImageFormatLoader* nxImageLoaderRegistry::GetLoader(int index) { return imageLoaders.Get(index); }

nxRGBImage* nxImageLoaderRegistry::Load(const unsigned char* data, size_t size) {
  return imageLoaders.Load(data, size);
}

nxRGBImage* nxImageLoaderRegistry::LoadFile(FILE* file) { return imageLoaders.LoadFile(file); }

nxRGBImage* nxImageLoaderRegistry::LoadNamedFile(nxSystemInterface* system, const char* name) {
  return imageLoaders.LoadNamedFile(system, name);
}

void nxRegisterImageLoaders() {
  // The order of these calls is the order in which the loaders are asked.
  nxRegisterGifImageLoader();
  nxRegisterPngImageLoader();
  nxRegisterJpegImageLoader();
  nxRegisterTgaImageLoader();
  nxRegisterBmpImageLoader();
}

// Every program that loads images links this file, and with it the loaders, which register
// here before main.
static const struct nxImageLoaderStartup {
  nxImageLoaderStartup() { nxRegisterImageLoaders(); }
} kImageLoaderStartup;
