// The walk demo's application object, its options and configuration, and the program from
// start-up to clean-up.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <memory>
#include <utility>

#include "apps/strollview/strollview.h"

#include "apps/strollview/console.h"
#include "apps/strollview/hugeroom.h"
#include "apps/strollview/mapview.h"
#include "apps/strollview/maze.h"
#include "demokit/collider.h"
#include "demokit/commandrunner.h"
#include "demokit/simpleconsole.h"
#include "demokit/viewport.h"
#include "engine/camera.h"
#include "engine/polyset.h"
#include "engine/sector.h"
#include "engine/texture.h"
#include "engine/texturelist.h"
#include "engine/texturepixmap.h"
#include "engine/world.h"
#include "loader/script.h"
#include "loader/worldfile.h"
#include "media/imgloader.h"
#include "media/soundbuffer.h"
#include "media/sndloader.h"
#include "system/iface/driver3d.h"
#include "system/iface/soundrender.h"
#include "system/iface/texturemanager.h"
#include "platform/platform.h"
#include "system/system.h"
#include "util/cfgfile.h"
#include "util/helpers.h"

Strollview* strollviewApp = nullptr;

namespace {

const char* No(bool on) { return on ? "" : "no"; }

// The int-script function "message": its argument as a console message, once.
bool MessageScriptFunction(nxRunScript*, const char* text) {
  nxScriptRunner::PrintScriptMessage(text);
  return true;
}

nxTextureManager* TextureManager(nxDriver3D* g3d) {
  nxTextureManager* manager = nullptr;
  g3d->GetTextureManager(&manager);
  return manager;
}

// The seed of every scripted run.
const unsigned kScriptSeed = 1;

// False after the message when the script cannot be run: it is no regular file (a pipe would
// keep the open waiting, a device give lines without end), is larger than a script can be, or
// cannot be opened.
bool ScriptReadable(const char* name) {
  const std::string refusal = platform::InputFileProblem(name, platform::kMaxWholeFileBytes);
  if (!refusal.empty()) {
    SystemPrintf(kMsgFatalError, "Script file '%s' %s!\n", name, refusal.c_str());
    return false;
  }
  FILE* const file = platform::IsFile(name) ? std::fopen(name, "r") : nullptr;
  if (!file) {
    SystemPrintf(kMsgFatalError, "Could not open script file '%s'!\n", name);
    return false;
  }
  std::fclose(file);
  return true;
}

}  // namespace

Strollview::Strollview() {
  commandRunner.ExtensionHook = &Strollview::PerformExtension;
  commandRunner.extensionKnows = &Strollview::KnowsExtension;
}

void Strollview::Configure(const nxConfigFile* config) {
  fps = config->GetYesNo("Strollview", "FPS", true);
  stats = config->GetYesNo("Strollview", "STATS", false);
  colldet = config->GetYesNo("Strollview", "COLLDET", true);
  settings.Read(config);
}

Strollview::~Strollview() {
  if (!exec_file.empty()) SystemUseFrameClock(0);
  map_view.reset();
  huge_room.reset();
  // Its runs refer to the world's objects.
  script_runner.reset();
  view.reset();
  logo.reset();
  // Before the world: the maze frees its cell records, which the world's sectors only point at.
  maze.reset();
  world.reset();
}

bool Strollview::ParseArg(const int argc, const char* const* argv, int& i) {
  const char* const arg = argv[i];
  if (arg[0] != '-') {
    settings.SetWorldName(arg);
    return nxOS2System::ParseArg(argc, argv, i);
  }
  static const struct {
    const char* name;
    bool Strollview::*field;
    bool value;
    const char* message;
  } kSwitches[] = {
      {"-clear", &Strollview::fclear, true, "Screen will be cleared every frame.\n"},
      {"-noclear", &Strollview::fclear, false, "Screen will not be cleared every frame.\n"},
      {"-stats", &Strollview::stats, true, "Statistics enabled.\n"},
      {"-nostats", &Strollview::stats, false, "Statistics disabled.\n"},
      {"-fps", &Strollview::fps, true, "Frame Per Second enabled.\n"},
      {"-nofps", &Strollview::fps, false, "Frame Per Second disabled.\n"},
      {"-infinite", &Strollview::infinite, true, nullptr},
      {"-huge", &Strollview::huge, true, nullptr},
      {"-colldet", &Strollview::colldet, true, "Enabled collision detection system.\n"},
      {"-nocolldet", &Strollview::colldet, false, "Disabled collision detection system.\n"},
  };
  for (const auto& s : kSwitches)
    if (StrCaseCmp(arg, s.name) == 0) {
      this->*s.field = s.value;
      if (s.message) SystemPrintf(kMsgInitialization, "%s", s.message);
      return true;
    }
  if (StrCaseCmp(arg, "-bots") == 0) {
    settings.bots = true;
    return true;
  }
  if (StrCaseCmp(arg, "-exec") == 0) {
    if (++i >= argc || !argv[i][0]) {
      SystemPrintf(kMsgFatalError, "-exec needs the name of a script file!\n");
      return false;
    }
    exec_file = argv[i];
    return true;
  }
  return nxOS2System::ParseArg(argc, argv, i);
}

void Strollview::Help() {
  nxOS2System::Help();
  SystemPrintf(kMsgStdout, "  -exec <filename>   execute given script at startup\n");
  SystemPrintf(kMsgStdout, "  -clear/noclear     clear display every frame (default '%sclear')\n",
               No(fclear));
  SystemPrintf(kMsgStdout, "  -stats/nostats     statistics (default '%sstats')\n", No(stats));
  SystemPrintf(kMsgStdout, "  -fps/nofps         frame rate printing (default '%sfps')\n", No(fps));
  SystemPrintf(kMsgStdout,
               "  -colldet/nocolldet collision detection system (default '%scolldet')\n",
               No(colldet));
  SystemPrintf(kMsgStdout,
               "  -infinite          special infinite level generation (ignores world file!)\n");
  SystemPrintf(kMsgStdout,
               "  -huge              special huge level generation (ignores world file!)\n");
  SystemPrintf(kMsgStdout, "  -bots              allow random generation of bots\n");
  SystemPrintf(kMsgStdout, "  <filename>         load world file from <filename> (default '%s')\n",
               settings.WorldName());
}

nxStrollviewConsole* Strollview::GetSimpleConsole() const {
  return static_cast<nxStrollviewConsole*>(console.get());
}

void Strollview::ConsoleOut(const char* text) {
  nxStrollviewConsole* const simpleConsole = GetSimpleConsole();
  const bool echo = simpleConsole && simpleConsole->echo;
  if (simpleConsole) simpleConsole->echo = false;
  nxOS2System::ConsoleOut(text);
  if (simpleConsole) simpleConsole->echo = echo;
}

bool Strollview::ConsoleActive() const { return console && console->IsActive(); }

bool Strollview::InitWorld() {
  // A temporary world lets the palette and the console be set up before the real world exists.
  world = std::make_unique<nxWorld>();
  nxTextureManager* const manager = TextureManager(driver3D);
  world->Initialize(&scfiSystem, driver3D, SystemConfig);
  manager->Initialize();
  for (int r = 0; r < 8; r++)
    for (int g = 0; g < 8; g++)
      for (int b = 0; b < 4; b++) manager->ReserveColor(r * 32, g * 32, b * 64);
  manager->Prepare();
  manager->AllocPalette();
  nxStrollviewConsole* const simpleConsole = GetSimpleConsole();
  simpleConsole->SetupColors(manager);
  simpleConsole->SetMaxLines(1000);
  simpleConsole->SetTransparency(0);
  SystemShowNotices = true;
  return true;
}

namespace {

const char kStandardLibrary[] = "standard.zip";

}  // namespace

// Loads the world file with its library and prepares it; false after a fatal message.
bool Strollview::LoadWorldFile(nxSector*& start) {
  SystemPrintf(kMsgInitialization, "Loading world '%s'...\n", settings.WorldName());
  if (!OpenWorldFile(world.get(), script_runner.get(), settings.WorldName())) {
    SystemPrintf(kMsgFatalError, "Loading of world failed!\n");
    return false;
  }
  // The world read names its own libraries; the standard one serves the demo's bots and
  // ghosts. Without it the world is walked all the same (one broken is an error).
  if (platform::StatusOf(kStandardLibrary).kind == platform::nxFileKind::kMissing) {
    SystemPrintf(kMsgWarning,
                 "The library file '%s' is missing from the current directory: the world is "
                 "walked without it (no bots)!\n",
                 kStandardLibrary);
  } else if (!AddLibraryFile(world.get(), "standard", kStandardLibrary)) {
    return false;
  }
  nxTextureHandle* const logoTexture = world->GetTextures()->FindByName("nxlogo.gif");
  if (logoTexture) logoTexture->for2D = true;
  world->Prepare(driver3D);
  if (logoTexture)
    logo = std::make_unique<nxTexturePixmap>(logoTexture, 0, 0, logoTexture->GetImageWidth(),
                                             logoTexture->GetImageHeight());
  const char* const startName = world->GetStartSector() ? world->GetStartSector() : "room";
  start = static_cast<nxSector*>(world->sectors.FindByName(startName));
  if (!start) {
    SystemPrintf(kMsgFatalError,
                 "World file does not contain a room called '%s' which is used\n"
                 "as a starting point!\n",
                 startName);
    return false;
  }
  return true;
}

// From the options to the first frame: the system opened, the world made or loaded into the
// world made here, the camera at the start, the console and sounds ready.
bool Strollview::Start(const int argc, const char* const* argv) {
  std::unique_ptr<nxWorld> realWorld(new nxWorld());
  const bool initialized = Initialize(argc, argv, realWorld->GetConfig());
  // After -help, or an error the system printed and handed to the fatal-error hook, there is
  // nothing to add.
  if (!initialized || StartStatus() != nxStartStatus::kStarted) {
    if (StartStatus() == nxStartStatus::kStarted)
      SystemPrintf(kMsgFatalError, "Error initializing system!\n");
    return false;
  }
  if (settings.WorldNameTooLong()) {
    SystemPrintf(kMsgFatalError, "World file name is longer than %d characters!\n",
                 nxStrollviewSettings::kWorldNameMax);
    return false;
  }
  if (!exec_file.empty() && !ScriptReadable(exec_file.c_str())) return false;
  // A script gives the same walk on any machine: its frames step a fixed clock and its chances
  // come from a fixed seed.
  if (!exec_file.empty()) SystemUseFrameClock(nxWalker::kStepMs);
  // Otherwise the chances are those of the seed the program drew from the time (a test that
  // starts the application itself chooses its own).
  if (!exec_file.empty()) std::srand(kScriptSeed);
  SystemMaskFPExceptions();
  if (!Open("Nubrix")) {
    SystemPrintf(kMsgFatalError, "Error opening system!\n");
    return false;
  }
  // Off-screen only a script can end the run, and without one nobody would see or end it:
  // that is known before the world is loaded and lit.
  if (refuseUnendingRun && exec_file.empty() && FramesAreOffscreen()) {
    SystemPrintf(kMsgFatalError,
                 "No display to show the world in, and no script to run: give one with "
                 "-exec <filename>.\n");
    return false;
  }
  auto made = std::make_unique<nxStrollviewConsole>(commandRunner.GetHandler());
  nxStrollviewConsole* const newConsole = made.get();
  newConsole->echo = FramesAreOffscreen();
  console = std::move(made);
  if (newConsole->FontRefused()) {
    SetStartStatus(nxStartStatus::kFailed);
    return false;
  }
  InitWorld();
  std::unique_ptr<nxWorld> temporary = std::move(world);

  SystemPrintf(kMsgInitialization, "Nubrix version %s (%s).\n", kVersionText, kReleaseDateText);
  nxTextureManager* const manager = TextureManager(driver3D);
  manager->SetVerbose(true);

  world = std::move(realWorld);
  world->Initialize(&scfiSystem, driver3D, SystemConfig);
  view = std::make_unique<nxViewport>(world.get(), driver3D);
  nxCamera* const camera = view->GetCamera();
  commandRunner.Initialize(world.get(), camera, driver3D, console.get(), &scfiSystem);
  script_runner = std::make_unique<nxScriptRunner>(world.get(), camera);
  if (!FindScriptFunction(scriptFunctions, "message") &&
      !RegisterScriptFunction(&scriptFunctions, "message", MessageScriptFunction))
    return false;

  nxSector* start = nullptr;
  if (infinite || huge) start = BuildGeneratedWorld();
  else if (!LoadWorldFile(start)) return false;
  CreateWorldColliders(world.get(), camera);
  SystemPrintf(kMsgInitialization, "--------------------------------------\n");
  // A pause in which the start-up messages can be read on screen; nobody reads them there in a
  // headless or scripted run.
  if (exec_file.empty() && !newConsole->echo) {
    const int shown = SystemGetRealTime();
    while (unsigned(SystemGetRealTime() - shown) < 1000u) Sleep(10);
  }

  newConsole->SetMaxLines(-1);
  newConsole->SetTransparency(-1);

  view->SetSector(start);
  camera->SetOrigin(nxVec3(world->startX, world->startY, world->startZ));
  int width = 0, height = 0;
  driver3D->GetWidth(&width);
  driver3D->GetHeight(&height);
  view->SetRectangle(2, 2, width - 4, height - 4);
  temporary.reset();

  // The world's palette replaces the start-up one: the console's colours are looked up in it.
  manager->AllocPalette();
  newConsole->SetupColors(manager);
  // Cleared after the palette's choice, whose report belongs to the start-up messages: left on
  // screen it would cover the world's first frames at 8 bits only.
  newConsole->Clear();
  map_view = std::make_unique<nxMapView>(manager);

  if (nxSoundData* const tada = nxSoundBufferObject::FindSound(world.get(), "tada.wav"))
    SoundRender->PlayEphemeral(tada);
  boom_sound = nxSoundBufferObject::FindSound(world.get(), "boom.wav");
  whoosh_sound = nxSoundBufferObject::FindSound(world.get(), "whoosh.wav");

  return StartScripts();
}

nxSector* Strollview::BuildGeneratedWorld() {
  SystemPrintf(kMsgInitialization, "Creating initial room!...\n");
  world->EnableLightingCache(false);
  colldet = true;
  AddLibraryFile(world.get(), "standard", "standard.zip");
  AddTextureFile(world.get(), "txt", "stone4.gif", nullptr);
  AddTextureFile(world.get(), "txt2", "mystone2.gif", nullptr);
  nxSector* start = nullptr;
  if (infinite) {
    maze = std::make_unique<nxInfiniteMaze>();
    start = maze->BuildStart(world.get());
  } else {
    huge_room = std::make_unique<nxHugeRoom>();
    start = huge_room->Build(world.get());
  }
  world->Prepare(driver3D);
  if (huge_room) huge_room->AddAmbient(start);
  return start;
}

bool Strollview::StartScripts() {
  if (commandRunner.StartScript("autoexec.cfg")) {
    char line[kAutoexecLine];
    while (commandRunner.GetScriptLine(line, sizeof(line))) commandRunner.PerformScriptLine(line);
  }
  if (!exec_file.empty() && !commandRunner.StartScript(exec_file.c_str())) {
    SystemPrintf(kMsgFatalError, "Could not open script file '%s'!\n", exec_file.c_str());
    return false;
  }
  return true;
}

void Strollview::EndRun(std::unique_ptr<Strollview> app) {
  app->FreeBindings();
  app->commandRunner.StopScript();
  app->CleanUpHook();
  app.reset();
  strollviewApp = nullptr;
  SystemConfig = nullptr;
  ClearSystemAliveFlag();
}

int StrollviewMain(const int argc, const char* const* argv) {
  nxRegisterImageLoaders();
  nxRegisterSoundLoaders();
  std::srand(unsigned(std::time(nullptr)));
  std::unique_ptr<Strollview> app(new Strollview());
  strollviewApp = app.get();
  const std::unique_ptr<nxConfigFile> config(new nxConfigFile("nubrx.cfg", ';'));
  SystemConfig = config.get();
  app->Configure(SystemConfig);

  app->refuseUnendingRun = true;
  const bool started = app->Start(argc, argv);
  // Off-screen the run ends with its script (Start has refused a run without one); in a window
  // the script's frames keep to the real clock's pace.
  if (started && app->GetSimpleConsole()->echo) app->endWithScript = true;
  else if (started && !app->exec_file.empty()) app->paceScript = true;
  if (started) app->Loop();

  // Start-up that ended after the help or an error the system reported ends quietly.
  const nxStartStatus status = app->StartStatus();
  if (status == nxStartStatus::kStarted) StdoutPrintf("Cleaning up...\n");
  Strollview::EndRun(std::move(app));
  if (status == nxStartStatus::kHelpShown) return 0;
  return started ? 0 : 1;
}
