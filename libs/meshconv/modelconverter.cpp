#include "meshconv/modelconverter.h"

#include <algorithm>
#include <cstdint>
#include <cstdarg>
#include <cstring>

#include "meshconv/textscan.h"
#include "util/byteorder.h"
#include "util/cfgfile.h"

namespace {

const float kDefaultRGB[3] = {0.299f, 0.587f, 0.114f};

}  // namespace

nxModelConverter::nxModelConverter()
    : logFile(nullptr),
      debug(0),
      pointRGB{nxItemValues<float>(kDefaultRGB[0]), nxItemValues<float>(kDefaultRGB[1]),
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
                nxCornerValues<float>(faceStart, kDefaultRGB[2])},
      frameSet(nullptr) {
  reverseNormals = 0;
  byteSwap = 0;
  dumpOnLoad = 0;
  numBad = numComments = numDupPoints = numGroups = numObjects = numTextures = numTextLines = 0;
  maxFaceOrder = 0;
  ClearModel();
  objectName[0] = 0;
  materialName[0] = 0;
  tempName[0] = 0;
  for (int t = 0; t < kMaxTextures; t++) textureName[t][0] = 0;
  for (int r = 0; r < 4; r++)
    for (int c = 0; c < 4; c++) transform[r][c] = r == c ? 1.0f : 0.0f;
  for (int c = 0; c < 3; c++) origin[c] = pivot[c] = 0;
}

nxModelConverter::~nxModelConverter() { delete frameSet; }

int nxModelConverter::SelectFrame(int index) {
  if (!frameSet) return 0;
  const int last = frameSet->SelectFrame(index);
  // The normals read or made for other coordinates do not fit the frame's.
  if (last >= 0) RecomputeNormals();
  return last;
}

bool nxModelConverter::HasConverterSection(const nxConfigFile* config) {
  return config && config->SectionExists("converter");
}

void nxModelConverter::INIT_PROGRAM_DATA() {
  debug = 0;
  byteSwap = LittleEndianLong(0x12345678) != 0x12345678 ? 1 : 0;
  ClearModel();
}

void nxModelConverter::ClearModel() {
  for (int c = 0; c < 3; c++) {
    pointXYZ[c].clear();
    pointNormal[c].clear();
    pointRGB[c].Clear();
    faceNormal[c].clear();
    normalList[c].clear();
    materialRGB[c].clear();
  }
  for (int c = 0; c < 2; c++) pointUV[c].Clear();
  faceStart.assign(1, 0);
  ResizeCorners(0);
  faceFlags.Clear();
  faceObject.Clear();
  faceSmooth.Clear();
  lineIndex.clear();
  lineMaterial.clear();
  numColors = numPoints = numFaces = numLines = 0;
}

void nxModelConverter::DATA_INIT() {
  ClearModel();
  for (int t = 0; t < kMaxTextures; t++) strcpy(textureName[t], "null");
  for (int r = 0; r < 4; r++)
    for (int c = 0; c < 4; c++) transform[r][c] = r == c ? 1.0f : 0.0f;
  numTextures = 0;
  strcpy(objectName, "MORPHEX");
  for (int c = 0; c < 3; c++) origin[c] = pivot[c] = 0;
  if (debug == 1) Log("\nDATA_INIT: Graphics data initialized.\n");
}

void nxModelConverter::SetPointCount(const int count) {
  const size_t n = size_t(count);
  for (int c = 0; c < 3; c++) {
    pointXYZ[c].resize(n, 0.0f);
    pointNormal[c].resize(n, 0.0f);
    pointRGB[c].Resize(n, kDefaultRGB[c]);
  }
  for (int c = 0; c < 2; c++) pointUV[c].Resize(n, 0.0f);
  numPoints = count;
}

int nxModelConverter::AddPoint(const float x, const float y, const float z) {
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

void nxModelConverter::ResizeCorners(const size_t count) {
  faceVertex.Resize(count);
  faceVertexMaterial.Resize(count);
  for (int c = 0; c < 3; c++) {
    vertexNormal[c].Resize(count);
    vertexRGB[c].Resize(count);
  }
}

int nxModelConverter::BeginFace() {
  const int f = numFaces++;
  faceStart.push_back(faceStart.back());
  faceFlags.PushBack(6);
  faceObject.PushBack(-1);
  faceSmooth.PushBack(1);
  for (int c = 0; c < 3; c++) faceNormal[c].push_back(0.0f);
  return f;
}

void nxModelConverter::AddCorner(const int point) {
  faceStart.back()++;
  faceVertex.Add(point);
  faceVertexMaterial.Add(0);
  for (int c = 0; c < 3; c++) {
    vertexNormal[c].Add(0.0f);
    vertexRGB[c].Add(kDefaultRGB[c]);
  }
}

void nxModelConverter::Reserve(const size_t points, const size_t faces, const size_t corners) {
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

int nxModelConverter::AddFace(const int* points, const int order) {
  const int f = BeginFace();
  for (int j = 0; j < order; j++) AddCorner(points[j]);
  return f;
}

void nxModelConverter::KeepFaces(const std::vector<bool>& keep) {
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
      if (faceVertexMaterial.Made())
        faceVertexMaterial.values[corner] = faceVertexMaterial.values[k];
      for (int c = 0; c < 3; c++) {
        if (vertexNormal[c].Made()) vertexNormal[c].values[corner] = vertexNormal[c].values[k];
        if (vertexRGB[c].Made()) vertexRGB[c].values[corner] = vertexRGB[c].values[k];
      }
    }
    const size_t to = size_t(kept);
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

bool nxModelConverter::FitIndex(const int64_t value, const char* reader, int* index) {
  if (value >= INT32_MIN && value <= INT32_MAX) {
    *index = int(value);
    return true;
  }
  Log("\n%s - Error!\n", reader);
  Log("  The index %lld on line %d is out of range.\n", (long long)value, numTextLines);
  return false;
}

void nxModelConverter::Log(const char* format, ...) {
  if (!logFile) return;
  va_list args;
  va_start(args, format);
  vfprintf(logFile, format, args);
  va_end(args);
}

bool nxModelConverter::ReadLine(FILE* input) {
  int c = getc_unlocked(input);
  if (c == EOF) return false;
  numTextLines++;
  inputLine.clear();
  for (; c != EOF && c != '\n' && c != '\r'; c = getc_unlocked(input)) inputLine.push_back(char(c));
  if (c == '\r') {
    const int next = getc_unlocked(input);
    if (next != '\n' && next != EOF) ungetc(next, input);
  }
  return true;
}

const char* nxModelConverter::NextDataLine(FILE* const input) {
  while (ReadLine(input)) {
    const char* const p = nxmeshtext::SkipSpace(inputLine.c_str());
    if (!*p) continue;
    if (*p != '#' && *p != '$') return p;
    numComments++;
  }
  return nullptr;
}

bool nxModelConverter::ColorsGiven() const {
  for (int c = 0; c < 3; c++)
    if (pointRGB[c].Made() || vertexRGB[c].Made()) return true;
  return false;
}

void nxModelConverter::FlipAllNormals() {
  for (int c = 0; c < 3; c++) {
    for (int i = 0; i < numPoints; i++) pointNormal[c][i] = -pointNormal[c][i];
    for (int f = 0; f < numFaces; f++) {
      faceNormal[c][f] = -faceNormal[c][f];
      for (int j = 0; j < faceOrder[f]; j++) vertexNormal[c][j][f] = -vertexNormal[c][j][f];
    }
  }
}

int nxModelConverter::COMPARE_NO_CASE(const char* a, const char* b) {
  while (*a && *b) {
    const char ca = (*a >= 'a' && *a <= 'z') ? char(*a - 'a' + 'A') : *a;
    const char cb = (*b >= 'a' && *b <= 'z') ? char(*b - 'a' + 'A') : *b;
    if (ca != cb) return 0;
    a++;
    b++;
  }
  for (const char* rest = *a ? a : b; *rest; rest++)
    if (*rest != ' ') return 0;
  return 1;
}

const char* nxModelConverter::FILE_EXTENSION(const char* name) {
  const char* dot = name ? strrchr(name, '.') : nullptr;
  return dot ? dot + 1 : nullptr;
}

int nxModelConverter::FIND_POINT(const nxRow<float>* rows, int n, int count, const float* value) {
  if (n <= 0) return -1;
  for (int i = 0; i < count; i++) {
    int c = 0;
    while (c < n && rows[c][size_t(i)] == value[c]) c++;
    if (c == n) return i;
  }
  return -1;
}

int nxModelConverter::INT_MAX_OF(int n, const int* values) {
  if (n <= 0) return 0;
  return *std::max_element(values, values + n);
}

int nxModelConverter::BLANK_AROUND_CHAR(int* position, int* length, char* line, int capacity) {
  const int pos = *position;
  const int len = *length;
  if (pos < 0 || pos >= len || pos > capacity - 1 || len + 2 > capacity - 1) return 0;
  memmove(line + pos + 3, line + pos + 1, size_t(len - pos));  // the zero moves as well
  line[pos + 1] = line[pos];
  line[pos] = ' ';
  line[pos + 2] = ' ';
  *position = pos + 1;
  *length = len + 2;
  return 1;
}

int nxModelConverter::FindOrAddPoint(const float* xyz, bool* duplicate) {
  *duplicate = false;
  if (numPoints < 1000) {
    const int found = FIND_POINT(pointXYZ, 3, numPoints, xyz);
    if (found >= 0) {
      *duplicate = true;
      return found;
    }
  }
  return AddPoint(xyz[0], xyz[1], xyz[2]);
}

void nxModelConverter::AddLineItem(int index, int material) {
  lineIndex.push_back(index);
  lineMaterial.push_back(material);
  numLines++;
}
