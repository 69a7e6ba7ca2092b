/*
 * Readies a converter for a load: sets its flags, empties the model and the file's normal list,
 * and fills in defaults such as an identity transform.
 */
#include "meshconv/modelconverter.h"

#include <cstring>

#include "util/byteorder.h"
#include "util/cfgfile.h"

// The nxModel base is constructed first, so the file base can bind its reference to the model
// within this same object.
nxModelConverter::nxModelConverter() : nxModelFile(static_cast<nxModel&>(*this)) {
  reverseNormals = 0;
  dumpOnLoad = 0;
}

nxModelConverter::~nxModelConverter() {}

bool nxModelConverter::HasConverterSection(const nxConfigFile* config) {
  return config && config->SectionExists("converter");
}

void nxModelConverter::INIT_PROGRAM_DATA() {
  debug = 0;
  // Becomes 1 only where LittleEndianLong changes the value it is given.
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
