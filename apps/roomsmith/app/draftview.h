// The orthographic draft view: a component that looks at the world along two angles, scaled so
// that a chosen world length fills it, maps between its pixels and world points for the tools,
// draws the grid, the axes, the modification centre, the models and the rubber band, and runs
// the navigation, selection and transform drags. The draft window frames it with six
// orientation letters and the "Fit" and "Org" buttons in its title bar.
#ifndef NX_ROOMSMITH_APP_DRAFTVIEW_H
#define NX_ROOMSMITH_APP_DRAFTVIEW_H

#include "geom/matrix3.h"
#include "geom/vector3.h"
#include "nxws/window.h"
#include "roomsmith/app/commands.h"
#include "roomsmith/model/modelview.h"

class nxButton;
class nxEditorApp;
class nxEditorModel;
class nxMenu;

// The view commands: the six orientations (the title's letters), then "Fit" and "Org"; and the
// broadcast that only asks the views to redraw.
const int nxcmdRsViewTop = nxRsCode(0x50);
const int nxcmdRsViewBottom = nxRsCode(0x51);
const int nxcmdRsViewLeft = nxRsCode(0x52);
const int nxcmdRsViewRight = nxRsCode(0x53);
const int nxcmdRsViewFront = nxRsCode(0x54);
const int nxcmdRsViewBack = nxRsCode(0x55);
const int nxcmdRsRedraw = nxRsCode(0x4e);

// A plane through a view edge: n . p + d > 0 inside.
struct nxEdgePlane {
  double nx, ny, nz, d;
};

// Whole degrees: 0 <= phi < 360 and -180 < theta <= 180.
void NormaliseViewAngles(float& phi, float& theta);

// The planes through the edges of a view from its four corners (top-left, top-right,
// bottom-right, bottom-left) with normals pointing inside, and per world axis the range where
// those planes cross the axis, narrowed to halfRange around the centre.
void ViewBounds(const nxVec3 corners[4], const nxVec3& centre, float halfRange,
                nxEdgePlane planes[4], nxVec3& range_min, nxVec3& range_max);

class nxDraftView : public nxComponent, public nxModelView {
 public:
  float phi;     // whole degrees, 0 <= phi < 360
  float theta;   // whole degrees, -180 < theta <= 180
  float extent;  // world length across the mean of width and height
  nxMat3 view_matrix;
  nxMat3 inverse_matrix;
  nxVec3 origin;  // world point at the view centre
  nxEdgePlane edge_planes[4];
  nxVec3 range_min, range_max;
  nxVec3 corners[4];  // top-left, top-right, bottom-right, bottom-left at depth 0
  int drag_anchor[2];
  int drag_point[2];
  bool rubber_band;
  int transform_mode;  // the move, scale or rotate drag in progress; 0 when none
  nxMat3 preview_matrix;
  nxVec3 preview_move;
  nxVec3 preview_center;
  nxMenu* chooser_menu = nullptr;  // the vertex chooser while it runs

  explicit nxDraftView(nxComponent* parent);

  bool HandleEvent(nxInputEvent& event) override;
  void Draw() override;
  bool SetRect(int xmin, int ymin, int xmax, int ymax) override;
  using nxComponent::SetRect;

  // Normalises the angles, rebuilds the transform and names the orientation in the title.
  void SetAngles(float phi, float theta);
  void UpdateTransform();
  nxVec3 ScreenToWorld(int x, int y, float depth) const;
  nxVec3 ScreenToWorldF(float x, float y, float depth) const;
  // False when nothing of the segment is inside the view.
  bool ClipSegment(nxVec3& a, nxVec3& b) const;
  // Steps of one grid spacing along the segment's longest axis, and how many samples.
  void GridStep(const nxVec3& a, const nxVec3& b, nxVec3& step, int& count) const;
  void ZoomAt(int x, int y, float delta);
  // Corners: bottom-left, bottom-right, top-left.
  void ZoomToRect(const nxVec3& p0, const nxVec3& p1, const nxVec3& p2);
  void Fit();
  void CenterOnModel();
  void SnapToGrid(nxVec3& point) const;
  // Acts with the current tool mode on what lies inside the rectangle of view pixels.
  void ApplyRubberBand(int x1, int y1, int x2, int y2);
  // The pending move, scale or rotation from the drag, and its centre.
  void UpdatePreview();

  // A vertex at the pixel, snapped while the grid snaps: its index, or -1 after the refusal of
  // a position the model holds already.
  int InsertVertexAt(int x, int y);
  // The vertex under the pixel, chosen from a pop-up list when several are near; -1 for none.
  int ChooseVertexAt(int x, int y);
  // One click of the connect-family tools; (kConnectClose, kConnectClose) closes the chain.
  void ConnectClick(int x, int y);
  // Ends an open connect chain and re-arms the tool mode.
  void ResetConnect();

  // nxModelView
  nxVec2 WorldToScreen(const nxVec3& point) const override;
  nxVec3 WorldToView(const nxVec3& point) const override;
  nxVec3 ApplyPreview(const nxVec3& point) const override;
  nxVec3 TransformPoint(const nxVec3& point) const override;
  nxVec2 ProjectPreview(const nxVec3& point) const override;
  int GetPaletteColor(int entry) const override { return GetColor(entry); }
  void SetPaletteColor(int entry, int color) override { SetColor(entry, color); }
  void Line(int x1, int y1, int x2, int y2, int entry) override;
  bool VerticesAsCrosses() const override;

 private:
  float savedPhi, savedTheta;
  nxVec3 savedOrigin;

  nxEditorApp* Editor() const;
  float Scale() const;  // pixels per world unit
  void DrawGadgets();
  void BroadcastModelChanged();
  bool HoldsCapture() const;
  void ReleaseCapture();
  void StartDrag(int x, int y);
  void Cancel();
  bool ButtonDown(nxInputEvent& event);
  bool ButtonUp(nxInputEvent& event);
  bool MouseMove(int x, int y);
  void ShowPosition(int x, int y);
  // Ctrl, Alt or Shift pressed or released: true, with a running transform's preview redone.
  bool ModifierKey(int key);
  // The chain belongs to the connect family: any other mode drops it, without a redraw.
  void DropConnectOutsideMode();
  // A press in a vertex tool mode; false for the other modes.
  bool VertexToolPress(const nxInputEvent& event);
  // The light of the model nearest to the pixel, within a few pixels; -1 for none.
  int LightAt(const nxEditorModel* model, int x, int y) const;
  // The light a move-light drag carries, -1 for none.
  int movingLight = -1;
  // Enter with Shift, Ctrl or Alt closes a connect chain; false for other keys.
  bool ConnectKey(const nxInputEvent& event);
};

class nxDraftWindow : public nxWindow {
 public:
  // The letters T, B, L, R, F, K, then "Fit" and "Org".
  nxButton* buttons[8];

  nxDraftWindow(nxComponent* parent, const char* title);

  bool HandleEvent(nxInputEvent& event) override;
  bool SetRect(int xmin, int ymin, int xmax, int ymax) override;
  using nxComponent::SetRect;
  // Fills the editor's work area: the menu bar and the tool windows stay in view.
  bool Maximize() override;
  // Never narrower than the title buttons need.
  void ConstrainSize(int& w, int& h) override;
};

// The scale text of the information pane for an extent ("4:1", "1:4.0").
void DraftScaleText(float extent, char* text, int size);

#endif
