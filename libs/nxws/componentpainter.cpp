/*
 * Every primitive goes the same way: without a pipeline it does nothing, otherwise its local
 * rectangle passes Limit and then nxComponent::Clip, which leaves a list of visible pieces. The
 * pieces are in screen coordinates while the arguments are local, so whatever is drawn whole and
 * merely clipped needs the origin added. Boxes and pixels are sent as the pieces themselves, lines
 * are cut anew for each piece, and text and pixmaps are repeated under the pipeline's clip
 * rectangle.
 */
#include "nxws/componentpainter.h"

#include <algorithm>
#include <cmath>

#include "engine/texturepixmap.h"
#include "nxws/application.h"
#include "nxws/component.h"
#include "nxws/nxgfxppl/graphicspipeline.h"

nxComponentPainter::nxComponentPainter(nxComponent& drawn)
    : component(drawn), pipeline(drawn.app ? drawn.app->pipeline.get() : nullptr) {
  // The origin is taken once, so a painter fits the position the component has now and not one it
  // is moved to later.
  drawn.LocalToGlobal(originX, originY);
}

bool nxComponentPainter::Limit(nxIntRect& r) const {
  if (r.IsEmpty()) return false;
  // An empty dirty rectangle stops all drawing, whereas an empty clip rectangle means no extra
  // limit and must be skipped. With r (0,0,100,20), dirty (0,0,50,50) and clip (10,0,30,10), what
  // remains is (10,0,30,10).
  r.Intersect(component.dirty);
  if (r.IsEmpty()) return false;
  if (!component.clip.IsEmpty()) r.Intersect(component.clip);
  return !r.IsEmpty();
}

nxRectList nxComponentPainter::Visible(nxIntRect r) const {
  if (!Limit(r)) return {};
  nxRectList list{r};
  component.Clip(list, &component);
  return list;
}

int nxComponentPainter::DriverColor(const int index) const {
  // Two lookups: the palette turns the index into a pen, the application turns the pen into the
  // driver's colour.
  return component.app ? component.app->GetPen(component.GetColor(index)) : 0;
}

void nxComponentPainter::Box(const int xmin, const int ymin, const int xmax, const int ymax,
                             const int color) {
  if (!pipeline) return;
  const nxRectList list = Visible(nxIntRect(xmin, ymin, xmax, ymax));
  if (list.empty()) return;
  const int c = DriverColor(color);
  for (const nxIntRect& p : list) pipeline->Box(p.xmin, p.ymin, p.xmax, p.ymax, c);
}

void nxComponentPainter::Pixel(const int x, const int y, const int color) {
  if (!pipeline) return;
  const nxRectList list = Visible(nxIntRect(x, y, x + 1, y + 1));
  if (list.empty()) return;
  const int c = DriverColor(color);
  for (const nxIntRect& p : list) pipeline->Pixel(p.xmin, p.ymin, c);
}

void nxComponentPainter::Line(float x1, float y1, float x2, float y2, const int color) {
  if (!pipeline) return;
  // Converting an infinite or NaN coordinate to int below would be undefined behaviour.
  if (!std::isfinite(x1) || !std::isfinite(y1) || !std::isfinite(x2) || !std::isfinite(y2)) return;
  // The driver draws from the nearest pixels; clipped against whole-pixel bounds first, an end
  // such as y = 5.4 in a component whose last row is 5 would lose the whole line.
  x1 = std::nearbyint(x1);
  y1 = std::nearbyint(y1);
  x2 = std::nearbyint(x2);
  y2 = std::nearbyint(y2);
  // Rectangles exclude their right and bottom edges, line ends are included. A line from (2,5) to
  // (9,5) gives (2,5,10,6); without the + 1 it would have no height and be dropped.
  nxIntRect r(std::min(int(x1), int(x2)), std::min(int(y1), int(y2)),
              std::max(int(x1), int(x2)) + 1, std::max(int(y1), int(y2)) + 1);
  if (!Limit(r)) return;
  const nxIntRect& dirty = component.dirty;
  if (!pipeline->ClipLine(x1, y1, x2, y2, dirty.xmin, dirty.ymin, dirty.xmax, dirty.ymax)) return;
  nxRectList list{r};
  component.Clip(list, &component);
  const int c = DriverColor(color);
  // Each piece starts again from the whole line, so a cut made for one piece does not shorten the
  // line in the next.
  for (const nxIntRect& piece : list) {
    float a = x1 + originX, b = y1 + originY, d = x2 + originX, e = y2 + originY;
    if (pipeline->ClipLine(a, b, d, e, piece.xmin, piece.ymin, piece.xmax, piece.ymax))
      pipeline->Line(a, b, d, e, c);
  }
}

void nxComponentPainter::Text(const int x, const int y, const int fg, const int bg,
                              const char* const s) {
  if (!pipeline || !s) return;
  const nxRectList list =
      Visible(nxIntRect(x, y, x + component.TextWidth(s), y + component.TextHeight()));
  if (list.empty()) return;
  // A background of -1 must bypass the palette, where it would count as a bad index and get that
  // pen.
  const int f = DriverColor(fg), b = bg == -1 ? -1 : DriverColor(bg);
  const int font = component.GetFont();
  for (const nxIntRect& piece : list) {
    pipeline->SetClipRect(piece.xmin, piece.ymin, piece.xmax, piece.ymax);
    pipeline->Text(x + originX, y + originY, f, b, font, s);
  }
  // The clip rectangle is state of the pipeline; left at the last piece, it would cut later
  // operations.
  pipeline->RestoreClipRect();
}

void nxComponentPainter::Pixmap(nxTexturePixmap* const pixmap, const int x, const int y,
                                const int w, const int h) {
  if (!pipeline || !pixmap) return;
  const nxRectList list = Visible(nxIntRect(x, y, x + w, y + h));
  if (list.empty()) return;
  for (const nxIntRect& piece : list) {
    pipeline->SetClipRect(piece.xmin, piece.ymin, piece.xmax, piece.ymax);
    // The full size goes with every piece, so that the pieces show parts of one image instead of
    // smaller copies.
    pipeline->Pixmap(pixmap, x + originX, y + originY, w, h);
  }
  pipeline->RestoreClipRect();
}
