#include "roomsmith/app/presets.h"

#include <cmath>
#include <algorithm>
#include <cstdlib>
#include <map>
#include <string>

#include "engine/polygon.h"
#include "engine/sector.h"
#include "engine/world.h"
#include "nxws/messagebox.h"
#include "roomsmith/app/draftview.h"
#include "roomsmith/app/editorapp.h"
#include "roomsmith/model/editormodel.h"
#include "system/inputevent.h"
#include "system/system.h"
#include "util/nameobject.h"

nxPresetDrag presetDrag;

namespace {

// Pens of the draft view's palette.
const int kColOutline = 6, kColRubberBand = 10;
// Sides of the fine ring drawn with the torus and sphere outlines.
const int kRingSides = 64;
// A regular polygon piece holds at most this many corners.
const int kMaxPieceCorners = 16;
const double kTwoPi = 2 * M_PI;

nxEditorApp* EditorOf(const nxDraftView* view) {
  return view ? static_cast<nxEditorApp*>(view->app) : nullptr;
}

float Distance(const int x1, const int y1, const int x2, const int y2) {
  return float(std::hypot(double(x2) - x1, double(y2) - y1));
}

// The world distance between two view pixels at depth 0, the second snapped when asked.
float WorldDistance(const nxDraftView* view, const int x1, const int y1, const int x2, const int y2,
                    const bool snapSecond) {
  nxVec3 b = view->ScreenToWorld(x2, y2, 0);
  if (snapSecond) view->SnapToGrid(b);
  return (b - view->ScreenToWorld(x1, y1, 0)).Norm();
}

bool Snapping() {
  return editorSettings.show_grid && editorSettings.snap_to_grid && editorSettings.grid_spacing > 0;
}

// The depth of a solid in world units: the length of the depth drag in the view it is made in,
// a whole number of grid steps while the grid snaps. The hint shows it and the solid gets it,
// whichever view its base was drawn in.
float DragDepth(const nxDraftView* view, const int x1, const int y1, const int x2, const int y2) {
  const float length = WorldDistance(view, x1, y1, x2, y2, false);
  if (!Snapping()) return length;
  const float step = editorSettings.grid_spacing;
  return std::rint(length / step) * step;
}

// View pixels of a world length in a view.
float PixelsOf(const nxDraftView* view, const float length) {
  const float unit = (view->ScreenToWorldF(1, 0, 0) - view->ScreenToWorldF(0, 0, 0)).Norm();
  return unit > 0 ? length / unit : 0;
}

// A live draft view of the editor: a closed window's view must not be drawn through.
bool IsLiveView(const nxDraftView* view) {
  nxEditorApp* const editor = EditorOf(view);
  if (!editor) return false;
  struct Search {
    const nxDraftView* view;
    bool found;
  } search = {view, false};
  editor->ForEach(
      [](nxComponent* const c, void* const data) {
        Search* const s = static_cast<Search*>(data);
        if (c->id == kRsIdDraftWindow && static_cast<nxWindow*>(c)->GetClient() == s->view)
          s->found = true;
        return s->found;
      },
      &search);
  return search.found;
}

// What a builder adds to: the current model and, for a sector model whose engine sector
// exists, that sector.
class PresetBuild {
 public:
  nxDraftView* const view;
  nxEditorApp* const editor;
  nxEditorModel* model = nullptr;
  nxSector* sector = nullptr;
  nxWorld* world = nullptr;  // the engine sector's

  // False (nothing is to be added) without a current model, and for a room model unless
  // rooms take the preset.
  PresetBuild(nxDraftView* const v, const bool rooms) : view(v), editor(EditorOf(v)) {
    if (!view || !editor) return;
    nxEditorModel* const current = editor->document.GetCurrentModel();
    // Without a current model the draft view has said so already.
    if (!current) return;
    if (!rooms && current->GetKind() == nxEditorModel::kRoom) {
      MessageBox(editor, "Error",
                 "A room takes no shapes: its walls come from\nits floor corners and height. Build "
                 "shapes\nin a sector (Model > Create > Sector).",
                 kMbOk | 1);
      return;
    }
    model = current;
    if (model->GetKind() != nxEditorModel::kSector) return;
    nxWorld* const shown = editor->GetWorld();
    const int i = model->sectorIndex;
    if (shown && i >= 0 && i < shown->sectors.Length()) {
      sector = static_cast<nxSector*>(shown->sectors.Get(i));
      world = shown;
    }
  }
  bool Usable() const { return model != nullptr; }
  // The settings the engine polygons' lightmaps are made with.
  const nxEngineOptions& Options() const { return world ? world->options : kDefaultEngineOptions; }

  // The model's vertex at the view pixel and depth; the engine sector gets the point the first
  // time this build meets the vertex.
  int Vertex(const double x, const double y, const double depth, const bool snap) {
    nxVec3 p = view->ScreenToWorldF(float(x), float(y), float(depth));
    if (snap) {
      // A point off the view plane keeps its depth from its snapped twin on the plane, so that
      // a solid is as deep as its depth drag said, wherever the plane lies on the grid.
      if (depth != 0) {
        nxVec3 onPlane = view->ScreenToWorldF(float(x), float(y), 0);
        const nxVec3 offset = p - onPlane;
        view->SnapToGrid(onPlane);
        p = onPlane + offset;
      }
      view->SnapToGrid(p);
      // A coordinate just below 0 snaps to -0, which the world file would show as "-0".
      p += nxVec3(0, 0, 0);
    }
    nxEditorVertex vertex;
    vertex.SetPosition(p);
    int index = -1;
    model->AddVertex(vertex, &index);
    if (sector && engineIndex.find(index) == engineIndex.end())
      engineIndex[index] = sector->AddVertex(p);
    return index;
  }

  // A selected face with the model's current texture; its name, taken before the model may
  // drop it as a copy of a face it has.
  std::string Face(const std::vector<int>& corners, const bool reverse) {
    nxEditorPolygon* const face = new nxEditorPolygon(model);
    for (const int c : corners) face->AddIndex(c);
    if (reverse) face->Reverse();
    const std::string name = face->GetName() ? face->GetName() : "";
    AddSelected(face);
    return name;
  }

  void AddSelected(nxEditorPolygon* const polygon) {
    polygon->selected = 1;
    polygon->texture = model->currentTexture;
    model->AddPolygon(polygon, nullptr);
  }

  // The engine polygon of a face: the corners in the given order, Gouraud shaded with one
  // texture coordinate pair per corner. Null without an engine sector.
  nxPolygon3D* EngineFace(const std::string& name, const std::vector<int>& corners,
                          const float (*uv)[2]) {
    nxPolygon3D* const polygon = NewEnginePolygon(name);
    if (!polygon) return nullptr;
    for (const int c : corners) polygon->AddVertex(engineIndex[c]);
    polygon->SetTextureType(kTextureTypeGouraud);
    if (nxGouraudShaded* const gouraud = polygon->GetGouraudInfo()) {
      gouraud->Setup(int(corners.size()));
      for (size_t i = 0; i < corners.size(); i++) gouraud->SetUV(int(i), uv[i][0], uv[i][1]);
    }
    return polygon;
  }

  nxPolygon3D* NewEnginePolygon(const std::string& name) {
    if (!sector) return nullptr;
    nxPolygon3D* const polygon = new nxPolygon3D(model->currentTexture);
    nxNameObject::AddName(polygon, name.c_str());
    polygon->SetSector(sector);
    sector->AddPolygon(polygon);
    return polygon;
  }

  int EngineIndex(const int modelIndex) { return engineIndex[modelIndex]; }

  void Done() {
    if (editor) editor->UpdateModelInfo();
  }

 private:
  // Model vertex index -> engine sector vertex index, for the vertices of this build.
  std::map<int, int> engineIndex;
};

const float kQuadUV[4][2] = {{0, 0}, {0, 1}, {1, 1}, {1, 0}};
const float kTriangleUV[3][2] = {{0, 0}, {0, 1}, {1, 1}};

// CreateFlatPreset on a build that a solid shares with its side faces.
void FlatPreset(PresetBuild& build, const int cx, const int cy, const int px, const int py,
                const float depth, const bool reverse, std::vector<int>* const out) {
  const int n = presetDrag.preset_sides;
  if (!build.Usable() || n < 3) return;
  nxEditorModel* const model = build.model;
  nxEditorPolygon* polygon = new nxEditorPolygon(model);
  nxPolygon3D* const engine = build.NewEnginePolygon(polygon->GetName() ? polygon->GetName() : "");

  const double r = std::hypot(double(px) - cx, double(py) - cy);
  const double phase = std::atan2(double(py) - cy, double(px) - cx), step = kTwoPi / n;
  for (int i = 0; i < n; i++) {
    const double a = phase + i * step;
    const int index = build.Vertex(cx + r * std::cos(a), cy + r * std::sin(a), depth, true);
    polygon->AddIndex(index);
    if (engine) engine->AddVertex(build.EngineIndex(index));
    if (out) out->push_back(index);
  }
  if (reverse) polygon->Reverse();

  if (engine) {
    engine->SetTextureType(kTextureTypeGouraud);
    if (nxGouraudShaded* const gouraud = engine->GetGouraudInfo()) {
      gouraud->Setup(n);
      for (int i = 0; i < n; i++) {
        const float u = float(std::rand() % 256) / 255;
        const float v = float(std::rand() % 256) / 255;
        gouraud->SetUV(i, u, v);
      }
    }
  }

  // Pieces of at most 16 corners: each next piece starts at the last corner of the one before
  // and closes at the polygon's first corner.
  while (polygon->IndexCount() > kMaxPieceCorners) {
    const int last = kMaxPieceCorners - 1;
    std::vector<int> rest;
    for (int k = last; k < polygon->IndexCount(); k++) rest.push_back(polygon->Index(k));
    rest.push_back(polygon->Index(0));
    while (polygon->IndexCount() > kMaxPieceCorners) polygon->RemoveIndex(kMaxPieceCorners);
    build.AddSelected(polygon);
    // Made after the piece before is in the model, so that each piece gets a name of its own.
    polygon = new nxEditorPolygon(model);
    for (const int index : rest) polygon->AddIndex(index);
  }
  build.AddSelected(polygon);
  if (engine) engine->CreateLightmaps(build.Options());
}

// The box's engine face: the corner colours and the flat colour of the world file's FLATCOL,
// and a texture space of its own.
void BoxEngineFace(PresetBuild& build, const std::string& name, const std::vector<int>& corners) {
  nxPolygon3D* const polygon = build.EngineFace(name, corners, kQuadUV);
  if (!polygon) return;
  if (nxGouraudShaded* const gouraud = polygon->GetGouraudInfo()) {
    gouraud->SetGouraud(true);
    gouraud->SetColor(0, 1, 0, 0);
    gouraud->SetColor(1, 0, 1, 0);
    gouraud->SetColor(2, 0, 0, 1);
    gouraud->SetColor(3, 1, 1, 1);
  }
  polygon->SetFlatColor(1, 1, 1);
  polygon->SetTextureSpace(nxMat3(), nxVec3(0, 0, 0));
  polygon->CreateLightmaps(build.Options());
}

// The base (A) of a prism or pyramid, reversed when the solid grows towards the viewer or not
// at all.
void SolidBase(PresetBuild& build, const int cx, const int cy, const int px, const int py,
               const float depth, std::vector<int>& base) {
  FlatPreset(build, cx, cy, px, py, 0, depth <= 0, &base);
}

void DrawRings(nxDraftView* view, const int cx, const int cy, const int px, const int py) {
  DrawPresetOutline(view, cx, cy, px, py);
  const int sides = presetDrag.preset_sides;
  presetDrag.preset_sides = kRingSides;
  DrawPresetOutline(view, cx, cy, px, py);
  presetDrag.preset_sides = sides;
}

void ShowHint(nxDraftView* view, const float distance) {
  nxEditorApp* const editor = EditorOf(view);
  if (editor && presetDrag.solid_hint) editor->SetHint(presetDrag.solid_hint, double(distance));
}

// Ring drawing: the outlines from anchor to point, and the world radius in the hint.
void RingStep(nxDraftView* view, const int ax, const int ay, const int px, const int py) {
  DrawRings(view, ax, ay, px, py);
  ShowHint(view, WorldDistance(view, ax, ay, px, py, false));
}

void OuterRing(nxDraftView* view) {
  const int* const b = presetDrag.solid_base;
  DrawRings(view, b[0], b[1], b[2], b[3]);
}

void InnerRing(nxDraftView* view) {
  const int* const b = presetDrag.solid_base;
  DrawRings(view, b[0], b[1], view->drag_point[0], view->drag_point[1]);
  ShowHint(view, WorldDistance(view, b[0], b[1], view->drag_point[0], view->drag_point[1], false));
}

void DepthLine(nxDraftView* view, const int ax, const int ay, const int px, const int py) {
  int* const line = presetDrag.solid_depth_line;
  line[0] = ax;
  line[1] = ay;
  line[2] = px;
  line[3] = py;
  view->Line(ax, ay, px, py, kColRubberBand);
  ShowHint(view, DragDepth(view, ax, ay, px, py));
}

void SetBase(nxDraftView* view, const int ax, const int ay, const int px, const int py) {
  int* const b = presetDrag.solid_base;
  b[0] = ax;
  b[1] = ay;
  b[2] = px;
  b[3] = py;
  presetDrag.solid_view = view;
}

void StartHint(nxDraftView* view, const char* format) {
  presetDrag.solid_hint = format;
  ShowHint(view, 0);
}

void Finish(nxDraftView* view) {
  nxEditorApp* const editor = EditorOf(view);
  if (editor && editor->GetMouseCapture() == view) editor->CaptureMouse(nullptr);
  presetDrag.solid_preset_active = false;
  if (!editor) return;
  editor->SetToolMode(editor->tool_mode(), true);
  // Queued, so that the views redraw once the release that ended the drag is handled.
  editor->PutEvent(new nxInputEvent(SystemGetTime(), kEvBroadcast, nxcmdRsModelChanged, 0));
}

const char* FlatHint(const int mode) {
  switch (mode) {
  case nxcmdRsCreateTriangle: return "Now enlarge and rotate the triangle";
  case nxcmdRsCreateSquare: return "Now enlarge and rotate the square";
  case nxcmdRsCreateHexagon: return "Now enlarge and rotate the hexagon";
  case nxcmdRsCreateOctagon: return "Now enlarge and rotate the octagon";
  default: return nullptr;
  }
}

int FlatSides(const int mode) {
  switch (mode) {
  case nxcmdRsCreateTriangle: return 3;
  case nxcmdRsCreateSquare: return 4;
  case nxcmdRsCreateHexagon: return 6;
  case nxcmdRsCreateOctagon: return 8;
  default: return editorSettings.ngon_sides;
  }
}

void Capture(nxDraftView* view, const int x, const int y) {
  if (view->app) view->app->CaptureMouse(view);
  view->drag_anchor[0] = view->drag_point[0] = x;
  view->drag_anchor[1] = view->drag_point[1] = y;
  presetDrag.pressView = view;
}

}  // namespace

bool IsFlatPresetMode(const int mode) {
  return mode >= nxcmdRsCreateTriangle && mode <= nxcmdRsCreateNGon;
}

bool IsSolidPresetMode(const int mode) {
  return mode >= nxcmdRsCreateBox && mode <= nxcmdRsCreateSphere;
}

void DrawPresetOutline(nxDraftView* view, const int cx, const int cy, const int px, const int py) {
  const int n = presetDrag.preset_sides;
  if (n < 1) return;
  const double r = std::hypot(double(px) - cx, double(py) - cy);
  const double phase = std::atan2(double(py) - cy, double(px) - cx), step = kTwoPi / n;
  int x0 = 0, y0 = 0;
  for (int i = 0; i <= n; i++) {
    const double a = phase + i * step;
    const int x = int(std::rint(cx + r * std::cos(a))), y = int(std::rint(cy + r * std::sin(a)));
    if (i > 0) view->Line(x0, y0, x, y, kColOutline);
    x0 = x;
    y0 = y;
  }
}

void CreateFlatPreset(nxDraftView* view, const int cx, const int cy, const int px, const int py,
                      const float depth, const bool reverse, std::vector<int>* const out) {
  PresetBuild build(view, false);
  FlatPreset(build, cx, cy, px, py, depth, reverse, out);
  build.Done();
}

void BuildBox(nxDraftView* view, const int x1, const int y1, const int x2, const int y2,
              const float depth) {
  PresetBuild build(view, false);
  if (!build.Usable() || x1 == x2 || y1 == y2) return;
  const int xs[4] = {x1, x2, x2, x1}, ys[4] = {y1, y1, y2, y2};
  int p[8];
  for (int i = 0; i < 4; i++) p[i] = build.Vertex(xs[i], ys[i], 0, true);
  // A depth that snaps onto the front face makes no walls of two corners.
  bool deep = depth != 0;
  if (deep) {
    deep = false;
    for (int i = 0; i < 4; i++) {
      p[i + 4] = build.Vertex(xs[i], ys[i], -depth, true);
      deep = deep || p[i + 4] != p[i];
    }
  }
  const bool reverse = depth < 0;
  const std::vector<std::vector<int>> faces = {{p[0], p[1], p[2], p[3]}, {p[7], p[6], p[5], p[4]},
                                               {p[0], p[3], p[7], p[4]}, {p[1], p[0], p[4], p[5]},
                                               {p[2], p[1], p[5], p[6]}, {p[3], p[2], p[6], p[7]}};
  for (size_t f = 0; f < (deep ? faces.size() : 1); f++)
    BoxEngineFace(build, build.Face(faces[f], reverse), faces[f]);
  build.Done();
}

void BuildPrism(nxDraftView* view, const int cx, const int cy, const int px, const int py,
                const float depth) {
  PresetBuild build(view, false);
  if (!build.Usable() || (cx == px && cy == py)) return;
  std::vector<int> a, b;
  SolidBase(build, cx, cy, px, py, depth, a);
  if (depth != 0 && !a.empty()) {
    FlatPreset(build, cx, cy, px, py, -depth, depth > 0, &b);
    const size_t n = a.size();
    for (size_t i = 0; i < n && b.size() == n; i++) {
      const size_t j = i == 0 ? n - 1 : i - 1;
      // Facing into the prism, as its ends and every face of a box do.
      const std::vector<int> corners = {a[i], a[j], b[j], b[i]};
      build.EngineFace(build.Face(corners, depth < 0), corners, kQuadUV);
    }
  }
  build.Done();
}

void BuildPyramid(nxDraftView* view, const int cx, const int cy, const int px, const int py,
                  const float depth) {
  PresetBuild build(view, false);
  if (!build.Usable() || (cx == px && cy == py)) return;
  std::vector<int> a;
  SolidBase(build, cx, cy, px, py, depth, a);
  if (depth != 0 && !a.empty()) {
    const int apex = build.Vertex(cx, cy, -depth, true);
    const size_t n = a.size();
    for (size_t i = 0; i < n; i++) {
      const std::vector<int> corners = {apex, a[i == 0 ? n - 1 : i - 1], a[i]};
      build.EngineFace(build.Face(corners, depth > 0), corners, kTriangleUV);
    }
  }
  build.Done();
}

void BuildTorus(nxDraftView* view, const int cx, const int cy, const int px, const int py,
                const float inner, const float outer) {
  PresetBuild build(view, true);
  const int radial = presetDrag.preset_sides, cross = editorSettings.torus_cross;
  if (!build.Usable() || inner == outer || radial < 3 || cross < 3) return;
  const double m = (double(inner) + outer) * 0.5, t = (double(outer) - inner) * 0.5;
  const double phase = std::atan2(double(py) - cy, double(px) - cx);
  const double radialStep = kTwoPi / radial, crossStep = kTwoPi / cross;
  std::vector<int> first, prev, cur(size_t(cross), 0);
  for (int i = 0; i <= radial; i++) {
    if (i < radial) {
      const double a = phase + i * radialStep;
      for (int j = 0; j < cross; j++) {
        const double b = j * crossStep, q = m + t * std::cos(b);
        cur[j] = build.Vertex(cx + q * std::cos(a), cy - q * std::sin(a), t * std::sin(b), false);
      }
    } else {
      cur = first;
    }
    if (i == 0) first = cur;
    else
      for (int j = 0; j < cross; j++) {
        const int k = j == 0 ? cross - 1 : j - 1;
        build.Face({cur[j], cur[k], prev[k], prev[j]}, false);
      }
    prev = cur;
  }
  build.Done();
}

void BuildSphere(nxDraftView* view, const int cx, const int cy, const int px, const int py) {
  PresetBuild build(view, true);
  const int n = presetDrag.preset_sides;
  if (!build.Usable() || (cx == px && cy == py) || n < 3) return;
  const double r = std::hypot(double(px) - cx, double(py) - cy);
  const double s = kTwoPi / n, phase = std::atan2(double(py) - cy, double(px) - cx);
  double offset = (n & 4) ? s / 2 : 0;
  std::vector<int> prev, cur(size_t(n), 0);
  for (int ring = 0; ring * s <= M_PI + 1e-6; ring++) {
    double lat = ring * s;
    if (lat > M_PI - 1e-6) lat = M_PI;
    // Exactly 0 at both poles, so that a pole ring is one vertex.
    const double sinLat = lat == M_PI ? 0 : std::sin(lat);
    for (int j = 0; j < n; j++) {
      const double a = phase + offset + j * s;
      cur[j] = build.Vertex(cx + r * sinLat * std::cos(a), cy + r * sinLat * std::sin(a),
                            -r * std::cos(lat), false);
    }
    if (ring > 0)
      for (int j = 0; j < n; j++) {
        const int next = (j + 1) % n, before = (j + n - 1) % n;
        if (offset == 0) {
          build.Face({prev[j], cur[next], cur[j]}, false);
          build.Face({prev[j], prev[next], cur[next]}, false);
        } else {
          build.Face({prev[j], cur[j], cur[before]}, false);
          build.Face({prev[j], prev[next], cur[j]}, false);
        }
      }
    prev = cur;
    offset = offset == 0 ? s / 2 : 0;
  }
  build.Done();
}

void SolidPresetStep(nxDraftView* view, const int ax, const int ay, const int px, const int py) {
  const nxPresetDrag& d = presetDrag;
  if (!EditorOf(view) || !d.solid_preset_active) return;
  const int mode = d.solidMode;
  // The torus shows its outer ring in the first drag's view while it waits.
  if (d.solid_stage == 3 && mode == nxcmdRsCreateTorus && view == d.solid_view) OuterRing(view);
  // The other solids keep their base's outline there until the depth is given.
  if ((d.solid_stage == 3 || d.solid_stage == 4) && view == d.solid_view &&
      mode != nxcmdRsCreateTorus && mode != nxcmdRsCreateSphere) {
    const int* const b = d.solid_base;
    if (mode == nxcmdRsCreateBox)
      view->BevelRect(b[0], b[1], b[2], b[3], kColRubberBand, kColRubberBand);
    else DrawPresetOutline(view, b[0], b[1], b[2], b[3]);
  }
  if (view != d.pressView) return;
  const bool torus = mode == nxcmdRsCreateTorus;
  switch (d.solid_stage) {
  case 0:
    if (mode == nxcmdRsCreateBox) {
      view->BevelRect(std::min(ax, px), std::min(ay, py), std::max(ax, px), std::max(ay, py),
                      kColRubberBand, kColRubberBand);
    } else if (torus || mode == nxcmdRsCreateSphere) {
      RingStep(view, ax, ay, px, py);
    } else {
      DrawPresetOutline(view, ax, ay, px, py);
    }
    break;
  case 4:
    if (torus) {
      OuterRing(view);
      InnerRing(view);
    } else {
      DepthLine(view, ax, ay, px, py);
    }
    break;
  default: break;
  }
}

void SolidPresetAdvance(nxDraftView* view) {
  nxPresetDrag& d = presetDrag;
  if (!EditorOf(view) || !d.solid_preset_active) return;
  const int mode = d.solidMode;
  const bool box = mode == nxcmdRsCreateBox, torus = mode == nxcmdRsCreateTorus;
  const int ax = view->drag_anchor[0], ay = view->drag_anchor[1];
  const int px = view->drag_point[0], py = view->drag_point[1];
  switch (d.solid_stage) {
  case 1:
    if (mode == nxcmdRsCreateSphere) {
      Finish(view);
      BuildSphere(view, ax, ay, px, py);
      break;
    }
    if (box) {
      SetBase(view, std::min(ax, px), std::min(ay, py), std::max(ax, px), std::max(ay, py));
      StartHint(view, "Now define the depth of the box [%.3f]");
    } else {
      SetBase(view, ax, ay, px, py);
      StartHint(view, torus ? "Now define the inner diameter of torus [%.3f]"
                      : mode == nxcmdRsCreatePyramid ? "Now define the depth of the pyramid [%.3f]"
                                                     : "Now define the depth of the prism [%.3f]");
    }
    d.solid_stage = 3;
    view->Invalidate();
    break;
  case 5: {
    // The geometry comes from the first drag's view; a closed one ends the drag with nothing.
    nxDraftView* const base = IsLiveView(d.solid_view) ? d.solid_view : nullptr;
    int b[4];
    std::copy(d.solid_base, d.solid_base + 4, b);
    // The depth as the hint showed it, in pixels of the view the base was drawn in.
    const float depth = DragDepth(view, ax, ay, px, py);
    const float length = base ? PixelsOf(base, depth) : 0;
    // The drag is over before anything is built: a builder that refuses says so in a message
    // box, whose own event loop must find no drag left to go on with.
    Finish(view);
    nxEditorApp* const editor = EditorOf(view);
    if (base && !torus && depth == 0 && (ax != px || ay != py) && editor) {
      // The drag was shorter than half a grid step: a flat shape is not what it asked for.
      MessageBox(editor, "Error",
                 "The depth is less than half a grid step\n(Snap to grid is on): nothing was "
                 "built.\nDrag further or choose a finer grid.",
                 kMbOk | 1);
      break;
    }
    if (base && box) BuildBox(base, b[0], b[1], b[2], b[3], length);
    else if (base && torus) {
      const float r1 = Distance(b[0], b[1], b[2], b[3]), r2 = Distance(b[0], b[1], px, py);
      BuildTorus(base, b[0], b[1], b[2], b[3], std::min(r1, r2), std::max(r1, r2));
    } else if (base && mode == nxcmdRsCreatePyramid) {
      BuildPyramid(base, b[0], b[1], b[2], b[3], length);
    } else if (base) {
      BuildPrism(base, b[0], b[1], b[2], b[3], length);
    }
    break;
  }
  default: break;
  }
}

void PresetPress(nxDraftView* view, const int mode, const int x, const int y) {
  nxEditorApp* const editor = EditorOf(view);
  if (!editor) return;
  nxPresetDrag& d = presetDrag;
  if (IsFlatPresetMode(mode)) {
    Capture(view, x, y);
    d.flat_preset_active = true;
    d.flatView = view;
    view->Invalidate();
    d.preset_sides = FlatSides(mode);
    if (const char* const hint = FlatHint(mode)) editor->SetHint("%s", hint);
    else editor->SetHint("Now enlarge and rotate the %d-gon", int(editorSettings.ngon_sides));
    return;
  }
  if (!IsSolidPresetMode(mode)) return;
  // A drag whose first view has gone, or that another 3D mode began, starts afresh.
  if (d.solid_preset_active && d.solidMode == mode && IsLiveView(d.solid_view)) {
    Capture(view, x, y);
    d.solid_stage = (d.solid_stage & ~3) + 4;
    view->Invalidate();
    return;
  }
  Capture(view, x, y);
  d.solid_preset_active = true;
  d.solid_stage = 0;
  d.solidMode = mode;
  SetBase(view, x, y, x, y);
  switch (mode) {
  case nxcmdRsCreateBox: editor->SetHint("Define the front section of the box"); break;
  case nxcmdRsCreatePrism:
    d.preset_sides = editorSettings.prism_sides;
    editor->SetHint("Define the base of the prism");
    break;
  case nxcmdRsCreatePyramid:
    d.preset_sides = editorSettings.pyramid_sides;
    editor->SetHint("Define the base of the pyramid");
    break;
  case nxcmdRsCreateTorus:
    d.preset_sides = editorSettings.torus_radial;
    StartHint(view, "Define the outer diameter of torus [%.3f]");
    break;
  default:
    d.preset_sides = editorSettings.sphere_detail;
    StartHint(view, "Define the diameter of sphere [%.3f]");
    break;
  }
  view->Invalidate();
}

void PresetRelease(nxDraftView* view, const int mode) {
  nxPresetDrag& d = presetDrag;
  if (IsFlatPresetMode(mode) && d.flat_preset_active) {
    d.flat_preset_active = false;
    // Only the view that took the press makes the polygon, and only from a real drag.
    const bool dragged =
        view->drag_anchor[0] != view->drag_point[0] || view->drag_anchor[1] != view->drag_point[1];
    if (d.flatView == view && dragged)
      CreateFlatPreset(view, view->drag_anchor[0], view->drag_anchor[1], view->drag_point[0],
                       view->drag_point[1], 0, false, nullptr);
    if (nxEditorApp* const editor = EditorOf(view)) {
      // The drag is over: the hint is the tool's own again, as after a solid.
      editor->SetToolMode(editor->tool_mode(), true);
      editor->NotifyModelChanged();
    }
  } else if (IsSolidPresetMode(mode) && d.solid_preset_active) {
    d.solid_stage++;
    view->Invalidate();
    // The step that a release completes acts here, never from a redraw: a redraw that built
    // or asked something would run again inside the message box it opened.
    SolidPresetAdvance(IsLiveView(d.pressView) ? d.pressView : view);
  }
}

void PresetMove(nxDraftView* view, const int mode, const int x, const int y) {
  const nxPresetDrag& d = presetDrag;
  const bool follows = IsFlatPresetMode(mode) ? d.flat_preset_active && d.flatView == view
                                              : IsSolidPresetMode(mode) && d.solid_preset_active &&
                                                    (d.solid_stage & 3) != 3;
  if (!follows) return;
  view->drag_point[0] = x;
  view->drag_point[1] = y;
  view->Invalidate();
}

void PresetCancel(const int mode) {
  if (IsFlatPresetMode(mode)) presetDrag.flat_preset_active = false;
  else if (IsSolidPresetMode(mode)) presetDrag.solid_preset_active = false;
}

void PresetEntry(nxDraftView* view, const int mode) {
  if (!presetDrag.solid_preset_active || IsSolidPresetMode(mode)) return;
  presetDrag.solid_preset_active = false;
  view->Invalidate();
}

void PresetDraw(nxDraftView* view) {
  const nxPresetDrag& d = presetDrag;
  if (d.flat_preset_active && d.flatView == view)
    DrawPresetOutline(view, view->drag_anchor[0], view->drag_anchor[1], view->drag_point[0],
                      view->drag_point[1]);
  if (d.solid_preset_active)
    SolidPresetStep(view, view->drag_anchor[0], view->drag_anchor[1], view->drag_point[0],
                    view->drag_point[1]);
}
