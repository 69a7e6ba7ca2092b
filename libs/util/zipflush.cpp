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

std::unique_ptr<nxZipEntry> NewMarker(const char* name) {
  auto marker = std::make_unique<nxZipEntry>();
  marker->name.reset(StrNew(name));
  marker->nameLength = uint16_t(strlen(name));
  marker->method = kZipDeleted;
  return marker;
}

}  // namespace

nxZipEntry* nxZipArchive::Enqueue(std::unique_ptr<nxZipEntry> entry) {
  if (entry->method == kZipDeleted) names->deleted.insert(entry->name.get());
  else names->queued.insert(entry->name.get());
  pending.push_back(std::move(entry));
  return pending.back().get();
}

nxZipEntry* nxZipArchive::NewFile(const char* name, size_t size, bool compress) {
  if (!name || !*name || strlen(name) > kMaxName || name[strlen(name) - 1] == '/') {
    UtilPrintf(kMsgWarning, "Archive '%s': invalid member name '%.100s'\n", path.c_str(),
               name ? name : "(null)");
    return nullptr;
  }
  if (size > 0xFFFFFFFFu) {
    UtilPrintf(kMsgWarning, "Archive '%s': member '%s' is too large\n", path.c_str(), name);
    return nullptr;
  }
  if (!AcceptName(name)) return nullptr;

  if (names->queued.count(name) || FindMember(name)) Enqueue(NewMarker(name));

  auto entry = std::make_unique<nxZipEntry>();
  entry->name.reset(StrNew(name));
  entry->nameLength = uint16_t(strlen(name));
  entry->versionMadeBy = 22 | (6 << 8);
  entry->versionNeeded = 20;
  entry->method = compress ? kZipDeflated : kZipStored;
  DosTime(::time(nullptr), &entry->time, &entry->date);
  entry->uncompressedSize = uint32_t(size);
  return Enqueue(std::move(entry));
}

bool nxZipArchive::Write(nxZipEntry* entry, const void* data, size_t length) {
  if (!entry || entry->method == kZipDeleted || (length && !data)) return false;
  // Only a queued member takes data; an entry that Flush has stored does not come back.
  if (FindMember(entry->name.get()) == entry) return false;
  if (uint64_t(entry->writePos) + length > entry->uncompressedSize) {
    UtilPrintf(kMsgWarning, "Archive '%s': writing past the declared size of member '%s'\n",
               path.c_str(), entry->name.get());
    return false;
  }
  if (!entry->buffer) {
    entry->buffer.reset(new (std::nothrow)
                            uint8_t[std::max<uint32_t>(entry->uncompressedSize, 1)]());
    if (!entry->buffer) {
      UtilPrintf(kMsgWarning, "Archive '%s': no memory for member '%s'\n", path.c_str(),
                 entry->name.get());
      return false;
    }
  }
  if (length) memcpy(entry->buffer.get() + entry->writePos, data, length);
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

using Entries = std::vector<std::unique_ptr<nxZipEntry>>;

// The members after the queued changes: survivors in their order, then new members in the
// order they were queued; a deletion marker removes every earlier member of its name.
Plan PlanMembers(const Entries& members, const Entries& pending) {
  std::vector<nxZipEntry*> all;
  std::vector<bool> isNew;
  std::unordered_map<std::string, std::vector<size_t>> byName;
  for (const std::unique_ptr<nxZipEntry>& e : members) {
    byName[e->name.get()].push_back(all.size());
    all.push_back(e.get());
    isNew.push_back(false);
  }
  for (const std::unique_ptr<nxZipEntry>& p : pending)
    if (p->method == kZipDeleted) {
      std::vector<size_t>& same = byName[p->name.get()];
      for (const size_t i : same) all[i] = nullptr;
      same.clear();
    } else {
      byName[p->name.get()].push_back(all.size());
      all.push_back(p.get());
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
  const uint8_t* data = e->buffer.get();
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
  return out->Write(header, kLocalSize) && out->Write(e->name.get(), w.nameLength) &&
         out->Write(data, w.compressedSize);
}

// False when the output failed or, with why set, when the catalogue cannot hold the members.
bool WriteCatalogue(nxAtomicFile* out, const Plan& plan, uint16_t commentLength,
                    const uint8_t* comment, std::string* why) {
  if (plan.size() > 0xFFFF) {
    UtilPrintf(kMsgWarning, "Too many members for one archive\n");
    *why = "it has more members than one archive holds";
    return false;
  }
  const long start = out->Tell();
  for (const auto& m : plan) {
    uint8_t header[kCentralSize];
    PutCentral(header, m->written);
    const nxZipEntry& e = *m->entry;
    if (!out->Write(header, kCentralSize) || !out->Write(e.name.get(), m->written.nameLength) ||
        !out->Write(e.comment.get(), e.comment ? m->written.commentLength : 0))
      return false;
  }
  const long end = out->Tell();
  if (start < 0 || end < 0 || end > long(0xFFFFFFFFu)) {
    UtilPrintf(kMsgWarning, "Archive too large\n");
    *why = "it is larger than an archive can be";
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
void ApplyPlan(const Plan& plan, Entries& members, Entries& pending) {
  std::unordered_map<nxZipEntry*, std::unique_ptr<nxZipEntry>> held;
  for (Entries* list : {&members, &pending})
    for (std::unique_ptr<nxZipEntry>& e : *list) held.emplace(e.get(), std::move(e));
  members.clear();
  pending.clear();
  for (const auto& m : plan) {
    std::unique_ptr<nxZipEntry>& e = held[m->entry];
    e->buffer.reset();
    e->writePos = e->writeEnd = 0;
    members.push_back(std::move(e));
  }
}

}  // namespace

bool nxZipArchive::Flush() {
  flushFailure.clear();
  if (pending.empty()) return true;
  if (!refusal.empty()) {
    UtilPrintf(kMsgWarning, "Archive '%s' %s; not written\n", path.c_str(), refusal.c_str());
    return FlushFailed("it " + refusal);
  }
  return dirMode ? FlushDirectory() : FlushArchive();
}

bool nxZipArchive::FlushFailed(const std::string& why) {
  flushFailure = why;
  return false;
}

bool nxZipArchive::OutputFailed(const nxAtomicFile& out) {
  if (!out.Error()) return FlushFailed(strerror(EIO));
  UtilPrintf(kMsgWarning, "Cannot write '%s': %s\n", out.Target().c_str(), out.Reason().c_str());
  return FlushFailed(out.Reason());
}

bool nxZipArchive::FlushArchive() {
  const Plan plan = PlanMembers(members, pending);

  nxAtomicFile out;
  if (!out.Open(path.c_str())) return OutputFailed(out);

  std::vector<uint8_t> block(kCopyBlock);
  for (const auto& m : plan) {
    const long offset = out.Tell();
    if (offset < 0 || offset > long(0xFFFFFFFFu)) {
      UtilPrintf(kMsgWarning, "Archive '%s' too large\n", path.c_str());
      return FlushFailed("it is larger than an archive can be");
    }
    if (m->isNew) {
      if (!WriteNewMember(&out, m.get(), uint32_t(offset))) return OutputFailed(out);
      continue;
    }

    // A surviving member: a fresh local header, then its compressed data copied unchanged.
    nxZipEntry* const e = m->entry;
    uint8_t header[kLocalSize];
    LocalHeader h;
    if (!file || !ReadAt(file.get(), long(e->localHeaderOffset), header, kLocalSize) ||
        !ParseLocal(header, &h) ||
        (!(h.flags & kFlagDescriptor) && h.compressedSize != e->compressedSize)) {
      UtilPrintf(kMsgWarning, "Archive '%s': member '%s' is damaged; archive not updated\n",
                 path.c_str(), e->name.get());
      return FlushFailed(std::string("its member '") + e->name.get() + "' is damaged");
    }
    long source = long(e->localHeaderOffset) + long(kLocalSize) + h.nameLength + h.extraLength;
    if (source + long(e->compressedSize) > fileSize) {
      UtilPrintf(kMsgWarning, "Archive '%s': member '%s' is damaged; archive not updated\n",
                 path.c_str(), e->name.get());
      return FlushFailed(std::string("its member '") + e->name.get() + "' is damaged");
    }
    CopyHeader(*e, &m->written);
    m->written.flags &= uint16_t(~kFlagDescriptor);  // the sizes are in the header now
    m->written.localHeaderOffset = uint32_t(offset);
    m->written.extraLength = e->extra ? e->extraLength : 0;
    PutLocal(header, m->written);
    if (!out.Write(header, kLocalSize) || !out.Write(e->name.get(), e->nameLength) ||
        !out.Write(e->extra.get(), m->written.extraLength))
      return OutputFailed(out);
    for (uint32_t left = e->compressedSize; left > 0;) {
      const size_t chunk = std::min<size_t>(left, block.size());
      if (!ReadAt(file.get(), source, block.data(), chunk)) {
        UtilPrintf(kMsgWarning, "Archive '%s': cannot copy member '%s'\n", path.c_str(),
                   e->name.get());
        return FlushFailed(std::string("its member '") + e->name.get() + "' cannot be read");
      }
      if (!out.Write(block.data(), chunk)) return OutputFailed(out);
      source += long(chunk);
      left -= uint32_t(chunk);
    }
  }
  std::string why;
  if (!WriteCatalogue(&out, plan, commentLength, comment.get(), &why))
    return why.empty() ? OutputFailed(out) : FlushFailed(why);
  if (!out.Commit()) return OutputFailed(out);

  ReopenArchive();
  problem.clear();  // the file is the one just written whole
  for (const auto& m : plan) CopyHeader(m->written, m->entry);
  ApplyPlan(plan, members, pending);
  ForgetQueue();
  return true;
}

// Directory mode cannot replace everything in one rename, so the order keeps what is on the disk
// readable at every step: new member files first (each replaces an old one only once complete),
// then the files of deleted members, then the catalogue. A failure at any step leaves the queue
// for another try and loses no member that was not queued for deletion.
bool nxZipArchive::FlushDirectory() {
  const Plan plan = PlanMembers(members, pending);

  if (!MakeDirectories(memberDir)) {
    const std::string why = strerror(errno);
    UtilPrintf(kMsgWarning, "Cannot create member directory '%s': %s\n", memberDir.c_str(),
               why.c_str());
    return FlushFailed(why);
  }
  std::unordered_set<std::string> kept;
  for (const auto& m : plan) {
    kept.insert(m->entry->name.get());
    if (!m->isNew) {
      CopyHeader(*m->entry, &m->written);
      continue;
    }
    const std::string disk = memberDir + m->entry->name.get();
    if (!MakeDirectories(disk)) {
      const std::string why = strerror(errno);
      UtilPrintf(kMsgWarning, "Cannot create the directory of member file '%s': %s\n", disk.c_str(),
                 why.c_str());
      return FlushFailed(why);
    }
    nxAtomicFile out;
    if (!out.Open(disk.c_str()) || !WriteNewMember(&out, m.get(), 0) || !out.Commit())
      return OutputFailed(out);
  }
  // A member deleted and queued again has just had its file replaced.
  for (const std::unique_ptr<nxZipEntry>& p : pending)
    if (p->method == kZipDeleted && !kept.count(p->name.get())) {
      const std::string disk = memberDir + p->name.get();
      if (!platform::RemoveFile(disk.c_str()) && errno != ENOENT) {
        const std::string why = strerror(errno);
        UtilPrintf(kMsgWarning, "Cannot remove '%s': %s\n", disk.c_str(), why.c_str());
        return FlushFailed(why);
      }
    }

  nxAtomicFile catalogue;
  const std::string cataloguePath = memberDir + kCatalogue;
  std::string why;
  if (!catalogue.Open(cataloguePath.c_str())) return OutputFailed(catalogue);
  if (!WriteCatalogue(&catalogue, plan, commentLength, comment.get(), &why))
    return why.empty() ? OutputFailed(catalogue) : FlushFailed(why);
  if (!catalogue.Commit()) return OutputFailed(catalogue);

  for (const auto& m : plan) {
    CopyHeader(m->written, m->entry);
    if (m->isNew) {
      const std::string disk = memberDir + m->entry->name.get();
      m->entry->diskPath.reset(IsRegularFile(disk) ? StrNew(disk.c_str()) : nullptr);
    }
  }
  ApplyPlan(plan, members, pending);
  ForgetQueue();
  return true;
}

void nxZipArchive::ForgetQueue() {
  names->queued.clear();
  names->deleted.clear();
  IndexMembers();
}

void nxZipArchive::ReopenArchive() {
  file.reset(fopen(path.c_str(), "rb"));
  fileSize = file ? SizeOf(file.get()) : 0;
  if (!file)
    UtilPrintf(kMsgWarning, "Cannot reopen archive '%s': %s\n", path.c_str(), strerror(errno));
}
