// The world-file reader: fills a world from a world file (plain text, or the member "world" of
// a zip level), loads libraries, textures, images and sounds for it.
//
// Statement-level errors print a message and call the process's fatal-error hook, which may do
// as it likes but need not end anything: by default the first such error ends the load, which
// fails with the messages in its result (loadresult.h) and leaves the process and its other
// worlds as they were. A caller may ask to read on past them instead.
#ifndef NX_LOADER_WORLDFILE_H
#define NX_LOADER_WORLDFILE_H

#include <string>

#include "geom/matrix3.h"
#include "geom/vector3.h"
#include "loader/loadresult.h"

class nxLoadContext;
class nxLibrary;
class nxObject;
class nxPolyPlane;
class nxRGBImage;
class nxScriptRunner;
class nxSoundBufferObject;
class nxTextureHandle;
class nxTextureList;
class nxWorld;
class nxZipArchive;

// Empties the world and reads the file into it. Fails when the file or its "world" member
// cannot be read, a top-level list fails, or (stopping at errors) a statement-level error
// ends the read; the world then holds what was read before it. While it reads, the files that the world names on
// disk (images, sounds, libraries, models) are looked for beside the world file first, then as
// named (from the working directory).
nxLoadResult OpenWorldFile(nxWorld* world, nxScriptRunner* runner, const char* fileName,
                           nxLoadErrors errors = nxLoadErrors::kStop);
// The windowing skin, an archive read as a world: its messages name it a skin.
nxLoadResult OpenSkinFile(nxWorld* world, const char* fileName);
// The name under which a file that the world file of the given name names is found on disk: the
// path beside the world file when anything is there, else the name itself (always for absolute
// names). What a read of the world file opens.
std::string FileBesideWorld(const char* worldFile, const char* fileName);
// One WORLD statement; the text is cut up in place. Ends with the portal resolution.
nxLoadResult ParseWorldStatement(nxWorld* world, nxScriptRunner* runner, char* text,
                                 nxLoadErrors errors = nxLoadErrors::kStop);

// A texture outside world files: loaded from the archive (null: the first library's, if any),
// else the world's archive, else disk, and appended to the world's textures under the name.
// Null when the image cannot be loaded; the result, when asked for, says why.
nxTextureHandle* AddTextureFile(nxWorld* world, const char* textureName, const char* fileName,
                                nxZipArchive* archive, nxLoadResult* result = nullptr);
// A new library under the name, read from the zip file and appended to the world's libraries;
// null when it cannot be read (or an error stopped it). The result, when asked for, says why.
nxLibrary* AddLibraryFile(nxWorld* world, const char* libraryName, const char* fileName,
                          nxLoadErrors errors = nxLoadErrors::kStop,
                          nxLoadResult* result = nullptr);
nxLoadResult OpenLibraryFile(nxLibrary* library, nxWorld* world, const char* fileName,
                             nxTextureList* textures, nxLoadErrors errors = nxLoadErrors::kStop);
nxLoadResult ParseLibraryStatement(nxLibrary* library, nxWorld* world, nxZipArchive* archive,
                                   char* text, nxTextureList* textures,
                                   nxLoadErrors errors = nxLoadErrors::kStop);

// From the archive when it holds the file, else from the world's archive when that does, else
// from disk. Null (after a message) when it cannot be read or decoded.
nxRGBImage* LoadImageFile(const char* fileName, nxWorld* world, nxZipArchive* archive);
// Within a load: its messages go into the load's result.
nxRGBImage* LoadImageFile(nxLoadContext& load, const char* fileName, nxWorld* world,
                          nxZipArchive* archive);
nxSoundBufferObject* LoadSoundFile(nxLoadContext& load, const char* fileName, nxWorld* world,
                                   nxZipArchive* archive);
// Read while a world is read, a library joins the world's load: an error in it ends both.
bool LoaderReadLibraryFile(nxLoadContext& load, nxLibrary* library, nxWorld* world,
                           const char* fileName, nxTextureList* textures);

// The matrix notation: "IDENTITY", a ROT_X/ROT_Y/ROT_Z sequence, one value (uniform scale) or
// nine values row by row. Anything else is reported and gives the identity; false then.
[[nodiscard]] bool ParseMatrix(char* data, nxMat3& matrix);
bool ParseMatrix(nxLoadContext& load, char* data, nxMat3& matrix);
[[nodiscard]] bool ParseVector(const char* data, nxVec3& vector);

// A PLANE body: a named texture-space plane.
nxPolyPlane* ParsePlaneStatement(nxLoadContext& load, char* text, const char* name);
// A TEXTURES list: each entry's image becomes a texture of the list.
[[nodiscard]] bool ParseTexturesStatement(nxTextureList* textures, char* data, nxWorld* world,
                                          nxZipArchive* archive);
bool ParseTexturesStatement(nxLoadContext& load, nxTextureList* textures, char* data,
                            nxWorld* world, nxZipArchive* archive);
// A SOUNDS list: each sound not yet there becomes a child of the object.
bool ParseSoundsStatement(nxLoadContext& load, nxObject* object, char* data, nxZipArchive* archive);

#endif
