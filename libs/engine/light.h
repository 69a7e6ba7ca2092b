// Light sources: static lights baked into lightmaps and vertex colours when the world is lit,
// and dynamic lights that the program moves and that light polygons through light patches.
#ifndef NX_ENGINE_LIGHT_H
#define NX_ENGINE_LIGHT_H

#include <cstdint>
#include <memory>

#include "engine/shine.h"
#include "geom/vector3.h"
#include "util/object.h"

class nxLightPatch;
class nxPolygon3D;
class nxProgressPulse;
class nxSector;
class nxSpriteLightLink;
class nxSprite3D;
class nxThing;

// Light flags.
const int kLightStatic = 1;  // gathers the shadows of things while it shines
const int kLightHalo = 2;    // the sector's drawing adds a halo for it

class nxLight : public nxObject {
  NX_OBJECT_TYPE(nxLight, nxObject)

 public:
  // Colour 1.0 is full intensity; brighter values are allowed.
  nxLight(float x, float y, float z, float radius, float r, float g, float b);
  ~nxLight() override;

  virtual void SetSector(nxSector* s) { sector = s; }
  virtual void SetColor(float r, float g, float b);

  // Nothing happens when sector and position are unchanged; otherwise SetSector is called.
  void Move(nxSector* s, float x, float y, float z);
  void Move(nxSector* s, const nxVec3& v) { Move(s, v.x, v.y, v.z); }

  nxSector* GetSector() const { return sector; }
  const nxVec3& GetCenter() const { return center; }
  float GetRadius() const { return radius; }
  float GetSquaredRadius() const { return sqRadius; }
  void SetRadius(float r) {
    radius = r;
    sqRadius = r * r;
  }
  float GetRed() const { return red; }
  float GetGreen() const { return green; }
  float GetBlue() const { return blue; }

  // How the light meets a surface point with the given normal: false at or beyond the radius;
  // else the distance from the centre and the Lambert factor, (normal . (point - centre)) /
  // distance plus the cosinus factor, clamped to [0, 1] (1 at the centre itself).
  bool Incidence(const nxVec3& point, const nxVec3& normal, float cosFactor, float& distance,
                 float& lambert) const;

  int GetFlags() const { return flags; }
  // True when any bit of the mask is set.
  bool CheckFlags(int mask) const { return (flags & mask) != 0; }
  // Bits outside the mask keep their value.
  void SetFlags(int mask, int value) { flags = (flags & ~mask) | (value & mask); }

  float GetHaloIntensity() const { return haloIntensity; }
  void SetHaloIntensity(float i) { haloIntensity = i; }
  float GetHaloMaxIntensity() const { return haloMaxIntensity; }
  void SetHaloMaxIntensity(float i) { haloMaxIntensity = i; }
  int GetVisibility() const { return visibility; }
  void SetVisibility(int count) { visibility = count; }
  void IncVisibility() { visibility++; }
  void DecVisibility() {
    if (visibility > 0) visibility--;
  }
  bool HasHaloMark() const { return haloMark != 0; }
  void SetHaloMark(bool on) { haloMark = on ? 1 : 0; }

 protected:
  nxSector* sector = nullptr;
  nxVec3 center;
  float radius;
  float sqRadius;
  float red, green, blue;
  float haloIntensity = 0;
  float haloMaxIntensity = 1.0f;
  int visibility = 0;
  uint8_t haloMark = 0;
  int flags = 0;
};

// A light of one sector, shone once per lighting pass. With the dynamic flag it keeps its share
// of each lightmap apart (a lightmap layer) and remembers the polygons it lit, so that its
// colour can change later without a new lighting pass.
class nxStatLight : public nxLight {
  NX_OBJECT_TYPE(nxStatLight, nxLight)

 public:
  static const int kMaxPolygons = 600;

  nxStatLight(float x, float y, float z, float radius, float r, float g, float b, bool dynamic);
  ~nxStatLight() override;

  // Stores the colour; a dynamic light marks its polygons dirty so that their lightmaps add the
  // new colour before they are used again.
  void SetColor(float r, float g, float b) override;

  bool IsDynamic() const { return dynamic != 0; }
  int GetPolygonCount() const { return numPolygons; }
  nxPolygon3D* GetPolygon(int i) const { return polygons[i]; }
  // Remembers a polygon this dynamic light reached; returns its index, or -1 when the light is
  // not dynamic or the list is full (the polygon then keeps its light but not later changes).
  int AddPolygon(nxPolygon3D* polygon);

  // Lights everything the light reaches from its sector, with the options; the walk starts a new
  // frame of the world's camera-vertex pool (null: no world, the walk keeps to the running frame).
  // A pulse, when given, is turned now and then on the way, so that a long walk shows it moves.
  void Shine(const nxLightingWorld& world, const nxEngineOptions& options,
             nxProgressPulse* pulse = nullptr);
  // The same walk with the world's options, starting with the thing instead of the light's
  // sector.
  void LightThing(const nxLightingWorld& world, nxThing* thing);
  // The same walk, handing each reached polygon to the callback (context, 1, polygon) instead of
  // lighting it; the callback finds data in the context.
  void LightingFunc(const nxLightingWorld& world, nxShineFunc callback, void* data);

 private:
  uint8_t dynamic;
  int numPolygons = 0;
  std::unique_ptr<nxPolygon3D*[]> polygons;
};

// A light the program creates, moves and rebuilds with Setup; it lives in the world's list of
// dynamic lights.
class nxDynLight : public nxLight {
  NX_OBJECT_TYPE(nxDynLight, nxLight)

 public:
  nxDynLight(float x, float y, float z, float radius, float r, float g, float b);
  // Hands every patch back to the world's pool.
  ~nxDynLight() override;

  // Rebuilds the light's patches from its current position and sector, with the world's options
  // and from its light-patch pool (no world: the defaults, and no patches).
  void Setup(const nxLightingWorld& world);

  // The patch remembers the light.
  void LinkPatch(nxLightPatch* patch);
  // Clears the patch's light links and light.
  void UnlinkPatch(nxLightPatch* patch);
  nxLightPatch* GetPatches() const { return patches; }

  nxDynLight* GetNext() const { return next; }
  nxDynLight* GetPrev() const { return prev; }
  void SetNext(nxDynLight* n) { next = n; }
  void SetPrev(nxDynLight* p) { prev = p; }
  nxSpriteLightLink* GetSpriteLinks() const { return spriteLinks; }
  void SetSpriteLinks(nxSpriteLightLink* head) { spriteLinks = head; }

 private:
  // Removes every patch and hands it back to the current world's pool.
  void ReleasePatches();

  nxDynLight* next = nullptr;
  nxDynLight* prev = nullptr;
  nxLightPatch* patches = nullptr;
  nxSpriteLightLink* spriteLinks = nullptr;
};

// A record in a sprite's list of lights and a dynamic light's list of sprites at once.
class nxSpriteLightLink {
 public:
  nxSpriteLightLink* spriteNext = nullptr;
  nxSpriteLightLink* spritePrev = nullptr;
  nxSprite3D* sprite = nullptr;
  nxSpriteLightLink* lightNext = nullptr;
  nxSpriteLightLink* lightPrev = nullptr;
  nxDynLight* light = nullptr;
};

#endif
