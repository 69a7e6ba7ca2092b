/*
 * Builds run-time class identities and manages the children of an object. Adding a child creates
 * the container on first use and then tells the child its parent; releasing takes the child out
 * again. A copied object may hold a proxy instead of a container, so lookups go through Resolve to
 * reach the node that really holds the children. The iterator collects the matching subtrees once
 * and then walks them with its own stack.
 */
#include "util/object.h"

#include <memory>
#include <new>

#include "util/objtree.h"

namespace {
// Never reused; one more per constructed object of any class.
uint32_t nextObjectId = 0;
}  // namespace

const nxObjectTypeId& nxObjectTypeId::Root() { return nx_object_type::kRoot; }

nxObjectTypeId nxObjectTypeId::Derive(const nxObjectTypeId& parent, const char* name) {
  // Depth is a uint8_t: one more than 255 would wrap to 0 while the path kept growing.
  if (parent.depth == UINT8_MAX) return Root();
  const int depth = parent.depth + 1;
  // Identities live until the process ends, and so do their paths.
  const char** path = new (std::nothrow) const char*[depth + 1];
  if (!path) return Root();
  for (int i = 0; i < depth; i++) path[i] = parent.path[i];
  path[depth] = name;
  return nxObjectTypeId{static_cast<uint8_t>(depth), path, &parent};
}

nxObjectTypeId nxObjectTypeId::CommonBase(const nxObjectTypeId& a, const nxObjectTypeId& b) {
  if (b.IsA(a)) return a;
  // Climbs from b towards the root until a derives from the class reached. For nxNameObject as a
  // and nxPObject as b, the first step fails and the second gives nxObject.
  const nxObjectTypeId* top = &b;
  for (const nxObjectTypeId* x = &b; x; x = x->parent) {
    if (a.IsA(*x)) return *x;
    top = x;
  }
  return *top;
}

nxObject::nxObject() : id(nextObjectId++) {}

// The view is made only if the source has children at this moment; otherwise children added later
// to either object stay separate.
nxObject::nxObject(const nxObject& source)
    : children(source.children ? std::make_unique<nxObjectTreeProxy>(const_cast<nxObject*>(&source))
                               : nullptr),
      id(source.id) {}

nxObject::~nxObject() = default;

void nxObject::SetParent(nxObject*) {}

nxObjectTree* nxObject::Container() const { return children.get(); }

void nxObject::AddToContainer(nxObject* child) {
  if (!children) children = std::make_unique<nxObjectTree>(child);
  else children->Add(child);
}

void nxObject::ReleaseFromContainer(nxObject* child) {
  if (!children) return;
  children->Remove(child);
  // A copy's view stays for the copy's life; an own container goes when it holds nothing.
  if (children->Resolve() == children.get() && children->IsEmpty()) children.reset();
}

void nxObject::ObjAdd(nxObject* child) {
  if (!child) return;
  AddToContainer(child);
  child->SetParent(this);
}

void nxObject::ObjRelease(nxObject* child) {
  if (child) ReleaseFromContainer(child);
}

void nxObject::ObjRemove(nxObject* child) {
  // Deletion happens when this goes out of scope, after the release, which still needs the child
  // alive to ask for its class.
  const std::unique_ptr<nxObject> removed(child);  // handed over, found or not
  ObjRelease(child);
}

nxObject* nxObject::GetObj(const nxObjectTypeId& type) const {
  const nxObjectTree* const tree = children ? children->Resolve() : nullptr;
  return tree ? tree->FindFirst(type) : nullptr;
}

nxObjIterator nxObject::GetObjIterator(const nxObjectTypeId& type) const {
  return nxObjIterator(children ? children->Resolve() : nullptr, type);
}

nxObjIterator::nxObjIterator(const nxObjectTree* root, const nxObjectTypeId& type)
    : nextStart(0), current(nullptr) {
  if (root) root->FindAll(type, starts);
  Next();
}

void nxObjIterator::Next() {
  current = nullptr;
  for (;;) {
    if (stack.empty()) {
      if (nextStart >= starts.size()) return;
      stack.push_back(Frame{starts[nextStart++], 0, 0});
    }
    Frame& top = stack.back();
    const nxObjectTree* node = top.node;
    if (top.nextObject < node->Objects().size()) {
      // The index advances before returning, so the next call resumes behind this object.
      current = node->Objects()[top.nextObject++].get();
      return;
    }
    if (top.nextSubNode < node->SubNodes().size()) {
      // The parent's frame is moved on before the push, so popping back to it continues with the
      // next sub-node.
      const nxObjectTree* sub = node->SubNodes()[top.nextSubNode++].get();
      stack.push_back(Frame{sub, 0, 0});  // invalidates top
      continue;
    }
    stack.pop_back();
  }
}
