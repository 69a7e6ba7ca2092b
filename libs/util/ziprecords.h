// Inside the zip archive's own code only: the record layouts, the constants and the file helpers
// that reading an archive (ziparchive.cpp) and queueing and flushing its changes (zipflush.cpp)
// share, so that each record is still laid out once.
#ifndef NX_UTIL_ZIPRECORDS_H
#define NX_UTIL_ZIPRECORDS_H

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>
#include <unordered_map>
#include <unordered_set>

#include "platform/platform.h"
#include "util/byteorder.h"
#include "util/ziparchive.h"

namespace nx_zip {

// Record sizes without the variable parts (name, extra field, comment).
constexpr size_t kLocalSize = 30;
constexpr size_t kCentralSize = 46;
constexpr size_t kEndSize = 22;
constexpr uint32_t kLocalSig = 0x04034b50;    // "PK" 3 4
constexpr uint32_t kCentralSig = 0x02014b50;  // "PK" 1 2
constexpr uint32_t kEndSig = 0x06054b50;      // "PK" 5 6
constexpr size_t kMaxName = 1024;
constexpr uint16_t kFlagDescriptor = 0x0008;  // sizes and CRC follow the data, not in the header
constexpr const char* kCatalogue = "-dir-.zip";

inline uint16_t Get16(const uint8_t* p) {
  uint16_t v;
  memcpy(&v, p, 2);
  return uint16_t(LittleEndianUShort(v));
}
inline uint32_t Get32(const uint8_t* p) {
  int32_t v;
  memcpy(&v, p, 4);
  return uint32_t(LittleEndianLong(v));
}
inline void Get(const uint8_t* p, uint16_t* v) { *v = Get16(p); }
inline void Get(const uint8_t* p, uint32_t* v) { *v = Get32(p); }
inline void Put(uint8_t* p, uint16_t v) {
  const uint16_t stored = uint16_t(LittleEndianUShort(v));
  memcpy(p, &stored, 2);
}
inline void Put(uint8_t* p, uint32_t v) {
  const int32_t stored = LittleEndianLong(int32_t(v));
  memcpy(p, &stored, 4);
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

inline bool ParseLocal(const uint8_t* b, LocalHeader* h) {
  if (Get32(b) != kLocalSig) return false;
  LocalFields<LocalHeader>([&](size_t at, auto field) { Get(b + at, &(h->*field)); });
  return true;
}

inline void PutLocal(uint8_t* b, const nxZipEntry& e) {
  Put(b, kLocalSig);
  LocalFields<nxZipEntry>([&](size_t at, auto field) { Put(b + at, e.*field); });
}

// The local header's values that the entry takes; its name and extra field lengths are the
// entry's own.
inline void TakeLocal(const LocalHeader& h, nxZipEntry* e) {
  e->versionNeeded = h.versionNeeded;
  e->flags = h.flags;
  e->method = h.method;
  e->time = h.time;
  e->date = h.date;
  e->crc32 = h.crc32;
  e->compressedSize = h.compressedSize;
  e->uncompressedSize = h.uncompressedSize;
}

inline bool ParseCentral(const uint8_t* b, nxZipEntry* e) {
  if (Get32(b) != kCentralSig) return false;
  CentralFields([&](size_t at, auto field) { Get(b + at, &(e->*field)); });
  return true;
}

// Central headers are written without extra field.
inline void PutCentral(uint8_t* b, const nxZipEntry& e) {
  Put(b, kCentralSig);
  CentralFields([&](size_t at, auto field) {
    if (at == kCentralExtraLength) Put(b + at, uint16_t(0));
    else Put(b + at, e.*field);
  });
}

inline void CopyHeader(const nxZipEntry& from, nxZipEntry* to) {
  CentralFields([&](size_t, auto field) { to->*field = from.*field; });
}

inline void ParseEnd(const uint8_t* b, EndRecord* r) {
  EndFields([&](size_t at, auto field) { Get(b + at, &(r->*field)); });
}

inline void PutEnd(uint8_t* b, const EndRecord& r) {
  Put(b, kEndSig);
  EndFields([&](size_t at, auto field) { Put(b + at, r.*field); });
}

// ---- Files ----

inline bool ReadAt(FILE* f, long offset, void* data, size_t length) {
  return fseek(f, offset, SEEK_SET) == 0 && fread(data, 1, length, f) == length;
}

inline long SizeOf(FILE* f) {
  const platform::nxFileStatus status = platform::StatusOf(f);
  return status.kind == platform::nxFileKind::kMissing ? -1 : long(status.size);
}

inline bool IsRegularFile(const std::string& path) { return platform::IsFile(path.c_str()); }

inline void DosTime(time_t when, uint16_t* dosTime, uint16_t* dosDate) {
  const std::tm t = platform::LocalTime(int64_t(when));
  const int year = std::max(t.tm_year + 1900, 1980);
  *dosTime = uint16_t((t.tm_hour << 11) | (t.tm_min << 5) | (t.tm_sec / 2));
  *dosDate = uint16_t(((year - 1980) << 9) | ((t.tm_mon + 1) << 5) | t.tm_mday);
}

}  // namespace nx_zip

// Name lookups of the member list and the queue, so that archives of thousands of members
// (the lightmap cache) are updated without walking the lists for every call.
struct nxZipNames {
  std::unordered_map<std::string, nxZipEntry*> members;
  std::unordered_set<std::string> queued;   // names of queued new members
  std::unordered_set<std::string> deleted;  // names with a queued deletion marker
};

#endif
