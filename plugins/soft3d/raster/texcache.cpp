/*
 * Turns the driver's textures into the forms the rasterizer reads. Find looks a texture up, or has
 * Build copy it and derive its smaller levels; BuildTiled then makes a power-of-two copy of one
 * level on request, with palette indices if a palette is given. Build resets the tiled copies, so
 * they are always derived from the current levels. DropFrameCopies gives up only the indices,
 * which the next BuildTiled with a palette makes again.
 */
#include "texcache.h"

#include <algorithm>

namespace {

// Counts doublings until p reaches n, so 48 gives 64 with shift 6; shift may be null when only the
// size is wanted.
int PowerOfTwoAtLeast(const int n, int* shift) {
  int p = 1, s = 0;
  while (p < n) {
    p <<= 1;
    ++s;
  }
  if (shift) *shift = s;
  return p;
}

}  // namespace

// Null comes back for a null texture, one the host does not own, or one without pixels. The last
// texture found is tried before the table, as the same one is often asked for repeatedly.
nxRasterTexture* nxRasterTextureCache::Find(nxDriverTexture* texture) {
  if (!texture) return nullptr;
  nxRasterTexture* known = texture == lastKey ? lastFound : nullptr;
  if (!known) {
    const auto found = textures.find(texture);
    if (found != textures.end()) known = found->second.get();
  }
  if (known) {
    lastKey = texture;
    lastFound = known;
    // A transparent colour set after the first use makes the levels anew.
    nxRasterImage image;
    host->Describe(texture, &image);
    // The mask's address is what tells a change. Build works on the existing object, so pointers
    // to the texture given out earlier stay good.
    if (image.transparent != known->sourceMask) Build(*known, image);
    return known;
  }
  if (!host->OwnsTexture(texture)) return nullptr;
  nxRasterImage image;
  host->Describe(texture, &image);
  if (!image.rgba || image.width < 1 || image.height < 1) return nullptr;
  auto made = std::make_unique<nxRasterTexture>();
  Build(*made, image);
  nxRasterTexture* result = made.get();
  textures.emplace(texture, std::move(made));
  return result;
}

// Fills level 0 from the image and each further level from the one before it, so the levels must
// be built in ascending order.
void nxRasterTextureCache::Build(nxRasterTexture& texture, const nxRasterImage& image) {
  texture.sourceMask = image.transparent;
  texture.transparent = image.transparent != nullptr;
  nxRasterMip& base = texture.mip[0];
  base.width = image.width;
  base.height = image.height;
  const size_t count = static_cast<size_t>(image.width) * image.height;
  base.rgb.resize(count);
  base.hidden.assign(texture.transparent ? count : 0, 0);
  uint64_t sum[3] = {0, 0, 0};
  size_t kept = 0;
  for (size_t i = 0; i < count; ++i) {
    const uint8_t* p = image.rgba + i * 4;
    base.rgb[i] = nxRasterPack(p[0], p[1], p[2]);
    if (texture.transparent && image.transparent[i]) {
      base.hidden[i] = 1;
      // A see-through texel keeps its colour in rgb but stays out of the mean, which describes
      // visible texels only and is 0 when there are none.
      continue;
    }
    sum[0] += p[0];
    sum[1] += p[1];
    sum[2] += p[2];
    ++kept;
  }
  texture.mean =
      kept ? nxRasterPack(static_cast<int>(sum[0] / kept), static_cast<int>(sum[1] / kept),
                          static_cast<int>(sum[2] / kept))
           : 0;
  // Each level averages 2x2 texels of the one above; see-through texels count only when
  // most of the four are see-through.
  for (int level = 1; level < kRasterMipLevels; ++level) {
    const nxRasterMip& up = texture.mip[level - 1];
    nxRasterMip& mip = texture.mip[level];
    // Halving rounds down and stops at 1: a 5x1 level is followed by 2x1 and then 1x1.
    mip.width = up.width > 1 ? up.width / 2 : 1;
    mip.height = up.height > 1 ? up.height / 2 : 1;
    mip.rgb.resize(static_cast<size_t>(mip.width) * mip.height);
    mip.hidden.assign(texture.transparent ? mip.rgb.size() : 0, 0);
    for (int y = 0; y < mip.height; ++y) {
      for (int x = 0; x < mip.width; ++x) {
        uint32_t r = 0, g = 0, b = 0, n = 0, hiddenCount = 0;
        for (int dy = 0; dy < 2; ++dy) {
          for (int dx = 0; dx < 2; ++dx) {
            // The clamp matters when the level above is one texel wide or high: the same texel is
            // then read twice, which leaves the average unchanged.
            const int sx = std::min(x * 2 + dx, up.width - 1),
                      sy = std::min(y * 2 + dy, up.height - 1);
            const size_t i = static_cast<size_t>(sy) * up.width + sx;
            if (!up.hidden.empty() && up.hidden[i]) {
              ++hiddenCount;
              continue;
            }
            const uint32_t c = up.rgb[i];
            r += (c >> 16) & 0xFF;
            g += (c >> 8) & 0xFF;
            b += c & 0xFF;
            ++n;
          }
        }
        const size_t o = static_cast<size_t>(y) * mip.width + x;
        // With all four texels see-through there is nothing to average, and dividing by n would
        // fail.
        if (n == 0) {
          mip.rgb[o] = 0;
        } else {
          mip.rgb[o] = nxRasterPack(static_cast<int>(r / n), static_cast<int>(g / n),
                                    static_cast<int>(b / n));
        }
        // Two see-through texels of four leave the result visible, coloured by the average of the
        // other two; three make it see-through.
        if (!mip.hidden.empty()) mip.hidden[o] = hiddenCount > 2 ? 1 : 0;
      }
    }
  }
  // The tiled copies came from the previous levels; resetting them makes BuildTiled start over.
  for (nxRasterTiled& tiled : texture.tiled) tiled = nxRasterTiled();
}

// The colours and flags are made once per Build, while the indices are redone on each call with a
// palette, since that palette may differ from the last. A null palette leaves existing indices
// alone.
const nxRasterTiled& nxRasterTextureCache::BuildTiled(nxRasterTexture& texture, const int level,
                                                      const nxRasterPalette* palette) {
  nxRasterTiled& tiled = texture.tiled[level];
  const nxRasterMip& mip = texture.mip[level];
  if (!tiled.built) {
    tiled.width = PowerOfTwoAtLeast(mip.width, &tiled.widthShift);
    tiled.height = PowerOfTwoAtLeast(mip.height, nullptr);
    const size_t count = static_cast<size_t>(tiled.width) * tiled.height;
    tiled.rgb.resize(count);
    tiled.hidden.assign(mip.hidden.empty() ? 0 : count, 0);
    // Nearest texel of the level: the mapping scales coordinates by the same ratio.
    for (int y = 0; y < tiled.height; ++y) {
      // Stretches the level over the larger size: with 48 rows spread over 64, row 63 reads 63 *
      // 48 / 64 = 47, the last one. A size that is already a power of two is copied one to one.
      // The product is taken in 64 bits so it can't overflow.
      const int sy = static_cast<int>(static_cast<int64_t>(y) * mip.height / tiled.height);
      for (int x = 0; x < tiled.width; ++x) {
        const int sx = static_cast<int>(static_cast<int64_t>(x) * mip.width / tiled.width);
        const size_t i = static_cast<size_t>(sy) * mip.width + sx;
        const size_t o = static_cast<size_t>(y) * tiled.width + x;
        tiled.rgb[o] = mip.rgb[i];
        if (!tiled.hidden.empty()) tiled.hidden[o] = mip.hidden[i];
      }
    }
    tiled.built = true;
  }
  if (palette) {
    tiled.indexed.resize(tiled.rgb.size() + kIndexedSlack);
    // The loop runs over the colours, not the indices, so the slack at the end is not looked up.
    for (size_t i = 0; i < tiled.rgb.size(); ++i) tiled.indexed[i] = palette->Index(tiled.rgb[i]);
  }
  return tiled;
}

void nxRasterTextureCache::DropFrameCopies() {
  for (auto& entry : textures)
    for (nxRasterTiled& tiled : entry.second->tiled) {
      // Clearing alone would keep the memory reserved. The built flag stays set, so the colours
      // need no second pass.
      tiled.indexed.clear();
      tiled.indexed.shrink_to_fit();
    }
}

// Adds up the texel data by vector size, four bytes for a colour and one for an index or flag; the
// objects themselves and spare capacity are not counted.
size_t nxRasterTextureCache::Bytes() const {
  size_t total = 0;
  for (const auto& entry : textures) {
    for (const nxRasterMip& mip : entry.second->mip)
      total += mip.rgb.size() * 4 + mip.hidden.size();
    for (const nxRasterTiled& tiled : entry.second->tiled)
      total += tiled.rgb.size() * 4 + tiled.indexed.size() + tiled.hidden.size();
  }
  return total;
}
