// Helpers that cut the skin's bitmaps: rectangle definitions of the skin file and pixmaps of
// its textures.
#ifndef NX_NXWS_SKIN_H
#define NX_NXWS_SKIN_H

class nxApplication;
class nxStringArray;
class nxTexturePixmap;

// The rectangle of the definition named exactly so ("NAME x,y,w,h"). A missing or malformed
// definition is reported and handed to the fatal-error hook; false (x = -1) when it returns.
bool FindSkinRect(const nxStringArray* list, const char* name, int& x, int& y, int& w, int& h);
// A pixmap of a rectangle of the named texture; null when the application has no such texture.
nxTexturePixmap* NewSkinPixmap(nxApplication* app, const char* textureName, int x, int y, int w,
                               int h);

#endif
