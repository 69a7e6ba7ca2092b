// The SDL sound renderer: its mixer driven directly, and the plug-in played into SDL's disk
// audio driver, whose file holds exactly what reached the device.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "../../plugins/sound_sdl/mixer.h"
#include "media/sounddata.h"
#include "system/comreg.h"
#include "system/iface/pluginfactory.h"
#include "system/iface/soundrender.h"
#include "system/iface/systeminterface.h"
#include "system/os2system.h"
#include "system/system.h"
#include "testkit/scratch.h"
#include "engine/fake_system.h"
#include "util/cfgfile.h"

namespace {

constexpr int kRate = 44100;

template <class Sample>
std::unique_ptr<nxSoundData> Sound(int frequency, bool stereo, const std::vector<Sample>& samples) {
  void* data = std::malloc(samples.size() * sizeof(Sample) + 1);
  if (!samples.empty()) std::memcpy(data, samples.data(), samples.size() * sizeof(Sample));
  return std::unique_ptr<nxSoundData>(new nxSoundData(frequency, sizeof(Sample) == 2, stereo, false,
                                                      static_cast<int>(samples.size()), data));
}

std::vector<int16_t> Mix(nxSoundMixer& mixer, int frames) {
  std::vector<int16_t> out(static_cast<size_t>(frames) * 2, 12345);
  mixer.Mix(out.data(), frames);
  return out;
}

// An unpositioned voice of the sound, playing once.
int PlayOnce(nxSoundMixer& mixer, const nxSoundData& sound) {
  const int voice = mixer.AddVoice(mixer.Convert(sound), false);
  mixer.Start(voice, false, true);
  return voice;
}

TEST(SoundMixer, EphemeralSoundPlaysItsSamplesExactlyOnce) {
  nxSoundMixer mixer(kRate);
  const auto sound = Sound<int16_t>(kRate, true, {100, -100, 32767, -32768, 7, 9});
  const int voice = PlayOnce(mixer, *sound);
  ASSERT_NE(0, voice);
  EXPECT_EQ((std::vector<int16_t>{100, -100, 32767, -32768, 7, 9, 0, 0}), Mix(mixer, 4));
  EXPECT_FALSE(mixer.IsPlaying(voice));
  EXPECT_EQ((std::vector<int16_t>{0, 0, 0, 0}), Mix(mixer, 2));
}

TEST(SoundMixer, SoundSpreadsOverSeveralMixes) {
  nxSoundMixer mixer(kRate);
  const auto sound = Sound<int16_t>(kRate, false, {1, 2, 3});
  PlayOnce(mixer, *sound);
  EXPECT_EQ((std::vector<int16_t>{1, 1, 2, 2}), Mix(mixer, 2));
  EXPECT_EQ((std::vector<int16_t>{3, 3, 0, 0}), Mix(mixer, 2));
}

TEST(SoundMixer, ConvertsToSixteenBitStereoWholeFrames) {
  nxSoundMixer mixer(kRate);
  struct Case {
    const char* what;
    std::unique_ptr<nxSoundData> sound;
    std::vector<int16_t> expected;
  };
  Case cases[] = {
      {"8-bit mono around 128",
       Sound<uint8_t>(kRate, false, {128, 0, 255, 192}),
       {0, 0, -32768, -32768, 32512, 32512, 16384, 16384}},
      {"8-bit stereo", Sound<uint8_t>(kRate, true, {129, 127}), {256, -256}},
      {"odd stereo count drops the half frame",
       Sound<int16_t>(kRate, true, {5, 6, 7, 8, 9}),
       {5, 6, 7, 8}},
      {"half the rate doubles and interpolates",
       Sound<int16_t>(kRate / 2, false, {0, 100}),
       {0, 0, 50, 50, 100, 100, 100, 100}},
  };
  for (Case& c : cases) {
    const nxSoundMixer::Clip clip = mixer.Convert(*c.sound);
    ASSERT_NE(nullptr, clip) << c.what;
    EXPECT_EQ(c.expected, *clip) << c.what;
  }
}

TEST(SoundMixer, RefusesSoundsWithoutAWholeFrame) {
  nxSoundMixer mixer(kRate);
  EXPECT_EQ(nullptr, mixer.Convert(*Sound<int16_t>(kRate, true, {5})));
  EXPECT_EQ(nullptr, mixer.Convert(*Sound<int16_t>(0, false, {5, 6})));
  EXPECT_EQ(nullptr, mixer.Convert(*Sound<int16_t>(-8000, false, {5, 6})));
  EXPECT_EQ(nullptr, mixer.Convert(*Sound<int16_t>(kRate, false, {})));
  nxSoundData empty(kRate, true, false, false, 100, nullptr);
  EXPECT_EQ(nullptr, mixer.Convert(empty));
  // A sound that would grow past the clip limit when brought up to the mixer's rate.
  nxSoundData huge(1, true, false, false, 4000, std::malloc(8000));
  EXPECT_EQ(nullptr, mixer.Convert(huge));
  EXPECT_EQ(0, mixer.AddVoice(nullptr, false));
  EXPECT_EQ((std::vector<int16_t>{0, 0}), Mix(mixer, 1));
}

TEST(SoundMixer, VolumeScalesAndVoicesSaturate) {
  struct Case {
    float volume;
    int16_t a, b;
    std::vector<int16_t> expected;
  };
  const Case cases[] = {
      {0.5f, 1000, 0, {500, -500}},          {0.0f, 1000, 0, {0, 0}},
      {2.0f, 1000, 0, {1000, -1000}},  // clamped to 1
      {1.0f, 30000, 30000, {32767, -32768}}, {1.0f, 20000, -5000, {15000, -15000}},
  };
  for (const Case& c : cases) {
    nxSoundMixer mixer(kRate);
    mixer.SetVolume(c.volume);
    const auto first = Sound<int16_t>(kRate, true, {c.a, static_cast<int16_t>(-c.a)});
    const auto second = Sound<int16_t>(kRate, true, {c.b, static_cast<int16_t>(-c.b)});
    PlayOnce(mixer, *first);
    PlayOnce(mixer, *second);
    EXPECT_EQ(c.expected, Mix(mixer, 1)) << c.volume << " " << c.a << " " << c.b;
  }
}

// The first frame of a positioned source of constant 10000 mono, heard by the listener.
std::vector<int16_t> Hear(float x, float y, float z, float forwardZ = 1, float volume = 1) {
  nxSoundMixer mixer(kRate);
  mixer.SetVolume(volume);
  mixer.SetListenerPosition(0, 0, 0);
  mixer.SetListenerDirection(0, 0, forwardZ, 0, 1, 0);
  const auto sound = Sound<int16_t>(kRate, false, {10000, 10000});
  const int voice = mixer.AddVoice(mixer.Convert(*sound), true);
  mixer.SetVoicePosition(voice, x, y, z);
  mixer.Start(voice, false);
  return Mix(mixer, 1);
}

TEST(SoundMixer, SourcesPanWithEqualPowerAndFadeWithDistance) {
  const std::vector<int16_t> right = Hear(5, 0, 0);
  EXPECT_EQ(0, right[0]);
  EXPECT_GT(right[1], 9000);
  const std::vector<int16_t> left = Hear(-5, 0, 0);
  EXPECT_GT(left[0], 9000);
  EXPECT_EQ(0, left[1]);
  // Turning round swaps the sides.
  const std::vector<int16_t> turned = Hear(5, 0, 0, -1);
  EXPECT_GT(turned[0], 9000);
  EXPECT_EQ(0, turned[1]);
  // Ahead, or at the listener: both sides at equal power, 1/sqrt(2).
  EXPECT_EQ((std::vector<int16_t>{7071, 7071}), Hear(0, 0, 0.5f));
  EXPECT_EQ((std::vector<int16_t>{7071, 7071}), Hear(0, 0, 0));
  // Partly right: louder right, and the power of both sides stays that of the sound.
  const std::vector<int16_t> aside = Hear(0.5f, 0, 0.5f);
  EXPECT_GT(aside[1], aside[0]);
  EXPECT_NEAR(1e8, double(aside[0]) * aside[0] + double(aside[1]) * aside[1], 1e6);
  // Farther is quieter, and at the fade distance and beyond nothing is heard.
  const std::vector<int16_t> far = Hear(0, 0, nxSoundMixer::kFadeDistance / 2);
  EXPECT_LT(far[0], 7071);
  EXPECT_GT(far[0], 0);
  EXPECT_EQ((std::vector<int16_t>{0, 0}), Hear(0, 0, nxSoundMixer::kFadeDistance));
  EXPECT_EQ((std::vector<int16_t>{0, 0}), Hear(0, 0, nxSoundMixer::kFadeDistance * 10));
  // The volume scales positioned sources as well.
  EXPECT_EQ((std::vector<int16_t>{3536, 3536}), Hear(0, 0, 0, 1, 0.5f));
}

TEST(SoundMixer, StopEndsAVoiceAndPlayRestartsIt) {
  nxSoundMixer mixer(kRate);
  const auto sound = Sound<int16_t>(kRate, true, {1, -1, 2, -2, 3, -3});
  const int voice = mixer.AddVoice(mixer.Convert(*sound), false);
  EXPECT_EQ((std::vector<int16_t>{0, 0}), Mix(mixer, 1));  // made stopped
  mixer.Start(voice, false);
  EXPECT_EQ((std::vector<int16_t>{1, -1}), Mix(mixer, 1));
  mixer.Stop(voice);
  EXPECT_FALSE(mixer.IsPlaying(voice));
  EXPECT_EQ((std::vector<int16_t>{0, 0, 0, 0}), Mix(mixer, 2));
  // Played again it starts over; looping it wraps round.
  mixer.Start(voice, true);
  EXPECT_EQ((std::vector<int16_t>{1, -1, 2, -2, 3, -3, 1, -1, 2, -2}), Mix(mixer, 5));
  EXPECT_TRUE(mixer.IsPlaying(voice));
  // A stopped ephemeral voice is gone; stopping it again or an unknown id does nothing.
  const int once = PlayOnce(mixer, *sound);
  mixer.Stop(once);
  mixer.Stop(once);
  mixer.Stop(9999);
  mixer.RemoveVoice(voice);
  EXPECT_EQ((std::vector<int16_t>{0, 0}), Mix(mixer, 1));
}

// What the plug-in printed, each message after its type: "4:Sound: ...".
std::string Messages(const nxFakeSystem& system) {
  std::string all;
  for (const auto& p : system.printed) all += std::to_string(p.first) + ":" + p.second;
  return all;
}

class SdlSoundRender : public nxtest::ScratchTest {
 protected:
  void SetUp() override {
#ifndef NX_HAVE_SOUND_SDL
    GTEST_SKIP() << "built without SDL2";
#endif
    ASSERT_NE(nullptr, std::getenv("NX_COM"));
    nxComRegistry::Init();
    registry = true;
  }
  void TearDown() override {
    if (registry) nxComRegistry::Uninit();
  }

  // The renderer, made through its plug-in's factory as the system makes it.
  nxSoundRender* Create() {
    nxCLSID clsid;
    EXPECT_EQ(kOk, nxComRegistry::ClassIdFromName("nubrix.sound.render.sdl", &clsid));
    void* factory = nullptr;
    EXPECT_EQ(kOk,
              nxComRegistry::GetClassObject(clsid, 1, nullptr, IID_nxSoundRenderFactory, &factory));
    if (!factory) return nullptr;
    void* driver = nullptr;
    EXPECT_EQ(kOk, static_cast<nxPluginFactory*>(factory)->CreateDriver(IID_nxSoundRender, &system,
                                                                        &driver));
    static_cast<nxPluginFactory*>(factory)->Release();
    return static_cast<nxSoundRender*>(driver);
  }

  nxFakeSystem system;
  bool registry = false;
};

// Occurrences of needle in haystack.
int CountOf(const std::string& haystack, const std::string& needle) {
  int count = 0;
  for (size_t at = haystack.find(needle); at != std::string::npos;
       at = haystack.find(needle, at + 1))
    ++count;
  return count;
}

TEST_F(SdlSoundRender, PlayedSamplesReachTheDeviceOnce) {
  env.Set("SDL_AUDIODRIVER", "disk");
  env.Set("SDL_DISKAUDIOFILE", scratch.File("out.raw"));
  nxSoundRender* const sound = Create();
  ASSERT_NE(nullptr, sound);
  ASSERT_EQ(kOk, sound->Open());
  EXPECT_EQ("", Messages(system));

  std::vector<int16_t> samples;
  for (int i = 0; i < 200; ++i) {
    samples.push_back(static_cast<int16_t>(1000 + 37 * i));
    samples.push_back(static_cast<int16_t>(-2000 - 11 * i));
  }
  // The sound goes before it is heard, as the world's sounds go before the drivers close.
  sound->PlayEphemeral(Sound<int16_t>(kRate, true, samples).get());
  nxSoundListener* listener = nullptr;
  EXPECT_EQ(kOk, sound->GetListener(&listener));
  ASSERT_NE(nullptr, listener);
  EXPECT_EQ(kOk, listener->SetPosition(0, 0, 0));
  EXPECT_EQ(kOk, listener->SetDirection(0, 0, 1, 0, 1, 0));
  nxSoundSource* source = nullptr;
  EXPECT_EQ(kOk, sound->CreateSource(&source, Sound<int16_t>(kRate, false, {5, 6}).get()));
  ASSERT_NE(nullptr, source);
  EXPECT_EQ(kOk, sound->Update());
  EXPECT_EQ(kOk, sound->Close());
  // The source outlives the renderer's device and plays nothing.
  EXPECT_EQ(kOk, source->Play(0));
  EXPECT_EQ(0u, source->Release());
  EXPECT_EQ(0u, sound->Release());
  EXPECT_EQ(0, system.references);

  const std::string written = scratch.Read("out.raw");
  const std::string played(reinterpret_cast<const char*>(samples.data()), samples.size() * 2);
  EXPECT_EQ(1, CountOf(written, played)) << written.size() << " bytes written";
}

TEST_F(SdlSoundRender, NoDeviceStillOpensAndPlaysNothing) {
  env.Set("SDL_AUDIODRIVER", "no-such-driver");
  nxSoundRender* const sound = Create();
  ASSERT_NE(nullptr, sound);
  EXPECT_EQ(kOk, sound->Open());
  EXPECT_NE(std::string::npos, Messages(system).find("3:Sound: no audio")) << Messages(system);
  const auto data = Sound<int16_t>(kRate, false, {5, 6});
  EXPECT_EQ(kOk, sound->PlayEphemeral(data.get()));
  EXPECT_EQ(kOk, sound->Update());
  nxSoundListener* listener = reinterpret_cast<nxSoundListener*>(sound);
  EXPECT_EQ(kOk, sound->GetListener(&listener));
  EXPECT_EQ(nullptr, listener);
  nxSoundSource* source = reinterpret_cast<nxSoundSource*>(sound);
  sound->CreateSource(&source, data.get());
  EXPECT_EQ(nullptr, source);
  EXPECT_EQ(kOk, sound->SetVolume(0.25f));
  float volume = 0;
  EXPECT_EQ(kOk, sound->GetVolume(&volume));
  EXPECT_FLOAT_EQ(0.25f, volume);
  EXPECT_EQ(kOk, sound->Close());
  EXPECT_EQ(0u, sound->Release());
  EXPECT_EQ(0, system.references);
}

TEST_F(SdlSoundRender, AlsaWithoutADeviceSaysSoInOneLine) {
  // A configuration that names no device at all: ALSA's library fails the way it does on a
  // machine without a sound card, whatever this machine has.
  scratch.Write("asound.conf", "");
  env.Set("ALSA_CONFIG_PATH", scratch.File("asound.conf"));
  env.Set("SDL_AUDIODRIVER", "alsa");
  nxSoundRender* const sound = Create();
  ASSERT_NE(nullptr, sound);
  testing::internal::CaptureStderr();
  EXPECT_EQ(kOk, sound->Open());
  const std::string errors = testing::internal::GetCapturedStderr();
  EXPECT_EQ("", errors);
  EXPECT_EQ(1, CountOf(Messages(system), "Sound: no audio")) << Messages(system);
  EXPECT_EQ(kOk, sound->Close());
  EXPECT_EQ(0u, sound->Release());
}

// Plays one sound on its first frame and stops half a second later: the renderer keeps only a
// little queued ahead of the device, so the sound is mixed once the device has taken what came
// before it.
class SoundProgram : public nxOS2System {
 public:
  nxSoundData* sound = nullptr;
  int frames = 0;
  int start = 0;

  void NextFrame(const int elapsed, const int now) override {
    nxOS2System::NextFrame(elapsed, now);
    if (++frames == 1) {
      SoundRender->PlayEphemeral(sound);
      start = now;
    }
    if (now - start >= 500) SystemShutdownFlag = true;
    Sleep(5);
  }
};

TEST_F(SdlSoundRender, ProgramChoosesItThroughItsConfiguration) {
  env.Set("SDL_AUDIODRIVER", "disk");
  env.Set("SDL_DISKAUDIOFILE", scratch.File("program.raw"));
  env.Set("NX_HEADLESS", "1");
  scratch.Write("program.cfg", "[Sound]\nSoundRender = nubrix.sound.render.sdl\n");
  SystemConfig = new nxConfigFile(scratch.File("program.cfg").c_str(), ';');
  SystemShutdownFlag = false;
  SystemLeaveLoopFlag = false;

  std::vector<int16_t> samples;
  for (int i = 0; i < 100; ++i) samples.push_back(static_cast<int16_t>(300 + 41 * i));
  const auto data = Sound<int16_t>(kRate / 2, false, samples);
  SoundProgram* program = new SoundProgram();
  program->sound = data.get();
  const char* argv[] = {"program", "-mode", "64x48", "-headless"};
  ASSERT_TRUE(program->Initialize(4, argv, nullptr));
  ASSERT_TRUE(program->Open("sound program test"));
  program->Loop();
  EXPECT_GT(program->frames, 1);
  delete program;
  delete SystemConfig;
  SystemConfig = nullptr;
  SystemShutdownFlag = false;

  // Mono at half the rate arrives as stereo at the device's rate: each sample twice over on
  // both sides, with the mean of its neighbours in between.
  nxSoundMixer mixer(kRate);
  const nxSoundMixer::Clip clip = mixer.Convert(*data);
  ASSERT_NE(nullptr, clip);
  EXPECT_EQ(300, (*clip)[0]);
  EXPECT_EQ(321, (*clip)[2]);
  const std::string written = scratch.Read("program.raw");
  const std::string played(reinterpret_cast<const char*>(clip->data()), clip->size() * 2);
  EXPECT_EQ(1, CountOf(written, played)) << written.size() << " bytes written";
}

}  // namespace
