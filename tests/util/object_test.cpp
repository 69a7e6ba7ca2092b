/*
 * Checks nxObject and its helper classes: type ids, object ids, child containers, copies, and
 * children that carry a name, a data pointer or their parent. Small hierarchies declared with
 * NX_OBJECT_TYPE give classes with known common bases. ObjAdd hands a child to its parent, which
 * files it by class in a tree of nxObjectTree nodes, and GetObj and GetObjIterator search that
 * tree. Children are made with new because the parent deletes them; ObjRelease hands one back
 * alive, while ObjRemove deletes it. Tracked counts destructions in a static member, so tests that
 * read the count set it to zero first.
 */
#include "util/object.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "util/dataobject.h"
#include "util/nameobject.h"
#include "util/objtree.h"
#include "util/pobject.h"

namespace {

// nxObject -> C -> D1, D2;  nxObject -> Other.
class C : public nxObject {
  NX_OBJECT_TYPE(C, nxObject)
};
class D1 : public C {
  NX_OBJECT_TYPE(D1, C)
};
class D2 : public C {
  NX_OBJECT_TYPE(D2, C)
};
class Other : public nxObject {
  NX_OBJECT_TYPE(Other, nxObject)
};

// Counts its destructions and remembers its parent.
class Tracked : public nxObject {
  NX_OBJECT_TYPE(Tracked, nxObject)

 public:
  static int destroyed;
  nxObject* parent = nullptr;
  ~Tracked() override { destroyed++; }
  // Adding the object to a parent calls this with that parent. Only the pointer is noted here; the
  // parent owns the object, not the other way round.
  void SetParent(nxObject* p) override { parent = p; }
};
int Tracked::destroyed = 0;

TEST(ObjectTypeId, PathsAndTests) {
  const nxObjectTypeId& root = nxObjectTypeId::Root();
  EXPECT_EQ(root.depth, 0);
  EXPECT_EQ(root.path[0], nullptr);
  EXPECT_EQ(root.parent, nullptr);

  const nxObjectTypeId& obj = nxObject::Type();
  EXPECT_EQ(obj.depth, 1);
  EXPECT_STREQ(obj.GetName(), "nxObject");
  EXPECT_EQ(&obj, &nxObject::Type());  // built once

  // path holds the class names from the root down, indexed by depth: null at 0, then nxObject, C
  // and D1. Its entries are compared as pointers, because a class is identified by the address of
  // its name.
  const nxObjectTypeId& d1 = D1::Type();
  EXPECT_EQ(d1.depth, 3);
  EXPECT_EQ(d1.path[1], nxObject::Type().GetName());
  EXPECT_EQ(d1.path[2], C::ClassName);
  EXPECT_EQ(d1.path[3], D1::ClassName);
  EXPECT_EQ(d1.parent, &C::Type());

  // IsA goes one way only: it holds for the class itself and for its bases up to the root, but not
  // for derived classes, siblings or unrelated classes. The rows keep references, so the ids must
  // outlive the table.
  struct Case {
    const nxObjectTypeId& a;
    const nxObjectTypeId& b;
    bool isA;
  } cases[] = {
      {d1, C::Type(), true},
      {d1, nxObject::Type(), true},
      {d1, root, true},
      {d1, d1, true},
      {C::Type(), d1, false},
      {d1, D2::Type(), false},
      {Other::Type(), C::Type(), false},
      {nxObject::Type(), C::Type(), false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(c.a.IsA(c.b), c.isA) << c.a.GetName() << " / " << c.b.GetName();

  // The nearest shared class is wanted, in either argument order. If one class is a base of the
  // other, that base is the answer, and a class paired with itself gives itself.
  EXPECT_TRUE(nxObjectTypeId::CommonBase(C::Type(), d1) == C::Type());
  EXPECT_TRUE(nxObjectTypeId::CommonBase(d1, C::Type()) == C::Type());
  EXPECT_TRUE(nxObjectTypeId::CommonBase(d1, D2::Type()) == C::Type());
  EXPECT_TRUE(nxObjectTypeId::CommonBase(d1, Other::Type()) == nxObject::Type());
  EXPECT_TRUE(nxObjectTypeId::CommonBase(d1, d1) == d1);
}

TEST(ObjectTypeId, IdentityIsTheNamePointerNotTheText) {
  // Another class text "D1" elsewhere would be a different class.
  static const char otherName[] = "D1";
  // This id has the same parent and the same text as D1's, so only the address of the name can
  // tell the two apart. The name array is static and stays valid as long as the id.
  static const nxObjectTypeId impostor = nxObjectTypeId::Derive(C::Type(), otherName);
  EXPECT_FALSE(impostor == D1::Type());
  EXPECT_FALSE(impostor.IsA(D1::Type()));
  EXPECT_TRUE(impostor.IsA(C::Type()));
}

TEST(Object, ClassNamesAndVirtualType) {
  D1 d;
  // Seen through the base class, the object must still report the class it was created as.
  const nxObject& base = d;
  EXPECT_STREQ(base.GetClassName(), "D1");
  EXPECT_TRUE(base.GetType() == D1::Type());
  EXPECT_STREQ(nxNameObject::ClassName, "nxNameObject");
  EXPECT_STREQ(nxDataObject::ClassName, "nxDataObject");
  EXPECT_STREQ(nxPObject::ClassName, "nxPObject");
  EXPECT_TRUE(nxDataObject::Type().parent == &nxObject::Type());
  EXPECT_TRUE(nxPObject::Type().parent == &nxObject::Type());
}

TEST(Object, IdsIncreaseByOneAcrossClassesAndCopiesKeepThem) {
  // The order of these declarations is part of the test: a to d take consecutive ids, whatever
  // their class. Creating another nxObject in between would shift the offsets.
  nxObject a;
  D1 b;
  nxNameObject c("x");
  Other d;
  EXPECT_EQ(b.GetID(), a.GetID() + 1);
  EXPECT_EQ(c.GetID(), a.GetID() + 2);
  EXPECT_EQ(d.GetID(), a.GetID() + 3);
  // Copying takes no new id, which is why e below is a + 4 and not a + 5.
  const D1 copy(b);
  EXPECT_EQ(copy.GetID(), b.GetID());
  nxObject e;
  EXPECT_EQ(e.GetID(), a.GetID() + 4);
}

TEST(Object, FirstChildMakesAOneNodeContainer) {
  nxObject parent;
  EXPECT_EQ(parent.GetChildren(), nullptr);
  D1* d = new D1;
  parent.ObjAdd(d);
  const nxObjectTree* tree = parent.GetChildren();
  ASSERT_NE(tree, nullptr);
  // The container starts with the class of its only child, not with nxObject; it widens only when
  // a child of another class arrives.
  EXPECT_TRUE(tree->ClassId() == D1::Type());
  ASSERT_EQ(tree->Objects().size(), 1u);
  EXPECT_EQ(tree->Objects()[0].get(), d);
  EXPECT_TRUE(tree->SubNodes().empty());
  // Adding null is ignored.
  parent.ObjAdd(nullptr);
  EXPECT_EQ(tree->Objects().size(), 1u);
}

TEST(Object, SiblingClassesGroupUnderTheirCommonBase) {
  nxObject parent;
  D1* d1 = new D1;
  D2* d2 = new D2;
  parent.ObjAdd(d1);
  // The first add left a single D1 node. D2 is not a D1, so a node of their common base C goes on
  // top, with the two classes as sub-nodes in the order they were added.
  parent.ObjAdd(d2);
  const nxObjectTree* tree = parent.GetChildren();
  EXPECT_TRUE(tree->ClassId() == C::Type());
  ASSERT_EQ(tree->SubNodes().size(), 2u);
  EXPECT_TRUE(tree->SubNodes()[0]->ClassId() == D1::Type());
  EXPECT_TRUE(tree->SubNodes()[1]->ClassId() == D2::Type());
  EXPECT_EQ(parent.GetObj(C::Type()), d1);
  EXPECT_EQ(parent.GetObj(D2::Type()), d2);
  EXPECT_EQ(parent.GetObj(Other::Type()), nullptr);

  // Other shares only nxObject with the C node, so the top of the tree changes again. The checks
  // fetch it anew with GetChildren instead of relying on the earlier pointer.
  Other* o = new Other;
  parent.ObjAdd(o);
  EXPECT_TRUE(parent.GetChildren()->ClassId() == nxObject::Type());
  EXPECT_EQ(parent.GetObj(nxObject::Type()), d1);  // first in iteration order, whatever its class
  EXPECT_EQ(parent.GetObj(Other::Type()), o);
  // The iterator must visit the D1 and the D2 object and pass over o, which gives 2.
  int cs = 0;
  for (nxObjIterator it = parent.GetObjIterator(C::Type()); !it.IsFinished(); it.Next()) {
    EXPECT_TRUE(it.Get()->GetType().IsA(C::Type()));
    cs++;
  }
  EXPECT_EQ(cs, 2);
}

TEST(Object, ReleaseAndRemove) {
  Tracked::destroyed = 0;
  nxObject parent;
  Tracked* t = new Tracked;
  parent.ObjAdd(t);
  EXPECT_EQ(t->parent, &parent);
  // Release detaches without deleting: t stays alive and serves below as an object that is not a
  // child.
  parent.ObjRelease(t);
  EXPECT_EQ(parent.GetChildren(), nullptr);  // the container went with its only child
  EXPECT_EQ(Tracked::destroyed, 0);

  parent.ObjAdd(new D1);
  const nxObjectTree* before = parent.GetChildren();
  parent.ObjRelease(t);  // not a child: nothing changes
  EXPECT_EQ(parent.GetChildren(), before);
  EXPECT_EQ(parent.GetChildren()->Objects().size(), 1u);
  // Ownership passes to ObjRemove even for an object the parent does not hold, so t must not be
  // used after this call.
  parent.ObjRemove(t);  // still deleted
  EXPECT_EQ(Tracked::destroyed, 1);

  Tracked* u = new Tracked;
  parent.ObjAdd(u);
  parent.ObjRemove(u);
  EXPECT_EQ(Tracked::destroyed, 2);
  EXPECT_EQ(parent.GetObj(Tracked::Type()), nullptr);
  EXPECT_NE(parent.GetObj(D1::Type()), nullptr);
  parent.ObjRemove(nullptr);
}

TEST(Object, DeletingAnObjectDeletesItsChildrenRecursively) {
  Tracked::destroyed = 0;
  nxObject* top = new nxObject;
  Tracked* mid = new Tracked;
  top->ObjAdd(mid);
  mid->ObjAdd(new Tracked);
  mid->ObjAdd(new Tracked);
  top->ObjAdd(new Tracked);
  // mid, its two children and the second child of top make 4 destructions; top itself is a plain
  // nxObject and is not counted.
  delete top;
  EXPECT_EQ(Tracked::destroyed, 4);
}

// Regrouping can put an object below a node of its own class; removing it must still find it,
// or the parent would later delete it a second time.
class A : public nxObject {
  NX_OBJECT_TYPE(A, nxObject)
};
class B : public A {
  NX_OBJECT_TYPE(B, A)
};
class B2 : public A {
  NX_OBJECT_TYPE(B2, A)
};
class BC : public B {
  NX_OBJECT_TYPE(BC, B)
};

TEST(Object, RemoveFindsObjectsWhereverTheyWerePlaced) {
  Tracked::destroyed = 0;
  nxObject* parent = new nxObject;
  BC* c = new BC;
  B2* b2 = new B2;
  B* b = new B;
  // The first add makes a BC node. b2 shares only A with it, so an A node takes both. b shares B
  // with the BC branch, so a B node is put over that branch and a new sub-node for b.
  parent->ObjAdd(c);
  parent->ObjAdd(b2);
  parent->ObjAdd(b);
  // The B node has no objects of its own: b sits in a B sub-node below it.
  const nxObjectTree* tree = parent->GetChildren();
  ASSERT_EQ(tree->SubNodes().size(), 2u);
  const nxObjectTree* bNode = tree->SubNodes()[0].get();
  EXPECT_TRUE(bNode->ClassId() == B::Type());
  EXPECT_TRUE(bNode->Objects().empty());

  parent->ObjRemove(b);
  for (nxObjIterator it = parent->GetObjIterator(nxObject::Type()); !it.IsFinished(); it.Next())
    EXPECT_NE(it.Get(), static_cast<nxObject*>(b));
  EXPECT_EQ(parent->GetObj(BC::Type()), c);
  EXPECT_EQ(parent->GetObj(B2::Type()), b2);
  // The B node holds no object of its own: the first B is the first below it, as iterating finds.
  for (const nxObjectTypeId* type : {&B::Type(), &nxObject::Type()}) {
    // Checked on its own, because two null results would also pass the equality check below.
    EXPECT_NE(parent->GetObj(*type), nullptr);
    EXPECT_EQ(parent->GetObj(*type), parent->GetObjIterator(*type).Get());
  }
  delete parent;  // the sanitizers catch a second delete of b
}

TEST(Object, CopySharesTheSourcesChildren) {
  Tracked::destroyed = 0;
  nxObject source;
  Tracked* t = new Tracked;
  source.ObjAdd(t);
  {
    // A copy of an object that has children acts as a view of the source: adding, removing and
    // searching through it work on the source's container. The inner block ends its life before
    // the final checks, which show that its destructor leaves the children alone.
    nxObject copy(source);
    EXPECT_EQ(copy.GetObj(Tracked::Type()), t);

    // Through the copy onto the source's container.
    D1* d = new D1;
    copy.ObjAdd(d);
    EXPECT_EQ(source.GetObj(D1::Type()), d);
    EXPECT_EQ(copy.GetObj(D1::Type()), d);

    // Made directly through the source, seen by the copy.
    Other* o = new Other;
    source.ObjAdd(o);
    EXPECT_EQ(copy.GetObj(Other::Type()), o);
    source.ObjRemove(o);
    EXPECT_EQ(copy.GetObj(Other::Type()), nullptr);

    copy.ObjRemove(d);
    EXPECT_EQ(source.GetObj(D1::Type()), nullptr);

    // Emptying the source through the copy removes the source's container, not the view.
    copy.ObjRelease(t);
    EXPECT_EQ(source.GetChildren(), nullptr);
    EXPECT_EQ(copy.GetObj(nxObject::Type()), nullptr);
    copy.ObjAdd(t);
    EXPECT_EQ(source.GetObj(Tracked::Type()), t);
  }
  EXPECT_EQ(Tracked::destroyed, 0);  // deleting the copy deleted no child
  EXPECT_EQ(source.GetObj(Tracked::Type()), t);

  // A copy of an object without children starts its own container.
  nxObject lone;
  // With no container to share, the two objects stay independent, and loneCopy alone owns the
  // child added next.
  nxObject loneCopy(lone);
  loneCopy.ObjAdd(new D1);
  EXPECT_EQ(lone.GetChildren(), nullptr);
  EXPECT_NE(loneCopy.GetObj(D1::Type()), nullptr);
}

TEST(NameObject, NamesAreChildren) {
  nxObject o;
  EXPECT_EQ(nxNameObject::GetName(&o), nullptr);
  o.ObjAdd(new D1);
  // A child of another class does not count as a name, so the result is still null. Once names
  // exist, the first one added is returned.
  EXPECT_EQ(nxNameObject::GetName(&o), nullptr);
  nxNameObject::AddName(&o, "first");
  nxNameObject::AddName(&o, "second");
  EXPECT_STREQ(nxNameObject::GetName(&o), "first");

  const std::string forty(40, 'n');
  nxObject p;
  nxNameObject::AddName(&p, forty.c_str());
  // A name object keeps at most 29 characters and cuts the rest.
  EXPECT_EQ(std::string(nxNameObject::GetName(&p)), forty.substr(0, 29));
  nxObject q;
  nxNameObject::AddName(&q, nullptr);
  // A null name is stored as an empty text, which keeps it apart from an object without a name,
  // where GetName returns null.
  EXPECT_STREQ(nxNameObject::GetName(&q), "");
}

TEST(DataObject, PointsAtARecordWithoutOwningIt) {
  int record = 42;
  nxObject light;
  nxDataObject* data = new nxDataObject;
  data->SetData(&record);
  light.ObjAdd(data);
  const nxObject* found = light.GetObj(nxDataObject::Type());
  ASSERT_EQ(found, data);
  // The downcast relies on GetObj having searched for nxDataObject, so what it found is of that
  // class.
  EXPECT_EQ(static_cast<const nxDataObject*>(found)->GetData(), &record);
  light.ObjRemove(data);  // the record stays (on the stack here)
  EXPECT_EQ(record, 42);
}

TEST(PObject, RemembersItsParent) {
  nxObject a, b;
  nxPObject* p = new nxPObject;
  EXPECT_EQ(p->GetParentObject(), nullptr);
  a.ObjAdd(p);
  EXPECT_EQ(p->GetParentObject(), &a);
  // Released before it joins b; otherwise both parents would own p and delete it. Now only b's
  // destructor does.
  a.ObjRelease(p);
  b.ObjAdd(p);
  EXPECT_EQ(p->GetParentObject(), &b);
}

}  // namespace
