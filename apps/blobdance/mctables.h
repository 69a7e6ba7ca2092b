// The marching-cubes tables: which cube edges the surface crosses, and the triangles through
// those edges, for each of the 256 inside/outside patterns of a cube's corners.
#ifndef NX_APPS_BLOBDANCE_MCTABLES_H
#define NX_APPS_BLOBDANCE_MCTABLES_H

#include <cstdint>

// Corner i of a cell lies at these offsets, in cells; the tables assume this numbering.
extern const int kCubeCornerOffsets[8][3];
// The two corners of each of the 12 edges, in the order the edge's vertex is interpolated.
extern const int kCubeEdgeCorners[12][2];

// Index: bit i set when corner i is outside. Entry: bit e set when edge e is crossed.
extern const uint16_t kMarchingCubesEdges[256];
// Index as above. Up to five triangles, three edge numbers each, ended by -1.
extern const int8_t kMarchingCubesTriangles[256][16];

#endif
