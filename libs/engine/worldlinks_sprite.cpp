// The world's calls into sprites. Sprites are not part of the engine yet.
#include "engine/worldlinks.h"

namespace nxWorldLinks {

nxObject* SpriteObject(nxSprite3D*) { return nullptr; }
void RemoveSpriteFromSectors(nxObject*) {}
void AdvanceSpriteFrame(nxObject*, long) {}

}  // namespace nxWorldLinks
