/*
 * Looks up rectangles in the skin's definitions, cuts pixmaps out of its textures and builds
 * buttons from a pixmap pair or a label. FindSkinRect yields coordinates, NewSkinPixmap turns
 * coordinates into a pixmap, and NewBitmapButton takes such pixmaps over; the caller carries the
 * values from one to the next.
 */
#include "nxws/skin.h"

#include <cstring>

#include "engine/texturepixmap.h"
#include "nxws/application.h"
#include "nxws/button.h"
#include "system/system.h"
#include "util/strarray.h"
#include "util/tokenparser.h"

bool FindSkinRect(const nxStringArray* const list, const char* const name, int& x, int& y, int& w,
                  int& h) {
  x = -1;
  const size_t length = name ? std::strlen(name) : 0;
  for (int i = 0; list && name && i < list->Length(); i++) {
    // Reading def[length] stays inside the string, since strncmp has matched that many characters
    // first.
    const char* const def = static_cast<const char*>(list->Get(i));
    // The whole name: "MAXN" must not find the definition of "MAXOFFN" nor the reverse.
    if (std::strncmp(def, name, length) != 0 || def[length] != ' ') continue;
    char word[256];
    int32_t a = 0, b = 0, c = 0, d = 0;
    // Five values must be read, the name and four numbers. They go to locals, so a malformed
    // definition leaves x at -1 and y, w and h untouched.
    if (ScanParams(def, "%s %d,%d,%d,%d", word, sizeof(word), &a, &b, &c, &d) != 5) {
      SystemFail(kMsgStdout, "%s: nxws.cfg parse error in string: %s\n", name, def);
      return false;
    }
    x = a;
    y = b;
    w = c;
    h = d;
    return true;
  }
  SystemFail(kMsgStdout, "Cannot find titlebar button definition %s in nxws.cfg\n",
             name ? name : "");
  return false;
}

std::unique_ptr<nxTexturePixmap> NewSkinPixmap(nxApplication* const app,
                                               const char* const textureName, const int x,
                                               const int y, const int w, const int h) {
  nxTextureHandle* const texture = app && textureName ? app->GetTexture(textureName) : nullptr;
  if (!texture) return nullptr;
  return std::make_unique<nxTexturePixmap>(texture, x, y, w, h);
}

nxButton* NewBitmapButton(nxComponent* const parent, const int command,
                          std::unique_ptr<nxTexturePixmap> normal,
                          std::unique_ptr<nxTexturePixmap> pressed, const int frameStyle,
                          const uint32_t buttonStyle) {
  // The constructor takes the two styles in the opposite order, and both are integers, so a swap
  // would still compile.
  nxButton* const button = new nxButton(parent, command, buttonStyle, frameStyle);
  button->SetBitmaps(std::move(normal), std::move(pressed));
  button->ResizeToPreferred(0, 0);
  return button;
}

nxButton* NewTextButton(nxComponent* const parent, const int command, const char* const text,
                        const int frameStyle, const uint32_t buttonStyle) {
  nxButton* const button = new nxButton(parent, command, buttonStyle, frameStyle);
  button->SetText(text);
  button->ResizeToPreferred(0, 0);
  return button;
}
