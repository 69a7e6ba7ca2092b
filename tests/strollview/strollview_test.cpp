// strollview end to end: the program run headless in a scratch copy of its data with a command
// script, and the application started in this process to feed it key events.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "apps/strollview/strollview.h"
#include "demokit/viewport.h"
#include "engine/camera.h"
#include "engine/polygon.h"
#include "engine/sector.h"
#include "engine/world.h"
#include "demokit/commandrunner.h"
#include "system/eventring.h"
#include "system/inputevent.h"
#include "system/system.h"
#include "testkit/scratch.h"
#include "strollview/strollview_data.h"
#include "util/cfgfile.h"
#include "util/ziparchive.h"

namespace {

using nxtest::ReadFile;

class StrollviewRun : public nxtest::ScratchTest {
 protected:
  void SetUp() override {
    nxtest::CopyDataFiles(scratch, nxtest::kStrollviewFiles);
    nxtest::RunHeadlessAndSilent(env, scratch);
  }

  // Runs the program in the scratch directory; its exit code, and what it printed in output.
  int Run(const std::string& arguments) {
    // Bounded: a run that waits for input it can never get must fail, not hang the suite.
    const std::string command = "timeout 120 '" NX_BIN_DIR "/strollview' " + arguments + " > '" +
                                scratch.File("output.txt") + "' 2>&1";
    const int status = std::system(command.c_str());
    output = scratch.Read("output.txt");
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

  int RunScript(const std::string& script, const std::string& arguments = "") {
    scratch.Write("test.exec", script);
    return Run("-nofps -exec test.exec " + arguments);
  }

  bool Printed(const std::string& text) const { return output.find(text) != std::string::npos; }

  // Each of the arguments, last on the command line, ends the run with 1 and its message before
  // the world is loaded.
  void ExpectRefused(const std::vector<std::pair<const char*, const char*>>& cases) {
    scratch.Write("quit.exec", "quit\n");
    for (const auto& [arguments, message] : cases) {
      EXPECT_EQ(1, Run("-exec quit.exec " + std::string(arguments))) << arguments << output;
      EXPECT_TRUE(Printed(message)) << arguments << "\n" << output;
      EXPECT_FALSE(Printed("Loading world")) << arguments << "\n" << output;
    }
  }

  std::string output;
};

uint16_t Word(const std::string& bytes, size_t at) {
  return uint16_t(uint8_t(bytes[at]) | uint8_t(bytes[at + 1]) << 8);
}

// The picture shrunk to 16 x 12 by averaging blocks, as RGB bytes, read by ImageMagick.
std::string Shrunk(const std::string& image) {
  const std::string out = image + ".rgb";
  const std::string command =
      "convert '" + image + "' -filter box -resize 16x12! -depth 8 'rgb:" + out + "' 2>/dev/null";
  if (std::system(command.c_str()) != 0) return "";
  return ReadFile(out);
}

// A room lit by its ambient light only, so that the picture does not change with the lighting
// of the shipped world.
void WriteGoldenWorld(nxtest::ScratchDir& scratch) {
  scratch.Write("golden.world",
                "WORLD 'golden' (\n"
                "  TEXTURES (TEXTURE 'stone4.gif' () TEXTURE 'mystone2.gif' ())\n"
                "  START ('box',0.5,0,-1.5)\n"
                "  ROOM 'box' (DIM (6,3,6) TEXTURE ('stone4.gif') FLOOR_TEXTURE ('mystone2.gif'))\n"
                ")\n");
}

// The largest difference of one channel of one averaged block from the golden picture of that
// room; 255 when the picture could not be read.
int WorstAgainstGolden(const std::string& image) {
  const std::string shot = Shrunk(image);
  const std::string golden = ReadFile(NX_SOURCE_DIR "/tests/data/strollview/golden.rgb");
  if (shot.size() != 16u * 12u * 3u || shot.size() != golden.size()) return 255;
  int worst = 0;
  for (size_t i = 0; i < shot.size(); i++)
    worst = std::max(worst, std::abs(int(uint8_t(shot[i])) - int(uint8_t(golden[i]))));
  return worst;
}

TEST_F(StrollviewRun, CaptureWritesTheFrameAsPcx) {
  WriteGoldenWorld(scratch);
  ASSERT_EQ(0, RunScript("capture\nquit\n", "golden.world")) << output;
  EXPECT_TRUE(Printed("Screenshot: nubrx00.pcx")) << output;
  const std::string pcx = scratch.Read("nubrx00.pcx");
  ASSERT_GT(pcx.size(), 128u + 769u);
  EXPECT_EQ(10, pcx[0]);  // manufacturer
  EXPECT_EQ(5, pcx[1]);   // version with a 256-colour palette
  EXPECT_EQ(1, pcx[2]);   // run-length coded
  EXPECT_EQ(8, pcx[3]);   // bits per pixel
  EXPECT_EQ(0, Word(pcx, 4));
  EXPECT_EQ(0, Word(pcx, 6));
  EXPECT_EQ(639, Word(pcx, 8));
  EXPECT_EQ(479, Word(pcx, 10));
  EXPECT_EQ(1, pcx[65]);                 // one plane
  EXPECT_EQ(640, Word(pcx, 66));         // bytes per line
  EXPECT_EQ(12, pcx[pcx.size() - 769]);  // the palette's marker

  // Averaged blocks forgive a pixel here and there, not a wrong wall, palette or camera.
  EXPECT_LE(WorstAgainstGolden(scratch.File("nubrx00.pcx")), 24);
}

// At 32 bits the screenshot keeps the frame's own colours: red, green and blue planes, and the
// same picture as the 8-bit one.
TEST_F(StrollviewRun, CaptureAtThirtyTwoBitsWritesColourPlanes) {
  WriteGoldenWorld(scratch);
  ASSERT_EQ(0, RunScript("capture\nquit\n", "-depth 32 golden.world")) << output;
  EXPECT_TRUE(Printed("Screenshot: nubrx00.pcx")) << output;
  const std::string pcx = scratch.Read("nubrx00.pcx");
  ASSERT_GT(pcx.size(), 128u + 3u * 640u * 480u - 1u);
  EXPECT_EQ(8, pcx[3]);  // bits per pixel and plane
  EXPECT_EQ(639, Word(pcx, 8));
  EXPECT_EQ(479, Word(pcx, 10));
  EXPECT_EQ(3, pcx[65]);
  EXPECT_EQ(640, Word(pcx, 66));

  EXPECT_LE(WorstAgainstGolden(scratch.File("nubrx00.pcx")), 24);
}

// The headless tour's screenshot at either depth is the same picture on every run: its frames
// step a fixed clock, and nothing else of the machine's enters the frame without the rate shown.
TEST_F(StrollviewRun, TheHeadlessTourShowsTheSameFrameOnEveryRun) {
  nxtest::CopyDataFiles(scratch, {"headless.exec"});
  for (const char* depth : {"8", "32"}) {
    std::string shots[2];
    for (std::string& shot : shots) {
      std::remove(scratch.File("nubrx00.pcx").c_str());
      ASSERT_EQ(0, Run(std::string("-nofps -depth ") + depth + " -exec headless.exec")) << output;
      EXPECT_TRUE(Printed("Screenshot: nubrx00.pcx")) << depth << "\n" << output;
      shot = scratch.Read("nubrx00.pcx");
    }
    EXPECT_GT(shots[0].size(), 128u) << depth;
    EXPECT_TRUE(shots[0] == shots[1]) << depth << " bits: the two screenshots differ";
  }
}

TEST_F(StrollviewRun, CaptureTakesTheNextFreeName) {
  scratch.Write("nubrx00.pcx", "taken");
  ASSERT_EQ(0, RunScript("capture\nquit\n")) << output;
  EXPECT_EQ("taken", scratch.Read("nubrx00.pcx"));
  EXPECT_TRUE(scratch.Exists("nubrx01.pcx"));
}

TEST_F(StrollviewRun, CoordsaveAndDumpvisWriteTheirFiles) {
  ASSERT_EQ(0, RunScript("i_forward 0,1\nrotate_right 1\ncoordsave\ndumpvis\nquit\n")) << output;
  const std::string coord = scratch.Read("coord");
  EXPECT_NE(std::string::npos, coord.find("hall")) << coord;
  EXPECT_NE(std::string::npos, coord.find("Head=(")) << coord;
  const std::string debug = scratch.Read("debug.txt");
  EXPECT_NE(std::string::npos, debug.find("BEGIN Sector 'hall'")) << debug.substr(0, 2000);
  EXPECT_NE(std::string::npos, debug.find("EXIT Sector 'hall'"));
  EXPECT_NE(std::string::npos, debug.find("Polygon 'hall/"));
  EXPECT_NE(std::string::npos, debug.find("Polygon has a portal."));
}

// The position line of a coord file.
nxVec3 SavedPosition(const std::string& coord) {
  nxVec3 p(0, 0, 0);
  if (std::sscanf(coord.c_str(), "%f %f %f", &p.x, &p.y, &p.z) != 3) p = nxVec3(1e9f, 1e9f, 1e9f);
  return p;
}

TEST_F(StrollviewRun, WalkerWalksUpToTheWallAndStops) {
  // Strafing left from the start towards the hall's west wall, 4 units away; the lines after
  // the first only let frames pass, 25 ms of the script's clock each: 10 s of walking.
  std::string script = "strafe_left 1\n";
  for (int i = 0; i < 400; i++) script += "cls\n";
  ASSERT_EQ(0, RunScript(script + "coordsave\nquit\n", "-mode 160x120")) << output;
  const std::string coord = scratch.Read("coord");
  ASSERT_NE(std::string::npos, coord.find("hall")) << coord;
  float x = 0, y = 0, z = 0;
  ASSERT_EQ(3, std::sscanf(coord.c_str(), "%f %f %f", &x, &y, &z)) << coord;
  EXPECT_LT(x, -0.5f) << coord;
  // The body is 0.5 wide: its middle stays 0.25 off the wall.
  EXPECT_GE(x, -4 + 0.25f - 1e-3f) << coord;
  EXPECT_NEAR(1.09f, y, 1e-3f) << coord;
}

// Walking forward held for 40 lines of a script, then ten to come to a stop, and the place the
// walk ended saved in "coord".
std::string HeldForwardScript() {
  std::string script = "step_forward 1\n";
  for (int i = 0; i < 40; i++) script += "\n";
  return script + "step_forward 0\n\n\n\n\n\n\n\n\n\n\ncoordsave\nquit\n";
}

// A script steps a clock of fixed frames: a key held for 40 lines walks the same distance on
// every run, however fast or slow the frames come.
TEST_F(StrollviewRun, AHeldKeyWalksTheSameDistanceOnEveryRun) {
  const std::string script = HeldForwardScript();
  ASSERT_EQ(0, RunScript(script, "-mode 160x120")) << output;
  const std::string first = scratch.Read("coord");
  ASSERT_EQ(0, RunScript(script, "-mode 160x120")) << output;
  EXPECT_EQ(first, scratch.Read("coord"));
  // From z = -2 towards the stairs in the north, a good way in one second.
  const nxVec3 p = SavedPosition(first);
  EXPECT_NEAR(0, p.x, 1e-3f) << first;
  EXPECT_GT(p.z, -1.0f) << first;
}

// A number in the configuration that is not wholly one is named with its key and file, and the
// default is used: the walk goes as far as with the shipped settings, where a "nan" speed stood
// still and "0x10" took the lightmaps' grid as 0.
TEST_F(StrollviewRun, ConfigurationValuesThatAreNoNumbersAreNamedAndTheDefaultsUsed) {
  const std::string script = HeldForwardScript();
  ASSERT_EQ(0, RunScript(script, "-mode 160x120")) << output;
  const std::string shipped = scratch.Read("coord");

  std::string config = scratch.Read("nubrx.cfg");
  const auto replace = [&config](const std::string& from, const std::string& to) {
    const size_t at = config.find(from);
    ASSERT_NE(std::string::npos, at) << from;
    config.replace(at, from.size(), to);
  };
  replace("WALKMAXSPEED=0.1\n", "WALKMAXSPEED=nan\n");
  replace("WALKACCELERATE=0.007\n", "WALKACCELERATE=0x1p-7\n");
  replace("LIGHTMAP_SIZE=16\n", "LIGHTMAP_SIZE=0x10\n");
  config += "\n[SimpleConsole]\nCONBG=0,0,blue\n";
  scratch.Write("nubrx.cfg", config);
  ASSERT_EQ(0, RunScript(script, "-mode 160x120")) << output;
  EXPECT_EQ(shipped, scratch.Read("coord")) << output;
  for (const char* said :
       {"Value 'nan' of [CD] WALKMAXSPEED in 'nubrx.cfg' is not a finite decimal number; 0.1 is "
        "used instead!",
        "Value '0x1p-7' of [CD] WALKACCELERATE in 'nubrx.cfg' is not a finite decimal number; "
        "0.007 is used instead!",
        "Value '0x10' of [TextureMapper] LIGHTMAP_SIZE in 'nubrx.cfg' is not a whole number; 16 "
        "is used instead!",
        "Value '0,0,blue' of [SimpleConsole] CONBG is not a colour 'red,green,blue'; 0,0,0 is "
        "used instead!",
        "Lightmap grid size = 16x16."})
    EXPECT_TRUE(Printed(said)) << said << "\n" << output;
}

// The tour scripts/run.sh takes without a display walks and turns before its screenshot, and
// tells where the screenshot went and how fast the frames came.
TEST_F(StrollviewRun, TheHeadlessTourWalksAwayFromTheStart) {
  nxtest::CopyDataFiles(scratch, {"headless.exec"});
  ASSERT_EQ(0, Run("-exec headless.exec")) << output;
  EXPECT_TRUE(Printed("Screenshot: nubrx00.pcx")) << output;
  EXPECT_TRUE(Printed("secs to render 100 frames: ")) << output;
  const std::string coord = scratch.Read("coord");
  const nxVec3 p = SavedPosition(coord);
  EXPECT_GT(std::hypot(p.x - 0, p.z - -2), 2.0f) << coord;
  EXPECT_EQ(std::string::npos, coord.find("Head=(0,0,0)")) << "the tour turns\n" << coord;
}

// Without a display nothing but a script can end the run: it ends with its script.
TEST_F(StrollviewRun, AHeadlessRunEndsWithItsScript) {
  ASSERT_EQ(0, RunScript("capture\n")) << output;
  EXPECT_TRUE(scratch.Exists("nubrx00.pcx"));
  EXPECT_TRUE(Printed("The script has ended, and so does the run.")) << output;
  EXPECT_TRUE(Printed("Cleaning up...")) << output;
}

TEST_F(StrollviewRun, MapShowsTheVisiblePolygonsAsLines) {
  // The map camera stands at the world's origin looking north, the eye at the hall's floor: the
  // walls, doors and stairs the walker sees all lie at or above the middle row of the frame,
  // and nothing below it.
  ASSERT_EQ(0, RunScript("map on\ncapture\nquit\n")) << output;
  const std::string shot = Shrunk(scratch.File("nubrx00.pcx"));
  ASSERT_EQ(16u * 12u * 3u, shot.size());
  const auto bright = [&](int row) {
    int lit = 0;
    for (int x = 0; x < 16; x++)
      for (int c = 0; c < 3; c++) lit = std::max(lit, int(uint8_t(shot[(row * 16 + x) * 3 + c])));
    return lit;
  };
  int upper = 0;
  for (int row = 0; row < 6; row++) upper = std::max(upper, bright(row));
  EXPECT_GT(upper, 8);
  for (int row = 8; row < 12; row++) EXPECT_EQ(0, bright(row)) << "row " << row;
}

TEST_F(StrollviewRun, HugeRoomPrintsItsSeedAndPolygonCount) {
  ASSERT_EQ(0, RunScript("capture\nquit\n", "-huge -mode 160x120")) << output;
  // The room is lit: its lights reach only corners of it, the ambient light the rest.
  const std::string shot = Shrunk(scratch.File("nubrx00.pcx"));
  ASSERT_EQ(16u * 12u * 3u, shot.size()) << output;
  long sum = 0;
  for (const char c : shot) sum += uint8_t(c);
  EXPECT_GT(sum / long(shot.size()), 40) << "mean level of the huge room's frame";
  EXPECT_TRUE(Printed("Used seed 1654594509.\n")) << output;
  int polygons = 0, inThing = 0, inSector = 0, total = 0;
  const size_t at = output.find("Number of polygons: ");
  ASSERT_NE(std::string::npos, at) << output;
  ASSERT_EQ(1, std::sscanf(output.c_str() + at, "Number of polygons: %d", &polygons));
  // 1200 wall triangles, 64 in the platform, 90 in each pillar, about one pillar in four of
  // the 625 places.
  EXPECT_EQ(0, (polygons - 1264) % 90) << polygons;
  EXPECT_GT((polygons - 1264) / 90, 100);
  EXPECT_LT((polygons - 1264) / 90, 220);
  const size_t bsp = output.find("Number of polygons (after BSP): ");
  ASSERT_NE(std::string::npos, bsp) << output;
  ASSERT_EQ(3, std::sscanf(output.c_str() + bsp, "Number of polygons (after BSP): %d+%d=%d",
                           &inThing, &inSector, &total));
  EXPECT_EQ(1200, inSector);
  EXPECT_EQ(inThing + inSector, total);
  EXPECT_GE(inThing, polygons - 1200);  // splitting only adds parts
}

// The start world shows the engine: the loader's summary counts its things, sprite and curve,
// and a tour to the urn under the lamp activates it, which makes the lamp flicker.
TEST_F(StrollviewRun, StartWorldTourActivatesTheFlickeringLamp) {
  std::string tour = "capture\ncoordset hall,2.3,1.1,0.4\nfacenorth\ncls\ncapture\nactivate\n";
  // The lamp's script changes the colour after 7 frames, then after 4 and 9 more: the pictures
  // are taken in the second and the third colour.
  for (int i = 0; i < 9; i++) tour += "cls\n";
  tour += "capture\n";
  for (int i = 0; i < 5; i++) tour += "cls\n";
  ASSERT_EQ(0, RunScript(tour + "capture\nquit\n", "-mode 160x120")) << output;

  int sectors = 0, things = 0, sprites = 0, curves = 0, lights = 0;
  const size_t at = output.find(" sectors, ");
  ASSERT_NE(std::string::npos, at) << output;
  ASSERT_EQ(5, std::sscanf(output.c_str() + output.rfind('\n', at) + 1,
                           " %d sectors, %d things, %d sprites, \n %d curves and %d lights.",
                           &sectors, &things, &sprites, &curves, &lights))
      << output;
  EXPECT_GE(things, 3);
  EXPECT_GE(sprites, 1);
  EXPECT_GE(curves, 1);
  EXPECT_GE(lights, 6);
  EXPECT_TRUE(Printed("in set 'urn1'")) << output;

  const auto level = [&](const char* name) {
    const std::string shot = Shrunk(scratch.File(name));
    EXPECT_EQ(16u * 12u * 3u, shot.size()) << name;
    long sum = 0;
    for (const char c : shot) sum += uint8_t(c);
    return sum;
  };
  const long before = level("nubrx01.pcx"), dim = level("nubrx02.pcx"),
             bright = level("nubrx03.pcx");
  EXPECT_GT(before, dim + dim / 33) << "the lamp dims";
  EXPECT_GT(bright, dim + dim / 33) << "the lamp brightens again";
}

// Plain world files run from one folder share its "precalc.zip". Two rooms of the same names lit
// in other colours: each shows its own light, and lights anew only when the other ran between.
TEST_F(StrollviewRun, WorldFilesInOneFolderNeverReadEachOthersLightmaps) {
  const auto world = [](const char* colour) {
    return std::string(
               "WORLD 'lit' (\n"
               "  TEXTURES (TEXTURE 'stone4.gif' () TEXTURE 'mystone2.gif' ())\n"
               "  START ('box',0.5,0,-1.5)\n"
               "  ROOM 'box' (DIM (6,3,6) TEXTURE ('stone4.gif')\n"
               "    FLOOR_TEXTURE ('mystone2.gif') LIGHT (0,1.5,1:6,") +
           colour + ",0))\n)\n";
  };
  scratch.Write("red.world", world("1,0.1,0.1"));
  scratch.Write("blue.world", world("0.1,0.1,1"));
  // The picture of a world and whether its run lit it.
  const auto run = [&](const char* name) {
    std::remove(scratch.File("nubrx00.pcx").c_str());
    EXPECT_EQ(0, RunScript("capture\nquit\n", name)) << output;
    return std::make_pair(Shrunk(scratch.File("nubrx00.pcx")),
                          Printed("Recalculation of lightmaps forced"));
  };
  const auto redness = [](const std::string& shot) {
    long red = 0, blue = 0;
    for (size_t i = 0; i + 2 < shot.size(); i += 3) {
      red += uint8_t(shot[i]);
      blue += uint8_t(shot[i + 2]);
    }
    return red - blue;
  };
  const auto red = run("red.world");
  EXPECT_TRUE(red.second) << "a new cache";
  ASSERT_EQ(16u * 12u * 3u, red.first.size()) << output;
  EXPECT_GT(redness(red.first), 0);

  const auto blue = run("blue.world");
  EXPECT_TRUE(blue.second);
  EXPECT_TRUE(Printed("(reason: lightmaps in the cache are of another world)")) << output;
  EXPECT_LT(redness(blue.first), 0) << "blue.world drawn with red.world's lightmaps";

  const auto blueAgain = run("blue.world");
  EXPECT_FALSE(blueAgain.second) << output;
  EXPECT_EQ(blue.first, blueAgain.first) << "the cache holds what the lighting pass made";

  const auto redAgain = run("red.world");
  EXPECT_TRUE(redAgain.second) << output;
  EXPECT_EQ(red.first, redAgain.first);
}

// The worlds shipped in data/worlds: plain world files and zip levels (a zip without a "world"
// member is a library).
std::vector<std::string> ShippedWorlds() {
  std::vector<std::string> worlds;
  for (const auto& entry : std::filesystem::directory_iterator(NX_SOURCE_DIR "/data/worlds")) {
    const std::string name = entry.path().filename().string();
    const std::string type = entry.path().extension().string();
    if (type == ".txt") worlds.push_back(name);
    if (type == ".zip" && nxZipArchive(entry.path().c_str()).FileExists("world"))
      worlds.push_back(name);
  }
  std::sort(worlds.begin(), worlds.end());
  return worlds;
}

// Every shipped world opens as the README runs it (from data/, named by its path), finds its
// textures, library and models, and shows a picture of more than one colour. A level carries its
// lightmaps: the run reads them and leaves the level's file as it was.
TEST_F(StrollviewRun, EveryShippedWorldOpensAndShowsItself) {
  const std::vector<std::string> worlds = ShippedWorlds();
  ASSERT_GE(worlds.size(), 9u);
  std::filesystem::create_directory(scratch.File("worlds"));
  for (const auto& entry : std::filesystem::directory_iterator(NX_SOURCE_DIR "/data/worlds"))
    scratch.Write("worlds/" + entry.path().filename().string(), ReadFile(entry.path()));
  std::vector<std::string> paths = {"world"};
  for (const std::string& world : worlds) paths.push_back("worlds/" + world);
  for (const std::string& path : paths) {
    SCOPED_TRACE(path);
    std::remove(scratch.File("nubrx00.pcx").c_str());
    ASSERT_EQ(0, RunScript("capture\nquit\n", "-mode 160x120 " + path)) << output;
    for (const char* complaint : {"Can't", "Couldn't", "Could not", "rror", "not found"})
      EXPECT_FALSE(Printed(complaint)) << output;
    const std::string shot = Shrunk(scratch.File("nubrx00.pcx"));
    ASSERT_EQ(16u * 12u * 3u, shot.size()) << output;
    std::set<std::string> colours;
    for (size_t i = 0; i < shot.size(); i += 3) colours.insert(shot.substr(i, 3));
    EXPECT_GT(colours.size(), 8u);
    if (path.size() > 4 && path.compare(path.size() - 4, 4, ".zip") == 0) {
      EXPECT_FALSE(Printed("Recalculation of lightmaps forced")) << output;
      EXPECT_TRUE(scratch.Read(path) == ReadFile(NX_SOURCE_DIR "/data/" + path))
          << path << " was rewritten";
    }
    if (path == "worlds/sample.zip") {
      // Through the door in the hall's north wall the annex's floor lies below the middle of
      // the frame, wood lit by the ambient light: not black.
      for (int row = 7; row <= 9; row++)
        for (int column = 5; column <= 7; column++) {
          int level = 0;
          for (int c = 0; c < 3; c++)
            level = std::max(level, int(uint8_t(shot[(row * 16 + column) * 3 + c])));
          EXPECT_GT(level, 24) << "row " << row << " column " << column;
        }
    }
  }
}

TEST_F(StrollviewRun, CoordloadRestoresPositionAndHead) {
  ASSERT_EQ(0, RunScript("i_forward 0,1\ncoordsave\nquit\n")) << output;
  const std::string saved = scratch.Read("coord");
  ASSERT_EQ(0, RunScript("coordload\ncoordsave\nquit\n")) << output;
  EXPECT_EQ(saved, scratch.Read("coord"));
}

TEST_F(StrollviewRun, HelpListsTheOptions) {
  ASSERT_EQ(0, Run("-clear -help")) << output;
  for (const char* line :
       {"-exec <filename>   execute given script at startup",
        "clear display every frame (default 'clear')", "statistics (default 'nostats')",
        "(default 'fps')", "collision detection system (default 'colldet')", "-infinite", "-huge",
        "-bots", "load world file from <filename> (default 'world')"})
    EXPECT_TRUE(Printed(line)) << line << "\n" << output;
}

TEST_F(StrollviewRun, StartFailuresExitOneWithAMessage) {
  scratch.Write("quit.exec", "quit\n");
  const struct {
    std::string arguments;
    const char* message;
  } kCases[] = {
      {"-exec quit.exec nosuchworld", "nosuchworld"},
      {std::string(120, 'w'), "World file name is longer than 99 characters!"},
      {"-nosuchoption", "Unknown commandline parameter '-nosuchoption'!"},
      // Each of these would wait for ever for input it can never get.
      {"-exec nosuch.exec", "Could not open script file 'nosuch.exec'!"},
      {"-exec .", "Script file '.' is a folder, not a file!"},
      {"-exec", "-exec needs the name of a script file!"},
      {"", "No display to show the world in, and no script to run"},
  };
  for (const auto& c : kCases) {
    EXPECT_EQ(1, Run(c.arguments)) << c.arguments << "\n" << output;
    EXPECT_TRUE(Printed(c.message)) << c.arguments << "\n" << output;
  }
  // Without a display and a script the run ends before the world is loaded and lit.
  EXPECT_FALSE(Printed("Loading world")) << output;
}

// A value an option cannot take ends the run before anything is loaded, as a bad -mode does;
// values it can take start it.
TEST_F(StrollviewRun, BadOptionValuesExitOneWithAMessage) {
  ExpectRefused({
      {"-mode 0x0", "Mode '0x0' unknown"},
      {"-winsize -5,-5", "Window size '-5,-5' unknown"},
      {"-winsize abc", "Window size 'abc' unknown"},
      {"-winsize 0,0", "Window size '0,0' unknown"},
      {"-winsize 99999,99999", "Window size '99999,99999' unknown"},
      {"-winpos abc", "Window position 'abc' unknown"},
      {"-fov -3", "Value '-3' of '-fov' is out of the option's range"},
      {"-fov abc", "Value 'abc' of '-fov' unknown: give a whole number"},
      {"-cosfact x", "Value 'x' of '-cosfact' unknown: give a number"},
  });
  EXPECT_EQ(0, RunScript("fov\nquit\n", "-winsize 800,600 -winpos 0,100 -fov 300 -cosfact 0.25"))
      << output;
  EXPECT_TRUE(Printed("Current fov is 300.000000")) << output;
}

// An option that comes last without the value it takes is refused as a bad value is.
TEST_F(StrollviewRun, OptionsWithoutTheirValueExitOneWithAMessage) {
  ExpectRefused({
      {"-mode", "Option '-mode' needs a value!"},
      {"-depth", "Option '-depth' needs a value!"},
      {"-winsize", "Option '-winsize' needs a value!"},
      {"-winpos", "Option '-winpos' needs a value!"},
      {"-fov", "Option '-fov' needs a value!"},
      {"-mipmap", "Option '-mipmap' needs a value!"},
      {"-cosfact", "Option '-cosfact' needs a value!"},
      {"-REFLECT", "Option '-REFLECT' needs a value!"},
      {"-driver", "Option '-driver' needs a value!"},
  });
}

// Values outside an option's range are refused; the ends of the ranges are taken.
TEST_F(StrollviewRun, OptionValuesOutsideTheirRangeExitOneWithAMessage) {
  ExpectRefused({
      {"-mipmap 9", "Value '9' of '-mipmap' is out of the option's range"},
      {"-mipmap -1", "Value '-1' of '-mipmap' is out of the option's range"},
      {"-fov 2147483647", "Value '2147483647' of '-fov' is out of the option's range"},
      {"-fov 2001", "Value '2001' of '-fov' is out of the option's range"},
      {"-cosfact 1e30", "Value '1e30' of '-cosfact' is out of the option's range"},
      {"-cosfact -1.5", "Value '-1.5' of '-cosfact' is out of the option's range"},
      {"-reflect -5", "Value '-5' of '-reflect' is out of the option's range"},
      {"-reflect 9", "Value '9' of '-reflect' is out of the option's range"},
  });
  EXPECT_EQ(0, RunScript("fov\nmipmap\ncosfact\nquit\n",
                         "-fov 2000 -cosfact -1 -reflect 0 -mipmap 4 -driver software"))
      << output;
  EXPECT_TRUE(Printed("Current fov is 2000.000000")) << output;
  EXPECT_TRUE(Printed("Current mipmapping is 3")) << output;  // level 4 is the fifth name
  EXPECT_TRUE(Printed("Current cosinus factor is -1.000000")) << output;
  EXPECT_TRUE(Printed("Maximum number of visits per sector = 0.")) << output;
}

// Pseudo-radiosity costs many times more for each visit of a sector by a light: a costly
// number of visits says so, and the lighting pass shows that it moves while a light shines.
TEST_F(StrollviewRun, RadiositySaysWhatItCostsAndShowsItMoves) {
  scratch.Write("box.world",
                "WORLD 'box' (\n"
                "  TEXTURES (TEXTURE 'stone4.gif' ())\n"
                "  START ('box',0,0,0)\n"
                "  ROOM 'box' (DIM (4,3,4) TEXTURE ('stone4.gif'))\n"
                ")\n");
  // Without lights the warning costs nothing.
  const char* const warning = "lighting may take minutes with 4 visits, and hours with more.";
  ASSERT_EQ(0, RunScript("quit\n", "-rad -reflect 4 box.world")) << output;
  EXPECT_TRUE(Printed(warning)) << output;
  ASSERT_EQ(0, RunScript("quit\n", "-rad -reflect 3 box.world")) << output;
  EXPECT_FALSE(Printed(warning)) << output;
  EXPECT_TRUE(Printed("Maximum number of visits per sector = 3.")) << output;

  // The start world's six lights with two visits: the pulse turns many times for each light.
  ASSERT_EQ(0, RunScript("quit\n", "-rad -reflect 2")) << output;
  const size_t from = output.find("Shining lights");
  const size_t to = output.find("Caching lightmaps");
  ASSERT_LT(from, to) << output;
  const std::string shining = output.substr(from, to - from);
  const long turns = std::count(shining.begin(), shining.end(), '\b');
  EXPECT_GT(turns, 2 * 6) << shining;
}

// A setting given a word that is not yes or no keeps its value, and a size that is refused is
// not said to be set.
TEST_F(StrollviewRun, RefusedSettingValuesLeaveTheSettingAsItWas) {
  const struct {
    const char* lines;
    const char* shown;
  } kCases[] = {
      {"lighting maybe\nlighting\n", "Current lighting is on"},
      {"portals 2\nportals\n", "Current portals is on"},
      {"fclear on\nfclear abc\nfclear\n", "Current fclear is on"},
      {"console on\nconsole maybe\nconsole\n", "Current console is on"},
      {"subcache 3\nsubcache\n", "Current subcache is 32"},
  };
  for (const auto& c : kCases) {
    ASSERT_EQ(0, RunScript(std::string(c.lines) + "quit\n")) << c.lines << output;
    EXPECT_TRUE(Printed(c.shown)) << c.lines << output;
    EXPECT_FALSE(Printed("Set lighting off") || Printed("Set portals off") ||
                 Printed("Set fclear off") || Printed("Set console off") ||
                 Printed("Set subcache to 3"))
        << c.lines << output;
  }
  EXPECT_TRUE(Printed("Expected a power of two or else zero to disable this feature!")) << output;
}

// A script line that is not a command is reported with the script's name and line, as the
// console reports it; a command that refused its argument has said why, and its line is
// reported as refused, not as unknown.
TEST_F(StrollviewRun, UnknownCommandsInScriptsAreReportedWithTheirLine) {
  const std::string autoexec = scratch.Read("autoexec.cfg") + "bind x frobnicate\nnosuchbind\n";
  scratch.Write("autoexec.cfg", autoexec);
  const long lines = std::count(autoexec.begin(), autoexec.end(), '\n');
  ASSERT_EQ(0, RunScript("lod\nfrobnicate 3\n\n; nosuch\nnosuch\ncoordset\nCOORDSET x\n"
                         "s_fog red\nquit\n"))
      << output;
  EXPECT_TRUE(Printed("Unknown command in test.exec line 2: frobnicate 3\n")) << output;
  EXPECT_TRUE(Printed("Unknown command in test.exec line 5: nosuch\n")) << output;
  EXPECT_TRUE(
      Printed("Unknown command in autoexec.cfg line " + std::to_string(lines) + ": nosuchbind\n"))
      << output;
  // A general command and one of the demo's own.
  EXPECT_TRUE(Printed("Expected argument!\nCommand refused in test.exec line 6: coordset\n"))
      << output;
  EXPECT_TRUE(
      Printed("Expected sector,x,y,z. Got something else!\n"
              "Command refused in test.exec line 7: COORDSET x\n"))
      << output;
  EXPECT_TRUE(
      Printed("Expected r,g,b,density. Got something else!\n"
              "Command refused in test.exec line 8: s_fog red\n"))
      << output;
  EXPECT_FALSE(Printed("Unknown command in test.exec line 6")) << output;
  EXPECT_FALSE(Printed("Unknown command in test.exec line 7")) << output;
  EXPECT_FALSE(Printed("Unknown command in test.exec line 8")) << output;
}

// The help shows the window options' values and the field of view that a run gets.
TEST_F(StrollviewRun, HelpShowsTheValuesARunGets) {
  ASSERT_EQ(0, RunScript("fov\nquit\n")) << output;
  EXPECT_TRUE(Printed("Current fov is 480.000000")) << output;
  ASSERT_EQ(0, Run("-help")) << output;
  EXPECT_TRUE(Printed("  -fov <val>         Field of Vision (480)\n")) << output;
  EXPECT_TRUE(Printed("  -winpos <x>,<y>    set window position in percent of screen")) << output;
  ASSERT_EQ(0, Run("-mode 320x200 -help")) << output;
  EXPECT_TRUE(Printed("  -fov <val>         Field of Vision (200)\n")) << output;
}

TEST_F(StrollviewRun, WorldWithoutItsStartSector) {
  std::string world = scratch.Read("world");
  world.replace(world.find("START ('hall'"), 13, "START ('nowhere'");
  scratch.Write("world", world);
  EXPECT_EQ(1, RunScript("quit\n")) << output;
  EXPECT_TRUE(Printed("World file does not contain a room called 'nowhere'")) << output;
}

TEST_F(StrollviewRun, SoundsPlayThroughTheSdlRenderer) {
  std::string script = "snd_play boom.wav\nsnd_play nosuch.wav\n";
  script += "perftest\nperftest\nquit\n";
  ASSERT_EQ(0, RunScript(script)) << output;
  EXPECT_TRUE(Printed("Sound 'nosuch.wav' not found!")) << output;
  EXPECT_FALSE(Printed("Sound 'boom.wav' not found!")) << output;
  const std::string audio = scratch.Read("audio.raw");
  ASSERT_FALSE(audio.empty());
  // The device takes silence between the sounds; the sounds leave thousands of non-zero bytes.
  size_t loud = 0;
  for (const char c : audio)
    if (c != 0) loud++;
  EXPECT_GT(loud, 10000u) << audio.size() << " bytes";
}

TEST_F(StrollviewRun, PerftestReportsFramesPerSecond) {
  ASSERT_EQ(0, RunScript("perftest\nquit\n")) << output;
  EXPECT_TRUE(Printed("secs to render 100 frames: ")) << output;
  EXPECT_TRUE(Printed(" fps")) << output;
}

// A real window on a virtual display: F12 and Esc typed into it take a screenshot and quit
// through the bindings of autoexec.cfg.
TEST_F(StrollviewRun, KeysTypedIntoTheWindowFollowTheBindings) {
  env.UseRealWindow();
  env.Set("SDL_AUDIODRIVER", "dummy");
  // The start-up ends with its line of dashes; the keys go in after it, each once the program
  // has shown what the one before did.
  scratch.Write("keys.sh", std::string(nxtest::kShellWaitFunctions) +
                               "'" NX_BIN_DIR
                               "/strollview' -nofps >out.txt 2>&1 & pid=$!\n"
                               "findwindow '^Nubrix$'\n"
                               "waitfor 'printed out.txt ---------------'\n"
                               "timeout 60 xdotool windowfocus --sync $w key F12\n"
                               "waitfor '[ -s nubrx00.pcx ]'\n"
                               "timeout 60 xdotool windowfocus --sync $w key Escape\n"
                               "wait $pid; status=$?\n"
                               "cat out.txt\n"
                               "exit $status\n");
  const std::string command = "timeout 280 '" + std::string(nxtest::kXrun) + "' sh keys.sh > '" +
                              scratch.File("output.txt") + "' 2>&1";
  const int status = std::system(command.c_str());
  output = scratch.Read("output.txt");
  ASSERT_TRUE(WIFEXITED(status)) << output;
  EXPECT_EQ(0, WEXITSTATUS(status)) << output;
  EXPECT_TRUE(Printed("Cleaning up...")) << output;
  EXPECT_TRUE(scratch.Exists("nubrx00.pcx")) << output;
}

// The application in this process, started headless on the scratch data, so that key events
// can be put into its queue.
class StrollviewKeys : public StrollviewRun {
 protected:
  void SetUp() override {
    StrollviewRun::SetUp();
    scratch.Write("autoexec.cfg", "");
    SystemCloseDebugFile();  // the next message opens debug.txt here
    SystemShutdownFlag = false;
    SystemLeaveLoopFlag = false;
    StartApp(WorldFile());
  }
  virtual const char* WorldFile() { return nullptr; }
  // Starts the application on the world file, or on the shipped world when null.
  void StartApp(const char* worldFile) {
    app = new Strollview();
    strollviewApp = app;
    SystemConfig = new nxConfigFile("nubrx.cfg", ';');
    const char* argv[] = {"strollview", "-nofps", "-mode", "160x120", worldFile};
    started = app->Start(worldFile ? 5 : 4, argv);
  }
  void TearDown() override {
    app->FreeBindings();
    delete app;
    strollviewApp = nullptr;
    delete SystemConfig;
    SystemConfig = nullptr;
  }

  void Key(bool down, int key, int modifiers = 0) {
    app->eventQueue->Put(
        new nxInputEvent(SystemGetTime(), down ? kEvKeyDown : kEvKeyUp, key, modifiers));
    app->NextFrame(0, SystemGetTime());
  }

  Strollview* app = nullptr;
  bool started = false;
};

TEST_F(StrollviewKeys, BoundKeysPerformTheirCommands) {
  ASSERT_TRUE(started);
  app->commandRunner.PerformLine("bind x fclear on");
  app->commandRunner.PerformLine("bind status-w step_forward");
  EXPECT_FALSE(app->fclear);
  Key(true, 'x');
  EXPECT_TRUE(app->fclear);

  // A held key accelerates at once; its release starts the braking.
  Key(true, 'w');
  EXPECT_NEAR(0.007f, app->walker.velocity.z, 1e-6f);
  EXPECT_EQ(1, app->FirstBinding()->pressed);
  Key(false, 'w');
  EXPECT_EQ(0, app->FirstBinding()->pressed);

  // Shift-W arrives as 'W': a binding of shift-w is let go when Shift goes up first.
  app->commandRunner.PerformLine("bind status-shift-w strafe_right");
  Key(true, 'W', kModShift);
  EXPECT_EQ(1, app->FirstBinding()->pressed);
  Key(false, kKeyShift);
  EXPECT_EQ(0, app->FirstBinding()->pressed);
}

// What help lists runs: every name typed into the console is a command, none is unknown.
TEST_F(StrollviewKeys, EveryCommandThatHelpListsIsKnownToTheConsole) {
  ASSERT_TRUE(started);
  const auto type = [this](const std::string& line) {
    testing::internal::CaptureStdout();
    for (const char c : line) {
      Key(true, static_cast<unsigned char>(c));
      Key(false, static_cast<unsigned char>(c));
    }
    Key(true, kKeyEnter);
    Key(false, kKeyEnter);
    return testing::internal::GetCapturedStdout();
  };
  Key(true, kKeyTab);
  Key(false, kKeyTab);
  ASSERT_TRUE(app->ConsoleActive());
  const std::string help = type("help");
  std::vector<std::string> names;
  std::istringstream lines(help);
  for (std::string line; std::getline(lines, line);) {
    if (line.empty() || line[0] != ' ') continue;  // the headings and the echo
    std::replace(line.begin(), line.end(), ',', ' ');
    std::istringstream words(line);
    for (std::string name; words >> name;) names.push_back(name);
  }
  ASSERT_GT(names.size(), 100u) << help;
  for (const std::string& name : names) {
    // dump has tests of its own.
    if (name == "quit" || name == "dump") continue;
    // coordset without an argument is refused, and the console then calls it unknown.
    const std::string line = name == "coordset" ? "coordset hall,0,1,0" : name;
    const std::string said = type(line);
    EXPECT_EQ(std::string::npos, said.find("Unknown command")) << said;
  }
}

TEST_F(StrollviewKeys, BindingsAreReplacedListedAndBadKeysDropped) {
  ASSERT_TRUE(started);
  app->commandRunner.PerformLine("bind f12 capture");
  app->commandRunner.PerformLine("bind f12 fps off");
  app->commandRunner.PerformLine("bind ctrl-nosuchkey quit");
  app->commandRunner.PerformLine("bind A jump");
  int count = 0;
  for (nxKeyBinding* b = app->FirstBinding(); b; b = b->next.get()) count++;
  EXPECT_EQ(2, count);
  EXPECT_STREQ("shift-A", Strollview::KeySpecText(app->FirstBinding()));
  EXPECT_EQ("fps off", app->FirstBinding()->next->command);
  // A bad key binds nothing, so its key can never perform the command.
  Key(true, 'q', kModCtrl);
  EXPECT_FALSE(SystemShutdownFlag);
}

TEST_F(StrollviewKeys, RightClickProbesDepthAndPicksAPolygon) {
  ASSERT_TRUE(started);
  // The middle of the frame looks at the hall's south wall, 2 units away.
  app->walker.angle.y = 3.14159265f;
  app->NextFrame(25, SystemGetTime());
  app->eventQueue->Put(new nxInputEvent(SystemGetTime(), kEvButtonDown, 80, 60, 2, 0));
  testing::internal::CaptureStdout();
  app->NextFrame(0, SystemGetTime());
  const std::string console = testing::internal::GetCapturedStdout();
  SystemCloseDebugFile();  // written out
  const std::string debug = scratch.Read("debug.txt");
  // The depth under the pointer is a note for the debug file, not for the console.
  EXPECT_NE(std::string::npos, debug.find("LMB down : z_buf=")) << debug;
  EXPECT_EQ(std::string::npos, console.find("LMB down")) << console;
  EXPECT_NE(std::string::npos, debug.find("Hit polygon 'hall/south'")) << debug;
  ASSERT_NE(nullptr, app->hilight);
  EXPECT_STREQ("south", app->hilight->GetName());
  // A second click on the same polygon switches the highlight off again.
  app->eventQueue->Put(new nxInputEvent(SystemGetTime(), kEvButtonDown, 80, 60, 2, 0));
  app->NextFrame(0, SystemGetTime());
  EXPECT_EQ(nullptr, app->hilight);
}

TEST_F(StrollviewKeys, ProbeOutsideTheViewPrintsNoDepth) {
  ASSERT_TRUE(started);
  // The view leaves a 2-pixel border where nothing is drawn: its depth entry is 0.
  app->eventQueue->Put(new nxInputEvent(SystemGetTime(), kEvButtonDown, 0, 0, 2, 0));
  app->NextFrame(0, SystemGetTime());
  SystemCloseDebugFile();
  EXPECT_EQ(std::string::npos, scratch.Read("debug.txt").find("LMB down")) << output;
}

TEST_F(StrollviewKeys, WalkerMovesInWholeStepsOf25Ms) {
  ASSERT_TRUE(started);
  app->settings.walkBrake = 0;  // the velocity stays while no key is held
  app->walker.velocity = nxVec3(0, 0, 0.1f);
  nxCamera* const camera = app->view->GetCamera();
  const float start = camera->GetOrigin().z;
  // Elapsed times add up; each whole 25 ms is one step of 0.1, the rest waits.
  const struct {
    int elapsed;
    float moved;
  } kFrames[] = {{0, 0}, {10, 0}, {14, 0}, {1, 0.1f}, {60, 0.3f}, {5, 0.3f}, {10, 0.4f}};
  for (const auto& f : kFrames) {
    app->NextFrame(f.elapsed, SystemGetTime());
    EXPECT_NEAR(start + f.moved, camera->GetOrigin().z, 1e-4f) << f.elapsed;
  }
  // Without collision detection the walker's velocity moves nothing.
  app->colldet = false;
  app->NextFrame(100, SystemGetTime());
  EXPECT_NEAR(start + 0.4f, camera->GetOrigin().z, 1e-4f);
}

// The shipped key bindings: E shows the polygon edges and hides them again.
TEST_F(StrollviewKeys, ShippedEKeyTogglesTheEdges) {
  ASSERT_TRUE(started);
  std::istringstream lines(ReadFile(NX_SOURCE_DIR "/data/autoexec.cfg"));
  for (std::string line; std::getline(lines, line);) app->commandRunner.PerformLine(line.c_str());
  EXPECT_FALSE(app->do_edges);
  Key(true, 'e');
  Key(false, 'e');
  EXPECT_TRUE(app->do_edges);
  Key(true, 'e');
  Key(false, 'e');
  EXPECT_FALSE(app->do_edges);
}

// The facing commands of help give the camera the orientation of their table, and the walker
// keeps it: frames later it still looks that way and walks where it looks.
TEST_F(StrollviewKeys, FacingCommandsTurnTheViewAndTheWalkerKeepsIt) {
  ASSERT_TRUE(started);
  nxCamera* const camera = app->view->GetCamera();
  int clock = SystemGetTime();
  const auto frames = [&](int count) {
    for (int i = 0; i < count; i++) app->NextFrame(100, clock += 100);
  };
  const auto expectO2T = [&](const float(&rows)[9], const std::string& what) {
    const nxMat3 m = camera->GetO2T();
    const float got[9] = {m.m11, m.m12, m.m13, m.m21, m.m22, m.m23, m.m31, m.m32, m.m33};
    for (int i = 0; i < 9; i++) EXPECT_NEAR(rows[i], got[i], 1e-5f) << what << " entry " << i;
  };
  const struct {
    const char* commands;  // performed in turn
    float rows[9];         // world-to-camera matrix by rows
  } kCases[] = {
      {"facenorth", {1, 0, 0, 0, 1, 0, 0, 0, 1}},
      {"facesouth", {-1, 0, 0, 0, 1, 0, 0, 0, -1}},
      {"facewest", {0, 0, 1, 0, 1, 0, -1, 0, 0}},
      {"faceeast", {0, 0, -1, 0, 1, 0, 1, 0, 0}},
      {"facedown", {1, 0, 0, 0, 0, 1, 0, -1, 0}},
      {"faceup", {1, 0, 0, 0, 0, -1, 0, 1, 0}},
      {"faceup\nfacedown", {1, 0, 0, 0, 0, 1, 0, -1, 0}},
      {"facenorth\nturn", {-1, 0, 0, 0, 1, 0, 0, 0, -1}},
      {"faceeast\nturn", {0, 0, 1, 0, 1, 0, -1, 0, 0}},
      {"facesouth\nturn\nturn", {-1, 0, 0, 0, 1, 0, 0, 0, -1}},
      {"FACEWEST", {0, 0, 1, 0, 1, 0, -1, 0, 0}},
  };
  for (const auto& c : kCases) {
    app->commandRunner.PerformLine("faceeast");  // away from every case's first view
    frames(1);
    std::istringstream lines(c.commands);
    for (std::string line; std::getline(lines, line);) {
      app->commandRunner.PerformLine(line.c_str());
      frames(2);
    }
    expectO2T(c.rows, c.commands);
  }

  // Walking after facewest goes along -x, and the view stays west.
  app->commandRunner.PerformLine("facewest");
  const nxVec3 before = camera->GetOrigin();
  app->walker.velocity = nxVec3(0, 0, 0.05f);
  app->settings.walkBrake = 0;
  frames(3);
  const nxVec3 after = camera->GetOrigin();
  EXPECT_LT(after.x, before.x - 0.2f);
  EXPECT_NEAR(before.z, after.z, 1e-3f);
  expectO2T({0, 0, 1, 0, 1, 0, -1, 0, 0}, "walking west");
  // From the view straight down the keyboard look brings the head back up.
  app->walker.velocity = nxVec3(0, 0, 0);
  app->commandRunner.PerformLine("facedown");
  const float down = app->walker.angle.x;
  app->commandRunner.PerformLine("look_up 1");
  frames(3);
  app->commandRunner.PerformLine("look_up 0");
  EXPECT_LT(app->walker.angle.x, down);
}

// A level of closed rooms side by side, 2 wide and 6 high, with the floor at 0 from z = -4 to 0
// and a feature from z = 0 on: a wall, a tread of some height reaching to the far wall, or a slope.
class StrollviewStairs : public StrollviewKeys {
 protected:
  const char* WorldFile() override {
    std::string text =
        "WORLD 'stairs' (\n"
        "  TEXTURES (TEXTURE 'stone4.gif' ())\n"
        "  START ('wall',0,1.09,-3)\n";
    Room(text, "wall", 0, 0);
    Room(text, "tread20", 1, 0.2f);
    Room(text, "tread35", 2, 0.35f);
    Room(text, "tread45", 3, 0.45f);
    Room(text, "slope40", 4, -40);
    Room(text, "slope50", 5, -50);
    scratch.Write("stairs.world", text + ")\n");
    return "stairs.world";
  }

  // feature 0: a wall at z = 0; above 0: a tread of that height; below 0: a slope rising by that
  // many degrees from z = 0.
  static void Room(std::string& text, const char* name, int index, float feature) {
    const float x0 = 10.0f * index - 1, x1 = x0 + 2, far = feature == 0 ? 0 : 4;
    std::vector<nxVec3> vertices;
    std::string polygons;
    // Orders each quad so that its first three corners turn towards the inside.
    const auto quad = [&](nxVec3 a, nxVec3 b, nxVec3 c, nxVec3 d, const nxVec3& inside) {
      if (((c - b) % (b - a)) * inside > 0) std::swap(b, d);
      char line[96];
      const int first = int(vertices.size());
      for (const nxVec3& v : {a, b, c, d}) vertices.push_back(v);
      std::snprintf(line, sizeof(line), "    POLYGON 'p%d' (VERTICES (%d,%d,%d,%d))\n", first,
                    first, first + 1, first + 2, first + 3);
      polygons += line;
    };
    quad({x0, 0, -4}, {x1, 0, -4}, {x1, 0, 0}, {x0, 0, 0}, {0, 1, 0});
    quad({x0, 6, -4}, {x1, 6, -4}, {x1, 6, far}, {x0, 6, far}, {0, -1, 0});
    quad({x0, 0, -4}, {x0, 6, -4}, {x0, 6, far}, {x0, 0, far}, {1, 0, 0});
    quad({x1, 0, -4}, {x1, 6, -4}, {x1, 6, far}, {x1, 0, far}, {-1, 0, 0});
    quad({x0, 0, -4}, {x1, 0, -4}, {x1, 6, -4}, {x0, 6, -4}, {0, 0, 1});
    quad({x0, 0, far}, {x1, 0, far}, {x1, 6, far}, {x0, 6, far}, {0, 0, -1});
    if (feature > 0) {
      quad({x0, 0, 0}, {x1, 0, 0}, {x1, feature, 0}, {x0, feature, 0}, {0, 0, -1});
      quad({x0, feature, 0}, {x1, feature, 0}, {x1, feature, 4}, {x0, feature, 4}, {0, 1, 0});
    } else if (feature < 0) {
      const float rad = -feature * 3.14159265f / 180, top = 4 * std::tan(rad);
      quad({x0, 0, 0}, {x1, 0, 0}, {x1, top, 4}, {x0, top, 4}, {0, std::cos(rad), -std::sin(rad)});
    }
    text += std::string("  SECTOR '") + name + "' (\n    TEXNR ('stone4.gif')\n";
    for (const nxVec3& v : vertices) {
      char line[80];
      std::snprintf(line, sizeof(line), "    VERTEX (%g,%g,%g)\n", v.x, v.y, v.z);
      text += line;
    }
    text += polygons + "  )\n";
  }

  // Puts the walker at rest in the room, x in its middle.
  void Place(const char* room, float y, float z) {
    nxSector* const sector = static_cast<nxSector*>(app->world->sectors.FindByName(room));
    ASSERT_NE(nullptr, sector) << room;
    app->view->SetSector(sector);
    const int index = app->world->sectors.Find(sector);
    app->view->GetCamera()->SetOrigin(nxVec3(10.0f * index, y, z));
    app->walker.velocity = nxVec3(0, 0, 0);
    app->walker.angle = nxVec3(0, 0, 0);
    app->walker.stopped = false;
  }

  // Walker steps on a fixed clock, the forward speed held as by a held key.
  void Walk(float forward, int steps) {
    for (int i = 0; i < steps; i++) {
      app->walker.velocity.z = forward;
      app->MoveCollide(nxWalker::kStepMs, clock += nxWalker::kStepMs);
    }
  }

  nxVec3 Eye() const { return app->view->GetCamera()->GetOrigin(); }

  int clock = 0;
};

TEST_F(StrollviewStairs, WallsTreadsAndSlopes) {
  ASSERT_TRUE(started) << output;
  const float tan40 = std::tan(40 * 3.14159265f / 180), tan50 = std::tan(50 * 3.14159265f / 180);
  const struct {
    const char* what;
    const char* room;
    float y, z;  // the eye at the start
    float forward;
    int steps;
    float yMin, yMax, zMin, zMax;  // the eye at the end
  } kCases[] = {
      // The body is 0.5 deep: it stops within one step (0.1) of touching the wall.
      {"wall", "wall", 1.09f, -3, 0.1f, 40, 1.08f, 1.10f, -0.35f, -0.25f},
      // Treads within the legs box are climbed; the eye ends 1.09 above the tread.
      {"tread 0.2", "tread20", 1.09f, -2, 0.1f, 30, 1.28f, 1.30f, 0.9f, 1.1f},
      {"tread 0.35", "tread35", 1.09f, -2, 0.1f, 30, 1.43f, 1.45f, 0.9f, 1.1f},
      // A tread reaching the body (0.39 above the floor) blocks like a wall.
      {"tread 0.45", "tread45", 1.09f, -2, 0.1f, 30, 1.08f, 1.10f, -0.35f, -0.25f},
      // Legs sunk 0.1 into a slope: a 40-degree slope lifts them onto it (the highest point
      // where the legs meet it is at their front, 0.2 ahead), a 50-degree slope leaves them.
      {"slope 40", "slope40", 2 * tan40 + 0.99f, 2, 0, 1, 2.2f * tan40 + 1.085f,
       2.2f * tan40 + 1.095f, 1.99f, 2.01f},
      {"slope 50", "slope50", 2 * tan50 + 0.99f, 2, 0, 1, 2 * tan50 + 0.985f, 2 * tan50 + 0.995f,
       1.99f, 2.01f},
  };
  for (const auto& c : kCases) {
    Place(c.room, c.y, c.z);
    Walk(c.forward, c.steps);
    EXPECT_GE(Eye().y, c.yMin) << c.what;
    EXPECT_LE(Eye().y, c.yMax) << c.what;
    EXPECT_GE(Eye().z, c.zMin) << c.what;
    EXPECT_LE(Eye().z, c.zMax) << c.what;
    EXPECT_TRUE(app->walker.on_ground) << c.what;
  }
}

TEST_F(StrollviewStairs, FallingAndJumping) {
  ASSERT_TRUE(started) << output;
  // In the air the vertical speed grows by 0.004 a step, and each step moves by the speed it
  // started with: 10 steps drop 0.004 x (0 + 1 + ... + 9).
  Place("wall", 4, -2);
  Walk(0, 10);
  EXPECT_FALSE(app->walker.on_ground);
  EXPECT_NEAR(-0.04f, app->walker.velocity.y, 1e-5f);
  EXPECT_NEAR(4 - 0.18f, Eye().y, 1e-4f);
  // No jumping in the air.
  app->commandRunner.PerformLine("jump");
  EXPECT_NEAR(-0.04f, app->walker.velocity.y, 1e-5f);

  // The fall ends on the floor, the eye 1.09 above it, and from there the walker jumps.
  Walk(0, 60);
  EXPECT_TRUE(app->walker.on_ground);
  EXPECT_NEAR(1.09f, Eye().y, 1e-3f);
  EXPECT_NEAR(0, app->walker.velocity.y, 1e-6f);
  app->commandRunner.PerformLine("jump");
  EXPECT_NEAR(app->settings.jumpSpeed, app->walker.velocity.y, 1e-6f);
  Walk(0, 1);
  EXPECT_NEAR(1.09f + app->settings.jumpSpeed, Eye().y, 1e-3f);

  // With gravity off nothing pulls the walker down.
  app->do_gravity = false;
  Place("wall", 4, -2);
  Walk(0, 10);
  EXPECT_NEAR(4, Eye().y, 1e-4f);
}

TEST(StrollviewKeySpec, SpecsGiveKeysAndModifiers) {
  const struct {
    const char* keyName;
    int key, shift, alt, ctrl, status;
    const char* text;
  } kCases[] = {
      {"a", 'a', 0, 0, 0, 0, "a"},
      {"shift-a", 'A', 1, 0, 0, 0, "shift-A"},
      {"A", 'A', 1, 0, 0, 0, "shift-A"},
      {"!", '!', 1, 0, 0, 0, "shift-!"},
      {"status-ctrl-alt-up", kKeyUp, 0, 1, 1, 1, "status-ctrl-alt-up"},
      {"f12", kKeyF12, 0, 0, 0, 0, "f12"},
      {"space", ' ', 0, 0, 0, 0, "space"},
      {"bogus-x", 'x', 0, 0, 0, 0, "x"},
      {"pgdnx", -1, 0, 0, 0, 0, nullptr},
  };
  for (const auto& c : kCases) {
    char keyName[32];
    std::snprintf(keyName, sizeof(keyName), "%s", c.keyName);
    nxKeyBinding b = {};
    Strollview::ParseKeySpec(keyName, &b);
    EXPECT_EQ(c.key, b.key) << c.keyName;
    EXPECT_EQ(c.shift, b.shift) << c.keyName;
    EXPECT_EQ(c.alt, b.alt) << c.keyName;
    EXPECT_EQ(c.ctrl, b.ctrl) << c.keyName;
    EXPECT_EQ(c.status, b.status) << c.keyName;
    EXPECT_STREQ(c.keyName, keyName) << "the key name is left as it was";
    if (c.text) {
      EXPECT_STREQ(c.text, Strollview::KeySpecText(&b)) << c.keyName;
    }
  }
}

}  // namespace
