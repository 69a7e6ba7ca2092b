/*
 * Builds the menu bar and the key bindings from constant tables and carries out the commands they
 * send. AddLines turns the flat menu tables into nested menus, while BuildAccelerator copies the
 * key table into an nxKeyboardAccel. Menu items and command keys carry the same codes, so both end
 * in HandleEvent, which handles a command itself, passes it to the base class, or does one and
 * then the other. Right-clicks on tool buttons arrive there as well and go on to ToolButtonMenu.
 */
#include "roomsmith/app/menubar.h"

#include <cstddef>

#include "nxws/button.h"
#include "nxws/menu.h"
#include "nxws/messagebox.h"
#include "nxws/window.h"
#include "roomsmith/app/dialogs.h"
#include "roomsmith/app/editorapp.h"
#include "roomsmith/app/keyaccel.h"
#include "roomsmith/app/modeldialogs.h"
#include "roomsmith/app/toolwindows.h"
#include "system/inputevent.h"
#include "system/system.h"

void SetMenuItemChecked(nxMenu* const menu, const int command, const bool checked) {
  nxMenu::SetItemChecked(menu, command, checked);
}

namespace {

// One line of the menu tree: a command item, the start or end of a submenu, or a separator.
struct nxMenuLine {
  enum Kind { kItem, kSub, kEnd, kSeparator } kind;
  const char* text;
  int command;
};

nxMenuLine Item(const char* text, const int command) { return {nxMenuLine::kItem, text, command}; }
nxMenuLine Sub(const char* text) { return {nxMenuLine::kSub, text, 0}; }
const nxMenuLine kEnd = {nxMenuLine::kEnd, nullptr, 0};
const nxMenuLine kSep = {nxMenuLine::kSeparator, nullptr, 0};

// Nesting comes from order alone: each Sub opens a level that lasts until its matching kEnd, so a
// lost or extra kEnd moves all that follows to another level. The part of a text after the tab is
// only a label; the key itself works through kBindings, so a change of shortcut has to be made in
// both tables.
const nxMenuLine kMenuTree[] = {
    Sub("~File"),
    Sub("~Open"),
    Item("~World\tCtrl+O", nxcmdRsOpenWorld),
    Item("~Model\tCtrl+Shift+O", nxcmdRsOpenModel),
    kEnd,
    Sub("~Save"),
    Item("~World\tCtrl+S", nxcmdRsSaveWorld),
    Item("~Model\tCtrl+Shift+S", nxcmdRsSaveModel),
    kEnd,
    Item("~New world", nxcmdRsNewWorld),
    kSep,
    Item("~Quit\tShift+Q", nxcmdQuit),
    kEnd,

    Sub("~Edit"),
    Item("~Undo\tAlt+BackSpace", 0),
    kSep,
    // Unavailable, and without a key: Ctrl+Ins is Connect's.
    Item("~Copy", 0),
    Item("Cu~t\tShift+Del", 0),
    Item("~Paste\tShift+Ins", 0),
    kSep,
    Sub("~Select"),
    Sub("~Vertex"),
    Item("~All\tCtrl+'+'", nxcmdRsSelectAllVertices),
    Item("~Deselect all\tCtrl+'-'", nxcmdRsDeselectAllVertices),
    Item("~Invert all\tCtrl+'*'", nxcmdRsInvertAllVertices),
    Item("Select mode\t+", nxcmdRsSelectVertices),
    Item("Deselect mode\t-", nxcmdRsDeselectVertices),
    Item("Invert mode\t*", nxcmdRsInvertVertices),
    kEnd,
    Sub("~Polygon"),
    Item("~All\tCtrl+Shift+'+'", nxcmdRsSelectAllPolygons),
    Item("~Deselect all\tCtrl+Shift+'-'", nxcmdRsDeselectAllPolygons),
    Item("~Invert all\tCtrl+Shift+'*'", nxcmdRsInvertAllPolygons),
    Item("Select mode\tShift+'+'", nxcmdRsSelectPolygons),
    Item("Deselect mode\tShift+'-'", nxcmdRsDeselectPolygons),
    Item("Invert mode\tShift+'*'", nxcmdRsInvertPolygons),
    Item("Edit Polygon info.\tShift+'/'", nxcmdRsPolygonInfo),
    kEnd,
    // Ctrl+Shift+O opens a model: the portal dialog takes Ctrl+Shift+P.
    Item("P~ortal\tCtrl+Shift+P", nxcmdRsPortal),
    Item("A~uto Portal\tCtrl+Shift+U", nxcmdRsAutoPortal),
    kEnd,
    Sub("C~reate"),
    Sub("~Vertex"),
    Item("~Insert\tIns", nxcmdRsInsertVertex),
    Item("~Delete\tDel", nxcmdRsDeleteVertex),
    kEnd,
    Sub("~2D preset"),
    Item("~Triangle", nxcmdRsCreateTriangle),
    Item("~Square", nxcmdRsCreateSquare),
    Item("~Hexagon", nxcmdRsCreateHexagon),
    Item("~Octagon", nxcmdRsCreateOctagon),
    Item("~N-gon", nxcmdRsCreateNGon),
    kEnd,
    Sub("~3D preset"),
    Item("~Box", nxcmdRsCreateBox),
    Item("~Prism", nxcmdRsCreatePrism),
    Item("P~yramid", nxcmdRsCreatePyramid),
    Item("~Torus", nxcmdRsCreateTorus),
    Item("~Sphere", nxcmdRsCreateSphere),
    kEnd,
    Sub("~Polygon"),
    Item("~Connect\tCtrl+Ins", nxcmdRsConnect),
    Item("Triangle ~fan\tCtrl+Alt+Ins", nxcmdRsTriangleFan),
    Item("Triangle ~strip\tCtrl+Shift+Ins", nxcmdRsTriangleStrip),
    Item("~Quad strip\tCtrl+Alt+Shift+Ins", nxcmdRsQuadStrip),
    kEnd,
    Item("~Light", nxcmdRsCreateLight),
    kEnd,
    Sub("~Modify"),
    Sub("~Selected"),
    Item("Delete ~vertices\tCtrl+Del", nxcmdRsDeleteSelectedVertices),
    Item("Delete ~polygons\tCtrl+Shift+Del", nxcmdRsDeleteSelectedPolygons),
    Item("~Move\tm", nxcmdRsMove),
    Item("~2D scale\ts", nxcmdRsScale2D),
    Item("~3D scale\td", nxcmdRsScale3D),
    Item("~Rotate\tr", nxcmdRsRotate),
    kEnd,
    Sub("~Light"),
    Item("~Move", nxcmdRsMoveLight),
    Item("~Delete", nxcmdRsDeleteLight),
    kEnd,
    Item("A~xis\tx", nxcmdRsAxis),
    kEnd,
    kEnd,

    Sub("~Model"),
    Sub("~Create"),
    Item("~Room", nxcmdRsCreateRoom),
    Item("~Sector", nxcmdRsCreateSector),
    Item("~Thing", nxcmdRsCreateThing),
    Item("~Sprite", nxcmdRsCreateSprite),
    kEnd,
    Item("~Properties", nxcmdRsModelProperties),
    kSep,
    Item("~Manager\tCtrl+M", nxcmdRsModelManager),
    Item("C~lear", nxcmdRsClearModel),
    Item("~Delete", nxcmdRsDeleteModel),
    kSep,
    Sub("~Frame"),
    Item("~Insert", nxcmdRsInsertFrame),
    Item("~Delete", nxcmdRsDeleteFrame),
    Item("~Next\tCtrl+Up", nxcmdRsNextFrame),
    Item("~Previous\tCtrl+Down", nxcmdRsPreviousFrame),
    kEnd,
    kEnd,

    Sub("~Window"),
    Item("Close ~all", nxcmdRsCloseAll),
    kSep,
    Sub("~Draft view"),
    Item("~Create", nxcmdRsCreateDraftView),
    Item("~Setup\tCtrl+D", nxcmdRsSetupDraftView),
    kEnd,
    Sub("~3D view"),
    Item("~Create", nxcmdRsCreate3DView),
    Item("~Setup\tCtrl+V", nxcmdRsSetup3DView),
    kEnd,
    Sub("~Toolbar"),
    Item("~Tool box", nxcmdRsToolBox),
    Item("~Window manager", nxcmdRsWindowManager),
    Item("~Information", nxcmdRsInformation),
    kEnd,
    kSep,
    Sub("~Layout"),
    Item("~1: One\tCtrl+1", nxcmdRsLayout1),
    Item("~2: Two\tCtrl+2", nxcmdRsLayout2),
    Item("~3: Three\tCtrl+3", nxcmdRsLayout3),
    Item("~4: Four\tCtrl+4", nxcmdRsLayout4),
    kSep,
    Item("~Reset", nxcmdRsResetLayout),
    kEnd,
    kSep,
    Item("L~ist", nxcmdRsWindowList),
    kEnd,
};

// Kept apart from the main tree so that BuildMenuBar can put a break item between the two.
const nxMenuLine kHelpMenu[] = {
    Sub("~Help"),
    Item("~Index", 0),
    Item("~General", 0),
    Item("~Context\tF1", 0),
    kSep,
    Item("~About", nxcmdRsAbout),
    kEnd,
};

// Adds the lines from *line on to the menu until the End of its submenu (or the table's end),
// and leaves *line after it.
void AddLines(nxMenu* const menu, const nxMenuLine*& line, const nxMenuLine* const end) {
  // Fills one level and calls itself for each submenu. The cursor is passed by reference, so the
  // caller goes on where the inner call stopped: after the popup for File has used up its lines
  // and its kEnd, the bar continues with Edit.
  while (line < end) {
    // The cursor moves on before the switch, so a kEnd is already consumed on return and a
    // submenu's call starts at its first child, not at the Sub line again.
    const nxMenuLine& l = *line++;
    switch (l.kind) {
    case nxMenuLine::kItem: {
      nxMenuItem* const item = new nxMenuItem(menu, l.text, l.command);
      // An item without a command (Undo, the clipboard, Help's pages), or with one this editor
      // does not offer, is shown as unavailable.
      if (l.command == 0 || l.command == nxcmdRsSetup3DView) item->SetState(NXS_DISABLED, true);
      break;
    }
    case nxMenuLine::kSeparator: new nxMenuItem(menu); break;
    case nxMenuLine::kEnd: return;
    case nxMenuLine::kSub: {
      // The popup gets no parent here; it belongs to the menu item made on the next line, which
      // opens it.
      nxMenu* const popup = new nxMenu(nullptr, kMs3D, kMfHideonblur);
      new nxMenuItem(menu, l.text, popup);
      AddLines(popup, line, end);
      // Items are placed only after the inner call has added all of them.
      popup->PlaceItems();
      break;
    }
    }
  }
}

// The length N is deduced from the array, so a table can grow without a count to maintain.
// AddLines returns early at a kEnd on the top level; the loop then carries on with the rest of the
// table.
template <size_t N>
void AddTable(nxMenu* const menu, const nxMenuLine (&table)[N]) {
  const nxMenuLine* line = table;
  while (line < table + N) AddLines(menu, line, table + N);
}

struct nxKeyBinding {
  // The key as the driver delivers it, so Ctrl+Shift+O is listed as 'O' and Ctrl+O as 'o'.
  int key;
  // The modifiers have to match exactly, which lets one key serve several commands: 'm' alone
  // selects the move mode, while 'm' with Ctrl opens the model manager.
  int mask;
  int code;
  // True for Home and Ctrl+Home, which are sent as broadcasts and so pass HandleEvent's command
  // dispatch by; every other row is a command.
  bool broadcast;
};

const int kS = kModShift, kC = kModCtrl, kA = kModAlt;
// The keyboard driver shifts keys 32-127 through its table while Shift is held, so the shifted
// bindings name the shifted character.
const nxKeyBinding kBindings[] = {
    {'Q', kS, nxcmdQuit, false},
    {'+', kC, nxcmdRsSelectAllVertices, false},
    {'-', kC, nxcmdRsDeselectAllVertices, false},
    {'*', kC, nxcmdRsInvertAllVertices, false},
    {'+', 0, nxcmdRsSelectVertices, false},
    {'-', 0, nxcmdRsDeselectVertices, false},
    {'*', 0, nxcmdRsInvertVertices, false},
    {'+', kC | kS, nxcmdRsSelectAllPolygons, false},
    {'_', kC | kS, nxcmdRsDeselectAllPolygons, false},
    {'*', kC | kS, nxcmdRsInvertAllPolygons, false},
    {'+', kS, nxcmdRsSelectPolygons, false},
    {'_', kS, nxcmdRsDeselectPolygons, false},
    {'*', kS, nxcmdRsInvertPolygons, false},
    {kKeyIns, 0, nxcmdRsInsertVertex, false},
    {kKeyDel, 0, nxcmdRsDeleteVertex, false},
    {kKeyIns, kC, nxcmdRsConnect, false},
    {kKeyIns, kC | kA, nxcmdRsTriangleFan, false},
    {kKeyIns, kC | kS, nxcmdRsTriangleStrip, false},
    {kKeyIns, kC | kA | kS, nxcmdRsQuadStrip, false},
    {'1', kC, nxcmdRsLayout1, false},
    {'2', kC, nxcmdRsLayout2, false},
    {'3', kC, nxcmdRsLayout3, false},
    {'4', kC, nxcmdRsLayout4, false},
    {kKeyDel, kC, nxcmdRsDeleteSelectedVertices, false},
    {kKeyDel, kC | kS, nxcmdRsDeleteSelectedPolygons, false},
    {'o', kC, nxcmdRsOpenWorld, false},
    {'O', kC | kS, nxcmdRsOpenModel, false},
    {'s', kC, nxcmdRsSaveWorld, false},
    {'S', kC | kS, nxcmdRsSaveModel, false},
    {'m', kC, nxcmdRsModelManager, false},
    {'d', kC, nxcmdRsSetupDraftView, false},
    {'v', kC, nxcmdRsSetup3DView, false},
    {'m', 0, nxcmdRsMove, false},
    {'s', 0, nxcmdRsScale2D, false},
    {'d', 0, nxcmdRsScale3D, false},
    {'r', 0, nxcmdRsRotate, false},
    {'x', 0, nxcmdRsAxis, false},
    {kKeyUp, kC, nxcmdRsNextFrame, false},
    {kKeyDown, kC, nxcmdRsPreviousFrame, false},
    {kKeyHome, 0, nxcmdRsOrigin, true},
    {kKeyHome, kC, nxcmdRsFit, true},
    // The shifted keys arrive as their shifted characters.
    {'P', kC | kS, nxcmdRsPortal, false},
    {'U', kC | kS, nxcmdRsAutoPortal, false},
    {'?', kS, nxcmdRsPolygonInfo, false},
};

}  // namespace

void nxEditorApp::BuildMenuBar() {
  nxMenu* const bar = new nxMenu(this, kMsBar, 0);
  // GetMenuBar finds the bar by this id, and CloseAllWindows spares it for the same reason.
  bar->id = kWidMenubar;
  AddTable(bar, kMenuTree);
  new nxMenuItem(bar, kMiBreak);
  AddTable(bar, kHelpMenu);
  bar->PlaceItems();
  // The bar spans the width of the desktop and is 8 units higher than its text: a text height of
  // 16 gives a bottom edge of 24.
  bar->SetRect(0, 0, bound.xmax, bar->TextHeight() + 8);
}

void nxEditorApp::BuildAccelerator() {
  nxKeyboardAccel* const accel = new nxKeyboardAccel(this);
  // KeepMenuBarIdle looks the accelerator up by this id, and CloseAllWindows leaves it in place,
  // so the shortcuts survive a reset of the windows.
  accel->id = kRsIdAccelerator;
  for (const nxKeyBinding& b : kBindings) {
    if (b.broadcast) accel->AddBroadcast(b.key, b.mask, b.code);
    else accel->AddCommand(b.key, b.mask, b.code);
  }
}

// --- command dispatch ----------------------------------------------------------------------

bool nxEditorApp::HandleEvent(nxInputEvent& event) {
  // This comes before the base dispatches the key, so the press that finds an idle menu bar
  // focused already goes to the accelerator instead.
  if (event.Type == kEvKeyDown || event.Type == kEvKeyUp) KeepMenuBarIdle();
  // Broadcasts leave here too, including the notices that NotifyModelChanged and the new-world
  // branch send through this same method.
  if (event.Type != kEvCommand) return nxApplication::HandleEvent(event);
  const int code = event.code;
  if (code == nxcmdButton2Click) {
    ToolButtonMenu(nxInfoPtr<nxButton>(event.info));
    return true;
  }
  // Quitting drops the world as New world does.
  if (code == nxcmdQuit && !MayDiscardChanges()) return true;
  // A negative index marks a code that is not one of the editor's own; the base class deals with
  // it.
  const int n = nxRsIndex(code);
  if (n < 0) return nxApplication::HandleEvent(event);

  // These commands are finished here and return true, so the base class does not see them; those
  // handled after the switch are mostly passed on to it.
  switch (code) {
  case nxcmdRsAbout: AboutBox(this); return true;
  case nxcmdRsWindowList: ShowWindowList(); return true;
  case nxcmdRsToolBox: ToggleToolBox(); return true;
  case nxcmdRsWindowManager: ToggleWindowManager(); return true;
  case nxcmdRsInformation: ToggleInformationPane(); return true;
  case nxcmdRsCreateDraftView: NewDraftWindow(); return true;
  case nxcmdRsCreate3DView: NewCameraWindow(); return true;
  case nxcmdRsPortal:
    if (document.GetCurrentModel()) PortalPartnerDialog(this);
    return true;
  case nxcmdRsModelManager: ModelManagerDialog(this); return true;
  case nxcmdRsSetupDraftView:
    // Views are redrawn only when the dialog ends with OK.
    if (DraftSetupDialog(this) == nxcmdOK) NotifyModelChanged();
    return true;
  case nxcmdRsLayout1:
  case nxcmdRsLayout2:
  case nxcmdRsLayout3:
  case nxcmdRsLayout4:
    // The difference turns the code into a layout number from 0 to 3: nxcmdRsLayout3 gives 2,
    // which stands for three views side by side.
    ArrangeLayout(n - nxRsIndex(nxcmdRsLayout1));
    SetLayout(n - nxRsIndex(nxcmdRsLayout1));
    return true;
  case nxcmdRsCloseAll: CloseAllWindows(); return true;
  case nxcmdRsResetLayout: CreateStandardWindows(); return true;
  default: break;
  }
  // The ranges depend on the numbering of the command codes, so inserting or moving a code means
  // checking them again. They also take in 0x0c and 0x0d, the deletions of the selection, which
  // SetToolMode carries out at once without changing the tool.
  const bool mode = (n >= 0x09 && n <= 0x0d) || (n >= 0x0f && n <= 0x28) ||
                    (n >= 0x2f && n <= 0x35) || (n >= 0x3c && n <= 0x41) ||
                    code == nxcmdRsMoveLight || code == nxcmdRsDeleteLight;
  // Passing false lets the axis command show its dialog first. In the chain below, subtracting
  // 0x41 gives the model kind: 0x42 becomes 1, a room, and 0x45 becomes 4, a sprite.
  if (mode) SetToolMode(code, false);
  else if (n >= 0x29 && n <= 0x2e) SelectAll(code);
  else if (n >= 0x42 && n <= 0x45) NewModel(n - 0x41);
  else if (n >= 0x4a && n <= 0x4d) FrameCommand(code);
  else if (code == nxcmdRsClearModel) ClearModelCommand(this);
  else if (code == nxcmdRsModelProperties) ModelPropertiesDialog(this, document.GetCurrentModel());
  else if (code == nxcmdRsDeleteModel) DeleteModelCommand(this);
  else if (code == nxcmdRsOpenWorld || code == nxcmdRsOpenModel)
    LoadWorld(code == nxcmdRsOpenWorld);
  else if (code == nxcmdRsSaveWorld || code == nxcmdRsSaveModel) Save(code == nxcmdRsSaveWorld);
  else if (code == nxcmdRsNewWorld) {
    // If the user declines, the command ends here with the world untouched and the base class not
    // told.
    if (!MayDiscardChanges()) return true;
    document.NewWorld();
    // Every view (the camera view too) and the statistics forget the deleted models.
    ModelChanged();
    // Sent after ModelChanged, so the views have let go of the old models before they are asked to
    // fit the new world.
    nxInputEvent fit(SystemGetTime(), kEvBroadcast, nxcmdRsFit, 0);
    HandleEvent(fit);
  }
  return nxApplication::HandleEvent(event);
}

void nxEditorApp::KeepMenuBarIdle() {
  // A menu bar holding the focus takes plain letters as its hot keys and the arrows for its
  // own moves; until a menu is opened (by Alt, F10 or the mouse) the keys belong to the views
  // and the accelerator.
  nxMenu* const bar = GetMenuBar();
  // An open submenu means the user is working in the menu, so its keys stay with it.
  if (!bar || focused != bar || bar->submenuOpen) return;
  if (nxComponent* const accel = GetChild(kRsIdAccelerator)) SetFocused(accel);
}

void nxEditorApp::ToolButtonMenu(nxButton* const button) {
  if (!button) return;
  // The preset buttons with a detail setting open its dialog, the transform buttons the axis
  // dialog; every other tool button opens its group's pad.
  switch (button->id) {
  case nxcmdRsCreateNGon:
  case nxcmdRsCreatePrism:
  case nxcmdRsCreatePyramid:
  case nxcmdRsCreateTorus:
  case nxcmdRsCreateSphere: {
    // The id is copied before the dialog runs, and the button is not used again afterwards.
    const int code = button->id;
    if (PresetDetailDialog(this, code) != nxcmdOK) return;
    // Reached only after OK, so a cancelled dialog leaves the current tool as it was.
    SetToolMode(code, true);
    // A right-click inside an open pad chooses the preset as a click would.
    Dismiss(code);
    return;
  }
  case nxcmdRsScale2D:
  case nxcmdRsScale3D:
  case nxcmdRsRotate:
    if (!PlaceAxis(this)) return;
    // PlaceAxis has just shown the axis dialog; with false here SetToolMode would open it a second
    // time.
    SetToolMode(nxcmdRsAxis, true);
    // Define inside an open pad chooses the axis mode as a click on it would.
    Dismiss(nxcmdRsAxis);
    return;
  default: OpenGroupPad(button); return;
  }
}
