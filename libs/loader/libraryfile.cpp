// Library archives: a zip file whose member "library" lists textures, sounds and templates.
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "engine/globals.h"
#include "engine/library.h"
#include "engine/thingtemplate.h"
#include "engine/world.h"
#include "loader/loadcontext.h"
#include "loader/spritestmt.h"
#include "loader/stmtreader.h"
#include "loader/thingstmt.h"
#include "loader/worldfile.h"
#include "platform/platform.h"
#include "util/nameobject.h"
#include "util/ziparchive.h"

namespace {

// The outer text has a table of its own, so the statements of a library are recognised only inside
// LIBRARY.
enum { kLibrary = 1 };
const nxTokenEntry kTopTable[] = {{kLibrary, "LIBRARY"}, {0, nullptr}};

enum { kThing = 1, kSprite = 2, kTextures = 3, kSounds = 4 };
const nxTokenEntry kLibraryTable[] = {{kTextures, "TEXTURES"},
                                      {kThing, "THING"},
                                      {kSprite, "SPRITE"},
                                      {kSounds, "SOUNDS"},
                                      {0, nullptr}};

// Reads one LIBRARY statement and then the statements within it. False means that the statement or
// its data was missing, or that TEXTURES or SOUNDS failed. Trouble in a template does not change
// the return value, so callers must also look at the state of load.
bool ReadLibraryStatement(nxLoadContext& load, nxLibrary* library, nxWorld* world,
                          nxZipArchive* archive, char* text, nxTextureList* textures) {
  nxStatementReader top(load, text, kTopTable, nullptr);
  nxStatement statement;
  if (!top.Next(statement)) {
    // The outer reader was given no message for unknown tokens, so the error is raised here,
    // except for an unclosed statement.
    if (!top.Unclosed())
      load.Error("Expected a LIBRARY statement instead of '%s'!\n",
                 top.Unmatched() ? top.BadToken() : "");
    return false;
  }
  if (!load.NeedData(statement)) return false;
  char* const data = statement.data;
  nxStatementReader reader(load, data, kLibraryTable,
                           "Token '%s' not found while parsing a library definition!\n");
  nxStatement s;
  bool ok = true;
  // A failed TEXTURES or SOUNDS ends the loop, while a statement without data is skipped and
  // leaves ok true.
  while (ok && reader.Next(s)) {
    switch (s.id) {
    case kTextures:
      if (!load.NeedData(s)) break;
      ok = ParseTexturesStatement(load, textures, s.data, world, archive);
      break;
    case kSounds:
      if (!load.NeedData(s)) break;
      ok = ParseSoundsStatement(load, world, s.data, archive);
      break;
    case kThing: {
      if (!load.NeedData(s) || !load.CheckName(s.name, "a thing template")) break;
      const char* const name = s.name ? s.name : "";
      // The first template of a name wins: a second THING with the same name is passed over
      // without being parsed.
      if (library->thingTemplates.FindByName(name)) break;
      // The template sees the texture list as filled so far, so the place of TEXTURES relative to
      // THING matters.
      library->thingTemplates.Push(ParseThingTemplate(load, name, s.data, textures));
      break;
    }
    case kSprite: LoaderSpriteTemplate(load, library->spriteTemplates, s, textures); break;
    }
  }
  // Runs after the loop, when the SPRITE statements have been read, and also when the loop ended
  // early on a failure.
  LoaderCompleteSpriteTemplates(library->spriteTemplates);
  return ok;
}

}  // namespace

// Checks the file in stages before parsing, each with its own message. The library is cleared
// first, so a failed call does not bring back its earlier contents, and a failure among the
// statements can leave it partly filled.
bool LoaderReadLibraryFile(nxLoadContext& load, nxLibrary* library, nxWorld* world,
                           const char* fileName, nxTextureList* textures) {
  library->Clear();
  // An empty string means no objection; otherwise the text completes the sentence in the message
  // below.
  const std::string refusal = platform::InputFileProblem(fileName, nxZipArchive::kMaxArchiveBytes);
  if (!refusal.empty()) {
    load.Error("Library file '%s' %s!\n", fileName, refusal.c_str());
    return false;
  }
  FILE* const file = fopen(fileName, "rb");
  if (!file) {
    load.Error("Could not open library file '%s'!\n", fileName);
    return false;
  }
  unsigned char head[4] = {0, 0, 0, 0};
  const size_t got = fread(head, 1, sizeof(head), file);
  fclose(file);
  static const unsigned char kZipSignature[4] = {'P', 'K', 3, 4};
  // Files shorter than four bytes are refused by the count. An archive without members is refused
  // too, as it begins with the end record 'P', 'K', 5, 6 instead.
  if (got != sizeof(head) || memcmp(head, kZipSignature, sizeof(head)) != 0) {
    load.Error("'%s' is not a valid ZIP archive!\n", fileName);
    return false;
  }
  auto zip = std::make_unique<nxZipArchive>(fileName);
  // A library cut short would lose the templates and images past the cut without a word.
  if (!zip->Problem().empty()) {
    load.Error("Library file '%s' %s!\n", fileName, zip->Problem().c_str());
    return false;
  }
  // The text belongs to this function and is freed on return, once the statements have been read
  // from it.
  const std::unique_ptr<char[]> text(zip->Read("library"));
  if (!text) {
    load.Error(
        "Could not find 'library' file inside ZIP archive '%s'!\n"
        "Are you sure '%s' is a valid Nubrix library?\n",
        fileName, fileName);
    return false;
  }
  const char* const name = nxNameObject::GetName(library);
  nxEnginePrintf(kMsgInitialization, "Loading library '%s' from '%s'.\n", name ? name : "",
                 fileName);
  // The library keeps the archive before its statements run, so its images come from it.
  nxZipArchive* const archive = zip.get();
  // The plain pointer had to be taken beforehand, because release() leaves zip null. From here the
  // archive is in the library's hands, and the parser only borrows it.
  library->SetArchive(zip.release());
  return ReadLibraryStatement(load, library, world, archive, text.get(), textures);
}

// Reads library text that is already in memory. Unlike LoaderReadLibraryFile it neither clears the
// library nor hands it the archive.
nxLoadResult ParseLibraryStatement(nxLibrary* library, nxWorld* world, nxZipArchive* archive,
                                   char* text, nxTextureList* textures, const nxLoadErrors errors) {
  nxLoadContext load(errors, world, nullptr);
  return load.Result(ReadLibraryStatement(load, library, world, archive, text, textures));
}

// Fills a library the caller already has, which stays with the caller even when loading fails;
// AddLibraryFile discards its own in that case.
nxLoadResult OpenLibraryFile(nxLibrary* library, nxWorld* world, const char* fileName,
                             nxTextureList* textures, const nxLoadErrors errors) {
  nxLoadContext load(errors, world, nullptr);
  return load.Result(LoaderReadLibraryFile(load, library, world, fileName, textures));
}

nxLibrary* AddLibraryFile(nxWorld* world, const char* libraryName, const char* fileName,
                          const nxLoadErrors errors, nxLoadResult* result) {
  nxLoadContext load(errors, world, nullptr);
  nxLibrary* library = nullptr;
  // With a null world or file name nothing is read, and the function returns null with a failed
  // result.
  if (world && fileName) {
    auto made = std::make_unique<nxLibrary>();
    nxNameObject::AddName(made.get(), libraryName);
    // Both tests are needed, since reading can return true although load was stopped by an error
    // inside a template. Until both pass, made owns the library and destroys it on the way out, so
    // the world's list does not receive a half-read one.
    if (LoaderReadLibraryFile(load, made.get(), world, fileName, world->GetTextures()) &&
        !load.Stopped()) {
      library = made.release();
      world->libraries.Push(library);
    }
  }
  if (result) *result = load.Result(library != nullptr);
  return library;
}
