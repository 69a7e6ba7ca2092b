/*
 * Starts, runs and ends the program's drivers. Initialize turns class names from the configuration
 * or -driver into class ids, has plug-in factories make the graphics, sound and network drivers,
 * and hands the command line's options to their owners. Open follows it, then NextFrame while
 * running, then Close, which the destructor calls again. Plug-ins reach back through scfiSystem,
 * an embedded interface that reads the core's fields and queues input. Start-up failures are
 * recorded in startStatus as well as in results. Frame size and depth begin as configured, may be
 * changed by options, and end as the opened driver reports them.
 */
#include "system/systemcore.h"
#include "system/comreg.h"
#include "system/console.h"
#include "system/eventring.h"
#include "system/inputevent.h"
#include "system/keyboardinput.h"
#include "system/mouseinput.h"
#include "system/iface/driver2d.h"
#include "system/iface/driver3d.h"
#include "system/iface/driveroptions.h"
#include "system/iface/netdriver.h"
#include "system/iface/netmanager.h"
#include "system/iface/pluginfactory.h"
#include "system/iface/soundrender.h"
#include "geom/intrect.h"
#include "util/cfgfile.h"
#include "util/helpers.h"
#include "util/message.h"

#include <cctype>
#include <cstdarg>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

// Initialize fills these four ids through ResolveClass before any Init method runs; InitGraphics,
// InitSound and InitNetwork then read them to find their plug-ins.
nxCLSID systemGraphicsClassId;
nxCLSID systemNetDriverClassId;
nxCLSID systemNetManagerClassId;
nxCLSID systemSoundClassId;

static const int kEventQueueSize = 256;
// Width of an option line of the help text, and the column its description starts in.
static const int kOptionLineWidth = 78;
static const int kOptionDescColumn = 21;

// The one interface offered here is answered by the embedded scfiSystem member, not by the core's
// own address.
static const nxInterfaceEntry kSystemCoreInterfaces[] = {
    NX_INTERFACE_ENTRY(IID_nxSystemInterface, nxSystemCore, scfiSystem), NX_INTERFACE_END};

// The utility classes (archives, configuration files) report through the system's output.
static void UtilMessage(const nxMessageType type, const char* text) {
  // The text goes in as an argument, never as the format, so a percent sign in a file name or
  // configuration value is printed as it stands.
  SystemPrintf(type, "%s", text);
}

nxSystemCore::nxSystemCore()
    : SoundRender(nullptr),
      NetDriver(nullptr),
      NetManager(nullptr),
      driver3D(nullptr),
      driver2D(nullptr),
      driver2DInfo(nullptr),
      fullScreen(false),
      depth(0),
      engineOptions(nullptr),
      hasFocus(true),
      refCount(0),
      scfiSystem(this) {
  // System and the message output are set before the registry starts, so that anything the utility
  // classes report from then on already goes through SystemPrintf.
  System = this;
  UtilSetMessageOutput(UtilMessage);
  nxComRegistry::Init();
}

// Takes the pointer by reference, so the member itself becomes null and a second call does
// nothing. The Init methods use it before making a driver, which lets them run again without
// leaking the old one.
template <class T>
static void ReleaseAndClear(T*& driver) {
  if (driver) driver->Release();
  driver = nullptr;
}

// Takes things down in dependency order: everything is closed first, then the input objects, the
// queue and the console go, then the plug-ins are released, and the component registry is shut
// down only when no plug-in reference is held here.
nxSystemCore::~nxSystemCore() {
  Close();
  // A core made later has put itself in System; only the core that System still points to clears
  // it.
  if (System == this) System = nullptr;
  // The input objects write to the queue: they go before it.
  mouse.reset();
  keyboard.reset();
  eventQueue.reset();
  console.reset();
  ReleaseAndClear(SoundRender);
  ReleaseAndClear(driver3D);
  ReleaseAndClear(driver2DInfo);
  ReleaseAndClear(NetDriver);
  ReleaseAndClear(NetManager);
  // driver2D is cleared without a Release, as everywhere in this class: it is used as a part of
  // driver3D, and only driver2DInfo, obtained through QueryInterface, is released.
  driver2D = nullptr;
  UtilSetMessageOutput(nullptr);
  nxComRegistry::Uninit();
  optionList.reset();
}

// --- initialisation -----------------------------------------------------------------------

// Resolves the class name of a driver from the configuration; false after a message that names
// the registry file and the class it lacks, and where the name came from.
static bool ResolveClass(const char* override, const char* section, const char* key,
                         const char* defaultName, nxCLSID* clsid) {
  // A non-empty override wins over the configuration, and only the graphics class is given one.
  // Otherwise the section and key are looked up, with defaultName standing in for a missing entry
  // or a missing configuration. source records which of the two it was, for example "[VideoDriver]
  // DRIVER", for the messages below.
  const char* name = override;
  char source[64];
  if (name && *name) std::snprintf(source, sizeof(source), "option -driver");
  else {
    name = SystemConfig ? SystemConfig->GetStr(section, key, defaultName) : defaultName;
    std::snprintf(source, sizeof(source), "[%s] %s", section, key);
  }
  if (nxSucceeded(nxComRegistry::ClassIdFromName(name, clsid))) return true;
  // The two failures need different cures: an unread registry file means that no class can be
  // found, while a file that was read lacks just this class.
  if (!nxComRegistry::FileRead())
    SystemPrintf(kMsgFatalError,
                 "Cannot read the component registry file '%s', so class '%s' (%s) is unknown.\n"
                 "Set NX_COM to the registry file that the build wrote (build/bin/nxCOM.cfg).\n",
                 nxComRegistry::FileName(), name, source);
  else
    SystemPrintf(kMsgFatalError,
                 "Class '%s' (%s) is not registered in the component registry file '%s'.\n", name,
                 source, nxComRegistry::FileName());
  return false;
}

// The order matters. -driver is read first because it decides which graphics plug-in is loaded;
// the other options must wait until the drivers exist, since the drivers supply the option list. A
// failed plug-in or an unknown option does not by itself make the result false: it sets
// startStatus to kFailed, so the caller has to look at both.
nxSuccess nxSystemCore::Initialize(int argc, const char* const* argv,
                                   nxDriverOptions* driverOptions) {
  startStatus = nxStartStatus::kStarted;
  engineOptions = driverOptions;
  // Set before any plug-in is made, because each one receives scfiSystem and can ask it for the
  // frame size and depth at once.
  SetSystemDefaults();
  if (!ParseArgsEarly(argc, argv)) return false;

  if (!ResolveClass(SystemDriverClassOverride, "VideoDriver", "DRIVER",
                    "nubrix.graphics3d.software", &systemGraphicsClassId) ||
      !ResolveClass(nullptr, "Network", "NetDriver", "nubrix.network.driver.null",
                    &systemNetDriverClassId) ||
      !ResolveClass(nullptr, "Network", "NetManager", "nubrix.network.manager.null",
                    &systemNetManagerClassId) ||
      !ResolveClass(nullptr, "Sound", "SoundRender", "nubrix.sound.render.null",
                    &systemSoundClassId))
    return false;

  eventQueue = std::make_unique<nxEventRing>(kEventQueueSize);

  // The results of the Init methods are not tested here, so one start reports every driver that
  // fails. Only a missing 3D driver is checked, further down.
  InitGraphics();
  InitKeyboard();
  InitMouse();
  InitSound();
  InitNetwork();

  // False here also covers -help, which is no error: startStatus then holds kHelpShown, unless a
  // failure was recorded earlier.
  if (!ParseArgs(argc, argv)) {
    Close();
    return false;
  }
  // Without a 3D driver (a fatal-error hook that returned) nothing can be shown.
  if (!driver3D) return false;
  // A driver that cannot set up its frame has said why; opening it later would only fail again.
  return nxSucceeded(driver3D->Initialize());
}

// Gets a plug-in's factory and has it make the driver. Returns 0 on success, 1 when the factory
// failed, 2 when the driver could not be made. Why a factory failed (the library and what is
// wrong with it) is printed here; the caller's line that says which plug-in follows it.
static int CreatePlugin(const nxCLSID& clsid, const nxIID& factoryId, const nxIID& objectId,
                        nxSystemInterface* system, void** out) {
  *out = nullptr;
  nxPluginFactory* factory = nullptr;
  if (nxFailed(nxComRegistry::GetClassObject(clsid, 1, nullptr, factoryId,
                                             reinterpret_cast<void**>(&factory))) ||
      !factory) {
    // LastFailure may be an empty string, and then only the caller's own line is printed.
    if (*nxComRegistry::LastFailure())
      SystemPrintf(kMsgFatalError, "%s\n", nxComRegistry::LastFailure());
    return 1;
  }
  const nxResult result = factory->CreateDriver(objectId, system, out);
  // The factory is needed for this one driver only, so its reference is given back before the
  // result is examined, on success and failure alike.
  factory->Release();
  // A factory that reports success but hands out no object counts as a failure, so callers may use
  // the pointer whenever 0 is returned.
  if (nxFailed(result) || !*out) {
    *out = nullptr;
    return 2;
  }
  return 0;
}

// Records the failure and calls the hook without printing, for callers whose message is already
// out. It returns false so that a caller can write "return Refuse()" or "SetMode(mode) ||
// Refuse()".
bool nxSystemCore::Refuse() {
  startStatus = nxStartStatus::kFailed;
  CallFatalErrorHandler(0, false);
  return false;
}

// Formats the message, prints it as a fatal error and ends in Refuse, so the result is false in
// every case. Text beyond kSystemMessageMax bytes is cut by the buffer.
bool nxSystemCore::FailStart(const char* format, ...) {
  char text[kSystemMessageMax + 1];
  va_list args;
  va_start(args, format);
  std::vsnprintf(text, sizeof(text), format, args);
  va_end(args);
  // The finished text may contain words from the command line, so it is passed through "%s" and
  // not formatted a second time.
  SystemPrintf(kMsgFatalError, "%s", text);
  return Refuse();
}

// Makes the 3D driver, then gets its 2D half and that half's information interface. Either all
// three pointers are set on return or all three are null, which lets other methods test just the
// one they use. A repeated call drops the earlier set first.
bool nxSystemCore::InitGraphics() {
  ReleaseAndClear(driver2DInfo);
  ReleaseAndClear(driver3D);
  driver2D = nullptr;
  const char* const message = "Error loading graphics context server\n";
  if (CreatePlugin(systemGraphicsClassId, IID_nxGraphicsFactory, IID_nxDriver3D, &scfiSystem,
                   reinterpret_cast<void**>(&driver3D)) != 0) {
    return FailStart("%s", message);
  }
  if (nxFailed(driver3D->GetDriver2D(&driver2D)) || !driver2D ||
      nxFailed(
          driver2D->QueryInterface(IID_nxDriver2DInfo, reinterpret_cast<void**>(&driver2DInfo))) ||
      !driver2DInfo) {
    // A driver without its 2D half cannot be used: nothing half-made is kept.
    driver2DInfo = nullptr;
    driver2D = nullptr;
    // The 2D pointers are cleared before the 3D driver is released, so none is left pointing into
    // an object that may be gone. No Release is due for driver2DInfo, because this branch is
    // reached only when no such interface was obtained.
    ReleaseAndClear(driver3D);
    return FailStart("%s", message);
  }
  return true;
}

bool nxSystemCore::InitKeyboard() {
  if (!keyboard) keyboard = std::make_unique<nxOS2KeyboardInput>();
  return keyboard != nullptr;
}

bool nxSystemCore::InitMouse() {
  if (!mouse) mouse = std::make_unique<nxOS2MouseInput>();
  return mouse != nullptr;
}

// A failure leaves SoundRender null and the program can go on without sound: Open, Close and
// NextFrame all test the pointer.
bool nxSystemCore::InitSound() {
  ReleaseAndClear(SoundRender);
  switch (CreatePlugin(systemSoundClassId, IID_nxSoundRenderFactory, IID_nxSoundRender, &scfiSystem,
                       reinterpret_cast<void**>(&SoundRender))) {
  case 1: FailStart("Error loading sound render context server\n"); break;
  case 2: FailStart("Error creating sound render context server."); break;
  }
  return SoundRender != nullptr;
}

// The manager is tried even when the driver has failed, so both problems are reported in one run.
// As with sound, a null pointer is passed over later.
bool nxSystemCore::InitNetwork() {
  ReleaseAndClear(NetDriver);
  ReleaseAndClear(NetManager);
  switch (CreatePlugin(systemNetDriverClassId, IID_nxNetDriverFactory, IID_nxNetDriver, &scfiSystem,
                       reinterpret_cast<void**>(&NetDriver))) {
  case 1: FailStart("Error loading network driver context server\n"); break;
  case 2: FailStart("Error loading network driver context server."); break;
  }
  if (CreatePlugin(systemNetManagerClassId, IID_nxNetManagerFactory, IID_nxNetManager, &scfiSystem,
                   reinterpret_cast<void**>(&NetManager)) != 0)
    FailStart("Error loading network manager context server.");
  return NetDriver && NetManager;
}

// These values are the lowest in rank: -mode and -depth replace them during ParseArgs, and Open
// replaces them again with what the driver really opened. Without a configuration the size is
// kDefaultFrameSize and the depth 8.
void nxSystemCore::SetSystemDefaults() {
  nxFrameSize size = kDefaultFrameSize;
  if (SystemConfig) {
    size.width = SystemConfig->GetInt("VideoDriver", "WIDTH", size.width);
    size.height = SystemConfig->GetInt("VideoDriver", "HEIGHT", size.height);
  }
  SetFrameSize(size);
  depth = SystemConfig ? SystemConfig->GetInt("VideoDriver", "DEPTH", 8) : 8;
}

// --- options ------------------------------------------------------------------------------

bool nxSystemCore::ParseArgsEarly(int argc, const char* const* argv) {
  // The index goes by reference, so an option that takes a value moves the loop past it. When
  // -driver is given twice the last one holds, as each overwrites SystemDriverClassOverride.
  for (int i = 1; i < argc; i++)
    if (!ParseArgEarly(argc, argv, i)) return false;
  return true;
}

bool nxSystemCore::ParseArgEarly(int argc, const char* const* argv, int& i) {
  if (StrCaseCmp(argv[i], "-driver") != 0) return true;
  const char* const driverName = OptionValue(argc, argv, i);
  if (!driverName) return false;
  char name[sizeof(SystemDriverClassOverride)];
  // snprintf returns the length the whole name would need, so a result equal to the buffer size
  // already means a cut name. "-driver software" gives "nubrix.graphics3d.software", the same form
  // the configuration uses.
  const int length = std::snprintf(name, sizeof(name), "nubrix.graphics3d.%s", driverName);
  if (length < 0 || length >= static_cast<int>(sizeof(name))) {
    // Only the start of the name is shown, so that the message itself is never cut.
    SystemPrintf(kMsgFatalError, "3D driver name '%.40s...' is too long!\n", driverName);
    return false;
  }
  // The name is built in a local buffer and copied only once it is known to fit, so a refused name
  // leaves the override untouched. The extra byte is the terminator.
  std::memcpy(SystemDriverClassOverride, name, length + 1);
  SystemPrintf(kMsgInitialization, "Use 3D driver '%s'.\n", SystemDriverClassOverride);
  return true;
}

// Returns null for a missing driver or one without options. Any other result carries a reference
// that the caller must release.
static nxDriverOptions* QueryOptions(nxBase* driver) {
  nxDriverOptions* options = nullptr;
  if (!driver ||
      nxFailed(driver->QueryInterface(IID_nxDriverOptions, reinterpret_cast<void**>(&options))))
    return nullptr;
  return options;
}

// Puts the options of one owner in front of the given list and returns the new head; a null owner
// or a failed count gives the list back unchanged. Each entry holds its owner as a plain pointer
// without a reference, so the list must not outlive the drivers.
std::unique_ptr<nxOptionEntry> nxSystemCore::CollectOptions(nxDriverOptions* options,
                                                            std::unique_ptr<nxOptionEntry> list) {
  int count = 0;
  if (!options || nxFailed(options->GetNumberOptions(&count))) return list;
  auto add = [&list, options](int type, int id, const char* prefix, const char* name, bool value) {
    auto entry = std::make_unique<nxOptionEntry>();
    entry->next = std::move(list);
    entry->type = type;
    entry->id = id;
    entry->name = std::string(prefix) + name;
    entry->value = value;
    entry->owner = options;
    list = std::move(entry);
  };
  for (int i = 0; i < count; i++) {
    nxOptionDescription description = {};
    if (nxFailed(options->GetOptionDescription(i, &description)) || !description.name) continue;
    switch (description.type) {
    case kOptionInt:
    case kOptionFloat: add(description.type, description.id, "", description.name, false); break;
    case kOptionBool:
      // A yes/no option becomes two entries with the same id: "name" sets true and "noname" sets
      // false. A switch gets only the first form.
      add(description.type, description.id, "", description.name, true);
      add(description.type, description.id, "no", description.name, false);
      break;
    case kOptionSwitch: add(description.type, description.id, "", description.name, true); break;
    default: break;
    }
  }
  return list;
}

// An option's whole number: an optional sign and digits that fit an int, and nothing else.
static bool ReadOptionInt(const char* text, int32_t* value) {
  // strtol would skip leading white space, so it is refused here, along with an empty text that
  // strtol would read as 0.
  if (!*text || std::isspace(static_cast<unsigned char>(*text))) return false;
  char* end = nullptr;
  // strtol sets errno on overflow but does not clear it on success, so an old value would look
  // like a failure.
  errno = 0;
  const long number = std::strtol(text, &end, 10);
  // "12" passes; "12px" stops at 'p' and fails; 3000000000 fits a 64-bit long but fails the
  // INT32_MAX test.
  if (*end || errno == ERANGE || number < INT32_MIN || number > INT32_MAX) return false;
  *value = static_cast<int32_t>(number);
  return true;
}

// An option's number: a finite decimal number that fits a float, and nothing else.
static bool ReadOptionFloat(const char* text, float* value) {
  if (!*text || std::isspace(static_cast<unsigned char>(*text))) return false;
  char* end = nullptr;
  errno = 0;
  const float number = std::strtof(text, &end);
  // strtof reads "inf" and "nan" without a range error, so they need the isfinite test; 1e50 is
  // too large for a float and fails by ERANGE.
  if (*end || errno == ERANGE || !std::isfinite(number)) return false;
  *value = number;
  return true;
}

bool nxSystemCore::ParseArgs(int argc, const char* const* argv) {
  // Engine options go in first and those of the 2D driver last. As entries are added at the front
  // and the search takes the first match, a name offered by several owners goes to the 2D driver,
  // then the 3D driver, then the engine.
  optionList = CollectOptions(engineOptions, nullptr);
  nxBase* const drivers[] = {driver3D, driver2D};
  for (nxBase* driver : drivers)
    if (nxDriverOptions* options = QueryOptions(driver)) {
      optionList = CollectOptions(options, std::move(optionList));
      options->Release();
    }

  bool ok = true;
  for (int i = 1; i < argc && ok; i++) ok = ParseArg(argc, argv, i);
  // The entries point to owners without holding them, so the list is dropped as soon as the
  // arguments are read.
  optionList.reset();
  return ok;
}

// Handles the argument at i and moves i to the last argument it used. False stops the parsing;
// true means go on, which is not always success, as the unknown option below shows. The general
// options are tested first, so a driver option with one of their names is never reached.
bool nxSystemCore::ParseArg(int argc, const char* const* argv, int& i) {
  const char* const arg = argv[i];
  if (StrCaseCmp(arg, "-help") == 0) {
    Help();
    std::fflush(stdout);
    // An error reported before the help still decides how the program ends.
    if (startStatus == nxStartStatus::kStarted) startStatus = nxStartStatus::kHelpShown;
    return false;
  }
  if (StrCaseCmp(arg, "-mode") == 0) {
    const char* const mode = OptionValue(argc, argv, i);
    if (!mode) return false;
    // SetMode has printed what is wrong, so Refuse adds only the failed status and the hook.
    // SetDepth works the same way.
    return SetMode(mode) || Refuse();
  }
  if (StrCaseCmp(arg, "-depth") == 0) {
    const char* const bits = OptionValue(argc, argv, i);
    if (!bits) return false;
    return SetDepth(bits) || Refuse();
  }
  if (StrCaseCmp(arg, "-driver") == 0) {
    i++;  // the value was taken by ParseArgEarly
    return true;
  }
  if (arg[0] != '-') return true;  // program arguments are the subclasses' business

  const nxOptionEntry* entry = optionList.get();
  while (entry && StrCaseCmp(entry->name.c_str(), arg + 1) != 0) entry = entry->next.get();
  if (!entry) {
    // Parsing goes on after an unknown option, so "-foo -bar" reports both in one run. The failure
    // stays in startStatus, although this method returns true.
    FailStart(
        "Unknown commandline parameter '%s'!\n"
        "        (Use '-help' to get a list of options)\n",
        arg);
    return true;
  }

  nxOptionValue value = {};
  value.type = entry->type;
  const char* given = nullptr;
  switch (entry->type) {
  case kOptionBool:
  // The value comes from the entry that matched, true for "name" and false for "noname"; given
  // stays null, which selects the shorter message if the owner refuses.
  case kOptionSwitch: value.b = entry->value; break;
  case kOptionInt:
    given = OptionValue(argc, argv, i);
    if (!given) return false;
    if (!ReadOptionInt(given, &value.i)) {
      return FailStart("Value '%s' of '%s' unknown: give a whole number\n", given, arg);
    }
    break;
  case kOptionFloat:
    given = OptionValue(argc, argv, i);
    if (!given) return false;
    if (!ReadOptionFloat(given, &value.f)) {
      return FailStart("Value '%s' of '%s' unknown: give a number\n", given, arg);
    }
    break;
  }
  // The option's owner knows its range: a value it refuses ends start-up like a bad one.
  if (nxFailed(entry->owner->SetOption(entry->id, &value))) {
    if (given) return FailStart("Value '%s' of '%s' is out of the option's range\n", given, arg);
    return FailStart("Option '%s' was refused\n", arg);
  }
  return true;
}

// A whole number from 1 to 65535 (a frame side or a depth) at the start of text, or -1;
// end is where the digits stop.
static int ParseSize(const char* text, const char** end) {
  int value = 0, digits = 0;
  // Stops after six digits, so value cannot exceed 999999 and never overflows an int.
  while (*text >= '0' && *text <= '9' && digits < 6) {
    value = value * 10 + (*text++ - '0');
    digits++;
  }
  *end = text;
  // 65535 passes and 70000 fails on range. A sixth digit is read only to be refused, so "000640"
  // gives -1 as well, as do "0" and a text without digits.
  return digits > 0 && digits < 6 && value > 0 && value <= 65535 ? value : -1;
}

bool nxSystemCore::SetMode(const char* mode) {
  const char* end = mode;
  const int width = ParseSize(mode, &end);
  const char* const cross = end;
  const int height = (*cross == 'x' || *cross == 'X') ? ParseSize(cross + 1, &end) : -1;
  // "640x480" gives 640 and 480 with end on the terminator. "640" has no cross and leaves height
  // at -1, and "640x480p" leaves end on the 'p'. The frame size changes only after all of it was
  // accepted.
  if (width < 0 || height < 0 || *end) {
    SystemPrintf(kMsgFatalError,
                 "Mode '%s' unknown: give the frame's width and height in pixels, as in "
                 "'-mode 640x480'\n",
                 mode);
    return false;
  }
  SetFrameSize({width, height});
  return true;
}

bool nxSystemCore::SetDepth(const char* bitsText) {
  const char* end = bitsText;
  const int bits = ParseSize(bitsText, &end);
  // The test of end refuses trailing text such as "16bit", whose digits alone would be a valid
  // depth.
  if (*end || (bits != 8 && bits != 15 && bits != 16 && bits != 24 && bits != 32)) {
    SystemPrintf(kMsgFatalError, "Depth '%s' unknown: give 8, 15, 16, 24 or 32 bits per pixel\n",
                 bitsText);
    return false;
  }
  depth = bits;
  return true;
}

// Steps the caller's index on to the value, which keeps the main loop from reading it as an
// option. The value is taken whatever it looks like, so "-5" can be given as a number. When the
// option is the last argument the failure is reported and null returned.
const char* nxSystemCore::OptionValue(int argc, const char* const* argv, int& i) {
  const char* const option = argv[i];
  if (++i < argc) return argv[i];
  FailStart(
      "Option '%s' needs a value!\n"
      "        (Use '-help' to get a list of options)\n",
      option);
  return nullptr;
}

// Prints one option of the help: the option part from column 0 and the description from the
// description column, on a line of its own when the option part reaches that far; a long
// description goes on in further lines at the same column, broken between words.
static void PrintOptionLine(const char* option, const char* description) {
  std::string line(option);
  while (!line.empty() && line.back() == ' ') line.pop_back();
  // An option part of 20 characters still leaves one blank before the description; from 21 on it
  // gets its own line.
  if (static_cast<int>(line.size()) >= kOptionDescColumn) {
    SystemPrintf(kMsgStdout, "%s\n", line.c_str());
    line.clear();
    if (!*description) return;
  }
  const int room = kOptionLineWidth - kOptionDescColumn;
  const char* rest = description;
  // The body runs at least once, so an option with an empty description is still printed.
  do {
    while (*rest == ' ') rest++;
    int length = static_cast<int>(std::strlen(rest));
    if (length > room) {
      // room is 78 - 21 = 57. The search starts at index 57, one past the last character that
      // fits, so a blank exactly there lets 57 characters stand on the line.
      int cut = room;
      while (cut > 0 && rest[cut] != ' ') cut--;
      length = cut > 0 ? cut : room;  // a word longer than a line is cut where the line ends
    }
    line.resize(kOptionDescColumn, ' ');
    line.append(rest, length);
    while (!line.empty() && line.back() == ' ') line.pop_back();
    SystemPrintf(kMsgStdout, "%s\n", line.c_str());
    line.clear();
    rest += length;
    while (*rest == ' ') rest++;
  } while (*rest);
}

void nxSystemCore::PrintOptions(nxDriverOptions* options) {
  int count = 0;
  if (!options || nxFailed(options->GetNumberOptions(&count))) return;
  for (int i = 0; i < count; i++) {
    nxOptionDescription d = {};
    // Zeroed first, because the result of GetOption is not tested: a value that was not filled in
    // is shown as 0 or "no".
    nxOptionValue value = {};
    if (nxFailed(options->GetOptionDescription(i, &d))) continue;
    options->GetOption(i, &value);
    const char* const name = d.name ? d.name : "";
    const char* const description = d.description ? d.description : "";
    char option[256], text[512];
    switch (d.type) {
    case kOptionBool:
      std::snprintf(option, sizeof(option), "  -%s/no%s", name, name);
      std::snprintf(text, sizeof(text), "%s (%s)", description, value.b ? "yes" : "no");
      break;
    case kOptionSwitch:
      std::snprintf(option, sizeof(option), "  -%s", name);
      std::snprintf(text, sizeof(text), "%s", description);
      break;
    case kOptionFloat:
      std::snprintf(option, sizeof(option), "  -%s <val>", name);
      std::snprintf(text, sizeof(text), "%s (%f)", description, value.f);
      break;
    case kOptionInt: {
      long shown = value.i;
      // The engine takes the frame height for a field of view left at 0: that is what a run
      // with these options gets.
      if (options == engineOptions && shown == 0 && std::strcmp(name, "fov") == 0)
        shown = FrameHeight;
      std::snprintf(option, sizeof(option), "  -%s <val>", name);
      std::snprintf(text, sizeof(text), "%s (%ld)", description, shown);
      break;
    }
    // An option of an unknown type is left out of the help, just as CollectOptions leaves it out
    // of the list.
    default: continue;
    }
    PrintOptionLine(option, text);
  }
}

// The 3D drivers that the registry offers, by the short names that -driver takes.
static std::string RegisteredGraphicsDrivers() {
  static const char prefix[] = "nubrix.graphics3d.";
  std::string names;
  for (int i = 0; const char* name = nxComRegistry::ClassName(i); i++) {
    // Skips other classes and a name that is the bare prefix. "nubrix.graphics3d.software" is
    // listed as "software", which ParseArgEarly turns back into the full name.
    if (std::strncmp(name, prefix, sizeof(prefix) - 1) != 0 || !name[sizeof(prefix) - 1]) continue;
    if (!names.empty()) names += ", ";
    names += name + sizeof(prefix) - 1;
  }
  return names.empty() ? "none registered" : names;
}

// Runs in the middle of ParseArgs, so the values shown include options given before it: "-mode
// 800x600 -help" prints 800x600 as the default, while "-help -mode 800x600" prints the configured
// size.
void nxSystemCore::Help() {
  if (engineOptions) {
    SystemPrintf(kMsgStdout, "Options for 3D engine:\n");
    PrintOptions(engineOptions);
  }
  if (nxDriverOptions* options = QueryOptions(driver3D)) {
    SystemPrintf(kMsgStdout, "Options for 3D rasterizer:\n");
    PrintOptions(options);
    options->Release();
  }
  if (nxDriverOptions* options = QueryOptions(driver2D)) {
    SystemPrintf(kMsgStdout, "Options for 2D rasterizer:\n");
    PrintOptions(options);
    options->Release();
  }
  SystemPrintf(kMsgStdout, "General options:\n");
  SystemPrintf(kMsgStdout, "  -help              this help\n");
  SystemPrintf(kMsgStdout, "  -mode <w>x<y>      set resolution (default=%dx%d)\n", FrameWidth,
               FrameHeight);
  SystemPrintf(kMsgStdout, "  -depth <d>         set depth (default=%d bpp)\n", depth);
  SystemPrintf(kMsgStdout, "  -driver <s>        the 3D driver (%s)\n",
               RegisteredGraphicsDrivers().c_str());
}

// --- running ------------------------------------------------------------------------------

nxSuccess nxSystemCore::Open(const char* title) {
  // A driver whose window does not open draws off-screen from then on and says so in the same
  // option: what it was asked before tells the two apart.
  headlessAsked = DriverDrawsOffscreen();
  // The driver is opened first because the frame size and depth are read back from it. The first
  // part that fails ends Open with false and those already opened stay open until Close.
  if (!driver3D || nxFailed(driver3D->Open(title))) return false;
  if (driver2DInfo) {
    // The frame the driver opened is the one every reader gets, whatever was asked.
    nxFrameSize opened = frameSize;
    int value = 0;
    if (nxSucceeded(driver2DInfo->GetWidth(&value))) opened.width = value;
    if (nxSucceeded(driver2DInfo->GetHeight(&value))) opened.height = value;
    SetFrameSize(opened);
    // Depth becomes the storage size of a pixel: a frame asked for with 15 bits and stored in 2
    // bytes is reported as 16.
    if (nxSucceeded(driver2DInfo->GetPixelBytes(&value))) depth = value * 8;
  }
  // Keyboard and mouse are required, and both receive the queue that Initialize made, so Open
  // cannot come before Initialize. Sound and network are opened only if their plug-ins exist.
  if (!keyboard || !keyboard->Open(eventQueue.get())) return false;
  if (!mouse || !mouse->Open(&scfiSystem, eventQueue.get())) return false;
  if (SoundRender && nxFailed(SoundRender->Open())) return false;
  if (NetDriver && nxFailed(NetDriver->Open())) return false;
  if (NetManager && nxFailed(NetManager->Open())) return false;
  return true;
}

// Called after failed options, when nothing was opened yet, and again by the destructor, so every
// driver's Close must accept being called without an Open and more than once. The manager is
// closed before the network driver, the reverse of Open.
void nxSystemCore::Close() {
  if (SoundRender) SoundRender->Close();
  if (NetManager) NetManager->Close();
  if (NetDriver) NetDriver->Close();
  if (driver3D) driver3D->Close();
  if (keyboard) keyboard->Close();
  if (mouse) mouse->Close();
}

void nxSystemCore::NextFrame(int, int) {
  if (SoundRender) SoundRender->Update();
}

void nxSystemCore::Sleep(int) {}

void nxSystemCore::Alert(const char* text) { SystemAlertText(text); }

void nxSystemCore::Warn(const char* text) { SystemAlertText(text); }

void nxSystemCore::ConsoleOut(const char* text) {
  if (!console) return;
  // The text is added to the console even when drawing cannot begin; Clear, FinishDraw and Print
  // run only after a BeginDraw that succeeded, so the calls stay paired.
  const bool drawing = driver2D && nxSucceeded(driver2D->BeginDraw());
  if (drawing) driver2D->Clear(0);
  console->PutText("%s", text);
  nxIntRect area;
  console->Draw(&area);
  if (drawing) {
    driver2D->FinishDraw();
    // Only the area that the console's Draw reported is shown, and only after FinishDraw has ended
    // the drawing.
    driver2D->Print(&area);
  }
}

void nxSystemCore::FocusChanged(bool gained) {
  // Repeated reports of the same state are dropped. hasFocus starts as true, so a first "gained"
  // from the window posts no event.
  if (gained == hasFocus) return;
  hasFocus = gained;
  if (eventQueue)
    eventQueue->Put(
        new nxInputEvent(SystemGetTime(), kEvBroadcast, kBcFocuschanged, gained ? 1 : 0));
  // Keys and buttons held when focus goes may be released in another window, where this program
  // does not see it, so the input state is reset on loss.
  if (!gained) {
    if (keyboard) keyboard->Reset();
    if (mouse) mouse->Reset();
  }
}

// --- the system object's own interfaces ----------------------------------------------------

nxResult nxSystemCore::QueryInterface(const nxIID& iid, void** out) {
  return QueryInterfaceByTable(this, GetInterfaceTable(), iid, out);
}

uint32_t nxSystemCore::AddRef() { return static_cast<uint32_t>(++refCount); }

uint32_t nxSystemCore::Release() {
  // The program deletes the system object; references only count.
  return static_cast<uint32_t>(--refCount);
}

const nxInterfaceEntry* nxSystemCore::GetInterfaceTable() { return kSystemCoreInterfaces; }

// The embedded interface has no identity or count of its own: all three calls go to the core, so
// both act as one object.
nxResult nxSystemCore::EmbeddedSystem::QueryInterface(const nxIID& iid, void** out) {
  return core->QueryInterface(iid, out);
}

uint32_t nxSystemCore::EmbeddedSystem::AddRef() { return core->AddRef(); }

uint32_t nxSystemCore::EmbeddedSystem::Release() { return core->Release(); }

nxResult nxSystemCore::EmbeddedSystem::GetWidth(int* width) {
  *width = core->FrameWidth;
  return kOk;
}

nxResult nxSystemCore::EmbeddedSystem::GetHeight(int* height) {
  *height = core->FrameHeight;
  return kOk;
}

nxResult nxSystemCore::EmbeddedSystem::GetFullScreen(bool* fullScreen) {
  *fullScreen = core->fullScreen;
  return kOk;
}

nxResult nxSystemCore::EmbeddedSystem::GetDepth(int* depth) {
  *depth = core->depth;
  return kOk;
}

// Hands out a driver with a reference added, which the caller must release. An unknown kind and a
// driver that was not made both give a null pointer and kEFail.
nxResult nxSystemCore::EmbeddedSystem::GetSubsystem(int kind, void** out) {
  nxBase* driver = nullptr;
  switch (kind) {
  case kSubsystemDriver3D: driver = core->driver3D; break;
  case kSubsystemDriver2D: driver = core->driver2D; break;
  case kSubsystemDriver2DInfo: driver = core->driver2DInfo; break;
  case kSubsystemNetdriver: driver = core->NetDriver; break;
  case kSubsystemNetmanager: driver = core->NetManager; break;
  case kSubsystemSoundrender: driver = core->SoundRender; break;
  default: break;
  }
  *out = driver;
  if (!driver) return kEFail;
  driver->AddRef();
  return kOk;
}

nxResult nxSystemCore::EmbeddedSystem::Print(nxMessageType type, const char* text) {
  SystemPrintf(type, "%s", text ? text : "");
  return kOk;
}

nxResult nxSystemCore::EmbeddedSystem::FOpen(const char* name, const char* mode, FILE** stream) {
  *stream = SystemOpenFile(name, mode);
  // A failed open is seen both in the result and in the null stream, which FClose accepts.
  return *stream ? kOk : kEFail;
}

nxResult nxSystemCore::EmbeddedSystem::FClose(FILE* stream) {
  if (stream) std::fclose(stream);
  return kOk;
}

nxResult nxSystemCore::EmbeddedSystem::GetTime(int* time) {
  *time = SystemGetTime();
  return kOk;
}

nxResult nxSystemCore::EmbeddedSystem::Shutdown() {
  // Only raises the flag; nothing is closed here, so a plug-in may call it from within its own
  // work.
  SystemShutdownFlag = true;
  return kOk;
}

nxResult nxSystemCore::EmbeddedSystem::IsShutdown(bool* shutdown) {
  *shutdown = SystemShutdownFlag;
  return kOk;
}

nxResult nxSystemCore::EmbeddedSystem::ConfigGetInt(const char* section, const char* key,
                                                    int* value, int defaultValue) {
  *value = SystemConfig ? SystemConfig->GetInt(section, key, defaultValue) : defaultValue;
  return kOk;
}

// The string is not copied here: the caller gets the pointer from GetStr or its own defaultValue
// back, and must not free it.
nxResult nxSystemCore::EmbeddedSystem::ConfigGetStr(const char* section, const char* key,
                                                    const char** value, const char* defaultValue) {
  *value = SystemConfig ? SystemConfig->GetStr(section, key, defaultValue) : defaultValue;
  return kOk;
}

nxResult nxSystemCore::EmbeddedSystem::ConfigGetYesNo(const char* section, const char* key,
                                                      bool* value, bool defaultValue) {
  *value = SystemConfig ? SystemConfig->GetYesNo(section, key, defaultValue) : defaultValue;
  return kOk;
}

nxResult nxSystemCore::EmbeddedSystem::QueueKeyEvent(int key, bool down) {
  // Key 0 and codes outside the valid range are refused before they reach the keyboard object,
  // which writes the events to the queue.
  if (key == 0 || !core->keyboard || !nxKeyboardInput::IsValidKey(key)) return kEFail;
  if (down) core->keyboard->KeyDown(SystemGetTime(), key);
  else core->keyboard->KeyUp(SystemGetTime(), key);
  return kOk;
}

nxResult nxSystemCore::EmbeddedSystem::QueueMouseEvent(int button, bool down, int x, int y,
                                                       int modifiers) {
  nxMouseInput* const mouse = core->mouse.get();
  if (!mouse || button < 0 || button > nxMouseInput::kMaxButton) return kEFail;
  const int now = SystemGetTime();
  // Button 0 stands for a plain move, for which down and modifiers are ignored. Modifiers are
  // split into shift, alt and ctrl for a press only; a release passes just the button and
  // position.
  if (button == 0) mouse->Move(now, x, y);
  else if (down)
    mouse->ButtonDown(now, button, x, y, (modifiers & kModShift) != 0, (modifiers & kModAlt) != 0,
                      (modifiers & kModCtrl) != 0);
  else mouse->ButtonUp(now, button, x, y);
  return kOk;
}

// Reads the present value of the 2D driver's "headless" option. False also means that there is no
// driver, no options interface or no such option.
bool nxSystemCore::DriverDrawsOffscreen() const {
  nxDriver2D* const g2d = driver2D;
  nxDriverOptions* options = nullptr;
  if (!g2d || g2d->QueryInterface(IID_nxDriverOptions, reinterpret_cast<void**>(&options)) != kOk ||
      !options)
    return false;
  bool headless = false;
  int count = 0;
  // If the count cannot be read it stays 0, the loop is skipped and the answer is false.
  options->GetNumberOptions(&count);
  for (int i = 0; i < count; i++) {
    nxOptionDescription description = {};
    nxOptionValue value = {};
    if (options->GetOptionDescription(i, &description) == kOk && description.name &&
        std::strcmp(description.name, "headless") == 0 && options->GetOption(i, &value) == kOk)
      headless = value.b;
  }
  options->Release();
  return headless;
}

bool nxSystemCore::FramesAreOffscreen() const {
  const char* const display = std::getenv("DISPLAY");
  const char* const wayland = std::getenv("WAYLAND_DISPLAY");
  // With neither variable set to a non-empty value there is no display to open a window on, so the
  // driver need not be asked.
  if ((!display || !*display) && (!wayland || !*wayland)) return true;
  return DriverDrawsOffscreen();
}

// True only when frames go off-screen although nobody asked for it: a run with the headless option
// set gives false. headlessAsked is taken in Open just before the driver opens, so the answer has
// meaning only after that.
bool nxSystemCore::WindowMissing() const { return !headlessAsked && FramesAreOffscreen(); }
