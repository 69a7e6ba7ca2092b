// The walk-through demo: the application object that opens the system, loads or builds a world,
// and walks a camera with a body through it, with a console, key bindings, commands, overlays
// and screenshots.
#ifndef NX_APPS_STROLLVIEW_STROLLVIEW_H
#define NX_APPS_STROLLVIEW_STROLLVIEW_H

#include <cstdlib>
#include <memory>
#include <string>

#include "apps/strollview/keybindings.h"
#include "apps/strollview/settings.h"
#include "apps/strollview/walker.h"
#include "demokit/commandrunner.h"
#include "geom/vector3.h"
#include "system/os2system.h"

// The program's random numbers run 0 .. 32767, the range its scalings assume, whatever the range
// of the C library's rand().
inline int StrollRandom() { return std::rand() & 0x7fff; }

class nxCamera;
class nxConfigFile;
class nxHugeRoom;
class nxInfiniteMaze;
class nxMapView;
class nxPolygon3D;
class nxScriptRunner;
class nxSector;
class nxSimpleConsole;
class nxSoundData;
class nxStatLight;
class nxStrollviewConsole;
class nxTexturePixmap;
class nxViewport;
class nxWorld;

// The application: the system driver with the world, the view and the drawing switches; it owns
// the walker (the camera's body and its motion), the key bindings and the settings.
class Strollview : public nxOS2System {
 public:
  // Line buffers of the start-up script and of the -exec script (read one line per frame),
  // each with its terminator.
  static constexpr int kAutoexecLine = 511;
  static constexpr int kScriptLine = 255;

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
  // Makes the walker's body and legs shapes; called by the first collision step. Shapes that
  // could touch nothing switch collision detection off.
  virtual void CreateBodyColliders();

  // Reads the program's keys of the configuration: its switches and the settings.
  void Configure(const nxConfigFile* config);

  // Start-up up to the main loop: false after a fatal message or the help (the caller then
  // cleans up and ends with the exit code StartStatus calls for).
  bool Start(int argc, const char* const* argv);
  // The end of a run as the program's main ends it: the bindings and the script let go, the
  // clean-up hook called, the application deleted and the system's pointers to it and to the
  // configuration cleared (the caller still owns the configuration).
  static void EndRun(std::unique_ptr<Strollview> app);
  bool InitWorld();
  bool LoadWorldFile(nxSector*& start);

  // The command set of the demo; false when the command is not one of its own.
  static bool PerformExtension(const char* command, const char* argument);
  // Whether the name is one of the demo's commands that may refuse its argument.
  static bool KnowsExtension(const char* command);
  bool Perform(const char* command, const char* argument);
  // The held-key movement commands and the immediate ones; false for any other name.
  bool PerformMovement(const char* command, const char* argument);

  // Per-frame work (frame.cpp).
  void MoveCollide(int elapsedTime, int currentTime);
  // One walker step with the view's camera.
  void CollideWalker(nxVec3& move);
  // The view's camera through portals; false when the move was refused (nxWalker::MoveCamera).
  bool MoveCamera(const nxVec3& move);
  // The walker's heading from the view's camera, after a command turned the camera itself.
  void HeadingFromCamera();
  // The accelerated movements of the walker; nothing while move3d is on or the map is shown.
  void Strafe(float value, bool tick);
  void Step(float value, bool tick);
  void Rotate(float value, bool tick);
  void Look(float value, bool tick);
  // One immediate movement command ("i_forward" ...); false when the name is not one of them.
  bool ImmediateMove(const char* name, float speed, bool slow, bool fast);
  void ProbeAndPick(int x, int y);

  // Key bindings (nxKeyBindings).
  static void ParseKeySpec(char* spec, nxKeyBinding* binding) {
    nxKeyBindings::ParseKeySpec(spec, binding);
  }
  static const char* KeySpecText(const nxKeyBinding* binding) {
    return nxKeyBindings::KeySpecText(binding);
  }
  void Bind(const char* argument) { keyBindings.Bind(argument); }
  // A key down goes to the console while it is open; Tab opens it; the rest goes to the
  // bindings.
  void KeyEvent(bool down, int key, bool shift, bool alt, bool ctrl);
  void FreeBindings() { keyBindings.Clear(); }
  nxKeyBinding* FirstBinding() const { return keyBindings.First(); }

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

  // Declared before the walker, which reads its sizes and speeds from them.
  nxStrollviewSettings settings;
  nxWalker walker{settings};
  nxKeyBindings keyBindings;
  // Performs the typed lines, the bound keys' commands and the scripts.
  nxCommandRunner commandRunner;

  std::string exec_file;  // empty: no -exec
  // Set by the program: Start refuses a run without a display and without a script, which
  // nothing could end. Code that starts the application itself and drives its frames leaves it
  // off.
  bool refuseUnendingRun = false;
  // Set for a run without a display: it ends when its script has ended.
  bool endWithScript = false;
  // Set for a script run in a window: while the script runs, its stepped frames are held to the
  // real clock's pace, so that a watcher sees the walk at its speed.
  bool paceScript = false;
  int paceStart = -1;  // the real time of the first paced frame; -1 before it
  int pacedFrames = 0;
  bool do_edges = false;
  std::unique_ptr<nxWorld> world;
  std::unique_ptr<nxScriptRunner> script_runner;
  std::unique_ptr<nxViewport> view;
  std::unique_ptr<nxTexturePixmap> logo;
  std::unique_ptr<nxInfiniteMaze> maze;
  std::unique_ptr<nxHugeRoom> huge_room;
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
  std::unique_ptr<nxMapView> map_view;
  int map_mode = 0;
  float frame_rate = 0;
  bool inverse_mouse = false;

  // Frame-rate measurement over 10 frames.
  int frameCount = 1;
  int lastMeasureTime = -1;

 private:
  // The maze's first cell or the huge room (-infinite, -huge) in the world; its start sector.
  nxSector* BuildGeneratedWorld();
  // Runs autoexec.cfg whole and starts the -exec script; false when that cannot be opened.
  bool StartScripts();

  // Input state of the frame step: when -bots spawns the next bot, whether mouse button 1
  // (walk) is held, and whether the next mouse move is the jump to the centre.
  int nextBotTime = 0;
  bool botClockStarted = false;
  bool walkButton = false;
  bool skipMouseMove = true;
};

// The program: start-up, main loop and clean-up. 0 after a normal run or -help, 1 after a
// failed start.
int StrollviewMain(int argc, const char* const* argv);

// The application, for the command processor's extension hook and the actors, which get no
// pointer of their own.
extern Strollview* strollviewApp;

#endif
