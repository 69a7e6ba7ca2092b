// Sprite templates and instances: frames and actions, the animation step, textures and the
// fatal-error hook, vertex colours, and the sectors a sprite stands in.
#include "engine/sprite.h"

#include <gtest/gtest.h>

#include <climits>
#include <vector>

#include "engine/globals.h"
#include "engine/sector.h"
#include "engine/texture.h"
#include "engine/texturelist.h"
#include "engine/world.h"
#include "engine_helpers.h"
#include "system/system.h"
#include "util/nameobject.h"

namespace {

struct FatalCall {
  int code;
  bool mayReturn;
};
// Outlives a single test, so Bound empties it before it installs the hook.
std::vector<FatalCall> fatalCalls;
void RecordFatal(int code, bool mayReturn) { fatalCalls.push_back({code, mayReturn}); }

// A world bound to the fake system, with the fatal-error hook recording instead of ending.
struct Bound {
  nxFakeSystem system;
  nxFakeDriver3D g3d{320, 200};
  nxWorld world;
  // Read before the constructor body replaces the hook. The destructor puts it back so that later
  // tests don't inherit the recorder.
  nxFatalErrorFunc savedHook = FatalErrorHandler;
  Bound() {
    world.options.FieldOfView = 0;
    world.Initialize(&system, &g3d, nullptr);
    fatalCalls.clear();
    FatalErrorHandler = RecordFatal;
  }
  ~Bound() { FatalErrorHandler = savedHook; }
};

// A template with one action of the given delays, one frame each (named f0, f1, ...).
nxSpriteTemplate* Animated(const std::vector<int>& delays, const char* actionName = "walk") {
  // The template comes from the heap, and the callers here push it onto a world's spriteTemplates.
  // With no delays the action exists but has no frames, which is the idle case of the animation
  // test.
  nxSpriteTemplate* const t = new nxSpriteTemplate();
  t->SetVertexCount(1);
  nxSpriteAction* const action = t->AddAction();
  action->SetName(actionName);
  for (size_t i = 0; i < delays.size(); i++) {
    nxSpriteFrame* const frame = t->AddFrame();
    const std::string name = "f" + std::to_string(i);
    frame->SetName(name.c_str());
    action->AddFrame(frame, delays[i]);
  }
  return t;
}

}  // namespace

TEST(SpriteTest, NextFrameStepsByTheDelaysAndAlwaysEnds) {
  Bound b;
  // A frame is due only when more than its delay has passed: at 100 with a delay of 100 nothing
  // moves. Catching up adds each delay to the last time, so 250 gives frame 2 and last time 200,
  // with 50 left over. A single step sets the last time to now instead, 250. The result tells
  // whether the end of the action was reached, by wrapping or by stopping there.
  const struct {
    const char* what;
    std::vector<int> delays;
    int frame;
    int32_t last, now;
    bool single, stopAtEnd;
    int wantFrame;
    int32_t wantLast;
    bool wantResult;
  } rows[] = {
      {"catch-up over two frames", {100, 100, 100}, 0, 0, 250, false, false, 2, 200, false},
      {"single step moves one frame", {100, 100, 100}, 0, 0, 250, true, false, 1, 250, false},
      {"not yet due", {100, 100, 100}, 0, 0, 100, false, false, 0, 0, false},
      {"single step not yet due", {100, 100, 100}, 1, 0, 100, true, false, 1, 0, false},
      {"wrap at the end", {100, 100, 100}, 2, 0, 150, false, false, 0, 100, true},
      {"stop at the end", {100, 100, 100}, 2, 0, 150, false, true, 2, 100, true},
      {"single step stops at the end", {100, 100, 100}, 2, 0, 150, true, true, 2, 150, true},
      {"whole passes skipped", {100, 100, 100}, 0, 0, 3250, false, false, 2, 3200, true},
      {"zero delay moves once", {0, 0}, 0, 0, 0, false, false, 1, 0, false},
      {"zero delay wraps once", {0, 0}, 1, 0, 5000, false, false, 0, 5000, true},
      {"negative delay moves once", {-5, 100}, 0, 0, 1000, false, false, 1, 1000, false},
      {"catch-up stops at a zero delay", {100, 0, 100}, 0, 0, 1000, false, false, 1, 100, false},
      {"a late call across the clock's wrap",
       {100, 100},
       0,
       INT32_MAX - 50,
       INT32_MIN + 100,
       false,
       false,
       1,
       INT32_MIN + 49,
       false},
      {"an earlier time changes nothing", {100, 100}, 1, 1000, 500, false, false, 1, 1000, false},
  };
  // Whole passes are skipped by their total length: 3250 is ten passes of 300 plus 250, hence
  // frame 2 and last time 3200. A delay of zero or less can't use up time, so it moves one frame
  // and sets the last time to now; catching up halts on reaching such a frame, or it might never
  // end. Across the clock's wrap, 151 ticks pass between INT32_MAX - 50 and INT32_MIN + 100: one
  // delay of 100 is used and 51 remain.
  for (const auto& row : rows) {
    nxSpriteTemplate* const t = Animated(row.delays);
    b.world.spriteTemplates.Push(t);
    nxSprite3D sprite;
    sprite.SetTemplate(t);
    sprite.InitSprite(0);
    // The action has to be chosen by InitSprite first, because SetFrame ignores numbers past the
    // end of the action.
    sprite.SetFrame(row.frame);
    sprite.SetLastTime(row.last);
    EXPECT_EQ(row.wantResult, sprite.NextFrame(row.now, row.single, row.stopAtEnd)) << row.what;
    EXPECT_EQ(row.wantFrame, sprite.GetCurFrame()) << row.what;
    EXPECT_EQ(row.wantLast, sprite.GetLastTime()) << row.what;
  }

  // Nothing to animate: no action, or an action without frames.
  nxSprite3D bare;
  EXPECT_FALSE(bare.NextFrame(1000));
  nxSpriteTemplate* const empty = Animated({});
  b.world.spriteTemplates.Push(empty);
  nxSprite3D idle;
  idle.SetTemplate(empty);
  idle.InitSprite(0);
  EXPECT_FALSE(idle.NextFrame(1000));
  EXPECT_EQ(0, idle.GetCurFrame());
}

TEST(SpriteTest, WorldAdvancesEverySpriteOnItsClock) {
  Bound b;
  nxSpriteTemplate* const t = Animated({100, 100, 100});
  b.world.spriteTemplates.Push(t);
  nxSprite3D* const one = t->NewSprite(0);
  nxSprite3D* const two = t->NewSprite(0);
  b.world.sprites.Push(one);
  b.world.sprites.Push(two);
  two->SetFrame(1);
  // 150 is more than one delay and less than two, so each sprite moves one frame from where it
  // stands. The different starting frames show that sprites sharing a template keep their own
  // place in the action.
  b.world.AdvanceSpriteFrames(150);
  EXPECT_EQ(1, one->GetCurFrame());
  EXPECT_EQ(2, two->GetCurFrame());
}

TEST(SpriteTest, ActionsAndFrames) {
  Bound b;
  nxSpriteTemplate* const t = Animated({100, 100, 100}, "walk");
  b.world.spriteTemplates.Push(t);
  nxSpriteAction* const standing = t->AddAction();
  standing->SetName("default");
  // Two actions may use the same frame: f2 belongs to "walk" as well.
  standing->AddFrame(t->FindFrame("f2"), 50);
  standing->AddFrame(nullptr, 50);  // never added
  EXPECT_EQ(1, standing->GetNumFrames());
  EXPECT_EQ(nullptr, standing->GetFrame(1));

  // A new sprite takes the action named "default".
  nxSprite3D* const sprite = t->NewSprite(0);
  b.world.sprites.Push(sprite);
  // "walk" was added first, so this choice goes by name and not by order.
  EXPECT_EQ(standing, sprite->GetCurAction());
  EXPECT_EQ(t->FindFrame("f2"), sprite->GetCurrentFrame());

  ASSERT_TRUE(sprite->SetAction("walk"));
  sprite->SetFrame(2);
  sprite->SetFrame(3);  // one past the end: ignored
  EXPECT_EQ(2, sprite->GetCurFrame());
  // An unknown name returns false and leaves the running action and its frame alone.
  EXPECT_FALSE(sprite->SetAction("fly"));
  EXPECT_EQ(2, sprite->GetCurFrame());
  // The action's own name starts it over.
  ASSERT_TRUE(sprite->SetAction("walk"));
  EXPECT_EQ(0, sprite->GetCurFrame());

  // Names are found from the last to the first.
  nxSpriteFrame* const again = t->AddFrame();
  // The template now holds two frames named f1, and the later one hides the earlier. The search
  // also minds case, so F1 finds nothing.
  again->SetName("f1");
  EXPECT_EQ(again, t->FindFrame("f1"));
  EXPECT_EQ(nullptr, t->FindFrame("F1"));

  // Without an action of its own a sprite takes the first; without a template, the hook.
  nxSprite3D plain;
  plain.SetTemplate(t);
  plain.InitSprite(0);
  // NewSprite looked for "default", but InitSprite on a sprite set up by hand takes action 0, here
  // "walk", even though the template has a "default".
  EXPECT_EQ(t->GetAction(0), plain.GetCurAction());
  nxSprite3D orphan;
  orphan.InitSprite(0);
  EXPECT_TRUE(b.system.Printed("There is no defined template for this sprite!\n"));
  ASSERT_EQ(1u, fatalCalls.size());
  EXPECT_EQ(0, fatalCalls[0].code);
}

TEST(SpriteTest, UnknownTexturesGoThroughTheHookAndChangeNothing) {
  Bound b;
  nxTextureList* const textures = b.world.GetTextures();
  // The handles need no image here, since the test looks them up by name and compares pointers.
  nxTextureHandle* const stone = textures->NewTexture(nullptr);
  nxNameObject::AddName(stone, "stone");
  nxTextureHandle* const wood = textures->NewTexture(nullptr);
  nxNameObject::AddName(wood, "wood");

  nxSpriteTemplate* const t = Animated({100});
  b.world.spriteTemplates.Push(t);
  t->SetTexture(textures, "stone");
  EXPECT_EQ(stone, t->GetTexture());
  // A missing list and an unknown name are separate failures, each with its own message and hook
  // call. The recording hook returns, so the code after it runs and must leave the old texture in
  // place.
  t->SetTexture(nullptr, "stone");
  t->SetTexture(textures, "marble");
  EXPECT_EQ(stone, t->GetTexture());
  EXPECT_TRUE(b.system.Printed("There are no textures defined in this world file!\n"));
  EXPECT_TRUE(b.system.Printed("Couldn't find texture named 'marble'!\n"));
  ASSERT_EQ(2u, fatalCalls.size());
  EXPECT_TRUE(fatalCalls[0].mayReturn && fatalCalls[1].mayReturn);

  nxSprite3D sprite;
  sprite.SetTemplate(t);
  // A sprite without a texture of its own shows its template's. Setting one overrides that for
  // this sprite, and ClearTexture brings the template's back.
  EXPECT_EQ(stone, sprite.GetTextureInUse());
  sprite.SetTexture("wood", textures);
  EXPECT_EQ(wood, sprite.GetTextureInUse());
  fatalCalls.clear();
  sprite.SetTexture("glass", textures);
  // A failure ends the program with a status that says so; a hook that returns keeps wood.
  ASSERT_EQ(1u, fatalCalls.size());
  EXPECT_NE(0, fatalCalls[0].code);
  EXPECT_EQ(wood, sprite.GetTextureInUse());
  sprite.ClearTexture();
  EXPECT_EQ(stone, sprite.GetTextureInUse());
}

TEST(SpriteTest, VertexColours) {
  // Declared before the sprite, so it is destroyed after the sprite that uses it.
  nxSpriteTemplate t;
  t.SetVertexCount(3);
  nxSprite3D sprite;
  sprite.SetTemplate(&t);
  EXPECT_FALSE(sprite.HasVertexColors());
  // Adding accumulates and setting replaces. Vertex 0 sums to (1.5, 2.5, 1.5), and clamping cuts
  // each component to at most 2, giving (1.5, 2, 1.5). Vertex 1 is never touched and reads as
  // zero.
  sprite.AddVertexColor(0, nxVec3(1.5f, 2.5f, 0.5f));
  sprite.AddVertexColor(0, nxVec3(0, 0, 1.0f));
  sprite.SetVertexColor(2, nxVec3(3, 1, 2));
  sprite.SetVertexColor(7, nxVec3(1, 1, 1));  // past the vertices: ignored
  ASSERT_TRUE(sprite.HasVertexColors());
  sprite.ClampVertexColors();
  EXPECT_EQ(nxVec3(1.5f, 2.0f, 1.5f), sprite.GetVertexColor(0));
  EXPECT_EQ(nxVec3(0, 0, 0), sprite.GetVertexColor(1));
  EXPECT_EQ(nxVec3(2, 1, 2), sprite.GetVertexColor(2));
  sprite.ResetVertexColors();
  EXPECT_EQ(nxVec3(0, 0, 0), sprite.GetVertexColor(2));
}

TEST(SpriteTest, PositionAndOrientation) {
  nxSprite3D sprite;
  sprite.SetMove(1, 2, 3);
  EXPECT_EQ(nxVec3(1, 2, 3), sprite.GetPosition());
  sprite.SetTransform(nxMat3(2, 0, 0, 0, 1, 0, 0, 0, 4));
  // With the arguments read row by row, the new matrix multiplies from the right: the scale times
  // the rotation has the first row (0, -2, 0). The other order would give (0, -1, 0).
  sprite.Transform(nxMat3(0, -1, 0, 1, 0, 0, 0, 0, 1));
  // The inverse must be kept in step with each change. Exact comparison works because the scales 2
  // and 4 have exact reciprocals in floating point.
  const nxMat3 both = sprite.GetOrientation() * sprite.GetInverseOrientation();
  EXPECT_EQ(nxMat3(), both);
  EXPECT_EQ(nxMat3(0, -2, 0, 1, 0, 0, 0, 0, 4), sprite.GetOrientation());
}

TEST(SpriteTest, SectorsListTheSpriteAndForgetIt) {
  Bound b;
  nxBoxRoom hall =
      MakeBoxRoom(b.world, nxVec3(-4, -2, 0), nxVec3(4, 2, 8), nullptr, nullptr, "hall");
  // Never added to the world, so the test deletes it itself.
  nxSector* const loose = new nxSector();
  nxSprite3D* const sprite = new nxSprite3D();
  b.world.sprites.Push(sprite);

  // Sprite and sector list each other. MoveToSector must update both sides, dropping the sprite
  // from its old sector before the new one counts it.
  sprite->MoveToSector(loose);
  EXPECT_EQ(1, loose->GetNumSprites());
  sprite->MoveToSector(hall.sector);
  EXPECT_EQ(0, loose->GetNumSprites());
  ASSERT_EQ(1, sprite->GetNumSectors());
  EXPECT_EQ(hall.sector, sprite->GetSector(0));
  EXPECT_EQ(sprite, hall.sector->GetSprite(0));

  // A sector that goes first leaves no dangling entry behind in the sprite.
  sprite->MoveToSector(loose);
  delete loose;
  EXPECT_EQ(0, sprite->GetNumSectors());

  // MoveTo follows the segment from where the sprite stands.
  nxSprite3D* const walker = new nxSprite3D();
  b.world.sprites.Push(walker);
  EXPECT_FALSE(walker->MoveTo(0, 0, 4));  // in no sector: nowhere to start from
  walker->MoveToSector(hall.sector);
  walker->SetMove(0, 0, 2);
  EXPECT_TRUE(walker->MoveTo(1, 0, 5));
  EXPECT_EQ(nxVec3(1, 0, 5), walker->GetPosition());
  // The room ends at z = 8, so the segment to z = 12 hits the wall. A blocked move returns false
  // and leaves the sprite where it was, not up against the wall.
  EXPECT_FALSE(walker->MoveTo(1, 0, 12));  // through the far wall
  EXPECT_EQ(nxVec3(1, 0, 5), walker->GetPosition());

  // RemoveSprite deletes it and takes it out of its sectors.
  b.world.RemoveSprite(walker);
  // The one left is the first sprite. The hall is empty because that sprite had already moved to
  // the loose sector.
  EXPECT_EQ(1, b.world.sprites.Length());
  EXPECT_EQ(0, hall.sector->GetNumSprites());
  // Unlike RemoveSprite, this takes the sprite off the world's list without deleting it, so the
  // test must.
  b.world.UnlinkSprite(sprite);
  EXPECT_EQ(0, b.world.sprites.Length());
  delete sprite;
}
