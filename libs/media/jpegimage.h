// JPEG images, decoded by libjpeg.
#ifndef NX_MEDIA_JPEGIMAGE_H
#define NX_MEDIA_JPEGIMAGE_H

#include "media/imgloader.h"
#include "media/rgbimage.h"

class nxJpegImage : public nxRGBImage {
 public:
  void Decode(const unsigned char* data, size_t size);
  // libjpeg's text of the fatal error that ended the last Decode; empty when none did.
  const char* GetErrorText() const { return errorText; }

 private:
  char errorText[256] = {};
};

class nxJpegImageLoader : public nxImageFormatLoader {
 public:
  nxRGBImage* Load(const unsigned char* data, size_t size) override;
  const char* GetName() const override { return "JPEG"; }
  const char* GetDescription() const override { return "JPEG image format"; }
};

#endif
