// A thing: a polygon set with a transform of its own, standing in a sector's thing list.
// Furniture, doors and platforms are things; so is the static thing into which a sector merges
// the things that never move. Things are drawn after the sector's walls with the depth test,
// may be fog volumes, and are lit by the sector's static lights.
#ifndef NX_ENGINE_THING_H
#define NX_ENGINE_THING_H

#include "engine/polyset.h"
#include "geom/transform.h"

class nxDriver3D;
class nxThingTemplate;
struct nxLightmapCache;
struct nxShineContext;

// Thing flags.
const int kThingMovable = 1;   // kept by SetMovable; the thing has a reference vertex
const int kThingNostatic = 2;  // stays out of the sector's static tree

class nxThing : public nxPolygonSet {
 public:
  NX_OBJECT_TYPE(nxThing, nxPolygonSet)

  nxThing();
  ~nxThing() override;

  // Sets or clears the movable flag. Setting it makes sure there is a reference vertex and puts
  // it at the centre of the box of the other object vertices.
  void SetMovable(bool on);
  bool IsMovable() const { return (flags & kThingMovable) != 0; }
  // Bits outside the mask keep their value.
  void SetFlags(int mask, int value) { flags = (flags & ~mask) | (value & mask); }
  int GetFlags() const { return flags; }
  bool TestFlags(int mask) const { return (flags & mask) != 0; }
  // The index of the reference vertex, -1 when there is none.
  int GetReferenceVertex() const { return referenceVertex; }
  // The camera-space depth by which fogged things are sorted: that of the reference vertex, or
  // of the thing's origin when it has none.
  float GetDepth(const nxReversibleTransform& view) const;

  // Recomputes the world vertices and polygon planes from the transform (and makes the bounding
  // box first when there is none). Moving the thing shows only after this.
  void Transform();
  void Move(float dx, float dy, float dz) { Move(nxVec3(dx, dy, dz)); }
  void Move(const nxVec3& delta) { transform.SetOrigin(transform.GetOrigin() + delta); }
  // The thing's set refers to the sector from now on; moving the thing between sector lists is
  // the caller's (nxSector::RemoveThing, nxSector::AddThing).
  void SetPosition(nxSector* s, float x, float y, float z) { SetPosition(s, nxVec3(x, y, z)); }
  void SetPosition(nxSector* s, const nxVec3& position);
  // The object-to-world matrix becomes matrix x itself.
  void Rotate(const nxMat3& matrix);
  // Sets the world-to-object matrix. A singular matrix has no inverse: it is refused (false) and
  // the transform stays as it was.
  bool SetTransformMatrix(const nxMat3& worldToObject);
  void SetTransform(const nxReversibleTransform& t) { transform = t; }
  const nxReversibleTransform& GetTransform() const { return transform; }

  // Moves the other thing's polygons into this one, its world vertices becoming object vertices
  // here (coinciding ones are shared). The other keeps its vertices but no polygons.
  void Merge(nxThing* other);
  // Builds the thing from the template: its vertices (transformed by the matrix and moved, when
  // given) and polygons, texture spaces, flags and shading; the default texture serves polygons
  // without one. A polygon whose indices the template lacks is left out with a message.
  void MergeTemplate(const nxThingTemplate* source, nxTextureHandle* defaultTexture,
                     const nxMat3* matrix, const nxVec3* move);
  // The template the thing was last built from (not owned: templates live as long as the world
  // or library that holds them), null for a thing made polygon by polygon.
  const nxThingTemplate* GetTemplate() const { return sourceTemplate; }

  // Surfaces through the 3D driver, with or without the depth test.
  void Draw(nxRenderView* view, bool zTest);
  // As a fog volume: the inner faces, then the outer ones, as fog polygons.
  void DrawFogged(nxRenderView* view);
  // The nearest polygon whose plane lies within the radius of the centre and whose outline
  // contains the centre's projection; its distance goes to distance.
  nxPolygon3D* IntersectSphere(const nxVec3& centre, float radius, float* distance);

  // Lighting, called by the sector's steps of the lighting pass and the light walk.
  void Shine(nxShineContext& context);
  // With the settings of the thing's world and the lightmap cache that is read and written (of
  // no world: none).
  void InitLightmaps(const nxEngineOptions& options, const nxLightmapCache& cache);
  void CacheLightmaps(const nxLightmapCache& cache);
  void CreateLightmapMipmaps(nxDriver3D* g3d, const nxEngineOptions& options);
  // A thing kept out of the lightmap cache neither reads nor writes its entries (the sector
  // keeps out a second thing of the same name, whose entries would be the first one's).
  void SetUsesLightmapCache(bool on) { usesCache = on; }
  bool UsesLightmapCache() const { return usesCache; }

  // Draws every curve, tessellated for the distance of the curve centre.
  void DrawCurves(nxRenderView* view, bool zTest);
  // The lightmap cache index of curve i: numbered after the polygons, whose entries share the
  // thing's names.
  int CurveCacheIndex(int i) const { return GetNumPolygons() + i; }
  // Scripts that run on the thing say so, so that the sector does not merge it away under them.
  void AddRunningScript() { runningScripts++; }
  void RemoveRunningScript() {
    if (runningScripts > 0) runningScripts--;
  }
  bool HasRunningScript() const { return runningScripts > 0; }
  // May be merged into the sector's static thing: not kept out by its flag, not fogged, without
  // curves and without a running script.
  bool CanBeStatic() const;

  // The sector whose thing list holds the thing, null when it is in none.
  nxSector* GetListSector() const { return listSector; }
  void SetListSector(nxSector* s) { listSector = s; }
  nxThing* GetNextThing() const { return static_cast<nxThing*>(GetNext()); }

 private:
  // Some camera-space vertex lies at or before the viewer's plane (or none are known yet).
  bool AnyVertexInFront() const;

  nxReversibleTransform transform;
  int flags = 0;
  int referenceVertex = -1;
  int runningScripts = 0;
  bool usesCache = true;
  nxSector* listSector = nullptr;
  const nxThingTemplate* sourceTemplate = nullptr;
};

#endif
