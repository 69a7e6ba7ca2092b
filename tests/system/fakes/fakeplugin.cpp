// A plug-in library for the system driver's tests: a 3D driver with its 2D driver, a sound
// renderer, a network driver and a network manager that do nothing but log their calls.
// Its behaviour comes from section "Fake" of the program's configuration, read through the
// system interface the drivers receive.
#include "system/iface/base.h"
#include "system/iface/driver2d.h"
#include "system/iface/driver3d.h"
#include "system/iface/driveroptions.h"
#include "system/iface/netdriver.h"
#include "system/iface/netmanager.h"
#include "system/iface/pluginfactory.h"
#include "system/iface/soundrender.h"
#include "system/iface/systeminterface.h"
#include "fakes/fakeplugin.h"

#include <string>

namespace {

std::string Log;

void Note(const std::string& text) {
  Log += text;
  Log += ';';
}

int ConfigInt(nxSystemInterface* system, const char* key, int defaultValue = 0) {
  int value = defaultValue;
  system->ConfigGetInt("Fake", key, &value, defaultValue);
  return value;
}

// Reference counting shared by every fake object.
template <class Interface>
class Counted : public Interface {
  uint32_t Refs = 1;

 public:
  virtual ~Counted() {}
  uint32_t AddRef() override { return ++Refs; }
  uint32_t Release() override {
    const uint32_t refs = --Refs;
    if (refs == 0) delete this;
    return refs;
  }
};

// An option interface with a table of options; values kept as option value records.
class FakeOptions : public nxDriverOptions {
  nxBase* Owner;
  const nxOptionDescription* Table;
  int Count;
  nxOptionValue* Values;
  const char* Who;

 public:
  FakeOptions(nxBase* owner, const nxOptionDescription* table, int count, nxOptionValue* values,
              const char* who)
      : Owner(owner), Table(table), Count(count), Values(values), Who(who) {}
  nxResult QueryInterface(const nxIID& iid, void** out) override {
    return Owner->QueryInterface(iid, out);
  }
  uint32_t AddRef() override { return Owner->AddRef(); }
  uint32_t Release() override { return Owner->Release(); }
  nxResult SetOption(int id, const nxOptionValue* value) override {
    if (id < 0 || id >= Count) return NX_E_FAIL;
    Values[id] = *value;
    Values[id].type = Table[id].type;
    Note(std::string(Who) + ".Set(" + Table[id].name + ")");
    return NX_OK;
  }
  nxResult GetOption(int index, nxOptionValue* value) override {
    if (index < 0 || index >= Count) return NX_E_FAIL;
    *value = Values[index];
    return NX_OK;
  }
  nxResult GetNumberOptions(int* count) override {
    *count = Count;
    return NX_OK;
  }
  nxResult GetOptionDescription(int index, nxOptionDescription* description) override {
    if (index < 0 || index >= Count) return NX_E_FAIL;
    *description = Table[index];
    return NX_OK;
  }
};

const nxOptionDescription Options3D[] = {
    {0, "g3dint", "3D integer", NX_OPTION_INT},
    {1, "shared", "Shared by both drivers", NX_OPTION_INT},
};
const nxOptionDescription Options2D[] = {
    {0, "g2dbool", "2D boolean", NX_OPTION_BOOL},
    {1, "shared", "Shared by both drivers", NX_OPTION_INT},
};

class FakeDriver3D;

class FakeDriver2D : public nxDriver2D {
 public:
  FakeDriver3D* Owner;
  nxOptionValue Values[2] = {{NX_OPTION_BOOL, {0}}, {NX_OPTION_INT, {0}}};
  FakeOptions Options;
  class Info : public nxDriver2DInfo {
   public:
    FakeDriver2D* Owner;
    explicit Info(FakeDriver2D* owner) : Owner(owner) {}
    nxResult QueryInterface(const nxIID& iid, void** out) override {
      return Owner->QueryInterface(iid, out);
    }
    uint32_t AddRef() override { return Owner->AddRef(); }
    uint32_t Release() override { return Owner->Release(); }
    nxResult GetPage(int* page) override {
      *page = 0;
      return NX_OK;
    }
    nxResult GetPixelBytes(int* bytes) override {
      *bytes = Owner->PixelBytes;
      return NX_OK;
    }
    nxResult GetPalette(nxPaletteEntry** palette) override {
      *palette = nullptr;
      return NX_OK;
    }
    nxResult GetFontID(int* font) override {
      *font = 0;
      return NX_OK;
    }
    nxResult GetWidth(int* width) override {
      *width = Owner->Width;
      return NX_OK;
    }
    nxResult GetHeight(int* height) override {
      *height = Owner->Height;
      return NX_OK;
    }
    nxResult GetTextWidth(int* width, int, const char*) override {
      *width = 0;
      return NX_OK;
    }
    nxResult GetTextHeight(int* height, int) override {
      *height = 0;
      return NX_OK;
    }
  } InfoInterface;
  int Width = 0, Height = 0, PixelBytes = 1;
  bool FailBeginDraw = false;
  bool HasOptions = true;

  explicit FakeDriver2D(FakeDriver3D* owner)
      : Owner(owner), Options(this, Options2D, 2, Values, "2d"), InfoInterface(this) {}
  nxResult QueryInterface(const nxIID& iid, void** out) override;
  uint32_t AddRef() override;
  uint32_t Release() override;
  nxResult BeginDraw() override {
    Note("2d.BeginDraw");
    return FailBeginDraw ? NX_E_FAIL : NX_OK;
  }
  nxResult FinishDraw() override {
    Note("2d.FinishDraw");
    return NX_OK;
  }
  nxResult Print(const nxIntRect* area) override {
    Note(area ? "2d.Print(area)" : "2d.Print(null)");
    return NX_OK;
  }
  nxResult Clear(int color) override {
    Note("2d.Clear(" + std::to_string(color) + ")");
    return NX_OK;
  }
  nxResult ClearAll(int) override { return NX_OK; }
  nxResult DrawLine(float, float, float, float, int) override { return NX_OK; }
  nxResult DrawBox(int, int, int, int, int) override { return NX_OK; }
  nxResult ClipLine(float*, float*, float*, float*, int, int, int, int) override { return 0; }
  nxResult DrawPixel(int, int, int) override { return NX_OK; }
  nxResult DrawPixmap(nxDriverTexture*, int, int, int, int, int, int, int, int) override {
    return NX_OK;
  }
  nxResult DoubleBuffer(bool) override { return NX_OK; }
  nxResult GetDoubleBufferState(bool* on) override {
    *on = false;
    return NX_OK;
  }
  nxResult SaveArea(nxDriverArea** area, int, int, int, int) override {
    *area = nullptr;
    return NX_E_FAIL;
  }
  nxResult RestoreArea(nxDriverArea*, bool) override { return NX_OK; }
  nxResult FreeArea(nxDriverArea*) override { return NX_OK; }
  nxResult GetClipRect(int* a, int* b, int* c, int* d) override {
    *a = *b = *c = *d = 0;
    return NX_OK;
  }
  nxResult SetClipRect(int, int, int, int) override { return NX_OK; }
  nxResult SetMouseCursor(int, nxDriverTexture*) override { return NX_E_FAIL; }
  nxResult SetMousePosition(int, int) override { return NX_OK; }
  nxResult GetPixelAt(int, int, uint8_t** pixel) override {
    *pixel = nullptr;
    return NX_E_FAIL;
  }
  nxResult Write(int, int, int, int, const char*) override { return NX_OK; }
  nxResult SetFontID(int) override { return NX_OK; }
  nxResult PerformExtension(const char*) override { return NX_E_FAIL; }
};

class FakeDriver3D : public Counted<nxDriver3D> {
 public:
  nxSystemInterface* System;
  FakeDriver2D Driver2D;
  nxOptionValue Values[2] = {{NX_OPTION_INT, {0}}, {NX_OPTION_INT, {0}}};
  FakeOptions Options;
  bool FailOpen = false;
  bool FailInitialize = false;
  bool FailGet2D = false;
  bool FailInfo = false;

  explicit FakeDriver3D(nxSystemInterface* system)
      : System(system), Driver2D(this), Options(this, Options3D, 2, Values, "3d") {
    System->AddRef();
    FailOpen = ConfigInt(system, "FailOpen") != 0;
    FailInitialize = ConfigInt(system, "FailInitialize") != 0;
    FailGet2D = ConfigInt(system, "FailGet2D") != 0;
    FailInfo = ConfigInt(system, "FailInfo") != 0;
    Driver2D.FailBeginDraw = ConfigInt(system, "FailBeginDraw") != 0;
    Driver2D.HasOptions = ConfigInt(system, "No2DOptions") == 0;
    Driver2D.Width = ConfigInt(system, "Width", 320);
    Driver2D.Height = ConfigInt(system, "Height", 200);
    Driver2D.PixelBytes = ConfigInt(system, "PixelBytes", 2);
    Values[0].i = 7;
    Note("3d.Create");
  }
  ~FakeDriver3D() override {
    Note("3d.Destroy");
    System->Release();
  }
  nxResult QueryInterface(const nxIID& iid, void** out) override {
    *out = nullptr;
    if (iid == IID_nxDriver3D || iid == IID_nxBase) *out = static_cast<nxDriver3D*>(this);
    else if (iid == IID_nxDriverOptions) *out = &Options;
    else return NX_E_NOINTERFACE;
    AddRef();
    return NX_OK;
  }
  nxResult Initialize() override {
    Note("3d.Initialize");
    return FailInitialize ? NX_E_FAIL : NX_OK;
  }
  nxResult Open(const char* title) override {
    Note(std::string("3d.Open(") + title + ")");
    return FailOpen ? NX_E_FAIL : NX_OK;
  }
  nxResult Close() override {
    Note("3d.Close");
    return NX_OK;
  }
  nxResult BeginDraw(int) override { return NX_OK; }
  nxResult FinishDraw() override { return NX_OK; }
  nxResult Print(const nxIntRect*) override { return NX_OK; }
  nxResult DrawPolygon(const nxDrawRecord*) override { return NX_OK; }
  nxResult DrawLine(const nxVec3&, const nxVec3&, float, int) override { return NX_OK; }
  nxResult StartPolygonFX(nxDriverTexture*, uint32_t) override { return NX_OK; }
  nxResult FinishPolygonFX() override { return NX_OK; }
  nxResult DrawPolygonFX(const nxDrawRecordFX*) override { return NX_OK; }
  nxResult GetFogMode(int* mode) override {
    *mode = NX_FOG_NONE;
    return NX_OK;
  }
  nxResult OpenFogObject(uint32_t, const nxFog*) override { return NX_OK; }
  nxResult DrawFogPolygon(uint32_t, const nxFogRecord*, int) override { return NX_OK; }
  nxResult CloseFogObject(uint32_t) override { return NX_OK; }
  nxResult SetRenderState(int, int32_t) override { return NX_OK; }
  nxResult GetRenderState(int, int32_t* value) override {
    *value = 0;
    return NX_OK;
  }
  nxResult DumpCache() override { return NX_OK; }
  nxResult ClearCache() override { return NX_OK; }
  nxResult GetWidth(int* width) override {
    *width = Driver2D.Width;
    return NX_OK;
  }
  nxResult GetHeight(int* height) override {
    *height = Driver2D.Height;
    return NX_OK;
  }
  nxResult NeedsPO2Maps() override { return 1; }
  nxResult GetMaximumAspectRatio(int* ratio) override {
    *ratio = 1;
    return NX_OK;
  }
  nxResult GetZBufPoint(int, int, uint32_t** entry) override {
    *entry = nullptr;
    return NX_E_FAIL;
  }
  nxResult GetDriver2D(nxDriver2D** driver) override {
    *driver = FailGet2D ? nullptr : &Driver2D;
    return FailGet2D ? NX_E_FAIL : NX_OK;
  }
  nxResult GetTextureManager(nxTextureManager** manager) override {
    *manager = nullptr;
    return NX_E_FAIL;
  }
};

nxResult FakeDriver2D::QueryInterface(const nxIID& iid, void** out) {
  *out = nullptr;
  if (iid == IID_nxDriver2DInfo && !Owner->FailInfo) *out = &InfoInterface;
  else if (iid == IID_nxDriverOptions && HasOptions) *out = &Options;
  else if (iid == IID_nxBase) *out = static_cast<nxDriver2D*>(this);
  else return NX_E_NOINTERFACE;
  AddRef();
  return NX_OK;
}

uint32_t FakeDriver2D::AddRef() { return Owner->AddRef(); }
uint32_t FakeDriver2D::Release() { return Owner->Release(); }

class FakeSound : public Counted<nxSoundRender> {
  bool FailOpen;

 public:
  explicit FakeSound(nxSystemInterface* system)
      : FailOpen(ConfigInt(system, "FailSoundOpen") != 0) {
    Note("snd.Create");
  }
  ~FakeSound() override { Note("snd.Destroy"); }
  nxResult QueryInterface(const nxIID&, void** out) override {
    *out = nullptr;
    return NX_E_NOINTERFACE;
  }
  nxResult Open() override {
    Note("snd.Open");
    return FailOpen ? NX_E_FAIL : NX_OK;
  }
  nxResult Close() override {
    Note("snd.Close");
    return NX_OK;
  }
  nxResult Update() override {
    Note("snd.Update");
    return NX_OK;
  }
  nxResult SetVolume(float) override { return NX_OK; }
  nxResult GetVolume(float* volume) override {
    *volume = 1;
    return NX_OK;
  }
  nxResult PlayEphemeral(nxSoundData*) override { return NX_OK; }
  nxResult GetListener(nxSoundListener** listener) override {
    *listener = nullptr;
    return NX_OK;
  }
  nxResult CreateSource(nxSoundSource** source, nxSoundData*) override {
    *source = nullptr;
    return NX_OK;
  }
};

class FakeNetDriver : public Counted<nxNetDriver> {
 public:
  FakeNetDriver() { Note("net.Create"); }
  ~FakeNetDriver() override { Note("net.Destroy"); }
  nxResult QueryInterface(const nxIID&, void** out) override {
    *out = nullptr;
    return NX_E_NOINTERFACE;
  }
  nxResult Open() override {
    Note("net.Open");
    return NX_OK;
  }
  nxResult Close() override {
    Note("net.Close");
    return NX_OK;
  }
  nxResult Spawn(nxNetEndpoint** endpoint, int) override {
    *endpoint = nullptr;
    return NX_NET_FAILED;
  }
  nxResult SetListenState(nxNetEndpoint*, const nxNetListenAddress*) override {
    return NX_NET_FAILED;
  }
  nxResult Accept(nxNetEndpoint*, nxNetEndpoint**, nxNetAcceptAddress*) override {
    return NX_NET_FAILED;
  }
  nxResult Connect(nxNetEndpoint*, const nxNetConnectAddress*) override { return NX_NET_FAILED; }
  nxResult Send(nxNetEndpoint*, int, const void*) override { return NX_NET_FAILED; }
  nxResult Receive(nxNetEndpoint*, int*, void*) override { return NX_NET_FAILED; }
  nxResult Disconnect(nxNetEndpoint*) override { return NX_NET_FAILED; }
  nxResult GetLastError() override { return 0; }
};

class FakeNetManager : public Counted<nxNetManager> {
 public:
  FakeNetManager() { Note("mgr.Create"); }
  ~FakeNetManager() override { Note("mgr.Destroy"); }
  nxResult QueryInterface(const nxIID&, void** out) override {
    *out = nullptr;
    return NX_E_NOINTERFACE;
  }
  nxResult Open() override {
    Note("mgr.Open");
    return NX_OK;
  }
  nxResult Close() override {
    Note("mgr.Close");
    return NX_OK;
  }
};

// One factory per class; which objects it makes depends on the class it stands for.
class FakeFactory : public nxPluginFactory {
 public:
  enum Kind { Graphics, Sound, NetDriver, NetManager };
  Kind What;
  const nxIID* FactoryId;
  const nxIID* ObjectId;

  FakeFactory(Kind what, const nxIID* factoryId, const nxIID* objectId)
      : What(what), FactoryId(factoryId), ObjectId(objectId) {}
  nxResult QueryInterface(const nxIID& iid, void** out) override {
    if (iid == *FactoryId || iid == IID_nxClassFactory || iid == IID_nxBase) {
      *out = this;
      return NX_OK;
    }
    *out = nullptr;
    return NX_E_NOINTERFACE;
  }
  // Static objects: counting is not needed.
  uint32_t AddRef() override { return 2; }
  uint32_t Release() override { return 1; }
  nxResult CreateInstance(nxBase*, const nxIID&, void** out) override {
    *out = nullptr;
    return NX_E_FAIL;
  }
  nxResult LockServer(bool) override { return NX_OK; }
  nxResult CreateDriver(const nxIID& iid, nxSystemInterface* system, void** out) override {
    *out = nullptr;
    if (iid != *ObjectId) return NX_E_NOINTERFACE;
    switch (What) {
    case Graphics:
      if (ConfigInt(system, "FailCreate")) return NX_E_FAIL;
      *out = static_cast<nxDriver3D*>(new FakeDriver3D(system));
      break;
    case Sound:
      if (ConfigInt(system, "FailSoundCreate")) return NX_E_FAIL;
      *out = static_cast<nxSoundRender*>(new FakeSound(system));
      break;
    case NetDriver: *out = static_cast<nxNetDriver*>(new FakeNetDriver); break;
    case NetManager: *out = static_cast<nxNetManager*>(new FakeNetManager); break;
    }
    return NX_OK;
  }
};

FakeFactory GraphicsFactory(FakeFactory::Graphics, &IID_nxGraphicsFactory, &IID_nxDriver3D);
FakeFactory SoundFactory(FakeFactory::Sound, &IID_nxSoundRenderFactory, &IID_nxSoundRender);
FakeFactory NetDriverFactory(FakeFactory::NetDriver, &IID_nxNetDriverFactory, &IID_nxNetDriver);
FakeFactory NetManagerFactory(FakeFactory::NetManager, &IID_nxNetManagerFactory, &IID_nxNetManager);

}  // namespace

extern "C" __attribute__((visibility("default"))) nxResult DllGetClassObject(const nxCLSID& clsid,
                                                                             const nxIID& iid,
                                                                             void** out) {
  *out = nullptr;
  FakeFactory* factory = nullptr;
  if (clsid == CLSID_FakeGraphics || clsid == CLSID_FakeGraphicsOther) factory = &GraphicsFactory;
  else if (clsid == CLSID_FakeSound) factory = &SoundFactory;
  else if (clsid == CLSID_FakeNetDriver) factory = &NetDriverFactory;
  else if (clsid == CLSID_FakeNetManager) factory = &NetManagerFactory;
  if (!factory) return NX_E_CLASSNOTREG;
  return factory->QueryInterface(iid, out);
}

extern "C" __attribute__((visibility("default"))) const char* FakePluginLog() {
  return Log.c_str();
}

extern "C" __attribute__((visibility("default"))) void FakePluginClearLog() { Log.clear(); }
