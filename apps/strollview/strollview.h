// The walk-through demo: the application object that opens the system, loads or builds a world,
// and walks a camera with a body through it, with a console, key bindings, commands, overlays
// and screenshots.
#ifndef NX_APPS_STROLLVIEW_STROLLVIEW_H
#define NX_APPS_STROLLVIEW_STROLLVIEW_H

#include <cstdlib>

#include "geom/vector3.h"
#include "system/os2system.h"

// The program's random numbers run 0 .. 32767, the range its scalings assume, whatever the range
// of the C library's rand().
inline int StrollRandom() { return std::rand() & 0x7fff; }

class nxCamera;
class nxHugeRoom;
class nxInfiniteMaze;
class nxMapView;
class nxMeshCollider;
class nxPolygon3D;
class nxPolygonSet;
class nxScriptRunner;
class nxSector;
class nxSimpleConsole;
class nxSoundData;
class nxStatLight;
class nxStrollviewConsole;
class nxTexturePixmap;
class nxViewport;
class nxWorld;

// Longest world file name, in characters.
const int STROLLVIEW_WORLD_NAME_MAX = 99;

// One key binding: a key with its modifiers and the command line it performs.
struct nxKeyBinding {
  nxKeyBinding* next;  // older
  nxKeyBinding* prev;  // newer
  int key;
  int shift, alt, ctrl;
  char* command;  // owned (array new)
  int status;     // "status-": the command gets 1 on key-down and 0 on key-up
  int pressed;    // for a status binding: the last state sent
};

class Strollview : public nxOS2System {
 public:
  Strollview();
  ~Strollview() override;

  void NextFrame(int elapsedTime, int currentTime) override;
  void Help() override;
  bool ParseArg(int argc, const char* const* argv, int& i) override;
  // Notices reach standard output on their own: the console does not echo them again.
  void ConsoleOut(const char* text) override;

  // Gives every sector and thing of the world its collision shape (the camera is not used).
  virtual void CreateWorldColliders(nxWorld* world, nxCamera* camera);
  // The collision shapes of one sector and its things (also for maze cells as they are built).
  static void AttachWorldColliders(nxSector* sector);
  // Called once by the clean-up at the end of the program.
  virtual void CleanUpHook() {}
  // Makes the walker's body and legs shapes; called by the first collision step.
  virtual void CreateBodyColliders();

  // Start-up up to the main loop: false after a fatal message (the caller then cleans up and
  // ends through the fatal-error hook).
  bool Start(int argc, const char* const* argv);
  bool InitWorld();
  bool LoadWorldFile(nxSector*& start);

  // The command set of the demo; false when the command is not one of its own.
  static bool PerformExtension(const char* command, const char* argument);
  bool Perform(const char* command, const char* argument);
  // The held-key movement commands and the immediate ones; false for any other name.
  bool PerformMovement(const char* command, const char* argument);

  // Per-frame work (frame.cpp).
  void MoveCollide(int elapsedTime, int currentTime);
  void CollideWalker(nxVec3& move);
  // Moves the camera through portals; a move that would leave it without a sector is refused
  // and the camera stays where it was. False when refused.
  bool MoveCamera(const nxVec3& move);
  // The walker's heading (yaw and pitch) from the camera's orientation, after a command turned
  // the camera itself, so that the next walker step keeps the new view.
  void HeadingFromCamera();
  void Strafe(float value, bool tick);
  void Step(float value, bool tick);
  void Rotate(float value, bool tick);
  void Look(float value, bool tick);
  // One immediate movement command ("i_forward" ...); false when the name is not one of them.
  bool ImmediateMove(const char* name, float speed, bool slow, bool fast);
  void ProbeAndPick(int x, int y);

  // Key bindings (keybind.cpp).
  static void ParseKeyName(char* keyName, nxKeyBinding* binding);
  static const char* KeyNameText(const nxKeyBinding* binding);
  void Bind(const char* argument);
  void KeyEvent(bool down, int key, bool shift, bool alt, bool ctrl);
  static void FreeBindings();
  static nxKeyBinding* FirstBinding();

  // Drawing (drawframe.cpp).
  void DrawFrame(int elapsedTime, int currentTime);
  void DrawZBuffer();
  void Capture();
  void PerfTest();
  void DumpVisibility();

  // Actors (actors.cpp): the places bots, missiles, lights and skeletons plug into.
  bool PerformActorCommand(const char* command, const char* argument);
  void SpawnBots(int currentTime);
  void MoveBots(int elapsedTime);
  void StepActors();

  nxStrollviewConsole* GetSimpleConsole() const;
  bool ConsoleActive() const;

  char* exec_file = nullptr;
  // Set for a run without a display: it ends when its script has ended.
  bool end_with_script = false;
  // Set for a script run in a window: while the script runs, its stepped frames are held to the
  // real clock's pace, so that a watcher sees the walk at its speed.
  bool pace_script = false;
  int pace_start = -1;  // the real time of the first paced frame; -1 before it
  int paced_frames = 0;
  nxVec3 walker_pos{0, 0, 0};
  nxVec3 velocity{0, 0, 0};
  nxVec3 angle{0, 0, 0};
  nxVec3 angle_velocity{0, 0, 0};
  nxMeshCollider* legs_collider = nullptr;
  nxMeshCollider* body_collider = nullptr;
  // The boxes the two colliders were made from (owned).
  nxPolygonSet* legs_box = nullptr;
  nxPolygonSet* body_box = nullptr;

  float cfg_jumpspeed = 0.08f;
  float cfg_walk_accelerate = 0.007f;
  float cfg_walk_maxspeed = 0.1f;
  float cfg_walk_brake = 0.014f;
  float cfg_rotate_accelerate = 0.005f;
  float cfg_rotate_maxspeed = 0.03f;
  float cfg_rotate_brake = 0.015f;
  float cfg_look_accelerate = 0.028f;
  float cfg_body_height = 1.4f;
  float cfg_body_width = 0.5f;
  float cfg_body_depth = 0.5f;
  float cfg_eye_offset = -0.7f;
  float cfg_legs_width = 0.4f;
  float cfg_legs_depth = 0.4f;
  float cfg_legs_offset = -1.1f;

  bool body_colliders_made = false;
  bool do_edges = false;
  nxWorld* world = nullptr;
  nxScriptRunner* script_runner = nullptr;
  nxViewport* view = nullptr;
  nxTexturePixmap* logo = nullptr;
  nxInfiniteMaze* maze = nullptr;
  nxHugeRoom* huge_room = nullptr;
  nxSoundData* boom_sound = nullptr;
  nxSoundData* whoosh_sound = nullptr;
  bool fps = true;
  bool stats = false;
  bool fclear = false;
  bool coordshow = false;
  bool perftest_busy = false;
  bool zbuf = false;
  bool infinite = false;
  bool huge = false;
  bool colldet = true;
  bool freelook = false;
  bool do_gravity = true;
  bool frustrum = false;
  nxStatLight* selected = nullptr;
  nxPolygon3D* hilight = nullptr;
  nxMapView* map_view = nullptr;
  int map_mode = 0;
  float frame_rate = 0;
  bool on_ground = false;
  bool inverse_mouse = false;

  // Time not yet turned into 25 ms walker steps, in ms.
  int step_remainder = 0;
  // Frame-rate measurement over 10 frames.
  int frame_count = 1;
  int last_measure_time = -1;
  // Set by the collision step after the walker came to rest once.
  bool stopped = false;
  // The world file name was longer than STROLLVIEW_WORLD_NAME_MAX.
  bool world_name_too_long = false;
};

// The program: start-up, main loop and clean-up. 0 after a normal run; a failed start ends
// through the fatal-error hook, and 1 is returned when that hook returns.
int StrollviewMain(int argc, const char* const* argv);

extern Strollview* StrollviewApp;
extern char StrollviewWorldName[STROLLVIEW_WORLD_NAME_MAX + 1];
extern bool StrollviewBots;
extern bool StrollviewMove3D;
// Line buffers of the start-up script and of the -exec script (read one line per frame), each
// with its terminator.
const int STROLLVIEW_AUTOEXEC_LINE = 511;
const int STROLLVIEW_SCRIPT_LINE = 255;
// Step length of the walker, in ms.
const int STROLLVIEW_STEP_MS = 25;

#endif
