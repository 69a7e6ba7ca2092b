// Fuzz target: the configuration file reader. The text is read, every key is read back through
// each getter, and the whole configuration is saved and read again: what was read must come
// back the same, or data would be lost on the next save.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "util/cfgfile.h"

namespace {

// Silent on lines it cannot use: they are the fuzzer's daily bread.
class QuietConfig : public nxConfigFile {
 public:
  QuietConfig(const void* data, size_t length) : nxConfigFile(';') { ParseMemory(data, length); }
  explicit QuietConfig(const char* fileName) : nxConfigFile(';') {
    (void)ParseFile(fileName);  // a fuzz target looks for faults, not for the answer
  }
  bool ParseError(int, const char*, int) override { return false; }
};

struct Key {
  std::string section;
  std::string name;
  bool hasValue;
  std::string value;
  bool operator==(const Key& o) const {
    return section == o.section && name == o.name && hasValue == o.hasValue && value == o.value;
  }
};

struct Walk {
  const nxConfigFile* config;
  std::vector<std::string> sections;
  std::vector<Key> keys;
  const char* section;
};

bool OnSection(void* user, const char* section) {
  static_cast<Walk*>(user)->sections.push_back(section ? section : "");
  return false;
}

bool OnKey(void* user, const char* key, size_t length, const char* value) {
  Walk& w = *static_cast<Walk*>(user);
  w.keys.push_back({w.section, key ? key : "", value != nullptr,
                    value ? std::string(value, length) : std::string()});
  return false;
}

bool OnComment(void*, const char*) { return false; }

std::vector<Key> Contents(const nxConfigFile& config) {
  Walk w{&config, {}, {}, nullptr};
  config.EnumSections(nullptr, OnSection, &w);
  config.EnumComments(nullptr, nullptr, OnComment, nullptr);
  for (const std::string& s : w.sections) {
    w.section = s.c_str();
    config.EnumData(s.c_str(), OnKey, &w);
    config.EnumComments(w.section, nullptr, OnComment, nullptr);
  }
  return w.keys;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  nxfuzz::ScratchDir();  // Save writes beside the working directory's files
  QuietConfig config(data, size);
  const std::vector<Key> read = Contents(config);
  for (const Key& k : read) {
    const char* const s = k.section.c_str();
    const char* const n = k.name.c_str();
    const char* value = nullptr;
    size_t length = 0;
    if (!config.GetData(s, n, &value, &length) || !config.KeyExists(s, n)) {
      // A name that cannot be looked up again is held but unreachable.
      std::fprintf(stderr, "key '%s' of section '%s' is listed but not found\n", n, s);
      std::abort();
    }
    config.GetInt(s, n, 0);
    config.GetFloat(s, n, 0);
    config.GetYesNo(s, n, false);
    config.EnumComments(s, n, OnComment, nullptr);
  }

  // A changed key makes Save write everything else as it was read.
  const std::string marker = "fuzz-marker";
  config.SetStr(marker.c_str(), "k", "v");
  const std::vector<Key> before = Contents(config);
  if (!config.Save("fuzz.cfg")) {
    std::fprintf(stderr, "cannot save the configuration\n");
    std::abort();
  }
  QuietConfig again("fuzz.cfg");
  const std::vector<Key> after = Contents(again);
  if (after != before) {
    std::fprintf(stderr, "saved configuration reads back differently (%zu keys, then %zu)\n",
                 before.size(), after.size());
    for (size_t i = 0; i < before.size() || i < after.size(); i++) {
      if (i < before.size() && i < after.size() && before[i] == after[i]) continue;
      if (i < before.size())
        std::fprintf(stderr, "  before [%s] %s = '%s'\n", before[i].section.c_str(),
                     before[i].name.c_str(), before[i].value.c_str());
      if (i < after.size())
        std::fprintf(stderr, "  after  [%s] %s = '%s'\n", after[i].section.c_str(),
                     after[i].name.c_str(), after[i].value.c_str());
      break;
    }
    std::abort();
  }
  nxfuzz::RemoveScratchFile("fuzz.cfg");
  return 0;
}
