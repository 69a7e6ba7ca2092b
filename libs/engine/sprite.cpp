/*
 * Builds sprite templates, checks and renumbers their meshes, and runs the instances that are
 * placed in sectors and stepped through time. A template owns its frames and actions; an action
 * only points at frames, and an instance points at its template and current action, so the
 * template has to outlive both uses. The vertex count must be set before frames are added, and
 * triangles are meant to be checked before the detail order renumbers them. From then on an
 * instance changes only its own state: action, frame index, clock reading, orientation with its
 * inverse, sector list and colours.
 */
#include "engine/sprite.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/globals.h"
#include "engine/light.h"
#include "engine/sector.h"
#include "engine/skeleton.h"
#include "engine/texture.h"
#include "engine/texturelist.h"
#include "geom/transform.h"
#include "system/system.h"
#include "util/nameobject.h"

namespace {

// Null and "" are kept apart: after null GetName returns null and the searches by name pass the
// entry over, while "" is a name that can be found.
void CopyName(const char* text, std::string& name, bool& hasName) {
  hasName = text != nullptr;
  name = text ? text : "";
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Frames and actions

nxSpriteFrame::nxSpriteFrame(const int n) : vertices(n > 0 ? n : 0), texels(n > 0 ? n : 0) {}

int nxSpriteFrame::AddVertices(const int n) {
  if (n >= 1) {
    vertices.resize(vertices.size() + n);
    texels.resize(texels.size() + n);
  }
  return GetNumVertices();
}

void nxSpriteFrame::RemapVertices(const int* map, const int count) {
  const int n = count < GetNumVertices() ? count : GetNumVertices();
  // The moves read from copies because slots are overwritten in any order: with map {1, 0},
  // working in place would put vertex 0 into slot 1 and then copy it straight back to slot 0.
  std::vector<nxVec3> v(vertices);
  std::vector<nxVec2> t(texels);
  for (int i = 0; i < n; i++) {
    vertices[map[i]] = v[i];
    texels[map[i]] = t[i];
  }
  // Normals are stored by vertex index, so the old ones no longer fit; the next lighting update
  // finds none and computes them again.
  normals.clear();
}

void nxSpriteFrame::ComputeBoundingBox(int count) {
  if (count > GetNumVertices()) count = GetNumVertices();
  if (count <= 0) {
    boxMin = boxMax = nxVec3(0, 0, 0);
    return;
  }
  // Starting from a real vertex rather than zero keeps the origin out of the box of a mesh that
  // lies away from it.
  boxMin = boxMax = vertices[0];
  for (int i = 1; i < count; i++) {
    const nxVec3& v = vertices[i];
    boxMin = nxVec3(std::fmin(boxMin.x, v.x), std::fmin(boxMin.y, v.y), std::fmin(boxMin.z, v.z));
    boxMax = nxVec3(std::fmax(boxMax.x, v.x), std::fmax(boxMax.y, v.y), std::fmax(boxMax.z, v.z));
  }
}

void nxSpriteFrame::SetName(const char* text) { CopyName(text, name, hasName); }

void nxSpriteAction::SetName(const char* text) { CopyName(text, name, hasName); }

void nxSpriteAction::AddFrame(nxSpriteFrame* frame, const int delay) {
  // Leaving before either push keeps frames and delays the same length, which GetDelay relies on
  // because it does not check its index.
  if (!frame) return;
  frames.push_back(frame);
  delays.push_back(delay);
}

// ---------------------------------------------------------------------------------------------
// Templates

nxSpriteTemplate::nxSpriteTemplate() = default;

nxSpriteTemplate::~nxSpriteTemplate() = default;

void nxSpriteTemplate::SetSkeleton(nxSkeleton* s) { skeleton.reset(s); }

void nxSpriteTemplate::SetTexture(nxTextureList* textures, const char* name) {
  if (!textures) {
    nxEngineFail(kMsgFatalError, 0, true, "There are no textures defined in this world file!\n");
    return;
  }
  nxTextureHandle* const handle = textures->FindByName(name ? name : "");
  if (!handle) {
    nxEngineFail(kMsgFatalError, 0, true, "Couldn't find texture named '%s'!\n", name ? name : "");
    return;
  }
  texture = handle;
}

// The frame is sized by the vertex count of this moment; a later SetVertexCount does not resize
// it. The returned pointer stays good as more frames are added, since the vector moves only the
// owning pointers.
nxSpriteFrame* nxSpriteTemplate::AddFrame() {
  frames.push_back(std::make_unique<nxSpriteFrame>(vertexCount));
  return frames.back().get();
}

nxSpriteAction* nxSpriteTemplate::AddAction() {
  actions.push_back(std::make_unique<nxSpriteAction>());
  return actions.back().get();
}

nxSpriteFrame* nxSpriteTemplate::FindFrame(const char* name) const {
  if (!name) return nullptr;
  for (int i = GetNumFrames() - 1; i >= 0; i--) {
    const char* const n = frames[i]->GetName();
    if (n && strcmp(n, name) == 0) return frames[i].get();
  }
  return nullptr;
}

nxSpriteAction* nxSpriteTemplate::FindAction(const char* name) const {
  if (!name) return nullptr;
  for (int i = GetNumActions() - 1; i >= 0; i--) {
    const char* const n = actions[i]->GetName();
    if (n && strcmp(n, name) == 0) return actions[i].get();
  }
  return nullptr;
}

bool nxSpriteTemplate::CheckTriangles() {
  nxTriangleList sound;
  const char* const name = nxNameObject::GetName(this);
  for (int i = 0; i < triangles.GetCount(); i++) {
    const nxTriangle& t = triangles.Get(i);
    if (t.a >= 0 && t.a < vertexCount && t.b >= 0 && t.b < vertexCount && t.c >= 0 &&
        t.c < vertexCount) {
      sound.AddTriangle(t.a, t.b, t.c);
      continue;
    }
    nxEngineFail(kMsgFatalError, 0, true,
                 "Error! Triangle %d,%d,%d of sprite template '%s' names a vertex it does not "
                 "have (%d vertices)!\n",
                 t.a, t.b, t.c, name ? name : "", vertexCount);
  }
  // Equal counts mean nothing was dropped, so the list is rebuilt only when a triangle failed.
  if (sound.GetCount() == triangles.GetCount()) return true;
  triangles.Reset();
  for (int i = 0; i < sound.GetCount(); i++)
    triangles.AddTriangle(sound.Get(i).a, sound.Get(i).b, sound.Get(i).c);
  return false;
}

void nxSpriteTemplate::ComputeBoundingBox() {
  for (auto& frame : frames) frame->ComputeBoundingBox(vertexCount);
  // The limb boxes come from the first frame, the pose the skeleton was built for.
  if (skeleton && !frames.empty())
    skeleton->ComputeBoundingBox(frames[0]->GetVertices(),
                                 std::min(vertexCount, frames[0]->GetNumVertices()));
}

void nxSpriteTemplate::GenerateLOD() {
  if (lodDone) return;
  // Set before the early return below, so a template with nothing to merge counts as done too.
  // GetLodIndices still gives null for it, because no vertex moved.
  lodDone = true;
  const int n = vertexCount;
  lodMap.assign(n > 0 ? n : 0, 0);
  if (n < 2 || frames.empty()) {
    // Nothing to merge: every vertex stays where it is.
    for (int i = 0; i < n; i++) lodMap[i] = i;
    return;
  }
  // Frames shorter than the count take part with zeroes (they were filled so when read).
  std::vector<nxVec3> first(n);
  for (int i = 0; i < n && i < frames[0]->GetNumVertices(); i++) first[i] = frames[0]->GetVertex(i);
  nxTriangleVertexTable table;
  table.Build(triangles, first.data(), n);
  nxTriangleList work(triangles);
  std::vector<int> newIndex(n);
  // The collapse gets a copy of the triangles, so the full list is still there to be renumbered
  // below. newIndex is indexed by the old vertex number, lodMap by the new one.
  table.ComputeCollapseOrder(work, newIndex.data(), lodMap.data());

  // The order is worked out on the first frame but applied to every frame, the triangles and the
  // skeleton alike: they share one numbering, and renumbering only some would tie triangles to the
  // wrong vertices.
  for (auto& frame : frames) frame->RemapVertices(newIndex.data(), n);
  for (int i = 0; i < triangles.GetCount(); i++) {
    nxTriangle& t = triangles.Get(i);
    // Indices were checked against the count when the template was completed.
    if (t.a >= 0 && t.a < n) t.a = newIndex[t.a];
    if (t.b >= 0 && t.b < n) t.b = newIndex[t.b];
    if (t.c >= 0 && t.c < n) t.c = newIndex[t.c];
  }
  if (skeleton) skeleton->RemapVertices(newIndex.data(), n);
  lodIndices.swap(newIndex);
}

// The order matters: SetAction looks the name up in the template, and InitSprite falls back to the
// first action only if "default" was not found. The template keeps no record of the sprite, which
// belongs to the caller.
nxSprite3D* nxSpriteTemplate::NewSprite(const int now) {
  nxSprite3D* const sprite = new nxSprite3D();
  sprite->SetTemplate(this);
  sprite->SetAction("default");
  sprite->InitSprite(now);
  return sprite;
}

// ---------------------------------------------------------------------------------------------
// Instances

nxSprite3D::nxSprite3D() = default;

// Each light link sits in two lists, the sprite's and the light's. The sprite's is taken apart
// from its head, and each link is also unhooked from its neighbours in the light's list, or from
// the light's head pointer when it comes first, before it is deleted.
nxSprite3D::~nxSprite3D() {
  while (lightLinks) {
    nxSpriteLightLink* const link = lightLinks;
    lightLinks = link->spriteNext;
    if (link->lightPrev) link->lightPrev->lightNext = link->lightNext;
    else if (link->light && link->light->GetSpriteLinks() == link)
      link->light->SetSpriteLinks(link->lightNext);
    if (link->lightNext) link->lightNext->lightPrev = link->lightPrev;
    delete link;
  }
  RemoveFromSectors();
}

void nxSprite3D::InitSprite(const int now) {
  if (!tmpl) {
    nxEngineFail(kMsgFatalError, 0, false, "There is no defined template for this sprite!\n");
    return;
  }
  if (!action) action = tmpl->GetFirstAction();
  lastTime = now;
  inverse = orientation.GetInverse();
  drawMode = 0;
}

bool nxSprite3D::SetAction(const char* name) {
  nxSpriteAction* const found = tmpl ? tmpl->FindAction(name) : nullptr;
  if (!found) return false;
  // Setting the action that is already current restarts it as well. lastTime is left alone, so
  // time since the last frame change counts toward the new action's first frame.
  if (action && action->GetNumFrames() > 0) frameIndex = 0;
  action = found;
  return true;
}

void nxSprite3D::SetFrame(const int index) {
  if (action && index >= 0 && index < action->GetNumFrames()) frameIndex = index;
}

nxSpriteFrame* nxSprite3D::GetCurrentFrame() const {
  return action ? action->GetFrame(frameIndex) : nullptr;
}

// Steps the index and reports passing the end. With n = 4, a step from frame 3 returns true and
// leaves the index at 0, or at 3 with stopAtEnd.
bool nxSprite3D::Advance(const int n, const bool stopAtEnd) {
  if (++frameIndex < n) return false;
  frameIndex = stopAtEnd ? n - 1 : 0;
  return true;
}

bool nxSprite3D::NextFrame(const int32_t t, const bool singleStep, const bool stopAtEnd) {
  const int n = action ? action->GetNumFrames() : 0;
  if (n == 0) return false;
  // An action switched under a frame index beyond its own starts over.
  if (frameIndex < 0 || frameIndex >= n) frameIndex = 0;
  // Signed difference of two 32-bit clock readings: right across the clock's wrap.
  int32_t elapsed =
      static_cast<int32_t>(static_cast<uint32_t>(t) - static_cast<uint32_t>(lastTime));
  int d = action->GetDelay(frameIndex);
  // A frame without a delay of its own moves on once per call.
  if (d <= 0) {
    lastTime = t;
    return Advance(n, stopAtEnd);
  }
  if (singleStep) {
    // The delay must be exceeded, not just reached: with a delay of 100 the frame stays at 100 ms
    // and changes at 101. Taking t as the new start drops any surplus, unlike the catching-up walk
    // below.
    if (elapsed <= d) return false;
    lastTime = t;
    return Advance(n, stopAtEnd);
  }
  bool wrapped = false;
  if (!stopAtEnd) {
    // Whole passes through the action end where they started: skip them, keeping at most one
    // pass to walk (the walk then changes frames exactly as the full one would).
    int64_t total = 0;
    bool timed = true;
    for (int i = 0; i < n; i++) {
      const int di = action->GetDelay(i);
      if (di <= 0) timed = false;
      total += di;
    }
    if (timed && elapsed > total) {
      // The minus one keeps a full pass to walk when the time is an exact multiple. With delays
      // 100 and 200 and 600 ms elapsed, 599 / 300 skips one pass and leaves 300, which ends on the
      // second frame as the full walk does; 600 / 300 would leave 0 and stay on the first.
      const int64_t cycles = (static_cast<int64_t>(elapsed) - 1) / total;
      const int64_t skipped = cycles * total;
      lastTime =
          static_cast<int32_t>(static_cast<uint32_t>(lastTime) + static_cast<uint32_t>(skipped));
      elapsed = static_cast<int32_t>(elapsed - skipped);
      wrapped = true;
    }
  }
  while (elapsed > d) {
    // lastTime moves on by the delay, not to t, so the part of the time not yet used counts toward
    // the next frame.
    lastTime = static_cast<int32_t>(static_cast<uint32_t>(lastTime) + static_cast<uint32_t>(d));
    elapsed -= d;
    if (Advance(n, stopAtEnd)) {
      if (stopAtEnd) return true;
      wrapped = true;
    }
    d = action->GetDelay(frameIndex);
    // A frame without a delay would use up no elapsed time, so the walk stops there and the next
    // call moves it on.
    if (d <= 0) break;
  }
  return wrapped;
}

void nxSprite3D::SetTexture(const char* name, nxTextureList* textures) {
  nxTextureHandle* const handle = textures ? textures->FindByName(name ? name : "") : nullptr;
  if (!handle) {
    nxEngineFail(kMsgFatalError, 1, false, "Couldn't find texture named '%s'!\n", name ? name : "");
    return;
  }
  texture = handle;
}

nxTextureHandle* nxSprite3D::GetTextureInUse() const {
  if (texture) return texture;
  return tmpl ? tmpl->GetTexture() : nullptr;
}

bool nxSprite3D::MoveTo(const float x, const float y, const float z) {
  if (sectors.empty()) return false;
  const nxVec3 target(x, y, z);
  nxReversibleTransform from(nxMat3(), nxMat3(), GetPosition());
  nxVec3 end = target;
  bool mirror = false;
  // The search starts in the first sector of the list. end goes in as the target and may come back
  // changed; if it is off by 1e-6 or more on any axis, the move is refused before sector or
  // position is touched.
  nxSector* const to = sectors[0]->FollowSegment(from, end, mirror);
  if (!to || std::fabs(end.x - x) >= 1e-6f || std::fabs(end.y - y) >= 1e-6f ||
      std::fabs(end.z - z) >= 1e-6f)
    return false;
  // After a successful move the sprite stands in this one sector, even if it reached into several
  // before.
  MoveToSector(to);
  SetMove(target);
  return true;
}

void nxSprite3D::SetTransform(const nxMat3& m) {
  orientation = m;
  inverse = orientation.GetInverse();
}

void nxSprite3D::Transform(const nxMat3& m) {
  // m is applied to the vertices before the existing orientation, so it turns the sprite about its
  // own axes. The inverse is renewed with each change because lighting uses it to bring lights
  // into object space.
  orientation = orientation * m;
  inverse = orientation.GetInverse();
}

// A null sector leaves the sprite in none, and MoveTo then fails until it is added to one again.
void nxSprite3D::MoveToSector(nxSector* sector) {
  RemoveFromSectors();
  AddToSector(sector);
}

void nxSprite3D::AddToSector(nxSector* sector) {
  if (!sector) return;
  for (nxSector* const s : sectors)
    if (s == sector) return;
  sectors.push_back(sector);
  sector->AddSprite(this);
}

void nxSprite3D::RemoveFromSectors() {
  while (!sectors.empty()) {
    nxSector* const sector = sectors.back();
    // The entry is taken off before the sector is told, so the sprite's list no longer names that
    // sector while RemoveSprite runs.
    sectors.pop_back();
    sector->RemoveSprite(this);
  }
}

void nxSprite3D::ForgetSector(nxSector* sector) {
  // Walking backwards means an erase shifts only entries that were already looked at.
  for (size_t i = sectors.size(); i-- > 0;)
    if (sectors[i] == sector) sectors.erase(sectors.begin() + i);
}

void nxSprite3D::SetVertexColor(const int i, const nxVec3& color) {
  // The first call makes room for the whole mesh, even when i is out of range, and from then on
  // HasVertexColors is true and the sprite is drawn with colours. Without a template the array
  // stays empty and the colour is ignored.
  if (colors.empty()) colors.assign(tmpl ? tmpl->GetVertexCount() : 0, nxVec3(0, 0, 0));
  if (i >= 0 && i < static_cast<int>(colors.size())) colors[i] = color;
}

void nxSprite3D::AddVertexColor(const int i, const nxVec3& color) {
  if (colors.empty()) colors.assign(tmpl ? tmpl->GetVertexCount() : 0, nxVec3(0, 0, 0));
  if (i >= 0 && i < static_cast<int>(colors.size())) colors[i] += color;
}

// The array keeps its size, so the sprite still counts as coloured, with zeroes.
void nxSprite3D::ResetVertexColors() {
  for (nxVec3& c : colors) c = nxVec3(0, 0, 0);
}

// Meant for after the lights are summed: two lights adding 1.5 each give 3.0, cut here to 2.0.
// Only the upper end is limited.
void nxSprite3D::ClampVertexColors() {
  for (nxVec3& c : colors) {
    if (c.x > 2.0f) c.x = 2.0f;
    if (c.y > 2.0f) c.y = 2.0f;
    if (c.z > 2.0f) c.z = 2.0f;
  }
}
