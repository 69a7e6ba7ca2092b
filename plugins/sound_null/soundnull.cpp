// The sound renderer that plays nothing: the default when no sound plug-in is configured.
#include "system/iface/soundrender.h"
#include "system/iface/systeminterface.h"
#include "system/plugin.h"

namespace {

// {0c3d74d2-dd8a-44b8-a5fd-0100bb779d1f}
constexpr nxCLSID CLSID_nxNullSoundRender = {0x0c3d74d2, 0xdd8a, 0x44b8,
                                             {0xa5, 0xfd, 0x01, 0x00, 0xbb, 0x77, 0x9d, 0x1f}};

class nxNullSoundRender final : public nxSoundRender {
public:
  explicit nxNullSoundRender(nxSystemInterface* system) : system(system) {
    if (system)
      system->AddRef();
  }

  nxResult QueryInterface(const nxIID& iid, void** out) override {
    static const nxInterfaceEntry map[] = {
        {&IID_nxSoundRender, NX_INTERFACE_EMBEDDED, 0},
        NX_INTERFACE_END,
    };
    return QueryInterfaceByTable(static_cast<nxSoundRender*>(this), map, iid, out);
  }
  uint32_t AddRef() override { return static_cast<uint32_t>(++references); }
  uint32_t Release() override {
    const int left = --references;
    if (left == 0)
      delete this;
    return static_cast<uint32_t>(left);
  }

  nxResult Open() override { return NX_OK; }
  nxResult Close() override { return NX_OK; }
  nxResult Update() override { return NX_OK; }
  nxResult SetVolume(const float value) override {
    volume = value < 0 ? 0 : value > 1 ? 1 : value;
    return NX_OK;
  }
  nxResult GetVolume(float* value) override {
    if (!value)
      return NX_E_FAIL;
    *value = volume;
    return NX_OK;
  }
  nxResult PlayEphemeral(nxSoundData*) override { return NX_OK; }
  nxResult GetListener(nxSoundListener** listener) override {
    if (listener)
      *listener = nullptr;
    return NX_OK;
  }
  nxResult CreateSource(nxSoundSource** source, nxSoundData*) override {
    if (source)
      *source = nullptr;
    return NX_E_FAIL;
  }

private:
  ~nxNullSoundRender() {
    if (system)
      system->Release();
  }

  nxSystemInterface* const system;
  int references = 0;
  float volume = 1.0f;
};

nxResult Create(nxSystemInterface* system, nxBase** driver) {
  nxNullSoundRender* const render = new nxNullSoundRender(system);
  render->AddRef();
  *driver = render;
  return NX_OK;
}

const nxPluginClass pluginClass = {&CLSID_nxNullSoundRender, "nubrix.sound.render.null",
                                   "Null sound renderer", &IID_nxSoundRenderFactory, Create};
nxPluginClassFactory factory(pluginClass);

}  // namespace

NX_PLUGIN_EXPORT nxResult DllGetClassObject(const nxCLSID& clsid, const nxIID& iid, void** out) {
  return factory.GetClassObject(clsid, iid, out);
}

NX_PLUGIN_EXPORT nxResult DllRegisterServer() {
  return factory.Register(reinterpret_cast<const void*>(&DllRegisterServer));
}

NX_PLUGIN_EXPORT nxResult DllUnregisterServer() {
  return factory.Unregister();
}
