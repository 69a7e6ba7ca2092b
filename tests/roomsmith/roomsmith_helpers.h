// The editor run in-process at 800x600x32 on the headless software driver, with input played
// through the window callback as the windowing tests do, and helpers that read what it shows.
#ifndef NX_TESTS_ROOMSMITH_ROOMSMITH_HELPERS_H
#define NX_TESTS_ROOMSMITH_ROOMSMITH_HELPERS_H

#include <functional>
#include <string>
#include <vector>

#include "nxws/nxws_helpers.h"
#include "roomsmith/app/editorapp.h"

class nxButton;
class nxEditorModel;

class nxScriptedEditor : public nxScripted<nxEditorApp> {
 public:
  // Sees every command and broadcast first; returning true keeps it from the editor.
  std::function<bool(const nxInputEvent&)> intercept;

  nxScriptedEditor();
  bool HandleEvent(nxInputEvent& event) override;
};

// The command n of the tool-bar cell a tool button shows on screen (every drawn pixel of the
// cell there), or -1 when the button shows none of them.
int ShownIcon(nxScriptedEditor& app, const nxButton* button);

// A tool button of a tool window (or null).
nxButton* ToolButton(nxEditorApp& app, int windowId, int command);

// The title of a modal window and the texts of everything in it, a line each.
std::string ModalTexts(const nxComponent* window);
// The text of a value field of the information pane ("<none>" without one).
std::string InfoField(nxEditorApp& app, int field);

// A triangle of the top view around (x, 0, z), half a unit wide and high, added to the model.
void AddTopTriangle(nxEditorModel* model, float x, float z);

// A file's bytes (empty when it cannot be read).
std::string ReadWholeFile(const std::string& path);

// Where a component's centre is on screen.
void ScreenCentre(const nxComponent* c, int& x, int& y);

// Key presses with modifiers: each held modifier goes down before the key and up after it.
struct nxChord {
  int scan;
  bool shift, ctrl, alt;
};
std::vector<nxScriptStep> ChordSteps(int frame, const nxChord& chord);

// A button-2 press and release at one point in one frame.
std::vector<nxScriptStep> RightClick(int frame, int x, int y);

// Answers each file dialog with the next path and its OK button (Cancel once the paths are used
// up), and each message box with its default button after noting what it says.
void AnswerFileDialogs(nxScriptedEditor& app, const std::vector<std::string>& paths,
                       std::vector<std::string>& boxes);

class nxRoomsmithTest : public nxWsTest {
 protected:
  void SetUp() override;
  // The editor's configuration: the screen, the skin and section Roomsmith.
  void ConfigureEditor(const std::string& roomsmithLines = "");
};

// A test on the editor started by the fixture once the set-up of Fixture (the configuration,
// the files and the settings of the test) is done; app is the editor.
template <class Fixture = nxRoomsmithTest>
using nxEditorAppTestOf = nxWsAppTestOf<nxScriptedEditor, Fixture>;

#endif
