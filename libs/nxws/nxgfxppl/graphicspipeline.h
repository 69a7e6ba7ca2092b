// The windowing system's deferred 2D drawing: components queue operations while they handle
// events, and the application replays the queue on the 2D driver once a frame. Per display page
// the pipeline keeps what changed, so every page of a multi-page display ends with the same
// picture and only the changed area is shown.
#ifndef NX_NXWS_NXGFXPPL_GRAPHICSPIPELINE_H
#define NX_NXWS_NXGFXPPL_GRAPHICSPIPELINE_H

#include <functional>
#include <utility>
#include <cstdint>

#include "geom/intrect.h"

class nxDriver2D;
class nxDriver2DInfo;
class nxDriver3D;
class nxPixmap;
struct nxDriverArea;

// Operation codes of the queue; 0 marks a cancelled entry.
enum nxPipelineOp {
  kPpCancelled = 0,
  kPpBox = 1,
  kPpLine = 2,
  kPpPixel = 3,
  kPpText = 4,
  kPpPixmap = 5,
  kPpSaveArea = 6,
  kPpRestoreArea = 7,
  kPpSetClip = 8,
  kPpRestoreClip = 9
};

// One queued operation. The op is the tag that says which member of the union is in use, so
// pointers (text copies, pixmaps, area handles) keep their full width.
struct nxPipelineEntry {
  int32_t op;
  union {
    struct {
      int32_t xmin, ymin, xmax, ymax, color;
    } box;  // also set clip (no colour)
    struct {
      float x1, y1, x2, y2;
      int32_t color;
    } line;
    struct {
      int32_t x, y, color;
    } pixel;
    struct {
      int32_t x, y, fg, bg, font;
      char* text;  // owned copy
    } text;
    struct {
      nxPixmap* pixmap;
      int32_t x, y, w, h;
    } pixmap;
    struct {
      nxDriverArea** where;
      int32_t x, y, w, h;
    } save;
    struct {
      nxDriverArea* area;
      bool free;
    } restore;
  };
};

class nxGraphicsPipeline {
 public:
  static constexpr int kMaxEntries = 16384;
  static constexpr int kMaxPages = 8;

  nxGraphicsPipeline();
  nxGraphicsPipeline(const nxGraphicsPipeline&) = delete;
  nxGraphicsPipeline& operator=(const nxGraphicsPipeline&) = delete;
  virtual ~nxGraphicsPipeline();

  // The drivers replayed on; the pipeline holds no references. Null detaches.
  void SetDrivers(nxDriver3D* g3d, nxDriver2D* g2d, nxDriver2DInfo* info);

  // Each appends one entry; a full queue drops the operation unless a full handler is set.
  void Box(int xmin, int ymin, int xmax, int ymax, int color);
  void Line(float x1, float y1, float x2, float y2, int color);
  void Pixel(int x, int y, int color);
  void Text(int x, int y, int fg, int bg, int font, const char* text);
  void Pixmap(nxPixmap* pixmap, int x, int y, int w, int h);
  void SaveArea(nxDriverArea** where, int x, int y, int w, int h);
  void RestoreArea(nxDriverArea* area, bool free);
  void SetClipRect(int xmin, int ymin, int xmax, int ymax);
  void RestoreClipRect();
  // Cancels the queued drawing of a pixmap that is about to be freed.
  void ForgetPixmap(const nxPixmap* pixmap);

  // Called when an operation finds the queue full, so that the owner may replay what is queued
  // (Flush within the driver's BeginDraw and FinishFrame) and the operation finds room: a frame
  // that draws more than the queue holds is then drawn whole, in parts. The clip rectangle in
  // force at the end of the replayed queue holds again for what follows. Without a handler (the
  // default), or when it leaves the queue full, the operation is dropped.
  void SetFullHandler(std::function<void()> handler) { onFull = std::move(handler); }

  // Every page is cleared in the colour at its next flush.
  void Clear(int color);
  void Flush(int page);
  bool BeginDraw();
  void FinishFrame();

  int TextWidth(const char* text, int font) const;
  int TextHeight(int font) const;
  // Clips the segment in place against (minX, minY)-(maxX, maxY), maximum exclusive; false
  // when nothing is left.
  bool ClipLine(float& x1, float& y1, float& x2, float& y2, int minX, int minY, int maxX,
                int maxY) const;

  void FreeAllAreas();
  void FreeArea(nxDriverArea* area);

  int GetCount() const { return count; }
  // Whether a clear is still to reach a page.
  bool IsClearPending() const { return clearColor != -1; }
  const nxIntRect& GetShownRect() const { return shown; }
  const nxIntRect& GetPageRect(int page) const { return pageRects[page]; }

 private:
  nxPipelineEntry* Append(int op);
  void Replay(const nxPipelineEntry& e, nxIntRect& changed, nxIntRect& bound,
              const nxIntRect& savedClip);

  int count = 0;
  nxPipelineEntry entries[kMaxEntries];
  nxDriverArea* pageAreas[kMaxPages] = {};
  nxIntRect pageRects[kMaxPages];
  nxIntRect shown;
  int highestPage = 0;
  int currentPage = 0;
  int clearStartPage = -1;
  int clearColor = -1;
  nxDriver3D* g3d = nullptr;
  nxDriver2D* g2d = nullptr;
  nxDriver2DInfo* info = nullptr;
  std::function<void()> onFull;
  bool draining = false;  // within onFull: a full queue there drops, as without a handler
};

#endif
