// Fuzz target: the skin's sys/nxws.cfg. The bytes replace that file in a copy of the shipped
// skin archive; a windowing application started headless on the software driver reads it and
// draws a window with a menu bar, a pull-down menu and two scroll bars, then every pointer shape
// the skin gave at the middle and at the corners of the screen.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "fuzz/fuzz_headless.h"
#include "fuzz/fuzz_support.h"
#include "nxws/application.h"
#include "nxws/menu.h"
#include "nxws/mouse.h"
#include "nxws/nxgfxppl/graphicspipeline.h"
#include "nxws/scrollbar.h"
#include "nxws/window.h"
#include "nxws/wssystemdriver.h"
#include "system/system.h"
#include "util/cfgfile.h"
#include "util/ziparchive.h"

namespace {

const int kWidth = 96, kHeight = 72;

std::vector<uint8_t> ReadSource(const char* relative) {
  std::vector<uint8_t> bytes;
  FILE* const file = std::fopen((std::string(NX_SOURCE_DIR) + "/" + relative).c_str(), "rb");
  if (!file) {
    std::fprintf(stderr, "cannot read %s of the source tree\n", relative);
    std::abort();
  }
  for (int c; (c = std::fgetc(file)) != EOF;) bytes.push_back(uint8_t(c));
  std::fclose(file);
  return bytes;
}

// Draws a frame at each step: the steps move the pointer and change its shape.
class SkinApp final : public nxApplication {
 public:
  struct Step {
    int pointer, x, y;
  };
  std::vector<Step> steps;
  size_t next = 0;

  SkinApp(int argc, const char* const* argv) : nxApplication("skin", argc, argv, kBgFill) {}

  // A frame as the application draws one, without waiting for input that never comes: the
  // pointer is placed and shaped directly (a mouse move would make it the arrow again).
  void NextFrame() override {
    if (next < steps.size()) {
      const Step& s = steps[next++];
      GetMouse()->SetPosition(s.x, s.y);
      SetMouseCursor(s.pointer);
    }
    ProcessEvents();
    if (pipeline->BeginDraw()) {
      Flush();
      pipeline->FinishFrame();
    }
    if (next >= steps.size()) SystemShutdownFlag = true;
  }
};

// A skin statement the reader does not know is reported and ends the read, not the process.
void ReturningFatal(int, bool) {}

void Prepare(std::vector<uint8_t>& skin, std::unique_ptr<nxConfigFile>& config) {
  nxfuzz::ScratchDir();
  nxfuzz::KeepPluginsLoaded();
  FatalErrorHandler = ReturningFatal;
  setenv("NX_COM", NX_BIN_DIR "/nxCOM.cfg", 1);
  setenv("NX_HEADLESS", "1", 1);
  skin = ReadSource("data/nxws.zip");
  // The software pointer is the one under test: the driver's own is switched off.
  const std::string text = "[VideoDriver]\nSYS_MOUSE_CURSOR = no\n[World]\nWORLDFILE = skin.zip\n";
  config.reset(new nxConfigFile(text.data(), text.size(), ';'));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static std::vector<uint8_t> skin;
  static std::unique_ptr<nxConfigFile> config;
  if (skin.empty()) Prepare(skin, config);
  if (!nxfuzz::WriteScratchFile("skin.zip", skin.data(), skin.size())) return 0;
  {
    nxZipArchive zip("skin.zip");
    zip.DeleteFile("sys/nxws.cfg");
    nxZipEntry* const entry = zip.NewFile("sys/nxws.cfg", size);
    if (!entry || !zip.Write(entry, reinterpret_cast<const char*>(data), size) || !zip.Flush())
      return 0;
  }
  SystemConfig = config.get();
  SystemShutdownFlag = false;
  SystemLeaveLoopFlag = false;
  const std::string mode = std::to_string(kWidth) + "x" + std::to_string(kHeight);
  const char* argv[] = {"skin", "-mode", mode.c_str(), "-depth", "32", "-headless"};
  {
    std::unique_ptr<SkinApp> owned(new SkinApp(6, argv));
    SkinApp& app = *owned;
    app.Initialize();
    nxWindow* const window = new nxWindow(
        &app, "Skin", kWsClose | kWsTitlebar | kWsMenubar | kWsHide | kWsMaximize | kWsSysmenu, 2);
    new nxMenuItem(window->GetMenuBar(), "~File", 101);
    new nxMenuItem(window->GetMenuBar(), "Help", 102, kMiBreak);
    nxMenu* const popup = new nxMenu(&app, kMs3D, 0);
    popup->SetPos(30, 20);
    new nxMenuItem(popup, "~Open\tCtrl+O", 1);
    new nxMenuItem(popup);
    new nxMenuItem(popup, "Checked", 2, kMiChecked);
    nxMenu* const sub = new nxMenu(nullptr, kMs3D, 0);
    new nxMenuItem(popup, "More", sub);
    new nxMenuItem(sub, "Inner", 3);
    sub->PlaceItems();
    popup->PlaceItems();
    nxScrollBar* const across = new nxScrollBar(window, 0);
    nxScrollBar* const down = new nxScrollBar(window, 1);
    window->SetRect(2, 2, kWidth - 4, kHeight - 4);
    across->SetRect(4, 40, 80, 50);
    down->SetRect(70, 4, 80, 38);
    nxScrollStatus status = {3, 10, 4, 14, 1, 4};
    across->SendCommand(across, nxcmdScrollSetStatus, nxInfo(&status));
    down->SendCommand(down, nxcmdScrollSetStatus, nxInfo(&status));
    window->Select();
    // The window, its bar and the pop-up menu, then each pointer shape in three places.
    app.steps.push_back({0, kWidth / 2, kHeight / 2});
    nxMouse* const mouse = app.GetMouse();
    for (nxComponent* c = mouse->top; c && app.steps.size() < 200; c = c->next) {
      app.steps.push_back({c->id, kWidth / 2, kHeight / 2});
      app.steps.push_back({c->id, 0, 0});
      app.steps.push_back({c->id, kWidth - 1, kHeight - 1});
      if (c->next == mouse->top) break;
    }
    app.Loop();
  }
  SystemConfig = nullptr;
  SystemShutdownFlag = false;
  nxfuzz::RemoveScratchFile("skin.zip");
  return 0;
}
