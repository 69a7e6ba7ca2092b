/*
 * Checks the BMP decoder against two sources: bitmaps assembled in memory from chosen header
 * fields, and files ImageMagick writes from a generated picture. Load turns bytes into an owned
 * image, or null when the decoder refuses them. Because a refused load leaves no image to
 * question, the refusal tests decode again into an nxBmpImage to read its status text. For the
 * ImageMagick files, Pattern supplies both the input picture and the expected pixels, so the two
 * sides cannot drift apart.
 */
#include "media/bmpimage.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>

#include "externaltool.h"
#include "filebytes.h"
#include "imagefiles.h"

namespace {

// The returned pointer owns the image, which outlives the local loader; null means the bytes were
// refused.
std::unique_ptr<nxRGBImage> Load(const Bytes& b) {
  nxBmpImageLoader loader;
  return std::unique_ptr<nxRGBImage>(loader.Load(b.data(), b.size()));
}

// A distinct colour for every pixel of an image up to 5 x 20, so that ImageMagick needs more
// than 16 palette entries and writes an 8-bit file rather than a 4-bit one.
nxRGBPixel Pattern(int x, int y) {
  // Within 5 x 20 no channel wraps: at x = 4, y = 19 the values are 198, 27 and 128. Green alone
  // identifies y and blue alone identifies x, so swapped rows or columns show up. Alpha is 0
  // because the pixel comparison covers all four bytes.
  return nxRGBPixel{uint8_t(40 * x + 2 * y), uint8_t(255 - 12 * y), uint8_t(100 + 7 * x), 0};
}

Bytes PatternPpm(int width, int height) {
  Bytes b;
  PutText(b, ("P6\n" + std::to_string(width) + " " + std::to_string(height) + "\n255\n").c_str());
  for (int y = 0; y < height; y++)
    for (int x = 0; x < width; x++) {
      const nxRGBPixel p = Pattern(x, y);
      b.insert(b.end(), {p.red, p.green, p.blue});
    }
  return b;
}

// Does not check bounds, so the caller must know that at + 3 lies inside the data. Each byte is
// widened before its shift, which keeps the top byte out of a signed int's sign bit.
uint32_t Get32LE(const Bytes& b, size_t at) {
  return uint32_t(b[at]) | uint32_t(b[at + 1]) << 8 | uint32_t(b[at + 2]) << 16 |
         uint32_t(b[at + 3]) << 24;
}

// The same bitmap stored top-down: rows in the opposite order and a negative height.
Bytes TopDown(const Bytes& bottomUp) {
  Bytes b = bottomUp;
  // Header fields sit at fixed offsets: start of pixels at 10, width at 18, height at 22, bits per
  // pixel at 28. The input must have a positive height and whole padded rows, since each row is
  // copied at full stride.
  const size_t offset = Get32LE(b, 10);
  const int width = int(Get32LE(b, 18));
  const int height = int(Get32LE(b, 22));
  const int bits = b[28];
  // Rounds a row up to a multiple of 4 bytes: 3 pixels of 24 bits give (9 + 3) / 4 * 4 = 12, and 5
  // pixels of 8 bits give 8.
  const size_t stride = (size_t(width) * size_t(bits / 8) + 3) / 4 * 4;
  // Reads from the untouched input, not from b, whose rows are being overwritten. With 20 rows,
  // output row 0 takes input row 19.
  for (int y = 0; y < height; y++)
    std::copy(bottomUp.begin() + long(offset + size_t(height - 1 - y) * stride),
              bottomUp.begin() + long(offset + size_t(height - y) * stride),
              b.begin() + long(offset + size_t(y) * stride));
  const uint32_t negative = uint32_t(-height);
  for (int i = 0; i < 4; i++) b[22 + size_t(i)] = uint8_t(negative >> (8 * i));
  return b;
}

}  // namespace

// Rows are stored bottom-up unless the height is negative; either way image row 0 is the
// picture's top row.
TEST(BmpImage, HeightSignDecidesTheRowOrder) {
  for (const bool topDown : {false, true}) {
    BmpFields s = BmpTrueColour();
    // The pixel bytes keep their file order, so the sign alone moves the rows.
    if (topDown) s.height = -2;
    auto image = Load(MakeBmp(s));
    ASSERT_NE(image, nullptr) << topDown;
    EXPECT_EQ(image->GetStatus(), 0);
    EXPECT_STREQ(image->GetStatusText(), "image successfully read");
    ASSERT_EQ(image->GetWidth(), 4);
    ASSERT_EQ(image->GetHeight(), 2);
    for (int i = 0; i < 8; i++) {
      const int fileRow = i / 4;
      // Pixel i = 5 is in file row 1, which is image row 1 when top-down and image row 0 when
      // bottom-up.
      const int row = topDown ? fileRow : 1 - fileRow;
      const nxRGBPixel& p = image->GetImageData()[row * 4 + i % 4];
      EXPECT_EQ(p.red, 200 + i) << topDown << " " << i;
      EXPECT_EQ(p.green, 100 + i);
      EXPECT_EQ(p.blue, i);
      EXPECT_EQ(p.alpha, 0);
    }
  }
}

// A 24-bit row of 3 pixels holds 9 bytes and 3 bytes of padding; the padding is skipped, and
// may be missing after the last row.
TEST(BmpImage, RowPaddingIsSkipped) {
  BmpFields s;
  s.width = 3;
  s.height = 2;
  // The first row takes 12 bytes with its padding and the last one just 9, so 21 bytes stand where
  // two full rows would take 24.
  s.pixels = {1, 2, 3, 4, 5, 6, 7, 8, 9, 0xEE, 0xEE, 0xEE, 11, 12, 13, 14, 15, 16, 17, 18, 19};
  auto image = Load(MakeBmp(s));
  ASSERT_NE(image, nullptr);
  const nxRGBPixel* p = image->GetImageData();
  // The second file row is the top row.
  EXPECT_EQ(p[0].blue, 11);
  EXPECT_EQ(p[2].red, 19);
  EXPECT_EQ(p[3].blue, 1);
  EXPECT_EQ(p[5].red, 9);
}

TEST(BmpImage, PalettedPixels) {
  BmpFields s;
  s.width = 3;
  s.height = 1;
  s.bits = 8;
  s.used = s.important = 2;
  // Palette entries are four bytes in the order blue, green, red, unused, so index 1 gives red 60,
  // green 50, blue 40.
  s.palette = {1, 2, 3, 0, 40, 50, 60, 0};
  s.pixels = {1, 0, 1};
  auto image = Load(MakeBmp(s));
  ASSERT_NE(image, nullptr);
  EXPECT_EQ(image->GetStatus(), 0);
  const nxRGBPixel* p = image->GetImageData();
  EXPECT_EQ(p[0].red, 60);
  EXPECT_EQ(p[0].green, 50);
  EXPECT_EQ(p[0].blue, 40);
  EXPECT_EQ(p[1].red, 3);
  EXPECT_EQ(p[2].blue, 40);
}

// Each case spoils a true-colour bitmap that loads when left alone, so the refusal comes from the
// change.
TEST(BmpImage, UnsupportedFormsAreRefused) {
  struct Case {
    const char* what;
    void (*change)(BmpFields&);
  } cases[] = {
      {"8 bits with no used colours",
       [](BmpFields& s) {
         s.bits = 8;
         s.used = 0;
         s.important = 2;
       }},
      {"8 bits with no important colours",
       [](BmpFields& s) {
         s.bits = 8;
         s.used = 2;
         s.important = 0;
       }},
      {"24 bits with a colour count", [](BmpFields& s) { s.used = 1; }},
      {"16 bits", [](BmpFields& s) { s.bits = 16; }},
      {"compressed", [](BmpFields& s) { s.compression = 1; }},
      {"other header size", [](BmpFields& s) { s.infoSize = 108; }},
      {"zero width", [](BmpFields& s) { s.width = 0; }},
      {"zero height", [](BmpFields& s) { s.height = 0; }},
      {"most negative height", [](BmpFields& s) { s.height = INT32_MIN; }},
      {"more top-down rows than the file holds", [](BmpFields& s) { s.height = -3; }},
      {"more pixels than the file holds", [](BmpFields& s) { s.height = 3; }},
      {"huge size",
       [](BmpFields& s) {
         // The pixel count is 2^60, which truncates to 0 in 32 bits; a size check done in that
         // width would let it through.
         s.width = 0x40000000;
         s.height = 0x40000000;
       }},
  };
  for (const Case& c : cases) {
    BmpFields s = BmpTrueColour();
    c.change(s);
    const Bytes b = MakeBmp(s);
    EXPECT_EQ(Load(b), nullptr) << c.what;
    nxBmpImage image;
    image.Decode(b.data(), b.size());
    EXPECT_STREQ(image.GetStatusText(), "not a supported BMP format file") << c.what;
  }
}

TEST(BmpImage, PaletteIndexBeyondTheFileIsRefused) {
  BmpFields s;
  s.width = 2;
  s.height = 1;
  s.bits = 8;
  // Index 0 has its entry, so the second pixel is what gets the file refused.
  s.used = s.important = 1;
  s.palette = {1, 2, 3, 0};
  s.pixels = {0, 200};  // entry 200 lies past the end of this small file
  EXPECT_EQ(Load(MakeBmp(s)), nullptr);
}

class BmpFromImageMagick : public nxtest::ScratchTest {};

// Odd widths give padded rows (1, 2, 3 and 5 pixels make rows of 1 to 15 bytes); ImageMagick
// writes rows bottom-up, and the top-down form is the same file with its rows turned round.
TEST_F(BmpFromImageMagick, OddWidthsBothDepthsBothRowOrders) {
  // Twenty rows give 20 colours even at width 1, enough to need more than 16 palette entries.
  const int height = 20;
  for (const int width : {1, 2, 3, 5})
    for (const int bits : {8, 24}) {
      const std::string what = std::to_string(width) + " wide, " + std::to_string(bits) + " bits";
      scratch.Write("in.ppm", AsText(PatternPpm(width, height)));
      ASSERT_TRUE(RunTool(std::string("convert in.ppm -type ") +
                          (bits == 8 ? "Palette" : "TrueColor") + " -compress None BMP3:out.bmp"));
      const Bytes bottomUp = ReadBytes(scratch, "out.bmp");
      // The two headers take 14 + 40 = 54 bytes; this guards the fixed-offset reads here and in
      // TopDown.
      ASSERT_GT(bottomUp.size(), 54u) << what;
      // The tool may pick a depth of its own, and the loop would then repeat one pixel format
      // while claiming to cover both.
      ASSERT_EQ(bottomUp[28], bits) << what << ": ImageMagick chose another depth";
      for (const bool topDown : {false, true}) {
        auto image = Load(topDown ? TopDown(bottomUp) : bottomUp);
        ASSERT_NE(image, nullptr) << what << (topDown ? ", top-down" : "");
        ASSERT_EQ(image->GetWidth(), width);
        ASSERT_EQ(image->GetHeight(), height);
        for (int y = 0; y < height; y++)
          for (int x = 0; x < width; x++) {
            const nxRGBPixel want = Pattern(x, y);
            const nxRGBPixel& got = image->GetImageData()[y * width + x];
            ASSERT_EQ(std::memcmp(&got, &want, 4), 0)
                << what << (topDown ? ", top-down" : "") << ": pixel " << x << "," << y;
          }
      }
    }
}

TEST_F(BmpFromImageMagick, RunLengthCompressedFilesAreRefused) {
  scratch.Write("in.ppm", AsText(PatternPpm(5, 20)));
  ASSERT_TRUE(RunTool("convert in.ppm -type Palette -compress RLE BMP3:rle.bmp"));
  const Bytes b = ReadBytes(scratch, "rle.bmp");
  ASSERT_GT(b.size(), 54u);
  // Confirms that the file really is compressed, so that the refusal below is not owed to some
  // other property of it.
  ASSERT_EQ(b[30], 1) << "expected 8-bit run-length compression";
  EXPECT_EQ(Load(b), nullptr);
  nxBmpImage image;
  image.Decode(b.data(), b.size());
  EXPECT_STREQ(image.GetStatusText(), "not a supported BMP format file");
}
