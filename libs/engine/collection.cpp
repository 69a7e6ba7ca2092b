/*
 * Applies one operation to a whole group of objects. Each transform call goes through
 * ForEachThing, which filters the members by run-time type and passes the arguments on unchanged,
 * so every thing gets the same absolute position or relative step. Nested collections are not
 * entered.
 */
#include "engine/collection.h"

#include <cstring>

#include "engine/namedobjvector.h"
#include "engine/thing.h"

namespace {

template <typename Operation>
void ForEachThing(const nxPtrArray& members, Operation operation) {
  for (int i = 0; i < members.Length(); i++) {
    nxObject* const member = static_cast<nxObject*>(members.Get(i));
    // The type test must come before the cast, since the list also holds objects that are not
    // things.
    if (member && member->GetType().IsA(nxThing::Type())) operation(static_cast<nxThing*>(member));
  }
}

}  // namespace

nxCollection::nxCollection() = default;
nxCollection::~nxCollection() = default;

bool nxCollection::AddMember(nxObject* member) {
  if (!member) return false;
  // Duplicates are not filtered: an object added twice receives each Move or Rotate twice.
  members.Push(member);
  return true;
}

nxObject* nxCollection::FindObject(const char* name) const {
  if (!name) return nullptr;
  for (int i = 0; i < members.Length(); i++) {
    nxObject* const member = GetMember(i);
    const char* const memberName = nxNamedObjVector::GetName(member);
    if (memberName && strcmp(memberName, name) == 0) return member;
  }
  return nullptr;
}

void nxCollection::Transform() {
  ForEachThing(members, [](nxThing* t) { t->Transform(); });
}

void nxCollection::SetTransformMatrix(const nxMat3& worldToObject) {
  ForEachThing(members, [&](nxThing* t) { t->SetTransformMatrix(worldToObject); });
}

void nxCollection::Rotate(const nxMat3& matrix) {
  ForEachThing(members, [&](nxThing* t) { t->Rotate(matrix); });
}

void nxCollection::Move(float dx, float dy, float dz) {
  ForEachThing(members, [=](nxThing* t) { t->Move(dx, dy, dz); });
}

void nxCollection::SetPosition(nxSector* sector, float x, float y, float z) {
  ForEachThing(members, [=](nxThing* t) { t->SetPosition(sector, x, y, z); });
}
