#include "enroller.h"

#include <getopt.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "system/iface/base.h"
#include "system/module.h"

bool verbose = false;

namespace {

const char* const kVersion = "0.0.1";

typedef nxResult (*nxServerEntry)();

// Progress lines end without a newline so that the next message completes them.
void Progress(const char* format, const char* a = nullptr) {
  if (!verbose) return;
  std::printf(format, a);
  std::fflush(stdout);
}

void Outcome(const char* text) {
  if (verbose) std::fputs(text, stdout);
  std::fflush(stdout);
}

// Handles and addresses are shown as the unsigned 32-bit numbers the messages were made for.
unsigned long Low32(const void* pointer) {
  return static_cast<unsigned long>(static_cast<uint32_t>(reinterpret_cast<uintptr_t>(pointer)));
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
               "library passed on command line; if Nubrix was compiled with private\n"
               "COM support (i.e. not system-wide), it will register the component(s) in the\n"
               "configuration file passed in the -c switch (default is nxCOM.cfg)\n\n");
  std::fprintf(out,
               "  -r   --register    Register COM components contained in file #\n"
               "  -u   --unregister  Unregister COM components contained in file #\n"
               "  -h   --help        Display this help text\n"
               "  -v   --verbose     Comment on what's happening\n"
               "       --version     Display program version\n");
  std::fflush(out);
}

}  // namespace

bool RegisterLibrary(const char* libraryName, const bool registerIt) {
  Progress("Loading shared library %s ...", libraryName);
  const std::string path = LoadPath(libraryName);
  nxModuleHandle const library = LoadComponentLibrary(path.c_str());
  if (!library) {
    if (verbose) Outcome(" FAILED\n");
    else std::fprintf(stderr, "ERROR: Failed to load library \"%s\"\n", libraryName);
    std::fflush(stdout);
    return false;
  }
  if (verbose) std::printf("OK, handle = %08lX\n", Low32(library));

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
  if (verbose) std::printf("OK, address = %08lX\n", Low32(address));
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
  bool allDone = true;
  for (int i = optind; i < argc; i++)
    if (!RegisterLibrary(argv[i], registerIt)) allDone = false;
  return allDone ? 0 : 1;
}
