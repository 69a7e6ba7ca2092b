// The editor's draft and camera views driven through the window callback: the standard windows,
// what a fitted view shows, the navigation drags and their undo, zooming, the camera's turn, the
// rubber band and the move drag.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "engine/polygon.h"
#include "engine/polyplane.h"
#include "engine/sector.h"
#include "nxws/button.h"
#include "nxws/window.h"
#include "roomsmith/app/cameraview.h"
#include "roomsmith/app/draftview.h"
#include "roomsmith/model/editordocument.h"
#include "roomsmith/model/editormodel.h"
#include "draft_helpers.h"
#include "roomsmith_helpers.h"

namespace {

class nxRoomsmithViewFiles : public nxRoomsmithTest {
 protected:
  void SetUp() override {
    nxRoomsmithTest::SetUp();
    scratch.Write("edited.zip", ReadWholeFile(NX_SOURCE_DIR "/data/worlds/edited.zip"));
  }
};
using nxRoomsmithViewTest = nxEditorAppTestOf<nxRoomsmithViewFiles>;

// The draft windows by number.
std::map<int, nxDraftWindow*> DraftWindows(nxEditorApp& app) {
  std::map<int, nxDraftWindow*> windows;
  app.ForEach(
      [](nxComponent* const c, void* const data) {
        if (c->id == kRsIdDraftWindow) {
          const std::string title = c->GetText();
          (*static_cast<std::map<int, nxDraftWindow*>*>(data))[std::stoi(title.substr(7))] =
              static_cast<nxDraftWindow*>(c);
        }
        return false;
      },
      &windows);
  return windows;
}

nxDraftView* ViewOf(nxDraftWindow* window) {
  return window ? static_cast<nxDraftView*>(window->GetClient()) : nullptr;
}

// Whether a pixel of the pen's colour is within one pixel of a view pixel.
bool PenNear(nxScriptedEditor& app, const nxComponent* view, const int x, const int y,
             const int pen) {
  for (int dy = -1; dy <= 1; dy++)
    for (int dx = -1; dx <= 1; dx++) {
      int sx, sy;
      ViewToScreen(view, x + dx, y + dy, sx, sy);
      if (SameRgb(PenRGB(pen), app.At(sx, sy))) return true;
    }
  return false;
}

bool PenAt(nxScriptedEditor& app, const nxComponent* view, const int x, const int y,
           const int pen) {
  int sx, sy;
  ViewToScreen(view, x, y, sx, sy);
  return SameRgb(PenRGB(pen), app.At(sx, sy));
}

// A button-1 drag in a view: press, one move per point, release at the last point.
std::vector<nxScriptStep> Drag(const nxComponent* view, int frame,
                               const std::vector<std::pair<int, int>>& points,
                               const int modifiers = 0) {
  std::vector<nxScriptStep> steps;
  int sx, sy;
  ViewToScreen(view, points[0].first, points[0].second, sx, sy);
  steps.push_back(MouseStep(frame, 1, true, sx, sy, modifiers));
  for (size_t i = 1; i < points.size(); i++) {
    ViewToScreen(view, points[i].first, points[i].second, sx, sy);
    steps.push_back(MouseStep(frame + int(i), 0, false, sx, sy, modifiers));
  }
  steps.push_back(MouseStep(frame + int(points.size()), 1, false, sx, sy, modifiers));
  return steps;
}

TEST_F(nxRoomsmithViewTest, StandardWindowsTakeTheirNumbersOrientationsAndFreeSpace) {
  app->Run(2);

  std::map<int, nxDraftWindow*> drafts = DraftWindows(*app);
  ASSERT_EQ(3u, drafts.size());
  EXPECT_STREQ("Draft [1] [top]", drafts[1]->GetText());
  EXPECT_STREQ("Draft [2] [back]", drafts[2]->GetText());
  EXPECT_STREQ("Draft [3] [right]", drafts[3]->GetText());
  nxComponent* const camera = app->GetChild(kRsIdCameraWindow);
  ASSERT_NE(nullptr, camera);
  EXPECT_STREQ("Camera view", camera->GetText());

  // No two windows overlap, and each lies on the desktop.
  std::vector<nxComponent*> windows = {app->GetChild(kRsIdToolBox),
                                       app->GetChild(kRsIdWindowManager),
                                       app->GetChild(kRsIdInformation),
                                       drafts[1],
                                       drafts[2],
                                       drafts[3],
                                       camera};
  for (size_t i = 0; i < windows.size(); i++) {
    ASSERT_NE(nullptr, windows[i]);
    EXPECT_FALSE(windows[i]->bound.IsEmpty()) << i;
    EXPECT_GE(windows[i]->bound.xmin, 0);
    EXPECT_LE(windows[i]->bound.xmax, 800);
    for (size_t j = 0; j < i; j++) {
      nxIntRect both = windows[i]->bound;
      both.Intersect(windows[j]->bound);
      EXPECT_TRUE(both.IsEmpty()) << i << " overlaps " << j;
    }
  }

  // The letters retitle the window without piling names up.
  drafts[2]->SendCommand(drafts[2], nxcmdRsViewLeft);
  EXPECT_STREQ("Draft [2] [left]", drafts[2]->GetText());
  drafts[2]->SendCommand(drafts[2], nxcmdRsViewTop);
  EXPECT_STREQ("Draft [2] [top]", drafts[2]->GetText());
  ViewOf(drafts[2])->SetAngles(45, 30);
  EXPECT_STREQ("Draft [2] [user]", drafts[2]->GetText());

  // Never narrower than its eight title buttons.
  int narrowW = 10, narrowH = drafts[3]->Height();
  drafts[3]->ConstrainSize(narrowW, narrowH);
  EXPECT_EQ(
      drafts[3]->Width() - drafts[3]->buttons[7]->bound.xmin + drafts[3]->buttons[5]->bound.xmax,
      narrowW);
  EXPECT_GT(drafts[3]->buttons[7]->bound.xmin, drafts[3]->buttons[5]->bound.xmax);

  // A closed number is given again, with its orientation.
  drafts[2]->Close();
  app->Run(1);
  nxDraftWindow* const again = app->NewDraftWindow();
  ASSERT_NE(nullptr, again);
  EXPECT_STREQ("Draft [2] [back]", again->GetText());
}

TEST_F(nxRoomsmithViewTest, DraftNumbersRunOutWithTheMessageAndNoWindow) {
  app->Run(1);
  // Every number taken by a window too small to matter for the free space.
  for (int n = 4; n <= 32; n++) {
    nxDraftWindow* const w =
        new nxDraftWindow(app.get(), ("Draft [" + std::to_string(n) + "]").c_str());
    w->id = kRsIdDraftWindow;
    w->SetRect(0, 0, 0, 0);
  }
  std::vector<std::string> boxes;
  app->beforeFrame = [this, &boxes](int) {
    if (nxComponent* const modal = app->GetModal()) {
      boxes.push_back(ModalTexts(modal));
      app->Dismiss(nxcmdOK);
    }
  };
  app->script = {CommandStep(2, nxcmdRsCreateDraftView)};
  app->Run(4);
  EXPECT_EQ(32u, DraftWindows(*app).size());
  ASSERT_EQ(1u, boxes.size());
  EXPECT_NE(std::string::npos, boxes[0].find("Not enough desktop space"));
}

// The editor with the fixture world loaded and draft view 1 (top) fitted to the current model.
class nxRoomsmithFittedTest : public nxRoomsmithViewTest {
 protected:
  nxDraftView* fittedView = nullptr;
  nxEditorModel* fittedModel = nullptr;

  void SetUp() override {
    nxRoomsmithViewTest::SetUp();
    if (HasFatalFailure()) return;
    ASSERT_TRUE(app->document.Open(scratch.File("edited.zip").c_str(), true));
    app->document.SelectModel(0);
    fittedModel = app->document.GetCurrentModel();
    fittedView = ViewOf(DraftWindows(*app)[1]);
    if (fittedView) fittedView->SendCommand(fittedView, nxcmdRsFit);
    app->Run(2);
    ASSERT_TRUE(fittedView && fittedModel);
  }
};

TEST_F(nxRoomsmithFittedTest, AFittedViewShowsGridAxesAndTheModelsInTheirColours) {
  ASSERT_GT(app->document.ModelCount(), 1);
  nxDraftView* const view = fittedView;
  const int w = view->Width(), h = view->Height();

  // Every vertex of the current model lies inside the view.
  for (int i = 0; i < fittedModel->VertexCount(); i++) {
    const nxVec2 p = view->WorldToScreen(fittedModel->GetVertex(i).Position());
    EXPECT_TRUE(p.x >= 0 && p.x < w && p.y >= 0 && p.y < h) << "vertex " << i;
  }

  // Grid dots: black at grid points inside the room's walls, off the axes and off the small
  // model at the centre, while they are 5 pixels apart or more.
  const float spacing = 0.25f, k = float((w + h) / 2) / view->extent;
  if (k * spacing >= 5) {
    int dots = 0, probes = 0;
    for (float gx = -1.75f; gx < 1.8f; gx += spacing)
      for (float gz = -1.75f; gz < 1.8f; gz += spacing) {
        if (std::fabs(gx) < 0.3f || std::fabs(gz) < 0.3f) continue;
        const nxVec2 p = view->WorldToScreen(nxVec3(gx, 0, gz));
        if (p.x < 1 || p.y < 1 || p.x >= w - 1 || p.y >= h - 1) continue;
        probes++;
        dots += PenNear(*app, view, int(p.x), int(p.y), 0);
      }
    EXPECT_GT(probes, 0);
    EXPECT_EQ(probes, dots);
  }

  // The axes in dark blue along the world's x axis, away from the letters.
  const nxVec2 o = view->WorldToScreen(nxVec3(0, 0, 0));
  ASSERT_TRUE(o.y > 0 && o.y < h);
  EXPECT_TRUE(PenNear(*app, view, 2, int(o.y), 5)) << "x axis at the left edge";

  // The current model's outlines in its colour: a pixel at the middle of each unselected edge.
  for (int i = 0; i < fittedModel->PolygonCount(); i++) {
    const nxEditorPolygon* const polygon = fittedModel->GetPolygon(i);
    if (polygon->selected || polygon->IndexCount() < 2) continue;
    const int pen = polygon->color >= 0       ? polygon->color
                    : fittedModel->color >= 0 ? fittedModel->color
                                              : 15;
    const nxVec2 a = view->WorldToScreen(fittedModel->GetVertex(polygon->Index(0)).Position());
    const nxVec2 b = view->WorldToScreen(fittedModel->GetVertex(polygon->Index(1)).Position());
    if (std::abs(int(a.x) - int(b.x)) + std::abs(int(a.y) - int(b.y)) < 8) continue;
    EXPECT_TRUE(PenNear(*app, view, (int(a.x) + int(b.x)) / 2, (int(a.y) + int(b.y)) / 2, pen))
        << "polygon " << i;
  }

  // The current model's vertices in dark red (or red when selected), the others' in grey 128.
  for (int m = 0; m < app->document.ModelCount(); m++) {
    nxEditorModel* const model = app->document.GetModel(m);
    for (int i = 0; i < model->VertexCount(); i++) {
      const nxVec2 p = view->WorldToScreen(model->GetVertex(i).Position());
      if (p.x < 2 || p.y < 2 || p.x >= w - 2 || p.y >= h - 2) continue;
      // Where the current model has a vertex too, its mark is drawn last.
      bool covered = false;
      for (int j = 0; model != fittedModel && j < fittedModel->VertexCount(); j++) {
        const nxVec2 q = view->WorldToScreen(fittedModel->GetVertex(j).Position());
        covered |= std::abs(int(q.x) - int(p.x)) <= 2 && std::abs(int(q.y) - int(p.y)) <= 2;
      }
      if (covered) continue;
      // Only the arm ends of a cross are its own; the centre may lie on an edge.
      const int pen = model != fittedModel ? 2 : model->GetVertex(i).selected ? 13 : 11;
      EXPECT_TRUE(PenAt(*app, view, int(p.x) + 1, int(p.y) + 1, pen) ||
                  PenAt(*app, view, int(p.x) - 1, int(p.y) - 1, pen))
          << "model " << m << " vertex " << i;
      if (model == fittedModel) break;
    }
  }
}

TEST_F(nxRoomsmithFittedTest, FitAndOrgActOnEveryDraftViewFromARightClickOrFromTheKeys) {
  std::map<int, nxDraftWindow*> drafts = DraftWindows(*app);
  for (int n = 1; n <= 3; n++) {
    nxDraftView* const view = ViewOf(drafts[n]);
    view->extent = 4.0f;
    view->origin = nxVec3(0, 0, 0);
    view->UpdateTransform();
  }
  drafts[1]->SendCommand(drafts[1], nxcmdButton2Click,
                         reinterpret_cast<intptr_t>(drafts[1]->buttons[6]));
  for (int n = 1; n <= 3; n++) {
    EXPECT_NE(4.0f, ViewOf(drafts[n])->extent) << n;
    ViewOf(drafts[n])->origin = nxVec3(1, 1, 1);
  }
  drafts[2]->SendCommand(drafts[2], nxcmdButton2Click,
                         reinterpret_cast<intptr_t>(drafts[2]->buttons[7]));
  for (int n = 1; n <= 3; n++) EXPECT_EQ(nxVec3(0, 0, 0), ViewOf(drafts[n])->origin) << n;

  // The keys do the same for every draft view: Home returns to the origin, Ctrl+Home fits.
  const int kScanHome = 71;
  std::vector<float> fitted;
  for (int n = 1; n <= 3; n++) {
    nxDraftView* const view = ViewOf(drafts[n]);
    fitted.push_back(view->extent);
    view->extent = 4.0f;
    view->origin = nxVec3(1, 1, 1);
    view->UpdateTransform();
  }
  app->script = ChordSteps(app->frame + 1, {kScanHome, false, false, false});
  app->Run(2);
  for (int n = 1; n <= 3; n++) {
    EXPECT_EQ(nxVec3(0, 0, 0), ViewOf(drafts[n])->origin) << n;
    EXPECT_EQ(4.0f, ViewOf(drafts[n])->extent) << n;
  }
  app->script = ChordSteps(app->frame + 1, {kScanHome, false, true, false});
  app->Run(2);
  for (int n = 1; n <= 3; n++) EXPECT_EQ(fitted[n - 1], ViewOf(drafts[n])->extent) << n;
}

TEST_F(nxRoomsmithFittedTest, SlideAndRotateDragsFollowThePointerAndEscUndoesThem) {
  nxDraftView* const view = fittedView;
  const int cx = view->Width() / 2, cy = view->Height() / 2;
  int sx, sy;
  ViewToScreen(view, cx, cy, sx, sy);

  // Slide: the world point under the pointer stays under it.
  app->SetToolMode(nxcmdRsSlideView, true);
  const nxVec3 origin = view->origin;
  const nxVec3 grabbed = view->ScreenToWorld(cx, cy, 0);
  app->script = {MouseStep(app->frame + 1, 1, true, sx, sy),
                 MouseStep(app->frame + 2, 0, false, sx + 40, sy + 10)};
  app->Run(2);
  const nxVec3 under = view->ScreenToWorld(cx + 40, cy + 10, 0);
  EXPECT_NEAR(grabbed.x, under.x, 1e-4);
  EXPECT_NEAR(grabbed.z, under.z, 1e-4);
  EXPECT_NE(origin, view->origin);
  app->script = KeyTap(app->frame + 1, kScanEsc);
  app->Run(2);
  EXPECT_EQ(origin, view->origin);
  EXPECT_EQ(nullptr, app->GetMouseCapture());

  // Rotate: one degree per pixel on each angle; Esc brings the top view back.
  app->SetToolMode(nxcmdRsRotateView, true);
  app->script = {MouseStep(app->frame + 1, 1, true, sx, sy),
                 MouseStep(app->frame + 2, 0, false, sx + 30, sy),
                 MouseStep(app->frame + 3, 0, false, sx + 30, sy + 20)};
  app->Run(3);
  EXPECT_EQ(30, view->phi);
  EXPECT_EQ(110, view->theta);
  EXPECT_STREQ("Draft [1] [user]", view->parent->GetText());
  app->script = KeyTap(app->frame + 1, kScanEsc);
  app->Run(2);
  EXPECT_EQ(0, view->phi);
  EXPECT_EQ(90, view->theta);
  EXPECT_STREQ("Draft [1] [top]", view->parent->GetText());
}

TEST_F(nxRoomsmithFittedTest, ZoomClicksStopAtTheSmallestExtent) {
  nxDraftView* const view = fittedView;
  app->SetToolMode(nxcmdRsZoomView, true);
  const nxVec3 target(0.5f, 0, 0.25f);
  const nxVec2 p = view->WorldToScreen(target);
  int sx, sy;
  ViewToScreen(view, int(p.x), int(p.y), sx, sy);
  const nxVec3 under = view->ScreenToWorld(int(p.x), int(p.y), 0);
  for (int i = 0; i < 40; i++) {
    const std::vector<nxScriptStep> click = Click(app->frame + 1, sx, sy);
    app->script = click;
    app->Run(1);
  }
  EXPECT_EQ(0.01f, view->extent);
  EXPECT_EQ("1:100", InfoField(*app, kRsInfoScale));
  // Zooming keeps the point under the pointer in place.
  const nxVec3 still = view->ScreenToWorld(int(p.x), int(p.y), 0);
  EXPECT_NEAR(under.x, still.x, 1e-3);
  EXPECT_NEAR(under.z, still.z, 1e-3);
  // A right click zooms out by a quarter of the extent.
  app->script = RightClick(app->frame + 1, sx, sy);
  app->Run(1);
  EXPECT_FLOAT_EQ(0.0125f, view->extent);
}

TEST_F(nxRoomsmithFittedTest, ZoomToRectangleShowsTheRectangleAndIgnoresAnEmptyOne) {
  nxDraftView* const view = fittedView;
  app->SetToolMode(nxcmdRsZoomRectangle, true);
  const nxVec3 centre = view->ScreenToWorld(70, 50, 0);
  const float extent = view->extent;
  // Dragged from bottom-right to top-left: the corners are sorted.
  app->script = Drag(view, app->frame + 1, {{90, 60}, {70, 50}, {50, 40}});
  app->Run(4);
  EXPECT_NEAR(centre.x, view->origin.x, 1e-4);
  EXPECT_NEAR(centre.z, view->origin.z, 1e-4);
  EXPECT_LT(view->extent, extent);
  EXPECT_FALSE(view->rubber_band);

  // A band of no height changes nothing.
  const nxVec3 origin = view->origin;
  const float zoomed = view->extent;
  app->script = Drag(view, app->frame + 1, {{40, 40}, {80, 40}});
  app->Run(3);
  EXPECT_EQ(origin, view->origin);
  EXPECT_EQ(zoomed, view->extent);
}

TEST_F(nxRoomsmithViewTest, TheCameraViewTurnsOneDegreePerPixel) {
  app->Run(1);
  nxComponent* const window = app->GetChild(kRsIdCameraWindow);
  ASSERT_NE(nullptr, window);
  nx3DView* const view = static_cast<nx3DView*>(static_cast<nxWindow*>(window)->GetClient());
  ASSERT_NE(nullptr, view);
  int sx, sy;
  ViewToScreen(view, 2, 2, sx, sy);
  app->script = {MouseStep(2, 1, true, sx, sy), MouseStep(3, 0, false, sx + 40, sy),
                 MouseStep(4, 0, false, sx + 40, sy + 100),
                 MouseStep(5, 0, false, sx + 40, sy + 181),
                 MouseStep(6, 1, false, sx + 40, sy + 181)};
  std::vector<float> angles;
  app->afterFrame = [view, &angles](int) {
    angles.push_back(view->phi);
    angles.push_back(view->theta);
  };
  app->Run(6);
  ASSERT_EQ(12u, angles.size());
  EXPECT_EQ(40, angles[2]) << "frame 3";
  EXPECT_EQ(100, angles[5]) << "frame 4";
  EXPECT_EQ(40, view->phi);
  EXPECT_EQ(-179, view->theta) << "past 180 the angle wraps";
  EXPECT_EQ(nullptr, app->GetMouseCapture());
}

// With the fixture loaded the camera window shows the current model's walls in perspective from
// the eye, in its colour on black, and follows a turn of the view: a pixel at the middle of each
// edge that lies well inside the view, where the eye sees it at the frame's field of view; an
// edge reaching behind the eye is cut there.
TEST_F(nxRoomsmithFittedTest, TheCameraViewShowsTheWallsOfTheWorld) {
  ASSERT_TRUE(fittedModel);
  nxComponent* const window = app->GetChild(kRsIdCameraWindow);
  ASSERT_NE(nullptr, window);
  nx3DView* const view = static_cast<nx3DView*>(static_cast<nxWindow*>(window)->GetClient());
  ASSERT_NE(nullptr, view);
  const int w = view->Width(), h = view->Height();
  const float fov = float(app->system->FrameHeight);

  for (const float turn : {0.0f, 6.0f}) {
    SCOPED_TRACE(turn);
    view->SetAngles(turn, -turn / 2);
    view->Invalidate();
    app->Run(1);
    auto project = [&](const nxVec3& p, nxVec2& s) {
      const nxVec3 c = view->view_matrix * (p - view->position);
      if (c.z < 1) return false;
      s = nxVec2(float(w / 2) + fov * c.x / c.z, float(h / 2) - fov * c.y / c.z);
      return true;
    };
    int probes = 0;
    for (int i = 0; i < fittedModel->PolygonCount(); i++) {
      const nxEditorPolygon* const polygon = fittedModel->GetPolygon(i);
      const int corners = polygon->IndexCount();
      for (int k = 0; k < corners; k++) {
        nxVec2 a, b;
        if (!project(fittedModel->GetVertex(polygon->Index(k)).Position(), a) ||
            !project(fittedModel->GetVertex(polygon->Index((k + 1) % corners)).Position(), b))
          continue;
        const int x = int((a.x + b.x) / 2), y = int((a.y + b.y) / 2);
        if (std::abs(a.x - b.x) + std::abs(a.y - b.y) < 8 || x < 2 || y < 2 || x >= w - 2 ||
            y >= h - 2)
          continue;
        probes++;
        EXPECT_TRUE(PenNear(*app, view, x, y, 15)) << "polygon " << i << " edge " << k;
      }
    }
    EXPECT_GT(probes, 4);
    // The corners stay background: nothing of the world reaches them from this eye.
    EXPECT_TRUE(PenAt(*app, view, 1, 1, 0));
  }

  // An edge that runs from behind the eye to in front of it shows only its front part, on the
  // line where the eye sees its points.
  view->SetAngles(0, 0);
  nxEditorModel* const model = app->document.NewModel(nxEditorModel::kSector);
  ASSERT_NE(nullptr, model);
  for (const nxVec3& p : {nxVec3(-1, -0.2f, -20), nxVec3(-1, -0.2f, 5), nxVec3(-1, 0.5f, 5)}) {
    nxEditorVertex v;
    v.x = p.x;
    v.y = p.y;
    v.z = p.z;
    model->AddVertex(v, nullptr);
  }
  nxEditorPolygon* const polygon = new nxEditorPolygon(model);
  for (const int i : {0, 1, 2}) polygon->AddIndex(i);
  ASSERT_TRUE(model->AddPolygon(polygon, nullptr));
  view->Invalidate();
  app->Run(1);
  for (const float z : {-6.0f, -5.0f, -4.0f, 0.0f}) {
    const float x = float(w / 2) - fov / (z + 10), y = float(h / 2) + 0.2f * fov / (z + 10);
    if (x < 1 || y < 1 || x >= w - 1 || y >= h - 1) continue;
    EXPECT_TRUE(PenNear(*app, view, int(x), int(y), 15)) << "z " << z;
  }
}

// The vertices of the current frame whose pixels fall inside the band from (x1, y1) to (x2, y2),
// right and bottom edges outside.
std::vector<int> VerticesInside(const nxDraftView* view, const nxEditorModel* model, int x1, int y1,
                                int x2, int y2) {
  if (x1 > x2) std::swap(x1, x2);
  if (y1 > y2) std::swap(y1, y2);
  std::vector<int> inside;
  for (int i = 0; i < model->VertexCount(); i++) {
    const nxVec2 p = view->WorldToScreen(model->GetVertex(i).Position());
    if (int(p.x) >= x1 && int(p.x) < x2 && int(p.y) >= y1 && int(p.y) < y2) inside.push_back(i);
  }
  return inside;
}

std::vector<int> SelectedVertices(const nxEditorModel* model) {
  std::vector<int> selected;
  for (int i = 0; i < model->VertexCount(); i++)
    if (model->GetVertex(i).selected) selected.push_back(i);
  return selected;
}

TEST_F(nxRoomsmithFittedTest, RubberBandMoveCopyAndCancelThenTheWorldSavesTheSameAfterReloading) {
  nxDraftView* const view = fittedView;
  nxEditorModel* const model = fittedModel;
  model->SelectVertices(nxcmdRsDeselectAllVertices);
  model->SelectPolygons(nxcmdRsDeselectAllPolygons);
  app->SetToolMode(nxcmdRsSelectVertices, true);

  // Pressed on a vertex, a band stretched up and left has it on its right and bottom edges and
  // leaves it out; stretched down and right it takes it in.
  const nxVec2 v = view->WorldToScreen(model->GetVertex(0).Position());
  const int vx = int(v.x), vy = int(v.y);
  const int dx = vx < view->Width() / 2 ? 60 : -60, dy = vy < view->Height() / 2 ? 60 : -60;
  struct Band {
    int x1, y1, x2, y2;
    bool takesVertex0;
  } bands[] = {{vx, vy, vx - dx, vy - dy, false}, {vx, vy, vx + dx, vy + dy, true}};
  for (const Band& b : bands) {
    model->SelectVertices(nxcmdRsDeselectAllVertices);
    app->script = Drag(view, app->frame + 1, {{b.x1, b.y1}, {b.x2, b.y2}});
    app->Run(3);
    const std::vector<int> expected = VerticesInside(view, model, b.x1, b.y1, b.x2, b.y2);
    EXPECT_EQ(expected, SelectedVertices(model)) << b.x1 << "," << b.y1;
    EXPECT_EQ(b.takesVertex0, model->GetVertex(0).selected != 0);
  }
  // The second band selects what the move drags below.
  ASSERT_FALSE(SelectedVertices(model).empty());
  const std::vector<int> chosen = SelectedVertices(model);
  std::vector<nxVec3> before;
  for (int i = 0; i < model->VertexCount(); i++) before.push_back(model->GetVertex(i).Position());
  const int count = model->VertexCount();
  const float k = float((view->Width() + view->Height()) / 2) / view->extent;
  const int cx = view->Width() / 2, cy = view->Height() / 2;

  // A right click in the middle of a move drops it.
  app->SetToolMode(nxcmdRsMove, true);
  int sx, sy;
  ViewToScreen(view, cx, cy, sx, sy);
  app->script = Steps({{MouseStep(app->frame + 1, 1, true, sx, sy),
                        MouseStep(app->frame + 2, 0, false, sx + 20, sy)},
                       RightClick(app->frame + 3, sx + 20, sy)});
  app->Run(3);
  EXPECT_EQ(0, view->transform_mode);
  EXPECT_EQ(nullptr, app->GetMouseCapture());
  for (int i = 0; i < count; i++) EXPECT_EQ(before[i], model->GetVertex(i).Position()) << i;

  // Moving 20 pixels right moves the selection by 20 / k along x in the top view.
  app->script = Drag(view, app->frame + 1, {{cx, cy}, {cx + 20, cy}});
  app->Run(3);
  ASSERT_EQ(count, model->VertexCount());
  for (int i = 0; i < count; i++) {
    const bool moved = std::find(chosen.begin(), chosen.end(), i) != chosen.end();
    const nxVec3 want = before[i] + nxVec3(moved ? 20 / k : 0, 0, 0);
    EXPECT_NEAR(want.x, model->GetVertex(i).x, 1e-4) << i;
    EXPECT_EQ(before[i].z, model->GetVertex(i).z) << i;
  }

  // With Shift held at the release the copies move and the sources stay, unselected.
  for (int i = 0; i < count; i++) before[i] = model->GetVertex(i).Position();
  app->script = Steps({{KeyStep(app->frame + 1, kScanShift, true)},
                       Drag(view, app->frame + 1, {{cx, cy}, {cx, cy + 20}}),
                       {KeyStep(app->frame + 4, kScanShift, false)}});
  app->Run(4);
  ASSERT_EQ(count + int(chosen.size()), model->VertexCount());
  for (int i = 0; i < count; i++) {
    EXPECT_EQ(before[i], model->GetVertex(i).Position()) << i;
    EXPECT_FALSE(model->GetVertex(i).selected) << i;
  }
  for (size_t c = 0; c < chosen.size(); c++) {
    const nxEditorVertex& copy = model->GetVertex(count + int(c));
    EXPECT_TRUE(copy.selected);
    EXPECT_NEAR(before[chosen[c]].z - 20 / k, copy.z, 1e-4) << "down the view is -z";
  }

  // What was edited survives saving and loading unchanged (saved into a copy of the archive
  // that holds the textures the world names).
  std::string first, second;
  ASSERT_TRUE(app->document.SaveText(true, first));
  scratch.Write("again.zip", ReadWholeFile(scratch.File("edited.zip")));
  ASSERT_TRUE(app->document.Save(scratch.File("again.zip").c_str(), true));
  ASSERT_TRUE(app->document.Open(scratch.File("again.zip").c_str(), true))
      << app->document.GetError();
  ASSERT_TRUE(app->document.SaveText(true, second));
  EXPECT_EQ(first, second);
}

TEST_F(nxRoomsmithFittedTest, ScaleAndRotateDragsActAlongTheScreenAxesAboutTheChosenCentre) {
  nxDraftView* const view = fittedView;
  nxEditorModel* const model = fittedModel;
  // About the world origin, on every vertex.
  app->axis_placement.location_2d = 0;
  const int cx = view->Width() / 2, cy = view->Height() / 2;
  // The top view shows world x to the right and world z upwards.
  struct Case {
    int mode, dx;
    const char* hint;
    float xx, xz, zx, zz;  // new x = xx x + xz z, new z = zx x + zz z
  } cases[] = {
      {nxcmdRsScale2D, 100, "[150.0%] Change scale by moving mouse horizontally", 1.5f, 0, 0, 1.5f},
      {nxcmdRsScale2D, -300, "[-50.0%] Change scale by moving mouse horizontally", -0.5f, 0, 0,
       -0.5f},
      {nxcmdRsRotate, 90, "[90\xf8] Move mouse horizontally to change angle", 0, -1, 1, 0},
  };
  for (const Case& c : cases) {
    model->SelectVertices(nxcmdRsSelectAllVertices);
    std::vector<nxVec3> before;
    for (int i = 0; i < model->VertexCount(); i++) before.push_back(model->GetVertex(i).Position());
    app->SetToolMode(c.mode, true);
    std::string shown;
    app->afterFrame = [this, &shown](int) {
      if (fittedView->transform_mode) shown = InfoField(*app, kRsInfoHint);
    };
    app->script = Drag(view, app->frame + 1, {{cx, cy}, {cx + c.dx, cy}});
    app->Run(3);
    app->afterFrame = nullptr;
    EXPECT_EQ(c.hint, shown);
    ASSERT_EQ(int(before.size()), model->VertexCount());
    for (int i = 0; i < model->VertexCount(); i++) {
      const nxVec3& b = before[i];
      const nxVec3 p = model->GetVertex(i).Position();
      EXPECT_NEAR(c.xx * b.x + c.xz * b.z, p.x, 1e-3) << std::hex << c.mode << std::dec << " " << i;
      EXPECT_NEAR(c.zx * b.x + c.zz * b.z, p.z, 1e-3) << i;
      EXPECT_NEAR(b.y, p.y, 1e-3) << i;
    }
  }
}

// A sector model with one triangle around (x, 0, z) of the top view.
nxEditorModel* SectorWithTriangle(nxEditorDocument& document, const char* name, const float x,
                                  const float z) {
  nxEditorModel* const model = document.NewModel(nxEditorModel::kSector);
  model->SetName(name);
  AddTopTriangle(model, x, z);
  return model;
}

TEST_F(nxRoomsmithViewTest, AutomaticPortalJoinsExactlyTwoEnclosedPolygons) {
  app->document.DeleteAllModels();
  nxEditorModel* const s0 = SectorWithTriangle(app->document, "s0", -0.5f, 0.5f);
  nxEditorModel* const s1 = SectorWithTriangle(app->document, "s1", 0.5f, 0.5f);
  app->Run(1);
  app->SetToolMode(nxcmdRsAutoPortal, true);
  std::vector<std::string> boxes;
  app->beforeFrame = [this, &boxes](int) {
    if (nxComponent* const modal = app->GetModal()) {
      boxes.push_back(ModalTexts(modal));
      app->Dismiss(nxcmdOK);
    }
  };
  app->Run(1);
  nxDraftView* const view = ViewOf(DraftWindows(*app)[1]);
  ASSERT_NE(nullptr, view);
  const nxVec2 a = view->WorldToScreen(nxVec3(-0.9f, 0, 0.9f));
  const nxVec2 b = view->WorldToScreen(nxVec3(0.9f, 0, 0.1f));
  const nxVec2 middle = view->WorldToScreen(nxVec3(0, 0, 0.1f));

  // Only s0's triangle inside: refused, no portal.
  app->script = Drag(view, app->frame + 1, {{int(a.x), int(a.y)}, {int(middle.x), int(middle.y)}});
  app->Run(5);
  ASSERT_EQ(1u, boxes.size());
  EXPECT_NE(std::string::npos, boxes[0].find("Not valid portal configuration!"));
  EXPECT_TRUE(s0->GetPolygon(0)->portal.empty());

  // Both: each names the other with one blank before and two after; the message names s1 first.
  app->script = Drag(view, app->frame + 1, {{int(a.x), int(a.y)}, {int(b.x), int(b.y)}});
  app->Run(5);
  ASSERT_EQ(2u, boxes.size());
  EXPECT_EQ("s1", s0->GetPolygon(0)->portal);
  EXPECT_EQ("s0", s1->GetPolygon(0)->portal);
  EXPECT_NE(std::string::npos, boxes[1].find("Portal between sector s1 & s0 established"));
}

// A light shows as a diamond in the draft views; Edit > Modify > Light > Move drags it in the
// view plane and Delete removes the one clicked (the Statistics pane counts one less), while a
// click beside every light is refused.
TEST_F(nxRoomsmithViewTest, LightsAreDrawnMovedAndDeleted) {
  app->document.DeleteAllModels();
  nxEditorModel* const s0 = SectorWithTriangle(app->document, "s0", 0, 0);
  for (const float x : {-0.5f, 0.5f}) {
    nxEditorLight* const light = new nxEditorLight(s0);
    light->x = x;
    light->radius = 2;
    light->r = light->g = light->b = 1;
    ASSERT_TRUE(s0->AddLight(light, nullptr));
  }
  app->Run(1);
  nxDraftView* const view = ViewOf(DraftWindows(*app)[1]);
  ASSERT_NE(nullptr, view);
  auto pixel = [&view](const nxVec3& p) {
    const nxVec2 q = view->WorldToScreen(p);
    return std::make_pair(int(q.x), int(q.y));
  };
  // The diamond's corners are four pixels out, in the mark colour of selected vertices.
  const auto first = pixel(nxVec3(-0.5f, 0, 0));
  int sx, sy;
  ViewToScreen(view, first.first + 4, first.second, sx, sy);
  const nxRgb corner = app->At(sx, sy);
  ViewToScreen(view, first.first + 8, first.second + 8, sx, sy);
  const nxRgb beside = app->At(sx, sy);
  EXPECT_FALSE(corner.r == beside.r && corner.g == beside.g && corner.b == beside.b);

  std::vector<std::string> boxes;
  app->beforeFrame = [this, &boxes](int) {
    if (nxComponent* const modal = app->GetModal()) {
      boxes.push_back(ModalTexts(modal));
      app->Dismiss(nxcmdOK);
    }
  };
  auto click = [this, &view](const std::pair<int, int>& at) {
    int x, y;
    ViewToScreen(view, at.first, at.second, x, y);
    app->script = {MouseStep(app->frame + 1, 1, true, x, y),
                   MouseStep(app->frame + 1, 1, false, x, y)};
    app->Run(3);
  };
  app->script = {CommandStep(app->frame + 1, nxcmdRsMoveLight)};
  app->Run(2);
  EXPECT_EQ(nxcmdRsMoveLight, app->tool_mode());
  const auto target = pixel(nxVec3(-0.5f, 0, 0.75f));
  app->script = Drag(view, app->frame + 1, {first, target});
  app->Run(5);
  ASSERT_EQ(2, s0->LightCount());
  EXPECT_NEAR(-0.5f, s0->GetLight(0)->x, 0.05f);
  EXPECT_NEAR(0.75f, s0->GetLight(0)->z, 0.05f);
  EXPECT_EQ(0.5f, s0->GetLight(1)->x);

  app->UpdateModelInfo();
  EXPECT_EQ("2", InfoField(*app, kRsInfoLights));
  app->script = {CommandStep(app->frame + 1, nxcmdRsDeleteLight)};
  app->Run(2);
  click(pixel(nxVec3(0, 0, -0.9f)));
  ASSERT_EQ(1u, boxes.size());
  EXPECT_NE(std::string::npos, boxes[0].find("There is no light")) << boxes[0];
  EXPECT_EQ(2, s0->LightCount());
  click(pixel(nxVec3(0.5f, 0, 0)));
  ASSERT_EQ(1, s0->LightCount());
  EXPECT_NEAR(0.75f, s0->GetLight(0)->z, 0.05f);
  EXPECT_EQ("1", InfoField(*app, kRsInfoLights)) << "the Statistics pane counts what is left";
}

TEST(nxDraftScale, TheFractionOfTheExtentChoosesTheDecimals) {
  const struct {
    float extent;
    const char* text;
  } cases[] = {{4, "4:1"}, {2.5f, "2.5:1"}, {1, "1:1"}, {0.25f, "1:4.0"}, {0.02f, "1:50"}};
  for (const auto& c : cases) {
    char text[32];
    DraftScaleText(c.extent, text, sizeof(text));
    EXPECT_STREQ(c.text, text) << c.extent;
  }
}

// The yard of the things world: a room with two lights, crates, things and the start in it.
class nxRoomsmithYardFiles : public nxRoomsmithDraftTest {
 protected:
  void SetUp() override {
    nxRoomsmithDraftTest::SetUp();
    scratch.Write("things.zip", ReadWholeFile(NX_SOURCE_DIR "/data/worlds/things.zip"));
    scratch.Write("standard.zip", ReadWholeFile(NX_SOURCE_DIR "/data/worlds/standard.zip"));
  }
};
using nxRoomsmithYardTest = nxEditorAppTestOf<nxRoomsmithYardFiles>;

// The line of the saved text that starts with the head (after blanks), or "".
std::string LineWith(const std::string& text, const std::string& head) {
  size_t at = 0;
  while (at < text.size()) {
    const size_t end = text.find('\n', at);
    const std::string line = text.substr(at, end == std::string::npos ? end : end - at);
    const size_t first = line.find_first_not_of(' ');
    if (first != std::string::npos && line.compare(first, head.size(), head) == 0) return line;
    if (end == std::string::npos) break;
    at = end + 1;
  }
  return "";
}

TEST_F(nxRoomsmithYardTest, AMovedPlaceTakesItsLightsThingsAndStartAlongByWholeGridSteps) {
  ASSERT_TRUE(app->document.Open(scratch.File("things.zip").c_str(), true))
      << app->document.GetError();
  nxEditorModel* yard = nullptr;
  for (int i = 0; i < app->document.ModelCount(); i++)
    if (std::string(app->document.GetModel(i)->GetName()) == "yard") {
      app->document.SelectModel(i);
      yard = app->document.GetCurrentModel();
    }
  ASSERT_NE(nullptr, yard);
  nxDraftView* const view = ViewOf(DraftWindows(*app)[1]);
  ASSERT_NE(nullptr, view);
  view->SendCommand(view, nxcmdRsFit);
  app->Run(2);
  std::string before;
  ASSERT_TRUE(app->document.SaveText(true, before));
  ASSERT_NE("", LineWith(before, "START(")) << before;

  editorSettings.show_grid = true;
  editorSettings.snap_to_grid = true;
  editorSettings.grid_spacing = 1;
  yard->SelectVertices(nxcmdRsSelectAllVertices);
  std::vector<nxVec3> corners;
  for (int i = 0; i < yard->VertexCount(); i++) corners.push_back(yard->GetVertex(i).Position());

  // A drag of 2.3 units right and 1.7 down in the top view moves by 2 and -2 along x and z.
  const float k = float((view->Width() + view->Height()) / 2) / view->extent;
  const int cx = view->Width() / 2, cy = view->Height() / 2;
  const int dx = int(std::lround(2.3f * k)), dy = int(std::lround(1.7f * k));
  std::vector<std::string> hints;
  app->afterFrame = [&](int) { hints.push_back(InfoField(*app, kRsInfoHint)); };
  app->SetToolMode(nxcmdRsMove, true);
  app->script =
      Drag(view, app->frame + 1, {{cx, cy}, {cx + dx / 2, cy + dy / 2}, {cx + dx, cy + dy}});
  app->Run(4);
  app->afterFrame = nullptr;
  const std::string moved = "[\x7fX:2.000 \x7fY:0.000 \x7fZ:-2.000] Move selected with mouse";
  EXPECT_NE(hints.end(), std::find(hints.begin(), hints.end(), moved))
      << ::testing::PrintToString(hints);
  for (int i = 0; i < yard->VertexCount(); i++) {
    EXPECT_EQ(corners[i].x + 2, yard->GetVertex(i).x) << i;
    EXPECT_EQ(corners[i].y, yard->GetVertex(i).y) << i;
    EXPECT_EQ(corners[i].z - 2, yard->GetVertex(i).z) << i;
  }

  // What lies in the yard went with it.
  std::string after;
  ASSERT_TRUE(app->document.SaveText(true, after));
  struct Moved {
    const char* head;
    const char* before;
    const char* after;
  } lines[] = {
      {"START(", "'yard', 0.00, 0.00, -5.00)", "'yard', 2.00, 0.00, -7.00)"},
      {"LIGHT (", "(0,1.5,-2:", "(2,1.5,-4:"},
      {"SIXFACE 'crate1'", "MOVE (V (-2,-1.5,1))", "MOVE (V (0,-1.5,-1))"},
      {"THING 'box'", "MOVE (V (0,-1.5,3))", "MOVE (V (2,-1.5,1))"},
      {"SIXFACE 'cart'", "MOVE (V (1,-1.6,-1))", "MOVE (V (3,-1.6,-3))"},
  };
  for (const Moved& m : lines) {
    SCOPED_TRACE(m.head);
    EXPECT_NE(std::string::npos, LineWith(before, m.head).find(m.before)) << before;
    EXPECT_NE(std::string::npos, LineWith(after, m.head).find(m.after)) << after;
  }
}

// The corners of each polygon of the place's engine sector (as the reader read the saved file)
// and the texture coordinates the reader laid on them, by polygon name.
struct nxLaidCorner {
  nxVec3 at;
  float u, v;
};
std::map<std::string, std::vector<nxLaidCorner>> LaidTextures(const nxEditorModel* model) {
  std::map<std::string, std::vector<nxLaidCorner>> laid;
  const nxSector* const sector = model->SectorCount() ? model->GetSector(0) : nullptr;
  for (int p = 0; sector && p < sector->GetNumPolygons(); p++) {
    const nxPolygon3D* const polygon = sector->GetPolygon(p);
    if (polygon->GetBasePolygon() || !polygon->GetPlane() || !polygon->GetName()) continue;
    nxMat3 m;
    nxVec3 v;
    polygon->GetPlane()->GetTextureSpace(m, v);
    std::vector<nxLaidCorner>& corners = laid[polygon->GetName()];
    for (int k = 0; k < polygon->GetNumVertices(); k++) {
      const nxVec3 at = polygon->Vobj(k);
      const nxVec3 t = m * (at - v);
      corners.push_back({at, t.x, t.y});
    }
  }
  return laid;
}

TEST_F(nxRoomsmithYardTest, AMovedTurnedOrScaledPlaceKeepsItsTexturesWhereTheyLay) {
  editorSettings.show_grid = true;
  editorSettings.snap_to_grid = true;
  editorSettings.grid_spacing = 1;
  app->axis_placement.location_2d = 0;
  for (float& coordinate : app->axis_placement.user_point) coordinate = 0;
  // In the top view: x to the right, z upwards; the drags act about the world origin.
  struct Case {
    const char* file;
    int mode, dx;
    float xx, xz, zx, zz, moveX;  // new x = xx x + xz z + moveX, new z = zx x + zz z
  } cases[] = {
      {"moved.zip", nxcmdRsMove, 0, 1, 0, 0, 1, 5},
      {"turned.zip", nxcmdRsRotate, 90, 0, -1, 1, 0, 0},
      {"scaled.zip", nxcmdRsScale2D, 100, 1.5f, 0, 0, 1.5f, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    ASSERT_TRUE(app->document.Open(scratch.File("things.zip").c_str(), true))
        << app->document.GetError();
    nxEditorModel* yard = nullptr;
    for (int i = 0; i < app->document.ModelCount(); i++)
      if (std::string(app->document.GetModel(i)->GetName()) == "yard") {
        app->document.SelectModel(i);
        yard = app->document.GetCurrentModel();
      }
    ASSERT_NE(nullptr, yard);
    const std::map<std::string, std::vector<nxLaidCorner>> before = LaidTextures(yard);
    ASSERT_FALSE(before.empty());
    nxDraftView* const view = ViewOf(DraftWindows(*app)[1]);
    ASSERT_NE(nullptr, view);
    view->SendCommand(view, nxcmdRsFit);
    app->Run(2);

    yard->SelectVertices(nxcmdRsSelectAllVertices);
    const float k = float((view->Width() + view->Height()) / 2) / view->extent;
    const int cx = view->Width() / 2, cy = view->Height() / 2;
    const int dx = c.mode == nxcmdRsMove ? int(std::lround(5.2f * k)) : c.dx;
    app->SetToolMode(c.mode, true);
    app->script = Drag(view, app->frame + 1, {{cx, cy}, {cx + dx / 2, cy}, {cx + dx, cy}});
    app->Run(4);

    ASSERT_TRUE(app->document.Save(scratch.File(c.file).c_str(), true)) << app->document.GetError();
    ASSERT_TRUE(app->document.Open(scratch.File(c.file).c_str(), true)) << app->document.GetError();
    for (int i = 0; i < app->document.ModelCount(); i++)
      if (std::string(app->document.GetModel(i)->GetName()) == "yard")
        yard = app->document.GetModel(i);
    const std::map<std::string, std::vector<nxLaidCorner>> after = LaidTextures(yard);
    ASSERT_EQ(before.size(), after.size());
    for (const auto& polygon : before) {
      SCOPED_TRACE(polygon.first);
      const auto found = after.find(polygon.first);
      ASSERT_NE(after.end(), found);
      ASSERT_EQ(polygon.second.size(), found->second.size());
      for (size_t i = 0; i < polygon.second.size(); i++) {
        const nxLaidCorner& b = polygon.second[i];
        const nxLaidCorner& a = found->second[i];
        // The corner went where the drag took it, and the texture went with it.
        EXPECT_NEAR(c.xx * b.at.x + c.xz * b.at.z + c.moveX, a.at.x, 1e-3) << i;
        EXPECT_NEAR(b.at.y, a.at.y, 1e-3) << i;
        EXPECT_NEAR(c.zx * b.at.x + c.zz * b.at.z, a.at.z, 1e-3) << i;
        EXPECT_NEAR(b.u, a.u, 1e-3) << i;
        EXPECT_NEAR(b.v, a.v, 1e-3) << i;
      }
    }
  }
}

}  // namespace
