#include "media/tgaimage.h"

#include <algorithm>
#include <vector>

#include "media/bytereader.h"
#include "media/loaderlist.h"

namespace {

const int kColorMapEntries = 16384;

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

// The image pixel of a value read by ReadValue; false for a colour index outside the map.
bool PixelOf(const TgaPixel& p, const nxRGBPixel* map, nxRGBPixel* dst) {
  if (!map) {
    *dst = nxRGBPixel{p.red, p.green, p.blue, 0};
    return true;
  }
  if (p.index >= uint32_t(kColorMapEntries)) return false;
  *dst = map[p.index];
  return true;
}

// Converts n stored pixel values that lie wholly in the data, as ReadValue and PixelOf would
// one by one; false at the first colour index outside the map, the pixels before it written.
bool ConvertPixels(const uint8_t* src, int n, int bits, const nxRGBPixel* map, nxRGBPixel* dst) {
  if (map) {
    if (bits == 8) {
      // Eight-bit indices always lie inside the map.
      for (int i = 0; i < n; i++) dst[i] = map[src[i]];
      return true;
    }
    for (int i = 0; i < n; i++, src += 2) {
      const uint32_t index = uint32_t(src[0]) | uint32_t(src[1]) << 8;
      if (index >= uint32_t(kColorMapEntries)) return false;
      dst[i] = map[index];
    }
    return true;
  }
  switch (bits) {
  case 8:
    for (int i = 0; i < n; i++) dst[i] = nxRGBPixel{src[i], src[i], src[i], 0};
    break;
  case 15:
  case 16:
    for (int i = 0; i < n; i++, src += 2) {
      const uint32_t v = uint32_t(src[0]) | uint32_t(src[1]) << 8;
      dst[i] = nxRGBPixel{uint8_t((v >> 10) & 31), uint8_t((v >> 5) & 31), uint8_t(v & 31), 0};
    }
    break;
  case 24:
    for (int i = 0; i < n; i++, src += 3) dst[i] = nxRGBPixel{src[2], src[1], src[0], 0};
    break;
  case 32:
    for (int i = 0; i < n; i++, src += 4) dst[i] = nxRGBPixel{src[2], src[1], src[0], 0};
    break;
  default: break;
  }
  return true;
}

// Reads n pixels through the cursor: in one piece when they lie wholly in the data, else one by
// one, so that a value cut short reads as zeros (and sets the overrun flag) as it always has.
bool ReadPixels(nxByteReader& in, int n, int bits, const nxRGBPixel* map, nxRGBPixel* dst) {
  const size_t bytes = size_t(n) * size_t(BytesOf(bits));
  if (in.Has(bytes)) {
    const bool ok = ConvertPixels(in.Here(), n, bits, map, dst);
    in.Skip(bytes);
    return ok;
  }
  TgaPixel p;
  for (int i = 0; i < n; i++) {
    ReadValue(in, bits, p);
    if (!PixelOf(p, map, dst + i)) return false;
  }
  return true;
}

}  // namespace

void nxTgaImage::Decode(const unsigned char* data, size_t size) {
  const size_t headerSize = 18;
  if (size < headerSize) {
    status = kImageWrongFormat;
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
    status = kImageWrongFormat;
    return;
  }
  // Mapped pixels are indices into the colour map, of 8 or 16 bits.
  const bool mappedDepth = depth == 8 || depth == 16;
  if (mapped ? (colorMapType != 1 || !ValidDepth(mapEntryBits) || !mappedDepth)
             : !ValidDepth(depth)) {
    status = kImageCorrupt;
    return;
  }
  in.Skip(size_t(idLength));

  // Only colour-mapped images look into the table, and they always come with a map.
  std::vector<nxRGBPixel> colorMap;
  if (colorMapType != 0) {
    colorMap.assign(kColorMapEntries, nxRGBPixel{0, 0, 0, 0});
    const int mapEnd = mapFirst + mapLength;
    if (mapEnd + 1 > kColorMapEntries - 1) {
      status = kImageCorrupt;
      return;
    }
    TgaPixel entry;
    for (int i = mapFirst; i < mapEnd; i++) {
      ReadValue(in, mapEntryBits, entry);
      colorMap[size_t(i)] = nxRGBPixel{entry.red, entry.green, entry.blue, 0};
    }
  }
  if (in.Overrun() || w == 0 || h == 0) {
    status = kImageCorrupt;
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
    status = kImageCorrupt;
    return;
  }

  const int interleave = (descriptor >> 6) & 3;
  const int rowStep = interleave == 1 ? 2 : interleave == 2 ? 4 : 1;
  const bool topLeft = (descriptor & 0x20) != 0;
  const nxRGBPixel* const map = mapped ? colorMap.data() : nullptr;
  nxRGBPixel runPixel{0, 0, 0, 0};
  int packetLeft = 0;  // pixels of the current run-length packet still to come
  bool run = false;
  int row = 0, start = 0;
  for (int k = 0; k < h; k++) {
    nxRGBPixel* const dst = image + size_t(topLeft ? row : h - 1 - row) * size_t(w);
    bool ok = true;
    if (!rle) ok = ReadPixels(in, w, depth, map, dst);
    // Packets run on across the ends of rows.
    for (int x = 0; ok && rle && x < w;) {
      if (packetLeft == 0) {
        const uint8_t header = in.U8();
        run = (header & 0x80) != 0;
        packetLeft = (header & 0x7F) + 1;
        if (run) {
          TgaPixel value;
          ReadValue(in, depth, value);
          ok = PixelOf(value, map, &runPixel);
          if (!ok) break;
        }
      }
      const int n = packetLeft < w - x ? packetLeft : w - x;
      if (run) std::fill(dst + x, dst + x + n, runPixel);
      else ok = ReadPixels(in, n, depth, map, dst + x);
      x += n;
      packetLeft -= n;
    }
    if (!ok) {
      status = kImageCorrupt;
      return;
    }
    if (in.Overrun()) {
      status = kImageCorrupt;
      return;
    }
    row += rowStep;
    while (row >= h && start + 1 < rowStep) row = ++start;
    if (row >= h) row = 0;
  }
}

nxRGBImage* nxTgaImageLoader::Load(const unsigned char* data, size_t size) {
  return nxDecodeImage<nxTgaImage>(data, size, GetMaxPixels());
}

void nxRegisterTgaImageLoader() { nxRegisterLoaderOnce<nxTgaImageLoader, nxImageLoaderRegistry>(); }
