// The statements that tie scripts and animations to the world: SCRIPT's runner for the whole
// load, TRIGGER and ACTIVATE in things and sectors, LIGHTX light animations and COLLECTION.
#ifndef NX_LOADER_SCRIPTSTMT_H
#define NX_LOADER_SCRIPTSTMT_H

class nxLoadContext;
class CLights;
class nxCollection;
class nxObject;
class nxWorld;
struct nxStatement;

// TRIGGER "name,script" and ACTIVATE "script" of a thing or sector: the pair (script, the
// object itself) joins the object's trigger; ACTIVATE then starts the trigger's scripts. The
// object name goes into the message about an unknown trigger (null: a message without it).
void LoaderObjectTrigger(nxLoadContext& load, nxObject* object, const nxStatement& s, bool activate,
                         const char* objectName);

// A named animation, listed in the world's light animations and reset to its start.
CLights* ParseLightXStatement(nxLoadContext& load, char* data, const char* name);
// A named collection of things, collections, lights and sectors that the world holds already.
nxCollection* ParseCollectionStatement(nxLoadContext& load, const char* name, nxWorld* world,
                                       char* data);

#endif
