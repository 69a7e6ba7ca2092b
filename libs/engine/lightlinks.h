// The lights' calls into things.
#ifndef NX_ENGINE_LIGHTLINKS_H
#define NX_ENGINE_LIGHTLINKS_H

class nxDriver3D;
class nxObject;
class nxSector;
class nxThing;
struct nxLightmapCache;
struct nxEngineOptions;
struct nxShineContext;

namespace nx_light_links {

// The things of the sector during the lighting pass (nxThing::InitLightmaps, CacheLightmaps,
// CreateLightmapMipmaps).
void InitThingLightmaps(nxSector* sector, const nxEngineOptions& options,
                        const nxLightmapCache& cache);
void CacheThingLightmaps(nxSector* sector, const nxLightmapCache& cache);
void CreateThingLightmapMipmaps(nxSector* sector, nxDriver3D* g3d, const nxEngineOptions& options);
// A light's walk in the sector: the shadows of the things the frustum reaches are appended to
// the context's list (the sector removes them again), and those things are lit.
void AddThingShadows(nxSector* sector, nxShineContext& context);
void ShineThings(nxSector* sector, nxShineContext& context);
// A walk that starts with a thing (nxThing::Shine).
void ShineThing(nxThing* thing, nxShineContext& context);
// True when the object's class is exactly nxThing; sector then gets the thing's sector.
bool IsThing(nxObject* object, nxObject** sector);

}  // namespace nx_light_links

#endif
