// The world's calls into the progress meters of the lighting pass. They are not part of the
// engine yet: the pass shows no progress.
#include "engine/worldlinks.h"

namespace nxWorldLinks {

nxProgressMeter* NewProgressMeter(int) { return nullptr; }
void StepProgressMeter(nxProgressMeter*) {}
void DeleteProgressMeter(nxProgressMeter*) {}
nxProgressPulse* NewProgressPulse() { return nullptr; }
void EraseProgressPulse(nxProgressPulse*) {}
void DeleteProgressPulse(nxProgressPulse*) {}

}  // namespace nxWorldLinks
