// A portal hangs on a polygon and leads into another sector: the sector behind it is drawn
// clipped to the polygon's screen outline, and beams, spheres, moving points and light
// frustums continue through it. A portal can carry a space warp, a transform applied to
// everything seen or passing through it; a warp with a negative determinant is a mirror and
// reverses the winding of everything behind it.
#ifndef NX_ENGINE_PORTAL_H
#define NX_ENGINE_PORTAL_H

#include "geom/transform.h"
#include "geom/vector3.h"

class nxDriverTexture;
class nxPolygon2D;
class nxPolygon3D;
class nxPolygonSet;
class nxPolyPlane;
class nxRenderView;
class nxSector;
struct nxShineContext;

class nxPortal {
 public:
  nxPortal() = default;
  nxPortal(const nxPortal&) = default;
  nxPortal& operator=(const nxPortal&) = default;
  // The portal never deletes its target.
  virtual ~nxPortal() = default;

  // Draws the target clipped to the portal polygon's screen outline; true when it was drawn.
  virtual bool Draw(nxPolygon2D* screen, nxPolygon3D* polygon, nxRenderView* view);
  // The polygon that a beam entering the portal at start (on the portal polygon) hits on its
  // way to end, in the target or farther on; null when none. Through a warp the beam is warped.
  virtual nxPolygon3D* HitBeam(const nxVec3& start, const nxVec3& end);
  // The nearest polygon of the target (and beyond) that the sphere touches; the centre is
  // warped through a warp.
  virtual nxPolygon3D* IntersectSphere(const nxVec3& centre, float radius, float* distance);
  // Moves the transform and the position through the portal (warping both and toggling the
  // mirror flag for a mirror) and follows the rest of the move in the target; the sector where
  // the position ends up, or null without a target.
  virtual nxSector* FollowSegment(nxReversibleTransform& transform, nxVec3& position, bool& mirror);
  // Continues a light's frustum into the target, warped and filtered as the portal says.
  virtual void CheckFrustum(nxShineContext& context);

  // A set's drawing of a polygon that has a portal: the target drawn into the polygon's screen
  // outline, then the polygon over it when it is see-through or its sector is fogged; a portal
  // that could not be drawn leaves the polygon drawn like a wall.
  static void DrawPortalPolygon(nxPolygonSet* set, nxPolygon3D* polygon, nxPolygon2D* screen,
                                nxRenderView* view, nxPolyPlane* plane);

  nxSector* GetSector() const { return target; }
  void SetSector(nxSector* s) { target = s; }
  int GetAlpha() const { return alpha; }
  void SetAlpha(int a) { alpha = a; }
  // Sets the light filter factors and clears the filter texture.
  void SetFilter(float r, float g, float b);
  void GetFilter(float& r, float& g, float& b) const;
  void SetFilterTexture(nxDriverTexture* texture) { filterTexture = texture; }
  nxDriverTexture* GetFilterTexture() const { return filterTexture; }
  bool IsStatic() const { return isStatic; }
  void SetStatic(bool on) { isStatic = on; }
  bool IsClipping() const { return clip; }
  void SetClip(bool on) { clip = on; }

  bool IsSpaceWarped() const { return warp; }
  bool IsMirror() const { return mirror; }
  void DisableWarp() { warp = false; }
  // The warp is the transform (its inverse computed); a negative determinant makes a mirror.
  void SetWarp(const nxTransform& t);
  // A warp that maps a to b through m: forward matrix m^-1, translation b - m a, inverse m.
  void SetWarpMatrix(const nxMat3& m, const nxVec3& a, const nxVec3& b);
  // The world warp from the owning thing's object-to-world transform.
  void ObjectToWorld(const nxReversibleTransform& objectToWorld);
  // Makes the transform relative to the world warp; toggles the flag when the warp mirrors.
  void WarpSpace(nxReversibleTransform& transform, bool& mirrorFlag) const;
  const nxReversibleTransform& GetWarp() const { return worldWarp; }
  const nxReversibleTransform& GetObjectWarp() const { return objectWarp; }

 private:
  nxSector* target = nullptr;
  int alpha = 0;
  bool warp = false;
  bool mirror = false;
  bool clip = false;
  bool isStatic = false;
  nxReversibleTransform objectWarp;
  nxReversibleTransform worldWarp;
  nxDriverTexture* filterTexture = nullptr;
  float filterR = 1.0f, filterG = 1.0f, filterB = 1.0f;
};

#endif
