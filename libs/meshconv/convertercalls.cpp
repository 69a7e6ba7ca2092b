// The converter's own names for its readers, writers, interactive mode and corner colours: each
// hands over to the code that does the work, a format's entry in the format table
// (modelformat.h), the console (converterconsole.h) or the model (model.h).
#include "meshconv/converterconsole.h"
#include "meshconv/modelconverter.h"
#include "meshconv/modelformat.h"

// Hands the converter itself to a format or a console, so both work on this converter's own model,
// file names and log. The format calls pass the caller's stream on as it came and give back the
// format's answer as an int. The console calls build a temporary nxConverterConsole that is gone
// when the statement ends, so whatever a command changes has to live in the converter.
int nxModelConverter::TDS_READ(FILE* input) { return nxTdsModelFormat().Read(*this, input); }
int nxModelConverter::TDS_WRITE(FILE* output) { return nxTdsModelFormat().Write(*this, output); }
int nxModelConverter::ASE_READ(FILE* input) { return nxAseModelFormat().Read(*this, input); }
int nxModelConverter::ASE_WRITE(FILE* output) { return nxAseModelFormat().Write(*this, output); }
int nxModelConverter::DXF_READ(FILE* input) { return nxDxfModelFormat().Read(*this, input); }
int nxModelConverter::DXF_WRITE(FILE* output) { return nxDxfModelFormat().Write(*this, output); }
int nxModelConverter::HRC_READ(FILE* input) { return nxHrcModelFormat().Read(*this, input); }
int nxModelConverter::HRC_WRITE(FILE* output) { return nxHrcModelFormat().Write(*this, output); }
int nxModelConverter::IV_READ(FILE* input) { return nxIvModelFormat().Read(*this, input); }
int nxModelConverter::IV_WRITE(FILE* output) { return nxIvModelFormat().Write(*this, output); }
int nxModelConverter::MD2_READ(FILE* input) { return nxMd2ModelFormat().Read(*this, input); }
int nxModelConverter::OBJ_READ(FILE* input) { return nxObjModelFormat().Read(*this, input); }
int nxModelConverter::OBJ_WRITE(FILE* output) { return nxObjModelFormat().Write(*this, output); }
int nxModelConverter::POV_WRITE(FILE* output) { return nxPovModelFormat().Write(*this, output); }
int nxModelConverter::SMF_READ(FILE* input) { return nxSmfModelFormat().Read(*this, input); }
int nxModelConverter::SMF_WRITE(FILE* output) { return nxSmfModelFormat().Write(*this, output); }
int nxModelConverter::STLA_READ(FILE* input) { return nxStlaModelFormat().Read(*this, input); }
int nxModelConverter::STLA_WRITE(FILE* output) { return nxStlaModelFormat().Write(*this, output); }
int nxModelConverter::TXT_WRITE(FILE* output) { return nxTxtModelFormat().Write(*this, output); }
int nxModelConverter::VLA_READ(FILE* input) { return nxVlaModelFormat().Read(*this, input); }
int nxModelConverter::VLA_WRITE(FILE* output) { return nxVlaModelFormat().Write(*this, output); }

// Commands and the answers to their prompts come from this one stream. The answer is 1 both after
// Q and at the end of the stream, so it does not tell the two apart.
int nxModelConverter::INTERACT(FILE* commands) { return nxConverterConsole(*this, commands).Run(); }
// Banner only logs; stdin is passed because the constructor wants a stream. The same holds for the
// four console calls that follow, down to FACE_PRINT.
void nxModelConverter::BANNER() { nxConverterConsole(*this, stdin).Banner(); }
void nxModelConverter::HELP_LIST() { nxConverterConsole(*this, stdin).HelpList(); }
void nxModelConverter::RECENT_CHANGES() { nxConverterConsole(*this, stdin).RecentChanges(); }
void nxModelConverter::PRINT_SIZES() { nxConverterConsole(*this, stdin).PrintSizes(); }
int nxModelConverter::FACE_PRINT(int face) {
  return nxConverterConsole(*this, stdin).FacePrint(face);
}
// Unlike FACE_PRINT this one does read its stream: two entries, the lowest and then the highest
// face to keep, each on its own line.
int nxModelConverter::FACE_SUBSET(FILE* commands) {
  return nxConverterConsole(*this, commands).FaceSubset();
}

void nxModelConverter::SET_VERTEX_COLOR() { CopyPointColorsToCorners(); }
