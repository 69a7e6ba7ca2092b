// The draft views' vertex tools driven through the window callback: inserting with and without
// snapping, picking within the pick distance, the pop-up chooser, deleting, and the chains of
// the connect, fan, strip and quad-strip tools with their refusals.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <ostream>
#include <string>
#include <vector>

#include "nxws/menu.h"
#include "nxws/mouse.h"
#include "nxws/window.h"
#include "roomsmith/app/draftview.h"
#include "roomsmith/app/vertextools.h"
#include "draft_helpers.h"
#include "roomsmith/model/editormodel.h"
#include "roomsmith_helpers.h"

namespace {

// The settings and the connect tools' chain are as they were for the next test.
class nxVertexToolSettings : public nxRoomsmithTest {
 protected:
  void SetUp() override {
    nxRoomsmithTest::SetUp();
    settings = editorSettings;
    connectState.connect_count = 0;
  }
  void TearDown() override {
    editorSettings = settings;
    connectState.connect_count = 0;
    nxRoomsmithTest::TearDown();
  }

 private:
  nxEditorSettings settings;
};

// The editor with an empty sector model as the current one, worked in draft view 1 (the top
// view: world x to the right, world z upwards). Message boxes are answered with OK and their
// texts kept; a chooser is answered by clicking the item of vertex `pick`, or with Esc when
// there is no such item.
class nxVertexToolTest : public nxEditorAppTestOf<nxVertexToolSettings> {
 protected:
  nxDraftView* view = nullptr;
  nxEditorModel* model = nullptr;
  std::vector<std::string> boxes;
  std::vector<std::string> choosers;
  nxIntRect chooserRect;
  int pick = -1;
  int answeredFrame = -10;

  void SetUp() override {
    nxEditorAppTestOf<nxVertexToolSettings>::SetUp();
    if (HasFatalFailure()) return;
    // The pointer would cover what the clicks drew.
    app->GetMouse()->Hide();
    app->document.DeleteAllModels();
    model = app->document.NewModel(nxEditorModel::kSector);
    view = DraftViewNumber(*app, 1);
    app->beforeFrame = [this](const int frame) { Answer(frame); };
    app->Run(1);
    ASSERT_TRUE(view && model);
  }

  void Answer(const int frame) {
    nxComponent* const modal = app->GetModal();
    if (!modal) return;
    if (!view || modal != view->chooser_menu) {
      boxes.push_back(ModalTexts(modal));
      app->Dismiss(nxcmdOK);
      return;
    }
    // The answer plays in the next frame; the chooser is still open when that frame starts.
    if (frame <= answeredFrame + 1) return;
    answeredFrame = frame;
    choosers.push_back(ModalTexts(modal));
    chooserRect = modal->bound;
    nxMenuItem* const item = view->chooser_menu->FindItem(nxcmdRsChooseVertex + pick);
    std::vector<nxScriptStep> steps = KeyTap(frame + 1, kScanEsc);
    if (pick >= 0 && item) {
      int x, y;
      ScreenCentre(item, x, y);
      steps = Click(frame + 1, x, y);
    }
    app->script.insert(app->script.end(), steps.begin(), steps.end());
  }

  int AddVertex(const float x, const float z) {
    nxEditorVertex v;
    v.x = x;
    v.z = z;
    int index = -1;
    model->AddVertex(v, &index);
    return index;
  }
  nxVec2 PixelOf(const int vertex) const {
    return view->WorldToScreen(model->GetVertex(vertex).Position());
  }
  void Play(const std::vector<nxScriptStep>& steps) {
    app->script = steps;
    app->Run(6);
  }
  // A button-1 click at a pixel of the view.
  void ClickAt(const int x, const int y) {
    int sx = x, sy = y;
    view->LocalToGlobal(sx, sy);
    Play(Click(app->frame + 1, sx, sy));
  }
  void ClickVertex(const int vertex) {
    const nxVec2 p = PixelOf(vertex);
    ClickAt(int(p.x), int(p.y));
  }
  // Whether the frame shows the pen a quarter, half and three quarters of the way between two
  // view pixels (each within a pixel).
  bool DrawnBetween(const nxVec2& from, const nxVec2& to, const int pen) {
    for (int step = 1; step <= 3; step++) {
      const float t = float(step) / 4;
      const int x = int(from.x + (to.x - from.x) * t), y = int(from.y + (to.y - from.y) * t);
      bool found = false;
      for (int d = 0; d < 9 && !found; d++) {
        int sx = x + d % 3 - 1, sy = y + d / 3 - 1;
        view->LocalToGlobal(sx, sy);
        found = SameRgb(PenRGB(pen), app->At(sx, sy));
      }
      if (!found) return false;
    }
    return true;
  }
  std::vector<int> Selected() const {
    std::vector<int> selected;
    for (int i = 0; i < model->VertexCount(); i++)
      if (model->GetVertex(i).selected) selected.push_back(i);
    return selected;
  }
};

bool Contains(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

// A box of an editing tool's refusal: titled "Error", with the text and the Abort button.
::testing::AssertionResult IsRefusal(const std::string& box, const std::string& text) {
  if (box.compare(0, 6, "Error\n") == 0 && Contains(box, "\n" + text + "\nAbort\n"))
    return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "box: " << box;
}

struct nxInsertCase {
  bool snap;
  float dx, dy;  // the second click from the grid point of the first, in grid cells
  int vertices;
  bool refused;
};
void PrintTo(const nxInsertCase& c, std::ostream* os) {
  *os << (c.snap ? "snapped " : "unsnapped ") << c.dx << "," << c.dy;
}
class nxInsertTest : public nxVertexToolTest, public testing::WithParamInterface<nxInsertCase> {};

TEST_P(nxInsertTest, InsertingSnapsToTheGridAndRefusesASecondVertexInTheSameCell) {
  const nxInsertCase& c = GetParam();
  editorSettings.snap_to_grid = c.snap;
  app->SetToolMode(nxcmdRsInsertVertex, true);
  const nxVec3 grid(0.5f, 0, 0.5f);
  const nxVec2 g = view->WorldToScreen(grid);
  // A grid cell is more than 6 pixels and less than 40 pixels wide here.
  const float cell = 0.25f * float((view->Width() + view->Height()) / 2) / view->extent;
  ASSERT_GT(cell, 6.0f);
  ASSERT_LT(cell, 40.0f);
  ClickAt(int(g.x), int(g.y));
  ASSERT_EQ(1, model->VertexCount());
  if (c.snap) {
    EXPECT_EQ(grid, model->GetVertex(0).Position());
  }
  EXPECT_EQ("1", InfoField(*app, kRsInfoVertices));
  // The views redrew: the new vertex's cross in the current model's dark red.
  EXPECT_TRUE(DrawnBetween(nxVec2(g.x - 2, g.y - 2), nxVec2(g.x + 2, g.y + 2), 11));

  ClickAt(int(g.x) + int(std::lround(c.dx * cell)), int(g.y) + int(std::lround(c.dy * cell)));
  EXPECT_EQ(c.vertices, model->VertexCount()) << c.snap << " " << c.dx << "," << c.dy;
  ASSERT_EQ(c.refused ? 1u : 0u, boxes.size());
  if (c.refused) {
    EXPECT_TRUE(IsRefusal(boxes[0], "There is already a vertex\nat selected position"));
  }
  if (c.vertices == 2 && c.snap) {
    EXPECT_EQ(nxVec3(0.5f, 0, 0.75f), model->GetVertex(1).Position());
  }
}

const nxInsertCase kInsertCases[] = {
    {true, 0.3f, 0.2f, 1, true},    // same cell
    {true, -0.4f, -0.3f, 1, true},  // same cell, on the other side of the grid point
    {false, 0.3f, 0.2f, 2, false},  // unsnapped, two pixels are two places
    {true, 0, -1, 2, false},        // the next cell up
};
INSTANTIATE_TEST_SUITE_P(Clicks, nxInsertTest, testing::ValuesIn(kInsertCases));

TEST_F(nxVertexToolTest, DeletingPicksOnlyWithinThePickDistance) {
  // Distance squared below 9 picks; 9 and more picks nothing.
  const struct {
    int dx, dy;
    bool deleted;
  } cases[] = {{0, 0, true},  {2, 2, true},   {-2, 2, true},
               {3, 0, false}, {0, -3, false}, {2, -3, false}};
  app->SetToolMode(nxcmdRsDeleteVertex, true);
  for (const auto& c : cases) {
    if (model->VertexCount() == 0) AddVertex(0.5f, 0.25f);
    const nxVec2 p = PixelOf(0);
    ClickAt(int(p.x) + c.dx, int(p.y) + c.dy);
    EXPECT_EQ(c.deleted ? 0 : 1, model->VertexCount()) << c.dx << "," << c.dy;
  }
  EXPECT_TRUE(boxes.empty());
  EXPECT_TRUE(choosers.empty());
}

TEST_F(nxVertexToolTest, VerticesAPixelApartOpenTheChooserWhoseItemDeletesThatVertex) {
  const int cx = view->Width() / 2 + 20, cy = view->Height() / 2 - 15;
  const nxVec3 a = view->ScreenToWorld(cx, cy, 0), c = view->ScreenToWorld(cx + 1, cy, 0);
  AddVertex(a.x, a.z);
  AddVertex(-1, -1);  // far away: never listed
  AddVertex(c.x, c.z);
  app->SetToolMode(nxcmdRsDeleteVertex, true);
  const nxVec2 p = PixelOf(0);
  ASSERT_LE(std::fabs(PixelOf(2).x - p.x), 2.0f);

  // Esc leaves everything as it was.
  pick = -1;
  ClickVertex(0);
  ASSERT_EQ(1u, choosers.size());
  EXPECT_EQ(3, model->VertexCount());
  int sx = int(p.x), sy = int(p.y);
  view->LocalToGlobal(sx, sy);
  EXPECT_EQ(sx, chooserRect.xmin);
  EXPECT_EQ(sy, chooserRect.ymin);
  char first[64], second[64];
  std::snprintf(first, sizeof(first), "0: %.2f, %.2f, %.2f\n", double(a.x), 0.0, double(a.z));
  std::snprintf(second, sizeof(second), "2: %.2f, %.2f, %.2f\n", double(c.x), 0.0, double(c.z));
  EXPECT_TRUE(Contains(choosers[0], first)) << choosers[0];
  EXPECT_TRUE(Contains(choosers[0], second)) << choosers[0];
  EXPECT_FALSE(Contains(choosers[0], "1: ")) << choosers[0];

  // Clicking the second item deletes vertex 2; a quick click on the vertex keeps the chooser
  // open for that (the release of the opening press is not a choice).
  pick = 2;
  ClickVertex(0);
  ASSERT_EQ(2u, choosers.size());
  ASSERT_EQ(2, model->VertexCount());
  EXPECT_EQ(nxVec3(a.x, 0, a.z), model->GetVertex(0).Position());
  EXPECT_EQ(nxVec3(-1, 0, -1), model->GetVertex(1).Position());
  EXPECT_EQ(nullptr, view->chooser_menu);
  EXPECT_EQ(nullptr, app->GetMouseCapture());
  EXPECT_TRUE(boxes.empty());
}

// The Delete vertex tool that takes a sector's last polygon says which portals still lead into
// it, as Delete vertices does, and OK makes them walls; with a polygon left it says nothing.
TEST_F(nxVertexToolTest, DeletingTheVertexOfTheLastPolygonWarnsOfThePortalsIntoIt) {
  for (const int triangles : {2, 1}) {
    SCOPED_TRACE(triangles);
    boxes.clear();
    app->document.DeleteAllModels();
    model = app->document.NewModel(nxEditorModel::kSector);
    for (int t = 0; t < triangles; t++) AddTopTriangle(model, 0.5f + float(t), 0.5f);
    nxEditorModel* const hall = app->document.NewModel(nxEditorModel::kSector);
    ASSERT_TRUE(hall->SetName("hall"));
    AddTopTriangle(hall, -2, -2);
    hall->GetPolygon(0)->portal = model->GetName();
    app->document.SelectModel(0);
    app->SetToolMode(nxcmdRsDeleteVertex, true);
    ClickVertex(0);
    EXPECT_EQ(triangles - 1, model->PolygonCount());
    if (triangles == 1) {
      ASSERT_EQ(1u, boxes.size());
      EXPECT_TRUE(Contains(boxes[0], "'" + std::string(model->GetName()) +
                                         "' has no polygons left, but 1 portal leads into it:"))
          << boxes[0];
      EXPECT_TRUE(Contains(boxes[0], "hall_p1 of 'hall'")) << boxes[0];
      EXPECT_FALSE(hall->GetPolygon(0)->HasPortal());
    } else {
      EXPECT_TRUE(boxes.empty()) << boxes[0];
      EXPECT_TRUE(hall->GetPolygon(0)->HasPortal());
    }
  }
}

class nxNearVerticesTest : public nxVertexToolTest, public testing::WithParamInterface<int> {};

TEST_P(nxNearVerticesTest, TwentyNearVerticesAreListedAndTwentyOneRefused) {
  const int n = GetParam();
  // Close enough to share a pixel or two, yet distinct.
  for (int i = 0; i < n; i++) AddVertex(0.5f + float(i) * 1e-4f, 0.5f);
  app->SetToolMode(nxcmdRsDeleteVertex, true);
  pick = -1;
  ClickVertex(0);
  EXPECT_EQ(n, model->VertexCount());
  if (n == 20) {
    ASSERT_EQ(1u, choosers.size());
    EXPECT_TRUE(Contains(choosers[0], "19: 0.50, 0.00, 0.50\n")) << choosers[0];
    EXPECT_TRUE(boxes.empty());
  } else {
    EXPECT_TRUE(choosers.empty());
    ASSERT_EQ(1u, boxes.size());
    EXPECT_TRUE(IsRefusal(boxes[0], "Too many vertices\nnear selected point"));
  }
}

INSTANTIATE_TEST_SUITE_P(Counts, nxNearVerticesTest, testing::Values(20, 21));

// The corners of each polygon of the model, as letters of the vertex indices (A = 0).
std::vector<std::string> PolygonLetters(const nxEditorModel* model) {
  std::vector<std::string> polygons;
  for (int i = 0; i < model->PolygonCount(); i++) {
    std::string letters;
    for (int k = 0; k < model->GetPolygon(i)->IndexCount(); k++)
      letters += char('A' + model->GetPolygon(i)->Index(k));
    polygons.push_back(letters);
  }
  return polygons;
}

struct nxChainPoint {
  float x, z;
};
struct nxChainCase {
  const char* name;
  int mode;
  std::vector<nxChainPoint> points;  // vertices A, B, C, ...
  const char* clicks;
  std::vector<std::string> polygons;
  const char* box;  // the one refusal, or null
  int chainLeft;
};
void PrintTo(const nxChainCase& c, std::ostream* os) { *os << c.name; }

std::vector<nxChainCase> ChainCases() {
  const std::vector<nxChainPoint> square = {{0, 0}, {0, 0.5f}, {0.5f, 0.5f}, {0.5f, 0}};
  const nxChainCase cases[] = {
      {"fan",
       nxcmdRsTriangleFan,
       {{0, 0}, {0.5f, 0}, {0.5f, 0.5f}, {0, 0.5f}, {-0.5f, 0.5f}},
       "ABCDE",
       {"ABC", "ACD", "ADE"},
       nullptr,
       2},
      {"strip",
       nxcmdRsTriangleStrip,
       {{0, 0}, {0, 0.5f}, {0.5f, 0}, {0.5f, 0.5f}},
       "ABCD",
       {"ABC", "CBD"},
       nullptr,
       2},
      {"quad strip",
       nxcmdRsQuadStrip,
       {{0, 0}, {0, 0.5f}, {0.5f, 0.5f}, {0.5f, 0}, {1, 0.5f}, {1, 0}},
       "ABCDEF",
       {"ABCD", "DCEF"},
       nullptr,
       2},
      {"connect closed on A", nxcmdRsConnect, square, "ABCDA", {"ABCD"}, nullptr, 0},
      {"connect closed on C", nxcmdRsConnect, square, "ABCDC", {"ABCD"}, nullptr, 0},
      {"connect A B A",
       nxcmdRsConnect,
       square,
       "ABA",
       {},
       "Polygon should consist of\nat least three vertices!",
       2},
      {"the same polygon again, from another corner",
       nxcmdRsConnect,
       square,
       "ABCDABCDAB",
       {"ABCD"},
       "There is already a polygon\nconnecting selected vertices",
       0},
      {"crossed", nxcmdRsConnect, square, "ACBDA", {}, "Error detected:\nPolygon is not convex", 0},
  };
  return std::vector<nxChainCase>(std::begin(cases), std::end(cases));
}

class nxChainTest : public nxVertexToolTest, public testing::WithParamInterface<nxChainCase> {};

TEST_P(nxChainTest, ConnectFamilyChainsBuildTheirFigures) {
  const nxChainCase& c = GetParam();
  for (const nxChainPoint& p : c.points) AddVertex(p.x, p.z);
  app->SetToolMode(c.mode, true);
  for (const char* k = c.clicks; *k; k++) ClickVertex(*k - 'A');
  EXPECT_EQ(c.polygons, PolygonLetters(model));
  if (c.box) {
    ASSERT_EQ(1u, boxes.size());
    EXPECT_TRUE(IsRefusal(boxes[0], c.box));
  } else {
    EXPECT_TRUE(boxes.empty()) << boxes[0];
  }
  EXPECT_EQ(c.chainLeft, connectState.connect_count);
  std::vector<int> picked;
  for (const char* k = c.clicks; *k; k++)
    if (std::find(picked.begin(), picked.end(), *k - 'A') == picked.end())
      picked.push_back(*k - 'A');
  std::sort(picked.begin(), picked.end());
  EXPECT_EQ(picked, Selected()) << "picked vertices stay selected";
  char hint[64];
  std::snprintf(hint, sizeof(hint), "Click next vertex to connect with (total: %d)", c.chainLeft);
  if (c.chainLeft) {
    EXPECT_EQ(hint, InfoField(*app, kRsInfoHint));
  } else {
    EXPECT_NE(hint, InfoField(*app, kRsInfoHint)) << "the mode's own hint is back";
  }
}

INSTANTIATE_TEST_SUITE_P(Figures, nxChainTest, testing::ValuesIn(ChainCases()));

TEST_F(nxVertexToolTest, AChainHoldsSixteenVerticesAndShiftEnterClosesIt) {
  // Seventeen corners of a convex figure, far enough apart to pick one at a time.
  for (int i = 0; i < 17; i++) {
    const float a = float(i) * 2 * float(M_PI) / 17;
    AddVertex(1.2f * std::cos(a), 1.2f * std::sin(a));
  }
  app->SetToolMode(nxcmdRsConnect, true);
  for (int i = 0; i < 16; i++) ClickVertex(i);
  EXPECT_EQ(16, connectState.connect_count);
  // Plain Enter is not a close.
  Play(KeyTap(app->frame + 1, kScanEnter));
  EXPECT_EQ(16, connectState.connect_count);
  EXPECT_FALSE(DrawnBetween(PixelOf(15), PixelOf(0), 15));
  Play(ChordSteps(app->frame + 1, {kScanEnter, true, false, false}));
  EXPECT_EQ(0, connectState.connect_count);
  ASSERT_EQ(1, model->PolygonCount());
  EXPECT_EQ(16, model->GetPolygon(0)->IndexCount());
  // The views redrew with every edge of the new polygon, the closing one included.
  for (int i = 0; i < 16; i++)
    EXPECT_TRUE(DrawnBetween(PixelOf(i), PixelOf((i + 1) % 16), 15)) << "edge " << i;

  // The seventeenth pick ends the chain without a polygon; the sixteen stay selected.
  model->DeletePolygon(0);
  model->SelectVertices(nxcmdRsDeselectAllVertices);
  for (int i = 0; i < 17; i++) ClickVertex(i);
  EXPECT_EQ(0, connectState.connect_count);
  EXPECT_EQ(0, model->PolygonCount());
  const std::vector<int> selected = Selected();
  ASSERT_GE(selected.size(), 16u);
  for (int i = 0; i < 16; i++) EXPECT_EQ(i, selected[i]);
  EXPECT_TRUE(boxes.empty());
}

enum nxChainDrop { kRightClick, kEsc, kOtherMode, kOtherModel, kDeletedVertices };
class nxChainDropTest : public nxVertexToolTest, public testing::WithParamInterface<nxChainDrop> {};

TEST_P(nxChainDropTest, AnOpenChainIsDroppedByButtonTwoEscAnotherModeAndRenumbering) {
  const nxChainDrop way = GetParam();
  AddVertex(0, 0);
  AddVertex(0.5f, 0);
  app->SetToolMode(nxcmdRsTriangleFan, true);
  ClickVertex(0);
  ClickVertex(1);
  ASSERT_EQ(2, connectState.connect_count);
  int sx = 5, sy = 5;
  view->LocalToGlobal(sx, sy);
  if (way == kRightClick) {
    Play(RightClick(app->frame + 1, sx, sy));
  } else if (way == kEsc) {
    Play(KeyTap(app->frame + 1, kScanEsc));
  } else if (way == kOtherMode) {
    app->SetToolMode(nxcmdRsSelectVertices, true);
    Play({MouseStep(app->frame + 1, 0, false, sx, sy)});
  } else if (way == kDeletedVertices) {
    // The picked (selected) vertices deleted with the mode kept: what was vertex 2 is now
    // vertex 0, which a stale chain would take for its own first vertex.
    AddVertex(0.5f, 0.5f);
    app->SetToolMode(nxcmdRsDeleteSelectedVertices, true);
    ASSERT_EQ(1, model->VertexCount());
    Play({MouseStep(app->frame + 1, 0, false, sx, sy)});
    EXPECT_EQ(0, connectState.connect_count);
    ClickVertex(0);
    EXPECT_EQ(1, connectState.connect_count);
    EXPECT_TRUE(boxes.empty());
    return;
  } else {
    // The same places in a new current model: its first pick starts a chain of its own
    // rather than finishing a triangle with the other model's indices.
    model = app->document.NewModel(nxEditorModel::kSector);
    AddVertex(0, 0);
    AddVertex(0.5f, 0);
    AddVertex(0.5f, 0.5f);
    Play({MouseStep(app->frame + 1, 0, false, sx, sy)});
    EXPECT_EQ(0, connectState.connect_count);
    ClickVertex(2);
    EXPECT_EQ(1, connectState.connect_count);
    EXPECT_EQ(0, model->PolygonCount());
    return;
  }
  EXPECT_EQ(0, connectState.connect_count) << way;
  EXPECT_EQ(0, model->PolygonCount()) << way;
  EXPECT_NE("Click next vertex to connect with (total: 2)", InfoField(*app, kRsInfoHint));
}

INSTANTIATE_TEST_SUITE_P(Ways, nxChainDropTest,
                         testing::Values(kRightClick, kEsc, kOtherMode, kOtherModel,
                                         kDeletedVertices));

}  // namespace
