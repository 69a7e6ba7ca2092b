/*
 * Owns a frame's colour and depth memory and draws rectangles, lines, scaled images, runs and
 * offset lists at one or four bytes a pixel. The public drawing methods check their arguments and
 * choose the template for the pixel size, which writes the rows directly. Allocate must succeed
 * before there is anything to draw into; it sets size, depth rows and clip rectangle together. The
 * clip rectangle is half open and stays inside the frame, so a clipped coordinate is also a valid
 * index. Clear, SaveArea and RestoreArea ignore it, and DrawPixels leaves clipping to its caller.
 */
#include "framebuf.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "platform/platform.h"

namespace {

// Bounds the pixel count at 16384 * 16384 = 268,435,456, which still fits an int.
const int kMaxSide = 16384;

// One bit for each border the point lies beyond, 0 when it is inside or on a border. Two points
// that share a bit are both beyond the same border.
int OutCode(const double x, const double y, const double minX, const double minY, const double maxX,
            const double maxY) {
  int code = 0;
  if (x < minX) code |= 1;
  else if (x > maxX) code |= 2;
  if (y < minY) code |= 4;
  else if (y > maxY) code |= 8;
  return code;
}

double PullOnto(const double v, const double lo, const double hi) {
  const double hair = 1e-4;
  if (v < lo && v > lo - hair) return lo;
  if (v > hi && v < hi + hair) return hi;
  return v;
}

}  // namespace

// Cuts the line to a rectangle whose borders all belong to it. The end points are written back
// only on success; on false they keep their old values.
bool nxClipLine(float& x1, float& y1, float& x2, float& y2, const float minX, const float minY,
                const float maxX, const float maxY) {
  // A NaN compares false with every border, so OutCode would take it for a point inside.
  if (!std::isfinite(x1) || !std::isfinite(y1) || !std::isfinite(x2) || !std::isfinite(y2))
    return false;
  if (minX > maxX || minY > maxY) return false;
  // Doubles keep the intersections exact enough for coordinates far off screen.
  double ax = x1, ay = y1, bx = x2, by = y2;
  int ca = OutCode(ax, ay, minX, minY, maxX, maxY);
  int cb = OutCode(bx, by, minX, minY, maxX, maxY);
  // Each turn moves one end onto a border it lies beyond; the count guarantees an end even if
  // rounding keeps the codes from settling.
  for (int guard = 0; guard < 8; ++guard) {
    if (!(ca | cb)) {
      x1 = static_cast<float>(ax);
      y1 = static_cast<float>(ay);
      x2 = static_cast<float>(bx);
      y2 = static_cast<float>(by);
      return true;
    }
    // Besides rejecting the line, this keeps the divisions below from dividing by zero: past here
    // the ends lie on different sides of the chosen border, so their coordinates differ.
    if (ca & cb) return false;
    const int out = ca ? ca : cb;
    double x, y;
    if (out & 8) {
      x = ax + (bx - ax) * (maxY - ay) / (by - ay);
      y = maxY;
    } else if (out & 4) {
      x = ax + (bx - ax) * (minY - ay) / (by - ay);
      y = minY;
    } else if (out & 2) {
      y = ay + (by - ay) * (maxX - ax) / (bx - ax);
      x = maxX;
    } else {
      // From (-10, 0) to (10, 20) with minX 0, y = 0 + 20 * 10 / 20 = 10, so the first end moves
      // to (0, 10).
      y = ay + (by - ay) * (minX - ax) / (bx - ax);
      x = minX;
    }
    // Rounding can leave an intersection a hair outside; pull it onto the border. A point
    // further out is really beyond the other border and is clipped there on the next turn.
    x = PullOnto(x, minX, maxX);
    y = PullOnto(y, minY, maxY);
    // The codes of the two ends may be equal only when both are 0, so this tells reliably which
    // end was moved.
    if (out == ca) {
      ax = x;
      ay = y;
      ca = OutCode(ax, ay, minX, minY, maxX, maxY);
    } else {
      bx = x;
      by = y;
      cb = OutCode(bx, by, minX, minY, maxX, maxY);
    }
  }
  return false;
}

// Releases the old block first, so its contents are lost even when the new request fails. A count
// of 0 still asks for one word, so null means failure.
bool nxSoftFrame::Words::Allocate(const size_t count) {
  Reset();
  words = static_cast<uint32_t*>(
      platform::AllocatePages((count ? count : 1) * sizeof(uint32_t), &mapped));
  return words != nullptr;
}

void nxSoftFrame::Words::Reset() {
  // mapped must be the value AllocatePages stored with this very block, which is why the two are
  // reset together.
  if (words) platform::FreePages(words, mapped);
  words = nullptr;
  mapped = 0;
}

// A bad size or pixel size is refused with the frame untouched. Once the buffers are released
// there is no way back: a failed allocation leaves a frame of 0 by 0.
bool nxSoftFrame::Allocate(const int newWidth, const int newHeight, const int newPixelBytes) {
  if (newWidth < 1 || newHeight < 1 || newWidth > kMaxSide || newHeight > kMaxSide) return false;
  if (newPixelBytes != 1 && newPixelBytes != 4) return false;
  const size_t count = static_cast<size_t>(newWidth) * newHeight;
  pixels.Reset();
  zbuffer.Reset();
  // Colour memory is counted in 32-bit words, rounded up: 5 by 3 pixels of one byte need (15 + 3)
  // / 4 = 4 words. Depth takes one word per pixel.
  const bool ok = pixels.Allocate((count * newPixelBytes + 3) / 4) && zbuffer.Allocate(count);
  if (!ok) {
    pixels.Reset();
    zbuffer.Reset();
  }
  width = ok ? newWidth : 0;
  height = ok ? newHeight : 0;
  // Attached again on each allocation, since the old depth memory is gone; after a failure it gets
  // a size of zero.
  depthRows.Attach(zbuffer.Get(), width, height);
  pixelBytes = newPixelBytes;
  // Has to follow the new width and height, which SetClip clamps against.
  SetClip(0, 0, width, height);
  return ok;
}

// Tests the frame's bounds, not the clip rectangle, so callers that must respect the clip have to
// test it themselves.
uint8_t* nxSoftFrame::PixelAt(const int x, const int y) {
  if (x < 0 || y < 0 || x >= width || y >= height) return nullptr;
  return Pixels() + (static_cast<size_t>(y) * width + x) * pixelBytes;
}

uint32_t* nxSoftFrame::ZAt(const int x, const int y) {
  if (x < 0 || y < 0 || x >= width || y >= height) return nullptr;
  // The row is reported to depthRows before its address leaves, as the caller may then read or
  // write the depth words directly.
  depthRows.HandOut(y);
  return zbuffer.Get() + static_cast<size_t>(y) * width + x;
}

// Writes no depth words itself; the clear is left to depthRows. version moves on here as it does
// in SetClip.
void nxSoftFrame::ClearDepth() {
  depthRows.Forget();
  ++version;
}

// Gives the stored value, which is one byte wide in a one-byte frame. Outside the frame it returns
// 0, which a real pixel may hold too.
uint32_t nxSoftFrame::ReadPixel(const int x, const int y) const {
  if (x < 0 || y < 0 || x >= width || y >= height) return 0;
  const size_t i = static_cast<size_t>(y) * width + x;
  return pixelBytes == 1 ? Pixels()[i] : pixels[i];
}

void nxSoftFrame::SetClip(const int minX, const int minY, const int maxX, const int maxY) {
  clipX0 = std::clamp(minX, 0, width);
  clipY0 = std::clamp(minY, 0, height);
  // Clamped from the minimum already stored, so a reversed range becomes empty: minX 50 and maxX
  // 20 in a frame 100 wide give 50 to 50.
  clipX1 = std::clamp(maxX, clipX0, width);
  clipY1 = std::clamp(maxY, clipY0, height);
  ++version;
}

void nxSoftFrame::GetClip(int& minX, int& minY, int& maxX, int& maxY) const {
  minX = clipX0;
  minY = clipY0;
  maxX = clipX1;
  maxY = clipY1;
}

// The rectangle must already lie inside the frame, ends excluded, and T must match pixelBytes.
template <class T>
void nxSoftFrame::FillRectT(const int x0, const int y0, const int x1, const int y1,
                            const T colour) {
  for (int y = y0; y < y1; ++y) {
    T* row = Base<T>() + static_cast<size_t>(y) * width;
    std::fill(row + x0, row + x1, colour);
  }
}

// Fills the colour memory alone; depth needs its own ClearDepth.
void nxSoftFrame::Clear(const uint32_t colour) {
  if (pixelBytes == 1) FillRectT<uint8_t>(0, 0, width, height, static_cast<uint8_t>(colour));
  else FillRectT<uint32_t>(0, 0, width, height, colour);
}

void nxSoftFrame::FillRect(const int x, const int y, const int w, const int h,
                           const uint32_t colour) {
  if (w <= 0 || h <= 0) return;
  // 64-bit ends: x + w may not fit an int.
  const int x0 = static_cast<int>(std::max<int64_t>(x, clipX0));
  const int y0 = static_cast<int>(std::max<int64_t>(y, clipY0));
  // With a clip starting at 0, x = -5 and w = 20 fill columns 0 to 14: the part off the left edge
  // is lost, not shifted in.
  const int x1 = static_cast<int>(std::min<int64_t>(int64_t(x) + w, clipX1));
  const int y1 = static_cast<int>(std::min<int64_t>(int64_t(y) + h, clipY1));
  if (x0 >= x1 || y0 >= y1) return;
  if (pixelBytes == 1) FillRectT<uint8_t>(x0, y0, x1, y1, static_cast<uint8_t>(colour));
  else FillRectT<uint32_t>(x0, y0, x1, y1, colour);
}

void nxSoftFrame::PutPixel(const int x, const int y, const uint32_t colour) {
  // This test also guards the memory, as the clip rectangle cannot reach outside the frame.
  if (x < clipX0 || y < clipY0 || x >= clipX1 || y >= clipY1) return;
  const size_t i = static_cast<size_t>(y) * width + x;
  if (pixelBytes == 1) Pixels()[i] = static_cast<uint8_t>(colour);
  else pixels[i] = colour;
}

// Bresenham's line with both ends drawn. There is no bounds test for each pixel: the path stays in
// the box between its ends, so both must lie inside the clip. From (0, 0) to (4, 2) it sets (0,
// 0), (1, 1), (2, 1), (3, 2) and (4, 2).
template <class T>
void nxSoftFrame::LineT(int x0, int y0, const int x1, const int y1, const T colour) {
  T* base = Base<T>();
  const int dx = std::abs(x1 - x0), sx = x0 < x1 ? 1 : -1;
  const int dy = -std::abs(y1 - y0), sy = y0 < y1 ? 1 : -1;
  int err = dx + dy;
  for (;;) {
    base[static_cast<size_t>(y0) * width + x0] = colour;
    if (x0 == x1 && y0 == y1) break;
    // Kept from before either step, so both tests see the same error and a diagonal move can take
    // both branches in one turn.
    const int e2 = 2 * err;
    if (e2 >= dy) {
      err += dy;
      x0 += sx;
    }
    if (e2 <= dx) {
      err += dx;
      y0 += sy;
    }
  }
}

void nxSoftFrame::DrawLine(float x1, float y1, float x2, float y2, const uint32_t colour) {
  if (clipX0 >= clipX1 || clipY0 >= clipY1) return;
  // Pixel centres sit on whole coordinates, so the last drawable one is max - 1.
  if (!nxClipLine(x1, y1, x2, y2, static_cast<float>(clipX0), static_cast<float>(clipY0),
                  static_cast<float>(clipX1 - 1), static_cast<float>(clipY1 - 1)))
    return;
  // Rounds to the nearest pixel; the clamp holds LineT's need for ends inside the clip.
  const int ax = std::clamp(static_cast<int>(std::lround(x1)), clipX0, clipX1 - 1);
  const int ay = std::clamp(static_cast<int>(std::lround(y1)), clipY0, clipY1 - 1);
  const int bx = std::clamp(static_cast<int>(std::lround(x2)), clipX0, clipX1 - 1);
  const int by = std::clamp(static_cast<int>(std::lround(y2)), clipY0, clipY1 - 1);
  if (pixelBytes == 1) LineT<uint8_t>(ax, ay, bx, by, static_cast<uint8_t>(colour));
  else LineT<uint32_t>(ax, ay, bx, by, colour);
}

template <class T>
void nxSoftFrame::BlitT(const nxSoftImage& image, const int sx, const int sy, const int sw,
                        const int sh, const int tx, const int ty, const int tw, const int th) {
  const int x0 = static_cast<int>(std::max<int64_t>(sx, clipX0));
  const int y0 = static_cast<int>(std::max<int64_t>(sy, clipY0));
  const int x1 = static_cast<int>(std::min<int64_t>(int64_t(sx) + sw, clipX1));
  const int y1 = static_cast<int>(std::min<int64_t>(int64_t(sy) + sh, clipY1));
  if (x0 >= x1 || y0 >= y1) return;
  const T* src = static_cast<const T*>(image.pixels);
  T* dst = Base<T>();
  // Column x reads u = tx + (x - sx) * tw / sw; x0 >= sx, so the quotient and its remainder
  // step along the row without a division per pixel.
  const int64_t first = (int64_t(x0) - sx) * tw;
  // Stretching 6 source columns over 4 gives du 1 and dr 2, so the columns read are 0, 1, 3 and 4.
  // Starting from x0 rather than sx keeps the pattern the same when the left part is clipped.
  const int64_t u0 = tx + first / sw, r0 = first % sw;
  const int64_t du = tw / sw, dr = tw % sw;
  for (int y = y0; y < y1; ++y) {
    // Rows are found by division, once per row. A source position outside the image is skipped and
    // the frame keeps its pixel, so nothing wraps or repeats.
    const int64_t v = ty + (int64_t(y) - sy) * th / sh;
    if (v < 0 || v >= image.height) continue;
    const size_t srcRow = static_cast<size_t>(v) * image.width;
    T* row = dst + static_cast<size_t>(y) * width;
    int64_t u = u0, r = r0;
    for (int x = x0; x < x1; ++x, u += du, r += dr) {
      // One subtraction is enough: r and dr are both below sw, so their sum is below 2 * sw.
      if (r >= sw) {
        r -= sw;
        ++u;
      }
      if (u < 0 || u >= image.width) continue;
      const size_t i = srcRow + static_cast<size_t>(u);
      // A nonzero mask entry leaves the frame's pixel as it is; without a mask the image is
      // opaque.
      if (image.transparent && image.transparent[i]) continue;
      row[x] = src[i];
    }
  }
}

// The image must hold pixels of the frame's own size, since they are copied without conversion.
void nxSoftFrame::Blit(const nxSoftImage& image, const int sx, const int sy, const int sw,
                       const int sh, const int tx, const int ty, const int tw, const int th) {
  if (!image.pixels || image.width <= 0 || image.height <= 0) return;
  // BlitT divides by sw and sh, and its stepping relies on positive sizes.
  if (sw <= 0 || sh <= 0 || tw <= 0 || th <= 0) return;
  if (pixelBytes == 1) BlitT<uint8_t>(image, sx, sy, sw, sh, tx, ty, tw, th);
  else BlitT<uint32_t>(image, sx, sy, sw, sh, tx, ty, tw, th);
}

template <class T>
void nxSoftFrame::RunsT(const nxSoftRun* runs, const int count, const int x, const int y,
                        const T colour) {
  T* const dst = Base<T>();
  for (const nxSoftRun* r = runs; r != runs + count; ++r) {
    const int64_t py = int64_t(y) + r->y;
    if (py < clipY0 || py >= clipY1) continue;
    // Each run is cut on its own: at x = -2 with a clip starting at 0, a run at 0 of length 5
    // covers columns 0 to 2.
    const int x0 = static_cast<int>(std::max<int64_t>(int64_t(x) + r->x, clipX0));
    const int x1 = static_cast<int>(std::min<int64_t>(int64_t(x) + r->x + r->len, clipX1));
    if (x0 >= x1) continue;
    T* const p = dst + static_cast<size_t>(py) * width + x0;
    const int n = x1 - x0;
    // Most of a glyph's runs are a few pixels, too short for a call to fill them.
    if (n <= 4) {
      p[0] = colour;
      if (n > 1) p[1] = colour;
      if (n > 2) p[2] = colour;
      if (n > 3) p[3] = colour;
    } else {
      std::fill(p, p + n, colour);
    }
  }
}

void nxSoftFrame::DrawRuns(const nxSoftRun* runs, const int count, const int x, const int y,
                           const uint32_t colour) {
  if (!runs || count <= 0) return;
  if (pixelBytes == 1) RunsT<uint8_t>(runs, count, x, y, static_cast<uint8_t>(colour));
  else RunsT<uint32_t>(runs, count, x, y, colour);
}

// Unlike RunsT, this tests nothing for each pixel. The caller must know that the whole shape lies
// in the clip, as nxSoftFont::Draw does through ClipHolds, and the offsets must be made for this
// frame's width.
template <class T>
void nxSoftFrame::PixelsT(const uint32_t* const offsets, const int count, const int x, const int y,
                          const T colour) {
  T* const origin = Base<T>() + static_cast<size_t>(y) * width + x;
  for (int i = 0; i < count; ++i) origin[offsets[i]] = colour;
}

void nxSoftFrame::DrawPixels(const uint32_t* offsets, const int count, const int x, const int y,
                             const uint32_t colour) {
  if (!offsets || count <= 0) return;
  if (pixelBytes == 1) PixelsT<uint8_t>(offsets, count, x, y, static_cast<uint8_t>(colour));
  else PixelsT<uint32_t>(offsets, count, x, y, colour);
}

// Copies the part of the rectangle that lies in the frame; one wholly outside gives an area with
// no pixels. The caller owns the result and gives it back through FreeArea.
nxSoftArea* nxSoftFrame::SaveArea(const int x, const int y, const int w, const int h) const {
  auto area = std::make_unique<nxSoftArea>();
  const int x0 = std::clamp(x, 0, width), y0 = std::clamp(y, 0, height);
  const int x1 = static_cast<int>(std::clamp<int64_t>(int64_t(x) + std::max(w, 0), x0, width));
  const int y1 = static_cast<int>(std::clamp<int64_t>(int64_t(y) + std::max(h, 0), y0, height));
  area->x = x0;
  area->y = y0;
  area->w = x1 - x0;
  area->h = y1 - y0;
  area->pixelBytes = pixelBytes;
  const size_t rowBytes = static_cast<size_t>(area->w) * pixelBytes;
  // The extra byte keeps the size above zero for an empty area.
  area->pixels = std::make_unique<uint8_t[]>(rowBytes * area->h + 1);
  for (int row = 0; row < area->h; ++row)
    std::memcpy(area->pixels.get() + row * rowBytes,
                Pixels() + (static_cast<size_t>(y0 + row) * width + x0) * pixelBytes, rowBytes);
  return area.release();
}

void nxSoftFrame::RestoreArea(const nxSoftArea& area) {
  // An area saved before the frame changed size or depth may no longer fit.
  if (area.pixelBytes != pixelBytes || area.x < 0 || area.y < 0 || area.w <= 0 || area.h <= 0)
    return;
  // An area that no longer fits is dropped whole rather than cropped.
  if (area.x + area.w > width || area.y + area.h > height) return;
  const size_t rowBytes = static_cast<size_t>(area.w) * pixelBytes;
  for (int row = 0; row < area.h; ++row)
    std::memcpy(Pixels() + (static_cast<size_t>(area.y + row) * width + area.x) * pixelBytes,
                area.pixels.get() + row * rowBytes, rowBytes);
}

// Null is accepted, as an empty unique_ptr deletes nothing. The pointer is dead afterwards, so an
// area may be freed only once.
void nxSoftFrame::FreeArea(nxSoftArea* area) {
  // Takes back what SaveArea handed out.
  const std::unique_ptr<nxSoftArea> owned(area);
}
