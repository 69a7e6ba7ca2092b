// The per-frame step: accelerated and immediate movement, input events, the walker's motion in
// fixed 25 ms steps, drawing, and one line of the running command script.
#include <cmath>
#include <cstring>
#include <strings.h>

#include "apps/strollview/strollview.h"
#include "apps/strollview/console.h"
#include "apps/strollview/mapview.h"
#include "demokit/commandrunner.h"
#include "demokit/simpleconsole.h"
#include "demokit/viewport.h"
#include "engine/camera.h"
#include "engine/clights.h"
#include "engine/globals.h"
#include "loader/script.h"
#include "engine/sector.h"
#include "engine/world.h"
#include "system/eventring.h"
#include "system/iface/driver2d.h"
#include "system/iface/driver3d.h"
#include "system/iface/soundrender.h"
#include "system/inputevent.h"
#include "system/keyboardinput.h"
#include "system/system.h"

namespace {

// The keyboard look stops at this pitch: a quarter of 355/113.
const float kPitchLimit = 355.0f / 452.0f;
const int kTickMs = 100;

// One accelerated movement: a velocity component driven in 100 ms ticks while its key is held.
struct nxAccelerated {
  bool ticking = false;
  float step = 0;
  int clock = 0;
  bool started = false;
};

nxAccelerated strafeState, stepState, rotateState;
float lookSpeed = 0;
int nextBotTime = 0;
bool botClockStarted = false;
bool walkButton = false;
bool skipMouseMove = true;

void Accelerate(nxAccelerated& state, float& v, const float value, const bool tick,
                const float accelerate, const float maxSpeed, const float brake) {
  const int now = SystemGetTime();
  if (!state.started) {
    state.started = true;
    state.clock = now;
  }
  if (!tick) {
    const bool held = std::fabs(value) > 0.001f;
    if (held != state.ticking) {
      state.ticking = held;
      state.step = value * accelerate;
      state.clock = now - kTickMs;
    }
  }
  while (now - state.clock > kTickMs - 1) {
    if (state.ticking) {
      if (std::fabs(v) < maxSpeed) v += state.step;
    } else if (v > brake) {
      v -= brake;
    } else if (v < -brake) {
      v += brake;
    } else {
      v = 0;
    }
    state.clock += kTickMs;
  }
}

// A step past the limit is not taken; one that comes back towards it is (faceup and facedown
// leave the pitch beyond the limit).
void ApplyPitch(float& pitch, const float delta) {
  const float next = pitch + delta;
  if (std::fabs(next) <= kPitchLimit || std::fabs(next) < std::fabs(pitch)) pitch = next;
}

}  // namespace

bool Strollview::MoveCamera(const nxVec3& move) {
  nxCamera* const camera = view->GetCamera();
  const nxVec3 origin = camera->GetOrigin();
  const nxMat3 o2t = camera->GetO2T();
  nxSector* const sector = camera->GetSector();
  const bool mirrored = camera->IsMirrored();
  camera->MoveWorld(move);
  if (camera->GetSector()) return true;
  // A move into a part of the world that does not exist (yet): stay where we were.
  camera->SetO2T(o2t);
  camera->SetOrigin(origin);
  camera->SetSector(sector);
  camera->SetMirrored(mirrored);
  return false;
}

void Strollview::HeadingFromCamera() {
  // The walker's camera is the world's y rotation by the yaw, then its own x rotation by the
  // pitch: the yaw leaves the camera's x axis level, and the pitch tilts its z axis off the
  // level towards its y axis. A roll is dropped.
  const nxMat3& m = view->GetCamera()->GetT2O();
  angle.y = std::atan2(-m.m31, m.m11);
  angle.x = std::atan2(-m.m23, m.m22);
}

void Strollview::Strafe(const float value, const bool tick) {
  if (StrollviewMove3D || map_mode) return;
  Accelerate(strafeState, velocity.x, value, tick, cfg_walk_accelerate, cfg_walk_maxspeed,
             cfg_walk_brake);
}

void Strollview::Step(const float value, const bool tick) {
  if (StrollviewMove3D || map_mode) return;
  Accelerate(stepState, velocity.z, value, tick, cfg_walk_accelerate, cfg_walk_maxspeed,
             cfg_walk_brake);
}

void Strollview::Rotate(const float value, const bool tick) {
  if (StrollviewMove3D || map_mode) return;
  Accelerate(rotateState, angle_velocity.y, value, tick, cfg_rotate_accelerate, cfg_rotate_maxspeed,
             cfg_rotate_brake);
}

void Strollview::Look(const float value, const bool tick) {
  if (StrollviewMove3D || map_mode) return;
  if (!tick) lookSpeed = value * cfg_look_accelerate;
  ApplyPitch(angle.x, lookSpeed);
}

bool Strollview::ImmediateMove(const char* name, const float speed, const bool slow,
                               const bool fast) {
  static const struct {
    const char* name;
    bool rotate;
    bool worldAxis;
    nxVec3 axis;
    float normal, fast;
  } kMoves[] = {
      {"i_forward", false, false, {0, 0, 1}, 1.0f, 4.0f},
      {"i_backward", false, false, {0, 0, -1}, 0.6f, 1.2f},
      {"i_left", false, false, {-1, 0, 0}, 1.0f, 4.0f},
      {"i_right", false, false, {1, 0, 0}, 1.0f, 4.0f},
      {"i_up", false, false, {0, 1, 0}, 1.0f, 4.0f},
      {"i_down", false, false, {0, -1, 0}, 1.0f, 4.0f},
      {"i_rotleftc", true, false, {0, -1, 0}, 0.2f, 0.4f},
      {"i_rotrightc", true, false, {0, 1, 0}, 0.2f, 0.4f},
      {"i_rotleftw", true, true, {0, -1, 0}, 0.2f, 0.4f},
      {"i_rotrightw", true, true, {0, 1, 0}, 0.2f, 0.4f},
      {"i_rotleftx", true, false, {1, 0, 0}, 0.2f, 0.4f},
      {"i_rotrightx", true, false, {-1, 0, 0}, 0.2f, 0.4f},
      {"i_rotleftz", true, false, {0, 0, 1}, 0.2f, 0.4f},
      {"i_rotrightz", true, false, {0, 0, -1}, 0.2f, 0.4f},
  };
  for (const auto& m : kMoves) {
    if (strcasecmp(name, m.name) != 0) continue;
    if (map_mode) {
      // Six of the moves steer the map camera, the others do nothing while the map is shown.
      const struct {
        const char* name;
        void (nxMapView::*move)(float, bool, bool);
      } kMapMoves[] = {
          {"i_forward", &nxMapView::Forward},      {"i_backward", &nxMapView::Backward},
          {"i_rotleftc", &nxMapView::RotateLeft},  {"i_rotrightc", &nxMapView::RotateRight},
          {"i_rotleftx", &nxMapView::RotateLeftX}, {"i_rotrightx", &nxMapView::RotateRightX}};
      for (const auto& mm : kMapMoves)
        if (map_view && strcasecmp(name, mm.name) == 0) (map_view->*mm.move)(speed, slow, fast);
      return true;
    }
    const float factor = speed * (slow ? (m.rotate ? 0.005f : 0.01f) : fast ? m.fast : m.normal);
    nxCamera* const camera = view->GetCamera();
    if (!m.rotate) MoveCamera(camera->GetT2O() * m.axis * factor);
    else if (m.worldAxis) camera->RotateWorld(m.axis, factor);
    else camera->RotateThis(m.axis, factor);
    if (m.rotate) HeadingFromCamera();
    return true;
  }
  return false;
}

void Strollview::NextFrame(const int elapsedTime, const int currentTime) {
  nxOS2System::NextFrame(elapsedTime, currentTime);
  if (StrollviewBots) {
    if (!botClockStarted) {
      botClockStarted = true;
      nextBotTime = currentTime + 10000;
    }
    if (currentTime - nextBotTime > 0) {
      SpawnBots(currentTime);
      nextBotTime = currentTime + 10000;
    }
  }

  nxCamera* const camera = view->GetCamera();
  if (!ConsoleActive()) {
    Strafe(0, true);
    if (!StrollviewMove3D && !map_mode) ApplyPitch(angle.x, lookSpeed);
    Step(0, true);
    Rotate(0, true);
    nxSoundListener* listener = nullptr;
    if (SoundRender && SoundRender->GetListener(&listener) == NX_OK && listener) {
      const nxVec3& p = camera->GetOrigin();
      const nxMat3& m = camera->GetT2O();
      listener->SetPosition(p.x, p.y, p.z);
      listener->SetDirection(m.m13, m.m23, m.m33, m.m12, m.m22, m.m32);
    }
  }
  if (walkButton) Step(1.0f, false);

  while (nxInputEvent* const event = EventQueue->Get()) {
    switch (event->Type) {
    case nxevKeyDown:
    case nxevKeyUp:
      KeyEvent(event->Type == nxevKeyDown, event->Key, (event->Shift & NXMOD_SHIFT) != 0,
               (event->Shift & NXMOD_ALT) != 0, (event->Shift & NXMOD_CTRL) != 0);
      break;
    case nxevMouseMove:
      if (!freelook) {
        skipMouseMove = true;
        break;
      }
      Driver2D->SetMousePosition(FrameWidth / 2, FrameHeight / 2);
      if (skipMouseMove) {
        skipMouseMove = false;
        break;
      }
      angle.y += float(event->X - FrameWidth / 2) / (2.0f * FrameWidth);
      angle.x +=
          float(event->Y - FrameHeight / 2) / (2.0f * FrameHeight) * (1 - 2 * int(inverse_mouse));
      break;
    case nxevButtonDown:
      if (event->Button == 1) walkButton = true;
      else if (event->Button == 2) ProbeAndPick(event->X, event->Y);
      break;
    case nxevButtonUp:
      if (event->Button == 1) {
        walkButton = false;
        Step(0, false);
      }
      break;
    case nxevBroadcast:
      if (event->Code == NXBC_FOCUSCHANGED && event->Info == 0 && Keyboard) Keyboard->Reset();
      break;
    default: break;
    }
    delete event;
  }

  MoveBots(elapsedTime);
  MoveCollide(elapsedTime, currentTime);
  DrawFrame(elapsedTime, currentTime);
  if (!perftest_busy) {
    char line[STROLLVIEW_SCRIPT_LINE];
    if (nxCommandRunner::GetScriptLine(line, sizeof(line))) nxCommandRunner::PerformLine(line);
    if (end_with_script && !nxCommandRunner::ScriptFile && !SystemShutdownFlag) {
      SystemPrintf(MSG_INITIALIZATION, "The script has ended, and so does the run.\n");
      SystemShutdownFlag = true;
    }
  }
  if (pace_script && nxCommandRunner::ScriptFile) {
    if (pace_start == -1) pace_start = SystemGetRealTime();
    paced_frames++;
    const int ahead = paced_frames * STROLLVIEW_STEP_MS - (SystemGetRealTime() - pace_start);
    if (ahead > 0) Sleep(ahead);
  }
}

void Strollview::MoveCollide(const int elapsedTime, const int) {
  CLights::UpdateAll();
  if (colldet) {
    if (!body_colliders_made) {
      CreateBodyColliders();
      body_colliders_made = true;
    }
    // Fixed steps from an accumulator, so that walking and gravity keep their speed whatever
    // the frame rate; the part of a step left over waits for the next frame.
    step_remainder += elapsedTime > 0 ? elapsedTime : 0;
    const int steps = step_remainder / STROLLVIEW_STEP_MS;
    step_remainder -= steps * STROLLVIEW_STEP_MS;
    nxCamera* const camera = view->GetCamera();
    for (int i = 0; i < steps; i++) {
      if (!StrollviewMove3D) {
        camera->SetO2T(nxMat3());
        camera->RotateWorld(nxVec3(0, 1, 0), angle.y);
        if (!do_gravity) camera->RotateThis(nxVec3(1, 0, 0), angle.x);
      }
      nxVec3 move = camera->GetT2O() * velocity;
      if (std::fabs(move.x) >= 1e-6f || std::fabs(move.y) >= 1e-6f || std::fabs(move.z) >= 1e-6f) {
        stopped = false;
        CollideWalker(move);
      } else if (!stopped) {
        stopped = true;
        CollideWalker(move);
      }
      if (do_gravity && !StrollviewMove3D) camera->RotateThis(nxVec3(1, 0, 0), angle.x);
      angle += angle_velocity;
    }
  }
  if (frame_count < 1) {
    // The frame rate shown is the machine's, whatever clock the frames step.
    const int t = SystemGetRealTime();
    if (last_measure_time != -1 && last_measure_time != t)
      frame_rate = 10000.0f / float(t - last_measure_time);
    frame_count = 10;
    last_measure_time = t;
  }
  frame_count--;
  if (script_runner) script_runner->StepRunningScripts();
}
