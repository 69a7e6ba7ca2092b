// Skeletons: a sprite template's vertices split among limbs in a tree, each limb joined to its
// parent by a connection whose transform a program changes per sprite. The template side
// (skeleton, limbs, connections) belongs to the sprite template; the state side holds one
// sprite's transforms and poses a frame's vertices through them.
#ifndef NX_ENGINE_SKELETON_H
#define NX_ENGINE_SKELETON_H

#include <memory>
#include <vector>

#include "geom/matrix3.h"
#include "geom/transform.h"
#include "geom/vector3.h"
#include "util/object.h"

class nxSkeletonLimbState;

// Deeper LIMB nesting than this is refused.
const int kSkeletonMaxDepth = 64;

// p -> m * p + v: transforms composed without inverting anything.
struct nxAffine {
  nxMat3 m;
  nxVec3 v{0, 0, 0};
  nxAffine() = default;
  nxAffine(const nxMat3& matrix, const nxVec3& vector) : m(matrix), v(vector) {}
  // The map of t.Other2This: m (p - origin).
  static nxAffine FromTransform(const nxTransform& t) {
    return nxAffine(t.GetO2T(), -(t.GetO2T() * t.GetOrigin()));
  }
  nxVec3 Apply(const nxVec3& p) const { return m * p + v; }
  // This after inner.
  nxAffine After(const nxAffine& inner) const { return nxAffine(m * inner.m, m * inner.v + v); }
};

class nxSkeletonLimb {
 public:
  nxSkeletonLimb() = default;
  nxSkeletonLimb(const nxSkeletonLimb&) = delete;
  nxSkeletonLimb& operator=(const nxSkeletonLimb&) = delete;
  // Deletes the child limbs.
  virtual ~nxSkeletonLimb();
  virtual nxSkeletonLimbState* CreateState() const;

  void AddVertex(int index) { vertices.push_back(index); }
  // The child goes to the head of the list: children are visited newest first.
  void AddChild(nxSkeletonLimb* child);
  // Box of this limb's vertices in the frame (a limb without any keeps its box), then each
  // child's. Indices outside the frame's count are passed over.
  void ComputeBoundingBox(const nxVec3* frame, int count);
  void GetBoundingBox(nxVec3& min, nxVec3& max) const {
    min = boxMin;
    max = boxMax;
  }
  // Every vertex index i becomes map[i], here and in the children.
  void RemapVertices(const int* map, int count);
  // Drops (with a message) every index outside 0 .. count - 1, here and in the children;
  // true when all were sound.
  bool CheckVertices(int count);

  const int* GetVertices() const { return vertices.data(); }
  int GetNumVertices() const { return static_cast<int>(vertices.size()); }
  nxSkeletonLimb* GetFirstChild() const { return children.get(); }
  nxSkeletonLimb* GetNext() const { return next.get(); }

 protected:
  // Fills a state of this limb's kind with the limb's vertices and one state per child.
  void FillState(nxSkeletonLimbState* state) const;

 private:
  std::unique_ptr<nxSkeletonLimb> next;      // the following sibling: a list owns its rest
  std::unique_ptr<nxSkeletonLimb> children;  // the first child
  std::vector<int> vertices;
  nxVec3 boxMin{0, 0, 0}, boxMax{0, 0, 0};
};

class nxSkeletonConnection : public nxSkeletonLimb {
 public:
  nxSkeletonConnection() = default;
  explicit nxSkeletonConnection(const nxTransform& t) : transform(t) {}
  nxSkeletonLimbState* CreateState() const override;
  void SetTransform(const nxTransform& t) { transform = t; }
  const nxTransform& GetTransform() const { return transform; }

 private:
  nxTransform transform;
};

class nxSkeleton : public nxSkeletonLimb {
 public:
  nxSkeletonLimbState* CreateState() const override;
};

class nxSkeletonLimbState : public nxObject {
 public:
  NX_OBJECT_TYPE(nxSkeletonLimbState, nxObject)

  nxSkeletonLimbState() = default;
  nxSkeletonLimbState(const nxSkeletonLimbState&) = delete;
  nxSkeletonLimbState& operator=(const nxSkeletonLimbState&) = delete;
  ~nxSkeletonLimbState() override;

  // Writes destination[j] = t(source[j]) for this limb's vertices and, first, the children's;
  // indices at or past count are passed over.
  virtual void Transform(const nxAffine& t, const nxVec3* source, nxVec3* destination,
                         int count) const;
  // Widens min and max by the limb boxes, each box's corners taken through the transforms
  // from its limb to the root so that the box follows the pose.
  virtual void ComputeBoundingBox(const nxAffine& t, nxVec3& min, nxVec3& max) const;

  const nxSkeletonLimb* GetTemplate() const { return limb; }
  nxSkeletonLimbState* GetFirstChild() const { return children.get(); }
  nxSkeletonLimbState* GetNext() const { return next.get(); }

 protected:
  void TransformOwn(const nxAffine& t, const nxVec3* source, nxVec3* destination, int count) const;
  void BoundOwn(const nxAffine& t, nxVec3& min, nxVec3& max) const;

 private:
  friend class nxSkeletonLimb;
  std::unique_ptr<nxSkeletonLimbState> next;      // the following sibling
  std::unique_ptr<nxSkeletonLimbState> children;  // the first child
  const nxSkeletonLimb* limb = nullptr;
};

class nxSkeletonConnectionState : public nxSkeletonLimbState {
 public:
  NX_OBJECT_TYPE(nxSkeletonConnectionState, nxSkeletonLimbState)

  explicit nxSkeletonConnectionState(const nxTransform& t) : transform(t) {}
  void Transform(const nxAffine& t, const nxVec3* source, nxVec3* destination,
                 int count) const override;
  void ComputeBoundingBox(const nxAffine& t, nxVec3& min, nxVec3& max) const override;
  void SetTransform(const nxTransform& t) { transform = t; }
  const nxTransform& GetTransform() const { return transform; }

 private:
  nxTransform transform;
};

class nxSkeletonState : public nxSkeletonLimbState {
 public:
  NX_OBJECT_TYPE(nxSkeletonState, nxSkeletonLimbState)

  // Poses count vertices: those in no limb take the root transform alone.
  void Pose(const nxAffine& root, const nxVec3* source, nxVec3* destination, int count) const;
  // Starts at (1e7, 1e7, 1e7)..(-1e7, -1e7, -1e7), so a skeleton without vertices keeps that.
  void ComputeBoundingBox(const nxAffine& t, nxVec3& min, nxVec3& max) const override;
  // The connection states in depth-first order (children in the order their LIMB statements
  // came), for programs that animate limbs by position in the tree.
  void ListConnections(std::vector<nxSkeletonConnectionState*>& out) const;
};

#endif
