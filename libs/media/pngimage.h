// PNG images, decoded by libpng.
#ifndef NX_MEDIA_PNGIMAGE_H
#define NX_MEDIA_PNGIMAGE_H

#include "media/imgloader.h"
#include "media/rgbimage.h"

class nxPngImage : public nxRGBImage {
 public:
  nxPngImage() : cursor(nullptr), remaining(0) {}
  void Decode(const unsigned char* data, size_t size);

  // Where libpng's read callback takes the next bytes from.
  const unsigned char* cursor;
  size_t remaining;
};

class nxPngImageLoader : public nxImageFormatLoader {
 public:
  nxRGBImage* Load(const unsigned char* data, size_t size) override;
  const char* GetName() const override { return "PNG"; }
  const char* GetDescription() const override { return "Portable Network Graphics"; }
};

#endif
