// The places where the demo's actors plug in: bots, missiles, explosions, drifting lights,
// loaded sprites and skeletons. The actors themselves join the program with their own module;
// until then their commands are not known and nothing moves on its own.
#include "apps/strollview/strollview.h"

bool Strollview::PerformActorCommand(const char*, const char*) {
  // fire, loadsprite, addsprite, addskel, addghost, addbot and delbot.
  return false;
}

void Strollview::SpawnBots(int) {}

void Strollview::MoveBots(int) {}

// Once per drawn frame: missiles, explosions and drifting lights (records on dynamic lights),
// then the skeleton ghosts and the sprites' light settings.
void Strollview::StepActors() {}
