// Animated light levels: each steps through six phases on the engine clock (ticks of 1/60 s)
// and offers its current level, 0..65535, to the program. The world file's LIGHTX statement
// makes them; the program calls UpdateAll once a frame.
#ifndef NX_ENGINE_CLIGHTS_H
#define NX_ENGINE_CLIGHTS_H

#include <cstdint>

#include "util/object.h"

class CLights : public nxObject {
  NX_OBJECT_TYPE(CLights, nxObject)

  // At most this many animations are updated; later ones keep their level.
  static constexpr int kMaxListed = 16;
  static constexpr int kNumPhases = 6;
  static constexpr int kMaxValue = 65535;

  // Joins the process-wide list while it has room.
  CLights();
  ~CLights() override;

  // Phase 0..5; other phase numbers are ignored. Values are clamped to 0..kMaxValue.
  void SetPhase(int phase, int type, int duration, int durationVariation, int target,
                int targetVariation);
  // Cyclic animations run 0..5 and wrap; others alternate 1, 2 (active) or 4, 5 (inactive).
  void SetCyclic(bool on) { cyclic = on; }
  void SetStartActive(bool on) { startActive = on; }
  bool IsCyclic() const { return cyclic; }
  bool IsStartActive() const { return startActive; }

  // Starts over from the first phase of the start state.
  void Reset();
  // Advances to the clock: the level of the running phase, or the next phase when it is over.
  void Update();

  int GetPhase() const { return phase; }
  int GetOutput() const { return output; }
  // The level the running phase heads for.
  int GetTarget() const { return target; }

  static void UpdateAll();
  static CLights* FindByName(const char* name);
  // Position in the list, -1 when not listed.
  static int IndexOf(const CLights* light);
  // Appends when the list has room; false otherwise.
  static bool Register(CLights* light);

 private:
  struct Phase {
    int type = 0;
    int duration = 0;  // ticks
    int durationVariation = 0;
    int target = 0;
    int targetVariation = 0;
  };

  static int64_t Now();
  void NextPhase();

  bool cyclic = false;
  bool startActive = false;
  Phase phases[kNumPhases];
  int phase = 0;
  int64_t endTick = 0;
  int start = 0;
  int delta = 0;
  int target = 0;
  int64_t duration = 0;
  int output = 0;
};

#endif
