// StringControl, a text label that acts as a button and glows while the
// pointer is over it or while it has the focus; MusicBar, a status bar that
// shows the music's position and moves it where the player presses.
#pragma once

#include <Control.h>
#include <StatusBar.h>

#include <functional>

class StringControl : public BControl {
 public:
  // Colours default to black text glowing (0, 100, 255), both opaque; the
  // font to the system's plain font. All three are copied.
  StringControl(BRect frame, const char* name, const char* label, BMessage* message,
                const rgb_color* textColor = nullptr, const rgb_color* glowColor = nullptr,
                const BFont* font = nullptr, uint32 resizingMode = B_FOLLOW_LEFT | B_FOLLOW_TOP,
                uint32 flags = B_WILL_DRAW);

  void Draw(BRect updateRect) override;
  void MakeFocus(bool focus = true) override;
  // Sends the message at the press, enabled or not.
  void MouseDown(BPoint where) override;
  void MouseMoved(BPoint where, uint32 transit, const BMessage* dragMessage) override;
  void GetPreferredSize(float* width, float* height) override;
  void ResizeToPreferred() override;
  void SetEnabled(bool enabled) override;

  void SetTextColor(rgb_color color);
  void SetTextColor(uint8 r, uint8 g, uint8 b, uint8 a = 255);
  rgb_color TextColor() const { return fTextColor; }
  void SetGlowColor(rgb_color color);
  void SetGlowColor(uint8 r, uint8 g, uint8 b, uint8 a = 255);
  rgb_color GlowColor() const { return fGlowColor; }

 private:
  BFont fFont;
  float fTextX;
  float fTextY;
  rgb_color fTextColor;
  rgb_color fGlowColor;
  bool fEnabled;
  bool fGlowing;
  bool fFocused;
};

class MusicBar : public BStatusBar {
 public:
  // seek gets the percentage 0 ... 100 the player chose, on the window's
  // thread while the button is held.
  MusicBar(BRect frame, const char* name, const char* label, const char* trailingLabel,
           std::function<void(float percent)> seek);

  // While the primary button stays down, a pointer within the bar's strip at
  // the bottom of the view moves the music there; above it nothing happens.
  void MouseDown(BPoint where) override;

 private:
  std::function<void(float)> fSeek;
};

// The pressed strip's shared rule: when where lies in the bottom barHeight
// of bounds, the percentage 0 ... 100 of its distance from the left edge
// (clamped to the edges) goes to *percent and the result is true.
bool PercentInStrip(BRect bounds, float barHeight, BPoint where, float* percent);
