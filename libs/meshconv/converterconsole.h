// The converter's interactive mode: one-letter commands, read from a stream, that read, change
// and write the converter's model. Prompts and messages go to the converter's log, which the
// caller opens.
#ifndef NX_MESHCONV_CONVERTERCONSOLE_H
#define NX_MESHCONV_CONVERTERCONSOLE_H

#include <cstdio>

class nxModelConverter;

class nxConverterConsole {
 public:
  static constexpr int kLineSize = 256;  // an entered line: 255 characters and the zero

  // Neither the converter nor the stream is owned.
  nxConverterConsole(nxModelConverter& conv, FILE* commands);

  // Runs commands until Q or the end of the stream; answers 1.
  int Run();
  void Banner();
  void HelpList();
  void RecentChanges();
  void PrintSizes();
  // 1 after printing the face, 0 for an index outside the faces.
  int FacePrint(int face);
  // Keeps only a range of faces, asked for on the stream, and the points they use; 0 when an
  // entered bound is refused.
  int FaceSubset();

 private:
  nxModelConverter& conv;
  FILE* commands;
};

#endif
