// The mesh format converter: one object that reads a model file of a foreign format into arrays
// that grow with the model, checks and completes the mesh and keeps a log of everything it did.
//
// The world-file reader's template builders use it like this: new converter, LoadModel, read
// numPoints / pointXYZ / pointUV / numFaces / faceVertex slots 0 to 2, call SelectFrame(0),
// SelectFrame(1) ... while the returned last index is at least the index asked for (reading
// objectName after each), then delete the converter.
#ifndef NX_MESHCONV_MODELCONVERTER_H
#define NX_MESHCONV_MODELCONVERTER_H

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "meshconv/modelrows.h"

class nxConfigFile;
class nxModelConverter;

// The animation frames of a model; a frame made current replaces the owner's point coordinates
// and object name.
class nxModelFrameSet {
 public:
  explicit nxModelFrameSet(nxModelConverter* owner) : owner(owner) {}
  virtual ~nxModelFrameSet() {}
  // Number of frames minus 1 (-1 for a set without frames).
  virtual int LastFrameIndex() const = 0;
  // Makes frame index current (an index out of range selects frame 0); returns LastFrameIndex.
  virtual int SelectFrame(int index) = 0;

  nxModelConverter* owner;  // not owned
};

// Values kept for each corner of each face, face after face: values[j][f] is corner j of face f
// (j below the face's order). Faces and their corners are added through the converter only.
// Every corner holds the fill value until one is set: the values are made at the first access
// that may change them, so that a model whose file gives none keeps no memory for them.
template <typename T>
class nxCornerValues {
 public:
  // A lazy set makes its values when first changed; the others are made as corners come.
  nxCornerValues(const nxRow<int>& start, T fill, bool lazy = true)
      : start(start), fill(fill), lazy(lazy), made(!lazy) {}
  nxCornerValues(const nxCornerValues&) = delete;
  nxCornerValues& operator=(const nxCornerValues&) = delete;

  class Slot {
   public:
    Slot(T* values, const int* start, int slot) : values(values), start(start), slot(slot) {}
    T& operator[](int face) const { return values[start[face] + slot]; }

   private:
    T* values;
    const int* start;
    int slot;
  };
  class ConstSlot {
   public:
    ConstSlot(const T* values, const T* fill, const int* start, int slot)
        : values(values), fill(fill), start(start), slot(slot) {}
    const T& operator[](int face) const { return values ? values[start[face] + slot] : *fill; }

   private:
    const T* values;  // null while every corner holds *fill
    const T* fill;
    const int* start;
    int slot;
  };
  Slot operator[](int slot) {
    Make();
    return Slot(values.data(), start.data(), slot);
  }
  ConstSlot operator[](int slot) const {
    return ConstSlot(made ? values.data() : nullptr, &fill, start.data(), slot);
  }

  // The converter's bookkeeping as corners are added, kept or dropped.
  void Make() {
    if (made) return;
    values.reserve(room);
    values.assign(size_t(start.back()), fill);
    made = true;
  }
  bool Made() const { return made; }
  void Add(const T& value) {
    if (made) values.push_back(value);
  }
  void Resize(size_t count) {
    if (count == 0 && lazy) {
      values.clear();
      made = false;
    } else if (made) {
      values.resize(count, fill);
    }
  }
  void Reserve(size_t count) {
    room = count;
    if (made) values.reserve(count);
  }

  nxRow<T> values;  // corner after corner, as the faces' starts give them, once made

 private:
  const nxRow<int>& start;
  const T fill;
  const bool lazy;
  bool made;
  size_t room = 0;  // corners to make room for when the values are made
};

// A row of values, one an item (point or face), each the fill value until one is set: like the
// corner values, the row is made at the first access that may change it.
template <typename T>
class nxItemValues {
 public:
  explicit nxItemValues(T fill) : fill(fill) {}
  nxItemValues(const nxItemValues&) = delete;
  nxItemValues& operator=(const nxItemValues&) = delete;

  T& operator[](size_t item) {
    Make();
    return values[item];
  }
  const T& operator[](size_t item) const { return made ? values[item] : fill; }
  size_t size() const { return count; }
  bool Made() const { return made; }
  void Make() {
    if (made) return;
    values.reserve(room > count ? room : count);
    values.assign(count, fill);
    made = true;
  }
  void Clear() {
    values.clear();
    count = 0;
    made = false;
  }
  void PushBack(const T& value) {
    if (!made && value != fill) Make();
    if (made) values.push_back(value);
    count++;
  }
  void Resize(size_t n, const T& value) {
    if (!made && value != fill && n > count) Make();
    if (made) values.resize(n, value);
    count = n;
  }
  void Resize(size_t n) { Resize(n, fill); }
  void Reserve(size_t n) {
    room = n;
    if (made) values.reserve(n);
  }

 private:
  nxRow<T> values;  // count values once made
  const T fill;
  size_t count = 0;
  size_t room = 0;
  bool made = false;
};

// The number of corners of each face, from where the faces start.
class nxFaceOrders {
 public:
  explicit nxFaceOrders(const nxRow<int>& start) : start(start) {}
  nxFaceOrders(const nxFaceOrders&) = delete;
  nxFaceOrders& operator=(const nxFaceOrders&) = delete;
  int operator[](int face) const { return start[size_t(face) + 1] - start[size_t(face)]; }

 private:
  const nxRow<int>& start;
};

class nxModelConverter {
 public:
  static constexpr int kMaxTextures = 5;
  static constexpr int kNameSize = 81;  // 80 characters and the zero

  nxModelConverter();
  virtual ~nxModelConverter();
  nxModelConverter(const nxModelConverter&) = delete;
  nxModelConverter& operator=(const nxModelConverter&) = delete;

  // Reads the model file (the extension chooses the reader) and checks and completes the mesh;
  // the log "morphex.log" (appended to) tells what happened, and with dumpOnLoad set the dump
  // "morphout.txt" is written too. 1 when the model was read, 0 otherwise.
  int LoadModel(const char* name);
  // Without a frame set: 0 and nothing changes (a still model is its own frame 0). Otherwise the
  // frame set's answer, -1 for an animated model whose file holds no frames; the normals are
  // then those of the frame made current.
  int SelectFrame(int index);
  // True when the configuration has a section "converter".
  static bool HasConverterSection(const nxConfigFile* config);

  // Steps of a load, public for the programs that drive the converter step by step.
  void INIT_PROGRAM_DATA();
  void DATA_INIT();
  int COMLINE(const char* name);
  int DATA_READ();
  int DATA_WRITE();
  void DATA_REPORT();
  void CheckIndices();
  void SET_VERTEX_NORMAL();
  void SET_POINT_NORMAL();
  void AVE_FACE_NORMAL();
  void MINMAX();
  void SET_VERTEX_COLOR();

  // Format readers and writers: the stream is opened and closed by DATA_READ / DATA_WRITE.
  // Each format's code is its entry in the format table (modelformat.h); these hand over to it.
  int OBJ_READ(FILE* input);
  int OBJ_WRITE(FILE* output);
  int TDS_READ(FILE* input);
  int TDS_WRITE(FILE* output);
  int MD2_READ(FILE* input);
  int TXT_WRITE(FILE* output);
  int STLA_READ(FILE* input);
  int STLA_WRITE(FILE* output);
  int ASE_READ(FILE* input);
  int ASE_WRITE(FILE* output);
  int DXF_READ(FILE* input);
  int DXF_WRITE(FILE* output);
  int POV_WRITE(FILE* output);
  int VLA_READ(FILE* input);
  int VLA_WRITE(FILE* output);
  int HRC_READ(FILE* input);
  int HRC_WRITE(FILE* output);
  int IV_READ(FILE* input);
  int IV_WRITE(FILE* output);
  int SMF_READ(FILE* input);
  int SMF_WRITE(FILE* output);

  // The interactive mode (converterconsole.h) on this converter: one-letter commands read from
  // the stream (standard input unless the caller gives another), prompts and messages to
  // logFile, which the caller opens. Answers 1.
  int INTERACT(FILE* commands = stdin);
  void BANNER();
  void HELP_LIST();
  void RECENT_CHANGES();
  void PRINT_SIZES();
  // 1 after printing the face, 0 for an index outside the faces.
  int FACE_PRINT(int face);
  // Keeps only a range of faces, asked for on the stream, and the points they use; 0 when an
  // entered bound is refused.
  int FACE_SUBSET(FILE* commands = stdin);
  // Clears the face and face-vertex normals and computes them again with the point normals.
  void RecomputeNormals();

  // Small routines the format readers share.
  static int COMPARE_NO_CASE(const char* a, const char* b);
  static const char* FILE_EXTENSION(const char* name);
  static int FIND_POINT(const nxRow<float>* rows, int n, int count, const float* value);
  static int INT_MAX_OF(int n, const int* values);
  static int BLANK_AROUND_CHAR(int* position, int* length, char* line, int capacity);
  // The index of a point at xyz: while fewer than 1000 points exist an equal earlier point is
  // reused (*duplicate set), otherwise a new point is added.
  int FindOrAddPoint(const float* xyz, bool* duplicate);
  // Appends a line item.
  void AddLineItem(int index, int material);
  // At the end of a hierarchical read: end markers get material -1, the other items at least 0.
  void EndLineMaterials();

  // The model grows through these. A new point is at the origin with the default colour, no
  // normal and no texture place; a new face has no corners, no normal, flags 6, object -1 and
  // smoothing group 1; a new corner has material 0, no normal and the default colour.
  int AddPoint(float x, float y, float z);
  void SetPointCount(int count);
  int BeginFace();
  void AddCorner(int point);
  int AddFace(const int* points, int order);
  // Makes room for this many points, faces and corners in all, so that a reader that knows its
  // counts (or most of them) adds its model without moving it as it grows.
  void Reserve(size_t points, size_t faces, size_t corners);
  // Keeps the faces whose entry is true, in order, with all they hold.
  void KeepFaces(const std::vector<bool>& keep);
  // Removes every point, face, line item and colour.
  void ClearModel();

  // Writes to the log; without an open log the message is dropped.
  void Log(const char* format, ...) __attribute__((format(printf, 2, 3)));

  // Reads the next whole line of a text file into inputLine, without its line end (LF, CR LF or
  // a CR alone). False at the end of the file.
  bool ReadLine(FILE* input);
  // The next line with more than blanks on it, past '#' and '$' comment lines (counted in
  // numComments): its first character that is not a blank, or null at the end of the file.
  const char* NextDataLine(FILE* input);
  // False while every point and every corner holds the default colour.
  bool ColorsGiven() const;
  // Turns every node, face and vertex normal around.
  void FlipAllNormals();
  // An index worked out in 64 bits that must fit an int: false (logged for the reader, with
  // the line) when it does not.
  bool FitIndex(int64_t value, const char* reader, int* index);

  // The model. Arrays with components are rows: all x, then all y, then all z. Every row of
  // points holds numPoints values, every row of faces numFaces.
  FILE* logFile;
  int debug;
  std::string inputName;   // full length: a path is never cut
  std::string outputName;  // full length as well
  nxRow<float> pointXYZ[3];
  nxRow<float> pointNormal[3];
  nxItemValues<float> pointRGB[3];
  nxItemValues<float> pointUV[2];
  nxRow<int> faceStart;  // numFaces + 1 entries: face f has corners faceStart[f] to [f+1]-1
  nxCornerValues<int> faceVertex;
  nxItemValues<int> faceFlags;
  nxCornerValues<int> faceVertexMaterial;
  nxRow<float> faceNormal[3];
  nxItemValues<int> faceObject;
  nxFaceOrders faceOrder;
  nxItemValues<int> faceSmooth;
  std::string inputLine;
  std::vector<std::string> levelName;
  std::vector<int> lineIndex;
  std::vector<int> lineMaterial;
  std::vector<int> pointRemap;
  char materialName[kNameSize];
  int maxFaceOrder;
  std::vector<float> normalList[3];
  char textureName[kMaxTextures][kNameSize];
  float transform[4][4];
  nxCornerValues<float> vertexNormal[3];
  nxCornerValues<float> vertexRGB[3];
  int numBad;
  int numColors;
  int numComments;
  int numPoints;
  int numDupPoints;
  int numFaces;
  int numGroups;
  int numLines;
  int numObjects;
  int numTextures;
  int numTextLines;
  char objectName[kNameSize];
  int reverseNormals;
  int byteSwap;
  int dumpOnLoad;  // 1: a successful load writes the text dump (0 after the constructor)
  float origin[3];
  float pivot[3];
  std::vector<float> materialRGB[3];
  char tempName[kNameSize];
  nxModelFrameSet* frameSet;  // owned

 private:
  // Every corner array at count corners (new ones get the defaults).
  void ResizeCorners(size_t count);
};

#endif
