/*
 * Draws and edits the model in a flat view whose state is two angles, an extent and an origin.
 * UpdateTransform derives the matrices, view corners and edge planes from these, so a change to
 * them has to be followed by it before anything is mapped or drawn. Mouse handling depends on the
 * editor's tool mode: a press captures the mouse and records an anchor, moves update the drag
 * point or the preview, and the release applies the result, while Cancel restores the saved state.
 * The surrounding window adds the orientation, fit and origin buttons and passes their commands to
 * the view.
 */
#include "roomsmith/app/draftview.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "engine/world.h"
#include "nxws/button.h"
#include "nxws/messagebox.h"
#include "roomsmith/app/dialogs.h"
#include "roomsmith/app/editorapp.h"
#include "roomsmith/app/modeldialogs.h"
#include "roomsmith/app/presets.h"
#include "roomsmith/app/vertextools.h"
#include "roomsmith/model/editormodel.h"
#include "system/inputevent.h"
#include "system/system.h"

namespace {

// Pens of the draft views' colour entries: background, model drawing, axes, grid, rubber band
// and modification centre (the model writes its polygon colour into entry 13 as it draws).
const int kDraftPalette[] = {4, 11, 2, 13, 2, 15, 13, 5, 6, 0, 13, 8, 18, 0};
// Indices into kDraftPalette, not pens themselves: kColAxes is 7 and so selects pen 5. Moving an
// entry of the palette means changing the number here too.
enum {
  kColBackground = 0,
  kColAxes = 7,
  kColAxisLetters = 8,
  kColGrid = 9,
  kColRubberBand = 10,
  kColModCenter = 11
};

// Limits of the view's extent. ZoomAt, ZoomToRect and Fit clamp to them, which keeps Scale from
// dividing by zero.
const float kMinExtent = 0.01f, kMaxExtent = 1000.0f;
const int kTitleSize = 64;

// The order is that of the commands counted up from nxcmdRsViewTop, since the window gives button
// i the code nxcmdRsViewTop + i. The first six also match the rows of kOrientations.
const char* const kLetters[] = {"T", "B", "L", "R", "F", "K", "Fit", "Org"};

// The angles of the orientation commands, top to back.
const float kOrientations[6][2] = {{0, 90}, {0, -90}, {90, 0}, {270, 0}, {180, 0}, {0, 0}};

// kMouse pointer shapes of the skin's table.
const int kPointerArrow = 0, kPointerZoom = 1, kPointerBand = 2, kPointerPlace = 3,
          kPointerDrag = 4, kPointerNone = -1;

// Both ends are included. The mode tests below depend on the command codes of a group being
// consecutive, so a code inserted into such a range joins the group.
bool InRange(const int mode, const int first, const int last) {
  return mode >= first && mode <= last;
}
bool IsSelectionMode(const int mode) {
  return InRange(mode, nxcmdRsSelectVertices, nxcmdRsPolygonInfo) || mode == nxcmdRsAutoPortal;
}
bool IsTransformMode(const int mode) { return InRange(mode, nxcmdRsMove, nxcmdRsRotate); }
bool IsNavigationMode(const int mode) {
  return mode == nxcmdRsRotateView || mode == nxcmdRsZoomRectangle || mode == nxcmdRsZoomView ||
         mode == nxcmdRsSlideView;
}

bool Near(const nxVec3& v, const float x, const float y, const float z) {
  // The compared vectors come from sines and cosines in float, which miss 0 and 1 by tiny amounts,
  // so an exact comparison would fail.
  const float e = 1e-6f;
  return std::fabs(v.x - x) <= e && std::fabs(v.y - y) <= e && std::fabs(v.z - z) <= e;
}

float Clamp(const float v, const float lo, const float hi) { return v < lo ? lo : v > hi ? hi : v; }

float Axis(const nxVec3& v, const int j) { return j == 0 ? v.x : j == 1 ? v.y : v.z; }
void SetAxis(nxVec3& v, const int j, const float value) {
  if (j == 0) v.x = value;
  else if (j == 1) v.y = value;
  else v.z = value;
}

bool Inside(const nxVec2& p, const int x1, const int y1, const int x2, const int y2) {
  // The right and bottom edges are excluded, so a rectangle without width or height contains no
  // point. The edges must come ordered, x1 <= x2 and y1 <= y2.
  const int x = static_cast<int>(p.x), y = static_cast<int>(p.y);
  return x >= x1 && x < x2 && y >= y1 && y < y2;
}

}  // namespace

void NormaliseViewAngles(float& phi, float& theta) {
  // fmod keeps the sign of its argument, so negative angles need the correction that follows: -30
  // becomes 330.
  phi = std::rint(std::fmod(phi, 360.0f));
  if (phi < 0) phi += 360;
  // Rounding comes before the range tests so that they see the whole degree. -179.6 rounds to -180
  // and then becomes 180, and 270 becomes -90; the result lies above -180 and at most at 180.
  theta = std::rint(std::fmod(theta, 360.0f));
  if (theta > 180) theta -= 360;
  if (theta <= -180) theta += 360;
}

void ViewBounds(const nxVec3 corners[4], const nxVec3& centre, const float halfRange,
                nxEdgePlane planes[4], nxVec3& range_min, nxVec3& range_max) {
  // The start values are reversed so that the first crossing found replaces both of them.
  range_min = nxVec3(999999, 999999, 999999);
  range_max = nxVec3(-999999, -999999, -999999);
  for (int i = 0; i < 4; i++) {
    const nxVec3& c = corners[i];
    const nxVec3& next = corners[(i + 1) % 4];
    nxEdgePlane& p = planes[i];
    // The normal runs along the edge from this corner to the next and the plane passes through
    // this corner, so the view lies on its positive side. This holds only while the corners are
    // listed in order around the rectangle. ClipSegment relies on that sign.
    p.nx = double(next.x) - c.x;
    p.ny = double(next.y) - c.y;
    p.nz = double(next.z) - c.z;
    p.d = -(p.nx * c.x + p.ny * c.y + p.nz * c.z);
    const double n[3] = {p.nx, p.ny, p.nz};
    for (int j = 0; j < 3; j++) {
      // A plane parallel to the axis does not cross it, and the division below would give a
      // useless, huge number.
      if (std::fabs(n[j]) <= 1e-6) continue;
      // Where the plane cuts coordinate axis j. An edge starting at x = -1 with normal (2, 0, 0)
      // has d = 2 and gives -1; the opposite one, starting at x = 1 with normal (-2, 0, 0), also
      // has d = 2 and gives 1.
      const float t = float(-(p.d / n[j]));
      if (t < Axis(range_min, j)) SetAxis(range_min, j, t);
      if (t > Axis(range_max, j)) SetAxis(range_max, j, t);
    }
  }
  // An axis that runs almost along the line of sight is cut very far away, so the range is
  // narrowed to halfRange on either side of the centre.
  for (int j = 0; j < 3; j++) {
    const float o = Axis(centre, j);
    if (o - halfRange > Axis(range_min, j)) SetAxis(range_min, j, o - halfRange);
    if (o + halfRange < Axis(range_max, j)) SetAxis(range_max, j, o + halfRange);
  }
}

void DraftScaleText(const float extent, char* const text, const int size) {
  // The fraction of the extent, not of its reciprocal, decides whether a decimal is shown: 4 gives
  // "4:1", 2.5 gives "2.5:1", 1 gives "1:1" and 0.5 gives "1:2.0".
  const float f = std::fabs(extent - std::floor(extent));
  if (extent > 1) std::snprintf(text, size, f < 0.05f ? "%.0f:1" : "%.1f:1", double(extent));
  else std::snprintf(text, size, f < 0.05f ? "1:%.0f" : "1:%.1f", 1.0 / double(extent));
}

// --- the view ------------------------------------------------------------------------------

nxDraftView::nxDraftView(nxComponent* const parent)
    : nxComponent(parent),
      phi(0),
      theta(0),
      extent(4.0f),
      origin(0, 0, 0),
      edge_planes(),
      rubber_band(false),
      transform_mode(0),
      preview_move(0, 0, 0),
      preview_center(0, 0, 0),
      savedPhi(0),
      savedTheta(0),
      savedOrigin(0, 0, 0) {
  SetPalette(kDraftPalette, int(sizeof(kDraftPalette) / sizeof(kDraftPalette[0])));
  state |= NXS_SELECTABLE;
  drag_anchor[0] = drag_anchor[1] = drag_point[0] = drag_point[1] = 0;
  // Run once here so that the matrices and corners hold values before the first SetRect with a new
  // size.
  UpdateTransform();
  // Sent last, when the members are set, because the parent receives a pointer to this view and
  // may use it at once.
  if (parent) SendCommand(parent, nxcmdDialogAttached, reinterpret_cast<intptr_t>(this));
}

// The cast is unchecked: a draft view has to live in an nxEditorApp. Without an application the
// result is null, which callers test for.
nxEditorApp* nxDraftView::Editor() const { return static_cast<nxEditorApp*>(app); }

// Pixels per world unit, from the mean of width and height. A view of 400 by 300 with extent 4
// gives 350 / 4 = 87.5. A larger extent therefore shows more of the world, and a view without size
// gives 0.
float nxDraftView::Scale() const { return float((Width() + Height()) / 2) / extent; }

bool nxDraftView::VerticesAsCrosses() const { return editorSettings.vertices_as_crosses; }

void nxDraftView::Line(const int x1, const int y1, const int x2, const int y2, const int entry) {
  nxComponent::Line(float(x1), float(y1), float(x2), float(y2), entry);
}

bool nxDraftView::SetRect(const int xmin, const int ymin, const int xmax, const int ymax) {
  const int w = Width(), h = Height();
  const bool result = nxComponent::SetRect(xmin, ymin, xmax, ymax);
  // Scale and corners depend on the size alone, so merely moving the view needs no new transform.
  if (w != Width() || h != Height()) UpdateTransform();
  return result;
}

void nxDraftView::UpdateTransform() {
  const double a = double(phi) * M_PI / 180, b = double(theta) * M_PI / 180;
  const float k = Scale();
  const float ca = float(std::cos(a)), sa = float(std::sin(a));
  const float cb = float(std::cos(b)), sb = float(std::sin(b));
  // A rotation by both angles multiplied by k, so its results are in pixels, including the depth.
  // Code that needs world units divides by Scale, as Fit does.
  view_matrix = nxMat3(k * ca, k * sa * sb, -k * sa * cb, 0, k * cb, k * sb, k * sa, -k * ca * sb,
                       k * ca * cb);
  // A view without pixels maps everything to the origin rather than dividing by zero.
  inverse_matrix = k == 0 ? view_matrix : view_matrix.GetInverse();

  const int w = Width(), h = Height();
  // The corners run around the view from the top left: top right, bottom right, bottom left.
  // ViewBounds needs this order, and the mapping needs the inverse matrix set just above.
  corners[0] = ScreenToWorld(0, 0, 0);
  corners[1] = ScreenToWorld(w - 1, 0, 0);
  corners[2] = ScreenToWorld(w - 1, h - 1, 0);
  corners[3] = ScreenToWorld(0, h - 1, 0);
  ViewBounds(corners, origin, extent, edge_planes, range_min, range_max);
}

nxVec3 nxDraftView::ScreenToWorldF(const float x, const float y, const float depth) const {
  // Screen y grows downwards and view y upwards, hence the swapped subtraction. The middle pixel,
  // (200, 150) in a view of 400 by 300, maps to origin at depth 0.
  const float sx = x - float(Width() / 2), sy = float(Height() / 2) - y;
  return inverse_matrix * nxVec3(sx, sy, depth) + origin;
}

nxVec3 nxDraftView::ScreenToWorld(const int x, const int y, const float depth) const {
  return ScreenToWorldF(float(x), float(y), depth);
}

nxVec2 nxDraftView::WorldToScreen(const nxVec3& point) const {
  const nxVec3 q = point - origin;
  // The offset from the middle is cut to whole pixels before it is added, so the result holds
  // whole numbers stored as floats. Use WorldToView where fractions or the depth matter.
  const int x = Width() / 2 + int(view_matrix.Row1() * q);
  const int y = Height() / 2 - int(view_matrix.Row2() * q);
  return nxVec2(float(x), float(y));
}

nxVec3 nxDraftView::WorldToView(const nxVec3& point) const {
  const nxVec3 q = point - origin;
  // Keeps fractions and adds the depth as the third component. Handing the three components to
  // ScreenToWorldF leads back to the point, apart from rounding.
  return nxVec3(view_matrix.Row1() * q + float(Width() / 2),
                float(Height() / 2) - view_matrix.Row2() * q, view_matrix.Row3() * q);
}

void nxDraftView::SnapToGrid(nxVec3& point) const {
  // Snapping works only while the grid is visible, so a hidden grid does not pull points about
  // even if the switch is on.
  if (!editorSettings.show_grid || !editorSettings.snap_to_grid) return;
  const float s = editorSettings.grid_spacing;
  if (s <= 0) return;
  // Rounds to the nearest multiple of the spacing: with 0.25, a coordinate of 0.6 is 2.4 steps,
  // rounds to 2 and becomes 0.5.
  point =
      nxVec3(std::rint(point.x / s) * s, std::rint(point.y / s) * s, std::rint(point.z / s) * s);
}

nxVec3 nxDraftView::TransformPoint(const nxVec3& point) const {
  // The matrix acts relative to preview_center, which therefore stays where it is, and the shift
  // is added afterwards. Doubling about a centre at 1 takes a coordinate of 3 to 2 * (3 - 1) + 1 =
  // 5.
  return preview_matrix * (point - preview_center) + preview_center + preview_move;
}

nxVec3 nxDraftView::ApplyPreview(const nxVec3& point) const {
  // The transformed position is snapped, not the movement, so after this step a point lies on the
  // grid even if it started off it.
  nxVec3 p = TransformPoint(point);
  SnapToGrid(p);
  return p;
}

nxVec2 nxDraftView::ProjectPreview(const nxVec3& point) const {
  return WorldToScreen(ApplyPreview(point));
}

// Changes the angles and the parent's title but does not ask for a redraw; callers invalidate the
// view themselves.
void nxDraftView::SetAngles(float newPhi, float newTheta) {
  NormaliseViewAngles(newPhi, newTheta);
  phi = newPhi;
  theta = newTheta;
  UpdateTransform();
  if (!parent) return;

  const char* name = "user";
  const float k = Scale();
  if (k != 0) {
    // Dividing by the scale turns the columns into unit vectors, so the comparisons below do not
    // depend on the zoom. With both angles 0 the third column becomes (0, 0, -1) and the name is
    // "back".
    const float f = -1 / k;
    const nxVec3 u = view_matrix.Col2() * f, v = view_matrix.Col3() * f;
    // Top and bottom also test u, because looking straight up or down leaves v the same for every
    // phi. A top view that is turned sideways therefore counts as "user".
    if (Near(v, 0, -1, 0) && Near(u, 0, 0, 1)) name = "top";
    else if (Near(v, 0, 1, 0) && Near(u, 0, 0, -1)) name = "bottom";
    else if (Near(v, 0, 0, -1)) name = "back";
    else if (Near(v, 0, 0, 1)) name = "front";
    else if (Near(v, -1, 0, 0)) name = "right";
    else if (Near(v, 1, 0, 0)) name = "left";
  }
  char base[kTitleSize];
  parent->GetText(base, sizeof(base));
  // Keeps the title up to its first ']' and drops the rest before the new name is added: "Draft
  // [1] [top]" turns into "Draft [1] [front]".
  if (char* const bracket = std::strchr(base, ']')) bracket[1] = 0;
  // Room for the longest name after a full title buffer.
  char title[kTitleSize + 16];
  std::snprintf(title, sizeof(title), "%s [%s]", base, name);
  parent->SetText(title);
}

bool nxDraftView::ClipSegment(nxVec3& a, nxVec3& b) const {
  // Cuts the segment by one edge of the view after another, each cut working on what the previous
  // one left. The ends are changed in place, so after a false result they may already be
  // shortened. Only the four sides limit the segment; depth does not.
  for (const nxEdgePlane& p : edge_planes) {
    const double da = p.nx * a.x + p.ny * a.y + p.nz * a.z + p.d;
    const double db = p.nx * b.x + p.ny * b.y + p.nz * b.z + p.d;
    if (da <= 0 && db <= 0) return false;
    if ((da <= 0) == (db <= 0)) continue;
    const nxVec3 d = b - a;
    // The ends lie on different sides here, so the divisor, which equals db - da, is not zero.
    // With da = -1 and db = 3 the cut lies at t = 1/4.
    const double t = -da / (p.nx * d.x + p.ny * d.y + p.nz * d.z);
    const nxVec3 cut = a + d * float(t);
    if (da <= 0) a = cut;
    else b = cut;
  }
  return true;
}

void nxDraftView::GridStep(const nxVec3& a, const nxVec3& b, nxVec3& step, int& count) const {
  const nxVec3 d = b - a;
  // Finds the component that changes most along the segment. One step advances that component by
  // exactly one grid spacing.
  float m = d.x;
  if (std::fabs(d.y) > std::fabs(m) || std::fabs(d.z) > std::fabs(m))
    m = std::fabs(d.z) > std::fabs(d.y) ? d.z : d.y;
  // A segment of no length has no grid along it.
  if (m == 0 || editorSettings.grid_spacing <= 0) {
    step = nxVec3(0, 0, 0);
    count = -1;
    return;
  }
  // The absolute value keeps the step pointing from a to b. For 10 units along x and a spacing of
  // 3, f is 0.3, the step is 3 and the count is ceil(3.33) + 1 = 5, which reaches past the end.
  const float f = std::fabs(editorSettings.grid_spacing / m);
  step = d * f;
  const double n = std::ceil(std::fabs(1.0 / f)) + 1;
  // Very large counts become -1, meaning no grid, before the conversion to int could overflow.
  count = n > 1e6 ? -1 : int(n);
}

void nxDraftView::DrawGadgets() {
  const int w = Width(), h = Height();
  if (editorSettings.show_grid) {
    nxVec3 leftStep, rightStep;
    int leftCount, rightCount;
    // Rows start on the left edge and end on the right one, each edge with its own step, so that a
    // rotated view still gets its rows from side to side.
    GridStep(corners[0], corners[3], leftStep, leftCount);
    GridStep(corners[1], corners[2], rightStep, rightCount);
    const int rows = leftCount > rightCount ? leftCount : rightCount;
    const float s = editorSettings.grid_spacing;
    // A grid too dense to read is left out: with a height of 300 there must be fewer than 60 rows.
    // A count of -1 from GridStep on either edge also drops it.
    if (rows >= 0 && rows < h / 5 && leftCount >= 0 && rightCount >= 0) {
      for (int i = 0; i < rows; i++) {
        const nxVec3 from = corners[0] + leftStep * float(i);
        const nxVec3 to = corners[1] + rightStep * float(i);
        nxVec3 step;
        int columns;
        GridStep(from, to, step, columns);
        if (columns < 0 || columns >= w) continue;
        for (int c = 0; c < columns; c++) {
          const nxVec3 p = from + step * float(c);
          // Moves the sample down to a grid point in the world, so the dots stay with the model
          // while the view slides and do not stick to the window edge.
          const nxVec3 snapped(std::floor(p.x / s) * s, std::floor(p.y / s) * s,
                               std::floor(p.z / s) * s);
          const nxVec2 q = WorldToScreen(snapped);
          Pixel(int(q.x), int(q.y), kColGrid);
        }
      }
    }
  }

  if (editorSettings.show_axes) {
    const char* const letters[] = {"X", "Y", "Z"};
    for (int j = 0; j < 3; j++) {
      nxVec3 negative(0, 0, 0), positive(0, 0, 0);
      SetAxis(negative, j, Axis(range_min, j));
      SetAxis(positive, j, Axis(range_max, j));
      if (!ClipSegment(negative, positive)) continue;
      const nxVec2 p = WorldToScreen(positive), n = WorldToScreen(negative);
      Line(int(p.x), int(p.y), int(n.x), int(n.y), kColAxes);
      float dx = n.x - p.x, dy = n.y - p.y;
      const float length = std::sqrt(dx * dx + dy * dy);
      // An axis seen nearly end-on gets no arrowhead or letter. The test also protects the
      // division by length below.
      if (length <= 6) continue;
      dx *= 6 / length;
      dy *= 6 / length;
      // dx and dy are captured by value, so this has to stay after they have been scaled to 6
      // pixels. They point from the positive end back along the axis, which is why turning them by
      // 30 degrees either way gives the arrowhead.
      const auto rotated = [dx, dy](const float degrees, float& rx, float& ry) {
        const float c = std::cos(degrees * float(M_PI) / 180),
                    s = std::sin(degrees * float(M_PI) / 180);
        rx = dx * c + dy * s;
        ry = -dx * s + dy * c;
      };
      float rx, ry;
      rotated(30, rx, ry);
      Line(int(p.x), int(p.y), int(p.x) + int(rx), int(p.y) + int(ry), kColAxes);
      rotated(-30, rx, ry);
      Line(int(p.x), int(p.y), int(p.x) + int(rx), int(p.y) + int(ry), kColAxes);
      rotated(-45, rx, ry);
      // Twice the turned vector puts the middle of the letter 12 pixels from the tip, beside the
      // line.
      const int lx = int(p.x + 2 * rx) - TextWidth(letters[j]) / 2;
      const int ly = int(p.y + 2 * ry) - TextHeight() / 2;
      Text(lx, ly, kColAxisLetters, -1, letters[j]);
    }
  }

  nxEditorApp* const editor = Editor();
  // The marker appears only for placement 0, the case in which UpdatePreview takes user_point as
  // the centre. The other placements are worked out from the model's bounds during a drag.
  if (editorSettings.show_mod_center && editor && editor->axis_placement.location_2d == 0) {
    const float* const u = editor->axis_placement.user_point;
    const nxVec2 q = WorldToScreen(nxVec3(u[0], u[1], u[2]));
    const int x = int(q.x), y = int(q.y);
    Line(x - 4, y - 4, x - 2, y - 2, kColModCenter);
    Line(x + 4, y - 4, x + 2, y - 2, kColModCenter);
    Line(x - 4, y + 4, x - 2, y + 2, kColModCenter);
    Line(x + 4, y + 4, x + 2, y + 2, kColModCenter);
    Pixel(x, y, kColModCenter);
  }
}

void nxDraftView::Draw() {
  Box(0, 0, Width(), Height(), kColBackground);
  DrawGadgets();
  if (nxEditorApp* const editor = Editor()) {
    nxEditorDocument& document = editor->document;
    nxEditorModel* const current = document.GetCurrentModel();
    // Other models are drawn before the current one, so the model being edited ends up on top of
    // them.
    if (editorSettings.show_inactive)
      for (int i = 0; i < document.ModelCount(); i++)
        if (document.GetModel(i) != current) document.GetModel(i)->Draw(this, false, false, false);
    if (current) current->Draw(this, true, transform_mode != 0, editor->IsKeyDown(kKeyShift));
  }
  PresetDraw(this);
  if (rubber_band) {
    // A band may be dragged up or to the left, so the corners are ordered for drawing only; the
    // anchor stays as it was recorded.
    const int x1 = drag_anchor[0] < drag_point[0] ? drag_anchor[0] : drag_point[0];
    const int x2 = drag_anchor[0] < drag_point[0] ? drag_point[0] : drag_anchor[0];
    const int y1 = drag_anchor[1] < drag_point[1] ? drag_anchor[1] : drag_point[1];
    const int y2 = drag_anchor[1] < drag_point[1] ? drag_point[1] : drag_anchor[1];
    BevelRect(x1, y1, x2, y2, kColRubberBand, kColRubberBand);
  }
  nxComponent::Draw();
}

// --- navigation ----------------------------------------------------------------------------

void nxDraftView::ZoomAt(const int x, const int y, const float delta) {
  // Keeps the world point under the pointer in place. It is read before and after the change of
  // extent, and the origin moves by the difference. The first UpdateTransform is needed for the
  // second reading, the other one for the moved origin.
  const float e = Clamp(extent + delta, kMinExtent, kMaxExtent);
  if (e == extent) return;
  const nxVec3 before = ScreenToWorld(x, y, 0);
  extent = e;
  UpdateTransform();
  origin += before - ScreenToWorld(x, y, 0);
  UpdateTransform();
  Invalidate();
}

void nxDraftView::ZoomToRect(const nxVec3& p0, const nxVec3& p1, const nxVec3& p2) {
  const int w = Width(), h = Height();
  const nxVec3 d1 = p1 - p0, d2 = p2 - p0;
  // Four more than the half sum that Scale uses, which leaves a narrow margin around the
  // rectangle.
  const float u = float((w + h) / 2 + 4);
  // A view without width or height has no scale to derive; the extent stays.
  if (w > 0 && h > 0) {
    // The extent each direction needs; the larger one wins so that both fit. In a view of 400 by
    // 300, a rectangle 8 wide and 3 high needs 8 * 354 / 400 = 7.08 and 3 * 354 / 300 = 3.54, so
    // the extent becomes 7.08.
    const float ex = d1.Norm() * u / float(w), ey = d2.Norm() * u / float(h);
    extent = Clamp(ex > ey ? ex : ey, kMinExtent, kMaxExtent);
  }
  // p0 is a corner and p1 and p2 are its neighbours, so half of both sides leads to the middle of
  // the rectangle.
  origin = p0 + (d1 + d2) * 0.5f;
  UpdateTransform();
  Invalidate();
}

void nxDraftView::Fit() {
  nxEditorApp* const editor = Editor();
  nxEditorModel* const model = editor ? editor->document.GetCurrentModel() : nullptr;
  const int w = Width(), h = Height();
  const float k = Scale();
  bool fitted = false;
  if (model && model->VertexCount(0) > 0 && model->VertexCount() > 0 && k != 0 && w > 0 && h > 0) {
    float minX = 3.4028235e38f, minY = 3.4028235e38f, maxX = -3.4028235e38f, maxY = -3.4028235e38f;
    for (int i = 0; i < model->VertexCount(); i++) {
      // Dividing by k removes the current zoom, so the sizes are in world units along the view's
      // own axes and the result does not depend on the zoom before the call.
      const nxVec3 q = view_matrix * (model->GetVertex(i).Position() - origin) / k;
      if (q.x < minX) minX = q.x;
      if (q.x > maxX) maxX = q.x;
      if (q.y < minY) minY = q.y;
      if (q.y > maxY) maxY = q.y;
    }
    // Vertices that all fall on one point give no size to fit, so the view goes back to its
    // defaults below.
    if (minX != maxX || minY != maxY) {
      const float u = float((w + h) / 2 + 4);
      const float ex = (maxX - minX) * u / float(w), ey = (maxY - minY) * u / float(h);
      extent = Clamp(ex > ey ? ex : ey, kMinExtent, kMaxExtent);
      fitted = true;
    }
  }
  if (fitted) {
    CenterOnModel();
    return;
  }
  // The fallback is the extent the constructor sets, centred on the world origin.
  extent = 4.0f;
  origin = nxVec3(0, 0, 0);
  UpdateTransform();
  Invalidate();
}

void nxDraftView::CenterOnModel() {
  nxEditorApp* const editor = Editor();
  nxEditorModel* const model = editor ? editor->document.GetCurrentModel() : nullptr;
  if (model && model->VertexCount() > 0) {
    nxVec3 lo, hi;
    model->SelectionBounds(lo, hi, false);
    // Only a model with vertices moves the origin; otherwise the view stays where it is and is
    // merely rebuilt and redrawn.
    origin = (lo + hi) * 0.5f;
  }
  UpdateTransform();
  Invalidate();
}

// --- selection and transform tools ---------------------------------------------------------

namespace {

// All corners of the polygon (in the model's current frame) inside the band.
bool PolygonInside(const nxDraftView* const view, const nxEditorModel* const model,
                   const nxEditorPolygon* const polygon, const int x1, const int y1, const int x2,
                   const int y2) {
  const int n = model->VertexCount();
  for (int k = 0; k < polygon->IndexCount(); k++) {
    const int index = polygon->Index(k);
    // An index without a vertex counts as outside, which also keeps GetVertex within its range.
    if (index < 0 || index >= n ||
        !Inside(view->WorldToScreen(model->GetVertex(index).Position()), x1, y1, x2, y2))
      return false;
  }
  return true;
}

}  // namespace

void nxDraftView::ApplyRubberBand(int x1, int y1, int x2, int y2) {
  // The band's ends come as the drag left them, and Inside needs them ordered.
  if (x1 > x2) std::swap(x1, x2);
  if (y1 > y2) std::swap(y1, y2);
  nxEditorApp* const editor = Editor();
  nxEditorModel* const model = editor ? editor->document.GetCurrentModel() : nullptr;
  if (!model) return;
  const int mode = editor->tool_mode();
  bool changed = false;
  if (InRange(mode, nxcmdRsSelectVertices, nxcmdRsInvertVertices)) {
    for (int i = model->VertexCount() - 1; i >= 0; i--) {
      nxEditorVertex& v = model->GetVertex(i);
      if (!Inside(WorldToScreen(v.Position()), x1, y1, x2, y2)) continue;
      v.selected = mode == nxcmdRsSelectVertices     ? 1
                   : mode == nxcmdRsDeselectVertices ? 0
                                                     : !v.selected;
      changed = true;
    }
  } else if (InRange(mode, nxcmdRsSelectPolygons, nxcmdRsPolygonInfo)) {
    for (int i = model->PolygonCount() - 1; i >= 0; i--) {
      nxEditorPolygon* const polygon = model->GetPolygon(i);
      if (!PolygonInside(this, model, polygon, x1, y1, x2, y2)) continue;
      // The info mode changes no selection but opens the dialog for each polygon in the band, one
      // after another.
      if (mode == nxcmdRsPolygonInfo) PolygonInfoDialog(editor, *polygon);
      else
        polygon->selected = mode == nxcmdRsSelectPolygons     ? 1
                            : mode == nxcmdRsDeselectPolygons ? 0
                                                              : !polygon->selected;
      changed = true;
    }
  } else if (mode == nxcmdRsAutoPortal) {
    nxEditorModel* models[2] = {nullptr, nullptr};
    nxEditorPolygon* polygons[2] = {nullptr, nullptr};
    int found = 0;
    nxEditorDocument& document = editor->document;
    for (int m = 0; m < document.ModelCount(); m++) {
      nxEditorModel* const other = document.GetModel(m);
      for (int i = other->PolygonCount() - 1; i >= 0; i--) {
        changed = true;
        if (!PolygonInside(this, other, other->GetPolygon(i), x1, y1, x2, y2)) continue;
        // Only the first two hits are stored, but the count goes on, so a third polygon is noticed
        // and the portal refused.
        if (found < 2) {
          models[found] = other;
          polygons[found] = other->GetPolygon(i);
        }
        found++;
      }
    }
    if (found != 2) {
      MessageBox(editor, "Error",
                 "Not valid portal configuration! \nMust be two sectors each with one polygon.",
                 kMbAbort | 4);
    } else {
      // The target is the sector's name as it stands: padded, it would name no sector.
      polygons[0]->portal = models[1]->GetName();
      polygons[1]->portal = models[0]->GetName();
      char text[256];
      std::snprintf(text, sizeof(text), "Portal between sector %s & %s established\n",
                    models[1]->GetName(), models[0]->GetName());
      MessageBox(editor, "Information pane", text, kMbOk | 3);
    }
  }
  if (changed) BroadcastModelChanged();
}

void nxDraftView::UpdatePreview() {
  nxEditorApp* const editor = Editor();
  // The preview is rebuilt from the anchor on each call and not added to the last one, so rounding
  // does not pile up during a drag, and pressing or letting go of Ctrl or Alt takes effect on the
  // whole movement.
  preview_matrix = nxMat3();
  preview_move = nxVec3(0, 0, 0);
  const int dx = drag_point[0] - drag_anchor[0];
  // Taken with the opposite sign so that a drag upwards is positive, as in the view's own axes.
  const int dy = drag_anchor[1] - drag_point[1];
  const bool ctrl = editor && editor->IsKeyDown(kKeyCtrl);
  const bool alt = editor && editor->IsKeyDown(kKeyAlt);
  nxMat3 s;
  switch (transform_mode) {
  case nxcmdRsMove:
    // Ctrl drops the horizontal part of the drag and Alt the vertical one. The rest is turned into
    // world units by the inverse matrix, without the origin, because it is a direction and not a
    // point.
    preview_move = inverse_matrix * nxVec3(ctrl ? 0.0f : float(dx), alt ? 0.0f : float(dy), 0);
    // While the grid snaps, the selection moves by whole grid steps, as the hint says.
    SnapToGrid(preview_move);
    preview_move += nxVec3(0, 0, 0);  // no "-0" in the hint
    if (editor)
      editor->SetHint("[\x7fX:%.3f \x7fY:%.3f \x7fZ:%.3f] Move selected with mouse",
                      double(preview_move.x), double(preview_move.y), double(preview_move.z));
    break;
  case nxcmdRsScale2D:
  case nxcmdRsScale3D: {
    // 200 pixels change the factor by 1: 50 to the right gives 1.25, 100 to the left gives 0.5,
    // and more than 200 to the left makes it negative, which mirrors.
    const float f = float(dx) / 200 + 1;
    if (editor)
      editor->SetHint("[%.1f%%] Change scale by moving mouse horizontally", double(100 * f));
    // The factors belong to the view's axes: Ctrl keeps the horizontal size, Alt the vertical one,
    // and only the 3D mode scales the depth.
    s = nxMat3(ctrl ? 1 : f, 0, 0, 0, alt ? 1 : f, 0, 0, 0,
               transform_mode == nxcmdRsScale3D ? f : 1);
    break;
  }
  case nxcmdRsRotate: {
    // One pixel of horizontal movement is one degree, so the hint can show dx directly. Without a
    // modifier the turn is about the line of sight; Ctrl turns about the view's vertical axis and
    // Alt about its horizontal one.
    const float a = float(dx) * float(M_PI) / 180, c = std::cos(a), sn = std::sin(a);
    if (editor) editor->SetHint("[%d\xf8] Move mouse horizontally to change angle", dx);
    if (ctrl) s = nxMat3(c, 0, -sn, 0, 1, 0, sn, 0, c);
    else if (alt) s = nxMat3(1, 0, 0, 0, c, sn, 0, -sn, c);
    else s = nxMat3(c, sn, 0, -sn, c, 0, 0, 0, 1);
    break;
  }
  default: break;
  }
  // The pixel scale in view_matrix cancels against the one in inverse_matrix, so the zoom has no
  // influence on the result. A move leaves the matrix as it was reset above.
  if (transform_mode != nxcmdRsMove) preview_matrix = view_matrix * s * inverse_matrix;

  if (!editor) return;
  const nxAxisPlacement& place = editor->axis_placement;
  nxEditorModel* const model = editor->document.GetCurrentModel();
  if (place.location_2d == 0 || !model) {
    preview_center = nxVec3(place.user_point[0], place.user_point[1], place.user_point[2]);
    return;
  }
  nxVec3 lo, hi;
  model->ScreenBounds(this, lo, hi, place.selection_only);
  // Placements from 1 up are cells of a 3 by 3 field, row by row from the top left: 6 gives column
  // 2 and row 1, the right edge at middle height.
  const int column = (place.location_2d - 1) % 3, row = (place.location_2d - 1) / 3;
  const float x = column == 0 ? lo.x : column == 1 ? (lo.x + hi.x) * 0.5f : hi.x;
  const float y = row == 0 ? lo.y : row == 1 ? (lo.y + hi.y) * 0.5f : hi.y;
  // Depth placement 0 is the plane through the view's origin; the others are the near-zero end,
  // the middle and the far end of the bounds, taken from lo.z to hi.z.
  const float depth = place.location_3d == 0   ? 0
                      : place.location_3d == 1 ? lo.z
                      : place.location_3d == 2 ? (lo.z + hi.z) * 0.5f
                                               : hi.z;
  preview_center = ScreenToWorldF(x, y, depth);
}

// --- events --------------------------------------------------------------------------------

void nxDraftView::BroadcastModelChanged() {
  if (nxEditorApp* const editor = Editor()) editor->NotifyModelChanged();
}

bool nxDraftView::HoldsCapture() const { return app && app->GetMouseCapture() == this; }

void nxDraftView::ReleaseCapture() {
  // Gives the mouse up only if this view holds it, so a capture by another component is left
  // alone.
  if (HoldsCapture()) app->CaptureMouse(nullptr);
}

void nxDraftView::StartDrag(const int x, const int y) {
  if (app) app->CaptureMouse(this);
  // Anchor and drag point start out equal, so a click without movement amounts to an empty band or
  // a zero shift.
  drag_anchor[0] = drag_point[0] = x;
  drag_anchor[1] = drag_point[1] = y;
}

void nxDraftView::Cancel() {
  nxEditorApp* const editor = Editor();
  // With no drag under way there is nothing to restore, and only the pending connection is
  // dropped.
  if (!HoldsCapture() && !presetDrag.solid_preset_active) {
    ResetConnect();
    return;
  }
  ReleaseCapture();
  const int mode = editor ? editor->tool_mode() : 0;
  movingLight = -1;
  // Each kind of drag is undone in its own way. Rotating and sliding change the view as they go,
  // so the state saved at the press is put back; bands and transforms have not touched the model
  // yet and are just switched off.
  if (IsSelectionMode(mode) || mode == nxcmdRsZoomRectangle) rubber_band = false;
  else if (IsTransformMode(mode)) transform_mode = 0;
  else if (mode == nxcmdRsRotateView) SetAngles(savedPhi, savedTheta);
  else if (mode == nxcmdRsSlideView) origin = savedOrigin;
  else PresetCancel(mode);
  if (editor) editor->SetToolMode(mode, true);
  // The slide branch writes origin directly, so the matrices and planes have to be rebuilt before
  // the redraw.
  UpdateTransform();
  Invalidate();
}

int nxDraftView::LightAt(const nxEditorModel* const model, const int x, const int y) const {
  const int kReach = 6;  // pixels
  // Starts one above the squared reach, so a light exactly 6 pixels away (36) is still found. Of
  // several at the same distance the first wins, and without a model or a hit the result is -1.
  int found = -1, best = kReach * kReach + 1;
  for (int i = 0; model && i < model->LightCount(); i++) {
    const nxEditorLight* const light = model->GetLight(i);
    const nxVec2 p = WorldToScreen(nxVec3(light->x, light->y, light->z));
    const int dx = int(p.x) - x, dy = int(p.y) - y, d = dx * dx + dy * dy;
    if (d < best) {
      best = d;
      found = i;
    }
  }
  return found;
}

bool nxDraftView::ButtonDown(nxInputEvent& event) {
  Select();
  nxEditorApp* const editor = Editor();
  if (!editor) return true;
  const int mode = editor->tool_mode();
  nxEditorModel* const model = editor->document.GetCurrentModel();
  // Past this point model can be null only while navigating or placing the axis. The branches for
  // the other modes use it without testing, so a new mode that works without a model must not
  // touch it.
  if (!model && !IsNavigationMode(mode) && mode != nxcmdRsAxis) {
    MessageBox(editor, "Error",
               "No current model defined\nPlease create one with\nModel->Create->[...]",
               kMbAbort | 4);
    return true;
  }
  // The vertex tools see the press first, and what they take does not reach the modes below.
  if (VertexToolPress(event)) return true;
  const bool left = event.button == 1, right = event.button == 2;
  // In these modes the right button cancels and only the left one goes on. Zooming is missing from
  // the list because it uses both buttons, and the light modes test the button themselves.
  if (IsSelectionMode(mode) || IsTransformMode(mode) || mode == nxcmdRsAxis ||
      mode == nxcmdRsRotateView || mode == nxcmdRsZoomRectangle || mode == nxcmdRsSlideView ||
      IsFlatPresetMode(mode) || IsSolidPresetMode(mode)) {
    if (right) {
      Cancel();
      return true;
    }
    if (!left) return true;
  }
  const int x = event.x, y = event.y;
  if (IsSelectionMode(mode)) {
    StartDrag(x, y);
    rubber_band = true;
  } else if (IsTransformMode(mode)) {
    if (!model->HasSelection()) {
      MessageBox(editor, "Error", "The model does not have\nany selected elements", kMbAbort | 4);
    } else if (transform_mode == 0) {
      StartDrag(x, y);
      transform_mode = mode;
      UpdatePreview();
      Invalidate();
    }
  } else if (mode == nxcmdRsAxis) {
    const nxVec3 p = ScreenToWorld(x, y, 0);
    float* const u = editor->axis_placement.user_point;
    u[0] = p.x;
    u[1] = p.y;
    u[2] = p.z;
    BroadcastModelChanged();
  } else if (mode == nxcmdRsCreateLight) {
    if (left) {
      // A light sits on the grid as a vertex put there would.
      nxVec3 p = ScreenToWorld(x, y, 0);
      SnapToGrid(p);
      PlaceLight(editor, model, p);
    }
  } else if (mode == nxcmdRsMoveLight || mode == nxcmdRsDeleteLight) {
    if (!left) return true;
    const int light = LightAt(model, x, y);
    if (light < 0) {
      MessageBox(editor, "Error", "There is no light of the current\nmodel under the pointer",
                 kMbAbort | 4);
    } else if (mode == nxcmdRsDeleteLight) {
      model->DeleteLight(light);
      BroadcastModelChanged();
      // The pane counts the lights, as after a light is placed.
      editor->UpdateModelInfo();
    } else {
      // Only the index of the light is remembered; the light itself is moved when the button is
      // released.
      StartDrag(x, y);
      movingLight = light;
    }
  } else if (mode == nxcmdRsRotateView || mode == nxcmdRsZoomRectangle ||
             mode == nxcmdRsSlideView) {
    StartDrag(x, y);
    rubber_band = mode == nxcmdRsZoomRectangle;
    // Saved for Cancel, which puts them back if the drag is broken off.
    savedPhi = phi;
    savedTheta = theta;
    savedOrigin = origin;
  } else if (IsFlatPresetMode(mode) || IsSolidPresetMode(mode)) {
    PresetPress(this, mode, x, y);
  } else if (mode == nxcmdRsZoomView) {
    // A quarter of the current extent per click: from 4 the left button goes to 3 and the right
    // one to 5.
    if (left) ZoomAt(x, y, -0.25f * extent);
    else if (right) ZoomAt(x, y, 0.25f * extent);
  }
  return true;
}

bool nxDraftView::ButtonUp(nxInputEvent& event) {
  nxEditorApp* const editor = Editor();
  if (event.button != 1 || !editor) return nxComponent::HandleEvent(event);
  // Released before the work below, so the MouseMove at the end finds no drag and only updates the
  // pointer shape, a preset and the position shown.
  ReleaseCapture();
  const int mode = editor->tool_mode();
  if (IsSelectionMode(mode) && rubber_band) {
    ApplyRubberBand(drag_anchor[0], drag_anchor[1], drag_point[0], drag_point[1]);
    rubber_band = false;
    Invalidate();
  } else if (mode == nxcmdRsMoveLight && movingLight >= 0) {
    // The light moves in the view plane by the drag; its depth stays.
    nxEditorModel* const model = editor->document.GetCurrentModel();
    // The index was taken at the press, so it is tested again before use in case the model has
    // changed since.
    if (model && movingLight < model->LightCount()) {
      nxEditorLight* const light = model->GetLight(movingLight);
      // By whole grid steps while the grid snaps, as the selection moves.
      nxVec3 shift = ScreenToWorld(drag_point[0], drag_point[1], 0) -
                     ScreenToWorld(drag_anchor[0], drag_anchor[1], 0);
      // The shift is snapped, not the position: with a spacing of 1, a light at 0.3 dragged by 1.8
      // moves by 2 to 2.3 and keeps its offset from the grid.
      SnapToGrid(shift);
      light->x += shift.x;
      light->y += shift.y;
      light->z += shift.z;
    }
    movingLight = -1;
    BroadcastModelChanged();
  } else if (IsTransformMode(mode) && transform_mode != 0) {
    if (nxEditorModel* const model = editor->document.GetCurrentModel()) {
      const bool copy = editor->IsKeyDown(kKeyShift);
      // The start moves with the whole of the place it lies in.
      nxWorld* const world = editor->GetWorld();
      const char* const start = world ? world->GetStartSector() : nullptr;
      // The world's start point follows only if this is a move and not a copy, the model is the
      // place named as start sector, and the whole of it is marked. Moving a part must not shift
      // the start.
      if (!copy && start && model->IsPlace() && std::strcmp(start, model->GetName()) == 0 &&
          model->MarksEverything()) {
        const nxVec3 p = TransformPoint(nxVec3(world->startX, world->startY, world->startZ));
        world->startX = p.x;
        world->startY = p.y;
        world->startZ = p.z;
      }
      model->TransformSelection(this, copy);
    }
    transform_mode = 0;
    editor->SetToolMode(mode, true);
    BroadcastModelChanged();
  } else if (mode == nxcmdRsZoomRectangle && rubber_band) {
    const int x1 = std::min(drag_anchor[0], drag_point[0]),
              x2 = std::max(drag_anchor[0], drag_point[0]);
    const int y1 = std::min(drag_anchor[1], drag_point[1]),
              y2 = std::max(drag_anchor[1], drag_point[1]);
    rubber_band = false;
    // A band of no width or height gives no scale: the view stays as it is.
    if (x1 != x2 && y1 != y2)
      ZoomToRect(ScreenToWorld(x1, y2, 0), ScreenToWorld(x2, y2, 0), ScreenToWorld(x1, y1, 0));
    else Invalidate();
  } else if (IsFlatPresetMode(mode) || IsSolidPresetMode(mode)) {
    PresetRelease(this, mode);
  }
  return MouseMove(event.x, event.y);
}

bool nxDraftView::MouseMove(const int x, const int y) {
  nxEditorApp* const editor = Editor();
  const int mode = editor ? editor->tool_mode() : 0;
  const bool held = HoldsCapture();
  if (IsSelectionMode(mode) || mode == nxcmdRsZoomRectangle) SetMouseCursor(kPointerBand);
  else if (mode == nxcmdRsZoomView) SetMouseCursor(kPointerZoom);
  else if (IsTransformMode(mode)) {
    SetMouseCursor(held ? kPointerNone : kPointerArrow);
    if (held) {
      drag_point[0] = x;
      drag_point[1] = y;
      UpdatePreview();
      Invalidate();
    }
  } else if (mode == nxcmdRsMoveLight) {
    SetMouseCursor(held ? kPointerDrag : kPointerArrow);
    if (held) {
      drag_point[0] = x;
      drag_point[1] = y;
    }
  } else if (mode == nxcmdRsRotateView) {
    SetMouseCursor(held ? kPointerDrag : kPointerArrow);
    if (held) {
      // Each pixel adds a degree to the current angles, and the drag point then moves to the
      // pointer so that the next event adds only the new movement. The steps are whole numbers, so
      // the rounding in SetAngles loses nothing.
      SetAngles(phi + float(x - drag_point[0]), theta + float(y - drag_point[1]));
      drag_point[0] = x;
      drag_point[1] = y;
      Invalidate();
    }
  } else if (mode == nxcmdRsSlideView) {
    SetMouseCursor(held ? kPointerDrag : kPointerArrow);
    if (held && (x != drag_point[0] || y != drag_point[1])) {
      // Both points are read through the same transform, so their difference is the world distance
      // dragged, and the point that was grabbed stays under the pointer.
      origin += ScreenToWorld(drag_point[0], drag_point[1], 0) - ScreenToWorld(x, y, 0);
      drag_point[0] = x;
      drag_point[1] = y;
      UpdateTransform();
      Invalidate();
    }
  } else if (mode != nxcmdRsAxis) {
    SetMouseCursor(kPointerPlace);
  }
  PresetMove(this, mode, x, y);
  // The selection and zoom band share this update, since their branch above sets only the pointer
  // shape.
  if (rubber_band) {
    drag_point[0] = x;
    drag_point[1] = y;
    Invalidate();
  }
  ShowPosition(x, y);
  return true;
}

void nxDraftView::ShowPosition(const int x, const int y) {
  nxEditorApp* const editor = Editor();
  if (!editor) return;
  // The position shown lies in the plane through the view's origin, as a click gives no depth.
  const nxVec3 p = ScreenToWorld(x, y, 0);
  editor->SetInfoFloat(kRsInfoPointerX, p.x);
  editor->SetInfoFloat(kRsInfoPointerY, p.y);
  editor->SetInfoFloat(kRsInfoPointerZ, p.z);
  editor->SetInfoInt(kRsInfoPhi, int32_t(std::rint(phi)));
  editor->SetInfoInt(kRsInfoTheta, int32_t(std::rint(theta)));
  char scale[32];
  DraftScaleText(extent, scale, sizeof(scale));
  editor->SetInfoText(kRsInfoScale, scale);
  editor->SetInfoFloat(kRsInfoViewX, origin.x);
  editor->SetInfoFloat(kRsInfoViewY, origin.y);
  editor->SetInfoFloat(kRsInfoViewZ, origin.z);
}

bool nxDraftView::ModifierKey(const int key) {
  if (key != kKeyCtrl && key != kKeyAlt && key != kKeyShift) return false;
  // The modifiers constrain a transform drag, so its preview follows them.
  if (transform_mode) {
    UpdatePreview();
    Invalidate();
  }
  // The key counts as handled even when no transform is running.
  return true;
}

bool nxDraftView::HandleEvent(nxInputEvent& event) {
  // The tool mode can change between two events of this view, so leftovers of an earlier mode are
  // dealt with before the event is looked at.
  DropConnectOutsideMode();
  if (nxEditorApp* const editor = Editor()) PresetEntry(this, editor->tool_mode());
  switch (event.Type) {
  case kEvButtonDown:
  // The second press of a quick pair arrives as a double click and is treated as an ordinary
  // press, so fast clicking loses none.
  case kEvDoubleClick: return ButtonDown(event);
  case kEvButtonUp: return ButtonUp(event);
  case kEvMouseMove: return MouseMove(event.x, event.y);
  case kEvKeyDown:
    if (event.key == kKeyEsc && !(event.shift & (kModShift | kModCtrl | kModAlt))) {
      Cancel();
      return true;
    }
    if (ConnectKey(event)) return true;
    if (ModifierKey(event.key)) return true;
    break;
  case kEvKeyUp:
    if (ModifierKey(event.key)) return true;
    break;
  case kEvCommand:
  case kEvBroadcast:
    // Only a direct command turns the view, while fit and origin below also accept a broadcast.
    // That lets one window's button reach several views. The code doubles as the row of
    // kOrientations, so the six commands must stay in that order.
    if (InRange(event.code, nxcmdRsViewTop, nxcmdRsViewBack) && event.Type == kEvCommand) {
      const float* const angles = kOrientations[event.code - nxcmdRsViewTop];
      SetAngles(angles[0], angles[1]);
      Invalidate();
      return true;
    }
    if (event.code == nxcmdRsFit) {
      Fit();
      return true;
    }
    if (event.code == nxcmdRsOrigin) {
      origin = nxVec3(0, 0, 0);
      UpdateTransform();
      Invalidate();
      return true;
    }
    if (event.Type == kEvBroadcast &&
        (event.code == nxcmdRsRedraw || event.code == nxcmdRsModelChanged)) {
      Invalidate();
      return true;
    }
    break;
  default: break;
  }
  return nxComponent::HandleEvent(event);
}

// --- the window ----------------------------------------------------------------------------

nxDraftWindow::nxDraftWindow(nxComponent* const parent, const char* const title)
    : nxWindow(parent, title, kWsSysmenu | kWsClose | kWsHide | kWsMaximize | kWsTitlebar, 2) {
  for (int i = 0; i < 8; i++) {
    buttons[i] = new nxButton(this, nxcmdRsViewTop + i, kBsShiftpressed, kBfPressedonly);
    buttons[i]->SetText(kLetters[i]);
  }
}

bool nxDraftWindow::SetRect(const int xmin, const int ymin, const int xmax, const int ymax) {
  // The base class goes first, because the title bar it lays out is then divided: six squares are
  // taken off the left and two wider buttons off the right, and the bar keeps the rest. Without a
  // title bar the buttons are left alone.
  const bool result = nxWindow::SetRect(xmin, ymin, xmax, ymax);
  nxComponent* const bar = GetChild(kWidTitlebar);
  if (!bar) return result;
  nxIntRect r = bar->bound;
  const int h = r.Height();
  for (int i = 0; i < 6; i++) {
    buttons[i]->SetRect(r.xmin, r.ymin, r.xmin + h, r.ymin + h);
    r.xmin += h;
  }
  // For a bar 16 high the two wide buttons are 28 each. With the six squares of 16 they take 152
  // pixels of the bar.
  const int b = (7 * h) / 4;
  buttons[6]->SetRect(r.xmax - b, r.ymin, r.xmax, r.ymin + h);
  r.xmax -= b;
  buttons[7]->SetRect(r.xmax - b, r.ymin, r.xmax, r.ymin + h);
  r.xmax -= b;
  bar->SetRect(r);
  return result;
}

bool nxDraftWindow::Maximize() {
  nxEditorApp* const editor = dynamic_cast<nxEditorApp*>(parent);
  nxIntRect area;
  // The base class handles a window that is already maximized, cannot be sized, or has no editor
  // with a work area as its parent.
  if (maximized || !(GetDragStyle() & kDragSize) || !editor || !editor->WorkArea(area))
    return nxWindow::Maximize();
  // Must be taken before SetRect overwrites bound, or the size before maximizing would be lost.
  savedBound = bound;
  SetRect(area);
  maximized = true;
  SetTitleButtonBitmaps(static_cast<nxButton*>(GetChild(kWidMaximize)), "MAXOFFN", "MAXOFFP");
  return true;
}

void nxDraftWindow::ConstrainSize(int& w, int& h) {
  nxWindow::ConstrainSize(w, h);
  // The room from the origin button to the right edge plus the room up to the sixth button on the
  // left. In a window 300 wide with these at 230 and 100, that is 70 + 100 = 170; anything
  // narrower would make the two groups overlap.
  const int need = (Width() - buttons[7]->bound.xmin) + buttons[5]->bound.xmax;
  if (w < need) w = need;
}

bool nxDraftWindow::HandleEvent(nxInputEvent& event) {
  if (event.Type == kEvCommand && InRange(event.code, nxcmdRsViewTop, nxcmdRsOrigin)) {
    // The view's answer replaces event.info, so the sender gets it as if it had asked the view.
    // The command counts as handled even without a client.
    if (nxComponent* const view = GetClient()) event.info = SendCommand(view, event.code);
    return true;
  }
  if (event.Type == kEvCommand && event.code == nxcmdButton2Click) {
    nxComponent* const sender = nxInfoPtr<nxComponent>(event.info);
    // A click with the second button on Fit or Org goes to the parent as a broadcast, so the other
    // views can follow too. The remaining buttons have no such meaning, and the event still goes
    // on to the base class.
    if (parent && (sender == buttons[6] || sender == buttons[7])) {
      nxInputEvent broadcast(SystemGetTime(), kEvBroadcast,
                             sender == buttons[6] ? nxcmdRsFit : nxcmdRsOrigin,
                             reinterpret_cast<intptr_t>(sender));
      parent->HandleEvent(broadcast);
    }
  }
  return nxWindow::HandleEvent(event);
}
