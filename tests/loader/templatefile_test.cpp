// THING and SPRITE templates read from model files with FILE: OBJ and MD2 models written here,
// the templates they make, the refused cases, and a model thing drawn headless.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "engine/camera.h"
#include "engine/globals.h"
#include "engine/headless_helpers.h"
#include "engine/sector.h"
#include "engine/sprite.h"
#include "engine/thing.h"
#include "engine/thingtemplate.h"
#include "engine/world.h"
#include "loader/loader_helpers.h"
#include "loader/loadcontext.h"
#include "loader/templatebuilder.h"
#include "loader/worldfile.h"
#include "meshconv/meshconv_helpers.h"

namespace {

using nxmeshtest::Md2File;
using nxmeshtest::Md2Frame;
using nxmeshtest::Md2Model;

// A quad and a triangle over four points; the converter points are 20 times the engine's with
// the second and third axes exchanged.
const char* const kQuadObj =
    "v 20 40 60\n"
    "v 40 40 60\n"
    "v 40 80 60\n"
    "v 20 80 60\n"
    "f 1 2 3 4\n"
    "f 4 3 1\n";

// Four vertices in five frames: two stand frames, a run frame, one that belongs to pain1 only
// and one that belongs to no death action.
Md2Model Walker() {
  Md2Model m;
  m.skins = {"skin.pcx"};
  m.texCoords = {{0, 0}, {128, 0}, {128, 128}, {0, 128}};
  m.numVertices = 4;
  m.triangles = {{0, 1, 2, 0, 1, 2}, {0, 2, 3, 0, 2, 3}};
  const char* names[] = {"stand01", "stand02", "run1", "pain100", "deathx"};
  for (int f = 0; f < 5; f++)
    m.frames.push_back(
        Md2Frame{{1, 1, 1},
                 {0, 0, 0},
                 names[f],
                 {{20, 40, 60}, {40, uint8_t(40 + f), 60}, {40, 80, 60}, {20, 80, 60}}});
  return m;
}

class TemplateFileTest : public TwoTextureTest {
 protected:
  nxThingTemplate* Thing(const char* name) { return world->FindThingTemplate(name, false); }
  nxSpriteTemplate* Sprite(const char* name) { return world->FindSpriteTemplate(name, false); }
  // A converter that read the file on its own, for the counts the templates must match.
  nxmeshtest::Loaded Direct(const char* file) {
    return nxmeshtest::Load(scratch, file, scratch.Read(file));
  }
  // Makes program and opens its 160 x 120 headless frame on a world of one sector 's' whose
  // wall of texture a.bmp stands 20 ahead of the camera, lit, with the templates and the thing
  // given, and puts the camera in the sector.
  void OpenWall(nxWorldFrameProgram*& program, nxCamera& camera, const char* const templates,
                const char* const thing) {
    env.Set("NX_COM", NX_BIN_DIR "/nxCOM.cfg");
    ResetHeadlessRun();
    program = new nxWorldFrameProgram();
    ASSERT_TRUE(OpenHeadless(program, world, 160, 120, 32, "template file test"));
    world->Bind(&sys);
    world->options.AmbientRed = world->options.AmbientGreen = world->options.AmbientBlue = 128;
    ASSERT_TRUE(Load(std::string(templates) +
                     "SECTOR 's' ( TEXNR ('a.bmp') VERTEX (-10,-10,20) VERTEX (10,-10,20) "
                     "VERTEX (10,10,20) VERTEX (-10,10,20) POLYGON 'w' (VERTICES (3,2,1,0)) "
                     "LIGHT (0,0,3:20,1,1,1,0) " +
                     thing + " )"));
    EXPECT_EQ(fatalCalls, 0) << sys.Text();
    ASSERT_TRUE(world->Prepare(program->driver3D));
    nxSector* const sector = static_cast<nxSector*>(world->sectors.FindByName("s"));
    ASSERT_NE(sector, nullptr);
    camera.SetSector(sector);
    program->world = world;
    program->camera = &camera;
  }
};

TEST_F(TemplateFileTest, AThingTemplateFromAnObjModelIsMadeOfGouraudTriangles) {
  scratch.Write("quad.obj", kQuadObj);
  ASSERT_TRUE(
      Load("THING 'plain' (FILE (quad.obj))\n"
           "THING 'after' (VERTEX (7,7,7) VERTEX (8,8,8) FILE (quad.obj))"));
  EXPECT_EQ(fatalCalls, 0) << sys.Text();
  const nxmeshtest::Loaded direct = Direct("quad.obj");
  ASSERT_EQ(direct.result, 1);

  nxThingTemplate* const plain = Thing("plain");
  ASSERT_NE(plain, nullptr);
  ASSERT_EQ(plain->GetNumVertices(), direct.conv->numPoints);
  ASSERT_EQ(plain->GetNumPolygons(), direct.conv->numFaces);
  ASSERT_EQ(plain->GetNumPolygons(), 2);
  // (20, 40, 60) becomes (1, 3, 2).
  EXPECT_EQ(plain->GetVertex(0), nxVec3(1, 3, 2));
  EXPECT_EQ(plain->GetVertex(2), nxVec3(2, 3, 4));
  // The quad gives one triangle of its first three corners, turned to run clockwise as the
  // engine's polygons do.
  const int corners[2][3] = {{0, 2, 1}, {3, 0, 2}};
  for (int i = 0; i < 2; i++) {
    const nxPolygonTemplate* const p = plain->GetPolygon(i);
    EXPECT_STREQ(p->GetName(), ("t" + std::to_string(i)).c_str());
    EXPECT_TRUE(p->GetGouraud());
    EXPECT_TRUE(p->HasUV());
    ASSERT_EQ(p->GetNumVertices(), 3);
    for (int k = 0; k < 3; k++) EXPECT_EQ(p->GetVertex(k), corners[i][k]) << i << "," << k;
  }

  // After two VERTEX statements the model's faces name the model's vertices, not those two.
  nxThingTemplate* const after = Thing("after");
  ASSERT_NE(after, nullptr);
  ASSERT_EQ(after->GetNumVertices(), 2 + direct.conv->numPoints);
  EXPECT_EQ(after->GetVertex(2), nxVec3(1, 3, 2));
  ASSERT_EQ(after->GetNumPolygons(), 2);
  for (int i = 0; i < 2; i++)
    for (int k = 0; k < 3; k++) EXPECT_EQ(after->GetPolygon(i)->GetVertex(k), 2 + corners[i][k]);
}

TEST_F(TemplateFileTest, ASpriteTemplateFromAnMd2ModelHasItsFramesAndActions) {
  scratch.Write("walker.md2", Md2File(Walker()));
  ASSERT_TRUE(
      Load("SPRITE 'bot' (TEXNR (a.bmp) FILE (walker.md2))\n"
           "SECTOR 's' ( SPRITE 'b1' (TEMPLATE (bot,run) MOVE (V (0,0,5))) )"));
  EXPECT_EQ(fatalCalls, 0) << sys.Text();
  const nxmeshtest::Loaded direct = Direct("walker.md2");
  ASSERT_EQ(direct.result, 1);
  nxSpriteTemplate* const bot = Sprite("bot");
  ASSERT_NE(bot, nullptr);
  EXPECT_EQ(bot->GetVertexCount(), direct.conv->numPoints);
  EXPECT_EQ(bot->GetTriangles().GetCount(), direct.conv->numFaces);
  ASSERT_EQ(bot->GetNumFrames(), 5);
  EXPECT_TRUE(bot->HasLod());
  const char* names[] = {"stand01", "stand02", "run1", "pain100", "deathx"};
  for (int f = 0; f < 5; f++) {
    EXPECT_STREQ(bot->GetFrame(f)->GetName(), names[f]);
    ASSERT_EQ(bot->GetFrame(f)->GetNumVertices(), direct.conv->numPoints);
  }
  // Each frame has its own position of the second point, whatever place detail order gave it.
  for (int f = 0; f < 5; f++) {
    bool found = false;
    for (int v = 0; v < bot->GetVertexCount(); v++)
      found = found || bot->GetFrame(f)->GetVertex(v) == nxVec3(2, 3, float(40 + f) / 20);
    EXPECT_TRUE(found) << names[f];
  }

  // "default" first, then the twenty named actions, empty ones too.
  struct Expected {
    const char* action;
    std::vector<int> frames;
    int delay;
  } cases[] = {{"default", {0}, 1000}, {"stand", {0, 1}, 100}, {"run", {2}, 100},
               {"pain1", {3}, 100},    {"pain2", {}, 0},       {"death1", {}, 0},
               {"death3", {}, 0}};
  ASSERT_EQ(bot->GetNumActions(), 21);
  EXPECT_STREQ(bot->GetAction(0)->GetName(), "default");
  EXPECT_STREQ(bot->GetAction(20)->GetName(), "death3");
  for (const Expected& c : cases) {
    const nxSpriteAction* const action = bot->FindAction(c.action);
    ASSERT_NE(action, nullptr) << c.action;
    ASSERT_EQ(action->GetNumFrames(), int(c.frames.size())) << c.action;
    for (size_t i = 0; i < c.frames.size(); i++) {
      EXPECT_EQ(action->GetFrame(int(i)), bot->GetFrame(c.frames[i])) << c.action;
      EXPECT_EQ(action->GetDelay(int(i)), c.delay) << c.action;
    }
  }
  // A still model is its own single frame, named after the object.
  scratch.Write("quad.obj", kQuadObj);
  nxmeshtest::Loaded still = Direct("quad.obj");
  ASSERT_EQ(still.result, 1);
  nxLoadContext load(nxLoadErrors::kGoOn, nullptr, nullptr);
  nxSpriteTemplateBuilder builder;
  nxObject* const built = builder.Build(load, still.conv.get());
  ASSERT_NE(built, nullptr);
  nxSpriteTemplate* const one = static_cast<nxSpriteTemplate*>(built);
  ASSERT_EQ(one->GetNumFrames(), 1);
  EXPECT_STREQ(one->GetFrame(0)->GetName(), still.conv->objectName);
  EXPECT_EQ(one->FindAction("default")->GetNumFrames(), 1);
  delete built;
}

TEST_F(TemplateFileTest, ModelsThatCannotMakeATemplateAreRefusedWithAMessage) {
  Md2Model empty = Walker();
  empty.frames.clear();
  scratch.Write("empty.md2", Md2File(empty));
  scratch.Write("walker.md2", Md2File(Walker()));
  scratch.Write("quad.obj", kQuadObj);
  struct Case {
    const char* what;
    const char* text;
    const char* message;
  } cases[] = {
      {"missing thing model", "THING 'x' (FILE (gone.obj))",
       "Error loading file model 'gone.obj'!\n"},
      {"missing sprite model", "SPRITE 'x' (FILE (gone.md2))",
       "Error loading file model 'gone.md2'!\n"},
      // The converter refuses an MD2 file without frames as damaged.
      {"animated model without frames", "SPRITE 'x' (FILE (empty.md2))",
       "Error loading file model 'empty.md2'!\n"},
      {"thing from a model without frames", "THING 'x' (FILE (empty.md2))",
       "Error loading file model 'empty.md2'!\n"},
      {"sprite that has frames", "SPRITE 'x' (FRAME 'f' (V (0,0,0:0,0)) FILE (walker.md2))",
       "Sprite template 'x' already has frames; model 'walker.md2' not added to it!\n"},
      {"second model into a sprite", "SPRITE 'x' (FILE (walker.md2) FILE (quad.obj))",
       "Sprite template 'x' already has frames; model 'quad.obj' not added to it!\n"},
  };
  for (const Case& c : cases) {
    sys.printed.clear();
    fatalCalls = 0;
    ASSERT_TRUE(Load(c.text)) << c.what;
    EXPECT_TRUE(sys.Printed(c.message)) << c.what << ": " << sys.Text();
    EXPECT_EQ(fatalCalls, 1) << c.what;
    if (nxThingTemplate* const t = Thing("x")) {
      EXPECT_EQ(t->GetNumVertices(), 0) << c.what;
      EXPECT_EQ(t->GetNumPolygons(), 0) << c.what;
    }
    if (nxSpriteTemplate* const s = Sprite("x")) {
      // What the template had before the refused FILE is all it has.
      const int before = std::strstr(c.text, "FRAME") ? 1 : std::strstr(c.text, "quad") ? 5 : 0;
      EXPECT_EQ(s->GetNumFrames(), before) << c.what;
      if (before == 0) {
        EXPECT_EQ(s->GetTriangles().GetCount(), 0) << c.what;
      }
    }
  }
}

// What the converter says of a model reaches the world's user as the load's own messages, each
// naming the model as the world names it: a point it took as 0 is a warning and the template is
// built; a model it refuses is an error that says why.
TEST_F(TemplateFileTest, WhatTheConverterSaysOfAModelIsTheLoadsMessageNamingTheModel) {
  scratch.Write("word.obj", "v 20 40 4.4abc\nv 40 40 60\nv 40 80 60\nf 1 2 3\n");
  scratch.Write("index.obj", "v 20 40 60\nv 40 40 60\nv 40 80 60\nf 1 2x 3\n");
  ASSERT_TRUE(Load("THING 'x' (FILE (word.obj)) THING 'y' (FILE (index.obj))"));
  EXPECT_TRUE(
      sys.Printed("WARNING: model 'word.obj': Line 1: '4.4abc' is not a number; it was "
                  "read as 0.\n"))
      << sys.Text();
  ASSERT_NE(Thing("x"), nullptr);
  EXPECT_EQ(Thing("x")->GetNumPolygons(), 1);
  EXPECT_TRUE(sys.Printed("Model 'index.obj': Line 4: '2x' is not an index.\n")) << sys.Text();
  EXPECT_TRUE(sys.Printed("Error loading file model 'index.obj'!\n")) << sys.Text();
  EXPECT_EQ(fatalCalls, 1);
  // Only the model's own lines: the converter's headings, and the notes of the steps that called
  // the reader, are not the user's.
  EXPECT_EQ(sys.Text().find("OBJ_READ"), std::string::npos) << sys.Text();
  EXPECT_EQ(sys.Text().find("input"), std::string::npos) << sys.Text();
}

// The builders read converter fields that any caller may have set: faces that name missing
// points, or have too few corners, are left out rather than read through.
TEST_F(TemplateFileTest, BuildersLeaveOutFacesWithBadCorners) {
  scratch.Write("quad.obj", kQuadObj);
  nxmeshtest::Loaded l = Direct("quad.obj");
  ASSERT_EQ(l.result, 1);
  nxModelConverter& c = *l.conv;
  ASSERT_EQ(c.numFaces, 2);
  const int past[3] = {0, 1, c.numPoints};  // one past the points
  c.AddFace(past, 3);
  const int line[2] = {0, 1};
  c.AddFace(line, 2);
  nxLoadContext load(nxLoadErrors::kGoOn, nullptr, nullptr);
  nxThingTemplateBuilder things;
  nxObject* const thing = things.Build(load, &c);
  ASSERT_NE(thing, nullptr);
  EXPECT_EQ(static_cast<nxThingTemplate*>(thing)->GetNumPolygons(), 2);
  delete thing;
  nxSpriteTemplateBuilder sprites;
  nxObject* const sprite = sprites.Build(load, &c);
  ASSERT_NE(sprite, nullptr);
  EXPECT_EQ(static_cast<nxSpriteTemplate*>(sprite)->GetTriangles().GetCount(), 2);
  delete sprite;
  EXPECT_TRUE(
      sys.Printed("WARNING: 2 faces of model 'quad.obj' name points it lacks or have "
                  "under three corners; template '' leaves them out!\n"))
      << sys.Text();
  c.numPoints++;  // more points than the rows hold
  EXPECT_EQ(things.Build(load, &c), nullptr);
  EXPECT_EQ(sprites.Build(load, &c), nullptr);
  // The refusals are the load's messages, not only printed ones.
  EXPECT_NE(load.Result(true).diagnostics.find("Model 'quad.obj' has 5 points and 4 faces"),
            std::string::npos)
      << load.Result(true).diagnostics;
}

// A square of the model, facing the camera at the origin from 5 units ahead, spanning x and y
// -1 .. 1 in the engine; its faces run counter-clockwise seen from the camera, as a model's
// faces run seen from outside.
const char* const kScreenObj =
    "v -20 100 -20\n"
    "v 20 100 -20\n"
    "v 20 100 20\n"
    "v -20 100 20\n"
    "f 1 2 3\n"
    "f 1 3 4\n";

TEST_F(TemplateFileTest, AThingOfAModelTemplateIsDrawnWhereItsModelPutsIt) {
  scratch.Write("screen.obj", kScreenObj);
  nxCamera camera;
  nxWorldFrameProgram* program = nullptr;
  ASSERT_NO_FATAL_FAILURE(
      OpenWall(program, camera, "THING 'screen' (FILE (screen.obj))\n",
               "THING 'm' (TEMPLATE (screen) TEXNR (b.bmp) MOVE (V (0.5,0,0)))"));
  program->Loop();

  // The square, moved half a unit right, covers x -0.5 .. 1.5 at depth 5 in front of the wall;
  // beside it the wall shows.
  const int row = world->options.FrameHeight - 1 - int(world->options.FrameShiftY);
  const nxEngineOptions& options = world->options;
  const auto column = [&options](float x) {
    return int(x * options.FieldOfView / 5 + options.FrameShiftX);
  };
  // The wall's light varies a little along the row.
  const auto same = [](const nxRgb& a, const nxRgb& b) {
    return std::abs(a.r - b.r) <= 4 && std::abs(a.g - b.g) <= 4 && std::abs(a.b - b.b) <= 4;
  };
  const nxRgb left = program->At(column(-0.8f), row), right = program->At(column(1.8f), row);
  EXPECT_GT(left.r + left.g + left.b, 0);
  EXPECT_GT(right.r + right.g + right.b, 0);
  for (const float x : {-0.3f, 0.5f, 1.3f}) {
    const nxRgb inside = program->At(column(x), row);
    EXPECT_FALSE(same(inside, left) || same(inside, right)) << x;
  }
  delete world;  // before the drivers it holds go
  world = nullptr;
  delete program;
}

// The start world's urn, read from data/urn.obj, standing 3 ahead with its waist at the camera's
// height in front of a wall 20 ahead: seen from outside it hides the wall behind it; from within,
// every face of it is turned away from the camera and the wall shows all along the row.
TEST_F(TemplateFileTest, TheUrnOfTheStartWorldIsSeenFromOutsideOnly) {
  CopyData("urn.obj", "urn.obj");
  nxCamera camera;
  nxWorldFrameProgram* program = nullptr;
  ASSERT_NO_FATAL_FAILURE(
      OpenWall(program, camera, "THING 'urn' (FILE (urn.obj))\n",
               "THING 'u' (TEMPLATE (urn) TEXNR (b.bmp) MOVE (V (0,-0.65,3)))"));
  program->DrawFrames();

  const int row = world->options.FrameHeight - 1 - int(world->options.FrameShiftY);
  const int middle = int(world->options.FrameShiftX);
  // The wall's light varies a little along the row.
  const auto near = [](const nxRgb& a, const nxRgb& b) {
    return std::abs(a.r - b.r) <= 4 && std::abs(a.g - b.g) <= 4 && std::abs(a.b - b.b) <= 4;
  };
  // The wall spans columns 20 to 140; the urn, 0.3 wide at its waist, the middle few.
  const nxRgb wall = program->At(30, row);
  EXPECT_GT(wall.r + wall.g + wall.b, 0);
  for (const int x : {middle - 2, middle, middle + 2})
    EXPECT_FALSE(near(program->At(x, row), wall)) << "outside, column " << x;

  camera.SetOrigin(nxVec3(0, 0, 3));
  program->DrawFrames();
  for (int x = 24; x <= 136; x += 8)
    EXPECT_TRUE(near(program->At(x, row), wall)) << "within, column " << x;
  delete world;  // before the drivers it holds go
  world = nullptr;
  delete program;
}

}  // namespace
