// The eight corners of a box as ROOM and SIXFACE describe them. Corner i has x = +1 when bit 0
// of i is set (else -1), y = -1 when bit 1 is set (else +1), z = -1 when bit 2 is set (else +1):
// 0, 1, 4, 5 form the ceiling, 2, 3, 6, 7 the floor.
#ifndef NX_LOADER_BOXSTMT_H
#define NX_LOADER_BOXSTMT_H

#include "geom/vector3.h"

class nxLoadContext;
struct nxStatement;

// The statements that change the corners.
enum nxBoxKeyword { kBoxDim, kBoxHeight, kBoxFloorHeight, kBoxFloorCeil, kBoxFloor, kBoxCeiling };

// The unit box (every coordinate +-1).
void LoaderUnitBox(nxVec3 corners[8]);
// One corner statement; bad data is reported and leaves the corners as they were.
void ParseBoxCorners(nxLoadContext& load, nxVec3 corners[8], nxBoxKeyword which,
                     const nxStatement& s, const char* keyword);

#endif
