// The matrix and vector notations shared by every MATRIX and V keyword.

#include <cctype>

#include "engine/globals.h"
#include "loader/loadcontext.h"
#include "loader/stmtreader.h"
#include "loader/worldfile.h"
#include "util/helpers.h"

namespace {

// Turns text into a matrix in one of three notations, told apart by how the text begins: IDENTITY,
// a chain of ROT_ statements, or a list of numbers. Matrix errors are reported through a load as
// well as by a false return, while ParseVector only returns false.
enum { kRotX = 1, kRotY = 2, kRotZ = 3 };
const nxTokenEntry kRotationTable[] = {
    {kRotX, "ROT_X"}, {kRotY, "ROT_Y"}, {kRotZ, "ROT_Z"}, {0, nullptr}};

char* SkipBlanks(char* p) {
  while (*p && isspace(static_cast<unsigned char>(*p))) p++;
  return p;
}

bool ParseRotations(nxLoadContext& load, char* data, nxMat3& matrix) {
  matrix.Identity();
  nxStatementReader reader(load, data, kRotationTable,
                           "Token '%s' not found while parsing a matrix!\n");
  nxStatement s;
  bool ok = true;
  while (reader.Next(s)) {
    if (!load.NeedData(s)) {
      // A bad rotation is left out and the rest still multiplied in, so a false return can come
      // with a partial product.
      ok = false;
      continue;
    }
    float angle = 0;
    if (!load.CheckScan(ScanParams(s.data, "%f", &angle), 1, LoaderKeyword(kRotationTable, s.id),
                        s.data)) {
      ok = false;
      continue;
    }
    nxMat3 rotation;
    if (s.id == kRotX) rotation.SetRotationX(angle);
    else if (s.id == kRotY) rotation.SetRotationY(angle);
    else rotation.SetRotationZ(angle);
    // Each rotation goes on the right: ROT_X then ROT_Y gives X * Y, so their order in the text
    // matters.
    matrix = matrix * rotation;
  }
  return ok && !reader.Unmatched();
}

}  // namespace

bool ParseMatrix(nxLoadContext& load, char* data, nxMat3& matrix) {
  matrix.Identity();
  char* const p = SkipBlanks(data ? data : const_cast<char*>(""));
  if (StrNCaseCmp(p, "IDENTITY", 8) == 0) return true;
  if (StrNCaseCmp(p, "ROT", 3) == 0) return ParseRotations(load, p, matrix);

  float values[9];
  int32_t count = 0;
  // One number scales the identity: "2" puts 2 on the diagonal. Nine fill the matrix in the order
  // written. Another count, such as 3, is an error and leaves the identity set above.
  if (ScanParams(p, "%F", values, 9, &count) == 1 && (count == 1 || count == 9)) {
    if (count == 1) {
      matrix = matrix * values[0];
    } else {
      matrix = nxMat3(values[0], values[1], values[2], values[3], values[4], values[5], values[6],
                      values[7], values[8]);
    }
    return true;
  }
  return load.Fail("Badly formed matrix!\n");
}

bool ParseMatrix(char* data, nxMat3& matrix) {
  nxLoadContext load(nxLoadErrors::kGoOn, nullptr, nullptr);
  return ParseMatrix(load, data, matrix);
}

bool ParseVector(const char* data, nxVec3& vector) {
  return ScanParams(data, "%f,%f,%f", &vector.x, &vector.y, &vector.z) == 3;
}
