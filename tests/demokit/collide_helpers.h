// Triangle soups, shapes and reference computations shared by the collision tests.
#ifndef NX_TESTS_DEMOKIT_COLLIDE_HELPERS_H
#define NX_TESTS_DEMOKIT_COLLIDE_HELPERS_H

#include <array>
#include <memory>
#include <utility>
#include <vector>

#include "demokit/collider.h"
#include "engine/polyset.h"
#include "geom/vector3.h"

using nxTestTriangle = std::array<nxVec3, 3>;

// n triangles about two units across in a cube extent wide around the origin, drawn from the
// seed. Every seventh is collinear, every eleventh has coincident corners, every thirteenth
// repeats an earlier one and every fifth lies in the plane z = 0.
std::vector<nxTestTriangle> RandomSoup(unsigned seed, int n, float extent = 10);

// A polygon set with one polygon per triangle (vertices not merged), in order.
std::unique_ptr<nxPolygonSet> MakeTriangleSet(const std::vector<nxTestTriangle>& triangles);

// The twelve triangles of a box with the given half sizes around the centre.
std::vector<nxTestTriangle> BoxTriangles(const nxVec3& centre, const nxVec3& half);

// A rotation by the angle (radians) about the axis, with the origin.
nxCollisionPlacement MakePlacement(const nxVec3& axis, float angle, const nxVec3& origin);
// A placement drawn from the generator's state: any rotation, origin within spread of 0.
nxCollisionPlacement RandomPlacement(unsigned& state, float spread);

// The box's frame in model coordinates: rotation (axes as columns) and centre.
struct nxAbsoluteBox {
  const nxCollisionBox* box;
  float rotation[3][3];
  float centre[3];
};
// Every box of the tree with its model-space frame, parents before children.
std::vector<nxAbsoluteBox> AbsoluteBoxes(const nxCollisionModel& model);

// The triangle pairs (indices into the models' triangle arrays) that the same triangle test finds
// when every triangle of a is moved into b's frame as a test moves it.
std::vector<std::pair<int, int>> BruteForcePairs(const nxCollisionModel& a,
                                                 const nxCollisionModel& b,
                                                 const nxCollisionPlacement& pa,
                                                 const nxCollisionPlacement& pb, float shrink = 0);

#endif
