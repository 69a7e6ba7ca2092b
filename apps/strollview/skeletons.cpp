// The skeleton demos: a tree of small prisms that sways, and a ghost with arms of prisms that
// sways and wanders, sliding along walls. Both templates are built here, without a model file.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>

#include "apps/strollview/actors.h"
#include "apps/strollview/strollview.h"
#include "apps/strollview/walker.h"
#include "demokit/collider.h"
#include "engine/sector.h"
#include "engine/skeleton.h"
#include "engine/texturelist.h"
#include "engine/world.h"
#include "system/system.h"
#include "util/nameobject.h"

// Builds branching sprites out of triangular prisms and keeps them in motion. The two Add
// functions check the texture, look the template up by name in the world and build it when absent:
// a recursion adds one prism per limb while a single running counter numbers the vertices, then
// the level of detail and the bounding box are computed. The sprite they place gets a draw
// callback that advances the swing stored on its limb states. MoveGhost is a separate step that
// moves and turns a ghost, using the collider and info object AddGhost attached.
const char* const kGhostSpriteName = "__skelghost__";

namespace {

const char* const kTreeTexture = "white.gif";
const char* const kGhostTexture = "green.gif";
const char* const kGhostTemplate = "__skelghost__\n";
// Limbs beyond this make a template nobody could draw; the skeleton code walks limbs
// recursively, so the levels are bounded as well.
const double kMaxLimbs = 20000;

// Each child sits 0.5 along its parent's axis, turned by the angles.
nxTransform LimbTransform(const float x, const float z, const float y) {
  // The angles arrive in the order x, z, y; AnimateLimbs relies on this when it passes the z sum
  // second and off_y last.
  nxMat3 rx, ry, rz;
  rx.SetRotationX(x);
  ry.SetRotationY(y);
  rz.SetRotationZ(z);
  const nxMat3 m = ry * rz * rx;
  return nxTransform(m, -(m.GetInverse() * nxVec3(0, 0.5f, 0)));
}

bool HasTexture(const char* name) {
  nxTextureList* const textures = strollviewApp->world->GetTextures();
  if (textures && textures->FindByName(name)) return true;
  SystemPrintf(kMsgConsole, "Couldn't find texture '%s' in memory!\n", name);
  return false;
}

bool SkeletonFits(const int depth, const double limbs) {
  if (depth <= kSkeletonMaxDepth && limbs <= kMaxLimbs) return true;
  SystemPrintf(kMsgConsole,
               "A skeleton of %d levels and %.0f limbs is too large (at most %d and %.0f)!\n",
               depth, limbs, kSkeletonMaxDepth, kMaxLimbs);
  return false;
}

// 1 + w + w^2 + ... + w^depth, w taken as its size (the most a random count can give).
double TreeLimbs(const int depth, const int width) {
  // A negative width asks for a random count up to its size. Taking the size in double also avoids
  // overflow for the smallest int.
  const double w = std::fabs(double(width));
  double limbs = 1, level = 1;
  // Stops once past the limit, so a huge request ends early with a partial sum: depth 5 and width
  // 200 stop at 1 + 200 + 40000 = 40201. Depth 3 and width 3 run to the end and give 40.
  for (int i = 0; i < depth && limbs <= kMaxLimbs; i++) limbs += (level *= w);
  return limbs;
}

// A new template of one frame "f" and one action "a", in the world's list.
nxSpriteTemplate* NewSkeletonTemplate(const char* name, const char* texture,
                                      nxSpriteFrame*& frame) {
  nxWorld* const world = strollviewApp->world.get();
  nxSpriteTemplate* const tmpl = new nxSpriteTemplate();
  nxNameObject::AddName(tmpl, name);
  // From here a lookup by name finds the template although it has no limbs yet, so callers check
  // the size before they come here.
  world->spriteTemplates.Push(tmpl);
  tmpl->SetTexture(world->GetTextures(), texture);
  frame = tmpl->AddFrame();
  frame->SetName("f");
  nxSpriteAction* const action = tmpl->AddAction();
  action->SetName("a");
  action->AddFrame(frame, 100);
  return tmpl;
}

// Runs after the limb recursion, once the template has its final vertices and triangles.
void FinishSkeletonTemplate(nxSpriteTemplate* tmpl, nxSkeleton* skeleton) {
  tmpl->SetSkeleton(skeleton);
  tmpl->GenerateLOD();
  tmpl->ComputeBoundingBox();
}

// The limb's six vertices (a triangle at height 0 under one at 0.45), the triangles joining its
// bottom to the parent's top (unless it is the root) and its sides. Returns its first vertex.
int BuildPrism(nxSpriteTemplate* tmpl, nxSpriteFrame* frame, nxSkeletonLimb* limb, int& counter,
               const int a, const int level, const float h) {
  // Limb and frame indices agree because counter starts at 0 with a new frame and both grow by six
  // here: the root takes 0 to 5, its first child 6 to 11.
  const int b0 = counter;
  for (int i = 0; i < 6; i++) limb->AddVertex(counter++);
  tmpl->SetVertexCount(frame->AddVertices(6));
  const struct {
    float x, y, z, u, v;
  } kCorners[6] = {{-h, 0, -h, 0, 0},          {h, 0, -h, 0.99f, 0},
                   {0, 0, h, 0, 0.99f},        {-h, 0.45f, -h, 0.99f, 0.99f},
                   {h, 0.45f, -h, 0.5f, 0.5f}, {0, 0.45f, h, 0.5f, 0}};
  for (int i = 0; i < 6; i++) {
    frame->SetVertex(b0 + i, kCorners[i].x, kCorners[i].y, kCorners[i].z);
    frame->SetTexel(b0 + i, kCorners[i].u, kCorners[i].v);
  }
  nxTriangleList& triangles = tmpl->GetTriangles();
  const int b1 = b0 + 1, b2 = b0 + 2, t0 = b0 + 3, t1 = b0 + 4, t2 = b0 + 5;
  // a is the parent's first vertex, so a + 3 to a + 5 are its top. These triangles bridge the gap
  // between that top at 0.45 and the child's origin at 0.5.
  if (level != 0) {
    triangles.AddTriangle(a + 3, a + 5, b0);
    triangles.AddTriangle(a + 5, b2, b0);
    triangles.AddTriangle(a + 4, b1, b2);
    triangles.AddTriangle(a + 5, a + 4, b2);
    triangles.AddTriangle(a + 4, b0, b1);
    triangles.AddTriangle(a + 4, a + 3, b0);
  }
  triangles.AddTriangle(b0, t2, t0);
  triangles.AddTriangle(b0, b2, t2);
  triangles.AddTriangle(b2, t1, t2);
  triangles.AddTriangle(b2, b1, t1);
  triangles.AddTriangle(b1, t0, t1);
  triangles.AddTriangle(b1, b0, t0);
  return b0;
}

nxSkeletonConnection* NewChildLimb(nxSkeletonLimb* limb) {
  nxSkeletonConnection* const child = new nxSkeletonConnection();
  limb->AddChild(child);
  // A starting pose only; AnimateLimbs sets a swung transform on the sprite's own limb state.
  child->SetTransform(LimbTransform(0.15f, 0.15f, 0));
  return child;
}

float Unit255() { return float((std::rand() >> 3) & 255) / 255; }
float Either(const float step) { return (std::rand() & 4) ? step : -step; }

void NewSwing(nxLimbSwing& s) {
  if (std::rand() & 8) {
    s.base_x = 0.4f * Unit255() - 0.2f;
    s.off_x = 0;
    s.speed_x = Either(0.005f);
    s.base_z = 1.2f * Unit255() - 0.6f;
    s.off_z = 0;
    s.speed_z = Either(0.02f);
  } else {
    s.base_z = 0.4f * Unit255() - 0.2f;
    s.off_z = 0;
    s.speed_z = Either(0.005f);
    s.base_x = 1.2f * Unit255() - 0.6f;
    s.off_x = 0;
    s.speed_x = Either(0.02f);
  }
  s.off_y = 0;
  s.speed_y = Either(0.04f);
}

// The offset takes its step and turns back once it has passed the bound.
void Oscillate(float& offset, float& speed, const float bound) {
  // The step keeps its size, so one step back brings the offset inside again and the sign does not
  // flip twice. With bound 0.3 and step 0.04 the eighth call reaches 0.32 and turns; the next
  // gives 0.28.
  offset += speed;
  if (offset > bound || offset < -bound) speed = -speed;
}

template <class Info>
void AnimateLimbs(nxSkeletonLimbState* state) {
  // Only the children are moved, so the state first passed in, the skeleton's root, keeps its
  // place while everything below it sways.
  for (nxSkeletonLimbState* child = state->GetFirstChild(); child; child = child->GetNext()) {
    Info* info = static_cast<Info*>(child->GetObj(Info::Type()));
    // The swing is made on the first pass and stays with the limb state, so sprites sharing a
    // template sway independently.
    if (!info) {
      info = new Info();
      NewSwing(*info);
      child->ObjAdd(info);
    }
    Oscillate(info->off_x, info->speed_x, 0.1f);
    Oscillate(info->off_z, info->speed_z, 0.1f);
    Oscillate(info->off_y, info->speed_y, 0.3f);
    if (child->GetType().IsA(nxSkeletonConnectionState::Type()))
      static_cast<nxSkeletonConnectionState*>(child)->SetTransform(
          LimbTransform(info->base_x + info->off_x, info->base_z + info->off_z, info->off_y));
    AnimateLimbs<Info>(child);
  }
}

// Compares each component, not the length: (0.04, 0, 0.04) is below 0.05 although it is longer
// than that.
bool AllBelow(const nxVec3& v, const float limit) {
  return std::fabs(v.x) < limit && std::fabs(v.y) < limit && std::fabs(v.z) < limit;
}

nxCollisionPlacement Placement(const nxMat3& m, const nxVec3& origin) {
  const nxCollisionPlacement place = {
      {{m.m11, m.m12, m.m13}, {m.m21, m.m22, m.m23}, {m.m31, m.m32, m.m33}},
      {origin.x, origin.y, origin.z}};
  return place;
}

}  // namespace

void BuildTreeLimb(nxSpriteTemplate* tmpl, nxSpriteFrame* frame, nxSkeletonLimb* limb, int& counter,
                   const int parent, const int depth, const int width, const int level) {
  // The prism comes before the children, which need b0 to join their bottoms to its top.
  const int b0 = BuildPrism(tmpl, frame, limb, counter, parent, level, 0.05f);
  if (level >= depth) return;
  // Width -3 draws 1 to 3 children anew for each limb; width 0 leaves the root alone.
  const int children = width < 0 ? ((std::rand() >> 3) % -width) + 1 : width;
  for (int i = 0; i < children; i++)
    BuildTreeLimb(tmpl, frame, NewChildLimb(limb), counter, b0, depth, width, level + 1);
}

void BuildGhostLimb(nxSpriteTemplate* tmpl, nxSpriteFrame* frame, nxSkeletonLimb* limb,
                    int& counter, const int parent, const int depth, const int width,
                    const int level, const float size) {
  const int b0 = BuildPrism(tmpl, frame, limb, counter, parent, level, size);
  if (level >= depth) return;
  // Only the root branches, since the arms recurse with width 1. Width 3 and depth 4 give 3 chains
  // of 4 limbs, thinning from 0.2 at the root to 0.14, then 0.098.
  for (int i = 0; i < width; i++)
    BuildGhostLimb(tmpl, frame, NewChildLimb(limb), counter, b0, depth, 1, level + 1, 0.7f * size);
}

bool AddSkeletonTree(nxSector* sector, const nxVec3& position, const int depth, const int width) {
  if (!HasTexture(kTreeTexture)) return false;
  char name[64];
  // Both numbers are in the name, so trees of equal depth and width share one template, including
  // the shape a negative width drew at random.
  std::snprintf(name, sizeof(name), "__skeltree__%d,%d\n", depth, width);
  if (!strollviewApp->world->FindSpriteTemplate(name, true)) {
    if (!SkeletonFits(depth, TreeLimbs(depth, width))) return false;
    nxSpriteFrame* frame;
    nxSpriteTemplate* const tmpl = NewSkeletonTemplate(name, kTreeTexture, frame);
    nxSkeleton* const skeleton = new nxSkeleton();
    int counter = 0;
    BuildTreeLimb(tmpl, frame, skeleton, counter, 0, depth, width, 0);
    FinishSkeletonTemplate(tmpl, skeleton);
  }
  // The tree stands at the walker's feet.
  const nxVec3 feet = position - nxVec3(0, strollviewApp->settings.bodyHeight, 0);
  nxSprite3D* const sprite = AddSprite(name, "__skeltree__", sector, feet, 1.0f);
  if (!sprite) return false;
  sprite->SetDrawCallback(TreeDrawCallback);
  return true;
}

bool AddGhost(nxSector* sector, const nxVec3& position, const int depth, const int width) {
  if (!HasTexture(kGhostTexture)) return false;
  // The name is fixed, so depth and width count only when the template is built; later ghosts
  // reuse it.
  if (!strollviewApp->world->FindSpriteTemplate(kGhostTemplate, true)) {
    // The root plus one chain of depth limbs per arm, multiplied in double so that large arguments
    // cannot overflow.
    const double limbs = 1 + (width > 0 && depth > 0 ? double(width) * depth : 0);
    if (!SkeletonFits(depth, limbs)) return false;
    nxSpriteFrame* frame;
    nxSpriteTemplate* const tmpl = NewSkeletonTemplate(kGhostTemplate, kGhostTexture, frame);
    nxSkeleton* const skeleton = new nxSkeleton();
    int counter = 0;
    BuildGhostLimb(tmpl, frame, skeleton, counter, 0, depth, width, 0, 0.2f);
    FinishSkeletonTemplate(tmpl, skeleton);
  }
  nxSprite3D* const sprite = AddSprite(kGhostTemplate, kGhostSpriteName, sector, position, 1.0f);
  if (!sprite) return false;
  sprite->SetDrawMode(0x400000BF);
  // MoveGhost leaves a ghost without a collider where it is.
  nxColliderPointerObject::SetCollider(sprite, std::make_unique<nxMeshCollider>(sprite));
  sprite->ObjAdd(new GhostSpriteInfo());
  sprite->SetDrawCallback(GhostDrawCallback);
  return true;
}

void AnimateTreeLimbs(nxSkeletonLimbState* state) { AnimateLimbs<TreeSkelSpriteInfo>(state); }

void AnimateGhostLimbs(nxSkeletonLimbState* state) { AnimateLimbs<GhostSkelSpriteInfo>(state); }

void TreeDrawCallback(nxSprite3D* sprite, nxRenderView*) {
  // The sway advances by one step per callback, not by elapsed time.
  if (nxSkeletonState* const state = sprite->GetSkeletonState()) AnimateTreeLimbs(state);
}

void GhostDrawCallback(nxSprite3D* sprite, nxRenderView*) {
  if (nxSkeletonState* const state = sprite->GetSkeletonState()) AnimateGhostLimbs(state);
}

void MoveGhost(nxSprite3D* sprite) {
  nxMeshCollider* const collider = nxColliderPointerObject::GetCollider(sprite);
  nxSector* const sector = sprite->GetNumSectors() > 0 ? sprite->GetSector(0) : nullptr;
  if (!collider || !sector) return;
  const nxVec3 p = sprite->GetPosition();
  // A step of 0.1 straight ahead, turned from the sprite's space into the world's.
  nxVec3 d = sprite->GetInverseOrientation() * nxVec3(0, 0, 0.1f);

  const nxVec3 target = p + d;
  nxSector* candidates[kWalkerMaxCandidates];
  const int count = WalkerCandidates(target, WalkerReach(collider), sector, candidates);
  nxWalkerHits hits;
  // The collider is tested at the target, before the sprite itself moves.
  hits.Collide(collider, candidates, count, Placement(sprite->GetOrientation(), target));
  for (int i = 0; i < hits.Count(); i++) {
    const nxVec3 n = WalkerWorldNormal(hits.Get(i).second);
    // Removes the part of the step along a unit normal and keeps the rest, so the ghost slides: n
    // = (0, 0, 1) turns (0.06, 0, 0.08) into (0.06, 0, 0). Each later hit works on the step
    // already reduced.
    if (n * d >= 0) d = n % (d % n);
  }

  // A step reduced to almost nothing is dropped, but the ghost still turns below and so can find a
  // way out.
  if (!AllBelow(d, 0.001f)) {
    nxVec3 end = p + d;
    nxReversibleTransform transform(sprite->GetInverseOrientation(), sprite->GetOrientation(), p);
    bool mirror = false;
    // The followed end: a step the collider let through still stops at a wall.
    if (nxSector* const into = sector->FollowSegment(transform, end, mirror)) {
      sprite->MoveToSector(into);
      sprite->SetMove(end);
    }
  }

  float turn = 1.0f;
  if (GhostSpriteInfo* const info =
          static_cast<GhostSpriteInfo*>(sprite->GetObj(GhostSpriteInfo::Type()))) {
    // The turning direction flips in about one call out of 40 and is kept in the info object
    // between calls.
    if (std::rand() % 40 == 1) info->turn = -info->turn;
    turn = info->turn;
  }
  // The more of the step the walls took, the sharper the turn. A free step of 0.1 has a component
  // of at least 0.057, so it gets 0.01; one cut to (0.04, 0, 0) gets 0.1.
  const float angle = AllBelow(d, 0.01f) ? 0.2f : AllBelow(d, 0.05f) ? 0.1f : 0.01f;
  nxMat3 rotation;
  rotation.SetRotationY(angle * turn);
  sprite->Transform(rotation);
}
