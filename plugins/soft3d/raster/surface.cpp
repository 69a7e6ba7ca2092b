/*
 * Makes, refreshes and drops the lit texels of polygon textures. Get looks up a surface, sizes it
 * anew when its description has changed, and has Fill compute either the whole area or the cells
 * reported dirty. Fill combines texture and lightmap into colours or palette indices, and
 * ShowColours adds colours to an indexed surface. The table owns the surfaces while recent only
 * points into it, so both must change together. The running total in bytes must follow each
 * resize, because eviction is decided by it.
 */
#include "surface.h"

#include <algorithm>

#include "system/iface/lightmapiface.h"
#include "system/iface/polytextureiface.h"

namespace {

// Doubles p until it reaches n and counts the doublings: 37 gives 64 with shift 6, and anything up
// to 1 gives 1 with shift 0.
int PowerOfTwoAtLeast(const int n, int* shift) {
  int p = 1, s = 0;
  while (p < n) {
    p <<= 1;
    ++s;
  }
  *shift = s;
  return p;
}

}  // namespace

// The cache keeps ownership of the result. Evict spares surfaces stamped with the current frame,
// so the pointer holds for the rest of that frame unless Clear is called; in a later frame it has
// to be asked for again.
nxLitSurface* nxLitSurfaceCache::Get(nxPolygonTextureInterface* polyTexture,
                                     nxRasterTexture* texture, const int level,
                                     const int pixelBytes, const nxRasterPalette* palette,
                                     const bool lighting, const uint32_t frame) {
  if (!polyTexture || !texture || level < 0 || level >= kRasterMipLevels) return nullptr;
  int minU = 0, minV = 0, width = 0, height = 0, exactWidth = 0;
  polyTexture->GetTexelMinU(&minU);
  polyTexture->GetTexelMinV(&minV);
  polyTexture->GetWidth(&width);
  polyTexture->GetHeight(&height);
  polyTexture->GetExactWidth(&exactWidth);
  // Each size is bounded before it is rounded up, which keeps the doubling in PowerOfTwoAtLeast
  // within an int.
  if (width < 0 || height < 0 || exactWidth < 0 || width > kMaxTexels || height > kMaxTexels ||
      exactWidth > kMaxTexels)
    return nullptr;
  int shift = 0;
  // A row has room for the larger of the two widths, and a size of zero still gives one texel.
  // Widths of 37 and 33 give rows of 64 texels with shift 6.
  const int w = PowerOfTwoAtLeast(std::max({width, exactWidth, 1}), &shift);
  const int exact = std::max(exactWidth, 1);
  const int h = std::max(height, 1);
  // Coordinates step in 16.16 fixed point.
  if (static_cast<int64_t>(w) * h > kMaxTexels || w > 32768 || h > 32768) return nullptr;

  void* data = nullptr;
  polyTexture->GetDriverData(&data);
  Recent& known = recent[RecentOf(polyTexture)];
  // Two polygon textures may share an entry of recent; the later one simply replaces the earlier,
  // whose surface stays in the table. The surfaces are held by pointer, so their addresses survive
  // a rehash of the table.
  if (known.owner != polyTexture) {
    std::unique_ptr<nxLitSurface>& slot = surfaces[polyTexture];
    if (!slot) slot = std::make_unique<nxLitSurface>();
    known = Recent{polyTexture, slot.get()};
  }
  nxLitSurface* surface = known.surface;
  // The driver data tells a polygon texture seen before from a new one at a freed address; a
  // surface just made names no texture yet.
  bool fresh = data != surface || surface->texture != texture || surface->level != level ||
               surface->width != w || surface->exactWidth != exact || surface->height != h ||
               surface->minU != minU || surface->minV != minV ||
               surface->pixelBytes != pixelBytes || surface->lit != lighting;
  if (fresh) {
    // The old size leaves the total before the vectors change and the new size is added once they
    // have. A surface just made has empty vectors and takes off nothing.
    bytes -= surface->Bytes();
    // Marked as in use first, so that making room never drops it.
    surface->lastFrame = frame;
    const size_t count = static_cast<size_t>(w) * h;
    const size_t need = count * (pixelBytes == 1 ? 1 : 4);
    if (bytes + need > budget) Evict(frame);
    surface->owner = polyTexture;
    surface->texture = texture;
    surface->level = level;
    surface->width = w;
    surface->widthShift = shift;
    surface->exactWidth = exact;
    surface->height = h;
    surface->minU = minU;
    surface->minV = minV;
    surface->pixelBytes = pixelBytes;
    surface->lit = lighting;
    // In an 8-bit frame this empties rgb, so a surface that had colours from ShowColours must be
    // given them again after being remade.
    surface->rgb.assign(pixelBytes == 1 ? 0 : count, 0);
    surface->indexed.assign(pixelBytes == 1 ? count + kIndexedSlack : 0, 0);
    surface->hidden.assign(texture->transparent ? count : 0, 0);
    bytes += surface->Bytes();
    polyTexture->SetDriverData(surface);
  }
  surface->lastFrame = frame;

  nxLightmapInterface* lightmap = nullptr;
  bool changed = false;
  if (lighting) {
    // The flag matters only to a surface that is neither fresh nor tracked by cells; it then
    // decides between a full refill and none.
    polyTexture->RecalculateDynamicLights(&changed);
    polyTexture->GetLightmap(&lightmap);
  }
  int cellShift = 0;
  polyTexture->GetLightmapCellShift(&cellShift);
  // With at most 10 bits per axis the weights in Fill add up to 2^20 at most, and times a light of
  // 255 the sum still fits an int.
  cellShift = std::clamp(cellShift, 0, 10);
  bool tracking = false;
  int dirtyCell = 0, dirtyCount = 0;
  polyTexture->GetDirtyTracking(&tracking);
  polyTexture->GetDirtyCellSize(&dirtyCell);
  const bool cells = tracking && dirtyCell > 0;
  // The extra cell covers a remainder: 40 rows in cells of 16 give 40 / 16 + 1 = 3 rows of cells.
  // Where the division is exact, the additional cell lies outside the surface and Fill returns at
  // once.
  const int columns = cells ? w / dirtyCell + 1 : 0, rows = cells ? h / dirtyCell + 1 : 0;

  if (fresh) {
    polyTexture->CreateDirtyMatrix();
    Fill(*surface, lightmap, cellShift, palette, 0, 0, exact, h);
    ++refreshed;
    // Everything is drawn now: whatever the matrix still marks is old news.
    for (int row = 0; row < rows; ++row)
      for (int column = 0; column < columns; ++column) {
        bool wasDirty = false;
        polyTexture->TestAndCleanCell(column, row, &wasDirty);
      }
  } else if (cells) {
    // A count of zero skips the scan over the cells altogether, the usual gain for a surface whose
    // light stands still.
    polyTexture->GetDirtyCount(&dirtyCount);
    for (int row = 0; row < rows && dirtyCount > 0; ++row)
      for (int column = 0; column < columns; ++column) {
        bool wasDirty = false;
        polyTexture->TestAndCleanCell(column, row, &wasDirty);
        if (!wasDirty) continue;
        Fill(*surface, lightmap, cellShift, palette, column * dirtyCell, row * dirtyCell,
             (column + 1) * dirtyCell, (row + 1) * dirtyCell);
        ++refreshed;
      }
  } else if (changed) {
    Fill(*surface, lightmap, cellShift, palette, 0, 0, exact, h);
    ++refreshed;
  }
  if (lightmap) lightmap->Release();
  return surface;
}

// Recomputes the texels in [u0, u1) x [v0, v1), clipped to the used area, so callers may pass
// cells that reach over the edge. Padding columns from exactWidth up to width are left as they
// are.
void nxLitSurfaceCache::Fill(nxLitSurface& surface, nxLightmapInterface* lightmap,
                             const int cellShift, const nxRasterPalette* palette, int u0, int v0,
                             int u1, int v1) {
  u0 = std::max(u0, 0);
  v0 = std::max(v0, 0);
  u1 = std::min(u1, surface.exactWidth);
  v1 = std::min(v1, surface.height);
  if (u0 >= u1 || v0 >= v1) return;
  const nxRasterMip& mip = surface.texture->mip[surface.level];
  const int tw = mip.width, th = mip.height;

  uint8_t* planes[3] = {nullptr, nullptr, nullptr};
  int stride = 0, lw = 0, lh = 0;
  if (lightmap) {
    for (int c = 0; c < 3; ++c) lightmap->GetMap(c, &planes[c]);
    lightmap->GetWidth(&stride);
    lightmap->GetRealWidth(&lw);
    lightmap->GetRealHeight(&lh);
    lw = std::min(lw, stride);
    // Without a red plane or a usable size the lightmap is ignored and the texels keep the
    // texture's own colours.
    if (!planes[0] || stride < 1 || lw < 1 || lh < 1) planes[0] = nullptr;
    // A grey lightmap may carry its red plane only.
    if (!planes[1]) planes[1] = planes[0];
    if (!planes[2]) planes[2] = planes[0];
  }
  const bool lit = planes[0] != nullptr;
  const int cell = 1 << cellShift, cellMask = cell - 1, weightShift = 2 * cellShift;

  for (int t = v0; t < v1; ++t) {
    // The remainder of a negative number is negative in C++, hence the second step: -3 with a
    // height of 64 gives -3, then 61.
    const int ty = ((surface.minV + t) % th + th) % th;
    const uint32_t* texRow = mip.rgb.data() + static_cast<size_t>(ty) * tw;
    const uint8_t* hiddenRow =
        mip.hidden.empty() ? nullptr : mip.hidden.data() + static_cast<size_t>(ty) * tw;
    const size_t out = static_cast<size_t>(t) << surface.widthShift;
    int tx = ((surface.minU + u0) % tw + tw) % tw;
    const int j = t >> cellShift, fy = t & cellMask;
    const size_t row0 = static_cast<size_t>(std::min(j, lh - 1)) * stride;
    const size_t row1 = static_cast<size_t>(std::min(j + 1, lh - 1)) * stride;
    for (int s = u0; s < u1; ++s) {
      uint32_t colour = texRow[tx];
      if (lit) {
        const int i = s >> cellShift, fx = s & cellMask;
        // Past the last light sample the edge sample is repeated, so a lightmap that ends early is
        // never read beyond its real size.
        const int i0 = std::min(i, lw - 1), i1 = std::min(i + 1, lw - 1);
        // Bilinear weights, adding up to cell * cell, which the shift by weightShift divides out.
        // With cells of 16, fx = 4 and fy = 0 give 192 and 64 out of 256, so lights of 100 and 200
        // make 125.
        const int w00 = (cell - fx) * (cell - fy), w10 = fx * (cell - fy);
        const int w01 = (cell - fx) * fy, w11 = fx * fy;
        uint32_t factor[3];
        for (int c = 0; c < 3; ++c) {
          const uint8_t* p = planes[c];
          const int light =
              (p[row0 + i0] * w00 + p[row0 + i1] * w10 + p[row1 + i0] * w01 + p[row1 + i1] * w11) >>
              weightShift;
          // 128 is the texture's own brightness: factor 256 in 8.8.
          factor[c] = static_cast<uint32_t>(light) << 1;
        }
        colour = nxRasterScale(colour, factor[0], factor[1], factor[2]);
      }
      const size_t o = out + s;
      if (surface.pixelBytes == 1) {
        const uint32_t key = nxRasterPalette::Key(colour);
        if (litColours) litColours->Add(key);
        surface.indexed[o] = palette ? palette->IndexOfKey(key) : 0;
        // Colours made by ShowColours are renewed along with the index, or fogged polygons would
        // blend from stale ones.
        if (!surface.rgb.empty()) surface.rgb[o] = palette ? palette->Rgb(surface.indexed[o]) : 0;
      } else {
        surface.rgb[o] = colour;
      }
      if (hiddenRow) surface.hidden[o] = hiddenRow[tx];
      if (++tx == tw) tx = 0;
    }
  }
}

// The surface must have come from Get in this same frame, as the Evict call below could otherwise
// drop it while it is in use.
void nxLitSurfaceCache::ShowColours(nxLitSurface& surface, const nxRasterPalette& palette,
                                    const uint32_t frame) {
  if (surface.pixelBytes != 1 || !surface.rgb.empty()) return;
  const size_t count = surface.indexed.size() - kIndexedSlack;
  if (bytes + count * 4 > budget) Evict(frame);
  surface.rgb.resize(count);
  for (size_t i = 0; i < count; ++i) surface.rgb[i] = palette.Rgb(surface.indexed[i]);
  bytes += count * 4;
}

// Drops the least recently used surfaces until a quarter of the budget is free, so that not every
// new surface causes another round. Those of the given frame stay, even if the total then remains
// over the budget.
void nxLitSurfaceCache::Evict(const uint32_t frame) {
  std::vector<std::pair<uint32_t, nxPolygonTextureInterface*>> old;
  for (const auto& entry : surfaces)
    if (entry.second && entry.second->lastFrame != frame)
      old.emplace_back(entry.second->lastFrame, entry.first);
  // Pairs sort by frame first, so the oldest come first. They are gathered beforehand because
  // erasing during the walk would invalidate its iterator.
  std::sort(old.begin(), old.end());
  for (const auto& candidate : old) {
    if (bytes <= budget / 4 * 3) break;
    auto found = surfaces.find(candidate.second);
    bytes -= found->second->Bytes();
    Recent& known = recent[RecentOf(candidate.second)];
    // The entry may by now belong to another polygon texture; it is reset only if it points to the
    // surface about to be freed.
    if (known.owner == candidate.second) known = Recent();
    surfaces.erase(found);
  }
}

// Pointers handed out by Get end here. The budget, the refresh count and the colour counter are
// kept.
void nxLitSurfaceCache::Clear() {
  surfaces.clear();
  for (Recent& known : recent) known = Recent();
  bytes = 0;
}
