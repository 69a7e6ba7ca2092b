// The component tree on its own: ring, focus, z-order, state bits, routing inside the tree,
// invalidation, clipping, text and palettes. No application is needed for these.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "nxws/component.h"

namespace {

// Counts what reaches it; answers events of one type as taken.
class Probe : public nxComponent {
 public:
  int keys = 0, clicks = 0, broadcasts = 0;
  bool takeBroadcasts = false;
  bool takeClicks = false;
  Probe(nxComponent* parent, int x0, int y0, int x1, int y1, uint32_t extra = NXS_SELECTABLE)
      : nxComponent(parent) {
    // As controls do: becoming selectable after insertion takes an unselectable one's focus.
    SetState(extra, true);
    bound.Set(x0, y0, x1, y1);
  }
  bool HandleEvent(nxInputEvent& event) override {
    if (event.Type == kEvKeyDown) keys++;
    if (event.Type == kEvButtonDown) clicks++;
    if (event.Type == kEvBroadcast) {
      broadcasts++;
      return takeBroadcasts;
    }
    if (event.Type == kEvButtonDown) return takeClicks;
    return nxComponent::HandleEvent(event);
  }
};

std::unique_ptr<nxComponent> Root(bool focused = true) {
  std::unique_ptr<nxComponent> root(new nxComponent(nullptr));
  root->bound.Set(0, 0, 200, 200);
  root->state |= NXS_SELECTABLE;
  if (focused) root->SetState(NXS_FOCUSED, true);
  return root;
}

int FocusedChildren(nxComponent* parent) {
  int n = 0;
  parent->ForEach(
      [](nxComponent* c, void* d) {
        if (c->GetState(NXS_FOCUSED)) ++*static_cast<int*>(d);
        return false;
      },
      &n);
  return n;
}

TEST(ComponentTest, InsertLinksBeforeTheFocusedChildAndKeepsTheTop) {
  auto root = Root();
  Probe* const a = new Probe(root.get(), 0, 0, 10, 10);
  EXPECT_EQ(a, root->GetTop());
  EXPECT_EQ(a, root->GetFocused());
  EXPECT_TRUE(a->GetState(NXS_FOCUSED));
  Probe* const b = new Probe(root.get(), 0, 0, 10, 10);
  EXPECT_EQ(a, root->GetTop());
  EXPECT_EQ(a, root->GetFocused());
  EXPECT_EQ(b, a->prev);
  EXPECT_FALSE(b->GetState(NXS_FOCUSED));
  // An unselectable focused child hands the focus to a selectable newcomer.
  auto other = Root();
  Probe* const label = new Probe(other.get(), 0, 0, 5, 5, 0);
  Probe* const control = new Probe(other.get(), 0, 0, 5, 5);
  EXPECT_EQ(control, other->GetFocused());
  EXPECT_TRUE(control->GetState(NXS_FOCUSED));
  EXPECT_FALSE(label->GetState(NXS_FOCUSED));
}

TEST(ComponentTest, DeletingAndHidingMoveTheFocus) {
  auto root = Root();
  Probe* const a = new Probe(root.get(), 0, 0, 10, 10);
  Probe* const b = new Probe(root.get(), 0, 0, 10, 10);
  Probe* const c = new Probe(root.get(), 0, 0, 10, 10);
  // Each newcomer goes before the focused a: following next from a gives b, then c.
  ASSERT_EQ(b, a->next);
  delete a;
  EXPECT_EQ(b, root->GetFocused());
  EXPECT_TRUE(b->GetState(NXS_FOCUSED));
  EXPECT_EQ(1, FocusedChildren(root.get()));
  // Hiding the focused child gives the focus to its previous sibling.
  b->Hide();
  EXPECT_EQ(c, root->GetFocused());
  EXPECT_TRUE(c->GetState(NXS_FOCUSED));
  EXPECT_FALSE(b->GetState(NXS_FOCUSED));
  delete b;
  delete c;
  EXPECT_EQ(nullptr, root->GetFocused());
  EXPECT_EQ(nullptr, root->GetTop());

  // Without the parent's focus the next child takes over without the flag.
  auto cold = Root(false);
  Probe* const x = new Probe(cold.get(), 0, 0, 10, 10);
  Probe* const y = new Probe(cold.get(), 0, 0, 10, 10);
  delete x;
  EXPECT_EQ(y, cold->GetFocused());
  EXPECT_FALSE(y->GetState(NXS_FOCUSED));
}

// Loses the focus by handing it to another sibling, as a control that validates may.
class Deflector : public Probe {
 public:
  nxComponent* elsewhere = nullptr;
  using Probe::Probe;
  void SetState(uint32_t mask, bool on) override {
    const bool had = GetState(NXS_FOCUSED);
    Probe::SetState(mask, on);
    if ((mask & NXS_FOCUSED) && had && !on && elsewhere) {
      nxComponent* const target = elsewhere;
      elsewhere = nullptr;
      parent->SetFocused(target);
    }
  }
};

TEST(ComponentTest, SetFocusedLeavesExactlyOneFocusedChild) {
  auto root = Root();
  Deflector* const a = new Deflector(root.get(), 0, 0, 10, 10);
  Probe* const b = new Probe(root.get(), 0, 0, 10, 10);
  Probe* const c = new Probe(root.get(), 0, 0, 10, 10);
  ASSERT_EQ(a, root->GetFocused());
  a->elsewhere = c;
  EXPECT_TRUE(root->SetFocused(b));
  EXPECT_EQ(b, root->GetFocused());
  EXPECT_EQ(1, FocusedChildren(root.get()));
  EXPECT_TRUE(b->GetState(NXS_FOCUSED));
  EXPECT_FALSE(c->GetState(NXS_FOCUSED));
  // Not a child: refused.
  Probe stranger(nullptr, 0, 0, 1, 1);
  EXPECT_FALSE(root->SetFocused(&stranger));
  EXPECT_FALSE(root->SetFocused(nullptr));
}

TEST(ComponentTest, SelectRaisesOnlyTopSelectComponents) {
  auto root = Root();
  Probe* const plain = new Probe(root.get(), 0, 0, 10, 10);
  Probe* const raising = new Probe(root.get(), 0, 0, 10, 10, NXS_SELECTABLE | NXS_TOPSELECT);
  Probe* const top = new Probe(root.get(), 0, 0, 10, 10);
  root->SetZOrder(top, root->GetTop());
  ASSERT_EQ(top, root->GetTop());
  EXPECT_TRUE(plain->Select());
  EXPECT_EQ(top, root->GetTop());
  EXPECT_TRUE(raising->Select());
  EXPECT_EQ(raising, root->GetTop());
  EXPECT_EQ(raising, root->GetFocused());
  // Without a sibling the child goes to the bottom.
  EXPECT_TRUE(root->SetZOrder(raising, nullptr));
  EXPECT_EQ(raising, root->GetTop()->next);
  Probe* const unselectable = new Probe(root.get(), 0, 0, 10, 10, 0);
  EXPECT_FALSE(unselectable->Select());
}

TEST(ComponentTest, MovingDownInvalidatesTheSiblingsItPassed) {
  auto root = Root();
  Probe* const low = new Probe(root.get(), 0, 0, 50, 50);
  Probe* const high = new Probe(root.get(), 20, 20, 80, 80);
  root->SetZOrder(high, root->GetTop());
  low->dirty.MakeEmpty();
  high->dirty.MakeEmpty();
  root->SetZOrder(high, nullptr);
  EXPECT_EQ(low, root->GetTop());
  // high's area in low's coordinates, cut to low.
  EXPECT_EQ(nxIntRect(20, 20, 50, 50), low->dirty);
}

TEST(ComponentTest, RoutingOfKeysBroadcastsAndClicks) {
  auto root = Root();
  Probe* const below = new Probe(root.get(), 0, 0, 100, 100);
  Probe* const glass = new Probe(root.get(), 0, 0, 100, 100, NXS_TRANSPARENT);
  Probe* const opaque = new Probe(root.get(), 50, 50, 100, 100);
  root->SetZOrder(glass, root->GetTop());
  root->SetZOrder(opaque, root->GetTop());
  root->SetFocused(glass);

  nxInputEvent key(0, kEvKeyDown, 'a', 0);
  root->HandleEvent(key);
  EXPECT_EQ(1, glass->keys);
  EXPECT_EQ(0, below->keys + opaque->keys);

  below->takeBroadcasts = true;
  nxInputEvent broadcast(0, kEvBroadcast, 77, 0);
  EXPECT_FALSE(root->HandleEvent(broadcast));
  for (Probe* p : {below, glass, opaque}) EXPECT_EQ(1, p->broadcasts);

  // A click on the opaque child stops there even though its handler says no.
  nxInputEvent onOpaque(0, kEvButtonDown, 60, 60, 3, 0);
  EXPECT_TRUE(root->HandleEvent(onOpaque));
  EXPECT_EQ(1, opaque->clicks);
  EXPECT_EQ(0, glass->clicks + below->clicks);
  // Through the transparent one it goes on down.
  nxInputEvent onGlass(0, kEvButtonDown, 10, 10, 3, 0);
  root->HandleEvent(onGlass);
  EXPECT_EQ(1, glass->clicks);
  EXPECT_EQ(1, below->clicks);
}

// Counts the live ones; on a broadcast deletes a sibling or itself, as a control may that
// ends a part of its dialog.
class Counted : public Probe {
 public:
  static int alive;
  nxComponent* doomed = nullptr;
  Counted(nxComponent* parent) : Probe(parent, 0, 0, 10, 10) { alive++; }
  ~Counted() override { alive--; }
  bool HandleEvent(nxInputEvent& event) override {
    broadcasts += event.Type == kEvBroadcast;
    if (event.Type == kEvBroadcast && doomed) {
      nxComponent* const target = doomed;
      doomed = nullptr;
      delete target;  // may be this one: nothing of it is touched after
    }
    return false;
  }
};
int Counted::alive = 0;

TEST(ComponentTest, ChildrenAreOwnedByTheParentTheyAreIn) {
  Counted::alive = 0;
  auto root = Root();
  Counted* const a = new Counted(root.get());
  new Counted(a);
  Counted* const b = new Counted(root.get());
  ASSERT_EQ(3, Counted::alive);
  // Deleting a child takes it out of its parent and deletes its own children.
  delete a;
  EXPECT_EQ(1, Counted::alive);
  EXPECT_EQ(1, root->ChildCount());

  // Taken out with Delete, a child is the caller's: the old parent no longer deletes it, the
  // parent it is inserted into does.
  Counted* const moved = new Counted(b);
  new Counted(moved);
  b->Delete(moved);
  EXPECT_EQ(nullptr, moved->parent);
  root.reset();
  EXPECT_EQ(2, Counted::alive);
  auto other = Root();
  other->Insert(moved);
  auto third = Root();
  third->Insert(moved);  // from one parent straight into another
  EXPECT_EQ(0, other->ChildCount());
  other.reset();
  EXPECT_EQ(2, Counted::alive);
  third.reset();
  EXPECT_EQ(0, Counted::alive);
}

TEST(ComponentTest, ChildrenDeletedWhileABroadcastWalksThemAreNotReached) {
  Counted::alive = 0;
  auto root = Root();
  Counted* const first = new Counted(root.get());
  Counted* const second = new Counted(root.get());
  Counted* const third = new Counted(root.get());
  // The focused first is reached first, then the ones after it.
  ASSERT_EQ(root->GetFocused(), first);
  ASSERT_EQ(second, first->next);
  ASSERT_EQ(third, second->next);
  // Deleting the next one ends the walk rather than following a link out of it.
  first->doomed = second;
  nxInputEvent broadcast(0, kEvBroadcast, 77, 0);
  root->HandleEvent(broadcast);
  EXPECT_EQ(2, Counted::alive);
  EXPECT_EQ(0, third->broadcasts);
  // One that deletes itself is the last of the walk too, and its parent lets it go.
  third->doomed = third;
  root->HandleEvent(broadcast);
  EXPECT_EQ(1, Counted::alive);
  EXPECT_EQ(2, first->broadcasts);
  EXPECT_EQ(1, root->ChildCount());
  root.reset();
  EXPECT_EQ(0, Counted::alive);
}

TEST(ComponentTest, DisablingClearsSelectableUnlessAskedTogether) {
  auto root = Root();
  Probe* const p = new Probe(root.get(), 0, 0, 10, 10);
  p->SetState(NXS_DISABLED, true);
  EXPECT_FALSE(p->GetState(NXS_SELECTABLE));
  p->SetState(NXS_DISABLED, false);
  EXPECT_TRUE(p->GetState(NXS_SELECTABLE));
  p->SetState(NXS_DISABLED | NXS_SELECTABLE, true);
  EXPECT_TRUE(p->GetState(NXS_SELECTABLE));
  EXPECT_TRUE(p->GetState(NXS_DISABLED));
}

TEST(ComponentTest, MaximizeAndRestoreNeedTheSizingStyle) {
  auto root = Root();
  Probe* const p = new Probe(root.get(), 10, 10, 50, 50);
  EXPECT_FALSE(p->Maximize());  // movable only
  p->SetDragStyle(kDragMove | kDragSize);
  EXPECT_FALSE(p->Restore());
  EXPECT_TRUE(p->Maximize());
  EXPECT_EQ(nxIntRect(0, 0, 200, 200), p->bound);
  EXPECT_FALSE(p->Maximize());
  EXPECT_TRUE(p->Restore());
  EXPECT_EQ(nxIntRect(10, 10, 50, 50), p->bound);
}

TEST(ComponentTest, DraggingNeedsTheStyleOfItsMode) {
  struct Case {
    const char* name;
    uint32_t style;
    int button, x, y;  // press in the 40 x 30 component, border 3
    bool taken, started;
    nxIntRect afterMove;  // after the pointer moved by (5, 4)
  };
  const Case cases[] = {
      {"corner without sizing", kDragMove, 1, 1, 1, true, false, nxIntRect(10, 10, 50, 40)},
      {"corner resizes", kDragMove | kDragSize, 1, 1, 1, true, true, nxIntRect(15, 14, 50, 40)},
      {"right edge", kDragSize, 1, 39, 15, true, true, nxIntRect(10, 10, 55, 40)},
      {"inside", kDragMove | kDragSize, 1, 20, 15, false, false, nxIntRect(10, 10, 50, 40)},
      {"button 2 moves", kDragMove, 2, 20, 15, true, true, nxIntRect(15, 14, 55, 44)},
      {"button 2 unmovable", kDragSize, 2, 20, 15, true, false, nxIntRect(10, 10, 50, 40)},
  };
  for (const Case& c : cases) {
    auto root = Root();
    Probe* const p = new Probe(root.get(), 10, 10, 50, 40);
    p->SetDragStyle(c.style);
    nxInputEvent press(0, kEvButtonDown, c.x, c.y, c.button, 0);
    EXPECT_EQ(c.taken, p->Drag(press, 3, 3)) << c.name;
    EXPECT_EQ(c.started ? p : nullptr, nxComponent::DragComponent()) << c.name;
    nxInputEvent move(0, kEvMouseMove, c.x + 5, c.y + 4, 0, 0);
    p->HandleEvent(move);
    EXPECT_EQ(c.afterMove, p->bound) << c.name;
    nxInputEvent release(0, kEvButtonUp, c.x + 5, c.y + 4, c.button, 0);
    p->HandleEvent(release);
    EXPECT_EQ(nullptr, nxComponent::DragComponent()) << c.name;
  }
}

TEST(ComponentTest, InvalidationOfHiddenAndTransparentComponents) {
  auto root = Root();
  Probe* const hidden = new Probe(root.get(), 10, 10, 50, 50);
  Probe* const glass = new Probe(root.get(), 60, 60, 90, 90, NXS_TRANSPARENT);
  hidden->Hide();
  root->dirty.MakeEmpty();
  hidden->dirty.MakeEmpty();
  hidden->Invalidate(false);
  EXPECT_TRUE(hidden->dirty.IsEmpty());
  glass->dirty.MakeEmpty();
  glass->Invalidate(5, 5, 10, 10, false);
  EXPECT_EQ(nxIntRect(5, 5, 10, 10), glass->dirty);
  EXPECT_EQ(nxIntRect(65, 65, 70, 70), root->dirty);
  // Cut to the component.
  glass->Invalidate(20, 20, 100, 100, false);
  EXPECT_EQ(nxIntRect(5, 5, 30, 30), glass->dirty);
}

TEST(ComponentTest, VisibleAreaIsWhatTheChildrenLeaveInScreenCoordinates) {
  auto root = Root();
  Probe* const panel = new Probe(root.get(), 40, 30, 120, 90);
  new Probe(panel, 0, 0, 30, 60);       // covers the left part
  new Probe(panel, 30, 40, 80, 60, 0);  // and the lower right corner
  nxIntRect area;
  panel->VisibleArea(area);
  EXPECT_EQ(nxIntRect(70, 30, 120, 70), area);
  // A sibling above the panel cuts it as well.
  Probe* const over = new Probe(root.get(), 100, 0, 200, 200);
  root->SetZOrder(over, root->GetTop());
  panel->VisibleArea(area);
  EXPECT_EQ(nxIntRect(70, 30, 100, 70), area);
}

TEST(ComponentTest, TextCopiesAndBufferLimits) {
  nxComponent c(nullptr);
  char buffer[8];
  memset(buffer, 'x', sizeof(buffer));
  c.GetText(buffer, 0);
  EXPECT_EQ('x', buffer[0]);
  c.GetText(buffer, 4);
  EXPECT_STREQ("", buffer);
  c.SetText("window");
  c.GetText(buffer, 4);
  EXPECT_STREQ("win", buffer);
  c.GetText(buffer, sizeof(buffer));
  EXPECT_STREQ("window", buffer);
  EXPECT_EQ(4, nxComponent::NextWordPos("ab, cd", 0));
  EXPECT_EQ(6, nxComponent::NextWordPos("ab, cd", 4));
  EXPECT_EQ(4, nxComponent::PrevWordPos("ab, cd", 6));
  EXPECT_EQ(0, nxComponent::PrevWordPos("ab, cd", 3));
}

TEST(ComponentTest, PaletteIndexesBeyondTheTable) {
  nxComponent c(nullptr);
  c.SetPalette(kPalWindow);
  EXPECT_EQ(4, c.GetColor(4));
  EXPECT_EQ(13, c.GetColor(7));
  EXPECT_EQ(13, c.GetColor(-1));
  c.SetColor(7, 3);  // no entry: ignored
  EXPECT_EQ(13, c.GetColor(7));
  c.SetColor(1, 9);
  EXPECT_EQ(9, c.GetColor(1));
  // The shared table is untouched.
  EXPECT_EQ(1, nxPaletteTable[kPalWindow].pens[1]);
  nxComponent other(nullptr);
  other.SetPalette(kPalWindow);
  EXPECT_EQ(1, other.GetColor(1));
}

TEST(ComponentTest, CommandsReachTheTargetAndTheAnswerComesBack) {
  class Answering : public nxComponent {
   public:
    using nxComponent::nxComponent;
    bool HandleEvent(nxInputEvent& event) override {
      if (event.Type == kEvCommand && event.code == nxcmdQueryDefault) {
        event.info = nxInfo(this);
        return true;
      }
      return nxComponent::HandleEvent(event);
    }
  };
  auto root = Root();
  Answering* const a = new Answering(root.get());
  a->state |= NXS_SELECTABLE;
  // The answer is a whole pointer, not its lower half.
  EXPECT_EQ(a, nxInfoPtr<nxComponent>(root->SendCommand(a, nxcmdQueryDefault)));
  EXPECT_EQ(a, root->FindDefault());
  EXPECT_EQ(42, root->SendCommand(nullptr, nxcmdQueryDefault, 42));
}

TEST(ComponentTest, GroupsAndControlWalks) {
  auto root = Root();
  // Ring order (following next from the first): g1a g1b g1c g2a g2b.
  std::vector<Probe*> c;
  c.push_back(new Probe(root.get(), 0, 0, 1, 1, NXS_SELECTABLE | NXS_GROUP));
  for (int i = 0; i < 4; i++) {
    Probe* const p = new Probe(nullptr, 0, 0, 1, 1, NXS_SELECTABLE | (i == 2 ? NXS_GROUP : 0));
    // Each newcomer goes before the focused first child, that is at the end of the ring.
    root->Insert(p);
    c.push_back(p);
  }
  ASSERT_EQ(c[1], c[0]->next);
  EXPECT_EQ(c[1], root->NextControl(c[0]));
  EXPECT_EQ(c[0], root->NextControl(c[2]));  // wraps inside its group
  EXPECT_EQ(c[2], root->PrevControl(c[0]));  // back from the group start to its end
  EXPECT_EQ(c[3], root->NextGroup(c[1]));
  EXPECT_EQ(c[0], root->NextGroup(c[4]));
  EXPECT_EQ(c[0], root->PrevGroup(c[3]));
  c[1]->SetState(NXS_DISABLED, true);
  EXPECT_EQ(c[2], root->NextControl(c[0]));
  EXPECT_EQ(c[2], root->NextChild(c[0], true));
}

}  // namespace
