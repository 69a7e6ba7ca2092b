// The software driver's frame: pixels, depth values and the clipped 2D primitives that
// draw into them.
#ifndef NX_SOFT3D_FRAMEBUF_H
#define NX_SOFT3D_FRAMEBUF_H

#include <cstdint>
#include <vector>

#include "system/iface/driver2d.h"

// A saved screen area; its rectangle is the part of the requested one that lies on the frame.
struct nxSoftArea : nxDriverArea {
  uint8_t* pixels;  // w * h pixels of the frame's size, rows without gaps
  int32_t pixelBytes;
};

// A picture in the frame's pixel format that Blit copies from.
struct nxSoftImage {
  const void* pixels = nullptr;  // width * height pixels (1 or 4 bytes, as the frame's)
  int width = 0, height = 0;
  const uint8_t* transparent = nullptr;  // one flag per pixel (non-zero: skip), or null
};

// Cohen-Sutherland clipping of a segment to [minX, maxX] x [minY, maxY]; false when
// nothing of it is left.
bool nxClipLine(float& x1, float& y1, float& x2, float& y2, float minX, float minY, float maxX,
                float maxY);

class nxSoftFrame {
 public:
  // Pixels are one byte (palette index) or four (0x00RRGGBB). Colours handed to the
  // primitives are in the same form. False for sizes outside 1..16384 or other depths.
  bool Allocate(int width, int height, int pixelBytes);

  int Width() const { return width_; }
  int Height() const { return height_; }
  int PixelBytes() const { return pixelBytes_; }
  // Rows of exactly Width() pixels, row 0 on top.
  uint8_t* Pixels() { return reinterpret_cast<uint8_t*>(pixels_.data()); }
  const uint8_t* Pixels() const { return reinterpret_cast<const uint8_t*>(pixels_.data()); }
  // Null outside the frame.
  uint8_t* PixelAt(int x, int y);
  // One inverse depth per pixel (24 fraction bits), laid out like the pixels.
  uint32_t* ZAt(int x, int y);
  uint32_t ReadPixel(int x, int y) const;

  // Clip rectangle, maximum exclusive, always inside the frame.
  void SetClip(int minX, int minY, int maxX, int maxY);
  void GetClip(int& minX, int& minY, int& maxX, int& maxY) const;

  void Clear(uint32_t colour);  // the whole frame, whatever the clip
  void FillRect(int x, int y, int w, int h, uint32_t colour);
  void PutPixel(int x, int y, uint32_t colour);
  void DrawLine(float x1, float y1, float x2, float y2, uint32_t colour);
  // Scales the source rectangle (tx, ty, tw, th) of the image onto the screen rectangle
  // (sx, sy, sw, sh); source pixels outside the image and transparent ones are skipped.
  void Blit(const nxSoftImage& image, int sx, int sy, int sw, int sh, int tx, int ty, int tw,
            int th);
  // A coverage mask of w * h bytes (non-zero = set) drawn at (x, y) in one colour.
  void DrawMask(const uint8_t* mask, int w, int h, int x, int y, uint32_t colour);

  nxSoftArea* SaveArea(int x, int y, int w, int h) const;
  void RestoreArea(const nxSoftArea& area);
  static void FreeArea(nxSoftArea* area);

 private:
  template <class T>
  void FillRectT(int x0, int y0, int x1, int y1, T colour);
  template <class T>
  void LineT(int x0, int y0, int x1, int y1, T colour);
  template <class T>
  void BlitT(const nxSoftImage& image, int sx, int sy, int sw, int sh, int tx, int ty, int tw,
             int th);
  template <class T>
  void MaskT(const uint8_t* mask, int w, int h, int x, int y, T colour);

  int width_ = 0, height_ = 0, pixelBytes_ = 1;
  int clipX0_ = 0, clipY0_ = 0, clipX1_ = 0, clipY1_ = 0;
  template <class T>
  T* Base() {
    return reinterpret_cast<T*>(pixels_.data());
  }

  std::vector<uint32_t> pixels_;  // 32-bit words, so 4-byte pixels are read as what they are
  std::vector<uint32_t> zbuffer_;
};

#endif
