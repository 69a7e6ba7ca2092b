// The world's calls into the progress meters of the lighting pass.
#include "engine/progress.h"
#include "engine/worldlinks.h"

namespace nxWorldLinks {

nxProgressMeter* NewProgressMeter(int total) { return new nxProgressMeter(total); }
void StepProgressMeter(nxProgressMeter* meter) {
  if (meter) meter->Step();
}
void DeleteProgressMeter(nxProgressMeter* meter) { delete meter; }
nxProgressPulse* NewProgressPulse() { return new nxProgressPulse(); }
void EraseProgressPulse(nxProgressPulse* pulse) {
  if (pulse) pulse->Erase();
}
void DeleteProgressPulse(nxProgressPulse* pulse) { delete pulse; }

}  // namespace nxWorldLinks
