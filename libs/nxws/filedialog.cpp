#include "nxws/filedialog.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "engine/texturepixmap.h"
#include "nxws/application.h"
#include "nxws/button.h"
#include "nxws/inputline.h"
#include "nxws/listbox.h"
#include "nxws/messagebox.h"
#include "nxws/skin.h"
#include "nxws/static.h"
#include "nxws/window.h"
#include "platform/platform.h"
#include "system/system.h"
#include "util/helpers.h"

namespace {

const char* const kPixmapTexture = "img/NXWS/filedlg.png";
const int kIndent = 6;
const int kButtonY = 250;
const int kButtonGap = 20;
const int kWindowW = 328, kWindowH = 300;

bool IsSeparator(const char c) { return c == '/' || c == '\\'; }

// The file-name line. A name the dialog offers is selected so that typing replaces it; the
// first click into it keeps it so, or a path typed after the click would be added to the name.
// Later clicks place the cursor as in any input line.
class nxFileNameLine : public nxInputLine {
 public:
  bool offered = false;  // holds a selected name the dialog offered, untouched since

  nxFileNameLine(nxComponent* parent, const int maxLength, const int frameStyle)
      : nxInputLine(parent, maxLength, frameStyle) {}

  bool HandleEvent(nxInputEvent& event) override {
    const bool press = event.Type == kEvButtonDown && event.button == 1;
    const bool keep = offered && press;
    if (press || event.Type == kEvKeyDown) offered = false;
    const bool handled = nxInputLine::HandleEvent(event);
    if (keep) {
      SetCursorPos(Length(), false);
      SetSelection(0, Length());
    }
    return handled;
  }
};

bool EndsWithSeparator(const std::string& s) { return !s.empty() && IsSeparator(s.back()); }

bool SameText(const char* const a, const char* const b) { return a && b && std::strcmp(a, b) == 0; }

// The components of an absolute directory from the root: "/" stands first, in the place of a
// drive.
std::vector<std::string> Components(const char* const dir) {
  std::vector<std::string> parts;
  const char* p = dir;
  if (IsSeparator(*p)) parts.push_back("/");
  while (*p) {
    while (IsSeparator(*p)) p++;
    const char* const start = p;
    while (*p && !IsSeparator(*p)) p++;
    if (p > start) parts.emplace_back(start, p);
  }
  return parts;
}

bool IsItem(nxComponent* const c) { return c->SendCommand(c, nxcmdListIsSelected) != 0; }
bool IsPathItem(nxComponent* const c) { return IsItem(c) && c->id == kFdPathitem; }

bool AnyItem(nxListBoxItem*, void*) { return true; }

// Listing order: by name, letter case aside, then byte by byte so that the order is total.
bool ListedBefore(const std::string& a, const std::string& b) {
  const int folded = StrCaseCmp(a.c_str(), b.c_str());
  return folded != 0 ? folded < 0 : a < b;
}
bool CollectItem(nxListBoxItem* const item, void* const list) {
  static_cast<std::vector<nxListBoxItem*>*>(list)->push_back(item);
  return false;
}

nxListBoxItem* AddItem(nxListBox* const list, const char* const text, const int itemId,
                       nxTexturePixmap* const pixmap, const int indent) {
  nxListBoxItem* const item = new nxListBoxItem(list, text, itemId);
  if (pixmap) item->SetPixmap(pixmap);
  item->SetIndent(indent, 0);
  return item;
}

}  // namespace

std::unique_ptr<nxTexturePixmap> nxFileDialog::folderPixmap;
std::unique_ptr<nxTexturePixmap> nxFileDialog::pathPixmap;
int nxFileDialog::instances = 0;

nxFileDialog::nxFileDialog(nxComponent* const window) : nxDialog(window, kDfNone), busy(false) {
  instances++;
  if (app && !folderPixmap) folderPixmap = NewSkinPixmap(app, kPixmapTexture, 0, 0, 16, 13);
  if (app && !pathPixmap) pathPixmap = NewSkinPixmap(app, kPixmapTexture, 16, 0, 16, 13);
}

nxFileDialog::~nxFileDialog() {
  // Rows still measure their pixmaps while the lists are taken apart: the controls go first.
  DeleteAll();
  if (--instances > 0) return;
  folderPixmap.reset();
  pathPixmap.reset();
}

nxInputLine* nxFileDialog::Line(const int lineId) {
  return static_cast<nxInputLine*>(GetChild(lineId));
}

nxListBox* nxFileDialog::List(const int listId) {
  return static_cast<nxListBox*>(GetChild(listId));
}

// --- building and reading ------------------------------------------------------------------

nxWindow* nxFileDialog::Create(nxComponent* const parent, const char* const title,
                               const char* const path, const char* const okText) {
  nxWindow* const window = new nxWindow(parent, title, 0x13, 2);
  window->SetDragStyle(window->GetDragStyle() & ~kDragSize);
  nxFileDialog* const dialog = new nxFileDialog(window);

  struct Control {
    int id;
    bool list;
    nxIntRect rect;
    const char* label;
    nxIntRect labelRect;
  };
  const Control controls[] = {
      {kFdNameline, false, {5, 15, 315, 31}, "File ~name", {5, 5, 315, 15}},
      {kFdPathline, false, {5, 45, 315, 61}, "File ~path", {5, 35, 315, 45}},
      {kFdDirlist, true, {5, 75, 155, 245}, "~Directories", {5, 65, 155, 75}},
      {kFdFilelist, true, {165, 75, 315, 245}, "~Files", {165, 65, 315, 75}}};
  for (const Control& c : controls) {
    nxComponent* control;
    if (c.list) control = new nxListBox(dialog, kLsHscroll | kLsVscroll, 2);
    else if (c.id == kFdNameline) control = new nxFileNameLine(dialog, kMaxPath, 2);
    else control = new nxInputLine(dialog, kMaxPath, 2);
    control->id = c.id;
    control->SetRect(c.rect);
    nxStatic* const label = new nxStatic(dialog, control, c.label, kSsLabel);
    // The label sits right above its control; a font taller than the 10 pixels the layout
    // leaves it (with its hot-key mark below the text) takes the room from the gap above.
    nxIntRect r = c.labelRect;
    r.ymin = std::max(0, std::min(r.ymin, r.ymax - label->Height()));
    label->SetRect(r);
  }
  nxButton* const buttons[] = {NewTextButton(dialog, nxcmdOK, okText, kBfChamfered, 0x107),
                               NewTextButton(dialog, nxcmdCancel, "Cancel", kBfChamfered, 0x145)};
  for (nxButton* const b : buttons) b->ResizeToPreferred(16, 2);

  dialog->SetPath(path ? path : "./");
  nxInputLine* const nameLine = dialog->Line(kFdNameline);
  window->SetSize(kWindowW, kWindowH);
  window->Center(true, true);

  int total = 0;
  for (nxButton* const b : buttons) total += b->Width() + kButtonGap;
  int x = (dialog->Width() - total) / 2 + kButtonGap / 2;
  for (nxButton* const b : buttons) {
    b->SetPos(x, kButtonY);
    x += b->Width() + kButtonGap;
  }
  // Typing goes to the file-name line, whether or not a name came with the start path (that
  // one is selected, so that typing replaces it): in the lists, letters would act as the
  // labels' hot keys and scatter a typed path over the controls.
  if (nameLine) nameLine->Select();
  return window;
}

void nxFileDialog::GetFileName(nxComponent* const window, char* const buffer, const int size) {
  if (!buffer || size <= 0) return;
  buffer[0] = 0;
  nxComponent* const client = window ? window->GetChild(kWidClient) : nullptr;
  nxComponent* const pathLine = client ? client->GetChild(kFdPathline) : nullptr;
  nxComponent* const nameLine = client ? client->GetChild(kFdNameline) : nullptr;
  if (!pathLine || !nameLine) return;
  // A cancelled dialog chose nothing, not the directory it showed last.
  const nxFileDialog* const dialog = dynamic_cast<const nxFileDialog*>(client);
  if (!dialog || !dialog->accepted) return;
  const char* const name = nameLine->GetText() ? nameLine->GetText() : "";
  std::string joined;
  // An absolute path typed as the name stands for itself.
  if (*name != '/') {
    joined = pathLine->GetText() ? pathLine->GetText() : "";
    if (!joined.empty() && !EndsWithSeparator(joined)) joined += '/';
  }
  joined += name;
  const size_t n = std::min(joined.size(), size_t(size - 1));
  std::memcpy(buffer, joined.data(), n);
  buffer[n] = 0;
}

void nxFileDialog::SetFileText(const char* const text) {
  nxInputLine* const line = Line(kFdNameline);
  if (!line || !text) return;
  line->SetText(text);
  // Typing then replaces the name instead of adding to it.
  line->SetCursorPos(line->Length(), false);
  line->SetSelection(0, line->Length());
  if (nxFileNameLine* const own = dynamic_cast<nxFileNameLine*>(line)) own->offered = *text != 0;
}

void nxFileDialog::Accept() {
  accepted = true;
  if (app) app->Dismiss(nxcmdOK);
}

// --- changing directory -------------------------------------------------------------------

void nxFileDialog::SetPath(const char* const path) {
  char dir[kMaxPath + 1], name[kMaxPath + 1];
  SplitPath(path, dir, sizeof dir, name, sizeof name);
  // A part cut to fit would name another directory or file.
  if (std::strlen(dir) + std::strlen(name) != std::strlen(path ? path : "")) {
    ReportInvalidDirectory();
    return;
  }
  if (!busy && (currentDir.empty() || !SameText(dir, currentDir.c_str())) && !MoveTo(dir)) return;
  if (!*name) return;
  SetFileText(name);
}

bool nxFileDialog::ChangeDir(const char* const directory) {
  if (busy || !directory || SameText(directory, GetCurrentDir())) return false;
  return MoveTo(directory);
}

bool nxFileDialog::MoveTo(const char* const directory) {
  const std::unique_ptr<char[]> expanded(ExpandPath(directory));
  if (!expanded) return false;
  std::string dir = expanded.get();
  // ExpandPath stops at its limit: a result that reaches it may have lost its tail.
  if (dir.size() >= kMaxPath) {
    ReportInvalidDirectory();
    return false;
  }
  while (dir.size() > 1 && dir.back() == '/') dir.pop_back();
  currentDir = dir;
  Refresh();
  ShowCurrentDir();
  return true;
}

void nxFileDialog::ShowCurrentDir() {
  if (nxInputLine* const line = Line(kFdPathline)) line->SetText(currentDir.c_str());
}

void nxFileDialog::ReportInvalidDirectory() {
  MessageBox(app, "Error", "Invalid directory", kMbOk | 1);
  SystemPrintf(kMsgInitialization, "Invalid directory path\n");
}

// --- the lists ----------------------------------------------------------------------------

void nxFileDialog::ClearDirectories(nxListBox* const list) {
  // A double click on a row changes the directory from inside that row's handler: the rows
  // leave the list now and are deleted once the event is over. From the last row back, so
  // that the focus never moves onto a row that is about to go.
  if (app) {
    std::vector<nxListBoxItem*> rows;
    list->ForEachItem(CollectItem, &rows, false);
    for (auto row = rows.rbegin(); row != rows.rend(); ++row) app->DeferDelete(*row);
  }
  SendCommand(list, nxcmdListClear);
}

void nxFileDialog::AddDirectoryItems(nxListBox* const list) {
  const std::vector<std::string> parts = Components(currentDir.c_str());
  for (size_t i = 0; i < parts.size(); i++)
    AddItem(list, parts[i].c_str(), kFdPathitem, pathPixmap.get(), kIndent * int(i));

  nxListBox* const files = List(kFdFilelist);
  std::vector<std::string> names;
  if (!platform::ListFolder(currentDir.c_str(), &names)) {
    ReportInvalidDirectory();
    return;
  }
  const int subIndent = kIndent * int(parts.size());
  std::string entryPath = currentDir;
  if (!EndsWithSeparator(entryPath)) entryPath += '/';
  const size_t base = entryPath.size();
  std::vector<std::string> subdirs, others;
  for (const std::string& name : names) {
    entryPath.resize(base);
    entryPath += name;
    // Links are followed, so a link to a directory is entered like one.
    (platform::IsFolder(entryPath.c_str()) ? subdirs : others).push_back(name);
  }
  // The system returns entries in no useful order.
  std::sort(subdirs.begin(), subdirs.end(), ListedBefore);
  std::sort(others.begin(), others.end(), ListedBefore);
  for (const std::string& name : subdirs)
    AddItem(list, name.c_str(), 0, folderPixmap.get(), subIndent);
  if (files)
    for (const std::string& name : others) AddItem(files, name.c_str(), 0, nullptr, 0);
}

void nxFileDialog::Refresh() {
  if (busy) return;
  busy = true;
  nxListBox* const dirs = List(kFdDirlist);
  nxListBox* const files = List(kFdFilelist);
  if (dirs) ClearDirectories(dirs);
  SendCommand(files, nxcmdListClear);
  if (nxInputLine* const line = Line(kFdNameline)) line->SetText("");
  if (dirs && !currentDir.empty()) AddDirectoryItems(dirs);
  busy = false;
  if (dirs) dirs->PlaceItems(true);
  if (files) files->PlaceItems(true);

  // The current directory itself, the last component, becomes the focused and selected row.
  nxComponent* last = nullptr;
  if (dirs)
    dirs->ForEachItem(
        [](nxListBoxItem* item, void* found) {
          if (item->id == kFdPathitem) *static_cast<nxComponent**>(found) = item;
          return false;
        },
        &last, false);
  SendCommand(last, nxcmdListSetItem, 1);
}

bool nxFileDialog::EnterDir() {
  nxListBox* const dirs = List(kFdDirlist);
  nxComponent* const choice = dirs ? dirs->ForEachItem(AnyItem, nullptr, true) : nullptr;
  if (!choice) return false;

  // From the choice back to the root: a subdirectory stands below the last component, a
  // component below the one before it.
  std::string path = choice->GetText() ? choice->GetText() : "";
  nxComponent* c = choice->prev;
  int left = dirs->ChildCount();
  if (choice->id != kFdPathitem)
    for (; left > 0 && c && IsItem(c) && c->id != kFdPathitem; left--) c = c->prev;
  for (; left > 0 && c && IsPathItem(c); left--, c = c->prev) {
    std::string part = c->GetText() ? c->GetText() : "";
    if (!EndsWithSeparator(part)) part += '/';
    path.insert(0, part);
  }
  if (path.size() > size_t(kMaxPath)) {
    ReportInvalidDirectory();
    return false;
  }
  return ChangeDir(path.c_str());
}

// --- events -------------------------------------------------------------------------------

bool nxFileDialog::TypedIntoList(nxInputEvent& event) {
  // A character typed while a list has the focus starts a new file name: in the lists, letters
  // would act as the labels' hot keys and scatter the typed name over the controls.
  const bool plain = (event.shift & (kModCtrl | kModAlt)) == 0;
  if (!plain || event.key <= ' ' || event.key >= 127) return false;
  nxComponent* const list = focused;
  if (!list || (list != List(kFdDirlist) && list != List(kFdFilelist))) return false;
  nxInputLine* const nameLine = Line(kFdNameline);
  if (!nameLine) return false;
  nameLine->SetText("");
  nameLine->Select();
  if (focused != nameLine) return false;
  nameLine->HandleEvent(event);
  return true;
}

bool nxFileDialog::HandleEvent(nxInputEvent& event) {
  if (event.Type == kEvKeyDown && TypedIntoList(event)) return true;
  if (event.Type != kEvCommand) {
    if (nxDialog::HandleEvent(event)) return true;
    // Escape that no control took cancels the run: the window would only see it without a
    // focused child.
    const bool running = app && (app->GetModal() == this || app->GetModal() == parent);
    if (event.Type != kEvKeyDown || event.key != kKeyEsc || !running) return false;
    accepted = false;
    app->Dismiss(nxcmdCancel);
    return true;
  }
  nxListBox* const dirs = List(kFdDirlist);
  nxListBox* const files = List(kFdFilelist);
  nxComponent* const sender = nxInfoPtr<nxComponent>(event.info);
  switch (event.code) {
  case nxcmdOK: {
    nxInputLine* const pathLine = Line(kFdPathline);
    if (pathLine && focused == pathLine) {
      if (!SameText(pathLine->GetText(), currentDir.c_str())) ChangeDir(pathLine->GetText());
      else Accept();
    } else if (dirs && focused == dirs) {
      if (!EnterDir()) Accept();
    } else {
      Accept();
    }
    return true;
  }
  case nxcmdCancel:
    // The Cancel button has ended the run already; what it chose is forgotten.
    accepted = false;
    break;
  case nxcmdListSelected:
  case nxcmdListClicked:
    if (files && files->IsChild(sender)) {
      SetFileText(sender->GetText());
      return true;
    }
    break;
  case nxcmdListDoubleClicked:
    if (files && files->IsChild(sender)) {
      Accept();
      return true;
    }
    if (dirs && dirs->IsChild(sender)) {
      EnterDir();
      return true;
    }
    break;
  default: break;
  }
  return nxDialog::HandleEvent(event);
}
