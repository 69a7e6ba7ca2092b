#include "util/ziparchive.h"

#include "util/atomicfile.h"
#include "util/byteorder.h"
#include "util/cfgfile.h"
#include "util/helpers.h"
#include "util/message.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <new>
#include <memory>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include <zlib.h>

#include "platform/platform.h"

namespace {

// Record sizes without the variable parts (name, extra field, comment).
constexpr size_t kLocalSize = 30;
constexpr size_t kCentralSize = 46;
constexpr size_t kEndSize = 22;
constexpr uint32_t kLocalSig = 0x04034b50;    // "PK" 3 4
constexpr uint32_t kCentralSig = 0x02014b50;  // "PK" 1 2
constexpr uint32_t kEndSig = 0x06054b50;      // "PK" 5 6
// The end record stands within its own size plus the longest comment from the end of the file.
constexpr long kEndSearch = kEndSize + 65535;
constexpr size_t kMaxName = 1024;
constexpr uint16_t kFlagEncrypted = 0x0001;
constexpr uint16_t kFlagDescriptor = 0x0008;  // sizes and CRC follow the data, not in the header
// Deflate cannot shrink data by more than about 1032:1; a larger claimed ratio is a damaged header.
constexpr uint64_t kMaxDeflateRatio = 1032;
constexpr size_t kCopyBlock = 16384;
constexpr uint32_t kInflateBlock = 65536;
constexpr const char* kCatalogue = "-dir-.zip";

uint16_t Get16(const uint8_t* p) {
  uint16_t v;
  memcpy(&v, p, 2);
  return uint16_t(LittleEndianUShort(v));
}
uint32_t Get32(const uint8_t* p) {
  int32_t v;
  memcpy(&v, p, 4);
  return uint32_t(LittleEndianLong(v));
}
void Get(const uint8_t* p, uint16_t* v) { *v = Get16(p); }
void Get(const uint8_t* p, uint32_t* v) { *v = Get32(p); }
void Put(uint8_t* p, uint16_t v) {
  const uint16_t stored = uint16_t(LittleEndianUShort(v));
  memcpy(p, &stored, 2);
}
void Put(uint8_t* p, uint32_t v) {
  const int32_t stored = LittleEndianLong(int32_t(v));
  memcpy(p, &stored, 4);
}

uint8_t* CopyBytes(const uint8_t* data, size_t length) {
  if (length == 0) return nullptr;
  uint8_t* copy = new uint8_t[length];
  memcpy(copy, data, length);
  return copy;
}

// ---- Record layouts: one table per record of the fields after its signature, each an offset
// and the member that holds the field; reading and writing both go through the table. ----

struct LocalHeader {
  uint16_t versionNeeded, flags, method, time, date;
  uint32_t crc32, compressedSize, uncompressedSize;
  uint16_t nameLength, extraLength;
};

// Local headers are read into a LocalHeader and written from an nxZipEntry, whose members
// have the same names.
template <class Record, class Visit>
void LocalFields(Visit&& visit) {
  visit(4, &Record::versionNeeded);
  visit(6, &Record::flags);
  visit(8, &Record::method);
  visit(10, &Record::time);
  visit(12, &Record::date);
  visit(14, &Record::crc32);
  visit(18, &Record::compressedSize);
  visit(22, &Record::uncompressedSize);
  visit(26, &Record::nameLength);
  visit(28, &Record::extraLength);
}

constexpr size_t kCentralExtraLength = 30;

// Every header value of an nxZipEntry stands in the central record.
template <class Visit>
void CentralFields(Visit&& visit) {
  visit(4, &nxZipEntry::versionMadeBy);
  visit(6, &nxZipEntry::versionNeeded);
  visit(8, &nxZipEntry::flags);
  visit(10, &nxZipEntry::method);
  visit(12, &nxZipEntry::time);
  visit(14, &nxZipEntry::date);
  visit(16, &nxZipEntry::crc32);
  visit(20, &nxZipEntry::compressedSize);
  visit(24, &nxZipEntry::uncompressedSize);
  visit(28, &nxZipEntry::nameLength);
  visit(kCentralExtraLength, &nxZipEntry::extraLength);
  visit(32, &nxZipEntry::commentLength);
  visit(34, &nxZipEntry::diskNumberStart);
  visit(36, &nxZipEntry::internalAttributes);
  visit(38, &nxZipEntry::externalAttributes);
  visit(42, &nxZipEntry::localHeaderOffset);
}

struct EndRecord {
  uint16_t thisDisk, directoryDisk, diskEntries, totalEntries;
  uint32_t directorySize, directoryOffset;
  uint16_t commentLength;
};

constexpr size_t kEndCommentLength = 20;

template <class Visit>
void EndFields(Visit&& visit) {
  visit(4, &EndRecord::thisDisk);
  visit(6, &EndRecord::directoryDisk);
  visit(8, &EndRecord::diskEntries);
  visit(10, &EndRecord::totalEntries);
  visit(12, &EndRecord::directorySize);
  visit(16, &EndRecord::directoryOffset);
  visit(kEndCommentLength, &EndRecord::commentLength);
}

bool ParseLocal(const uint8_t* b, LocalHeader* h) {
  if (Get32(b) != kLocalSig) return false;
  LocalFields<LocalHeader>([&](size_t at, auto field) { Get(b + at, &(h->*field)); });
  return true;
}

void PutLocal(uint8_t* b, const nxZipEntry& e) {
  Put(b, kLocalSig);
  LocalFields<nxZipEntry>([&](size_t at, auto field) { Put(b + at, e.*field); });
}

// The local header's values that the entry takes; its name and extra field lengths are the
// entry's own.
void TakeLocal(const LocalHeader& h, nxZipEntry* e) {
  e->versionNeeded = h.versionNeeded;
  e->flags = h.flags;
  e->method = h.method;
  e->time = h.time;
  e->date = h.date;
  e->crc32 = h.crc32;
  e->compressedSize = h.compressedSize;
  e->uncompressedSize = h.uncompressedSize;
}

bool ParseCentral(const uint8_t* b, nxZipEntry* e) {
  if (Get32(b) != kCentralSig) return false;
  CentralFields([&](size_t at, auto field) { Get(b + at, &(e->*field)); });
  return true;
}

// Central headers are written without extra field.
void PutCentral(uint8_t* b, const nxZipEntry& e) {
  Put(b, kCentralSig);
  CentralFields([&](size_t at, auto field) {
    if (at == kCentralExtraLength) Put(b + at, uint16_t(0));
    else Put(b + at, e.*field);
  });
}

void CopyHeader(const nxZipEntry& from, nxZipEntry* to) {
  CentralFields([&](size_t, auto field) { to->*field = from.*field; });
}

void ParseEnd(const uint8_t* b, EndRecord* r) {
  EndFields([&](size_t at, auto field) { Get(b + at, &(r->*field)); });
}

void PutEnd(uint8_t* b, const EndRecord& r) {
  Put(b, kEndSig);
  EndFields([&](size_t at, auto field) { Put(b + at, r.*field); });
}

// ---- Files ----

bool ReadAt(FILE* f, long offset, void* data, size_t length) {
  return fseek(f, offset, SEEK_SET) == 0 && fread(data, 1, length, f) == length;
}

long SizeOf(FILE* f) {
  const platform::nxFileStatus status = platform::StatusOf(f);
  return status.kind == platform::nxFileKind::kMissing ? -1 : long(status.size);
}

bool IsRegularFile(const std::string& path) { return platform::IsFile(path.c_str()); }

// Creates every missing directory of a path that ends in "/" (or of the part before its last "/").
bool MakeDirectories(const std::string& path) {
  for (size_t i = 1; i < path.size(); i++) {
    if (path[i] != '/') continue;
    const std::string dir = path.substr(0, i);
    if (!platform::MakeFolder(dir.c_str())) return false;
  }
  return true;
}

void DosTime(time_t when, uint16_t* dosTime, uint16_t* dosDate) {
  const std::tm t = platform::LocalTime(int64_t(when));
  const int year = std::max(t.tm_year + 1900, 1980);
  *dosTime = uint16_t((t.tm_hour << 11) | (t.tm_min << 5) | (t.tm_sec / 2));
  *dosDate = uint16_t(((year - 1980) << 9) | ((t.tm_mon + 1) << 5) | t.tm_mday);
}

// Reports the first failure of an output (no temporary, a full disk, a failed rename); false,
// for the caller to return.
bool OutputFailed(const nxAtomicFile& out) {
  if (out.Error())
    UtilPrintf("Cannot write '%s': %s\n", out.Target().c_str(), strerror(out.Error()));
  return false;
}

// The raw deflate stream followed by the zlib stream's Adler-32, as archives made here hold them.
bool Deflate(const uint8_t* data, uint32_t length, std::vector<uint8_t>* out) {
  z_stream z;
  memset(&z, 0, sizeof(z));
  if (deflateInit(&z, Z_DEFAULT_COMPRESSION) != Z_OK) return false;
  out->resize(deflateBound(&z, length));
  z.next_in = const_cast<uint8_t*>(data);
  z.avail_in = length;
  z.next_out = out->data();
  z.avail_out = uInt(out->size());
  const int result = deflate(&z, Z_FINISH);
  const size_t produced = z.total_out;
  deflateEnd(&z);
  if (result != Z_STREAM_END || produced < 2) return false;
  out->erase(out->begin(), out->begin() + 2);  // the zlib stream header
  out->resize(produced - 2);
  return true;
}

nxZipEntry* NewMarker(const char* name) {
  nxZipEntry* marker = new nxZipEntry;
  marker->name = StrNew(name);
  marker->nameLength = uint16_t(strlen(name));
  marker->method = kZipDeleted;
  return marker;
}

// Rejects names that would leave the member directory.
bool NameStaysInside(const char* name) {
  if (name[0] == '/' || name[0] == '\\' || (name[0] && name[1] == ':')) return false;
  const char* part = name;
  for (const char* p = name;; p++) {
    if (*p == '/' || *p == '\\' || *p == 0) {
      if (p - part == 2 && part[0] == '.' && part[1] == '.') return false;
      if (*p == 0) return true;
      part = p + 1;
    }
  }
}

}  // namespace

// Name lookups of the member list and the queue, so that archives of thousands of members
// (the lightmap cache) are updated without walking the lists for every call.
struct nxZipNames {
  std::unordered_map<std::string, nxZipEntry*> members;
  nxZipEntry* membersTail = nullptr;
  std::unordered_set<std::string> queued;   // names of queued new members
  std::unordered_set<std::string> deleted;  // names with a queued deletion marker
  nxZipEntry* pendingTail = nullptr;
};

// ---- nxZipEntry ----

nxZipEntry::nxZipEntry()
    : name(nullptr),
      diskPath(nullptr),
      versionMadeBy(0),
      versionNeeded(0),
      flags(0),
      method(0),
      time(0),
      date(0),
      crc32(0),
      compressedSize(0),
      uncompressedSize(0),
      nameLength(0),
      extraLength(0),
      commentLength(0),
      diskNumberStart(0),
      internalAttributes(0),
      externalAttributes(0),
      localHeaderOffset(0),
      next(nullptr),
      buffer(nullptr),
      writePos(0),
      writeEnd(0),
      extra(nullptr),
      comment(nullptr) {}

nxZipEntry::~nxZipEntry() {
  delete[] name;
  delete[] diskPath;
  delete[] buffer;
  delete[] extra;
  delete[] comment;
}

// ---- nxZipArchive ----

nxZipArchive::nxZipArchive(const char* archivePath, bool directoryMode, const char* baseDir)
    : members(nullptr),
      pending(nullptr),
      path(nullptr),
      file(nullptr),
      commentLength(0),
      comment(nullptr),
      dirMode(directoryMode),
      memberDir(nullptr),
      fileSize(0),
      names(new nxZipNames) {
  if (!archivePath) archivePath = "";
  path = StrNew(archivePath);

  if (dirMode) {
    std::string dir = baseDir ? baseDir : "";
    if (!dir.empty() && dir.back() != '/' && dir.back() != '\\') dir += '/';
    const size_t baseLength = dir.size();
    dir += archivePath;
    const size_t dot = dir.rfind('.');
    const size_t separator = dir.find_last_of("/\\");
    if (dot != std::string::npos && dot >= baseLength &&
        (separator == std::string::npos || dot > separator))
      dir.erase(dot);
    std::replace(dir.begin(), dir.end(), '\\', '/');
    if (dir.empty()) dir = ".";  // never the root directory
    dir += '/';
    memberDir = StrNew(dir.c_str());
  }

  // A missing archive is empty until the first flush writes it: opened only to be read (a
  // world's lightmap cache that is never written, say), it leaves no empty file behind.
  file = fopen(path, "rb");
  fileSize = file ? SizeOf(file) : 0;

  if (dirMode) ReadMemberDirectory();
  else if (file) ReadDirectory(false);
}

nxZipArchive::~nxZipArchive() {
  for (nxZipEntry* list : {members, pending})
    while (list) {
      nxZipEntry* const next = list->next;
      delete list;
      list = next;
    }
  if (file) fclose(file);
  delete[] path;
  delete[] comment;
  delete[] memberDir;
}

bool nxZipArchive::AcceptName(const char* name) const {
  if (!dirMode || NameStaysInside(name)) return true;
  UtilPrintf("Archive '%s': member name '%s' leaves the member directory; refused\n", path, name);
  return false;
}

// The values that mark plain files and queued deletions inside this code are no compression
// methods: taken from a file, 0xFFFE would make Read hand out the file's own bytes and 0xFFFF
// would pass a member off as a deletion marker. Only the catalogue, written here, lists
// plain-file members. Other unknown methods stay listed (Flush copies them unchanged) and Read
// refuses them.
bool nxZipArchive::AcceptMethod(const nxZipEntry* entry, bool fromCatalogue) const {
  if (entry->method == kZipDeleted || (entry->method == kZipPlainfile && !fromCatalogue)) {
    UtilPrintf("Archive '%s': member '%s' has the invalid compression method %u; skipped\n", path,
               entry->name, unsigned(entry->method));
    return false;
  }
  return true;
}

void nxZipArchive::IndexMembers() {
  names->members.clear();
  names->membersTail = nullptr;
  for (nxZipEntry* e = members; e; e = e->next) {
    names->members.emplace(e->name, e);
    names->membersTail = e;
  }
}

nxZipEntry* nxZipArchive::FindMember(const char* name) const {
  const auto found = names->members.find(name);
  return found == names->members.end() ? nullptr : found->second;
}

void nxZipArchive::AddMember(nxZipEntry* entry) {
  if (nxZipEntry* const old = FindMember(entry->name)) {
    // A later member of the same name takes the earlier one's place.
    nxZipEntry** link = &members;
    while (*link != old) link = &(*link)->next;
    entry->next = old->next;
    *link = entry;
    if (names->membersTail == old) names->membersTail = entry;
    delete old;
  } else {
    entry->next = nullptr;
    (names->membersTail ? names->membersTail->next : members) = entry;
    names->membersTail = entry;
  }
  names->members[entry->name] = entry;
}

bool nxZipArchive::ReadDirectory(bool fromCatalogue) {
  if (fileSize < long(kEndSize)) {
    ScanLocalHeaders();
    return true;
  }
  const long window = std::min(fileSize, kEndSearch);
  std::vector<uint8_t> tail(window);
  if (!ReadAt(file, fileSize - window, tail.data(), tail.size())) return false;

  long found = -1;
  for (long pos = window - long(kEndSize); pos >= 0; pos--)
    if (Get32(&tail[pos]) == kEndSig &&
        pos + long(kEndSize) + Get16(&tail[pos + kEndCommentLength]) <= window) {
      found = pos;
      break;
    }
  if (found < 0) {
    ScanLocalHeaders();
    return true;
  }

  EndRecord end;
  ParseEnd(&tail[found], &end);
  commentLength = end.commentLength;
  comment = CopyBytes(&tail[found + kEndSize], commentLength);

  const long endOffset = fileSize - window + found;
  if (long(end.directoryOffset) > endOffset)
    return false;  // malformed: keep what was found, which is nothing
  if (fseek(file, long(end.directoryOffset), SEEK_SET) != 0) return false;
  std::vector<uint8_t> header(kCentralSize);
  std::vector<char> name;
  for (unsigned count = 0; count < end.totalEntries; count++) {
    if (fread(header.data(), 1, kCentralSize, file) != kCentralSize) break;
    nxZipEntry* entry = new nxZipEntry;
    if (!ParseCentral(header.data(), entry) || entry->nameLength > kMaxName) {
      delete entry;
      break;
    }
    name.resize(entry->nameLength);
    entry->extra = entry->extraLength ? new uint8_t[entry->extraLength] : nullptr;
    entry->comment = entry->commentLength ? new uint8_t[entry->commentLength] : nullptr;
    if (fread(name.data(), 1, name.size(), file) != name.size() ||
        fread(entry->extra, 1, entry->extraLength, file) != entry->extraLength ||
        fread(entry->comment, 1, entry->commentLength, file) != entry->commentLength) {
      delete entry;
      break;
    }
    entry->name = StrNew(name.data(), name.size());
    entry->nameLength = uint16_t(strlen(entry->name));
    const char last = entry->nameLength ? entry->name[entry->nameLength - 1] : '/';
    if (last == '/' || last == '\\' || !AcceptName(entry->name) ||
        !AcceptMethod(entry, fromCatalogue)) {
      delete entry;
      continue;
    }
    AddMember(entry);
  }
  return true;
}

void nxZipArchive::ScanLocalHeaders() {
  uint8_t header[kLocalSize];
  char name[kMaxName];
  long pos = 0;
  while (pos + long(kLocalSize) <= fileSize && ReadAt(file, pos, header, kLocalSize)) {
    LocalHeader h;
    if (!ParseLocal(header, &h) || h.nameLength > kMaxName || (h.flags & kFlagDescriptor)) break;
    const long data = pos + long(kLocalSize) + h.nameLength + h.extraLength;
    if (data + long(h.compressedSize) > fileSize ||
        fread(name, 1, h.nameLength, file) != h.nameLength)
      break;
    nxZipEntry* entry = new nxZipEntry;
    entry->name = StrNew(name, h.nameLength);
    entry->nameLength = uint16_t(strlen(entry->name));
    TakeLocal(h, entry);
    entry->localHeaderOffset = uint32_t(pos);
    pos = data + long(h.compressedSize);
    const char last = entry->nameLength ? entry->name[entry->nameLength - 1] : '/';
    if (last == '/' || last == '\\' || !AcceptName(entry->name) || !AcceptMethod(entry, false))
      delete entry;
    else AddMember(entry);
  }
}

// A file of the member directory is either a one-member archive made by Flush (its local header
// names the member and its data fits in the file) or a plain file.
nxZipEntry* nxZipArchive::ReadMemberFile(const char* name, const char* diskPath) {
  FILE* f = fopen(diskPath, "rb");
  if (!f) return nullptr;
  const long size = SizeOf(f);
  nxZipEntry* entry = new nxZipEntry;
  entry->name = StrNew(name);
  entry->nameLength = uint16_t(strlen(name));
  entry->diskPath = StrNew(diskPath);

  uint8_t header[kLocalSize];
  LocalHeader h;
  bool oneMember = size >= long(kLocalSize) && ReadAt(f, 0, header, kLocalSize) &&
                   ParseLocal(header, &h) && h.nameLength == entry->nameLength &&
                   !(h.flags & kFlagDescriptor) &&
                   long(kLocalSize) + h.nameLength + h.extraLength + long(h.compressedSize) <= size;
  if (oneMember) {
    std::vector<char> stored(h.nameLength);
    oneMember = fread(stored.data(), 1, stored.size(), f) == stored.size() &&
                memcmp(stored.data(), name, stored.size()) == 0;
  }
  if (oneMember) {
    TakeLocal(h, entry);
    if (!AcceptMethod(entry, false)) {
      fclose(f);
      delete entry;
      return nullptr;
    }
  } else {
    const platform::nxFileStatus status = platform::StatusOf(f);
    if (uint64_t(size) > 0xFFFFFFFFu) {
      UtilPrintf("Archive '%s': member file '%s' is too large\n", path, diskPath);
      fclose(f);
      delete entry;
      return nullptr;
    }
    entry->method = kZipPlainfile;
    entry->versionNeeded = 20;
    DosTime(time_t(status.modified), &entry->time, &entry->date);
    entry->compressedSize = entry->uncompressedSize = uint32_t(size);
  }
  fclose(f);
  return entry;
}

void nxZipArchive::ReadMemberDirectory() {
  const std::string catalogue = std::string(memberDir) + kCatalogue;
  FILE* f = fopen(catalogue.c_str(), "rb");
  if (!f) {
    if (file) ReadDirectory(false);
    ScanMemberTree("");
    return;
  }

  // The catalogue is an archive without members: read its directory, then find each member's file.
  FILE* const archiveFile = file;
  const long archiveSize = fileSize;
  file = f;
  fileSize = SizeOf(f);
  delete[] comment;
  comment = nullptr;
  ReadDirectory(true);
  fclose(f);
  file = archiveFile;
  fileSize = archiveSize;

  nxZipEntry** link = &members;
  while (*link) {
    nxZipEntry* const entry = *link;
    const std::string disk = std::string(memberDir) + entry->name;
    nxZipEntry* const onDisk =
        IsRegularFile(disk) ? ReadMemberFile(entry->name, disk.c_str()) : nullptr;
    if (onDisk) {
      // The catalogue keeps what the member file cannot tell.
      onDisk->versionMadeBy = entry->versionMadeBy;
      onDisk->internalAttributes = entry->internalAttributes;
      onDisk->externalAttributes = entry->externalAttributes;
      std::swap(onDisk->comment, entry->comment);
      std::swap(onDisk->commentLength, entry->commentLength);
      onDisk->next = entry->next;
      *link = onDisk;
      delete entry;
      link = &onDisk->next;
    } else if (entry->method == kZipPlainfile) {
      *link = entry->next;
      delete entry;
    } else link = &entry->next;
  }
  IndexMembers();
}

void nxZipArchive::ScanMemberTree(const char* relative) {
  const std::string dirPath = std::string(memberDir) + relative;
  std::vector<std::string> names;
  if (!platform::ListFolder(dirPath.c_str(), &names)) return;
  std::sort(names.begin(), names.end());

  for (const std::string& n : names) {
    const std::string member = relative + n;
    const std::string disk = dirPath + n;
    if (member == kCatalogue || member.size() > kMaxName) continue;
    const platform::nxFileKind kind = platform::StatusOf(disk.c_str(), false).kind;
    if (kind == platform::nxFileKind::kMissing) continue;
    if (kind == platform::nxFileKind::kFolder)  // links to folders are not followed: no cycles
      ScanMemberTree((member + "/").c_str());
    else if (IsRegularFile(disk))
      if (nxZipEntry* entry = ReadMemberFile(member.c_str(), disk.c_str())) AddMember(entry);
  }
}

bool nxZipArchive::FileExists(const char* name, size_t* size) const {
  const nxZipEntry* entry = name ? FindMember(name) : nullptr;
  if (size) *size = entry ? entry->uncompressedSize : 0;
  return entry != nullptr;
}

char* nxZipArchive::Read(const char* name, size_t* size) {
  if (size) *size = 0;
  const nxZipEntry* entry = name ? FindMember(name) : nullptr;
  return entry ? ReadEntry(entry, size) : nullptr;
}

char* nxZipArchive::ReadEntry(const nxZipEntry* entry, size_t* size) {
  FILE* source = file;
  FILE* own = nullptr;
  if (entry->diskPath) {
    own = source = fopen(entry->diskPath, "rb");
    if (!own) {
      UtilPrintf("Archive '%s': cannot open member file '%s'\n", path, entry->diskPath);
      return nullptr;
    }
  }
  struct Closer {
    FILE* f;
    ~Closer() {
      if (f) fclose(f);
    }
  } closer{own};
  if (!source) return nullptr;
  const long sourceSize = SizeOf(source);

  if (sourceSize < 0) return nullptr;
  if (entry->method == kZipPlainfile && entry->diskPath) {
    char* data = new (std::nothrow) char[size_t(sourceSize) + 1];
    if (!data || !ReadAt(source, 0, data, size_t(sourceSize))) {
      UtilPrintf("Archive '%s': cannot read member file '%s'\n", path, entry->diskPath);
      delete[] data;
      return nullptr;
    }
    data[sourceSize] = 0;
    if (size) *size = size_t(sourceSize);
    return data;
  }

  const char* problem = nullptr;
  uint8_t header[kLocalSize];
  LocalHeader h;
  long dataOffset = 0;
  char unknownMethod[64];
  if (entry->flags & kFlagEncrypted) problem = "is encrypted";
  else if (entry->method != kZipStored && entry->method != kZipDeflated) {
    snprintf(unknownMethod, sizeof(unknownMethod), "uses the unknown compression method %u",
             unsigned(entry->method));
    problem = unknownMethod;
  } else if (long(entry->localHeaderOffset) + long(kLocalSize) > sourceSize ||
             !ReadAt(source, long(entry->localHeaderOffset), header, kLocalSize) ||
             !ParseLocal(header, &h))
    problem = "has a bad local header";
  else if (!(h.flags & kFlagDescriptor) && (h.compressedSize != entry->compressedSize ||
                                            h.uncompressedSize != entry->uncompressedSize ||
                                            h.crc32 != entry->crc32 || h.method != entry->method))
    problem = "has a local header that disagrees with the directory";
  else {
    dataOffset = long(entry->localHeaderOffset) + long(kLocalSize) + h.nameLength + h.extraLength;
    if (dataOffset + long(entry->compressedSize) > sourceSize)
      problem = "runs past the end of the file";
    else if (entry->method == kZipStored && entry->compressedSize != entry->uncompressedSize)
      problem = "has a stored size that disagrees with its data";
    else if (entry->method == kZipDeflated &&
             entry->uncompressedSize > uint64_t(entry->compressedSize) * kMaxDeflateRatio + 1024)
      problem = "claims an impossible size";
  }
  if (problem) {
    UtilPrintf("Archive '%s': member '%s' %s\n", path, entry->name, problem);
    return nullptr;
  }

  const uint32_t length = entry->uncompressedSize;
  uint8_t* data = new (std::nothrow) uint8_t[size_t(length) + 1];
  if (!data) {
    UtilPrintf("Archive '%s': no memory for member '%s'\n", path, entry->name);
    return nullptr;
  }
  // Filled once from end to end: large pages spare the thousands of faults that filling it 4 KB
  // at a time costs.
  platform::AdviseLargePages(data, size_t(length) + 1);
  uLong crc = ::crc32(0, nullptr, 0);
  if (fseek(source, dataOffset, SEEK_SET) != 0) problem = "cannot be read";
  else if (entry->method == kZipStored) {
    if (fread(data, 1, length, source) != length) problem = "cannot be read";
  } else {
    z_stream z;
    memset(&z, 0, sizeof(z));
    if (inflateInit2(&z, -MAX_WBITS) != Z_OK) problem = "cannot be inflated";
    else {
      // Large reads keep the number of inflate calls and stdio copies low on big members.
      const uint32_t bufferSize =
          std::min<uint32_t>(kInflateBlock, std::max<uint32_t>(entry->compressedSize, 1));
      std::unique_ptr<uint8_t[]> input(new (std::nothrow) uint8_t[bufferSize]);
      uint32_t left = entry->compressedSize;
      z.next_out = data;
      z.avail_out = length;
      int result = input ? Z_OK : Z_MEM_ERROR;
      while (input) {
        if (z.avail_in == 0 && left > 0) {
          const uint32_t chunk = std::min<uint32_t>(left, bufferSize);
          if (fread(input.get(), 1, chunk, source) != chunk) break;
          left -= chunk;
          z.next_in = input.get();
          z.avail_in = chunk;
        }
        uint8_t* const before = z.next_out;
        result = inflate(&z, Z_NO_FLUSH);
        // The check sum runs over each piece while it is still in the cache.
        crc = ::crc32(crc, before, uInt(z.next_out - before));
        // Z_BUF_ERROR: no progress, because the input ran out or the data is longer than declared.
        if (result != Z_OK) break;
      }
      if (result == Z_MEM_ERROR) problem = "cannot be inflated";
      else if (result == Z_BUF_ERROR && z.avail_out == 0)
        problem = "is longer than its declared size";
      else if (result != Z_STREAM_END) problem = "has damaged compressed data";
      else if (z.total_out != length) problem = "is shorter than its declared size";
      inflateEnd(&z);
    }
  }
  if (!problem && entry->method == kZipStored) crc = ::crc32(crc, data, length);
  if (!problem && crc != entry->crc32) problem = "fails its CRC-32 check";
  if (problem) {
    UtilPrintf("Archive '%s': member '%s' %s\n", path, entry->name, problem);
    delete[] data;
    return nullptr;
  }
  data[length] = 0;
  if (size) *size = length;
  return reinterpret_cast<char*>(data);
}

void nxZipArchive::Enqueue(nxZipEntry* entry) {
  entry->next = nullptr;
  (names->pendingTail ? names->pendingTail->next : pending) = entry;
  names->pendingTail = entry;
  if (entry->method == kZipDeleted) names->deleted.insert(entry->name);
  else names->queued.insert(entry->name);
}

nxZipEntry* nxZipArchive::NewFile(const char* name, size_t size, bool compress) {
  if (!name || !*name || strlen(name) > kMaxName || name[strlen(name) - 1] == '/') {
    UtilPrintf("Archive '%s': invalid member name '%.100s'\n", path, name ? name : "(null)");
    return nullptr;
  }
  if (size > 0xFFFFFFFFu) {
    UtilPrintf("Archive '%s': member '%s' is too large\n", path, name);
    return nullptr;
  }
  if (!AcceptName(name)) return nullptr;

  if (names->queued.count(name) || FindMember(name)) Enqueue(NewMarker(name));

  nxZipEntry* entry = new nxZipEntry;
  entry->name = StrNew(name);
  entry->nameLength = uint16_t(strlen(name));
  entry->versionMadeBy = 22 | (6 << 8);
  entry->versionNeeded = 20;
  entry->method = compress ? kZipDeflated : kZipStored;
  DosTime(::time(nullptr), &entry->time, &entry->date);
  entry->uncompressedSize = uint32_t(size);
  Enqueue(entry);
  return entry;
}

bool nxZipArchive::Write(nxZipEntry* entry, const void* data, size_t length) {
  if (!entry || entry->method == kZipDeleted || (length && !data)) return false;
  // Only a queued member takes data; an entry that Flush has stored does not come back.
  if (FindMember(entry->name) == entry) return false;
  if (uint64_t(entry->writePos) + length > entry->uncompressedSize) {
    UtilPrintf("Archive '%s': writing past the declared size of member '%s'\n", path, entry->name);
    return false;
  }
  if (!entry->buffer) {
    entry->buffer = new (std::nothrow) uint8_t[std::max<uint32_t>(entry->uncompressedSize, 1)]();
    if (!entry->buffer) {
      UtilPrintf("Archive '%s': no memory for member '%s'\n", path, entry->name);
      return false;
    }
  }
  if (length) memcpy(entry->buffer + entry->writePos, data, length);
  entry->writePos += uint32_t(length);
  entry->writeEnd = std::max(entry->writeEnd, entry->writePos);
  return true;
}

bool nxZipArchive::Rewrite(nxZipEntry* entry, const void* data, size_t length) {
  if (!entry) return false;
  entry->writePos = 0;
  return Write(entry, data, length);
}

void nxZipArchive::DeleteFile(const char* name) {
  if (!name || !FileExists(name)) return;
  Enqueue(NewMarker(name));
}

bool nxZipArchive::IsDeleted(const char* name) const {
  return name && names->deleted.count(name) != 0;
}

namespace {

// One member of the archive that a flush writes: where its header went and, for a queued new
// member, the header values its data gave; applied to the entry once the flush has succeeded.
struct Planned {
  nxZipEntry* entry;
  bool isNew;
  nxZipEntry written;  // header values only; owns nothing
  Planned(nxZipEntry* e, bool n) : entry(e), isNew(n) {}
};
using Plan = std::vector<std::unique_ptr<Planned>>;

// The members after the queued changes: survivors in their order, then new members in the
// order they were queued; a deletion marker removes every earlier member of its name.
Plan PlanMembers(nxZipEntry* members, nxZipEntry* pending) {
  std::vector<nxZipEntry*> all;
  std::vector<bool> isNew;
  std::unordered_map<std::string, std::vector<size_t>> byName;
  for (nxZipEntry* e = members; e; e = e->next) {
    byName[e->name].push_back(all.size());
    all.push_back(e);
    isNew.push_back(false);
  }
  for (nxZipEntry* p = pending; p; p = p->next)
    if (p->method == kZipDeleted) {
      std::vector<size_t>& same = byName[p->name];
      for (const size_t i : same) all[i] = nullptr;
      same.clear();
    } else {
      byName[p->name].push_back(all.size());
      all.push_back(p);
      isNew.push_back(true);
    }
  Plan plan;
  for (size_t i = 0; i < all.size(); i++)
    if (all[i]) plan.push_back(std::make_unique<Planned>(all[i], isNew[i]));
  return plan;
}

// Writes a queued member's local header and data; its final header values go to plan->written.
bool WriteNewMember(nxAtomicFile* out, Planned* plan, uint32_t offset) {
  nxZipEntry* const e = plan->entry;
  nxZipEntry& w = plan->written;
  CopyHeader(*e, &w);
  const uint8_t* data = e->buffer;
  const uint32_t length = e->writeEnd;
  w.uncompressedSize = length;
  w.crc32 = uint32_t(::crc32(::crc32(0, nullptr, 0), data, length));
  w.extraLength = 0;
  w.flags = 0;
  w.localHeaderOffset = offset;
  std::vector<uint8_t> packed;
  if (e->method == kZipDeflated && Deflate(data, length, &packed) && packed.size() < length) {
    w.method = kZipDeflated;
    data = packed.data();
  } else w.method = kZipStored;
  w.compressedSize = w.method == kZipDeflated ? uint32_t(packed.size()) : length;

  uint8_t header[kLocalSize];
  PutLocal(header, w);
  return out->Write(header, kLocalSize) && out->Write(e->name, w.nameLength) &&
         out->Write(data, w.compressedSize);
}

bool WriteCatalogue(nxAtomicFile* out, const Plan& plan, uint16_t commentLength,
                    const uint8_t* comment) {
  if (plan.size() > 0xFFFF) {
    UtilPrintf("Too many members for one archive\n");
    return false;
  }
  const long start = out->Tell();
  for (const auto& m : plan) {
    uint8_t header[kCentralSize];
    PutCentral(header, m->written);
    if (!out->Write(header, kCentralSize) || !out->Write(m->entry->name, m->written.nameLength) ||
        !out->Write(m->entry->comment, m->entry->comment ? m->written.commentLength : 0))
      return false;
  }
  const long end = out->Tell();
  if (start < 0 || end < 0 || end > long(0xFFFFFFFFu)) {
    UtilPrintf("Archive too large\n");
    return false;
  }
  EndRecord r = {0,
                 0,
                 uint16_t(plan.size()),
                 uint16_t(plan.size()),
                 uint32_t(end - start),
                 uint32_t(start),
                 comment ? commentLength : uint16_t(0)};
  uint8_t record[kEndSize];
  PutEnd(record, r);
  return out->Write(record, kEndSize) && out->Write(comment, r.commentLength);
}

// Makes the member list what the flush wrote and frees everything the flush left behind.
void ApplyPlan(const Plan& plan, nxZipEntry*& members, nxZipEntry*& pending) {
  std::unordered_set<nxZipEntry*> keep;
  for (const auto& m : plan) keep.insert(m->entry);
  for (nxZipEntry* list : {members, pending})
    while (list) {
      nxZipEntry* const next = list->next;
      if (!keep.count(list)) delete list;
      list = next;
    }
  members = pending = nullptr;
  nxZipEntry** link = &members;
  for (const auto& m : plan) {
    nxZipEntry* const e = m->entry;
    delete[] e->buffer;
    e->buffer = nullptr;
    e->writePos = e->writeEnd = 0;
    *link = e;
    link = &e->next;
  }
  *link = nullptr;
}

}  // namespace

bool nxZipArchive::Flush() {
  if (!pending) return true;
  return dirMode ? FlushDirectory() : FlushArchive();
}

bool nxZipArchive::FlushArchive() {
  const Plan plan = PlanMembers(members, pending);

  nxAtomicFile out;
  if (!out.Open(path)) return OutputFailed(out);

  std::vector<uint8_t> block(kCopyBlock);
  for (const auto& m : plan) {
    const long offset = out.Tell();
    if (offset < 0 || offset > long(0xFFFFFFFFu)) {
      UtilPrintf("Archive '%s' too large\n", path);
      return false;
    }
    if (m->isNew) {
      if (!WriteNewMember(&out, m.get(), uint32_t(offset))) return OutputFailed(out);
      continue;
    }

    // A surviving member: a fresh local header, then its compressed data copied unchanged.
    nxZipEntry* const e = m->entry;
    uint8_t header[kLocalSize];
    LocalHeader h;
    if (!file || !ReadAt(file, long(e->localHeaderOffset), header, kLocalSize) ||
        !ParseLocal(header, &h) ||
        (!(h.flags & kFlagDescriptor) && h.compressedSize != e->compressedSize)) {
      UtilPrintf("Archive '%s': member '%s' is damaged; archive not updated\n", path, e->name);
      return false;
    }
    long source = long(e->localHeaderOffset) + long(kLocalSize) + h.nameLength + h.extraLength;
    if (source + long(e->compressedSize) > fileSize) {
      UtilPrintf("Archive '%s': member '%s' is damaged; archive not updated\n", path, e->name);
      return false;
    }
    CopyHeader(*e, &m->written);
    m->written.flags &= uint16_t(~kFlagDescriptor);  // the sizes are in the header now
    m->written.localHeaderOffset = uint32_t(offset);
    m->written.extraLength = e->extra ? e->extraLength : 0;
    PutLocal(header, m->written);
    if (!out.Write(header, kLocalSize) || !out.Write(e->name, e->nameLength) ||
        !out.Write(e->extra, m->written.extraLength))
      return OutputFailed(out);
    for (uint32_t left = e->compressedSize; left > 0;) {
      const size_t chunk = std::min<size_t>(left, block.size());
      if (!ReadAt(file, source, block.data(), chunk)) {
        UtilPrintf("Archive '%s': cannot copy member '%s'\n", path, e->name);
        return false;
      }
      if (!out.Write(block.data(), chunk)) return OutputFailed(out);
      source += long(chunk);
      left -= uint32_t(chunk);
    }
  }
  if (!WriteCatalogue(&out, plan, commentLength, comment) || !out.Commit())
    return OutputFailed(out);

  ReopenArchive();
  for (const auto& m : plan) CopyHeader(m->written, m->entry);
  ApplyPlan(plan, members, pending);
  ForgetQueue();
  return true;
}

bool nxZipArchive::FlushDirectory() {
  const Plan plan = PlanMembers(members, pending);

  if (!MakeDirectories(memberDir)) {
    UtilPrintf("Cannot create member directory '%s': %s\n", memberDir, strerror(errno));
    return false;
  }
  for (const nxZipEntry* p = pending; p; p = p->next)
    if (p->method == kZipDeleted) {
      const std::string disk = std::string(memberDir) + p->name;
      if (!platform::RemoveFile(disk.c_str()) && errno != ENOENT) {
        UtilPrintf("Cannot remove '%s': %s\n", disk.c_str(), strerror(errno));
        return false;
      }
    }
  for (const auto& m : plan) {
    if (!m->isNew) {
      CopyHeader(*m->entry, &m->written);
      continue;
    }
    const std::string disk = std::string(memberDir) + m->entry->name;
    if (!MakeDirectories(disk)) {
      UtilPrintf("Cannot create the directory of member file '%s': %s\n", disk.c_str(),
                 strerror(errno));
      return false;
    }
    nxAtomicFile out;
    if (!out.Open(disk.c_str()) || !WriteNewMember(&out, m.get(), 0) || !out.Commit())
      return OutputFailed(out);
  }

  nxAtomicFile catalogue;
  const std::string cataloguePath = std::string(memberDir) + kCatalogue;
  if (!catalogue.Open(cataloguePath.c_str()) ||
      !WriteCatalogue(&catalogue, plan, commentLength, comment) || !catalogue.Commit())
    return OutputFailed(catalogue);

  for (const auto& m : plan) {
    CopyHeader(m->written, m->entry);
    if (m->isNew) {
      const std::string disk = std::string(memberDir) + m->entry->name;
      delete[] m->entry->diskPath;
      m->entry->diskPath = IsRegularFile(disk) ? StrNew(disk.c_str()) : nullptr;
    }
  }
  ApplyPlan(plan, members, pending);
  ForgetQueue();
  return true;
}

void nxZipArchive::ForgetQueue() {
  names->queued.clear();
  names->deleted.clear();
  names->pendingTail = nullptr;
  IndexMembers();
}

void nxZipArchive::ReopenArchive() {
  if (file) fclose(file);
  file = fopen(path, "rb");
  fileSize = file ? SizeOf(file) : 0;
  if (!file) UtilPrintf("Cannot reopen archive '%s': %s\n", path, strerror(errno));
}

void nxZipArchive::PrintDirectory() const {
  printf(" Comp |Uncomp| File |CheckSum| File\n");
  printf(" size | size |offset| (CRC32)| name\n");
  printf("------+------+------+--------+------\n");
  for (const nxZipEntry* e = members; e; e = e->next)
    printf("%6ld|%6ld|%6ld|%08x|%s\n", long(e->compressedSize), long(e->uncompressedSize),
           long(e->localHeaderOffset), unsigned(e->crc32), e->name);
}

std::vector<std::string> nxZipArchive::MemberNames() const {
  std::vector<std::string> names;
  for (const nxZipEntry* e = members; e; e = e->next)
    if (e->name) names.push_back(e->name);
  return names;
}

// ---- Configuration files held as archive members ----

nxConfigFile::nxConfigFile(nxZipArchive* archive, const char* memberName, char commentChar)
    : nxConfigFile(commentChar) {
  size_t size = 0;
  char* const data = archive && memberName ? archive->Read(memberName, &size) : nullptr;
  if (data) ParseMemory(data, size);
  delete[] data;
}
