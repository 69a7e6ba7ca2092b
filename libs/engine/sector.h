// A sector: a room of the world, a polygon set that also holds the static lights that shine in
// it, the things standing in it and its ambient colour. Sectors are joined by portals; drawing
// a frame walks from the camera's sector through them, and so do beams, spheres, moving points
// and light frustums.
#ifndef NX_ENGINE_SECTOR_H
#define NX_ENGINE_SECTOR_H

#include <vector>

#include "engine/namedobjvector.h"
#include "engine/polyset.h"
#include "geom/transform.h"
#include "geom/vector3.h"

class nxDriver3D;
class nxProgressPulse;
class nxRenderView;
class nxSprite3D;
class nxStatLight;
class nxThing;
struct nxShineContext;

// A sector is entered through portals while its draw depth is at most this, so it can be on one
// recursion path at most NX_MAX_DRAW_DEPTH + 1 times. Beams, spheres and moving points that
// follow portals are bounded the same way.
const int NX_MAX_DRAW_DEPTH = 4;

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

  // Sprites standing (partly) in the sector; the sprites keep these lists (MoveToSector).
  void AddSprite(nxSprite3D* sprite);
  void RemoveSprite(nxSprite3D* sprite);
  int GetNumSprites() const { return static_cast<int>(sprites.size()); }
  nxSprite3D* GetSprite(int i) const { return sprites[i]; }
  const std::vector<nxSprite3D*>& GetSprites() const { return sprites; }
  // Step 6 of the drawing: the sprites (those of visible when given, else all), leaving out
  // those already drawn on the near side of the portal the view came through.
  void DrawSprites(nxRenderView* view, const std::vector<nxSprite3D*>* visible);

  // Creates the lightmaps of every polygon (things join here as their class joins the engine).
  void Prepare();

  // Draws the sector and, through its portals, what lies behind them.
  void Draw(nxRenderView* view);

  // The set's own segment test (things join here as their class joins the engine).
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

  // The steps of the world's lighting pass (shinesector.cpp).
  void InitLightmaps(bool useCache);
  void ShineLights(nxProgressPulse* pulse);
  void CacheLightmaps();
  void CreateLightmapMipmaps(nxDriver3D* g3d);
  // One step of a light frustum's walk.
  void CheckFrustum(nxShineContext& context);

 private:
  // Step 3 and 8 of the drawing: fog set-up and its end.
  int BeginFog(nxRenderView* view);
  void EndFog(nxRenderView* view, int mode);
  void DrawSurfaces(nxRenderView* view);
  void AddHalos(nxRenderView* view);

  nxNamedObjVector lights{8, 8};
  std::vector<nxSprite3D*> sprites;  // not owned
  int ambientR = 0, ambientG = 0, ambientB = 0;
};

#endif
