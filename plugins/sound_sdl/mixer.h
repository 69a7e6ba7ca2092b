// The sound renderer's mixer: sounds converted to 16-bit signed stereo at one rate, voices that
// play them, and a listener that pans and fades the positioned ones. It knows nothing of the
// audio device, so it runs the same with or without one.
#ifndef NX_PLUGINS_SOUND_SDL_MIXER_H
#define NX_PLUGINS_SOUND_SDL_MIXER_H

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

class nxSoundData;

class nxSoundMixer {
 public:
  // Interleaved left, right samples; shared by the voices that play it.
  using Clip = std::shared_ptr<const std::vector<int16_t>>;

  // Positioned voices play at full strength up to the near distance and fade linearly to
  // silence at the fade distance.
  static constexpr float kNearDistance = 1.0f;
  static constexpr float kFadeDistance = 50.0f;

  explicit nxSoundMixer(int rate) : rate(rate) {}

  int Rate() const { return rate; }

  // A copy of the sound at the mixer's rate and format; null when the sound has no whole frame,
  // a bad rate or too many samples. Odd stereo counts lose their last half frame.
  Clip Convert(const nxSoundData& sound) const;

  // A new voice of the clip, stopped; positioned voices pan and fade, others play as they are.
  // Voice ids are never reused.
  int AddVoice(Clip clip, bool positioned);
  // Plays from the start, once or over and over; an ephemeral voice is removed when it ends.
  void Start(int voice, bool loop, bool ephemeral = false);
  void Stop(int voice);
  void RemoveVoice(int voice);
  void SetVoicePosition(int voice, float x, float y, float z);
  bool IsPlaying(int voice) const;
  void Clear() { voices.clear(); }

  void SetListenerPosition(float x, float y, float z);
  // Forward and up need not be unit length; a degenerate pair keeps the last good one.
  void SetListenerDirection(float forwardX, float forwardY, float forwardZ, float upX, float upY,
                            float upZ);
  // Clamped to 0..1.
  void SetVolume(float value);
  float Volume() const { return volume; }

  // Writes frames of interleaved stereo: the playing voices added, saturated to 16 bits.
  void Mix(int16_t* out, int frames);

 private:
  struct Voice {
    Clip clip;
    size_t frame = 0;
    bool positioned = false;
    bool playing = false;
    bool loop = false;
    bool ephemeral = false;
    float x = 0, y = 0, z = 0;
  };

  // The left and right gains of a voice, the volume included.
  void Gains(const Voice& voice, float* left, float* right) const;

  int rate;
  float volume = 1.0f;
  float listenerX = 0, listenerY = 0, listenerZ = 0;
  // The listener's right: +x for a listener looking along +z with +y up.
  float rightX = 1, rightY = 0, rightZ = 0;
  int nextVoice = 1;
  std::map<int, Voice> voices;
  std::vector<int32_t> sum;
};

#endif
