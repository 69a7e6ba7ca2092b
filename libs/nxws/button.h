// A push button with a text, a pair of pixmaps or both. A click sends its command to the parent;
// group buttons behave as radio buttons and stay pressed until another of their group is.
#ifndef NX_NXWS_BUTTON_H
#define NX_NXWS_BUTTON_H

#include "nxws/component.h"

// Button style bits.
const uint32_t kBsShiftpressed = 0x1;  // the content moves by (1, 1) while pressed
const uint32_t kBsDefault = 0x2;       // answers nxcmdQueryDefault even when not focused
const uint32_t kBsSelectable = 0x4;
const uint32_t kBsNomouseselect = 0x8;
const uint32_t kBsNokeyselect = 0x10;
const uint32_t kBsGroup = 0x20;
const uint32_t kBsDismiss = 0x40;  // a click ends the innermost modal run with the command
const uint32_t kBsTextbelow = 0x100;

// Frame styles.
const int kBfFlat = 0;
const int kBfChamfered = 1;
const int kBfDouble = 2;
const int kBfSingle = 3;
const int kBfPressedonly = 4;

class nxButton : public nxComponent {
 public:
  // Each image the button draws, and beside it its owner: the same image when the button was
  // handed it, else empty (the image is borrowed). The pressed image that is the normal one has
  // no owner of its own.
  nxTexturePixmap* normalPixmap;
  std::unique_ptr<nxTexturePixmap> ownedNormal;
  nxTexturePixmap* pressedPixmap;
  std::unique_ptr<nxTexturePixmap> ownedPressed;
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

  // The images are the button's from now on; without a pressed image it shows the normal one.
  void SetBitmaps(std::unique_ptr<nxTexturePixmap> normal,
                  std::unique_ptr<nxTexturePixmap> pressedImage);
  // Borrowed images, which the caller keeps alive while the button shows them. An image the
  // button owns already and is given again stays its own.
  void SetBitmaps(nxTexturePixmap* normal, nxTexturePixmap* pressedImage);
  void GetBitmaps(nxTexturePixmap*& normal, nxTexturePixmap*& pressedImage) const;
  void FreeBitmaps();
  void ReleaseGroup();
  int GetCommand() const { return command; }
  bool IsPressed() const { return pressed; }

 private:
  bool HandleKey(nxInputEvent& event);
  // Hands over the button's owner of the image: empty when the button does not own it.
  std::unique_ptr<nxTexturePixmap> TakeOwned(const nxTexturePixmap* image);
};

#endif
