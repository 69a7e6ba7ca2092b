// A sprite's skeleton state: made for its template's skeleton, posing the current frame.
#include <algorithm>
#include <cmath>

#include "engine/skeleton.h"
#include "engine/sprite.h"

void nxSprite3D::SetTemplate(nxSpriteTemplate* t) {
  tmpl = t;
  skeletonState.reset();
  skeletonOf = nullptr;
}

nxSkeletonState* nxSprite3D::GetSkeletonState() const {
  const nxSkeleton* const skeleton = tmpl ? tmpl->GetSkeleton() : nullptr;
  // The template may get its skeleton, or a new one, after the sprite got the template.
  if (skeleton != skeletonOf) {
    skeletonState.reset(skeleton ? static_cast<nxSkeletonState*>(skeleton->CreateState())
                                 : nullptr);
    skeletonOf = skeleton;
  }
  return skeletonState.get();
}

const nxVec3* nxSprite3D::GetSkeletonVertices(nxSpriteFrame* frame) const {
  if (!frame) return nullptr;
  const nxSkeletonState* const state = GetSkeletonState();
  if (!state) return frame->GetVertices();
  const int n = std::min(tmpl->GetVertexCount(), frame->GetNumVertices());
  // Each sprite poses into its own buffer, every vertex written.
  if (static_cast<int>(posed.size()) < n) posed.resize(n);
  state->Pose(nxAffine(), frame->GetVertices(), posed.data(), n);
  return posed.data();
}

void nxSprite3D::GetBoundingBox(nxVec3& min, nxVec3& max) const {
  min = max = nxVec3(0, 0, 0);
  nxSpriteFrame* const frame = GetCurrentFrame();
  if (frame) frame->GetBoundingBox(min, max);
  const nxSkeletonState* const state = GetSkeletonState();
  if (!state) return;
  nxVec3 lo, hi;
  state->ComputeBoundingBox(nxAffine(), lo, hi);
  // Vertices outside every limb keep the frame's box.
  if (lo.x <= hi.x) {
    min = nxVec3(std::fmin(min.x, lo.x), std::fmin(min.y, lo.y), std::fmin(min.z, lo.z));
    max = nxVec3(std::fmax(max.x, hi.x), std::fmax(max.y, hi.y), std::fmax(max.z, hi.z));
  }
}
