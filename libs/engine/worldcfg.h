// The engine's run-time options (field of view, lighting switches) as an option interface with
// the operations of a driver's nxDriverOptions, so that the system parses the command line and
// prints the help against it like against the drivers' options. Every option writes a setting
// of the world that owns the object.
#ifndef NX_ENGINE_WORLDCFG_H
#define NX_ENGINE_WORLDCFG_H

#include "system/iface/driveroptions.h"

struct nxEngineOptions;

// {A8D336B1-D7AE-11D2-9C10-00C04F8372FF}
inline constexpr nxIID IID_nxWorldOptions = {
    0xA8D336B1, 0xD7AE, 0x11D2, {0x9C, 0x10, 0x00, 0xC0, 0x4F, 0x83, 0x72, 0xFF}};

// Owned and deleted by its world; references only count (Release never deletes).
class nxWorldConfig final {
 public:
  // Reads and writes the settings given (the world's; they outlive this object).
  explicit nxWorldConfig(nxEngineOptions* settings) : settings(settings) {}
  nxWorldConfig(const nxWorldConfig&) = delete;
  nxWorldConfig& operator=(const nxWorldConfig&) = delete;

  virtual const nxInterfaceEntry* GetInterfaceTable();
  virtual nxResult QueryInterface(const nxIID& iid, void** out);
  virtual uint32_t AddRef();
  virtual uint32_t Release();

  // The option interface, without adding a reference.
  nxDriverOptions* GetOptionInterface() { return &options; }
  int GetRefCount() const { return refCount; }

  // The operations of the interface, answering true or false (the count directly).
  // SetOption ignores the record's type; ids outside the table fail and change nothing.
  bool SetOption(int id, const nxOptionValue* value);
  bool GetOption(int id, nxOptionValue* value) const;
  int GetNumberOptions() const;
  bool GetOptionDescription(int id, nxOptionDescription* description) const;

 private:
  class Options final : public nxDriverOptions {
   public:
    nxResult QueryInterface(const nxIID& iid, void** out) override;
    uint32_t AddRef() override;
    uint32_t Release() override;
    nxResult SetOption(int id, const nxOptionValue* value) override;
    nxResult GetOption(int index, nxOptionValue* value) override;
    nxResult GetNumberOptions(int* count) override;
    nxResult GetOptionDescription(int index, nxOptionDescription* description) override;

   private:
    nxWorldConfig* Owner();
  };

  int refCount = 0;
  Options options;
  nxEngineOptions* const settings;
};

#endif
