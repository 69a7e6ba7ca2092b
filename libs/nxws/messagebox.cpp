#include "nxws/messagebox.h"

#include <algorithm>
#include <string>
#include <vector>

#include "nxws/application.h"
#include "nxws/button.h"
#include "nxws/dialog.h"
#include "nxws/skin.h"
#include "nxws/static.h"
#include "nxws/window.h"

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
  int y = kMargin, right = 0, lastBottom = kMargin;
  for (const std::string& line : SplitLines(text)) {
    nxStatic* const s = new nxStatic(dialog, nullptr, line.c_str(), kSsText);
    s->SetPos(textX, y);
    right = std::max(right, s->bound.xmax);
    lastBottom = s->bound.ymax;
    y = lastBottom + 1;
  }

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
  const int wx = (parent->Width() - w) / 2, wy = (parent->Height() - h) / 2;
  window->SetRect(wx, wy, wx + w, wy + h);
  window->SetDragStyle(kDragMove);

  const int result = app->Execute(window);
  delete window;
  return result;
}
