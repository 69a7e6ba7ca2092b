#include "meshconv/modelconverter.h"

#include <algorithm>
#include <cstdint>
#include <cstdarg>
#include <cstring>

#include "meshconv/textscan.h"
#include "util/byteorder.h"
#include "util/cfgfile.h"

nxModelConverter::nxModelConverter() {
  logFile = nullptr;
  debug = 0;
  reverseNormals = 0;
  byteSwap = 0;
  dumpOnLoad = 0;
  numBad = numComments = numDupPoints = numGroups = numObjects = numTextLines = 0;
  tempName[0] = 0;
}

nxModelConverter::~nxModelConverter() {}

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
  ClearRead();
}

void nxModelConverter::ClearRead() {
  ClearModel();
  for (auto& list : normalList) list.clear();
}

void nxModelConverter::DATA_INIT() {
  ClearRead();
  for (int t = 0; t < kMaxTextures; t++) strcpy(textureName[t], "null");
  for (int r = 0; r < 4; r++)
    for (int c = 0; c < 4; c++) transform[r][c] = r == c ? 1.0f : 0.0f;
  numTextures = 0;
  strcpy(objectName, "MORPHEX");
  for (int c = 0; c < 3; c++) origin[c] = pivot[c] = 0;
  if (debug == 1) Log("\nDATA_INIT: Graphics data initialized.\n");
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
