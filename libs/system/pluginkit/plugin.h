// What a plug-in library with one driver class needs to hand out its factory and register
// itself: the library exports DllGetClassObject, DllRegisterServer and DllUnregisterServer
// (NX_PLUGIN_EXPORT, or all three through NX_PLUGIN_ENTRY_POINTS) and forwards them here.
#ifndef NX_SYSTEM_PLUGINKIT_PLUGIN_H
#define NX_SYSTEM_PLUGINKIT_PLUGIN_H

#include "system/iface/pluginfactory.h"
#include "system/iface/systeminterface.h"

// Plug-ins are built with hidden symbols; only their entry points are exported.
#define NX_PLUGIN_EXPORT extern "C" __attribute__((visibility("default")))

// A driver class of a plug-in.
struct nxPluginClass {
  const nxCLSID* clsid;
  const char* className;
  const char* description;
  // The kind's factory id (IID_nxSoundRenderFactory, ...).
  const nxIID* factoryIID;
  // Makes a new driver with one reference; system may be null.
  nxResult (*create)(nxSystemInterface* system, nxBase** driver);
};

// The factory of one driver class; it lives as long as the library, so references only count.
class nxPluginClassFactory : public nxPluginFactory {
 public:
  explicit nxPluginClassFactory(const nxPluginClass& pluginClass) : pluginClass(pluginClass) {}

  nxResult QueryInterface(const nxIID& iid, void** out) override;
  uint32_t AddRef() override;
  uint32_t Release() override;
  // Outer objects are not supported.
  nxResult CreateInstance(nxBase* outer, const nxIID& iid, void** out) override;
  nxResult LockServer(bool lock) override;
  nxResult CreateDriver(const nxIID& iid, nxSystemInterface* system, void** out) override;

  // The library's DllGetClassObject: the factory for its class id and a factory id.
  nxResult GetClassObject(const nxCLSID& clsid, const nxIID& iid, void** out);
  // The library's DllRegisterServer and DllUnregisterServer: they rewrite the registry file
  // only; the library names itself by the address of one of its entry points.
  nxResult Register(const void* addressInLibrary) const;
  nxResult Unregister() const;

  int References() const { return references; }

 private:
  const nxPluginClass& pluginClass;
  int references = 0;
};

// Defines the library's three entry points, forwarded to its nxPluginClassFactory.
#define NX_PLUGIN_ENTRY_POINTS(factory)                                               \
  NX_PLUGIN_EXPORT nxResult DllGetClassObject(const nxCLSID& clsid, const nxIID& iid, \
                                              void** out) {                           \
    return (factory).GetClassObject(clsid, iid, out);                                 \
  }                                                                                   \
  NX_PLUGIN_EXPORT nxResult DllRegisterServer() {                                     \
    return (factory).Register(reinterpret_cast<const void*>(&DllRegisterServer));     \
  }                                                                                   \
  NX_PLUGIN_EXPORT nxResult DllUnregisterServer() { return (factory).Unregister(); }

// A driver that hands out one interface, Interface under iid, and holds a reference to the
// system (when it has one) for its whole life. It deletes itself at its last Release.
template <class Interface, const nxIID& iid>
class nxPluginDriver : public Interface {
 public:
  explicit nxPluginDriver(nxSystemInterface* system) : system(system) {
    if (system) system->AddRef();
  }

  nxResult QueryInterface(const nxIID& wanted, void** out) override {
    static const nxInterfaceEntry map[] = {
        {&iid, kInterfaceEmbedded, 0},
        NX_INTERFACE_END,
    };
    return QueryInterfaceByTable(static_cast<Interface*>(this), map, wanted, out);
  }
  uint32_t AddRef() override { return static_cast<uint32_t>(++references); }
  uint32_t Release() override {
    const int left = --references;
    if (left == 0) delete this;
    return static_cast<uint32_t>(left);
  }

 protected:
  virtual ~nxPluginDriver() {
    if (system) system->Release();
  }

 private:
  nxSystemInterface* const system;
  int references = 0;
};

// The create function of an nxPluginClass whose driver is a Driver(system).
template <class Driver>
nxResult nxCreatePluginDriver(nxSystemInterface* system, nxBase** driver) {
  Driver* const made = new Driver(system);
  made->AddRef();
  *driver = made;
  return kOk;
}

#endif
