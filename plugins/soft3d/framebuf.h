// The software driver's frame: pixels, depth values and the clipped 2D primitives that
// draw into them.
#ifndef NX_SOFT3D_FRAMEBUF_H
#define NX_SOFT3D_FRAMEBUF_H

#include <cstdint>
#include <cstddef>
#include <memory>

#include "raster/target.h"
#include "system/iface/driver2d.h"

// A saved screen area; its rectangle is the part of the requested one that lies on the frame.
struct nxSoftArea : nxDriverArea {
  std::unique_ptr<uint8_t[]> pixels;  // w * h pixels of the frame's size, rows without gaps
  int32_t pixelBytes;
};

// A picture in the frame's pixel format that Blit copies from.
struct nxSoftImage {
  const void* pixels = nullptr;  // width * height pixels (1 or 4 bytes, as the frame's)
  int width = 0, height = 0;
  const uint8_t* transparent = nullptr;  // one flag per pixel (non-zero: skip), or null
};

// A row piece of a one-colour picture: len pixels from (x, y), counted from its top left.
struct nxSoftRun {
  int16_t x, y, len;
};

// Cohen-Sutherland clipping of a segment to [minX, maxX] x [minY, maxY]; false when
// nothing of it is left.
bool nxClipLine(float& x1, float& y1, float& x2, float& y2, float minX, float minY, float maxX,
                float maxY);

class nxSoftFrame {
 public:
  // Pixels are one byte (palette index) or four (0x00RRGGBB). Colours handed to the
  // primitives are in the same form. Pixels and depths start at 0. False for sizes outside
  // 1..16384 or other depths, and when memory runs out (the frame is then empty).
  bool Allocate(int width, int height, int pixelBytes);

  int Width() const { return width; }
  int Height() const { return height; }
  int PixelBytes() const { return pixelBytes; }
  // Rows of exactly Width() pixels, row 0 on top.
  uint8_t* Pixels() { return reinterpret_cast<uint8_t*>(pixels.Get()); }
  const uint8_t* Pixels() const { return reinterpret_cast<const uint8_t*>(pixels.Get()); }
  // Null outside the frame.
  uint8_t* PixelAt(int x, int y);
  // One inverse depth per pixel (24 fraction bits), laid out like the pixels. Null outside
  // the frame; whoever is handed a depth may read and write its row, in this frame and later.
  uint32_t* ZAt(int x, int y);
  // Every depth to 0 (infinitely far). Rows are cleared as they are first drawn on or read.
  void ClearDepth();
  // The depths for the rasterizer, which prepares each row's columns through DepthRows()
  // before it touches them.
  uint32_t* DepthBase() { return zbuffer.Get(); }
  nxDepthRows* DepthRows() { return &depthRows; }
  uint32_t ReadPixel(int x, int y) const;

  // Clip rectangle, maximum exclusive, always inside the frame.
  void SetClip(int minX, int minY, int maxX, int maxY);
  void GetClip(int& minX, int& minY, int& maxX, int& maxY) const;

  // Changes with every new buffer, size, pixel format or clip rectangle, and when the depth
  // values are cleared; never 0.
  uint64_t Version() const { return version; }

  void Clear(uint32_t colour);  // the whole frame, whatever the clip
  void FillRect(int x, int y, int w, int h, uint32_t colour);
  void PutPixel(int x, int y, uint32_t colour);
  void DrawLine(float x1, float y1, float x2, float y2, uint32_t colour);
  // Scales the source rectangle (tx, ty, tw, th) of the image onto the screen rectangle
  // (sx, sy, sw, sh); source pixels outside the image and transparent ones are skipped.
  void Blit(const nxSoftImage& image, int sx, int sy, int sw, int sh, int tx, int ty, int tw,
            int th);
  // A one-colour picture given as its runs, its top left at (x, y).
  void DrawRuns(const nxSoftRun* runs, int count, int x, int y, uint32_t colour);
  // Whether the rectangle of w x h pixels from (x, y) lies wholly inside the clip rectangle.
  bool ClipHolds(const int64_t x, const int64_t y, const int w, const int h) const {
    return x >= clipX0 && y >= clipY0 && x + w <= clipX1 && y + h <= clipY1;
  }
  // A one-colour picture given as the offsets of its pixels from its top left (x, y) in rows of
  // Width() pixels, which the clip rectangle holds whole (ClipHolds).
  void DrawPixels(const uint32_t* offsets, int count, int x, int y, uint32_t colour);

  // The caller owns the area (the driver interface hands it out) and frees it with FreeArea.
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
  void RunsT(const nxSoftRun* runs, int count, int x, int y, T colour);
  template <class T>
  void PixelsT(const uint32_t* offsets, int count, int x, int y, T colour);

  int width = 0, height = 0, pixelBytes = 1;
  int clipX0 = 0, clipY0 = 0, clipX1 = 0, clipY1 = 0;
  uint64_t version = 1;
  template <class T>
  T* Base() {
    return reinterpret_cast<T*>(pixels.Get());
  }

  // Zeroed 32-bit words from the system, on huge pages where they are offered: each 4 KB
  // page of a fresh buffer costs a fault when first written, and a frame has hundreds.
  class Words {
   public:
    Words() = default;
    ~Words() { Reset(); }
    Words(const Words&) = delete;
    Words& operator=(const Words&) = delete;
    bool Allocate(size_t count);
    void Reset();
    uint32_t* Get() const { return words; }
    explicit operator bool() const { return words != nullptr; }
    uint32_t& operator[](size_t i) const { return words[i]; }

   private:
    uint32_t* words = nullptr;
    size_t mapped = 0;  // bytes mapped for them, 0 when they came from calloc
  };
  // 32-bit words, so 4-byte pixels are read as what they are.
  Words pixels;
  Words zbuffer;
  nxDepthRows depthRows;
};

#endif
