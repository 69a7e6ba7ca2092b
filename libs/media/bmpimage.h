// Uncompressed Windows bitmaps with 8 or 24 bits per pixel.
#ifndef NX_MEDIA_BMPIMAGE_H
#define NX_MEDIA_BMPIMAGE_H

#include "media/imgloader.h"
#include "media/rgbimage.h"

class nxBmpImage : public nxRGBImage {
 public:
  const char* GetStatusText() const override;
  // Sets the wrong-format status first and clears it only after the last pixel, so each early
  // return, even halfway through the pixels, makes the loader return null.
  void Decode(const unsigned char* data, size_t size);
};

class nxBmpImageLoader : public nxImageFormatLoader {
 public:
  nxRGBImage* Load(const unsigned char* data, size_t size) override;
  const char* GetName() const override { return "BMP"; }
  const char* GetDescription() const override { return "BitMap Image Format"; }
};

#endif
