// The world-file reader: fills a world from a world file (plain text, or the member "world" of
// a zip level), loads libraries, textures, images and sounds for it.
//
// Statement-level errors print a message and call the process's fatal-error hook; a hook that
// returns lets the reader go on with what the failed step left (usually nothing).
#ifndef NX_LOADER_WORLDFILE_H
#define NX_LOADER_WORLDFILE_H

#include <string>

#include "geom/matrix3.h"
#include "geom/vector3.h"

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

// What the last OpenWorldFile made; reset by OpenWorldFile.
struct nxLoaderCounters {
  int polygons;
  int portals;
  int sectors;
  int things;
  int lights;
  int curves;
  int sprites;
};
extern nxLoaderCounters LoaderCounters;

// Empties the world and reads the file into it. False when the file or its "world" member
// cannot be read or a top-level list fails. While it reads, the files that the world names on
// disk (images, sounds, libraries, models) are looked for beside the world file first, then as
// named (from the working directory).
bool OpenWorldFile(nxWorld* world, nxScriptRunner* runner, const char* fileName);
// The name under which a file that the world being read names is found on disk: the path beside
// the world file when a readable file is there, else the name itself. Outside OpenWorldFile, and
// for absolute names, always the name itself.
std::string LoaderFileBesideWorld(const char* fileName);
// One WORLD statement; the text is cut up in place. Ends with the portal resolution.
bool ParseWorldStatement(nxWorld* world, nxScriptRunner* runner, char* text);

// A texture outside world files: loaded from the archive (null: the first library's, if any),
// else the world's archive, else disk, and appended to the world's textures under the name.
// Null when the image cannot be loaded.
nxTextureHandle* AddTextureFile(nxWorld* world, const char* textureName, const char* fileName,
                                nxZipArchive* archive);
// A new library under the name, read from the zip file and appended to the world's libraries;
// null when it cannot be read.
nxLibrary* AddLibraryFile(nxWorld* world, const char* libraryName, const char* fileName);
bool OpenLibraryFile(nxLibrary* library, nxWorld* world, const char* fileName,
                     nxTextureList* textures);
bool ParseLibraryStatement(nxLibrary* library, nxWorld* world, nxZipArchive* archive, char* text,
                           nxTextureList* textures);

// From the archive when it holds the file, else from the world's archive when that does, else
// from disk. Null (after a message) when it cannot be read or decoded.
nxRGBImage* LoadImageFile(const char* fileName, nxWorld* world, nxZipArchive* archive);
nxSoundBufferObject* LoadSoundFile(const char* fileName, nxWorld* world, nxZipArchive* archive);

// The matrix notation: "IDENTITY", a ROT_X/ROT_Y/ROT_Z sequence, one value (uniform scale) or
// nine values row by row. Anything else is reported and gives the identity; false then.
bool ParseMatrix(char* data, nxMat3& matrix);
bool ParseVector(const char* data, nxVec3& vector);

// A PLANE body: a named texture-space plane.
nxPolyPlane* ParsePlaneStatement(char* text, const char* name);
// A TEXTURES list: each entry's image becomes a texture of the list.
bool ParseTexturesStatement(nxTextureList* textures, char* data, nxWorld* world,
                            nxZipArchive* archive);
// A SOUNDS list: each sound not yet there becomes a child of the object.
bool ParseSoundsStatement(nxObject* object, char* data, nxZipArchive* archive);

#endif
