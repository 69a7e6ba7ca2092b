// Configuration text of sections and keys, kept in memory with its comments.
#ifndef NX_UTIL_CFGFILE_H
#define NX_UTIL_CFGFILE_H

#include <cstddef>
#include <memory>
#include <set>
#include <string>
#include <vector>

class nxZipArchive;
struct nxConfigNode;

// Called with every key of a section; true stops the walk.
typedef bool (*nxConfigDataFunc)(void* user, const char* key, size_t length, const char* value);
// Called with every section name; true stops the walk.
typedef bool (*nxConfigSectionFunc)(void* user, const char* section);
// Called with every comment line; text is null for a blank line. True stops the walk.
typedef bool (*nxConfigCommentFunc)(void* user, const char* text);

// The text:
//   ; comment            comments and blank lines belong to the section or key after them
//   [Section]
//   KEY = value
//   RAW =                a value that plain text cannot carry follows as base64 lines
//   AAECAwQ=
//   ;/RAW                and ends with this marker line
// Names compare case-sensitively. The whole text is written back by Save, and only when
// something changed since it was read or last saved.
class nxConfigFile {
 public:
  // Empty and marked changed, so that Save creates the file.
  explicit nxConfigFile(char commentChar);
  // Reads the file; a file that cannot be read gives an empty configuration marked changed. What
  // is no regular file, or is larger than a configuration can be, is refused with a message and
  // never read, and Save does not replace it.
  nxConfigFile(const char* fileName, char commentChar);
  // Parses a text held in memory (a null text gives an empty configuration marked changed).
  nxConfigFile(const void* data, size_t length, char commentChar);
  // Parses a member of an archive; empty and marked changed when there is no archive or no
  // such member. Defined with the archive code.
  nxConfigFile(nxZipArchive* archive, const char* memberName, char commentChar);
  // Never saves.
  virtual ~nxConfigFile();

  // A line the parser cannot use (line numbers from 1, offset of its first non-blank
  // character). True stops the parse; the base ignores the line.
  virtual bool ParseError(int lineNumber, const char* line, int offset);

  // The value (length bytes followed by a 0 byte, owned by the configuration) and its length;
  // false with null and 0 when the section or key is missing. A key read with an empty value
  // has a null value. A null section means the top level, which holds no keys.
  bool GetData(const char* section, const char* key, const char** data, size_t* length) const;
  // The value, or the default when the key is missing or has no value.
  const char* GetStr(const char* section, const char* key, const char* defaultText) const;
  // The value read as a whole decimal number in the range of an int, or as a finite decimal
  // number, blanks around it allowed. The default when the key is missing or has no value, and
  // also, with a warning that names the key, the value and the file (once for each value), when
  // the value is anything else ("0x10", "1e3" or "16x" for a whole number, "nan" or "inf").
  int GetInt(const char* section, const char* key, int defaultValue) const;
  float GetFloat(const char* section, const char* key, float defaultValue) const;
  // "yes", "true" and "on" in any letter case are true, any other value false.
  bool GetYesNo(const char* section, const char* key, bool defaultValue) const;
  // True the first time a value of the key is to be named as refused for the kind of value it
  // is not, false for every later time: a value that several readers refuse is named once.
  bool FirstRefusal(const char* section, const char* key, const char* kind) const;
  // True for a null section.
  bool SectionExists(const char* section) const;
  bool KeyExists(const char* section, const char* key) const;

  // Each walks in text order and returns false when the section (or node) is missing.
  bool EnumData(const char* section, nxConfigDataFunc function, void* user) const;
  // Sections of the parent; null walks the top level.
  bool EnumSections(const char* parent, nxConfigSectionFunc function, void* user) const;
  // Comments in front of the key, or of the section for a null key; false also when there
  // are none.
  bool EnumComments(const char* section, const char* key, nxConfigCommentFunc function,
                    void* user) const;

  // Sets a copy of the data (plus a 0 byte), creating the section and the key as needed; an
  // existing key keeps its place and comments. Null data deletes the key with its comments.
  bool SetData(const char* section, const char* key, const void* data, size_t length);
  bool SetStr(const char* section, const char* key, const char* text);
  bool DeleteKey(const char* section, const char* key);
  // Adds a comment line (without the comment character; null for a blank line) in front of
  // the key, or of the section for a null key. False when that node is missing.
  bool SetComment(const char* section, const char* key, const char* text);

  // Writes the whole text when it changed, through a temporary file in the same directory that
  // replaces the old file only when complete. True also when nothing had changed; on failure
  // the old file stays as it was and the configuration stays marked changed.
  [[nodiscard]] bool Save(const char* fileName);
  // Why the last Save failed ("No space left on device"); empty after one that did not.
  const std::string& SaveFailure() const { return saveFailure; }

  bool IsChanged() const { return changed; }
  char CommentChar() const { return commentChar; }

 protected:
  // Replace the contents by the parsed text; a subclass calls them from its own constructor so
  // that its ParseError is the one called. ParseFile is false, the configuration empty, when
  // the file cannot be opened, is refused, or a read fails part way.
  [[nodiscard]] bool ParseFile(const char* fileName);
  void ParseMemory(const void* data, size_t length);

 private:
  nxConfigFile(const nxConfigFile&) = delete;
  nxConfigFile& operator=(const nxConfigFile&) = delete;

  void Clear();
  void SayNotANumber(const char* section, const char* key, const char* text, const char* kind,
                     const std::string& used) const;

  std::vector<std::unique_ptr<nxConfigNode>> top;  // sections and the comments after the last
  std::string refused;  // the file that ParseFile last refused to read, "" when none
  std::string source;   // the file or archive member read, for messages; "" for a text
  std::string saveFailure;
  // The values already named as refused, each named once however often it is read.
  mutable std::set<std::string> namedNumbers;
  char commentChar;
  bool changed;
};

#endif
