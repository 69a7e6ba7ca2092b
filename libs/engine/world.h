// The world: root of everything the engine draws and lights.
//
// It owns the sectors, libraries, planes, collections, templates, sprites, textures, dynamic
// lights, halos and the data archive (also the lightmap cache); binds the engine to an opened
// system; prepares the world for the driver; and draws a frame from a camera.
#ifndef NX_ENGINE_WORLD_H
#define NX_ENGINE_WORLD_H

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/engineoptions.h"
#include "engine/framestamp.h"
#include "engine/globals.h"
#include "engine/namedobjvector.h"
#include "engine/ownedvector.h"
#include "engine/pools.h"
#include "engine/renderview.h"
#include "engine/shine.h"
#include "system/iface/halorenderer.h"
#include "util/object.h"

class nxCamera;
class nxCBuffer;
class nxClipper;
class nxConfigFile;
class nxDriver3D;
class nxDriverOptions;
class nxDynLight;
class nxLight;
class nxSector;
class nxSpriteTemplate;
class nxSprite3D;
class nxStatLight;
class nxSystemInterface;
class nxTextureList;
class nxThing;
class nxThingTemplate;
class nxWorldConfig;
class nxZipArchive;

// A process-wide helper object that the world deletes with itself. Its destructor must forget
// every pointer to it that its maker keeps, so that the next world gets a new one.
class nxWorldScratch {
 public:
  virtual ~nxWorldScratch() = default;
};

class nxWorld : public nxObject {
  NX_OBJECT_TYPE(nxWorld, nxObject)

  nxWorld();
  ~nxWorld() override;

  // Binds the world to an opened system, whose output becomes the engine's (EngineSystem) until
  // another world is bound or this one is deleted; empties the world. Always true.
  bool Initialize(nxSystemInterface* system, nxDriver3D* g3d, nxConfigFile* config);
  // Binds the world to the system for its messages, files and time (the first step of
  // Initialize, which also takes the frame size, the configuration and empties the world).
  void Bind(nxSystemInterface* system);
  nxSystemInterface* GetSystem() const { return system; }
  // The system's clock in milliseconds (0 without a system): the time that sprites and light
  // animations of this world start and step from.
  int GetTime() const;
  // Reads the engine settings of the configuration (nothing for null).
  void ReadConfig(nxConfigFile* config);
  // The engine's option interface (no reference added); usable before Initialize.
  nxDriverOptions* GetConfig();

  // Registers the textures, prepares the sectors, runs the lighting pass, all with this world's
  // options. Always true.
  bool Prepare(nxDriver3D* g3d);
  void PrepareTextures(nxDriver3D* g3d);
  void PrepareSectors();
  void ShineLights();
  void CreateLightmapMipmaps(nxDriver3D* g3d);

  // Deletes everything the world holds; it is empty afterwards (see the .cpp for the order).
  void Clear();

  // Draws one frame as the camera sees it, clipped to the clipper's outline, with this world's
  // options. Returns what the frame did.
  nxFrameStats Draw(nxDriver3D* g3d, nxCamera* camera, nxClipper* clipper);
  // The same walk, handing every visited object to the callback instead of rasterizing.
  void DrawFunc(nxDriver3D* g3d, nxCamera* camera, nxClipper* clipper, nxDrawFunc callback,
                void* data);
  void AddHalo(nxLightHalo* halo) { frame.AddHalo(halo); }  // the world owns the record
  bool HasHalo(nxLight* light) const { return frame.HasHalo(light); }
  int GetHaloCount() const { return static_cast<int>(frame.halos.Size()); }
  nxLightHalo* GetHalo(int i) const { return frame.halos[i]; }

  // Lookups; each list is searched from its last entry, names compared exactly.
  nxSpriteTemplate* FindSpriteTemplate(const char* name, bool alsoLibraries);
  nxThingTemplate* FindThingTemplate(const char* name, bool alsoLibraries);
  nxThing* FindThing(const char* name);
  nxStatLight* FindLight(float x, float y, float z, float radius);

  nxSector* NewSector();
  void AddDynLight(nxDynLight* light);
  void RemoveDynLight(nxDynLight* light);
  // Takes the sprite out of its sectors and the sprite list and deletes it.
  void RemoveSprite(nxSprite3D* sprite);
  // The same without deleting it.
  void UnlinkSprite(nxSprite3D* sprite);
  void AdvanceSpriteFrames(long time);

  // Lights that reach the position: flag 2 the sector's static lights, flag 4 the world's
  // dynamic lights in that sector. More than max: the max nearest, nearest first.
  int GetNearbyLights(nxSector* sector, const nxVec3& pos, int flags, nxLight** lights, int max) {
    return frame.GetNearbyLights(sector, pos, flags, lights, max);
  }

  void EnableCBuffer(bool on);
  void EnableLightingCache(bool on);

  nxZipArchive* OpenArchive(const char* fileName);
  void CloseArchive();
  // The lightmap cache: the archive ("precalc.zip" when the world has none), or null while the
  // cache is off.
  nxZipArchive* GetArchive();
  // True when an archive is open; unlike GetArchive, never makes one.
  bool HasArchive() const { return archive != nullptr; }

  nxDynLight* GetFirstDynLight() const { return frame.firstDynLight; }
  nxTextureList* GetTextures() const { return textures.get(); }
  nxWorldConfig* GetOptionObject() const { return config.get(); }
  nxHaloRenderer* GetHaloRenderer() const { return frame.haloRenderer; }
  bool IsLightingCacheEnabled() const { return lightingCache; }
  nxCBuffer* GetCBuffer() const { return frame.cbuffer.get(); }
  nxFrameStamp& GetFrameStamp() { return frame.stamp; }
  // The running counts of the frame being drawn (Draw resets them and returns them).
  nxFrameStats& GetFrameStats() { return frame.stats; }
  nxPolygon2DPool& GetPolygon2DPool() { return frame.screenPolygons; }
  nxLightPatchPool& GetLightPatchPool() { return lightPatchPool; }

  // Deleted with the world (not by Clear); the world takes it over.
  void AddScratchObject(nxWorldScratch* object);
  // The scratch space of the frames drawn of this world.
  nxFrameScratch& GetFrameScratch() { return *frame.scratch; }
  // What the frames drawn of this world share, which its views hand the drawing code.
  nxWorldFrame& GetFrame() { return frame; }

  const char* GetStartSector() const { return startSector.get(); }
  void SetStartSector(const char* name);  // copied; null clears

  // The lightmap cache description ("precalc_info") of the world's settings, and the reason
  // why a stored one is stale (null when it matches).
  int FormatPrecalcInfo(char* buffer, int size) const;
  const char* PrecalcInfoStaleReason(const char* stored) const;
  // The world a lightmap cache shared by several worlds belongs to (every plain world file run
  // from one folder uses that folder's "precalc.zip"): the file's name and a hash of its text,
  // which the description names so that one world never reads another's lightmaps with
  // clashing names. A level's own archive names no world. Clear forgets it.
  void SetCacheOwner(const char* fileName, const char* text);
  const std::string& GetCacheOwner() const { return cacheOwner; }

  nxEngineOptions options;

  nxNamedObjVector sectors;
  nxNamedObjVector libraries;
  nxNamedObjVector planes;
  nxNamedObjVector collections;
  nxNamedObjVector spriteTemplates;
  nxNamedObjVector thingTemplates;
  nxNamedObjVector sprites;
  // The world file's light animations (CLights); the world deletes them when it is emptied.
  nxNamedObjVector lightAnimations{8, 8};

  float startX = 0, startY = 0, startZ = 0;

 private:
  void ClearHalos();
  // The walk from the camera's sector that Draw and DrawFunc share; coverOutside covers the
  // coverage buffer outside the clipper's outline first.
  void DrawView(nxDriver3D* g3d, nxCamera* camera, nxClipper* clipper, nxDrawFunc callback,
                void* data, bool coverOutside);
  void DrawHalos(nxDriver3D* g3d, nxCamera* camera);
  // Compares the stored cache description; sets ForceRecalc and rewrites it when stale.
  void CheckLightmapCache();

  std::vector<std::unique_ptr<nxWorldScratch>> scratch;
  nxWorldFrame frame;
  nxLightPatchPool lightPatchPool;
  nxSystemInterface* system = nullptr;
  std::unique_ptr<nxTextureList> textures;
  std::unique_ptr<nxZipArchive> archive;
  std::string archiveName;  // for messages
  std::string cacheOwner;   // empty, or "<file name> <hash of its text>"
  std::unique_ptr<nxWorldConfig> config;
  bool lightingCache = true;
  std::unique_ptr<char[]> startSector;
};

#endif
