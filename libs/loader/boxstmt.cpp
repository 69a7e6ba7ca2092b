/*
 * Builds and edits the eight corners of a box in place. LoaderUnitBox gives the starting shape,
 * and ParseBoxCorners applies one statement at a time to whatever the earlier ones left, so their
 * order affects the result. Values are scanned into locals first, and corners change only after
 * the scan has been accepted. Since bit 1 of the index selects the floor, ceiling corner c stands
 * over floor corner c + 2.
 */
#include "loader/boxstmt.h"

#include <initializer_list>

#include "loader/loadcontext.h"
#include "loader/stmtreader.h"

namespace {

// Four corners given as "(x,y,z)" groups, in the order of the indices.
void ReadCorners(nxLoadContext& load, nxVec3 corners[8], const nxStatement& s, const char* keyword,
                 const int (&order)[4]) {
  nxVec3 v[4];
  if (!load.CheckScan(ScanParams(s.data, "(%f,%f,%f) (%f,%f,%f) (%f,%f,%f) (%f,%f,%f)", &v[0].x,
                                 &v[0].y, &v[0].z, &v[1].x, &v[1].y, &v[1].z, &v[2].x, &v[2].y,
                                 &v[2].z, &v[3].x, &v[3].y, &v[3].z),
                      12, keyword, s.data))
    return;
  for (int i = 0; i < 4; i++) corners[order[i]] = v[i];
}

}  // namespace

void LoaderUnitBox(nxVec3 corners[8]) {
  for (int i = 0; i < 8; i++)
    corners[i] = nxVec3(i & 1 ? 1.0f : -1.0f, i & 2 ? -1.0f : 1.0f, i & 4 ? -1.0f : 1.0f);
}

void ParseBoxCorners(nxLoadContext& load, nxVec3 corners[8], const nxBoxKeyword which,
                     const nxStatement& s, const char* keyword) {
  switch (which) {
  case kBoxDim: {
    nxVec3 d;
    if (!load.CheckScan(ScanParams(s.data, "%f,%f,%f", &d.x, &d.y, &d.z), 3, keyword, s.data))
      break;
    // Halving centres the box on the origin: sizes 4, 2, 6 put corner 0 at (-2, 1, 3).
    for (int i = 0; i < 8; i++)
      corners[i] = nxVec3(i & 1 ? d.x / 2 : -d.x / 2, i & 2 ? -d.y / 2 : d.y / 2,
                          i & 4 ? -d.z / 2 : d.z / 2);
    break;
  }
  case kBoxHeight: {
    float h = 0;
    if (!load.CheckScan(ScanParams(s.data, "%f", &h), 1, keyword, s.data)) break;
    // The height is added corner by corner, so a sloping floor gets an equally sloping ceiling.
    for (const int c : {0, 1, 4, 5}) corners[c].y = corners[c + 2].y + h;
    break;
  }
  case kBoxFloorHeight: {
    float v = 0;
    if (!load.CheckScan(ScanParams(s.data, "%f", &v), 1, keyword, s.data)) break;
    for (const int c : {0, 1, 4, 5}) {
      // The ceiling must move before the floor's old y is overwritten: floor -1, ceiling 1 and v =
      // 0 give ceiling 2, which keeps the height of 2.
      corners[c].y += v - corners[c + 2].y;
      corners[c + 2].y = v;
    }
    break;
  }
  case kBoxFloorCeil: {
    float xz[8];
    if (!load.CheckScan(ScanParams(s.data, "(%f,%f) (%f,%f) (%f,%f) (%f,%f)", &xz[0], &xz[1],
                                   &xz[2], &xz[3], &xz[4], &xz[5], &xz[6], &xz[7]),
                        8, keyword, s.data))
      break;
    // This order walks around the outline; 2, 3, 6, 7 would cross it diagonally.
    const int floorCorners[4] = {2, 3, 7, 6};
    for (int i = 0; i < 4; i++) {
      corners[floorCorners[i]].x = xz[2 * i];
      corners[floorCorners[i]].z = xz[2 * i + 1];
    }
    // The whole corner is copied, y included, so the box is flat until a later statement such as
    // kBoxHeight raises the ceiling.
    for (const int c : {0, 1, 4, 5}) corners[c] = corners[c + 2];
    break;
  }
  case kBoxFloor: ReadCorners(load, corners, s, keyword, {2, 3, 7, 6}); break;
  case kBoxCeiling: ReadCorners(load, corners, s, keyword, {0, 1, 5, 4}); break;
  }
}
