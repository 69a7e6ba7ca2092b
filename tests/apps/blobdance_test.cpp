// The metaballs demo: its settings, keys and tables on the application object, frames drawn
// headless on the software driver, and the program run as a process.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "apps/apps_helpers.h"
#include "blobdance/metaballs.h"
#include "blobdance/polygonizer.h"
#include "engine/world.h"
#include "system/eventring.h"
#include "system/iface/driver2d.h"
#include "system/inputevent.h"
#include "system/system.h"
#include "testkit/scratch.h"
#include "util/cfgfile.h"

namespace {

std::string FileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// In a scratch directory with the demo's texture, the build's plug-ins, headless, and the
// configuration the demo reads.
class Blobdance : public nxtest::ScratchTest {
 protected:
  void SetUp() override {
    env.Set("NX_COM", NX_BIN_DIR "/nxCOM.cfg");
    env.Set("NX_HEADLESS", "1");
    scratch.Write("stone4.gif", FileBytes(NX_SOURCE_DIR "/data/blobdance/stone4.gif"));
    SystemShutdownFlag = false;
    SystemLeaveLoopFlag = false;
  }
  void TearDown() override {
    SystemConfig = nullptr;
    delete config;
    SystemShutdownFlag = false;
  }

  // The configuration from the text (before the demo is made), as the program's main makes it.
  void Configure(const std::string& text) {
    if (!text.empty()) scratch.Write(kBlobdanceConfig, text);
    config = new nxConfigFile(kBlobdanceConfig, ';');
    SystemConfig = config;
  }

  nxConfigFile* config = nullptr;
};

TEST_F(Blobdance, BallsOrbitAtTheirRadii) {
  const float radii[] = {0.8333f, 1.1667f, 1.5f, 1.8333f, 0.6667f};
  for (int i = 0; i < 5; i++) EXPECT_NEAR(radii[i], nxMetaBalls::BallRadius(i), 1e-4f) << i;

  Configure("");
  nxMetaBalls demo;
  demo.SetAnimationTime(0);
  demo.MoveBalls();
  ASSERT_EQ(3, demo.BallCount());
  for (int i = 0; i < 3; i++) {
    const float r = nxMetaBalls::BallRadius(i);
    EXPECT_NEAR(4 * r * std::sin(3.14159265f * i / 4), demo.Balls()[i].x, 1e-5f);
    EXPECT_NEAR(3 * r * std::cos(3.14159265f * r / 6), demo.Balls()[i].y, 1e-5f);
    EXPECT_FLOAT_EQ(11.0f, demo.Balls()[i].z);
  }
}

TEST_F(Blobdance, EnvironmentTablesAndTheirClampedLookup) {
  Configure("[Blobdance]\nUSE_TRUE_ENV_MAP = no\nENV_MAP_MULTIPLIER = 2\n");
  nxMetaBalls demo;
  ASSERT_TRUE(demo.FakeMapping());
  // The fake table is linear: 0 at -1, half the multiplier at 0, the multiplier at 1.
  EXPECT_FLOAT_EQ(0.0f, demo.EnvLookup(-1.0f));
  EXPECT_FLOAT_EQ(1.0f, demo.EnvLookup(0.0f));
  EXPECT_FLOAT_EQ(2.0f, demo.EnvLookup(1.0f));
  // Normals a rounding past unit length, or none at all, take an end of the table.
  EXPECT_FLOAT_EQ(2.0f, demo.EnvLookup(1.0001f));
  EXPECT_FLOAT_EQ(2.0f, demo.EnvLookup(1e30f));
  EXPECT_FLOAT_EQ(0.0f, demo.EnvLookup(-7.0f));
  EXPECT_FLOAT_EQ(0.0f, demo.EnvLookup(NAN));

  demo.HandleKey(kKeyTab);  // true mapping: asin(x) / pi + 0.5
  EXPECT_FALSE(demo.FakeMapping());
  EXPECT_NEAR(0.0f, demo.EnvLookup(-1.0f), 1e-6f);
  EXPECT_NEAR(2.0f * (std::asin(0.5f) / 3.14159265f + 0.5f), demo.EnvLookup(0.5f), 1e-5f);
}

TEST_F(Blobdance, KeysChangeTheSettingsThatAreSavedAtTheEnd) {
  Configure("; the demo's settings\n[Blobdance]\nINITIAL_SPEED = 0.05\n");
  {
    nxMetaBalls demo;
    EXPECT_FLOAT_EQ(0.05f, demo.Speed());
    const struct {
      int key;
      float speed, multiplier;
      int balls;
    } steps[] = {
        {kKeyRight, 0.06f, 1.0f, 3}, {kKeyLeft, 0.05f, 1.0f, 3},  {kKeyUp, 0.05f, 1.01f, 3},
        {kKeyDown, 0.05f, 1.0f, 3},  {kKeyPgup, 0.05f, 1.0f, 4},  {kKeyPgdn, 0.05f, 1.0f, 3},
        {kKeyPgdn, 0.05f, 1.0f, 2},  {kKeyPgdn, 0.05f, 1.0f, 1},  {kKeyPgdn, 0.05f, 1.0f, 0},
        {kKeyPgdn, 0.05f, 1.0f, 0},  {kKeyRight, 0.06f, 1.0f, 0}, {kKeyTab, 0.06f, 1.0f, 0},
    };
    for (const auto& s : steps) {
      demo.HandleKey(s.key);
      EXPECT_NEAR(s.speed, demo.Speed(), 1e-6f) << s.key;
      EXPECT_NEAR(s.multiplier, demo.Multiplier(), 1e-6f) << s.key;
      EXPECT_EQ(s.balls, demo.BallCount()) << s.key;
    }
    demo.MoveBalls();
    demo.Polygonize();
    EXPECT_EQ(0, demo.TriangleCount()) << "no balls, no triangles";
    EXPECT_FALSE(SystemShutdownFlag);
    demo.HandleKey(kKeyEsc);
    EXPECT_TRUE(SystemShutdownFlag);
    EXPECT_TRUE(demo.SaveSettings());
  }
  EXPECT_EQ(
      "; the demo's settings\n[Blobdance]\nINITIAL_SPEED = 0.06\nNUM_META_BALLS = 0\n"
      "ISO_LEVEL = 1\nMAX_TRIANGLES = 2000\nENV_MAP_MULTIPLIER = 1.00\nUSE_TRUE_ENV_MAP = No\n"
      "CHARGE = 3.50\n",
      scratch.Read(kBlobdanceConfig));
}

TEST_F(Blobdance, CountsFromTheConfigurationAreKeptWithinTheirTables) {
  const struct {
    const char* text;
    int balls, limit;
  } cases[] = {
      {"NUM_META_BALLS = 5\nMAX_TRIANGLES = 300\n", 5, 300},
      {"NUM_META_BALLS = -1\nMAX_TRIANGLES = -20\n", 0, 0},
      {"NUM_META_BALLS = 100000\nMAX_TRIANGLES = 2000000000\n", kBlobdanceMostBalls,
       kBlobMostTriangles},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    Configure(std::string("[Blobdance]\n") + c.text + "CHARGE = nan\nISO_LEVEL = inf\n");
    {
      nxMetaBalls demo;
      EXPECT_EQ(c.balls, demo.BallCount());
      EXPECT_EQ(c.limit, demo.TriangleLimit());
      // PgUp stops where the settings do.
      for (int i = 0; i < kBlobdanceMostBalls + 2; i++) demo.HandleKey(kKeyPgup);
      EXPECT_EQ(kBlobdanceMostBalls, demo.BallCount());
      EXPECT_TRUE(demo.SaveSettings());
    }
    nxConfigFile saved(kBlobdanceConfig, ';');
    EXPECT_STREQ("3.50", saved.GetStr("Blobdance", "CHARGE", ""));
    EXPECT_STREQ("1", saved.GetStr("Blobdance", "ISO_LEVEL", ""));
    SystemConfig = nullptr;
    delete config;
    config = nullptr;
  }
}

// A value that is not of its setting's kind is refused with a message naming it, and the
// default taken; a comment after a value on its line is no part of it.
TEST_F(Blobdance, SettingsOfTheWrongKindAreRefusedAndCommentsAfterValuesRead) {
  const struct {
    const char* line;
    int balls, limit;
    float speed;
    bool fake;
    std::string message;  // "" for none
  } cases[] = {
      {"NUM_META_BALLS = abc", 3, 2000, 0.03f, false,
       "Bad value 'abc' for NUM_META_BALLS in 'blobdance.cfg'; using 3!\n"},
      {"NUM_META_BALLS = 4.5", 3, 2000, 0.03f, false, "Bad value '4.5' for NUM_META_BALLS"},
      {"MAX_TRIANGLES = 12abc", 3, 2000, 0.03f, false,
       "Bad value '12abc' for MAX_TRIANGLES in 'blobdance.cfg'; using 2000!\n"},
      {"INITIAL_SPEED = fast", 3, 2000, 0.03f, false,
       "Bad value 'fast' for INITIAL_SPEED in 'blobdance.cfg'; using 0.03!\n"},
      {"INITIAL_SPEED = 0x1p-5", 3, 2000, 0.03f, false, "Bad value '0x1p-5' for INITIAL_SPEED"},
      {"NUM_META_BALLS = 0x10", 3, 2000, 0.03f, false, "Bad value '0x10' for NUM_META_BALLS"},
      {"USE_TRUE_ENV_MAP = maybe", 3, 2000, 0.03f, false,
       "Bad value 'maybe' for USE_TRUE_ENV_MAP in 'blobdance.cfg'; using yes!\n"},
      {"USE_TRUE_ENV_MAP = Off", 3, 2000, 0.03f, true, ""},
      {"NUM_META_BALLS = 5 ; five balls", 5, 2000, 0.03f, false, ""},
      {"MAX_TRIANGLES = 10\t;\tten", 3, 10, 0.03f, false, ""},
      {"INITIAL_SPEED=0.05;faster", 3, 2000, 0.05f, false, ""},
      {"USE_TRUE_ENV_MAP = no ; fake", 3, 2000, 0.03f, true, ""},
      {"NUM_META_BALLS = ; none", 3, 2000, 0.03f, false, "Bad value '' for NUM_META_BALLS"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    Configure(std::string("[Blobdance]\n") + c.line + "\n");
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    {
      nxMetaBalls demo;
      EXPECT_EQ(c.balls, demo.BallCount());
      EXPECT_EQ(c.limit, demo.TriangleLimit());
      EXPECT_FLOAT_EQ(c.speed, demo.Speed());
      EXPECT_EQ(c.fake, demo.FakeMapping());
    }
    const std::string errors = testing::internal::GetCapturedStderr();
    const std::string printed = testing::internal::GetCapturedStdout() + errors;
    if (c.message.empty()) {
      EXPECT_EQ("", printed);
    } else {
      EXPECT_NE(std::string::npos, printed.find(c.message)) << printed;
    }
    SystemConfig = nullptr;
    delete config;
    config = nullptr;
  }
}

// MAX_TRIANGLES bounds every frame's mesh, and a surface that needs more is said to have holes,
// once; with the default the dance of three balls is drawn whole.
TEST_F(Blobdance, MaxTrianglesBoundsTheMesh) {
  // The triangles of some frames of the dance, each with the room it needs.
  const auto counts = [this](const int limit, std::string& printed) {
    Configure("[Blobdance]\nMAX_TRIANGLES = " + std::to_string(limit) + "\n");
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    std::vector<int> made;
    {
      nxMetaBalls demo;
      for (float time = 0; time < 30.0f; time += 1.5f) {
        demo.SetAnimationTime(time);
        demo.MoveBalls();
        demo.Polygonize();
        made.push_back(demo.TriangleCount());
      }
    }
    const std::string errors = testing::internal::GetCapturedStderr();
    printed = testing::internal::GetCapturedStdout() + errors;
    SystemConfig = nullptr;
    delete config;
    config = nullptr;
    return made;
  };
  std::string printed;
  const std::vector<int> whole = counts(kBlobMostTriangles, printed);
  const int most = *std::max_element(whole.begin(), whole.end());
  ASSERT_GT(most, 300);
  ASSERT_LT(most, 2000);
  EXPECT_EQ(whole, counts(2000, printed));
  EXPECT_EQ("", printed);

  for (const int limit : {10, most / 2}) {
    SCOPED_TRACE(limit);
    const std::vector<int> made = counts(limit, printed);
    for (size_t i = 0; i < made.size(); i++) EXPECT_EQ(std::min(whole[i], made[i]), made[i]) << i;
    EXPECT_LE(*std::max_element(made.begin(), made.end()), limit);
    EXPECT_GT(*std::max_element(made.begin(), made.end()), limit - 10);
    EXPECT_EQ(1, CountOf(printed, "MAX_TRIANGLES = " + std::to_string(limit) +
                                      " in 'blobdance.cfg' is too few for the surface: it is "
                                      "drawn with holes!\n"))
        << printed;
  }
}

// What the file held stays as it was written: comments before keys and sections, after the
// last one and after a value, and a value written its own way. A run that changes nothing
// writes nothing; a changed value keeps the comment after it.
TEST_F(Blobdance, SavedSettingsKeepTheCommentsTheyWereReadWith) {
  const std::string before =
      "; the demo's settings\n"
      "[Blobdance]\n"
      "; how fast they dance\n"
      "INITIAL_SPEED = 0.033   ; slow\n"
      "NUM_META_BALLS = 3 ; three\n"
      "ISO_LEVEL = 1\n"
      "MAX_TRIANGLES = 2500  ; enough\n"
      "ENV_MAP_MULTIPLIER = 1.00\n"
      "USE_TRUE_ENV_MAP = yes\n"
      "\n"
      "CHARGE = 3.5\n"
      "; the end\n";
  Configure(before);
  {
    nxMetaBalls demo;
    EXPECT_FLOAT_EQ(0.033f, demo.Speed());
    EXPECT_EQ(2500, demo.TriangleLimit());
    EXPECT_TRUE(demo.SaveSettings());
  }
  EXPECT_EQ(before, scratch.Read(kBlobdanceConfig)) << "nothing changed, nothing written";

  SystemConfig = nullptr;
  delete config;
  Configure("");
  {
    nxMetaBalls demo;
    demo.HandleKey(kKeyRight);
    demo.HandleKey(kKeyPgup);
    demo.HandleKey(kKeyTab);
    EXPECT_TRUE(demo.SaveSettings());
  }
  EXPECT_EQ(
      "; the demo's settings\n"
      "[Blobdance]\n"
      "; how fast they dance\n"
      "INITIAL_SPEED = 0.04   ; slow\n"
      "NUM_META_BALLS = 4 ; three\n"
      "ISO_LEVEL = 1\n"
      "MAX_TRIANGLES = 2500  ; enough\n"
      "ENV_MAP_MULTIPLIER = 1.00\n"
      "USE_TRUE_ENV_MAP = No\n"
      "\n"
      "CHARGE = 3.5\n"
      "; the end\n",
      scratch.Read(kBlobdanceConfig));
}

// Where a vertex of the mesh lies in the grid, per axis in half cells: even on a grid plane,
// odd between two. A vertex lies on a cell edge (one odd axis) or, when the field is nought
// there, on a grid corner; neighbouring cells compute it from either end of the edge, so the
// place is found to a ten-thousandth of a cell.
using GridPlace = std::tuple<long, long, long>;
GridPlace PlaceOf(const nxVec3& v) {
  const auto axis = [](const float coordinate, const float origin, const float cell) {
    const double u = (static_cast<double>(coordinate) - origin) / cell;
    const double nearest = std::round(u);
    return std::fabs(u - nearest) < 1e-4 ? 2 * std::lround(nearest)
                                         : 2 * static_cast<long>(std::floor(u)) + 1;
  };
  return GridPlace{axis(v.x, kBlobOriginX, kBlobCellX), axis(v.y, kBlobOriginY, kBlobCellY),
                   axis(v.z, kBlobOriginZ, kBlobCellZ)};
}

std::string PlaceText(const GridPlace& p) {
  return "(" + std::to_string(std::get<0>(p)) + "," + std::to_string(std::get<1>(p)) + "," +
         std::to_string(std::get<2>(p)) + ")";
}

// The sides of the mesh that fewer or more than two triangles share, but for those where the
// polygonizer's walk ends by design: on the grid's outer faces, and on the plane behind the
// layer of a ball (only the half of the blobs that faces the viewer is followed).
std::vector<std::string> SidesNotSharedByTwo(const nxMetaBalls& demo) {
  std::set<long> cutPlanes = {0};  // the grid's front, in half cells
  for (int i = 0; i < demo.BallCount(); i++) {
    const int layer = static_cast<int>((demo.Balls()[i].z - kBlobOriginZ) * (28.0f / 25.0f));
    cutPlanes.insert(2L * (layer + 1));
  }
  const auto onCut = [&](const GridPlace& a, const GridPlace& b) {
    const auto both = [](long p, long q, long plane) { return p == plane && q == plane; };
    for (const long plane : cutPlanes)
      if (both(std::get<2>(a), std::get<2>(b), plane)) return true;
    const long xEnd = 2L * kBlobCellsX, yEnd = 2L * kBlobCellsY;
    return both(std::get<0>(a), std::get<0>(b), 0) || both(std::get<0>(a), std::get<0>(b), xEnd) ||
           both(std::get<1>(a), std::get<1>(b), 0) || both(std::get<1>(a), std::get<1>(b), yEnd);
  };
  std::map<std::pair<GridPlace, GridPlace>, int> sides;
  const nxVec3* const t = demo.Triangles();
  for (int i = 0; i < demo.TriangleCount(); i++) {
    const GridPlace v[3] = {PlaceOf(t[3 * i]), PlaceOf(t[3 * i + 1]), PlaceOf(t[3 * i + 2])};
    // A triangle with two corners at one place (the field nought at a grid corner) has no
    // sides of its own: its neighbours meet across it.
    if (v[0] == v[1] || v[1] == v[2] || v[0] == v[2]) continue;
    for (int k = 0; k < 3; k++) sides[std::minmax(v[k], v[(k + 1) % 3])]++;
  }
  std::vector<std::string> bad;
  for (const auto& [side, n] : sides)
    if (n > 2 || (n == 1 && !onCut(side.first, side.second)))
      bad.push_back(std::to_string(n) + " at " + PlaceText(side.first) + "-" +
                    PlaceText(side.second));
  return bad;
}

// The most balls the settings and PgUp allow, moving through a good stretch of their dance,
// with room for every triangle: each frame's surface is closed wherever the walk follows it,
// with far more triangles than the default limit.
TEST_F(Blobdance, AtTheMostBallsTheSurfaceIsClosed) {
  Configure("[Blobdance]\nNUM_META_BALLS = 1000\nMAX_TRIANGLES = 40000\n");
  nxMetaBalls demo;
  demo.HandleKey(kKeyPgup);
  ASSERT_EQ(kBlobdanceMostBalls, demo.BallCount());
  int most = 0;
  for (float time = 0; time < 60.0f; time += 0.75f) {
    SCOPED_TRACE("time " + std::to_string(time));
    demo.SetAnimationTime(time);
    demo.MoveBalls();
    demo.Polygonize();
    ASSERT_GT(demo.TriangleCount(), 500);
    most = std::max(most, demo.TriangleCount());
    const std::vector<std::string> bad = SidesNotSharedByTwo(demo);
    EXPECT_TRUE(bad.empty()) << bad.size() << " sides: " << ::testing::PrintToString(bad);
  }
  EXPECT_GT(most, 2000);
}

// Draws frames headless at a small size and keeps a copy of each.
class FrameRecorder : public nxMetaBalls {
 public:
  std::vector<std::vector<uint32_t>> frames;
  std::vector<int> keysAfterFrame;  // key i is pressed after frame i + 1

  void NextFrame(const int elapsed, const int now) override {
    nxMetaBalls::NextFrame(elapsed, now);
    std::vector<uint32_t> pixels(static_cast<size_t>(FrameWidth) * FrameHeight);
    for (int y = 0; y < FrameHeight; y++)
      for (int x = 0; x < FrameWidth; x++) {
        uint8_t* pixel = nullptr;
        if (driver2D->GetPixelAt(x, y, &pixel) == kOk && pixel)
          std::memcpy(&pixels[static_cast<size_t>(y) * FrameWidth + x], pixel, 4);
      }
    frames.push_back(pixels);
    const size_t done = frames.size();
    eventQueue->Put(new nxInputEvent(
        now, kEvKeyDown, done <= keysAfterFrame.size() ? keysAfterFrame[done - 1] : kKeyEsc, 0));
  }
};

size_t Lit(const std::vector<uint32_t>& frame) {
  size_t lit = 0;
  for (const uint32_t p : frame) lit += (p & 0xFFFFFF) != 0;
  return lit;
}

TEST_F(Blobdance, FramesDrawnHeadlessMoveAndLeaveNoTrails) {
  Configure("");
  FrameRecorder* demo = new FrameRecorder();
  // A key pressed after a frame takes effect in the next one: two frames with the balls
  // moving faster, then all balls removed one a frame, then Esc.
  demo->keysAfterFrame = {kKeyRight, kKeyRight, kKeyPgdn, kKeyPgdn, kKeyPgdn};
  const char* argv[] = {"blobdance", "-mode", "160x120", "-depth", "32"};
  ASSERT_TRUE(demo->Initialize(5, argv, demo->World()->GetConfig()));
  ASSERT_TRUE(demo->Open());
  demo->Loop();
  ASSERT_EQ(7u, demo->frames.size()) << "the frame with Esc is the last";
  const auto& f = demo->frames;
  EXPECT_GT(Lit(f[0]), 1000u) << "the blobs cover a good part of the frame";
  EXPECT_NE(f[0], f[1]);
  EXPECT_NE(f[1], f[2]);
  EXPECT_GT(Lit(f[4]), 0u) << "one ball left";
  EXPECT_EQ(0u, Lit(f[5])) << "without balls the frame is empty: nothing of the last is left";
  EXPECT_EQ(0u, Lit(f[6]));
  EXPECT_EQ(0.0f, demo->FrameRate()) << "no rate is shown before 30 frames";
  EXPECT_TRUE(demo->SaveSettings());
  delete demo;
  EXPECT_FALSE(scratch.Exists("precalc.zip")) << "the demo has no lightmaps to cache";
  EXPECT_NE(std::string::npos, scratch.Read(kBlobdanceConfig).find("NUM_META_BALLS = 0\n"));
}

// The status texts stand where they should in the font the driver draws them in: the title
// centred across the top, the settings ending 10 pixels from the right edge. The clock steps
// 7 ms a reading, so that the rate is measured (and the status shown) after 60 frames.
TEST_F(Blobdance, StatusTextsAreAlignedByTheirRealWidth) {
  Configure("[Blobdance]\nNUM_META_BALLS = 0\n");
  SystemSetClock([]() -> uint32_t {
    static uint32_t now = 0;
    return now += 7;
  });
  FrameRecorder* demo = new FrameRecorder();
  demo->keysAfterFrame = std::vector<int>(64, 'z');
  const char* argv[] = {"blobdance", "-mode", "320x240", "-depth", "32"};
  ASSERT_TRUE(demo->Initialize(5, argv, demo->World()->GetConfig()));
  ASSERT_TRUE(demo->Open());
  demo->Loop();
  SystemSetClock(nullptr);
  EXPECT_GT(demo->FrameRate(), 0.0f);
  ASSERT_FALSE(demo->frames.empty());
  const std::vector<uint32_t> frame = demo->frames.back();
  delete demo;
  // The lit columns of the rows from y0 to y1 and from x0 on: the leftmost and the rightmost.
  const auto extent = [&frame](int y0, int y1, int x0) {
    int left = 320, right = -1;
    for (int y = y0; y < y1; y++)
      for (int x = x0; x < 320; x++)
        if (frame[static_cast<size_t>(y) * 320 + x] & 0xFFFFFF) {
          left = std::min(left, x);
          right = std::max(right, x);
        }
    return std::make_pair(left, right);
  };
  // The title, its shadow one pixel to the right: centred between x 10 and 310.
  const auto title = extent(0, 40, 0);
  ASSERT_GE(title.second, title.first) << "the title is drawn";
  EXPECT_NEAR(160.0, (title.first + title.second) / 2.0, 1.5)
      << "the title spans x " << title.first << " to " << title.second;
  // The right-hand lines, their shadows one pixel further: they end at x 310.
  const auto right = extent(240 - 60, 240, 160);
  EXPECT_GE(right.second, 308) << right.first << " to " << right.second;
  EXPECT_LE(right.second, 311) << right.first << " to " << right.second;
}

// Drawn, the most balls are a blob in the middle of the view, not the rim of one cut open by
// the grid's front.
TEST_F(Blobdance, AtTheMostBallsTheBlobFillsTheMiddleOfTheView) {
  Configure("[Blobdance]\nNUM_META_BALLS = 1000\n");
  FrameRecorder* demo = new FrameRecorder();
  demo->keysAfterFrame = {kKeyPgup, kKeyPgup};
  const char* argv[] = {"blobdance", "-mode", "160x120", "-depth", "32"};
  ASSERT_TRUE(demo->Initialize(5, argv, demo->World()->GetConfig()));
  ASSERT_TRUE(demo->Open());
  demo->Loop();
  ASSERT_EQ(4u, demo->frames.size()) << "the frame with Esc is the last";
  EXPECT_EQ(kBlobdanceMostBalls, demo->BallCount());
  for (const auto& frame : demo->frames) {
    size_t middle = 0;  // lit pixels of the middle quarter of the view
    for (int y = 30; y < 90; y++)
      for (int x = 40; x < 120; x++)
        middle += (frame[static_cast<size_t>(y) * 160 + x] & 0xFFFFFF) != 0;
    EXPECT_GT(middle, 60u * 80u / 2) << Lit(frame) << " lit in all";
  }
  delete demo;
}

// A start that fails writes no settings: the file stays as it was, or is not made.
TEST_F(Blobdance, ProgramRefusesABadTexture) {
  const std::string settings = "[Blobdance]\nNUM_META_BALLS = 5 ; five\nCHARGE=4\n";
  scratch.Write(kBlobdanceConfig, settings);
  nxRunResult run = RunProgram("blobdance", {"-texture", "nothere.gif"});
  EXPECT_EQ(1, run.status) << run.output;
  EXPECT_NE(std::string::npos, run.output.find("Could not load the texture 'nothere.gif'!"))
      << run.output;
  EXPECT_EQ(settings, scratch.Read(kBlobdanceConfig));

  std::remove(kBlobdanceConfig);
  scratch.Write("broken.gif", "GIF89a but nothing after");
  run = RunProgram("blobdance", {"-TEXTURE", "broken.gif"});
  EXPECT_EQ(1, run.status) << run.output;
  EXPECT_NE(std::string::npos, run.output.find("'broken.gif'")) << run.output;
  EXPECT_FALSE(scratch.Exists(kBlobdanceConfig));

  run = RunProgram("blobdance", {"-texture", std::string(300, 'x')});
  EXPECT_EQ(1, run.status) << run.output;
  EXPECT_NE(std::string::npos, run.output.find("Error initializing system!")) << run.output;
  EXPECT_FALSE(scratch.Exists(kBlobdanceConfig));

  // Last, the option has no value: refused before anything is opened.
  run = RunProgram("blobdance", {"-mode", "160x120", "-texture"});
  EXPECT_EQ(1, run.status) << run.output;
  EXPECT_NE(std::string::npos, run.output.find("Option '-texture' needs a value!")) << run.output;
  EXPECT_EQ(std::string::npos, run.output.find("No display")) << run.output;
  EXPECT_FALSE(scratch.Exists(kBlobdanceConfig));
}

TEST_F(Blobdance, ProgramWithoutADisplaySaysSoAndEndsWithOne) {
  const std::string settings = "; mine\n[Blobdance]\nNUM_META_BALLS = abc ; typo\n";
  scratch.Write(kBlobdanceConfig, settings);
  const nxRunResult run = RunProgram("blobdance", {"-mode", "160x120"}, 60);
  EXPECT_EQ(1, run.status) << run.output;
  EXPECT_NE(std::string::npos, run.output.find("No display to show the balls on")) << run.output;
  EXPECT_NE(std::string::npos,
            run.output.find("Bad value 'abc' for NUM_META_BALLS in 'blobdance.cfg'; using 3!"))
      << run.output;
  EXPECT_EQ(settings, scratch.Read(kBlobdanceConfig));
}

TEST_F(Blobdance, ProgramHelpNamesTheTextureOption) {
  const nxRunResult run = RunProgram("blobdance", {"-help"});
  EXPECT_EQ(0, run.status) << run.output;
  EXPECT_NE(
      std::string::npos,
      run.output.find("  -texture <name>    texture to map onto meta balls (default=stone4.gif)\n"))
      << run.output;
}

// Runs the program in a real window on a virtual display, types Right then Esc once the
// window is shown, and gives its exit code ("" when it never ended) and what it printed. The
// keys go in once the window is shown: a window has its name before it is shown, and cannot take
// the focus until it is. Bounded throughout: a window that never comes must not hang the test.
std::pair<std::string, std::string> RunInWindowWithRightAndEsc(nxtest::ScratchDir& scratch) {
  scratch.Write("keys.sh", std::string(nxtest::kShellWaitFunctions) +
                               "timeout 200 \"$1\" -mode 320x240 >out.txt 2>&1 & pid=$!\n"
                               "typekeys 'Metaballs Nubrix Application' Right Escape\n"
                               "keys=$?\n"
                               "wait $pid; echo $? >status.txt\n"
                               "exit $keys\n");
  const std::string script =
      "timeout 280 '" + std::string(nxtest::kXrun) + "' sh keys.sh '" NX_BIN_DIR "/blobdance'";
  EXPECT_EQ(0, std::system(script.c_str())) << scratch.Read("xdotool.txt");
  return {scratch.Read("status.txt"), scratch.Read("out.txt") + scratch.Read("xdotool.txt")};
}

// In a real window, typed keys reach the demo: the speed goes up, Esc ends the program normally,
// and the settings are saved.
TEST_F(Blobdance, InAWindowEscEndsTheProgramAndSavesItsSettings) {
  env.UseRealWindow();
  const auto [status, output] = RunInWindowWithRightAndEsc(scratch);
  EXPECT_EQ("0\n", status) << output;
  nxConfigFile saved(kBlobdanceConfig, ';');
  EXPECT_STREQ("0.04", saved.GetStr("Blobdance", "INITIAL_SPEED", "")) << "Right was typed once";
}

// Settings that could not be saved at the end are a failed run: said, and the exit code is 1.
TEST_F(Blobdance, InAWindowSettingsThatCannotBeSavedEndTheProgramWithOne) {
  env.UseRealWindow();
  // A folder where the settings file should be: read as no settings, and never replaced.
  ASSERT_EQ(0, mkdir(scratch.File(kBlobdanceConfig).c_str(), 0777));
  const auto [status, output] = RunInWindowWithRightAndEsc(scratch);
  EXPECT_EQ("1\n", status) << output;
  EXPECT_NE(std::string::npos, output.find("Could not save the settings to 'blobdance.cfg'"))
      << output;
}

}  // namespace
