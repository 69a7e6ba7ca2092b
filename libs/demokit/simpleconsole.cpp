/*
 * Keeps the text of a console and draws it in one of two views: a few short-lived message lines
 * over the picture while mode is 0, or the stored rows with a prompt below them. PutText feeds
 * both, building the current row, wrapping it to the frame and copying it to the message lines.
 * HandleKey edits the input and hands a finished line to ExecuteCommand, which echoes it, passes
 * it to the handler and stores it in the history. The constructor takes the frame and font sizes
 * from System, so these should be set up first. SetupColors must run before Draw can use the
 * configured colours.
 */
#include "demokit/simpleconsole.h"

#include <algorithm>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "demokit/commandrunner.h"
#include "geom/intrect.h"
#include "system/iface/driver2d.h"
#include "system/iface/texturemanager.h"
#include "system/system.h"
#include "system/systemcore.h"
#include "util/cfgfile.h"
#include "util/helpers.h"

namespace {

const char* const kSection = "SimpleConsole";
const int kMessageLife = 4000;  // ms a message line stays after the last message
const int kCursorBlink = 333;   // ms

int ConfigInt(const char* key, const int defaultValue) {
  return SystemConfig ? SystemConfig->GetInt(kSection, key, defaultValue) : defaultValue;
}

bool ConfigYesNo(const char* key, const bool defaultValue) {
  return SystemConfig ? SystemConfig->GetYesNo(kSection, key, defaultValue) : defaultValue;
}

const char* ConfigStr(const char* key, const char* defaultValue) {
  // The result is null only if defaultValue is, even when the configuration itself hands back
  // null.
  const char* const text =
      SystemConfig ? SystemConfig->GetStr(kSection, key, defaultValue) : defaultValue;
  return text ? text : defaultValue;
}

// "r,g,b": three whole numbers, blanks around each allowed.
bool ReadRgb(const char* text, int rgb[3]) {
  std::string part;
  for (int i = 0; i < 3; i++) {
    // The third part takes all the text that is left, so a fourth number is not ignored: "1,2,3,4"
    // leaves "3,4", which is no whole number.
    const char* const comma = i < 2 ? std::strchr(text, ',') : nullptr;
    if (i < 2 && !comma) return false;
    part.assign(text, comma ? size_t(comma - text) : std::strlen(text));
    int64_t value = 0;
    if (!ReadWholeNumber(part.c_str(), value)) return false;
    // Out of range is not an error: 300 becomes 255 and -5 becomes 0.
    rgb[i] = int(std::clamp<int64_t>(value, 0, 255));
    if (comma) text = comma + 1;
  }
  return true;
}

// The colour of the key, each component kept within 0 .. 255; a value that is not three whole
// numbers is named, and the default colour is used.
void ReadColor(const char* key, const char* defaultValue, int& r, int& g, int& b) {
  const char* const text = ConfigStr(key, defaultValue);
  int rgb[3] = {r, g, b};
  if (!ReadRgb(text, rgb)) {
    SystemPrintf(kMsgWarning,
                 "Value '%.40s' of [%s] %s is not a colour 'red,green,blue'; %s is used "
                 "instead!\n",
                 text, kSection, key, defaultValue);
    // The failed read may have filled a part of rgb, as "10,x,3" leaves 10 in the first place.
    // Reading the default overwrites all three; should that fail too, the caller's colour stays as
    // it was.
    if (!ReadRgb(defaultValue, rgb)) return;
  }
  r = rgb[0];
  g = rgb[1];
  b = rgb[2];
}

// True when now lies after the moment; the clock wraps, so only the difference counts.
bool IsLater(const int now, const int moment) {
  // With moment at 2147483647 and now one tick on, wrapped to -2147483648, the difference is 1 and
  // the answer true, where a plain comparison would say no. This holds while the two are less than
  // 2^31 ms apart, about 24 days. Equal times are not later.
  return int32_t(uint32_t(now) - uint32_t(moment)) > 0;
}

// Grows the rectangle to hold the one given by two corners in any order; an empty rectangle
// becomes that one.
void ExtendArea(nxIntRect* area, int x1, int y1, int x2, int y2) {
  if (x1 > x2) std::swap(x1, x2);
  if (y1 > y2) std::swap(y1, y2);
  // An empty rectangle must not take part in the union, or its meaningless corner would be drawn
  // into the area.
  if (area->xmin >= area->xmax || area->ymin >= area->ymax) {
    area->Set(x1, y1, x2, y2);
    return;
  }
  area->xmin = std::min(area->xmin, x1);
  area->ymin = std::min(area->ymin, y1);
  area->xmax = std::max(area->xmax, x2);
  area->ymax = std::max(area->ymax, y2);
}

void CopyLine(char* to, const char* from) {
  // Cuts the text to kLineSize - 1 characters and always ends it; the target must have room for
  // kLineSize.
  std::snprintf(to, nxSimpleConsole::kLineSize, "%s", from ? from : "");
}

nxDriver2D* Driver2D() { return System ? System->driver2D : nullptr; }

}  // namespace

nxSimpleConsole::nxSimpleConsole(nxCommandHandler* commandHandler) : handler(commandHandler) {
  const int lineMax = ConfigInt("LINEMAX", 4);
  historySize = std::clamp(ConfigInt("LINEHISTORY", 32), kMinHistory, kMaxHistory);
  transparent = ConfigYesNo("TRANSPBG", true);
  ReadColor("CONFG", "255,255,255", foregroundRed, foregroundGreen, foregroundBlue);
  ReadColor("CONBG", "0,0,0", backgroundRed, backgroundGreen, backgroundBlue);

  const int width = System ? System->FrameWidth : 0;
  const int height = System ? System->FrameHeight : 0;
  const char* const fontName = ConfigStr("CONFONT", "auto");
  // Counted in 64 bits so that a huge frame cannot overflow. A frame of 320x200 (64000 pixels)
  // gets font 6, 640x480 (307200) font 4 and 800x600 font 0.
  const int64_t area = int64_t(width) * height;
  const int autoFont = area <= 64000 ? 6 : area <= 307200 ? 4 : 0;
  if (StrCaseCmp(fontName, "auto") == 0) {
    font = autoFont;
  } else if (StrCaseCmp(fontName, "tiny") == 0) {
    font = 6;
  } else if (StrCaseCmp(fontName, "courier") == 0) {
    font = 4;
  } else if (StrCaseCmp(fontName, "police") == 0) {
    font = 0;
  } else {
    // The console goes on with the font auto would choose; the program decides whether to.
    font = autoFont;
    fontRefused = true;
    SystemFail(kMsgFatalError,
               "Bad value for CONFONT in configuration file.\n"
               "Use 'auto', 'tiny', 'courier', or 'police'\n");
  }

  // The font must be chosen by now, as TextHeight measures it. With a height of 200 and text 8
  // high the pitch is 10 and 20 - 2 = 18 rows are kept, which leaves space for the prompt Draw
  // puts below the last one.
  const int pitch = TextHeight() + 2;
  // A frame too small for text still gets one row to write into.
  rows = std::max(1, height / pitch - 2);
  lines.reset(new char[rows][kLineSize]());
  history.reset(new char[historySize][kLineSize]());
  // Needs rows, which limits the number of message lines.
  AllocMessages(lineMax);
  messageExpiry = cursorTime = SystemGetTime();
}

nxSimpleConsole::~nxSimpleConsole() = default;

void nxSimpleConsole::AllocMessages(const int count) {
  // With 18 rows a count of 4 stays 4, 40 becomes 17 and -3 becomes 1. At least one line must
  // exist, because Draw and PutMessage index the last one.
  messageLines = std::max(1, std::min(count, rows - 1));
  messageText.reset(new char[messageLines][kLineSize]());
  messageChanged.reset(new bool[messageLines]);
  std::fill(messageChanged.get(), messageChanged.get() + messageLines, true);
  messageCount = 0;
}

// Leaves no line to write to, so AllocMessages has to follow before the next PutText or Draw.
void nxSimpleConsole::FreeMessages() {
  messageText.reset();
  messageChanged.reset();
  messageLines = 0;
  messageCount = 0;
}

int nxSimpleConsole::TextHeight() const {
  int height = 0;
  if (System && System->driver2DInfo) System->driver2DInfo->GetTextHeight(&height, font);
  // The fallback also keeps the height above zero when no driver is there to ask.
  return height > 0 ? height : 8;
}

int nxSimpleConsole::TextWidth(const char* text) const {
  int width = 0;
  if (System && System->driver2DInfo) System->driver2DInfo->GetTextWidth(&width, font, text);
  return width;
}

int nxSimpleConsole::WrapWidth() const {
  // Message lines are written from x = 10 with a shadow one pixel further; console lines from
  // x = 1. A frame too narrow for ten characters is left to cut its lines rather than break
  // them into pieces of a character or two.
  const int width = System ? System->FrameWidth : 0;
  const int room = width - 12;
  // Zero tells PutText not to wrap at all. A frame 320 wide leaves 308 pixels, if ten wide
  // characters fit into that.
  return room >= TextWidth("MMMMMMMMMM") ? room : 0;
}

void nxSimpleConsole::Show() { mode = 1; }

void nxSimpleConsole::Hide() {
  // The message view does not clear its background, so the console's picture has to be wiped here.
  if (nxDriver2D* const g2d = Driver2D()) g2d->ClearAll(0);
  mode = 0;
}

void nxSimpleConsole::PutText(const char* format, ...) {
  char text[kLineSize];
  va_list args;
  va_start(args, format);
  std::vsnprintf(text, sizeof(text), format, args);
  va_end(args);
  if (!*text) return;

  char* line = lines[currentLine];
  int length = int(std::strlen(line));
  const int room = WrapWidth();
  for (const char* c = text; *c; c++) {
    if (*c == '\b') {
      // Only the current row can be shortened; a backspace at its start does nothing.
      if (length > 0) line[--length] = 0;
    } else if (*c == '\n') {
      PutMessage(line, true);
      NewLine();
      line = lines[currentLine];
      length = 0;
    } else if (length < kLineSize - 1) {
      line[length++] = *c;
      line[length] = 0;
      // Asking for more than one character leaves at least one in the row, so each break makes
      // progress even when a single character is too wide. A blank at the edge does not start a
      // new row.
      if (room > 0 && length > 1 && *c != ' ' && TextWidth(line) > room) {
        // The line goes on in the next one, from its last word when it has a blank to break
        // at, else from this character.
        char* blank = std::strrchr(line, ' ');
        // Breaking at a blank in first place would leave an empty row and carry the same word on,
        // so the row is cut before the new character instead.
        if (blank == line) blank = nullptr;
        char rest[kLineSize];
        // Copied before the cut and before NewLine, which may move the rows. "show the por"
        // becomes "show the" with "por" going on below; without a blank only the last character
        // moves.
        CopyLine(rest, blank ? blank + 1 : line + length - 1);
        if (blank) *blank = 0;
        else line[length - 1] = 0;
        PutMessage(line, true);
        NewLine();
        line = lines[currentLine];
        CopyLine(line, rest);
        length = int(std::strlen(line));
      }
    }
  }
  // A message without a line end shows at once and is completed in place by the next one.
  if (length > 0) PutMessage(line, false);
}

void nxSimpleConsole::NewLine() {
  if (currentLine < rows - 1) {
    currentLine++;
  } else {
    // The rows overlap as one block, hence memmove. The oldest row is lost and currentLine stays
    // on the last one.
    std::memmove(lines[0], lines[1], size_t(rows - 1) * kLineSize);
  }
  lines[currentLine][0] = 0;
}

void nxSimpleConsole::PutMessage(const char* line, const bool finished) {
  // The lines move up only when another message needs the room, so a full set stays visible until
  // then.
  if (messageCount >= messageLines) {
    for (int i = 0; i + 1 < messageLines; i++) {
      std::memcpy(messageText[i], messageText[i + 1], kLineSize);
      messageChanged[i] = true;
    }
    messageCount = messageLines - 1;
  }
  CopyLine(messageText[messageCount], line);
  messageChanged[messageCount] = true;
  messageExpiry = SystemGetTime() + kMessageLife;
  // An unfinished line keeps its slot, and the next call writes over it: "Load" is replaced by
  // "Loading" in the same place.
  if (finished) messageCount++;
}

void nxSimpleConsole::ExecuteCommand(const char* line) {
  if (!line) line = "";
  PutText("nx# %s\n", line);
  if (!*line) return;
  if (!handler || !handler->PerformLine(line)) PutText("Unknown command: %s\n", line);

  // At most historySize - 1 commands are kept; the last slot stays empty for Down to reach.
  if (historyCount <= historySize - 2) {
    CopyLine(history[historyCount++], line);
  } else {
    // With historySize 32, entries 1 to 30 move down to 0 to 29 and the new command goes into 30.
    // Slot 31 is not written.
    for (int i = 0; i + 1 <= historySize - 2; i++)
      std::memcpy(history[i], history[i + 1], kLineSize);
    CopyLine(history[historySize - 2], line);
  }
}

void nxSimpleConsole::HandleKey(const int key) {
  switch (key) {
  case 10:
    ExecuteCommand(input);
    input[0] = 0;
    inputLength = 0;
    // One past the newest command, so the next step back shows the line just entered.
    historyPosition = historyCount;
    return;
  case 8:
    if (inputLength > 0) input[--inputLength] = 0;
    return;
  case 9: Hide(); return;
  case 1000:
    // Stops at the oldest command. What was being typed is replaced and not kept; with no history
    // yet, slot 0 is empty and the input becomes empty too.
    if (historyPosition > 0) historyPosition--;
    CopyLine(input, history[historyPosition]);
    inputLength = int(std::strlen(input));
    return;
  case 1001:
    if (historyPosition < historyCount) historyPosition++;
    CopyLine(input, historyPosition < historyCount ? history[historyPosition] : "");
    inputLength = int(std::strlen(input));
    return;
  default:
    if (key >= 32 && key <= 255 && inputLength < inputMax) {
      input[inputLength++] = char(key);
      input[inputLength] = 0;
    }
    return;
  }
}

void nxSimpleConsole::Draw(nxIntRect* area) {
  nxDriver2D* const g2d = Driver2D();
  if (!g2d) return;
  const int now = SystemGetTime();
  g2d->SetFontID(font);
  const int pitch = TextHeight() + 2;
  bool doubleBuffer = false;
  g2d->GetDoubleBufferState(&doubleBuffer);

  if (mode == 0) {
    // One line goes at a time: the top one is dropped and the clock set again, so four lines need
    // about 16 seconds after the last message to disappear.
    if (IsLater(now, messageExpiry)) {
      for (int i = 0; i + 1 < messageLines; i++) {
        std::memcpy(messageText[i], messageText[i + 1], kLineSize);
        messageChanged[i] = true;
      }
      if (messageCount > 0) messageCount--;
      messageText[messageLines - 1][0] = 0;
      messageChanged[messageLines - 1] = true;
      messageExpiry = now + kMessageLife;
    }
    for (int i = 0; i < messageLines; i++) {
      const char* const text = messageText[i];
      // The shadow goes first, one pixel right and down, so that the text lies on top of it.
      g2d->Write(11, 11 + i * pitch, backgroundIndex, -1, text);
      g2d->Write(10, 10 + i * pitch, foregroundIndex, -1, text);
      // With double buffering the lines are reported on each call, otherwise only after a change.
      if ((doubleBuffer || messageChanged[i]) && area)
        ExtendArea(area, 10, 10 + i * pitch, 11 + TextWidth(text), 11 + (i + 1) * pitch);
      messageChanged[i] = false;
    }
    return;
  }

  if (IsLater(now, cursorTime)) {
    cursorOn = !cursorOn;
    cursorTime = now + kCursorBlink;
  }
  char prompt[kLineSize + 8];
  std::snprintf(prompt, sizeof(prompt), cursorOn ? "nx# %s_" : "nx# %s", input);
  // Unfinished text in the current row counts as a row of its own with the prompt below it; if the
  // row is empty the prompt takes its place. With currentLine 5 the prompt is at 6 or at 5.
  const int shown = lines[currentLine][0] ? currentLine + 1 : currentLine;
  auto row = [&](const int i) { return i < shown ? lines[i] : prompt; };

  if (transparent) {
    for (int i = 0; i <= shown; i++) {
      g2d->Write(2, 1 + i * pitch, backgroundIndex, -1, row(i));
      g2d->Write(1, i * pitch, foregroundIndex, -1, row(i));
      if (doubleBuffer && area)
        ExtendArea(area, 1, i * pitch, 2 + TextWidth(row(i)), (i + 1) * pitch + 1);
    }
    return;
  }
  g2d->Clear(backgroundIndex);
  if (doubleBuffer && area && System)
    ExtendArea(area, 0, 0, System->FrameWidth - 1, System->FrameHeight - 1);
  for (int i = 0; i <= shown; i++) g2d->Write(1, i * pitch, foregroundIndex, -1, row(i));
}

void nxSimpleConsole::Clear() {
  input[0] = 0;
  inputLength = 0;
  messageCount = 0;
  // Emptying the first row is enough: Draw shows none beyond currentLine, and NewLine empties a
  // row before it is used. The command history is kept.
  currentLine = 0;
  lines[0][0] = 0;
  for (int i = 0; i < messageLines; i++) {
    messageText[i][0] = 0;
    messageChanged[i] = true;
  }
}

void nxSimpleConsole::SetMaxLines(const int count) {
  FreeMessages();
  // -1 goes back to the configured number. The messages shown so far are lost, and AllocMessages
  // applies its limits, so 0 gives one line.
  AllocMessages(count == -1 ? ConfigInt("LINEMAX", 4) : count);
}

void nxSimpleConsole::SetupColors(nxTextureManager* manager) {
  if (!manager) return;
  manager->FindRGB(foregroundRed, foregroundGreen, foregroundBlue, &foregroundIndex);
  manager->FindRGB(backgroundRed, backgroundGreen, backgroundBlue, &backgroundIndex);
}

void nxSimpleConsole::SetTransparency(const int value) {
  // -1 goes back to the configuration, 0 means opaque and other values transparent.
  transparent = value == -1 ? ConfigYesNo("TRANSPBG", true) : value != 0;
}

void WriteText2D(const int x, const int y, const int foreground, const int background,
                 const char* format, ...) {
  nxDriver2D* const g2d = Driver2D();
  if (!g2d) return;
  char text[nxSimpleConsole::kLineSize];
  va_list args;
  va_start(args, format);
  std::vsnprintf(text, sizeof(text), format, args);
  va_end(args);
  // No font is set here, so the text comes out in the one the driver has at that moment, such as
  // the one Draw set last.
  g2d->Write(x, y, foreground, background, text);
}
