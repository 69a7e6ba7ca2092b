#include "netdemo/netdemo.h"

#include <memory>
#include <algorithm>
#include <cerrno>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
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
#include "platform/platform.h"
#include "system/system.h"
#include "util/cfgfile.h"

const char* const kNetdemoConfig = "ndrvdemo.cfg";
const char* const kNetdemoSection = "NetDemo";
const char* const kNetdemoPortKey = "PORT";
const char kNetdemoQuestion[39] = "Where do we want you to go for today?\n";

namespace {

// A frame has little to do; the pause keeps an idle program from spinning a processor.
const int kFramePauseMs = 10;

}  // namespace

// --- the configuration --------------------------------------------------------------------

nxNetDemoConfig::nxNetDemoConfig(const char* const fileName) : nxConfigFile(';') {
  errno = 0;
  readable = ParseFile(fileName);
  readError = readable ? 0 : (errno ? errno : ENOENT);
}

bool nxNetDemoConfig::ParseError(const int lineNumber, const char*, int) {
  badLine = lineNumber;
  return true;
}

// --- the shared part ---------------------------------------------------------------------

nxNetDemo::nxNetDemo() : world(new nxWorld()) {}

nxNetDemo::~nxNetDemo() {}

void nxNetDemo::DeleteWorld() { world.reset(); }

void nxNetDemo::SetupWorld(nxSystemCore& system, nxSimpleConsole& console) {
  world->Initialize(&system.scfiSystem, system.driver3D, SystemConfig);
  nxTextureManager* textures = nullptr;
  if (!system.driver3D || nxFailed(system.driver3D->GetTextureManager(&textures)))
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
  nxDriver2D* const g2d = system.driver2D;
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
  if (!SystemConfig || !SystemConfig->KeyExists(kNetdemoSection, kNetdemoPortKey))
    return kNetdemoDefaultPort;
  // A key without a value names no port: it is refused, not taken as the default.
  const char* const text = SystemConfig->GetStr(kNetdemoSection, kNetdemoPortKey, "");
  char* end = nullptr;
  errno = 0;
  const long value = std::strtol(text, &end, 10);
  if (end != text && *end == 0 && errno == 0 && value >= 1 && value <= 65535)
    return static_cast<int>(value);
  return 0;
}

bool nxNetDemo::CheckConfig(const nxNetDemoConfig& config, const char* const fileName) {
  if (!config.readable) {
    SystemPrintf(kMsgFatalError, "Cannot read the configuration file '%s': %s\n", fileName,
                 std::strerror(config.readError));
    return false;
  }
  if (config.badLine > 0) {
    SystemPrintf(kMsgFatalError,
                 "Line %d of '%s' is neither a section, a key nor a comment: it is no "
                 "configuration file\n",
                 config.badLine, fileName);
    return false;
  }
  if (!config.GetStr("Network", "NetDriver", nullptr)) {
    SystemPrintf(kMsgFatalError,
                 "'%s' names no network driver (key NetDriver in section Network)\n", fileName);
    return false;
  }
  if (ConfiguredPort() == 0) {
    SystemPrintf(kMsgFatalError,
                 "Bad value '%.32s' for %s in section %s of '%s': not a port from 1 to 65535\n",
                 config.GetStr(kNetdemoSection, kNetdemoPortKey, ""), kNetdemoPortKey,
                 kNetdemoSection, fileName);
    return false;
  }
  return true;
}

std::string nxNetDemo::PrintableText(const std::string& bytes) {
  size_t shown = bytes.size();
  if (shown >= 2 && bytes[shown - 1] == 0 && bytes[shown - 2] == '\n') shown--;
  std::string text;
  for (size_t i = 0; i < shown; i++) {
    const unsigned char byte = static_cast<unsigned char>(bytes[i]);
    if (byte == '\\') {
      text += "\\\\";
    } else if (byte == '\n' || (byte >= 0x20 && byte < 0x7F)) {
      text += static_cast<char>(byte);
    } else {
      char escaped[5];
      std::snprintf(escaped, sizeof(escaped), "\\x%02X", byte);
      text += escaped;
    }
  }
  if (text.empty() || text.back() != '\n') text += '\n';
  return text;
}

bool nxNetDemo::ReceivePiece(nxNetEndpoint* const from, std::string& received, int& length) {
  length = kNetdemoBufferSize;
  if (!net || net->Receive(from, &length, buffer) != kNetOk) {
    length = 0;
    return false;
  }
  // A driver's count is taken only as far as the buffer goes.
  length = std::clamp(length, 0, kNetdemoBufferSize);
  received.append(buffer, static_cast<size_t>(length));
  return true;
}

void nxNetDemo::PrintText(const std::string& text) {
  // A long text goes out in pieces that both a message and the console take whole: the
  // console takes at most a line's worth at once, and continues an open line with the next.
  const size_t piece = std::min(kSystemMessageMax, nxSimpleConsole::kLineSize - 1);
  for (size_t at = 0; at < text.size(); at += piece)
    SystemPrintf(kMsgInitialization, "%s", text.substr(at, piece).c_str());
}

void nxNetDemo::ReportError(const char* const operation) {
  SystemPrintf(kMsgInitialization, "%s error %i\n", operation,
               static_cast<int>(net ? net->GetLastError() : 0));
}

std::string nxNetDemo::LastErrorText() {
  // The socket driver reports its errors by their C library numbers.
  return std::strerror(net ? static_cast<int>(net->GetLastError()) : ENETDOWN);
}

void nxNetDemo::Fail(const char* const format, ...) {
  char text[kSystemMessageMax + 1];
  va_list args;
  va_start(args, format);
  std::vsnprintf(text, sizeof(text), format, args);
  va_end(args);
  SystemPrintf(kMsgInitialization, "%s", text);
  exitStatus = 1;
  SystemShutdownFlag = true;
}

bool nxNetDemo::NothingYet() {
  // The socket driver reports its errors by their C library numbers.
  return net && net->GetLastError() == EWOULDBLOCK;
}

int nxNetDemo::Elapsed(const int then, const int now) {
  return static_cast<int>(static_cast<uint32_t>(now) - static_cast<uint32_t>(then));
}

bool nxNetDemo::TimeToTry(const int now) const { return Elapsed(lastTry, now) > kNetdemoRetryMs; }

void nxNetDemo::Close(nxNetEndpoint*& open) {
  if (open && net) net->Disconnect(open);
  open = nullptr;
}

// --- the system driver -------------------------------------------------------------------

nxNetDemoSystem::nxNetDemoSystem(nxNetDemo& netDemo) : demo(netDemo) {}

nxNetDemoSystem::~nxNetDemoSystem() {}

void nxNetDemoSystem::NextFrame(const int elapsedTime, const int currentTime) {
  nxOS2System::NextFrame(elapsedTime, currentTime);
  // A program without a window (or one started from a shell) ends on an interrupt as it does
  // on Escape.
  if (platform::nxInterruptGuard::Interrupted()) {
    demo.Interrupt(platform::nxInterruptGuard::Signal());
    SystemShutdownFlag = true;
  }
  demo.Exchange(currentTime);
  DrawConsole();
  while (const std::unique_ptr<nxInputEvent> event{eventQueue->Get()})
    if (event->Type == kEvKeyDown && event->key == kKeyEsc) SystemShutdownFlag = true;
  if (!SystemShutdownFlag) Sleep(kFramePauseMs);
}

void nxNetDemoSystem::DrawConsole() {
  if (!driver2D || nxFailed(driver2D->BeginDraw())) return;
  driver2D->Clear(0);
  if (console) console->Draw(nullptr);
  driver2D->FinishDraw();
  driver2D->Print(nullptr);
}

// --- the program -------------------------------------------------------------------------

namespace {

// The demo on an open system: the world, the endpoint and the main loop; the exit status.
int RunDemo(nxNetDemo& demo, nxNetDemoSystem& system, nxSimpleConsole& console) {
  demo.SetupWorld(system, console);
  // The console in the window is where the exchange is seen.
  system.SystemShowNotices = true;
  SystemPrintf(kMsgInitialization, "Nubrix version %s (%s).\n", kVersionText, kReleaseDateText);
  SystemPrintf(kMsgInitialization, "%s\n\n", demo.Title());
  demo.SetDriver(system.NetDriver);
  demo.StartEndpoint(SystemGetTime());
  {
    const platform::nxInterruptGuard guard;
    system.Loop();
  }
  demo.Finish();
  system.SystemShowNotices = false;
  return demo.ExitStatus();
}

}  // namespace

int NetDemoMain(nxNetDemo& demo, const int argc, const char* const* argv) {
  std::unique_ptr<nxNetDemoSystem> system(new nxNetDemoSystem(demo));
  const std::unique_ptr<nxNetDemoConfig> config(new nxNetDemoConfig(kNetdemoConfig));
  SystemConfig = config.get();
  int status = 0;
  const bool initialized = system->Initialize(argc, argv, demo.World()->GetConfig());
  // After -help, or an error the system printed and handed to the fatal-error hook, there is
  // nothing to add.
  if (system->StartStatus() != nxStartStatus::kStarted) {
    status = system->StartStatus() == nxStartStatus::kHelpShown ? 0 : 1;
  } else if (!initialized) {
    SystemPrintf(kMsgFatalError, "Error initializing system!\n");
    status = 1;
  } else if (!nxNetDemo::CheckConfig(*config, kNetdemoConfig)) {
    status = 1;
  } else if (!system->Open(demo.Title())) {
    SystemPrintf(kMsgFatalError, "Error opening system!\n");
    status = 1;
  } else if (system->WindowMissing()) {
    // The window is where the exchange is watched and Esc ends it; off-screen the demo runs
    // only when asked to.
    SystemPrintf(kMsgFatalError,
                 "No window to show the exchange in: give the program a display, or set "
                 "NX_HEADLESS=1 to run it without one.\n");
    status = 1;
  } else {
    system->console = std::make_unique<nxSimpleConsole>(nullptr);
    nxSimpleConsole* const console = static_cast<nxSimpleConsole*>(system->console.get());
    // A console font the configuration got wrong has been reported: the demo stops there.
    status = console->FontRefused() ? 1 : RunDemo(demo, *system, *console);
  }
  demo.DeleteWorld();
  if (system->StartStatus() == nxStartStatus::kStarted) StdoutPrintf("Cleaning up...\n");
  system.reset();
  SystemConfig = nullptr;
  ClearSystemAliveFlag();
  return status;
}
