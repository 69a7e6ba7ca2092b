// The 2D driver's bitmap fonts: glyphs rendered from DejaVu through FreeType as text needs them.
#ifndef NX_SOFT3D_FONT_H
#define NX_SOFT3D_FONT_H

#include <cstdint>
#include <string>
#include <vector>

#include "framebuf.h"

struct FT_LibraryRec_;
struct FT_FaceRec_;

// One-colour glyphs for the byte values 32-255 (read as Latin-1); other bytes draw nothing.
// A font read from a file renders each glyph the first time it is measured or drawn.
class nxSoftFont {
 public:
  nxSoftFont() = default;
  ~nxSoftFont();
  nxSoftFont(const nxSoftFont&) = delete;
  nxSoftFont& operator=(const nxSoftFont&) = delete;

  bool Load(const std::string& path, int pixelSize, std::string* error);
  // Hollow boxes, so that text stays visible when no font file can be read.
  void MakeBoxes(int cellWidth, int cellHeight);

  int Height() const { return height; }
  int TextWidth(const char* text) const;
  // Top left of the text at (x, y); background < 0 leaves the pixels behind the glyphs.
  void Draw(nxSoftFrame& frame, int x, int y, const char* text, uint32_t foreground,
            int64_t background) const;

 private:
  struct Glyph {
    bool ready = false;
    int advance = 0;
    int left = 0, top = 0;  // from the pen position and from the top of the line
    int width = 0, height = 0;
    // The set pixels, row by row, as runs from the glyph's top left.
    std::vector<nxSoftRun> runs;
    // The same pixels as offsets from the glyph's top left in rows of offsetsWidth pixels (0:
    // none yet), for drawing a glyph that the clip rectangle holds whole without a test for
    // each run: a line of text is mostly runs of one to three pixels.
    std::vector<uint32_t> offsets;
    int offsetsWidth = 0;
    void SetMask(const std::vector<uint8_t>& mask);
    void MakeOffsets(int rowWidth);
  };
  Glyph& GlyphOf(unsigned char code) const;
  void Render(unsigned char code) const;
  void CloseFace();

  mutable Glyph glyphs[256];
  int height = 0;
  int ascent = 0;
  FT_LibraryRec_* library = nullptr;
  FT_FaceRec_* face = nullptr;
};

class nxSoftFontSet {
 public:
  // Loads every font; a font that cannot be made from its file becomes boxes, with the
  // reason appended to *warnings.
  void Load(std::string* warnings);
  // Ids 0 (large, proportional), 4 (fixed pitch) and 6 (tiny); any other id gets font 4.
  const nxSoftFont& Get(int id) const;

 private:
  nxSoftFont large, fixed, tiny;
  bool loaded = false;
};

#endif
