// HexDumpView: layout, drawing, cursor, selection, keys and edits of the
// hex dump.
#include <HexDumpView.h>

#include <Application.h>
#include <HexDumpFullEditor.h>
#include <InterfaceDefs.h>
#include <Message.h>
#include <OS.h>
#include <OffscreenBitmap.h>
#include <Window.h>

#include <ctype.h>
#include <math.h>
#include <stdio.h>

#include <algorithm>

namespace {

// Draws the editor's byte copy as lines of hex and characters and turns keys and mouse into
// selection changes and edits. Layout helpers map offsets to points and back, and drawing, cursor
// and mouse tracking share them, so what is clicked matches what is drawn. Edits go through the
// editor with notify off, after which the view repaints just the affected range with DrawRange.
// The cursor is erased by drawing it again from the current state, so code here calls HideCursor
// before it moves the selection, switches the column or clears a pending half byte.
constexpr int32 kBytesPerLine = 16;
// In microseconds, the unit of system_time(): half a second.
constexpr bigtime_t kBlinkInterval = 500000;
const char kHexDigits[] = "0123456789ABCDEF";

// Lightens toward white below 1, darkens toward black above.
rgb_color tint(rgb_color color, float amount) {
  // An amount of 0.6 turns a black channel into 0 + 255 * 0.4 = 102. At 1 the value is unchanged,
  // and from 2 upward the max() holds the result at 0.
  auto one = [amount](uint8 value) -> uint8 {
    if (amount < 1) return (uint8)lroundf(value + (255 - value) * (1 - amount));
    return (uint8)lroundf(value * std::max(0.0f, 2 - amount));
  };
  return rgb_color{one(color.red), one(color.green), one(color.blue), color.alpha};
}

int32 hex_value(uint8 c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Callers compute in 64 bits, so a negative step or a line far outside the data is still a correct
// number when it gets clamped.
int64 clamp64(int64 value, int64 low, int64 high) { return std::max(low, std::min(value, high)); }

}  // namespace

HexDumpView::HexDumpView(BRect frame, const char* name, HexDumpFullEditor* editor)
    : BView(frame, name, B_FOLLOW_ALL_SIDES, B_WILL_DRAW | B_PULSE_NEEDED | B_NAVIGABLE),
      fEditor(editor) {}

HexDumpView::~HexDumpView() = default;

uint32 HexDumpView::_Size() const { return fEditor->Size(); }

const uint8* HexDumpView::_Data() const { return fEditor->Data(); }

// ---- layout ----

void HexDumpView::AttachedToWindow() {
  BView::AttachedToWindow();
  // The font has to be set before UpdateSizes, which measures the view's current font. Until then
  // the character width and the column widths are 0.
  SetFont(be_fixed_font, B_FONT_ALL);
  UpdateSizes();
  DataChanged();
}

void HexDumpView::UpdateSizes() {
  GetFontHeight(&fFontHeight);
  fCharWidth = StringWidth(" ");
  fOffsetWidth = 8 * fCharWidth;
  // 32 digits plus one space between groups: with two bytes per group that is 8 + 31 = 39
  // characters, 32 digits and 7 spaces. The space after the last group is not counted.
  fHexWidth = fCharWidth * (kBytesPerLine / fBytesPerGroup + 31);
  fAsciiWidth = kBytesPerLine * fCharWidth;
}

float HexDumpView::LineHeight() const {
  // Rounded up to whole pixels so that lines do not drift by fractions as their number grows.
  return ceilf(fFontHeight.ascent + fFontHeight.descent + fFontHeight.leading);
}

float HexDumpView::_Baseline(int32 line) const {
  return ceilf(fFontHeight.ascent) + 3 + line * LineHeight();
}

BRect HexDumpView::_LineRect(int32 line) const {
  const float bottom = _Baseline(line) + ceilf(fFontHeight.descent + fFontHeight.leading);
  const BRect bounds = Bounds();
  // The -1 is there because a BRect includes its bottom row; without it neighbouring lines would
  // share a pixel row.
  return BRect(bounds.left, bottom - LineHeight(), bounds.right, bottom - 1);
}

int32 HexDumpView::_HexPosition(int32 index) const {
  const int32 g = fBytesPerGroup;
  // Each full group before the byte takes its digits and one space. With groups of two, byte 5 is
  // at 2 * 5 + 1 * 2 = 12.
  return (index / g) * (2 * g + 1) + (index % g) * 2;
}

void HexDumpView::GetContentSize(float& width, float& height) const {
  // The 46 extra pixels are the 23 between offset and hex columns, the 20 between hex and
  // character columns, and 3 at the right, matching _HexLeft() and _AsciiLeft().
  width = fOffsetWidth + 26 + 20 + fHexWidth + fAsciiWidth;
  height = LineHeight() * (float)(_Size() / kBytesPerLine) + 6;
}

void HexDumpView::GetPreferredSize(float& width, float& height) const {
  GetContentSize(width, height);
  const float h = LineHeight();
  // Asks for the content's height, but at least 16 and at most 32 lines.
  height = std::max(16 * h + 6, std::min(height, 32 * h + 6));
}

// Columns are measured in whole characters of the (possibly fractional)
// character width, so a point maps back onto the byte drawn under it.
uint32 HexDumpView::PointToOffset(BPoint point, bool nearest) const {
  const float w = fCharWidth > 0 ? fCharWidth : 1;
  const int64 g = fBytesPerGroup;
  int64 column;
  if (point.x > _HexLeft() + fHexWidth + 3) {
    // With `nearest`, half a character is added so that the result is the closest boundary between
    // two characters rather than the character under the point.
    column = (int64)floorf((point.x - _AsciiLeft() + (nearest ? w / 2 : 0)) / w);
  } else {
    int64 k = (int64)floorf((point.x - _HexLeft()) / w);
    if (nearest) k++;
    // k counts characters, 5 to a group of two bytes. With `nearest`, a point on the second digit
    // of byte 0 has k = 1, raised to 2, which gives column 1, the position after that byte; on the
    // first digit it gives column 0.
    column = k < 0 ? -1 : g * (k / (2 * g + 1)) + (k % (2 * g + 1)) / 2;
  }
  // Column 16 is allowed: it is the end of this line and the same offset as the start of the next.
  // Points left of the hex column end up at column 0.
  column = clamp64(column, 0, kBytesPerLine);
  const float h = LineHeight() > 0 ? LineHeight() : 1;
  const int64 line = (int64)floorf((point.y - 3) / h);
  // A point above the first line gives a negative product and one below the data a large one; both
  // are held within 0 and the size, where the size means the position after the last byte.
  return (uint32)clamp64(line * kBytesPerLine + column, 0, _Size());
}

BPoint HexDumpView::OffsetToHexPoint(int32 offset) const {
  const int32 line = offset / kBytesPerLine, index = offset % kBytesPerLine;
  return BPoint(_HexLeft() + _HexPosition(index) * fCharWidth, _Baseline(line));
}

BPoint HexDumpView::OffsetToAsciiPoint(int32 offset) const {
  const int32 line = offset / kBytesPerLine, index = offset % kBytesPerLine;
  return BPoint(_AsciiLeft() + index * fCharWidth, _Baseline(line));
}

bool HexDumpView::InHexColumn(BPoint point, bool strict) const {
  // The loose test splits the whole width at the boundary PointToOffset uses, so a point belongs
  // to exactly one column. The strict test also rejects the gaps and margins.
  if (strict) return point.x >= _HexLeft() && point.x <= _HexLeft() + fHexWidth;
  return point.x <= _HexLeft() + fHexWidth + 3;
}

bool HexDumpView::InAsciiColumn(BPoint point, bool strict) const {
  if (strict) return point.x >= _AsciiLeft() && point.x <= _AsciiLeft() + fAsciiWidth;
  return point.x > _HexLeft() + fHexWidth + 3;
}

bool HexDumpView::_Focused() const {
  return Window() != nullptr && Window()->IsActive() && IsFocus();
}

// ---- drawing ----

void HexDumpView::Draw(BRect updateRect) {
  // The update cleared what it covers, the cursor with it.
  fCursorShown = false;
  const float h = LineHeight();
  // The range is widened by a line above and below, and `nearest` is off because the bytes under
  // the corners are wanted, not the gaps between them.
  const uint32 from = PointToOffset(BPoint(updateRect.left, updateRect.top - h), false);
  const uint32 to = PointToOffset(BPoint(updateRect.right, updateRect.bottom + h), false);
  DrawRange((int32)from, (int32)to, false, false);
}

void HexDumpView::DrawRange(int32 from, int32 to, bool offscreen, bool clearBelow) {
  if (Window() == nullptr) return;
  // The cursor has to go before lines are repainted, or a later HideCursor would invert pixels
  // that no longer show it.
  if (fCursorShown) HideCursor();
  const int64 size = _Size();
  const int32 first = std::max(0, from) / kBytesPerLine;
  // One line past the one holding `to` is included, since the edges of the selection outline
  // depend on the neighbouring line.
  const int32 last = std::max(0, to) / kBytesPerLine + 1;
  // Lines outside the bounds are not drawn: a range over a huge item costs
  // what shows.
  const BRect bounds = Bounds();
  const float h = LineHeight() > 0 ? LineHeight() : 1;
  const int32 shownFirst = std::max<int32>(first, (int32)floorf((bounds.top - 3) / h) - 1);
  const int32 shownLast = std::min<int32>(last, (int32)ceilf((bounds.bottom - 3) / h) + 1);
  for (int32 line = shownFirst; line <= shownLast; line++) {
    if (line != first && (int64)line * kBytesPerLine >= size) break;
    if (offscreen) {
      if (fOffscreen == nullptr) fOffscreen.reset(new OffscreenBitmap());
      BView* into = fOffscreen->BeginBlitting(this, _LineRect(line), false, true);
      _DrawLine(into, line);
      fOffscreen->DoneBlitting();
    } else {
      // The direct path paints no background under the text, so it counts on a freshly cleared
      // area, as in Draw. Callers that repaint over old contents pass `offscreen`.
      _DrawLine(this, line);
    }
  }
  const int32 toLineEnd = (std::max(0, to) / kBytesPerLine + 1) * kBytesPerLine;
  // Ranges that reach the last lines also wipe the first line without bytes. `clearBelow` extends
  // this to the bottom of the view, for edits that can leave several old lines behind.
  if (clearBelow || toLineEnd + kBytesPerLine >= size) {
    // Below the last line that holds bytes (line 0 always shows).
    const int32 firstEmpty = size == 0 ? 1 : (int32)((size + kBytesPerLine - 1) / kBytesPerLine);
    BRect band = _LineRect(firstEmpty);
    if (clearBelow) band.bottom = std::max(band.bottom, Bounds().bottom);
    FillRect(band, B_SOLID_LOW);
  }
  if (!fCursorShown && fStart == fEnd && IsFocus()) ShowCursor();
}

void HexDumpView::_DrawLine(BView* into, int32 line) {
  _DrawOffsetValue(into, line);
  _DrawHexRun(into, line);
  _DrawAsciiRun(into, line);
  // With focus, the active column shows the filled highlight and the other one the outline.
  // Without focus neither is filled, so both get the outline.
  const bool focused = _Focused();
  if (!focused || fHexActive) _DrawAsciiOutlineSelection(into, line);
  if (!focused || !fHexActive) _DrawHexOutlineSelection(into, line);
}

void HexDumpView::_DrawOffsetValue(BView* into, int32 line) {
  char text[16];
  snprintf(text, sizeof(text), "%08X", (unsigned)((uint32)line * kBytesPerLine));
  const rgb_color high = into->HighColor();
  into->SetHighColor(tint(high, 0.6f));
  into->DrawString(text, BPoint(3, _Baseline(line)));
  into->SetHighColor(high);
}

void HexDumpView::_DrawHexRun(BView* into, int32 line) {
  const int64 left = (int64)_Size() - (int64)line * kBytesPerLine;
  const int32 count = (int32)clamp64(left, 0, kBytesPerLine);
  _DrawSplitRun(into, line, count, fHexActive && _Focused(), true);
}

void HexDumpView::_DrawAsciiRun(BView* into, int32 line) {
  const int64 left = (int64)_Size() - (int64)line * kBytesPerLine;
  const int32 count = (int32)clamp64(left, 0, kBytesPerLine);
  _DrawSplitRun(into, line, count, !fHexActive && _Focused(), false);
}

void HexDumpView::_DrawSplitRun(BView* into, int32 line, int32 count, bool highlight, bool hex) {
  if (count <= 0) return;
  const int64 base = (int64)line * kBytesPerLine;
  const int32 s = (int32)clamp64((int64)fStart - base, 0, count);
  const int32 e = (int32)clamp64((int64)fEnd - base, 0, count);
  const int32 cuts[4] = {0, s, e, count};
  const uint8* data = _Data() + base;
  for (int slice = 0; slice < 3; slice++) {
    const int32 from = cuts[slice], to = cuts[slice + 1];
    if (to <= from) continue;
    std::string text;
    bool groupSpace = false;
    for (int32 i = from; i < to; i++) {
      const uint8 c = data[i];
      if (hex) {
        text += kHexDigits[c >> 4];
        text += kHexDigits[c & 15];
        // Remembers whether the slice ends in a group space, so that _DrawRun can leave that space
        // out of the highlight.
        groupSpace = (base + i + 1) % fBytesPerGroup == 0;
        if (groupSpace) text += ' ';
      } else {
        text += isprint(c) ? (char)c : '.';
      }
    }
    const float x =
        hex ? _HexLeft() + _HexPosition(from) * fCharWidth : _AsciiLeft() + from * fCharWidth;
    _DrawRun(into, x, _Baseline(line), text, highlight && slice == 1, hex && groupSpace);
  }
}

void HexDumpView::_DrawRun(BView* into, float x, float baseline, const std::string& text,
                           bool highlight, bool endsWithGroupSpace) {
  if (highlight) {
    const float h = LineHeight();
    const float e = x + (float)text.size() * fCharWidth;
    const float b = baseline + ceilf(fFontHeight.descent + fFontHeight.leading);
    // The low colour is swapped because the fill uses B_SOLID_LOW, and it is put back afterwards
    // so that later drawing in this view is not affected.
    const rgb_color low = into->LowColor();
    into->SetLowColor(HighlightColor());
    into->FillRect(BRect(x - 1, b - h, endsWithGroupSpace ? e - fCharWidth : e - 1, b - 1),
                   B_SOLID_LOW);
    into->DrawString(text.c_str(), (int32)text.size(), BPoint(x, baseline));
    into->SetLowColor(low);
    return;
  }
  into->DrawString(text.c_str(), (int32)text.size(), BPoint(x, baseline));
}

// The x span of the selection's part of a line in a column (false when the
// line has none of it).
bool HexDumpView::_LineSpan(int32 line, bool hex, float* left, float* right) const {
  if (fStart == fEnd || line < 0) return false;
  const int64 base = (int64)line * kBytesPerLine;
  const int64 s = std::max<int64>(fStart, base), e = std::min<int64>(fEnd, base + kBytesPerLine);
  if (s >= e) return false;
  const int32 from = (int32)(s - base), to = (int32)(e - base);
  if (hex) {
    *left = _HexLeft() + _HexPosition(from) * fCharWidth - 1;
    *right = _HexLeft() + (_HexPosition(to - 1) + 2) * fCharWidth - 1;
    // A line selected to its end reaches one character further than its last digit: 40 characters
    // instead of 39 with groups of two.
    if (to == kBytesPerLine)
      *right =
          _HexLeft() + (kBytesPerLine / fBytesPerGroup) * (2 * fBytesPerGroup + 1) * fCharWidth - 1;
  } else {
    *left = _AsciiLeft() + from * fCharWidth - 1;
    *right = _AsciiLeft() + to * fCharWidth - 1;
  }
  return true;
}

// Vertical edges at both ends of the line's span; horizontal edges where
// the line above or below does not cover the span: a closed outline of the
// whole selection.
void HexDumpView::_DrawOutline(BView* into, int32 line, bool hex) {
  float left, right;
  if (!_LineSpan(line, hex, &left, &right)) return;
  const BRect rect = _LineRect(line);
  const rgb_color color = HighlightColor();
  // Two vertical edges and at most two pieces for each horizontal side make six lines at most,
  // which fits the eight reserved.
  into->BeginLineArray(8);
  into->AddLine(BPoint(left, rect.top), BPoint(left, rect.bottom), color);
  into->AddLine(BPoint(right, rect.top), BPoint(right, rect.bottom), color);
  for (int side = 0; side < 2; side++) {
    const int32 other = side == 0 ? line - 1 : line + 1;
    const float y = side == 0 ? rect.top : rect.bottom;
    float oLeft, oRight;
    if (!_LineSpan(other, hex, &oLeft, &oRight)) {
      into->AddLine(BPoint(left, y), BPoint(right, y), color);
      continue;
    }
    if (oLeft > left) into->AddLine(BPoint(left, y), BPoint(std::min(oLeft, right), y), color);
    if (oRight < right) into->AddLine(BPoint(std::max(oRight, left), y), BPoint(right, y), color);
  }
  into->EndLineArray();
}

void HexDumpView::_DrawHexOutlineSelection(BView* into, int32 line) {
  _DrawOutline(into, line, true);
}

void HexDumpView::_DrawAsciiOutlineSelection(BView* into, int32 line) {
  _DrawOutline(into, line, false);
}

// ---- cursor ----

void HexDumpView::InvertCursor() {
  if (Window() == nullptr) return;
  // The flag flips before drawing because DrawCursorAt reads it to choose between painting and
  // erasing the inactive cursor.
  fCursorShown = !fCursorShown;
  fNextToggle = system_time() + kBlinkInterval;
  BPoint hexPoint = OffsetToHexPoint((int32)fStart);
  // While a byte waits for its second digit, the hex cursor stands between its two digits.
  if (fHalfByte) hexPoint.x += fCharWidth;
  DrawCursorAt(hexPoint, !fHexActive);
  DrawCursorAt(OffsetToAsciiPoint((int32)fStart), fHexActive);
}

void HexDumpView::HideCursor() {
  if (fCursorShown) InvertCursor();
}

void HexDumpView::ShowCursor() {
  if (!fCursorShown && fStart == fEnd && IsFocus()) InvertCursor();
}

void HexDumpView::DrawCursorAt(BPoint point, bool inactiveStyle) {
  // Left and right are equal, which gives a bar one pixel wide, just left of the character.
  const BRect bar(point.x - 1, point.y - ceilf(fFontHeight.ascent), point.x - 1, point.y + 1);
  if (!inactiveStyle) {
    // Inverting the same bar twice restores the pixels, so showing and hiding share this call. The
    // inactive cursor is instead painted in a light tint and erased with the low colour.
    InvertRect(bar);
    return;
  }
  const rgb_color high = HighColor();
  SetHighColor(fCursorShown ? tint(high, 0.4f) : LowColor());
  FillRect(bar);
  SetHighColor(high);
}

void HexDumpView::Pulse() {
  // No blinking while bytes are selected or the mouse is tracking. InvertCursor sets fNextToggle
  // anew, so a cursor just shown stays for a full interval.
  if (fStart != fEnd || system_time() < fNextToggle || fTracking) return;
  if (IsFocus())
    InvertCursor();
  else
    HideCursor();
}

void HexDumpView::Activate(bool active) {
  if (fStart != fEnd) {
    // A selection is repainted because its highlight turns into an outline, or back, with the
    // focus.
    DrawRange((int32)fStart, (int32)fEnd, true, false);
  } else if (!active) {
    HideCursor();
  } else if (IsFocus() && !fCursorShown) {
    ShowCursor();
  }
}

void HexDumpView::MakeFocus(bool focus) {
  // The base class goes first, since ShowCursor and the drawing code ask IsFocus() for the new
  // state.
  BView::MakeFocus(focus);
  if (Window() != nullptr && Window()->IsActive()) Activate(focus);
  if (focus && fStart == fEnd && !fCursorShown)
    ShowCursor();
  else if (!focus && fCursorShown)
    HideCursor();
}

void HexDumpView::WindowActivated(bool active) {
  if (IsFocus()) Activate(active);
}

void HexDumpView::FrameResized(float width, float height) {
  // Hidden for now; while the view has focus and nothing is selected, a later Pulse shows it
  // again.
  if (fCursorShown) HideCursor();
  BView::FrameResized(width, height);
}

// ---- selection ----

void HexDumpView::DataChanged() {
  const uint32 size = _Size();
  fStart = std::min(fStart, size);
  fEnd = std::min(fEnd, size);
  fAnchor = std::min(fAnchor, size);
  // A pending half byte needs an existing byte at the cursor to complete, so it is dropped when
  // the data now ends there.
  fHalfByte = fHalfByte && fStart < size;
  if (Window() != nullptr) Invalidate();
}

void HexDumpView::GetSelection(uint32* start, uint32* end) const {
  if (start != nullptr) *start = fStart;
  if (end != nullptr) *end = fEnd;
}

void HexDumpView::Select(uint32 a, uint32 b) {
  if (b < a) std::swap(a, b);
  a = std::min(a, _Size());
  b = std::min(b, _Size());
  if (a == fStart && b == fEnd) return;
  HideCursor();
  fHalfByte = false;
  const uint32 oldStart = fStart, oldEnd = fEnd;
  fStart = a;
  fEnd = b;
  // The anchor moves just when the selection is empty. For a range it stays, because shifted arrow
  // keys use it to tell the fixed end from the moving one.
  if (a == b) fAnchor = a;
  // Covers the old and the new selection, so that the old highlight is removed as well.
  DrawRange((int32)std::min(a, oldStart), (int32)std::max(b, oldEnd), true, false);
}

// Neither redraws nor moves the anchor; InsertHexDigit does both after calling this.
void HexDumpView::BumpSelectionBy(int32 delta, bool moveEnd, bool moveStart) {
  HideCursor();
  const int64 size = _Size();
  if (moveEnd)
    fEnd = (uint32)clamp64((int64)fEnd + delta, fStart, size);
  else if (moveStart)
    fStart = (uint32)clamp64((int64)fStart + delta, 0, fEnd);
  else
    fStart = fEnd = (uint32)clamp64((int64)fEnd + delta, 0, size);
}

void HexDumpView::MouseDown(BPoint where) {
  // The click that brings focus does nothing else, so it does not disturb the current selection.
  if (!IsFocus()) {
    MakeFocus(true);
    return;
  }
  fAnchor = PointToOffset(where, true);
  fTracking = true;
  // Asks for pointer events outside the view too, so that a button released there still ends the
  // tracking in MouseUp.
  SetMouseEventMask(B_POINTER_EVENTS, B_LOCK_WINDOW_FOCUS);
  _Track(where, true);
}

void HexDumpView::MouseMoved(BPoint where, uint32 transit, const BMessage* dragMessage) {
  switch (transit) {
    case B_INSIDE_VIEW:
      _Track(where, false);
      break;
    case B_EXITED_VIEW:
      _Track(where, false);
      if (dragMessage == nullptr && _WindowActive()) _SetPointer(B_HAND_CURSOR);
      break;
    case B_ENTERED_VIEW: {
      _SetPointer(dragMessage == nullptr && _WindowActive() ? B_I_BEAM_CURSOR : B_HAND_CURSOR);
      int32 buttons = 0;
      BMessage* current = Window() != nullptr ? Window()->CurrentMessage() : nullptr;
      if (current != nullptr) current->FindInt32("buttons", &buttons);
      // Coming back with no button down means the drag is over, so moving the pointer must not
      // extend the selection.
      if (buttons == 0) fTracking = false;
      _Track(where, false);
      break;
    }
    default:
      BView::MouseMoved(where, transit, dragMessage);
      break;
  }
}

void HexDumpView::MouseUp(BPoint where) {
  _Track(where, false);
  fTracking = false;
  if (Bounds().Contains(where) && _WindowActive()) _SetPointer(B_I_BEAM_CURSOR);
}

bool HexDumpView::_WindowActive() const { return Window() != nullptr && Window()->IsActive(); }

void HexDumpView::_SetPointer(const unsigned char* cursor) {
  if (be_app != nullptr) be_app->SetCursor(cursor);
}

void HexDumpView::_Track(BPoint where, bool chooseColumn) {
  if (!fTracking) return;
  const uint32 p = PointToOffset(where, true);
  const uint32 a = fAnchor, oldStart = fStart, oldEnd = fEnd;
  const bool hexColumn = InHexColumn(where, false);
  // The column is chosen on the press alone; a drag that strays into the other column keeps the
  // one it began in.
  if (chooseColumn && hexColumn != fHexActive) {
    HideCursor();
    fHexActive = hexColumn;
    fStart = fEnd = a;
  } else if (p < a && p != fStart) {
    HideCursor();
    fStart = p;
    if (fEnd != a) fEnd = a;
  } else if (p > a && p != fEnd) {
    HideCursor();
    fEnd = p;
    if (fStart != a) fStart = a;
  } else if (p == a && !(fStart == a && fEnd == a)) {
    HideCursor();
    fStart = fEnd = a;
  } else {
    // The selection already matches the pointer, so repeated moves within one position cause no
    // redraw.
    return;
  }
  fHalfByte = false;
  DrawRange((int32)std::min({fStart, oldStart, p}), (int32)std::max({fEnd, oldEnd, p}), true,
            false);
}

// ---- keys ----

void HexDumpView::KeyDown(const char* bytes, int32 numBytes) {
  if (numBytes != 1) return;
  const uint8 c = (uint8)bytes[0];
  int32 mods = 0;
  BMessage* current = Window() != nullptr ? Window()->CurrentMessage() : nullptr;
  if (current != nullptr && current->FindInt32("modifiers", &mods) != B_OK) mods = 0;
  const bool shift = (mods & B_SHIFT_KEY) != 0;
  switch (c) {
    case B_HOME:
    case B_END:
    case B_INSERT:
    case B_ENTER:
    case B_PAGE_UP:
    case B_PAGE_DOWN:
    case B_FUNCTION_KEY:
      return;
    case B_TAB:
    case B_ESCAPE:
      BView::KeyDown(bytes, numBytes);
      return;
    case B_BACKSPACE:
      // At offset 0 there is nothing before the cursor to select.
      if (fStart == fEnd && fStart > 0) Select(fStart - 1, fStart);
      Delete("delete");
      return;
    case B_DELETE:
      // At the end of the data Select clamps both ends to the size, the selection stays empty and
      // Delete returns without an edit.
      if (fStart == fEnd) Select(fStart, fStart + 1);
      Delete("delete");
      return;
    case B_LEFT_ARROW:
    case B_RIGHT_ARROW:
    case B_UP_ARROW:
    case B_DOWN_ARROW: {
      const bool back = c == B_LEFT_ARROW || c == B_UP_ARROW;
      const int64 step =
          (c == B_LEFT_ARROW || c == B_RIGHT_ARROW ? 1 : kBytesPerLine) * (back ? -1 : 1);
      // Without Shift, an arrow key first collapses a selection to its side in that direction and
      // does not move further.
      if (!shift && fStart != fEnd) {
        const uint32 at = back ? fStart : fEnd;
        Select(at, at);
        return;
      }
      const bool atStart = shift && fStart == fAnchor;
      const bool atEnd = shift && fEnd == fAnchor;
      // The end away from the anchor moves. With anchor 10 and 6 to 10 selected, Shift and Down
      // move 6 to 22, and Select orders the ends to 10 to 22, so a selection can flip over its
      // anchor.
      const uint32 moving = atEnd && !atStart ? fStart : fEnd;
      const uint32 q = (uint32)clamp64((int64)moving + step, 0, _Size());
      Select(atStart ? fStart : q, atEnd && !atStart ? fEnd : q);
      return;
    }
    default:
      break;
  }
  if (fHexActive) {
    const int32 value = hex_value(c);
    // Characters that are not hex digits give -1 and are ignored.
    if (value >= 0) InsertHexDigit((uint32)value, "typing");
  } else if (isprint(c)) {
    const char character = (char)c;
    Insert(&character, 1, "typing");
  }
}

// ---- edits ----

void HexDumpView::Insert(const char* data, uint32 length, const char* undoName) {
  HideCursor();
  fHalfByte = false;
  const uint32 oldStart = fStart;
  uint32 removed = 0;
  if (fStart != fEnd && fEnd <= _Size()) {
    // Replacing a selection is two editor calls, a delete and an insert, under the same undo name.
    // If the delete is refused, the selection stays and nothing is inserted.
    if (!fEditor->DeleteRange(fStart, fEnd, undoName, false)) {
      DrawRange((int32)fStart, (int32)fEnd, true, false);
      return;
    }
    removed = fEnd - fStart;
  }
  fEnd = fStart;
  if (length > 0 && fEditor->Insert(fStart, data, length, undoName, false))
    fStart = fEnd = fStart + length;
  fAnchor = fStart;
  // With as many bytes added as removed, the rest of the dump keeps its place and need not be
  // repainted; otherwise it shifts, and leftover lines must be cleared.
  if (length == removed)
    DrawRange((int32)oldStart, (int32)fEnd, true, false);
  else
    DrawRange((int32)oldStart, (int32)_Size(), true, true);
}

void HexDumpView::Delete(const char* undoName) {
  if (fStart == fEnd) return;
  HideCursor();
  fHalfByte = false;
  if (fEnd <= _Size()) fEditor->DeleteRange(fStart, fEnd, undoName, false);
  // The cursor lands where the deleted range began.
  fEnd = fAnchor = fStart = std::min(fStart, _Size());
  DrawRange((int32)fStart, (int32)_Size(), true, true);
}

void HexDumpView::InsertHexDigit(uint32 value, const char* undoName) {
  HideCursor();
  const uint32 oldStart = fStart, oldEnd = fEnd;
  if (fHalfByte) {
    fHalfByte = false;
    // The first digit left the low half at 0, so adding fills it: A stores A0, then 7 makes it A7.
    // The cursor moves on just when the editor accepted the change.
    if (fStart < _Size() &&
        fEditor->ModifyCharAt(fStart, (uint8)(_Data()[fStart] + value), undoName, false))
      BumpSelectionBy(1, false, false);
    fAnchor = fStart;
    DrawRange((int32)oldStart, (int32)fEnd, true, false);
    return;
  }
  uint32 removed = 0;
  if (fStart != fEnd && fEnd <= _Size()) {
    if (fEditor->DeleteRange(fStart, fEnd, undoName, false)) removed = fEnd - fStart;
  }
  if (removed > 0 || fStart == fEnd) {
    fEnd = fStart;
    const char byte = (char)(value * 16);
    // The first digit inserts a new byte and leaves the cursor on it. The half byte is pending
    // only if the insert succeeded, so a refused one does not make the next digit alter another
    // byte.
    fHalfByte = fEditor->Insert(fStart, &byte, 1, undoName, false);
  }
  fAnchor = fStart;
  // One byte replaced by one leaves the following bytes where they were.
  if (removed == 1)
    DrawRange((int32)oldStart, (int32)oldEnd, true, false);
  else
    DrawRange((int32)oldStart, (int32)_Size(), true, true);
}
