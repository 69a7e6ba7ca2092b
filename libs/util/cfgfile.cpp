#include "util/cfgfile.h"

#include "platform/inputfile.h"
#include "platform/platform.h"
#include "util/atomicfile.h"
#include "util/helpers.h"
#include "util/message.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

// One line's worth of the text: a section, a key or a comment.
struct nxConfigNode {
  explicit nxConfigNode(int kind) : kind(kind) {}
  nxConfigNode(const nxConfigNode&) = delete;
  nxConfigNode& operator=(const nxConfigNode&) = delete;

  int kind;
  // Comment nodes in front of a section or key.
  std::vector<std::unique_ptr<nxConfigNode>> comments;
  // Section or key name, or comment text (null for a blank line).
  std::unique_ptr<char[]> name;
  // A section's keys.
  std::vector<std::unique_ptr<nxConfigNode>> keys;
  // A key's value: length bytes and a 0 byte, or null for a key without value.
  size_t length = 0;
  std::unique_ptr<char[]> value;
};

namespace {

enum { kSection = 1, kKey = 2, kComment = 3 };

const char kBase64[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
// Characters per base64 line.
const size_t kBase64Line = 76;

using nxConfigNodeList = std::vector<std::unique_ptr<nxConfigNode>>;

std::unique_ptr<nxConfigNode> NewComment(const char* text) {
  auto node = std::make_unique<nxConfigNode>(kComment);
  node->name.reset(StrNew(text));
  return node;
}

std::unique_ptr<nxConfigNode> NewSection(const char* name) {
  auto node = std::make_unique<nxConfigNode>(kSection);
  node->name.reset(StrNew(name));
  return node;
}

// The node of the kind and name, or null.
nxConfigNode* FindNode(const nxConfigNodeList* list, int kind, const char* name) {
  if (!list || !name) return nullptr;
  for (const std::unique_ptr<nxConfigNode>& node : *list)
    if (node->kind == kind && node->name && std::strcmp(node->name.get(), name) == 0)
      return node.get();
  return nullptr;
}

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

// Bytes that line reading cuts from the end of a line.
bool IsLineJunk(char c) {
  const unsigned char u = static_cast<unsigned char>(c);
  return u < 32 || u >= 128;
}

int Base64Value(char c) {
  if (c >= 'A' && c <= 'Z') return c - 'A';
  if (c >= 'a' && c <= 'z') return c - 'a' + 26;
  if (c >= '0' && c <= '9') return c - '0' + 52;
  if (c == '+') return 62;
  if (c == '/') return 63;
  return -1;
}

// Values that a plain "KEY = value" line carries unchanged through a read.
bool IsPlainValue(const char* value, size_t length) {
  if (!value || length == 0) return false;
  const unsigned char first = static_cast<unsigned char>(value[0]);
  const unsigned char last = static_cast<unsigned char>(value[length - 1]);
  if (first <= 32 || last <= 32) return false;
  for (size_t i = 0; i < length; i++) {
    const unsigned char c = static_cast<unsigned char>(value[i]);
    if (c < 32 || c >= 128) return false;
  }
  return true;
}

void AppendComment(std::string& out, const nxConfigNode* comment, char commentChar) {
  if (comment->name) {
    out += commentChar;
    out += comment->name.get();
  }
  out += '\n';
}

void AppendComments(std::string& out, const nxConfigNodeList& comments, char commentChar) {
  for (const std::unique_ptr<nxConfigNode>& comment : comments)
    AppendComment(out, comment.get(), commentChar);
}

void AppendKey(std::string& out, const nxConfigNode* key, char commentChar) {
  AppendComments(out, key->comments, commentChar);
  out += key->name.get();
  out += " = ";
  if (IsPlainValue(key->value.get(), key->length)) {
    out.append(key->value.get(), key->length);
    out += '\n';
    return;
  }

  std::string encoded;
  unsigned accumulator = 0;
  int bits = 0;
  for (size_t i = 0; i < key->length; i++) {
    accumulator = (accumulator << 8) | static_cast<unsigned char>(key->value[i]);
    bits += 8;
    while (bits >= 6) {
      bits -= 6;
      encoded += kBase64[(accumulator >> bits) & 63];
    }
    accumulator &= (1u << bits) - 1;
  }
  if (bits > 0) encoded += kBase64[(accumulator << (6 - bits)) & 63];
  encoded.append((4 - encoded.size() % 4) % 4, '=');
  for (size_t at = 0; at < encoded.size(); at += kBase64Line) {
    out += '\n';
    out.append(encoded, at, kBase64Line);
  }
  out += '\n';
  out += commentChar;
  out += '/';
  out += key->name.get();
  out += '\n';
}

// A section or key name from text[from, to): cut at its first 0 byte (names are C strings), then
// without the blanks and tabs around it. Trimmed before the cut, "[Video \0x]" would keep the
// blank as "Video ", which Save writes as "[Video ]" and the next read takes as "Video".
std::string NameFrom(const std::string& text, size_t from, size_t to) {
  const size_t zero = text.find('\0', from);
  if (zero < to) to = zero;
  while (from < to && IsBlank(text[from])) from++;
  while (to > from && IsBlank(text[to - 1])) to--;
  return text.substr(from, to - from);
}

// The state of one parse, fed one line at a time.
class nxConfigParser {
 public:
  nxConfigParser(nxConfigFile& owner, nxConfigNodeList& top, char commentChar)
      : owner(owner), top(top), commentChar(commentChar) {}
  ~nxConfigParser() {
    // Comments after the last section stay at the top level, after the sections.
    for (std::unique_ptr<nxConfigNode>& comment : pending) top.push_back(std::move(comment));
  }

  // False when the parse is to stop.
  bool Line(std::string line);

 private:
  bool Base64Line(const std::string& text);
  nxConfigNode* LastKey() const {
    return section && !section->keys.empty() ? section->keys.back().get() : nullptr;
  }

  nxConfigFile& owner;
  nxConfigNodeList& top;
  const char commentChar;
  int lineNumber = 0;
  nxConfigNode* section = nullptr;  // the last section read, held by top
  nxConfigNodeList pending;         // comments that wait for the section or key after them
  bool base64 = false;
  // The last handled line was a key line with an empty value (base64 lines do not count).
  bool afterEmptyKey = false;
  unsigned carry = 0;
  int carryBits = 0;
};

bool nxConfigParser::Base64Line(const std::string& text) {
  size_t end = text.size();
  while (end > 0 && text[end - 1] == '=') end--;
  const bool ends = end < text.size();
  for (size_t i = 0; i < end; i++)
    if (Base64Value(text[i]) < 0) return false;

  nxConfigNode* const key = LastKey();
  if (key) {
    std::string bytes;
    for (size_t i = 0; i < end; i++) {
      carry = (carry << 6) | static_cast<unsigned>(Base64Value(text[i]));
      carryBits += 6;
      if (carryBits >= 8) {
        carryBits -= 8;
        bytes += static_cast<char>((carry >> carryBits) & 0xFF);
      }
      carry &= (1u << carryBits) - 1;
    }
    if (!bytes.empty()) {
      std::unique_ptr<char[]> grown(new char[key->length + bytes.size() + 1]);
      if (key->value) std::memcpy(grown.get(), key->value.get(), key->length);
      std::memcpy(grown.get() + key->length, bytes.data(), bytes.size());
      key->length += bytes.size();
      grown[key->length] = 0;
      key->value = std::move(grown);
    }
  }
  if (ends) base64 = false;
  return true;
}

bool nxConfigParser::Line(std::string line) {
  lineNumber++;
  while (!line.empty() && IsLineJunk(line.back())) line.pop_back();
  size_t offset = 0;
  while (offset < line.size() && IsBlank(line[offset])) offset++;
  const std::string text = line.substr(offset);

  if (base64 && Base64Line(text)) return true;

  const bool wasAfterEmptyKey = afterEmptyKey;
  afterEmptyKey = false;

  if (text.empty() || text[0] == commentChar) {
    const nxConfigNode* const key = LastKey();
    if (wasAfterEmptyKey && key && text == std::string(1, commentChar) + "/" + key->name.get()) {
      // The end marker of a raw value.
      base64 = false;
      return true;
    }
    pending.push_back(NewComment(text.empty() ? nullptr : text.c_str() + 1));
    return true;
  }

  if (text[0] == '[') {
    const size_t close = text.find(']');
    if (close != std::string::npos) {
      std::unique_ptr<nxConfigNode> node = NewSection(NameFrom(text, 1, close).c_str());
      node->comments.swap(pending);
      section = node.get();
      top.push_back(std::move(node));
      base64 = false;
      return true;
    }
  } else {
    const size_t equals = text.find('=');
    if (equals != std::string::npos && section) {
      size_t from = equals + 1, to = text.size();
      while (from < to && IsBlank(text[from])) from++;
      while (to > from && IsBlank(text[to - 1])) to--;
      auto node = std::make_unique<nxConfigNode>(kKey);
      node->name.reset(StrNew(NameFrom(text, 0, equals).c_str()));
      node->comments.swap(pending);
      if (from < to) {
        node->length = to - from;
        node->value.reset(StrNew(text.data() + from, node->length));
        base64 = false;
      } else {
        base64 = true;
        afterEmptyKey = true;
        carry = 0;
        carryBits = 0;
      }
      section->keys.push_back(std::move(node));
      return true;
    }
  }

  return !owner.ParseError(lineNumber, line.c_str(), static_cast<int>(offset));
}

}  // namespace

nxConfigFile::nxConfigFile(char commentChar) : commentChar(commentChar), changed(true) {}

nxConfigFile::nxConfigFile(const char* fileName, char commentChar)
    : commentChar(commentChar), changed(true) {
  // A file that cannot be read gives the empty configuration this constructor promises; what
  // was refused has been reported.
  (void)ParseFile(fileName);
}

nxConfigFile::nxConfigFile(const void* data, size_t length, char commentChar)
    : commentChar(commentChar), changed(true) {
  if (data) ParseMemory(data, length);
}

nxConfigFile::~nxConfigFile() = default;

bool nxConfigFile::ParseError(int, const char*, int) { return false; }

void nxConfigFile::Clear() { top.clear(); }

bool nxConfigFile::ParseFile(const char* fileName) {
  source = fileName ? fileName : "";
  // A pipe would keep the read waiting for a writer and a device would be read without end: only
  // a regular file that fits in memory is read, and anything else is no configuration.
  std::string refusal;
  FILE* const file = fileName
                         ? platform::OpenInputFile(fileName, platform::kMaxWholeFileBytes, &refusal)
                         : nullptr;
  refused = refusal.empty() ? std::string() : fileName;
  if (!refusal.empty()) {
    const int error = errno;
    UtilPrintf(kMsgWarning, "Configuration file '%s' %s; not read\n", fileName, refusal.c_str());
    errno = error;
  }
  if (!file) {
    Clear();
    changed = true;
    return false;
  }
  std::string text;
  char buffer[8192];
  size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, file)) > 0) text.append(buffer, n);
  // A read that fails part way (a folder, an I/O error) is no text: half a file parsed and later
  // saved would lose the rest.
  const bool failed = std::ferror(file) != 0;
  std::fclose(file);
  if (failed) {
    Clear();
    changed = true;
    return false;
  }
  ParseMemory(text.data(), text.size());
  return true;
}

void nxConfigFile::ParseMemory(const void* data, size_t length) {
  Clear();
  changed = false;
  const char* const bytes = static_cast<const char*>(data);
  nxConfigParser parser(*this, top, commentChar);
  size_t start = 0;
  while (start < length) {
    const void* const found = std::memchr(bytes + start, '\n', length - start);
    const size_t end =
        found ? static_cast<size_t>(static_cast<const char*>(found) - bytes) : length;
    if (!parser.Line(std::string(bytes + start, end - start))) break;
    start = end + 1;
  }
}

namespace {

const nxConfigNodeList* KeysOf(const nxConfigNodeList& top, const char* section) {
  if (!section) return &top;
  const nxConfigNode* const node = FindNode(&top, kSection, section);
  return node ? &node->keys : nullptr;
}

nxConfigNode* FindKeyNode(const nxConfigNodeList& top, const char* section, const char* key) {
  return FindNode(KeysOf(top, section), kKey, key);
}

// The node whose comments stand in front of the key, or of the section for a null key.
nxConfigNode* FindCommented(const nxConfigNodeList& top, const char* section, const char* key) {
  return key ? FindKeyNode(top, section, key) : FindNode(&top, kSection, section);
}

}  // namespace

bool nxConfigFile::GetData(const char* section, const char* key, const char** data,
                           size_t* length) const {
  const nxConfigNode* const node = FindKeyNode(top, section, key);
  if (data) *data = node ? node->value.get() : nullptr;
  if (length) *length = node ? node->length : 0;
  return node != nullptr;
}

const char* nxConfigFile::GetStr(const char* section, const char* key,
                                 const char* defaultText) const {
  const nxConfigNode* const node = FindKeyNode(top, section, key);
  return node && node->value ? node->value.get() : defaultText;
}

int nxConfigFile::GetInt(const char* section, const char* key, int defaultValue) const {
  const char* const text = GetStr(section, key, nullptr);
  if (!text) return defaultValue;
  int64_t value = 0;
  if (ReadWholeNumber(text, value) && value >= INT_MIN && value <= INT_MAX)
    return static_cast<int>(value);
  SayNotANumber(section, key, text, "a whole number", std::to_string(defaultValue));
  return defaultValue;
}

float nxConfigFile::GetFloat(const char* section, const char* key, float defaultValue) const {
  const char* const text = GetStr(section, key, nullptr);
  if (!text) return defaultValue;
  float value = 0;
  if (ReadDecimalNumber(text, value)) return value;
  char shown[32];
  std::snprintf(shown, sizeof shown, "%g", double(defaultValue));
  SayNotANumber(section, key, text, "a finite decimal number", shown);
  return defaultValue;
}

void nxConfigFile::SayNotANumber(const char* section, const char* key, const char* text,
                                 const char* kind, const std::string& used) const {
  if (!FirstRefusal(section, key, kind)) return;
  // A value is one line of text, but a raw one can hold anything: it is shown cut short, with
  // what cannot be printed as '?'.
  constexpr size_t kShown = 40;
  std::string shown;
  for (const char* p = text; *p && shown.size() < kShown; ++p)
    shown += *p >= 32 && *p < 127 ? *p : '?';
  if (std::strlen(text) > kShown) shown += "...";
  const std::string where = source.empty() ? std::string() : " in '" + source + "'";
  UtilPrintf(kMsgWarning, "Value '%s' of [%s] %s%s is not %s; %s is used instead!\n", shown.c_str(),
             section ? section : "", key ? key : "", where.c_str(), kind, used.c_str());
}

bool nxConfigFile::FirstRefusal(const char* section, const char* key, const char* kind) const {
  const char* const text = GetStr(section, key, "");
  return namedNumbers
      .insert(std::string(section ? section : "") + '\n' + (key ? key : "") + '\n' + kind + '\n' +
              text)
      .second;
}

bool nxConfigFile::GetYesNo(const char* section, const char* key, bool defaultValue) const {
  const char* const text = GetStr(section, key, nullptr);
  if (!text) return defaultValue;
  return StrCaseCmp(text, "yes") == 0 || StrCaseCmp(text, "true") == 0 ||
         StrCaseCmp(text, "on") == 0;
}

bool nxConfigFile::SectionExists(const char* section) const {
  return !section || FindNode(&top, kSection, section);
}

bool nxConfigFile::KeyExists(const char* section, const char* key) const {
  return FindKeyNode(top, section, key) != nullptr;
}

bool nxConfigFile::EnumData(const char* section, nxConfigDataFunc function, void* user) const {
  const nxConfigNodeList* const keys = KeysOf(top, section);
  if (!keys) return false;
  for (size_t i = 0; i < keys->size() && function; i++) {
    const nxConfigNode* const node = (*keys)[i].get();
    if (node->kind == kKey && function(user, node->name.get(), node->length, node->value.get()))
      break;
  }
  return true;
}

bool nxConfigFile::EnumSections(const char* parent, nxConfigSectionFunc function,
                                void* user) const {
  const nxConfigNodeList* const list = KeysOf(top, parent);
  if (!list) return false;
  for (size_t i = 0; i < list->size() && function; i++) {
    const nxConfigNode* const node = (*list)[i].get();
    if (node->kind == kSection && function(user, node->name.get())) break;
  }
  return true;
}

bool nxConfigFile::EnumComments(const char* section, const char* key, nxConfigCommentFunc function,
                                void* user) const {
  const nxConfigNode* const node = FindCommented(top, section, key);
  if (!node || node->comments.empty()) return false;
  for (size_t i = 0; i < node->comments.size() && function; i++)
    if (function(user, node->comments[i]->name.get())) break;
  return true;
}

bool nxConfigFile::SetData(const char* section, const char* key, const void* data, size_t length) {
  if (!section || !key) return false;
  changed = true;
  nxConfigNode* sectionNode = FindNode(&top, kSection, section);

  if (!data) {
    if (sectionNode) {
      nxConfigNodeList& keys = sectionNode->keys;
      const nxConfigNode* const gone = FindNode(&keys, kKey, key);
      for (auto k = keys.begin(); k != keys.end(); ++k)
        if (k->get() == gone) {
          keys.erase(k);
          break;
        }
    }
    return true;
  }

  if (!sectionNode) {
    std::unique_ptr<nxConfigNode> made = NewSection(section);
    // A blank line parts a new section from the one before.
    for (const std::unique_ptr<nxConfigNode>& node : top)
      if (node->kind == kSection) {
        made->comments.push_back(NewComment(nullptr));
        break;
      }
    sectionNode = made.get();
    top.push_back(std::move(made));
  }

  nxConfigNode* node = FindNode(&sectionNode->keys, kKey, key);
  if (!node) {
    auto made = std::make_unique<nxConfigNode>(kKey);
    made->name.reset(StrNew(key));
    node = made.get();
    sectionNode->keys.push_back(std::move(made));
  }
  char* const copy = StrNew(static_cast<const char*>(data), length);
  node->value.reset(copy);
  node->length = length;
  return true;
}

bool nxConfigFile::SetStr(const char* section, const char* key, const char* text) {
  return SetData(section, key, text, text ? std::strlen(text) : 0);
}

bool nxConfigFile::DeleteKey(const char* section, const char* key) {
  return SetData(section, key, nullptr, 0);
}

bool nxConfigFile::SetComment(const char* section, const char* key, const char* text) {
  nxConfigNode* const node = FindCommented(top, section, key);
  if (!node) return false;
  node->comments.push_back(NewComment(text));
  changed = true;
  return true;
}

bool nxConfigFile::Save(const char* fileName) {
  saveFailure.clear();
  if (!changed) return true;
  if (!fileName || !*fileName) {
    saveFailure = "no file name";
    return false;
  }
  // What was refused as input is not replaced by the little that was read of it (nothing).
  if (!refused.empty() && refused == fileName) {
    UtilPrintf(kMsgWarning, "Configuration file '%s' was not read; it is left as it is\n",
               fileName);
    saveFailure = "it was not read";
    return false;
  }

  std::string text;
  for (const std::unique_ptr<nxConfigNode>& node : top) {
    if (node->kind == kComment) {
      AppendComment(text, node.get(), commentChar);
      continue;
    }
    if (node->kind != kSection) continue;
    AppendComments(text, node->comments, commentChar);
    text += '[';
    text += node->name.get();
    text += "]\n";
    for (const std::unique_ptr<nxConfigNode>& key : node->keys)
      AppendKey(text, key.get(), commentChar);
  }

  if (!nxAtomicFile::Replace(fileName, text.data(), text.size(), &saveFailure)) return false;
  changed = false;
  return true;
}
