// BEZIER in things (curves of a polygon set) and in thing templates (curve templates), and the
// curve statements of thing templates.
#ifndef NX_LOADER_BEZIERSTMT_H
#define NX_LOADER_BEZIERSTMT_H

class nxLoadContext;
class nxBezier;
class nxBezierTemplate;
class nxTextureHandle;
class nxTextureList;
class nxThing;
class nxThingTemplate;
class nxWorld;

// A new named curve with the default texture; its VERTICES name control vertices of the thing,
// and an index the thing lacks is reported and leaves that point at the origin. The caller adds
// the curve to the thing.
nxBezier* ParseBezierStatement(nxLoadContext& load, const char* name, nxWorld* world, char* data,
                               nxTextureList* textures, nxTextureHandle* defaultTexture,
                               float textureLength, nxThing* thing);
// A new named curve template owned by nobody yet; the caller adds it to the template.
nxBezierTemplate* ParseBezierTemplate(nxLoadContext& load, const char* name, char* data,
                                      nxTextureList* textures, nxTextureHandle* defaultTexture,
                                      float textureLength, nxThingTemplate* thingTemplate);
// Reports every curve template index the template's control vertices lack; false when any.
bool CheckTemplateCurves(nxLoadContext& load, const nxThingTemplate* thingTemplate,
                         const char* name);

#endif
