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

class nxAtomicFile;

class nxZipEntry {
 public:
  nxZipEntry() = default;
  nxZipEntry(const nxZipEntry&) = delete;
  nxZipEntry& operator=(const nxZipEntry&) = delete;

  std::unique_ptr<char[]> name;
  std::unique_ptr<char[]> diskPath;  // directory mode: the file that holds the member, else null

  // The central-directory image of the member.
  uint16_t versionMadeBy = 0;
  uint16_t versionNeeded = 0;
  uint16_t flags = 0;
  uint16_t method = 0;
  uint16_t time = 0;
  uint16_t date = 0;
  uint32_t crc32 = 0;
  uint32_t compressedSize = 0;
  uint32_t uncompressedSize = 0;
  uint16_t nameLength = 0;
  uint16_t extraLength = 0;
  uint16_t commentLength = 0;
  uint16_t diskNumberStart = 0;
  uint16_t internalAttributes = 0;
  uint32_t externalAttributes = 0;
  uint32_t localHeaderOffset = 0;

  // Queued new members only: the data, uncompressedSize bytes once the first Write made it.
  std::unique_ptr<uint8_t[]> buffer;
  uint32_t writePos = 0;
  uint32_t writeEnd = 0;  // end of the data written so far: what Flush stores

  std::unique_ptr<uint8_t[]> extra;
  std::unique_ptr<uint8_t[]> comment;
};

class nxZipArchive {
 public:
  // The largest archive file read: the format's offsets and sizes have 32 bits.
  static constexpr int64_t kMaxArchiveBytes = 0xFFFFFFFF;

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
  [[nodiscard]] bool Write(nxZipEntry* entry, const void* data, size_t length);
  [[nodiscard]] bool Rewrite(nxZipEntry* entry, const void* data, size_t length);
  void DeleteFile(const char* name);
  bool IsDeleted(const char* name) const;
  // Stores the queued changes. False (with the reason printed) when they could not all be
  // stored; the queue then stays for another try and no member that was not queued for
  // deletion is lost.
  [[nodiscard]] bool Flush();
  // Why the last Flush failed, for a message behind the archive's name and a colon, as
  // nxAtomicFile's Reason words it: the system's text for a file that could not be written
  // ("No space left on device"), else what stopped it ("its member 'x' is damaged"). Empty
  // when nothing failed.
  const std::string& FlushFailure() const { return flushFailure; }

  // Why the archive file cannot be used whole, in words that follow its name ("is not a ZIP
  // archive", "is cut short at byte N: ..."); "" when its directory was read whole, and for a
  // missing archive. The members found before the fault stay readable (a cache may use them);
  // a world or a library is refused.
  const std::string& Problem() const { return refusal.empty() ? problem : refusal; }

  void PrintDirectory() const;
  // The names of the members the archive file holds, in file order.
  std::vector<std::string> MemberNames() const;

 private:
  using Entries = std::vector<std::unique_ptr<nxZipEntry>>;
  struct FileCloser {
    void operator()(FILE* f) const { fclose(f); }
  };

  // The catalogue of directory mode may list plain-file members; an archive file may not.
  bool ReadDirectory(bool fromCatalogue);
  void ScanLocalHeaders();
  bool AcceptMethod(const nxZipEntry* entry, bool fromCatalogue) const;
  void ReadMemberDirectory();
  void ScanMemberTree(const char* relative);
  std::unique_ptr<nxZipEntry> ReadMemberFile(const char* name, const char* diskPath);
  void AddMember(std::unique_ptr<nxZipEntry> entry);
  nxZipEntry* Enqueue(std::unique_ptr<nxZipEntry> entry);
  void IndexMembers();
  void ForgetQueue();
  nxZipEntry* FindMember(const char* name) const;
  bool AcceptName(const char* name) const;
  char* ReadEntry(const nxZipEntry* entry, size_t* size);
  bool FlushArchive();
  bool FlushDirectory();
  // Keeps why the flush failed; false, for the caller to return.
  bool FlushFailed(const std::string& why);
  // Prints and keeps the first failure of an output (no temporary, a full disk, a failed
  // rename); false.
  bool OutputFailed(const nxAtomicFile& out);
  void ReopenArchive();

  Entries members;  // in file order
  Entries pending;  // new members and deletion markers, in the order of the calls
  std::string path;
  std::unique_ptr<FILE, FileCloser> file;
  uint16_t commentLength;
  std::unique_ptr<uint8_t[]> comment;
  bool dirMode;
  std::string memberDir;  // ends in "/"; empty unless in directory mode

  long fileSize;  // of the open archive file
  // Why the archive file was not opened (a pipe, a device, too large); "" when it was or is
  // missing. Such an archive is never written.
  std::string refusal;
  // What is wrong with an archive file that was read: see Problem.
  std::string problem;
  // Why the last Flush failed: see FlushFailure.
  std::string flushFailure;
  std::unique_ptr<nxZipNames> names;
};

#endif
