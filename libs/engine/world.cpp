#include "engine/world.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "engine/camera.h"
#include "engine/cbuffer.h"
#include "engine/library.h"
#include "engine/light.h"
#include "engine/polytext.h"
#include "engine/progress.h"
#include "engine/renderview.h"
#include "engine/sector.h"
#include "engine/sprite.h"
#include "engine/texture.h"
#include "engine/texturelist.h"
#include "engine/thing.h"
#include "engine/thingtemplate.h"
#include "engine/worldcfg.h"
#include "geom/clipper.h"
#include "geom/tabsqrt.h"
#include "geom/vector2.h"
#include "media/rgbimage.h"
#include "system/iface/driver2d.h"
#include "system/iface/driver3d.h"
#include "system/iface/driveroptions.h"
#include "system/iface/systeminterface.h"
#include "system/iface/texturemanager.h"
#include "util/cfgfile.h"
#include "util/ziparchive.h"

namespace {

constexpr float kHaloStep = 0.15f;
constexpr int kMaxOutline = 50;  // vertices of the view outline handed to the coverage buffer
const char* const kPrecalcInfo = "precalc_info";
const char* const kPrecalcArchive = "precalc.zip";

// The world whose system EngineSystem is: the one bound last, until it is deleted.
const nxWorld* printingWorld = nullptr;

// The vectors hold plain objects: anything else put there is passed over.
nxSector* AsSector(nxObject* object) {
  return object && object->GetType().IsA(nxSector::Type()) ? static_cast<nxSector*>(object)
                                                           : nullptr;
}

nxSpriteTemplate* AsSpriteTemplate(nxObject* object) {
  return object && object->GetType().IsA(nxSpriteTemplate::Type())
             ? static_cast<nxSpriteTemplate*>(object)
             : nullptr;
}

nxSprite3D* AsSprite(nxObject* object) {
  return object && object->GetType().IsA(nxSprite3D::Type()) ? static_cast<nxSprite3D*>(object)
                                                             : nullptr;
}

nxLibrary* AsLibrary(nxObject* object) {
  return object && object->GetType().IsA(nxLibrary::Type()) ? static_cast<nxLibrary*>(object)
                                                            : nullptr;
}

nxThingTemplate* AsThingTemplate(nxObject* object) {
  return object && object->GetType().IsA(nxThingTemplate::Type())
             ? static_cast<nxThingTemplate*>(object)
             : nullptr;
}

}  // namespace

const nxEngineOptions kDefaultEngineOptions;

nxWorld::nxWorld()
    : sectors(8, 16),
      libraries(8, 16),
      planes(8, 16),
      collections(8, 16),
      spriteTemplates(8, 16),
      thingTemplates(8, 16),
      sprites(8, 16),
      config(new nxWorldConfig(&options)) {
  BuildSqrtTable();
}

nxWorld::~nxWorld() {
  Clear();
  if (frame.haloRenderer) frame.haloRenderer->Release();
  // In this order: the textures' handles go before the option object, the scratch objects last.
  textures.reset();
  config.reset();
  scratch.clear();
  if (printingWorld == this) {
    printingWorld = nullptr;
    EngineSystem = nullptr;
  }
}

bool nxWorld::Initialize(nxSystemInterface* system, nxDriver3D* g3d, nxConfigFile* cfg) {
  int width = 0, height = 0;
  if (g3d) {
    g3d->GetWidth(&width);
    g3d->GetHeight(&height);
  }
  options.FrameWidth = width;
  options.FrameHeight = height;
  Bind(system);
  options.FrameShiftX = static_cast<float>(width / 2);
  options.FrameShiftY = static_cast<float>(height / 2);
  textures.reset(new nxTextureList());
  ReadConfig(cfg);
  // A zero-height frame leaves nothing to project; the inverse stays finite.
  options.SetFieldOfView(options.FieldOfView == 0 ? height : options.FieldOfView);
  Clear();
  return true;
}

void nxWorld::Bind(nxSystemInterface* const sys) {
  system = sys;
  printingWorld = this;
  EngineSystem = sys;
}

int nxWorld::GetTime() const {
  int now = 0;
  if (system) system->GetTime(&now);
  return now;
}

void nxWorld::ReadConfig(nxConfigFile* cfg) {
  if (!cfg) return;
  // A grid the lightmaps cannot have would be drawn with another one, unsaid.
  const int cellSize = cfg->GetInt("TextureMapper", "LIGHTMAP_SIZE", kDefaultLightmapCellSize);
  const bool grid = nxPolygonTexture::LightmapCellSizeFor(cellSize) == cellSize;
  options.LightmapCellSize = grid ? cellSize : kDefaultLightmapCellSize;
  // The program's configuration is read by every world it makes: the value is named once.
  if (!grid && cfg->FirstRefusal("TextureMapper", "LIGHTMAP_SIZE", "a grid size"))
    nxEnginePrintf(kMsgWarning,
                   "LIGHTMAP_SIZE %d is not a grid size (2, 4, 8, 16, 32 or 64); %d is used "
                   "instead!\n",
                   cellSize, kDefaultLightmapCellSize);
  options.AmbientRed = cfg->GetInt("World", "AMBIENT_RED", 20);
  options.AmbientGreen = cfg->GetInt("World", "AMBIENT_GREEN", 20);
  options.AmbientBlue = cfg->GetInt("World", "AMBIENT_BLUE", 20);
  options.AmbientWhite = cfg->GetInt("World", "AMBIENT_WHITE", 20);
  options.AmbientRed += options.AmbientWhite;
  options.AmbientGreen += options.AmbientWhite;
  options.AmbientBlue += options.AmbientWhite;
  // The current values are the defaults, so options given on the command line survive a file
  // that does not name them.
  options.ReflectLimit = cfg->GetInt("Lighting", "REFLECT", options.ReflectLimit);
  options.RadiosityOn = cfg->GetYesNo("Lighting", "RADIOSITY", options.RadiosityOn);
  options.AccurateThings = cfg->GetYesNo("Lighting", "ACCURATE_THINGS", options.AccurateThings);
  options.CosinusFactor = cfg->GetFloat("Lighting", "COSINUS_FACTOR", options.CosinusFactor);
}

nxDriverOptions* nxWorld::GetConfig() { return config->GetOptionInterface(); }

// ---------------------------------------------------------------------------------------------
// Preparation and the lighting pass

void nxWorld::PrepareTextures(nxDriver3D* g3d) {
  nxTextureManager* txtmgr = nullptr;
  if (!g3d || g3d->GetTextureManager(&txtmgr) < 0 || !txtmgr) return;
  txtmgr->Initialize();
  for (int i = 0; textures && i < textures->GetCount(); i++) {
    nxTextureHandle* const handle = textures->Get(i);
    nxRGBImage* const image = handle->GetImage();
    nxDriverTexture* driverTexture = nullptr;
    if (image && txtmgr->RegisterTexture(image->GetImageInterface(), &driverTexture, handle->for3D,
                                         handle->for2D) < 0)
      driverTexture = nullptr;
    handle->SetDriverHandle(driverTexture);
  }
  txtmgr->Prepare();
}

void nxWorld::PrepareSectors() {
  for (int i = 0; i < sectors.Length(); i++)
    if (nxSector* const sector = AsSector(sectors.GetObject(i))) sector->Prepare(options);
}

bool nxWorld::Prepare(nxDriver3D* g3d) {
  PrepareTextures(g3d);
  PrepareSectors();
  nxTextureManager* txtmgr = nullptr;
  if (g3d && g3d->GetTextureManager(&txtmgr) >= 0 && txtmgr) txtmgr->PrepareDone();
  if (g3d) g3d->ClearCache();
  ShineLights();
  CreateLightmapMipmaps(g3d);
  // Prepare may run again (the windowing programs prepare twice): drop the old reference.
  if (frame.haloRenderer) {
    frame.haloRenderer->Release();
    frame.haloRenderer = nullptr;
  }
  void* halo = nullptr;
  if (g3d && g3d->QueryInterface(IID_nxHaloRenderer, &halo) >= 0)
    frame.haloRenderer = static_cast<nxHaloRenderer*>(halo);
  return true;
}

void nxWorld::CreateLightmapMipmaps(nxDriver3D* g3d) {
  for (int i = sectors.Length() - 1; i >= 0; i--)
    if (nxSector* const sector = AsSector(sectors.GetObject(i)))
      sector->CreateLightmapMipmaps(g3d, options);
}

void nxWorld::SetCacheOwner(const char* fileName, const char* text) {
  cacheOwner.clear();
  if (!fileName || !text) return;
  // FNV-1a: any edit of the world's text names another world, whose lights may have moved.
  uint64_t hash = 14695981039346656037ull;
  for (const char* p = text; *p; p++) hash = (hash ^ uint8_t(*p)) * 1099511628211ull;
  const char* base = fileName;
  for (const char* p = fileName; *p; p++)
    if (*p == '/' || *p == '\\') base = p + 1;
  char hex[17];
  snprintf(hex, sizeof(hex), "%016llx", static_cast<unsigned long long>(hash));
  // The description holds one line per key: a name with a line break would end it early.
  for (const char* p = base; *p; p++) cacheOwner += *p == '\n' || *p == '\r' ? '_' : *p;
  cacheOwner += ' ';
  cacheOwner += hex;
}

int nxWorld::FormatPrecalcInfo(char* buffer, int size) const {
  // The world's name follows the settings, so that readers that know only the settings still
  // find them where they were.
  const int n = snprintf(
      buffer, size,
      "LMVERSION=%d\nNORMALLIGHTLEVEL=%d\nAMBIENT_WHITE=%d\nAMBIENT_RED=%d\n"
      "AMBIENT_GREEN=%d\nAMBIENT_BLUE=%d\nREFLECT=%d\nRADIOSITY=%d\n"
      "ACCURATE_THINGS=%d\nCOSINUS_FACTOR=%f\nLIGHTMAP_SIZE=%d\n%s%s%s",
      1, 128, 0, 0, 0, 0, options.ReflectLimit, options.RadiosityOn ? 1 : 0,
      options.AccurateThings ? 1 : 0, options.CosinusFactor, options.LightmapCellSize,
      cacheOwner.empty() ? "" : "WORLD=", cacheOwner.c_str(), cacheOwner.empty() ? "" : "\n");
  return n < 0 ? 0 : (n < size ? n : size - 1);
}

const char* nxWorld::PrecalcInfoStaleReason(const char* stored) const {
  struct Field {
    bool compared;
    const char* reason;
  };
  // In stored order; the reader goes by position (the text after each successive '='), not by
  // key. The four ambient values are read and skipped.
  static const Field fields[11] = {
      {true, "lightmap format changed"},
      {true, "normal light level changed"},
      {false, nullptr},
      {false, nullptr},
      {false, nullptr},
      {false, nullptr},
      {true, "reflection value changed"},
      {true, "radiosity value changed"},
      {true, "'accurate things' flag changed"},
      {true, "cosinus factor changed"},
      {true, "lightmap size changed"},
  };
  const int expected[11] = {1,
                            128,
                            0,
                            0,
                            0,
                            0,
                            options.ReflectLimit,
                            options.RadiosityOn ? 1 : 0,
                            options.AccurateThings ? 1 : 0,
                            0,
                            options.LightmapCellSize};
  if (!stored) return "no 'precalc_info' found";
  const char* p = stored;
  for (int i = 0; i < 11; i++) {
    // A field that is missing or unreadable differs from any current value.
    const char* const eq = p ? strchr(p, '=') : nullptr;
    p = eq ? eq + 1 : nullptr;
    if (!fields[i].compared) continue;
    if (i == 9) {
      float value;
      if (!p || sscanf(p, "%f", &value) != 1 || fabsf(value - options.CosinusFactor) > 1e-6f)
        return fields[i].reason;
    } else {
      int value;
      if (!p || sscanf(p, "%d", &value) != 1 || value != expected[i]) return fields[i].reason;
    }
  }
  // The world the lightmaps are of: the rest of the line after the next equals sign, or none.
  // A cache of one world never serves another, nor one that names no world.
  const char* const eq = p ? strchr(p, '=') : nullptr;
  std::string storedOwner;
  if (eq) storedOwner.assign(eq + 1, strcspn(eq + 1, "\r\n"));
  if (storedOwner != cacheOwner) return "lightmaps in the cache are of another world";
  return nullptr;
}

void nxWorld::CheckLightmapCache() {
  nxZipArchive* const zip = GetArchive();
  // The archive hands over the bytes it read.
  const std::unique_ptr<char[]> stored(zip ? zip->Read(kPrecalcInfo, nullptr) : nullptr);
  const char* const reason = PrecalcInfoStaleReason(stored.get());
  if (!reason || !zip) return;
  char text[5000];
  const int length = FormatPrecalcInfo(text, sizeof(text));
  nxZipEntry* const entry = zip->NewFile(kPrecalcInfo, length, true);
  if (!zip->Write(entry, text, length))
    nxEnginePrintf(kMsgWarning, "The description of the lightmap data is not stored.\n");
  nxEnginePrintf(kMsgInitialization, "Lightmap data in archive is not up to date (reason: %s).\n",
                 reason);
  options.ForceRecalc = true;
}

void nxWorld::ShineLights() {
  frame.stamp.NewFrame();
  if (!options.InhibitRecalc) CheckLightmapCache();

  if (options.ForceRecalc) {
    nxEnginePrintf(kMsgInitialization, "Recalculation of lightmaps forced.\n");
    nxEnginePrintf(kMsgInitialization, "  Pseudo-radiosity system %s.\n",
                   options.RadiosityOn ? "enabled" : "disabled");
    nxEnginePrintf(kMsgInitialization, "  Maximum number of visits per sector = %d.\n",
                   options.ReflectLimit);
    if (options.RadiosityOn && options.ReflectLimit > kQuickRadiosityReflectLimit)
      nxEnginePrintf(kMsgInitialization,
                     "  Each visit above %d multiplies the time of pseudo-radiosity many times "
                     "over:\n  lighting may take minutes with %d visits, and hours with more.\n",
                     kQuickRadiosityReflectLimit, kQuickRadiosityReflectLimit + 1);
  } else {
    // The cached lightmaps are used; only dynamic effects still need lighting.
    options.RadiosityOn = false;
    options.ReflectLimit = 1;
  }

  // The archive is the one every step below would get: the settings' check above has made it,
  // or the flush below makes it.
  const nxLightmapCache cache(this);
  const nxLightingWorld lighting(this);
  const int count = sectors.Length();
  {
    nxProgressMeter meter(count);
    nxEnginePrintf(kMsgInitialization, "Initializing lightmaps (%d sectors total):\n  ", count);
    for (int i = 0; i < count; i++) {
      if (nxSector* const sector = AsSector(sectors.GetObject(i)))
        sector->InitLightmaps(options, cache);
      meter.Step();
    }
  }
  {
    nxProgressMeter meter(count);
    nxProgressPulse pulse;
    nxEnginePrintf(kMsgInitialization, "\nShining lights (%d sectors total):\n  ", count);
    for (int i = 0; i < count; i++) {
      if (nxSector* const sector = AsSector(sectors.GetObject(i)))
        sector->ShineLights(lighting, options, &pulse);
      pulse.Erase();
      meter.Step();
    }
  }
  {
    nxProgressMeter meter(count);
    nxEnginePrintf(kMsgInitialization, "\nCaching lightmaps (%d sectors total):\n  ", count);
    for (int i = 0; i < count; i++) {
      if (nxSector* const sector = AsSector(sectors.GetObject(i))) sector->CacheLightmaps(cache);
      meter.Step();
    }
  }
  nxEnginePrintf(kMsgInitialization, "\n");

  options.LightingPass++;

  nxZipArchive* const zip = GetArchive();
  if (zip && !zip->Flush())
    nxEnginePrintf(kMsgWarning, "WARNING: error updating lighttable cache in archive %s!\n",
                   archiveName.c_str());
}

// ---------------------------------------------------------------------------------------------
// Emptying

void nxWorld::ClearHalos() {
  if (frame.haloRenderer)
    for (nxLightHalo* const halo : frame.halos.Items())
      frame.haloRenderer->DestroyHalo(halo->handle);
  frame.halos.Clear();
}

void nxWorld::Clear() {
  // Objects that point into others go first, so that no destructor meets a deleted object:
  // halo records point to lights; sprites sit in sectors; light patches hang on polygons and
  // lights; dynamic lights sit in sectors; collections refer to sectors and things; sectors
  // (with their things) use planes, templates and textures; libraries hold templates.
  ClearHalos();
  sprites.DeleteAll();
  lightPatchPool.Clear();
  while (frame.firstDynLight) {
    nxDynLight* const light = frame.firstDynLight;
    frame.firstDynLight = light->GetNext();
    delete light;
  }
  collections.DeleteAll();
  sectors.DeleteAll();
  lightAnimations.DeleteAll();
  planes.DeleteAll();
  thingTemplates.DeleteAll();
  spriteTemplates.DeleteAll();
  libraries.DeleteAll();

  CloseArchive();
  cacheOwner.clear();
  SetStartSector(nullptr);
  if (textures) textures->Clear();
  else textures.reset(new nxTextureList());
  frame.cbuffer.reset();
  frame.screenPolygons.Clear();
}

void nxWorld::SetStartSector(const char* name) {
  startSector.reset();
  if (name) {
    const size_t n = strlen(name);
    startSector.reset(new char[n + 1]);
    memcpy(startSector.get(), name, n + 1);
  }
}

void nxWorld::AddScratchObject(nxWorldScratch* object) {
  if (object) scratch.emplace_back(object);
}

// ---------------------------------------------------------------------------------------------
// Drawing

nxFrameStats nxWorld::Draw(nxDriver3D* g3d, nxCamera* camera, nxClipper* clipper) {
  frame.stats = nxFrameStats();
  DrawView(g3d, camera, clipper, nullptr, nullptr, true);
  DrawHalos(g3d, camera);
  return frame.stats;
}

void nxWorld::DrawFunc(nxDriver3D* g3d, nxCamera* camera, nxClipper* clipper, nxDrawFunc callback,
                       void* data) {
  DrawView(g3d, camera, clipper, callback, data, false);
}

void nxWorld::DrawView(nxDriver3D* g3d, nxCamera* camera, nxClipper* clipper, nxDrawFunc callback,
                       void* data, bool coverOutside) {
  // Without a camera the view still carries the clipper and the drivers.
  nxRenderView view = camera ? nxRenderView(*camera) : nxRenderView();
  view.SetClipper(clipper);
  view.SetDriver3D(g3d);
  view.SetCallback(callback, data);
  view.SetWorld(this);
  frame.stamp.NewFrame();

  if (nxCBuffer* const cbuffer = frame.cbuffer.get()) {
    cbuffer->Initialize();
    if (coverOutside) {
      nxVec2 outline[kMaxOutline];
      int n = clipper ? clipper->GetNumVertices() : 0;
      if (n > kMaxOutline) n = kMaxOutline;
      for (int i = 0; i < n; i++) outline[i] = clipper->GetVertex(i);
      cbuffer->InsertPolygon(outline, n, true);
    }
  }

  nxSector* const sector = camera ? camera->GetSector() : nullptr;
  if (sector) sector->Draw(&view);
}

void nxWorld::DrawHalos(nxDriver3D* g3d, nxCamera* camera) {
  void* queried = nullptr;
  nxHaloRenderer* renderer = nullptr;
  if (g3d->QueryInterface(IID_nxHaloRenderer, &queried) == 0)
    renderer = static_cast<nxHaloRenderer*>(queried);

  nxMat3 m;
  nxVec3 origin;
  if (camera) {
    m = camera->GetO2T();
    origin = camera->GetOrigin();
  }

  nxOwnedVector<nxLightHalo>& halos = frame.halos;
  for (size_t i = 0; i < halos.Size();) {
    nxLightHalo* const halo = halos[i];
    nxLight* const light = halo->light;
    // A record without a light has nothing to show and fades out at once.
    float intensity = light ? light->GetHaloIntensity() : 0.0f;
    const int visible = light ? light->GetVisibility() : 0;
    if (visible == 0) {
      intensity -= kHaloStep;
      if (light) light->SetHaloIntensity(intensity);
      if (intensity <= 0) {
        // The next record moves into this index, which is visited again.
        const std::unique_ptr<nxLightHalo> doomed = halos.Release(i);
        if (light) light->SetHaloMark(false);
        if (renderer) renderer->DestroyHalo(doomed->handle);
        continue;
      }
    } else {
      const float max = light->GetHaloMaxIntensity();
      if (intensity < max) {
        intensity += kHaloStep;
        if (intensity > max) intensity = max;
        light->SetHaloIntensity(intensity);
      }
    }

    int result = 1;
    if (renderer) {
      const nxVec3 c = m * (light->GetCenter() - origin);
      halo->x = c.x;
      halo->y = c.y;
      halo->z = c.z;
      if (c.z > 0.01f) {
        const float iz = options.FieldOfView / c.z;
        halo->x = c.x * iz + options.FrameShiftX;
        halo->y = (options.FrameHeight - 1) - (c.y * iz + options.FrameShiftY);
        halo->intensity = intensity;
        const nxVec3 position(halo->x, halo->y, halo->z);
        result = renderer->DrawHalo(&position, halo->intensity, halo->handle);
      }
    }
    if (result == 1) {
      if (visible > 0) light->SetVisibility(visible - 1);
    } else if (visible == 0) {
      light->SetVisibility(1);
    }
    i++;
  }
  if (renderer) renderer->Release();
}

// ---------------------------------------------------------------------------------------------
// Lookup and editing

nxSpriteTemplate* nxWorld::FindSpriteTemplate(const char* name, bool alsoLibraries) {
  nxSpriteTemplate* found = AsSpriteTemplate(spriteTemplates.FindByNameBackward(name));
  for (int i = libraries.Length() - 1; !found && alsoLibraries && i >= 0; i--)
    if (nxLibrary* const library = AsLibrary(libraries.GetObject(i)))
      found = AsSpriteTemplate(library->spriteTemplates.FindByNameBackward(name));
  return found;
}

nxThingTemplate* nxWorld::FindThingTemplate(const char* name, bool alsoLibraries) {
  nxThingTemplate* found = AsThingTemplate(thingTemplates.FindByNameBackward(name));
  for (int i = libraries.Length() - 1; !found && alsoLibraries && i >= 0; i--)
    if (nxLibrary* const library = AsLibrary(libraries.GetObject(i)))
      found = AsThingTemplate(library->thingTemplates.FindByNameBackward(name));
  return found;
}

nxThing* nxWorld::FindThing(const char* name) {
  for (int i = sectors.Length() - 1; i >= 0; i--)
    if (nxSector* const sector = AsSector(sectors.GetObject(i)))
      if (nxThing* const thing = sector->FindThing(name)) return thing;
  return nullptr;
}

nxStatLight* nxWorld::FindLight(float x, float y, float z, float radius) {
  return nxSector::FindLightIn(sectors, x, y, z, radius);
}

nxSector* nxWorld::NewSector() {
  nxSector* const sector = new nxSector;
  sector->SetAmbient(options.AmbientRed, options.AmbientGreen, options.AmbientBlue);
  sectors.Push(sector);
  return sector;
}

void nxWorld::AddDynLight(nxDynLight* light) {
  if (!light) return;
  light->SetNext(frame.firstDynLight);
  light->SetPrev(nullptr);
  if (frame.firstDynLight) frame.firstDynLight->SetPrev(light);
  frame.firstDynLight = light;
}

void nxWorld::RemoveDynLight(nxDynLight* light) {
  if (!light) return;
  nxDynLight* const next = light->GetNext();
  nxDynLight* const prev = light->GetPrev();
  if (next) next->SetPrev(prev);
  if (prev) prev->SetNext(next);
  else if (frame.firstDynLight == light) frame.firstDynLight = next;
  light->SetNext(nullptr);
  light->SetPrev(nullptr);
}

void nxWorld::RemoveSprite(nxSprite3D* sprite) {
  if (!sprite) return;
  sprite->RemoveFromSectors();
  const int i = sprites.Find(sprite);
  if (i >= 0) sprites.Delete(i);
}

void nxWorld::UnlinkSprite(nxSprite3D* sprite) {
  if (!sprite) return;
  sprite->RemoveFromSectors();
  const int i = sprites.Find(sprite);
  if (i >= 0) {
    // A cleared slot gives FreeItem nothing to delete.
    sprites.Get(i) = nullptr;
    sprites.Delete(i);
  }
}

void nxWorld::AdvanceSpriteFrames(long time) {
  // The clock is 32 bits wide; frame steps compare its readings by signed difference.
  const int32_t now = static_cast<int32_t>(static_cast<uint32_t>(time));
  for (int i = 0; i < sprites.Length(); i++)
    if (nxSprite3D* const sprite = AsSprite(sprites.GetObject(i))) sprite->NextFrame(now);
}

void nxWorld::EnableCBuffer(bool on) {
  if (on) {
    if (!frame.cbuffer)
      frame.cbuffer.reset(new nxCBuffer(0, options.FrameWidth - 1, options.FrameHeight));
  } else {
    frame.cbuffer.reset();
  }
}

void nxWorld::EnableLightingCache(bool on) {
  lightingCache = on;
  if (!on) options.ForceRecalc = true;
}

// ---------------------------------------------------------------------------------------------
// Archive

nxZipArchive* nxWorld::OpenArchive(const char* fileName) {
  CloseArchive();
  if (!fileName) return nullptr;
  archive.reset(new nxZipArchive(fileName, false, ""));
  archiveName = fileName ? fileName : "";
  return archive.get();
}

void nxWorld::CloseArchive() {
  archive.reset();
  archiveName.clear();
}

nxZipArchive* nxWorld::GetArchive() {
  if (!lightingCache) {
    // Nothing reads the cache any more; its pending members are dropped with it.
    CloseArchive();
    return nullptr;
  }
  if (!archive) {
    archive.reset(new nxZipArchive(kPrecalcArchive, false, ""));
    archiveName = kPrecalcArchive;
  }
  return archive.get();
}

// ---------------------------------------------------------------------------------------------
// What the world hands the code below it: the code that draws and lights a world never asks the
// world; the world gives it these parts of itself once, where a frame or a lighting step starts.

void nxCamera::SetWorld(nxWorld* const w) {
  world = w;
  worldOptions = w ? &w->options : nullptr;
}

void nxRenderView::SetWorld(nxWorld* const w) {
  world = w;
  options = w ? &w->options : &kDefaultEngineOptions;
  frame = w ? &w->GetFrame() : nullptr;
}

nxLightingWorld::nxLightingWorld(nxWorld* const world) {
  if (!world) return;
  options = &world->options;
  frameStamp = &world->GetFrameStamp();
  patchPool = &world->GetLightPatchPool();
}

nxLightmapCache::nxLightmapCache(nxWorld* const world) {
  if (!world) return;
  options = &world->options;
  enabled = world->IsLightingCacheEnabled();
  // With the switch off nothing of the cache is used, and its archive is left as it is.
  archive = enabled ? world->GetArchive() : nullptr;
  sectors = &world->sectors;
}
