#include "engine/pending.h"

#include "engine/globals.h"

namespace {

void Missing(const char* what) {
  nxEnginePrintf(NX_MSG_DEBUG, "%s: not part of the engine yet.\n", what);
}

}  // namespace

namespace nxPending {

nxThingTemplate* AsThingTemplate(nxObject*) {
  Missing("Thing templates");
  return nullptr;
}

nxThing* FindSectorThing(nxSector*, const char*) {
  Missing("Things of sectors");
  return nullptr;
}

}  // namespace nxPending
