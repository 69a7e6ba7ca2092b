// The editor's parameter dialogs driven through the window callback: the preset detail dialogs
// from the tool buttons' right-clicks, the draft view setup, the clear command, the light dialog
// and the light tool that runs it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <iterator>
#include <ostream>
#include <string>
#include <vector>

#include "nxws/button.h"
#include "nxws/inputline.h"
#include "nxws/static.h"
#include "nxws/window.h"
#include "roomsmith/app/controls.h"
#include "roomsmith/app/dialogs.h"
#include "roomsmith/app/draftview.h"
#include "roomsmith/app/modeldialogs.h"
#include "roomsmith/app/settings.h"
#include "roomsmith/model/editordocument.h"
#include "roomsmith/model/editormodel.h"
#include "roomsmith/model/editorparts.h"
#include "draft_helpers.h"
#include "roomsmith_helpers.h"

namespace {

// PC scan codes of the keys typed here.
const int kScanBackspace = 0x0E, kScanEnd = 0x4F, kScanC = 0x2E, kScanL = 0x26, kScanMinus = 0x0C,
          kScanDot = 0x34, kScanD = 0x20, kScanE = 0x12, kScanA = 0x1E, kScanComma = 0x33,
          kScanSpace = 0x39, kScanX = 0x2D;
int DigitScan(const char digit) { return digit == '0' ? 0x0B : 0x02 + (digit - '1'); }

// The dialogs start from the default settings, and the next test too.
class nxRoomsmithDialogSettings : public nxRoomsmithTest {
 protected:
  void SetUp() override {
    nxRoomsmithTest::SetUp();
    editorSettings = nxEditorSettings();
  }
  void TearDown() override {
    editorSettings = nxEditorSettings();
    nxRoomsmithTest::TearDown();
  }

  // A scratch copy of the edited world, opened with the model of the name current.
  nxEditorModel* OpenEdited(nxScriptedEditor& app, const char* name) {
    scratch.Write("edited.zip", ReadWholeFile(NX_SOURCE_DIR "/data/worlds/edited.zip"));
    if (!app.document.Open(scratch.File("edited.zip").c_str(), true)) return nullptr;
    for (int i = 0; i < app.document.ModelCount(); i++)
      if (std::string(app.document.GetModel(i)->GetName()) == name) {
        app.document.SelectModel(i);
        return app.document.GetCurrentModel();
      }
    return nullptr;
  }
};
using nxRoomsmithDialogTest = nxEditorAppTestOf<nxRoomsmithDialogSettings>;

// Steps played one a frame while their condition holds: each gets the modal component (or
// null) and says whether it is done; the clock moves on 600 ms a frame so that two clicks never
// make a double click.
class nxDialogScript {
 public:
  using Step = std::function<bool(nxComponent* modal)>;
  std::vector<Step> steps;
  size_t next = 0;

  void Attach(nxScriptedEditor& app) {
    app.beforeFrame = [this, &app](int) {
      nxTestNow += 600;
      if (next < steps.size() && steps[next](app.GetModal())) next++;
    };
  }
  bool Done() const { return next == steps.size(); }
};

void Tap(nxEditorApp& app, const int scan) {
  app.system->scfiWindowCallback.KeyEvent(uint8_t(scan), true);
  app.system->scfiWindowCallback.KeyEvent(uint8_t(scan), false);
}

void ClickOn(nxEditorApp& app, const nxComponent* c, const int button = 1) {
  int x, y;
  ScreenCentre(c, x, y);
  app.system->scfiWindowCallback.MouseEvent(button, true, x, y, 0);
  app.system->scfiWindowCallback.MouseEvent(button, false, x, y, 0);
}

nxComponent* ClientOf(nxComponent* modal) {
  nxWindow* const window = dynamic_cast<nxWindow*>(modal);
  return window ? window->GetClient() : nullptr;
}

// The label of a dialog (its text without the hot-key mark).
nxStatic* Label(nxComponent* modal, const std::string& text) {
  nxComponent* const client = ClientOf(modal);
  nxComponent* c = client ? client->GetTop() : nullptr;
  for (int n = client ? client->ChildCount() : 0; n > 0 && c; n--, c = c->next) {
    nxStatic* const s = dynamic_cast<nxStatic*>(c);
    if (s && s->GetText() && text == s->GetText()) return s;
  }
  return nullptr;
}

// The control a label names.
template <typename T>
T* Labelled(nxComponent* modal, const std::string& text) {
  nxStatic* const label = Label(modal, text);
  return label ? dynamic_cast<T*>(label->link) : nullptr;
}

std::string TextOf(const nxComponent* c) { return c && c->GetText() ? c->GetText() : "<none>"; }

// A step that replaces the text of an input line (found in the modal window) with typed keys.
void TypeInto(nxDialogScript& s, nxEditorApp& app,
              const std::function<nxInputLine*(nxComponent*)>& find, const std::string& text) {
  s.steps.push_back([&app, find, text](nxComponent* modal) {
    nxInputLine* const line = modal ? find(modal) : nullptr;
    if (!line) return false;
    ClickOn(app, line);
    Tap(app, kScanEnd);
    for (int i = line->Length(); i > 0; i--) Tap(app, kScanBackspace);
    for (const char c : text)
      Tap(app, c == '-'   ? kScanMinus
               : c == '.' ? kScanDot
               : c == 'l' ? kScanL
               : c == 'e' ? kScanE
               : c == 'a' ? kScanA
               : c == ',' ? kScanComma
               : c == ' ' ? kScanSpace
               : c == 'x' ? kScanX
                          : DigitScan(c));
    return true;
  });
}

// The same for the input line that a label names.
void TypeInto(nxDialogScript& s, nxEditorApp& app, const std::string& label,
              const std::string& text) {
  TypeInto(
      s, app, [label](nxComponent* modal) { return Labelled<nxInputLine>(modal, label); }, text);
}

// Marks a scan code pressed with Alt held.
const int kWithAlt = 0x100;

// A step that presses a key (with Alt when marked) once a modal window with the title is up.
nxDialogScript::Step KeyIn(nxEditorApp& app, const std::string& title, const int scan) {
  return [&app, title, scan](nxComponent* modal) {
    if (!modal || TextOf(modal) != title) return false;
    for (const nxScriptStep& k :
         ChordSteps(0, {scan & ~kWithAlt, false, false, (scan & kWithAlt) != 0}))
      app.system->scfiWindowCallback.KeyEvent(uint8_t(k.a), k.b != 0);
    return true;
  };
}

// A right-click on a button of the open pad.
nxDialogScript::Step RightClickInPad(nxEditorApp& app, const int command) {
  return [&app, command](nxComponent* modal) {
    nxComponent* const button = modal ? modal->GetChild(command) : nullptr;
    if (!button) return false;
    ClickOn(app, button, 2);
    return true;
  };
}

struct nxPresetDetailCase {
  int group, preset;
  const char* title;
  int32_t* setting;
  int32_t start;
  std::vector<int> keys;  // after the dialog opens, before Enter or Esc
  bool ok;
  int32_t stored;
  const char* shown;  // the spin box when the keys are done
};
void PrintTo(const nxPresetDetailCase& c, std::ostream* os) {
  *os << c.title << " from " << c.start;
}

std::vector<nxPresetDetailCase> PresetDetailCases() {
  nxEditorSettings& s = editorSettings;
  const nxPresetDetailCase cases[] = {
      // Down from 3 wraps to 256, up from 256 to 3; a value past the limit shows the limit.
      {nxcmdRs2DPresetGroup,
       nxcmdRsCreateNGon,
       "N-gon sides",
       &s.ngon_sides,
       3,
       {kScanDown},
       true,
       256,
       "256"},
      {nxcmdRs3DPresetGroup,
       nxcmdRsCreatePyramid,
       "Pyramid sides",
       &s.pyramid_sides,
       300,
       {kScanUp},
       true,
       3,
       "3"},
      {nxcmdRs3DPresetGroup,
       nxcmdRsCreatePrism,
       "Prism sides",
       &s.prism_sides,
       8,
       {kScanUp, kScanUp},
       true,
       10,
       "10"},
      {nxcmdRs3DPresetGroup,
       nxcmdRsCreateSphere,
       "Sphere detail level",
       &s.sphere_detail,
       60,
       {kScanUp},
       true,
       3,
       "3"},
      {nxcmdRs3DPresetGroup,
       nxcmdRsCreateSphere,
       "Sphere detail level",
       &s.sphere_detail,
       2,
       {kScanDown},
       true,
       60,
       "60"},
      // The cross spin box chosen by its label's hot key, pressed with Alt: a plain letter
      // goes into the focused box's text.
      {nxcmdRs3DPresetGroup,
       nxcmdRsCreateTorus,
       "Detail level",
       &s.torus_cross,
       256,
       {kWithAlt | kScanC, kScanUp},
       true,
       3,
       "3"},
      // Cancelled: the setting stays and the pad stays open.
      {nxcmdRs2DPresetGroup,
       nxcmdRsCreateNGon,
       "N-gon sides",
       &s.ngon_sides,
       12,
       {kScanUp},
       false,
       12,
       "13"},
  };
  return std::vector<nxPresetDetailCase>(std::begin(cases), std::end(cases));
}

class nxPresetDetailTest : public nxRoomsmithDialogTest,
                           public testing::WithParamInterface<nxPresetDetailCase> {};

TEST_P(nxPresetDetailTest, PresetDetailDialogsKeepTheirLimits) {
  const nxPresetDetailCase& c = GetParam();
  app->Run(1);
  *c.setting = c.start;
  const int previousMode = app->tool_mode();
  nxDialogScript script;
  std::string shown, focusedLabel;
  int modalAfter = 0;
  script.steps.push_back([&](nxComponent*) {
    ClickOn(*app, ToolButton(*app, kRsIdToolBox, c.group), 2);
    return true;
  });
  script.steps.push_back(RightClickInPad(*app, c.preset));
  for (const int key : c.keys) script.steps.push_back(KeyIn(*app, c.title, key));
  script.steps.push_back([&](nxComponent* modal) {
    if (!modal || TextOf(modal) != c.title) return false;
    nxComponent* const client = ClientOf(modal);
    shown = TextOf(client ? client->GetFocused() : nullptr);
    Tap(*app, c.ok ? kScanEnter : kScanEsc);
    return true;
  });
  script.steps.push_back([&](nxComponent* modal) {
    modalAfter = modal ? 1 : 0;
    if (modal) Tap(*app, kScanEsc);  // the pad
    return true;
  });
  script.Attach(*app);
  app->Run(int(script.steps.size()) * 2 + 4);
  EXPECT_TRUE(script.Done());
  EXPECT_EQ(c.shown, shown);
  EXPECT_EQ(c.stored, *c.setting);
  EXPECT_EQ(nullptr, app->GetModal());
  if (c.ok) {
    // Chosen as a click in the pad would: the pad ends with the preset.
    EXPECT_EQ(0, modalAfter);
    EXPECT_EQ(c.preset, app->tool_mode());
    EXPECT_EQ(c.preset,
              c.group == nxcmdRs2DPresetGroup ? app->last_2d_preset() : app->last_3d_preset());
  } else {
    EXPECT_EQ(1, modalAfter) << "the pad is still open";
    EXPECT_EQ(previousMode, app->tool_mode());
  }
}

INSTANTIATE_TEST_SUITE_P(Presets, nxPresetDetailTest, testing::ValuesIn(PresetDetailCases()));

TEST_F(nxRoomsmithDialogTest, DraftSetupStoresWhatItShowsAndFlipsTheGridThroughItsCommand) {
  app->Run(1);
  int notices = 0;
  std::vector<int> toggles;
  app->intercept = [&](const nxInputEvent& e) {
    if (e.Type == kEvBroadcast && e.code == nxcmdRsModelChanged) notices++;
    if (e.Type == kEvCommand && (e.code == nxcmdRsToggleGrid || e.code == nxcmdRsToggleAxes))
      toggles.push_back(e.code);
    return false;
  };
  nxButton* const gridButton = ToolButton(*app, kRsIdWindowManager, nxcmdRsToggleGrid);
  ASSERT_TRUE(gridButton && gridButton->IsPressed());
  const char* const title = "Draft View Setup";

  // Ctrl+D opens it; a click on the Grid label switches the grid off; pick distance 5, grid
  // spacing 0; OK.
  nxDialogScript script;
  std::string shownPick, shownSpacing;
  script.steps.push_back([&](nxComponent*) {
    for (const nxScriptStep& k : ChordSteps(0, {kScanD, false, true, false}))
      app->system->scfiWindowCallback.KeyEvent(uint8_t(k.a), k.b != 0);
    return true;
  });
  script.steps.push_back([&](nxComponent* modal) {
    if (!modal || TextOf(modal) != title) return false;
    shownPick = TextOf(Labelled<nxInputLine>(modal, "Pick distance"));
    shownSpacing = TextOf(Labelled<nxInputLine>(modal, "Grid spacing"));
    ClickOn(*app, Label(modal, "Grid"));
    return true;
  });
  TypeInto(script, *app, "Pick distance", "5");
  TypeInto(script, *app, "Grid spacing", "0.5");
  script.steps.push_back([&](nxComponent* modal) {
    if (!modal) return false;
    EXPECT_EQ(0, Labelled<nxCheckBox>(modal, "Grid")->GetCheckState());
    EXPECT_EQ(1, Labelled<nxCheckBox>(modal, "Coordinate axes")->GetCheckState());
    ClickOn(*app, ClientOf(modal)->GetChild(nxcmdOK));
    return true;
  });
  script.steps.push_back([&](nxComponent* modal) { return !modal; });
  script.Attach(*app);
  app->Run(14);
  ASSERT_TRUE(script.Done());
  EXPECT_EQ("3", shownPick);
  EXPECT_EQ("0.25", shownSpacing);
  EXPECT_FLOAT_EQ(25.0f, editorSettings.pick_distance_sq);
  EXPECT_FLOAT_EQ(0.5f, editorSettings.grid_spacing);
  EXPECT_FALSE(editorSettings.show_grid);
  EXPECT_TRUE(editorSettings.show_axes);
  EXPECT_EQ(std::vector<int>{nxcmdRsToggleGrid}, toggles);
  EXPECT_FALSE(gridButton->IsPressed()) << "the window manager's button follows";
  EXPECT_GE(notices, 1);

  // Opened again from a right-click on the grid button: it shows what was stored; a typed
  // spacing is taken, the rest is cancelled with it.
  struct Spacing {
    const char* typed;
    float stored;
  };
  const Spacing spacings[] = {{"2", 2.0f}, {"0.75", 0.75f}};
  for (const Spacing& sp : spacings) {
    SCOPED_TRACE(sp.typed);
    nxDialogScript again;
    again.steps.push_back([&](nxComponent*) {
      ClickOn(*app, gridButton, 2);
      return true;
    });
    again.steps.push_back([&](nxComponent* modal) {
      if (!modal || TextOf(modal) != title) return false;
      shownPick = TextOf(Labelled<nxInputLine>(modal, "Pick distance"));
      EXPECT_EQ(0, Labelled<nxCheckBox>(modal, "Grid")->GetCheckState());
      return true;
    });
    TypeInto(again, *app, "Grid spacing", sp.typed);
    again.steps.push_back(KeyIn(*app, title, kScanEnter));
    again.steps.push_back([&](nxComponent* modal) { return !modal; });
    toggles.clear();
    again.Attach(*app);
    app->Run(12);
    ASSERT_TRUE(again.Done());
    EXPECT_EQ("5", shownPick);
    EXPECT_FLOAT_EQ(sp.stored, editorSettings.grid_spacing);
    EXPECT_FLOAT_EQ(25.0f, editorSettings.pick_distance_sq);
    EXPECT_TRUE(toggles.empty());
    EXPECT_FALSE(editorSettings.show_grid);
  }
}

// Each row of check boxes or radio buttons holds its label with its hot-key mark: nothing
// reaches the next row (16 pixels down) or, on a group's last row, the group's frame line.
struct nxDialogRow {
  const char* label;
  const char* group;
  bool last;  // the group's last row
};
struct nxDialogRows {
  int command;
  const char* title;
  std::vector<nxDialogRow> rows;
};
void PrintTo(const nxDialogRows& d, std::ostream* os) { *os << d.title; }

class nxDialogRowsTest : public nxRoomsmithDialogTest,
                         public testing::WithParamInterface<nxDialogRows> {};

TEST_P(nxDialogRowsTest, DialogRowsHoldTheirLabels) {
  const nxDialogRows& d = GetParam();
  app->Run(1);
  bool checked = false;
  nxDialogScript script;
  script.steps.push_back([&](nxComponent*) {
    app->PutEvent(new nxInputEvent(SystemGetTime(), kEvCommand, d.command, 0));
    return true;
  });
  script.steps.push_back([&](nxComponent* modal) {
    if (!modal || TextOf(modal) != d.title) return false;
    for (const nxDialogRow& r : d.rows) {
      nxStatic* const label = Label(modal, r.label);
      nxStatic* const group = Label(modal, r.group);
      if (!label || !group) {
        ADD_FAILURE() << r.label;
        continue;
      }
      // The hot-key mark is drawn on the row right below the text.
      const int bottom = label->bound.ymin + label->TextHeight() + 1;
      EXPECT_LE(bottom, label->link->bound.ymin + 16) << r.label << ": into the next row";
      const int frameLine = group->bound.ymax - (group->TextHeight() - 1) / 2 - 1;
      if (r.last) {
        EXPECT_LE(bottom, frameLine) << r.label << ": onto the group's frame";
      }
    }
    checked = true;
    Tap(*app, kScanEsc);
    return true;
  });
  script.Attach(*app);
  app->Run(8);
  EXPECT_TRUE(checked) << d.title;
  EXPECT_EQ(nullptr, app->GetModal()) << d.title;
}

INSTANTIATE_TEST_SUITE_P(Dialogs, nxDialogRowsTest,
                         testing::Values(nxDialogRows{nxcmdRsSetupDraftView,
                                                      "Draft View Setup",
                                                      {{"Coordinate axes", "Gadgets", false},
                                                       {"Grid", "Gadgets", false},
                                                       {"Modification center", "Gadgets", true},
                                                       {"Vertices as crosses", "Draw", false},
                                                       {"Inactive rooms", "Draw", false},
                                                       {"Snap to grid", "Draw", true}}},
                                         nxDialogRows{nxcmdRsAxis,
                                                      "Select modification axis location",
                                                      {{"Top-Left", "2D location", false},
                                                       {"User-Defined:", "2D location", true},
                                                       {"Viewplane", "3D location", true},
                                                       {"Far", "3D location", true}}}));

// A value that is not a number within its limits is refused with a message that names it; the
// dialog stays open with what was typed, and nothing is stored.
struct nxRefusedValue {
  const char* field;
  const char* typed;
};
void PrintTo(const nxRefusedValue& v, std::ostream* os) { *os << v.field << " " << v.typed; }

class nxRefusedValueTest : public nxRoomsmithDialogTest,
                           public testing::WithParamInterface<nxRefusedValue> {};

TEST_P(nxRefusedValueTest, DraftSetupRefusesAValueOutOfItsLimits) {
  const nxRefusedValue& v = GetParam();
  app->Run(1);
  const char* const title = "Draft View Setup";
  std::vector<std::string> boxes;
  bool stayed = false;
  nxDialogScript script;
  script.steps.push_back([&](nxComponent*) {
    app->PutEvent(new nxInputEvent(0, kEvCommand, nxcmdRsSetupDraftView, 0));
    return true;
  });
  TypeInto(script, *app, v.field, v.typed);
  script.steps.push_back(KeyIn(*app, title, kScanEnter));
  script.steps.push_back([&](nxComponent* modal) {
    if (!modal || TextOf(modal) == title) return false;
    boxes.push_back(ModalTexts(modal));
    Tap(*app, kScanEnter);
    return true;
  });
  script.steps.push_back([&](nxComponent* modal) {
    if (!modal || TextOf(modal) != title) return false;
    stayed = TextOf(Labelled<nxInputLine>(modal, v.field)) == v.typed;
    Tap(*app, kScanEsc);
    return true;
  });
  script.steps.push_back([&](nxComponent* modal) { return !modal; });
  script.Attach(*app);
  app->Run(16);
  ASSERT_TRUE(script.Done());
  ASSERT_EQ(1u, boxes.size());
  const std::string expected = std::string("Value '") + v.typed + "' of '" + v.field + "'";
  EXPECT_NE(std::string::npos, boxes[0].find(expected)) << boxes[0];
  EXPECT_NE(std::string::npos,
            boxes[0].find(std::string(v.field) == "Pick distance" ? "a number from 1 to 100"
                                                                  : "a number from 0.001 to 1000"))
      << boxes[0];
  EXPECT_TRUE(stayed);
  EXPECT_FLOAT_EQ(9.0f, editorSettings.pick_distance_sq);
  EXPECT_FLOAT_EQ(0.25f, editorSettings.grid_spacing);
}

INSTANTIATE_TEST_SUITE_P(
    Values, nxRefusedValueTest,
    testing::Values(nxRefusedValue{"Pick distance", "1e30"}, nxRefusedValue{"Pick distance", "0"},
                    nxRefusedValue{"Pick distance", "-3"}, nxRefusedValue{"Pick distance", ""},
                    nxRefusedValue{"Pick distance", "a"}, nxRefusedValue{"Pick distance", "5a"},
                    nxRefusedValue{"Grid spacing", "1e30"}, nxRefusedValue{"Grid spacing", "1e-7"},
                    nxRefusedValue{"Grid spacing", "0"}, nxRefusedValue{"Grid spacing", "-1"},
                    nxRefusedValue{"Grid spacing", "l"}, nxRefusedValue{"Grid spacing", ""},
                    nxRefusedValue{"Grid spacing", "0x10"}));

TEST_F(nxRoomsmithDialogTest, CancelledSetupChangesNothing) {
  app->Run(1);
  nxDialogScript script;
  script.steps.push_back([&](nxComponent*) {
    app->PutEvent(new nxInputEvent(0, kEvCommand, nxcmdRsSetupDraftView, 0));
    return true;
  });
  script.steps.push_back([&](nxComponent* modal) {
    if (!modal) return false;
    ClickOn(*app, Label(modal, "Coordinate axes"));
    ClickOn(*app, Label(modal, "Snap to grid"));
    return true;
  });
  TypeInto(script, *app, "Grid spacing", "2");
  script.steps.push_back(KeyIn(*app, "Draft View Setup", kScanEsc));
  script.steps.push_back([&](nxComponent* modal) { return !modal; });
  script.Attach(*app);
  app->Run(12);
  ASSERT_TRUE(script.Done());
  EXPECT_TRUE(editorSettings.show_axes);
  EXPECT_FALSE(editorSettings.snap_to_grid);
  EXPECT_FLOAT_EQ(0.25f, editorSettings.grid_spacing);
  EXPECT_TRUE(ToolButton(*app, kRsIdWindowManager, nxcmdRsToggleAxes)->IsPressed());
}

TEST_F(nxRoomsmithDialogTest, ClearRemovesWhatWasChosenAndRemembersTheChoice) {
  app->Run(1);
  nxEditorModel* const hall = OpenEdited(*app, "hall");
  ASSERT_NE(nullptr, hall);
  ASSERT_EQ(8, hall->VertexCount());
  ASSERT_EQ(6, hall->PolygonCount());
  ASSERT_EQ(1, hall->LightCount());
  const char* const title = "Clear what?";

  // Vertices and faces unticked (one by its box, one by its label), lights left on: OK.
  nxDialogScript script;
  std::vector<int> initial;
  script.steps.push_back([&](nxComponent*) {
    app->PutEvent(new nxInputEvent(0, kEvCommand, nxcmdRsClearModel, 0));
    return true;
  });
  script.steps.push_back([&](nxComponent* modal) {
    if (!modal || TextOf(modal) != title) return false;
    for (const char* l : {"Remove all vertices", "Remove all faces", "Remove all lights",
                          "Remove all frames", "Remove all actions"})
      initial.push_back(Labelled<nxCheckBox>(modal, l)->GetCheckState());
    ClickOn(*app, Labelled<nxCheckBox>(modal, "Remove all vertices"));
    ClickOn(*app, Label(modal, "Remove all faces"));
    return true;
  });
  script.steps.push_back(KeyIn(*app, title, kScanEnter));
  script.steps.push_back([&](nxComponent* modal) { return !modal; });
  script.Attach(*app);
  app->Run(8);
  ASSERT_TRUE(script.Done());
  EXPECT_EQ((std::vector<int>{1, 1, 1, 0, 0}), initial);
  EXPECT_EQ(8, hall->VertexCount());
  EXPECT_EQ(6, hall->PolygonCount());
  EXPECT_EQ(0, hall->LightCount());
  EXPECT_EQ("0", InfoField(*app, kRsInfoLights));
  EXPECT_FALSE(editorSettings.clear_vertices);
  EXPECT_FALSE(editorSettings.clear_faces);
  EXPECT_TRUE(editorSettings.clear_lights);

  // The next time it shows those choices; ticking faces and cancelling removes nothing.
  nxDialogScript again;
  initial.clear();
  again.steps = {script.steps[0],
                 [&](nxComponent* modal) {
                   if (!modal || TextOf(modal) != title) return false;
                   for (const char* l : {"Remove all vertices", "Remove all faces"})
                     initial.push_back(Labelled<nxCheckBox>(modal, l)->GetCheckState());
                   ClickOn(*app, Label(modal, "Remove all faces"));
                   return true;
                 },
                 KeyIn(*app, title, kScanEsc), script.steps.back()};
  again.Attach(*app);
  app->Run(8);
  ASSERT_TRUE(again.Done());
  EXPECT_EQ((std::vector<int>{0, 0}), initial);
  EXPECT_EQ(6, hall->PolygonCount());
  EXPECT_FALSE(editorSettings.clear_faces);

  // Without a current model the command shows nothing.
  app->document.DeleteAllModels();
  app->script = {CommandStep(app->frame + 1, nxcmdRsClearModel)};
  bool shown = false;
  app->beforeFrame = [&](int) { shown = shown || app->GetModal(); };
  app->Run(3);
  EXPECT_FALSE(shown);
}

TEST_F(nxRoomsmithDialogTest, LightDialogShowsColoursAsSpinValues) {
  app->Run(1);
  float radius = 7.9f;
  float color[3] = {1, 0.5f, 0};
  int result = -1;
  std::vector<std::string> shown;
  std::string title;
  app->beforeFrame = [&](const int frame) {
    nxTestNow += 600;
    if (frame == 2) result = LightDialog(app.get(), radius, color);
    if (frame == 4 && app->GetModal()) {
      nxComponent* const modal = app->GetModal();
      title = TextOf(modal);
      for (const char* l : {"Radius", "RED", "GREEN", "BLUE"})
        shown.push_back(TextOf(Labelled<nxSpinBox>(modal, l)));
      Tap(*app, kScanEnter);
    }
  };
  app->Run(6);
  EXPECT_EQ(nxcmdOK, result);
  EXPECT_EQ("Light Detail ", title);
  EXPECT_EQ((std::vector<std::string>{"7", "255", "127", "3"}), shown);
  EXPECT_FLOAT_EQ(7.0f, radius);
  EXPECT_FLOAT_EQ(1.0f, color[0]);
  EXPECT_FLOAT_EQ(127.0f / 255, color[1]);
  EXPECT_FLOAT_EQ(3.0f / 255, color[2]);
}

// A click on one half of a spin box's arrow square: the upper left is up, the lower right down.
void ClickArrow(nxEditorApp& app, const nxComponent* spin, const bool up) {
  const int w = spin->Width(), h = spin->Height();
  int x = up ? w - h + 2 : w - 2, y = up ? 2 : h - 2;
  spin->LocalToGlobal(x, y);
  app.system->scfiWindowCallback.MouseEvent(1, true, x, y, 0);
  app.system->scfiWindowCallback.MouseEvent(1, false, x, y, 0);
}

// The light's spin boxes stop at their ends, and take typed numbers; OK refuses a radius of 0
// (it would light nothing) and a colour past 255 with a message, and the dialog stays.
TEST_F(nxRoomsmithDialogTest, LightDialogStopsAtItsEndsAndRefusesWhatLightsNothing) {
  app->Run(1);
  const char* const title = "Light Detail ";
  float radius = 1;
  float color[3] = {1, 0.5f, 3.0f / 255};
  int result = -1;
  std::vector<std::string> afterClicks, boxes, afterRefusal;
  nxDialogScript script;
  script.steps.push_back([&](nxComponent* modal) {
    if (!modal || TextOf(modal) != title) return false;
    ClickArrow(*app, Labelled<nxSpinBox>(modal, "Radius"), false);
    ClickArrow(*app, Labelled<nxSpinBox>(modal, "RED"), true);
    ClickArrow(*app, Labelled<nxSpinBox>(modal, "BLUE"), false);
    return true;
  });
  script.steps.push_back([&](nxComponent* modal) {
    if (!modal || TextOf(modal) != title) return false;
    for (const char* l : {"Radius", "RED", "GREEN", "BLUE"})
      afterClicks.push_back(TextOf(Labelled<nxSpinBox>(modal, l)));
    return true;
  });
  TypeInto(script, *app, "Radius", "0");
  script.steps.push_back(KeyIn(*app, title, kScanEnter));
  const auto answer = [&](nxComponent* modal) {
    if (!modal || TextOf(modal) == title) return false;
    boxes.push_back(ModalTexts(modal));
    Tap(*app, kScanEnter);
    return true;
  };
  script.steps.push_back(answer);
  TypeInto(script, *app, "Radius", "12");
  TypeInto(script, *app, "GREEN", "300");
  script.steps.push_back(KeyIn(*app, title, kScanEnter));
  script.steps.push_back(answer);
  script.steps.push_back([&](nxComponent* modal) {
    if (!modal || TextOf(modal) != title) return false;
    for (const char* l : {"Radius", "GREEN"})
      afterRefusal.push_back(TextOf(Labelled<nxSpinBox>(modal, l)));
    return true;
  });
  TypeInto(script, *app, "GREEN", "51");
  script.steps.push_back(KeyIn(*app, title, kScanEnter));
  script.Attach(*app);
  // The dialog's own loop plays the script.
  const std::function<void(int)> play = app->beforeFrame;
  app->beforeFrame = [&](const int frame) {
    if (frame == 2) result = LightDialog(app.get(), radius, color);
    else play(frame);
  };
  app->Run(40);
  ASSERT_TRUE(script.Done());
  EXPECT_EQ(nxcmdOK, result);
  EXPECT_EQ((std::vector<std::string>{"1", "255", "127", "3"}), afterClicks);
  ASSERT_EQ(2u, boxes.size());
  EXPECT_NE(std::string::npos, boxes[0].find("Value '0' of 'Radius' is not")) << boxes[0];
  EXPECT_NE(std::string::npos, boxes[0].find("a whole number from 1 to 100")) << boxes[0];
  EXPECT_NE(std::string::npos, boxes[1].find("Value '300' of 'GREEN' is not")) << boxes[1];
  EXPECT_NE(std::string::npos, boxes[1].find("a whole number from 3 to 255")) << boxes[1];
  EXPECT_EQ((std::vector<std::string>{"12", "300"}), afterRefusal);
  EXPECT_FLOAT_EQ(12.0f, radius);
  EXPECT_FLOAT_EQ(1.0f, color[0]);
  EXPECT_FLOAT_EQ(51.0f / 255, color[1]);
  EXPECT_FLOAT_EQ(3.0f / 255, color[2]);
}

// What is typed into a number box, a spin box or a number field, is what OK reads: a fraction, a
// decimal comma, a blank inside the number or a letter stays in the box as typed and is refused
// with the message that names it, never read as the digits left when the rest is dropped (7.5
// as 75, 0x10 as 10, 1e3 as 13). The dialog stays, and a Cancel then stores nothing. A number
// field takes a decimal number with an exponent whole, as the number it writes (1e3 as 1000).
enum class nxNumberDialog { kLight, kSides, kTorus, kSphere, kPolygonInfo, kDraftSetup, kAxis };
struct nxTypedNumber {
  nxNumberDialog dialog;
  const char* title;
  const char* label;                 // the box's label and its name in the message
  std::vector<std::string> refused;  // typed one after the other, each refused on OK
  const char* range;                 // what the message says the value is not
  const char* taken = nullptr;       // typed last and taken on OK; null: the dialog is cancelled
  float value = 0;                   // what is stored from taken
};
void PrintTo(const nxTypedNumber& c, std::ostream* os) {
  *os << c.title << " " << c.label;
  for (const std::string& t : c.refused) *os << " '" << t << "'";
  if (c.taken) *os << " then '" << c.taken << "'";
}

class nxTypedNumberTest : public nxRoomsmithDialogTest,
                          public testing::WithParamInterface<nxTypedNumber> {};

TEST_P(nxTypedNumberTest, ANumberBoxRefusesWhatIsNotANumberInRange) {
  const nxTypedNumber& c = GetParam();
  app->Run(1);
  // Each dialog runs on values of its own, which a refusal and the Cancel after it leave alone.
  float radius = 20, color[3] = {1, 1, 1};
  int32_t sides = 6, radial = 8, cross = 9, detail = 12;
  nxEditorModel model(nxEditorModel::kSector, nullptr);
  nxEditorPolygon polygon(&model);
  polygon.alpha = 40;
  nxAxisPlacement placement;
  const auto run = [&]() {
    switch (c.dialog) {
    case nxNumberDialog::kLight: return LightDialog(app.get(), radius, color);
    case nxNumberDialog::kSides: return SidesDialog(app.get(), c.title, sides);
    case nxNumberDialog::kTorus: return TorusDialog(app.get(), radial, cross);
    case nxNumberDialog::kSphere: return SphereDialog(app.get(), detail);
    case nxNumberDialog::kPolygonInfo: return PolygonInfoDialog(app.get(), polygon);
    case nxNumberDialog::kDraftSetup: return DraftSetupDialog(app.get());
    case nxNumberDialog::kAxis: return AxisDialog(app.get(), placement);
    }
    return -1;
  };
  // The axis dialog's point has no label of its own: its message names the coordinate.
  const std::function<nxInputLine*(nxComponent*)> box = [&c](nxComponent* modal) {
    nxComponent* const client = ClientOf(modal);
    if (c.dialog == nxNumberDialog::kAxis)
      return client ? dynamic_cast<nxInputLine*>(client->GetChild(kDialogControlId + 10)) : nullptr;
    return Labelled<nxInputLine>(modal, c.label);
  };
  int result = -1;
  std::vector<std::string> boxes, stayed;
  nxDialogScript script;
  for (const std::string& typed : c.refused) {
    TypeInto(script, *app, box, typed);
    script.steps.push_back(KeyIn(*app, c.title, kScanEnter));
    script.steps.push_back([&](nxComponent* modal) {
      if (!modal || TextOf(modal) == c.title) return false;
      boxes.push_back(ModalTexts(modal));
      Tap(*app, kScanEnter);
      return true;
    });
    script.steps.push_back([&](nxComponent* modal) {
      if (!modal || TextOf(modal) != c.title) return false;
      stayed.push_back(TextOf(box(modal)));
      return true;
    });
  }
  if (c.taken) {
    TypeInto(script, *app, box, c.taken);
    script.steps.push_back(KeyIn(*app, c.title, kScanEnter));
  } else {
    script.steps.push_back(KeyIn(*app, c.title, kScanEsc));
  }
  script.steps.push_back([&](nxComponent* modal) { return !modal; });
  script.Attach(*app);
  const std::function<void(int)> play = app->beforeFrame;
  app->beforeFrame = [&](const int frame) {
    if (frame == 2) result = run();
    else play(frame);
  };
  app->Run(8 + 4 * int(c.refused.size()));
  ASSERT_TRUE(script.Done());
  ASSERT_EQ(c.refused.size(), boxes.size());
  for (size_t i = 0; i < boxes.size(); i++) {
    const std::string expected =
        "Value '" + c.refused[i] + "' of '" + c.label + "' is not\n" + c.range;
    EXPECT_NE(std::string::npos, boxes[i].find(expected)) << boxes[i];
  }
  EXPECT_EQ(c.refused, stayed);
  EXPECT_EQ(c.taken ? nxcmdOK : nxcmdCancel, result);
  EXPECT_FLOAT_EQ(20.0f, radius);
  EXPECT_FLOAT_EQ(1.0f, color[0] * color[1] * color[2]);
  EXPECT_EQ((std::vector<int32_t>{6, 8, 9, 12}),
            (std::vector<int32_t>{sides, radial, cross, detail}));
  EXPECT_FLOAT_EQ(40.0f, polygon.alpha);
  const bool spacing = c.taken && c.dialog == nxNumberDialog::kDraftSetup;
  const bool point = c.taken && c.dialog == nxNumberDialog::kAxis;
  EXPECT_FLOAT_EQ(9.0f, editorSettings.pick_distance_sq);
  EXPECT_FLOAT_EQ(spacing ? c.value : 0.25f, editorSettings.grid_spacing);
  EXPECT_FLOAT_EQ(point ? c.value : 0.0f, placement.user_point[0]);
}

std::vector<nxTypedNumber> TypedNumberCases() {
  const std::vector<std::string> letters = {"0x10", "1e3"};
  const auto with = [&letters](const std::vector<std::string>& more) {
    std::vector<std::string> all = more;
    all.insert(all.end(), letters.begin(), letters.end());
    return all;
  };
  const char* const light = "Light Detail ";
  const char* const colour = "a whole number from 3 to 255";
  const char* const detail = "a whole number from 3 to 256";
  using D = nxNumberDialog;
  return {
      {D::kLight, light, "Radius", with({"7.5"}), "a whole number from 1 to 100"},
      {D::kLight, light, "RED", with({"2 55"}), colour},
      {D::kLight, light, "GREEN", with({"12,5"}), colour},
      {D::kLight, light, "BLUE", letters, colour},
      {D::kSides, "N-gon sides", "# sides", with({"4.5"}), detail},
      {D::kSides, "Prism sides", "# sides", {"1e2"}, detail},
      {D::kTorus, "Detail level", "Radial", letters, detail},
      {D::kTorus, "Detail level", "Cross", with({".5"}), detail},
      {D::kSphere, "Sphere detail level", "Detail level", with({"10."}),
       "a whole number from 3 to 60"},
      {D::kPolygonInfo, "Edit polygon info.", "Alpha", with({"50.5"}),
       "a whole number from 0 to 100"},
      {D::kDraftSetup, "Draft View Setup", "Pick distance", letters, "a number from 1 to 100"},
      {D::kDraftSetup,
       "Draft View Setup",
       "Grid spacing",
       {"0x10"},
       "a number from 0.001 to 1000",
       "1e3",
       1000},
      {D::kAxis,
       "Select modification axis location",
       "User-Defined x",
       {"0x10"},
       "a number from -100000 to 100000",
       "1e3, 0, 0",
       1000},
  };
}

INSTANTIATE_TEST_SUITE_P(Boxes, nxTypedNumberTest, testing::ValuesIn(TypedNumberCases()));

// A hall whose polygons are a plain portal, a warp, a mirror and a wall; none has an ALPHA.
const char kPortalsWorld[] =
    "WORLD (\n TEXTURES ( TEXTURE 'stone.bmp' () )\n"
    " SECTOR 'hall' ( TEXNR ('stone.bmp')\n"
    "  VERTEX (0,0,0) VERTEX (4,0,0) VERTEX (4,4,0) VERTEX (0,4,0)\n"
    "  VERTEX (0,0,4) VERTEX (4,0,4) VERTEX (4,4,4) VERTEX (0,4,4)\n"
    "  POLYGON 'door' (VERTICES (0,1,2,3) PORTAL ('annex'))\n"
    "  POLYGON 'warp' (VERTICES (7,6,5,4) PORTAL ('annex')\n"
    "   WARP (MATRIX (0,0,1,0,1,0,-1,0,0) V (0,0,0) W (1,0,0)))\n"
    "  POLYGON 'glass' (VERTICES (0,4,5,1) PORTAL ('hall') WARP (MIRROR()))\n"
    "  POLYGON 'wall' (VERTICES (3,2,6,7)) )\n"
    " SECTOR 'annex' ( TEXNR ('stone.bmp') VERTEX (0,0,8) VERTEX (4,0,8) VERTEX (4,4,8)\n"
    "  POLYGON 'back' (VERTICES (0,1,2)) )\n"
    " START ('hall',2,2,2) )\n";

struct nxAlphaCase {
  const char* polygon;
  const char* typed;  // into Alpha; null leaves what it shows
  bool mirror;        // Mirror clicked
  bool refused;       // OK first refused as only for portals; 0 typed then
  int saved;          // the alpha once saved and opened again; -1: no portal then
  bool mirrorAfter;
};
void PrintTo(const nxAlphaCase& c, std::ostream* os) {
  *os << c.polygon << (c.mirror ? " mirrored" : "") << " alpha " << (c.typed ? c.typed : "-");
}

class nxAlphaTest : public nxRoomsmithDialogTest, public testing::WithParamInterface<nxAlphaCase> {
 protected:
  // The polygon of the hall in the world the document has open.
  nxEditorPolygon* Hall(const char* name) {
    for (int m = 0; m < app->document.ModelCount(); m++) {
      nxEditorModel* const model = app->document.GetModel(m);
      if (std::string(model->GetName()) != "hall") continue;
      for (int p = 0; p < model->PolygonCount(); p++)
        if (model->GetPolygon(p)->GetName() && std::string(model->GetPolygon(p)->GetName()) == name)
          return model->GetPolygon(p);
    }
    return nullptr;
  }

  // The polygon dialog on the polygon, played by the script from the next frame on.
  int RunDialog(nxEditorPolygon* polygon, nxDialogScript& script, int frames) {
    int result = -1;
    const int at = app->frame + 1;
    script.Attach(*app);
    const std::function<void(int)> play = app->beforeFrame;
    app->beforeFrame = [&](const int frame) {
      if (frame == at) result = PolygonInfoDialog(app.get(), *polygon);
      else play(frame);
    };
    app->Run(frames);
    app->beforeFrame = nullptr;
    return result;
  }
};

// The Alpha typed into the polygon dialog is what the world saved and opened again holds, and
// what the dialog shows then: on a plain portal, a warp (one never given an alpha stays opaque)
// and a mirror. A wall has no alpha to save: the dialog says so and stays, unless Mirror makes
// the wall a portal. Mirror on a warp makes it a mirror, not a warp that stays.
TEST_P(nxAlphaTest, TheAlphaTypedIsTheAlphaSaved) {
  const nxAlphaCase& c = GetParam();
  scratch.Write("stone.bmp", ReadWholeFile(NX_SOURCE_DIR "/data/worlds/stone.bmp"));
  scratch.Write("portals.txt", kPortalsWorld);
  app->Run(1);
  ASSERT_TRUE(app->document.Open(scratch.File("portals.txt").c_str(), true))
      << app->document.GetError();
  nxEditorPolygon* const polygon = Hall(c.polygon);
  ASSERT_NE(nullptr, polygon);
  const auto alphaBox = [](nxComponent* modal) { return Labelled<nxInputLine>(modal, "Alpha"); };
  const char* const title = "Edit polygon info.";
  std::vector<std::string> boxes;
  nxDialogScript edit;
  if (c.mirror)
    edit.steps.push_back([&](nxComponent* modal) {
      nxComponent* const client = modal ? ClientOf(modal) : nullptr;
      if (!client || TextOf(modal) != title) return false;
      ClickOn(*app, client->GetChild(kDialogControlId + 1));
      return true;
    });
  if (c.typed) TypeInto(edit, *app, alphaBox, c.typed);
  edit.steps.push_back(KeyIn(*app, title, kScanEnter));
  if (c.refused) {
    edit.steps.push_back([&](nxComponent* modal) {
      if (!modal || TextOf(modal) == title) return false;
      boxes.push_back(ModalTexts(modal));
      Tap(*app, kScanEnter);
      return true;
    });
    TypeInto(edit, *app, alphaBox, "0");
    edit.steps.push_back(KeyIn(*app, title, kScanEnter));
  }
  edit.steps.push_back([](nxComponent* modal) { return !modal; });
  EXPECT_EQ(nxcmdOK, RunDialog(polygon, edit, 20));
  ASSERT_TRUE(edit.Done());
  if (c.refused) {
    ASSERT_EQ(1u, boxes.size());
    EXPECT_NE(std::string::npos,
              boxes[0].find("Only for portals!\nThe polygon has no portal: its Alpha stays 0"))
        << boxes[0];
  } else {
    EXPECT_EQ(std::vector<std::string>(), boxes);
  }

  const std::string saved = scratch.File("saved.zip");
  ASSERT_TRUE(app->document.Save(saved.c_str(), true)) << app->document.GetError();
  ASSERT_TRUE(app->document.Open(saved.c_str(), true)) << app->document.GetError();
  nxEditorPolygon* const again = Hall(c.polygon);
  ASSERT_NE(nullptr, again);
  EXPECT_EQ(c.saved >= 0, again->HasPortal());
  EXPECT_EQ(float(std::max(c.saved, 0)), again->alpha);
  EXPECT_EQ(c.mirrorAfter, again->mirror != 0);
  EXPECT_EQ(c.mirrorAfter, again->warp == nullptr && again->HasPortal() && again->mirror);
  // The dialog shows the saved alpha.
  std::string shown;
  nxDialogScript look;
  look.steps.push_back([&](nxComponent* modal) {
    nxInputLine* const box = modal ? alphaBox(modal) : nullptr;
    if (!box) return false;
    shown = TextOf(box);
    return true;
  });
  look.steps.push_back(KeyIn(*app, title, kScanEsc));
  look.steps.push_back([](nxComponent* modal) { return !modal; });
  EXPECT_EQ(nxcmdCancel, RunDialog(again, look, 8));
  EXPECT_EQ(std::to_string(std::max(c.saved, 0)), shown);
}

INSTANTIATE_TEST_SUITE_P(Polygons, nxAlphaTest,
                         testing::Values(nxAlphaCase{"door", "50", false, false, 50, false},
                                         nxAlphaCase{"warp", nullptr, false, false, 0, false},
                                         nxAlphaCase{"warp", "30", false, false, 30, false},
                                         nxAlphaCase{"warp", "40", true, false, 40, true},
                                         nxAlphaCase{"glass", "50", false, false, 50, true},
                                         nxAlphaCase{"wall", "50", false, true, -1, false},
                                         nxAlphaCase{"wall", "50", true, false, 50, true}));

TEST_F(nxRoomsmithDialogTest, ACancelledLightDialogAddsNothingAndOkAddsTheLightAtThePress) {
  app->Run(1);
  nxEditorModel* const annex = OpenEdited(*app, "annex");
  ASSERT_NE(nullptr, annex);
  const int lightsBefore = annex->LightCount();
  app->SetToolMode(nxcmdRsCreateLight, true);
  nxDraftView* const view = DraftViewNumber(*app, 1);
  ASSERT_NE(nullptr, view);
  // Two presses in the view: the first dialog is cancelled and adds nothing, the second gets radius 30 (ten
  // Up presses from 20).
  const int vx = view->Width() / 2 + 7, vy = view->Height() / 2 - 5;
  int sx = vx, sy = vy;
  view->LocalToGlobal(sx, sy);
  nxDialogScript script;
  const auto press = [&](nxComponent* modal) {
    if (modal) return false;
    app->system->scfiWindowCallback.MouseEvent(1, true, sx, sy, 0);
    app->system->scfiWindowCallback.MouseEvent(1, false, sx, sy, 0);
    return true;
  };
  script.steps.push_back(press);
  script.steps.push_back(KeyIn(*app, "Light Detail ", kScanEsc));
  script.steps.push_back(press);
  script.steps.push_back([&](nxComponent* modal) {
    if (!modal) return false;
    Labelled<nxSpinBox>(modal, "Radius")->Select();
    for (int i = 0; i < 10; i++) Tap(*app, kScanUp);
    return true;
  });
  script.steps.push_back(KeyIn(*app, "Light Detail ", kScanEnter));
  script.steps.push_back([&](nxComponent* modal) { return !modal; });
  script.Attach(*app);
  app->Run(16);
  ASSERT_TRUE(script.Done());
  ASSERT_EQ(lightsBefore + 1, annex->LightCount());
  const nxVec3 p = view->ScreenToWorld(vx, vy, 0);
  const nxEditorLight* const chosen = annex->GetLight(lightsBefore);
  EXPECT_FLOAT_EQ(30.0f, chosen->radius);
  EXPECT_FLOAT_EQ(1.0f, chosen->r);
  EXPECT_FLOAT_EQ(1.0f, chosen->g);
  EXPECT_FLOAT_EQ(1.0f, chosen->b);
  EXPECT_FLOAT_EQ(p.x, chosen->x);
  EXPECT_FLOAT_EQ(p.y, chosen->y);
  EXPECT_FLOAT_EQ(p.z, chosen->z);
  EXPECT_EQ(std::to_string(lightsBefore + 1), InfoField(*app, kRsInfoLights));
}

// With Snap to grid on, a light goes where a vertex would: on the grid point nearest the press.
TEST_F(nxRoomsmithDialogTest, ALightPlacedWithSnapOnSitsOnTheGrid) {
  app->Run(1);
  nxEditorModel* const annex = OpenEdited(*app, "annex");
  ASSERT_NE(nullptr, annex);
  editorSettings.show_grid = true;
  editorSettings.snap_to_grid = true;
  editorSettings.grid_spacing = 0.25f;
  const int lightsBefore = annex->LightCount();
  app->SetToolMode(nxcmdRsCreateLight, true);
  nxDraftView* const view = DraftViewNumber(*app, 1);
  ASSERT_NE(nullptr, view);
  // A point off the grid.
  int vx = view->Width() / 2 + 7, vy = view->Height() / 2 - 5;
  nxVec3 p = view->ScreenToWorld(vx, vy, 0);
  const auto onGrid = [](const float v) { return std::fabs(v * 4 - std::rint(v * 4)) < 1e-4f; };
  for (int tries = 0; tries < 20 && onGrid(p.x) && onGrid(p.y) && onGrid(p.z); tries++)
    p = view->ScreenToWorld(++vx, ++vy, 0);
  ASSERT_FALSE(onGrid(p.x) && onGrid(p.y) && onGrid(p.z));
  int sx = vx, sy = vy;
  view->LocalToGlobal(sx, sy);
  nxDialogScript script;
  script.steps.push_back([&](nxComponent* modal) {
    if (modal) return false;
    app->system->scfiWindowCallback.MouseEvent(1, true, sx, sy, 0);
    app->system->scfiWindowCallback.MouseEvent(1, false, sx, sy, 0);
    return true;
  });
  script.steps.push_back(KeyIn(*app, "Light Detail ", kScanEnter));
  script.steps.push_back([&](nxComponent* modal) { return !modal; });
  script.Attach(*app);
  app->Run(10);
  ASSERT_TRUE(script.Done());
  ASSERT_EQ(lightsBefore + 1, annex->LightCount());
  const nxEditorLight* const light = annex->GetLight(lightsBefore);
  EXPECT_FLOAT_EQ(std::rint(p.x * 4) / 4, light->x) << p.x;
  EXPECT_FLOAT_EQ(std::rint(p.y * 4) / 4, light->y) << p.y;
  EXPECT_FLOAT_EQ(std::rint(p.z * 4) / 4, light->z) << p.z;

  // Moved by a drag of a few pixels, it moves by whole grid steps and stays on the grid.
  app->beforeFrame = nullptr;
  app->SetToolMode(nxcmdRsMoveLight, true);
  const nxVec2 at = view->WorldToScreen(nxVec3(light->x, light->y, light->z));
  const int lx = int(std::lround(at.x)), ly = int(std::lround(at.y));
  app->script = ViewDrag(view, app->frame + 1, {{lx, ly}, {lx + 9, ly - 13}});
  app->Run(4);
  for (const float v : {light->x, light->y, light->z}) EXPECT_TRUE(onGrid(v)) << v;
  EXPECT_FALSE(light->x == std::rint(p.x * 4) / 4 && light->y == std::rint(p.y * 4) / 4 &&
               light->z == std::rint(p.z * 4) / 4)
      << "the light moved";
}

}  // namespace
