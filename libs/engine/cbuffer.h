// The coverage buffer: per screen line, the column spans that nothing has covered yet. Drawing a
// sector front to back, a polygon none of whose spans meets a free span is hidden and skipped;
// one that is drawn covers its spans. A second span list over the line numbers holds the lines
// that may still have free spans, so that a polygon lying in a band of full lines is rejected
// without walking its lines.
#ifndef NX_ENGINE_CBUFFER_H
#define NX_ENGINE_CBUFFER_H

#include <memory>
#include <vector>

#include "geom/vector2.h"

class nxCBuffer;

// Columns start ... end, both inclusive.
struct nxCBufferSpan {
  int start;
  int end;
  nxCBufferSpan* next;
};

// Free spans sorted by start and not overlapping. Released spans go to the owner's free list.
class nxCBufferLine {
 public:
  nxCBufferLine() = default;
  nxCBufferLine(const nxCBufferLine&) = delete;
  nxCBufferLine& operator=(const nxCBufferLine&) = delete;

  // Removes the columns from ... to from the free spans; true when any free span changed.
  bool InsertSpan(int from, int to);
  // True when a free span overlaps from ... to.
  bool TestSpan(int from, int to) const;
  // The line becomes the single free span [from, to].
  void ResetLine(int from, int to);
  // Every span goes to the free list.
  void MakeLineFull();
  bool IsFull() const { return first == nullptr; }
  // Prints each free span as "  empty = %d-%d\n" on standard output.
  void DumpLine() const;

  const nxCBufferSpan* GetFirst() const { return first; }

 private:
  friend class nxCBuffer;
  nxCBufferSpan* first = nullptr;
  nxCBufferSpan* last = nullptr;
  nxCBuffer* owner = nullptr;
};

class nxCBuffer {
 public:
  // Covers columns startX ... endX of lines 0 ... numLines - 1; nothing is free until Initialize.
  nxCBuffer(int startX, int endX, int numLines);
  nxCBuffer(const nxCBuffer&) = delete;
  nxCBuffer& operator=(const nxCBuffer&) = delete;
  ~nxCBuffer();

  // Every line becomes one free span [startX, endX]; called at the start of every frame.
  void Initialize();

  // Vertices are screen coordinates with y counting line numbers upward (line 0 at y = 0); the
  // walk follows the two chains from the top vertex down, so the polygon must be convex.
  //
  // Covers the polygon's spans; with outside, covers everything except the polygon instead (its
  // lines outside it, and every line above and below it). True when a span of the polygon
  // reduced a free span, that is, when the polygon was at least partly visible.
  bool InsertPolygon(const nxVec2* vertices, int count, bool outside = false);
  // True when some span of the polygon meets a free span; nothing changes.
  bool TestPolygon(const nxVec2* vertices, int count) const;

  // No line has a free span left.
  bool IsFull() const { return lineList.IsFull(); }

  int GetNumLines() const { return numLines; }
  int GetStartX() const { return startX; }
  int GetEndX() const { return endX; }
  const nxCBufferLine* GetLine(int i) const { return &lines[i]; }
  nxCBufferLine* GetLine(int i) { return &lines[i]; }
  // The lines that may still have free spans, as spans of line numbers.
  const nxCBufferLine* GetLineList() const { return &lineList; }

 private:
  friend class nxCBufferLine;
  nxCBufferSpan* NewSpan();
  void FreeSpan(nxCBufferSpan* span) {
    span->next = freeList;
    freeList = span;
  }
  // False when no line that may have free spans lies in bottom ... top.
  bool MayHaveFreeLines(int bottom, int top) const;

  std::unique_ptr<nxCBufferLine[]> lines;
  int numLines;
  int startX;
  int endX;
  // Every span the buffer made; the lines and the free list link them and borrow them.
  std::vector<std::unique_ptr<nxCBufferSpan>> spans;
  nxCBufferSpan* freeList = nullptr;
  nxCBufferLine lineList;
};

#endif
