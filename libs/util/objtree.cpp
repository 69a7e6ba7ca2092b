#include "util/objtree.h"

nxObjectTree::nxObjectTree() : classId(nxObjectTypeId::Root()) {}

nxObjectTree::nxObjectTree(nxObject* obj) : objects(1, obj), classId(obj->GetType()) {}

nxObjectTree::~nxObjectTree() {
  for (nxObject* obj : objects) delete obj;
  for (nxObjectTree* node : subNodes) delete node;
}

bool nxObjectTree::IsEmpty() const {
  if (!objects.empty()) return false;
  for (const nxObjectTree* node : subNodes)
    if (!node->IsEmpty()) return false;
  return true;
}

void nxObjectTree::FindAll(const nxObjectTypeId& type,
                           std::vector<const nxObjectTree*>& found) const {
  if (classId.IsA(type)) {
    found.push_back(this);
    return;
  }
  if (type.IsA(classId))
    for (const nxObjectTree* node : subNodes) node->FindAll(type, found);
}

nxObject* nxObjectTree::FindFirst(const nxObjectTypeId& type) const {
  if (classId.IsA(type)) {
    if (!objects.empty()) return objects.front();
  } else if (!type.IsA(classId)) {
    return nullptr;
  }
  // Every object below is of type, or some subnode may hold one.
  for (const nxObjectTree* node : subNodes)
    if (nxObject* const found = node->FindFirst(type)) return found;
  return nullptr;
}

void nxObjectTree::Add(nxObject* obj) {
  const nxObjectTypeId& type = obj->GetType();
  if (IsEmpty()) {
    classId = type;
    objects.push_back(obj);
    return;
  }
  if (type == classId) {
    objects.push_back(obj);
    return;
  }
  if (type.IsA(classId)) {
    for (nxObjectTree* node : subNodes) {
      if (type.IsA(node->classId)) {
        node->Add(obj);
        return;
      }
    }
    // A sibling class: the first sub-node sharing a deeper base regroups under that base.
    for (nxObjectTree* node : subNodes) {
      if (nxObjectTypeId::CommonBase(type, node->classId).depth > classId.depth) {
        node->Add(obj);
        return;
      }
    }
    subNodes.push_back(new nxObjectTree(obj));
    return;
  }
  // Unrelated to this node's class: the old content moves one level down, next to the newcomer.
  nxObjectTree* moved = new nxObjectTree;
  moved->subNodes.swap(subNodes);
  moved->objects.swap(objects);
  moved->classId = classId;
  subNodes.push_back(moved);
  subNodes.push_back(new nxObjectTree(obj));
  classId = nxObjectTypeId::CommonBase(type, moved->classId);
}

bool nxObjectTree::Remove(nxObject* obj) {
  const nxObjectTypeId& type = obj->GetType();
  if (type == classId) {
    for (size_t i = 0; i < objects.size(); i++) {
      if (objects[i] == obj) {
        objects[i] = objects.back();
        objects.pop_back();
        if (objects.empty()) Collapse();
        return true;
      }
    }
  }
  // Regrouping can leave objects of this node's own class in a sub-node, so every sub-node
  // that may hold the class is searched, not only the first.
  for (size_t i = 0; i < subNodes.size(); i++) {
    nxObjectTree* node = subNodes[i];
    if (!type.IsA(node->classId) || !node->Remove(obj)) continue;
    if (node->IsEmpty()) {
      delete node;
      subNodes[i] = subNodes.back();
      subNodes.pop_back();
    }
    if (subNodes.empty()) std::vector<nxObjectTree*>().swap(subNodes);
    else Collapse();
    return true;
  }
  return false;
}

void nxObjectTree::Collapse() {
  if (!objects.empty() || subNodes.size() != 1) return;
  nxObjectTree* only = subNodes[0];
  subNodes.clear();
  subNodes.swap(only->subNodes);
  objects.swap(only->objects);
  classId = only->classId;
  delete only;
}

bool nxObjectTreeProxy::Remove(nxObject* obj) {
  const bool had = source->Container() != nullptr;
  source->ReleaseFromContainer(obj);
  return had;
}

const nxObjectTree* nxObjectTreeProxy::Resolve() const {
  const nxObjectTree* real = source->Container();
  return real ? real->Resolve() : nullptr;
}
