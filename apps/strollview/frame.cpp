// The per-frame step: accelerated and immediate movement, input events, the walker's motion in
// fixed 25 ms steps, drawing, and one line of the running command script.
#include <cmath>
#include <cstring>
#include <memory>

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
#include "util/helpers.h"

bool Strollview::MoveCamera(const nxVec3& move) {
  return nxWalker::MoveCamera(view->GetCamera(), move);
}

void Strollview::HeadingFromCamera() { walker.HeadingFromCamera(view->GetCamera()); }

// While move3d is on or the map is shown, Strafe, Step, Rotate and Look drop their request before
// it reaches the walker, the per-frame tick from NextFrame included. With tick false the value is
// a new request; NextFrame ticks with a value of 0.
void Strollview::Strafe(const float value, const bool tick) {
  if (walker.move3d || map_mode) return;
  walker.Strafe(value, tick);
}

void Strollview::Step(const float value, const bool tick) {
  if (walker.move3d || map_mode) return;
  walker.Step(value, tick);
}

void Strollview::Rotate(const float value, const bool tick) {
  if (walker.move3d || map_mode) return;
  walker.Rotate(value, tick);
}

void Strollview::Look(const float value, const bool tick) {
  if (walker.move3d || map_mode) return;
  walker.Look(value, tick);
}

// Looks the name up without regard to case and applies one move at once, past the walker's own
// Step and Rotate. False means the name is not in kMoves; true means it was recognised, even if
// nothing moved because the map is shown.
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
    if (StrCaseCmp(name, m.name) != 0) continue;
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
        if (map_view && StrCaseCmp(name, mm.name) == 0)
          (map_view.get()->*mm.move)(speed, slow, fast);
      // True also for a move such as i_up that the map has no use for, so the caller does not take
      // it for an unknown name.
      return true;
    }
    // Slow wins when slow and fast are both set. At speed 1, i_forward gets 0.01 slow, 1 normal
    // and 4 fast; i_rotleftc gets 0.005, 0.2 and 0.4.
    const float factor = speed * (slow ? (m.rotate ? 0.005f : 0.01f) : fast ? m.fast : m.normal);
    nxCamera* const camera = view->GetCamera();
    // The axes in kMoves are the camera's own, so a shift is first turned into world space;
    // i_forward thus follows the view, up and down included.
    if (!m.rotate) MoveCamera(camera->GetT2O() * m.axis * factor);
    else if (m.worldAxis) camera->RotateWorld(m.axis, factor);
    else camera->RotateThis(m.axis, factor);
    // A rotation here turns the camera behind the walker's back, so the walker has to take its
    // heading from the camera again. A shift leaves the heading as it was.
    if (m.rotate) HeadingFromCamera();
    return true;
  }
  return false;
}

// Input is handled before the motion and the motion before the drawing, so a frame shows the
// events taken in it. The script line comes last and finds the finished frame.
void Strollview::NextFrame(const int elapsedTime, const int currentTime) {
  nxOS2System::NextFrame(elapsedTime, currentTime);
  if (settings.bots) {
    // The first frame with bots on only starts the clock, so the first bots come more than 10000
    // ticks later. Each next time counts from the frame that spawned, so a long frame brings one
    // spawn and not several.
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
    Look(0, true);
    Step(0, true);
    Rotate(0, true);
    nxSoundListener* listener = nullptr;
    if (SoundRender && SoundRender->GetListener(&listener) == kOk && listener) {
      const nxVec3& p = camera->GetOrigin();
      const nxMat3& m = camera->GetT2O();
      listener->SetPosition(p.x, p.y, p.z);
      // The third column of the matrix is the camera's z axis in world space, the way it looks,
      // and the second is its y axis, the way up.
      listener->SetDirection(m.m13, m.m23, m.m33, m.m12, m.m22, m.m32);
    }
  }
  // A held button asks for the step anew in each frame; its release sends the Step(0, false) that
  // ends it.
  if (walkButton) Step(1.0f, false);

  // The queue hands over each event it gives.
  for (std::unique_ptr<nxInputEvent> event(eventQueue->Get()); event;
       event.reset(eventQueue->Get())) {
    switch (event->Type) {
    case kEvKeyDown:
    case kEvKeyUp:
      KeyEvent(event->Type == kEvKeyDown, event->key, (event->shift & kModShift) != 0,
               (event->shift & kModAlt) != 0, (event->shift & kModCtrl) != 0);
      break;
    case kEvMouseMove:
      if (!freelook) {
        // Set by every move outside freelook, so the first move after freelook goes on is dropped.
        // Its distance from the centre only tells where the pointer happened to be, and would jerk
        // the view.
        skipMouseMove = true;
        break;
      }
      // Back to the centre after each move, because the turn below is measured from there.
      driver2D->SetMousePosition(FrameWidth / 2, FrameHeight / 2);
      if (skipMouseMove) {
        skipMouseMove = false;
        break;
      }
      // In a frame 640 wide, a pointer at x = 480 adds 160 / 1280 = 0.125. Dividing by the frame
      // size makes the turn the same at any resolution; inverse_mouse only flips the sign of the
      // vertical part.
      walker.angle.y += float(event->x - FrameWidth / 2) / (2.0f * FrameWidth);
      walker.angle.x +=
          float(event->y - FrameHeight / 2) / (2.0f * FrameHeight) * (1 - 2 * int(inverse_mouse));
      break;
    case kEvButtonDown:
      if (event->button == 1) walkButton = true;
      else if (event->button == 2) ProbeAndPick(event->x, event->y);
      break;
    case kEvButtonUp:
      if (event->button == 1) {
        walkButton = false;
        Step(0, false);
      }
      break;
    case kEvBroadcast:
      if (event->code == kBcFocuschanged && event->info == 0 && keyboard) keyboard->Reset();
      break;
    default: break;
    }
  }

  MoveBots(elapsedTime);
  MoveCollide(elapsedTime, currentTime);
  DrawFrame(elapsedTime, currentTime);
  if (!perftest_busy) {
    char line[kScriptLine];
    if (commandRunner.GetScriptLine(line, sizeof(line))) commandRunner.PerformScriptLine(line);
    // Tested after the line was performed, so the last command still runs. With no script open at
    // all the run ends after its first frame; the test of the flag keeps the message from
    // repeating.
    if (endWithScript && !commandRunner.ScriptFile && !SystemShutdownFlag) {
      SystemPrintf(kMsgInitialization, "The script has ended, and so does the run.\n");
      SystemShutdownFlag = true;
    }
  }
  if (paceScript && commandRunner.ScriptFile) {
    if (paceStart == -1) paceStart = SystemGetRealTime();
    pacedFrames++;
    // Measured from the start of the pacing and not from the last frame, so a slow frame is made
    // up by the next ones. After 40 frames of 25 ms, 1000 ms are due; if 900 have passed, it
    // sleeps 100.
    const int ahead = pacedFrames * nxWalker::kStepMs - (SystemGetRealTime() - paceStart);
    if (ahead > 0) Sleep(ahead);
  }
}

void Strollview::MoveCollide(const int elapsedTime, const int) {
  CLights::UpdateAll(world->GetTime());
  if (colldet) {
    // Made on the first frame that needs them. The flag is set whether or not that worked, so a
    // failure is not tried again every frame.
    if (!walker.body_colliders_made) {
      CreateBodyColliders();
      walker.body_colliders_made = true;
    }
    walker.Move(view->GetCamera(), elapsedTime, do_gravity);
  }
  if (frameCount < 1) {
    // The frame rate shown is the machine's, whatever clock the frames step.
    const int t = SystemGetRealTime();
    // Ten frames lie between two measurements, hence 10 * 1000 / ms: 400 ms gives 25 frames a
    // second. A lastMeasureTime of -1, which PerfTest also leaves behind, means there is no
    // earlier time to compare with; equal times would divide by zero.
    if (lastMeasureTime != -1 && lastMeasureTime != t)
      frame_rate = 10000.0f / float(t - lastMeasureTime);
    frameCount = 10;
    lastMeasureTime = t;
  }
  frameCount--;
  if (script_runner) script_runner->StepRunningScripts();
}

void Strollview::CollideWalker(nxVec3& move) {
  walker.Collide(view->GetCamera(), move, do_gravity);
}

void Strollview::CreateBodyColliders() {
  // Without colliders collision is switched off, and MoveCollide then no longer calls walker.Move,
  // which is also where it passes on gravity.
  if (!walker.CreateBodyColliders()) colldet = false;
}

void Strollview::KeyEvent(const bool down, const int key, const bool shift, const bool alt,
                          const bool ctrl) {
  // Only presses go to the console. Releases still reach the bindings, so a key held down while
  // the console opens does not stay pressed for them.
  if (down && ConsoleActive()) {
    GetSimpleConsole()->HandleKey(key);
    return;
  }
  if (key == kKeyTab) {
    if (down && console) console->Show();
    return;
  }
  keyBindings.KeyEvent(commandRunner, down, key, shift, alt, ctrl);
}
