#include "media/gifimage.h"

#include <gtest/gtest.h>

#include <memory>

#include "allocwatch.h"
#include "filebytes.h"
#include "imagefiles.h"

namespace {

std::unique_ptr<nxRGBImage> Load(const Bytes& b) {
  nxGifImageLoader loader;
  return std::unique_ptr<nxRGBImage>(loader.Load(b.data(), b.size()));
}

void ExpectRows(const nxRGBImage& image, const std::vector<int>& indices, const int* rowOf) {
  const int w = image.GetWidth();
  for (int y = 0; y < image.GetHeight(); y++)
    for (int x = 0; x < w; x++) {
      const nxRGBPixel want = PaletteColour(indices[size_t(y * w + x)]);
      const nxRGBPixel got = image.GetImageData()[rowOf[y] * w + x];
      ASSERT_EQ(std::memcmp(&want, &got, 4), 0) << "data row " << y << " column " << x;
    }
}

}  // namespace

TEST(GifImage, DecodesRandomPixelsThroughThePalette) {
  std::vector<int> indices;
  const GifFields s = RandomGif(37, 23, indices, 5);
  auto image = Load(MakeGif(s));
  ASSERT_NE(image, nullptr);
  EXPECT_EQ(image->GetStatus(), 0);
  EXPECT_STREQ(image->GetStatusText(), "image successfully read");
  ASSERT_EQ(image->GetWidth(), 37);
  ASSERT_EQ(image->GetHeight(), 23);
  std::vector<int> rows(23);
  for (int y = 0; y < 23; y++) rows[size_t(y)] = y;
  ExpectRows(*image, indices, rows.data());
}

// Few colours make long strings and fill the table; with clearWhenFull off the stream goes on
// with a full table.
TEST(GifImage, LongStringsAndAFullCodeTable) {
  struct Case {
    int width, height, colours;
    bool clearWhenFull;
  } cases[] = {{200, 100, 256, true}, {200, 100, 256, false}, {300, 200, 3, false}};
  for (const Case& c : cases) {
    std::vector<int> indices;
    GifFields s = RandomGif(c.width, c.height, indices, 77, c.colours);
    s.lzw = LzwEncode(indices, 8, c.clearWhenFull);
    auto image = Load(MakeGif(s));
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->GetStatus(), 0) << image->GetStatusText();
    std::vector<int> rows(size_t(c.height));
    for (int y = 0; y < c.height; y++) rows[size_t(y)] = y;
    ExpectRows(*image, indices, rows.data());
  }
}

// A single colour over 800x800 pixels gives LZW strings of more than a thousand pixels.
TEST(GifImage, SolidImageWithVeryLongStrings) {
  std::vector<int> indices(800 * 800, 9);
  GifFields s;
  s.width = s.height = 800;
  s.lzw = LzwEncode(indices, 8);
  auto image = Load(MakeGif(s));
  ASSERT_NE(image, nullptr);
  EXPECT_EQ(image->GetStatus(), 0) << image->GetStatusText();
  std::vector<int> rows(800);
  for (int y = 0; y < 800; y++) rows[size_t(y)] = y;
  ExpectRows(*image, indices, rows.data());
}

TEST(GifImage, InterlacedRowsFollowThePasses) {
  struct Case {
    int height;
    std::vector<int> rows;  // image row of each data row
  } cases[] = {
      {3, {0, 2, 1}},
      {10, {0, 8, 4, 2, 6, 1, 3, 5, 7, 9}},
      {1, {0}},
  };
  for (const Case& c : cases) {
    std::vector<int> indices;
    GifFields s = RandomGif(5, c.height, indices, 3);
    s.interlaced = true;
    auto image = Load(MakeGif(s));
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->GetStatus(), 0);
    ExpectRows(*image, indices, c.rows.data());
  }
}

TEST(GifImage, NoGlobalColourTableGivesBlack) {
  std::vector<int> indices;
  GifFields s = RandomGif(6, 4, indices, 9);
  s.paletteBits = 0;
  auto image = Load(MakeGif(s));
  ASSERT_NE(image, nullptr);
  EXPECT_EQ(image->GetStatus(), 0);
  ASSERT_EQ(image->GetWidth(), 6);
  ASSERT_EQ(image->GetHeight(), 4);
  for (int i = 0; i < 24; i++) {
    const nxRGBPixel& p = image->GetImageData()[i];
    EXPECT_EQ(p.red | p.green | p.blue | p.alpha, 0);
  }
}

// Indices 0 to 7 (3-bit codes) over a palette of four entries: each takes entry index & 3.
TEST(GifImage, SmallPaletteMasksTheIndices) {
  const std::vector<int> indices = {0, 1, 2, 3, 7, 6, 5, 4};
  GifFields s;
  s.width = 4;
  s.height = 2;
  s.paletteBits = 2;
  s.minCodeSize = 3;
  s.lzw = LzwEncode(indices, 3);
  auto image = Load(MakeGif(s));
  ASSERT_NE(image, nullptr);
  EXPECT_EQ(image->GetStatus(), 0);
  std::vector<int> masked;
  for (const int i : indices) masked.push_back(i & 3);
  const int rows[2] = {0, 1};
  ExpectRows(*image, masked, rows);
}

TEST(GifImage, ExtensionsAndTheirErrors) {
  Bytes comment = {0x21, 0xFE, 3, 'a', 'b', 'c', 2, 'd', 'e', 0};
  Bytes control = {0x21, 0xF9, 4, 1, 0, 0, 0, 0};
  Bytes application = {0x21, 0xFF, 2, 'N', 'X', 0};
  Bytes combined = control;
  PutBytes(combined, comment);
  PutBytes(combined, application);
  struct Case {
    Bytes extensions;
    int status;
    const char* text;
  } cases[] = {
      {comment, 0, "image successfully read"},
      {combined, 0, "image successfully read"},
      {{0x21, 0x02, 0}, 6, "invalid GIF89 extension"},
      {{0x3B}, 2, "corrupt GIF file"},
  };
  for (const Case& c : cases) {
    std::vector<int> indices;
    GifFields s = RandomGif(4, 4, indices, 11);
    s.extensions = c.extensions;
    auto image = Load(MakeGif(s));
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->GetStatus(), c.status);
    EXPECT_STREQ(image->GetStatusText(), c.text);
  }
}

TEST(GifImage, CodeSizeAboveTwelveIsReported) {
  std::vector<int> indices;
  GifFields s = RandomGif(4, 4, indices, 11);
  s.minCodeSize = 12;
  auto image = Load(MakeGif(s));
  ASSERT_NE(image, nullptr);
  EXPECT_EQ(image->GetStatus(), 14);
  EXPECT_STREQ(image->GetStatusText(), "GIF code size exceeds max of 12");
}

TEST(GifImage, LocalColourTableIsUsed) {
  std::vector<int> indices = {1, 0, 1, 1};
  GifFields s;
  s.width = 2;
  s.height = 2;
  s.paletteBits = 1;
  s.minCodeSize = 2;
  s.lzw = LzwEncode(indices, 2);
  Bytes b = MakeGif(s);
  // Descriptor packed byte: local table of two entries, which follow it.
  const size_t packed = 13 + 6 + 1 + 8;
  b[packed] = 0x80;
  const Bytes local = {10, 20, 30, 40, 50, 60};
  b.insert(b.begin() + long(packed) + 1, local.begin(), local.end());
  auto image = Load(b);
  ASSERT_NE(image, nullptr);
  EXPECT_EQ(image->GetStatus(), 0);
  EXPECT_EQ(image->GetImageData()[0].red, 40);
  EXPECT_EQ(image->GetImageData()[1].red, 10);
}

TEST(GifImage, NonGifDataIsRefused) {
  for (const char* text : {"", "GIF8", "GIF88a-------------", "PNG89a-------------"}) {
    Bytes b;
    PutText(b, text);
    EXPECT_EQ(Load(b), nullptr) << text;
  }
  nxGifImage image;
  const unsigned char junk[] = "GIF90a";
  image.Decode(junk, 6);
  EXPECT_STREQ(image.GetStatusText(), "not a GIF file");
}

// Sizes from the header are only allocated within the image limit, and data too short for
// them (here an end code after 16 pixels) is reported, not read past. A canvas far larger than
// the codes could ever fill (up to the image limit, 2^27 pixels, from a few bytes) is not made
// at all: the file is reported at once.
TEST(GifImage, ClaimedSizesBeyondTheData) {
  struct Case {
    int width, height;
    bool canvas;  // whether the data are enough to have the canvas made
  } cases[] = {{65535, 65535, false}, {16000, 1000, false}, {65535, 2047, false},
               {11585, 11585, false}, {5, 4, true},         {0, 5, false},
               {5, 0, false}};
  for (const Case& c : cases) {
    std::vector<int> indices;
    GifFields s = RandomGif(4, 4, indices, 2);
    s.width = c.width;
    s.height = c.height;
    AllocationWatch watch;
    auto image = Load(MakeGif(s));
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->GetStatus(), 2) << c.width << "x" << c.height;
    EXPECT_STREQ(image->GetStatusText(), "corrupt GIF file");
    EXPECT_EQ(image->GetWidth(), c.canvas ? c.width : 0) << c.width << "x" << c.height;
    EXPECT_LT(watch.LargestAllocation(), size_t(1) << 20) << c.width << "x" << c.height;
  }
}

// The most pixels codes can stand for: one colour over a large canvas gives strings of up to
// the code table's size, whose codes are the fewest bytes a GIF can hold for its size. Such a
// file still decodes whole.
TEST(GifImage, TheMostCompressedCanvasStillDecodes) {
  const int w = 4000, h = 2000;
  const std::vector<int> indices(size_t(w * h), 3);
  GifFields s;
  s.width = w;
  s.height = h;
  s.lzw = LzwEncode(indices, 8, false);
  const Bytes file = MakeGif(s);
  ASSERT_GT(int64_t(w) * h, int64_t(file.size()) * 1200) << "the file is not that compressed";
  auto image = Load(file);
  ASSERT_NE(image, nullptr);
  EXPECT_EQ(image->GetStatus(), 0) << image->GetStatusText();
  const nxRGBPixel last = image->GetImageData()[w * h - 1];
  const nxRGBPixel want = PaletteColour(3);
  EXPECT_EQ(std::memcmp(&last, &want, 4), 0);
}
