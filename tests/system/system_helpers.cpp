/*
 * Supplies the fake engine options, the recording system class and the fixture that the system
 * driver's tests share. SetUp writes a registry file that maps class names to the fake plug-in,
 * points NX_COM at it and loads the plug-in, so a system started afterwards creates fake drivers.
 * The fixture talks to that plug-in through symbols looked up by name, and its call log shows what
 * the system did in which order. TearDown puts the globals back and gives up the plug-in last.
 */
#include "system_helpers.h"
#include "fakes/fakeplugin.h"
#include "system/comreg.h"
#include "util/cfgfile.h"

#include <dlfcn.h>

#include <cstring>

// Ids must equal positions, since SetOption uses the id as an index into values and GetOption uses
// the position. A new row also needs a higher kCount, which must not pass the 16 slots of values.
const nxOptionDescription FakeEngineOptions::kTable[] = {
    {0, "fov", "Field of Vision", kOptionInt},
    {1, "rad", "Pseudo-radiosity system", kOptionBool},
    {2, "accthg", "Accurate shadows for things", kOptionBool},
    {3, "cosfact", "Cosinus factor for lighting", kOptionFloat},
    {4, "reflect", "Max number of reflections for radiosity", kOptionInt},
    {5, "recalc", "Force recalculation of lightmaps", kOptionSwitch},
    {6, "inhrecalc", "Inhibit automatic recalculation of lightmaps", kOptionSwitch},
    {7, "shared", "Shared by both drivers", kOptionInt},
};
const int FakeEngineOptions::kCount = 8;

FakeEngineOptions::FakeEngineOptions() {
  // Options without a default below stay at zero or false, and each value takes its type from the
  // table.
  std::memset(values, 0, sizeof(values));
  for (int i = 0; i < kCount; i++) values[i].type = kTable[i].type;
  values[0].i = 90;
  values[1].b = true;
  values[3].f = 0.5f;
  values[4].i = 4;
}

nxResult FakeEngineOptions::QueryInterface(const nxIID& iid, void** out) {
  if (iid == IID_nxDriverOptions || iid == IID_nxBase) {
    *out = this;
    return kOk;
  }
  *out = nullptr;
  return kENointerface;
}

nxResult FakeEngineOptions::SetOption(int id, const nxOptionValue* value) {
  // A refused call changes neither the stored values nor the list of calls.
  if (id < 0 || id >= kCount || refuseValues) return kEFail;
  values[id] = *value;
  calls.push_back(kTable[id].name);
  return kOk;
}

nxResult FakeEngineOptions::GetOption(int index, nxOptionValue* value) {
  if (index < 0 || index >= kCount) return kEFail;
  *value = values[index];
  return kOk;
}

nxResult FakeEngineOptions::GetNumberOptions(int* count) {
  *count = kCount;
  return kOk;
}

nxResult FakeEngineOptions::GetOptionDescription(int index, nxOptionDescription* description) {
  if (index < 0 || index >= kCount) return kEFail;
  *description = kTable[index];
  return kOk;
}

const nxOptionValue& FakeEngineOptions::Value(const char* name) const {
  for (int i = 0; i < kCount; i++)
    if (std::strcmp(kTable[i].name, name) == 0) return values[i];
  // An unknown name yields a zeroed value instead of a failure, so a misspelt name in a test reads
  // as 0 or false.
  static nxOptionValue none = {};
  return none;
}

void TestSystem::NextFrame(int elapsed, int now) {
  // The base class does its work first, so a frame is recorded only once it has run. With
  // stopAfter at 1 the first frame already sets the flag.
  nxOS2System::NextFrame(elapsed, now);
  frames.push_back({elapsed, now});
  if (static_cast<int>(frames.size()) >= stopAfter) SystemShutdownFlag = true;
}

std::vector<int> SystemTest::fatalCalls;

// Returns to the caller, so tests can see what start-up does after an error.
void SystemTest::RecordingFatalHandler(int code, bool) { fatalCalls.push_back(code); }

static std::string RegistryLine(const char* name, const std::string& library, const nxCLSID& id) {
  // One more than the text length, for the terminating null.
  char text[kGuidTextLength + 1];
  nxGUIDToText(id, text, sizeof(text));
  return std::string(name) + " = " + library + ":" + text + "\n";
}

void SystemTest::SetUp() {
  const std::string fakes = NX_TEST_FAKES;
  scratch.Write("nxCOM.cfg",
                "[registry.os2]\n" +
                    RegistryLine("nubrix.graphics3d.software", fakes, CLSID_FakeGraphics) +
                    RegistryLine("nubrix.graphics3d.opengl", fakes, CLSID_FakeGraphicsOther) +
                    RegistryLine("nubrix.sound.render.null", fakes, CLSID_FakeSound) +
                    RegistryLine("nubrix.network.driver.null", fakes, CLSID_FakeNetDriver) +
                    RegistryLine("nubrix.network.manager.null", fakes, CLSID_FakeNetManager) +
                    RegistryLine("nubrix.graphics3d.missing", scratch.File("missing.so"),
                                 nxCLSID{0x7E570009, 0, 0, {0, 0, 0, 0, 0, 0, 0, 9}}));
  // Must be set before a test calls Initialize, which looks the driver classes up in this file.
  env.Set("NX_COM", scratch.File("nxCOM.cfg"));

  // Keeps the plug-in loaded across the system's lifetime, so its log outlives the drivers.
  fakeModule = dlopen(NX_TEST_FAKES, RTLD_NOW | RTLD_LOCAL);
  ASSERT_NE(nullptr, fakeModule) << dlerror();
  ClearPluginLog();

  SystemConfig = nullptr;
  SystemCloseDebugFile();
  SystemShutdownFlag = false;
  SystemLeaveLoopFlag = false;
  SystemSetClock(nullptr);
  // Kept so that TearDown can put back the handler that was set before the test.
  oldHandler = FatalErrorHandler;
  FatalErrorHandler = RecordingFatalHandler;
  fatalCalls.clear();
}

void SystemTest::TearDown() {
  FatalErrorHandler = oldHandler;
  delete SystemConfig;
  SystemConfig = nullptr;
  SystemCloseDebugFile();
  SystemSetClock(nullptr);
  SystemShutdownFlag = false;
  SystemLeaveLoopFlag = false;
  // Null when SetUp could not load the plug-in. TearDown runs even then.
  if (fakeModule) dlclose(fakeModule);
}

void SystemTest::SetConfig(const std::string& text) {
  scratch.Write("test.cfg", text);
  // Replaces an earlier configuration, so a test may call this once per case.
  delete SystemConfig;
  SystemConfig = new nxConfigFile(scratch.File("test.cfg").c_str(), ';');
}

std::string SystemTest::PluginLog() {
  auto log = reinterpret_cast<const char* (*)()>(dlsym(fakeModule, "FakePluginLog"));
  // Gives an empty log when the plug-in does not export the function.
  return log ? log() : "";
}

void SystemTest::ClearPluginLog() {
  auto clear = reinterpret_cast<void (*)()>(dlsym(fakeModule, "FakePluginClearLog"));
  if (clear) clear();
}
