// The demos' text console, drawn over the 3D view on the 2D driver. Hidden, it shows the last
// few messages in the top left corner, each dropped a few seconds after the last message; shown,
// it covers the screen with its scroll-back lines and an input line with a blinking cursor, and
// performs each entered line through its command handler.
#ifndef NX_DEMOKIT_SIMPLECONSOLE_H
#define NX_DEMOKIT_SIMPLECONSOLE_H

#include <memory>

#include "system/console.h"

class nxCommandHandler;
class nxIntRect;
class nxTextureManager;

class nxSimpleConsole : public nxConsole {
 public:
  // Every text buffer holds at most this many characters and a terminator.
  static constexpr int kLineSize = 256;
  // Limits of LINEHISTORY: below 2 no command would be kept.
  static constexpr int kMinHistory = 2;
  static constexpr int kMaxHistory = 1024;

  // Reads section "SimpleConsole" of the program's configuration; the handler is borrowed and
  // may be null (entered lines are then only echoed and reported as unknown).
  explicit nxSimpleConsole(nxCommandHandler* handler);
  ~nxSimpleConsole() override;
  nxSimpleConsole(const nxSimpleConsole&) = delete;
  nxSimpleConsole& operator=(const nxSimpleConsole&) = delete;

  void Show() override;
  void Hide() override;
  void PutText(const char* format, ...) override __attribute__((format(printf, 2, 3)));
  void ExecuteCommand(const char* line) override;
  void Draw(nxIntRect* area) override;
  bool IsActive() override { return mode == 1; }
  void Clear() override;

  // Input-line editing: Enter, Backspace, Tab (hides), Up and Down (history), characters.
  void HandleKey(int key);
  // Re-creates the message lines: count of them, or LINEMAX for -1; at least one, and fewer
  // than the rows that fit on the screen.
  void SetMaxLines(int count);
  // After the driver's palette is set up, before the first Draw.
  void SetupColors(nxTextureManager* manager);
  // -1 reads TRANSPBG again; else non-zero means transparent.
  void SetTransparency(int value);
  bool GetTransparency() const { return transparent; }
  int GetForegroundColor() const { return foregroundIndex; }
  int GetBackgroundColor() const { return backgroundIndex; }

  // Read access for tests and overlays.
  int GetRows() const { return rows; }
  int GetMessageLines() const { return messageLines; }
  const char* GetMessageLine(int i) const { return messageText[i]; }
  const char* GetInput() const { return input; }
  int GetHistoryCount() const { return historyCount; }
  const char* GetHistoryEntry(int i) const { return history[i]; }
  int GetFont() const { return font; }
  // True when the configuration's CONFONT was refused (reported, and the automatic font
  // taken): a program that will not run on a bad configuration stops here.
  bool FontRefused() const { return fontRefused; }

 private:
  // Puts a console line into the message area; an open line is replaced by the next message.
  void PutMessage(const char* line, bool finished);
  // A newline on the console lines: the next becomes current, or all move up at the last row.
  void NewLine();
  void AllocMessages(int count);
  void FreeMessages();
  int TextHeight() const;
  int TextWidth(const char* text) const;
  // The widest a line may be drawn before it goes on in the next one; 0 when unknown.
  int WrapWidth() const;

  int foregroundIndex = 0;
  int foregroundRed = 255, foregroundGreen = 255, foregroundBlue = 255;
  int backgroundIndex = 0;
  int backgroundRed = 0, backgroundGreen = 0, backgroundBlue = 0;
  bool transparent = true;
  int mode = 0;  // 0 hidden (message lines), 1 shown
  int font = 4;
  bool fontRefused = false;
  nxCommandHandler* handler;
  int messageExpiry = 0;  // ms
  bool cursorOn = false;
  int cursorTime = 0;  // ms
  std::unique_ptr<char[][kLineSize]> lines;
  int currentLine = 0;
  int rows = 1;
  std::unique_ptr<bool[]> messageChanged;
  std::unique_ptr<char[][kLineSize]> messageText;
  int messageCount = 0;
  int messageLines = 0;
  char input[kLineSize] = {};
  int inputLength = 0;
  int inputMax = kLineSize - 1;
  std::unique_ptr<char[][kLineSize]> history;
  int historyCount = 0;
  int historySize = 0;
  int historyPosition = 0;
};

// Formatted text on the system's 2D driver in the font that is selected; longer texts than
// nxSimpleConsole::kLineSize - 1 characters are cut.
void WriteText2D(int x, int y, int foreground, int background, const char* format, ...)
    __attribute__((format(printf, 5, 6)));

#endif
