// BView: the tree, geometry, hooks and input. The drawing calls are in
// ViewDraw.cpp.
#include <View.h>

#include <AppDefs.h>
#include <DisplayServer.h>
#include <Message.h>
#include <ScrollBar.h>
#include <Window.h>

#include <math.h>
#include <stdio.h>
#include <string.h>

#include <algorithm>

namespace {

const rgb_color kWhite = {255, 255, 255, 255};

// The edge rules of a resizing mode (see InterfaceDefs.h).
uint32 rule(uint32 mode, int shift) { return (mode >> shift) & 0xf; }

// Moves one edge of a frame when the parent's size changes by delta. With an edge at 100 and a
// delta of 20, an edge tied to the far side goes to 120, a centred one to 110, and one with
// another rule stays at 100. Opposite edges with different rules make the view stretch.
float follow(float coordinate, uint32 edgeRule, uint32 farSide, float delta) {
  if (edgeRule == farSide) return coordinate + delta;
  if (edgeRule == _VIEW_CENTER_) return coordinate + delta / 2;
  return coordinate;
}

// Frames are kept on whole coordinates, which lets the setters compare them exactly and skip
// changes that round away to nothing.
BRect rounded(BRect r) {
  return BRect(roundf(r.left), roundf(r.top), roundf(r.right), roundf(r.bottom));
}

}  // namespace

// be_plain_font is dereferenced here, so it must be set up before a view is constructed.
BView::BView(BRect frame, const char* name, uint32 resizingMode, uint32 flags)
    : BHandler(name),
      fFrame(rounded(frame)),
      fResizingMode(resizingMode),
      fFlags(flags),
      fViewColor(kWhite),
      fFont(*be_plain_font) {
  fNotifiedWidth = fFrame.Width();
  fNotifiedHeight = fFrame.Height();
}

BView::~BView() {
  // Leaving the parent first runs the detach hooks while the children are still in place. By now
  // the object is a plain BView, so a subclass's overrides of those hooks are not called.
  if (fParent != nullptr) fParent->RemoveChild(this);
  std::vector<BView*> children;
  // A view owns its children and deletes them. The list is emptied and each fParent cleared first;
  // otherwise a child's destructor would call RemoveChild on this view and change the list during
  // the loop.
  children.swap(fChildren);
  for (BView* child : children) {
    child->fParent = nullptr;
    delete child;
  }
}

// ---- hooks ----

void BView::AttachedToWindow() {}
void BView::AllAttached() {}
void BView::DetachedFromWindow() {}
void BView::AllDetached() {}
void BView::Draw(BRect) {}
void BView::MouseDown(BPoint) {}
void BView::MouseUp(BPoint) {}
void BView::MouseMoved(BPoint, uint32, const BMessage*) {}
// Tab moves the focus to the next navigable view of the window (Shift+Tab
// to the previous), in tree order, wrapping; other keys are ignored.
void BView::KeyDown(const char* bytes, int32 numBytes) {
  if (fOwner == nullptr || numBytes != 1 || bytes[0] != B_TAB) return;
  std::vector<BView*> order;
  std::vector<BView*> stack{fOwner->fTopView};
  // Walks the tree depth first with an explicit stack. A hidden view is dropped together with
  // everything inside it, since its children are never pushed.
  while (!stack.empty()) {
    BView* view = stack.back();
    stack.pop_back();
    if (view->IsHidden()) continue;
    if (view->fFlags & B_NAVIGABLE) order.push_back(view);
    // Children are pushed last to first so that the first is popped first, which gives tree order.
    for (auto child = view->fChildren.rbegin(); child != view->fChildren.rend(); ++child)
      stack.push_back(*child);
  }
  if (order.empty()) return;
  // The state of the keys now is the fallback. The message being handled tells what was held when
  // Tab was typed, which may have changed since.
  int32 mods = (int32)modifiers();
  BMessage* current = fOwner->CurrentMessage();
  if (current != nullptr) current->FindInt32("modifiers", &mods);
  const int32 count = (int32)order.size();
  const int32 at = (int32)(std::find(order.begin(), order.end(), this) - order.begin());
  int32 next;
  // This view is missing from the order when it is hidden or not navigable; Tab then starts at the
  // first view and Shift+Tab at the last. Otherwise a step back adds count - 1 to avoid a negative
  // index: from 0 of 4, (0 + 3) % 4 gives 3.
  if (at == count)
    next = (mods & B_SHIFT_KEY) ? count - 1 : 0;
  else
    next = (at + ((mods & B_SHIFT_KEY) ? count - 1 : 1)) % count;
  order[next]->MakeFocus(true);
}
void BView::KeyUp(const char*, int32) {}
void BView::Pulse() {}
void BView::FrameMoved(BPoint) {}
void BView::FrameResized(float, float) {}
void BView::WindowActivated(bool) {}

// A wheel turned over a view with scroll bars moves them three small steps
// per notch.
void BView::MessageReceived(BMessage* message) {
  if (message->what == B_MOUSE_WHEEL_CHANGED) {
    float dx = 0, dy = 0;
    message->FindFloat("be:wheel_delta_x", &dx);
    message->FindFloat("be:wheel_delta_y", &dy);
    BScrollBar* horizontal = ScrollBar(B_HORIZONTAL);
    BScrollBar* vertical = ScrollBar(B_VERTICAL);
    // One bar is enough to consume the message, even if the wheel turned along the other axis.
    // With a small step of 10, a vertical delta of -1 changes the value by -30. Without bars the
    // message goes on to BHandler.
    if (horizontal != nullptr || vertical != nullptr) {
      float small, large;
      if (vertical != nullptr && dy != 0) {
        vertical->GetSteps(&small, &large);
        vertical->SetValue(vertical->Value() + dy * 3 * small);
      }
      if (horizontal != nullptr && dx != 0) {
        horizontal->GetSteps(&small, &large);
        horizontal->SetValue(horizontal->Value() + dx * 3 * small);
      }
      return;
    }
  }
  BHandler::MessageReceived(message);
}

// A hidden view (or one inside a hidden parent) is never given the focus:
// keys typed would change what nobody sees.
void BView::MakeFocus(bool focus) {
  if (fOwner == nullptr) return;
  if (focus) {
    if (IsHidden()) return;
    BView* previous = fOwner->fFocus;
    if (previous == this) return;
    // The new focus is recorded before the old one is told. The old view's MakeFocus(false) then
    // finds that it is no longer the focus and leaves fFocus alone; in the other order it would
    // clear it.
    fOwner->fFocus = this;
    if (previous != nullptr) previous->MakeFocus(false);
  } else if (fOwner->fFocus == this) {
    fOwner->fFocus = nullptr;
  }
}

bool BView::IsFocus() const { return fOwner != nullptr && fOwner->fFocus == this; }

// ---- the tree ----

void BView::AddChild(BView* child, BView* before) {
  if (child == nullptr || child == this || child->fParent != nullptr || child->fOwner != nullptr) {
    fprintf(stderr, "BView::AddChild: the view cannot be added here\n");
    return;
  }
  // When `before` is null or not a child of this view, the search ends at the end of the list and
  // the child is appended.
  auto at = std::find(fChildren.begin(), fChildren.end(), before);
  fChildren.insert(at, child);
  child->fParent = this;
  if (fOwner != nullptr) {
    // The attach hooks run inside _Attach and may remove the child again, so the window is held in
    // a local and the child's owner is checked before it is redrawn.
    BWindow* window = fOwner;
    child->_Attach(window);
    window->_UpdatePulseWanted();
    if (child->fOwner == window) child->Invalidate();
  }
}

// Takes the child out without deleting it; the caller owns it afterwards. Returns false for null
// or a view that is not a direct child.
bool BView::RemoveChild(BView* child) {
  auto at = std::find(fChildren.begin(), fChildren.end(), child);
  if (child == nullptr || at == fChildren.end()) return false;
  // Scroll bars beside it that target it stop doing so (it may be deleted).
  for (orientation posture : {B_HORIZONTAL, B_VERTICAL}) {
    // This has to come while the child still has its parent, because ScrollBar looks for the bars
    // among the parent's children.
    BScrollBar* bar = child->ScrollBar(posture);
    if (bar != nullptr) bar->SetTarget(nullptr);
  }
  BWindow* window = fOwner;
  BRect area;
  if (child->fOwner != nullptr) {
    // The area is worked out in window coordinates before detaching, since _Offset needs the chain
    // of parents that is cut below.
    area = child->Bounds();
    BPoint offset = child->_Offset();
    area.OffsetBy(offset.x, offset.y);
    child->_Detach();
  }
  // The detach hooks may have changed the list of children, which would make the earlier iterator
  // invalid, so the child is looked up again.
  at = std::find(fChildren.begin(), fChildren.end(), child);
  if (at != fChildren.end()) fChildren.erase(at);
  child->fParent = nullptr;
  child->SetNextHandler(nullptr);
  if (window != nullptr) {
    window->_GeometryChanged();
    window->_UpdatePulseWanted();
    window->_Invalidate(area);
  }
  return true;
}

bool BView::RemoveSelf() { return fParent != nullptr && fParent->RemoveChild(this); }

int32 BView::CountChildren() const { return (int32)fChildren.size(); }

BView* BView::ChildAt(int32 index) const {
  if (index < 0 || index >= (int32)fChildren.size()) return nullptr;
  return fChildren[index];
}

BView* BView::NextSibling() const {
  if (fParent == nullptr) return nullptr;
  auto& siblings = fParent->fChildren;
  auto at = std::find(siblings.begin(), siblings.end(), this);
  return at == siblings.end() || at + 1 == siblings.end() ? nullptr : *(at + 1);
}

BView* BView::Parent() const {
  // The window's top view is nobody's parent as far as programs can see.
  if (fParent != nullptr && fOwner != nullptr && fParent == fOwner->fTopView) return nullptr;
  return fParent;
}

BWindow* BView::Window() const { return fOwner; }

// Searches depth first: everything inside one child is tried before the next child, and the first
// match wins. The view's own name is not tested.
BView* BView::FindView(const char* name) const {
  if (name == nullptr) return nullptr;
  for (BView* child : fChildren) {
    if (child->Name() != nullptr && strcmp(child->Name(), name) == 0) return child;
    BView* found = child->FindView(name);
    if (found != nullptr) return found;
  }
  return nullptr;
}

// AttachedToWindow runs from the outside in and AllAttached from the inside out, so a view's
// AllAttached finds its existing children attached. The owner is set before either hook, so
// Window() works in both.
void BView::_Attach(BWindow* window) {
  // A copy, because AttachedToWindow may add or remove children. Those it adds are attached by
  // AddChild itself, as fOwner is already set.
  std::vector<BView*> children(fChildren);
  fOwner = window;
  window->AddHandler(this);
  SetNextHandler(fParent != nullptr ? static_cast<BHandler*>(fParent)
                                    : static_cast<BHandler*>(window));
  window->_GeometryChanged();
  _ClipChanged();
  AttachedToWindow();
  // Skips a child the hook took away, and one it removed and added again, which is attached
  // already and must not be attached twice.
  for (BView* child : children)
    if (child->fParent == this && child->fOwner == nullptr) child->_Attach(window);
  AllAttached();
}

// The reverse of _Attach: DetachedFromWindow runs from the outside in, AllDetached from the inside
// out. The owner is cleared last so that both hooks can still use the window. A view without a
// window is left as it is.
void BView::_Detach() {
  BWindow* window = fOwner;
  if (window == nullptr) return;
  DetachedFromWindow();
  std::vector<BView*> children(fChildren);
  for (BView* child : children)
    if (child->fParent == this) child->_Detach();
  AllDetached();
  window->_ViewRemoved(this);
  window->RemoveHandler(this);
  window->_GeometryChanged();
  fOwner = nullptr;
}

// ---- geometry ----

BRect BView::Frame() const { return fFrame; }

// The visible part in the view's own coordinates. Scrolling moves its left top but not its size: a
// view 100 high scrolled to y = 30 has bounds from 30 to 130.
BRect BView::Bounds() const {
  return BRect(fOrigin.x, fOrigin.y, fOrigin.x + fFrame.Width(), fOrigin.y + fFrame.Height());
}

void BView::MoveTo(BPoint where) {
  where.Set(roundf(where.x), roundf(where.y));
  // Compared after rounding, so a move from 10 to 10.3 does nothing, and repeated small MoveBy
  // calls do not add up.
  if (where == fFrame.LeftTop()) return;
  BRect frame = fFrame;
  frame.OffsetTo(where);
  _SetFrame(frame);
}

void BView::MoveTo(float x, float y) { MoveTo(BPoint(x, y)); }

void BView::MoveBy(float dx, float dy) { MoveTo(fFrame.left + dx, fFrame.top + dy); }

void BView::ResizeTo(float width, float height) {
  BRect frame = fFrame;
  // The left top stays where it is, and a negative size counts as 0.
  frame.right = frame.left + roundf(std::max(width, 0.0f));
  frame.bottom = frame.top + roundf(std::max(height, 0.0f));
  if (frame == fFrame) return;
  _SetFrame(frame);
  if (fOwner != nullptr) fOwner->_PostFrameEvents();
}

void BView::ResizeBy(float dx, float dy) { ResizeTo(fFrame.Width() + dx, fFrame.Height() + dy); }

uint32 BView::ResizingMode() const { return fResizingMode; }

uint32 BView::Flags() const { return fFlags; }

void BView::SetFlags(uint32 flags) {
  fFlags = flags;
  if (fOwner != nullptr) {
    fOwner->_GeometryChanged();
    fOwner->_UpdatePulseWanted();
  }
}

void BView::Show() {
  // Hide and Show nest: a view hidden twice needs two calls of Show. Surplus calls of Show are
  // ignored, so the level does not fall below 0.
  if (fHideLevel == 0) return;
  if (--fHideLevel == 0) _FrameChanged();
}

// The focus, when it is this view or one inside it, is dropped: a hidden
// view never keeps it.
void BView::Hide() {
  if (fHideLevel++ != 0) return;
  BView* focus = fOwner != nullptr ? fOwner->fFocus : nullptr;
  // The focus may lie deep inside this view, so the search goes from the focus up through its
  // parents.
  for (BView* view = focus; view != nullptr; view = view->fParent)
    if (view == this) {
      focus->MakeFocus(false);
      break;
    }
  _FrameChanged();
}

bool BView::IsHidden() const {
  for (const BView* view = this; view != nullptr; view = view->fParent)
    if (view->fHideLevel > 0) return true;
  return false;
}

// A new frame; children follow their resizing modes. A view that moved is
// redrawn where it was and where it is; one that only changed size, where
// it or its parent shows what was not shown before (all of it with
// B_FULL_UPDATE_ON_RESIZE).
void BView::_SetFrame(BRect frame) {
  const BRect old = fFrame;
  const float dx = frame.Width() - old.Width(), dy = frame.Height() - old.Height();
  // Set before the children follow, because their own _SetFrame works out window positions through
  // this frame.
  fFrame = frame;
  if (dx != 0 || dy != 0) {
    for (BView* child : fChildren) child->_ParentResized(dx, dy);
  }
  if (fOwner == nullptr) return;
  fOwner->_GeometryChanged();
  if (fParent == nullptr) return;  // the top view: the window redraws what it exposed
  const BPoint offset = fParent->_Offset();
  const BRect oldArea = old.OffsetByCopy(offset.x, offset.y);
  const BRect newArea = frame.OffsetByCopy(offset.x, offset.y);
  if (old.LeftTop() != frame.LeftTop() || (fFlags & B_FULL_UPDATE_ON_RESIZE)) {
    fOwner->_Invalidate(oldArea);
    fOwner->_Invalidate(newArea);
    return;
  }
  // Only the difference is redrawn: growing from 100 to 120 wide gives the new strip on the right,
  // shrinking gives the strip left behind. A view that gets wider but lower has both.
  BRegion grown(newArea);
  grown.Exclude(oldArea);
  BRegion shrunk(oldArea);
  shrunk.Exclude(newArea);
  grown.Include(&shrunk);
  fOwner->_Invalidate(grown);
}

void BView::_ParentResized(float dx, float dy) {
  // The mode packs four edge rules of 4 bits each: left at bit 12, top at 8, right at 4 and bottom
  // at 0. With a fixed left edge, a right edge that follows, and dx of 20, the view becomes 20
  // wider. _SetFrame then passes the change on to its own children.
  const uint32 mode = fResizingMode;
  BRect frame = fFrame;
  frame.left = follow(frame.left, rule(mode, 12), _VIEW_RIGHT_, dx);
  frame.right = follow(frame.right, rule(mode, 4), _VIEW_RIGHT_, dx);
  frame.top = follow(frame.top, rule(mode, 8), _VIEW_BOTTOM_, dy);
  frame.bottom = follow(frame.bottom, rule(mode, 0), _VIEW_BOTTOM_, dy);
  frame = rounded(frame);
  if (frame != fFrame) _SetFrame(frame);
}

// The view's area (as it is now) needs redrawing; the window's geometry
// changed.
void BView::_FrameChanged() {
  if (fOwner == nullptr) return;
  fOwner->_GeometryChanged();
  BRect area = Bounds();
  BPoint offset = _Offset();
  area.OffsetBy(offset.x, offset.y);
  fOwner->_Invalidate(area);
}

// The distance from view to window coordinates, summed up to the root. A view at (10, 10) in a
// parent at (20, 5) that is scrolled to (0, 30) gets (30, -15).
BPoint BView::_Offset() const {
  BPoint offset;
  for (const BView* view = this; view != nullptr; view = view->fParent)
    offset += view->fFrame.LeftTop() - view->fOrigin;
  return offset;
}

// The part of the window the view may paint: its bounds within every
// ancestor's, less its children (unless it draws on them); empty while it or
// an ancestor is hidden. Window coordinates.
const BRegion& BView::_Visible() {
  // The region is kept until the window's geometry generation differs, so a change of frame,
  // scroll position, flags or hiding must call _GeometryChanged or a stale region is used. Without
  // a window nothing is reused.
  const uint32 generation = fOwner != nullptr ? fOwner->fGeometryGeneration : 0;
  if (fOwner != nullptr && fVisibleGeneration == generation) return fVisible;
  fVisibleGeneration = generation;
  fVisible.MakeEmpty();
  fOffset = _Offset();
  if (fOwner == nullptr || IsHidden()) return fVisible;
  BRect clip = fOwner->Bounds();
  for (const BView* view = this; view != nullptr; view = view->fParent) {
    const BPoint offset = view->_Offset();
    clip = clip & view->Bounds().OffsetByCopy(offset.x, offset.y);
  }
  // The clip is invalid when the view lies wholly outside an ancestor or the window; the region
  // then stays empty.
  if (!clip.IsValid()) return fVisible;
  fVisible.Set(clip);
  // Excluding the direct children is enough, as deeper views are clipped to them. A hidden child
  // is not excluded, so this view paints the place it leaves.
  if (!(fFlags & B_DRAW_ON_CHILDREN)) {
    for (BView* child : fChildren)
      if (child->fHideLevel == 0)
        fVisible.Exclude(child->fFrame.OffsetByCopy(fOffset.x, fOffset.y));
  }
  return fVisible;
}

// ---- coordinates ----

void BView::_ConvertToWindow(BPoint* point) const { *point += _Offset(); }

void BView::_ConvertFromWindow(BPoint* point) const { *point -= _Offset(); }

void BView::ConvertToScreen(BPoint* point) const {
  _ConvertToWindow(point);
  if (fOwner != nullptr) fOwner->ConvertToScreen(point);
}

BPoint BView::ConvertToScreen(BPoint point) const {
  ConvertToScreen(&point);
  return point;
}

void BView::ConvertToScreen(BRect* rect) const {
  // The conversion is a pure shift, so converting the point (0, 0) gives the distance by which to
  // move the whole rectangle.
  BPoint offset;
  ConvertToScreen(&offset);
  rect->OffsetBy(offset);
}

BRect BView::ConvertToScreen(BRect rect) const {
  ConvertToScreen(&rect);
  return rect;
}

void BView::ConvertFromScreen(BPoint* point) const {
  // The steps of ConvertToScreen in reverse: from the screen to the window, then to the view.
  if (fOwner != nullptr) fOwner->ConvertFromScreen(point);
  _ConvertFromWindow(point);
}

BPoint BView::ConvertFromScreen(BPoint point) const {
  ConvertFromScreen(&point);
  return point;
}

void BView::ConvertFromScreen(BRect* rect) const {
  BPoint offset;
  ConvertFromScreen(&offset);
  rect->OffsetBy(offset);
}

BRect BView::ConvertFromScreen(BRect rect) const {
  ConvertFromScreen(&rect);
  return rect;
}

void BView::ConvertToParent(BPoint* point) const { *point += fFrame.LeftTop() - fOrigin; }

BPoint BView::ConvertToParent(BPoint point) const { return point + fFrame.LeftTop() - fOrigin; }

void BView::ConvertToParent(BRect* rect) const { rect->OffsetBy(fFrame.LeftTop() - fOrigin); }

BRect BView::ConvertToParent(BRect rect) const {
  return rect.OffsetByCopy(fFrame.LeftTop() - fOrigin);
}

// ---- scrolling ----

void BView::ScrollTo(BPoint where) {
  where = BPoint(roundf(where.x), roundf(where.y));
  // Also ends the exchange with a scroll bar that answers _TargetScrolled by scrolling to the same
  // position.
  if (where == fOrigin) return;
  fOrigin = where;
  _FrameChanged();
  for (orientation posture : {B_HORIZONTAL, B_VERTICAL}) {
    BScrollBar* bar = ScrollBar(posture);
    if (bar != nullptr) bar->_TargetScrolled(posture == B_HORIZONTAL ? where.x : where.y);
  }
}

void BView::ScrollBy(float dx, float dy) { ScrollTo(fOrigin + BPoint(dx, dy)); }

// Finds a bar only among the view's siblings, so a bar placed elsewhere is not found even if it
// targets this view.
BScrollBar* BView::ScrollBar(orientation posture) const {
  if (fParent == nullptr) return nullptr;
  for (BView* sibling : fParent->fChildren) {
    BScrollBar* bar = dynamic_cast<BScrollBar*>(sibling);
    if (bar != nullptr && bar->Target() == this && bar->Orientation() == posture) return bar;
  }
  return nullptr;
}

// ---- input ----

void BView::GetMouse(BPoint* location, uint32* buttons, bool checkMessageQueue) {
  interface_kit::DisplayServer* server = interface_kit::display_server();
  interface_kit::PointerState state;
  bool known = false;
  BWindow* window = fOwner;
  // The cursor into the pointer events belongs to the window's thread; calls from other threads
  // neither read nor change it and get the live pointer.
  const bool onWindowThread = window != nullptr && find_thread(nullptr) == window->Thread();
  if (onWindowThread && checkMessageQueue) {
    // A negative cursor means no event has been taken yet, so the first call answers for the
    // message being handled. If that has sequence 41, the call gives the pointer at 41 and the
    // next call asks for what came after it.
    if (window->fPointerCursor < 0) {
      BMessage* current = window->CurrentMessage();
      int64 sequence;
      if (current != nullptr && current->FindInt64(B_INPUT_SEQUENCE_FIELD, &sequence) == B_OK &&
          server->PointerAt(sequence, &state)) {
        known = true;
        window->fPointerCursor = sequence;
      }
    } else {
      // The next event, or the pointer now when there is none yet: one
      // answer, so a release cannot slip in between (a poll that missed the
      // move before it would see the button already up).
      server->PointerAfter(window->fPointerCursor, &state);
      known = true;
      window->fPointerCursor = state.sequence;
    }
  }
  if (!known) {
    state = server->LivePointer();
    // Moves the cursor up to the live state, so that a later call which checks the queue does not
    // go back to older events.
    if (onWindowThread) window->fPointerCursor = state.sequence;
  }
  BPoint where = state.where;
  ConvertFromScreen(&where);
  if (location != nullptr) *location = where;
  if (buttons != nullptr) *buttons = state.buttons;
}

status_t BView::SetMouseEventMask(uint32 mask, uint32) {
  if (fOwner == nullptr) return B_ERROR;
  // The window holds one capturing view, so a later call from another view takes over.
  if (mask & B_POINTER_EVENTS) fOwner->fCaptureView = this;
  return B_OK;
}

status_t BView::SetEventMask(uint32 mask, uint32 options) {
  return SetMouseEventMask(mask, options);
}

void BView::Invalidate() { Invalidate(Bounds()); }

void BView::Invalidate(BRect rect) {
  if (fOwner == nullptr) return;
  // Clipped to the bounds in view coordinates before the shift to the window; a rectangle wholly
  // outside them is dropped.
  rect = rect & Bounds();
  if (!rect.IsValid()) return;
  const BPoint offset = _Offset();
  rect.OffsetBy(offset.x, offset.y);
  fOwner->_Invalidate(rect);
}

void BView::Flush() const {
  if (fOwner != nullptr) fOwner->Flush();
}

void BView::Sync() const {
  if (fOwner != nullptr) fOwner->Sync();
}
