// PCX images: the exact bytes of small images, the limits, files read back by ImageMagick and
// netpbm with the same pixels, and screenshots of headless frames at 8 and 32 bits.
#include "demokit/pcxwriter.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "demokit_helpers.h"
#include "engine/headless_helpers.h"
#include "engine/world.h"
#include "system/iface/driver2d.h"
#include "system/iface/driver3d.h"
#include "system/os2system.h"

namespace {

// A palette whose entries are all different and not grey.
std::vector<uint8_t> TestPalette() {
  std::vector<uint8_t> palette(768);
  for (int i = 0; i < 256; i++) {
    // Red and green add up to 255, an odd number, so they are never equal and no entry is grey.
    // Red alone tells the entries apart. Blue wraps in the cast: entry 37 gets 259 - 256 = 3.
    palette[i * 3] = uint8_t(i);
    palette[i * 3 + 1] = uint8_t(255 - i);
    palette[i * 3 + 2] = uint8_t(i * 7);
  }
  return palette;
}

// Pixels that use every value range, the escaped ones from 192 up included.
std::vector<uint8_t> TestPixels(int width, int height) {
  std::vector<uint8_t> pixels(size_t(width) * height);
  // The sum wraps at 256 in the cast: row 0 starts 190, 227, 8, which mixes bytes stored as they
  // are with escaped ones. Neighbours in a row are 37 apart, so no two of them are equal.
  for (int y = 0; y < height; y++)
    for (int x = 0; x < width; x++) pixels[size_t(y) * width + x] = uint8_t(x * 37 + y * 11 + 190);
  return pixels;
}

// Width and height stay 0 until a whole picture has been read, so callers tell a failed read by
// the size alone.
struct Rgb {
  int width = 0, height = 0;
  std::vector<uint8_t> data;  // 3 bytes a pixel
};

// A binary PPM or PGM file as RGB; empty when it cannot be read.
Rgb ReadNetpbm(const std::string& path) {
  Rgb image;
  FILE* const f = std::fopen(path.c_str(), "rb");
  if (!f) return image;
  char kind[3] = {};
  int width = 0, height = 0, maxval = 0;
  // The fgetc takes exactly the one separator byte after the maximum value. A blank in the scan
  // format would take all white space there, and with it a first pixel of value 10 or 32. "%2s"
  // plus its terminator just fills kind, and the size limits bound the buffer allocated below.
  if (std::fscanf(f, "%2s %d %d %d", kind, &width, &height, &maxval) == 4 && maxval == 255 &&
      std::fgetc(f) != EOF && width > 0 && height > 0 && width < 10000 && height < 10000) {
    const bool grey = std::string(kind) == "P5";
    if (grey || std::string(kind) == "P6") {
      std::vector<uint8_t> raw(size_t(width) * height * (grey ? 1 : 3));
      // The size is set only after a full read, so a file cut short gives the same empty image as
      // a missing one.
      if (std::fread(raw.data(), 1, raw.size(), f) == raw.size()) {
        image.width = width;
        image.height = height;
        // A grey file has one byte a pixel, which is repeated for red, green and blue, so callers
        // compare one layout whichever kind the converter wrote.
        for (size_t i = 0; i < size_t(width) * height; i++)
          for (int k = 0; k < 3; k++) image.data.push_back(grey ? raw[i] : raw[i * 3 + k]);
      }
    }
  }
  std::fclose(f);
  return image;
}

// The image as another program reads it: "magick" for ImageMagick, "netpbm" for netpbm.
Rgb ReadWith(const std::string& reader, const std::string& pcx) {
  const std::string out = pcx + "." + reader + ".ppm";
  // Any reader name other than "magick" runs pcxtoppm. The output name holds the reader's name, so
  // the two results for one image do not overwrite each other.
  const std::string command = reader == "magick"
                                  ? "convert '" + pcx + "' 'ppm:" + out + "' 2>/dev/null"
                                  : "pcxtoppm '" + pcx + "' > '" + out + "' 2>/dev/null";
  // A converter that fails or is not installed gives an empty image. The size checks of the
  // callers then fail, so the test is not skipped silently.
  if (std::system(command.c_str()) != 0) return Rgb();
  return ReadNetpbm(out);
}

// The size assertions come first because the loop indexes got.data by the expected pixel count,
// and an empty image would be read past its end. A failed assertion leaves only this helper; the
// calling test goes on.
void ExpectPixels(const Rgb& got, const std::vector<uint8_t>& pixels,
                  const std::vector<uint8_t>& palette, int width, int height,
                  const std::string& what) {
  ASSERT_EQ(width, got.width) << what;
  ASSERT_EQ(height, got.height) << what;
  int bad = 0;
  // Wrong channels are counted and reported once, not one failure each. Pixel value 200 is looked
  // up in palette bytes 600 to 602.
  for (size_t i = 0; i < pixels.size(); i++)
    for (int k = 0; k < 3; k++)
      if (got.data[i * 3 + k] != palette[pixels[i] * 3 + k]) bad++;
  EXPECT_EQ(0, bad) << what;
}

// The messages of the PCX functions are read back from the system bound here. It is declared
// before the world, so it is destroyed after it.
class PcxTest : public nxtest::ScratchTest {
 protected:
  void SetUp() override { world.Bind(&system); }
  nxFileSystem system;
  nxWorld world;
};

TEST_F(PcxTest, SmallImageBytes) {
  const uint8_t pixels[] = {5, 200};
  const std::vector<uint8_t> palette = TestPalette();
  const std::vector<uint8_t> data = EncodePCX(pixels, palette.data(), 2, 1);
  // 128 header bytes, 3 bytes for the two pixels, the marker byte and 768 palette bytes make 900.
  ASSERT_EQ(900u, data.size());
  // The bounds are little-endian words that name the last pixel, so a 2 by 1 image has 1 and 0
  // there. The two words after them hold the full size, 2 and 1.
  const uint8_t header[] = {10, 5, 1, 8, 0, 0, 0, 0, 1, 0, 0, 0, 2, 0, 1, 0};
  EXPECT_EQ(std::vector<uint8_t>(header, header + 16),
            std::vector<uint8_t>(data.begin(), data.begin() + 16));
  // The bytes passed over are the nonzero ones, checked by value below.
  for (size_t i = 16; i < 128; i++) {
    if (i == 65 || i == 66 || i == 68) continue;
    EXPECT_EQ(0, data[i]) << i;
  }
  EXPECT_EQ(1, data[65]);
  EXPECT_EQ(2, data[66]);  // bytes per line: the width, not padded
  EXPECT_EQ(0, data[67]);
  EXPECT_EQ(2, data[68]);
  // 5 is stored as it is. 200 has both top bits set, which would read as a run count, so it
  // follows 0xC1, a run of one. The 12 marks the start of the palette.
  EXPECT_EQ((std::vector<uint8_t>{5, 0xC1, 200, 12}),
            std::vector<uint8_t>(data.begin() + 128, data.begin() + 132));
  EXPECT_EQ(palette, std::vector<uint8_t>(data.begin() + 132, data.end()));

  // 191 is the largest value stored in one byte and 192 the smallest that needs a count byte
  // before it.
  const struct {
    uint8_t pixel;
    size_t size;
  } escapes[] = {{191, 1}, {192, 2}, {255, 2}, {0, 1}};
  // The 769 bytes of marker and palette are there even when no palette is passed.
  for (const auto& e : escapes)
    EXPECT_EQ(128 + e.size + 769, EncodePCX(&e.pixel, nullptr, 1, 1).size()) << int(e.pixel);

  // A width above 255 shows the byte order: the last column 299 is stored as 43, 1 and the line
  // length 300 as 44, 1.
  const std::vector<uint8_t> wide = EncodePCX(TestPixels(300, 2).data(), nullptr, 300, 2);
  ASSERT_GE(wide.size(), 128u);
  EXPECT_EQ(299 & 0xFF, wide[8]);
  EXPECT_EQ(299 >> 8, wide[9]);
  EXPECT_EQ(300 & 0xFF, wide[66]);
  EXPECT_EQ(300 >> 8, wide[67]);
  EXPECT_EQ(1, wide[10]);
}

TEST_F(PcxTest, SizesOutsideTheFormatAreRefused) {
  const std::vector<uint8_t> pixels(4, 1);
  // Only four pixels exist here, so a size must be refused before any pixel is read.
  EXPECT_TRUE(EncodePCX(pixels.data(), nullptr, 0, 4).empty());
  EXPECT_TRUE(EncodePCX(pixels.data(), nullptr, 4, -1).empty());
  // 65536 does not fit the 16-bit word for the bytes per line.
  EXPECT_TRUE(EncodePCX(pixels.data(), nullptr, 65536, 1).empty());
  EXPECT_TRUE(EncodePCX(nullptr, nullptr, 2, 2).empty());
  EXPECT_FALSE(WritePCX("bad.pcx", pixels.data(), nullptr, 0, 4));
  EXPECT_FALSE(scratch.Exists("bad.pcx"));
  EXPECT_EQ("Cannot write a PCX image of 0x4 pixels to 'bad.pcx'!\n",
            system.TextOfType(kMsgFatalError));
  // Without this the text read below would still begin with the message of the first refusal.
  system.Forget();
  EXPECT_FALSE(WritePCX("no/such/dir.pcx", pixels.data(), nullptr, 2, 2));
  EXPECT_EQ("Could not write PCX file 'no/such/dir.pcx': No such file or directory!\n",
            system.TextOfType(kMsgFatalError));
}

TEST_F(PcxTest, OtherProgramsReadTheSamePixels) {
  const std::vector<uint8_t> palette = TestPalette();
  // The odd widths matter: rows are stored unpadded, and a reader that assumed even line lengths
  // would shift each row after the first.
  const struct { int width, height; } sizes[] = {{1, 1}, {2, 1}, {3, 2}, {7, 5}, {33, 9}, {64, 3}};
  for (const auto& s : sizes) {
    const std::vector<uint8_t> pixels = TestPixels(s.width, s.height);
    const std::string name =
        "image" + std::to_string(s.width) + "x" + std::to_string(s.height) + ".pcx";
    ASSERT_TRUE(WritePCX(name.c_str(), pixels.data(), palette.data(), s.width, s.height));
    for (const char* reader : {"magick", "netpbm"})
      ExpectPixels(ReadWith(reader, name), pixels, palette, s.width, s.height,
                   std::string(reader) + " " + name);
  }
  // Written again, the file is replaced whole.
  const std::vector<uint8_t> pixels = TestPixels(3, 2);
  ASSERT_TRUE(WritePCX("image33x9.pcx", pixels.data(), palette.data(), 3, 2));
  ExpectPixels(ReadWith("netpbm", "image33x9.pcx"), pixels, palette, 3, 2, "rewritten");
}

// True-colour images: the planes of a row one after the other, the same escapes, no palette.
TEST_F(PcxTest, TrueColourImages) {
  // The top byte is unused: the first pixel is red 5, green 0xC0, blue 0xFF, the second red 0xC1,
  // green 2, blue 3.
  const uint32_t two[] = {0x0005C0FF, 0x00C10203};
  const std::vector<uint8_t> data = EncodeTrueColourPCX(two, 2, 1);
  ASSERT_EQ(128u + 9u, data.size());
  EXPECT_EQ(3, data[65]);
  EXPECT_EQ(2, data[66]);
  EXPECT_EQ(1, data[68]);
  // Red gives 5, C1 C1; green C1 C0, 2; blue C1 FF, 3. That is three bytes a plane, nine in all.
  EXPECT_EQ((std::vector<uint8_t>{5, 0xC1, 0xC1, 0xC1, 0xC0, 2, 0xC1, 0xFF, 3}),
            std::vector<uint8_t>(data.begin() + 128, data.begin() + 137));
  EXPECT_TRUE(EncodeTrueColourPCX(two, 0, 1).empty());
  EXPECT_TRUE(EncodeTrueColourPCX(nullptr, 2, 1).empty());
  EXPECT_FALSE(WriteTrueColourPCX("bad.pcx", two, 2, 0));
  EXPECT_FALSE(scratch.Exists("bad.pcx"));

  for (const auto& s : std::vector<std::pair<int, int>>{{1, 1}, {3, 2}, {33, 9}}) {
    std::vector<uint32_t> pixels;
    std::vector<uint8_t> rgb;
    // A row three times as wide supplies the channels in turn: the first pixel takes 190, 227 and
    // 8 and is packed as 0x00BEE308, while rgb keeps the same bytes for the comparison.
    const std::vector<uint8_t> values = TestPixels(s.first * 3, s.second);
    for (size_t i = 0; i < values.size(); i += 3) {
      pixels.push_back(uint32_t(values[i]) << 16 | uint32_t(values[i + 1]) << 8 | values[i + 2]);
      rgb.insert(rgb.end(), {values[i], values[i + 1], values[i + 2]});
    }
    const std::string name = "true" + std::to_string(s.first) + ".pcx";
    ASSERT_TRUE(WriteTrueColourPCX(name.c_str(), pixels.data(), s.first, s.second));
    for (const char* reader : {"magick", "netpbm"}) {
      const Rgb got = ReadWith(reader, name);
      // The height needs no check of its own: with the width right, equal data fixes it.
      EXPECT_EQ(s.first, got.width) << reader << " " << name;
      EXPECT_EQ(rgb, got.data) << reader << " " << name;
    }
  }
}

// A headless frame at the depth: cleared to one colour index with a line in another.
class CaptureTest : public nxScratchDirTest {
 protected:
  // Both pointers are set before anything can fail, so TearDown frees them after a false return
  // too.
  bool Open(int depth) {
    world = new nxWorld();
    program = new nxOS2System();
    if (!OpenHeadless(program, world, 41, 31, depth, "capture test")) return false;
    // What Prepare prints is swallowed here. The capture must end before Capture starts its own,
    // as only one can be open at a time.
    testing::internal::CaptureStdout();
    world->Prepare(program->driver3D);
    testing::internal::GetCapturedStdout();
    if (program->driver3D->BeginDraw(kDraw2D) != kOk) return false;
    program->driver2D->Clear(3);
    // The line runs from corner to corner, so pixel (0, 0) is on it, while (1, 0) keeps the
    // background index 3.
    program->driver2D->DrawLine(0, 0, 40, 30, 200);
    program->driver3D->FinishDraw();
    return true;
  }
  void TearDown() override {
    delete world;
    delete program;
    nxScratchDirTest::TearDown();
  }
  bool Capture(std::string* printed) {
    testing::internal::CaptureStdout();
    // The text is handed over whether or not the capture succeeded, so a test can read the failure
    // message as well.
    const bool ok = CapturePCX(program->driver3D, program->driver2D, program->driver2DInfo);
    *printed = testing::internal::GetCapturedStdout();
    return ok;
  }

  nxWorld* world = nullptr;
  nxOS2System* program = nullptr;
};

TEST_F(CaptureTest, ScreenshotsOfAnEightBitFrame) {
  ASSERT_TRUE(Open(8));
  std::string printed;
  ASSERT_TRUE(Capture(&printed));
  EXPECT_EQ("Screenshot: nubrx00.pcx\n", printed);
  ASSERT_TRUE(Capture(&printed));
  EXPECT_EQ("Screenshot: nubrx01.pcx\n", printed) << "each on a line of its own";

  // The frame's pixels and palette, as netpbm reads them from the file.
  nxPaletteEntry* entries = nullptr;
  ASSERT_EQ(kOk, program->driver2DInfo->GetPalette(&entries));
  std::vector<uint8_t> palette;
  for (int i = 0; i < 256; i++)
    palette.insert(palette.end(), {entries[i].red, entries[i].green, entries[i].blue});
  std::vector<uint8_t> pixels;
  for (int y = 0; y < 31; y++)
    for (int x = 0; x < 41; x++) {
      // At 8 bits a pixel is one byte, the palette index itself.
      uint8_t* p = nullptr;
      ASSERT_EQ(kOk, program->driver2D->GetPixelAt(x, y, &p));
      pixels.push_back(*p);
    }
  EXPECT_EQ(3, pixels[1]);
  EXPECT_EQ(200, pixels[0]);
  ExpectPixels(ReadWith("netpbm", "nubrx00.pcx"), pixels, palette, 41, 31, "screenshot");
}

TEST_F(CaptureTest, ScreenshotsOfATrueColourFrame) {
  ASSERT_TRUE(Open(32));
  std::string printed;
  ASSERT_TRUE(Capture(&printed));
  EXPECT_EQ("Screenshot: nubrx00.pcx\n", printed);
  const std::string pcx = scratch.Read("nubrx00.pcx");
  ASSERT_GT(pcx.size(), 128u);
  EXPECT_EQ(3, pcx[65]) << "red, green and blue planes";

  std::vector<uint8_t> rgb;
  for (int y = 0; y < 31; y++)
    for (int x = 0; x < 41; x++) {
      uint8_t* p = nullptr;
      ASSERT_EQ(kOk, program->driver2D->GetPixelAt(x, y, &p));
      uint32_t v = 0;
      // At 32 bits the pointer leads to four bytes. They are copied into an integer and split as
      // 0x00RRGGBB, the order the true-colour writer takes.
      std::memcpy(&v, p, 4);
      rgb.insert(rgb.end(), {uint8_t(v >> 16), uint8_t(v >> 8), uint8_t(v)});
    }
  // Pixel 0 lies on the line and pixel 1 beside it. Were they equal, a frame of one flat colour
  // could pass the comparison below.
  EXPECT_NE(std::vector<uint8_t>(rgb.begin(), rgb.begin() + 3),
            std::vector<uint8_t>(rgb.begin() + 3, rgb.begin() + 6))
      << "the line and the background differ";
  for (const char* reader : {"magick", "netpbm"}) {
    const Rgb got = ReadWith(reader, "nubrx00.pcx");
    ASSERT_EQ(41, got.width) << reader;
    ASSERT_EQ(31, got.height) << reader;
    EXPECT_EQ(rgb, got.data) << reader;
  }
}

// A name is taken only by creating it: one that is there in any form (a link to nothing, which
// a look through it finds missing) is passed over, and what is said is the name written.
TEST_F(CaptureTest, ANameThatIsThereInAnyFormIsPassedOver) {
  ASSERT_TRUE(Open(8));
  // The link's target does not exist, so opening the name for plain writing would follow the link
  // and create elsewhere.pcx. The check for that file below catches it.
  ASSERT_EQ(0, symlink("elsewhere.pcx", scratch.File("nubrx00.pcx").c_str()));
  scratch.Write("nubrx01.pcx", "taken");
  std::string printed;
  ASSERT_TRUE(Capture(&printed));
  EXPECT_EQ("Screenshot: nubrx02.pcx\n", printed);
  EXPECT_FALSE(scratch.Exists("elsewhere.pcx"));
  EXPECT_EQ("taken", scratch.Read("nubrx01.pcx"));
  EXPECT_EQ(10, scratch.Read("nubrx02.pcx")[0]);
}

TEST_F(CaptureTest, NothingButAMessageWhenAllNamesAreTaken) {
  ASSERT_TRUE(Open(8));
  char name[16];
  // Names 00 to 98 are filled, all that the capture tries. 99 is left free on purpose, to show
  // below that it is not used.
  for (int i = 0; i < 99; i++) {
    std::snprintf(name, sizeof(name), "nubrx%02d.pcx", i);
    scratch.Write(name, "taken");
  }
  std::string printed;
  EXPECT_FALSE(Capture(&printed));
  EXPECT_EQ("Screenshot not taken: nubrx00.pcx to nubrx98.pcx all exist, no free name is left!\n",
            printed);
  EXPECT_FALSE(scratch.Exists("nubrx99.pcx"));
  EXPECT_EQ("taken", scratch.Read("nubrx42.pcx"));
}

}  // namespace
