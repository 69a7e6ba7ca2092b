// The file chooser: a movable window with a file-name line, a path line, a list of directories
// (the components of the current directory as a small tree, then its subdirectories), a list of
// the directory's other entries, an OK button with the caller's text and a Cancel button. A
// program builds it with Create, runs the window with the application's Execute, reads the
// choice with GetFileName and deletes the window.
#ifndef NX_NXWS_FILEDIALOG_H
#define NX_NXWS_FILEDIALOG_H

#include <memory>
#include <string>

#include "nxws/dialog.h"

class nxInputLine;
class nxListBox;
class nxListBoxItem;
class nxTexturePixmap;
class nxWindow;

// Child ids of the controls.
const int kFdNameline = 50441;
const int kFdPathline = 50442;
const int kFdDirlist = 50443;
const int kFdFilelist = 50444;
// Id of the directory list's rows that are components of the current directory.
const int kFdPathitem = 0x9999;

class nxFileDialog : public nxDialog {
 public:
  // Longest directory, file name and joined path the dialog holds, in characters; a path
  // that does not fit is refused, never cut.
  static constexpr int kMaxPath = 260;

  bool busy;  // the lists are being filled
  // Absolute, without a trailing '/' (but the root "/"); empty until the dialog has moved to one.
  std::string currentDir;

  explicit nxFileDialog(nxComponent* window);
  ~nxFileDialog() override;

  bool HandleEvent(nxInputEvent& event) override;

  // A window child of parent holding a file dialog that lists the directory of path (the
  // current directory without one) and shows its file name.
  static nxWindow* Create(nxComponent* parent, const char* title, const char* path,
                          const char* okText);
  // The path line and the file-name line of the window's dialog joined with '/' (a file name
  // that is an absolute path alone), at most size - 1 characters; empty when the window holds
  // no file dialog or when its run did not end with OK.
  static void GetFileName(nxComponent* window, char* buffer, int size);

  // Lists the directory of path; a file name in it is shown in the file-name line, selected,
  // so that typing replaces it.
  void SetPath(const char* path);
  bool ChangeDir(const char* directory);
  void SetFileText(const char* text);
  // Null until the dialog has moved to a directory.
  const char* GetCurrentDir() const { return currentDir.empty() ? nullptr : currentDir.c_str(); }

 private:
  nxInputLine* Line(int lineId);
  nxListBox* List(int listId);
  void Refresh();
  bool EnterDir();
  // Makes the expanded directory the current one and refills the lists; false (with the
  // invalid-directory message) when it is too long to hold.
  bool MoveTo(const char* directory);
  void ShowCurrentDir();
  void ClearDirectories(nxListBox* list);
  void AddDirectoryItems(nxListBox* list);
  void ReportInvalidDirectory();
  // Ends the run with OK; only then does GetFileName answer.
  void Accept();
  // A printable key typed while a list has the focus: it begins a new name in the file-name
  // line, which takes the focus. False for other keys.
  bool TypedIntoList(nxInputEvent& event);

  bool accepted = false;

  // Shared by all file dialogs, cut from the skin; the last dialog deletes them.
  static std::unique_ptr<nxTexturePixmap> folderPixmap;
  static std::unique_ptr<nxTexturePixmap> pathPixmap;
  static int instances;
};

#endif
