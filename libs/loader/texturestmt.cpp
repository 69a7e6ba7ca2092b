// TEXTURES and SOUNDS lists.
#include <cmath>
#include <cstring>

#include "engine/globals.h"
#include "engine/texture.h"
#include "engine/texturelist.h"
#include "engine/world.h"
#include "loader/loadcontext.h"
#include "loader/stmtreader.h"
#include "loader/worldfile.h"
#include "media/rgbimage.h"
#include "media/soundbuffer.h"
#include "util/nameobject.h"

namespace {

// Turns the bodies of TEXTURES and SOUNDS into named texture handles in a list and named sound
// children of an object. Each parser takes its entries one by one from an nxStatementReader,
// checks the name, loads the file and stores the result under that file name. An entry that fails
// is skipped and the rest are still read, so a true result does not mean that every entry was
// loaded. Only a missing texture list gives false.
enum { kMaxTextures = 1, kTexture = 2 };
const nxTokenEntry kTexturesTable[] = {
    {kMaxTextures, "MAX_TEXTURES"}, {kTexture, "TEXTURE"}, {0, nullptr}};

enum { kTransparent = 1, kFilter = 2 };
const nxTokenEntry kTextureOptionTable[] = {
    {kTransparent, "TRANSPARENT"}, {kFilter, "FILTER"}, {0, nullptr}};

enum { kSound = 1 };
const nxTokenEntry kSoundsTable[] = {{kSound, "SOUND"}, {0, nullptr}};

// A sound child of that name, even one whose data could not be decoded.
bool HasSound(const nxObject* object, const char* name) {
  // Children without a name are passed over, since strcmp must not be given a null pointer.
  for (nxObjIterator it = object->GetObjIterator(nxSoundBufferObject::Type()); !it.IsFinished();
       it.Next()) {
    const char* const soundName = nxNameObject::GetName(it.Get());
    if (soundName && strcmp(soundName, name) == 0) return true;
  }
  return false;
}

// n & (n - 1) clears the lowest set bit: 64 & 63 is 0, but 96 & 95 leaves 64. Zero would pass that
// test, hence n > 0.
bool IsPowerOfTwo(int n) { return n > 0 && (n & (n - 1)) == 0; }

// 0..1 to 0..255, rounded; values outside 0..1 are held at the ends of the byte range.
int ColourByte(float c) {
  // Half values round away from zero, so 0.5 gives 127.5 and then 128. The limits are applied
  // while the value is still a long, before it is narrowed to int.
  const long v = std::lround(double(c) * 255.0);
  return v < 0 ? 0 : v > 255 ? 255 : int(v);
}

void ParseTextureOptions(nxLoadContext& load, nxTextureHandle* handle, char* data) {
  nxStatementReader reader(load, data, kTextureOptionTable,
                           "Token '%s' not found while parsing a texture specification!\n");
  nxStatement s;
  while (reader.Next(s)) {
    switch (s.id) {
    case kTransparent: {
      if (!load.NeedData(s)) break;
      float r = 0, g = 0, b = 0;
      // The colour is set only when all three numbers were read; 1,0.5,0 becomes 255, 128, 0.
      if (!load.CheckScan(ScanParams(s.data, "%f,%f,%f", &r, &g, &b), 3, "TRANSPARENT", s.data))
        break;
      handle->SetTransparent(ColourByte(r), ColourByte(g), ColourByte(b));
      break;
    }
    case kFilter:
      load.Warning("Warning! TEXTURE/FILTER statement is obsolete and does not do anything!\n");
      break;
    }
  }
}

}  // namespace

// For callers that have no load context: one is made for the given world and lasts for this call
// only.
bool ParseTexturesStatement(nxTextureList* textures, char* data, nxWorld* world,
                            nxZipArchive* archive) {
  nxLoadContext load(nxLoadErrors::kGoOn, world, nullptr);
  return ParseTexturesStatement(load, textures, data, world, archive);
}

bool ParseTexturesStatement(nxLoadContext& load, nxTextureList* textures, char* data,
                            nxWorld* world, nxZipArchive* archive) {
  if (!textures) {
    nxEnginePrintf(kMsgInternalError, "No texture list for the TEXTURES statement!\n");
    return false;
  }
  // An unmatched entry reports itself as a matrix error: programs look for that text.
  nxStatementReader reader(load, data, kTexturesTable,
                           "Token '%s' not found while parsing a matrix!\n");
  nxStatement s;
  while (reader.Next(s)) {
    // MAX_TEXTURES is accepted, but its number is not used; the list grows by one handle per
    // loaded TEXTURE.
    if (s.id != kTexture) continue;
    if (!s.name || !*s.name) {
      load.Fail("TEXTURE without a file name!\n");
      continue;
    }
    if (!load.CheckName(s.name, "a texture")) continue;
    nxRGBImage* const image = LoadImageFile(load, s.name, world, archive);
    // LoadImageFile has said why; an entry without an image makes no texture, so a polygon
    // that names it reports the texture as missing.
    if (!image) continue;
    const int w = image->GetWidth(), h = image->GetHeight();
    // A size such as 100 by 64 only brings a warning, and the texture is still made.
    if (!IsPowerOfTwo(w) || !IsPowerOfTwo(h))
      load.Warning(
          "Texture '%s' probably has an illegal format!\n"
          "The Width and Height should be a power of two.\n"
          "actual size is w:%d h:%d\n",
          s.name, w, h);
    nxTextureHandle* const handle = textures->NewTexture(image);
    nxNameObject::AddName(handle, s.name);
    if (s.data) ParseTextureOptions(load, handle, s.data);
  }
  return true;
}

bool ParseSoundsStatement(nxLoadContext& load, nxObject* object, char* data,
                          nxZipArchive* archive) {
  nxStatementReader reader(load, data, kSoundsTable,
                           "Token '%s' not found while parsing the list of sounds!\n");
  nxStatement s;
  while (reader.Next(s)) {
    // A SOUND entry must have a body, although nothing in the body is read here.
    if (!load.NeedData(s)) continue;
    if (!s.name || !*s.name) {
      load.Fail("SOUND without a file name!\n");
      continue;
    }
    if (!load.CheckName(s.name, "a sound")) continue;
    // A name listed twice is loaded once. With no object the entries are still checked, but
    // nothing is loaded.
    if (!object || HasSound(object, s.name)) continue;
    // The loader is given a world only when the sounds belong to the world itself; for any other
    // object it gets null.
    nxWorld* const world =
        object && object->GetType().IsA(nxWorld::Type()) ? static_cast<nxWorld*>(object) : nullptr;
    nxSoundBufferObject* const sound = LoadSoundFile(load, s.name, world, archive);
    if (sound) object->ObjAdd(sound);
  }
  return true;
}
