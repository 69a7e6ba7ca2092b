/*
 * Runs world-loading tests against real files in a scratch directory while counting fatal errors
 * instead of stopping on them. SetUp registers the media loaders, swaps in the counting hook and
 * makes a world bound to the recording system; TearDown undoes the hook and deletes the world.
 * Between them, the helpers write archives, levels and world texts, and build small BMP and WAV
 * files in memory.
 */
#include "loader/loader_helpers.h"

#include <cstdio>
#include <fstream>
#include <sstream>

#include "engine/globals.h"
#include "engine/world.h"
#include "loader/worldfile.h"
#include "media/imgloader.h"
#include "media/sndloader.h"
#include "system/system.h"
#include "util/ziparchive.h"

int LoaderTest::fatalCalls = 0;

nxResult nxRecordingSystem::FOpen(const char* name, const char* mode, FILE** stream) {
  *stream = fopen(name, mode);
  return *stream ? kOk : kEFail;
}

// A null stream is accepted, since fclose itself must not be given one.
nxResult nxRecordingSystem::FClose(FILE* stream) {
  if (stream) fclose(stream);
  return kOk;
}

void LoaderTest::RecordFatal(int, bool) { fatalCalls++; }

void LoaderTest::SetUp() {
  nxRegisterImageLoaders();
  nxRegisterSoundLoaders();
  // The hook is kept as a void pointer and cast back to its function type in TearDown.
  savedHook = reinterpret_cast<void*>(FatalErrorHandler);
  FatalErrorHandler = RecordFatal;
  fatalCalls = 0;
  world = new nxWorld();
  world->Bind(&sys);
  world->Clear();  // as binding it to a system does: it makes the texture list
}

void LoaderTest::TearDown() {
  // A test that deletes the world itself must set the pointer to null, which makes this delete do
  // nothing. The counting hook is still installed while the world is destroyed.
  delete world;
  world = nullptr;
  FatalErrorHandler = reinterpret_cast<nxFatalErrorFunc>(savedHook);
}

void LoaderTest::WriteZip(const std::string& name,
                          const std::vector<std::pair<std::string, std::string>>& members) {
  // Starts from no file, so that members of an earlier archive of that name cannot remain.
  remove(name.c_str());
  nxZipArchive zip(name.c_str());
  for (const auto& m : members) {
    nxZipEntry* const entry = zip.NewFile(m.first.c_str(), m.second.size());
    // A failed ASSERT returns from this helper only; the calling test runs on unless it checks for
    // the failure.
    ASSERT_TRUE(zip.Write(entry, m.second.data(), m.second.size()));
  }
  ASSERT_TRUE(zip.Flush());
}

void LoaderTest::CopyData(const std::string& relative, const std::string& name) {
  std::ifstream in(std::string(NX_SOURCE_DIR) + "/data/" + relative, std::ios::binary);
  ASSERT_TRUE(in.good()) << relative;
  std::stringstream bytes;
  bytes << in.rdbuf();
  scratch.Write(name, bytes.str());
}

void LoaderTest::CopyUnlitLevel(const std::string& relative, const std::string& name) {
  CopyData(relative, name);
  // Opens the scratch copy, so the deletions never touch the level in data/.
  nxZipArchive level(scratch.File(name).c_str());
  for (const std::string& member : level.MemberNames())
    if (member == "precalc_info" || member.compare(0, 3, "LM_") == 0)
      level.DeleteFile(member.c_str());
  ASSERT_TRUE(level.Flush());
}

bool LoaderTest::LoadText(const std::string& text) {
  scratch.Write("w.txt", text);
  // The reader goes on past statement-level errors, so that a test sees all of them.
  loaded = OpenWorldFile(world, nullptr, "w.txt", nxLoadErrors::kGoOn);
  return loaded.ok;
}

void TwoTextureTest::SetUp() {
  LoaderTest::SetUp();
  scratch.Write("a.bmp", MakeBmp(8, 8, 10, 20, 30));
  scratch.Write("b.bmp", MakeBmp(8, 8, 40, 50, 60));
}

bool TwoTextureTest::Load(const std::string& body) {
  return LoadText("WORLD 'w' ( TEXTURES ( TEXTURE 'a.bmp' () TEXTURE 'b.bmp' () )\n" + body +
                  "\n)");
}

namespace {

void Put16(std::string& s, unsigned v) {
  s += char(v & 255);
  s += char((v >> 8) & 255);
}
// Both formats are little-endian, so the low half goes first: 0x12345678 is written as 78 56 34
// 12.
void Put32(std::string& s, unsigned v) {
  Put16(s, v & 0xFFFF);
  Put16(s, v >> 16);
}

}  // namespace

std::string MakeBmp(int width, int height, unsigned char r, unsigned char g, unsigned char b) {
  // BMP rows are padded to a multiple of 4 bytes: 5 pixels take 15 bytes and give 16, while 8
  // pixels take 24 and stay 24.
  const int rowSize = (width * 3 + 3) & ~3;
  std::string s = "BM";
  Put32(s, 54 + rowSize * height);
  Put32(s, 0);
  Put32(s, 54);
  Put32(s, 40);
  Put32(s, width);
  Put32(s, height);
  Put16(s, 1);
  Put16(s, 24);
  Put32(s, 0);
  Put32(s, rowSize * height);
  Put32(s, 2835);
  Put32(s, 2835);
  Put32(s, 0);
  Put32(s, 0);
  for (int y = 0; y < height; y++) {
    std::string row;
    for (int x = 0; x < width; x++) {
      // BMP stores the channels as blue, green, red.
      row += char(b);
      row += char(g);
      row += char(r);
    }
    row.resize(rowSize, 0);
    s += row;
  }
  return s;
}

std::string MakeWav(int samples) {
  std::string s = "RIFF";
  // The RIFF size leaves out its own first 8 bytes: the header is 44 bytes long, hence 36 plus the
  // data.
  Put32(s, 36 + samples);
  s += "WAVEfmt ";
  Put32(s, 16);
  Put16(s, 1);
  Put16(s, 1);
  Put32(s, 8000);
  Put32(s, 8000);
  Put16(s, 1);
  Put16(s, 8);
  s += "data";
  Put32(s, samples);
  // Unsigned 8-bit silence is 128, so this is a sawtooth from 128 up to 188 that repeats every 16
  // samples.
  for (int i = 0; i < samples; i++) s += char(128 + (i % 16) * 4);
  return s;
}
