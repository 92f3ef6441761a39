// BWindowScreen: the 8-bit frame buffer, its palette, the card hooks and
// the presenting thread.
#include <WindowScreen.h>

#include <Bitmap.h>
#include <DirectWindow.h>
#include <View.h>

#include <algorithm>
#include <atomic>
#include <cstring>

namespace {

// Keeps an 8-bit frame buffer and turns it through a 256-entry palette into a 32-bit picture drawn
// in the window. The presenting thread and PresentNow both run Present, which draws nothing until
// Show has connected the screen. The card hooks take no screen argument, so they work on
// sHookScreen, set by the screen that connected last. Connection, palette and hook target each
// have their own mutex; Present reads the pixels without one.
constexpr bigtime_t kLockWait = 10000;

// The modes, one table for the constructor.
struct Mode {
  uint32 space;
  int32 width, height;
};
const Mode kModes[] = {
    {B_8_BIT_640x480, 640, 480},     {B_8_BIT_800x600, 800, 600},     {B_8_BIT_1024x768, 1024, 768},
    {B_8_BIT_1280x1024, 1280, 1024}, {B_8_BIT_1600x1200, 1600, 1200},
};

const Mode* ModeFor(uint32 space) {
  for (const Mode& m : kModes)
    if (m.space == space) return &m;
  return nullptr;
}

// BRect edges are inclusive, so 640 by 480 gives 0, 0, 639, 479. An unknown mode gets a one-pixel
// frame, and the constructor reports B_BAD_VALUE.
BRect FrameFor(uint32 space) {
  const Mode* m = ModeFor(space);
  return m != nullptr ? BRect(0, 0, m->width - 1, m->height - 1) : BRect(0, 0, 0, 0);
}

// The screen the hooks act on.
std::mutex sHookLock;
BWindowScreen* sHookScreen = nullptr;

}  // namespace

BWindowScreen::BWindowScreen(const char* title, uint32 space, status_t* error, bool)
    : BWindow(FrameFor(space), title, B_BORDERED_WINDOW, B_NOT_MOVABLE | B_NOT_CLOSABLE),
      fStatus(B_BAD_VALUE),
      fWidth(0),
      fHeight(0),
      fCardInfo(),
      fView(nullptr),
      fConnected(false) {
  for (int i = 0; i < 256; i++)
    fPalette[i] =
        rgb_color{static_cast<uint8>(i), static_cast<uint8>(i), static_cast<uint8>(i), 255};
  const Mode* mode = ModeFor(space);
  if (mode != nullptr) {
    fWidth = mode->width;
    fHeight = mode->height;
    fFrameBuffer.assign(static_cast<size_t>(fWidth) * fHeight, 0);
    fPicture.reset(new BBitmap(BRect(0, 0, fWidth - 1, fHeight - 1), B_RGB32));
    fCardInfo.version = 2;
    fCardInfo.frame_buffer = fFrameBuffer.data();
    memcpy(fCardInfo.rgba_order, "rgba", 4);
    fCardInfo.bits_per_pixel = 8;
    fCardInfo.bytes_per_row = static_cast<int16>(fWidth);
    fCardInfo.width = static_cast<int16>(fWidth);
    fCardInfo.height = static_cast<int16>(fHeight);
    fView = new BView(Bounds(), "frame buffer", B_FOLLOW_ALL, 0);
    fView->SetViewColor(B_TRANSPARENT_COLOR);
    AddChild(fView);
    fStatus = B_OK;
    // Started last, once the picture, view and status that Present uses are set.
    fPresenter.Start([this] { Present(); });
  }
  if (error != nullptr) *error = fStatus;
}

BWindowScreen::~BWindowScreen() {
  fPresenter.Stop();
  std::lock_guard<std::mutex> hold(sHookLock);
  // Another screen may have taken the hooks since, and its entry must stay.
  if (sHookScreen == this) sHookScreen = nullptr;
}

void BWindowScreen::ScreenConnected(bool) {}

graphics_card_info* BWindowScreen::CardInfo() { return fStatus == B_OK ? &fCardInfo : nullptr; }

graphics_card_hook BWindowScreen::CardHookAt(int32 index) {
  if (fStatus != B_OK) return nullptr;
  if (index == 7) return reinterpret_cast<graphics_card_hook>(&BWindowScreen::Blit);
  if (index == 10) return reinterpret_cast<graphics_card_hook>(&BWindowScreen::Sync);
  return nullptr;
}

void BWindowScreen::SetColorList(rgb_color* list, int32 first, int32 last) {
  // A bad range changes nothing. list[0] goes to entry first, so with first 16 and last 18 the
  // list needs three colours.
  if (list == nullptr || first < 0 || last > 255 || first > last) return;
  std::lock_guard<std::mutex> hold(fPaletteLock);
  for (int32 i = first; i <= last; i++) fPalette[i] = list[i - first];
}

void BWindowScreen::PresentNow() { Present(); }

void BWindowScreen::Show() {
  BWindow::Show();
  SetConnected(true);
}

void BWindowScreen::Hide() {
  SetConnected(false);
  BWindow::Hide();
}

void BWindowScreen::Quit() {
  fPresenter.Stop();
  SetConnected(false);
  BWindow::Quit();
}

void BWindowScreen::SetConnected(bool connected) {
  if (fStatus != B_OK) return;
  {
    std::lock_guard<std::mutex> hold(fConnectLock);
    if (fConnected == connected) return;
    fConnected = connected;
  }
  {
    std::lock_guard<std::mutex> hold(sHookLock);
    if (connected)
      sHookScreen = this;
    else if (sHookScreen == this)
      sHookScreen = nullptr;
  }
  // Called with both locks released, so an override may use the hooks or PresentNow without
  // deadlocking on them, and only when the state has changed.
  ScreenConnected(connected);
}

int32 BWindowScreen::Blit(int32 sx, int32 sy, int32 dx, int32 dy, int32 width, int32 height) {
  std::lock_guard<std::mutex> hold(sHookLock);
  BWindowScreen* s = sHookScreen;
  if (s == nullptr) return B_ERROR;
  // The hooks pass the counts less one.
  int32 w = width + 1, h = height + 1;
  // Clip both rectangles to the frame buffer.
  if (sx < 0) {
    // Cutting the left edge moves the other rectangle too: sx -3, dx 10, w 20 becomes sx 0, dx 13,
    // w 17.
    w += sx;
    dx -= sx;
    sx = 0;
  }
  if (sy < 0) {
    h += sy;
    dy -= sy;
    sy = 0;
  }
  if (dx < 0) {
    w += dx;
    sx -= dx;
    dx = 0;
  }
  if (dy < 0) {
    h += dy;
    sy -= dy;
    dy = 0;
  }
  // Holds the right and bottom edges of both rectangles inside the buffer; one wholly outside
  // leaves a count of zero or less, and nothing is copied.
  w = std::min({w, s->fWidth - sx, s->fWidth - dx});
  h = std::min({h, s->fHeight - sy, s->fHeight - dy});
  if (w <= 0 || h <= 0) return B_OK;
  uint8* fb = s->fFrameBuffer.data();
  const size_t row = static_cast<size_t>(s->fWidth);
  // Rows in the order that keeps overlapping copies right.
  if (dy > sy) {
    // Moving down runs bottom up: from row 0 to row 1 with h 3, row 2 is copied before row 1
    // overwrites it. memmove covers overlap within a row.
    for (int32 y = h - 1; y >= 0; y--)
      memmove(fb + (dy + y) * row + dx, fb + (sy + y) * row + sx, static_cast<size_t>(w));
  } else {
    for (int32 y = 0; y < h; y++)
      memmove(fb + (dy + y) * row + dx, fb + (sy + y) * row + sx, static_cast<size_t>(w));
  }
  return B_OK;
}

int32 BWindowScreen::Sync() { return B_OK; }

// The frame buffer through the palette into the window.
void BWindowScreen::Present() {
  if (fStatus != B_OK) return;
  {
    std::lock_guard<std::mutex> hold(fConnectLock);
    if (!fConnected) return;
  }
  uint32 lookup[256];
  {
    std::lock_guard<std::mutex> hold(fPaletteLock);
    // Copied under the lock so that one frame uses one palette; red 255, green 128, blue 0 packs
    // to 0xFF8000.
    for (int i = 0; i < 256; i++)
      lookup[i] = static_cast<uint32>(fPalette[i].red) << 16 |
                  static_cast<uint32>(fPalette[i].green) << 8 | fPalette[i].blue;
  }
  uint8* out = static_cast<uint8*>(fPicture->Bits());
  for (int32 y = 0; y < fHeight; y++) {
    const uint8* in = fFrameBuffer.data() + static_cast<size_t>(y) * fWidth;
    uint32* o = reinterpret_cast<uint32*>(out + static_cast<size_t>(y) * fPicture->BytesPerRow());
    for (int32 x = 0; x < fWidth; x++) o[x] = lookup[in[x]];
  }
  // On a timeout the frame is dropped. Quit joins the presenting thread, so an endless wait here
  // would deadlock if Quit's caller held the window's lock.
  if (LockWithTimeout(kLockWait) != B_OK) return;
  fView->DrawBitmap(fPicture.get(), BPoint(0, 0));
  Flush();
  Unlock();
}
