// Frames of the headless software driver as RGB images, compared with small golden images
// under tests/data (NX_UPDATE_GOLDEN=1 rewrites them). Header-only, so that tests of other
// folders may use it without building this folder's helpers.
#ifndef NX_TESTS_ENGINE_GOLDEN_HELPERS_H
#define NX_TESTS_ENGINE_GOLDEN_HELPERS_H

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "system/iface/driver2d.h"
#include "system/systemcore.h"

struct nxFrameImage {
  int width = 0, height = 0;
  std::vector<uint8_t> rgb;
};

inline bool ReadPPM(const std::string& path, nxFrameImage& image) {
  FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return false;
  int maxval = 0;
  const bool ok = std::fscanf(f, "P6 %d %d %d", &image.width, &image.height, &maxval) == 3 &&
                  maxval == 255 && std::fgetc(f) != EOF && image.width > 0 && image.height > 0 &&
                  image.width <= 4096 && image.height <= 4096;
  if (ok) {
    image.rgb.resize(static_cast<size_t>(image.width) * image.height * 3);
    const size_t got = std::fread(image.rgb.data(), 1, image.rgb.size(), f);
    std::fclose(f);
    return got == image.rgb.size();
  }
  std::fclose(f);
  return false;
}

inline bool WritePPM(const std::string& path, const nxFrameImage& image) {
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return false;
  std::fprintf(f, "P6\n%d %d\n255\n", image.width, image.height);
  const bool ok = std::fwrite(image.rgb.data(), 1, image.rgb.size(), f) == image.rgb.size();
  return std::fclose(f) == 0 && ok;
}

// The program's current frame (8 bits through the palette, or 32 bits).
inline nxFrameImage GrabFrame(nxSystemCore* program, int width, int height) {
  nxFrameImage image;
  image.width = width;
  image.height = height;
  int bytes = 4;
  program->driver2DInfo->GetPixelBytes(&bytes);
  nxPaletteEntry* palette = nullptr;
  program->driver2DInfo->GetPalette(&palette);
  for (int y = 0; y < height; y++)
    for (int x = 0; x < width; x++) {
      uint8_t* p = nullptr;
      uint8_t r = 0, g = 0, b = 0;
      if (program->driver2D->GetPixelAt(x, y, &p) == kOk && p) {
        if (bytes == 1 && palette) {
          r = palette[*p].red;
          g = palette[*p].green;
          b = palette[*p].blue;
        } else if (bytes == 4) {
          uint32_t v;
          std::memcpy(&v, p, 4);
          r = (v >> 16) & 0xFF;
          g = (v >> 8) & 0xFF;
          b = v & 0xFF;
        }
      }
      image.rgb.push_back(r);
      image.rgb.push_back(g);
      image.rgb.push_back(b);
    }
  return image;
}

// Differences beyond a small tolerance on at most a few pixels (rounding of spans and colours).
inline void ExpectSimilar(const nxFrameImage& expected, const nxFrameImage& got,
                          const std::string& what) {
  ASSERT_EQ(expected.width, got.width) << what;
  ASSERT_EQ(expected.height, got.height) << what;
  int bad = 0;
  for (size_t i = 0; i < got.rgb.size(); i += 3) {
    int d = 0;
    for (int k = 0; k < 3; k++)
      d = std::max(d, std::abs(int(got.rgb[i + k]) - expected.rgb[i + k]));
    if (d > 24) bad++;
  }
  EXPECT_LE(bad, got.width * got.height / 100) << what << ": " << bad << " pixels differ";
}

// Compares with tests/data/<folder>/<name>.ppm, or writes it when NX_UPDATE_GOLDEN is 1.
inline void CheckGolden(const nxFrameImage& got, const std::string& folder,
                        const std::string& name) {
  const std::string path =
      std::string(NX_SOURCE_DIR) + "/tests/data/" + folder + "/" + name + ".ppm";
  const char* update = std::getenv("NX_UPDATE_GOLDEN");
  if (update && *update == '1') {
    ASSERT_TRUE(WritePPM(path, got)) << path;
    return;
  }
  nxFrameImage expected;
  ASSERT_TRUE(ReadPPM(path, expected)) << "missing golden image " << path;
  ExpectSimilar(expected, got, name);
}

#endif
