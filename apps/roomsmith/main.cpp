// The world editor. Exits 0 after a normal end and 1 when it cannot start.
#include "roomsmith/app/editorapp.h"
#include "system/system.h"
#include "util/cfgfile.h"

int main(const int argc, const char* const* argv) {
  nxConfigFile* const config = new nxConfigFile("Roomsmith.cfg", ';');
  SystemConfig = config;
  nxEditorApp* const app = new nxEditorApp(argc, argv);
  const bool started = app->Initialize();
  if (started) app->Loop();
  delete app;
  SystemConfig = nullptr;
  delete config;
  return started ? 0 : 1;
}
