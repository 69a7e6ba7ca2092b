// A component that hands out a class factory for its class id and counts what it is asked.
#include "system/iface/pluginfactory.h"

namespace {

// {919114b3-be5d-4545-a3bd-124b15a1ef3f}
constexpr nxCLSID CLSID_Good = {
    0x919114b3, 0xbe5d, 0x4545, {0xa3, 0xbd, 0x12, 0x4b, 0x15, 0xa1, 0xef, 0x3f}};

// Goes up before the class id is compared, so a refused request counts too. It starts at 0 with
// each fresh load of the library.
int calls = 0;
// Shared by the factory and the object: 0 means both were given back, and 1 after a creation means
// the factory was released and the object kept.
int references = 0;

class Object final : public nxBase {
 public:
  nxResult QueryInterface(const nxIID& iid, void** out) override {
    *out = nullptr;
    if (iid != IID_nxBase) return kENointerface;
    *out = this;
    AddRef();
    return kOk;
  }
  uint32_t AddRef() override { return ++references; }
  uint32_t Release() override { return --references; }
} object;

class Factory final : public nxClassFactory {
 public:
  nxResult QueryInterface(const nxIID& iid, void** out) override {
    *out = nullptr;
    if (iid != IID_nxBase && iid != IID_nxClassFactory) return kENointerface;
    *out = this;
    AddRef();
    return kOk;
  }
  uint32_t AddRef() override { return ++references; }
  uint32_t Release() override { return --references; }
  // Refuses an outer object, then hands out the one static object with a reference added. Two
  // creations give the same pointer, and Release just counts down because nothing was allocated.
  nxResult CreateInstance(nxBase* outer, const nxIID& iid, void** out) override {
    *out = nullptr;
    if (outer) return kEFail;
    return object.QueryInterface(iid, out);
  }
  nxResult LockServer(bool) override { return kOk; }
} factory;

}  // namespace

extern "C" __attribute__((visibility("default"))) nxResult DllGetClassObject(const nxCLSID& clsid,
                                                                             const nxIID& iid,
                                                                             void** out) {
  calls++;
  if (clsid != CLSID_Good) return kEClassnotreg;
  // On success the caller owns one factory reference and must release it.
  return factory.QueryInterface(iid, out);
}

// How often DllGetClassObject ran, and the references held on the factory and the object.
extern "C" __attribute__((visibility("default"))) int TestCalls() { return calls; }
extern "C" __attribute__((visibility("default"))) int TestReferences() { return references; }
