// Zip archives: read whole members, queue new, replaced and deleted members, and rebuild the
// archive on Flush. A directory mode keeps the members as files below a member directory with a
// catalogue "-dir-.zip" beside them.
#ifndef NX_UTIL_ZIPARCHIVE_H
#define NX_UTIL_ZIPARCHIVE_H

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

// Member methods besides the two compression methods a zip file itself can hold.
enum : uint16_t {
  kZipStored = 0,
  kZipDeflated = 8,
  kZipPlainfile = 0xFFFE,  // held as an ordinary file in the member directory
  kZipDeleted = 0xFFFF     // a queued deletion marker
};

struct nxZipNames;

class nxZipEntry {
 public:
  nxZipEntry();
  ~nxZipEntry();
  nxZipEntry(const nxZipEntry&) = delete;
  nxZipEntry& operator=(const nxZipEntry&) = delete;

  char* name;
  char* diskPath;  // directory mode: the file that holds the member, else null

  // The central-directory image of the member.
  uint16_t versionMadeBy;
  uint16_t versionNeeded;
  uint16_t flags;
  uint16_t method;
  uint16_t time;
  uint16_t date;
  uint32_t crc32;
  uint32_t compressedSize;
  uint32_t uncompressedSize;
  uint16_t nameLength;
  uint16_t extraLength;
  uint16_t commentLength;
  uint16_t diskNumberStart;
  uint16_t internalAttributes;
  uint32_t externalAttributes;
  uint32_t localHeaderOffset;

  nxZipEntry* next;

  // Queued new members only: the data, uncompressedSize bytes once the first Write made it.
  uint8_t* buffer;
  uint32_t writePos;
  uint32_t writeEnd;  // end of the data written so far: what Flush stores

  uint8_t* extra;
  uint8_t* comment;
};

class nxZipArchive {
 public:
  // In directory mode the members live below baseDir + the archive path without its extension.
  // A missing archive has no members; the first flush that has something to store makes it.
  nxZipArchive(const char* path, bool dirMode = false, const char* baseDir = nullptr);
  ~nxZipArchive();
  nxZipArchive(const nxZipArchive&) = delete;
  nxZipArchive& operator=(const nxZipArchive&) = delete;

  // Looks at the members read or flushed, not at queued changes.
  bool FileExists(const char* name, size_t* size = nullptr) const;
  // The whole member in a new array one byte longer than the member, that byte 0; the caller
  // deletes it with delete[]. Null when the member is missing or damaged.
  char* Read(const char* name, size_t* size = nullptr);

  nxZipEntry* NewFile(const char* name, size_t size, bool compress = true);
  bool Write(nxZipEntry* entry, const void* data, size_t length);
  bool Rewrite(nxZipEntry* entry, const void* data, size_t length);
  void DeleteFile(const char* name);
  bool IsDeleted(const char* name) const;
  bool Flush();

  void PrintDirectory() const;
  // The names of the members the archive file holds, in file order.
  std::vector<std::string> MemberNames() const;

 private:
  // The catalogue of directory mode may list plain-file members; an archive file may not.
  bool ReadDirectory(bool fromCatalogue);
  void ScanLocalHeaders();
  bool AcceptMethod(const nxZipEntry* entry, bool fromCatalogue) const;
  void ReadMemberDirectory();
  void ScanMemberTree(const char* relative);
  nxZipEntry* ReadMemberFile(const char* name, const char* diskPath);
  void AddMember(nxZipEntry* entry);
  void Enqueue(nxZipEntry* entry);
  void IndexMembers();
  void ForgetQueue();
  nxZipEntry* FindMember(const char* name) const;
  bool AcceptName(const char* name) const;
  char* ReadEntry(const nxZipEntry* entry, size_t* size);
  bool FlushArchive();
  bool FlushDirectory();
  void ReopenArchive();

  nxZipEntry* members;  // in file order
  nxZipEntry* pending;  // new members and deletion markers, in the order of the calls
  char* path;
  FILE* file;
  uint16_t commentLength;
  uint8_t* comment;
  bool dirMode;
  char* memberDir;  // ends in "/"; null unless in directory mode

  long fileSize;  // of the open archive file
  std::unique_ptr<nxZipNames> names;
};

#endif
