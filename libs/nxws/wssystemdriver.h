// The windowing programs' system driver: hands every frame to the application and shows
// console text on the screen itself.
#ifndef NX_NXWS_WSSYSTEMDRIVER_H
#define NX_NXWS_WSSYSTEMDRIVER_H

#include <cstddef>
#include <string>
#include <vector>

#include "system/os2system.h"

class nxApplication;
class nxWorld;

class nxWsSystemDriver : public nxOS2System {
 public:
  int currentLine;
  int lineCount;
  int lineLength;                  // characters
  std::vector<std::string> lines;  // lineCount lines of at most lineLength characters
  std::vector<int> linePens;
  int currentPen;
  nxApplication* application;  // not owned
  nxWorld* world;              // not owned

  nxWsSystemDriver(nxApplication* application, nxWorld* world);
  ~nxWsSystemDriver() override;
  nxSuccess Initialize(int argc, const char* const* argv, nxDriverOptions* engineOptions) override;
  void NextFrame(int elapsedTime, int currentTime) override;
  void ConsoleOut(const char* text) override;
  // The window's close request is queued as the Quit command, so that it takes the path of
  // every other Quit: a program that asks before it ends (unsaved work) asks here too.
  void RequestShutdown() override;
  virtual void ShowTextRed(const char* text);
  virtual void ShowTextOrange(const char* text);

 private:
  void FreeLines();
  void NewLine();
  void Append(const char* piece, size_t length);
  void ShowTextInPen(const char* text, int pen);
};

// The exit handler deletes the application the driver was initialised for, unless it is gone.
void nxWsForgetApplication(nxApplication* application);

#endif
