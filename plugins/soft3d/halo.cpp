/*
 * Adds a round glow to the frame's pixels around a light's screen position, provided the depth
 * stored at the light's own pixel lets it through. CreateHalo keeps each halo in a map keyed by
 * its address, so DestroyHalo and DrawHalo can check a caller's pointer before using what it
 * points to. TestHalo and DrawHalo share Visible, which syncs the rasterizer first; DrawHalo
 * fetches the target and palette only after that.
 */
#include "halo.h"

#include <algorithm>
#include <cmath>

#include "geom/vector3.h"
#include "raster/rasterizer.h"

struct nxHalo {
  float red, green, blue;
};

namespace {

const float kNear = 0.01f;

}  // namespace

nxSoftHaloRenderer::nxSoftHaloRenderer(nxBase* ownerObject, nxSoftRasterizer* rasterizer)
    : owner(ownerObject), raster(rasterizer) {}

// Defined here, where nxHalo is complete, because destroying the map deletes the halos.
nxSoftHaloRenderer::~nxSoftHaloRenderer() = default;

nxResult nxSoftHaloRenderer::QueryInterface(const nxIID& iid, void** out) {
  return owner->QueryInterface(iid, out);
}

uint32_t nxSoftHaloRenderer::AddRef() { return owner->AddRef(); }
uint32_t nxSoftHaloRenderer::Release() { return owner->Release(); }

nxResult nxSoftHaloRenderer::CreateHalo(const float red, const float green, const float blue,
                                        nxHalo** halo) {
  if (!halo) return kEFail;
  *halo = nullptr;
  const auto channel = [](const float c) {
    // NaN and infinities become 0, which clamping alone would not ensure; 1.5 becomes 1.
    return std::isfinite(c) ? std::clamp(c, 0.0f, 1.0f) : 0.0f;
  };
  auto made = std::make_unique<nxHalo>(nxHalo{channel(red), channel(green), channel(blue)});
  *halo = made.get();
  halos.emplace(made.get(), std::move(made));
  return kOk;
}

nxResult nxSoftHaloRenderer::DestroyHalo(nxHalo* halo) { return halos.erase(halo) ? kOk : kEFail; }

bool nxSoftHaloRenderer::Visible(const float x, const float y, const float z) {
  // Written as !(z >= kNear) so that a NaN depth is refused too.
  if (!raster->Sync() || !std::isfinite(x) || !std::isfinite(y) || !(z >= kNear)) return false;
  const nxRasterTarget& t = raster->Target();
  const float px = std::round(x), py = std::round(y);
  if (px < 0 || py < 0 || px >= t.width || py >= t.height) return false;
  // Depth rows are cleared lazily, so the pixel must be prepared before it is read, or a value
  // from before the last clear could count.
  if (t.depthRows) t.depthRows->Prepare(int(py), int(px), int(px) + 1, false);
  const uint32_t covered = t.depth[static_cast<size_t>(py) * t.width + static_cast<size_t>(px)];
  // Depths are stored inverted: larger is nearer, and 0, infinitely far, hides nothing. A tie
  // counts as visible.
  const double light = std::min(kRasterDepthScale / static_cast<double>(z), 4294967295.0);
  return covered <= static_cast<uint32_t>(light);
}

nxResult nxSoftHaloRenderer::TestHalo(const nxLightHalo* record) {
  if (!record) return 1;
  return Visible(record->x, record->y, record->z) ? 0 : 1;
}

nxResult nxSoftHaloRenderer::DrawHalo(const nxVec3* position, const float intensity, nxHalo* halo) {
  if (!position || halos.find(halo) == halos.end()) return kEFail;
  if (!Visible(position->x, position->y, position->z)) return 1;
  const float strength = std::isfinite(intensity) ? std::clamp(intensity, 0.0f, 1.0f) : 0.0f;
  if (strength <= 0) return kOk;
  const nxRasterTarget& t = raster->Target();
  const nxRasterPalette* palette = raster->Palette();
  // The glow's size follows the frame, not the distance: a light far away is still bright.
  const int radius = std::max(4, t.height / 8);
  const int cx = static_cast<int>(std::round(position->x)),
            cy = static_cast<int>(std::round(position->y));
  const int x0 = std::max(t.clipX0, cx - radius), x1 = std::min(t.clipX1, cx + radius + 1);
  const int y0 = std::max(t.clipY0, cy - radius), y1 = std::min(t.clipY1, cy + radius + 1);
  const float r = halo->red * 255.0f * strength, g = halo->green * 255.0f * strength,
              b = halo->blue * 255.0f * strength;
  for (int y = y0; y < y1; ++y) {
    for (int x = x0; x < x1; ++x) {
      const float d = std::sqrt(float((x - cx) * (x - cx) + (y - cy) * (y - cy))) / radius;
      if (d >= 1) continue;
      // Squared falloff: with a frame height of 480 the radius is 60, so 30 pixels out d is 0.5, f
      // is 0.25 and a full red of 255 adds 63.
      const float f = (1 - d) * (1 - d);
      const uint32_t add =
          nxRasterPack(static_cast<int>(r * f), static_cast<int>(g * f), static_cast<int>(b * f));
      const size_t at = static_cast<size_t>(y) * t.width + x;
      if (palette) {
        t.pixels[at] = palette->Index(nxRasterAdd(palette->Rgb(t.pixels[at]), add));
      } else {
        uint32_t* p = reinterpret_cast<uint32_t*>(t.pixels) + at;
        *p = nxRasterAdd(*p, add);
      }
    }
  }
  return kOk;
}
