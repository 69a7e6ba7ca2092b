// The commands that act on the current model, and the document's notices.
#include <cstdio>
#include <set>
#include <string>
#include <vector>

#include "nxws/messagebox.h"
#include "roomsmith/app/editorapp.h"
#include "system/system.h"

// Two separate effects: the change is announced first, then the counts in the info fields are read
// again from the current model. The commands below that cannot alter a count, such as SelectAll,
// call NotifyModelChanged alone.
void nxEditorApp::ModelChanged() {
  NotifyModelChanged();
  UpdateModelInfo();
}

void nxEditorApp::ImportFinished() {
  // The fit command goes straight into HandleEvent instead of being posted, so it has been handled
  // by the time show_inactive is turned on.
  nxInputEvent fit(SystemGetTime(), kEvBroadcast, nxcmdRsFit, 0);
  HandleEvent(fit);
  editorSettings.show_inactive = true;
}

void nxEditorApp::UpdateModelInfo() {
  const nxEditorModel* const model = document.GetCurrentModel();
  if (!model) {
    // No model (a new world, the last one deleted): no counts of one that is gone.
    for (const int field :
         {kRsInfoVertices, kRsInfoPolygons, kRsInfoLights, kRsInfoTextures, kRsInfoFrames})
      SetInfoText(field, "");
    return;
  }
  SetInfoInt(kRsInfoVertices, model->VertexCount(0));
  SetInfoInt(kRsInfoPolygons, model->PolygonCount());
  SetInfoInt(kRsInfoLights, model->LightCount());
  // The textures the model's polygons wear, each counted once.
  std::set<const void*> textures;
  // The set holds texture addresses, so two texture objects with the same name count as two.
  // Polygons without a texture add nothing.
  for (int i = 0; i < model->PolygonCount(); i++)
    if (model->GetPolygon(i)->texture) textures.insert(model->GetPolygon(i)->texture);
  SetInfoInt(kRsInfoTextures, int32_t(textures.size()));
  char frames[32];
  // Frames are numbered from 0 inside the model and from 1 on screen: frame 0 of 3 reads "1/3".
  std::snprintf(frames, sizeof(frames), "%d/%d", model->GetCurrentFrame() + 1, model->FrameCount());
  SetInfoText(kRsInfoFrames, frames);
}

void nxEditorApp::SelectAll(const int code) {
  nxEditorModel* const model = document.GetCurrentModel();
  if (!model) return;
  const int n = nxRsIndex(code);
  // The index taken from the command code decides between vertices and polygons: 0x22 to 0x24 and
  // 0x29 to 0x2b go to the vertices, and any other index goes to the polygons, 0x25 for example.
  // The model gets the whole code, not the index.
  const bool vertices = (n >= 0x22 && n <= 0x24) || (n >= 0x29 && n <= 0x2b);
  if (vertices) model->SelectVertices(uint32_t(code));
  else model->SelectPolygons(uint32_t(code));
  NotifyModelChanged();
}

void nxEditorApp::DeleteSelection(const int code) {
  nxEditorModel* const model = document.GetCurrentModel();
  if (!model) return;
  // Noted before the deletion, so that the question about portals comes only when this very
  // command removed the last polygon, not when the model was empty already.
  const bool hadPolygons = model->PolygonCount() > 0;
  if (code == nxcmdRsDeleteSelectedVertices) model->DeleteSelectedVertices();
  else model->DeleteSelectedPolygons();
  NotifyModelChanged();
  UpdateModelInfo();
  if (hadPolygons && model->PolygonCount() == 0) AskAboutPortalsInto(model);
}

void nxEditorApp::AskAboutPortalsInto(const nxEditorModel* const model) {
  const std::vector<nxEditorPolygon*> portals = document.PortalsInto(model);
  if (portals.empty()) return;
  // A portal into a place without walls shows nothing behind it: the designer is told, and
  // the portals become walls unless they are to stay for the place to be built again.
  std::string text = std::string("'") + model->GetName() + "' has no polygons left, but " +
                     std::to_string(portals.size()) +
                     (portals.size() == 1 ? " portal leads" : " portals lead") + " into it:";
  // At most eight portals are listed by name. With 11 of them the text names eight and ends with
  // "and 3 more".
  const size_t shown = 8;
  for (size_t i = 0; i < portals.size() && i < shown; i++) {
    const nxEditorPolygon* const polygon = portals[i];
    text += std::string("\n  ") + (polygon->GetName() ? polygon->GetName() : "") + " of '" +
            (polygon->model ? polygon->model->GetName() : "") + "'";
  }
  if (portals.size() > shown) text += "\n  and " + std::to_string(portals.size() - shown) + " more";
  text += "\n\nOK makes these portals walls; Cancel keeps them.";
  // Any answer but OK leaves the portals as they are.
  if (MessageBox(this, "Warning", text.c_str(), kMbOk | kMbCancel | 2) != nxcmdOK) return;
  for (nxEditorPolygon* const polygon : portals) {
    // Portal name, warp and mirror flag go together, since HasPortal and the mirror flag are both
    // taken elsewhere as signs of a portal.
    polygon->portal.clear();
    polygon->warp.reset();
    polygon->mirror = 0;
  }
  NotifyModelChanged();
}

void nxEditorApp::FrameCommand(const int code) {
  nxEditorModel* const model = document.GetCurrentModel();
  if (!model) return;
  const int current = model->GetCurrentFrame();
  bool changed = false;
  switch (code) {
  case nxcmdRsNextFrame:
    // The range test stands before SelectFrame, so at the last frame no selection is tried and
    // nothing is announced. With 3 frames, frame 2 is the last from which there is no next.
    changed = current < model->FrameCount() - 1 && model->SelectFrame(current + 1, nullptr);
    break;
  case nxcmdRsPreviousFrame:
    changed = current > 0 && model->SelectFrame(current - 1, nullptr);
    break;
  case nxcmdRsInsertFrame:
    // Inserting means selecting the index one past the last frame: with 3 frames, index 3 is asked
    // for. A refusal is reported as the model's type not allowing more frames.
    changed = model->SelectFrame(model->FrameCount(), nullptr);
    if (!changed)
      MessageBox(this, "Error", "The type of current model\ndoes not allow multiple frames",
                 kMbOk | 1);
    break;
  case nxcmdRsDeleteFrame:
    model->DeleteFrame(current);
    changed = true;
    break;
  default: break;
  }
  // Without a change neither the notice nor the new counts are needed.
  if (!changed) return;
  NotifyModelChanged();
  UpdateModelInfo();
}
