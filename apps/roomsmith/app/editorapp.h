// The world editor's application: the tool mode and the remembered mode of each tool group,
// the layout, the start directories of the file dialogs, the information pane's writers, the
// placement of windows on the desktop and the dispatch of the editor's commands.
#ifndef NX_ROOMSMITH_APP_EDITORAPP_H
#define NX_ROOMSMITH_APP_EDITORAPP_H

#include <cstdint>
#include <string>

#include "nxws/application.h"
#include "roomsmith/app/commands.h"
#include "roomsmith/app/settings.h"
#include "roomsmith/model/editordocument.h"

class nx3DViewWindow;
class nxButton;
class nxDraftWindow;
class nxMenu;

class nxEditorApp : public nxApplication, private nxEditorDocumentListener {
 public:
  nxAxisPlacement axis_placement;
  // The models, the current one and the worlds the imports built.
  nxEditorDocument document;

  nxEditorApp(int argc, const char* const* argv);
  ~nxEditorApp() override;

  // Prints the version notice, switches double buffering off, loads the skin and starts the
  // system, checks the skin entries the editor's controls need, then builds the menu bar, the
  // accelerator and the standard windows. False when the editor cannot start.
  bool Initialize() override;
  // The base's skin, plus the tool-bar image (grey 204 transparent) as one more texture.
  void LoadConfig() override;
  bool HandleEvent(nxInputEvent& event) override;

  // Selects a tool mode (a group head stands for its group's remembered mode), shows its hint
  // and presses the button of its group or view tool; some codes act at once instead.
  void SetToolMode(int mode, bool skipAxisDialog);
  int tool_mode() const { return toolMode; }
  int last_vertex_mode() const { return lastVertexMode; }
  int last_2d_preset() const { return last2DPreset; }
  int last_3d_preset() const { return last3DPreset; }
  int last_connect_mode() const { return lastConnectMode; }
  int last_select_mode() const { return lastSelectMode; }
  int last_modify_mode() const { return lastModifyMode; }
  int layout() const { return layoutNumber; }
  int pressed_tool_button() const { return pressedToolButton; }
  const char* worlds_path() const { return document.GetWorldsPath(); }
  const char* models_path() const { return document.GetModelsPath(); }

  // The information pane's fields; nothing happens when the pane or the field is missing.
  void SetHint(const char* format, ...) __attribute__((format(printf, 2, 3)));
  void SetInfoInt(int field, int32_t value);
  void SetInfoFloat(int field, float value);
  void SetInfoText(int field, const char* text);

  // The model-changed notice: every view redraws.
  void NotifyModelChanged();
  // The current model's counts in the information pane; empty fields without a current model.
  void UpdateModelInfo();

  // The file commands: a file dialog, then the document's work; the failures' message boxes.
  // Save: every model into a world archive (world), or the current model.
  bool Save(bool world);
  // Load: a world replaces the models (world), else the file's models join them.
  bool LoadWorld(bool world);
  // A new model of the kind (1 room, 2 sector, 3 thing, 4 sprite) made current, and the
  // texture chosen for it.
  void NewModel(int kind);
  // Before a command that drops the world (Quit, New world, Open world): true when nothing is
  // unsaved or the user agrees to lose it.
  bool MayDiscardChanges();

  void SetLayout(int n);
  // The layout's arrangement of the views in the work area: layout n (0-3) shows n + 1 of them
  // side by side, keeping the first draft windows by number (then the camera views), closing
  // the others and making new draft windows where too few are open.
  void ArrangeLayout(int n);
  void CloseAllWindows();
  void CreateStandardWindows();
  // A draft window with the lowest free number "Draft [n]" and the orientation of the number,
  // or a camera window, in the free part of the desktop; null, after the message box, when
  // there is no room (or, for a draft window, no free number).
  nxDraftWindow* NewDraftWindow();
  nx3DViewWindow* NewCameraWindow();
  // The largest rectangle of the desktop that the menu bar and the tool windows (tool box,
  // window manager, information pane) leave free; false when they cover it all.
  bool WorkArea(nxIntRect& area);
  // Moves a window inside the desktop without changing its size.
  void FitIntoDesktop(nxComponent* window);

  void ToggleToolBox();
  void ToggleWindowManager();
  void ToggleInformationPane();
  // The pad of a tool-box group, opened by a right-click on its button.
  void OpenGroupPad(nxButton* button);

  nxMenu* GetMenuBar();

  // After a deletion left the model without polygons (Delete vertices or polygons, the Delete
  // vertex tool): says which portals of other models still lead into it and, asked to, makes
  // them walls.
  void AskAboutPortalsInto(const nxEditorModel* model);

 private:
  int toolMode;
  int lastVertexMode;
  int last2DPreset;
  int last3DPreset;
  int lastConnectMode;
  int lastSelectMode;
  int lastModifyMode;
  int layoutNumber;
  int pressedToolButton;
  std::string hintText;  // the last hint, for an information pane opened afresh

  // The free part of the desktop, at most half of it each way once it exceeds two thirds.
  bool FreeDesktopRect(nxIntRect& r);
  // The lowest number 1-32 no draft window has; 0 when all are used.
  int FreeDraftNumber();
  // A draft window with the number in its title (and its orientation) at the rectangle; null
  // when the rectangle is too small for it.
  nxDraftWindow* BuildDraftWindow(int number, const nxIntRect& r);
  void BuildMenuBar();
  void BuildAccelerator();
  void CreateToolBox();
  void CreateWindowManager();
  void CreateInformationPane();
  // Shows a tool button of a tool window pressed with the icon of the mode, or releases it.
  void ShowToolButton(int windowId, int buttonId, int iconMode, bool pressed);
  // Moves the focus from a menu bar that has no menu open to the accelerator.
  void KeepMenuBarIdle();
  // The right-click on a tool button (a tool window or pad passes it on).
  void ToolButtonMenu(nxButton* button);
  // The remembered mode of a group head; null for other codes.
  int* RememberedMode(int group);
  // Select, deselect or invert all vertices (0x22-0x24, 0x29-0x2b) or polygons (0x25-0x28,
  // 0x2c-0x2e) of the current model, then the notice.
  void SelectAll(int code);
  // Deletes the current model's selected vertices (0x0c) or polygons (0x0d), then the notice.
  void DeleteSelection(int code);
  // The frame commands 0x4a-0x4d on the current model.
  void FrameCommand(int code);
  // Runs a file dialog and returns the code that ended it (Cancel when none could be made); on
  // OK also the typed name and the whole path. A name or path longer than the dialogs hold is
  // refused with the message box and answers Cancel.
  int ChooseFile(const char* title, const char* start, const char* okText, std::string& typed,
                 std::string& path);

  // The document's notices.
  void ModelChanged() override;
  void ImportFinished() override;
};

#endif
