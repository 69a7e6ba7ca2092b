// Bezier patches: evaluation tables, tessellation, lightmaps and their cache entries.
#include "engine/curve.h"

#include <algorithm>
#include <cmath>

#include "engine/globals.h"
#include "engine/light.h"
#include "engine/lightmap.h"
#include "engine/polyset.h"
#include "engine/sector.h"
#include "engine/shine.h"
#include "engine/texture.h"
#include "engine/thing.h"
#include "geom/tabsqrt.h"

nxPolygonMesh::nxPolygonMesh(int nv, int nt)
    : vertices(new Vertex[nv]), numVertices(nv), triangles(new Triangle[nt]), numTriangles(nt) {}

// Starts from the first vertex rather than from zero, so the box does not take in the origin by
// accident. An empty mesh is marked unbounded, and low and high are then left as they were.
void nxPolygonMesh::Bound() {
  bounded = numVertices > 0;
  if (!bounded) return;
  low.Set(vertices[0].x, vertices[0].y, vertices[0].z);
  high = low;
  for (int i = 1; i < numVertices; i++) {
    const Vertex& v = vertices[i];
    low.Set(std::min(low.x, v.x), std::min(low.y, v.y), std::min(low.z, v.z));
    high.Set(std::max(high.x, v.x), std::max(high.y, v.y), std::max(high.z, v.z));
  }
}

// ---------------------------------------------------------------------------------------------
// Evaluation tables

namespace {

// The quadratic weights of the three control points along one direction. They sum to 1 for every
// x; at x = 0.5 they are 0.25, 0.5 and 0.25.
double Bernstein(int k, double x) {
  switch (k) {
  case 0: return (1 - x) * (1 - x);
  case 1: return 2 * x * (1 - x);
  default: return x * x;
  }
}

// The derivatives of the weights above, which sum to 0; at x = 0.5 they are -1, 0 and 1.
double BernsteinDerivative(int k, double x) {
  switch (k) {
  case 0: return 2 * x - 2;
  case 1: return 2 - 4 * x;
  default: return 2 * x;
  }
}

// Holds the weights for every resolution back to back: table 0 for positions, 1 and 2 for the
// derivatives along the first and second parameter. Resolution r takes (r + 1) * (r + 1) grid
// points of nine weights, the first parameter varying slowest. Offset repeats this sum, so the two
// must change together.
struct Tables {
  double data[3][nxBezierTables::kEntries];
  Tables() {
    int offset = 0;
    for (int r = 1; r <= kBezierMaxRes; r++) {
      for (int i = 0; i <= r; i++)
        for (int j = 0; j <= r; j++)
          for (int a = 0; a < 3; a++)
            for (int b = 0; b < 3; b++) {
              const double x = static_cast<double>(i) / r, y = static_cast<double>(j) / r;
              const int at = offset + (i * (r + 1) + j) * 9 + 3 * a + b;
              data[0][at] = Bernstein(a, x) * Bernstein(b, y);
              data[1][at] = BernsteinDerivative(a, x) * Bernstein(b, y);
              data[2][at] = Bernstein(a, x) * BernsteinDerivative(b, y);
            }
      offset += (r + 1) * (r + 1) * 9;
    }
  }
};

// Built on the first call and shared from then on.
const Tables& TheTables() {
  static const Tables tables;
  return tables;
}

}  // namespace

const double* nxBezierTables::Get(int table) {
  return TheTables().data[std::min(std::max(table, 0), 2)];
}

// The index where the weights of res begin: 0 for 1, 36 for 2 and 36 + 81 = 117 for 3.
int nxBezierTables::Offset(int res) {
  int offset = 0;
  for (int q = 1; q < res; q++) offset += (q + 1) * (q + 1) * 9;
  return offset;
}

// The resolution falls with distance. A z below 0.01, which includes points behind the viewer,
// skips the division and asks for 1000 before the clamp.
int CurveResolution(float scale, float z) {
  float res = z >= 0.01f ? scale / z : 1000.0f;
  // Clamped as a float: a huge scale or a NaN must not reach the int conversion.
  if (!(res >= kBezierMinRes)) res = kBezierMinRes;
  if (res > kBezierMaxRes) res = kBezierMaxRes;
  return static_cast<int>(res);
}

// ---------------------------------------------------------------------------------------------
// nxCurve

nxCurve::~nxCurve() = default;

nxDriverTexture* nxCurve::GetTextureHandle() const {
  return texture ? texture->GetDriverHandle() : nullptr;
}

// First of three steps: this fills the map with ambient light or reads it from the cache,
// CalculateLighting then adds one light per call, and CacheLightMaps closes the pass.
// lightmapUpToDate links them: while it is set, no light is added.
void nxCurve::InitLightMaps(const nxEngineOptions& options, const nxLightmapCache& cache,
                            nxPolygonSet* owner, bool useCache, int index) {
  if (!IsLightmapped()) return;
  int r = options.AmbientRed, g = options.AmbientGreen, b = options.AmbientBlue;
  if (owner && owner->GetSector()) owner->GetSector()->GetAmbient(r, g, b);
  lightmap = std::make_unique<nxPolygonLightmap>();
  lightmap->Alloc(kCurveLightmapSize, kCurveLightmapSize, kCurveLightmapCell, r, g, b);
  if (!useCache || !cache.options || cache.options->ForceRecalc || !cache.enabled) {
    lightmapUpToDate = false;
    return;
  }
  // A missing or damaged entry is lit in this pass and written back.
  lightmapUpToDate = lightmap->ReadFromCache(kCurveLightmapSize, kCurveLightmapSize,
                                             kCurveLightmapCell, owner, nullptr, index, cache);
}

// Adds the light of one source to the map, sampling the patch on a regular grid of s and t.
void nxCurve::CalculateLighting(const nxShineContext& context) {
  if (!lightmap || lightmapUpToDate || !context.light) return;
  const nxLight* const light = context.light;
  const int mapWidth = lightmap->GetWidth(), mapHeight = lightmap->GetHeight();
  // The grid divides by the size minus 2, so a size of 2 would divide by zero.
  if (mapWidth < 3 || mapHeight < 3) return;
  uint8_t* const planes[3] = {lightmap->GetStaticMap(0), lightmap->GetStaticMap(1),
                              lightmap->GetStaticMap(2)};
  const float radius = light->GetRadius();
  if (!(radius > 0)) return;
  // Scaled so that a colour component of 1 adds 128 at the centre, falling linearly to 0 at the
  // radius: with radius 200 and distance 50, 150 * 128 / 200 = 96.
  const float factors[3] = {context.r * 128 / radius, context.g * 128 / radius,
                            context.b * 128 / radius};
  const nxVec3& centre = light->GetCenter();
  const float cosinusFactor = context.options->CosinusFactor;
  // The patch is defined in the thing's object space and the light in world space.
  const nxReversibleTransform* const toWorld = parent ? &parent->GetTransform() : nullptr;
  for (int ui = 0; ui <= mapWidth - 2; ui++)
    for (int vi = 0; vi <= mapHeight - 2; vi++) {
      const float s = static_cast<float>(ui) / (mapWidth - 2),
                  t = static_cast<float>(vi) / (mapHeight - 2);
      nxVec3 p;
      PointAt(s, t, p);
      if (toWorld) p = toWorld->This2Other(p);
      // Runs from the light to the surface, so the cosine is positive where the normal points away
      // from the light.
      const nxVec3 delta = p - centre;
      const float squared = delta * delta;
      if (squared >= light->GetSquaredRadius()) continue;
      const float d = TableSqrt(squared);
      nxVec3 n;
      NormalAt(s, t, n);
      // Directions take the rotation only; adding the position, as for p, would spoil the normal.
      if (toWorld) n = toWorld->GetT2O() * n;
      // A light centre on the surface has no direction: it shines straight on.
      float cosine = d < 1e-6f ? 1.0f : (delta * n) / d + cosinusFactor;
      // CosinusFactor can lift the sum above 1, and a surface facing the other way gives a
      // negative value that would darken the map.
      cosine = std::min(std::max(cosine, 0.0f), 1.0f);
      const int at = mapWidth * vi + ui;
      for (int c = 0; c < 3; c++) {
        if (!(factors[c] > 0) || !planes[c]) continue;
        const int add = static_cast<int>(std::lround((radius - d) * cosine * factors[c]));
        // Saturates: 200 + 96 stays at 255, where the bare cast would wrap to 40.
        planes[c][at] = static_cast<uint8_t>(std::min(255, planes[c][at] + add));
      }
    }
}

// Ends the lighting pass. The flag is set even when the cache is off, so later CalculateLighting
// calls leave the map alone. The mean colour is computed for maps read from the cache too.
void nxCurve::CacheLightMaps(const nxLightmapCache& cache, nxPolygonSet* owner, int index) {
  if (!lightmap) return;
  if (!lightmapUpToDate) {
    lightmapUpToDate = true;
    if (cache.options && cache.enabled) lightmap->WriteToCache(owner, nullptr, index, cache);
  }
  lightmap->ComputeMeanColor();
}

// ---------------------------------------------------------------------------------------------
// nxBezier

nxBezier::nxBezier() {
  // Spreads the default texels evenly over 0 to 1: point 5 has a = 1 and b = 2 and gets (0.5, 1).
  for (int a = 0; a < 3; a++)
    for (int b = 0; b < 3; b++) texels[3 * a + b] = nxVec2(a * 0.5f, b * 0.5f);
}

nxBezier::~nxBezier() = default;

// Keeps the point in points and texels and again, as doubles, in controls, which is what the
// evaluation methods read. An index outside 0 to 8 is ignored.
void nxBezier::SetControl(int k, const nxVec3& position, const nxVec2& texel) {
  if (k < 0 || k >= 9) return;
  points[k] = position;
  texels[k] = texel;
  const double record[5] = {position.x, position.y, position.z, texel.x, texel.y};
  std::copy(record, record + 5, controls[k]);
  // The cached tessellation shows the old point.
  mesh.reset();
  meshResolution = -1;
}

// Copies vertex j of the parent, so a later change to that vertex needs another call. Returns
// false and changes nothing without a parent or with an index out of range.
bool nxBezier::SetControlPoint(int k, int j) {
  if (k < 0 || k >= 9 || !parent || j < 0 || j >= parent->GetNumCurveVertices()) return false;
  SetControl(k, parent->GetCurveVertex(j), parent->GetCurveTexel(j));
  return true;
}

// Builds the grid mesh, or returns the cached one if the clamped resolution is the same. The curve
// keeps ownership: the pointer dies with the next SetControl or a call with another resolution.
// Resolution 2 gives 9 vertices and 8 triangles.
nxPolygonMesh* nxBezier::Tesselate(int res) {
  res = std::min(std::max(res, kBezierMinRes), kBezierMaxRes);
  if (mesh && res == meshResolution) return mesh.get();
  const int side = res + 1;
  mesh.reset(new nxPolygonMesh(side * side, 2 * res * res));
  meshResolution = res;
  const double* const weights = nxBezierTables::Get(0) + nxBezierTables::Offset(res);
  for (int j = 0; j <= res; j++)
    for (int i = 0; i <= res; i++) {
      // The table's first parameter is j here, so t runs over the rows of control points and s
      // within a row, as in PointAt.
      const double* const w = weights + (j * side + i) * 9;
      double sum[5] = {0, 0, 0, 0, 0};
      // Position and texel share the same weights, so all five components are blended together.
      for (int k = 0; k < 9; k++)
        for (int c = 0; c < 5; c++) sum[c] += w[k] * controls[k][c];
      nxPolygonMesh::Vertex& v = mesh->vertices[i + side * j];
      v.x = static_cast<float>(sum[0]);
      v.y = static_cast<float>(sum[1]);
      v.z = static_cast<float>(sum[2]);
      v.u = static_cast<float>(sum[3]);
      v.v = static_cast<float>(sum[4]);
      v.s = static_cast<float>(i) / res;
      v.t = static_cast<float>(j) / res;
    }
  for (int j = 0; j < res; j++)
    for (int i = 0; i < res; i++) {
      // Opposite corners of the cell. At resolution 2 the first cell has b = 0 and c = 4, giving
      // triangles (0, 4, 1) and (4, 0, 3), which share the diagonal and wind the same way.
      const int b = i + side * j, c = i + side * (j + 1) + 1;
      mesh->triangles[2 * (i + res * j)] = {b, c, b + 1};
      mesh->triangles[2 * (i + res * j) + 1] = {c, b, i + side * (j + 1)};
    }
  // Must follow the loops above, as it reads the finished vertices.
  mesh->Bound();
  return mesh.get();
}

// Evaluates the weights directly instead of using the tables, so s and t need not lie on a
// tessellation grid.
void nxBezier::PointAt(float s, float t, nxVec3& out) const {
  double sum[3] = {0, 0, 0};
  for (int a = 0; a < 3; a++)
    for (int b = 0; b < 3; b++) {
      const double w = Bernstein(b, s) * Bernstein(a, t);
      for (int c = 0; c < 3; c++) sum[c] += w * controls[3 * a + b][c];
    }
  out = nxVec3(static_cast<float>(sum[0]), static_cast<float>(sum[1]), static_cast<float>(sum[2]));
}

// Takes the cross product of the tangents along s (t1) and t (t2). Their order fixes the side the
// normal points to, and CalculateLighting relies on that sign.
void nxBezier::NormalAt(float s, float t, nxVec3& out) const {
  double t1[3] = {0, 0, 0}, t2[3] = {0, 0, 0};
  for (int a = 0; a < 3; a++)
    for (int b = 0; b < 3; b++) {
      const double w1 = BernsteinDerivative(b, s) * Bernstein(a, t);
      const double w2 = Bernstein(b, s) * BernsteinDerivative(a, t);
      for (int c = 0; c < 3; c++) {
        t1[c] += w1 * controls[3 * a + b][c];
        t2[c] += w2 * controls[3 * a + b][c];
      }
    }
  double n[3] = {t1[1] * t2[2] - t1[2] * t2[1], t1[2] * t2[0] - t1[0] * t2[2],
                 t1[0] * t2[1] - t1[1] * t2[0]};
  const double length = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
  // Where the tangents vanish or are parallel there is no direction to scale; the result then
  // stays close to zero instead of being divided by zero.
  if (length >= 1e-5)
    for (double& c : n) c /= length;
  out = nxVec3(static_cast<float>(n[0]), static_cast<float>(n[1]), static_cast<float>(n[2]));
}

// ---------------------------------------------------------------------------------------------
// nxBezierTemplate

nxCurve* nxBezierTemplate::MakeCurve() {
  nxBezier* const curve = new nxBezier();
  // Only the texture is passed on here; SetControlPoint returns false as long as the curve has no
  // parent.
  curve->SetTexture(texture);
  return curve;
}
