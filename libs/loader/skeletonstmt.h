// SKELETON bodies of sprite templates: LIMB, VERTICES and TRANSFORM.
#ifndef NX_LOADER_SKELETONSTMT_H
#define NX_LOADER_SKELETONSTMT_H

class nxLoadContext;
class nxSkeletonLimb;

// Reads the body into the limb (a connection when the flag is set, else the skeleton itself);
// false when a limb nests deeper than the skeleton allows. depth counts the enclosing limbs.
bool ParseSkeletonLimb(nxLoadContext& load, nxSkeletonLimb* limb, char* data, bool connection,
                       int depth = 0);

#endif
