// Damaged files fed to every image and sound loader: each cut short at every length, with every
// byte changed, with bytes changed at random and with huge declared sizes. For each one the test
// asserts what came of it: a refusal that says why, or an image marked corrupt whose size stays
// within the image limit, or (where the damage cannot be seen) a result as sane as an intact one.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "allocwatch.h"
#include "filebytes.h"
#include "imagefiles.h"
#include "media/bmpimage.h"
#include "media/gifimage.h"
#include "media/jpegimage.h"
#include "media/pngimage.h"
#include "media/sndloader.h"
#include "media/sounddata.h"
#include "media/tgaimage.h"
#include "soundfiles.h"

namespace {

// What a loader made of some bytes.
struct Outcome {
  bool refused = false;
  std::string message;  // why it was refused, or the image's status text
  int status = 0;       // images only
  int64_t width = 0, height = 0;
  int frequency = 0;  // sounds only
  Bytes content;      // the pixels or the samples
};

template <class Image, class Loader>
Outcome ReadImage(const Bytes& b) {
  Outcome o;
  Loader loader;
  std::unique_ptr<nxRGBImage> image(loader.Load(b.data(), b.size()));
  if (!image) {
    // The loader drops the image it refused; a second decode gives its status text.
    Image probe;
    probe.Decode(b.data(), b.size());
    o.refused = true;
    o.status = probe.GetStatus();
    o.message = probe.GetStatusText();
    return o;
  }
  o.status = image->GetStatus();
  o.message = image->GetStatusText();
  o.width = image->GetWidth();
  o.height = image->GetHeight();
  if (image->GetImageData() && o.width > 0 && o.height > 0) {
    const unsigned char* p = reinterpret_cast<const unsigned char*>(image->GetImageData());
    o.content.assign(p, p + o.width * o.height * 4);
  }
  return o;
}

// libjpeg's own text says why a JPEG was refused.
Outcome ReadJpeg(const Bytes& b) {
  Outcome o = ReadImage<nxJpegImage, nxJpegImageLoader>(b);
  if (o.refused) {
    nxJpegImage probe;
    probe.Decode(b.data(), b.size());
    o.message = probe.GetErrorText();
  }
  return o;
}

template <class Loader>
Outcome ReadSound(const Bytes& b) {
  Outcome o;
  Loader loader;
  std::unique_ptr<nxSoundData> sound(loader.Load(b.data(), b.size()));
  if (!sound) {
    o.refused = true;
    o.message = loader.GetLoadError();
    return o;
  }
  o.message = loader.GetLoadError();
  o.width = sound->GetSampleCount();
  o.height = sound->Is16Bit() ? 2 : 1;  // bytes per value
  o.frequency = sound->GetFrequency();
  const unsigned char* p = static_cast<const unsigned char*>(sound->GetData());
  o.content.assign(p, p + o.width * o.height);
  return o;
}

enum Cut {
  kCutRefused,  // a cut file is refused
  kCutCorrupt,  // a cut file gives an image marked corrupt
};

struct HugeCase {
  std::string what;
  Bytes file;
};

struct Row {
  std::string name;
  Outcome (*read)(const Bytes&);
  bool sound;
  Bytes file;
  size_t signature;  // shorter cuts are refused whatever the format does with the rest
  Cut cut;
  bool cutMayBeWhole;   // bytes after the last pixel (row padding, the trailer) may go unmissed
  const char* refusal;  // the refusal text; null where the text varies (libjpeg's, a sound's)
  std::vector<HugeCase> huge;
};

// A refusal says why; an image is either whole or marked corrupt, and never larger than the
// image limit; a sound holds no more values than the file has bytes (a mu-law byte gives one
// 16-bit value), at a plausible rate.
::testing::AssertionResult Sane(const Row& row, const Outcome& o, const Bytes& file) {
  if (o.refused) {
    if (o.message.empty()) return ::testing::AssertionFailure() << "refused without a message";
    if (row.refusal && o.message != row.refusal)
      return ::testing::AssertionFailure() << "refused with \"" << o.message << "\"";
    return ::testing::AssertionSuccess();
  }
  if (row.sound) {
    if (o.width < 0 || uint64_t(o.width) > file.size())
      return ::testing::AssertionFailure() << o.width << " values from " << file.size() << " bytes";
    if (o.frequency < kSoundMinRate || o.frequency > kSoundMaxRate)
      return ::testing::AssertionFailure() << "rate " << o.frequency;
    if (!o.message.empty())
      return ::testing::AssertionFailure() << "loaded with the message \"" << o.message << "\"";
    return ::testing::AssertionSuccess();
  }
  if (o.status & kImageWrongFormat)
    return ::testing::AssertionFailure() << "an image of the wrong format came back";
  if (o.status != 0 && o.message == "image successfully read")
    return ::testing::AssertionFailure() << "status " << o.status << " reads as success";
  if (o.width < 0 || o.height < 0 || (o.width + 1) * (o.height + 1) > kImageMaxPixels)
    return ::testing::AssertionFailure() << "image of " << o.width << "x" << o.height;
  return ::testing::AssertionSuccess();
}

bool Damaged(const Row& row, const Outcome& o) {
  return o.refused || (!row.sound && (o.status & kImageCorrupt));
}

// The first part of a file.
Bytes Prefix(const Bytes& file, size_t n) { return Bytes(file.begin(), file.begin() + long(n)); }

// Offset of the first JPEG start-of-frame marker; its height and width follow at 5 and 7.
size_t StartOfFrame(const Bytes& jpeg) {
  for (size_t i = 0; i + 9 < jpeg.size(); i++)
    if (jpeg[i] == 0xFF && jpeg[i + 1] == 0xC0) return i;
  return 0;
}

Bytes Patched(Bytes b, size_t at, std::initializer_list<uint8_t> bytes) {
  for (const uint8_t v : bytes) b.at(at++) = v;
  return b;
}

std::vector<Row> Rows() {
  std::vector<Row> rows;

  // BMP: 3 pixels of 24 bits make rows of 9 bytes and 3 of padding.
  BmpFields bmp24;
  bmp24.width = 3;
  bmp24.height = 2;
  bmp24.pixels = {1, 2, 3, 4, 5, 6, 7, 8, 9, 0, 0, 0, 10, 11, 12, 13, 14, 15, 16, 17, 18, 0, 0, 0};
  BmpFields bmp8;
  bmp8.width = 5;
  bmp8.height = 3;
  bmp8.bits = 8;
  bmp8.used = bmp8.important = 3;
  bmp8.palette = {1, 2, 3, 0, 4, 5, 6, 0, 7, 8, 9, 0};
  bmp8.pixels = {0, 1, 2, 1, 0, 0, 0, 0, 2, 2, 1, 1, 0, 0, 0, 0, 1, 0, 2, 0, 1, 0, 0, 0};
  for (const BmpFields& fields : {bmp24, bmp8}) {
    const Bytes file = MakeBmp(fields);
    rows.push_back({"BMP " + std::to_string(fields.bits) + "-bit",
                    ReadImage<nxBmpImage, nxBmpImageLoader>,
                    false,
                    file,
                    0,
                    kCutRefused,
                    true,
                    "not a supported BMP format file",
                    {{"width 2^31 - 1", Patched(file, 18, {0xFF, 0xFF, 0xFF, 0x7F})},
                     {"height 2^31 - 1", Patched(file, 22, {0xFF, 0xFF, 0xFF, 0x7F})},
                     {"top-down height 2^31 - 1", Patched(file, 22, {0x01, 0x00, 0x00, 0x80})},
                     {"pixel data offset 2^32 - 1", Patched(file, 10, {0xFF, 0xFF, 0xFF, 0xFF})}}});
  }

  {
    std::vector<int> indices;
    GifFields gif = RandomGif(9, 7, indices, 21, 5);
    gif.interlaced = true;
    gif.extensions = {0x21, 0xFE, 2, 'h', 'i', 0};
    GifFields huge = gif;
    huge.width = huge.height = 65535;
    rows.push_back({"GIF",
                    ReadImage<nxGifImage, nxGifImageLoader>,
                    false,
                    MakeGif(gif),
                    6,
                    kCutCorrupt,
                    true,
                    "not a GIF file",
                    {{"65535 x 65535", MakeGif(huge)}}});
  }

  {
    // A 41-byte file whose text chunk claims 900 MB, and a header beyond the image limit.
    const Bytes text = PngClaimingAHugeText();
    Bytes wide = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    Bytes wideHeader;
    Put32BE(wideHeader, 0x7FFFFFFF);
    Put32BE(wideHeader, 0x7FFFFFFF);
    wideHeader.insert(wideHeader.end(), {8, 6, 0, 0, 0});
    PutBytes(wide, PngChunk("IHDR", wideHeader, 13));
    PutBytes(wide, PngChunk("IDAT", {0x78, 0x9C, 0x03, 0x00}, 4));
    rows.push_back({"PNG",
                    ReadImage<nxPngImage, nxPngImageLoader>,
                    false,
                    EncodePng(Rgb16(true)),
                    8,
                    kCutCorrupt,
                    false,
                    "wrong data format",
                    {{"text chunk of 900 MB", text}, {"2^31 - 1 pixels square", wide}}});
  }

  {
    const Bytes jpeg = EncodeJpeg(9, 7, 3, Gradient(9, 7, 3));
    const size_t sof = StartOfFrame(jpeg);
    rows.push_back({"JPEG",
                    ReadJpeg,
                    false,
                    jpeg,
                    0,
                    kCutRefused,
                    false,
                    nullptr,
                    {{"65535 x 65535", Patched(jpeg, sof + 5, {0xFF, 0xFF, 0xFF, 0xFF})}}});
  }

  {
    TgaFields plain = TgaTrueColour(4, 3);
    TgaFields packed = plain;
    packed.imageType = 10;
    packed.pixels = RunLength(plain.pixels);
    packed.mapType = 1;
    packed.mapBits = 16;
    packed.mapLength = 3;
    packed.map = {1, 2, 3, 4, 5, 6};
    TgaFields mapped;
    mapped.imageType = 9;
    mapped.depth = 0;
    mapped.mapType = 1;
    mapped.mapBits = 24;
    mapped.mapLength = 1;
    mapped.map = {1, 2, 3};
    mapped.width = mapped.height = 11000;
    for (const TgaFields& fields : {plain, packed}) {
      const Bytes file = MakeTga(fields);
      rows.push_back({fields.imageType == 2 ? "TARGA" : "TARGA run-length with a colour map",
                      ReadImage<nxTgaImage, nxTgaImageLoader>,
                      false,
                      file,
                      18,
                      kCutCorrupt,
                      false,
                      "wrong data format",
                      {{"65535 x 65535", Patched(file, 12, {0xFF, 0xFF, 0xFF, 0xFF})},
                       {"mapped pixels of 0 bits, 11000 x 11000", MakeTga(mapped)}}});
    }
  }

  Bytes be16;
  for (const int v : {1, 2, 3, 4}) Put16BE(be16, uint16_t(v));
  {
    const Bytes aiff = Aiff(Comm(2, 2, 16, 0x400D), Ssnd(be16, 2));
    rows.push_back(
        {"AIFF",
         ReadSound<nxAiffSoundLoader>,
         true,
         aiff,
         0,
         kCutRefused,
         false,
         nullptr,
         {{"FORM size 2^32 - 1", Patched(aiff, 4, {0xFF, 0xFF, 0xFF, 0xFF})},
          {"2^31 - 1 frames", Patched(aiff, 22, {0x7F, 0xFF, 0xFF, 0xFF})},
          {"sound data chunk of 2^32 - 1 bytes", Patched(aiff, 42, {0xFF, 0xFF, 0xFF, 0xFF})}}});
    rows.push_back({"AIFF 8-bit",
                    ReadSound<nxAiffSoundLoader>,
                    true,
                    Aiff(Comm(1, 8, 8, 0x400D), Ssnd(Ramp(8), 1)),
                    0,
                    kCutRefused,
                    false,
                    nullptr,
                    {}});
  }
  for (const Bytes& au : {Au(1, 8000, 1, Ramp(20)), Au(3, 8000, 2, Ramp(16), "note")})
    rows.push_back({au[15] == 1 ? "AU mu-law" : "AU 16-bit stereo with an annotation",
                    ReadSound<nxAuSoundLoader>,
                    true,
                    au,
                    0,
                    kCutRefused,
                    false,
                    nullptr,
                    {{"data size 2^32 - 16", Patched(au, 8, {0xFF, 0xFF, 0xFF, 0xF0})},
                     {"data offset 2^32 - 16", Patched(au, 4, {0xFF, 0xFF, 0xFF, 0xF0})},
                     {"1 Hz", Patched(au, 16, {0, 0, 0, 1})}}});
  {
    const Bytes list = {'L', 'I', 'S', 'T', 2, 0, 0, 0, 1, 2};
    const Bytes wav = Wav(2, 22050, 16, Ramp(16), Bytes(), list);
    rows.push_back({"WAV",
                    ReadSound<nxWavSoundLoader>,
                    true,
                    wav,
                    0,
                    kCutRefused,
                    false,
                    nullptr,
                    {{"other chunk of 2^32 - 1 bytes", Patched(wav, 40, {0xFF, 0xFF, 0xFF, 0xFF})},
                     {"data chunk of 2^32 - 16 bytes", Patched(wav, 50, {0xF0, 0xFF, 0xFF, 0xFF})},
                     {"1 Hz", Patched(wav, 24, {1, 0, 0, 0})}}});
  }
  {
    const Bytes svx = Svx(Vhdr(6, 8000), Ramp(8));
    rows.push_back({"8SVX",
                    ReadSound<nxIffSoundLoader>,
                    true,
                    svx,
                    0,
                    kCutRefused,
                    false,
                    nullptr,
                    {{"one-shot count 2^32 - 1", Patched(svx, 20, {0xFF, 0xFF, 0xFF, 0xFF})},
                     {"body of 2^32 - 1 bytes", Patched(svx, 44, {0xFF, 0xFF, 0xFF, 0xFF})},
                     {"1 Hz", Patched(svx, 32, {0, 1})}}});
  }
  return rows;
}

}  // namespace

TEST(CorruptFiles, EveryLoaderRefusesOrReportsTheDamage) {
  for (const Row& row : Rows()) {
    SCOPED_TRACE(row.name);
    const Outcome whole = row.read(row.file);
    ASSERT_FALSE(Damaged(row, whole)) << whole.message;
    int failures = 0;
    const auto expect = [&](const ::testing::AssertionResult& ok, const std::string& what) {
      if (!ok && failures++ < 10) ADD_FAILURE() << what << ": " << ok.message();
    };

    // Cut at every length: refused, or reported corrupt; a few formats may lose the bytes
    // after their last pixel unnoticed.
    for (size_t n = 0; n < row.file.size(); n++) {
      const Outcome o = row.read(Prefix(row.file, n));
      const std::string what = "cut to " + std::to_string(n) + " bytes";
      expect(Sane(row, o, row.file), what);
      const bool asWhole = !Damaged(row, o) && o.content == whole.content;
      if (row.cutMayBeWhole && asWhole) continue;
      if (n < row.signature || row.cut == kCutRefused)
        expect(o.refused ? ::testing::AssertionSuccess()
                         : ::testing::AssertionFailure() << "not refused: " << o.message,
               what);
      else
        expect(!o.refused && (o.status & kImageCorrupt)
                   ? ::testing::AssertionSuccess()
                   : ::testing::AssertionFailure() << "not reported corrupt: " << o.message,
               what);
    }

    // Every byte changed three ways, then a few bytes at a time at random.
    for (size_t i = 0; i < row.file.size(); i++)
      for (const int change : {0x00, 0x80, -1}) {
        Bytes b = row.file;
        b[i] = uint8_t(change < 0 ? ~b[i] : change);
        expect(Sane(row, row.read(b), b),
               "byte " + std::to_string(i) + " = " + std::to_string(int(b[i])));
      }
    TestRandom rnd(uint32_t(row.file.size()));
    for (int round = 0; round < 300; round++) {
      Bytes b = row.file;
      for (int k = 0; k < 3; k++) b[size_t(rnd.Below(int(b.size())))] = uint8_t(rnd.Next());
      expect(Sane(row, row.read(b), b), "random change " + std::to_string(round));
    }

    // Huge declared sizes: refused or reported corrupt, without asking for memory on their
    // account (the files are a few hundred bytes).
    for (const HugeCase& c : row.huge) {
      AllocationWatch watch;
      const Outcome o = row.read(c.file);
      expect(Sane(row, o, c.file), c.what);
      EXPECT_TRUE(Damaged(row, o)) << c.what << ": " << o.message;
      EXPECT_LT(watch.LargestAllocation(), size_t(2) << 20) << c.what;
    }
  }
}
