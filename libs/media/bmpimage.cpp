#include "media/bmpimage.h"

#include <cstdint>
#include <cstring>

#include "media/bytereader.h"
#include "media/loaderlist.h"

const char* nxBmpImage::GetStatusText() const {
  if (status & kImageWrongFormat) return "not a supported BMP format file";
  return "image successfully read";
}

void nxBmpImage::Decode(const unsigned char* data, size_t size) {
  status = kImageWrongFormat;
  const size_t headerSize = 54;
  const size_t paletteStart = 54;
  if (size < headerSize || data[0] != 'B' || data[1] != 'M') return;
  nxByteReader in(data, size);
  in.Seek(10);
  const uint32_t dataOffset = in.U32LE();
  const uint32_t infoSize = in.U32LE();
  const int32_t w = int32_t(in.U32LE());
  const int32_t h = int32_t(in.U32LE());
  in.Skip(2);  // planes
  const int bits = in.U16LE();
  const uint32_t compression = in.U32LE();
  in.Seek(46);
  const uint32_t usedColors = in.U32LE();
  const uint32_t importantColors = in.U32LE();
  if (infoSize != 40 || compression != 0) return;
  // A negative height marks rows stored top-down; otherwise the first row in the file is the
  // picture's bottom row.
  if (w <= 0 || h == 0 || h == INT32_MIN) return;
  const bool topDown = h < 0;
  const int32_t rows = topDown ? -h : h;
  int bytesPerPixel;
  if (bits == 8) {
    if (usedColors == 0 || importantColors == 0) return;
    bytesPerPixel = 1;
  } else if (bits == 24) {
    if (usedColors != 0 || importantColors != 0) return;
    bytesPerPixel = 3;
  } else return;
  // Each row is padded to a multiple of four bytes; the padding after the last row may be
  // missing without losing a pixel.
  const uint64_t rowBytes = uint64_t(w) * uint64_t(bytesPerPixel);
  const uint64_t stride = (rowBytes + 3) & ~uint64_t(3);
  if (dataOffset > size || stride * uint64_t(rows - 1) + rowBytes > size - dataOffset) return;
  if (!SetSize(w, rows)) return;

  for (int32_t y = 0; y < rows; y++) {
    const unsigned char* src = data + dataOffset + size_t(stride) * size_t(y);
    nxRGBPixel* dst = image + size_t(topDown ? y : rows - 1 - y) * size_t(w);
    for (int32_t x = 0; x < w; x++, dst++) {
      if (bytesPerPixel == 1) {
        const size_t entry = paletteStart + size_t(*src++) * 4;
        if (entry + 3 > size) return;  // a colour index beyond the file: not a usable bitmap
        dst->red = data[entry + 2];
        dst->green = data[entry + 1];
        dst->blue = data[entry];
      } else {
        dst->blue = src[0];
        dst->green = src[1];
        dst->red = src[2];
        src += 3;
      }
    }
  }
  status = 0;
}

nxRGBImage* nxBmpImageLoader::Load(const unsigned char* data, size_t size) {
  return nxDecodeImage<nxBmpImage>(data, size, GetMaxPixels());
}

void nxRegisterBmpImageLoader() { nxRegisterLoaderOnce<nxBmpImageLoader, nxImageLoaderRegistry>(); }
