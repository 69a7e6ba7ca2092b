/*
 * Exercises a configuration class that parses sections, keys, values and comments from a file or
 * from memory, answers typed lookups and saves the text again. A typical test parses a text and
 * queries it, or changes it, saves it into the scratch directory and compares the bytes. Save
 * writes only when the configuration is marked changed, so Resave first sets a value to itself to
 * get an otherwise untouched text written. RecordingConfig collects the lines the parser rejects,
 * and MessageCapture the warnings. The closing tests cover pipes, devices, oversized files and
 * places that cannot be written.
 */
#include "util/cfgfile.h"

#include "testkit/child.h"
#include "testkit/scratch.h"
#include "message_capture.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace {

// Lists a directory without its two dot entries, in the order readdir gives, which is not sorted;
// the callers expect a single name, so the order does not matter to them. A directory that cannot
// be opened yields an empty list.
std::vector<std::string> DirEntries(const std::string& dir) {
  std::vector<std::string> names;
  if (DIR* const d = opendir(dir.c_str())) {
    while (const dirent* e = readdir(d))
      if (std::strcmp(e->d_name, ".") != 0 && std::strcmp(e->d_name, "..") != 0)
        names.push_back(e->d_name);
    closedir(d);
  }
  return names;
}

class ConfigFileTest : public nxtest::ScratchTest {
 protected:
  std::string Path(const char* name) const { return scratch.File(name); }

  // Saves a changed copy of the configuration read from text and returns what was written.
  std::string Resave(const std::string& text) {
    nxConfigFile cfg(text.data(), text.size(), ';');
    EXPECT_FALSE(cfg.IsChanged());
    cfg.SetComment(nullptr, nullptr, nullptr);  // fails, changes nothing
    EXPECT_FALSE(cfg.IsChanged());
    // Save returns true without writing when nothing has changed, so without this step there would
    // be no resave.cfg to read back. A text passed to Resave therefore needs a first section whose
    // first key has a value.
    ForceChanged(cfg);
    const std::string path = Path("resave.cfg");
    EXPECT_TRUE(cfg.Save(path.c_str()));
    return scratch.Read(path);
  }

  // Marks the configuration changed without changing its text: sets the first key of the
  // first section to the value it already has.
  static void ForceChanged(nxConfigFile& cfg) {
    std::string section;
    // A callback that returns true ends the enumeration, so only the first section is taken. A
    // null section name means the top level, where the sections are.
    cfg.EnumSections(
        nullptr,
        [](void* u, const char* s) {
          *static_cast<std::string*>(u) = s;
          return true;
        },
        &section);
    struct First {
      std::string key, value;
      bool found = false;
    } first;
    // Only the first key is looked at. found stays false if there is none, and is false if that
    // key has no value, so the check below returns before SetData is called with nothing to set.
    cfg.EnumData(
        section.c_str(),
        [](void* u, const char* k, size_t n, const char* v) {
          First* const f = static_cast<First*>(u);
          f->key = k;
          f->value = v ? std::string(v, n) : std::string();
          f->found = v != nullptr;
          return true;
        },
        &first);
    ASSERT_TRUE(first.found) << "the text needs a first key with a value";
    cfg.SetData(section.c_str(), first.key.c_str(), first.value.data(), first.value.size());
    ASSERT_TRUE(cfg.IsChanged());
  }
};

// Folds the outcomes of GetData into one string: "(missing)" when it returns false, "(none)" for a
// key that exists with a null value, else the value itself. The returned length is used because
// raw values may hold 0 bytes; the terminator lies just behind that length.
std::string Value(const nxConfigFile& cfg, const char* section, const char* key) {
  const char* data = nullptr;
  size_t length = 0;
  if (!cfg.GetData(section, key, &data, &length)) return "(missing)";
  if (!data) return "(none)";
  EXPECT_EQ(data[length], 0) << "value not terminated";
  return std::string(data, length);
}

// Records the lines given to ParseError; stops at a line that says "STOP".
class RecordingConfig : public nxConfigFile {
 public:
  // The base is built empty and the text parsed in this constructor's body. A virtual call made
  // while the base constructor runs would reach the base's ParseError, and errors would not exist
  // yet.
  explicit RecordingConfig(const std::string& text) : nxConfigFile(';') {
    ParseMemory(text.data(), text.size());
  }
  // The line is recorded before the answer is given, so the line that stops the parse is in the
  // list as well. Returning false lets the parse go on with the next line.
  bool ParseError(int lineNumber, const char* line, int offset) override {
    errors.push_back({lineNumber, std::string(line) + "@" + std::to_string(offset)});
    return std::strstr(line, "STOP") != nullptr;
  }
  std::vector<std::pair<int, std::string>> errors;
};

TEST_F(ConfigFileTest, ParsesSectionsKeysAndValues) {
  // Blanks around names and values are dropped, and so is the text behind a closing bracket. A
  // line is split at its first '=', so EQ gets "a = b". Of the two WIDTH keys the lookup returns
  // the first, 640.
  const std::string text =
      "[ Video ]  trailing text\n"
      "WIDTH = 640\n"
      "\tNAME\t=\t  two words \t\n"
      "EMPTY =\n"
      "NEXT = 1\n"
      "EQ = a = b\n"
      "WIDTH = 800\n"  // a second key of the same name
      "Low = x\r\n"    // CR LF line end
      "[Other]\n"
      "width = 1\n";
  nxConfigFile cfg(text.data(), text.size(), ';');
  struct Case {
    const char* section;
    const char* key;
    const char* value;
  };
  const Case cases[] = {
      {"Video", "WIDTH", "640"},
      {"Video", "NAME", "two words"},
      {"Video", "EMPTY", "(none)"},
      {"Video", "NEXT", "1"},
      {"Video", "EQ", "a = b"},
      {"Video", "Low", "x"},
      {"Other", "width", "1"},
      {"Other", "WIDTH", "(missing)"},  // names are case-sensitive
      {"other", "width", "(missing)"},
      {nullptr, "WIDTH", "(missing)"},  // the top level holds no keys
  };
  for (const Case& c : cases)
    EXPECT_EQ(Value(cfg, c.section, c.key), c.value)
        << (c.section ? c.section : "(top)") << "/" << c.key;

  // A key without a value gives the default just as a missing key does; KeyExists below tells the
  // two apart.
  EXPECT_STREQ(cfg.GetStr("Video", "EMPTY", "dflt"), "dflt");
  EXPECT_STREQ(cfg.GetStr("Video", "MISSING", "dflt"), "dflt");
  EXPECT_EQ(cfg.GetStr("Video", "MISSING", nullptr), nullptr);
  EXPECT_TRUE(cfg.SectionExists("Video"));
  EXPECT_TRUE(cfg.SectionExists(nullptr));
  EXPECT_FALSE(cfg.SectionExists("video"));
  EXPECT_TRUE(cfg.KeyExists("Video", "EMPTY"));
  EXPECT_FALSE(cfg.KeyExists("Nowhere", "WIDTH"));
}

TEST_F(ConfigFileTest, TypedGetters) {
  const std::string text =
      "[S]\nI1 = 12\nI2 = abc\nI3 = -5\nI4 = 2147483647\nI5 =  +8 \n"
      "F1 = 1.5\nF2 = x\nF3 = -2e3\nF4 = .5\t\n"
      "B1 = On\nB2 = 1\nB3 = YES\nB4 = true\nB5 = no\nB6 = onward\nB7 =\n";
  nxConfigFile cfg(text.data(), text.size(), ';');
  MessageCapture messages;
  const std::pair<const char*, int> ints[] = {{"I1", 12},      {"I2", 7}, {"I3", -5},
                                              {"I4", INT_MAX}, {"I5", 8}, {"None", 7}};
  for (const auto& c : ints) EXPECT_EQ(cfg.GetInt("S", c.first, 7), c.second) << c.first;
  const std::pair<const char*, float> floats[] = {
      {"F1", 1.5f}, {"F2", 0.25f}, {"F3", -2000.f}, {"F4", 0.5f}, {"None", 0.25f}};
  for (const auto& c : floats) EXPECT_EQ(cfg.GetFloat("S", c.first, 0.25f), c.second) << c.first;
  // Each value is named once, however often it is read.
  EXPECT_EQ(7, cfg.GetInt("S", "I2", 7));
  // I2 is read twice in all yet appears once. The missing key None gives its default without a
  // message, and no file is named because the text came from memory.
  EXPECT_EQ(
      "Value 'abc' of [S] I2 is not a whole number; 7 is used instead!\n"
      "Value 'x' of [S] F2 is not a finite decimal number; 0.25 is used instead!\n",
      messages.Text());
  // The whole word counts: On, YES and true are yes, while onward, which only starts with "on", is
  // no, and so is 1. The default is used just for B7, which has no value, and for the missing key.
  const std::pair<const char*, bool> bools[] = {{"B1", true}, {"B2", false}, {"B3", true},
                                                {"B4", true}, {"B5", false}, {"B6", false},
                                                {"B7", true}, {"None", true}};
  for (const auto& c : bools) EXPECT_EQ(cfg.GetYesNo("S", c.first, true), c.second) << c.first;
  EXPECT_FALSE(cfg.GetYesNo("S", "None", false));
}

// A number typed with a letter in it, or one that is no finite number, is not read for what it
// starts with: the default is used, and a warning names the key, the value and the file.
TEST_F(ConfigFileTest, ANumberThatIsNotWhollyOneIsNamedAndTheDefaultUsed) {
  struct Case {
    const char* value;
    bool whole;  // read as a whole number, else as a decimal one
    const char* kind;
  };
  // Several of these would pass a lenient conversion: strtol would read 16 from "16x" and strtof 8
  // from "0x1p3". 2147483648 is one more than INT_MAX, and 1e39 is beyond the largest float, about
  // 3.4e38.
  const Case cases[] = {
      {"0x10", true, "a whole number"},
      {"1e3", true, "a whole number"},
      {"16x", true, "a whole number"},
      {"7.5", true, "a whole number"},
      {"2147483648", true, "a whole number"},
      {"- 5", true, "a whole number"},
      {"nan", false, "a finite decimal number"},
      {"inf", false, "a finite decimal number"},
      {"-infinity", false, "a finite decimal number"},
      {"0x1p3", false, "a finite decimal number"},
      {"1e39", false, "a finite decimal number"},
      {"0.5f", false, "a finite decimal number"},
      {"1,5", false, "a finite decimal number"},
  };
  const std::string file = Path("typed.cfg");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    scratch.Write(file, std::string("[Video]\nSIZE = ") + c.value + "\n");
    // Each case gets a rewritten file and a fresh object, so its single warning is still due. Read
    // from a file, the configuration has a name to give, which is why the message holds "in" and
    // the path here and not in TypedGetters.
    const nxConfigFile cfg(file.c_str(), ';');
    MessageCapture messages;
    if (c.whole) EXPECT_EQ(16, cfg.GetInt("Video", "SIZE", 16));
    else EXPECT_EQ(0.5f, cfg.GetFloat("Video", "SIZE", 0.5f));
    EXPECT_EQ(std::string("Value '") + c.value + "' of [Video] SIZE in '" + file + "' is not " +
                  c.kind + "; " + (c.whole ? "16" : "0.5") + " is used instead!\n",
              messages.Text());
  }
  // A raw value can hold any byte: it is shown cut short and printable.
  nxConfigFile raw(';');
  const std::string bytes = std::string("12\x01\xff") + std::string(60, '9');
  ASSERT_TRUE(raw.SetData("S", "K", bytes.data(), bytes.size()));
  MessageCapture messages;
  EXPECT_EQ(3, raw.GetInt("S", "K", 3));
  EXPECT_EQ("Value '12??" + std::string(36, '9') +
                "...' of [S] K is not a whole number; 3 is used instead!\n",
            messages.Text());
}

TEST_F(ConfigFileTest, UnusableLinesGoToParseError) {
  RecordingConfig cfg(
      "KEY = before any section\n"
      "[S]\n"
      "  garbage line\n"
      "[unclosed = 1\n"
      "A = 1\n"
      "STOP here\n"
      "B = 2\n");
  // Lines count from 1, and the offset is that of the first character that is no blank, 2 for the
  // indented line. The unclosed bracket starts no section, so the A after it still lands in S.
  const std::vector<std::pair<int, std::string>> expected = {{1, "KEY = before any section@0"},
                                                             {3, "  garbage line@2"},
                                                             {4, "[unclosed = 1@0"},
                                                             {6, "STOP here@0"}};
  EXPECT_EQ(cfg.errors, expected);
  EXPECT_EQ(Value(cfg, "S", "A"), "1");
  EXPECT_FALSE(cfg.KeyExists("S", "B"));  // the parse stopped
  EXPECT_FALSE(cfg.KeyExists("S", "[unclosed"));
}

// A name holding a 0 byte ends there, and only then loses its blanks: the names read are the ones
// Save writes, so a saved text reads back with the same sections and keys.
TEST_F(ConfigFileTest, NamesAreCutAtAZeroByteBeforeTheirBlanksGo) {
  using namespace std::string_literals;
  // The s suffix keeps the embedded zeros, which a plain C string would end at. "Video \0old" is
  // cut to "Video " and then trimmed to "Video"; in the other order the blank would stay in the
  // name and be lost on the next read. " \0x" shrinks to an empty name, which is still a section.
  const std::string text =
      "[Video]\nA = 1\n"
      "[Video \0old]\nB = 2\n"
      "[ \0x]\nC = 3\n"
      "[Au\0 dio ]\nKEY \0junk = v\nK2\0\t = w\n"s;
  const auto sections = [](const nxConfigFile& cfg) {
    std::vector<std::string> names;
    cfg.EnumSections(
        nullptr,
        [](void* u, const char* s) {
          static_cast<std::vector<std::string>*>(u)->push_back(s);
          return false;
        },
        &names);
    return names;
  };
  const auto keys = [](const nxConfigFile& cfg, const char* section) {
    std::vector<std::string> names;
    cfg.EnumData(
        section,
        [](void* u, const char* k, size_t, const char*) {
          static_cast<std::vector<std::string>*>(u)->push_back(k);
          return false;
        },
        &names);
    return names;
  };

  nxConfigFile cfg(text.data(), text.size(), ';');
  // Two sections of the same name stay separate entries; they are not merged while reading or
  // saving.
  const std::vector<std::string> expected = {"Video", "Video", "", "Au"};
  EXPECT_EQ(sections(cfg), expected);
  EXPECT_EQ(keys(cfg, "Au"), (std::vector<std::string>{"KEY", "K2"}));

  const std::string saved = Resave(text);
  EXPECT_EQ(saved, "[Video]\nA = 1\n[Video]\nB = 2\n[]\nC = 3\n[Au]\nKEY = v\nK2 = w\n");
  nxConfigFile back(saved.data(), saved.size(), ';');
  EXPECT_EQ(sections(back), expected);
  EXPECT_EQ(keys(back, "Au"), (std::vector<std::string>{"KEY", "K2"}));
}

TEST_F(ConfigFileTest, CommentsAttachToTheNodeAfterThem) {
  const std::string text =
      "; head\n"
      "\n"
      "[S]\n"
      "   ;  indented, blanks kept  \n"
      "K = v\n"
      "; tail\n";
  nxConfigFile cfg(text.data(), text.size(), ';');
  std::vector<std::string> seen;
  // A blank line is kept as a comment with null text, which is how it survives a save; a comment
  // line arrives without its ';'.
  const auto collect = [](void* user, const char* t) {
    static_cast<std::vector<std::string>*>(user)->push_back(t ? t : "(blank)");
    return false;
  };
  EXPECT_TRUE(cfg.EnumComments("S", nullptr, collect, &seen));
  EXPECT_EQ(seen, (std::vector<std::string>{" head", "(blank)"}));
  seen.clear();
  EXPECT_TRUE(cfg.EnumComments("S", "K", collect, &seen));
  EXPECT_EQ(seen, (std::vector<std::string>{"  indented, blanks kept  "}));
  EXPECT_FALSE(cfg.EnumComments("S", "Missing", collect, &seen));
  EXPECT_FALSE(cfg.EnumComments("Missing", nullptr, collect, &seen));

  // The indentation before ';' goes, the text after it stays; trailing comments are kept.
  EXPECT_EQ(Resave(text),
            "; head\n"
            "\n"
            "[S]\n"
            ";  indented, blanks kept  \n"
            "K = v\n"
            "; tail\n");
}

TEST_F(ConfigFileTest, TextRoundTripsByteForByte) {
  // The text is already in the form Save produces, so any difference is a loss: blank lines, a
  // comment starting with a second ';', the blank behind "RAW =", and the markers that close the
  // raw and the empty value. WIDTH comes first and has a value, as Resave needs.
  const std::string text =
      "; Nubrix settings\n"
      "\n"
      "[VideoDriver]\n"
      "; size of the window\n"
      "WIDTH = 640\n"
      "\n"
      "HEIGHT = 480\n"
      "RAW = \n"
      "AAECAw==\n"
      ";/RAW\n"
      "\n"
      "[Sound]\n"
      ";;double\n"
      "SoundRender = nubrix.sound.render.null\n"
      "EMPTY = \n"
      ";/EMPTY\n"
      "\n"
      "; the end\n";
  EXPECT_EQ(Resave(text), text);
  nxConfigFile cfg(text.data(), text.size(), ';');
  EXPECT_EQ(Value(cfg, "VideoDriver", "RAW"), std::string("\0\1\2\3", 4));
  EXPECT_EQ(Value(cfg, "Sound", "EMPTY"), "(none)");
}

TEST_F(ConfigFileTest, RawValuesOfEveryLengthAndByte) {
  std::string every;
  for (int b = 0; b < 256; b++) every += static_cast<char>(b);

  const std::string path = Path("raw.cfg");
  {
    nxConfigFile cfg(';');
    // Lengths up to 58 cover every padding and both sides of the line limit, since 57 bytes fill
    // one base64 line. The bytes depend on length and position, so a mixed-up value shows: for n =
    // 2 they are 74 and 175. The check loop below must use the same formula.
    for (int n = 0; n <= 58; n++) {
      const std::string key = "V" + std::to_string(n);
      std::string value;
      for (int i = 0; i < n; i++) value += static_cast<char>((n * 37 + i * 101) & 0xFF);
      ASSERT_TRUE(cfg.SetData("Raw", key.c_str(), value.data(), value.size()));
    }
    cfg.SetData("Raw", "EVERY", every.data(), every.size());
    // Parsing drops the blanks around a plain value, so this one survives only in encoded form;
    // the saved text is checked for that further down. PLAIN shows that ';', brackets and '='
    // inside a value need no encoding.
    cfg.SetStr("Raw", "LEADING", " blank in front");
    cfg.SetStr("Raw", "TRAILING", "blank behind ");
    cfg.SetStr("Raw", "HIGH", "caf\xc3\xa9");
    cfg.SetStr("Raw", "TAB", "a\tb");
    cfg.SetStr("Raw", "PLAIN", "a b;[c]=d");
    cfg.SetComment("Raw", "PLAIN", nullptr);
    cfg.SetStr("After", "K", "v");  // a section after the raw values
    ASSERT_TRUE(cfg.Save(path.c_str()));
  }
  const std::string saved = scratch.Read(path);
  EXPECT_NE(saved.find("PLAIN = a b;[c]=d\n"), std::string::npos);
  EXPECT_NE(saved.find("\nLEADING = \nIGJsYW5rIGluIGZyb250\n;/LEADING\n"), std::string::npos);

  nxConfigFile back(path.c_str(), ';');
  EXPECT_FALSE(back.IsChanged());
  // Starts at 1 because a value of length 0 does not come back as an empty string: it reads as a
  // key with no value, checked separately as "(none)".
  for (int n = 1; n <= 58; n++) {
    const std::string key = "V" + std::to_string(n);
    std::string value;
    for (int i = 0; i < n; i++) value += static_cast<char>((n * 37 + i * 101) & 0xFF);
    EXPECT_EQ(Value(back, "Raw", key.c_str()), value) << key;
  }
  EXPECT_EQ(Value(back, "Raw", "V0"), "(none)");
  EXPECT_EQ(Value(back, "Raw", "EVERY"), every);
  EXPECT_EQ(Value(back, "Raw", "LEADING"), " blank in front");
  EXPECT_EQ(Value(back, "Raw", "TRAILING"), "blank behind ");
  EXPECT_EQ(Value(back, "Raw", "HIGH"), "caf\xc3\xa9");
  EXPECT_EQ(Value(back, "Raw", "TAB"), "a\tb");
  EXPECT_EQ(Value(back, "After", "K"), "v");

  back.SetStr("After", "K", "v");  // the same text, but marked changed
  const std::string again = Path("again.cfg");
  ASSERT_TRUE(back.Save(again.c_str()));
  EXPECT_EQ(scratch.Read(again), saved);
}

TEST_F(ConfigFileTest, Base64LineLayout) {
  struct Case {
    size_t length;
    const char* expected;
  };
  const std::string line76(76, 'A');
  // Three bytes make four characters, and zero bytes encode to 'A', so only the layout varies. 57
  // bytes give 57 / 3 * 4 = 76 characters, one full line; the 58th byte goes to a second line as
  // "AA==". Even the empty value gets its end marker.
  const Case cases[] = {
      {0, "K = \n;/K\n"},
      {1, "K = \nAA==\n;/K\n"},
      {2, "K = \nAAA=\n;/K\n"},
      {3, "K = \nAAAA\n;/K\n"},
      {57, nullptr},  // checked below
      {58, nullptr},
  };
  for (const Case& c : cases) {
    nxConfigFile cfg(';');
    const std::string zeros(c.length, '\0');
    cfg.SetData("S", "K", zeros.data(), zeros.size());
    const std::string path = Path("b64.cfg");
    ASSERT_TRUE(cfg.Save(path.c_str()));
    // "[S]\n" is four characters long, and the first section has no blank line in front, so the
    // key line starts exactly there.
    const std::string body = scratch.Read(path).substr(4);  // after "[S]\n"
    if (c.expected) EXPECT_EQ(body, c.expected) << c.length;
    else if (c.length == 57) EXPECT_EQ(body, "K = \n" + line76 + "\n;/K\n");
    else EXPECT_EQ(body, "K = \n" + line76 + "\nAA==\n;/K\n");
  }
}

TEST_F(ConfigFileTest, Base64ModeAfterAValue) {
  // A raw value whose text is a multiple of 4 does not end with '=': the next line made only of
  // base64 characters still belongs to it, and a blank line is swallowed; the end marker, a key
  // line and a section line end the value.
  const std::string text =
      "[S]\n"
      "A = \n"
      "AAAA\n"
      "\n"
      "AQID\n"
      ";/A\n"
      "\n"
      "B = \n"
      "AAAA\n"
      "C = plain\n"
      "QUJD\n"
      "[T]\n";
  RecordingConfig cfg(text);
  // "AAAA" gives three zero bytes and "AQID" the bytes 1, 2, 3, joined across the blank line into
  // six. B has no end marker and is closed by the line of C. After the plain value of C no raw
  // value is open, so "QUJD" is an unusable line.
  EXPECT_EQ(Value(cfg, "S", "A"), std::string("\0\0\0\1\2\3", 6));
  EXPECT_EQ(Value(cfg, "S", "B"), std::string("\0\0\0", 3));
  EXPECT_EQ(Value(cfg, "S", "C"), "plain");
  ASSERT_EQ(cfg.errors.size(), 1u);
  EXPECT_EQ(cfg.errors[0].second, "QUJD@0");
  std::vector<std::string> comments;
  cfg.EnumComments(
      "S", "B",
      [](void* u, const char* t) {
        static_cast<std::vector<std::string>*>(u)->push_back(t ? t : "(blank)");
        return false;
      },
      &comments);
  EXPECT_EQ(comments, (std::vector<std::string>{"(blank)"}));  // kept after the end marker
}

TEST_F(ConfigFileTest, EndMarkerMustMatchItsKey) {
  // After an empty key only its exact marker is dropped; any other comment, one naming the key
  // or another key's marker, stays and belongs to the next key.
  const struct {
    const char* line;
    std::vector<std::string> comments;  // of L
  } cases[] = {
      {";/K", {}}, {"; about K", {" about K"}}, {";/L", {"/L"}}, {";/Kx", {"/Kx"}}, {";/k", {"/k"}},
  };
  for (const auto& c : cases) {
    const std::string text = std::string("[S]\nK =\n") + c.line + "\nL = 1\n";
    nxConfigFile cfg(text.data(), text.size(), ';');
    std::vector<std::string> comments;
    const bool some = cfg.EnumComments(
        "S", "L",
        [](void* u, const char* t) {
          static_cast<std::vector<std::string>*>(u)->push_back(t ? t : "(blank)");
          return false;
        },
        &comments);
    // EnumComments also returns false for a key that exists but has no comments, as L has none in
    // the first case, so its result alone does not prove a key missing.
    EXPECT_EQ(some, !c.comments.empty()) << c.line;
    EXPECT_EQ(comments, c.comments) << c.line;
    EXPECT_EQ(Value(cfg, "S", "K"), "(none)") << c.line;
    EXPECT_EQ(Value(cfg, "S", "L"), "1") << c.line;
  }
}

TEST_F(ConfigFileTest, FileAndMemoryReadAlike) {
  std::string longValue;
  for (int i = 0; i < 3000; i++) longValue += static_cast<char>('a' + i % 26);
  // Puts the awkward input into one text for both constructors: mixed line ends, tabs, a line of
  // more than 3000 characters, bytes above 127 and a last line without a line end.
  const std::string text =
      "[S]\r\n"
      "TABBED\t=\tvalue\twith tab\r\n"
      "LONG = " +
      longValue +
      "\n"
      "\n"
      "; comment \xe9 inside\xff\n"
      "LAST = no line end";
  const std::string path = Path("same.cfg");
  scratch.Write(path, text);
  nxConfigFile fromFile(path.c_str(), ';');
  nxConfigFile fromMemory(text.data(), text.size(), ';');
  for (const nxConfigFile* cfg : {&fromFile, &fromMemory}) {
    EXPECT_EQ(Value(*cfg, "S", "TABBED"), "value\twith tab");
    EXPECT_EQ(Value(*cfg, "S", "LONG"), longValue);
    EXPECT_EQ(Value(*cfg, "S", "LAST"), "no line end");
    std::vector<std::string> comments;
    cfg->EnumComments(
        "S", "LAST",
        [](void* u, const char* t) {
          static_cast<std::vector<std::string>*>(u)->push_back(t ? t : "(blank)");
          return false;
        },
        &comments);
    // The 0xE9 byte inside the comment is kept, while the 0xFF at its very end is not part of what
    // is read, from the file and from memory alike.
    EXPECT_EQ(comments, (std::vector<std::string>{"(blank)", " comment \xe9 inside"}));
  }
  EXPECT_EQ(Resave(text).find("LONG = " + longValue + "\n") != std::string::npos, true);
}

TEST_F(ConfigFileTest, ChangesKeepOrderAndComments) {
  const std::string text =
      "[A]\n"
      "; about X\n"
      "X = 1\n"
      "Y = 2\n"
      "X = shadowed\n";
  nxConfigFile cfg(text.data(), text.size(), ';');
  EXPECT_TRUE(cfg.SetStr("A", "X", "10"));  // in place, comments kept, first of two
  EXPECT_TRUE(cfg.SetStr("A", "Z", "3"));   // appended
  EXPECT_TRUE(cfg.SetStr("B", "K", "v"));   // new section behind a blank line
  // The new comment goes behind the blank line the section received when it was created, so the
  // saved text has the blank line, then the comment, then the header.
  EXPECT_TRUE(cfg.SetComment("B", nullptr, " section B"));
  // Null text adds a blank line, seen between "[B]" and "K = v" in the saved text. The two calls
  // that follow name nodes that do not exist: they fail and create nothing.
  EXPECT_TRUE(cfg.SetComment("B", "K", nullptr));
  EXPECT_FALSE(cfg.SetComment("B", "Missing", "x"));
  EXPECT_FALSE(cfg.SetComment("Missing", nullptr, "x"));
  EXPECT_TRUE(cfg.IsChanged());

  const std::string path = Path("changed.cfg");
  ASSERT_TRUE(cfg.Save(path.c_str()));
  EXPECT_FALSE(cfg.IsChanged());
  EXPECT_EQ(scratch.Read(path),
            "[A]\n"
            "; about X\n"
            "X = 10\n"
            "Y = 2\n"
            "X = shadowed\n"
            "Z = 3\n"
            "\n"
            "; section B\n"
            "[B]\n"
            "\n"
            "K = v\n");

  // Lookup, change and deletion all act on the first of two equal names. Once the first X is gone
  // the second, "shadowed", is the one left in the saved text.
  EXPECT_TRUE(cfg.DeleteKey("A", "X"));        // the first X, with its comment
  EXPECT_TRUE(cfg.DeleteKey("Nowhere", "X"));  // creates nothing
  EXPECT_FALSE(cfg.SectionExists("Nowhere"));
  EXPECT_TRUE(cfg.SetStr("A", "Y", nullptr));  // a null text deletes too
  EXPECT_FALSE(cfg.SetStr(nullptr, "K", "v"));
  EXPECT_FALSE(cfg.SetStr("A", nullptr, "v"));
  ASSERT_TRUE(cfg.Save(path.c_str()));
  EXPECT_EQ(scratch.Read(path),
            "[A]\n"
            "X = shadowed\n"
            "Z = 3\n"
            "\n"
            "; section B\n"
            "[B]\n"
            "\n"
            "K = v\n");

  nxConfigFile first(';');
  first.SetStr("Only", "K", "v");  // the first section gets no blank line
  ASSERT_TRUE(first.Save(path.c_str()));
  EXPECT_EQ(scratch.Read(path), "[Only]\nK = v\n");
}

TEST_F(ConfigFileTest, Enumeration) {
  const std::string text = "; c\n[A]\nK1 = 1\nK2 = 2\nK3 = 3\n[B]\n[C]\n; trailing\n";
  nxConfigFile cfg(text.data(), text.size(), ';');

  std::vector<std::string> sections;
  const auto sectionFn = [](void* u, const char* s) {
    auto* v = static_cast<std::vector<std::string>*>(u);
    v->push_back(s);
    // With three sections this is never true, so the enumeration runs to its end.
    return v->size() == 99;
  };
  EXPECT_TRUE(cfg.EnumSections(nullptr, sectionFn, &sections));
  EXPECT_EQ(sections, (std::vector<std::string>{"A", "B", "C"}));
  sections.clear();
  EXPECT_TRUE(cfg.EnumSections("A", sectionFn, &sections));  // keys are no sections
  EXPECT_TRUE(sections.empty());
  EXPECT_FALSE(cfg.EnumSections("Missing", sectionFn, &sections));

  std::vector<std::string> keys;
  const auto stopAtTwo = [](void* u, const char* key, size_t length, const char* value) {
    auto* v = static_cast<std::vector<std::string>*>(u);
    v->push_back(std::string(key) + "=" + std::string(value, length));
    return v->size() == 2;
  };
  // The result says that the section exists, not that all keys were visited: it is true after the
  // callback stopped at K2, true for the empty section B and false only for the missing one.
  EXPECT_TRUE(cfg.EnumData("A", stopAtTwo, &keys));
  EXPECT_EQ(keys, (std::vector<std::string>{"K1=1", "K2=2"}));
  EXPECT_TRUE(cfg.EnumData("B", stopAtTwo, &keys));
  EXPECT_FALSE(cfg.EnumData("Missing", stopAtTwo, &keys));
  EXPECT_EQ(keys.size(), 2u);
}

TEST_F(ConfigFileTest, SavesOnlyWhenChanged) {
  const std::string path = Path("app.cfg");
  nxConfigFile missing(path.c_str(), ';');  // no file: empty and changed
  EXPECT_TRUE(missing.IsChanged());
  // The changed mark set for a missing file is what makes this first save create it, even with
  // nothing to write.
  ASSERT_TRUE(missing.Save(path.c_str()));
  EXPECT_TRUE(scratch.Exists(path));
  EXPECT_EQ(scratch.Read(path), "");

  scratch.Write(path, "[S]\nK = 1\n");
  nxConfigFile read(path.c_str(), ';');
  EXPECT_FALSE(read.IsChanged());
  const std::string other = Path("other.cfg");
  EXPECT_TRUE(read.Save(other.c_str()));  // unchanged: nothing written
  EXPECT_FALSE(scratch.Exists(other));

  nxConfigFile empty(static_cast<const void*>(nullptr), 0, ';');
  EXPECT_TRUE(empty.IsChanged());
  // A refused save must leave the changed mark set, or a later save to a proper path would skip
  // the write and the settings would be lost.
  EXPECT_FALSE(empty.Save(nullptr));
  EXPECT_FALSE(empty.Save(""));
  EXPECT_TRUE(empty.IsChanged());
}

TEST_F(ConfigFileTest, SaveKeepsTheFileMode) {
  const std::string path = Path("private.cfg");
  scratch.Write(path, "[S]\n");
  chmod(path.c_str(), 0600);
  nxConfigFile cfg(path.c_str(), ';');
  cfg.SetStr("S", "K", "v");
  ASSERT_TRUE(cfg.Save(path.c_str()));
  struct stat st;
  ASSERT_EQ(stat(path.c_str(), &st), 0);
  // The mask leaves the permission bits and drops the file type. The directory check below shows
  // that replacing the file left nothing else behind.
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  EXPECT_EQ(DirEntries(scratch.Path()), (std::vector<std::string>{"private.cfg"}));
}

// What is no regular file, or is larger than a configuration can be, is not read (a pipe would
// wait for a writer, a device never end): the configuration is empty, the refusal names the
// file, and a save does not put the little that was read in the place of a large file.
TEST_F(ConfigFileTest, FilesThatAreNoConfigurationAreRefusedByName) {
  ASSERT_EQ(mkfifo(Path("pipe.cfg").c_str(), 0600), 0);
  ASSERT_EQ(symlink("/dev/zero", Path("zero.cfg").c_str()), 0);
  const struct {
    const char* name;
    const char* reason;
  } cases[] = {{"pipe.cfg", "is a pipe, not a regular file"},
               {"zero.cfg", "is a device, not a regular file"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string expected =
        "Configuration file '" + Path(c.name) + "' " + c.reason + "; not read\n";
    // In a child that is killed, and the test fails, should the read ever wait or never end.
    const int code = nxtest::ExitCodeOfChild([&] {
      MessageCapture messages;
      const nxConfigFile cfg(Path(c.name).c_str(), ';');
      // Exit code 1 means something was parsed or the configuration counts as unchanged; 2 means
      // the message differs. A refused file leaves the configuration empty and changed, just like
      // a missing one.
      if (cfg.SectionExists("S") || !cfg.IsChanged()) return 1;
      return messages.Text() == expected ? 0 : 2;
    });
    EXPECT_EQ(0, code);
  }

  const std::string big = Path("big.cfg");
  scratch.Write(big, "[S]\nK = v\n");
  // Lengthens the file without writing data. The limit is 2^30 = 1073741824 bytes, so one more is
  // the smallest size refused. The settings at its start are still there, and K would be found if
  // any part of the file were parsed.
  ASSERT_EQ(truncate(big.c_str(), (off_t(1) << 30) + 1), 0);
  MessageCapture messages;
  nxConfigFile cfg(big.c_str(), ';');
  EXPECT_FALSE(cfg.KeyExists("S", "K"));
  cfg.SetStr("S", "K", "new");
  EXPECT_FALSE(cfg.Save(big.c_str()));
  struct stat info;
  ASSERT_EQ(stat(big.c_str(), &info), 0);
  EXPECT_EQ((int64_t(1) << 30) + 1, int64_t(info.st_size));
  // One message comes from the refused read and one from the refused save; the size check above
  // shows that the file was not replaced.
  EXPECT_EQ("Configuration file '" + big +
                "' is 1073741825 bytes long, more than the 1073741824 this reader can hold; not "
                "read\nConfiguration file '" +
                big + "' was not read; it is left as it is\n",
            messages.Text());
  // Saved under another name, the settings are written.
  EXPECT_TRUE(cfg.Save(Path("other.cfg").c_str()));
}

TEST_F(ConfigFileTest, FailedSaveOverADirectoryLeavesNoTrace) {
  const std::string target = Path("taken");
  ASSERT_EQ(mkdir(target.c_str(), 0755), 0);
  nxConfigFile cfg(';');
  cfg.SetStr("S", "K", "v");
  EXPECT_FALSE(cfg.Save(target.c_str()));
  // The mark has to outlast the failures, because the save to fine.cfg further down writes only if
  // it is still set.
  EXPECT_TRUE(cfg.IsChanged());
  EXPECT_EQ(DirEntries(scratch.Path()),
            (std::vector<std::string>{"taken"}));  // no temporary file left
  EXPECT_FALSE(cfg.Save(Path("no/such/dir.cfg").c_str()));
  // Each failure keeps the system's reason for the caller's message; a save that works clears it.
  EXPECT_EQ("No such file or directory", cfg.SaveFailure());
  EXPECT_FALSE(cfg.Save(target.c_str()));
  EXPECT_EQ("it is a folder, not a regular file", cfg.SaveFailure());
  EXPECT_TRUE(cfg.Save(Path("fine.cfg").c_str()));
  EXPECT_EQ("", cfg.SaveFailure());
}

TEST_F(ConfigFileTest, FailedSaveInAReadOnlyDirectoryLeavesTheOldFile) {
  ASSERT_EQ(chmod(scratch.Path().c_str(), 0755), 0);  // reachable for the unprivileged child
  const std::string locked = Path("locked");
  ASSERT_EQ(mkdir(locked.c_str(), 0755), 0);
  const std::string path = locked + "/app.cfg";
  const std::string old = "[S]\nK = old\n";
  scratch.Write(path, old);
  chmod(path.c_str(), 0644);
  // Without write permission on the directory no file can be created in it or renamed there. The
  // mode of app.cfg itself would still let its owner write, so failure here shows that Save does
  // not write straight into the old file.
  ASSERT_EQ(chmod(locked.c_str(), 0555), 0);

  // Root writes anywhere, so the save then runs in a child without root's rights.
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // Assertions made in the child would not reach the parent's result, so it reports by exit
    // code: 3 for rights that could not be dropped, 4 for an old file that was not read, 1 for a
    // wrong save result, 0 for success. _exit skips the exit handlers and buffers copied from the
    // parent.
    if (geteuid() == 0 && setuid(65534) != 0) _exit(3);
    nxConfigFile cfg(path.c_str(), ';');
    if (cfg.IsChanged()) _exit(4);  // the old file must still be readable
    cfg.SetStr("S", "K", "new");
    const bool saved = cfg.Save(path.c_str());
    _exit(!saved && cfg.IsChanged() ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  if (WEXITSTATUS(status) == 3) GTEST_SKIP() << "cannot drop root's rights here";
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_EQ(scratch.Read(path), old);
  // A failed save must leave no half-written companion next to the old file, whose text was
  // compared just before.
  EXPECT_EQ(DirEntries(locked), (std::vector<std::string>{"app.cfg"}));
}

}  // namespace
