// A horizontal or vertical scroll bar: two arrow buttons, a thumb and the track between them,
// with auto-repeat for held arrows and track presses and dragging of the thumb. Its owner sets
// and reads the status with messages and is told of every change of position.
#ifndef NX_NXWS_SCROLLBAR_H
#define NX_NXWS_SCROLLBAR_H

#include <cstdint>

#include "nxws/component.h"

class nxButton;
class nxTimer;

// Scroll bar messages (command events).
const int nxcmdScrollSetStatus = 0x600;  // info: the nxScrollStatus to copy in; answered 0
const int nxcmdScrollGetStatus = 0x601;  // info: the nxScrollStatus to fill; answered 0
const int nxcmdScrollChanged = 0x602;    // to the parent, info: the bar

// Actions of a held arrow or track press.
const int kSbNone = 0;
const int kSbMinus = 1001;
const int kSbPlus = 1002;
const int kSbPageback = 1003;
const int kSbPageforward = 1004;

struct nxScrollStatus {
  int32_t position;
  int32_t maximum;  // the highest position
  int32_t page;     // the part of the total that is shown
  int32_t total;
  int32_t step;      // an arrow's change
  int32_t pageStep;  // a track press's change
};

class nxScrollBar : public nxComponent {
 public:
  int frame;  // 0 double sunken frame, 1 single, anything else draws nothing
  nxButton* minus;
  nxButton* plus;
  nxButton* thumb;
  nxTimer* timer;
  int action;
  bool horizontal;
  bool dragging;
  int grabX, grabY;  // thumb coordinates
  int usable;        // distance over which the thumb's centre moves
  nxScrollStatus status;

  nxScrollBar(nxComponent* parent, int frame);
  ~nxScrollBar() override;

  bool SetRect(int xmin, int ymin, int xmax, int ymax) override;
  void Draw() override;
  bool HandleEvent(nxInputEvent& event) override;
  using nxComponent::SetRect;

  void SetPosition(int position);

 private:
  void PlaceThumb();
  void UpdateArrows();
  void Step();
  void StartTrackPress(int x, int y);
  int ThumbStart() const;
};

#endif
