/*
 * Holds a driver's options in a table searched by id and answers the calls that list, read and
 * change them. SetOption asks the hook before storing, while Store writes straight to the table.
 * The typed getters go through Find and fall back to false or 0 for an unknown id.
 */
#include "options.h"

nxSoftOptions::nxSoftOptions(nxBase* ownerObject, std::vector<Option> optionList,
                             const ChangeHook changeHook, void* hookContext)
    : owner(ownerObject), options(std::move(optionList)), hook(changeHook), context(hookContext) {}

nxResult nxSoftOptions::QueryInterface(const nxIID& iid, void** out) {
  if (!out) return kEFail;
  *out = nullptr;
  if (iid != IID_nxBase && iid != IID_nxDriverOptions) return kENointerface;
  AddRef();
  *out = static_cast<nxDriverOptions*>(this);
  return kOk;
}

uint32_t nxSoftOptions::AddRef() { return owner->AddRef(); }
uint32_t nxSoftOptions::Release() { return owner->Release(); }

nxResult nxSoftOptions::SetOption(const int id, const nxOptionValue* value) {
  if (!value) return kEFail;
  for (Option& o : options) {
    if (o.id != id) continue;
    nxOptionValue v;
    v.type = o.type;
    switch (o.type) {
    case kOptionInt: v.i = value->i; break;
    case kOptionFloat: v.f = value->f; break;
    default:
      // Cleared before b is written, so the flag survives even if the two share storage.
      v.i = 0;
      v.b = value->b;
      break;
    }
    // The hook runs before the table changes, so Find still returns the old value during the call.
    if (hook && !hook(context, id, v)) return kEFail;
    o.value = v;
    return kOk;
  }
  return kENotfound;
}

// Takes a position from 0 to the count less one, not an id as SetOption does.
nxResult nxSoftOptions::GetOption(const int index, nxOptionValue* value) {
  if (!value || index < 0 || index >= static_cast<int>(options.size())) return kEFail;
  *value = options[index].value;
  return kOk;
}

nxResult nxSoftOptions::GetNumberOptions(int* count) {
  if (!count) return kEFail;
  *count = static_cast<int>(options.size());
  return kOk;
}

nxResult nxSoftOptions::GetOptionDescription(const int index, nxOptionDescription* description) {
  if (!description || index < 0 || index >= static_cast<int>(options.size())) return kEFail;
  const Option& o = options[index];
  description->id = o.id;
  description->name = o.name;
  description->description = o.description;
  description->type = o.type;
  return kOk;
}

// The pointer leads into the table, so later changes to the option show through it.
const nxOptionValue* nxSoftOptions::Find(const int id) const {
  for (const Option& o : options)
    if (o.id == id) return &o.value;
  return nullptr;
}

bool nxSoftOptions::GetBool(const int id) const {
  const nxOptionValue* v = Find(id);
  return v && v->b;
}

int nxSoftOptions::GetInt(const int id) const {
  const nxOptionValue* v = Find(id);
  return v ? v->i : 0;
}

// Replaces the type too, which decides how the next SetOption reads its value; an unknown id
// changes nothing.
void nxSoftOptions::Store(const int id, const nxOptionValue& value) {
  for (Option& o : options)
    if (o.id == id) o.value = value;
}

nxOptionValue nxSoftOptions::Bool(const bool b) {
  nxOptionValue v;
  v.type = kOptionBool;
  v.i = 0;
  v.b = b;
  return v;
}

nxOptionValue nxSoftOptions::Int(const int i) {
  nxOptionValue v;
  v.type = kOptionInt;
  v.i = i;
  return v;
}
