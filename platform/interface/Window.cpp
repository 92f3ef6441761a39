// BWindow: life cycle, the link to the display server, updates, pulses,
// shortcuts and the routing of input messages to views.
#include <Window.h>

#include <AppHooks.h>
#include <Application.h>
#include <Button.h>
#include <DisplayServer.h>
#include <MenuBar.h>
#include <Message.h>
#include <Painter.h>
#include <Screen.h>
#include <View.h>

#include "DragState.h"

#include <ctype.h>
#include <math.h>
#include <stdio.h>
#include <string.h>

#include <algorithm>

namespace {

// Messages the window posts to itself.
const uint32 kUpdateMessage = '_UPD';
// Makes the window's thread report size changes to the window and its views through _FrameEvents.
const uint32 kFrameEventsMessage = '_FEV';
// A drop released over this window while another window had the pointer.
const uint32 kDropMessage = '_DRP';

const uint32 kWhite = 0xffffffffu;
const float kLargestExtent = 32767;
// The modifiers that tell shortcuts apart. The command key is left out because _HandleKey already
// demands it, and other bits are masked off so that they cannot prevent a match.
const uint32 kShortcutModifiers = B_SHIFT_KEY | B_CONTROL_KEY | B_OPTION_KEY;

// Pixels spanned by an inclusive extent (right - left).
int32 pixels_of(float extent) {
  // Rounds to the nearest whole extent and adds one for the inclusive edge: an extent of 99 or
  // 99.4 gives 100 pixels.
  const double n = floor((double)extent + 0.5) + 1;
  // Written as a negated comparison so that NaN also ends up as one pixel. The upper bound is
  // tested in double, before the cast, so a huge extent cannot overflow int32.
  if (!(n >= 1)) return 1;
  return n > kLargestExtent + 1 ? (int32)kLargestExtent + 1 : (int32)n;
}

// The upper limit is applied last, so it wins if the two limits ever cross.
float clamp_extent(float value, float low, float high) {
  if (!(value >= low)) value = low;  // also NaN
  if (value > high) value = high;
  return value;
}

// Makes 'S' and 's' the same shortcut. Keys from 128 up are left alone, since tolower is only
// defined for values that fit an unsigned char.
uint32 shortcut_key(uint32 key) { return key < 128 ? (uint32)tolower((int)key) : key; }

// Lists a view before its children. Callers use the list as a snapshot while hooks change the
// tree, so they must check each entry with IndexOf before touching it.
void collect_views(BView* view, std::vector<BView*>* out) {
  out->push_back(view);
  for (int32 i = 0; i < view->CountChildren(); i++) collect_views(view->ChildAt(i), out);
}

}  // namespace

BWindow::BWindow(BRect frame, const char* title, window_type type, uint32 flags, uint32)
    : BLooper(title != nullptr ? title : "window", B_DISPLAY_PRIORITY),
      fTopView(nullptr),
      fTitle(title != nullptr ? title : ""),
      fType(type),
      fFlags(flags),
      fFrame(frame) {
  // Keep the frame whole and of a sane size.
  fFrame.right = fFrame.left + clamp_extent(fFrame.Width(), 0, kLargestExtent);
  fFrame.bottom = fFrame.top + clamp_extent(fFrame.Height(), 0, kLargestExtent);
  // The starting size counts as already reported, so FrameResized is called only for later
  // changes.
  fNotifiedWidth = fFrame.Width();
  fNotifiedHeight = fFrame.Height();
  fNextPulse = system_time() + fPulseRate.load();

  // Created before the top view is attached and before the server is told, since the window's
  // specification carries it.
  fSurface = std::make_shared<interface_kit::Surface>();
  fSurface->Resize(pixels_of(fFrame.Width()), pixels_of(fFrame.Height()), kWhite);

  fTopView = new BView(Bounds(), "top view", B_FOLLOW_ALL_SIDES, B_WILL_DRAW);
  fTopView->_Attach(this);
  _AddBuiltInShortcuts();

  interface_kit::WindowSpec spec{this,   _Id(), _Token(), fTitle.c_str(),
                                 fFrame, fType, fFlags,   fSurface};
  // The server comes after the surface, top view and shortcuts are in place. The id it returns
  // identifies this window in the later calls to it.
  fServerId = interface_kit::display_server()->AddWindow(spec);
  platform::register_window(this, this);
}

BWindow::~BWindow() {
  platform::unregister_window(this);
  // The views go first, while the window is still whole: their detach hooks
  // may use it.
  if (fTopView != nullptr) {
    // Detaching comes as a separate step before the delete, so the hooks run on views that are
    // still complete objects.
    fTopView->_Detach();
    delete fTopView;
    fTopView = nullptr;
  }
  // The window owns these messages. Built-in shortcuts hold null, which delete accepts.
  for (Shortcut& shortcut : fShortcuts) delete shortcut.message;
  fShortcuts.clear();
  // Last, because detach hooks may still call window methods that use fServerId.
  interface_kit::display_server()->RemoveWindow(fServerId);
}

void BWindow::Quit() {
  // An unlocked call is reported and then locked here. If the lock cannot be had, nothing is
  // closed.
  if (!IsLocked()) {
    fprintf(stderr, "BWindow::Quit: the window \"%s\" must be locked first\n", fTitle.c_str());
    if (!Lock()) return;
  }
  // From here on _Activated ignores activation and calls no hooks for deactivation.
  fClosing = true;
  // Gone from the screen at once, even before its thread has ended.
  interface_kit::display_server()->SetVisible(fServerId, false);
  BLooper::Quit();
}

bool BWindow::QuitRequested() { return true; }

void BWindow::DispatchMessage(BMessage* message, BHandler* handler) {
  // Reset for every dispatch, nested ones included, so that a position reached during one message
  // does not carry over to the next.
  fPointerCursor = -1;
  if (handler == this || handler == nullptr) {
    switch (message->what) {
      case B_MOUSE_DOWN:
      case B_MOUSE_UP:
      case B_MOUSE_MOVED:
        _HandleMouse(message);
        break;
      case B_MOUSE_WHEEL_CHANGED: {
        // A wheel message goes to the view the pointer was last seen in, then to the focus view,
        // then to the top view, so there is always a receiver.
        BView* view = fLastMouseView != nullptr ? fLastMouseView
                      : fFocus != nullptr       ? fFocus
                                                : fTopView;
        view->MessageReceived(message);
        break;
      }
      case B_KEY_DOWN:
      case B_KEY_UP:
      case B_UNMAPPED_KEY_DOWN:
      case B_UNMAPPED_KEY_UP:
      case B_MODIFIERS_CHANGED:
        _HandleKey(message);
        break;
      case B_WINDOW_ACTIVATED: {
        bool active = false;
        if (message->FindBool("active", &active) == B_OK) _Activated(active);
        break;
      }
      case B_WINDOW_RESIZED: {
        float width, height;
        if (message->FindFloat("width", &width) == B_OK &&
            message->FindFloat("height", &height) == B_OK) {
          // The server reported this size, so false keeps it from being sent back. _FrameEvents
          // then runs at once, before the update message that _ApplySize may have queued, so
          // FrameResized precedes the drawing.
          _ApplySize(clamp_extent(width, fMinWidth, fMaxWidth),
                     clamp_extent(height, fMinHeight, fMaxHeight), false);
        }
        _FrameEvents();
        break;
      }
      case B_WINDOW_MOVED: {
        BPoint where;
        if (message->FindPoint("where", &where) == B_OK) {
          // MoveTo changes fFrame before it posts this message, so the frame often matches
          // already. FrameMoved is called either way.
          if (where != fFrame.LeftTop()) fFrame.OffsetTo(where);
          FrameMoved(where);
        }
        break;
      }
      case B_SCREEN_CHANGED: {
        BRect frame;
        int32 mode = B_RGB32;
        message->FindInt32("mode", &mode);
        if (message->FindRect("frame", &frame) == B_OK) ScreenChanged(frame, (color_space)mode);
        break;
      }
      case kUpdateMessage:
        _Update();
        break;
      case kFrameEventsMessage:
        _FrameEvents();
        break;
      case kDropMessage: {
        // The screen point and offset travel as separate fields and are put back on the unpacked
        // message before delivery. All three must be present, or the drop is ignored.
        BMessage dropped;
        BPoint screen, offset;
        if (message->FindMessage("message", &dropped) == B_OK &&
            message->FindPoint("screen", &screen) == B_OK &&
            message->FindPoint("offset", &offset) == B_OK) {
          interface_kit::mark_dropped(&dropped, screen, offset);
          _Drop(&dropped, ConvertFromScreen(screen));
        }
        break;
      }
      default:
        // With this flag, closing the window also asks the application to quit. Other messages,
        // and close requests without the flag, take BLooper's normal path.
        if (message->what == B_QUIT_REQUESTED && (fFlags & B_QUIT_ON_WINDOW_CLOSE)) {
          if (QuitRequested()) {
            if (be_app != nullptr) be_app_messenger.SendMessage(B_QUIT_REQUESTED);
            Quit();
          }
          break;
        }
        BLooper::DispatchMessage(message, handler);
        break;
    }
  } else {
    BLooper::DispatchMessage(message, handler);
  }
  // Whatever the hooks drew during this message is shown now, without them having to call Flush.
  _PresentIfDirty();
}

void BWindow::MessageReceived(BMessage* message) { BLooper::MessageReceived(message); }

// ---- showing, activation ----

void BWindow::Show() {
  // The lock is only taken once the loop runs; before that, the call goes ahead without it.
  const bool running = _IsRunning();
  if (running && !Lock()) return;
  // Show and Hide are counted, and only reaching 0 makes the window visible: after two Hide calls
  // on a visible window, it takes two Show calls.
  fShowLevel--;
  if (fShowLevel == 0) {
    fInvalid.Set(Bounds());
    // Before the loop runs _PostUpdate would refuse to post, so the argument tells it that the
    // loop is about to start. The message waits in the queue until Run.
    _PostUpdate(!running);
    interface_kit::DisplayServer* server = interface_kit::display_server();
    server->SetVisible(fServerId, true);
    if (!(fFlags & B_AVOID_FOCUS)) server->Activate(fServerId, true);
  }
  if (running) {
    Unlock();
    return;
  }
  // A resize before the loop ran set the flag but posted nothing, so the message is posted now.
  if (fFrameEventsPending) PostMessage(kFrameEventsMessage);
  // Restarts the pulse interval, so that time spent between construction and the first Show does
  // not count.
  fNextPulse = system_time() + fPulseRate.load();
  // The first Show starts the loop even if earlier Hide calls still keep the window hidden.
  Run();
}

void BWindow::Hide() {
  const bool running = _IsRunning();
  if (running && !Lock()) return;
  fShowLevel++;
  // Only the step from visible to hidden reaches the server; deeper levels are just counted.
  if (fShowLevel == 1) interface_kit::display_server()->SetVisible(fServerId, false);
  if (running) Unlock();
}

bool BWindow::IsHidden() const { return fShowLevel > 0; }

void BWindow::Activate(bool active) {
  if (IsHidden()) return;
  interface_kit::display_server()->Activate(fServerId, active);
}

bool BWindow::IsActive() const { return fActive; }

void BWindow::_Activated(bool active) {
  // Repeats of the current state are ignored. A closing window still records losing activation,
  // but the hooks are skipped.
  if (active == fActive || (fClosing && active)) return;
  fActive = active;
  if (fClosing) return;
  WindowActivated(active);
  std::vector<BView*> views;
  collect_views(fTopView, &views);
  // A hook may remove views, so each pointer is looked up among the window's handlers before it is
  // used.
  for (BView* view : views)
    if (IndexOf(view) >= 0) view->WindowActivated(active);
}

void BWindow::WindowActivated(bool) {}

void BWindow::FrameMoved(BPoint) {}

void BWindow::FrameResized(float, float) {}

void BWindow::ScreenChanged(BRect, color_space) {}

// ---- views ----

void BWindow::AddChild(BView* child, BView* before) { fTopView->AddChild(child, before); }

bool BWindow::RemoveChild(BView* child) { return fTopView->RemoveChild(child); }

int32 BWindow::CountChildren() const { return fTopView->CountChildren(); }

BView* BWindow::ChildAt(int32 index) const { return fTopView->ChildAt(index); }

BView* BWindow::FindView(const char* name) const { return fTopView->FindView(name); }

BView* BWindow::FindView(BPoint point) const {
  BView* view = _ViewAt(point);
  // The top view is the window's own container, so a point that hits no other view gives null.
  return view == fTopView ? nullptr : view;
}

BView* BWindow::CurrentFocus() const { return fFocus; }

void BWindow::SetDefaultButton(BButton* button) { fDefaultButton = button; }

BButton* BWindow::DefaultButton() const { return fDefaultButton; }

void BWindow::SetKeyMenuBar(BMenuBar* bar) { fKeyMenuBar = bar; }

BMenuBar* BWindow::KeyMenuBar() const { return fKeyMenuBar; }

// Finds the deepest visible view under a point in window coordinates. The result is never null: a
// point outside every child belongs to the top view.
BView* BWindow::_ViewAt(BPoint where) const {
  BView* view = fTopView;
  for (;;) {
    BView* hit = nullptr;
    // Goes from the last child back, because _DrawTree draws later children after earlier ones and
    // so the last one counts as in front.
    for (int32 i = (int32)view->fChildren.size() - 1; i >= 0; i--) {
      BView* child = view->fChildren[i];
      if (child->fHideLevel == 0 && child->fFrame.Contains(where)) {
        hit = child;
        break;
      }
    }
    if (hit == nullptr) return view;
    where -= hit->fFrame.LeftTop() - hit->fOrigin;
    // The point is now in the child's own coordinates, scrolling included: x 25 in a child whose
    // frame starts at 20 and whose origin is 100 becomes 105.
    view = hit;
  }
}

// Clears the window's plain pointers to a view that is leaving. Only exact matches are cleared, so
// every departing view needs its own call, children included.
void BWindow::_ViewRemoved(BView* view) {
  if (fFocus == view) fFocus = nullptr;
  if (fCaptureView == view) fCaptureView = nullptr;
  if (fLastMouseView == view) fLastMouseView = nullptr;
  if (static_cast<BView*>(fDefaultButton) == view) fDefaultButton = nullptr;
  if (static_cast<BView*>(fKeyMenuBar) == view) fKeyMenuBar = nullptr;
}

// ---- geometry ----

BRect BWindow::Bounds() const { return BRect(0, 0, fFrame.Width(), fFrame.Height()); }

BRect BWindow::Frame() const { return fFrame; }

void BWindow::MoveTo(BPoint point) {
  if (point == fFrame.LeftTop()) return;
  fFrame.OffsetTo(point);
  interface_kit::display_server()->SetFrame(fServerId, fFrame);
  // FrameMoved is not called from here but from the posted message, on the window's thread. Before
  // the loop runs no message is sent, so such a move is not reported.
  if (_IsRunning()) {
    BMessage moved(B_WINDOW_MOVED);
    moved.AddInt64("when", system_time());
    moved.AddPoint("where", point);
    PostMessage(&moved);
  }
}

void BWindow::MoveTo(float x, float y) { MoveTo(BPoint(x, y)); }

void BWindow::MoveBy(float dx, float dy) { MoveTo(fFrame.left + dx, fFrame.top + dy); }

void BWindow::ResizeTo(float width, float height) {
  width = clamp_extent(width, fMinWidth, fMaxWidth);
  height = clamp_extent(height, fMinHeight, fMaxHeight);
  // Compared after clamping, so asking for a size beyond a limit the window already sits at does
  // nothing.
  if (width == fFrame.Width() && height == fFrame.Height()) return;
  // FrameResized comes before the drawing of what the new size shows.
  _PostFrameEvents();
  // The change starts on this side, so the server has to be told.
  _ApplySize(width, height, true);
}

void BWindow::ResizeBy(float dx, float dy) { ResizeTo(fFrame.Width() + dx, fFrame.Height() + dy); }

void BWindow::SetSizeLimits(float minWidth, float maxWidth, float minHeight, float maxHeight) {
  fMinWidth = clamp_extent(minWidth, 0, kLargestExtent);
  // A maximum below its minimum is raised to it: limits of 200 and 100 give 200 for both.
  fMaxWidth = clamp_extent(maxWidth, fMinWidth, kLargestExtent);
  fMinHeight = clamp_extent(minHeight, 0, kLargestExtent);
  fMaxHeight = clamp_extent(maxHeight, fMinHeight, kLargestExtent);
  interface_kit::display_server()->SetSizeLimits(fServerId, fMinWidth, fMaxWidth, fMinHeight,
                                                 fMaxHeight);
  // Brings the current size within the new limits. Nothing happens if it already fits.
  ResizeTo(fFrame.Width(), fFrame.Height());
}

void BWindow::SetZoomLimits(float maxWidth, float maxHeight) {
  fZoomWidth = clamp_extent(maxWidth, 0, kLargestExtent);
  fZoomHeight = clamp_extent(maxHeight, 0, kLargestExtent);
}

void BWindow::Zoom() {
  const BRect screen = BScreen(this).Frame();
  // The smaller of screen and zoom limit is taken first; the size limits are applied after that,
  // so a minimum can still make the window larger than the screen.
  const float width = std::min(screen.Width(), fZoomWidth);
  const float height = std::min(screen.Height(), fZoomHeight);
  const BRect full(screen.left, screen.top, screen.left + clamp_extent(width, fMinWidth, fMaxWidth),
                   screen.top + clamp_extent(height, fMinHeight, fMaxHeight));
  BRect target = full;
  // A second Zoom goes back only if the window still has exactly the full frame. If it was moved
  // or resized since, the current frame is remembered instead and the window zooms again.
  if (fUnzoomed.IsValid() && fFrame == full) {
    target = fUnzoomed;
    // An invalid rectangle means there is no frame to return to.
    fUnzoomed = BRect();
  } else {
    fUnzoomed = fFrame;
  }
  Zoom(target.LeftTop(), target.Width(), target.Height());
}

void BWindow::Zoom(BPoint origin, float width, float height) {
  MoveTo(origin);
  ResizeTo(width, height);
}

void BWindow::GetSizeLimits(float* minWidth, float* maxWidth, float* minHeight,
                            float* maxHeight) const {
  if (minWidth != nullptr) *minWidth = fMinWidth;
  if (maxWidth != nullptr) *maxWidth = fMaxWidth;
  if (minHeight != nullptr) *minHeight = fMinHeight;
  if (maxHeight != nullptr) *maxHeight = fMaxHeight;
}

void BWindow::_ApplySize(float width, float height, bool tellServer) {
  const float oldWidth = fFrame.Width(), oldHeight = fFrame.Height();
  if (width == oldWidth && height == oldHeight) return;
  fFrame.right = fFrame.left + width;
  fFrame.bottom = fFrame.top + height;
  {
    // Drawing calls hold this lock while they paint, so the pixels cannot be replaced under them.
    std::lock_guard<std::mutex> lock(fSurface->lock);
    fSurface->Resize(pixels_of(width), pixels_of(height), kWhite);
  }
  fTopView->_SetFrame(Bounds());
  _GeometryChanged();
  // What the window did not show before needs drawing.
  BRegion exposed(Bounds());
  // Only the added area is invalidated: growing the width from 99 to 149 leaves x 100 to 149.
  // Shrinking leaves an empty region, which _Invalidate ignores.
  exposed.Exclude(BRect(0, 0, oldWidth, oldHeight));
  _Invalidate(exposed);
  if (tellServer) interface_kit::display_server()->SetFrame(fServerId, fFrame);
}

void BWindow::_PostFrameEvents(bool starting) {
  if (fFrameEventsPending) return;
  // Set even when nothing can be posted yet; the first Show looks at it and posts the message
  // then.
  fFrameEventsPending = true;
  if (_IsRunning() || starting) PostMessage(kFrameEventsMessage);
}

void BWindow::_FrameEvents() {
  // Cleared before the hooks, so a resize made inside one of them posts a new message.
  fFrameEventsPending = false;
  // Compares with the last reported size, so several resizes in a row give one call with the final
  // size, and a change that was undone gives none.
  if (fFrame.Width() != fNotifiedWidth || fFrame.Height() != fNotifiedHeight) {
    fNotifiedWidth = fFrame.Width();
    fNotifiedHeight = fFrame.Height();
    FrameResized(fNotifiedWidth, fNotifiedHeight);
  }
  std::vector<BView*> views;
  collect_views(fTopView, &views);
  for (BView* view : views) {
    // The IndexOf test has to come first: a hook earlier in the loop may have removed this view,
    // and its flags may only be read if it is still here.
    if (IndexOf(view) < 0 || !(view->fFlags & B_FRAME_EVENTS)) continue;
    const float width = view->fFrame.Width(), height = view->fFrame.Height();
    if (width == view->fNotifiedWidth && height == view->fNotifiedHeight) continue;
    // Recorded before the hook runs, so the same size is not reported again if the hook leads back
    // here.
    view->fNotifiedWidth = width;
    view->fNotifiedHeight = height;
    view->FrameResized(width, height);
  }
}

void BWindow::SetTitle(const char* title) {
  fTitle = title != nullptr ? title : "";
  interface_kit::display_server()->SetTitle(fServerId, fTitle.c_str());
}

const char* BWindow::Title() const { return fTitle.c_str(); }

window_type BWindow::Type() const { return fType; }

uint32 BWindow::Flags() const { return fFlags; }

// ---- updates ----

void BWindow::_Invalidate(BRect rect) {
  rect = rect & Bounds();
  if (!rect.IsValid()) return;
  // fInvalid collects areas in window coordinates until _Update takes them.
  fInvalid.Include(rect);
  _PostUpdate();
}

void BWindow::_Invalidate(const BRegion& region) {
  BRegion part(region);
  BRegion bounds(Bounds());
  part.IntersectWith(&bounds);
  if (part.CountRects() == 0) return;
  fInvalid.Include(&part);
  _PostUpdate();
}

void BWindow::_PostUpdate(bool starting) {
  // A hidden window or one that is not running posts nothing. Its invalid area needs no message of
  // its own, since the Show that makes the window visible invalidates everything and posts the
  // update.
  if (fUpdatePending || IsHidden() || !(_IsRunning() || starting)) return;
  // Until _Update clears this flag, further invalid areas only add to fInvalid, so many calls lead
  // to one redraw.
  fUpdatePending = true;
  PostMessage(kUpdateMessage);
}

bool BWindow::NeedsUpdate() const { return fInvalid.CountRects() > 0; }

void BWindow::UpdateIfNeeded() {
  // Draw hooks belong on the window's thread, so calls from other threads do nothing. The update
  // message may still be queued; it finds an empty region later and returns.
  if (find_thread(nullptr) == Thread() && NeedsUpdate()) _Update();
}

void BWindow::_Update() {
  // The flag and the invalid region are both reset before any drawing, so that an Invalidate made
  // inside Draw posts a fresh update and is not lost.
  fUpdatePending = false;
  BRegion region(fInvalid);
  fInvalid.MakeEmpty();
  if (IsHidden() || region.CountRects() == 0) return;
  _DrawTree(fTopView, region);
}

void BWindow::_Clear(const BRegion& region, rgb_color color) {
  // A separate painter is used, so the view's own colours, drawing mode and clipping are not
  // disturbed.
  Painter painter;
  std::lock_guard<std::mutex> lock(fSurface->lock);
  painter.SetTarget(fSurface->Bits(), fSurface->BytesPerRow(), fSurface->width, fSurface->height,
                    B_RGB32);
  painter.SetClipping(&region);
  painter.SetHighColor(color);
  painter.FillRegion(region);
  clipping_rect dirty;
  if (painter.TakeDirty(&dirty)) fSurface->AddDirty(dirty);
}

// Clears each view's part of the region to its view colour, then lets it
// draw there; parents before children.
void BWindow::_DrawTree(BView* view, const BRegion& region) {
  // Hiding a view hides everything below it, so the children are skipped too.
  if (view->fHideLevel > 0) return;
  BRegion part(view->_Visible());
  part.IntersectWith(&region);
  if (part.CountRects() > 0) {
    if (view->fViewColor != B_TRANSPARENT_32_BIT) _Clear(part, view->fViewColor);
    if (view->fFlags & B_WILL_DRAW) {
      // Draw gets the bounding box in view coordinates, while the clipping keeps the exact shape.
      // Two dirty corners give a rectangle spanning both, but only the corners can be painted.
      BRect update = part.Frame();
      update.OffsetBy(-view->fOffset.x, -view->fOffset.y);
      // Points at the local region, so it is valid only while this call runs. The _ClipChanged
      // calls here and after Draw make the painter pick up the narrower clipping and later drop it
      // again.
      view->fUpdateClip = &part;
      view->_ClipChanged();
      view->Draw(update);
      if (view->fOwner != this) return;  // removed itself while drawing
      view->fUpdateClip = nullptr;
      view->_ClipChanged();
    }
  }
  // Looped over as a copy, because a Draw hook may change the child list.
  std::vector<BView*> children(view->fChildren);
  for (BView* child : children)
    if (child->fParent == view && child->fOwner == this) _DrawTree(child, region);
}

// ---- pulse ----

void BWindow::SetPulseRate(bigtime_t rate) {
  if (rate < 0) rate = 0;
  fPulseRate = rate;
  // A rate of 0, or a negative one turned into 0, switches pulses off by moving the next one to
  // infinity.
  fNextPulse = rate > 0 ? system_time() + rate : B_INFINITE_TIMEOUT;
  // The loop may be sleeping until the old time, so it has to look at the new one.
  WakeLoop();
}

bigtime_t BWindow::PulseRate() const { return fPulseRate; }

bigtime_t BWindow::NextTimedWork() {
  // With no view asking for pulses the loop can sleep until a message arrives.
  if (!fPulseWanted.load() || fPulseRate.load() <= 0) return B_INFINITE_TIMEOUT;
  return fNextPulse.load();
}

void BWindow::DoTimedWork() {
  fPointerCursor = -1;
  std::vector<BView*> views;
  collect_views(fTopView, &views);
  for (BView* view : views)
    if (IndexOf(view) >= 0 && (view->fFlags & B_PULSE_NEEDED)) view->Pulse();
  // The rate is read after the hooks, since one of them may have changed it. The next pulse is
  // timed from now, so slow hooks delay later pulses and do not make them pile up.
  const bigtime_t rate = fPulseRate.load();
  fNextPulse = rate > 0 ? system_time() + rate : B_INFINITE_TIMEOUT;
  // Timed work does not pass through DispatchMessage, so it has to present its own drawing.
  _PresentIfDirty();
}

void BWindow::_UpdatePulseWanted() {
  std::vector<BView*> views;
  collect_views(fTopView, &views);
  bool wanted = false;
  for (BView* view : views) wanted = wanted || (view->fFlags & B_PULSE_NEEDED) != 0;
  // exchange returns the old value, so the loop is woken only when the first view starts to want
  // pulses.
  if (wanted != fPulseWanted.exchange(wanted) && wanted) WakeLoop();
}

// ---- shortcuts ----

void BWindow::_AddBuiltInShortcuts() {
  // The third value is the kind that _FireShortcut switches on: 1 quits the application, 2 closes
  // the window and 0 marks the program's own shortcuts, which carry a message.
  fShortcuts.push_back(Shortcut{'q', 0, 1, nullptr, BMessenger()});
  if (!(fFlags & B_NOT_CLOSABLE)) fShortcuts.push_back(Shortcut{'w', 0, 2, nullptr, BMessenger()});
}

BWindow::Shortcut* BWindow::_FindShortcut(uint32 key, uint32 modifiers) {
  // Key and modifiers are reduced just as AddShortcut stores them, so 'S' with Command and Shift
  // finds the entry for 's' with Shift.
  key = shortcut_key(key);
  modifiers &= kShortcutModifiers;
  for (Shortcut& shortcut : fShortcuts)
    if (shortcut.key == key && shortcut.modifiers == modifiers) return &shortcut;
  return nullptr;
}

void BWindow::AddShortcut(uint32 key, uint32 modifiers, BMessage* message) {
  AddShortcut(key, modifiers, message, nullptr);
}

void BWindow::AddShortcut(uint32 key, uint32 modifiers, BMessage* message, BHandler* target) {
  if (message == nullptr) return;
  BMessenger messenger(this);
  // The message goes to this window unless a target is given and a valid messenger can be made for
  // it.
  if (target != nullptr) {
    status_t status;
    BMessenger toTarget(target, this, &status);
    if (status == B_OK) messenger = toTarget;
  }
  Shortcut* existing = _FindShortcut(key, modifiers);
  if (existing != nullptr) {
    // The window takes over the message, so the one it replaces is deleted. Setting the kind to 0
    // turns a built-in entry such as 'w' into the program's own.
    delete existing->message;
    existing->kind = 0;
    existing->message = message;
    existing->target = messenger;
    return;
  }
  fShortcuts.push_back(
      Shortcut{shortcut_key(key), modifiers & kShortcutModifiers, 0, message, messenger});
}

bool BWindow::HasShortcut(uint32 key, uint32 modifiers) {
  return _FindShortcut(key, modifiers) != nullptr;
}

bool BWindow::_FireShortcut(uint32 key, uint32 modifiers) {
  Shortcut* shortcut = _FindShortcut(key, modifiers);
  // The menu bar's shortcuts come after the program's own and before the
  // built-in ones.
  if ((shortcut == nullptr || shortcut->kind != 0) && fKeyMenuBar != nullptr &&
      fKeyMenuBar->_FireShortcut(key, modifiers))
    return true;
  if (shortcut == nullptr) return false;
  switch (shortcut->kind) {
    case 1:
      if (be_app != nullptr) be_app_messenger.SendMessage(B_QUIT_REQUESTED);
      break;
    case 2: {
      BMessage close(B_QUIT_REQUESTED);
      // Sent through DispatchMessage so that closing by key obeys QuitRequested and
      // B_QUIT_ON_WINDOW_CLOSE like any other close request.
      DispatchMessage(&close, this);
      break;
    }
    default: {
      // A target in this window gets the message now, so that it keeps its
      // place among the keys typed before and after it.
      BMessage copy(*shortcut->message);
      BLooper* looper = nullptr;
      BHandler* target = shortcut->target.Target(&looper);
      if (looper == this && target != nullptr)
        DispatchMessage(&copy, target);
      else
        shortcut->target.SendMessage(&copy);
      break;
    }
  }
  // True tells _HandleKey that the key is used up and must not reach a view.
  return true;
}

// ---- input ----

void BWindow::_HandleKey(BMessage* message) {
  const char* bytes = "";
  if (message->FindString("bytes", &bytes) != B_OK) bytes = "";
  const int32 length = (int32)strlen(bytes);
  switch (message->what) {
    case B_KEY_DOWN: {
      int32 modifiers = 0;
      message->FindInt32("modifiers", &modifiers);
      // The cast keeps bytes above 127 from becoming negative keys. If no shortcut matches, the
      // key carries on to the default button or focus view.
      if ((modifiers & B_COMMAND_KEY) && length > 0 &&
          _FireShortcut((uint8)bytes[0], (uint32)modifiers))
        return;
      // Enter goes to the default button even when another view has the focus.
      if (fDefaultButton != nullptr && length == 1 && bytes[0] == B_ENTER) {
        fDefaultButton->KeyDown(bytes, length);
        return;
      }
      if (fFocus != nullptr) fFocus->KeyDown(bytes, length);
      break;
    }
    case B_KEY_UP:
      if (fFocus != nullptr) fFocus->KeyUp(bytes, length);
      break;
    // Unmapped keys and modifier changes have no hook of their own, so the focus view gets the
    // whole message.
    default:
      if (fFocus != nullptr) fFocus->MessageReceived(message);
      break;
  }
}

void BWindow::_HandleMouse(BMessage* message) {
  BPoint where;
  if (message->FindPoint("where", &where) != B_OK) return;
  int32 buttons = 0;
  message->FindInt32("buttons", &buttons);
  // A capturing view gets every mouse message, even with the pointer outside it, so its local
  // point may lie beyond its bounds.
  BView* view = fCaptureView != nullptr ? fCaptureView : _ViewAt(where);
  BPoint local = where;
  view->_ConvertFromWindow(&local);
  switch (message->what) {
    case B_MOUSE_DOWN:
      view->MouseDown(local);
      break;
    case B_MOUSE_UP: {
      view->MouseUp(local);
      // The capture and any drag last until the final button is up.
      if (buttons != 0) break;
      fCaptureView = nullptr;
      // A drag ends here: its message goes to the view under the pointer,
      // with the release as the current message (GetMouse gives its point).
      BPoint screen;
      if (message->FindPoint("screen_where", &screen) != B_OK) screen = ConvertToScreen(where);
      BMessage dropped;
      // False means that no drag was in progress, and the release is then finished.
      if (!interface_kit::take_drop(screen, &dropped)) break;
      if (Bounds().Contains(where)) {
        _Drop(&dropped, where);
        break;
      }
      // Released over another window (this one kept the pointer): the
      // window there delivers it, with this release as its event.
      BPoint offset;
      dropped.DropPoint(&offset);
      BMessage forward(kDropMessage);
      forward.AddMessage("message", &dropped);
      forward.AddPoint("screen", screen);
      forward.AddPoint("offset", offset);
      int64 sequence;
      if (message->FindInt64(B_INPUT_SEQUENCE_FIELD, &sequence) == B_OK)
        forward.AddInt64(B_INPUT_SEQUENCE_FIELD, sequence);
      interface_kit::display_server()->PostToWindowAt(screen, &forward);
      break;
    }
    default: {
      // Held through a shared pointer, so the drag message stays alive for the hooks below even if
      // one of them starts another drag.
      const std::shared_ptr<const BMessage> drag = interface_kit::current_drag();
      uint32 transit;
      if (fCaptureView != nullptr) {
        // Under capture only this view is told about movement, so entering and leaving are judged
        // against its own bounds. fLastMouseView is null while the pointer is outside, which turns
        // the next inside position into B_ENTERED_VIEW.
        const bool inside = view->Bounds().Contains(local);
        const bool wasInside = fLastMouseView == view;
        transit = inside ? (wasInside ? B_INSIDE_VIEW : B_ENTERED_VIEW)
                         : (wasInside ? B_EXITED_VIEW : B_OUTSIDE_VIEW);
        fLastMouseView = inside ? view : nullptr;
      } else {
        if (fLastMouseView != nullptr && fLastMouseView != view) {
          BView* left = fLastMouseView;
          BPoint there = where;
          left->_ConvertFromWindow(&there);
          // Cleared before the hook, so the old view cannot be told twice that the pointer left.
          fLastMouseView = nullptr;
          left->MouseMoved(there, B_EXITED_VIEW, drag.get());
        }
        transit = fLastMouseView == view ? B_INSIDE_VIEW : B_ENTERED_VIEW;
        fLastMouseView = view;
      }
      // The exit hook just called may have removed this view.
      if (IndexOf(view) >= 0) view->MouseMoved(local, transit, drag.get());
      break;
    }
  }
}

// The drop goes to the view under the point (window coordinates), while
// the release is the current message.
void BWindow::_Drop(BMessage* dropped, BPoint where) {
  BView* target = _ViewAt(where);
  // The handler is a view and not the window, so DispatchMessage passes the drop on to BLooper
  // instead of its own switch.
  if (IndexOf(target) >= 0) DispatchMessage(dropped, target);
}

// ---- presenting ----

void BWindow::_PresentIfDirty() const {
  bool dirty;
  {
    // The lock covers only the reading of the flag and is released before Present.
    std::lock_guard<std::mutex> lock(fSurface->lock);
    dirty = fSurface->hasDirty;
  }
  if (dirty) interface_kit::display_server()->Present(fServerId, false);
}

void BWindow::Flush() const { _PresentIfDirty(); }

// Unlike Flush, this calls the server even when nothing is dirty, because the caller wants to
// wait.
void BWindow::Sync() const { interface_kit::display_server()->Present(fServerId, true); }

// ---- coordinates ----

void BWindow::ConvertToScreen(BPoint* point) const { *point += fFrame.LeftTop(); }

// Window coordinates start at the frame's top left: with the frame at x 100, window x 5 is screen
// x 105. The ConvertFromScreen calls subtract the same corner.
BPoint BWindow::ConvertToScreen(BPoint point) const { return point + fFrame.LeftTop(); }

void BWindow::ConvertToScreen(BRect* rect) const { rect->OffsetBy(fFrame.LeftTop()); }

BRect BWindow::ConvertToScreen(BRect rect) const { return rect.OffsetByCopy(fFrame.LeftTop()); }

void BWindow::ConvertFromScreen(BPoint* point) const { *point -= fFrame.LeftTop(); }

BPoint BWindow::ConvertFromScreen(BPoint point) const { return point - fFrame.LeftTop(); }

void BWindow::ConvertFromScreen(BRect* rect) const { rect->OffsetBy(-fFrame.left, -fFrame.top); }

BRect BWindow::ConvertFromScreen(BRect rect) const {
  return rect.OffsetByCopy(-fFrame.left, -fFrame.top);
}
