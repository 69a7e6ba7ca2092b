// Passive controls: a label whose hot key and mouse presses go to a linked control, a group
// frame with a caption, a filled rectangle, a pixmap and an aligned text.
#ifndef NX_NXWS_STATIC_H
#define NX_NXWS_STATIC_H

#include <memory>

#include "nxws/component.h"

// Static styles.
const int kSsLabel = 1;
const int kSsGroupframe = 2;
const int kSsRect = 3;
const int kSsPixmap = 4;
const int kSsText = 5;

// Text alignment: bits 0-1 horizontal, bits 2-3 vertical; 3 in either pair draws nothing.
const int kTaLeft = 0;
const int kTaRight = 1;
const int kTaHcenter = 2;
const int kTaTop = 0;
const int kTaBottom = 4;
const int kTaVcenter = 8;

class nxStatic : public nxComponent {
 public:
  int hotKey;
  int staticStyle;
  nxComponent* link;
  std::unique_ptr<nxTexturePixmap> pixmap;
  int textAlign;
  nxComponent* savedKeyboardCapture;
  nxComponent* savedMouseCapture;
  bool linkFocused;

  nxStatic(nxComponent* parent, nxComponent* link, const char* text, int style);
  nxStatic(nxComponent* parent, int style);
  nxStatic(nxComponent* parent, nxTexturePixmap* pixmap);
  ~nxStatic() override;

  void SetText(const char* text) override;
  bool HandleEvent(nxInputEvent& event) override;
  bool PostHandleEvent(nxInputEvent& event) override;
  void Draw() override;
  void GetPreferredSize(int& w, int& h) override;

  bool IsHotKey(const nxInputEvent& event) const;
  void SetTextAlign(int bits);
  void UpdateLinkFocus();

 private:
  void Setup(int style);
};

#endif
