/*
 * Answers interface queries by walking a class's static map in order: an embedded entry yields an
 * address inside the object, a function entry decides for itself.
 */
#include "system/iface/base.h"

namespace {

void* EmbeddedInterface(void* object, const nxInterfaceEntry& entry) {
  return static_cast<char*>(object) + entry.data;
}

}  // namespace

nxResult QueryInterfaceByTable(void* object, const nxInterfaceEntry* map, const nxIID& iid,
                               void** out) {
  if (!out) return kEFail;
  *out = nullptr;
  if (!object || !map || map[0].kind == 0) return kENointerface;

  if (iid == IID_nxBase) {
    // The first entry must be embedded: its data serves as an offset without a look at kind.
    nxBase* const base = static_cast<nxBase*>(EmbeddedInterface(object, map[0]));
    base->AddRef();
    *out = base;
    return kOk;
  }

  nxResult result = kENointerface;
  for (const nxInterfaceEntry* entry = map; entry->kind != 0; entry++) {
    if (entry->iid && *entry->iid != iid) continue;
    if (entry->kind == kInterfaceEmbedded) {
      nxBase* const found = static_cast<nxBase*>(EmbeddedInterface(object, *entry));
      found->AddRef();
      *out = found;
      return kOk;
    }
    const nxInterfaceFunc func = reinterpret_cast<nxInterfaceFunc>(entry->kind);
    // A failure does not end the search; the last function's result is returned if no later entry
    // answers.
    result = func(object, entry->data, iid, out);
    if (result == kOk) return kOk;
    *out = nullptr;
  }
  return result;
}
