// The base of sectors and things: vertices in object, world and camera space, the polygons that
// index them, a fog record, and the drawing of the polygons through the 3D driver.
#ifndef NX_ENGINE_POLYSET_H
#define NX_ENGINE_POLYSET_H

#include <memory>
#include <vector>

#include "geom/plane3.h"
#include "geom/vector2.h"
#include "geom/vector3.h"
#include "engine/ownedvector.h"
#include "system/iface/driver3d.h"
#include "system/iface/polygoniface.h"
#include "util/nameobject.h"
#include "util/object.h"

class nxCameraVertexArray;
class nxCurve;
class nxFrustrum;
class nxFrameStamp;
class nxPolygon2D;
class nxPolygon2DPool;
class nxPolygon2DStack;
class nxPolygonBspTree;
class nxPolygon3D;
class nxPolyPlane;
class nxPolygonSet;
class nxRenderView;
class nxReversibleTransform;
class nxSector;
class nxShadowList;
class nxSplittablePolygon;
class nxTextureHandle;
class nxWorld;
struct nxEngineOptions;

// What the BSP tree needs of the set that holds the polygons it sorts (fragments included).
class nxPolygonContainer {
 public:
  // Appends the polygon and makes the set its parent.
  virtual void AddPolygon(nxSplittablePolygon* polygon) = 0;
  virtual int GetCount() = 0;
  virtual nxSplittablePolygon* GetPolygon(int i) = 0;

 protected:
  ~nxPolygonContainer() = default;
};

// Camera-space vertices of a set, kept per camera stamp of a frame stamp. Without a frame stamp
// the set keeps one array of its own and transforms it on every request.
struct nxVertexArrayCache {
  nxFrameStamp* frameStamp = nullptr;  // whose pool the chain's arrays come from
  uint32_t lastStamp = 0;
  nxCameraVertexArray* chain = nullptr;
  nxCameraVertexArray* current = nullptr;
};

class nxPolygonSet : public nxObject {
 public:
  NX_OBJECT_TYPE(nxPolygonSet, nxObject)

  nxPolygonSet();
  nxPolygonSet(const nxPolygonSet&) = delete;
  nxPolygonSet& operator=(const nxPolygonSet&) = delete;
  ~nxPolygonSet() override;

  // Appends to the object and the world array; returns the index.
  int AddVertex(float x, float y, float z);
  int AddVertex(const nxVec3& v) { return AddVertex(v.x, v.y, v.z); }
  // The first object vertex within 1e-6 on every axis, else a new one.
  int AddVertexSmart(float x, float y, float z);
  int AddVertexSmart(const nxVec3& v) { return AddVertexSmart(v.x, v.y, v.z); }
  // While on, AddVertexSmart finds its match through a grid of the object vertices instead of
  // searching all of them; nothing else may move the object vertices meanwhile.
  void UseVertexGrid(bool on);
  int GetNumVertices() const { return static_cast<int>(objectVertices.size()); }
  // The vertices the set had before a tree was first built over it: the points where splitting
  // cut polygons come after them.
  int GetNumUnsplitVertices() const {
    return unsplitVertices >= 0 ? unsplitVertices : GetNumVertices();
  }
  nxVec3& Vwor(int i) { return worldVertices[i]; }
  nxVec3& Vobj(int i) { return objectVertices[i]; }
  nxVec3& Vcam(int i) { return cameraVertices[i]; }
  nxVec3* GetWorldVertices() { return worldVertices.data(); }
  nxVec3* GetObjectVertices() { return objectVertices.data(); }
  // Null unless the set has camera-space vertices for the frame being drawn or lit: the arrays
  // of earlier frames went back to the pool and may be another set's by now.
  nxVec3* GetCameraVertices() const;

  // A new polygon with the texture, the set's sector and the set as parent.
  nxPolygon3D* NewPolygon(nxTextureHandle* texture);
  void AddPolygon(nxPolygon3D* polygon);
  int GetNumPolygons() const { return static_cast<int>(polygons.Size()); }
  nxPolygon3D* GetPolygon(int i) const { return polygons[i]; }
  // The first polygon of that name, or null.
  nxPolygon3D* GetPolygon(const char* name) const;
  nxPolygon3D** GetPolygons() { return polygons.Data(); }
  nxPolygonContainer* GetContainer() { return &container; }

  // Camera-space vertices: M * (w - o) for the view's matrix and origin, kept in an array of the
  // frame stamp's pool under its current camera stamp (the stamp of the world being drawn or
  // lit); without a stamp, in the set's own array.
  void TransformToCamera(const nxReversibleTransform& view, nxFrameStamp* stamp);
  // TransformToCamera unless the camera vertices are already those of the stamp's current
  // camera stamp.
  void RefreshCamera(const nxReversibleTransform& view, nxFrameStamp* stamp);
  // Smallest and largest camera-space z of the vertices.
  void GetZRange(float& zmin, float& zmax) const;
  // The convex hull (camera x, y) of the points where the polygons' camera-space edges cross
  // the plane at depth z.
  void CrossSection(float z, nxPolygon2D& out) const;

  // Curved surfaces; the set owns them. A thing sets itself as the parent of each curve added
  // to it.
  void AddCurve(nxCurve* curve);
  int GetNumCurves() const { return static_cast<int>(curves.Size()); }
  nxCurve* GetCurve(int i) const { return curves[i]; }
  // The first curve of that name, or null.
  nxCurve* GetCurve(const char* name) const;

  // Control vertices of curved surfaces with their texture coordinates.
  int AddCurveVertex(const nxVec3& position, const nxVec2& texel);
  int GetNumCurveVertices() const { return static_cast<int>(curveVertices.size()); }
  const nxVec3& GetCurveVertex(int i) const { return curveVertices[i]; }
  const nxVec2& GetCurveTexel(int i) const { return curveTexels[i]; }
  const nxVec3& GetCurveCenter() const { return curveCenter; }
  void SetCurveCenter(const nxVec3& c) { curveCenter = c; }
  float GetCurveScale() const { return curveScale; }
  void SetCurveScale(float s) { curveScale = s; }

  // The lighting pass that last visited the set (-1: none).
  int GetLightingPass() const { return lightingPass; }
  void SetLightingPass(int pass) { lightingPass = pass; }

  // Builds a BSP tree over the set's own polygons (splitter mode 1), replacing an old one.
  // Polygons that get split stay in the set, marked split; their parts are added to it.
  void UseBsp();
  bool HasBsp() const { return bspTree != nullptr; }
  nxPolygonBspTree* GetBsp() const { return bspTree.get(); }
  // A new tree over the polygons that are not split, built with the splitter mode; the caller
  // owns it. Parts that splitting makes are added to the set.
  nxPolygonBspTree* BuildTree(int mode);

  // Creates the lightmaps of every polygon with the settings of the set's world.
  virtual void Prepare(const nxEngineOptions& options);

  // With a BSP tree the nearest polygon from start that the segment crosses, else the first in
  // array order.
  virtual nxPolygon3D* IntersectSegment(const nxVec3& start, const nxVec3& end, nxVec3& point,
                                        float* pr);
  // The eight corners of the object-space box, added as vertices.
  void CreateBoundingBox();
  const int* GetBoundingBox() const { return boundingBox.empty() ? nullptr : boundingBox.data(); }
  // The shadows the polygons cast from the frustum's apex: one frustum (relative to the apex,
  // with the polygon's plane as back plane) for each polygon whose visible side faces the apex,
  // each put at the head of a new list that the caller owns.
  nxShadowList* GetShadows(const nxFrustrum& frustum);

  // Draws the polygons in the given order, each clipped and projected into a screen polygon.
  void DrawPolygons(nxPolygon3D** polygons, int count, nxRenderView* view, bool zTest);
  // Front to back with the view's world's coverage buffer: polygons with some part still free
  // go onto the stack with their screen polygons (portal polygons are only tested, not
  // inserted). True as soon as the coverage buffer is full.
  bool DrawWithCBuffer(nxSplittablePolygon** polygons, int count, nxRenderView* view,
                       nxPolygon2DStack* stack);
  // A screen polygon of the world's pool (a new one without a pool), and back.
  static nxPolygon2D* TakeScreenPolygon(nxPolygon2DPool* pool);
  static void GiveBackScreenPolygon(nxPolygon2DPool* pool, nxPolygon2D* polygon);
  // The polygon clipped to the view's clip plane and near limit, projected (its vertices listed
  // reversed when mirror is set) and clipped to the view's clipper; false when nothing of it is
  // left. front keeps the polygon only when the viewer sees its visible side, else only when
  // the viewer sees its back. Its set's camera vertices must be current.
  static bool ProjectToScreen(nxPolygon3D* p, nxRenderView* view, nxPolygon2D& screen, bool front,
                              bool mirror);
  // Pops every pair (the farthest first), draws it without z-test and gives its screen polygon
  // back to the world's pool (or deletes it without a world).
  void DrawStack(nxPolygon2DStack* stack, nxRenderView* view);
  // One clipped and projected polygon: through the view's callback, or filled.
  void DrawPolygon(nxPolygon3D* polygon, nxPolygon2D* polygon2d, nxRenderView* view, bool zTest,
                   nxPolyPlane* plane);

  nxSector* GetSector() const { return sector; }
  void SetSector(nxSector* s) { sector = s; }
  // The following set of a sector's thing list. The list owns its sets: each set its rest.
  nxPolygonSet* GetNext() const { return next.get(); }
  void SetNext(std::unique_ptr<nxPolygonSet> n) { next = std::move(n); }
  std::unique_ptr<nxPolygonSet> TakeNext() { return std::move(next); }
  nxFog& GetFog() { return fog; }
  bool HasFog() const { return fog.enabled; }
  void SetFog(float r, float g, float b, float density);
  void DisableFog() { fog.enabled = false; }
  int GetDrawDepth() const { return drawDepth; }
  void SetDrawDepth(int d) { drawDepth = d; }
  const char* GetName() const { return nxNameObject::GetName(this); }

  nxPolygonSetInterface* GetInterface() { return &setInterface; }
  virtual const nxInterfaceEntry* GetInterfaceTable() const;
  virtual nxResult QueryInterface(const nxIID& iid, void** out);
  // Only count: the set belongs to its world.
  virtual int AddRef() { return ++refCount; }
  virtual int Release() { return --refCount; }

 protected:
  class Container : public nxPolygonContainer {
   public:
    void AddPolygon(nxSplittablePolygon* polygon) override;
    int GetCount() override;
    nxSplittablePolygon* GetPolygon(int i) override;
  };
  class SetInterface : public nxPolygonSetInterface {
   public:
    nxResult QueryInterface(const nxIID& iid, void** out) override;
    uint32_t AddRef() override;
    uint32_t Release() override;
    nxResult GetName(const char** name) override;
  };
  friend class Container;
  friend class SetInterface;
  static nxPolygonSet* FromContainer(nxPolygonContainer* c);
  static nxPolygonSet* FromInterface(nxPolygonSetInterface* i);

  // Object vertices by grid cell while a tree is built (null otherwise), so that each vertex
  // splitting adds is matched against its neighbours instead of every vertex of the set.
  struct VertexGrid;
  std::unique_ptr<VertexGrid> vertexGrid;

  Container container;
  std::unique_ptr<nxPolygonSet> next;
  std::vector<nxVec3> worldVertices;
  std::vector<nxVec3> objectVertices;
  nxVec3* cameraVertices = nullptr;
  nxVertexArrayCache cache;
  std::vector<nxVec3> ownCameraVertices;
  nxOwnedVector<nxPolygon3D> polygons;
  nxOwnedVector<nxCurve> curves;
  nxSector* sector = nullptr;
  std::unique_ptr<nxPolygonBspTree> bspTree;
  int unsplitVertices = -1;  // -1 until a tree is built
  std::vector<int> boundingBox;
  int lightingPass = -1;
  nxFog fog{false, 0, 0, 0, 0};
  int drawDepth = 0;
  nxVec3 curveCenter;
  float curveScale = 40.0f;
  std::vector<nxVec3> curveVertices;
  std::vector<nxVec2> curveTexels;
  int refCount = 0;
  SetInterface setInterface;
};

// Writes into hull the indices (into points) of the convex hull of n points, counter-clockwise
// with y up, and returns their number. Points on a hull edge are left out.
int ConvexHull2D(const nxVec2* points, int n, int* hull);

#endif
