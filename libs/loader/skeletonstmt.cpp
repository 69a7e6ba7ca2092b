// SKELETON and LIMB bodies.
#include "loader/loadcontext.h"
#include "loader/skeletonstmt.h"

#include <cstdint>
#include <memory>

#include "engine/globals.h"
#include "engine/skeleton.h"
#include "loader/polystmt.h"
#include "loader/stmtreader.h"
#include "loader/worldfile.h"

namespace {

enum { kLimb = 1, kVertices = 2, kTransform = 3 };
const nxTokenEntry kLimbTable[] = {
    {kLimb, "LIMB"}, {kVertices, "VERTICES"}, {kTransform, "TRANSFORM"}, {0, nullptr}};

enum { kMatrix = 1, kVector = 2 };
const nxTokenEntry kTransformTable[] = {{kMatrix, "MATRIX"}, {kVector, "V"}, {0, nullptr}};

// Works on a local transform that begins as the connection's present one, so a body with only a V
// record keeps the matrix it had. A repeated record replaces the earlier one, and the result is
// written back once, after the loop.
void ParseLimbTransform(nxLoadContext& load, nxSkeletonConnection* connection, char* data) {
  nxTransform t = connection->GetTransform();
  nxStatementReader reader(load, data, kTransformTable, nullptr);
  nxStatement s;
  while (reader.Next(s)) {
    if (!load.NeedData(s)) continue;
    if (s.id == kMatrix) {
      nxMat3 m;
      if (ParseMatrix(load, s.data, m)) t.SetO2T(m);
    } else {
      nxVec3 v;
      if (ParseVector(s.data, v)) t.SetOrigin(v);
    }
  }
  connection->SetTransform(t);
}

}  // namespace

// Calls itself for each LIMB, one depth further in. With a limit of N, depths 0 to N - 1 are read
// and depth N is refused, which bounds the recursion however deep the text nests.
bool ParseSkeletonLimb(nxLoadContext& load, nxSkeletonLimb* limb, char* data, bool connection,
                       int depth) {
  if (depth >= kSkeletonMaxDepth) {
    load.Error("Skeleton limbs nest deeper than %d levels!\n", kSkeletonMaxDepth);
    return false;
  }
  nxStatementReader reader(load, data, kLimbTable,
                           "Token '%s' not found while parsing the a sprite skeleton!\n");
  nxStatement s;
  while (reader.Next(s)) {
    if (!load.NeedData(s)) continue;
    switch (s.id) {
    case kLimb: {
      // Held here until its whole body has been read: a refusal deeper down frees the child and
      // passes false up through each enclosing call.
      auto child = std::make_unique<nxSkeletonConnection>();
      if (!ParseSkeletonLimb(load, child.get(), s.data, true, depth + 1)) return false;
      limb->AddChild(child.release());
      break;
    }
    case kVertices: {
      int32_t indices[kLoaderMaxPolygonVertices];
      int32_t count = 0;
      if (ScanParams(s.data, "%D", indices, kLoaderMaxPolygonVertices, &count) != 1) {
        load.Fail("More than %d vertices in a skeleton limb!\n", kLoaderMaxPolygonVertices);
        break;
      }
      for (int i = 0; i < count; i++) limb->AddVertex(indices[i]);
      break;
    }
    case kTransform:
      if (!connection) {
        load.Fail("TRANSFORM not valid for this type of skeleton limb!\n");
        break;
      }
      // The cast holds because the flag is true just for the nxSkeletonConnection made under LIMB;
      // ParseSpriteTemplate passes false with its nxSkeleton.
      ParseLimbTransform(load, static_cast<nxSkeletonConnection*>(limb), s.data);
      break;
    }
  }
  return true;
}
