/*
 * Encodes small images in memory, decodes them with the PNG loader and compares the pixels byte
 * for byte with expected values. Whatever the colour type, pixels must come out as four 8-bit
 * channels, with alpha 0 where the file has no transparency. A bad signature yields no image,
 * while the oversized chunk yields one that carries an error status.
 */
#include "media/pngimage.h"

#include <gtest/gtest.h>

#include <csetjmp>
#include <memory>

#include <png.h>
#include <zlib.h>

#include "allocwatch.h"
#include "filebytes.h"
#include "imagefiles.h"

namespace {

std::unique_ptr<nxRGBImage> Load(const Bytes& b) {
  nxPngImageLoader loader;
  return std::unique_ptr<nxRGBImage>(loader.Load(b.data(), b.size()));
}

// The size check comes first so that the compare cannot run past the expected bytes. It relies on
// a pixel being four bytes in the order red, green, blue, alpha.
void ExpectPixels(const nxRGBImage& image, const Bytes& rgba) {
  ASSERT_EQ(size_t(image.GetWidth() * image.GetHeight()) * 4, rgba.size());
  EXPECT_EQ(std::memcmp(image.GetImageData(), rgba.data(), rgba.size()), 0);
}

Bytes Rgb16Expected() {
  Bytes want;
  for (int i = 0; i < 5 * 9; i++) {
    // Pixel 20, channel 2: 220 + 140 = 360, and 360 & 255 = 104.
    for (int c = 0; c < 3; c++) Put8(want, (i * 11 + c * 70) & 255);
    Put8(want, 0);
  }
  return want;
}

}  // namespace

TEST(PngImage, SixteenBitColourComesOutAsEightBitRgba) {
  for (bool interlaced : {false, true}) {
    auto image = Load(EncodePng(Rgb16(interlaced)));
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->GetStatus(), 0);
    EXPECT_EQ(image->GetWidth(), 5);
    EXPECT_EQ(image->GetHeight(), 9);
    ExpectPixels(*image, Rgb16Expected());
  }
}

TEST(PngImage, PaletteGreyAndAlphaForms) {
  const std::vector<png_color> palette = {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {9, 8, 7}};
  // Packed samples are read from the high bits: 0xA0 starts with 1 0 1, so white, black, white.
  // The one transparency entry covers palette index 0; index 3 has none and becomes opaque, 255.
  struct Case {
    const char* what;
    PngFields image;
    Bytes want;
  } cases[] = {
      // Four 2-bit indices per byte: 0 1 2 3 / 3 2 1 0.
      {"2-bit palette",
       {4, 2, 2, PNG_COLOR_TYPE_PALETTE, false, {0x1B, 0xE4}, palette, {}},
       {255, 0, 0, 0, 0, 255, 0,   0, 0, 0,   255, 0, 9,   8, 7, 0,
        9,   8, 7, 0, 0, 0,   255, 0, 0, 255, 0,   0, 255, 0, 0, 0}},
      {"palette with transparency",
       {2, 1, 8, PNG_COLOR_TYPE_PALETTE, false, {0, 3}, palette, {128}},
       {255, 0, 0, 128, 9, 8, 7, 255}},
      {"1-bit grey",
       {3, 1, 1, PNG_COLOR_TYPE_GRAY, false, {0xA0}, {}, {}},
       {255, 255, 255, 0, 0, 0, 0, 0, 255, 255, 255, 0}},
      {"8-bit grey",
       {2, 1, 8, PNG_COLOR_TYPE_GRAY, false, {17, 200}, {}, {}},
       {17, 17, 17, 0, 200, 200, 200, 0}},
      {"grey and alpha",
       {1, 1, 8, PNG_COLOR_TYPE_GRAY_ALPHA, false, {60, 70}, {}, {}},
       {60, 60, 60, 70}},
      {"colour and alpha",
       {1, 2, 8, PNG_COLOR_TYPE_RGBA, false, {1, 2, 3, 4, 5, 6, 7, 8}, {}, {}},
       {1, 2, 3, 4, 5, 6, 7, 8}},
  };
  for (const Case& c : cases) {
    auto image = Load(EncodePng(c.image));
    ASSERT_NE(image, nullptr) << c.what;
    EXPECT_EQ(image->GetStatus(), 0) << c.what;
    ExpectPixels(*image, c.want);
  }
}

TEST(PngImage, WrongSignatureIsRefused) {
  Bytes b = EncodePng(Rgb16(false));
  b[1] = 'Q';
  EXPECT_EQ(Load(b), nullptr);
  // Right so far, but cut short: a PNG signature has eight bytes.
  EXPECT_EQ(Load(Bytes{0x89, 'P', 'N', 'G'}), nullptr);
}

// A 41-byte file that declares a text chunk of 900 MB: refused as corrupt without libpng
// allocating room for the chunk.
TEST(PngImage, ChunkLargerThanTheFileIsCorrupt) {
  const Bytes b = PngClaimingAHugeText();
  ASSERT_EQ(b.size(), 41u);
  // Created after the file is built, so that only the load happens between here and the check.
  AllocationWatch watch;
  auto image = Load(b);
  EXPECT_LT(watch.LargestAllocation(), size_t(1) << 20);
  ASSERT_NE(image, nullptr);
  EXPECT_EQ(image->GetStatus(), 2);
  EXPECT_STREQ(image->GetStatusText(), "image file corrupt");
}
