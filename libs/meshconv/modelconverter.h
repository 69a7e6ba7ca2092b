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
#include "meshconv/modelfile.h"

class nxConfigFile;

// The result of a load or a write: whether the model was read (written) and, when it was not,
// why: the error blocks it wrote to its log, word for word (also when the log could not be
// opened); and the warning blocks, what was read or written with something left out.
struct [[nodiscard]] nxModelLoadResult {
  bool ok = false;
  std::string message;
  std::string warnings;

  explicit operator bool() const { return ok; }
};

// The converter is the model it reads, and the file it reads it from: the builders read the
// model's members through it, and the formats read into it as into any model file.
class nxModelConverter : public nxModel, public nxModelFile {
 public:
  nxModelConverter();
  ~nxModelConverter() override;
  nxModelConverter(const nxModelConverter&) = delete;
  nxModelConverter& operator=(const nxModelConverter&) = delete;

  // Reads the model file (the extension chooses the reader) and checks and completes the mesh;
  // the log "morphex.log" (made anew by each load) tells what happened, and with dumpOnLoad set
  // the dump "morphout.txt" is written too. True (ok) when the model was read; otherwise the
  // message tells why.
  nxModelLoadResult LoadModel(const char* name);
  // Writes the model to the file (the extension chooses the writer), adding to the log
  // "morphex.log". True (ok) when the file was written; a writer that cannot hold the model
  // refuses it, and the message tells why; what a writer left out is in the warnings.
  nxModelLoadResult WriteModel(const char* name);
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

  // The converter's options.
  int reverseNormals;
  int dumpOnLoad;  // 1: a successful load writes the text dump (0 after the constructor)

 private:
  // Clears the model and the file's normal list.
  void ClearRead();
  // DATA_WRITE with the log open.
  int WriteOutput();
};

#endif
