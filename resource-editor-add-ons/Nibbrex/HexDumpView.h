// HexDumpView: the bytes of HexDumpFullEditor's data copy as lines of 16
// bytes in three columns (offset, hexadecimal in groups of two bytes,
// characters), edited with keys and the mouse: a blinking cursor, a
// selection highlighted in the active column and outlined in the other,
// hex digits that build a byte from two halves, typed characters, and
// Backspace/Delete. Edits reach the host as undo steps "typing" and
// "delete" through the editor (HexDumpFullEditor.h).
//
// Selection offsets satisfy start <= end <= data size (equal: no
// selection, the cursor stands there). Hooks run on the window's thread
// with the window locked.
#pragma once

#include <Font.h>
#include <View.h>

#include <memory>
#include <string>

class HexDumpFullEditor;
class OffscreenBitmap;

class HexDumpView : public BView {
 public:
  HexDumpView(BRect frame, const char* name, HexDumpFullEditor* editor);
  ~HexDumpView() override;

  void AttachedToWindow() override;
  void Draw(BRect updateRect) override;
  void MouseDown(BPoint where) override;
  void MouseUp(BPoint where) override;
  void MouseMoved(BPoint where, uint32 transit, const BMessage* dragMessage) override;
  void WindowActivated(bool active) override;
  void KeyDown(const char* bytes, int32 numBytes) override;
  void Pulse() override;
  void FrameResized(float width, float height) override;
  void MakeFocus(bool focus = true) override;

  // The editor's copy changed: both ends clamped to the size, redrawn.
  void DataChanged();
  // Ends given in either order; both are held within the data.
  void Select(uint32 a, uint32 b);
  void GetSelection(uint32* start, uint32* end) const;
  // Moves the end, else the start, else collapses the selection at the end
  // moved by `delta`. A moved end stops at the start and a moved start at
  // the end, so the start never passes the end.
  void BumpSelectionBy(int32 delta, bool moveEnd, bool moveStart);
  bool HexColumnActive() const { return fHexActive; }
  bool HalfBytePending() const { return fHalfByte; }

  void Insert(const char* data, uint32 length, const char* undoName);
  void Delete(const char* undoName);
  void InsertHexDigit(uint32 value, const char* undoName);

  uint32 PointToOffset(BPoint point, bool nearest) const;
  BPoint OffsetToHexPoint(int32 offset) const;
  BPoint OffsetToAsciiPoint(int32 offset) const;
  bool InHexColumn(BPoint point, bool strict) const;
  bool InAsciiColumn(BPoint point, bool strict) const;
  float LineHeight() const;
  void GetContentSize(float& width, float& height) const;
  void GetPreferredSize(float& width, float& height) const;
  void UpdateSizes();
  rgb_color HighlightColor() const { return rgb_color{200, 200, 200, 255}; }

  void InvertCursor();
  void HideCursor();
  void ShowCursor();
  void DrawCursorAt(BPoint point, bool inactiveStyle);
  void Activate(bool active);

  void DrawRange(int32 from, int32 to, bool offscreen, bool clearBelow);

 private:
  uint32 _Size() const;
  const uint8* _Data() const;
  float _Baseline(int32 line) const;
  BRect _LineRect(int32 line) const;
  float _HexLeft() const { return fOffsetWidth + 23; }
  float _AsciiLeft() const { return _HexLeft() + fHexWidth + 20; }
  int32 _HexPosition(int32 index) const;  // character position of byte index of a line
  bool _Focused() const;
  void _Track(BPoint where, bool chooseColumn);
  // The pointer: the I-beam over the dump while the window is active and
  // nothing is dragged, the system's pointer otherwise.
  bool _WindowActive() const;
  void _SetPointer(const unsigned char* cursor);
  void _DrawLine(BView* into, int32 line);
  void _DrawOffsetValue(BView* into, int32 line);
  void _DrawHexRun(BView* into, int32 line);
  void _DrawAsciiRun(BView* into, int32 line);
  // Splits bytes [0, count) of the line at the selection ends and paints
  // each slice in its column, the middle one highlighted when asked.
  void _DrawSplitRun(BView* into, int32 line, int32 count, bool highlight, bool hex);
  void _DrawRun(BView* into, float x, float baseline, const std::string& text, bool highlight,
                bool endsWithGroupSpace);
  void _DrawHexOutlineSelection(BView* into, int32 line);
  void _DrawAsciiOutlineSelection(BView* into, int32 line);
  // The edges of the selection's outline that lie on a line of a column.
  void _DrawOutline(BView* into, int32 line, bool hex);
  bool _LineSpan(int32 line, bool hex, float* left, float* right) const;

  HexDumpFullEditor* fEditor;
  font_height fFontHeight = {0, 0, 0};
  float fCharWidth = 0, fOffsetWidth = 0, fHexWidth = 0, fAsciiWidth = 0;
  int32 fBytesPerGroup = 2;
  uint32 fStart = 0, fEnd = 0;
  uint32 fAnchor = 0;
  bool fTracking = false;
  bool fHexActive = true;
  bigtime_t fNextToggle = 0;
  bool fCursorShown = false;
  bool fHalfByte = false;
  std::unique_ptr<OffscreenBitmap> fOffscreen;
};
