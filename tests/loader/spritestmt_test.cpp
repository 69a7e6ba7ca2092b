// SPRITE statements: templates with frames, actions and triangles at world and library level,
// their errors, their completion once per load, sprites in sectors and rooms, and the sample
// figure animated on the software driver.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/camera.h"
#include "engine/globals.h"
#include "engine/headless_helpers.h"
#include "engine/sector.h"
#include "engine/skeleton.h"
#include "engine/sprite.h"
#include "engine/texture.h"
#include "engine/world.h"
#include "geom/clipper.h"
#include "loader/loader_helpers.h"
#include "loader/worldfile.h"
#include "system/iface/driver2d.h"
#include "system/os2system.h"
#include "util/nameobject.h"

namespace {

using SpriteStatementTest = TwoTextureTest;

// A template 't' of four vertices (two triangles) with frames 'one' and 'two' and actions.
const char* kTemplate =
    "SPRITE 't' ( TEXNR ('a.bmp')\n"
    "  FRAME 'one' ( V (0,0,0:0,0) V (0,1,0:0,1) V (1,1,0:1,1) V (3,0,0:1,0) )\n"
    "  FRAME 'two' ( V (0,0,1:0,0) V (0,1,1:0,1) V (1,1,1:1,1) V (3,0,1:1,0) )\n"
    "  TRIANGLE (0,1,2) TRIANGLE (0,2,3)\n"
    "  ACTION 'walk' ( F (one,100) F (two,150) )\n"
    "  ACTION 'default' ( F (two,50) ) )\n";

// Passing true lets the search reach templates that came from libraries too; the result is null
// when the name is unknown, so callers test it before use.
nxSpriteTemplate* Template(nxWorld* world, const char* name) {
  return world->FindSpriteTemplate(name, true);
}

TEST_F(SpriteStatementTest, TemplateFramesActionsAndTriangles) {
  ASSERT_TRUE(Load(kTemplate));
  EXPECT_EQ(fatalCalls, 0) << sys.Text();
  nxSpriteTemplate* const t = Template(world, "t");
  ASSERT_NE(nullptr, t);
  // The count is per frame: both frames list the same four vertices at different depths, so the
  // answer is 4 and not 8.
  EXPECT_EQ(4, t->GetVertexCount());
  EXPECT_EQ(2, t->GetNumFrames());
  EXPECT_EQ(2, t->GetTriangles().GetCount());
  EXPECT_STREQ("a.bmp", nxNameObject::GetName(t->GetTexture()));
  nxSpriteAction* const walk = t->FindAction("walk");
  ASSERT_NE(nullptr, walk);
  // Frames are compared by pointer, since an action refers to the template's own frame objects.
  // Index 1 is the second F entry of 'walk', (two,150).
  EXPECT_EQ(t->FindFrame("two"), walk->GetFrame(1));
  EXPECT_EQ(150, walk->GetDelay(1));
  // Completed after the WORLD statement: detail order and boxes.
  EXPECT_NE(nullptr, t->GetLodMap());
  nxVec3 min, max;
  // Frame 'two' has x from 0 to 3, y from 0 to 1 and z fixed at 1, so its box is flat in z. Taking
  // the second frame shows that each frame gets a box of its own.
  t->FindFrame("two")->GetBoundingBox(min, max);
  EXPECT_EQ(nxVec3(0, 0, 1), min);
  EXPECT_EQ(nxVec3(3, 1, 1), max);
}

TEST_F(SpriteStatementTest, ErrorsAreReported) {
  // Each body breaks one rule, and its message must match word for word. The 'late' row depends on
  // order: an action can use a frame only if the frame was given before it, even when the same
  // statement defines it further on.
  const struct {
    const char* body;
    const char* message;
    // The exact number of fatalCalls expected. A short frame or a limb vertex out of range is
    // reported without one, while the triangle row needs 2, one for (0,1,3) and one for (-1,0,1).
    int fatal;
  } rows[] = {
      {"SPRITE 's' ( FRAME 'a' ( V (0,0,0:0,0) V (1,0,0:0,0) ) FRAME 'b' ( V (0,0,0:0,0) ) )",
       "Error! Too few vertices in frame 'b'! (1 2)\n", 0},
      {"SPRITE 's' ( FRAME 'a' ( V (0,0,0:0,0) ) FRAME 'b' ( V (0,0,0:0,0) V (1,0,0:0,0) ) )",
       "Error! Trying to add too many vertices in frame 'b'!\n", 1},
      {"SPRITE 's' ( FRAME 'a' ( V (0,0,0:0,0) ) ACTION 'go' ( F (late,10) ) FRAME 'late' () )",
       "Error! Trying to add a unknown frame 'late' in go action !\n", 1},
      {"SPRITE 's' ( FRAME 'a' ( V (0,0,0:0,0) W (1) ) )",
       "Token 'W (1) ' not found while parsing frame 'a'!\n", 1},
      {"SPRITE 's' ( WINGS (2) )",
       "Token 'WINGS (2) ' not found while parsing the a sprite template!\n", 1},
      {"SPRITE 's' ( TEXNR ('c.bmp') )", "Couldn't find texture named 'c.bmp'!\n", 1},
      {"SPRITE 's' ( FRAME 'a' ( V (0,0,0:0,0) V (1,0,0:0,0) V (0,1,0:0,0) )\n"
       "  TRIANGLE (0,1,2) TRIANGLE (0,1,3) TRIANGLE (-1,0,1) )",
       "Error! Triangle 0,1,3 of sprite template 's' names a vertex it does not have (3 "
       "vertices)!\n",
       2},
      {"SPRITE 's' ( FRAME 'a' ( V (0,0,0:0,0) ) SKELETON ( LIMB 'l' ( VERTICES (0,5) ) ) )",
       "Skeleton limb names vertex 5 of 1; it is left out!\n", 0},
      {"SPRITE 's' ( SKELETON ( TRANSFORM ( V (1,0,0) ) ) )",
       "TRANSFORM not valid for this type of skeleton limb!\n", 1},
  };
  for (const auto& row : rows) {
    // Output and count are cleared for each row, so text left by an earlier row cannot satisfy
    // this one.
    sys.printed.clear();
    fatalCalls = 0;
    // Load still returns true for these bodies, fatal calls included, so the errors have to be
    // read from the output and the counter.
    ASSERT_TRUE(Load(row.body)) << row.body;
    EXPECT_TRUE(sys.Printed(row.message)) << row.body << "\n" << sys.Text();
    EXPECT_EQ(row.fatal, fatalCalls) << row.body;
  }
  // The unsound triangles are gone; the missing vertices of a short frame are at the origin.
  ASSERT_TRUE(Load(rows[6].body));
  // Row 6 has three vertices and three triangles, of which just (0,1,2) stays within 0 to 2. The
  // rows are picked by position here, so a row inserted above them shifts these indices.
  EXPECT_EQ(1, Template(world, "s")->GetTriangles().GetCount());
  ASSERT_TRUE(Load(rows[0].body));
  nxSpriteFrame* const b = Template(world, "s")->FindFrame("b");
  ASSERT_NE(nullptr, b);
  // Frame 'a' sets the template's vertex count to 2; 'b' gives one vertex and is filled up to the
  // same count.
  EXPECT_EQ(2, b->GetNumVertices());
}

TEST_F(SpriteStatementTest, ASecondStatementAddsWithoutRenumberingTwice) {
  // The same vertices in both frames, given in two statements of one template.
  const std::string frame = "( V (0,0,0:0,0) V (5,0,0:0,0) V (0,1,0:0,0) V (5,3,0:0,0) )";
  // The triangles come with the first statement and frame 'b' with the second. Action 'x' names
  // 'a' as well, so the second statement must see the frames of the first.
  ASSERT_TRUE(Load("SPRITE 't' ( FRAME 'a' " + frame + " TRIANGLE (0,1,2) TRIANGLE (1,3,2) )\n" +
                   "SPRITE 't' ( FRAME 'b' " + frame + " ACTION 'x' ( F (a,10) F (b,10) ) )"));
  EXPECT_EQ(fatalCalls, 0) << sys.Text();
  nxSpriteTemplate* const t = Template(world, "t");
  ASSERT_EQ(2, t->GetNumFrames());
  ASSERT_EQ(1, t->GetNumActions());
  // Both frames were written with the same positions in the same order, so they agree index by
  // index only if each was renumbered the same way. Reordering 'a' again, or leaving 'b' as
  // written, would break the match.
  for (int i = 0; i < 4; i++) EXPECT_EQ(t->GetFrame(0)->GetVertex(i), t->GetFrame(1)->GetVertex(i));
  // In detail order the survivor of all merges comes first.
  EXPECT_NE(nxVec3(0, 0, 0), t->GetFrame(0)->GetVertex(0));
}

TEST_F(SpriteStatementTest, SpritesInSectorsAndRooms) {
  ASSERT_TRUE(
      Load(std::string(kTemplate) +
           "SECTOR 'hall' ( VERTEX (0,0,0)\n"
           "  SPRITE 'guard' ( TEMPLATE (t,walk) TEXNR ('b.bmp') MOVE ( V (1,2,3) ) )\n"
           "  SPRITE 'idle' ( TEMPLATE (t,fly) ) )\n"
           "ROOM 'yard' ( DIM (4,2,4) SPRITE 'cat' ( TEMPLATE (t,default) MOVE (MATRIX (2)) ) )"));
  EXPECT_EQ(fatalCalls, 0) << sys.Text();
  // Two sprites from the sector and one from the room; both kinds of statement feed the same
  // counter and the same world list.
  EXPECT_EQ(3, loaded.counters.sprites);
  ASSERT_EQ(3, world->sprites.Length());
  // The world list keeps the order of the text: guard is 0, idle is 1 and cat is 2.
  nxSprite3D* const guard = static_cast<nxSprite3D*>(world->sprites.GetObject(0));
  nxSector* const hall = static_cast<nxSector*>(world->sectors.FindByName("hall"));
  EXPECT_STREQ("guard", nxNameObject::GetName(guard));
  ASSERT_EQ(1, guard->GetNumSectors());
  EXPECT_EQ(hall, guard->GetSector(0));
  EXPECT_EQ(2, hall->GetNumSprites());
  EXPECT_EQ(nxVec3(1, 2, 3), guard->GetPosition());
  EXPECT_STREQ("walk", guard->GetCurAction()->GetName());
  // The sprite's own TEXNR takes precedence over the template's a.bmp.
  EXPECT_STREQ("b.bmp", nxNameObject::GetName(guard->GetTextureInUse()));
  // An action the template lacks leaves the first action.
  nxSprite3D* const idle = static_cast<nxSprite3D*>(world->sprites.GetObject(1));
  // 'fly' falls back to 'walk' because that action is written first in the template; the one named
  // 'default' plays no part. The fallback is not fatal, as the zero count above shows.
  EXPECT_STREQ("walk", idle->GetCurAction()->GetName());
  nxSprite3D* const cat = static_cast<nxSprite3D*>(world->sprites.GetObject(2));
  // MATRIX with a single number puts it on the diagonal, so MATRIX (2) scales evenly by 2.
  EXPECT_EQ(nxMat3(2, 0, 0, 0, 2, 0, 0, 0, 2), cat->GetOrientation());
  // A room is stored among the world's sectors, so it is found by name there.
  EXPECT_EQ(world->sectors.FindByName("yard"), cat->GetSector(0));

  sys.printed.clear();
  fatalCalls = 0;
  ASSERT_TRUE(Load("SECTOR 'hall' ( SPRITE 's' ( TEMPLATE (nobody,walk) ) )"));
  EXPECT_TRUE(sys.Printed("Couldn't find template named 'nobody'!\n")) << sys.Text();
  EXPECT_TRUE(sys.Printed("There is no defined template for this sprite!\n"));
  // One fatal call for the failed template lookup and a second for the sprite that is left without
  // a template.
  EXPECT_EQ(2, fatalCalls);
}

TEST_F(SpriteStatementTest, LibraryTemplates) {
  WriteZip("lib.zip", {{"library", std::string("LIBRARY 'l' (\n") + kTemplate + ")"}});
  ASSERT_TRUE(
      Load("LIBRARY 'l' ('lib.zip')\n"
           "SECTOR 'hall' ( VERTEX (0,0,0) SPRITE 's' ( TEMPLATE (t,walk) ) )"));
  EXPECT_EQ(fatalCalls, 0) << sys.Text();
  // With false the library's template is not found, so it belongs to the library and was not
  // copied into the world's own list.
  EXPECT_EQ(nullptr, world->FindSpriteTemplate("t", false));
  nxSpriteTemplate* const t = world->FindSpriteTemplate("t", true);
  ASSERT_NE(nullptr, t);
  // Templates of a library get the same completion step as those of the world.
  EXPECT_NE(nullptr, t->GetLodMap());
  ASSERT_EQ(1, world->sprites.Length());
  EXPECT_EQ(t, static_cast<nxSprite3D*>(world->sprites.GetObject(0))->GetTemplate());
}

// The sample figure in its room, drawn headless: the run action changes the frame's pixels.
TEST_F(SpriteStatementTest, TheAnimatedFigureChangesItsPixels) {
  CopyData("worlds/figure.txt", "figure.txt");
  CopyData("worlds/stone.bmp", "stone.bmp");
  CopyData("worlds/quadrants.bmp", "quadrants.bmp");
  env.Set("NX_COM", NX_BIN_DIR "/nxCOM.cfg");
  ResetHeadlessRun();

  struct Program : nxWorldFrameProgram {
    std::vector<std::vector<nxRgb>> frames;
    nxSprite3D* sprite = nullptr;
    // The picture is stored before the sprite is advanced, so frames[0] shows the action's
    // starting frame. The step is counted from the sprite's own last time and not from a clock
    // reading.
    void FrameDrawn() override {
      std::vector<nxRgb> pixels;
      // Every second pixel of an 80 by 80 window, which makes 40 rows of 40 samples, 1600 in all,
      // stored row by row.
      for (int y = 20; y < 100; y += 2)
        for (int x = 40; x < 120; x += 2) pixels.push_back(At(x, y));
      frames.push_back(pixels);
      // One frame of the run action further for the next picture.
      sprite->NextFrame(sprite->GetLastTime() + 101);
    }
  };
  Program* const program = new Program();
  program->lastFrame = 3;
  ASSERT_TRUE(OpenHeadless(program, world, 160, 120, 32, "sprite test"));
  world->Bind(&sys);
  world->options.AmbientRed = world->options.AmbientGreen = world->options.AmbientBlue = 128;
  ASSERT_TRUE(OpenWorldFile(world, nullptr, "figure.txt"));
  EXPECT_EQ(fatalCalls, 0) << sys.Text();
  ASSERT_TRUE(world->Prepare(program->driver3D));
  ASSERT_EQ(1, world->sprites.Length());
  nxSprite3D* const walker = static_cast<nxSprite3D*>(world->sprites.GetObject(0));
  EXPECT_EQ(60, walker->GetTemplate()->GetVertexCount());
  EXPECT_STREQ("run", walker->GetCurAction()->GetName());

  nxCamera camera;
  camera.SetSector(walker->GetSector(0));
  camera.SetOrigin(nxVec3(0, -0.6f, -2.5f));
  program->world = world;
  program->camera = &camera;
  // FrameDrawn dereferences this pointer, so it must be set before Loop runs.
  program->sprite = walker;
  program->Loop();
  ASSERT_EQ(3u, program->frames.size());

  // Counts the samples in which at least one colour channel differs. Both pictures use the same
  // grid, so equal indices mean the same pixel.
  auto differing = [&](int a, int b) {
    int n = 0;
    for (size_t i = 0; i < program->frames[a].size(); i++) {
      const nxRgb& p = program->frames[a][i];
      const nxRgb& q = program->frames[b][i];
      if (p.r != q.r || p.g != q.g || p.b != q.b) n++;
    }
    return n;
  };
  // Each run frame takes another quadrant of the texture: most of the figure changes colour.
  EXPECT_GT(differing(0, 1), 40);
  EXPECT_GT(differing(1, 2), 40);
  // The figure is there at all: a pixel in the middle is not the stone's grey.
  const nxRgb middle = program->frames[0][20 * 40 + 20];  // column 80, row 60
  // A grey has equal channels and sums to 0 whatever its brightness, while a colour such as
  // (200,120,100) gives 100 + 20 = 120.
  EXPECT_GT(std::abs(middle.r - middle.b) + std::abs(middle.g - middle.b), 40)
      << middle.r << "," << middle.g << "," << middle.b;

  // The world was prepared with the program's 3D driver, so it goes first. The pointer belongs to
  // the fixture and is cleared so that it does not dangle.
  delete world;
  world = nullptr;
  delete program;
}

}  // namespace

TEST_F(SpriteStatementTest, SkeletonsNestLimbsWithTransforms) {
  // Each level owns one vertex at a distinct position: 0 the skeleton itself, 1 'upper' and 2
  // 'lower'. The root has no TRANSFORM, which is valid on limbs only.
  ASSERT_TRUE(Load(std::string(kTemplate) +
                   "SPRITE 'arm' ( FRAME 'f' ( V (0,0,0:0,0) V (0,1,0:0,1) V (1,1,0:1,1) ) "
                   "  TRIANGLE (0,1,2) SKELETON ( VERTICES (0) "
                   "    LIMB 'upper' ( VERTICES (1) TRANSFORM ( V (1,0,0) ) "
                   "      LIMB 'lower' ( VERTICES (2) TRANSFORM ( MATRIX (2) V (0,2,0) ) ) ) ) )"));
  EXPECT_EQ(0, fatalCalls) << sys.Text();
  nxSpriteTemplate* const arm = Template(world, "arm");
  ASSERT_NE(nullptr, arm);
  nxSkeleton* const skeleton = arm->GetSkeleton();
  ASSERT_NE(nullptr, skeleton);
  const auto* const upper = static_cast<nxSkeletonConnection*>(skeleton->GetFirstChild());
  ASSERT_NE(nullptr, upper);
  EXPECT_EQ(nxVec3(1, 0, 0), upper->GetTransform().GetOrigin());
  const auto* const lower = static_cast<nxSkeletonConnection*>(upper->GetFirstChild());
  ASSERT_NE(nullptr, lower);
  EXPECT_EQ(2, lower->GetTransform().GetO2T().m11);
  // A limb keeps its transform as written, relative to its parent: the origin includes neither the
  // (1,0,0) of 'upper' nor the scale by 2.
  EXPECT_EQ(nxVec3(0, 2, 0), lower->GetTransform().GetOrigin());
  // The level-of-detail order renumbers the vertices: each limb keeps its own by position.
  nxSpriteFrame* const f = arm->FindFrame("f");
  ASSERT_NE(nullptr, f);
  EXPECT_EQ(nxVec3(0, 0, 0), f->GetVertex(skeleton->GetVertices()[0]));
  EXPECT_EQ(nxVec3(0, 1, 0), f->GetVertex(upper->GetVertices()[0]));
  EXPECT_EQ(nxVec3(1, 1, 0), f->GetVertex(lower->GetVertices()[0]));
}

TEST_F(SpriteStatementTest, DeepLimbNestingIsRefused) {
  std::string body = "VERTICES (0)";
  // Wraps the text from the inside out, so VERTICES ends up under 70 nested limbs, past the limit
  // of 64.
  for (int i = 0; i < 70; i++) body = "LIMB 'l' ( " + body + " )";
  Load("SPRITE 'deep' ( FRAME 'f' ( V (0,0,0:0,0) ) SKELETON ( " + body + " ) )");
  nxSpriteTemplate* const deep = Template(world, "deep");
  // The template may be absent or present, but it must not carry a skeleton cut off at the limit.
  if (deep) {
    EXPECT_EQ(nullptr, deep->GetSkeleton());
  }
  EXPECT_TRUE(sys.Printed("Skeleton limbs nest deeper than 64 levels!\n")) << sys.Text();
}
