// The editor application driven through the window callback at 800x600x32: its start frame,
// key bindings, tool modes and pads, tool windows and information pane.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "engine/namedobjvector.h"
#include "engine/texture.h"
#include "engine/texturelist.h"
#include "nxws/button.h"
#include "nxws/menu.h"
#include "nxws/window.h"
#include "roomsmith/app/dialogs.h"
#include "roomsmith/app/toolwindows.h"
#include "roomsmith/model/editormodel.h"
#include "draft_helpers.h"
#include "roomsmith_helpers.h"
#include "system/system.h"

namespace {

using nxRoomsmithAppTest = nxEditorAppTestOf<>;

// A missing menu bar or a missing item counts as unchecked, so a true result proves both that the
// item exists and that its mark is set, while a false one doesn't tell these cases apart.
bool Checked(nxEditorApp& app, const int command) {
  nxMenuItem* const item = app.GetMenuBar() ? app.GetMenuBar()->FindItem(command) : nullptr;
  return item && (item->itemStyle & kMiChecked);
}

bool SameColour(const nxRgb& c, int r, int g, int b) { return c.r == r && c.g == g && c.b == b; }

// Pixels of the colour inside a screen rectangle.
int CountColour(nxScriptedEditor& app, const nxIntRect& r, const int red, const int green,
                const int blue) {
  // xmax and ymax are exclusive: a rectangle from (10, 10) to (15, 12) reads 5 * 2 = 10 pixels.
  // The comparison is exact, so blended or shaded pixels don't count, and an empty rectangle gives
  // 0.
  int n = 0;
  for (int y = r.ymin; y < r.ymax; y++)
    for (int x = r.xmin; x < r.xmax; x++) n += SameColour(app.At(x, y), red, green, blue);
  return n;
}

// LocalToGlobal changes its arguments in place, so it starts from the component's own origin (0,
// 0) and leaves the screen position of its top left corner. A component 30 wide and 20 high whose
// corner is at (100, 50) gives (100, 50, 130, 70).
nxIntRect ScreenRect(const nxComponent* c) {
  int x = 0, y = 0;
  c->LocalToGlobal(x, y);
  return nxIntRect(x, y, x + c->Width(), y + c->Height());
}

TEST_F(nxRoomsmithAppTest, StartFrameHasTheToolWindowsWhereTheyBelong) {
  app->Run(2);

  nxMenu* const bar = app->GetMenuBar();
  ASSERT_NE(nullptr, bar);
  // The bar's height comes from its font, 8 pixels more than the text height, so the tool box's
  // place is checked against the bar's lower edge and not against a fixed number.
  EXPECT_EQ(nxIntRect(0, 0, 800, bar->TextHeight() + 8), bar->bound);

  nxComponent* const box = app->GetChild(kRsIdToolBox);
  nxComponent* const manager = app->GetChild(kRsIdWindowManager);
  nxComponent* const pane = app->GetChild(kRsIdInformation);
  ASSERT_TRUE(box && manager && pane);
  EXPECT_EQ(0, box->bound.xmin);
  EXPECT_EQ(bar->bound.ymax, box->bound.ymin) << "under the menu bar";
  EXPECT_EQ(0, manager->bound.xmin);
  EXPECT_EQ(600, manager->bound.ymax) << "bottom-left corner";
  EXPECT_EQ(800, pane->bound.xmax);
  EXPECT_EQ(600, pane->bound.ymax) << "bottom-right corner";
  EXPECT_STREQ("Tool box", box->GetText());
  EXPECT_STREQ("Window manager", manager->GetText());
  EXPECT_STREQ("Information pane", pane->GetText());
  EXPECT_FALSE(box->GetState(NXS_SELECTABLE) || manager->GetState(NXS_SELECTABLE) ||
               pane->GetState(NXS_SELECTABLE));

  // Two columns of tool-box buttons, each showing its group's remembered mode; the vertex
  // group's is the current mode and shown pressed.
  const int groups[][2] = {{nxcmdRsCreateLight, 0x1b},   {nxcmdRsVertexGroup, 0x0a},
                           {nxcmdRs2DPresetGroup, 0x10}, {nxcmdRs3DPresetGroup, 0x16},
                           {nxcmdRsConnectGroup, 0x1d},  {nxcmdRsSelectGroup, 0x22},
                           {nxcmdRsModifyGroup, 0x31}};
  // A row pairs a button's command with the cell it must show. The comparison in the pressed check
  // is itself the expected value: true for the vertex group's row and false for the other six, so
  // a second pressed button fails as well.
  for (const auto& g : groups) {
    nxButton* const b = ToolButton(*app, kRsIdToolBox, g[0]);
    ASSERT_NE(nullptr, b);
    EXPECT_EQ(g[1], ShownIcon(*app, b)) << std::hex << g[0];
    EXPECT_EQ(g[0] == nxcmdRsVertexGroup, b->IsPressed()) << std::hex << g[0];
  }
  const nxButton* const light = ToolButton(*app, kRsIdToolBox, nxcmdRsCreateLight);
  const nxButton* const vertex = ToolButton(*app, kRsIdToolBox, nxcmdRsVertexGroup);
  const nxButton* const preset = ToolButton(*app, kRsIdToolBox, nxcmdRs2DPresetGroup);
  // Three buttons are enough to show the two columns: light and vertex share a row with light on
  // the left, and the 2D presets lie straight below light.
  EXPECT_EQ(light->bound.ymin, vertex->bound.ymin);
  EXPECT_LT(light->bound.xmin, vertex->bound.xmin);
  EXPECT_EQ(light->bound.xmin, preset->bound.xmin);
  EXPECT_GT(preset->bound.ymin, light->bound.ymin);

  // The window manager's buttons show their own cells; layout 1, grid and axes are pressed.
  const int managed[] = {0x36, 0x37, 0x38, 0x39, 0x3a, 0x3b, 0x3c, 0x41, 0x3d, 0x40, 0x3e, 0x3f};
  // For these buttons the cell number and the command go together: nxRsCode(n) gives the command
  // that finds the button, and n itself is the icon expected on it.
  for (const int n : managed) {
    nxButton* const b = ToolButton(*app, kRsIdWindowManager, nxRsCode(n));
    ASSERT_NE(nullptr, b);
    EXPECT_EQ(n, ShownIcon(*app, b)) << std::hex << n;
    EXPECT_EQ(n == 0x36 || n == 0x3e || n == 0x3f, b->IsPressed()) << std::hex << n;
  }

  EXPECT_EQ(nxcmdRsInsertVertex, app->tool_mode());
  EXPECT_EQ("Insert (create) vertice(-s)", InfoField(*app, kRsInfoHint));
  nxComponent* const hint = pane->GetChild(kRsInfoHint);
  // The limit of 20 is a floor and no glyph count: it shows that text was really painted in this
  // colour without tying the test to the font's shapes.
  EXPECT_GT(CountColour(*app, ScreenRect(hint), 176, 0, 0), 20) << "the hint is drawn in pen 12";
  EXPECT_TRUE(Checked(*app, nxcmdRsToolBox) && Checked(*app, nxcmdRsWindowManager) &&
              Checked(*app, nxcmdRsInformation));
}

TEST_F(nxRoomsmithAppTest, SkinTexturesComeInTheOrderThePolygonDialogSkips) {
  // The polygon-information dialog lists the world's textures from the tenth on: the first
  // nine are the skin's.
  const char* const expected[] = {
      "img/NXWS/pointer.png", "img/NXWS/titlebtn.png",  "img/NXWS/dlgbtn.png",
      "img/NXWS/menu.png",    "img/NXWS/scrollbar.png", "img/NXWS/msgicons.png",
      "img/NXWS/filedlg.png", "img/NXWS/spinbox.png",   "img/Roomsmith/ToolBar.png"};
  nxTextureList* const textures = app->GetTextures();
  // An assertion, as the loop below reads entries 0 to 8. The exact count also shows that a
  // freshly started editor holds no further textures behind the skin's.
  ASSERT_EQ(9, textures->GetCount());
  for (int i = 0; i < 9; i++)
    EXPECT_STREQ(expected[i], nxNamedObjVector::GetName(textures->Get(i))) << i;
}

TEST_F(nxRoomsmithAppTest, MenuItemsCarryTheirCommandsAndShortcuts) {
  nxMenu* const bar = app->GetMenuBar();
  ASSERT_NE(nullptr, bar);
  const struct {
    int command;
    const char* label;
    const char* shortcut;
  } items[] = {
      {nxcmdRsOpenWorld, "World", "Ctrl+O"},
      {nxcmdRsSaveModel, "Model", "Ctrl+Shift+S"},
      {nxcmdRsNewWorld, "New world", nullptr},
      {nxcmdQuit, "Quit", "Shift+Q"},
      {nxcmdRsDeselectAllPolygons, "Deselect all", "Ctrl+Shift+'-'"},
      {nxcmdRsPolygonInfo, "Edit Polygon info.", "Shift+'/'"},
      {nxcmdRsQuadStrip, "Quad strip", "Ctrl+Alt+Shift+Ins"},
      {nxcmdRsAxis, "Axis", "x"},
      {nxcmdRsPreviousFrame, "Previous", "Ctrl+Down"},
      {nxcmdRsSetup3DView, "Setup", "Ctrl+V"},
      {nxcmdRsLayout4, "4: Four", "Ctrl+4"},
      {nxcmdRsWindowList, "List", nullptr},
      {nxcmdRsAbout, "About", nullptr},
      // One key per command: Ctrl+Shift+O opens a model, Ctrl+Ins connects.
      {nxcmdRsPortal, "Portal", "Ctrl+Shift+P"},
      {nxcmdRsAutoPortal, "Auto Portal", "Ctrl+Shift+U"},
      {nxcmdRsConnect, "Connect", "Ctrl+Ins"},
  };
  for (const auto& i : items) {
    nxMenuItem* const item = bar->FindItem(i.command);
    ASSERT_NE(nullptr, item) << std::hex << i.command;
    EXPECT_STREQ(i.label, item->GetText()) << std::hex << i.command;
    // A null shortcut in the table means that the item shows no key. It's compared as empty text,
    // which is what such an item holds.
    EXPECT_EQ(i.shortcut ? i.shortcut : "", item->shortcut) << std::hex << i.command;
  }
  // The 3D view has nothing to set up and Help has no pages: their items are inactive, and so
  // unlike the others not selectable.
  EXPECT_FALSE(bar->FindItem(nxcmdRsSetup3DView)->state & NXS_SELECTABLE);
  EXPECT_TRUE(bar->FindItem(nxcmdRsSetupDraftView)->state & NXS_SELECTABLE);
  EXPECT_TRUE(bar->FindItem(nxcmdRsModelProperties)->state & NXS_SELECTABLE);
  EXPECT_TRUE(bar->FindItem(nxcmdRsDeleteModel)->state & NXS_SELECTABLE);
  // File, Edit, Model and Window from the left; Help alone at the right end.
  std::vector<std::string> titles;
  // The count ends this walk, not a null link: the list wraps around, which is also how
  // firstItem->prev further down reaches the last item. An item without text is recorded as "|",
  // so the divider before Help takes its own place in the expected list.
  nxComponent* c = bar->firstItem;
  for (int n = bar->ChildCount(); n > 0 && c; n--, c = c->next)
    titles.push_back(c->GetText() ? c->GetText() : "|");
  EXPECT_EQ((std::vector<std::string>{"File", "Edit", "Model", "Window", "|", "Help"}), titles);
  nxComponent* const help = bar->firstItem ? bar->firstItem->prev : nullptr;
  ASSERT_NE(nullptr, help);
  // 400 is the middle of the 800 pixel wide window, so an item that merely followed the others
  // from the left would not pass.
  EXPECT_GT(help->bound.xmin, 400) << "the Help menu sits at the right";
  std::vector<std::string> inactive;
  nxMenu* const helpMenu = static_cast<nxMenuItem*>(help)->Submenu();
  ASSERT_NE(nullptr, helpMenu);
  // The same counted walk over the Help menu. An item without text is passed over, so a divider
  // doesn't appear among the inactive titles, and About is missing from the expected list because
  // it can be selected.
  c = helpMenu->firstItem;
  for (int n = helpMenu->ChildCount(); n > 0 && c; n--, c = c->next)
    if (c->GetText() && !(c->state & NXS_SELECTABLE)) inactive.push_back(c->GetText());
  EXPECT_EQ((std::vector<std::string>{"Index", "General", "Context"}), inactive);
}

TEST_F(nxRoomsmithAppTest, LayoutsShowOneToFourViewsThatShareTheWorkArea) {
  app->Run(1);
  nxIntRect area;
  ASSERT_TRUE(app->WorkArea(area));
  // Collects the bounds of the draft and camera windows open at the time of the call, so it's
  // called again after each change of layout. The inner function captures nothing and gets the
  // vector through the data pointer.
  const auto views = [this]() {
    std::vector<nxIntRect> rects;
    app->ForEach(
        [](nxComponent* const c, void* const data) {
          if (c->id == kRsIdDraftWindow || c->id == kRsIdCameraWindow)
            static_cast<std::vector<nxIntRect>*>(data)->push_back(c->bound);
          // False lets the search go on to the next component; returning true at the first match,
          // as DraftViewNumber does, would leave the other views out.
          return false;
        },
        &rects);
    return rects;
  };
  ASSERT_EQ(4u, views().size());
  // For the digit d the scan code is d + 1, the layout index d - 1 and the number of views d:
  // Ctrl+3 is {4, 2, 3}. The order goes from four views to one, then to four, two, three and four,
  // so that windows have to be both closed and opened on the way.
  struct Layout {
    int key;  // scan code of the digit, with Ctrl
    int layout;
    size_t views;
  } layouts[] = {{2, 0, 1}, {5, 3, 4}, {3, 1, 2}, {4, 2, 3}, {5, 3, 4}};
  for (const Layout& l : layouts) {
    SCOPED_TRACE(l.layout);
    // Script steps carry absolute frame numbers, so a new script starts from the frame already
    // reached. The four flags of a chord are the scan code, then Shift, Ctrl and Alt.
    app->script = ChordSteps(app->frame + 1, {l.key, false, true, false});
    app->Run(4);
    EXPECT_EQ(l.layout, app->layout());
    EXPECT_TRUE(ToolButton(*app, kRsIdWindowManager, nxcmdRsLayout1 + l.layout)->IsPressed());
    const std::vector<nxIntRect> rects = views();
    ASSERT_EQ(l.views, rects.size());
    // Together they cover the work area, none overlapping another.
    int64_t covered = 0;
    // Three checks together prove an exact tiling. Cutting a view to the work area must not change
    // its size, so it lies inside; no pair may overlap; and the summed areas must equal the work
    // area, so no gap is left. Any one of them alone would let a wrong layout through: two views
    // with a strip between them pass the first two and fail the sum.
    for (size_t i = 0; i < rects.size(); i++) {
      nxIntRect inside = rects[i];
      inside.Intersect(area);
      EXPECT_EQ(rects[i].Width(), inside.Width()) << i;
      EXPECT_EQ(rects[i].Height(), inside.Height()) << i;
      covered += int64_t(rects[i].Width()) * rects[i].Height();
      // Starting at i + 1 compares a pair once and keeps a view from being tested against itself,
      // which would overlap.
      for (size_t j = i + 1; j < rects.size(); j++) {
        nxIntRect overlap = rects[i];
        overlap.Intersect(rects[j]);
        EXPECT_TRUE(overlap.IsEmpty()) << i << " " << j;
      }
    }
    EXPECT_EQ(int64_t(area.Width()) * area.Height(), covered);
  }
  // The view is looked up by its title after all the layout changes, so this fails if switching
  // closes the draft window numbered 1 and opens others under new numbers.
  EXPECT_NE(nullptr, DraftViewNumber(*app, 1)) << "the first draft view is kept";
}

// Scan codes of the keys the bindings use.
const int kScanQ = 0x10, kScanMinus = 12, kScanEquals = 13, kScanStar = 55, kScanPlus = 78,
          kScanHome = 71, kScanUpKey = 72, kScanDownKey = 80, kScanInsKey = 82, kScanDel = 83,
          kScanM = 0x32, kScanD = 0x20, kScanV = 0x2F, kScanX = 0x2D, kScanP = 0x19, kScanU = 0x16,
          kScanSlash = 0x35;

// One key chord and the event it must cause. The type is part of the expectation because the two
// Home bindings send a broadcast while the others send a command.
struct nxBindingCase {
  nxChord chord;
  int type;
  int code;
};

// The chord's flags are Shift, Ctrl and Alt in that order, so {kScanInsKey, false, true, true} is
// Ctrl+Alt+Ins. The test plays the rows in order and compares the events by index, so a new row
// needs no change elsewhere. Several keys appear with different modifiers: minus alone, with
// Shift, with Ctrl and with both gives four commands, so a modifier that is lost or stays down
// between chords shows up as a wrong code.
const nxBindingCase kBindingCases[] = {
    {{kScanQ, true, false, false}, kEvCommand, nxcmdQuit},
    {{kScanPlus, false, true, false}, kEvCommand, nxcmdRsSelectAllVertices},
    {{kScanMinus, false, true, false}, kEvCommand, nxcmdRsDeselectAllVertices},
    {{kScanStar, false, true, false}, kEvCommand, nxcmdRsInvertAllVertices},
    {{kScanPlus, false, false, false}, kEvCommand, nxcmdRsSelectVertices},
    {{kScanMinus, false, false, false}, kEvCommand, nxcmdRsDeselectVertices},
    {{kScanStar, false, false, false}, kEvCommand, nxcmdRsInvertVertices},
    {{kScanEquals, true, true, false}, kEvCommand, nxcmdRsSelectAllPolygons},
    {{kScanMinus, true, true, false}, kEvCommand, nxcmdRsDeselectAllPolygons},
    {{kScanStar, true, true, false}, kEvCommand, nxcmdRsInvertAllPolygons},
    {{kScanEquals, true, false, false}, kEvCommand, nxcmdRsSelectPolygons},
    {{kScanMinus, true, false, false}, kEvCommand, nxcmdRsDeselectPolygons},
    {{kScanStar, true, false, false}, kEvCommand, nxcmdRsInvertPolygons},
    {{kScanInsKey, false, false, false}, kEvCommand, nxcmdRsInsertVertex},
    {{kScanDel, false, false, false}, kEvCommand, nxcmdRsDeleteVertex},
    {{kScanInsKey, false, true, false}, kEvCommand, nxcmdRsConnect},
    {{kScanInsKey, false, true, true}, kEvCommand, nxcmdRsTriangleFan},
    {{kScanInsKey, true, true, false}, kEvCommand, nxcmdRsTriangleStrip},
    {{kScanInsKey, true, true, true}, kEvCommand, nxcmdRsQuadStrip},
    {{2, false, true, false}, kEvCommand, nxcmdRsLayout1},
    {{3, false, true, false}, kEvCommand, nxcmdRsLayout2},
    {{4, false, true, false}, kEvCommand, nxcmdRsLayout3},
    {{5, false, true, false}, kEvCommand, nxcmdRsLayout4},
    {{kScanDel, false, true, false}, kEvCommand, nxcmdRsDeleteSelectedVertices},
    {{kScanDel, true, true, false}, kEvCommand, nxcmdRsDeleteSelectedPolygons},
    {{kScanO, false, true, false}, kEvCommand, nxcmdRsOpenWorld},
    {{kScanO, true, true, false}, kEvCommand, nxcmdRsOpenModel},
    {{kScanS, false, true, false}, kEvCommand, nxcmdRsSaveWorld},
    {{kScanS, true, true, false}, kEvCommand, nxcmdRsSaveModel},
    {{kScanM, false, true, false}, kEvCommand, nxcmdRsModelManager},
    {{kScanD, false, true, false}, kEvCommand, nxcmdRsSetupDraftView},
    {{kScanV, false, true, false}, kEvCommand, nxcmdRsSetup3DView},
    {{kScanM, false, false, false}, kEvCommand, nxcmdRsMove},
    {{kScanS, false, false, false}, kEvCommand, nxcmdRsScale2D},
    {{kScanD, false, false, false}, kEvCommand, nxcmdRsScale3D},
    {{kScanR, false, false, false}, kEvCommand, nxcmdRsRotate},
    {{kScanX, false, false, false}, kEvCommand, nxcmdRsAxis},
    {{kScanUpKey, false, true, false}, kEvCommand, nxcmdRsNextFrame},
    {{kScanDownKey, false, true, false}, kEvCommand, nxcmdRsPreviousFrame},
    {{kScanHome, false, false, false}, kEvBroadcast, nxcmdRsOrigin},
    {{kScanHome, false, true, false}, kEvBroadcast, nxcmdRsFit},
    {{kScanP, true, true, false}, kEvCommand, nxcmdRsPortal},
    {{kScanU, true, true, false}, kEvCommand, nxcmdRsAutoPortal},
    {{kScanSlash, true, false, false}, kEvCommand, nxcmdRsPolygonInfo},
};

// An event as the interceptor saw it. Type and code are both compared, so a command sent where a
// broadcast is due doesn't match even with the right code.
struct nxSeen {
  int type, code;
  bool operator==(const nxSeen& o) const { return type == o.type && code == o.code; }
};

// gtest uses this operator to print a mismatch, which then reads as the kind of event and its code
// in hexadecimal.
std::ostream& operator<<(std::ostream& out, const nxSeen& s) {
  return out << (s.type == kEvBroadcast ? "broadcast " : "command ") << std::hex << s.code;
}

TEST_F(nxRoomsmithAppTest, EveryKeyBindingGivesItsCommandAndNoneActsUnderADialog) {
  std::vector<nxSeen> seen;
  // The editor's own commands and quit are recorded instead of performed; the about box runs.
  app->intercept = [&seen](const nxInputEvent& e) {
    // False passes the event on to the editor. About has to be performed, since the second half of
    // the test needs its box open.
    if (e.code == nxcmdRsAbout) return false;
    // Codes that are not the editor's own have a negative index and pass untouched, which keeps
    // the window system working. Quit is named separately so that it's caught whatever its index.
    if (e.code != nxcmdQuit && nxRsIndex(e.code) < 0) return false;
    // This code is a notice to the views and the table has no key for it, so it's left out of the
    // record, where it would shift the comparison by index.
    if (e.code == nxcmdRsModelChanged) return false;
    seen.push_back({e.Type, e.code});
    // True swallows the event. The quit, delete, open and save commands are therefore recorded
    // without ending the run, changing the model or opening a dialog that would take the keys that
    // follow.
    return true;
  };
  const int n = int(sizeof(kBindingCases) / sizeof(kBindingCases[0]));
  // One chord starts in each frame from frame 2 on. With the 44 rows of the table the last one
  // starts in frame 45, and the n + 3 = 47 frames leave time for its release and its event.
  for (int i = 0; i < n; i++) {
    const auto steps = ChordSteps(2 + i, kBindingCases[i].chord);
    app->script.insert(app->script.end(), steps.begin(), steps.end());
  }
  app->Run(n + 3);
  std::vector<nxSeen> expected;
  for (const nxBindingCase& c : kBindingCases) expected.push_back({c.type, c.code});
  // Equal sizes come first, as the loop indexes both lists. A key that does nothing and a key that
  // acts twice are both caught here.
  ASSERT_EQ(expected.size(), seen.size());
  for (size_t i = 0; i < expected.size(); i++) EXPECT_EQ(expected[i], seen[i]) << "binding " << i;

  // The same keys while the about box is modal: nothing but the box sees them.
  seen.clear();
  app->script.clear();
  // The second round is timed from this frame: the box opens at start, the chords run from start +
  // 2 to start + n + 1, Enter comes at start + n + 3, and the closing is looked at in start + n +
  // 5, which the n + 6 frames just reach.
  const int start = app->frame + 1;
  app->script.push_back(CommandStep(start, nxcmdRsAbout));
  for (int i = 0; i < n; i++) {
    const auto steps = ChordSteps(start + 2 + i, kBindingCases[i].chord);
    app->script.insert(app->script.end(), steps.begin(), steps.end());
  }
  int modalFrames = 0;
  bool closed = false;
  app->beforeFrame = [&](const int frame) {
    // Counts the frames of the chords in which a dialog is up. If a key closed the box early the
    // count would fall below n, and the empty record at the end would then say nothing about keys
    // under a dialog.
    if (frame >= start + 2 && frame < start + 2 + n && app->GetModal()) modalFrames++;
    if (frame == start + n + 5) closed = !app->GetModal();
  };
  const auto enter = KeyTap(start + n + 3, kScanEnter);
  app->script.insert(app->script.end(), enter.begin(), enter.end());
  app->Run(n + 6);
  EXPECT_EQ(n, modalFrames) << "the about box stayed open while the keys came";
  EXPECT_TRUE(closed) << "Enter closed it";
  EXPECT_EQ(nullptr, app->GetModal());
  // The opening command isn't in the record because the interceptor lets About through before
  // recording, so an empty list means that no binding acted.
  EXPECT_EQ(std::vector<nxSeen>(), seen);
}

// A command and the state it must lead to. Mode differs from command when the command is a group
// head, and button is the one that shows as pressed: the group's for a mode inside a group, the
// mode's own otherwise.
struct nxModeCase {
  int command;
  int mode;
  const char* hint;
  int window;  // where the pressed button is
  int button;
};

TEST_F(nxRoomsmithAppTest, AToolModeShowsItsHintAndItsButtonShowsItsCell) {
  const nxModeCase cases[] = {
      {nxcmdRsCreateHexagon, nxcmdRsCreateHexagon, "Create a hexagon", kRsIdToolBox,
       nxcmdRs2DPresetGroup},
      // A group head stands for its remembered mode.
      {nxcmdRs2DPresetGroup, nxcmdRsCreateHexagon, "Create a hexagon", kRsIdToolBox,
       nxcmdRs2DPresetGroup},
      {nxcmdRs3DPresetGroup, nxcmdRsCreateBox, "Create a 3D box", kRsIdToolBox,
       nxcmdRs3DPresetGroup},
      {nxcmdRsZoomView, nxcmdRsZoomView, "Zoom view in (LMB) or out (RMB)", kRsIdWindowManager,
       nxcmdRsZoomView},
      {nxcmdRsCreateLight, nxcmdRsCreateLight, "Create a light source", kRsIdToolBox,
       nxcmdRsCreateLight},
      {nxcmdRsInvertPolygons, nxcmdRsInvertPolygons, "Invert polygons selection mode", kRsIdToolBox,
       nxcmdRsSelectGroup},
      {nxcmdRsSlideView, nxcmdRsSlideView, "Slide view with mouse (LMB)", kRsIdWindowManager,
       nxcmdRsSlideView},
      {nxcmdRsQuadStrip, nxcmdRsQuadStrip, "Create quads in a strip", kRsIdToolBox,
       nxcmdRsConnectGroup},
  };
  app->Run(1);
  // The cases share one application and their order counts: the second sends the head of the 2D
  // presets and expects the hexagon because the first has just chosen it. The 3D group has had no
  // choice yet and answers with the box, its mode from the start.
  for (const nxModeCase& c : cases) {
    SCOPED_TRACE(std::to_string(nxRsIndex(c.command)));
    app->script = {CommandStep(app->frame + 1, c.command)};
    app->Run(2);
    EXPECT_EQ(c.mode, app->tool_mode());
    EXPECT_EQ(c.hint, InfoField(*app, kRsInfoHint));
    nxButton* const pressed = ToolButton(*app, c.window, c.button);
    ASSERT_NE(nullptr, pressed);
    EXPECT_TRUE(pressed->IsPressed());
    // The icon follows the mode, not the button: after choosing the quad strip, the connect
    // group's button shows the quad strip's cell.
    EXPECT_EQ(nxRsIndex(c.mode), ShownIcon(*app, pressed));
    // The application remembers the button's command and not the mode's, so for the hexagon this
    // is the head of the 2D preset group.
    EXPECT_EQ(c.button, app->pressed_tool_button());
    // No other tool button of either window stays pressed.
    for (const int window : {kRsIdToolBox, kRsIdWindowManager})
      for (int n = 0x09; n <= 0x41; n++) {
        // Layouts, grid and axes keep their own pressed state.
        if ((n >= 0x36 && n <= 0x3b) || n == 0x3e || n == 0x3f) continue;
        // The loop tries the whole range of codes in both windows, so most lookups in one window
        // find nothing; a null button is simply passed over.
        nxButton* const b = ToolButton(*app, window, nxRsCode(n));
        if (b && b != pressed) {
          EXPECT_FALSE(b->IsPressed()) << std::hex << n;
        }
      }
  }
  // Later cases chose modes of other groups, and these two values survive them: a group keeps its
  // remembered mode until another mode of the same group is chosen.
  EXPECT_EQ(nxcmdRsCreateHexagon, app->last_2d_preset());
  EXPECT_EQ(nxcmdRsInvertPolygons, app->last_select_mode());

  // A key reaches the same place: 'r' selects rotating.
  app->script = KeyTap(app->frame + 1, kScanR);
  app->Run(3);
  EXPECT_EQ(nxcmdRsRotate, app->tool_mode());
  EXPECT_EQ(0x34, ShownIcon(*app, ToolButton(*app, kRsIdToolBox, nxcmdRsModifyGroup)));
}

TEST_F(nxRoomsmithAppTest, GridAndAxesButtonsFollowTheirSettings) {
  const int mode = app->tool_mode();
  // The grid is switched once and ends hidden, the axes twice and end as they began. The buttons
  // must agree with both results, so one that merely changes at the first command doesn't pass.
  app->script = {CommandStep(2, nxcmdRsToggleGrid), CommandStep(3, nxcmdRsToggleAxes),
                 CommandStep(4, nxcmdRsToggleAxes)};
  app->Run(5);
  EXPECT_FALSE(editorSettings.show_grid);
  EXPECT_TRUE(editorSettings.show_axes);
  EXPECT_FALSE(ToolButton(*app, kRsIdWindowManager, nxcmdRsToggleGrid)->IsPressed());
  EXPECT_TRUE(ToolButton(*app, kRsIdWindowManager, nxcmdRsToggleAxes)->IsPressed());
  EXPECT_EQ(mode, app->tool_mode()) << "the switches select no mode";
  // The settings are program-wide and outlive this application, so the defaults are put back for
  // the tests that follow.
  editorSettings = nxEditorSettings();
}

TEST_F(nxRoomsmithAppTest, RightClickOpensTheGroupPadAndEscRestoresTheMode) {
  app->Run(1);
  nxButton* const group = ToolButton(*app, kRsIdToolBox, nxcmdRs2DPresetGroup);
  int x, y;
  ScreenCentre(group, x, y);
  const nxIntRect clicked = ScreenRect(group);
  // The right click comes in frame 2, the pad is looked at in frame 4, Esc follows in frame 5 and
  // its effect is read in frame 7. The gaps let the pad open and close before it's examined.
  app->script = Steps({RightClick(2, x, y), KeyTap(5, kScanEsc)});
  int padMode = 0, padButtons = 0;
  nxIntRect under;
  std::vector<int> rows;
  bool closedByEsc = false;
  app->beforeFrame = [&](const int frame) {
    nxComponent* const pad = app->GetModal();
    // This stands before the return below because the pad is expected to be gone in frame 7, and
    // the return leaves whenever there is none.
    if (frame == 7) closedByEsc = !pad;
    // The pad exists for a few frames only, so what it shows is copied into locals here and
    // checked after the run. If no pad opens, padButtons stays 0 and the test fails there.
    if (frame != 4 || !pad) return;
    padMode = app->tool_mode();
    for (int n = 0x10; n <= 0x14; n++)
      if (nxComponent* const b = pad->GetChild(nxRsCode(n))) {
        padButtons++;
        rows.push_back(b->bound.ymin);
      }
    // The place is taken only if the triangle's button is both pressed and focused, so the two
    // position checks after the run depend on these states too.
    if (nxButton* const current = static_cast<nxButton*>(pad->GetChild(nxcmdRsCreateTriangle)))
      if (current->IsPressed() && pad->GetFocused() == current) under = ScreenRect(current);
  };
  app->Run(8);
  EXPECT_TRUE(closedByEsc);
  EXPECT_EQ(5, padButtons);
  for (const int row : rows) EXPECT_EQ(rows[0], row) << "one row";
  EXPECT_EQ(nxcmdRsCreateTriangle, padMode) << "the group's mode while the pad is open";
  EXPECT_EQ(clicked.xmin, under.xmin) << "the remembered mode lies over the clicked button";
  EXPECT_EQ(clicked.ymin, under.ymin);
  EXPECT_EQ(nullptr, app->GetModal());
  EXPECT_EQ(nxcmdRsInsertVertex, app->tool_mode()) << "Esc restores the mode";
  EXPECT_EQ(0x0a, ShownIcon(*app, ToolButton(*app, kRsIdToolBox, nxcmdRsVertexGroup)));

  // Choosing the hexagon in the pad keeps it: mode, remembered preset and the group's icon.
  const int start = app->frame + 1;
  app->script = RightClick(start, x, y);
  app->beforeFrame = [&](const int frame) {
    nxComponent* const pad = app->GetModal();
    if (frame != start + 2 || !pad) return;
    int hx, hy;
    ScreenCentre(pad->GetChild(nxcmdRsCreateHexagon), hx, hy);
    // The hexagon's place is known only once the pad is open, so the click can't be written into
    // the script beforehand. Press and release go straight to the window callback from within the
    // frame, two frames after the right click as in the first half.
    app->system->scfiWindowCallback.MouseEvent(1, true, hx, hy, 0);
    app->system->scfiWindowCallback.MouseEvent(1, false, hx, hy, 0);
  };
  app->Run(6);
  EXPECT_EQ(nullptr, app->GetModal());
  EXPECT_EQ(nxcmdRsCreateHexagon, app->tool_mode());
  EXPECT_EQ(nxcmdRsCreateHexagon, app->last_2d_preset());
  // The group pointer from the start of the test still serves: the tool box button stays and
  // changes only its icon, here to the hexagon's cell 0x12.
  EXPECT_EQ(0x12, ShownIcon(*app, group));
}

TEST_F(nxRoomsmithAppTest, TheSelectionPadHasTwoRowsAndTheLightButtonNoPad) {
  app->Run(1);
  int sx, sy, lx, ly;
  ScreenCentre(ToolButton(*app, kRsIdToolBox, nxcmdRsSelectGroup), sx, sy);
  ScreenCentre(ToolButton(*app, kRsIdToolBox, nxcmdRsCreateLight), lx, ly);
  // Two rounds in one run: the selection group is clicked in frame 2, examined in frame 4 and
  // closed with Esc in frame 5; the light button is clicked in frame 7 and examined in frame 9.
  // The Enter in frame 10 would answer a notice, had one come up.
  app->script = Steps(
      {RightClick(2, sx, sy), KeyTap(5, kScanEsc), RightClick(7, lx, ly), KeyTap(10, kScanEnter)});
  std::vector<nxIntRect> at;
  std::string lightTitle;
  bool lightPad = false;
  app->beforeFrame = [&](const int frame) {
    nxComponent* const modal = app->GetModal();
    // With no dialog in frame 9 the title stays empty and lightPad stays false, which is what the
    // checks after the run expect for the light button.
    if (!modal) return;
    if (frame == 4)
      for (int n = 0x22; n <= 0x27; n++)
        if (nxComponent* const b = modal->GetChild(nxRsCode(n))) at.push_back(b->bound);
    if (frame == 9) {
      lightTitle = modal->GetText() ? modal->GetText() : "";
      lightPad = modal->GetChild(nxcmdRsCreateLight) != nullptr;
    }
  };
  app->Run(11);
  // Half the width of one row: three buttons a row.
  ASSERT_EQ(6u, at.size());
  // The codes run along the rows: 0x22 to 0x24 fill the upper row and 0x25 to 0x27 the lower, so
  // button 3 + i must share its left edge with button i.
  for (int i = 0; i < 3; i++) {
    EXPECT_EQ(at[0].ymin, at[i].ymin) << i;
    EXPECT_EQ(at[3].ymin, at[3 + i].ymin) << i;
    EXPECT_EQ(at[i].xmin, at[3 + i].xmin) << i;
  }
  EXPECT_LT(at[0].ymin, at[3].ymin) << "two rows";
  EXPECT_EQ("", lightTitle) << "no pad and no placeholder notice";
  EXPECT_FALSE(lightPad);
  EXPECT_EQ(nullptr, app->GetModal());
  EXPECT_EQ(nxcmdRsInsertVertex, app->tool_mode());
}

TEST_F(nxRoomsmithAppTest, ToolWindowsToggleWithTheirMenuChecks) {
  // Both windows are open at the start, so the commands close them here; sent again further down,
  // the tool box command opens its window anew.
  app->script = {CommandStep(2, nxcmdRsToolBox), CommandStep(3, nxcmdRsInformation)};
  app->Run(4);
  EXPECT_EQ(nullptr, app->GetChild(kRsIdToolBox));
  EXPECT_EQ(nullptr, app->GetChild(kRsIdInformation));
  EXPECT_FALSE(Checked(*app, nxcmdRsToolBox));
  EXPECT_FALSE(Checked(*app, nxcmdRsInformation));
  EXPECT_TRUE(Checked(*app, nxcmdRsWindowManager));
  // Without the pane the writers have nowhere to write.
  app->SetHint("%s", "lost");
  // Nothing can be read back without the pane, so the check is that the two calls return.
  app->SetInfoInt(kRsInfoVertices, 3);

  app->script = {CommandStep(app->frame + 1, nxcmdRsToolBox)};
  app->Run(2);
  EXPECT_NE(nullptr, app->GetChild(kRsIdToolBox));
  EXPECT_TRUE(Checked(*app, nxcmdRsToolBox));

  app->script = {CommandStep(app->frame + 1, nxcmdRsCloseAll)};
  app->Run(2);
  EXPECT_EQ(nullptr, app->GetChild(kRsIdToolBox));
  EXPECT_EQ(nullptr, app->GetChild(kRsIdWindowManager));
  EXPECT_NE(nullptr, app->GetMenuBar()) << "closing all spares the menu bar";
  EXPECT_NE(nullptr, app->GetChild(kRsIdAccelerator)) << "and the accelerator";

  // Layout 3 is chosen first so that Reset has something to undo; otherwise the index 0 and the
  // pressed first button below could simply be left over from the start.
  app->script = {CommandStep(app->frame + 1, nxcmdRsLayout3),
                 CommandStep(app->frame + 2, nxcmdRsResetLayout)};
  app->Run(3);
  EXPECT_TRUE(app->GetChild(kRsIdToolBox) && app->GetChild(kRsIdWindowManager) &&
              app->GetChild(kRsIdInformation));
  // The standard set is no layout's arrangement: the first layout button shows, as at start.
  EXPECT_EQ(0, app->layout());
  EXPECT_FALSE(ToolButton(*app, kRsIdWindowManager, nxcmdRsLayout3)->IsPressed());
  EXPECT_TRUE(ToolButton(*app, kRsIdWindowManager, nxcmdRsLayout1)->IsPressed());
  EXPECT_EQ("Insert (create) vertice(-s)", InfoField(*app, kRsInfoHint));
}

// The information pane opened again, after Close all or as Reset opens it, shows the current
// model's counts and the hint at once; Reset leaves only the first layout button pressed.
TEST_F(nxRoomsmithAppTest, APaneOpenedAgainShowsWhatTheClosedOneShowed) {
  const struct {
    const char* how;
    std::vector<int> commands;
  } cases[] = {
      {"close all, then Information", {nxcmdRsLayout4, nxcmdRsCloseAll, nxcmdRsInformation}},
      {"layout 4, then Reset", {nxcmdRsLayout4, nxcmdRsResetLayout}}};
  // A room with one triangle gives counts that can't be mistaken for an empty pane or an empty
  // model: 3 vertices, 1 polygon and frame 1 of 1.
  nxEditorModel* const model = app->document.NewModel(nxEditorModel::kRoom);
  AddTopTriangle(model, 0, 0);
  app->UpdateModelInfo();
  app->Run(1);
  const std::string hint = InfoField(*app, kRsInfoHint);
  // The values are asserted before any pane is closed. Without this an empty hint would match an
  // equally empty hint in the reopened pane.
  ASSERT_EQ("3", InfoField(*app, kRsInfoVertices));
  ASSERT_FALSE(hint.empty());
  for (const auto& c : cases) {
    // Each command gets a frame of its own. From frame 1 the three commands of the first case fall
    // on frames 2, 3 and 4, and the run of 3 + 2 frames leaves two more for the new pane to fill.
    int f = app->frame;
    app->script.clear();
    for (const int command : c.commands) app->script.push_back(CommandStep(++f, command));
    app->Run(int(c.commands.size()) + 2);
    ASSERT_NE(nullptr, app->GetChild(kRsIdInformation)) << c.how;
    EXPECT_EQ("3", InfoField(*app, kRsInfoVertices)) << c.how;
    EXPECT_EQ("1", InfoField(*app, kRsInfoPolygons)) << c.how;
    EXPECT_EQ("1/1", InfoField(*app, kRsInfoFrames)) << c.how;
    EXPECT_EQ(hint, InfoField(*app, kRsInfoHint)) << c.how;
  }
  // Read after the last case, which ends with Reset from layout 4, so the index has to come back
  // from 3.
  EXPECT_EQ(0, app->layout());
  for (int n = 0; n < 4; n++)
    EXPECT_EQ(n == 0, ToolButton(*app, kRsIdWindowManager, nxcmdRsLayout1 + n)->IsPressed()) << n;
}

// New models are named from the first number of their kind in each world: New world and Open
// start the count again, passing over the names the world already uses; a merge goes on.
TEST_F(nxRoomsmithAppTest, NewModelNamesCountAfreshInEachWorld) {
  const auto name = [this](const int kind) {
    nxEditorModel* const m = app->document.NewModel(kind);
    return std::string(m ? m->GetName() : "<none>");
  };
  EXPECT_EQ("s0", name(nxEditorModel::kSector));
  EXPECT_EQ("s1", name(nxEditorModel::kSector));
  // Each kind counts for itself: two sectors exist by now and the first room is still o0.
  EXPECT_EQ("o0", name(nxEditorModel::kRoom));
  app->document.NewWorld();
  EXPECT_EQ("s0", name(nxEditorModel::kSector));
  EXPECT_EQ("o0", name(nxEditorModel::kRoom));
  // A world that holds s0 already: the new sector is s1.
  scratch.Write("named.zip", ReadWholeFile(NX_SOURCE_DIR "/data/worlds/edited.zip"));
  // The second argument tells Open whether to replace the world (true) or to merge the file into
  // it (false, as further down).
  ASSERT_TRUE(app->document.Open(scratch.File("named.zip").c_str(), true));
  app->document.GetModel(0)->SetName("s0");
  // The first model in the file may be of any kind, so the expected name is worked out from it.
  // Its name s0 stands in the way of a new sector only if it's a sector itself: then the next free
  // name is s1, otherwise s0 is given.
  const int kindOfFirst = app->document.GetModel(0)->GetKind();
  EXPECT_EQ(kindOfFirst == nxEditorModel::kSector ? "s1" : "s0", name(nxEditorModel::kSector));
  EXPECT_EQ("t0", name(nxEditorModel::kThing));
  // A merge keeps the count of the world it merges into.
  ASSERT_TRUE(app->document.Open(scratch.File("named.zip").c_str(), false));
  // The same file gave t0 after a replacing Open; after the merge the count continues with t1.
  EXPECT_EQ("t1", name(nxEditorModel::kThing));
}

// Small things a designer reads: a greyed Edit > Copy shows no key (Ctrl+Ins is Connect's).
TEST_F(nxRoomsmithAppTest, TheGreyedCopyShowsNoKey) {
  nxMenu* const bar = app->GetMenuBar();
  ASSERT_NE(nullptr, bar);
  nxMenuItem* edit = nullptr;
  nxComponent* c = bar->firstItem;
  // Edit is looked up by its title among the bar's items, and Copy by its text in Edit's submenu.
  // The walks are counted because the item list wraps around, and the assertions after them catch
  // a title that wasn't found.
  for (int n = bar->ChildCount(); n > 0 && c; n--, c = c->next)
    if (c->GetText() && std::string(c->GetText()) == "Edit") edit = static_cast<nxMenuItem*>(c);
  ASSERT_NE(nullptr, edit);
  nxMenu* const menu = edit->Submenu();
  ASSERT_NE(nullptr, menu);
  nxMenuItem* copy = nullptr;
  c = menu->firstItem;
  for (int n = menu->ChildCount(); n > 0 && c; n--, c = c->next)
    if (c->GetText() && std::string(c->GetText()) == "Copy") copy = static_cast<nxMenuItem*>(c);
  ASSERT_NE(nullptr, copy);
  EXPECT_FALSE(copy->state & NXS_SELECTABLE);
  EXPECT_EQ("", copy->shortcut);
  EXPECT_EQ("Ctrl+Ins", bar->FindItem(nxcmdRsConnect)->shortcut);
}

TEST_F(nxRoomsmithAppTest, InformationFieldsFormatTheirNumbers) {
  const struct {
    float value;
    const char* text;
  } floats[] = {{0.5f, "0.500"},    {-0.25f, "-0.250"}, {42.25f, "42.25"},
                {-99.5f, "-99.50"}, {100.0f, "100.0"},  {-1234.5f, "-1234.5"}};
  // The number of decimals shrinks as the value grows: three for 0.5, two for 42.25 and 99.5, one
  // for 100.0 and 1234.5. The minus sign is added in front and takes no decimal away. The values
  // are exact in binary, so no rounding blurs the expected text.
  for (const auto& f : floats) {
    app->SetInfoFloat(kRsInfoScale, f.value);
    EXPECT_EQ(f.text, InfoField(*app, kRsInfoScale)) << f.value;
  }
  app->SetInfoInt(kRsInfoPolygons, -7);
  EXPECT_EQ("-7", InfoField(*app, kRsInfoPolygons));
  app->SetInfoText(kRsInfoFrames, "2/3");
  EXPECT_EQ("2/3", InfoField(*app, kRsInfoFrames));
  // The text is passed as an argument, so its own percent signs must come out unchanged; a second
  // round of formatting would act on the "%s" inside it.
  const std::string percent = "100% and %s";
  app->SetHint("%s", percent.c_str());
  EXPECT_EQ(percent, InfoField(*app, kRsInfoHint));
  // A null format leaves the hint as it is and doesn't clear it.
  app->SetHint(nullptr);
  EXPECT_EQ(percent, InfoField(*app, kRsInfoHint));
}

// File > New world: the statistics of the deleted models go and every view is told to redraw.
TEST_F(nxRoomsmithAppTest, NewWorldForgetsTheDeletedModelsInTheViewsAndStatistics) {
  nxEditorModel* const model = app->document.NewModel(nxEditorModel::kRoom);
  model->SetName("gone");
  app->UpdateModelInfo();
  // The empty model shows "0" and not an empty field, so the empty fields expected after New world
  // are a real change.
  ASSERT_EQ("0", InfoField(*app, kRsInfoVertices));
  int notices = 0;
  // The interceptor only counts: it returns false for every event, so the notice still reaches the
  // views and New world is carried out.
  app->intercept = [&](const nxInputEvent& e) {
    if (e.Type == kEvBroadcast && e.code == nxcmdRsModelChanged) notices++;
    return false;
  };
  app->script = {CommandStep(2, nxcmdRsNewWorld)};
  app->Run(3);
  EXPECT_EQ(0, app->document.ModelCount());
  // At least one notice is asked for, as the views need to be told but the number of times isn't
  // fixed.
  EXPECT_GE(notices, 1) << "the views redraw without the models";
  for (const int field : {kRsInfoVertices, kRsInfoPolygons, kRsInfoLights, kRsInfoFrames})
    EXPECT_EQ("", InfoField(*app, field)) << field;
}

// A maximized draft window fills what the menu bar and the tool windows leave, and gives the old
// place back when restored.
TEST_F(nxRoomsmithAppTest, AMaximizedDraftWindowLeavesTheMenuBarAndToolWindowsInView) {
  app->Run(1);
  nxComponent* draft = app->GetTop();
  // The walk starts at the top window and takes the first draft window it meets. It's bounded by
  // the child count, so it may also end on another component, which the assertion on the id then
  // catches.
  for (int n = app->ChildCount(); n > 0 && draft->id != kRsIdDraftWindow; n--) draft = draft->next;
  ASSERT_EQ(kRsIdDraftWindow, draft->id);
  const nxIntRect before = draft->bound;
  draft->SendCommand(draft, nxcmdMaximize);
  app->Run(1);
  ASSERT_TRUE(draft->maximized);
  for (nxComponent* const fixed :
       {static_cast<nxComponent*>(app->GetMenuBar()), app->GetChild(kRsIdToolBox),
        app->GetChild(kRsIdWindowManager), app->GetChild(kRsIdInformation)}) {
    ASSERT_NE(nullptr, fixed);
    EXPECT_FALSE(fixed->bound.Intersects(draft->bound)) << fixed->id;
  }
  // Keeping clear of the bar and the tool windows would be easy for a window that stayed small, so
  // the area must also have grown.
  EXPECT_GT(draft->Width() * draft->Height(), before.Width() * before.Height());
  // The same command switches back. No frame is run before the checks, so the old bounds have to
  // be restored by the time SendCommand returns.
  draft->SendCommand(draft, nxcmdMaximize);
  EXPECT_FALSE(draft->maximized);
  EXPECT_EQ(before, draft->bound);
}

TEST_F(nxRoomsmithAppTest, FitIntoDesktopMovesWithoutResizing) {
  const struct {
    nxIntRect from, to;
  } cases[] = {
      {{-10, -20, 90, 80}, {0, 0, 100, 100}},
      {{750, 580, 850, 680}, {700, 500, 800, 600}},
      {{100, 100, 200, 200}, {100, 100, 200, 200}},
      // Larger than the desktop: aligned with its right and bottom edges.
      {{-50, -50, 850, 650}, {-100, -100, 800, 600}},
  };
  // The move is the overhang past an edge: (750, 580, 850, 680) sticks out 50 to the right and 80
  // below and lands at (700, 500, 800, 600). The 900 by 700 window can't fit, so its right and
  // bottom edges win and it starts at -100 on both axes.
  for (const auto& c : cases) {
    nxComponent* const w = new nxComponent(app.get());
    w->SetRect(c.from);
    app->FitIntoDesktop(w);
    EXPECT_EQ(c.to, w->bound);
    // The component was made here with the application as its parent, so it's deleted before the
    // next case and doesn't remain among the desktop's windows.
    delete w;
  }
}

TEST_F(nxRoomsmithAppTest, AboutBoxAndProgressNotice) {
  std::string title;
  app->script = Steps({{CommandStep(2, nxcmdRsAbout)}, KeyTap(5, kScanEnter)});
  app->beforeFrame = [&](const int frame) {
    // The title has to be read while the box is open: the command opens it in frame 2 and Enter
    // closes it in frame 5.
    if (frame == 4 && app->GetModal()) title = app->GetModal()->GetText();
  };
  app->Run(6);
  EXPECT_EQ("About Roomsmith Editor", title);
  EXPECT_EQ(nullptr, app->GetModal());

  nxComponent* const notice = ProgressNotice(app.get(), "saving world file ...");
  ASSERT_NE(nullptr, notice);
  EXPECT_STREQ("Please wait", notice->GetText());
  EXPECT_EQ(58, notice->Height());
  EXPECT_EQ((800 - notice->Width()) / 2, notice->bound.xmin) << "centred";
  // Half of what the notice leaves of the height: (600 - 58) / 2 = 271.
  EXPECT_EQ((600 - 58) / 2, notice->bound.ymin);
  // ProgressNotice hands the window to its caller, who takes it down by deleting it.
  delete notice;
}

}  // namespace

namespace {

// The skin archive is read-only data: starting the editor and drawing a few frames leaves it
// byte for byte as it was, and makes no lightmap cache archive beside it.
TEST_F(nxRoomsmithTest, StartingLeavesTheSkinArchiveAsItWas) {
  // The whole archive is read before the editor starts, so the comparison at the end covers its
  // full contents and not just its size or date.
  const std::string skin = scratch.Read("nxws.zip");
  {
    // The inner block destroys the application before the archive is read again, so anything
    // written while closing down would be noticed too. The test makes its own editor because this
    // fixture is the plain one, which leaves the moment of starting to the test.
    nxScriptedEditor app;
    ASSERT_TRUE(app.Initialize());
    app.Run(3);
  }
  EXPECT_EQ(skin, scratch.Read("nxws.zip"));
  EXPECT_FALSE(scratch.Exists("precalc.zip"));
}

}  // namespace
