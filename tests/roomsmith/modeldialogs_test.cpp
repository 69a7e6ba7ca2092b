// The editor's model dialogs driven through the window callback: the portal partner, the polygon
// information (from its rubber band), the axis placement and the model manager, answered by
// clicks on their controls.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "nxws/button.h"
#include "nxws/listbox.h"
#include "nxws/window.h"
#include "roomsmith/app/modeldialogs.h"
#include "roomsmith/model/editordocument.h"
#include "roomsmith/model/editormodel.h"
#include "roomsmith_helpers.h"

namespace {

class nxModelDialogTest : public nxRoomsmithTest {};

// A model of the kind with n triangles side by side in the top view (x from 0 in steps of 1).
nxEditorModel* ModelWithTriangles(nxEditorDocument& document, const int kind,
                                  const char* const name, const int n) {
  nxEditorModel* const model = document.NewModel(kind);
  model->SetName(name);
  for (int t = 0; t < n; t++) {
    nxEditorPolygon* const polygon = new nxEditorPolygon(model);
    const float corners[3][2] = {{t + 0.0f, 0}, {t + 0.5f, 0}, {t + 0.25f, 0.5f}};
    for (const auto& c : corners) {
      nxEditorVertex v;
      v.x = c[0];
      v.z = c[1];
      int index = -1;
      model->AddVertex(v, &index);
      polygon->AddIndex(index);
    }
    int index = -1;
    model->AddPolygon(polygon, &index);
  }
  return model;
}

// The modal window's client dialog (null without a modal window).
nxComponent* ModalDialog(nxEditorApp& app) {
  nxComponent* const modal = app.GetModal();
  return modal ? modal->GetChild(NXWID_CLIENT) : nullptr;
}

struct nxListedItem {
  std::string text;
  int id;
  bool marked;
  bool operator==(const nxListedItem& o) const {
    return text == o.text && id == o.id && marked == o.marked;
  }
};

void PrintTo(const nxListedItem& item, std::ostream* os) {
  *os << "{" << item.text << ", " << item.id << ", " << item.marked << "}";
}

std::vector<nxListedItem> ListedItems(nxComponent* const list) {
  std::vector<nxListedItem> items;
  if (!list) return items;
  static_cast<nxListBox*>(list)->ForEachItem(
      [](nxListBoxItem* const item, void* const data) {
        static_cast<std::vector<nxListedItem>*>(data)->push_back(
            {item->GetText() ? item->GetText() : "", item->id, item->mark != 0});
        return false;
      },
      &items, false);
  return items;
}

// The item of a list with the id (null when none).
nxListBoxItem* ItemWithId(nxComponent* const list, const int id) {
  if (!list) return nullptr;
  return static_cast<nxListBox*>(list)->ForEachItem(
      [](nxListBoxItem* const item, void* const data) {
        return item->id == *static_cast<int*>(data);
      },
      const_cast<int*>(&id), false);
}

// Clicks a component of the modal dialog at its centre in a later frame.
void ClickLater(nxScriptedEditor& app, const nxComponent* c, const int frame) {
  int x, y;
  ScreenCentre(c, x, y);
  for (const nxScriptStep& step : Click(frame, x, y)) app.script.push_back(step);
}

// The button of a dialog with the command (null when none).
nxButton* ButtonWithCommand(nxComponent* const dialog, const int command) {
  nxComponent* c = dialog ? dialog->GetTop() : nullptr;
  for (int n = dialog ? dialog->ChildCount() : 0; n > 0 && c; n--, c = c->next)
    if (nxButton* const b = dynamic_cast<nxButton*>(c))
      if (b->GetCommand() == command) return b;
  return nullptr;
}

TEST_F(nxModelDialogTest, PortalPartnerTargetsTheFirstSelectedPolygon) {
  struct Case {
    const char* partner;  // the room clicked in the second list, or null
    int answer;           // the button clicked
    const char* portal;   // then the first selected polygon's target
  };
  const Case cases[] = {
      {"s1", nxcmdOK, " s1  "},
      {"s0", nxcmdOK, " s0  "},
      {"s1", nxcmdCancel, ""},
      {nullptr, nxcmdOK, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.partner ? c.partner : "<none>") + " " + std::to_string(c.answer));
    nxScriptedEditor app;
    ASSERT_TRUE(app.Initialize());
    nxEditorDocument& document = app.document;
    ModelWithTriangles(document, nxEditorModel::kSector, "s1", 1);
    ModelWithTriangles(document, nxEditorModel::kThing, "t0", 1);
    ModelWithTriangles(document, nxEditorModel::kRoom, "o0", 1);
    nxEditorModel* const s0 = ModelWithTriangles(document, nxEditorModel::kSector, "s0", 3);
    s0->GetPolygon(1)->selected = 1;
    s0->GetPolygon(2)->selected = 1;
    const std::string second = s0->GetPolygon(1)->GetName();
    const std::string third = s0->GetPolygon(2)->GetName();

    std::vector<nxListedItem> polygons, rooms;
    std::string title;
    app.beforeFrame = [&](const int frame) {
      nxComponent* const dialog = ModalDialog(app);
      if (!dialog || !title.empty()) return;
      title = app.GetModal()->GetText();
      polygons = ListedItems(dialog->GetChild(0));
      rooms = ListedItems(dialog->GetChild(1));
      int next = frame + 1;
      if (c.partner)
        for (const nxListedItem& room : rooms)
          if (room.text == c.partner)
            ClickLater(app, ItemWithId(dialog->GetChild(1), room.id), next++);
      ClickLater(app, ButtonWithCommand(dialog, c.answer), next);
    };
    app.script = {CommandStep(2, nxcmdRsPortal)};
    app.Run(8);

    EXPECT_EQ("Portal Design ", title);
    EXPECT_EQ(nullptr, app.GetModal());
    // The selected polygons as their copies are named, all marked; the rooms and sectors by
    // model index, the current one marked.
    const std::vector<nxListedItem> wantPolygons = {{second + "_cp1", 2, true},
                                                    {third + "_cp1", 3, true}};
    EXPECT_EQ(wantPolygons, polygons);
    const std::vector<nxListedItem> wantRooms = {
        {"s1", 1, false}, {"o0", 3, false}, {"s0", 4, true}};
    EXPECT_EQ(wantRooms, rooms);
    EXPECT_EQ("", s0->GetPolygon(0)->portal);
    EXPECT_EQ(c.portal, s0->GetPolygon(1)->portal);
    EXPECT_EQ("", s0->GetPolygon(2)->portal);
  }
}

TEST_F(nxModelDialogTest, PortalPartnerWithoutSelectedPolygonsOnlyPrints) {
  nxScriptedEditor app;
  ASSERT_TRUE(app.Initialize());
  nxEditorModel* const s0 = ModelWithTriangles(app.document, nxEditorModel::kSector, "s0", 2);
  bool modal = false;
  app.beforeFrame = [&](int) { modal = modal || app.GetModal(); };
  app.script = {CommandStep(2, nxcmdRsPortal)};
  testing::internal::CaptureStdout();
  app.Run(4);
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_FALSE(modal);
  EXPECT_NE(std::string::npos, out.find("No polygons being selected!\n")) << out;
  EXPECT_EQ("", s0->GetPolygon(0)->portal);
}

}  // namespace
