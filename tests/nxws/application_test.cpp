// The application on the software driver: background, the software pointer, event routing,
// modal runs, components that close themselves, and the skin's failures.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>

#include "engine/texture.h"
#include "engine/texturelist.h"
#include "nxws/mouse.h"
#include "nxws/nxgfxppl/graphicspipeline.h"
#include "nxws/skin.h"
#include "nxws/timer.h"
#include "nxws_helpers.h"
#include "system/system.h"
#include "util/strarray.h"

namespace {

const nxRgb kGrey = PenRGB(2);
const nxRgb kBlack = PenRGB(0);
const nxRgb kWhite = PenRGB(1);

class ApplicationTest : public nxWsAppTest {};
// Tests that start the application themselves, after changing the configuration or with
// arguments of their own, or need none.
class ApplicationOwnAppTest : public nxWsTest {};

// The arrow's hot spot is its tip (0, 0), drawn black; inside it is white.
void ExpectArrowAt(nxTestApp& app, int x, int y) {
  EXPECT_TRUE(SameRgb(kBlack, app.At(x, y))) << RgbText(app.At(x, y)) << " at " << x << "," << y;
  EXPECT_TRUE(SameRgb(kWhite, app.At(x + 2, y + 6))) << RgbText(app.At(x + 2, y + 6));
}

void ExpectBackground(nxTestApp& app, int x0, int y0, int w, int h) {
  for (int y = y0; y < y0 + h; y++)
    for (int x = x0; x < x0 + w; x++)
      ASSERT_TRUE(SameRgb(kGrey, app.At(x, y))) << RgbText(app.At(x, y)) << " at " << x << "," << y;
}

TEST_F(ApplicationTest, BackgroundAndSoftwarePointerFollowTheMouseWithoutTrail) {
  app->script = {MouseStep(1, 0, false, 50, 40), MouseStep(2, 0, false, 100, 80),
                 MouseStep(3, 0, false, 150, 110)};
  std::vector<std::function<void()>> checks;
  app->afterFrame = [&](int frame) {
    if (frame == 1) {
      ExpectArrowAt(*app, 50, 40);
      ExpectBackground(*app, 0, 0, 40, 30);
    } else if (frame == 2) {
      ExpectArrowAt(*app, 100, 80);
      ExpectBackground(*app, 50, 40, 16, 16);
    } else if (frame == 3) {
      // Near the edge the pointer is cut by the screen and the old place is restored.
      EXPECT_TRUE(SameRgb(kBlack, app->At(150, 110)));
      ExpectBackground(*app, 100, 80, 16, 16);
    }
  };
  app->Run(3);
  EXPECT_EQ(3, app->frame);
}

TEST_F(ApplicationTest, PointerHidesPerBroadcastAndShowsTheBusyShape) {
  app->script = {MouseStep(1, 0, false, 60, 60), BroadcastStep(2, nxcmdPointerVisibility, 0),
                 BroadcastStep(2, nxcmdPointerVisibility, 0),
                 BroadcastStep(3, nxcmdPointerVisibility, 1),
                 BroadcastStep(4, nxcmdPointerVisibility, 1)};
  app->afterFrame = [&](int frame) {
    const bool shown = SameRgb(kBlack, app->At(60, 60));
    if (frame == 1 || frame == 4) EXPECT_TRUE(shown) << frame;
    else EXPECT_FALSE(shown) << frame;  // two hides need two shows
    if (frame == 4) app->SetMouseCursor(kPtrBusy);
  };
  app->Run(4);
  app->afterFrame = nullptr;
  app->Run(1);
  // The hourglass has its hot spot in its middle: its top edge is 8 rows above the pointer.
  EXPECT_TRUE(SameRgb(kBlack, app->At(60, 53))) << RgbText(app->At(60, 53));
  EXPECT_TRUE(SameRgb(kWhite, app->At(60, 55))) << RgbText(app->At(60, 55));
  EXPECT_TRUE(SameRgb(kBlack, app->At(53, 53))) << RgbText(app->At(53, 53));
  EXPECT_TRUE(SameRgb(kGrey, app->At(53, 59))) << RgbText(app->At(53, 59));  // beside the waist
}

// Code that holds the pointer as a component (hiding it, then showing it) gets it back: the two
// calls reach the pointer's own count, not one of them the component's visibility.
TEST_F(ApplicationTest, PointerHiddenAndShownAsAComponentIsDrawnAgain) {
  app->script = {MouseStep(1, 0, false, 60, 60)};
  app->Run(1);
  ASSERT_TRUE(SameRgb(kBlack, app->At(60, 60))) << RgbText(app->At(60, 60));
  nxComponent& pointer = *app->mouse;
  pointer.Hide();
  app->Run(1);
  EXPECT_TRUE(SameRgb(kGrey, app->At(60, 60))) << "hidden: " << RgbText(app->At(60, 60));
  pointer.Show(false);
  app->Run(1);
  ExpectArrowAt(*app, 60, 60);
}

TEST_F(ApplicationTest, ClickRaisesATopSelectComponent) {
  const uint32_t raise = NXS_SELECTABLE | NXS_TOPSELECT;
  // Colour indexes of the title-bar palette: 2 is pen 14, 9 is pen 16.
  nxPaintedComponent* const lower = new nxPaintedComponent(app.get(), 10, 10, 60, 60, 2, raise);
  nxPaintedComponent* const upper = new nxPaintedComponent(app.get(), 40, 40, 100, 100, 9, raise);
  ASSERT_TRUE(upper->Select());
  app->Run(1);
  ASSERT_EQ(upper, app->GetTop());
  EXPECT_TRUE(SameRgb(PenRGB(16), app->At(50, 50)));

  app->script = {ClockStep(2, 5000), MouseStep(2, 1, true, 20, 20), MouseStep(2, 1, false, 20, 20),
                 MouseStep(3, 0, false, 150, 5)};
  app->Run(2);
  EXPECT_EQ(lower, app->GetTop());
  EXPECT_EQ(lower, app->GetFocused());
  EXPECT_TRUE(lower->GetState(NXS_FOCUSED));
  EXPECT_FALSE(upper->GetState(NXS_FOCUSED));
  EXPECT_TRUE(SameRgb(PenRGB(14), app->At(50, 50))) << RgbText(app->At(50, 50));
  EXPECT_TRUE(SameRgb(PenRGB(16), app->At(70, 70)));
}

TEST_F(ApplicationTest, DoubleClicksModifiersAndKeysArriveAsTheDriversMakeThem) {
  nxPaintedComponent* const target =
      new nxPaintedComponent(app.get(), 10, 10, 60, 60, 2, NXS_SELECTABLE);
  app->script = {ClockStep(1, 2000),
                 MouseStep(1, 1, true, 20, 30, kModShift),
                 MouseStep(1, 1, false, 20, 30),
                 ClockStep(2, 2100),
                 MouseStep(2, 1, true, 21, 30),
                 MouseStep(2, 1, false, 21, 30),
                 KeyStep(3, kScanShift, true),
                 KeyStep(3, kScanA, true)};
  bool shiftHeld = false;
  app->afterFrame = [&](int frame) {
    if (frame == 3) shiftHeld = app->IsKeyDown(kKeyShift);
  };
  app->Run(3);
  std::vector<int> types;
  for (const nxInputEvent& e : target->events) types.push_back(e.Type);
  const std::vector<int> expected = {kEvButtonDown, kEvButtonUp, kEvDoubleClick,
                                     kEvButtonUp,   kEvKeyDown,  kEvKeyDown};
  ASSERT_EQ(expected, types);
  // In the component's own coordinates, with the modifier of the press.
  EXPECT_EQ(10, target->events[0].x);
  EXPECT_EQ(20, target->events[0].y);
  EXPECT_EQ(kModShift, target->events[0].mouseShift & kModShift);
  EXPECT_EQ('A', target->events[5].key);
  EXPECT_TRUE(shiftHeld);
  EXPECT_FALSE(app->IsKeyDown(kKeyCtrl));
}

TEST_F(ApplicationTest, ExecuteEndsWithTheCancelCodeOnEscapeAndOnShutdown) {
  nxPaintedComponent* const dialog =
      new nxPaintedComponent(app.get(), 20, 20, 80, 80, 2, NXS_SELECTABLE);
  // Escape queued before the run starts.
  app->system->scfiWindowCallback.KeyEvent(kScanEsc, true);
  app->lastFrame = 100;
  EXPECT_EQ(nxcmdCancel, app->Execute(dialog));
  EXPECT_FALSE(dialog->GetState(NXS_MODAL));
  EXPECT_EQ(nullptr, app->GetModal());
  EXPECT_FALSE(SystemLeaveLoopFlag);

  // A run dismissed with OK, then one that ends by shutdown: the old OK does not come back.
  app->beforeFrame = [&](int) { app->Dismiss(nxcmdOK); };
  EXPECT_EQ(nxcmdOK, app->Execute(dialog));
  app->beforeFrame = [&](int) { app->Shutdown(true); };
  EXPECT_EQ(nxcmdCancel, app->Execute(dialog));
  EXPECT_TRUE(SystemShutdownFlag);
  app->beforeFrame = nullptr;
  SystemShutdownFlag = false;

  // Dismiss without a run does nothing.
  app->Dismiss(nxcmdOK);
  EXPECT_FALSE(SystemLeaveLoopFlag);
}

// An application that asks before it ends, as a program with unsaved work does: each Quit runs
// a modal question, and only OK lets the base end the program.
class nxAskingApp : public nxTestApp {
 public:
  nxComponent* question = nullptr;
  int asked = 0;

  bool HandleEvent(nxInputEvent& event) override {
    if (event.Type == kEvCommand && event.code == nxcmdQuit) {
      asked++;
      if (Execute(question) != nxcmdOK) return true;
    }
    return nxTestApp::HandleEvent(event);
  }
};
using AskingApplicationTest = nxWsAppTestOf<nxAskingApp>;

// The window's close request ends a program that does not ask in the frame it comes, however
// often it comes.
TEST_F(ApplicationTest, ACloseRequestEndsTheProgramInItsFrame) {
  const int start = app->frame;
  app->script = {CloseStep(start + 2), CloseStep(start + 2)};
  app->Run(10);
  EXPECT_EQ(start + 2, app->frame);
}

// The close request takes the Quit command's path: the question is asked once for the two
// requests a close button may send and for one more while the question is open; Cancel keeps
// the program running, a later close asks again and OK ends it.
TEST_F(AskingApplicationTest, ACloseRequestAsksOnceWhatQuitAsks) {
  app->question = new nxPaintedComponent(app.get(), 20, 20, 80, 80, 2, NXS_SELECTABLE);
  int answer = nxcmdCancel;
  int answerFrame = 0;
  app->beforeFrame = [&](int frame) {
    if (app->GetModal() == app->question && frame >= answerFrame) app->Dismiss(answer);
  };
  int start = app->frame;
  answerFrame = start + 5;
  app->script = {CloseStep(start + 2), CloseStep(start + 2), CloseStep(start + 4)};
  app->Run(10);
  EXPECT_EQ(1, app->asked);
  EXPECT_EQ(start + 10, app->frame) << "Cancel kept the program running";
  EXPECT_EQ(nullptr, app->GetModal());

  start = app->frame;
  answer = nxcmdOK;
  answerFrame = start + 3;
  app->script = {CloseStep(start + 2)};
  app->Run(10);
  EXPECT_EQ(2, app->asked);
  EXPECT_EQ(start + 3, app->frame) << "OK ended the program";
}

// A close request that comes while another question is open waits for its answer: the Quit's
// question comes after it, never over it, once however often the request came; Cancel keeps the
// program running, OK ends it.
TEST_F(AskingApplicationTest, ACloseRequestWaitsForTheQuestionThatIsOpen) {
  app->question = new nxPaintedComponent(app.get(), 20, 20, 80, 80, 2, NXS_SELECTABLE);
  nxComponent* const other = new nxPaintedComponent(app.get(), 30, 30, 90, 90, 2, NXS_SELECTABLE);
  for (const int answer : {int(nxcmdCancel), int(nxcmdOK)}) {
    SCOPED_TRACE(answer == nxcmdOK ? "OK" : "Cancel");
    const int start = app->frame, asked = app->asked;
    int otherCode = -1, askedWhileOpen = -1, depth = 0;
    app->beforeFrame = [&](int frame) {
      if (frame == start + 1) {
        otherCode = app->Execute(other);
      } else if (app->GetModal() == other && frame == start + 6) {
        askedWhileOpen = app->asked - asked;
        app->Dismiss(nxcmdOK);
      } else if (app->GetModal() == app->question) {
        depth = app->modalDepth;
        app->Dismiss(answer);
      }
    };
    app->script = {CloseStep(start + 3), CloseStep(start + 3), CloseStep(start + 5)};
    app->Run(12);
    EXPECT_EQ(nxcmdOK, otherCode);
    EXPECT_EQ(0, askedWhileOpen);
    EXPECT_EQ(asked + 1, app->asked);
    EXPECT_EQ(1, depth) << "the Quit's question stood alone";
    EXPECT_EQ(answer == nxcmdCancel, app->frame == app->lastFrame) << "ended at " << app->frame;
    EXPECT_EQ(nullptr, app->GetModal());
  }
}

// A program that does not ask ends at a close request only once the question open then is
// answered, and the answer is the one given, not the Cancel of a run that a shutdown ends.
TEST_F(ApplicationTest, ACloseRequestWaitsForTheOpenQuestionBeforeTheProgramEnds) {
  nxComponent* const question =
      new nxPaintedComponent(app.get(), 20, 20, 80, 80, 2, NXS_SELECTABLE);
  const int start = app->frame;
  int code = -1;
  app->beforeFrame = [&](int frame) {
    if (frame == start + 1) code = app->Execute(question);
    else if (frame == start + 5) app->Dismiss(nxcmdRetry);
  };
  app->script = {CloseStep(start + 3)};
  app->Run(12);
  EXPECT_EQ(nxcmdRetry, code);
  EXPECT_EQ(start + 5, app->frame);
}

TEST_F(ApplicationTest, NestedExecuteEndsOnlyTheInnerRun) {
  nxPaintedComponent* const outer =
      new nxPaintedComponent(app.get(), 0, 0, 80, 80, 2, NXS_SELECTABLE);
  nxPaintedComponent* const inner =
      new nxPaintedComponent(app.get(), 90, 0, 150, 80, 2, NXS_SELECTABLE);
  int innerCode = 0;
  bool innerDone = false, inInner = false;
  app->lastFrame = 100;
  // A handler of the outer run starts the inner one; each run is then dismissed from a frame.
  app->beforeFrame = [&](int) {
    if (inInner) {
      EXPECT_EQ(inner, app->GetModal());
      app->Dismiss(nxcmdRetry);
    } else if (!innerDone) {
      inInner = true;
      innerCode = app->Execute(inner);
      inInner = false;
      innerDone = true;
      EXPECT_EQ(outer, app->GetModal());
    } else {
      app->Dismiss(nxcmdOK);
    }
  };
  EXPECT_EQ(nxcmdOK, app->Execute(outer));
  EXPECT_EQ(nxcmdRetry, innerCode);
  EXPECT_EQ(nullptr, app->GetModal());
}

TEST_F(ApplicationTest, ButtonTwoOutsideTheModalComponentCancelsIt) {
  nxPaintedComponent* const dialog =
      new nxPaintedComponent(app.get(), 20, 20, 80, 80, 2, NXS_SELECTABLE);
  app->lastFrame = 100;
  app->script = {MouseStep(1, 2, true, 100, 100), MouseStep(1, 2, false, 100, 100)};
  EXPECT_EQ(nxcmdCancel, app->Execute(dialog));
  EXPECT_EQ(1, app->frame);
}

// Closes itself on a click and keeps using its own members afterwards, as a close button does.
class SelfClosing : public nxPaintedComponent {
 public:
  static int alive;
  bool closeParent = false;
  int clicks = 0;

  SelfClosing(nxComponent* parent, int x0, int y0, int x1, int y1)
      : nxPaintedComponent(parent, x0, y0, x1, y1, 2) {
    alive++;
  }
  ~SelfClosing() override { alive--; }
  bool HandleEvent(nxInputEvent& event) override {
    if (event.Type == kEvButtonDown) {
      app->CaptureMouse(this);
      nxComponent* const target = closeParent ? parent : this;
      nxComponent* const above = target->parent;
      const int targetId = target->id;
      target->Close();
      // Already out of the tree, still alive.
      EXPECT_EQ(nullptr, above->GetChild(targetId));
      EXPECT_FALSE(target->IsVisible());
      clicks++;
      return true;
    }
    if (event.Type == kEvCommand && event.code == nxcmdTimerTick) {
      Close();
      clicks++;
      return true;
    }
    return nxPaintedComponent::HandleEvent(event);
  }
};
int SelfClosing::alive = 0;

TEST_F(ApplicationTest, ComponentsThatCloseThemselvesAreDeletedAfterTheEvent) {
  SelfClosing::alive = 0;
  SelfClosing* const button = new SelfClosing(app.get(), 10, 10, 50, 50);
  button->id = 7;
  // A child that closes its parent: the window goes, with the child, after the event.
  nxPaintedComponent* const window =
      new nxPaintedComponent(app.get(), 60, 10, 120, 70, 9, NXS_SELECTABLE);
  window->id = 8;
  SelfClosing* const closer = new SelfClosing(window, 5, 5, 25, 25);
  closer->closeParent = true;
  // One that closes itself from a timer tick, inside the pump's broadcast.
  SelfClosing* const ticking = new SelfClosing(app.get(), 10, 60, 50, 100);
  ticking->id = 9;
  new nxTimer(ticking, 100);
  ASSERT_EQ(3, SelfClosing::alive);

  app->script = {ClockStep(1, 1000), MouseStep(1, 1, true, 20, 20), MouseStep(1, 1, false, 20, 20),
                 ClockStep(2, 1050), MouseStep(2, 1, true, 70, 20), MouseStep(2, 1, false, 70, 20),
                 ClockStep(3, 5000)};
  app->afterFrame = [&](int frame) {
    if (frame == 1) {
      EXPECT_EQ(2, SelfClosing::alive);
      EXPECT_EQ(nullptr, app->GetMouseCapture());
      EXPECT_EQ(nullptr, app->GetChild(7));
    }
    if (frame == 2) {
      EXPECT_EQ(nullptr, app->GetChild(8));
      EXPECT_EQ(1, SelfClosing::alive);
    }
  };
  app->Run(3);
  EXPECT_EQ(0, SelfClosing::alive);
  EXPECT_EQ(0, app->PendingDeleteCount());
  EXPECT_EQ(nullptr, app->GetChild(9));
  // Where they were, the background is drawn again.
  EXPECT_TRUE(SameRgb(kGrey, app->At(20, 20))) << RgbText(app->At(20, 20));
  EXPECT_TRUE(SameRgb(kGrey, app->At(90, 40))) << RgbText(app->At(90, 40));
}

// On a click closes another component, then deletes it itself, as a program may that drops a
// window it has just closed.
class Dropper : public nxPaintedComponent {
 public:
  nxComponent* dropped = nullptr;
  int pendingAfterClose = -1, pendingAfterDelete = -1;
  Dropper(nxComponent* parent, int x0, int y0, int x1, int y1)
      : nxPaintedComponent(parent, x0, y0, x1, y1, 9, NXS_SELECTABLE) {}
  bool HandleEvent(nxInputEvent& event) override {
    if (event.Type == kEvButtonDown && dropped) {
      dropped->Close();
      pendingAfterClose = app->PendingDeleteCount();
      delete dropped;
      dropped = nullptr;
      pendingAfterDelete = app->PendingDeleteCount();
      return true;
    }
    return nxPaintedComponent::HandleEvent(event);
  }
};

TEST_F(ApplicationTest, AClosedComponentThatItsProgramDeletesFirstIsDeletedOnce) {
  SelfClosing::alive = 0;
  SelfClosing* const window = new SelfClosing(app.get(), 60, 10, 120, 70);
  new SelfClosing(window, 5, 5, 25, 25);
  Dropper* const dropper = new Dropper(app.get(), 10, 10, 50, 50);
  dropper->dropped = window;
  ASSERT_EQ(2, SelfClosing::alive);
  app->script = {ClockStep(1, 1000), MouseStep(1, 1, true, 20, 20), MouseStep(1, 1, false, 20, 20),
                 ClockStep(2, 1050)};
  app->Run(2);
  // The application held the closed window for later and let it go when it was deleted.
  EXPECT_EQ(1, dropper->pendingAfterClose);
  EXPECT_EQ(0, dropper->pendingAfterDelete);
  EXPECT_EQ(0, SelfClosing::alive);
  EXPECT_EQ(0, app->PendingDeleteCount());
  EXPECT_TRUE(app->HasChild(dropper));
}

TEST_F(ApplicationTest, ADeletedDragComponentEndsTheDrag) {
  nxPaintedComponent* const dragged =
      new nxPaintedComponent(app.get(), 10, 10, 50, 50, 2, NXS_SELECTABLE);
  nxPaintedComponent* const other = new nxPaintedComponent(app.get(), 60, 60, 100, 100, 9);
  dragged->StartDrag(5, 5, kDragWhole);
  ASSERT_EQ(dragged, nxComponent::DragComponent());
  ASSERT_EQ(dragged, app->GetMouseCapture());
  app->script = {MouseStep(1, 0, false, 25, 25)};
  app->Run(1);
  EXPECT_EQ(nxIntRect(20, 20, 60, 60), dragged->bound);
  delete dragged;
  EXPECT_EQ(nullptr, nxComponent::DragComponent());
  EXPECT_EQ(nullptr, app->GetMouseCapture());
  app->script = {MouseStep(2, 0, false, 70, 70)};
  app->Run(1);
  EXPECT_EQ(nxIntRect(60, 60, 100, 100), other->bound);
}

TEST_F(ApplicationTest, DragMovesWithTheMouseAndEscapeCancels) {
  nxPaintedComponent* const box =
      new nxPaintedComponent(app.get(), 10, 10, 50, 50, 2, NXS_SELECTABLE);
  // A button-2 press inside a movable component starts a move from anywhere in it.
  app->script = {MouseStep(1, 2, true, 20, 20), MouseStep(2, 0, false, 40, 30),
                 KeyStep(3, kScanEsc, true)};
  box->SetDragStyle(kDragMove);
  app->afterFrame = [&](int frame) {
    if (frame == 1) {
      // Drag is what a subclass calls from its handler; here it is started as a window would.
      nxInputEvent press(nxTestNow, kEvButtonDown, 10, 10, 2, 0);
      EXPECT_TRUE(box->Drag(press, 3, 3));
      EXPECT_EQ(box, nxComponent::DragComponent());
    }
    if (frame == 2) {
      EXPECT_EQ(nxIntRect(30, 20, 70, 60), box->bound);
    }
  };
  app->Run(3);
  EXPECT_EQ(nxIntRect(10, 10, 50, 50), box->bound);
  EXPECT_EQ(nullptr, nxComponent::DragComponent());
  EXPECT_EQ(nullptr, app->GetMouseCapture());
}

// Records the coordinates its handler and post-handler see.
class Recorder : public nxPaintedComponent {
 public:
  std::vector<std::pair<int, int>> handled, posted;
  int keys = 0;
  Recorder(nxComponent* parent) : nxPaintedComponent(parent, 30, 20, 90, 80, 2) {}
  bool HandleEvent(nxInputEvent& event) override {
    if (event.Type == kEvButtonDown) handled.push_back({event.x, event.y});
    if (event.Type == kEvKeyDown) keys++;
    return false;
  }
  bool PostHandleEvent(nxInputEvent& event) override {
    if (event.Type == kEvButtonDown) posted.push_back({event.x, event.y});
    return false;
  }
};

TEST_F(ApplicationTest, CaptureSeesLocalCoordinatesOnACopyAndAlsoGetsKeys) {
  Recorder* const capture = new Recorder(app.get());
  app->CaptureMouse(capture);
  const bool insert = app->insertMode;
  app->script = {MouseStep(1, 1, true, 35, 25), KeyStep(1, kScanIns, true),
                 KeyStep(1, kScanIns, false)};
  app->Run(1);
  ASSERT_EQ(1u, capture->handled.size());
  EXPECT_EQ(std::make_pair(5, 5), capture->handled[0]);
  // The post stage converts the original event again: had the handler's conversion been made
  // on the event itself, this would read (-25, -15).
  ASSERT_EQ(1u, capture->posted.size());
  EXPECT_EQ(std::make_pair(5, 5), capture->posted[0]);
  EXPECT_EQ(1, capture->keys);
  // Ins toggles insert mode even though the capture takes the key.
  EXPECT_NE(insert, app->insertMode);
  app->CaptureMouse(nullptr);
}

// Each one, when drawn, asks for the other to be drawn again: drawing never settles.
class Restless : public nxPaintedComponent {
 public:
  Restless* other = nullptr;
  using nxPaintedComponent::nxPaintedComponent;
  void Draw() override {
    nxPaintedComponent::Draw();
    if (other) other->Invalidate(false);
  }
};

TEST_F(ApplicationTest, RepaintingIsCappedPerFrame) {
  Restless* const a = new Restless(app.get(), 10, 10, 20, 20, 2);
  Restless* const b = new Restless(app.get(), 30, 10, 40, 20, 2);
  a->other = b;
  b->other = a;
  app->Run(1);
  EXPECT_EQ(nxApplication::kMaxRepaintPasses, a->draws);
  EXPECT_TRUE(app->redrawPending);
  app->Run(1);
  EXPECT_EQ(2 * nxApplication::kMaxRepaintPasses, a->draws);
}

// An idle program leaves its frame undrawn (and sleeps on its window) only while a frame would
// change nothing on screen; the software pointer's restore stays queued for the frame that
// moves it.
TEST_F(ApplicationTest, AFrameIsNeededOnlyWhenTheScreenWouldChange) {
  nxPaintedComponent* const box = new nxPaintedComponent(app.get(), 10, 10, 20, 20, 3);
  app->script = {MouseStep(1, 0, false, 50, 40)};
  app->Run(2);
  ASSERT_FALSE(app->FrameNeeded()) << "settled, the pointer drawn";
  EXPECT_EQ(1, app->pipeline->GetCount()) << "the pointer's restore waits";
  const struct {
    const char* name;
    std::function<void()> change;
    int frames;  // until the screen is up to date again
  } cases[] = {
      {"pointer moved", [&] { app->mouse->SetPosition(70, 60); }, 1},
      {"component invalidated", [&] { box->Invalidate(); }, 1},
      {"drawing queued", [&] { app->Box(0, 0, 4, 4, 1); }, 1},
      {"pointer hidden", [&] { app->mouse->Hide(); }, 1},
      {"pointer shown", [&] { app->mouse->Show(); }, 1},
      {"pointer shape", [&] { app->SetMouseCursor(kPtrBusy); }, 1},
      {"screen cleared", [&] { app->Clear(2); }, 2},
  };
  for (const auto& c : cases) {
    c.change();
    EXPECT_TRUE(app->FrameNeeded()) << c.name;
    app->Run(c.frames);
    EXPECT_FALSE(app->FrameNeeded()) << c.name << ", then drawn";
  }
  EXPECT_TRUE(SameRgb(kBlack, app->At(70, 53))) << "the busy pointer is on screen";
}

// Gives the core a window list to place.
class ListApp : public nxTestApp {
 public:
  nxComponent* list = nullptr;
  nxComponent* NewWindowList() override {
    list = new nxPaintedComponent(this, 0, 0, 1, 1, 2, NXS_SELECTABLE | NXS_TOPSELECT);
    return list;
  }
};

class ApplicationListTest : public nxWsAppTestOf<ListApp> {};

TEST_F(ApplicationListTest, AnUntakenButtonThreePressOpensTheWindowListInsideTheScreen) {
  app->windowListChanged = false;
  app->script = {MouseStep(1, 3, true, 150, 110), MouseStep(1, 3, false, 150, 110)};
  app->Run(1);
  ASSERT_NE(nullptr, app->list);
  // 160 / 3 by 160 / 6, centred on the pointer, then pushed back inside at the right and bottom.
  EXPECT_EQ(nxIntRect(107, 94, 160, 120), app->list->bound);
  EXPECT_EQ(app->list, app->GetTop());
  EXPECT_EQ(app->list, app->GetFocused());
  EXPECT_TRUE(app->windowListChanged);
}

TEST_F(ApplicationTest, ConsoleLinesAreCutJoinedAndScrolled) {
  nxWsSystemDriver* const console = app->system.get();
  // 160 pixels make 40 characters a line.
  ASSERT_EQ(40, console->lineLength);
  const int lines = console->lineCount;
  ASSERT_GT(lines, 2);
  for (int i = 0; i < lines; i++) console->lines[i].clear();
  console->currentLine = 0;
  console->ConsoleOut("first part, ");
  console->ConsoleOut("second part\n");
  EXPECT_EQ("first part, second part", console->lines[0]);
  console->ConsoleOut(std::string(60, 'x').c_str());
  EXPECT_EQ(std::string(40, 'x'), console->lines[1]);
  console->ConsoleOut("\n");
  for (int i = 0; i < lines; i++) console->ConsoleOut(("line " + std::to_string(i) + "\n").c_str());
  // The oldest lines scrolled away; the last line is the empty current one.
  EXPECT_EQ("line " + std::to_string(lines - 1), console->lines[lines - 2]);
  EXPECT_EQ("", console->lines[lines - 1]);
  EXPECT_EQ(lines - 1, console->currentLine);
  console->ShowTextRed("warning");
  EXPECT_EQ(13, console->linePens[lines - 1]);
  EXPECT_EQ(1, console->currentPen);
}

TEST_F(ApplicationOwnAppTest, MendedFaultsOfTheSkinLookup) {
  nxStringArray list(16, 16);
  for (const char* def : {"CLOSENX 1,1,1,1", "CLOSEN 2,3,4,5", "BAD x,y"}) {
    char* const copy = new char[strlen(def) + 1];
    strcpy(copy, def);
    list.Push(copy);
  }
  int x, y, w, h;
  ASSERT_TRUE(FindSkinRect(&list, "CLOSEN", x, y, w, h));
  EXPECT_EQ(2, x);
  EXPECT_EQ(5, h);

  static int fatalCalls;
  fatalCalls = 0;
  const nxFatalErrorFunc saved = FatalErrorHandler;
  FatalErrorHandler = [](int, bool) { fatalCalls++; };
  testing::internal::CaptureStdout();
  EXPECT_FALSE(FindSkinRect(&list, "CLOSE", x, y, w, h));
  EXPECT_EQ(-1, x);
  EXPECT_FALSE(FindSkinRect(&list, "BAD", x, y, w, h));
  const std::string out = testing::internal::GetCapturedStdout();
  FatalErrorHandler = saved;
  EXPECT_EQ(2, fatalCalls);
  EXPECT_NE(std::string::npos,
            out.find("Cannot find titlebar button definition CLOSE in nxws.cfg\n"));
  EXPECT_NE(std::string::npos, out.find("BAD: nxws.cfg parse error in string: BAD x,y\n"));
}

// With no fatal-error hook set the skin lookup still refuses with its message, and goes on.
TEST_F(ApplicationOwnAppTest, SkinLookupGoesOnWithoutAFatalHook) {
  nxStringArray list(16, 16);
  char* const def = new char[16];
  strcpy(def, "BAD x,y");
  list.Push(def);
  const nxFatalErrorFunc saved = FatalErrorHandler;
  FatalErrorHandler = nullptr;
  int x, y, w, h;
  testing::internal::CaptureStdout();
  EXPECT_FALSE(FindSkinRect(&list, "CLOSE", x, y, w, h));
  EXPECT_FALSE(FindSkinRect(&list, "BAD", x, y, w, h));
  const std::string out = testing::internal::GetCapturedStdout();
  FatalErrorHandler = saved;
  EXPECT_NE(std::string::npos,
            out.find("Cannot find titlebar button definition CLOSE in nxws.cfg\n"));
  EXPECT_NE(std::string::npos, out.find("BAD: nxws.cfg parse error in string: BAD x,y\n"));
}

TEST_F(ApplicationTest, SkinIsReadIntoTexturesPointersAndDefinitions) {
  EXPECT_EQ("img/NXWS/pointer.png", app->pointerImage);
  for (const char* name : {"img/NXWS/pointer.png", "img/NXWS/titlebtn.png", "img/NXWS/dlgbtn.png",
                           "img/NXWS/menu.png", "img/NXWS/scrollbar.png", "img/NXWS/msgicons.png",
                           "img/NXWS/filedlg.png", "img/NXWS/spinbox.png"}) {
    nxTextureHandle* const t = app->GetTexture(name);
    ASSERT_NE(nullptr, t) << name;
    EXPECT_TRUE(t->for2D);
    EXPECT_FALSE(t->for3D);
    EXPECT_NE(nullptr, t->GetDriverHandle()) << name;
  }
  int x, y, w, h;
  for (const char* name : {"SYSMNUN", "SYSMNUP", "CLOSEN", "CLOSEP", "HIDEN", "HIDEP", "MAXN",
                           "MAXP", "MAXOFFN", "MAXOFFP"})
    EXPECT_TRUE(FindSkinRect(app->titleButtonDefs.get(), name, x, y, w, h)) << name;
  for (const char* name : {"CHKOFFN", "CHKONP", "CHK3SN", "RADOFFP", "RADONN"})
    EXPECT_TRUE(FindSkinRect(app->dialogButtonDefs.get(), name, x, y, w, h)) << name;
  for (int id : {0, 4, 5, 6, 7, 8, 10}) {
    nxMousePointer* const p = static_cast<nxMousePointer*>(app->GetMouse()->GetChild(id));
    ASSERT_NE(nullptr, p) << id;
    EXPECT_NE(nullptr, p->pixmap) << id;
  }
}

// A hot spot outside its shape would put the pointer anywhere, past the integers even: such a
// shape, and one of no size or beyond any screen pointer, is reported and left out.
TEST_F(ApplicationOwnAppTest, PointerShapesWithTheirHotSpotOutsideAreLeftOut) {
  WriteSkinFile(
      "MOUSECURSORIMAGEFILE 'img/NXWS/pointer.png' (TRANSPARENT (0,1,1))\n"
      "MOUSECURSOR '0' (0,0,16,16,0,0)\n"
      "MOUSECURSOR '1' (0,0,16,16,-2147483648,0)\n"
      "MOUSECURSOR '2' (0,0,16,16,16,8)\n"
      "MOUSECURSOR '3' (0,0,16,16,8,-1)\n"
      "MOUSECURSOR '4' (0,0,16,16,8,2147483647)\n"
      "MOUSECURSOR '5' (0,0,0,16,0,0)\n"
      "MOUSECURSOR '6' (0,0,16,2147483647,0,2000000000)\n"
      "MOUSECURSOR '7' (16,0,16,16,15,15)\n");
  testing::internal::CaptureStdout();
  nxTestApp app;
  ASSERT_TRUE(app.Initialize());
  const std::string out = testing::internal::GetCapturedStdout();
  for (const int id : {0, 7}) EXPECT_NE(nullptr, app.GetMouse()->GetChild(id)) << id;
  for (const int id : {1, 2, 3, 4, 5, 6}) {
    EXPECT_EQ(nullptr, app.GetMouse()->GetChild(id)) << id;
    EXPECT_NE(std::string::npos, out.find("Mouse cursor '" + std::to_string(id) + "'")) << out;
  }
  EXPECT_NE(std::string::npos, out.find("hot spot (-2147483648,0) outside its 16 x 16 shape"))
      << out;
  // The last good hot spot, the shape's far corner, is drawn up to the screen's corner.
  app.SetMouseCursor(7);
  app.script = {MouseStep(1, 0, false, 159, 119), MouseStep(2, 0, false, 0, 0)};
  app.Run(2);
  EXPECT_EQ(2, app.frame);
}

TEST_F(ApplicationOwnAppTest, SkinWithoutImageStatementsMakesNoNamelessTexture) {
  WriteSkinFile("CUSTOMTEXTURE 'img/NXWS/menu.png' ()\n");
  testing::internal::CaptureStdout();
  {
    nxTestApp app;
    ASSERT_TRUE(app.Initialize());
    EXPECT_EQ(1, app.GetTextures()->GetCount());
    EXPECT_NE(nullptr, app.GetTexture("img/NXWS/menu.png"));
    app.Run(1);
  }
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_EQ(std::string::npos, out.find("without a file name")) << out;
}

// An application that cannot start ends nothing itself: it is left empty, says why on standard
// output, and its status tells the program's main to end with 1.
TEST_F(ApplicationOwnAppTest, ApplicationThatCannotStartSaysWhyAndFails) {
  const struct {
    const char* video;
    const char* skin;
    const char* skinFile;  // null: the usual skin
    bool constructed;      // construction went through; Initialize is what fails
    const char* message;
  } cases[] = {
      {"", "missing.zip", nullptr, false, "Cannot open the skin archive 'missing.zip'!\n"},
      {"DRIVER = nubrix.graphics3d.nosuchdriver\n", "nxws.zip", nullptr, false,
       "Error initializing system!\n"},
      {"", "nxws.zip", "MOUSECURSORIMAGEFILE 'img/NXWS/pointer.png' ()\nSHADOWCOLOUR 'x' (1)\n",
       true, "Unknown token in nxws.cfg! (SHADOWCOLOUR"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.message);
    Configure(c.video, c.skin);
    if (c.skinFile) WriteSkinFile(c.skinFile);
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    {
      nxTestApp app;
      EXPECT_EQ(c.constructed ? nxStartStatus::kStarted : nxStartStatus::kFailed,
                app.StartStatus());
      EXPECT_FALSE(app.Initialize());
    }
    testing::internal::GetCapturedStderr();
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(std::string::npos, out.find(c.message)) << out;
  }
}

// -help is no failure: the program ends with 0 after the options.
TEST_F(ApplicationOwnAppTest, HelpLeavesTheApplicationToEndWithZero) {
  testing::internal::CaptureStdout();
  {
    const char* const argv[] = {"test", "-help"};
    nxApplication app("help test", 2, argv, kBgFill);
    EXPECT_EQ(nxStartStatus::kHelpShown, app.StartStatus());
    EXPECT_FALSE(app.Initialize());
  }
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_NE(std::string::npos, out.find("Options")) << out;
  EXPECT_EQ(std::string::npos, out.find("Error initializing system!")) << out;
}

}  // namespace
