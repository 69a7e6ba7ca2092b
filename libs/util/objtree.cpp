#include "util/objtree.h"

nxObjectTree::nxObjectTree() : classId(nxObjectTypeId::Root()) {}

nxObjectTree::nxObjectTree(nxObject* obj) : classId(obj->GetType()) { objects.emplace_back(obj); }

bool nxObjectTree::IsEmpty() const {
  if (!objects.empty()) return false;
  for (const std::unique_ptr<nxObjectTree>& node : subNodes)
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
    for (const std::unique_ptr<nxObjectTree>& node : subNodes) node->FindAll(type, found);
}

nxObject* nxObjectTree::FindFirst(const nxObjectTypeId& type) const {
  if (classId.IsA(type)) {
    if (!objects.empty()) return objects.front().get();
  } else if (!type.IsA(classId)) {
    return nullptr;
  }
  // Every object below is of type, or some subnode may hold one.
  for (const std::unique_ptr<nxObjectTree>& node : subNodes)
    if (nxObject* const found = node->FindFirst(type)) return found;
  return nullptr;
}

void nxObjectTree::Add(nxObject* obj) {
  const nxObjectTypeId& type = obj->GetType();
  if (IsEmpty()) {
    classId = type;
    objects.emplace_back(obj);
    return;
  }
  if (type == classId) {
    objects.emplace_back(obj);
    return;
  }
  if (type.IsA(classId)) {
    for (const std::unique_ptr<nxObjectTree>& node : subNodes) {
      if (type.IsA(node->classId)) {
        node->Add(obj);
        return;
      }
    }
    // A sibling class: the first sub-node sharing a deeper base regroups under that base.
    for (const std::unique_ptr<nxObjectTree>& node : subNodes) {
      if (nxObjectTypeId::CommonBase(type, node->classId).depth > classId.depth) {
        node->Add(obj);
        return;
      }
    }
    subNodes.push_back(std::make_unique<nxObjectTree>(obj));
    return;
  }
  // Unrelated to this node's class: the old content moves one level down, next to the newcomer.
  std::unique_ptr<nxObjectTree> moved(new nxObjectTree);
  moved->subNodes.swap(subNodes);
  moved->objects.swap(objects);
  moved->classId = classId;
  const nxObjectTypeId common = nxObjectTypeId::CommonBase(type, moved->classId);
  subNodes.push_back(std::move(moved));
  subNodes.push_back(std::make_unique<nxObjectTree>(obj));
  classId = common;
}

bool nxObjectTree::Remove(nxObject* obj) {
  const nxObjectTypeId& type = obj->GetType();
  if (type == classId) {
    for (size_t i = 0; i < objects.size(); i++) {
      if (objects[i].get() == obj) {
        // Taken out, not deleted: the caller has it back.
        objects[i].release();
        objects[i] = std::move(objects.back());
        objects.pop_back();
        if (objects.empty()) Collapse();
        return true;
      }
    }
  }
  // Regrouping can leave objects of this node's own class in a sub-node, so every sub-node
  // that may hold the class is searched, not only the first.
  for (size_t i = 0; i < subNodes.size(); i++) {
    nxObjectTree* const node = subNodes[i].get();
    if (!type.IsA(node->classId) || !node->Remove(obj)) continue;
    if (node->IsEmpty()) {
      subNodes[i] = std::move(subNodes.back());
      subNodes.pop_back();
    }
    if (subNodes.empty()) std::vector<std::unique_ptr<nxObjectTree>>().swap(subNodes);
    else Collapse();
    return true;
  }
  return false;
}

void nxObjectTree::Collapse() {
  if (!objects.empty() || subNodes.size() != 1) return;
  const std::unique_ptr<nxObjectTree> only = std::move(subNodes[0]);
  subNodes.clear();
  subNodes.swap(only->subNodes);
  objects.swap(only->objects);
  classId = only->classId;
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
