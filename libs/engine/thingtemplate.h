// Thing templates: the geometry a thing is built from (nxThing::MergeTemplate). A template holds
// vertices and polygon templates that index them; worlds and libraries keep templates by name.
#ifndef NX_ENGINE_THINGTEMPLATE_H
#define NX_ENGINE_THINGTEMPLATE_H

#include <memory>
#include <vector>

#include "geom/matrix3.h"
#include "geom/vector2.h"
#include "geom/vector3.h"
#include "system/iface/driver3d.h"
#include "util/object.h"

class nxCurveTemplate;
class nxTextureHandle;
class nxThingTemplate;

// One polygon of a thing template. Its vertex indices refer to the template's vertices; they are
// not checked when added (the reader checks them once the template is complete, see
// nxThingTemplate::CheckPolygon).
class nxPolygonTemplate {
 public:
  static const int kNameSize = 32;

  nxPolygonTemplate(nxThingTemplate* owner, const char* name, nxTextureHandle* texture);
  virtual ~nxPolygonTemplate() = default;
  nxPolygonTemplate(const nxPolygonTemplate&) = delete;
  nxPolygonTemplate& operator=(const nxPolygonTemplate&) = delete;

  void AddVertex(int index);
  int GetNumVertices() const { return static_cast<int>(vertices.size()); }
  int GetVertex(int i) const { return vertices[i]; }
  const int* GetVertices() const { return vertices.data(); }

  // Texture coordinates of vertex i. The array follows the vertex count, so vertices added
  // after the first call get coordinates too; an index outside the vertices is ignored.
  void SetUV(int i, float u, float v);
  bool HasUV() const { return !uv.empty(); }
  // (0, 0) for a vertex without coordinates.
  nxVec2 GetUV(int i) const;
  void FreeUV() { uv.clear(); }

  void SetTextureSpace(const nxMat3& m, const nxVec3& v) {
    matrix = m;
    vector = v;
  }
  const nxMat3& GetTextureMatrix() const { return matrix; }
  const nxVec3& GetTextureVector() const { return vector; }

  // The normal from the owner's vertices (Newell's sums over the edges), stored and returned.
  nxVec3 ComputeNormal();
  void SetNormal(float x, float y, float z);
  void ClearNormal() { normalSet = false; }
  bool HasNormal() const { return normalSet; }
  const nxVec3& GetNormal() const { return normal; }

  const char* GetName() const { return name; }
  nxTextureHandle* GetTexture() const { return texture; }
  void SetTexture(nxTextureHandle* t) { texture = t; }
  nxThingTemplate* GetOwner() const { return owner; }

  bool GetLighting() const { return lighting; }
  void SetLighting(bool on) { lighting = on; }
  bool GetMipmap() const { return mipmap; }
  void SetMipmap(bool on) { mipmap = on; }
  bool GetGouraud() const { return gouraud; }
  void SetGouraud(bool on) { gouraud = on; }
  void SetFlatColor(const nxVec3& c) {
    flatColor = c;
    flatColorSet = true;
  }
  bool HasFlatColor() const { return flatColorSet; }
  const nxVec3& GetFlatColor() const { return flatColor; }

  // The six-faced box code calls this where other builders set per-face data; nothing to do.
  void NullHook(int, int, int, int) {}

 private:
  std::vector<int> vertices;
  char name[kNameSize];
  bool lighting = true;
  bool mipmap = true;
  nxTextureHandle* texture;
  nxMat3 matrix;
  nxVec3 vector;
  std::vector<nxVec2> uv;
  nxThingTemplate* owner;
  nxVec3 normal;
  bool normalSet = false;
  bool gouraud = false;
  nxVec3 flatColor;
  bool flatColorSet = false;
};

class nxThingTemplate : public nxObject {
  NX_OBJECT_TYPE(nxThingTemplate, nxObject)

  nxThingTemplate();
  nxThingTemplate(const nxThingTemplate&) = delete;
  nxThingTemplate& operator=(const nxThingTemplate&) = delete;
  // Deletes the polygon and curve templates.
  ~nxThingTemplate() override;

  int AddVertex(float x, float y, float z);
  int AddVertex(const nxVec3& v) { return AddVertex(v.x, v.y, v.z); }
  int GetNumVertices() const { return static_cast<int>(vertices.size()); }
  nxVec3& GetVertex(int i) { return vertices[i]; }
  const nxVec3& GetVertex(int i) const { return vertices[i]; }

  // The template owns the polygon from now on.
  void AddPolygon(nxPolygonTemplate* polygon);
  int GetNumPolygons() const { return static_cast<int>(polygons.size()); }
  nxPolygonTemplate* GetPolygon(int i) const { return polygons[i].get(); }
  // Takes polygon i out and deletes it.
  void DeletePolygon(int i);
  // The index of the first vertex of the polygon that the template does not have, or -1 when
  // every index is one of its vertices.
  int FindBadVertex(const nxPolygonTemplate* polygon) const;

  // Curved surfaces: curve templates (owned), their control vertices with texture coordinates,
  // centre and scale.
  void AddCurve(nxCurveTemplate* curve);
  int GetNumCurves() const { return static_cast<int>(curves.size()); }
  nxCurveTemplate* GetCurve(int i) const { return curves[i].get(); }
  int AddCurveVertex(const nxVec3& position, const nxVec2& texel);
  int GetNumCurveVertices() const { return static_cast<int>(curveVertices.size()); }
  const nxVec3& GetCurveVertex(int i) const { return curveVertices[i]; }
  const nxVec2& GetCurveTexel(int i) const { return curveTexels[i]; }
  const nxVec3& GetCurveCenter() const { return curveCenter; }
  void SetCurveCenter(const nxVec3& c) { curveCenter = c; }
  float GetCurveScale() const { return curveScale; }
  void SetCurveScale(float s) { curveScale = s; }

  // Fog that things built from the template take on.
  void SetFog(float r, float g, float b, float density) { fog = nxFog{true, r, g, b, density}; }
  const nxFog& GetFog() const { return fog; }

 private:
  std::vector<nxVec3> vertices;
  std::vector<std::unique_ptr<nxPolygonTemplate>> polygons;
  std::vector<std::unique_ptr<nxCurveTemplate>> curves;
  std::vector<nxVec3> curveVertices;
  std::vector<nxVec2> curveTexels;
  nxVec3 curveCenter;
  float curveScale = 40.0f;
  nxFog fog{false, 0, 0, 0, 0};
};

#endif
