// The mesh format converter: reads a model file of a foreign format into its model (model.h),
// checks and completes the mesh and keeps a log of everything it did.
//
// The world-file reader's template builders use it like this: new converter, LoadModel, read
// numPoints / pointXYZ / pointUV / numFaces / faceVertex slots 0 to 2, call SelectFrame(0),
// SelectFrame(1) ... while the returned last index is at least the index asked for (reading
// objectName after each), then delete the converter.
#ifndef NX_MESHCONV_MODELCONVERTER_H
#define NX_MESHCONV_MODELCONVERTER_H

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "meshconv/model.h"

class nxConfigFile;

// The converter is the model it reads: the builders read the model's members through it.
class nxModelConverter : public nxModel {
 public:
  nxModelConverter();
  ~nxModelConverter() override;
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
  static int INT_MAX_OF(int n, const int* values);
  static int BLANK_AROUND_CHAR(int* position, int* length, char* line, int capacity);

  // Writes to the log; without an open log the message is dropped.
  void Log(const char* format, ...) __attribute__((format(printf, 2, 3)));

  // Reads the next whole line of a text file into inputLine, without its line end (LF, CR LF or
  // a CR alone). False at the end of the file.
  bool ReadLine(FILE* input);
  // The next line with more than blanks on it, past '#' and '$' comment lines (counted in
  // numComments): its first character that is not a blank, or null at the end of the file.
  const char* NextDataLine(FILE* input);
  // An index worked out in 64 bits that must fit an int: false (logged for the reader, with
  // the line) when it does not.
  bool FitIndex(int64_t value, const char* reader, int* index);

  // The load's state: the log, the files, the line being read and the counts for the report.
  FILE* logFile;
  int debug;
  std::string inputName;   // full length: a path is never cut
  std::string outputName;  // full length as well
  std::string inputLine;
  std::vector<std::string> levelName;
  std::vector<int> pointRemap;
  std::vector<float> normalList[3];
  int numBad;
  int numComments;
  int numDupPoints;
  int numGroups;
  int numObjects;
  int numTextLines;
  int reverseNormals;
  int byteSwap;
  int dumpOnLoad;  // 1: a successful load writes the text dump (0 after the constructor)
  char tempName[kNameSize];

 private:
  // Clears the model and the file's normal list.
  void ClearRead();
};

#endif
