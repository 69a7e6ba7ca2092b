// Registered textures and the texture manager: the images kept in the frame's pixel
// format, and at 8 bits the palette they share.
#ifndef NX_SOFT3D_TEXTURE_H
#define NX_SOFT3D_TEXTURE_H

#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

#include "framebuf.h"
#include "quantize.h"
#include "system/iface/drivertexture.h"
#include "system/iface/texturemanager.h"

class nxSystemInterface;
class nxSoftTextureManager;

// Lives as long as its manager; references only count (the manager frees it).
class nxSoftTexture final : public nxDriverTexture {
 public:
  nxSoftTexture(nxSoftTextureManager* manager, std::vector<uint8_t> rgba, int width, int height,
                bool for3D, bool for2D);

  nxResult QueryInterface(const nxIID& iid, void** out) override;
  uint32_t AddRef() override;
  uint32_t Release() override;
  // A negative component removes the transparent colour.
  nxResult SetTransparent(int red, int green, int blue) override;
  nxResult GetTransparent(bool* transparent) override;
  nxResult GetMeanColor(float* red, float* green, float* blue) override;

  int Width() const { return width_; }
  int Height() const { return height_; }
  bool For3D() const { return for3D_; }
  bool For2D() const { return for2D_; }
  const uint8_t* Rgba() const { return rgba_.data(); }
  // A texture of an earlier round of registrations: still drawn, but its colours no longer
  // shape the palette.
  bool Retired() const { return retired_; }
  void Retire() { retired_ = true; }
  // One flag per pixel (non-zero: the transparent colour), or null without one.
  const uint8_t* TransparentMask() const { return hasTransparent_ ? mask_.data() : nullptr; }
  // The pixels in the frame's format as of the last Convert.
  nxSoftImage FrameImage() const;
  // Builds the frame-format copy: palette indices at 1 byte, 0x00RRGGBB at 4.
  void Convert(int pixelBytes);

 private:
  void Measure();

  nxSoftTextureManager* manager_;
  std::vector<uint8_t> rgba_;
  std::vector<uint8_t> mask_;
  std::vector<uint8_t> indexed_;
  std::vector<uint32_t> packed_;
  int width_, height_;
  bool for3D_, for2D_;
  bool hasTransparent_ = false;
  bool retired_ = false;
  int transparent_[3] = {0, 0, 0};
  float mean_[3] = {0, 0, 0};
  int pixelBytes_ = 0;
  uint32_t refs_ = 1;
};

class nxSoftTextureManager : public nxTextureManager {
 public:
  // References go to owner, which holds the manager.
  nxSoftTextureManager(nxBase* owner, nxSystemInterface* system);
  ~nxSoftTextureManager();

  nxResult QueryInterface(const nxIID& iid, void** out) override;
  uint32_t AddRef() override;
  uint32_t Release() override;
  // Starts a new round of registrations (a world's textures) with no colour reserved: what a
  // round reserves holds for the palettes of that round only.
  nxResult Initialize() override;
  nxResult Prepare() override;
  nxResult RegisterTexture(nxImageInterface* image, nxDriverTexture** texture, bool for3D,
                           bool for2D) override;
  nxResult PrepareDone() override;
  nxResult ReserveColor(int red, int green, int blue) override;
  nxResult AllocPalette() override;
  nxResult FindRGB(int red, int green, int blue, int* color) override;
  nxResult GetLightmapNice(bool* nice) override;
  nxResult SetVerbose(bool verbose) override;

  // 1 (palette) or 4 (true colour); every texture is converted again.
  void SetPixelBytes(int bytes);
  int PixelBytes() const { return pixelBytes_; }
  // Null in true colour.
  nxPaletteEntry* Palette() { return pixelBytes_ == 1 ? palette_ : nullptr; }
  // Palette index nearest to the colour (remembered until the palette changes).
  uint8_t NearestIndex(int red, int green, int blue);
  bool Owns(const nxDriverTexture* texture) const;
  int TextureCount() const { return static_cast<int>(textures_.size()); }
  void Dump() const;

 private:
  void Print(int type, const char* text) const;

  nxBase* owner_;
  nxSystemInterface* system_;
  std::vector<std::unique_ptr<nxSoftTexture>> textures_;
  std::vector<nxRGB> reserved_;
  nxPaletteEntry palette_[256];
  std::unordered_map<uint32_t, uint8_t> nearest_;
  int pixelBytes_ = 1;
  bool verbose_ = false;
};

#endif
