/*
 * Ties scripts, light animations and collections to objects while a world is being loaded. Both
 * trigger paths run the same course: scan the names into fixed buffers, check the trigger name,
 * look the script up in the load's runner, and only then obtain the object's trigger and add to
 * it, so a refused statement leaves the object untouched. The two block parsers make and name
 * their object first, then go through the statements one at a time; one that cannot be used is
 * passed over, reading goes on, and the object is returned in either case. Lookups happen as each
 * statement is read, so what it names must exist by then.
 */
#include "loader/scriptstmt.h"

#include <cstring>

#include "engine/clights.h"
#include "engine/collection.h"
#include "engine/globals.h"
#include "engine/light.h"
#include "engine/sector.h"
#include "engine/thing.h"
#include "engine/world.h"
#include "loader/loadcontext.h"
#include "loader/script.h"
#include "loader/stmtreader.h"
#include "loader/trigger.h"
#include "util/nameobject.h"

namespace {

// Longest member, trigger or script name a statement may give.
const int kWordSize = 256;

// Ids start at 1, as 0 with a null name closes the table. They do not follow the order of the
// phases, which is why PhaseOf maps them: BECOMING_ACTIVE has id 5 but is phase 0.
enum {
  kActive = 1,
  kStateless = 2,
  kPrimaryActive = 3,
  kSecondaryActive = 4,
  kBecomingActive = 5,
  kPrimaryInactive = 6,
  kSecondaryInactive = 7,
  kBecomingInactive = 8
};
const nxTokenEntry kLightXTable[] = {{kActive, "ACTIVE"},
                                     {kStateless, "STATELESS"},
                                     {kPrimaryActive, "PRIMARY_ACTIVE"},
                                     {kSecondaryActive, "SECONDARY_ACTIVE"},
                                     {kBecomingActive, "BECOMING_ACTIVE"},
                                     {kPrimaryInactive, "PRIMARY_INACTIVE"},
                                     {kSecondaryInactive, "SECONDARY_INACTIVE"},
                                     {kBecomingInactive, "BECOMING_INACTIVE"},
                                     {0, nullptr}};

// The animation's phase number of each phase statement, by statement id.
int PhaseOf(int id) {
  switch (id) {
  case kBecomingActive: return 0;
  case kPrimaryActive: return 1;
  case kSecondaryActive: return 2;
  case kBecomingInactive: return 3;
  case kPrimaryInactive: return 4;
  case kSecondaryInactive: return 5;
  }
  // Reached for ACTIVE and STATELESS, which ParseLightXStatement deals with before it asks for a
  // phase.
  return -1;
}

// These names recur with other values in the sector parser (kThing is 12 there); the unnamed
// namespaces keep the two sets apart.
enum { kThing = 1, kCollection = 2, kLight = 3, kTrigger = 4, kSector = 5 };
const nxTokenEntry kCollectionTable[] = {{kThing, "THING"},   {kCollection, "COLLECTION"},
                                         {kLight, "LIGHT"},   {kTrigger, "TRIGGER"},
                                         {kSector, "SECTOR"}, {0, nullptr}};

// Things that scripts will move stay out of the sectors' static merges.
void KeepOutOfStaticMerge(nxObject* object) {
  if (!object) return;
  if (object->GetType().IsA(nxThing::Type())) {
    static_cast<nxThing*>(object)->SetFlags(kThingNostatic, kThingNostatic);
  } else if (object->GetType().IsA(nxCollection::Type())) {
    const nxCollection* const collection = static_cast<const nxCollection*>(object);
    // Goes one level deep: a member that is itself a collection fails the type test, and its
    // things are not visited.
    for (int i = 0; i < collection->GetNumMembers(); i++) {
      nxObject* const member = collection->GetMember(i);
      if (member && member->GetType().IsA(nxThing::Type()))
        static_cast<nxThing*>(member)->SetFlags(kThingNostatic, kThingNostatic);
    }
  }
}

// The script of the runner of the load; an unknown one is reported. A load without a runner
// makes no scripts, so what would tie one to an object is left out without a word: such a
// program reads scripted worlds but runs nothing.
nxScript* FindLoadScript(nxLoadContext& load, const char* name) {
  if (!load.Runner()) return nullptr;
  nxScript* const script = FindScript(load.Runner(), name);
  // Callers add no message of their own, because a null result was either reported here or is the
  // silent case of a load without a runner.
  if (!script) load.Fail("Don't know script '%s'!\n", name);
  return script;
}

// The one trigger name accepted is "activate", compared with case, so "Activate" is refused. A
// refusal passes on the result of load.Fail, which the callers take as false.
bool CheckTriggerName(nxLoadContext& load, const char* trigger, const char* objectName) {
  if (strcmp(trigger, "activate") == 0) return true;
  if (objectName)
    return load.Fail("Trigger '%s' not supported or known for object '%s'!\n", trigger, objectName);
  return load.Fail("Trigger '%s' not supported or known for object!\n", trigger);
}

nxSector* FindSector(nxLoadContext& load, nxWorld* world, const char* name) {
  nxSector* const sector = static_cast<nxSector*>(world->sectors.FindByName(name));
  if (!sector) load.Fail("Sector '%s' not found!\n", name);
  return sector;
}

// Reads "member,trigger->script": "door,activate->open" puts the script "open" on the trigger of
// the member "door". The script is paired with the whole collection, so activating one member runs
// it on the group. The member is sought in the collection as filled so far, so its own statement
// has to come before the TRIGGER.
void ParseCollectionTrigger(nxLoadContext& load, nxCollection* collection, const char* name,
                            const nxStatement& s) {
  char member[kWordSize], trigger[kWordSize], script[kWordSize];
  if (!load.CheckScan(
          ScanParams(s.data, "%s,%s->%s", member, kWordSize, trigger, kWordSize, script, kWordSize),
          3, "TRIGGER", s.data))
    return;
  nxObject* const object = collection->FindObject(member);
  if (!object) {
    load.Fail("Object '%s' not found!\n", member);
    return;
  }
  if (!CheckTriggerName(load, trigger, name)) return;
  nxScript* const found = FindLoadScript(load, script);
  if (!found) return;
  nxObjectTrigger::Obtain(object)->Add(found, collection);
  // Marks the members and not just the one that was named, since the script acts on the
  // collection.
  KeepOutOfStaticMerge(collection);
}

}  // namespace

void LoaderObjectTrigger(nxLoadContext& load, nxObject* object, const nxStatement& s, bool activate,
                         const char* objectName) {
  // ACTIVATE gives no trigger name, so the preset text stands in for it and passes the same check
  // as a name read by TRIGGER.
  char trigger[kWordSize] = "activate", script[kWordSize];
  const int got = activate ? ScanParams(s.data, "%s", script, kWordSize)
                           : ScanParams(s.data, "%s,%s", trigger, kWordSize, script, kWordSize);
  if (!load.CheckScan(got, activate ? 1 : 2, activate ? "ACTIVATE" : "TRIGGER", s.data)) return;
  if (!CheckTriggerName(load, trigger, objectName)) return;
  nxScript* const found = FindLoadScript(load, script);
  // A null object is tested this late so that the statement is still scanned and its mistakes
  // reported, though nothing is tied.
  if (!found || !object) return;
  nxObjectTrigger* const own = nxObjectTrigger::Obtain(object);
  own->Add(found, nullptr);
  KeepOutOfStaticMerge(object);
  // Has to follow Add, or the script just named would not be among those started. It works on the
  // object's one trigger, so scripts tied by earlier TRIGGER statements start too.
  if (activate) own->Activate();
}

CLights* ParseLightXStatement(nxLoadContext& load, char* data, const char* name) {
  CLights* const light = new CLights();
  nxNameObject::AddName(light, name ? name : "");
  nxStatementReader reader(load, data, kLightXTable, nullptr);
  nxStatement s;
  while (reader.Next(s)) {
    if (!load.NeedData(s)) continue;
    const char* const keyword = LoaderKeyword(kLightXTable, s.id);
    if (s.id == kActive || s.id == kStateless) {
      int32_t value = 0;
      if (!load.CheckScan(ScanParams(s.data, "%d", &value), 1, keyword, s.data)) continue;
      // The animation's one state flag: a stateless animation runs its phases round.
      if (s.id == kActive) light->SetStartActive(value != 0);
      else light->SetCyclic(value != 0);
      continue;
    }
    // The five numbers are all required; a shorter list leaves that phase as it was.
    int32_t v[5] = {0, 0, 0, 0, 0};
    if (load.CheckScan(ScanParams(s.data, "%d,%d,%d,%d,%d", &v[0], &v[1], &v[2], &v[3], &v[4]), 5,
                       keyword, s.data))
      light->SetPhase(PhaseOf(s.id), v[0], v[1], v[2], v[3], v[4]);
  }
  // Comes after the loop so that the animation starts from the flags and phases just read. Without
  // a world the clock starts at 0.
  light->Reset(load.World() ? load.World()->GetTime() : 0);
  return light;
}

// The world must not be null: names are looked up in it directly, unlike in ParseLightXStatement,
// which copes with a load that has no world.
nxCollection* ParseCollectionStatement(nxLoadContext& load, const char* name, nxWorld* world,
                                       char* data) {
  nxCollection* const collection = new nxCollection();
  nxNameObject::AddName(collection, name ? name : "");
  nxStatementReader reader(load, data, kCollectionTable,
                           "Token '%s' not found while parsing a collection!\n");
  nxStatement s;
  char word[kWordSize];
  while (reader.Next(s)) {
    if (!load.NeedData(s)) continue;
    const char* const keyword = LoaderKeyword(kCollectionTable, s.id);
    switch (s.id) {
    case kThing: {
      if (!load.CheckScan(ScanParams(s.data, "%s", word, kWordSize), 1, keyword, s.data)) break;
      nxThing* const thing = world->FindThing(word);
      if (!thing) load.Fail("Thing '%s' not found!\n", word);
      collection->AddMember(thing);
      break;
    }
    case kCollection: {
      if (!load.CheckScan(ScanParams(s.data, "%s", word, kWordSize), 1, keyword, s.data)) break;
      nxObject* const other = world->collections.FindByName(word);
      if (!other) load.Fail("Collection '%s' not found!\n", word);
      collection->AddMember(other);
      break;
    }
    case kLight: {
      // A light is given by its sector and its place there, counted from 0: with 3 lights, indices
      // 0 to 2 are taken and 3 is reported.
      int32_t index = 0;
      if (!load.CheckScan(ScanParams(s.data, "%s,%d", word, kWordSize, &index), 2, keyword, s.data))
        break;
      nxSector* const sector = FindSector(load, world, word);
      if (!sector) break;
      if (index < 0 || index >= sector->GetNumLights()) {
        load.Fail("Sector '%s' has no light %d (it has %d)!\n", word, index,
                  sector->GetNumLights());
        break;
      }
      collection->AddMember(sector->GetLight(index));
      break;
    }
    case kSector:
      // A ",n" after the name is allowed and means nothing.
      if (ScanParams(s.data, "%s", word, kWordSize) < 1) {
        // The scan has failed already; 0 of 1 values is passed to get the usual message.
        load.CheckScan(0, 1, keyword, s.data);
        break;
      }
      collection->AddMember(FindSector(load, world, word));
      break;
    case kTrigger: ParseCollectionTrigger(load, collection, name, s); break;
    }
  }
  return collection;
}
