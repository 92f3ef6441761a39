// BColorControl: picks a colour from ramps of red, green and blue laid out
// in cells. The layout names the cells across and down (B_CELLS_32x8: 32
// steps per ramp, 8 rows; a value outside the enum is taken as that); the
// rows are shared evenly by the red, green and blue ramps and a band
// showing the current colour. A press or a drag on a ramp sets that
// channel to the step under the pointer (step i of n is i x 255 / (n - 1),
// so 0 and 255 are both reachable) and invokes; a drag stays on the ramp
// it started on.
//
// The value is the colour packed as 0xRRGGBB00 (red highest, the low byte
// unused); ValueAsColor reports alpha 255. A cell is at least
// kColorControlMinCell pixels square whatever cell size is asked for, so a
// control made with cell side 1 can still be used with a pointer. Drawing
// already goes to the window's off-screen surface: `useOffscreen` changes
// nothing. The window must be locked for every call once attached.
#pragma once

#include <Control.h>

enum color_control_layout {
  B_CELLS_4x64 = 4,
  B_CELLS_8x32 = 8,
  B_CELLS_16x16 = 16,
  B_CELLS_32x8 = 32,
  B_CELLS_64x4 = 64,
};

const float kColorControlMinCell = 8;

class BColorControl : public BControl {
 public:
  // Takes the message. The frame starts at `leftTop` with the size the
  // layout and cell size need; the value starts at 0 (black).
  BColorControl(BPoint leftTop, color_control_layout layout, float cellSize, const char* name,
                BMessage* message = nullptr, bool useOffscreen = false);
  ~BColorControl() override;

  // Only the top three bytes count; the low byte is stored as 0.
  void SetValue(int32 value) override;
  void SetValue(rgb_color color);
  rgb_color ValueAsColor() const;

  void Draw(BRect updateRect) override;
  void MouseDown(BPoint where) override;
  void MouseMoved(BPoint where, uint32 transit, const BMessage* dragMessage) override;
  void MouseUp(BPoint where) override;
  void GetPreferredSize(float* width, float* height) override;

  color_control_layout Layout() const { return fLayout; }
  float CellSize() const { return fCellSize; }

 private:
  int32 _Rows() const;
  // The ramp (0 red, 1 green, 2 blue) under `where`, -1 off the ramps.
  int32 _RampAt(BPoint where) const;
  // Sets the ramp's channel to the step under `where` and invokes.
  void _Pick(int32 ramp, BPoint where);

  color_control_layout fLayout;
  float fCellSize;
  int32 fRamp = -1;  // the ramp a press is dragging on
};
