/*
 * Draws one sector and answers the beam, movement and sphere queries that pass through it. A draw
 * brings the polygons into camera space, opens the fog, draws surfaces, things, sprites and halos
 * in that order and closes the fog with the mode the opening returned. The queries test the
 * sector's own geometry and go on through the portal of a polygon they hit. Drawing and queries
 * raise the same depth counter, which bounds the recursion where portals lead back to a sector
 * already on the path.
 */
#include "engine/sector.h"

#include <cmath>
#include <memory>
#include <vector>

#include "engine/bsptree.h"
#include "engine/globals.h"
#include "engine/light.h"
#include "engine/polygon.h"
#include "engine/polyplane.h"
#include "engine/portal.h"
#include "engine/renderview.h"
#include "engine/screenpoly.h"
#include "engine/splittable.h"
#include "engine/sprite.h"
#include "engine/thing.h"
#include "geom/clipper.h"
#include "geom/polygon2d.h"
#include "system/iface/drawrecords.h"
#include "system/iface/halorenderer.h"

nxSector::nxSector() { sector = this; }

nxSector::~nxSector() {
  // One thing at a time, so that a long list does not nest its destructors.
  while (firstThing) firstThing.reset(static_cast<nxThing*>(firstThing->TakeNext().release()));
  staticTree.reset();
  // The sprites outlive the sector: they only forget it.
  for (nxSprite3D* const sprite : sprites) sprite->ForgetSector(this);
}

// A null sprite is ignored, but duplicates are not looked for: a sprite added twice is listed
// twice and takes two removals.
void nxSector::AddSprite(nxSprite3D* sprite) {
  if (sprite) sprites.push_back(sprite);
}

void nxSector::RemoveSprite(nxSprite3D* sprite) {
  // The decrement inside the condition lets the unsigned index run down to 0 and ends at once on
  // an empty list. Only the entry added last is erased, the others keep their order, and a sprite
  // that is not listed changes nothing.
  for (size_t i = sprites.size(); i-- > 0;)
    if (sprites[i] == sprite) {
      sprites.erase(sprites.begin() + i);
      return;
    }
}

void nxSector::AddLight(nxStatLight* light) {
  if (!light) return;
  lights.Push(light);
  light->SetSector(this);
}

nxStatLight* nxSector::GetLight(const int i) const {
  return static_cast<nxStatLight*>(lights.GetObject(i));
}

// The tolerance is absolute. From a coordinate of 16 upward, neighbouring floats lie about 1.9e-6
// apart, so there a match means equal values.
nxStatLight* nxSector::FindLight(const float x, const float y, const float z,
                                 const float radius) const {
  for (int i = 0; i < lights.Length(); i++) {
    nxStatLight* const l = GetLight(i);
    const nxVec3& c = l->GetCenter();
    if (std::fabs(c.x - x) < 1e-6f && std::fabs(c.y - y) < 1e-6f && std::fabs(c.z - z) < 1e-6f &&
        std::fabs(l->GetRadius() - radius) < 1e-6f)
      return l;
  }
  return nullptr;
}

nxStatLight* nxSector::FindLightIn(const nxNamedObjVector& sectors, const float x, const float y,
                                   const float z, const float radius) {
  for (int i = sectors.Length() - 1; i >= 0; i--) {
    nxObject* const object = sectors.GetObject(i);
    // The type test has to come before the cast, because the list may hold other kinds of named
    // objects.
    if (!object || !object->GetType().IsA(nxSector::Type())) continue;
    if (nxStatLight* const light = static_cast<nxSector*>(object)->FindLight(x, y, z, radius))
      return light;
  }
  return nullptr;
}

void nxSector::Prepare(const nxEngineOptions& options) {
  for (nxPolygon3D* p : polygons.Items()) p->CreateLightmaps(options);
  for (nxThing* t = firstThing.get(); t; t = t->GetNextThing()) t->Prepare(options);
}

// ---------------------------------------------------------------------------------------------
// Drawing

namespace {

struct NodeDraw {
  nxPolygonSet* set;
  nxRenderView* view;
};

// Tree callback that draws the polygons of one node. The set in data does the drawing, so the same
// function serves the sector's own tree and that of the static thing.
void* DrawNode(void*, nxSplittablePolygon** polygons, const int count, void* data) {
  NodeDraw* const d = static_cast<NodeDraw*>(data);
  // Each node gets its own list: a portal drawn from it may walk this tree again.
  std::vector<nxPolygon3D*> list(count);
  for (int i = 0; i < count; i++) list[i] = nxPolygon3D::FromSplittable(polygons[i]);
  d->set->DrawPolygons(list.data(), count, d->view, false);
  return nullptr;
}

}  // namespace

// The result tells EndFog what there is to close: 0 for nothing, 2 for a volume put at the head of
// the view's list, any other value for a fog object opened in the driver. With a callback no fog
// is opened, whatever the sector's settings.
int nxSector::BeginFog(nxRenderView* view) {
  if (view->GetCallback()) {
    view->GetCallback()(view, kCallbackSector, this);
    return 0;
  }
  nxDriver3D* const g3d = view->GetDriver3D();
  if (!fog.enabled || !g3d) return 0;
  // Stays 0, meaning no fog, if the driver does not fill it in.
  int mode = 0;
  g3d->GetFogMode(&mode);
  if (mode == 2) {
    nxFogVolume* const volume = new nxFogVolume;
    volume->next = view->GetFirstFog();
    volume->exitPlane = nxPlane3(0, 0, 1, 0);
    if (nxPolygon3D* const portal = view->GetPortalPolygon()) {
      const nxPlane3& p = portal->GetPlane()->CameraPlane();
      // Negating all four coefficients keeps the same plane but swaps its sides: (1, 0, 0, -5) and
      // (-1, 0, 0, 5) both describe x = 5, while a point at x = 7 gives 2 with the first and -2
      // with the second.
      volume->entryPlane = nxPlane3(-p.a, -p.b, -p.c, -p.d);
      volume->useEntryPlane = true;
    } else {
      volume->entryPlane = nxPlane3(0, 0, 1, 0);
      volume->useEntryPlane = false;
    }
    // The volume points at the sector's own fog settings, so it must be off the list before the
    // sector goes away.
    volume->fog = &fog;
    view->SetFirstFog(volume);
    view->SetAddedFogInfo(true);
  } else if (mode != 0) {
    g3d->OpenFogObject(GetID(), &fog);
  }
  return mode;
}

void nxSector::EndFog(nxRenderView* view, const int mode) {
  if (mode == 2) {
    // The volume is unlinked and deleted only while the view still reports it as added; with the
    // flag cleared, the list is left alone.
    if (view->AddedFogInfo()) {
      nxFogVolume* const top = view->GetFirstFog();
      view->SetFirstFog(top->next);
      view->SetAddedFogInfo(false);
      delete top;
    }
    return;
  }
  if (mode == 0) return;
  // Engine-side fog objects: the outline of what was seen of this sector closes the volume.
  nxClipper* const clipper = view->GetClipper();
  nxDriver3D* const g3d = view->GetDriver3D();
  if (!clipper || !g3d) return;
  nxFogRecord& record = view->GetScratch().fog;
  int n = clipper->GetNumVertices();
  // Keeps the writes below inside the record's fixed vertex array; corners past the limit are left
  // out.
  if (n > kDrawMaxVertices) n = kDrawMaxVertices;
  record.numVertices = n;
  const bool cameraSector = view->GetSector() == this;
  // Turns the winding of the outline round: with 4 corners, corner 0 goes to slot 3 and corner 1
  // to slot 2. The two conditions do not cancel out, so a mirrored view of the camera's own sector
  // is reversed once.
  const bool reverse = cameraSector || view->IsMirrored();
  for (int i = 0; i < n; i++) {
    const nxVec2 v = clipper->GetVertex(i);
    nxDrawVertex& out = record.vertices[reverse ? n - 1 - i : i];
    out.sx = v.x;
    out.sy = v.y;
  }
  // The camera stands inside its own sector, so only the screen corners are passed on. For another
  // sector the view's clip plane, with its sides swapped, goes along.
  if (cameraSector) {
    g3d->DrawFogPolygon(GetID(), &record, 2);
  } else {
    record.invAspect = view->GetOptions().InvFieldOfView;
    const nxPlane3& p = view->GetClipPlane();
    record.plane = nxDrawPlane{-p.a, -p.b, -p.c, -p.d};
    g3d->DrawFogPolygon(GetID(), &record, 0);
  }
}

bool nxSector::DrawSurfaces(nxRenderView* view, std::vector<nxSprite3D*>& visible) {
  nxPolygon3D** const list = polygons.Data();
  const int count = static_cast<int>(polygons.Size());
  const bool useStatic = staticThing && staticTree && view->GetOptions().DrawThings;
  // With a coverage buffer the polygons are entered front to back and the visible parts collected
  // on the stack, which then draws them back to front. The static polygons go in first, hence they
  // cover the sector's walls and come off the stack last.
  if (view->GetCBuffer()) {
    std::vector<nxSplittablePolygon*> splittables(count);
    for (int i = 0; i < count; i++) splittables[i] = list[i]->GetSplittable();
    const int size = count + (useStatic ? staticThing->GetNumPolygons() : 0);
    // Room for one entry per polygon, for example 12 walls and 30 static polygons give 42. The
    // minimum of 1 covers a sector without polygons.
    nxPolygon2DStack stack(size > 0 ? size : 1);
    if (useStatic) DrawStaticTree(view, &stack, visible);
    DrawWithCBuffer(splittables.data(), count, view, &stack);
    DrawStack(&stack, view);
    // True even if no sprite turned out visible; the empty list then means that none is drawn.
    // False makes the caller draw all sprites.
    return useStatic && !sprites.empty();
  }
  // Without a coverage buffer, later polygons paint over earlier ones, so the tree is walked from
  // the far side towards the view's origin. With no tree the list order decides.
  if (nxPolygonBspTree* const tree = GetBsp()) {
    NodeDraw data{this, view};
    tree->Back2Front(view->GetOrigin(), DrawNode, &data);
  } else {
    DrawPolygons(list, count, view, false);
  }
  if (useStatic) {
    // Draw has transformed only the sector's own vertices; those of the static thing must follow
    // before its nodes are drawn.
    staticThing->TransformToCamera(*view, view->GetFrameStamp());
    NodeDraw data{staticThing, view};
    staticTree->Back2Front(view->GetOrigin(), DrawNode, &data);
  }
  return false;
}

// A null list stands for all sprites of the sector, an empty one for none.
void nxSector::DrawSprites(nxRenderView* view, const std::vector<nxSprite3D*>* visible) {
  const std::vector<nxSprite3D*>& list = visible ? *visible : sprites;
  nxPolygon3D* const portal = view->GetPortalPolygon();
  nxSector* const near = portal ? portal->GetSector() : nullptr;
  // Through an opaque, plain portal of a sector wall, a sprite standing on both sides has been
  // drawn on the near side already.
  const bool seenBefore =
      near && portal->GetParent() == near && !near->HasFog() && !portal->IsTransparent() &&
      !(portal->GetPortal() &&
        (portal->GetPortal()->IsSpaceWarped() || portal->GetPortal()->IsMirror()));
  for (nxSprite3D* const sprite : list) {
    // A sprite listed in sectors A and B and seen from A through a plain opening is drawn with A
    // and skipped in B. Fog in A, or a transparent, warping or mirroring portal, makes B draw it
    // again.
    if (seenBefore) {
      bool inNear = false;
      for (int i = 0; i < sprite->GetNumSectors() && !inNear; i++)
        inNear = sprite->GetSector(i) == near;
      if (inNear) continue;
    }
    sprite->Draw(view);
  }
}

void nxSector::AddHalos(nxRenderView* view) {
  nxWorldFrame* const frame = view->GetFrame();
  nxHaloRenderer* const renderer = frame ? frame->haloRenderer : nullptr;
  if (view->GetCallback() || !renderer) return;
  for (int i = 0; i < lights.Length(); i++) {
    nxStatLight* const light = GetLight(i);
    // A light that already has a halo in this frame's list is passed over, so visiting the sector
    // again through another portal adds no second one.
    if (!light->CheckFlags(kLightHalo) || frame->HasHalo(light)) continue;
    const nxVec3 c = view->GetO2T() * (light->GetCenter() - view->GetOrigin());
    // Behind the camera, or too close to project: no halo.
    if (c.z <= 0.01f) continue;
    auto halo = std::make_unique<nxLightHalo>();
    const nxEngineOptions& options = view->GetOptions();
    halo->x = c.x * options.FieldOfView / c.z + options.FrameShiftX;
    // Halo rows count downward, hence the flip. With FieldOfView 400, shifts 320 and 240 and a
    // FrameHeight of 480, the camera point (1, 0.5, 2) lands at x = 520 and y = 479 - 340 = 139.
    halo->y = (options.FrameHeight - 1) - (c.y * options.FieldOfView / c.z + options.FrameShiftY);
    halo->z = c.z;
    halo->light = light;
    halo->red = light->GetRed();
    halo->green = light->GetGreen();
    halo->blue = light->GetBlue();
    halo->intensity = 0;
    halo->handle = nullptr;
    // If either call refuses, the unique pointer frees the halo and the light stays unmarked, so a
    // later draw can try again.
    if (renderer->TestHalo(halo.get()) == 0 &&
        renderer->CreateHalo(halo->red, halo->green, halo->blue, &halo->handle) == kOk) {
      // The light was just seen: a count of 0 would fade the new halo out in this very frame.
      if (light->GetVisibility() == 0) light->SetVisibility(1);
      light->SetHaloMark(true);
      frame->AddHalo(halo.release());
    }
  }
}

void nxSector::Draw(nxRenderView* view) {
  // Held up for the whole draw, including whatever is drawn through the portals. The limit is not
  // tested here, so it has to be applied before the call.
  drawDepth++;
  TransformToCamera(*view, view->GetFrameStamp());
  if (nxFrameStats* const stats = view->GetStats()) stats->polygonsConsidered += GetNumPolygons();
  const int fogMode = BeginFog(view);
  std::vector<nxSprite3D*> visible;
  const bool chosen = DrawSurfaces(view, visible);
  if (view->GetOptions().DrawThings) {
    DrawThingList(view);
    DrawSprites(view, chosen ? &visible : nullptr);
  }
  AddHalos(view);
  EndFog(view, fogMode);
  if (view->GetCallback()) view->GetCallback()(view, kCallbackSectorEnd, this);
  drawDepth--;
}

// ---------------------------------------------------------------------------------------------
// Beams, spheres and moving points

namespace {

// Counts a visit of the sector on a walk that follows portals, and ends it when the sector is
// already on the path more often than drawing would enter it.
class VisitGuard {
 public:
  // With a limit of 4, depths 0 to 4 are let in, which allows five nested visits; the sixth finds
  // depth 5 and is refused.
  explicit VisitGuard(nxPolygonSet* s) : set(s), entered(s->GetDrawDepth() <= kMaxDrawDepth) {
    if (entered) set->SetDrawDepth(set->GetDrawDepth() + 1);
  }
  // A refused visit never raised the depth, so it must not lower it either.
  ~VisitGuard() {
    if (entered) set->SetDrawDepth(set->GetDrawDepth() - 1);
  }
  bool Entered() const { return entered; }

 private:
  nxPolygonSet* set;
  bool entered;
};

}  // namespace

nxPolygon3D* nxSector::IntersectSegment(const nxVec3& start, const nxVec3& end, nxVec3& point,
                                        float* pr) {
  for (nxThing* t = firstThing.get(); t; t = t->GetNextThing())
    if (nxPolygon3D* const hit = t->IntersectSegment(start, end, point, pr)) return hit;
  return nxPolygonSet::IntersectSegment(start, end, point, pr);
}

nxPolygon3D* nxSector::HitBeam(const nxVec3& start, const nxVec3& end) {
  VisitGuard guard(this);
  if (!guard.Entered()) return nullptr;
  // The thing hit nearest to the start wins over any wall.
  nxPolygon3D* nearest = nullptr;
  // A squared distance: things hit 10000 units or more from the start are not taken.
  float best = 1e8f;
  for (nxThing* t = firstThing.get(); t; t = t->GetNextThing()) {
    nxVec3 at;
    nxPolygon3D* const p = t->IntersectSegment(start, end, at, nullptr);
    if (!p) continue;
    const nxVec3 d = at - start;
    const float sq = d * d;
    if (sq < best) {
      best = sq;
      nearest = p;
    }
  }
  if (nearest) return nearest;
  nxVec3 point;
  // The base class version is called by name because the sector's override would test the things a
  // second time.
  nxPolygon3D* const hit = nxPolygonSet::IntersectSegment(start, end, point, nullptr);
  if (!hit) return nullptr;
  nxPortal* const portal = hit->GetPortal();
  if (!portal) return hit;
  // A warping portal restarts the beam where it met the portal.
  return portal->HitBeam(portal->IsSpaceWarped() ? point : start, end);
}

nxSector* nxSector::FollowSegment(nxReversibleTransform& transform, nxVec3& position,
                                  bool& mirror) {
  VisitGuard guard(this);
  nxVec3 point;
  // Goes through the override, so things stop a move just as walls do. Without a hit the position
  // stays as requested.
  nxPolygon3D* const hit = IntersectSegment(transform.GetOrigin(), position, point, nullptr);
  if (!hit) return this;
  nxPortal* const portal = hit->GetPortal();
  // The guard is asked only here, so at the depth limit the segment is still tested and a portal
  // then acts like a wall.
  if (portal && guard.Entered()) {
    if (nxSector* const s = portal->FollowSegment(transform, position, mirror)) return s;
    return this;
  }
  // A wall, or a portal path that keeps coming back: the move stops there.
  position = point;
  return this;
}

namespace {

// The centre's projection on the polygon's world plane lies inside its outline.
bool ProjectionInside(nxPolygon3D* p, const nxVec3& centre, const nxPlane3& plane) {
  const int n = p->GetNumVertices();
  if (n < 3) return false;
  const nxVec3 normal = plane.Normal();
  const float nn = normal * normal;
  if (nn <= 0) return false;
  // The foot of the perpendicular from the centre. Dividing by the squared length allows normals
  // of any length: for the plane (0, 0, 2, -6) and centre (1, 1, 5), Classify gives 4, nn is 4 and
  // q becomes (1, 1, 3).
  const nxVec3 q = centre - normal * (plane.Classify(centre) / nn);
  int sign = 0;
  for (int i = 0; i < n; i++) {
    const nxVec3& a = p->Vwor(i);
    const nxVec3& b = p->Vwor(i + 1 == n ? 0 : i + 1);
    // The sign tells on which side of the edge q lies. In a convex outline an inner point has the
    // same sign for every edge, whichever way the corners run.
    const float side = ((b - a) % (q - a)) * normal;
    // A point practically on the line of an edge fits either side, so that edge has no say.
    if (std::fabs(side) < 1e-6f) continue;
    const int s = side > 0 ? 1 : -1;
    if (sign == 0) sign = s;
    else if (s != sign) return false;
  }
  return true;
}

// The polygon's distance from the centre when its plane lies within the radius and its outline
// contains the centre's projection (signed: negative on the visible side); false otherwise.
bool SphereTouches(nxPolygon3D* p, const nxVec3& centre, const float radius,
                   float& signedDistance) {
  if (p->IsSplit() || !p->GetPlane()) return false;
  const nxPlane3& plane = p->GetPlane()->WorldPlane();
  const float length = plane.Normal().Norm();
  if (length <= 0) return false;
  // Classify scales with the normal, so its length is divided out: 4 with a normal of length 2 is
  // a distance of 2. The output is not set when an earlier test fails.
  signedDistance = plane.Classify(centre) / length;
  return std::fabs(signedDistance) < radius && ProjectionInside(p, centre, plane);
}

}  // namespace

nxPolygon3D* nxSector::IntersectSphere(const nxVec3& centre, const float radius, float* distance) {
  VisitGuard guard(this);
  if (!guard.Entered()) return nullptr;
  nxPolygon3D* best = nullptr;
  // Starting at the radius means that only nearer polygons count; on equal distances the one found
  // first stays.
  float bestDistance = radius;
  for (nxPolygon3D* p : polygons.Items()) {
    float signedDistance;
    if (!SphereTouches(p, centre, radius, signedDistance)) continue;
    const float d = std::fabs(signedDistance);
    if (nxPortal* const portal = p->GetPortal()) {
      // Only a portal the centre sees leads on; its far side looks back the other way.
      if (signedDistance > 0) continue;
      // The search behind the portal gets the full radius, and its result counts only if it beats
      // the best found so far. The portal polygon itself is never returned.
      float beyond = radius;
      nxPolygon3D* const q = portal->IntersectSphere(centre, radius, &beyond);
      if (q && beyond < bestDistance) {
        best = q;
        bestDistance = beyond;
      }
    } else if (d < bestDistance) {
      best = p;
      bestDistance = d;
    }
  }
  for (nxThing* t = firstThing.get(); t; t = t->GetNextThing()) {
    float d = radius;
    nxPolygon3D* const q = t->IntersectSphere(centre, radius, &d);
    if (q && d < bestDistance) {
      best = q;
      bestDistance = d;
    }
  }
  // Without a hit the caller's distance keeps its old value.
  if (best && distance) *distance = bestDistance;
  return best;
}

// Looks at the thing's own polygons only and follows no portals, so it needs no visit guard. Both
// sides of a polygon count, since the sign of the distance is dropped.
nxPolygon3D* nxThing::IntersectSphere(const nxVec3& centre, const float radius, float* distance) {
  nxPolygon3D* best = nullptr;
  float bestDistance = radius;
  for (nxPolygon3D* p : polygons.Items()) {
    float signedDistance;
    if (!SphereTouches(p, centre, radius, signedDistance)) continue;
    const float d = std::fabs(signedDistance);
    if (d < bestDistance) {
      best = p;
      bestDistance = d;
    }
  }
  if (best && distance) *distance = bestDistance;
  return best;
}

// The lighting steps are in shinesector.cpp.
