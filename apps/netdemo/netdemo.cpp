#include "netdemo/netdemo.h"

#include <signal.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "demokit/commandrunner.h"
#include "demokit/simpleconsole.h"
#include "engine/world.h"
#include "system/eventring.h"
#include "system/iface/driver2d.h"
#include "system/iface/driver3d.h"
#include "system/iface/texturemanager.h"
#include "system/inputevent.h"
#include "system/system.h"
#include "util/cfgfile.h"

const char* const NX_NETDEMO_CONFIG = "ndrvdemo.cfg";
const char* const NX_NETDEMO_SECTION = "NetDemo";
const char* const NX_NETDEMO_PORT_KEY = "PORT";
const char NX_NETDEMO_QUESTION[39] = "Where do we want you to go for today?\n";

namespace {

// A frame has little to do; the pause keeps an idle program from spinning a processor.
const int kFramePauseMs = 10;

// Set by SIGINT and SIGTERM: a program without a window (or one started from a shell) ends
// as it does on Escape.
volatile sig_atomic_t interrupted = 0;

void Interrupt(int) { interrupted = 1; }

// Catches the two signals while it lives.
class nxInterruptGuard {
 public:
  nxInterruptGuard() {
    interrupted = 0;
    struct sigaction action = {};
    action.sa_handler = Interrupt;
    sigemptyset(&action.sa_mask);
    sigaction(SIGINT, &action, &oldInterrupt);
    sigaction(SIGTERM, &action, &oldTerminate);
  }
  ~nxInterruptGuard() {
    sigaction(SIGINT, &oldInterrupt, nullptr);
    sigaction(SIGTERM, &oldTerminate, nullptr);
  }
  nxInterruptGuard(const nxInterruptGuard&) = delete;
  nxInterruptGuard& operator=(const nxInterruptGuard&) = delete;

 private:
  struct sigaction oldInterrupt = {}, oldTerminate = {};
};

}  // namespace

// --- the shared part ---------------------------------------------------------------------

nxNetDemo::nxNetDemo() : world(new nxWorld()) {}

nxNetDemo::~nxNetDemo() {}

void nxNetDemo::DeleteWorld() { world.reset(); }

void nxNetDemo::SetupWorld(nxSystemCore& system, nxSimpleConsole& console) {
  world->Initialize(&system.scfiSystem, system.Driver3D, SystemConfig);
  nxTextureManager* textures = nullptr;
  if (!system.Driver3D || nxFailed(system.Driver3D->GetTextureManager(&textures)))
    textures = nullptr;
  if (textures) {
    textures->Initialize();
    textures->ReserveColor(0, 0, 0);
    textures->ReserveColor(255, 255, 255);
    textures->Prepare();
    console.SetupColors(textures);
  }
  console.SetMaxLines(1000);
  console.SetTransparency(0);
  if (textures) textures->AllocPalette();
  nxDriver2D* const g2d = system.Driver2D;
  if (g2d && nxSucceeded(g2d->BeginDraw())) {
    g2d->FinishDraw();
    g2d->Print(nullptr);
  }
}

void nxNetDemo::SetDriver(nxNetDriver* const driver) {
  net = driver;
  port = ConfiguredPort();
}

int nxNetDemo::ConfiguredPort() {
  const char* const text =
      SystemConfig ? SystemConfig->GetStr(NX_NETDEMO_SECTION, NX_NETDEMO_PORT_KEY, nullptr)
                   : nullptr;
  if (!text) return NX_NETDEMO_DEFAULT_PORT;
  char* end = nullptr;
  errno = 0;
  const long value = std::strtol(text, &end, 10);
  if (end != text && *end == 0 && errno == 0 && value >= 1 && value <= 65535)
    return static_cast<int>(value);
  SystemPrintf(MSG_WARNING, "Bad value '%.32s' for %s in section %s of '%s'; using %d!\n", text,
               NX_NETDEMO_PORT_KEY, NX_NETDEMO_SECTION, NX_NETDEMO_CONFIG, NX_NETDEMO_DEFAULT_PORT);
  return NX_NETDEMO_DEFAULT_PORT;
}

const char* nxNetDemo::TerminateText(char* const text, int length) {
  length = std::clamp(length, 0, NX_NETDEMO_BUFFER_SIZE);
  // A reply too short to hold its own line end is the empty line.
  if (length < 2) length = 2;
  text[length - 2] = '\n';
  text[length - 1] = 0;
  return text;
}

void nxNetDemo::ReportError(const char* const operation) {
  SystemPrintf(MSG_INITIALIZATION, "%s error %i\n", operation,
               static_cast<int>(net ? net->GetLastError() : 0));
}

bool nxNetDemo::NothingYet() {
  // The socket driver reports its errors by their C library numbers.
  return net && net->GetLastError() == EWOULDBLOCK;
}

int nxNetDemo::Elapsed(const int then, const int now) {
  return static_cast<int>(static_cast<uint32_t>(now) - static_cast<uint32_t>(then));
}

bool nxNetDemo::TimeToTry(const int now) const {
  return Elapsed(lastTry, now) > NX_NETDEMO_RETRY_MS;
}

void nxNetDemo::Close(nxNetEndpoint*& open) {
  if (open && net) net->Disconnect(open);
  open = nullptr;
}

// --- the system driver -------------------------------------------------------------------

nxNetDemoSystem::nxNetDemoSystem(nxNetDemo& netDemo) : demo(netDemo) {}

nxNetDemoSystem::~nxNetDemoSystem() {}

void nxNetDemoSystem::NextFrame(const int elapsedTime, const int currentTime) {
  nxOS2System::NextFrame(elapsedTime, currentTime);
  if (interrupted) SystemShutdownFlag = true;
  demo.Exchange(currentTime);
  DrawConsole();
  while (nxInputEvent* const event = EventQueue->Get()) {
    if (event->Type == nxevKeyDown && event->Key == NXKEY_ESC) SystemShutdownFlag = true;
    delete event;
  }
  if (!SystemShutdownFlag) Sleep(kFramePauseMs);
}

void nxNetDemoSystem::DrawConsole() {
  if (!Driver2D || nxFailed(Driver2D->BeginDraw())) return;
  Driver2D->Clear(0);
  if (Console) Console->Draw(nullptr);
  Driver2D->FinishDraw();
  Driver2D->Print(nullptr);
}

// --- the program -------------------------------------------------------------------------

int NetDemoMain(nxNetDemo& demo, const int argc, const char* const* argv) {
  nxNetDemoSystem* const system = new nxNetDemoSystem(demo);
  nxConfigFile* const config = new nxConfigFile(NX_NETDEMO_CONFIG, ';');
  SystemConfig = config;
  int status = 0;
  if (!system->Initialize(argc, argv, demo.World()->GetConfig())) {
    SystemPrintf(MSG_FATAL_ERROR, "Error initializing system!\n");
    status = 1;
  } else if (!system->Open(demo.Title())) {
    SystemPrintf(MSG_FATAL_ERROR, "Error opening system!\n");
    status = 1;
  } else {
    nxSimpleConsole* const console = new nxSimpleConsole(nullptr);
    system->Console = console;
    demo.SetupWorld(*system, *console);
    // The console in the window is where the exchange is seen.
    SystemShowNotices = true;
    SystemPrintf(MSG_INITIALIZATION, "Nubrix version %s (%s).\n", nxVersionText, nxReleaseDateText);
    SystemPrintf(MSG_INITIALIZATION, "%s\n\n", demo.Title());
    demo.SetDriver(system->NetDriver);
    demo.StartEndpoint(SystemGetTime());
    {
      const nxInterruptGuard guard;
      system->Loop();
    }
    demo.Finish();
    SystemShowNotices = false;
  }
  demo.DeleteWorld();
  StdoutPrintf("Cleaning up...\n");
  delete system;
  SystemConfig = nullptr;
  delete config;
  ClearSystemAliveFlag();
  return status;
}
