// Building a polygon set's BSP tree (fewest-splits splitter, as sectors build theirs) over engine
// polygons: a dome of inward-facing triangles, whose tree is one long chain (every triangle lies
// in front of every other), and a soup of small random triangles, which splits.
#include <benchmark/benchmark.h>

#include <array>
#include <cmath>
#include <memory>
#include <random>
#include <vector>

#include "engine/bsptree.h"
#include "engine/polygon.h"
#include "engine/polyset.h"

namespace {

using Triangle = std::array<nxVec3, 3>;

// About count triangles on a dome of radius 100 from the horizon to 80 degrees up, two per cell
// of a grid of rings and segments, their front (negative) side facing the inside.
std::vector<Triangle> Dome(const int count) {
  const int rings = std::max(1, static_cast<int>(std::sqrt(count / 4.0)));
  const int segments = std::max(3, count / (2 * rings));
  const float pi = 3.14159265f;
  auto at = [&](int ring, int segment) {
    const float up = 80.0f / 180.0f * pi * ring / rings;
    const float around = 2 * pi * segment / segments;
    return nxVec3(100 * std::cos(up) * std::cos(around), 100 * std::sin(up),
                  100 * std::cos(up) * std::sin(around));
  };
  std::vector<Triangle> out;
  for (int r = 0; r < rings; r++)
    for (int s = 0; s < segments; s++) {
      const nxVec3 a = at(r, s), b = at(r, s + 1), c = at(r + 1, s + 1), d = at(r + 1, s);
      out.push_back({a, b, c});
      out.push_back({a, c, d});
    }
  return out;
}

// count triangles of about 4 units across, scattered through a cube 100 units wide.
std::vector<Triangle> Soup(const int count) {
  std::mt19937 rng(7);
  std::uniform_real_distribution<float> position(-50, 50), offset(-2, 2);
  std::vector<Triangle> out;
  for (int i = 0; i < count; i++) {
    const nxVec3 c(position(rng), position(rng), position(rng));
    Triangle t;
    for (nxVec3& v : t) v = c + nxVec3(offset(rng), offset(rng), offset(rng));
    out.push_back(t);
  }
  return out;
}

std::unique_ptr<nxPolygonSet> MakeSet(const std::vector<Triangle>& triangles) {
  auto set = std::make_unique<nxPolygonSet>();
  for (const Triangle& t : triangles) {
    nxPolygon3D* const p = set->NewPolygon(nullptr);
    for (const nxVec3& v : t) p->AddVertex(set->AddVertex(v));
    p->SetTextureSpaceVectors(t[0], t[1], 1);
  }
  return set;
}

void BuildTree(benchmark::State& state, std::vector<Triangle> (*scene)(int)) {
  const std::vector<Triangle> triangles = scene(static_cast<int>(state.range(0)));
  int parts = 0;
  for (auto _ : state) {
    state.PauseTiming();
    std::unique_ptr<nxPolygonSet> set = MakeSet(triangles);
    state.ResumeTiming();
    set->UseBsp();
    state.PauseTiming();
    parts = set->GetNumPolygons();
    set.reset();
    state.ResumeTiming();
  }
  state.counters["polygons"] = static_cast<double>(triangles.size());
  // Polygons after the build: the originals and the parts splitting made.
  state.counters["after"] = parts;
}

BENCHMARK_CAPTURE(BuildTree, dome, Dome)
    ->Arg(1000)
    ->Arg(10000)
    ->Unit(benchmark::kMillisecond)
    ->MeasureProcessCPUTime();
BENCHMARK_CAPTURE(BuildTree, soup, Soup)
    ->Arg(1000)
    ->Arg(10000)
    ->Unit(benchmark::kMillisecond)
    ->MeasureProcessCPUTime();

}  // namespace

BENCHMARK_MAIN();
