// The world's calls into sprite and thing templates and libraries. Those classes are not part
// of the engine yet: no object is found.
#include "engine/worldlinks.h"

namespace nxWorldLinks {

nxSpriteTemplate* ObjectSpriteTemplate(nxObject*) { return nullptr; }
nxThingTemplate* ObjectThingTemplate(nxObject*) { return nullptr; }
nxSpriteTemplate* FindLibrarySpriteTemplate(nxObject*, const char*) { return nullptr; }
nxThingTemplate* FindLibraryThingTemplate(nxObject*, const char*) { return nullptr; }

}  // namespace nxWorldLinks
