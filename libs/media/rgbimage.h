// The one in-memory image type: 32-bit RGBA pixels, reference counted, with the image
// interface that the texture manager of the graphics plug-in reads.
#ifndef NX_MEDIA_RGBIMAGE_H
#define NX_MEDIA_RGBIMAGE_H

#include <cstdint>

#include "system/iface/imageiface.h"

class nxRGBImage;

// Status bits of an image made by a loader.
enum {
  kImageWrongFormat = 1,  // not this loader's format: the loader gives the image up
  kImageCorrupt = 2       // this format, but damaged: the caller reports and drops it
};

// Largest pixel count (spare row and column included) that SetSize allocates by default: 512 MB
// of pixels.
constexpr int64_t kImageMaxPixels = int64_t(1) << 27;
// Most pixels a compressed image may declare for each byte of its file. No encoder gets near it:
// a GIF code of 12 bits stands for at most 4096 pixels, and a Huffman-coded JPEG spends at
// least a bit on each 8 x 8 block (a flat grey 4:2:0 picture needs a byte for some 170 pixels,
// a progressive grey one for some 500). A file declaring more holds too little for its size:
// the GIF and JPEG readers refuse it before the canvas is made, so that their time follows
// the bytes read rather than the size declared.
constexpr int64_t kImageMaxPixelsPerByte = 4096;

// The image interface embedded in every nxRGBImage; its operations act on the owning image.
class nxRGBImageInterface : public nxImageInterface {
 public:
  nxResult QueryInterface(const nxIID& iid, void** out) override;
  uint32_t AddRef() override;
  uint32_t Release() override;
  nxResult GetImageData(nxRGBPixel** out) override;
  nxResult GetWidth(int* out) override;
  nxResult GetHeight(int* out) override;
  nxResult GetSize(int* out) override;
  nxResult MipMap(int step, const nxFilter3x3* filter1, const nxFilter5x5* filter2,
                  nxImageInterface** out) override;
  nxResult PointSampledMipMap(int step, nxImageInterface** out) override;

 private:
  nxRGBImage* Owner();
};

class nxRGBImage {
 public:
  nxRGBImage();
  virtual ~nxRGBImage();
  virtual const char* GetStatusText() const;
  virtual const nxInterfaceEntry* GetInterfaceTable() const;
  virtual nxResult QueryInterface(const nxIID& iid, void** out);
  virtual uint32_t AddRef();
  virtual uint32_t Release();

  nxRGBImage(const nxRGBImage&) = delete;
  nxRGBImage& operator=(const nxRGBImage&) = delete;

  // Sizes the image and clears every pixel to zero; the buffer holds (width + 1) * (height + 1)
  // pixels. Refuses negative sizes and sizes beyond the image's pixel limit (and when memory
  // runs out); the image is then left without pixels and with width and height 0.
  [[nodiscard]] bool SetSize(int width, int height);
  // As SetSize, but only the spare pixels after the rows are cleared: for decoders that write
  // every pixel, or drop the image when they cannot.
  [[nodiscard]] bool SetSizeUncleared(int width, int height);

  // The most pixels (spare row and column included) that SetSize allocates; kImageMaxPixels
  // unless a loader was given a lower limit.
  int64_t GetMaxPixels() const { return maxPixels; }
  void SetMaxPixels(int64_t pixels) { maxPixels = pixels; }

  int GetWidth() const { return width; }
  int GetHeight() const { return height; }
  nxRGBPixel* GetImageData() const { return image; }
  int32_t GetStatus() const { return status; }
  void SetStatus(int32_t s) { status = s; }
  int32_t GetRefCount() const { return refCount; }
  nxImageInterface* GetImageInterface() { return &imageInterface; }

  // Filtered colour of pixel (x, y) of a width x height buffer, the image wrapping around at
  // its edges. The results are not clamped: callers keep the low 8 bits.
  static void Filter3x3(const nxFilter3x3* filter, const nxRGBPixel* pixels, int x, int y,
                        int width, int height, int* red, int* green, int* blue);
  static void Filter5x5(const nxFilter5x5* filter, const nxRGBPixel* pixels, int x, int y,
                        int width, int height, int* red, int* green, int* blue);

  // Reduced and filtered copies: new plain images with reference count 0, or null when the
  // copy cannot be allocated.
  nxRGBImage* MipMap(int step, const nxFilter3x3* filter1, const nxFilter5x5* filter2) const;
  nxRGBImage* PointSampledMipMap(int step) const;
  nxRGBImage* FilteredCopy(const nxFilter3x3* filter) const;

  // Byte offset of the embedded interface, for the interface map.
  static size_t InterfaceOffset();

 protected:
  int32_t width;
  int32_t height;
  nxRGBPixel* image;
  int32_t status;
  int32_t refCount;
  nxRGBImageInterface imageInterface;
  int64_t maxPixels = kImageMaxPixels;

 private:
  [[nodiscard]] bool Allocate(int width, int height, bool clear);
  nxRGBImage* MipMapStep1(const nxFilter3x3* filter) const;
  nxRGBImage* MipMapStep2(const nxFilter5x5* filter) const;
};

#endif
