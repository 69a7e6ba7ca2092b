/*
 * Turns the balls' field into triangles by following its surface through a fixed grid. For each
 * ball, Polygonize steps from the ball's cell towards -x until a cell is no longer wholly inside,
 * and from there the walk spreads to neighbours as long as cells yield triangles. Corner values
 * and visited cells are kept in arrays shared by all balls of a frame. A frame stamp tells fresh
 * entries from old ones, so nothing needs clearing between frames, but AdvanceStamp must run
 * before any cell is looked at.
 */
#include "polygonizer.h"

#include <cmath>
#include <cstring>

#include "mctables.h"

namespace {

const int kCornersX = kBlobCellsX + 1;
const int kCornersY = kBlobCellsY + 1;
const int kCornersZ = kBlobCellsZ + 1;

// Cell index per unit of each axis: the number of cells over the grid's extent.
const float kCellsPerUnitX = 26.0f / 21.0f;
const float kCellsPerUnitY = 26.0f / 15.0f;
const float kCellsPerUnitZ = 28.0f / 25.0f;

// The order the walk spreads in.
const int kNeighbours[6][3] = {{-1, 0, 0}, {1, 0, 0}, {0, -1, 0}, {0, 1, 0}, {0, 0, -1}, {0, 0, 1}};

// Closer to a ball than this counts as this close: the field stays finite.
const float kNearest2 = 1e-6f;

// Values this close to zero, or to each other, put the vertex on the first corner.
const float kFlat = 0.0001f;

// Corners and cells are both laid out with z running fastest, then y, then x, but with different
// strides: corner (1, 2, 3) is 2 * 15 + 3 + 405 = 438, cell (1, 2, 3) is 3 + 28 + 364 = 395.
int CornerIndex(const int x, const int y, const int z) {
  return y * kCornersZ + z + x * (kCornersY * kCornersZ);
}

int CellIndex(const int x, const int y, const int z) {
  return z + y * kBlobCellsZ + x * (kBlobCellsY * kBlobCellsZ);
}

// The cell of a coordinate along one axis, truncated as a float-to-int conversion does; -1
// when it lies off the grid (or is not a number).
int CellOf(const float coordinate, const float origin, const float cellsPerUnit, const int cells) {
  const float cell = (coordinate - origin) * cellsPerUnit;
  // Tested before the conversion, which is undefined for values an int cannot hold. Truncation
  // goes towards zero, so a point less than one cell below the origin still counts as cell 0.
  if (!(cell > -1.0f && cell < static_cast<float>(cells))) return -1;
  return static_cast<int>(cell);
}

nxVec3 EdgeVertex(const nxVec3& p, const nxVec3& q, const float a, const float b) {
  if (std::fabs(a) < kFlat) return p;
  if (std::fabs(b) < kFlat) return q;
  if (std::fabs(a - b) < kFlat) return p;
  // The sign is turned twice: a = 1 and b = -3 give t = -0.25, and subtracting it puts the vertex
  // a quarter of the way from p to q.
  const float t = a / (b - a);
  return nxVec3(p.x - t * (q.x - p.x), p.y - t * (q.y - p.y), p.z - t * (q.z - p.z));
}

}  // namespace

// The stamps start at 0 and the first frame uses 1, so every entry begins as stale.
nxMetaballPolygonizer::nxMetaballPolygonizer()
    : cornerValue(kCornersX * kCornersY * kCornersZ, 0.0f),
      cornerStamp(kCornersX * kCornersY * kCornersZ, 0),
      cellStamp(kBlobCellsX * kBlobCellsY * kBlobCellsZ, 0) {}

// Reads the balls, charge and iso level of the last Polygonize, whose ball array must still exist.
// With charge 3.5 and iso level 1, a lone ball's surface lies at distance sqrt(3.5), about 1.87.
float nxMetaballPolygonizer::FieldValue(const nxVec3& point) const {
  float sum = 0;
  for (int i = 0; i < ballCount; i++) {
    const float dx = point.x - balls[i].x, dy = point.y - balls[i].y, dz = point.z - balls[i].z;
    const float d2 = dx * dx + dy * dy + dz * dz;
    sum += charge / (d2 > kNearest2 ? d2 : kNearest2);
  }
  return sum - isoLevel;
}

int nxMetaballPolygonizer::PolygonizeCube(const nxVec3 corners[8], const float values[8],
                                          nxVec3* out) {
  // A value of exactly 0 counts as inside. With only corners 0 and 3 outside, the index is 1 + 8 =
  // 9.
  int index = 0;
  for (int i = 0; i < 8; i++)
    if (values[i] < 0) index |= 1 << i;
  const int crossed = kMarchingCubesEdges[index];
  if (!crossed) return 0;

  // Only the crossed edges get a vertex.
  nxVec3 vertices[12];
  for (int e = 0; e < 12; e++)
    if (crossed & (1 << e)) {
      const int a = kCubeEdgeCorners[e][0], b = kCubeEdgeCorners[e][1];
      vertices[e] = EdgeVertex(corners[a], corners[b], values[a], values[b]);
    }
  const int8_t* const row = kMarchingCubesTriangles[index];
  int count = 0;
  for (int i = 0; row[i] != -1; i += 3, count++) {
    out[3 * count] = vertices[row[i]];
    out[3 * count + 1] = vertices[row[i + 1]];
    out[3 * count + 2] = vertices[row[i + 2]];
  }
  return count;
}

void nxMetaballPolygonizer::AdvanceStamp() {
  // After the stamp wraps, entries left from 256 frames ago would look fresh: start clean.
  if (++stamp == 0) {
    std::memset(cornerStamp.data(), 0, cornerStamp.size());
    std::memset(cellStamp.data(), 0, cellStamp.size());
    // 0 is skipped, as it means never set.
    stamp = 1;
  }
}

// zLimit comes from CellOf and so stays below the grid's depth; x, y and z then index cellStamp
// within its bounds.
bool nxMetaballPolygonizer::InGrid(const int x, const int y, const int z) const {
  return x >= 0 && x < kBlobCellsX && y >= 0 && y < kBlobCellsY && z >= 0 && z <= zLimit;
}

void nxMetaballPolygonizer::CornerPositions(const int x, const int y, const int z,
                                            nxVec3 corners[8]) const {
  for (int i = 0; i < 8; i++) {
    const int* const o = kCubeCornerOffsets[i];
    corners[i].Set(kBlobOriginX + kBlobCellX * static_cast<float>(x + o[0]),
                   kBlobOriginY + kBlobCellY * static_cast<float>(y + o[1]),
                   kBlobOriginZ + kBlobCellZ * static_cast<float>(z + o[2]));
  }
}

// Neighbouring cells share corners, so most values may be there already; the positions are worked
// out only once a stale corner turns up.
void nxMetaballPolygonizer::CornerValues(const int x, const int y, const int z, float values[8]) {
  nxVec3 corners[8];
  bool positioned = false;
  for (int i = 0; i < 8; i++) {
    const int* const o = kCubeCornerOffsets[i];
    const int at = CornerIndex(x + o[0], y + o[1], z + o[2]);
    if (cornerStamp[at] != stamp) {
      if (!positioned) {
        CornerPositions(x, y, z, corners);
        positioned = true;
      }
      cornerValue[at] = FieldValue(corners[i]);
      cornerStamp[at] = stamp;
    }
    values[i] = cornerValue[at];
  }
}

bool nxMetaballPolygonizer::EnterCell(const int x, const int y, const int z) {
  if (!InGrid(x, y, z)) return false;
  uint8_t& visited = cellStamp[CellIndex(x, y, z)];
  if (visited == stamp) return false;
  // Marked before the limit is tested, so a cell refused for the limit is not tried again in this
  // frame.
  visited = stamp;
  if (static_cast<int>(triangles->size() / 3) >= triangleLimit - kBlobCubeTriangles) {
    limitReached = true;
    return false;
  }
  nxVec3 corners[8];
  float values[8];
  CornerPositions(x, y, z, corners);
  CornerValues(x, y, z, values);
  nxVec3 made[3 * kBlobCubeTriangles];
  const int count = PolygonizeCube(corners, values, made);
  triangles->insert(triangles->end(), made, made + 3 * count);
  return count > 0;
}

void nxMetaballPolygonizer::VisitCell(const int dx, const int dy, const int dz) {
  const int x = cellX + dx, y = cellY + dy, z = cellZ + dz;
  if (!EnterCell(x, y, z)) return;
  walk.clear();
  walk.push_back(Step{x, y, z, 0});
  while (!walk.empty()) {
    // The push below may move the stack and leave this reference dangling, so step.next is raised
    // and the neighbour's place copied out beforehand.
    Step& step = walk.back();
    if (step.next == 6) {
      walk.pop_back();
      continue;
    }
    const int* const d = kNeighbours[step.next++];
    const int nx = step.x + d[0], ny = step.y + d[1], nz = step.z + d[2];
    if (EnterCell(nx, ny, nz)) walk.push_back(Step{nx, ny, nz, 0});
  }
}

int nxMetaballPolygonizer::Polygonize(const nxVec3* ballList, const int count,
                                      const float ballCharge, const float iso,
                                      std::vector<nxVec3>& output, const int limit) {
  balls = ballList;
  ballCount = count > 0 && ballList ? count : 0;
  charge = ballCharge;
  isoLevel = iso;
  triangles = &output;
  triangleLimit = limit;
  limitReached = false;
  output.clear();
  AdvanceStamp();

  for (int i = 0; i < ballCount; i++) {
    const int x = CellOf(balls[i].x, kBlobOriginX, kCellsPerUnitX, kBlobCellsX);
    const int y = CellOf(balls[i].y, kBlobOriginY, kCellsPerUnitY, kBlobCellsY);
    const int z = CellOf(balls[i].z, kBlobOriginZ, kCellsPerUnitZ, kBlobCellsZ);
    if (x < 0 || y < 0 || z < 0) continue;
    // Cells behind the ball's own layer are not entered for this ball.
    zLimit = z;
    cellX = x;
    cellY = y;
    cellZ = z;
    // From the ball towards -x until the cell holds surface.
    float values[8];
    CornerValues(cellX, cellY, cellZ, values);
    while (cellX > 0) {
      bool inside = true;
      for (int c = 0; c < 8 && inside; c++) inside = values[c] > 0;
      if (!inside) break;
      // Cells wholly inside hold no surface; marking them keeps the walk from cutting them.
      cellStamp[CellIndex(cellX, cellY, cellZ)] = stamp;
      cellX--;
      CornerValues(cellX, cellY, cellZ, values);
    }
    // Does nothing when an earlier ball's walk has already taken this cell, as happens when blobs
    // merge.
    VisitCell(0, 0, 0);
  }
  // The caller's vector is borrowed for this call only.
  triangles = nullptr;
  return static_cast<int>(output.size() / 3);
}
