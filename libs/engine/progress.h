// Console indicators of the lighting pass: a percentage scale for a known number of steps and a
// turning character for work of unknown length. Both print through nxEnginePrintf.
#ifndef NX_ENGINE_PROGRESS_H
#define NX_ENGINE_PROGRESS_H

#include "util/messagetype.h"

class nxProgressMeter {
 public:
  explicit nxProgressMeter(int total);
  virtual ~nxProgressMeter() = default;

  // One step done: prints the 2 % ticks it reaches ("%d%%" at every tenth, a dot between).
  void Step();

  nxMessageType GetMessageType() const { return type; }
  void SetMessageType(nxMessageType t) { type = t; }

 private:
  nxMessageType type = kMsgInitialization;
  int total;
  int current = 0;
  int nextTick = 0;
};

class nxProgressPulse {
 public:
  nxProgressPulse() = default;
  virtual ~nxProgressPulse();

  // Shows the next of "-\|/", replacing the one shown.
  void Step();
  // Removes the character shown.
  void Erase();
  // Erase, and start again at the first character.
  void Reset();
  // One piece of a long task done: every so many the next character is shown.
  void Work();

  nxMessageType GetMessageType() const { return type; }
  void SetMessageType(nxMessageType t) { type = t; }

 private:
  nxMessageType type = kMsgInitialization;
  int state = 0;
  bool drawn = false;
  int work = 0;
};

#endif
