/*
 * Exercises the in-place conversions of nxSoundData: bit depth, channel count and sample rate,
 * then silence and the size limit. Sound16 and Sound8 build a sound from a list, and Values16 and
 * Values8 copy its buffer back out for comparison. Since a conversion changes the object itself,
 * tests chain several and check between them. The sample count is in values, not frames, so it
 * doubles when mono becomes stereo.
 */
#include "media/sounddata.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "allocwatch.h"

namespace {

// The buffer comes from malloc and is handed to the sound, so it is not freed here. The extra byte
// keeps the request above zero for an empty list, where malloc could return null.
std::unique_ptr<nxSoundData> Sound16(int frequency, bool stereo,
                                     const std::vector<int16_t>& values) {
  void* buffer = std::malloc(values.size() * 2 + 1);
  std::memcpy(buffer, values.data(), values.size() * 2);
  return std::unique_ptr<nxSoundData>(
      new nxSoundData(frequency, true, stereo, false, int(values.size()), buffer));
}

std::unique_ptr<nxSoundData> Sound8(int frequency, bool stereo,
                                    const std::vector<uint8_t>& values) {
  void* buffer = std::malloc(values.size() + 1);
  std::memcpy(buffer, values.data(), values.size());
  return std::unique_ptr<nxSoundData>(
      new nxSoundData(frequency, false, stereo, false, int(values.size()), buffer));
}

// The cast is unchecked, so the sound must be 16-bit at this point; after Set16Bit(false) use
// Values8.
std::vector<int16_t> Values16(const nxSoundData& s) {
  const int16_t* p = static_cast<const int16_t*>(s.GetData());
  return std::vector<int16_t>(p, p + s.GetSampleCount());
}

std::vector<uint8_t> Values8(const nxSoundData& s) {
  const uint8_t* p = static_cast<const uint8_t*>(s.GetData());
  return std::vector<uint8_t>(p, p + s.GetSampleCount());
}

}  // namespace

TEST(SoundData, ConstructorKeepsTheFormat) {
  auto s = Sound16(22050, true, {1, 2, 3, 4});
  EXPECT_EQ(s->GetFrequency(), 22050);
  EXPECT_EQ(s->GetSampleCount(), 4);
  EXPECT_TRUE(s->Is16Bit());
  EXPECT_TRUE(s->IsStereo());
  EXPECT_FALSE(s->GetThirdFlag());
}

TEST(SoundData, BitDepthConversions) {
  // Going to 8 bits keeps the high byte and adds 128: 255 has high byte 0 and gives 128, -1 gives
  // 127, 256 gives 129. Going back computes (v - 128) * 256, so the low byte is lost and 32767
  // returns as 32512.
  auto s = Sound16(8000, false, {32767, -32768, 0, 255, -1, 256});
  ASSERT_TRUE(s->Set16Bit(false));
  EXPECT_FALSE(s->Is16Bit());
  EXPECT_EQ(Values8(*s), (std::vector<uint8_t>{255, 0, 128, 128, 127, 129}));
  ASSERT_TRUE(s->Set16Bit(false));  // nothing to do
  ASSERT_TRUE(s->Set16Bit(true));
  EXPECT_EQ(Values16(*s), (std::vector<int16_t>{32512, -32768, 0, 0, -256, 256}));
}

TEST(SoundData, MonoToStereoAndBack) {
  const std::vector<int16_t> values = {5, -7, 32767, -32768, 0};
  auto s = Sound16(11025, false, values);
  ASSERT_TRUE(s->SetStereo(true));
  EXPECT_EQ(s->GetSampleCount(), 10);
  EXPECT_EQ(Values16(*s), (std::vector<int16_t>{5, 5, -7, -7, 32767, 32767, -32768, -32768, 0, 0}));
  ASSERT_TRUE(s->SetStereo(false));
  EXPECT_EQ(Values16(*s), values);

  auto e = Sound8(11025, false, {0, 128, 255});
  ASSERT_TRUE(e->SetStereo(true));
  ASSERT_TRUE(e->SetStereo(false));
  EXPECT_EQ(Values8(*e), (std::vector<uint8_t>{0, 128, 255}));
}

TEST(SoundData, StereoToMonoTakesTheMeanOfEachPair) {
  // The pair sums need more than 16 bits: -32768 + -32767 = -65535, halved to -32767. Nine values
  // make four pairs and one left over.
  auto s = Sound16(11025, true, {-3, 0, 3, 0, 32767, 32767, -32768, -32767, 9});
  ASSERT_TRUE(s->SetStereo(false));
  // Division truncates toward zero; the odd last value is dropped.
  EXPECT_EQ(Values16(*s), (std::vector<int16_t>{-1, 1, 32767, -32767}));
  auto e = Sound8(11025, true, {3, 0, 255, 254});
  ASSERT_TRUE(e->SetStereo(false));
  EXPECT_EQ(Values8(*e), (std::vector<uint8_t>{1, 254}));
}

TEST(SoundData, ResampleHalvesByTakingEveryOtherValue) {
  std::vector<int16_t> values(1000);
  for (int i = 0; i < 1000; i++) values[size_t(i)] = int16_t((i * 97) % 20000 - 10000);
  auto s = Sound16(22050, false, values);
  ASSERT_TRUE(s->Resample(11025));
  EXPECT_EQ(s->GetFrequency(), 11025);
  ASSERT_EQ(s->GetSampleCount(), 500);
  const std::vector<int16_t> got = Values16(*s);
  for (int i = 0; i < 500; i++) EXPECT_EQ(got[size_t(i)], values[size_t(2 * i)]) << i;
}

TEST(SoundData, ResampleInterpolatesBetweenNeighbours) {
  auto s = Sound8(11025, false, {0, 100, 201});
  ASSERT_TRUE(s->Resample(22050));
  // Half-way values round down (the 0.49999 offset); the last value has no neighbour.
  EXPECT_EQ(Values8(*s), (std::vector<uint8_t>{0, 50, 100, 150, 201, 201}));

  // Output steps are a quarter of an input step. Position 0.25 is -2.5 and gives -3, so rounding
  // goes down and not toward zero; positions 2 to 2.75 repeat the last value, 30.
  auto t = Sound16(10, false, {0, -10, 30});
  ASSERT_TRUE(t->Resample(40));
  EXPECT_EQ(Values16(*t), (std::vector<int16_t>{0, -3, -5, -8, -10, 0, 10, 20, 30, 30, 30, 30}));
}

TEST(SoundData, StereoResampleKeepsEachChannel) {
  // The channels lie 1000 apart, so interpolating between adjacent values of the interleaved
  // buffer, left with right, would show at once.
  std::vector<int16_t> values;
  for (int i = 0; i < 8; i++) {
    values.push_back(int16_t(i));         // left
    values.push_back(int16_t(1000 + i));  // right
  }
  auto s = Sound16(22050, true, values);
  ASSERT_TRUE(s->Resample(11025));
  EXPECT_EQ(Values16(*s), (std::vector<int16_t>{0, 1000, 2, 1002, 4, 1004, 6, 1006}));
}

TEST(SoundData, ResampleRefusesRatesItCannotUse) {
  auto s = Sound8(11025, false, {1, 2, 3});
  EXPECT_TRUE(s->Resample(11025));
  EXPECT_FALSE(s->Resample(0));
  EXPECT_FALSE(s->Resample(-5));
  EXPECT_EQ(s->GetFrequency(), 11025);
  EXPECT_EQ(Values8(*s), (std::vector<uint8_t>{1, 2, 3}));
}

TEST(SoundData, SilenceAndConvert) {
  // Silence is the middle of the range: 128 in 8 bits, 0 in 16. The four values become two at half
  // the rate, then four again in stereo.
  auto s = Sound8(22050, false, {1, 2, 3, 4});
  s->Silence();
  EXPECT_EQ(Values8(*s), (std::vector<uint8_t>{128, 128, 128, 128}));
  EXPECT_TRUE(s->Convert(11025, true, true));
  EXPECT_TRUE(s->Is16Bit());
  EXPECT_TRUE(s->IsStereo());
  EXPECT_EQ(s->GetFrequency(), 11025);
  EXPECT_EQ(Values16(*s), (std::vector<int16_t>{0, 0, 0, 0}));
  s->Silence();
  EXPECT_EQ(Values16(*s), (std::vector<int16_t>{0, 0, 0, 0}));
}

// A sound of 1 Hz resampled to 22050 Hz would need 441 MB: refused, and nothing of that size
// is asked for. Within the limit, low rates still convert.
TEST(SoundData, ConversionsStayWithinTheSizeLimit) {
  auto s = Sound16(1, false, std::vector<int16_t>(10000, 7));
  AllocationWatch watch;
  EXPECT_FALSE(s->Resample(22050));
  EXPECT_LT(watch.LargestAllocation(), kSoundMaxBytes);
  EXPECT_EQ(s->GetFrequency(), 1);
  EXPECT_EQ(s->GetSampleCount(), 10000);

  auto t = Sound8(1, false, std::vector<uint8_t>(5000, 130));
  // Convert returns true although the rate was refused, so a caller that needs the new rate must
  // check GetFrequency afterwards.
  EXPECT_TRUE(t->Convert(22050, true, true));  // stereo and 16 bits, but not the rate
  EXPECT_TRUE(t->IsStereo());
  EXPECT_TRUE(t->Is16Bit());
  EXPECT_EQ(t->GetFrequency(), 1);
  EXPECT_EQ(t->GetSampleCount(), 10000);
  EXPECT_LT(watch.LargestAllocation(), kSoundMaxBytes);

  // 2000 stereo values are 1000 frames, one second at 1000 Hz, so 44100 frames result. The last
  // right-channel value has no neighbour and must still be -3.
  auto u = Sound16(1000, true, std::vector<int16_t>(2000, -3));
  ASSERT_TRUE(u->Resample(44100));
  EXPECT_EQ(u->GetSampleCount(), 2 * 44100);
  EXPECT_EQ(static_cast<const int16_t*>(u->GetData())[2 * 44100 - 1], -3);
}
