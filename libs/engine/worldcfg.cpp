/*
 * Gives access by number to the engine settings that the world owns. Calls arrive at the embedded
 * Options object, which works out the address of the nxWorldConfig around it and forwards to the
 * method of the same name there. That method checks the id, then reads or writes the
 * nxEngineOptions behind the settings pointer, and Options turns its true or false into kOk or
 * kEFail. No option value is kept here, so reads show the current settings, including changes made
 * elsewhere.
 */
#include "engine/worldcfg.h"

#include "engine/engineoptions.h"

namespace {

// Each id must equal its row's index, because lookups use kOptions[id]. A new option needs a row
// at the end and a case in both switches: without the case, its id passes ValidId and the call
// returns true having done nothing.
const nxOptionDescription kOptions[] = {
    {0, "fov", "Field of Vision", kOptionInt},
    {1, "rad", "Pseudo-radiosity system", kOptionBool},
    {2, "accthg", "Accurate shadows for things", kOptionBool},
    {3, "cosfact", "Cosinus factor for lighting", kOptionFloat},
    {4, "reflect", "Max number of reflections for radiosity", kOptionInt},
    {5, "recalc", "Force recalculation of lightmaps", kOptionSwitch},
    {6, "inhrecalc", "Inhibit automatic recalculation of lightmaps", kOptionSwitch},
};
constexpr int kOptionCount = sizeof(kOptions) / sizeof(kOptions[0]);

bool ValidId(int id) { return id >= 0 && id < kOptionCount; }

}  // namespace

const nxInterfaceEntry* nxWorldConfig::GetInterfaceTable() {
  static const nxInterfaceEntry map[] = {
      NX_INTERFACE_ENTRY(IID_nxWorldOptions, nxWorldConfig, options),
      NX_INTERFACE_END,
  };
  return map;
}

nxResult nxWorldConfig::QueryInterface(const nxIID& iid, void** out) {
  return QueryInterfaceByTable(this, GetInterfaceTable(), iid, out);
}

uint32_t nxWorldConfig::AddRef() { return static_cast<uint32_t>(++refCount); }

uint32_t nxWorldConfig::Release() { return static_cast<uint32_t>(--refCount); }

bool nxWorldConfig::SetOption(int id, const nxOptionValue* value) {
  if (!ValidId(id) || !value) return false;
  switch (id) {
  case 0:
    // The projection divides by it: a field of view below 1 pixel is refused, and so is one
    // the console would refuse.
    if (value->i < kMinFieldOfView || value->i > kMaxFieldOfView) return false;
    settings->SetFieldOfView(value->i);
    break;
  case 1: settings->RadiosityOn = value->b; break;
  case 2: settings->AccurateThings = value->b; break;
  case 3:
    // Written as a negated range test so that NaN, which fails both comparisons, is refused too.
    if (!(value->f >= kMinCosinusFactor && value->f <= kMaxCosinusFactor)) return false;
    settings->CosinusFactor = value->f;
    break;
  case 4:
    if (value->i < 0 || value->i > kMaxReflectLimit) return false;
    settings->ReflectLimit = value->i;
    break;
  case 5: settings->ForceRecalc = value->b; break;
  case 6: settings->InhibitRecalc = value->b; break;
  }
  return true;
}

bool nxWorldConfig::GetOption(int id, nxOptionValue* value) const {
  if (!ValidId(id) || !value) return false;
  // The type comes from the table and tells the caller which of i, b and f was filled in.
  value->type = kOptions[id].type;
  switch (id) {
  case 0: value->i = settings->FieldOfView; break;
  case 1: value->b = settings->RadiosityOn; break;
  case 2: value->b = settings->AccurateThings; break;
  case 3: value->f = settings->CosinusFactor; break;
  case 4: value->i = settings->ReflectLimit; break;
  case 5: value->b = settings->ForceRecalc; break;
  case 6: value->b = settings->InhibitRecalc; break;
  }
  return true;
}

int nxWorldConfig::GetNumberOptions() const { return kOptionCount; }

bool nxWorldConfig::GetOptionDescription(int id, nxOptionDescription* description) const {
  if (!ValidId(id) || !description) return false;
  *description = kOptions[id];
  return true;
}

nxWorldConfig* nxWorldConfig::Options::Owner() {
  // Steps back from the member to its owner: with options 16 bytes into the object, 16 is
  // subtracted. This holds only for an Options that is the options member of an nxWorldConfig.
  return reinterpret_cast<nxWorldConfig*>(reinterpret_cast<char*>(this) -
                                          nxMemberOffset(&nxWorldConfig::options));
}

nxResult nxWorldConfig::Options::QueryInterface(const nxIID& iid, void** out) {
  return Owner()->QueryInterface(iid, out);
}

// References taken through either object share the owner's one count.
uint32_t nxWorldConfig::Options::AddRef() { return Owner()->AddRef(); }

uint32_t nxWorldConfig::Options::Release() { return Owner()->Release(); }

nxResult nxWorldConfig::Options::SetOption(int id, const nxOptionValue* value) {
  return Owner()->SetOption(id, value) ? kOk : kEFail;
}

nxResult nxWorldConfig::Options::GetOption(int index, nxOptionValue* value) {
  return Owner()->GetOption(index, value) ? kOk : kEFail;
}

nxResult nxWorldConfig::Options::GetNumberOptions(int* count) {
  // Null is checked here because the owner's method returns the count directly and cannot report
  // failure.
  if (!count) return kEFail;
  *count = Owner()->GetNumberOptions();
  return kOk;
}

nxResult nxWorldConfig::Options::GetOptionDescription(int index, nxOptionDescription* description) {
  return Owner()->GetOptionDescription(index, description) ? kOk : kEFail;
}
