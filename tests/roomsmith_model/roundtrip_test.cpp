// Every world the repository ships, through the editor and back: opened, saved, opened and
// saved again with the same text, and drawn by the engine from the world's start the same as
// the original, or else named in the warning the editor gives at the open.
#include <gtest/gtest.h>
#include <dirent.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "engine/camera.h"
#include "engine/globals.h"
#include "engine/headless_helpers.h"
#include "engine/sector.h"
#include "engine/world.h"
#include "loader/loader_helpers.h"
#include "loader/worldfile.h"
#include "roomsmith/model/editordocument.h"
#include "util/ziparchive.h"

namespace {

// The worlds of data/: the start world and whatever worlds/ holds, plain or in a level archive.
std::vector<std::string> DataWorlds() {
  std::vector<std::string> worlds = {"world"};
  const std::string folder = NX_SOURCE_DIR "/data/worlds";
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    const std::string name = entry.path().filename().string();
    const std::string ext = entry.path().extension().string();
    // A zip without a "world" member is a library (the one the worlds beside it name).
    const bool level = ext == ".zip" && nxZipArchive(entry.path().c_str()).FileExists("world");
    if (level || ext == ".txt") names.push_back(name);
  }
  std::sort(names.begin(), names.end());
  for (const std::string& name : names) worlds.push_back("worlds/" + name);
  return worlds;
}

std::string WorldText(const std::string& zip) {
  nxZipArchive archive(zip.c_str());
  size_t size = 0;
  char* const data = archive.Read("world", &size);
  const std::string text = data ? std::string(data, size) : std::string();
  delete[] data;
  return text;
}

class DataWorldsTest : public LoaderTest {
 protected:
  void SetUp() override {
    LoaderTest::SetUp();
    // A copy of data/, so that every world finds its textures and libraries where it does in
    // the repository, and the saves land beside it.
    std::filesystem::copy(NX_SOURCE_DIR "/data", scratch.File("data"),
                          std::filesystem::copy_options::recursive);
    ResetHeadlessRun();
    program.reset(new nxWorldFrameProgram());
    ASSERT_TRUE(OpenHeadless(program.get(), world, 160, 120, 32, "round trip"));
  }
  void TearDown() override {
    program.reset();
    SystemShutdownFlag = false;
    LoaderTest::TearDown();
  }

  // The file read into a fresh world bound to the program, lit without a cache; null when it
  // does not read.
  std::unique_ptr<nxWorld> Read(const std::string& file) {
    std::unique_ptr<nxWorld> loaded(new nxWorld());
    loaded->Initialize(&program->scfiSystem, program->driver3D, SystemConfig);
    loaded->Bind(&sys);
    fatalCalls = 0;
    if (!OpenWorldFile(loaded.get(), nullptr, file.c_str()) || fatalCalls) return nullptr;
    loaded->EnableLightingCache(false);
    testing::internal::CaptureStdout();
    loaded->Prepare(program->driver3D);
    testing::internal::GetCapturedStdout();
    return loaded;
  }

  // The frame from the start of the world, looking ahead and then turned half about.
  std::vector<nxRgb> FromStart(nxWorld* shown, const std::string& startSector, const nxVec3& eye) {
    std::vector<nxRgb> pixels;
    for (const float turn : {0.0f, 3.14159f}) {
      nxCamera camera;
      camera.SetSector(static_cast<nxSector*>(shown->sectors.FindByName(startSector.c_str())));
      camera.SetOrigin(eye);
      camera.RotateWorld(nxVec3(0, 1, 0), turn);
      program->world = shown;
      program->camera = &camera;
      program->DrawFrames();
      for (int y = 0; y < shown->options.FrameHeight; y++)
        for (int x = 0; x < shown->options.FrameWidth; x++) pixels.push_back(program->At(x, y));
    }
    program->world = nullptr;
    program->camera = nullptr;
    return pixels;
  }

  std::unique_ptr<nxWorldFrameProgram> program;
};

bool operator==(const nxRgb& a, const nxRgb& b) { return a.r == b.r && a.g == b.g && a.b == b.b; }

TEST_F(DataWorldsTest, EveryWorldSavesTheSameTextTwiceAndLooksTheSame) {
  const std::vector<std::string> worlds = DataWorlds();
  ASSERT_GT(worlds.size(), 4u);
  for (const std::string& relative : worlds) {
    SCOPED_TRACE(relative);
    // Each world is read from its own folder, which holds its images (a plain world finds them
    // there) and the standard library that worlds name.
    const std::string path = scratch.File("data/" + relative);
    const std::string folder = path.substr(0, path.rfind('/'));
    const std::string file = path.substr(path.rfind('/') + 1);
    std::filesystem::remove(folder + "/standard.zip");
    if (!std::filesystem::exists(folder + "/standard.zip"))
      std::filesystem::copy_file(scratch.File("data/libs/standard.zip"), folder + "/standard.zip");
    ASSERT_EQ(0, chdir(folder.c_str()));
    // Saved into new archives: one saved over keeps the members it had, such as the lightmap
    // settings (nubrx.cfg) of the level saved there before, which would then apply to this one.
    std::filesystem::remove("once.zip");
    std::filesystem::remove("twice.zip");
    // The editor's world is the current one, as in the editor; the worlds read below took its
    // place and are gone.
    world->Bind(&sys);

    nxEditorDocument first(world);
    first.SetFailurePause(0);
    ASSERT_TRUE(first.Open(file.c_str(), true)) << first.GetError() << sys.Text();
    const std::string warning = first.GetOpenWarning();
    ASSERT_TRUE(first.Save("once.zip", true)) << first.GetError();
    nxEditorDocument second(world);
    second.SetFailurePause(0);
    ASSERT_TRUE(second.Open("once.zip", true)) << second.GetError() << sys.Text();
    EXPECT_STREQ("", second.GetOpenWarning());
    ASSERT_TRUE(second.Save("twice.zip", true)) << second.GetError();
    const std::string once = WorldText("once.zip");
    EXPECT_FALSE(once.empty());
    EXPECT_EQ(once, WorldText("twice.zip"));

    std::unique_ptr<nxWorld> original = Read(file);
    ASSERT_TRUE(original) << sys.Text();
    const std::string start = original->GetStartSector() ? original->GetStartSector() : "";
    ASSERT_FALSE(start.empty());
    const nxVec3 eye(original->startX, original->startY, original->startZ);
    const std::vector<nxRgb> before = FromStart(original.get(), start, eye);
    original.reset();
    std::unique_ptr<nxWorld> saved = Read("once.zip");
    ASSERT_TRUE(saved) << sys.Text() << once;
    EXPECT_STREQ(start.c_str(), saved->GetStartSector());
    const std::vector<nxRgb> after = FromStart(saved.get(), start, eye);
    int different = 0;
    for (size_t i = 0; i < before.size(); i++) different += !(before[i] == after[i]);
    // What differs has to be named in the open's warning.
    if (different) {
      EXPECT_NE("", warning) << different << " pixels differ";
    }
    ASSERT_EQ(0, chdir(scratch.Path().c_str()));
  }
}

}  // namespace
