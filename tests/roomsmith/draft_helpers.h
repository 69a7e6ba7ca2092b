// Draft views of the editor found by number, and drags in them played through the window
// callback, for the tests that draw shapes with the mouse.
#ifndef NX_TESTS_ROOMSMITH_DRAFT_HELPERS_H
#define NX_TESTS_ROOMSMITH_DRAFT_HELPERS_H

#include <string>
#include <utility>
#include <vector>

#include "nxws/window.h"
#include "roomsmith/app/draftview.h"
#include "roomsmith/app/presets.h"
#include "roomsmith/app/settings.h"
#include "roomsmith_helpers.h"

// The editor's fixture for tests that change the program-wide settings or leave a preset drag
// open: both are as they were for the next test.
class nxRoomsmithDraftTest : public nxRoomsmithTest {
 protected:
  void SetUp() override {
    nxRoomsmithTest::SetUp();
    settings = editorSettings;
    drag = presetDrag;
  }
  void TearDown() override {
    editorSettings = settings;
    presetDrag = drag;
    nxRoomsmithTest::TearDown();
  }

 private:
  nxEditorSettings settings;
  nxPresetDrag drag;
};

// The view of the window "Draft [n]", or null.
inline nxDraftView* DraftViewNumber(nxEditorApp& app, const int n) {
  struct Search {
    std::string title;
    nxDraftView* view;
  } search = {"Draft [" + std::to_string(n) + "]", nullptr};
  app.ForEach(
      [](nxComponent* const c, void* const data) {
        Search* const s = static_cast<Search*>(data);
        const char* const title = c->GetText();
        if (c->id == kRsIdDraftWindow && title && std::string(title).rfind(s->title, 0) == 0)
          s->view = static_cast<nxDraftView*>(static_cast<nxWindow*>(c)->GetClient());
        return s->view != nullptr;
      },
      &search);
  return search.view;
}

// Where a view pixel is on screen.
inline void ViewToScreen(const nxComponent* view, const int x, const int y, int& sx, int& sy) {
  sx = x;
  sy = y;
  view->LocalToGlobal(sx, sy);
}

// A button-1 drag in a view, a frame a step: press at the first point, a move to each further
// point, the release at the last.
inline std::vector<nxScriptStep> ViewDrag(const nxComponent* view, const int frame,
                                          const std::vector<std::pair<int, int>>& points) {
  std::vector<nxScriptStep> steps;
  int sx, sy;
  ViewToScreen(view, points[0].first, points[0].second, sx, sy);
  steps.push_back(MouseStep(frame, 1, true, sx, sy));
  for (size_t i = 1; i < points.size(); i++) {
    ViewToScreen(view, points[i].first, points[i].second, sx, sy);
    steps.push_back(MouseStep(frame + int(i), 0, false, sx, sy));
  }
  steps.push_back(MouseStep(frame + int(points.size()), 1, false, sx, sy));
  return steps;
}

#endif
