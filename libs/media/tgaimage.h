// TARGA images: colour-mapped, true-colour and grey, plain or run-length coded.
#ifndef NX_MEDIA_TGAIMAGE_H
#define NX_MEDIA_TGAIMAGE_H

#include "media/imgloader.h"
#include "media/rgbimage.h"

class nxTgaImage : public nxRGBImage {
 public:
  // Reports failure only through status; one found among the pixels comes after SetSize, so the
  // image then keeps its size and the rows already written.
  void Decode(const unsigned char* data, size_t size);
};

class nxTgaImageLoader : public nxImageFormatLoader {
 public:
  nxRGBImage* Load(const unsigned char* data, size_t size) override;
  const char* GetName() const override { return "TARGA"; }
  const char* GetDescription() const override { return "TARGA image format"; }
};

#endif
