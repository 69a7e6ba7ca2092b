// A driver's option interface, and the option records shared with the engine's options.
#ifndef NX_SYSTEM_IFACE_DRIVEROPTIONS_H
#define NX_SYSTEM_IFACE_DRIVEROPTIONS_H

#include "system/iface/base.h"

// {A8D336B2-D7AE-11D2-9C10-00C04F8372FF}
constexpr nxIID IID_nxDriverOptions = {
    0xA8D336B2, 0xD7AE, 0x11D2, {0x9C, 0x10, 0x00, 0xC0, 0x4F, 0x83, 0x72, 0xFF}};

// Option types.
const int kOptionInt = 0;
// Accepted as -name and as -noname.
const int kOptionBool = 1;
// Accepted as -name only; sets true.
const int kOptionSwitch = 2;
const int kOptionFloat = 3;

struct nxOptionDescription {
  int id;
  // Without the leading dash.
  const char* name;
  const char* description;
  int type;
};
static_assert(offsetof(nxOptionDescription, name) == 8 &&
                  offsetof(nxOptionDescription, description) == 16 &&
                  offsetof(nxOptionDescription, type) == 24,
              "option description layout");

struct nxOptionValue {
  int type;
  union {
    int32_t i;  // kOptionInt
    bool b;     // kOptionBool, kOptionSwitch
    float f;    // kOptionFloat
  };
};
static_assert(offsetof(nxOptionValue, i) == 4 && sizeof(nxOptionValue) == 8, "option value layout");

class nxDriverOptions : public nxBase {
 public:
  virtual nxResult SetOption(int id, const nxOptionValue* value) = 0;
  virtual nxResult GetOption(int index, nxOptionValue* value) = 0;
  virtual nxResult GetNumberOptions(int* count) = 0;
  virtual nxResult GetOptionDescription(int index, nxOptionDescription* description) = 0;
};

#endif
