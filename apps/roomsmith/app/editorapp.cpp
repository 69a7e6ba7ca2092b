/*
 * Starts the world editor, tracks its current tool and manages the windows on its desktop. The
 * constructor wires the document to the application; Initialize then checks the skin and builds
 * the menu bar, the accelerator and the standard windows, in that order. Tool commands run through
 * SetToolMode, which turns a group code into that group's remembered mode, looks the mode up in
 * kModes and updates hint, buttons and state together. Tool windows and the information pane are
 * found by id at each use and may be closed, so code that writes to them does nothing when the
 * lookup fails.
 */
#include "roomsmith/app/editorapp.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <vector>

#include "demokit/commandrunner.h"
#include "engine/globals.h"
#include "nxws/button.h"
#include "nxws/menu.h"
#include "nxws/skin.h"
#include "nxws/window.h"
#include "nxws/wssystemdriver.h"
#include "roomsmith/app/menubar.h"
#include "roomsmith/app/modeldialogs.h"
#include "roomsmith/app/toolwindows.h"
#include "system/iface/driver2d.h"
#include "system/system.h"
#include "util/cfgfile.h"
#include "util/strarray.h"

nxEditorSettings editorSettings;

namespace {

const char* const kSection = "Roomsmith";

// Returns a new[] copy that the caller owns, or null for null. The copied length is n + 1, so the
// terminator comes along with the text.
char* CopyOrNull(const char* const s) {
  if (!s) return nullptr;
  const size_t n = std::strlen(s);
  char* const copy = new char[n + 1];
  std::memcpy(copy, s, n + 1);
  return copy;
}

// The dialog-button entries that the editor's check boxes and radio buttons cut their images
// from; a skin without them cannot show the editor's dialogs.
const char* const kDialogButtons[] = {"CHKOFFN", "CHKOFFP", "CHKONN",  "CHKONP", "CHK3SN",
                                      "CHK3SP",  "RADOFFN", "RADOFFP", "RADONN", "RADONP"};

}  // namespace

// The base is built first, so world already exists when document takes the raw pointer from it.
// The last... members start with one mode from each tool group, so a group button has something to
// select before the user has chosen any mode.
nxEditorApp::nxEditorApp(const int argc, const char* const* argv)
    : nxApplication("Roomsmith Editor", argc, argv, kBgFill),
      document(world.get()),
      toolMode(nxcmdRsInsertVertex),
      lastVertexMode(nxcmdRsInsertVertex),
      last2DPreset(nxcmdRsCreateTriangle),
      last3DPreset(nxcmdRsCreateBox),
      lastConnectMode(nxcmdRsConnect),
      lastSelectMode(nxcmdRsSelectVertices),
      lastModifyMode(nxcmdRsMove),
      layoutNumber(0),
      pressedToolButton(0) {
  // An application that did not start has nothing to show a document in.
  if (StartStatus() != nxStartStatus::kStarted) return;
  document.SetListener(this);
  // Without a configuration the document's two paths are not set here at all; with one, a missing
  // key passes null on as the path.
  if (SystemConfig) {
    document.SetWorldsPath(SystemConfig->GetStr(kSection, "WORLDS_PATH", nullptr));
    document.SetModelsPath(SystemConfig->GetStr(kSection, "MODELS_PATH", nullptr));
  }
  document.SelectModel(0);
}

nxEditorApp::~nxEditorApp() {
  // The views and dialogs go before the models they show.
  DeleteAll();
  // The document member is destroyed after this body, and after private members such as hintText
  // that are declared below it. Detaching the listener keeps a late notice from reaching a
  // half-destroyed application.
  document.SetListener(nullptr);
}

bool nxEditorApp::Initialize() {
  nxEnginePrintf(kMsgInitialization, "Nubrix Roomsmith Editor version %s (%s).\n", kVersionText,
                 kReleaseDateText);
  if (system && system->driver2D) system->driver2D->DoubleBuffer(false);
  // A level of many rooms needs more drawing in one frame than the pipeline queues (a view along
  // a row of rooms draws each of them): what is queued goes to the screen first, so that the
  // frame after a long open, which redraws every window, leaves none of them in pieces.
  DrawWhenQueueFull();
  toolMode = nxcmdRsInsertVertex;
  layoutNumber = 0;
  if (!nxApplication::Initialize()) return false;

  // A missing entry has been reported and handed to the fatal-error hook: start-up fails.
  for (const char* const name : kDialogButtons) {
    int x, y, w, h;
    // Only the result matters: the rectangle is dropped, as this loop just proves that each entry
    // exists before a dialog has to draw with it.
    if (!FindSkinRect(dialogButtonDefs.get(), name, x, y, w, h)) return false;
  }
  // Relies on the texture entry that LoadConfig adds to the configured ones.
  if (!GetTexture(kRsToolBarTexture)) {
    SystemPrintf(kMsgFatalError, "Cannot load the tool-bar image '%s'!\n", kRsToolBarTexture);
    return false;
  }

  // The bar and the accelerator come before the windows, because new views are placed in the part
  // of the desktop that is left free.
  BuildMenuBar();
  BuildAccelerator();
  CreateStandardWindows();
  return true;
}

void nxEditorApp::LoadConfig() {
  nxApplication::LoadConfig();
  // The name and its data go into two separate arrays, so both must exist and each gets exactly
  // one push; adding to one alone would put them out of step.
  if (!customTextureNames || !customTextureData) return;
  customTextureNames->Push(CopyOrNull(kRsToolBarTexture));
  customTextureData->Push(CopyOrNull("TRANSPARENT (0.8, 0.8, 0.8)"));
}

nxMenu* nxEditorApp::GetMenuBar() { return static_cast<nxMenu*>(GetChild(kWidMenubar)); }

// --- tool modes ----------------------------------------------------------------------------

namespace {

struct nxModeEntry {
  int mode;
  int group;  // the tool-box button; 0 for the window manager's view tools
  const char* hint;
};

// FindMode searches this table, so a mode without a row here can never become the current tool.
// The three light modes share nxcmdRsCreateLight as their group; it is itself a mode and has no
// remembered slot, so the light button always starts with creating.
const nxModeEntry kModes[] = {
    {nxcmdRsInsertVertex, nxcmdRsVertexGroup, "Insert (create) vertice(-s)"},
    {nxcmdRsDeleteVertex, nxcmdRsVertexGroup, "Delete vertice(-s)"},
    {nxcmdRsCreateTriangle, nxcmdRs2DPresetGroup, "Create a triangle"},
    {nxcmdRsCreateSquare, nxcmdRs2DPresetGroup, "Create a square"},
    {nxcmdRsCreateHexagon, nxcmdRs2DPresetGroup, "Create a hexagon"},
    {nxcmdRsCreateOctagon, nxcmdRs2DPresetGroup, "Create a octagon"},
    {nxcmdRsCreateNGon, nxcmdRs2DPresetGroup, "Create a polygon with N edges"},
    {nxcmdRsCreateBox, nxcmdRs3DPresetGroup, "Create a 3D box"},
    {nxcmdRsCreatePrism, nxcmdRs3DPresetGroup, "Create a prism"},
    {nxcmdRsCreatePyramid, nxcmdRs3DPresetGroup, "Create a pyramid"},
    {nxcmdRsCreateTorus, nxcmdRs3DPresetGroup, "Create a torus"},
    {nxcmdRsCreateSphere, nxcmdRs3DPresetGroup, "Create a sphere"},
    {nxcmdRsCreateLight, nxcmdRsCreateLight, "Create a light source"},
    {nxcmdRsMoveLight, nxcmdRsCreateLight, "Move a light source (drag it)"},
    {nxcmdRsDeleteLight, nxcmdRsCreateLight, "Delete a light source (click it)"},
    {nxcmdRsConnect, nxcmdRsConnectGroup, "Create polygon by connecting vertices"},
    {nxcmdRsTriangleFan, nxcmdRsConnectGroup, "Create triangles in a fan"},
    {nxcmdRsTriangleStrip, nxcmdRsConnectGroup, "Create triangles in a strip"},
    {nxcmdRsQuadStrip, nxcmdRsConnectGroup, "Create quads in a strip"},
    {nxcmdRsSelectVertices, nxcmdRsSelectGroup, "Select vertices mode"},
    {nxcmdRsDeselectVertices, nxcmdRsSelectGroup, "Deselect vertices mode"},
    {nxcmdRsInvertVertices, nxcmdRsSelectGroup, "Invert vertices selection mode"},
    {nxcmdRsSelectPolygons, nxcmdRsSelectGroup, "Select polygons mode"},
    {nxcmdRsDeselectPolygons, nxcmdRsSelectGroup, "Deselect polygons mode"},
    {nxcmdRsInvertPolygons, nxcmdRsSelectGroup, "Invert polygons selection mode"},
    {nxcmdRsPolygonInfo, nxcmdRsSelectGroup, "Edit polygon information"},
    {nxcmdRsAutoPortal, nxcmdRsSelectGroup, "Automatic Portal Design "},
    {nxcmdRsMove, nxcmdRsModifyGroup, "Move selected vertices/polygons"},
    {nxcmdRsScale2D, nxcmdRsModifyGroup, "Rescale selected vertices/polygons in 2D"},
    {nxcmdRsScale3D, nxcmdRsModifyGroup, "Rescale selected vertices/polygons in 3D"},
    {nxcmdRsRotate, nxcmdRsModifyGroup, "Rotate selected vertices/polygons"},
    {nxcmdRsAxis, nxcmdRsModifyGroup, "Click where you want modifications center/axis"},
    {nxcmdRsRotateView, 0, "Rotate coordinate system with mouse"},
    {nxcmdRsZoomView, 0, "Zoom view in (LMB) or out (RMB)"},
    {nxcmdRsZoomRectangle, 0, "Zoom view to rectangle"},
    {nxcmdRsSlideView, 0, "Slide view with mouse (LMB)"},
};

const nxModeEntry* FindMode(const int mode) {
  for (const nxModeEntry& e : kModes)
    if (e.mode == mode) return &e;
  return nullptr;
}

}  // namespace

// The pointer leads into this object, so SetToolMode uses the same lookup twice: first to read the
// mode a group stands for, later to store the new one.
int* nxEditorApp::RememberedMode(const int group) {
  switch (group) {
  case nxcmdRsVertexGroup: return &lastVertexMode;
  case nxcmdRs2DPresetGroup: return &last2DPreset;
  case nxcmdRs3DPresetGroup: return &last3DPreset;
  case nxcmdRsConnectGroup: return &lastConnectMode;
  case nxcmdRsSelectGroup: return &lastSelectMode;
  case nxcmdRsModifyGroup: return &lastModifyMode;
  default: return nullptr;
  }
}

void nxEditorApp::ShowToolButton(const int windowId, const int buttonId, const int iconMode,
                                 const bool pressed) {
  nxComponent* const window = GetChild(windowId);
  nxButton* const button = window ? static_cast<nxButton*>(window->GetChild(buttonId)) : nullptr;
  if (!button) return;
  // Only pressing changes the icon. A released group button therefore keeps the picture of its
  // last mode, and iconMode is ignored for a release.
  if (pressed) {
    button->SetBitmaps(ToolIcon(this, iconMode), nullptr);
    button->SetPressed(true);
  } else if (button->IsPressed()) {
    button->SetPressed(false);
  }
}

// The notice is built on the stack and handled at once instead of being queued, so the handlers
// have run by the time this returns.
void nxEditorApp::NotifyModelChanged() {
  nxInputEvent notice(SystemGetTime(), kEvBroadcast, nxcmdRsModelChanged, 0);
  HandleEvent(notice);
}

void nxEditorApp::SetToolMode(int mode, const bool skipAxisDialog) {
  // With Delete vertex last used, nxcmdRsVertexGroup becomes nxcmdRsDeleteVertex here, and
  // everything below sees only the concrete mode.
  if (const int* const remembered = RememberedMode(mode)) mode = *remembered;

  switch (mode) {
  case nxcmdRsDeleteSelectedVertices:
  case nxcmdRsDeleteSelectedPolygons: DeleteSelection(mode); return;
  case nxcmdRsToggleGrid:
  case nxcmdRsToggleAxes: {
    // The reference lets one branch serve both switches. The setting changes even when the window
    // manager is closed; the button merely follows it.
    bool& flag = mode == nxcmdRsToggleGrid ? editorSettings.show_grid : editorSettings.show_axes;
    flag = !flag;
    if (nxComponent* const manager = GetChild(kRsIdWindowManager))
      if (nxButton* const button = static_cast<nxButton*>(manager->GetChild(mode)))
        button->SetPressed(flag);
    NotifyModelChanged();
    return;
  }
  case nxcmdRsAxis:
    // Only the dialog's Define selects the mode; its other answers keep the current one.
    if (!skipAxisDialog && !PlaceAxis(this)) return;
    break;
  default: break;
  }

  const nxModeEntry* const entry = FindMode(mode);
  if (entry) {
    // The hint goes through "%s" so that its text is never read as a format.
    SetHint("%s", entry->hint);
    toolMode = mode;
    if (int* const remembered = RememberedMode(entry->group)) *remembered = mode;
  }
  // A code without a table row leaves toolMode alone but yields 0 for both values, which releases
  // the pressed button below.
  const int group = entry ? entry->group : 0;
  const int viewTool = entry && !entry->group ? mode : 0;

  // Pressing a button in one window releases the one recorded for the other. Going from a vertex
  // mode to zoom, group is 0, so the vertex button in the tool box is released and the zoom button
  // in the window manager pressed. The record does not say which window its button is in; a window
  // without that id is left alone.
  if (group) ShowToolButton(kRsIdToolBox, group, mode, true);
  else if (pressedToolButton) ShowToolButton(kRsIdToolBox, pressedToolButton, 0, false);
  if (viewTool) ShowToolButton(kRsIdWindowManager, viewTool, mode, true);
  else if (pressedToolButton) ShowToolButton(kRsIdWindowManager, pressedToolButton, 0, false);
  // Stored last, since both releases above need the previous button.
  pressedToolButton = group ? group : viewTool;
}

// --- the information pane ------------------------------------------------------------------

void nxEditorApp::SetInfoText(const int field, const char* const text) {
  nxComponent* const pane = GetChild(kRsIdInformation);
  nxComponent* const value = pane ? pane->GetChild(field) : nullptr;
  if (value) value->SetText(text);
}

void nxEditorApp::SetInfoInt(const int field, const int32_t value) {
  // The longest value, -2147483648, takes 11 characters and the terminator, so it fits.
  char text[16];
  std::snprintf(text, sizeof(text), "%d", int(value));
  SetInfoText(field, text);
}

void nxEditorApp::SetInfoFloat(const int field, const float value) {
  // Fewer decimals as the size grows: 0.5 shows as 0.500, 42.5 as 42.50 and -250 as -250.0. The
  // limits themselves belong to the next step, so 1 shows as 1.00 and 100 as 100.0.
  const char* const format = value > -1 && value < 1       ? "%.3f"
                             : value > -100 && value < 100 ? "%.2f"
                                                           : "%.1f";
  char text[64];
  std::snprintf(text, sizeof(text), format, double(value));
  SetInfoText(field, text);
}

void nxEditorApp::SetHint(const char* const format, ...) {
  if (!format) return;
  char text[256];
  va_list args;
  va_start(args, format);
  // Text beyond 255 characters is cut, and the cut form is also what hintText keeps.
  std::vsnprintf(text, sizeof(text), format, args);
  va_end(args);
  hintText = text;
  SetInfoText(kRsInfoHint, text);
}

// --- windows on the desktop ----------------------------------------------------------------

void nxEditorApp::SetLayout(const int n) {
  // Records the number and presses its button but moves no window; ArrangeLayout does that. The
  // layout codes must be consecutive, as n = 2 has to reach nxcmdRsLayout3.
  layoutNumber = n;
  nxComponent* const manager = GetChild(kRsIdWindowManager);
  nxButton* const button =
      manager ? static_cast<nxButton*>(manager->GetChild(nxcmdRsLayout1 + n)) : nullptr;
  if (button) button->SetPressed(true);
}

void nxEditorApp::CloseAllWindows() {
  // Closing takes a window out of the ring at once, so walk a snapshot.
  std::vector<nxComponent*> windows;
  ForEach(
      [](nxComponent* c, void* data) {
        static_cast<std::vector<nxComponent*>*>(data)->push_back(c);
        return false;
      },
      &windows);
  for (nxComponent* const c : windows)
    if (c->id != kWidMenubar && c->id != kRsIdAccelerator && HasChild(c)) c->Close();
}

void nxEditorApp::CreateStandardWindows() {
  CloseAllWindows();
  // The standard set is no layout's arrangement: the first button is pressed, as at start-up.
  layoutNumber = 0;
  // These toggles act as opens only because CloseAllWindows has just closed the tool windows. They
  // precede the views, which take the space left over.
  ToggleInformationPane();
  ToggleWindowManager();
  ToggleToolBox();
  for (int i = 0; i < 3; i++) NewDraftWindow();
  NewCameraWindow();
}

void nxEditorApp::FitIntoDesktop(nxComponent* const window) {
  if (!window) return;
  nxIntRect r = window->bound;
  // Moves both edges of each axis by the same amount, which keeps the size.
  const auto shift = [&r](const int dx, const int dy) {
    r.xmin += dx;
    r.xmax += dx;
    r.ymin += dy;
    r.ymax += dy;
  };
  if (r.xmin < bound.xmin) shift(bound.xmin - r.xmin, 0);
  if (r.ymin < bound.ymin) shift(0, bound.ymin - r.ymin);
  // On a desktop ending at 639, a window from 600 to 799 shifts by -160 to 440 to 639. A window
  // larger than the desktop ends flush right and bottom, as these checks run last.
  if (r.xmax > bound.xmax) shift(bound.xmax - r.xmax, 0);
  if (r.ymax > bound.ymax) shift(0, bound.ymax - r.ymax);
  // With a constant size, comparing one corner is enough to tell whether the window moved.
  if (r.xmin != window->bound.xmin || r.ymin != window->bound.ymin) window->SetRect(r);
}
