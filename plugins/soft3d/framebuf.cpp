#include "framebuf.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "system/platform.h"

namespace {

const int kMaxSide = 16384;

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

bool nxClipLine(float& x1, float& y1, float& x2, float& y2, const float minX, const float minY,
                const float maxX, const float maxY) {
  if (!std::isfinite(x1) || !std::isfinite(y1) || !std::isfinite(x2) || !std::isfinite(y2))
    return false;
  if (minX > maxX || minY > maxY) return false;
  // Doubles keep the intersections exact enough for coordinates far off screen.
  double ax = x1, ay = y1, bx = x2, by = y2;
  int ca = OutCode(ax, ay, minX, minY, maxX, maxY);
  int cb = OutCode(bx, by, minX, minY, maxX, maxY);
  for (int guard = 0; guard < 8; ++guard) {
    if (!(ca | cb)) {
      x1 = static_cast<float>(ax);
      y1 = static_cast<float>(ay);
      x2 = static_cast<float>(bx);
      y2 = static_cast<float>(by);
      return true;
    }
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
      y = ay + (by - ay) * (minX - ax) / (bx - ax);
      x = minX;
    }
    // Rounding can leave an intersection a hair outside; pull it onto the border. A point
    // further out is really beyond the other border and is clipped there on the next turn.
    x = PullOnto(x, minX, maxX);
    y = PullOnto(y, minY, maxY);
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

bool nxSoftFrame::Words::Allocate(const size_t count) {
  Reset();
  words_ = static_cast<uint32_t*>(
      platform::AllocatePages((count ? count : 1) * sizeof(uint32_t), &mapped_));
  return words_ != nullptr;
}

void nxSoftFrame::Words::Reset() {
  if (words_) platform::FreePages(words_, mapped_);
  words_ = nullptr;
  mapped_ = 0;
}

bool nxSoftFrame::Allocate(const int width, const int height, const int pixelBytes) {
  if (width < 1 || height < 1 || width > kMaxSide || height > kMaxSide) return false;
  if (pixelBytes != 1 && pixelBytes != 4) return false;
  const size_t count = static_cast<size_t>(width) * height;
  pixels_.Reset();
  zbuffer_.Reset();
  const bool ok = pixels_.Allocate((count * pixelBytes + 3) / 4) && zbuffer_.Allocate(count);
  depthClear_ = ok;
  if (!ok) {
    pixels_.Reset();
    zbuffer_.Reset();
  }
  width_ = ok ? width : 0;
  height_ = ok ? height : 0;
  pixelBytes_ = pixelBytes;
  SetClip(0, 0, width_, height_);
  return ok;
}

uint8_t* nxSoftFrame::PixelAt(const int x, const int y) {
  if (x < 0 || y < 0 || x >= width_ || y >= height_) return nullptr;
  return Pixels() + (static_cast<size_t>(y) * width_ + x) * pixelBytes_;
}

uint32_t* nxSoftFrame::ZAt(const int x, const int y) {
  if (x < 0 || y < 0 || x >= width_ || y >= height_) return nullptr;
  depthClear_ = false;
  return zbuffer_.get() + static_cast<size_t>(y) * width_ + x;
}

void nxSoftFrame::ClearDepth() {
  if (depthClear_ || !zbuffer_) return;
  const size_t count = static_cast<size_t>(width_) * height_;
  std::fill(zbuffer_.get(), zbuffer_.get() + count, 0u);
  depthClear_ = true;
}

uint32_t nxSoftFrame::ReadPixel(const int x, const int y) const {
  if (x < 0 || y < 0 || x >= width_ || y >= height_) return 0;
  const size_t i = static_cast<size_t>(y) * width_ + x;
  return pixelBytes_ == 1 ? Pixels()[i] : pixels_[i];
}

void nxSoftFrame::SetClip(const int minX, const int minY, const int maxX, const int maxY) {
  clipX0_ = std::clamp(minX, 0, width_);
  clipY0_ = std::clamp(minY, 0, height_);
  clipX1_ = std::clamp(maxX, clipX0_, width_);
  clipY1_ = std::clamp(maxY, clipY0_, height_);
}

void nxSoftFrame::GetClip(int& minX, int& minY, int& maxX, int& maxY) const {
  minX = clipX0_;
  minY = clipY0_;
  maxX = clipX1_;
  maxY = clipY1_;
}

template <class T>
void nxSoftFrame::FillRectT(const int x0, const int y0, const int x1, const int y1,
                            const T colour) {
  for (int y = y0; y < y1; ++y) {
    T* row = Base<T>() + static_cast<size_t>(y) * width_;
    std::fill(row + x0, row + x1, colour);
  }
}

void nxSoftFrame::Clear(const uint32_t colour) {
  if (pixelBytes_ == 1) FillRectT<uint8_t>(0, 0, width_, height_, static_cast<uint8_t>(colour));
  else FillRectT<uint32_t>(0, 0, width_, height_, colour);
}

void nxSoftFrame::FillRect(const int x, const int y, const int w, const int h,
                           const uint32_t colour) {
  if (w <= 0 || h <= 0) return;
  // 64-bit ends: x + w may not fit an int.
  const int x0 = static_cast<int>(std::max<int64_t>(x, clipX0_));
  const int y0 = static_cast<int>(std::max<int64_t>(y, clipY0_));
  const int x1 = static_cast<int>(std::min<int64_t>(int64_t(x) + w, clipX1_));
  const int y1 = static_cast<int>(std::min<int64_t>(int64_t(y) + h, clipY1_));
  if (x0 >= x1 || y0 >= y1) return;
  if (pixelBytes_ == 1) FillRectT<uint8_t>(x0, y0, x1, y1, static_cast<uint8_t>(colour));
  else FillRectT<uint32_t>(x0, y0, x1, y1, colour);
}

void nxSoftFrame::PutPixel(const int x, const int y, const uint32_t colour) {
  if (x < clipX0_ || y < clipY0_ || x >= clipX1_ || y >= clipY1_) return;
  const size_t i = static_cast<size_t>(y) * width_ + x;
  if (pixelBytes_ == 1) Pixels()[i] = static_cast<uint8_t>(colour);
  else pixels_[i] = colour;
}

template <class T>
void nxSoftFrame::LineT(int x0, int y0, const int x1, const int y1, const T colour) {
  T* base = Base<T>();
  const int dx = std::abs(x1 - x0), sx = x0 < x1 ? 1 : -1;
  const int dy = -std::abs(y1 - y0), sy = y0 < y1 ? 1 : -1;
  int err = dx + dy;
  for (;;) {
    base[static_cast<size_t>(y0) * width_ + x0] = colour;
    if (x0 == x1 && y0 == y1) break;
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
  if (clipX0_ >= clipX1_ || clipY0_ >= clipY1_) return;
  // Pixel centres sit on whole coordinates, so the last drawable one is max - 1.
  if (!nxClipLine(x1, y1, x2, y2, static_cast<float>(clipX0_), static_cast<float>(clipY0_),
                  static_cast<float>(clipX1_ - 1), static_cast<float>(clipY1_ - 1)))
    return;
  const int ax = std::clamp(static_cast<int>(std::lround(x1)), clipX0_, clipX1_ - 1);
  const int ay = std::clamp(static_cast<int>(std::lround(y1)), clipY0_, clipY1_ - 1);
  const int bx = std::clamp(static_cast<int>(std::lround(x2)), clipX0_, clipX1_ - 1);
  const int by = std::clamp(static_cast<int>(std::lround(y2)), clipY0_, clipY1_ - 1);
  if (pixelBytes_ == 1) LineT<uint8_t>(ax, ay, bx, by, static_cast<uint8_t>(colour));
  else LineT<uint32_t>(ax, ay, bx, by, colour);
}

template <class T>
void nxSoftFrame::BlitT(const nxSoftImage& image, const int sx, const int sy, const int sw,
                        const int sh, const int tx, const int ty, const int tw, const int th) {
  const int x0 = static_cast<int>(std::max<int64_t>(sx, clipX0_));
  const int y0 = static_cast<int>(std::max<int64_t>(sy, clipY0_));
  const int x1 = static_cast<int>(std::min<int64_t>(int64_t(sx) + sw, clipX1_));
  const int y1 = static_cast<int>(std::min<int64_t>(int64_t(sy) + sh, clipY1_));
  if (x0 >= x1 || y0 >= y1) return;
  const T* src = static_cast<const T*>(image.pixels);
  T* dst = Base<T>();
  for (int y = y0; y < y1; ++y) {
    const int64_t v = ty + (int64_t(y) - sy) * th / sh;
    if (v < 0 || v >= image.height) continue;
    const size_t srcRow = static_cast<size_t>(v) * image.width;
    T* row = dst + static_cast<size_t>(y) * width_;
    for (int x = x0; x < x1; ++x) {
      const int64_t u = tx + (int64_t(x) - sx) * tw / sw;
      if (u < 0 || u >= image.width) continue;
      const size_t i = srcRow + static_cast<size_t>(u);
      if (image.transparent && image.transparent[i]) continue;
      row[x] = src[i];
    }
  }
}

void nxSoftFrame::Blit(const nxSoftImage& image, const int sx, const int sy, const int sw,
                       const int sh, const int tx, const int ty, const int tw, const int th) {
  if (!image.pixels || image.width <= 0 || image.height <= 0) return;
  if (sw <= 0 || sh <= 0 || tw <= 0 || th <= 0) return;
  if (pixelBytes_ == 1) BlitT<uint8_t>(image, sx, sy, sw, sh, tx, ty, tw, th);
  else BlitT<uint32_t>(image, sx, sy, sw, sh, tx, ty, tw, th);
}

template <class T>
void nxSoftFrame::MaskT(const uint8_t* mask, const int w, const int h, const int x, const int y,
                        const T colour) {
  const int x0 = std::max(x, clipX0_), y0 = std::max(y, clipY0_);
  const int x1 = static_cast<int>(std::min<int64_t>(int64_t(x) + w, clipX1_));
  const int y1 = static_cast<int>(std::min<int64_t>(int64_t(y) + h, clipY1_));
  if (x0 >= x1 || y0 >= y1) return;
  T* dst = Base<T>();
  for (int py = y0; py < y1; ++py) {
    const uint8_t* m = mask + static_cast<size_t>(py - y) * w + (x0 - x);
    T* row = dst + static_cast<size_t>(py) * width_;
    for (int px = x0; px < x1; ++px, ++m)
      if (*m) row[px] = colour;
  }
}

void nxSoftFrame::DrawMask(const uint8_t* mask, const int w, const int h, const int x, const int y,
                           const uint32_t colour) {
  if (!mask || w <= 0 || h <= 0) return;
  if (pixelBytes_ == 1) MaskT<uint8_t>(mask, w, h, x, y, static_cast<uint8_t>(colour));
  else MaskT<uint32_t>(mask, w, h, x, y, colour);
}

nxSoftArea* nxSoftFrame::SaveArea(const int x, const int y, const int w, const int h) const {
  nxSoftArea* area = new nxSoftArea();
  const int x0 = std::clamp(x, 0, width_), y0 = std::clamp(y, 0, height_);
  const int x1 = static_cast<int>(std::clamp<int64_t>(int64_t(x) + std::max(w, 0), x0, width_));
  const int y1 = static_cast<int>(std::clamp<int64_t>(int64_t(y) + std::max(h, 0), y0, height_));
  area->x = x0;
  area->y = y0;
  area->w = x1 - x0;
  area->h = y1 - y0;
  area->pixelBytes = pixelBytes_;
  const size_t rowBytes = static_cast<size_t>(area->w) * pixelBytes_;
  area->pixels = new uint8_t[rowBytes * area->h + 1];
  for (int row = 0; row < area->h; ++row)
    std::memcpy(area->pixels + row * rowBytes,
                Pixels() + (static_cast<size_t>(y0 + row) * width_ + x0) * pixelBytes_, rowBytes);
  return area;
}

void nxSoftFrame::RestoreArea(const nxSoftArea& area) {
  // An area saved before the frame changed size or depth may no longer fit.
  if (area.pixelBytes != pixelBytes_ || area.x < 0 || area.y < 0 || area.w <= 0 || area.h <= 0)
    return;
  if (area.x + area.w > width_ || area.y + area.h > height_) return;
  const size_t rowBytes = static_cast<size_t>(area.w) * pixelBytes_;
  for (int row = 0; row < area.h; ++row)
    std::memcpy(Pixels() + (static_cast<size_t>(area.y + row) * width_ + area.x) * pixelBytes_,
                area.pixels + row * rowBytes, rowBytes);
}

void nxSoftFrame::FreeArea(nxSoftArea* area) {
  if (!area) return;
  delete[] area->pixels;
  delete area;
}
