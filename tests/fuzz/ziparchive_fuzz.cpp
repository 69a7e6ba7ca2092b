// Fuzz target: the zip archive reader. The bytes are an archive file: its members are read,
// one is deleted and one added, and the archive is rebuilt and opened again, where every
// member that could be read before must read the same. The same bytes are then read as the
// catalogue, and as a member file, of an archive kept in directory mode.
#include <sys/stat.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>

#include "fuzz/fuzz_support.h"
#include "util/ziparchive.h"

namespace {

// The member names the seed archives use; the fuzzer finds others through the comparisons.
const char* const kNames[] = {"a", "b", "world", "library", "nubrx.cfg", "dir/c.txt"};
const char kAdded[] = "added member";

// The members of kNames that read, with their bytes.
std::map<std::string, std::string> ReadAll(nxZipArchive& zip) {
  std::map<std::string, std::string> read;
  for (const char* name : kNames) {
    size_t listed = 0;
    const bool exists = zip.FileExists(name, &listed);
    size_t size = 0;
    char* const data = zip.Read(name, &size);
    if (data && (!exists || data[size] != 0)) {
      std::fprintf(stderr, "member '%s' read but not listed, or not 0-terminated\n", name);
      std::abort();
    }
    if (data) read[name] = std::string(data, size);
    delete[] data;
  }
  return read;
}

void Fail(const char* what, const std::string& name) {
  std::fprintf(stderr, "rebuilt archive: %s '%s'\n", what, name.c_str());
  std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (!nxfuzz::WriteScratchFile("fuzz.zip", data, size)) return 0;
  std::map<std::string, std::string> before;
  bool flushed = false;
  {
    nxZipArchive zip("fuzz.zip");
    before = ReadAll(zip);
    zip.DeleteFile("b");
    nxZipEntry* const entry = zip.NewFile("added", sizeof(kAdded));
    const bool written = zip.Write(entry, kAdded, sizeof(kAdded));
    flushed = zip.Flush();
    // An archive that takes the flush takes the new member's data too.
    if (flushed && !written) Fail("refused the data of a new member", "added");
    if (flushed) ReadAll(zip);
  }
  if (flushed) {
    nxZipArchive again("fuzz.zip");
    std::map<std::string, std::string> after = ReadAll(again);
    size_t length = 0;
    char* const added = again.Read("added", &length);
    if (!added || length != sizeof(kAdded) || memcmp(added, kAdded, length) != 0)
      Fail("lost the added member", "added");
    delete[] added;
    if (again.FileExists("b")) Fail("kept the deleted member", "b");
    before.erase("b");
    for (const auto& member : before) {
      const auto found = after.find(member.first);
      if (found == after.end()) Fail("lost the member", member.first);
      if (found->second != member.second) Fail("changed the member", member.first);
    }
  }
  nxfuzz::RemoveScratchFile("fuzz.zip");

  mkdir("fuzzdir", 0700);
  if (nxfuzz::WriteScratchFile("fuzzdir/-dir-.zip", data, size) &&
      nxfuzz::WriteScratchFile("fuzzdir/a", data, size)) {
    nxZipArchive zip("fuzzdir.zip", true, nullptr);
    ReadAll(zip);
  }
  nxfuzz::RemoveScratchFile("fuzzdir/-dir-.zip");
  nxfuzz::RemoveScratchFile("fuzzdir/a");
  return 0;
}
