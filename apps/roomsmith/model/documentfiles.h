// The files behind a document as opening and saving both read them: whole files from disk and
// members of archives, and the names that statements give.
#ifndef NX_ROOMSMITH_MODEL_DOCUMENTFILES_H
#define NX_ROOMSMITH_MODEL_DOCUMENTFILES_H

#include <string>
#include <vector>

class nxZipArchive;

namespace nx_document_files {

bool FileExists(const char* name);

// The whole of a file on disk; false when it cannot be read (a directory cannot), with why in
// the system's words.
bool ReadDiskFile(const char* name, std::string& data);
bool ReadDiskFile(const char* name, std::string& data, std::string& why);

// A member of the archive, whole; false when the archive lacks it or cannot read it.
bool ReadMember(nxZipArchive* archive, const char* name, std::string& data);

// The names each "KEYWORD ('name'" of the statements gives, in order: the templates that
// placements use (bare: also unquoted, as the writer names them), the textures they name.
std::vector<std::string> NamedBy(const std::vector<std::string>& statements, const char* keyword,
                                 bool bare = false);

// The folder part of a file name with its final '/' ("" for none).
std::string FolderOf(const char* fileName);

// A file that starts as a zip archive does, with a local header.
bool IsZipFile(const char* name);

// Appends the entry unless the list holds it already.
template <typename T>
void AddOnce(std::vector<T>& list, const T& entry) {
  for (const T& e : list)
    if (e == entry) return;
  list.push_back(entry);
}

}  // namespace nx_document_files

#endif
