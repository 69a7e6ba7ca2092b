// A BSP tree over splittable polygons: walked back to front for overdraw without a depth buffer,
// or front to back for the coverage buffer and for segment tests. Besides the build, polygons
// can be added for one frame (the box polygons of moving objects) and removed again.
#ifndef NX_ENGINE_BSPTREE_H
#define NX_ENGINE_BSPTREE_H

#include <memory>
#include <vector>

#include "geom/vector3.h"

class nxPolygonContainer;
class nxSplittablePolygon;

// Splitter choice when building or adding.
enum {
  kBspMinimizeSplits = 1,
  kBspMostOnSplitter = 2,
  kBspRandom = 3,
  kBspAlmostMinimizeSplits = 4,
  kBspBalanced = 5,
  kBspAlmostBalanced = 6
};

// Called once per node with the node's polygons; a non-null result ends the walk and is
// returned by it.
typedef void* (*nxBspCallback)(void* container, nxSplittablePolygon** polygons, int count,
                               void* data);

// A node's polygons all lie in one plane, that of its first polygon. Front is the side where
// that plane's value is negative.
class nxPolygonBspNode {
 public:
  nxPolygonBspNode() = default;
  nxPolygonBspNode(const nxPolygonBspNode&) = delete;
  nxPolygonBspNode& operator=(const nxPolygonBspNode&) = delete;
  ~nxPolygonBspNode();

  nxSplittablePolygon** GetPolygons() const { return polygons.get(); }
  int GetCount() const { return count; }
  // -1, or the index of the first polygon added after the build.
  int GetFirstAdded() const { return firstAdded; }
  const nxPolygonBspNode* GetFront() const { return front.get(); }
  const nxPolygonBspNode* GetBack() const { return back.get(); }

 private:
  friend class nxPolygonBspTree;
  void AddPolygon(nxSplittablePolygon* polygon);

  std::unique_ptr<nxSplittablePolygon*[]> polygons;
  int count = 0;
  int capacity = 0;
  int firstAdded = -1;
  std::unique_ptr<nxPolygonBspNode> front;
  std::unique_ptr<nxPolygonBspNode> back;
};

class nxPolygonBspTree {
 public:
  // Builds over the polygons (the array is copied). The container is only handed back to the
  // walk callbacks. An unknown mode builds with the first polygon of each list as splitter.
  nxPolygonBspTree(void* container, nxSplittablePolygon** polygons, int count, int mode);
  // Builds over the polygons the container holds now (the parts that splitting adds to it are
  // not read again); the container is handed back to the callbacks.
  nxPolygonBspTree(nxPolygonContainer* container, int mode);
  nxPolygonBspTree(const nxPolygonBspTree&) = delete;
  nxPolygonBspTree& operator=(const nxPolygonBspTree&) = delete;
  // Deletes the nodes; never the polygons (parts made by splitting belong to the polygon that
  // made them).
  ~nxPolygonBspTree();

  // Inserts polygons into the built tree until the next RemoveAdded.
  void Add(nxSplittablePolygon** polygons, int count, int mode);
  // Removes everything inserted by Add since the build or the previous RemoveAdded.
  void RemoveAdded();

  // Visit the nodes farthest first or nearest first as seen from the position (in the tree's
  // space); the callback's first non-null result ends the walk and is returned, else null.
  void* Back2Front(const nxVec3& position, nxBspCallback callback, void* data);
  void* Front2Back(const nxVec3& position, nxBspCallback callback, void* data);

  const nxPolygonBspNode* GetRoot() const { return root.get(); }
  void* GetContainer() const { return container; }

  // The splitter's index among the polygons for the mode, or -1 for an unknown mode or no
  // polygons. The random modes use the C library's random numbers. Over more than 64 polygons
  // the exhaustive modes (fewest splits, most coplanar, balance) weigh 16 candidates against
  // 256 polygons, both spread evenly over the list, so the choice stays deterministic.
  static int SelectSplitter(nxSplittablePolygon** polygons, int count, int mode);

 private:
  typedef std::vector<nxSplittablePolygon*> PolygonList;

  // Both take the list over and free it before going down to the children.
  void Build(nxPolygonBspNode* node, PolygonList polygons, int mode);
  void Add(nxPolygonBspNode* node, PolygonList polygons, int mode);
  // Sorts the polygons by the splitter: in its plane to the node (marking them added when
  // added is set), the rest to the front and back lists, splitting where needed.
  void Distribute(nxPolygonBspNode* node, nxSplittablePolygon* splitter,
                  const PolygonList& polygons, bool added, PolygonList& frontList,
                  PolygonList& backList);
  static void RemoveAdded(nxPolygonBspNode* node);
  void* Back2Front(nxPolygonBspNode* node, const nxVec3& position, nxBspCallback callback,
                   void* data);
  void* Front2Back(nxPolygonBspNode* node, const nxVec3& position, nxBspCallback callback,
                   void* data);

  std::unique_ptr<nxPolygonBspNode> root;
  void* container;
};

#endif
