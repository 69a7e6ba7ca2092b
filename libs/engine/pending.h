// Stand-ins for the engine classes that are not built yet: things and thing templates. Each answers "nothing there" and says so in the debug output; the classes
// replace them one by one as they join the engine.
#ifndef NX_ENGINE_PENDING_H
#define NX_ENGINE_PENDING_H

class nxObject;
class nxSector;
class nxThing;
class nxThingTemplate;

namespace nxPending {

// The template an object of a template vector (the world's or a library's) is; null.
nxThingTemplate* AsThingTemplate(nxObject* object);

// The sector's thing of that name; null.
nxThing* FindSectorThing(nxSector* sector, const char* name);

}  // namespace nxPending

#endif
