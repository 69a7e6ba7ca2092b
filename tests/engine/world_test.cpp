/*
 * Runs a world against a fake system and a fake driver that record the messages and calls they
 * get, then compares those records and the world's public options with expected values. Settings
 * reach the options from the driver's size, the option interface or a configuration text. Prepare
 * then registers textures and runs the lighting pass, which compares a stored description of the
 * settings with the current ones to decide whether cached lightmaps still fit. Draw and Clear are
 * checked on worlds filled by hand. Prepare can write archives into the working directory, so
 * tests that call it create a ScratchDir first.
 */
#include "engine/world.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "engine/camera.h"
#include "engine/cbuffer.h"
#include "engine/globals.h"
#include "engine/library.h"
#include "engine/polygon.h"
#include "engine/sector.h"
#include "engine/texture.h"
#include "engine/texturelist.h"
#include "engine/worldcfg.h"
#include "engine_helpers.h"
#include "testkit/scratch.h"
#include "media/rgbimage.h"
#include "geom/clipper.h"
#include "util/cfgfile.h"
#include "util/nameobject.h"
#include "util/ziparchive.h"

namespace {

// The caller owns the result and deletes it once the last world has read it. The length is passed
// along with the text, so an empty string is a configuration of zero bytes, not a null one.
nxConfigFile* ConfigFromText(const std::string& text) {
  return new nxConfigFile(text.data(), text.size(), ';');
}

// Binds a world to a fake system and a 640 x 480 fake driver.
struct Bound {
  // The fakes are declared before the world because members are destroyed in reverse order: the
  // world still uses both while it is torn down, for example to give back its halo renderer.
  nxFakeSystem system;
  nxFakeDriver3D g3d{640, 480};
  nxWorld world;
  // Without an argument the world is initialized with no configuration, so its options keep their
  // initial values apart from those taken from the driver.
  explicit Bound(nxConfigFile* config = nullptr) { world.Initialize(&system, &g3d, config); }
};

TEST(WorldTest, InitializeBindsTheEngineToTheDriver) {
  nxFakeSystem system;
  const struct {
    // The shifts are the frame size halved in whole numbers: 641 / 2 gives 320 and 481 / 2 gives
    // 240, while a frame of one pixel gets 0. A halving in floating point would give 320.5 and
    // fail the second row.
    int width, height;
    float shiftX, shiftY;
  } sizes[] = {{640, 480, 320, 240}, {641, 481, 320, 240}, {1, 1, 0, 0}};
  for (const auto& s : sizes) {
    nxFakeDriver3D g3d(s.width, s.height);
    nxWorld world;
    EXPECT_TRUE(world.Initialize(&system, &g3d, nullptr));
    EXPECT_EQ(s.width, world.options.FrameWidth);
    EXPECT_EQ(s.height, world.options.FrameHeight);
    EXPECT_FLOAT_EQ(s.shiftX, world.options.FrameShiftX);
    EXPECT_FLOAT_EQ(s.shiftY, world.options.FrameShiftY);
    // With no field of view set beforehand, the frame height is used. Its reciprocal is stored
    // beside it, and the two have to change together.
    EXPECT_EQ(s.height, world.options.FieldOfView);
    EXPECT_FLOAT_EQ(1.0f / s.height, world.options.InvFieldOfView);
    // The engine's output goes through this global, which Initialize points at the given system.
    // The check after the loop relies on each world being destroyed at the end of its round.
    EXPECT_EQ(&system, EngineSystem);
    EXPECT_EQ(&system, world.GetSystem());
    ASSERT_NE(nullptr, world.GetTextures());
    EXPECT_EQ(0, world.GetTextures()->GetCount());
  }
  // The destroyed world no longer lends the engine its output.
  EXPECT_EQ(nullptr, EngineSystem);
}

TEST(WorldTest, FieldOfViewFromTheCommandLineSurvivesInitialize) {
  nxFakeSystem system;
  nxFakeDriver3D g3d(640, 480);
  nxWorld world;
  nxOptionValue v{};
  v.i = 300;
  // Option 0 is the field of view. It is set before Initialize, which must then keep 300 instead
  // of putting in the driver's height of 480.
  ASSERT_EQ(kOk, world.GetConfig()->SetOption(0, &v));
  world.Initialize(&system, &g3d, nullptr);
  EXPECT_EQ(300, world.options.FieldOfView);
  EXPECT_FLOAT_EQ(1.0f / 300, world.options.InvFieldOfView);
}

TEST(WorldTest, ReadConfigDefaults) {
  // No key is present, so each value expected below is the fallback that ReadConfig applies. The
  // world needs neither a system nor a driver for this.
  nxConfigFile* const config = ConfigFromText("");
  nxWorld world;
  world.ReadConfig(config);
  EXPECT_EQ(16, world.options.LightmapCellSize);
  EXPECT_EQ(40, world.options.AmbientRed);  // 20 plus AMBIENT_WHITE 20
  EXPECT_EQ(40, world.options.AmbientGreen);
  EXPECT_EQ(40, world.options.AmbientBlue);
  EXPECT_EQ(20, world.options.AmbientWhite);
  EXPECT_EQ(1, world.options.ReflectLimit);
  EXPECT_FALSE(world.options.RadiosityOn);
  EXPECT_TRUE(world.options.AccurateThings);
  EXPECT_FLOAT_EQ(0.0f, world.options.CosinusFactor);
  delete config;
}

TEST(WorldTest, ReadConfigKeys) {
  // The values differ from the defaults checked above, so a key that was not read would show up.
  nxConfigFile* const config = ConfigFromText(
      "[TextureMapper]\nLIGHTMAP_SIZE=8\n"
      "[World]\nAMBIENT_RED=1\nAMBIENT_GREEN=2\nAMBIENT_BLUE=3\nAMBIENT_WHITE=10\n"
      "[Lighting]\nREFLECT=4\nRADIOSITY=yes\nACCURATE_THINGS=no\nCOSINUS_FACTOR=0.25\n");
  nxWorld world;
  world.ReadConfig(config);
  EXPECT_EQ(8, world.options.LightmapCellSize);
  // AMBIENT_WHITE is added to each colour channel: 1 + 10 = 11, 2 + 10 = 12 and 3 + 10 = 13. The
  // white value itself is kept unchanged beside them.
  EXPECT_EQ(11, world.options.AmbientRed);
  EXPECT_EQ(12, world.options.AmbientGreen);
  EXPECT_EQ(13, world.options.AmbientBlue);
  EXPECT_EQ(10, world.options.AmbientWhite);
  EXPECT_EQ(4, world.options.ReflectLimit);
  EXPECT_TRUE(world.options.RadiosityOn);
  EXPECT_FALSE(world.options.AccurateThings);
  EXPECT_FLOAT_EQ(0.25f, world.options.CosinusFactor);
  // The options hold plain values, so the configuration can go before the world does.
  delete config;

  // Null configuration: nothing changes.
  world.ReadConfig(nullptr);
  EXPECT_EQ(8, world.options.LightmapCellSize);
}

TEST(WorldTest, CommandLineOptionsSurviveAConfigurationWithoutThem) {
  nxWorld world;
  nxDriverOptions* const options = world.GetConfig();
  nxOptionValue v{};
  v.b = true;
  // Each SetOption reads the member of the value that belongs to its option id, so one variable
  // serves for all four calls.
  options->SetOption(1, &v);  // -rad
  v.b = false;
  options->SetOption(2, &v);  // -noaccthg
  v.f = 0.5f;
  options->SetOption(3, &v);  // -cosfact 0.5
  v.i = 3;
  options->SetOption(4, &v);  // -reflect 3

  // The text has a key for the ambient light but no [Lighting] section, so the four options set
  // above must come through the read unchanged.
  nxConfigFile* const without = ConfigFromText("[World]\nAMBIENT_RED=5\n");
  world.ReadConfig(without);
  EXPECT_TRUE(world.options.RadiosityOn);
  EXPECT_FALSE(world.options.AccurateThings);
  EXPECT_FLOAT_EQ(0.5f, world.options.CosinusFactor);
  EXPECT_EQ(3, world.options.ReflectLimit);
  delete without;

  // A key in the file wins: it is read later and takes the option only as its default.
  nxConfigFile* const with = ConfigFromText("[Lighting]\nCOSINUS_FACTOR=-0.5\n");
  // This is a second read into the same world: the factor goes from 0.5 to -0.5, while radiosity,
  // which again has no key, keeps the value from the option.
  world.ReadConfig(with);
  EXPECT_FLOAT_EQ(-0.5f, world.options.CosinusFactor);
  EXPECT_TRUE(world.options.RadiosityOn);
  delete with;
}

// A grid the lightmaps cannot have is not taken from the configuration: the default grid is,
// with a warning, where the lightmaps would otherwise be drawn with a grid of 2 unsaid. A
// program reads its configuration into each world it makes, and says so once.
TEST(WorldTest, ALightmapGridThatIsNoGridSizeIsNamedOnceAndTheDefaultUsed) {
  // Zero, a negative number and 1 are below the smallest grid, 12 lies in the range but is no
  // power of two, and 128 is one doubling past the largest.
  for (const char* size : {"0", "-8", "1", "12", "128"}) {
    SCOPED_TRACE(size);
    nxConfigFile* const config =
        ConfigFromText(std::string("[TextureMapper]\nLIGHTMAP_SIZE=") + size + "\n");
    nxFakeSystem system;
    nxWorld world;
    // Bind gives the world a system for its messages without needing a driver, so the warning can
    // be read from the fake.
    world.Bind(&system);
    // A valid size is set first to show that a bad key leads to the default of 16 and does not
    // leave the earlier 8 in place.
    world.options.LightmapCellSize = 8;
    world.ReadConfig(config);
    EXPECT_EQ(16, world.options.LightmapCellSize);
    EXPECT_EQ(std::string("LIGHTMAP_SIZE ") + size +
                  " is not a grid size (2, 4, 8, 16, 32 or 64); 16 is used instead!\n",
              system.Text());
    nxWorld another;
    another.Bind(&system);
    // The second world reads the same configuration and must also end at 16. The whole output is
    // compared again, so a repeated warning would make the text longer and fail.
    another.ReadConfig(config);
    EXPECT_EQ(16, another.options.LightmapCellSize);
    EXPECT_EQ(std::string("LIGHTMAP_SIZE ") + size +
                  " is not a grid size (2, 4, 8, 16, 32 or 64); 16 is used instead!\n",
              system.Text());
    delete config;
  }
}

// The type is a name in the code (the engine's output takes nothing else), and crosses to the
// system as the number the name stands for.
[[maybe_unused]] int32_t (*const kEnginePrintf)(nxMessageType, const char*, ...) = nxEnginePrintf;

TEST(WorldTest, EnginePrintfGoesToTheSystemWithItsType) {
  nxFakeSystem system;
  // A negative result reports that the text had nowhere to go. The same holds below for a world
  // bound to a null system.
  EXPECT_LT(nxEnginePrintf(kMsgInitialization, "lost %d\n", 0), 0);  // no world is current
  nxWorld world;
  world.Bind(nullptr);
  EXPECT_LT(nxEnginePrintf(kMsgInitialization, "lost %d\n", 1), 0);
  world.Bind(&system);
  EXPECT_EQ(kOk, nxEnginePrintf(kMsgInitialization, "Loading %s (%d)\n", "world", 7));
  // Longer texts are cut to the buffer, never written past it.
  const std::string longText(3000, 'x');
  nxEnginePrintf(kMsgDebug0, "%s", longText.c_str());
  // Only the two texts sent after the system was bound are recorded. The earlier "lost" ones are
  // dropped, not kept for later delivery.
  ASSERT_EQ(2u, system.printed.size());
  // The first member is the message type as a number: kMsgInitialization arrives as 4 and
  // kMsgDebug0, below, as 7.
  EXPECT_EQ(4, system.printed[0].first);
  EXPECT_EQ("Loading world (7)\n", system.printed[0].second);
  EXPECT_EQ(7, system.printed[1].first);
  // Of the 3000 characters 1027 arrive, which with the terminating zero take 1028 bytes.
  EXPECT_EQ(std::string(1027, 'x'), system.printed[1].second);
}

// --- The lightmap cache description ------------------------------------------------------

std::string CurrentInfo(const nxWorld& world) {
  char text[5000];
  // The text is written into the caller's buffer, whose size is passed along. Returning it as a
  // string copies it before the local array ends.
  world.FormatPrecalcInfo(text, sizeof(text));
  return text;
}

TEST(PrecalcInfoTest, DescribesTheCurrentSettings) {
  nxWorld world;
  world.options.ReflectLimit = 2;
  world.options.RadiosityOn = true;
  world.options.AccurateThings = false;
  world.options.CosinusFactor = 0.5f;
  world.options.LightmapCellSize = 8;
  // The order of the lines is part of the format, because the reader goes by position. Flags are
  // written as 1 or 0 and the factor with six decimals. The ambient values are 0 because no
  // configuration was read.
  EXPECT_EQ(
      "LMVERSION=1\nNORMALLIGHTLEVEL=128\nAMBIENT_WHITE=0\nAMBIENT_RED=0\nAMBIENT_GREEN=0\n"
      "AMBIENT_BLUE=0\nREFLECT=2\nRADIOSITY=1\nACCURATE_THINGS=0\nCOSINUS_FACTOR=0.500000\n"
      "LIGHTMAP_SIZE=8\n",
      CurrentInfo(world));
  // Null means that the description still fits, so a text just written by the same world must give
  // null.
  EXPECT_EQ(nullptr, world.PrecalcInfoStaleReason(CurrentInfo(world).c_str()));
}

TEST(PrecalcInfoTest, OneReasonPerField) {
  nxWorld world;
  // The settings are fixed here so that each row below differs from them in exactly the one field
  // it names.
  world.options.ReflectLimit = 1;
  world.options.RadiosityOn = false;
  world.options.AccurateThings = true;
  world.options.CosinusFactor = 0.0f;
  world.options.LightmapCellSize = 16;
  // The order has to match the lines FormatPrecalcInfo writes, since the loop below pairs these
  // names with its values by position. The count has to match the loop's bound of 11.
  const char* const fields[] = {"LMVERSION",      "NORMALLIGHTLEVEL", "AMBIENT_WHITE",
                                "AMBIENT_RED",    "AMBIENT_GREEN",    "AMBIENT_BLUE",
                                "REFLECT",        "RADIOSITY",        "ACCURATE_THINGS",
                                "COSINUS_FACTOR", "LIGHTMAP_SIZE"};
  // A row gives the index into fields, the value to put there and the expected answer. For the
  // cosine factor the current value is 0, so 0.0000001 lies within the tolerance of 1e-6 and
  // 0.00001 lies outside it.
  const struct {
    int field;
    const char* stored;  // value written in place of the current one
    const char* reason;  // null: the description still matches
  } rows[] = {
      {0, "2", "lightmap format changed"},
      {1, "64", "normal light level changed"},
      {2, "30", nullptr},  // the ambient values are read but never compared
      {3, "99", nullptr},
      {4, "99", nullptr},
      {5, "99", nullptr},
      {6, "2", "reflection value changed"},
      {7, "1", "radiosity value changed"},
      {8, "0", "'accurate things' flag changed"},
      {9, "0.0000001", nullptr},  // within 1e-6
      {9, "0.00001", "cosinus factor changed"},
      {9, "-0.5", "cosinus factor changed"},
      {10, "32", "lightmap size changed"},
      {10, "sixteen", "lightmap size changed"},  // unreadable values differ
  };
  for (const auto& row : rows) {
    std::string text;
    // Rebuild the description with one value replaced.
    const std::string current = CurrentInfo(world);
    size_t pos = 0;
    for (int i = 0; i < 11; i++) {
      // The value lies between the equals sign and the line end. For "LMVERSION=1" the sign is at
      // 9 and the line end at 11, so one character is taken from 10, and the next line starts at
      // 12.
      const size_t eq = current.find('=', pos);
      const size_t end = current.find('\n', eq);
      text += fields[i];
      text += '=';
      text += i == row.field ? std::string(row.stored) : current.substr(eq + 1, end - eq - 1);
      text += '\n';
      pos = end + 1;
    }
    const char* const reason = world.PrecalcInfoStaleReason(text.c_str());
    // A reason is compared as text, but a match has to be a null pointer, which needs its own
    // check.
    if (row.reason) EXPECT_STREQ(row.reason, reason) << fields[row.field] << "=" << row.stored;
    else EXPECT_EQ(nullptr, reason) << fields[row.field] << "=" << row.stored;
  }
}

TEST(PrecalcInfoTest, MissingOrBrokenDescriptions) {
  nxWorld world;
  // These two match the 1 and the 16 in the texts below. The remaining compared settings are left
  // as a new world has them: radiosity off, accurate things on, factor 0.
  world.options.ReflectLimit = 1;
  world.options.LightmapCellSize = 16;
  EXPECT_STREQ("no 'precalc_info' found", world.PrecalcInfoStaleReason(nullptr));
  // Fields are taken by position, not by key.
  EXPECT_EQ(nullptr, world.PrecalcInfoStaleReason(
                         "A=1\nB=128\nC=0\nD=0\nE=0\nF=0\nG=1\nH=0\nI=1\nJ=0.0\nK=16\n"));
  // A text that ends early differs at its first missing compared field.
  EXPECT_STREQ("lightmap format changed", world.PrecalcInfoStaleReason(""));
  // The text stops after the third field. The missing colour values are passed over because they
  // are never compared, so REFLECT is the first difference found.
  EXPECT_STREQ(
      "reflection value changed",
      world.PrecalcInfoStaleReason("LMVERSION=1\nNORMALLIGHTLEVEL=128\nAMBIENT_WHITE=0\n"));
  // Empty keys are accepted here. Ten values are present and fit, and only the eleventh, the grid
  // size, is missing.
  EXPECT_STREQ("lightmap size changed",
               world.PrecalcInfoStaleReason("=1\n=128\n=0\n=0\n=0\n=0\n=1\n=0\n=1\n=0.000000\n"));
}

// A plain world file's cache ("precalc.zip" of its folder) is shared by every world run there:
// the description names the world after the settings, and only that world's description
// matches.
TEST(PrecalcInfoTest, NamesTheWorldOfASharedCache) {
  nxWorld hall, annex, level;
  // The two owners share a file name once the folder is removed, and their texts differ only in
  // the colour of the light. Telling them apart therefore takes more than the name.
  hall.SetCacheOwner("data/hall.world", "WORLD 'w' (ROOM 'box' (LIGHT (0,1,0:5,1,0,0,0)))\n");
  annex.SetCacheOwner("hall.world", "WORLD 'w' (ROOM 'box' (LIGHT (0,1,0:5,0,0,1,0)))\n");
  // This world has no owner, so its description consists of the settings alone and serves as the
  // expected beginning of the others.
  const std::string settings = CurrentInfo(level);
  const std::string hallInfo = CurrentInfo(hall);
  // The settings stay where older readers look for them; the name follows without its folder.
  ASSERT_EQ(0u, hallInfo.compare(0, settings.size(), settings));
  // The compared piece is 17 characters long: 6 for "WORLD=", 10 for the file name and 1 for the
  // space. What follows has to depend on the world's text, as the comparison with the annex shows.
  EXPECT_EQ(0u, hallInfo.compare(settings.size(), 17, "WORLD=hall.world "));
  EXPECT_EQ('\n', hallInfo.back());
  EXPECT_NE(hallInfo, CurrentInfo(annex)) << "same file name, other text";

  const char* const another = "lightmaps in the cache are of another world";
  // Each row asks one world about a stored text. The last two alter the end of the line: a
  // carriage return before the line break is tolerated, but losing the last character before it
  // makes the name differ.
  const struct {
    const nxWorld* world;
    std::string stored;
    const char* reason;
  } rows[] = {
      {&hall, hallInfo, nullptr},
      {&hall, CurrentInfo(annex), another},
      {&annex, hallInfo, another},
      {&hall, settings, another},   // a cache written before worlds were named
      {&level, hallInfo, another},  // a world that names none never reads a named cache
      {&level, settings, nullptr},
      {&hall, hallInfo.substr(0, hallInfo.size() - 1) + "\r\n", nullptr},
      {&hall, hallInfo.substr(0, hallInfo.size() - 2) + "\n", another},
  };
  for (const auto& row : rows)
    if (row.reason)
      EXPECT_STREQ(row.reason, row.world->PrecalcInfoStaleReason(row.stored.c_str())) << row.stored;
    else EXPECT_EQ(nullptr, row.world->PrecalcInfoStaleReason(row.stored.c_str())) << row.stored;

  // A line break in the name would end the line early: it is kept out.
  nxWorld odd;
  odd.SetCacheOwner("two\nlines", "x");
  const std::string oddInfo = CurrentInfo(odd);
  EXPECT_EQ(std::string::npos, oddInfo.find("two\n")) << oddInfo;
  // The cleaned name is used both when writing and when comparing, so the world still recognizes
  // its own description.
  EXPECT_EQ(nullptr, odd.PrecalcInfoStaleReason(oddInfo.c_str()));
  // Clear forgets the world with its archive.
  hall.Clear();
  // Without an owner the world line disappears, and what remains equals the description of a world
  // that never had one.
  EXPECT_EQ(settings, CurrentInfo(hall));
}

// --- The lighting pass and its cache -----------------------------------------------------

TEST(WorldLightingTest, FirstPassWritesTheDescriptionAndTheNextTrustsIt) {
  // The four passes below share this directory, and each builds on the description the one before
  // it left in level.zip. Their order cannot be changed.
  const nxtest::ScratchDir dir("nxworld");
  {
    Bound b;
    b.world.OpenArchive("level.zip");
    // Recalculation is switched off by hand so that Prepare has to consult the stored description.
    // Finding none, it switches the option on again itself, which is checked below.
    b.world.options.ForceRecalc = false;
    ASSERT_TRUE(b.world.Prepare(&b.g3d));
    EXPECT_TRUE(b.system.Printed(
        "Lightmap data in archive is not up to date (reason: no 'precalc_info' found).\n"));
    EXPECT_TRUE(b.system.Printed("Recalculation of lightmaps forced.\n"));
    EXPECT_TRUE(b.world.options.ForceRecalc);
  }
  nxZipArchive zip("level.zip");
  // Read hands over an array that the caller releases with delete[].
  char* const stored = zip.Read("precalc_info");
  ASSERT_NE(nullptr, stored);
  {
    const nxWorld world;  // the settings of the pass above: the defaults
    EXPECT_EQ(CurrentInfo(world), stored);
  }
  delete[] stored;

  {
    Bound b;
    b.world.OpenArchive("level.zip");
    b.world.options.ForceRecalc = false;
    // The first pass stored RADIOSITY=0, so this difference makes the cache stale. The pass then
    // stores a new description with RADIOSITY=1, on which the next block relies.
    b.world.options.RadiosityOn = true;  // not in the stored description: stale
    b.world.Prepare(&b.g3d);
    EXPECT_TRUE(b.system.Printed("(reason: radiosity value changed)"));
    EXPECT_TRUE(b.system.Printed("  Pseudo-radiosity system enabled.\n"));
  }
  {
    Bound b;
    b.world.OpenArchive("level.zip");
    b.world.options.ForceRecalc = false;
    b.world.options.ReflectLimit = 3;  // a cached world lights with the defaults
    b.world.options.RadiosityOn = true;
    // The stored description has radiosity on since the last pass: only REFLECT differs.
    b.world.Prepare(&b.g3d);
    // The stored text now has REFLECT=1 and RADIOSITY=1, so 3 against 1 is the only mismatch.
    // After this pass REFLECT=3 is stored.
    EXPECT_TRUE(b.system.Printed("(reason: reflection value changed)"));
  }
  {
    Bound b;
    b.world.OpenArchive("level.zip");
    b.world.options.ForceRecalc = false;
    // Both settings now equal the stored ones, so this pass accepts the cache.
    b.world.options.ReflectLimit = 3;
    b.world.options.RadiosityOn = true;
    b.world.Prepare(&b.g3d);
    EXPECT_FALSE(b.system.Printed("not up to date"));
    EXPECT_FALSE(b.system.Printed("forced"));
    EXPECT_FALSE(b.world.options.ForceRecalc);
    // When the cache is accepted, radiosity is turned off and the reflection limit goes back to 1.
    // The comparison must come before this reset, since a radiosity of 0 and a limit of 1 would
    // not match the stored 1 and 3.
    EXPECT_FALSE(b.world.options.RadiosityOn);
    EXPECT_EQ(1, b.world.options.ReflectLimit);
  }
  // A world that opened its own archive keeps its description there and does not make the shared
  // file.
  EXPECT_FALSE(dir.Exists("precalc.zip"));
}

TEST(WorldLightingTest, AWorldWithoutArchiveCachesInPrecalcZip) {
  const nxtest::ScratchDir dir("nxworld");
  {
    Bound b;
    b.world.options.ForceRecalc = false;
    b.world.Prepare(&b.g3d);
    // There was no archive yet and so no description, which again leads to a forced recalculation.
    EXPECT_TRUE(b.world.options.ForceRecalc);
  }
  EXPECT_TRUE(dir.Exists("precalc.zip"));
  nxZipArchive zip("precalc.zip");
  EXPECT_TRUE(zip.FileExists("precalc_info"));
}

TEST(WorldLightingTest, CacheOffWritesNothingAndForcesRecalculation) {
  const nxtest::ScratchDir dir("nxworld");
  Bound b;
  b.world.options.ForceRecalc = false;
  b.world.EnableLightingCache(false);
  // Switching the cache off forces recalculation at once, before any call to Prepare.
  EXPECT_TRUE(b.world.options.ForceRecalc);
  EXPECT_FALSE(b.world.IsLightingCacheEnabled());
  b.world.Prepare(&b.g3d);
  // With the cache off, GetArchive gives null and does not fall back to precalc.zip.
  EXPECT_EQ(nullptr, b.world.GetArchive());
  // The description is not even looked for, so no reason is printed. Only the message about the
  // forced recalculation appears.
  EXPECT_FALSE(b.system.Printed("not up to date"));
  EXPECT_TRUE(b.system.Printed("Recalculation of lightmaps forced.\n"));
  EXPECT_FALSE(dir.Exists("precalc.zip"));
}

TEST(WorldLightingTest, InhibitedRecalculationNeitherReadsNorWrites) {
  const nxtest::ScratchDir dir("nxworld");
  {
    Bound b;
    b.world.options.ForceRecalc = false;
    // The empty directory would normally make the cache stale. With this option the check is
    // skipped, and the pass treats the lightmaps as cached, which also turns radiosity off.
    b.world.options.InhibitRecalc = true;
    b.world.options.RadiosityOn = true;
    b.world.Prepare(&b.g3d);
    EXPECT_FALSE(b.system.Printed("not up to date"));
    EXPECT_FALSE(b.world.options.ForceRecalc);
    EXPECT_FALSE(b.world.options.RadiosityOn);
  }
  {
    // With recalc as well, radiosity stays on.
    Bound b;
    b.world.options.ForceRecalc = true;
    b.world.options.InhibitRecalc = true;
    b.world.options.RadiosityOn = true;
    b.world.Prepare(&b.g3d);
    EXPECT_TRUE(b.world.options.RadiosityOn);
  }
  nxZipArchive zip("precalc.zip");
  // Neither of the two passes may have left a description, although the second one had
  // recalculation forced.
  EXPECT_FALSE(zip.FileExists("precalc_info"));
}

TEST(WorldLightingTest, EachPassCountsAndAnnouncesItsSteps) {
  const nxtest::ScratchDir dir("nxworld");
  Bound b;
  // The test compares with the count before the call, so it does not depend on where counting
  // starts.
  const int before = b.world.options.LightingPass;
  // ShineLights is called directly, without Prepare. An empty world still goes through and
  // announces all three steps, each with 0 sectors.
  b.world.ShineLights();
  EXPECT_EQ(before + 1, b.world.options.LightingPass);
  EXPECT_TRUE(b.system.Printed("Initializing lightmaps (0 sectors total):\n  "));
  EXPECT_TRUE(b.system.Printed("\nShining lights (0 sectors total):\n  "));
  EXPECT_TRUE(b.system.Printed("\nCaching lightmaps (0 sectors total):\n  "));
  // The number 4 is what kMsgInitialization is passed on as, so all output of the pass has that
  // type.
  for (const auto& p : b.system.printed) EXPECT_EQ(4, p.first) << p.second;
}

// --- Preparing for the driver ------------------------------------------------------------

TEST(WorldPrepareTest, RegistersTexturesInOrderAndHandsOverTransparentColours) {
  const nxtest::ScratchDir dir("nxworld");
  Bound b;
  nxRGBImage* const images[3] = {new nxRGBImage(), new nxRGBImage(), new nxRGBImage()};
  nxTextureList* const list = b.world.GetTextures();
  nxTextureHandle* const early = list->NewTexture(images[0]);
  // No driver texture exists yet, so the handle has to remember the colour until Prepare registers
  // it.
  early->SetTransparent(255, 0, 255);
  nxTextureHandle* const plain = list->NewTexture(images[1]);
  nxTextureHandle* const skin = list->NewTexture(images[2]);
  // The flags are reversed from their defaults to show that they reach the driver for this texture
  // alone.
  skin->for2D = true;
  skin->for3D = false;

  b.world.Prepare(&b.g3d);
  const nxFakeTextureManager& tm = b.g3d.textureManager;
  // Registration has to lie between Initialize and Prepare of the texture manager, with one call
  // for each texture in the order of the list.
  EXPECT_EQ((std::vector<std::string>{"Initialize", "RegisterTexture", "RegisterTexture",
                                      "RegisterTexture", "Prepare", "PrepareDone"}),
            tm.calls);
  EXPECT_EQ((std::vector<std::string>{"ClearCache"}), b.g3d.calls);
  ASSERT_EQ(3u, tm.textures.size());
  EXPECT_EQ(images[0]->GetImageInterface(), tm.images[0]);
  EXPECT_EQ(images[2]->GetImageInterface(), tm.images[2]);
  // The pair holds the 3D flag first and the 2D flag second. An untouched texture gives true and
  // false, and the skin gives the opposite.
  EXPECT_EQ(std::make_pair(true, false), tm.flags[0]);
  EXPECT_EQ(std::make_pair(false, true), tm.flags[2]);
  EXPECT_EQ(tm.textures[0], early->GetDriverHandle());
  EXPECT_EQ(tm.textures[1], plain->GetDriverHandle());
  // The colour set before registration reached the driver texture; no colour, no call.
  ASSERT_EQ(1u, tm.textures[0]->transparent.size());
  EXPECT_EQ((std::vector<int>{255, 0, 255}), tm.textures[0]->transparent[0]);
  EXPECT_TRUE(tm.textures[1]->transparent.empty());
  // Set afterwards: straight to the driver.
  plain->SetTransparent(0, 0, 0);
  ASSERT_EQ(1u, tm.textures[1]->transparent.size());
}

// A halo renderer that only counts its references.
class CountingHalo final : public nxHaloRenderer {
 public:
  int refs = 0;
  nxResult QueryInterface(const nxIID&, void** out) override {
    *out = nullptr;
    return kENointerface;
  }
  uint32_t AddRef() override { return ++refs; }
  // Reaching zero does not delete the object, because the test keeps it on the stack and reads the
  // count afterwards.
  uint32_t Release() override { return --refs; }
  nxResult CreateHalo(float, float, float, nxHalo** h) override {
    *h = nullptr;
    return kOk;
  }
  nxResult DestroyHalo(nxHalo*) override { return kOk; }
  nxResult TestHalo(const nxLightHalo*) override { return 0; }
  nxResult DrawHalo(const nxVec3*, float, nxHalo*) override { return 0; }
};

TEST(WorldPrepareTest, TakesTheHaloRendererOnceAndReleasesIt) {
  const nxtest::ScratchDir dir("nxworld");
  // The renderer is declared outside the block so that it outlives the world, whose destruction
  // gives back the last reference.
  CountingHalo halo;
  {
    Bound b;
    EXPECT_EQ(nullptr, b.world.GetHaloRenderer());
    // The driver offers the renderer only after Initialize, so it must be Prepare that fetches it.
    b.g3d.halo = &halo;
    b.world.Prepare(&b.g3d);
    EXPECT_EQ(&halo, b.world.GetHaloRenderer());
    b.world.Prepare(&b.g3d);  // preparing again keeps one reference
    EXPECT_EQ(1, halo.refs);
    // A frame queries its own reference and gives it back.
    b.world.Draw(&b.g3d, nullptr, nullptr);
    EXPECT_EQ(1, halo.refs);
  }
  EXPECT_EQ(0, halo.refs);
}

TEST(WorldTest, DrawResetsTheFrameStatistics) {
  const nxtest::ScratchDir dir("nxworld");
  Bound b;
  // The counters start at 5 so that a frame which forgot to reset one of them would show.
  b.world.GetFrameStats().polygonsConsidered = b.world.GetFrameStats().polygonsDrawn =
      b.world.GetFrameStats().portalsDrawn = 5;
  b.world.GetFrameStats().cbufferAccepted = b.world.GetFrameStats().cbufferRejected = 5;
  const uint32_t stamp = b.world.GetFrameStamp().GetFrameStamp();
  // With neither a camera nor a clipper nothing is drawn, but the counters are still reset and the
  // frame stamp still advances.
  b.world.Draw(&b.g3d, nullptr, nullptr);
  EXPECT_EQ(0, b.world.GetFrameStats().polygonsConsidered);
  EXPECT_EQ(0, b.world.GetFrameStats().polygonsDrawn);
  EXPECT_EQ(0, b.world.GetFrameStats().cbufferAccepted);
  EXPECT_EQ(0, b.world.GetFrameStats().cbufferRejected);
  EXPECT_EQ(0, b.world.GetFrameStats().portalsDrawn);
  // The test asks only that the stamp grows, not by how much.
  EXPECT_LT(stamp, b.world.GetFrameStamp().GetFrameStamp());
  // The callback walk leaves the statistics alone.
  b.world.GetFrameStats().polygonsDrawn = 3;
  b.world.DrawFunc(&b.g3d, nullptr, nullptr, nullptr, nullptr);
  EXPECT_EQ(3, b.world.GetFrameStats().polygonsDrawn);
}

TEST(WorldTest, DrawReturnsTheCountsOfItsOwnFrame) {
  const nxtest::ScratchDir dir("nxworld");
  Bound b;
  // The room has six walls around the origin, where the new camera stands, at 4 units in front,
  // behind and to the sides and 3 above and below.
  const nxBoxRoom room =
      MakeBoxRoom(b.world, nxVec3(-4, -3, -4), nxVec3(4, 3, 4), nullptr, nullptr, "room");
  nxCamera camera;
  camera.SetSector(room.sector);
  nxRectClipper clipper(0, 0, 639, 479);
  const nxFrameStats first = b.world.Draw(&b.g3d, &camera, &clipper);
  EXPECT_EQ(6, first.polygonsConsidered);
  // The field of view is 480, the frame height. At depth 4 the view reaches 4 * 320 / 480 = 2.67
  // to each side and 4 * 240 / 480 = 2 up and down, short of the side walls at 4 and of the floor
  // and ceiling at 3.
  EXPECT_EQ(1, first.polygonsDrawn);  // at this field of view only the far wall is in sight
  EXPECT_EQ(0, first.portalsDrawn);
  EXPECT_EQ(first.polygonsDrawn, b.world.GetFrameStats().polygonsDrawn);

  // Another world's frame counts on its own and leaves these alone.
  Bound other;
  const nxBoxRoom small =
      MakeBoxRoom(other.world, nxVec3(-1, -1, -1), nxVec3(1, 1, 1), nullptr, nullptr, "small");
  nxSector* const annex = other.world.NewSector();
  // The wall becomes an opening into an empty sector. At depth 1 the view reaches only 0.67
  // sideways and 0.5 up and down, so the portal is counted because wall 5 is the one straight
  // ahead.
  small.walls[5]->SetPortalToSector(annex);
  nxCamera inside;
  inside.SetSector(small.sector);
  const nxFrameStats second = other.world.Draw(&other.g3d, &inside, &clipper);
  EXPECT_EQ(1, second.portalsDrawn);
  EXPECT_EQ(first.polygonsConsidered, b.world.GetFrameStats().polygonsConsidered);
  EXPECT_EQ(0, b.world.GetFrameStats().portalsDrawn);

  // Each frame starts from nothing.
  const nxFrameStats again = b.world.Draw(&b.g3d, &camera, &clipper);
  // The same view gives 6 polygons again. Counters that ran on would give 12.
  EXPECT_EQ(first.polygonsConsidered, again.polygonsConsidered);
  EXPECT_EQ(first.polygonsDrawn, again.polygonsDrawn);
}

TEST(WorldTest, TheCoverageBufferStartsEachFrameCoveredOutsideTheView) {
  const nxtest::ScratchDir dir("nxworld");
  Bound b;
  // The buffer does not exist until it is enabled, so callers have to expect null.
  EXPECT_EQ(nullptr, b.world.GetCBuffer());
  b.world.EnableCBuffer(true);
  nxCBuffer* const cbuffer = b.world.GetCBuffer();
  ASSERT_NE(nullptr, cbuffer);
  b.world.EnableCBuffer(true);  // one is enough
  EXPECT_EQ(cbuffer, b.world.GetCBuffer());

  // Clockwise, y upward, like every screen outline.
  const auto square = [](float x0, float y0, float x1, float y1) {
    return std::vector<nxVec2>{{x0, y0}, {x0, y1}, {x1, y1}, {x1, y0}};
  };
  nxRectClipper view(100, 100, 300, 200);
  // With no camera no polygon is drawn, so whatever is covered afterwards comes from the view's
  // outline alone.
  b.world.Draw(&b.g3d, nullptr, &view);
  // The view spans 100 to 300 across and 100 to 200 upward. The first square lies wholly within
  // it, the second ends at x = 90, and the third starts at y = 300.
  const std::vector<nxVec2> inside = square(150, 120, 250, 180);
  const std::vector<nxVec2> left = square(10, 120, 90, 180);
  const std::vector<nxVec2> above = square(150, 300, 250, 400);
  // True means that some of the polygon can still be seen. It is false where the buffer is already
  // covered.
  EXPECT_TRUE(cbuffer->TestPolygon(inside.data(), 4));
  EXPECT_FALSE(cbuffer->TestPolygon(left.data(), 4));
  EXPECT_FALSE(cbuffer->TestPolygon(above.data(), 4));

  // The callback walk resets the buffer without covering anything.
  b.world.DrawFunc(&b.g3d, nullptr, &view, nullptr, nullptr);
  // The same square was refused a moment ago, so the earlier covering must have been removed and
  // not renewed.
  EXPECT_TRUE(cbuffer->TestPolygon(left.data(), 4));

  // After this the world no longer has a buffer, and the pointer taken above must not be used.
  b.world.EnableCBuffer(false);
  EXPECT_EQ(nullptr, b.world.GetCBuffer());
}

// --- Emptying ----------------------------------------------------------------------------

// Records its kind when deleted.
class Tracked : public nxObject {
 public:
  // Both pointers are kept as they are: the log has to outlive the object, and the kind has to be
  // a string that lasts, such as a literal.
  Tracked(std::vector<std::string>* log, const char* kind) : log(log), kind(kind) {}
  ~Tracked() override { log->push_back(kind); }

 private:
  std::vector<std::string>* log;
  const char* kind;
};

// Scratch objects have a base class of their own. This one writes to the same kind of log, so its
// deletion can be placed among the others.
class TrackedScratch : public nxWorldScratch {
 public:
  explicit TrackedScratch(std::vector<std::string>* log) : log(log) {}
  ~TrackedScratch() override { log->push_back("scratch"); }

 private:
  std::vector<std::string>* log;
};

TEST(WorldTest, ClearDeletesObjectsThatPointIntoOthersFirst) {
  const nxtest::ScratchDir dir("nxworld");
  // The log is declared before the world because the scratch object is deleted only with the world
  // and still writes to it then.
  std::vector<std::string> log;
  Bound b;
  nxWorld& w = b.world;
  // Filled in an order unlike the deletion order.
  w.libraries.Push(new Tracked(&log, "library"));
  w.sectors.Push(new Tracked(&log, "sector"));
  w.spriteTemplates.Push(new Tracked(&log, "sprite template"));
  w.thingTemplates.Push(new Tracked(&log, "thing template"));
  w.planes.Push(new Tracked(&log, "plane"));
  w.collections.Push(new Tracked(&log, "collection"));
  w.sprites.Push(new Tracked(&log, "sprite"));
  w.AddScratchObject(new TrackedScratch(&log));
  w.OpenArchive("level.zip");
  w.SetStartSector("room");
  // A texture without an image is enough to give Clear something to remove from the list.
  w.GetTextures()->NewTexture(nullptr);

  w.Clear();
  // The whole list is compared, so the missing "scratch" entry also shows that Clear leaves that
  // object alone. Sprites go first and libraries last.
  EXPECT_EQ((std::vector<std::string>{"sprite", "collection", "sector", "plane", "thing template",
                                      "sprite template", "library"}),
            log);
  EXPECT_EQ(0, w.sectors.Length());
  EXPECT_EQ(0, w.sprites.Length());
  EXPECT_EQ(nullptr, w.GetStartSector());
  EXPECT_EQ(0, w.GetTextures()->GetCount());
  EXPECT_EQ(nullptr, w.GetCBuffer());
  // The archive is gone: the cache falls back to "precalc.zip", which its first flush makes.
  nxZipArchive* const cache = w.GetArchive();
  ASSERT_NE(nullptr, cache);
  EXPECT_FALSE(dir.Exists("precalc.zip"));
  // The entry is announced with a size of 1, which is exactly what the following Write supplies.
  nxZipEntry* const entry = cache->NewFile("m", 1, false);
  ASSERT_TRUE(cache->Write(entry, "m", 1));
  ASSERT_TRUE(cache->Flush());
  EXPECT_TRUE(dir.Exists("precalc.zip"));
}

TEST(WorldTest, ScratchObjectsLiveAsLongAsTheWorld) {
  std::vector<std::string> log;
  {
    nxWorld w;
    w.AddScratchObject(new TrackedScratch(&log));
    w.Clear();
    EXPECT_TRUE(log.empty());
  }
  // One entry shows that the destructor deleted the object, and did so only once.
  EXPECT_EQ((std::vector<std::string>{"scratch"}), log);
}

}  // namespace
