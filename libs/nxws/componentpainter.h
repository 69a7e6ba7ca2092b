// Turns a component's drawing primitives into operations of the application's drawing
// pipeline: each primitive is cut to the component's dirty and clip rectangles and to the
// pieces of it that show, and its colour indexes become the pens' driver colours.
#ifndef NX_NXWS_COMPONENTPAINTER_H
#define NX_NXWS_COMPONENTPAINTER_H

#include "geom/intrect.h"
#include "nxws/rectlist.h"

class nxComponent;
class nxGraphicsPipeline;
class nxTexturePixmap;

class nxComponentPainter {
 public:
  // Coordinates are the component's own; nothing is drawn while it has no application with a
  // pipeline.
  explicit nxComponentPainter(nxComponent& component);

  void Box(int xmin, int ymin, int xmax, int ymax, int color);
  void Pixel(int x, int y, int color);
  void Line(float x1, float y1, float x2, float y2, int color);
  // bg -1 leaves the background as it is.
  void Text(int x, int y, int fg, int bg, const char* text);
  void Pixmap(nxTexturePixmap* pixmap, int x, int y, int w, int h);

 private:
  // Cuts a local rectangle to the dirty and clip rectangles; false when nothing is left.
  bool Limit(nxIntRect& r) const;
  // The pieces of a local rectangle that are to be drawn, in screen coordinates; empty when
  // none is.
  nxRectList Visible(nxIntRect r) const;
  int DriverColor(int index) const;

  nxComponent& component;
  nxGraphicsPipeline* const pipeline;
  int originX = 0, originY = 0;
};

#endif
