#include "roomsmith/model/editordocument.h"

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <set>

#include "engine/globals.h"
#include "engine/library.h"
#include "engine/namedobjvector.h"
#include "engine/polygon.h"
#include "engine/portal.h"
#include "engine/sector.h"
#include "engine/sprite.h"
#include "engine/texture.h"
#include "engine/texturelist.h"
#include "engine/thingtemplate.h"
#include "engine/world.h"
#include "loader/loadresult.h"
#include "loader/script.h"
#include "loader/worldfile.h"
#include "media/rgbimage.h"
#include "system/iface/driver3d.h"
#include "system/iface/texturemanager.h"
#include "platform/platform.h"
#include "system/system.h"
#include "system/systemcore.h"
#include "util/atomicfile.h"
#include "util/helpers.h"
#include "util/ziparchive.h"

namespace {

const char kSaveFailed[] =
    "There was an error detected\nwhen saving. Possibly your\nhard drive is out of free "
    "spacenote: for now saving rooms is not supported\nThis also can be the cause of error";

bool FileExists(const char* name) {
  return platform::StatusOf(name).kind != platform::nxFileKind::kMissing;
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

const char* NameOf(const nxObject* object) {
  const char* const name = object ? nxNamedObjVector::GetName(object) : nullptr;
  return name ? name : "";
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

// The image file of a texture from where the reader took it: the level, a library, the disk
// beside the world file or the working directory.
bool ReadTextureFile(nxWorld* loaded, const char* worldFile, const char* name, std::string& data) {
  // Asked for with the cache off, the world would drop its level archive.
  if (loaded->IsLightingCacheEnabled() && ReadMember(loaded->GetArchive(), name, data)) return true;
  for (int i = 0; i < loaded->libraries.Length(); i++) {
    nxLibrary* const library = static_cast<nxLibrary*>(loaded->libraries.GetObject(i));
    if (ReadMember(library->GetArchive(), name, data)) return true;
  }
  return ReadDiskFile(FileBesideWorld(worldFile, name).c_str(), data);
}

// The names each "KEYWORD ('name'" of the statements gives, in order: the templates that
// placements use (bare: also unquoted, as the writer names them), the textures they name.
std::vector<std::string> NamedBy(const std::vector<std::string>& statements, const char* keyword,
                                 bool bare = false) {
  std::vector<std::string> names;
  const size_t length = strlen(keyword);
  for (const std::string& text : statements) {
    for (size_t at = 0; at + length <= text.size(); at++) {
      if (StrNCaseCmp(text.c_str() + at, keyword, length) != 0) continue;
      if (at > 0 && isalnum(static_cast<unsigned char>(text[at - 1]))) continue;
      size_t p = text.find_first_not_of(" \t\r\n", at + length);
      if (p == std::string::npos || text[p] != '(') continue;
      p = text.find_first_not_of(" \t\r\n", p + 1);
      if (p == std::string::npos) continue;
      const bool quoted = text[p] == '\'';
      if (!quoted && !bare) continue;
      const size_t start = quoted ? p + 1 : p;
      const size_t end = text.find_first_of(quoted ? "'" : ",) \t\r\n", start);
      if (end != std::string::npos && end > start) names.push_back(text.substr(start, end - start));
    }
  }
  return names;
}

// The folder part of a file name with its final '/' ("" for none).
std::string FolderOf(const char* fileName) {
  const char* const slash = strrchr(fileName, '/');
  return slash ? std::string(fileName, size_t(slash - fileName + 1)) : std::string();
}

bool EndsIn(const char* name, const char* extension) {
  const size_t length = strlen(name), tail = strlen(extension);
  return length >= tail && strcmp(name + length - tail, extension) == 0;
}

// The texture names of the TEXTURE statements, in their order; with others, the entries that
// are not TEXTURE statements (MAX_TEXTURES) are passed over.
std::vector<std::string> StatementNames(const nxTextureStatements& list, bool others) {
  std::vector<std::string> names;
  for (const std::string& entry : list) {
    if (others && StrNCaseCmp(entry.c_str(), "TEXTURE", 7) != 0) continue;
    const size_t open = entry.find('\''), close = entry.find('\'', open + 1);
    if (open == std::string::npos || close == std::string::npos) continue;
    names.push_back(entry.substr(open + 1, close - open - 1));
  }
  return names;
}

bool IsZipFile(const char* name) {
  FILE* const file = fopen(name, "rb");
  if (!file) return false;
  unsigned char head[4] = {0, 0, 0, 0};
  const size_t got = fread(head, 1, sizeof(head), file);
  fclose(file);
  return got == 4 && head[0] == 'P' && head[1] == 'K' && head[2] == 3 && head[3] == 4;
}

// The member of an archive without a "world" that holds a model saved into it: the first whose
// text is a WORLD statement. False when the archive has a world, or no such member.
bool ModelMember(const char* fileName, std::string& member, std::string& text) {
  if (!IsZipFile(fileName)) return false;
  nxZipArchive archive(fileName);
  if (archive.FileExists("world")) return false;
  for (const std::string& name : archive.MemberNames()) {
    std::string data;
    if (!ReadMember(&archive, name.c_str(), data)) continue;
    const size_t start = data.find_first_not_of(" \t\r\n");
    if (start != std::string::npos && StrNCaseCmp(data.c_str() + start, "WORLD", 5) == 0) {
      member = name;
      text.swap(data);
      return true;
    }
  }
  return false;
}

// An existing file that holds a world as plain text: a WORLD statement after blanks and comments.
bool IsPlainWorldFile(const char* fileName) {
  if (IsZipFile(fileName)) return false;
  FILE* const file = fopen(fileName, "rb");
  if (!file) return false;
  char head[4096];
  const size_t got = fread(head, 1, sizeof(head) - 1, file);
  fclose(file);
  head[got] = 0;
  const char* p = head;
  for (;;) {
    while (*p == ' ' || *p == '\t' || *p == '\r' || *p == '\n') p++;
    if (*p != ';') break;
    while (*p && *p != '\n') p++;
  }
  return StrNCaseCmp(p, "WORLD", 5) == 0;
}

// The world text of a level archive (or of the model saved into one) or a plain world file.
bool ReadWorldText(const char* fileName, std::string& text) {
  if (!IsZipFile(fileName)) return ReadDiskFile(fileName, text);
  std::string member;
  if (ModelMember(fileName, member, text)) return true;
  nxZipArchive archive(fileName);
  return ReadMember(&archive, "world", text);
}

// Why a file cannot be opened for reading, in the words of the system; false then.
bool Readable(const char* fileName, std::string& reason) {
  const platform::nxFileKind kind = platform::StatusOf(fileName).kind;
  if (kind == platform::nxFileKind::kMissing) {
    reason = std::string("'") + fileName + "': " + strerror(errno);
    return false;
  }
  if (kind == platform::nxFileKind::kFolder) {
    reason = std::string("'") + fileName + "' is a directory";
    return false;
  }
  FILE* const test = fopen(fileName, "rb");
  if (!test) {
    reason = std::string("'") + fileName + "': " + strerror(errno);
    return false;
  }
  fclose(test);
  return true;
}

// Why a file cannot be written, in the words of the system; false then.
bool Writable(const char* fileName, std::string& reason) {
  const platform::nxFileKind kind = platform::StatusOf(fileName).kind;
  if (kind != platform::nxFileKind::kMissing) {
    if (kind == platform::nxFileKind::kFolder) {
      reason = std::string("'") + fileName + "' is a directory";
      return false;
    }
    if (!platform::CanWrite(fileName)) {
      reason = std::string("'") + fileName + "': " + strerror(errno);
      return false;
    }
  }
  std::string folder = fileName;
  const size_t slash = folder.rfind('/');
  folder = slash == std::string::npos ? "." : slash == 0 ? "/" : folder.substr(0, slash);
  if (!platform::CanWrite(folder.c_str())) {
    reason = "'" + folder + "': " + strerror(errno);
    return false;
  }
  return true;
}

// A message of the engine without its "!" and line end, to stand under a message box's text.
std::string Trimmed(std::string text) {
  while (!text.empty() && (text.back() == '\n' || text.back() == '!' || text.back() == ' '))
    text.pop_back();
  return text;
}

template <typename T>
void AddOnce(std::vector<T>& list, const T& entry) {
  for (const T& e : list)
    if (e == entry) return;
  list.push_back(entry);
}

}  // namespace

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

bool nxEditorDocument::Fail(const char* message, const std::string& reason) {
  error = message;
  if (!reason.empty()) error += "\n\n" + reason;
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

void nxEditorDocument::NewWorld() {
  DeleteAllModels();
  source = nxWorldSource();
  keptFiles.clear();
  keptMembers.clear();
  libraries.clear();
  warning.clear();
  if (appWorld) {
    appWorld->SetStartSector(nullptr);
    appWorld->startX = appWorld->startY = appWorld->startZ = 0;
  }
}

// ---- Open and import ----

bool nxEditorDocument::Open(const char* fileName, bool world) {
  error.clear();
  warning.clear();
  if (!fileName || !*fileName) return Fail("Not valid file name");
  std::string reason;
  if (!Readable(fileName, reason)) return Fail(("Cannot open file for reading\n" + reason).c_str());

  std::vector<std::unique_ptr<nxEditorModel>> kept;
  const int keptIndex = currentModelIndex;
  nxWorldSource keptSource;
  // A world keeps nothing of the files read before it: a save stores only what it read.
  std::map<std::string, std::string> keptFileBytes, keptImages;
  std::vector<KeptLibrary> keptLibraries;
  if (world) {
    kept.swap(models);
    currentModel = nullptr;
    currentModelIndex = -1;
    keptSource = source;
    source = nxWorldSource();
    keptFileBytes.swap(keptMembers);
    keptImages.swap(keptFiles);
    keptLibraries.swap(libraries);
  }
  std::string why;
  if (ImportWorld(fileName, !world, why)) {
    if (world) SetWorldsPath(fileName);
    return true;
  }

  if (world) {
    models.swap(kept);
    currentModelIndex = keptIndex;
    currentModel = keptIndex >= 0 && keptIndex < ModelCount() ? models[keptIndex].get() : nullptr;
    source = keptSource;
    keptMembers.swap(keptFileBytes);
    keptFiles.swap(keptImages);
    libraries.swap(keptLibraries);
    Notify();
  }
  std::string message = "There was an error loading file data";
  if (!why.empty()) message += "\n" + Trimmed(why);
  return Fail(message.c_str());
}

bool nxEditorDocument::ImportWorld(const char* fileName, const bool merge, std::string& why) {
  nxTextureList* const appTextures = appWorld ? appWorld->GetTextures() : nullptr;
  SystemPrintf(kMsgInitialization, "Number of textures in original world %d\n",
               appTextures ? appTextures->GetCount() : 0);
  nxWorld* const loaded = new nxWorld();
  importedWorlds.emplace_back(loaded);
  nxScriptRunner* const runner = new nxScriptRunner(loaded, nullptr);
  SystemPrintf(kMsgInitialization, "-------------------\n");
  SystemPrintf(kMsgInitialization, "Loading world file: %s\n", fileName ? fileName : "");

  why.clear();
  nxWorldSource read;
  std::string text;
  const bool scanned = fileName && ReadWorldText(fileName, text) && read.Scan(text.c_str());
  // A merge reads on past a portal to a sector that the file does not hold, which the models
  // may hold; every other error ends it as it ends a world's load.
  const nxLoadErrors errors = merge ? nxLoadErrors::kGoOn : nxLoadErrors::kStop;
  // The reader opens a level archive itself; a plain world file has none. A model saved into an
  // archive is the WORLD statement of its own member, read with the archive's images.
  bool ok = fileName != nullptr;
  std::string member, modelText;
  nxLoadResult result;
  if (ok && ModelMember(fileName, member, modelText)) {
    modelText.push_back(0);
    loaded->Clear();
    ok = loaded->OpenArchive(fileName);
    if (ok) result = ParseWorldStatement(loaded, runner, &modelText[0], errors);
    ok = ok && result.ok;
  } else if (ok) {
    result = OpenWorldFile(loaded, runner, fileName, errors);
    ok = result.ok;
  }
  if (ok && result.fatalErrors > 0) {
    int lost = 0;
    for (int i = 0; i < loaded->sectors.Length(); i++) {
      nxSector* const sector = static_cast<nxSector*>(loaded->sectors.GetObject(i));
      for (int p = 0; p < sector->GetNumPolygons(); p++) {
        const nxPortal* const portal = sector->GetPolygon(p)->GetPortal();
        if (portal && !portal->GetSector()) lost++;
      }
    }
    ok = lost == result.fatalErrors;
  }
  if (!ok) {
    why = result.message;
    // Said in the console only: a message box says it in the window.
    SystemPrintf(kMsgInitialization, "Loading of world failed!\n");
    SystemPrintf(kMsgInitialization, "Fatal error. returning without load\n");
    if (failurePause > 0 && System) System->Sleep(failurePause);
    delete runner;
    return false;
  }

  if (!scanned)
    SystemPrintf(kMsgWarning,
                 "The statements of '%s' could not be read again; a save keeps only "
                 "what the models hold!\n",
                 fileName);
  KeepFiles(loaded, fileName);
  KeepLibraries(loaded, fileName, read);
  const int before = ModelCount();
  const bool converted = ConvertWorld(loaded, read, merge);
  delete runner;
  // Everything is read: the level file is let go, so that a save can replace it.
  loaded->CloseArchive();
  if (!converted) return false;
  if (merge) DropLostPortals(before);
  SelectModel(0);
  if (listener) listener->ImportFinished();
  SystemPrintf(kMsgInitialization, "Number of textures in final world %d\n",
               appTextures ? appTextures->GetCount() : 0);
  return true;
}

bool nxEditorDocument::ConvertWorld(nxWorld* loaded, const nxWorldSource& read, bool merge) {
  nxTextureList* const appTextures = appWorld ? appWorld->GetTextures() : nullptr;
  nxTextureList* const textures = loaded->GetTextures();
  if (appTextures && textures && appTextures != textures) {
    SystemPrintf(kMsgInitialization, "Importing textures ...\n");
    SystemPrintf(kMsgInitialization, "Number of textures %d\n", textures->GetCount());
    // The application's world takes the handles over; the models and the imported world's
    // polygons go on using them, and the imported world no longer deletes them.
    while (textures->GetCount() > 0) appTextures->AddTexture(textures->Detach(0));
  }

  nxSectorImport context;
  context.keptPolygons = &read.polygons;
  context.portals = &read.portals;
  {
    std::vector<std::string> modelNames, sectorNames;
    for (const auto& model : models) modelNames.push_back(model->GetName());
    for (int i = 0; i < loaded->sectors.Length(); i++)
      sectorNames.push_back(NameOf(loaded->sectors.GetObject(i)));
    context.sectorNames = nxEditorModel::PlanSectorNames(modelNames, sectorNames);
  }
  // The start names the model its sector went into.
  const char* start = loaded->GetStartSector();
  const auto startModel = start ? context.sectorNames.find(start) : context.sectorNames.end();
  if (startModel != context.sectorNames.end()) start = startModel->second.c_str();

  if (appWorld) {
    appWorld->SetStartSector(start);
    appWorld->startX = loaded->startX;
    appWorld->startY = loaded->startY;
    appWorld->startZ = loaded->startZ;
  }
  SystemPrintf(kMsgInitialization, "start sector %s\n", start ? start : "");

  const int before = ModelCount();
  const int appSectors = appWorld ? appWorld->sectors.Length() : 0;
  SystemPrintf(kMsgInitialization, "Importing rooms ...\n");
  SystemPrintf(kMsgInitialization, "Number of rooms %d\n", appSectors);
  for (int i = 0; i < loaded->planes.Length(); i++)
    context.planes[loaded->planes.GetObject(i)] = NameOf(loaded->planes.GetObject(i));
  for (int i = 0; i < loaded->sectors.Length(); i++) {
    nxSector* const sector = static_cast<nxSector*>(loaded->sectors.GetObject(i));
    nxEditorModel* taker = nullptr;
    for (int m = ModelCount() - 1; m >= 0 && !taker; m--)
      if (models[m]->ConvertSector(sector, false, &context)) taker = models[m].get();
    const auto keptHere = read.sectors.find(NameOf(sector));
    if (taker) {
      if (keptHere != read.sectors.end())
        taker->kept.insert(taker->kept.end(), keptHere->second.begin(), keptHere->second.end());
      continue;
    }
    nxEditorModel* const model = new nxEditorModel(nxEditorModel::kSector, GetModelsPath());
    AppendModel(model);
    const bool imported = model->ImportSector(sector, &context);
    if (keptHere != read.sectors.end()) model->kept = keptHere->second;
    if (!imported) {
      SystemPrintf(kMsgInitialization, "Initializing of sector %s fail\n", model->GetName());
      // A merge keeps the models it started with; those of this import go again.
      models.resize(before);
      return false;
    }
  }
  SystemPrintf(kMsgInitialization, "Number of new rooms %d\n", appSectors);

  // The templates the file's sectors place.
  std::set<std::string> placed;
  for (const auto& sector : read.sectors)
    for (const std::string& name : NamedBy(sector.second, "TEMPLATE", true)) placed.insert(name);
  SystemPrintf(kMsgInitialization, "Importing things ...\n");
  SystemPrintf(kMsgInitialization, "Number of things %d\n", loaded->thingTemplates.Length());
  for (int i = 0; i < loaded->thingTemplates.Length(); i++) {
    // A template the world has already (a model saved with the templates its sector places,
    // merged back) stays as it is: placements name one template of a name.
    const char* const name = NameOf(loaded->thingTemplates.GetObject(i));
    if (merge && placed.count(name) && HasModel(name, nxEditorModel::kThing)) continue;
    nxEditorModel* const model = new nxEditorModel(nxEditorModel::kThing, GetModelsPath());
    AppendModel(model);
    model->ImportThingTemplate(static_cast<nxThingTemplate*>(loaded->thingTemplates.GetObject(i)));
    const auto keptHere = read.thingTemplates.find(NameOf(loaded->thingTemplates.GetObject(i)));
    if (keptHere != read.thingTemplates.end()) model->kept = keptHere->second;
  }

  SystemPrintf(kMsgInitialization, "Importing sprites ...\n");
  SystemPrintf(kMsgInitialization, "Number of sprites %d\n", loaded->spriteTemplates.Length());
  for (int i = 0; i < loaded->spriteTemplates.Length(); i++) {
    nxSpriteTemplate* const source =
        static_cast<nxSpriteTemplate*>(loaded->spriteTemplates.GetObject(i));
    if (merge && placed.count(NameOf(source)) && HasModel(NameOf(source), nxEditorModel::kSprite))
      continue;
    nxEditorModel* const model = new nxEditorModel(nxEditorModel::kSprite, GetModelsPath());
    AppendModel(model);
    model->ImportSpriteTemplate(source);
    for (int a = 0; a < source->GetNumActions(); a++)
      model->AddAction(new nxEditorAction(*source->GetAction(a)), nullptr);
    const auto keptHere = read.spriteTemplates.find(NameOf(source));
    if (keptHere != read.spriteTemplates.end()) model->kept = keptHere->second;
  }

  // What the file says beyond the models: every texture, used or not, with its options; the
  // libraries, planes, scripts and collections. A merge adds what the document lacks.
  for (const std::string& entry : read.textures) AddOnce(this->source.textures, entry);
  for (const std::string& entry : read.before) AddOnce(this->source.before, entry);
  for (const std::string& entry : read.after) AddOnce(this->source.after, entry);
  if (this->source.name.empty()) this->source.name = read.name;
  this->source.comments = this->source.comments || read.comments;
  if (!read.dropped.empty()) {
    warning = "These statements of the file are not kept and\nare left out of a save:";
    for (const std::string& what : read.dropped) warning += "\n" + what;
    for (const std::string& what : read.dropped) this->source.dropped.push_back(what);
    SystemPrintf(kMsgWarning, "%s!\n", warning.c_str());
  }
  return true;
}

void nxEditorDocument::KeepFiles(nxWorld* loaded, const char* fileName) {
  nxTextureList* const textures = loaded->GetTextures();
  for (int i = 0; textures && i < textures->GetCount(); i++) {
    const char* const name = nxNamedObjVector::GetName(textures->Get(i));
    std::string data;
    if (name && *name && ReadTextureFile(loaded, fileName, name, data)) keptFiles[name].swap(data);
  }
  // Every other member of a level archive goes into the archive the world is saved to (its
  // lightmap settings above all), but for the world text and the lightmap cache, which belong
  // to the world as it was.
  if (!IsZipFile(fileName)) return;
  // A model saved into an archive is no member of the worlds it merges into.
  std::string modelMember, modelText;
  ModelMember(fileName, modelMember, modelText);
  nxZipArchive archive(fileName);
  for (const std::string& member : archive.MemberNames()) {
    const char* const name = member.c_str();
    if (strcmp(name, "world") == 0 || strcmp(name, "precalc_info") == 0 ||
        strncmp(name, "LM_", 3) == 0 || keptFiles.count(name) || member == modelMember)
      continue;
    std::string data;
    if (ReadMember(&archive, name, data)) keptMembers[name].swap(data);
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
      if (StrCaseCmp(list[i].c_str(), list[j].c_str()) == 0) list.erase(list.begin() + j);
}

bool nxEditorDocument::HasModel(const std::string& name, int kind) const {
  for (const auto& model : models)
    if (model->GetKind() == kind && name == model->GetName()) return true;
  return false;
}

void nxEditorDocument::KeepLibraries(nxWorld* loaded, const char* fileName,
                                     const nxWorldSource& read) {
  for (const std::string& statement : read.before) {
    if (StrNCaseCmp(statement.c_str(), "LIBRARY", 7) != 0) continue;
    // As nxWorldSource writes it: LIBRARY 'name' (data).
    const size_t open = statement.find('\''), close = statement.find('\'', open + 1);
    const size_t data = statement.find('(', close == std::string::npos ? 0 : close);
    const size_t end = statement.rfind(')');
    if (close == std::string::npos || data == std::string::npos || end <= data) continue;
    KeptLibrary library;
    library.name = statement.substr(open + 1, close - open - 1);
    library.statement = statement;
    library.file = statement.substr(data + 1, end - data - 1);
    const size_t first = library.file.find_first_not_of(" \t\r\n'");
    const size_t last = library.file.find_last_not_of(" \t\r\n'");
    library.file = first == std::string::npos ? "" : library.file.substr(first, last - first + 1);
    bool known = false;
    for (const KeptLibrary& k : libraries) known = known || k.name == library.name;
    nxLibrary* const read =
        static_cast<nxLibrary*>(loaded->libraries.FindByName(library.name.c_str()));
    if (known || !read || !read->GetArchive()) continue;
    ReadDiskFile(FileBesideWorld(fileName, library.file.c_str()).c_str(), library.bytes);
    for (const std::string& member : read->GetArchive()->MemberNames())
      ReadMember(read->GetArchive(), member.c_str(), library.members[member]);
    libraries.push_back(library);
  }
}

bool nxEditorDocument::LibraryBeside(const KeptLibrary& library, const char* fileName) const {
  const std::string path = library.file.empty() || library.file[0] == '/'
                               ? library.file
                               : FolderOf(fileName) + library.file;
  std::string bytes;
  return !library.bytes.empty() && ReadDiskFile(path.c_str(), bytes) && bytes == library.bytes;
}

bool nxEditorDocument::SaveText(bool world, std::string& text) {
  std::vector<NeededFile> files;
  return ComposeSave(world, nullptr, text, files);
}

bool nxEditorDocument::ComposeSave(bool world, const char* fileName, std::string& text,
                                   std::vector<NeededFile>& files, bool tell) {
  saveProblem.clear();
  files.clear();
  nxMemorySink sink;
  bool ok = true;
  // A world file and a model file are both a WORLD statement: the editor and the engine read
  // what the editor writes, and a model merges back. A world keeps the name it was given.
  const bool named = world && !source.name.empty() && nxEditorNameWritable(source.name.c_str());
  sink.text += named ? "WORLD '" + source.name + "'\n(\n" : std::string("WORLD\n(\n");
  std::vector<nxEditorModel*> written;
  // The templates that the written models place but no written model stands for.
  std::vector<std::string> elsewhere;
  if (world) {
    // A model with nothing in it (a new room before it gets its shape) has nothing to write.
    // An empty sector that a portal leads to is written all the same: the reader refuses a
    // portal to a sector the file lacks.
    std::vector<std::string> targets;
    for (auto& model : models)
      for (int p = 0; p < model->PolygonCount(); p++)
        if (model->GetPolygon(p)->HasPortal()) targets.push_back(model->GetPolygon(p)->portal);
    const auto isTarget = [&targets](const nxEditorModel* model) {
      if (model->GetKind() != nxEditorModel::kSector) return false;
      for (const std::string& target : targets)
        if (target == model->GetName()) return true;
      return false;
    };
    for (const bool sectorsPass : {false, true})
      for (auto& model : models)
        if ((model->GetKind() == nxEditorModel::kSector) == sectorsPass &&
            (!model->IsEmpty() || isTarget(model.get())))
          written.push_back(model.get());
  } else if (currentModel) {
    // A model goes with the templates its sector places, ahead of it, so that it merges into
    // any world.
    for (const std::string& name : NamedBy(currentModel->kept, "TEMPLATE", true)) {
      nxEditorModel* found = nullptr;
      for (auto& model : models)
        if (model.get() != currentModel && !model->IsPlace() && name == model->GetName())
          found = model.get();
      if (found) AddOnce(written, found);
      else AddOnce(elsewhere, name);
    }
    written.push_back(currentModel);
  }
  if (world) {
    // The start names a sector of the world: the one the world gave when it is still there,
    // else the middle of the first sector.
    const char* start = appWorld ? appWorld->GetStartSector() : nullptr;
    nxVec3 position =
        appWorld ? nxVec3(appWorld->startX, appWorld->startY, appWorld->startZ) : nxVec3(0, 0, 0);
    const nxEditorModel* startModel = nullptr;
    for (const nxEditorModel* model : written)
      if (model->IsPlace() && start && strcmp(model->GetName(), start) == 0) startModel = model;
    if (!startModel) {
      for (const nxEditorModel* model : written)
        if (model->IsPlace() && model->VertexCount() > 0) {
          startModel = model;
          nxVec3 min, max;
          model->SelectionBounds(min, max, false);
          position = (min + max) * 0.5f;
          break;
        }
    }
    if (startModel) {
      if (!nxEditorNameWritable(startModel->GetName())) ok = false;
      char numbers[160];
      snprintf(numbers, sizeof(numbers), "', %.2f, %.2f, %.2f)\n", double(position.x),
               double(position.y), double(position.z));
      sink.text += std::string("START(  '") + startModel->GetName() + numbers;
    }
  }

  // The libraries the text names: written as the file gave them where the saved file finds
  // them beside it, else into the text, with their images and sounds as the text's own files.
  std::vector<const KeptLibrary*> used;
  for (const KeptLibrary& library : libraries) {
    bool named = !world && !elsewhere.empty();
    for (const std::string& statement : source.before)
      named = named || (world && statement == library.statement);
    if (named) used.push_back(&library);
  }
  std::map<std::string, std::vector<std::string>> folded;
  std::vector<std::string> foldedTextures;
  std::map<std::string, const std::string*> foldedFiles;
  for (const KeptLibrary* library : used) {
    if (!fileName || LibraryBeside(*library, fileName)) continue;
    std::vector<std::string>& statements = folded[library->statement];
    const auto member = library->members.find("library");
    nxWorldSource read;
    if (member == library->members.end() || !read.ScanLibrary(member->second.c_str())) {
      ok = false;
      Problem("The library '" + library->name + "' could not be read again");
      continue;
    }
    for (const std::string& entry : read.textures) AddOnce(foldedTextures, entry);
    for (const std::string& statement : read.before) {
      // A template of the world's own comes first, as the reader takes it first.
      const size_t open = statement.find('\''), close = statement.find('\'', open + 1);
      const std::string name =
          close == std::string::npos ? "" : statement.substr(open + 1, close - open - 1);
      const bool thing = StrNCaseCmp(statement.c_str(), "THING", 5) == 0;
      if ((thing || StrNCaseCmp(statement.c_str(), "SPRITE", 6) == 0) &&
          HasModel(name, thing ? nxEditorModel::kThing : nxEditorModel::kSprite))
        continue;
      statements.push_back(statement);
    }
    for (const auto& file : library->members)
      if (file.first != "library") foldedFiles.emplace(file.first, &file.second);
    if (tell)
      SystemPrintf(kMsgInitialization, "The library '%s' is not beside '%s': it is saved into it\n",
                   library->name.c_str(), fileName);
  }

  nxTextureStatements list;
  if (world) {
    CollectTextures(list, true);
  } else {
    for (nxEditorModel* model : written) model->CollectTextures(list);
    // The textures the kept statements name (a placement's own, a curve's).
    for (nxEditorModel* model : written)
      for (const char* keyword : {"TEXNR", "TEXTURE"})
        for (const std::string& name : NamedBy(model->kept, keyword))
          list.push_back("TEXTURE '" + name + "' ()");
    for (size_t i = 0; i < list.size(); i++)
      for (size_t j = list.size() - 1; j > i; j--)
        if (StrCaseCmp(list[i].c_str(), list[j].c_str()) == 0) list.erase(list.begin() + j);
  }
  // A world keeps every texture of the file it was read from, with its options, used or not;
  // the textures the models took on since come after them. A model takes the entries of the
  // file for the textures it uses.
  std::vector<std::string> entries = world ? source.textures : std::vector<std::string>();
  for (const std::string& entry : foldedTextures) list.push_back(entry);
  std::vector<std::string> keptNames = StatementNames(entries, true);
  for (size_t i = 0; i < list.size(); i++) {
    const std::string name = StatementNames({list[i]}, false)[0];
    bool known = false;
    for (const std::string& k : keptNames)
      known = known || StrCaseCmp(k.c_str(), name.c_str()) == 0;
    if (known) continue;
    keptNames.push_back(name);
    // A texture name the reader would cut or misread stops the save.
    if (!nxEditorNameWritable(name.c_str())) {
      ok = false;
      Problem("The texture name '" + name + "' cannot be written to a world file");
    }
    std::string entry = list[i];
    for (const std::string& given : source.textures)
      if (StatementNames({given}, true).size() == 1 &&
          StrCaseCmp(StatementNames({given}, true)[0].c_str(), name.c_str()) == 0)
        entry = given;
    entries.push_back(entry);
  }
  if (!entries.empty()) {
    sink.text += "  TEXTURES (\n";
    for (const std::string& entry : entries) sink.text += "    " + entry + "\n";
    sink.text += "  )\n";
  }
  std::vector<std::string> before;
  if (world) {
    before = source.before;
  } else {
    for (const KeptLibrary* library : used) before.push_back(library->statement);
  }
  for (const std::string& statement : before) {
    const auto instead = folded.find(statement);
    if (instead == folded.end()) {
      sink.text += "  " + statement + "\n";
      continue;
    }
    for (const std::string& own : instead->second) sink.text += "  " + own + "\n";
  }
  for (nxEditorModel* model : written) {
    if (model->Write(sink)) continue;
    ok = false;
    const char* const name = model->UnwritableName();
    if (name)
      Problem(std::string("The name '") + name + "' in model '" + model->GetName() +
              "' cannot be written to a world file");
    else if (model->GetKind() == nxEditorModel::kRoom)
      Problem(std::string("Room '") + model->GetName() +
              "' needs four floor corners, a ceiling vertex and a polygon");
    else Problem(std::string("Model '") + model->GetName() + "' could not be written");
    if (model->GetKind() == nxEditorModel::kSector) break;
  }
  if (written.empty() && !world) {
    ok = false;
    Problem("There is no model to save");
  }
  if (world)
    for (const std::string& statement : source.after) sink.text += "  " + statement + "\n";
  sink.text += ")\n";
  text.swap(sink.text);

  // The files the text needs: the images of its textures; a world's level settings; what the
  // libraries written into it hold.
  for (const std::string& name : StatementNames(entries, true)) {
    auto found = keptFiles.find(name);
    const std::string* bytes = found != keptFiles.end() ? &found->second : nullptr;
    if (!bytes && (found = keptMembers.find(name)) != keptMembers.end()) bytes = &found->second;
    const auto library = foldedFiles.find(name);
    if (!bytes && library != foldedFiles.end()) bytes = library->second;
    files.push_back({name, bytes, false});
  }
  const auto listed = [&files](const std::string& name) {
    for (const NeededFile& file : files)
      if (file.name == name) return true;
    return false;
  };
  if (world)
    for (const auto& member : keptMembers)
      if (!listed(member.first)) files.push_back({member.first, &member.second, true});
  for (const auto& file : foldedFiles)
    if (!listed(file.first)) files.push_back({file.first, file.second, false});
  return ok;
}

std::string nxEditorDocument::DroppedWarning() const {
  if (source.dropped.empty()) return "";
  std::string text =
      "These statements of the file read are not kept\nand are left out of this save:";
  for (const std::string& what : source.dropped) text += "\n" + what;
  return text;
}

void nxEditorDocument::Problem(const std::string& text) {
  if (saveProblem.empty()) saveProblem = text;
}

namespace {

// Whether a save into the file writes a zip archive: the extension decides, and for a world
// without either extension the file there (a plain world file stays plain text).
bool SavesArchive(const char* fileName, bool world) {
  if (EndsIn(fileName, ".zip")) return true;
  if (!world || EndsIn(fileName, ".txt")) return false;
  return !IsPlainWorldFile(fileName);
}

}  // namespace

std::string nxEditorDocument::SaveWarning(const char* fileName, bool world) {
  if (!fileName || !*fileName || (!world && !currentModel) || models.empty()) return "";
  std::string text = world ? DroppedWarning() : std::string();
  if (world && source.comments)
    text += std::string(text.empty() ? "" : "\n\n") +
            "The comments of the file read are not kept:\nthe save leaves them out.";
  std::string saved;
  std::vector<NeededFile> files;
  ComposeSave(world, fileName, saved, files);
  const bool archive = SavesArchive(fileName, world);
  std::vector<std::string> missing;
  if (archive) {
    std::unique_ptr<nxZipArchive> old(IsZipFile(fileName) ? new nxZipArchive(fileName) : nullptr);
    for (const NeededFile& file : files)
      if (!file.bytes && !(old && old->FileExists(file.name.c_str())))
        missing.push_back("'" + file.name + "' (not found)");
  } else {
    for (const NeededFile& file : files) {
      if (file.archiveOnly) continue;
      const std::string beside = file.name[0] == '/' ? file.name : FolderOf(fileName) + file.name;
      std::string there;
      const bool exists = ReadDiskFile(beside.c_str(), there);
      if (exists && file.bytes && there != *file.bytes)
        missing.push_back("'" + file.name + "' (another file of the name is beside it)");
      else if (!exists && (!file.bytes || file.name.find('/') != std::string::npos))
        missing.push_back("'" + file.name + "' (not found)");
    }
  }
  if (!missing.empty()) {
    text += std::string(text.empty() ? "" : "\n\n") + "The saved " + (world ? "world" : "model") +
            " needs these files, which the\nsave cannot keep with it:";
    for (const std::string& what : missing) text += "\n" + what;
  }
  return text;
}

bool nxEditorDocument::Save(const char* fileName, bool world) {
  error.clear();
  if (models.empty()) return false;
  if (!fileName || !*fileName) return Fail("Not valid file name");
  if (!world && !currentModel) return false;

  std::string text;
  std::vector<NeededFile> files;
  if (!ComposeSave(world, fileName, text, files, true)) {
    SystemPrintf(kMsgInitialization, "%s!\n", saveProblem.c_str());
    return Fail(kSaveFailed, saveProblem);
  }
  const bool archive = SavesArchive(fileName, world);
  std::string reason;
  if (!Writable(fileName, reason)) {
    SystemPrintf(kMsgInitialization, "%s!\n", reason.c_str());
    return Fail(world || archive ? kSaveFailed : "Cannot open file for writing", reason);
  }
  if (archive) {
    if (!SaveToArchive(fileName, world, text, files)) return false;
  } else {
    if (!world) {
      SystemPrintf(kMsgInitialization, "string compare return false\n");
      currentModel->SetFileName(fileName);
    }
    if (!SaveToFile(fileName, text)) return false;
    WriteBeside(fileName, files);
  }
  // The saved world no longer holds what was left out: the next save drops nothing more.
  if (world) {
    source.dropped.clear();
    source.comments = false;
  }
  return true;
}

bool nxEditorDocument::SaveToArchive(const char* fileName, bool world, const std::string& text,
                                     const std::vector<NeededFile>& files) {
  const char* const member = world ? "world" : currentModel->GetName();
  if (!world && strcmp(member, "world") == 0) {
    SystemPrintf(kMsgInitialization,
                 "A model named 'world' cannot be saved into a level archive!\n");
    return Fail(kSaveFailed, "A model named 'world' cannot be saved into a level archive");
  }
  if (NotAnArchive(fileName)) {
    SystemPrintf(kMsgInitialization, "Cannot create new archive!\n");
    return Fail(kSaveFailed, std::string("'") + fileName + "' is not a zip archive");
  }
  const bool existed = FileExists(fileName);
  bool ok = false;
  std::string reason;
  {
    nxZipArchive archive(fileName, false, "");
    size_t size = 0;
    if (!archive.FileExists(member, &size)) {
      SystemPrintf(kMsgInitialization, world ? "world file doesn't exists in archive!\n"
                                             : "model file doesn't exists in archive!\n");
    } else {
      SystemPrintf(kMsgInitialization, "original world file size is %d\n", int(size));
    }
    // The member takes the text's real size, however long the world is.
    nxZipEntry* const entry = archive.NewFile(member, text.size(), true);
    if (!entry) {
      if (world) SystemPrintf(kMsgInitialization, "'world' file doesn't exists in archive!\n");
      else SystemPrintf(kMsgInitialization, "%s file doesn't exists in archive!\n", member);
      reason = std::string("The archive cannot hold a member named '") + member + "'";
    } else if (!archive.Write(entry, text.data(), text.size()) ||
               !StoreKeptFiles(archive, member, files)) {
      reason = std::string("Writing '") + fileName + "' failed";
    } else {
      errno = 0;
      ok = archive.Flush();
      const int why = errno;
      // Only what the system says of the file itself names the fault.
      const bool told = why == EACCES || why == ENOSPC || why == EROFS || why == EISDIR ||
                        why == EDQUOT || why == EPERM;
      if (!ok)
        reason = std::string("Writing '") + fileName + "' failed" +
                 (told ? std::string(": ") + strerror(why) : "");
    }
  }
  if (!ok) {
    // The archive is rebuilt beside the old file and renamed over it only when complete, so
    // a failure leaves it as it was; an archive this save created goes again.
    if (!existed) remove(fileName);
    return Fail(kSaveFailed, reason);
  }
  return true;
}

bool nxEditorDocument::StoreKeptFiles(nxZipArchive& archive, const char* member,
                                      const std::vector<NeededFile>& files) {
  for (const NeededFile& file : files) {
    const char* const name = file.name.c_str();
    if (file.name == member) continue;
    if (!file.bytes) {
      if (!archive.FileExists(name))
        SystemPrintf(kMsgWarning, "File '%s' is not known; it is not stored in the archive!\n",
                     name);
      continue;
    }
    // What the archive holds of another world under the name is replaced: every file the
    // saved world names is its own.
    std::string there;
    if (ReadMember(&archive, name, there) && there == *file.bytes) continue;
    nxZipEntry* const entry = archive.NewFile(name, file.bytes->size(), true);
    if (!entry || !archive.Write(entry, file.bytes->data(), file.bytes->size())) return false;
  }
  return true;
}

void nxEditorDocument::WriteBeside(const char* fileName, const std::vector<NeededFile>& files) {
  for (const NeededFile& file : files) {
    // A file of the name there is never replaced: SaveWarning named it when it differs.
    if (file.archiveOnly || !file.bytes || file.name[0] == '/' ||
        file.name.find('/') != std::string::npos)
      continue;
    const std::string beside = FolderOf(fileName) + file.name;
    if (FileExists(beside.c_str())) continue;
    nxAtomicFile out;
    if (out.Open(beside.c_str()) && out.Write(file.bytes->data(), file.bytes->size()) &&
        out.Commit())
      SystemPrintf(kMsgInitialization, "Wrote '%s' beside '%s'\n", file.name.c_str(), fileName);
    else
      SystemPrintf(kMsgWarning, "Could not write '%s' beside '%s'!\n", file.name.c_str(), fileName);
  }
}

bool nxEditorDocument::SaveToFile(const char* fileName, const std::string& text) {
  nxAtomicFile file;
  errno = 0;
  if (!file.Open(fileName))
    return Fail("Cannot open file for writing",
                std::string("'") + fileName + "': " + (errno ? strerror(errno) : "not writable"));
  if (!file.Write(text.data(), text.size()) || !file.Commit())
    return Fail(kSaveFailed, std::string("Writing '") + fileName + "' failed" +
                                 (errno ? std::string(": ") + strerror(errno) : ""));
  return true;
}

void nxEditorDocument::DropLostPortals(int firstNew) {
  std::string lost;
  for (int m = firstNew; m < ModelCount(); m++) {
    nxEditorModel* const model = models[m].get();
    if (!model->IsPlace()) continue;
    for (int p = 0; p < model->PolygonCount(); p++) {
      nxEditorPolygon* const polygon = model->GetPolygon(p);
      if (!polygon->HasPortal() || HasModel(polygon->portal, nxEditorModel::kSector) ||
          HasModel(polygon->portal, nxEditorModel::kRoom))
        continue;
      const char* const name = polygon->GetName();
      lost += std::string("\n") + model->GetName() + "/" + (name ? name : "") + " to '" +
              polygon->portal + "'";
      polygon->portal.clear();
      polygon->warp.reset();
      polygon->mirror = 0;
    }
  }
  if (lost.empty()) return;
  if (!warning.empty()) warning += "\n\n";
  warning += "These portals lead to sectors the world does not\nhold and are walls now:" + lost;
  SystemPrintf(kMsgWarning, "%s!\n", warning.c_str());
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
  if (name && ReadTextureFile(appWorld, "", named ? fileName : "default", data))
    keptFiles[name].swap(data);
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
