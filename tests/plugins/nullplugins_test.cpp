// The null plug-ins, loaded as programs load them: through the registry file the build wrote.
#include <gtest/gtest.h>

#include <unistd.h>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>

#include "system/comreg.h"
#include "system/iface/netdriver.h"
#include "system/iface/netmanager.h"
#include "system/iface/pluginfactory.h"
#include "system/iface/soundrender.h"
#include "system/iface/systeminterface.h"
#include "testkit/scratch.h"
#include "engine/fake_system.h"

namespace {

class NullPlugins : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_NE(nullptr, std::getenv("NX_COM"));
    nxComRegistry::Init();
  }
  void TearDown() override { nxComRegistry::Uninit(); }

  // The driver of a class, made through its plug-in's factory as the system makes it.
  template <class Driver>
  Driver* Create(const char* className, const nxIID& factoryIID, const nxIID& driverIID) {
    nxCLSID clsid;
    EXPECT_EQ(kOk, nxComRegistry::ClassIdFromName(className, &clsid)) << className;
    void* factory = nullptr;
    EXPECT_EQ(kOk, nxComRegistry::GetClassObject(clsid, 1, nullptr, factoryIID, &factory))
        << className;
    if (!factory) return nullptr;
    void* driver = nullptr;
    EXPECT_EQ(kOk,
              static_cast<nxPluginFactory*>(factory)->CreateDriver(driverIID, &system, &driver));
    static_cast<nxPluginFactory*>(factory)->Release();
    return static_cast<Driver*>(driver);
  }

  nxFakeSystem system;
};

// Opening, updating and closing it are what every headless program run does when no sound is
// configured; what the callers rely on beyond that is kept here.
TEST_F(NullPlugins, SoundRendererKeepsTheVolumeAndMakesNoSources) {
  nxSoundRender* const sound = Create<nxSoundRender>("nubrix.sound.render.null",
                                                     IID_nxSoundRenderFactory, IID_nxSoundRender);
  ASSERT_NE(nullptr, sound);
  EXPECT_EQ(1, system.references);
  // The console's volume command reads the volume back before it changes it.
  EXPECT_EQ(kOk, sound->SetVolume(0.25f));
  float volume = 0;
  EXPECT_EQ(kOk, sound->GetVolume(&volume));
  EXPECT_FLOAT_EQ(0.25f, volume);
  // Whatever the caller's pointer held, it gets no listener and no source to use.
  nxSoundListener* listener = reinterpret_cast<nxSoundListener*>(sound);
  EXPECT_EQ(kOk, sound->GetListener(&listener));
  EXPECT_EQ(nullptr, listener);
  nxSoundSource* source = reinterpret_cast<nxSoundSource*>(sound);
  sound->CreateSource(&source, nullptr);
  EXPECT_EQ(nullptr, source);

  void* other = nullptr;
  EXPECT_EQ(kENointerface, sound->QueryInterface(IID_nxNetDriver, &other));
  EXPECT_EQ(nullptr, other);
  EXPECT_EQ(0u, sound->Release());
  EXPECT_EQ(0, system.references);
}

TEST_F(NullPlugins, NetworkDriverFailsEveryEndpointOperation) {
  nxNetDriver* const net =
      Create<nxNetDriver>("nubrix.network.driver.null", IID_nxNetDriverFactory, IID_nxNetDriver);
  ASSERT_NE(nullptr, net);
  EXPECT_EQ(kOk, net->Open());
  nxNetEndpoint* endpoint = reinterpret_cast<nxNetEndpoint*>(net);
  EXPECT_EQ(kNetFailed, net->Spawn(&endpoint, 0));
  EXPECT_EQ(nullptr, endpoint);
  nxNetListenAddress listen = {};
  EXPECT_EQ(kNetFailed, net->SetListenState(nullptr, &listen));
  nxNetConnectAddress connect = {};
  EXPECT_EQ(kNetFailed, net->Connect(nullptr, &connect));
  char buffer[8];
  int length = sizeof(buffer);
  EXPECT_EQ(kNetFailed, net->Send(nullptr, length, buffer));
  EXPECT_EQ(kNetFailed, net->Receive(nullptr, &length, buffer));
  EXPECT_EQ(0, length);
  EXPECT_NE(0, net->GetLastError());
  EXPECT_EQ(kOk, net->Close());
  net->Release();
  EXPECT_EQ(0, system.references);
}

TEST_F(NullPlugins, NetworkManagerOpensAndCloses) {
  nxNetManager* const manager = Create<nxNetManager>("nubrix.network.manager.null",
                                                     IID_nxNetManagerFactory, IID_nxNetManager);
  ASSERT_NE(nullptr, manager);
  EXPECT_EQ(kOk, manager->Open());
  EXPECT_EQ(kOk, manager->Close());
  manager->Release();
  EXPECT_EQ(0, system.references);
}

TEST_F(NullPlugins, FactoryAnswersOnlyItsClassAndKind) {
  nxCLSID sound, net;
  ASSERT_EQ(kOk, nxComRegistry::ClassIdFromName("nubrix.sound.render.null", &sound));
  ASSERT_EQ(kOk, nxComRegistry::ClassIdFromName("nubrix.network.driver.null", &net));
  void* out = &out;
  // Another kind's factory id.
  EXPECT_EQ(kENointerface,
            nxComRegistry::GetClassObject(sound, 1, nullptr, IID_nxNetDriverFactory, &out));
  EXPECT_EQ(nullptr, out);

  // The class factory makes the driver without a system; the wrong interface makes nothing.
  void* driver = nullptr;
  ASSERT_EQ(kOk, nxComRegistry::CreateInstance(net, nullptr, 1, IID_nxNetDriver, &driver));
  ASSERT_NE(nullptr, driver);
  static_cast<nxNetDriver*>(driver)->Release();
  EXPECT_EQ(kENointerface,
            nxComRegistry::CreateInstance(net, nullptr, 1, IID_nxSoundRender, &driver));
  EXPECT_EQ(nullptr, driver);

  // The library's entry point refuses class ids it does not make.
  nxModuleHandle const module =
      LoadComponentLibrary((std::string(NX_BIN_DIR) + "/nxsoundnull.so").c_str()).module;
  ASSERT_NE(nullptr, module);
  const auto getClassObject = reinterpret_cast<nxDllGetClassObjectFunc>(
      GetComponentLibrarySymbol(module, "DllGetClassObject"));
  ASSERT_NE(nullptr, getClassObject);
  EXPECT_EQ(kEClassnotreg, getClassObject(net, IID_nxClassFactory, &out));
  EXPECT_EQ(nullptr, out);
  // Only the entry points leave the library.
  EXPECT_EQ(nullptr, GetComponentLibrarySymbol(module, "QueryInterfaceByTable"));
}

TEST(RegistryFile, NamesEveryPluginBuiltByAbsolutePath) {
  std::ifstream in(std::string(NX_BIN_DIR) + "/nxCOM.cfg");
  ASSERT_TRUE(in.good());
  std::string line;
  ASSERT_TRUE(std::getline(in, line));
  EXPECT_EQ("[registry.os2]", line);
  std::string names;
  std::set<std::string> libraries;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == ';') continue;
    const size_t equals = line.find(" = ");
    ASSERT_NE(std::string::npos, equals) << line;
    const std::string value = line.substr(equals + 3);
    const std::string library = value.substr(0, value.find(':'));
    EXPECT_EQ('/', library[0]) << line;
    EXPECT_EQ(0, access(library.c_str(), R_OK)) << library;
    names += line.substr(0, equals) + " ";
    libraries.insert(std::filesystem::path(library).filename().string());
  }
  for (const char* name :
       {"nubrix.sound.render.null", "nubrix.network.driver.null", "nubrix.network.manager.null"})
    EXPECT_NE(std::string::npos, names.find(std::string(name) + " ")) << name;
  // The plug-ins are the shared libraries of the build's bin folder.
  int plugins = 0;
  for (const auto& entry : std::filesystem::directory_iterator(NX_BIN_DIR)) {
    if (entry.path().extension() != ".so") continue;
    plugins++;
    EXPECT_EQ(1u, libraries.count(entry.path().filename().string())) << entry.path();
  }
  EXPECT_GE(plugins, 3);
}

// Calls a library's registration entry as the enrolling tool does: load, call, unload.
nxResult CallEntry(const std::string& library, const char* entry) {
  nxModuleHandle const module = LoadComponentLibrary(library.c_str()).module;
  if (!module) return kELibnotloaded;
  const auto call =
      reinterpret_cast<nxDllRegisterServerFunc>(GetComponentLibrarySymbol(module, entry));
  const nxResult result = call ? call() : kENoentrypoint;
  EXPECT_TRUE(UnloadComponentLibrary(module)) << entry;
  return result;
}

// Enrolling a plug-in: it writes its own key, with its absolute path, into the registry file
// that programs read, and takes it out again.
TEST(PluginRegistration, RegisterAndUnregisterServer) {
  nxtest::ScratchDir scratch;
  nxtest::EnvGuard env;
  const std::string file = scratch.File("nxCOM.cfg");
  env.Set("NX_COM", file);
  const std::string library = std::string(NX_BIN_DIR) + "/nxnetmanagernull.so";
  char resolved[4096];
  ASSERT_NE(nullptr, realpath(library.c_str(), resolved));

  ASSERT_EQ(kOk, CallEntry(library, "DllRegisterServer"));
  EXPECT_EQ(std::string("[registry.os2]\n; Null network manager\nnubrix.network.manager.null = ") +
                resolved + ":ca99ff9d-9a0a-4a63-88c8-9016618e5989\n",
            scratch.Read(file));
  // A program started now finds the driver through it.
  nxComRegistry::Init();
  nxCLSID clsid;
  ASSERT_EQ(kOk, nxComRegistry::ClassIdFromName("nubrix.network.manager.null", &clsid));
  void* factory = nullptr;
  EXPECT_EQ(kOk,
            nxComRegistry::GetClassObject(clsid, 1, nullptr, IID_nxNetManagerFactory, &factory));
  ASSERT_NE(nullptr, factory);
  static_cast<nxPluginFactory*>(factory)->Release();
  nxComRegistry::Uninit();

  ASSERT_EQ(kOk, CallEntry(library, "DllUnregisterServer"));
  EXPECT_EQ("[registry.os2]\n", scratch.Read(file));
}

}  // namespace
