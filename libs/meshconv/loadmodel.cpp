// The load pipeline: read, report, check, complete the normals, log the range, write the dump.
#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <utility>
#include <vector>

#if defined(__SSE2__)
#include <xmmintrin.h>
#endif

#include "meshconv/modelconverter.h"
#include "meshconv/modelformat.h"
#include "meshconv/wholefile.h"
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
    if (!runs.empty() && runs.back().second == item) runs.back().second++;
    else runs.emplace_back(item, item + 1);
  }
  void NormalizeRows(float* const* rows, const float none) const {
    for (const auto& run : runs)
      NormalizeEach(rows[0], rows[1], rows[2], run.first, run.second, none);
  }

 private:
  std::vector<std::pair<size_t, size_t>> runs;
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

}  // namespace

nxModelLoadResult nxModelConverter::LoadModel(const char* name) {
  // The log is a record for people, appended to and never made durable: loads are not slowed
  // by the disk. A log that cannot be opened drops its messages; the result keeps the errors.
  logFile = fopen("morphex.log", "a");
  ClearErrors();
  INIT_PROGRAM_DATA();
  nxModelLoadResult result;
  result.ok = COMLINE(name ? name : "") == 1;
  result.message = errors;
  if (logFile) fclose(logFile);
  logFile = nullptr;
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
  FILE* input = fopen(inputName.c_str(), "rb");
  if (!input) {
    Log("\nDATA_READ - Error!\n");
    Log("  Could not open the input file '%s'!\n", inputName.c_str());
    return 0;
  }
  maxFaceOrder = 0;
  numBad = numComments = numDupPoints = numGroups = numObjects = numTextLines = 0;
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
  int result = format->Read(*this, input);
  format->AfterRead(*this);
  if (ferror(input)) {
    // A directory, or a disk error half way: what was read is not the file.
    Log("\nDATA_READ - Error!\n");
    Log("  Could not read the input file '%s'!\n", inputName.c_str());
    result = 0;
  }
  fclose(input);
  // An animated model's points take the first frame's places, so that the normals made below
  // belong to a real shape.
  if (result && frameSet) frameSet->SelectFrame(0);

  maxFaceOrder = 0;
  for (int f = 0; f < numFaces; f++) maxFaceOrder = std::max(maxFaceOrder, int(faceOrder[f]));
  DATA_REPORT();
  if (!result || numPoints == 0) {
    Log("\nDATA_READ - Error!\n");
    if (!result) Log("  An error occurred while reading the input file.\n");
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
  // Written beside the target and renamed over it: a reader finds the old file or the whole new
  // one, and two writes in one directory never interleave.
  nxAtomicFile output;
  if (!output.Open(outputName.c_str())) {
    Log("\nDATA_WRITE - Error!\n");
    Log("  Could not open the output file!\n");
    return 0;
  }
  if (!format->Write(*this, output.Stream())) return 0;
  if (!output.Commit()) {
    Log("\nDATA_WRITE - Error!\n");
    Log("  Could not write the output file '%s': %s.\n", outputName.c_str(),
        strerror(output.Error()));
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

void nxModelConverter::CheckIndices() {
  std::vector<bool> keep(size_t(numFaces), true);
  int removed = 0, empty = 0;
  const int* const vertex = faceVertex.values.data();
  for (int f = 0; f < numFaces; f++) {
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
  for (int c = 0; c < 3; c++) vertexNormal[c].Make();
  float* const normal[3] = {vertexNormal[0].values.data(), vertexNormal[1].values.data(),
                            vertexNormal[2].values.data()};
  const float* const xyz[3] = {pointXYZ[0].data(), pointXYZ[1].data(), pointXYZ[2].data()};
  // The cross products first, made unit length together afterwards.
  nxRuns made;
  for (int f = 0; f < numFaces; f++) {
    const int base = faceStart[size_t(f)];
    const int order = faceStart[size_t(f) + 1] - base;
    for (int j = 0; j < order; j++) {
      const int k = base + j;
      if (HasLength(normal[0][k], normal[1][k], normal[2][k])) continue;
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
      made.Add(size_t(k));
    }
  }
  made.NormalizeRows(normal, kUnitDiagonal);
  if (count > 0) Log("\nSET_VERTEX_NORMAL: Recomputed %d face vertex normals.\n", count);
}

void nxModelConverter::SET_POINT_NORMAL() {
  for (int c = 0; c < 3; c++) vertexNormal[c].Make();
  for (int c = 0; c < 3; c++)
    std::fill(pointNormal[c].begin(), pointNormal[c].begin() + numPoints, 0.0f);
  const int* const vertex = faceVertex.values.data();
  float* const sum[3] = {pointNormal[0].data(), pointNormal[1].data(), pointNormal[2].data()};
  // A face without area is left out: its normal would turn its corners' normals at random.
  for (int f = 0; f < numFaces; f++) {
    if (FlatFace(*this, f)) continue;
    for (int k = faceStart[size_t(f)]; k < faceStart[size_t(f) + 1]; k++)
      for (int c = 0; c < 3; c++) sum[c][vertex[k]] += vertexNormal[c].values[size_t(k)];
  }
  // A point on no face with area gets (1, 1, 1) made unit length.
  NormalizeEach(sum[0], sum[1], sum[2], 0, size_t(numPoints), 1 / float(std::sqrt(3.0f)));
}

void nxModelConverter::AVE_FACE_NORMAL() {
  for (int c = 0; c < 3; c++) vertexNormal[c].Make();
  int count = 0;
  float* const normal[3] = {faceNormal[0].data(), faceNormal[1].data(), faceNormal[2].data()};
  nxRuns made;
  for (int f = 0; f < numFaces; f++) {
    if (HasLength(normal[0][f], normal[1][f], normal[2][f])) continue;
    count++;
    float sum[3] = {0, 0, 0};
    for (int k = faceStart[size_t(f)]; k < faceStart[size_t(f) + 1]; k++)
      for (int c = 0; c < 3; c++) sum[c] += vertexNormal[c].values[size_t(k)];
    for (int c = 0; c < 3; c++) normal[c][f] = sum[c];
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
    const float* const xyz[3] = {pointXYZ[0].data(), pointXYZ[1].data(), pointXYZ[2].data()};
    for (int c = 0; c < 3; c++) low[c] = high[c] = sum[c] = xyz[c][0];
    // The three axes side by side: each sum is still added up point after point, and the three
    // additions, each waiting on the one before, are made at once.
    for (int i = 1; i < numPoints; i++) {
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
