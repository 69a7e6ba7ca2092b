// The triangle soup of one collision shape and the binary tree of oriented boxes over it. Each
// box lies along the principal axes of the area-weighted covariance of its triangles and is split
// across its longest axis at their mean, until every leaf holds one triangle.
#ifndef NX_DEMOKIT_CDMODEL_H
#define NX_DEMOKIT_CDMODEL_H

#include <memory>

#include "geom/vector3.h"

// One triangle of a model: the caller's id and the corners in the model's own coordinates.
struct nxCollisionTriangle {
  int id;
  float p[3];
  float q[3];
  float r[3];
};

// One node of the tree. Every inner box has two children, a leaf has none and one triangle.
struct nxCollisionBox {
  // The box's axes as columns, row-major; the first axis is the one of largest spread. For the
  // root in model coordinates, for every other box relative to its parent box.
  float rotation[3][3];
  // The box centre; for the root in model coordinates, else in the parent box's frame.
  float translation[3];
  // Half the extent along the first, second and third axis.
  float halfSize[3];
  nxCollisionBox* first;
  nxCollisionBox* second;
  nxCollisionTriangle* triangle;  // a leaf's triangle

  bool IsLeaf() const { return first == nullptr; }
};

// Area, mean and second moment (symmetric) of one triangle, only while a tree is built.
struct nxTriangleMoment {
  float area;
  float mean[3];
  float secondMoment[3][3];
};

class nxCollisionModel {
 public:
  // Room for n triangles; no boxes yet.
  explicit nxCollisionModel(int n);
  nxCollisionModel(const nxCollisionModel&) = delete;
  nxCollisionModel& operator=(const nxCollisionModel&) = delete;

  // 1 when stored (corners copied), 0 when the array is full and the triangle dropped.
  int AddTriangle(int id, const nxVec3& p, const nxVec3& q, const nxVec3& r);
  // Builds the tree over the triangles added: 0 on success, 1 when memory ran out (the model
  // then has no boxes). A model without triangles gets no boxes and succeeds.
  int BuildHierarchy();

  // Element 0 is the root; null until built.
  const nxCollisionBox* GetBoxes() const { return boxes.get(); }
  int GetBoxCount() const { return boxCount; }
  // Boxes of the tree: 2n - 1 for n triangles.
  int GetUsedBoxCount() const { return usedBoxes; }
  // Edges from the root to the deepest leaf.
  int GetDepth() const { return depth; }
  const nxCollisionTriangle* GetTriangles() const { return triangles.get(); }
  int GetTriangleCount() const { return triangleCount; }
  int GetTriangleCapacity() const { return triangleCapacity; }

 private:
  void FreeBoxes();

  std::unique_ptr<nxCollisionBox[]> boxes;
  int boxCount = 0;
  std::unique_ptr<nxCollisionTriangle[]> triangles;
  int triangleCount = 0;
  int triangleCapacity = 0;
  int usedBoxes = 0;
  int depth = 0;
};

// Eigenvectors of a symmetric 3x3 matrix by cyclic Jacobi rotations: the vectors as columns of
// v and the eigenvalues in d. Returns the sweeps used (0 .. 49), or -1 when 50 did not suffice
// (v and d are then left as they were).
int Jacobi3(const float a[3][3], float v[3][3], float d[3]);
// Jacobi3, then the eigenvector of the largest eigenvalue brought to column 0 by one column swap
// (the other two are not sorted). Returns Jacobi3's result; on failure v keeps what the caller
// put there, with columns 0 and 1 swapped.
int EigenSymmetric3(const float a[3][3], float v[3][3]);

#endif
