// GIF87a and GIF89a images, decoded by our own LZW decoder.
#ifndef NX_MEDIA_GIFIMAGE_H
#define NX_MEDIA_GIFIMAGE_H

#include "media/imgloader.h"
#include "media/rgbimage.h"

// Status values of a GIF decode (the kind of damage sits in the bits above bit 1).
enum {
  kGifNotGif = 1,
  kGifCorrupt = 2,
  kGifBadExtension = 6,
  kGifStringOverflow = 10,
  kGifCodeSize = 14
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
