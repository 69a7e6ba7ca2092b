// The document's model list, opening and importing worlds, and new models. Saving is
// documentsave.cpp.
#include "roomsmith/model/editordocument.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <set>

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
#include "platform/platform.h"
#include "roomsmith/model/documentfiles.h"
#include "system/iface/driver3d.h"
#include "system/iface/texturemanager.h"
#include "system/systemcore.h"
#include "util/helpers.h"
#include "util/ziparchive.h"

using namespace nx_document_files;

namespace {

const char* NameOf(const nxObject* object) {
  const char* const name = object ? nxNamedObjVector::GetName(object) : nullptr;
  return name ? name : "";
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
  // A pipe would block the open until a writer came, a device would be read without end.
  const std::string refusal = platform::InputFileProblem(fileName, nxZipArchive::kMaxArchiveBytes);
  if (!refusal.empty()) {
    reason = std::string("'") + fileName + "' " + refusal;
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

// A message of the engine without its "!" and line end, to stand under a message box's text.
std::string Trimmed(std::string text) {
  while (!text.empty() && (text.back() == '\n' || text.back() == '!' || text.back() == ' '))
    text.pop_back();
  return text;
}

}  // namespace

nxEditorDocument::nxEditorDocument(nxWorld* world) : appWorld(world) {}

nxEditorDocument::~nxEditorDocument() {
  // Models refer to the imported worlds' objects: they go first.
  DeleteAllModels();
  importedWorlds.clear();
  closedTextures.clear();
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
  // A world begun afresh names its new models from the first number again.
  for (int& count : nameCounts) count = 0;
  currentModel = nullptr;
  currentModelIndex = -1;
}

void nxEditorDocument::CloseTextures(size_t count) {
  nxTextureList* const list = appWorld ? appWorld->GetTextures() : nullptr;
  count = std::min(count, ownTextures.size());
  for (size_t k = 0; list && k < count; k++)
    for (int i = list->GetCount() - 1; i >= 0; i--)
      if (list->Get(i) == ownTextures[k]) {
        closedTextures.emplace_back(list->Detach(i));
        break;
      }
  ownTextures.erase(ownTextures.begin(), ownTextures.begin() + long(count));
}

void nxEditorDocument::NewWorld() {
  DeleteAllModels();
  CloseTextures(ownTextures.size());
  source = nxWorldSource();
  keptFiles.clear();
  keptMembers.clear();
  libraries.clear();
  warning.clear();
  if (appWorld) {
    appWorld->SetStartSector(nullptr);
    appWorld->startX = appWorld->startY = appWorld->startZ = 0;
  }
  MarkSaved();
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
    if (world) {
      // The names of the world before are free.
      for (int& count : nameCounts) count = 0;
      SetWorldsPath(fileName);
      MarkSaved();
    }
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

bool nxEditorDocument::ReadLevel(nxWorld* loaded, nxScriptRunner* runner, const char* fileName,
                                 bool merge, std::string& why) {
  why.clear();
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
  if (!ok) why = result.message;
  return ok;
}

bool nxEditorDocument::ReadsBack(const char* draft, const bool world, std::string& why) {
  SystemPrintf(kMsgInitialization, "Reading the saved file again: %s\n", draft);
  const auto scratch = std::make_unique<nxWorld>();
  bool ok;
  {
    nxScriptRunner runner(scratch.get(), nullptr);
    ok = ReadLevel(scratch.get(), &runner, draft, !world, why);
  }
  scratch->CloseArchive();
  why = Trimmed(why);
  if (!ok && why.empty()) why = "The reader gave no reason";
  return ok;
}

bool nxEditorDocument::ImportWorld(const char* fileName, const bool merge, std::string& why) {
  nxTextureList* const appTextures = appWorld ? appWorld->GetTextures() : nullptr;
  const size_t closing = ownTextures.size();
  SystemPrintf(kMsgInitialization, "Number of textures in original world %d\n",
               appTextures ? appTextures->GetCount() : 0);
  nxWorld* const loaded = new nxWorld();
  importedWorlds.emplace_back(loaded);
  auto owned = std::make_unique<nxScriptRunner>(loaded, nullptr);
  nxScriptRunner* const runner = owned.get();
  SystemPrintf(kMsgInitialization, "-------------------\n");
  SystemPrintf(kMsgInitialization, "Loading world file: %s\n", fileName ? fileName : "");

  why.clear();
  nxWorldSource read;
  std::string text;
  const bool scanned = fileName && ReadWorldText(fileName, text) && read.Scan(text.c_str());
  if (!ReadLevel(loaded, runner, fileName, merge, why)) {
    // Said in the console only: a message box says it in the window.
    SystemPrintf(kMsgInitialization, "Loading of world failed!\n");
    SystemPrintf(kMsgInitialization, "Fatal error. returning without load\n");
    if (failurePause > 0 && System) System->Sleep(failurePause);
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
  owned.reset();
  // Everything is read: the level file is let go, so that a save can replace it.
  loaded->CloseArchive();
  if (!converted) return false;
  if (merge) DropLostPortals(before);
  // A world opened takes the place of the one before: its textures are no longer on offer, nor
  // counted in the world that the load ends with.
  else CloseTextures(closing);
  SelectModel(0);
  if (listener) listener->ImportFinished();
  SystemPrintf(kMsgInitialization, "Number of textures in final world %d\n",
               appTextures ? appTextures->GetCount() : 0);
  return true;
}

bool nxEditorDocument::ConvertWorld(nxWorld* loaded, const nxWorldSource& read, bool merge) {
  TakeTextures(loaded);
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
  // The start names the model its sector went into. A merge adds models to a level that keeps
  // its own name and start; only a merge into an empty editor takes the file's.
  const bool ownWorld = !merge || models.empty();
  const char* start = loaded->GetStartSector();
  const auto startModel = start ? context.sectorNames.find(start) : context.sectorNames.end();
  if (startModel != context.sectorNames.end()) start = startModel->second.c_str();

  if (appWorld && ownWorld) {
    appWorld->SetStartSector(start);
    appWorld->startX = loaded->startX;
    appWorld->startY = loaded->startY;
    appWorld->startZ = loaded->startZ;
  }
  if (ownWorld) SystemPrintf(kMsgInitialization, "start sector %s\n", start ? start : "");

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

  ImportTemplates(loaded, read, merge);
  KeepSource(read, ownWorld);
  return true;
}

void nxEditorDocument::TakeTextures(nxWorld* loaded) {
  nxTextureList* const appTextures = appWorld ? appWorld->GetTextures() : nullptr;
  nxTextureList* const textures = loaded->GetTextures();
  if (!appTextures || !textures || appTextures == textures) return;
  SystemPrintf(kMsgInitialization, "Importing textures ...\n");
  SystemPrintf(kMsgInitialization, "Number of textures %d\n", textures->GetCount());
  // The application's world takes the handles over; the models and the imported world's
  // polygons go on using them, and the imported world no longer deletes them.
  while (textures->GetCount() > 0) {
    ownTextures.push_back(textures->Get(0));
    appTextures->AddTexture(textures->Detach(0));
  }
}

void nxEditorDocument::ImportTemplates(nxWorld* loaded, const nxWorldSource& read, bool merge) {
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
}

void nxEditorDocument::KeepSource(const nxWorldSource& read, bool ownWorld) {
  // What the file says beyond the models: every texture, used or not, with its options; the
  // libraries, planes, scripts and collections. A merge adds what the document lacks.
  for (const std::string& entry : read.textures) AddOnce(source.textures, entry);
  for (const std::string& entry : read.before) AddOnce(source.before, entry);
  for (const std::string& entry : read.after) AddOnce(source.after, entry);
  if (ownWorld && source.name.empty()) source.name = read.name;
  source.comments = source.comments || read.comments;
  if (!read.dropped.empty()) {
    warning = "These statements of the file are not kept and\nare left out of a save:";
    for (const std::string& what : read.dropped) warning += "\n" + what;
    for (const std::string& what : read.dropped) source.dropped.push_back(what);
    SystemPrintf(kMsgWarning, "%s!\n", warning.c_str());
  }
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

void nxEditorDocument::DropLostPortals(int firstNew) {
  std::string lost;
  for (int m = firstNew; m < ModelCount(); m++) {
    nxEditorModel* const model = models[m].get();
    if (!model->IsPlace()) continue;
    for (int p = 0; p < model->PolygonCount(); p++) {
      nxEditorPolygon* const polygon = model->GetPolygon(p);
      if (!polygon->HasPortal() || HasModel(polygon->PortalTarget(), nxEditorModel::kSector) ||
          HasModel(polygon->PortalTarget(), nxEditorModel::kRoom))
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

std::vector<nxEditorPolygon*> nxEditorDocument::PortalsInto(const nxEditorModel* model) const {
  std::vector<nxEditorPolygon*> found;
  if (!model || !model->GetName()) return found;
  const std::string target = model->GetName();
  for (const auto& other : models) {
    if (other.get() == model) continue;
    for (int p = 0; p < other->PolygonCount(); p++) {
      nxEditorPolygon* const polygon = other->GetPolygon(p);
      if (polygon->HasPortal() && polygon->PortalTarget() == target) found.push_back(polygon);
    }
  }
  return found;
}

// ---- New model ----

nxEditorModel* nxEditorDocument::NewModel(int kind, bool engineObject) {
  if (kind < nxEditorModel::kRoom || kind > nxEditorModel::kSprite) return nullptr;
  nxEditorModel* const model = new nxEditorModel(kind, GetModelsPath());
  static const char* const kFormats[4] = {"o%d", "s%d", "t%d", "s%d"};
  for (;;) {
    char name[32];
    snprintf(name, sizeof(name), kFormats[kind - 1], nameCounts[kind - 1]++);
    bool used = false;
    for (const std::unique_ptr<nxEditorModel>& other : models)
      used = used || (other->GetKind() == kind && std::strcmp(other->GetName(), name) == 0);
    if (used) continue;
    model->SetName(name);
    break;
  }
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

nxTextureHandle* nxEditorDocument::HeldTexture(const std::string& name) const {
  for (const nxTextureHandle* const held : ownTextures) {
    const char* const own = nxNamedObjVector::GetName(held);
    if (own && StrCaseCmp(own, name.c_str()) == 0) return const_cast<nxTextureHandle*>(held);
  }
  return nullptr;
}

nxTextureHandle* nxEditorDocument::LoadModelTexture(const char* textureName, const char* fileName,
                                                    nxDriver3D* g3d) {
  error.clear();
  if (!currentModel || !appWorld) return nullptr;
  const bool named = textureName && *textureName;
  // A texture goes by its file's own name, as one picked from the dialog's list does, and its
  // file goes into a saved archive under that name: the folder typed before it only says where
  // the file is now.
  const std::string typed = named ? textureName : "default";
  const std::string ownName = typed.substr(typed.find_last_of('/') + 1);
  const char* const file = named ? fileName : "default";
  std::string data;
  const bool read = !ownName.empty() && ReadTextureFile(appWorld, "", file, data);
  for (const auto& kept : keptFiles)
    if (read && StrCaseCmp(kept.first.c_str(), ownName.c_str()) == 0 && kept.second != data) {
      // The world holds one image under the name: the other would take its place unseen.
      error = "The world has another texture named '" + kept.first +
              "'.\nRename the file to use it beside that one.";
      return nullptr;
    }
  // One name is one texture: a file with the image the world holds under its name, or the bare
  // name of a texture the world has (one inside the open level has no file on disk), is that
  // texture.
  nxTextureHandle* handle = ownName.empty() ? nullptr : HeldTexture(ownName);
  if (handle && !read && typed.find('/') != std::string::npos) handle = nullptr;
  if (handle) {
    currentModel->currentTexture = handle;
    // The level's textures are with the driver already.
    if (handle->GetDriverHandle()) return handle;
  } else {
    nxLoadResult result;
    handle = ownName.empty() ? nullptr
                             : AddTextureFile(appWorld, ownName.c_str(), file, nullptr, &result);
    if (!handle) {
      // What the system says of a file it cannot open, else what the reader says of the image.
      std::string reason;
      if (ownName.empty()) reason = "'" + typed + "' names no file";
      else if (read || Readable(file, reason)) reason = Trimmed(result.message);
      error = "Cannot load texture file '" + ownName + "'";
      if (!reason.empty()) error += "\n" + reason;
      return nullptr;
    }
    ownTextures.push_back(handle);
    const char* const name = nxNamedObjVector::GetName(handle);
    if (name && read) keptFiles[name].swap(data);
    currentModel->currentTexture = handle;
  }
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
