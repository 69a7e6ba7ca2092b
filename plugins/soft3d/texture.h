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
#include "raster/target.h"
#include "system/iface/drivertexture.h"
#include "util/messagetype.h"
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

  int Width() const { return width; }
  int Height() const { return height; }
  bool For3D() const { return for3D; }
  bool For2D() const { return for2D; }
  const uint8_t* Rgba() const { return rgba.data(); }
  // A texture of an earlier round of registrations: still drawn, but its colours no longer
  // shape the palette.
  bool Retired() const { return retired; }
  void Retire() { retired = true; }
  // One flag per pixel (non-zero: the transparent colour), or null without one.
  const uint8_t* TransparentMask() const { return hasTransparent ? mask.data() : nullptr; }
  // The pixels in the frame's format as of the last Convert.
  nxSoftImage FrameImage() const;
  // Builds the frame-format copy: palette indices at 1 byte, 0x00RRGGBB at 4.
  void Convert(int pixelBytes);

 private:
  void Measure();

  nxSoftTextureManager* manager;
  std::vector<uint8_t> rgba;
  std::vector<uint8_t> mask;
  std::vector<uint8_t> indexed;
  std::vector<uint32_t> packed;
  int width, height;
  bool for3D, for2D;
  bool hasTransparent = false;
  bool retired = false;
  int transparent[3] = {0, 0, 0};
  float mean[3] = {0, 0, 0};
  int pixelBytes = 0;
  uint32_t refs = 1;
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
  int PixelBytes() const { return pixelBytes; }
  // Null in true colour.
  nxPaletteEntry* Palette() { return pixelBytes == 1 ? palette : nullptr; }
  // The palette as handed to a program, which may change its entries in place from then on.
  nxPaletteEntry* WritablePalette() {
    handedOut = true;
    return Palette();
  }
  // A number that changes whenever the palette may have changed: a new palette or pixel
  // format. From the moment the palette is handed out to the next frame's start it is 0 (the
  // palette may change at any time), and the next frame takes the palette as it is then under
  // a new number. A frame after one where nobody held the palette keeps the number, so that
  // the rasterizer compares nothing.
  uint64_t PaletteVersion() const { return handedOut ? 0 : paletteVersion; }
  void BeginFrame() {
    if (handedOut) ++paletteVersion;
    handedOut = false;
  }
  // Where the rasterizer counts the colours of the surfaces it lights at 8 bits; null in true
  // colour.
  nxRasterLitColours* LitColours() { return pixelBytes == 1 ? &litColours : nullptr; }
  // At a frame's start: when lit surfaces have shown colours that the palette serves
  // noticeably worse than those it was chosen for (a room under a tinted light), the entries
  // that nobody has been handed are chosen again with those colours among the textures'.
  void FollowLitColours();
  // Palette index nearest to the colour (remembered until the palette changes).
  uint8_t NearestIndex(int red, int green, int blue);
  bool Owns(const nxDriverTexture* texture) const;
  int TextureCount() const { return static_cast<int>(textures.size()); }
  void Dump() const;

 private:
  void Print(nxMessageType type, const char* text) const;
  // Fills the palette from the textures, the lit colours counted so far and the fixed colours;
  // with keepHanded, the entries FindRGB has named keep their index and colour.
  void ChoosePalette(bool keepHanded);
  // Mean error per channel of the counted lit colours in the palette; far, when given, receives
  // the share of them that the palette shows visibly off (another shade or hue).
  double LitError(double* far = nullptr);

  nxBase* owner;
  nxSystemInterface* system;
  std::vector<std::unique_ptr<nxSoftTexture>> textures;
  std::vector<nxRGB> reserved;
  nxPaletteEntry palette[256];
  uint64_t paletteVersion = 1;
  bool handedOut = false;
  std::unordered_map<uint32_t, uint8_t> nearest;
  nxRasterLitColours litColours;
  // Per 5-5-5 colour: the error of its nearest entry, or -1 not yet measured in this palette.
  std::vector<int16_t> litError = std::vector<int16_t>(32768, -1);
  // Per 5-5-5 colour, as measured with litError: how far off its entry shows it (nxColourOffError).
  std::vector<int16_t> hueError = std::vector<int16_t>(32768, 0);
  // LitError and its far share when the palette was last chosen.
  double chosenError = 0, chosenFar = 0;
  // Entries FindRGB has named since the palette was allocated: callers keep those indices.
  bool handed[256] = {};
  int pixelBytes = 1;
  bool verbose = false;
};

#endif
