// Fuzz target: the skin's sys/nxws.cfg. One windowing application is started headless on the
// software driver per process, on a copy of the shipped skin archive. For each input the bytes
// replace that file in the archive, the application forgets the skin it read last and reads
// this one, and draws a window with a menu bar, a pull-down menu and two scroll bars, then every
// pointer shape the skin gave at the middle and at the corners of the screen; the window and
// menus go again afterwards.
#include <zlib.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "engine/texturelist.h"
#include "engine/world.h"
#include "fuzz/fuzz_headless.h"
#include "fuzz/fuzz_support.h"
#include "nxws/application.h"
#include "nxws/menu.h"
#include "nxws/mouse.h"
#include "nxws/nxgfxppl/graphicspipeline.h"
#include "nxws/scrollbar.h"
#include "nxws/window.h"
#include "nxws/wssystemdriver.h"
#include "system/inputevent.h"
#include "system/system.h"
#include "util/cfgfile.h"
#include "util/strarray.h"
#include "util/ziparchive.h"

namespace {

const int kWidth = 96, kHeight = 72;
const char kConfigMember[] = "sys/nxws.cfg";
const int kNoCommand = 0x7f00;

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

void Put(std::string& b, uint32_t v, int bytes) {
  for (int i = 0; i < bytes; i++) b.push_back(char(v >> (8 * i)));
}

// The skin archive with a configuration of the input's, as a zip of stored members: the other
// members are taken from the shipped archive once, so that an input costs one write of a few
// kilobytes instead of an archive rebuilt and synced.
class SkinArchive {
 public:
  void Take(nxZipArchive& shipped) {
    for (const std::string& name : shipped.MemberNames()) {
      if (name == kConfigMember) continue;
      size_t size = 0;
      char* const bytes = shipped.Read(name.c_str(), &size);
      if (!bytes) continue;
      Add(name, reinterpret_cast<const uint8_t*>(bytes), size, head, catalogue);
      delete[] bytes;
      members++;
    }
  }

  std::string With(const uint8_t* config, size_t size) const {
    std::string bytes = head, tail = catalogue;
    Add(kConfigMember, config, size, bytes, tail);
    const uint32_t start = uint32_t(bytes.size());
    bytes += tail;
    Put(bytes, 0x06054b50, 4);
    Put(bytes, 0, 4);
    Put(bytes, members + 1, 2);
    Put(bytes, members + 1, 2);
    Put(bytes, uint32_t(tail.size()), 4);
    Put(bytes, start, 4);
    Put(bytes, 0, 2);
    return bytes;
  }

 private:
  static void Add(const std::string& name, const uint8_t* data, size_t size, std::string& bytes,
                  std::string& central) {
    const uint32_t crc = uint32_t(crc32(crc32(0, nullptr, 0), data, uInt(size)));
    const uint32_t offset = uint32_t(bytes.size());
    // Local header: version 2.0, no flags, stored, 1 January 1980.
    Put(bytes, 0x04034b50, 4);
    Put(bytes, 20, 2);
    Put(bytes, 0, 2);
    Put(bytes, 0, 2);
    Put(bytes, 0, 2);
    Put(bytes, 0x21, 2);
    Put(bytes, crc, 4);
    Put(bytes, uint32_t(size), 4);
    Put(bytes, uint32_t(size), 4);
    Put(bytes, uint32_t(name.size()), 2);
    Put(bytes, 0, 2);
    bytes += name;
    bytes.append(reinterpret_cast<const char*>(data), size);
    Put(central, 0x02014b50, 4);
    Put(central, 20, 2);
    Put(central, 20, 2);
    Put(central, 0, 2);
    Put(central, 0, 2);
    Put(central, 0, 2);
    Put(central, 0x21, 2);
    Put(central, crc, 4);
    Put(central, uint32_t(size), 4);
    Put(central, uint32_t(size), 4);
    Put(central, uint32_t(name.size()), 2);
    Put(central, 0, 2);
    Put(central, 0, 2);
    Put(central, 0, 2);
    Put(central, 0, 2);
    Put(central, 0, 4);
    Put(central, offset, 4);
    central += name;
  }

  std::string head, catalogue;
  uint32_t members = 0;
};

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
  // pointer is placed and shaped directly (a mouse move would make it the arrow again), and a
  // command that no component knows keeps the event pump from idling a millisecond.
  void NextFrame() override {
    if (next < steps.size()) {
      const Step& s = steps[next++];
      GetMouse()->SetPosition(s.x, s.y);
      SetMouseCursor(s.pointer);
    }
    PutEvent(new nxInputEvent(0, kEvCommand, kNoCommand, 0));
    ProcessEvents();
    if (pipeline->BeginDraw()) {
      Flush();
      pipeline->FinishFrame();
    }
    if (next >= steps.size()) SystemShutdownFlag = true;
  }

  // Everything the last skin gave: its statements, its pointer shapes and its textures. The
  // application is then as it was before its first skin, and reads the next one afresh.
  void ForgetSkin() {
    mouse->DeleteAll();
    mouse->SetPosition(0, 0);
    pointerId = 0;
    shownPointerId = -1;
    for (std::string* s : {&pointerImage, &pointerImageData, &titleButtonImage,
                           &titleButtonImageData, &dialogButtonImage, &dialogButtonImageData})
      s->clear();
    for (std::unique_ptr<nxStringArray>* list :
         {&titleButtonDefs, &dialogButtonDefs, &customTextureNames, &customTextureData})
      list->reset();
    steps.clear();
    next = 0;
  }

  // Initialize as the application does it, but for the textures: an input whose image
  // statements are those of the last one keeps the textures they made (the same images loaded
  // and registered with the driver again would cost most of the input's time) and only puts
  // them on its pointer shapes.
  void ReadSkin() {
    refused = false;
    LoadConfig();
    // A refused skin loads no textures (the application does not start): the last skin's go.
    if (refused) {
      if (world->GetTextures()->GetCount() > 0) {
        world->GetTextures()->Clear();
        SetWorld(world.get());
      }
      textureStatements.clear();
      return;
    }
    std::string statements;
    const auto add = [&statements](const char* text) {
      statements += text ? text : "";
      statements.push_back(0);
    };
    for (const std::string* text :
         {&pointerImage, &pointerImageData, &titleButtonImage, &titleButtonImageData,
          &dialogButtonImage, &dialogButtonImageData})
      add(text->c_str());
    for (int i = 0; i < customTextureNames->Length(); i++)
      add(static_cast<const char*>(customTextureNames->Get(i)));
    for (int i = 0; i < customTextureData->Length(); i++)
      add(static_cast<const char*>(customTextureData->Get(i)));
    if (statements == textureStatements && world->GetTextures()->GetCount() > 0) {
      mouse->AttachTextures();
      return;
    }
    world->GetTextures()->Clear();
    LoadSkinTextures();
    SetWorld(world.get());
    textureStatements.swap(statements);
  }

  static bool refused;

 private:
  std::string textureStatements;
};

bool SkinApp::refused = false;

// A skin statement the reader does not know is reported and ends the read, not the process.
void ReturningFatal(int, bool) { SkinApp::refused = true; }

SkinApp* app = nullptr;
SkinArchive archive;

void Prepare() {
  nxfuzz::ScratchDir();
  nxfuzz::KeepPluginsLoaded();
  FatalErrorHandler = ReturningFatal;
  setenv("NX_COM", NX_BIN_DIR "/nxCOM.cfg", 1);
  setenv("NX_HEADLESS", "1", 1);
  const std::vector<uint8_t> shipped = ReadSource("data/nxws.zip");
  if (!nxfuzz::WriteScratchFile("skin.zip", shipped.data(), shipped.size())) {
    std::fprintf(stderr, "cannot write the skin archive\n");
    std::abort();
  }
  {
    nxZipArchive zip("skin.zip");
    archive.Take(zip);
  }
  // The software pointer is the one under test: the driver's own is switched off. The
  // configuration lives as long as the application.
  static const std::string text =
      "[VideoDriver]\nSYS_MOUSE_CURSOR = no\n[World]\nWORLDFILE = skin.zip\n";
  static nxConfigFile config(text.data(), text.size(), ';');
  SystemConfig = &config;
  SystemShutdownFlag = false;
  SystemLeaveLoopFlag = false;
  const std::string mode = std::to_string(kWidth) + "x" + std::to_string(kHeight);
  const char* argv[] = {"skin", "-mode", mode.c_str(), "-depth", "32", "-headless"};
  app = new SkinApp(6, argv);
  if (app->StartStatus() != nxStartStatus::kStarted) {
    std::fprintf(stderr, "cannot start the skin application\n");
    std::abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (!app) Prepare();
  const std::string zip = archive.With(data, size);
  if (!nxfuzz::WriteScratchFile("skin.zip", reinterpret_cast<const uint8_t*>(zip.data()),
                                zip.size()))
    return 0;
  app->ForgetSkin();
  app->world->OpenArchive("skin.zip");
  SystemShutdownFlag = false;
  SystemLeaveLoopFlag = false;
  app->ReadSkin();
  nxWindow* const window = new nxWindow(
      app, "Skin", kWsClose | kWsTitlebar | kWsMenubar | kWsHide | kWsMaximize | kWsSysmenu, 2);
  new nxMenuItem(window->GetMenuBar(), "~File", 101);
  new nxMenuItem(window->GetMenuBar(), "Help", 102, kMiBreak);
  nxMenu* const popup = new nxMenu(app, kMs3D, 0);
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
  app->steps.push_back({0, kWidth / 2, kHeight / 2});
  nxMouse* const mouse = app->GetMouse();
  for (nxComponent* c = mouse->top; c && app->steps.size() < 200; c = c->next) {
    app->steps.push_back({c->id, kWidth / 2, kHeight / 2});
    app->steps.push_back({c->id, 0, 0});
    app->steps.push_back({c->id, kWidth - 1, kHeight - 1});
    if (c->next == mouse->top) break;
  }
  app->Loop();
  // The window and the menus go with their items, and the shared images of menus and scroll
  // bars with the last of them.
  app->DeleteAll();
  SystemShutdownFlag = false;
  return 0;
}
