/*
 * Reads whole files and archive members into strings, and picks quoted or bare names out of
 * statement text. The readers report failure by their result, and the disk reader can add the
 * system's reason. The remaining helpers answer small questions about a path or a file's first
 * bytes.
 */
#include "roomsmith/model/documentfiles.h"

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>

#include "platform/platform.h"
#include "system/system.h"
#include "util/helpers.h"
#include "util/ziparchive.h"

namespace nx_document_files {

// A folder of the name counts as existing too.
bool FileExists(const char* name) {
  return platform::StatusOf(name).kind != platform::nxFileKind::kMissing;
}

bool ReadDiskFile(const char* name, std::string& data) {
  std::string why;
  return ReadDiskFile(name, data, why);
}

bool ReadDiskFile(const char* name, std::string& data, std::string& why) {
  why.clear();
  // Cleared so that an error left by an earlier call is not reported as this one's.
  errno = 0;
  FILE* const file = SystemOpenFile(name, "rb");
  if (!file) {
    why = strerror(errno ? errno : ENOENT);
    return false;
  }
  // A failed open leaves data as it was; a failed read leaves the part read so far.
  data.clear();
  char buffer[16384];
  size_t got;
  errno = 0;
  while ((got = fread(buffer, 1, sizeof(buffer), file)) > 0) data.append(buffer, got);
  const bool ok = !ferror(file);
  // The read's own failure, before closing can change errno.
  if (!ok) why = strerror(errno ? errno : EIO);
  fclose(file);
  return ok;
}

bool ReadMember(nxZipArchive* archive, const char* name, std::string& data) {
  if (!archive || !archive->FileExists(name)) return false;
  size_t size = 0;
  const std::unique_ptr<char[]> bytes(archive->Read(name, &size));
  if (!bytes) return false;
  data.assign(bytes.get(), size);
  return true;
}

std::vector<std::string> NamedBy(const std::vector<std::string>& statements, const char* keyword,
                                 bool bare) {
  std::vector<std::string> names;
  const size_t length = strlen(keyword);
  for (const std::string& text : statements) {
    for (size_t at = 0; at + length <= text.size(); at++) {
      if (StrNCaseCmp(text.c_str() + at, keyword, length) != 0) continue;
      // Skips a keyword that ends a longer word. The '(' required next rules out longer words that
      // begin with it: TEXTURE does not match in "TEXTURES (".
      if (at > 0 && isalnum(static_cast<unsigned char>(text[at - 1]))) continue;
      size_t p = text.find_first_not_of(" \t\r\n", at + length);
      if (p == std::string::npos || text[p] != '(') continue;
      p = text.find_first_not_of(" \t\r\n", p + 1);
      if (p == std::string::npos) continue;
      const bool quoted = text[p] == '\'';
      if (!quoted && !bare) continue;
      const size_t start = quoted ? p + 1 : p;
      const size_t end = text.find_first_of(quoted ? "'" : ",) \t\r\n", start);
      // Empty names and names without an end are left out.
      if (end != std::string::npos && end > start) names.push_back(text.substr(start, end - start));
    }
  }
  return names;
}

std::string FolderOf(const char* fileName) {
  const char* const slash = strrchr(fileName, '/');
  return slash ? std::string(fileName, size_t(slash - fileName + 1)) : std::string();
}

bool IsZipFile(const char* name) {
  FILE* const file = fopen(name, "rb");
  if (!file) return false;
  unsigned char head[4] = {0, 0, 0, 0};
  const size_t got = fread(head, 1, sizeof(head), file);
  fclose(file);
  // An archive without entries starts with its end record instead, and so gives false.
  return got == 4 && head[0] == 'P' && head[1] == 'K' && head[2] == 3 && head[3] == 4;
}

}  // namespace nx_document_files
