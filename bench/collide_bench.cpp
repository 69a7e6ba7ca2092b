// Collision queries of a 12-triangle box against a 10,000-triangle height field at 1000 random
// placements, through the box trees and by brute force over every triangle pair; and the build
// of the height field's tree. The query benchmarks report the median time of one query.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <memory>
#include <random>
#include <vector>

#include "demokit/collider.h"
#include "demokit/tritri.h"
#include "engine/polygon.h"
#include "engine/polyset.h"

namespace {

constexpr int kColumns = 50, kRows = 100;  // 2 x 50 x 100 = 10,000 triangles
constexpr int kPlacements = 1000;

float Height(const float x, const float z) {
  return 2 * std::sin(x * 0.3f) * std::cos(z * 0.2f) + 0.5f * std::sin(x * 1.7f + z * 1.1f);
}

std::unique_ptr<nxPolygonSet> HeightField() {
  auto set = std::make_unique<nxPolygonSet>();
  for (int r = 0; r <= kRows; r++)
    for (int c = 0; c <= kColumns; c++) set->AddVertex(c, Height(c, r), r);
  auto at = [](int c, int r) { return r * (kColumns + 1) + c; };
  for (int r = 0; r < kRows; r++)
    for (int c = 0; c < kColumns; c++) {
      const int cell[2][3] = {{at(c, r), at(c + 1, r), at(c + 1, r + 1)},
                              {at(c, r), at(c + 1, r + 1), at(c, r + 1)}};
      for (const auto& t : cell) {
        nxPolygon3D* const p = set->NewPolygon(nullptr);
        for (const int v : t) p->AddVertex(v);
      }
    }
  return set;
}

std::unique_ptr<nxPolygonSet> Box() {
  auto set = std::make_unique<nxPolygonSet>();
  for (int i = 0; i < 8; i++)
    set->AddVertex(i & 1 ? 1.0f : -1.0f, i & 2 ? 0.5f : -0.5f, i & 4 ? 0.75f : -0.75f);
  static const int kFaces[6][4] = {{0, 2, 3, 1}, {4, 5, 7, 6}, {0, 1, 5, 4},
                                   {2, 6, 7, 3}, {0, 4, 6, 2}, {1, 3, 7, 5}};
  for (const auto& f : kFaces) {
    nxPolygon3D* const p = set->NewPolygon(nullptr);
    for (const int v : f) p->AddVertex(v);
  }
  return set;
}

// Any rotation, somewhere over the field, up to two and a half units off its surface: about half
// of them touch it.
std::vector<nxCollisionPlacement> Placements() {
  std::mt19937 rng(5);
  std::normal_distribution<float> normal;
  std::uniform_real_distribution<float> angle(0, 6.2831853f), x(1, kColumns - 1), z(1, kRows - 1),
      lift(-2.5f, 2.5f);
  std::vector<nxCollisionPlacement> out;
  for (int i = 0; i < kPlacements; i++) {
    nxVec3 u(normal(rng), normal(rng), normal(rng));
    u = u.Unit();
    const float a = angle(rng), c = std::cos(a), s = std::sin(a), k = 1 - c;
    const float px = x(rng), pz = z(rng), py = Height(px, pz) + lift(rng);
    out.push_back({{{c + u.x * u.x * k, u.x * u.y * k - u.z * s, u.x * u.z * k + u.y * s},
                    {u.y * u.x * k + u.z * s, c + u.y * u.y * k, u.y * u.z * k - u.x * s},
                    {u.z * u.x * k - u.y * s, u.z * u.y * k + u.x * s, c + u.z * u.z * k}},
                   {px, py, pz}});
  }
  return out;
}

// Every triangle of the box, placed, against every triangle of the field; with firstOnly the
// search stops at the first touching pair. Returns the number of touching pairs found.
int BruteForce(const nxCollisionModel& box, const nxCollisionModel& field,
               const nxCollisionPlacement& p, const bool firstOnly) {
  int pairs = 0;
  for (int i = 0; i < box.GetTriangleCount(); i++) {
    const nxCollisionTriangle& t = box.GetTriangles()[i];
    float moved[3][3];
    const float* const corners[3] = {t.p, t.q, t.r};
    for (int c = 0; c < 3; c++)
      for (int r = 0; r < 3; r++)
        moved[c][r] = p.matrix[r][0] * corners[c][0] + p.matrix[r][1] * corners[c][1] +
                      p.matrix[r][2] * corners[c][2] + p.origin[r];
    for (int j = 0; j < field.GetTriangleCount(); j++) {
      const nxCollisionTriangle& u = field.GetTriangles()[j];
      if (TriTriIntersect(moved[0], moved[1], moved[2], u.p, u.q, u.r)) {
        pairs++;
        if (firstOnly) return pairs;
      }
    }
  }
  return pairs;
}

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

template <typename F>
double Seconds(F&& f) {
  const auto start = std::chrono::steady_clock::now();
  f();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// One pass over the placements per iteration. Counters: the median query time through the trees
// and by brute force (microseconds), their ratio, the placements that touch (with the medians
// over those alone), and the placements where the two verdicts differ.
void Query(benchmark::State& state) {
  const bool firstContact = state.range(0) != 0;
  const auto fieldSet = HeightField();
  const auto boxSet = Box();
  nxMeshCollider field(fieldSet.get()), box(boxSet.get());
  const std::vector<nxCollisionPlacement> placements = Placements();
  std::vector<double> tree, brute, treeTouching, bruteTouching;
  int touching = 0, differ = 0;
  nxCollisionContext collisions;
  for (auto _ : state) {
    tree.clear();
    brute.clear();
    treeTouching.clear();
    bruteTouching.clear();
    touching = differ = 0;
    for (const nxCollisionPlacement& p : placements) {
      collisions.FirstContact = firstContact;
      nxMeshCollider::CollideReset(collisions);
      int verdict = 0, pairs = 0;
      tree.push_back(Seconds(
          [&] { verdict = nxMeshCollider::Collide(collisions, &box, &field, &p, nullptr); }));
      brute.push_back(Seconds(
          [&] { pairs = BruteForce(*box.GetModel(), *field.GetModel(), p, firstContact); }));
      if (verdict) {
        treeTouching.push_back(tree.back());
        bruteTouching.push_back(brute.back());
      }
      touching += verdict;
      differ += verdict != (pairs > 0);
    }
  }
  state.counters["tree_us"] = Median(tree) * 1e6;
  state.counters["brute_us"] = Median(brute) * 1e6;
  state.counters["speedup"] = Median(brute) / Median(tree);
  state.counters["touching"] = touching;
  // The same over the placements that touch, where a first-contact search ends early.
  if (touching > 0) {
    state.counters["tree_touching_us"] = Median(treeTouching) * 1e6;
    state.counters["brute_touching_us"] = Median(bruteTouching) * 1e6;
  }
  state.counters["differ"] = differ;
}

// The collider of the 10,000-triangle height field: its triangles and its box tree.
void Build(benchmark::State& state) {
  const auto fieldSet = HeightField();
  int boxes = 0;
  for (auto _ : state) {
    nxMeshCollider field(fieldSet.get());
    boxes = field.GetModel()->GetUsedBoxCount();
    benchmark::DoNotOptimize(boxes);
  }
  state.counters["boxes"] = boxes;
}

BENCHMARK(Query)
    ->ArgName("first_contact")
    ->Arg(1)
    ->Arg(0)
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(Build)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
