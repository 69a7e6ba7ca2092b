/*
 * Queues drawing operations and replays them in order on the 2D driver when Flush is called for a
 * page. During the replay the clip rectangle is tracked and the changed area collected. With
 * double buffering, that area is saved per page, so that the next flush of another page can first
 * copy in what it missed. Flush also works out the rectangle that FinishFrame hands to the 3D
 * driver for display. The queue owns its text copies, but pixmaps are only pointed to and must
 * outlive their entries or be withdrawn with ForgetPixmap.
 */
#include "nxws/nxgfxppl/graphicspipeline.h"

#include <cmath>
#include <cstring>

#include "engine/texturepixmap.h"
#include "system/iface/driver2d.h"
#include "system/iface/driver3d.h"
#include "system/system.h"

namespace {

// Grows the changed area by r, first limited to the clip bound in force.
void GrowChanged(nxIntRect& changed, nxIntRect r, const nxIntRect& bound) {
  r.Intersect(bound);
  changed.Union(r);
}

char* CopyText(const char* text) {
  const size_t n = std::strlen(text);
  char* const copy = new char[n + 1];
  std::memcpy(copy, text, n + 1);
  return copy;
}

}  // namespace

nxGraphicsPipeline::nxGraphicsPipeline() {}

nxGraphicsPipeline::~nxGraphicsPipeline() {
  // Areas are released through the 2D driver, so the driver given to SetDrivers must still exist
  // here.
  FreeAllAreas();
  for (int i = 0; i < count; i++)
    if (entries[i].op == kPpText) delete[] entries[i].text.text;
}

void nxGraphicsPipeline::SetDrivers(nxDriver3D* const driver3d, nxDriver2D* const driver2d,
                                    nxDriver2DInfo* const driverInfo) {
  g3d = driver3d;
  g2d = driver2d;
  info = driverInfo;
}

nxPipelineEntry* nxGraphicsPipeline::Append(const int op) {
  // A full queue is handed to onFull, which is expected to empty it. The draining flag stops an
  // Append made during that call from starting another one. If there is still no room, the
  // operation is dropped and the caller gets null.
  if (count >= kMaxEntries && onFull && !draining) {
    // A replay ends with the driver's own clip rectangle: the one queued last, unless restored
    // after, is queued again for the operations that follow it.
    const nxPipelineEntry* clip = nullptr;
    // Searching from the end finds the clip still in force: with a set at entry 3 and a restore at
    // entry 7, the restore is met first and nothing is kept.
    for (int i = count - 1; i >= 0 && !clip; i--) {
      if (entries[i].op == kPpRestoreClip) break;
      if (entries[i].op == kPpSetClip) clip = &entries[i];
    }
    // Copied by value, because the slot may be overwritten once the queue has been emptied.
    const nxPipelineEntry kept = clip ? *clip : nxPipelineEntry();
    draining = true;
    onFull();
    draining = false;
    if (clip && count == 0) entries[count++] = kept;
  }
  if (count >= kMaxEntries) return nullptr;
  nxPipelineEntry* const e = &entries[count++];
  // Only the kind is set here. The slot may still hold the values of an earlier operation, so the
  // caller must fill in the matching member at once.
  e->op = op;
  return e;
}

void nxGraphicsPipeline::Box(const int xmin, const int ymin, const int xmax, const int ymax,
                             const int color) {
  if (nxPipelineEntry* const e = Append(kPpBox)) e->box = {xmin, ymin, xmax, ymax, color};
}

void nxGraphicsPipeline::Line(const float x1, const float y1, const float x2, const float y2,
                              const int color) {
  if (nxPipelineEntry* const e = Append(kPpLine)) e->line = {x1, y1, x2, y2, color};
}

void nxGraphicsPipeline::Pixel(const int x, const int y, const int color) {
  if (nxPipelineEntry* const e = Append(kPpPixel)) e->pixel = {x, y, color};
}

void nxGraphicsPipeline::Text(const int x, const int y, const int fg, const int bg, const int font,
                              const char* text) {
  if (!text) return;
  // The copy is made only once the entry is sure: a dropped text allocates nothing.
  if (nxPipelineEntry* const e = Append(kPpText)) e->text = {x, y, fg, bg, font, CopyText(text)};
}

void nxGraphicsPipeline::Pixmap(nxPixmap* const pixmap, const int x, const int y, const int w,
                                const int h) {
  if (!pixmap) return;
  if (nxPipelineEntry* const e = Append(kPpPixmap)) e->pixmap = {pixmap, x, y, w, h};
}

void nxGraphicsPipeline::ForgetPixmap(const nxPixmap* const pixmap) {
  // The entry is cancelled in place rather than removed, which leaves the order of the others
  // untouched.
  for (int i = 0; i < count; i++)
    if (entries[i].op == kPpPixmap && entries[i].pixmap.pixmap == pixmap)
      entries[i].op = kPpCancelled;
}

void nxGraphicsPipeline::SaveArea(nxDriverArea** const where, const int x, const int y, const int w,
                                  const int h) {
  if (!where) return;
  // The address is written to at replay, not now, so the variable it points to must live until the
  // flush.
  if (nxPipelineEntry* const e = Append(kPpSaveArea)) e->save = {where, x, y, w, h};
}

void nxGraphicsPipeline::RestoreArea(nxDriverArea* const area, const bool free) {
  if (!area) return;
  if (nxPipelineEntry* const e = Append(kPpRestoreArea)) e->restore = {area, free};
}

void nxGraphicsPipeline::SetClipRect(const int xmin, const int ymin, const int xmax,
                                     const int ymax) {
  if (nxPipelineEntry* const e = Append(kPpSetClip)) e->box = {xmin, ymin, xmax, ymax, 0};
}

void nxGraphicsPipeline::RestoreClipRect() { Append(kPpRestoreClip); }

void nxGraphicsPipeline::Clear(const int color) {
  // Nothing is queued: Flush clears before it replays any entry. A colour of -1 means no clear is
  // pending, and a start page of -1 means that no page has been cleared yet.
  clearColor = color;
  clearStartPage = -1;
}

bool nxGraphicsPipeline::BeginDraw() { return g3d && g3d->BeginDraw(kDraw2D) >= 0; }

void nxGraphicsPipeline::FinishFrame() {
  if (!g3d) return;
  if (!shown.IsEmpty()) g3d->Print(&shown);
  g3d->FinishDraw();
}

int nxGraphicsPipeline::TextWidth(const char* text, const int font) const {
  int width = 0;
  if (info && text) info->GetTextWidth(&width, font, text);
  return width;
}

int nxGraphicsPipeline::TextHeight(const int font) const {
  int height = 0;
  if (info) info->GetTextHeight(&height, font);
  return height;
}

bool nxGraphicsPipeline::ClipLine(float& x1, float& y1, float& x2, float& y2, const int minX,
                                  const int minY, const int maxX, const int maxY) const {
  if (minX >= maxX || minY >= maxY || !g2d) return false;
  // The driver's bounds are inclusive.
  return g2d->ClipLine(&x1, &y1, &x2, &y2, minX, minY, maxX - 1, maxY - 1) != 0;
}

void nxGraphicsPipeline::FreeArea(nxDriverArea* const area) {
  if (g2d && area) g2d->FreeArea(area);
}

void nxGraphicsPipeline::FreeAllAreas() {
  for (nxDriverArea*& area : pageAreas) {
    if (area) FreeArea(area);
    area = nullptr;
  }
  // Queued restores would bring back old contents and use freed memory, so they are cancelled
  // along with their areas.
  for (int i = 0; i < count; i++) {
    if (entries[i].op != kPpRestoreArea) continue;
    FreeArea(entries[i].restore.area);
    entries[i].op = kPpCancelled;
  }
}

void nxGraphicsPipeline::Replay(const nxPipelineEntry& e, nxIntRect& changed, nxIntRect& bound,
                                const nxIntRect& savedClip) {
  switch (e.op) {
  case kPpCancelled: break;
  case kPpBox:
    // The entry stores an exclusive right and bottom edge while the driver takes a size: 10 to 30
    // becomes a width of 20.
    g2d->DrawBox(e.box.xmin, e.box.ymin, e.box.xmax - e.box.xmin, e.box.ymax - e.box.ymin,
                 e.box.color);
    GrowChanged(changed, nxIntRect(e.box.xmin, e.box.ymin, e.box.xmax, e.box.ymax), bound);
    break;
  case kPpLine: {
    g2d->DrawLine(e.line.x1, e.line.y1, e.line.x2, e.line.y2, e.line.color);
    const int x1 = static_cast<int>(std::lround(e.line.x1));
    const int y1 = static_cast<int>(std::lround(e.line.y1));
    const int x2 = static_cast<int>(std::lround(e.line.x2));
    const int y2 = static_cast<int>(std::lround(e.line.y2));
    // Each end adds one pixel, and the union spans the line between them: inside the clip, (2,3)
    // to (10,7) gives the rectangle (2,3)-(11,8).
    GrowChanged(changed, nxIntRect(x1, y1, x1 + 1, y1 + 1), bound);
    GrowChanged(changed, nxIntRect(x2, y2, x2 + 1, y2 + 1), bound);
    break;
  }
  case kPpPixel:
    g2d->DrawPixel(e.pixel.x, e.pixel.y, e.pixel.color);
    GrowChanged(changed, nxIntRect(e.pixel.x, e.pixel.y, e.pixel.x + 1, e.pixel.y + 1), bound);
    break;
  case kPpText: {
    g2d->SetFontID(e.text.font);
    g2d->Write(e.text.x, e.text.y, e.text.fg, e.text.bg, e.text.text);
    const int w = TextWidth(e.text.text, e.text.font), h = TextHeight(e.text.font);
    GrowChanged(changed, nxIntRect(e.text.x, e.text.y, e.text.x + w, e.text.y + h), bound);
    // The copy made by Text ends here. The entry keeps the stale pointer, so Flush must reset the
    // count before anything walks the queue again.
    delete[] e.text.text;
    break;
  }
  case kPpPixmap:
    e.pixmap.pixmap->Draw(g2d, e.pixmap.x, e.pixmap.y, e.pixmap.w, e.pixmap.h);
    GrowChanged(changed,
                nxIntRect(e.pixmap.x, e.pixmap.y, e.pixmap.x + e.pixmap.w, e.pixmap.y + e.pixmap.h),
                bound);
    break;
  case kPpSaveArea:
    *e.save.where = nullptr;
    // The owner's pointer was cleared first, so it stays null unless the driver stores an area,
    // and a later RestoreArea with null queues nothing.
    g2d->SaveArea(e.save.where, e.save.x, e.save.y, e.save.w, e.save.h);
    break;
  case kPpRestoreArea: {
    const nxDriverArea* const a = e.restore.area;
    // The position is read before the restore, since the driver may free the area in that call.
    GrowChanged(changed, nxIntRect(a->x, a->y, a->x + a->w, a->y + a->h), bound);
    g2d->RestoreArea(e.restore.area, e.restore.free);
    break;
  }
  case kPpSetClip:
    g2d->SetClipRect(e.box.xmin, e.box.ymin, e.box.xmax, e.box.ymax);
    // The bound mirrors the driver's clip, so later operations add only what can really have
    // changed.
    bound.Set(e.box.xmin, e.box.ymin, e.box.xmax, e.box.ymax);
    break;
  case kPpRestoreClip:
    g2d->SetClipRect(savedClip.xmin, savedClip.ymin, savedClip.xmax, savedClip.ymax);
    bound = savedClip;
    break;
  default:
    SystemPrintf(kMsgInternalError,
                 "unknown graphics pipeline operation in Pipeline::Flush() (libs/nxws/nxgfxppl)\n");
    break;
  }
}

void nxGraphicsPipeline::Flush(const int page) {
  if (!g2d || page < 0 || page >= kMaxPages) {
    // Nothing can be replayed: the queue still empties, releasing its text copies.
    for (int i = 0; i < count; i++)
      if (entries[i].op == kPpText) delete[] entries[i].text.text;
    count = 0;
    return;
  }
  currentPage = page;
  if (page > highestPage) highestPage = page;

  int font = 0;
  if (info) info->GetFontID(&font);
  // The clip and font found here are put back after the replay, whatever the entries set.
  nxIntRect savedClip;
  g2d->GetClipRect(&savedClip.xmin, &savedClip.ymin, &savedClip.xmax, &savedClip.ymax);
  nxIntRect bound = savedClip;

  int width = 0, height = 0;
  if (info) {
    info->GetWidth(&width);
    info->GetHeight(&height);
  }
  shown.MakeEmpty();

  if (clearColor != -1) {
    // A clear is repeated on each page until the first one comes round again. With pages 0 and 1,
    // the flushes of 0 and 1 both clear, and the next flush of 0 ends it. Saved areas are dropped
    // at the start because they hold contents from before the clear.
    if (clearStartPage == -1) {
      clearStartPage = page;
      FreeAllAreas();
    } else if (clearStartPage == page) {
      clearColor = -1;
    }
    if (clearColor != -1) {
      g2d->Clear(clearColor);
      shown.Union(nxIntRect(0, 0, width, height));
    }
  }

  // Bring this page up to date with what the other pages got since it was last drawn.
  for (int p = page - 1;; p--) {
    // Wraps round to the highest page seen so far. For page 0 of two, p goes from -1 to 1, whose
    // area is restored, then to 0, which ends the loop. A single page ends at once.
    if (p < 0) p = highestPage;
    if (p == page) break;
    nxDriverArea* const area = pageAreas[p];
    if (!area) continue;
    shown.Union(nxIntRect(area->x, area->y, area->x + area->w, area->y + area->h));
    // The area is not freed, because further pages may still need it; it lives until its own page
    // is flushed again.
    g2d->RestoreArea(area, false);
  }

  nxIntRect changed;
  for (int i = 0; i < count; i++) Replay(entries[i], changed, bound, savedClip);
  count = 0;
  g2d->SetClipRect(savedClip.xmin, savedClip.ymin, savedClip.xmax, savedClip.ymax);
  g2d->SetFontID(font);

  // Without driver info both sizes are 0, so the changed area comes out empty and nothing is saved
  // for the page.
  changed.Intersect(0, 0, width, height);
  if (changed.IsEmpty()) changed.MakeEmpty();
  pageRects[page] = changed;
  shown.Union(changed);

  // The old area describes this page's previous frame. It is replaced by what this flush changed,
  // read back after the replay so that it holds the finished picture.
  if (pageAreas[page]) FreeArea(pageAreas[page]);
  pageAreas[page] = nullptr;
  bool doubleBuffer = false;
  g2d->GetDoubleBufferState(&doubleBuffer);
  if (doubleBuffer && !changed.IsEmpty())
    g2d->SaveArea(&pageAreas[page], changed.xmin, changed.ymin, changed.Width(), changed.Height());
}
