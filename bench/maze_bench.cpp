// The -infinite maze as it grows: the program's application started headless in a scratch copy
// of data/, then 1000 cells built through the open exits in the order they appear (each cell
// built, lit and given its colliders as a first draw of its exit would). Prints the time per
// cell (wall clock and processor) and the heap the maze took for the 1000 cells, in all and per
// cell. Then the growth of a frame's cost: at 250, 500 and 1000 cells (n, 2n, 4n sectors) the
// start view is drawn 200 times. A frame visits the sectors seen through portals from the
// camera's, not the rest of the world: its row gives the time per frame and per polygon the
// frame drew (portals included) with what it visited, and both stay flat while the world grows
// around the same view.
#include <malloc.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <deque>
#include <fstream>
#include <iterator>
#include <string>

#include "apps/strollview/maze.h"
#include "apps/strollview/strollview.h"
#include "engine/polygon.h"
#include "engine/sector.h"
#include "engine/world.h"
#include "system/system.h"
#include "util/cfgfile.h"

namespace {

const int kCells = 1000;
const int kFrameRows[] = {250, 500, 1000};
const int kFrames = 200;

// Copies a file of data/ into the working directory.
bool CopyData(const char* name) {
  std::ifstream in(std::string(NX_SOURCE_DIR "/data/") + name, std::ios::binary);
  std::ofstream out(name, std::ios::binary);
  out << in.rdbuf();
  return bool(in) && bool(out);
}

// The exits of the sector that lead nowhere yet.
void AddOpenExits(nxSector* sector, std::deque<nxMazeCellBuilder*>& open) {
  for (int i = 0; i < sector->GetNumPolygons(); i++) {
    nxPortal* const portal = sector->GetPolygon(i)->GetPortal();
    if (portal && !portal->GetSector()) open.push_back(static_cast<nxMazeCellBuilder*>(portal));
  }
}

size_t HeapInUse() { return mallinfo2().uordblks; }

}  // namespace

int main() {
  char dir[] = "/tmp/maze_bench.XXXXXX";
  if (!mkdtemp(dir) || chdir(dir) != 0) return 1;
  for (const char* name : {"nubrx.cfg", "standard.zip", "stone4.gif", "mystone2.gif"})
    if (!CopyData(name)) return 1;
  std::ofstream("autoexec.cfg").close();
  setenv("NX_COM", NX_BIN_DIR "/nxCOM.cfg", 1);
  setenv("NX_HEADLESS", "1", 1);
  setenv("SDL_AUDIODRIVER", "dummy", 1);

  std::srand(1);
  Strollview* const app = new Strollview();
  strollviewApp = app;
  SystemConfig = new nxConfigFile("nubrx.cfg", ';');
  const char* argv[] = {"strollview", "-nofps", "-mode", "640x480", "-infinite"};
  int status = 1;
  if (app->Start(5, argv)) {
    std::deque<nxMazeCellBuilder*> open;
    for (int i = 0; i < app->world->sectors.Length(); i++)
      AddOpenExits(static_cast<nxSector*>(app->world->sectors.GetObject(i)), open);
    const size_t heapBefore = HeapInUse();
    const auto begin = std::chrono::steady_clock::now();
    const std::clock_t cpuBegin = std::clock();
    int built = 0;
    double untimed = 0, untimedCpu = 0, framesHeap = 0;
    size_t row = 0;
    while (built < kCells && !open.empty()) {
      nxMazeCellBuilder* const exit = open.front();
      open.pop_front();
      app->maze->BuildTarget(exit, app->driver3D);
      AddOpenExits(exit->GetSector(), open);
      built++;
      if (row < std::size(kFrameRows) && built == kFrameRows[row]) {
        row++;
        // Frames drawn between the builds stay out of the time and heap per cell.
        const double heapAtFrames = double(HeapInUse());
        const auto drawBegin = std::chrono::steady_clock::now();
        const std::clock_t drawCpu = std::clock();
        app->NextFrame(0, SystemGetTime());  // the first frame lights what it sees first
        const auto framesBegin = std::chrono::steady_clock::now();
        const std::clock_t framesCpu = std::clock();
        for (int i = 0; i < kFrames; i++) app->NextFrame(0, SystemGetTime());
        const auto end = std::chrono::steady_clock::now();
        const double frame =
            std::chrono::duration<double>(end - framesBegin).count() * 1000.0 / kFrames;
        const double frameCpu =
            double(std::clock() - framesCpu) * 1000.0 / CLOCKS_PER_SEC / kFrames;
        // Every frame of the row draws the same view: the last one's counts are each one's.
        const nxFrameStats& counts = app->world->GetFrameStats();
        const int drawn = counts.polygonsDrawn > 0 ? counts.polygonsDrawn : 1;
        std::printf(
            "frame at %4d cells (%5d sectors): %.3f ms per frame (%.3f ms of processor time); "
            "%d sector visits, %d polygons drawn: %.3f us per polygon drawn\n",
            built, app->world->sectors.Length(), frame, frameCpu, counts.portalsDrawn + 1,
            counts.polygonsDrawn, frame * 1000.0 / drawn);
        untimed += std::chrono::duration<double>(end - drawBegin).count();
        untimedCpu += double(std::clock() - drawCpu) / CLOCKS_PER_SEC;
        framesHeap += double(HeapInUse()) - heapAtFrames;
      }
    }
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count() - untimed;
    const double cpu = double(std::clock() - cpuBegin) / CLOCKS_PER_SEC - untimedCpu;
    const double grown = double(HeapInUse()) - double(heapBefore) - framesHeap;
    int waiting = 0;
    for (const nxMazeCellBuilder* const exit : open) waiting += exit->CountPending();
    std::printf("cells built: %d (%zu exits still open, %d light views waiting at them)\n", built,
                open.size(), waiting);
    std::printf("time per cell: %.3f ms (%.3f ms of processor time)\n",
                1000.0 * seconds / (built ? built : 1), 1000.0 * cpu / (built ? built : 1));
    std::printf("heap after %d cells: %.1f MiB more, %.1f KiB per cell\n", built,
                grown / (1024.0 * 1024.0), grown / 1024.0 / (built ? built : 1));
    status = built == kCells ? 0 : 1;
  }
  app->FreeBindings();
  delete app;
  strollviewApp = nullptr;
  delete SystemConfig;
  SystemConfig = nullptr;
  std::system((std::string("rm -rf '") + dir + "'").c_str());
  return status;
}
