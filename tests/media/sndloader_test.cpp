/*
 * Checks that AIFF, AU, WAV and IFF data decode to the right format fields and sample values, and
 * that malformed files are refused with a null result. Builders from soundfiles.h assemble a file
 * in memory, Load passes its bytes to one loader, and Check compares the returned sound with an
 * Expect record. The registry tests send such bytes through the shared loader list, from memory
 * and from an open file. The last group has the sox program write the files, so the loaders also
 * meet headers these builders did not make.
 */
#include "media/sndloader.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "externaltool.h"
#include "filebytes.h"
#include "soundfiles.h"
#include "media/sounddata.h"

namespace {

// Takes ownership of the raw pointer the loader returns. A refused file arrives as null, so
// callers compare the result with nullptr.
std::unique_ptr<nxSoundData> Load(nxSoundFormatLoader& loader, const Bytes& b) {
  return std::unique_ptr<nxSoundData>(loader.Load(b.data(), b.size()));
}

// Widens values to int so that 8-bit and 16-bit sounds share one comparison. count must not exceed
// the number of values the sound holds.
std::vector<int> Values(const nxSoundData& s, int count) {
  std::vector<int> v;
  for (int i = 0; i < count; i++)
    v.push_back(s.Is16Bit() ? static_cast<const int16_t*>(s.GetData())[i]
                            : static_cast<const uint8_t*>(s.GetData())[i]);
  return v;
}

// count is the number of values over both channels, so two stereo frames give 4. first may be
// shorter than count, as it lists just the leading values. third is expected true where the file
// stores 16-bit linear samples; mu-law decodes to 16 bits but leaves it false.
struct Expect {
  int frequency;
  bool bit16, stereo, third;
  int count;
  std::vector<int> first;
};

// On a null sound ASSERT_NE leaves this function alone, not the calling test: the lines below do
// not dereference null, and the caller's loop goes on to its next case.
void Check(const nxSoundData* s, const Expect& e, const std::string& what) {
  ASSERT_NE(s, nullptr) << what;
  EXPECT_EQ(s->GetFrequency(), e.frequency) << what;
  EXPECT_EQ(s->Is16Bit(), e.bit16) << what;
  EXPECT_EQ(s->IsStereo(), e.stereo) << what;
  EXPECT_EQ(s->GetThirdFlag(), e.third) << what;
  EXPECT_EQ(s->GetSampleCount(), e.count) << what;
  EXPECT_EQ(Values(*s, int(e.first.size())), e.first) << what;
}

}  // namespace

// AIFF stores 8-bit samples signed and the loader returns them unsigned: 0x80 is -128 and becomes
// 0, 0x00 becomes 128, 0x7F becomes 255. The rate follows from the exponent alone: 0x400E less the
// bias 0x3FFF is 15, which covers 32768 up to 65535, so 48000 and 44100 cannot be told apart.
TEST(AiffSoundLoader, FormatsAndRates) {
  nxAiffSoundLoader loader;
  Bytes be16;
  for (int v : {1, -2, 32767, -32768}) Put16BE(be16, uint16_t(v));
  Bytes name;
  Chunk(name, "NAME", {'h', 'i'});
  struct Case {
    const char* what;
    Bytes file;
    Expect want;
  } cases[] = {
      {"8-bit mono 22050",
       Aiff(Comm(1, 3, 8, 0x400D), Ssnd({0x80, 0x00, 0x7F})),
       {22050, false, false, false, 3, {0, 128, 255}}},
      {"16-bit stereo 44100",
       Aiff(Comm(2, 2, 16, 0x400E), Ssnd(be16)),
       {44100, true, true, true, 4, {1, -2, 32767, -32768}}},
      {"11025 with an offset and a chunk before",
       Aiff(Comm(1, 2, 8, 0x400C), Ssnd({0, 1}, 3), name),
       {11025, false, false, false, 2, {128, 129}}},
      {"48000 is read as 44100",
       Aiff(Comm(1, 1, 8, 0x400E), Ssnd({0})),
       {44100, false, false, false, 1, {128}}},
  };
  for (const Case& c : cases) Check(Load(loader, c.file).get(), c.want, c.what);
}

TEST(AiffSoundLoader, RefusedFiles) {
  nxAiffSoundLoader loader;
  Bytes ssndFirst;
  Chunk(ssndFirst, "SSND", Ssnd({1, 2}));
  Chunk(ssndFirst, "COMM", Comm(1, 2, 8, 0x400D));
  // The offset case is patched after the table through its index 5, so a row inserted above it
  // must move that index too. The patch sets the low byte of the big-endian offset to 50, while
  // one sample byte follows.
  struct Case {
    const char* what;
    Bytes file;
  } cases[] = {
      {"8000 (exponent 0x400B)", Aiff(Comm(1, 3, 8, 0x400B), Ssnd({1, 2, 3}))},
      {"three channels", Aiff(Comm(3, 1, 8, 0x400D), Ssnd({1, 2, 3}))},
      {"12-bit samples", Aiff(Comm(1, 3, 12, 0x400D), Ssnd({1, 2, 3}))},
      {"more frames than the sound data", Aiff(Comm(1, 4, 8, 0x400D), Ssnd({1, 2, 3}))},
      {"frame count beyond the file", Aiff(Comm(1, 100000, 8, 0x400D), Ssnd({1, 2, 3}))},
      {"offset beyond the chunk", Aiff(Comm(1, 1, 8, 0x400D), Ssnd({1}, 0) /* patched below */)},
      {"sound data before the common chunk", Form("AIFF", ssndFirst)},
      {"no sound data", Form("AIFF", Bytes{'C', 'O', 'M', 'M', 0, 0, 0, 18})},
      {"other form type", Form("AIFC", Bytes())},
  };
  // Offset field of the SSND chunk: 12 + 8 + 18 + 8 bytes in.
  cases[5].file[46 + 3] = 50;
  for (const Case& c : cases) EXPECT_EQ(Load(loader, c.file), nullptr) << c.what;
}

TEST(AuSoundLoader, Encodings) {
  nxAuSoundLoader loader;
  // Mu-law codes are stored inverted with the sign in the top bit, so 0x00 is the largest negative
  // value and 0x80 the largest positive. 0xEF inverts to 0x10, segment 1 and step 0: ((0 + 132) <<
  // 1) - 132 = 132. The sample count follows the codes, not the bytes they expand to.
  Bytes mulaw(100, 0xFF);
  mulaw[0] = 0x00;
  mulaw[1] = 0x80;
  mulaw[2] = 0x7F;
  mulaw[3] = 0xEF;
  Bytes be16;
  for (int v : {300, -300}) Put16BE(be16, uint16_t(v));
  struct Case {
    const char* what;
    Bytes file;
    Expect want;
  } cases[] = {
      {"mu-law: 100 bytes give 100 values",
       Au(1, 8000, 1, mulaw),
       {8000, true, false, false, 100, {-32124, 32124, 0, 132}}},
      {"8-bit linear",
       Au(2, 11025, 2, {0x80, 0x00, 0x7F, 0x01}),
       {11025, false, true, false, 4, {0, 128, 255, 129}}},
      {"16-bit linear", Au(3, 22050, 1, be16), {22050, true, false, true, 2, {300, -300}}},
      {"samples after an annotation",
       Au(3, 22050, 1, be16, "made by hand"),
       {22050, true, false, true, 2, {300, -300}}},
  };
  for (const Case& c : cases) Check(Load(loader, c.file).get(), c.want, c.what);

  EXPECT_EQ(Load(loader, Au(4, 8000, 1, {1, 2})), nullptr);
  EXPECT_EQ(Load(loader, Au(0, 8000, 1, {1, 2})), nullptr);
  EXPECT_EQ(Load(loader, Au(2, 8000, 3, {1, 2})), nullptr);
  EXPECT_EQ(Load(loader, Au(2, 8000, 1, {})), nullptr);
  Bytes longer = Au(2, 8000, 1, {1, 2});
  longer[11] = 3;  // data size 3, but only 2 bytes follow
  EXPECT_EQ(Load(loader, longer), nullptr);
  Bytes inHeader = Au(2, 8000, 1, {1, 2});
  inHeader[7] = 20;  // samples would start inside the header
  EXPECT_EQ(Load(loader, inHeader), nullptr);
  // The file has 24 + 4 + 2 = 30 bytes. Raising the offset from 28 to 30 puts the samples at bytes
  // 30 and 31, so the data size must be checked from the offset onwards.
  Bytes pastEnd = Au(2, 8000, 1, {1, 2}, "note");
  pastEnd[7] = 30;  // the offset moves the two samples past the end
  EXPECT_EQ(Load(loader, pastEnd), nullptr);
}

// WAV keeps 8-bit samples unsigned, so the ramp 0, 1, 2 comes back without the shift of 128 that
// AIFF and AU data get.
TEST(WavSoundLoader, FormatsAndChunks) {
  nxWavSoundLoader loader;
  Bytes le16;
  for (int v : {-1, 2, 32767, -32768}) Put16LE(le16, uint16_t(v));
  Bytes list;
  Chunk(list, "LIST", {'x', 'y', 'z', 'w'}, false);
  struct Case {
    const char* what;
    Bytes file;
    Expect want;
  } cases[] = {
      {"8-bit mono: 100 bytes give 100 values",
       Wav(1, 11025, 8, Ramp(100)),
       {11025, false, false, false, 100, {0, 1, 2}}},
      {"16-bit stereo after another chunk",
       Wav(2, 44100, 16, le16, Bytes(), list),
       {44100, true, true, true, 4, {-1, 2, 32767, -32768}}},
  };
  for (const Case& c : cases) Check(Load(loader, c.file).get(), c.want, c.what);

  // Chunks are scanned from offset 36 whatever the format chunk's size, so the two extra
  // bytes of an 18-byte format chunk are taken as the start of a chunk header.
  EXPECT_EQ(Load(loader, Wav(1, 11025, 8, Ramp(10), {0, 0})), nullptr);
  EXPECT_EQ(Load(loader, Wav(3, 11025, 8, Ramp(10))), nullptr);
  EXPECT_EQ(Load(loader, Wav(1, 11025, 8, Bytes())), nullptr);
  // The id of the data chunk is at 12 + 8 + 16 = 36. Renaming it keeps the sizes intact, so the
  // loader just finds no data chunk.
  Bytes noData = Wav(1, 11025, 8, Ramp(4));
  std::memcpy(&noData[36], "junk", 4);
  EXPECT_EQ(Load(loader, noData), nullptr);
}

TEST(IffSoundLoader, OneShotSamples) {
  nxIffSoundLoader loader;
  // The one-shot length of 3 sets the count, so the fourth body byte, 0x10, is left out.
  Check(Load(loader, Svx(Vhdr(3, 8363), {0x80, 0x00, 0x7F, 0x10})).get(),
        {8363, false, false, false, 3, {0, 128, 255}}, "one-shot shorter than the body");
  EXPECT_EQ(Load(loader, Svx(Vhdr(5, 8363), {1, 2, 3})), nullptr) << "one-shot beyond the body";
  EXPECT_EQ(Load(loader, Svx(Vhdr(1, 8363), {1}, false)), nullptr) << "no body";
  EXPECT_EQ(Load(loader, Form("8SVX", Bytes{'B', 'O', 'D', 'Y', 0, 0, 0, 1, 5})), nullptr)
      << "no header";
}

// Rates outside 1000..384000 Hz are damage, refused with a message naming the range; the
// bounds themselves load.
TEST(SoundLoaders, ImplausibleRatesAreRefused) {
  // One loader object serves several rows, so a row that loads after a refused one also checks
  // that the earlier error text was cleared.
  nxAuSoundLoader au;
  nxWavSoundLoader wav;
  nxIffSoundLoader iff;
  struct Case {
    nxSoundFormatLoader& loader;
    // 0xFFFFFFFF and 0x80000000 would be negative in a signed 32-bit int and must still be
    // refused. The IFF rate field has 16 bits, so its rows stop at 65535, below the upper limit.
    uint32_t rate;
    bool loads;
  } cases[] = {
      {au, 0, false},           {au, 1, false},      {au, 999, false},        {au, 1000, true},
      {au, 384000, true},       {au, 384001, false}, {au, 0xFFFFFFFF, false}, {wav, 1, false},
      {wav, 999, false},        {wav, 1000, true},   {wav, 384000, true},     {wav, 384001, false},
      {wav, 0x80000000, false}, {iff, 1, false},     {iff, 999, false},       {iff, 1000, true},
      {iff, 65535, true},
  };
  for (const Case& c : cases) {
    const std::string name = c.loader.GetName();
    const Bytes file = name == "AU"    ? Au(2, c.rate, 1, {1, 2})
                       : name == "WAV" ? Wav(1, c.rate, 8, {1, 2})
                                       : Svx(Vhdr(2, uint16_t(c.rate)), {1, 2});
    auto sound = Load(c.loader, file);
    const std::string what = name + " at " + std::to_string(c.rate) + " Hz";
    if (c.loads) {
      ASSERT_NE(sound, nullptr) << what << ": " << c.loader.GetLoadError();
      EXPECT_EQ(uint32_t(sound->GetFrequency()), c.rate) << what;
      EXPECT_STREQ(c.loader.GetLoadError(), "") << what;
    } else {
      EXPECT_EQ(sound, nullptr) << what;
      EXPECT_STREQ(c.loader.GetLoadError(), "sample rate outside 1000..384000 Hz") << what;
    }
  }
}

TEST(SoundLoaderRegistry, LoadersAreRegisteredInOrderBeforeMain) {
  const char* names[] = {"AIFF", "AU", "WAV", "IFF"};
  const char* descriptions[] = {"MacIntosh AIFF sound format", "Sun sound format",
                                "Microsoft WAV sound format", "Amiga svx/iff sound format"};
  // The four loaders must be there before this test registers anything, and the explicit call must
  // add none: 4, not 8.
  ASSERT_EQ(nxSoundLoaderRegistry::GetLoaderCount(), 4);
  nxRegisterSoundLoaders();
  ASSERT_EQ(nxSoundLoaderRegistry::GetLoaderCount(), 4);
  for (int i = 0; i < 4; i++) {
    EXPECT_STREQ(nxSoundLoaderRegistry::GetLoader(i)->GetName(), names[i]);
    EXPECT_STREQ(nxSoundLoaderRegistry::GetLoader(i)->GetDescription(), descriptions[i]);
  }
}

TEST(SoundLoaderRegistry, LoadsEachFormatAndFiles) {
  const Bytes files[] = {Aiff(Comm(1, 1, 8, 0x400C), Ssnd({0})), Au(2, 8000, 1, {0, 0}),
                         Wav(1, 16000, 8, {1, 2}), Svx(Vhdr(1, 9000), {0})};
  const int rates[] = {11025, 8000, 16000, 9000};
  for (int i = 0; i < 4; i++) {
    std::unique_ptr<nxSoundData> s(nxSoundLoaderRegistry::Load(files[i].data(), files[i].size()));
    ASSERT_NE(s, nullptr) << i;
    EXPECT_EQ(s->GetFrequency(), rates[i]);
  }
  const Bytes junk = {'n', 'o', 'n', 'e'};
  EXPECT_EQ(nxSoundLoaderRegistry::Load(junk.data(), junk.size()), nullptr);

  const nxtest::ScratchDir scratch("sndloader");
  scratch.Write("sound.wav", std::string(files[2].begin(), files[2].end()));
  FILE* f = std::fopen(scratch.File("sound.wav").c_str(), "rb");
  ASSERT_NE(f, nullptr);
  std::unique_ptr<nxSoundData> s(nxSoundLoaderRegistry::LoadFile(f));
  // The stream still belongs to the test after LoadFile, and the sound must stay usable once it is
  // closed.
  std::fclose(f);
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->GetSampleCount(), 2);
}

// The options describe the encoding, width and channel count of the headerless input. They stand
// before the input name because sox applies them to the file that follows; the extension of the
// output name selects the format written.
class SoundsFromSox : public nxtest::ScratchTest {
 protected:
  // sox turns raw samples into the named file; the loader must give back every value.
  void Convert(const std::string& input, const std::string& output, const std::string& options) {
    ASSERT_TRUE(RunTool("sox -t raw -r 22050 " + options + " " + input + " " + output));
  }
};

// Every value comes back, the last one (a right-channel value in stereo files) included. sox
// puts an annotation before the samples of an AU file.
TEST_F(SoundsFromSox, SixteenBitValuesInEveryFormat) {
  const std::vector<int> values = {0, 1, -1, 1000, -1000, 32767, -32768, 12345};
  Bytes raw;
  for (const int v : values) Put16LE(raw, uint16_t(v));
  scratch.Write("in.raw", AsText(raw));
  nxAiffSoundLoader aiff;
  nxAuSoundLoader au;
  nxWavSoundLoader wav;
  struct Case {
    const char* file;
    int channels;
    nxSoundFormatLoader& loader;
  } cases[] = {
      {"mono.au", 1, au},     {"stereo.au", 2, au},   {"mono.wav", 1, wav},
      {"stereo.wav", 2, wav}, {"mono.aiff", 1, aiff}, {"stereo.aiff", 2, aiff},
  };
  for (const Case& c : cases) {
    Convert("in.raw", c.file, "-e signed -b 16 -c " + std::to_string(c.channels));
    const Bytes file = ReadBytes(scratch, c.file);
    if (c.loader.GetName() == std::string("AU")) {
      // Byte 7 is the low byte of the data offset. A value above 24 shows that the samples do not
      // start right after the header, so the loader's use of the offset is really tested.
      ASSERT_GT(file.size() > 8 ? file[7] : 0, 24) << c.file << ": sox wrote no annotation";
    }
    Check(Load(c.loader, file).get(), {22050, true, c.channels == 2, true, 8, values}, c.file);
  }
}

TEST_F(SoundsFromSox, EightBitValuesInEveryFormat) {
  const Bytes raw = {0x80, 0xFF, 0x00, 0x01, 0x7F, 0x40, 0xC0, 0x05};  // signed values
  std::vector<int> unsignedValues;
  // Signed bytes move up by 128: 0xFF is -1 and gives 127, 0x05 gives 133. One list then serves
  // the rows of every format.
  for (const uint8_t v : raw) unsignedValues.push_back(int8_t(v) + 128);
  scratch.Write("in.raw", AsText(raw));
  nxAiffSoundLoader aiff;
  nxAuSoundLoader au;
  nxWavSoundLoader wav;
  nxIffSoundLoader iff;
  struct Case {
    const char* file;
    int channels;
    nxSoundFormatLoader& loader;
  } cases[] = {
      {"mono.au", 1, au},     {"stereo.au", 2, au},     {"mono.wav", 1, wav},
      {"stereo.wav", 2, wav}, {"stereo.aiff", 2, aiff}, {"mono.8svx", 1, iff},
  };
  for (const Case& c : cases) {
    Convert("in.raw", c.file, "-e signed -b 8 -c " + std::to_string(c.channels));
    Check(Load(c.loader, ReadBytes(scratch, c.file)).get(),
          {22050, false, c.channels == 2, false, 8, unsignedValues}, c.file);
  }
}

TEST_F(SoundsFromSox, MuLawAu) {
  scratch.Write("in.ul", AsText(Bytes{0x00, 0x80, 0x7F, 0xEF}));
  Convert("in.ul", "out.au", "-e mu-law -b 8 -c 1");
  nxAuSoundLoader au;
  Check(Load(au, ReadBytes(scratch, "out.au")).get(),
        {22050, true, false, false, 4, {-32124, 32124, 0, 132}}, "mu-law");
}
