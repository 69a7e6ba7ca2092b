// Curved surfaces of things: quadratic Bezier patches of 3 x 3 control points, tessellated into a
// triangle mesh whose fineness follows the distance to the viewer, lit texel by texel into a
// lightmap of their own and drawn as FX triangles. Thing templates hold curve templates that
// name control vertices by index; a thing made from the template gets the curves themselves.
#ifndef NX_ENGINE_CURVE_H
#define NX_ENGINE_CURVE_H

#include <memory>

#include "geom/vector2.h"
#include "geom/vector3.h"
#include "util/object.h"

class nxPolygonLightmap;
class nxPolygonSet;
class nxTextureHandle;
class nxThing;
class nxThingTemplate;
class nxDriverTexture;
struct nxLightmapCache;
struct nxEngineOptions;
struct nxShineContext;

// The finest and coarsest tessellation: quads per side of the patch.
const int kBezierMinRes = 2;
const int kBezierMaxRes = 9;
// Texels per side of a curve lightmap and texels per lightmap cell.
const int kCurveLightmapSize = 512;
const int kCurveLightmapCell = 16;

// A tessellation: vertices of x, y, z, u, v and the patch parameters s, t; triangles of three
// vertex indices.
class nxPolygonMesh {
 public:
  struct Vertex {
    float x, y, z, u, v, s, t;
  };
  struct Triangle {
    int a, b, c;
  };
  nxPolygonMesh(int numVertices, int numTriangles);

  // Takes the box around the vertices, once they are all set.
  void Bound();

  std::unique_ptr<Vertex[]> vertices;
  int numVertices;
  std::unique_ptr<Triangle[]> triangles;
  int numTriangles;
  // The box around the vertices' x, y and z; empty until Bound is called.
  bool bounded = false;
  nxVec3 low, high;
};

// The Bernstein weights of the nine control points, and their derivatives along both parameters,
// at every grid point of every resolution from 1 to 9. Built on first use.
namespace nxBezierTables {
const int kEntries = 3456;
// kTable 0: weights; 1: derivative along the first parameter; 2: along the second.
const double* Get(int table);
// Where resolution res (1..9) starts within each table.
int Offset(int res);
}  // namespace nxBezierTables

class nxCurve : public nxObject {
 public:
  NX_OBJECT_TYPE(nxCurve, nxObject)

  nxCurve() = default;
  nxCurve(const nxCurve&) = delete;
  nxCurve& operator=(const nxCurve&) = delete;
  ~nxCurve() override;

  virtual nxPolygonMesh* Tesselate(int res) = 0;
  // Control point k takes curve vertex j of the parent thing (position and texture coordinates).
  // An index the thing lacks leaves the point as it was and returns false.
  virtual bool SetControlPoint(int k, int j) = 0;
  virtual bool IsLightmapped() const { return false; }
  virtual void PointAt(float /*s*/, float /*t*/, nxVec3& /*out*/) const {}
  virtual void NormalAt(float /*s*/, float /*t*/, nxVec3& /*out*/) const {}

  void SetTexture(nxTextureHandle* t) { texture = t; }
  nxTextureHandle* GetTexture() const { return texture; }
  nxDriverTexture* GetTextureHandle() const;
  void SetParentThing(nxThing* t) { parent = t; }
  nxThing* GetParentThing() const { return parent; }
  nxPolygonLightmap* GetLightmap() const { return lightmap.get(); }
  bool IsLightmapUpToDate() const { return lightmapUpToDate; }
  void SetLightmapUpToDate(bool on) { lightmapUpToDate = on; }

  // Lighting steps of the thing that owns the curve; index names the cache entry.
  // With the settings of the curve's world and the lightmap cache that is read and written (of
  // no world: none).
  void InitLightMaps(const nxEngineOptions& options, const nxLightmapCache& cache,
                     nxPolygonSet* owner, bool useCache, int index);
  void CalculateLighting(const nxShineContext& context);
  void CacheLightMaps(const nxLightmapCache& cache, nxPolygonSet* owner, int index);

 protected:
  nxTextureHandle* texture = nullptr;
  nxThing* parent = nullptr;
  std::unique_ptr<nxPolygonLightmap> lightmap;
  bool lightmapUpToDate = false;
};

class nxBezier : public nxCurve {
 public:
  NX_OBJECT_TYPE(nxBezier, nxCurve)

  nxBezier();
  ~nxBezier() override;

  nxPolygonMesh* Tesselate(int res) override;
  bool SetControlPoint(int k, int j) override;
  bool IsLightmapped() const override { return true; }
  void PointAt(float s, float t, nxVec3& out) const override;
  void NormalAt(float s, float t, nxVec3& out) const override;

  // Sets control point k directly (position and texture coordinates); drops the cached mesh.
  void SetControl(int k, const nxVec3& position, const nxVec2& texel);
  const nxVec3& GetControlPoint(int k) const { return points[k]; }
  const nxVec2& GetTextureCoord(int k) const { return texels[k]; }
  int GetMeshResolution() const { return meshResolution; }

 private:
  nxVec3 points[9];
  nxVec2 texels[9];
  // Double copies of the points (x, y, z, u, v) used for evaluation.
  double controls[9][5] = {};
  std::unique_ptr<nxPolygonMesh> mesh;
  int meshResolution = -1;
};

class nxCurveTemplate : public nxObject {
 public:
  NX_OBJECT_TYPE(nxCurveTemplate, nxObject)

  // Two setters share the name: the object's hook, called when the template is added to an
  // object as its child, and the one that records the thing template owning the curve.
  using nxObject::SetParent;
  virtual void SetParent(nxThingTemplate* p) = 0;
  virtual nxCurve* MakeCurve() = 0;
  virtual void SetVertex(int k, int index) = 0;
  virtual int GetVertex(int k) const = 0;
  virtual int NumVertices() const = 0;
};

class nxBezierTemplate : public nxCurveTemplate {
 public:
  NX_OBJECT_TYPE(nxBezierTemplate, nxCurveTemplate)

  void SetParent(nxThingTemplate* p) override { parent = p; }
  nxThingTemplate* GetParent() const { return parent; }
  // A new curve with the template's texture; its control points are the caller's to set.
  nxCurve* MakeCurve() override;
  void SetVertex(int k, int index) override {
    if (k >= 0 && k < 9) indices[k] = index;
  }
  int GetVertex(int k) const override { return k >= 0 && k < 9 ? indices[k] : -1; }
  int NumVertices() const override { return 9; }

  void SetTexture(nxTextureHandle* t) { texture = t; }
  nxTextureHandle* GetTexture() const { return texture; }

 private:
  nxThingTemplate* parent = nullptr;
  nxTextureHandle* texture = nullptr;
  int indices[9] = {};
};

// The resolution for a curve centre at camera depth z with the given scale, clamped to the
// tessellation's range while still a float so that no scale overflows an int.
int CurveResolution(float scale, float z);

#endif
