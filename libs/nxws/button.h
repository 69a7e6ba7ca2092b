// A push button with a text, a pair of pixmaps or both. A click sends its command to the parent;
// group buttons behave as radio buttons and stay pressed until another of their group is.
#ifndef NX_NXWS_BUTTON_H
#define NX_NXWS_BUTTON_H

#include "nxws/component.h"

// Button style bits.
const uint32_t NXBS_SHIFTPRESSED = 0x1;  // the content moves by (1, 1) while pressed
const uint32_t NXBS_DEFAULT = 0x2;       // answers nxcmdQueryDefault even when not focused
const uint32_t NXBS_SELECTABLE = 0x4;
const uint32_t NXBS_NOMOUSESELECT = 0x8;
const uint32_t NXBS_NOKEYSELECT = 0x10;
const uint32_t NXBS_GROUP = 0x20;
const uint32_t NXBS_DISMISS = 0x40;  // a click ends the innermost modal run with the command
const uint32_t NXBS_TEXTBELOW = 0x100;

// Frame styles.
const int NXBF_FLAT = 0;
const int NXBF_CHAMFERED = 1;
const int NXBF_DOUBLE = 2;
const int NXBF_SINGLE = 3;
const int NXBF_PRESSEDONLY = 4;

class nxButton : public nxComponent {
 public:
  nxTexturePixmap* normalPixmap;
  nxTexturePixmap* pressedPixmap;
  bool ownsPixmaps;
  int command;
  bool isDefault;
  int hotKey;
  uint32_t buttonStyle;
  int frameStyle;
  bool pressed;

  nxButton(nxComponent* parent, int command, uint32_t buttonStyle, int frameStyle);
  ~nxButton() override;

  void SetText(const char* text) override;
  bool HandleEvent(nxInputEvent& event) override;
  bool PostHandleEvent(nxInputEvent& event) override;
  void Draw() override;
  void SetState(uint32_t mask, bool on) override;
  void GetPreferredSize(int& w, int& h) override;
  virtual void SetPressed(bool on);
  virtual void Click();

  void SetBitmaps(nxTexturePixmap* normal, nxTexturePixmap* pressedImage, bool owned);
  void GetBitmaps(nxTexturePixmap*& normal, nxTexturePixmap*& pressedImage) const;
  void FreeBitmaps();
  void ReleaseGroup();
  int GetCommand() const { return command; }
  bool IsPressed() const { return pressed; }

 private:
  bool HandleKey(nxInputEvent& event);
};

#endif
