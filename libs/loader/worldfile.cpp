// The world file: opening plain and zipped levels, the WORLD statement and its top-level
// statements, and the portal resolution that ends a load.
#include "loader/worldfile.h"

#include <array>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "engine/clights.h"
#include "engine/collection.h"
#include "engine/globals.h"
#include "engine/library.h"
#include "engine/polyplane.h"
#include "engine/polytext.h"
#include "engine/sector.h"
#include "engine/texturelist.h"
#include "engine/thingtemplate.h"
#include "engine/world.h"
#include "loader/loadcontext.h"
#include "loader/portalstmt.h"
#include "loader/sectorstmt.h"
#include "loader/spritestmt.h"
#include "loader/stmtreader.h"
#include "loader/thingstmt.h"
#include "loader/script.h"
#include "loader/scriptstmt.h"
#include "platform/inputfile.h"
#include "platform/platform.h"
#include "util/cfgfile.h"
#include "util/helpers.h"
#include "util/nameobject.h"
#include "util/ziparchive.h"

namespace {

enum { kWorld = 1 };
const nxTokenEntry kTopTable[] = {{kWorld, "WORLD"}, {0, nullptr}};

enum {
  kSector = 1,
  kPlane = 2,
  kCollection = 3,
  kScript = 4,
  kTextures = 5,
  kLightX = 6,
  kRoom = 7,
  kThing = 8,
  kSixface = 9,
  kSprite = 10,
  kLibrary = 11,
  kStart = 12,
  kSounds = 13
};
const unsigned char kZipSignature[4] = {'P', 'K', 3, 4};

// How the messages of a file read as a world name it.
struct nxWorldKind {
  const char* title;    // "World file '...'"
  const char* noun;     // "could not open world file"
  const char* archive;  // "a valid Nubrix level archive"
};
const nxWorldKind kWorldKind = {"World", "world", "level"};
// The windowing skin is an archive read as a world.
const nxWorldKind kSkinKind = {"Skin", "skin", "skin"};

// Longest file or sector name that a LIBRARY or START statement may carry.
const int kWordSize = 256;

void PrintLoadSummary(const nxLoaderCounters& c) {
  if (c.polygons == 0) return;
  nxEnginePrintf(kMsgInitialization, "Loaded world file:\n");
  nxEnginePrintf(kMsgInitialization, "  %d polygons (%d portals),\n", c.polygons, c.portals);
  nxEnginePrintf(kMsgInitialization, "  %d sectors, %d things, %d sprites, \n", c.sectors, c.things,
                 c.sprites);
  nxEnginePrintf(kMsgInitialization, "  %d curves and %d lights.\n", c.curves, c.lights);
}

// The whole open file in a zero-terminated buffer, or null. Read to its end rather than trusting
// its size: a directory opens as a file whose end lies at the largest offset there is. A regular
// file's size is only the first guess of the buffer's size.
char* ReadWholeFile(FILE* file) {
  if (fseek(file, 0, SEEK_SET) != 0) return nullptr;
  size_t capacity = 65536;
  const platform::nxFileStatus status = platform::StatusOf(file);
  if (status.kind == platform::nxFileKind::kFile && status.size > 0)
    capacity = size_t(status.size) + 1;
  std::unique_ptr<char[]> text(new char[capacity]);
  // One call for the pages of a large buffer before the read fills it page by page: one fault a
  // page costs far more on some machines.
  platform::PrefaultMemory(text.get(), capacity);
  size_t length = 0;
  for (;;) {
    if (length + 1 == capacity) {
      const int next = fgetc(file);  // a full buffer grows only if there is more
      if (next == EOF) break;
      std::unique_ptr<char[]> grown(new char[capacity * 2]);
      memcpy(grown.get(), text.get(), length);
      grown[length++] = char(next);
      text = std::move(grown);
      capacity *= 2;
    }
    const size_t got = fread(text.get() + length, 1, capacity - 1 - length, file);
    if (got == 0) break;
    length += got;
  }
  if (ferror(file)) return nullptr;
  text[length] = 0;
  return text.release();
}

// The text that a level or plain world file holds, or null after the file-level message.
char* ReadWorldText(nxLoadContext& load, nxWorld* world, const char* fileName,
                    const nxWorldKind& kind) {
  // Neither a pipe nor a device is read: the one would wait for a writer, the other never end.
  std::string refusal;
  FILE* const file = platform::OpenInputFile(fileName, -1, &refusal);
  if (!refusal.empty()) {
    load.Error("%s file '%s' %s!\n", kind.title, fileName, refusal.c_str());
    return nullptr;
  }
  if (!file) {
    load.Error(
        "Could not open %s file '%s'!\n"
        "The %s file should either be a .ZIP %s file or else an ASCII\n"
        "file describing how the %s looks.\n",
        kind.noun, fileName, kind.noun, kind.archive, kind.noun);
    return nullptr;
  }
  // The first bytes tell an archive from a text, whatever the name: a text holds no zero byte.
  // Bytes that are neither would be read whole as a text only to fail without a reason.
  unsigned char head[4096];
  const size_t got = fread(head, 1, sizeof(head), file);
  const bool isZip = got >= 4 && memcmp(head, kZipSignature, sizeof(kZipSignature)) == 0;
  // The size a world may have is that of the reader it goes to, whatever its size: an archive is
  // read member by member up to what its offsets reach, plain text is held whole.
  const std::string tooLong = platform::OpenFileProblem(
      file, isZip ? nxZipArchive::kMaxArchiveBytes : platform::kMaxWholeFileBytes);
  if (!tooLong.empty()) {
    fclose(file);
    load.Error("%s file '%s' %s!\n", kind.title, fileName, tooLong.c_str());
    return nullptr;
  }
  if (!isZip && memchr(head, 0, got) != nullptr) {
    fclose(file);
    load.Error("%s file '%s' is neither a ZIP archive nor a text (it holds binary data)!\n",
               kind.title, fileName);
    return nullptr;
  }
  if (isZip) {
    fclose(file);
    nxZipArchive* const zip = world->OpenArchive(fileName);
    if (zip && !zip->Problem().empty()) {
      load.Error("%s file '%s' %s!\n", kind.title, fileName, zip->Problem().c_str());
      world->CloseArchive();
      return nullptr;
    }
    char* const text = zip ? zip->Read("world") : nullptr;
    if (!text) {
      load.Error(
          "Could not find 'world' file inside ZIP archive '%s'!\n"
          "Are you sure '%s' is a valid Nubrix %s archive?\n",
          fileName, fileName, kind.archive);
      world->CloseArchive();
    }
    return text;
  }
  world->OpenArchive("precalc.zip");
  char* const text = ReadWholeFile(file);
  fclose(file);
  if (!text) load.Error("Could not read %s file '%s'!\n", kind.noun, fileName);
  // Every plain world file run from this folder shares that cache.
  world->SetCacheOwner(fileName, text);
  return text;
}

// The world archive's own lightmap settings.
void ReadLevelConfig(nxLoadContext& load, nxWorld* world) {
  nxZipArchive* const zip = world->GetArchive();
  int& cellSize = world->options.LightmapCellSize;
  if (zip) {
    nxConfigFile config(zip, "nubrx.cfg", ';');
    // Read here rather than by the configuration, so that the warning is the load's own.
    if (const char* const text = config.GetStr("TextureMapper", "LIGHTMAP_SIZE", nullptr)) {
      int64_t size = 0;
      if (ReadWholeNumber(text, size) && size >= 2 && size <= 64 &&
          nxPolygonTexture::LightmapCellSizeFor(int(size)) == size)
        cellSize = int(size);
      else
        load.Warning(
            "LIGHTMAP_SIZE %.40s in 'nubrx.cfg' is not a grid size (2, 4, 8, 16, 32 or "
            "64); keeping %d!\n",
            text, cellSize);
    }
  }
  nxEnginePrintf(kMsgInitialization, "Lightmap grid size = %dx%d.\n", cellSize, cellSize);
}

void ParseLibraryEntry(nxLoadContext& load, nxWorld* world, const nxStatement& s) {
  if (!load.NeedData(s) || !load.CheckName(s.name, "a library")) return;
  const char* const name = s.name ? s.name : "";
  if (world->libraries.FindByName(name)) return;
  char fileName[kWordSize];
  if (!load.CheckScan(ScanParams(s.data, "%s", fileName, kWordSize), 1, "LIBRARY", s.data)) return;
  nxLibrary* const library = new nxLibrary();
  nxNameObject::AddName(library, name);
  world->libraries.Push(library);
  LoaderReadLibraryFile(load, library, world, load.FileBesideWorld(fileName).c_str(),
                        world->GetTextures());
}

void ParseStart(nxLoadContext& load, nxWorld* world, const nxStatement& s) {
  if (!load.NeedData(s)) return;
  char sector[kWordSize];
  float x = 0, y = 0, z = 0;
  if (!load.CheckScan(ScanParams(s.data, "%s,%f,%f,%f", sector, kWordSize, &x, &y, &z), 4, "START",
                      s.data))
    return;
  world->SetStartSector(sector);
  world->startX = x;
  world->startY = y;
  world->startZ = z;
}

// Text after the WORLD statement is a sign of a block closed too early.
void CheckTrailingText(nxLoadContext& load, char* cursor) {
  nxStatementReader rest(load, cursor, kTopTable, nullptr);
  nxStatement s;
  if (!rest.Next(s) && !rest.Unmatched()) return;
  load.Fail("Unexpected text after the WORLD statement: '%s'!\n",
            rest.Unmatched() ? rest.BadToken() : "WORLD");
}

// What a top-level statement's handler is given: the world being read and the runner its
// scripts go to.
struct nxWorldRead {
  nxLoadContext& load;
  nxWorld* world;
  nxScriptRunner* runner;
};

// A handler of one top-level statement, called once the table's checks passed; name is the
// statement's name or "" for one without. False stops the read of the world.
using nxWorldHandler = bool (*)(nxWorldRead& r, const nxStatement& s, const char* name);

bool ReadTextures(nxWorldRead& r, const nxStatement& s, const char*) {
  // The polygons of sectors already read hold handles of the list: emptying it then would
  // leave them pointing at deleted textures.
  if (r.world->sectors.Length() == 0) r.world->GetTextures()->Clear();
  else r.load.Warning("TEXTURES after the first sector: its textures are added to those in use!\n");
  return ParseTexturesStatement(r.load, r.world->GetTextures(), s.data, r.world, nullptr);
}

bool ReadSounds(nxWorldRead& r, const nxStatement& s, const char*) {
  return ParseSoundsStatement(r.load, r.world, s.data, nullptr);
}

bool ReadLibrary(nxWorldRead& r, const nxStatement& s, const char*) {
  ParseLibraryEntry(r.load, r.world, s);
  return true;
}

bool ReadStart(nxWorldRead& r, const nxStatement& s, const char*) {
  ParseStart(r.load, r.world, s);
  return true;
}

bool ReadPlane(nxWorldRead& r, const nxStatement& s, const char* name) {
  r.world->planes.Push(ParsePlaneStatement(r.load, s.data, name));
  return true;
}

bool ReadSector(nxWorldRead& r, const nxStatement& s, const char* name) {
  if (r.world->sectors.FindByName(name)) {
    // The first keeps the name that portals and the start use: this one is left out.
    r.load.Warning("A sector with the name '%s' is already defined: this one is skipped!\n", name);
    return true;
  }
  nxTextureList* const textures = r.world->GetTextures();
  nxSector* const sector = s.id == kSector
                               ? ParseSectorStatement(r.load, name, r.world, s.data, textures)
                               : ParseRoomStatement(r.load, name, r.world, s.data, textures);
  r.world->sectors.Push(sector);
  LoaderSectorRead(r.load, sector);
  return true;
}

bool ReadSprite(nxWorldRead& r, const nxStatement& s, const char*) {
  LoaderSpriteTemplate(r.load, r.world->spriteTemplates, s, r.world->GetTextures());
  return true;
}

bool ReadThingTemplate(nxWorldRead& r, const nxStatement& s, const char* name) {
  if (r.world->FindThingTemplate(name, false)) return true;
  nxTextureList* const textures = r.world->GetTextures();
  r.world->thingTemplates.Push(s.id == kThing
                                   ? ParseThingTemplate(r.load, name, s.data, textures)
                                   : ParseSixfaceTemplate(r.load, name, s.data, textures));
  return true;
}

bool ReadCollection(nxWorldRead& r, const nxStatement& s, const char* name) {
  r.world->collections.Push(ParseCollectionStatement(r.load, name, r.world, s.data));
  return true;
}

bool ReadScript(nxWorldRead& r, const nxStatement& s, const char* name) {
  CreateScript(r.load, r.runner, name, s.data);
  return true;
}

bool ReadLightX(nxWorldRead& r, const nxStatement& s, const char* name) {
  r.world->lightAnimations.Push(ParseLightXStatement(r.load, s.data, name));
  return true;
}

// A statement of the WORLD block: its keyword, what it needs before its handler runs, and the
// handler. A statement that checks its own data and name (LIBRARY, START, SPRITE) needs nothing
// of the table.
struct nxWorldStatement {
  nxTokenEntry token;
  bool needsData;
  const char* named;  // what its name names, for the name's check; null: no name to check
  nxWorldHandler handle;
};

constexpr nxWorldStatement kWorldStatements[] = {
    {{kSector, "SECTOR"}, true, "a sector", ReadSector},
    {{kRoom, "ROOM"}, true, "a sector", ReadSector},
    {{kPlane, "PLANE"}, true, "a plane", ReadPlane},
    {{kCollection, "COLLECTION"}, true, "a collection", ReadCollection},
    {{kScript, "SCRIPT"}, true, "a script", ReadScript},
    {{kTextures, "TEXTURES"}, true, nullptr, ReadTextures},
    {{kLightX, "LIGHTX"}, true, "a light animation", ReadLightX},
    {{kThing, "THING"}, true, "a thing template", ReadThingTemplate},
    {{kSixface, "SIXFACE"}, true, "a thing template", ReadThingTemplate},
    {{kSprite, "SPRITE"}, false, nullptr, ReadSprite},
    {{kLibrary, "LIBRARY"}, false, nullptr, ReadLibrary},
    {{kStart, "START"}, false, nullptr, ReadStart},
    {{kSounds, "SOUNDS"}, true, nullptr, ReadSounds},
};

// The keywords of the table above in the form the statement reader takes, ended by a null entry.
template <size_t N>
constexpr std::array<nxTokenEntry, N + 1> KeywordsOf(const nxWorldStatement (&statements)[N]) {
  std::array<nxTokenEntry, N + 1> keywords{};
  for (size_t i = 0; i < N; i++) keywords[i] = statements[i].token;
  keywords[N] = {0, nullptr};
  return keywords;
}
constexpr auto kWorldTable = KeywordsOf(kWorldStatements);

const nxWorldStatement* FindWorldStatement(int id) {
  for (const nxWorldStatement& entry : kWorldStatements)
    if (entry.token.id == id) return &entry;
  return nullptr;
}

// One statement of the WORLD block through its entry of the table; false stops the read.
bool ReadWorldEntry(nxWorldRead& r, const nxStatement& s) {
  const nxWorldStatement* const entry = FindWorldStatement(s.id);
  if (!entry) return true;
  if (entry->needsData && !r.load.NeedData(s)) return true;
  if (entry->named && !r.load.CheckName(s.name, entry->named)) return true;
  return entry->handle(r, s, s.name ? s.name : "");
}

// What ends every read of the WORLD block, whole or stopped: templates completed and portals
// tied to the sectors read so far.
void FinishWorldRead(nxLoadContext& load, nxWorld* world) {
  LoaderCompleteSpriteTemplates(world->spriteTemplates);
  LoaderResolvePortals(load, world);
}

bool ReadWorldStatement(nxLoadContext& load, nxWorld* world, nxScriptRunner* runner, char* text) {
  nxStatementReader top(load, text, kTopTable, nullptr);
  nxStatement statement;
  if (!top.Next(statement)) {
    if (!top.Unclosed())
      load.Error("Expected a WORLD statement instead of '%s'!\n",
                 top.Unmatched() ? top.BadToken() : "");
    return false;
  }
  if (!load.NeedData(statement)) return false;
  char* const data = statement.data;
  CheckTrailingText(load, statement.rest);

  nxStatementReader reader(load, data, kWorldTable.data(),
                           "Token '%s' not found while parsing a world!\n");
  nxWorldRead read{load, world, runner};
  nxStatement s;
  while (reader.Next(s)) {
    if (!ReadWorldEntry(read, s)) {
      FinishWorldRead(load, world);
      return false;
    }
  }
  FinishWorldRead(load, world);
  return true;
}

bool ReadWorldFile(nxLoadContext& load, nxWorld* world, nxScriptRunner* runner,
                   const char* fileName, const nxWorldKind& kind) {
  // Runs refer to the objects of the world about to go, and scripts to its names.
  if (runner) runner->Reset();
  world->Clear();
  load.SetWorldFile(fileName);

  std::unique_ptr<char[]> text(ReadWorldText(load, world, fileName, kind));
  if (!text) return false;
  ReadLevelConfig(load, world);
  if (!ReadWorldStatement(load, world, runner, text.get()) || load.Stopped()) return false;
  PrintLoadSummary(load.counters);
  text.reset();
  // The world is read; changes that cannot be stored stay queued, and the flush said why.
  nxZipArchive* const zip = world->GetArchive();
  if (zip && !zip->Flush())
    load.Warning("WARNING: the changes to the archive of '%s' are not stored\n", fileName);
  return true;
}

}  // namespace

nxLoadResult ParseWorldStatement(nxWorld* world, nxScriptRunner* runner, char* text,
                                 const nxLoadErrors errors) {
  nxLoadContext load(errors, world, runner);
  return load.Result(ReadWorldStatement(load, world, runner, text));
}

nxLoadResult OpenWorldFile(nxWorld* world, nxScriptRunner* runner, const char* fileName,
                           const nxLoadErrors errors) {
  nxLoadContext load(errors, world, runner);
  return load.Result(world && fileName && ReadWorldFile(load, world, runner, fileName, kWorldKind));
}

nxLoadResult OpenSkinFile(nxWorld* world, const char* fileName) {
  nxLoadContext load(nxLoadErrors::kStop, world, nullptr);
  return load.Result(world && fileName && ReadWorldFile(load, world, nullptr, fileName, kSkinKind));
}

std::string FileBesideWorld(const char* worldFile, const char* fileName) {
  nxLoadContext load(nxLoadErrors::kGoOn, nullptr, nullptr);
  load.SetWorldFile(worldFile);
  return load.FileBesideWorld(fileName);
}
