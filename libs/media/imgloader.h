// Image format loaders and the process-wide registry that asks them in turn.
#ifndef NX_MEDIA_IMGLOADER_H
#define NX_MEDIA_IMGLOADER_H

#include <cstddef>
#include <cstdio>
#include <memory>
#include <new>

#include "media/rgbimage.h"

class nxSystemInterface;

// One static instance per format.
class nxImageFormatLoader {
 public:
  // A new image (reference count 0), possibly with the corrupt status bit set, or null when the
  // data are not in this format. The data are only read during the call.
  virtual nxRGBImage* Load(const unsigned char* data, size_t size) = 0;
  virtual ~nxImageFormatLoader() {}
  virtual const char* GetName() const = 0;
  virtual const char* GetDescription() const = 0;

  // The largest image (pixels, spare row and column included) that this loader decodes; larger
  // ones are refused as a SetSize beyond it is. kImageMaxPixels unless lowered, as a fuzz
  // harness does so that huge canvases declared by a few bytes are not filled on every input.
  int64_t GetMaxPixels() const { return maxPixels; }
  void SetMaxPixels(int64_t pixels) { maxPixels = pixels; }

 private:
  int64_t maxPixels = kImageMaxPixels;
};

// A loader's Load: a new Image of at most maxPixels decoded from the data, or null when the data
// are not in its format (or memory runs out).
template <class Image>
nxRGBImage* nxDecodeImage(const unsigned char* data, size_t size, int64_t maxPixels) {
  std::unique_ptr<Image> image(new (std::nothrow) Image);
  if (!image) return nullptr;
  image->SetMaxPixels(maxPixels);
  image->Decode(data, size);
  if (image->GetStatus() & kImageWrongFormat) return nullptr;
  return image.release();
}

class nxImageLoaderRegistry {
 public:
  static void Register(nxImageFormatLoader* loader);
  // The first image that a loader, asked in registration order, returns; null when all refuse.
  static nxRGBImage* Load(const unsigned char* data, size_t size);
  // Reads the whole open file and loads it; null when it cannot be read.
  static nxRGBImage* LoadFile(FILE* file);
  // Opens the file through the system interface; null when it cannot be opened.
  static nxRGBImage* LoadNamedFile(nxSystemInterface* system, const char* name);

  static int GetLoaderCount();
  static nxImageFormatLoader* GetLoader(int index);
};

// Registers the format loaders once each, in the order GIF, PNG, JPEG, TARGA, BMP. It runs
// before main in every program that loads images; calling it again does nothing.
void nxRegisterImageLoaders();

// The once-only registration of each format.
void nxRegisterGifImageLoader();
void nxRegisterPngImageLoader();
void nxRegisterJpegImageLoader();
void nxRegisterTgaImageLoader();
void nxRegisterBmpImageLoader();

#endif
