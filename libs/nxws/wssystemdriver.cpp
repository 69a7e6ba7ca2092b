/*
 * Brings up the display for a windowing application, passes each frame on to it and keeps a
 * screenful of console text that it can paint without any window. Initialize connects application,
 * world and drivers and sizes the text buffer from the screen. ConsoleOut cuts text into lines
 * through Append and NewLine, then repaints the whole buffer. An exit handler deletes the
 * application last initialised, unless nxWsForgetApplication has withdrawn it before.
 */
#include "nxws/wssystemdriver.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "engine/world.h"
#include "nxws/application.h"
#include "nxws/nxgfxppl/graphicspipeline.h"
#include "system/eventring.h"
#include "system/iface/driver2d.h"
#include "system/iface/driver3d.h"
#include "system/iface/texturemanager.h"
#include "system/inputevent.h"
#include "system/system.h"
#include "util/cfgfile.h"

namespace {

// The application the exit handler deletes; cleared when the application goes first.
nxApplication* liveApplication = nullptr;

void DeleteApplicationAtExit() {
  // The pointer is cleared before the delete, so that a call of nxWsForgetApplication from within
  // it finds nothing left to do. Without a System the application is left alone.
  nxApplication* const application = liveApplication;
  liveApplication = nullptr;
  if (application && System) delete application;
  System = nullptr;
}

}  // namespace

void nxWsForgetApplication(nxApplication* application) {
  // The comparison keeps one application's end from withdrawing another that was initialised
  // later.
  if (liveApplication == application) liveApplication = nullptr;
}

nxWsSystemDriver::nxWsSystemDriver(nxApplication* const owner, nxWorld* const skinWorld)
    : currentLine(0),
      lineCount(0),
      lineLength(0),
      currentPen(1),
      application(owner),
      world(skinWorld) {}

nxWsSystemDriver::~nxWsSystemDriver() {
  FreeLines();
  application = nullptr;
  world = nullptr;
}

void nxWsSystemDriver::FreeLines() {
  lines.clear();
  linePens.clear();
  lineCount = 0;
}

nxSuccess nxWsSystemDriver::Initialize(const int argc, const char* const* argv,
                                       nxDriverOptions* const driverOptions) {
  // Has to come first: the pipeline and the text buffer below use the drivers that the base class
  // holds.
  if (!nxOS2System::Initialize(argc, argv, driverOptions)) return false;
  application->pipeline->SetDrivers(driver3D, driver2D, driver2DInfo);

  int width = 0, height = 0;
  driver2DInfo->GetWidth(&width);
  driver2DInfo->GetHeight(&height);
  FreeLines();
  // Allows four pixels a character and two spare pixels a line. On a screen of 640 by 480 with
  // text 10 high that makes 160 characters and 480 / 12 = 40 lines.
  lineLength = width / 4;
  const int lineHeight = application->TextHeight() + 2;
  lineCount = lineHeight > 0 ? height / lineHeight : 0;
  // Append and NewLine index the buffer without a check, so there is at least one line.
  if (lineCount < 1) lineCount = 1;
  lines.assign(size_t(lineCount), std::string());
  linePens.assign(size_t(lineCount), 0);
  currentLine = 0;
  currentPen = 1;

  world->Initialize(&scfiSystem, driver3D, SystemConfig);
  if (!Open(application->GetText() ? application->GetText() : "")) return false;
  application->SetWorld(world);

  // A driver without a texture manager is no failure: the palette steps are just left out.
  nxTextureManager* textures = nullptr;
  if (nxSucceeded(driver3D->GetTextureManager(&textures)) && textures) {
    textures->Initialize();
    // Reserves an even grid of 8 reds, 8 greens and 4 blues, 256 colours in all. The grid must be
    // complete before Prepare and AllocPalette.
    for (int r = 0; r < 256; r += 32)
      for (int g = 0; g < 256; g += 32)
        for (int b = 0; b < 256; b += 64) textures->ReserveColor(r, g, b);
    textures->Prepare();
    textures->AllocPalette();
  }
  application->SetupPens();

  // Static, so that a second Initialize in the same process only replaces the application and does
  // not register the handler again. A registration that failed is tried again the next time.
  static bool handlerRegistered = false;
  liveApplication = application;
  if (!handlerRegistered) handlerRegistered = std::atexit(DeleteApplicationAtExit) == 0;
  return true;
}

void nxWsSystemDriver::NextFrame(const int elapsedTime, const int currentTime) {
  nxOS2System::NextFrame(elapsedTime, currentTime);
  if (application) application->NextFrame();
}

void nxWsSystemDriver::RequestShutdown() {
  // Before the queue exists nothing could answer a question: the program just ends.
  if (!application || !eventQueue) {
    nxOS2System::RequestShutdown();
    return;
  }
  // Handled at the next pump, not here: the window reports it from inside the driver's drawing
  // or waiting, where no question box can run.
  eventQueue->Put(new nxInputEvent(SystemGetTime(), kEvCommand, nxcmdQuit, 0));
}

void nxWsSystemDriver::NewLine() {
  if (currentLine + 1 < lineCount) {
    currentLine++;
  } else {
    // The oldest line scrolls away and becomes the new last line.
    std::rotate(lines.begin(), lines.begin() + 1, lines.end());
    // The pens turn together with the lines, so that each line keeps its colour.
    std::rotate(linePens.begin(), linePens.begin() + 1, linePens.end());
  }
  // After a scroll this is the former oldest line, which still holds its text.
  lines[currentLine].clear();
  linePens[currentLine] = currentPen;
}

// Cuts off what goes past lineLength instead of wrapping it: with a limit of 160 and 150 used,
// only 10 characters of a longer piece are kept. The whole line takes the current pen, also the
// part written before.
void nxWsSystemDriver::Append(const char* const piece, const size_t length) {
  std::string& line = lines[currentLine];
  const size_t used = line.size();
  const size_t room = size_t(lineLength) > used ? size_t(lineLength) - used : 0;
  line.append(piece, length < room ? length : room);
  linePens[currentLine] = currentPen;
}

void nxWsSystemDriver::ConsoleOut(const char* const text) {
  if (!text) return;
  // Before Initialize there is no buffer, and the text is not kept.
  if (!lines.empty()) {
    const char* piece = text;
    // Each newline ends a line and the rest stays open for the next call. "a\nb" fills one line
    // with a and leaves b on the current one.
    for (const char* nl = std::strchr(piece, '\n'); nl; nl = std::strchr(piece, '\n')) {
      Append(piece, size_t(nl - piece));
      NewLine();
      piece = nl + 1;
    }
    Append(piece, std::strlen(piece));
  }
  // When drawing is not possible the text is already stored, and it appears with the next repaint
  // that works.
  if (!driver2D || !application || nxFailed(driver2D->BeginDraw())) return;
  // The text is painted over whatever the application had on the screen, so the application is
  // marked for redrawing.
  application->Invalidate(true);
  driver2D->Clear(application->GetPen(2));
  driver2D->SetFontID(application->GetFont());
  const int lineHeight = application->TextHeight() + 2;
  for (int i = 0; i < lineCount; i++) {
    if (lines[i].empty()) continue;
    // Written twice: first a pixel to the right and down in pen 0 as a shadow, then in the line's
    // own pen on top.
    driver2D->Write(1, i * lineHeight + 1, application->GetPen(0), -1, lines[i].c_str());
    driver2D->Write(0, i * lineHeight, application->GetPen(linePens[i]), -1, lines[i].c_str());
  }
  driver2D->FinishDraw();
  driver2D->Print(nullptr);
}

void nxWsSystemDriver::ShowTextInPen(const char* const text, const int pen) {
  if (!SystemShowNotices) {
    Alert(text);
    return;
  }
  // The pen is changed for this one text and put back, so that later console text keeps its
  // colour. With notices switched off the text goes to Alert instead and the buffer is not
  // touched.
  const int saved = currentPen;
  currentPen = pen;
  ConsoleOut(text);
  currentPen = saved;
}

void nxWsSystemDriver::ShowTextRed(const char* const text) { ShowTextInPen(text, 13); }

void nxWsSystemDriver::ShowTextOrange(const char* const text) { ShowTextInPen(text, 19); }
