/*
 * Creates scripts from text of the form "language:body", runs them on objects and carries out
 * their actions. CreateScript picks the language, compiles the body and hands the script to a
 * runner, which owns it. RunOn then makes a run, and StepRunningScripts advances the linked runs,
 * deleting those that report they are done. Int scripts call a function from a process-wide list,
 * so that function must be registered before the script is created. Runs refer to their scripts,
 * so a runner drops its runs before its scripts.
 */
#include "loader/script.h"

#include <cmath>
#include <cstring>
#include <memory>

#include "engine/camera.h"
#include "engine/collection.h"
#include "engine/globals.h"
#include "engine/light.h"
#include "engine/thing.h"
#include "loader/loadcontext.h"
#include "loader/primscript.h"
#include "loader/stmtreader.h"
#include "util/helpers.h"
#include "util/nameobject.h"
#include "util/tokenparser.h"

// Head of the list that int scripts search. It is null before any constructor runs, so functions
// may be registered during static initialisation.
nxScriptFunctionEntry* scriptFunctions = nullptr;

namespace {

// Frees the process-wide function list at exit.
struct FunctionListOwner {
  ~FunctionListOwner() { FreeScriptFunctions(&scriptFunctions); }
} functionListOwner;

// Compares the exact type, so an object of a derived type does not match. A null object is never a
// match.
bool IsExactly(const nxObject* object, const nxObjectTypeId& type) {
  return object && object->GetType() == type;
}

// Null for anything that is not exactly a static or a dynamic light, which lets callers test the
// type and cast in one step.
const nxLight* AsLight(const nxObject* object) {
  if (IsExactly(object, nxStatLight::Type()) || IsExactly(object, nxDynLight::Type()))
    return static_cast<const nxLight*>(object);
  return nullptr;
}

// True when the qualifier is the first characters of the word (an empty one is).
bool Abbreviates(const char* qualifier, size_t length, const char* word) {
  // "p" and "pr" both stand for "prim", while "prime" is longer than the word and fails.
  return length <= strlen(word) && strncmp(qualifier, word, length) == 0;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Script functions

bool RegisterScriptFunction(nxScriptFunctionEntry** head, const char* name,
                            nxScriptFunction function) {
  if (!head || !name) return false;
  if (FindScriptFunction(*head, name)) {
    // This context serves only to report the duplicate; it carries no world or runner.
    nxLoadContext load(nxLoadErrors::kGoOn, nullptr, nullptr);
    return load.Fail("There is already a function registered with the name '%s'!\n", name);
  }
  nxScriptFunctionEntry* const entry = new nxScriptFunctionEntry;
  entry->next = *head;
  // The list keeps its own copy of the name, so the caller's string need not outlive the call.
  entry->name = StrNew(name, strlen(name));
  entry->function = function;
  *head = entry;
  return true;
}

nxScriptFunction FindScriptFunction(nxScriptFunctionEntry* head, const char* name) {
  if (!name) return nullptr;
  for (nxScriptFunctionEntry* e = head; e; e = e->next)
    if (strcmp(e->name, name) == 0) return e->function;
  return nullptr;
}

// Leaves the head null, so a second call finds nothing to free and the list can be filled again.
void FreeScriptFunctions(nxScriptFunctionEntry** head) {
  if (!head) return;
  while (*head) {
    nxScriptFunctionEntry* const entry = *head;
    *head = entry->next;
    delete[] entry->name;
    delete entry;
  }
}

// ---------------------------------------------------------------------------------------------
// The runner

nxScriptRunner::nxScriptRunner(nxWorld* world, nxCamera* camera) : world(world), camera(camera) {}

nxScriptRunner::~nxScriptRunner() { Reset(); }

// Links the run in at the front. A run started from within a Step therefore lies behind the walk
// in StepRunningScripts and gets its first step in the next pass.
void nxScriptRunner::AddRunning(nxRunScript* run) {
  if (!run) return;
  run->SetNext(head);
  run->SetPrev(nullptr);
  if (head) head->SetPrev(run);
  head = run;
}

// Only takes the run out of the list; deleting it is left to the caller. Clearing both links keeps
// the run from pointing at its old neighbours.
void nxScriptRunner::Unlink(nxRunScript* run) {
  if (run->GetPrev()) run->GetPrev()->SetNext(run->GetNext());
  else head = run->GetNext();
  if (run->GetNext()) run->GetNext()->SetPrev(run->GetPrev());
  run->SetNext(nullptr);
  run->SetPrev(nullptr);
}

void nxScriptRunner::StepRunningScripts() {
  nxRunScript* run = head;
  while (run) {
    // Fetched before the step, because a finished run is deleted and its link goes with it.
    nxRunScript* const next = run->GetNext();
    if (run->Step()) {
      Unlink(run);
      delete run;
    }
    run = next;
  }
}

nxRunScript* nxScriptRunner::RunScript(nxScript* script, nxObject* object) {
  return script ? script->RunOn(object) : nullptr;
}

void nxScriptRunner::StopAll() {
  // Takes the head each time rather than walking, so the list is consistent before each delete.
  while (head) {
    nxRunScript* const run = head;
    Unlink(run);
    delete run;
  }
}

void nxScriptRunner::Reset() {
  // Runs go first: they hold pointers to the scripts that the next line deletes.
  StopAll();
  scripts.DeleteAll();
}

int nxScriptRunner::GetNumRunning() const {
  int n = 0;
  for (nxRunScript* run = head; run; run = run->GetNext()) n++;
  return n;
}

nxScript* nxScriptRunner::FindScript(const char* name) const {
  return name ? static_cast<nxScript*>(scripts.FindByName(name)) : nullptr;
}

void nxScriptRunner::AddScript(nxScript* script) {
  if (script) scripts.Push(script);
}

// Acts on things and collections; other objects and null are ignored without a message. Move only
// changes the position, and Transform must follow to bring the geometry up to date.
void nxScriptRunner::MoveObject(nxObject* object, const nxVec3& v) {
  if (IsExactly(object, nxThing::Type())) {
    nxThing* const thing = static_cast<nxThing*>(object);
    thing->Move(v.x, v.y, v.z);
    thing->Transform();
  } else if (IsExactly(object, nxCollection::Type())) {
    nxCollection* const collection = static_cast<nxCollection*>(object);
    collection->Move(v.x, v.y, v.z);
    collection->Transform();
  }
}

void nxScriptRunner::RotateObject(nxObject* object, const nxMat3& matrix) {
  if (IsExactly(object, nxThing::Type())) {
    nxThing* const thing = static_cast<nxThing*>(object);
    thing->Rotate(matrix);
    thing->Transform();
  } else if (IsExactly(object, nxCollection::Type())) {
    nxCollection* const collection = static_cast<nxCollection*>(object);
    collection->Rotate(matrix);
    collection->Transform();
  }
}

void nxScriptRunner::TransformObject(nxObject* object, const nxMat3& matrix, const nxVec3& v) {
  if (IsExactly(object, nxThing::Type())) {
    nxThing* const thing = static_cast<nxThing*>(object);
    // Rotation comes before the move, and Transform runs once after both.
    thing->Rotate(matrix);
    thing->Move(v.x, v.y, v.z);
    thing->Transform();
  } else if (IsExactly(object, nxCollection::Type())) {
    nxCollection* const collection = static_cast<nxCollection*>(object);
    collection->Rotate(matrix);
    collection->Move(v.x, v.y, v.z);
    collection->Transform();
  }
}

// The angle is in radians, as std::cos and std::sin take it; the same holds for Y and Z.
void nxScriptRunner::MakeRotationX(nxMat3& m, float angle) {
  const float c = std::cos(angle), s = std::sin(angle);
  m = nxMat3(1, 0, 0, 0, c, -s, 0, s, c);
}

void nxScriptRunner::MakeRotationY(nxMat3& m, float angle) {
  const float c = std::cos(angle), s = std::sin(angle);
  m = nxMat3(c, 0, -s, 0, 1, 0, s, 0, c);
}

void nxScriptRunner::MakeRotationZ(nxMat3& m, float angle) {
  const float c = std::cos(angle), s = std::sin(angle);
  m = nxMat3(c, -s, 0, s, c, 0, 0, 0, 1);
}

void nxScriptRunner::RotateObjectX(nxObject* object, float angle) {
  nxMat3 m;
  MakeRotationX(m, angle);
  RotateObject(object, m);
}

void nxScriptRunner::RotateObjectY(nxObject* object, float angle) {
  nxMat3 m;
  MakeRotationY(m, angle);
  RotateObject(object, m);
}

void nxScriptRunner::RotateObjectZ(nxObject* object, float angle) {
  nxMat3 m;
  MakeRotationZ(m, angle);
  RotateObject(object, m);
}

void nxScriptRunner::DimLight(nxObject* object, float red, float green, float blue) {
  if (!AsLight(object)) return;
  // The cast starts from object again because AsLight gives a const pointer.
  static_cast<nxLight*>(object)->SetColor(red, green, blue);
  // A dynamic light's patches carry its colour; they are made again for the new one.
  if (IsExactly(object, nxDynLight::Type())) static_cast<nxDynLight*>(object)->Setup(world);
}

float nxScriptRunner::GetLightRed(nxObject* object) const {
  const nxLight* const light = AsLight(object);
  return light ? light->GetRed() : 0;
}

float nxScriptRunner::GetLightGreen(nxObject* object) const {
  const nxLight* const light = AsLight(object);
  return light ? light->GetGreen() : 0;
}

float nxScriptRunner::GetLightBlue(nxObject* object) const {
  const nxLight* const light = AsLight(object);
  return light ? light->GetBlue() : 0;
}

nxVec3 nxScriptRunner::GetCameraPosition() const {
  return camera ? camera->GetOrigin() : nxVec3(0, 0, 0);
}

nxMat3 nxScriptRunner::GetCameraMatrix() const { return camera ? camera->GetO2T() : nxMat3(); }

nxSector* nxScriptRunner::GetCameraSector() const { return camera ? camera->GetSector() : nullptr; }

const char* nxScriptRunner::GetObjectName(const nxObject* object) {
  return nxNamedObjVector::GetName(object);
}

// Null yields the root type, so callers get a valid reference in either case.
const nxObjectTypeId& nxScriptRunner::GetObjectType(const nxObject* object) {
  return object ? object->GetType() : nxObjectTypeId::Root();
}

void nxScriptRunner::PrintScriptMessage(const char* text) {
  nxEnginePrintf(kMsgConsole, "%s\n", text ? text : "");
}

// ---------------------------------------------------------------------------------------------
// Runs

nxRunScript::nxRunScript(nxScript* script, nxObject* object)
    : runner(script ? script->GetRunner() : nullptr), script(script), object(object) {
  // Paired with the destructor: each thing's count of running scripts goes up here and down there,
  // so several runs on one thing add up.
  MarkThings(true);
}

nxRunScript::~nxRunScript() { MarkThings(false); }

void nxRunScript::MarkThings(bool running) {
  const auto mark = [running](nxObject* o) {
    // IsA accepts types derived from nxThing too, unlike IsExactly above. Null members and other
    // objects are passed over.
    if (!o || !o->GetType().IsA(nxThing::Type())) return;
    nxThing* const thing = static_cast<nxThing*>(o);
    if (running) thing->AddRunningScript();
    else thing->RemoveRunningScript();
  };
  // A collection passes the mark on to its direct members that are things.
  if (object && object->GetType().IsA(nxCollection::Type())) {
    const nxCollection* const collection = static_cast<const nxCollection*>(object);
    for (int i = 0; i < collection->GetNumMembers(); i++) mark(collection->GetMember(i));
  } else {
    mark(object);
  }
}

// ---------------------------------------------------------------------------------------------
// Int scripts

IntScript::~IntScript() = default;

// The body is "name" or "name,argument". The function is looked up now and its pointer kept, so
// each step calls it without a search.
bool IntScript::Load(nxLoadContext& load, char* text) {
  // Either word can be at most as long as the whole text, so buffers of this size hold both.
  const size_t size = strlen(text) + 1;
  std::unique_ptr<char[]> name(new char[size]);
  std::unique_ptr<char[]> arg(new char[size]);
  // Preset to empty because the scan result is not checked: a body without a comma leaves the
  // argument as an empty string.
  name[0] = arg[0] = 0;
  ScanParams(text, "%s,%s", name.get(), int(size), arg.get(), int(size));
  function = FindScriptFunction(scriptFunctions, name.get());
  if (!function)
    return load.Fail("There is no registered function with the name '%s'!\n", name.get());
  argument.reset(StrNew(arg.get(), strlen(arg.get())));
  return true;
}

nxRunScript* IntScript::RunOn(nxObject* object) {
  IntRunScript* const run = new IntRunScript(this, object);
  // From here the runner owns the run and deletes it when it finishes or is stopped; the returned
  // pointer is valid only until then.
  GetRunner()->AddRunning(run);
  return run;
}

bool IntRunScript::Step() {
  const IntScript* const own = static_cast<const IntScript*>(GetScript());
  // The function's result is the result of the step: true ends the run, false has it called again
  // in the next pass.
  return own->GetFunction()(this, own->GetArgument());
}

// ---------------------------------------------------------------------------------------------
// Making scripts

nxScript* CreateScript(nxScriptRunner* runner, const char* name, const char* text) {
  nxLoadContext load(nxLoadErrors::kGoOn, nullptr, runner);
  return CreateScript(load, runner, name, text);
}

nxScript* CreateScript(nxLoadContext& load, nxScriptRunner* runner, const char* name,
                       const char* text) {
  if (!runner) return nullptr;
  if (!name) name = "";
  // Null text is handled like text without a colon.
  const char* const colon = text ? strchr(text, ':') : nullptr;
  if (!colon) {
    load.Fail("Missing language qualifier for script '%s'!\n", name);
    return nullptr;
  }
  if (runner->FindScript(name)) {
    load.Fail("A script with the name '%s' is already defined!\n", name);
    return nullptr;
  }
  const size_t length = size_t(colon - text);
  std::unique_ptr<nxScript> script;
  // "prim" is tried first, so an empty qualifier, as in ":move", selects it.
  if (Abbreviates(text, length, "prim")) script = std::make_unique<PrimScript>(runner);
  else if (Abbreviates(text, length, "int")) script = std::make_unique<IntScript>(runner);
  else {
    load.Fail("Unknown script qualifier for script '%s'!\n", name);
    return nullptr;
  }
  nxNameObject::AddName(script.get(), name);
  // The compiler reads a copy: the statement's text stays as the reader left it.
  const char* const body = colon + 1;
  std::unique_ptr<char[]> copy(StrNew(body, strlen(body)));
  // On failure the unique_ptr frees the script; the runner never sees it, and the name stays free
  // for another try.
  if (!script->Load(load, copy.get())) return nullptr;
  script->Prepare();
  // Ownership passes to the runner, whose Reset deletes the script; the caller must not.
  nxScript* const added = script.release();
  runner->AddScript(added);
  return added;
}

nxScript* FindScript(nxScriptRunner* runner, const char* name) {
  return runner ? runner->FindScript(name) : nullptr;
}
