// Frame and camera stamps, with the pool of camera-space vertex arrays.
//
// Every frame, and every change of camera space inside a frame (a space warp), gets a new stamp.
// Polygon sets keep their camera-space vertices in arrays taken from this pool and tagged with the
// stamp they were computed for, so each set is transformed at most once per stamp; the arrays go
// back to the pool as a whole at the next frame, so drawing allocates nothing per frame.
#ifndef NX_ENGINE_FRAMESTAMP_H
#define NX_ENGINE_FRAMESTAMP_H

#include <cstdint>
#include <memory>
#include <vector>

#include "geom/vector3.h"

// A growable array of camera-space vertices (initial capacity 10).
class nxCameraVertexArray {
 public:
  nxCameraVertexArray() { vertices.reserve(10); }

  int GetCount() const { return static_cast<int>(vertices.size()); }
  // Makes room for n vertices; the values of new entries are undefined until written.
  void SetCount(int n) { vertices.resize(n > 0 ? n : 0); }
  nxVec3* GetVertices() { return vertices.data(); }
  nxVec3& operator[](int i) { return vertices[i]; }
  const nxVec3& operator[](int i) const { return vertices[i]; }

  nxCameraVertexArray* poolNext = nullptr;   // link in the frame stamp's free or used list
  nxCameraVertexArray* chainNext = nullptr;  // link in the owning polygon set's chain
  uint32_t stamp = 0;                        // camera stamp the array was filled for

 private:
  std::vector<nxVec3> vertices;
};

class nxFrameStamp {
 public:
  nxFrameStamp() = default;
  nxFrameStamp(const nxFrameStamp&) = delete;
  nxFrameStamp& operator=(const nxFrameStamp&) = delete;
  ~nxFrameStamp();

  // Starts a frame: every array in use goes back to the pool and a new stamp begins the frame.
  void NewFrame();
  // Starts a new camera space inside the frame; returns the stamp to restore with SetStamp.
  uint32_t NewStamp();
  void SetStamp(uint32_t stamp) { current = stamp; }

  uint32_t GetStamp() const { return current; }
  uint32_t GetFrameStamp() const { return frameFirst; }
  bool IsOlderThanFrame(uint32_t stamp) const { return stamp < frameFirst; }
  // A stamp handed out in this frame (one from before a wrap of the counter is not).
  bool IsOfThisFrame(uint32_t stamp) const { return stamp >= frameFirst && stamp <= counter; }

  // An array from the free list (or a new one), put at the end of the used list. It stays the
  // pool's: it returns to the free list at the next NewFrame and is deleted with the pool.
  nxCameraVertexArray* TakeArray();

 protected:
  // Above this the counter restarts at 0 and every array's stamp is cleared, so that no array
  // filled before the wrap can be taken for current.
  static constexpr uint32_t kStampLimit = 4000000000u;
  uint32_t counter = 0;

 private:
  // Every array the pool made; the free and used lists link them and borrow them.
  std::vector<std::unique_ptr<nxCameraVertexArray>> arrays;
  nxCameraVertexArray* freeHead = nullptr;
  nxCameraVertexArray* usedHead = nullptr;
  nxCameraVertexArray* usedTail = nullptr;
  uint32_t current = 0;
  uint32_t frameFirst = 0;
};

#endif
