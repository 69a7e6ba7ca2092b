// SKELETON and LIMB bodies.
#include "loader/skeletonstmt.h"

#include <cstdint>

#include "engine/globals.h"
#include "engine/skeleton.h"
#include "loader/sectorstmt.h"
#include "loader/stmtreader.h"
#include "loader/worldfile.h"

namespace {

enum { kLimb = 1, kVertices = 2, kTransform = 3 };
const nxTokenEntry kLimbTable[] = {
    {kLimb, "LIMB"}, {kVertices, "VERTICES"}, {kTransform, "TRANSFORM"}, {0, nullptr}};

enum { kMatrix = 1, kVector = 2 };
const nxTokenEntry kTransformTable[] = {{kMatrix, "MATRIX"}, {kVector, "V"}, {0, nullptr}};

void ParseLimbTransform(nxSkeletonConnection* connection, char* data) {
  nxTransform t = connection->GetTransform();
  nxStatementReader reader(data, kTransformTable, nullptr);
  nxStatement s;
  while (reader.Next(s)) {
    if (!LoaderNeedData(s)) continue;
    if (s.id == kMatrix) {
      nxMat3 m;
      if (ParseMatrix(s.data, m)) t.SetO2T(m);
    } else {
      nxVec3 v;
      if (ParseVector(s.data, v)) t.SetOrigin(v);
    }
  }
  connection->SetTransform(t);
}

}  // namespace

bool ParseSkeletonLimb(nxSkeletonLimb* limb, char* data, bool connection, int depth) {
  if (depth >= kSkeletonMaxDepth) {
    LoaderError("Skeleton limbs nest deeper than %d levels!\n", kSkeletonMaxDepth);
    return false;
  }
  nxStatementReader reader(data, kLimbTable,
                           "Token '%s' not found while parsing the a sprite skeleton!\n");
  nxStatement s;
  while (reader.Next(s)) {
    if (!LoaderNeedData(s)) continue;
    switch (s.id) {
    case kLimb: {
      nxSkeletonConnection* const child = new nxSkeletonConnection();
      if (!ParseSkeletonLimb(child, s.data, true, depth + 1)) {
        delete child;
        return false;
      }
      limb->AddChild(child);
      break;
    }
    case kVertices: {
      int32_t indices[kLoaderMaxPolygonVertices];
      int32_t count = 0;
      if (ScanParams(s.data, "%D", indices, kLoaderMaxPolygonVertices, &count) != 1) {
        LoaderError("More than %d vertices in a skeleton limb!\n", kLoaderMaxPolygonVertices);
        LoaderFatal();
        break;
      }
      for (int i = 0; i < count; i++) limb->AddVertex(indices[i]);
      break;
    }
    case kTransform:
      if (!connection) {
        LoaderError("TRANSFORM not valid for this type of skeleton limb!\n");
        LoaderFatal();
        break;
      }
      ParseLimbTransform(static_cast<nxSkeletonConnection*>(limb), s.data);
      break;
    }
  }
  return true;
}
