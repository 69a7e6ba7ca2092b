// What the 3D rasterizer draws into: a view of the frame's pixels and depth values, and the
// colour conversions between the frame's format and RGB.
#ifndef NX_SOFT3D_RASTER_TARGET_H
#define NX_SOFT3D_RASTER_TARGET_H

#include <algorithm>
#include <cstdint>
#include <vector>

#include "system/iface/driver2d.h"
#include "util/messagetype.h"

// Depth values are inverse camera depths 1/z with 24 fraction bits; 0 is infinitely far.
const float kRasterDepthScale = 16777216.0f;

// A frame's depth rows, cleared as each is first drawn on instead of all at once when a frame
// begins. Each row keeps one stretch of columns [lo, hi) whose depths belong to the frame being
// drawn (drawn or cleared since it began); the columns outside it may still hold an earlier
// frame's. Whatever reads or tests a row's depths, or keeps some of them as they were, widens
// the stretch over those columns first. A row handed out of the driver is cleared whole when
// a frame begins, as whoever holds it may read it at any time.
class nxDepthRows {
 public:
  // Rows of rowWidth depths from base; every one is taken to be cleared.
  void Attach(uint32_t* base, int rowWidth, int rowCount);
  // A new frame: no row holds any of its depths yet, but those handed out are cleared.
  void Forget();
  // Before columns [x0, x1) of a row are drawn, 0 <= x0 < x1 <= width: clears what of them,
  // and of the gap between them and the stretch, an earlier frame left. A span that stores a
  // depth in each of its columns whatever was there (no test, nothing seen through) has only
  // the gap cleared.
  void Prepare(const int row, const int x0, const int x1, const bool storesAll) {
    Stretch& s = stretches[static_cast<size_t>(row)];
    if (x0 >= s.lo && x1 <= s.hi) return;
    if (storesAll) {
      // Nothing to clear when the row has no stretch yet, or the span meets or overlaps it:
      // the span alone widens it (as Widen would, without the call).
      if (s.lo >= s.hi) {
        s.lo = x0;
        s.hi = x1;
        return;
      }
      if (x0 <= s.hi && x1 >= s.lo) {
        s.lo = std::min(s.lo, x0);
        s.hi = std::max(s.hi, x1);
        return;
      }
    }
    Widen(row, x0, x1, storesAll);
  }
  // The whole row cleared or drawn, now and at every frame's start, for a reader outside the
  // rasterizer.
  void HandOut(int row);

 private:
  struct Stretch {
    int lo, hi;
    bool handedOut;
  };
  void Widen(int row, int x0, int x1, bool storesAll);

  uint32_t* depths = nullptr;
  int width = 0;
  std::vector<Stretch> stretches;
};

struct nxRasterTarget {
  uint8_t* pixels = nullptr;  // rows of width pixels, row 0 on top
  uint32_t* depth = nullptr;  // one entry per pixel, laid out like the pixels
  // The depth rows not yet cleared for the frame: each span prepares its columns before it
  // draws. Null when every depth is always ready.
  nxDepthRows* depthRows = nullptr;
  int width = 0, height = 0;
  int pixelBytes = 4;  // 1: palette index, 4: 0x00RRGGBB
  // Drawing stays inside [clipX0, clipX1) x [clipY0, clipY1).
  int clipX0 = 0, clipY0 = 0, clipX1 = 0, clipY1 = 0;

  bool Valid() const { return pixels && depth && width > 0 && height > 0; }
};

// The 8-bit frame's palette and its inverse: RGB reduced to 5 bits a channel picks the nearest
// entry from a table built once per palette.
class nxRasterPalette {
 public:
  // True when the palette differs from the one the tables were built for (and rebuilds them).
  bool Update(const nxPaletteEntry* palette);
  bool Ready() const { return !inverse.empty(); }

  uint32_t Rgb(const uint8_t index) const { return rgb[index]; }
  // The 256 entries' RGB (Rgb of each index), for loops that look up many at once.
  const uint32_t* RgbTable() const { return rgb; }
  uint8_t Index(const uint32_t color) const { return inverse[Key(color)]; }
  // The entry for RGB reduced to 5-5-5 bits (Key), for callers that reduce many at once.
  template <class V>
  static V Key(const V rgb) {
    return ((rgb >> 9) & 0x7C00) | ((rgb >> 6) & 0x03E0) | ((rgb >> 3) & 0x001F);
  }
  uint8_t IndexOfKey(const uint32_t key) const { return inverse[key]; }
  // The whole table (32768 entries, by Key), for loops whose byte stores would otherwise make
  // the compiler read the table's address again for each pixel.
  const uint8_t* Inverse() const { return inverse.data(); }

 private:
  uint32_t rgb[256] = {};
  nxPaletteEntry last[256] = {};
  std::vector<uint8_t> inverse;  // 32768 entries, index by 5-5-5 RGB
};

// How often each colour (reduced to 5-5-5 bits, nxRasterPalette::Key) came out of lighting a
// surface at 8 bits: the colours the palette must hold for lit surfaces to keep the light's hue.
struct nxRasterLitColours {
  std::vector<uint32_t> counts = std::vector<uint32_t>(32768, 0);
  // Colours counted for the first time since the owner last looked.
  uint32_t fresh = 0;
  void Add(const uint32_t key) {
    if (!counts[key]) ++fresh;
    if (counts[key] != UINT32_MAX) ++counts[key];
  }
  void Add(const uint32_t key, const uint32_t times) {
    if (!counts[key]) ++fresh;
    counts[key] += std::min(times, UINT32_MAX - counts[key]);
  }
};

// Colour helpers on 0x00RRGGBB values.
inline uint32_t nxRasterPack(const int r, const int g, const int b) {
  return (static_cast<uint32_t>(r) << 16) | (static_cast<uint32_t>(g) << 8) |
         static_cast<uint32_t>(b);
}

// a + (b - a) * f / 256 per channel, f in 0..256.
inline uint32_t nxRasterBlend(const uint32_t a, const uint32_t b, const uint32_t f) {
  const uint32_t rbA = a & 0xFF00FF, gA = a & 0x00FF00;
  const uint32_t rbB = b & 0xFF00FF, gB = b & 0x00FF00;
  const uint32_t rb = (rbA * (256 - f) + rbB * f) >> 8;
  const uint32_t g = (gA * (256 - f) + gB * f) >> 8;
  return (rb & 0xFF00FF) | (g & 0x00FF00);
}

// Channels times a factor in 8.8 fixed point (256 = unchanged), saturating at 255.
inline uint32_t nxRasterScale(const uint32_t c, const uint32_t fr, const uint32_t fg,
                              const uint32_t fb) {
  uint32_t r = (((c >> 16) & 0xFF) * fr) >> 8;
  uint32_t g = (((c >> 8) & 0xFF) * fg) >> 8;
  uint32_t b = ((c & 0xFF) * fb) >> 8;
  if (r > 255) r = 255;
  if (g > 255) g = 255;
  if (b > 255) b = 255;
  return (r << 16) | (g << 8) | b;
}

// Saturating per-channel sum.
inline uint32_t nxRasterAdd(const uint32_t a, const uint32_t b) {
  uint32_t r = ((a >> 16) & 0xFF) + ((b >> 16) & 0xFF);
  uint32_t g = ((a >> 8) & 0xFF) + ((b >> 8) & 0xFF);
  uint32_t bl = (a & 0xFF) + (b & 0xFF);
  if (r > 255) r = 255;
  if (g > 255) g = 255;
  if (bl > 255) bl = 255;
  return (r << 16) | (g << 8) | bl;
}

// A registered texture as the rasterizer reads it.
struct nxRasterImage {
  const uint8_t* rgba = nullptr;         // width * height pixels, red, green, blue, alpha
  const uint8_t* transparent = nullptr;  // one flag per pixel (non-zero: see-through), or null
  int width = 0, height = 0;
};

class nxDriverTexture;

// What the rasterizer needs of the driver around it.
class nxRasterHost {
 public:
  // The frame as it is now; false when there is none.
  virtual bool Target(nxRasterTarget* target) = 0;
  // A number that changes whenever Target would give something else; 0 when the host cannot
  // tell, and Target is asked each time.
  virtual uint64_t TargetVersion() { return 0; }
  // The 8-bit frame's palette, null in true colour.
  virtual const nxPaletteEntry* Palette() = 0;
  // A number that changes whenever Palette's entries may have changed; 0 when the host cannot
  // tell, and the palette is compared with the last one each time.
  virtual uint64_t PaletteVersion() { return 0; }
  // Where the colours of lit surfaces made at 8 bits are counted, or null.
  virtual nxRasterLitColours* LitColours() { return nullptr; }
  // Whether the texture is one of the driver's own; only those are described.
  virtual bool OwnsTexture(nxDriverTexture* texture) = 0;
  virtual void Describe(nxDriverTexture* texture, nxRasterImage* image) = 0;
  // A message through the system (the message types of SystemPrintf).
  virtual void Message(nxMessageType type, const char* text) = 0;

 protected:
  ~nxRasterHost() = default;
};

#endif
