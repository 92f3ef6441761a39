// BDirectWindow: the shadow frame buffer, the connection calls and the
// presenting thread that copies the shadow into the window.
#include <DirectWindow.h>

#include <Bitmap.h>
#include <Screen.h>
#include <Server.h>
#include <View.h>

#include <atomic>
#include <cstdlib>
#include <cstring>

// The shadow stands for video memory: the program writes it whenever it
// likes, as a card's frame buffer is written while the screen shows it, and
// the presenting thread reads it without a lock the program would share. The
// thread sanitizer is told to pass over those reads, which race by design (a
// torn frame at worst, redrawn by the next presentation).
#if defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define SUITE_TSAN_BUILD 1
#endif
#endif
#if defined(__SANITIZE_THREAD__) && !defined(SUITE_TSAN_BUILD)
#define SUITE_TSAN_BUILD 1
#endif
#ifdef SUITE_TSAN_BUILD
extern "C" void AnnotateIgnoreReadsBegin(const char* file, int line);
extern "C" void AnnotateIgnoreReadsEnd(const char* file, int line);
#define IGNORE_SHADOW_READS_BEGIN() AnnotateIgnoreReadsBegin(__FILE__, __LINE__)
#define IGNORE_SHADOW_READS_END() AnnotateIgnoreReadsEnd(__FILE__, __LINE__)
#else
#define IGNORE_SHADOW_READS_BEGIN() ((void)0)
#define IGNORE_SHADOW_READS_END() ((void)0)
#endif

namespace {

std::atomic<bool> sAutoPresent{true};

constexpr bigtime_t kLockWait = 10000;

clipping_rect ToClipping(BRect r) {
  return clipping_rect{static_cast<int32>(r.left), static_cast<int32>(r.top),
                       static_cast<int32>(r.right), static_cast<int32>(r.bottom)};
}

// A view of the transparent colour draws nothing of its own over the frame.
bool IsTransparent(rgb_color c) {
  return c.red == B_TRANSPARENT_COLOR.red && c.green == B_TRANSPARENT_COLOR.green &&
         c.blue == B_TRANSPARENT_COLOR.blue && c.alpha == B_TRANSPARENT_COLOR.alpha;
}

}  // namespace

namespace game_kit {
void SetAutoPresent(bool automatic) { sAutoPresent.store(automatic); }
bool AutoPresent() { return sAutoPresent.load(); }
}  // namespace game_kit

BDirectWindow::BDirectWindow(BRect frame, const char* title, window_type type, uint32 flags,
                             uint32 workspace)
    : BWindow(frame, title, type, flags, workspace), fSurfaceView(nullptr), fConnected(false) {
  BRect screen = BScreen().Frame();
  fShadow.reset(new BBitmap(BRect(0, 0, screen.Width(), screen.Height()), B_RGB32));
  memset(fShadow->Bits(), 0, static_cast<size_t>(fShadow->BitsLength()));
  // The view the shadow is drawn through: beneath every view the program
  // adds, erasing nothing itself.
  fSurfaceView = new BView(Bounds(), "direct surface", B_FOLLOW_ALL, 0);
  fSurfaceView->SetViewColor(B_TRANSPARENT_COLOR);
  AddChild(fSurfaceView);
  fPresenter.Start([this] { Tick(); });
}

BDirectWindow::~BDirectWindow() {
  fPresenter.Stop();
  std::lock_guard<std::mutex> hold(fConnectLock);
  fConnected = false;
}

void BDirectWindow::DirectConnected(direct_buffer_info*) {}

status_t BDirectWindow::GetClippingRegion(BRegion* region, BPoint* origin) const {
  if (region == nullptr) return B_BAD_VALUE;
  std::lock_guard<std::mutex> hold(fConnectLock);
  if (!fConnected) return B_ERROR;
  *region = fClip;
  if (origin != nullptr) *origin = fBounds.LeftTop();
  return B_OK;
}

bool BDirectWindow::SupportsWindowMode(screen_id) { return true; }

status_t BDirectWindow::SetFullScreen(bool enable) { return enable ? B_ERROR : B_OK; }

void BDirectWindow::Show() {
  BWindow::Show();
  server::Server* server = server::Server::Instance();
  std::lock_guard<std::mutex> hold(fConnectLock);
  if (fConnected) return;
  server->FrameOf(_ServerId(), &fBounds);
  fClip = server->VisibleRegionOf(_ServerId());
  fConnected = true;
  Connect(B_DIRECT_START | B_BUFFER_RESET);
}

void BDirectWindow::Hide() {
  Disconnect();
  BWindow::Hide();
}

void BDirectWindow::Quit() {
  fPresenter.Stop();
  Disconnect();
  BWindow::Quit();
}

void BDirectWindow::PresentNow() { Tick(); }

// Called with fConnectLock held.
void BDirectWindow::Connect(uint32 state) {
  const int32 count = fClip.CountRects();
  const size_t size = sizeof(direct_buffer_info) +
                      sizeof(clipping_rect) * static_cast<size_t>(count > 1 ? count - 1 : 0);
  direct_buffer_info* info = static_cast<direct_buffer_info*>(calloc(1, size));
  if (info == nullptr) return;
  info->buffer_state = static_cast<direct_buffer_state>(state);
  info->driver_state = static_cast<direct_driver_state>(0);
  info->bits = fShadow->Bits();
  info->bytes_per_row = fShadow->BytesPerRow();
  info->bits_per_pixel = 32;
  info->pixel_format = B_RGB32;
  info->window_bounds = ToClipping(fBounds);
  info->clip_bounds = count > 0 ? fClip.FrameInt() : clipping_rect{0, 0, -1, -1};
  info->clip_list_count = static_cast<uint32>(count);
  for (int32 i = 0; i < count; i++) info->clip_list[i] = fClip.RectAtInt(i);
  DirectConnected(info);
  free(info);
}

void BDirectWindow::Disconnect() {
  std::lock_guard<std::mutex> hold(fConnectLock);
  if (!fConnected) return;
  fConnected = false;
  fClip.MakeEmpty();
  Connect(B_DIRECT_STOP);
}

// Brings the connection up to date with the server (a move, a resize, a
// window above that came, went or moved), then presents.
void BDirectWindow::Tick() {
  {
    server::Server* server = server::Server::Instance();
    std::lock_guard<std::mutex> hold(fConnectLock);
    if (!fConnected) return;
    BRect frame;
    if (!server->FrameOf(_ServerId(), &frame)) return;
    BRegion clip = server->VisibleRegionOf(_ServerId());
    uint32 changes = 0;
    if (frame.LeftTop() != fBounds.LeftTop()) changes |= B_BUFFER_MOVED;
    if (frame.Width() != fBounds.Width() || frame.Height() != fBounds.Height())
      changes |= B_BUFFER_RESIZED;
    if (!(clip == fClip)) changes |= B_CLIPPING_MODIFIED;
    if (changes != 0) {
      fBounds = frame;
      fClip = clip;
      Connect(B_DIRECT_MODIFY | changes);
    }
  }
  Present();
}

// Draws the clip list's part of the shadow into the window, less the
// program's own views.
void BDirectWindow::Present() {
  if (LockWithTimeout(kLockWait) != B_OK) return;
  BRegion region;
  BPoint origin;
  {
    std::lock_guard<std::mutex> hold(fConnectLock);
    region = fClip;
    origin = fBounds.LeftTop();
  }
  region.OffsetBy(-static_cast<int32>(origin.x), -static_cast<int32>(origin.y));
  for (int32 i = 0; i < CountChildren(); i++) {
    BView* child = ChildAt(i);
    if (child != fSurfaceView && !child->IsHidden() && !IsTransparent(child->ViewColor()))
      region.Exclude(child->Frame());
  }
  IGNORE_SHADOW_READS_BEGIN();
  for (int32 i = 0; i < region.CountRects(); i++) {
    const BRect dest = region.RectAt(i);
    BRect source = dest;
    source.OffsetBy(origin);
    fSurfaceView->DrawBitmap(fShadow.get(), source, dest);
  }
  IGNORE_SHADOW_READS_END();
  Flush();
  Unlock();
}
