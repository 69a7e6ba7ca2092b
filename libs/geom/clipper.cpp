#include "geom/clipper.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "geom/polygon2d.h"

namespace {

// Work buffer size of one clip. A convex polygon gains at most one vertex per outline edge.
const int kWorkVertices = 100;

// One of a clip's two work outlines, left unset: each pass writes the vertices the next one
// reads. Clips run for every polygon of every frame, and setting the room for 100 vertices
// each time cost more than the clip itself.
struct WorkOutline {
  WorkOutline() {}
  union {
    nxVec2 v[kWorkVertices];
  };
};

// Screen polygons lent to copying clippers. Polygons are only added, never freed before the
// process ends, so the pool holds as many as the most copying clippers ever alive at once.
class ClipperPool {
  std::vector<std::unique_ptr<nxPolygon2D>> inUse;
  std::vector<std::unique_ptr<nxPolygon2D>> spare;

 public:
  static bool gone;

  ~ClipperPool() { gone = true; }

  // The polygon stays the pool's; the clipper borrows it until Give.
  nxPolygon2D* Take() {
    std::unique_ptr<nxPolygon2D> p;
    if (!spare.empty()) {
      p = std::move(spare.back());
      spare.pop_back();
    } else p.reset(nxPolygon2DFactory::Instance()->Create());
    inUse.push_back(std::move(p));
    return inUse.back().get();
  }

  void Give(nxPolygon2D* p) {
    const auto it =
        std::find_if(inUse.begin(), inUse.end(),
                     [p](const std::unique_ptr<nxPolygon2D>& q) { return q.get() == p; });
    std::unique_ptr<nxPolygon2D> owned;
    if (it != inUse.end()) {
      owned = std::move(*it);
      *it = std::move(inUse.back());
      inUse.pop_back();
    } else owned.reset(p);
    owned->MakeEmpty();
    spare.push_back(std::move(owned));
  }
};

bool ClipperPool::gone = false;

ClipperPool& Pool() {
  static ClipperPool pool;
  return pool;
}

bool Near(const nxVec2& a, const nxVec2& b) {
  return fabsf(a.x - b.x) <= 0.001f && fabsf(a.y - b.y) <= 0.001f;
}

// The box of a clipped polygon, starting from vertex 0.
void BoxOf(const nxVec2* v, const int n, nxBox2D& box) {
  box.Set(v[0].x, v[0].y, v[0].x, v[0].y);
  for (int i = 1; i < n; i++) {
    if (v[i].x < box.minx) box.minx = v[i].x;
    else if (v[i].x > box.maxx) box.maxx = v[i].x;
    if (v[i].y < box.miny) box.miny = v[i].y;
    else if (v[i].y > box.maxy) box.maxy = v[i].y;
  }
}

// Puts a clip's result in the caller's array and its box in pbox. Never cut short: a result
// that does not fit is refused and the polygon left as it was.
bool TakeResult(const nxVec2* result, const int count, nxVec2* vertices, int& n, const int capacity,
                nxBox2D& pbox) {
  if (count > capacity) return false;
  if (result != vertices) std::copy(result, result + count, vertices);
  n = count;
  BoxOf(vertices, n, pbox);
  return true;
}

}  // namespace

PolygonClipper::PolygonClipper(const nxPolygon2D* poly, const bool mirror, const bool copy)
    : outline(nullptr), pooled(nullptr), count(poly->GetNumVertices()) {
  const nxVec2* src = poly->GetVertices();
  if (mirror || copy) {
    pooled = Pool().Take();
    pooled->MakeEmpty();
    pooled->MakeRoom(count);
    for (int i = 0; i < count; i++) pooled->AddVertex(mirror ? src[count - 1 - i] : src[i]);
    outline = pooled->GetVertices();
  } else outline = src;

  box.MakeEmpty();
  if (count > 0) {
    edges = std::make_unique<nxVec2[]>(count);
    for (int i = 0; i < count; i++) {
      edges[i] = outline[(i + 1) % count] - outline[i];
      box.AddPoint(outline[i]);
    }
  }
}

PolygonClipper::~PolygonClipper() {
  if (pooled && !ClipperPool::gone) Pool().Give(pooled);
}

bool PolygonClipper::IsInside(const float x, const float y) {
  for (int i = 0; i < count; i++)
    if ((x - outline[i].x) * edges[i].y - (y - outline[i].y) * edges[i].x < 0) return false;
  return true;
}

int PolygonClipper::Run(const nxVec2* input, const int n, nxVec2* bufA, nxVec2* bufB,
                        const nxVec2*& result, int& resultCount) {
  if (n <= 0) return 0;
  const nxVec2* src = input;
  int srcCount = n;
  nxVec2* dst = bufA;
  nxVec2* other = bufB;

  for (int i = 0; i < count; i++) {
    const nxVec2 o = outline[i];
    const nxVec2 e = edges[i];
    auto side = [&](const nxVec2& p) { return (p.x - o.x) * e.y - (p.y - o.y) * e.x; };

    int dstCount = 0;
    bool overflow = false;
    // Drops a point that repeats the last one (or, while closing, the first one).
    auto emit = [&](const nxVec2& p, const bool closing) {
      if (dstCount > 0 && (Near(p, dst[dstCount - 1]) || (closing && Near(p, dst[0])))) return;
      if (dstCount >= kWorkVertices) {
        overflow = true;
        return;
      }
      dst[dstCount++] = p;
    };

    int crossings = 0;
    nxVec2 prev = src[0];
    bool prevIn = side(prev) > 0;
    for (int j = 1; j <= srcCount && !overflow; j++) {
      const bool closing = (j == srcCount);
      const nxVec2 cur = closing ? src[0] : src[j];
      const bool curIn = side(cur) > 0;
      if (prevIn) emit(prev, closing);
      if (prevIn != curIn) {
        const float den = (cur.x - prev.x) * e.y - (cur.y - prev.y) * e.x;
        if (den != 0) {
          // Measured from the end nearer the line (ties broken by position), so an edge
          // shared by two polygons is cut at the same point whichever way it is walked.
          const float sp = fabsf(side(prev)), sc = fabsf(side(cur));
          const bool fromPrev =
              sp != sc ? sp < sc : prev.x < cur.x || (prev.x == cur.x && prev.y < cur.y);
          const nxVec2& a = fromPrev ? prev : cur;
          const nxVec2& b = fromPrev ? cur : prev;
          const float t = ((a.y - o.y) * e.x - (a.x - o.x) * e.y) / (fromPrev ? den : -den);
          emit(t <= 0 ? a : t >= 1 ? b : a + t * (b - a), closing);
        }
        if (++crossings == 2) {
          if (fabsf(den) >= 1) {
            // A convex polygon crosses a line twice at most: the rest is on one side.
            if (curIn && !closing) {
              int k = j;
              if (dstCount > 0 && fabsf(src[k].x - dst[dstCount - 1].x) < 0.001f &&
                  fabsf(src[k].y - dst[dstCount - 1].y) < 0.001f)
                k++;
              if (dstCount + (srcCount - k) > kWorkVertices) overflow = true;
              else
                for (; k < srcCount; k++) dst[dstCount++] = src[k];
            }
            break;
          }
          crossings = 0;
        }
      }
      prev = cur;
      prevIn = curIn;
    }
    if (overflow) return -1;
    if (dstCount < 3) return 0;
    src = dst;
    srcCount = dstCount;
    std::swap(dst, other);
  }
  result = src;
  resultCount = srcCount;
  return 1;
}

bool PolygonClipper::Clip(const nxVec2* in, nxVec2* out, const int n, int& outCount) {
  WorkOutline workA, workB;
  nxVec2* const bufA = workA.v;
  nxVec2* const bufB = workB.v;
  const nxVec2* result;
  int resultCount;
  if (Run(in, n, bufA, bufB, result, resultCount) <= 0) {
    outCount = 0;
    return false;
  }
  if (result != out) std::copy(result, result + resultCount, out);
  outCount = resultCount;
  return true;
}

bool PolygonClipper::Clip(nxVec2* vertices, int& n, const int capacity, nxBox2D& pbox) {
  if (pbox.minx > box.maxx || pbox.maxx < box.minx || pbox.miny > box.maxy || pbox.maxy < box.miny)
    return false;
  WorkOutline workA, workB;
  nxVec2* const bufA = workA.v;
  nxVec2* const bufB = workB.v;
  const nxVec2* result;
  int resultCount;
  const int done = Run(vertices, n, bufA, bufB, result, resultCount);
  if (done < 0) return false;  // refused: the polygon is left as it was
  if (done == 0) {
    n = 0;
    return false;
  }
  return TakeResult(result, resultCount, vertices, n, capacity, pbox);
}

nxRectClipper::nxRectClipper(const float minx, const float miny, const float maxx, const float maxy)
    : region(minx, miny, maxx, maxy) {
  if (maxx < minx || miny > maxy) region.MakeEmpty();
}

bool nxRectClipper::IsInside(const float x, const float y) {
  return !(x < region.minx || x > region.maxx || y < region.miny || y > region.maxy);
}

nxVec2 nxRectClipper::GetVertex(const int i) {
  switch (i) {
  case 0: return nxVec2(region.minx, region.miny);
  case 1: return nxVec2(region.maxx, region.miny);
  case 2: return nxVec2(region.maxx, region.maxy);
  default: return nxVec2(region.minx, region.maxy);
  }
}

bool nxRectClipper::Clip(const nxVec2* in, nxVec2* out, const int n, int& outCount) {
  if (n <= 0) {
    outCount = 0;
    return false;
  }
  std::copy(in, in + n, out);
  outCount = n;
  nxBox2D scratch(-100000, -100000, 100000, 100000);
  if (!Clip(out, outCount, n + 5, scratch)) {
    outCount = 0;
    return false;
  }
  return true;
}

namespace {

// True when p rather than q is the end to measure a cut at x = c (axis 0) or y = c (axis 1)
// from: the nearer one, ties broken by position so the choice ignores the edge's direction.
bool NearerEnd(const nxVec2& p, const nxVec2& q, const int axis, const float c) {
  const float dp = fabsf((axis == 0 ? p.x : p.y) - c);
  const float dq = fabsf((axis == 0 ? q.x : q.y) - c);
  if (dp != dq) return dp < dq;
  return p.x < q.x || (p.x == q.x && p.y < q.y);
}

// One pass of the rectangle clip against the line x = c (axis 0) or y = c (axis 1);
// keepBelow keeps the side below c. False when the output would exceed the buffer.
bool RectPass(const nxVec2* src, const int n, nxVec2* dst, int& dstCount, const int axis,
              const float c, const bool keepBelow) {
  auto in = [&](const nxVec2& p) {
    const float v = axis == 0 ? p.x : p.y;
    return keepBelow ? v < c : v > c;
  };
  dstCount = 0;
  int crossings = 0;
  nxVec2 prev = src[0];
  bool prevIn = in(prev);
  for (int j = 1; j <= n; j++) {
    const nxVec2 cur = j == n ? src[0] : src[j];
    const bool curIn = in(cur);
    if (prevIn) {
      if (dstCount >= kWorkVertices) return false;
      dst[dstCount++] = prev;
    }
    if (prevIn != curIn) {
      if (dstCount >= kWorkVertices) return false;
      // Measured from the end nearer the line, so an edge shared by two polygons (walked in
      // opposite directions) is cut at the same point, and a far end does not cancel away
      // the precision of a near one.
      const nxVec2& a = NearerEnd(prev, cur, axis, c) ? prev : cur;
      const nxVec2& b = &a == &prev ? cur : prev;
      if (axis == 0) dst[dstCount++] = nxVec2(c, a.y + (c - a.x) * (b.y - a.y) / (b.x - a.x));
      else dst[dstCount++] = nxVec2(a.x + (c - a.y) * (b.x - a.x) / (b.y - a.y), c);
      if (++crossings == 2) {
        if (curIn) {
          if (dstCount + (n - j) > kWorkVertices) return false;
          for (int k = j; k < n; k++) dst[dstCount++] = src[k];
        }
        break;
      }
    }
    prev = cur;
    prevIn = curIn;
  }
  return true;
}

}  // namespace

bool nxRectClipper::Clip(nxVec2* vertices, int& n, const int capacity, nxBox2D& pbox) {
  if (region.maxx < pbox.minx || pbox.maxx < region.minx || region.maxy < pbox.miny ||
      pbox.maxy < region.miny)
    return false;
  if (n <= 0) {
    n = 0;
    return false;
  }

  WorkOutline workA, workB;
  nxVec2* const bufA = workA.v;
  nxVec2* const bufB = workB.v;
  const nxVec2* src = vertices;
  int srcCount = n;
  nxVec2* dst = bufA;
  nxVec2* other = bufB;
  struct Side {
    bool needed;
    int axis;
    float c;
    bool keepBelow;
  } sides[] = {
      {pbox.minx < region.minx, 0, region.minx, false},
      {pbox.miny < region.miny, 1, region.miny, false},
      {pbox.maxx > region.maxx, 0, region.maxx, true},
      {pbox.maxy > region.maxy, 1, region.maxy, true},
  };
  for (const Side& s : sides) {
    if (!s.needed) continue;
    int dstCount;
    if (!RectPass(src, srcCount, dst, dstCount, s.axis, s.c, s.keepBelow))
      return false;  // refused: the polygon is left as it was
    if (dstCount < 3) {
      n = 0;
      return false;
    }
    src = dst;
    srcCount = dstCount;
    std::swap(dst, other);
  }
  return TakeResult(src, srcCount, vertices, n, capacity, pbox);
}
