// Animated light levels: each steps through six phases on the system clock (ticks of 1/60 s)
// and offers its current level, 0..65535, to the program. The world file's LIGHTX statement
// makes them; the program calls UpdateAll once a frame with the clock's time.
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

  // The clock's time is handed in as milliseconds (nxWorld::GetTime, the system's GetTime).
  // Starts over from the first phase of the start state at that time.
  void Reset(int ms);
  // Advances to the time: the level of the running phase, or the next phase when it is over.
  void Update(int ms);

  int GetPhase() const { return phase; }
  int GetOutput() const { return output; }
  // The level the running phase heads for.
  int GetTarget() const { return target; }

  static void UpdateAll(int ms);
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

  // The time in ticks. The millisecond clock wraps at 32 bits; the animation sums the
  // differences of the readings it is given, so that its ticks keep counting across the wrap.
  int64_t Ticks(int ms);
  void NextPhase(int64_t now);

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
  bool clockStarted = false;
  int lastMs = 0;
  int64_t totalMs = 0;
};

#endif
