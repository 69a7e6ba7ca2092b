/*
 * Runs timed level animations. A process-wide list holds up to kMaxListed instances, and UpdateAll
 * passes the time to each of them. Update turns the time into ticks and either interpolates the
 * output within the running phase or calls NextPhase, which draws a new duration and target with
 * random variation. NextPhase copies the values it needs from the phase table, so a SetPhase on
 * the running phase does not alter its current duration or target.
 */
#include "engine/clights.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "engine/namedobjvector.h"
#include "util/helpers.h"

namespace {

CLights* listed[CLights::kMaxListed];
int numListed = 0;

int Clamp(int value) { return std::min(std::max(value, 0), CLights::kMaxValue); }

}  // namespace

CLights::CLights() { Register(this); }

CLights::~CLights() {
  const int i = IndexOf(this);
  if (i < 0) return;
  // Closes the gap and keeps the order of the rest: with 5 listed and i = 2, two pointers move
  // down.
  std::memmove(listed + i, listed + i + 1, sizeof(listed[0]) * size_t(numListed - 1 - i));
  numListed--;
}

bool CLights::Register(CLights* light) {
  if (!light || numListed >= kMaxListed || IndexOf(light) >= 0) return false;
  listed[numListed++] = light;
  return true;
}

int CLights::IndexOf(const CLights* light) {
  for (int i = 0; i < numListed; i++)
    if (listed[i] == light) return i;
  return -1;
}

CLights* CLights::FindByName(const char* name) {
  if (!name) return nullptr;
  for (int i = 0; i < numListed; i++) {
    const char* const own = nxNamedObjVector::GetName(listed[i]);
    if (own && strcmp(own, name) == 0) return listed[i];
  }
  return nullptr;
}

void CLights::UpdateAll(const int ms) {
  for (int i = 0; i < numListed; i++) listed[i]->Update(ms);
}

void CLights::SetPhase(int index, int type, int phaseDuration, int durationVariation,
                       int phaseTarget, int targetVariation) {
  if (index < 0 || index >= kNumPhases) return;
  Phase& p = phases[index];
  p.type = Clamp(type);
  p.duration = Clamp(phaseDuration);
  p.durationVariation = Clamp(durationVariation);
  p.target = Clamp(phaseTarget);
  p.targetVariation = Clamp(targetVariation);
}

int64_t CLights::Ticks(const int ms) {
  if (!clockStarted) {
    clockStarted = true;
    totalMs = ms;
  } else {
    // Only the total is converted to ticks: steps of 16 ms would each round down to 0, while ten
    // of them give 160 * 60 / 1000 = 9.
    totalMs += int32_t(uint32_t(ms) - uint32_t(lastMs));
  }
  lastMs = ms;
  return totalMs * 60 / 1000;
}

void CLights::Reset(const int ms) {
  endTick = Ticks(ms) - 1;
  phase = startActive ? 1 : 4;
  start = phases[phase].target;
  // Without a length the phase counts as over, so the Update below enters the next one at once.
  duration = 0;
  Update(ms);
}

void CLights::Update(const int ms) {
  const int64_t now = Ticks(ms);
  const int64_t remaining = endTick - now;
  // A phase without length is over at once; so is one whose end lies behind the clock.
  if (duration <= 0 || remaining < 0 || remaining > duration) {
    NextPhase(now);
    return;
  }
  // The part of delta still to go: from 0 to 1000 over 60 ticks, 15 remaining give 250 and a ramp
  // of 750.
  const int64_t part = int64_t(delta) * remaining / duration;
  const int ramp = int(target > start ? target - part : target + part);
  switch (phases[phase].type) {
  case 1:
  case 2: output = ramp; break;
  case 3: output = RandomRange(ramp, target); break;
  case 4: output = RandomRange(start, target); break;
  default: output = target; break;
  }
}

void CLights::NextPhase(const int64_t now) {
  start = phases[phase].target;
  phase++;
  if (cyclic) {
    if (phase >= kNumPhases) phase = 0;
  } else if (phase >= kNumPhases) {
    phase = 4;
  } else if (phase == 3) {
    phase = 1;
  }
  const Phase& p = phases[phase];
  // A variation larger than the duration can make this 0 or less; the next Update then moves on
  // again.
  duration = int64_t(p.duration) + RandomRange(-p.durationVariation, p.durationVariation);
  endTick = now + duration;
  target = (p.target + RandomRange(-p.targetVariation, p.targetVariation)) & kMaxValue;
  delta = std::abs(target - start);
}
