#include "meshconv/modelconverter.h"

#include <algorithm>
#include <cstdarg>
#include <cstring>

#include "meshconv/textscan.h"
#include "util/atomicfile.h"
#include "util/byteorder.h"
#include "util/cfgfile.h"

namespace {

const float kDefaultRGB[3] = {0.299f, 0.587f, 0.114f};

template <typename T, size_t N>
void Fill(T (&array)[N], T value) {
  std::fill(array, array + N, value);
}

}  // namespace

nxModelConverter::nxModelConverter() : logFile(nullptr), debug(0), frameSet(nullptr) {
  reverseNormals = 0;
  byteSwap = 0;
  // The arrays wait for DATA_INIT; the counts already say "no model".
  numBad = numColors = numComments = numPoints = numDupPoints = numFaces = 0;
  numGroups = numLines = numObjects = numTextures = numTextLines = 0;
  maxFaceOrder = 0;
  objectName[0] = 0;
}

nxModelConverter::~nxModelConverter() { delete frameSet; }

int nxModelConverter::SelectFrame(int index) { return frameSet ? frameSet->SelectFrame(index) : 0; }

bool nxModelConverter::HasConverterSection(const nxConfigFile* config) {
  return config && config->SectionExists("converter");
}

void nxModelConverter::INIT_PROGRAM_DATA() {
  debug = 0;
  byteSwap = LittleEndianLong(0x12345678) != 0x12345678 ? 1 : 0;
  numColors = numPoints = numFaces = numLines = 0;
}

void nxModelConverter::DATA_INIT() {
  for (int c = 0; c < 3; c++) {
    Fill(pointXYZ[c], 0.0f);
    Fill(pointNormal[c], 0.0f);
    Fill(pointRGB[c], kDefaultRGB[c]);
    Fill(faceNormal[c], 0.0f);
    Fill(normalList[c], 0.0f);
    Fill(materialRGB[c], kDefaultRGB[c]);
    for (int j = 0; j < MAX_ORDER; j++) {
      Fill(vertexNormal[c][j], 0.0f);
      Fill(vertexRGB[c][j], kDefaultRGB[c]);
    }
  }
  for (int c = 0; c < 2; c++) Fill(pointUV[c], 0.0f);
  for (int j = 0; j < MAX_ORDER; j++) {
    Fill(faceVertex[j], 0);
    Fill(faceVertexMaterial[j], 0);
  }
  Fill(faceFlags, 6);
  Fill(faceObject, -1);
  Fill(faceOrder, 0);
  Fill(faceSmooth, 1);
  Fill(lineIndex, -1);
  Fill(lineMaterial, 0);
  for (int t = 0; t < MAX_TEXTURES; t++) strcpy(textureName[t], "null");
  for (int r = 0; r < 4; r++)
    for (int c = 0; c < 4; c++) transform[r][c] = r == c ? 1.0f : 0.0f;
  numColors = numPoints = numFaces = numLines = numTextures = 0;
  strcpy(objectName, "MORPHEX");
  for (int c = 0; c < 3; c++) origin[c] = pivot[c] = 0;
  if (debug == 1) Log("\nDATA_INIT: Graphics data initialized.\n");
}

void nxModelConverter::Log(const char* format, ...) {
  if (!logFile) return;
  va_list args;
  va_start(args, format);
  vfprintf(logFile, format, args);
  va_end(args);
}

bool nxModelConverter::READ_LINE(FILE* input) {
  int c = getc_unlocked(input);
  if (c == EOF) return false;
  numTextLines++;
  int length = 0;
  bool cut = false;
  // The whole line is consumed, however long: its rest never reads as a line of its own.
  for (; c != EOF && c != '\n'; c = getc_unlocked(input)) {
    if (length < LINE_SIZE - 1) {
      inputLine[length++] = char(c);
    } else {
      cut = true;
    }
  }
  if (length > 0 && inputLine[length - 1] == '\r') length--;
  inputLine[length] = 0;
  if (cut) {
    numBad++;
    Log("\nREAD_LINE - Warning!\n");
    Log("  Text line %d is longer than %d characters; the rest was skipped.\n", numTextLines,
        LINE_SIZE - 1);
  }
  return true;
}

const char* nxModelConverter::NextDataLine(FILE* const input) {
  while (READ_LINE(input)) {
    const char* const p = nxmeshtext::SkipSpace(inputLine);
    if (!*p) continue;
    if (*p != '#' && *p != '$') return p;
    numComments++;
  }
  return nullptr;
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

int nxModelConverter::FIND_POINT(const float* rows, int rowLength, int n, int count,
                                 const float* value) {
  if (n <= 0) return -1;
  for (int i = 0; i < count; i++) {
    int c = 0;
    while (c < n && rows[c * rowLength + i] == value[c]) c++;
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

int nxModelConverter::ADD_POINT(const float* xyz, bool* duplicate) {
  *duplicate = false;
  if (numPoints < 1000) {
    const int found = FIND_POINT(&pointXYZ[0][0], MAX_POINTS, 3, numPoints, xyz);
    if (found >= 0) {
      *duplicate = true;
      return found;
    }
  }
  if (numPoints < MAX_POINTS)
    for (int c = 0; c < 3; c++) pointXYZ[c][numPoints] = xyz[c];
  return numPoints++;
}

void nxModelConverter::ADD_LINE_ITEM(int index, int material) {
  if (numLines < MAX_LINES) {
    lineIndex[numLines] = index;
    lineMaterial[numLines] = material;
  }
  numLines++;
}
