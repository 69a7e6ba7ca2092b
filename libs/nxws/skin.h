// Helpers that cut the skin's bitmaps: rectangle definitions of the skin file and pixmaps of
// its textures.
#ifndef NX_NXWS_SKIN_H
#define NX_NXWS_SKIN_H

#include <cstdint>
#include <memory>

#include "engine/texturepixmap.h"

class nxApplication;
class nxButton;
class nxComponent;
class nxStringArray;

// The rectangle of the definition named exactly so ("NAME x,y,w,h"). A missing or malformed
// definition is reported and handed to the fatal-error hook; false (x = -1) when it returns.
bool FindSkinRect(const nxStringArray* list, const char* name, int& x, int& y, int& w, int& h);
// A pixmap of a rectangle of the named texture; null when the application has no such texture.
std::unique_ptr<nxTexturePixmap> NewSkinPixmap(nxApplication* app, const char* textureName, int x,
                                               int y, int w, int h);

// A button with the two pixmaps, which it owns, sized to its preferred size at its top-left
// corner; the pressed pixmap may be null.
nxButton* NewBitmapButton(nxComponent* parent, int command, std::unique_ptr<nxTexturePixmap> normal,
                          std::unique_ptr<nxTexturePixmap> pressed, int frameStyle,
                          uint32_t buttonStyle);
// A button with a label, sized the same way.
nxButton* NewTextButton(nxComponent* parent, int command, const char* text, int frameStyle,
                        uint32_t buttonStyle);

#endif
