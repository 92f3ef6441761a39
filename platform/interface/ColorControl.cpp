// BColorControl: three channel ramps and a band of the current colour.
#include <ColorControl.h>

#include <math.h>

namespace {

// The column count later serves as a divisor, in _Rows() and as steps - 1 in channel_of(), so a
// number cast to the enum, such as 0 or 1, must not get through.
int32 valid_columns(color_control_layout layout) {
  switch (layout) {
    case B_CELLS_4x64:
    case B_CELLS_8x32:
    case B_CELLS_16x16:
    case B_CELLS_32x8:
    case B_CELLS_64x4:
      return (int32)layout;
  }
  return (int32)B_CELLS_32x8;
}

// Whole-pixel sides let neighbouring cells meet without gaps: 12.7 becomes 12, while 8 or less, or
// NaN, gives 8.
float cell_side(float asked) {
  return asked > kColorControlMinCell ? floorf(asked) : kColorControlMinCell;
}

// The ramp's step nearest to a channel value.
int32 step_of(uint8 channel, int32 steps) {
  // Adding 0.5 before floorf rounds to the nearest step: 128 with 32 steps is 15.56, so step 16.
  return (int32)floorf(channel * (steps - 1) / 255.0f + 0.5f);
}

// The division truncates by less than one level, too little to move step_of() off the step: 16 of
// 32 gives 131, which maps back to 16.
uint8 channel_of(int32 step, int32 steps) { return (uint8)(step * 255 / (steps - 1)); }

}  // namespace

BColorControl::BColorControl(BPoint leftTop, color_control_layout layout, float cellSize,
                             const char* name, BMessage* message, bool)
    : BControl(BRect(leftTop, leftTop), name, nullptr, message, B_FOLLOW_LEFT | B_FOLLOW_TOP,
               B_WILL_DRAW | B_NAVIGABLE),
      fLayout((color_control_layout)valid_columns(layout)),
      fCellSize(cell_side(cellSize)) {
  // The base got an empty frame because the size depends on fLayout and fCellSize, which are set
  // only now.
  float width = 0, height = 0;
  GetPreferredSize(&width, &height);
  ResizeTo(width, height);
}

BColorControl::~BColorControl() = default;

int32 BColorControl::_Rows() const {
  // At least four rows, so that the three ramps and the colour band get one each; 64 columns give
  // exactly 4.
  const int32 rows = 256 / (int32)fLayout;
  return rows >= 4 ? rows : 4;
}

void BColorControl::GetPreferredSize(float* width, float* height) {
  // BRect edges are inclusive, hence the - 1: 32 cells of 8 pixels cover 0 to 255.
  if (width != nullptr) *width = (int32)fLayout * fCellSize - 1;
  if (height != nullptr) *height = _Rows() * fCellSize - 1;
}

// Masking before the base compares values means that a change in the low byte alone causes no
// redraw.
void BColorControl::SetValue(int32 value) { BControl::SetValue(value & ~0xff); }

void BColorControl::SetValue(rgb_color color) {
  SetValue(
      (int32)(((uint32)color.red << 24) | ((uint32)color.green << 16) | ((uint32)color.blue << 8)));
}

rgb_color BColorControl::ValueAsColor() const {
  const uint32 value = (uint32)Value();
  return make_color((uint8)(value >> 24), (uint8)(value >> 16), (uint8)(value >> 8), 255);
}

void BColorControl::Draw(BRect) {
  const int32 steps = (int32)fLayout;
  // A quarter of the rows per ramp: 8 rows of 8 pixels give 16, so the ramps fill 0 to 47 and the
  // colour band starts at 48.
  const float band = floorf(_Rows() / 4) * fCellSize;
  const rgb_color current = ValueAsColor();
  const uint8 channels[3] = {current.red, current.green, current.blue};
  for (int32 ramp = 0; ramp < 3; ramp++) {
    const float top = ramp * band;
    for (int32 i = 0; i < steps; i++) {
      const uint8 level = channel_of(i, steps);
      rgb_color color = make_color(0, 0, 0);
      if (ramp == 0) color.red = level;
      if (ramp == 1) color.green = level;
      if (ramp == 2) color.blue = level;
      // The greys run from 64 to 191, so the steps stay visible.
      const uint8 grey = (uint8)(level / 2 + 64);  // a disabled ramp is grey
      SetHighColor(IsEnabled() ? color : make_color(grey, grey, grey));
      FillRect(BRect(i * fCellSize, top, (i + 1) * fCellSize - 1, top + band - 1));
    }
    // The step of the current value, framed.
    const float left = step_of(channels[ramp], steps) * fCellSize;
    SetHighColor(255, 255, 255);
    StrokeRect(BRect(left, top, left + fCellSize - 1, top + band - 1));
  }
  // The band shows the exact value, which may lie between two steps when a program set it.
  SetHighColor(current);
  FillRect(BRect(0, 3 * band, Bounds().right, Bounds().bottom));
  SetHighColor(120, 120, 120);
  StrokeRect(Bounds());
  if (IsFocus()) {
    SetHighColor(ui_color(B_KEYBOARD_NAVIGATION_COLOR));
    StrokeRect(Bounds().InsetByCopy(1, 1));
  }
}

int32 BColorControl::_RampAt(BPoint where) const {
  const float band = floorf(_Rows() / 4) * fCellSize;
  // Tested before the cast, which truncates towards zero and would turn a y just above the view
  // into ramp 0.
  if (where.y < 0 || where.y >= 3 * band) return -1;
  return (int32)(where.y / band);
}

void BColorControl::_Pick(int32 ramp, BPoint where) {
  const int32 steps = (int32)fLayout;
  int32 step = (int32)floorf(where.x / fCellSize);
  // A drag past the left or right edge holds the first or last step, so 0 and 255 are easy to
  // reach.
  step = step < 0 ? 0 : (step >= steps ? steps - 1 : step);
  // Starting from the current colour keeps the other two channels exact, even between steps.
  rgb_color color = ValueAsColor();
  const uint8 level = channel_of(step, steps);
  if (ramp == 0) color.red = level;
  if (ramp == 1) color.green = level;
  if (ramp == 2) color.blue = level;
  SetValue(color);
  // Runs for every move of a drag, even when the step and so the value stay the same.
  Invoke();
}

void BColorControl::MouseDown(BPoint where) {
  if (!IsEnabled()) return;
  if (Flags() & B_NAVIGABLE) MakeFocus(true);
  // Also the drag flag: a press on the colour band leaves -1, and MouseMoved() then does nothing.
  fRamp = _RampAt(where);
  if (fRamp < 0) return;
  _Pick(fRamp, where);
  // Keeps pointer events coming while the pointer is outside the view, so that MouseUp() still
  // ends the drag.
  SetMouseEventMask(B_POINTER_EVENTS, B_LOCK_WINDOW_FOCUS);
}

void BColorControl::MouseMoved(BPoint where, uint32, const BMessage*) {
  // Dragging stays on the ramp it started on.
  if (fRamp >= 0) _Pick(fRamp, where);
}

void BColorControl::MouseUp(BPoint) { fRamp = -1; }
