#include "media/bmpimage.h"

#include <gtest/gtest.h>

#include <memory>

#include "filebytes.h"

namespace
{

struct BmpSpec
{
  int width = 4, height = 2, bits = 24;
  uint32_t used = 0, important = 0, infoSize = 40, compression = 0;
  Bytes palette; // four bytes per entry: blue, green, red, reserved
  Bytes pixels;
};

Bytes MakeBmp(const BmpSpec &s)
{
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

std::unique_ptr<nxRGBImage> Load(const Bytes &b)
{
  nxBmpImageLoader loader;
  return std::unique_ptr<nxRGBImage>(loader.Load(b.data(), b.size()));
}

BmpSpec TrueColour()
{
  BmpSpec s;
  for (int i = 0; i < 8; i++)
  {
    Put8(s.pixels, i);          // blue
    Put8(s.pixels, 100 + i);    // green
    Put8(s.pixels, 200 + i);    // red
  }
  return s;
}

} // namespace

// Rows are taken back to back in file order, not flipped: file row 0 is image row 0.
TEST(BmpImage, TrueColourRowsBackToBack)
{
  auto image = Load(MakeBmp(TrueColour()));
  ASSERT_NE(image, nullptr);
  EXPECT_EQ(image->GetStatus(), 0);
  EXPECT_STREQ(image->GetStatusText(), "image successfully read");
  ASSERT_EQ(image->GetWidth(), 4);
  ASSERT_EQ(image->GetHeight(), 2);
  for (int i = 0; i < 8; i++)
  {
    const nxRGBPixel &p = image->GetImageData()[i];
    EXPECT_EQ(p.red, 200 + i);
    EXPECT_EQ(p.green, 100 + i);
    EXPECT_EQ(p.blue, i);
    EXPECT_EQ(p.alpha, 0);
  }
}

TEST(BmpImage, PalettedPixels)
{
  BmpSpec s;
  s.width = 3;
  s.height = 1;
  s.bits = 8;
  s.used = s.important = 2;
  s.palette = {1, 2, 3, 0, 40, 50, 60, 0};
  s.pixels = {1, 0, 1};
  auto image = Load(MakeBmp(s));
  ASSERT_NE(image, nullptr);
  EXPECT_EQ(image->GetStatus(), 0);
  const nxRGBPixel *p = image->GetImageData();
  EXPECT_EQ(p[0].red, 60);
  EXPECT_EQ(p[0].green, 50);
  EXPECT_EQ(p[0].blue, 40);
  EXPECT_EQ(p[1].red, 3);
  EXPECT_EQ(p[2].blue, 40);
}

TEST(BmpImage, UnsupportedFormsAreRefused)
{
  struct Case
  {
    const char *what;
    void (*change)(BmpSpec &);
  } cases[] = {
    {"8 bits with no used colours", [](BmpSpec &s) { s.bits = 8; s.used = 0; s.important = 2; }},
    {"8 bits with no important colours", [](BmpSpec &s) { s.bits = 8; s.used = 2; s.important = 0; }},
    {"24 bits with a colour count", [](BmpSpec &s) { s.used = 1; }},
    {"16 bits", [](BmpSpec &s) { s.bits = 16; }},
    {"compressed", [](BmpSpec &s) { s.compression = 1; }},
    {"other header size", [](BmpSpec &s) { s.infoSize = 108; }},
    {"zero width", [](BmpSpec &s) { s.width = 0; }},
    {"negative height", [](BmpSpec &s) { s.height = -2; }},
    {"more pixels than the file holds", [](BmpSpec &s) { s.height = 3; }},
    {"huge size", [](BmpSpec &s) { s.width = 0x40000000; s.height = 0x40000000; }},
  };
  for (const Case &c : cases)
  {
    BmpSpec s = TrueColour();
    c.change(s);
    const Bytes b = MakeBmp(s);
    EXPECT_EQ(Load(b), nullptr) << c.what;
    nxBmpImage image;
    image.Decode(b.data(), b.size());
    EXPECT_STREQ(image.GetStatusText(), "not a supported BMP format file") << c.what;
  }
}

TEST(BmpImage, PaletteIndexBeyondTheFileIsRefused)
{
  BmpSpec s;
  s.width = 2;
  s.height = 1;
  s.bits = 8;
  s.used = s.important = 1;
  s.palette = {1, 2, 3, 0};
  s.pixels = {0, 200}; // entry 200 lies past the end of this small file
  EXPECT_EQ(Load(MakeBmp(s)), nullptr);
}

TEST(BmpImage, EveryTruncatedPrefixIsRefused)
{
  const Bytes full = MakeBmp(TrueColour());
  ASSERT_NE(Load(full), nullptr);
  for (size_t n = 0; n < full.size(); n++)
    EXPECT_EQ(Load(Bytes(full.begin(), full.begin() + long(n))), nullptr) << n;
}
