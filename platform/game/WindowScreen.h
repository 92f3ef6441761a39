// BWindowScreen: a program that owns "the screen" in an 8-bit mode with its
// own palette, writing a frame buffer directly, as full-screen games do.
//
// The display mode never changes. The frame buffer is memory of the mode's
// size (one byte a pixel, an index into the palette set by SetColorList);
// the window, borderless at the screen's left top with the mode's size,
// shows it through the palette about 60 times a second and at once on
// PresentNow. ScreenConnected(true) comes when the window is shown,
// ScreenConnected(false) before it is hidden or quit; the frame buffer may
// be written only in between. Hook 7 of CardHookAt copies a rectangle
// within the frame buffer, hook 10 waits for such copies (they are
// immediate); both act on the screen connected last. End it with Quit.
// Automatic presenting follows game_kit::SetAutoPresent (DirectWindow.h).
#pragma once

#include <Screen.h>
#include <Window.h>

#include <memory>
#include <mutex>
#include <vector>

#include "PresentTicker.h"

class BBitmap;
class BView;

struct graphics_card_info {
  int16 version;
  int16 id;
  void* frame_buffer;
  char rgba_order[4];
  int16 flags;
  int16 bits_per_pixel;
  int16 bytes_per_row;
  int16 width;
  int16 height;
};

typedef void* graphics_card_hook;

// Hook 7: copies width x height pixels (the counts less one, as the hooks
// pass them) from (sx, sy) to (dx, dy), clipped to the frame buffer.
typedef int32 (*screen_to_screen_blit)(int32 sx, int32 sy, int32 dx, int32 dy, int32 width,
                                       int32 height);
// Hook 10: returns once earlier copies are done.
typedef int32 (*engine_sync)(void);

class BWindowScreen : public BWindow {
 public:
  // error: B_OK, or B_BAD_VALUE for a space that is not one 8-bit space
  // (Screen.h) of 640x480, 800x600, 1024x768, 1280x1024 or 1600x1200.
  BWindowScreen(const char* title, uint32 space, status_t* error, bool debugMode = false);
  ~BWindowScreen() override;

  virtual void ScreenConnected(bool active);

  graphics_card_info* CardInfo();
  graphics_card_hook CardHookAt(int32 index);
  // Palette entries first..last (0..255) from list.
  void SetColorList(rgb_color* list, int32 first = 0, int32 last = 255);

  void PresentNow();

  void Show() override;
  void Hide() override;
  void Quit() override;

 private:
  static int32 Blit(int32 sx, int32 sy, int32 dx, int32 dy, int32 width, int32 height);
  static int32 Sync();
  void SetConnected(bool connected);
  void Present();

  status_t fStatus;
  int32 fWidth, fHeight;
  std::vector<uint8> fFrameBuffer;
  graphics_card_info fCardInfo;
  std::mutex fPaletteLock;
  rgb_color fPalette[256];
  std::unique_ptr<BBitmap> fPicture;  // the frame buffer through the palette
  BView* fView;
  std::mutex fConnectLock;
  bool fConnected;

  game_kit::PresentTicker fPresenter;
};
