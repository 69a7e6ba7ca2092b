#include "engine/bsptree.h"

#include <cstdlib>
#include <utility>
#include <vector>

#include "engine/polyset.h"
#include "engine/splittable.h"
#include "geom/plane3.h"

// ---------------------------------------------------------------------------------------------
// Nodes

nxPolygonBspNode::~nxPolygonBspNode() = default;

void nxPolygonBspNode::AddPolygon(nxSplittablePolygon* polygon) {
  if (count >= capacity) {
    const int grown = capacity == 0 ? 3 : capacity + 2;
    std::unique_ptr<nxSplittablePolygon*[]> bigger(new nxSplittablePolygon*[grown]);
    for (int i = 0; i < count; i++) bigger[i] = polygons[i];
    polygons = std::move(bigger);
    capacity = grown;
  }
  polygons[count++] = polygon;
}

// ---------------------------------------------------------------------------------------------
// Splitter choice

namespace {

// The number of draws of the random sampling modes.
int SampleSize(const int n) { return n < 20 ? n : 20; }

// The exhaustive modes weigh every candidate against every polygon up to this many polygons.
// Above it they weigh kCandidates candidates against kTested polygons, both spread at a fixed
// stride over the list: a node then costs no more than an exhaustive search of kExhaustive
// polygons, so a sector of thousands of polygons builds in a blink instead of minutes, and the
// same list always gives the same tree.
const int kExhaustive = 64;
const int kCandidates = 16;
const int kTested = 256;

// The positions a search looks at: all of a short list, an evenly spread sample of a long one.
struct Spread {
  int count, picks;
  Spread(const int n, const int limit)
      : count(n), picks(n <= kExhaustive || n <= limit ? n : limit) {}
  int operator[](const int k) const {
    return static_cast<int>(static_cast<long long>(k) * count / picks);
  }
};

// Front, back and split counts of the polygons against the candidate, over the tested spread or
// over randomly drawn polygons.
void Balance(nxSplittablePolygon* candidate, nxSplittablePolygon** polygons, const int count,
             const bool random, int& balance, int& splits) {
  int front = 0, back = 0;
  splits = 0;
  const Spread tested(count, kTested);
  const int n = random ? SampleSize(count) : tested.picks;
  for (int j = 0; j < n; j++) {
    nxSplittablePolygon* const p = polygons[random ? std::rand() % count : tested[j]];
    switch (p->Classify(candidate)) {
    case kPolyFront: front++; break;
    case kPolyBack: back++; break;
    case kPolySplit: splits++; break;
    default: break;
    }
  }
  balance = front > back ? front - back : back - front;
}

}  // namespace

int nxPolygonBspTree::SelectSplitter(nxSplittablePolygon** polygons, const int count,
                                     const int mode) {
  if (count <= 0) return -1;
  const Spread candidates(count, kCandidates);
  const Spread tested(count, kTested);
  switch (mode) {
  case kBspMinimizeSplits: {
    int best = -1, least = 32767;
    for (int c = 0; c < candidates.picks; c++) {
      const int i = candidates[c];
      int splits = 0;
      for (int t = 0; t < tested.picks; t++)
        if (polygons[tested[t]]->Classify(polygons[i]) == kPolySplit) splits++;
      if (splits < least) {
        least = splits;
        best = i;
        // No later candidate can split fewer, and the first of the least is kept: a convex set,
        // which no candidate splits, then costs one candidate per node instead of sixteen.
        if (least == 0) break;
      }
    }
    return best;
  }
  case kBspMostOnSplitter: {
    int best = -1, most = 0;
    for (int c = 0; c < candidates.picks; c++) {
      const int i = candidates[c];
      int same = 1;
      for (int t = 0; t < tested.picks; t++) {
        const int j = tested[t];
        if (j > i && polygons[i]->SamePlane(polygons[j])) same++;
      }
      if (same > most) {
        most = same;
        best = i;
      }
    }
    return best;
  }
  case kBspRandom: return std::rand() % count;
  case kBspAlmostMinimizeSplits: {
    const int samples = SampleSize(count);
    int best = -1, least = 32767;
    for (int c = 0; c < samples; c++) {
      const int i = std::rand() % count;
      int splits = 0;
      for (int j = 0; j < samples; j++)
        if (polygons[std::rand() % count]->Classify(polygons[i]) == kPolySplit) splits++;
      if (splits < least) {
        least = splits;
        best = i;
      }
    }
    return best;
  }
  case kBspBalanced:
  case kBspAlmostBalanced: {
    const bool random = mode == kBspAlmostBalanced;
    const int n = random ? SampleSize(count) : candidates.picks;
    int best = -1, bestBalance = 0, bestSplits = 0;
    for (int c = 0; c < n; c++) {
      const int i = random ? std::rand() % count : candidates[c];
      int balance, splits;
      Balance(polygons[i], polygons, count, random, balance, splits);
      if (best < 0 || balance < bestBalance || (balance == bestBalance && splits < bestSplits)) {
        best = i;
        bestBalance = balance;
        bestSplits = splits;
      }
    }
    return best;
  }
  default: return -1;
  }
}

// ---------------------------------------------------------------------------------------------
// Building and adding

nxPolygonBspTree::nxPolygonBspTree(void* c, nxSplittablePolygon** polygons, const int count,
                                   const int mode)
    : root(std::make_unique<nxPolygonBspNode>()), container(c) {
  if (count > 0) Build(root.get(), PolygonList(polygons, polygons + count), mode);
}

nxPolygonBspTree::nxPolygonBspTree(nxPolygonContainer* c, const int mode)
    : root(std::make_unique<nxPolygonBspNode>()), container(c) {
  const int count = c ? c->GetCount() : 0;
  if (count > 0) {
    PolygonList copy(count);
    for (int i = 0; i < count; i++) copy[i] = c->GetPolygon(i);
    Build(root.get(), std::move(copy), mode);
  }
}

nxPolygonBspTree::~nxPolygonBspTree() = default;

void nxPolygonBspTree::Distribute(nxPolygonBspNode* node, nxSplittablePolygon* splitter,
                                  const PolygonList& polygons, const bool added,
                                  PolygonList& frontList, PolygonList& backList) {
  const nxPlane3 plane = *splitter->GetPlane();
  for (nxSplittablePolygon* const p : polygons) {
    // The splitter always stays in its node, so every node holds a polygon and each level
    // takes at least one polygon out of the lists.
    switch (p == splitter ? kPolySamePlane : p->Classify(splitter)) {
    case kPolySamePlane:
      if (added && node->firstAdded == -1) node->firstAdded = node->count;
      node->AddPolygon(p);
      break;
    case kPolyFront: frontList.push_back(p); break;
    case kPolyBack: backList.push_back(p); break;
    default: {
      nxSplittablePolygon* frontPart = nullptr;
      nxSplittablePolygon* backPart = nullptr;
      p->SplitWithPlane(&frontPart, &backPart, plane.a, plane.b, plane.c, plane.d);
      if (frontPart) frontList.push_back(frontPart);
      if (backPart) backList.push_back(backPart);
      break;
    }
    }
  }
}

void nxPolygonBspTree::Build(nxPolygonBspNode* node, PolygonList polygons, const int mode) {
  // Node by node in the order of a recursion (a node, its front, then its back), with the lists
  // still to build on a stack of their own: a convex set makes a chain as long as itself, which
  // a recursion would follow thousands of calls deep.
  struct Pending {
    nxPolygonBspNode* node;
    PolygonList polygons;
  };
  std::vector<Pending> pending;
  pending.push_back({node, std::move(polygons)});
  while (!pending.empty()) {
    nxPolygonBspNode* const at = pending.back().node;
    PolygonList list = std::move(pending.back().polygons);
    pending.pop_back();
    int index = SelectSplitter(list.data(), static_cast<int>(list.size()), mode);
    if (index < 0) index = 0;
    PolygonList frontList, backList;
    Distribute(at, list[index], list, false, frontList, backList);
    // Every polygon is in a list now; this one goes before its children are built.
    PolygonList().swap(list);
    if (!backList.empty()) {
      at->back = std::make_unique<nxPolygonBspNode>();
      pending.push_back({at->back.get(), std::move(backList)});
    }
    if (!frontList.empty()) {
      at->front = std::make_unique<nxPolygonBspNode>();
      pending.push_back({at->front.get(), std::move(frontList)});
    }
  }
}

void nxPolygonBspTree::Add(nxSplittablePolygon** polygons, const int count, const int mode) {
  if (count > 0) Add(root.get(), PolygonList(polygons, polygons + count), mode);
}

void nxPolygonBspTree::Add(nxPolygonBspNode* node, PolygonList polygons, const int mode) {
  nxSplittablePolygon* splitter;
  if (node->count > 0) {
    splitter = node->polygons[0];
  } else {
    const int index = SelectSplitter(polygons.data(), static_cast<int>(polygons.size()), mode);
    splitter = polygons[index < 0 ? 0 : index];
  }
  PolygonList frontList, backList;
  Distribute(node, splitter, polygons, true, frontList, backList);
  PolygonList().swap(polygons);
  if (!frontList.empty()) {
    if (!node->front) node->front = std::make_unique<nxPolygonBspNode>();
    Add(node->front.get(), std::move(frontList), mode);
  }
  if (!backList.empty()) {
    if (!node->back) node->back = std::make_unique<nxPolygonBspNode>();
    Add(node->back.get(), std::move(backList), mode);
  }
}

void nxPolygonBspTree::RemoveAdded() { RemoveAdded(root.get()); }

void nxPolygonBspTree::RemoveAdded(nxPolygonBspNode* node) {
  if (node->firstAdded != -1) {
    node->count = node->firstAdded;
    node->firstAdded = -1;
  }
  if (node->front) {
    RemoveAdded(node->front.get());
    if (node->front->count == 0) node->front.reset();
  }
  if (node->back) {
    RemoveAdded(node->back.get());
    if (node->back->count == 0) node->back.reset();
  }
}

// ---------------------------------------------------------------------------------------------
// Walks

void* nxPolygonBspTree::Back2Front(const nxVec3& position, nxBspCallback callback, void* data) {
  return Back2Front(root.get(), position, callback, data);
}

void* nxPolygonBspTree::Front2Back(const nxVec3& position, nxBspCallback callback, void* data) {
  return Front2Back(root.get(), position, callback, data);
}

void* nxPolygonBspTree::Back2Front(nxPolygonBspNode* node, const nxVec3& position,
                                   nxBspCallback callback, void* data) {
  if (node->count == 0) {
    // Only an empty tree's root holds no polygons.
    return nullptr;
  }
  const bool inFront = node->polygons[0]->GetPlane()->Classify(position) <= 0;
  nxPolygonBspNode* const farSide = inFront ? node->back.get() : node->front.get();
  nxPolygonBspNode* const nearSide = inFront ? node->front.get() : node->back.get();
  if (farSide)
    if (void* r = Back2Front(farSide, position, callback, data)) return r;
  if (void* r = callback(container, node->polygons.get(), node->count, data)) return r;
  if (nearSide)
    if (void* r = Back2Front(nearSide, position, callback, data)) return r;
  return nullptr;
}

void* nxPolygonBspTree::Front2Back(nxPolygonBspNode* node, const nxVec3& position,
                                   nxBspCallback callback, void* data) {
  if (node->count == 0) return nullptr;
  const bool inFront = node->polygons[0]->GetPlane()->Classify(position) <= 0;
  nxPolygonBspNode* const nearSide = inFront ? node->front.get() : node->back.get();
  nxPolygonBspNode* const farSide = inFront ? node->back.get() : node->front.get();
  if (nearSide)
    if (void* r = Front2Back(nearSide, position, callback, data)) return r;
  if (void* r = callback(container, node->polygons.get(), node->count, data)) return r;
  if (farSide)
    if (void* r = Front2Back(farSide, position, callback, data)) return r;
  return nullptr;
}
