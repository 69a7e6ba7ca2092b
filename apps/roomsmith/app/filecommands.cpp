// Open, save and new model: the file dialogs in front of the document's work.
#include <cstring>
#include <memory>

#include "nxws/filedialog.h"
#include "nxws/messagebox.h"
#include "nxws/window.h"
#include "nxws/wssystemdriver.h"
#include "platform/platform.h"
#include "roomsmith/app/dialogs.h"
#include "roomsmith/app/editorapp.h"
#include "roomsmith/model/documentfiles.h"
#include "system/system.h"

namespace {

// The longest name the user may type into a file dialog; a longer one is refused, not cut.
const size_t kMaxTypedName = 80;

void RefuseName(nxApplication* const app) {
  MessageBox(app, "Error", "Not valid file name", kMbOk | 1);
}

}  // namespace

int nxEditorApp::ChooseFile(const char* const title, const char* const start,
                            const char* const okText, std::string& typed, std::string& path) {
  std::unique_ptr<nxWindow> window(nxFileDialog::Create(this, title, start, okText));
  if (!window) return nxcmdCancel;
  const int code = Execute(window.get());
  if (code != nxcmdOK) return code;
  nxComponent* const client = window->GetClient();
  nxComponent* const nameLine = client ? client->GetChild(kFdNameline) : nullptr;
  typed = nameLine && nameLine->GetText() ? nameLine->GetText() : "";
  // One more than the dialog holds, to tell a path that fits from one that was cut.
  char joined[nxFileDialog::kMaxPath + 2];
  nxFileDialog::GetFileName(window.get(), joined, int(sizeof(joined)));
  path = joined;
  window.reset();
  if (typed.size() > kMaxTypedName || path.size() > size_t(nxFileDialog::kMaxPath)) {
    RefuseName(this);
    return nxcmdCancel;
  }
  return code;
}

bool nxEditorApp::Save(const bool world) {
  if (document.ModelCount() == 0) return false;
  const nxEditorModel* const model = document.GetCurrentModel();
  if (!world && !model) return false;
  std::string typed, path;
  const int code =
      ChooseFile(world ? "Save world as" : "Save model as",
                 world ? document.GetWorldsPath() : model->GetFileName(), "~Save", typed, path);
  if (code != nxcmdOK) return false;
  SystemPrintf(kMsgInitialization, "Name of file query result %s\n", typed.c_str());
  if (typed.empty()) {
    RefuseName(this);
    return false;
  }

  // Nothing there is replaced unasked.
  const std::string replaces = document.SaveReplaces(path.c_str(), world);
  if (!replaces.empty() &&
      MessageBox(this, "Warning", replaces.c_str(), kMbOk | kMbCancel | 2) != nxcmdOK)
    return false;

  // What the save loses (statements and comments of the file read, files it cannot keep with
  // it): said before, so that the user may choose another file or form.
  const std::string losses = document.SaveWarning(path.c_str(), world);
  if (!losses.empty() &&
      MessageBox(this, "Warning", losses.c_str(), kMbOk | kMbCancel | 2) != nxcmdOK)
    return false;

  std::unique_ptr<nxComponent> notice(ProgressNotice(this, "saving world file ..."));
  SetMouseCursor(kPtrBusy);
  // One frame of its own, so that the notice and the busy pointer show during the work.
  nxApplication::NextFrame();
  const bool saved = document.Save(path.c_str(), world);
  notice.reset();
  if (!saved && *document.GetError()) MessageBox(this, "Error", document.GetError(), kMbOk | 1);
  return saved;
}

bool nxEditorApp::MayDiscardChanges() {
  if (!document.IsModified()) return true;
  return MessageBox(this, "Warning",
                    "The world has changes that are not saved.\nDo you want to discard them?",
                    kMbOk | kMbCancel | 2) == nxcmdOK;
}

bool nxEditorApp::LoadWorld(const bool world) {
  if (world && !MayDiscardChanges()) return false;
  std::string typed, path;
  const int code =
      ChooseFile(world ? "Load world from" : "Merge model(s) from",
                 world ? document.GetWorldsPath() : document.GetModelsPath(), "~Load", typed, path);
  if (code != nxcmdOK) return false;
  const bool opened = document.Open(path.c_str(), world);
  // The reader's notices were written over the screen: all of it is drawn again.
  Invalidate(true);
  if (opened) {
    if (*document.GetOpenWarning())
      MessageBox(this, "Warning", document.GetOpenWarning(), kMbOk | 2);
    return true;
  }
  MessageBox(this, "Error", document.GetError(), kMbOk | 1);
  return false;
}

void nxEditorApp::NewModel(const int kind) {
  if (!document.NewModel(kind, false)) return;
  std::string typed, path;
  // The dialog starts in the worlds' folder; the world file last opened there is no texture.
  const char* const worlds = document.GetWorldsPath();
  const std::string folder =
      worlds && platform::StatusOf(worlds).kind != platform::nxFileKind::kFolder
          ? (nx_document_files::FolderOf(worlds).empty() ? std::string("./")
                                                         : nx_document_files::FolderOf(worlds))
          : std::string(worlds ? worlds : "");
  if (ChooseFile("Load default texture file", worlds ? folder.c_str() : nullptr, "~Load", typed,
                 path) != nxcmdOK)
    return;
  // A texture that does not load leaves the model as Cancel does: no texture, no engine object.
  if (!document.LoadModelTexture(typed.c_str(), path.c_str(),
                                 system ? system->driver3D : nullptr)) {
    MessageBox(this, "Error", document.GetError(), kMbOk | 1);
    return;
  }
  document.AddEngineObject(kind);
}
