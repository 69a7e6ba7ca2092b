// Scripts, the runner, triggers and the statements that make and tie them (SCRIPT, TRIGGER,
// ACTIVATE, COLLECTION, LIGHTX) in world texts.
#include "loader/script.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/clights.h"
#include "engine/collection.h"
#include "engine/light.h"
#include "engine/sector.h"
#include "engine/thing.h"
#include "engine/world.h"
#include "loader/loader_helpers.h"
#include "loader/primscript.h"
#include "loader/trigger.h"
#include "loader/worldfile.h"
#include "util/nameobject.h"

namespace {

// What the registered functions saw: (argument, object name) per call.
std::vector<std::string> calls;

// Prints its argument through the runner's own message function. Returning true goes with the run
// being over: MessagePrintsOnceAndEnds steps twice and expects one line and no run left.
bool Message(nxRunScript*, const char* argument) {
  nxScriptRunner::PrintScriptMessage(argument);
  return true;
}

// Leaves "argument@object" in `calls`, so a test can compare both the order of the runs and the
// object each one ran on. An object without a name is logged as "-", because appending a null
// pointer to a std::string is undefined.
bool Record(nxRunScript* run, const char* argument) {
  const char* const name = nxScriptRunner::GetObjectName(run->GetObject());
  calls.push_back(std::string(argument) + "@" + (name ? name : "-"));
  return true;
}

// The table scriptFunctions is global and outlives the fixture, while a second registration under
// the same name is refused with a message. Looking each name up first lets SetUp call this before
// every test.
void RegisterOnce() {
  if (!FindScriptFunction(scriptFunctions, "message")) {
    EXPECT_TRUE(RegisterScriptFunction(&scriptFunctions, "message", Message));
  }
  if (!FindScriptFunction(scriptFunctions, "record")) {
    EXPECT_TRUE(RegisterScriptFunction(&scriptFunctions, "record", Record));
  }
}

// A box of a room with a thing 'door' (two polygons) and a light, and the given statements.
const char* const kRoom =
    "SECTOR 'room' (\n"
    "  VERTEX (-5,0,-5) VERTEX (5,0,-5) VERTEX (5,0,5) VERTEX (-5,0,5)\n"
    "  POLYGON 'floor' (VERTICES (0,1,2,3) TEXNR ('a.bmp'))\n"
    "  LIGHT (0,3,0:10,1,1,1,0)\n"
    "  %s\n"
    "  THING 'door' (VERTEX (0,0,0) VERTEX (1,0,0) VERTEX (1,1,0) VERTEX (0,1,0)\n"
    "    POLYGON 'p' (VERTICES (0,1,2,3) TEXNR ('a.bmp')) %s)\n"
    "  THING 'wall' (VERTEX (0,0,0) VERTEX (1,0,0) VERTEX (1,1,0) VERTEX (0,1,0)\n"
    "    POLYGON 'p' (VERTICES (0,1,2,3) TEXNR ('a.bmp')))\n"
    ")\n";

// Gives each test a new runner on the base fixture's world and an empty call log. LoadWorld builds
// a world text around kRoom and reads it with that runner; Room() and Door() look the objects up
// by name at each call, so they give what the latest load made.
class ScriptTest : public TwoTextureTest {
 protected:
  void SetUp() override {
    TwoTextureTest::SetUp();
    RegisterOnce();
    calls.clear();
    runner.reset(new nxScriptRunner(world, nullptr));
  }
  void TearDown() override {
    runner.reset();  // its runs refer to the world's things
    TwoTextureTest::TearDown();
  }

  // A world of the scripts, the room (statements for the sector and for the door) and what
  // follows, read with the runner.
  bool LoadWorld(const std::string& scripts, const std::string& sectorPart = "",
                 const std::string& doorPart = "", const std::string& after = "") {
    // The room with both insertions must fit into 4096 bytes, terminator included. snprintf cuts a
    // longer text off and the room would lose its end, so keep the statements passed in short.
    char room[4096];
    snprintf(room, sizeof(room), kRoom, sectorPart.c_str(), doorPart.c_str());
    // Order matters to the reader: the scripts come before the room, whose TRIGGER and ACTIVATE
    // name them, and `after` comes last, so that a collection can name the room's things, lights
    // and sector.
    scratch.Write("w.txt", "WORLD 'w' ( TEXTURES ( TEXTURE 'a.bmp' () TEXTURE 'b.bmp' () )\n" +
                               scripts + "\n" + room + after + "\n)");
    // The reader goes on past statement-level errors, so that a test sees all of them.
    return OpenWorldFile(world, runner.get(), "w.txt", nxLoadErrors::kGoOn).ok;
  }
  nxSector* Room() const { return static_cast<nxSector*>(world->sectors.FindByName("room")); }
  // Null when the room isn't there or has no 'door', so tests assert on the result before they use
  // it.
  nxThing* Door() const { return Room() ? Room()->FindThing("door") : nullptr; }

  std::unique_ptr<nxScriptRunner> runner;
};

// An empty qualifier means the prim language, as do `prim` and `p`; `int` and `i` give an
// IntScript. The whole word before the colon counts: `primo` is refused although it begins with
// `prim`.
TEST_F(ScriptTest, TheQualifierChoosesTheLanguage) {
  const struct {
    const char* text;
    const char* className;  // null: refused
  } cases[] = {
      {"prim:wait", "PrimScript"},     {"p:wait", "PrimScript"},      {":wait", "PrimScript"},
      {"int:message,hi", "IntScript"}, {"i:message,hi", "IntScript"}, {"lua:x", nullptr},
      {"primo:wait", nullptr},
  };
  int n = 0;
  for (const auto& c : cases) {
    fatalCalls = 0;
    sys.printed.clear();
    // The runner keeps the scripts of earlier cases and refuses a name it already has, so each
    // case takes a new one: s0, s1 and so on.
    const std::string name = "s" + std::to_string(n++);
    nxScript* const script = CreateScript(runner.get(), name.c_str(), c.text);
    if (c.className) {
      ASSERT_NE(nullptr, script) << c.text;
      EXPECT_STREQ(c.className, script->GetClassName());
      EXPECT_EQ(script, FindScript(runner.get(), name.c_str()));
      EXPECT_EQ(0, fatalCalls);
    } else {
      EXPECT_EQ(nullptr, script) << c.text;
      EXPECT_EQ(1, fatalCalls);
      // Compares the whole printed text, so a second message for the same refusal would fail here
      // too.
      EXPECT_EQ("Unknown script qualifier for script '" + name + "'!\n", sys.Text());
    }
  }
}

TEST_F(ScriptTest, ScriptsThatCannotBeMade) {
  EXPECT_EQ(nullptr, CreateScript(runner.get(), "bare", "wait"));
  EXPECT_TRUE(sys.Printed("Missing language qualifier for script 'bare'!\n"));
  EXPECT_EQ(nullptr, CreateScript(runner.get(), "f", "int:nosuch,x"));
  EXPECT_TRUE(sys.Printed("There is no registered function with the name 'nosuch'!\n"));
  ASSERT_NE(nullptr, CreateScript(runner.get(), "twice", "prim:wait"));
  EXPECT_EQ(nullptr, CreateScript(runner.get(), "twice", "prim:wait"));
  EXPECT_TRUE(sys.Printed("A script with the name 'twice' is already defined!\n"));
  // One fatal call for each refusal so far: no qualifier, an unregistered function, a name used
  // twice.
  EXPECT_EQ(3, fatalCalls);
  // Names are the runner's own: another runner may use it.
  nxScriptRunner other(world, nullptr);
  EXPECT_NE(nullptr, CreateScript(&other, "twice", "prim:wait"));
  EXPECT_EQ(nullptr, CreateScript(nullptr, "none", "prim:wait"));
  // SetUp has already registered 'message', so a second registration has to return false.
  EXPECT_FALSE(RegisterScriptFunction(&scriptFunctions, "message", Message));
  EXPECT_TRUE(sys.Printed("There is already a function registered with the name 'message'!\n"));
}

// Activation goes through the pairs from the last added to the first, and each new run is put at
// the head of the running list. Adding A, then B starts B, then A; the list reads A, B, and a
// step, which begins at the head, logs A@X before B@O.
TEST_F(ScriptTest, TriggerPairsRunInReverseOrder) {
  nxScript* const a = CreateScript(runner.get(), "a", "int:record,A");
  nxScript* const b = CreateScript(runner.get(), "b", "int:record,B");
  // On the heap, so that the test can delete it while the runner and its scripts are still alive.
  nxThing* const o = new nxThing();
  nxNameObject::AddName(o, "O");
  nxThing x;
  nxNameObject::AddName(&x, "X");
  nxObjectTrigger* const trigger = nxObjectTrigger::Obtain(o);
  trigger->Add(a, &x);
  // A null target stands for the activated object itself, which is why B is logged on O and A on
  // X.
  trigger->Add(b, nullptr);
  EXPECT_EQ(trigger, nxObjectTrigger::Obtain(o));
  EXPECT_EQ(trigger, ActivateObject(o));
  // B on O started first; the list's head is the run started last.
  ASSERT_EQ(2, runner->GetNumRunning());
  EXPECT_EQ(b, runner->GetFirstRunning()->GetNext()->GetScript());
  EXPECT_EQ(o, runner->GetFirstRunning()->GetNext()->GetObject());
  runner->StepRunningScripts();
  EXPECT_EQ((std::vector<std::string>{"A@X", "B@O"}), calls);
  EXPECT_EQ(0, runner->GetNumRunning());
  EXPECT_EQ(nullptr, ActivateObject(&x));  // no trigger: nothing happens
  delete o;                                // its trigger goes with it, the scripts stay
  EXPECT_EQ(a, runner->FindScript("a"));
}

// An empty script ends in its first step; `wait` holds a run over to the next one. Started as r1,
// t2's run, r3, the list reads r3, t2's run, r1, so the run that ends is the middle one and its
// two neighbours must be linked to each other.
TEST_F(ScriptTest, FinishedRunsLeaveInTheSameStep) {
  nxScript* const two = CreateScript(runner.get(), "two", "prim:wait");
  nxScript* const one = CreateScript(runner.get(), "one", "prim:");
  nxThing t1, t2, t3;
  nxRunScript* const r1 = two->RunOn(&t1);
  one->RunOn(&t2);
  nxRunScript* const r3 = two->RunOn(&t3);
  EXPECT_TRUE(t2.HasRunningScript());
  runner->StepRunningScripts();
  ASSERT_EQ(2, runner->GetNumRunning());
  EXPECT_EQ(r3, runner->GetFirstRunning());
  EXPECT_EQ(r1, r3->GetNext());
  EXPECT_EQ(r3, r1->GetPrev());
  EXPECT_FALSE(t2.HasRunningScript());
  // The second step takes both runs past their `wait`, and with no statement left they end.
  runner->StepRunningScripts();
  EXPECT_EQ(0, runner->GetNumRunning());
}

TEST_F(ScriptTest, MessagePrintsOnceAndEnds) {
  nxThing t;
  // The quotes aren't part of the argument, and the printed text gains a line end: 'hello there'
  // gives "hello there" and a newline.
  CreateScript(runner.get(), "hello", "int:message,'hello there'")->RunOn(&t);
  runner->StepRunningScripts();
  runner->StepRunningScripts();
  EXPECT_EQ("hello there\n", sys.TextOfType(kMsgConsole));
  EXPECT_EQ(0, runner->GetNumRunning());
}

TEST_F(ScriptTest, RunnerActsOnlyOnItsKindsOfObject) {
  nxThing thing, inCollection;
  nxStatLight stat(0, 0, 0, 5, 1, 1, 1, false);
  nxCollection collection;
  collection.AddMember(&inCollection);
  collection.AddMember(&stat);
  runner->DimLight(&thing, 0.5f, 0.5f, 0.5f);  // nothing happens
  // Three different powers of two: a swapped channel would show, and the values are exact in
  // float.
  runner->DimLight(&stat, 0.5f, 0.25f, 0.125f);
  EXPECT_FLOAT_EQ(0.25f, runner->GetLightGreen(&stat));
  // An object that isn't a light reads as red 0, with no need for the caller to check its kind
  // first.
  EXPECT_EQ(0, runner->GetLightRed(&thing));
  // A move of a collection is passed on to its members: the thing ends at (1,2,3), the static
  // light stays at the origin. The direct move further down shows that this comes from the light's
  // kind and not from its being in a collection.
  runner->MoveObject(&collection, nxVec3(1, 2, 3));
  EXPECT_EQ(nxVec3(1, 2, 3), inCollection.GetTransform().GetOrigin());
  EXPECT_EQ(nxVec3(0, 0, 0), stat.GetCenter());
  runner->MoveObject(&stat, nxVec3(1, 0, 0));
  EXPECT_EQ(nxVec3(0, 0, 0), stat.GetCenter());
}

// A step runs the script up to its next `wait`, so the loop body moves the door once per step:
// after frame 3 its origin is start + (0,0,3).
TEST_F(ScriptTest, ActivateStartsAThingThatMovesEachFrame) {
  ASSERT_TRUE(
      LoadWorld("SCRIPT 'slide' (prim: forever { move (0,0,1) wait })", "", "ACTIVATE ('slide')"));
  EXPECT_EQ(0, fatalCalls) << sys.Text();
  nxThing* const door = Door();
  ASSERT_NE(nullptr, door);
  ASSERT_EQ(1, runner->GetNumRunning());
  EXPECT_EQ(door, runner->GetFirstRunning()->GetObject());
  // A thing that scripts move stays out of the sector's static merge.
  EXPECT_FALSE(door->CanBeStatic());
  const nxVec3 start = door->GetTransform().GetOrigin();
  const nxVec3 corner = door->Vwor(0);
  for (int frame = 1; frame <= 5; frame++) {
    runner->StepRunningScripts();
    EXPECT_EQ(start + nxVec3(0, 0, float(frame)), door->GetTransform().GetOrigin());
    // Checked beside the origin, since a changed transform alone would not show that the world
    // vertices follow.
    EXPECT_EQ(corner + nxVec3(0, 0, float(frame)), door->Vwor(0));
  }
}

TEST_F(ScriptTest, TriggersOfThingsSectorsAndCollections) {
  // The script 'up' hangs on the door directly and on the wall through the collection, so the
  // object it runs on decides what moves. The names in the collection's TRIGGER are unquoted here
  // and are read like quoted ones.
  ASSERT_TRUE(LoadWorld(
      "SCRIPT 'up' (prim: move (0,1,0)) SCRIPT 'note' (int:record,hit)",
      "TRIGGER ('activate','note')", "TRIGGER ('activate','up')",
      "COLLECTION 'pair' (THING ('door') THING ('wall') LIGHT ('room',0) SECTOR ('room',3)\n"
      "  TRIGGER (wall,activate->up))"));
  EXPECT_EQ(0, fatalCalls) << sys.Text();
  EXPECT_EQ(0, runner->GetNumRunning());  // TRIGGER alone starts nothing
  nxThing* const door = Door();
  nxThing* const wall = Room()->FindThing("wall");
  ASSERT_TRUE(door && wall);
  nxCollection* const pair = static_cast<nxCollection*>(world->collections.FindByName("pair"));
  ASSERT_NE(nullptr, pair);
  EXPECT_EQ(4, pair->GetNumMembers());
  // Members keep the order of their statements: door, wall, light 0 of the room, then the room
  // itself.
  EXPECT_EQ(Room()->GetLight(0), pair->GetMember(2));
  EXPECT_EQ(Room(), pair->GetMember(3));

  ActivateObject(Room());
  runner->StepRunningScripts();
  EXPECT_EQ((std::vector<std::string>{"hit@room"}), calls);

  const nxVec3 doorAt = door->GetTransform().GetOrigin();
  ActivateObject(door);
  runner->StepRunningScripts();
  EXPECT_EQ(doorAt + nxVec3(0, 1, 0), door->GetTransform().GetOrigin());
  // The wall's trigger runs on the whole collection.
  const nxVec3 wallAt = wall->GetTransform().GetOrigin();
  ActivateObject(wall);
  runner->StepRunningScripts();
  // `up` ran once on the door alone and once on the pair, which makes 2 for the door and 1 for the
  // wall.
  EXPECT_EQ(doorAt + nxVec3(0, 2, 0), door->GetTransform().GetOrigin());
  EXPECT_EQ(wallAt + nxVec3(0, 1, 0), wall->GetTransform().GetOrigin());
  // The wall's own statement names no script, yet the collection's trigger can move it, so it has
  // to stay out of the static merge too.
  EXPECT_FALSE(wall->CanBeStatic());
}

// Each case holds a single error that has to be reported exactly once and start no run. Light
// numbers count from 0, so with one light in the room both 1 and -1 are out of range. A collection
// can't name one that is defined after it.
TEST_F(ScriptTest, StatementErrorsAreReported) {
  const struct {
    const char* scripts;
    const char* sector;
    const char* door;
    const char* after;
    const char* message;
  } cases[] = {
      {"", "", "ACTIVATE ('nosuch')", "", "Don't know script 'nosuch'!\n"},
      {"SCRIPT 's' (prim:wait)", "", "TRIGGER ('touch','s')", "",
       "Trigger 'touch' not supported or known for object 'door'!\n"},
      {"SCRIPT 's' (prim:wait)", "TRIGGER ('touch','s')", "", "",
       "Trigger 'touch' not supported or known for object 'room'!\n"},
      {"", "", "", "COLLECTION 'c' (THING ('ghost'))", "Thing 'ghost' not found!\n"},
      {"", "", "", "COLLECTION 'c' (COLLECTION ('later')) COLLECTION 'later' ()",
       "Collection 'later' not found!\n"},
      {"", "", "", "COLLECTION 'c' (LIGHT ('hall',0))", "Sector 'hall' not found!\n"},
      {"", "", "", "COLLECTION 'c' (LIGHT ('room',1))",
       "Sector 'room' has no light 1 (it has 1)!\n"},
      {"", "", "", "COLLECTION 'c' (LIGHT ('room',-1))", "Sector 'room' has no light -1"},
      {"", "", "", "COLLECTION 'c' (SECTOR ('hall'))", "Sector 'hall' not found!\n"},
      {"SCRIPT 's' (prim:wait)", "", "", "COLLECTION 'c' (TRIGGER ('door','activate'->'s'))",
       "Object 'door' not found!\n"},
      {"SCRIPT 's' (prim:wait)", "", "", "COLLECTION 'c' (THING ('door') TRIGGER (door,push->s))",
       "Trigger 'push' not supported or known for object 'c'!\n"},
      {"", "", "", "COLLECTION 'c' (THING ('door') TRIGGER ('door','activate'->'none'))",
       "Don't know script 'none'!\n"},
      {"", "", "", "COLLECTION 'c' (DOOR ('x'))", "not found while parsing a collection!\n"},
  };
  for (const auto& c : cases) {
    // The cases share one count and one store of messages; without the reset the counts would add
    // up and an old message could satisfy a later case.
    fatalCalls = 0;
    sys.printed.clear();
    LoadWorld(c.scripts, c.sector, c.door, c.after);
    EXPECT_EQ(1, fatalCalls) << c.after << c.door << sys.Text();
    EXPECT_TRUE(sys.Printed(c.message)) << c.message << " in " << sys.Text();
    EXPECT_EQ(0, runner->GetNumRunning());
    // A member that was not found is not added.
    if (nxCollection* const collection =
            static_cast<nxCollection*>(world->collections.FindByName("c"))) {
      for (int i = 0; i < collection->GetNumMembers(); i++) {
        EXPECT_NE(nullptr, collection->GetMember(i));
      }
    }
  }
}

// Reads the same text twice into one world with one runner. If the second load merely added to the
// first, there would be more than 1 run, or the script names would be refused as duplicates.
TEST_F(ScriptTest, AWorldWithScriptsLoadsTwice) {
  const std::string scripts =
      "SCRIPT 'slide' (prim: forever { move (0,0,1) wait }) SCRIPT 'hello' (int: message, hi)";
  for (int load = 0; load < 2; load++) {
    ASSERT_TRUE(LoadWorld(scripts, "", "ACTIVATE ('slide')",
                          "LIGHTX 'pulse' (ACTIVE (1) PRIMARY_ACTIVE (0,6,0,100,0))"));
    EXPECT_EQ(0, fatalCalls) << sys.Text();
    // The runs and scripts of the first load went with it.
    EXPECT_EQ(1, runner->GetNumRunning());
    EXPECT_EQ(2, runner->GetNumScripts());
    // Puts the endless run under way, so that the second load has to clear away a run that has
    // already been stepped.
    runner->StepRunningScripts();
    // The world's animation is the one the lookup finds; the first load's is gone.
    ASSERT_EQ(1, world->lightAnimations.Length());
    EXPECT_EQ(world->lightAnimations.GetObject(0), CLights::FindByName("pulse"));
  }
  // A second runner reads the same world into a second world.
  nxWorld second;
  second.Clear();
  nxScriptRunner secondRunner(&second, nullptr);
  EXPECT_TRUE(OpenWorldFile(&second, &secondRunner, "w.txt"));
  EXPECT_EQ(0, fatalCalls) << sys.Text();
  EXPECT_EQ(1, secondRunner.GetNumRunning());
  secondRunner.StopAll();
  runner->StopAll();  // runs go before the objects they run on
  world->Clear();
  // The lookup takes no world and so spans both. Clearing the first world must take out its own
  // 'pulse' and leave the second world's to be found.
  EXPECT_EQ(second.lightAnimations.GetObject(0), CLights::FindByName("pulse"));
}

// A program without a script runner (the world editor) reads a scripted world: no script is
// made, so the triggers that name one are left out, without an error.
TEST_F(ScriptTest, AWorldReadWithoutARunnerLeavesItsScriptsOut) {
  // This first read, with the runner, shows that the text itself gives no error, so whatever the
  // second read reports comes from reading without one.
  ASSERT_TRUE(LoadWorld("SCRIPT 'slide' (prim: forever { move (0,0,1) wait })", "",
                        "ACTIVATE ('slide') TRIGGER ('activate','slide')",
                        "COLLECTION 'c' (THING ('door') TRIGGER ('door','activate'->'slide'))"));
  ASSERT_EQ(0, fatalCalls) << sys.Text();
  runner->StopAll();  // the runs go before the objects they run on
  ASSERT_TRUE(OpenWorldFile(world, nullptr, "w.txt"));
  EXPECT_EQ(0, fatalCalls) << sys.Text();
  EXPECT_FALSE(sys.Printed("Don't know script")) << sys.Text();
  ASSERT_NE(nullptr, Door());
  // ACTIVATE and TRIGGER both name the script that wasn't made, so the door has no trigger and
  // activation returns null.
  EXPECT_EQ(nullptr, ActivateObject(Door()));
  EXPECT_NE(nullptr, world->collections.FindByName("c"));
}

// An unknown statement such as NOSUCH is passed over without an error, and the 70000 of
// SECONDARY_ACTIVE comes back as kMaxValue. The animation that starts active begins in phase 2,
// the other one in phase 5.
TEST_F(ScriptTest, LightXReadsPhasesAndFlags) {
  ASSERT_TRUE(LoadWorld("", "", "",
                        "LIGHTX 'a' (ACTIVE (1) STATELESS (1) SECONDARY_ACTIVE (0,0,0,70000,0))\n"
                        "LIGHTX 'b' (ACTIVE (0) BECOMING_ACTIVE (0,-4,0,7,0) PRIMARY_INACTIVE "
                        "(2,3,0,9,0) NOSUCH (1))"));
  EXPECT_EQ(0, fatalCalls) << sys.Text();
  CLights* const a = CLights::FindByName("a");
  CLights* const b = CLights::FindByName("b");
  ASSERT_TRUE(a && b);
  EXPECT_TRUE(a->IsStartActive());
  EXPECT_TRUE(a->IsCyclic());  // STATELESS is the one flag there is: the cycle through all six
  EXPECT_EQ(2, a->GetPhase());
  EXPECT_EQ(CLights::kMaxValue, a->GetTarget());
  EXPECT_FALSE(b->IsStartActive());
  EXPECT_FALSE(b->IsCyclic());
  EXPECT_EQ(5, b->GetPhase());
  // The phase numbers follow the statements' meaning: PRIMARY_INACTIVE is phase 4.
  b->Update(world->GetTime());  // phase 5 lasts no time: on to 4
  EXPECT_EQ(4, b->GetPhase());
  // The target is the fourth value of the phase's statement, here the 9 of PRIMARY_INACTIVE
  // (2,3,0,9,0); a mix-up with BECOMING_ACTIVE would give 7.
  EXPECT_EQ(9, b->GetTarget());
}

}  // namespace
