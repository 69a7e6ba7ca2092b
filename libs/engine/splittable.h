// What the polygon BSP tree needs of the polygons it sorts: a plane, classification against
// another polygon's plane and splitting along a plane.
#ifndef NX_ENGINE_SPLITTABLE_H
#define NX_ENGINE_SPLITTABLE_H

#include "geom/plane3.h"

// Classify results.
enum {
  kPolySamePlane = 0,
  kPolyFront = 1,  // nothing on the positive side
  kPolyBack = 2,   // positive side and on the plane only
  kPolySplit = 3   // both sides
};

// GetType results.
enum { kSplittablePolygon3D = 1, kSplittableBbox = 2 };

class nxSplittablePolygon {
 public:
  // The world-space plane.
  virtual nxPlane3* GetPlane() = 0;
  virtual int Classify(nxSplittablePolygon* other) = 0;
  // front: the part on the visible (negative) side, back: the part on the positive side.
  virtual void SplitWithPlane(nxSplittablePolygon** front, nxSplittablePolygon** back, float a,
                              float b, float c, float d) = 0;
  virtual bool SamePlane(nxSplittablePolygon* other) = 0;
  virtual int GetType() = 0;

 protected:
  ~nxSplittablePolygon() = default;
};

#endif
