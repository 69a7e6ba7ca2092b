// GIF87a and GIF89a images, decoded by our own LZW decoder.
#ifndef NX_MEDIA_GIFIMAGE_H
#define NX_MEDIA_GIFIMAGE_H

#include "media/imgloader.h"
#include "media/rgbimage.h"

// Status values of a GIF decode (the kind of damage sits in the bits above bit 1).
enum {
  NX_GIF_NOT_GIF = 1,
  NX_GIF_CORRUPT = 2,
  NX_GIF_BAD_EXTENSION = 6,
  NX_GIF_STRING_OVERFLOW = 10,
  NX_GIF_CODE_SIZE = 14
};

class nxGifImage : public nxRGBImage {
 public:
  const char* GetStatusText() const override;
  void Decode(const unsigned char* data, size_t size);
};

class nxGifImageLoader : public nxImageFormatLoader {
 public:
  nxRGBImage* Load(const unsigned char* data, size_t size) override;
  const char* GetName() const override { return "GIF"; }
  const char* GetDescription() const override {
    return "CompuServe Graphics InterChange Format (GIF87a,GIF89a)";
  }
};

#endif
