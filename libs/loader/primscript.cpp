/*
 * Compiles the text of a script into a tree of nxPrimBlock and runs that tree on an object, a step
 * at a time. Load hands the text to Compiler, which reads each block twice and recurses for the
 * body of a loop or forever. RunOn starts a PrimRunScript, which keeps a frame for each open
 * block: its position in the code and in each operand array. Step carries on from these frames
 * until a wait, a forever pass without one, the command budget or the end of the script stops it.
 * Operands are found only by these running positions, so Emit and Step must agree on how many each
 * command uses.
 */
#include "loader/primscript.h"

#include <cstring>
#include <string>

#include "engine/collection.h"
#include "engine/globals.h"
#include "engine/light.h"
#include "loader/loadcontext.h"
#include "loader/stmtreader.h"
#include "util/tokenparser.h"

namespace {

// Sizes of one block's own arrays, leaving out what nested blocks hold. For 'loop 2 { wait } wait'
// they are code 4 (two for the loop, one for the wait, one for the end), ints 3, blocks 1 and
// loops 1.
struct Counts {
  int code = 0, ints = 0, floats = 0, matrices = 0, vectors = 0, blocks = 0, loops = 0;
};

// Two passes over each block: the first counts what the block holds (skipping nested blocks
// by their brackets), the second fills arrays of exactly that size. Any error ends the whole
// compile.
class Compiler {
 public:
  Compiler(nxLoadContext& load, const char* name) : load(load), name(name) {}

  bool Compile(char** cursor, nxPrimBlock& block, int depth);

 private:
  // The next token as a string; empty with atEnd at the end of the text. A character that
  // starts no token is an error.
  bool Next(char** cursor, std::string& token);
  bool Expect(char** cursor, const char* wanted, const char* format);
  // Steps over tokens up to the close that matches an open already read.
  bool Skip(char** cursor, const char* open, const char* close);
  bool Count(char** cursor, Counts& counts);
  bool Emit(char** cursor, nxPrimBlock& block, const Counts& counts, int depth);
  bool EmitTransform(char** cursor, nxMat3& matrix);
  // The next number of a command; a number beyond the float range ends the compile.
  bool Number(char** cursor, const char* command, float* value);

  nxLoadContext& load;
  const char* name;
  bool atEnd = false;
};

// True means only that nothing was wrong: it is also the result at the end of the text, so callers
// look at atEnd before they use the token.
bool Compiler::Next(char** cursor, std::string& token) {
  const nxScriptToken next = ScriptNextToken(cursor);
  atEnd = false;
  token.clear();
  if (next.found) {
    token = next.text;
    return true;
  }
  if (!next.stray) {
    atEnd = true;
    return true;
  }
  const char bad[2] = {next.stray, 0};
  return load.Fail("What is '%s' doing in a SCRIPT?\n", bad);
}

// The format receives the wanted text first, then the token found, which is an empty string at the
// end of the text.
bool Compiler::Expect(char** cursor, const char* wanted, const char* format) {
  std::string token;
  if (!Next(cursor, token)) return false;
  if (!atEnd && token == wanted) return true;
  if (format) return load.Fail(format, wanted, token.c_str());
  // Between the numbers of a 'dim' cmd: the compile ends without a message of its own.
  load.Fatal();
  return false;
}

bool Compiler::Number(char** cursor, const char* command, float* value) {
  if (ScriptTokenFloat(cursor, value)) return true;
  return load.Fail("Number beyond the float range in '%s' cmd of script '%s'!\n", command, name);
}

// The caller has read the first open, so level starts at 1: over 'a { b } c }' it goes to 2, 1 and
// 0, and the cursor stops just behind the last close.
bool Compiler::Skip(char** cursor, const char* open, const char* close) {
  int level = 1;
  std::string token;
  while (level > 0) {
    if (!Next(cursor, token)) return false;
    if (atEnd) return load.Fail("Missing '%s' at the end of script '%s'!\n", close, name);
    if (token == open) level++;
    else if (token == close) level--;
  }
  return true;
}

// Checks the syntax of the block's own commands while counting them. Bodies in brackets are only
// skipped, so an unknown word inside one is reported later, when Emit reaches it.
bool Compiler::Count(char** cursor, Counts& c) {
  c = Counts();
  std::string token;
  for (;;) {
    if (!Next(cursor, token)) return false;
    if (atEnd || token == ")" || token == "}") break;
    if (token == "move") {
      float v;
      if (!Expect(cursor, "(", "Expected '%s' instead of '%s' after 'move' cmd!\n") ||
          !Number(cursor, "move", &v) ||
          !Expect(cursor, ",", "Expected '%s' instead of '%s' in 'move' cmd!\n") ||
          !Number(cursor, "move", &v) ||
          !Expect(cursor, ",", "Expected '%s' instead of '%s' in 'move' cmd!\n") ||
          !Number(cursor, "move", &v) ||
          !Expect(cursor, ")", "Expected '%s' instead of '%s' to end 'move' cmd!\n"))
        return false;
      c.code++;
      c.vectors++;
    } else if (token == "dim") {
      float v;
      if (!Number(cursor, "dim", &v) || !Expect(cursor, ",", nullptr) ||
          !Number(cursor, "dim", &v) || !Expect(cursor, ",", nullptr) || !Number(cursor, "dim", &v))
        return false;
      c.code++;
      c.floats += 3;
    } else if (token == "transform") {
      if (!Expect(cursor, "(", "Expected '%s' instead of '%s' after 'transform' cmd!\n") ||
          !Skip(cursor, "(", ")"))
        return false;
      c.code++;
      c.matrices++;
    } else if (token == "forever") {
      if (!Expect(cursor, "{", "Expected '%s' instead of '%s' after 'forever' cmd!\n") ||
          !Skip(cursor, "{", "}"))
        return false;
      c.code++;
      c.blocks++;
    } else if (token == "loop") {
      // Read here only to step over it; Emit reads the count again and stores it.
      ScriptTokenInt(cursor);
      if (!Expect(cursor, "{", "Expected '%s' instead of '%s' after 'loop' cmd!\n") ||
          !Skip(cursor, "{", "}"))
        return false;
      c.code += 2;
      c.ints += 3;
      c.blocks++;
      c.loops++;
    } else if (token == "wait") {
      c.code++;
    } else {
      return load.Fail("What is '%s' doing in a SCRIPT?\n", token.c_str());
    }
  }
  // One more for the kPrimEnd behind the last command, so even an empty block has one code.
  c.code++;
  return true;
}

// Each rotation is multiplied onto the left of those before it: 'rot_x 90 rot_y 90' gives Y * X.
// An empty body gives the identity.
bool Compiler::EmitTransform(char** cursor, nxMat3& matrix) {
  matrix.Identity();
  std::string token;
  for (;;) {
    if (!Next(cursor, token)) return false;
    if (atEnd || token == ")") return true;
    nxMat3 r;
    if (token == "rot_x" || token == "rot_y" || token == "rot_z") {
      float degrees;
      if (!Number(cursor, token.c_str(), &degrees)) return false;
      // Degrees to radians: 90 becomes about 1.5708.
      const float angle = degrees * 2.0f * 3.14159265f / 360.0f;
      if (token == "rot_x") nxScriptRunner::MakeRotationX(r, angle);
      else if (token == "rot_y") nxScriptRunner::MakeRotationY(r, angle);
      else nxScriptRunner::MakeRotationZ(r, angle);
      matrix = r * matrix;
    } else {
      return load.Fail("What is '%s' doing in a 'transform' cmd?\n", token.c_str());
    }
  }
}

bool Compiler::Emit(char** cursor, nxPrimBlock& b, const Counts& c, int depth) {
  b.code.reserve(size_t(c.code));
  b.ints.reserve(size_t(c.ints));
  b.floats.reserve(size_t(c.floats));
  b.matrices.reserve(size_t(c.matrices));
  b.vectors.reserve(size_t(c.vectors));
  b.blocks.reserve(size_t(c.blocks));
  b.numLoops = c.loops;
  // The second pass reads the same text as the first; should it find more, it stops rather
  // than write past the counted arrays' ends.
  const auto room = [&](size_t used, int counted, int more) {
    if (used + size_t(more) <= size_t(counted)) return true;
    load.InternalError("Script '%s' read differently in its two passes!\n", name);
    return false;
  };
  const auto nested = [&](char** at) -> nxPrimBlock* {
    // The root has depth 0, so kMaxDepth levels are allowed with the root included. A run indexes
    // its levels by the same depth.
    if (depth + 1 >= PrimScript::kMaxDepth) {
      load.Fail("Blocks nested deeper than %d levels in script '%s'!\n", PrimScript::kMaxDepth,
                name);
      return nullptr;
    }
    b.blocks.emplace_back(new nxPrimBlock);
    nxPrimBlock* const inner = b.blocks.back().get();
    // The inner compile also consumes the closing bracket, so the loop below goes on with the
    // command after the block.
    return Compile(at, *inner, depth + 1) ? inner : nullptr;
  };

  std::string token;
  int loops = 0;
  for (;;) {
    if (!Next(cursor, token)) return false;
    if (atEnd || token == ")" || token == "}") break;
    if (token == "move") {
      if (!room(b.code.size(), c.code, 1) || !room(b.vectors.size(), c.vectors, 1)) return false;
      nxVec3 v;
      // Count has already checked the brackets and commas, so they are read and dropped here.
      ScriptNextToken(cursor);
      if (!Number(cursor, "move", &v.x)) return false;
      ScriptNextToken(cursor);
      if (!Number(cursor, "move", &v.y)) return false;
      ScriptNextToken(cursor);
      if (!Number(cursor, "move", &v.z)) return false;
      ScriptNextToken(cursor);
      b.code.push_back(kPrimMove);
      b.vectors.push_back(v);
    } else if (token == "dim") {
      if (!room(b.code.size(), c.code, 1) || !room(b.floats.size(), c.floats, 3)) return false;
      float red, green, blue;
      if (!Number(cursor, "dim", &red)) return false;
      ScriptNextToken(cursor);
      if (!Number(cursor, "dim", &green)) return false;
      ScriptNextToken(cursor);
      if (!Number(cursor, "dim", &blue)) return false;
      b.code.push_back(kPrimDim);
      b.floats.insert(b.floats.end(), {red, green, blue});
    } else if (token == "transform") {
      if (!room(b.code.size(), c.code, 1) || !room(b.matrices.size(), c.matrices, 1)) return false;
      ScriptNextToken(cursor);
      nxMat3 m;
      if (!EmitTransform(cursor, m)) return false;
      b.code.push_back(kPrimTransform);
      b.matrices.push_back(m);
    } else if (token == "forever") {
      if (!room(b.code.size(), c.code, 1) || !room(b.blocks.size(), c.blocks, 1)) return false;
      ScriptNextToken(cursor);
      b.code.push_back(kPrimForever);
      if (!nested(cursor)) return false;
    } else if (token == "loop") {
      if (!room(b.code.size(), c.code, 2) || !room(b.ints.size(), c.ints, 3) ||
          !room(b.blocks.size(), c.blocks, 1))
        return false;
      const int32_t count = ScriptTokenInt(cursor);
      ScriptNextToken(cursor);
      b.code.push_back(kPrimLoopStart);
      b.code.push_back(kPrimLoop);
      // kPrimLoopStart uses the count and the first index, kPrimLoop the second. If the block's
      // second loop has count 5, it adds {5, 1, 1}.
      b.ints.insert(b.ints.end(), {count, loops, loops});
      loops++;
      if (!nested(cursor)) return false;
    } else if (token == "wait") {
      if (!room(b.code.size(), c.code, 1)) return false;
      b.code.push_back(kPrimWait);
    } else {
      return load.Fail("What is '%s' doing in a SCRIPT?\n", token.c_str());
    }
  }
  if (!room(b.code.size(), c.code, 1)) return false;
  // Step reads code without a bounds check and relies on this entry to leave the block.
  b.code.push_back(kPrimEnd);
  return true;
}

bool Compiler::Compile(char** cursor, nxPrimBlock& block, int depth) {
  // Counting moves a copy, so Emit starts at the same place and it alone advances the caller's
  // cursor.
  char* ahead = *cursor;
  Counts counts;
  if (!Count(&ahead, counts)) return false;
  return Emit(cursor, block, counts, depth);
}

}  // namespace

// Replaces what was loaded before even on failure, which leaves root empty rather than half
// filled. A text without commands succeeds and gives a lone kPrimEnd.
bool PrimScript::Load(nxLoadContext& load, char* text) {
  root = nxPrimBlock();
  char* cursor = text;
  Compiler compiler(load, nxNamedObjVector::GetName(this) ? nxNamedObjVector::GetName(this) : "");
  if (compiler.Compile(&cursor, root, 0)) return true;
  root = nxPrimBlock();
  return false;
}

// The constructor has already entered the root block, so the run can be stepped as soon as the
// runner has it.
nxRunScript* PrimScript::RunOn(nxObject* object) {
  PrimRunScript* const run = new PrimRunScript(this, object);
  GetRunner()->AddRunning(run);
  return run;
}

PrimRunScript::PrimRunScript(PrimScript* script, nxObject* object) : nxRunScript(script, object) {
  Init();
}

// Starts a block from its beginning and leaves the frames below untouched, so the parent resumes
// where it stood. The level holds a bare pointer into the script's tree, which must therefore stay
// unchanged while the run lasts.
void PrimRunScript::Enter(int level, const nxPrimBlock* block) {
  Level& l = levels[level];
  l.block = block;
  l.frame.pc = l.frame.ints = l.frame.floats = l.frame.matrices = l.frame.vectors = l.frame.blocks =
      0;
  l.frame.counters.assign(size_t(block->numLoops), 0);
  l.frame.enteredStep = stepCount;
  depth = level;
}

void PrimRunScript::Init() { Enter(0, &static_cast<const PrimScript*>(GetScript())->GetRoot()); }

// The object itself if it is a light, else the first light among a collection's direct members;
// null if there is none.
nxObject* PrimRunScript::DimTarget() const {
  nxObject* const object = GetObject();
  const auto isLight = [](const nxObject* o) {
    return o && (o->GetType() == nxStatLight::Type() || o->GetType() == nxDynLight::Type());
  };
  if (isLight(object)) return object;
  if (!object || object->GetType() != nxCollection::Type()) return nullptr;
  const nxCollection* const collection = static_cast<const nxCollection*>(object);
  for (int i = 0; i < collection->GetNumMembers(); i++)
    if (isLight(collection->GetMember(i))) return collection->GetMember(i);
  return nullptr;
}

// True once the root block has ended, false while there is more to do in a later step.
bool PrimRunScript::Step() {
  stepCount++;
  nxScriptRunner* const runner = GetRunner();
  for (int budget = PrimScript::kCommandsPerStep; budget > 0; budget--) {
    // Fetched anew each round, since entering or ending a block changes depth.
    Frame& f = levels[depth].frame;
    const nxPrimBlock& b = *levels[depth].block;
    switch (b.code[size_t(f.pc)]) {
    case kPrimMove:
      f.pc++;
      runner->MoveObject(GetObject(), b.vectors[size_t(f.vectors++)]);
      break;
    case kPrimTransform:
      f.pc++;
      runner->RotateObject(GetObject(), b.matrices[size_t(f.matrices++)]);
      break;
    case kPrimDim: {
      f.pc++;
      const float* const rgb = &b.floats[size_t(f.floats)];
      if (nxObject* const light = DimTarget()) runner->DimLight(light, rgb[0], rgb[1], rgb[2]);
      // Advances even when no light was found, or the next dim would read this one's values.
      f.floats += 3;
      break;
    }
    case kPrimLoopStart:
      f.pc++;
      f.counters[size_t(b.ints[size_t(f.ints + 1)])] = b.ints[size_t(f.ints)];
      f.ints += 2;
      break;
    case kPrimLoop: {
      // The positions stay put while passes remain, so the end of the inner block leads back here.
      // With count 2 the block runs twice and the third visit moves on; a count of 0 or less skips
      // it.
      int32_t& counter = f.counters[size_t(b.ints[size_t(f.ints)])];
      if (counter > 0) {
        counter--;
        Enter(depth + 1, b.blocks[size_t(f.blocks)].get());
      } else {
        f.ints++;
        f.blocks++;
        f.pc++;
      }
      break;
    }
    // pc is not advanced, so the block is entered again after each pass and no command behind it
    // is reached.
    case kPrimForever: Enter(depth + 1, b.blocks[size_t(f.blocks)].get()); break;
    // Moving pc first makes the next step resume after the wait instead of repeating it.
    case kPrimWait: f.pc++; return false;
    default: {  // the end of a block
      if (depth == 0) return true;
      // In 'forever { wait }' the pass entered in step 1 ends in step 2, so the next one may start
      // at once. In 'forever { move (0,0,1) }' both fall in one step, which limits it to one move
      // a step.
      const bool passMetNoWait = f.enteredStep == stepCount;
      depth--;
      const Level& parent = levels[depth];
      // A forever pass that ran within this one step would run again at once, for ever.
      if (passMetNoWait && parent.block->code[size_t(parent.frame.pc)] == kPrimForever)
        return false;
      break;
    }
    }
  }
  // The budget is spent, and the frames let the next step go on from here. Entering and ending
  // blocks costs budget too: 'loop 3 { }' takes 1 + 3 * 2 + 1 = 8 rounds.
  return false;
}
