#include "media/bmpimage.h"

#include <cstring>

#include "media/bytereader.h"
#include "media/loaderlist.h"

const char *nxBmpImage::GetStatusText() const
{
  if (status & NX_IMAGE_WRONG_FORMAT)
    return "not a supported BMP format file";
  return "image successfully read";
}

void nxBmpImage::Decode(const unsigned char *data, size_t size)
{
  status = NX_IMAGE_WRONG_FORMAT;
  const size_t headerSize = 54;
  const size_t paletteStart = 54;
  if (size < headerSize || data[0] != 'B' || data[1] != 'M')
    return;
  nxByteReader in(data, size);
  in.Seek(10);
  const uint32_t dataOffset = in.U32LE();
  const uint32_t infoSize = in.U32LE();
  const int32_t w = int32_t(in.U32LE());
  const int32_t h = int32_t(in.U32LE());
  in.Skip(2); // planes
  const int bits = in.U16LE();
  const uint32_t compression = in.U32LE();
  in.Seek(46);
  const uint32_t usedColors = in.U32LE();
  const uint32_t importantColors = in.U32LE();
  if (infoSize != 40 || compression != 0)
    return;
  // Bottom-up order is not undone and rows are read back to back, so only positive sizes
  // whose pixels the file holds in full are taken.
  if (w <= 0 || h <= 0)
    return;
  int bytesPerPixel;
  if (bits == 8)
  {
    if (usedColors == 0 || importantColors == 0)
      return;
    bytesPerPixel = 1;
  }
  else if (bits == 24)
  {
    if (usedColors != 0 || importantColors != 0)
      return;
    bytesPerPixel = 3;
  }
  else
    return;
  const uint64_t pixelCount = uint64_t(w) * uint64_t(h);
  if (dataOffset > size || pixelCount * bytesPerPixel > size - dataOffset)
    return;
  if (!SetSize(w, h))
    return;

  const unsigned char *src = data + dataOffset;
  nxRGBPixel *dst = image;
  for (uint64_t i = 0; i < pixelCount; i++, dst++)
  {
    if (bytesPerPixel == 1)
    {
      const size_t entry = paletteStart + size_t(*src++) * 4;
      if (entry + 3 > size)
        return; // a colour index beyond the file: not a usable bitmap
      dst->red = data[entry + 2];
      dst->green = data[entry + 1];
      dst->blue = data[entry];
    }
    else
    {
      dst->blue = src[0];
      dst->green = src[1];
      dst->red = src[2];
      src += 3;
    }
  }
  status = 0;
}

nxRGBImage *nxBmpImageLoader::Load(const unsigned char *data, size_t size)
{
  return nxDecodeImage<nxBmpImage>(data, size);
}

void nxRegisterBmpImageLoader()
{
  nxRegisterLoaderOnce<nxBmpImageLoader, nxImageLoaderRegistry>();
}
