// The platform-independent system driver: options, driver creation, message output, and the
// interface every plug-in receives.
#ifndef NX_SYSTEM_SYSTEMCORE_H
#define NX_SYSTEM_SYSTEMCORE_H

#include <memory>
#include <string>

#include "system/system.h"
#include "system/iface/base.h"
#include "system/iface/framesize.h"
#include "system/iface/systeminterface.h"
#include "util/success.h"

class nxSoundRender;
class nxEventRing;
class nxNetDriver;
class nxNetManager;
class nxDriver3D;
class nxDriver2D;
class nxDriver2DInfo;
class nxDriverOptions;
class nxKeyboardInput;
class nxMouseInput;
class nxConsole;

// One command-line option that ParseArgs accepts, in a list whose head is searched first.
struct nxOptionEntry {
  std::unique_ptr<nxOptionEntry> next;
  int type = 0;
  int id = 0;
  std::string name;    // "no" + name for the negative form of a boolean
  bool value = false;  // the value of a boolean or switch given this way
  nxDriverOptions* owner = nullptr;
};

// How start-up ended, for the program's main to act on: the system driver never ends the
// process itself.
enum class nxStartStatus {
  // Nothing has ended start-up: Initialize's result says whether it succeeded.
  kStarted,
  // -help printed the options: the program ends with 0.
  kHelpShown,
  // An error was printed and handed to the fatal-error hook (a refused or unknown option, a
  // driver that could not be created): the program ends with 1 and has nothing to add.
  kFailed,
};

// Class ids of the four drivers, resolved by Initialize from their class names.
extern nxCLSID systemGraphicsClassId;
extern nxCLSID systemNetDriverClassId;
extern nxCLSID systemNetManagerClassId;
extern nxCLSID systemSoundClassId;

class nxSystemCore {
  // The one holder of the frame's size: everything that draws or lays out by the frame reads
  // it here (or through the system interface, or a 3D driver opened from it), and nothing
  // keeps a size of its own. Written only by SetFrameSize.
  nxFrameSize frameSize;

 public:
  nxSoundRender* SoundRender;
  std::unique_ptr<nxEventRing> eventQueue;
  nxNetDriver* NetDriver;
  nxNetManager* NetManager;
  nxDriver3D* driver3D;
  nxDriver2D* driver2D;  // handed out by the 3D driver; no reference held
  nxDriver2DInfo* driver2DInfo;
  // The frame's size in pixels, read-only: the configuration's, then -mode's, then what the
  // driver opened.
  const int& FrameWidth = frameSize.width;
  const int& FrameHeight = frameSize.height;
  bool fullScreen;
  int depth;  // bits per pixel
  std::unique_ptr<nxKeyboardInput> keyboard;
  std::unique_ptr<nxMouseInput> mouse;
  std::unique_ptr<nxConsole> console;  // set by the program; deleted with the system
  nxDriverOptions* engineOptions;
  bool hasFocus;
  std::unique_ptr<nxOptionEntry> optionList;  // only while ParseArgs runs
  int refCount;
  // Notices (message type 4) also go to ConsoleOut; the windowing application sets it.
  bool SystemShowNotices = false;
  // Threshold of the verbose debug message types (8, 9, 11, 12); nothing in the system changes it.
  int SystemVerbosity = 0;
  // 3D driver class name made by the option -driver; empty when none was given.
  char SystemDriverClassOverride[100] = "";
  // Set while the driver lives; nothing reads it.
  bool SystemAlive = true;

  // The system's own interface, embedded; every plug-in receives it.
  class EmbeddedSystem : public nxSystemInterface {
    nxSystemCore* const core;

   public:
    explicit EmbeddedSystem(nxSystemCore* outer) : core(outer) {}
    nxResult QueryInterface(const nxIID& iid, void** out) override;
    uint32_t AddRef() override;
    uint32_t Release() override;
    nxResult GetWidth(int* width) override;
    nxResult GetHeight(int* height) override;
    nxResult GetFullScreen(bool* fullScreen) override;
    nxResult GetDepth(int* depth) override;
    nxResult GetSubsystem(int kind, void** out) override;
    nxResult Print(nxMessageType type, const char* text) override;
    nxResult FOpen(const char* name, const char* mode, FILE** stream) override;
    nxResult FClose(FILE* stream) override;
    nxResult GetTime(int* time) override;
    nxResult Shutdown() override;
    nxResult IsShutdown(bool* shutdown) override;
    nxResult ConfigGetInt(const char* section, const char* key, int* value,
                          int defaultValue) override;
    nxResult ConfigGetStr(const char* section, const char* key, const char** value,
                          const char* defaultValue) override;
    nxResult ConfigGetYesNo(const char* section, const char* key, bool* value,
                            bool defaultValue) override;
    nxResult QueueKeyEvent(int key, bool down) override;
    nxResult QueueMouseEvent(int button, bool down, int x, int y, int modifiers) override;
  } scfiSystem;

  nxSystemCore();
  nxSystemCore(const nxSystemCore&) = delete;
  nxSystemCore& operator=(const nxSystemCore&) = delete;

  virtual ~nxSystemCore();
  // False when start-up cannot go on; StartStatus then says whether the reason was printed.
  virtual nxSuccess Initialize(int argc, const char* const* argv, nxDriverOptions* engineOptions);
  // How the last Initialize ended. An error reported through the fatal-error hook may leave
  // Initialize's result true (a hook that returns lets it go on without sound, say); a program
  // that stops at every such error looks here.
  nxStartStatus StartStatus() const { return startStatus; }
  virtual bool InitGraphics();
  virtual bool InitKeyboard();
  virtual bool InitMouse();
  virtual bool InitSound();
  virtual bool InitNetwork();
  virtual nxSuccess Open(const char* title);
  virtual void Close();
  virtual void Loop() = 0;
  // True when nobody can see the frames: no display to open a window on, or the 2D driver
  // draws off-screen, asked to or because its window did not open. Meaningful once the system
  // is open.
  bool FramesAreOffscreen() const;
  // True when the program wanted a window and has none: no display, a display that did not
  // open, or a window the window system refused (the 2D driver has said which). A run asked to
  // go headless (NX_HEADLESS, the configuration, -headless) is not one. Meaningful once the
  // system is open.
  bool WindowMissing() const;
  virtual void NextFrame(int elapsedTime, int currentTime);
  virtual void Sleep(int ms);
  virtual void SetSystemDefaults();
  virtual void Help();
  virtual bool ParseArg(int argc, const char* const* argv, int& i);
  virtual bool ParseArgEarly(int argc, const char* const* argv, int& i);
  virtual void Alert(const char* text);
  virtual void Warn(const char* text);
  virtual void ConsoleOut(const char* text);
  virtual nxResult QueryInterface(const nxIID& iid, void** out);
  virtual uint32_t AddRef();
  virtual uint32_t Release();
  virtual const nxInterfaceEntry* GetInterfaceTable();

  [[nodiscard]] bool ParseArgsEarly(int argc, const char* const* argv);
  [[nodiscard]] bool ParseArgs(int argc, const char* const* argv);
  // The options of the interface in front of the list; the new head.
  static std::unique_ptr<nxOptionEntry> CollectOptions(nxDriverOptions* options,
                                                       std::unique_ptr<nxOptionEntry> list);
  void PrintOptions(nxDriverOptions* options);
  // "<width>x<height>", each from 1 to 65535; anything else is refused with a message (false).
  [[nodiscard]] bool SetMode(const char* mode);
  // 8, 15, 16, 24 or 32 bits; anything else is refused with a message (false).
  [[nodiscard]] bool SetDepth(const char* depth);
  // For a program whose start-up goes on past Initialize: an error reported later (printed
  // and handed to the fatal-error hook) ends start-up the same way.
  void SetStartStatus(nxStartStatus status) { startStatus = status; }
  // Start-up has failed, after its message is out: the fatal-error hook, and false when it
  // returns.
  bool Refuse();
  // The one way start-up fails: prints the message as a fatal error, then as Refuse.
  bool FailStart(const char* format, ...) __attribute__((format(printf, 2, 3)));
  // The value of the option at argv[i], stepping the index onto it; null when the option came
  // last, after a message that names it and as Refuse.
  const char* OptionValue(int argc, const char* const* argv, int& i);

  nxStartStatus startStatus = nxStartStatus::kStarted;
  // Whether the 2D driver was asked to draw off-screen before it opened.
  bool headlessAsked = false;
  void FocusChanged(bool gained);
  // The 2D driver's option "headless": whether it draws (or is to draw) off-screen.
  bool DriverDrawsOffscreen() const;

 private:
  void SetFrameSize(nxFrameSize size) { frameSize = size; }
};

#endif
