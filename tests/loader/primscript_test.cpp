// The PrimScript language: compiling, the interpreter's steps on things, lights and
// collections, and the limits that keep a step short and a compile finite.
#include "loader/primscript.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "engine/collection.h"
#include "engine/fake_system.h"
#include "engine/globals.h"
#include "engine/light.h"
#include "engine/thing.h"
#include "engine/world.h"
#include "system/system.h"

namespace {

// Counts the calls of the hook. It is a global because RecordFatal, a plain function, can carry no
// counter of its own.
int fatalCalls = 0;
void RecordFatal(int, bool) { fatalCalls++; }

// Gives each test an empty runner, a thing to move and a world whose messages go to sys, with the
// fatal error hook replaced for the length of the test. Members go in reverse order of
// declaration, so the world goes before the sys it is bound to.
class PrimScriptTest : public testing::Test {
 protected:
  void SetUp() override {
    savedHook = FatalErrorHandler;
    world.Bind(&sys);
    FatalErrorHandler = RecordFatal;
    fatalCalls = 0;
  }
  void TearDown() override {
    runner.reset();  // the runs go before the things they run on
    FatalErrorHandler = savedHook;
  }

  // Compiles text as PrimScript, which the prefix 'prim:' selects, and gives null if it is
  // refused. A test that makes several scripts in the one runner gives each its own name.
  nxScript* Make(const std::string& text, const char* name = "s") {
    return CreateScript(runner.get(), name, ("prim:" + text).c_str());
  }
  // Steps the run and reports the results.
  static std::vector<bool> Steps(nxRunScript* run, int count) {
    std::vector<bool> done;
    for (int i = 0; i < count; i++) done.push_back(run->Step());
    return done;
  }
  const nxVec3& Position() const { return thing.GetTransform().GetOrigin(); }

  nxFakeSystem sys;
  nxWorld world;  // bound to sys, for the messages
  nxFatalErrorFunc savedHook = nullptr;
  nxThing thing;
  std::unique_ptr<nxScriptRunner> runner{new nxScriptRunner(nullptr, nullptr)};
};

// A wait ends a step, and the run reports true only in the step that reaches the end of the
// script. So 'loop 3 { move (0,0,1) wait }' gives false three times, once per wait, and true in
// the fourth step, with the thing at z 3. A count of 0 or below skips the block.
TEST_F(PrimScriptTest, StepsEndWhereTheScriptSays) {
  const struct {
    const char* text;
    std::vector<bool> steps;
    nxVec3 moved;
  } cases[] = {
      {"wait", {false, true}, {0, 0, 0}},
      {"", {true}, {0, 0, 0}},
      {"loop 3 { move (0,0,1) wait }", {false, false, false, true}, {0, 0, 3}},
      {"loop 0 { move (1,0,0) }", {true}, {0, 0, 0}},
      {"loop -2 { move (1,0,0) }", {true}, {0, 0, 0}},
      {"move (1,0,0) loop 2 { wait }", {false, false, true}, {1, 0, 0}},
      {"loop 2 { loop 3 { move (1,0,0) } wait }", {false, false, true}, {6, 0, 0}},
      {"loop 2 { forever { wait } } wait", {false, false, false, false}, {0, 0, 0}},
  };
  int n = 0;
  for (const auto& c : cases) {
    // Moves add up on the thing, so each row starts from an untouched transform.
    thing.SetTransform(nxReversibleTransform());
    nxScript* const script = Make(c.text, std::to_string(n++).c_str());
    ASSERT_NE(nullptr, script) << c.text;
    nxRunScript* const run = script->RunOn(&thing);
    EXPECT_EQ(c.steps, Steps(run, int(c.steps.size()))) << c.text;
    EXPECT_EQ(c.moved, Position()) << c.text;
  }
  EXPECT_EQ(0, fatalCalls);
}

TEST_F(PrimScriptTest, EachStepOfALoopMovesOnce) {
  nxRunScript* const run = Make("loop 3 { move (0,0,1) wait }")->RunOn(&thing);
  for (int i = 1; i <= 3; i++) {
    EXPECT_FALSE(run->Step());
    EXPECT_EQ(nxVec3(0, 0, float(i)), Position());
  }
  EXPECT_TRUE(run->Step());
}

TEST_F(PrimScriptTest, CompiledCode) {
  const PrimScript* const nested =
      static_cast<PrimScript*>(Make("loop 2 { forever { wait } } wait"));
  ASSERT_NE(nullptr, nested);
  // The bytes and operands are compared exactly, so a change to the numbering or layout of these
  // commands shows up here. Nested code is kept in a block of its own, outside the root's code.
  EXPECT_EQ((std::vector<uint8_t>{100, 3, 5, 6}), nested->GetRoot().code);
  EXPECT_EQ((std::vector<int32_t>{2, 0, 0}), nested->GetRoot().ints);
  ASSERT_EQ(1u, nested->GetRoot().blocks.size());
  EXPECT_EQ((std::vector<uint8_t>{4, 6}), nested->GetRoot().blocks[0]->code);

  // The rotations apply in the order written: Rz . Rx.
  const PrimScript* const turn =
      static_cast<PrimScript*>(Make("transform ( rot_x 90 rot_z 90 )", "t"));
  ASSERT_NE(nullptr, turn);
  // The script counts in degrees and the Make functions in radians, hence pi / 2 for 90. In rz *
  // rx the right factor reaches the vector first, so the x turn comes before the z turn.
  nxMat3 rx, rz;
  nxScriptRunner::MakeRotationX(rx, 3.14159265f / 2);
  nxScriptRunner::MakeRotationZ(rz, 3.14159265f / 2);
  const nxMat3 expected = rz * rx;
  const nxMat3& got = turn->GetRoot().matrices.at(0);
  const nxVec3 probe(1, 2, 3);
  const nxVec3 a = got * probe, b = expected * probe;
  EXPECT_NEAR(b.x, a.x, 1e-5f);
  EXPECT_NEAR(b.y, a.y, 1e-5f);
  EXPECT_NEAR(b.z, a.z, 1e-5f);
}

TEST_F(PrimScriptTest, ForeverTurnsAtEveryStep) {
  nxRunScript* const run = Make("forever { transform ( rot_y 90 ) wait }")->RunOn(&thing);
  const nxVec3 x(1, 0, 0);
  for (int i = 0; i < 8; i++) {
    EXPECT_FALSE(run->Step());
    // Four quarter turns come back to the start.
    const nxVec3 seen = thing.GetTransform().GetT2O() * x;
    // Step i ends after i + 1 quarter turns: the axis is turned aside after the first and third (x
    // 0), points backwards after the second (x -1) and is home after the fourth (x 1).
    EXPECT_NEAR(i % 4 == 3 ? 1.0f : i % 4 == 1 ? -1.0f : 0.0f, seen.x, 1e-4f) << i;
  }
}

TEST_F(PrimScriptTest, EveryStepReturns) {
  // A forever block without a wait yields after each pass; a huge loop after its budget.
  nxRunScript* const forever = Make("forever { move (0,0,1) }", "f")->RunOn(&thing);
  for (int i = 1; i <= 3; i++) {
    EXPECT_FALSE(forever->Step());
    EXPECT_EQ(nxVec3(0, 0, float(i)), Position());
  }
  nxThing other;
  nxRunScript* const loop = Make("loop 2000000000 { move (1,0,0) }", "l")->RunOn(&other);
  EXPECT_FALSE(loop->Step());
  const float afterOne = other.GetTransform().GetOrigin().x;
  EXPECT_GT(afterOne, 0);
  // Each pass moves by 1, so x counts the moves, and one step may run no more commands than its
  // budget.
  EXPECT_LE(afterOne, float(PrimScript::kCommandsPerStep));
  EXPECT_FALSE(loop->Step());  // goes on where it stopped
  EXPECT_GT(other.GetTransform().GetOrigin().x, afterOne);
  // An empty forever block, and a forever of empty loops, are passes without a wait too.
  EXPECT_FALSE(Make("forever { }", "e")->RunOn(&thing)->Step());
  EXPECT_FALSE(Make("forever { loop 5 { } }", "g")->RunOn(&thing)->Step());
  // other is a local and is gone before TearDown resets the runner, so the runs are stopped while
  // it still exists.
  runner->StopAll();
}

TEST_F(PrimScriptTest, DimReachesTheLightOfACollection) {
  nxStatLight light(0, 0, 0, 5, 1, 1, 1, false);
  nxCollection collection;
  collection.AddMember(&thing);
  collection.AddMember(&light);
  nxScript* const script = Make("dim 0.5, 0.25, 0.125");
  EXPECT_TRUE(script->RunOn(&collection)->Step());
  EXPECT_FLOAT_EQ(0.5f, light.GetRed());
  EXPECT_FLOAT_EQ(0.25f, light.GetGreen());
  EXPECT_FLOAT_EQ(0.125f, light.GetBlue());
  // Run on a thing, a dim changes nothing and still finishes.
  EXPECT_TRUE(script->RunOn(&thing)->Step());
  // Both runs have ended, so after this pass the runner may hold none; a run left over would
  // outlive the local collection.
  runner->StepRunningScripts();
  EXPECT_EQ(0, runner->GetNumRunning());
}

TEST_F(PrimScriptTest, NestingIsLimitedAtCompileTime) {
  // Wraps a move and a wait in the given number of loops that each run once, so nest(2) is 'loop 1
  // { loop 1 { move (1,0,0) wait } }'.
  const auto nest = [](int levels) {
    std::string text;
    for (int i = 0; i < levels; i++) text += "loop 1 { ";
    text += "move (1,0,0) wait";
    for (int i = 0; i < levels; i++) text += " }";
    return text;
  };
  // The root and 19 nested blocks fill the 20 levels of a run.
  nxScript* const deepest = Make(nest(PrimScript::kMaxDepth - 1), "deep");
  ASSERT_NE(nullptr, deepest);
  nxRunScript* const run = deepest->RunOn(&thing);
  // The innermost wait ends the first step; the second climbs out through every level and finds
  // nothing left to run.
  EXPECT_EQ((std::vector<bool>{false, true}), Steps(run, 2));
  EXPECT_EQ(nxVec3(1, 0, 0), Position());
  EXPECT_EQ(0, fatalCalls);

  EXPECT_EQ(nullptr, Make(nest(PrimScript::kMaxDepth), "deeper"));
  EXPECT_EQ(1, fatalCalls);
  EXPECT_TRUE(sys.Printed("Blocks nested deeper than 20 levels in script 'deeper'!\n"));
  EXPECT_EQ(nullptr, runner->FindScript("deeper"));
}

TEST_F(PrimScriptTest, BadScriptsAreRefusedWithAMessage) {
  const struct {
    const char* text;
    const char* message;
  } cases[] = {
      {"jump", "What is 'jump' doing in a SCRIPT?\n"},
      {"loop 2 { hop }", "What is 'hop' doing in a SCRIPT?\n"},
      {"transform ( rot_w 90 )", "What is 'rot_w' doing in a 'transform' cmd?\n"},
      {"move 1,2,3", "Expected '(' instead of '1' after 'move' cmd!\n"},
      {"move (1 2,3)", "Expected ',' instead of '2' in 'move' cmd!\n"},
      {"move (1,2,3", "Expected ')' instead of '' to end 'move' cmd!\n"},
      {"transform rot_x 90", "Expected '(' instead of 'rot_x' after 'transform' cmd!\n"},
      {"forever wait", "Expected '{' instead of 'wait' after 'forever' cmd!\n"},
      {"loop 2 wait", "Expected '{' instead of 'wait' after 'loop' cmd!\n"},
      {"dim 1 1, 1", nullptr},
      // Cut scripts and characters that start no token end the skips with an error.
      {"forever { wait", "Missing '}' at the end of script"},
      {"loop 3 { loop 2 { wait }", "Missing '}' at the end of script"},
      {"transform ( rot_x 90", "Missing ')' at the end of script"},
      {"forever { wait # }", "What is '#' doing in a SCRIPT?\n"},
      {"wait # wait", "What is '#' doing in a SCRIPT?\n"},
  };
  int n = 0;
  for (const auto& c : cases) {
    sys.printed.clear();
    fatalCalls = 0;
    EXPECT_EQ(nullptr, Make(c.text, std::to_string(n++).c_str())) << c.text;
    // Once, also for an error inside a nested block: the blocks around it must not report it again
    // while the compile gives up.
    EXPECT_EQ(1, fatalCalls) << c.text;
    if (c.message) {
      EXPECT_TRUE(sys.Printed(c.message)) << c.text << ": " << sys.Text();
    }
  }
  EXPECT_EQ(0, runner->GetNumScripts());
}

// A number beyond the float range would run as an infinity: every command that reads numbers
// refuses it and the script does not compile.
TEST_F(PrimScriptTest, NumbersBeyondTheFloatRangeAreRefused) {
  // Forty nines are about 1e40, well above the largest float of about 3.4e38.
  const std::string big(40, '9');
  const struct {
    std::string text;
    const char* command;
  } cases[] = {
      {"move (1," + big + ",3)", "move"},
      {"loop 2 { dim 1, 1, -" + big + " }", "dim"},
      {"transform ( rot_x 90 rot_z " + big + " )", "rot_z"},
  };
  int n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    sys.printed.clear();
    fatalCalls = 0;
    EXPECT_EQ(nullptr, Make(c.text, ("big" + std::to_string(n++)).c_str()));
    EXPECT_EQ(1, fatalCalls);
    EXPECT_TRUE(sys.Printed("Number beyond the float range in '" + std::string(c.command) +
                            "' cmd of script"))
        << sys.Text();
  }
  EXPECT_EQ(0, runner->GetNumScripts());
  // The largest float still reads.
  EXPECT_NE(nullptr, Make("move (340282346638528859811704183484516925440,0,0)", "largest"));
}

// first takes two steps and ends in its third, so thing moves by 2, while second takes one step
// and other moves by 1: the place in the script belongs to the run, not to the script.
TEST_F(PrimScriptTest, RunsOfOneScriptKeepTheirOwnPlace) {
  nxThing other;
  nxScript* const script = Make("loop 2 { move (0,1,0) wait }");
  nxRunScript* const first = script->RunOn(&thing);
  EXPECT_FALSE(first->Step());
  nxRunScript* const second = script->RunOn(&other);
  EXPECT_FALSE(first->Step());
  EXPECT_FALSE(second->Step());
  EXPECT_TRUE(first->Step());
  EXPECT_EQ(nxVec3(0, 2, 0), Position());
  EXPECT_EQ(nxVec3(0, 1, 0), other.GetTransform().GetOrigin());
  // Init takes the run back to the start of the script but leaves the thing where it is, so the
  // next move goes from y 2 to 3.
  first->Init();
  EXPECT_FALSE(first->Step());
  EXPECT_EQ(nxVec3(0, 3, 0), Position());
  runner->StopAll();
}

}  // namespace
