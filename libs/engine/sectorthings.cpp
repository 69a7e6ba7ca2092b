// The sector's things: its thing list, the static thing with its tree, the drawing of things
// and the things a light frustum reaches.
#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

#include "engine/boxpoly.h"
#include "engine/bsptree.h"
#include "engine/globals.h"
#include "engine/polygon.h"
#include "engine/renderview.h"
#include "engine/screenpoly.h"
#include "engine/sector.h"
#include "engine/shine.h"
#include "engine/thing.h"
#include "util/nameobject.h"

namespace {

// At most this many fogged things of a sector are drawn.
const int kMaxFoggedThings = 100;

const char* const kStaticName = "__static__";

struct CBufferWalk {
  nxPolygonSet* set;
  nxRenderView* view;
  nxPolygon2DStack* stack;
};

// Stops the walk (a non-null result) once the coverage buffer is full.
void* InsertNode(void*, nxSplittablePolygon** polygons, const int count, void* data) {
  CBufferWalk* const walk = static_cast<CBufferWalk*>(data);
  return walk->set->DrawWithCBuffer(polygons, count, walk->view, walk->stack) ? walk : nullptr;
}

}  // namespace

void nxSector::AddThing(nxThing* thing) {
  if (!thing || thing->GetListSector()) return;
  thing->SetNext(std::move(firstThing));
  thing->SetListSector(this);
  firstThing.reset(thing);
}

std::unique_ptr<nxThing> nxSector::Unlink(nxThing* previous, nxThing* thing) {
  std::unique_ptr<nxPolygonSet> rest = thing->TakeNext();
  std::unique_ptr<nxThing> taken;
  if (previous) {
    taken.reset(static_cast<nxThing*>(previous->TakeNext().release()));
    previous->SetNext(std::move(rest));
  } else {
    taken = std::move(firstThing);
    firstThing.reset(static_cast<nxThing*>(rest.release()));
  }
  taken->SetListSector(nullptr);
  return taken;
}

bool nxSector::RemoveThing(nxThing* thing) {
  if (!thing || thing->GetListSector() != this) return false;
  nxThing* previous = nullptr;
  nxThing* t = firstThing.get();
  while (t && t != thing) {
    previous = t;
    t = t->GetNextThing();
  }
  if (!t) return false;
  // The caller owns the thing from now on.
  Unlink(previous, thing).release();
  if (thing == staticThing) {
    staticThing = nullptr;
    staticTree.reset();
  }
  return true;
}

nxThing* nxSector::FindThing(const char* name) const {
  if (!name) return nullptr;
  for (nxThing* t = firstThing.get(); t; t = t->GetNextThing()) {
    const char* const n = t->GetName();
    if (n && strcmp(n, name) == 0) return t;
  }
  return nullptr;
}

void nxSector::UseStaticTree(const int mode) {
  bspTree.reset();
  staticTree.reset();
  if (!staticThing) {
    auto made = std::make_unique<nxThing>();
    staticThing = made.get();
    nxNameObject::AddName(staticThing, kStaticName);
    staticThing->SetSector(this);
    // Many things may merge: their vertices are matched through a grid.
    staticThing->UseVertexGrid(true);
    nxThing* previous = nullptr;
    for (nxThing* t = firstThing.get(); t;) {
      nxThing* const following = t->GetNextThing();
      if (t->CanBeStatic()) {
        staticThing->Merge(t);
        Unlink(previous, t);  // and deleted
      } else {
        previous = t;
      }
      t = following;
    }
    staticThing->UseVertexGrid(false);
    AddThing(made.release());
    staticThing->CreateBoundingBox();
  }
  staticTree.reset(staticThing->BuildTree(mode));
}

void nxSector::DrawStaticTree(nxRenderView* view, nxPolygon2DStack* stack,
                              std::vector<nxSprite3D*>& visible) {
  // A box face that the walk reaches while the coverage buffer still has room for it marks its
  // sprite visible; sprites behind the crates of the static thing stay unmarked.
  std::unique_ptr<nxSpriteBoxPass> pass;
  if (!sprites.empty()) pass.reset(new nxSpriteBoxPass(sprites, staticTree.get(), view));
  staticThing->TransformToCamera(*view, view->GetFrameStamp());
  CBufferWalk walk{staticThing, view, stack};
  staticTree->Front2Back(view->GetOrigin(), InsertNode, &walk);
  if (pass) pass->Finish(visible);
}

void nxSector::DrawThingList(nxRenderView* view) {
  std::vector<nxThing*> fogged;
  for (nxThing* t = firstThing.get(); t; t = t->GetNextThing()) {
    if (t == staticThing) continue;
    if (t->HasFog()) {
      if (int(fogged.size()) < kMaxFoggedThings) fogged.push_back(t);
    } else if (staticThing) {
      t->Draw(view, true);
    }
  }
  std::stable_sort(fogged.begin(), fogged.end(), [view](nxThing* a, nxThing* b) {
    return a->GetDepth(*view) < b->GetDepth(*view);
  });
  for (nxThing* t : fogged) t->DrawFogged(view);
  if (staticThing) return;
  for (nxThing* t = firstThing.get(); t; t = t->GetNextThing())
    if (!t->HasFog()) t->Draw(view, true);
}

std::vector<nxThing*> nxSector::ThingsInFrustum(const nxShineContext& context) const {
  std::vector<nxThing*> found;
  const nxFrustrum* const frustum = context.frustum;
  if (!frustum) return found;
  const nxVec3& apex = frustum->GetOrigin();
  const int n = frustum->GetNumVertices();
  const nxVec3* const v = frustum->GetVertices();
  const nxPlane3* const back = frustum->GetBackPlane();
  for (nxThing* t = firstThing.get(); t; t = t->GetNextThing()) {
    const int* const box = t->GetBoundingBox();
    if (frustum->IsInfinite() || (n == 0 && !back)) {
      found.push_back(t);
      continue;
    }
    if (!box) {
      nxEnginePrintf(kMsgWarning, "Bounding box for thing not found!\n");
      found.push_back(t);
      continue;
    }
    nxVec3 corners[8];
    for (int i = 0; i < 8; i++) corners[i] = t->Vwor(box[i]) - apex;
    bool outside = false;
    // A side plane runs through the apex and two neighbouring outline vertices; a mirrored
    // outline runs the other way round.
    for (int i = 0; i < n && !outside; i++) {
      nxVec3 normal = v[i] % v[i == 0 ? n - 1 : i - 1];
      if (frustum->IsMirrored()) normal = -normal;
      int out = 0;
      for (const nxVec3& c : corners) out += c * normal < 0;
      outside = out == 8;
    }
    if (!outside && back) {
      int out = 0;
      for (const nxVec3& c : corners) out += back->Classify(c) > 0;
      outside = out == 8;
    }
    if (!outside) found.push_back(t);
  }
  return found;
}
