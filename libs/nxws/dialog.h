// A container of controls: it frames its area, moves the keyboard focus between controls and
// groups, activates the default control on Enter, can lay its children out in rows, and passes
// the commands it does not handle to its parent.
#ifndef NX_NXWS_DIALOG_H
#define NX_NXWS_DIALOG_H

#include "nxws/component.h"

// Dialog frame styles.
const int kDfNone = 0;
const int kDfHband = 1;
const int kDfVband = 2;
const int kDf3D = 3;

class nxDialog : public nxComponent {
 public:
  int frameStyle;
  int gapX, gapY;  // -1: no automatic layout
  bool autoSize;
  nxComponent* firstControl;
  int borderW, borderH;

  nxDialog(nxComponent* parent, int frameStyle);
  ~nxDialog() override;

  bool HandleEvent(nxInputEvent& event) override;
  void Draw() override;
  bool SetRect(int xmin, int ymin, int xmax, int ymax) override;
  void ConstrainSize(int& w, int& h) override;
  void GetPreferredSize(int& w, int& h) override;
  using nxComponent::SetRect;

  void SetAutoLayout(int horizontalGap, int verticalGap, bool autoSizeDialog);
  void GetBorderSize(int& w, int& h) const;

 private:
  bool AutoLayout() const { return gapX >= 0 && gapY >= 0; }
};

#endif
