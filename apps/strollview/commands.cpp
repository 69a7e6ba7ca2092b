// The walk demo's own commands, offered every command line before the general commands.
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

const char* const kCoordFile = "coord";

bool Is(const char* command, const char* name) { return StrCaseCmp(command, name) == 0; }

// The general commands that set the camera's orientation.
bool TurnsCamera(const char* command) {
  for (const char* name :
       {"facenorth", "facesouth", "faceeast", "facewest", "faceup", "facedown", "turn"})
    if (Is(command, name)) return true;
  return false;
}

// Appends the "Head=(...)" line with the walker's angles to the camera file.
void SaveHead(nxSystemInterface* system, const nxVec3& angle) {
  FILE* file = nullptr;
  if (system->FOpen(kCoordFile, "a", &file) != kOk || !file) return;
  std::fprintf(file, "Head=(%g,%g,%g)\n", angle.x, angle.y, angle.z);
  system->FClose(file);
}

void LoadHead(nxSystemInterface* system, nxVec3& angle) {
  FILE* file = nullptr;
  if (system->FOpen(kCoordFile, "r", &file) != kOk || !file) return;
  char line[127];
  while (std::fgets(line, sizeof(line), file)) {
    if (std::strncmp(line, "Head=(", 6) != 0) continue;
    float x, y, z;
    if (std::sscanf(line + 6, "%f,%f,%f", &x, &y, &z) == 3) angle = nxVec3(x, y, z);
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

}  // namespace

bool Strollview::PerformExtension(const char* command, const char* argument) {
  return strollviewApp && strollviewApp->Perform(command, argument);
}

bool Strollview::Perform(const char* command, const char* argument) {
  nxCamera* const camera = view->GetCamera();

  static const struct {
    const char* command;
    bool Strollview::*field;
    const char* name;
  } kSettings[] = {{"fclear", &Strollview::fclear, "fclear"},
                   {"fps", &Strollview::fps, "fps"},
                   {"edges", &Strollview::do_edges, "do_edges"},
                   {"do_gravity", &Strollview::do_gravity, "do_gravity"},
                   {"inverse_mouse", &Strollview::inverse_mouse, "inverse_mouse"},
                   {"colldet", &Strollview::colldet, "colldet"},
                   {"frustrum", &Strollview::frustrum, "frustrum"},
                   {"zbuf", &Strollview::zbuf, "zbuf"}};
  for (const auto& s : kSettings)
    if (Is(command, s.command)) {
      nxCommandRunner::ChangeBoolean(argument, &(this->*s.field), s.name);
      return true;
    }

  if (Is(command, "move3d")) {
    nxCommandRunner::ChangeBoolean(argument, &walker.move3d, "move3d");
  } else if (Is(command, "cbuffer")) {
    bool on = world->GetCBuffer() != nullptr;
    nxCommandRunner::ChangeBoolean(argument, &on, "cbuffer");
    world->EnableCBuffer(on);
  } else if (Is(command, "freelook")) {
    nxCommandRunner::ChangeBoolean(argument, &freelook, "freelook");
    if (freelook) driver2D->SetMousePosition(FrameWidth / 2, FrameHeight / 2);
  } else if (Is(command, "stats")) {
    nxCommandRunner::ChangeBoolean(argument, &stats, "stats");
    if (stats) coordshow = false;
  } else if (Is(command, "coordshow")) {
    nxCommandRunner::ChangeBoolean(argument, &coordshow, "coordshow");
    if (coordshow) stats = false;
  } else if (TurnsCamera(command)) {
    // The general command turns the camera; the walker takes the new heading as its own.
    commandRunner.Perform(command, argument);
    HeadingFromCamera();
  } else if (Is(command, "help")) {
    commandRunner.Perform("help", argument);
    for (const char* line : kHelpLines) SystemPrintf(kMsgConsole, "%s", line);
  } else if (Is(command, "coordsave")) {
    SystemPrintf(kMsgConsole, "SAVE COORDS\n");
    if (SaveCamera(camera, kCoordFile)) SaveHead(&scfiSystem, walker.angle);
  } else if (Is(command, "coordload")) {
    SystemPrintf(kMsgConsole, "LOAD COORDS\n");
    if (LoadCamera(camera, world.get(), kCoordFile)) LoadHead(&scfiSystem, walker.angle);
  } else if (Is(command, "dumpvis")) {
    DumpVisibility();
  } else if (Is(command, "bind")) {
    Bind(argument);
  } else if (Is(command, "hi")) {
    nxPolygon3D* const polygon =
        argument && camera->GetSector() ? camera->GetSector()->GetPolygon(argument) : nullptr;
    hilight = polygon;
    if (polygon) SystemPrintf(kMsgConsole, "Hilighting polygon: '%s'\n", argument);
    else SystemPrintf(kMsgConsole, "Disabled hilighting.\n");
  } else if (Is(command, "p_alpha")) {
    if (!hilight) {
      SystemPrintf(kMsgConsole, "No polygon selected!\n");
    } else if (!hilight->GetPortal()) {
      SystemPrintf(kMsgConsole, "Only for portals!\n");
    } else {
      int alpha = hilight->GetPortal()->GetAlpha();
      nxCommandRunner::ChangeInt(argument, &alpha, "portal alpha", 0, 100);
      hilight->GetPortal()->SetAlpha(alpha);
    }
  } else if (Is(command, "s_fog")) {
    nxSector* const sector = camera->GetSector();
    if (!sector) return true;
    nxFog& fog = sector->GetFog();
    if (!argument) {
      SystemPrintf(kMsgConsole, "Fog in current sector (%f,%f,%f) density=%f\n", fog.red, fog.green,
                   fog.blue, fog.density);
    } else {
      float r, g, b, density;
      if (ScanParams(argument, "%f,%f,%f,%f", &r, &g, &b, &density) != 4) {
        SystemPrintf(kMsgConsole, "Expected r,g,b,density. Got something else!\n");
        return false;
      }
      sector->SetFog(r, g, b, density);
    }
  } else if (Is(command, "capture")) {
    Capture();
  } else if (Is(command, "perftest")) {
    PerfTest();
  } else if (Is(command, "debug0") || Is(command, "debug1") || Is(command, "debug2")) {
    SystemPrintf(kMsgConsole, "No %s implementation in this version.\n", command);
  } else if (Is(command, "jump")) {
    walker.Jump(do_gravity);
  } else if (Is(command, "addlight")) {
    const nxVec3& p = camera->GetOrigin();
    float r, g, b, radius;
    int flag;
    nxDynLight* light;
    const bool given =
        argument && ScanParams(argument, "%f,%f,%f,%f,%d", &r, &g, &b, &radius, &flag) == 5;
    if (given) {
      light = new nxDynLight(p.x, p.y, p.z, radius, r, g, b);
      if (flag) light->SetFlags(1, 1);
    } else {
      light = new nxDynLight(p.x, p.y, p.z, 6.0f, 1, 1, 1);
    }
    world->AddDynLight(light);
    light->SetSector(camera->GetSector());
    light->Setup(world.get());
    if (!given) AddDriftingLight(light);
    SystemPrintf(kMsgConsole, "Dynamic light added.\n");
  } else if (Is(command, "dellight")) {
    if (nxDynLight* const light = world->GetFirstDynLight()) {
      DeleteDynLight(world.get(), light);
      SystemPrintf(kMsgConsole, "Dynamic light deleted.\n");
    }
  } else if (Is(command, "dellights")) {
    while (nxDynLight* const light = world->GetFirstDynLight()) DeleteDynLight(world.get(), light);
    SystemPrintf(kMsgConsole, "All dynamic lights deleted.\n");
  } else if (Is(command, "picklight") || Is(command, "droplight")) {
  } else if (Is(command, "map")) {
    static const char* const kChoices[] = {"off", "overlay", "on", nullptr};
    nxCommandRunner::ChangeChoice(argument, &map_mode, "map", kChoices, 3);
  } else if (Is(command, "snd_play")) {
    nxSoundData* const sound =
        argument ? nxSoundBufferObject::FindSound(world.get(), argument) : nullptr;
    if (sound) SoundRender->PlayEphemeral(sound);
    else SystemPrintf(kMsgConsole, "Sound '%s' not found!\n", argument ? argument : "");
  } else if (Is(command, "snd_volume")) {
    float volume = 0;
    SoundRender->GetVolume(&volume);
    nxCommandRunner::ChangeFloat(argument, &volume, "snd_volume", 0.0f, 1.0f);
    SoundRender->SetVolume(volume);
  } else {
    return PerformMovement(command, argument) || PerformActorCommand(command, argument);
  }
  return true;
}

bool Strollview::PerformMovement(const char* command, const char* argument) {
  static const struct {
    const char* command;
    const char* immediate;
    void (Strollview::*accelerated)(float, bool);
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
    float value = 1.0f;
    if (argument) ScanParams(argument, "%f", &value);
    if (walker.move3d || map_mode) {
      if (value != 0) ImmediateMove(m.immediate, 0.1f, false, false);
    } else {
      (this->*m.accelerated)(m.direction * value, false);
    }
    return true;
  }
  if (std::strncmp(command, "i_", 2) == 0 || std::strncmp(command, "I_", 2) == 0) {
    int slow = 0, fast = 0;
    if (argument) ScanParams(argument, "%d,%d", &slow, &fast);
    return ImmediateMove(command, 0.1f, slow != 0, fast != 0);
  }
  return false;
}
