#include "engine/cbuffer.h"

#include <cmath>
#include <cstdio>
#include <utility>

// ---------------------------------------------------------------------------------------------
// Span lists

bool nxCBufferLine::InsertSpan(const int from, const int to) {
  if (from > to) return false;
  bool changed = false;
  nxCBufferSpan* prev = nullptr;
  nxCBufferSpan* span = first;
  while (span && span->start <= to) {
    if (span->end < from) {
      prev = span;
      span = span->next;
      continue;
    }
    changed = true;
    if (span->start < from && span->end <= to) {
      span->end = from - 1;
    } else if (span->end <= to) {
      // Wholly covered: unlink and release.
      nxCBufferSpan* const next = span->next;
      if (prev) prev->next = next;
      else first = next;
      if (last == span) last = prev;
      owner->FreeSpan(span);
      span = next;
      continue;
    } else if (span->start < from) {
      // Reaches past both sides: the part right of the covered columns becomes a new span.
      nxCBufferSpan* const right = owner->NewSpan();
      right->start = to + 1;
      right->end = span->end;
      right->next = span->next;
      span->end = from - 1;
      span->next = right;
      if (last == span) last = right;
      // Spans do not overlap, so nothing further can meet from ... to.
      break;
    } else {
      span->start = to + 1;
    }
    prev = span;
    span = span->next;
  }
  return changed;
}

bool nxCBufferLine::TestSpan(const int from, const int to) const {
  for (const nxCBufferSpan* span = first; span && span->start <= to; span = span->next)
    if (span->end >= from) return true;
  return false;
}

void nxCBufferLine::ResetLine(const int from, const int to) {
  MakeLineFull();
  if (from > to) return;
  nxCBufferSpan* const span = owner->NewSpan();
  span->start = from;
  span->end = to;
  span->next = nullptr;
  first = last = span;
}

void nxCBufferLine::MakeLineFull() {
  if (!first) return;
  last->next = owner->freeList;
  owner->freeList = first;
  first = last = nullptr;
}

void nxCBufferLine::DumpLine() const {
  for (const nxCBufferSpan* span = first; span; span = span->next)
    std::printf("  empty = %d-%d\n", span->start, span->end);
}

// ---------------------------------------------------------------------------------------------
// Buffer

nxCBuffer::nxCBuffer(const int sx, const int ex, const int n)
    : lines(std::make_unique<nxCBufferLine[]>(n > 0 ? n : 0)),
      numLines(n > 0 ? n : 0),
      startX(sx),
      endX(ex) {
  for (int i = 0; i < numLines; i++) lines[i].owner = this;
  lineList.owner = this;
}

nxCBuffer::~nxCBuffer() = default;

nxCBufferSpan* nxCBuffer::NewSpan() {
  if (!freeList) {
    spans.push_back(std::make_unique<nxCBufferSpan>(nxCBufferSpan{0, 0, nullptr}));
    return spans.back().get();
  }
  nxCBufferSpan* const span = freeList;
  freeList = span->next;
  return span;
}

void nxCBuffer::Initialize() {
  for (int i = 0; i < numLines; i++) lines[i].ResetLine(startX, endX);
  if (numLines > 0 && startX <= endX) lineList.ResetLine(0, numLines - 1);
  else lineList.MakeLineFull();
}

bool nxCBuffer::MayHaveFreeLines(const int bottom, const int top) const {
  const nxCBufferSpan* span = lineList.first;
  while (span && span->end < bottom) span = span->next;
  return span && span->start <= top;
}

namespace {

// The nearest integer; values far outside any screen are pinned so the conversion stays defined.
inline int Nearest(float v) {
  if (!(v > -1e8f)) v = -1e8f;
  else if (v > 1e8f) v = 1e8f;
  return static_cast<int>(std::lround(v));
}

struct Extent {
  int top, bottom;          // vertex indices
  int topLine, bottomLine;  // the polygon's lines are bottomLine + 1 ... topLine
};

// False for a degenerate polygon (fewer than three distinct vertices).
bool FindExtent(const nxVec2* v, const int count, Extent& e) {
  if (count < 3) return false;
  e.top = e.bottom = 0;
  int distinct = 1;
  for (int i = 1; i < count; i++) {
    if (v[i].y > v[e.top].y) e.top = i;
    if (v[i].y < v[e.bottom].y) e.bottom = i;
    if (std::fabs(v[i].x - v[i - 1].x) + std::fabs(v[i].y - v[i - 1].y) > 0.001f) distinct++;
  }
  if (distinct < 3) return false;
  e.topLine = Nearest(v[e.top].y);
  e.bottomLine = Nearest(v[e.bottom].y);
  return true;
}

// One chain of edges walked down from the top vertex.
struct Chain {
  int next;     // the vertex the current edge ends at
  int endLine;  // the line of that vertex
  float x, dx;  // the border at the current line's sample height (half a line below), per line

  // Takes the edge from the current end vertex to vertex to.
  void Advance(const nxVec2* v, const int to, const int line) {
    const nxVec2& a = v[next];
    const nxVec2& b = v[to];
    next = to;
    endLine = Nearest(b.y);
    if (a.y - b.y != 0) {
      dx = (b.x - a.x) / (a.y - b.y);
      x = a.x + (a.y - (line - 0.5f)) * dx;
    }
  }
};

// Calls fn(line, left x, right x) for the polygon's lines from the top down, as long as fn
// returns false. Lines outside 0 ... numLines - 1 are skipped.
template <class LineFn>
void WalkLines(const nxVec2* v, const int count, const Extent& e, const int numLines, LineFn&& fn) {
  Chain left{e.top, e.topLine, 0, 0};
  Chain right{e.top, e.topLine, 0, 0};
  int line = e.topLine;
  // Each chain passes each vertex at most once on a well-formed polygon; the guard only keeps
  // input of crossing edges from walking on.
  int advances = 0;
  const int maxAdvances = 2 * count + 2;
  for (;;) {
    while (line <= right.endLine) {
      if (right.next == e.bottom || ++advances > maxAdvances) return;
      right.Advance(v, right.next + 1 == count ? 0 : right.next + 1, line);
    }
    while (line <= left.endLine) {
      if (++advances > maxAdvances) return;
      left.Advance(v, left.next == 0 ? count - 1 : left.next - 1, line);
    }
    const int stop = left.endLine > right.endLine ? left.endLine : right.endLine;
    Chain* l = &left;
    Chain* r = &right;
    if (l->x > r->x) std::swap(l, r);
    if (line >= numLines && line > stop) {
      // Above the buffer: move both borders down to its top line at once.
      const int target = stop + 1 > numLines - 1 ? stop + 1 : numLines - 1;
      const float skip = static_cast<float>(line - target);
      l->x += skip * l->dx;
      r->x += skip * r->dx;
      line = target;
    }
    for (; line > stop; line--) {
      if (line < 0) return;
      if (line < numLines && fn(line, l->x, r->x)) return;
      l->x += l->dx;
      r->x += r->dx;
    }
  }
}

}  // namespace

bool nxCBuffer::TestPolygon(const nxVec2* vertices, const int count) const {
  Extent e;
  if (!FindExtent(vertices, count, e)) return false;
  if (!MayHaveFreeLines(e.bottomLine, e.topLine)) return false;
  bool visible = false;
  WalkLines(vertices, count, e, numLines, [&](const int line, const float xl, const float xr) {
    visible = lines[line].TestSpan(Nearest(xl), Nearest(xr));
    return visible;
  });
  return visible;
}

bool nxCBuffer::InsertPolygon(const nxVec2* vertices, const int count, const bool outside) {
  Extent e;
  if (!FindExtent(vertices, count, e)) return false;
  if (!MayHaveFreeLines(e.bottomLine, e.topLine)) return false;
  if (outside) {
    // Every line the walk does not reach lies outside the polygon: those up to and including
    // the bottom line, and those above the top line.
    const int below = e.bottomLine < numLines - 1 ? e.bottomLine : numLines - 1;
    for (int i = 0; i <= below; i++) lines[i].MakeLineFull();
    lineList.InsertSpan(0, below);
    const int above = e.topLine + 1 > 0 ? e.topLine + 1 : 0;
    for (int i = above; i < numLines; i++) lines[i].MakeLineFull();
    lineList.InsertSpan(above, numLines - 1);
  }
  bool visible = false;
  // A run of lines found full, from runTop down to the last line processed.
  int runTop = -1;
  int lastLine = -1;
  WalkLines(vertices, count, e, numLines, [&](const int line, const float xl, const float xr) {
    nxCBufferLine& l = lines[line];
    bool changed;
    if (outside) {
      changed = l.InsertSpan(startX, Nearest(xl) - 1);
      changed = l.InsertSpan(Nearest(xr) + 1, endX) || changed;
    } else {
      changed = l.InsertSpan(Nearest(xl), Nearest(xr));
    }
    if (changed) visible = true;
    if (l.IsFull()) {
      if (runTop < 0) runTop = line;
    } else if (runTop >= 0) {
      lineList.InsertSpan(line + 1, runTop);
      runTop = -1;
    }
    lastLine = line;
    return false;
  });
  if (runTop >= 0) lineList.InsertSpan(lastLine, runTop);
  return visible;
}
