// The state a light carries on its walk through sectors, portals and polygons, and the shadow
// frustums of things gathered on the way.
#ifndef NX_ENGINE_SHINE_H
#define NX_ENGINE_SHINE_H

#include <cstdint>

#include "engine/engineoptions.h"
#include "geom/frustrum.h"

class nxLight;
class nxPolygon3D;
class nxProgressPulse;
class nxWorld;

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
  // The settings the walk lights with, and the world whose frame stamp, light-patch pool and
  // scratch objects it uses (none: the walk keeps to the running frame and makes no patches).
  const nxEngineOptions* options = &kDefaultEngineOptions;
  nxWorld* world = nullptr;
  // Turned as the walk goes (none: nothing shows the walk).
  nxProgressPulse* pulse = nullptr;
};

#endif
