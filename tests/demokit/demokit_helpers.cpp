#include "demokit_helpers.h"

#include "engine/globals.h"

// The engine tests' world builders and guards serve these tests as they are.
#include "engine/engine_helpers.cpp"

nxCommandSettingsGuard::nxCommandSettingsGuard()
    : system(EngineSystem),
      lod(EngineLodDetail),
      cosinus(EngineCosinusFactor),
      fov(EngineFov),
      inverseFov(EngineInverseFov),
      subTexture(EngineSubTextureSize),
      dynCache(EngineDynLightCache),
      portals(EngineDrawPortals),
      things(EngineDrawThings) {}

nxCommandSettingsGuard::~nxCommandSettingsGuard() {
  EngineSystem = system;
  EngineLodDetail = lod;
  EngineCosinusFactor = cosinus;
  EngineFov = fov;
  EngineInverseFov = inverseFov;
  EngineSubTextureSize = subTexture;
  EngineDynLightCache = dynCache;
  EngineDrawPortals = portals;
  EngineDrawThings = things;
}
