#include "loader/trigger.h"

#include "loader/script.h"

nxObjectTrigger::~nxObjectTrigger() {
  while (pairs) {
    Pair* const pair = pairs;
    pairs = pair->next;
    delete pair;
  }
}

void nxObjectTrigger::Add(nxScript* script, nxObject* target) {
  if (!script) return;
  pairs = new Pair{pairs, target, script};
}

void nxObjectTrigger::Activate() {
  for (Pair* pair = pairs; pair; pair = pair->next)
    pair->script->RunOn(pair->target ? pair->target : GetParentObject());
}

int nxObjectTrigger::GetNumPairs() const {
  int n = 0;
  for (const Pair* pair = pairs; pair; pair = pair->next) n++;
  return n;
}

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
