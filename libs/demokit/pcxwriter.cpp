#include "demokit/pcxwriter.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "engine/globals.h"
#include "system/iface/driver2d.h"
#include "system/iface/driver3d.h"
#include "platform/platform.h"
#include "util/atomicfile.h"

namespace {

const size_t kHeaderSize = 128;
const size_t kPaletteSize = 768;
const uint8_t kPaletteMarker = 12;
// Pixels with both top bits set would read as run counts: they go out as a run of one.
const uint8_t kRunFlag = 0xC0;

// The header, one row per field: offset, size in bytes (1 or 2, little-endian) and value.
struct PcxField {
  size_t offset;
  int size;
  int value;
};

void PutField(uint8_t* header, const PcxField& field) {
  header[field.offset] = uint8_t(field.value & 0xFF);
  if (field.size == 2) header[field.offset + 1] = uint8_t((field.value >> 8) & 0xFF);
}

// The 128-byte header of an image of the planes (1 with a palette after the pixels, 3 for red,
// green and blue).
void PutHeader(std::vector<uint8_t>& data, const int width, const int height, const int planes) {
  data.resize(kHeaderSize, 0);
  const PcxField fields[] = {
      {0, 1, 10},                    // manufacturer
      {1, 1, 5},                     // version
      {2, 1, 1},                     // run-length coded
      {3, 1, 8},                     // bits per pixel and plane
      {4, 2, 0},                     // xmin
      {6, 2, 0},                     // ymin
      {8, 2, width - 1},             // xmax
      {10, 2, height - 1},           // ymax
      {12, 2, width},                // horizontal resolution
      {14, 2, height},               // vertical resolution
      {65, 1, planes},               // colour planes
      {66, 2, width},                // bytes per line and plane, not padded
      {68, 2, planes == 1 ? 2 : 1},  // palette information: greys / colour
  };
  for (const PcxField& field : fields) PutField(data.data(), field);
}

void PutPixel(std::vector<uint8_t>& data, const uint8_t p) {
  if ((p & kRunFlag) == kRunFlag) data.push_back(kRunFlag | 1);
  data.push_back(p);
}

bool SizeFits(const void* pixels, const int width, const int height) {
  return pixels && width >= 1 && height >= 1 && width <= kPcxMaxSide && height <= kPcxMaxSide;
}

}  // namespace

std::vector<uint8_t> EncodePCX(const uint8_t* pixels, const uint8_t* palette, const int width,
                               const int height) {
  std::vector<uint8_t> data;
  if (!SizeFits(pixels, width, height)) return data;
  const size_t count = size_t(width) * size_t(height);
  data.reserve(kHeaderSize + 2 * count + 1 + kPaletteSize);
  PutHeader(data, width, height, 1);
  for (size_t i = 0; i < count; i++) PutPixel(data, pixels[i]);
  data.push_back(kPaletteMarker);
  if (palette) data.insert(data.end(), palette, palette + kPaletteSize);
  else data.resize(data.size() + kPaletteSize, 0);
  return data;
}

std::vector<uint8_t> EncodeTrueColourPCX(const uint32_t* pixels, const int width,
                                         const int height) {
  std::vector<uint8_t> data;
  if (!SizeFits(pixels, width, height)) return data;
  data.reserve(kHeaderSize + 6 * size_t(width) * size_t(height));
  PutHeader(data, width, height, 3);
  for (int y = 0; y < height; y++) {
    const uint32_t* const row = pixels + size_t(y) * size_t(width);
    for (const int shift : {16, 8, 0})
      for (int x = 0; x < width; x++) PutPixel(data, uint8_t(row[x] >> shift));
  }
  return data;
}

namespace {

bool WriteEncoded(const char* fileName, const std::vector<uint8_t>& data, const int width,
                  const int height) {
  if (data.empty()) {
    nxEnginePrintf(kMsgFatalError, "Cannot write a PCX image of %dx%d pixels to '%s'!\n", width,
                   height, fileName);
    return false;
  }
  std::string reason;
  if (nxAtomicFile::Replace(fileName, data.data(), data.size(), &reason)) return true;
  nxEnginePrintf(kMsgFatalError, "Could not write PCX file '%s': %s!\n", fileName, reason.c_str());
  return false;
}

}  // namespace

bool WritePCX(const char* fileName, const uint8_t* pixels, const uint8_t* palette, const int width,
              const int height) {
  return WriteEncoded(fileName, EncodePCX(pixels, palette, width, height), width, height);
}

bool WriteTrueColourPCX(const char* fileName, const uint32_t* pixels, const int width,
                        const int height) {
  return WriteEncoded(fileName, EncodeTrueColourPCX(pixels, width, height), width, height);
}

namespace {

// Takes the first of "nubrx00.pcx" to "nubrx98.pcx" that is free, by creating it empty: a name
// that another program (or another capture) takes between a look and the write is never written
// over, as only one create of a name can succeed. False after the message when none was taken.
bool ReserveCaptureName(char (&name)[16]) {
  for (int i = 0; i < 99; i++) {
    std::snprintf(name, sizeof(name), "nubrx%02d.pcx", i);
    FILE* const file = platform::CreateNewFile(name);
    if (file) {
      std::fclose(file);
      return true;
    }
    if (errno == EEXIST) continue;
    nxEnginePrintf(kMsgConsole, "Screenshot not taken: cannot create '%s': %s!\n", name,
                   std::strerror(errno));
    return false;
  }
  nxEnginePrintf(kMsgConsole,
                 "Screenshot not taken: nubrx00.pcx to nubrx98.pcx all exist, no free name is "
                 "left!\n");
  return false;
}

}  // namespace

bool CapturePCX(nxDriver3D* g3d, nxDriver2D* g2d, nxDriver2DInfo* info) {
  if (!g3d || !g2d || !info) return false;
  int bytes = 0;
  info->GetPixelBytes(&bytes);
  if (bytes != 1 && bytes != 4) {
    nxEnginePrintf(kMsgConsole, "Screenshots need an 8-bit or 32-bit mode, this one has %d bits!\n",
                   bytes * 8);
    return false;
  }
  uint8_t palette[kPaletteSize] = {};
  nxPaletteEntry* entries = nullptr;
  if (bytes == 1 && info->GetPalette(&entries) == kOk && entries) {
    for (size_t i = 0; i < 256; i++) {
      palette[i * 3] = entries[i].red;
      palette[i * 3 + 1] = entries[i].green;
      palette[i * 3 + 2] = entries[i].blue;
    }
  }
  int width = 0, height = 0;
  g3d->GetWidth(&width);
  g3d->GetHeight(&height);
  if (g3d->BeginDraw(kDraw2D) != kOk) {
    nxEnginePrintf(kMsgConsole, "Screenshot not taken: the frame cannot be read!\n");
    return false;
  }
  uint8_t* pixels = nullptr;
  g2d->GetPixelAt(0, 0, &pixels);
  std::vector<uint8_t> data;
  if (pixels && bytes == 1) {
    data = EncodePCX(pixels, palette, width, height);
  } else if (pixels && width > 0 && height > 0) {
    // True-colour pixels are 0x00RRGGBB words, rows contiguous.
    std::vector<uint32_t> words(size_t(width) * size_t(height));
    std::memcpy(words.data(), pixels, words.size() * sizeof(uint32_t));
    data = EncodeTrueColourPCX(words.data(), width, height);
  }
  g3d->FinishDraw();
  if (!pixels) return false;

  // The name is taken only now, when there is an image to put under it; the image then replaces
  // the empty file whole, and a failed write gives the name back.
  char name[16] = {};
  if (!ReserveCaptureName(name)) return false;
  if (!WriteEncoded(name, data, width, height)) {
    platform::RemoveFile(name);
    return false;
  }
  // Each on a line of its own: two screenshots in a row must not run together.
  nxEnginePrintf(kMsgConsole, "Screenshot: %s\n", name);
  return true;
}
