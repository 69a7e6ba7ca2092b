// strollview's frame rate on its start world: the program run headless on one core in a scratch
// copy of data/, walked along the README's headless tour to the urn under the flame, then its
// `perftest` (100 frames) repeated, at 640 x 480 and 1920 x 1080 in 8 and 32 bits. Prints each
// measurement and, for each size and depth, the median frames per second with the time of a
// frame and of a pixel (a frame of 2.25 times the pixels should cost about 2.25 times as much).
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
std::vector<double> Measure(const std::string& dir, const char* mode, const int depth) {
  const std::string command =
      "cd '" + dir +
      "' && NX_HEADLESS=1 NX_COM='" NX_BIN_DIR
      "/nxCOM.cfg' SDL_AUDIODRIVER=dummy taskset -c 0 '" NX_BIN_DIR "/strollview' -nofps -mode " +
      mode + " -depth " + std::to_string(depth) + " -exec bench.exec > output.txt 2>&1";
  std::vector<double> rates;
  if (std::system(command.c_str()) != 0) {
    std::fprintf(stderr, "strollview failed at %s, %d bits:\n%s\n", mode, depth,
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
  // The tour up to its screenshot: the steps and turns, without what it does at its end.
  std::string script;
  std::istringstream tour(Read(std::string(NX_SOURCE_DIR "/data/headless.exec")));
  std::string line;
  while (std::getline(tour, line) && line.rfind("capture", 0) != 0) script += line + "\n";
  for (int i = 0; i < kRuns; i++) script += "perftest\n";
  Write(std::string(dir) + "/bench.exec", script + "quit\n");

  const struct {
    const char* mode;
    double pixels;
  } sizes[] = {{"640x480", 640.0 * 480}, {"1920x1080", 1920.0 * 1080}};
  int status = 0;
  for (const auto& size : sizes)
    for (const int depth : {8, 32}) {
      std::vector<double> rates = Measure(dir, size.mode, depth);
      if (rates.empty()) {
        status = 1;
        continue;
      }
      std::printf("%9s %2d bits:", size.mode, depth);
      for (const double r : rates) std::printf(" %.0f", r);
      std::sort(rates.begin(), rates.end());
      const double median = rates[rates.size() / 2];
      std::printf("  -> median %.0f frames per second, %.1f us per frame, %.2f ns per pixel\n",
                  median, 1e6 / median, 1e9 / median / size.pixels);
    }
  std::system((std::string("rm -rf '") + dir + "'").c_str());
  return status;
}
