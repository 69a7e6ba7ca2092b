// SPRITE: sprite templates at world and library level, sprite instances in sectors and rooms.
#ifndef NX_LOADER_SPRITESTMT_H
#define NX_LOADER_SPRITESTMT_H

class nxLoadContext;
struct nxStatement;
class nxNamedObjVector;
class nxSector;
class nxSprite3D;
class nxSpriteTemplate;
class nxTextureList;
class nxWorld;

// Most vertex positions all frames of one template may hold together: a FRAME of a few bytes
// makes a frame of the template's full vertex count.
const int kLoaderMaxSpriteEntries = 1 << 22;

// The body of a SPRITE template statement, added to what the template already has.
bool ParseSpriteTemplate(nxLoadContext& load, nxSpriteTemplate* tmpl, char* data,
                         nxTextureList* textures);
// The body of a SPRITE instance statement; counts the sprite. Always true.
bool ParseSpriteStatement(nxLoadContext& load, nxSprite3D* sprite, nxWorld* world, char* data,
                          nxTextureList* textures);

// A SPRITE template statement: the template of that name in the vector (a new one appended
// when there is none) gets the body. False when the body fails.
bool LoaderSpriteTemplate(nxLoadContext& load, nxNamedObjVector& templates,
                          const nxStatement& statement, nxTextureList* textures);
// Completes each template of the vector once, after the statement that defined it: its
// triangles are checked against its vertices, its vertices put in detail order and its frames'
// boxes computed. Templates completed before are left as they are.
void LoaderCompleteSpriteTemplates(nxNamedObjVector& templates);
// A SPRITE instance statement of a sector or room: a new sprite of the world standing in the
// sector.
void LoaderSectorSprite(nxLoadContext& load, nxSector* sector, nxWorld* world,
                        const nxStatement& statement, nxTextureList* textures);

#endif
