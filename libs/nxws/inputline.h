// A one-line text editor of bounded length: the text scrolls so that the cursor stays visible,
// and it is edited with the keyboard and the mouse, with a selection, insert and overwrite modes
// and a blinking cursor. Subclasses filter what may be typed through AcceptChar and AcceptText.
#ifndef NX_NXWS_INPUTLINE_H
#define NX_NXWS_INPUTLINE_H

#include "nxws/component.h"

class nxTimer;

class nxInputLine : public nxComponent {
 public:
  std::unique_ptr<char[]> line;  // maxLength + 1 characters
  int maxLength;
  int firstVisible;
  int cursor;
  int selStart, selEnd;  // not ordered; equal when nothing is selected
  bool cursorShown;
  nxIntRect cursorRect;
  int originX, originY;
  int frameStyle;  // 0 none, 1 sunken, 2 sunken with a second inner bevel
  nxTimer* blink;

  nxInputLine(nxComponent* parent, int maxLength, int frameStyle);
  ~nxInputLine() override;

  void SetText(const char* text) override;
  void GetText(char* buffer, int size) const override;
  const char* GetText() const override;
  bool HandleEvent(nxInputEvent& event) override;
  void Draw() override;
  void SetState(uint32_t mask, bool on) override;
  virtual bool IsValidCursorPos(int position);
  virtual bool AcceptChar(int character);
  virtual bool AcceptText(const char* text);

  void SetCursorPos(int position, bool extend);
  void SetSelection(int start, int end);
  void DeleteSelection();
  int CharX(int index);
  int Length() const;
  bool HasSelection() const { return selStart != selEnd; }

 private:
  int WidthBetween(int from, int to);
  int PositionAt(int x);
  bool HandleKey(const nxInputEvent& event);
  void TypeChar(int character);
  void UpdateCursorRect();
  bool InsertMode() const;
};

#endif
