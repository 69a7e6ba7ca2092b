// The state a light carries on its walk through sectors, portals and polygons, the shadow
// frustums of things gathered on the way, and what the lighting code uses of a world.
#ifndef NX_ENGINE_SHINE_H
#define NX_ENGINE_SHINE_H

#include <cstdint>

#include "engine/engineoptions.h"
#include "geom/frustrum.h"

class nxFrameStamp;
class nxLight;
class nxLightPatchPool;
class nxNamedObjVector;
class nxPolygon3D;
class nxProgressPulse;
class nxWorld;
class nxZipArchive;

// What a light's walk uses of its world: the settings it lights with, the frame stamp under which
// the polygon sets keep the vertices the walk turns, and the pool the dynamic lights' patches
// come from. Of no world: the default settings, the running frame and no patches.
struct nxLightingWorld {
  nxLightingWorld() = default;
  // The world's own parts (none for null). Defined with the world, which hands them down; a
  // world pointer stands for them wherever one is asked for.
  nxLightingWorld(nxWorld* world);

  const nxEngineOptions* options = &kDefaultEngineOptions;
  nxFrameStamp* frameStamp = nullptr;
  nxLightPatchPool* patchPool = nullptr;
};

// A world's lightmap cache as the steps of its lighting pass read and write it. Of no world: no
// cache (every lightmap is lit afresh and none is written).
struct nxLightmapCache {
  nxLightmapCache() = default;
  // The world's cache (none for null): its settings, its lighting-cache switch, its archive
  // (while the switch is on; made now as the world makes it on first use) and its sectors.
  // Defined with the world, which hands them down; a world pointer stands for them wherever one
  // is asked for.
  nxLightmapCache(nxWorld* world);

  // The settings of the cache's world (ForceRecalc, the lightmap cell size); null: no cache.
  const nxEngineOptions* options = nullptr;
  // The world's lighting-cache switch: off, nothing is read from the cache or written to it.
  bool enabled = false;
  // The archive the entries are kept in; null: none to read or write.
  nxZipArchive* archive = nullptr;
  // Searched, the last first, for the static lights the stored entries name.
  const nxNamedObjVector* sectors = nullptr;
};

// The shadow a polygon casts from the light: a frustum in light-centred coordinates whose back
// plane is the polygon's plane.
class nxShadowFrustum : public nxFrustrum {
 public:
  explicit nxShadowFrustum(const nxVec3& origin) : nxFrustrum(origin, nullptr, 0) {}
  // The same frustum, polygon and relevance, in no list.
  nxShadowFrustum(const nxShadowFrustum& copy)
      : nxFrustrum(copy), polygon(copy.polygon), relevant(copy.relevant) {}

  nxShadowFrustum* next = nullptr;
  nxShadowFrustum* prev = nullptr;
  nxPolygon3D* polygon = nullptr;  // a polygon is never shadowed by itself
  uint8_t relevant = 0;            // set per polygon by the polygon being lit
};

// A chain of shadow frustums. The list does not own them: copies of a shine context share their
// list, and whoever adds frustums removes and deletes them (DeleteAll).
class nxShadowList {
 public:
  nxShadowList() = default;
  virtual ~nxShadowList() = default;

  nxShadowFrustum* GetFirst() const { return head; }
  nxShadowFrustum* GetLast() const { return tail; }
  void Append(nxShadowFrustum* shadow);
  // Puts the frustum before the head.
  void Prepend(nxShadowFrustum* shadow);
  void Remove(nxShadowFrustum* shadow);
  // Removes and deletes every frustum after the given one (every frustum for null).
  void DeleteAfter(nxShadowFrustum* last);
  void DeleteAll() { DeleteAfter(nullptr); }
  // Appends copies of the relevant frustums of another list.
  void CopyRelevant(const nxShadowList& from);

  nxShadowFrustum* head = nullptr;
  nxShadowFrustum* tail = nullptr;
};

struct nxShineContext;
// Handed every polygon a callback walk reaches: (context, 1 for a polygon, the polygon).
typedef void (*nxShineFunc)(nxShineContext* context, int kind, void* object);

// One light's walk. It lives on the stack and is copied and narrowed at each polygon and portal;
// a copy shares its list of shadows with the original.
struct nxShineContext {
  nxLight* light = nullptr;
  float r = 0, g = 0, b = 0;      // the light's colour as filtered so far
  uint8_t mirror = 0;             // the frustum's outline runs reversed (odd number of mirrors)
  uint8_t dynamic = 0;            // build light patches instead of lighting lightmaps
  uint8_t skipLightmaps = 0;      // only Gouraud-shaded polygons take light
  uint8_t firstVisit = 0;         // the set being lit is visited first in this lighting pass
  nxFrustrum* frustum = nullptr;  // apex at the light centre
  nxShadowList shadows;
  nxShineFunc callback = nullptr;
  void* callbackData = nullptr;
  // The settings the walk lights with, and the frame stamp and light-patch pool of its world
  // (none: the walk keeps to the running frame and makes no patches; the walk lights with
  // options, not with the world's).
  const nxEngineOptions* options = &kDefaultEngineOptions;
  nxLightingWorld world;
  // Turned as the walk goes (none: nothing shows the walk).
  nxProgressPulse* pulse = nullptr;
};

#endif
