#include "apps/panetrial/panetrial.h"

#include <memory>
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "engine/globals.h"
#include "nxws/button.h"
#include "nxws/dialog.h"
#include "nxws/filedialog.h"
#include "nxws/inputline.h"
#include "nxws/listbox.h"
#include "nxws/menu.h"
#include "nxws/messagebox.h"
#include "nxws/skin.h"
#include "nxws/static.h"
#include "nxws/window.h"
#include "nxws/wssystemdriver.h"
#include "system/iface/driver2d.h"
#include "system/system.h"
#include "util/cfgfile.h"

namespace {

const char* const kTitle = "Nubrix Windowing System test";
const char* const kVersion = "0.1";
const char* const kBuildDate = "14-Dec-2026";
const int kPalette[] = {2, 10, 13, 1};  // grey, bright green, red, white
enum { kGrey, kGreen, kRed, kWhite };
// The message box's blue icon.
const uint32_t kInformationIcon = 3;
const int kModifiers = kModShift | kModCtrl | kModAlt;

// A window whose buttons talk to the application: the commands it does not take itself go on
// to its parent, as a dialog's do.
class nxTrialWindow : public nxWindow {
 public:
  nxTrialWindow(nxComponent* parent, const char* title, uint32_t style, int frame)
      : nxWindow(parent, title, style, frame) {}
  bool HandleEvent(nxInputEvent& event) override {
    if (nxWindow::HandleEvent(event)) return true;
    return event.Type == kEvCommand && parent && parent->HandleEvent(event);
  }
};

// Items with command 0 from a list of labels; null stands for a separator.
void AddItems(nxMenu* const menu, std::initializer_list<const char*> labels) {
  for (const char* const label : labels) {
    if (label) new nxMenuItem(menu, label, 0);
    else new nxMenuItem(menu);
  }
}

nxButton* AddButton(nxComponent* const parent, const char* const text, const int command,
                    const uint32_t style, const int frame, const nxIntRect& rect) {
  nxButton* const button = new nxButton(parent, command, style, frame);
  button->SetText(text);
  button->SetRect(rect);
  return button;
}

}  // namespace

// The arrow first, so that a pointer shows from the start; the hidden pointer last.
const int nxTestApplication::kPointerIds[kPointerCount] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, -1};

nxTestApplication::nxTestApplication(const int argc, const char* const* argv)
    : nxApplication(kTitle, argc, argv, kBgFill),
      pointerIndex(0),
      drawing(false),
      lastX(0),
      lastY(0) {
  SetPalette(kPalette, int(sizeof kPalette / sizeof kPalette[0]));
}

nxTestApplication::~nxTestApplication() {}

void nxTestApplication::Announce() {
  nxEnginePrintf(kMsgInitialization, "Nubrix Windowing System test version %s (%s).\n", kVersion,
                 kBuildDate);
  if (system && system->driver2D) system->driver2D->DoubleBuffer(false);
}

bool nxTestApplication::Initialize() {
  if (!nxApplication::Initialize()) return false;
  BuildMainWindow();
  BuildSecondWindow();
  return true;
}

void nxTestApplication::BuildMainWindow() {
  nxWindow* const window = new nxTrialWindow(this, "-- Drag me --", 0xff, 2);

  nxMenu* const bar = window->GetMenuBar();
  bar->SetFont(4);
  std::vector<nxMenu*> popups;
  const auto popup = [&popups](nxMenu* const menu, const char* const label,
                               const uint32_t style = 0) {
    nxMenu* const sub = new nxMenu(nullptr, kMs3D, kMfHideonblur);
    new nxMenuItem(menu, label, sub, style);
    popups.push_back(sub);
    return sub;
  };
  nxMenu* const file = popup(bar, "~File");
  // Open and Quit do what their keys (PostHandleEvent) do.
  new nxMenuItem(file, "~Open\tCtrl+O", nxcmdTrialHello);
  AddItems(file, {"~Save\tCtrl+S", "~Close", nullptr});
  new nxMenuItem(file, "~Quit\tCtrl+Q", nxcmdQuit);
  AddItems(popup(bar, "~Edit"),
           {"~Undo\tAlt+BackSpace", nullptr, "~Copy\tCtrl+Ins", "Cu~t\tShift+Del",
            "~Paste\tShift+Ins", nullptr, "~Select all\tCtrl+/", "~Deselect all\tCtrl+\\"});
  AddItems(popup(bar, "~Modify"), {"~Scale", "~Rotate", "~Move"});

  nxMenu* const test = popup(bar, "~Test submenu");
  new nxMenuItem(test, "~One", 0, kMiChecked);
  AddItems(test, {"~Two", "T~hree"});
  AddItems(popup(test, "~Four"), {"Four / ~One", "Four / ~Two", "Four / T~hree"});
  nxMenu* const five = popup(test, "Fi~ve", kMiBreak);
  AddItems(five, {"Five / ~One", "Five / ~Two", "Five / T~hree", nullptr});
  new nxMenuItem(five, "~Maximize", nxcmdMaximize, kMiStayopen);
  new nxMenuItem(five, "~Hide", nxcmdHide);
  new nxMenuItem(five, "~Close", nxcmdClose);
  new nxMenuItem(five);
  new nxMenuItem(five, "~Quit", nxcmdQuit);
  for (const int command : {int(nxcmdHide), int(nxcmdQuit)})
    SendCommand(five->FindItem(command), nxcmdMenuCheck, 1);
  AddItems(test, {"~Six", "~Seven"});

  new nxMenuItem(bar, "~NoSubmenu", 0);
  new nxMenuItem(bar, kMiBreak);  // what follows stands at the right end of the bar
  AddItems(popup(bar, "~Help"), {"~Index", "~General", "~Context\tF1", nullptr, "~About"});
  for (nxMenu* const menu : popups) menu->PlaceItems();
  // Tall enough for the items in its font, so that the bar's frame runs along all of them and
  // the gap before Help looks like the rest of the bar.
  window->SetMenuBarHeight(bar->TextHeight() + 8);
  bar->PlaceItems();

  // The client dialog's buttons are laid out in rows by the dialog itself.
  nxDialog* const buttons = static_cast<nxDialog*>(window->GetChild(kWidDialog));
  buttons->SetAutoLayout(4, 3, true);
  for (const char* const text :
       {"hello", "hello again", "test", "another test", "yet another test"})
    NewTextButton(buttons, 0, text, kBfSingle, 0x101);

  nxDialog* const dialog = new nxDialog(window, kDfNone);
  // Below the group frame's caption, as hmm... is below its own.
  nxButton* const quit =
      AddButton(dialog, "~Quit!", nxcmdQuit, 0x105, kBfChamfered, {20, 30, 90, 50});
  quit->SetState(NXS_GROUP, true);
  (new nxStatic(dialog, quit, "Test ~Label", kSsGroupframe))->SetRect(10, 10, 420, 110);
  AddButton(dialog, "~Another one", 0, 0x107, kBfChamfered, {50, 80, 180, 100});

  nxButton* const hmm = AddButton(dialog, "hmm~...", 0, 0x105, kBfSingle, {20, 130, 100, 144});
  hmm->SetState(NXS_GROUP, true);
  (new nxStatic(dialog, hmm, "Another ~Group", kSsGroupframe))->SetRect(10, 110, 420, 270);
  AddButton(dialog, "~whoops!", 0, 0x105, kBfDouble, {120, 130, 200, 144});
  AddButton(dialog, "~crash!", 0, 0x105, kBfSingle, {220, 130, 300, 144});

  nxInputLine* const first = new nxInputLine(dialog, 40, 1);
  first->SetText("input line test: check it out!");
  first->SetRect(100, 200, 300, 216);
  nxInputLine* const second = new nxInputLine(dialog, 10, 2);
  second->SetText("another input line");
  second->SetRect(100, 220, 300, 236);
  second->SetFont(4);
  second->SetSelection(0, 999);

  nxListBox* const list = new nxListBox(dialog, kLsHscroll | kLsVscroll, 1);
  list->SetRect(320, 120, 410, 250);
  list->SetFont(4);
  for (int i = 1; i <= 99; i++)
    new nxListBoxItem(list, ("item " + std::to_string(i) + " - dummy").c_str(), i);
  list->PlaceItems(true);
  // Placed once everything is in, so that the bars and the client dialog are laid out.
  window->SetRect(80, 20, 520, 340);
}

void nxTestApplication::BuildSecondWindow() {
  nxWindow* const window = new nxTrialWindow(this, "SetState (NXS_TOPSELECT, false)", 0x3f, 1);
  window->SetState(NXS_TOPSELECT, false);
  window->SetRect(20, 20, 400, 80);
  AddButton(window, "Hello", nxcmdTrialHello, 0x105, kBfChamfered, {10, 10, 100, 30})->SetFont(6);
  AddButton(window, "Othello", 0, 0x105, kBfChamfered, {210, 10, 300, 30});
}

// --- events -------------------------------------------------------------------------------

void nxTestApplication::Keep(const nxScribblePiece& piece) {
  if (scribble.size() >= kMaxScribblePieces) scribble.pop_front();
  scribble.push_back(piece);
}

void nxTestApplication::DrawPiece(const nxScribblePiece& piece) {
  if (piece.mark)
    nxComponent::Box(piece.x1 - 1, piece.y1 - 1, piece.x1 + 2, piece.y1 + 2, piece.color);
  else
    nxComponent::Line(float(piece.x1), float(piece.y1), float(piece.x2), float(piece.y2),
                      piece.color);
}

void nxTestApplication::Mark(const int x, const int y, const int color) {
  const nxScribblePiece piece = {true, x, y, x, y, color};
  Keep(piece);
  const nxIntRect saved = dirty;
  dirty.Set(x - 1, y - 1, x + 2, y + 2);
  DrawPiece(piece);
  dirty = saved;
}

void nxTestApplication::Scribble(const int x, const int y) {
  const nxScribblePiece piece = {false, lastX, lastY, x, y, kRed};
  Keep(piece);
  const nxIntRect saved = dirty;
  dirty.Set(std::min(x, lastX), std::min(y, lastY), std::max(x, lastX) + 1, std::max(y, lastY) + 1);
  DrawPiece(piece);
  dirty = saved;
  lastX = x;
  lastY = y;
}

void nxTestApplication::EndScribble() {
  if (drawing) Mark(lastX, lastY, kGreen);
  drawing = false;
}

void nxTestApplication::Draw() {
  nxApplication::Draw();
  // Each piece is cut to the dirty rectangle: only what is repainted is drawn again.
  for (const nxScribblePiece& piece : scribble) DrawPiece(piece);
}

void nxTestApplication::RunFileDialog() {
  std::unique_ptr<nxWindow> window(nxFileDialog::Create(this, "test file dialog", "./", "~Load"));
  const int answer = Execute(window.get());
  char name[kNameBufferSize];
  nxFileDialog::GetFileName(window.get(), name, sizeof name);
  window.reset();
  // The answer is news, not an error: the information icon. A name that ends in a separator
  // names a folder, not a file.
  const size_t length = std::strlen(name);
  const bool picked =
      answer == nxcmdOK && length > 0 && name[length - 1] != '/' && name[length - 1] != '\\';
  const char* const text = answer != nxcmdOK ? "Cancelled" : picked ? name : "No file chosen";
  MessageBox(this, "Result", text, kMbOk | kInformationIcon);
}

void nxTestApplication::NextFrame() {
  nxApplication::NextFrame();
  // Both windows closed: nothing is left to try, and nothing to quit with.
  if (ChildCount() == 0) SystemShutdownFlag = true;
}

bool nxTestApplication::PreHandleEvent(nxInputEvent& event) {
  // A window under the pointer takes the release, and the scribble would go on without it.
  if (event.Type == kEvButtonUp) EndScribble();
  return nxApplication::PreHandleEvent(event);
}

bool nxTestApplication::PostHandleEvent(nxInputEvent& event) {
  if (nxApplication::PostHandleEvent(event)) return true;
  if (event.Type != kEvKeyDown || (event.shift & kModifiers) != kModCtrl) return false;
  if (GetModal() || GetKeyboardCapture()) return false;
  const int key = event.key;
  if (key != 'q' && key != 'o') return false;
  PutEvent(
      new nxInputEvent(SystemGetTime(), kEvCommand, key == 'q' ? nxcmdQuit : nxcmdTrialHello, 0));
  return true;
}

bool nxTestApplication::HandleEvent(nxInputEvent& event) {
  if (nxApplication::HandleEvent(event)) return true;
  switch (event.Type) {
  case kEvMouseMove:
    SetMouseCursor(kPointerIds[pointerIndex]);
    if (drawing) Scribble(event.x, event.y);
    return true;
  case kEvButtonDown:
  case kEvDoubleClick:
    if (event.button == 1) {
      drawing = true;
      lastX = event.x;
      lastY = event.y;
      Mark(lastX, lastY, kWhite);
    } else if (event.button == 2) {
      pointerIndex = (pointerIndex + 1) % kPointerCount;
      SetMouseCursor(kPointerIds[pointerIndex]);
    }
    return true;
  case kEvButtonUp:
    // Only a scribble ends with a mark: a release left from a press elsewhere draws nothing.
    EndScribble();
    return true;
  case kEvCommand:
    if (event.code != nxcmdTrialHello) return false;
    RunFileDialog();
    return true;
  default: return false;
  }
}

// --- the program --------------------------------------------------------------------------

int PanetrialMain(const int argc, const char* const* argv) {
  const std::unique_ptr<nxConfigFile> config(new nxConfigFile("Roomsmith.cfg", ';'));
  SystemConfig = config.get();
  std::unique_ptr<nxTestApplication> app(new nxTestApplication(argc, argv));
  // After -help the program ends with 0; an application that could not start has said why.
  const nxStartStatus status = app->StartStatus();
  if (status == nxStartStatus::kStarted) app->Announce();
  bool ready = status == nxStartStatus::kStarted && app->Initialize();
  // Off-screen nobody could work the windows, and nothing would ever end the loop.
  if (ready && app->system->FramesAreOffscreen()) {
    SystemPrintf(kMsgFatalError, "No display to show the windows on: panetrial needs one.\n");
    ready = false;
  }
  if (ready) app->Loop();
  app.reset();
  SystemConfig = nullptr;
  ClearSystemAliveFlag();
  return ready || status == nxStartStatus::kHelpShown ? 0 : 1;
}
