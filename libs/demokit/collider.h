// Collision shapes of engine objects and the test whether two placed shapes touch: the two box
// trees are walked against each other with the separating-axis test, and the triangles of leaf
// pairs are tested against each other. Results go into the collision context the caller hands in,
// so searches with contexts of their own do not disturb each other.
#ifndef NX_DEMOKIT_COLLIDER_H
#define NX_DEMOKIT_COLLIDER_H

#include <memory>

#include <vector>

#include "demokit/cdmodel.h"
#include "util/object.h"

class nxPolygonSet;
class nxSprite3D;
class nxMeshCollider;

// A placement of a shape in the common space: a point p of the shape lies at matrix p + origin.
// The matrix must be a rotation.
struct nxCollisionPlacement {
  float matrix[3][3];
  float origin[3];
};
static_assert(sizeof(nxCollisionPlacement) == 48, "a placement is 12 floats");

// One touching triangle pair of a test: the first collider's triangle, then the second's.
struct nxCollisionTrianglePair {
  nxCollisionTriangle* first;
  nxCollisionTriangle* second;
};

// Two colliders that touched.
struct nxColliderPair {
  nxMeshCollider* first;
  nxMeshCollider* second;
};

// A box pair still to visit during a test, with B placed in A's frame.
struct nxCollisionWalkItem {
  const nxCollisionBox* a;
  const nxCollisionBox* b;
  float rotation[3][3];
  float translation[3];
};

// What a series of collision tests shares: its setting, the pairs it found and the walk's room,
// kept between tests so that a search allocates only when it meets a deeper tree or more pairs.
// Whoever collides owns one; the tests of one context run one at a time.
class nxCollisionContext {
 public:
  int TrianglePairCount() const { return static_cast<int>(TrianglePairs.size()); }
  int ColliderPairCount() const { return static_cast<int>(ColliderPairs.size()); }

  // Stop each test at its first touching triangle pair.
  bool FirstContact = true;
  // The pairs of the most recent test.
  std::vector<nxCollisionTrianglePair> TrianglePairs;
  // The pairs that touched since the last CollideReset; the list grows as needed.
  std::vector<nxColliderPair> ColliderPairs;

 private:
  friend class nxMeshCollider;

  // Position of GetCollisionPair in ColliderPairs.
  int pairCursor = 0;
  // The walk's own stack: deep trees would overflow the call stack.
  std::vector<nxCollisionWalkItem> walkStack;
};

class nxMeshCollider {
 public:
  enum Kind { kPolygonSet = 0, kSprite = 1 };

  // The set's solid polygons (and space-warping portals) in its world-space vertices as they
  // are now, each cut into a fan around its first vertex.
  explicit nxMeshCollider(nxPolygonSet* set);
  // The sprite's current frame (as its skeleton poses it) in the sprite's own coordinates, with
  // the template's triangles and their index as id; triangles with a corner past the frame's
  // vertices are left out. No frame, no triangles: no model.
  explicit nxMeshCollider(nxSprite3D* sprite);
  nxMeshCollider(const nxMeshCollider&) = delete;
  nxMeshCollider& operator=(const nxMeshCollider&) = delete;
  virtual ~nxMeshCollider();

  bool IsValid() const { return valid; }
  // Null when the object had no triangles or memory ran out.
  const nxCollisionModel* GetModel() const { return model.get(); }
  int GetKind() const { return kind; }
  nxObject* GetSource() const { return source; }
  // The source object's name (null when it has none), or "UNKNOWN" for another kind.
  const char* GetName() const;

  // 1 when the two placed shapes touch, else 0 (a null placement is the identity). Fills the
  // context's TrianglePairs with this test's pairs and records {a, b} in its ColliderPairs when
  // they touch.
  static int Collide(nxCollisionContext& context, nxMeshCollider* a, nxMeshCollider* b,
                     const nxCollisionPlacement* placeA, const nxCollisionPlacement* placeB);
  // Empties the context's ColliderPairs and rewinds its pair cursor.
  static void CollideReset(nxCollisionContext& context);
  // The other collider of the context's first recorded pair holding the collider, or null.
  // other gets the other collider's triangle and own the collider's, both taken from
  // TrianglePairs at the pair's position (null beyond the triangle pair count).
  static nxMeshCollider* FindCollision(const nxCollisionContext& context,
                                       const nxMeshCollider* collider,
                                       nxCollisionTriangle** other = nullptr,
                                       nxCollisionTriangle** own = nullptr);
  // False after the context's last recorded pair; else delivers the pair at its cursor and
  // advances.
  static bool GetCollisionPair(nxCollisionContext& context, nxMeshCollider** first,
                               nxMeshCollider** second);
  // 0 when boxes A and B overlap (touching counts), else the number 1 .. 15 of the first
  // separating axis: A's axes, B's axes, then the nine cross products. rot and pos place B in
  // A's frame; a and b are the half sizes.
  static int ObbDisjoint(const float rot[3][3], const float pos[3], const float a[3],
                         const float b[3]);

 protected:
  // A model for count triangles, or none when count is 0 or memory runs out.
  void MakeModel(int count);
  // Builds the tree (a failed build leaves the model without boxes) and marks the collider valid.
  void Finish();

  bool valid = false;
  std::unique_ptr<nxCollisionModel> model;
  int kind = kPolygonSet;
  nxObject* source = nullptr;
};

// The child object that ties a collider to its engine object.
class nxColliderPointerObject : public nxObject {
  NX_OBJECT_TYPE(nxColliderPointerObject, nxObject)

 public:
  // The collider is this object's, and goes with it (AutoDelete).
  explicit nxColliderPointerObject(std::unique_ptr<nxMeshCollider> collider)
      : Collider(collider.get()), AutoDelete(true), owned(std::move(collider)) {}
  // A borrowed collider, which outlives this object.
  explicit nxColliderPointerObject(nxMeshCollider* collider)
      : Collider(collider), AutoDelete(false) {}
  // Deletes the collider when AutoDelete is set as the object goes, whichever constructor made
  // it: whoever clears the flag takes the collider over, whoever sets it hands it over.
  ~nxColliderPointerObject() override;

  // Attaches a new pointer object to the object, which then owns it, and through it the
  // collider. Without an object the collider is deleted at once.
  static void SetCollider(nxObject* object, std::unique_ptr<nxMeshCollider> collider);
  // The same with a borrowed collider, which outlives the object.
  static void SetCollider(nxObject* object, nxMeshCollider* collider);
  // The collider of the object's first pointer object, or null.
  static nxMeshCollider* GetCollider(const nxObject* object);

  nxMeshCollider* Collider;  // set by the constructors only
  bool AutoDelete;

 private:
  std::unique_ptr<nxMeshCollider> owned;  // Collider, when it was handed over at construction
};

#endif
