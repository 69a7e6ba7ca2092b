// Drawing of screen polygons: projection of camera-space points, the driver records of filled,
// FX and fog polygons with their per-vertex fog, outlines through the 2D driver, and the stack
// that lets a sector draw collected polygons back to front.
//
// Screen coordinates: sx = x * FieldOfView / z + FrameShiftX, sy = y * FieldOfView / z +
// FrameShiftY, y upward. The records hold kDrawMaxVertices vertices; a polygon that needs
// more is not drawn (a debug message says so).
#ifndef NX_ENGINE_SCREENPOLY_H
#define NX_ENGINE_SCREENPOLY_H

#include <cstdint>
#include <memory>

#include "geom/box2d.h"
#include "geom/vector2.h"
#include "geom/vector3.h"
#include "system/iface/drawrecords.h"

class nxClipper;
struct nxEngineOptions;
class nxDriver2D;
class nxDriver3D;
class nxPolygon2D;
class nxPolygon3D;
class nxPolyPlane;
class nxRenderView;

// Appends the projection of a camera-space point (z at least the near limit).
void AddPerspective(nxPolygon2D& polygon, float x, float y, float z,
                    const nxEngineOptions& options);

// Gives the (A, B) of the outline's camera-space plane, for an edge that runs straight at the
// viewer from the camera-space vertex; false when there is none.
typedef bool (*nxPlaneDirection)(void* data, const nxVec3& vertex, float& a, float& b);
// Projects a convex camera-space outline into dest. Corners behind the near limit are replaced by
// points on a far square around the screen (the view clipper cuts them back) when farPoints is
// set; otherwise such an outline is not drawn (false). The options give the frame's projection.
bool ProjectOutline(const nxVec3* src, int n, nxPolygon2D& dest, bool mirror, bool farPoints,
                    nxPlaneDirection planeDirection, void* data, const nxEngineOptions& options);

// Hands the screen polygon to the 3D driver: an FX record for Gouraud-shaded and flat-coloured
// polygons, else the regular record with the polygon textures.
void DrawFilled(nxPolygon2D& screen, nxRenderView* view, nxPolygon3D* polygon, nxPolyPlane* plane,
                bool zTest);
// Hands the screen polygon to the driver as part of fog volume id, in the frame's record.
void DrawFog(nxPolygon2D& screen, nxDriver3D* g3d, nxPolygon3D* polygon, nxPolyPlane* plane,
             bool mirror, uint32_t id, int fogType, const nxEngineOptions& options,
             nxFogRecord& record);
// The outline, one line per edge, in 2D-driver rows (counted downward) of the options' frame.
void Draw(nxPolygon2D& screen, nxDriver2D* g2d, int color, const nxEngineOptions& options);

// Completes an FX record whose first three vertices hold the reference triangle's attributes
// (1/z, u, v, colours): positions of the n screen vertices and their attributes, interpolated
// from the reference triangle at the screen positions reference[0..2].
void InterpolateFX(nxDrawRecordFX& record, const nxVec2* screen, int n, const nxVec2* reference,
                   bool colors);
// Per-vertex fog of the view's fog volumes; none without volumes or with fewer than 3 vertices.
void FillFog(nxRenderView* view, nxDrawRecord& record);
void FillFogFX(nxRenderView* view, nxDrawRecordFX& record);

// Entry i of the fog table: 1 - e^(-i / 256).
float FogTableEntry(int i);

// (3D polygon, screen polygon) pairs, pushed front to back and popped back to front. Owns
// neither.
class nxPolygon2DStack {
 public:
  explicit nxPolygon2DStack(int capacity);
  nxPolygon2DStack(const nxPolygon2DStack&) = delete;
  nxPolygon2DStack& operator=(const nxPolygon2DStack&) = delete;
  ~nxPolygon2DStack();

  // False (nothing stored) when the stack is full.
  bool Push(nxPolygon3D* polygon, nxPolygon2D* screen);
  // False, outputs untouched, when empty; else the last pair pushed.
  bool Pop(nxPolygon3D*& polygon, nxPolygon2D*& screen);
  int GetCount() const { return count; }
  int GetCapacity() const { return capacity; }

 private:
  struct Entry {
    nxPolygon3D* polygon;
    nxPolygon2D* screen;
  };
  std::unique_ptr<Entry[]> entries;
  int capacity;
  int count = 0;
};

// A triangle of a mesh on screen, ready for an FX record: false when it faces away (the other
// way in a mirror), lies outside the clipper (none: the whole frame), or gives more corners than a
// record holds. order and corners receive the corners' indices and points in drawing order,
// clipped the clipped outline and count its corners; clipped has room for 3 plus the clipper's
// corners.
// inside, when given, is the clipper's own rectangle (InnerClipBox): a triangle strictly inside
// it needs no clipping and one wholly beyond a side of it is dropped, both without the clipper.
bool ClipFrontTriangle(const nxVec2* screen, int a, int b, int c, bool mirror, nxClipper* clipper,
                       nxVec2 corners[3], nxVec2* clipped, int order[3], int& count,
                       const nxBox2D* inside = nullptr);

// The box of a clipper whose outline is an axis-aligned rectangle (a view's own frame); false
// for other outlines.
bool InnerClipBox(nxClipper* clipper, nxBox2D& box);

#endif
