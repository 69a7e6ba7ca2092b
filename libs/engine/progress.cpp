#include "engine/progress.h"

#include <cstdio>
#include <string>

#include "engine/globals.h"

namespace {
const int kTicks = 50;  // of 2 % each
// Pieces of work per turn of the pulse: a light's walk through sectors visits this many in a
// fraction of a second.
const int kWorkPerStep = 1000;
}  // namespace

nxProgressMeter::nxProgressMeter(int n) : total(n) {}

void nxProgressMeter::Step() {
  if (current >= total) return;
  current++;
  const int tick = static_cast<int>(static_cast<long long>(current) * kTicks / total);
  if (nextTick > tick) return;
  std::string text;
  for (int t = nextTick; t <= tick; t++) {
    if (t % 5 == 0) {
      char percent[16];
      snprintf(percent, sizeof(percent), "%d%%", t * 2);
      text += percent;
    } else {
      text += '.';
    }
  }
  nxEnginePrintf(type, "%s", text.c_str());
  nextTick = tick + 1;
}

nxProgressPulse::~nxProgressPulse() { Erase(); }

void nxProgressPulse::Step() {
  static const char kSpinner[] = "-\\|/";
  nxEnginePrintf(type, "%s%c", drawn ? "\b" : "", kSpinner[state]);
  drawn = true;
  state = (state + 1) % 4;
}

void nxProgressPulse::Erase() {
  if (!drawn) return;
  nxEnginePrintf(type, "\b \b");
  drawn = false;
}

void nxProgressPulse::Work() {
  if (++work < kWorkPerStep) return;
  work = 0;
  Step();
}

void nxProgressPulse::Reset() {
  Erase();
  state = 0;
}
