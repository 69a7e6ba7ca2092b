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
class nxScriptRunner;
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
  // sectors, thing templates and sprite templates into models. A merge (merge set) also takes a
  // file whose portals lead to sectors it does not hold: such a portal joins the model of that
  // name when there is one, and is a wall otherwise, said in GetOpenWarning().
  // why: the first error message of a load that failed, else empty.
  bool ImportWorld(const char* fileName, bool merge, std::string& why);
  // Milliseconds of a pause after a failed import, so that its console messages can be read;
  // none by default, since the window's message box says what failed.
  void SetFailurePause(int ms) { failurePause = ms; }
  int ImportedWorldCount() const { return static_cast<int>(importedWorlds.size()); }
  nxWorld* GetImportedWorld(int index) const { return importedWorlds[index].get(); }

  // The save command after its dialog: every model (world) or the current model with the
  // templates its sector places (model) into a zip archive when the name ends in ".zip", into
  // a plain text file when it ends in ".txt". Other names: a world goes into an archive unless
  // the file is a plain world file already, a model into a plain text file. An archive's member
  // is "world", or the model's name. The text is made whole in memory first; a save that fails
  // leaves the file as it was (and removes one that it created).
  // What the text needs besides goes with it, so that the file opens wherever it was saved: an
  // archive holds the image of every texture it names, and a library that is not beside the
  // new file is written into the text, its images and sounds into the archive. Plain text
  // gets those files written beside it where no file of their name is (SaveWarning names the
  // rest). The file is written beside the target first and replaces it only once it reads
  // back as Open reads it (a model as a merge does); else the reader's message is the error.
  // A step that the system stops (the draft, its read-back, the files beside it, the replace)
  // gives the system's reason, and the files the save wrote beside the target go again.
  // A world saved makes the file the one the next world save starts from, a model the model's
  // file. False with GetError() set.
  bool Save(const char* fileName, bool world);
  // The complete text of a save (world, or the current model) into the folder it was read
  // from; false when something in it could not be written so that the reader reads it back.
  bool SaveText(bool world, std::string& text);
  // What the save into the file would lose, for the user to confirm ("" when nothing): the
  // statements and comments of the file read that it leaves out, the files the text needs
  // that the save can neither hold nor find beside it, a START where the player would fall and
  // the lights outside every room.
  std::string SaveWarning(const char* fileName, bool world);
  // What a save says of the lights (of every model, or of the current one) that no room or
  // sector encloses ("" when none): they light nothing.
  std::string LightsOutside(bool world) const;
  // Whether a room of the document encloses the point.
  bool InSomeRoom(const nxVec3& point) const;
  // What a world save says of a START that lies in a room without polygons or outside every
  // room ("" when it lies in a room): the player would fall for ever.
  std::string StartOutside();
  // The question to ask before a save into the file replaces something there ("" when it
  // replaces nothing): an existing file, or the member of that name in an existing archive that
  // a model goes into.
  std::string SaveReplaces(const char* fileName, bool world);
  // The texture statements of every model (world) or the current one, without repeats
  // (compared without case; the first use stays).
  void CollectTextures(nxTextureStatements& list, bool world);

  // The polygons of the other models whose portals lead into the model: those naming it
  // (blanks around the name aside).
  std::vector<nxEditorPolygon*> PortalsInto(const nxEditorModel* model) const;

  // The New model command without its dialog: a model of the kind (1 to 4, else nothing and
  // null) made current, named "o%d", "s%d", "t%d" or "s%d" by a count of its kind that starts
  // afresh with each world (New world, Open) and passes over the names its kind already uses, with an empty engine object of its kind in the application's world
  // unless engineObject is false (the command adds it once the model's texture has loaded).
  nxEditorModel* NewModel(int kind, bool engineObject = true);
  // The empty engine object of a new model of the kind in the application's world (a room has
  // none).
  void AddEngineObject(int kind);
  // The texture that the dialog of the New model command chose, loaded into the application's
  // world under the name (the file name itself when the name is empty) and made the current
  // model's current texture; registered with the driver when one is given. A texture the world
  // has under that name (compared without case) is taken as it is, for a file with its image or
  // for the bare name, which may name a texture inside the open level. Null when the image
  // cannot be loaded (GetError names the file and says why) or there is no current model or
  // world.
  nxTextureHandle* LoadModelTexture(const char* textureName, const char* fileName, nxDriver3D* g3d);

  // Whether the world holds work that is not in a file: what a world save would write now
  // differs from what the last world opened, saved or started anew held (a merge is work too;
  // the selection is not). MarkSaved takes the world as it is now as the saved one.
  bool IsModified();
  void MarkSaved();

  // The message-box text of the last failure ("" after a success).
  const char* GetError() const { return error.c_str(); }
  // After an open: what the file held that a save leaves out, and after a merge the portals
  // that became walls ("" when nothing). Until the next world is opened, DroppedWarning says
  // the first again for the save that would drop it.
  const char* GetOpenWarning() const { return warning.c_str(); }
  std::string DroppedWarning() const;

 private:
  bool Fail(const char* message);
  // The message with the reason under it.
  bool Fail(const char* message, const std::string& reason);
  // The first thing that kept a save from being written, for the save's message.
  void Problem(const std::string& text);
  // A file that a saved text needs beside it or in its archive: an image, a sound, a member of
  // the level archive. Null bytes: the document does not know it.
  struct NeededFile {
    std::string name;
    const std::string* bytes;
    // Only a level archive can hold it (the level's own settings); plain text does without.
    bool archiveOnly;
  };
  // A library the files read named, with what a save needs to write it into a world.
  struct KeptLibrary {
    std::string name;       // the library's name
    std::string statement;  // the LIBRARY statement as the file gave it
    std::string file;       // its file name, as the statement names it
    std::string bytes;      // the library file as it was read
    std::map<std::string, std::string> members;
  };
  // The text of a save into the file (null: where the world was read from) and the files it
  // needs; with tell, the console says which libraries go into the text.
  bool ComposeSave(bool world, const char* fileName, std::string& text,
                   std::vector<NeededFile>& files, bool tell = false);
  // The sections of a save, in the order ComposeSave writes them; each adds to the draft.
  struct SaveDraft;
  // The models the text holds: a world's sectors last; a model after the templates it places.
  void ChooseWrittenModels(SaveDraft& draft);
  // The sector of the models written that the START of a world names, and where it lies; null
  // when no sector is written.
  const nxEditorModel* StartOf(const std::vector<nxEditorModel*>& written, nxVec3& position) const;
  // The START statement of a world.
  void WriteStart(SaveDraft& draft);
  // The libraries the text names, and which of them go into the text.
  void FoldLibraries(SaveDraft& draft);
  // The TEXTURES statement.
  void WriteTextures(SaveDraft& draft);
  void WriteStatementsBefore(SaveDraft& draft);
  void WriteModels(SaveDraft& draft);
  void ListNeededFiles(const SaveDraft& draft, std::vector<NeededFile>& files);
  // Whether the file's LIBRARY statement reads that library where the file is saved.
  bool LibraryBeside(const KeptLibrary& library, const char* fileName) const;
  void KeepLibraries(nxWorld* loaded, const char* fileName, const nxWorldSource& read);
  // The save written into the file at path, a draft that stands for the file of the name.
  bool SaveToArchive(const char* fileName, const char* path, bool world, const std::string& text,
                     const std::vector<NeededFile>& files);
  bool SaveToFile(const char* fileName, const char* path, const std::string& text);
  // Writes the needed files that have no file of their name beside the saved text, adding each
  // to written; false, with the error set, at the first that cannot be written.
  bool WriteBeside(const char* fileName, const std::vector<NeededFile>& files,
                   std::vector<std::string>& written);
  // A save that the system stopped at one of its steps: the error says what became of the
  // file ("could not be saved") with the system's reason, and that a file that existed is as
  // it was.
  bool NotSaved(const char* fileName, bool existed, const char* what, const std::string& why);
  // Reads the file into the world as Open and a merge (merge set) read it: false, with the
  // reader's message in why, when they would refuse it.
  static bool ReadLevel(nxWorld* loaded, nxScriptRunner* runner, const char* fileName, bool merge,
                        std::string& why);
  // Whether the file just written opens again as the save's own kind of file.
  bool ReadsBack(const char* draft, bool world, std::string& why);
  // After a merge: portals of the new models to sectors that no model stands for become walls.
  void DropLostPortals(int firstNew);
  // Takes over from the loaded world its textures, its start position and its sectors and
  // things as models, with what the file said beyond them.
  // A merge adds no template that the models have already and that the file's sectors place.
  bool ConvertWorld(nxWorld* loaded, const nxWorldSource& read, bool merge);
  // The loaded world's texture handles, handed over to the application's world.
  void TakeTextures(nxWorld* loaded);
  // The thing and sprite templates as models, with what the file said of each.
  void ImportTemplates(nxWorld* loaded, const nxWorldSource& read, bool merge);
  // What the file says beyond the models, kept for a world save.
  void KeepSource(const nxWorldSource& read, bool ownWorld);
  bool HasModel(const std::string& name, int kind) const;
  // Keeps the bytes of the image file behind each texture of the loaded world, and of the
  // other members of its level archive.
  void KeepFiles(nxWorld* loaded, const char* fileName);
  // Stores the needed files that the archive lacks or holds with other bytes.
  bool StoreKeptFiles(nxZipArchive& archive, const char* member,
                      const std::vector<NeededFile>& files);
  void Notify();
  // The text of a world save as things stand, without changing any model on the way.
  std::string CurrentText();

  nxWorld* appWorld;
  nxEditorDocumentListener* listener = nullptr;
  std::vector<std::unique_ptr<nxEditorModel>> models;
  // The next default name's number of each kind (room, sector, thing, sprite) in this world.
  int nameCounts[4] = {0, 0, 0, 0};
  int currentModelIndex = -1;
  nxEditorModel* currentModel = nullptr;
  // Every world an import built; models refer to their sectors and templates until the end.
  std::vector<std::unique_ptr<nxWorld>> importedWorlds;
  // The textures the document put into the application's world (imports, new models), and
  // those of worlds closed since: taken out of that world's list, so that no dialog offers
  // them, but kept while the engine objects made with them may still refer to them.
  std::vector<const nxTextureHandle*> ownTextures;
  std::vector<std::unique_ptr<nxTextureHandle>> closedTextures;
  // Takes the first count of ownTextures out of the application's world.
  void CloseTextures(size_t count);
  // The texture of ownTextures with the name, compared without case (null: none).
  nxTextureHandle* HeldTexture(const std::string& name) const;
  // The bytes of the image files behind the textures, by texture name, and of the other
  // members of the level archives read: the reader's archive may be gone or replaced by the
  // time a save needs them. The latest of a name wins.
  std::map<std::string, std::string> keptFiles, keptMembers;
  std::vector<KeptLibrary> libraries;
  // What the files read said beyond the models, written back by a world save.
  nxWorldSource source;
  std::string warning, saveProblem;
  // The text of the world as last opened, saved or started anew (unset: an empty world).
  std::string savedText;
  bool hasSavedText = false;
  std::string worldsPath, modelsPath;
  bool hasWorldsPath = false, hasModelsPath = false;
  int failurePause = 0;
  std::string error;
};

#endif
