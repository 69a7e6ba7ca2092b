// The controls only the editor's dialogs use: a check box of two or three states, a radio
// button, and a numeric spin box whose arrows step through its range with auto-repeat and whose
// number may also be typed.
#ifndef NX_ROOMSMITH_APP_CONTROLS_H
#define NX_ROOMSMITH_APP_CONTROLS_H

#include <string>
#include <cstdint>

#include "nxws/button.h"
#include "nxws/inputline.h"
#include "util/strarray.h"

class nxTimer;

// Button style bits of the check box.
const uint32_t kBsThreestate = 0x10000;
const uint32_t kBsCheckonclick = 0x20000;  // a click changes the state
// The style the editor gives its check boxes and radio buttons: selectable, two states.
const uint32_t kBsEditorcheck = kBsCheckonclick | kBsSelectable;

// Commands of the controls (event type 7).
enum nxControlCommand {
  nxcmdCheckSet = 0x800,       // info: 0, 1 or 2
  nxcmdCheckQuery = 0x801,     // out: the state
  nxcmdCheckChanging = 0x802,  // to the parent, before the state changes; info: the check box
  nxcmdRadioSet = 0x900,       // info: nonzero checks
  nxcmdRadioQuery = 0x901,     // out: 1 when checked
  nxcmdRadioChecked = 0x902,   // to the parent, it became checked; info: the radio button
  nxcmdSpinQuery = 0xa00,      // out: the value
  nxcmdSpinSet = 0xa01,        // info: the value
  nxcmdSpinAddString = 0xa02,  // info: an nxSpinString; out: the index used
  nxcmdSpinSetLimits = 0xa03   // info: an nxSpinLimits
};

struct nxSpinString {
  const char* text;
  int index;  // nxSpinBox::kAppend adds at the end
};

struct nxSpinLimits {
  int minimum, maximum;
  const char* format;  // printf text with one int conversion
};

class nxCheckBox : public nxButton {
 public:
  int32_t checkState;  // 0 off, 1 on, 2 the third state

  nxCheckBox(nxComponent* parent, int id, uint32_t buttonStyle = kBsEditorcheck);

  bool HandleEvent(nxInputEvent& event) override;
  void Click() override;

  // Tells the parent (nxcmdCheckChanging) before a change; values other than 0-2 are ignored
  // without a notice.
  void SetState(int32_t newState);
  using nxButton::SetState;
  int32_t GetCheckState() const { return checkState; }
};

class nxRadioButton : public nxButton {
 public:
  bool checked;

  nxRadioButton(nxComponent* parent, int id, uint32_t buttonStyle = kBsEditorcheck);

  bool HandleEvent(nxInputEvent& event) override;
  void Click() override;

  // Checking releases the rest of its group and tells the parent (nxcmdRadioChecked);
  // unchecking is silent.
  void SetChecked(bool on);
  bool IsChecked() const { return checked; }
};

class nxSpinBox : public nxInputLine {
 public:
  static const int kAppend = 999999;

  int32_t value;
  nxStringArray strings;  // when not empty, the value indexes it
  int32_t arrowState;     // 0 none, 1 up, 2 down
  int32_t minimum, maximum;
  std::string format;  // printf format of the shown value; empty for "%d"
  nxTimer* repeat;
  int32_t arrowSize;  // the control's height, taken when drawing
  int32_t repeatCount;
  bool wraps;  // past one end the arrows go on from the other; otherwise they stop there

  nxSpinBox(nxComponent* parent, int frameStyle);
  ~nxSpinBox() override;

  bool HandleEvent(nxInputEvent& event) override;
  void Draw() override;

  // Empties the value texts and shows the minimum.
  void SetLimits(int32_t minimumValue, int32_t maximumValue, const char* valueFormat);
  // Inserts a copy of the text at index (kAppend: at the end); returns the index used.
  int AddString(const char* text, int index = kAppend);
  // Clamps to the limits (or to the value texts) and shows the value.
  void SetValue(int32_t v);
  // Steps by delta from the shown value (a typed number counts, brought within the limits),
  // wrapping from one end of the range to the other when the box wraps, stopping at the end
  // otherwise.
  void Step(int32_t delta);
  void SetWrap(bool on) { wraps = on; }
  // The typed text as a value: one whole number within the limits, blanks around it allowed (a
  // box of value texts: one of its texts). False, v unchanged, for anything else.
  bool ReadTyped(int32_t& v) const;
  // One step of the held arrow: 1 for the first ten, then 5, then 10 from the twentieth on.
  void Tick();
  int32_t GetValue() const { return value; }

 private:
  bool HandleKey(nxInputEvent& event);
  bool HandleMouse(nxInputEvent& event);
  // Which arrow a point of the arrow square is: 1 up, 2 down, 0 outside the square.
  int ArrowAt(int x, int y) const;
  void StartRepeat();
  // Whether a key edits the number: every character typed without Ctrl or Alt, and the keys
  // that move and delete.
  bool EditsNumber(const nxInputEvent& event) const;
};

#endif
