// A plug-in library for the system driver's tests: a 3D driver with its 2D driver (the tests'
// drivers that draw nothing), a sound renderer, a network driver and a network manager that do
// nothing but log their calls.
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
#include "testkit/nulldrivers.h"

#include <string>

namespace {

// One log for the whole library: the objects of all fake drivers append to it, so it shows the
// order of calls across them.
std::string log;

// Ends each entry with a semicolon, the last one too: an Initialize followed by a Close reads
// "3d.Initialize;3d.Close;".
void Note(const std::string& text) {
  log += text;
  log += ';';
}

// Reads a number from section "Fake". The value is preset to the default, so that it is defined
// even if the call writes nothing.
int ConfigInt(nxSystemInterface* system, const char* key, int defaultValue = 0) {
  int value = defaultValue;
  system->ConfigGetInt("Fake", key, &value, defaultValue);
  return value;
}

// Reference counting shared by every fake object.
template <class Interface>
class Counted : public Interface {
  // Starts at 1: the creator owns the first reference, which is why CreateDriver hands out new
  // objects without AddRef.
  uint32_t refs = 1;

 public:
  // Must be virtual, as Release deletes through this class and the derived destructors write the
  // "Destroy" entries.
  virtual ~Counted() {}
  uint32_t AddRef() override { return ++refs; }
  uint32_t Release() override {
    // Copied to a local because refs no longer exists after delete this.
    const uint32_t left = --refs;
    if (left == 0) delete this;
    return left;
  }
};

// An option interface with a table of options; values kept as option value records.
class FakeOptions : public nxDriverOptions {
  // The object this interface is a part of. Identity and counting go to it, so a reference to the
  // options keeps the whole driver alive.
  nxBase* owner;
  // The table and the values are parallel arrays of count entries. Both are borrowed, not copied.
  const nxOptionDescription* table;
  int count;
  nxOptionValue* values;
  const char* who;

 public:
  FakeOptions(nxBase* ownerObject, const nxOptionDescription* descriptions, int optionCount,
              nxOptionValue* valueArray, const char* name)
      : owner(ownerObject),
        table(descriptions),
        count(optionCount),
        values(valueArray),
        who(name) {}
  nxResult QueryInterface(const nxIID& iid, void** out) override {
    return owner->QueryInterface(iid, out);
  }
  uint32_t AddRef() override { return owner->AddRef(); }
  uint32_t Release() override { return owner->Release(); }
  // Uses the id directly as an index, so the ids in an option table must equal their positions. An
  // id out of range fails without a log entry.
  nxResult SetOption(int id, const nxOptionValue* value) override {
    if (id < 0 || id >= count) return kEFail;
    values[id] = *value;
    // Restores the declared type after the copy, so a caller that passes a record of another type
    // can't change the type of the option.
    values[id].type = table[id].type;
    Note(std::string(who) + ".Set(" + table[id].name + ")");
    return kOk;
  }
  nxResult GetOption(int index, nxOptionValue* value) override {
    // An index out of range fails and leaves the caller's record as it was.
    if (index < 0 || index >= count) return kEFail;
    *value = values[index];
    return kOk;
  }
  nxResult GetNumberOptions(int* number) override {
    *number = count;
    return kOk;
  }
  nxResult GetOptionDescription(int index, nxOptionDescription* description) override {
    if (index < 0 || index >= count) return kEFail;
    *description = table[index];
    return kOk;
  }
};

// Ids must run from 0 in table order, see SetOption. "shared" is in both tables on purpose, yet
// each driver keeps its own value for it.
const nxOptionDescription kOptions3D[] = {
    {0, "g3dint", "3D integer", kOptionInt},
    {1, "shared", "Shared by both drivers", kOptionInt},
};
const nxOptionDescription kOptions2D[] = {
    {0, "g2dbool", "2D boolean", kOptionBool},
    {1, "shared", "Shared by both drivers", kOptionInt},
};

// Declared ahead because the 2D driver points back to the 3D driver that contains it. The 2D
// methods that use the owner follow after the full definition.
class FakeDriver3D;

// Lives as a member of FakeDriver3D and has no count of its own: AddRef and Release act on the 3D
// driver, so the two are destroyed together.
class FakeDriver2D : public nxNullDriver2D {
 public:
  FakeDriver3D* owner;
  // The types and their order must match kOptions2D, as GetOption returns these records before any
  // SetOption has set their type.
  nxOptionValue values[2] = {{kOptionBool, {0}}, {kOptionInt, {0}}};
  FakeOptions options;
  // A separate object for the info interface. It reads the size and pixel bytes from the outer
  // driver at each call, so it needs no copy that could go stale.
  class Info : public nxDriver2DInfo {
   public:
    FakeDriver2D* owner;
    explicit Info(FakeDriver2D* outer) : owner(outer) {}
    nxResult QueryInterface(const nxIID& iid, void** out) override {
      return owner->QueryInterface(iid, out);
    }
    uint32_t AddRef() override { return owner->AddRef(); }
    uint32_t Release() override { return owner->Release(); }
    nxResult GetPage(int* page) override {
      *page = 0;
      return kOk;
    }
    nxResult GetPixelBytes(int* bytes) override {
      *bytes = owner->pixelBytes;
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
      *width = owner->Width;
      return kOk;
    }
    nxResult GetHeight(int* height) override {
      *height = owner->Height;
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
  } infoInterface;
  // Placeholders until the constructor of FakeDriver3D fills them from the configuration.
  int Width = 0, Height = 0, pixelBytes = 1;
  bool failBeginDraw = false;
  bool hasOptions = true;

  // The outer driver is still under construction here, so its pointer may be stored but not used
  // yet. The same holds for the this pointers given to the two parts.
  explicit FakeDriver2D(FakeDriver3D* outer)
      : owner(outer), options(this, kOptions2D, 2, values, "2d"), infoInterface(this) {}
  nxResult QueryInterface(const nxIID& iid, void** out) override;
  uint32_t AddRef() override;
  uint32_t Release() override;
  nxResult BeginDraw() override {
    // Logged before the result is chosen, so a failed attempt also shows in the log.
    Note("2d.BeginDraw");
    return failBeginDraw ? kEFail : kOk;
  }
  nxResult FinishDraw() override {
    Note("2d.FinishDraw");
    return kOk;
  }
  nxResult Print(const nxIntRect* area) override {
    // Tells a null area from a given one in the log, but not which area it was.
    Note(area ? "2d.Print(area)" : "2d.Print(null)");
    return kOk;
  }
  nxResult Clear(int color) override {
    Note("2d.Clear(" + std::to_string(color) + ")");
    return kOk;
  }
};

// Owns the one reference count that the 3D driver, its 2D driver, both option interfaces and the
// 2D info share. Releasing the last reference through any of them deletes the lot.
class FakeDriver3D : public Counted<nxNullDriver3D> {
 public:
  nxSystemInterface* System;
  FakeDriver2D driver2D;
  nxOptionValue values[2] = {{kOptionInt, {0}}, {kOptionInt, {0}}};
  FakeOptions options;
  bool failOpen = false;
  bool failInitialize = false;
  bool failGet2D = false;
  bool failInfo = false;

  explicit FakeDriver3D(nxSystemInterface* system)
      : System(system), driver2D(this), options(this, kOptions3D, 2, values, "3d") {
    // Keeps the system interface alive as long as the driver; the destructor gives this reference
    // back.
    System->AddRef();
    // The switches are read once, here, so a test must set the configuration before it creates the
    // driver. Any value but 0 turns a failure on.
    failOpen = ConfigInt(system, "FailOpen") != 0;
    failInitialize = ConfigInt(system, "FailInitialize") != 0;
    failGet2D = ConfigInt(system, "FailGet2D") != 0;
    failInfo = ConfigInt(system, "FailInfo") != 0;
    driver2D.failBeginDraw = ConfigInt(system, "FailBeginDraw") != 0;
    // The sense is reversed: with the key absent or 0 the 2D driver offers its options.
    driver2D.hasOptions = ConfigInt(system, "No2DOptions") == 0;
    driver2D.Width = ConfigInt(system, "Width", 320);
    driver2D.Height = ConfigInt(system, "Height", 200);
    driver2D.pixelBytes = ConfigInt(system, "PixelBytes", 2);
    // g3dint starts at 7 while the other options start at 0, so a value that was really read from
    // the driver can be told from a zeroed record.
    values[0].i = 7;
    Note("3d.Create");
  }
  ~FakeDriver3D() override {
    Note("3d.Destroy");
    System->Release();
  }
  // Clears the output first, so a refused request leaves null and takes no reference. A granted
  // one adds a reference that the caller must release.
  nxResult QueryInterface(const nxIID& iid, void** out) override {
    *out = nullptr;
    // The cast picks the interface pointer before it becomes void*, because the caller will turn
    // it back into that interface type, not into FakeDriver3D.
    if (iid == IID_nxDriver3D || iid == IID_nxBase) *out = static_cast<nxDriver3D*>(this);
    else if (iid == IID_nxDriverOptions) *out = &options;
    else return kENointerface;
    AddRef();
    return kOk;
  }
  nxResult Initialize() override {
    Note("3d.Initialize");
    return failInitialize ? kEFail : kOk;
  }
  nxResult Open(const char* title) override {
    Note(std::string("3d.Open(") + title + ")");
    return failOpen ? kEFail : kOk;
  }
  nxResult Close() override {
    Note("3d.Close");
    return kOk;
  }
  nxResult GetWidth(int* width) override {
    *width = driver2D.Width;
    return kOk;
  }
  nxResult GetHeight(int* height) override {
    *height = driver2D.Height;
    return kOk;
  }
  nxResult GetDriver2D(nxDriver2D** driver) override {
    *driver = failGet2D ? nullptr : &driver2D;
    return failGet2D ? kEFail : kOk;
  }
};

// Defined here because it reads failInfo from the complete FakeDriver3D. With failInfo set, or
// hasOptions off, the request falls through the chain and ends in kENointerface like an unknown
// id.
nxResult FakeDriver2D::QueryInterface(const nxIID& iid, void** out) {
  *out = nullptr;
  if (iid == IID_nxDriver2DInfo && !owner->failInfo) *out = &infoInterface;
  else if (iid == IID_nxDriverOptions && hasOptions) *out = &options;
  else if (iid == IID_nxBase) *out = static_cast<nxDriver2D*>(this);
  else return kENointerface;
  // Counts on the 3D driver, whichever of the three pointers was handed out.
  AddRef();
  return kOk;
}

uint32_t FakeDriver2D::AddRef() { return owner->AddRef(); }
uint32_t FakeDriver2D::Release() { return owner->Release(); }

class FakeSound : public Counted<nxSoundRender> {
  bool failOpen;

 public:
  // Uses the system interface only to read the switch and doesn't keep it, so no reference is
  // taken, unlike in FakeDriver3D.
  explicit FakeSound(nxSystemInterface* system)
      : failOpen(ConfigInt(system, "FailSoundOpen") != 0) {
    Note("snd.Create");
  }
  ~FakeSound() override { Note("snd.Destroy"); }
  // Offers no further interfaces, not even nxBase: the output is nulled and the request refused.
  nxResult QueryInterface(const nxIID&, void** out) override {
    *out = nullptr;
    return kENointerface;
  }
  nxResult Open() override {
    Note("snd.Open");
    return failOpen ? kEFail : kOk;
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
  // Reports success with a null listener, as CreateSource does with its source, so callers must
  // check the pointer and not just the result.
  nxResult GetListener(nxSoundListener** listener) override {
    *listener = nullptr;
    return kOk;
  }
  nxResult CreateSource(nxSoundSource** source, nxSoundData*) override {
    *source = nullptr;
    return kOk;
  }
};

// Opens and closes with success, but all endpoint calls return kNetFailed, so no connection ever
// comes about.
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
  // Nulls the endpoint before it fails, so the caller isn't left with an undefined pointer.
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
  Kind what;
  // The id under which the factory itself is asked for; objectId is the one interface its
  // CreateDriver accepts.
  const nxIID* factoryId;
  const nxIID* objectId;

  FakeFactory(Kind kind, const nxIID* factoryIid, const nxIID* objectIid)
      : what(kind), factoryId(factoryIid), objectId(objectIid) {}
  // Adds no reference on success, as the factories are static and their counting does nothing.
  nxResult QueryInterface(const nxIID& iid, void** out) override {
    if (iid == *factoryId || iid == IID_nxClassFactory || iid == IID_nxBase) {
      *out = this;
      return kOk;
    }
    *out = nullptr;
    return kENointerface;
  }
  // Static objects: counting is not needed.
  uint32_t AddRef() override { return 2; }
  // A constant above zero, so a caller that looks at the result never takes the factory for
  // destroyed.
  uint32_t Release() override { return 1; }
  // Refused in any case, since this call brings no system interface; drivers come from
  // CreateDriver.
  nxResult CreateInstance(nxBase*, const nxIID&, void** out) override {
    *out = nullptr;
    return kEFail;
  }
  nxResult LockServer(bool) override { return kOk; }
  // Checks the id, then the failure switch, and only then constructs. A refused or failed creation
  // therefore leaves null in the output and no "Create" entry in the log.
  nxResult CreateDriver(const nxIID& iid, nxSystemInterface* system, void** out) override {
    *out = nullptr;
    if (iid != *objectId) return kENointerface;
    switch (what) {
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

FakeFactory graphicsFactory(FakeFactory::kGraphics, &IID_nxGraphicsFactory, &IID_nxDriver3D);
FakeFactory soundFactory(FakeFactory::Sound, &IID_nxSoundRenderFactory, &IID_nxSoundRender);
FakeFactory netDriverFactory(FakeFactory::NetDriver, &IID_nxNetDriverFactory, &IID_nxNetDriver);
FakeFactory netManagerFactory(FakeFactory::NetManager, &IID_nxNetManagerFactory, &IID_nxNetManager);

}  // namespace

// C linkage and default visibility keep the plain name exported, so that a host can find the
// function by name after loading the library.
extern "C" __attribute__((visibility("default"))) nxResult DllGetClassObject(const nxCLSID& clsid,
                                                                             const nxIID& iid,
                                                                             void** out) {
  *out = nullptr;
  FakeFactory* factory = nullptr;
  // Two class ids lead to the same graphics factory, so the drivers made under either behave
  // alike.
  if (clsid == CLSID_FakeGraphics || clsid == CLSID_FakeGraphicsOther) factory = &graphicsFactory;
  else if (clsid == CLSID_FakeSound) factory = &soundFactory;
  else if (clsid == CLSID_FakeNetDriver) factory = &netDriverFactory;
  else if (clsid == CLSID_FakeNetManager) factory = &netManagerFactory;
  // An unknown class gives kEClassnotreg. A known class asked for a wrong interface gives
  // kENointerface, from the factory's QueryInterface.
  if (!factory) return kEClassnotreg;
  return factory->QueryInterface(iid, out);
}

// The pointer goes into the live log: the next logged call or a clear may invalidate it, so copy
// the text to keep it.
extern "C" __attribute__((visibility("default"))) const char* FakePluginLog() {
  return log.c_str();
}

extern "C" __attribute__((visibility("default"))) void FakePluginClearLog() { log.clear(); }
