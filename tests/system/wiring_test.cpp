// A program built on the system driver starts with the plug-ins the build registered.
#include "system_helpers.h"
#include "fakes/fakeplugin.h"
#include "system/comreg.h"

#include <cstdlib>
#include <fstream>
#include <sstream>

namespace {

using Wiring = SystemTest;

TEST_F(Wiring, ProgramStartsWithThePluginsOfTheBuildRegistry) {
  std::ifstream in(std::string(NX_BIN_DIR) + "/nxCOM.cfg");
  ASSERT_TRUE(in.good()) << "the build writes " << NX_BIN_DIR << "/nxCOM.cfg";
  std::stringstream text;
  text << in.rdbuf();
  std::string registry = text.str();
  // Until the build has a graphics driver of its own, the test plug-in stands in for it.
  const bool realGraphics = registry.find("nubrix.graphics3d.software =") != std::string::npos;
  if (!realGraphics) {
    char id[kGuidTextLength + 1];
    nxGUIDToText(CLSID_FakeGraphics, id, sizeof(id));
    registry += std::string("nubrix.graphics3d.software = ") + NX_TEST_FAKES + ":" + id + "\n";
  }
  scratch.Write("nxCOM.cfg", registry);
  env.Set("NX_HEADLESS", "1");

  SetConfig("[VideoDriver]\nWIDTH = 320\nHEIGHT = 240\n");
  TestSystem system;
  FakeEngineOptions engine;
  const char* argv[] = {"prog"};
  testing::internal::CaptureStdout();
  const bool ok = system.Initialize(1, argv, &engine);
  const std::string printed = testing::internal::GetCapturedStdout();
  ASSERT_TRUE(ok) << printed;
  EXPECT_TRUE(fatalCalls.empty()) << printed;

  // Each driver is the one the registry names for its class.
  const struct {
    const char* name;
    const nxCLSID& resolved;
    bool present;
  } drivers[] = {
      {"nubrix.graphics3d.software", systemGraphicsClassId, system.driver3D != nullptr},
      {"nubrix.sound.render.null", systemSoundClassId, system.SoundRender != nullptr},
      {"nubrix.network.driver.null", systemNetDriverClassId, system.NetDriver != nullptr},
      {"nubrix.network.manager.null", systemNetManagerClassId, system.NetManager != nullptr},
  };
  for (const auto& d : drivers) {
    nxCLSID id;
    ASSERT_EQ(kOk, nxComRegistry::ClassIdFromName(d.name, &id)) << d.name;
    EXPECT_TRUE(id == d.resolved) << d.name;
    EXPECT_TRUE(d.present) << d.name;
  }

  ASSERT_TRUE(system.Open("Wiring"));
  EXPECT_GT(system.FrameWidth, 0);
  EXPECT_GT(system.FrameHeight, 0);
  system.stopAfter = 3;
  system.Loop();
  EXPECT_EQ(3u, system.frames.size());
}

}  // namespace
