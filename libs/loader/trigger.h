// Triggers: a child of a thing, sector or collection holding (script, target) pairs; activating
// the object starts every script of its trigger.
#ifndef NX_LOADER_TRIGGER_H
#define NX_LOADER_TRIGGER_H

#include <vector>

#include "util/pobject.h"

class nxScript;

class nxObjectTrigger : public nxPObject {
  NX_OBJECT_TYPE(nxObjectTrigger, nxPObject)

  nxObjectTrigger() = default;
  ~nxObjectTrigger() override = default;
  nxObjectTrigger(const nxObjectTrigger&) = delete;
  nxObjectTrigger& operator=(const nxObjectTrigger&) = delete;

  // Puts the pair first: pairs run in the reverse order of adding. A null target means the
  // object the trigger belongs to.
  void Add(nxScript* script, nxObject* target);
  // Runs every pair's script on its target, from the first pair on.
  void Activate();
  int GetNumPairs() const;

  // The object's trigger, or null when it has none.
  static nxObjectTrigger* Find(const nxObject* object);
  // The object's trigger, made and added when it has none.
  static nxObjectTrigger* Obtain(nxObject* object);

 private:
  // Both borrowed: the runner owns the scripts, the world the targets.
  struct Pair {
    nxObject* target;
    nxScript* script;
  };
  std::vector<Pair> pairs;  // in the order of adding; the last runs first
};

// Activates the object's trigger and returns it; null (and nothing started) without one.
nxObjectTrigger* ActivateObject(nxObject* object);

#endif
