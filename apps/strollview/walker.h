// The walker: the camera with a body. Two boxes, a body around the eye and legs below it, are
// moved against the collision shapes of the sectors and things near it in fixed 25 ms steps,
// sliding along walls, standing on floors and steps and falling when nothing holds the legs;
// walking, strafing and turning speed up and brake in 100 ms ticks. Also the collision search
// the walker shares with the skeleton ghosts.
#ifndef NX_APPS_STROLLVIEW_WALKER_H
#define NX_APPS_STROLLVIEW_WALKER_H

#include <memory>

#include "demokit/collider.h"
#include "engine/polyset.h"
#include "geom/vector3.h"

class nxCamera;
class nxSector;
class nxStrollviewSettings;

// Room for the candidate sectors of one search.
const int kWalkerMaxCandidates = 20;

// The sector and those of its direct portal neighbours whose portal planes lie within the reach
// of the position; list needs kWalkerMaxCandidates entries. Returns the count.
int WalkerCandidates(const nxVec3& position, const nxVec3& reach, nxSector* sector,
                     nxSector** list);
// Four times the half sizes of the root box of the shape's model: how far a search reaches.
nxVec3 WalkerReach(const nxMeshCollider* shape);
// The normal of a world triangle, pointing away from the side the world is seen from.
nxVec3 WalkerWorldNormal(const nxCollisionTriangle* triangle);
// The segment where two triangles known to touch meet; false when no segment is found.
bool WalkerTriangleSegment(const nxVec3 a[3], const nxVec3 b[3], nxVec3 segment[2]);

// The triangle pairs one collision search found; pairs beyond kMaxHits are dropped.
class nxWalkerHits {
 public:
  static constexpr int kMaxHits = 1000;

  // Collides the placed shape with every candidate, the last first, into a fresh list; the
  // sum of the pair counts.
  int Collide(nxMeshCollider* shape, nxSector** candidates, int count,
              const nxCollisionPlacement& place);
  // Collides the placed walker box with the sector and its things and appends the triangle
  // pairs; the number of pairs (1 at the first hit with first contact on).
  int ObjectTest(nxMeshCollider* walker, nxSector* sector, const nxCollisionPlacement& place);
  int Count() const { return count; }
  const nxCollisionTrianglePair& Get(const int i) const { return pairs[i]; }

 private:
  void AppendPairs();

  // The search's own collision state, so that the walker's and a ghost's searches keep apart.
  nxCollisionContext collisions;
  nxCollisionTrianglePair pairs[kMaxHits];
  int count = 0;
};

class nxWalker {
 public:
  // Length of one step, in ms.
  static constexpr int kStepMs = 25;

  // The sizes and speeds are read from the settings when they are used.
  explicit nxWalker(const nxStrollviewSettings& settings) : settings(settings) {}
  nxWalker(const nxWalker&) = delete;
  nxWalker& operator=(const nxWalker&) = delete;
  ~nxWalker();

  // Makes the body and legs boxes and their collision shapes; false when either shape has no
  // triangles (a zero size), since it could then never touch anything.
  bool CreateBodyColliders();
  // Turns the elapsed time into whole steps (the rest waits for the next call) and runs them:
  // the camera takes the walker's heading, the body moves by the velocity against the world.
  void Move(nxCamera* camera, int elapsedTime, bool doGravity);
  // One step: move is the world-space move of the step; it becomes what is left of it after
  // sliding, standing and falling, and the camera moves to where the walker ends.
  void Collide(nxCamera* camera, nxVec3& move, bool doGravity);

  // Accelerated movement: a command call (tick false) with the key state times the direction,
  // and the per-frame call (tick true, value 0) that runs the 100 ms ticks due.
  void Strafe(float value, bool tick);
  void Step(float value, bool tick);
  void Rotate(float value, bool tick);
  // A command call sets the look speed; every call adds it to the pitch, which the keyboard
  // look keeps within about a quarter turn either way.
  void Look(float value, bool tick);
  // Upward at the jump speed, when gravity is on and the legs stand on something.
  void Jump(bool doGravity);
  // The heading (yaw and pitch) from the camera's orientation, after a command turned the
  // camera itself, so that the next step keeps the new view.
  void HeadingFromCamera(const nxCamera* camera);

  // Moves the camera through portals; a move that would leave it without a sector is refused
  // and the camera stays where it was. False when refused.
  static bool MoveCamera(nxCamera* camera, const nxVec3& move);

  nxVec3 walker_pos{0, 0, 0};
  // Per step, in camera axes: x strafe, y vertical, z forward.
  nxVec3 velocity{0, 0, 0};
  // x pitch, y yaw, in radians.
  nxVec3 angle{0, 0, 0};
  nxVec3 angle_velocity{0, 0, 0};
  std::unique_ptr<nxMeshCollider> legs_collider;
  std::unique_ptr<nxMeshCollider> body_collider;
  bool body_colliders_made = false;
  bool on_ground = false;
  // Moves go straight to the camera, which keeps its own orientation; no gravity.
  bool move3d = false;
  // Set by a step after the walker came to rest; a resting walker costs no collision work.
  bool stopped = false;
  // Time not yet turned into steps, in ms.
  int stepRemainder = 0;

 private:
  // One accelerated movement: a velocity component driven in 100 ms ticks while its key is
  // held.
  struct nxAccelerated {
    bool ticking = false;
    float step = 0;
    int clock = 0;
    bool started = false;
  };
  void Accelerate(nxAccelerated& state, float& v, float value, bool tick, float accelerate,
                  float maxSpeed, float brake);

  const nxStrollviewSettings& settings;
  // The boxes the two colliders were made from.
  std::unique_ptr<nxPolygonSet> legsBox;
  std::unique_ptr<nxPolygonSet> bodyBox;
  nxAccelerated strafeState, stepState, rotateState;
  float lookSpeed = 0;
  nxWalkerHits hits;
};

#endif
