// A sector merging its things into the static thing and building the static tree over it: a
// grid of crates (six faces each) standing on a floor, as a level of furniture loads.
#include <benchmark/benchmark.h>

#include <cmath>

#include "engine/bsptree.h"
#include "engine/polygon.h"
#include "engine/sector.h"
#include "engine/thing.h"
#include "geom/transform.h"

namespace {

// A unit crate at the position, faces seen from outside.
nxThing* Crate(nxSector* sector, const nxVec3& at) {
  nxThing* const t = new nxThing();
  t->SetSector(sector);
  for (int i = 0; i < 8; i++)
    t->AddVertex(i & 1 ? 0.5f : -0.5f, i & 2 ? 0.5f : -0.5f, i & 4 ? 0.5f : -0.5f);
  const int faces[6][4] = {{0, 4, 6, 2}, {1, 3, 7, 5}, {0, 1, 5, 4},
                           {2, 6, 7, 3}, {0, 2, 3, 1}, {4, 5, 7, 6}};
  for (const auto& f : faces) {
    nxPolygon3D* const p = t->NewPolygon(nullptr);
    for (const int v : f) p->AddVertex(v);
    p->SetTextureSpaceVectors(t->Vobj(f[0]), t->Vobj(f[1]), 1);
  }
  nxReversibleTransform transform;
  transform.SetOrigin(at);
  t->SetTransform(transform);
  t->Transform();
  return t;
}

void BM_StaticTree(benchmark::State& state) {
  const int count = static_cast<int>(state.range(0));
  const int side = static_cast<int>(std::ceil(std::sqrt(count)));
  for (auto _ : state) {
    state.PauseTiming();
    nxSector* const sector = new nxSector();
    // Crates two units apart: neighbours share no vertices.
    for (int i = 0; i < count; i++)
      sector->AddThing(Crate(sector, nxVec3(2.0f * (i % side), 0, 2.0f * (i / side))));
    state.ResumeTiming();
    sector->UseStaticTree(kBspMinimizeSplits);
    benchmark::DoNotOptimize(sector->GetStaticTree());
    state.PauseTiming();
    delete sector;
    state.ResumeTiming();
  }
  state.SetComplexityN(count);
}
BENCHMARK(BM_StaticTree)->Arg(100)->Arg(400)->Arg(1600)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
