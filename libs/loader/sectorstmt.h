// SECTOR and ROOM: the statements that make sectors.
#ifndef NX_LOADER_SECTORSTMT_H
#define NX_LOADER_SECTORSTMT_H

class nxLoadContext;
class nxSector;
class nxTextureHandle;
class nxTextureList;
class nxWorld;

// Limits of the records of one statement; an entry past a limit is refused with a message.
const int kLoaderMaxSkydomeRim = 60;      // rim vertices of a SKYDOME
const int kLoaderMaxRoomTextures = 100;   // TEX, CEIL_TEXTURE and FLOOR_TEXTURE records
const int kLoaderMaxRoomLightx = 50;      // light-animation records of a ROOM
const int kLoaderMaxRoomSplits = 60;      // SPLIT records of a ROOM
const int kLoaderMaxSplitDistances = 20;  // distances of one SPLIT
const int kLoaderMaxRoomPortals = 30;     // PORTAL records of a ROOM
const int kLoaderMaxRoomWalls = 100;      // walls and split pieces of a ROOM
// Both give the sector the current ambient colour and count it.
nxSector* ParseSectorStatement(nxLoadContext& load, const char* name, nxWorld* world, char* data,
                               nxTextureList* textures);
nxSector* ParseRoomStatement(nxLoadContext& load, const char* name, nxWorld* world, char* data,
                             nxTextureList* textures);

// A new sector of the name with the current ambient colour, counted.
nxSector* NewLoadedSector(nxLoadContext& load, const char* name);
// A dome over the rim vertices named by VERTICES, made of Gouraud-shaded triangles.
void ParseSkydomeStatement(nxLoadContext& load, nxSector* sector, const char* name, char* data,
                           nxTextureHandle* texture);

#endif
