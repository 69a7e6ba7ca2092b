#include "media/gifimage.h"

#include <cstring>
#include <vector>

#include "media/bytereader.h"
#include "media/loaderlist.h"

namespace {

const int kMaxCodeBits = 12;
const int kTableSize = 1 << kMaxCodeBits;
// Long enough for the longest string the code table can hold (a code's string has at most
// one character more than the codes below it), so only a looping table overflows it.
const int kStackSize = kTableSize + 1;

// LZW codes taken least significant bit first from the image's data sub-blocks, which are
// gathered into one run of bytes beforehand.
class CodeReader {
 public:
  explicit CodeReader(const std::vector<unsigned char>& bytes) : bytes(bytes), bitPos(0) {}

  // False once a code would need bits beyond the data.
  bool Read(int codeSize, int* code) {
    const size_t totalBits = bytes.size() * 8;
    if (bitPos + size_t(codeSize) > totalBits) return false;
    const size_t byte = bitPos >> 3;
    uint32_t window = 0;
    for (size_t i = 0; i < 3 && byte + i < bytes.size(); i++)
      window |= uint32_t(bytes[byte + i]) << (8 * i);
    *code = int((window >> (bitPos & 7)) & ((1u << codeSize) - 1));
    bitPos += size_t(codeSize);
    return true;
  }

 private:
  const std::vector<unsigned char>& bytes;
  size_t bitPos;
};

// Where decoded pixels go: rows in order, or the four passes of an interlaced image.
class PixelSink {
 public:
  PixelSink(nxRGBPixel* pixels, int width, int height, bool interlaced)
      : pixels(pixels),
        width(width),
        height(height),
        interlaced(interlaced),
        col(0),
        row(0),
        pass(0) {}

  // True once every pixel of the image has been written.
  bool Full() const { return written >= uint64_t(width) * uint64_t(height); }

  void Put(const unsigned char* rgb) {
    written++;
    nxRGBPixel& p = pixels[row * width + col];
    p.red = rgb[0];
    p.green = rgb[1];
    p.blue = rgb[2];
    p.alpha = 0;
    if (++col < width) return;
    col = 0;
    if (!interlaced) {
      if (++row >= height) row = 0;
      return;
    }
    static const int passStart[4] = {0, 4, 2, 1};
    static const int passStep[4] = {8, 8, 4, 2};
    row += passStep[pass];
    while (row >= height) {
      if (++pass == 4) {
        pass = 0;
        row = 0;
        break;
      }
      row = passStart[pass];
    }
  }

 private:
  nxRGBPixel* pixels;
  int width, height;
  bool interlaced;
  int col, row, pass;
  uint64_t written = 0;
};

// Skips data sub-blocks up to their zero length byte; false when the data end first.
bool SkipSubBlocks(nxByteReader& in) {
  for (;;) {
    const uint8_t length = in.U8();
    if (in.Overrun()) return false;
    if (length == 0) return true;
    in.Skip(length);
  }
}

// A colour table of 2^(size + 1) entries, size being the low three bits of the flags; returns
// the mask that keeps indices inside it.
int ReadColorTable(nxByteReader& in, const uint8_t flags, unsigned char palette[256][3]) {
  const int entries = 1 << ((flags & 7) + 1);
  for (int i = 0; i < entries; i++)
    for (int c = 0; c < 3; c++) palette[i][c] = in.U8();
  return entries - 1;
}

// What the header and the blocks before the image data tell the LZW decoder.
struct GifFrame {
  unsigned char palette[256][3] = {};
  int colorMask = 0;  // without a colour table every pixel takes entry 0
  bool interlaced = false;
  int minCodeSize = 0;
  std::vector<unsigned char> bytes;  // the image's data sub-blocks, gathered
};

// The signature, the logical screen descriptor and the global colour table. Returns the status.
int ReadScreen(const unsigned char* data, size_t size, nxByteReader& in, GifFrame& frame) {
  if (size < 6 || (std::memcmp(data, "GIF87a", 6) != 0 && std::memcmp(data, "GIF89a", 6) != 0))
    return kGifNotGif;
  in.Skip(6 + 4);
  const uint8_t flags = in.U8();
  in.Skip(2);
  if (flags & 0x80) frame.colorMask = ReadColorTable(in, flags, frame.palette);
  return in.Overrun() ? kGifCorrupt : 0;
}

// The extension blocks up to the image descriptor, the descriptor itself (which sizes the
// image) and the image's data sub-blocks. Returns the status.
int ReadImageBlocks(nxByteReader& in, nxRGBImage& image, GifFrame& frame) {
  for (;;) {
    const uint8_t block = in.U8();
    if (in.Overrun()) return kGifCorrupt;
    if (block == 0x2C) break;
    if (block != 0x21) return kGifCorrupt;
    const uint8_t label = in.U8();
    if (label == 0xF9) in.Skip(in.U8());
    else if (label != 0x01 && label != 0xFE && label != 0xFF)
      return in.Overrun() ? kGifCorrupt : kGifBadExtension;
    if (in.Overrun() || !SkipSubBlocks(in)) return kGifCorrupt;
  }

  in.Skip(4);
  const int w = in.U16LE();
  const int h = in.U16LE();
  const uint8_t packed = in.U8();
  frame.interlaced = (packed & 0x40) != 0;
  // A local colour table replaces the global one for this image.
  if (packed & 0x80) frame.colorMask = ReadColorTable(in, packed, frame.palette);
  frame.minCodeSize = in.U8();
  if (in.Overrun() || w == 0 || h == 0) return kGifCorrupt;
  if (frame.minCodeSize + 1 > kMaxCodeBits) return kGifCodeSize;

  // The image data: sub-blocks up to the zero length (or the end of a truncated file).
  for (;;) {
    const size_t length = in.U8();
    if (in.Overrun() || length == 0) break;
    const size_t take = length < in.Left() ? length : in.Left();
    frame.bytes.insert(frame.bytes.end(), in.Here(), in.Here() + take);
    in.Skip(take);
  }
  // Codes too few for the canvas cannot fill it: the file is damaged, and its canvas is not
  // made at all.
  if (int64_t(w) * h > kImageMaxPixelsPerByte * int64_t(frame.bytes.size())) return kGifCorrupt;
  if (!image.SetSize(w, h)) return kGifCorrupt;
  return 0;
}

// The LZW codes of the image data into the image's pixels. Returns the status.
int DecodeLzw(const GifFrame& frame, nxRGBImage& image) {
  std::vector<int> prefix(kTableSize, 0), suffix(kTableSize, 0), stack(kStackSize, 0);
  CodeReader reader(frame.bytes);
  PixelSink sink(image.GetImageData(), image.GetWidth(), image.GetHeight(), frame.interlaced);
  const int minCodeSize = frame.minCodeSize;
  const int colorMask = frame.colorMask;
  const int clear = 1 << minCodeSize;
  const int end = clear + 1;
  int codeSize = minCodeSize + 1;
  int limit = 1 << codeSize;
  int nextFree = clear + 2;
  int prev = -1;  // no string yet: after a clear code the next code must be a root
  int first = 0;

  for (;;) {
    int c;
    if (!reader.Read(codeSize, &c)) return kGifCorrupt;
    if (c == end) {
      // An end code before the last pixel leaves part of the image unwritten.
      return sink.Full() ? 0 : kGifCorrupt;
    }
    if (c == clear) {
      codeSize = minCodeSize + 1;
      limit = 1 << codeSize;
      nextFree = clear + 2;
      prev = -1;
      continue;
    }
    if (prev < 0) {
      if (c > clear) return kGifCorrupt;
      sink.Put(frame.palette[c & colorMask]);
      prev = first = c;
      continue;
    }

    int sp = 0;
    int code = c;
    if (c >= nextFree) {
      stack[sp++] = first;
      code = prev;
    }
    while (code >= clear) {
      if (sp == kStackSize) return kGifStringOverflow;
      stack[sp++] = suffix[code];
      code = prefix[code];
    }
    if (sp == kStackSize) return kGifStringOverflow;
    stack[sp++] = code;
    first = code;
    while (sp > 0) sink.Put(frame.palette[stack[--sp] & colorMask]);

    // A full table keeps its codes until the next clear code.
    if (nextFree < kTableSize) {
      prefix[nextFree] = prev;
      suffix[nextFree] = first;
      if (++nextFree == limit && codeSize < kMaxCodeBits) {
        limit *= 2;
        codeSize++;
      }
    }
    prev = c;
  }
}

}  // namespace

const char* nxGifImage::GetStatusText() const {
  if (status & kImageWrongFormat) return "not a GIF file";
  if (!(status & kImageCorrupt)) return "image successfully read";
  switch (status >> 2) {
  case 1: return "invalid GIF89 extension";
  case 2: return "corrupt GIF file: OutCount overflow";
  case 3: return "GIF code size exceeds max of 12";
  default: return "corrupt GIF file";
  }
}

void nxGifImage::Decode(const unsigned char* data, size_t size) {
  nxByteReader in(data, size);
  GifFrame frame;
  status = ReadScreen(data, size, in, frame);
  if (status == 0) status = ReadImageBlocks(in, *this, frame);
  if (status == 0) status = DecodeLzw(frame, *this);
}

nxRGBImage* nxGifImageLoader::Load(const unsigned char* data, size_t size) {
  return nxDecodeImage<nxGifImage>(data, size, GetMaxPixels());
}

void nxRegisterGifImageLoader() { nxRegisterLoaderOnce<nxGifImageLoader, nxImageLoaderRegistry>(); }
