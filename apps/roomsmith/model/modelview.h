// What a model needs of the draft view it is drawn in and transformed through: the mapping of
// world points to pixels, the pending tool transform, a palette addressed by entry, and lines.
// The draft view implements it; tests fake it.
#ifndef NX_ROOMSMITH_MODEL_MODELVIEW_H
#define NX_ROOMSMITH_MODEL_MODELVIEW_H

#include "geom/vector2.h"
#include "geom/vector3.h"

class nxModelView {
 public:
  virtual ~nxModelView() = default;

  // The view pixel of a world point.
  virtual nxVec2 WorldToScreen(const nxVec3& point) const = 0;
  // View pixel x, y and depth of a world point.
  virtual nxVec3 WorldToView(const nxVec3& point) const = 0;
  // The pending move, scale or rotation (with grid snapping) applied to a world point.
  virtual nxVec3 ApplyPreview(const nxVec3& point) const = 0;
  // The pending move, scale or rotation applied to a world point, without grid snapping: for
  // what moves along with a transformed model (its lights, its placed things, the start).
  virtual nxVec3 TransformPoint(const nxVec3& point) const { return ApplyPreview(point); }
  // The view pixel of the point moved by the pending transform.
  virtual nxVec2 ProjectPreview(const nxVec3& point) const = 0;

  // The colour held by a palette entry, and a new colour for an entry.
  virtual int GetPaletteColor(int entry) const = 0;
  virtual void SetPaletteColor(int entry, int color) = 0;
  // A line between two pixels, both ends included, in the colour of the palette entry.
  virtual void Line(int x1, int y1, int x2, int y2, int entry) = 0;
  // The program-wide setting: vertices drawn as small crosses rather than single pixels.
  virtual bool VerticesAsCrosses() const = 0;
};

#endif
