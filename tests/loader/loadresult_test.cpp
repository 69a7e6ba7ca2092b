// What a load gives back: a failed load returns its messages, leaves the process and the other
// worlds alone, and the next load goes on as if nothing had happened.
#include <gtest/gtest.h>

#include <string>

#include "engine/library.h"
#include "engine/sector.h"
#include "engine/texturelist.h"
#include "engine/world.h"
#include "loader/loader_helpers.h"
#include "loader/worldfile.h"
#include "util/messagetype.h"

namespace {

using LoadResultTest = TwoTextureTest;

const char kTextures[] = "WORLD 'w' ( TEXTURES ( TEXTURE 'a.bmp' () TEXTURE 'b.bmp' () )\n";
const char kGood[] = "SECTOR 'good' ( VERTEX (0,0,0) )\n";

// The first statement-level error ends the load: its message, word for word as printed, is the
// result's; the hook hears of it once; nothing after it is read or reported.
TEST_F(LoadResultTest, FirstErrorEndsTheLoadWithItsMessage) {
  const struct {
    const char* bad;
    const char* message;
  } cases[] = {
      {"SECTOR 's' ( POLYGON 'p' ( TEXNR ('nope.bmp') ) )",
       "Couldn't find texture named 'nope.bmp'!\n"},
      {"SECTOR 's' ( WOBBLE (1) )", "Token 'WOBBLE (1) ' not found while parsing a sector!\n"},
      {"ROOM 'r' ( DIM (2,2,2) PORTAL (POLYGON ('nowhere') SECTOR ('r')) )",
       "Error locating polygon 'nowhere' in room 'r'!\n"},
      {"SPRITE 't' ( TEXNR ('nope.bmp') )", "Couldn't find texture named 'nope.bmp'!\n"},
      {"SECTOR 's' ( SPRITE 'x' ( TEXNR ('a.bmp') ) )",
       "There is no defined template for this sprite!\n"},
      {"SECTOR 's' ( SPRITE 'x' ( TEMPLATE (nobody,walk) ) )",
       "Couldn't find template named 'nobody'!\n"},
      {"START ('hall',x)", "Can't read ''hall',x' as the data of START!\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.bad);
    sys.printed.clear();
    fatalCalls = 0;
    // A second error after the first, and a sector after both.
    scratch.Write("w.txt", std::string(kTextures) + c.bad + "\nSECTOR 'later' ( WOBBLE (2) )\n" +
                               kGood + ")");
    const nxLoadResult result = OpenWorldFile(world, nullptr, "w.txt");
    EXPECT_FALSE(result.ok);
    EXPECT_FALSE(result);
    EXPECT_EQ(c.message, result.message);
    EXPECT_EQ(c.message, result.diagnostics);
    EXPECT_EQ(1, result.fatalErrors);
    EXPECT_EQ(1, fatalCalls);
    EXPECT_TRUE(sys.Printed(c.message)) << sys.Text();
    EXPECT_FALSE(sys.Printed("WOBBLE (2)")) << sys.Text();
    EXPECT_FALSE(sys.Printed("Loaded world file")) << sys.Text();
    EXPECT_EQ(nullptr, world->sectors.FindByName("good"));
  }
}

// A message of several lines is kept whole.
TEST_F(LoadResultTest, MessageOfSeveralLines) {
  std::string rooms;
  for (int i = 0; i < 31; i++)
    rooms += "PORTAL (POLYGON ('north') SECTOR ('r" + std::to_string(i) + "'))\n";
  scratch.Write("w.txt", std::string(kTextures) + "ROOM 'r' ( DIM (2,2,2)\n" + rooms + ") )");
  const nxLoadResult result = OpenWorldFile(world, nullptr, "w.txt");
  EXPECT_FALSE(result);
  EXPECT_EQ(
      "OVERFLOW with number of portals in room!\nA room holds at most 30 portals; room 'r'.\n",
      result.message);
}

// Two loads in one process, the first malformed: the first fails with its message, the world
// read before it keeps everything, and the next load reads as if nothing had happened.
TEST_F(LoadResultTest, FailedLoadLeavesTheProcessAndOtherWorldsAlone) {
  scratch.Write("good.txt", std::string(kTextures) + kGood + ")");
  scratch.Write("bad.txt", std::string(kTextures) + "SECTOR 's' ( WOBBLE (1) )\n" + kGood + ")");
  ASSERT_TRUE(OpenWorldFile(world, nullptr, "good.txt"));

  nxWorld bad;
  bad.Clear();
  const nxLoadResult failed = OpenWorldFile(&bad, nullptr, "bad.txt");
  EXPECT_FALSE(failed);
  EXPECT_EQ("Token 'WOBBLE (1) ' not found while parsing a sector!\n", failed.message);

  EXPECT_NE(nullptr, world->sectors.FindByName("good"));
  EXPECT_EQ(2, world->GetTextures()->GetCount());

  nxWorld next;
  next.Clear();
  sys.printed.clear();
  fatalCalls = 0;
  const nxLoadResult read = OpenWorldFile(&next, nullptr, "good.txt");
  EXPECT_TRUE(read.ok);
  EXPECT_EQ("", read.message);
  EXPECT_EQ(0, read.fatalErrors);
  EXPECT_EQ(0, fatalCalls);
  EXPECT_NE(nullptr, next.sectors.FindByName("good"));
  // The same failed file, read again into the failed world, fails the same way.
  EXPECT_EQ(failed.message, OpenWorldFile(&bad, nullptr, "bad.txt").message);
}

// File-level failures are results too; the hook is not called for them.
TEST_F(LoadResultTest, FileLevelFailureCarriesItsMessage) {
  const nxLoadResult result = OpenWorldFile(world, nullptr, "nothere.txt");
  EXPECT_FALSE(result);
  EXPECT_EQ(
      "Could not open world file 'nothere.txt'!\nThe world file should either be a .ZIP level "
      "file or else an ASCII\nfile describing how the world looks.\n",
      result.message);
  EXPECT_EQ(0, result.fatalErrors);
  EXPECT_EQ(0, fatalCalls);
}

// A library read for the world is part of its load: an error in it ends the world's load.
TEST_F(LoadResultTest, ErrorInALibraryEndsTheWorldsLoad) {
  WriteZip("lib.zip", {{"library", "LIBRARY 'l' ( TEXTURE 'x' () )"}});
  scratch.Write("w.txt", std::string(kTextures) + "LIBRARY 'l' ('lib.zip')\n" + kGood + ")");
  const nxLoadResult result = OpenWorldFile(world, nullptr, "w.txt");
  EXPECT_FALSE(result);
  EXPECT_EQ("Token 'TEXTURE 'x' () ' not found while parsing a library definition!\n",
            result.message);
  EXPECT_EQ(nullptr, world->sectors.FindByName("good"));

  // Read on its own, the library fails with the same message and is not added.
  nxWorld other;
  other.Clear();
  nxLoadResult own;
  EXPECT_EQ(nullptr, AddLibraryFile(&other, "l", "lib.zip", nxLoadErrors::kStop, &own));
  EXPECT_FALSE(own);
  EXPECT_EQ(result.message, own.message);
  EXPECT_EQ(0, other.libraries.Length());
}

// Reading on, every error is reported and counted; the load succeeds at file level and the
// result still says what went wrong first.
TEST_F(LoadResultTest, ReadingOnReportsEveryError) {
  scratch.Write("w.txt", std::string(kTextures) +
                             "SECTOR 's' ( WOBBLE (1) )\nSECTOR 't' ( WOBBLE (2) )\n" + kGood +
                             ")");
  const nxLoadResult result = OpenWorldFile(world, nullptr, "w.txt", nxLoadErrors::kGoOn);
  EXPECT_TRUE(result);
  EXPECT_EQ(2, result.fatalErrors);
  EXPECT_EQ(2, fatalCalls);
  EXPECT_EQ("Token 'WOBBLE (1) ' not found while parsing a sector!\n", result.message);
  EXPECT_EQ(
      "Token 'WOBBLE (1) ' not found while parsing a sector!\n"
      "Token 'WOBBLE (2) ' not found while parsing a sector!\n",
      result.diagnostics);
  EXPECT_NE(nullptr, world->sectors.FindByName("good"));
}

// A warning is printed as one and kept with the diagnostics, in order among the errors. It is
// no error: the load succeeds, the hook is not called, and the message of a failed load is its
// errors alone.
TEST_F(LoadResultTest, WarningsAreKeptWithTheDiagnostics) {
  const std::string twice =
      "A sector with the name 'good' is already defined: this one is skipped!\n";
  const std::string later =
      "TEXTURES after the first sector: its textures are added to those in use!\n";
  const std::string wobble = "Token 'WOBBLE (1) ' not found while parsing a sector!\n";
  const std::string warnings = std::string(kTextures) + kGood +
                               "SECTOR 'good' ( VERTEX (1,1,1) )\n"
                               "TEXTURES ( TEXTURE 'b.bmp' () )\n";
  scratch.Write("w.txt", warnings + ")");
  const nxLoadResult read = OpenWorldFile(world, nullptr, "w.txt");
  EXPECT_TRUE(read.ok);
  EXPECT_EQ(twice + later, read.diagnostics);
  EXPECT_EQ("", read.message);
  EXPECT_EQ(0, read.fatalErrors);
  EXPECT_EQ(0, fatalCalls);
  EXPECT_EQ(twice + later, sys.TextOfType(kMsgWarning));

  // An error after the warnings.
  scratch.Write("w.txt", warnings + "SECTOR 's' ( WOBBLE (1) )\n)");
  const nxLoadResult failed = OpenWorldFile(world, nullptr, "w.txt");
  EXPECT_FALSE(failed);
  EXPECT_EQ(wobble, failed.message);
  EXPECT_EQ(twice + later + wobble, failed.diagnostics);
  EXPECT_EQ(1, failed.fatalErrors);

  // A warning of the level's settings, then a failure of the file itself.
  sys.printed.clear();
  WriteZip("level.zip",
           {{"world", "NOTHING"}, {"nubrx.cfg", "[TextureMapper]\nLIGHTMAP_SIZE=0\n"}});
  const nxLoadResult level = OpenWorldFile(world, nullptr, "level.zip");
  EXPECT_FALSE(level);
  const std::string error = sys.TextOfType(kMsgFatalError);
  ASSERT_NE("", error) << sys.Text();
  EXPECT_EQ(error, level.message);
  EXPECT_EQ(sys.TextOfType(kMsgWarning) + error, level.diagnostics);
  EXPECT_NE(std::string::npos, level.diagnostics.find("LIGHTMAP_SIZE 0 in 'nubrx.cfg'"))
      << level.diagnostics;
  EXPECT_EQ(0, level.fatalErrors);
}

// A WORLD statement read from text (a model kept in an archive member) stops the same way.
TEST_F(LoadResultTest, WorldStatementFromText) {
  std::string text = std::string(kTextures) + "SECTOR 's' ( WOBBLE (1) )\n" + kGood + ")";
  const nxLoadResult result = ParseWorldStatement(world, nullptr, &text[0]);
  EXPECT_FALSE(result);
  EXPECT_EQ("Token 'WOBBLE (1) ' not found while parsing a sector!\n", result.message);
  EXPECT_EQ(nullptr, world->sectors.FindByName("good"));
}

// A number too large for a float, or written as an infinity or NaN, is no value: the statement
// that reads it fails the load with the text it could not read, instead of a world of infinite
// coordinates that would save as "inf" and never load again.
TEST_F(LoadResultTest, NumbersThatOverflowAFloatFailTheLoad) {
  const std::string sevens(120, '7');
  const std::string eights = "0" + std::string(44, '8');
  const struct {
    std::string bad;
    std::string message;
  } cases[] = {
      {"SECTOR 's' ( VERTEX (0,1e39,0) )", "Can't read '0,1e39,0' as the data of VERTEX!\n"},
      {"SECTOR 's' ( VERTEX (nan,0,0) )", "Can't read 'nan,0,0' as the data of VERTEX!\n"},
      {"ROOM 'r' ( DIM (4,," + sevens + ") )",
       "Can't read '4,," + sevens + "' as the data of DIM!\n"},
      {"ROOM 'r' ( DIM (5,,41e38) )", "Can't read '5,,41e38' as the data of DIM!\n"},
      {"ROOM 'r' ( MOVE (V (0," + eights + ",6)) DIM (2,2,2) )",
       "Can't read '0," + eights + ",6' as the data of V!\n"},
      {"ROOM 'r' ( DIM (2,2,2) )\nSTART ('r', 0.00, inf, 6.00)",
       "Can't read ''r', 0.00, inf, 6.00' as the data of START!\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.bad);
    sys.printed.clear();
    fatalCalls = 0;
    scratch.Write("w.txt", std::string(kTextures) + c.bad + "\n" + kGood + ")");
    const nxLoadResult result = OpenWorldFile(world, nullptr, "w.txt");
    EXPECT_FALSE(result.ok);
    EXPECT_EQ(c.message, result.message);
    EXPECT_EQ(1, fatalCalls);
    EXPECT_EQ(nullptr, world->sectors.FindByName("good"));
  }

  // The largest floats there are still read, and so do numbers too small for one.
  scratch.Write("w.txt", std::string(kTextures) +
                             "SECTOR 's' ( VERTEX (3.4e38,-3.4e38,1e-50) )\n"
                             "ROOM 'r' ( MOVE (V (0,1e38,6)) DIM (2,2,2) )\n)");
  const nxLoadResult result = OpenWorldFile(world, nullptr, "w.txt");
  ASSERT_TRUE(result.ok) << result.message;
  auto* sector = static_cast<nxSector*>(world->sectors.FindByName("s"));
  ASSERT_NE(nullptr, sector);
  EXPECT_FLOAT_EQ(3.4e38f, sector->Vobj(0).x);
  EXPECT_FLOAT_EQ(-3.4e38f, sector->Vobj(0).y);
  EXPECT_FLOAT_EQ(0.0f, sector->Vobj(0).z);
  auto* room = static_cast<nxSector*>(world->sectors.FindByName("r"));
  ASSERT_NE(nullptr, room);
  EXPECT_FLOAT_EQ(1e38f, room->Vobj(0).y);
}

}  // namespace
