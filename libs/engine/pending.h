// Stand-ins for the engine classes that are not built yet: sprites and sprite templates. Each
// answers "nothing there" and says so in the debug output; the classes replace them one by one
// as they join the engine.
#ifndef NX_ENGINE_PENDING_H
#define NX_ENGINE_PENDING_H

class nxObject;
class nxSprite3D;
class nxSpriteTemplate;

namespace nxPending {

// The template an object of a template vector (the world's or a library's) is; null.
nxSpriteTemplate* AsSpriteTemplate(nxObject* object);

// The sprite as the world's sprite vector holds it; null.
nxObject* SpriteObject(nxSprite3D* sprite);
// Takes a sprite of the sprite vector out of its sectors; nothing to do.
void RemoveSpriteFromSectors(nxObject* sprite);
// Steps a sprite of the sprite vector's animation to the time (ms); nothing to do.
void AdvanceSpriteFrame(nxObject* sprite, long time);

}  // namespace nxPending

#endif
