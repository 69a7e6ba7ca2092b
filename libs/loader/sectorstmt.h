// SECTOR and ROOM: the statements that make sectors, with the polygon statement they share.
#ifndef NX_LOADER_SECTORSTMT_H
#define NX_LOADER_SECTORSTMT_H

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
const int NX_LOADER_MAX_POLYGON_VERTICES = 100;  // indices of one VERTICES list
const int NX_LOADER_MAX_SKYDOME_RIM = 60;        // rim vertices of a SKYDOME
const int NX_LOADER_MAX_ROOM_TEXTURES = 100;     // TEX, CEIL_TEXTURE and FLOOR_TEXTURE records
const int NX_LOADER_MAX_ROOM_LIGHTX = 50;        // light-animation records of a ROOM
const int NX_LOADER_MAX_ROOM_SPLITS = 60;        // SPLIT records of a ROOM
const int NX_LOADER_MAX_SPLIT_DISTANCES = 20;    // distances of one SPLIT
const int NX_LOADER_MAX_ROOM_PORTALS = 30;       // PORTAL records of a ROOM
const int NX_LOADER_MAX_ROOM_WALLS = 100;        // walls and split pieces of a ROOM
// Vertices of one sector after a CIRCLE or SKYDOME: a few bytes of text make a vertex per count,
// so a runaway count, or many statements, would otherwise fill the memory.
const int NX_LOADER_MAX_SECTOR_VERTICES = 100000;

// Both give the sector the current ambient colour and count it.
nxSector* ParseSectorStatement(const char* name, nxWorld* world, char* data,
                               nxTextureList* textures);
nxSector* ParseRoomStatement(const char* name, nxWorld* world, char* data, nxTextureList* textures);

// The world's plane of that name; one that does not exist is reported, naming the polygon
// that wants it, and gives null: the polygon then keeps a texture space of its own, since a
// polygon without a plane cannot be drawn or split.
nxPolyPlane* LoaderFindPlane(nxWorld* world, const char* name, const char* polygonName);
nxPolygon3D* ParsePolygonStatement(const char* name, nxWorld* world, char* data,
                                   nxTextureList* textures, nxTextureHandle* defaultTexture,
                                   float textureLength, nxSector* sector, nxPolygonSet* parent);
// A new sector of the name with the current ambient colour, counted.
nxSector* NewLoadedSector(const char* name);
// FOG r,g,b,density: the set's fog.
void ParseFogStatement(nxPolygonSet* set, const char* keyword, const char* data);
// The texture the statement names; a name the list lacks is reported and gives null.
nxTextureHandle* LoaderFindTexture(nxTextureList* textures, const nxStatement& s,
                                   const char* keyword);

// The ids of the statements that SECTOR and THING share (the SECTOR table's).
enum {
  NX_SET_VERTEX = 1,
  NX_SET_POLYGON = 2,
  NX_SET_TEXNR = 4,
  NX_SET_CIRCLE = 5,
  NX_SET_TEXLEN = 6,
  NX_SET_TRIGGER = 7,
  NX_SET_ACTIVATE = 8,
  NX_SET_LIGHTX = 9,
  NX_SET_BSP = 10,
  NX_SET_FOG = 11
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
bool ParsePolygonSetStatement(nxPolygonSet* set, nxPolygonSetDefaults& defaults,
                              const nxStatement& s, const char* keyword);
// A dome over the rim vertices named by VERTICES, made of Gouraud-shaded triangles.
void ParseSkydomeStatement(nxSector* sector, const char* name, char* data,
                           nxTextureHandle* texture);
// The vertices of a CIRCLE statement, added to the set; refused when the set would then hold
// more than NX_LOADER_MAX_SECTOR_VERTICES.
bool ParseCircle(nxPolygonSet* set, const char* data);
bool ParseCircle(nxThingTemplate* thingTemplate, const char* data);

#endif
