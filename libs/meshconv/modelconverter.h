// The mesh format converter: one object that reads a model file of a foreign format into fixed
// arrays, checks and completes the mesh, writes a text dump and keeps a log of everything it did.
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

class nxAtomicFile;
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

class nxModelConverter {
 public:
  static constexpr int MAX_COLORS = 1000;
  static constexpr int MAX_POINTS = 5000;
  static constexpr int MAX_FACES = 10000;
  static constexpr int MAX_ORDER = 10;
  static constexpr int MAX_LINES = 1500;
  static constexpr int MAX_TEXTURES = 5;
  static constexpr int MAX_NORMALS = 100000;
  static constexpr int MAX_LEVELS = 10;
  static constexpr int NAME_SIZE = 81;   // 80 characters and the zero
  static constexpr int LINE_SIZE = 256;  // 255 characters and the zero

  nxModelConverter();
  virtual ~nxModelConverter();
  nxModelConverter(const nxModelConverter&) = delete;
  nxModelConverter& operator=(const nxModelConverter&) = delete;

  // Reads the model file (the extension chooses the reader), checks and completes the mesh and
  // writes the dump "morphout.txt"; the log "morphex.log" tells what happened. 1 when the model
  // was read, 0 otherwise.
  int LoadModel(const char* name);
  // Without a frame set: 0 and nothing changes (a still model is its own frame 0). Otherwise the
  // frame set's answer, -1 for an animated model whose file holds no frames.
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
  void DATA_CHECK();
  void INDEX_CHECK();
  void SET_VERTEX_NORMAL();
  void SET_POINT_NORMAL();
  void AVE_FACE_NORMAL();
  void MINMAX();
  void SET_VERTEX_COLOR();

  // Format readers and writers: the stream is opened and closed by DATA_READ / DATA_WRITE.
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

  // The interactive mode: one-letter commands read from the stream (standard input unless the
  // caller gives another), prompts and messages to logFile, which the caller opens. Answers 1.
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
  void RECOMPUTE_NORMALS();

  // Small routines the format readers share.
  static int COMPARE_NO_CASE(const char* a, const char* b);
  static const char* FILE_EXTENSION(const char* name);
  static int FIND_POINT(const float* rows, int rowLength, int n, int count, const float* value);
  static int INT_MAX_OF(int n, const int* values);
  static int BLANK_AROUND_CHAR(int* position, int* length, char* line, int capacity);
  // The index of a point at xyz: while fewer than 1000 points exist an equal earlier point is
  // reused (*duplicate set), otherwise a new point is counted and stored when there is room.
  int ADD_POINT(const float* xyz, bool* duplicate);
  // Appends a line item when there is room; numLines counts it in any case.
  void ADD_LINE_ITEM(int index, int material);
  // At the end of a hierarchical read: end markers get material -1, the other items at least 0.
  void END_LINE_MATERIALS();

  // Writes to the log; without an open log the message is dropped.
  void Log(const char* format, ...) __attribute__((format(printf, 2, 3)));

  // Reads the next whole line of a text file into inputLine, without its line end. A line too
  // long for the buffer is cut, counted in numBad and logged; its rest is skipped. False at the
  // end of the file.
  bool READ_LINE(FILE* input);
  // The next line with more than blanks on it, past '#' and '$' comment lines (counted in
  // numComments): its first character that is not a blank, or null at the end of the file.
  const char* NextDataLine(FILE* input);
  // Turns every node, face and vertex normal around.
  void FlipAllNormals();

  // The model. Arrays with components are rows: all x, then all y, then all z.
  FILE* logFile;
  int debug;
  std::string inputName;   // full length: a path is never cut
  std::string outputName;  // full length as well
  float pointXYZ[3][MAX_POINTS];
  float pointNormal[3][MAX_POINTS];
  float pointRGB[3][MAX_POINTS];
  float pointUV[2][MAX_POINTS];
  int faceVertex[MAX_ORDER][MAX_FACES];
  int faceFlags[MAX_FACES];
  int faceVertexMaterial[MAX_ORDER][MAX_FACES];
  float faceNormal[3][MAX_FACES];
  int faceObject[MAX_FACES];
  int faceOrder[MAX_FACES];
  int faceSmooth[MAX_FACES];
  char inputLine[LINE_SIZE];
  char levelName[MAX_LEVELS][LINE_SIZE];
  int lineIndex[MAX_LINES];
  int lineMaterial[MAX_LINES];
  int pointRemap[MAX_POINTS];
  char materialName[NAME_SIZE];
  int maxFaceOrder;
  float normalList[3][MAX_NORMALS];
  char textureName[MAX_TEXTURES][NAME_SIZE];
  float transform[4][4];
  float vertexNormal[3][MAX_ORDER][MAX_FACES];
  float vertexRGB[3][MAX_ORDER][MAX_FACES];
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
  char objectName[NAME_SIZE];
  int reverseNormals;
  int byteSwap;
  float origin[3];
  float pivot[3];
  float materialRGB[3][MAX_COLORS];
  char tempName[NAME_SIZE];
  nxModelFrameSet* frameSet;  // owned

 private:
  std::unique_ptr<nxAtomicFile> log;  // the log is renamed into place when the load ends

  // Copies every per-face array entry of face from to face to (INDEX_CHECK closes gaps).
  void MoveFace(int from, int to);
};

#endif
