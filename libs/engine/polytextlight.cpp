// Lighting of a polygon texture's lightmap: static lights added during the lighting pass, and the
// real planes rebuilt from the static ones, the layers of dynamic static lights and the patches
// of dynamic lights whenever the polygon is dirty.
#include <cmath>
#include <cstring>
#include <vector>

#include "engine/globals.h"
#include "engine/light.h"
#include "engine/lightmap.h"
#include "engine/lightpatch.h"
#include "engine/lightraster.h"
#include "engine/polygon.h"
#include "engine/polyplane.h"
#include "engine/polytext.h"
#include "engine/shine.h"
#include "engine/texture.h"
#include "geom/matrix3.h"

namespace {

// Computes the brightness of each lightmap cell of a polygon by taking the cell's world point and
// asking the light for its incidence there. TextureFrame converts between cells and world space
// for both lighting paths. ShineLightmap weights the light by rasterised coverage and adds it to
// the static planes or, for a dynamic static light, to that light's own layer.
// RecalculateDynamicLights starts the real planes from the static ones, then adds the layers
// scaled by their light's current colour, and then the patches through AddPatch. Additions to the
// planes and layers stop at 255.
int Nearest(float x) { return static_cast<int>(lroundf(x)); }

// Outlines with up to this many corners use AddPatch's stack array; larger ones go to the heap.
const int kFewCorners = 32;

// Only the upper end is capped, so the caller must not pass an add that takes the sum below zero.
// For example 230 plus 50 gives 280, which is stored as 255 instead of wrapping to 24.
uint8_t AddSaturated(uint8_t value, int add) {
  const int sum = value + add;
  return static_cast<uint8_t>(sum > 255 ? 255 : sum);
}

// Texture space of a polygon at one mipmap level, with the way back to world space.
struct TextureFrame {
  nxMat3 toTexture;
  nxVec3 origin;
  nxMat3 toWorld;
  nxPlane3 plane;  // the polygon's plane in texture coordinates
  nxVec3 normal;   // unit normal of the polygon's world plane
  int tw = 1, th = 1;

  // Must succeed before any other member is used. It returns false when the texture has no polygon
  // or the polygon has no plane, and the frame is then not filled in.
  bool Set(const nxPolygonTexture& pt) {
    const nxPolygon3D* const polygon = pt.GetPolygon();
    if (!polygon || !polygon->GetPlane()) return false;
    const nxPolyPlane* const pp = polygon->GetPlane();
    toTexture = pp->GetWorldToTextureMatrix();
    origin = pp->GetWorldToTextureVector();
    toWorld = toTexture.GetInverse();
    // N.(W t + o) + D = 0 gives (W^T N).t + N.o + D = 0.
    const nxPlane3& wp = pp->WorldPlane();
    const nxVec3 n(wp.a, wp.b, wp.c);
    const nxVec3 tn = toWorld.GetTranspose() * n;
    // The plane equation uses the unnormalised world normal together with its own D, as both must
    // have the same scale. Only the separate normal used for the incidence is brought to unit
    // length.
    plane.Set(tn.x, tn.y, tn.z, n * origin + wp.d);
    normal = n.Unit();
    if (pt.GetTextureHandle()) {
      tw = pt.GetTextureHandle()->GetImageWidth() >> pt.GetMipmapLevel();
      th = pt.GetTextureHandle()->GetImageHeight() >> pt.GetMipmapLevel();
    }
    // Shifting a small image down to a high mipmap level can give 0, for example 2 >> 2. WorldAt
    // divides by these sizes, so they are held at 1 or more.
    if (tw < 1) tw = 1;
    if (th < 1) th = 1;
    return true;
  }

  // The world point of the polygon's plane at texel (s, t) of this level.
  nxVec3 WorldAt(float s, float t) const {
    const float u = s / tw, v = t / th;
    // Solves a*u + b*v + c*w + d = 0 for w, the depth that puts the point on the polygon's plane.
    // When c is almost zero the equation gives no usable w, so 0 is taken instead of dividing by
    // it.
    const float w =
        std::fabs(plane.c) < 1e-6f ? 0.0f : -(plane.a * u + plane.b * v + plane.d) / plane.c;
    return toWorld * nxVec3(u, v, w) + origin;
  }

  // Lightmap cell coordinates of a world point.
  nxVec2 CellAt(const nxVec3& world, int minU, int minV, int cell, float shift) const {
    // Undoes WorldAt, then goes from texels to cells. With tw 64, t.x 0.5, minU 0 and cell 16,
    // texel 32 becomes column 2, or 2.5 with a shift of 0.5.
    const nxVec3 t = toTexture * (world - origin);
    return nxVec2((t.x * tw - minU) / cell + shift, (t.y * th - minV) / cell + shift);
  }
};

// The coverage grids of one ShineLightmap (the lighting pass, not a frame: one call's grid
// costs nothing next to the cells it lights).
struct CoverageGrid {
  std::vector<float> value;
  std::vector<uint8_t> marked;
  std::vector<nxVec2> points;
  int width = 0, height = 0;
  nxLightRaster raster;

  // Clears both grids, so cells that the rasteriser doesn't plot keep a coverage of 0 and stay
  // unmarked.
  void Reset(int w, int h) {
    width = w;
    height = h;
    value.assign(static_cast<size_t>(w) * h, 0.0f);
    marked.assign(static_cast<size_t>(w) * h, 0);
  }
  bool Inside(int column, int row) const {
    return column >= 0 && row >= 0 && column < width && row < height;
  }
  // First pass: stores how much of the cell the light's frustum covers, capped at 1. The data
  // pointer is the grid itself, handed through the rasteriser.
  static void PlotLit(int column, int row, float v, void* data) {
    CoverageGrid* const g = static_cast<CoverageGrid*>(data);
    if (g->Inside(column, row)) g->value[row * g->width + column] = v < 1 ? v : 1;
  }
  // Second pass, which needs the values of PlotLit. In a cell that the polygon covers only in
  // part, the lit area is divided by the polygon's area there: lit 0.2 of a cell with 0.4 inside
  // the polygon gives 0.5. Cells that are almost empty or practically full are left as they are
  // and unmarked, which also keeps the division away from tiny values.
  static void PlotWhole(int column, int row, float v, void* data) {
    CoverageGrid* const g = static_cast<CoverageGrid*>(data);
    if (!g->Inside(column, row) || v < 0.0001f || v >= 0.9999f) return;
    float& cell = g->value[row * g->width + column];
    cell = cell / v < 1 ? cell / v : 1;
    g->marked[row * g->width + column] = 1;
  }
};

// A shadow of another polygon that falls on the point.
bool Shadowed(const nxShadowList& shadows, const nxPolygon3D* self, const nxVec3& point) {
  for (const nxShadowFrustum* s = shadows.GetFirst(); s; s = s->next)
    if (s->relevant && s->polygon != self && s->Contains(point - s->GetOrigin())) return true;
  return false;
}

// Lightmaps of at most this many cells keep the copy of their real planes that the dirty-cell
// comparison needs on the stack (12 KB): every dirty polygon is recalculated each frame.
const int kStackCells = 4096;

}  // namespace

void nxPolygonTexture::ShineLightmap(nxShineContext& context) {
  if (!lightmap || !polygon || !context.light || !context.frustum) return;
  TextureFrame frame;
  if (!frame.Set(*this)) return;
  nxLight* const light = context.light;
  const int lw = lightmap->GetWidth(), lh = lightmap->GetHeight();
  const int cells = lw * lh;
  const float radius = light->GetRadius();
  // The lit part is relative to the frustum's apex: the light itself, or its image after a
  // mirror or a space warp.
  const nxVec3& apex = context.frustum->GetOrigin();
  const float cosFactor = polygon->GetLightingCosinusFactor(*context.options);

  nxLightmapLayer* layer = nullptr;
  bool newLayer = false;
  nxStatLight* const statLight =
      light->GetType().IsA(nxStatLight::Type()) ? static_cast<nxStatLight*>(light) : nullptr;
  // A dynamic static light gets a layer of its own that holds strength without colour.
  // RecalculateDynamicLights multiplies in the light's colour, so a colour change needs no new
  // lighting pass. Other lights go straight into the static colour planes.
  if (statLight && statLight->IsDynamic()) {
    layer = lightmap->FindLayer(statLight);
    if (!layer) {
      layer = lightmap->AddLayer(statLight, width, height, cellSize);
      newLayer = true;
    }
    if (static_cast<int>(layer->map.size()) < cells) return;
  }
  uint8_t* planes[3] = {nullptr, nullptr, nullptr};
  const float color[3] = {context.r, context.g, context.b};
  float factor[3];
  for (int c = 0; c < 3; c++) {
    factor[c] = color[c] * 128 / radius;
    // A plane with fewer cells than the lightmap stays null and is skipped below, so no write goes
    // past its end.
    if (lightmap->GetStaticMapSize(c) >= cells) planes[c] = lightmap->GetStaticMap(c);
  }

  CoverageGrid grid;
  grid.Reset(lw, lh);
  const nxFrustrum* const lit = context.frustum;
  const int nl = lit->GetNumVertices();
  // The buffer is sized for the larger of the two outlines, because the frustum and then the
  // polygon are written into it.
  grid.points.resize(nl > polygon->GetNumVertices() ? nl : polygon->GetNumVertices());
  // The frustum's vertices are relative to its apex. A mirror reverses their winding, so they are
  // read backwards to restore the order. The shift of 0.5 puts a cell's sample point, which lies
  // on a whole cell coordinate, in the middle of its raster square.
  for (int i = 0; i < nl; i++)
    grid.points[i] = frame.CellAt(lit->GetVertex(context.mirror ? nl - 1 - i : i) + apex, iminU,
                                  iminV, cellSize, 0.5f);
  grid.raster.Rasterize(grid.points.data(), nl, 0, lw, 0, lh, CoverageGrid::PlotLit, &grid);
  const int np = polygon->GetNumVertices();
  for (int i = 0; i < np; i++)
    grid.points[i] = frame.CellAt(polygon->Vwor(i), iminU, iminV, cellSize, 0.5f);
  grid.raster.Rasterize(grid.points.data(), np, 0, lw, 0, lh, CoverageGrid::PlotWhole, &grid);

  static const int offsets[5][2] = {{0, 0}, {2, 0}, {0, 2}, {-2, 0}, {0, -2}};
  const bool accurate = context.options->AccurateThings;
  const int samples = accurate ? 5 : 1;
  bool anyLit = false;
  for (int i = 0; i < cells; i++) {
    const int column = i % lw, row = i / lw;
    float a = grid.value[i];
    // A cell without coverage borrows the average of its marked direct neighbours, those on the
    // polygon's edge, so light reaches one cell past the border. Neighbours of 0.5 and 0.3 give
    // 0.4. The grid isn't changed here, so borrowed values don't spread further.
    if (a == 0) {
      float sum = 0;
      int count = 0;
      const int near[4][2] = {
          {column - 1, row}, {column, row - 1}, {column + 1, row}, {column, row + 1}};
      for (const auto& nb : near)
        if (grid.Inside(nb[0], nb[1]) && grid.marked[nb[1] * lw + nb[0]]) {
          sum += grid.value[nb[1] * lw + nb[0]];
          count++;
        }
      if (count == 0 || sum == 0) continue;
      a = sum / count;
    }

    nxVec3 point;
    bool free = false;
    // With accurate lighting, the cell's own texel and then four points two texels away are tried
    // until one is out of shadow; the cell is skipped if none is. Otherwise the first point is
    // taken without a shadow test.
    for (int s = 0; s < samples && !free; s++) {
      point = frame.WorldAt(static_cast<float>(column * cellSize + offsets[s][0] + iminU),
                            static_cast<float>(row * cellSize + offsets[s][1] + iminV));
      free = !accurate || !Shadowed(context.shadows, polygon, point);
    }
    if (!free) continue;

    float d, k;
    if (!light->Incidence(point, frame.normal, cosFactor, d, k)) continue;

    if (layer) {
      const int value = Nearest(k * (128 - d * 128 / radius));
      // Subtracting 0.49999 before rounding drops the fraction but keeps whole results: 0.5 * 96
      // gives 48, and 48.9 also gives 48. A product of 0 still rounds to 0.
      const int add = Nearest(a * value - 0.49999f);
      if (add > 0) anyLit = true;
      layer->map[i] = AddSaturated(layer->map[i], add);
      continue;
    }
    for (int c = 0; c < 3; c++) {
      if (color[c] <= 0 || !planes[c]) continue;
      // The strength falls linearly from 128 at the light to 0 at its radius. With k 1, colour 1,
      // radius 100 and distance 25, the factor is 1.28 and the value 96.
      const int value = Nearest(k * factor[c] * (radius - d));
      const int add = Nearest(a * value - 0.49999f);
      planes[c][i] = AddSaturated(planes[c][i], add);
    }
  }

  // A layer created by this call is kept only if some cell received light, and only then is the
  // polygon registered with the light.
  if (newLayer) {
    if (anyLit) statLight->AddPolygon(polygon);
    else lightmap->RemoveFirstLayer(layer);
  }
}

// Returns true only when the planes were recalculated. Without a lightmap the dirty flag stays
// set.
bool nxPolygonTexture::RecalculateDynamicLights() {
  if (!dirtyFlag || !lightmap) return false;
  dirtyFlag = 0;
  const int cells = lightmap->GetCellCount();
  uint8_t* real[3];
  const uint8_t* stat[3];
  for (int c = 0; c < 3; c++) {
    real[c] = lightmap->GetRealMapSize(c) >= cells ? lightmap->GetRealMap(c) : nullptr;
    stat[c] = lightmap->GetStaticMapSize(c) >= cells ? lightmap->GetStaticMap(c) : nullptr;
  }

  const int subSize = options->EngineSubTextureSize;
  // The comparison only serves to set marks in dirtyMatrix, so the copy is made only when the
  // matrix exists and the sub-texture cache is in use.
  const bool compare = subSize > 0 && options->EngineDynLightCache && dirtyMatrix;
  // The real planes as they were before the recalculation, for the comparison.
  uint8_t few[3 * kStackCells];
  std::vector<uint8_t> many;
  uint8_t* saved = few;
  if (compare) {
    if (3 * static_cast<size_t>(cells) > sizeof(few)) {
      many.resize(3 * static_cast<size_t>(cells));
      saved = many.data();
    }
    for (int c = 0; c < 3; c++)
      if (real[c]) std::memcpy(saved + c * static_cast<size_t>(cells), real[c], cells);
  }

  // This must come after the copy above and before any light is added, because the layers and
  // patches add to what the plane holds.
  for (int c = 0; c < 3; c++)
    if (real[c] && stat[c]) std::memcpy(real[c], stat[c], cells);

  for (const nxLightmapLayer* layer = lightmap->GetFirstLayer(); layer; layer = layer->next.get()) {
    if (!layer->light || static_cast<int>(layer->map.size()) < cells) continue;
    const float color[3] = {layer->light->GetRed(), layer->light->GetGreen(),
                            layer->light->GetBlue()};
    for (int c = 0; c < 3; c++) {
      if (!real[c]) continue;
      for (int i = 0; i < cells; i++)
        real[c][i] = AddSaturated(real[c][i], Nearest(color[c] * layer->map[i]));
    }
  }

  if (polygon)
    for (nxLightPatch* patch = polygon->GetLightPatches(); patch; patch = patch->nextPoly)
      AddPatch(*patch, real);

  if (compare) {
    const int lw = lightmap->GetWidth(), lh = lightmap->GetHeight();
    const int span = subSize >> cellShift;
    for (int j = 0; j < dirtyH; j++)
      for (int k = 0; k < dirtyW; k++) {
        uint8_t& mark = dirtyMatrix[j * dirtyW + k];
        // A block that is already marked has been counted, so dirtyCount rises only when a mark is
        // newly set.
        if (mark) continue;
        const int c0 = (k * subSize) >> cellShift;
        const int r0 = (j * subSize) >> cellShift;
        bool changed = false;
        // The ends are inclusive, so a block also checks the first row and column of the next one.
        // With a subSize of 64 and a cellShift of 4, block 1 starts at cell 4 and checks cells 4
        // to 8, within the lightmap.
        for (int row = r0; row <= r0 + span && row < lh && !changed; row++)
          for (int col = c0; col <= c0 + span && col < lw && !changed; col++)
            for (int c = 0; c < 3 && !changed; c++)
              changed = real[c] && real[c][row * lw + col] !=
                                       saved[c * static_cast<size_t>(cells) + row * lw + col];
        if (changed) {
          mark = 1;
          dirtyCount++;
        }
      }
  }
  return true;
}

void nxPolygonTexture::AddPatch(const nxLightPatch& patch, uint8_t* const real[3]) {
  const nxDynLight* const light = patch.GetLight();
  const int n = patch.GetVertexCount();
  if (!light || n < 3) return;
  TextureFrame frame;
  if (!frame.Set(*this)) return;
  const int lw = lightmap->GetWidth(), lh = lightmap->GetHeight();
  const nxVec3& centre = light->GetCenter();
  const float radius = light->GetRadius();
  const float color[3] = {light->GetRed(), light->GetGreen(), light->GetBlue()};
  const float cosFactor = polygon->GetLightingCosinusFactor(*options);

  // A patch is a polygon clipped to a light's outline: a few corners, kept on the stack, since
  // every dirty polygon recalculates its patches each frame.
  nxVec2 few[kFewCorners];
  std::vector<nxVec2> many;
  if (n > kFewCorners) many.resize(n);
  nxVec2* const points = n > kFewCorners ? many.data() : few;
  float minY = 1e30f, maxY = -1e30f;
  for (int i = 0; i < n; i++) {
    // Patch vertices are relative to the light's centre. There is no half-cell shift here, so
    // whole coordinates are the sample points themselves.
    points[i] = frame.CellAt(patch.GetVertex(i) + centre, iminU, iminV, cellSize, 0.0f);
    if (points[i].y < minY) minY = points[i].y;
    if (points[i].y > maxY) maxY = points[i].y;
  }
  int firstRow = static_cast<int>(floorf(minY)), lastRow = static_cast<int>(ceilf(maxY));
  if (firstRow < 0) firstRow = 0;
  if (lastRow > lh - 1) lastRow = lh - 1;
  const nxShadowList& shadows = patch.GetShadows();
  for (int row = firstRow; row <= lastRow; row++) {
    // The polygon's extent across this row of cells.
    const float y0 = static_cast<float>(row), y1 = y0 + 1;
    float left = 1e30f, right = -1e30f;
    // Each edge is cut to the band from y0 to y1, and the x values at both cuts widen the extent.
    // An edge from (0,0) to (4,2) gives 2 to 4 in row 1. A horizontal edge has no slope to divide
    // by, so both its ends are used. The result is one span per row, which suits a convex outline.
    for (int i = 0; i < n; i++) {
      const nxVec2& a = points[i];
      const nxVec2& b = points[(i + 1) % n];
      const float ylo = a.y < b.y ? a.y : b.y, yhi = a.y < b.y ? b.y : a.y;
      if (yhi < y0 || ylo > y1) continue;
      const float from = ylo > y0 ? ylo : y0, to = yhi < y1 ? yhi : y1;
      for (const float y : {from, to}) {
        const float x = b.y == a.y ? a.x : a.x + (y - a.y) * (b.x - a.x) / (b.y - a.y);
        const float x2 = b.y == a.y ? b.x : x;
        left = fminf(left, fminf(x, x2));
        right = fmaxf(right, fmaxf(x, x2));
      }
    }
    // No edge meets this row, so the extent still has its starting values, which must not be
    // converted to int.
    if (left > right) continue;
    // Rounding outwards takes in the cells at the border: an extent of 2.3 to 4.1 visits columns 2
    // to 5, then limited to the lightmap.
    int c0 = static_cast<int>(floorf(left)), c1 = static_cast<int>(ceilf(right));
    if (c0 < 0) c0 = 0;
    if (c1 > lw - 1) c1 = lw - 1;
    for (int column = c0; column <= c1; column++) {
      const nxVec3 point = frame.WorldAt(static_cast<float>(column * cellSize + iminU),
                                         static_cast<float>(row * cellSize + iminV));
      float d, k;
      if (Shadowed(shadows, polygon, point) ||
          !light->Incidence(point, frame.normal, cosFactor, d, k))
        continue;
      const int i = row * lw + column;
      for (int c = 0; c < 3; c++) {
        if (color[c] <= 0 || !real[c]) continue;
        // The same linear falloff as in ShineLightmap, but without a coverage weight, so a cell
        // gets either the full amount or nothing.
        const int add = Nearest(k * color[c] * 128 / radius * (radius - d));
        if (add) real[c][i] = AddSaturated(real[c][i], add);
      }
    }
  }
}
