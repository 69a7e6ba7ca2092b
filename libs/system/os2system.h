// The platform layer of the system driver: window placement, the main loop, idle sleeping and
// the callback through which the 2D driver reports window, input, focus and close events.
#ifndef NX_SYSTEM_OS2SYSTEM_H
#define NX_SYSTEM_OS2SYSTEM_H

#include "system/systemcore.h"
#include "system/iface/os2windowcallback.h"

class nxOS2System : public nxSystemCore {
 public:
  int windowX, windowY;           // kWindowCentered: centred
  int windowWidth, windowHeight;  // -1: the driver's default
  bool systemMouseCursor;
  // Time of the previous main-loop pass, -1 before the first. Nested runs of the loop (the
  // windowing system's modal execution) share it: their first pass measures from the outer one.
  int SystemLastFrameTime = -1;

  class EmbeddedWindowCallback : public nxOS2WindowCallback {
    nxOS2System* const owner;

   public:
    explicit EmbeddedWindowCallback(nxOS2System* outer) : owner(outer) {}
    nxResult QueryInterface(const nxIID& iid, void** out) override;
    uint32_t AddRef() override;
    uint32_t Release() override;
    nxResult GetWindowSettings(int* x, int* y, int* width, int* height,
                               bool* systemMouseCursor) override;
    nxResult KeyEvent(uint8_t scanCode, bool down) override;
    nxResult MouseEvent(int button, bool down, int x, int y, int modifiers) override;
    nxResult FocusEvent(bool gained) override;
    nxResult Shutdown() override;
  } scfiWindowCallback;

  nxOS2System();
  ~nxOS2System() override;
  void Loop() override;
  void Sleep(int ms) override;
  void SetSystemDefaults() override;
  void Help() override;
  bool ParseArg(int argc, const char* const* argv, int& i) override;
  const nxInterfaceEntry* GetInterfaceTable() override;

  void FocusChange(bool gained);
  // What the window's close request does: here the end of the main loop; a program that asks
  // before it ends overrides it.
  virtual void RequestShutdown();
};

#endif
