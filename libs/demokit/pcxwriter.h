// PCX images of 8-bit paletted and of true-colour frames: the demos' screenshots.
#ifndef NX_DEMOKIT_PCXWRITER_H
#define NX_DEMOKIT_PCXWRITER_H

#include <cstddef>
#include <cstdint>
#include <vector>

class nxDriver2D;
class nxDriver2DInfo;
class nxDriver3D;

// Largest width and height: both are stored in 16 bits.
const int kPcxMaxSide = 65535;

// The whole file: header, run-length coded pixels (rows from the top, width bytes each) and the
// 768-byte palette (red, green, blue per entry; null writes black). Empty for sizes outside
// 1 .. kPcxMaxSide or without pixels.
std::vector<uint8_t> EncodePCX(const uint8_t* pixels, const uint8_t* palette, int width,
                               int height);
// Writes the image through a temporary file renamed over the name, so that the file is either
// whole or absent; false after a message when it cannot be written.
[[nodiscard]] bool WritePCX(const char* fileName, const uint8_t* pixels, const uint8_t* palette,
                            int width, int height);
// The same for pixels of 0x00RRGGBB: three planes (red, green, blue) per row, coded as above, and
// no palette. Empty / false in the same cases.
std::vector<uint8_t> EncodeTrueColourPCX(const uint32_t* pixels, int width, int height);
[[nodiscard]] bool WriteTrueColourPCX(const char* fileName, const uint32_t* pixels, int width,
                                      int height);

// Saves the driver's frame as the first of "nubrx00.pcx" to "nubrx98.pcx" that is free when it
// is created (another program capturing in the same folder never has its file written over) and
// reports "Screenshot: <name>" with the name written: with the palette at 8 bits, in three
// colour planes at 32. Refused with a message in any other mode, and when all 99 names are
// taken. True when a file was written.
[[nodiscard]] bool CapturePCX(nxDriver3D* g3d, nxDriver2D* g2d, nxDriver2DInfo* info);

#endif
