// Scripts of world files and the runner that steps them once a frame.
//
// A script is made from the text of a SCRIPT statement; its language qualifier ("prim" or
// "int", before the first ':') chooses the compiled command language or a function the
// program registered. Running a script on an object makes a run object, which the runner
// steps until it says it has finished. The runner is also what scripts act on the world
// through.
//
// The runner owns the scripts made for it; names are unique per runner. A run object refers
// to its object, so the runner's runs must stop before the objects go: OpenWorldFile resets
// the runner before it empties the world, and a program deletes its runner before its world.
#ifndef NX_LOADER_SCRIPT_H
#define NX_LOADER_SCRIPT_H

#include <memory>

#include "engine/namedobjvector.h"
#include "geom/matrix3.h"
#include "geom/vector3.h"
#include "util/object.h"

class nxLoadContext;
class nxCamera;
class nxRunScript;
class nxScript;
class nxScriptRunner;
class nxSector;
class nxWorld;

// A registered script function: called once a step with the run object and its argument
// text; true when it has finished, false to be called again next step.
typedef bool (*nxScriptFunction)(nxRunScript* run, const char* argument);

struct nxScriptFunctionEntry {
  nxScriptFunctionEntry* next;
  char* name;
  nxScriptFunction function;
};

// The process-wide list of script functions; its entries are freed at exit.
extern nxScriptFunctionEntry* scriptFunctions;

// False (after a message and the fatal-error hook) when the name is already registered.
[[nodiscard]] bool RegisterScriptFunction(nxScriptFunctionEntry** head, const char* name,
                                          nxScriptFunction function);
nxScriptFunction FindScriptFunction(nxScriptFunctionEntry* head, const char* name);
void FreeScriptFunctions(nxScriptFunctionEntry** head);

class nxScriptRunner {
 public:
  nxScriptRunner(nxWorld* world, nxCamera* camera);
  // Stops every run and deletes the scripts.
  ~nxScriptRunner();
  nxScriptRunner(const nxScriptRunner&) = delete;
  nxScriptRunner& operator=(const nxScriptRunner&) = delete;

  // Links the run at the head of the running list; the runner owns it from now on.
  void AddRunning(nxRunScript* run);
  // Steps every run once, from the head; a run that finishes is unlinked and deleted.
  void StepRunningScripts();
  nxRunScript* RunScript(nxScript* script, nxObject* object);
  // Deletes every run without stepping it.
  void StopAll();
  // Stops every run and deletes every script: the state before a new world is read.
  void Reset();
  nxRunScript* GetFirstRunning() const { return head; }
  int GetNumRunning() const;

  // The scripts made for this runner.
  nxScript* FindScript(const char* name) const;
  void AddScript(nxScript* script);
  int GetNumScripts() const { return scripts.Length(); }

  // Things (exactly nxThing) and collections move and turn; other objects are left alone.
  void MoveObject(nxObject* object, const nxVec3& vector);
  void RotateObject(nxObject* object, const nxMat3& matrix);
  void TransformObject(nxObject* object, const nxMat3& matrix, const nxVec3& vector);
  static void MakeRotationX(nxMat3& matrix, float angle);
  static void MakeRotationY(nxMat3& matrix, float angle);
  static void MakeRotationZ(nxMat3& matrix, float angle);
  void RotateObjectX(nxObject* object, float angle);
  void RotateObjectY(nxObject* object, float angle);
  void RotateObjectZ(nxObject* object, float angle);
  // Static and dynamic lights change colour; other objects are left alone.
  void DimLight(nxObject* object, float red, float green, float blue);
  float GetLightRed(nxObject* object) const;
  float GetLightGreen(nxObject* object) const;
  float GetLightBlue(nxObject* object) const;

  nxWorld* GetWorld() const { return world; }
  nxVec3 GetCameraPosition() const;
  nxMat3 GetCameraMatrix() const;
  nxSector* GetCameraSector() const;
  static const char* GetObjectName(const nxObject* object);
  static const nxObjectTypeId& GetObjectType(const nxObject* object);
  // The text and a newline as a console message.
  static void PrintScriptMessage(const char* text);

 private:
  void Unlink(nxRunScript* run);

  nxWorld* world;
  nxCamera* camera;
  nxRunScript* head = nullptr;
  nxNamedObjVector scripts{8, 16};
};

// A script: made by CreateScript, named, owned by its runner's script list.
class nxScript : public nxObject {
  NX_OBJECT_TYPE(nxScript, nxObject)

  explicit nxScript(nxScriptRunner* runner) : runner(runner) {}

  // Reads the text after the qualifier; false (after a message) when it cannot be used.
  virtual bool Load(nxLoadContext& load, char* text) = 0;
  virtual void Prepare() {}
  // A new run on the object, linked into the runner's list.
  virtual nxRunScript* RunOn(nxObject* object) = 0;
  nxScriptRunner* GetRunner() const { return runner; }

 private:
  nxScriptRunner* runner;
};

// One run of a script on an object. While it lives, the thing it runs on (and each thing of
// a collection it runs on) is marked as moved by a script, so that no static merge takes it.
class nxRunScript : public nxObject {
  NX_OBJECT_TYPE(nxRunScript, nxObject)

  nxRunScript(nxScript* script, nxObject* object);
  ~nxRunScript() override;

  virtual void Init() = 0;
  // True when the script has finished.
  virtual bool Step() = 0;
  virtual void Hook() {}

  nxScriptRunner* GetRunner() const { return runner; }
  nxScript* GetScript() const { return script; }
  nxObject* GetObject() const { return object; }
  nxRunScript* GetNext() const { return next; }
  void SetNext(nxRunScript* n) { next = n; }
  nxRunScript* GetPrev() const { return prev; }
  void SetPrev(nxRunScript* p) { prev = p; }

 private:
  void MarkThings(bool running);

  nxScriptRunner* runner;
  nxRunScript* next = nullptr;
  nxRunScript* prev = nullptr;
  nxScript* script;
  nxObject* object;
};

// Scripts of the qualifier "int": a registered function and its argument.
class IntScript : public nxScript {
  NX_OBJECT_TYPE(IntScript, nxScript)

  explicit IntScript(nxScriptRunner* runner) : nxScript(runner) {}
  ~IntScript() override;

  // "function,argument"; the function must be registered in scriptFunctions.
  bool Load(nxLoadContext& load, char* text) override;
  nxRunScript* RunOn(nxObject* object) override;

  nxScriptFunction GetFunction() const { return function; }
  const char* GetArgument() const { return argument.get(); }

 private:
  nxScriptFunction function = nullptr;
  std::unique_ptr<char[]> argument;  // null until loaded
};

class IntRunScript : public nxRunScript {
 public:
  IntRunScript(IntScript* script, nxObject* object) : nxRunScript(script, object) {}
  void Init() override {}
  bool Step() override;
};

// Makes, loads, prepares and lists a script of the runner. Null (after a message and the
// fatal-error hook) when the text has no qualifier, the qualifier is unknown, the runner
// already has a script of the name or the text does not compile; null without a message
// for a null runner.
nxScript* CreateScript(nxScriptRunner* runner, const char* name, const char* text);
// The same within a load: its messages go into the load's result.
nxScript* CreateScript(nxLoadContext& load, nxScriptRunner* runner, const char* name,
                       const char* text);
nxScript* FindScript(nxScriptRunner* runner, const char* name);

#endif
