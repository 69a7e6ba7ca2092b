// Sprites: animated triangle meshes placed in the world.
//
// A template holds what its instances share: the texture, the frames (vertex positions and
// texture coordinates of the whole mesh, one set per frame), the actions (named frame sequences
// with a delay per frame), the triangles and the level-of-detail order of the vertices. An
// instance has its template, position and orientation, the sectors it stands in, its current
// action and frame, its own texture when it overrides the template's, and its vertex colours.
#ifndef NX_ENGINE_SPRITE_H
#define NX_ENGINE_SPRITE_H

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/spritelod.h"
#include "geom/matrix3.h"
#include "geom/vector2.h"
#include "geom/vector3.h"
#include "util/object.h"

class nxDynLight;
class nxLight;
class nxObjectBoxPolygonList;
class nxRenderView;
class nxSector;
class nxWorldFrame;
class nxSkeleton;
class nxSkeletonState;
class nxSprite3D;
class nxSpriteLightLink;
class nxTextureHandle;
class nxTextureList;

class nxSpriteFrame {
 public:
  // Room for n vertices and texels, all zero.
  explicit nxSpriteFrame(int n);
  virtual ~nxSpriteFrame() = default;

  // For n >= 1 the arrays grow by n zeroed entries; returns the new count.
  int AddVertices(int n);
  // Vertex i moves to position map[i], its texel likewise; normals are dropped.
  void RemapVertices(const int* map, int count);
  // The box of the first count vertices (the whole frame when count is larger).
  void ComputeBoundingBox(int count);
  void GetBoundingBox(nxVec3& min, nxVec3& max) const {
    min = boxMin;
    max = boxMax;
  }
  // The normal of each vertex from its neighbours in the triangles (Draw computes them once).
  void ComputeNormals(const nxTriangleList& triangles, const nxVec3* vertices, int count);

  void SetName(const char* text);  // copied; null clears
  const char* GetName() const { return hasName ? name.c_str() : nullptr; }
  int GetNumVertices() const { return static_cast<int>(vertices.size()); }

  void SetVertex(int i, float x, float y, float z) { vertices[i] = nxVec3(x, y, z); }
  void SetVertex(int i, const nxVec3& v) { vertices[i] = v; }
  void SetTexel(int i, float u, float v) { texels[i] = nxVec2(u, v); }
  const nxVec3& GetVertex(int i) const { return vertices[i]; }
  const nxVec2& GetTexel(int i) const { return texels[i]; }
  const nxVec3* GetVertices() const { return vertices.data(); }
  const nxVec2* GetTexels() const { return texels.data(); }
  bool HasNormals() const { return !normals.empty(); }
  const nxVec3& GetNormal(int i) const { return normals[i]; }

 private:
  std::vector<nxVec3> vertices;
  std::vector<nxVec2> texels;
  std::vector<nxVec3> normals;  // empty until computed
  std::string name;
  bool hasName = false;
  nxVec3 boxMin, boxMax;
};

class nxSpriteAction {
 public:
  virtual ~nxSpriteAction() = default;

  void SetName(const char* text);  // copied; null clears
  const char* GetName() const { return hasName ? name.c_str() : nullptr; }
  // A null frame is not added.
  void AddFrame(nxSpriteFrame* frame, int delay);
  nxSpriteFrame* GetFrame(int i) const {
    return i >= 0 && i < GetNumFrames() ? frames[i] : nullptr;
  }
  // Milliseconds the frame at that position stays on screen.
  int GetDelay(int i) const { return delays[i]; }
  int GetNumFrames() const { return static_cast<int>(frames.size()); }

 private:
  std::vector<nxSpriteFrame*> frames;  // the template's
  std::vector<int> delays;
  std::string name;
  bool hasName = false;
};

class nxSpriteTemplate : public nxObject {
 public:
  NX_OBJECT_TYPE(nxSpriteTemplate, nxObject)

  nxSpriteTemplate();
  ~nxSpriteTemplate() override;

  // Without a list, or with no texture of that name: a message and the fatal-error hook; the
  // texture stays as it was.
  void SetTexture(nxTextureList* textures, const char* name);
  void SetTexture(nxTextureHandle* handle) { texture = handle; }
  nxTextureHandle* GetTexture() const { return texture; }

  // A new frame of the template's vertex count, appended.
  nxSpriteFrame* AddFrame();
  nxSpriteAction* AddAction();
  // Exact names, the last of equal names first; null when none.
  nxSpriteFrame* FindFrame(const char* name) const;
  nxSpriteAction* FindAction(const char* name) const;
  nxSpriteFrame* GetFrame(int i) const { return frames[i].get(); }
  int GetNumFrames() const { return static_cast<int>(frames.size()); }
  nxSpriteAction* GetAction(int i) const { return actions[i].get(); }
  nxSpriteAction* GetFirstAction() const { return actions.empty() ? nullptr : actions[0].get(); }
  int GetNumActions() const { return static_cast<int>(actions.size()); }

  int GetVertexCount() const { return vertexCount; }
  void SetVertexCount(int n) { vertexCount = n; }
  nxTriangleList& GetTriangles() { return triangles; }
  const nxTriangleList& GetTriangles() const { return triangles; }
  // Drops (with a message and the fatal-error hook for each) the triangles that name a vertex
  // outside 0 .. vertex count - 1; true when all were sound.
  bool CheckTriangles();

  // Each frame's box over the template's vertex count.
  void ComputeBoundingBox();
  // The detail order of the vertices: every frame and triangle renumbered, and the map of what
  // each vertex collapses into. Runs once; a later call changes nothing.
  void GenerateLOD();
  // One entry per vertex, or null before GenerateLOD.
  const int* GetLodMap() const { return lodMap.empty() ? nullptr : lodMap.data(); }
  bool HasLod() const { return lodDone; }
  // Where GenerateLOD moved each vertex: entry i is the new index of the vertex that was i
  // before (so the order in which the template was read can be restored); null while the
  // order is the one the template was built in.
  const int* GetLodIndices() const { return lodIndices.empty() ? nullptr : lodIndices.data(); }

  // A new sprite of this template, in its "default" action when it has one, started at the
  // clock's time now (milliseconds, as nxWorld::GetTime gives it).
  nxSprite3D* NewSprite(int now);

  // The skeleton that drives the vertices (owned; a new one deletes the old), or null.
  void SetSkeleton(nxSkeleton* s);
  nxSkeleton* GetSkeleton() const { return skeleton.get(); }

 private:
  nxTextureHandle* texture = nullptr;
  int vertexCount = 0;
  nxTriangleList triangles;
  std::vector<int> lodMap;
  std::vector<int> lodIndices;
  bool lodDone = false;
  std::vector<std::unique_ptr<nxSpriteFrame>> frames;
  std::vector<std::unique_ptr<nxSpriteAction>> actions;
  std::unique_ptr<nxSkeleton> skeleton;
};

class nxSprite3D : public nxObject {
 public:
  NX_OBJECT_TYPE(nxSprite3D, nxObject)

  typedef void (*DrawCallback)(nxSprite3D* sprite, nxRenderView* view);

  nxSprite3D();
  ~nxSprite3D() override;

  // A template with a skeleton gives the sprite a skeleton state of its own.
  void SetTemplate(nxSpriteTemplate* t);
  nxSpriteTemplate* GetTemplate() const { return tmpl; }
  // The first action when there is none yet, now (the clock's time in milliseconds, as
  // nxWorld::GetTime gives it) as the last frame change, the inverse orientation, draw mode 0.
  // Without a template: a message and the fatal-error hook.
  void InitSprite(int now);

  // False (nothing changes) when the template has no action of that name.
  bool SetAction(const char* name);
  void SetFrame(int index);  // ignored past the current action
  nxSpriteAction* GetCurAction() const { return action; }
  int GetCurFrame() const { return frameIndex; }
  int GetNumFrames() const { return action ? action->GetNumFrames() : 0; }
  // The current action's frame at the current index; null when there is none.
  nxSpriteFrame* GetCurrentFrame() const;
  int GetLastTime() const { return lastTime; }
  void SetLastTime(int t) { lastTime = t; }
  // Steps the animation to time t (ms): catching up over as many frames as their delays allow,
  // or one frame at most. True when the action ended (wrapped, or stopped on its last frame).
  bool NextFrame(int32_t t, bool singleStep = false, bool stopAtEnd = false);

  // The sprite's own texture over the template's. An unknown name: a message and the
  // fatal-error hook; the sprite keeps what it had.
  void SetTexture(const char* name, nxTextureList* textures);
  void ClearTexture() { texture = nullptr; }
  // The texture drawing uses: the sprite's own when set, else the template's.
  nxTextureHandle* GetTextureInUse() const;

  // Position (world space).
  void SetMove(float x, float y, float z) { SetMove(nxVec3(x, y, z)); }
  void SetMove(const nxVec3& v) { negPosition = -v; }
  nxVec3 GetPosition() const { return -negPosition; }
  // Follows the segment to the point through the sectors' portals; false (nothing changes)
  // when the point cannot be reached as it is.
  bool MoveTo(float x, float y, float z);

  // Orientation: object to world.
  void SetTransform(const nxMat3& m);
  void Transform(const nxMat3& m);
  const nxMat3& GetOrientation() const { return orientation; }
  const nxMat3& GetInverseOrientation() const { return inverse; }

  // Sectors the sprite stands in; each lists the sprite too.
  void MoveToSector(nxSector* sector);
  // One more sector for a sprite that reaches across a portal (one it is in already: ignored).
  void AddToSector(nxSector* sector);
  void RemoveFromSectors();
  int GetNumSectors() const { return static_cast<int>(sectors.size()); }
  nxSector* GetSector(int i) const { return sectors[i]; }
  // A sector that is going away: only the sprite's own list changes.
  void ForgetSector(nxSector* sector);

  void SetDrawMode(uint32_t mode) { drawMode = mode; }
  uint32_t GetDrawMode() const { return drawMode; }
  void SetDrawCallback(DrawCallback cb) { drawCallback = cb; }
  DrawCallback GetDrawCallback() const { return drawCallback; }

  // Vertex colours: 1.0 the texture's own brightness, at most 2.0.
  void SetVertexColor(int i, const nxVec3& color);
  void AddVertexColor(int i, const nxVec3& color);
  void ResetVertexColors();
  void ClampVertexColors();
  bool HasVertexColors() const { return !colors.empty(); }
  const nxVec3& GetVertexColor(int i) const { return colors[i]; }

  // Flags 2: the static lights of the first sector, 4: the world's dynamic lights in it. A
  // maximum above 0 asks the next draw for one lighting update.
  void SetLightParams(int flags, int maximum) {
    lightFlags = flags;
    maxLights = maximum;
  }
  int GetMaxLights() const { return maxLights; }
  // The lights of the drawn world that reach the sprite (none without a world).
  void ApplyPendingLighting(nxWorldFrame* worldFrame);
  void UpdateLighting(nxLight** lights, int count);

  // The current frame's vertices as the skeleton (when there is one) poses them.
  const nxVec3* GetSkeletonVertices(nxSpriteFrame* frame) const;
  // The sprite's limb transforms, null without a skeleton.
  nxSkeletonState* GetSkeletonState() const;
  // The current frame's box in object space; with a skeleton, the box of the posed limbs.
  void GetBoundingBox(nxVec3& min, nxVec3& max) const;

  // The six faces of the current frame's box, in world space, added to the list.
  void AddBoundingBoxPolygons(nxObjectBoxPolygonList* list);
  // Draws the sprite into the view (through the view's callback when it has one). Without a
  // texture nothing is drawn; the first such draw reports it (message and fatal-error hook).
  void Draw(nxRenderView* view);
  // The reduced triangle list for the first kept vertices, in the sprite's own list that Draw
  // uses (rebuilt by every call).
  const nxTriangleList& BuildLodTriangles(int kept);

  // The programs' own mark; the engine never reads it.
  bool GetUserFlag() const { return userFlag; }
  void SetUserFlag() { userFlag = true; }
  void ClearUserFlag() { userFlag = false; }

  // The engine's mark of a sprite that the coverage-buffer pass found visible.
  bool IsVisibleMark() const { return visibleMark; }
  void SetVisibleMark(bool on) { visibleMark = on; }

  nxSpriteLightLink* GetLightLinks() const { return lightLinks; }
  void SetLightLinks(nxSpriteLightLink* head) { lightLinks = head; }

 private:
  bool Advance(int n, bool stopAtEnd);

  std::vector<nxSector*> sectors;
  uint32_t drawMode = 0;
  nxVec3 negPosition;  // the vector from the sprite's origin to the world origin
  nxMat3 orientation;
  nxMat3 inverse;
  std::vector<nxVec3> colors;  // empty until first used
  nxSpriteTemplate* tmpl = nullptr;
  // Made for the template's skeleton on first use; posed holds this sprite's vertices.
  mutable std::unique_ptr<nxSkeletonState> skeletonState;
  mutable const nxSkeleton* skeletonOf = nullptr;
  mutable std::vector<nxVec3> posed;
  // The sprite's own texture over the template's (the texture list's, never owned); null
  // while the template's is used.
  nxTextureHandle* texture = nullptr;
  int frameIndex = 0;
  nxSpriteAction* action = nullptr;
  int32_t lastTime = 0;
  nxSpriteLightLink* lightLinks = nullptr;
  int maxLights = 0;
  int lightFlags = 0;
  DrawCallback drawCallback = nullptr;
  // The reduced triangles of the last BuildLodTriangles, and where each vertex ended up there.
  nxTriangleList lodTriangles;
  std::vector<int> lodResolved;
  bool reportedNoTexture = false;
  bool userFlag = false;
  bool visibleMark = false;
};

#endif
