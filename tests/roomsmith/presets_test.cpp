// The shape presets: what each builder adds to the model and to the engine sector of a sector
// model, the split of a large regular polygon, snapping, and the drags that make them through
// the window callback.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "engine/polygon.h"
#include "engine/sector.h"
#include "engine/world.h"
#include "roomsmith/app/presets.h"
#include "roomsmith/model/editormodel.h"
#include "draft_helpers.h"

namespace {

// The editor at its first frame, with the top view (draft 1).
class nxRoomsmithPresetTest : public nxEditorAppTestOf<nxRoomsmithDraftTest> {
 protected:
  nxDraftView* top = nullptr;

  void SetUp() override {
    nxEditorAppTestOf<nxRoomsmithDraftTest>::SetUp();
    if (HasFatalFailure()) return;
    app->Run(1);
    top = DraftViewNumber(*app, 1);
    ASSERT_NE(nullptr, top);
  }
  // The engine sector that sector models' presets fill (entry 0 of the world's list).
  nxSector* EngineSector() {
    nxWorld* const world = app->GetWorld();
    return world && world->sectors.Length() > 0 ? static_cast<nxSector*>(world->sectors.Get(0))
                                                : nullptr;
  }
};

bool OnGrid(const float value, const float spacing) {
  const float steps = value / spacing;
  return std::fabs(steps - std::rint(steps)) < 1e-4f;
}

bool VertexOnGrid(const nxEditorVertex& v, const float spacing) {
  return OnGrid(v.x, spacing) && OnGrid(v.y, spacing) && OnGrid(v.z, spacing);
}

std::vector<int> Corners(const nxEditorPolygon* polygon) {
  std::vector<int> corners;
  for (int k = 0; k < polygon->IndexCount(); k++) corners.push_back(polygon->Index(k));
  return corners;
}

TEST_F(nxRoomsmithPresetTest, EachPresetAddsItsVerticesAndFacesAndSectorModelsTheirEngineFaces) {
  nxDraftView* const view = top;
  // Depths are view pixels; 30 pixels is well away from the front face.
  struct Case {
    const char* name;
    int kind;
    std::function<void()> build;
    int vertices, faces, engineFaces;
  } cases[] = {
      {"box of depth 0", nxEditorModel::kSector, [view] { BuildBox(view, 100, 80, 140, 120, 0); },
       4, 1, 1},
      {"box", nxEditorModel::kSector, [view] { BuildBox(view, 100, 80, 140, 120, 30); }, 8, 6, 6},
      {"prism of 8 sides", nxEditorModel::kSector,
       [view] {
         presetDrag.preset_sides = 8;
         BuildPrism(view, 120, 100, 150, 100, 30);
       },
       16, 10, 10},
      {"prism of depth 0", nxEditorModel::kSector,
       [view] {
         presetDrag.preset_sides = 8;
         BuildPrism(view, 120, 100, 150, 100, 0);
       },
       8, 1, 1},
      {"pyramid of 8 sides", nxEditorModel::kThing,
       [view] {
         presetDrag.preset_sides = 8;
         BuildPyramid(view, 120, 100, 150, 100, 30);
       },
       9, 9, 0},
      {"torus 12 x 8", nxEditorModel::kSector,
       [view] {
         presetDrag.preset_sides = 12;
         editorSettings.torus_cross = 8;
         BuildTorus(view, 120, 100, 150, 100, 20, 40);
       },
       96, 96, 0},
      {"sphere of detail 16", nxEditorModel::kSprite,
       [view] {
         presetDrag.preset_sides = 16;
         BuildSphere(view, 120, 100, 150, 100);
       },
       114, 256, 0},
      {"40-gon", nxEditorModel::kSector,
       [view] {
         presetDrag.preset_sides = 40;
         CreateFlatPreset(view, 120, 100, 150, 100, 0, false, nullptr);
       },
       40, 3, 1},
      {"box on a room", nxEditorModel::kRoom, [view] { BuildBox(view, 100, 80, 140, 120, 30); }, 0,
       0, 0},
      {"square on a room", nxEditorModel::kRoom,
       [view] {
         presetDrag.preset_sides = 4;
         CreateFlatPreset(view, 120, 100, 150, 100, 0, false, nullptr);
       },
       0, 0, 0},
      {"torus on a room", nxEditorModel::kRoom,
       [view] {
         presetDrag.preset_sides = 12;
         editorSettings.torus_cross = 8;
         BuildTorus(view, 120, 100, 150, 100, 20, 40);
       },
       96, 96, 0},
      {"torus of equal radii", nxEditorModel::kSector,
       [view] { BuildTorus(view, 120, 100, 150, 100, 30, 30); }, 0, 0, 0},
      {"box of no width", nxEditorModel::kSector, [view] { BuildBox(view, 100, 80, 100, 120, 30); },
       0, 0, 0},
      {"sphere of no radius", nxEditorModel::kSector,
       [view] { BuildSphere(view, 120, 100, 120, 100); }, 0, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    nxEditorModel* const model = app->document.NewModel(c.kind);
    ASSERT_NE(nullptr, model);
    nxSector* const sector = EngineSector();
    ASSERT_NE(nullptr, sector);
    const int engineBefore = sector->GetNumPolygons();
    c.build();
    EXPECT_EQ(c.vertices, model->VertexCount());
    ASSERT_EQ(c.faces, model->PolygonCount());
    EXPECT_EQ(c.engineFaces, sector->GetNumPolygons() - engineBefore);
    for (int p = 0; p < model->PolygonCount(); p++)
      EXPECT_TRUE(model->GetPolygon(p)->selected) << "face " << p;

    // An engine face stands on the points of its editor face, whatever the sector held
    // before; the engine keeps the whole regular polygon in one face.
    for (int p = engineBefore; p < sector->GetNumPolygons(); p++) {
      nxPolygon3D* const engine = sector->GetPolygon(p);
      const nxEditorPolygon* face = nullptr;
      for (int f = 0; f < model->PolygonCount() && !face; f++)
        if (std::string(model->GetPolygon(f)->GetName()) == engine->GetName())
          face = model->GetPolygon(f);
      ASSERT_NE(nullptr, face) << engine->GetName();
      EXPECT_EQ(kTextureTypeGouraud, engine->GetTextureType());
      if (c.vertices == 40) {
        EXPECT_EQ(40, engine->GetNumVertices());
        continue;
      }
      ASSERT_EQ(face->IndexCount(), engine->GetNumVertices());
      // Box and prism faces: listed order before the reversal of the editor face.
      std::vector<nxVec3> editorPoints, enginePoints;
      for (int k = 0; k < face->IndexCount(); k++) {
        editorPoints.push_back(face->Corner(k).Position());
        enginePoints.push_back(engine->Vwor(k));
      }
      std::sort(editorPoints.begin(), editorPoints.end(), [](const nxVec3& a, const nxVec3& b) {
        return a.x != b.x ? a.x < b.x : a.y != b.y ? a.y < b.y : a.z < b.z;
      });
      std::sort(enginePoints.begin(), enginePoints.end(), [](const nxVec3& a, const nxVec3& b) {
        return a.x != b.x ? a.x < b.x : a.y != b.y ? a.y < b.y : a.z < b.z;
      });
      EXPECT_EQ(editorPoints, enginePoints) << engine->GetName();
    }
  }
}

TEST_F(nxRoomsmithPresetTest, AFortyGonSplitsIntoPiecesOfSixteenCornersThatShareTheirEnds) {
  nxEditorModel* const model = app->document.NewModel(nxEditorModel::kSector);
  presetDrag.preset_sides = 40;
  std::vector<int> out;
  CreateFlatPreset(top, 120, 100, 160, 100, 0, false, &out);
  ASSERT_EQ(40u, out.size());
  ASSERT_EQ(3, model->PolygonCount());
  std::vector<int> first, second, third;
  for (int i = 0; i <= 15; i++) first.push_back(out[i]);
  for (int i = 15; i <= 30; i++) second.push_back(out[i]);
  for (int i = 30; i <= 39; i++) third.push_back(out[i]);
  third.push_back(out[0]);
  third.push_back(out[15]);
  EXPECT_EQ(first, Corners(model->GetPolygon(0)));
  EXPECT_EQ(second, Corners(model->GetPolygon(1)));
  EXPECT_EQ(third, Corners(model->GetPolygon(2)));
  // Names of their own, so that the world file keeps them apart.
  EXPECT_STRNE(model->GetPolygon(0)->GetName(), model->GetPolygon(1)->GetName());
  EXPECT_STRNE(model->GetPolygon(1)->GetName(), model->GetPolygon(2)->GetName());
  // Corner 0 is the dragged point.
  const nxVec3 dragged = top->ScreenToWorld(160, 100, 0);
  const nxVec3 corner = model->GetVertex(out[0]).Position();
  EXPECT_NEAR(dragged.x, corner.x, 1e-4);
  EXPECT_NEAR(dragged.y, corner.y, 1e-4);
  EXPECT_NEAR(dragged.z, corner.z, 1e-4);
}

TEST_F(nxRoomsmithPresetTest, ASphereHasNineRingsWithSingleVertexPoles) {
  nxEditorModel* const model = app->document.NewModel(nxEditorModel::kRoom);
  presetDrag.preset_sides = 16;
  BuildSphere(top, 120, 100, 150, 100);
  // Rings by height along the view direction (world y in the top view).
  std::map<long, int> rings;
  for (int i = 0; i < model->VertexCount(); i++) rings[std::lround(model->GetVertex(i).y * 1000)]++;
  ASSERT_EQ(9u, rings.size());
  EXPECT_EQ(1, rings.begin()->second);
  EXPECT_EQ(1, rings.rbegin()->second);
  for (auto ring = std::next(rings.begin()); ring != std::prev(rings.end()); ++ring)
    EXPECT_EQ(16, ring->second);
}

TEST_F(nxRoomsmithPresetTest, SnappingPutsBoxCornersAndTheApexOnTheGridButNotRoundShapes) {
  editorSettings.show_grid = true;
  editorSettings.snap_to_grid = true;
  const float spacing = editorSettings.grid_spacing;
  struct Case {
    const char* name;
    std::function<void()> build;
    bool onGrid;
  } cases[] = {
      {"box", [this] { BuildBox(top, 103, 81, 147, 119, 33); }, true},
      {"pyramid",
       [this] {
         presetDrag.preset_sides = 4;
         BuildPyramid(top, 121, 103, 151, 110, 37);
       },
       true},
      {"torus",
       [this] {
         presetDrag.preset_sides = 12;
         BuildTorus(top, 121, 103, 151, 110, 21, 43);
       },
       false},
      {"sphere",
       [this] {
         presetDrag.preset_sides = 16;
         BuildSphere(top, 121, 103, 151, 110);
       },
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    nxEditorModel* const model = app->document.NewModel(nxEditorModel::kThing);
    c.build();
    ASSERT_GT(model->VertexCount(), 0);
    int onGrid = 0;
    for (int i = 0; i < model->VertexCount(); i++)
      onGrid += VertexOnGrid(model->GetVertex(i), spacing);
    if (c.onGrid) EXPECT_EQ(model->VertexCount(), onGrid);
    else EXPECT_LT(onGrid, model->VertexCount());
  }
}

TEST_F(nxRoomsmithPresetTest, MissingEngineSectorStillGivesTheModelItsShape) {
  nxEditorModel* const model = app->document.NewModel(nxEditorModel::kSector);
  nxSector* const sector = EngineSector();
  ASSERT_NE(nullptr, sector);
  const int before = sector->GetNumPolygons();
  model->sectorIndex = 7;
  presetDrag.preset_sides = 6;
  CreateFlatPreset(top, 120, 100, 150, 100, 0, false, nullptr);
  BuildBox(top, 100, 80, 140, 120, 30);
  EXPECT_EQ(1 + 6, model->PolygonCount());
  EXPECT_EQ(before, sector->GetNumPolygons());
}

// A preset that cannot add to the current model says why, and the empty room it left alone
// does not keep the world from being saved.
TEST_F(nxRoomsmithPresetTest, APresetOnARoomSaysWhyNothingWasAdded) {
  std::vector<std::string> boxes;
  app->beforeFrame = [this, &boxes](int) {
    if (nxComponent* const modal = app->GetModal()) {
      boxes.push_back(ModalTexts(modal));
      app->Dismiss(nxcmdOK);
    }
  };
  nxEditorModel* const room = app->document.NewModel(nxEditorModel::kRoom);
  BuildBox(top, 100, 80, 140, 120, 30);
  EXPECT_EQ(0, room->VertexCount());
  ASSERT_EQ(1u, boxes.size());
  EXPECT_NE(std::string::npos, boxes[0].find("A room takes no shapes")) << boxes[0];
  app->document.NewModel(nxEditorModel::kRoom);
  nxEditorModel* const sector = app->document.NewModel(nxEditorModel::kSector);
  BuildBox(top, 100, 80, 140, 120, 30);
  EXPECT_EQ(8, sector->VertexCount());
  EXPECT_TRUE(app->document.Save("rooms.zip", true)) << app->document.GetError();
}

// The solids a room does not take, dragged in full: the second release ends the drag and says
// why once, and the editor goes on taking input. Said from a redraw, the box's own loop would
// redraw the view and say it again, box inside box.
TEST_F(nxRoomsmithPresetTest, ASolidDraggedInARoomEndsWithOneBoxAndTheEditorGoesOn) {
  nxDraftView* const view = top;
  nxEditorModel* const room = app->document.NewModel(nxEditorModel::kRoom);
  std::vector<std::string> boxes;
  app->beforeFrame = [&](int) {
    if (nxComponent* const modal = app->GetModal()) {
      boxes.push_back(ModalTexts(modal));
      app->Dismiss(nxcmdOK);
    }
  };
  for (const int mode : {nxcmdRsCreateBox, nxcmdRsCreatePrism, nxcmdRsCreatePyramid}) {
    SCOPED_TRACE(mode);
    boxes.clear();
    app->SetToolMode(mode, true);
    app->script = Steps({ViewDrag(view, app->frame + 1, {{100, 80}, {140, 120}}),
                         ViewDrag(view, app->frame + 5, {{150, 100}, {150, 70}})});
    app->Run(12);
    ASSERT_EQ(1u, boxes.size()) << ::testing::PrintToString(boxes);
    EXPECT_NE(std::string::npos, boxes[0].find("A room takes no shapes")) << boxes[0];
    EXPECT_FALSE(presetDrag.solid_preset_active);
    EXPECT_EQ(nullptr, app->GetMouseCapture());
    EXPECT_EQ(nullptr, app->GetModal());
    EXPECT_EQ(0, room->VertexCount());
  }

  // The editor still answers: a torus, which rooms take, is made by the next two drags.
  app->SetToolMode(nxcmdRsCreateTorus, true);
  app->script = Steps({ViewDrag(view, app->frame + 1, {{120, 100}, {150, 100}}),
                       ViewDrag(view, app->frame + 5, {{10, 10}, {135, 100}})});
  app->Run(10);
  EXPECT_EQ(12 * 8, room->PolygonCount());
  EXPECT_FALSE(presetDrag.solid_preset_active);
}

TEST_F(nxRoomsmithPresetTest, A2DPresetIsMadeByADragOnlyAndARightClickDropsIt) {
  nxDraftView* const view = top;
  nxEditorModel* const model = app->document.NewModel(nxEditorModel::kSector);
  app->SetToolMode(nxcmdRsCreateHexagon, true);

  // A click without a drag adds nothing.
  app->script = ViewDrag(view, app->frame + 1, {{120, 100}});
  app->Run(2);
  EXPECT_EQ(0, model->PolygonCount());
  EXPECT_FALSE(presetDrag.flat_preset_active);

  // A right click in the middle of the drag drops it.
  int ax, ay, sx, sy;
  ViewToScreen(view, 120, 100, ax, ay);
  ViewToScreen(view, 140, 100, sx, sy);
  app->script = Steps(
      {{MouseStep(app->frame + 1, 1, true, ax, ay), MouseStep(app->frame + 2, 0, false, sx, sy)},
       RightClick(app->frame + 3, sx, sy)});
  app->Run(3);
  EXPECT_EQ(0, model->PolygonCount());
  EXPECT_EQ(nullptr, app->GetMouseCapture());
  app->script = {MouseStep(app->frame + 1, 1, false, sx, sy)};
  app->Run(1);
  EXPECT_EQ(0, model->PolygonCount()) << "a release without its press";

  // The drag shows its hint and outline and makes the hexagon at the release, corner 0 under
  // the pointer.
  app->script = ViewDrag(view, app->frame + 1, {{120, 100}, {135, 90}, {150, 100}});
  std::string hint;
  app->afterFrame = [this, &hint](int) {
    if (presetDrag.flat_preset_active) hint = InfoField(*app, kRsInfoHint);
  };
  app->Run(4);
  app->afterFrame = nullptr;
  EXPECT_EQ("Now enlarge and rotate the hexagon", hint);
  ASSERT_EQ(1, model->PolygonCount());
  const nxEditorPolygon* const hexagon = model->GetPolygon(0);
  ASSERT_EQ(6, hexagon->IndexCount());
  const nxVec2 corner = view->WorldToScreen(hexagon->Corner(0).Position());
  EXPECT_NEAR(150, corner.x, 1);
  EXPECT_NEAR(100, corner.y, 1);
  EXPECT_EQ(nullptr, app->GetMouseCapture());
}

// Once the polygon is built the drag's hint gives way to the tool's own again.
TEST_F(nxRoomsmithPresetTest, AFlatPresetsHintEndsWithItsDrag) {
  nxDraftView* const view = top;
  nxEditorModel* const model = app->document.NewModel(nxEditorModel::kSector);
  editorSettings.ngon_sides = 12;
  app->SetToolMode(nxcmdRsCreateNGon, true);
  const std::string toolHint = InfoField(*app, kRsInfoHint);
  app->script = ViewDrag(view, app->frame + 1, {{120, 100}, {135, 90}, {150, 100}});
  std::string dragHint;
  app->afterFrame = [this, &dragHint](int) {
    if (presetDrag.flat_preset_active) dragHint = InfoField(*app, kRsInfoHint);
  };
  app->Run(5);
  app->afterFrame = nullptr;
  EXPECT_EQ("Now enlarge and rotate the 12-gon", dragHint);
  ASSERT_EQ(1, model->PolygonCount());
  EXPECT_EQ(toolHint, InfoField(*app, kRsInfoHint));
  EXPECT_NE(dragHint, toolHint);
}

TEST_F(nxRoomsmithPresetTest, ASphereDragShowsItsHintAlsoAfterATorusAndEscAbandonsABox) {
  nxDraftView* const view = top;
  nxEditorModel* const model = app->document.NewModel(nxEditorModel::kRoom);
  std::vector<std::string> hints;
  app->afterFrame = [this, &hints](int) { hints.push_back(InfoField(*app, kRsInfoHint)); };

  // A torus: the outer ring, then the inner one dragged from anywhere.
  app->SetToolMode(nxcmdRsCreateTorus, true);
  app->script = Steps({ViewDrag(view, app->frame + 1, {{120, 100}, {150, 100}}),
                       ViewDrag(view, app->frame + 4, {{10, 10}, {135, 100}})});
  app->Run(7);
  EXPECT_FALSE(presetDrag.solid_preset_active);
  EXPECT_EQ(12 * 8, model->PolygonCount());

  // The sphere's drag reads its own hint with the radius dragged so far.
  app->SetToolMode(nxcmdRsCreateSphere, true);
  hints.clear();
  app->script = ViewDrag(view, app->frame + 1, {{120, 100}, {150, 100}});
  app->Run(4);
  char expected[64];
  std::snprintf(
      expected, sizeof(expected), "Define the diameter of sphere [%.3f]",
      double((view->ScreenToWorld(150, 100, 0) - view->ScreenToWorld(120, 100, 0)).Norm()));
  EXPECT_NE(hints.end(), std::find(hints.begin(), hints.end(), expected))
      << ::testing::PrintToString(hints);
  EXPECT_EQ(12 * 8 + 16 * 16, model->PolygonCount());
  EXPECT_FALSE(presetDrag.solid_preset_active);

  // Esc between the two drags of a box abandons it; the next drag starts a new box.
  nxEditorModel* const sector = app->document.NewModel(nxEditorModel::kSector);
  app->SetToolMode(nxcmdRsCreateBox, true);
  app->script = Steps(
      {ViewDrag(view, app->frame + 1, {{100, 80}, {140, 120}}), KeyTap(app->frame + 4, kScanEsc)});
  app->Run(5);
  EXPECT_FALSE(presetDrag.solid_preset_active);
  app->script = ViewDrag(view, app->frame + 1, {{100, 80}, {130, 110}});
  app->Run(3);
  EXPECT_EQ(0, sector->PolygonCount());
  EXPECT_TRUE(presetDrag.solid_preset_active);
  EXPECT_EQ(3, presetDrag.solid_stage) << "waiting for the depth";
  // The test clock stands still, so a press where the last one was is a double click: it
  // starts the depth drag like a press.
  app->script = ViewDrag(view, app->frame + 1, {{100, 80}, {100, 60}});
  app->Run(3);
  EXPECT_FALSE(presetDrag.solid_preset_active);
  EXPECT_EQ(6, sector->PolygonCount());
  EXPECT_EQ(8, sector->VertexCount());
}

// The normal of a face by its corner order (Newell's sum, world coordinates); faces whose
// normal points into the solid are seen from inside, as a box's faces are.
nxVec3 FaceNormal(const nxEditorPolygon* face) {
  nxVec3 n(0, 0, 0);
  const int count = face->IndexCount();
  for (int k = 0; k < count; k++) {
    const nxVec3 a = face->Corner(k).Position(), b = face->Corner((k + 1) % count).Position();
    n += nxVec3((a.y - b.y) * (a.z + b.z), (a.z - b.z) * (a.x + b.x), (a.x - b.x) * (a.y + b.y));
  }
  return n;
}

nxVec3 FaceCentre(const nxEditorPolygon* face) {
  nxVec3 c(0, 0, 0);
  for (int k = 0; k < face->IndexCount(); k++) c += face->Corner(k).Position();
  return c * (1.0f / float(face->IndexCount()));
}

TEST_F(nxRoomsmithPresetTest, EverySolidFacesInwardsAndEveryFlatShapeFacesItsViewInEachView) {
  // The inside of a solid is seen from where the player walks; a flat shape is seen from the
  // side of the view it was drawn in, as a box's front face is. Depths and radii are pixels.
  const int views[] = {nxcmdRsViewTop,   nxcmdRsViewBottom, nxcmdRsViewLeft,
                       nxcmdRsViewRight, nxcmdRsViewFront,  nxcmdRsViewBack};
  const char* const kinds[] = {"box", "prism", "pyramid", "torus", "sphere", "hexagon", "N-gon"};
  for (const int orientation : views) {
    top->SendCommand(top, orientation);
    for (const char* const kind : kinds) {
      SCOPED_TRACE(std::string(kind) + " in view " + std::to_string(orientation & 0xff));
      const std::string k = kind;
      nxEditorModel* const model = app->document.NewModel(nxEditorModel::kSector);
      // Inside: a point (solids) or, for the torus, the circle through its tube.
      nxVec3 inside = top->ScreenToWorldF(120, 100, -15);
      if (k == "box") BuildBox(top, 100, 80, 140, 120, 30);
      if (k == "box") inside = top->ScreenToWorldF(120, 100, -15);
      presetDrag.preset_sides = k == "torus" ? 12 : k == "sphere" ? 16 : k == "hexagon" ? 6 : 7;
      editorSettings.torus_cross = 8;
      if (k == "prism") BuildPrism(top, 120, 100, 150, 100, 30);
      if (k == "pyramid") BuildPyramid(top, 120, 100, 150, 100, 30);
      if (k == "pyramid") inside = top->ScreenToWorldF(120, 100, -5);
      if (k == "torus") BuildTorus(top, 120, 100, 150, 100, 20, 40);
      if (k == "sphere") BuildSphere(top, 120, 100, 150, 100);
      if (k == "sphere") inside = top->ScreenToWorldF(120, 100, 0);
      const bool flat = k == "hexagon" || k == "N-gon";
      if (flat) CreateFlatPreset(top, 120, 100, 150, 100, 0, false, nullptr);
      ASSERT_GT(model->PolygonCount(), 0);
      // Towards the one who looks at the view.
      const nxVec3 towardsViewer = top->ScreenToWorldF(0, 0, -1) - top->ScreenToWorldF(0, 0, 0);
      const nxVec3 axis = towardsViewer * (1 / towardsViewer.Norm());
      const nxVec3 ringCentre = top->ScreenToWorldF(120, 100, 0);
      const float unit = (top->ScreenToWorldF(1, 0, 0) - top->ScreenToWorldF(0, 0, 0)).Norm();
      int outward = 0;
      for (int p = 0; p < model->PolygonCount(); p++) {
        const nxEditorPolygon* const face = model->GetPolygon(p);
        const nxVec3 n = FaceNormal(face), c = FaceCentre(face);
        if (n.Norm() < 1e-6f) continue;  // a sphere's pole triangle repeats a corner
        nxVec3 target = inside;
        if (k == "torus") {
          // The middle of the tube next to the face: on the ring of radius 30 pixels.
          nxVec3 d = c - ringCentre;
          d = d - axis * (d * axis);
          target = ringCentre + d * (30 * unit / d.Norm());
        }
        const float towards = flat ? n * towardsViewer : n * (target - c);
        if (towards <= 0) outward++;
      }
      EXPECT_EQ(0, outward) << "of " << model->PolygonCount() << " faces";
    }
  }
}

TEST_F(nxRoomsmithPresetTest, ASolidIsAsDeepAsItsHintSaysInWhicheverViewTheDepthIsDragged) {
  editorSettings.show_grid = true;
  editorSettings.snap_to_grid = true;
  editorSettings.grid_spacing = 0.5f;
  nxDraftView* const back = DraftViewNumber(*app, 2);
  ASSERT_NE(nullptr, back);
  // The two views at different scales: the top view shows 10 units, the back view 4.
  top->extent = 10;
  top->origin = nxVec3(0.1f, 0.2f, 0.3f);
  top->UpdateTransform();
  back->extent = 4;
  back->origin = nxVec3(0, 0, 0);
  back->UpdateTransform();
  std::vector<std::string> hints, boxes;
  app->afterFrame = [&](int) { hints.push_back(InfoField(*app, kRsInfoHint)); };
  app->beforeFrame = [&](int) {
    if (nxComponent* const modal = app->GetModal()) {
      boxes.push_back(ModalTexts(modal));
      app->Dismiss(nxcmdOK);
    }
  };
  const auto pixel = [](const nxDraftView* view, const nxVec3& p) {
    const nxVec2 q = view->WorldToScreen(p);
    return std::make_pair(int(q.x), int(q.y));
  };
  // The base in the top view, the depth dragged up 1.6 units in the back view: the grid
  // makes it 1.5, which the hint shows and the prism gets.
  const float scale = float((back->Width() + back->Height()) / 2) / back->extent;
  const std::pair<int, int> floor = pixel(back, nxVec3(0, 0, 0));
  struct Case {
    int mode;
    float dragged;  // world units
    float depth;    // after the grid; 0: refused
  } cases[] = {{nxcmdRsCreatePrism, 1.6f, 1.5f},
               {nxcmdRsCreateBox, 1.6f, 1.5f},
               {nxcmdRsCreatePyramid, 0.9f, 1.0f},
               {nxcmdRsCreatePrism, 0.2f, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mode);
    SCOPED_TRACE(c.dragged);
    nxEditorModel* const model = app->document.NewModel(nxEditorModel::kSector);
    app->SetToolMode(c.mode, true);
    hints.clear();
    boxes.clear();
    const int lift = int(std::lround(c.dragged * scale));
    app->script = Steps(
        {ViewDrag(top, app->frame + 1, {pixel(top, nxVec3(0, 0, 0)), pixel(top, nxVec3(1, 0, 1))}),
         ViewDrag(
             back, app->frame + 5,
             {floor, {floor.first, floor.second - lift / 2}, {floor.first, floor.second - lift}})});
    app->Run(12);
    EXPECT_FALSE(presetDrag.solid_preset_active);
    if (c.depth == 0) {
      EXPECT_EQ(0, model->PolygonCount()) << "a depth that snaps to nothing builds nothing";
      ASSERT_EQ(1u, boxes.size());
      EXPECT_NE(std::string::npos, boxes[0].find("less than half a grid step")) << boxes[0];
      continue;
    }
    EXPECT_TRUE(boxes.empty()) << ::testing::PrintToString(boxes);
    char hint[64];
    std::snprintf(hint, sizeof(hint), "[%.3f]", double(c.depth));
    bool shown = false;
    for (const std::string& h : hints) shown = shown || h.find(hint) != std::string::npos;
    EXPECT_TRUE(shown) << hint << " in " << ::testing::PrintToString(hints);
    ASSERT_GT(model->VertexCount(), 0);
    float low = 1e9f, high = -1e9f;
    for (int i = 0; i < model->VertexCount(); i++) {
      low = std::min(low, model->GetVertex(i).y);
      high = std::max(high, model->GetVertex(i).y);
    }
    EXPECT_FLOAT_EQ(c.depth, high - low);
  }
}

}  // namespace
