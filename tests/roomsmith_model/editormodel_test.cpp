// The editable model: default names, frames, vertices, polygons, lights and actions with their
// duplicate and renumbering rules, the polygon check, the operations on the selection, clearing,
// and drawing into a fake draft view.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "roomsmith_model/model_helpers.h"
#include "system/system.h"

namespace {

// Splits a default name into its one-letter prefix and its number, so "o12" checked against 'o'
// gives 12. The prefix check is non-fatal: a wrong letter is reported and the number is still
// returned, which lets the calling test carry on.
int NameNumber(const nxEditorModel& model, char prefix) {
  const std::string name = model.GetName();
  EXPECT_EQ(prefix, name[0]) << name;
  return atoi(name.c_str() + 1);
}

// The counters belong to the process, not to a model, and earlier tests may have moved them. The
// expectations for rooms, sectors and sprites are therefore relative to a number read at the start
// instead of fixed values such as "s0".
TEST(EditorModelTest, DefaultNamesCountPerKindForTheWholeRun) {
  nxEditorModel room(nxEditorModel::kRoom, nullptr);
  nxEditorModel thing(nxEditorModel::kThing, nullptr);
  nxEditorModel sprite(nxEditorModel::kSprite, nullptr);
  const int roomNumber = NameNumber(room, 'o');
  NameNumber(thing, 't');
  const int spriteNumber = NameNumber(sprite, 's');
  int sectorNumber;
  {
    // The inner block destroys this sector before the next one is built. That shows a number is
    // not handed out again once its owner is gone.
    nxEditorModel first(nxEditorModel::kSector, nullptr);
    sectorNumber = NameNumber(first, 's');
  }
  // The first sector is gone; the next one still counts on, and sectors do not move the
  // sprites' counter.
  nxEditorModel second(nxEditorModel::kSector, nullptr);
  // Sectors and sprites share the letter s but count separately. If the first sector was s4, this
  // one is s5, even though a sprite has also taken an s name in the meantime.
  EXPECT_EQ(sectorNumber + 1, NameNumber(second, 's'));
  // The temporary model lives until the end of the full expression, so the name pointer it returns
  // is still valid while the strings are compared.
  EXPECT_EQ("o" + std::to_string(roomNumber + 1),
            nxEditorModel(nxEditorModel::kRoom, nullptr).GetName());
  EXPECT_EQ("s" + std::to_string(spriteNumber + 1),
            nxEditorModel(nxEditorModel::kSprite, nullptr).GetName());
  // The kind is passed as a plain number, and one that matches none of the kinds above still gets
  // a usable name, with the prefix m.
  EXPECT_STREQ("m0", nxEditorModel(7, nullptr).GetName());

  // A new model starts with one frame, already named and current, so vertices can be added without
  // selecting a frame first.
  EXPECT_EQ(1, room.FrameCount());
  EXPECT_STREQ("f0", room.GetFrameName(0));
  EXPECT_EQ(0, room.GetCurrentFrame());
  EXPECT_EQ(nullptr, room.GetFileName());
  EXPECT_STREQ("models/", nxEditorModel(nxEditorModel::kThing, "models/").GetFileName());
}

// The table pins the length limit from both sides, 29 characters accepted and 30 refused, and the
// characters that are refused: quote, either parenthesis and tab. A space and a # are accepted.
TEST(EditorModelTest, NamesTheReaderCannotReadBackAreRefused) {
  nxEditorModel model(nxEditorModel::kSector, nullptr);
  const std::string longest(29, 'n');
  struct {
    std::string name;
    bool taken;
  } const cases[] = {{longest, true}, {longest + "n", false}, {"it's", false},     {"a(b", false},
                     {"a)b", false},  {"tab\there", false},   {"big hall#2", true}};
  for (const auto& c : cases) {
    // The name is put back before each case, so a refusal can be seen to leave the previous name
    // untouched and no case depends on the one before it.
    ASSERT_TRUE(model.SetName("before"));
    EXPECT_EQ(c.taken, model.SetName(c.name.c_str())) << c.name;
    EXPECT_EQ(c.taken ? c.name : "before", model.GetName());
  }
  // Polygons, lights and actions follow the same rule as models. One refused name for each is
  // enough here, since the table above covers the details.
  nxEditorPolygon polygon(&model);
  EXPECT_FALSE(polygon.SetName("o'clock"));
  nxEditorLight light(&model);
  EXPECT_FALSE(light.SetName(std::string(30, 'l').c_str()));
  nxEditorAction action;
  EXPECT_FALSE(action.SetName("run)"));

  // Made-up names are cut to fit instead.
  ASSERT_TRUE(model.SetName(longest.c_str()));
  // A polygon's default name is the model's name plus a suffix such as _p1. With 29 characters
  // already used there is no room for the suffix, so the model's name alone remains, and the
  // copy's _cp1 is lost the same way. Made-up names are therefore not guaranteed to be unique.
  nxEditorPolygon made(&model);
  EXPECT_EQ(longest, made.GetName());
  nxEditorPolygon copy(made);
  EXPECT_EQ(longest, copy.GetName());
}

// The polygon's name is built from the model's name in its constructor, so the model has to be
// named before its polygons are made.
TEST(EditorModelTest, PolygonNamesFollowTheModelAndCopies) {
  nxEditorModel model(nxEditorModel::kSector, nullptr);
  model.SetName("s0");
  AddPoints(model, {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0}});
  nxEditorPolygon* const first = Polygon(model, {0, 1, 2});
  EXPECT_STREQ("s0_p1", first->GetName());
  ASSERT_TRUE(model.AddPolygon(first, nullptr));
  // Built after the first polygon has joined the model, which is why its number is 2.
  nxEditorPolygon* const second = Polygon(model, {1, 3, 2});
  EXPECT_STREQ("s0_p2", second->GetName());
  ASSERT_TRUE(model.AddPolygon(second, nullptr));

  // The fields get values chosen to stand out, so that a copy constructor that forgets one of them
  // fails below.
  first->color = 7;
  first->selected = 1;
  first->mirror = 1;
  first->alpha = 0.5f;
  first->portal = "annex";
  nxEditorPolygon copy(*first);
  EXPECT_STREQ("s0_p1_cp1", copy.GetName());
  EXPECT_EQ(7, copy.color);
  EXPECT_EQ(1, copy.selected);
  EXPECT_EQ(1, copy.mirror);
  EXPECT_EQ(0.5f, copy.alpha);
  // The portal is the exception among the fields set above: a copied polygon starts without one,
  // while colour, selection, mirror and alpha carry over.
  EXPECT_FALSE(copy.HasPortal());
  EXPECT_EQ(&model, copy.model);
  EXPECT_EQ(Indices(*first), Indices(copy));
}

// Positions are unique within a frame. A second vertex at (1, 2, 3) is refused, and the index
// output names the one already there, so a caller can use the index whether the call returned true
// or false.
TEST(EditorModelTest, AddingAVertexAtAnExistingPositionReportsTheOldOne) {
  nxEditorModel model(nxEditorModel::kSector, nullptr);
  AddPoints(model, {{0, 0, 0}, {1, 2, 3}});
  int index = -1;
  EXPECT_FALSE(model.AddVertex(Vertex(1, 2, 3), &index));
  EXPECT_EQ(1, index);
  EXPECT_EQ(2, model.VertexCount());
  // A difference in one coordinate is enough for a new vertex, which takes the next index, 2.
  EXPECT_TRUE(model.AddVertex(Vertex(1, 2, 3.5f), &index));
  EXPECT_EQ(2, index);
}

TEST(EditorModelTest, SpriteFramesHoldTheirOwnVertices) {
  nxEditorModel sprite(nxEditorModel::kSprite, nullptr);
  // Selecting the index equal to the frame count appends a frame: with one frame, 1 is accepted
  // and creates the second. A null name gives the default, f plus the index.
  ASSERT_TRUE(sprite.SelectFrame(1, nullptr));
  ASSERT_TRUE(sprite.SelectFrame(2, "jump"));
  EXPECT_STREQ("f1", sprite.GetFrameName(1));
  EXPECT_STREQ("jump", sprite.GetFrameName(2));
  EXPECT_FALSE(sprite.SelectFrame(4, nullptr));  // above the frame count

  int index = -1;
  // Adding a vertex adds it to all three frames at the same index. Polygons hold one set of
  // indices for the whole sprite, so the frames must agree on vertex count and order.
  ASSERT_TRUE(sprite.AddVertex(Vertex(1, 1, 1), &index));
  for (int f = 0; f < 3; f++) EXPECT_EQ(1, sprite.VertexCount(f));
  // GetVertex returns a reference into the given frame, so this write moves the vertex in frame 1
  // and leaves frames 0 and 2 at x = 1.
  sprite.GetVertex(index, 1).x = 5;
  EXPECT_EQ(1, sprite.GetVertex(index, 0).x);
  EXPECT_EQ(5, sprite.GetVertex(index, 1).x);
  EXPECT_EQ(1, sprite.GetVertex(index, 2).x);
}

TEST(EditorModelTest, SelectFrameCopiesTheCurrentFrameAndItsSelection) {
  nxEditorModel thing(nxEditorModel::kThing, nullptr);
  // A thing does not take a second frame: the call that appends one for a sprite returns false
  // here and the count stays 1.
  EXPECT_FALSE(thing.SelectFrame(1, nullptr));
  EXPECT_EQ(1, thing.FrameCount());

  nxEditorModel sprite(nxEditorModel::kSprite, nullptr);
  AddPoints(sprite, {{0, 0, 0}, {1, 0, 0}});
  // Vertex 1 alone is selected, so the new frame must copy the flags vertex by vertex; setting or
  // clearing them as a whole would fail one of the two checks below.
  sprite.GetVertex(1).selected = 1;
  ASSERT_TRUE(sprite.SelectFrame(1, nullptr));
  EXPECT_EQ(1, sprite.GetCurrentFrame());
  EXPECT_STREQ("f1", sprite.GetFrameName(1));
  ASSERT_EQ(2, sprite.VertexCount());
  EXPECT_EQ(1, sprite.GetVertex(1).x);
  EXPECT_EQ(0, sprite.GetVertex(0).selected);
  EXPECT_EQ(1, sprite.GetVertex(1).selected);

  // Going back carries the selection of the frame left.
  sprite.GetVertex(0).selected = 1;
  sprite.GetVertex(1).selected = 0;
  // Selecting an existing frame with a name renames it, here from f0 to "rest". The positions of
  // the two frames stay separate, but the selection moves along with the user.
  ASSERT_TRUE(sprite.SelectFrame(0, "rest"));
  EXPECT_STREQ("rest", sprite.GetFrameName(0));
  EXPECT_EQ(1, sprite.GetVertex(0).selected);
  EXPECT_EQ(0, sprite.GetVertex(1).selected);
}

TEST(EditorModelTest, DeletingFramesDropsTheirActionStepsAndNeverLeavesNone) {
  nxEditorModel sprite(nxEditorModel::kSprite, nullptr);
  ASSERT_TRUE(sprite.SelectFrame(1, nullptr));
  // The test keeps this pointer after handing the action to the model, because the model stores
  // the object itself and edits its steps in place.
  nxEditorAction* const action = new nxEditorAction;
  action->SetName("walk");
  action->AddStep("f0", 100);
  action->AddStep("f1", 200);
  action->AddStep("f1", 300);
  ASSERT_TRUE(sprite.AddAction(action, nullptr));
  // Steps refer to frames by name, so both steps that name f1 must go and the f0 step with delay
  // 100 stays. Frame 1 was also the current frame, so the current index has to fall back to 0.
  sprite.DeleteFrame(1);
  ASSERT_EQ(1, action->StepCount());
  EXPECT_STREQ("f0", action->GetStepFrame(0));
  EXPECT_EQ(100, action->GetStepDelay(0));
  EXPECT_EQ(0, sprite.GetCurrentFrame());

  // The only frame goes: an empty f0 takes its place, and no polygon is left naming the
  // vertices that went with it.
  AddPoints(sprite, {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}});
  ASSERT_TRUE(sprite.AddPolygon(Polygon(sprite, {0, 1, 2}), nullptr));
  sprite.DeleteFrame(0);
  EXPECT_EQ(1, sprite.FrameCount());
  EXPECT_STREQ("f0", sprite.GetFrameName(0));
  EXPECT_EQ(0, sprite.GetCurrentFrame());
  EXPECT_EQ(0, sprite.VertexCount());
  EXPECT_EQ(0, sprite.PolygonCount());
  sprite.DeleteFrame(5);  // out of range: nothing
  EXPECT_EQ(1, sprite.FrameCount());
}

// Polygons refer to vertices by index, so deleting a vertex has to repair them. Polygons using the
// vertex are removed, and higher indices in the others drop by one.
TEST(EditorModelTest, DeletingAVertexRemovesItsPolygonsAndRenumbersTheRest) {
  nxEditorModel model(nxEditorModel::kSector, nullptr);
  AddPoints(model, {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {2, 0, 0}, {2, 1, 0}});
  ASSERT_TRUE(model.AddPolygon(Polygon(model, {0, 1, 2}), nullptr));
  ASSERT_TRUE(model.AddPolygon(Polygon(model, {0, 3, 4}), nullptr));
  // With five vertices the valid indices are 0 to 4; one past the end and a negative index both
  // return false and change nothing.
  EXPECT_FALSE(model.DeleteVertex(5));
  EXPECT_FALSE(model.DeleteVertex(-1));
  ASSERT_TRUE(model.DeleteVertex(2));
  EXPECT_EQ(4, model.VertexCount());
  ASSERT_EQ(1, model.PolygonCount());
  // Vertex 2 is gone, so old vertices 3 and 4 are now 2 and 3, and {0, 3, 4} becomes {0, 2, 3}.
  // Index 0 lies below the deleted one and keeps its value.
  EXPECT_EQ((std::vector<int>{0, 2, 3}), Indices(*model.GetPolygon(0)));
}

// The corner order gives a polygon its facing, so a different starting corner is the same polygon
// while the reversed order is another one. The model has no vertices here: comparing, adding and
// reversing work on the index numbers alone.
TEST(EditorModelTest, PolygonsAreEqualUnderRotationButNotReversal) {
  nxEditorModel model(nxEditorModel::kSector, nullptr);
  const std::vector<int> base = {3, 1, 2};
  struct {
    std::vector<int> other;
    bool same;
  } const cases[] = {{{1, 2, 3}, true},  {{2, 3, 1}, true},     {{3, 1, 2}, true},
                     {{3, 2, 1}, false}, {{1, 2, 3, 4}, false}, {{1, 2, 4}, false}};
  nxEditorPolygon* const a = Polygon(model, base);
  for (const auto& c : cases) {
    nxEditorPolygon* const b = Polygon(model, c.other);
    // The comparison is tried in both directions, so that a longer or shorter polygon is
    // recognised as different whichever side it stands on.
    EXPECT_EQ(c.same, a->SameAs(*b)) << ::testing::PrintToString(c.other);
    EXPECT_EQ(c.same, b->SameAs(*a)) << ::testing::PrintToString(c.other);
    // This polygon was not handed to the model, so the test still owns it.
    delete b;
  }
  ASSERT_TRUE(model.AddPolygon(a, nullptr));
  int index = -1;
  // {2, 3, 1} is a rotation of the stored {3, 1, 2}, so it counts as a duplicate and the index
  // reports polygon 0.
  EXPECT_FALSE(model.AddPolygon(Polygon(model, {2, 3, 1}), &index));
  EXPECT_EQ(0, index);
  EXPECT_EQ(1, model.PolygonCount());

  // An odd number of corners leaves a middle one that must stay in place when the ends are
  // swapped.
  nxEditorPolygon* const odd = Polygon(model, {1, 2, 3, 4, 5});
  odd->Reverse();
  EXPECT_EQ((std::vector<int>{5, 4, 3, 2, 1}), Indices(*odd));
  odd->RemoveIndex(0);
  EXPECT_EQ((std::vector<int>{4, 3, 2, 1}), Indices(*odd));
  delete odd;
}

// Check returns a code for the first fault it meets, or 0. The cases are built so that each has a
// known first fault, which also pins part of the order of the tests inside Check.
TEST(EditorModelTest, CheckFindsTheFirstFault) {
  nxEditorModel model(nxEditorModel::kSector, nullptr);
  // A regular 16-gon at z 0 (vertices 0-15), the plane square's corners (16-19) and a corner
  // 0.002 off its plane (20), and a dart (21-24).
  for (int i = 0; i < 16; i++) {
    // Corner i sits at i sixteenths of a full turn, so i = 4 is at a quarter turn. The points go
    // in one by one and all differ, so vertex numbers equal corner numbers.
    const float a = float(2 * M_PI * i / 16);
    AddPoints(model, {{cosf(a), sinf(a), 0}});
  }
  AddPoints(model, {{0, 0, 5}, {1, 0, 5}, {1, 1, 5}, {0, 1, 5}, {0, 1, 5.002f}});
  // The fourth point lies inside the triangle of the other three, which makes the outline bend
  // inwards there. Without it the same three corners pass.
  AddPoints(model, {{0, 0, 7}, {2, 1, 7}, {0, 2, 7}, {0.5f, 1, 7}});
  std::vector<int> sixteen, seventeen;
  for (int i = 0; i < 16; i++) sixteen.push_back(i);
  seventeen = sixteen;
  // Index 16 is a new vertex at z 5, so this polygon has no repeated corner, but it is also not
  // flat. Code 2 shows that the limit of 16 corners is tested before flatness.
  seventeen.push_back(16);
  struct {
    std::vector<int> indices;
    int code;
  } const cases[] = {{{0, 1}, 1},           {seventeen, 2},        {{0, 1, 2, 1}, 3},
                     {sixteen, 0},          {{16, 17, 18, 19}, 0}, {{16, 17, 18, 20}, 5},
                     {{21, 22, 23, 24}, 6}, {{21, 22, 23}, 0}};
  for (const auto& c : cases) {
    nxEditorPolygon* const polygon = Polygon(model, c.indices);
    EXPECT_EQ(c.code, polygon->Check()) << ::testing::PrintToString(c.indices);
    delete polygon;
  }
  // Without a model there are no positions to look up. Three distinct indices pass the count and
  // repetition tests, so code 4 is the first that applies.
  nxEditorPolygon orphan(nullptr);
  for (const int i : {0, 1, 2}) orphan.AddIndex(i);
  EXPECT_EQ(4, orphan.Check());

  EXPECT_STREQ("Polygon has less than three vertices", nxEditorPolygon::CheckMessage(1));
  EXPECT_STREQ("Polygon contains multiple\ninstances of same vertex",
               nxEditorPolygon::CheckMessage(3));
  EXPECT_STREQ("Polygon is not convex", nxEditorPolygon::CheckMessage(6));
  // 6 is the highest code with a message here; for 7 the result is null, so a caller must not
  // print it unchecked.
  EXPECT_EQ(nullptr, nxEditorPolygon::CheckMessage(7));
}

TEST(EditorModelTest, LightsAndActionsRefuseDuplicates) {
  nxEditorModel model(nxEditorModel::kSector, nullptr);
  // Builds lights that differ in x and radius alone, so each refusal or acceptance below can be
  // traced to one of these two values.
  auto light = [&model](float x, float radius) {
    nxEditorLight* const l = new nxEditorLight(&model);
    l->x = x;
    l->radius = radius;
    l->r = 1;
    return l;
  };
  ASSERT_TRUE(model.AddLight(light(1, 5), nullptr));
  // The same position with another radius is a different light, unlike vertices, where the
  // position alone decides.
  ASSERT_TRUE(model.AddLight(light(1, 6), nullptr));
  int index = -1;
  EXPECT_FALSE(model.AddLight(light(1, 5), &index));
  EXPECT_EQ(0, index);
  EXPECT_EQ(2, model.LightCount());

  // The name of a copied light comes from the system clock. Fixing the clock at 0xBEEF makes that
  // name predictable, and the clock is replaced just around the Copy call so that other tests are
  // not affected.
  nxSystemClockFunc clock = [] { return uint32_t(0xBEEF); };
  SystemSetClock(clock);
  nxEditorLight* const copy = model.GetLight(1)->Copy();
  SystemSetClock(nullptr);
  EXPECT_STREQ("pBEEF", copy->GetName());
  EXPECT_EQ(6, copy->radius);
  // The copy still matches light 1 in the values that are compared, so it is refused and the index
  // reports 1. A copied light has to be changed before it can be added.
  EXPECT_FALSE(model.AddLight(copy, &index));
  EXPECT_EQ(1, index);

  auto action = [](const char* name, int delay) {
    nxEditorAction* const a = new nxEditorAction;
    a->SetName(name);
    a->AddStep("f0", delay);
    return a;
  };
  ASSERT_TRUE(model.AddAction(action("run", 100), nullptr));
  // An action is a duplicate when both its name and its steps match. "run" is accepted twice with
  // delays 100 and 150, so a name alone does not identify an action.
  ASSERT_TRUE(model.AddAction(action("run", 150), nullptr));
  ASSERT_TRUE(model.AddAction(action("walk", 100), nullptr));
  EXPECT_FALSE(model.AddAction(action("run", 150), &index));
  EXPECT_EQ(1, index);
  EXPECT_EQ(3, model.ActionCount());

  nxEditorAction steps;
  steps.AddStep("a", 1);
  EXPECT_TRUE(steps.SetStepFrame(0, "b"));
  // With one step, index 1 is already past the end. Setting a frame does not append a step; it
  // returns false instead.
  EXPECT_FALSE(steps.SetStepFrame(1, "c"));
  EXPECT_FALSE(steps.SetStepFrame(-1, "c"));
  EXPECT_STREQ("b", steps.GetStepFrame(0));
}

// A triangle (0,1,2) and a lone vertex 3.
class SelectionTest : public ::testing::Test {
 protected:
  // Runs before each test on a fresh fixture, so selections and moved vertices do not carry over
  // from one test to another.
  void SetUp() override {
    AddPoints(model, {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {5, 5, 5}});
    ASSERT_TRUE(model.AddPolygon(Polygon(model, {0, 1, 2}), nullptr));
  }
  nxEditorModel model{nxEditorModel::kSector, nullptr};
};

// Each effect can be reached through two command numbers. Both select methods receive each command
// and must ignore those meant for the other kind.
TEST_F(SelectionTest, SelectCommandsOfMenusAndToolPadsAgree) {
  struct {
    uint32_t command;
    int vertices, polygons;
  } const cases[] = {{0x80000022, 4, 0},
                     {0x80000029, 4, 0},
                     {0x80000025, 0, 1},
                     {0x8000002c, 0, 1},
                     {0x80000030, 0, 0}};
  for (const auto& c : cases) {
    // These two commands clear the vertex and polygon selection, so each case starts from nothing
    // selected.
    model.SelectVertices(0x80000023);
    model.SelectPolygons(0x80000026);
    model.SelectVertices(c.command);
    model.SelectPolygons(c.command);
    int vertices = 0;
    // The flag is 0 or 1, so the sum is the number of selected vertices.
    for (int i = 0; i < model.VertexCount(); i++) vertices += model.GetVertex(i).selected;
    EXPECT_EQ(c.vertices, vertices) << std::hex << c.command;
    EXPECT_EQ(c.polygons, model.GetPolygon(0)->selected) << std::hex << c.command;
  }
  model.SelectVertices(0x80000022);
  model.SelectPolygons(0x80000025);
  // All four vertices were selected, so inverting leaves none, and the polygon keeps its own flag.
  // HasSelection must then be true because of the polygon alone.
  model.SelectVertices(0x8000002b);  // invert
  for (int i = 0; i < model.VertexCount(); i++) EXPECT_EQ(0, model.GetVertex(i).selected);
  EXPECT_EQ(1, model.GetPolygon(0)->selected);
  EXPECT_TRUE(model.HasSelection());
  model.SelectPolygons(0x80000027);
  EXPECT_FALSE(model.HasSelection());
}

TEST_F(SelectionTest, ASelectedPolygonMarksItsCornersForMovingButNotForDeleting) {
  model.GetPolygon(0)->selected = 1;
  // Deletion looks at the vertices' own flags, and none is set, so the corners of the selected
  // polygon stay.
  model.DeleteSelectedVertices();
  EXPECT_EQ(4, model.VertexCount());
  EXPECT_EQ(1, model.PolygonCount());

  FakeView view;
  view.move = nxVec3(0, 0, 1);
  // The second argument false moves in place. The three corners follow their selected polygon to z
  // = 1, while the lone vertex stays at z = 5.
  model.TransformSelection(&view, false);
  for (int i = 0; i < 3; i++) EXPECT_EQ(1, model.GetVertex(i).z) << i;
  EXPECT_EQ(5, model.GetVertex(3).z);

  nxVec3 min, max;
  // With true, the bounds cover the selection, again counting the polygon's corners: (0,0,1),
  // (1,0,1) and (0,1,1). Vertex 3 at (5,5,5) would show up in the maximum if it were included.
  model.SelectionBounds(min, max, true);
  EXPECT_EQ(nxVec3(0, 0, 1), min);
  EXPECT_EQ(nxVec3(1, 1, 1), max);

  model.GetVertex(3).selected = 1;
  // Takes vertex 3 alone, which also shows that the move above did not leave the corners selected
  // themselves.
  model.DeleteSelectedVertices();
  EXPECT_EQ(3, model.VertexCount());
  // Deleting a polygon leaves its corners behind as loose vertices.
  model.DeleteSelectedPolygons();
  EXPECT_EQ(0, model.PolygonCount());
  EXPECT_EQ(3, model.VertexCount());
}

TEST_F(SelectionTest, ACopyByNothingReusesWhatIsThereAndSelectsIt) {
  model.GetPolygon(0)->selected = 1;
  FakeView view;
  // With true the selection is copied. The move is zero, so the copied vertices land on existing
  // positions and the copied polygon equals the old one; both are refused as duplicates, and the
  // reported old elements are selected in their place.
  model.TransformSelection(&view, true);
  EXPECT_EQ(4, model.VertexCount());
  ASSERT_EQ(1, model.PolygonCount());
  EXPECT_EQ(1, model.GetPolygon(0)->selected);
  for (int i = 0; i < 3; i++) EXPECT_EQ(1, model.GetVertex(i).selected) << i;
  EXPECT_EQ(0, model.GetVertex(3).selected);
}

TEST_F(SelectionTest, ACopyMovesNewElementsAndLeavesTheSourcesUnselected) {
  model.GetPolygon(0)->selected = 1;
  FakeView view;
  view.move = nxVec3(0, 0, 2);
  model.TransformSelection(&view, true);
  // Three corners are copied and the lone vertex is not, so 4 + 3 = 7. The copies take indices 4
  // to 6, and the new polygon is built on those instead of the old corners.
  ASSERT_EQ(7, model.VertexCount());
  ASSERT_EQ(2, model.PolygonCount());
  EXPECT_EQ(0, model.GetPolygon(0)->selected);
  EXPECT_EQ(1, model.GetPolygon(1)->selected);
  EXPECT_EQ((std::vector<int>{4, 5, 6}), Indices(*model.GetPolygon(1)));
  EXPECT_STREQ((std::string(model.GetPolygon(0)->GetName()) + "_cp1").c_str(),
               model.GetPolygon(1)->GetName());
  // The selection passes to the copies, so a following move would shift them and not their
  // sources.
  for (int i = 0; i < 7; i++) EXPECT_EQ(i >= 4 ? 1 : 0, model.GetVertex(i).selected) << i;
  EXPECT_EQ(2, model.GetVertex(6).z);
  EXPECT_EQ(0, model.GetVertex(2).z);
}

// The pending transform p -> a p + move, without a grid.
class LinearView final : public nxModelView {
 public:
  nxVec2 WorldToScreen(const nxVec3& p) const override { return nxVec2(p.x, p.y); }
  nxVec3 WorldToView(const nxVec3& p) const override { return p; }
  // Unlike FakeView this takes a matrix as well, so a test can turn, scale or flatten the
  // selection before the move is added.
  nxVec3 ApplyPreview(const nxVec3& p) const override { return a * p + move; }
  nxVec2 ProjectPreview(const nxVec3& p) const override { return WorldToScreen(ApplyPreview(p)); }
  int GetPaletteColor(int) const override { return 0; }
  void SetPaletteColor(int, int) override {}
  void Line(int, int, int, int, int) override {}
  bool VerticesAsCrosses() const override { return true; }

  // Default construction gives the identity, so a view with nothing set but move is a pure shift.
  nxMat3 a;
  nxVec3 move{0, 0, 0};
};

// Texture coordinates of the polygon's corners: its own space, or the one the writer's TEXLEN
// gives (along the first edge, four units to a tile, across the facing of the corner order).
std::vector<nxVec3> CornerTexels(const nxEditorPolygon& polygon) {
  const int n = polygon.IndexCount();
  nxMat3 m;
  nxVec3 v;
  if (polygon.textureSpace) {
    m = polygon.textureSpace->matrix;
    v = polygon.textureSpace->vector;
  } else {
    nxVec3 normal(0, 0, 0);
    for (int i = 0; i < n; i++) {
      const nxVec3 p = polygon.Corner(i == 0 ? n - 1 : i - 1).Position();
      const nxVec3 c = polygon.Corner(i).Position();
      // Sums over the edges from the previous corner to this one, so no single corner decides the
      // direction. For (0,0,0), (1,0,0), (0,1,0) the result is (0,0,-1): twice the area in length,
      // and opposite to the right-hand direction.
      normal +=
          nxVec3((c.y - p.y) * (c.z + p.z), (c.z - p.z) * (c.x + p.x), (c.x - p.x) * (c.y + p.y));
    }
    const nxVec3 o = polygon.Corner(0).Position();
    const nxVec3 u = polygon.Corner(1).Position() - o;
    const nxVec3 across = (u / u.Norm()) % (normal / normal.Norm());
    // The axes are four units long and form the columns of the matrix that is inverted, so four
    // world units become one tile. A corner two units along the first edge gets x = 0.5.
    const nxVec3 x = u * (4 / u.Norm()), y = across * (4 / across.Norm()),
                 z = normal * (4 / normal.Norm());
    m = nxMat3(x.x, y.x, z.x, x.y, y.y, z.y, x.z, y.z, z.z).GetInverse();
    v = o;
  }
  std::vector<nxVec3> texels;
  for (int k = 0; k < n; k++) texels.push_back(m * (polygon.Corner(k).Position() - v));
  return texels;
}

// A floor with a space of its own, a wall on a plane of the world's, a floor with the default
// space, and a wall whose one corner alone is left unselected below.
std::unique_ptr<nxEditorModel> TexturedModel() {
  std::unique_ptr<nxEditorModel> model(new nxEditorModel(nxEditorModel::kSector, nullptr));
  AddPoints(*model, {{0, 0, 0},
                     {2, 0, 0},
                     {2, 0, 2},
                     {0, 0, 2},
                     {0, 0, 4},
                     {0, 2, 4},
                     {2, 2, 4},
                     {4, 0, 0},
                     {6, 0, 0},
                     {6, 0, 2},
                     {8, 0, 0},
                     {8, 2, 0},
                     {8, 2, 2}});
  for (const std::vector<int>& c :
       std::vector<std::vector<int>>{{0, 1, 2, 3}, {4, 5, 6}, {7, 8, 9}, {10, 11, 12}})
    model->AddPolygon(Polygon(*model, c), nullptr);
  // The offset puts the texture's origin away from the corners: corner (0,0,0) minus (-1,0,3) is
  // (1,0,-3), which the matrix turns into (0.5, -1.5, 0). A transform that forgot the vector would
  // be noticed.
  model->GetPolygon(0)->textureSpace.reset(new nxEditorTextureSpace{
      nxMat3(0.5f, 0, 0, 0, 0, 0.5f, 0, 1, 0), nxVec3(-1, 0, 3), std::string()});
  model->GetPolygon(1)->textureSpace.reset(new nxEditorTextureSpace{
      nxMat3(0.25f, 0, 0, 0, 0.25f, 0, 0, 0, 1), nxVec3(0, 0, 4), std::string("wall")});
  model->GetPolygon(3)->textureSpace.reset(
      new nxEditorTextureSpace{nxMat3(0, 0, 1, 0, 1, 0, 1, 0, 0), nxVec3(8, 0, 0), std::string()});
  // Vertex 12 is left out, so polygon 3 has two selected corners of three and changes shape
  // instead of moving as a whole.
  for (int i = 0; i < model->VertexCount(); i++) model->GetVertex(i).selected = i != 12;
  return model;
}

TEST(EditorModelTest, TextureSpacesGoWithTheWholePolygonsATransformTakes) {
  struct Case {
    const char* what;
    nxMat3 a;
    nxVec3 move;
    bool defaultStays;  // the default space needs no space of its own
  } cases[] = {
      {"move", nxMat3(), nxVec3(5, 0, 0), true},
      {"turn", nxMat3(0, 0, -1, 0, 1, 0, 1, 0, 0), nxVec3(0, 1, 0), true},
      {"scale", nxMat3(1.5f, 0, 0, 0, 1.5f, 0, 0, 0, 1.5f), nxVec3(0, 0, 0), false},
      {"flattening", nxMat3(1, 0, 0, 0, 0, 0, 0, 0, 1), nxVec3(0, 0, 0), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::unique_ptr<nxEditorModel> owned = TexturedModel();
    nxEditorModel& model = *owned;
    ASSERT_EQ(4, model.PolygonCount());
    // The flattening matrix has a row of zeros, so its determinant is exactly 0 and it has no
    // inverse to carry a texture space through.
    const bool flattens = c.a.Determinant() == 0;
    // A deep copy, because the transform may alter or replace the object the polygon points to.
    const std::unique_ptr<nxEditorTextureSpace> partly(
        new nxEditorTextureSpace(*model.GetPolygon(3)->textureSpace));
    std::vector<std::vector<nxVec3>> before;
    // Polygon 3 is left out: it is reshaped, so its corners are not expected to keep their texture
    // coordinates.
    for (int p = 0; p < 3; p++) before.push_back(CornerTexels(*model.GetPolygon(p)));
    LinearView view;
    view.a = c.a;
    view.move = c.move;
    model.TransformSelection(&view, false);
    if (flattens) {
      // Nothing is left to lay a texture on: the spaces stay as they were.
      EXPECT_EQ("wall", model.GetPolygon(1)->textureSpace->plane);
      EXPECT_EQ(nullptr, model.GetPolygon(2)->textureSpace.get());
      continue;
    }
    for (int p = 0; p < 3; p++) {
      const std::vector<nxVec3> after = CornerTexels(*model.GetPolygon(p));
      for (size_t k = 0; k < after.size(); k++) {
        // The texture must stick to the polygon: each corner keeps its coordinates within
        // rounding. The third component is the distance from the texture plane and does not affect
        // the picture, so it is not compared.
        EXPECT_NEAR(before[p][k].x, after[k].x, 1e-4) << p << " corner " << k;
        EXPECT_NEAR(before[p][k].y, after[k].y, 1e-4) << p << " corner " << k;
      }
    }
    // The world's plane stays; the wall moved off it takes a space of its own.
    EXPECT_EQ("", model.GetPolygon(1)->textureSpace->plane);
    // The default space follows world lengths. The first edge of polygon 2 is 2 long, so its end
    // has x = 0.5; scaled by 1.5 it is 3 long and would get 0.75, so the polygon needs a space of
    // its own to keep 0.5. Moving and turning preserve lengths, and the default still fits.
    EXPECT_EQ(c.defaultStays, model.GetPolygon(2)->textureSpace == nullptr);
    // A polygon that is reshaped, not moved, keeps its space.
    EXPECT_EQ(partly->matrix, model.GetPolygon(3)->textureSpace->matrix);
    EXPECT_EQ(partly->vector, model.GetPolygon(3)->textureSpace->vector);
  }
}

TEST_F(SelectionTest, BoundsOfNothingStayAtTheirStartValues) {
  nxVec3 min, max;
  model.SelectionBounds(min, max, true);
  // The minimum starts huge and the maximum hugely negative so that the first point replaces both.
  // With nothing selected they stay crossed, and a caller can recognise an empty selection by min
  // being greater than max.
  EXPECT_EQ(nxVec3(1e10f, 1e10f, 1e10f), min);
  EXPECT_EQ(nxVec3(-1e10f, -1e10f, -1e10f), max);
  model.SelectionBounds(min, max, false);
  EXPECT_EQ(nxVec3(0, 0, 0), min);
  EXPECT_EQ(nxVec3(5, 5, 5), max);
  FakeView view;
  model.ScreenBounds(&view, min, max, false);
  // The fake view scales x and y by ten and passes the depth through, so vertex 3 at (5,5,5) gives
  // the maximum (50,50,5).
  EXPECT_EQ(nxVec3(0, 0, 0), min);
  EXPECT_EQ(nxVec3(50, 50, 5), max);
}

TEST(EditorModelTest, ClearTakesThePartsAskedFor) {
  nxEditorModel sprite(nxEditorModel::kSprite, nullptr);
  // Appends frames 1 to 4 to the one that exists. The vertices come afterwards and so are present
  // in all five frames.
  for (int f = 1; f < 5; f++) ASSERT_TRUE(sprite.SelectFrame(f, nullptr));
  AddPoints(sprite, {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}});
  ASSERT_TRUE(sprite.AddPolygon(Polygon(sprite, {0, 1, 2}), nullptr));
  ASSERT_TRUE(sprite.AddLight(new nxEditorLight(&sprite), nullptr));
  ASSERT_TRUE(sprite.AddAction(new nxEditorAction, nullptr));

  // Frames alone: one empty frame f0; the polygons go too, since they would name vertices
  // that no longer exist.
  sprite.Clear(false, false, false, true, false);
  EXPECT_EQ(1, sprite.FrameCount());
  EXPECT_STREQ("f0", sprite.GetFrameName(0));
  EXPECT_EQ(0, sprite.VertexCount());
  EXPECT_EQ(0, sprite.PolygonCount());
  EXPECT_EQ(1, sprite.LightCount());
  EXPECT_EQ(1, sprite.ActionCount());

  nxEditorModel model(nxEditorModel::kSprite, nullptr);
  ASSERT_TRUE(model.SelectFrame(1, "last"));
  AddPoints(model, {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}});
  ASSERT_TRUE(model.AddPolygon(Polygon(model, {0, 1, 2}), nullptr));
  ASSERT_TRUE(model.AddLight(new nxEditorLight(&model), nullptr));
  // With the frame flag off, both frames and their names survive, but the vertices go from each of
  // them. The polygon cannot outlive its vertices.
  model.Clear(true, false, true, false, false);
  EXPECT_EQ(2, model.FrameCount());
  EXPECT_STREQ("last", model.GetFrameName(1));
  EXPECT_EQ(0, model.VertexCount(0));
  EXPECT_EQ(0, model.VertexCount(1));
  EXPECT_EQ(0, model.PolygonCount());
  EXPECT_EQ(0, model.LightCount());
}

TEST(EditorModelDrawTest, AModelThatIsNotCurrentIsDrawnInTheInactiveColours) {
  nxEditorModel model(nxEditorModel::kSector, nullptr);
  AddPoints(model, {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}});
  ASSERT_TRUE(model.AddPolygon(Polygon(model, {0, 1, 2}), nullptr));
  model.GetPolygon(0)->selected = 1;
  model.GetPolygon(0)->color = 40;
  model.GetVertex(0).selected = 1;
  FakeView view;
  model.Draw(&view, false, true, true);
  // Three edges, then two strokes for each of the three vertices, since the fake view asks for
  // crosses by default.
  ASSERT_EQ(3u + 3 * 2, view.lines.size());
  for (size_t i = 0; i < 3; i++) {
    // The edges use entry 13, into which the model has written the colour of entry 4 before
    // drawing. The polygon's own colour 40 and its selection have no effect while the model is not
    // current.
    EXPECT_EQ(13, view.lines[i].entry);
    EXPECT_EQ(view.palette[4], view.lines[i].color);
  }
  // Vertex 0 is selected, yet it is drawn with the same entry as the others.
  for (size_t i = 3; i < view.lines.size(); i++) EXPECT_EQ(2, view.lines[i].entry);
  // The first edge runs from the last corner to corner 0.
  EXPECT_EQ((FakeView::Stroke{0, 10, 0, 0, 13, view.palette[4]}), view.lines[0]);
}

TEST(EditorModelDrawTest, TheCurrentModelShowsSelectionColoursAndThePreview) {
  nxEditorModel model(nxEditorModel::kSector, nullptr);
  model.color = 21;
  AddPoints(model, {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0}});
  ASSERT_TRUE(model.AddPolygon(Polygon(model, {1, 3, 2}), nullptr));
  ASSERT_TRUE(model.AddPolygon(Polygon(model, {0, 1, 2}), nullptr));
  model.GetPolygon(0)->selected = 1;
  FakeView view;
  view.crosses = false;
  model.Draw(&view, true, false, false);
  // Unselected polygons first in the model's colour, the selected one on top.
  ASSERT_EQ(3u + 3 + 4, view.lines.size());
  // Strokes 0 to 2 belong to polygon 1 and strokes 3 to 5 to polygon 0: the drawing order follows
  // the selection, not the index.
  EXPECT_EQ(21, view.lines[0].color);
  EXPECT_EQ(view.palette[6], view.lines[3].color);
  // A vertex drawn as a point is a stroke of zero length; the last one is vertex 3, at (1,1) in
  // the world.
  EXPECT_EQ((FakeView::Stroke{10, 10, 10, 10, 1, view.palette[1]}), view.lines[9]);

  // The view appends to its list, so the strokes of the first drawing must go before the indices
  // below can count from 0 again.
  view.lines.clear();
  view.move = nxVec3(1, 0, 0);
  model.GetVertex(3).selected = 1;
  model.Draw(&view, true, true, false);
  // Edges with a marked end are drawn where the pending move puts them, in entry 12.
  EXPECT_EQ((FakeView::Stroke{10, 10, 0, 0, 12, view.palette[12]}), view.lines[0]);
  // Polygon 0 is selected and so marks vertices 1, 3 and 2. Its first edge runs from vertex 2,
  // shifted from (0,10) to (10,10), to vertex 1, shifted from (10,0) to (20,0). In stroke 0 vertex
  // 2 moves the same way, while the unmarked vertex 0 stays at (0,0).
  EXPECT_EQ((FakeView::Stroke{10, 10, 20, 0, 12, view.palette[12]}), view.lines[3]);
  EXPECT_EQ((FakeView::Stroke{20, 10, 20, 10, 3, view.palette[3]}), view.lines[9]);
}

}  // namespace
