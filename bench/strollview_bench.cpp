// strollview's frame rate on its start world: the program run headless on one core in a scratch
// copy of data/, its `perftest` (100 frames) repeated, at 640 x 480 in 8 and 32 bits.
// Prints each measurement and the median frames per second of each depth.
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

const int kRuns = 9;

std::string Read(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

bool Write(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary);
  out << bytes;
  return bool(out);
}

// The frames per second of every perftest line the program printed.
std::vector<double> Measure(const std::string& dir, const int depth) {
  const std::string command = "cd '" + dir +
                              "' && NX_HEADLESS=1 NX_COM='" NX_BIN_DIR
                              "/nxCOM.cfg' SDL_AUDIODRIVER=dummy taskset -c 0 '" NX_BIN_DIR
                              "/strollview' -nofps -mode 640x480 -depth " +
                              std::to_string(depth) + " -exec bench.exec > output.txt 2>&1";
  std::vector<double> rates;
  if (std::system(command.c_str()) != 0) {
    std::fprintf(stderr, "strollview failed at %d bits:\n%s\n", depth,
                 Read(dir + "/output.txt").c_str());
    return rates;
  }
  std::istringstream lines(Read(dir + "/output.txt"));
  std::string line;
  const std::string marker = "secs to render 100 frames: ";
  while (std::getline(lines, line)) {
    const size_t at = line.find(marker);
    if (at != std::string::npos) rates.push_back(std::atof(line.c_str() + at + marker.size()));
  }
  return rates;
}

}  // namespace

int main() {
  char dir[] = "/tmp/strollview_bench.XXXXXX";
  if (!mkdtemp(dir)) return 1;
  for (const char* name : {"nubrx.cfg", "world", "standard.zip", "stone4.gif", "mystone2.gif",
                           "nxlogo.gif", "urn.obj", "urn.gif", "shell.gif", "flame.gif"})
    Write(std::string(dir) + "/" + name, Read(std::string(NX_SOURCE_DIR "/data/") + name));
  std::string script;
  for (int i = 0; i < kRuns; i++) script += "perftest\n";
  Write(std::string(dir) + "/bench.exec", script + "quit\n");

  int status = 0;
  for (const int depth : {8, 32}) {
    std::vector<double> rates = Measure(dir, depth);
    if (rates.empty()) {
      status = 1;
      continue;
    }
    std::printf("640x480 %2d bits:", depth);
    for (const double r : rates) std::printf(" %.0f", r);
    std::sort(rates.begin(), rates.end());
    std::printf("  -> median %.0f frames per second\n", rates[rates.size() / 2]);
  }
  std::system((std::string("rm -rf '") + dir + "'").c_str());
  return status;
}
