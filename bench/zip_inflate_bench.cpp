// Reading one large deflated member out of a zip archive, beside the unzip tool writing the same
// member to /dev/null. The archive (a 100 MB member of text-like data) is made once in a temporary
// folder with the zip tool and removed at the end.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <unistd.h>

#include "util/ziparchive.h"

namespace {

constexpr size_t kMemberSize = 100u << 20;

struct Archive {
  std::string dir;
  std::string zip;
  bool ok = false;

  Archive() {
    char pattern[] = "/tmp/nxzipbench.XXXXXX";
    if (!mkdtemp(pattern)) return;
    dir = pattern;
    zip = dir + "/big.zip";
    // Words from a small vocabulary with numbers between them: compresses about 3:1, as text
    // and world files do.
    const char* const words[] = {"POLYGON", "VERTEX", "TEXTURE", "PORTAL", "SECTOR", "ROOM",
                                 "LIGHT",   "(",      ")",       ",",      "'wall'", "\n  "};
    std::string data;
    data.reserve(kMemberSize);
    uint32_t seed = 12345;
    while (data.size() < kMemberSize) {
      seed = seed * 1103515245u + 12345u;
      data += words[(seed >> 16) % 12];
      data += std::to_string((seed >> 8) % 1000);
    }
    data.resize(kMemberSize);
    FILE* const f = fopen((dir + "/member.txt").c_str(), "wb");
    if (!f) return;
    const bool written = fwrite(data.data(), 1, data.size(), f) == data.size();
    fclose(f);
    const std::string command = "cd '" + dir + "' && zip -q big.zip member.txt && rm member.txt";
    ok = written && system(command.c_str()) == 0;
  }
  ~Archive() {
    if (!dir.empty()) {
      unlink(zip.c_str());
      unlink((dir + "/member.txt").c_str());
      rmdir(dir.c_str());
    }
  }
};

Archive& TheArchive() {
  static Archive archive;
  return archive;
}

void ZipRead(benchmark::State& state) {
  Archive& archive = TheArchive();
  if (!archive.ok) return state.SkipWithError("cannot make the archive (zip tool missing?)");
  for (auto _ : state) {
    nxZipArchive zip(archive.zip.c_str());
    size_t size = 0;
    char* const data = zip.Read("member.txt", &size);
    if (!data || size != kMemberSize) return state.SkipWithError("member not read");
    benchmark::DoNotOptimize(data[size / 2]);
    delete[] data;
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kMemberSize));
}

void UnzipTool(benchmark::State& state) {
  Archive& archive = TheArchive();
  if (!archive.ok) return state.SkipWithError("cannot make the archive (zip tool missing?)");
  const std::string command = "unzip -p '" + archive.zip + "' member.txt > /dev/null";
  for (auto _ : state)
    if (system(command.c_str()) != 0) return state.SkipWithError("unzip failed");
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kMemberSize));
}

}  // namespace

BENCHMARK(ZipRead)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(5.0);
BENCHMARK(UnzipTool)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(5.0);
int main(int argc, char** argv) {
  TheArchive();  // made before any timing starts
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
