#include "system/iface/base.h"

namespace {

void* EmbeddedInterface(void* object, const nxInterfaceEntry& entry) {
  return static_cast<char*>(object) + entry.data;
}

}  // namespace

nxResult QueryInterfaceByTable(void* object, const nxInterfaceEntry* map, const nxIID& iid,
                               void** out) {
  if (!out) return NX_E_FAIL;
  *out = nullptr;
  if (!object || !map || map[0].kind == 0) return NX_E_NOINTERFACE;

  if (iid == IID_nxBase) {
    nxBase* const base = static_cast<nxBase*>(EmbeddedInterface(object, map[0]));
    base->AddRef();
    *out = base;
    return NX_OK;
  }

  nxResult result = NX_E_NOINTERFACE;
  for (const nxInterfaceEntry* entry = map; entry->kind != 0; entry++) {
    if (entry->iid && *entry->iid != iid) continue;
    if (entry->kind == NX_INTERFACE_EMBEDDED) {
      nxBase* const found = static_cast<nxBase*>(EmbeddedInterface(object, *entry));
      found->AddRef();
      *out = found;
      return NX_OK;
    }
    const nxInterfaceFunc func = reinterpret_cast<nxInterfaceFunc>(entry->kind);
    result = func(object, entry->data, iid, out);
    if (result == NX_OK) return NX_OK;
    *out = nullptr;
  }
  return result;
}
