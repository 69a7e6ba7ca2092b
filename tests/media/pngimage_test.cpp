#include "media/pngimage.h"

#include <gtest/gtest.h>

#include <csetjmp>
#include <memory>

#include <png.h>
#include <zlib.h>

#include "allocwatch.h"
#include "filebytes.h"

namespace
{

void WriteToBytes(png_structp png, png_bytep data, size_t length)
{
  Bytes *out = static_cast<Bytes *>(png_get_io_ptr(png));
  out->insert(out->end(), data, data + length);
}

void FlushNothing(png_structp) {}

struct PngSpec
{
  int width, height, bitDepth, colorType;
  bool interlaced = false;
  Bytes rows;            // packed rows as libpng takes them
  std::vector<png_color> palette;
  Bytes transparency;    // tRNS alpha per palette entry
};

// Encodes through libpng itself; libpng's errors end the test.
Bytes EncodePng(const PngSpec &s)
{
  Bytes out;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  if (setjmp(png_jmpbuf(png)))
  {
    png_destroy_write_struct(&png, &info);
    ADD_FAILURE() << "libpng could not write the test image";
    return Bytes();
  }
  png_set_write_fn(png, &out, WriteToBytes, FlushNothing);
  png_set_IHDR(png, info, png_uint_32(s.width), png_uint_32(s.height), s.bitDepth, s.colorType,
               s.interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  if (!s.palette.empty())
    png_set_PLTE(png, info, s.palette.data(), int(s.palette.size()));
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

std::unique_ptr<nxRGBImage> Load(const Bytes &b)
{
  nxPngImageLoader loader;
  return std::unique_ptr<nxRGBImage>(loader.Load(b.data(), b.size()));
}

void ExpectPixels(const nxRGBImage &image, const Bytes &rgba)
{
  ASSERT_EQ(size_t(image.GetWidth() * image.GetHeight()) * 4, rgba.size());
  EXPECT_EQ(std::memcmp(image.GetImageData(), rgba.data(), rgba.size()), 0);
}

PngSpec Rgb16(bool interlaced)
{
  PngSpec s{5, 9, 16, PNG_COLOR_TYPE_RGB, interlaced, {}, {}, {}};
  for (int i = 0; i < 5 * 9; i++)
    for (int c = 0; c < 3; c++)
      Put16BE(s.rows, unsigned((i * 11 + c * 70) & 255) << 8 | 0x5A);
  return s;
}

Bytes Rgb16Expected()
{
  Bytes want;
  for (int i = 0; i < 5 * 9; i++)
  {
    for (int c = 0; c < 3; c++)
      Put8(want, (i * 11 + c * 70) & 255);
    Put8(want, 0);
  }
  return want;
}

} // namespace

TEST(PngImage, SixteenBitColourComesOutAsEightBitRgba)
{
  for (bool interlaced : {false, true})
  {
    auto image = Load(EncodePng(Rgb16(interlaced)));
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->GetStatus(), 0);
    EXPECT_EQ(image->GetWidth(), 5);
    EXPECT_EQ(image->GetHeight(), 9);
    ExpectPixels(*image, Rgb16Expected());
  }
}

TEST(PngImage, PaletteGreyAndAlphaForms)
{
  const std::vector<png_color> palette = {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {9, 8, 7}};
  struct Case
  {
    const char *what;
    PngSpec spec;
    Bytes want;
  } cases[] = {
    // Four 2-bit indices per byte: 0 1 2 3 / 3 2 1 0.
    {"2-bit palette", {4, 2, 2, PNG_COLOR_TYPE_PALETTE, false, {0x1B, 0xE4}, palette, {}},
     {255, 0, 0, 0, 0, 255, 0, 0, 0, 0, 255, 0, 9, 8, 7, 0,
      9, 8, 7, 0, 0, 0, 255, 0, 0, 255, 0, 0, 255, 0, 0, 0}},
    {"palette with transparency", {2, 1, 8, PNG_COLOR_TYPE_PALETTE, false, {0, 3}, palette, {128}},
     {255, 0, 0, 128, 9, 8, 7, 255}},
    {"1-bit grey", {3, 1, 1, PNG_COLOR_TYPE_GRAY, false, {0xA0}, {}, {}},
     {255, 255, 255, 0, 0, 0, 0, 0, 255, 255, 255, 0}},
    {"8-bit grey", {2, 1, 8, PNG_COLOR_TYPE_GRAY, false, {17, 200}, {}, {}},
     {17, 17, 17, 0, 200, 200, 200, 0}},
    {"grey and alpha", {1, 1, 8, PNG_COLOR_TYPE_GRAY_ALPHA, false, {60, 70}, {}, {}},
     {60, 60, 60, 70}},
    {"colour and alpha", {1, 2, 8, PNG_COLOR_TYPE_RGBA, false, {1, 2, 3, 4, 5, 6, 7, 8}, {}, {}},
     {1, 2, 3, 4, 5, 6, 7, 8}},
  };
  for (const Case &c : cases)
  {
    auto image = Load(EncodePng(c.spec));
    ASSERT_NE(image, nullptr) << c.what;
    EXPECT_EQ(image->GetStatus(), 0) << c.what;
    ExpectPixels(*image, c.want);
  }
}

TEST(PngImage, WrongSignatureIsRefused)
{
  Bytes b = EncodePng(Rgb16(false));
  b[1] = 'Q';
  EXPECT_EQ(Load(b), nullptr);
  EXPECT_EQ(Load(Bytes{0x89, 'P', 'N', 'G'}), nullptr);
}

// From the full signature on, a cut file is a damaged PNG: the image comes back marked corrupt.
TEST(PngImage, EveryTruncatedPrefixIsCorrupt)
{
  const Bytes full = EncodePng(Rgb16(true));
  ASSERT_NE(Load(full), nullptr);
  for (size_t n = 0; n < full.size(); n++)
  {
    auto image = Load(Bytes(full.begin(), full.begin() + long(n)));
    if (n < 8)
    {
      EXPECT_EQ(image, nullptr) << n;
      continue;
    }
    ASSERT_NE(image, nullptr) << n;
    EXPECT_EQ(image->GetStatus(), 2) << n;
    EXPECT_STREQ(image->GetStatusText(), "image file corrupt");
  }
}

TEST(PngImage, CorruptedBytesNeverCrash)
{
  const Bytes full = EncodePng(Rgb16(false));
  TestRandom rnd(12);
  for (int round = 0; round < 1500; round++)
  {
    Bytes b = full;
    b[size_t(8 + rnd.Below(int(b.size()) - 8))] = uint8_t(rnd.Next());
    nxPngImage image;
    image.Decode(b.data(), b.size());
    EXPECT_NE(image.GetStatus() & 1, 1);
  }
}

namespace
{

Bytes PngChunk(const char *type, const Bytes &data, uint32_t declaredLength)
{
  Bytes c;
  Put32BE(c, declaredLength);
  PutText(c, type);
  PutBytes(c, data);
  Bytes typed(c.begin() + 4, c.end());
  Put32BE(c, uint32_t(crc32(0, typed.data(), uInt(typed.size()))));
  return c;
}

} // namespace

// A 41-byte file that declares a text chunk of 900 MB: refused as corrupt without libpng
// allocating room for the chunk.
TEST(PngImage, ChunkLargerThanTheFileIsCorrupt)
{
  Bytes b = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  Bytes header;
  Put32BE(header, 1);
  Put32BE(header, 1);
  header.insert(header.end(), {8, 2, 0, 0, 0});
  PutBytes(b, PngChunk("IHDR", header, 13));
  Put32BE(b, 900000000);
  PutText(b, "tEXt");
  ASSERT_EQ(b.size(), 41u);
  AllocationWatch watch;
  auto image = Load(b);
  EXPECT_LT(watch.LargestAllocation(), size_t(1) << 20);
  ASSERT_NE(image, nullptr);
  EXPECT_EQ(image->GetStatus(), 2);
  EXPECT_STREQ(image->GetStatusText(), "image file corrupt");
}
