#include "meshconv/modelformat.h"

#include "meshconv/modelconverter.h"

int nxModelFormat::Read(nxModelConverter&, FILE*) const { return 0; }

void nxModelFormat::AfterRead(nxModelConverter&) const {}

int nxModelFormat::Write(nxModelConverter&, FILE*) const { return 0; }

bool nxModelFormat::HasType(const char* type) const {
  const char* const other = GetOtherType();
  return nxModelConverter::COMPARE_NO_CASE(type, GetType()) ||
         (other && nxModelConverter::COMPARE_NO_CASE(type, other));
}

namespace {

// Built on first use, so that a converter made by a static initialiser finds them ready.
const nxModelFormat* const* Formats() {
  static const nxModelFormat* const formats[] = {&nxTdsModelFormat(),
                                                 &nxAseModelFormat(),
                                                 &nxDxfModelFormat(),
                                                 &nxHrcModelFormat(),
                                                 &nxIvModelFormat(),
                                                 &nxMd2ModelFormat(),
                                                 &nxObjModelFormat(),
                                                 &nxPovModelFormat(),
                                                 &nxSmfModelFormat(),
                                                 &nxStlaModelFormat(),
                                                 &nxTxtModelFormat(),
                                                 &nxVlaModelFormat(),
                                                 nullptr};
  return formats;
}

}  // namespace

const nxModelFormat* nxModelFormatTable::FindReader(const char* type) {
  if (!type) return nullptr;
  for (const nxModelFormat* const* format = Formats(); *format; format++)
    if ((*format)->CanRead() && (*format)->HasType(type)) return *format;
  return nullptr;
}

const nxModelFormat* nxModelFormatTable::FindWriter(const char* type) {
  if (!type) return nullptr;
  for (const nxModelFormat* const* format = Formats(); *format; format++)
    if ((*format)->CanWrite() && (*format)->HasType(type)) return *format;
  return nullptr;
}

int nxModelFormatTable::GetCount() {
  int count = 0;
  while (Formats()[count]) count++;
  return count;
}

const nxModelFormat* nxModelFormatTable::Get(const int index) {
  return index >= 0 && index < GetCount() ? Formats()[index] : nullptr;
}

// The converter's own names for the readers and writers.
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
