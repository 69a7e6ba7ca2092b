/*
 * Grows, trims and searches a polygon model held as parallel rows. Points take one entry in each
 * point row; faceStart marks where each face's corners begin and ends with the total, and the
 * corner rows follow it face after face. Methods that add or drop items must move the rows and the
 * matching counter together, since loops elsewhere index the rows by that counter. Lazy rows stay
 * unmade until an access that may change them. FindOrAddPoint merges equal points through a hash
 * table that catches up with added points at the next look-up.
 */
#include "meshconv/model.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <xmmintrin.h>
#endif

#include "meshconv/triangulate.h"

namespace {

// These are also the fill values of the colour rows. Adding a point or corner passes the same
// numbers, so PushBack and Resize see no difference from the fill and leave the rows unmade.
const float kDefaultRGB[3] = {0.299f, 0.587f, 0.114f};

// FindOrAddPoint's slots: a power of two over twice the points merged, so that probes stay short
// and a free slot always ends them.
constexpr size_t kPointSlots = 2048;
static_assert(kPointSlots >= 2 * nxModel::kMergedPoints, "the slots are over twice the points");

// A coordinate's bits for the hash, equal for equal coordinates: 0 and -0 alike.
uint32_t CoordinateBits(float v) {
  // -0 compares equal to 0 but has other bits; without this step two equal points could start from
  // different slots and not be found as one.
  if (v == 0) v = 0;
  uint32_t bits;
  memcpy(&bits, &v, sizeof bits);
  return bits;
}

size_t PointSlot(const float* xyz) {
  uint32_t h = CoordinateBits(xyz[0]);
  h = h * 0x9E3779B1u + CoordinateBits(xyz[1]);
  h = h * 0x9E3779B1u + CoordinateBits(xyz[2]);
  h ^= h >> 15;
  h *= 0x85EBCA77u;
  h ^= h >> 13;
  // The mask keeps the low bits, which stands for a modulo only because kPointSlots is a power of
  // two.
  return h & (kPointSlots - 1);
}

}  // namespace

// The corner sets and faceOrder keep a reference to faceStart, which is still empty here.
// ClearModel in the body gives it the first entry that BeginFace and the sets read with back().
nxModel::nxModel()
    : pointRGB{nxItemValues<float>(kDefaultRGB[0]), nxItemValues<float>(kDefaultRGB[1]),
               nxItemValues<float>(kDefaultRGB[2])},
      pointUV{nxItemValues<float>(0.0f), nxItemValues<float>(0.0f)},
      faceVertex(faceStart, 0, false),
      faceFlags(6),
      faceVertexMaterial(faceStart, 0),
      faceObject(-1),
      faceOrder(faceStart),
      faceSmooth(1),
      vertexNormal{nxCornerValues<float>(faceStart, 0.0f), nxCornerValues<float>(faceStart, 0.0f),
                   nxCornerValues<float>(faceStart, 0.0f)},
      vertexRGB{nxCornerValues<float>(faceStart, kDefaultRGB[0]),
                nxCornerValues<float>(faceStart, kDefaultRGB[1]),
                nxCornerValues<float>(faceStart, kDefaultRGB[2])} {
  maxFaceOrder = 0;
  numTextures = 0;
  ClearModel();
  objectName[0] = 0;
  materialName[0] = 0;
  for (int t = 0; t < kMaxTextures; t++) textureName[t][0] = 0;
  for (int r = 0; r < 4; r++)
    for (int c = 0; c < 4; c++) transform[r][c] = r == c ? 1.0f : 0.0f;
  for (int c = 0; c < 3; c++) origin[c] = pivot[c] = 0;
}

// Defined here and not in the header, because destroying the unique_ptr to nxModelCut needs the
// full type, which the header only declares.
nxModel::~nxModel() {}

void nxModel::ClearModel() {
  for (int c = 0; c < 3; c++) {
    pointXYZ[c].clear();
    pointNormal[c].clear();
    pointRGB[c].Clear();
    faceNormal[c].clear();
    materialRGB[c].clear();
  }
  for (int c = 0; c < 2; c++) pointUV[c].Clear();
  // One entry, 0, is the state of a model without faces: the end of no corners. Zero corners also
  // returns the lazy corner sets to unmade, not just to empty.
  faceStart.assign(1, 0);
  ResizeCorners(0);
  faceFlags.Clear();
  faceObject.Clear();
  faceSmooth.Clear();
  lineIndex.clear();
  lineMaterial.clear();
  numColors = numPoints = numFaces = numLines = 0;
  pointSlots.clear();
  indexedPoints = 0;
  cut.reset();
}

// Points kept hold their values, new ones are at the origin with defaults. Faces may name points
// before they exist, as the MD2 reader does: it adds its faces first and sets the count
// afterwards.
void nxModel::SetPointCount(const int count) {
  const size_t n = size_t(count);
  for (int c = 0; c < 3; c++) {
    pointXYZ[c].resize(n);
    pointNormal[c].resize(n);
    pointRGB[c].Resize(n, kDefaultRGB[c]);
  }
  for (int c = 0; c < 2; c++) pointUV[c].Resize(n, 0.0f);
  numPoints = count;
  // The points kept may be others than those looked up so far.
  pointSlots.clear();
  indexedPoints = 0;
}

int nxModel::AddPoint(const float x, const float y, const float z) {
  pointXYZ[0].push_back(x);
  pointXYZ[1].push_back(y);
  pointXYZ[2].push_back(z);
  for (int c = 0; c < 3; c++) {
    pointNormal[c].push_back(0.0f);
    pointRGB[c].PushBack(kDefaultRGB[c]);
  }
  for (int c = 0; c < 2; c++) pointUV[c].PushBack(0.0f);
  return numPoints++;
}

// The rows of xyz must not lie in the model's own rows, since growing those may move them while
// they are read.
void nxModel::AddPoints(const float* const xyz[3], const int count) {
  if (count <= 0) return;
  const size_t n = size_t(numPoints) + size_t(count);
  for (int c = 0; c < 3; c++) {
    pointXYZ[c].insert(pointXYZ[c].end(), xyz[c], xyz[c] + count);
    pointNormal[c].resize(n);
    pointRGB[c].Resize(n, kDefaultRGB[c]);
  }
  for (int c = 0; c < 2; c++) pointUV[c].Resize(n, 0.0f);
  numPoints = int(n);
}

void nxModel::ResizeCorners(const size_t count) {
  faceVertex.Resize(count);
  faceVertexMaterial.Resize(count);
  for (int c = 0; c < 3; c++) {
    vertexNormal[c].Resize(count);
    vertexRGB[c].Resize(count);
  }
}

// The new face starts where the last one ends, so it has order 0 until corners come.
int nxModel::BeginFace() {
  const int f = numFaces++;
  faceStart.push_back(faceStart.back());
  faceFlags.PushBack(6);
  faceObject.PushBack(-1);
  faceSmooth.PushBack(1);
  for (int c = 0; c < 3; c++) faceNormal[c].push_back(0.0f);
  return f;
}

// Raises the end of the last face, so corners can go to that face only, and BeginFace must have
// been called before.
void nxModel::AddCorner(const int point) {
  faceStart.back()++;
  faceVertex.Add(point);
  faceVertexMaterial.Add(0);
  for (int c = 0; c < 3; c++) {
    vertexNormal[c].Add(0.0f);
    vertexRGB[c].Add(kDefaultRGB[c]);
  }
}

// The numbers are totals, not additions. Lazy sets that are unmade just remember the room and take
// it when they are made.
void nxModel::Reserve(const size_t points, const size_t faces, const size_t corners) {
  for (int c = 0; c < 3; c++) {
    pointXYZ[c].reserve(points);
    pointNormal[c].reserve(points);
    pointRGB[c].Reserve(points);
    faceNormal[c].reserve(faces);
    vertexNormal[c].Reserve(corners);
    vertexRGB[c].Reserve(corners);
  }
  for (int c = 0; c < 2; c++) pointUV[c].Reserve(points);
  faceStart.reserve(faces + 1);
  faceFlags.Reserve(faces);
  faceObject.Reserve(faces);
  faceSmooth.Reserve(faces);
  faceVertex.Reserve(corners);
  faceVertexMaterial.Reserve(corners);
}

int nxModel::AddFace(const int* points, const int order) {
  const int f = BeginFace();
  for (int j = 0; j < order; j++) AddCorner(points[j]);
  return f;
}

void nxModel::AddFaces(const int* points, const int order, const int count) {
  if (count <= 0) return;
  const size_t faces = size_t(numFaces) + size_t(count);
  // Taken before faceStart grows, as back() changes with it. With starts {0, 3}, order 3 and count
  // 2, corners is 9 and the starts become {0, 3, 6, 9}.
  const size_t corners = size_t(faceStart.back()) + size_t(order) * size_t(count);
  faceStart.reserve(faces + 1);
  for (int f = 0; f < count; f++) faceStart.push_back(faceStart.back() + order);
  faceFlags.Resize(faces);
  faceObject.Resize(faces);
  faceSmooth.Resize(faces);
  for (int c = 0; c < 3; c++) faceNormal[c].resize(faces);
  // The corner rows, the points' first: ResizeCorners gives the others their defaults.
  faceVertex.values.insert(faceVertex.values.end(), points, points + size_t(order) * size_t(count));
  ResizeCorners(corners);
  numFaces = int(faces);
}

// Packs the kept faces towards the front in place; keep needs an entry for each face. With starts
// {0, 3, 7, 10} and the middle face dropped, corners 7 to 9 move to 3 to 5 and the starts become
// {0, 3, 6}.
void nxModel::KeepFaces(const std::vector<bool>& keep) {
  int kept = 0;
  size_t corner = 0;
  for (int f = 0; f < numFaces; f++) {
    if (!keep[size_t(f)]) continue;
    const size_t first = size_t(faceStart[size_t(f)]);
    const size_t last = size_t(faceStart[size_t(f) + 1]);
    // Corners only ever move down, so each one is read before anything overwrites it.
    const size_t at = corner;
    for (size_t k = first; k < last; k++, corner++) {
      faceVertex.values[corner] = faceVertex.values[k];
      // An unmade set holds its fill for every corner, so there is nothing to move.
      if (faceVertexMaterial.Made())
        faceVertexMaterial.values[corner] = faceVertexMaterial.values[k];
      for (int c = 0; c < 3; c++) {
        if (vertexNormal[c].Made()) vertexNormal[c].values[corner] = vertexNormal[c].values[k];
        if (vertexRGB[c].Made()) vertexRGB[c].values[corner] = vertexRGB[c].values[k];
      }
    }
    const size_t to = size_t(kept);
    // Safe to write in place: to is at most f, and the next face reads from f + 1 on.
    faceStart[to] = int(at);
    if (faceFlags.Made()) faceFlags[to] = faceFlags[size_t(f)];
    if (faceObject.Made()) faceObject[to] = faceObject[size_t(f)];
    if (faceSmooth.Made()) faceSmooth[to] = faceSmooth[size_t(f)];
    for (int c = 0; c < 3; c++) faceNormal[c][to] = faceNormal[c][size_t(f)];
    kept++;
  }
  numFaces = kept;
  faceStart.resize(size_t(kept) + 1);
  faceStart[size_t(kept)] = int(corner);
  ResizeCorners(corner);
  faceFlags.Resize(size_t(kept));
  faceObject.Resize(size_t(kept));
  faceSmooth.Resize(size_t(kept));
  for (int c = 0; c < 3; c++) faceNormal[c].resize(size_t(kept));
}

bool nxModel::ColorsGiven() const {
  // Asks whether a row was made, not what it holds: a row made through a non-const access counts
  // as given even if its values equal the default.
  for (int c = 0; c < 3; c++)
    if (pointRGB[c].Made() || vertexRGB[c].Made()) return true;
  return false;
}

void nxModel::FlipAllNormals() {
  for (int c = 0; c < 3; c++) {
    for (int i = 0; i < numPoints; i++) pointNormal[c][i] = -pointNormal[c][i];
    for (int f = 0; f < numFaces; f++) {
      faceNormal[c][f] = -faceNormal[c][f];
      for (int j = 0; j < faceOrder[f]; j++) vertexNormal[c][j][f] = -vertexNormal[c][j][f];
    }
  }
}

void nxModel::CopyPointColorsToCorners() {
  // The accesses below are non-const and would make the colour rows, taking memory for defaults
  // alone.
  if (!ColorsGiven()) return;
  for (int f = 0; f < numFaces; f++) {
    for (int j = 0; j < faceOrder[f]; j++) {
      const int p = faceVertex[j][f];
      if (p < 0 || p >= numPoints) continue;
      for (int c = 0; c < 3; c++) vertexRGB[c][j][f] = pointRGB[c][p];
    }
  }
}

int nxModel::FIND_POINT(const nxRow<float>* rows, int n, int count, const float* value) {
  if (n <= 0) return -1;
  // Most points differ in their first coordinate: that row alone is run through first.
  const float* const first = rows[0].data();
  const float v0 = value[0];
  int i = 0;
#if defined(__SSE2__)
  const __m128 v4 = _mm_set1_ps(v0);
#endif
  while (i < count) {
#if defined(__SSE2__)
    // Four at a time to the first four that may hold a match (== as below: NaN matches nothing).
    while (i + 4 <= count && !_mm_movemask_ps(_mm_cmpeq_ps(_mm_loadu_ps(first + i), v4))) i += 4;
#endif
    // Tests up to four points one by one, then returns to the fast loop. With 10 points and a
    // first coordinate matching at 6, the fast loop skips 0 to 3 and this one tests 4 to 7; if the
    // other coordinates differ, 8 and 9 are tested here too, being fewer than four.
    for (const int stop = std::min(count, i + 4); i < stop; i++) {
      if (!(first[i] == v0)) continue;
      int c = 1;
      while (c < n && rows[c][size_t(i)] == value[c]) c++;
      if (c == n) return i;
    }
  }
  return -1;
}

int nxModel::IndexedPoint(const float* xyz) {
  // Starts the table afresh after a clear or a new count, and also when numPoints, a public
  // member, has dropped below what was indexed.
  if (pointSlots.empty() || indexedPoints > numPoints) {
    pointSlots.assign(kPointSlots, -1);
    indexedPoints = 0;
  }
  auto equal = [this](const int point, const float* v) {
    return pointXYZ[0][size_t(point)] == v[0] && pointXYZ[1][size_t(point)] == v[1] &&
           pointXYZ[2][size_t(point)] == v[2];
  };
  // The points added since the last look-up, in order: one equal to an earlier point is found
  // as that one, as FIND_POINT finds the first; one with a NaN equals nothing.
  for (; indexedPoints < numPoints; indexedPoints++) {
    const size_t i = size_t(indexedPoints);
    const float v[3] = {pointXYZ[0][i], pointXYZ[1][i], pointXYZ[2][i]};
    if (!(v[0] == v[0] && v[1] == v[1] && v[2] == v[2])) continue;
    size_t slot = PointSlot(v);
    while (pointSlots[slot] >= 0 && !equal(pointSlots[slot], v))
      slot = (slot + 1) & (kPointSlots - 1);
    // A slot already taken here holds an equal, earlier point, which stays the one found.
    if (pointSlots[slot] < 0) pointSlots[slot] = indexedPoints;
  }
  // Ends at a free slot, which exists because FindOrAddPoint calls this with fewer than
  // kMergedPoints points. A NaN in xyz equals nothing, so the result is -1.
  for (size_t slot = PointSlot(xyz); pointSlots[slot] >= 0; slot = (slot + 1) & (kPointSlots - 1))
    if (equal(pointSlots[slot], xyz)) return pointSlots[slot];
  return -1;
}

int nxModel::FindOrAddPoint(const float* xyz, bool* duplicate) {
  *duplicate = false;
  // The point that brings the count to 1000 is still looked up, against 999 others; after it each
  // call adds a point, equal or not.
  if (numPoints < nxModel::kMergedPoints) {
    const int found = IndexedPoint(xyz);
    if (found >= 0) {
      *duplicate = true;
      return found;
    }
  }
  return AddPoint(xyz[0], xyz[1], xyz[2]);
}

void nxModel::AddLineItem(int index, int material) {
  lineIndex.push_back(index);
  lineMaterial.push_back(material);
  numLines++;
}

// An index of -1 is an end marker. Indices {4, 7, -1} with materials {-1, 2, 5} end with materials
// {0, 2, -1}.
void nxModel::EndLineMaterials() {
  for (int i = 0; i < numLines; i++) {
    if (lineIndex[i] == -1) lineMaterial[i] = -1;
    else if (lineMaterial[i] == -1) lineMaterial[i] = 0;
  }
}
