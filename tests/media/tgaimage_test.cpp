/*
 * Checks TGA decoding on files built in memory: row order, pixel depths, colour maps, run-length
 * packing, interleaving and damaged headers. A TgaFields record is adjusted, MakeTga turns it into
 * bytes, and Load returns the decoded image for ExpectPixel or SamePixels to examine. Failure
 * takes two forms: an unsupported image type gives null, while other damage gives an image object
 * with status 2. Tests therefore check for null before they read the status, and the status before
 * they trust pixels.
 */
#include "media/tgaimage.h"

#include <gtest/gtest.h>

#include <memory>

#include "allocwatch.h"
#include "filebytes.h"
#include "imagefiles.h"

namespace {

std::unique_ptr<nxRGBImage> Load(const Bytes& b) {
  nxTgaImageLoader loader;
  return std::unique_ptr<nxRGBImage>(loader.Load(b.data(), b.size()));
}

void ExpectPixel(const nxRGBImage& image, int x, int y, int r, int g, int b, int a = 0) {
  const nxRGBPixel& p = image.GetImageData()[y * image.GetWidth() + x];
  EXPECT_EQ(p.red, r) << x << "," << y;
  EXPECT_EQ(p.green, g) << x << "," << y;
  EXPECT_EQ(p.blue, b) << x << "," << y;
  EXPECT_EQ(p.alpha, a) << x << "," << y;
}

// The sizes are compared first, so memcmp runs on buffers of equal length. It covers 4 bytes per
// pixel, alpha included.
bool SamePixels(const nxRGBImage& a, const nxRGBImage& b) {
  return a.GetWidth() == b.GetWidth() && a.GetHeight() == b.GetHeight() &&
         std::memcmp(a.GetImageData(), b.GetImageData(),
                     size_t(a.GetWidth() * a.GetHeight()) * 4) == 0;
}

}  // namespace

TEST(TgaImage, OriginDecidesTheRowOrder) {
  // File pixel k holds blue k, green 10 + k and red 20 + k, so a colour tells which file position
  // it came from. Pixel 5 is the last of the six and lands at (2,1) or (2,0) depending on the
  // origin.
  TgaFields s = TgaTrueColour(3, 2);
  s.id = {'n', 'x'};
  s.descriptor = 0x20;  // top-left origin: first file row is the top row
  auto top = Load(MakeTga(s));
  ASSERT_NE(top, nullptr);
  EXPECT_EQ(top->GetStatus(), 0);
  ExpectPixel(*top, 0, 0, 20, 10, 0);
  ExpectPixel(*top, 2, 1, 25, 15, 5);
  s.descriptor = 0;  // bottom-left origin: first file row is the last image row
  auto bottom = Load(MakeTga(s));
  ASSERT_NE(bottom, nullptr);
  ExpectPixel(*bottom, 0, 1, 20, 10, 0);
  ExpectPixel(*bottom, 2, 0, 25, 15, 5);
}

TEST(TgaImage, PixelDepths) {
  // Pixels of 15 and 16 bits keep their 5-bit channel values, 0 to 31, without scaling to 255. The
  // 24-bit and 32-bit ones are stored blue first.
  struct Case {
    int type, depth;
    Bytes pixel;
    int r, g, b;
  } cases[] = {
      {3, 8, {77}, 77, 77, 77},
      {2, 16, {0xE4, 0x7C}, 31, 7, 4},  // 0x7CE4: red 31, green 7, blue 4
      {2, 15, {0x1F, 0x00}, 0, 0, 31},
      {2, 24, {1, 2, 3}, 3, 2, 1},
      {2, 32, {1, 2, 3, 200}, 3, 2, 1},  // the fourth byte is skipped; alpha stays 0
  };
  for (const Case& c : cases) {
    TgaFields s;
    s.imageType = c.type;
    s.depth = c.depth;
    s.width = 1;
    s.height = 1;
    s.pixels = c.pixel;
    auto image = Load(MakeTga(s));
    ASSERT_NE(image, nullptr) << c.depth;
    EXPECT_EQ(image->GetStatus(), 0) << c.depth;
    ExpectPixel(*image, 0, 0, c.r, c.g, c.b);
  }
}

TEST(TgaImage, ColourMappedPixelsTakeTheMapEntry) {
  TgaFields s;
  s.imageType = 1;
  s.depth = 8;
  s.mapType = 1;
  // The map stores entries from index 2 on, and pixels hold absolute indices: 3 selects the second
  // stored entry, {40, 50, 60}, which is red 60, green 50, blue 40. Index 0 lies below the stored
  // range and gives black, not an error.
  s.mapFirst = 2;
  s.mapLength = 2;
  s.mapBits = 24;
  s.map = {10, 20, 30, 40, 50, 60};  // entries 2 and 3, blue green red
  s.width = 3;
  s.height = 1;
  s.pixels = {3, 2, 0};
  auto image = Load(MakeTga(s));
  ASSERT_NE(image, nullptr);
  EXPECT_EQ(image->GetStatus(), 0);
  ExpectPixel(*image, 0, 0, 60, 50, 40);
  ExpectPixel(*image, 1, 0, 30, 20, 10);
  ExpectPixel(*image, 2, 0, 0, 0, 0);  // entry 0 was never filled
}

TEST(TgaImage, RunLengthDecodesLikeUncompressed) {
  TgaFields plain;
  plain.width = 5;
  plain.height = 4;
  // Runs that cross row ends and raw stretches between them.
  const int colours[20] = {1, 1, 1, 1, 1, 1, 1, 2, 3, 4, 4, 4, 4, 4, 4, 4, 4, 5, 6, 6};
  for (int c : colours) {
    Put8(plain.pixels, c);
    Put8(plain.pixels, c * 2);
    Put8(plain.pixels, c * 3);
  }
  TgaFields packed = plain;
  packed.imageType = 10;
  packed.pixels = RunLength(plain.pixels);
  // Makes sure the packed data really contains runs; otherwise the comparison would prove little
  // about run decoding.
  ASSERT_LT(packed.pixels.size(), plain.pixels.size());
  for (int descriptor : {0x00, 0x20}) {
    plain.descriptor = packed.descriptor = descriptor;
    auto a = Load(MakeTga(plain));
    auto b = Load(MakeTga(packed));
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->GetStatus(), 0);
    EXPECT_TRUE(SamePixels(*a, *b)) << descriptor;
  }
}

TEST(TgaImage, InterleavedRows) {
  TgaFields s = TgaTrueColour(1, 5);
  s.descriptor = 0x20 | 0x40;  // two-way interleave: file rows go to rows 0, 2, 4, 1, 3
  auto image = Load(MakeTga(s));
  ASSERT_NE(image, nullptr);
  const int rowOf[5] = {0, 2, 4, 1, 3};
  for (int k = 0; k < 5; k++) ExpectPixel(*image, 0, rowOf[k], 20 + k, 10 + k, k);
  s = TgaTrueColour(1, 6);
  // Four passes start at rows 0, 1, 2 and 3 and advance by 4. With six rows the last two passes
  // hold one row each, since rows 6 and 7 do not exist.
  s.descriptor = 0x20 | 0x80;  // four-way: rows 0, 4, 1, 5, 2, 3
  image = Load(MakeTga(s));
  ASSERT_NE(image, nullptr);
  const int rowOf4[6] = {0, 4, 1, 5, 2, 3};
  for (int k = 0; k < 6; k++) ExpectPixel(*image, 0, rowOf4[k], 20 + k, 10 + k, k);
}

TEST(TgaImage, BadHeadersAndCorruptData) {
  // A row changes one valid 3 by 2 true-colour file, so the refusal comes from the fields its
  // function sets. The functions capture nothing and so convert to a plain function pointer.
  struct Case {
    const char* what;
    void (*change)(TgaFields&);
    int status;  // 0: refused (null)
  } cases[] = {
      {"type 0", [](TgaFields& s) { s.imageType = 0; }, 0},
      {"type 4", [](TgaFields& s) { s.imageType = 4; }, 0},
      {"depth 12", [](TgaFields& s) { s.depth = 12; }, 2},
      {"colour-mapped without a map",
       [](TgaFields& s) {
         s.imageType = 1;
         s.depth = 8;
       },
       2},
      {"colour-mapped with 12-bit entries",
       [](TgaFields& s) {
         s.imageType = 9;
         s.mapType = 1;
         s.mapBits = 12;
       },
       2},
      {"map too large for the table",
       [](TgaFields& s) {
         s.mapType = 1;
         s.mapBits = 8;
         s.mapFirst = 16000;
         s.mapLength = 383;
       },
       2},
      {"map beyond the file",
       [](TgaFields& s) {
         s.mapType = 1;
         s.mapBits = 24;
         s.mapLength = 100;
       },
       2},
      {"zero width", [](TgaFields& s) { s.width = 0; }, 2},
      {"more pixels than the file holds", [](TgaFields& s) { s.height = 3; }, 2},
      {"huge size",
       [](TgaFields& s) {
         // 65535 * 65535 is 4294836225 pixels, which still fits 32 unsigned bits, but the byte
         // count does not.
         s.width = 65535;
         s.height = 65535;
       },
       2},
      // Mapped pixels of 0 bits read nothing: such a header must not size an image at all.
      {"colour-mapped with pixel depth 0",
       [](TgaFields& s) {
         // With 0 bits per pixel, comparing the pixel bytes needed with the file length would
         // always succeed. The 121 million pixels declared here would take 484 MB at 4 bytes each,
         // so the depth itself must be rejected before allocation.
         s.imageType = 1;
         s.depth = 0;
         s.mapType = 1;
         s.mapBits = 24;
         s.width = s.height = 11000;
       },
       2},
      {"run-length colour-mapped with pixel depth 0",
       [](TgaFields& s) {
         s.imageType = 9;
         s.depth = 0;
         s.mapType = 1;
         s.mapBits = 24;
         s.width = s.height = 11000;
       },
       2},
      {"colour-mapped with 24-bit pixels",
       [](TgaFields& s) {
         s.imageType = 1;
         s.mapType = 1;
         s.mapBits = 24;
       },
       2},
  };
  for (const Case& c : cases) {
    TgaFields s = TgaTrueColour(3, 2);
    c.change(s);
    // Created before the file is built and loaded; the limit checked below is 1048576 bytes.
    AllocationWatch watch;
    auto image = Load(MakeTga(s));
    // Nothing near the declared size is allocated for a file of a few bytes.
    EXPECT_LT(watch.LargestAllocation(), size_t(1) << 20) << c.what;
    if (c.status == 0) {
      EXPECT_EQ(image, nullptr) << c.what;
      continue;
    }
    ASSERT_NE(image, nullptr) << c.what;
    EXPECT_EQ(image->GetStatus(), c.status) << c.what;
    EXPECT_STREQ(image->GetStatusText(), "image file corrupt") << c.what;
  }
}

// The header and map agree with the file here, so the damage shows up only when the pixel is
// decoded: index 40000 against a map of one entry. Indices read from pixels therefore need their
// own bound check, beyond those made on the header.
TEST(TgaImage, SixteenBitIndexBeyondTheMapIsCorrupt) {
  TgaFields s;
  s.imageType = 1;
  s.depth = 16;
  s.mapType = 1;
  s.mapBits = 24;
  s.mapLength = 1;
  s.map = {1, 2, 3};
  s.width = 1;
  s.height = 1;
  Put16LE(s.pixels, 40000);
  auto image = Load(MakeTga(s));
  ASSERT_NE(image, nullptr);
  EXPECT_EQ(image->GetStatus(), 2);
}
