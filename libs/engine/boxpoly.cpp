/*
 * Finds which sprites can be seen by testing the faces of their bounding boxes instead of the
 * sprites themselves. A pass puts the box faces of its sprites into one list, lets the BSP tree
 * sort and split them, then computes camera positions for all corners. Each visibility test clips
 * and projects one face, checks it against the clip buffer and marks the face's sprite on success.
 * Finish takes the faces out of the tree and collects the marked sprites. Faces hold only indices,
 * which are valid in both the world and the camera vertex lists.
 */
#include "engine/boxpoly.h"

#include <cmath>
#include <memory>

#include "engine/bsptree.h"
#include "engine/cbuffer.h"
#include "engine/renderview.h"
#include "engine/screenpoly.h"
#include "engine/sprite.h"
#include "geom/math3d.h"
#include "geom/polygon2d.h"
#include "geom/transform.h"
#include "system/iface/drawrecords.h"

namespace {

float Snap(const float value, const float limit) { return std::fabs(value) < limit ? 0 : value; }

// Carries the face's world plane and the camera through the untyped data pointer of the
// ProjectOutline callback.
struct BoxPlane {
  const nxPlane3* plane;
  const nxReversibleTransform* camera;
};

// The plane has one normal everywhere, so the point passed in is not needed: the answer is the x
// and y part of the normal in camera space.
bool BoxPlaneDirection(void* data, const nxVec3&, float& a, float& b) {
  const BoxPlane* const p = static_cast<const BoxPlane*>(data);
  const nxPlane3 c = p->camera->PlaneOther2This(*p->plane);
  a = c.a;
  b = c.b;
  return true;
}

// The corner of the box for bits 1 (x), 2 (y) and 4 (z) set: the maximum on that axis.
nxVec3 Corner(const nxVec3& min, const nxVec3& max, const int bits) {
  return nxVec3(bits & 1 ? max.x : min.x, bits & 2 ? max.y : min.y, bits & 4 ? max.z : min.z);
}

// Moves the viewer into the sprite's own space, where the box is aligned to the axes and six
// comparisons are enough. A viewer exactly on a side counts as inside.
bool ViewerInsideBox(nxSprite3D* sprite, const nxVec3& viewer) {
  nxSpriteFrame* const frame = sprite->GetCurrentFrame();
  if (!frame) return false;
  nxVec3 min, max;
  sprite->GetBoundingBox(min, max);
  const nxVec3 p = sprite->GetInverseOrientation() * (viewer - sprite->GetPosition());
  return p.x >= min.x && p.x <= max.x && p.y >= min.y && p.y <= max.y && p.z >= min.z &&
         p.z <= max.z;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Faces

nxObjectBoxPolygon::nxObjectBoxPolygon() = default;

nxObjectBoxPolygon::~nxObjectBoxPolygon() = default;

// A transform that scales would leave a normal of another length, and the fixed tolerances in
// SamePlane and SplitWithPlane expect distances in world units. Dividing d as well keeps the plane
// where it is; a zero normal is left alone.
void nxObjectBoxPolygon::TransformPlane(const nxTransform& transform) {
  plane = transform.PlaneOther2This(plane);
  const float length = plane.Normal().Norm();
  if (length != 0) {
    plane.a /= length;
    plane.b /= length;
    plane.c /= length;
    plane.d /= length;
  }
}

// Compares the coefficients directly, so both planes must have unit normals. Two planes in the
// same place that face opposite ways do not match.
bool nxObjectBoxPolygon::SamePlane(nxSplittablePolygon* other) {
  const nxPlane3* const p = other->GetPlane();
  if (p == &plane) return true;
  return std::fabs(p->a - plane.a) < 0.001f && std::fabs(p->b - plane.b) < 0.001f &&
         std::fabs(p->c - plane.c) < 0.001f && std::fabs(p->d - plane.d) < 0.001f;
}

// The positive side of the splitter is called back, the other side front. Corners on the plane
// decide nothing: distances 0, 0, 2, 2 give kPolyBack, and a face with all corners at 0 gives
// kPolyFront.
int nxObjectBoxPolygon::Classify(nxSplittablePolygon* splitter) {
  if (SamePlane(splitter)) return kPolySamePlane;
  const nxPlane3& p = *splitter->GetPlane();
  bool positive = false, negative = false;
  for (int i = 0; i < indices.GetNumIndices(); i++) {
    const float v = Snap(p.Classify(list->GetVertices().GetVertex(indices.GetIndex(i))), 1e-6f);
    if (v > 0) positive = true;
    else if (v < 0) negative = true;
  }
  if (!positive) return kPolyFront;
  return negative ? kPolySplit : kPolyBack;
}

// Cuts the face into a front part (distances up to 0) and a back part (from 0 up). The list owns
// the new parts, so the pointers handed out are borrowed, and this face itself is left unchanged.
void nxObjectBoxPolygon::SplitWithPlane(nxSplittablePolygon** front, nxSplittablePolygon** back,
                                        const float a, const float b, const float c,
                                        const float d) {
  const nxPlane3 splitter(a, b, c, d);
  std::unique_ptr<nxObjectBoxPolygon> parts[2] = {std::make_unique<nxObjectBoxPolygon>(),
                                                  std::make_unique<nxObjectBoxPolygon>()};
  for (const std::unique_ptr<nxObjectBoxPolygon>& part : parts) {
    part->plane = plane;
    // Both parts keep the object, so seeing either one is enough to mark it.
    part->object = object;
  }
  nxVertexList3D& world = list->GetVertices();
  const int n = indices.GetNumIndices();
  for (int k = 0; k < n; k++) {
    // Vertices are appended as the walk goes: read them by index, never keep a reference.
    const int pi = indices.GetIndex(k == 0 ? n - 1 : k - 1);
    const int ci = indices.GetIndex(k);
    const nxVec3 prev = world.GetVertex(pi);
    const nxVec3 cur = world.GetVertex(ci);
    // This tolerance is wider than the one in Classify. A face with two corners at 0.0005 and two
    // at -5 is a split there, but here the first two lie on the plane and go to both parts. The
    // back part then has only two corners and comes out as null, so a caller must expect a missing
    // part.
    const float dPrev = Snap(splitter.Classify(prev), 0.001f);
    const float dCur = Snap(splitter.Classify(cur), 0.001f);
    if ((dCur > 0 && dPrev < 0) || (dCur < 0 && dPrev > 0)) {
      const nxVec3 edge = cur - prev;
      // The fraction of the way from prev to cur: distances -1 and 3 give 1 / 4 = 0.25. The signs
      // are strictly opposite here, so the divisor is not zero.
      const float t = -splitter.Classify(prev) / (splitter.Normal() * edge);
      const int at = world.AddVertexSmart(prev + t * edge);
      parts[0]->indices.AddIndex(at);
      parts[1]->indices.AddIndex(at);
    }
    if (dCur <= 0) parts[0]->indices.AddIndex(ci);
    if (dCur >= 0) parts[1]->indices.AddIndex(ci);
  }
  nxSplittablePolygon** out[2] = {front, back};
  for (int i = 0; i < 2; i++) {
    // A part that is only an edge or a point has no area to sort or test.
    if (parts[i]->indices.GetNumIndices() < 3) {
      *out[i] = nullptr;  // and the part is deleted
    } else {
      *out[i] = parts[i].get();
      list->Add(parts[i].release());
    }
  }
}

// Works on camera space corners, so TransformToCamera must have run after the last corner was
// added. The facing test alone uses world space, for both plane and viewpoint.
bool nxObjectBoxPolygon::ClipPolyPlane(const nxPlane3* clipPlane, const nxVec3& viewpoint,
                                       nxVec3* out, int& count, const bool mirrored) {
  const int n = indices.GetNumIndices();
  nxVertexList3D& camera = list->GetCameraVertices();
  // Cutting a convex outline with one plane can add one corner, so one place in the buffer is kept
  // free for it.
  if (n > kDrawMaxVertices - 1) return false;
  bool ahead = false;
  for (int i = 0; i < n; i++)
    if (camera.GetVertex(indices.GetIndex(i)).z >= 0) ahead = true;
  if (!ahead) return false;
  // Normals point out of the box, so in an unmirrored view a positive distance means the viewer is
  // in front. For a face at x = 2 facing +x, a viewer at x = 5 gives 3 and passes, one at x = -4
  // gives -6 and is dropped. Mirroring swaps the two cases, and a viewer exactly on the plane
  // passes in both.
  const float v = plane.Classify(viewpoint);
  if ((v <= 0) != mirrored && v != 0) return false;

  for (int i = 0; i < n; i++) out[i] = camera.GetVertex(indices.GetIndex(i));
  count = n;
  if (!clipPlane) return true;
  int inside = 0;
  for (int i = 0; i < n; i++)
    if (clipPlane->Classify(out[i]) <= 1e-6f) inside++;
  if (inside == 0) return false;
  if (inside == n) return true;

  // The clipped outline is written over out, so the walk needs its own copy of the corners to read
  // from.
  nxVec3 source[kDrawMaxVertices];
  for (int i = 0; i < n; i++) source[i] = out[i];
  count = 0;
  for (int k = 0; k < n; k++) {
    const nxVec3& prev = source[k == 0 ? n - 1 : k - 1];
    const nxVec3& cur = source[k];
    const bool prevIn = clipPlane->Classify(prev) <= 1e-6f;
    const bool curIn = clipPlane->Classify(cur) <= 1e-6f;
    nxVec3 crossing;
    float t;
    // The crossing goes in before the current corner, which keeps the outline in its original
    // order.
    if (prevIn != curIn && IntersectSegmentPlane(prev, cur, clipPlane->a, clipPlane->b,
                                                 clipPlane->c, clipPlane->d, crossing, t))
      out[count++] = crossing;
    if (curIn) out[count++] = cur;
  }
  return true;
}

bool nxObjectBoxPolygon::DoPerspective(const nxReversibleTransform& camera, const nxVec3* vertices,
                                       const int count, nxPolygon2D& dest, const bool mirrored,
                                       const nxEngineOptions& options) {
  BoxPlane data{&plane, &camera};
  return ProjectOutline(vertices, count, dest, mirrored, true, BoxPlaneDirection, &data, options);
}

// One visible face is enough for the whole object, so its other faces are skipped once it is
// marked. False can therefore mean already marked as well as hidden; the mark on the object holds
// the result.
bool nxObjectBoxPolygon::TestVisible(nxRenderView* view) {
  if (!object || object->IsVisibleMark()) return false;
  // A face the clip buffer cannot hold is not worth hiding its object for.
  if (indices.GetNumIndices() > kDrawMaxVertices - 1) {
    object->SetVisibleMark(true);
    return true;
  }
  // The frame's clip buffer and screen polygon: each test projects its face before the next one
  // is clipped.
  nxFrameScratch& scratch = view->GetScratch();
  nxPolygon2D& screen = scratch.screen;
  nxVec3* const clipped = scratch.clipVertices;
  int n;
  if (!ClipPolyPlane(view->IsClipPlaneUsed() ? &view->GetClipPlane() : nullptr, view->GetOrigin(),
                     clipped, n, view->IsMirrored()) ||
      !DoPerspective(*view, clipped, n, screen, view->IsMirrored(), view->GetOptions()) ||
      (view->GetClipper() && !screen.ClipAgainst(view->GetClipper())))
    return false;
  // Without a clip buffer, a face that survived clipping and projection counts as visible.
  nxCBuffer* const cbuffer = view->GetCBuffer();
  if (cbuffer && !cbuffer->TestPolygon(screen.GetVertices(), screen.GetNumVertices())) return false;
  object->SetVisibleMark(true);
  return true;
}

// ---------------------------------------------------------------------------------------------
// List

nxObjectBoxPolygonList::nxObjectBoxPolygonList() = default;

nxObjectBoxPolygonList::~nxObjectBoxPolygonList() = default;

// Takes ownership of the face. The link back to the list is required before Classify or
// SplitWithPlane, which read the corners through it.
void nxObjectBoxPolygonList::Add(nxObjectBoxPolygon* face) {
  if (!face) return;
  polygons.PushBack(std::unique_ptr<nxObjectBoxPolygon>(face));
  face->SetList(this);
}

void nxObjectBoxPolygonList::AddPolygon(nxSplittablePolygon* polygon) {
  Add(nxObjectBoxPolygon::FromSplittable(polygon));
}

// Fills the camera list in parallel with the world list, so one index finds the same corner in
// both. Corners added later have no camera position until this runs again.
void nxObjectBoxPolygonList::TransformToCamera(const nxReversibleTransform& view) {
  const int n = world.GetNumVertices();
  camera.SetNumVertices(n);
  for (int i = 0; i < n; i++) camera.GetVertex(i) = view.Other2This(world.GetVertex(i));
}

// ---------------------------------------------------------------------------------------------
// The sprite's box

void nxSprite3D::AddBoundingBoxPolygons(nxObjectBoxPolygonList* list) {
  nxSpriteFrame* const frame = GetCurrentFrame();
  if (!list || !frame) return;
  nxVec3 min, max;
  GetBoundingBox(min, max);
  const nxVec3 position = GetPosition();
  int corner[8];
  // Each corner's number is its bit pattern, as the loops in the table below expect: corner 5 is
  // maximum x, minimum y, maximum z.
  for (int bits = 0; bits < 8; bits++)
    corner[bits] =
        list->GetVertices().AddVertexSmart(orientation * Corner(min, max, bits) + position);

  struct Face {
    int axis;     // 0 x, 1 y, 2 z
    bool atMax;   // the face on the maximum side
    int loop[4];  // corners around the face
  };
  // z = min, x = max, z = max, x = min, y = max, y = min.
  static const Face faces[6] = {{2, false, {0, 2, 3, 1}}, {0, true, {1, 3, 7, 5}},
                                {2, true, {4, 5, 7, 6}},  {0, false, {0, 4, 6, 2}},
                                {1, true, {2, 6, 7, 3}},  {1, false, {0, 1, 5, 4}}};
  const nxVec3 extent = max - min;
  const float size[3] = {extent.x, extent.y, extent.z};
  // Normals turn with the inverse transpose, which keeps them normal to the face under any
  // orientation matrix.
  const nxMat3 normals = inverse.GetTranspose();
  for (const Face& f : faces) {
    // A flat sprite's side faces have no area: they would give no plane to sort by.
    if (size[(f.axis + 1) % 3] < 1e-6f || size[(f.axis + 2) % 3] < 1e-6f) continue;
    nxVec3 outward(0, 0, 0);
    (f.axis == 0 ? outward.x : f.axis == 1 ? outward.y : outward.z) = f.atMax ? 1.0f : -1.0f;
    nxVec3 normal = normals * outward;
    const float length = normal.Norm();
    // Written this way round so that a NaN length is skipped too.
    if (!(length > 0)) continue;
    normal /= length;
    nxVertexList3D& world = list->GetVertices();
    const nxVec3 a = world.GetVertex(corner[f.loop[0]]);
    auto face = std::make_unique<nxObjectBoxPolygon>();
    // The last coefficient puts the plane through corner a: normal (1, 0, 0) and a corner at x = 2
    // give -2.
    face->SetPlane(nxPlane3(normal.x, normal.y, normal.z, -(normal * a)));
    face->SetObject(this);
    // Corners run clockwise as seen from outside, whatever the orientation mirrors.
    const nxVec3 turn = (world.GetVertex(corner[f.loop[1]]) - a) %
                        (world.GetVertex(corner[f.loop[2]]) - world.GetVertex(corner[f.loop[1]]));
    // For the z = min face the loop 0, 2, 3, 1 turns along the outward normal (0, 0, -1) and is
    // kept. An orientation that flips x turns it the other way while the normal stays, so the
    // corners are added as 1, 3, 2, 0.
    const bool reverse = turn * normal < 0;
    for (int k = 0; k < 4; k++) face->GetIndices().AddIndex(corner[f.loop[reverse ? 3 - k : k]]);
    list->Add(face.release());
  }
}

// ---------------------------------------------------------------------------------------------
// A sector's pass

nxSpriteBoxPass::nxSpriteBoxPass(const std::vector<nxSprite3D*>& all, nxPolygonBspTree* t,
                                 nxRenderView* view)
    : sprites(all), tree(t), list(std::make_unique<nxObjectBoxPolygonList>()) {
  for (nxSprite3D* const sprite : sprites) {
    // Marks left from an earlier pass must go, because TestVisible skips marked objects. A sprite
    // without a current frame adds no faces, so it stays unmarked and is not reported by Finish.
    sprite->SetVisibleMark(false);
    // From inside its box every face turns away; the sprite is all around the viewer.
    if (ViewerInsideBox(sprite, view->GetOrigin())) sprite->SetVisibleMark(true);
    else sprite->AddBoundingBoxPolygons(list.get());
  }
  const int n = list->GetCount();
  if (tree && n > 0) {
    // The pointers are copied out before sorting, since splitting appends new faces to the same
    // list.
    std::vector<nxSplittablePolygon*> faces(n);
    for (int i = 0; i < n; i++) faces[i] = list->GetPolygon(i);
    tree->Add(faces.data(), n, kBspMinimizeSplits);
  }
  // After the sort: splitting adds corners that need camera positions too.
  list->TransformToCamera(*view);
}

nxSpriteBoxPass::~nxSpriteBoxPass() { TakeOut(); }

// The tree must let go of the faces before the list deletes them, or it would keep pointers to
// freed memory. The list pointer also serves as the flag that makes a second call do nothing, as
// when the destructor runs after Finish.
void nxSpriteBoxPass::TakeOut() {
  if (!list) return;
  if (tree) tree->RemoveAdded();
  list.reset();
}

// Call this after the last visibility test, as the faces are gone afterwards. The result replaces
// the old contents of visible and keeps the order of the sector's sprites.
void nxSpriteBoxPass::Finish(std::vector<nxSprite3D*>& visible) {
  TakeOut();
  visible.clear();
  for (nxSprite3D* const sprite : sprites)
    if (sprite->IsVisibleMark()) visible.push_back(sprite);
}
