#include "enroller.h"

#include <getopt.h>

#include <cerrno>
#include <cinttypes>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "system/iface/base.h"
#include "system/module.h"
#include "platform/inputfile.h"
#include "platform/platform.h"
#include "system/pluginkit/regfile.h"
#include "util/cfgfile.h"

bool verbose = false;

namespace {

const char* const kVersion = "0.0.1";
// Hexadecimal digits of a handle or an address: the whole pointer.
const int kPointerDigits = static_cast<int>(2 * sizeof(void*));

typedef nxResult (*nxServerEntry)();

// Progress lines end without a newline so that the next message completes them.
void Progress(const char* format, const char* a = nullptr, const char* b = nullptr) {
  if (!verbose) return;
  std::printf(format, a, b);
  std::fflush(stdout);
}

void Outcome(const char* text) {
  if (verbose) std::fputs(text, stdout);
  std::fflush(stdout);
}

// The loader searches its own folders for a bare file name; the user means the one here.
std::string LoadPath(const char* name) {
  if (std::strchr(name, '/')) return name;
  return std::string("./") + name;
}

// To standard output when asked for, to standard error when the command line was wrong.
void Help(const char* programName, FILE* out) {
  std::fprintf(out, "Nubrix COM object registration utility v%s\n", kVersion);
  std::fprintf(out, "Usage: %s {option/s} [shared library] [...]\n\n", programName);
  std::fprintf(out,
               "By default the program will register the COM components contained in the shared\n"
               "library passed on command line in the registry file that the environment\n"
               "variable NX_COM names (default is /etc/nxCOM.cfg when it is readable, else\n"
               "nxCOM.cfg in the current directory)\n\n");
  std::fprintf(out,
               "  -r   --register    Register COM components contained in file #\n"
               "  -u   --unregister  Unregister COM components contained in file #\n"
               "  -h   --help        Display this help text\n"
               "  -v   --verbose     Comment on what's happening\n"
               "       --version     Display program version\n");
  std::fflush(out);
}

// A registry file read in full, with the first line that is neither a section, a key nor a
// comment.
class nxRegistryText : public nxConfigFile {
 public:
  nxRegistryText(const char* data, size_t length) : nxConfigFile(';') { ParseMemory(data, length); }
  bool ParseError(const int lineNumber, const char*, int) override {
    badLine = lineNumber;
    return true;
  }
  // Whether it has sections and none of them is the registry's: some other program's settings,
  // which a registration would reformat and extend.
  bool ForeignSections() const {
    bool any = false;
    EnumSections(
        nullptr,
        [](void* user, const char*) {
          *static_cast<bool*>(user) = true;
          return true;
        },
        &any);
    return any && !SectionExists(nx_registry_file::kSection);
  }

  int badLine = 0;
};

// The folder part of a path, "." when it has none.
std::string FolderOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

// Whether the libraries may rewrite the registry file: what the name names must be a regular
// file that fits in memory, or nothing yet (a folder, a device or a pipe is no registry, and a
// pipe would never end), its folder must be there and writable (the file is replaced through a
// temporary file beside it), and a file that is already there must read as a registry (an empty
// one, or one without sections, is a new registry), or rewriting it would lose what it holds.
// False after the reason.
bool RegistryUsable(const std::string& name) {
  const platform::nxFileKind kind = platform::StatusOf(name.c_str()).kind;
  const int kindError = kind == platform::nxFileKind::kMissing ? errno : 0;
  const std::string refusal =
      platform::InputFileProblem(name.c_str(), platform::kMaxWholeFileBytes);
  if (!refusal.empty()) {
    std::fprintf(stderr, "ERROR: \"%s\" is not a registry file (it %s); it is left as it is\n",
                 name.c_str(), refusal.c_str());
    std::fflush(stdout);
    return false;
  }
  const std::string folder = FolderOf(name);
  int folderError = 0;
  const platform::nxFileKind folderKind = platform::StatusOf(folder.c_str()).kind;
  if (folderKind == platform::nxFileKind::kMissing) folderError = errno;
  else if (folderKind != platform::nxFileKind::kFolder) folderError = ENOTDIR;
  else if (!platform::CanWriteInto(folder.c_str())) folderError = errno;
  if (folderError) {
    std::fprintf(stderr, "ERROR: Cannot write the registry file \"%s\": folder \"%s\": %s\n",
                 name.c_str(), folder.c_str(), std::strerror(folderError));
    std::fflush(stdout);
    return false;
  }
  if (kind == platform::nxFileKind::kMissing) {
    if (kindError == ENOENT) return true;  // made by the first registration
    std::fprintf(stderr, "ERROR: Cannot read the registry file \"%s\": %s\n", name.c_str(),
                 std::strerror(kindError));
    std::fflush(stdout);
    return false;
  }
  std::string text;
  // Checked again on what is opened: the file may have been put in another's place meanwhile.
  std::string replaced;
  FILE* const file = platform::OpenInputFile(name.c_str(), platform::kMaxWholeFileBytes, &replaced);
  if (!file) {
    std::fprintf(stderr, "ERROR: Cannot read the registry file \"%s\": %s\n", name.c_str(),
                 replaced.empty() ? std::strerror(errno) : ("it " + replaced).c_str());
    std::fflush(stdout);
    return false;
  }
  char buffer[8192];
  size_t n;
  while ((n = std::fread(buffer, 1, sizeof(buffer), file)) > 0) text.append(buffer, n);
  const bool readError = std::ferror(file) != 0;
  std::fclose(file);
  const nxRegistryText registry(text.data(), text.size());
  const char* reason = nullptr;
  char line[64] = "";
  std::string sections;
  if (readError) reason = "it cannot be read whole";
  else if (text.find('\0') != std::string::npos) reason = "it holds binary data";
  else if (registry.badLine > 0) {
    std::snprintf(line, sizeof(line), "line %d is neither a section, a key nor a comment",
                  registry.badLine);
    reason = line;
  } else if (registry.ForeignSections()) {
    sections = std::string("it has sections, but not [") + nx_registry_file::kSection + "]";
    reason = sections.c_str();
  }
  if (!reason) return true;
  std::fprintf(stderr, "ERROR: \"%s\" is not a registry file (%s); it is left as it is\n",
               name.c_str(), reason);
  std::fflush(stdout);
  return false;
}

// Whether any key of the registry names the library (by the full path a library registers
// itself under).
bool IsRegistered(const char* libraryPath) {
  struct Search {
    const char* path;
    bool found;
  } search = {libraryPath, false};
  // A registry file that is missing or cannot be read names no library: not registered.
  (void)nx_registry_file::ReadEntries(
      [](const nxComRegistryEntry& entry, void* data) {
        Search* const s = static_cast<Search*>(data);
        if (std::strcmp(entry.libraryName, s->path) == 0) s->found = true;
      },
      &search);
  return search.found;
}

}  // namespace

bool RegisterLibrary(const char* libraryName, const bool registerIt) {
  Progress("Loading shared library %s ...", libraryName);
  const std::string path = LoadPath(libraryName);
  const nxModuleResult loaded = LoadComponentLibrary(path.c_str());
  nxModuleHandle const library = loaded.module;
  if (!library) {
    if (verbose) std::printf(" FAILED: %s\n", loaded.error.c_str());
    else
      std::fprintf(stderr, "ERROR: Failed to load library \"%s\": %s\n", libraryName,
                   loaded.error.c_str());
    std::fflush(stdout);
    return false;
  }
  if (verbose)
    std::printf("OK, handle = %0*" PRIXPTR "\n", kPointerDigits,
                reinterpret_cast<uintptr_t>(library));

  const char* const entryName = registerIt ? "DllRegisterServer" : "DllUnregisterServer";
  Progress("Looking for \"%s\" entry ...", entryName);
  void* const address = GetComponentLibrarySymbol(library, entryName);
  if (!address) {
    if (verbose) Outcome(" FAILED\n");
    else
      std::fprintf(stderr, "ERROR: Failed to find entry \"%s\" in library \"%s\"\n", entryName,
                   libraryName);
    std::fflush(stdout);
    return false;
  }
  if (verbose)
    std::printf("OK, address = %0*" PRIXPTR "\n", kPointerDigits,
                reinterpret_cast<uintptr_t>(address));

  // Unregistering what was never registered would only rewrite the registry unchanged and
  // claim a success.
  if (!registerIt) {
    const std::string registry = nx_registry_file::Name();
    Progress("Looking for the library in \"%s\" ...", registry.c_str());
    char own[PATH_MAX];
    if (!GetComponentLibraryPath(address, own, sizeof(own)) || !IsRegistered(own)) {
      if (verbose) Outcome(" FAILED: not registered\n");
      else
        std::fprintf(stderr, "ERROR: Library \"%s\" is not registered in \"%s\"\n", libraryName,
                     registry.c_str());
      std::fflush(stdout);
      UnloadComponentLibrary(library);
      return false;
    }
    Outcome("OK\n");
  }
  Progress("Calling the \"%s\" entry ...", entryName);

  const nxServerEntry entry = reinterpret_cast<nxServerEntry>(address);
  if (entry() < 0) {
    if (verbose) Outcome(" FAILED\n");
    else
      std::fprintf(stderr, "ERROR: Library \"%s\" failed to register in COM class registry!\n",
                   libraryName);
    std::fflush(stdout);
    return false;
  }
  Outcome("OK\n");

  Progress("Unloading library \"%s\"...", libraryName);
  if (!UnloadComponentLibrary(library)) {
    if (verbose) Outcome(" FAILED\n");
    else std::fprintf(stderr, "WARNING: Unable to unload library \"%s\"!\n", libraryName);
  } else Outcome("OK\n");
  std::printf("Library \"%s\" successfully %sregistered\n", libraryName, registerIt ? "" : "de");
  std::fflush(stdout);
  return true;
}

int EnrollerMain(int argc, char** argv) {
  const char* const programName = argc > 0 && argv[0] ? argv[0] : "enroller";
  static const option kLongOptions[] = {
      {"register", no_argument, nullptr, 'r'}, {"unregister", no_argument, nullptr, 'u'},
      {"help", no_argument, nullptr, 'h'},     {"verbose", no_argument, nullptr, 'v'},
      {"version", no_argument, nullptr, 'V'},  {nullptr, 0, nullptr, 0}};
  bool registerIt = true;
  verbose = false;
  optind = 0;  // a full rescan, so that the tool can run more than once in one process
  for (;;) {
    const int c = getopt_long(argc, argv, "ruhv", kLongOptions, nullptr);
    if (c == -1) break;
    switch (c) {
    case 'r': registerIt = true; break;
    case 'u': registerIt = false; break;
    case 'v': verbose = true; break;
    case 'h': Help(programName, stdout); return 0;
    case 'V':
      std::printf("%s version %s\n\n", programName, kVersion);
      std::fflush(stdout);
      return 0;
    default: return 1;  // getopt_long has said what it did not understand
    }
  }
  if (optind >= argc) {
    Help(programName, stderr);
    return 1;
  }
  // A registry that cannot take the libraries' keys is refused before any library runs.
  if (!RegistryUsable(nx_registry_file::Name())) return 1;
  bool allDone = true;
  for (int i = optind; i < argc; i++)
    if (!RegisterLibrary(argv[i], registerIt)) allDone = false;
  return allDone ? 0 : 1;
}
