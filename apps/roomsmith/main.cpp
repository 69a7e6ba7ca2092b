// The world editor. Exits 0 after a normal end and 1 when it cannot start.
#include <memory>

#include "nxws/wssystemdriver.h"
#include "roomsmith/app/editorapp.h"
#include "system/system.h"
#include "util/cfgfile.h"

int main(const int argc, const char* const* argv) {
  const std::unique_ptr<nxConfigFile> config(new nxConfigFile("Roomsmith.cfg", ';'));
  SystemConfig = config.get();
  std::unique_ptr<nxEditorApp> app(new nxEditorApp(argc, argv));
  // After -help the program ends with 0; an editor that could not start has said why.
  const nxStartStatus status = app->StartStatus();
  bool started = status == nxStartStatus::kStarted && app->Initialize();
  // Off-screen nobody could edit, and nothing would ever end the loop.
  if (started && app->system->FramesAreOffscreen()) {
    SystemPrintf(kMsgFatalError, "No display to show the editor on: roomsmith needs one.\n");
    started = false;
  }
  if (started) app->Loop();
  app.reset();
  SystemConfig = nullptr;
  return started || status == nxStartStatus::kHelpShown ? 0 : 1;
}
