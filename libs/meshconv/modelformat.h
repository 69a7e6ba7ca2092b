// The model file formats the converter reads and writes, each with its reader and its writer,
// and the table that finds a format by a file name's type.
#ifndef NX_MESHCONV_MODELFORMAT_H
#define NX_MESHCONV_MODELFORMAT_H

#include <cstdio>
#include <string>

#include "util/success.h"

class nxModelFile;

// One file format. Read and Write work on the model file's model (and its log and counts); the
// caller opens and closes the stream, and a reader starts at its beginning.
//
// How a reader fails: when it meets what it cannot go on from (a bad header, a bracket that
// closes nothing, an index no int can hold, a file that ends inside a block) it writes why to
// the file's log and answers false at once. The log lines are those of every converter routine:
// a blank line, a heading of the routine's name and " - Error!" or " - Fatal error!"
// ("IV_READ - Fatal error!"; FitIndex writes the one for an index out of range), then indented
// lines telling what and on which line; an HRC word out of place is refused by one line of its
// level's name ("MODEL: Bad data ..."). The load then adds its own "DATA_READ - Error!" block
// and refuses the model, whatever the reader had put into it. Data a reader can pass over (a
// word it does not know) is counted in numBad, logged by some formats,
// and the read goes on; a number that is not finite is read as 0 by every reader, counted, and
// told with where it stood (nxModelFile::NotFinite), as is a word of a text file that stands
// where a number belongs and is not wholly one (NotANumber) and a point worked out past a
// float's range from finite numbers (NotFiniteResult). A word where an index belongs that is not
// wholly one refuses the file (NotAnIndex), as does one where a group code, a flag or a count
// that the model's shape hangs on belongs (NotWhole). True means the file was read to its end.
// Readers write nowhere but to the log. A writer answers false when it could not write the
// model, or when its format holds nothing of it (an error block saying why, before anything is
// written); what it leaves out of a model it writes is told in a warning block.
class nxModelFormat {
 public:
  virtual ~nxModelFormat() {}
  // The file type that names the format ("OBJ"), and a second one or null.
  virtual const char* GetType() const = 0;
  virtual const char* GetOtherType() const { return nullptr; }
  virtual bool CanRead() const { return true; }
  virtual bool CanWrite() const { return true; }
  // True when the reader takes bytes, not text: a text format's file holding zero bytes is
  // refused before its reader sees it.
  virtual bool ReadsBinary() const { return false; }
  virtual nxSuccess Read(nxModelFile& file, FILE* input) const;
  // Runs after Read whatever it answered.
  virtual void AfterRead(nxModelFile& file) const;
  virtual nxSuccess Write(nxModelFile& file, FILE* output) const;

  // True when type names this format, compared as the converter compares file types.
  bool HasType(const char* type) const;

  // Names of the components of a point, a 4 x 4 matrix (row by row) and a 4 x 3 one; readers name
  // a point's coordinate with them too.
  static const char* const kAxisNames[3];
  static const char* const kMatrixNames[16];
  static const char* const kRowsOfThreeNames[12];

 protected:
  // For a writer whose format holds no lines: logs a warning of the writer's name that the
  // model's polylines (runs of two or more line items naming points) were left out, when it
  // has any; holds tells what the format holds instead.
  static void WarnPolylinesLeftOut(nxModelFile& file, const char* writer, const char* holds);
  // For a writer, before it writes anything: false, with an error block of the writer's name
  // naming the first of count values that is not a finite number (what is what the values are,
  // "the pivot"; component k is named by names[k]), when there is one. The write dispatch
  // checks the points, normals and texture coordinates; a writer checks what else it writes
  // (source "The model holds"), and what it works out from the model ("The model's placement
  // gives").
  static bool AllFinite(nxModelFile& file, const char* writer, const char* source,
                        const float* values, int count, const std::string& what,
                        const char* const* names);
};

// Every format the converter knows, in a fixed order.
class nxModelFormatTable {
 public:
  // The format whose reader (writer) reads (writes) files of the type; null when there is none.
  static const nxModelFormat* FindReader(const char* type);
  static const nxModelFormat* FindWriter(const char* type);
  static int GetCount();
  static const nxModelFormat* Get(int index);
};

// Each format's one instance.
const nxModelFormat& nxTdsModelFormat();
const nxModelFormat& nxAseModelFormat();
const nxModelFormat& nxDxfModelFormat();
const nxModelFormat& nxHrcModelFormat();
const nxModelFormat& nxIvModelFormat();
const nxModelFormat& nxMd2ModelFormat();
const nxModelFormat& nxObjModelFormat();
const nxModelFormat& nxPovModelFormat();
const nxModelFormat& nxSmfModelFormat();
const nxModelFormat& nxStlaModelFormat();
const nxModelFormat& nxTxtModelFormat();
const nxModelFormat& nxVlaModelFormat();

#endif
