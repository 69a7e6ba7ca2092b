// THING and SIXFACE: things in sectors and thing templates of worlds and libraries; LIGHT in
// sectors and rooms.
#ifndef NX_LOADER_THINGSTMT_H
#define NX_LOADER_THINGSTMT_H

class nxLoadContext;
class nxSector;
class nxStatLight;
class nxTextureList;
class nxThing;
class nxThingTemplate;
class nxWorld;

// Each thing statement gives a new named thing of the sector, counted; the caller adds it to
// the sector's list.
nxThing* ParseThingStatement(nxLoadContext& load, const char* name, nxWorld* world, char* data,
                             nxTextureList* textures, nxSector* sector);
nxThing* ParseSixfaceStatement(nxLoadContext& load, const char* name, nxWorld* world, char* data,
                               nxTextureList* textures, nxSector* sector);
// Each gives a new named template. A polygon that names a vertex the template lacks is
// reported and left out when the template ends.
nxThingTemplate* ParseThingTemplate(nxLoadContext& load, const char* name, char* data,
                                    nxTextureList* textures);
nxThingTemplate* ParseSixfaceTemplate(nxLoadContext& load, const char* name, char* data,
                                      nxTextureList* textures);

// A new static light from the short form "x,y,z:radius,r,g,b,dynamic" or the CENTER, RADIUS,
// DYNAMIC, COLOR and HALO statements; counted.
nxStatLight* ParseLightStatement(nxLoadContext& load, char* data);

#endif
