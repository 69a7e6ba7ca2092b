#include "media/gifimage.h"

#include <gtest/gtest.h>

#include <memory>

#include "filebytes.h"

namespace
{

// Codes packed least significant bit first, with the code size the decoder will be using when
// it reads each one.
class LzwWriter
{
public:
  void Code(int code, int size)
  {
    acc |= uint32_t(code) << bits;
    bits += size;
    while (bits >= 8)
    {
      out.push_back(uint8_t(acc));
      acc >>= 8;
      bits -= 8;
    }
  }
  Bytes Finish()
  {
    if (bits > 0)
      out.push_back(uint8_t(acc));
    return out;
  }

private:
  Bytes out;
  uint32_t acc = 0;
  int bits = 0;
};

// A real LZW encoder. With clearWhenFull false the table stays full and the stream goes on
// with the codes it has (the decoder must cope with a full table).
Bytes LzwEncode(const std::vector<int> &indices, int minCodeSize, bool clearWhenFull = true)
{
  const int clear = 1 << minCodeSize, end = clear + 1;
  std::vector<int> dict(4096 * 256, -1);
  LzwWriter w;
  int encNext, decNext, decSize, sinceClear;
  std::vector<int> used;
  auto reset = [&]() {
    for (int slot : used)
      dict[size_t(slot)] = -1;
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
    if (sinceClear++ > 0 && decNext < 4096)
    {
      decNext++;
      if (decNext == (1 << decSize) && decSize < 12)
        decSize++;
    }
  };
  reset();
  w.Code(clear, decSize);
  int prefix = indices[0];
  for (size_t i = 1; i < indices.size(); i++)
  {
    const int k = indices[i];
    const int found = dict[prefix * 256 + k];
    if (found >= 0)
    {
      prefix = found;
      continue;
    }
    emit(prefix);
    if (encNext < 4096)
    {
      dict[size_t(prefix * 256 + k)] = encNext++;
      used.push_back(prefix * 256 + k);
    }
    else if (clearWhenFull)
    {
      w.Code(clear, decSize);
      reset();
    }
    prefix = k;
  }
  emit(prefix);
  w.Code(end, decSize);
  return w.Finish();
}

struct GifSpec
{
  int width = 0, height = 0;
  int paletteBits = 8; // 0: no global colour table
  int minCodeSize = 8;
  bool interlaced = false;
  Bytes extensions;    // put between the screen descriptor and the image
  Bytes lzw;           // the image data before splitting into sub-blocks
};

Bytes PaletteBytes(int bits)
{
  Bytes p;
  for (int i = 0; i < (1 << bits); i++)
  {
    Put8(p, i);
    Put8(p, 255 - i);
    Put8(p, (i * 7) & 255);
  }
  return p;
}

nxRGBPixel PaletteColour(int i) { return nxRGBPixel{uint8_t(i), uint8_t(255 - i), uint8_t((i * 7) & 255), 0}; }

Bytes MakeGif(const GifSpec &s)
{
  Bytes b;
  PutText(b, "GIF89a");
  Put16LE(b, s.width);
  Put16LE(b, s.height);
  Put8(b, s.paletteBits ? 0x80 | (s.paletteBits - 1) : 0);
  Put8(b, 0);
  Put8(b, 0);
  if (s.paletteBits)
    PutBytes(b, PaletteBytes(s.paletteBits));
  PutBytes(b, s.extensions);
  Put8(b, 0x2C);
  Put16LE(b, 0);
  Put16LE(b, 0);
  Put16LE(b, s.width);
  Put16LE(b, s.height);
  Put8(b, s.interlaced ? 0x40 : 0);
  Put8(b, s.minCodeSize);
  for (size_t i = 0; i < s.lzw.size(); i += 255)
  {
    const size_t n = std::min<size_t>(255, s.lzw.size() - i);
    Put8(b, n);
    b.insert(b.end(), s.lzw.begin() + i, s.lzw.begin() + i + n);
  }
  Put8(b, 0);
  Put8(b, ';');
  return b;
}

std::unique_ptr<nxRGBImage> Load(const Bytes &b)
{
  nxGifImageLoader loader;
  return std::unique_ptr<nxRGBImage>(loader.Load(b.data(), b.size()));
}

void ExpectRows(const nxRGBImage &image, const std::vector<int> &indices, const int *rowOf)
{
  const int w = image.GetWidth();
  for (int y = 0; y < image.GetHeight(); y++)
    for (int x = 0; x < w; x++)
    {
      const nxRGBPixel want = PaletteColour(indices[size_t(y * w + x)]);
      const nxRGBPixel got = image.GetImageData()[rowOf[y] * w + x];
      ASSERT_EQ(std::memcmp(&want, &got, 4), 0) << "data row " << y << " column " << x;
    }
}

GifSpec RandomGif(int w, int h, std::vector<int> &indices, uint32_t seed, int colours = 256)
{
  TestRandom rnd(seed);
  indices.resize(size_t(w * h));
  for (int &i : indices)
    i = rnd.Below(colours);
  GifSpec s;
  s.width = w;
  s.height = h;
  s.lzw = LzwEncode(indices, 8);
  return s;
}

} // namespace

TEST(GifImage, DecodesRandomPixelsThroughThePalette)
{
  std::vector<int> indices;
  const GifSpec s = RandomGif(37, 23, indices, 5);
  auto image = Load(MakeGif(s));
  ASSERT_NE(image, nullptr);
  EXPECT_EQ(image->GetStatus(), 0);
  EXPECT_STREQ(image->GetStatusText(), "image successfully read");
  ASSERT_EQ(image->GetWidth(), 37);
  ASSERT_EQ(image->GetHeight(), 23);
  std::vector<int> rows(23);
  for (int y = 0; y < 23; y++)
    rows[size_t(y)] = y;
  ExpectRows(*image, indices, rows.data());
}

// Few colours make long strings and fill the table; with clearWhenFull off the stream goes on
// with a full table.
TEST(GifImage, LongStringsAndAFullCodeTable)
{
  struct Case
  {
    int width, height, colours;
    bool clearWhenFull;
  } cases[] = {{200, 100, 256, true}, {200, 100, 256, false}, {300, 200, 3, false}};
  for (const Case &c : cases)
  {
    std::vector<int> indices;
    GifSpec s = RandomGif(c.width, c.height, indices, 77, c.colours);
    s.lzw = LzwEncode(indices, 8, c.clearWhenFull);
    auto image = Load(MakeGif(s));
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->GetStatus(), 0) << image->GetStatusText();
    std::vector<int> rows(size_t(c.height));
    for (int y = 0; y < c.height; y++)
      rows[size_t(y)] = y;
    ExpectRows(*image, indices, rows.data());
  }
}

// A single colour over 800x800 pixels gives LZW strings of more than a thousand pixels.
TEST(GifImage, SolidImageWithVeryLongStrings)
{
  std::vector<int> indices(800 * 800, 9);
  GifSpec s;
  s.width = s.height = 800;
  s.lzw = LzwEncode(indices, 8);
  auto image = Load(MakeGif(s));
  ASSERT_NE(image, nullptr);
  EXPECT_EQ(image->GetStatus(), 0) << image->GetStatusText();
  const nxRGBPixel want = PaletteColour(9);
  EXPECT_EQ(std::memcmp(&image->GetImageData()[799 * 800 + 799], &want, 4), 0);
}

TEST(GifImage, InterlacedRowsFollowThePasses)
{
  struct Case
  {
    int height;
    std::vector<int> rows; // image row of each data row
  } cases[] = {
    {3, {0, 2, 1}},
    {10, {0, 8, 4, 2, 6, 1, 3, 5, 7, 9}},
    {1, {0}},
  };
  for (const Case &c : cases)
  {
    std::vector<int> indices;
    GifSpec s = RandomGif(5, c.height, indices, 3);
    s.interlaced = true;
    auto image = Load(MakeGif(s));
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->GetStatus(), 0);
    ExpectRows(*image, indices, c.rows.data());
  }
}

TEST(GifImage, NoGlobalColourTableGivesBlack)
{
  std::vector<int> indices;
  GifSpec s = RandomGif(6, 4, indices, 9);
  s.paletteBits = 0;
  auto image = Load(MakeGif(s));
  ASSERT_NE(image, nullptr);
  EXPECT_EQ(image->GetStatus(), 0);
  ASSERT_EQ(image->GetWidth(), 6);
  ASSERT_EQ(image->GetHeight(), 4);
  for (int i = 0; i < 24; i++)
  {
    const nxRGBPixel &p = image->GetImageData()[i];
    EXPECT_EQ(p.red | p.green | p.blue | p.alpha, 0);
  }
}

TEST(GifImage, SmallPaletteMasksTheIndices)
{
  std::vector<int> indices = {0, 1, 2, 3, 3, 2, 1, 0};
  GifSpec s;
  s.width = 4;
  s.height = 2;
  s.paletteBits = 2;
  s.minCodeSize = 2;
  s.lzw = LzwEncode(indices, 2);
  auto image = Load(MakeGif(s));
  ASSERT_NE(image, nullptr);
  EXPECT_EQ(image->GetStatus(), 0);
  const int rows[2] = {0, 1};
  ExpectRows(*image, indices, rows);
}

TEST(GifImage, ExtensionsAndTheirErrors)
{
  Bytes comment = {0x21, 0xFE, 3, 'a', 'b', 'c', 2, 'd', 'e', 0};
  Bytes control = {0x21, 0xF9, 4, 1, 0, 0, 0, 0};
  Bytes application = {0x21, 0xFF, 2, 'N', 'X', 0};
  Bytes combined = control;
  PutBytes(combined, comment);
  PutBytes(combined, application);
  struct Case
  {
    Bytes extensions;
    int status;
    const char *text;
  } cases[] = {
    {comment, 0, "image successfully read"},
    {combined, 0, "image successfully read"},
    {{0x21, 0x02, 0}, 6, "invalid GIF89 extension"},
    {{0x3B}, 2, "corrupt GIF file"},
  };
  for (const Case &c : cases)
  {
    std::vector<int> indices;
    GifSpec s = RandomGif(4, 4, indices, 11);
    s.extensions = c.extensions;
    auto image = Load(MakeGif(s));
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->GetStatus(), c.status);
    EXPECT_STREQ(image->GetStatusText(), c.text);
  }
}

TEST(GifImage, CodeSizeAboveTwelveIsRefused)
{
  std::vector<int> indices;
  GifSpec s = RandomGif(4, 4, indices, 11);
  s.minCodeSize = 12;
  auto image = Load(MakeGif(s));
  ASSERT_NE(image, nullptr);
  EXPECT_EQ(image->GetStatus(), 14);
  EXPECT_STREQ(image->GetStatusText(), "GIF code size exceeds max of 12");
}

TEST(GifImage, LocalColourTableIsUsed)
{
  std::vector<int> indices = {1, 0, 1, 1};
  GifSpec s;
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

TEST(GifImage, NonGifDataIsRefused)
{
  for (const char *text : {"", "GIF8", "GIF88a-------------", "PNG89a-------------"})
  {
    Bytes b;
    PutText(b, text);
    EXPECT_EQ(Load(b), nullptr) << text;
  }
  nxGifImage image;
  const unsigned char junk[] = "GIF90a";
  image.Decode(junk, 6);
  EXPECT_STREQ(image.GetStatusText(), "not a GIF file");
}

// A cut file is either refused, reported corrupt, or (cut after the end code) complete.
TEST(GifImage, EveryTruncatedPrefixFailsCleanly)
{
  std::vector<int> indices;
  GifSpec s = RandomGif(9, 7, indices, 21, 5);
  s.interlaced = true;
  s.extensions = {0x21, 0xFE, 2, 'h', 'i', 0};
  const Bytes full = MakeGif(s);
  auto whole = Load(full);
  ASSERT_NE(whole, nullptr);
  ASSERT_EQ(whole->GetStatus(), 0);
  for (size_t n = 0; n < full.size(); n++)
  {
    const Bytes prefix(full.begin(), full.begin() + long(n));
    auto image = Load(prefix);
    if (n < 6)
    {
      EXPECT_EQ(image, nullptr) << n;
      continue;
    }
    ASSERT_NE(image, nullptr) << n;
    if (image->GetStatus() == 0)
      EXPECT_EQ(std::memcmp(image->GetImageData(), whole->GetImageData(), 9 * 7 * 4), 0) << n;
    else
      EXPECT_EQ(image->GetStatus() & 2, 2) << n;
  }
}

TEST(GifImage, CorruptedBytesNeverCrash)
{
  std::vector<int> indices;
  GifSpec s = RandomGif(16, 12, indices, 31, 16);
  const Bytes full = MakeGif(s);
  TestRandom rnd(8);
  for (int round = 0; round < 1000; round++)
  {
    Bytes b = full;
    for (int k = 0; k < 3; k++)
      b[size_t(rnd.Below(int(b.size())))] = uint8_t(rnd.Next());
    nxGifImage image;
    image.Decode(b.data(), b.size());
  }
}

// Sizes from the header are only allocated within the image limit, and data too short for
// them (here an end code after 16 pixels) is reported, not read past.
TEST(GifImage, ClaimedSizesBeyondTheData)
{
  struct Case
  {
    int width, height;
  } cases[] = {{65535, 65535}, {16000, 1000}, {5, 4}, {0, 5}, {5, 0}};
  for (const Case &c : cases)
  {
    std::vector<int> indices;
    GifSpec s = RandomGif(4, 4, indices, 2);
    s.width = c.width;
    s.height = c.height;
    auto image = Load(MakeGif(s));
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->GetStatus(), 2) << c.width << "x" << c.height;
  }
}
