// The start of a light's walk through the world, and the dynamic lights' patches.
#include "engine/framestamp.h"
#include "engine/globals.h"
#include "engine/light.h"
#include "engine/lightlinks.h"
#include "engine/lightpatch.h"
#include "engine/sector.h"
#include "engine/shine.h"

namespace {

// Starts a walk from the light's sector, or from the thing when one is given.
void Walk(nxLight* light, const nxLightingWorld& world, const nxEngineOptions& options,
          bool dynamic, nxShineFunc callback, void* data, nxThing* thing,
          nxProgressPulse* pulse = nullptr) {
  // The walk fills the sets' vertex arrays anew; the pool takes back last frame's.
  if (world.frameStamp) world.frameStamp->NewFrame();
  // The frustum has no vertices to bound it. The context only points at it, so the context is good
  // until Walk returns.
  nxFrustrum frustum(light->GetCenter(), nullptr, 0);
  frustum.MakeInfinite();
  nxShineContext context;
  context.light = light;
  context.r = light->GetRed();
  context.g = light->GetGreen();
  context.b = light->GetBlue();
  context.dynamic = dynamic ? 1 : 0;
  context.frustum = &frustum;
  context.callback = callback;
  context.callbackData = data;
  context.options = &options;
  context.world = world;
  context.pulse = pulse;
  if (thing) nx_light_links::ShineThing(thing, context);
  else if (light->GetSector()) light->GetSector()->CheckFrustum(context);
}

}  // namespace

void nxStatLight::Shine(const nxLightingWorld& world, const nxEngineOptions& options,
                        nxProgressPulse* pulse) {
  Walk(this, world, options, false, nullptr, nullptr, nullptr, pulse);
}

// Without the check a null thing would make Walk start from the light's sector instead. The
// world's options must be set, as they are dereferenced here.
void nxStatLight::LightThing(const nxLightingWorld& world, nxThing* thing) {
  if (thing) Walk(this, world, *world.options, false, nullptr, nullptr, thing);
}

void nxStatLight::LightingFunc(const nxLightingWorld& world, nxShineFunc callback, void* data) {
  Walk(this, world, *world.options, false, callback, data, nullptr);
}

nxDynLight::nxDynLight(float x, float y, float z, float r, float red, float green, float blue)
    : nxLight(x, y, z, r, red, green, blue) {}

nxDynLight::~nxDynLight() { ReleasePatches(); }

void nxDynLight::ReleasePatches() {
  // RemovePatch calls UnlinkPatch, which moves patches on to the next one, and so the loop ends.
  // GiveBack comes second because the pool takes back unlinked patches.
  while (patches) {
    nxLightPatch* const patch = patches;
    patch->RemovePatch();
    patch->GiveBack();
  }
}

// The earlier patches go first, so that a light set up again does not keep them beside those of
// the new walk.
void nxDynLight::Setup(const nxLightingWorld& world) {
  ReleasePatches();
  Walk(this, world, *world.options, true, nullptr, nullptr, nullptr);
}

// Puts the patch at the head. Its old links are overwritten, so it must not be in another light's
// list.
void nxDynLight::LinkPatch(nxLightPatch* patch) {
  patch->nextLight = patches;
  patch->prevLight = nullptr;
  if (patches) patches->prevLight = patch;
  patches = patch;
  patch->light = this;
}

void nxDynLight::UnlinkPatch(nxLightPatch* patch) {
  if (patch->nextLight) patch->nextLight->prevLight = patch->prevLight;
  // A patch without a previous one is either the head or in no list; patches moves only for the
  // head.
  if (patch->prevLight) patch->prevLight->nextLight = patch->nextLight;
  else if (patches == patch) patches = patch->nextLight;
  patch->nextLight = patch->prevLight = nullptr;
  patch->light = nullptr;
}
