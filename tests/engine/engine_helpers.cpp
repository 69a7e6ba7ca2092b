#include "engine_helpers.h"

#include "engine/globals.h"

struct nxEngineGlobalsGuard::Saved {
  nxSystemInterface* system = EngineSystem;
  nxWorld* world = CurrentWorld;
  int frameWidth = FrameWidth, frameHeight = FrameHeight;
  float shiftX = FrameShiftX, shiftY = FrameShiftY;
  int fov = FieldOfView;
  float invFov = InvFieldOfView;
  int cellSize = LightmapCellSize;
  int red = AmbientRed, green = AmbientGreen, blue = AmbientBlue, white = AmbientWhite;
  int reflect = ReflectLimit;
  bool radiosity = RadiosityOn, accurate = AccurateThings;
  float cosinus = CosinusFactor;
  bool force = ForceRecalc, inhibit = InhibitRecalc;
  bool portals = DrawPortals, things = DrawThings;
  int pass = LightingPass;
};

nxEngineGlobalsGuard::nxEngineGlobalsGuard() : saved(new Saved()) {}

nxEngineGlobalsGuard::~nxEngineGlobalsGuard() {
  EngineSystem = saved->system;
  CurrentWorld = saved->world;
  FrameWidth = saved->frameWidth;
  FrameHeight = saved->frameHeight;
  FrameShiftX = saved->shiftX;
  FrameShiftY = saved->shiftY;
  FieldOfView = saved->fov;
  InvFieldOfView = saved->invFov;
  LightmapCellSize = saved->cellSize;
  AmbientRed = saved->red;
  AmbientGreen = saved->green;
  AmbientBlue = saved->blue;
  AmbientWhite = saved->white;
  ReflectLimit = saved->reflect;
  RadiosityOn = saved->radiosity;
  AccurateThings = saved->accurate;
  CosinusFactor = saved->cosinus;
  ForceRecalc = saved->force;
  InhibitRecalc = saved->inhibit;
  DrawPortals = saved->portals;
  DrawThings = saved->things;
  LightingPass = saved->pass;
  delete saved;
}

nxFakeTextureManager::~nxFakeTextureManager() {
  for (nxFakeDriverTexture* const t : textures) delete t;
}

nxResult nxFakeTextureManager::RegisterTexture(nxImageInterface* image, nxDriverTexture** texture,
                                               bool for3D, bool for2D) {
  calls.push_back("RegisterTexture");
  textures.push_back(new nxFakeDriverTexture());
  images.push_back(image);
  flags.emplace_back(for3D, for2D);
  *texture = textures.back();
  return NX_OK;
}
