/*
 * Turns clicks in a draft view into inserted, deleted or connected vertices of the current model.
 * VertexToolPress sends a press to the tool of the current mode; deleting and connecting first
 * find their vertex with ChooseVertexAt, which may run a pop-up menu and with it the event loop,
 * so the current model is fetched again afterwards. Connecting collects indices in the shared
 * connectState until ConnectClick can build a polygon, after which the chain is cleared or
 * shortened to the edge the next polygon shares.
 */
#include "roomsmith/app/vertextools.h"

#include <cmath>
#include <cstdio>

#include "nxws/menu.h"
#include "nxws/messagebox.h"
#include "roomsmith/app/draftview.h"
#include "roomsmith/app/editorapp.h"
#include "roomsmith/model/editormodel.h"
#include "system/inputevent.h"
#include "system/system.h"

nxConnectState connectState;

namespace {

// More near vertices than this are refused rather than listed.
const int kChooserLimit = 20;

void Refuse(nxEditorApp* const editor, const char* const text) {
  MessageBox(editor, "Error", text, kMbAbort | 4);
}

}  // namespace

// Relies on the command codes of the connect family being consecutive, from connect to quad strip.
bool IsConnectMode(const int mode) { return mode >= nxcmdRsConnect && mode <= nxcmdRsQuadStrip; }

bool IsVertexToolMode(const int mode) {
  return mode == nxcmdRsInsertVertex || mode == nxcmdRsDeleteVertex || IsConnectMode(mode);
}

// Only the first connect_count entries count; those behind them are left over from earlier chains.
bool nxConnectState::Holds(const int vertex) const {
  for (int i = 0; i < connect_count; i++)
    if (connect_chain[i] == vertex) return true;
  return false;
}

bool nxConnectState::Append(const int vertex) {
  if (connect_count >= kConnectChainMax) return false;
  connect_chain[connect_count++] = vertex;
  return true;
}

// Strips swap the shared edge so that neighbouring polygons keep the same winding. After 7 3 5 a
// fan keeps 7 5 and a strip 5 3; a quad strip of 1 2 3 4 keeps 4 3. Plain connect is left alone,
// as ConnectClick ends its chain.
void nxConnectState::ContinueFigure(const int mode) {
  const int n = connect_count;
  int* const c = connect_chain;
  if (mode == nxcmdRsTriangleFan && n >= 3) {
    c[1] = c[2];
    connect_count = 2;
  } else if (mode == nxcmdRsTriangleStrip && n >= 3) {
    const int first = c[2], second = c[1];
    c[0] = first;
    c[1] = second;
    connect_count = 2;
  } else if (mode == nxcmdRsQuadStrip && n >= 2) {
    const int first = c[n - 1], second = c[n - 2];
    c[0] = first;
    c[1] = second;
    connect_count = 2;
  }
}

// --- the draft view's vertex tools ---------------------------------------------------------

int nxDraftView::InsertVertexAt(const int x, const int y) {
  nxEditorApp* const editor = Editor();
  nxEditorModel* const model = editor ? editor->document.GetCurrentModel() : nullptr;
  if (!model) return -1;
  nxVec3 p = ScreenToWorld(x, y, 0);
  // Snapped before adding, so the test for an existing vertex is made with the final position.
  SnapToGrid(p);
  nxEditorVertex vertex;
  vertex.SetPosition(p);
  int index = -1;
  if (!model->AddVertex(vertex, &index)) {
    Refuse(editor, "There is already a vertex\nat selected position");
    return -1;
  }
  BroadcastModelChanged();
  editor->UpdateModelInfo();
  return index;
}

// Returns the index of a vertex near the pixel, or -1. The menu is filled during the search but
// shown only when between 2 and 20 vertices are near; a single one is taken without asking.
int nxDraftView::ChooseVertexAt(const int x, const int y) {
  nxEditorApp* const editor = Editor();
  nxEditorModel* const model = editor ? editor->document.GetCurrentModel() : nullptr;
  if (!model) return -1;
  chooser_menu = new nxMenu(editor, kMs3D, 0);
  const int count = model->VertexCount();
  int near = 0, last = -1;
  for (int i = 0; i < count; i++) {
    const nxEditorVertex& v = model->GetVertex(i);
    const nxVec2 p = WorldToScreen(v.Position());
    const float dx = p.x - float(x), dy = p.y - float(y);
    // Squared distances save the root, and the limit itself is excluded: at the default of 9, an
    // offset of (2, 2) gives 8 and counts, while (3, 0) gives 9 and does not.
    if (dx * dx + dy * dy >= editorSettings.pick_distance_sq) continue;
    char label[96];
    std::snprintf(label, sizeof(label), "%d: %.2f, %.2f, %.2f", i, double(v.x), double(v.y),
                  double(v.z));
    new nxMenuItem(chooser_menu, label, nxcmdRsChooseVertex + i, 0);
    near++;
    last = i;
  }

  int result = -1;
  if (near == 1) {
    result = nxcmdRsChooseVertex + last;
  } else if (near > kChooserLimit) {
    Refuse(editor, "Too many vertices\nnear selected point");
  } else if (near > 1) {
    int gx = x, gy = y;
    // The menu is a child of the editor, so it is placed in desktop coordinates rather than the
    // view's.
    LocalToGlobal(gx, gy);
    chooser_menu->SetRect(gx, gy, gx + chooser_menu->Width(), gy + chooser_menu->Height());
    chooser_menu->PlaceItems();
    editor->CaptureMouse(chooser_menu);
    editor->FitIntoDesktop(chooser_menu);
    // The press that opened the chooser counts as the menu's own, so that its release (on the
    // menu's corner, outside every item) leaves the chooser open instead of cancelling it.
    nxInputEvent press(SystemGetTime(), kEvButtonDown, gx - chooser_menu->bound.xmin,
                       gy - chooser_menu->bound.ymin, 1, 0);
    chooser_menu->HandleEvent(press);
    result = editor->Execute(chooser_menu);
  }
  delete chooser_menu;
  chooser_menu = nullptr;
  // Anything but an item's command (Esc, a click outside) picks nothing; so does a choice of a
  // model that stopped being the current one while the chooser ran.
  if (editor->document.GetCurrentModel() != model) return -1;
  // Unsigned arithmetic lets one comparison reject results on either side of the item range: -1
  // becomes 0x6FFFFFFF, far above the vertex count.
  const unsigned offset = unsigned(result) - unsigned(nxcmdRsChooseVertex);
  return offset < unsigned(model->VertexCount()) ? int(offset) : -1;
}

// Sets the current tool mode again after clearing an open chain; without an open chain it does
// nothing.
void nxDraftView::ResetConnect() {
  if (connectState.connect_count == 0) return;
  connectState.connect_count = 0;
  if (nxEditorApp* const editor = Editor()) editor->SetToolMode(editor->tool_mode(), true);
}

void nxDraftView::DropConnectOutsideMode() {
  nxEditorApp* const editor = Editor();
  if (connectState.connect_count == 0) return;
  // Indices picked in another model, or before vertices were removed, would name the wrong
  // vertices.
  const nxEditorModel* const model = editor ? editor->document.GetCurrentModel() : nullptr;
  // A missing editor also leaves model null, so the first test protects the use of editor in the
  // second.
  if (!model || !IsConnectMode(editor->tool_mode()) || model != connectState.model ||
      model->VertexCount() != connectState.vertexCount)
    connectState.connect_count = 0;
}

// Takes one pick, or the request to close, and decides whether the chain now yields a polygon and
// whether it ends.
void nxDraftView::ConnectClick(const int x, const int y) {
  nxEditorApp* const editor = Editor();
  if (!editor) return;
  nxConnectState& chain = connectState;
  bool closing = false;
  int v = -1;
  if (x == kConnectClose && y == kConnectClose) {
    if (chain.connect_count == 0) return;
    closing = true;
    v = chain.connect_chain[0];
  } else {
    if (x < 0 || x >= Width() || y < 0 || y >= Height()) return;
    v = ChooseVertexAt(x, y);
    if (v < 0) return;
    // Picking any vertex already in the chain closes it, not just the first one.
    if (chain.Holds(v)) closing = true;
  }
  // Taken after the chooser, which runs the event loop.
  nxEditorModel* const model = editor->document.GetCurrentModel();
  const int mode = editor->tool_mode();
  if (!model || !IsConnectMode(mode)) return;
  // The first pick binds the chain to its model; later picks made in another model are ignored.
  if (chain.connect_count == 0) chain.model = model;
  if (chain.model != model) return;
  // The chain stays open after this refusal, so the user can go on picking.
  if (closing && chain.connect_count <= 2) {
    Refuse(editor, "Polygon should consist of\nat least three vertices!");
    return;
  }

  bool build = false, ends = false, redraw = false;
  if (mode == nxcmdRsConnect) {
    build = closing;
    ends = closing;
  } else {
    // The count is from before this pick is appended: fans and strips build on the third vertex,
    // quad strips on the fourth. Closing a quad strip at three vertices makes a triangle.
    build = closing || chain.connect_count > (mode == nxcmdRsQuadStrip ? 2 : 1);
  }
  if (!closing) {
    // A connect chain that would outgrow a polygon ends without one.
    if (!chain.Append(v)) {
      build = false;
      ends = true;
    }
    nxEditorVertex& picked = model->GetVertex(v);
    if (!picked.selected) redraw = true;
    picked.selected = 1;
    // Refreshed at every pick, because DropConnectOutsideMode discards the chain when the model's
    // count differs from it.
    chain.vertexCount = model->VertexCount();
  }

  if (build) {
    nxEditorPolygon* const polygon = new nxEditorPolygon(model);
    for (int i = 0; i < chain.connect_count; i++) polygon->AddIndex(chain.connect_chain[i]);
    polygon->texture = model->currentTexture;
    const char* const problem = nxEditorPolygon::CheckMessage(polygon->Check());
    if (problem) {
      delete polygon;
      char text[128];
      std::snprintf(text, sizeof(text), "Error detected:\n%s", problem);
      Refuse(editor, text);
      ends = true;
    } else if (!model->AddPolygon(polygon, nullptr)) {
      Refuse(editor, "There is already a polygon\nconnecting selected vertices");
      ends = true;
    } else {
      redraw = true;
      editor->UpdateModelInfo();
      // Only after the polygon was accepted; a rejected one ends the whole chain instead.
      chain.ContinueFigure(mode);
    }
  }

  if (redraw) BroadcastModelChanged();
  editor->SetHint("Click next vertex to connect with (total: %d)", chain.connect_count);
  if (ends) ResetConnect();
}

// Returns true for every press in a vertex tool mode, even for buttons that do nothing, and false
// when the mode belongs to other tools. Button 2 abandons an open chain.
bool nxDraftView::VertexToolPress(const nxInputEvent& event) {
  nxEditorApp* const editor = Editor();
  const int mode = editor ? editor->tool_mode() : 0;
  if (!IsVertexToolMode(mode)) return false;
  if (event.button == 2 && IsConnectMode(mode)) ResetConnect();
  if (event.button != 1) return true;
  if (mode == nxcmdRsInsertVertex) {
    InsertVertexAt(event.x, event.y);
  } else if (mode == nxcmdRsDeleteVertex) {
    const int index = ChooseVertexAt(event.x, event.y);
    nxEditorModel* const model = editor->document.GetCurrentModel();
    // Read before the deletion, so that a model which had no polygons to begin with does not raise
    // the question about portals.
    const bool hadPolygons = model && model->PolygonCount() > 0;
    if (model && model->DeleteVertex(index)) {
      BroadcastModelChanged();
      editor->UpdateModelInfo();
      // The vertex may have taken the last polygon with it, as Delete vertices can.
      if (hadPolygons && model->PolygonCount() == 0) editor->AskAboutPortalsInto(model);
    }
  } else {
    ConnectClick(event.x, event.y);
  }
  return true;
}

// Enter closes the chain only together with Shift, Ctrl or Alt. The key counts as handled even
// when no chain is open.
bool nxDraftView::ConnectKey(const nxInputEvent& event) {
  if (event.key != kKeyEnter || !(event.shift & (kModShift | kModCtrl | kModAlt))) return false;
  if (connectState.connect_count != 0) ConnectClick(kConnectClose, kConnectClose);
  return true;
}
