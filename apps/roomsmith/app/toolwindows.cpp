/*
 * Builds the small windows beside the views and the modal pads that choose a tool mode. A command
 * is looked up in the icon table, its cell of the tool-bar image becomes a pixmap, and the pixmap
 * goes onto a button that carries the command as its id. A tool window ticks its menu item when
 * constructed and clears it when destroyed, so the toggles only create, close or show it.
 * OpenGroupPad fills a pad from a run of consecutive commands, executes it and keeps the choice in
 * the last-mode members, from which CreateToolBox takes its icons.
 */
#include <memory>
#include "roomsmith/app/toolwindows.h"

#include "nxws/button.h"
#include "nxws/menu.h"
#include "nxws/skin.h"
#include "nxws/static.h"
#include "nxws/window.h"
#include "roomsmith/app/dialogs.h"
#include "roomsmith/app/editorapp.h"
#include "roomsmith/app/menubar.h"
#include "system/inputevent.h"

const char* const kRsToolBarTexture = "img/Roomsmith/ToolBar.png";

namespace {

const int kIconSize = 32;
const int kButtonFrame = kBfSingle;
// Group buttons: pressing one releases the others; the pad's also end its run when clicked.
const uint32_t kToolStyle = kBsShiftpressed | kBsGroup;
// Pad buttons and action buttons both dismiss a running pad; only the pad style adds kBsGroup, so
// action buttons do not release their neighbours.
const uint32_t kPadStyle = kBsShiftpressed | kBsSelectable | kBsGroup | kBsDismiss;
const uint32_t kActionStyle = kBsShiftpressed | kBsSelectable | kBsDismiss;

// kCommand n of each tool-bar cell, by column and row; 0 marks an empty cell.
const int kIconColumns = 11;
const int kIconRows = 7;
// Each braced line is one column of the image, read from top to bottom: 0x16 stands in column 1,
// row 1, so its picture starts at pixel (32, 32).
const int kIconTable[kIconColumns][kIconRows] = {
    {0x0f, 0x10, 0x11, 0x12, 0x13, 0x14, 0},
    {0x15, 0x16, 0x17, 0x18, 0x19, 0x1a, 0},
    {0x1b, 0x5d, 0x5e, 0, 0, 0, 0},
    {0x1c, 0x1d, 0x1e, 0x1f, 0x20, 0, 0},
    {0x21, 0x22, 0x23, 0x24, 0x25, 0x26, 0x27},
    {0x31, 0x32, 0x33, 0x34, 0x35, 0, 0},
    {0x28, 0x2f, 0, 0, 0, 0, 0},
    {0, 0, 0, 0, 0, 0, 0},
    {0x36, 0x37, 0x38, 0x39, 0x3a, 0x3b, 0},
    {0x09, 0x0a, 0x0b, 0x0c, 0x0d, 0, 0},
    {0x3c, 0x3d, 0x3e, 0x40, 0x41, 0x3f, 0},
};

// The command sent and the command pictured are separate, so a group button can send its group's
// command while showing the icon of the mode last used in it. With groupStart the button begins a
// new group, which divides neighbouring buttons into independent sets.
nxButton* NewToolButton(nxApplication* const app, nxComponent* const parent, const int command,
                        const int iconCommand, const uint32_t style, const bool groupStart) {
  nxButton* const button =
      NewBitmapButton(parent, command, ToolIcon(app, iconCommand), nullptr, kButtonFrame, style);
  if (groupStart) button->state |= NXS_GROUP;
  return button;
}

// Lays a window's buttons out in the given number of columns: the width of one column from a
// layout over the whole height, then the size the wider layout gives.
void SizeInColumns(nxComponent* const window, const int height, const int columns) {
  // Both passes offer the full height, so only the width limits the layout. If one column prefers
  // 40 pixels, two columns are laid out in 80, and the final size is what that layout asks for.
  int w = 0, h = 0;
  window->SetSize(0, height);
  window->GetPreferredSize(w, h);
  window->SetSize(columns * w, height);
  window->GetPreferredSize(w, h);
  window->SetSize(w, h);
}

}  // namespace

bool ToolIconCell(const int command, int& x, int& y) {
  // Zero has to be rejected before the search, because it would match the first empty cell of the
  // table. x and y are left untouched whenever the result is false.
  const int n = nxRsIndex(command);
  if (n <= 0) return false;
  for (int c = 0; c < kIconColumns; c++)
    for (int r = 0; r < kIconRows; r++)
      if (kIconTable[c][r] == n) {
        x = c * kIconSize;
        y = r * kIconSize;
        return true;
      }
  return false;
}

// The caller owns the pixmap.
std::unique_ptr<nxTexturePixmap> ToolIcon(nxApplication* const app, const int command) {
  int x = 0, y = 0;
  if (!ToolIconCell(command, x, y)) return nullptr;
  return NewSkinPixmap(app, kRsToolBarTexture, x, y, kIconSize, kIconSize);
}

nxToolWindow::nxToolWindow(nxApplication* const application, const int command, const int windowId,
                           const char* const title)
    : nxDialog(application, kDf3D), menuBar(nullptr), menuCommand(command) {
  id = windowId;
  // Cleared before the window is in use, because the views must keep receiving the keyboard while
  // its buttons are clicked.
  state &= ~NXS_SELECTABLE;  // it never takes the focus from the views
  SetText(title);
  // The cast relies on the child with the id kWidMenubar being an nxMenu. The pointer is kept for
  // the destructor, which compares it with the application's children before using it.
  menuBar = static_cast<nxMenu*>(application->GetChild(kWidMenubar));
  SetMenuItemChecked(menuBar, menuCommand, true);
}

nxToolWindow::~nxToolWindow() {
  // At the end of the program the menu bar may have gone first.
  if (app && app->HasChild(menuBar)) SetMenuItemChecked(menuBar, menuCommand, false);
}

nxToolPad::nxToolPad(nxApplication* const application) : nxDialog(application, kDf3D) {
  SetAutoLayout(2, 1, false);
  state |= NXS_TOPSELECT;
  SetDragStyle(kDragMove);
}

bool nxToolPad::HandleEvent(nxInputEvent& event) {
  // Esc is tested before the base class sees the event, so a focused button cannot take it. The
  // modal test limits this to the pad now being executed; its nxcmdCancel result makes
  // OpenGroupPad restore the earlier mode.
  if (event.Type == kEvKeyDown && event.key == kKeyEsc && app && app->GetModal() == this) {
    app->Dismiss(nxcmdCancel);
    return true;
  }
  return nxDialog::HandleEvent(event);
}

// --- the three windows ---------------------------------------------------------------------

void nxEditorApp::CreateToolBox() {
  nxToolWindow* const box = new nxToolWindow(this, nxcmdRsToolBox, kRsIdToolBox, "Tool box");
  box->SetAutoLayout(2, 1, false);
  // Pairs of the command a button sends and the command whose icon it shows. The light has no
  // variants, so both are the same.
  const int groups[][2] = {
      {nxcmdRsCreateLight, nxcmdRsCreateLight}, {nxcmdRsVertexGroup, lastVertexMode},
      {nxcmdRs2DPresetGroup, last2DPreset},     {nxcmdRs3DPresetGroup, last3DPreset},
      {nxcmdRsConnectGroup, lastConnectMode},   {nxcmdRsSelectGroup, lastSelectMode},
      {nxcmdRsModifyGroup, lastModifyMode}};
  for (const auto& g : groups) NewToolButton(this, box, g[0], g[1], kToolStyle, false);
  box->SetDragStyle(kDragMove | kDragSize);
  SizeInColumns(box, Height(), 2);
  nxComponent* const bar = GetMenuBar();
  // Directly below the menu bar, or at the top edge when there is none.
  box->SetPos(0, bar ? bar->bound.ymax : 0);
  // Applied again once the buttons exist, since the mode may have been set while the tool box was
  // closed.
  SetToolMode(toolMode, true);
}

void nxEditorApp::CreateWindowManager() {
  nxToolWindow* const manager =
      new nxToolWindow(this, nxcmdRsWindowManager, kRsIdWindowManager, "Window manager");
  manager->SetAutoLayout(2, 1, false);
  // The layouts form one group and the four view tools another, so choosing a layout does not
  // release the view tool. Grid and axes each start a group of their own because they switch
  // independently.
  const struct {
    int command;
    uint32_t style;
    bool groupStart;
  } buttons[] = {{nxcmdRsLayout1, kPadStyle, true},       {nxcmdRsLayout2, kPadStyle, false},
                 {nxcmdRsLayout3, kPadStyle, false},      {nxcmdRsLayout4, kPadStyle, false},
                 {nxcmdRsCloseAll, kActionStyle, true},   {nxcmdRsResetLayout, kActionStyle, false},
                 {nxcmdRsRotateView, kPadStyle, true},    {nxcmdRsSlideView, kPadStyle, false},
                 {nxcmdRsZoomView, kPadStyle, false},     {nxcmdRsZoomRectangle, kPadStyle, false},
                 {nxcmdRsToggleGrid, kActionStyle, true}, {nxcmdRsToggleAxes, kActionStyle, true}};
  for (const auto& b : buttons) {
    nxButton* const button =
        NewToolButton(this, manager, b.command, b.command, b.style, b.groupStart);
    // The toggles must start out matching the settings, which outlive the window.
    if ((b.command == nxcmdRsToggleGrid && editorSettings.show_grid) ||
        (b.command == nxcmdRsToggleAxes && editorSettings.show_axes))
      button->SetPressed(true);
  }
  manager->SetDragStyle(kDragMove | kDragSize);
  SizeInColumns(manager, Height(), 2);
  // Lower left corner; the height is known only after SizeInColumns.
  manager->SetPos(0, Height() - manager->Height());
  SetLayout(layoutNumber);
}

void nxEditorApp::CreateInformationPane() {
  nxToolWindow* const pane =
      new nxToolWindow(this, nxcmdRsInformation, kRsIdInformation, "Information pane");
  // Vertical positions are multiples of the text height, while horizontal ones are fixed pixels.
  // With a height of 16 the three rows cover y 19 to 67, inside a frame from 2 to 82.
  const int h = pane->TextHeight();
  const auto frame = [pane, h](const char* title, const int x0, const int x1) {
    nxStatic* const f = new nxStatic(pane, nullptr, title, kSsGroupframe);
    f->SetRect(x0, 2, x1, 5 * h + 2);
  };
  // Adds a label and, starting where the label ends, a right-aligned value field. Only the value
  // gets an id, by which its text can be set later.
  const auto row = [pane, h](const int r, const char* label, const int lx0, const int lx1,
                             const int fieldId, const int vx1) {
    const int y0 = (r + 1) * h + 3, y1 = (r + 2) * h + 3;
    nxStatic* const l = new nxStatic(pane, nullptr, label, kSsText);
    l->SetRect(lx0, y0, lx1, y1);
    nxStatic* const v = new nxStatic(pane, nullptr, "", kSsText);
    v->id = fieldId;
    v->SetColor(1, 11);
    v->SetTextAlign(kTaRight | kTaVcenter);
    v->SetRect(lx1, y0, vx1, y1);
  };
  frame("Pointer", 4, 96);
  row(0, "X", 8, 20, kRsInfoPointerX, 92);
  row(1, "Y", 8, 20, kRsInfoPointerY, 92);
  row(2, "Z", 8, 20, kRsInfoPointerZ, 92);
  frame("View", 100, 284);
  row(0, "Phi", 104, 144, kRsInfoPhi, 184);
  row(1, "Theta", 104, 144, kRsInfoTheta, 184);
  row(2, "Scale", 104, 144, kRsInfoScale, 184);
  row(0, "X", 188, 208, kRsInfoViewX, 280);
  row(1, "Y", 188, 208, kRsInfoViewY, 280);
  row(2, "Z", 188, 208, kRsInfoViewZ, 280);
  frame("Statistics", 288, 498);
  row(0, "Vertices", 292, 352, kRsInfoVertices, 392);
  row(1, "Polygons", 292, 352, kRsInfoPolygons, 392);
  row(2, "Lights", 292, 352, kRsInfoLights, 392);
  row(0, "Textures", 394, 454, kRsInfoTextures, 494);
  row(1, "Frames", 394, 454, kRsInfoFrames, 494);
  nxStatic* const hint = new nxStatic(pane, nullptr, "", kSsText);
  // The hint line takes the row directly below the frames and spans all three of them.
  hint->id = kRsInfoHint;
  hint->SetColor(1, 12);
  hint->SetTextAlign(kTaHcenter | kTaVcenter);
  hint->SetFont(0);
  hint->SetRect(4, 5 * h + 2, 498, 6 * h + 2);
  pane->SetDragStyle(kDragMove);
  // Resized first, because the position in the lower right corner is computed from the final width
  // and height.
  pane->ResizeToPreferred(0, 0);
  pane->SetPos(Width() - pane->Width(), Height() - pane->Height());
  // A pane opened again (after Close all, or Reset) shows what the closed one showed.
  UpdateModelInfo();
  SetInfoText(kRsInfoHint, hintText.c_str());
}

// Three states are told apart: a missing window is created, a visible one closed, and an existing
// but hidden one shown again.
void nxEditorApp::ToggleToolBox() {
  nxComponent* const window = GetChild(kRsIdToolBox);
  if (!window) CreateToolBox();
  else if (window->IsVisible()) window->Close();
  else window->Show(false);
}

void nxEditorApp::ToggleWindowManager() {
  nxComponent* const window = GetChild(kRsIdWindowManager);
  if (!window) CreateWindowManager();
  else if (window->IsVisible()) window->Close();
  else window->Show(false);
}

void nxEditorApp::ToggleInformationPane() {
  nxComponent* const window = GetChild(kRsIdInformation);
  if (!window) CreateInformationPane();
  else if (window->IsVisible()) window->Close();
  else window->Show(false);
}

// --- group pads ----------------------------------------------------------------------------

void nxEditorApp::OpenGroupPad(nxButton* const button) {
  if (!button) return;
  // Saved before the group becomes the mode, so that a cancelled pad can put it back.
  const int previousMode = toolMode;
  const int group = button->id;
  const std::unique_ptr<nxToolPad> pad = std::make_unique<nxToolPad>(this);
  int columns = 1;
  // Adds a button for every command number from first to last, so the commands of a group must
  // stay consecutive and in the order the pad shows them.
  const auto add = [this, &pad](const int first, const int last) {
    for (int n = nxRsIndex(first); n <= nxRsIndex(last); n++)
      NewToolButton(this, pad.get(), nxRsCode(n), nxRsCode(n), kPadStyle, false);
  };
  switch (group) {
  case nxcmdRsVertexGroup: add(nxcmdRsInsertVertex, nxcmdRsDeleteSelectedPolygons); break;
  case nxcmdRs2DPresetGroup: add(nxcmdRsCreateTriangle, nxcmdRsCreateNGon); break;
  case nxcmdRs3DPresetGroup: add(nxcmdRsCreateBox, nxcmdRsCreateSphere); break;
  case nxcmdRsConnectGroup: add(nxcmdRsConnect, nxcmdRsQuadStrip); break;
  case nxcmdRsSelectGroup:
    add(nxcmdRsSelectVertices, nxcmdRsInvertPolygons);
    columns = 2;
    break;
  case nxcmdRsModifyGroup: add(nxcmdRsMove, nxcmdRsRotate); break;
  case nxcmdRsCreateLight:
    // A light has nothing to set up beforehand: its radius and colour are asked as it is
    // placed, and Edit > Modify > Light chooses moving or deleting. No pad.
    break;
  case nxcmdRsSelectVertices:
  case nxcmdRsDeselectVertices:
  case nxcmdRsInvertVertices:
  case nxcmdRsSelectPolygons:
  case nxcmdRsDeselectPolygons:
  case nxcmdRsInvertPolygons:
  case nxcmdRsPolygonInfo:
    // These commands act at once on the whole model instead of opening a pad. The Cancel ends the
    // dialog now running; when that is a group pad, its own OpenGroupPad call then restores the
    // mode it had saved.
    SelectAll(group);
    Dismiss(nxcmdCancel);
    break;
  case nxcmdRsToggleGrid:
  case nxcmdRsToggleAxes:
    if (DraftSetupDialog(this) == nxcmdOK) NotifyModelChanged();
    break;
  default: break;
  }
  // No button was added, so the command was dealt with in the switch or has no pad, and the mode
  // stays as it is.
  if (!pad->top) return;
  SetToolMode(group, true);

  pad->SetSize(Width(), Height());
  int w = 0, h = 0;
  pad->GetPreferredSize(w, h);
  // The division drops a fraction, so one pixel is added: a width of 75 in two columns gives 38,
  // not 37. The second query then yields the size the pad really needs.
  pad->SetSize(w / columns + 1, Height());
  pad->GetPreferredSize(w, h);

  const int* const remembered = RememberedMode(group);
  nxButton* const current =
      remembered ? static_cast<nxButton*>(pad->GetChild(*remembered)) : nullptr;
  if (current) {
    current->SetPressed(true);
    pad->SetFocused(current);
  }
  // The remembered mode's button lies exactly over the button that was clicked.
  const nxComponent* const anchor = current ? current : pad->top;
  const nxComponent* const window = button->parent;
  // The clicked button's desktop position minus the anchor's offset inside the pad. With the
  // window at 10, the button at 4 and the anchor at 40, x is -26, which puts the anchor at 14,
  // just where the button is. FitIntoDesktop may then shift the pad.
  const int x = button->bound.xmin - anchor->bound.xmin + (window ? window->bound.xmin : 0);
  const int y = button->bound.ymin - anchor->bound.ymin + (window ? window->bound.ymin : 0);
  pad->SetRect(x, y, x + w, y + h);
  FitIntoDesktop(pad.get());

  const int result = Execute(pad.get());
  const int n = nxRsIndex(result);
  // Only lasting modes are remembered. The two delete-selected commands are single actions, so
  // like Cancel they return to the mode from before the pad. The number ranges of the other groups
  // do not overlap, so at most one member changes.
  if (result == nxcmdRsInsertVertex || result == nxcmdRsDeleteVertex) lastVertexMode = result;
  else if (result == nxcmdRsDeleteSelectedVertices || result == nxcmdRsDeleteSelectedPolygons ||
           result == nxcmdCancel)
    SetToolMode(previousMode, true);
  else if (n >= 0x10 && n <= 0x14) last2DPreset = result;
  else if (n >= 0x16 && n <= 0x1a) last3DPreset = result;
  else if (n >= 0x1d && n <= 0x20) lastConnectMode = result;
  else if (n >= 0x22 && n <= 0x28) lastSelectMode = result;
  else if (n >= 0x31 && n <= 0x35) lastModifyMode = result;
}
