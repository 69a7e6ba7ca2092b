// The statements a SECTOR and a THING share (VERTEX, CIRCLE, POLYGON, TEXNR, TEXLEN, FOG, BSP,
// TRIGGER, ACTIVATE, LIGHTX), read the same way into either polygon set.
#ifndef NX_LOADER_POLYSETSTMT_H
#define NX_LOADER_POLYSETSTMT_H

#include <cstdint>

class nxLoadContext;
class nxPolygonSet;
class nxTextureHandle;
class nxTextureList;
class nxThingTemplate;
class nxWorld;
struct nxStatement;

// Vertices of one sector after a CIRCLE or SKYDOME: a few bytes of text make a vertex per count,
// so a runaway count, or many statements, would otherwise fill the memory.
const int kLoaderMaxSectorVertices = 100000;

// Room for that many more vertices beside those the holder has (kind and name for the message);
// otherwise a message naming the limit.
bool LoaderRoomForVertices(nxLoadContext& load, int64_t have, const char* kind, const char* name,
                           int64_t more, const char* what);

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
// The vertices of a CIRCLE statement, added to the set; refused when the set would then hold
// more than kLoaderMaxSectorVertices.
bool ParseCircle(nxLoadContext& load, nxPolygonSet* set, const char* data);
bool ParseCircle(nxLoadContext& load, nxThingTemplate* thingTemplate, const char* data);

#endif
