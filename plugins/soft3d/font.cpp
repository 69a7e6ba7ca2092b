/*
 * Turns font files into one-colour glyphs and draws text with them. nxSoftFontSet::Load looks for
 * a file for each of its fonts and falls back to boxes when that fails. A font loaded from a file
 * keeps its FreeType face open, because TextWidth and Draw fetch glyphs through GlyphOf, which
 * renders a glyph at first use and caches it. Render builds a mask, SetMask turns it into runs,
 * and Draw uses either the runs or offsets made from them. Const methods change this cache without
 * a lock, so calls on one font must not overlap between threads.
 */
#include "font.h"

#include "framebuf.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>

namespace {

// Searched in this order. Each entry ends in a slash because FindFont appends the file name
// directly.
const char* const kFontDirs[] = {"/usr/share/fonts/truetype/dejavu/", "/usr/share/fonts/dejavu/",
                                 "/usr/local/share/fonts/"};

// Opening the file proves that it exists and can be read; an empty result means no directory had
// it.
std::string FindFont(const char* file) {
  for (const char* dir : kFontDirs) {
    const std::string path = std::string(dir) + file;
    if (FILE* f = std::fopen(path.c_str(), "rb")) {
      std::fclose(f);
      return path;
    }
  }
  return std::string();
}

}  // namespace

nxSoftFont::~nxSoftFont() { CloseFace(); }

// The face belongs to the library, so it goes first. Nulling both makes a repeated call harmless,
// as Load, MakeBoxes and the destructor all come through here.
void nxSoftFont::CloseFace() {
  if (face) FT_Done_Face(face);
  if (library) FT_Done_FreeType(library);
  face = nullptr;
  library = nullptr;
}

bool nxSoftFont::Load(const std::string& path, const int pixelSize, std::string* error) {
  CloseFace();
  // Glyphs cached from an earlier font would otherwise still count as ready.
  for (Glyph& g : glyphs) g = Glyph();
  height = 0;
  if (FT_Init_FreeType(&library) != 0) {
    library = nullptr;
    if (error) *error = "FreeType cannot start";
    return false;
  }
  if (FT_New_Face(library, path.c_str(), 0, &face) != 0) face = nullptr;
  if (!face || FT_Set_Pixel_Sizes(face, 0, static_cast<FT_UInt>(pixelSize)) != 0) {
    if (error) *error = "cannot read font '" + path + "'";
    CloseFace();
    return false;
  }
  // The line is as tall as the ink of printable ASCII, not the face's ascender and descender:
  // those leave room for accents above capitals, and dialog rows laid out 16 pixels apart
  // would not hold a label with its hot-key mark. Glyphs that reach beyond it are cut to it.
  int maxAscent = 0, descent = 0;
  for (FT_ULong code = 33; code < 127; ++code) {
    if (FT_Load_Char(face, code, FT_LOAD_RENDER | FT_LOAD_TARGET_MONO) != 0) continue;
    const FT_GlyphSlot slot = face->glyph;
    maxAscent = std::max(maxAscent, slot->bitmap_top);
    // bitmap_top counts rows above the baseline, so the rest lie below it: 12 rows with a top of 9
    // reach 3 rows down.
    descent = std::max(descent, static_cast<int>(slot->bitmap.rows) - slot->bitmap_top);
  }
  ascent = maxAscent;
  height = maxAscent + descent;
  if (height > 0) return true;
  if (error) *error = "font '" + path + "' has no printable glyphs";
  CloseFace();
  return false;
}

void nxSoftFont::Render(const unsigned char code) const {
  Glyph& g = glyphs[code];
  g = Glyph();
  // Set before anything can fail, so a character that cannot be rendered stays an empty glyph of
  // zero advance and is not tried again.
  g.ready = true;
  if (code < 32 || !face ||
      FT_Load_Char(face, static_cast<FT_ULong>(code), FT_LOAD_RENDER | FT_LOAD_TARGET_MONO) != 0)
    return;
  const FT_GlyphSlot slot = face->glyph;
  const FT_Bitmap& bm = slot->bitmap;
  // FreeType gives the advance in 1/64 pixel; adding 32 rounds to the nearest pixel, so 500
  // becomes 532 >> 6 = 8.
  g.advance = static_cast<int>((slot->advance.x + 32) >> 6);
  g.left = slot->bitmap_left;
  g.top = ascent - slot->bitmap_top;
  g.width = static_cast<int>(bm.width);
  // Only the rows inside the line are kept (an accent above a capital loses its top).
  const int skip = std::max(0, -g.top);
  // With ascent 10 and bitmap_top 12, top starts at -2: two rows are skipped and the glyph begins
  // at row 0 of the line.
  g.top += skip;
  g.height = std::max(0, std::min(static_cast<int>(bm.rows) - skip, height - g.top));
  std::vector<uint8_t> mask(static_cast<size_t>(g.width) * g.height, 0);
  for (int y = 0; y < g.height; ++y) {
    const unsigned char* row = bm.buffer + (y + skip) * bm.pitch;
    for (int x = 0; x < g.width; ++x) {
      // Mono bitmaps pack eight pixels to a byte, leftmost in the highest bit: x = 10 is bit 5 of
      // byte 1.
      const bool set =
          bm.pixel_mode == FT_PIXEL_MODE_MONO ? (row[x >> 3] >> (7 - (x & 7))) & 1 : row[x] >= 128;
      mask[static_cast<size_t>(y) * g.width + x] = set ? 1 : 0;
    }
  }
  g.SetMask(mask);
}

// Width and height must be set first, as they give the mask its shape. A row 0 1 1 0 1 becomes a
// run at 1 of length 2 and a run at 4 of length 1.
void nxSoftFont::Glyph::SetMask(const std::vector<uint8_t>& mask) {
  runs.clear();
  for (int y = 0; y < height; ++y) {
    const uint8_t* row = mask.data() + static_cast<size_t>(y) * width;
    for (int x = 0; x < width;) {
      if (!row[x]) {
        ++x;
        continue;
      }
      const int start = x;
      while (x < width && row[x]) ++x;
      runs.push_back(nxSoftRun{static_cast<int16_t>(start), static_cast<int16_t>(y),
                               static_cast<int16_t>(x - start)});
    }
  }
}

// For rows of 640 pixels, a run at x 3, y 2 of length 2 gives the offsets 1283 and 1284.
void nxSoftFont::Glyph::MakeOffsets(const int rowWidth) {
  offsets.clear();
  for (const nxSoftRun& r : runs)
    for (int i = 0; i < r.len; ++i)
      offsets.push_back(static_cast<uint32_t>(r.y) * static_cast<uint32_t>(rowWidth) +
                        static_cast<uint32_t>(r.x + i));
  offsetsWidth = rowWidth;
}

nxSoftFont::Glyph& nxSoftFont::GlyphOf(const unsigned char code) const {
  if (!glyphs[code].ready) Render(code);
  return glyphs[code];
}

// Marks all 256 glyphs ready, so Render is not needed once the face is closed. An 8 by 15 cell
// holds a 6 by 13 outline with a one-pixel margin around it.
void nxSoftFont::MakeBoxes(const int cellWidth, const int cellHeight) {
  CloseFace();
  height = cellHeight;
  for (int code = 0; code < 256; ++code) {
    Glyph& g = glyphs[code];
    g = Glyph();
    g.ready = true;
    if (code < 32) continue;
    g.advance = cellWidth;
    // A space keeps its advance but has no runs, so it moves the pen without drawing.
    if (code == ' ') continue;
    g.left = 1;
    g.top = 1;
    g.width = cellWidth - 2;
    g.height = cellHeight - 2;
    std::vector<uint8_t> mask(static_cast<size_t>(g.width) * g.height, 0);
    for (int y = 0; y < g.height; ++y)
      for (int x = 0; x < g.width; ++x)
        if (x == 0 || y == 0 || x == g.width - 1 || y == g.height - 1)
          mask[static_cast<size_t>(y) * g.width + x] = 1;
    g.SetMask(mask);
  }
}

int nxSoftFont::TextWidth(const char* text) const {
  if (!text) return 0;
  int width = 0;
  // Read as unsigned, since bytes above 127 could otherwise become negative glyph indexes.
  for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text); *p; ++p)
    width += GlyphOf(*p).advance;
  return width;
}

void nxSoftFont::Draw(nxSoftFrame& frame, const int x, const int y, const char* text,
                      const uint32_t foreground, const int64_t background) const {
  if (!text) return;
  if (background >= 0)
    frame.FillRect(x, y, TextWidth(text), height, static_cast<uint32_t>(background));
  // 64-bit pen: text may start anywhere an int reaches; only glyphs near the frame draw.
  const int64_t top = int64_t(y);
  int64_t pen = x;
  const int64_t limit = 1 << 20;
  for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text); *p; ++p) {
    Glyph& g = GlyphOf(*p);
    const int64_t gx = pen + g.left, gy = top + g.top;
    // The limit also keeps the casts to int below within range.
    if (g.runs.empty() || gx <= -limit || gx >= limit || gy <= -limit || gy >= limit) {
      // Nothing of it to draw.
    } else if (frame.ClipHolds(gx, gy, g.width, g.height)) {
      // Offsets depend on the row length; those made for a frame of another width would land on
      // wrong pixels.
      if (g.offsetsWidth != frame.Width()) g.MakeOffsets(frame.Width());
      frame.DrawPixels(g.offsets.data(), static_cast<int>(g.offsets.size()), static_cast<int>(gx),
                       static_cast<int>(gy), foreground);
    } else {
      frame.DrawRuns(g.runs.data(), static_cast<int>(g.runs.size()), static_cast<int>(gx),
                     static_cast<int>(gy), foreground);
    }
    // Skipped glyphs advance the pen too, so text that starts left of the frame still enters it at
    // the right place.
    pen += g.advance;
  }
}

void nxSoftFontSet::Load(std::string* warnings) {
  if (loaded) return;
  // Set before the work, so a later call neither retries a missing font nor repeats its warnings.
  loaded = true;
  // Where each font of the set comes from, and the size of the boxes drawn when it cannot load.
  struct FontSource {
    nxSoftFont* font;
    const char* file;
    int pixels;
    int boxW, boxH;
  };
  const FontSource sources[] = {{&large, "DejaVuSans.ttf", 13, 8, 15},
                                {&fixed, "DejaVuSansMono.ttf", 10, 6, 10},
                                {&tiny, "DejaVuSansMono.ttf", 8, 5, 9}};
  for (const FontSource& s : sources) {
    std::string error;
    const std::string path = FindFont(s.file);
    if (path.empty()) error = std::string("font file '") + s.file + "' not found";
    if (!error.empty() || !s.font->Load(path, s.pixels, &error)) {
      s.font->MakeBoxes(s.boxW, s.boxH);
      if (warnings) *warnings += error + "\n";
    }
  }
}

const nxSoftFont& nxSoftFontSet::Get(const int id) const {
  switch (id) {
  case 0: return large;
  case 6: return tiny;
  default: return fixed;
  }
}
