// The walk demo's actors: bots that wander through the sectors, missiles that fly from the camera
// and explode, drifting lights, sprites loaded from model files, and the two skeleton demos (the
// swaying tree and the wandering ghost).
//
// Missiles, explosions and drifting lights are records hung on dynamic lights through a data
// object; the world's list of dynamic lights keeps them alive, and the record goes with its light
// however the light ends.
#ifndef NX_APPS_STROLLVIEW_ACTORS_H
#define NX_APPS_STROLLVIEW_ACTORS_H

#include <cstdint>
#include <memory>
#include <utility>

#include "engine/sprite.h"
#include "geom/transform.h"
#include "geom/vector3.h"
#include "util/dataobject.h"
#include "util/object.h"

class nxDynLight;
class nxRenderView;
class nxSector;
class nxSkeletonLimb;
class nxSkeletonLimbState;
class nxSoundSource;
class nxWorld;

// A sprite of the template "bot" that follows an invisible leader point, which runs straight
// ahead and turns at random where a wall stops it.
class Bot : public nxSprite3D {
  NX_OBJECT_TYPE(Bot, nxSprite3D)

 public:
  explicit Bot(nxSpriteTemplate* tmpl);

  // The sprite and the leader point both go there.
  void SetPosition(const nxVec3& position);
  // One frame of wandering; elapsed in ms.
  void Move(int elapsed);

  nxVec3 dir{0, 0, 1};  // unit direction of the leader point
  nxVec3 pos{0, 0, 0};  // the leader point
  nxSector* sector = nullptr;
  Bot* next = nullptr;  // the bot made before this one
  nxDynLight* light = nullptr;

 private:
  void NewDirection();
};

// The newest bot; null when there are none. The world owns the bots as its sprites, and the list
// is forgotten when that world goes.
extern Bot* FirstBot;

// Record kinds.
enum { kActorMissile = 1, kActorDriftingLight = 2, kActorExplosion = 3 };

// What every record starts with.
struct nxActorRecord {
  explicit nxActorRecord(int32_t actorKind) : kind(actorKind) {}
  virtual ~nxActorRecord() = default;
  int32_t kind;
};

struct nxMissile : nxActorRecord {
  nxMissile() : nxActorRecord{kActorMissile} {}
  ~nxMissile() override;            // releases the sound source
  nxReversibleTransform transform;  // the camera's at launch
  nxSprite3D* sprite = nullptr;
  nxSoundSource* sound = nullptr;  // one reference of ours
};

struct nxDriftingLight : nxActorRecord {
  nxDriftingLight() : nxActorRecord{kActorDriftingLight} {}
  float dy = 0.2f;
  float offset = 0;
  float target_r = 1, target_g = 1, target_b = 1;
};

struct nxExplosion : nxActorRecord {
  nxExplosion() : nxActorRecord{kActorExplosion} {}
  ~nxExplosion() override;  // releases the sound source
  float radius = 2.0f;
  int32_t phase = 1;               // 1 growing, -1 shrinking
  nxSoundSource* sound = nullptr;  // one reference of ours
};

// The data object that carries a record on its light and owns it: deleting the object (with its
// light, or on its own) frees the record and releases the record's sound source.
class nxActorRecordObject : public nxDataObject {
  NX_OBJECT_TYPE(nxActorRecordObject, nxDataObject)

 public:
  explicit nxActorRecordObject(std::unique_ptr<nxActorRecord> owned)
      : nxDataObject(owned.get()), record(std::move(owned)) {}

 private:
  std::unique_ptr<nxActorRecord> record;  // what the data points at
};

// One channel in 0.900 .. 0.999, the other two in 0.000 .. 0.999.
void RandomLightColor(float& r, float& g, float& b);

void AddBot(float size, nxSector* sector, const nxVec3& position, float lightRadius);
void RemoveBot();
void LaunchMissile();
// One frame of the record on the light; the light may be deleted by it.
void HandleDynLight(nxDynLight* light);
// Hangs a new drifting-light record on the light.
void AddDriftingLight(nxDynLight* light);
// Removes the light from the world and deletes it, its record with it; bots that carry it forget
// it first.
void DeleteDynLight(nxWorld* world, nxDynLight* light);

void LoadSprite(const char* file, const char* templateName, const char* textureName);
nxSprite3D* AddSprite(const char* templateName, const char* spriteName, nxSector* sector,
                      const nxVec3& position, float size);

// The skeleton demos (skeletons.cpp).

// The swing of one limb: base angles with offsets that oscillate a step per draw.
struct nxLimbSwing {
  float base_z = 0, off_z = 0, base_x = 0, off_x = 0, off_y = 0;
  float speed_x = 0, speed_z = 0, speed_y = 0;
};

class TreeSkelSpriteInfo : public nxObject, public nxLimbSwing {
  NX_OBJECT_TYPE(TreeSkelSpriteInfo, nxObject)
};

class GhostSkelSpriteInfo : public nxObject, public nxLimbSwing {
  NX_OBJECT_TYPE(GhostSkelSpriteInfo, nxObject)
};

class GhostSpriteInfo : public nxObject {
  NX_OBJECT_TYPE(GhostSpriteInfo, nxObject)

 public:
  float turn = 1.0f;
};

// Name of the ghosts' sprites (their template's name ends in a newline as well).
extern const char* const kGhostSpriteName;

// False, with the message of a missing texture, when the world lacks the tree's or the ghost's
// texture; nothing is added then.
bool AddSkeletonTree(nxSector* sector, const nxVec3& position, int depth, int width);
bool AddGhost(nxSector* sector, const nxVec3& position, int depth, int width);
void BuildTreeLimb(nxSpriteTemplate* tmpl, nxSpriteFrame* frame, nxSkeletonLimb* limb, int& counter,
                   int parent, int depth, int width, int level);
void BuildGhostLimb(nxSpriteTemplate* tmpl, nxSpriteFrame* frame, nxSkeletonLimb* limb,
                    int& counter, int parent, int depth, int width, int level, float size);
void AnimateTreeLimbs(nxSkeletonLimbState* state);
void AnimateGhostLimbs(nxSkeletonLimbState* state);
void TreeDrawCallback(nxSprite3D* sprite, nxRenderView* view);
void GhostDrawCallback(nxSprite3D* sprite, nxRenderView* view);
void MoveGhost(nxSprite3D* sprite);

#endif
