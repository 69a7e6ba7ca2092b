/*
 * Add appends and Activate walks from the back, so the newest pair runs first without shifting the
 * vector. Obtain adds a trigger only where Find sees none among the object's children.
 */
#include "loader/trigger.h"

#include "loader/script.h"

void nxObjectTrigger::Add(nxScript* script, nxObject* target) {
  // A null script is dropped here, so Activate calls RunOn unchecked.
  if (script) pairs.push_back(Pair{target, script});
}

void nxObjectTrigger::Activate() {
  // By index: a script started here may add pairs, which wait for the next activation.
  for (size_t i = pairs.size(); i-- > 0;) {
    // A copy, because push_back during the script may reallocate the vector.
    const Pair pair = pairs[i];
    pair.script->RunOn(pair.target ? pair.target : GetParentObject());
  }
}

int nxObjectTrigger::GetNumPairs() const { return int(pairs.size()); }

nxObjectTrigger* nxObjectTrigger::Find(const nxObject* object) {
  return object ? static_cast<nxObjectTrigger*>(object->GetObj(Type())) : nullptr;
}

nxObjectTrigger* nxObjectTrigger::Obtain(nxObject* object) {
  if (!object) return nullptr;
  nxObjectTrigger* trigger = Find(object);
  if (!trigger) {
    trigger = new nxObjectTrigger();
    object->ObjAdd(trigger);
  }
  return trigger;
}

nxObjectTrigger* ActivateObject(nxObject* object) {
  nxObjectTrigger* const trigger = nxObjectTrigger::Find(object);
  if (trigger) trigger->Activate();
  return trigger;
}
