// panetrial, the windowing test program: a movable window with a full menu bar, a client dialog
// and a dialog of sample controls, a second window that is not raised when selected, scribbling
// on the background with button 1, pointer shapes cycled with button 2, and the file dialog with
// a message box behind the second window's Hello button.
#ifndef NX_APPS_PANETRIAL_PANETRIAL_H
#define NX_APPS_PANETRIAL_PANETRIAL_H

#include <deque>

#include "nxws/application.h"

// The Hello button's command: runs the file dialog.
const int nxcmdTrialHello = 9999;

class nxTestApplication : public nxApplication {
 public:
  // Pointer ids that button 2 steps through, from the arrow to the hidden pointer; the skin
  // lacks some of them on purpose.
  static constexpr int kPointerCount = 12;
  static const int kPointerIds[kPointerCount];
  // The file dialog's name is copied into a buffer of this many characters.
  static constexpr int kNameBufferSize = 261;

  // The most pieces of scribble kept for repainting; past it the oldest are dropped.
  static constexpr size_t kMaxScribblePieces = 65536;

  int pointerIndex;
  bool drawing;
  int lastX, lastY;

  // Starts the system and opens the skin as every windowing program does (ending the process
  // with 1 when either fails) and takes the program's palette: grey, bright green, red, white.
  nxTestApplication(int argc, const char* const* argv);
  ~nxTestApplication() override;

  // What the program does between construction and Initialize: prints its version notice and
  // switches the 2D driver's double buffering off.
  void Announce();
  bool Initialize() override;
  // Ends the program once both windows are closed.
  void NextFrame() override;
  bool HandleEvent(nxInputEvent& event) override;
  // The release of the button that scribbles ends the scribble wherever it comes, also over a
  // window, which then takes it as it would without a scribble.
  bool PreHandleEvent(nxInputEvent& event) override;
  // Ctrl+O and Ctrl+Q, which the File menu shows, when no one else took them.
  bool PostHandleEvent(nxInputEvent& event) override;
  // The background with the scribble on it.
  void Draw() override;
  // The pieces of scribble kept.
  size_t ScribblePieces() const { return scribble.size(); }

 private:
  void BuildMainWindow();
  void BuildSecondWindow();
  void RunFileDialog();
  // A mark (a box one pixel around a point) or a line of the scribble.
  struct nxScribblePiece {
    bool mark;
    int x1, y1, x2, y2;
    int color;
  };

  // A primitive on the background, kept for repainting and drawn at once with the dirty
  // rectangle narrowed to its area so that nothing else repaints.
  void Mark(int x, int y, int color);
  void Scribble(int x, int y);
  void EndScribble();
  void Keep(const nxScribblePiece& piece);
  // Draws the piece within the dirty rectangle.
  void DrawPiece(const nxScribblePiece& piece);

  // The scribble on the background, oldest first: what a window that closes or moves away
  // uncovers is painted again with it.
  std::deque<nxScribblePiece> scribble;
};

// The program: the configuration "Roomsmith.cfg", the application, its loop. Returns 0 after a
// normal end and 1 when the application cannot be initialised.
int PanetrialMain(int argc, const char* const* argv);

#endif
