// Images and sounds for a world: from an archive when one holds the file, else from disk.

#include <cstdio>
#include <memory>
#include <string>

#include "engine/globals.h"
#include "engine/library.h"
#include "engine/texture.h"
#include "engine/texturelist.h"
#include "engine/world.h"
#include "loader/loadcontext.h"
#include "loader/stmtreader.h"
#include "loader/worldfile.h"
#include "media/imgloader.h"
#include "media/rgbimage.h"
#include "media/sndloader.h"
#include "media/soundbuffer.h"
#include "system/iface/systeminterface.h"
#include "platform/platform.h"
#include "util/nameobject.h"
#include "util/ziparchive.h"

namespace {

// What a file that was found but could not be read is not: the file exists, so opening it is
// not what failed.
const char* const kNotAnImage = "not a GIF, PNG, JPEG, TGA or BMP image, or a damaged one";
const char* const kNotASound = "not a WAV, AIFF, IFF or AU sound, or a damaged one";

// The archive to read the file from: the one given when it holds the file, else the world's
// when that does; null means disk.
nxZipArchive* ChooseArchive(const char* fileName, nxWorld* world, nxZipArchive* archive) {
  if (archive && archive->FileExists(fileName)) return archive;
  nxZipArchive* const own = world ? world->GetArchive() : nullptr;
  if (own && own->FileExists(fileName)) return own;
  return nullptr;
}

// The member's bytes (delete[]), or null after the message of a damaged archive.
std::unique_ptr<char[]> ReadMember(nxLoadContext& load, nxZipArchive* zip, const char* fileName,
                                   size_t* size) {
  std::unique_ptr<char[]> data(zip->Read(fileName, size));
  if (!data)
    load.Error(
        "Can't load file '%s' from archive although it should be there!\n"
        "Maybe the archive is corrupt?\n",
        fileName);
  return data;
}

const unsigned char* Bytes(const std::unique_ptr<char[]>& data) {
  return reinterpret_cast<const unsigned char*>(data.get());
}

// Through the system of the world being read; a world without one reads the disk itself, as
// its world file was read.
void CloseFromDisk(const nxLoadContext& load, FILE* file) {
  if (nxSystemInterface* const system = load.System()) system->FClose(file);
  else std::fclose(file);
}

// A directory opens like a file whose size is the largest offset there is; the decoders would
// try to read all of it.
bool IsDirectory(FILE* file) {
  return platform::StatusOf(file).kind == platform::nxFileKind::kFolder;
}

FILE* OpenFromDisk(nxLoadContext& load, const char* fileName) {
  FILE* file = nullptr;
  const std::string path = load.FileBesideWorld(fileName);
  // Nor is a pipe opened, which would wait for a writer, or a device, which would never end.
  const std::string refusal =
      platform::InputFileProblem(path.c_str(), platform::kMaxWholeFileBytes);
  if (!refusal.empty() && !platform::IsFolder(path.c_str())) {
    load.Error("File '%s' %s!\n", fileName, refusal.c_str());
    return nullptr;
  }
  if (nxSystemInterface* const system = load.System()) {
    if (system->FOpen(path.c_str(), "rb", &file) != kOk) file = nullptr;
  } else file = std::fopen(path.c_str(), "rb");
  if (file && IsDirectory(file)) {
    CloseFromDisk(load, file);
    file = nullptr;
  }
  if (!file) load.Error("Can't find file '%s' in data directory or in archive!\n", fileName);
  return file;
}

}  // namespace

nxRGBImage* LoadImageFile(nxLoadContext& load, const char* fileName, nxWorld* world,
                          nxZipArchive* archive) {
  if (!fileName) return nullptr;
  nxRGBImage* image = nullptr;
  if (nxZipArchive* const zip = ChooseArchive(fileName, world, archive)) {
    size_t size = 0;
    const std::unique_ptr<char[]> data = ReadMember(load, zip, fileName, &size);
    if (!data) return nullptr;
    image = nxImageLoaderRegistry::Load(Bytes(data), size);
    if (!image) {
      load.InternalError("Couldn't decode '%s' from archive: %s!\n", fileName, kNotAnImage);
      return nullptr;
    }
  } else {
    FILE* const file = OpenFromDisk(load, fileName);
    if (!file) return nullptr;
    image = nxImageLoaderRegistry::LoadFile(file);
    CloseFromDisk(load, file);
    if (!image) {
      load.InternalError("Couldn't decode '%s' from disk: %s!\n", fileName, kNotAnImage);
      return nullptr;
    }
  }
  if (image->GetStatus() != 0) {
    load.Error("'%s': %s!\n", fileName, image->GetStatusText());
    image->AddRef();
    image->Release();
    return nullptr;
  }
  return image;
}

nxSoundBufferObject* LoadSoundFile(nxLoadContext& load, const char* fileName, nxWorld* world,
                                   nxZipArchive* archive) {
  if (!fileName) return nullptr;
  nxSoundData* sound = nullptr;
  if (nxZipArchive* const zip = ChooseArchive(fileName, world, archive)) {
    size_t size = 0;
    const std::unique_ptr<char[]> data = ReadMember(load, zip, fileName, &size);
    if (!data) return nullptr;
    sound = nxSoundLoaderRegistry::Load(Bytes(data), size);
    if (!sound)
      load.InternalError("Couldn't decode '%s' from archive: %s!\n", fileName, kNotASound);
  } else {
    FILE* const file = OpenFromDisk(load, fileName);
    if (!file) return nullptr;
    sound = nxSoundLoaderRegistry::LoadFile(file);
    CloseFromDisk(load, file);
    if (!sound) load.InternalError("Couldn't decode '%s' from disk: %s!\n", fileName, kNotASound);
  }
  nxSoundBufferObject* const object = new nxSoundBufferObject(sound);
  nxNameObject::AddName(object, fileName);
  return object;
}

nxRGBImage* LoadImageFile(const char* fileName, nxWorld* world, nxZipArchive* archive) {
  nxLoadContext load(nxLoadErrors::kGoOn, world, nullptr);
  return LoadImageFile(load, fileName, world, archive);
}

nxTextureHandle* AddTextureFile(nxWorld* world, const char* textureName, const char* fileName,
                                nxZipArchive* archive, nxLoadResult* result) {
  if (!world || !world->GetTextures()) return nullptr;
  nxLoadContext load(nxLoadErrors::kGoOn, world, nullptr);
  if (!archive && world->libraries.Length() > 0)
    archive = static_cast<nxLibrary*>(world->libraries.GetObject(0))->GetArchive();
  nxRGBImage* const image = LoadImageFile(load, fileName, world, archive);
  if (result) *result = load.Result(image != nullptr);
  if (!image) return nullptr;
  nxTextureHandle* const handle = world->GetTextures()->NewTexture(image);
  nxNameObject::AddName(handle, textureName);
  return handle;
}
