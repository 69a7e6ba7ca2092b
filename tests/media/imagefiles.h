// Builders of the small image files the media tests decode: BMP and TARGA byte by byte, GIF
// with an LZW encoder of its own, PNG and JPEG through libpng and libjpeg.
#ifndef NX_TESTS_MEDIA_IMAGEFILES_H
#define NX_TESTS_MEDIA_IMAGEFILES_H

#include <gtest/gtest.h>

#include <algorithm>
#include <csetjmp>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include <jpeglib.h>
#include <png.h>
#include <zlib.h>

#include "filebytes.h"
#include "media/rgbimage.h"

// A BMP file to write: its header fields, colour table and pixel bytes.
struct BmpFields {
  int width = 4, height = 2, bits = 24;
  uint32_t used = 0, important = 0, infoSize = 40, compression = 0;
  Bytes palette;  // four bytes per entry: blue, green, red, reserved
  Bytes pixels;
};

inline Bytes MakeBmp(const BmpFields& s) {
  Bytes b;
  PutText(b, "BM");
  const uint32_t offset = uint32_t(54 + s.palette.size());
  Put32LE(b, uint32_t(offset + s.pixels.size()));
  Put32LE(b, 0);
  Put32LE(b, offset);
  Put32LE(b, s.infoSize);
  Put32LE(b, uint32_t(s.width));
  Put32LE(b, uint32_t(s.height));
  Put16LE(b, 1);
  Put16LE(b, s.bits);
  Put32LE(b, s.compression);
  Put32LE(b, uint32_t(s.pixels.size()));
  Put32LE(b, 2835);
  Put32LE(b, 2835);
  Put32LE(b, s.used);
  Put32LE(b, s.important);
  PutBytes(b, s.palette);
  PutBytes(b, s.pixels);
  return b;
}

inline BmpFields BmpTrueColour() {
  BmpFields s;
  for (int i = 0; i < 8; i++) {
    Put8(s.pixels, i);        // blue
    Put8(s.pixels, 100 + i);  // green
    Put8(s.pixels, 200 + i);  // red
  }
  return s;
}

// A TARGA file to write: its header fields, identification, colour map and pixel bytes.
struct TgaFields {
  int imageType = 2, depth = 24, descriptor = 0x20, width = 3, height = 2;
  int mapType = 0, mapFirst = 0, mapLength = 0, mapBits = 0;
  Bytes id, map, pixels;
};

inline Bytes MakeTga(const TgaFields& s) {
  Bytes b;
  Put8(b, uint8_t(s.id.size()));
  Put8(b, s.mapType);
  Put8(b, s.imageType);
  Put16LE(b, s.mapFirst);
  Put16LE(b, s.mapLength);
  Put8(b, s.mapBits);
  Put16LE(b, 0);
  Put16LE(b, 0);
  Put16LE(b, s.width);
  Put16LE(b, s.height);
  Put8(b, s.depth);
  Put8(b, s.descriptor);
  PutBytes(b, s.id);
  PutBytes(b, s.map);
  PutBytes(b, s.pixels);
  return b;
}

// 24-bit true colour, pixel i being (blue i, green 10 + i, red 20 + i).
inline TgaFields TgaTrueColour(int width, int height) {
  TgaFields s;
  s.width = width;
  s.height = height;
  for (int i = 0; i < width * height; i++) {
    Put8(s.pixels, i);
    Put8(s.pixels, 10 + i);
    Put8(s.pixels, 20 + i);
  }
  return s;
}

// Run-length coding of 24-bit pixels: runs of equal pixels as run packets, the rest as raw
// packets, packets crossing row ends freely.
inline Bytes RunLength(const Bytes& pixels) {
  Bytes out;
  const size_t n = pixels.size() / 3;
  size_t i = 0;
  auto same = [&](size_t a, size_t b) {
    return std::memcmp(&pixels[a * 3], &pixels[b * 3], 3) == 0;
  };
  while (i < n) {
    size_t run = 1;
    while (i + run < n && run < 128 && same(i, i + run)) run++;
    if (run > 1) {
      Put8(out, 0x80 | (run - 1));
      out.insert(out.end(), pixels.begin() + long(i * 3), pixels.begin() + long(i * 3 + 3));
      i += run;
      continue;
    }
    size_t raw = 1;
    while (i + raw < n && raw < 128 && !(i + raw + 1 < n && same(i + raw, i + raw + 1))) raw++;
    Put8(out, raw - 1);
    out.insert(out.end(), pixels.begin() + long(i * 3), pixels.begin() + long((i + raw) * 3));
    i += raw;
  }
  return out;
}

// Codes packed least significant bit first, with the code size the decoder will be using when
// it reads each one.
class LzwWriter {
 public:
  void Code(int code, int size) {
    acc |= uint32_t(code) << bits;
    bits += size;
    while (bits >= 8) {
      out.push_back(uint8_t(acc));
      acc >>= 8;
      bits -= 8;
    }
  }
  Bytes Finish() {
    if (bits > 0) out.push_back(uint8_t(acc));
    return out;
  }

 private:
  Bytes out;
  uint32_t acc = 0;
  int bits = 0;
};

// A real LZW encoder. With clearWhenFull false the table stays full and the stream goes on
// with the codes it has (the decoder must cope with a full table).
inline Bytes LzwEncode(const std::vector<int>& indices, int minCodeSize,
                       bool clearWhenFull = true) {
  const int clear = 1 << minCodeSize, end = clear + 1;
  std::vector<int> dict(4096 * 256, -1);
  LzwWriter w;
  int encNext, decNext, decSize, sinceClear;
  std::vector<int> used;
  auto reset = [&]() {
    for (int slot : used) dict[size_t(slot)] = -1;
    used.clear();
    encNext = clear + 2;
    decNext = clear + 2;
    decSize = minCodeSize + 1;
    sinceClear = 0;
  };
  // The decoder defines a code for every code but the first after a clear, and widens its
  // codes when the next free code reaches the limit.
  auto emit = [&](int code) {
    w.Code(code, decSize);
    if (sinceClear++ > 0 && decNext < 4096) {
      decNext++;
      if (decNext == (1 << decSize) && decSize < 12) decSize++;
    }
  };
  reset();
  w.Code(clear, decSize);
  int prefix = indices[0];
  for (size_t i = 1; i < indices.size(); i++) {
    const int k = indices[i];
    const int found = dict[prefix * 256 + k];
    if (found >= 0) {
      prefix = found;
      continue;
    }
    emit(prefix);
    if (encNext < 4096) {
      dict[size_t(prefix * 256 + k)] = encNext++;
      used.push_back(prefix * 256 + k);
    } else if (clearWhenFull) {
      w.Code(clear, decSize);
      reset();
    }
    prefix = k;
  }
  emit(prefix);
  w.Code(end, decSize);
  return w.Finish();
}

// A GIF file to write: its screen and image descriptors, extensions and LZW data.
struct GifFields {
  int width = 0, height = 0;
  int paletteBits = 8;  // 0: no global colour table
  int minCodeSize = 8;
  bool interlaced = false;
  Bytes extensions;  // put between the screen descriptor and the image
  Bytes lzw;         // the image data before splitting into sub-blocks
};

inline Bytes PaletteBytes(int bits) {
  Bytes p;
  for (int i = 0; i < (1 << bits); i++) {
    Put8(p, i);
    Put8(p, 255 - i);
    Put8(p, (i * 7) & 255);
  }
  return p;
}

inline nxRGBPixel PaletteColour(int i) {
  return nxRGBPixel{uint8_t(i), uint8_t(255 - i), uint8_t((i * 7) & 255), 0};
}

inline Bytes MakeGif(const GifFields& s) {
  Bytes b;
  PutText(b, "GIF89a");
  Put16LE(b, s.width);
  Put16LE(b, s.height);
  Put8(b, s.paletteBits ? 0x80 | (s.paletteBits - 1) : 0);
  Put8(b, 0);
  Put8(b, 0);
  if (s.paletteBits) PutBytes(b, PaletteBytes(s.paletteBits));
  PutBytes(b, s.extensions);
  Put8(b, 0x2C);
  Put16LE(b, 0);
  Put16LE(b, 0);
  Put16LE(b, s.width);
  Put16LE(b, s.height);
  Put8(b, s.interlaced ? 0x40 : 0);
  Put8(b, s.minCodeSize);
  for (size_t i = 0; i < s.lzw.size(); i += 255) {
    const size_t n = std::min<size_t>(255, s.lzw.size() - i);
    Put8(b, n);
    b.insert(b.end(), s.lzw.begin() + i, s.lzw.begin() + i + n);
  }
  Put8(b, 0);
  Put8(b, ';');
  return b;
}

inline GifFields RandomGif(int w, int h, std::vector<int>& indices, uint32_t seed,
                           int colours = 256) {
  TestRandom rnd(seed);
  indices.resize(size_t(w * h));
  for (int& i : indices) i = rnd.Below(colours);
  GifFields s;
  s.width = w;
  s.height = h;
  s.lzw = LzwEncode(indices, 8);
  return s;
}

inline void WriteToBytes(png_structp png, png_bytep data, size_t length) {
  Bytes* out = static_cast<Bytes*>(png_get_io_ptr(png));
  out->insert(out->end(), data, data + length);
}

inline void FlushNothing(png_structp) {}

// A PNG image for libpng to encode: its header fields, rows, palette and transparency.
struct PngFields {
  int width, height, bitDepth, colorType;
  bool interlaced = false;
  Bytes rows;  // packed rows as libpng takes them
  std::vector<png_color> palette;
  Bytes transparency;  // tRNS alpha per palette entry
};

// Encodes through libpng itself; libpng's errors end the test.
inline Bytes EncodePng(const PngFields& s) {
  Bytes out;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    ADD_FAILURE() << "libpng could not write the test image";
    return Bytes();
  }
  png_set_write_fn(png, &out, WriteToBytes, FlushNothing);
  png_set_IHDR(png, info, png_uint_32(s.width), png_uint_32(s.height), s.bitDepth, s.colorType,
               s.interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  if (!s.palette.empty()) png_set_PLTE(png, info, s.palette.data(), int(s.palette.size()));
  if (!s.transparency.empty())
    png_set_tRNS(png, info, s.transparency.data(), int(s.transparency.size()), nullptr);
  png_write_info(png, info);
  const size_t rowBytes = s.rows.size() / size_t(s.height);
  std::vector<png_bytep> rows;
  for (int y = 0; y < s.height; y++)
    rows.push_back(const_cast<png_bytep>(s.rows.data() + size_t(y) * rowBytes));
  png_write_image(png, rows.data());
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return out;
}

inline PngFields Rgb16(bool interlaced) {
  PngFields s{5, 9, 16, PNG_COLOR_TYPE_RGB, interlaced, {}, {}, {}};
  for (int i = 0; i < 5 * 9; i++)
    for (int c = 0; c < 3; c++) Put16BE(s.rows, unsigned((i * 11 + c * 70) & 255) << 8 | 0x5A);
  return s;
}

// A chunk with the given data, its CRC and a length field that may lie.
inline Bytes PngChunk(const char* type, const Bytes& data, uint32_t declaredLength) {
  Bytes c;
  Put32BE(c, declaredLength);
  PutText(c, type);
  PutBytes(c, data);
  Bytes typed(c.begin() + 4, c.end());
  Put32BE(c, uint32_t(crc32(0, typed.data(), uInt(typed.size()))));
  return c;
}

// Encodes through libjpeg itself (its default error handling ends the test program on an
// encoder fault, which the fixed inputs below never cause).
// A 41-byte file whose only chunk after the header declares a text of 900 MB.
inline Bytes PngClaimingAHugeText() {
  Bytes b = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  Bytes header;
  Put32BE(header, 1);
  Put32BE(header, 1);
  header.insert(header.end(), {8, 2, 0, 0, 0});
  PutBytes(b, PngChunk("IHDR", header, 13));
  Put32BE(b, 900000000);
  PutText(b, "tEXt");
  return b;
}

inline Bytes EncodeJpeg(int width, int height, int components, const Bytes& samples) {
  jpeg_compress_struct cinfo;
  jpeg_error_mgr err;
  cinfo.err = jpeg_std_error(&err);
  jpeg_create_compress(&cinfo);
  unsigned char* buffer = nullptr;
  unsigned long size = 0;
  jpeg_mem_dest(&cinfo, &buffer, &size);
  cinfo.image_width = JDIMENSION(width);
  cinfo.image_height = JDIMENSION(height);
  cinfo.input_components = components;
  cinfo.in_color_space = components == 1 ? JCS_GRAYSCALE : JCS_RGB;
  jpeg_set_defaults(&cinfo);
  jpeg_set_quality(&cinfo, 100, TRUE);
  jpeg_start_compress(&cinfo, TRUE);
  while (cinfo.next_scanline < cinfo.image_height) {
    JSAMPROW row =
        const_cast<JSAMPROW>(samples.data() + cinfo.next_scanline * JDIMENSION(width * components));
    jpeg_write_scanlines(&cinfo, &row, 1);
  }
  jpeg_finish_compress(&cinfo);
  jpeg_destroy_compress(&cinfo);
  Bytes out(buffer, buffer + size);
  std::free(buffer);
  return out;
}

// Smooth colours survive quality 100 within a few steps.
inline Bytes Gradient(int width, int height, int components) {
  Bytes s;
  for (int y = 0; y < height; y++)
    for (int x = 0; x < width; x++)
      for (int c = 0; c < components; c++) Put8(s, 40 + x * 6 + y * 3 + c * 40);
  return s;
}

#endif
