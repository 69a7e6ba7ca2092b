// Collections: lookups by name and the transform operations that reach only their things.
#include "engine/collection.h"

#include <gtest/gtest.h>

#include "engine/light.h"
#include "engine/thing.h"
#include "util/nameobject.h"

namespace {

TEST(Collection, MoveReachesOnlyTheThings) {
  nxThing thing;
  nxStatLight light(1, 2, 3, 5, 1, 1, 1, false);
  nxCollection inner;
  nxThing innerThing;
  inner.AddMember(&innerThing);
  nxCollection collection;
  collection.AddMember(&light);
  collection.AddMember(&thing);
  collection.AddMember(&inner);
  collection.Move(1, 2, 3);
  EXPECT_EQ(nxVec3(1, 2, 3), thing.GetTransform().GetOrigin());
  EXPECT_EQ(nxVec3(1, 2, 3), light.GetCenter());
  // A collection among the members is not a thing: its own things stay.
  EXPECT_EQ(nxVec3(0, 0, 0), innerThing.GetTransform().GetOrigin());
}

TEST(Collection, FindObjectPassesOverUnnamedMembers) {
  nxThing unnamed, door, second;
  nxNameObject::AddName(&door, "door");
  nxNameObject::AddName(&second, "door");
  nxCollection collection;
  EXPECT_FALSE(collection.AddMember(nullptr));
  collection.AddMember(&unnamed);
  collection.AddMember(&door);
  collection.AddMember(&second);
  EXPECT_EQ(3, collection.GetNumMembers());
  EXPECT_EQ(&door, collection.FindObject("door"));
  EXPECT_EQ(nullptr, collection.FindObject(""));
  EXPECT_EQ(nullptr, collection.FindObject("gate"));
  EXPECT_EQ(nullptr, collection.FindObject(nullptr));
}

}  // namespace
