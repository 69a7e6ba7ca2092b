// The component registry over temporary registry files and the test components.
#include <gtest/gtest.h>

#include <dlfcn.h>
#include <unistd.h>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

#include "system/comreg.h"
#include "system/iface/pluginfactory.h"
#include "testkit/scratch.h"

namespace {

// The text form of CLSID_Good below, which is also the id the good component compares against. All
// three must change together, or its entry point answers kEClassnotreg.
const char* const kGood = "919114b3-be5d-4545-a3bd-124b15a1ef3f";
const nxCLSID CLSID_Good = {
    0x919114b3, 0xbe5d, 0x4545, {0xa3, 0xbd, 0x12, 0x4b, 0x15, 0xa1, 0xef, 0x3f}};
const nxCLSID CLSID_Other = {
    0xf375a78f, 0xe2a6, 0x43be, {0x93, 0x81, 0x49, 0x71, 0x31, 0xcb, 0x6b, 0x8e}};
const char* const kOther = "f375a78f-e2a6-43be-9381-497131cb6b8e";

std::string Component(const char* name) {
  return std::string(NX_TEST_COMPONENTS) + "/comreg_" + name + ".so";
}

// The order of a directory listing is unspecified, so comparing the result with a fixed vector
// works for a single name; several would need sorting.
std::vector<std::string> FilesIn(const std::string& dir) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(dir))
    names.push_back(entry.path().filename().string());
  return names;
}

// Each test gets its own directory and registry file (NX_COM), and a registry read from it.
class ComRegistry : public nxtest::ScratchTest {
 protected:
  // Just names the registry file. Nothing is written and Init is not called, so a test can begin
  // with a missing file or call Start.
  void SetUp() override {
    file = scratch.File("nxCOM.cfg");
    env.Set("NX_COM", file);
  }
  // The registry is global to the process, so it is stopped after each test. Some tests have
  // already called Uninit by then, which makes this a second call.
  void TearDown() override { nxComRegistry::Uninit(); }
  // The file has to be written before Init, because that is when the classes are read.
  void Start(const std::string& registry) {
    scratch.Write(file, registry);
    ASSERT_EQ(kOk, nxComRegistry::Init());
  }
  // Calls a counter the component exports, without taking a reference on the library.
  static int Counter(const std::string& library, const char* name) {
    // RTLD_NOLOAD yields a handle only if the library is already in the process, so asking cannot
    // load it. A successful call still adds a loader reference, which the dlclose below gives
    // back.
    void* const module = dlopen(library.c_str(), RTLD_NOW | RTLD_NOLOAD);
    // A library that is not loaded gives -1, as does a missing counter, so an expected count of 0
    // cannot be met by a library that is gone.
    if (!module) return -1;
    const auto counter = reinterpret_cast<int (*)()>(dlsym(module, name));
    const int value = counter ? counter() : -1;
    dlclose(module);
    return value;
  }
  static bool Loaded(const std::string& library) {
    void* const module = dlopen(library.c_str(), RTLD_NOW | RTLD_NOLOAD);
    if (module) dlclose(module);
    return module != nullptr;
  }

  std::string file;
};

TEST_F(ComRegistry, ClassIdsByName) {
  // The name first also stands in [other] with a different id; getting CLSID_Good for it shows
  // that just the [registry.os2] section counts. The last two entries lack a colon and a complete
  // id.
  Start(std::string("; the test classes\n[other]\nfirst = x.so:") + kOther +
        "\n[registry.os2]\nfirst = a.so:" + kGood + "\nsecond = b.so:" + kOther +
        "\nSecond = b.so:" + kGood + "\nnocolon = " + kOther + "\nbadid = c.so:919114b3-be5d\n");
  struct Case {
    const char* name;
    nxResult result;
    const nxCLSID* clsid;
  } cases[] = {
      {"first", kOk, &CLSID_Good},      {"second", kOk, &CLSID_Other},
      {"Second", kOk, &CLSID_Good},  // names compare case-sensitively
      {"nocolon", kENotfound, nullptr}, {"badid", kENotfound, nullptr},
      {"missing", kENotfound, nullptr}, {"", kENotfound, nullptr},
  };
  for (const Case& c : cases) {
    // IID_nxBase serves as a marker here: where the case has no class id, the lookup must leave
    // the variable as it was.
    nxCLSID clsid = IID_nxBase;
    EXPECT_EQ(c.result, nxComRegistry::ClassIdFromName(c.name, &clsid)) << c.name;
    EXPECT_EQ(c.clsid ? *c.clsid : IID_nxBase, clsid) << c.name;
  }
}

TEST_F(ComRegistry, EntriesThatDoNotFitAreSkipped) {
  // Class names hold 127 characters and library names 255; longer ones are left out rather
  // than cut (a cut library name would load another library).
  const std::string longest(127, 'c'), tooLong(128, 'c');
  // Both limits are tested from both sides: 127 and 255 characters are found, 128 and 256 are not.
  // Looking up a name loads no library, so these need not exist.
  const std::string library(255, 'l'), tooLongLibrary(256, 'l');
  Start("[registry.os2]\n" + longest + " = a.so:" + kGood + "\n" + tooLong + " = a.so:" + kGood +
        "\nlibrary = " + library + ":" + kGood + "\nlonglibrary = " + tooLongLibrary + ":" + kGood +
        "\n");
  nxCLSID clsid;
  EXPECT_EQ(kOk, nxComRegistry::ClassIdFromName(longest.c_str(), &clsid));
  EXPECT_EQ(kENotfound, nxComRegistry::ClassIdFromName(tooLong.c_str(), &clsid));
  EXPECT_EQ(kOk, nxComRegistry::ClassIdFromName("library", &clsid));
  EXPECT_EQ(kENotfound, nxComRegistry::ClassIdFromName("longlibrary", &clsid));
}

TEST_F(ComRegistry, MissingFileIsEmptyRegistryThatRegisterCreates) {
  // No file has been written yet, so Init meets a missing one.
  nxComRegistry::Init();
  nxCLSID clsid;
  EXPECT_EQ(kENotfound, nxComRegistry::ClassIdFromName("nubrix.test.good", &clsid));

  // In the file the description becomes the comment line above the key, and the library and class
  // id are joined by a colon as its value.
  const nxComRegistration registration = {&CLSID_Good, "nubrix.test.good", "The good one",
                                          "/lib/good.so"};
  ASSERT_EQ(kOk, nxComRegistry::Register(&registration));
  EXPECT_EQ(std::string("[registry.os2]\n; The good one\nnubrix.test.good = /lib/good.so:") +
                kGood + "\n",
            scratch.Read(file));
  // The entries are read again at once.
  ASSERT_EQ(kOk, nxComRegistry::ClassIdFromName("nubrix.test.good", &clsid));
  EXPECT_EQ(CLSID_Good, clsid);
}

TEST_F(ComRegistry, RegisterAndUnregisterRewriteTheFile) {
  const std::string original = std::string(
                                   "; classes of the tests\n"
                                   "[registry.os2]\n"
                                   "; First class\n"
                                   "first = /lib/first.so:") +
                               kOther +
                               "\n"
                               "\n"
                               "[other]\n"
                               "key = value\n";
  Start(original);

  // Longer than Register writes: of these 250 characters 199 reach the comment line. Unlike an
  // overlong name, a description is cut and the entry kept.
  const std::string description(250, 'd');
  const nxComRegistration added = {&CLSID_Good, "added", description.c_str(), "/lib/added.so"};
  ASSERT_EQ(kOk, nxComRegistry::Register(&added));
  // The new key goes behind the last key of its section and before the blank lines, so the gap in
  // front of [other] stays as it was.
  const std::string withAdded = std::string(
                                    "; classes of the tests\n"
                                    "[registry.os2]\n"
                                    "; First class\n"
                                    "first = /lib/first.so:") +
                                kOther + "\n; " + std::string(199, 'd') +
                                "\nadded = /lib/added.so:" + kGood +
                                "\n"
                                "\n"
                                "[other]\n"
                                "key = value\n";
  EXPECT_EQ(withAdded, scratch.Read(file));

  // A key that exists keeps its place and comments; only its value changes.
  const nxComRegistration moved = {&CLSID_Good, "first", "ignored", "/lib/moved.so"};
  ASSERT_EQ(kOk, nxComRegistry::Register(&moved));
  std::string withMoved = withAdded;
  const std::string oldFirst = std::string("first = /lib/first.so:") + kOther;
  withMoved.replace(withMoved.find(oldFirst), oldFirst.size(),
                    std::string("first = /lib/moved.so:") + kGood);
  EXPECT_EQ(withMoved, scratch.Read(file));

  // Unregister finds the entry by name alone; the other fields may be null.
  const nxComRegistration removeMoved = {nullptr, "first", nullptr, nullptr};
  ASSERT_EQ(kOk, nxComRegistry::Unregister(&removeMoved));
  nxCLSID clsid;
  EXPECT_EQ(kENotfound, nxComRegistry::ClassIdFromName("first", &clsid));
  // The key is gone by now, so this adds it anew at the end of the section, this time with its
  // description as a comment.
  ASSERT_EQ(kOk, nxComRegistry::Register(&moved));
  ASSERT_EQ(kOk, nxComRegistry::Unregister(&added));
  ASSERT_EQ(kOk, nxComRegistry::Unregister(&moved));
  EXPECT_EQ(kENotfound, nxComRegistry::ClassIdFromName("added", &clsid));
  // Each key took its own comment line with it, while the comment above the section, the blank
  // line and the other section are untouched.
  EXPECT_EQ(std::string("; classes of the tests\n[registry.os2]\n\n[other]\nkey = value\n"),
            scratch.Read(file));
  // No temporary file is left beside the registry.
  EXPECT_EQ(std::vector<std::string>{"nxCOM.cfg"}, FilesIn(scratch.Path()));
}

// Enrolling a library needs no started registry: only the file changes, the classes come with
// Init, and nothing is held that Uninit would have to free (the leak checker sees to that).
TEST(ComRegistryFile, RegisterWithoutInitOnlyRewritesTheFile) {
  // Works without the fixture, so no TearDown calls Uninit afterwards. The Unregister near the end
  // runs on a stopped registry and must clean up after itself.
  nxtest::ScratchDir scratch;
  nxtest::EnvGuard env;
  env.Set("NX_COM", scratch.File("nxCOM.cfg"));
  const nxComRegistration registration = {&CLSID_Good, "good", "The good one", "/lib/good.so"};
  ASSERT_EQ(kOk, nxComRegistry::Register(&registration));
  EXPECT_EQ(std::string("[registry.os2]\n; The good one\ngood = /lib/good.so:") + kGood + "\n",
            scratch.Read("nxCOM.cfg"));
  nxCLSID clsid;
  EXPECT_EQ(kENotfound, nxComRegistry::ClassIdFromName("good", &clsid));
  // Points at something so that the null below proves the call clears the output even when the
  // registry was not started.
  void* out = &clsid;
  EXPECT_EQ(kEClassnotreg,
            nxComRegistry::GetClassObject(CLSID_Good, 1, nullptr, IID_nxClassFactory, &out));
  EXPECT_EQ(nullptr, out);

  ASSERT_EQ(kOk, nxComRegistry::Init());
  EXPECT_EQ(kOk, nxComRegistry::ClassIdFromName("good", &clsid));
  EXPECT_EQ(CLSID_Good, clsid);
  nxComRegistry::Uninit();

  ASSERT_EQ(kOk, nxComRegistry::Unregister(&registration));
  // The section header stays although its last key is gone.
  EXPECT_EQ("[registry.os2]\n", scratch.Read("nxCOM.cfg"));
  EXPECT_EQ(kENotfound, nxComRegistry::ClassIdFromName("good", &clsid));
}

TEST_F(ComRegistry, RegisterRefusesWhatItCannotWrite) {
  Start("[registry.os2]\n");
  EXPECT_EQ(kENotfound, nxComRegistry::Register(nullptr));
  EXPECT_EQ(kENotfound, nxComRegistry::Unregister(nullptr));
  // A registry file in a directory that does not exist cannot be saved.
  env.Set("NX_COM", scratch.File("missing/nxCOM.cfg"));
  const nxComRegistration registration = {&CLSID_Good, "good", "", "/lib/good.so"};
  // A missing file alone is no error, since Register would create it; what fails here is saving
  // into a folder that is not there.
  EXPECT_EQ(kEFail, nxComRegistry::Register(&registration));
  EXPECT_EQ(kEFail, nxComRegistry::Unregister(&registration));
}

// FileRead says whether the registry's classes were read, not whether the file looked
// readable; a file that exists but cannot be read is not replaced by one holding a single key.
TEST_F(ComRegistry, FileReadReportsTheRead) {
  // Init returns kOk in each of these cases, whether the file is missing, empty or unreadable, so
  // FileRead is the way to tell them apart.
  ASSERT_EQ(kOk, nxComRegistry::Init());
  EXPECT_FALSE(nxComRegistry::FileRead());  // missing
  nxComRegistry::Uninit();
  Start("");
  EXPECT_TRUE(nxComRegistry::FileRead());  // empty
  nxComRegistry::Uninit();

  // A folder opens but every read of it fails.
  const std::string folder = scratch.File("folder.cfg");
  std::filesystem::create_directory(folder);
  env.Set("NX_COM", folder);
  ASSERT_EQ(kOk, nxComRegistry::Init());
  EXPECT_FALSE(nxComRegistry::FileRead());
  const nxComRegistration registration = {&CLSID_Good, "good", "", "/lib/good.so"};
  EXPECT_EQ(kEFail, nxComRegistry::Register(&registration));
  // The failed Register must not have put a file in the folder's place.
  EXPECT_TRUE(std::filesystem::is_directory(folder));
  nxComRegistry::Uninit();

  // A file whose permissions forbid reading (not for a user whom permissions do not bind).
  env.Set("NX_COM", file);
  const std::string registry = std::string("[registry.os2]\nfirst = a.so:") + kGood + "\n";
  Start(registry);
  nxComRegistry::Uninit();
  // Writing stays allowed, so a Register that took the failed read for an empty file could
  // overwrite the entries.
  std::filesystem::permissions(file, std::filesystem::perms::owner_write);
  if (access(file.c_str(), R_OK) == 0)
    std::cout << "(unreadable file not tested: permissions do not bind this user)\n";
  else {
    ASSERT_EQ(kOk, nxComRegistry::Init());
    EXPECT_FALSE(nxComRegistry::FileRead());
    EXPECT_EQ(kEFail, nxComRegistry::Register(&registration));
    EXPECT_EQ(kEFail, nxComRegistry::Unregister(&registration));
  }
  // Reading must be allowed again before the contents can be compared. The comparison runs in the
  // skipped case too.
  std::filesystem::permissions(file, std::filesystem::perms::owner_all);
  EXPECT_EQ(registry, scratch.Read(file));
}

TEST_F(ComRegistry, RegistryFileChoice) {
  // NX_COM names the file; without it, the system-wide file when readable, else the one in
  // the current directory.
  EXPECT_EQ(file, nxComRegistry::FileName());
  env.Unset("NX_COM");
  // The expected name depends on the machine: the same test checks the system-wide file on one and
  // the local name on another.
  const std::string expected = access("/etc/nxCOM.cfg", R_OK) == 0 ? "/etc/nxCOM.cfg" : "nxCOM.cfg";
  EXPECT_EQ(expected, nxComRegistry::FileName());
}

TEST_F(ComRegistry, GetClassObjectResults) {
  // Each entry has its own class id, the last three differing just in their final byte (8e, 8f,
  // 90). GetClassObject searches by id, so a shared one would lead to the wrong library.
  Start(std::string("[registry.os2]\n"
                    "good = ") +
        Component("good") + ":" + kGood +
        "\n"
        "noentry = " +
        Component("noentry") + ":" + kOther +
        "\n"
        "missing = " +
        scratch.File("missing.so") +
        ":f375a78f-e2a6-43be-9381-497131cb6b8f\n"
        "failing = " +
        Component("failing") + ":f375a78f-e2a6-43be-9381-497131cb6b90\n");
  struct Case {
    const char* name;
    nxResult result;
  } cases[] = {
      {"noentry", kENoentrypoint},
      {"missing", kELibnotloaded},
      {"failing", kEFail},
  };
  for (const Case& c : cases) {
    nxCLSID clsid;
    ASSERT_EQ(kOk, nxComRegistry::ClassIdFromName(c.name, &clsid)) << c.name;
    // Non-null at first, so each failure must clear it. The failing component even stores its
    // object here before returning kEFail, and the caller must still see null.
    void* out = &clsid;
    EXPECT_EQ(c.result, nxComRegistry::GetClassObject(clsid, 1, nullptr, IID_nxClassFactory, &out))
        << c.name;
    EXPECT_EQ(nullptr, out) << c.name;
  }
  // The failing entry's left-over object was released.
  EXPECT_EQ(0, Counter(Component("failing"), "TestReferences"));

  const nxCLSID unknown = {1, 2, 3, {4, 5, 6, 7, 8, 9, 10, 11}};
  void* out = nullptr;
  EXPECT_EQ(kEClassnotreg, nxComRegistry::GetClassObject(unknown, 1, nullptr, IID_nxBase, &out));
  EXPECT_EQ(kEClassnotreg, nxComRegistry::CreateInstance(unknown, nullptr, 1, IID_nxBase, &out));
  EXPECT_EQ(nullptr, out);
}

TEST_F(ComRegistry, OneLoadServesEveryCallAndUninitUnloads) {
  const std::string good = Component("good");
  Start(std::string("[registry.os2]\ngood = ") + good + ":" + kGood + "\n");
  // The checks below need a fresh load: a copy left by an earlier test would keep its call count
  // and make Loaded true from the start.
  ASSERT_FALSE(Loaded(good));

  for (int i = 0; i < 2; i++) {
    void* out = nullptr;
    ASSERT_EQ(kOk, nxComRegistry::GetClassObject(CLSID_Good, 1, nullptr, IID_nxClassFactory, &out));
    ASSERT_NE(nullptr, out);
    // Each successful call hands over a factory reference. Without this release the reference
    // count below would be 2.
    static_cast<nxBase*>(out)->Release();
  }
  // The entry point is asked again on each request; it is the loaded library that is kept, not the
  // factory.
  EXPECT_EQ(2, Counter(good, "TestCalls"));
  EXPECT_EQ(0, Counter(good, "TestReferences"));

  // The library was recorded once: a second unload of its handle finds nothing.
  void* const module = dlopen(good.c_str(), RTLD_NOW | RTLD_NOLOAD);
  ASSERT_NE(nullptr, module);
  // Gives back the reference just taken. The handle stays usable because the registry still holds
  // the library, and the loader returns the same handle for the same library.
  dlclose(module);
  EXPECT_TRUE(UnloadComponentLibrary(module));
  EXPECT_FALSE(UnloadComponentLibrary(module));
  // One unload was enough, so the two requests above left a single loader reference.
  EXPECT_FALSE(Loaded(good));

  // Started again, the registry loads the library anew, and Uninit unloads it.
  nxComRegistry::Uninit();
  ASSERT_EQ(kOk, nxComRegistry::Init());
  void* out = nullptr;
  ASSERT_EQ(kOk, nxComRegistry::GetClassObject(CLSID_Good, 1, nullptr, IID_nxClassFactory, &out));
  // Must come before Uninit, since the factory's code and data lie in the library being unloaded.
  static_cast<nxBase*>(out)->Release();
  EXPECT_TRUE(Loaded(good));
  nxComRegistry::Uninit();
  EXPECT_FALSE(Loaded(good));
}

TEST_F(ComRegistry, CreateInstanceAsksTheFactory) {
  const std::string good = Component("good");
  Start(std::string("[registry.os2]\ngood = ") + good + ":" + kGood + "\n");
  void* out = nullptr;
  ASSERT_EQ(kOk, nxComRegistry::CreateInstance(CLSID_Good, nullptr, 1, IID_nxBase, &out));
  ASSERT_NE(nullptr, out);
  // Only the object keeps a reference; the factory was given back.
  EXPECT_EQ(1, Counter(good, "TestReferences"));
  static_cast<nxBase*>(out)->Release();

  // The factory refuses the interface: nothing is handed out, nothing stays referenced.
  const nxIID unknown = {9, 9, 9, {9, 9, 9, 9, 9, 9, 9, 9}};
  // Any non-null value will do; the variable's own address is at hand.
  out = &out;
  EXPECT_EQ(kENointerface, nxComRegistry::CreateInstance(CLSID_Good, nullptr, 1, unknown, &out));
  EXPECT_EQ(nullptr, out);
  // The object refuses without adding a reference, so releasing the factory takes the count from 1
  // back to 0.
  EXPECT_EQ(0, Counter(good, "TestReferences"));

  nxComRegistry::Uninit();
  EXPECT_FALSE(Loaded(good));
}

TEST_F(ComRegistry, SameClassIdTwiceFindsTheFirstEntry) {
  // The second entry names a library without an entry point. Had the search picked it, the result
  // would be kENoentrypoint, so kOk shows that the first was used.
  Start(std::string("[registry.os2]\n"
                    "first = ") +
        Component("good") + ":" + kGood +
        "\n"
        "second = " +
        Component("noentry") + ":" + kGood + "\n");
  nxCLSID first, second;
  ASSERT_EQ(kOk, nxComRegistry::ClassIdFromName("first", &first));
  ASSERT_EQ(kOk, nxComRegistry::ClassIdFromName("second", &second));
  EXPECT_EQ(first, second);
  void* out = nullptr;
  ASSERT_EQ(kOk, nxComRegistry::GetClassObject(second, 1, nullptr, IID_nxClassFactory, &out));
  static_cast<nxBase*>(out)->Release();
}

TEST_F(ComRegistry, LibraryNameEndsAtTheFirstColon) {
  // A library named with a drive letter is cut short there.
  Start(std::string("[registry.os2]\ndrive = C:") + Component("good") + ":" + kGood + "\n");
  nxCLSID clsid;
  EXPECT_EQ(kENotfound, nxComRegistry::ClassIdFromName("drive", &clsid));
}

TEST(ComponentLibraries, LoadLookUpAndUnload) {
  const std::string good = Component("good");
  // A library that does not load says why in its result.
  const struct {
    const char* name;
    const char* reason;  // a part of the error text
  } refused[] = {
      {"/nonexistent/library.so", "No such file"},
      {nullptr, "no module name"},
      {"", "no module name"},
  };
  for (const auto& c : refused) {
    const nxModuleResult loaded = LoadComponentLibrary(c.name);
    // The null name is replaced because a null character pointer must not be written to a stream.
    EXPECT_FALSE(loaded) << (c.name ? c.name : "(null)");
    EXPECT_EQ(nullptr, loaded.module);
    // Looks for a part of the text, because the loader's full message also holds details such as
    // the file name.
    EXPECT_NE(std::string::npos, loaded.error.find(c.reason)) << loaded.error;
  }

  const nxModuleResult loaded = LoadComponentLibrary(good.c_str());
  EXPECT_EQ("", loaded.error);
  nxModuleHandle const module = loaded.module;
  ASSERT_NE(nullptr, module);
  EXPECT_NE(nullptr, GetComponentLibrarySymbol(module, "DllGetClassObject"));
  EXPECT_EQ(nullptr, GetComponentLibrarySymbol(module, "DllRegisterServer"));

  char path[4096];
  ASSERT_TRUE(
      GetComponentLibraryPath(GetComponentLibrarySymbol(module, "TestCalls"), path, sizeof(path)));
  EXPECT_EQ('/', path[0]);
  EXPECT_NE(nullptr, std::strstr(path, "comreg_good.so"));
  // Four bytes cannot hold the path, and the call reports failure instead of success with a cut
  // path.
  EXPECT_FALSE(GetComponentLibraryPath(GetComponentLibrarySymbol(module, "TestCalls"), path, 4));

  int local = 0;
  // The address of a local variable is no library handle; it is refused because no load recorded
  // it.
  EXPECT_FALSE(UnloadComponentLibrary(&local));  // never recorded
  EXPECT_TRUE(UnloadComponentLibrary(module));
  EXPECT_FALSE(UnloadComponentLibrary(module));

  ASSERT_TRUE(LoadComponentLibrary(good.c_str()));
  ASSERT_TRUE(LoadComponentLibrary(good.c_str()));
  // Loaded twice, the library must be gone after this one call; a loader reference left over would
  // make the lookup below find it.
  UnloadAllComponentLibraries();
  void* const still = dlopen(good.c_str(), RTLD_NOW | RTLD_NOLOAD);
  EXPECT_EQ(nullptr, still);
  // Runs just when the check above has failed, and gives back the reference the lookup took.
  if (still) dlclose(still);
}

}  // namespace
