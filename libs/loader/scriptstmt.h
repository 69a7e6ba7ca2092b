// The statements that tie scripts and animations to the world: SCRIPT's runner for the whole
// load, TRIGGER and ACTIVATE in things and sectors, LIGHTX light animations and COLLECTION.
#ifndef NX_LOADER_SCRIPTSTMT_H
#define NX_LOADER_SCRIPTSTMT_H

class CLights;
class nxCollection;
class nxObject;
class nxScriptRunner;
class nxWorld;
struct nxStatement;

// The runner of the WORLD statement being read (null outside one, or when the program gave
// none): the runner whose scripts the triggers of the load name.
nxScriptRunner* LoaderScriptRunner();

// Makes the runner the load's for its lifetime; the one before comes back afterwards.
class nxLoaderRunnerScope {
 public:
  explicit nxLoaderRunnerScope(nxScriptRunner* runner);
  ~nxLoaderRunnerScope();
  nxLoaderRunnerScope(const nxLoaderRunnerScope&) = delete;
  nxLoaderRunnerScope& operator=(const nxLoaderRunnerScope&) = delete;

 private:
  nxScriptRunner* saved;
};

// TRIGGER "name,script" and ACTIVATE "script" of a thing or sector: the pair (script, the
// object itself) joins the object's trigger; ACTIVATE then starts the trigger's scripts. The
// object name goes into the message about an unknown trigger (null: a message without it).
void LoaderObjectTrigger(nxObject* object, const nxStatement& s, bool activate,
                         const char* objectName);

// A named animation, listed in the world's light animations and reset to its start.
CLights* ParseLightXStatement(char* data, const char* name);
// A named collection of things, collections, lights and sectors that the world holds already.
nxCollection* ParseCollectionStatement(const char* name, nxWorld* world, char* data);

#endif
