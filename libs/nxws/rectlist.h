// Lists of rectangles: the visible pieces of a component that clipping leaves.
#ifndef NX_NXWS_RECTLIST_H
#define NX_NXWS_RECTLIST_H

#include <vector>

#include "geom/intrect.h"

// Pieces of a visible area, in screen coordinates once clipping is done.
typedef std::vector<nxIntRect> nxRectList;

// Cuts one opaque rectangle out of the list: each piece it covers in part is replaced by the up
// to four pieces above, below, left and right of it.
void nxCutOut(nxRectList& list, const nxIntRect& opaque);

// The largest rectangle that adjacent pieces join into, searched among the maxPieces largest
// (every subset of them is tried); empty for an empty list. The pieces must not overlap.
nxIntRect nxLargestJoinedRect(nxRectList pieces, int maxPieces);

#endif
