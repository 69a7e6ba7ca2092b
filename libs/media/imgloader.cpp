#include "media/imgloader.h"

#include <new>

#include "media/rgbimage.h"
#include "system/iface/systeminterface.h"
#include "util/ptrarray.h"

// Created at the first registration (before main) and never freed.
static nxPtrArray *imageLoaders = nullptr;

void nxImageLoaderRegistry::Register(nxImageFormatLoader *loader)
{
  if (!imageLoaders)
    imageLoaders = new (std::nothrow) nxPtrArray(8, 8);
  if (imageLoaders)
    imageLoaders->Push(loader);
}

int nxImageLoaderRegistry::GetLoaderCount() { return imageLoaders ? imageLoaders->Length() : 0; }

nxImageFormatLoader *nxImageLoaderRegistry::GetLoader(int index)
{
  if (index < 0 || index >= GetLoaderCount())
    return nullptr;
  return static_cast<nxImageFormatLoader *>(imageLoaders->Get(index));
}

nxRGBImage *nxImageLoaderRegistry::Load(const unsigned char *data, size_t size)
{
  if (!data)
    return nullptr;
  for (int i = 0; i < GetLoaderCount(); i++)
  {
    nxRGBImage *image = GetLoader(i)->Load(data, size);
    if (image)
      return image;
  }
  return nullptr;
}

nxRGBImage *nxImageLoaderRegistry::LoadFile(FILE *file)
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
  nxRGBImage *image = nullptr;
  if (std::fread(buffer, 1, size_t(size), file) == size_t(size))
    image = Load(buffer, size_t(size));
  delete[] buffer;
  return image;
}

nxRGBImage *nxImageLoaderRegistry::LoadNamedFile(nxSystemInterface *system, const char *name)
{
  if (!system || !name)
    return nullptr;
  FILE *file = nullptr;
  system->FOpen(name, "rb", &file);
  if (!file)
    return nullptr;
  nxRGBImage *image = LoadFile(file);
  system->FClose(file);
  return image;
}

void nxRegisterImageLoaders()
{
  nxRegisterGifImageLoader();
  nxRegisterPngImageLoader();
  nxRegisterJpegImageLoader();
  nxRegisterTgaImageLoader();
  nxRegisterBmpImageLoader();
}

// Every program that loads images links this file, and with it the loaders, which register
// here before main.
static const struct nxImageLoaderStartup
{
  nxImageLoaderStartup() { nxRegisterImageLoaders(); }
} imageLoaderStartup;
