/*
 * Keeps a tree of components in which each parent owns its children and links them in a ring,
 * entered at the focused child for keys and at the top child for mouse events and stacking. Events
 * travel down that tree, and what the children leave falls back to common behaviour such as
 * selecting, closing or cancelling a modal run. Changes of state, text or geometry do not draw;
 * they collect dirty areas, which a later repaint broadcast turns into Draw calls. Clip works the
 * other way, climbing from a component through its clip parents to find what is still visible.
 * Handlers may remove components at nearly any point, so walks watch ringChanges and focus changes
 * check again that the child is still there.
 */
#include "nxws/component.h"

#include <algorithm>
#include <cctype>
#include <cstring>

#include "engine/texturepixmap.h"
#include "nxws/application.h"
#include "nxws/componentpainter.h"
#include "nxws/dragtracker.h"
#include "nxws/nxgfxppl/graphicspipeline.h"
#include "system/system.h"

namespace {

// In these tables the position is a component's own colour number and the value is an application
// pen: colour 4 of a button is pen 0. They are static, so the pointers in nxPaletteTable stay
// valid for the whole run.
const int kApplicationPens[] = {2};
const int kButtonPens[] = {4, 0, 2, 1, 0, 2};
const int kDialogPens[] = {4, 2, 1, 0, 2};
const int kInputLinePens[] = {4, 1, 2, 1, 0, 2, 0, 14, 1};
const int kMenuItemPens[] = {4, 14, 0, 1, 2, 2, 1};
const int kMenuPens[] = {4, 2, 1, 0, 2};
const int kStaticPens[] = {2, 14, 15, 2, 1};
const int kTitleBarPens[] = {2, 1, 14, 3, 0, 15, 15, 1, 14, 16};
const int kWindowPens[] = {2, 1, 0, 2, 4};
const int kListBoxItemPens[] = {4, 14, 16, 2, 0, 1, 14, 16};
const int kScrollBarPens[] = {4, 3, 2, 1};

// The count comes from sizeof, so the argument has to be a real array and not a pointer.
#define NX_PAL(a) \
  { a, int(sizeof(a) / sizeof(a[0])) }

bool IsMouseEvent(const int type) {
  return type == kEvMouseMove || type == kEvButtonDown || type == kEvButtonUp ||
         type == kEvDoubleClick;
}

bool IsKeyEvent(const int type) { return type == kEvKeyDown || type == kEvKeyUp; }

bool Usable(const nxComponent* c) {
  return (c->state & NXS_SELECTABLE) && !(c->state & NXS_DISABLED);
}

// The second argument must already be in a ring. A ring of one works too, because its prev is
// itself.
void LinkBefore(nxComponent* const child, nxComponent* const where) {
  child->next = where;
  child->prev = where->prev;
  where->prev->next = child;
  where->prev = child;
}

// Needs at least one other member in the ring; Delete and SetZOrder deal with a lone child before
// they get here.
void Unlink(nxComponent* const child) {
  child->prev->next = child->next;
  child->next->prev = child->prev;
  child->next = child->prev = nullptr;
}

}  // namespace

// SetPalette looks entries up by position, so their order has to follow the kPal indexes.
const nxPaletteTableEntry nxPaletteTable[kPalCount] = {
    NX_PAL(kApplicationPens), NX_PAL(kButtonPens),   NX_PAL(kDialogPens),
    NX_PAL(kInputLinePens),   NX_PAL(kMenuItemPens), NX_PAL(kMenuPens),
    NX_PAL(kStaticPens),      NX_PAL(kTitleBarPens), NX_PAL(kWindowPens),
    NX_PAL(kListBoxItemPens), NX_PAL(kScrollBarPens)};

nxComponent::nxComponent(nxComponent* const parentComponent)
    : state(NXS_VISIBLE),
      dragStyle(kDragMove),
      clipParent(nullptr),
      font(-1),
      maximized(false),
      focused(nullptr),
      top(nullptr),
      next(nullptr),
      prev(nullptr),
      parent(nullptr),
      clipChildren(8, 16),
      app(nullptr),
      id(0) {
  // The parent becomes the owner, so a component given a parent has to come from new. The derived
  // part does not exist yet, so virtual calls that Insert makes on the child reach the base
  // versions, and the child is not yet selectable.
  if (parentComponent) parentComponent->Insert(this);
}

nxComponent::~nxComponent() {
  text.reset();
  // The application is told first, so that nothing it does later reaches this component. The
  // application itself is skipped, as its own derived part is already gone when this destructor
  // runs.
  if (app && static_cast<nxComponent*>(app) != this) app->ForgetComponent(this);
  nxDragTracker::Current().Forget(this);
  DeleteAll();
  // Components drawn inside this one fall back to their own parents.
  for (int i = clipChildren.Length() - 1; i >= 0; i--) {
    nxComponent* const c = static_cast<nxComponent*>(clipChildren.Get(i));
    c->clipParent = c->parent;
  }
  clipChildren.SetLength(0);
  if (clipParent && clipParent != parent) clipParent->RemoveClipChild(this);
  // Also unlinks a child destroyed through ReleaseChild. Its slot is then already empty, so Delete
  // finds no owner to release; after a plain delete, Delete lets go of the owner without
  // destroying the child twice.
  if (parent) parent->Delete(this);
}

// --- the ring of children --------------------------------------------------------------------

int nxComponent::ChildCount() const {
  if (!top) return 0;
  int n = 1;
  for (const nxComponent* c = top->next; c != top && c; c = c->next) n++;
  return n;
}

// Walks the whole subtree, since a branch may be built before it is inserted under an application.
void nxComponent::SetApp(nxApplication* const application) {
  app = application;
  const int n = ChildCount();
  nxComponent* c = top;
  for (int i = 0; i < n; i++, c = c->next) c->SetApp(application);
}

void nxComponent::Insert(nxComponent* const child) {
  if (!child || child == this) return;
  // Leaving the old parent also ends that parent's ownership, so the child never has two owners.
  if (child->parent) child->parent->Delete(child);
  ringChanges++;
  child->SetApp(app);
  child->parent = child->clipParent = this;
  child->slot = children.size();
  children.emplace_back(child);
  if (focused) {
    // Newcomers go to the end of the walk that starts at the focus: with A focused, inserting B
    // and then C gives the order A, B, C. top is left alone, so what was on top still covers them.
    LinkBefore(child, focused);
    // A focused child that cannot be selected is only a placeholder and yields to the first
    // selectable one. The focus flags move only if this component has the focus itself.
    if (!(focused->state & NXS_SELECTABLE) && (child->state & NXS_SELECTABLE)) {
      nxComponent* const old = focused;
      focused = child;
      if (state & NXS_FOCUSED) {
        old->SetState(NXS_FOCUSED, false);
        child->SetState(NXS_FOCUSED, true);
      }
    }
  } else {
    child->next = child->prev = child;
    top = child;
    if (state & NXS_FOCUSED) SetFocused(child);
    else focused = child;
  }
}

void nxComponent::Delete(nxComponent* const child) {
  if (!IsChild(child)) return;
  ringChanges++;
  // Has to be known before unlinking, which clears the links it is read from.
  const bool alone = child->next == child;
  // The focus goes to the next sibling before the child hides (hiding would hand it back).
  if (focused == child) {
    focused = alone ? nullptr : child->next;
    if (child->state & NXS_FOCUSED) child->SetState(NXS_FOCUSED, false);
    if (focused && (state & NXS_FOCUSED)) focused->SetState(NXS_FOCUSED, true);
  }
  // Hiding needs the parent links, which are still intact here, to invalidate the area the child
  // leaves.
  child->Hide();
  // The one below becomes the top, as when the child hides: the z-order of the rest stays.
  if (top == child) top = alone ? nullptr : child->prev;
  if (child->clipParent && child->clipParent != this) child->clipParent->RemoveClipChild(child);
  if (alone) child->next = child->prev = nullptr;
  else Unlink(child);
  child->parent = child->clipParent = nullptr;
  // Ownership passes to the caller; during the child's own destruction there is none left.
  static_cast<void>(ReleaseChild(child).release());
}

// The slot stored in the child makes this a constant-time removal: releasing B from A, B, C, D
// moves D into slot 1 and leaves A, D, C. The order of the vector means nothing; focus and
// stacking order live in the ring.
std::unique_ptr<nxComponent> nxComponent::ReleaseChild(nxComponent* const child) {
  if (!child || child->slot >= children.size() || children[child->slot].get() != child)
    return nullptr;
  const size_t at = child->slot;
  std::unique_ptr<nxComponent> taken = std::move(children[at]);
  if (at + 1 < children.size()) {
    children[at] = std::move(children.back());
    children[at]->slot = at;
  }
  children.pop_back();
  child->slot = kNoSlot;
  return taken;
}

// ReleaseChild only takes the child out of the vector. Destroying it then runs its destructor,
// whose call to Delete takes it out of the ring.
void nxComponent::DeleteAll() {
  // Each deletion unlinks the child, so the loop ends once the ring is empty.
  for (int n = ChildCount(); n > 0 && (focused || top); n--)
    ReleaseChild(focused ? focused : top).reset();
  focused = top = nullptr;
}

// Compares addresses without touching the child, so Walk can ask about one that may be deleted
// already.
bool nxComponent::HasChild(const nxComponent* const child) const {
  const nxComponent* c = top;
  for (int n = ChildCount(); n > 0 && c; n--, c = c->next)
    if (c == child) return true;
  return false;
}

template <typename Visit>
nxComponent* nxComponent::Walk(nxComponent* c, const bool backward, Visit visit) {
  // The count is taken before the first visit, so a visit that inserts children cannot keep the
  // walk going forever.
  for (int n = ChildCount(); n > 0 && c; n--) {
    // Read before the visit, because the visit may delete c.
    nxComponent* const following = backward ? c->prev : c->next;
    const uint32_t seen = ringChanges;
    if (visit(c)) return c;
    // A visit may have taken children out of the ring (or deleted them): the walk goes on only
    // from a child that is still there, found without touching the one it remembered.
    if (ringChanges != seen && !HasChild(following)) break;
    c = following;
  }
  return nullptr;
}

nxComponent* nxComponent::ForEach(const ForEachFunc function, void* const data,
                                  const bool backward) {
  // Backward goes from the top child down through the stack, forward from the focused child in tab
  // order.
  return Walk(backward ? top : focused, backward,
              [function, data](nxComponent* c) { return function(c, data); });
}

nxComponent* nxComponent::GetChild(const int childId) {
  return ForEach([](nxComponent* c, void* d) { return c->id == *static_cast<int*>(d); },
                 const_cast<int*>(&childId));
}

void nxComponent::AddClipChild(nxComponent* const child) {
  // A component is in at most one clip list. Later entries lie above earlier ones, as clipping and
  // mouse handling both start from the end.
  if (!child || clipChildren.Find(child) >= 0) return;
  if (child->clipParent && child->clipParent != this) child->clipParent->RemoveClipChild(child);
  clipChildren.Push(child);
  child->clipParent = this;
}

void nxComponent::RemoveClipChild(nxComponent* const child) {
  // The child's clipParent is left as it was; callers set it themselves or are destroying the
  // child.
  const int i = clipChildren.Find(child);
  if (i >= 0) clipChildren.Delete(i);
}

// --- focus and z-order --------------------------------------------------------------------

bool nxComponent::SetFocused(nxComponent* const child) {
  if (!IsChild(child)) return false;
  if (focused == child) return true;
  // Asked before any flag changes, so that the comparison at the end can tell whether the default
  // mark moved.
  nxComponent* const oldDefault = FindDefault();
  if (focused) {
    focused->SetState(NXS_FOCUSED, false);
    // The old child may react to losing the focus by moving it to the wanted child itself; then
    // nothing is left to do.
    if (focused == child) return true;
  }
  if (!(child->state & NXS_VISIBLE)) child->SetState(NXS_VISIBLE, true);
  if (!IsChild(child)) return false;
  // The flag is passed on only if this component has it, so focus flags follow one path down from
  // the root.
  if (state & NXS_FOCUSED) child->SetState(NXS_FOCUSED, true);
  focused = child;
  // Whatever the old child's reaction did, only the new one keeps the focus flag.
  nxComponent* c = child->next;
  for (int n = ChildCount(); n > 1 && c && c != child; n--, c = c->next)
    if (c->state & NXS_FOCUSED) c->SetState(NXS_FOCUSED, false);
  nxComponent* const newDefault = FindDefault();
  if (newDefault != oldDefault) {
    if (oldDefault) oldDefault->Invalidate(false);
    if (newDefault) newDefault->Invalidate(false);
  }
  return true;
}

// The walk starts at the focused child, so a focused button wins over another marked as default. A
// child that ignores the query returns the info it was sent, which does not match its address. If
// nobody answers, a focused selectable child is the default.
nxComponent* nxComponent::FindDefault() {
  if (!(state & NXS_FOCUSED) || !focused) return nullptr;
  nxComponent* const found = Walk(focused, false, [this](nxComponent* c) {
    return (c->state & NXS_SELECTABLE) &&
           nxInfoPtr<nxComponent>(SendCommand(c, nxcmdQueryDefault)) == c;
  });
  if (found) return found;
  if (focused && (focused->state & NXS_FOCUSED) && (focused->state & NXS_SELECTABLE))
    return focused;
  return nullptr;
}

bool nxComponent::IsDefault(nxComponent* const child) { return child && FindDefault() == child; }

bool nxComponent::Select() {
  if (!parent) return true;
  // The parents are selected first, from the root down, so that SetFocused below finds a focused
  // parent and can pass the flag on. One ancestor that is not selectable, other than the root,
  // stops it all.
  if (!(state & NXS_SELECTABLE) || !parent->Select()) return false;
  parent->SetFocused(this);
  if (state & NXS_TOPSELECT) parent->SetZOrder(this, parent->top);
  return true;
}

bool nxComponent::SetZOrder(nxComponent* const child, nxComponent* const below) {
  if (!IsChild(child) || (below && !IsChild(below))) return false;
  if (child == below || child->next == child) return true;
  // Bottom to top before the move.
  std::vector<nxComponent*> before;
  // top->next is the lowest child because the ring closes there. The size test lets the loop body
  // run once before c can equal its starting point.
  for (nxComponent* c = top->next; before.size() < 1 || c != top->next; c = c->next)
    before.push_back(c);
  const int oldIndex = int(std::find(before.begin(), before.end(), child) - before.begin());

  // Unlink clears prev, so the new top is taken first.
  if (top == child) top = child->prev;
  Unlink(child);
  // A null below means the bottom of the stack, which in the ring is the place just after top. For
  // A, B, C, D from bottom to top, moving B above D links it between D and A and makes it the top.
  nxComponent* const after = below ? below : top;
  LinkBefore(child, after->next);
  if (below && below == top) top = child;

  int newIndex = 0;
  for (nxComponent* c = top->next; c != child; c = c->next) newIndex++;
  if (newIndex < oldIndex) {
    // Moved down: the siblings it passed now cover it where it was.
    for (int i = newIndex; i < oldIndex; i++) {
      nxComponent* const s = before[i];
      nxIntRect r = child->bound;
      r.Move(-s->bound.xmin, -s->bound.ymin);
      s->Invalidate(r, true);
    }
  } else if (newIndex > oldIndex) {
    // Only the areas of the siblings it passed can have covered the child, so only those are
    // repainted; in the example that is the union of C and D.
    nxIntRect area;
    for (int i = oldIndex + 1; i <= newIndex; i++) area.Union(before[i]->bound);
    area.Move(-child->bound.xmin, -child->bound.ymin);
    child->Invalidate(area, true);
  }
  return true;
}

// --- child walks ------------------------------------------------------------------------------

nxComponent* nxComponent::NextChild(nxComponent* from, const bool skipDisabled) {
  // Returns the starting child itself when no other one qualifies.
  if (!from) from = focused;
  if (!IsChild(from)) return nullptr;
  nxComponent* c = from->next;
  for (int n = ChildCount(); n > 0 && c != from; n--, c = c->next)
    if ((c->state & NXS_SELECTABLE) && !(skipDisabled && (c->state & NXS_DISABLED))) return c;
  return from;
}

nxComponent* nxComponent::PrevChild(nxComponent* from, const bool skipDisabled) {
  if (!from) from = focused;
  if (!IsChild(from)) return nullptr;
  nxComponent* c = from->prev;
  for (int n = ChildCount(); n > 0 && c != from; n--, c = c->prev)
    if ((c->state & NXS_SELECTABLE) && !(skipDisabled && (c->state & NXS_DISABLED))) return c;
  return from;
}

namespace {

// The first child of the group that x belongs to; null when no child begins a group.
nxComponent* GroupStart(nxComponent* const x, const int count) {
  // The search includes x, so a child that begins a group is its own start.
  nxComponent* c = x;
  for (int n = count; n > 0; n--, c = c->prev)
    if (c->state & NXS_GROUP) return c;
  return nullptr;
}

// The last usable child of the group that begins at g.
nxComponent* LastOfGroup(nxComponent* const g, const int count) {
  nxComponent* last = Usable(g) ? g : nullptr;
  nxComponent* c = g->next;
  for (int n = count; n > 1 && c != g && !(c->state & NXS_GROUP); n--, c = c->next)
    if (Usable(c)) last = c;
  // Falls back to the group's first child even though it is not usable, so the caller gets a child
  // in any case.
  return last ? last : g;
}

}  // namespace

// Stays inside the group: in A(group) B C D(group) E, going on from C meets D, turns back to the
// start and gives A. If A is unusable, the next selectable child after it is taken.
nxComponent* nxComponent::NextControl(nxComponent* from) {
  if (!from) from = focused;
  if (!IsChild(from)) return nullptr;
  const int count = ChildCount();
  nxComponent* c = from->next;
  for (int n = count; n > 0 && c != from; n--, c = c->next) {
    if (c->state & NXS_GROUP) {
      nxComponent* const g = GroupStart(from, count);
      if (!g) break;
      return Usable(g) ? g : NextChild(g, false);
    }
    if (Usable(c)) return c;
  }
  return NextChild(from, true);
}

nxComponent* nxComponent::PrevControl(nxComponent* from) {
  if (!from) from = focused;
  if (!IsChild(from)) return nullptr;
  const int count = ChildCount();
  nxComponent* c = from;
  for (int n = count; n > 0; n--) {
    // Stepping back from the start of a group wraps to its last usable member, so from A in that
    // ring it goes to C.
    if (c->state & NXS_GROUP) return LastOfGroup(c, count);
    c = c->prev;
    if (c == from) break;
    if (Usable(c)) return c;
  }
  return from;
}

nxComponent* nxComponent::NextGroup(nxComponent* from) {
  if (!from) from = focused;
  if (!IsChild(from)) return nullptr;
  nxComponent* c = from->next;
  for (int n = ChildCount(); n > 0 && c != from; n--, c = c->next) {
    if (!(c->state & NXS_GROUP)) continue;
    if (c->state & NXS_DISABLED) return NextChild(c, false);
    // If the group's first child is not usable, the next control after it stands in.
    return Usable(c) ? c : NextControl(c);
  }
  return NextControl(nullptr);
}

nxComponent* nxComponent::PrevGroup(nxComponent* from) {
  if (!from) from = focused;
  if (!IsChild(from)) return nullptr;
  const int count = ChildCount();
  nxComponent* const own = GroupStart(from, count);
  if (!own) return PrevControl(nullptr);
  // Starts before the current group's own start; otherwise stepping back from the middle would
  // find only the group it is in.
  nxComponent* c = own->prev;
  for (int n = count; n > 0 && c != own; n--, c = c->prev) {
    if (!(c->state & NXS_GROUP)) continue;
    if (c->state & NXS_DISABLED) return NextChild(c, false);
    return Usable(c) ? c : NextControl(c);
  }
  return PrevControl(nullptr);
}

// --- state --------------------------------------------------------------------------------

void nxComponent::Show(const bool focus) {
  if (!(state & NXS_VISIBLE)) SetState(NXS_VISIBLE, true);
  if (focus && (state & NXS_SELECTABLE) && !(state & NXS_FOCUSED) && parent) {
    if (parent->Select()) {
      parent->SetFocused(this);
      if (state & NXS_TOPSELECT) parent->SetZOrder(this, parent->top);
    }
  }
}

void nxComponent::Hide() {
  if (!(state & NXS_VISIBLE)) return;
  if (parent) {
    // Focus and top pass to the child below before the visible bit goes, while this one is still a
    // normal member of the ring.
    if (parent->focused == this) parent->SetFocused(prev);
    if (parent->top == this) parent->top = prev;
  }
  // Cleared before the clip parent is invalidated, so that the invalidation running down the tree
  // skips this component.
  state &= ~NXS_VISIBLE;
  dirty.MakeEmpty();
  if (clipParent) {
    nxIntRect r = bound;
    if (clipParent != parent && parent) {
      int x = 0, y = 0, cx = 0, cy = 0;
      parent->Origin(x, y);
      clipParent->Origin(cx, cy);
      // bound is relative to the parent and has to become relative to the clip parent: with
      // origins (100, 50) and (20, 20) the rectangle moves by (80, 30).
      r.Move(x - cx, y - cy);
    }
    clipParent->Invalidate(r, true);
  }
}

void nxComponent::SetState(const uint32_t mask, const bool on) {
  const uint32_t old = state;
  if ((mask & NXS_VISIBLE) && on != ((state & NXS_VISIBLE) != 0)) {
    if (on) {
      // Set first, because Invalidate does nothing for an invisible component.
      state |= NXS_VISIBLE;
      Invalidate(true);
    } else {
      Hide();
    }
  }
  if ((mask & NXS_DISABLED) && on != ((state & NXS_DISABLED) != 0)) {
    // Disabling also makes the component unselectable and enabling makes it selectable again,
    // unless the caller sets both bits in one call.
    if (!(mask & NXS_SELECTABLE)) SetState(NXS_SELECTABLE, !on);
    Invalidate(false);
  }
  if (on) state |= mask;
  else state &= ~mask;
  // A focus change runs down the chain of focused children, so the whole path gains or loses the
  // flag together.
  if (((old ^ state) & NXS_FOCUSED) && focused) focused->SetState(NXS_FOCUSED, on);
  if ((mask & NXS_SELECTABLE) && on && parent && parent->focused &&
      !(parent->focused->state & NXS_SELECTABLE))
    parent->SetFocused(this);
}

void nxComponent::Close() {
  // A modal component is not deleted here; its run just ends with nxcmdCancel.
  if (state & NXS_MODAL) {
    if (app) app->Dismiss(nxcmdCancel);
    return;
  }
  // Its own code may still be on the stack: the application deletes it later.
  if (app && static_cast<nxComponent*>(app) != this) app->DeferDelete(this);
  else if (!app) delete this;
}

// --- geometry -----------------------------------------------------------------------------

bool nxComponent::SetRect(const int xmin, const int ymin, const int xmax, const int ymax) {
  if (bound.Equal(xmin, ymin, xmax, ymax)) return false;
  nxIntRect area = bound;
  bound.Set(xmin, ymin, xmax, ymax);
  // The area covers both the place left and the place taken: a 10 by 10 component moved from x = 0
  // to x = 20 dirties x from 0 to 30 in the parent.
  area.Union(bound);
  if (parent) parent->Invalidate(area, true);
  Invalidate(true);
  return true;
}

void nxComponent::SetPos(const int x, const int y) {
  SetRect(x, y, x + bound.Width(), y + bound.Height());
}

void nxComponent::SetSize(const int w, const int h) {
  SetRect(bound.xmin, bound.ymin, bound.xmin + w, bound.ymin + h);
}

void nxComponent::Center(const bool horizontally, const bool vertically) {
  if (!parent) return;
  const int w = bound.Width(), h = bound.Height();
  const int x = horizontally ? (parent->Width() - w) / 2 : bound.xmin;
  const int y = vertically ? (parent->Height() - h) / 2 : bound.ymin;
  SetRect(x, y, x + w, y + h);
}

bool nxComponent::Maximize() {
  if (maximized || !(dragStyle & kDragSize) || !parent) return false;
  // Kept before the resize, since Restore returns to exactly this rectangle.
  savedBound = bound;
  SetRect(0, 0, parent->Width(), parent->Height());
  maximized = true;
  return true;
}

bool nxComponent::Restore() {
  if (!maximized || !(dragStyle & kDragSize)) return false;
  SetRect(savedBound);
  maximized = false;
  return true;
}

// Hooks for derived classes, which change the values in place; a drag and the preferred size both
// go through them.
void nxComponent::ConstrainPosition(int&, int&) {}
void nxComponent::ConstrainSize(int&, int&) {}

void nxComponent::GetPreferredSize(int& w, int& h) {
  // Starting from zero makes the result the smallest size ConstrainSize accepts.
  w = h = 0;
  ConstrainSize(w, h);
}

void nxComponent::ResizeToPreferred(const int extraW, const int extraH) {
  int w = 0, h = 0;
  GetPreferredSize(w, h);
  SetRect(bound.xmin, bound.ymin, bound.xmin + w + extraW, bound.ymin + h + extraH);
}

void nxComponent::LocalToGlobal(int& x, int& y) const {
  // The component's own position counts too: at (10, 5) in a root placed at (100, 50), the local
  // point (3, 4) becomes (113, 59).
  for (const nxComponent* c = this; c; c = c->parent) {
    x += c->bound.xmin;
    y += c->bound.ymin;
  }
}

void nxComponent::GlobalToLocal(int& x, int& y) const {
  for (const nxComponent* c = this; c; c = c->parent) {
    x -= c->bound.xmin;
    y -= c->bound.ymin;
  }
}

void nxComponent::Origin(int& x, int& y) const {
  x = y = 0;
  LocalToGlobal(x, y);
}

// --- text ---------------------------------------------------------------------------------

void nxComponent::SetText(const char* const newText) {
  // The copy is complete before the old text is released, so newText may point into the current
  // text.
  std::unique_ptr<char[]> copy;
  if (newText) {
    const size_t n = std::strlen(newText);
    copy = std::make_unique<char[]>(n + 1);
    std::memcpy(copy.get(), newText, n + 1);
  }
  text = std::move(copy);
  Invalidate(false);
}

void nxComponent::GetText(char* const buffer, const int size) const {
  if (!buffer || size <= 0) return;
  const char* const source = text ? text.get() : "";
  // Cuts the text to fit and terminates it: size 4 turns Hello into Hel.
  const size_t n = std::min(std::strlen(source), size_t(size - 1));
  std::memcpy(buffer, source, n);
  buffer[n] = 0;
}

const char* nxComponent::GetText() const { return text.get(); }

// Skips the rest of the word and then the gap: in "foo bar", position 0 goes to 3 and then to 4.
// The casts keep characters above 127 from reaching isalnum as negative values.
int nxComponent::NextWordPos(const char* const s, int position) {
  if (!s) return position;
  const int n = int(std::strlen(s));
  while (position < n && std::isalnum(static_cast<unsigned char>(s[position]))) position++;
  while (position < n && !std::isalnum(static_cast<unsigned char>(s[position]))) position++;
  return position;
}

// Mirror of NextWordPos, skipping the gap first and then the word: in "foo bar", 7 goes to 4 and 4
// goes to 0.
int nxComponent::PrevWordPos(const char* const s, int position) {
  if (!s) return position;
  const int n = int(std::strlen(s));
  if (position > n) position = n;
  while (position > 0 && !std::isalnum(static_cast<unsigned char>(s[position - 1]))) position--;
  while (position > 0 && std::isalnum(static_cast<unsigned char>(s[position - 1]))) position--;
  return position;
}

int nxComponent::GetFont() const {
  // A font of -1 means inherited, so the nearest ancestor with a font of its own decides, and 4
  // applies when none has one.
  for (const nxComponent* c = this; c; c = c->parent)
    if (c->font != -1) return c->font;
  return 4;
}

void nxComponent::SetFont(const int newFont, const bool recursive) {
  font = newFont;
  if (!recursive) return;
  nxComponent* c = top;
  for (int n = ChildCount(); n > 0; n--, c = c->next) c->SetFont(newFont, true);
}

int nxComponent::TextWidth(const char* const s) {
  // Text measures 0 until the component is in the tree of an application with a pipeline.
  return app && app->pipeline ? app->pipeline->TextWidth(s, GetFont()) : 0;
}

int nxComponent::TextHeight() {
  return app && app->pipeline ? app->pipeline->TextHeight(GetFont()) : 0;
}

// --- palette ------------------------------------------------------------------------------

void nxComponent::SetPalette(const int* const values, const int count) {
  palette.Share(values, count);
}

void nxComponent::SetPalette(const int tableIndex) {
  // An index outside the table keeps the palette in use.
  if (tableIndex < 0 || tableIndex >= kPalCount) return;
  SetPalette(nxPaletteTable[tableIndex].pens, nxPaletteTable[tableIndex].count);
}

void nxComponent::SetColor(const int index, const int pen) { palette.Set(index, pen); }

int nxComponent::GetColor(const int index) const { return palette.Get(index); }

// --- invalidation and clipping -----------------------------------------------------------

void nxComponent::Invalidate(nxIntRect area, const bool below) {
  if (!(state & NXS_VISIBLE)) return;
  // Cutting to the component's own size also ends the recursion, since children outside the area
  // get an empty rectangle and return at once.
  area.Intersect(0, 0, bound.Width(), bound.Height());
  if (area.IsEmpty()) return;
  // dirty is one rectangle, so two small areas in opposite corners make nearly everything dirty.
  dirty.Union(area);
  if (app) app->redrawPending = true;
  if ((state & NXS_TRANSPARENT) && parent) {
    nxIntRect r = area;
    r.Move(bound.xmin, bound.ymin);
    // Passes false because true would bring the parent back to this component, and the two would
    // call each other endlessly.
    parent->Invalidate(r, false);
  }
  if (!below) return;
  nxComponent* c = top;
  for (int n = ChildCount(); n > 0 && c; n--, c = c->next) {
    nxIntRect r = area;
    r.Move(-c->bound.xmin, -c->bound.ymin);
    c->Invalidate(r, true);
  }
  int ox, oy;
  Origin(ox, oy);
  for (int i = 0; i < clipChildren.Length(); i++) {
    nxComponent* const cc = static_cast<nxComponent*>(clipChildren.Get(i));
    if (!(cc->state & NXS_VISIBLE)) continue;
    int cx, cy;
    cc->Origin(cx, cy);
    // Clip children may belong to other parents, so the area goes through root coordinates: from
    // this origin to theirs.
    nxIntRect r = dirty;
    r.Move(ox - cx, oy - cy);
    cc->Invalidate(r, true);
  }
}

void nxComponent::Invalidate(const bool below) {
  Invalidate(nxIntRect(0, 0, bound.Width(), bound.Height()), below);
}

void nxComponent::Invalidate(const int xmin, const int ymin, const int xmax, const int ymax,
                             const bool below) {
  Invalidate(nxIntRect(xmin, ymin, xmax, ymax), below);
}

namespace {

// A transparent component above the clipped one is not cut out: it is drawn again over the
// area instead. The clipping component is hidden meanwhile so that the invalidation does not
// come back to it.
void InvalidateAbove(nxComponent* const self, nxComponent* const c, const nxRectList& list,
                     const int dx, const int dy) {
  // Only the visible bit is saved and put back, so other state changed meanwhile survives.
  const uint32_t visible = self->state & NXS_VISIBLE;
  self->state &= ~NXS_VISIBLE;
  for (nxIntRect r : list) {
    r.Move(-dx, -dy);
    c->Invalidate(r, true);
  }
  self->state |= visible;
}

}  // namespace

void nxComponent::ClipByClipChildren(nxRectList& list, nxComponent* const child) {
  int ox, oy;
  Origin(ox, oy);
  for (int i = clipChildren.Length() - 1; i >= 0 && !list.empty(); i--) {
    nxComponent* const cc = static_cast<nxComponent*>(clipChildren.Get(i));
    // Entries are taken from the uppermost down; once the child itself is reached, the remaining
    // ones lie beneath it and cannot cover it.
    if (cc == child) break;
    if (!(cc->state & NXS_VISIBLE)) continue;
    int px = 0, py = 0;
    if (cc->parent) cc->parent->Origin(px, py);
    nxIntRect r = cc->bound;
    r.Move(px - ox, py - oy);
    if (cc->state & NXS_TRANSPARENT) InvalidateAbove(this, cc, list, r.xmin, r.ymin);
    else nxCutOut(list, r);
  }
}

void nxComponent::Clip(nxRectList& list, nxComponent* const child) {
  if (!(state & NXS_VISIBLE)) {
    list.clear();
    return;
  }
  const nxIntRect own(0, 0, bound.Width(), bound.Height());
  nxRectList kept;
  for (nxIntRect r : list) {
    r.Intersect(own);
    if (!r.IsEmpty()) kept.push_back(r);
  }
  list.swap(kept);
  if (list.empty()) return;

  // Passing this component itself cuts out all its visible children, which gives the area it may
  // draw on. Passing a child cuts out only the siblings stacked above that child.
  if (child == this || IsChild(child)) {
    nxComponent* c = top;
    for (int n = ChildCount(); n > 0 && c && c != child && !list.empty(); n--, c = c->prev) {
      // A child with another clip parent is drawn there and covers nothing here.
      if (!(c->state & NXS_VISIBLE) || c->clipParent != this) continue;
      if (c->state & NXS_TRANSPARENT) InvalidateAbove(this, c, list, c->bound.xmin, c->bound.ymin);
      else nxCutOut(list, c->bound);
    }
  }
  ClipByClipChildren(list, child);
  if (list.empty() || !clipParent) return;

  int dx = bound.xmin, dy = bound.ymin;
  if (clipParent != parent) {
    int ox, oy, cx, cy;
    Origin(ox, oy);
    clipParent->Origin(cx, cy);
    dx = ox - cx;
    dy = oy - cy;
  }
  // Each level shifts the list into its clip parent's coordinates, so it comes back in those of
  // the last component in the chain and not in the caller's.
  for (nxIntRect& r : list) r.Move(dx, dy);
  clipParent->Clip(list, this);
}

void nxComponent::VisibleArea(nxIntRect& rect) {
  rect.MakeEmpty();
  nxRectList list{nxIntRect(0, 0, bound.Width(), bound.Height())};
  Clip(list, this);
  // The pieces are only joined up to the eight largest, so that the search stays short.
  if (!list.empty()) rect = nxLargestJoinedRect(list, 8);
}

void nxComponent::Redraw() {
  if (dirty.IsEmpty()) return;
  clip.MakeEmpty();
  Draw();
  // Cleared after Draw, so an invalidation of this component made during Draw is dropped with the
  // rest.
  dirty.MakeEmpty();
}

void nxComponent::Draw() {}

// --- drawing ------------------------------------------------------------------------------

void nxComponent::Box(const int xmin, const int ymin, const int xmax, const int ymax,
                      const int color) {
  // Each drawing call builds a painter for just that operation; the helpers below do the same.
  nxComponentPainter(*this).Box(xmin, ymin, xmax, ymax, color);
}

void nxComponent::Pixel(const int x, const int y, const int color) {
  nxComponentPainter(*this).Pixel(x, y, color);
}

void nxComponent::Line(const float x1, const float y1, const float x2, const float y2,
                       const int color) {
  nxComponentPainter(*this).Line(x1, y1, x2, y2, color);
}

void nxComponent::Text(const int x, const int y, const int fg, const int bg, const char* const s) {
  nxComponentPainter(*this).Text(x, y, fg, bg, s);
}

void nxComponent::Pixmap(nxTexturePixmap* const pixmap, const int x, const int y, const int w,
                         const int h) {
  nxComponentPainter(*this).Pixmap(pixmap, x, y, w, h);
}

void nxComponent::Pixmap(nxTexturePixmap* const pixmap, const int x, const int y) {
  if (pixmap) Pixmap(pixmap, x, y, pixmap->GetWidth(), pixmap->GetHeight());
}

void nxComponent::BevelRect(const int xmin, const int ymin, const int xmax, const int ymax,
                            const int dark, const int light) {
  // The maximum edges are exclusive. For (0, 0, 10, 10) the bottom line runs from x = 1 to 8 at y
  // = 9 and the right one lies at x = 9, taking both of its corners in the dark colour.
  if (xmin >= xmax || ymin >= ymax) return;
  Line(xmin + 1, ymax - 1, xmax - 2, ymax - 1, dark);
  Line(xmax - 1, ymax - 1, xmax - 1, ymin, dark);
  Line(xmax - 2, ymin, xmin, ymin, light);
  Line(xmin, ymin + 1, xmin, ymax - 1, light);
}

void nxComponent::ChamferedFrame(const int xmin, const int ymin, const int xmax, const int ymax,
                                 const int cut, const int dark, const int light) {
  // Only the top left and bottom right corners are cut. For (0, 0, 60, 24) with a cut of 8 the
  // slopes run from (0, 7) to (7, 0) and from (59, 16) to (52, 23).
  Line(xmax - 1, ymin + 1, xmax - 1, ymax - cut - 1, dark);
  Line(xmax - 1, ymax - cut, xmax - cut, ymax - 1, dark);
  Line(xmax - cut - 1, ymax - 1, xmin + 1, ymax - 1, dark);
  Line(xmin, ymax - 1, xmin, ymin + cut, light);
  Line(xmin, ymin + cut - 1, xmin + cut - 1, ymin, light);
  Line(xmin + cut, ymin, xmax - 1, ymin, light);
}

void nxComponent::DrawHotKeyMark(const int x, const int y, const char* const s, const int position,
                                 const int color) {
  if (!s || position < 0 || position >= int(std::strlen(s))) return;
  char head[256];
  const int n = std::min(position + 1, int(sizeof(head)) - 1);
  std::memcpy(head, s, n);
  head[n] = 0;
  // The underline spans the difference between two measured widths: for Open with position 1,
  // those of Op and O.
  const int x2 = x + TextWidth(head);
  head[n - 1] = 0;
  const int x1 = x + TextWidth(head);
  const float ly = float(y + TextHeight());
  Line(float(x1), ly, float(x2), ly, color);
}

// --- events -------------------------------------------------------------------------------

intptr_t nxComponent::SendCommand(nxComponent* const target, const int code, const intptr_t info) {
  // The event goes straight to the target's handler and not through the queue. A handler answers
  // by overwriting info, so an ignored command returns what was sent.
  if (!target) return info;
  nxInputEvent event(SystemGetTime(), kEvCommand, code, info);
  target->HandleEvent(event);
  return event.info;
}

bool nxComponent::OfferToChild(nxComponent* const child, nxInputEvent& event) {
  if (!child) return false;
  if (IsKeyEvent(event.Type)) return (child->state & NXS_VISIBLE) && child->HandleEvent(event);
  if (IsMouseEvent(event.Type)) {
    if (!(child->state & NXS_VISIBLE) || child->clipParent != this) return false;
    if (!child->bound.Contains(event.x, event.y)) return false;
    // The child gets a shifted copy, so siblings asked afterwards still see the parent's
    // coordinates.
    nxInputEvent local = event;
    local.x -= child->bound.xmin;
    local.y -= child->bound.ymin;
    const bool taken = child->HandleEvent(local);
    // An opaque child under the pointer ends the search even if it did nothing with the event; a
    // transparent one lets it through to those below.
    return (child->state & NXS_TRANSPARENT) ? taken : true;
  }
  if (event.Type == kEvBroadcast) {
    child->HandleEvent(event);
    // Reports false whatever the child did, so a broadcast reaches the other children too.
    return false;
  }
  return child->HandleEvent(event);
}

bool nxComponent::HandleEvent(nxInputEvent& event) {
  if (event.Type == kEvCommand && event.code == nxcmdQuit) SystemShutdownFlag = true;
  if (event.Type == kEvBroadcast && event.code == nxcmdRepaint) {
    // The parent draws before its children get the broadcast.
    Redraw();
    Walk(focused, false, [this, &event](nxComponent* c) { return OfferToChild(c, event); });
    return false;
  }
  // Only the component that started the drag applies its moves.
  nxDragTracker& drag = nxDragTracker::Current();
  if (drag.Component() == this && (IsMouseEvent(event.Type) || event.Type == kEvKeyDown)) {
    if (drag.Follow(event)) return true;
    // Escape that the tracker did not use stops here, so during a drag it does not reach the
    // focused child or cancel a modal run.
    if (event.Type == kEvKeyDown && event.key == kKeyEsc) return false;
  }

  bool taken = false;
  if (IsKeyEvent(event.Type)) {
    // A key the focused child leaves goes on to the checks below, so that Escape still ends a
    // modal component whose focused control has no use for it.
    if (focused && (focused->state & NXS_VISIBLE) && focused->HandleEvent(event)) return true;
  } else if (IsMouseEvent(event.Type)) {
    int ox, oy;
    Origin(ox, oy);
    for (int i = clipChildren.Length() - 1; i >= 0; i--) {
      nxComponent* const cc = static_cast<nxComponent*>(clipChildren.Get(i));
      if (!(cc->state & NXS_VISIBLE)) continue;
      int cx, cy;
      cc->Origin(cx, cy);
      // Converts between the two origins: with this one at (100, 100) and the clip child at (130,
      // 120), the point (40, 30) becomes (10, 10).
      const int x = event.x + ox - cx, y = event.y + oy - cy;
      if (!cc->bound.ContainsRelative(x, y)) continue;
      nxInputEvent local = event;
      local.x = x;
      local.y = y;
      cc->HandleEvent(local);
      // Clip children lie above the ordinary ones, so the one that is hit ends the search whether
      // or not it used the event.
      return true;
    }
    taken = Walk(top, true, [this, &event](nxComponent* c) { return OfferToChild(c, event); });
  } else if (event.Type != kEvCommand) {
    taken = Walk(focused, false, [this, &event](nxComponent* c) { return OfferToChild(c, event); });
  }
  if (taken) return true;

  const bool press = event.Type == kEvButtonDown || event.Type == kEvDoubleClick;
  // Reached only when no child took the press: the click then selects this component and is used
  // up by that.
  if (press && event.button == 1 && (state & NXS_SELECTABLE) && !(state & NXS_FOCUSED)) {
    Select();
    return true;
  }
  const bool isModal = app && app->GetModal() == this;
  // The second button pressed outside its own rectangle cancels a modal component.
  if (press && event.button == 2 && isModal &&
      !nxIntRect(0, 0, Width(), Height()).Contains(event.x, event.y)) {
    app->Dismiss(nxcmdCancel);
    return false;
  }
  if (event.Type == kEvKeyDown && event.key == kKeyEsc && isModal) {
    app->Dismiss(nxcmdCancel);
    return false;
  }
  if (event.Type == kEvCommand) {
    switch (event.code) {
    case nxcmdHide:
      if (state & NXS_VISIBLE) Hide();
      else Show(false);
      return true;
    case nxcmdMaximize:
      if (maximized) Restore();
      else Maximize();
      return true;
    case nxcmdClose: Close(); return true;
    default: break;
    }
  }
  return false;
}

bool nxComponent::OfferToStage(nxInputEvent& event, bool (nxComponent::*stage)(nxInputEvent&)) {
  const bool mouse = IsMouseEvent(event.Type);
  // Unlike OfferToChild, this tests neither visibility nor bounds, so the stage methods have to
  // check for themselves, as nxButton does with IsVisible.
  return Walk(mouse ? top : focused, mouse, [&event, mouse, stage](nxComponent* c) {
           if (!mouse) return (c->*stage)(event);
           nxInputEvent local = event;
           local.x -= c->bound.xmin;
           local.y -= c->bound.ymin;
           return (c->*stage)(local);
         }) != nullptr;
}

bool nxComponent::PreHandleEvent(nxInputEvent& event) {
  return OfferToStage(event, &nxComponent::PreHandleEvent);
}

bool nxComponent::PostHandleEvent(nxInputEvent& event) {
  return OfferToStage(event, &nxComponent::PostHandleEvent);
}

// --- dragging -----------------------------------------------------------------------------

nxComponent* nxComponent::DragComponent() { return nxDragTracker::Current().Component(); }

bool nxComponent::Drag(nxInputEvent& event, const int borderW, const int borderH) {
  if (!IsMouseEvent(event.Type)) return false;
  const int w = Width(), h = Height();
  const bool inside = nxIntRect(0, 0, w, h).Contains(event.x, event.y);
  if (!inside) return false;
  if (event.Type == kEvButtonDown && event.button == 1) {
    const int mode = nxDragTracker::BorderMode(event.x, event.y, w, h, borderW, borderH);
    if (mode && nxDragTracker::Allowed(dragStyle, mode)) StartDrag(event.x, event.y, mode);
    // A press on the border is used up even when dragStyle forbids that drag.
    if (mode) return true;
  } else if (event.Type == kEvButtonDown && event.button == 2) {
    if (dragStyle & kDragMove) StartDrag(event.x, event.y, kDragWhole);
    return true;
  }
  // For hovering and for presses off the border this only sets the pointer shape; the event itself
  // is left to the caller.
  int mode = (dragStyle & kDragSize)
                 ? nxDragTracker::BorderMode(event.x, event.y, w, h, borderW, borderH)
                 : 0;
  if (!mode && (dragStyle & kDragMove)) mode = kDragWhole;
  if (mode) SetDragCursor(mode);
  return false;
}

void nxComponent::StartDrag(const int x, const int y, const int mode) {
  if (!nxDragTracker::Allowed(dragStyle, mode)) return;
  int screenX = x, screenY = y;
  // The start is kept in screen coordinates, because local ones would shift as the component moves
  // under the pointer.
  LocalToGlobal(screenX, screenY);
  nxDragTracker::Current().Start(this, screenX, screenY, mode, bound);
  Select();
  // With the capture, moves keep arriving when the pointer runs ahead of the component.
  if (app) app->CaptureMouse(this);
}

void nxComponent::ApplyDragRect(int xmin, int ymin, int xmax, int ymax) {
  int w = xmax - xmin, h = ymax - ymin;
  ConstrainSize(w, h);
  // The edge that did not move stays put when the size is constrained. With bound from 100 to 200,
  // a left edge dragged to 190 and a minimum width of 50, xmax still matches, so xmin becomes 150.
  if (xmax == bound.xmax) xmin = xmax - w;
  else xmax = xmin + w;
  if (ymax == bound.ymax) ymin = ymax - h;
  else ymax = ymin + h;
  int x = xmin, y = ymin;
  // Applied after the size is settled, so it can shift the rectangle but not resize it.
  ConstrainPosition(x, y);
  SetRect(x, y, x + (xmax - xmin), y + (ymax - ymin));
}

void nxComponent::SetDragCursor(const int mode) {
  const int shape = nxDragTracker::PointerFor(mode);
  // A negative shape leaves the current pointer as it is.
  if (shape >= 0) SetMouseCursor(shape);
}

void nxComponent::SetMouseCursor(const int shape) {
  if (app) app->SetMouseCursor(shape);
}
