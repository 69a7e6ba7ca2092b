// The draft and camera windows placed into the free part of the desktop.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "nxws/menu.h"
#include "nxws/messagebox.h"
#include "roomsmith/app/cameraview.h"
#include "roomsmith/app/draftview.h"
#include "roomsmith/app/editorapp.h"

namespace {

// FreeDraftNumber keeps one bit per number in a uint32_t, so a value above 32 would need a wider
// mask.
const int kDraftNumbers = 32;

void NoSpace(nxApplication* const app) {
  MessageBox(app, "Error", "Not enough desktop space\nfor another window", kMbOk | 1);
}

}  // namespace

// Leaves in r the room for one new window, or returns false when there is none. A side longer than
// two thirds of the desktop's is halved to leave space for later windows: on a desktop 1200 wide,
// a free 0..1200 becomes 0..600, while 600..1200 stays whole.
bool nxEditorApp::FreeDesktopRect(nxIntRect& r) {
  // The desktop is measured once it has been repainted without an open menu.
  ProcessEvents();
  if (nxMenu* const bar = GetMenuBar()) SendCommand(bar, nxcmdMenuSetOpen, 0);
  ProcessEvents();
  VisibleArea(r);
  if (r.IsEmpty()) return false;
  if (r.Width() > (2 * Width()) / 3) r.xmax = (r.xmin + r.xmax) / 2;
  if (r.Height() > (2 * Height()) / 3) r.ymax = (r.ymin + r.ymax) / 2;
  return true;
}

// Draft and camera windows do not count as taken here, since ArrangeLayout moves or closes them.
// When nothing is free, area stays empty and the result is false.
bool nxEditorApp::WorkArea(nxIntRect& area) {
  area.MakeEmpty();
  const nxIntRect desktop(0, 0, Width(), Height());
  std::vector<nxIntRect> taken;
  for (nxComponent* const c : {static_cast<nxComponent*>(GetMenuBar()), GetChild(kRsIdToolBox),
                               GetChild(kRsIdWindowManager), GetChild(kRsIdInformation)})
    if (c && c->IsVisible()) taken.push_back(c->bound);
  // The largest free rectangle has each side on the desktop's edge or on an edge of a taken
  // rectangle: with these few windows every such candidate is tried.
  std::vector<int> xs{desktop.xmin, desktop.xmax}, ys{desktop.ymin, desktop.ymax};
  for (const nxIntRect& r : taken) {
    xs.insert(xs.end(), {r.xmin, r.xmax});
    ys.insert(ys.end(), {r.ymin, r.ymax});
  }
  int64_t best = 0;
  // Four taken rectangles give ten values per axis and so 10,000 candidates; the work grows with
  // the fourth power of that number.
  for (const int x0 : xs)
    for (const int x1 : xs)
      for (const int y0 : ys)
        for (const int y1 : ys) {
          nxIntRect candidate(x0, y0, x1, y1);
          candidate.Intersect(desktop);
          const int64_t size = int64_t(candidate.Width()) * candidate.Height();
          if (candidate.IsEmpty() || size <= best) continue;
          bool free = true;
          for (const nxIntRect& r : taken) {
            nxIntRect overlap = r;
            overlap.Intersect(candidate);
            free = free && overlap.IsEmpty();
          }
          if (!free) continue;
          best = size;
          area = candidate;
        }
  return !area.IsEmpty();
}

// Finds the lowest number that no draft window's title holds, or 0 when all 32 are in use. With
// "Draft [1]" and "Draft [3]" open, used is binary 101 and the result is 2.
int nxEditorApp::FreeDraftNumber() {
  uint32_t used = 0;
  ForEach(
      [](nxComponent* const c, void* const data) {
        if (c->id != kRsIdDraftWindow || !c->GetText()) return false;
        const char* const bracket = std::strchr(c->GetText(), '[');
        const long n = bracket ? std::strtol(bracket + 1, nullptr, 10) : 0;
        // A title without digits after the bracket reads as 0; the range check keeps such values
        // out of the shift.
        if (n >= 1 && n <= kDraftNumbers) *static_cast<uint32_t*>(data) |= 1u << (n - 1);
        return false;
      },
      &used);
  for (int n = 1; n <= kDraftNumbers; n++)
    if (!(used & (1u << (n - 1)))) return n;
  return 0;
}

nxDraftWindow* nxEditorApp::NewDraftWindow() {
  const int number = FreeDraftNumber();
  nxIntRect r;
  // Every number in use counts as a full desktop: one more window would have no name.
  if (!number || !FreeDesktopRect(r)) {
    NoSpace(this);
    return nullptr;
  }
  nxDraftWindow* const window = BuildDraftWindow(number, r);
  if (!window) NoSpace(this);
  return window;
}

// The title is where the number is kept: FreeDraftNumber and ArrangeLayout read it back from
// behind the '[', so the format must stay in step with them. Null means that r did not suit the
// window; telling the user is left to the callers.
nxDraftWindow* nxEditorApp::BuildDraftWindow(const int number, const nxIntRect& r) {
  char title[32];
  std::snprintf(title, sizeof(title), "Draft [%d]", number);
  nxDraftWindow* const window = new nxDraftWindow(this, title);
  window->id = kRsIdDraftWindow;
  nxDraftView* const view = new nxDraftView(window);
  int w = r.Width(), h = r.Height();
  window->ConstrainSize(w, h);
  // ConstrainSize adjusts w and h in place, so any difference means the window cannot have exactly
  // the size of r.
  if (w != r.Width() || h != r.Height()) {
    delete window;
    return nullptr;
  }
  const int orientations[] = {nxcmdRsViewTop,  nxcmdRsViewBack,  nxcmdRsViewRight,
                              nxcmdRsViewLeft, nxcmdRsViewFront, nxcmdRsViewBottom};
  // Draft 1 shows the top and draft 4 the left; from 7 on the view keeps the orientation it was
  // built with.
  if (number <= 6) SendCommand(view, orientations[number - 1]);
  window->SetRect(r);
  window->Select();
  return window;
}

void nxEditorApp::ArrangeLayout(const int n) {
  // n counts from zero and is clamped: 0 gives one view, 3 and above give four.
  const int count = std::max(1, std::min(4, n + 1));
  nxIntRect area;
  if (!WorkArea(area)) return;
  // The views in the order they are kept: draft windows by number, then camera windows.
  struct Views {
    std::vector<std::pair<long, nxComponent*>> drafts;
    std::vector<nxComponent*> cameras;
  } views;
  ForEach(
      [](nxComponent* const c, void* const data) {
        Views* const v = static_cast<Views*>(data);
        if (c->id == kRsIdCameraWindow) v->cameras.push_back(c);
        if (c->id != kRsIdDraftWindow) return false;
        const char* const bracket = c->GetText() ? std::strchr(c->GetText(), '[') : nullptr;
        v->drafts.emplace_back(bracket ? std::strtol(bracket + 1, nullptr, 10) : 0, c);
        return false;
      },
      &views);
  std::stable_sort(views.drafts.begin(), views.drafts.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });
  std::vector<nxComponent*> windows;
  for (const auto& d : views.drafts) windows.push_back(d.second);
  windows.insert(windows.end(), views.cameras.begin(), views.cameras.end());

  // One view fills the work area, two share it side by side, three give the first the left
  // half, four take a quarter each.
  const int xm = (area.xmin + area.xmax) / 2, ym = (area.ymin + area.ymax) / 2;
  // Neighbouring tiles share xm and ym, so an odd size leaves no gap: 0..101 splits into 0..50 and
  // 50..101.
  std::vector<nxIntRect> tiles;
  switch (count) {
  case 1: tiles = {area}; break;
  case 2:
    tiles = {{area.xmin, area.ymin, xm, area.ymax}, {xm, area.ymin, area.xmax, area.ymax}};
    break;
  case 3:
    tiles = {{area.xmin, area.ymin, xm, area.ymax},
             {xm, area.ymin, area.xmax, ym},
             {xm, ym, area.xmax, area.ymax}};
    break;
  default:
    tiles = {{area.xmin, area.ymin, xm, ym},
             {xm, area.ymin, area.xmax, ym},
             {area.xmin, ym, xm, area.ymax},
             {xm, ym, area.xmax, area.ymax}};
    break;
  }
  // The views past the layout's number close; missing ones are new draft windows.
  for (size_t i = tiles.size(); i < windows.size(); i++) windows[i]->Close();
  // There are either too many windows or too few, so a call that closed some builds none below.
  windows.resize(std::min(windows.size(), tiles.size()));
  for (size_t i = 0; i < tiles.size(); i++) {
    nxComponent* const window = i < windows.size() ? windows[i] : nullptr;
    if (!window) {
      // Asked afresh for each tile, because the window built for the tile before has taken its
      // number.
      const int number = FreeDraftNumber();
      if (number && !BuildDraftWindow(number, tiles[i])) NoSpace(this);
      continue;
    }
    int w = tiles[i].Width(), h = tiles[i].Height();
    // Unlike a new draft, a window already open accepts the constrained size: it keeps the tile's
    // top left corner and may not match the tile exactly.
    window->ConstrainSize(w, h);
    window->SetRect(tiles[i].xmin, tiles[i].ymin, tiles[i].xmin + w, tiles[i].ymin + h);
  }
}

nx3DViewWindow* nxEditorApp::NewCameraWindow() {
  nxIntRect r;
  // On a desktop of 1600 by 1200 the free part must be at least 100 by 75.
  if (!FreeDesktopRect(r) || r.Width() < Width() / 16 || r.Height() < Height() / 16) {
    NoSpace(this);
    return nullptr;
  }
  nx3DViewWindow* const window = new nx3DViewWindow(this, "Camera view");
  window->id = kRsIdCameraWindow;
  new nx3DView(window);
  window->SetRect(r);
  window->Select();
  return window;
}
