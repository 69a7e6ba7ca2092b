// The program's data files, copied from data/ into a test's scratch directory so that the program
// finds them in its working directory.
#ifndef NX_TESTS_STROLLVIEW_STROLLVIEW_DATA_H
#define NX_TESTS_STROLLVIEW_STROLLVIEW_DATA_H

#include <fstream>
#include <initializer_list>
#include <sstream>
#include <string>

#include "testkit/scratch.h"

namespace nxtest {

inline std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// The files a start of the program reads: its configuration, the built-in world with its textures
// and model, the library with the sounds and sprites, and the start-up script.
inline const std::initializer_list<const char*> kStrollviewFiles = {
    "nubrx.cfg", "world",   "standard.zip", "stone4.gif", "mystone2.gif", "nxlogo.gif",
    "urn.obj",   "urn.gif", "shell.gif",    "flame.gif",  "autoexec.cfg"};

inline void CopyDataFiles(ScratchDir& scratch, std::initializer_list<const char*> names) {
  for (const char* name : names)
    scratch.Write(name, ReadFile(std::string(NX_SOURCE_DIR "/data/") + name));
}

// The program as the tests start it: the plug-ins of this build, no window, and its sound written
// to a file in the scratch directory instead of a device.
inline void RunHeadlessAndSilent(EnvGuard& env, ScratchDir& scratch) {
  env.Set("NX_COM", NX_BIN_DIR "/nxCOM.cfg");
  env.Set("NX_HEADLESS", "1");
  env.Set("SDL_AUDIODRIVER", "disk");
  env.Set("SDL_DISKAUDIOFILE", scratch.File("audio.raw"));
}

}  // namespace nxtest

#endif
