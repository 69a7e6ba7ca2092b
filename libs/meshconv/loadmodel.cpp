// The load pipeline: read, report, check, complete the normals, log the range, write the dump.
#include <algorithm>
#include <cfloat>
#include <charconv>
#include <cmath>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#if defined(__SSE2__)
#include <xmmintrin.h>
#endif

#include "meshconv/modelconverter.h"
#include "meshconv/modelformat.h"
#include "meshconv/wholefile.h"
#include "platform/platform.h"
#include "util/atomicfile.h"

namespace {

const float kUnitDiagonal = 0.57735026f;  // 1/sqrt(3): the normal of a face that has none

float Length3(float x, float y, float z) { return float(std::sqrt(x * x + y * y + z * z)); }

// k % order for k below 3 * order, without a division: the normal loops run over every corner.
int Wrap(int k, const int order) {
  while (k >= order) k -= order;
  return k;
}

// Makes (x[i], y[i], z[i]) unit length for each i from first to last (excluded), dividing by its
// length (float(std::sqrt(x * x + y * y + z * z)), summed in that order); one of no length
// becomes (none, none, none). Four at a time where the processor can: its roots and quotients
// are rounded as the scalar ones are, so every bit is the same.
void NormalizeEach(float* const x, float* const y, float* const z, size_t first, const size_t last,
                   const float none) {
#if defined(__SSE2__)
  const __m128 zero = _mm_setzero_ps();
  const __m128 fill = _mm_set1_ps(none);
  for (; first + 4 <= last; first += 4) {
    const __m128 vx = _mm_loadu_ps(x + first);
    const __m128 vy = _mm_loadu_ps(y + first);
    const __m128 vz = _mm_loadu_ps(z + first);
    const __m128 length = _mm_sqrt_ps(
        _mm_add_ps(_mm_add_ps(_mm_mul_ps(vx, vx), _mm_mul_ps(vy, vy)), _mm_mul_ps(vz, vz)));
    const __m128 none4 = _mm_cmpeq_ps(length, zero);
    auto pick = [&](const __m128 quotient) {
      return _mm_or_ps(_mm_and_ps(none4, fill), _mm_andnot_ps(none4, quotient));
    };
    _mm_storeu_ps(x + first, pick(_mm_div_ps(vx, length)));
    _mm_storeu_ps(y + first, pick(_mm_div_ps(vy, length)));
    _mm_storeu_ps(z + first, pick(_mm_div_ps(vz, length)));
  }
#endif
  for (; first < last; first++) {
    const float length = Length3(x[first], y[first], z[first]);
    x[first] = length == 0 ? none : x[first] / length;
    y[first] = length == 0 ? none : y[first] / length;
    z[first] = length == 0 ? none : z[first] / length;
  }
}

// The runs of items (corners, faces) a pass has to normalize, in order: a model's items mostly
// all need it or none do, so there are few runs.
class nxRuns {
 public:
  void Add(const size_t item) {
    // The run being added to is kept apart: most items only lengthen it.
    if (item == last && last > first) {
      last++;
      return;
    }
    if (last > first) runs.emplace_back(first, last);
    first = item;
    last = item + 1;
  }
  void NormalizeRows(float* const* rows, const float none) const {
    for (const auto& run : runs)
      NormalizeEach(rows[0], rows[1], rows[2], run.first, run.second, none);
    NormalizeEach(rows[0], rows[1], rows[2], first, last, none);
  }

 private:
  std::vector<std::pair<size_t, size_t>> runs;  // the runs before the last
  size_t first = 0, last = 0;                   // the last run, empty before the first item
};

// std::sqrt(lengthSquared) <= bound (bound at least 0) without the root where the answer is
// clear: only squares within a hair of bound's square are rooted, so that the answer is always
// the rooted one.
bool RootAtMost(const double lengthSquared, const double bound) {
  const double square = bound * bound;
  if (lengthSquared <= square * (1 - 0x1p-40)) return true;
  if (lengthSquared >= square * (1 + 0x1p-40)) return false;
  return std::sqrt(lengthSquared) <= bound;
}

// Length3 != 0 without the root: a root is 0 only of 0.
bool HasLength(float x, float y, float z) { return x * x + y * y + z * z != 0; }

#if defined(__SSE2__)
// HasLength of the four items from first on, as bits 0 to 3 (the same products and sums, so the
// same answers). Files that give their normals have them for every item: whole blocks of four
// are passed over at once.
int HasLength4(const float* const* rows, const size_t first) {
  const __m128 x = _mm_loadu_ps(rows[0] + first);
  const __m128 y = _mm_loadu_ps(rows[1] + first);
  const __m128 z = _mm_loadu_ps(rows[2] + first);
  const __m128 square =
      _mm_add_ps(_mm_add_ps(_mm_mul_ps(x, x), _mm_mul_ps(y, y)), _mm_mul_ps(z, z));
  return _mm_movemask_ps(_mm_cmpneq_ps(square, _mm_setzero_ps()));
}
#endif

// True when a product's square, as a float, is neither below the smallest normal float nor
// beyond the largest, with a margin for the float sum's rounding: the float normal is then made
// unit length as it is.
inline bool InFloatRange(const double square) { return square >= 1e-37 && square <= 1e38; }

#if defined(__SSE2__)
// Lanes 2 and 3 in doubles.
__attribute__((always_inline)) inline __m128d High(const __m128 v) {
  return _mm_cvtps_pd(_mm_movehl_ps(v, v));
}

// Two corners' products n and edges a and b in doubles, as bits 0 and 1: whether the product's
// square is in the float range and the corner turns, each as SET_VERTEX_NORMAL finds it.
__attribute__((always_inline)) inline int TurnsInRange(__m128d nx, __m128d ny, __m128d nz,
                                                       __m128d ax, __m128d ay, __m128d az,
                                                       __m128d bx, __m128d by, __m128d bz) {
  const __m128d across =
      _mm_add_pd(_mm_add_pd(_mm_mul_pd(nx, nx), _mm_mul_pd(ny, ny)), _mm_mul_pd(nz, nz));
  const __m128d spans = _mm_mul_pd(
      _mm_add_pd(_mm_add_pd(_mm_mul_pd(ax, ax), _mm_mul_pd(ay, ay)), _mm_mul_pd(az, az)),
      _mm_add_pd(_mm_add_pd(_mm_mul_pd(bx, bx), _mm_mul_pd(by, by)), _mm_mul_pd(bz, bz)));
  const __m128d ok = _mm_and_pd(
      _mm_and_pd(_mm_cmpge_pd(across, _mm_set1_pd(1e-37)), _mm_cmple_pd(across, _mm_set1_pd(1e38))),
      _mm_cmpgt_pd(across, _mm_mul_pd(_mm_set1_pd(1e-12), spans)));
  return _mm_movemask_pd(ok);
}

// The normals of the three corners of a triangle whose corners have none, as SET_VERTEX_NORMAL
// makes them corner by corner (the same float products and differences, lane by lane), made
// unit length and stored at slots first to first + 2; false, and nothing stored, unless all
// three have a normal in the float range and turn (none lies straight).
bool TurningTriangle(const float* const xyz[3], const int* corner, float* const normal[3],
                     const size_t first) {
  const __m128 zero = _mm_setzero_ps();
  for (int c = 0; c < 3; c++) {
    const __m128 given = _mm_loadu_ps(normal[c] + first);  // the fourth lane is not looked at
    if (_mm_movemask_ps(_mm_cmpneq_ps(given, zero)) & 7) return false;
  }
  __m128 d1[3], d2[3];
  for (int c = 0; c < 3; c++) {
    const float* const row = xyz[c];
    const __m128 p = _mm_set_ps(0, row[corner[2]], row[corner[1]], row[corner[0]]);
    // Corner j goes to j + 1 and j + 2, round the triangle.
    const __m128 next = _mm_shuffle_ps(p, p, _MM_SHUFFLE(3, 0, 2, 1));
    const __m128 after = _mm_shuffle_ps(p, p, _MM_SHUFFLE(3, 1, 0, 2));
    d1[c] = _mm_sub_ps(next, p);
    d2[c] = _mm_sub_ps(after, p);
  }
  const __m128 n[3] = {_mm_sub_ps(_mm_mul_ps(d1[1], d2[2]), _mm_mul_ps(d1[2], d2[1])),
                       _mm_sub_ps(_mm_mul_ps(d1[2], d2[0]), _mm_mul_ps(d1[0], d2[2])),
                       _mm_sub_ps(_mm_mul_ps(d1[0], d2[1]), _mm_mul_ps(d1[1], d2[0]))};
  // In doubles, two corners at a time: lanes 0 and 1, then 2 (and the unused 3).
  const int fine = TurnsInRange(_mm_cvtps_pd(n[0]), _mm_cvtps_pd(n[1]), _mm_cvtps_pd(n[2]),
                                _mm_cvtps_pd(d1[0]), _mm_cvtps_pd(d1[1]), _mm_cvtps_pd(d1[2]),
                                _mm_cvtps_pd(d2[0]), _mm_cvtps_pd(d2[1]), _mm_cvtps_pd(d2[2])) |
                   TurnsInRange(High(n[0]), High(n[1]), High(n[2]), High(d1[0]), High(d1[1]),
                                High(d1[2]), High(d2[0]), High(d2[1]), High(d2[2]))
                       << 2;
  if ((fine & 7) != 7) return false;
  // Unit length here, as NormalizeEach makes them (the same sum, root and quotients): in the
  // float range, no square sums to 0.
  const __m128 length = _mm_sqrt_ps(_mm_add_ps(
      _mm_add_ps(_mm_mul_ps(n[0], n[0]), _mm_mul_ps(n[1], n[1])), _mm_mul_ps(n[2], n[2])));
  for (int c = 0; c < 3; c++) {
    float lanes[4];
    _mm_storeu_ps(lanes, _mm_div_ps(n[c], length));
    for (int j = 0; j < 3; j++) normal[c][first + size_t(j)] = lanes[j];
  }
  return true;
}
#endif

// The unit normal of the corner at point i0 whose neighbours are i1 and i2 (their cross product
// made unit length), stored at slot k of normal, worked out in doubles whatever the corner's
// size. False, and nothing stored, where the corner turns too little to have a direction.
bool CornerNormalInDoubles(const float* const xyz[3], const int i0, const int i1, const int i2,
                           float* const normal[3], const size_t k) {
  double d1[3], d2[3];
  for (int c = 0; c < 3; c++) {
    d1[c] = double(xyz[c][i1]) - double(xyz[c][i0]);
    d2[c] = double(xyz[c][i2]) - double(xyz[c][i0]);
  }
  const double n[3] = {d1[1] * d2[2] - d1[2] * d2[1], d1[2] * d2[0] - d1[0] * d2[2],
                       d1[0] * d2[1] - d1[1] * d2[0]};
  const double across = n[0] * n[0] + n[1] * n[1] + n[2] * n[2];
  const double spans = (d1[0] * d1[0] + d1[1] * d1[1] + d1[2] * d1[2]) *
                       (d2[0] * d2[0] + d2[1] * d2[1] + d2[2] * d2[2]);
  if (!(across > 1e-12 * spans) || !std::isfinite(across)) return false;
  const double length = std::sqrt(across);
  for (int c = 0; c < 3; c++) normal[c][k] = float(n[c] / length);
  return true;
}

// True when a face's corners span no area (a corner repeated, or all on one line): whatever
// normal it has, made up or given, points nowhere in particular. The area is measured against
// the longest edge, so that a sliver of float rounding counts as none.
bool FlatFace(const nxModelConverter& c, const int f) {
  const int order = c.faceOrder[f];
  if (order < 3) return true;
  const int* const corner = c.faceVertex.values.data() + c.faceStart[size_t(f)];
  const float* const xyz[3] = {c.pointXYZ[0].data(), c.pointXYZ[1].data(), c.pointXYZ[2].data()};
  const int first = corner[0];
  const double p0[3] = {xyz[0][first], xyz[1][first], xyz[2][first]};
  if (order == 3) {
    // The loop below for three corners, with the terms that are exactly zero left out.
    double d1[3], d2[3];
    for (int k = 0; k < 3; k++) {
      d1[k] = xyz[k][corner[1]] - p0[k];
      d2[k] = xyz[k][corner[2]] - p0[k];
    }
    const double e[3] = {d2[0] - d1[0], d2[1] - d1[1], d2[2] - d1[2]};
    const double longest = std::max(std::max(d1[0] * d1[0] + d1[1] * d1[1] + d1[2] * d1[2],
                                             e[0] * e[0] + e[1] * e[1] + e[2] * e[2]),
                                    d2[0] * d2[0] + d2[1] * d2[1] + d2[2] * d2[2]);
    const double n[3] = {d1[1] * d2[2] - d1[2] * d2[1], d1[2] * d2[0] - d1[0] * d2[2],
                         d1[0] * d2[1] - d1[1] * d2[0]};
    return RootAtMost(n[0] * n[0] + n[1] * n[1] + n[2] * n[2], 1e-6 * longest);
  }
  double n[3] = {0, 0, 0}, longest = 0, previous[3] = {0, 0, 0};
  for (int j = 1; j <= order; j++) {
    const int point = corner[j == order ? 0 : j];
    double d[3];
    for (int k = 0; k < 3; k++) d[k] = xyz[k][point] - p0[k];
    const double e[3] = {d[0] - previous[0], d[1] - previous[1], d[2] - previous[2]};
    longest = std::max(longest, e[0] * e[0] + e[1] * e[1] + e[2] * e[2]);
    n[0] += previous[1] * d[2] - previous[2] * d[1];
    n[1] += previous[2] * d[0] - previous[0] * d[2];
    n[2] += previous[0] * d[1] - previous[1] * d[0];
    for (int k = 0; k < 3; k++) previous[k] = d[k];
  }
  return RootAtMost(n[0] * n[0] + n[1] * n[1] + n[2] * n[2], 1e-6 * longest);
}

// The unit normal of face f from all its corners (Newell's sum: its area vector, sound for a
// concave face too); false, and nothing stored, for a face without area.
bool AreaNormal(const nxModelConverter& c, const int f, float normal[3]) {
  if (FlatFace(c, f)) return false;
  const int order = c.faceOrder[f];
  const int* const corner = c.faceVertex.values.data() + c.faceStart[size_t(f)];
  const float* const xyz[3] = {c.pointXYZ[0].data(), c.pointXYZ[1].data(), c.pointXYZ[2].data()};
  const int first = corner[0];
  double n[3] = {0, 0, 0}, previous[3] = {0, 0, 0};
  for (int j = 1; j <= order; j++) {
    const int point = corner[j == order ? 0 : j];
    double d[3];
    for (int k = 0; k < 3; k++) d[k] = double(xyz[k][point]) - double(xyz[k][first]);
    n[0] += previous[1] * d[2] - previous[2] * d[1];
    n[1] += previous[2] * d[0] - previous[0] * d[2];
    n[2] += previous[0] * d[1] - previous[1] * d[0];
    for (int k = 0; k < 3; k++) previous[k] = d[k];
  }
  const double length = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
  if (!(length > 0)) return false;
  for (int k = 0; k < 3; k++) normal[k] = float(n[k] / length);
  return true;
}

#if defined(__SSE2__)
// FlatFace of two triangles at once, a and b their corners, as bits 0 (a) and 1 (b): each half
// of the registers makes one triangle's products, sums and maxima in FlatFace's order, so that
// each answer is FlatFace's.
int FlatTriangles(const float* const xyz[3], const int* a, const int* b) {
  const int corner[2][3] = {{a[0], a[1], a[2]}, {b[0], b[1], b[2]}};
  auto pair = [&](int k, int j) { return _mm_set_pd(xyz[k][corner[1][j]], xyz[k][corner[0][j]]); };
  auto dot = [](const __m128d* u, const __m128d* v) {
    return _mm_add_pd(_mm_add_pd(_mm_mul_pd(u[0], v[0]), _mm_mul_pd(u[1], v[1])),
                      _mm_mul_pd(u[2], v[2]));
  };
  __m128d d1[3], d2[3], e[3];
  for (int k = 0; k < 3; k++) {
    const __m128d p0 = pair(k, 0);
    d1[k] = _mm_sub_pd(pair(k, 1), p0);
    d2[k] = _mm_sub_pd(pair(k, 2), p0);
    e[k] = _mm_sub_pd(d2[k], d1[k]);
  }
  // std::max(u, v) is v where u < v, else u: _mm_max_pd(v, u), NaN included.
  const __m128d longest = _mm_max_pd(dot(d2, d2), _mm_max_pd(dot(e, e), dot(d1, d1)));
  const __m128d n[3] = {_mm_sub_pd(_mm_mul_pd(d1[1], d2[2]), _mm_mul_pd(d1[2], d2[1])),
                        _mm_sub_pd(_mm_mul_pd(d1[2], d2[0]), _mm_mul_pd(d1[0], d2[2])),
                        _mm_sub_pd(_mm_mul_pd(d1[0], d2[1]), _mm_mul_pd(d1[1], d2[0]))};
  const __m128d area = dot(n, n);
  const __m128d bound = _mm_mul_pd(_mm_set1_pd(1e-6), longest);
  // RootAtMost's clear cases, both halves at once; a square within a hair of the bound's goes
  // to RootAtMost itself.
  const __m128d square = _mm_mul_pd(bound, bound);
  const int below =
      _mm_movemask_pd(_mm_cmple_pd(area, _mm_mul_pd(square, _mm_set1_pd(1 - 0x1p-40))));
  const int above =
      _mm_movemask_pd(_mm_cmpge_pd(area, _mm_mul_pd(square, _mm_set1_pd(1 + 0x1p-40))));
  if ((below | above) == 3) return below;
  double areas[2], bounds[2];
  _mm_storeu_pd(areas, area);
  _mm_storeu_pd(bounds, bound);
  return int(RootAtMost(areas[0], bounds[0])) | int(RootAtMost(areas[1], bounds[1])) << 1;
}
#endif

#if defined(__SSE2__)
// What `if (v < low) low = v` (less) or `if (v > high) high = v` leaves, from four lanes that
// each did so from values[0] on over their share of the values. Equal extremes are one number,
// but for the zeros: there the first zero of the values is the one the loop keeps. A first
// value NaN stays in every lane, as it stays in the loop.
float FirstExtreme(const __m128 lanes, const bool less, const float* const values) {
  float lane[4];
  _mm_storeu_ps(lane, lanes);
  float best = lane[0];
  for (int l = 1; l < 4; l++)
    if (less ? lane[l] < best : lane[l] > best) best = lane[l];
  if (best != 0) return best;
  size_t i = 0;
  while (values[i] != 0) i++;
  return values[i];
}
#endif

}  // namespace

nxModelLoadResult nxModelConverter::LoadModel(const char* name) {
  // The log is a record for people of this load alone, started afresh so that it never grows
  // from load to load, and never made durable: loads are not slowed by the disk. A log that
  // cannot be opened drops its messages; the result keeps the errors.
  // Emptied, then appended to: loads that overlap leave each other's lines whole.
  if (FILE* const emptied = fopen("morphex.log", "w")) fclose(emptied);
  logFile = fopen("morphex.log", "a");
  ClearErrors();
  INIT_PROGRAM_DATA();
  nxModelLoadResult result;
  result.ok = COMLINE(name ? name : "") == 1;
  result.message = errors;
  result.warnings = warnings;
  if (logFile) fclose(logFile);
  logFile = nullptr;
  return result;
}

nxModelLoadResult nxModelConverter::WriteModel(const char* name) {
  ClearErrors();
  outputName = name ? name : "";
  nxModelLoadResult result;
  result.ok = DATA_WRITE() == 1;
  result.message = errors;
  result.warnings = warnings;
  return result;
}

int nxModelConverter::SelectFrame(int index) {
  if (!frameSet) return 0;
  const int last = frameSet->SelectFrame(index);
  // The normals read or made for other coordinates do not fit the frame's.
  if (last >= 0) RecomputeNormals();
  return last;
}

void nxModelConverter::RecomputeNormals() {
  for (int f = 0; f < numFaces; f++) {
    for (int c = 0; c < 3; c++) {
      faceNormal[c][f] = 0;
      for (int j = 0; j < faceOrder[f]; j++) vertexNormal[c][j][f] = 0;
    }
  }
  SET_VERTEX_NORMAL();
  SET_POINT_NORMAL();
  AVE_FACE_NORMAL();
}

int nxModelConverter::COMLINE(const char* name) {
  DATA_INIT();
  inputName = name;
  outputName = "morphout.txt";
  if (!DATA_READ()) {
    Log("\nCOMLINE - Error!\n");
    Log("  Failure while reading input data.\n");
    return 0;
  }
  if (reverseNormals == 1) {
    FlipAllNormals();
    Log("\nINTERACT - Note:\n");
    Log("  Reversed node, face, and vertex normals.\n");
  }
  // The model is read; a dump that cannot be written is only a note in the log.
  if (dumpOnLoad == 1 && !DATA_WRITE()) {
    Log("\nCOMLINE - Error!\n");
    Log("  Failure while writing output data.\n");
  }
  return 1;
}

namespace {

// True when the start of a file that should be text holds zero bytes (binary data, or text in
// UTF-16, whose every other byte is zero for Latin letters) or a UTF-16 byte order mark.
bool LooksBinary(FILE* input) {
  unsigned char head[4096];
  const size_t got = fread(head, 1, sizeof head, input);
  rewind(input);
  if (got >= 2 && ((head[0] == 0xFF && head[1] == 0xFE) || (head[0] == 0xFE && head[1] == 0xFF)))
    return true;
  return memchr(head, 0, got) != nullptr;
}

}  // namespace

int nxModelConverter::DATA_READ() {
  // Frames of an earlier model must never be selected into this one.
  frameSet.reset();
  const char* type = FILE_EXTENSION(inputName.c_str());
  if (!type) {
    Log("\nDATA_READ - Error!\n");
    Log("  Could not determine the type of '%s'.\n", inputName.c_str());
    return 0;
  }
  if (debug == 1) Log("\nDATA_READ: Input file has type %s.\n", type);
  // A pipe would keep the open waiting for a writer and a device would never end.
  const std::string refusal =
      platform::InputFileProblem(inputName.c_str(), platform::kMaxWholeFileBytes);
  if (!refusal.empty()) {
    Log("\nDATA_READ - Error!\n");
    Log("  The input file '%s' %s!\n", inputName.c_str(), refusal.c_str());
    return 0;
  }
  FILE* input = fopen(inputName.c_str(), "rb");
  if (!input) {
    Log("\nDATA_READ - Error!\n");
    Log("  Could not open the input file '%s'!\n", inputName.c_str());
    return 0;
  }
  maxFaceOrder = 0;
  numBad = numComments = numDupPoints = numGroups = numObjects = numTextLines = 0;
  numNotFinite = numNotNumber = numNotFiniteResult = 0;
  ClearRead();

  const nxModelFormat* const format = nxModelFormatTable::FindReader(type);
  if (!format) {
    Log("\nDATA_READ - Error!\n");
    Log("  Unacceptable input file type.\n");
    fclose(input);
    return 0;
  }
  if (!format->ReadsBinary() && LooksBinary(input)) {
    Log("\nDATA_READ - Error!\n");
    Log("  '%s' is not a text file: it holds zero bytes (UTF-16 text is not read).\n",
        inputName.c_str());
    fclose(input);
    return 0;
  }
  // Text written by some editors begins with a byte order mark, which is no part of the first
  // line.
  if (!format->ReadsBinary()) SkipUtf8Mark(input);
  bool read = format->Read(*this, input);
  format->AfterRead(*this);
  NotFiniteSummary("DATA_READ");
  if (ferror(input)) {
    // A directory, or a disk error half way: what was read is not the file.
    Log("\nDATA_READ - Error!\n");
    Log("  Could not read the input file '%s'!\n", inputName.c_str());
    read = false;
  }
  fclose(input);
  // An animated model's points take the first frame's places, so that the normals made below
  // belong to a real shape.
  if (read && frameSet) frameSet->SelectFrame(0);

  maxFaceOrder = 0;
  for (int f = 0; f < numFaces; f++)
    maxFaceOrder = std::max(maxFaceOrder, faceStart[size_t(f) + 1] - faceStart[size_t(f)]);
  DATA_REPORT();
  if (!read || numPoints == 0) {
    Log("\nDATA_READ - Error!\n");
    if (!read) Log("  An error occurred while reading the input file.\n");
    else Log("  The input file holds no points: there is no model in it.\n");
    // Frames of a model that was not taken are never selected.
    frameSet.reset();
    return 0;
  }
  CheckIndices();
  SET_VERTEX_NORMAL();
  SET_POINT_NORMAL();
  AVE_FACE_NORMAL();
  MINMAX();
  return 1;
}

int nxModelConverter::DATA_WRITE() {
  // A write after the load has closed its log adds to that log: what the writer says is never
  // dropped.
  FILE* const opened = logFile ? nullptr : fopen("morphex.log", "a");
  if (opened) logFile = opened;
  const int written = WriteOutput();
  if (opened) {
    fclose(opened);
    logFile = nullptr;
  }
  return written;
}

namespace {

// The first value from first on of a row that is not finite; -1 when all are.
int NotFiniteAt(const float* values, const size_t count) {
  for (size_t i = 0; i < count; i++)
    if (!std::isfinite(values[i])) return int(i);
  return -1;
}

// What of the model's points, normals and texture coordinates is not a finite number, such as
// "the x of point 3"; empty when every one is finite.
std::string NotFiniteValue(const nxModel& m) {
  const char* const axis[3] = {"x", "y", "z"};
  const size_t points = size_t(m.numPoints), faces = size_t(m.numFaces);
  const size_t corners = size_t(m.faceStart[faces]);
  for (int c = 0; c < 3; c++) {
    int at = NotFiniteAt(m.pointXYZ[c].data(), points);
    if (at >= 0) return std::string("the ") + axis[c] + " of point " + std::to_string(at);
    at = NotFiniteAt(m.pointNormal[c].data(), points);
    if (at >= 0) return std::string("the normal's ") + axis[c] + " of point " + std::to_string(at);
    at = NotFiniteAt(m.faceNormal[c].data(), faces);
    if (at >= 0) return std::string("the normal's ") + axis[c] + " of face " + std::to_string(at);
    if (m.vertexNormal[c].Made()) {
      at = NotFiniteAt(m.vertexNormal[c].values.data(), corners);
      if (at >= 0) {
        const int face =
            int(std::upper_bound(m.faceStart.begin(), m.faceStart.begin() + faces + 1, at) -
                m.faceStart.begin()) -
            1;
        return std::string("the normal's ") + axis[c] + " of a corner of face " +
               std::to_string(face);
      }
    }
  }
  for (int c = 0; c < 2; c++) {
    if (!m.pointUV[c].Made()) continue;
    const size_t count = std::min(points, m.pointUV[c].size());
    for (size_t p = 0; p < count; p++)
      if (!std::isfinite(m.pointUV[c][p]))
        return std::string("a texture coordinate of point ") + std::to_string(p);
  }
  return std::string();
}

}  // namespace

int nxModelConverter::WriteOutput() {
  const char* type = FILE_EXTENSION(outputName.c_str());
  if (!type) {
    Log("\nDATA_WRITE - Error!\n");
    Log("  Could not determine the output file type.\n");
    return 0;
  }
  const nxModelFormat* const format = nxModelFormatTable::FindWriter(type);
  if (!format) {
    Log("\nDATA_WRITE - Error!\n");
    Log("  Unacceptable output file type \"%s\".\n", type);
    return 0;
  }
  // No reader takes "nan" or "inf" back as the number it was.
  const std::string notFinite = NotFiniteValue(*this);
  if (!notFinite.empty()) {
    Log("\nDATA_WRITE - Error!\n");
    Log("  The model holds a number that is not finite (%s): no file could hold it.\n",
        notFinite.c_str());
    return 0;
  }
  // Written beside the target and renamed over it: a reader finds the old file or the whole new
  // one, and two writes in one directory never interleave.
  nxAtomicFile output;
  if (!output.Open(outputName.c_str())) {
    Log("\nDATA_WRITE - Error!\n");
    Log("  Could not open the output file!\n");
    Log("  '%s': %s.\n", outputName.c_str(), output.Reason().c_str());
    return 0;
  }
  if (!format->Write(*this, output.Stream())) return 0;
  if (!output.Commit()) {
    Log("\nDATA_WRITE - Error!\n");
    Log("  Could not write the output file '%s': %s.\n", outputName.c_str(),
        output.Reason().c_str());
    return 0;
  }
  return 1;
}

void nxModelConverter::DATA_REPORT() {
  Log("\n");
  Log("NubrixSpace MORPHEX Import/Export Log\n\n");
  Log("Input file: %s\n", inputName.c_str());
  Log("Output file: %s\n", outputName.c_str());
  Log("DATA_REPORT - The input file contains:\n");
  Log("\n");
  Log("  Bad data items             %d\n", numBad);
  Log("  Text lines                 %d\n", numTextLines);
  Log("  Colors                     %d\n", numColors);
  Log("  Comments                   %d\n", numComments);
  Log("  Duplicate points           %d\n", numDupPoints);
  Log("  Faces                      %d\n", numFaces);
  Log("  Groups                     %d\n", numGroups);
  Log("  Vertices per face, maximum %d\n", maxFaceOrder);
  Log("  Line items                 %d\n", numLines);
  Log("  Points                     %d\n", numPoints);
  Log("  Objects                    %d\n", numObjects);
}

namespace {

// True when every face has corners and every corner names one of count points, as nearly every
// file gives them: then no face is looked at one by one. The faces hold their corners one after
// another, so that those from start[0] to start[faces] are all of them.
bool FacesWhole(const int* const start, const int faces, const int* const vertex, const int count) {
  bool whole = true;
  int f = 0, k = start[0];
  const int corners = start[faces];
#if defined(__SSE2__)
  // Four at a time. The indices are compared unsigned, as below: with their sign bits flipped,
  // the signed comparison the registers have gives the unsigned answer.
  const __m128i flip = _mm_set1_epi32(int(0x80000000u));
  const __m128i limit4 = _mm_xor_si128(_mm_set1_epi32(count), flip);
  __m128i good = _mm_set1_epi32(-1);
  for (; f + 4 <= faces; f += 4) {
    const __m128i first = _mm_loadu_si128(reinterpret_cast<const __m128i*>(start + f));
    const __m128i next = _mm_loadu_si128(reinterpret_cast<const __m128i*>(start + f + 1));
    good = _mm_and_si128(good, _mm_cmpgt_epi32(next, first));
  }
  for (; k + 4 <= corners; k += 4) {
    const __m128i index = _mm_loadu_si128(reinterpret_cast<const __m128i*>(vertex + k));
    good = _mm_and_si128(good, _mm_cmplt_epi32(_mm_xor_si128(index, flip), limit4));
  }
  whole = _mm_movemask_epi8(good) == 0xFFFF;
#endif
  for (; f < faces; f++) whole &= start[f] < start[f + 1];
  // A negative index is a large unsigned one: one comparison finds both kinds.
  const unsigned limit = unsigned(count);
  for (; k < corners; k++) whole &= unsigned(vertex[k]) < limit;
  return whole;
}

}  // namespace

void nxModelConverter::CheckIndices() {
  int removed = 0, empty = 0;
  const int* const vertex = faceVertex.values.data();
  const bool whole = FacesWhole(faceStart.data(), numFaces, vertex, numPoints);
  std::vector<bool> keep(whole ? 0 : size_t(numFaces), true);
  for (int f = 0; f < (whole ? 0 : numFaces); f++) {
    const int first = faceStart[size_t(f)], last = faceStart[size_t(f) + 1];
    // A face the file began but gave no corner has nothing for the writers to write.
    if (first == last) {
      keep[size_t(f)] = false;
      empty++;
      continue;
    }
    for (int k = first; k < last; k++) {
      if (vertex[k] < 0 || vertex[k] >= numPoints) {
        keep[size_t(f)] = false;
        removed++;
        break;
      }
    }
  }
  if (removed > 0 || empty > 0) KeepFaces(keep);
  int ended = 0;
  for (int i = 0; i < numLines; i++) {
    const int point = lineIndex[i];
    if (point != -1 && (point < 0 || point >= numPoints)) {
      lineIndex[i] = -1;
      lineMaterial[i] = -1;
      ended++;
    }
  }
  if (removed > 0 || empty > 0 || ended > 0) {
    Log("\nINDEX_CHECK - Warning!\n");
    Log("  Removed %d faces with a vertex outside the %d points.\n", removed, numPoints);
    if (empty > 0) Log("  Removed %d faces without vertices.\n", empty);
    Log("  Ended %d polylines at a line item naming a missing point.\n", ended);
  }
}

// The normal loops work on the rows themselves: they run over every corner of every load.
void nxModelConverter::SET_VERTEX_NORMAL() {
  int count = 0;
  const int* const vertex = faceVertex.values.data();
  const int* const start = faceStart.data();
  for (int c = 0; c < 3; c++) vertexNormal[c].Make();
  float* const normal[3] = {vertexNormal[0].values.data(), vertexNormal[1].values.data(),
                            vertexNormal[2].values.data()};
  const float* const xyz[3] = {pointXYZ[0].data(), pointXYZ[1].data(), pointXYZ[2].data()};
  // The cross products first, made unit length together afterwards.
  nxRuns made;
  // A corner without a turn takes its face's normal once the others are unit length.
  struct Straight {
    int corner;
    float normal[3];
  };
  std::vector<Straight> straight;
  std::vector<int> turned;  // the corners of the face at hand whose normals were made here
#if defined(__SSE2__)
  const size_t corners = size_t(start[numFaces]);
#endif
  bool given = true;  // a corner looked at since the last pass had its normal
  for (int f = 0; f < numFaces; f++) {
#if defined(__SSE2__)
    // A file that gives the normals gives them all: once a corner had its normal, the corners
    // are passed over four at a time to the next one without, and the faces up to its own.
    // The faces hold their corners one after another.
    if (given) {
      size_t k = size_t(start[f]);
      while (k + 4 <= corners && HasLength4(normal, k) == 0xF) k += 4;
      while (f < numFaces && size_t(start[f + 1]) <= k) f++;
      if (f == numFaces) break;
      given = false;
    }
#endif
    const int base = start[f];
    const int order = start[f + 1] - base;
#if defined(__SSE2__)
    // Nearly every face is a triangle none of whose corners has a normal yet, and turns: its
    // three corners are made at once, each as the loop below makes it.
    if (order == 3 && size_t(base) + 4 <= corners &&
        TurningTriangle(xyz, vertex + base, normal, size_t(base))) {
      count += 3;
      continue;
    }
#endif
    const size_t straightBefore = straight.size();
    turned.clear();
    for (int j = 0; j < order; j++) {
      const int k = base + j;
      if (HasLength(normal[0][k], normal[1][k], normal[2][k])) {
        given = true;
        continue;
      }
      count++;
      // Slots wrap round the face; a face of one or two corners stays within its own slots.
      const int i0 = vertex[k];
      const int i1 = vertex[base + Wrap(j + 1, order)];
      const int i2 = vertex[base + Wrap(j + 2, order)];
      const float dx1 = xyz[0][i1] - xyz[0][i0];
      const float dy1 = xyz[1][i1] - xyz[1][i0];
      const float dz1 = xyz[2][i1] - xyz[2][i0];
      const float dx2 = xyz[0][i2] - xyz[0][i0];
      const float dy2 = xyz[1][i2] - xyz[1][i0];
      const float dz2 = xyz[2][i2] - xyz[2][i0];
      normal[0][k] = dy1 * dz2 - dz1 * dy2;
      normal[1][k] = dz1 * dx2 - dx1 * dz2;
      normal[2][k] = dx1 * dy2 - dy1 * dx2;
      const double across = double(normal[0][k]) * normal[0][k] +
                            double(normal[1][k]) * normal[1][k] +
                            double(normal[2][k]) * normal[2][k];
      // A corner beside an edge of no length, or where the outline goes straight on, has no
      // direction of its own (its cross product is none, or rounding).
      bool isStraight;
      if (InFloatRange(across)) {
        made.Add(size_t(k));
        const double spans = (double(dx1) * dx1 + double(dy1) * dy1 + double(dz1) * dz1) *
                             (double(dx2) * dx2 + double(dy2) * dy2 + double(dz2) * dz2);
        isStraight = across <= 1e-12 * spans;
      } else {
        // Edges so long or so short that the product's square passes a float's range either
        // way: made in doubles, which hold any float's.
        isStraight = !CornerNormalInDoubles(xyz, i0, i1, i2, normal, size_t(k));
      }
      if (isStraight) straight.push_back(Straight{k, {0, 0, 0}});
      else if (order > 3) turned.push_back(k);
    }
    // The face's own normal is wanted only where its corners may disagree with it: a triangle's
    // corners turn as the triangle does. It is worked out once for the face, whatever its size.
    const bool anyStraight = straight.size() > straightBefore;
    if (!anyStraight && (order <= 3 || turned.empty())) continue;
    float area[3];
    const bool has = AreaNormal(*this, f, area);
    // Such a corner takes its face's normal, so that it turns neither the face's normal nor its
    // point's away from the face; a face without area keeps the made-up one.
    for (size_t s = straightBefore; s < straight.size(); s++)
      for (int c = 0; c < 3; c++) straight[s].normal[c] = has ? area[c] : kUnitDiagonal;
    if (!has || order <= 3) continue;
    // Beside a reflex corner the triangle of the next two turns the other way round: its normal
    // is turned back to the face's side (exactly: the sign alone changes).
    for (const int k : turned) {
      const double along = double(normal[0][k]) * area[0] + double(normal[1][k]) * area[1] +
                           double(normal[2][k]) * area[2];
      if (along < 0)
        for (int c = 0; c < 3; c++) normal[c][k] = -normal[c][k];
    }
  }
  made.NormalizeRows(normal, kUnitDiagonal);
  for (const Straight& corner : straight)
    for (int c = 0; c < 3; c++) normal[c][corner.corner] = corner.normal[c];
  if (count > 0) Log("\nSET_VERTEX_NORMAL: Recomputed %d face vertex normals.\n", count);
}

void nxModelConverter::SET_POINT_NORMAL() {
  for (int c = 0; c < 3; c++) vertexNormal[c].Make();
  for (int c = 0; c < 3; c++)
    std::fill(pointNormal[c].begin(), pointNormal[c].begin() + numPoints, 0.0f);
  const int* const vertex = faceVertex.values.data();
  const int* const start = faceStart.data();
  float* const sum[3] = {pointNormal[0].data(), pointNormal[1].data(), pointNormal[2].data()};
  // A face without area is left out: its normal would turn its corners' normals at random.
  // Faces are added in order, whatever is tested together. The rows are named one by one: the
  // loop over them is not unrolled by itself.
  float* const sumX = sum[0];
  float* const sumY = sum[1];
  float* const sumZ = sum[2];
  const float* const normalX = vertexNormal[0].values.data();
  const float* const normalY = vertexNormal[1].values.data();
  const float* const normalZ = vertexNormal[2].values.data();
  auto addCorner = [=](const int k) {
    const int point = vertex[k];
    sumX[point] += normalX[k];
    sumY[point] += normalY[k];
    sumZ[point] += normalZ[k];
  };
  auto add = [=](const int f) {
    for (int k = start[f]; k < start[f + 1]; k++) addCorner(k);
  };
#if defined(__SSE2__)
  const float* const xyz[3] = {pointXYZ[0].data(), pointXYZ[1].data(), pointXYZ[2].data()};
#endif
  for (int f = 0; f < numFaces;) {
#if defined(__SSE2__)
    // Nearly every face is a triangle: two are measured at once.
    if (f + 1 < numFaces && start[f + 1] - start[f] == 3 && start[f + 2] - start[f + 1] == 3) {
      const int flat = FlatTriangles(xyz, vertex + start[f], vertex + start[f + 1]);
      for (int t = 0; t < 2; t++) {
        if (flat >> t & 1) continue;
        const int k = start[f + t];
        addCorner(k);
        addCorner(k + 1);
        addCorner(k + 2);
      }
      f += 2;
      continue;
    }
#endif
    if (!FlatFace(*this, f)) add(f);
    f++;
  }
  // A point on no face with area gets (1, 1, 1) made unit length.
  NormalizeEach(sum[0], sum[1], sum[2], 0, size_t(numPoints), 1 / float(std::sqrt(3.0f)));
}

void nxModelConverter::AVE_FACE_NORMAL() {
  for (int c = 0; c < 3; c++) vertexNormal[c].Make();
  int count = 0;
  float* const normal[3] = {faceNormal[0].data(), faceNormal[1].data(), faceNormal[2].data()};
  const float* const cornerX = vertexNormal[0].values.data();
  const float* const cornerY = vertexNormal[1].values.data();
  const float* const cornerZ = vertexNormal[2].values.data();
  const int* const start = faceStart.data();
  nxRuns made;
  bool given = true;  // the last face had its normal
  for (int f = 0; f < numFaces; f++) {
#if defined(__SSE2__)
    // After a face that had its normal, faces are passed over four at a time to the next one
    // without.
    if (given) {
      while (f + 4 <= numFaces && HasLength4(normal, size_t(f)) == 0xF) f += 4;
      if (f == numFaces) break;
    }
#endif
    given = HasLength(normal[0][f], normal[1][f], normal[2][f]);
    if (given) continue;
    count++;
    float x = 0, y = 0, z = 0;
    for (int k = start[f]; k < start[f + 1]; k++) {
      x += cornerX[k];
      y += cornerY[k];
      z += cornerZ[k];
    }
    normal[0][f] = x;
    normal[1][f] = y;
    normal[2][f] = z;
    made.Add(size_t(f));
  }
  made.NormalizeRows(normal, kUnitDiagonal);
  if (count > 0) {
    Log("\nAVE_FACE_NORMAL: Recomputed %d face normals\n", count);
    Log("  by averaging face vertex normals.\n");
  }
}

void nxModelConverter::MINMAX() {
  // A model without points has the range 0 everywhere rather than an average of 0 / 0.
  float low[3] = {0, 0, 0}, high[3] = {0, 0, 0}, sum[3] = {0, 0, 0};
  if (numPoints > 0) {
    const size_t count = size_t(numPoints);
    const float* const xyz[3] = {pointXYZ[0].data(), pointXYZ[1].data(), pointXYZ[2].data()};
    for (int c = 0; c < 3; c++) low[c] = high[c] = sum[c] = xyz[c][0];
    size_t i = 1;
#if defined(__SSE2__)
    // Each sum is still added up point after point: the order decides the average. The
    // extremes are kept four points at a time, each of four lanes as the loop below keeps them
    // from the first point on, and then taken together.
    if (count >= 5) {
      struct Axis {
        __m128 low, high;
        float sum;
      };
      Axis x = {_mm_set1_ps(low[0]), _mm_set1_ps(high[0]), sum[0]};
      Axis y = {_mm_set1_ps(low[1]), _mm_set1_ps(high[1]), sum[1]};
      Axis z = {_mm_set1_ps(low[2]), _mm_set1_ps(high[2]), sum[2]};
      // Each axis named apart, so that all of them stay in registers.
      auto step = [](Axis& axis, const float* const v) {
        const __m128 v4 = _mm_loadu_ps(v);
        axis.low = _mm_min_ps(v4, axis.low);    // v < low ? v : low
        axis.high = _mm_max_ps(v4, axis.high);  // v > high ? v : high
        axis.sum += v[0];
        axis.sum += v[1];
        axis.sum += v[2];
        axis.sum += v[3];
      };
      for (; i + 4 <= count; i += 4) {
        step(x, xyz[0] + i);
        step(y, xyz[1] + i);
        step(z, xyz[2] + i);
      }
      const Axis* const axes[3] = {&x, &y, &z};
      for (int c = 0; c < 3; c++) {
        low[c] = FirstExtreme(axes[c]->low, true, xyz[c]);
        high[c] = FirstExtreme(axes[c]->high, false, xyz[c]);
        sum[c] = axes[c]->sum;
      }
    }
#endif
    // The three axes side by side: each sum is still added up point after point, and the three
    // additions, each waiting on the one before, are made at once.
    for (; i < count; i++) {
      for (int c = 0; c < 3; c++) {
        const float v = xyz[c][i];
        if (v < low[c]) low[c] = v;
        if (v > high[c]) high[c] = v;
        sum[c] += v;
      }
    }
  }
  Log("\nMINMAX - Data range:\n");
  Log("\n");
  Log("   Minimum   Average   Maximum  Range\n");
  Log("\n");
  // Each line as "X  %f %f %f %f" writes it; the digits are made without printf, which takes
  // longer than a small model's whole load.
  static const char kAxes[3] = {'X', 'Y', 'Z'};
  for (int c = 0; c < 3; c++) {
    const float average = numPoints > 0 ? sum[c] / float(numPoints) : 0.0f;
    const double values[4] = {double(low[c]), double(average), double(high[c]),
                              double(high[c] - low[c])};
    char line[4 * 64 + 8];
    char* at = line;
    *at++ = kAxes[c];
    *at++ = ' ';
    for (const double value : values) {
      *at++ = ' ';
      at = std::to_chars(at, line + sizeof line, value, std::chars_format::fixed, 6).ptr;
    }
    *at++ = '\n';
    *at = 0;
    Log("%s", line);
  }
}
