// A driver's command-line options: a table of named values that the system lists in its
// help and sets from the command line.
#ifndef NX_SOFT3D_OPTIONS_H
#define NX_SOFT3D_OPTIONS_H

#include <vector>

#include "system/iface/driveroptions.h"

class nxSoftOptions : public nxDriverOptions {
 public:
  struct Option {
    int id;
    const char* name;
    const char* description;
    int type;
    nxOptionValue value;
  };
  // Called with an option's new value: false refuses it, and the option keeps its value.
  typedef bool (*ChangeHook)(void* context, int id, const nxOptionValue& value);

  // References go to owner.
  nxSoftOptions(nxBase* owner, std::vector<Option> options, ChangeHook hook, void* context);

  nxResult QueryInterface(const nxIID& iid, void** out) override;
  uint32_t AddRef() override;
  uint32_t Release() override;
  // The value is read as the option's own type; an unknown id, and a value the hook refuses,
  // are refused.
  nxResult SetOption(int id, const nxOptionValue* value) override;
  nxResult GetOption(int index, nxOptionValue* value) override;
  nxResult GetNumberOptions(int* count) override;
  nxResult GetOptionDescription(int index, nxOptionDescription* description) override;

  const nxOptionValue* Find(int id) const;
  bool GetBool(int id) const;
  int GetInt(int id) const;
  // Sets a value without calling the hook (defaults read at start-up).
  void Store(int id, const nxOptionValue& value);

  static nxOptionValue Bool(bool b);
  static nxOptionValue Int(int i);

 private:
  nxBase* owner;
  std::vector<Option> options;
  ChangeHook hook;
  void* context;
};

#endif
