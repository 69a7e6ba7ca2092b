// The editor document on the world-file reader's bench: worlds imported into models (merging,
// things, sprites, lights, shared textures), saved and loaded again byte for byte, read back by
// the engine's reader with the same contents and the same outlines from the same cameras, and
// failures that keep both the models and the files as they were.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "engine/camera.h"
#include "engine/globals.h"
#include "engine/golden_helpers.h"
#include "engine/headless_helpers.h"
#include "engine/namedobjvector.h"
#include "engine/polygon.h"
#include "engine/portal.h"
#include "engine/screenpoly.h"
#include "engine/sector.h"
#include "engine/texture.h"
#include "engine/texturelist.h"
#include "engine/thing.h"
#include "engine/world.h"
#include "loader/loader_helpers.h"
#include "loader/worldfile.h"
#include "roomsmith/model/editordocument.h"
#include "roomsmith_model/model_helpers.h"
#include "system/iface/texturemanager.h"
#include "util/nameobject.h"
#include "util/ziparchive.h"

namespace {

// The listener's calls, in order.
class RecordingListener final : public nxEditorDocumentListener {
 public:
  void ModelChanged() override { calls += "changed "; }
  void ImportFinished() override { calls += "imported "; }
  std::string calls;
};

class EditorDocumentTest : public LoaderTest {
 protected:
  void SetUp() override {
    LoaderTest::SetUp();
    doc.reset(new nxEditorDocument(world));
    doc->SetFailurePause(0);
    doc->SetModelsPath("models/");
    doc->SetListener(&listener);
  }
  void TearDown() override {
    doc.reset();
    LoaderTest::TearDown();
  }

  static std::string Member(const std::string& zip, const char* name) {
    nxZipArchive archive(zip.c_str());
    size_t size = 0;
    char* const data = archive.Read(name, &size);
    const std::string text = data ? std::string(data, size) : std::string();
    delete[] data;
    return text;
  }

  // A level of the world text and the two sample textures.
  void WriteLevel(const std::string& name, const std::string& text) {
    WriteZip(name, {{"world", text},
                    {"stone.bmp", MakeBmp(4, 4, 90, 90, 90)},
                    {"wood.bmp", MakeBmp(4, 4, 120, 80, 40)}});
  }

  nxEditorModel* Find(const char* name) {
    for (int i = 0; i < doc->ModelCount(); i++)
      if (std::string(doc->GetModel(i)->GetName()) == name) return doc->GetModel(i);
    return nullptr;
  }

  std::unique_ptr<nxEditorDocument> doc;
  RecordingListener listener;
};

const char kSaveFailed[] = "There was an error detected\nwhen saving.";

TEST_F(EditorDocumentTest, TheFixtureBecomesModelsOfEveryKind) {
  CopyData("worlds/edited.zip", "edited.zip");
  ASSERT_TRUE(doc->Open("edited.zip", true)) << doc->GetError() << sys.Text();
  EXPECT_EQ(0, fatalCalls);
  EXPECT_STREQ("", doc->GetError());
  EXPECT_STREQ("edited.zip", doc->GetWorldsPath());
  EXPECT_EQ("changed imported ", listener.calls);
  ASSERT_EQ(4, doc->ModelCount());
  EXPECT_EQ(doc->GetModel(0), doc->GetCurrentModel());

  nxEditorModel* const hall = Find("hall");
  ASSERT_NE(nullptr, hall);
  EXPECT_EQ(nxEditorModel::kSector, hall->GetKind());
  EXPECT_STREQ("models/", hall->GetFileName());
  EXPECT_EQ(8, hall->VertexCount());
  EXPECT_EQ(6, hall->PolygonCount());
  EXPECT_EQ("annex", hall->GetPolygon(2)->portal);
  ASSERT_EQ(1, hall->LightCount());
  EXPECT_STREQ("ShallL0", hall->GetLight(0)->GetName());
  EXPECT_EQ(0, hall->GetLight(0)->dynamic);
  nxEditorModel* const annex = Find("annex");
  ASSERT_NE(nullptr, annex);
  ASSERT_EQ(1, annex->LightCount());
  EXPECT_EQ(1, annex->GetLight(0)->dynamic);
  EXPECT_EQ(0.8f, annex->GetLight(0)->g);

  // The thing template's corners are held reversed; the writer turns them back.
  nxEditorModel* const crate = Find("crate");
  ASSERT_NE(nullptr, crate);
  EXPECT_EQ(nxEditorModel::kThing, crate->GetKind());
  EXPECT_EQ((std::vector<int>{3, 7, 4, 0}), Indices(*crate->GetPolygon(0)));

  nxEditorModel* const blob = Find("blob");
  ASSERT_NE(nullptr, blob);
  ASSERT_EQ(2, blob->FrameCount());
  EXPECT_STREQ("rest", blob->GetFrameName(0));
  EXPECT_STREQ("bend", blob->GetFrameName(1));
  EXPECT_EQ(0, blob->GetCurrentFrame());
  EXPECT_EQ(4, blob->VertexCount(1));
  EXPECT_EQ(0.75f, blob->GetVertex(2, 1).y);
  EXPECT_EQ(0.5f, blob->GetVertex(2, 0).y);
  EXPECT_EQ(1.0f, blob->GetVertex(2, 1).v);
  EXPECT_EQ(4, blob->PolygonCount());
  ASSERT_EQ(1, blob->ActionCount());
  EXPECT_EQ(300, blob->GetAction(0)->GetStepDelay(1));

  // The textures moved into the application's world; models use the very same handles.
  nxTextureList* const textures = world->GetTextures();
  ASSERT_EQ(3, textures->GetCount());
  EXPECT_EQ(0, doc->GetImportedWorld(0)->GetTextures()->GetCount());
  EXPECT_EQ(textures->FindByName("stone.bmp"), hall->GetPolygon(0)->texture);
  EXPECT_EQ(textures->FindByName("wood.bmp"), blob->GetTexture());
  EXPECT_STREQ("hall", world->GetStartSector());
  EXPECT_EQ(-1.0f, world->startZ);
}

TEST_F(EditorDocumentTest, SavingTheFixtureGivesItsTextByteForByte) {
  CopyData("worlds/edited.zip", "edited.zip");
  const std::string fixture = Member("edited.zip", "world");
  ASSERT_FALSE(fixture.empty());
  ASSERT_TRUE(doc->Open("edited.zip", true)) << doc->GetError();
  std::string text;
  ASSERT_TRUE(doc->SaveText(true, text));
  EXPECT_EQ(fixture, text);

  // Saved over the level it came from, whose images stay beside the new world.
  ASSERT_TRUE(doc->Save("edited.zip", true)) << doc->GetError();
  EXPECT_EQ(fixture, Member("edited.zip", "world"));
  EXPECT_FALSE(Member("edited.zip", "wood.bmp").empty());
  nxEditorDocument again(world);
  again.SetFailurePause(0);
  ASSERT_TRUE(again.Open("edited.zip", true)) << again.GetError();
  ASSERT_TRUE(again.SaveText(true, text));
  EXPECT_EQ(fixture, text);
}

// What the engine's reader makes of a world: counts and outlines to compare.
struct WorldCounts {
  int sectors = 0, polygons = 0, portals = 0, lights = 0, things = 0;
  bool operator==(const WorldCounts& o) const {
    return sectors == o.sectors && polygons == o.polygons && portals == o.portals &&
           lights == o.lights && things == o.things;
  }
  friend std::ostream& operator<<(std::ostream& out, const WorldCounts& c) {
    return out << c.sectors << " sectors, " << c.polygons << " polygons, " << c.portals
               << " portals, " << c.lights << " lights, " << c.things << " things";
  }
};

WorldCounts Count(nxWorld* world) {
  WorldCounts c;
  c.sectors = world->sectors.Length();
  for (int i = 0; i < c.sectors; i++) {
    nxSector* const sector = static_cast<nxSector*>(world->sectors.GetObject(i));
    c.polygons += sector->GetNumPolygons();
    for (int p = 0; p < sector->GetNumPolygons(); p++)
      if (sector->GetPolygon(p)->GetPortal()) c.portals++;
    c.lights += sector->GetNumLights();
    for (nxThing* t = sector->GetFirstThing(); t; t = t->GetNextThing()) c.things++;
  }
  return c;
}

// Draws the outline of every polygon the view walk reaches, white on black.
class OutlineProgram final : public nxWorldFrameProgram {
 public:
  void NextFrame(const int elapsed, const int now) override {
    nxOS2System::NextFrame(elapsed, now);
    if (driver3D->BeginDraw(kDraw2D | kDraw3D) != kOk) {
      SystemShutdownFlag = true;
      return;
    }
    driver2D->Clear(0);
    nxTextureManager* manager = nullptr;
    white = 1;
    if (driver3D->GetTextureManager(&manager) == kOk && manager)
      manager->FindRGB(255, 255, 255, &white);
    nxRectClipper clipper(0, 0, FrameWidth - 1, FrameHeight - 1);
    world->DrawFunc(driver3D, camera, &clipper, Outline, this);
    driver3D->FinishDraw();
    driver3D->Print(nullptr);
    if (++frames == lastFrame) SystemShutdownFlag = true;
  }

 private:
  static void Outline(nxRenderView* view, int kind, void* object) {
    OutlineProgram* const self = static_cast<OutlineProgram*>(view->GetCallbackData());
    if (kind == kCallbackPolygon2D)
      Draw(*static_cast<nxPolygon2D*>(object), self->driver2D, self->white, view->GetOptions());
  }
  int white = 1;
};

class SavedWorldTest : public EditorDocumentTest {
 protected:
  void TearDown() override {
    delete program;
    program = nullptr;
    SystemShutdownFlag = false;
    EditorDocumentTest::TearDown();
  }

  // The world file read by the engine's reader into a fresh world bound to the headless
  // program; null when it does not load silently.
  std::unique_ptr<nxWorld> Read(const char* file) {
    std::unique_ptr<nxWorld> loaded(new nxWorld());
    loaded->Initialize(&program->scfiSystem, program->driver3D, SystemConfig);
    loaded->Bind(&sys);
    sys.printed.clear();
    fatalCalls = 0;
    if (!OpenWorldFile(loaded.get(), nullptr, file)) return nullptr;
    EXPECT_EQ(0, fatalCalls) << file << ": " << sys.Text();
    EXPECT_EQ("", sys.TextOfType(kMsgFatalError)) << file;
    EXPECT_EQ("", sys.TextOfType(kMsgWarning)) << file;
    loaded->EnableLightingCache(false);
    testing::internal::CaptureStdout();
    loaded->Prepare(program->driver3D);
    testing::internal::GetCapturedStdout();
    return loaded;
  }

  nxFrameImage Outlines(nxWorld* shown, const char* sectorName, const nxVec3& eye, float turn) {
    nxCamera camera;
    camera.SetSector(static_cast<nxSector*>(shown->sectors.FindByName(sectorName)));
    camera.SetOrigin(eye);
    camera.RotateWorld(nxVec3(0, 1, 0), turn);
    program->world = shown;
    program->camera = &camera;
    program->DrawFrames();
    return GrabFrame(program, shown->options.FrameWidth, shown->options.FrameHeight);
  }

  // Opens the level in the editor, saves it, and checks that the engine reads the saved
  // level with the contents of the original and draws the same outlines from each camera.
  void CheckSaved(const char* level, const char* startSector) {
    SCOPED_TRACE(level);
    StartProgram();
    ASSERT_TRUE(doc->Open(level, true)) << doc->GetError() << sys.Text();
    // Saved over a copy of the level, whose images stay beside the new world.
    scratch.Write("saved.zip", scratch.Read(level));
    ASSERT_TRUE(doc->Save("saved.zip", true)) << doc->GetError();
    std::unique_ptr<nxWorld> original = Read(level);
    std::unique_ptr<nxWorld> saved = Read("saved.zip");
    ASSERT_TRUE(original && saved);
    EXPECT_EQ(Count(original.get()), Count(saved.get()));
    struct {
      nxVec3 eye;
      float turn;
    } const cameras[] = {{{0, 0, -1}, 0}, {{0.5f, 0.2f, 0}, 0.7f}, {{-1, -0.3f, 1}, 2.5f}};
    for (const auto& c : cameras) {
      const nxFrameImage a = Outlines(original.get(), startSector, c.eye, c.turn);
      const nxFrameImage b = Outlines(saved.get(), startSector, c.eye, c.turn);
      int lit = 0;
      for (size_t i = 0; i < a.rgb.size(); i++) lit += a.rgb[i] != 0;
      EXPECT_GT(lit, 100) << "turn " << c.turn;  // the outlines were drawn at all
      EXPECT_TRUE(a.rgb == b.rgb) << "turn " << c.turn;
    }
    program->world = nullptr;
  }

  // The headless program that the engine's reader binds the worlds it reads to.
  void StartProgram() {
    ResetHeadlessRun();
    program = new OutlineProgram();
    ASSERT_TRUE(OpenHeadless(program, world, 80, 60, 32, "roomsmith test"));
  }

  OutlineProgram* program = nullptr;
};

// The member names of an archive file in the order of its central directory.
std::vector<std::string> MemberNames(const std::string& zip) {
  auto get = [&zip](size_t at, int bytes) {
    size_t value = 0;
    for (int i = bytes - 1; i >= 0; i--) value = value << 8 | uint8_t(zip[at + i]);
    return value;
  };
  std::vector<std::string> names;
  const size_t end = zip.rfind(std::string("PK\x05\x06", 4));
  if (end == std::string::npos || end + 22 > zip.size()) return names;
  size_t at = get(end + 16, 4);
  for (size_t n = get(end + 10, 2); n > 0 && at + 46 <= end; n--) {
    const size_t length = get(at + 28, 2);
    names.push_back(zip.substr(at + 46, length));
    at += 46 + length + get(at + 30, 2) + get(at + 32, 2);
  }
  return names;
}

// The names in the TEXTURES block of a world text, in order.
std::vector<std::string> TextureNames(const std::string& text) {
  std::vector<std::string> names;
  const std::string key = "    TEXTURE '";
  for (size_t at = text.find(key); at != std::string::npos; at = text.find(key, at + 1)) {
    const size_t from = at + key.size();
    names.push_back(text.substr(from, text.find('\'', from) - from));
  }
  return names;
}

TEST_F(SavedWorldTest, TheSavedFixtureReadsBackAsItWasAndLooksTheSame) {
  CopyData("worlds/edited.zip", "edited.zip");
  CheckSaved("edited.zip", "hall");
}

TEST_F(SavedWorldTest, TheSavedSampleWorldReadsBackAsItWasAndLooksTheSame) {
  CopyData("worlds/sample.zip", "sample.zip");
  CheckSaved("sample.zip", "hall");
}

// A level saved as a new archive holds the images its world names, taken from the level and its
// libraries: the editor opens it again and the engine reads it silently, with nothing on disk
// beside it to fall back on.
TEST_F(SavedWorldTest, AWorldSavedAsANewArchiveCarriesItsImages) {
  StartProgram();
  CopyData("libs/standard.zip", "standard.zip");
  for (const char* level : {"edited.zip", "sample.zip", "curves.zip", "things.zip"}) {
    SCOPED_TRACE(level);
    CopyData(std::string("worlds/") + level, level);
    nxEditorDocument first(world);
    first.SetFailurePause(0);
    ASSERT_TRUE(first.Open(level, true)) << first.GetError() << sys.Text();
    std::string text;
    ASSERT_TRUE(first.SaveText(true, text));
    const std::string saved = std::string("new-") + level, again = std::string("again-") + level;
    ASSERT_TRUE(first.Save(saved.c_str(), true)) << first.GetError();
    ASSERT_TRUE(first.Save(again.c_str(), true)) << first.GetError();

    // The world text as ever, then one member per texture, then the level's other members but
    // for its lightmap cache, which belongs to the world as it was; saved twice, the same
    // members.
    const std::vector<std::string> names = MemberNames(scratch.Read(saved));
    std::vector<std::string> expected = TextureNames(text);
    ASSERT_FALSE(expected.empty());
    expected.insert(expected.begin(), "world");
    std::vector<std::string> others = MemberNames(scratch.Read(level));
    std::sort(others.begin(), others.end());
    for (const std::string& name : others)
      if (name != "precalc_info" && name.compare(0, 3, "LM_") != 0 &&
          std::find(expected.begin(), expected.end(), name) == expected.end())
        expected.push_back(name);
    EXPECT_EQ(expected, names);
    EXPECT_EQ(names, MemberNames(scratch.Read(again)));
    for (const std::string& name : names)
      EXPECT_EQ(Member(saved, name.c_str()), Member(again, name.c_str())) << name;
    EXPECT_EQ(text, Member(saved, "world"));
    for (const std::string& name : names) {
      if (name == "world") continue;
      const std::string original = !Member(level, name.c_str()).empty()
                                       ? Member(level, name.c_str())
                                       : Member("standard.zip", name.c_str());
      EXPECT_EQ(original, Member(saved, name.c_str())) << name;
    }

    nxEditorDocument second(world);
    second.SetFailurePause(0);
    ASSERT_TRUE(second.Open(saved.c_str(), true)) << second.GetError() << sys.Text();
    std::string twice;
    ASSERT_TRUE(second.SaveText(true, twice));
    EXPECT_EQ(text, twice);
    std::unique_ptr<nxWorld> read = Read(saved.c_str());
    ASSERT_TRUE(read) << sys.Text();
    // Every texture of the text is read (a library adds its own after them).
    const std::vector<std::string> textures = TextureNames(text);
    ASSERT_LE(int(textures.size()), read->GetTextures()->GetCount());
    for (size_t i = 0; i < textures.size(); i++)
      EXPECT_STREQ(textures[i].c_str(),
                   nxNamedObjVector::GetName(read->GetTextures()->Get(int(i))));
  }
}

// A portal's alpha as a save and a reopen leave it, plain, warped or a mirror: what the model
// holds is what the engine's reader gives back, from an archive and from plain text alike, and a
// mirror stays one. A portal the file gave no ALPHA stays opaque (0), as the reader left it, warp
// or not, and an opaque portal is written without ALPHA, a mirror too; a mirror's other alpha
// stays on its WARP line.
TEST_F(SavedWorldTest, APortalsAlphaReadsBackWhateverItsWarp) {
  StartProgram();
  const std::string warp = "WARP (MATRIX (0,0,1,0,1,0,-1,0,0) V (0,0,0) W (1,0,0))";
  const struct {
    const char* polygon;
    std::string given;  // what the file says of the portal besides its target
    float set;          // the alpha the model is given, -1 for none
    int read;           // the portal's alpha once saved and read again
    bool mirror;        // whether it reads back as a mirror
    const char* saved;  // how the save's lines after its VERTICES start, or null
  } cases[] = {
      {"door", "", 50, 50, false, "        PORTAL (hall)\n        ALPHA (50)\n        TEXNR"},
      {"shut", "ALPHA (20)", 0, 0, false, "        PORTAL (hall)\n        TEXNR"},
      {"warp", warp, -1, 0, false, nullptr},
      {"kept", warp + " ALPHA (50)", -1, 50, false, nullptr},
      {"tint", warp, 30, 30, false, nullptr},
      {"clear", warp + " ALPHA (50)", 0, 0, false, nullptr},
      {"glass", "WARP (MIRROR())", 50, 50, true,
       "        PORTAL (hall)  WARP (MIRROR()) ALPHA (50)\n        TEXNR"},
      {"plain", "WARP (MIRROR()) ALPHA (40)", 0, 0, true,
       "        PORTAL (hall)  WARP (MIRROR())\n        TEXNR"},
      {"bare", "WARP (MIRROR)", -1, 0, true,
       "        PORTAL (hall)  WARP (MIRROR())\n        TEXNR"},
      {"over", "ALPHA (150)", -1, 150, false, nullptr},
      // A fraction only code can give goes as the whole number the reader takes.
      {"part", "", 24.6f, 25, false, nullptr},
  };
  std::string sector = " SECTOR 'hall' ( TEXNR ('stone.bmp')\n";
  for (int i = 0; i < int(std::size(cases)); i++) {
    const std::string z = std::to_string(i);
    sector += "  VERTEX (0,0," + z + ") VERTEX (4,0," + z + ") VERTEX (4,4," + z + ")\n";
  }
  for (int i = 0; i < int(std::size(cases)); i++) {
    const std::string a = std::to_string(3 * i), b = std::to_string(3 * i + 1),
                      c = std::to_string(3 * i + 2);
    sector += "  POLYGON '" + std::string(cases[i].polygon) + "' (VERTICES (" + a + "," + b + "," +
              c + ") PORTAL ('hall') " + cases[i].given + ")\n";
  }
  WriteLevel("alpha.zip", "WORLD (\n TEXTURES ( TEXTURE 'stone.bmp' () )\n" + sector +
                              " )\n START ('hall',1,1,1) )\n");
  ASSERT_TRUE(doc->Open("alpha.zip", true)) << doc->GetError() << sys.Text();
  nxEditorModel* const hall = Find("hall");
  ASSERT_NE(nullptr, hall);
  ASSERT_EQ(int(std::size(cases)), hall->PolygonCount());
  for (int i = 0; i < hall->PolygonCount(); i++) {
    nxEditorPolygon* const polygon = hall->GetPolygon(i);
    ASSERT_TRUE(polygon->HasPortal()) << polygon->GetName();
    if (cases[i].set >= 0) polygon->alpha = cases[i].set;
  }
  ASSERT_TRUE(doc->Save("alpha-saved.zip", true)) << doc->GetError();
  ASSERT_TRUE(doc->Save("alpha-saved.txt", true)) << doc->GetError();
  const std::string text = scratch.Read("alpha-saved.txt");
  for (int i = 0; i < int(std::size(cases)); i++) {
    if (!cases[i].saved) continue;
    const std::string head = "    POLYGON '" + std::string(cases[i].polygon) + "' (\n";
    const size_t at = text.find(head);
    ASSERT_NE(std::string::npos, at) << head << text;
    const size_t lines = text.find('\n', at + head.size()) + 1;
    EXPECT_EQ(cases[i].saved, text.substr(lines, std::strlen(cases[i].saved))) << text;
  }
  for (const char* const file : {"alpha-saved.zip", "alpha-saved.txt"}) {
    SCOPED_TRACE(file);
    std::unique_ptr<nxWorld> read = Read(file);
    ASSERT_TRUE(read) << sys.Text();
    const nxSector* const saved = static_cast<nxSector*>(read->sectors.FindByName("hall"));
    ASSERT_NE(nullptr, saved);
    for (const auto& c : cases) {
      const nxPolygon3D* const polygon = saved->GetPolygon(c.polygon);
      ASSERT_TRUE(polygon && polygon->GetPortal()) << c.polygon;
      EXPECT_EQ(c.read, polygon->GetPortal()->GetAlpha()) << c.polygon;
      EXPECT_EQ(c.mirror, polygon->GetPortal()->IsMirror()) << c.polygon;
    }
    // The editor shows the same alpha and mirror again.
    nxEditorDocument again(world);
    again.SetFailurePause(0);
    ASSERT_TRUE(again.Open(file, true)) << again.GetError() << sys.Text();
    nxEditorModel* const model = again.GetModel(0);
    ASSERT_EQ(int(std::size(cases)), model->PolygonCount());
    for (int i = 0; i < model->PolygonCount(); i++) {
      EXPECT_EQ(float(cases[i].read), model->GetPolygon(i)->alpha) << cases[i].polygon;
      EXPECT_EQ(cases[i].mirror, model->GetPolygon(i)->mirror != 0) << cases[i].polygon;
    }
  }
}

// A texture the New model command loaded from a file goes into the archive under its name.
TEST_F(EditorDocumentTest, ATextureLoadedFromAFileIsSavedUnderItsName) {
  nxEditorModel* const model = doc->NewModel(nxEditorModel::kSector);
  const std::string image = MakeBmp(4, 4, 1, 2, 3);
  scratch.Write("skin.bmp", image);
  nxTextureHandle* const skin = doc->LoadModelTexture("skin", "skin.bmp", nullptr);
  ASSERT_NE(nullptr, skin);
  AddPoints(*model, {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}});
  nxEditorPolygon* const polygon = Polygon(*model, {0, 1, 2});
  polygon->texture = skin;
  ASSERT_TRUE(model->AddPolygon(polygon, nullptr));
  ASSERT_EQ(0, remove("skin.bmp"));
  ASSERT_TRUE(doc->Save("skin.zip", true)) << doc->GetError();
  EXPECT_EQ((std::vector<std::string>{"world", "skin"}), MemberNames(scratch.Read("skin.zip")));
  EXPECT_EQ(image, Member("skin.zip", "skin"));
}

TEST_F(EditorDocumentTest, SampleWorldsSaveTheSameTextAfterOneLoad) {
  for (const char* level : {"sample.zip", "curves.zip", "things.zip"}) {
    SCOPED_TRACE(level);
    CopyData(std::string("worlds/") + level, level);
    CopyData("libs/standard.zip", "standard.zip");
    nxEditorDocument first(world);
    first.SetFailurePause(0);
    ASSERT_TRUE(first.Open(level, true)) << first.GetError() << sys.Text();
    scratch.Write("once.zip", scratch.Read(level));
    ASSERT_TRUE(first.Save("once.zip", true)) << first.GetError();
    const std::string once = Member("once.zip", "world");
    nxEditorDocument second(world);
    second.SetFailurePause(0);
    ASSERT_TRUE(second.Open("once.zip", true)) << second.GetError() << sys.Text() << once;
    std::string twice;
    ASSERT_TRUE(second.SaveText(true, twice));
    EXPECT_EQ(once, twice);
  }
}

// A BSP tree cuts crossing polygons into parts and adds the points where it cut them to the
// sector. The model holds what the file gave, a vertex that no polygon uses included: saved,
// the world holds no parts, which the next load would cut again into more.
TEST_F(EditorDocumentTest, PartsThatABspTreeCutsAreNoPolygonsOfTheModel) {
  WriteLevel("cross.zip",
             "WORLD (\n TEXTURES ( TEXTURE 'stone.bmp' () )\n"
             " SECTOR 'cross' ( TEXNR ('stone.bmp')"
             " VERTEX (-2,0,0) VERTEX (2,0,0) VERTEX (2,1,0) VERTEX (-2,1,0)"
             " VERTEX (0,0,-2) VERTEX (0,0,2) VERTEX (0,1,2) VERTEX (0,1,-2) VERTEX (9,9,9)"
             " POLYGON 'a' (VERTICES (0,1,2,3)) POLYGON 'b' (VERTICES (4,5,6,7)) BSP () )\n"
             " START ('cross',1,0.5,1) )\n");
  ASSERT_TRUE(doc->Open("cross.zip", true)) << doc->GetError() << sys.Text();
  ASSERT_EQ(1, doc->ModelCount());
  const nxEditorModel* const cross = doc->GetModel(0);
  EXPECT_EQ(9, cross->VertexCount());
  ASSERT_EQ(2, cross->PolygonCount());
  EXPECT_EQ((std::vector<int>{0, 1, 2, 3}), Indices(*cross->GetPolygon(0)));
  EXPECT_EQ((std::vector<int>{4, 5, 6, 7}), Indices(*cross->GetPolygon(1)));

  std::string once;
  ASSERT_TRUE(doc->SaveText(true, once));
  EXPECT_NE(std::string::npos, once.find("BSP ()")) << once;
  scratch.Write("once.zip", scratch.Read("cross.zip"));
  ASSERT_TRUE(doc->Save("once.zip", true)) << doc->GetError();
  nxEditorDocument second(world);
  second.SetFailurePause(0);
  ASSERT_TRUE(second.Open("once.zip", true)) << second.GetError() << sys.Text() << once;
  std::string twice;
  ASSERT_TRUE(second.SaveText(true, twice));
  EXPECT_EQ(once, twice);
}

// What the editor opens it saves so that it opens again and saves the same: a polygon too short
// for the model's texture length keeps the texture space the file gave it (or gets one of its
// own), and an empty sector that a portal leads to is written with the portal.
TEST_F(EditorDocumentTest, SavesOfShortPolygonsPortalsToEmptySectorsAndDomesOpenAgain) {
  const struct {
    const char* name;
    const char* sectors;
    const char* expected;
  } cases[] = {
      {"short.zip",
       " SECTOR 's' ( TEXNR ('stone.bmp') TEXLEN (2)"
       " VERTEX (0,0,0) VERTEX (4,0,0) VERTEX (4,4,0) VERTEX (0,4,0)"
       " POLYGON 'f' (VERTICES (0,1,2,3))"
       " POLYGON 'd' (VERTICES (2) TEXTURE (MATRIX (2,0,0,0,1,0,0,0,1) V (1,2,3))) )\n",
       "TEXTURE (MATRIX (2,0,0,0,1,0,0,0,1) V (1,2,3))"},
      {"shed.zip",
       " SECTOR 's' ( TEXNR ('stone.bmp')"
       " VERTEX (0,0,0) VERTEX (4,0,0) VERTEX (4,4,0) VERTEX (0,4,0)"
       " POLYGON 'f' (VERTICES (0,1,2,3) PORTAL ('shed')) )\n"
       " SECTOR 'shed' ()\n",
       "Sector 'shed' ("},
      // The circle's point at a sine of pi lies a hair from its centre, which a save writes
      // as the same zero: the dome keeps its triangles, and the points stay one.
      {"dome.zip",
       " SECTOR 's' ( TEXNR ('stone.bmp') CIRCLE (0,0,0:0,0,10,-8)"
       " SKYDOME 'sky' (RADIUS (10) VERTICES (0,1,2,3,4,5,6,7)) )\n",
       "POLYGON 'sky1_0_A'"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    WriteLevel(c.name, std::string("WORLD (\n TEXTURES ( TEXTURE 'stone.bmp' () )\n") + c.sectors +
                           " START ('s',1,1,1) )\n");
    nxEditorDocument first(world);
    first.SetFailurePause(0);
    ASSERT_TRUE(first.Open(c.name, true)) << first.GetError() << sys.Text();
    std::string once;
    ASSERT_TRUE(first.SaveText(true, once));
    EXPECT_NE(std::string::npos, once.find(c.expected)) << once;
    ASSERT_TRUE(first.Save(c.name, true)) << first.GetError();
    nxEditorDocument second(world);
    second.SetFailurePause(0);
    ASSERT_TRUE(second.Open(c.name, true)) << second.GetError() << sys.Text() << once;
    std::string twice;
    ASSERT_TRUE(second.SaveText(true, twice));
    EXPECT_EQ(once, twice);
  }
  // A polygon of one vertex made in the editor has no texture space of its own: it gets the
  // plain one, since the model's texture length needs an edge.
  nxEditorModel* const model = doc->NewModel(nxEditorModel::kSector);
  model->SetName("made");
  int index = 0;
  model->AddVertex(Vertex(1, 2, 3), &index);
  nxEditorPolygon* const dot = new nxEditorPolygon(model);
  dot->AddIndex(index);
  model->AddPolygon(dot, nullptr);
  std::string text;
  ASSERT_TRUE(doc->SaveText(true, text));
  EXPECT_NE(std::string::npos, text.find("TEXTURE (MATRIX (1,0,0,0,1,0,0,0,1) V (0,0,0))")) << text;
  scratch.Write("made.txt", text);
  nxEditorDocument again(world);
  again.SetFailurePause(0);
  EXPECT_TRUE(again.Open("made.txt", true)) << again.GetError() << sys.Text() << text;
}

TEST_F(EditorDocumentTest, SectorsNamedAfterAModelMergeIntoIt) {
  WriteLevel("halls.zip",
             "WORLD (\n TEXTURES ( TEXTURE 'stone.bmp' () )\n"
             " SECTOR 'hall' ( TEXNR ('stone.bmp') VERTEX (0,0,0) VERTEX (1,0,0) VERTEX (0,1,0)"
             " POLYGON 'a' (VERTICES (0,1,2)) LIGHT (0,0,0:5,1,1,1,0) )\n"
             " SECTOR 'hall#1' ( TEXNR ('stone.bmp') VERTEX (1,0,0) VERTEX (0,1,0) VERTEX (1,1,0)"
             " POLYGON 'b' (VERTICES (0,2,1)) )\n"
             " SECTOR 'hall#' ( TEXNR ('stone.bmp') VERTEX (0,0,0) VERTEX (1,0,0) VERTEX (0,1,0)"
             " POLYGON 'again' (VERTICES (1,2,0)) LIGHT (0,0,0:5,1,1,1,0) )\n"
             " SECTOR 'hallway' ( TEXNR ('stone.bmp') VERTEX (5,0,0) VERTEX (6,0,0) VERTEX (5,1,0)"
             " POLYGON 'c' (VERTICES (0,1,2)) )\n"
             " SECTOR 'porch2' ( TEXNR ('stone.bmp') VERTEX (5,0,0) VERTEX (6,0,0) VERTEX (5,1,0)"
             " POLYGON 'd' (VERTICES (0,1,2)) )\n)\n");
  ASSERT_TRUE(doc->Open("halls.zip", true)) << doc->GetError() << sys.Text();
  ASSERT_EQ(3, doc->ModelCount());
  nxEditorModel* const hall = Find("hall");
  ASSERT_NE(nullptr, hall);
  // Four positions shared; hall# repeats the first triangle and light, so both are dropped.
  EXPECT_EQ(4, hall->VertexCount());
  EXPECT_EQ(2, hall->PolygonCount());
  EXPECT_EQ(1, hall->LightCount());
  EXPECT_EQ(1, hall->SectorCount());
  EXPECT_EQ((std::vector<int>{1, 3, 2}), Indices(*hall->GetPolygon(1)));
  EXPECT_NE(nullptr, Find("hallway"));
  EXPECT_NE(nullptr, Find("porch2"));  // digits without "#" stay part of the name

  // Merging a file whose sector continues an existing model's name adds to that model.
  WriteLevel("more.zip",
             "WORLD (\n TEXTURES ( TEXTURE 'stone.bmp' () )\n"
             " SECTOR 'hallway#3' ( TEXNR ('stone.bmp') VERTEX (5,0,0) VERTEX (5,0,1)"
             " VERTEX (5,1,0) POLYGON 'e' (VERTICES (0,1,2)) )\n)\n");
  ASSERT_TRUE(doc->Open("more.zip", false)) << doc->GetError();
  EXPECT_EQ(3, doc->ModelCount());
  EXPECT_EQ(2, Find("hallway")->PolygonCount());
  EXPECT_EQ(4, Find("hallway")->VertexCount());
  EXPECT_STREQ("halls.zip", doc->GetWorldsPath());  // a merge is no world
}

// The import names a model after its sector without a "#N" ending; portals and the start
// follow the name, a name that another model or sector has gets a number, and the save reads
// back to the same text.
TEST_F(EditorDocumentTest, RenamedSectorsKeepTheirPortalsAndNamesStayUnique) {
  const std::string triangle = "TEXNR ('stone.bmp') VERTEX (0,0,0) VERTEX (1,0,0) VERTEX (0,1,0)";
  const struct {
    const char* sectors;  // the world's sectors
    std::vector<std::string> models;
    const char* portal;  // PORTAL of the save (a plain word goes unquoted)
    const char* start;
  } cases[] = {
      // Alone, r#2 becomes r, and so does the portal to it.
      {" SECTOR 'r#2' ( @ POLYGON 'q' (VERTICES (0,1,2) PORTAL ('r#2')) )\n", {"r"}, "r", "r"},
      // Beside a sector r, which keeps its name, r#2 takes a number.
      {" SECTOR 'r#2' ( @ POLYGON 'q' (VERTICES (0,1,2) PORTAL ('r')) )\n"
       " SECTOR 'r' ( @ POLYGON 'p' (VERTICES (0,1,2) PORTAL ('r#2')) )\n",
       {"r_1", "r"},
       "r_1",
       "r_1"},
      // Nested endings go all at once; a name that is no more than its ending stays whole.
      {" SECTOR 'a#1#2' ( @ POLYGON 'q' (VERTICES (0,1,2) PORTAL ('#7')) )\n"
       " SECTOR '#7' ( @ POLYGON 'p' (VERTICES (0,1,2)) )\n",
       {"a", "#7"},
       "'#7'",
       "a"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.sectors);
    std::string sectors = c.sectors;
    for (size_t at; (at = sectors.find('@')) != std::string::npos;)
      sectors.replace(at, 1, triangle);
    // The world starts in its first sector.
    const std::string startName = sectors.substr(9, sectors.find('\'', 9) - 9);
    WriteLevel("names.zip", "WORLD (\n TEXTURES ( TEXTURE 'stone.bmp' () )\n" + sectors +
                                " START ('" + startName + "',0,0,0)\n)\n");
    nxEditorDocument first(world);
    first.SetFailurePause(0);
    ASSERT_TRUE(first.Open("names.zip", true)) << first.GetError() << sys.Text();
    std::vector<std::string> names;
    for (int i = 0; i < first.ModelCount(); i++) names.push_back(first.GetModel(i)->GetName());
    EXPECT_EQ(c.models, names);
    ASSERT_TRUE(first.Save("once.zip", true)) << first.GetError();
    const std::string once = Member("once.zip", "world");
    EXPECT_NE(std::string::npos, once.find(std::string("PORTAL (") + c.portal + ")")) << once;
    EXPECT_NE(std::string::npos, once.find(std::string("START(  '") + c.start + "'")) << once;
    nxEditorDocument second(world);
    second.SetFailurePause(0);
    ASSERT_TRUE(second.Open("once.zip", true)) << second.GetError() << sys.Text() << once;
    EXPECT_EQ(first.ModelCount(), second.ModelCount());
    std::string twice;
    ASSERT_TRUE(second.SaveText(true, twice));
    EXPECT_EQ(once, twice);
  }
}

TEST_F(EditorDocumentTest, AFailedImportKeepsTheModels) {
  CopyData("worlds/edited.zip", "edited.zip");
  ASSERT_TRUE(doc->Open("edited.zip", true));
  doc->SelectModel(2);
  nxEditorModel* const current = doc->GetCurrentModel();
  const int count = doc->ModelCount();
  WriteLevel("broken.zip", "WORLD (\n SECTOR 'x' ( TEXNR ('missing.bmp') )\n)\n");
  scratch.Write("notes.txt", "Shopping list");
  ASSERT_EQ(0, mkdir(scratch.File("folder").c_str(), 0777));

  // The message, and under it why.
  struct {
    const char* file;
    bool world;
    const char* error;
  } const cases[] = {
      {"broken.zip", true,
       "There was an error loading file data\nCouldn't find texture named 'missing.bmp'"},
      {"broken.zip", false,
       "There was an error loading file data\nCouldn't find texture named 'missing.bmp'"},
      {"gone.zip", true, "Cannot open file for reading\n'gone.zip': No such file or directory"},
      {"folder", true, "Cannot open file for reading\n'folder' is a directory"},
      {"notes.txt", true,
       "There was an error loading file data\nExpected a WORLD statement instead of 'Shopping "
       "list'"},
      {"", true, "Not valid file name"}};
  for (const auto& c : cases) {
    const nxFatalErrorFunc hook = FatalErrorHandler;
    EXPECT_FALSE(doc->Open(c.file, c.world)) << c.file;
    EXPECT_STREQ(c.error, doc->GetError()) << c.file;
    EXPECT_EQ(hook, FatalErrorHandler) << c.file;
    EXPECT_EQ(count, doc->ModelCount()) << c.file;
    EXPECT_EQ(current, doc->GetCurrentModel()) << c.file;
    EXPECT_EQ(2, doc->GetCurrentModelIndex()) << c.file;
  }
  // The models still write what they wrote before.
  std::string text;
  EXPECT_TRUE(doc->SaveText(true, text));
  EXPECT_EQ(Member("edited.zip", "world"), text);
}

TEST_F(EditorDocumentTest, AFailedSaveLeavesTheFilesAsTheyWere) {
  CopyData("worlds/edited.zip", "edited.zip");
  ASSERT_TRUE(doc->Open("edited.zip", true));
  ASSERT_TRUE(doc->Save("level.zip", true));
  const std::string before = scratch.Read("level.zip");

  // A name the reader could not read back. The message says that the file there is as it was,
  // and only when there is one.
  Find("hall")->GetPolygon(0)->portal = "o'clock";
  EXPECT_FALSE(doc->Save("level.zip", true));
  EXPECT_EQ(std::string(kSaveFailed) +
                "\n\nThe name 'o'clock' in model 'hall' cannot be written to a world file\nThe "
                "file there is as it was.",
            doc->GetError());
  EXPECT_EQ(before, scratch.Read("level.zip"));
  EXPECT_FALSE(doc->Save("new.zip", true));
  EXPECT_EQ(std::string(kSaveFailed) +
                "\n\nThe name 'o'clock' in model 'hall' cannot be written to a world file",
            doc->GetError());
  EXPECT_FALSE(scratch.Exists("new.zip"));
  Find("hall")->GetPolygon(0)->portal.clear();

  // A model named "world" would replace the level's world.
  nxEditorModel* const crate = Find("crate");
  ASSERT_TRUE(crate->SetName("world"));
  doc->SelectModel(2);
  ASSERT_EQ(crate, doc->GetCurrentModel());
  EXPECT_FALSE(doc->Save("level.zip", false));
  EXPECT_EQ(before, scratch.Read("level.zip"));

  // A member the archive refuses, in an archive the save itself made: the file goes again.
  ASSERT_TRUE(crate->SetName("crates/"));
  EXPECT_FALSE(doc->Save("made.zip", false));
  EXPECT_EQ(std::string(kSaveFailed) + "\n\nThe archive cannot hold a member named 'crates/'",
            doc->GetError());
  EXPECT_FALSE(scratch.Exists("made.zip"));
  EXPECT_FALSE(doc->Save("level.zip", false));
  EXPECT_EQ(
      std::string(kSaveFailed) +
          "\n\nThe archive cannot hold a member named 'crates/'\nThe file there is as it was.",
      doc->GetError());
  EXPECT_EQ(before, scratch.Read("level.zip"));

  // A file that is no archive is not replaced by one.
  scratch.Write("notes.zip", "my notes");
  EXPECT_FALSE(doc->Save("notes.zip", true));
  EXPECT_EQ(std::string(kSaveFailed) +
                "\n\n'notes.zip' is not a zip archive\nThe file there is as it was.",
            doc->GetError());
  EXPECT_EQ("my notes", scratch.Read("notes.zip"));

  // A directory that does not exist: nothing is written and nothing is left.
  EXPECT_FALSE(doc->Save("nowhere/level.zip", true));
  EXPECT_FALSE(scratch.Exists("nowhere/level.zip"));
  EXPECT_FALSE(doc->Save("nowhere/model.txt", false));
  EXPECT_STREQ("Cannot open file for writing\n\n'nowhere': No such file or directory",
               doc->GetError());
  // A directory by the name, and a folder the user may not write to.
  ASSERT_EQ(0, mkdir(scratch.File("taken.zip").c_str(), 0777));
  EXPECT_FALSE(doc->Save("taken.zip", true));
  EXPECT_EQ(std::string(kSaveFailed) + "\n\n'taken.zip' is a directory", doc->GetError());
  if (geteuid() != 0) {
    ASSERT_EQ(0, mkdir(scratch.File("locked").c_str(), 0555));
    EXPECT_FALSE(doc->Save("locked/level.zip", true));
    EXPECT_EQ(std::string(kSaveFailed) + "\n\n'locked': Permission denied", doc->GetError());
  }
}

TEST_F(EditorDocumentTest, ModelSaves) {
  CopyData("worlds/edited.zip", "edited.zip");
  ASSERT_TRUE(doc->Open("edited.zip", true));
  ASSERT_TRUE(doc->Save("level.zip", true));
  nxEditorModel* const crate = Find("crate");
  doc->SelectModel(2);
  ASSERT_EQ(crate, doc->GetCurrentModel());
  std::string text;
  ASSERT_TRUE(doc->SaveText(false, text));
  // A WORLD statement of its own, so that it opens and merges as any world file does.
  EXPECT_EQ(
      0u, text.find("WORLD\n(\n  TEXTURES (\n    TEXTURE 'wood.bmp' ()\n  )\n  THING 'crate' (\n"));
  EXPECT_EQ(text.size() - 2, text.rfind(")\n"));

  // Into the level as a member of its own name; the world stays.
  const std::string world = Member("level.zip", "world");
  ASSERT_TRUE(doc->Save("level.zip", false)) << doc->GetError();
  EXPECT_EQ(text, Member("level.zip", "crate"));
  EXPECT_EQ(world, Member("level.zip", "world"));
  // Into an archive of its own, which merges back with the images it holds.
  ASSERT_TRUE(doc->Save("crate.zip", false)) << doc->GetError();
  const int models = doc->ModelCount();
  ASSERT_TRUE(doc->Open("crate.zip", false)) << doc->GetError();
  ASSERT_EQ(models + 1, doc->ModelCount());
  EXPECT_STREQ("crate", doc->GetModel(models)->GetName());
  EXPECT_EQ(crate->PolygonCount(), doc->GetModel(models)->PolygonCount());
  doc->DeleteModel(models);
  doc->SelectModel(2);

  // The extension test is case-sensitive: ".ZIP" makes a plain text file.
  ASSERT_TRUE(doc->Save("crate.ZIP", false)) << doc->GetError();
  EXPECT_EQ(text, scratch.Read("crate.ZIP"));
  EXPECT_STREQ("crate.ZIP", crate->GetFileName());

  // The model file merges back (its texture beside it): a second crate beside the first.
  scratch.Write("wood.bmp", Member("edited.zip", "wood.bmp"));
  const int count = doc->ModelCount();
  ASSERT_TRUE(doc->Open("crate.ZIP", false)) << doc->GetError();
  EXPECT_EQ(count + 1, doc->ModelCount());
  EXPECT_STREQ("crate", doc->GetModel(count)->GetName());
  EXPECT_EQ(crate->VertexCount(), doc->GetModel(count)->VertexCount());
}

TEST_F(EditorDocumentTest, WorldsOverTheOldSizeLimitSave) {
  nxEditorModel* const model = doc->NewModel(nxEditorModel::kSector);
  ASSERT_NE(nullptr, model);
  for (int i = 0; i < 6000; i++) model->AddVertex(Vertex(float(i), 0.25f, -float(i)), nullptr);
  std::string text;
  ASSERT_TRUE(doc->SaveText(true, text));
  ASSERT_GT(text.size(), 100000u);
  ASSERT_TRUE(doc->Save("big.zip", true)) << doc->GetError();
  EXPECT_EQ(text, Member("big.zip", "world"));
}

TEST_F(EditorDocumentTest, NewModelsAndTheModelList) {
  EXPECT_EQ(nullptr, doc->NewModel(0));
  EXPECT_EQ(nullptr, doc->NewModel(5));
  const int sectors = world->sectors.Length();
  for (const int kind : {1, 2, 3, 4}) {
    nxEditorModel* const model = doc->NewModel(kind);
    ASSERT_NE(nullptr, model);
    EXPECT_EQ(kind, model->GetKind());
    EXPECT_EQ(model, doc->GetCurrentModel());
    EXPECT_STREQ("models/", model->GetFileName());
  }
  EXPECT_EQ(sectors + 1, world->sectors.Length());
  EXPECT_EQ(1, world->thingTemplates.Length());
  EXPECT_EQ(1, world->spriteTemplates.Length());

  scratch.Write("skin.bmp", MakeBmp(4, 4, 1, 2, 3));
  nxTextureHandle* const skin = doc->LoadModelTexture("skin", "skin.bmp", nullptr);
  ASSERT_NE(nullptr, skin);
  EXPECT_EQ(skin, doc->GetCurrentModel()->currentTexture);
  EXPECT_EQ(skin, world->GetTextures()->FindByName("skin"));

  // Past the end selects the last; deleting the current last model selects the new last.
  doc->SelectModel(1);
  doc->SelectModel(10);
  EXPECT_EQ(3, doc->GetCurrentModelIndex());
  doc->DeleteModel(3);
  EXPECT_EQ(2, doc->GetCurrentModelIndex());
  EXPECT_EQ(doc->GetModel(2), doc->GetCurrentModel());
  doc->DeleteAllModels();
  EXPECT_EQ(-1, doc->GetCurrentModelIndex());
  doc->SelectModel(0);
  EXPECT_EQ(nullptr, doc->GetCurrentModel());
  EXPECT_EQ(-1, doc->GetCurrentModelIndex());
  EXPECT_FALSE(doc->Save("any.zip", true));
  EXPECT_FALSE(scratch.Exists("any.zip"));
}

}  // namespace

namespace {

// A box sector of the given name between the two corners (no polygons needed for a start).
nxEditorModel* BoxModel(nxEditorDocument& doc, const char* name, const nxVec3& a, const nxVec3& b) {
  nxEditorModel* const model = doc.NewModel(nxEditorModel::kSector, false);
  model->SetName(name);
  AddPoints(*model, {a, nxVec3(b.x, a.y, a.z), b, nxVec3(a.x, b.y, b.z)});
  return model;
}

}  // namespace

// A world made in the editor names a start that exists: the one the world had while its sector
// is still there, else the middle of the first sector; a new room with nothing in it is not
// written and does not fail the save.
TEST_F(EditorDocumentTest, ASavedWorldStartsInOneOfItsSectors) {
  doc->NewModel(nxEditorModel::kRoom, false);
  BoxModel(*doc, "cellar", nxVec3(0, 0, 0), nxVec3(4, 2, 6));
  BoxModel(*doc, "attic", nxVec3(0, 2, 0), nxVec3(4, 4, 6));
  const struct {
    const char* start;  // the application world's start sector, or null
    const char* line;
  } cases[] = {{nullptr, "START(  'cellar', 2.00, 1.00, 3.00)\n"},
               {"gone", "START(  'cellar', 2.00, 1.00, 3.00)\n"},
               {"attic", "START(  'attic', 1.00, 3.00, 1.50)\n"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.start ? c.start : "<none>");
    world->SetStartSector(c.start);
    world->startX = 1;
    world->startY = 3;
    world->startZ = 1.5f;
    std::string text;
    ASSERT_TRUE(doc->SaveText(true, text));
    EXPECT_EQ(0u, text.find(std::string("WORLD\n(\n") + c.line)) << text;
    EXPECT_EQ(std::string::npos, text.find("ROOM")) << text;
  }
  ASSERT_TRUE(doc->Save("made.zip", true)) << doc->GetError();
}

// What a file holds that the models cannot keep is named at the open and before the save that
// leaves it out, and only until a save has left it out.
TEST_F(EditorDocumentTest, WhatASaveLeavesOutIsNamed) {
  WriteLevel("lit.zip",
             "WORLD (\n TEXTURES (TEXTURE 'stone.bmp' () TEXTURE 'wood.bmp' ())\n"
             " ROOM 'hall' (DIM (4,2,6) TEXTURE ('stone.bmp') TEXTURE_LIGHTING (no)\n"
             "  FOG (0.5,0.5,0.5,0.2))\n)\n");
  ASSERT_TRUE(doc->Open("lit.zip", true)) << doc->GetError() << sys.Text();
  const std::string named = "are left out of a save:\nTEXTURE_LIGHTING of room 'hall'";
  EXPECT_NE(std::string::npos, std::string(doc->GetOpenWarning()).find(named))
      << doc->GetOpenWarning();
  EXPECT_NE(std::string::npos, doc->DroppedWarning().find("TEXTURE_LIGHTING of room 'hall'"));
  std::string text;
  ASSERT_TRUE(doc->SaveText(true, text));
  // The fog is kept, and so is the texture no polygon uses.
  EXPECT_NE(std::string::npos, text.find("    FOG (0.5,0.5,0.5,0.2)\n")) << text;
  EXPECT_NE(std::string::npos, text.find("TEXTURE 'wood.bmp' ()")) << text;
  ASSERT_TRUE(doc->Save("lit.zip", true)) << doc->GetError();
  EXPECT_EQ("", doc->DroppedWarning());
  ASSERT_TRUE(doc->Open("lit.zip", true)) << doc->GetError();
  EXPECT_STREQ("", doc->GetOpenWarning());

  // A plain world file is saved back into as plain text, and reads the same.
  scratch.Write("lit.txt", "; a note\n" + text);
  scratch.Write("stone.bmp", Member("lit.zip", "stone.bmp"));
  ASSERT_TRUE(doc->Open("lit.txt", true)) << doc->GetError();
  ASSERT_TRUE(doc->Save("lit.txt", true)) << doc->GetError();
  EXPECT_EQ(text, scratch.Read("lit.txt"));
  // Its lightmap cache would be "precalc.zip", which nothing here writes: no empty file is left.
  EXPECT_FALSE(scratch.Exists("precalc.zip"));

  // A new world keeps nothing of the one read before: no unused texture, no start.
  doc->NewWorld();
  BoxModel(*doc, "cellar", nxVec3(0, 0, 0), nxVec3(4, 2, 6));
  ASSERT_TRUE(doc->SaveText(true, text));
  EXPECT_EQ(0u, text.find("WORLD\n(\nSTART(  'cellar', 2.00, 1.00, 3.00)\n  Sector 'cellar' (\n"))
      << text;
}

namespace {

// Whether the text holds the statement start (as the writer and the kept statements write it).
bool Holds(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

}  // namespace

// A world saved into another folder opens there on its own: an archive holds the images of its
// textures, and a library that is not beside the new file is written into the world, with its
// images; plain text gets the images written beside it. Saved beside its library, a world
// keeps naming it.
TEST_F(SavedWorldTest, AWorldSavedIntoAnotherFolderTakesWhatItNeedsWithIt) {
  StartProgram();
  ASSERT_EQ(0, mkdir(scratch.File("worlds").c_str(), 0777));
  CopyData("worlds/things.zip", "worlds/things.zip");
  CopyData("worlds/standard.zip", "worlds/standard.zip");
  for (const char* name : {"figure.txt", "stone.bmp", "quadrants.bmp"})
    CopyData(std::string("worlds/") + name, std::string("worlds/") + name);
  const struct {
    const char* level;
    const char* target;
    bool library;  // the saved text still names the library
    std::vector<std::string> beside;
  } cases[] = {
      {"worlds/things.zip", "elsewhere/things.zip", false, {}},
      {"worlds/things.zip",
       "elsewhere/things.txt",
       false,
       {"stone.bmp", "wood.bmp", "floor.bmp", "paint.bmp", "marble.bmp", "glass.bmp"}},
      {"worlds/things.zip", "worlds/again.zip", true, {}},
      {"worlds/figure.txt", "elsewhere/figure.txt", false, {"stone.bmp", "quadrants.bmp"}},
      {"worlds/figure.txt", "elsewhere/figure.zip", false, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.level) + " as " + c.target);
    system(("rm -rf '" + scratch.File("elsewhere") + "'").c_str());
    ASSERT_EQ(0, mkdir(scratch.File("elsewhere").c_str(), 0777));
    nxEditorDocument first(world);
    ASSERT_TRUE(first.Open(c.level, true)) << first.GetError() << sys.Text();
    // The comments of the file read are said to go; nothing else is lost.
    const std::string warning = first.SaveWarning(c.target, true);
    EXPECT_TRUE(Holds(warning, "The comments of the file read are not kept")) << warning;
    EXPECT_FALSE(Holds(warning, "needs these files")) << warning;
    ASSERT_TRUE(first.Save(c.target, true)) << first.GetError();
    EXPECT_EQ("", first.SaveWarning(c.target, true));

    const bool zip = std::string(c.target).rfind(".zip") != std::string::npos;
    const std::string text = zip ? Member(c.target, "world") : scratch.Read(c.target);
    EXPECT_EQ(c.library, Holds(text, "LIBRARY 'standard'")) << text;
    if (std::string(c.level).find("things") != std::string::npos) {
      EXPECT_EQ(0u, text.find("WORLD 'things'\n(\n")) << text;
      // The library's template, with its texture, when the library is not beside it.
      EXPECT_EQ(!c.library, Holds(text, "\n  THING 'column' (")) << text;
      EXPECT_EQ(!c.library, Holds(text, "TEXTURE 'glass.bmp' (TRANSPARENT (1,0,1))")) << text;
      if (zip && !c.library) {
        for (const char* image : {"marble.bmp", "glass.bmp"})
          EXPECT_EQ(Member("worlds/standard.zip", image), Member(c.target, image)) << image;
      }
    }
    for (const std::string& name : c.beside)
      EXPECT_TRUE(scratch.Exists("elsewhere/" + name)) << name;
    if (!zip && c.beside.empty()) {
      EXPECT_FALSE(scratch.Exists("elsewhere/stone.bmp"));
    }

    // With nothing in the working directory to fall back on, the engine reads the saved file
    // without a word, and the editor opens it.
    EXPECT_TRUE(Read(c.target)) << sys.Text();
    // The engine's messages go through the fixture's world again.
    world->Bind(&sys);
    nxEditorDocument second(world);
    EXPECT_TRUE(second.Open(c.target, true)) << second.GetError() << sys.Text();
    // A library written into the world comes back as models of its templates, which save the
    // same from then on.
    std::string again, twice;
    ASSERT_TRUE(second.SaveText(true, again));
    if (c.library || !Holds(text, "'column'")) {
      EXPECT_EQ(text, again);
    }
    const std::string twiceFile = c.library ? "worlds/twice.zip" : "elsewhere/twice.zip";
    ASSERT_TRUE(second.Save(twiceFile.c_str(), true)) << second.GetError();
    nxEditorDocument third(world);
    ASSERT_TRUE(third.Open(twiceFile.c_str(), true)) << third.GetError() << sys.Text();
    ASSERT_TRUE(third.SaveText(true, twice));
    EXPECT_EQ(again, twice);
  }

  // Another image of a name beside a plain-text save stays, and the warning names it; an
  // image the document never read is named too.
  const std::string other = MakeBmp(4, 4, 0, 200, 0);
  scratch.Write("elsewhere/stone.bmp", other);
  nxEditorDocument figure(world);
  ASSERT_TRUE(figure.Open("worlds/figure.txt", true)) << figure.GetError();
  nxEditorModel* const model = figure.NewModel(nxEditorModel::kSector);
  nxTextureHandle* const unread = world->GetTextures()->NewTexture(nullptr);
  nxNameObject::AddName(unread, "unread.bmp");
  AddPoints(*model, {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}});
  nxEditorPolygon* const polygon = Polygon(*model, {0, 1, 2});
  polygon->texture = unread;
  ASSERT_TRUE(model->AddPolygon(polygon, nullptr));
  const std::string warning = figure.SaveWarning("elsewhere/figure.txt", true);
  EXPECT_TRUE(Holds(warning,
                    "needs these files, which the\nsave cannot keep with it:\n"
                    "'stone.bmp' (another file of the name is beside it)\n"
                    "'unread.bmp' (not found)"))
      << warning;
  // The file would not open without the image nobody has: it is not written, and the save says
  // what the reader misses.
  const bool existed = scratch.Exists("elsewhere/figure.txt");
  const std::string before = existed ? scratch.Read("elsewhere/figure.txt") : "";
  EXPECT_FALSE(figure.Save("elsewhere/figure.txt", true));
  EXPECT_TRUE(Holds(figure.GetError(), "would not\nopen again")) << figure.GetError();
  EXPECT_TRUE(Holds(figure.GetError(), "'unread.bmp'")) << figure.GetError();
  // Only a file that was there is said to be as it was.
  EXPECT_EQ(existed, Holds(figure.GetError(), "is as it was")) << figure.GetError();
  EXPECT_EQ(existed, scratch.Exists("elsewhere/figure.txt"));
  if (existed) {
    EXPECT_EQ(before, scratch.Read("elsewhere/figure.txt"));
  }
  EXPECT_FALSE(scratch.Exists("elsewhere/figure.txt.saving~"));
  EXPECT_EQ(other, scratch.Read("elsewhere/stone.bmp"));
  EXPECT_TRUE(Holds(figure.SaveWarning("elsewhere/figure.zip", true), "'unread.bmp' (not found)"));
}

// Open a level, then a plain world beside whose own wood.bmp is red: the archive it is saved to
// holds that red image, also over an archive that held the first level's; after New world the
// archive gets only the images of what is made then.
TEST_F(EditorDocumentTest, EveryFileASaveStoresComesFromTheWorldSaved) {
  CopyData("worlds/sample.zip", "sample.zip");
  ASSERT_EQ(0, mkdir(scratch.File("red").c_str(), 0777));
  const std::string red = MakeBmp(4, 4, 250, 0, 0);
  scratch.Write("red/wood.bmp", red);
  scratch.Write("red/crate.txt",
                "WORLD (\n TEXTURES (TEXTURE 'wood.bmp' ())\n"
                " SECTOR 'box' (TEXNR ('wood.bmp') VERTEX (0,0,0) VERTEX (1,0,0) VERTEX (0,1,0)\n"
                "  POLYGON 'p' (VERTICES (0,1,2)))\n)\n");
  ASSERT_TRUE(doc->Open("sample.zip", true)) << doc->GetError();
  const std::string brown = Member("sample.zip", "wood.bmp");
  ASSERT_NE(red, brown);
  ASSERT_TRUE(doc->Open("red/crate.txt", true)) << doc->GetError() << sys.Text();
  for (const char* target : {"new.zip", "over.zip"}) {
    SCOPED_TRACE(target);
    if (std::string(target) == "over.zip") scratch.Write(target, scratch.Read("sample.zip"));
    ASSERT_TRUE(doc->Save(target, true)) << doc->GetError();
    EXPECT_EQ(red, Member(target, "wood.bmp"));
  }
  EXPECT_EQ((std::vector<std::string>{"world", "wood.bmp"}), MemberNames(scratch.Read("new.zip")));

  doc->NewWorld();
  nxEditorModel* const model = doc->NewModel(nxEditorModel::kSector);
  scratch.Write("skin.bmp", MakeBmp(4, 4, 1, 2, 3));
  nxTextureHandle* const skin = doc->LoadModelTexture("skin", "skin.bmp", nullptr);
  ASSERT_NE(nullptr, skin);
  AddPoints(*model, {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}});
  nxEditorPolygon* const polygon = Polygon(*model, {0, 1, 2});
  polygon->texture = skin;
  ASSERT_TRUE(model->AddPolygon(polygon, nullptr));
  ASSERT_TRUE(doc->Save("made.zip", true)) << doc->GetError();
  EXPECT_EQ((std::vector<std::string>{"world", "skin"}), MemberNames(scratch.Read("made.zip")));
}

// ".zip" makes an archive and ".txt" plain text, for a world and a model alike; a world keeps
// its name; the comments of the file read are said to go until a save has left them out.
TEST_F(EditorDocumentTest, TheExtensionDecidesTheFormAndAWorldKeepsItsName) {
  CopyData("worlds/sample.zip", "sample.zip");
  ASSERT_TRUE(doc->Open("sample.zip", true)) << doc->GetError();
  EXPECT_TRUE(Holds(doc->SaveWarning("copy.zip", true), "comments"));
  EXPECT_EQ("", doc->SaveWarning("copy.zip", false)) << "a model save leaves the world file be";
  std::string text;
  ASSERT_TRUE(doc->SaveText(true, text));
  EXPECT_EQ(0u, text.find("WORLD 'sample'\n(\n")) << text;
  const struct {
    const char* name;
    bool world, zip;
  } cases[] = {{"copy.txt", true, false},   {"copy.zip", true, true},   {"copy", true, true},
               {"model.txt", false, false}, {"model.zip", false, true}, {"model", false, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(doc->Save(c.name, c.world)) << doc->GetError();
    const std::string bytes = scratch.Read(c.name);
    EXPECT_EQ(c.zip, bytes.compare(0, 2, "PK") == 0);
    if (c.world) {
      EXPECT_EQ(text, c.zip ? Member(c.name, "world") : bytes);
    }
  }
  EXPECT_EQ("", doc->SaveWarning("copy.zip", true));
  // A world without a name is written without one.
  doc->NewWorld();
  doc->NewModel(nxEditorModel::kSector);
  AddPoints(*doc->GetCurrentModel(), {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}});
  ASSERT_TRUE(doc->SaveText(true, text));
  EXPECT_EQ(0u, text.find("WORLD\n(\n")) << text;
}

// A world save names a START where the player would fall before it saves, as it names the
// lights outside every room: one outside every room, and one in a room without polygons. A
// START in any room says nothing, nor does a model save.
TEST_F(EditorDocumentTest, AStartWhereThePlayerWouldFallIsNamedBeforeTheSave) {
  CopyData("worlds/edited.zip", "edited.zip");
  enum Change { kAsRead, kAboveTheHall, kInTheAnnex, kHallWithoutPolygons };
  const struct {
    Change change;
    const char* warning;
  } cases[] = {
      {kAsRead, ""},
      {kAboveTheHall,
       "The START lies outside every room, where the\nplayer falls for ever:\n  (0, 5, -1) of "
       "'hall'"},
      // Another room than the one the START names still holds the player.
      {kInTheAnnex, ""},
      {kHallWithoutPolygons,
       "The START lies in a room without polygons,\nwhere the player falls for ever:\n  (0, 0, "
       "-1) of 'hall'"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.change);
    ASSERT_TRUE(doc->Open("edited.zip", true)) << doc->GetError();
    nxEditorModel* const hall = Find("hall");
    ASSERT_NE(nullptr, hall);
    ASSERT_STREQ("hall", world->GetStartSector());
    if (c.change == kAboveTheHall) world->startY = 5;
    if (c.change == kInTheAnnex) world->startZ = 4;
    if (c.change == kHallWithoutPolygons) {
      while (hall->PolygonCount() > 0) ASSERT_TRUE(hall->DeletePolygon(0));
      // Its light lies outside every room now too.
      ASSERT_TRUE(hall->DeleteLight(0));
    }
    EXPECT_EQ(c.warning, doc->StartOutside());
    EXPECT_EQ(c.warning, doc->SaveWarning("copy.zip", true));
    doc->SelectModel(doc->ModelCount() - 1);
    EXPECT_EQ("", doc->SaveWarning("model.zip", false));
    // The save writes the START as it was given.
    ASSERT_TRUE(doc->Save("copy.zip", true)) << doc->GetError();
    EXPECT_TRUE(Holds(Member("copy.zip", "world"), "START(  'hall', 0.00, ")) << c.change;
  }
}

// A model saved alone merges back into an empty world and into the level it came from: a
// portal to a sector outside it joins that sector when the world has it and is a wall, said
// so, when it does not; a plain-text model has its images beside it.
TEST_F(EditorDocumentTest, AModelSavedAloneMergesBackWithItsPortals) {
  CopyData("worlds/edited.zip", "edited.zip");
  ASSERT_TRUE(doc->Open("edited.zip", true)) << doc->GetError();
  doc->SelectModel(0);
  ASSERT_STREQ("hall", doc->GetCurrentModel()->GetName());
  ASSERT_EQ("annex", doc->GetCurrentModel()->GetPolygon(2)->portal);
  const std::string door = doc->GetCurrentModel()->GetPolygon(2)->GetName();
  ASSERT_EQ(0, mkdir(scratch.File("alone").c_str(), 0777));
  for (const char* target : {"hall.zip", "alone/hall.txt"}) {
    SCOPED_TRACE(target);
    EXPECT_EQ("", doc->SaveWarning(target, false));
    ASSERT_TRUE(doc->Save(target, false)) << doc->GetError();

    // The hall comes with the crate it places.
    nxEditorDocument empty(world);
    ASSERT_TRUE(empty.Open(target, false)) << empty.GetError() << sys.Text();
    ASSERT_EQ(2, empty.ModelCount());
    EXPECT_STREQ("hall", empty.GetModel(0)->GetName());
    EXPECT_STREQ("crate", empty.GetModel(1)->GetName());
    EXPECT_EQ("", empty.GetModel(0)->GetPolygon(2)->portal);
    EXPECT_TRUE(Holds(empty.GetOpenWarning(), "hall/" + door + " to 'annex'"))
        << empty.GetOpenWarning();
    std::string text;
    EXPECT_TRUE(empty.SaveText(true, text));
    EXPECT_FALSE(Holds(text, "PORTAL")) << text;

    nxEditorDocument level(world);
    ASSERT_TRUE(level.Open("edited.zip", true)) << level.GetError();
    const int models = level.ModelCount();
    ASSERT_TRUE(level.Open(target, false)) << level.GetError() << sys.Text();
    ASSERT_EQ(models + 1, level.ModelCount()) << "no second crate";
    EXPECT_EQ("annex", level.GetModel(models)->GetPolygon(2)->portal);
    EXPECT_STREQ("", level.GetOpenWarning());
  }
  EXPECT_EQ(Member("edited.zip", "stone.bmp"), scratch.Read("alone/stone.bmp"));

  // Any other fault of a merged file still ends the merge.
  scratch.Write("broken.txt",
                "WORLD (\n SECTOR 'a' (VERTEX (0,0,0) POLYGON 'p' (VERTICES (0,9))))\n");
  const int models = doc->ModelCount();
  EXPECT_FALSE(doc->Open("broken.txt", false));
  EXPECT_EQ(models, doc->ModelCount());
}

// The start world's hall places things and a sprite of templates of its own: its model file
// holds those templates and their images, merges into an empty world, and merges into the
// level without a second copy of them. A model placing a library's template holds the library
// or names it.
TEST_F(EditorDocumentTest, AModelTakesTheTemplatesItsSectorPlaces) {
  ASSERT_EQ(0, mkdir(scratch.File("start").c_str(), 0777));
  for (const char* name : {"world", "stone4.gif", "mystone2.gif", "nxlogo.gif", "urn.obj",
                           "urn.gif", "shell.gif", "flame.gif"})
    CopyData(name, std::string("start/") + name);
  ASSERT_TRUE(doc->Open("start/world", true)) << doc->GetError() << sys.Text();
  nxEditorModel* const hall = Find("hall");
  ASSERT_NE(nullptr, hall);
  for (int i = 0; i < doc->ModelCount(); i++)
    if (doc->GetModel(i) == hall) doc->SelectModel(i);
  ASSERT_EQ(0, mkdir(scratch.File("out").c_str(), 0777));
  for (const char* target : {"out/hall.zip", "out/hall.txt"}) {
    SCOPED_TRACE(target);
    ASSERT_TRUE(doc->Save(target, false)) << doc->GetError();
    const bool zip = std::string(target).find(".zip") != std::string::npos;
    const std::string text = zip ? Member(target, "hall") : scratch.Read(target);
    for (const char* part : {"  THING 'urn' (", "  SPRITE 'flame' (", "  THING 'shell' (",
                             "TEXTURE 'urn.gif'", "TEXTURE 'flame.gif'"})
      EXPECT_TRUE(Holds(text, part)) << part << "\n" << text;
    if (zip) {
      EXPECT_EQ(scratch.Read("start/flame.gif"), Member(target, "flame.gif"));
    } else {
      EXPECT_EQ(scratch.Read("start/urn.gif"), scratch.Read("out/urn.gif"));
    }

    nxEditorDocument empty(world);
    ASSERT_TRUE(empty.Open(target, false)) << empty.GetError() << sys.Text();
    ASSERT_NE(nullptr, empty.GetModel(0));
    int templates = 0;
    for (int i = 0; i < empty.ModelCount(); i++) templates += empty.GetModel(i)->IsPlace() ? 0 : 1;
    EXPECT_EQ(3, templates);

    nxEditorDocument level(world);
    ASSERT_TRUE(level.Open("start/world", true)) << level.GetError();
    const int models = level.ModelCount();
    ASSERT_TRUE(level.Open(target, false)) << level.GetError() << sys.Text();
    ASSERT_EQ(models + 1, level.ModelCount());
    EXPECT_TRUE(level.GetModel(models)->IsPlace());
  }

  // The yard of the things world places the library's column and boxes whose texture only
  // their own statement names: away from the library, the model holds the library's
  // templates and every texture.
  CopyData("worlds/things.zip", "things.zip");
  CopyData("worlds/standard.zip", "standard.zip");
  ASSERT_TRUE(doc->Open("things.zip", true)) << doc->GetError() << sys.Text();
  ASSERT_STREQ("yard", doc->GetCurrentModel()->GetName());
  ASSERT_TRUE(doc->Save("out/yard.zip", false)) << doc->GetError();
  const std::string yard = Member("out/yard.zip", "yard");
  for (const char* part : {"\n  THING 'column' (", "\n  THING 'cube' (", "TEXTURE 'paint.bmp'",
                           "TEXTURE 'glass.bmp' (TRANSPARENT (1,0,1))"})
    EXPECT_TRUE(Holds(yard, part)) << part << "\n" << yard;
  EXPECT_FALSE(Holds(yard, "LIBRARY")) << yard;
  nxEditorDocument empty(world);
  EXPECT_TRUE(empty.Open("out/yard.zip", false)) << empty.GetError() << sys.Text();
  // Beside the library, the model names it.
  ASSERT_TRUE(doc->Save("yard.zip", false)) << doc->GetError();
  EXPECT_TRUE(Holds(Member("yard.zip", "yard"), "LIBRARY 'standard' ('standard.zip')"));
  nxEditorDocument beside(world);
  EXPECT_TRUE(beside.Open("yard.zip", false)) << beside.GetError() << sys.Text();
}
