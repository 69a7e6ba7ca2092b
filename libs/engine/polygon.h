// The engine's polygon: indices into the vertices of the polygon set that owns it, a plane with
// texture space, a texture, an optional portal, shading data and flags. The visible side is
// where the plane value A x + B y + C z + D is negative or zero.
#ifndef NX_ENGINE_POLYGON_H
#define NX_ENGINE_POLYGON_H

#include <memory>

#include "engine/polytext.h"
#include "engine/splittable.h"
#include "geom/indexlist.h"
#include "geom/matrix3.h"
#include "geom/plane3.h"
#include "geom/transform.h"
#include "geom/vector2.h"
#include "geom/vector3.h"
#include "system/iface/polygoniface.h"
#include "util/nameobject.h"
#include "util/object.h"

class nxDriver3D;
struct nxEngineOptions;
class nxLight;
class nxLightPatch;
struct nxShineContext;
class nxPolygon2D;
class nxPolygon3D;
class nxPolygonLightmap;
class nxPolygonSet;
class nxPolyPlane;
class nxPortal;
class nxSector;
class nxTextureHandle;
class nxDriverTexture;
struct nxLightmapCache;

// Polygon flags.
const int kPolyMipmap = 1;
const int kPolyLighting = 2;
const int kPolyFlatcol = 4;

// Texture types.
const int kTextureTypeLightmap = 1;
const int kTextureTypeGouraud = 2;

class nxPolygonShading {
 public:
  virtual ~nxPolygonShading() = default;
  virtual int GetTextureType() const = 0;
};

// Four polygon textures (mipmap levels 0 to 3), each with its lightmap. Level 0 is made with
// the shading; a mipmap level's polygon texture and its copy of the base lightmap are made when
// first asked for, bound and set up as they would have been from the start. Most polygons of a
// large world are never drawn from afar, and their mipmap levels would only take memory.
class nxLightmapShaded : public nxPolygonShading {
 public:
  nxLightmapShaded();
  ~nxLightmapShaded() override;
  nxLightmapShaded(const nxLightmapShaded&) = delete;
  nxLightmapShaded& operator=(const nxLightmapShaded&) = delete;
  int GetTextureType() const override { return kTextureTypeLightmap; }

  // Levels 1, 2, 3 give those; any other value gives level 0.
  nxPolygonTexture* GetPolyTexture(int level);
  // The level's polygon texture if it was made, else null.
  nxPolygonTexture* FindPolyTexture(int level) const;
  nxPolygonLightmap* GetLightmap(int level) const;
  // Level 0's lightmap, owned by the shading from now on (a former one is deleted).
  void SetBaseLightmap(std::unique_ptr<nxPolygonLightmap> lm);
  // Binds every level's polygon texture to the polygon and its texture, and deletes the
  // lightmaps of all levels.
  void Bind(nxPolygon3D* polygon, nxTextureHandle* texture);
  // The settings every level's polygon texture reads (those made later too).
  void SetOptions(const nxEngineOptions* options);
  // The mipmap levels' lightmaps become copies of level 0's, with the cell sizes of levels 1 to 3.
  void MakeMipmapLightmaps(const int cells[3]);
  // The level-0 lightmap came from, or was written to, the lightmap cache.
  bool IsLightmapUpToDate() const { return upToDate; }
  void SetLightmapUpToDate(bool on) { upToDate = on; }
  void SetSpare(int value) { spare = value; }

 private:
  static int Level(int level) { return level >= 1 && level <= 3 ? level : 0; }
  // Level 0's texture also tells what a mipmap level made later is bound to.
  nxPolygonTexture base;
  std::unique_ptr<nxPolygonTexture> mipmaps[3];
  // The mipmap levels' copies are made on first use, by the const GetLightmap.
  mutable std::unique_ptr<nxPolygonLightmap> lightmaps[4];
  bool mipmapped = false;
  int mipmapCells[3] = {0, 0, 0};
  bool upToDate = false;
  int spare = 0;
};

// Per-vertex texture coordinates and colours (0 to 2 each, 1 full intensity).
class nxGouraudShaded : public nxPolygonShading {
 public:
  nxGouraudShaded() = default;
  ~nxGouraudShaded() override;
  nxGouraudShaded(const nxGouraudShaded&) = delete;
  nxGouraudShaded& operator=(const nxGouraudShaded&) = delete;
  int GetTextureType() const override { return kTextureTypeGouraud; }

  // Sizes the arrays for n vertices (new colour arrays are zero).
  void Setup(int n);
  // Switches the colour arrays on (zero-filled) or off.
  void SetGouraud(bool on);
  void SetUV(int i, float u, float v);
  void SetColor(int i, float r, float g, float b);
  void SetColor(int i, const nxVec3& c) { SetColor(i, c.x, c.y, c.z); }
  void SetDynamicColor(int i, float r, float g, float b);
  void SetDynamicColor(int i, const nxVec3& c) { SetDynamicColor(i, c.x, c.y, c.z); }
  // Each component is clamped at 2.
  void AddColor(int i, float r, float g, float b);
  void AddDynamicColor(int i, float r, float g, float b);
  // The static colour becomes the dynamic one.
  void ResetDynamicColor(int i);

  int GetNumVertices() const { return numVertices; }
  nxVec2* GetUVCoords() const { return Uv_coords.get(); }
  nxVec3* GetColors() const { return colors.get(); }
  nxVec3* GetStaticColors() const { return static_colors.get(); }

 private:
  void FreeColors();
  int numVertices = -1;
  std::unique_ptr<nxVec2[]> Uv_coords;
  std::unique_ptr<nxVec3[]> colors;
  std::unique_ptr<nxVec3[]> static_colors;
};

class nxPolygon3D : public nxObject {
 public:
  NX_OBJECT_TYPE(nxPolygon3D, nxObject)

  // Every new polygon starts lightmapped.
  explicit nxPolygon3D(nxTextureHandle* texture = nullptr);
  // A fragment for splitting: shares the source's plane, shading and portal without owning them
  // and marks the source split.
  nxPolygon3D(nxPolygon3D& source);
  nxPolygon3D& operator=(const nxPolygon3D&) = delete;
  ~nxPolygon3D() override;

  // The polygon from its embedded interfaces.
  static nxPolygon3D* FromSplittable(nxSplittablePolygon* s);
  static nxPolygon3D* FromInterface(nxPolygonInterface* i);
  nxSplittablePolygon* GetSplittable() { return &splittable; }
  nxPolygonInterface* GetInterface() { return &polyInterface; }

  // Vertices. A bad index is refused with a message and the fatal-error hook; AddVertex then
  // returns -1.
  int AddVertex(int index);
  // Merging add to the parent set (a vertex within 1e-6 per coordinate is reused); returns the
  // index in the set.
  int AddVertexXYZ(float x, float y, float z);
  int AddVertexVector(const nxVec3& v);
  void Reset() { vertices.MakeEmpty(); }
  int GetNumVertices() const { return vertices.GetNumIndices(); }
  nxIndexList& GetVertices() { return vertices; }
  int GetVertexIndex(int i) const { return vertices.GetIndex(i); }
  nxVec3& Vcam(int i) const;
  nxVec3& Vobj(int i) const;
  nxVec3& Vwor(int i) const;

  // Plane (normal over the world vertices, D from the first object vertex) into the polygon's
  // plane object, as its object and its world plane. Nothing without a plane object.
  void ComputePlane();
  // (A, B, C) of unit length pointing away from the visible side.
  nxVec3 ComputeNormal() const;
  // Each makes a new owned plane, computes it, then sets its texture space.
  void SetTextureSpaceAxes(float ox, float oy, float oz, float x1, float y1, float z1, float l1,
                           float x2, float y2, float z2, float l2);
  void SetTextureSpaceXYZ(float ox, float oy, float oz, float x1, float y1, float z1, float l);
  void SetTextureSpaceVectors(const nxVec3& o, const nxVec3& p1, float l);
  void SetTextureSpace(const nxMat3& m, const nxVec3& v);
  // Shares the plane (not owned) and recomputes it from this polygon's vertices.
  void SetPolyPlane(nxPolyPlane* plane);
  void SetPolyPlane(nxPolygon3D* other);
  // World plane and texture space from the owning thing's transform.
  void ObjectToWorld(const nxReversibleTransform& objectToWorld);
  nxPolyPlane* GetPlane() const { return plane; }
  nxPlane3* GetPolyPlane();

  void SetTexture(nxTextureHandle* t) { texture = t; }
  nxTextureHandle* GetTexture() const { return texture; }
  // The texture's driver handle, null without texture.
  nxDriverTexture* GetTextureHandle() const;

  // 1 lightmapped, 2 Gouraud; other values leave no type object.
  void SetTextureType(int type);
  int GetTextureType() const { return txt_info ? txt_info->GetTextureType() : 0; }
  nxPolygonShading* GetTextureTypeInfo() const { return txt_info; }
  nxGouraudShaded* GetGouraudInfo() const;
  nxLightmapShaded* GetLightmapInfo() const;
  nxPolygonLightmap* GetLightmap() const;
  // Binds the four polygon textures of the lightmapped type to this polygon, its texture and
  // their mipmap levels, clears their lightmaps and computes their texture boxes.
  void BindPolyTextures();

  // Sets flag bit 4 as well.
  void SetFlatColor(float r, float g, float b);
  void SetFlatColor(const nxVec3& c) { SetFlatColor(c.x, c.y, c.z); }
  void ResetFlatColor() { flags &= ~kPolyFlatcol; }
  const nxVec3& GetFlatColor() const { return flatColor; }

  // Stores the portal as owned (an owned one before is deleted).
  void SetPortal(nxPortal* p);
  nxPortal* GetPortal() const { return portal; }
  // A new owned portal to the sector (no warp), unless the portal already leads there; null
  // leaves the polygon without portal.
  void SetPortalToSector(nxSector* target);
  // Space warps of the portal; nothing without one.
  void SetWarpMatrix(const nxMat3& m, const nxVec3& before, const nxVec3& after);
  void SetWarp(const nxTransform& t);
  // The portal's alpha, 0 without portal; setting needs a portal.
  int GetAlpha() const;
  void SetAlpha(int alpha);
  // A see-through portal (non-zero alpha) or a texture with a transparent colour.
  bool IsTransparent() const;

  // With the view's plane. The first fails for a start behind the plane, a segment parallel
  // to it or one that passes outside an edge.
  bool IntersectRay(const nxVec3& start, const nxVec3& end);
  bool IntersectSegment(const nxVec3& start, const nxVec3& end, nxVec3& point, float* pr);

  int GetFlags() const { return flags; }
  bool CheckFlags(int mask) const { return (flags & mask) != 0; }
  void SetFlags(int mask, int value) { flags = (flags & ~mask) | value; }
  float GetCosinusFactor() const { return cosinusFactor; }
  void SetCosinusFactor(float f) { cosinusFactor = f; }
  // The factor lighting adds: the polygon's own, or the default of the options it is lit with
  // while that is -1.
  float GetLightingCosinusFactor(const nxEngineOptions& options) const;
  nxSector* GetSector() const { return sector; }
  void SetSector(nxSector* s) { sector = s; }
  nxPolygonSet* GetParent() const { return parent; }
  // Recorded by the set's polygon container when the polygon is added.
  void SetParent(nxPolygonSet* p) { parent = p; }
  using nxObject::SetParent;
  nxPolygon3D* GetBasePolygon() const { return base; }
  bool IsSplit() const { return split; }
  bool IsDirty() const { return dirty; }
  // Sets the dirty flag and marks the polygon textures' dynamic light dirty (not for fragments).
  void MakeDirty();
  void MakeClean() { dirty = false; }
  nxLightPatch* GetLightPatches() const { return lightPatches; }
  void SetLightPatches(nxLightPatch* head) { lightPatches = head; }

  // Lighting (polylight.cpp). Fragments of splits take no part: their base polygon's data serves
  // them.
  // The level-0 lightmap, filled with the sector's ambient colour, with the settings of the
  // polygon's world (which its polygon textures keep reading).
  void CreateLightmaps(const nxEngineOptions& options);
  // Fills the level-0 lightmap from the world's lightmap cache (of no world: no cache), or marks
  // it to be lit in this pass.
  void InitLightMaps(const nxLightmapCache& cache, nxObject* owner, bool useCache, int index);
  // Shines one light on the polygon: the context's frustum is narrowed to the polygon, which
  // takes the light and hands it on through its portal or reflects it into its sector.
  void CalculateLighting(nxShineContext& context);
  // Lights the part of the polygon inside the context's frustum.
  void ApplyLight(nxShineContext& context);
  // Marks the context's shadows that matter for this polygon (plane as seen from the light);
  // false when one of them covers the polygon whole.
  bool MarkRelevantShadows(nxShineContext& context, const nxPlane3& plane);
  // Writes a freshly lit level-0 lightmap to the world's cache (of no world: none) and computes
  // its mean colour.
  void CacheLightMaps(const nxLightmapCache& cache, nxObject* owner, int index);
  // The lightmaps of mipmap levels 1 to 3, and power-of-two sizes when the driver needs them.
  void CreateMipmapLightmaps(nxDriver3D* g3d, const nxEngineOptions& options);
  // Per-vertex colours of a Gouraud polygon: reset (static to 0, or dynamic to static) and add
  // the light (null: none).
  void UpdateVertexLighting(nxLight* light, const nxVec3& color, bool dynamic, bool reset,
                            const nxEngineOptions& options);
  void AddLightPatch(nxLightPatch* patch);
  void RemoveLightPatch(nxLightPatch* patch);
  // The polygon's camera-space vertices (reversed when mirrored) clipped to a frustum through
  // the origin (none: no clipping), in a new array the caller deletes with delete[]; false and
  // null when at most two vertices remain.
  bool ClipToFrustum(const nxVec3* frustum, int n, bool mirror, nxVec3*& out, int& count) const;
  // Keeps the part of the count vertices behind the plane through the origin, a and b (in front
  // of it when mirrored); the array must have room for one more vertex.
  static void ClipToEdgePlane(nxVec3* vertices, int& count, const nxVec3& a, const nxVec3& b,
                              bool mirror);
  // ClipToFrustum, when the point sees the polygon's visible side from at least 1e-6 away.
  bool ClipToLight(const nxVec3& point, const nxVec3* frustum, int n, bool mirror, nxVec3*& out,
                   int& count) const;
  const char* GetName() const { return nxNameObject::GetName(this); }

  // Drawing (screen polygon code).
  // Back-face test and clipping against plane (null: none) into out, a camera-space buffer of
  // kDrawMaxVertices.
  bool ClipPolyPlane(const nxPlane3* clipPlane, const nxVec3& viewer, nxVec3* out, int& count,
                     bool front);
  // The back-face test alone: the viewer is on the other side than front asks (a viewer in the
  // plane sees both sides). True as well without a plane, which nothing draws.
  bool TurnedAway(const nxVec3& viewer, bool front) const;
  // Projection of count camera-space vertices into dest; false when nothing is to be drawn.
  bool DoPerspective(const nxReversibleTransform& camera, const nxVec3* source, int count,
                     nxPolygon2D& dest, bool mirror, const nxEngineOptions& options);

 private:
  class Splittable final : public nxSplittablePolygon {
   public:
    nxPlane3* GetPlane() override;
    int Classify(nxSplittablePolygon* other) override;
    void SplitWithPlane(nxSplittablePolygon** front, nxSplittablePolygon** back, float a, float b,
                        float c, float d) override;
    bool SamePlane(nxSplittablePolygon* other) override;
    int GetType() override { return kSplittablePolygon3D; }

   private:
    // The polygon this is part of (FromSplittable without the type check).
    nxPolygon3D* Owner();
  };
  class Interface : public nxPolygonInterface {
   public:
    nxResult QueryInterface(const nxIID& iid, void** out) override;
    uint32_t AddRef() override;
    uint32_t Release() override;
    nxResult GetName(const char** name) override;
    nxResult GetParent(nxPolygonSetInterface** parent) override;
    nxResult GetCameraVertex(int i, nxVec3* vertex) override;
    nxResult GetPolyTexture(int level, nxPolygonTextureInterface** texture) override;
    nxResult IsMipmapOff() override;
    nxResult GetAlpha(int* alpha) override;
    nxResult GetLightmap(nxLightmapInterface** lightmap) override;
  };
  friend class Splittable;
  friend class Interface;

 public:
  virtual const nxInterfaceEntry* GetInterfaceTable() const;
  virtual nxResult QueryInterface(const nxIID& iid, void** out);
  virtual int AddRef() { return ++refCount; }
  // Only counts: the polygon set owns the polygon.
  virtual int Release() { return --refCount; }

 private:
  void NewOwnedPlane();
  bool CheckIndex(int index) const;

  nxIndexList vertices{4};
  nxPolygonSet* parent = nullptr;
  nxSector* sector = nullptr;
  // Each of portal, plane and txt_info is what the polygon uses; its owner beside it holds the
  // same object when the polygon owns it and is empty when the object is shared (a fragment's,
  // or a plane given by SetPolyPlane).
  nxPortal* portal = nullptr;
  std::unique_ptr<nxPortal> ownedPortal;
  nxPolyPlane* plane = nullptr;
  std::unique_ptr<nxPolyPlane> ownedPlane;
  nxTextureHandle* texture = nullptr;
  float cosinusFactor = -1.0f;
  nxVec3 flatColor;
  nxLightPatch* lightPatches = nullptr;
  bool dirty = true;
  nxPolygonShading* txt_info = nullptr;
  std::unique_ptr<nxPolygonShading> ownedTxtInfo;
  int flags = kPolyMipmap | kPolyLighting;
  nxPolygon3D* base = nullptr;
  bool split = false;
  int refCount = 0;
  Splittable splittable;
  Interface polyInterface;
};

#endif
