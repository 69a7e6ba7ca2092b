/*
 * Turns sounds into 16-bit stereo clips at one rate and mixes the voices that play them into
 * blocks the caller asks for. A clip from Convert goes to AddVoice, whose id then drives Start,
 * Stop and the position calls; playback advances only inside Mix. Mix takes each voice's gains
 * from the listener and volume as they stand at that moment. Nothing here locks, so calls on one
 * mixer must not overlap across threads.
 */
#include "mixer.h"

#include <cmath>
#include <cstring>

#include "media/sounddata.h"

namespace {

// No clip grows past this many bytes, whatever the source rate and length.
constexpr int64_t kMaxClipBytes = int64_t(1) << 28;

int16_t Saturate(int32_t value) {
  return static_cast<int16_t>(value > 32767 ? 32767 : value < -32768 ? -32768 : value);
}

}  // namespace

nxSoundMixer::Clip nxSoundMixer::Convert(const nxSoundData& sound) const {
  if (!sound.data || sound.sampleCount <= 0 || sound.frequency <= 0 || rate <= 0) return nullptr;
  const int channels = sound.stereo ? 2 : 1;
  const int64_t frames = sound.sampleCount / channels;
  if (frames == 0) return nullptr;
  // Rounds up so that a partial last frame is kept: 100 frames from 48000 to 44100 come to 91.875,
  // hence 92.
  const int64_t outFrames = (frames * rate + sound.frequency - 1) / sound.frequency;
  if (outFrames <= 0 || outFrames * 4 > kMaxClipBytes) return nullptr;

  // The source's samples as 16-bit stereo first, then resampled when the rates differ.
  std::vector<int16_t> source(static_cast<size_t>(frames) * 2);
  for (int64_t f = 0; f < frames; ++f) {
    for (int c = 0; c < 2; ++c) {
      // A mono sound has one sample per frame, so both sides read the same index.
      const int64_t index = f * channels + (channels == 2 ? c : 0);
      int16_t value;
      if (sound.bit16) {
        std::memcpy(&value, static_cast<const char*>(sound.data) + index * 2, 2);
      } else {
        // 8-bit samples are unsigned around 128: 0 becomes -32768, 128 becomes 0 and 255 becomes
        // 32512.
        value = static_cast<int16_t>(
            (static_cast<int>(static_cast<const uint8_t*>(sound.data)[index]) - 128) * 256);
      }
      source[static_cast<size_t>(f * 2 + c)] = value;
    }
  }
  if (sound.frequency == rate)
    return std::make_shared<const std::vector<int16_t>>(std::move(source));

  auto out = std::make_shared<std::vector<int16_t>>(static_cast<size_t>(outFrames) * 2);
  for (int64_t f = 0; f < outFrames; ++f) {
    // Linear between the two nearest source frames.
    const int64_t numerator = f * sound.frequency;
    // From 22050 to 44100, output frame 3 gives 66150 / 44100 = 1 with t = 0.5, halfway between
    // source frames 1 and 2.
    const int64_t first = numerator / rate;
    const double t = static_cast<double>(numerator % rate) / rate;
    // The last source frame has no successor, so it is blended with itself instead of reading past
    // the end.
    const int64_t second = first + 1 < frames ? first + 1 : first;
    for (int c = 0; c < 2; ++c) {
      const double a = source[static_cast<size_t>(first * 2 + c)];
      const double b = source[static_cast<size_t>(second * 2 + c)];
      (*out)[static_cast<size_t>(f * 2 + c)] = static_cast<int16_t>(std::lround(a + (b - a) * t));
    }
  }
  return out;
}

int nxSoundMixer::AddVoice(Clip clip, const bool positioned) {
  // Takes the null that Convert returns on failure; ids start at 1, so 0 can mean no voice.
  if (!clip || clip->size() < 2) return 0;
  const int id = nextVoice++;
  Voice& voice = voices[id];
  voice.clip = std::move(clip);
  voice.positioned = positioned;
  return id;
}

void nxSoundMixer::Start(const int id, const bool loop, const bool ephemeral) {
  auto found = voices.find(id);
  if (found == voices.end()) return;
  found->second.frame = 0;
  found->second.playing = true;
  found->second.loop = loop;
  found->second.ephemeral = ephemeral;
}

void nxSoundMixer::Stop(const int id) {
  auto found = voices.find(id);
  if (found == voices.end()) return;
  // An ephemeral voice goes at once and its id becomes unknown; others keep their clip for another
  // Start.
  if (found->second.ephemeral) voices.erase(found);
  else found->second.playing = false;
}

void nxSoundMixer::RemoveVoice(const int id) { voices.erase(id); }

void nxSoundMixer::SetVoicePosition(const int id, const float x, const float y, const float z) {
  auto found = voices.find(id);
  if (found == voices.end()) return;
  found->second.x = x;
  found->second.y = y;
  found->second.z = z;
}

bool nxSoundMixer::IsPlaying(const int id) const {
  auto found = voices.find(id);
  return found != voices.end() && found->second.playing;
}

void nxSoundMixer::SetListenerPosition(const float x, const float y, const float z) {
  listenerX = x;
  listenerY = y;
  listenerZ = z;
}

void nxSoundMixer::SetListenerDirection(const float fx, const float fy, const float fz,
                                        const float ux, const float uy, const float uz) {
  // Right is up crossed with forward: the world's axes are left-handed.
  const float x = uy * fz - uz * fy;
  const float y = uz * fx - ux * fz;
  const float z = ux * fy - uy * fx;
  const float length = std::sqrt(x * x + y * y + z * z);
  // Parallel or zero vectors give no length, and the negated test also turns away NaN.
  if (!(length > 1e-6f)) return;
  rightX = x / length;
  rightY = y / length;
  rightZ = z / length;
}

void nxSoundMixer::SetVolume(const float value) {
  volume = value < 0 ? 0 : value > 1 ? 1 : value;
  // NaN passes both comparisons above, so it is caught here before it can reach the gains.
  if (std::isnan(value)) volume = 0;
}

void nxSoundMixer::Gains(const Voice& voice, float* left, float* right) const {
  if (!voice.positioned) {
    *left = *right = volume;
    return;
  }
  const float dx = voice.x - listenerX, dy = voice.y - listenerY, dz = voice.z - listenerZ;
  const float distance = std::sqrt(dx * dx + dy * dy + dz * dz);
  float fade = 1.0f;
  // At distance 25.5 the fade is (50 - 25.5) / 49 = 0.5.
  if (distance >= kFadeDistance || std::isnan(distance)) fade = 0.0f;
  else if (distance > kNearDistance)
    fade = (kFadeDistance - distance) / (kFadeDistance - kNearDistance);
  // Equal power: the pan runs from -1 (left) to 1 (right), the angle from 0 to a quarter turn.
  float pan = 0.0f;
  // At the listener's own position there is no direction to divide out; pan stays 0 and each side
  // gets about 0.71.
  if (distance > 1e-6f) pan = (dx * rightX + dy * rightY + dz * rightZ) / distance;
  pan = pan < -1 ? -1 : pan > 1 ? 1 : pan;
  const float angle = (pan + 1.0f) * 0.78539816f;
  *left = volume * fade * std::cos(angle);
  *right = volume * fade * std::sin(angle);
}

void nxSoundMixer::Mix(int16_t* out, const int frames) {
  if (frames <= 0) return;
  sum.assign(static_cast<size_t>(frames) * 2, 0);
  for (auto it = voices.begin(); it != voices.end();) {
    Voice& voice = it->second;
    if (!voice.playing) {
      ++it;
      continue;
    }
    float left, right;
    Gains(voice, &left, &right);
    const std::vector<int16_t>& samples = *voice.clip;
    const size_t clipFrames = samples.size() / 2;
    for (int f = 0; f < frames && voice.playing; ++f) {
      // Tested before the read, and AddVoice guarantees at least one frame, so a looping clip
      // shorter than the block can wrap several times.
      if (voice.frame >= clipFrames) {
        if (!voice.loop) {
          voice.playing = false;
          break;
        }
        voice.frame = 0;
      }
      // Added in 32 bits and saturated only at the end: 30000 + 10000 - 20000 gives 20000, where
      // clamping at each step would give 12767.
      sum[static_cast<size_t>(f) * 2] +=
          static_cast<int32_t>(std::lrint(samples[voice.frame * 2] * left));
      sum[static_cast<size_t>(f) * 2 + 1] +=
          static_cast<int32_t>(std::lrint(samples[voice.frame * 2 + 1] * right));
      ++voice.frame;
    }
    // A clip that ends exactly with the block leaves the loop before the test above; without this
    // it would count as playing until the next Mix.
    if (!voice.loop && voice.frame >= clipFrames) voice.playing = false;
    if (!voice.playing && voice.ephemeral) it = voices.erase(it);
    else ++it;
  }
  for (size_t i = 0; i < sum.size(); ++i) out[i] = Saturate(sum[i]);
}
