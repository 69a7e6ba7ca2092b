#include "roomsmith/model/editordocument.h"

#include <strings.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstring>

#include "engine/library.h"
#include "engine/namedobjvector.h"
#include "engine/sector.h"
#include "engine/sprite.h"
#include "engine/texture.h"
#include "engine/texturelist.h"
#include "engine/thingtemplate.h"
#include "engine/world.h"
#include "loader/script.h"
#include "loader/worldfile.h"
#include "media/rgbimage.h"
#include "system/iface/driver3d.h"
#include "system/iface/texturemanager.h"
#include "system/system.h"
#include "system/systemcore.h"
#include "util/atomicfile.h"
#include "util/ziparchive.h"

namespace {

const char kSaveFailed[] =
    "There was an error detected\nwhen saving. Possibly your\nhard drive is out of free "
    "spacenote: for now saving rooms is not supported\nThis also can be the cause of error";

// Set by the import's fatal-error hook when the reader stopped on an error it cannot go on
// from; the reader itself goes on after the hook returns, so nothing is skipped or leaked.
bool importStopped = false;

bool EndsInZip(const char* name) {
  const size_t length = strlen(name);
  return length >= 4 && strcmp(name + length - 4, ".zip") == 0;
}

bool FileExists(const char* name) {
  struct stat info;
  return stat(name, &info) == 0;
}

// An existing file that holds something other than a zip archive is not a level to save into:
// flushing would replace it with an archive of the new member only.
bool NotAnArchive(const char* name) {
  FILE* const file = fopen(name, "rb");
  if (!file) return false;
  unsigned char head[4] = {0, 0, 0, 0};
  const size_t got = fread(head, 1, sizeof(head), file);
  fclose(file);
  if (got == 0) return false;
  return got < 4 || head[0] != 'P' || head[1] != 'K' ||
         !((head[2] == 3 && head[3] == 4) || (head[2] == 5 && head[3] == 6));
}

// The whole of a file on disk; false when it cannot be read (a directory cannot).
bool ReadDiskFile(const char* name, std::string& data) {
  FILE* const file = SystemOpenFile(name, "rb");
  if (!file) return false;
  data.clear();
  char buffer[16384];
  size_t got;
  while ((got = fread(buffer, 1, sizeof(buffer), file)) > 0) data.append(buffer, got);
  const bool ok = !ferror(file);
  fclose(file);
  return ok;
}

bool ReadMember(nxZipArchive* archive, const char* name, std::string& data) {
  if (!archive || !archive->FileExists(name)) return false;
  size_t size = 0;
  char* const bytes = archive->Read(name, &size);
  if (!bytes) return false;
  data.assign(bytes, size);
  delete[] bytes;
  return true;
}

// The image file of a texture from where the reader took it: the level, a library, the disk.
bool ReadTextureFile(nxWorld* loaded, const char* name, std::string& data) {
  // Asked for with the cache off, the world would drop its level archive.
  if (loaded->IsLightingCacheEnabled() && ReadMember(loaded->GetArchive(), name, data)) return true;
  for (int i = 0; i < loaded->libraries.Length(); i++) {
    nxLibrary* const library = static_cast<nxLibrary*>(loaded->libraries.GetObject(i));
    if (ReadMember(library->GetArchive(), name, data)) return true;
  }
  return ReadDiskFile(name, data);
}

// The texture names of the TEXTURE statements, in their order.
std::vector<std::string> StatementNames(const nxTextureStatements& list) {
  std::vector<std::string> names;
  for (const std::string& entry : list) {
    const size_t open = entry.find('\''), close = entry.rfind('\'');
    names.push_back(entry.substr(open + 1, close - open - 1));
  }
  return names;
}

}  // namespace

void ImportFatalHook(int, bool resume) {
  if (!resume) importStopped = true;
}

nxEditorDocument::nxEditorDocument(nxWorld* world) : appWorld(world) {}

nxEditorDocument::~nxEditorDocument() {
  // Models refer to the imported worlds' objects: they go first.
  DeleteAllModels();
  importedWorlds.clear();
}

void nxEditorDocument::SetWorldsPath(const char* path) {
  hasWorldsPath = path != nullptr;
  worldsPath = path ? path : "";
}

void nxEditorDocument::SetModelsPath(const char* path) {
  hasModelsPath = path != nullptr;
  modelsPath = path ? path : "";
}

bool nxEditorDocument::Fail(const char* message) {
  error = message;
  return false;
}

void nxEditorDocument::Notify() {
  if (listener) listener->ModelChanged();
}

// ---- The model list ----

void nxEditorDocument::SelectModel(int index) {
  if (index == currentModelIndex) return;
  const int length = ModelCount();
  if (index > 0 && length > 0 && index >= length) index = length - 1;
  currentModelIndex = index;
  currentModel = index >= 0 && index < length ? models[index].get() : nullptr;
  if (!currentModel) currentModelIndex = -1;
  Notify();
}

void nxEditorDocument::DeleteModel(int index) {
  if (index < 0 || index >= ModelCount()) return;
  models.erase(models.begin() + index);
  currentModel = nullptr;
  currentModelIndex = -1;
  SelectModel(index);
}

void nxEditorDocument::DeleteAllModels() {
  models.clear();
  currentModel = nullptr;
  currentModelIndex = -1;
}

// ---- Open and import ----

bool nxEditorDocument::Open(const char* fileName, bool world) {
  error.clear();
  if (!fileName || (world && !EndsInZip(fileName))) return Fail("Not valid file name");
  FILE* const test = fopen(fileName, "rb");
  if (!test) return Fail("Cannot open file for reading");
  fclose(test);

  std::vector<std::unique_ptr<nxEditorModel>> kept;
  const int keptIndex = currentModelIndex;
  if (world) {
    kept.swap(models);
    currentModel = nullptr;
    currentModelIndex = -1;
    SetWorldsPath(fileName);
  }
  if (ImportWorld(fileName)) return true;

  if (world) {
    models.swap(kept);
    currentModelIndex = keptIndex;
    currentModel = keptIndex >= 0 && keptIndex < ModelCount() ? models[keptIndex].get() : nullptr;
    Notify();
  }
  return Fail("There was an error loading file data");
}

bool nxEditorDocument::ImportWorld(const char* fileName) {
  nxTextureList* const appTextures = appWorld ? appWorld->GetTextures() : nullptr;
  SystemPrintf(MSG_INITIALIZATION, "Number of textures in original world %d\n",
               appTextures ? appTextures->GetCount() : 0);
  nxWorld* const loaded = new nxWorld();
  importedWorlds.emplace_back(loaded);
  nxScriptRunner* const runner = new nxScriptRunner(loaded, nullptr);
  SystemPrintf(MSG_INITIALIZATION, "-------------------\n");
  SystemPrintf(MSG_INITIALIZATION, "Loading world file: %s\n", fileName ? fileName : "");

  const nxFatalErrorFunc savedHook = FatalErrorHandler;
  FatalErrorHandler = ImportFatalHook;
  importStopped = false;
  bool ok = fileName && loaded->OpenArchive(fileName);
  if (ok && !OpenWorldFile(loaded, runner, fileName)) {
    SystemPrintf(MSG_FATAL_ERROR, "Loading of world failed!\n");
    ok = false;
  }
  FatalErrorHandler = savedHook;
  if (!ok || importStopped) {
    SystemPrintf(MSG_INITIALIZATION, "Fatal error. returning without load\n");
    if (failurePause > 0 && System) System->Sleep(failurePause);
    delete runner;
    return false;
  }

  KeepTextureFiles(loaded);
  const bool converted = ConvertWorld(loaded);
  delete runner;
  // Everything is read: the level file is let go, so that a save can replace it.
  loaded->CloseArchive();
  if (!converted) return false;
  SelectModel(0);
  if (listener) listener->ImportFinished();
  SystemPrintf(MSG_INITIALIZATION, "Number of textures in final world %d\n",
               appTextures ? appTextures->GetCount() : 0);
  return true;
}

bool nxEditorDocument::ConvertWorld(nxWorld* loaded) {
  nxTextureList* const appTextures = appWorld ? appWorld->GetTextures() : nullptr;
  nxTextureList* const textures = loaded->GetTextures();
  if (appTextures && textures && appTextures != textures) {
    SystemPrintf(MSG_INITIALIZATION, "Importing textures ...\n");
    SystemPrintf(MSG_INITIALIZATION, "Number of textures %d\n", textures->GetCount());
    // The application's world takes the handles over; the models and the imported world's
    // polygons go on using them, and the imported world no longer deletes them.
    while (textures->GetCount() > 0) appTextures->AddTexture(textures->Detach(0));
  }

  if (appWorld) {
    appWorld->SetStartSector(loaded->GetStartSector());
    appWorld->startX = loaded->startX;
    appWorld->startY = loaded->startY;
    appWorld->startZ = loaded->startZ;
  }
  SystemPrintf(MSG_INITIALIZATION, "start sector %s\n",
               loaded->GetStartSector() ? loaded->GetStartSector() : "");

  const int before = ModelCount();
  const int appSectors = appWorld ? appWorld->sectors.Length() : 0;
  SystemPrintf(MSG_INITIALIZATION, "Importing rooms ...\n");
  SystemPrintf(MSG_INITIALIZATION, "Number of rooms %d\n", appSectors);
  for (int i = 0; i < loaded->sectors.Length(); i++) {
    nxSector* const sector = static_cast<nxSector*>(loaded->sectors.GetObject(i));
    bool merged = false;
    for (int m = ModelCount() - 1; m >= 0 && !merged; m--)
      merged = models[m]->ConvertSector(sector, false);
    if (merged) continue;
    nxEditorModel* const model = new nxEditorModel(nxEditorModel::kSector, GetModelsPath());
    AppendModel(model);
    if (!model->ImportSector(sector)) {
      SystemPrintf(MSG_INITIALIZATION, "Initializing of sector %s fail\n", model->GetName());
      // A merge keeps the models it started with; those of this import go again.
      models.resize(before);
      return false;
    }
  }
  SystemPrintf(MSG_INITIALIZATION, "Number of new rooms %d\n", appSectors);

  SystemPrintf(MSG_INITIALIZATION, "Importing things ...\n");
  SystemPrintf(MSG_INITIALIZATION, "Number of things %d\n", loaded->thingTemplates.Length());
  for (int i = 0; i < loaded->thingTemplates.Length(); i++) {
    nxEditorModel* const model = new nxEditorModel(nxEditorModel::kThing, GetModelsPath());
    AppendModel(model);
    model->ImportThingTemplate(static_cast<nxThingTemplate*>(loaded->thingTemplates.GetObject(i)));
  }

  SystemPrintf(MSG_INITIALIZATION, "Importing sprites ...\n");
  SystemPrintf(MSG_INITIALIZATION, "Number of sprites %d\n", loaded->spriteTemplates.Length());
  for (int i = 0; i < loaded->spriteTemplates.Length(); i++) {
    nxSpriteTemplate* const source =
        static_cast<nxSpriteTemplate*>(loaded->spriteTemplates.GetObject(i));
    nxEditorModel* const model = new nxEditorModel(nxEditorModel::kSprite, GetModelsPath());
    AppendModel(model);
    model->ImportSpriteTemplate(source);
    for (int a = 0; a < source->GetNumActions(); a++)
      model->AddAction(new nxEditorAction(*source->GetAction(a)), nullptr);
  }
  return true;
}

void nxEditorDocument::KeepTextureFiles(nxWorld* loaded) {
  nxTextureList* const textures = loaded->GetTextures();
  for (int i = 0; textures && i < textures->GetCount(); i++) {
    const char* const name = nxNamedObjVector::GetName(textures->Get(i));
    std::string data;
    if (name && *name && ReadTextureFile(loaded, name, data)) textureFiles[name].swap(data);
  }
}

// ---- Save ----

void nxEditorDocument::CollectTextures(nxTextureStatements& list, bool world) {
  if (world) {
    for (auto& model : models) model->CollectTextures(list);
  } else if (currentModel) {
    currentModel->CollectTextures(list);
  }
  for (size_t i = 0; i < list.size(); i++)
    for (size_t j = list.size() - 1; j > i; j--)
      if (strcasecmp(list[i].c_str(), list[j].c_str()) == 0) list.erase(list.begin() + j);
}

bool nxEditorDocument::SaveText(bool world, std::string& text) {
  nxMemorySink sink;
  bool ok = true;
  const char* const start = world && appWorld ? appWorld->GetStartSector() : nullptr;
  if (world) sink.text += "WORLD\n(\n";
  if (start) {
    if (!nxEditorNameWritable(start)) ok = false;
    char numbers[160];
    snprintf(numbers, sizeof(numbers), "', %.2f, %.2f, %.2f)\n", double(appWorld->startX),
             double(appWorld->startY), double(appWorld->startZ));
    sink.text += std::string("START(  '") + start + numbers;
  }
  nxTextureStatements list;
  CollectTextures(list, world);
  if (!list.empty()) {
    sink.text += "  TEXTURES (\n";
    // A texture name the reader would cut or misread stops the save.
    for (const std::string& name : StatementNames(list))
      if (!nxEditorNameWritable(name.c_str())) ok = false;
    for (const std::string& entry : list) sink.text += "    " + entry + "\n";
    sink.text += "  )\n";
  }
  if (world) {
    for (const bool sectorsPass : {false, true})
      for (auto& model : models)
        if ((model->GetKind() == nxEditorModel::kSector) == sectorsPass && !model->Write(sink))
          ok = false;
    sink.text += ")\n";
  } else if (!currentModel || !currentModel->Write(sink)) {
    ok = false;
  }
  text.swap(sink.text);
  return ok;
}

bool nxEditorDocument::Save(const char* fileName, bool world) {
  error.clear();
  if (models.empty()) return false;
  if (!fileName || !*fileName) return Fail("Not valid file name");
  if (!world && !currentModel) return false;

  std::string text;
  if (!SaveText(world, text)) {
    SystemPrintf(MSG_INITIALIZATION, "A name of the world cannot be written back!\n");
    return Fail(kSaveFailed);
  }
  if (world || EndsInZip(fileName)) return SaveToArchive(fileName, world, text);
  SystemPrintf(MSG_INITIALIZATION, "string compare return false\n");
  currentModel->SetFileName(fileName);
  return SaveToFile(fileName, text);
}

bool nxEditorDocument::SaveToArchive(const char* fileName, bool world, const std::string& text) {
  const char* const member = world ? "world" : currentModel->GetName();
  if (!world && strcmp(member, "world") == 0) {
    SystemPrintf(MSG_INITIALIZATION,
                 "A model named 'world' cannot be saved into a level archive!\n");
    return Fail(kSaveFailed);
  }
  if (NotAnArchive(fileName)) {
    SystemPrintf(MSG_INITIALIZATION, "Cannot create new archive!\n");
    return Fail(kSaveFailed);
  }
  const bool existed = FileExists(fileName);
  bool ok = false;
  {
    nxZipArchive archive(fileName, false, "");
    size_t size = 0;
    if (!archive.FileExists(member, &size)) {
      SystemPrintf(MSG_INITIALIZATION, world ? "world file doesn't exists in archive!\n"
                                             : "model file doesn't exists in archive!\n");
    } else {
      SystemPrintf(MSG_INITIALIZATION, "original world file size is %d\n", int(size));
    }
    // The member takes the text's real size, however long the world is.
    nxZipEntry* const entry = archive.NewFile(member, text.size(), true);
    if (!entry) {
      if (world) SystemPrintf(MSG_INITIALIZATION, "'world' file doesn't exists in archive!\n");
      else SystemPrintf(MSG_INITIALIZATION, "%s file doesn't exists in archive!\n", member);
    } else {
      ok = archive.Write(entry, text.data(), text.size()) &&
           StoreTextureFiles(archive, member, world) && archive.Flush();
    }
  }
  if (!ok) {
    // The archive is rebuilt beside the old file and renamed over it only when complete, so
    // a failure leaves it as it was; an archive this save created goes again.
    if (!existed) remove(fileName);
    return Fail(kSaveFailed);
  }
  return true;
}

bool nxEditorDocument::StoreTextureFiles(nxZipArchive& archive, const char* member, bool world) {
  nxTextureStatements list;
  CollectTextures(list, world);
  for (const std::string& name : StatementNames(list)) {
    // What the archive holds already stays: above all the images of the level the world came
    // from, saved over.
    if (name == member || archive.FileExists(name.c_str())) continue;
    const auto kept = textureFiles.find(name);
    if (kept == textureFiles.end()) {
      SystemPrintf(MSG_WARNING,
                   "Texture file '%s' is not known; it is not stored in the archive!\n",
                   name.c_str());
      continue;
    }
    const std::string& data = kept->second;
    nxZipEntry* const entry = archive.NewFile(name.c_str(), data.size(), true);
    if (!entry || !archive.Write(entry, data.data(), data.size())) return false;
  }
  return true;
}

bool nxEditorDocument::SaveToFile(const char* fileName, const std::string& text) {
  nxAtomicFile file;
  if (!file.Open(fileName)) return Fail("Cannot open file for writing");
  if (!file.Write(text.data(), text.size()) || !file.Commit()) return Fail(kSaveFailed);
  return true;
}

// ---- New model ----

nxEditorModel* nxEditorDocument::NewModel(int kind, bool engineObject) {
  if (kind < nxEditorModel::kRoom || kind > nxEditorModel::kSprite) return nullptr;
  nxEditorModel* const model = new nxEditorModel(kind, GetModelsPath());
  AppendModel(model);
  SelectModel(ModelCount() - 1);
  if (engineObject) AddEngineObject(kind);
  return model;
}

void nxEditorDocument::AddEngineObject(int kind) {
  if (!appWorld) return;
  // The world owns it. A thing model's is a template, since the world's template list holds
  // nothing else.
  if (kind == nxEditorModel::kSector) appWorld->sectors.Push(new nxSector());
  else if (kind == nxEditorModel::kThing) appWorld->thingTemplates.Push(new nxThingTemplate());
  else if (kind == nxEditorModel::kSprite) appWorld->spriteTemplates.Push(new nxSpriteTemplate());
}

nxTextureHandle* nxEditorDocument::LoadModelTexture(const char* textureName, const char* fileName,
                                                    nxDriver3D* g3d) {
  if (!currentModel || !appWorld) return nullptr;
  const bool named = textureName && *textureName;
  nxTextureHandle* const handle = AddTextureFile(appWorld, named ? textureName : "default",
                                                 named ? fileName : "default", nullptr);
  if (!handle) return nullptr;
  std::string data;
  const char* const name = nxNamedObjVector::GetName(handle);
  if (name && ReadTextureFile(appWorld, named ? fileName : "default", data))
    textureFiles[name].swap(data);
  currentModel->currentTexture = handle;
  handle->for3D = true;
  handle->for2D = false;
  nxTextureManager* manager = nullptr;
  if (g3d && g3d->GetTextureManager(&manager) >= 0 && manager && handle->GetImage()) {
    nxDriverTexture* driverTexture = nullptr;
    if (manager->RegisterTexture(handle->GetImage()->GetImageInterface(), &driverTexture, true,
                                 false) < 0)
      driverTexture = nullptr;
    handle->SetDriverHandle(driverTexture);
    manager->AllocPalette();
  }
  return handle;
}
