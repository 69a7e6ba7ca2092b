// The sound renderer that plays through SDL's audio device. Update mixes ahead of the device and
// queues the samples; SDL's own device thread takes them from the queue, so no callback of ours
// ever runs on another thread. Every sound is copied when played: the world and its sounds go
// before the drivers close.
#include <SDL.h>

#include <cmath>
#include <memory>
#include <vector>

#include "mixer.h"
#include "system/iface/soundrender.h"
#include "platform/platform.h"
#include "system/pluginkit/plugin.h"

namespace {

// {29687fbd-c7dd-421f-a69f-373ba6abe1de}
constexpr nxCLSID CLSID_nxSdlSoundRender = {
    0x29687fbd, 0xc7dd, 0x421f, {0xa6, 0x9f, 0x37, 0x3b, 0xa6, 0xab, 0xe1, 0xde}};

constexpr int kRate = 44100;
// How far ahead of the device the queue is kept: long enough to ride out a slow frame, short
// enough that a sound starts soon after it is played.
constexpr int kAheadMs = 100;

// ALSA's library writes every step of a failed device search to standard error (eight lines on
// a machine without a sound card). While SDL looks for a device those lines are dropped: the
// renderer says in one line of its own what came of it. Loading the library here gives SDL
// the same copy when it loads it.
class nxQuietAlsa {
 public:
  using Handler = void (*)(const char*, int, const char*, int, const char*, ...);
  nxQuietAlsa() {
    library = platform::LoadModule("libasound.so.2");
    if (library)
      setHandler = reinterpret_cast<int (*)(Handler)>(
          platform::FindSymbol(library, "snd_lib_error_set_handler"));
    if (setHandler) setHandler(Silent);
  }
  ~nxQuietAlsa() {
    // Back to ALSA's own reporting: the handler lives in this plug-in, which may go first.
    if (setHandler) setHandler(nullptr);
    if (library) platform::FreeModule(library);
  }
  nxQuietAlsa(const nxQuietAlsa&) = delete;
  nxQuietAlsa& operator=(const nxQuietAlsa&) = delete;

 private:
  static void Silent(const char*, int, const char*, int, const char*, ...) {}

  void* library = nullptr;
  int (*setHandler)(Handler) = nullptr;
};

// A source owns one voice of the mixer it was made on; it keeps that mixer alive, so the
// renderer may close or go first.
class nxSdlSoundSource final : public nxSoundSource {
 public:
  nxSdlSoundSource(std::shared_ptr<nxSoundMixer> mixer, const int voice)
      : mixer(std::move(mixer)), voice(voice) {}

  nxResult QueryInterface(const nxIID&, void** out) override {
    if (out) *out = nullptr;
    return kENointerface;
  }
  uint32_t AddRef() override { return static_cast<uint32_t>(++references); }
  uint32_t Release() override {
    const int left = --references;
    if (left == 0) delete this;
    return static_cast<uint32_t>(left);
  }

  nxResult Play(const int mode) override {
    mixer->Start(voice, mode != 0);
    return kOk;
  }
  nxResult Stop() override {
    mixer->Stop(voice);
    return kOk;
  }
  nxResult SetPosition(const float x, const float y, const float z) override {
    mixer->SetVoicePosition(voice, x, y, z);
    return kOk;
  }

 private:
  ~nxSdlSoundSource() { mixer->RemoveVoice(voice); }

  std::shared_ptr<nxSoundMixer> mixer;
  const int voice;
  int references = 0;
};

class nxSdlSoundRender final : public nxPluginDriver<nxSoundRender, IID_nxSoundRender> {
 public:
  explicit nxSdlSoundRender(nxSystemInterface* system)
      : nxPluginDriver(system), system(system), listener(*this) {}

  nxResult Open() override;
  nxResult Close() override;
  nxResult Update() override;
  nxResult SetVolume(const float value) override {
    volume = value < 0 ? 0 : value > 1 ? 1 : value;
    if (std::isnan(value)) volume = 0;
    if (mixer) mixer->SetVolume(volume);
    return kOk;
  }
  nxResult GetVolume(float* value) override {
    if (!value) return kEFail;
    *value = volume;
    return kOk;
  }
  nxResult PlayEphemeral(nxSoundData* sound) override;
  nxResult GetListener(nxSoundListener** out) override {
    if (!out) return kEFail;
    *out = device ? &listener : nullptr;
    return kOk;
  }
  nxResult CreateSource(nxSoundSource** source, nxSoundData* sound) override;

 private:
  // The listener lives inside the renderer and counts on its references.
  class Listener final : public nxSoundListener {
   public:
    explicit Listener(nxSdlSoundRender& owner) : owner(owner) {}
    nxResult QueryInterface(const nxIID&, void** out) override {
      if (out) *out = nullptr;
      return kENointerface;
    }
    uint32_t AddRef() override { return owner.AddRef(); }
    uint32_t Release() override { return owner.Release(); }
    nxResult SetPosition(const float x, const float y, const float z) override {
      if (owner.mixer) owner.mixer->SetListenerPosition(x, y, z);
      return kOk;
    }
    nxResult SetDirection(const float fx, const float fy, const float fz, const float ux,
                          const float uy, const float uz) override {
      if (owner.mixer) owner.mixer->SetListenerDirection(fx, fy, fz, ux, uy, uz);
      return kOk;
    }

   private:
    nxSdlSoundRender& owner;
  };

  ~nxSdlSoundRender() override { Close(); }

  void Warning(const char* text) {
    if (system) system->Print(kMsgWarning, text);
  }

  nxSystemInterface* const system;
  Listener listener;
  SDL_AudioDeviceID device = 0;
  std::shared_ptr<nxSoundMixer> mixer;
  std::vector<int16_t> block;
  float volume = 1.0f;
};

nxResult nxSdlSoundRender::Open() {
  if (device) return kOk;
  const nxQuietAlsa quiet;
  // Audio alone: the graphics driver starts and stops SDL's video in the same process.
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
    Warning("Sound: no audio available, playing nothing\n");
    return kOk;
  }
  SDL_AudioSpec wanted;
  SDL_zero(wanted);
  wanted.freq = kRate;
  wanted.format = AUDIO_S16SYS;
  wanted.channels = 2;
  wanted.samples = 1024;
  SDL_AudioSpec got;
  // No change allowed: SDL converts to whatever the device really takes.
  device = SDL_OpenAudioDevice(nullptr, 0, &wanted, &got, 0);
  if (!device) {
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    Warning("Sound: no audio device, playing nothing\n");
    return kOk;
  }
  mixer = std::make_shared<nxSoundMixer>(got.freq);
  mixer->SetVolume(volume);
  SDL_PauseAudioDevice(device, 0);
  return kOk;
}

nxResult nxSdlSoundRender::Close() {
  if (!device) return kOk;
  // What is queued is a tenth of a second at most: let it play out rather than cut it off.
  const Uint32 until = SDL_GetTicks() + kAheadMs * 3 + 200;
  while (SDL_GetQueuedAudioSize(device) > 0 && static_cast<int32_t>(until - SDL_GetTicks()) > 0)
    SDL_Delay(5);
  SDL_CloseAudioDevice(device);
  device = 0;
  SDL_QuitSubSystem(SDL_INIT_AUDIO);
  // Sources made on this mixer keep it, silent, until they go.
  mixer->Clear();
  mixer.reset();
  return kOk;
}

nxResult nxSdlSoundRender::Update() {
  if (!device) return kOk;
  const int ahead = mixer->Rate() * kAheadMs / 1000;
  const int queued = static_cast<int>(SDL_GetQueuedAudioSize(device) / 4);
  if (queued >= ahead) return kOk;
  const int frames = ahead - queued;
  block.resize(static_cast<size_t>(frames) * 2);
  mixer->Mix(block.data(), frames);
  if (SDL_QueueAudio(device, block.data(), static_cast<Uint32>(block.size() * 2)) != 0)
    return kEFail;
  return kOk;
}

nxResult nxSdlSoundRender::PlayEphemeral(nxSoundData* sound) {
  if (!device || !sound) return kOk;
  const int voice = mixer->AddVoice(mixer->Convert(*sound), false);
  if (!voice) return kEFail;
  mixer->Start(voice, false, true);
  return kOk;
}

nxResult nxSdlSoundRender::CreateSource(nxSoundSource** source, nxSoundData* sound) {
  if (!source) return kEFail;
  *source = nullptr;
  if (!device || !sound) return kEFail;
  const int voice = mixer->AddVoice(mixer->Convert(*sound), true);
  if (!voice) return kEFail;
  *source = new nxSdlSoundSource(mixer, voice);
  (*source)->AddRef();
  return kOk;
}

const nxPluginClass kPluginClass = {&CLSID_nxSdlSoundRender, "nubrix.sound.render.sdl",
                                    "SDL2 sound renderer", &IID_nxSoundRenderFactory,
                                    nxCreatePluginDriver<nxSdlSoundRender>};
nxPluginClassFactory factory(kPluginClass);

}  // namespace

NX_PLUGIN_ENTRY_POINTS(factory)
