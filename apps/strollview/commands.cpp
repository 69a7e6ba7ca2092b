// The walk demo's own commands, offered every command line before the general commands.
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "apps/strollview/actors.h"
#include "apps/strollview/strollview.h"
#include "demokit/camerafile.h"
#include "demokit/commandrunner.h"
#include "demokit/viewport.h"
#include "engine/camera.h"
#include "engine/light.h"
#include "engine/polygon.h"
#include "engine/portal.h"
#include "engine/sector.h"
#include "engine/world.h"
#include "media/soundbuffer.h"
#include "system/iface/driver2d.h"
#include "system/iface/soundrender.h"
#include "system/system.h"
#include "util/helpers.h"
#include "util/tokenparser.h"

namespace {

// CoordSave and CoordLoad use this one file for two writers and two readers: SaveCamera and
// LoadCamera handle the camera, SaveHead and LoadHead the extra line with the walker's angles.
const char* const kCoordFile = "coord";

// The comparison ignores case, so "FPS" finds the "fps" switch.
bool Is(const char* command, const char* name) { return StrCaseCmp(command, name) == 0; }

// Appends the "Head=(...)" line with the walker's angles to the camera file.
void SaveHead(nxSystemInterface* system, const nxVec3& angle) {
  FILE* file = nullptr;
  // Cleared so that a failure which sets no errno is reported as EIO below, not as some older
  // error.
  errno = 0;
  // Append mode keeps what SaveCamera has just put in the file; opening with "w" would wipe the
  // camera out.
  bool written = system->FOpen(kCoordFile, "a", &file) == kOk && file;
  if (written) {
    // fprintf may only fill the stream's buffer. The flush makes a write error, such as a full
    // disk, show up here while it can still be reported.
    written = std::fprintf(file, "Head=(%g,%g,%g)\n", angle.x, angle.y, angle.z) > 0 &&
              std::fflush(file) == 0;
    // Closing the file may change errno, so the write's error is kept across the close for the
    // message.
    const int error = errno;
    system->FClose(file);
    errno = error;
  }
  if (!written)
    nxEnginePrintf(kMsgWarning, "Could not add the head's angle to '%s': %s!\n", kCoordFile,
                   std::strerror(errno ? errno : EIO));
}

// The angle is replaced only when three finite numbers are read. A file that cannot be opened, or
// one without a Head line, leaves it unchanged and gives no message.
void LoadHead(nxSystemInterface* system, nxVec3& angle) {
  FILE* file = nullptr;
  if (system->FOpen(kCoordFile, "r", &file) != kOk || !file) return;
  char line[127];
  while (std::fgets(line, sizeof(line), file)) {
    if (std::strncmp(line, "Head=(", 6) != 0) continue;
    char* const values = line + 6;
    // Cuts the text at the closing bracket or the line end, so "Head=(0,1.5,0)" leaves "0,1.5,0".
    // With neither present, strcspn returns the full length and the zero lands on the existing
    // terminator.
    values[std::strcspn(values, ")\n")] = 0;
    float x, y, z;
    // sscanf accepts "nan" and "inf" as floats, so the count of three is not enough to keep such
    // values out of the walker's angle.
    if (std::sscanf(values, "%f,%f,%f", &x, &y, &z) == 3 && std::isfinite(x) && std::isfinite(y) &&
        std::isfinite(z))
      angle = nxVec3(x, y, z);
    else
      nxEnginePrintf(kMsgWarning,
                     "The head's angle in '%s' is not three finite numbers: '%.60s'; it stays "
                     "as it was!\n",
                     kCoordFile, values);
    // The first Head line settles the matter, whether its numbers were usable or not.
    break;
  }
  system->FClose(file);
}

const char* const kHelpLines[] = {
    "-*- Additional commands -*-\n",
    " coordsave, coordload, dumpvis\n",
    " bind, fclear, addlight, dellight, dellights\n",
    " picklight, droplight, colldet, stats, hi, frustrum\n",
    " fps, perftest, capture, coordshow, zbuf, freelook\n",
    " map, fire, debug0, debug1, debug2, edges, p_alpha, s_fog\n",
    " snd_play, snd_volume, do_gravity, cbuffer\n",
    " addbot, delbot, loadsprite, addsprite, addskel, addghost\n",
    " step_forward, step_backward, strafe_left, strafe_right\n",
    " look_up, look_down, rotate_left, rotate_right, jump, move3d\n",
    " i_forward, i_backward, i_left, i_right, i_up, i_down\n",
    " i_rotleftc, i_rotleftw, i_rotrightc, i_rotrightw\n",
    " i_rotleftx, i_rotleftz, i_rotrightx, i_rotrightz\n",
};

// The switches that are no more than a field of the application.
const struct {
  const char* command;
  // A pointer to member, so the table can be constant and Perform applies it to its own instance.
  bool Strollview::*field;
  // The name handed to ChangeBoolean; it can differ from the typed command, as "edges" does from
  // "do_edges".
  const char* name;
} kSwitches[] = {{"fclear", &Strollview::fclear, "fclear"},
                 {"fps", &Strollview::fps, "fps"},
                 {"edges", &Strollview::do_edges, "do_edges"},
                 {"do_gravity", &Strollview::do_gravity, "do_gravity"},
                 {"inverse_mouse", &Strollview::inverse_mouse, "inverse_mouse"},
                 {"colldet", &Strollview::colldet, "colldet"},
                 {"frustrum", &Strollview::frustrum, "frustrum"},
                 {"zbuf", &Strollview::zbuf, "zbuf"}};

// Switches and choices that do more than set a field.

bool Move3D(Strollview& app, const char*, const char* argument) {
  // This flag belongs to the walker, not to Strollview itself, so a kSwitches row cannot point at
  // it.
  nxCommandRunner::ChangeBoolean(argument, &app.walker.move3d, "move3d");
  return true;
}

bool CBuffer(Strollview& app, const char*, const char* argument) {
  // There is no stored flag to change: the present state is read from whether the world has a
  // c-buffer, and the result is handed back through EnableCBuffer.
  bool on = app.world->GetCBuffer() != nullptr;
  nxCommandRunner::ChangeBoolean(argument, &on, "cbuffer");
  app.world->EnableCBuffer(on);
  return true;
}

bool FreeLook(Strollview& app, const char*, const char* argument) {
  nxCommandRunner::ChangeBoolean(argument, &app.freelook, "freelook");
  // Runs whenever the command leaves freelook on, even if it was on before; a 640 by 480 frame
  // puts the pointer at 320, 240.
  if (app.freelook) app.driver2D->SetMousePosition(app.FrameWidth / 2, app.FrameHeight / 2);
  return true;
}

// The bottom right line shows the frame's counts or the camera's place, not both.
bool Stats(Strollview& app, const char*, const char* argument) {
  nxCommandRunner::ChangeBoolean(argument, &app.stats, "stats");
  // Only switching on clears the other display; switching stats off leaves coordshow as it is.
  if (app.stats) app.coordshow = false;
  return true;
}

bool CoordShow(Strollview& app, const char*, const char* argument) {
  nxCommandRunner::ChangeBoolean(argument, &app.coordshow, "coordshow");
  if (app.coordshow) app.stats = false;
  return true;
}

bool Map(Strollview& app, const char*, const char* argument) {
  static const char* const kChoices[] = {"off", "overlay", "on", nullptr};
  // The 3 counts the names without the closing null. PerformMovement tests the mode too: while it
  // is nonzero, the movement keys make immediate moves.
  nxCommandRunner::ChangeChoice(argument, &app.map_mode, "map", kChoices, 3);
  return true;
}

// The camera and the walker.

// A general command that sets the camera's orientation: the walker takes the new heading as its
// own.
bool TurnCamera(Strollview& app, const char* command, const char* argument) {
  // The general command has to run first, because the heading is then taken from the orientation
  // it leaves in the camera.
  app.commandRunner.Perform(command, argument);
  app.HeadingFromCamera();
  return true;
}

bool CoordSave(Strollview& app, const char*, const char*) {
  SystemPrintf(kMsgConsole, "SAVE COORDS\n");
  // The angles are appended only after the camera was saved, so a failed save does not gain a
  // stray Head line.
  if (SaveCamera(app.view->GetCamera(), kCoordFile)) SaveHead(&app.scfiSystem, app.walker.angle);
  return true;
}

bool CoordLoad(Strollview& app, const char*, const char*) {
  SystemPrintf(kMsgConsole, "LOAD COORDS\n");
  if (LoadCamera(app.view->GetCamera(), app.world.get(), kCoordFile))
    LoadHead(&app.scfiSystem, app.walker.angle);
  return true;
}

bool Jump(Strollview& app, const char*, const char*) {
  app.walker.Jump(app.do_gravity);
  return true;
}

// The polygons and the sector around the camera.

bool Hilight(Strollview& app, const char*, const char* argument) {
  nxSector* const sector = app.view->GetCamera()->GetSector();
  // The name is looked up only in the camera's current sector. No argument, no sector or an
  // unknown name all give null, which clears the highlight; a bare "hi" therefore switches it off.
  nxPolygon3D* const polygon = argument && sector ? sector->GetPolygon(argument) : nullptr;
  app.hilight = polygon;
  if (polygon) SystemPrintf(kMsgConsole, "Hilighting polygon: '%s'\n", argument);
  else SystemPrintf(kMsgConsole, "Disabled hilighting.\n");
  return true;
}

bool PortalAlpha(Strollview& app, const char*, const char* argument) {
  if (!app.hilight) {
    SystemPrintf(kMsgConsole, "No polygon selected!\n");
  } else if (!app.hilight->GetPortal()) {
    SystemPrintf(kMsgConsole, "Only for portals!\n");
  } else {
    // The portal offers its alpha through a getter and a setter, so a local copy is changed within
    // the limits 0 to 100 and then written back.
    int alpha = app.hilight->GetPortal()->GetAlpha();
    nxCommandRunner::ChangeInt(argument, &alpha, "portal alpha", 0, 100);
    app.hilight->GetPortal()->SetAlpha(alpha);
  }
  return true;
}

// False for an argument that is not four numbers.
bool SectorFog(Strollview& app, const char*, const char* argument) {
  nxSector* const sector = app.view->GetCamera()->GetSector();
  if (!sector) return true;
  nxFog& fog = sector->GetFog();
  if (!argument) {
    SystemPrintf(kMsgConsole, "Fog in current sector (%f,%f,%f) density=%f\n", fog.red, fog.green,
                 fog.blue, fog.density);
    return true;
  }
  float r, g, b, density;
  // All four values must parse before the fog is touched: "1,0,0" yields three, so the command is
  // refused and the sector keeps its fog.
  if (ScanParams(argument, "%f,%f,%f,%f", &r, &g, &b, &density) != 4) {
    SystemPrintf(kMsgConsole, "Expected r,g,b,density. Got something else!\n");
    return false;
  }
  sector->SetFog(r, g, b, density);
  return true;
}

// Dynamic lights.

// With "r,g,b,radius,flag" the light as given, else a white one that drifts.
bool AddLight(Strollview& app, const char*, const char* argument) {
  nxCamera* const camera = app.view->GetCamera();
  const nxVec3& p = camera->GetOrigin();
  float r, g, b, radius;
  int flag;
  nxDynLight* light;
  // Anything short of all five values counts as not given: "1,0,0,6" parses four, and the default
  // white light of radius 6 is made instead. The parsed variables are therefore read only when
  // this is true.
  const bool given =
      argument && ScanParams(argument, "%f,%f,%f,%f,%d", &r, &g, &b, &radius, &flag) == 5;
  if (given) {
    // The command line has the radius after the colour, while the constructor takes it before.
    light = new nxDynLight(p.x, p.y, p.z, radius, r, g, b);
    if (flag) light->SetFlags(1, 1);
  } else {
    light = new nxDynLight(p.x, p.y, p.z, 6.0f, 1, 1, 1);
  }
  app.world->AddDynLight(light);
  light->SetSector(camera->GetSector());
  light->Setup(app.world.get());
  if (!given) AddDriftingLight(light);
  SystemPrintf(kMsgConsole, "Dynamic light added.\n");
  return true;
}

bool DeleteLight(Strollview& app, const char*, const char*) {
  // Takes whichever light heads the world's list. With no lights the command is still accepted,
  // but prints nothing.
  if (nxDynLight* const light = app.world->GetFirstDynLight()) {
    DeleteDynLight(app.world.get(), light);
    SystemPrintf(kMsgConsole, "Dynamic light deleted.\n");
  }
  return true;
}

bool DeleteLights(Strollview& app, const char*, const char*) {
  // The head of the list is fetched anew on each pass, since the previous light is gone; the loop
  // ends because DeleteDynLight also takes the light out of the world.
  while (nxDynLight* const light = app.world->GetFirstDynLight())
    DeleteDynLight(app.world.get(), light);
  SystemPrintf(kMsgConsole, "All dynamic lights deleted.\n");
  return true;
}

// Sound.

bool SoundPlay(Strollview& app, const char*, const char* argument) {
  nxSoundData* const sound =
      argument ? nxSoundBufferObject::FindSound(app.world.get(), argument) : nullptr;
  // A missing argument ends up in the same message as an unknown name, with an empty string in
  // place of the null pointer that %s must not get.
  if (sound) app.SoundRender->PlayEphemeral(sound);
  else SystemPrintf(kMsgConsole, "Sound '%s' not found!\n", argument ? argument : "");
  return true;
}

bool SoundVolume(Strollview& app, const char*, const char* argument) {
  float volume = 0;
  app.SoundRender->GetVolume(&volume);
  nxCommandRunner::ChangeFloat(argument, &volume, "snd_volume", 0.0f, 1.0f);
  app.SoundRender->SetVolume(volume);
  return true;
}

// Help, key bindings, dumps, screenshots and timing.

bool Help(Strollview& app, const char*, const char* argument) {
  // This entry catches "help" before the general commands see it, so their help is called
  // explicitly and the demo's lines follow.
  app.commandRunner.Perform("help", argument);
  for (const char* line : kHelpLines) SystemPrintf(kMsgConsole, "%s", line);
  return true;
}

bool Bind(Strollview& app, const char*, const char* argument) {
  app.Bind(argument);
  return true;
}

bool DumpVis(Strollview& app, const char*, const char*) {
  app.DumpVisibility();
  return true;
}

bool Capture(Strollview& app, const char*, const char*) {
  app.Capture();
  return true;
}

bool PerfTest(Strollview& app, const char*, const char*) {
  app.PerfTest();
  return true;
}

// One function can serve several rows because it prints the command it was called with. Returning
// true keeps the line from going on to the general commands.
bool NotImplemented(Strollview&, const char* command, const char*) {
  SystemPrintf(kMsgConsole, "No %s implementation in this version.\n", command);
  return true;
}

// Taken, and nothing done.
bool Ignored(Strollview&, const char*, const char*) { return true; }

// A command of the demo's own; false from perform passes the line on to the general commands.
struct StrollCommand {
  const char* name;
  // The command's name is passed along so that one function can stand behind several rows, as
  // TurnCamera does for the facing commands and "turn".
  bool (*perform)(Strollview& app, const char* command, const char* argument);
};

// Both Perform and KnowsExtension search this table, so a new row is picked up by both. Rows are
// tried only after kSwitches, so a name present there would never reach this table.
const StrollCommand kCommands[] = {
    {"move3d", Move3D},
    {"cbuffer", CBuffer},
    {"freelook", FreeLook},
    {"stats", Stats},
    {"coordshow", CoordShow},
    {"map", Map},
    {"facenorth", TurnCamera},
    {"facesouth", TurnCamera},
    {"faceeast", TurnCamera},
    {"facewest", TurnCamera},
    {"faceup", TurnCamera},
    {"facedown", TurnCamera},
    {"turn", TurnCamera},
    {"coordsave", CoordSave},
    {"coordload", CoordLoad},
    {"jump", Jump},
    {"hi", Hilight},
    {"p_alpha", PortalAlpha},
    {"s_fog", SectorFog},
    {"addlight", AddLight},
    {"dellight", DeleteLight},
    {"dellights", DeleteLights},
    {"picklight", Ignored},
    {"droplight", Ignored},
    {"snd_play", SoundPlay},
    {"snd_volume", SoundVolume},
    {"help", Help},
    {"bind", Bind},
    {"dumpvis", DumpVis},
    {"capture", Capture},
    {"perftest", PerfTest},
    {"debug0", NotImplemented},
    {"debug1", NotImplemented},
    {"debug2", NotImplemented},
};

}  // namespace

// While there is no application object, each line is declined and left to the general commands.
bool Strollview::PerformExtension(const char* command, const char* argument) {
  return strollviewApp && strollviewApp->Perform(command, argument);
}

// Only the demo's table commands can refuse a line; a switch, a movement or an actor command
// that has the name performs it.
bool Strollview::KnowsExtension(const char* command) {
  for (const StrollCommand& c : kCommands)
    if (Is(command, c.name)) return true;
  return false;
}

// The first match decides: switches, then the table, then movement, then actor commands. A table
// command's false is returned directly, so a refused "s_fog" is not tried as a movement or an
// actor command.
bool Strollview::Perform(const char* command, const char* argument) {
  for (const auto& s : kSwitches)
    if (Is(command, s.command)) {
      nxCommandRunner::ChangeBoolean(argument, &(this->*s.field), s.name);
      return true;
    }
  for (const StrollCommand& c : kCommands)
    if (Is(command, c.name)) return c.perform(*this, command, argument);
  return PerformMovement(command, argument) || PerformActorCommand(command, argument);
}

// Key commands are matched first and turn into an accelerated or an immediate move depending on
// the mode; names starting with "i_" go straight to ImmediateMove.
bool Strollview::PerformMovement(const char* command, const char* argument) {
  static const struct {
    const char* command;
    const char* immediate;
    void (Strollview::*accelerated)(float, bool);
    // The sign given to the accelerated method. Immediate moves have no use for it, as their
    // direction is part of the command's name.
    float direction;
  } kKeyMoves[] = {{"strafe_left", "i_left", &Strollview::Strafe, -1},
                   {"strafe_right", "i_right", &Strollview::Strafe, 1},
                   {"step_forward", "i_forward", &Strollview::Step, 1},
                   {"step_backward", "i_backward", &Strollview::Step, -1},
                   {"rotate_left", "i_rotleftc", &Strollview::Rotate, -1},
                   {"rotate_right", "i_rotrightc", &Strollview::Rotate, 1},
                   {"look_up", "i_rotrightx", &Strollview::Look, -1},
                   {"look_down", "i_rotleftx", &Strollview::Look, 1}};
  for (const auto& m : kKeyMoves) {
    if (!Is(command, m.command)) continue;
    // Stays 1 when the argument is missing or is not a number. In the accelerated case it scales
    // the direction: "strafe_left" with 0.5 calls Strafe with -0.5.
    float value = 1.0f;
    if (argument) ScanParams(argument, "%f", &value);
    if (walker.move3d || map_mode) {
      // ImmediateMove is not told the value, so a zero has to be stopped here or it would still
      // move. The accelerated methods do receive the zero.
      if (value != 0) ImmediateMove(m.immediate, 0.1f, false, false);
    } else {
      (this->*m.accelerated)(m.direction * value, false);
    }
    return true;
  }
  // strncmp minds the case, unlike Is, so both spellings of the prefix are tested.
  if (std::strncmp(command, "i_", 2) == 0 || std::strncmp(command, "I_", 2) == 0) {
    int slow = 0, fast = 0;
    // A flag that is missing or unreadable stays 0, so "1" alone means slow and not fast.
    if (argument) ScanParams(argument, "%d,%d", &slow, &fast);
    return ImmediateMove(command, 0.1f, slow != 0, fast != 0);
  }
  return false;
}
