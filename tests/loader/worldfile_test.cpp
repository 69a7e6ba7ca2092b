#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>

#include "engine/globals.h"
#include "engine/library.h"
#include "engine/polygon.h"
#include "engine/polyplane.h"
#include "engine/portal.h"
#include "engine/sector.h"
#include "engine/texture.h"
#include "engine/texturelist.h"
#include "engine/world.h"
#include "loader/loader_helpers.h"
#include "loader/worldfile.h"
#include "media/soundbuffer.h"
#include "util/nameobject.h"
#include "util/ziparchive.h"

namespace {

using WorldFileTest = LoaderTest;

const char* kEmptyWorld = "WORLD 'w' ( )\n";

TEST_F(WorldFileTest, MissingFileIsAFileLevelFailure) {
  EXPECT_FALSE(OpenWorldFile(world, nullptr, "nothere.zip"));
  EXPECT_TRUE(sys.Printed(
      "Could not open world file 'nothere.zip'!\nThe world file should either be a .ZIP level "
      "file or else an ASCII\nfile describing how the world looks.\n"));
  EXPECT_EQ(sys.printed[0].first, kMsgFatalError);
  EXPECT_EQ(fatalCalls, 0);
}

// A directory opens as a file whose end lies at the largest offset there is: sized by its end,
// it asked for more memory than any machine has. A pipe blocks the open until a writer comes,
// a device never ends. None of them is opened.
TEST_F(WorldFileTest, DirectoriesPipesAndDevicesAreNotFiles) {
  ASSERT_EQ(mkdir("level", 0700), 0);
  EXPECT_FALSE(OpenWorldFile(world, nullptr, "level"));
  EXPECT_TRUE(sys.Printed("World file 'level' is a folder, not a file!\n")) << sys.Text();
  ASSERT_EQ(mkfifo("level.pipe", 0600), 0);
  EXPECT_FALSE(OpenWorldFile(world, nullptr, "level.pipe"));
  EXPECT_TRUE(sys.Printed("World file 'level.pipe' is a pipe, not a regular file!\n"))
      << sys.Text();
  EXPECT_FALSE(OpenWorldFile(world, nullptr, "/dev/zero"));
  EXPECT_TRUE(sys.Printed("World file '/dev/zero' is a device, not a regular file!\n"))
      << sys.Text();

  sys.printed.clear();
  for (const char* name : {"pipe.bmp", "pipe.wav", "pipe.zip"}) ASSERT_EQ(mkfifo(name, 0600), 0);
  EXPECT_TRUE(
      LoadText("WORLD 'w' ( TEXTURES ( TEXTURE 'pipe.bmp' () ) SOUNDS ( SOUND 'pipe.wav' () )\n"
               "  LIBRARY 'l' ('pipe.zip') )"));
  for (const char* message : {"File 'pipe.bmp' is a pipe, not a regular file!\n",
                              "File 'pipe.wav' is a pipe, not a regular file!\n",
                              "Library file 'pipe.zip' is a pipe, not a regular file!\n"})
    EXPECT_TRUE(sys.Printed(message)) << message << sys.Text();
  EXPECT_EQ(fatalCalls, 0);

  sys.printed.clear();
  for (const char* name : {"dir.bmp", "dir.wav", "dir.zip"}) ASSERT_EQ(mkdir(name, 0700), 0);
  EXPECT_TRUE(
      LoadText("WORLD 'w' ( TEXTURES ( TEXTURE 'dir.bmp' () ) SOUNDS ( SOUND 'dir.wav' () )\n"
               "  LIBRARY 'l' ('dir.zip') )"));
  EXPECT_TRUE(sys.Printed("Can't find file 'dir.bmp' in data directory or in archive!\n"))
      << sys.Text();
  EXPECT_TRUE(sys.Printed("Can't find file 'dir.wav' in data directory or in archive!\n"));
  EXPECT_TRUE(sys.Printed("Library file 'dir.zip' is a folder, not a file!\n"));
  EXPECT_EQ(world->GetTextures()->GetCount(), 0);
  EXPECT_EQ(fatalCalls, 0);

  // A model that fails ends the load as any model that cannot be read does.
  ASSERT_EQ(mkfifo("pipe.obj", 0600), 0);
  LoadText("WORLD 'w' ( THING 'model' (FILE ('pipe.obj')) )");
  EXPECT_TRUE(sys.Printed("Model file 'pipe.obj' is a pipe, not a regular file!\n")) << sys.Text();
  EXPECT_EQ(fatalCalls, 1);
}

TEST_F(WorldFileTest, ZipWithoutWorldMemberIsRefused) {
  WriteZip("level.dat", {{"other", "x"}});
  EXPECT_FALSE(OpenWorldFile(world, nullptr, "level.dat"));
  EXPECT_TRUE(
      sys.Printed("Could not find 'world' file inside ZIP archive 'level.dat'!\n"
                  "Are you sure 'level.dat' is a valid Nubrix level archive?\n"));
  EXPECT_EQ(fatalCalls, 0);
}

TEST_F(WorldFileTest, ZipSignatureDecidesNotTheName) {
  // A zip level under any name is a level; a text file named .zip is plain text.
  WriteZip("level.txt", {{"world", kEmptyWorld}});
  EXPECT_TRUE(OpenWorldFile(world, nullptr, "level.txt"));
  scratch.Write("plain.zip", kEmptyWorld);
  EXPECT_TRUE(OpenWorldFile(world, nullptr, "plain.zip"));
  EXPECT_EQ(fatalCalls, 0) << sys.Text();
}

TEST_F(WorldFileTest, LevelConfigSetsTheLightmapGridSize) {
  world->options.LightmapCellSize = 16;
  WriteZip("level.zip",
           {{"world", kEmptyWorld}, {"nubrx.cfg", "[TextureMapper]\nLIGHTMAP_SIZE=8\n"}});
  EXPECT_TRUE(OpenWorldFile(world, nullptr, "level.zip"));
  EXPECT_EQ(world->options.LightmapCellSize, 8);
  EXPECT_TRUE(sys.Printed("Lightmap grid size = 8x8.\n"));

  // Without the member the size stays, and the line is still printed.
  sys.printed.clear();
  WriteZip("bare.zip", {{"world", kEmptyWorld}});
  EXPECT_TRUE(OpenWorldFile(world, nullptr, "bare.zip"));
  EXPECT_EQ(world->options.LightmapCellSize, 8);
  EXPECT_TRUE(sys.Printed("Lightmap grid size = 8x8.\n"));

  // A grid size that the lightmaps cannot have, or a value that is no whole number, is refused
  // with a warning, and the size stays.
  for (const char* size : {"0", "-16", "12", "1000", "0x10", "16x"}) {
    SCOPED_TRACE(size);
    sys.printed.clear();
    WriteZip("odd.zip", {{"world", kEmptyWorld},
                         {"nubrx.cfg", std::string("[TextureMapper]\nLIGHTMAP_SIZE=") + size}});
    EXPECT_TRUE(OpenWorldFile(world, nullptr, "odd.zip"));
    EXPECT_EQ(world->options.LightmapCellSize, 8);
    EXPECT_TRUE(sys.Printed("Lightmap grid size = 8x8.\n"));
    EXPECT_NE(std::string::npos, sys.Text().find(size)) << sys.Text();
  }
}

TEST_F(WorldFileTest, PlainFileTakesPrecalcZipAsItsArchive) {
  WriteZip("precalc.zip", {{"marker", "m"}});
  scratch.Write("w.txt", kEmptyWorld);
  EXPECT_TRUE(OpenWorldFile(world, nullptr, "w.txt"));
  ASSERT_NE(world->GetArchive(), nullptr);
  EXPECT_TRUE(world->GetArchive()->FileExists("marker"));
}

TEST_F(WorldFileTest, StartAndSummary) {
  EXPECT_TRUE(LoadText("WORLD 'w' ( START ('hall', 1.5, 2, -3) )"));
  EXPECT_STREQ(world->GetStartSector(), "hall");
  EXPECT_FLOAT_EQ(world->startX, 1.5f);
  EXPECT_FLOAT_EQ(world->startY, 2.0f);
  EXPECT_FLOAT_EQ(world->startZ, -3.0f);
  // No polygon was read: no summary.
  EXPECT_FALSE(sys.Printed("Loaded world file:"));
  EXPECT_EQ(loaded.counters.polygons, 0);
}

// Malformed files: the message of the statement, the fatal hook, and the reader carrying on.
struct MalformedCase {
  const char* text;
  const char* message;
  bool opens;
};

TEST_F(WorldFileTest, MalformedFilesGiveTheirMessages) {
  const MalformedCase cases[] = {
      {"WORLD 'w' ( FROB (1) )", "Token 'FROB (1) ' not found while parsing a world!\n", true},
      {"WORLD 'w' ( START )", "Expected parameters instead of ''!\n", true},
      {"WORLD 'w' ( TEXTURES ( TEXTURE 'a.bmp' (TRANSPARENT (1,0,1) ) )",
       "Missing ')' after ' TEXTURES ( TEXTURE 'a.bmp' (TRANSPARENT (1,0,1) ) )' in the data of "
       "WORLD!\n",
       false},
      {"WORLD 'w' ( TEXTURES ( TEXTURE 'a.bmp' ( ) ) ) START ('x',0,0,0) )",
       "Unexpected text after the WORLD statement: 'START ('x',0,0,0) )'!\n", true},
      {"WORLD 'w' ( TEXTURES ( TEXTUR 'a.bmp' () ) )",
       "Token 'TEXTUR 'a.bmp' () ' not found while parsing a matrix!\n", true},
      {"WORLD 'w' ( TEXTURES ( TEXTURE 'a.bmp' ( GLOW (1) ) ) )",
       "Token 'GLOW (1) ' not found while parsing a texture specification!\n", true},
      {"WORLD 'w' ( START ('hall',x) )", "Can't read ''hall',x' as the data of START!\n", true},
      {"WORLD 'w' ( LIBRARY 'a_library_name_of_thirty_chars' ('lib.zip') )",
       "Name 'a_library_name_of_thirty_chars' of a library is longer than 29 characters!\n", true},
      {"WORLD 'w' ( TEXTURES ( TEXTURE 'a_texture_name_of_30_chars.bmp' () ) )",
       "Name 'a_texture_name_of_30_chars.bmp' of a texture is longer than 29 characters!\n", true},
  };
  scratch.Write("a.bmp", MakeBmp(4, 4, 1, 2, 3));
  for (const MalformedCase& c : cases) {
    sys.printed.clear();
    fatalCalls = 0;
    EXPECT_EQ(LoadText(c.text), c.opens) << c.text;
    EXPECT_TRUE(sys.Printed(c.message)) << c.text << "\ngot: " << sys.Text();
    EXPECT_GE(fatalCalls, 1) << c.text;
  }
}

TEST_F(WorldFileTest, TextWithoutWorldStatementFails) {
  EXPECT_FALSE(LoadText("ROOM 'x' ( DIM (1,1,1) )"));
  EXPECT_TRUE(sys.Printed("Expected a WORLD statement instead of 'ROOM 'x' ( DIM (1,1,1) )'!\n"));
  EXPECT_FALSE(LoadText("   ; only a comment\n"));
}

TEST_F(WorldFileTest, TemplatesAnimationsCollectionsAndScriptsAreRead) {
  // Without a runner a SCRIPT makes nothing.
  EXPECT_TRUE(
      LoadText("WORLD 'w' ( THING 't' (VERTEX (0,0,0)) SIXFACE 's' (DIM (1,1,1))\n"
               "  LIGHTX 'lx' () COLLECTION 'c' () SCRIPT 'sc' (x) )"));
  EXPECT_FALSE(sys.Printed("WARNING: ")) << sys.Text();
  EXPECT_EQ(world->thingTemplates.Length(), 2);
  EXPECT_EQ(world->lightAnimations.Length(), 1);
  EXPECT_EQ(world->collections.Length(), 1);
  EXPECT_EQ(fatalCalls, 0);
}

// ---- Textures ----

TEST_F(WorldFileTest, TexturesComeFromDiskWithTheirOptions) {
  scratch.Write("red.bmp", MakeBmp(8, 4, 255, 0, 0));
  scratch.Write("odd.bmp", MakeBmp(6, 4, 0, 255, 0));
  EXPECT_TRUE(
      LoadText("WORLD 'w' ( TEXTURES ( MAX_TEXTURES (10)\n"
               "  TEXTURE 'red.bmp' (TRANSPARENT (1,0,1))\n"
               "  texture 'odd.bmp' (FILTER (yes))\n"
               "  TEXTURE 'gone.bmp' ()\n"
               "  TEXTURE 'half.bmp' (TRANSPARENT (0.5,0.2,2)) ) )"));
  nxTextureList* const list = world->GetTextures();
  ASSERT_EQ(list->GetCount(), 2);
  EXPECT_STREQ(nxNameObject::GetName(list->Get(0)), "red.bmp");
  EXPECT_STREQ(nxNameObject::GetName(list->Get(1)), "odd.bmp");
  EXPECT_EQ(list->Get(0)->GetImageWidth(), 8);
  int r, g, b;
  list->Get(0)->GetTransparent(r, g, b);
  EXPECT_EQ(r, 255);
  EXPECT_EQ(g, 0);
  EXPECT_EQ(b, 255);
  EXPECT_FALSE(list->Get(1)->HasTransparent());
  EXPECT_TRUE(
      sys.Printed("Warning! TEXTURE/FILTER statement is obsolete and does not do anything!\n"));
  EXPECT_TRUE(
      sys.Printed("Texture 'odd.bmp' probably has an illegal format!\nThe Width and Height "
                  "should be a power of two.\nactual size is w:6 h:4\n"));
  EXPECT_TRUE(sys.Printed("Can't find file 'gone.bmp' in data directory or in archive!\n"));
  EXPECT_TRUE(sys.Printed("Can't find file 'half.bmp' in data directory or in archive!\n"));
  // File-level failures of images do not call the hook.
  EXPECT_EQ(fatalCalls, 0);
}

TEST_F(WorldFileTest, TransparentColourRoundsAndClamps) {
  scratch.Write("t.bmp", MakeBmp(4, 4, 1, 1, 1));
  EXPECT_TRUE(LoadText("WORLD 'w' ( TEXTURES ( TEXTURE 't.bmp' (TRANSPARENT (0.5,0.2,2)) ) )"));
  ASSERT_EQ(world->GetTextures()->GetCount(), 1);
  int r, g, b;
  world->GetTextures()->Get(0)->GetTransparent(r, g, b);
  EXPECT_EQ(r, 128);
  EXPECT_EQ(g, 51);
  EXPECT_EQ(b, 255);
}

TEST_F(WorldFileTest, ImagesOfALevelComeFromItsArchive) {
  scratch.Write("a.bmp", MakeBmp(4, 4, 9, 9, 9));  // on disk, but the level's own copy wins
  WriteZip("level.zip", {{"world", "WORLD 'w' ( TEXTURES ( TEXTURE 'a.bmp' () ) )"},
                         {"a.bmp", MakeBmp(16, 8, 1, 2, 3)},
                         {"bad.bmp", "BM not an image"}});
  EXPECT_TRUE(OpenWorldFile(world, nullptr, "level.zip"));
  ASSERT_EQ(world->GetTextures()->GetCount(), 1);
  EXPECT_EQ(world->GetTextures()->Get(0)->GetImageWidth(), 16);

  EXPECT_EQ(LoadImageFile("bad.bmp", world, nullptr), nullptr);
  EXPECT_TRUE(
      sys.Printed("Couldn't decode 'bad.bmp' from archive: not a GIF, PNG, JPEG, TGA or BMP image, "
                  "or a damaged one!\n"))
      << sys.Text();
}

TEST_F(WorldFileTest, TexturesStatementEmptiesTheListUntilSectorsUseIt) {
  scratch.Write("a.bmp", MakeBmp(4, 4, 9, 9, 9));
  scratch.Write("b.bmp", MakeBmp(4, 4, 9, 9, 9));
  EXPECT_TRUE(
      LoadText("WORLD 'w' ( TEXTURES ( TEXTURE 'a.bmp' () )\n"
               "  TEXTURES ( TEXTURE 'b.bmp' () ) )"));
  ASSERT_EQ(world->GetTextures()->GetCount(), 1);
  EXPECT_STREQ(nxNameObject::GetName(world->GetTextures()->Get(0)), "b.bmp");
  EXPECT_FALSE(sys.Printed("TEXTURES after the first sector"));

  // Once a sector holds handles of the list, emptying it would leave its polygons pointing at
  // deleted textures: the later list is added instead, with a warning.
  sys.printed.clear();
  EXPECT_TRUE(
      LoadText("WORLD 'w' ( TEXTURES ( TEXTURE 'a.bmp' () )\n"
               "  SECTOR 's' ( TEXNR ('a.bmp') VERTEX (0,0,0) VERTEX (1,0,0) VERTEX (1,1,0)\n"
               "    POLYGON 'p' (VERTICES (0,1,2)) )\n"
               "  TEXTURES ( TEXTURE 'b.bmp' () ) )"));
  EXPECT_TRUE(
      sys.Printed("TEXTURES after the first sector: its textures are added to those in "
                  "use!\n"))
      << sys.Text();
  nxTextureList* const list = world->GetTextures();
  ASSERT_EQ(list->GetCount(), 2);
  nxSector* const sector = static_cast<nxSector*>(world->sectors.FindByName("s"));
  ASSERT_NE(sector, nullptr);
  EXPECT_EQ(sector->GetPolygon("p")->GetTexture(), list->FindByName("a.bmp"));
  EXPECT_EQ(sector->GetPolygon("p")->GetTexture()->GetImageWidth(), 4);
  EXPECT_NE(list->FindByName("b.bmp"), nullptr);
  EXPECT_EQ(fatalCalls, 0);
}

// ---- Libraries ----

TEST_F(WorldFileTest, LibraryStatementLoadsTheLibraryTextures) {
  CopyData("libs/standard.zip", "standard.zip");
  EXPECT_TRUE(
      LoadText("WORLD 'w' ( LIBRARY 'standard' ('standard.zip')\n"
               "  LIBRARY 'standard' ('other.zip') )"));
  ASSERT_EQ(world->libraries.Length(), 1);
  nxLibrary* const library = static_cast<nxLibrary*>(world->libraries.GetObject(0));
  EXPECT_STREQ(nxNameObject::GetName(library), "standard");
  ASSERT_NE(library->GetArchive(), nullptr);
  EXPECT_TRUE(sys.Printed("Loading library 'standard' from 'standard.zip'.\n"));
  nxTextureList* const list = world->GetTextures();
  ASSERT_EQ(list->GetCount(), 2);
  EXPECT_NE(list->FindByName("marble.bmp"), nullptr);
  nxTextureHandle* const glass = list->FindByName("glass.bmp");
  ASSERT_NE(glass, nullptr);
  int r, g, b;
  glass->GetTransparent(r, g, b);
  EXPECT_EQ(r, 255);
  EXPECT_EQ(g, 0);
  EXPECT_EQ(b, 255);
  // The second statement of the same name was skipped: no open of other.zip.
  EXPECT_FALSE(sys.Printed("other.zip"));
}

// A world read from another directory finds the files it names beside it first, then from the
// working directory; files named after the read come from the working directory again.
TEST_F(WorldFileTest, FilesAWorldNamesAreFoundBesideItFirst) {
  ASSERT_EQ(0, mkdir(scratch.File("level").c_str(), 0755));
  CopyData("worlds/stone.bmp", "level/stone.bmp");  // only beside the world
  CopyData("worlds/wood.bmp", "wood.bmp");          // only in the working directory
  CopyData("nxlogo.gif", "level/pick.gif");         // both: 64 x 16 beside the world ...
  CopyData("stone4.gif", "pick.gif");               // ... 64 x 64 here
  CopyData("libs/standard.zip", "level/lib.zip");
  scratch.Write("level/w.txt",
                "WORLD 'w' ( TEXTURES ( TEXTURE 'stone.bmp' () TEXTURE 'wood.bmp' ()\n"
                "  TEXTURE 'pick.gif' () ) LIBRARY 'standard' ('lib.zip') )\n");
  ASSERT_TRUE(OpenWorldFile(world, nullptr, "level/w.txt")) << sys.Text();
  EXPECT_EQ(fatalCalls, 0) << sys.Text();
  nxTextureList* const list = world->GetTextures();
  EXPECT_NE(list->FindByName("stone.bmp"), nullptr);
  EXPECT_NE(list->FindByName("wood.bmp"), nullptr);
  ASSERT_NE(list->FindByName("pick.gif"), nullptr);
  EXPECT_EQ(list->FindByName("pick.gif")->GetImageHeight(), 16);
  EXPECT_TRUE(sys.Printed("Loading library 'standard' from 'level/lib.zip'.\n")) << sys.Text();
  EXPECT_NE(list->FindByName("marble.bmp"), nullptr);
  EXPECT_FALSE(sys.Printed("Can't find file")) << sys.Text();

  nxTextureHandle* const later = AddTextureFile(world, "later", "pick.gif", nullptr);
  ASSERT_NE(later, nullptr);
  EXPECT_EQ(later->GetImageHeight(), 64);
}

TEST_F(WorldFileTest, AddLibraryFileAndItsFailures) {
  CopyData("libs/standard.zip", "standard.zip");
  nxLibrary* const library = AddLibraryFile(world, "std", "standard.zip");
  ASSERT_NE(library, nullptr);
  EXPECT_EQ(world->libraries.Length(), 1);

  // AddTextureFile takes its image from the first library's archive.
  nxTextureHandle* const handle = AddTextureFile(world, "stone", "marble.bmp", nullptr);
  ASSERT_NE(handle, nullptr);
  EXPECT_STREQ(nxNameObject::GetName(handle), "stone");
  EXPECT_EQ(handle->GetImageWidth(), 8);

  scratch.Write("text.zip", "not a zip at all");
  WriteZip("nolib.zip", {{"other", "x"}});
  struct {
    const char* file;
    const char* message;
  } const failures[] = {
      {"missing.zip", "Could not open library file 'missing.zip'!\n"},
      {"text.zip", "'text.zip' is not a valid ZIP archive!\n"},
      {"nolib.zip",
       "Could not find 'library' file inside ZIP archive 'nolib.zip'!\nAre you sure 'nolib.zip' is "
       "a valid Nubrix library?\n"},
  };
  for (const auto& f : failures) {
    EXPECT_EQ(AddLibraryFile(world, "x", f.file), nullptr) << f.file;
    EXPECT_TRUE(sys.Printed(f.message)) << f.file;
  }
  EXPECT_EQ(world->libraries.Length(), 1);
  EXPECT_EQ(fatalCalls, 0);
}

TEST_F(WorldFileTest, UnknownLibraryKeyword) {
  WriteZip("lib.zip", {{"library", "LIBRARY 'l' ( TEXTURE 'x' () )"}});
  EXPECT_NE(AddLibraryFile(world, "l", "lib.zip", nxLoadErrors::kGoOn), nullptr);
  EXPECT_TRUE(
      sys.Printed("Token 'TEXTURE 'x' () ' not found while parsing a library definition!\n"));
  EXPECT_EQ(fatalCalls, 1);
}

// ---- Sounds ----

TEST_F(WorldFileTest, SoundsAreLoadedOnceAsChildrenOfTheWorld) {
  scratch.Write("beep.wav", MakeWav(64));
  scratch.Write("noise.wav", "RIFF not really");
  EXPECT_TRUE(
      LoadText("WORLD 'w' ( SOUNDS ( SOUND 'beep.wav' () SOUND 'beep.wav' ()\n"
               "  SOUND 'noise.wav' () ) )"));
  EXPECT_NE(nxSoundBufferObject::FindSound(world, "beep.wav"), nullptr);
  EXPECT_TRUE(
      sys.Printed("Couldn't decode 'noise.wav' from disk: not a WAV, AIFF, IFF or AU sound, or a "
                  "damaged one!\n"));
  int count = 0;
  for (nxObjIterator it = world->GetObjIterator(nxSoundBufferObject::Type()); !it.IsFinished();
       it.Next())
    if (nxNameObject::GetName(it.Get()) &&
        std::string(nxNameObject::GetName(it.Get())) == "beep.wav")
      count++;
  EXPECT_EQ(count, 1);
}

// ---- Plain text and zip level ----

// Everything the sample world is made of, as text: sectors, vertices, polygons with their
// textures, vertices and portal targets, and the textures.
std::string Describe(nxWorld* world) {
  std::string d;
  char buffer[128];
  for (int t = 0; t < world->GetTextures()->GetCount(); t++)
    d += std::string("texture ") + nxNameObject::GetName(world->GetTextures()->Get(t)) + "\n";
  for (int i = 0; i < world->sectors.Length(); i++) {
    nxSector* const s = static_cast<nxSector*>(world->sectors.GetObject(i));
    d += std::string("sector ") + s->GetName() + "\n";
    for (int v = 0; v < s->GetNumVertices(); v++) {
      snprintf(buffer, sizeof(buffer), " v %.4f %.4f %.4f\n", s->Vobj(v).x, s->Vobj(v).y,
               s->Vobj(v).z);
      d += buffer;
    }
    for (int p = 0; p < s->GetNumPolygons(); p++) {
      nxPolygon3D* const polygon = s->GetPolygon(p);
      d += std::string(" polygon ") + polygon->GetName();
      if (polygon->GetTexture())
        d += std::string(" ") + nxNameObject::GetName(polygon->GetTexture());
      for (int v = 0; v < polygon->GetNumVertices(); v++)
        d += " " + std::to_string(polygon->GetVertexIndex(v));
      if (polygon->GetPortal())
        d += std::string(" -> ") + (polygon->GetPortal()->GetSector()
                                        ? polygon->GetPortal()->GetSector()->GetName()
                                        : "?");
      d += "\n";
    }
  }
  return d;
}

TEST_F(WorldFileTest, ZipLevelAndPlainTextGiveTheSameWorld) {
  CopyData("worlds/sample.zip", "sample.zip");
  ASSERT_TRUE(OpenWorldFile(world, nullptr, "sample.zip"));
  const std::string fromZip = Describe(world);
  EXPECT_EQ(world->options.LightmapCellSize, 8);  // the level's own nubrx.cfg

  for (const char* file : {"sample.txt", "stone.bmp", "wood.bmp", "floor.bmp"})
    CopyData(std::string("worlds/") + file, file);
  loaded = OpenWorldFile(world, nullptr, "sample.txt");
  ASSERT_TRUE(loaded);
  EXPECT_EQ(Describe(world), fromZip);
  EXPECT_EQ(fatalCalls, 0) << sys.Text();

  // The sample is what the other tests rely on: three sectors joined both ways.
  EXPECT_NE(fromZip.find(" polygon northB wood.bmp 8 10 11 9 -> annex"), std::string::npos)
      << fromZip;
  EXPECT_NE(fromZip.find("-> annex"), std::string::npos);
  EXPECT_NE(fromZip.find("-> hall"), std::string::npos);
  EXPECT_NE(fromZip.find("-> shed"), std::string::npos);
  EXPECT_EQ(loaded.counters.sectors, 3);
  EXPECT_EQ(loaded.counters.portals, 4);
}

// What a program relies on in a loaded world before it prepares and draws it: every polygon has
// a plane, its vertex indices lie within its sector, and its portal leads to a sector of the
// world or nowhere. Empty when all holds, else what does not.
std::string Unusable(nxWorld* world) {
  for (int i = 0; i < world->sectors.Length(); i++) {
    nxSector* const s = static_cast<nxSector*>(world->sectors.GetObject(i));
    for (int p = 0; p < s->GetNumPolygons(); p++) {
      nxPolygon3D* const polygon = s->GetPolygon(p);
      const std::string where = std::string(s->GetName()) + "/" + polygon->GetName();
      if (!polygon->GetPlane()) return where + " has no plane";
      for (int v = 0; v < polygon->GetNumVertices(); v++)
        if (polygon->GetVertexIndex(v) < 0 || polygon->GetVertexIndex(v) >= s->GetNumVertices())
          return where + " names vertex " + std::to_string(polygon->GetVertexIndex(v));
      nxSector* const target = polygon->GetPortal() ? polygon->GetPortal()->GetSector() : nullptr;
      bool found = !target;
      for (int k = 0; k < world->sectors.Length() && !found; k++)
        found = world->sectors.GetObject(k) == target;
      if (!found) return where + " has a portal to a sector outside the world";
    }
  }
  return "";
}

// Cut short or with bytes changed, the sample world gives messages and never a crash, and
// what it loads is safe to prepare and draw.
TEST_F(WorldFileTest, DamagedSampleWorldsNeverCrash) {
  for (const char* file : {"stone.bmp", "wood.bmp", "floor.bmp"})
    CopyData(std::string("worlds/") + file, file);
  CopyData("worlds/sample.txt", "sample.txt");
  const std::string text = scratch.Read("sample.txt");
  ASSERT_FALSE(text.empty());
  // A load that fails has said why; one that goes on leaves a usable world.
  auto check = [&](const std::string& damaged, const std::string& what) {
    sys.printed.clear();
    if (!LoadText(damaged)) {
      EXPECT_NE(sys.Text(), "") << what;
    }
    EXPECT_EQ(Unusable(world), "") << what;
  };
  for (size_t cut = 0; cut < text.size(); cut += 5)
    check(text.substr(0, cut), "cut at " + std::to_string(cut));
  unsigned seed = 12345;
  const char replacements[] = "()',=;:.0-9AZ \n";
  for (int round = 0; round < 150; round++) {
    std::string damaged = text;
    for (int k = 0; k < 3; k++) {
      seed = seed * 1103515245u + 12345u;
      const size_t at = (seed >> 8) % damaged.size();
      seed = seed * 1103515245u + 12345u;
      damaged[at] = replacements[(seed >> 8) % (sizeof(replacements) - 1)];
    }
    check(damaged, "round " + std::to_string(round));
  }
  // Damage that the reader can see is reported through the hook rather than passed over.
  EXPECT_GT(fatalCalls, 0);
}

// ---- Planes ----

TEST_F(WorldFileTest, PlanesAreKeptEvenWithTheSameName) {
  EXPECT_TRUE(
      LoadText("WORLD 'w' ( PLANE 'p' (ORIG (0,0,0) FIRST (1,0,0) FIRST_LEN (2) SECOND (0,1,0) "
               "SECOND_LEN (2))\n"
               "  PLANE 'p' (MATRIX (3) V (1,2,3))\n"
               "  PLANE 'half' (ORIG (0,0,0) FIRST (1,0,0)) )"));
  ASSERT_EQ(world->planes.Length(), 3);
  EXPECT_TRUE(sys.Printed("Not supported!\n"));
  EXPECT_EQ(fatalCalls, 1);
  nxMat3 m;
  nxVec3 v;
  static_cast<nxPolyPlane*>(world->planes.GetObject(1))->GetTextureSpace(m, v);
  EXPECT_FLOAT_EQ(m.m22, 3);
  EXPECT_FLOAT_EQ(v.z, 3);
  static_cast<nxPolyPlane*>(world->planes.GetObject(0))->GetTextureSpace(m, v);
  // The first axis (length 2 along x) maps one unit of x to half a texture unit.
  EXPECT_NEAR((m * nxVec3(1, 0, 0)).x, 0.5f, 1e-5f);

  EXPECT_TRUE(LoadText("WORLD 'w' ( PLANE 'p' (AXIS (0,0,0)) )"));
  EXPECT_TRUE(sys.Printed("Token 'AXIS (0,0,0)' not found while parsing a plane!\n")) << sys.Text();
}

// Portals and the start name a sector: a second one of the name is left out, and said so.
TEST_F(WorldFileTest, ASecondSectorOfANameIsSkippedWithAMessage) {
  EXPECT_TRUE(
      LoadText("WORLD 'w' ( SECTOR 'r' ( VERTEX (0,0,0) VERTEX (1,0,0) VERTEX (0,1,0)"
               " POLYGON 'a' (VERTICES (0,1,2)) )\n"
               "  ROOM 'r' ( DIM (2,2,2) ) )"));
  ASSERT_EQ(world->sectors.Length(), 1);
  EXPECT_EQ(static_cast<nxSector*>(world->sectors.GetObject(0))->GetNumPolygons(), 1);
  EXPECT_TRUE(sys.Printed("A sector with the name 'r' is already defined: this one is skipped!\n"))
      << sys.Text();
  EXPECT_EQ(fatalCalls, 0);
}

}  // namespace
