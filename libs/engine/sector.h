// A sector: a room of the world, a polygon set that also holds the static lights that shine in
// it, the things standing in it and its ambient colour. Sectors are joined by portals; drawing
// a frame walks from the camera's sector through them, and so do beams, spheres, moving points
// and light frustums.
#ifndef NX_ENGINE_SECTOR_H
#define NX_ENGINE_SECTOR_H

#include <memory>
#include <vector>

#include "engine/namedobjvector.h"
#include "engine/polyset.h"
#include "geom/transform.h"
#include "geom/vector3.h"

class nxDriver3D;
class nxPolygon2DStack;
class nxPolygonBspTree;
class nxProgressPulse;
class nxRenderView;
class nxSprite3D;
class nxStatLight;
class nxThing;
struct nxLightingWorld;
struct nxLightmapCache;
struct nxEngineOptions;
struct nxShineContext;

// A sector is entered through portals while its draw depth is at most this, so it can be on one
// recursion path at most kMaxDrawDepth + 1 times. Beams, spheres and moving points that
// follow portals are bounded the same way.
const int kMaxDrawDepth = 4;

class nxSector : public nxPolygonSet {
 public:
  NX_OBJECT_TYPE(nxSector, nxPolygonSet)

  nxSector();
  ~nxSector() override;

  void SetAmbient(int r, int g, int b) {
    ambientR = r;
    ambientG = g;
    ambientB = b;
  }
  void GetAmbient(int& r, int& g, int& b) const {
    r = ambientR;
    g = ambientG;
    b = ambientB;
  }

  // Static lights shining in the sector, owned by it. AddLight gives the light this sector.
  void AddLight(nxStatLight* light);
  int GetNumLights() const { return lights.Length(); }
  nxStatLight* GetLight(int i) const;
  // The first light whose centre coordinates and radius each differ by less than 1e-6.
  nxStatLight* FindLight(float x, float y, float z, float radius) const;
  // The same in a list of sectors, searched from its last sector; entries that are not sectors
  // are passed over.
  static nxStatLight* FindLightIn(const nxNamedObjVector& sectors, float x, float y, float z,
                                  float radius);

  // Sprites standing (partly) in the sector; the sprites keep these lists (MoveToSector).
  void AddSprite(nxSprite3D* sprite);
  void RemoveSprite(nxSprite3D* sprite);
  int GetNumSprites() const { return static_cast<int>(sprites.size()); }
  nxSprite3D* GetSprite(int i) const { return sprites[i]; }
  const std::vector<nxSprite3D*>& GetSprites() const { return sprites; }
  // Draws the sprites after the sector's surfaces and things (those of visible when given, else
  // all), leaving out those already drawn on the near side of the portal the view came through.
  void DrawSprites(nxRenderView* view, const std::vector<nxSprite3D*>* visible);

  // Things standing in the sector, owned by it, newest first. A thing that is already in a
  // thing list is not added again (its single link would close the list into a ring).
  void AddThing(nxThing* thing);
  // Takes the thing out of the list without deleting it; false when it is not there.
  bool RemoveThing(nxThing* thing);
  nxThing* GetFirstThing() const { return firstThing.get(); }
  // The first thing of the list with that name; null when none.
  nxThing* FindThing(const char* name) const;
  // The thing into which UseStaticTree merged the non-moving things, null before.
  nxThing* GetStaticThing() const { return staticThing; }
  nxPolygonBspTree* GetStaticTree() const { return staticTree.get(); }
  // Merges every thing that may be static into one thing named "__static__" and builds a BSP
  // tree over it with the splitter mode. A second call keeps the static thing and rebuilds the
  // tree.
  void UseStaticTree(int mode);

  // Creates the lightmaps of every polygon, the things' included.
  void Prepare(const nxEngineOptions& options) override;

  // Draws the sector and, through its portals, what lies behind them.
  void Draw(nxRenderView* view);

  // The things' segment tests in list order (the first hit wins), then the set's own.
  nxPolygon3D* IntersectSegment(const nxVec3& start, const nxVec3& end, nxVec3& point,
                                float* pr) override;
  // The polygon a beam from start to end hits, following portals; null when none.
  nxPolygon3D* HitBeam(const nxVec3& start, const nxVec3& end);
  // Moves the transform's origin towards the new position: through portals (warping the
  // transform, the position and the mirror flag), stopping at walls. Returns the sector in which
  // the position ends up.
  nxSector* FollowSegment(nxReversibleTransform& transform, nxVec3& position, bool& mirror);
  // The nearest polygon whose plane lies within the radius of the centre and whose outline
  // contains the centre's projection, here or through portals; its distance goes to distance.
  nxPolygon3D* IntersectSphere(const nxVec3& centre, float radius, float* distance);

  // The steps of the world's lighting pass (shinesector.cpp), with the settings of the world
  // and the lightmap cache that is read and written (of no world: none).
  void InitLightmaps(const nxEngineOptions& options, const nxLightmapCache& cache);
  // Each light's walk with the options, in the world's frames (of no world: the running frame).
  void ShineLights(const nxLightingWorld& world, const nxEngineOptions& options,
                   nxProgressPulse* pulse);
  void CacheLightmaps(const nxLightmapCache& cache);
  void CreateLightmapMipmaps(nxDriver3D* g3d, const nxEngineOptions& options);
  // One step of a light frustum's walk.
  void CheckFrustum(nxShineContext& context);
  // The things the context's frustum reaches (every thing for an infinite frustum).
  std::vector<nxThing*> ThingsInFrustum(const nxShineContext& context) const;

 private:
  // The sector's fog: BeginFog, before anything of the sector is drawn, opens it (or tells the
  // view's callback that the sector starts) and returns the mode EndFog needs to close it once
  // the sector is drawn.
  int BeginFog(nxRenderView* view);
  void EndFog(nxRenderView* view, int mode);
  // Draws the sector's own polygons (through the coverage buffer, the BSP tree or in list order)
  // and the static thing; true when the static walk chose the sprites to draw (put into visible).
  bool DrawSurfaces(nxRenderView* view, std::vector<nxSprite3D*>& visible);
  // The static thing under the coverage buffer: its tree front to back into the buffer's stack,
  // with the sprites' box faces sorted in to find the sprites not hidden (put into visible).
  void DrawStaticTree(nxRenderView* view, nxPolygon2DStack* stack,
                      std::vector<nxSprite3D*>& visible);
  // Draws the things standing in the sector, before its sprites; fogged ones sorted by depth.
  void DrawThingList(nxRenderView* view);
  void AddHalos(nxRenderView* view);
  // Takes the thing after previous (the head for null) out of the list and hands it over.
  std::unique_ptr<nxThing> Unlink(nxThing* previous, nxThing* thing);

  nxNamedObjVector lights{8, 8};
  std::vector<nxSprite3D*> sprites;     // not owned
  std::unique_ptr<nxThing> firstThing;  // the head of the list, which owns its rest
  std::unique_ptr<nxPolygonBspTree> staticTree;
  nxThing* staticThing = nullptr;
  int ambientR = 0, ambientG = 0, ambientB = 0;
};

#endif
