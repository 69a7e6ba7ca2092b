#include "roomsmith_helpers.h"

#include <fstream>
#include <sstream>

#include "engine/texture.h"
#include "engine/texturelist.h"
#include "media/rgbimage.h"
#include "nxws/button.h"
#include "nxws/filedialog.h"
#include "nxws/window.h"
#include "roomsmith/app/toolwindows.h"
#include "roomsmith/model/editormodel.h"
#include "system/eventring.h"
#include "system/system.h"

namespace {

// Same screen size and depth as ConfigureEditor writes; change the two together.
const char* const kArgs[] = {"roomsmith", "-mode", "800x600", "-depth", "32"};

const int kScanCtrl = 0x1D;

}  // namespace

nxScriptedEditor::nxScriptedEditor()
    : nxScripted<nxEditorApp>(int(sizeof(kArgs) / sizeof(kArgs[0])), kArgs) {}

bool nxScriptedEditor::HandleEvent(nxInputEvent& event) {
  // Other event types, such as keys, skip the hook. The test for an empty hook is needed because
  // calling an empty std::function throws.
  if ((event.Type == kEvCommand || event.Type == kEvBroadcast) && intercept && intercept(event))
    return true;
  return nxEditorApp::HandleEvent(event);
}

int ShownIcon(nxScriptedEditor& app, const nxButton* const button) {
  if (!button) return -1;
  nxTextureList* const textures = app.GetTextures();
  nxTextureHandle* const bar = textures ? textures->FindByName(kRsToolBarTexture) : nullptr;
  const nxRGBImage* const image = bar ? bar->GetImage() : nullptr;
  if (!image) return -1;
  int x = 0, y = 0;
  // Turns the button's own origin (0, 0) into screen coordinates in place.
  button->LocalToGlobal(x, y);
  // The single frame is 2 pixels wide; the picture moves by one while the button is pressed.
  const int shift = button->IsPressed() ? 1 : 0;
  const nxRGBPixel* const pixels = image->GetImageData();
  // The first cell whose every drawn pixel (all but the transparent grey) is on the button.
  for (int n = 1; n < 0x100; n++) {
    int cx = 0, cy = 0;
    if (!ToolIconCell(nxRsCode(n), cx, cy)) continue;
    int drawn = 0;
    bool same = true;
    for (int j = 0; j < 32 && same; j++)
      for (int i = 0; i < 32 && same; i++) {
        // Pixels lie row by row: in an image 256 wide, cell (32, 0) with i = 2 and j = 1 reads
        // pixel 290.
        const nxRGBPixel& p = pixels[(cy + j) * image->GetWidth() + cx + i];
        if (p.red == 204 && p.green == 204 && p.blue == 204) continue;
        drawn++;
        const nxRgb c = app.At(x + 2 + shift + i, y + 2 + shift + j);
        same = c.r == p.red && c.g == p.green && c.b == p.blue;
      }
    // A cell that is all transparent grey compares nothing and would match any button, hence the
    // count. Of cells that look alike, the lowest code wins.
    if (same && drawn > 0) return n;
  }
  return -1;
}

// The cast is unchecked, so the command must be the id of a child that really is a button.
nxButton* ToolButton(nxEditorApp& app, const int windowId, const int command) {
  nxComponent* const window = app.GetChild(windowId);
  return window ? static_cast<nxButton*>(window->GetChild(command)) : nullptr;
}

std::string ModalTexts(const nxComponent* const window) {
  std::string texts = window->GetText() ? std::string(window->GetText()) + "\n" : "";
  const nxComponent* child = window->GetTop();
  // The child count ends the walk, which therefore does not rely on a null link after the last
  // child.
  for (int n = window->ChildCount(); n > 0 && child; n--, child = child->next)
    texts += ModalTexts(child);
  return texts;
}

std::string InfoField(nxEditorApp& app, const int field) {
  nxComponent* const pane = app.GetChild(kRsIdInformation);
  nxComponent* const value = pane ? pane->GetChild(field) : nullptr;
  return value && value->GetText() ? value->GetText() : "<none>";
}

void AddTopTriangle(nxEditorModel* const model, const float x, const float z) {
  nxEditorPolygon* const polygon = new nxEditorPolygon(model);
  // Around (1, 2) the corners are (0.75, 1.75), (1.25, 1.75) and (1, 2.25).
  const float corners[3][2] = {{x - 0.25f, z - 0.25f}, {x + 0.25f, z - 0.25f}, {x, z + 0.25f}};
  for (const auto& c : corners) {
    nxEditorVertex v;
    v.x = c[0];
    v.z = c[1];
    int index = -1;
    // The polygon refers to vertices by index, so each vertex joins the model first.
    model->AddVertex(v, &index);
    polygon->AddIndex(index);
  }
  int index = -1;
  model->AddPolygon(polygon, &index);
}

// An unreadable file and an empty one give the same result, so callers that need the contents must
// check for it.
std::string ReadWholeFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

void ScreenCentre(const nxComponent* const c, int& x, int& y) {
  x = c->Width() / 2;
  y = c->Height() / 2;
  c->LocalToGlobal(x, y);
}

// Ctrl+O gives four steps in one frame: Ctrl down, O down, O up, Ctrl up. A 0 among the modifiers
// marks one that is not held.
std::vector<nxScriptStep> ChordSteps(const int frame, const nxChord& chord) {
  std::vector<nxScriptStep> steps;
  const int modifiers[] = {chord.shift ? kScanShift : 0, chord.ctrl ? kScanCtrl : 0,
                           chord.alt ? kScanAlt : 0};
  for (const int m : modifiers)
    if (m) steps.push_back(KeyStep(frame, m, true));
  steps.push_back(KeyStep(frame, chord.scan, true));
  steps.push_back(KeyStep(frame, chord.scan, false));
  for (const int m : modifiers)
    if (m) steps.push_back(KeyStep(frame, m, false));
  return steps;
}

std::vector<nxScriptStep> RightClick(const int frame, const int x, const int y) {
  return {MouseStep(frame, 2, true, x, y), MouseStep(frame, 2, false, x, y)};
}

void AnswerFileDialogs(nxScriptedEditor& app, const std::vector<std::string>& paths,
                       std::vector<std::string>& boxes) {
  size_t next = 0;
  // The hook keeps its own copy of the paths and its place in them, but refers to app and boxes,
  // which must outlive it. It handles at most one modal window per call.
  app.beforeFrame = [&app, paths, &boxes, next](int) mutable {
    nxComponent* const modal = app.GetModal();
    if (!modal) return;
    nxComponent* const client = modal->GetChild(kWidClient);
    // Only a client with a name line is taken for a file dialog; the cast relies on that.
    nxFileDialog* const dialog =
        client && client->GetChild(kFdNameline) ? static_cast<nxFileDialog*>(client) : nullptr;
    if (!dialog) {
      // A message box: note what it says and close it with its default button.
      boxes.push_back(ModalTexts(modal));
      app.Dismiss(nxcmdOK);
      return;
    }
    if (next >= paths.size()) {
      app.Dismiss(nxcmdCancel);
      return;
    }
    dialog->SetPath(paths[next++].c_str());
    modal->SendCommand(dialog, nxcmdOK);
  };
}

void nxRoomsmithTest::SetUp() {
  nxWsTest::SetUp();
  ConfigureEditor();
}

void nxRoomsmithTest::ConfigureEditor(const std::string& roomsmithLines) {
  // The lines after the screen's settings open sections of their own.
  Configure("WIDTH=800\nHEIGHT=600\nDEPTH=32\n[Roomsmith]\n" + roomsmithLines);
}
