// The sound renderer that plays nothing: the default when no sound plug-in is configured.
#include "system/iface/soundrender.h"
#include "system/pluginkit/plugin.h"

namespace {

// {0c3d74d2-dd8a-44b8-a5fd-0100bb779d1f}
constexpr nxCLSID CLSID_nxNullSoundRender = {
    0x0c3d74d2, 0xdd8a, 0x44b8, {0xa5, 0xfd, 0x01, 0x00, 0xbb, 0x77, 0x9d, 0x1f}};

// Holds no device, clip or voice: the volume is its only state. Requests to play or update succeed
// and do nothing, so a caller can run its usual sound path in silence.
class nxNullSoundRender final : public nxPluginDriver<nxSoundRender, IID_nxSoundRender> {
 public:
  using nxPluginDriver::nxPluginDriver;

  nxResult Open() override { return kOk; }
  nxResult Close() override { return kOk; }
  nxResult Update() override { return kOk; }
  nxResult SetVolume(const float value) override {
    // Clamps to 0..1: 1.5 is kept as 1 and -0.2 as 0, and GetVolume reports the clamped value.
    volume = value < 0 ? 0 : value > 1 ? 1 : value;
    return kOk;
  }
  nxResult GetVolume(float* value) override {
    if (!value) return kEFail;
    *value = volume;
    return kOk;
  }
  nxResult PlayEphemeral(nxSoundData*) override { return kOk; }
  nxResult GetListener(nxSoundListener** listener) override {
    // Success comes with a null listener, so a caller must test the pointer and not just the
    // result.
    if (listener) *listener = nullptr;
    return kOk;
  }
  nxResult CreateSource(nxSoundSource** source, nxSoundData*) override {
    // Unlike GetListener this fails, and the pointer is cleared first so that the caller isn't
    // left holding an unset one.
    if (source) *source = nullptr;
    return kEFail;
  }

 private:
  float volume = 1.0f;
};

const nxPluginClass kPluginClass = {&CLSID_nxNullSoundRender, "nubrix.sound.render.null",
                                    "Null sound renderer", &IID_nxSoundRenderFactory,
                                    nxCreatePluginDriver<nxNullSoundRender>};
nxPluginClassFactory factory(kPluginClass);

}  // namespace

NX_PLUGIN_ENTRY_POINTS(factory)
