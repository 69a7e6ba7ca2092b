// Changing a zip archive: members queued as new, replaced or deleted, and the flush that
// rebuilds the archive (or, in directory mode, the member files and the catalogue) from them.
#include "util/ziparchive.h"

#include "util/atomicfile.h"
#include "util/helpers.h"
#include "util/message.h"
#include "util/ziprecords.h"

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

using namespace nx_zip;

namespace {

constexpr size_t kCopyBlock = 16384;

// Creates every missing directory of a path that ends in "/" (or of the part before its last "/").
bool MakeDirectories(const std::string& path) {
  for (size_t i = 1; i < path.size(); i++) {
    if (path[i] != '/') continue;
    const std::string dir = path.substr(0, i);
    if (!platform::MakeFolder(dir.c_str())) return false;
  }
  return true;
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

}  // namespace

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
