// Script steps per second: a runner stepping 1000 running PrimScripts, each moving and turning
// a thing of its own and waiting for the next frame, as a level full of moving doors does.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "engine/polygon.h"
#include "engine/thing.h"
#include "loader/script.h"

namespace {

// A thing of one square, so that each move recomputes real vertices and a plane.
nxThing* Square() {
  nxThing* const t = new nxThing();
  t->AddVertex(0, 0, 0);
  t->AddVertex(1, 0, 0);
  t->AddVertex(1, 1, 0);
  t->AddVertex(0, 1, 0);
  nxPolygon3D* const p = t->NewPolygon(nullptr);
  for (int v = 0; v < 4; v++) p->AddVertex(v);
  p->SetTextureSpaceVectors(t->Vobj(0), t->Vobj(1), 1);
  t->Transform();
  return t;
}

void BM_ScriptSteps(benchmark::State& state) {
  const int count = static_cast<int>(state.range(0));
  std::vector<std::unique_ptr<nxThing>> things;
  for (int i = 0; i < count; i++) things.emplace_back(Square());
  {
    nxScriptRunner runner(nullptr, nullptr);
    nxScript* const script =
        CreateScript(&runner, "swing",
                     "prim: forever { loop 10 { move (0,0,0.01) transform (rot_y 1) wait } "
                     "loop 10 { move (0,0,-0.01) transform (rot_y -1) wait } }");
    for (auto& t : things) script->RunOn(t.get());
    for (auto _ : state) runner.StepRunningScripts();
    state.SetItemsProcessed(state.iterations() * count);
  }
}
BENCHMARK(BM_ScriptSteps)->Arg(1000)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
