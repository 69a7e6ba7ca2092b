// The editor's model dialogs driven through the window callback: the portal partner, the polygon
// information (from its rubber band), the axis placement and the model manager, answered by
// clicks on their controls.
#include <gtest/gtest.h>

#include <functional>
#include <iterator>
#include <map>
#include <ostream>
#include <string>
#include <vector>

#include "engine/texture.h"
#include "engine/texturelist.h"
#include "engine/world.h"
#include "nxws/button.h"
#include "nxws/inputline.h"
#include "nxws/listbox.h"
#include "nxws/window.h"
#include "roomsmith/app/controls.h"
#include "roomsmith/app/dialogs.h"
#include "roomsmith/app/draftview.h"
#include "roomsmith/app/modeldialogs.h"
#include "roomsmith/model/editordocument.h"
#include "roomsmith/model/editormodel.h"
#include "draft_helpers.h"
#include "roomsmith_helpers.h"
#include "util/nameobject.h"

namespace {

using nxModelDialogTest = nxEditorAppTestOf<>;

// A model of the kind with n triangles side by side in the top view (x from 0 in steps of 1).
nxEditorModel* ModelWithTriangles(nxEditorDocument& document, const int kind,
                                  const char* const name, const int n) {
  // The tests build their model numbers from the order of these calls. The list ids they expect
  // are the document index plus one, and tests that do not select a model count on the last one
  // made here being current.
  nxEditorModel* const model = document.NewModel(kind);
  model->SetName(name);
  // With n = 3 the triangles go in at x 0.25, 1.25 and 2.25, all at z 0.25, so a rubber band
  // around one of these points can pick a single triangle.
  for (int t = 0; t < n; t++) AddTopTriangle(model, t + 0.25f, 0.25f);
  return model;
}

// The modal window's client dialog (null without a modal window).
nxComponent* ModalDialog(nxEditorApp& app) {
  nxComponent* const modal = app.GetModal();
  return modal ? modal->GetChild(kWidClient) : nullptr;
}

// A copy of one list row. The dialog's own items go with the dialog, while these copies can still
// be compared after it has closed.
struct nxListedItem {
  std::string text;
  int id;
  bool marked;
  // EXPECT_EQ on vectors of rows needs this operator. Text, id and mark must all agree, so a
  // renumbered row fails a test just as a renamed one does.
  bool operator==(const nxListedItem& o) const {
    return text == o.text && id == o.id && marked == o.marked;
  }
};

// Found by googletest through the argument's namespace, so a failed comparison prints rows in
// readable form. It has to stay in the same namespace as the struct.
void PrintTo(const nxListedItem& item, std::ostream* os) {
  *os << "{" << item.text << ", " << item.id << ", " << item.marked << "}";
}

// Copies the rows in list order. A null list gives an empty vector, which a test then sees as a
// failed comparison instead of a crash. The component must really be a list box, because the cast
// is unchecked.
std::vector<nxListedItem> ListedItems(nxComponent* const list) {
  std::vector<nxListedItem> items;
  if (!list) return items;
  // The callback captures nothing, so the vector reaches it through the data pointer.
  static_cast<nxListBox*>(list)->ForEachItem(
      [](nxListBoxItem* const item, void* const data) {
        static_cast<std::vector<nxListedItem>*>(data)->push_back(
            {item->GetText() ? item->GetText() : "", item->id, item->mark != 0});
        // False carries the walk on to the next row; ItemWithId returns true to end it at the row
        // it wants.
        return false;
      },
      &items, false);
  return items;
}

// The item of a list with the id (null when none).
nxListBoxItem* ItemWithId(nxComponent* const list, const int id) {
  if (!list) return nullptr;
  // The walk hands back the item at which the callback returned true, or null when it ran through
  // without a match. The const_cast only fits the id to the untyped data pointer: the callback
  // reads it and does not write.
  return static_cast<nxListBox*>(list)->ForEachItem(
      [](nxListBoxItem* const item, void* const data) {
        return item->id == *static_cast<int*>(data);
      },
      const_cast<int*>(&id), false);
}

// Clicks a component of the modal dialog at its centre in a later frame.
void ClickLater(nxScriptedEditor& app, const nxComponent* c, const int frame) {
  // The centre is worked out now, not when the click is played, so the component must already be
  // in place and must not move before that frame.
  int x, y;
  ScreenCentre(c, x, y);
  // Appends to the script already playing. Assigning would drop the steps still waiting, such as
  // an earlier click queued by the same handler.
  for (const nxScriptStep& step : Click(frame, x, y)) app.script.push_back(step);
}

// The button of a dialog with the command (null when none).
nxButton* ButtonWithCommand(nxComponent* const dialog, const int command) {
  // The child count bounds the walk, so each child is visited once at most and the loop does not
  // depend on the sibling chain ending in null.
  nxComponent* c = dialog ? dialog->GetTop() : nullptr;
  for (int n = dialog ? dialog->ChildCount() : 0; n > 0 && c; n--, c = c->next)
    if (nxButton* const b = dynamic_cast<nxButton*>(c))
      if (b->GetCommand() == command) return b;
  return nullptr;
}

// One way of answering the portal dialog: the room clicked, the button that ends the dialog, and
// the target that the first selected polygon must then have.
struct nxPortalPartnerCase {
  const char* partner;  // the room clicked in the second list, or null
  int answer;           // the button clicked
  const char* portal;   // then the first selected polygon's target
};
void PrintTo(const nxPortalPartnerCase& c, std::ostream* os) {
  *os << (c.partner ? c.partner : "<none>") << " " << c.answer;
}

// The second case picks the current sector itself, which is accepted as a target. Cancel after a
// choice, and OK without one, both leave the target empty.
std::vector<nxPortalPartnerCase> PortalPartnerCases() {
  const nxPortalPartnerCase cases[] = {
      {"s1", nxcmdOK, "s1"},
      {"s0", nxcmdOK, "s0"},
      {"s1", nxcmdCancel, ""},
      {nullptr, nxcmdOK, ""},
  };
  return std::vector<nxPortalPartnerCase>(std::begin(cases), std::end(cases));
}

class nxPortalPartnerTest : public nxModelDialogTest,
                            public testing::WithParamInterface<nxPortalPartnerCase> {};

// Selects two of three polygons, opens the dialog by command, notes both lists as first shown and
// answers by clicks. The lists are compared after the run, when the dialog is gone.
TEST_P(nxPortalPartnerTest, PortalPartnerTargetsTheFirstSelectedPolygon) {
  const nxPortalPartnerCase& c = GetParam();
  nxEditorDocument& document = app->document;
  // The order fixes the ids: s1 is 1, t0 is 2, o0 is 3 and s0 is 4. The thing t0 is there to be
  // left out of the room list, which therefore jumps from 1 to 3.
  ModelWithTriangles(document, nxEditorModel::kSector, "s1", 1);
  ModelWithTriangles(document, nxEditorModel::kThing, "t0", 1);
  ModelWithTriangles(document, nxEditorModel::kRoom, "o0", 1);
  nxEditorModel* const s0 = ModelWithTriangles(document, nxEditorModel::kSector, "s0", 3);
  // Polygon 0 stays unselected, so the first selected polygon is not simply the first polygon, and
  // a target set on the wrong one shows up below.
  s0->GetPolygon(1)->selected = 1;
  s0->GetPolygon(2)->selected = 1;
  const std::string second = s0->GetPolygon(1)->GetName();
  const std::string third = s0->GetPolygon(2)->GetName();

  std::vector<nxListedItem> polygons, rooms;
  std::string title;
  app->beforeFrame = [&](const int frame) {
    nxComponent* const dialog = ModalDialog(*app);
    // The handler runs before each frame, but the dialog is to be answered once. A title already
    // noted marks that as done; without this test the clicks would be queued again while the
    // dialog is still up.
    if (!dialog || !title.empty()) return;
    title = app->GetModal()->GetText();
    polygons = ListedItems(dialog->GetChild(0));
    rooms = ListedItems(dialog->GetChild(1));
    // The clicks take consecutive frames. If the dialog is seen in frame 4, the room is clicked in
    // frame 5 and the button in frame 6; without a room the button is clicked in frame 5.
    int next = frame + 1;
    if (c.partner)
      for (const nxListedItem& room : rooms)
        if (room.text == c.partner)
          ClickLater(*app, ItemWithId(dialog->GetChild(1), room.id), next++);
    ClickLater(*app, ButtonWithCommand(dialog, c.answer), next);
  };
  // The command goes out in frame 2, and the run is long enough for the dialog to open, take up to
  // two clicks and close.
  app->script = {CommandStep(2, nxcmdRsPortal)};
  app->Run(8);

  EXPECT_EQ("Portal Design ", title);
  EXPECT_EQ(nullptr, app->GetModal());
  // The selected polygons as their copies are named, all marked; the rooms and sectors by
  // model index, the current one marked.
  const std::vector<nxListedItem> wantPolygons = {{second + "_cp1", 2, true},
                                                  {third + "_cp1", 3, true}};
  // The ids are polygon indexes plus one: polygons 1 and 2 of s0 appear as 2 and 3. The unselected
  // polygon 0 has no row.
  EXPECT_EQ(wantPolygons, polygons);
  const std::vector<nxListedItem> wantRooms = {{"s1", 1, false}, {"o0", 3, false}, {"s0", 4, true}};
  EXPECT_EQ(wantRooms, rooms);
  EXPECT_EQ("", s0->GetPolygon(0)->portal);
  // Just this polygon receives the target. Polygon 2 was selected and listed as well, yet it must
  // stay without one.
  EXPECT_EQ(c.portal, s0->GetPolygon(1)->portal);
  EXPECT_EQ("", s0->GetPolygon(2)->portal);
}

INSTANTIATE_TEST_SUITE_P(Answers, nxPortalPartnerTest, testing::ValuesIn(PortalPartnerCases()));

TEST_F(nxModelDialogTest, PortalPartnerWithoutSelectedPolygonsOnlyPrints) {
  nxEditorModel* const s0 = ModelWithTriangles(app->document, nxEditorModel::kSector, "s0", 2);
  bool modal = false;
  // Remembers a modal window from any frame. Looking only after the run would miss one that had
  // opened and closed again.
  app->beforeFrame = [&](int) { modal = modal || app->GetModal(); };
  app->script = {CommandStep(2, nxcmdRsPortal)};
  // The capture has to start before the run and be collected right after it, since the message
  // printed during the run is the visible result of the command here.
  testing::internal::CaptureStderr();
  app->Run(4);
  const std::string out = testing::internal::GetCapturedStderr();
  EXPECT_FALSE(modal);
  EXPECT_NE(std::string::npos, out.find("No polygons being selected!\n")) << out;
  EXPECT_EQ("", s0->GetPolygon(0)->portal);
}

// The top view: draft window 1.
// A rubber band in a view between two world points of the top view (y 0).
std::vector<nxScriptStep> Band(const nxDraftView* view, const int frame, const float x1,
                               const float z1, const float x2, const float z2) {
  // WorldToScreen gives coordinates local to the view, while the mouse steps take those of the
  // whole window. Both corners therefore go through LocalToGlobal after being cut to whole pixels.
  const nxVec2 a = view->WorldToScreen(nxVec3(x1, 0, z1));
  const nxVec2 b = view->WorldToScreen(nxVec3(x2, 0, z2));
  int ax = int(a.x), ay = int(a.y), bx = int(b.x), by = int(b.y);
  view->LocalToGlobal(ax, ay);
  view->LocalToGlobal(bx, by);
  // Press at the first corner, move to the second, release there, in three frames running. A
  // caller that adds steps of its own must start them at frame + 3 or later.
  return {MouseStep(frame, 1, true, ax, ay), MouseStep(frame + 1, 0, false, bx, by),
          MouseStep(frame + 2, 1, false, bx, by)};
}

// What is typed and clicked in the polygon dialog and what the polygon must look like afterwards.
// The name is expected unchanged when it is refused.
struct nxPolygonBandCase {
  std::string typed;
  bool mirror;       // the check box clicked on
  std::string name;  // then the polygon's name
  std::string portal;
  bool refused;  // with the message box
};
void PrintTo(const nxPolygonBandCase& c, std::ostream* os) { *os << c.typed; }

// A refusal concerns the name alone. In the last case the name stays s0_p1, but the mirror box
// clicked in the same dialog still takes effect and brings the portal s0 with it. Of the 40
// letters typed in the second case, 29 remain.
std::vector<nxPolygonBandCase> PolygonBandCases() {
  const nxPolygonBandCase cases[] = {
      {"floor", true, "floor", "s0", false},
      // The line takes no more than the reader reads back.
      {std::string(40, 'n'), false, std::string(29, 'n'), "", false},
      {"it's", false, "s0_p1", "", true},
      {"(x)", true, "s0_p1", "s0", true},
  };
  return std::vector<nxPolygonBandCase>(std::begin(cases), std::end(cases));
}

class nxPolygonBandTest : public nxModelDialogTest,
                          public testing::WithParamInterface<nxPolygonBandCase> {};

// Draws a band around the only triangle with the information tool, which brings up the dialog. The
// handler types the name, clicks the box if asked and presses OK, and also closes the message box
// that follows a refused name.
TEST_P(nxPolygonBandTest, PolygonInformationFromItsBand) {
  const nxPolygonBandCase& c = GetParam();
  nxEditorModel* const s0 = ModelWithTriangles(app->document, nxEditorModel::kSector, "s0", 1);
  nxEditorPolygon* const polygon = s0->GetPolygon(0);
  ASSERT_STREQ("s0_p1", polygon->GetName());
  app->Run(1);
  app->SetToolMode(nxcmdRsPolygonInfo, true);
  nxDraftView* const view = DraftViewNumber(*app, 1);
  ASSERT_NE(nullptr, view);

  std::string shownName, box;
  int dialogs = 0;
  // The dialog already answered. It is used for comparing addresses only.
  const nxComponent* seen = nullptr;
  app->beforeFrame = [&](const int frame) {
    nxComponent* const modal = app->GetModal();
    if (!modal) return;
    nxComponent* const dialog = modal->GetChild(kWidClient);
    // Two kinds of window can be up, told apart by title. Whatever is not the polygon dialog is
    // taken for the message box: its text is kept and it is closed at once.
    if (std::string(modal->GetText()) != "Edit polygon info.") {
      box = ModalTexts(modal);
      app->Dismiss(nxcmdOK);
      return;
    }
    // The dialog stays up while its clicks are waiting. Without this test the next frame would
    // type again, queue the clicks again and raise the count that must end at 1.
    if (modal == seen) return;
    seen = modal;
    dialogs++;
    nxComponent* const name = dialog->GetChild(kDialogControlId);
    shownName = name->GetText();
    name->SetText(c.typed.c_str());
    int next = frame + 1;
    if (c.mirror) ClickLater(*app, dialog->GetChild(kDialogControlId + 1), next++);
    ClickLater(*app, ButtonWithCommand(dialog, nxcmdOK), next);
  };
  // The band runs from (-0.2, 0.7) to (0.7, -0.2) in x and z, around the point (0.25, 0.25) at
  // which the triangle was added.
  app->script = Band(view, app->frame + 1, -0.2f, 0.7f, 0.7f, -0.2f);
  app->Run(10);

  EXPECT_EQ(1, dialogs);
  EXPECT_EQ("s0_p1", shownName);
  EXPECT_EQ(c.name, polygon->GetName());
  EXPECT_EQ(c.mirror, polygon->mirror != 0);
  EXPECT_EQ(c.portal, polygon->portal);
  EXPECT_EQ(c.refused, box.find("Not valid polygon name") != std::string::npos) << box;
}

INSTANTIATE_TEST_SUITE_P(Typed, nxPolygonBandTest, testing::ValuesIn(PolygonBandCases()));

TEST_F(nxModelDialogTest, PolygonInformationListsAndSetsTheTexture) {
  nxTextureList* const textures = app->world->GetTextures();
  // The list leaves out the first nine textures. With fewer than nine, the row count expected
  // below, the texture count less nine, would be wrong.
  ASSERT_GE(textures->GetCount(), 9);
  nxEditorModel* const s0 = ModelWithTriangles(app->document, nxEditorModel::kSector, "s0", 1);
  nxEditorPolygon* const polygon = s0->GetPolygon(0);
  // Two more textures after the windowing system's own; the polygon has the first.
  for (const char* const name : {"stone", "wood"}) {
    nxTextureHandle* const handle = textures->NewTexture(nullptr);
    nxNameObject::AddName(handle, name);
  }
  // The two new textures are the last, so stone is at count - 2 and wood right after it. With 11
  // textures in all they are at 9 and 10, and their row ids, index plus one, are 10 and 11.
  const int stone = textures->GetCount() - 2;
  polygon->texture = textures->Get(stone);

  std::vector<nxListedItem> items;
  std::string selected;
  // The label of the list shows whole, in its own font, left of the list.
  bool labelWhole = false;
  app->beforeFrame = [&](const int frame) {
    nxComponent* const dialog = ModalDialog(*app);
    // Rows already noted mean that the dialog has been answered, so the clicks are queued once.
    if (!dialog || !items.empty()) return;
    nxComponent* const list = dialog->GetChild(kDialogControlId + 3);
    nxComponent* c = dialog->GetTop();
    for (int n = dialog->ChildCount(); n > 0 && c; n--, c = c->next)
      if (c->GetText() && std::string(c->GetText()) == "Texture name")
        labelWhole =
            c->Width() >= c->TextWidth("Texture name") && c->bound.xmax <= list->bound.xmin;
    items = ListedItems(list);
    // The list's selection is asked for by a command sent through the dialog, whose answer carries
    // the item as a pointer. It is null without a selection, hence the check before the text is
    // read.
    const nxListBoxItem* const first =
        nxInfoPtr<nxListBoxItem>(dialog->SendCommand(list, nxcmdListFirstSelected));
    selected = first && first->GetText() ? first->GetText() : "<none>";
    // The id of wood: its index is stone + 1, and ids are one higher than indexes.
    ClickLater(*app, ItemWithId(list, stone + 2), frame + 1);
    ClickLater(*app, ButtonWithCommand(dialog, nxcmdOK), frame + 2);
  };
  app->Run(1);
  app->SetToolMode(nxcmdRsPolygonInfo, true);
  app->script = Band(DraftViewNumber(*app, 1), app->frame + 1, -0.2f, 0.7f, 0.7f, -0.2f);
  app->Run(10);

  // Only the textures from the tenth on; all but the polygon's own marked.
  ASSERT_EQ(size_t(textures->GetCount() - 9), items.size());
  // The polygon's own texture is the unmarked row and also the selected one, so mark and selection
  // say different things in this list.
  EXPECT_EQ((nxListedItem{"stone", stone + 1, false}), items[items.size() - 2]);
  EXPECT_EQ((nxListedItem{"wood", stone + 2, true}), items.back());
  EXPECT_EQ("stone", selected);
  // The choice reaches the polygon as the texture object at that index, not as a name.
  EXPECT_EQ(textures->Get(stone + 1), polygon->texture);
  EXPECT_TRUE(labelWhole);
}

// Plays one action every other frame once a modal window is up, each given the modal window
// and the frame (an action's clicks go into the next frame, so the one after sees their effect).
void PlayActions(nxScriptedEditor& app,
                 std::vector<std::function<void(nxComponent* modal, int frame)>> actions) {
  int start = -1;
  size_t next = 0;
  // The handler owns copies of the action list and both counters, so they outlive this call;
  // mutable lets it advance them. What the actions themselves capture by reference must live until
  // the run is over.
  app.beforeFrame = [&app, actions, start, next](const int frame) mutable {
    nxComponent* const modal = app.GetModal();
    if (!modal || next >= actions.size()) return;
    if (start < 0) start = frame;
    // Frames are counted from the first one with a modal window, also after another window has
    // taken its place. If that is frame 4, actions play in 4, 6 and 8, and the clicks they queue
    // in 5 and 7. With no modal window up, the next action waits.
    if ((frame - start) % 2 == 0) actions[next++](modal, frame);
  };
}

// Unlike ModalDialog this takes the modal window as given, so it must not be null. PlayActions
// calls its actions only with one that is up.
nxComponent* Client(nxComponent* const modal) { return modal->GetChild(kWidClient); }

// The radio button of a kind has the kind's number as its offset from the first control id. Offset
// 0 is the list, so this holds for kinds 1 to 4.
bool Checked(nxComponent* const manager, const int kind) {
  return static_cast<nxRadioButton*>(manager->GetChild(kDialogControlId + kind))->IsChecked();
}

std::string SelectedText(nxComponent* const dialog, nxComponent* const list) {
  const nxListBoxItem* const item =
      nxInfoPtr<nxListBoxItem>(dialog->SendCommand(list, nxcmdListFirstSelected));
  return item && item->GetText() ? item->GetText() : "<none>";
}

// Opens the manager on a thing, switches the list to kind 4 and creates a model there. The actions
// alternate between looking at the lists and queuing the click that changes them.
TEST_F(nxModelDialogTest, ModelManagerListsTheCurrentKindAndCreatesInTheListedOne) {
  nxEditorDocument& document = app->document;
  // The kinds are mixed so that the ids in a filtered list have gaps: o0 is 1, t0 is 2, man is 3,
  // t1 is 4 and s0 is 5.
  for (const auto& m : std::vector<std::pair<int, const char*>>{
           {1, "o0"}, {3, "t0"}, {4, "man"}, {3, "t1"}, {2, "s0"}})
    ModelWithTriangles(document, m.first, m.second, 1);
  // Index 3 is t1, of kind 3. The manager should therefore open with that radio button checked and
  // t1 marked and selected.
  document.SelectModel(3);

  std::vector<bool> radios;
  std::vector<nxListedItem> things, sprites, afterCreate;
  std::string selectedThing, selectedSprite, title;
  PlayActions(*app, {[&](nxComponent* modal, int frame) {
                       title = modal->GetText();
                       nxComponent* const manager = Client(modal);
                       for (int kind = 1; kind <= 4; kind++)
                         radios.push_back(Checked(manager, kind));
                       things = ListedItems(manager->GetChild(kDialogControlId));
                       selectedThing = SelectedText(manager, manager->GetChild(kDialogControlId));
                       // Switches the list to kind 4. The next action, two frames later, reads the
                       // rows that this click brings up.
                       ClickLater(*app, manager->GetChild(kDialogControlId + 4), frame + 1);
                     },
                     [&](nxComponent* modal, int frame) {
                       nxComponent* const manager = Client(modal);
                       sprites = ListedItems(manager->GetChild(kDialogControlId));
                       ClickLater(*app, ButtonWithCommand(manager, nxcmdRsManagerCreate),
                                  frame + 1);
                     },
                     // The new model's texture: cancelled.
                     [&](nxComponent*, int) { app->Dismiss(nxcmdCancel); },
                     [&](nxComponent* modal, int frame) {
                       nxComponent* const manager = Client(modal);
                       afterCreate = ListedItems(manager->GetChild(kDialogControlId));
                       selectedSprite = SelectedText(manager, manager->GetChild(kDialogControlId));
                       ClickLater(*app, ButtonWithCommand(manager, nxcmdCancel), frame + 1);
                     }});
  app->script = {CommandStep(2, nxcmdRsModelManager)};
  app->Run(14);

  EXPECT_EQ("Model manager", title);
  EXPECT_EQ(nullptr, app->GetModal());
  EXPECT_EQ((std::vector<bool>{false, false, true, false}), radios);
  EXPECT_EQ((std::vector<nxListedItem>{{"t0", 2, false}, {"t1", 4, true}}), things);
  EXPECT_EQ("t1", selectedThing);
  EXPECT_EQ((std::vector<nxListedItem>{{"man", 3, false}}), sprites);
  // Five models were made above and the sixth came from Create. Cancelling the choice of its
  // texture does not take the model back.
  ASSERT_EQ(6, document.ModelCount());
  const std::string created = document.GetModel(5)->GetName();
  // The kind comes from the list shown when Create was clicked, not from the model that was
  // current when the manager opened.
  EXPECT_EQ(nxEditorModel::kSprite, document.GetModel(5)->GetKind());
  EXPECT_EQ((std::vector<nxListedItem>{{"man", 3, false}, {created, 6, true}}), afterCreate);
  EXPECT_EQ(created, selectedSprite);
}

// Properties renames the selected model (its own dialog, the model's name in it) and the
// list shows the new name.
TEST_F(nxModelDialogTest, ModelManagerPropertiesRenamesTheSelectedModel) {
  nxEditorDocument& document = app->document;
  ModelWithTriangles(document, nxEditorModel::kThing, "t0", 1);
  ModelWithTriangles(document, nxEditorModel::kThing, "crate", 1);
  document.SelectModel(1);
  std::string title, shown;
  std::vector<nxListedItem> after;
  // Three windows in turn: the manager, the properties dialog over it, then the manager again. The
  // list is read only in the last step, so the new name must have reached it without reopening.
  PlayActions(*app, {[&](nxComponent* modal, int frame) {
                       ClickLater(*app, ButtonWithCommand(Client(modal), nxcmdRsManagerProperties),
                                  frame + 1);
                     },
                     [&](nxComponent* modal, int frame) {
                       title = modal->GetText();
                       // The same control id is the name line in this dialog and the list in the
                       // manager, so it matters which window is up when it is looked up.
                       nxComponent* const name = Client(modal)->GetChild(kDialogControlId);
                       shown = name->GetText();
                       name->SetText("barrel");
                       ClickLater(*app, ButtonWithCommand(Client(modal), nxcmdOK), frame + 1);
                     },
                     [&](nxComponent* modal, int frame) {
                       nxComponent* const manager = Client(modal);
                       after = ListedItems(manager->GetChild(kDialogControlId));
                       ClickLater(*app, ButtonWithCommand(manager, nxcmdCancel), frame + 1);
                     }});
  app->script = {CommandStep(2, nxcmdRsModelManager)};
  app->Run(12);
  EXPECT_EQ(nullptr, app->GetModal());
  EXPECT_EQ("Model properties", title);
  EXPECT_EQ("crate", shown);
  EXPECT_STREQ("barrel", document.GetModel(1)->GetName());
  // The renamed model keeps its place and id 2 and stays the current one.
  EXPECT_EQ((std::vector<nxListedItem>{{"t0", 1, false}, {"barrel", 2, true}}), after);
}

// The column of buttons sized to the skin's font still fits the window: Cancel is there to be
// clicked and ends the dialog.
TEST_F(nxModelDialogTest, ModelManagerShowsEveryButtonAndCancelEndsIt) {
  std::vector<std::string> outside;
  bool cancelSeen = false;
  PlayActions(*app, {[&](nxComponent* modal, int frame) {
    nxComponent* const manager = Client(modal);
    nxComponent* c = manager->GetTop();
    for (int n = manager->ChildCount(); n > 0; n--, c = c->next) {
      // Cuts the client area down to the part it shares with the child. If the result differs from
      // the child's own rectangle, some of the child lies outside; the text of that child is noted
      // to name it in the failure.
      nxIntRect inside(0, 0, manager->Width(), manager->Height());
      inside.Intersect(c->bound);
      if (inside != c->bound) outside.push_back(c->GetText() ? c->GetText() : "?");
    }
    nxButton* const cancel = ButtonWithCommand(manager, nxcmdCancel);
    cancelSeen = cancel != nullptr;
    if (cancel) ClickLater(*app, cancel, frame + 1);
  }});
  app->script = {CommandStep(app->frame + 2, nxcmdRsModelManager)};
  app->Run(6);
  EXPECT_TRUE(cancelSeen);
  // The message is evaluated only when the expectation fails, which means that the vector has an
  // element for front() to return.
  EXPECT_TRUE(outside.empty()) << outside.front();
  EXPECT_EQ(nullptr, app->GetModal()) << "Cancel ended the dialog";
}

TEST_F(nxModelDialogTest, ModelManagerSelectsAndDeletes) {
  nxEditorDocument& document = app->document;
  ModelWithTriangles(document, nxEditorModel::kRoom, "o0", 1);
  ModelWithTriangles(document, nxEditorModel::kRoom, "o1", 1);
  int fits = 0;
  // Counts the requests to fit the views and returns false for each event. The count runs through
  // the whole test, so the later expectations are totals.
  app->intercept = [&fits](const nxInputEvent& e) {
    if (e.Type == kEvBroadcast && e.code == nxcmdRsFit) fits++;
    return false;
  };

  // A double click on a model, or Select after a click on it: the model becomes current, the
  // views fit it and the dialog ends.
  PlayActions(*app, {[&](nxComponent* modal, int frame) {
    const nxComponent* const item = ItemWithId(Client(modal)->GetChild(kDialogControlId), 2);
    int x, y;
    ScreenCentre(item, x, y);
    // Both clicks start in the same frame, which makes them a double click on the row with id 2,
    // that is the model at index 1.
    for (const nxScriptStep& step : Steps({Click(frame + 1, x, y), Click(frame + 1, x, y)}))
      app->script.push_back(step);
  }});
  // Starts from the other model, so that index 1 afterwards can only come from the double click.
  document.SelectModel(0);
  app->script = {CommandStep(app->frame + 2, nxcmdRsModelManager)};
  app->Run(6);
  EXPECT_EQ(nullptr, app->GetModal());
  EXPECT_EQ(1, document.GetCurrentModelIndex());
  EXPECT_EQ(1, fits);

  // Replaces the handler of the first part with a fresh one whose counters start over. The actions
  // wait until the manager is opened again.
  PlayActions(*app, {[&](nxComponent* modal, int frame) {
                       nxComponent* const manager = Client(modal);
                       ClickLater(*app, ItemWithId(manager->GetChild(kDialogControlId), 1),
                                  frame + 1);
                     },
                     [&](nxComponent* modal, int frame) {
                       // In the manager the Select button carries nxcmdOK, so the row clicked by
                       // the action before becomes the current model.
                       ClickLater(*app, ButtonWithCommand(Client(modal), nxcmdOK), frame + 1);
                     }});
  app->script = {CommandStep(app->frame + 2, nxcmdRsModelManager)};
  app->Run(8);
  EXPECT_EQ(nullptr, app->GetModal());
  EXPECT_EQ(0, document.GetCurrentModelIndex());
  EXPECT_EQ(2, fits);

  // Delete both after the warning; the empty list disables Select, Properties and Delete, and
  // Select then does nothing.
  std::vector<std::string> warnings;
  std::vector<bool> disabled;
  std::vector<nxListedItem> left;
  // Kept as named functions because the pair is played twice, once for each model. Each removal
  // needs its own confirmation, two frames after the click on Delete.
  const auto remove = [&](nxComponent* modal, int frame) {
    ClickLater(*app, ButtonWithCommand(Client(modal), nxcmdRsManagerDelete), frame + 1);
  };
  const auto confirm = [&](nxComponent* modal, int) {
    warnings.push_back(ModalTexts(modal));
    app->Dismiss(nxcmdOK);
  };
  PlayActions(*app, {remove, confirm, remove, confirm,
                     [&](nxComponent* modal, int frame) {
                       nxComponent* const manager = Client(modal);
                       left = ListedItems(manager->GetChild(kDialogControlId));
                       // The cast gives nxcmdOK the same type as the other commands, which a
                       // braced list in a range for requires.
                       for (const int command : {int(nxcmdOK), nxcmdRsManagerProperties,
                                                 nxcmdRsManagerDelete, nxcmdRsManagerCreate})
                         disabled.push_back(
                             ButtonWithCommand(manager, command)->GetState(NXS_DISABLED) != 0);
                       // Clicks Select while it is disabled. The last action then still has to
                       // find the manager up to press Cancel.
                       ClickLater(*app, ButtonWithCommand(manager, nxcmdOK), frame + 1);
                     },
                     [&](nxComponent* modal, int frame) {
                       ClickLater(*app, ButtonWithCommand(Client(modal), nxcmdCancel), frame + 1);
                     }});
  app->script = {CommandStep(app->frame + 2, nxcmdRsModelManager)};
  app->Run(16);
  EXPECT_EQ(nullptr, app->GetModal());
  EXPECT_EQ(0, document.ModelCount());
  ASSERT_EQ(2u, warnings.size());
  EXPECT_NE(std::string::npos, warnings[0].find("Are you sure you want to\ndelete selected model?"))
      << warnings[0];
  EXPECT_EQ(std::vector<nxListedItem>(), left);
  // In the order of the commands above: Select, Properties and Delete are disabled, while Create
  // stays usable with an empty document.
  EXPECT_EQ((std::vector<bool>{true, true, true, false}), disabled);
  // Still the two from before: neither the deletions nor the click on the disabled Select has
  // asked for a fit.
  EXPECT_EQ(2, fits);
}

// One answer to the axis dialog with the point typed, and the state that must follow: the tool
// mode, the change notices, the stored placement and whether the modification centre is shown.
struct nxAxisDialogCase {
  int answer;
  const char* typed;  // the user point
  int mode;           // the tool mode after it
  int notices;
  nxAxisPlacement placement;
  bool modCenter;
  // What the message box says of a point refused (the dialog is then cancelled); null when the
  // point is taken.
  const char* refusal = nullptr;
};
void PrintTo(const nxAxisDialogCase& c, std::ostream* os) { *os << c.answer << " " << c.typed; }

// Each case makes the same clicks on the controls and differs in the point and the button. Cancel
// and a refused point both leave the default placement and send no notice.
std::vector<nxAxisDialogCase> AxisDialogCases() {
  nxAxisPlacement chosen;
  chosen.location_2d = 4;
  chosen.location_3d = 3;
  chosen.selection_only = true;
  chosen.user_point[0] = 1;
  chosen.user_point[1] = 2.5f;
  chosen.user_point[2] = -3;
  // Define stores the same choices as OK, except that the 2D location becomes 0 although a button
  // for another one was clicked.
  nxAxisPlacement defined = chosen;
  defined.location_2d = 0;
  // A point that is not three numbers within reach is refused; the dialog stays until it is
  // cancelled, and nothing changes.
  const nxAxisPlacement none;
  const nxAxisDialogCase cases[] = {
      {nxcmdCancel, "1, 2.5, -3", nxcmdRsInsertVertex, 0, nxAxisPlacement(), false},
      {nxcmdOK, "1, 2.5, -3", nxcmdRsInsertVertex, 1, chosen, false},
      {nxcmdOK, "7, nan, 1", nxcmdRsInsertVertex, 0, none, false, "of 'User-Defined y'"},
      {nxcmdOK, "7, x, 1", nxcmdRsInsertVertex, 0, none, false, "of 'User-Defined y'"},
      {nxcmdOK, "1e38, 0, 0", nxcmdRsInsertVertex, 0, none, false,
       "of 'User-Defined x' is not\na number from -100000 to 100000"},
      {nxcmdRsAxisDefine, "1, 2", nxcmdRsInsertVertex, 0, none, false, "three\ncoordinates"},
      {nxcmdRsAxisDefine, "1, 2.5, -3", nxcmdRsAxis, 1, defined, true},
  };
  return std::vector<nxAxisDialogCase>(std::begin(cases), std::end(cases));
}

class nxAxisDialogTest : public nxModelDialogTest,
                         public testing::WithParamInterface<nxAxisDialogCase> {};

TEST_P(nxAxisDialogTest, AxisDialogAnswers) {
  const nxAxisDialogCase& c = GetParam();
  // This setting outlives a single test. It is set here to a known value, so that true afterwards
  // must come from the dialog, and the last line of the test puts all settings back.
  editorSettings.show_mod_center = false;
  int notices = 0;
  app->intercept = [&notices](const nxInputEvent& e) {
    if (e.Type == kEvBroadcast && e.code == nxcmdRsModelChanged) notices++;
    return false;
  };
  std::string title, shownPoint, refusal, stayed;
  std::vector<bool> checked;
  // The last two actions are for a refused point: close the message box, then cancel the dialog
  // that stayed. When the answer ends the dialog there is no modal window left, so they do not
  // play and refusal stays empty.
  PlayActions(
      *app,
      {[&](nxComponent* modal, int frame) {
         title = modal->GetText();
         nxComponent* const dialog = Client(modal);
         for (int i = 0; i <= 14; i++)
           if (i != 10)
             checked.push_back(
                 static_cast<nxRadioButton*>(dialog->GetChild(kDialogControlId + i))->IsChecked());
         // Control 10 is the input line for the point, which is why the loop over the radio
         // buttons and the check box skips it.
         nxComponent* const point = dialog->GetChild(kDialogControlId + 10);
         shownPoint = point->GetText();
         // "~Left", "~Far", "Consider only ~selection" and a typed point.
         point->SetText(c.typed);
         ClickLater(*app, dialog->GetChild(kDialogControlId + 3), frame + 1);
         // The last of the controls 11 to 14, which set the 3D location counted from 0: control 14
         // gives 14 - 11 = 3, the value in the expected placement.
         ClickLater(*app, dialog->GetChild(kDialogControlId + 14), frame + 1);
         ClickLater(*app, dialog->GetChild(kDialogControlId + 15), frame + 1);
       },
       [&](nxComponent* modal, int frame) {
         ClickLater(*app, ButtonWithCommand(Client(modal), c.answer), frame + 1);
       },
       [&](nxComponent* modal, int) {
         refusal = ModalTexts(modal);
         app->Dismiss(nxcmdOK);
       },
       [&](nxComponent* modal, int frame) {
         stayed = modal->GetText() ? modal->GetText() : "";
         ClickLater(*app, ButtonWithCommand(Client(modal), nxcmdCancel), frame + 1);
       }});
  app->script = {CommandStep(2, nxcmdRsAxis)};
  app->Run(12);
  if (c.refusal) {
    EXPECT_NE(std::string::npos, refusal.find(c.refusal)) << refusal;
    // The title seen after the message box must be the one seen at the start, so it is the axis
    // dialog that is still there.
    EXPECT_EQ(title, stayed) << "the dialog stays after the refusal";
  } else {
    EXPECT_EQ("", refusal);
  }

  EXPECT_EQ("Select modification axis location", title);
  EXPECT_EQ(nullptr, app->GetModal());
  // The default placement: the centre of the box, in the view plane.
  std::vector<bool> defaults(14, false);
  // Skipping control 10 shifts the later entries down by one: entry 4 is control 4, but entry 10
  // is control 11.
  defaults[4] = defaults[10] = true;
  EXPECT_EQ(defaults, checked);
  EXPECT_EQ("0, 0, 0", shownPoint);
  // Only Define with a valid point moves on to the axis mode; the other answers keep the mode the
  // tool was in.
  EXPECT_EQ(c.mode, app->tool_mode());
  EXPECT_EQ(c.notices, notices);
  const nxAxisPlacement& p = app->axis_placement;
  EXPECT_EQ(c.placement.location_2d, p.location_2d);
  EXPECT_EQ(c.placement.location_3d, p.location_3d);
  EXPECT_EQ(c.placement.selection_only, p.selection_only);
  // Exact comparison works because 1, 2.5 and -3 have exact float values. A refused point must
  // leave all three coordinates as they were, including those that could be read.
  for (int k = 0; k < 3; k++) EXPECT_EQ(c.placement.user_point[k], p.user_point[k]) << k;
  EXPECT_EQ(c.modCenter, editorSettings.show_mod_center);
  editorSettings = nxEditorSettings();
}

INSTANTIATE_TEST_SUITE_P(Answers, nxAxisDialogTest, testing::ValuesIn(AxisDialogCases()));

// Reaches the axis dialog by two right clicks, first on the modify button, which brings up its
// pad, then on the 2D scale button in the pad. Define there must leave the same mode as when the
// dialog is opened by command.
TEST_F(nxModelDialogTest, AxisDefineFromTheModifyPadChoosesTheAxisMode) {
  app->Run(1);
  nxButton* const modify = ToolButton(*app, kRsIdToolBox, nxcmdRsModifyGroup);
  ASSERT_NE(nullptr, modify);
  int x, y;
  ScreenCentre(modify, x, y);
  std::vector<std::string> titles;
  PlayActions(*app, {[&](nxComponent* pad, int frame) {
                       titles.push_back(pad->GetText() ? pad->GetText() : "<pad>");
                       int sx, sy;
                       // The pad's buttons are its direct children with their command as id, so
                       // this lookup does not go through the client dialog.
                       ScreenCentre(pad->GetChild(nxcmdRsScale2D), sx, sy);
                       for (const nxScriptStep& step : RightClick(frame + 1, sx, sy))
                         app->script.push_back(step);
                     },
                     [&](nxComponent* modal, int frame) {
                       titles.push_back(modal->GetText());
                       ClickLater(*app, ButtonWithCommand(Client(modal), nxcmdRsAxisDefine),
                                  frame + 1);
                     }});
  app->script = RightClick(app->frame + 2, x, y);
  app->Run(10);
  // The order of the titles shows that the pad came up first and the dialog after it, each handled
  // by its own action.
  EXPECT_EQ((std::vector<std::string>{"<pad>", "Select modification axis location"}), titles);
  EXPECT_EQ(nullptr, app->GetModal());
  EXPECT_EQ(nxcmdRsAxis, app->tool_mode());
  // The axis mode is also remembered as the last one chosen from the modify group, not only as the
  // current mode.
  EXPECT_EQ(nxcmdRsAxis, app->last_modify_mode());
  EXPECT_EQ(0, app->axis_placement.location_2d);
}

}  // namespace
