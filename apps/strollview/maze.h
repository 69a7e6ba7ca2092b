// The -infinite test world: a maze of cubic cells, one sector each, that grows while it is
// explored. Some portals lead to positions where no cell exists yet; the first time the engine
// draws such a portal it builds and lights the cell behind it, gives it new open exits, and
// then draws through it, so the walker never sees the edge of the maze.
#ifndef NX_APPS_STROLLVIEW_MAZE_H
#define NX_APPS_STROLLVIEW_MAZE_H

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/portal.h"
#include "engine/shine.h"
#include "geom/vector3.h"

class nxDriver3D;
class nxFrustrum;
class nxInfiniteMaze;
class nxSector;
class nxTextureHandle;
class nxWorld;

// A sparse map from three integer coordinates to a pointer; positions without an entry read as
// null.
class nxSparse3D {
 public:
  virtual ~nxSparse3D() = default;
  // Removes every entry.
  virtual void Clear() = 0;
  // Stores the value, replacing an old one; returns the value.
  virtual void* Set(int32_t x, int32_t y, int32_t z, void* value) = 0;
  virtual void* Get(int32_t x, int32_t y, int32_t z) const = 0;
  // Removes the entry when there is one.
  virtual void Delete(int32_t x, int32_t y, int32_t z) = 0;
};

// Three levels of unsorted doubly linked lists (x, then y, then z); new nodes go to the head of
// their list, and a list that becomes empty takes its parent node with it.
class nxSparseGrid3D : public nxSparse3D {
 public:
  // Each node owns the rest of its list (next) and the list below it (head); prev is a link.
  struct ZNode {
    int32_t z;
    void* value;
    std::unique_ptr<ZNode> next;
    ZNode* prev;
  };
  struct YNode {
    int32_t y;
    std::unique_ptr<YNode> next;
    YNode* prev;
    std::unique_ptr<ZNode> head;
  };
  struct XNode {
    int32_t x;
    std::unique_ptr<XNode> next;
    XNode* prev;
    std::unique_ptr<YNode> head;
  };

  nxSparseGrid3D() = default;
  nxSparseGrid3D(const nxSparseGrid3D&) = delete;
  nxSparseGrid3D& operator=(const nxSparseGrid3D&) = delete;
  // Frees the nodes; the values are the caller's.
  ~nxSparseGrid3D() override;

  void Clear() override;
  void* Set(int32_t x, int32_t y, int32_t z, void* value) override;
  void* Get(int32_t x, int32_t y, int32_t z) const override;
  void Delete(int32_t x, int32_t y, int32_t z) override;

  // The node with that key, or null (also for a null parent node).
  XNode* FindX(int32_t x) const;
  static YNode* FindY(const XNode* xnode, int32_t y);
  static ZNode* FindZ(const YNode* ynode, int32_t z);

  // Calls visit (x, y, z, value) for every entry; visit must not change the grid.
  template <typename Visit>
  void ForEach(Visit visit) const {
    for (const XNode* xn = head.get(); xn; xn = xn->next.get())
      for (const YNode* yn = xn->head.get(); yn; yn = yn->next.get())
        for (const ZNode* zn = yn->head.get(); zn; zn = zn->next.get())
          visit(xn->x, yn->y, zn->z, zn->value);
  }

 private:
  std::unique_ptr<XNode> head;
};

// One built cell; its sector is the world's.
struct nxMazeCell {
  int32_t x, y, z;
  nxSector* sector;
};

// A light's walk that reached a builder portal before its cell existed, kept to be carried into
// the cell once it is built. The view owns its frustum and shadows.
struct nxPendingLightView {
  // Frees the view's shadows; the frustum goes with its owner below.
  ~nxPendingLightView() { view.shadows.DeleteAll(); }

  std::unique_ptr<nxPendingLightView> next;
  nxShineContext view;
  std::unique_ptr<nxFrustrum> frustum;  // the view's
};

// A portal into a position whose cell is built on the portal's first draw. Until then it has no
// target and keeps the light views that reach it.
class nxMazeCellBuilder : public nxPortal {
 public:
  nxMazeCellBuilder(nxInfiniteMaze* maze, int32_t sx, int32_t sy, int32_t sz, int32_t tx,
                    int32_t ty, int32_t tz);
  nxMazeCellBuilder(const nxMazeCellBuilder&) = delete;
  nxMazeCellBuilder& operator=(const nxMazeCellBuilder&) = delete;
  // Frees the light views still pending.
  ~nxMazeCellBuilder() override;

  // Builds the target cell when it is missing, then draws through.
  bool Draw(nxPolygon2D* screen, nxPolygon3D* polygon, nxRenderView* view) override;
  // A move into the portal before its cell is built is taken back: the position returns to the
  // start of the segment, which so stays in the sector it started in.
  nxSector* FollowSegment(nxReversibleTransform& transform, nxVec3& position,
                          bool& mirror) override;
  // Forwards the view once there is a target; before that keeps a copy of a static light's
  // view and ignores dynamic lights and walks that only report to a callback.
  void CheckFrustum(nxShineContext& context) override;

  // Carries the pending light views into the target, newest first, and frees them.
  void ReplayPending();
  int CountPending() const;

  nxInfiniteMaze* maze;
  std::unique_ptr<nxPendingLightView> pending;  // the newest first
  int32_t sx, sy, sz;                           // the cell the portal belongs to
  int32_t tx, ty, tz;                           // the cell it leads to
};

class nxInfiniteMaze {
 public:
  nxInfiniteMaze();
  nxInfiniteMaze(const nxInfiniteMaze&) = delete;
  nxInfiniteMaze& operator=(const nxInfiniteMaze&) = delete;
  // Frees the cell records and the grid; the sectors and portals stay the world's.
  virtual ~nxInfiniteMaze();

  // The grid value of a position that a builder portal leads to but whose cell is not built.
  static void* Placeholder() { return reinterpret_cast<void*>(uintptr_t(1)); }

  // The fixed start of the maze: 14 connected cells with one open exit, in the ceiling of cell
  // (-2, 0, 4). The world's textures "txt" and "txt2" must exist. Returns the sector of cell
  // (0, 0, 0).
  nxSector* BuildStart(nxWorld* world);

  // Builds the cell's sector, walls and light into the world and records it in the grid. A cell
  // already built there is returned as it is.
  nxMazeCell* CreateCell(nxWorld* world, int32_t x, int32_t y, int32_t z);
  // One recessed wall (five polygons): the named one on the cell boundary, 1.8 by 1.8, and four
  // side polygons the offset deep.
  void CreateWall(nxSector* sector, const char* name, nxTextureHandle* inner, nxTextureHandle* side,
                  const nxVec3& p1, const nxVec3& p2, const nxVec3& p3, const nxVec3& p4,
                  const nxVec3& offset);
  // A portal from cell 2's wall to cell 1; with both, also from cell 1's wall to cell 2. Nothing
  // happens unless both cells are built.
  void Connect(int32_t x1, int32_t y1, int32_t z1, int32_t x2, int32_t y2, int32_t z2, bool both);
  // A builder portal on the from cell's wall towards the to position (an ordinary portal when a
  // cell is already built there). Nothing happens unless the from cell is built.
  void AddExit(int32_t fx, int32_t fy, int32_t fz, int32_t tx, int32_t ty, int32_t tz);
  // One or two builder portals towards free neighbour positions of a built cell; fewer when
  // 1000 draws find no free position.
  void AddRandomExits(int32_t x, int32_t y, int32_t z);
  // Builds the builder's target cell, joins it back to the source cell, gives it new exits,
  // lights it (with the light views pending at the builder) and attaches its colliders. Safe in
  // the middle of drawing a frame.
  void BuildTarget(nxMazeCellBuilder* builder, nxDriver3D* g3d);

  // The built cell at the position, or null (also for a placeholder).
  nxMazeCell* GetCell(int32_t x, int32_t y, int32_t z) const;
  const nxSparseGrid3D* GetGrid() const { return grid.get(); }
  nxWorld* GetWorld() const { return world; }

 private:
  std::unique_ptr<nxSparseGrid3D> grid;
  // The records of the built cells, which the grid and the sectors' data objects point at.
  std::vector<std::unique_ptr<nxMazeCell>> cells;
  nxWorld* world = nullptr;  // where the cells are built
};

// The name of a cell's wall that faces the other position: the first coordinate that differs
// decides, x before y before z, and the larger side is the + side.
const char* MazeFacingWall(int32_t x, int32_t y, int32_t z, int32_t ox, int32_t oy, int32_t oz);

#endif
