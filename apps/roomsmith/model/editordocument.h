// The world being edited: the list of models and the current one, the engine worlds that
// imports built, and the commands that open, import, save and create models, without their
// dialogs. The editor application asks for file names and shows the message boxes; everything
// else happens here.
#ifndef NX_ROOMSMITH_MODEL_EDITORDOCUMENT_H
#define NX_ROOMSMITH_MODEL_EDITORDOCUMENT_H

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "roomsmith/model/editormodel.h"
#include "roomsmith/model/worldsource.h"

class nxDriver3D;
class nxTextureHandle;
class nxWorld;
class nxZipArchive;

// What the application does when the models change.
class nxEditorDocumentListener {
 public:
  // The model-changed notice: the views redraw.
  virtual void ModelChanged() = 0;
  // An import has finished: every draft view fits the current model and shows the models that
  // are not current.
  virtual void ImportFinished() = 0;

 protected:
  ~nxEditorDocumentListener() = default;
};

class nxEditorDocument {
 public:
  // The application's world (not owned) is the one the 3D view shows: imports hand it their
  // textures and start position, saves write its start position. It may be null.
  explicit nxEditorDocument(nxWorld* appWorld);
  ~nxEditorDocument();
  nxEditorDocument(const nxEditorDocument&) = delete;
  nxEditorDocument& operator=(const nxEditorDocument&) = delete;

  void SetListener(nxEditorDocumentListener* listener) { this->listener = listener; }
  // Start directories of the world and model dialogs (null: none).
  void SetWorldsPath(const char* path);
  void SetModelsPath(const char* path);
  const char* GetWorldsPath() const { return hasWorldsPath ? worldsPath.c_str() : nullptr; }
  const char* GetModelsPath() const { return hasModelsPath ? modelsPath.c_str() : nullptr; }

  int ModelCount() const { return static_cast<int>(models.size()); }
  nxEditorModel* GetModel(int index) const { return models[index].get(); }
  // Appends a model, which the document owns from now on; the current model stays.
  void AppendModel(nxEditorModel* model) { models.emplace_back(model); }
  nxEditorModel* GetCurrentModel() const { return currentModel; }
  int GetCurrentModelIndex() const { return currentModelIndex; }
  // An index past the end of a non-empty list selects the last model; any index on an empty
  // list leaves none. Sends the model-changed notice unless the index is the current one.
  void SelectModel(int index);
  void DeleteModel(int index);
  // Deletes every model; no notice.
  void DeleteAllModels();
  // The New world command: no models, and nothing kept of the files read before (their
  // textures, statements, archive members and start); no notice.
  void NewWorld();

  // The Open command after its dialog: a level archive or a plain world file. A world (world
  // set) replaces the models, a merge adds to them. The current models are never lost: a world
  // import goes into an empty list and they come back when it fails. False with GetError() set
  // (the reason under the message) when the file cannot be read or the import fails.
  bool Open(const char* fileName, bool world);
  // Builds an engine world from the file (kept until the document goes) and converts its
  // sectors, thing templates and sprite templates into models.
  bool ImportWorld(const char* fileName);
  // Milliseconds of the pause after a failed import, so that its messages can be read.
  void SetFailurePause(int ms) { failurePause = ms; }
  int ImportedWorldCount() const { return static_cast<int>(importedWorlds.size()); }
  nxWorld* GetImportedWorld(int index) const { return importedWorlds[index].get(); }

  // The save command after its dialog: every model into the member "world" of a zip archive
  // (world), or the current model into a zip archive (member named after it) when the name
  // ends in ".zip", else into a plain text file. The text is made whole in memory first; a
  // save that fails leaves the file as it was (and removes one that it created). An archive
  // also gets the image file of every texture the text names that it does not hold yet, so
  // that a new archive loads on its own. False with GetError() set.
  bool Save(const char* fileName, bool world);
  // The complete text of a save (world, or the current model); false when something in it
  // could not be written so that the reader reads it back.
  bool SaveText(bool world, std::string& text);
  // The texture statements of every model (world) or the current one, without repeats
  // (compared without case; the first use stays).
  void CollectTextures(nxTextureStatements& list, bool world);

  // The New model command without its dialog: a model of the kind (1 to 4, else nothing and
  // null) made current, with an empty engine object of its kind in the application's world
  // unless engineObject is false (the command adds it once the model's texture has loaded).
  nxEditorModel* NewModel(int kind, bool engineObject = true);
  // The empty engine object of a new model of the kind in the application's world (a room has
  // none).
  void AddEngineObject(int kind);
  // The texture that the dialog of the New model command chose, loaded into the application's
  // world under the name (the file name itself when the name is empty) and made the current
  // model's current texture; registered with the driver when one is given. Null when the
  // image cannot be loaded or there is no current model or world.
  nxTextureHandle* LoadModelTexture(const char* textureName, const char* fileName, nxDriver3D* g3d);

  // The message-box text of the last failure ("" after a success).
  const char* GetError() const { return error.c_str(); }
  // After an open: what the file held that a save leaves out ("" when nothing). Until the
  // next world is opened, DroppedWarning says it again for the save that would drop it.
  const char* GetOpenWarning() const { return warning.c_str(); }
  std::string DroppedWarning() const;

 private:
  bool Fail(const char* message);
  // The message with the reason under it.
  bool Fail(const char* message, const std::string& reason);
  // The first thing that kept a save from being written, for the save's message.
  void Problem(const std::string& text);
  bool SaveToArchive(const char* fileName, bool world, const std::string& text);
  bool SaveToFile(const char* fileName, const std::string& text);
  // Takes over from the loaded world its textures, its start position and its sectors and
  // things as models, with what the file said beyond them.
  bool ConvertWorld(nxWorld* loaded, const nxWorldSource& read);
  // Keeps the bytes of the image file behind each texture of the loaded world, and of the
  // other members of its level archive.
  void KeepFiles(nxWorld* loaded, const char* fileName);
  // Adds the kept files that the archive lacks: the images of the textures the text names
  // and, for a world, the other members of the archives it was read from.
  bool StoreKeptFiles(nxZipArchive& archive, const char* member, bool world,
                      const std::string& text);
  void Notify();

  nxWorld* appWorld;
  nxEditorDocumentListener* listener = nullptr;
  std::vector<std::unique_ptr<nxEditorModel>> models;
  int currentModelIndex = -1;
  nxEditorModel* currentModel = nullptr;
  // Every world an import built; models refer to their sectors and templates until the end.
  std::vector<std::unique_ptr<nxWorld>> importedWorlds;
  // The bytes of the image files behind the textures, by texture name, and of the other
  // members of the level archives read: the reader's archive may be gone or replaced by the
  // time a save needs them. The latest of a name wins.
  std::map<std::string, std::string> keptFiles, keptMembers;
  // What the files read said beyond the models, written back by a world save.
  nxWorldSource source;
  std::string warning, saveProblem;
  std::string worldsPath, modelsPath;
  bool hasWorldsPath = false, hasModelsPath = false;
  int failurePause = 3000;
  std::string error;
};

#endif
