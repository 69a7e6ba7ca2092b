#include "demokit/cdmodel.h"

#include <cfloat>
#include <cmath>
#include <cstring>
#include <new>
#include <utility>

namespace {

using Mat = float[3][3];

float Dot(const float a[3], const float b[3]) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }

void Column(const Mat m, const int k, float out[3]) {
  for (int i = 0; i < 3; i++) out[i] = m[i][k];
}

void SetIdentity(Mat m) {
  for (int i = 0; i < 3; i++)
    for (int j = 0; j < 3; j++) m[i][j] = i == j ? 1.0f : 0.0f;
}

void SwapColumns(Mat m, const int a, const int b) {
  for (int i = 0; i < 3; i++) std::swap(m[i][a], m[i][b]);
}

// out = m * v.
void Apply(const Mat m, const float v[3], float out[3]) {
  for (int i = 0; i < 3; i++) out[i] = m[i][0] * v[0] + m[i][1] * v[1] + m[i][2] * v[2];
}

// out = m^T * v.
void ApplyTransposed(const Mat m, const float v[3], float out[3]) {
  for (int i = 0; i < 3; i++) out[i] = m[0][i] * v[0] + m[1][i] * v[1] + m[2][i] * v[2];
}

// Area, area-weighted sums of the means and of the second moments over a set of triangles.
struct MomentSum {
  float area = 0;
  float mean[3] = {0, 0, 0};
  float second[3][3] = {};

  void Add(const nxTriangleMoment& m) {
    area += m.area;
    for (int i = 0; i < 3; i++) {
      mean[i] += m.area * m.mean[i];
      for (int j = 0; j < 3; j++) second[i][j] += m.secondMoment[i][j];
    }
  }
  // Centre and covariance of the set.
  void Spread(float centre[3], Mat covariance) const {
    for (int i = 0; i < 3; i++) {
      centre[i] = mean[i] / area;
      for (int j = 0; j < 3; j++) covariance[i][j] = second[i][j] - mean[i] * mean[j] / area;
    }
  }
};

void ComputeMoment(const nxCollisionTriangle& t, nxTriangleMoment& m) {
  const nxVec3 p(t.p[0], t.p[1], t.p[2]), q(t.q[0], t.q[1], t.q[2]), r(t.r[0], t.r[1], t.r[2]);
  const nxVec3 n = (q - p) % (r - p);
  m.area = std::fabs(n.x) + std::fabs(n.y) + std::fabs(n.z) > 0.000001f ? n.Norm() / 2 : 0.0f;
  const nxVec3 mean = (p + q + r) * 0.33333334f;
  const float mv[3] = {mean.x, mean.y, mean.z};
  for (int i = 0; i < 3; i++) m.mean[i] = mv[i];
  for (int i = 0; i < 3; i++)
    for (int j = i; j < 3; j++) {
      const float corners = t.p[i] * t.p[j] + t.q[i] * t.q[j] + t.r[i] * t.r[j];
      // A degenerate triangle keeps its unscaled corner moments.
      m.secondMoment[i][j] = m.area == 0 ? corners : m.area / 12.0f * (9 * mv[i] * mv[j] + corners);
      m.secondMoment[j][i] = m.secondMoment[i][j];
    }
}

// Makes the box a leaf around its triangle: the first axis along its longest edge (p - q, else
// r - p), the third along its normal. Collinear or coincident corners have no normal; the frame
// is then completed with any unit vector perpendicular to the first axis (or is the identity when
// there is no first axis either), so that the box stays a rotation and still holds the triangle.
void FitLeaf(nxCollisionBox& box, nxCollisionTriangle& t) {
  box.first = box.second = nullptr;
  box.triangle = &t;
  const nxVec3 p(t.p[0], t.p[1], t.p[2]), q(t.q[0], t.q[1], t.q[2]), r(t.r[0], t.r[1], t.r[2]);
  const nxVec3 e1 = p - q, e2 = q - r, e3 = r - p;
  const float l1 = e1.SquaredNorm(), l2 = e2.SquaredNorm(), l3 = e3.SquaredNorm();
  nxVec3 axis = l1 > l2 && l1 > l3 ? e1 : e3;
  const float length = axis.Norm();
  if (length > 0.000001f) {
    axis /= length;
    nxVec3 normal = e1 % e2;
    // Rounding leaves the normal of a thin triangle slightly off the first axis.
    normal -= (normal * axis) * axis;
    if (normal.SquaredNorm() <= 1e-12f * l1 * l2 || !(normal.SquaredNorm() > FLT_MIN)) {
      // Any direction across the first axis: the coordinate axis it leans on least.
      const float ax = std::fabs(axis.x), ay = std::fabs(axis.y), az = std::fabs(axis.z);
      const nxVec3 across = ax <= ay && ax <= az ? nxVec3(1, 0, 0)
                            : ay <= az           ? nxVec3(0, 1, 0)
                                                 : nxVec3(0, 0, 1);
      normal = axis % across;
    }
    normal.Normalize();
    nxVec3 second = normal % axis;
    second.Normalize();
    const nxVec3 axes[3] = {axis, second, normal};
    for (int k = 0; k < 3; k++) {
      box.rotation[0][k] = axes[k].x;
      box.rotation[1][k] = axes[k].y;
      box.rotation[2][k] = axes[k].z;
    }
  } else {
    SetIdentity(box.rotation);
  }
  float low[3], high[3];
  for (int k = 0; k < 3; k++) {
    float a[3];
    Column(box.rotation, k, a);
    const float d0 = Dot(a, t.p), d1 = Dot(a, t.q), d2 = Dot(a, t.r);
    low[k] = std::fmin(d0, std::fmin(d1, d2));
    high[k] = std::fmax(d0, std::fmax(d1, d2));
  }
  float middle[3];
  for (int k = 0; k < 3; k++) {
    middle[k] = (low[k] + high[k]) / 2;
    box.halfSize[k] = (high[k] - low[k]) / 2;
  }
  Apply(box.rotation, middle, box.translation);
}

// One pending split: a box whose frame is set, over a range of the index array.
struct SplitItem {
  nxCollisionBox* box;
  int start;
  int count;
  int level;
};

// The state of one build. Ranges are split with an explicit stack: lopsided splits can make
// the tree as deep as it has triangles.
class TreeBuilder {
 public:
  TreeBuilder(nxCollisionTriangle* triangles, const nxTriangleMoment* moments, int* index,
              nxCollisionBox* boxes, SplitItem* stack)
      : triangles(triangles), moments(moments), index(index), boxes(boxes), stack(stack) {}

  // Splits the root over all n triangles; returns the depth of the tree.
  int Build(const int n) {
    if (n == 1) {
      FitLeaf(boxes[0], triangles[index[0]]);
      used = 1;
      return 0;
    }
    used = 1;
    stack[top++] = {&boxes[0], 0, n, 0};
    while (top > 0) {
      const SplitItem item = stack[--top];
      Split(item);
    }
    return depth;
  }
  int Used() const { return used; }

 private:
  void Split(const SplitItem& item) {
    nxCollisionBox& box = *item.box;
    int* const range = index + item.start;
    const int count = item.count;
    float axes[3][3];
    for (int k = 0; k < 3; k++) Column(box.rotation, k, axes[k]);
    const float split = Dot(axes[0], box.translation);
    float low[3] = {FLT_MAX, FLT_MAX, FLT_MAX}, high[3] = {-FLT_MAX, -FLT_MAX, -FLT_MAX};
    int firstCount = 0;
    for (int i = 0; i < count; i++) {
      const nxCollisionTriangle& t = triangles[range[i]];
      for (const float* corner : {t.p, t.q, t.r})
        for (int k = 0; k < 3; k++) {
          const float d = Dot(axes[k], corner);
          low[k] = std::fmin(low[k], d);
          high[k] = std::fmax(high[k], d);
        }
      const bool toFirst = count == 2 ? i == 0 : Dot(axes[0], moments[range[i]].mean) < split;
      if (toFirst) std::swap(range[i], range[firstCount++]);
    }
    // All means on one side of the split value: halve the range as it stands.
    if (firstCount == 0 || firstCount == count) firstCount = count / 2;
    float middle[3];
    for (int k = 0; k < 3; k++) {
      middle[k] = (low[k] + high[k]) / 2;
      box.halfSize[k] = (high[k] - low[k]) / 2;
    }
    Apply(box.rotation, middle, box.translation);

    box.first = &boxes[used++];
    box.second = &boxes[used++];
    box.triangle = nullptr;
    const SplitItem children[2] = {
        {box.first, item.start, firstCount, item.level + 1},
        {box.second, item.start + firstCount, count - firstCount, item.level + 1}};
    if (item.level + 1 > depth) depth = item.level + 1;
    // The second child goes on the stack first, so the first child's subtree takes the next
    // slots, as a depth-first build would give them.
    for (int c = 1; c >= 0; c--) {
      const SplitItem& child = children[c];
      if (child.count == 1) {
        FitLeaf(*child.box, triangles[index[child.start]]);
        continue;
      }
      MomentSum sum;
      for (int i = 0; i < child.count; i++) sum.Add(moments[index[child.start + i]]);
      float covariance[3][3];
      sum.Spread(child.box->translation, covariance);
      const int sweeps = EigenSymmetric3(covariance, child.box->rotation);
      if (sweeps > 30 || sweeps == -1) SetIdentity(child.box->rotation);
      stack[top++] = child;
    }
  }

  nxCollisionTriangle* const triangles;
  const nxTriangleMoment* const moments;
  int* const index;
  nxCollisionBox* const boxes;
  SplitItem* const stack;
  int top = 0;
  int used = 0;
  int depth = 0;
};

// Every box's frame made relative to its parent's, children before their parents: a child's
// slot always follows its parent's, so walking the slots backwards finds each parent still in
// model coordinates.
void MakeRelative(nxCollisionBox* boxes, const int used) {
  for (int i = used - 1; i >= 0; i--) {
    const nxCollisionBox& box = boxes[i];
    if (box.IsLeaf()) continue;
    for (nxCollisionBox* child : {box.first, box.second}) {
      float rotation[3][3];
      for (int r = 0; r < 3; r++)
        for (int c = 0; c < 3; c++)
          rotation[r][c] = box.rotation[0][r] * child->rotation[0][c] +
                           box.rotation[1][r] * child->rotation[1][c] +
                           box.rotation[2][r] * child->rotation[2][c];
      for (int r = 0; r < 3; r++)
        for (int c = 0; c < 3; c++) child->rotation[r][c] = rotation[r][c];
      const float offset[3] = {child->translation[0] - box.translation[0],
                               child->translation[1] - box.translation[1],
                               child->translation[2] - box.translation[2]};
      ApplyTransposed(box.rotation, offset, child->translation);
    }
  }
}

}  // namespace

nxCollisionModel::nxCollisionModel(const int n) {
  if (n > 0) {
    triangles.reset(new (std::nothrow) nxCollisionTriangle[n]);
    if (triangles) triangleCapacity = n;
  }
}

void nxCollisionModel::FreeBoxes() {
  boxes.reset();
  boxCount = 0;
  usedBoxes = 0;
  depth = 0;
}

int nxCollisionModel::AddTriangle(const int id, const nxVec3& p, const nxVec3& q, const nxVec3& r) {
  if (triangleCount >= triangleCapacity) return 0;
  nxCollisionTriangle& t = triangles[triangleCount++];
  t.id = id;
  const nxVec3* const corners[3] = {&p, &q, &r};
  float* const out[3] = {t.p, t.q, t.r};
  for (int c = 0; c < 3; c++) {
    out[c][0] = corners[c]->x;
    out[c][1] = corners[c]->y;
    out[c][2] = corners[c]->z;
  }
  return 1;
}

int nxCollisionModel::BuildHierarchy() {
  FreeBoxes();
  const int n = triangleCount;
  if (n <= 0) return 0;
  boxes.reset(new (std::nothrow) nxCollisionBox[2 * static_cast<size_t>(n)]);
  if (!boxes) return 1;
  boxCount = 2 * n;
  for (int i = 0; i < boxCount; i++) {
    nxCollisionBox& b = boxes[i];
    SetIdentity(b.rotation);
    for (int k = 0; k < 3; k++) b.translation[k] = b.halfSize[k] = 0;
    b.first = b.second = nullptr;
    b.triangle = nullptr;
  }

  // What only the build needs; when one of them cannot be had the model keeps no boxes.
  const std::unique_ptr<nxTriangleMoment[]> moments(new (std::nothrow) nxTriangleMoment[n]);
  const std::unique_ptr<int[]> index(moments ? new (std::nothrow) int[n] : nullptr);
  // At most one pending split per two triangles.
  const std::unique_ptr<SplitItem[]> stack(index ? new (std::nothrow) SplitItem[n / 2 + 1]
                                                 : nullptr);
  if (!stack) {
    FreeBoxes();
    return 1;
  }

  float smallest = 0;
  for (int i = 0; i < n; i++) {
    ComputeMoment(triangles[i], moments[i]);
    const float a = moments[i].area;
    if (a > 0 && (smallest == 0 || a < smallest)) smallest = a;
  }
  for (int i = 0; i < n; i++)
    if (moments[i].area == 0) moments[i].area = smallest > 0 ? smallest : 1.0f;

  MomentSum all;
  for (int i = 0; i < n; i++) all.Add(moments[i]);
  float covariance[3][3];
  all.Spread(boxes[0].translation, covariance);
  EigenSymmetric3(covariance, boxes[0].rotation);

  for (int i = 0; i < n; i++) index[i] = i;
  TreeBuilder builder(triangles.get(), moments.get(), index.get(), boxes.get(), stack.get());
  depth = builder.Build(n);
  usedBoxes = builder.Used();
  MakeRelative(boxes.get(), usedBoxes);
  return 0;
}

int Jacobi3(const float in[3][3], float vout[3][3], float dout[3]) {
  float a[3][3];
  std::memcpy(a, in, sizeof a);
  float v[3][3];
  SetIdentity(v);
  float d[3], b[3], z[3] = {0, 0, 0};
  for (int i = 0; i < 3; i++) b[i] = d[i] = a[i][i];
  static const int kPairs[3][2] = {{0, 1}, {0, 2}, {1, 2}};
  float* const others[3][2] = {{&a[0][2], &a[1][2]}, {&a[0][1], &a[1][2]}, {&a[0][1], &a[0][2]}};
  for (int sweep = 0; sweep < 50; sweep++) {
    const float sm = std::fabs(a[0][1]) + std::fabs(a[0][2]) + std::fabs(a[1][2]);
    if (sm == 0) {
      std::memcpy(vout, v, sizeof v);
      for (int i = 0; i < 3; i++) dout[i] = d[i];
      return sweep;
    }
    const float threshold = sweep < 3 ? 0.2f * sm / 9 : 0.0f;
    for (int pair = 0; pair < 3; pair++) {
      const int p = kPairs[pair][0], q = kPairs[pair][1];
      const float g = 100 * std::fabs(a[p][q]);
      const float dp = std::fabs(d[p]), dq = std::fabs(d[q]);
      if (sweep > 3 && dp + g == dp && dq + g == dq) {
        a[p][q] = 0;
      } else if (std::fabs(a[p][q]) > threshold) {
        float h = d[q] - d[p];
        float t;
        if (std::fabs(h) + g == std::fabs(h)) {
          t = a[p][q] / h;
        } else {
          const float theta = 0.5f * h / a[p][q];
          t = 1 / (std::fabs(theta) + std::sqrt(1 + theta * theta));
          if (theta < 0) t = -t;
        }
        const float c = 1 / std::sqrt(1 + t * t), s = t * c, tau = s / (1 + c);
        h = t * a[p][q];
        z[p] -= h;
        z[q] += h;
        d[p] -= h;
        d[q] += h;
        a[p][q] = 0;
        auto rotate = [s, tau](float& x, float& y) {
          const float gx = x, hy = y;
          x = gx - s * (hy + gx * tau);
          y = hy + s * (gx - hy * tau);
        };
        // The other two off-diagonal entries, with p and with q (upper triangle).
        rotate(*others[pair][0], *others[pair][1]);
        for (int j = 0; j < 3; j++) rotate(v[j][p], v[j][q]);
      }
    }
    for (int i = 0; i < 3; i++) {
      b[i] += z[i];
      d[i] = b[i];
      z[i] = 0;
    }
  }
  return -1;
}

int EigenSymmetric3(const float a[3][3], float v[3][3]) {
  float e[3] = {0, 0, 0};
  const int sweeps = Jacobi3(a, v, e);
  if (e[0] < e[2]) {
    SwapColumns(v, 0, e[2] > e[1] ? 2 : 1);
  } else if (!(e[0] > e[1])) {
    SwapColumns(v, 0, 1);
  }
  return sweeps;
}
