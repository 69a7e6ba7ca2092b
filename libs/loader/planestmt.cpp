// PLANE: a named texture space that polygons share by name.
#include "engine/globals.h"
#include "engine/polyplane.h"
#include "loader/loadcontext.h"
#include "loader/stmtreader.h"
#include "loader/worldfile.h"
#include "util/nameobject.h"

namespace {

// Reads a texture space in one of two forms, by axes or by matrix and vector, and returns it as a
// named plane. The statements are only collected in locals; the form is chosen after the last one,
// so their order in the text does not matter.
enum { kOrig = 1, kFirst = 2, kFirstLen = 3, kSecond = 4, kSecondLen = 5, kMatrix = 6, kV = 7 };
// FIRST_LEN stands before FIRST and SECOND_LEN before SECOND; keep a longer keyword ahead of the
// one it begins with.
const nxTokenEntry kPlaneTable[] = {
    {kOrig, "ORIG"},     {kFirstLen, "FIRST_LEN"}, {kFirst, "FIRST"}, {kSecondLen, "SECOND_LEN"},
    {kSecond, "SECOND"}, {kMatrix, "MATRIX"},      {kV, "V"},         {0, nullptr}};

}  // namespace

nxPolyPlane* ParsePlaneStatement(nxLoadContext& load, char* text, const char* name) {
  nxVec3 orig, first, second, v;
  float firstLen = 0, secondLen = 0;
  nxMat3 matrix;
  bool axisForm = false, secondAxis = false;

  nxStatementReader reader(load, text, kPlaneTable,
                           "Token '%s' not found while parsing a plane!\n");
  nxStatement s;
  while (reader.Next(s)) {
    if (!load.NeedData(s)) continue;
    const char* const keyword = LoaderKeyword(kPlaneTable, s.id);
    switch (s.id) {
    case kOrig:
      // Set before the scan, so that bad numbers still select the axis form.
      axisForm = true;
      load.CheckScan(ScanParams(s.data, "%f,%f,%f", &orig.x, &orig.y, &orig.z), 3, keyword, s.data);
      break;
    case kFirst:
      axisForm = true;
      load.CheckScan(ScanParams(s.data, "%f,%f,%f", &first.x, &first.y, &first.z), 3, keyword,
                     s.data);
      break;
    case kFirstLen:
      axisForm = true;
      load.CheckScan(ScanParams(s.data, "%f", &firstLen), 1, keyword, s.data);
      break;
    case kSecond:
      secondAxis = true;
      load.CheckScan(ScanParams(s.data, "%f,%f,%f", &second.x, &second.y, &second.z), 3, keyword,
                     s.data);
      break;
    case kSecondLen:
      secondAxis = true;
      load.CheckScan(ScanParams(s.data, "%f", &secondLen), 1, keyword, s.data);
      break;
    case kMatrix: ParseMatrix(load, s.data, matrix); break;
    case kV:
      load.CheckScan(ScanParams(s.data, "%f,%f,%f", &v.x, &v.y, &v.z), 3, keyword, s.data);
      break;
    }
  }

  nxPolyPlane* const plane = new nxPolyPlane();
  nxNameObject::AddName(plane, name);
  // ORIG, FIRST or FIRST_LEN outweighs MATRIX and V when both forms appear. SECOND or SECOND_LEN
  // alone does not select the axis form.
  if (!axisForm) {
    plane->SetTextureSpace(matrix, v);
  } else if (secondAxis) {
    plane->SetTextureSpaceAxes(orig, first, firstLen, second, secondLen);
  } else {
    // One axis is not enough here, unlike in a polygon's own texture body. The plane is still
    // returned, named but with no texture space set by this function.
    load.Fail("Not supported!\n");
  }
  return plane;
}
