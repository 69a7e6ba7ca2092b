// Reading a zip archive: its directory (or, in directory mode, the catalogue and the member
// files), and whole members. Queueing changes and flushing them is zipflush.cpp.
#include "util/ziparchive.h"

#include "util/cfgfile.h"
#include "util/helpers.h"
#include "util/message.h"
#include "util/ziprecords.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <memory>
#include <string>
#include <vector>

#include <zlib.h>

#include "platform/platform.h"

using namespace nx_zip;

namespace {

// The end record stands within its own size plus the longest comment from the end of the file.
constexpr long kEndSearch = kEndSize + 65535;
constexpr uint16_t kFlagEncrypted = 0x0001;
// Deflate cannot shrink data by more than about 1032:1; a larger claimed ratio is a damaged header.
constexpr uint64_t kMaxDeflateRatio = 1032;
constexpr uint32_t kInflateBlock = 65536;

std::unique_ptr<uint8_t[]> CopyBytes(const uint8_t* data, size_t length) {
  if (length == 0) return nullptr;
  std::unique_ptr<uint8_t[]> copy(new uint8_t[length]);
  memcpy(copy.get(), data, length);
  return copy;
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

// ---- nxZipArchive ----

nxZipArchive::nxZipArchive(const char* archivePath, bool directoryMode, const char* baseDir)
    : path(archivePath ? archivePath : ""),
      commentLength(0),
      dirMode(directoryMode),
      fileSize(0),
      names(std::make_unique<nxZipNames>()) {
  if (dirMode) {
    std::string dir = baseDir ? baseDir : "";
    if (!dir.empty() && dir.back() != '/' && dir.back() != '\\') dir += '/';
    const size_t baseLength = dir.size();
    dir += path;
    const size_t dot = dir.rfind('.');
    const size_t separator = dir.find_last_of("/\\");
    if (dot != std::string::npos && dot >= baseLength &&
        (separator == std::string::npos || dot > separator))
      dir.erase(dot);
    std::replace(dir.begin(), dir.end(), '\\', '/');
    if (dir.empty()) dir = ".";  // never the root directory
    dir += '/';
    memberDir = dir;
  }

  // A missing archive is empty until the first flush writes it: opened only to be read (a
  // world's lightmap cache that is never written, say), it leaves no empty file behind.
  // A pipe would keep the open waiting for a writer and a device would be read without end: only
  // a regular file that the format's 32-bit offsets reach is read, and only such a file is ever
  // replaced by a flush.
  refusal = platform::InputFileProblem(path.c_str(), kMaxArchiveBytes);
  if (refusal.empty()) file.reset(fopen(path.c_str(), "rb"));
  else UtilPrintf(kMsgWarning, "Archive '%s' %s; not read\n", path.c_str(), refusal.c_str());
  fileSize = file ? SizeOf(file.get()) : 0;

  if (dirMode) ReadMemberDirectory();
  else if (file) ReadDirectory(false);
}

nxZipArchive::~nxZipArchive() = default;

bool nxZipArchive::AcceptName(const char* name) const {
  if (!dirMode || NameStaysInside(name)) return true;
  UtilPrintf(kMsgWarning, "Archive '%s': member name '%s' leaves the member directory; refused\n",
             path.c_str(), name);
  return false;
}

// The values that mark plain files and queued deletions inside this code are no compression
// methods: taken from a file, 0xFFFE would make Read hand out the file's own bytes and 0xFFFF
// would pass a member off as a deletion marker. Only the catalogue, written here, lists
// plain-file members. Other unknown methods stay listed (Flush copies them unchanged) and Read
// refuses them.
bool nxZipArchive::AcceptMethod(const nxZipEntry* entry, bool fromCatalogue) const {
  if (entry->method == kZipDeleted || (entry->method == kZipPlainfile && !fromCatalogue)) {
    UtilPrintf(kMsgWarning,
               "Archive '%s': member '%s' has the invalid compression method %u; skipped\n",
               path.c_str(), entry->name.get(), unsigned(entry->method));
    return false;
  }
  return true;
}

void nxZipArchive::IndexMembers() {
  names->members.clear();
  for (const std::unique_ptr<nxZipEntry>& e : members)
    names->members.emplace(e->name.get(), e.get());
}

nxZipEntry* nxZipArchive::FindMember(const char* name) const {
  const auto found = names->members.find(name);
  return found == names->members.end() ? nullptr : found->second;
}

void nxZipArchive::AddMember(std::unique_ptr<nxZipEntry> entry) {
  nxZipEntry* const added = entry.get();
  if (nxZipEntry* const old = FindMember(entry->name.get())) {
    // A later member of the same name takes the earlier one's place.
    for (std::unique_ptr<nxZipEntry>& e : members)
      if (e.get() == old) {
        e = std::move(entry);
        break;
      }
  } else members.push_back(std::move(entry));
  names->members[added->name.get()] = added;
}

bool nxZipArchive::ReadDirectory(bool fromCatalogue) {
  if (fileSize == 0) {
    problem = "is empty, not a ZIP archive";
    return true;
  }
  if (fileSize < long(kEndSize)) {
    ScanLocalHeaders();
    return true;
  }
  const long window = std::min(fileSize, kEndSearch);
  std::vector<uint8_t> tail(window);
  if (!ReadAt(file.get(), fileSize - window, tail.data(), tail.size())) {
    problem = "cannot be read";
    return false;
  }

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
  if (long(end.directoryOffset) > endOffset ||
      long(end.directoryOffset) + long(end.directorySize) > endOffset) {
    // Malformed: keep what was found, which is nothing.
    problem = "has a damaged directory: it would lie at bytes " +
              std::to_string(end.directoryOffset) + " to " +
              std::to_string(long(end.directoryOffset) + long(end.directorySize)) +
              ", past its end record at byte " + std::to_string(endOffset);
    return false;
  }
  FILE* const f = file.get();
  if (fseek(f, long(end.directoryOffset), SEEK_SET) != 0) {
    problem = "cannot be read";
    return false;
  }
  std::vector<uint8_t> header(kCentralSize);
  std::vector<char> name;
  for (unsigned count = 0; count < end.totalEntries; count++) {
    const auto damaged = [&]() {
      return "has a damaged directory: its entry " + std::to_string(count + 1) + " of " +
             std::to_string(end.totalEntries);
    };
    if (fread(header.data(), 1, kCentralSize, f) != kCentralSize) {
      problem = damaged() + " runs past the end of the file";
      break;
    }
    auto entry = std::make_unique<nxZipEntry>();
    if (!ParseCentral(header.data(), entry.get()) || entry->nameLength > kMaxName) {
      problem = damaged() + " is no directory entry";
      break;
    }
    name.resize(entry->nameLength);
    if (entry->extraLength) entry->extra.reset(new uint8_t[entry->extraLength]);
    if (entry->commentLength) entry->comment.reset(new uint8_t[entry->commentLength]);
    if (fread(name.data(), 1, name.size(), f) != name.size() ||
        fread(entry->extra.get(), 1, entry->extraLength, f) != entry->extraLength ||
        fread(entry->comment.get(), 1, entry->commentLength, f) != entry->commentLength) {
      problem = damaged() + " runs past the end of the file";
      break;
    }
    // A member that would end past the directory was cut off, or its entry is damaged.
    const int64_t memberEnd = int64_t(entry->localHeaderOffset) + int64_t(kLocalSize) +
                              entry->nameLength + int64_t(entry->compressedSize);
    if (memberEnd > int64_t(end.directoryOffset) && problem.empty())
      problem = "has a damaged directory: its member '" + std::string(name.data(), name.size()) +
                "' at byte " + std::to_string(entry->localHeaderOffset) + " would end at byte " +
                std::to_string(memberEnd) + ", past the directory at byte " +
                std::to_string(end.directoryOffset);
    entry->name.reset(StrNew(name.data(), name.size()));
    entry->nameLength = uint16_t(strlen(entry->name.get()));
    const char last = entry->nameLength ? entry->name[entry->nameLength - 1] : '/';
    if (last == '/' || last == '\\' || !AcceptName(entry->name.get()) ||
        !AcceptMethod(entry.get(), fromCatalogue))
      continue;
    AddMember(std::move(entry));
  }
  return true;
}

void nxZipArchive::ScanLocalHeaders() {
  uint8_t header[kLocalSize];
  char name[kMaxName];
  long pos = 0;
  // Without an end record the members are found one after the other from the start; the scan
  // should end exactly at the end of the file, or where the directory begins.
  const std::string cut = "is cut short at byte " + std::to_string(fileSize);
  for (;;) {
    if (pos == fileSize) break;
    if (pos + long(kLocalSize) > fileSize) {
      problem = pos == 0 ? "is not a ZIP archive: it is too short for one"
                         : cut + ", inside the header of its member at byte " + std::to_string(pos);
      break;
    }
    if (!ReadAt(file.get(), pos, header, kLocalSize)) {
      problem = "cannot be read";
      break;
    }
    LocalHeader h;
    if (!ParseLocal(header, &h)) {
      if (pos == 0) problem = "is not a ZIP archive";
      else if (Get32(header) == kCentralSig)
        problem = "is cut short or damaged: its directory at byte " + std::to_string(pos) +
                  " has no end record";
      else problem = "is damaged at byte " + std::to_string(pos) + ": no member header there";
      break;
    }
    if (h.nameLength > kMaxName) {
      problem = "is damaged at byte " + std::to_string(pos) + ": its member name is " +
                std::to_string(h.nameLength) + " bytes long";
      break;
    }
    if (h.flags & kFlagDescriptor) {
      problem = cut + ": it has no directory, which its member at byte " + std::to_string(pos) +
                " needs to be found";
      break;
    }
    const long data = pos + long(kLocalSize) + h.nameLength + h.extraLength;
    if (data + long(h.compressedSize) > fileSize) {
      problem = cut + ": its member at byte " + std::to_string(pos) + " would end at byte " +
                std::to_string(data + long(h.compressedSize));
      break;
    }
    if (fread(name, 1, h.nameLength, file.get()) != h.nameLength) {
      problem = "cannot be read";
      break;
    }
    auto entry = std::make_unique<nxZipEntry>();
    entry->name.reset(StrNew(name, h.nameLength));
    entry->nameLength = uint16_t(strlen(entry->name.get()));
    TakeLocal(h, entry.get());
    entry->localHeaderOffset = uint32_t(pos);
    pos = data + long(h.compressedSize);
    const char last = entry->nameLength ? entry->name[entry->nameLength - 1] : '/';
    if (last != '/' && last != '\\' && AcceptName(entry->name.get()) &&
        AcceptMethod(entry.get(), false))
      AddMember(std::move(entry));
  }
}

// A file of the member directory is either a one-member archive made by Flush (its local header
// names the member and its data fits in the file) or a plain file.
std::unique_ptr<nxZipEntry> nxZipArchive::ReadMemberFile(const char* name, const char* diskPath) {
  const std::unique_ptr<FILE, FileCloser> opened(fopen(diskPath, "rb"));
  FILE* const f = opened.get();
  if (!f) return nullptr;
  const long size = SizeOf(f);
  auto entry = std::make_unique<nxZipEntry>();
  entry->name.reset(StrNew(name));
  entry->nameLength = uint16_t(strlen(name));
  entry->diskPath.reset(StrNew(diskPath));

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
    TakeLocal(h, entry.get());
    if (!AcceptMethod(entry.get(), false)) return nullptr;
  } else {
    const platform::nxFileStatus status = platform::StatusOf(f);
    if (uint64_t(size) > 0xFFFFFFFFu) {
      UtilPrintf(kMsgWarning, "Archive '%s': member file '%s' is too large\n", path.c_str(),
                 diskPath);
      return nullptr;
    }
    entry->method = kZipPlainfile;
    entry->versionNeeded = 20;
    DosTime(time_t(status.modified), &entry->time, &entry->date);
    entry->compressedSize = entry->uncompressedSize = uint32_t(size);
  }
  return entry;
}

void nxZipArchive::ReadMemberDirectory() {
  const std::string catalogue = memberDir + kCatalogue;
  std::unique_ptr<FILE, FileCloser> catalogueFile(fopen(catalogue.c_str(), "rb"));
  if (!catalogueFile) {
    if (file) ReadDirectory(false);
    ScanMemberTree("");
    return;
  }

  // The catalogue is an archive without members: read its directory, then find each member's file.
  const long archiveSize = fileSize;
  file.swap(catalogueFile);
  fileSize = SizeOf(file.get());
  comment.reset();
  ReadDirectory(true);
  file.swap(catalogueFile);
  fileSize = archiveSize;
  // The member files are what is read; the catalogue only lists them.
  problem.clear();

  Entries found;
  for (std::unique_ptr<nxZipEntry>& entry : members) {
    const std::string disk = memberDir + entry->name.get();
    std::unique_ptr<nxZipEntry> onDisk =
        IsRegularFile(disk) ? ReadMemberFile(entry->name.get(), disk.c_str()) : nullptr;
    if (onDisk) {
      // The catalogue keeps what the member file cannot tell.
      onDisk->versionMadeBy = entry->versionMadeBy;
      onDisk->internalAttributes = entry->internalAttributes;
      onDisk->externalAttributes = entry->externalAttributes;
      std::swap(onDisk->comment, entry->comment);
      std::swap(onDisk->commentLength, entry->commentLength);
      found.push_back(std::move(onDisk));
    } else if (entry->method != kZipPlainfile) found.push_back(std::move(entry));
  }
  members.swap(found);
  IndexMembers();
}

void nxZipArchive::ScanMemberTree(const char* relative) {
  const std::string dirPath = memberDir + relative;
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
      if (std::unique_ptr<nxZipEntry> entry = ReadMemberFile(member.c_str(), disk.c_str()))
        AddMember(std::move(entry));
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
  FILE* source = file.get();
  std::unique_ptr<FILE, FileCloser> own;
  if (entry->diskPath) {
    own.reset(fopen(entry->diskPath.get(), "rb"));
    source = own.get();
    if (!own) {
      UtilPrintf(kMsgWarning, "Archive '%s': cannot open member file '%s'\n", path.c_str(),
                 entry->diskPath.get());
      return nullptr;
    }
  }
  if (!source) return nullptr;
  const long sourceSize = SizeOf(source);

  if (sourceSize < 0) return nullptr;
  if (entry->method == kZipPlainfile && entry->diskPath) {
    std::unique_ptr<char[]> data(new (std::nothrow) char[size_t(sourceSize) + 1]);
    if (!data || !ReadAt(source, 0, data.get(), size_t(sourceSize))) {
      UtilPrintf(kMsgWarning, "Archive '%s': cannot read member file '%s'\n", path.c_str(),
                 entry->diskPath.get());
      return nullptr;
    }
    data[sourceSize] = 0;
    if (size) *size = size_t(sourceSize);
    return data.release();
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
    UtilPrintf(kMsgWarning, "Archive '%s': member '%s' %s\n", path.c_str(), entry->name.get(),
               problem);
    return nullptr;
  }

  const uint32_t length = entry->uncompressedSize;
  std::unique_ptr<uint8_t[]> data(new (std::nothrow) uint8_t[size_t(length) + 1]);
  if (!data) {
    UtilPrintf(kMsgWarning, "Archive '%s': no memory for member '%s'\n", path.c_str(),
               entry->name.get());
    return nullptr;
  }
  // Filled once from end to end: large pages spare the thousands of faults that filling it 4 KB
  // at a time costs.
  platform::AdviseLargePages(data.get(), size_t(length) + 1);
  uLong crc = ::crc32(0, nullptr, 0);
  if (fseek(source, dataOffset, SEEK_SET) != 0) problem = "cannot be read";
  else if (entry->method == kZipStored) {
    if (fread(data.get(), 1, length, source) != length) problem = "cannot be read";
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
      z.next_out = data.get();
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
  if (!problem && entry->method == kZipStored) crc = ::crc32(crc, data.get(), length);
  if (!problem && crc != entry->crc32) problem = "fails its CRC-32 check";
  if (problem) {
    UtilPrintf(kMsgWarning, "Archive '%s': member '%s' %s\n", path.c_str(), entry->name.get(),
               problem);
    return nullptr;
  }
  data[length] = 0;
  if (size) *size = length;
  return reinterpret_cast<char*>(data.release());
}

void nxZipArchive::PrintDirectory() const {
  printf(" Comp |Uncomp| File |CheckSum| File\n");
  printf(" size | size |offset| (CRC32)| name\n");
  printf("------+------+------+--------+------\n");
  for (const std::unique_ptr<nxZipEntry>& e : members)
    printf("%6ld|%6ld|%6ld|%08x|%s\n", long(e->compressedSize), long(e->uncompressedSize),
           long(e->localHeaderOffset), unsigned(e->crc32), e->name.get());
}

std::vector<std::string> nxZipArchive::MemberNames() const {
  std::vector<std::string> names;
  for (const std::unique_ptr<nxZipEntry>& e : members)
    if (e->name) names.push_back(e->name.get());
  return names;
}

// ---- Configuration files held as archive members ----

nxConfigFile::nxConfigFile(nxZipArchive* archive, const char* memberName, char commentChar)
    : nxConfigFile(commentChar) {
  size_t size = 0;
  const std::unique_ptr<char[]> data(archive && memberName ? archive->Read(memberName, &size)
                                                           : nullptr);
  if (memberName) source = memberName;
  if (data) ParseMemory(data.get(), size);
}
