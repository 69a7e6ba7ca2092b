// SECTOR and ROOM: the statements that make sectors, with the polygon statement they share.
#ifndef NX_LOADER_SECTORSTMT_H
#define NX_LOADER_SECTORSTMT_H

class nxLoadContext;
class nxPolyPlane;
class nxPolygon3D;
class nxPolygonSet;
class nxSector;
class nxTextureHandle;
class nxTextureList;
class nxThingTemplate;
class nxWorld;
struct nxStatement;

// Limits of the records of one statement; an entry past a limit is refused with a message.
const int kLoaderMaxPolygonVertices = 100;  // indices of one VERTICES list
const int kLoaderMaxSkydomeRim = 60;        // rim vertices of a SKYDOME
const int kLoaderMaxRoomTextures = 100;     // TEX, CEIL_TEXTURE and FLOOR_TEXTURE records
const int kLoaderMaxRoomLightx = 50;        // light-animation records of a ROOM
const int kLoaderMaxRoomSplits = 60;        // SPLIT records of a ROOM
const int kLoaderMaxSplitDistances = 20;    // distances of one SPLIT
const int kLoaderMaxRoomPortals = 30;       // PORTAL records of a ROOM
const int kLoaderMaxRoomWalls = 100;        // walls and split pieces of a ROOM
// Vertices of one sector after a CIRCLE or SKYDOME: a few bytes of text make a vertex per count,
// so a runaway count, or many statements, would otherwise fill the memory.
const int kLoaderMaxSectorVertices = 100000;

// Both give the sector the current ambient colour and count it.
nxSector* ParseSectorStatement(nxLoadContext& load, const char* name, nxWorld* world, char* data,
                               nxTextureList* textures);
nxSector* ParseRoomStatement(nxLoadContext& load, const char* name, nxWorld* world, char* data,
                             nxTextureList* textures);

// The world's plane of that name; one that does not exist is reported, naming the polygon
// that wants it, and gives null: the polygon then keeps a texture space of its own, since a
// polygon without a plane cannot be drawn or split.
nxPolyPlane* LoaderFindPlane(nxLoadContext& load, nxWorld* world, const char* name,
                             const char* polygonName);
nxPolygon3D* ParsePolygonStatement(nxLoadContext& load, const char* name, nxWorld* world,
                                   char* data, nxTextureList* textures,
                                   nxTextureHandle* defaultTexture, float textureLength,
                                   nxSector* sector, nxPolygonSet* parent);
// A new sector of the name with the current ambient colour, counted.
nxSector* NewLoadedSector(nxLoadContext& load, const char* name);
// FOG r,g,b,density: the set's fog.
void ParseFogStatement(nxLoadContext& load, nxPolygonSet* set, const char* keyword,
                       const char* data);
// The texture the statement names; a name the list lacks is reported and gives null.
nxTextureHandle* LoaderFindTexture(nxLoadContext& load, nxTextureList* textures,
                                   const nxStatement& s, const char* keyword);

// The ids of the statements that SECTOR and THING share (the SECTOR table's).
enum {
  kSetVertex = 1,
  kSetPolygon = 2,
  kSetTexnr = 4,
  kSetCircle = 5,
  kSetTexlen = 6,
  kSetTrigger = 7,
  kSetActivate = 8,
  kSetLightx = 9,
  kSetBsp = 10,
  kSetFog = 11
};
// The default polygon settings of one SECTOR or THING.
struct nxPolygonSetDefaults {
  nxWorld* world = nullptr;
  nxTextureList* textures = nullptr;
  nxTextureHandle* texture = nullptr;
  float textureLength = 1.0f;
  bool bsp = false;
};
// One shared statement of a SECTOR or THING (its data already checked); false when the id is
// not one of the shared statements.
bool ParsePolygonSetStatement(nxLoadContext& load, nxPolygonSet* set,
                              nxPolygonSetDefaults& defaults, const nxStatement& s,
                              const char* keyword);
// A dome over the rim vertices named by VERTICES, made of Gouraud-shaded triangles.
void ParseSkydomeStatement(nxLoadContext& load, nxSector* sector, const char* name, char* data,
                           nxTextureHandle* texture);
// The vertices of a CIRCLE statement, added to the set; refused when the set would then hold
// more than kLoaderMaxSectorVertices.
bool ParseCircle(nxLoadContext& load, nxPolygonSet* set, const char* data);
bool ParseCircle(nxLoadContext& load, nxThingTemplate* thingTemplate, const char* data);

#endif
