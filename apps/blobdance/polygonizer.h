// The metaball polygonizer: follows the surface of the balls' field from each ball through a
// fixed grid, cell by cell, cutting every visited cell with marching cubes. Only cells that hold
// surface spread the walk, and only the half of each blob that faces the viewer is followed.
#ifndef NX_APPS_BLOBDANCE_POLYGONIZER_H
#define NX_APPS_BLOBDANCE_POLYGONIZER_H

#include <cstdint>
#include <vector>

#include "geom/vector3.h"

// The grid: 26 x 26 x 14 cells in front of the viewer.
const int kBlobCellsX = 26;
const int kBlobCellsY = 26;
const int kBlobCellsZ = 14;
const float kBlobOriginX = -10.5f;
const float kBlobOriginY = -7.5f;
const float kBlobOriginZ = 4.0f;
const float kBlobCellX = 21.0f / 26.0f;
const float kBlobCellY = 15.0f / 26.0f;
const float kBlobCellZ = 25.0f / 28.0f;
// One cube gives at most five triangles; no frame can give more than every cell's worth.
const int kBlobCubeTriangles = 5;
const int kBlobMostTriangles = kBlobCellsX * kBlobCellsY * kBlobCellsZ * kBlobCubeTriangles;

class nxMetaballPolygonizer {
 public:
  nxMetaballPolygonizer();

  // The surface f = 0 of f(p) = sum of charge / |p - ball|^2 minus the iso level (f > 0 is
  // inside), as triangles of three vertices that replace what triangles held. It ends where
  // the grid does and behind each ball's layer; a cell is cut only while the count is below
  // triangleLimit minus 5 (one cell makes at most 5), so the count never passes the limit, and
  // where the limit stops the walk the surface is left open (LimitReached). Returns the
  // triangle count; balls outside the grid add nothing.
  int Polygonize(const nxVec3* balls, int ballCount, float charge, float isoLevel,
                 std::vector<nxVec3>& triangles, int triangleLimit = kBlobMostTriangles);

  float FieldValue(const nxVec3& point) const;
  // Marching cubes for one cube (corners numbered as the tables assume): writes the triangles'
  // vertices to out, which must hold 15, and returns the number of triangles (0 to 5).
  static int PolygonizeCube(const nxVec3 corners[8], const float values[8], nxVec3* out);

  // Whether the last Polygonize left cells uncut for the triangle limit.
  bool LimitReached() const { return limitReached; }
  // The deepest grid layer the last ball's walk entered.
  int ZLimit() const { return zLimit; }
  // Marks the caches' entries of the current frame; advanced by every Polygonize.
  uint8_t FrameStamp() const { return stamp; }

 private:
  // Walks the surface from the current cell moved by (dx, dy, dz): every cell entered is
  // marked, cut, and when it holds surface its six neighbours are walked in turn.
  void VisitCell(int dx, int dy, int dz);
  // Marks and cuts one cell; true when it holds surface, so that the walk spreads from it.
  bool EnterCell(int x, int y, int z);
  // The field at the cell's eight corners, each computed once a frame.
  void CornerValues(int x, int y, int z, float values[8]);
  void CornerPositions(int x, int y, int z, nxVec3 corners[8]) const;
  bool InGrid(int x, int y, int z) const;
  void AdvanceStamp();

  // What the current Polygonize works on.
  const nxVec3* balls = nullptr;
  int ballCount = 0;
  float charge = 0, isoLevel = 0;
  std::vector<nxVec3>* triangles = nullptr;
  int triangleLimit = 0;
  bool limitReached = false;
  int zLimit = 0;
  int cellX = 0, cellY = 0, cellZ = 0;

  uint8_t stamp = 0;
  // Field values at the 27 x 27 x 15 grid corners, and the stamp of the frame that set each.
  std::vector<float> cornerValue;
  std::vector<uint8_t> cornerStamp;
  // The stamp of the frame that visited each of the 26 x 26 x 14 cells.
  std::vector<uint8_t> cellStamp;

  // The walk's own stack (the surface may span thousands of cells): a cell and the next of its
  // neighbours to walk to.
  struct Step {
    int x, y, z;
    int next;
  };
  std::vector<Step> walk;
};

#endif
