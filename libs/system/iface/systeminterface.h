// The system's own interface, handed to every plug-in.
#ifndef NX_SYSTEM_IFACE_SYSTEMINTERFACE_H
#define NX_SYSTEM_IFACE_SYSTEMINTERFACE_H

#include <cstdio>

#include "system/iface/base.h"
#include "util/messagetype.h"

// {99B19705-6156-11D2-9C9A-10B74EC10203}
constexpr nxIID IID_nxSystemInterface = {
    0x99B19705, 0x6156, 0x11D2, {0x9C, 0x9A, 0x10, 0xB7, 0x4E, 0xC1, 0x02, 0x03}};

// Kinds of GetSubsystem.
const int kSubsystemDriver3D = 0;
const int kSubsystemDriver2D = 1;
const int kSubsystemDriver2DInfo = 2;
const int kSubsystemNetdriver = 3;
const int kSubsystemNetmanager = 4;
const int kSubsystemSoundrender = 5;

class nxSystemInterface : public nxBase {
 public:
  virtual nxResult GetWidth(int* width) = 0;
  virtual nxResult GetHeight(int* height) = 0;
  virtual nxResult GetFullScreen(bool* fullScreen) = 0;
  // Bits per pixel.
  virtual nxResult GetDepth(int* depth) = 0;
  // The driver of a kind, with a reference; null and kEFail when there is none.
  virtual nxResult GetSubsystem(int kind, void** out) = 0;
  // The text goes out unchanged as a message of the type (an nxMessageType).
  virtual nxResult Print(nxMessageType type, const char* text) = 0;
  // The stream is null, and the result kEFail, when the file cannot be opened.
  virtual nxResult FOpen(const char* name, const char* mode, FILE** stream) = 0;
  virtual nxResult FClose(FILE* stream) = 0;
  // Milliseconds.
  virtual nxResult GetTime(int* time) = 0;
  virtual nxResult Shutdown() = 0;
  virtual nxResult IsShutdown(bool* shutdown) = 0;
  // Configuration reads: out = the default, or the program configuration's value.
  virtual nxResult ConfigGetInt(const char* section, const char* key, int* value,
                                int defaultValue) = 0;
  // The text points into the configuration's data or is the default.
  virtual nxResult ConfigGetStr(const char* section, const char* key, const char** value,
                                const char* defaultValue) = 0;
  virtual nxResult ConfigGetYesNo(const char* section, const char* key, bool* value,
                                  bool defaultValue) = 0;
  // Key 0 is refused with kEFail.
  virtual nxResult QueueKeyEvent(int key, bool down) = 0;
  // Button 0 is a move; modifier bits: 1 shift, 2 control, 4 alt.
  virtual nxResult QueueMouseEvent(int button, bool down, int x, int y, int modifiers) = 0;
};

#endif
