/*
 * Answers calls about sprites and sprite templates with null or no action, whatever the argument,
 * and prints a debug message naming the subject at each call.
 */
#include "engine/pending.h"

#include "engine/globals.h"

namespace {

void Missing(const char* what) {
  nxEnginePrintf(NX_MSG_DEBUG, "%s: not part of the engine yet.\n", what);
}

}  // namespace

namespace nxPending {

nxSpriteTemplate* AsSpriteTemplate(nxObject*) {
  Missing("Sprite templates");
  return nullptr;
}

nxObject* SpriteObject(nxSprite3D*) {
  Missing("Sprites");
  return nullptr;
}

void RemoveSpriteFromSectors(nxObject*) { Missing("Sprites in sectors"); }

void AdvanceSpriteFrame(nxObject*, long) { Missing("Sprite animation"); }

}  // namespace nxPending
