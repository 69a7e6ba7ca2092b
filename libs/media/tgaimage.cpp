#include "media/tgaimage.h"

#include <vector>

#include "media/bytereader.h"
#include "media/loaderlist.h"

namespace {

const int colorMapEntries = 16384;

struct TgaPixel {
  uint8_t red = 0, green = 0, blue = 0;
  uint32_t index = 0;
};

bool ValidDepth(int bits) {
  return bits == 8 || bits == 15 || bits == 16 || bits == 24 || bits == 32;
}

int BytesOf(int bits) {
  switch (bits) {
  case 8: return 1;
  case 15:
  case 16: return 2;
  case 24: return 3;
  case 32: return 4;
  default: return 0;
  }
}

// One pixel value of the given bit size; 15- and 16-bit components keep their 5-bit values.
// Other sizes read nothing and leave the pixel as it was.
void ReadValue(nxByteReader& in, int bits, TgaPixel& p) {
  switch (bits) {
  case 8:
    p.index = in.U8();
    p.red = p.green = p.blue = uint8_t(p.index);
    break;
  case 15:
  case 16: {
    const uint16_t v = in.U16LE();
    p.blue = v & 31;
    p.green = (v >> 5) & 31;
    p.red = (v >> 10) & 31;
    p.index = v;
    break;
  }
  case 24:
  case 32:
    p.blue = in.U8();
    p.green = in.U8();
    p.red = in.U8();
    if (bits == 32) in.U8();
    p.index = 0;
    break;
  default: break;
  }
}

}  // namespace

void nxTgaImage::Decode(const unsigned char* data, size_t size) {
  const size_t headerSize = 18;
  if (size < headerSize) {
    status = NX_IMAGE_WRONG_FORMAT;
    return;
  }
  nxByteReader in(data, size);
  const int idLength = in.U8();
  const int colorMapType = in.U8();
  const int imageType = in.U8();
  const int mapFirst = in.U16LE();
  const int mapLength = in.U16LE();
  const int mapEntryBits = in.U8();
  in.Skip(4);  // origin
  const int w = in.U16LE();
  const int h = in.U16LE();
  const int depth = in.U8();
  const int descriptor = in.U8();

  const bool mapped = imageType == 1 || imageType == 9;
  if (!mapped && imageType != 2 && imageType != 3 && imageType != 10 && imageType != 11) {
    status = NX_IMAGE_WRONG_FORMAT;
    return;
  }
  // Mapped pixels are indices into the colour map, of 8 or 16 bits.
  const bool mappedDepth = depth == 8 || depth == 16;
  if (mapped ? (colorMapType != 1 || !ValidDepth(mapEntryBits) || !mappedDepth)
             : !ValidDepth(depth)) {
    status = NX_IMAGE_CORRUPT;
    return;
  }
  in.Skip(size_t(idLength));

  // Only colour-mapped images look into the table, and they always come with a map.
  std::vector<nxRGBPixel> colorMap;
  if (colorMapType != 0) {
    colorMap.assign(colorMapEntries, nxRGBPixel{0, 0, 0, 0});
    const int mapEnd = mapFirst + mapLength;
    if (mapEnd + 1 > colorMapEntries - 1) {
      status = NX_IMAGE_CORRUPT;
      return;
    }
    TgaPixel entry;
    for (int i = mapFirst; i < mapEnd; i++) {
      ReadValue(in, mapEntryBits, entry);
      colorMap[size_t(i)] = nxRGBPixel{entry.red, entry.green, entry.blue, 0};
    }
  }
  if (in.Overrun() || w == 0 || h == 0) {
    status = NX_IMAGE_CORRUPT;
    return;
  }

  // The pixel data must at least hold what the header promises before anything is allocated:
  // every pixel for plain data, one packet of at most 128 pixels for run-length data. Every
  // pixel depth allowed here costs at least one byte, so no size passes on an empty file.
  const bool rle = imageType >= 9;
  const uint64_t pixels = uint64_t(w) * uint64_t(h);
  const uint64_t pixelBytes = uint64_t(BytesOf(depth));
  const uint64_t needed = rle ? (pixels + 127) / 128 * (1 + pixelBytes) : pixels * pixelBytes;
  if (needed > in.Left() || !SetSize(w, h)) {
    status = NX_IMAGE_CORRUPT;
    return;
  }

  const int interleave = (descriptor >> 6) & 3;
  const int rowStep = interleave == 1 ? 2 : interleave == 2 ? 4 : 1;
  const bool topLeft = (descriptor & 0x20) != 0;
  TgaPixel last;
  int packetLeft = 0;
  bool run = false;
  int row = 0, start = 0;
  for (int k = 0; k < h; k++) {
    nxRGBPixel* dst = image + size_t(topLeft ? row : h - 1 - row) * size_t(w);
    for (int x = 0; x < w; x++, dst++) {
      if (rle) {
        if (packetLeft > 0) {
          packetLeft--;
          if (!run) ReadValue(in, depth, last);
        } else {
          const uint8_t header = in.U8();
          run = (header & 0x80) != 0;
          packetLeft = header & 0x7F;
          ReadValue(in, depth, last);
        }
      } else ReadValue(in, depth, last);
      if (mapped) {
        if (last.index >= uint32_t(colorMapEntries)) {
          status = NX_IMAGE_CORRUPT;
          return;
        }
        *dst = colorMap[last.index];
      } else *dst = nxRGBPixel{last.red, last.green, last.blue, 0};
    }
    if (in.Overrun()) {
      status = NX_IMAGE_CORRUPT;
      return;
    }
    row += rowStep;
    while (row >= h && start + 1 < rowStep) row = ++start;
    if (row >= h) row = 0;
  }
}

nxRGBImage* nxTgaImageLoader::Load(const unsigned char* data, size_t size) {
  return nxDecodeImage<nxTgaImage>(data, size);
}

void nxRegisterTgaImageLoader() { nxRegisterLoaderOnce<nxTgaImageLoader, nxImageLoaderRegistry>(); }
