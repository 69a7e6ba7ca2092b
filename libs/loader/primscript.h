// The compiled command language of "prim" scripts: move, dim, transform, forever, loop and
// wait. A script compiles once into byte code with side arrays of operands; each run keeps its
// own interpreter state, so one script may run on several objects at once.
#ifndef NX_LOADER_PRIMSCRIPT_H
#define NX_LOADER_PRIMSCRIPT_H

#include <cstdint>
#include <memory>
#include <vector>

#include "geom/matrix3.h"
#include "geom/vector3.h"
#include "loader/script.h"

enum {
  kPrimMove = 1,
  kPrimTransform = 2,
  kPrimLoop = 3,
  kPrimForever = 4,
  kPrimWait = 5,
  kPrimEnd = 6,
  kPrimDim = 8,
  kPrimLoopStart = 100
};

// One compiled block; nested blocks (of forever and loop) belong to it.
struct nxPrimBlock {
  std::vector<uint8_t> code;
  std::vector<int32_t> ints;  // per loop: count, loop index, loop index
  std::vector<float> floats;  // per dim: red, green, blue
  std::vector<nxMat3> matrices;
  std::vector<nxVec3> vectors;
  std::vector<std::unique_ptr<nxPrimBlock>> blocks;
  int numLoops = 0;
};

class PrimScript : public nxScript {
  NX_OBJECT_TYPE(PrimScript, nxScript)

  // Levels of a run: the root block and the blocks nested in it.
  static constexpr int kMaxDepth = 20;
  // Commands one step runs at most before it yields, so that no script stalls a frame.
  static constexpr int kCommandsPerStep = 10000;

  explicit PrimScript(nxScriptRunner* runner) : nxScript(runner) {}

  // Compiles the text; false after a message (and the fatal-error hook) when it is not a
  // script, holds a number beyond the float range or nests deeper than kMaxDepth levels.
  bool Load(nxLoadContext& load, char* text) override;
  nxRunScript* RunOn(nxObject* object) override;

  const nxPrimBlock& GetRoot() const { return root; }

 private:
  nxPrimBlock root;
};

class PrimRunScript : public nxRunScript {
 public:
  PrimRunScript(PrimScript* script, nxObject* object);

  void Init() override;
  // Runs until a wait, the end of the script (true), a pass of a forever block that met no
  // wait, or kCommandsPerStep commands.
  bool Step() override;

 private:
  struct Frame {
    int pc, ints, floats, matrices, vectors, blocks;
    std::vector<int32_t> counters;  // one per loop of the block
    uint32_t enteredStep;           // the step that entered the block
  };
  struct Level {
    const nxPrimBlock* block;
    Frame frame;
  };

  void Enter(int level, const nxPrimBlock* block);
  // The light a dim acts on: the object, or the first light of a collection.
  nxObject* DimTarget() const;

  Level levels[PrimScript::kMaxDepth];
  int depth = 0;
  uint32_t stepCount = 0;
};

#endif
