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
    if (id < 0 || id >= Count) return kEFail;
    Values[id] = *value;
    Values[id].type = Table[id].type;
    Note(std::string(Who) + ".Set(" + Table[id].name + ")");
    return kOk;
  }
  nxResult GetOption(int index, nxOptionValue* value) override {
    if (index < 0 || index >= Count) return kEFail;
    *value = Values[index];
    return kOk;
  }
  nxResult GetNumberOptions(int* count) override {
    *count = Count;
    return kOk;
  }
  nxResult GetOptionDescription(int index, nxOptionDescription* description) override {
    if (index < 0 || index >= Count) return kEFail;
    *description = Table[index];
    return kOk;
  }
};

const nxOptionDescription kOptions3D[] = {
    {0, "g3dint", "3D integer", kOptionInt},
    {1, "shared", "Shared by both drivers", kOptionInt},
};
const nxOptionDescription kOptions2D[] = {
    {0, "g2dbool", "2D boolean", kOptionBool},
    {1, "shared", "Shared by both drivers", kOptionInt},
};

class FakeDriver3D;

class FakeDriver2D : public nxDriver2D {
 public:
  FakeDriver3D* Owner;
  nxOptionValue Values[2] = {{kOptionBool, {0}}, {kOptionInt, {0}}};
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
      return kOk;
    }
    nxResult GetPixelBytes(int* bytes) override {
      *bytes = Owner->PixelBytes;
      return kOk;
    }
    nxResult GetPalette(nxPaletteEntry** palette) override {
      *palette = nullptr;
      return kOk;
    }
    nxResult GetFontID(int* font) override {
      *font = 0;
      return kOk;
    }
    nxResult GetWidth(int* width) override {
      *width = Owner->Width;
      return kOk;
    }
    nxResult GetHeight(int* height) override {
      *height = Owner->Height;
      return kOk;
    }
    nxResult GetTextWidth(int* width, int, const char*) override {
      *width = 0;
      return kOk;
    }
    nxResult GetTextHeight(int* height, int) override {
      *height = 0;
      return kOk;
    }
  } InfoInterface;
  int Width = 0, Height = 0, PixelBytes = 1;
  bool FailBeginDraw = false;
  bool HasOptions = true;

  explicit FakeDriver2D(FakeDriver3D* owner)
      : Owner(owner), Options(this, kOptions2D, 2, Values, "2d"), InfoInterface(this) {}
  nxResult QueryInterface(const nxIID& iid, void** out) override;
  uint32_t AddRef() override;
  uint32_t Release() override;
  nxResult BeginDraw() override {
    Note("2d.BeginDraw");
    return FailBeginDraw ? kEFail : kOk;
  }
  nxResult FinishDraw() override {
    Note("2d.FinishDraw");
    return kOk;
  }
  nxResult Print(const nxIntRect* area) override {
    Note(area ? "2d.Print(area)" : "2d.Print(null)");
    return kOk;
  }
  nxResult Clear(int color) override {
    Note("2d.Clear(" + std::to_string(color) + ")");
    return kOk;
  }
  nxResult ClearAll(int) override { return kOk; }
  nxResult DrawLine(float, float, float, float, int) override { return kOk; }
  nxResult DrawBox(int, int, int, int, int) override { return kOk; }
  nxResult ClipLine(float*, float*, float*, float*, int, int, int, int) override { return 0; }
  nxResult DrawPixel(int, int, int) override { return kOk; }
  nxResult DrawPixmap(nxDriverTexture*, int, int, int, int, int, int, int, int) override {
    return kOk;
  }
  nxResult DoubleBuffer(bool) override { return kOk; }
  nxResult GetDoubleBufferState(bool* on) override {
    *on = false;
    return kOk;
  }
  nxResult SaveArea(nxDriverArea** area, int, int, int, int) override {
    *area = nullptr;
    return kEFail;
  }
  nxResult RestoreArea(nxDriverArea*, bool) override { return kOk; }
  nxResult FreeArea(nxDriverArea*) override { return kOk; }
  nxResult GetClipRect(int* a, int* b, int* c, int* d) override {
    *a = *b = *c = *d = 0;
    return kOk;
  }
  nxResult SetClipRect(int, int, int, int) override { return kOk; }
  nxResult SetMouseCursor(int, nxDriverTexture*) override { return kEFail; }
  nxResult SetMousePosition(int, int) override { return kOk; }
  nxResult GetPixelAt(int, int, uint8_t** pixel) override {
    *pixel = nullptr;
    return kEFail;
  }
  nxResult Write(int, int, int, int, const char*) override { return kOk; }
  nxResult SetFontID(int) override { return kOk; }
  nxResult PerformExtension(const char*) override { return kEFail; }
};

class FakeDriver3D : public Counted<nxDriver3D> {
 public:
  nxSystemInterface* System;
  FakeDriver2D Driver2D;
  nxOptionValue Values[2] = {{kOptionInt, {0}}, {kOptionInt, {0}}};
  FakeOptions Options;
  bool FailOpen = false;
  bool FailInitialize = false;
  bool FailGet2D = false;
  bool FailInfo = false;

  explicit FakeDriver3D(nxSystemInterface* system)
      : System(system), Driver2D(this), Options(this, kOptions3D, 2, Values, "3d") {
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
    else return kENointerface;
    AddRef();
    return kOk;
  }
  nxResult Initialize() override {
    Note("3d.Initialize");
    return FailInitialize ? kEFail : kOk;
  }
  nxResult Open(const char* title) override {
    Note(std::string("3d.Open(") + title + ")");
    return FailOpen ? kEFail : kOk;
  }
  nxResult Close() override {
    Note("3d.Close");
    return kOk;
  }
  nxResult BeginDraw(int) override { return kOk; }
  nxResult FinishDraw() override { return kOk; }
  nxResult Print(const nxIntRect*) override { return kOk; }
  nxResult DrawPolygon(const nxDrawRecord*) override { return kOk; }
  nxResult DrawLine(const nxVec3&, const nxVec3&, float, int) override { return kOk; }
  nxResult StartPolygonFX(nxDriverTexture*, uint32_t) override { return kOk; }
  nxResult FinishPolygonFX() override { return kOk; }
  nxResult DrawPolygonFX(const nxDrawRecordFX*) override { return kOk; }
  nxResult GetFogMode(int* mode) override {
    *mode = kFogNone;
    return kOk;
  }
  nxResult OpenFogObject(uint32_t, const nxFog*) override { return kOk; }
  nxResult DrawFogPolygon(uint32_t, const nxFogRecord*, int) override { return kOk; }
  nxResult CloseFogObject(uint32_t) override { return kOk; }
  nxResult SetRenderState(int, int32_t) override { return kOk; }
  nxResult GetRenderState(int, int32_t* value) override {
    *value = 0;
    return kOk;
  }
  nxResult DumpCache() override { return kOk; }
  nxResult ClearCache() override { return kOk; }
  nxResult GetWidth(int* width) override {
    *width = Driver2D.Width;
    return kOk;
  }
  nxResult GetHeight(int* height) override {
    *height = Driver2D.Height;
    return kOk;
  }
  nxResult NeedsPO2Maps() override { return 1; }
  nxResult GetMaximumAspectRatio(int* ratio) override {
    *ratio = 1;
    return kOk;
  }
  nxResult GetZBufPoint(int, int, uint32_t** entry) override {
    *entry = nullptr;
    return kEFail;
  }
  nxResult GetDriver2D(nxDriver2D** driver) override {
    *driver = FailGet2D ? nullptr : &Driver2D;
    return FailGet2D ? kEFail : kOk;
  }
  nxResult GetTextureManager(nxTextureManager** manager) override {
    *manager = nullptr;
    return kEFail;
  }
};

nxResult FakeDriver2D::QueryInterface(const nxIID& iid, void** out) {
  *out = nullptr;
  if (iid == IID_nxDriver2DInfo && !Owner->FailInfo) *out = &InfoInterface;
  else if (iid == IID_nxDriverOptions && HasOptions) *out = &Options;
  else if (iid == IID_nxBase) *out = static_cast<nxDriver2D*>(this);
  else return kENointerface;
  AddRef();
  return kOk;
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
    return kENointerface;
  }
  nxResult Open() override {
    Note("snd.Open");
    return FailOpen ? kEFail : kOk;
  }
  nxResult Close() override {
    Note("snd.Close");
    return kOk;
  }
  nxResult Update() override {
    Note("snd.Update");
    return kOk;
  }
  nxResult SetVolume(float) override { return kOk; }
  nxResult GetVolume(float* volume) override {
    *volume = 1;
    return kOk;
  }
  nxResult PlayEphemeral(nxSoundData*) override { return kOk; }
  nxResult GetListener(nxSoundListener** listener) override {
    *listener = nullptr;
    return kOk;
  }
  nxResult CreateSource(nxSoundSource** source, nxSoundData*) override {
    *source = nullptr;
    return kOk;
  }
};

class FakeNetDriver : public Counted<nxNetDriver> {
 public:
  FakeNetDriver() { Note("net.Create"); }
  ~FakeNetDriver() override { Note("net.Destroy"); }
  nxResult QueryInterface(const nxIID&, void** out) override {
    *out = nullptr;
    return kENointerface;
  }
  nxResult Open() override {
    Note("net.Open");
    return kOk;
  }
  nxResult Close() override {
    Note("net.Close");
    return kOk;
  }
  nxResult Spawn(nxNetEndpoint** endpoint, int) override {
    *endpoint = nullptr;
    return kNetFailed;
  }
  nxResult SetListenState(nxNetEndpoint*, const nxNetListenAddress*) override { return kNetFailed; }
  nxResult Accept(nxNetEndpoint*, nxNetEndpoint**, nxNetAcceptAddress*) override {
    return kNetFailed;
  }
  nxResult Connect(nxNetEndpoint*, const nxNetConnectAddress*) override { return kNetFailed; }
  nxResult Send(nxNetEndpoint*, int, const void*) override { return kNetFailed; }
  nxResult Receive(nxNetEndpoint*, int*, void*) override { return kNetFailed; }
  nxResult Disconnect(nxNetEndpoint*) override { return kNetFailed; }
  nxResult GetLastError() override { return 0; }
};

class FakeNetManager : public Counted<nxNetManager> {
 public:
  FakeNetManager() { Note("mgr.Create"); }
  ~FakeNetManager() override { Note("mgr.Destroy"); }
  nxResult QueryInterface(const nxIID&, void** out) override {
    *out = nullptr;
    return kENointerface;
  }
  nxResult Open() override {
    Note("mgr.Open");
    return kOk;
  }
  nxResult Close() override {
    Note("mgr.Close");
    return kOk;
  }
};

// One factory per class; which objects it makes depends on the class it stands for.
class FakeFactory : public nxPluginFactory {
 public:
  enum Kind { kGraphics, Sound, NetDriver, NetManager };
  Kind What;
  const nxIID* FactoryId;
  const nxIID* ObjectId;

  FakeFactory(Kind what, const nxIID* factoryId, const nxIID* objectId)
      : What(what), FactoryId(factoryId), ObjectId(objectId) {}
  nxResult QueryInterface(const nxIID& iid, void** out) override {
    if (iid == *FactoryId || iid == IID_nxClassFactory || iid == IID_nxBase) {
      *out = this;
      return kOk;
    }
    *out = nullptr;
    return kENointerface;
  }
  // Static objects: counting is not needed.
  uint32_t AddRef() override { return 2; }
  uint32_t Release() override { return 1; }
  nxResult CreateInstance(nxBase*, const nxIID&, void** out) override {
    *out = nullptr;
    return kEFail;
  }
  nxResult LockServer(bool) override { return kOk; }
  nxResult CreateDriver(const nxIID& iid, nxSystemInterface* system, void** out) override {
    *out = nullptr;
    if (iid != *ObjectId) return kENointerface;
    switch (What) {
    case kGraphics:
      if (ConfigInt(system, "FailCreate")) return kEFail;
      *out = static_cast<nxDriver3D*>(new FakeDriver3D(system));
      break;
    case Sound:
      if (ConfigInt(system, "FailSoundCreate")) return kEFail;
      *out = static_cast<nxSoundRender*>(new FakeSound(system));
      break;
    case NetDriver: *out = static_cast<nxNetDriver*>(new FakeNetDriver); break;
    case NetManager: *out = static_cast<nxNetManager*>(new FakeNetManager); break;
    }
    return kOk;
  }
};

FakeFactory GraphicsFactory(FakeFactory::kGraphics, &IID_nxGraphicsFactory, &IID_nxDriver3D);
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
  if (!factory) return kEClassnotreg;
  return factory->QueryInterface(iid, out);
}

extern "C" __attribute__((visibility("default"))) const char* FakePluginLog() {
  return Log.c_str();
}

extern "C" __attribute__((visibility("default"))) void FakePluginClearLog() { Log.clear(); }
