/*
 * Shows the titles of the application's children in a list and sends the commands of its three
 * buttons to the selected ones. Rebuild fills the list and a table of pointers together, and
 * WindowOf turns a row back into a window after checking that it is still there. Closing on loss
 * of focus and rebuilding are only marked by flags when they fall due. The broadcast at the end of
 * an event pump carries them out.
 */
#include "nxws/windowlist.h"

#include "nxws/application.h"
#include "nxws/button.h"
#include "nxws/dialog.h"
#include "nxws/listbox.h"
#include "nxws/skin.h"

namespace {

const uint32_t kButtonStyle = 29;

struct SendData {
  const nxWindowList* owner;
  int code;
};

// Called for rows of the list by ForEachItem. A row whose window has gone, or is the list window
// itself, is passed over. The data lies on the stack of HandleEvent and is good only during that
// call.
bool SendToWindow(nxListBoxItem* item, void* data) {
  const SendData* const d = static_cast<SendData*>(data);
  if (nxComponent* const window = d->owner->WindowOf(item)) item->SendCommand(window, d->code);
  return false;
}

}  // namespace

nxWindowList::nxWindowList(nxComponent* const parentComponent)
    : nxWindow(parentComponent, "Window List", kWsClose | kWsMaximize | kWsTitlebar, 2),
      client(nullptr),
      list(nullptr),
      showButton(nullptr),
      maximizeButton(nullptr),
      closeButton(nullptr),
      previousFocus(nullptr),
      closePending(false) {
  SetFont(4);
  client = new nxDialog(this, kDfNone);
  list = new nxListBox(client, kLsMultiple | kLsVscroll, 1);
  showButton = NewTextButton(client, nxcmdWindowListShow, "~Show", kBfSingle, kButtonStyle);
  maximizeButton =
      NewTextButton(client, nxcmdWindowListMaximize, "~Maximize", kBfSingle, kButtonStyle);
  closeButton = NewTextButton(client, nxcmdWindowListClose, "~Close", kBfSingle, kButtonStyle);
  // Kept so that Rebuild can mark the row of the window that had the focus. It is only compared,
  // never followed, so it may outlive that window.
  if (app) previousFocus = app->GetFocused();
  // Makes the first pump end fill the list, which is still empty here.
  if (app) app->windowListChanged = true;
}

nxWindowList::~nxWindowList() {}

nxComponent* nxWindowList::WindowOf(const nxComponent* const item) const {
  // Row ids are indexes into the table: with three windows 0 to 2 are valid, and 3 gives null.
  if (!item || item->id < 0 || item->id >= static_cast<int>(windows.size())) return nullptr;
  nxComponent* const window = windows[item->id];
  return app && app->HasChild(window) && window != this ? window : nullptr;
}

bool nxWindowList::SetRect(const int xmin, const int ymin, const int xmax, const int ymax) {
  if (!nxWindow::SetRect(xmin, ymin, xmax, ymax)) return false;
  if (app) app->SetWindowListSize(Width(), Height());
  // The rectangle can be set before the constructor has made the client.
  if (!client) return true;
  const int w = client->Width(), h = client->Height();
  // The buttons take a strip at the bottom as high as the title. A client of 300 by 200 with a
  // title of 16 gives the list 0 to 184 and puts the buttons below 185, at 0 to 100, 101 to 200
  // and 201 to 300.
  const int row = GetTitleHeight();
  list->SetRect(0, 0, w, h - row);
  const int y = h - row + 1;
  showButton->SetRect(0, y, w / 3, h);
  maximizeButton->SetRect(w / 3 + 1, y, 2 * w / 3, h);
  closeButton->SetRect(2 * w / 3 + 1, y, w, h);
  return true;
}

void nxWindowList::SetState(const uint32_t mask, const bool on) {
  const bool had = (state & NXS_FOCUSED) != 0;
  nxWindow::SetState(mask, on);
  // Only losing a focus it had counts, so a window that was never focused stays open.
  if (had && !(state & NXS_FOCUSED)) closePending = true;
}

void nxWindowList::Rebuild() {
  // Rows and table are emptied together, because the ids of old rows would point at the wrong
  // entries of a new table.
  SendCommand(list, nxcmdListClear);
  windows.clear();
  if (!app) return;
  nxComponent* const topChild = app->GetTop();
  nxComponent* c = topChild;
  // Goes from the top child backwards through prev and ends after ChildCount steps, at a null or
  // on coming back to the top, so a ring of children is not walked twice.
  for (int n = app->ChildCount(); n > 0 && c; n--, c = c->prev) {
    const char* const title = c->GetText();
    if (c != this && title && *title) {
      // The row takes the table's size as its id before the window is appended, which makes the id
      // the index of that window.
      new nxListBoxItem(list, title, static_cast<int>(windows.size()), c == previousFocus);
      windows.push_back(c);
    }
    if (c->prev == topChild) break;
  }
  list->PlaceItems(true);
}

bool nxWindowList::HandleEvent(nxInputEvent& event) {
  if (event.Type == kEvKeyDown && event.key == kKeyEsc) {
    Close();
    return true;
  }
  if (event.Type == kEvCommand) {
    switch (event.code) {
    case nxcmdListDoubleClicked: {
      nxComponent* const first = nxInfoPtr<nxComponent>(SendCommand(list, nxcmdListFirstSelected));
      if (nxComponent* const window = WindowOf(first)) window->Select();
      return true;
    }
    case nxcmdWindowListShow:
    case nxcmdWindowListMaximize:
    case nxcmdWindowListClose: {
      static const int kCodes[] = {nxcmdHide, nxcmdMaximize, nxcmdClose};
      // The three button commands are consecutive, and kCodes must keep their order:
      // nxcmdWindowListClose gives index 2 and so nxcmdClose.
      SendData data = {this, kCodes[event.code - nxcmdWindowListShow]};
      list->ForEachItem(SendToWindow, &data, true);
      return true;
    }
    default: break;
    }
  }
  if (event.Type == kEvBroadcast && event.code == nxcmdPumpEnd) {
    if (closePending) {
      // Closing defers the deletion until the broadcast has finished.
      Close();
      return true;
    }
    if (app && app->windowListChanged) {
      // Cleared before the rebuild, so that a change reported during it is kept for the next pump.
      app->windowListChanged = false;
      Rebuild();
    }
  }
  return nxWindow::HandleEvent(event);
}
