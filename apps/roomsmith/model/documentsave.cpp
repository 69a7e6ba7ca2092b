// Saving the document: the text of a world or a model, and the archive or the plain file with
// the files that the text needs.
#include "roomsmith/model/editordocument.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>

#include "engine/world.h"
#include "platform/platform.h"
#include "roomsmith/model/documentfiles.h"
#include "system/systemcore.h"
#include "util/atomicfile.h"
#include "util/helpers.h"
#include "util/ziparchive.h"

using namespace nx_document_files;

namespace {

const char kSaveFailed[] = "There was an error detected\nwhen saving.";

// No step of a save touches the file there but the last, which replaces it whole or not at
// all: a failed save leaves a file that was there as it was, and says so.
std::string KeptReason(const std::string& reason, const bool existed) {
  return existed ? reason + "\nThe file there is as it was." : reason;
}

// Whether a file the save would replace is there: a folder of the name is none.
bool FileThere(const char* fileName) {
  const platform::nxFileKind kind = platform::StatusOf(fileName).kind;
  return kind != platform::nxFileKind::kMissing && kind != platform::nxFileKind::kFolder;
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

// Whether the point lies inside the closed surface of the model's polygons or on it (a light
// placed in the top view lies on the floor): a ray from it crosses the surface an odd number of
// times. The ray's direction is one no editor grid lines up with, so that it meets no edge or
// corner of a drawn solid.
bool Encloses(const nxEditorModel& model, const nxVec3& point) {
  const nxVec3 ray(0.5773f, 0.6138f, 0.5385f);
  int crossings = 0;
  for (int p = 0; p < model.PolygonCount(); p++) {
    const nxEditorPolygon& polygon = *model.GetPolygon(p);
    if (polygon.IndexCount() < 3) continue;
    const nxVec3 a = polygon.Corner(0).Position();
    for (int k = 1; k + 1 < polygon.IndexCount(); k++) {
      // Where the ray meets the triangle a, b, c (barycentric u, v; distance t).
      const nxVec3 ab = polygon.Corner(k).Position() - a;
      const nxVec3 ac = polygon.Corner(k + 1).Position() - a;
      const nxVec3 h = ray % ac;
      const float det = ab * h;
      if (det > -1e-9f && det < 1e-9f) continue;
      const nxVec3 s = point - a;
      const float u = (s * h) / det;
      if (u < 0 || u > 1) continue;
      const nxVec3 q = s % ab;
      const float v = (ray * q) / det;
      if (v < 0 || u + v > 1) continue;
      const float t = (ac * q) / det;
      if (std::fabs(t) < 1e-4f) return true;
      if (t > 0) crossings++;
    }
  }
  return crossings % 2 == 1;
}

// A point of a model as the save's warnings name it: "(x, y, z) of 'name'".
std::string Where(const nxVec3& point, const char* model) {
  // A coordinate a hair below zero reads as zero, not "-0".
  const auto shown = [](float v) {
    const std::string text = FormatDecimal(v);
    return text == "-0" ? std::string("0") : text;
  };
  return "(" + shown(point.x) + ", " + shown(point.y) + ", " + shown(point.z) + ") of '" + model +
         "'";
}

// Whether a save into the file writes a zip archive: the extension decides, and for a world
// without either extension the file there (a plain world file stays plain text).
bool SavesArchive(const char* fileName, bool world) {
  if (EndsIn(fileName, ".zip")) return true;
  if (!world || EndsIn(fileName, ".txt")) return false;
  return !IsPlainWorldFile(fileName);
}

}  // namespace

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

// What a save has composed so far, section by section.
struct nxEditorDocument::SaveDraft {
  SaveDraft(bool world, const char* fileName, bool tell)
      : world(world), fileName(fileName), tell(tell) {}
  const bool world;
  const char* const fileName;
  const bool tell;
  nxMemorySink sink;
  bool ok = true;
  // The models the text holds, in their order.
  std::vector<nxEditorModel*> written;
  // The templates that the written models place but no written model stands for.
  std::vector<std::string> elsewhere;
  // The libraries the text names; of those written into it, their statements in place of the
  // LIBRARY statement, their texture entries and their other files.
  std::vector<const KeptLibrary*> used;
  std::map<std::string, std::vector<std::string>> folded;
  std::vector<std::string> foldedTextures;
  std::map<std::string, const std::string*> foldedFiles;
  // The entries of the TEXTURES statement.
  std::vector<std::string> entries;
};

bool nxEditorDocument::ComposeSave(bool world, const char* fileName, std::string& text,
                                   std::vector<NeededFile>& files, bool tell) {
  saveProblem.clear();
  files.clear();
  SaveDraft draft(world, fileName, tell);
  // A world file and a model file are both a WORLD statement: the editor and the engine read
  // what the editor writes, and a model merges back. A world keeps the name it was given.
  const bool named = world && !source.name.empty() && nxEditorNameWritable(source.name.c_str());
  draft.sink.text += named ? "WORLD '" + source.name + "'\n(\n" : std::string("WORLD\n(\n");
  ChooseWrittenModels(draft);
  if (world) WriteStart(draft);
  FoldLibraries(draft);
  WriteTextures(draft);
  WriteStatementsBefore(draft);
  WriteModels(draft);
  if (world)
    for (const std::string& statement : source.after) draft.sink.text += "  " + statement + "\n";
  draft.sink.text += ")\n";
  text.swap(draft.sink.text);
  ListNeededFiles(draft, files);
  return draft.ok;
}

void nxEditorDocument::ChooseWrittenModels(SaveDraft& draft) {
  if (draft.world) {
    // A model with nothing in it (a new room before it gets its shape) has nothing to write.
    // An empty sector that a portal leads to is written all the same: the reader refuses a
    // portal to a sector the file lacks.
    std::vector<std::string> targets;
    for (auto& model : models)
      for (int p = 0; p < model->PolygonCount(); p++)
        if (model->GetPolygon(p)->HasPortal())
          targets.push_back(model->GetPolygon(p)->PortalTarget());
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
          draft.written.push_back(model.get());
  } else if (currentModel) {
    // A model goes with the templates its sector places, ahead of it, so that it merges into
    // any world.
    for (const std::string& name : NamedBy(currentModel->kept, "TEMPLATE", true)) {
      nxEditorModel* found = nullptr;
      for (auto& model : models)
        if (model.get() != currentModel && !model->IsPlace() && name == model->GetName())
          found = model.get();
      if (found) AddOnce(draft.written, found);
      else AddOnce(draft.elsewhere, name);
    }
    draft.written.push_back(currentModel);
  }
}

const nxEditorModel* nxEditorDocument::StartOf(const std::vector<nxEditorModel*>& written,
                                               nxVec3& position) const {
  // The start names a sector of the world: the one the world gave when it is still there,
  // else the middle of the first sector that has polygons (of one with vertices when none has).
  const char* start = appWorld ? appWorld->GetStartSector() : nullptr;
  position =
      appWorld ? nxVec3(appWorld->startX, appWorld->startY, appWorld->startZ) : nxVec3(0, 0, 0);
  for (const nxEditorModel* model : written)
    if (model->IsPlace() && start && strcmp(model->GetName(), start) == 0) return model;
  for (const bool polygons : {true, false})
    for (const nxEditorModel* model : written)
      if (model->IsPlace() && (polygons ? model->PolygonCount() > 0 : model->VertexCount() > 0)) {
        nxVec3 min, max;
        model->SelectionBounds(min, max, false);
        position = (min + max) * 0.5f;
        return model;
      }
  return nullptr;
}

void nxEditorDocument::WriteStart(SaveDraft& draft) {
  nxVec3 position;
  const nxEditorModel* const startModel = StartOf(draft.written, position);
  if (!startModel) return;
  if (!nxEditorNameWritable(startModel->GetName())) draft.ok = false;
  char numbers[160];
  snprintf(numbers, sizeof(numbers), "', %.2f, %.2f, %.2f)\n", double(position.x),
           double(position.y), double(position.z));
  draft.sink.text += std::string("START(  '") + startModel->GetName() + numbers;
}

void nxEditorDocument::FoldLibraries(SaveDraft& draft) {
  // The libraries the text names: written as the file gave them where the saved file finds
  // them beside it, else into the text, with their images and sounds as the text's own files.
  const bool world = draft.world;
  for (const KeptLibrary& library : libraries) {
    bool named = !world && !draft.elsewhere.empty();
    for (const std::string& statement : source.before)
      named = named || (world && statement == library.statement);
    if (named) draft.used.push_back(&library);
  }
  for (const KeptLibrary* library : draft.used) {
    if (!draft.fileName || LibraryBeside(*library, draft.fileName)) continue;
    std::vector<std::string>& statements = draft.folded[library->statement];
    const auto member = library->members.find("library");
    nxWorldSource read;
    if (member == library->members.end() || !read.ScanLibrary(member->second.c_str())) {
      draft.ok = false;
      Problem("The library '" + library->name + "' could not be read again");
      continue;
    }
    for (const std::string& entry : read.textures) AddOnce(draft.foldedTextures, entry);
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
      if (file.first != "library") draft.foldedFiles.emplace(file.first, &file.second);
    if (draft.tell)
      SystemPrintf(kMsgInitialization, "The library '%s' is not beside '%s': it is saved into it\n",
                   library->name.c_str(), draft.fileName);
  }
}

void nxEditorDocument::WriteTextures(SaveDraft& draft) {
  const bool world = draft.world;
  nxTextureStatements list;
  if (world) {
    CollectTextures(list, true);
  } else {
    for (nxEditorModel* model : draft.written) model->CollectTextures(list);
    // The textures the kept statements name (a placement's own, a curve's).
    for (nxEditorModel* model : draft.written)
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
  std::vector<std::string>& entries = draft.entries;
  entries = world ? source.textures : std::vector<std::string>();
  for (const std::string& entry : draft.foldedTextures) list.push_back(entry);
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
      draft.ok = false;
      Problem("The texture name '" + name + "' cannot be written to a world file");
    }
    std::string entry = list[i];
    for (const std::string& given : source.textures)
      if (StatementNames({given}, true).size() == 1 &&
          StrCaseCmp(StatementNames({given}, true)[0].c_str(), name.c_str()) == 0)
        entry = given;
    entries.push_back(entry);
  }
  if (entries.empty()) return;
  draft.sink.text += "  TEXTURES (\n";
  for (const std::string& entry : entries) draft.sink.text += "    " + entry + "\n";
  draft.sink.text += "  )\n";
}

void nxEditorDocument::WriteStatementsBefore(SaveDraft& draft) {
  // A world's statements ahead of its models as the file gave them; a model's the libraries it
  // names. A library written into the text stands there as its own statements.
  std::vector<std::string> before;
  if (draft.world) {
    before = source.before;
  } else {
    for (const KeptLibrary* library : draft.used) before.push_back(library->statement);
  }
  for (const std::string& statement : before) {
    const auto instead = draft.folded.find(statement);
    if (instead == draft.folded.end()) {
      draft.sink.text += "  " + statement + "\n";
      continue;
    }
    for (const std::string& own : instead->second) draft.sink.text += "  " + own + "\n";
  }
}

void nxEditorDocument::WriteModels(SaveDraft& draft) {
  for (nxEditorModel* model : draft.written) {
    if (model->Write(draft.sink)) continue;
    draft.ok = false;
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
  if (draft.written.empty() && !draft.world) {
    draft.ok = false;
    Problem("There is no model to save");
  }
}

void nxEditorDocument::ListNeededFiles(const SaveDraft& draft, std::vector<NeededFile>& files) {
  // The files the text needs: the images of its textures; a world's level settings; what the
  // libraries written into it hold.
  for (const std::string& name : StatementNames(draft.entries, true)) {
    auto found = keptFiles.find(name);
    const std::string* bytes = found != keptFiles.end() ? &found->second : nullptr;
    if (!bytes && (found = keptMembers.find(name)) != keptMembers.end()) bytes = &found->second;
    const auto library = draft.foldedFiles.find(name);
    if (!bytes && library != draft.foldedFiles.end()) bytes = library->second;
    files.push_back({name, bytes, false});
  }
  const auto listed = [&files](const std::string& name) {
    for (const NeededFile& file : files)
      if (file.name == name) return true;
    return false;
  };
  if (draft.world)
    for (const auto& member : keptMembers)
      if (!listed(member.first)) files.push_back({member.first, &member.second, true});
  for (const auto& file : draft.foldedFiles)
    if (!listed(file.first)) files.push_back({file.first, file.second, false});
}

std::string nxEditorDocument::CurrentText() {
  // Collecting the textures moves each model's current texture; the drawing tools go on with
  // the one they had.
  std::vector<nxTextureHandle*> textures;
  for (const auto& model : models) textures.push_back(model->currentTexture);
  std::string text;
  SaveText(true, text);
  for (size_t i = 0; i < models.size(); i++) models[i]->currentTexture = textures[i];
  return text;
}

bool nxEditorDocument::IsModified() {
  if (!hasSavedText && models.empty()) return false;
  if (!hasSavedText) {
    // Nothing was opened or saved yet: the work is what an empty world does not hold.
    std::vector<std::unique_ptr<nxEditorModel>> none;
    none.swap(models);
    savedText = CurrentText();
    none.swap(models);
    hasSavedText = true;
  }
  return CurrentText() != savedText;
}

void nxEditorDocument::MarkSaved() {
  savedText = CurrentText();
  hasSavedText = true;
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
  for (const std::string& fault : {world ? StartOutside() : std::string(), LightsOutside(world)})
    if (!fault.empty()) text += std::string(text.empty() ? "" : "\n\n") + fault;
  return text;
}

std::string nxEditorDocument::StartOutside() {
  SaveDraft draft(true, nullptr, false);
  ChooseWrittenModels(draft);
  nxVec3 position;
  const nxEditorModel* const room = StartOf(draft.written, position);
  if (!room) return "";
  const bool inside = InSomeRoom(position);
  const bool bare = room->PolygonCount() == 0;
  if (!bare && inside) return "";
  const char* const said =
      bare ? "The START lies in a room without polygons,\nwhere the player falls for ever:"
           : "The START lies outside every room, where the\nplayer falls for ever:";
  return std::string(said) + "\n  " + Where(position, room->GetName());
}

bool nxEditorDocument::InSomeRoom(const nxVec3& point) const {
  for (const auto& place : models)
    if (place->IsPlace() && Encloses(*place, point)) return true;
  return false;
}

std::string nxEditorDocument::LightsOutside(bool world) const {
  std::vector<std::string> lost;
  for (const auto& model : models) {
    if (!world && model.get() != currentModel) continue;
    for (int i = 0; i < model->LightCount(); i++) {
      const nxEditorLight& light = *model->GetLight(i);
      const nxVec3 centre(light.x, light.y, light.z);
      if (InSomeRoom(centre)) continue;
      lost.push_back(Where(centre, model->GetName()));
    }
  }
  if (lost.empty()) return "";
  std::string text = lost.size() == 1 ? "This light is outside every room and lights\nnothing:"
                                      : "These lights are outside every room and light\nnothing:";
  const size_t shown = 8;
  for (size_t i = 0; i < lost.size() && i < shown; i++) text += "\n  " + lost[i];
  if (lost.size() > shown) text += "\n  and " + std::to_string(lost.size() - shown) + " more";
  return text;
}

std::string nxEditorDocument::SaveReplaces(const char* fileName, bool world) {
  if (!fileName || !*fileName || (!world && !currentModel)) return "";
  // A folder is not replaced: the save says why it cannot write there.
  const platform::nxFileKind kind = platform::StatusOf(fileName).kind;
  if (kind == platform::nxFileKind::kMissing || kind == platform::nxFileKind::kFolder) return "";
  const std::string name = std::string("'") + fileName + "'";
  // A model joins an archive as a member of its own: only a member of its name is replaced.
  if (!world && SavesArchive(fileName, false) && IsZipFile(fileName)) {
    nxZipArchive archive(fileName);
    if (!archive.FileExists(currentModel->GetName())) return "";
    return name + " already holds the model '" + currentModel->GetName() +
           "'.\nDo you want to replace it?";
  }
  return name + " already exists.\nDo you want to replace it?";
}

bool nxEditorDocument::Save(const char* fileName, bool world) {
  error.clear();
  if (models.empty()) return false;
  if (!fileName || !*fileName) return Fail("Not valid file name");
  if (!world && !currentModel) return false;

  const bool existed = FileThere(fileName);
  std::string text;
  std::vector<NeededFile> files;
  if (!ComposeSave(world, fileName, text, files, true)) {
    SystemPrintf(kMsgInitialization, "%s!\n", saveProblem.c_str());
    return Fail(kSaveFailed, KeptReason(saveProblem, existed));
  }
  const bool archive = SavesArchive(fileName, world);
  std::string reason;
  if (!Writable(fileName, reason)) {
    SystemPrintf(kMsgInitialization, "%s!\n", reason.c_str());
    return Fail(world || archive ? kSaveFailed : "Cannot open file for writing",
                KeptReason(reason, existed));
  }
  // The new file is made whole beside the target and read back before it takes its place. What
  // the save wrote beside it goes again when the save fails, the draft in any case.
  const std::string draft = std::string(fileName) + ".saving~";
  std::vector<std::string> written;
  const auto failed = [&draft, &written]() {
    remove(draft.c_str());
    for (const std::string& file : written) remove(file.c_str());
    return false;
  };
  if (archive) {
    // A model joins the archive there, and a world keeps its other members: the draft starts
    // as a copy of it.
    if (NotAnArchive(fileName)) {
      SystemPrintf(kMsgInitialization, "Cannot create new archive!\n");
      return Fail(kSaveFailed,
                  KeptReason(std::string("'") + fileName + "' is not a zip archive", existed));
    }
    remove(draft.c_str());
    if (existed) {
      std::string old, why;
      if (!ReadDiskFile(fileName, old, why)) {
        SystemPrintf(kMsgInitialization, "Cannot read '%s': %s!\n", fileName, why.c_str());
        return Fail(kSaveFailed,
                    KeptReason(std::string("'") + fileName + "' could not be read: " + why, true));
      }
      nxAtomicFile copy;
      if (!copy.Open(draft.c_str()) || !copy.Write(old.data(), old.size()) || !copy.Commit()) {
        NotSaved(fileName, existed, "could not be saved", copy.Reason());
        return failed();
      }
    }
    if (!SaveToArchive(fileName, draft.c_str(), world, text, files)) return failed();
  } else {
    if (!world) SystemPrintf(kMsgInitialization, "string compare return false\n");
    if (!SaveToFile(fileName, draft.c_str(), text)) return failed();
    // The reader looks for the images beside the text.
    if (!WriteBeside(fileName, files, written)) return failed();
  }
  // The bytes that replace the file are the ones the reader reads back.
  std::string bytes, why;
  if (!ReadDiskFile(draft.c_str(), bytes, why)) {
    NotSaved(fileName, existed, "could not be saved",
             "what was written could not be read back:\n" + why);
    return failed();
  }
  if (!ReadsBack(draft.c_str(), world, why)) {
    SystemPrintf(kMsgInitialization, "The saved file would not open again: %s!\n", why.c_str());
    // Only a file that was there can be said to be as it was.
    Fail((std::string("The ") + (world ? "world" : "model") +
          " was not saved: it would not\nopen again." +
          (existed ? std::string(" '") + fileName + "'\nis as it was." : std::string()))
             .c_str(),
         why);
    return failed();
  }
  nxAtomicFile target;
  if (!target.Open(fileName) || !target.Write(bytes.data(), bytes.size()) || !target.Commit()) {
    NotSaved(fileName, existed, existed ? "could not be replaced" : "could not be saved",
             target.Reason());
    return failed();
  }
  remove(draft.c_str());
  // The next save offers the file written.
  if (world) SetWorldsPath(fileName);
  else currentModel->SetFileName(fileName);
  // The saved world no longer holds what was left out: the next save drops nothing more.
  if (world) {
    source.dropped.clear();
    source.comments = false;
    MarkSaved();
  }
  return true;
}

bool nxEditorDocument::NotSaved(const char* fileName, const bool existed, const char* what,
                                const std::string& why) {
  SystemPrintf(kMsgInitialization, "'%s' %s: %s!\n", fileName, what, why.c_str());
  return Fail(kSaveFailed,
              KeptReason(std::string("'") + fileName + "' " + what + ":\n" + why, existed));
}

bool nxEditorDocument::SaveToArchive(const char* fileName, const char* path, bool world,
                                     const std::string& text,
                                     const std::vector<NeededFile>& files) {
  const char* const member = world ? "world" : currentModel->GetName();
  if (!world && strcmp(member, "world") == 0) {
    SystemPrintf(kMsgInitialization,
                 "A model named 'world' cannot be saved into a level archive!\n");
    return Fail(kSaveFailed,
                KeptReason("A model named 'world' cannot be saved into a level archive",
                           FileThere(fileName)));
  }
  const bool existed = FileThere(fileName);
  bool ok = false;
  std::string reason;
  {
    nxZipArchive archive(path, false, "");
    size_t size = 0;
    if (!archive.FileExists(member, &size)) {
      // A new archive holds nothing yet, which is no news; an archive that was there without
      // the member may be the wrong one.
      SystemPrintf(existed ? kMsgInitialization : kMsgDebug0,
                   world ? "world file doesn't exists in archive!\n"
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
      // A world replaces the level the archive held: what that level had besides (the lightmap
      // cache of its lighting above all, the files of its textures) goes, so that the demo
      // lights the new world afresh and the archive holds nothing the world does not name.
      if (world)
        for (const std::string& old : archive.MemberNames()) {
          bool needed = old == member;
          for (const NeededFile& file : files) needed = needed || file.name == old;
          if (!needed) archive.DeleteFile(old.c_str());
        }
      ok = archive.Flush();
      if (!ok) return NotSaved(fileName, existed, "could not be saved", archive.FlushFailure());
    }
  }
  // The caller removes the draft: the file it stands for is as it was.
  if (!ok) return Fail(kSaveFailed, KeptReason(reason, existed));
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

bool nxEditorDocument::WriteBeside(const char* fileName, const std::vector<NeededFile>& files,
                                   std::vector<std::string>& written) {
  for (const NeededFile& file : files) {
    // A file of the name there is never replaced: SaveWarning named it when it differs.
    if (file.archiveOnly || !file.bytes || file.name[0] == '/' ||
        file.name.find('/') != std::string::npos)
      continue;
    const std::string beside = FolderOf(fileName) + file.name;
    if (FileExists(beside.c_str())) continue;
    nxAtomicFile out;
    if (!out.Open(beside.c_str()) || !out.Write(file.bytes->data(), file.bytes->size()) ||
        !out.Commit())
      return NotSaved(fileName, FileThere(fileName), "could not be saved",
                      "'" + file.name + "' could not be written beside it:\n" + out.Reason());
    written.push_back(beside);
    SystemPrintf(kMsgInitialization, "Wrote '%s' beside '%s'\n", file.name.c_str(), fileName);
  }
  return true;
}

bool nxEditorDocument::SaveToFile(const char* fileName, const char* path, const std::string& text) {
  nxAtomicFile file;
  if (!file.Open(path))
    return Fail(
        "Cannot open file for writing",
        KeptReason(std::string("'") + fileName + "': " + file.Reason(), FileThere(fileName)));
  if (!file.Write(text.data(), text.size()) || !file.Commit())
    return NotSaved(fileName, FileThere(fileName), "could not be saved", file.Reason());
  return true;
}
