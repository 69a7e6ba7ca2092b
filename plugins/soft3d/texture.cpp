#include "texture.h"

#include <algorithm>
#include <cstdlib>
#include <iterator>
#include <cstdio>

#include "system/iface/imageiface.h"
#include "system/iface/systeminterface.h"

namespace {

// Larger images are refused rather than risking an overflowing pixel count.
const int kMaxTextureSide = 8192;

// Mean error per channel of lit colours below which the palette is not chosen again.
const double kLitErrorFloor = 2.0;

// Summed channel error of a lit colour beyond which the palette shows it visibly off, and the
// share of lit colours so served that has the palette chosen again (when that share has at least
// doubled since the last choice): a room with a light of its own, seen for the first time, may
// move the mean error little, yet all of it would show in the wrong hue.
const int kFarError = 30;
const double kFarShare = 0.003;

}  // namespace

nxSoftTexture::nxSoftTexture(nxSoftTextureManager* textureManager, std::vector<uint8_t> rgbaPixels,
                             const int pixelWidth, const int pixelHeight, const bool use3D,
                             const bool use2D)
    : manager(textureManager),
      rgba(std::move(rgbaPixels)),
      width(pixelWidth),
      height(pixelHeight),
      for3D(use3D),
      for2D(use2D) {
  Measure();
}

nxResult nxSoftTexture::QueryInterface(const nxIID& iid, void** out) {
  if (!out) return kEFail;
  *out = nullptr;
  if (iid != IID_nxBase) return kENointerface;
  AddRef();
  *out = static_cast<nxBase*>(this);
  return kOk;
}

uint32_t nxSoftTexture::AddRef() { return ++refs; }

uint32_t nxSoftTexture::Release() {
  if (refs > 1) --refs;
  return refs;
}

nxResult nxSoftTexture::SetTransparent(const int red, const int green, const int blue) {
  const bool on = red >= 0 && green >= 0 && blue >= 0;
  if (on == hasTransparent &&
      (!on || (transparent[0] == red && transparent[1] == green && transparent[2] == blue)))
    return kOk;
  hasTransparent = on;
  if (on) {
    transparent[0] = std::min(red, 255);
    transparent[1] = std::min(green, 255);
    transparent[2] = std::min(blue, 255);
  }
  Measure();
  return kOk;
}

nxResult nxSoftTexture::GetTransparent(bool* answer) {
  if (!answer) return kEFail;
  *answer = hasTransparent;
  return kOk;
}

nxResult nxSoftTexture::GetMeanColor(float* red, float* green, float* blue) {
  if (red) *red = mean[0];
  if (green) *green = mean[1];
  if (blue) *blue = mean[2];
  return kOk;
}

void nxSoftTexture::Measure() {
  const size_t count = static_cast<size_t>(width) * height;
  mask.assign(hasTransparent ? count : 0, 0);
  uint64_t sum[3] = {0, 0, 0}, all[3] = {0, 0, 0};
  size_t kept = 0;
  for (size_t i = 0; i < count; ++i) {
    const uint8_t* p = &rgba[i * 4];
    for (int c = 0; c < 3; ++c) all[c] += p[c];
    if (hasTransparent && p[0] == transparent[0] && p[1] == transparent[1] &&
        p[2] == transparent[2]) {
      mask[i] = 1;
      continue;
    }
    for (int c = 0; c < 3; ++c) sum[c] += p[c];
    ++kept;
  }
  // The see-through pixels show nothing of the texture, so they do not colour its mean;
  // a texture that is all see-through falls back to every pixel.
  const uint64_t* used = kept ? sum : all;
  const double n = static_cast<double>(kept ? kept : count) * 255.0;
  for (int c = 0; c < 3; ++c) mean[c] = n > 0 ? static_cast<float>(used[c] / n) : 0.0f;
}

void nxSoftTexture::Convert(const int newPixelBytes) {
  pixelBytes = newPixelBytes;
  const size_t count = static_cast<size_t>(width) * height;
  if (newPixelBytes == 1) {
    packed.clear();
    packed.shrink_to_fit();
    indexed.resize(count);
    for (size_t i = 0; i < count; ++i) {
      const uint8_t* p = &rgba[i * 4];
      indexed[i] = manager->NearestIndex(p[0], p[1], p[2]);
    }
  } else {
    indexed.clear();
    indexed.shrink_to_fit();
    packed.resize(count);
    for (size_t i = 0; i < count; ++i) {
      const uint8_t* p = &rgba[i * 4];
      packed[i] = (uint32_t(p[0]) << 16) | (uint32_t(p[1]) << 8) | p[2];
    }
  }
}

nxSoftImage nxSoftTexture::FrameImage() const {
  nxSoftImage image;
  image.pixels = pixelBytes == 1 ? static_cast<const void*>(indexed.data())
                                 : static_cast<const void*>(packed.data());
  if (pixelBytes == 0) image.pixels = nullptr;
  image.width = width;
  image.height = height;
  image.transparent = TransparentMask();
  return image;
}

nxSoftTextureManager::nxSoftTextureManager(nxBase* ownerObject, nxSystemInterface* systemInterface)
    : owner(ownerObject), system(systemInterface) {
  nxPaletteQuantizer().Build(std::vector<nxRGB>{{0, 0, 0}}, palette);
}

nxSoftTextureManager::~nxSoftTextureManager() = default;

nxResult nxSoftTextureManager::QueryInterface(const nxIID& iid, void** out) {
  if (!out) return kEFail;
  *out = nullptr;
  if (iid != IID_nxBase) return kENointerface;
  AddRef();
  *out = static_cast<nxBase*>(this);
  return kOk;
}

uint32_t nxSoftTextureManager::AddRef() { return owner->AddRef(); }
uint32_t nxSoftTextureManager::Release() { return owner->Release(); }

nxResult nxSoftTextureManager::Initialize() {
  // A new world's light makes other colours.
  std::fill(litColours.counts.begin(), litColours.counts.end(), 0);
  litColours.fresh = 0;
  chosenError = chosenFar = 0;
  // Handles of earlier rounds may still be held, so the textures themselves stay.
  for (const auto& t : textures) t->Retire();
  // Colours are reserved for one round: a palette asked for before the textures of a world
  // (a program's start-up palette) must not take the entries that the world's textures need.
  reserved.clear();
  return kOk;
}

nxResult nxSoftTextureManager::Prepare() { return kOk; }
nxResult nxSoftTextureManager::PrepareDone() { return kOk; }

nxResult nxSoftTextureManager::RegisterTexture(nxImageInterface* image, nxDriverTexture** texture,
                                               const bool for3D, const bool for2D) {
  if (!texture) return kEFail;
  *texture = nullptr;
  if (!image) return kEFail;
  nxRGBPixel* data = nullptr;
  int width = 0, height = 0;
  if (nxFailed(image->GetImageData(&data)) || nxFailed(image->GetWidth(&width)) ||
      nxFailed(image->GetHeight(&height)) || !data || width < 1 || height < 1 ||
      width > kMaxTextureSide || height > kMaxTextureSide) {
    char text[128];
    std::snprintf(text, sizeof(text), "Cannot register a texture of %dx%d pixels!\n", width,
                  height);
    Print(kMsgWarning, text);
    return kEFail;
  }
  const size_t bytes = static_cast<size_t>(width) * height * 4;
  const uint8_t* first = reinterpret_cast<const uint8_t*>(data);
  std::vector<uint8_t> rgba(first, first + bytes);
  textures.push_back(
      std::make_unique<nxSoftTexture>(this, std::move(rgba), width, height, for3D, for2D));
  nxSoftTexture* made = textures.back().get();
  made->Convert(pixelBytes);
  *texture = made;
  return kOk;
}

nxResult nxSoftTextureManager::ReserveColor(const int red, const int green, const int blue) {
  const nxRGB c{static_cast<uint8_t>(std::clamp(red, 0, 255)),
                static_cast<uint8_t>(std::clamp(green, 0, 255)),
                static_cast<uint8_t>(std::clamp(blue, 0, 255))};
  for (const nxRGB& r : reserved)
    if (r.r == c.r && r.g == c.g && r.b == c.b) return kOk;
  // Entry 0 is black whatever is asked, so 255 other colours fit.
  const bool black = !(c.r | c.g | c.b);
  const auto others = std::count_if(reserved.begin(), reserved.end(),
                                    [](const nxRGB& r) { return (r.r | r.g | r.b) != 0; });
  if (!black && others >= 255) return kEFail;
  reserved.push_back(c);
  return kOk;
}

nxResult nxSoftTextureManager::AllocPalette() {
  if (pixelBytes != 1) return kOk;
  ChoosePalette(false);
  if (verbose) {
    int kept = 0;
    while (kept < 256 && palette[kept].flag) ++kept;
    char text[160];
    std::snprintf(text, sizeof(text), "Palette: %d reserved colours, %d chosen for %d textures.\n",
                  kept, 256 - kept, static_cast<int>(textures.size()));
    Print(kMsgInitialization, text);
  }
  return kOk;
}

void nxSoftTextureManager::ChoosePalette(const bool keepHanded) {
  // Entry 0 stays black: programs clear the screen with colour 0.
  std::vector<nxRGB> fixed;
  fixed.push_back(nxRGB{0, 0, 0});
  fixed.insert(fixed.end(), reserved.begin(), reserved.end());
  // reserved holds no duplicates; black is entry 0 whether reserved or not.
  const int fixedCount =
      1 + static_cast<int>(std::count_if(reserved.begin(), reserved.end(),
                                         [](const nxRGB& c) { return (c.r | c.g | c.b) != 0; }));
  nxPaletteEntry before[256];
  std::copy(palette, palette + 256, before);
  if (keepHanded)
    for (int i = 0; i < 256; ++i)
      if (handed[i]) fixed.push_back(nxRGB{before[i].red, before[i].green, before[i].blue});
  // The textures' own colours take entries first (sprites and pictures show them as they are);
  // then the colours that lighting has made of them so far, which are what walls and floors
  // show; the rest go to the darker and brighter shades that lightmaps may make of the
  // textures (a lightmap may double a colour), so that surfaces lit later keep their hue
  // instead of falling on whatever entry is near.
  nxPaletteQuantizer colours, lit, shades;
  for (const auto& t : textures) {
    if (t->Retired()) continue;
    const size_t count = static_cast<size_t>(t->Width()) * t->Height();
    colours.AddPixels(t->Rgba(), count, t->TransparentMask());
    for (const int scale : {384, 320, 192, 128, 80})
      shades.AddPixels(t->Rgba(), count, t->TransparentMask(), scale);
  }
  const bool anyLit = std::any_of(litColours.counts.begin(), litColours.counts.end(),
                                  [](const uint32_t n) { return n != 0; });
  lit.AddCounts(litColours.counts.data());
  const int free = 256 - static_cast<int>(fixed.size());
  int used = 0;
  const int kept = colours.Build(fixed, palette, 256 - (anyLit ? free * 3 / 4 : free / 3), &used);
  // The entries filled so far, kept as they are by the next round of choices.
  const auto chosen = [&] {
    std::vector<nxRGB> taken;
    for (int i = 0; i < used; ++i)
      taken.push_back(nxRGB{palette[i].red, palette[i].green, palette[i].blue});
    return taken;
  };
  if (anyLit) lit.Build(chosen(), palette, 256 - free / 6, &used);
  shades.Build(chosen(), palette);

  if (keepHanded) {
    // The entries handed out go back to their own indices; the reserved ones are there already.
    bool placed[256] = {};
    for (int i = 0; i < fixedCount; ++i) placed[i] = true;
    for (int i = 0; i < 256; ++i) {
      if (!handed[i] || placed[i]) continue;
      const nxPaletteEntry want = before[i];
      placed[i] = true;
      if (palette[i].red == want.red && palette[i].green == want.green &&
          palette[i].blue == want.blue)
        continue;
      int from = -1;
      for (int j = 0; j < 256 && from < 0; ++j)
        if (!placed[j] && palette[j].red == want.red && palette[j].green == want.green &&
            palette[j].blue == want.blue)
          from = j;
      if (from >= 0) std::swap(palette[i], palette[from]);
      else palette[i] = want;
    }
  } else {
    std::fill(std::begin(handed), std::end(handed), false);
  }
  // Only the reserved entries are marked as such.
  for (int i = 0; i < 256; ++i) palette[i].flag = i < std::min(kept, fixedCount) ? 1 : 0;
  ++paletteVersion;
  nearest.clear();
  std::fill(litError.begin(), litError.end(), -1);
  std::fill(hueError.begin(), hueError.end(), 0);
  litColours.fresh = 0;
  chosenError = LitError(&chosenFar);
  for (const auto& t : textures) t->Convert(1);
}

double nxSoftTextureManager::LitError(double* far) {
  uint64_t total = 0, error = 0, farCount = 0;
  for (int key = 0; key < 32768; ++key) {
    const uint32_t n = litColours.counts[key];
    if (!n) continue;
    int16_t& e = litError[key];
    if (e < 0) {
      const int r = ((key >> 10) << 3) + 4, g = (((key >> 5) & 31) << 3) + 4,
                b = ((key & 31) << 3) + 4;
      const nxPaletteEntry& near = palette[NearestIndex(r, g, b)];
      e = static_cast<int16_t>(std::abs(r - near.red) + std::abs(g - near.green) +
                               std::abs(b - near.blue));
      hueError[key] =
          static_cast<int16_t>(nxColourOffError(r - near.red, g - near.green, b - near.blue));
    }
    total += n;
    error += static_cast<uint64_t>(e) * n;
    if (hueError[key] > kFarError) farCount += n;
  }
  if (far) *far = total ? static_cast<double>(farCount) / static_cast<double>(total) : 0.0;
  return total ? static_cast<double>(error) / (3.0 * static_cast<double>(total)) : 0.0;
}

void nxSoftTextureManager::FollowLitColours() {
  if (pixelBytes != 1 || !litColours.fresh) return;
  litColours.fresh = 0;
  double far = 0;
  const double error = LitError(&far);
  // A palette that serves the lit colours about as well as when it was chosen stays; so does
  // one whose error is too small to see.
  const bool worse = error >= kLitErrorFloor && error >= chosenError * 1.5;
  const bool farther = far >= kFarShare && far >= chosenFar * 2;
  if (!worse && !farther) return;
  ChoosePalette(true);
  if (verbose) {
    char text[160];
    std::snprintf(text, sizeof(text),
                  "Palette chosen again for the colours of lit surfaces (error %.1f, now %.1f).\n",
                  error, chosenError);
    Print(kMsgDebug0, text);
  }
}

nxResult nxSoftTextureManager::FindRGB(const int red, const int green, const int blue, int* color) {
  if (!color) return kEFail;
  const int r = std::clamp(red, 0, 255), g = std::clamp(green, 0, 255),
            b = std::clamp(blue, 0, 255);
  if (pixelBytes == 1) {
    *color = nxNearestEntry(palette, 256, r, g, b);
    handed[*color] = true;
  } else *color = (r << 16) | (g << 8) | b;
  return kOk;
}

nxResult nxSoftTextureManager::GetLightmapNice(bool* nice) {
  if (!nice) return kEFail;
  *nice = true;
  return kOk;
}

nxResult nxSoftTextureManager::SetVerbose(const bool on) {
  verbose = on;
  return kOk;
}

void nxSoftTextureManager::SetPixelBytes(const int bytes) {
  const int wanted = bytes == 1 ? 1 : 4;
  if (wanted == pixelBytes) return;
  pixelBytes = wanted;
  ++paletteVersion;
  for (const auto& t : textures) t->Convert(pixelBytes);
}

uint8_t nxSoftTextureManager::NearestIndex(const int red, const int green, const int blue) {
  const uint32_t key = (uint32_t(red) << 16) | (uint32_t(green) << 8) | uint32_t(blue);
  const auto found = nearest.find(key);
  if (found != nearest.end()) return found->second;
  const uint8_t index = static_cast<uint8_t>(nxNearestEntry(palette, 256, red, green, blue));
  nearest.emplace(key, index);
  return index;
}

bool nxSoftTextureManager::Owns(const nxDriverTexture* texture) const {
  for (const auto& t : textures)
    if (t.get() == texture) return true;
  return false;
}

void nxSoftTextureManager::Dump() const {
  char text[160];
  std::snprintf(text, sizeof(text), "Texture cache: %d textures, %d bytes per pixel.\n",
                static_cast<int>(textures.size()), pixelBytes);
  Print(kMsgConsole, text);
  for (size_t i = 0; i < textures.size(); ++i) {
    const nxSoftTexture& t = *textures[i];
    std::snprintf(text, sizeof(text), "  %3d: %dx%d%s%s%s\n", static_cast<int>(i), t.Width(),
                  t.Height(), t.For2D() ? " 2D" : "", t.For3D() ? " 3D" : "",
                  t.TransparentMask() ? " transparent" : "");
    Print(kMsgConsole, text);
  }
}

void nxSoftTextureManager::Print(const nxMessageType type, const char* text) const {
  if (system) system->Print(type, text);
}
