// Curves and skeletons: lighting one 512 x 512 curve lightmap with one light, and one posing of
// a sprite frame through a 40-limb skeleton tree.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "engine/curve.h"
#include "engine/globals.h"
#include "engine/light.h"
#include "engine/lightmap.h"
#include "engine/shine.h"
#include "engine/skeleton.h"
#include "engine/thing.h"
#include "geom/tabsqrt.h"

namespace {

void LightCurve(benchmark::State& state) {
  BuildSqrtTable();
  nxThing thing;
  for (int a = 0; a < 3; a++)
    for (int b = 0; b < 3; b++)
      thing.AddCurveVertex(nxVec3((b - 1) * 8.0f, (a - 1) * 8.0f, 10 - (a == 1) * 2 - (b == 1) * 2),
                           nxVec2(b * 0.5f, a * 0.5f));
  nxBezier* const curve = new nxBezier();
  thing.AddCurve(curve);
  for (int k = 0; k < 9; k++) curve->SetControlPoint(k, k);
  // The light reaches the whole patch, so every texel is evaluated and lit.
  nxStatLight light(0, 0, -10, 100, 1, 1, 1, false);
  nxShineContext context;
  context.light = &light;
  context.r = context.g = context.b = 1;
  for (auto _ : state) {
    state.PauseTiming();
    curve->InitLightMaps(kDefaultEngineOptions, nullptr, &thing, false, 0);
    state.ResumeTiming();
    curve->CalculateLighting(context);
    benchmark::DoNotOptimize(curve->GetLightmap()->GetStaticMap(0)[100]);
  }
}
BENCHMARK(LightCurve)->Unit(benchmark::kMicrosecond);

// A 40-limb tree (each limb a connection with four vertices) three children per limb.
void PoseSkeleton(benchmark::State& state) {
  const int limbs = 40, perLimb = 4;
  nxSkeleton skeleton;
  std::vector<nxSkeletonLimb*> all = {&skeleton};
  int next = 0;
  for (int i = 0; i < perLimb; i++) skeleton.AddVertex(next++);
  for (int i = 1; i < limbs; i++) {
    nxTransform t(nxMat3(0.99f, -0.14f, 0, 0.14f, 0.99f, 0, 0, 0, 1), nxVec3(0, 1, 0));
    nxSkeletonConnection* const limb = new nxSkeletonConnection(t);
    for (int k = 0; k < perLimb; k++) limb->AddVertex(next++);
    all[(i - 1) / 3]->AddChild(limb);
    all.push_back(limb);
  }
  std::vector<nxVec3> frame(next), out(next);
  for (int i = 0; i < next; i++) frame[i] = nxVec3(i * 0.1f, i * 0.2f, 1);
  std::unique_ptr<nxSkeletonState> pose(static_cast<nxSkeletonState*>(skeleton.CreateState()));
  for (auto _ : state) {
    pose->Pose(nxAffine(), frame.data(), out.data(), next);
    benchmark::DoNotOptimize(out.data());
  }
}
BENCHMARK(PoseSkeleton)->Unit(benchmark::kNanosecond);

}  // namespace

BENCHMARK_MAIN();
