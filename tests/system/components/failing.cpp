// A component whose entry point fails but still leaves an object behind, which the caller
// must release.
#include "system/iface/base.h"

namespace {

int references = 0;

class Object final : public nxBase {
 public:
  nxResult QueryInterface(const nxIID&, void** out) override {
    *out = nullptr;
    return kENointerface;
  }
  uint32_t AddRef() override { return ++references; }
  uint32_t Release() override { return --references; }
} object;

}  // namespace

extern "C" __attribute__((visibility("default"))) nxResult DllGetClassObject(const nxCLSID&,
                                                                             const nxIID&,
                                                                             void** out) {
  object.AddRef();
  *out = &object;
  return kEFail;
}

extern "C" __attribute__((visibility("default"))) int TestReferences() { return references; }
