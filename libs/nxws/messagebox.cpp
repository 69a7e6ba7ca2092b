#include "nxws/messagebox.h"

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "nxws/application.h"
#include "nxws/button.h"
#include "nxws/dialog.h"
#include "nxws/skin.h"
#include "nxws/static.h"
#include "nxws/window.h"
#include "util/messagetype.h"
#include "system/system.h"

namespace {

struct nxMessageButton {
  uint32_t flag;
  const char* text;
  int command;
  uint32_t style;
};

const nxMessageButton kButtons[] = {{kMbOk, "~Ok", nxcmdOK, 0x147},
                                    {kMbCancel, "Cancel", nxcmdCancel, 0x145},
                                    {kMbAbort, "~Abort", nxcmdAbort, 0x145},
                                    {kMbRetry, "~Retry", nxcmdRetry, 0x147},
                                    {kMbIgnore, "~Ignore", nxcmdIgnore, 0x145}};

const char* const kIconTexture = "img/NXWS/msgicons.png";
const int kIconSize = 32;
const int kIconX[] = {0, 64, 32, 96, 128, 0};  // by icon number 1-5
const int kMargin = 8;
const int kButtonGap = 16;

// The text cut into lines: at most the longest allowed count, each at most the allowed length.
std::vector<std::string> SplitLines(const char* const text) {
  std::vector<std::string> lines;
  const std::string all = text ? text : "";
  size_t start = 0;
  while (int(lines.size()) < kMessageBoxMaxLines) {
    const size_t end = all.find('\n', start);
    const std::string piece = all.substr(start, end == std::string::npos ? end : end - start);
    lines.push_back(piece.substr(0, kMessageBoxLineLength));
    if (end == std::string::npos) break;
    start = end + 1;
  }
  return lines;
}

// What the font can show: bytes that do not print (a binary file quoted in an error, above all)
// become \xNN; a tab becomes a blank.
std::string Printable(const std::string& line) {
  std::string shown;
  for (const char c : line) {
    const unsigned char b = static_cast<unsigned char>(c);
    if (b >= 0x20 && b < 0x7f) {
      shown += c;
    } else if (b == '\t') {
      shown += ' ';
    } else {
      char escape[8];
      std::snprintf(escape, sizeof(escape), "\\x%02x", b);
      shown += escape;
    }
  }
  return shown;
}

const char* const kEllipsis = "...";

// The longest start of the line that fits the width with the ellipsis after it.
std::string CutToWidth(nxComponent* const measure, const std::string& line, const int width) {
  size_t low = 0, high = line.size();
  while (low < high) {
    const size_t mid = (low + high + 1) / 2;
    if (measure->TextWidth((line.substr(0, mid) + kEllipsis).c_str()) <= width) low = mid;
    else high = mid - 1;
  }
  return line.substr(0, low) + kEllipsis;
}

}  // namespace

int MessageBox(nxComponent* const parent, const char* const title, const char* const text,
               const uint32_t flags) {
  if (!parent || !parent->app) return nxcmdCancel;
  nxApplication* const app = parent->app;
  nxWindow* const window = new nxWindow(parent, title, 0x13, 2);
  nxDialog* const dialog = new nxDialog(window, kDfNone);

  nxStatic* icon = nullptr;
  const int iconNumber = int(flags & kMbIconmask);
  if (iconNumber >= 1 && iconNumber <= 5)
    if (std::unique_ptr<nxTexturePixmap> image =
            NewSkinPixmap(app, kIconTexture, kIconX[iconNumber], 0, kIconSize, kIconSize))
      icon = new nxStatic(dialog, image.release());  // which owns it
  const int iconW = icon ? icon->Width() : 0, iconH = icon ? icon->Height() : 0;

  const int textX = icon ? iconW + 16 : kMargin;
  // The box never grows past the desktop: its title, icon and buttons stay in sight. Lines
  // too wide end in an ellipsis, and lines below the last that fits give way to one.
  int frameW = 0, frameH = 0;
  window->ClientToWindowSize(frameW, frameH);
  const int maxTextW = std::max(1, app->Width() - frameW - textX - kMargin);
  std::vector<nxButton*> buttons;
  int rowWidth = 0;
  for (const nxMessageButton& b : kButtons) {
    if (!(flags & b.flag)) continue;
    nxButton* const button = NewTextButton(dialog, b.command, b.text, kBfChamfered, b.style);
    int w = 0, h = 0;
    button->GetPreferredSize(w, h);
    button->SetSize(w * 3 / 2, h);
    if (b.style & kBsDefault) button->Select();
    rowWidth += button->Width() + (buttons.empty() ? 0 : kButtonGap);
    buttons.push_back(button);
  }

  int buttonH = 0;
  for (nxButton* const button : buttons) buttonH = std::max(buttonH, button->Height());
  const int maxTextBottom = app->Height() - frameH - buttonH - 2 * kMargin;
  const std::vector<std::string> pieces = SplitLines(text);
  bool cut = false;
  int y = kMargin, right = 0, lastBottom = kMargin;
  for (size_t i = 0; i < pieces.size(); i++) {
    std::string line = Printable(pieces[i]);
    nxStatic* const s = new nxStatic(dialog, nullptr, line.c_str(), kSsText);
    s->SetPos(textX, y);
    // When more lines follow, this one shows only if the one after it would fit too (were it
    // the last): otherwise it is the ellipsis.
    const bool more = i + 1 < pieces.size();
    if (more && y + 2 * s->Height() + 1 > maxTextBottom) {
      s->SetText(kEllipsis);
      s->ResizeToPreferred(0, 0);
      cut = true;
      i = pieces.size();
    } else if (s->Width() > maxTextW) {
      s->SetText(CutToWidth(s, line, maxTextW).c_str());
      s->ResizeToPreferred(0, 0);
      cut = true;
    }
    right = std::max(right, s->bound.xmax);
    lastBottom = s->bound.ymax;
    y = lastBottom + 1;
  }
  // The whole text stays in the log.
  if (cut) {
    std::string all;
    for (const char* p = text; p && *p; p++)
      all += *p == '\n' ? "\n" : Printable(std::string(1, *p));
    SystemPrintf(kMsgDebug0, "%s: %s\n", title ? title : "", all.c_str());
  }

  const int contentW = std::max(right + kMargin, rowWidth);
  const int buttonsY = std::max(lastBottom + 1, iconH) + kMargin;
  int bottom = 0;
  int x = (contentW - rowWidth) / 2;
  for (nxButton* const button : buttons) {
    button->SetPos(x, buttonsY);
    x = button->bound.xmax + kButtonGap;
    bottom = std::max(bottom, button->bound.ymax);
  }
  if (icon) {
    icon->SetPos(kMargin, (buttonsY - iconH) / 2);
    bottom = std::max(bottom, icon->bound.ymax);
  }
  int w = contentW, h = bottom + kMargin;
  window->ClientToWindowSize(w, h);
  // Over a parent smaller than the box its top left corner stays in the parent.
  const int wx = std::max(0, (parent->Width() - w) / 2),
            wy = std::max(0, (parent->Height() - h) / 2);
  window->SetRect(wx, wy, wx + w, wy + h);
  window->SetDragStyle(kDragMove);

  const int result = app->Execute(window);
  delete window;
  return result;
}
