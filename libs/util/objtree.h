// The container of an object's children, one node per class group.
#ifndef NX_UTIL_OBJTREE_H
#define NX_UTIL_OBJTREE_H

#include <memory>
#include <vector>

#include "util/object.h"

// A node holds objects of exactly its own class and sub-nodes whose classes are its class or
// derive from it, so a class's children are found without looking at unrelated ones.
class nxObjectTree {
 public:
  // A node of obj's class holding obj only.
  explicit nxObjectTree(nxObject* obj);
  // Deletes every object of the node and every sub-node.
  virtual ~nxObjectTree() = default;

  virtual void Add(nxObject* obj);
  // Takes obj out wherever the tree placed it; false when it is not in the tree.
  virtual bool Remove(nxObject* obj);
  // The node that holds the children: this one, or for a copy's view its source's (maybe null).
  virtual const nxObjectTree* Resolve() const { return this; }

  // True when no object lies in the node or anywhere below it.
  bool IsEmpty() const;
  // The topmost nodes, searching down from here in order, whose class is type or derives from
  // it: together they hold every object of that class. Usually there is one; regrouping can
  // leave a class's objects in two sibling branches.
  void FindAll(const nxObjectTypeId& type, std::vector<const nxObjectTree*>& found) const;
  // The first object of type, in the order an iterator over FindAll's nodes gives; or null.
  // Allocates nothing.
  nxObject* FindFirst(const nxObjectTypeId& type) const;

  const std::vector<std::unique_ptr<nxObjectTree>>& SubNodes() const { return subNodes; }
  const std::vector<std::unique_ptr<nxObject>>& Objects() const { return objects; }
  const nxObjectTypeId& ClassId() const { return classId; }

 protected:
  nxObjectTree();

 private:
  nxObjectTree(const nxObjectTree&) = delete;
  nxObjectTree& operator=(const nxObjectTree&) = delete;

  // A node without objects and with one sub-node takes that sub-node's place.
  void Collapse();

  std::vector<std::unique_ptr<nxObjectTree>> subNodes;
  std::vector<std::unique_ptr<nxObject>> objects;
  nxObjectTypeId classId;
};

// A copy's view of its source's children: adding and removing go to the source's container;
// deleting the view deletes nothing else.
class nxObjectTreeProxy : public nxObjectTree {
 public:
  explicit nxObjectTreeProxy(nxObject* source) : source(source) {}

  void Add(nxObject* obj) override { source->AddToContainer(obj); }
  bool Remove(nxObject* obj) override;
  const nxObjectTree* Resolve() const override;

 private:
  nxObject* source;
};

#endif
