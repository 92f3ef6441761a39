// BTextView: a field of editable text in one font and colour: typing,
// selection, a caret, word wrap, scrolling, cut, copy and paste.
//
// Every change of the text - typing, Backspace and Delete, paste, cut,
// Clear, Insert, Delete and SetText - passes through the virtual
// InsertText and DeleteText, so a subclass sees (and may count) each edit.
// Offsets are byte offsets into the UTF-8 text; the caret and the
// selection move by whole characters. SetMaxBytes limits what typing,
// pasting and Insert may add (cut at a character boundary; SetText is not
// limited). HideTyping shows every character as '*' (a password field);
// Copy and Cut then copy nothing. AllowChar/DisallowChar filter typed
// bytes.
//
// Layout: the text is laid out in the text rectangle (view coordinates);
// with word wrap, lines break after the last space that fits its width
// (a word longer than the width breaks where it must); without, only at
// newlines. Lines are one font line high. Scroll bars that target the view
// get their range and proportion from the lines.
//
// Styles: a stylable view keeps runs of font and colour over its text
// (text_run_array); SetFontAndColor and SetRunArray change them, text
// inserted with runs takes those runs, other text the style before it.
// All lines are as high as the tallest font in use. A view that is not
// stylable shows its whole text in one font and colour (SetFontAndColor
// then applies to all of it). Run arrays travel flattened in a layout of
// our own (UnflattenRunArray below), e.g. inside installer packages.
//
// Keys: printable characters, Tab and Enter insert themselves; Backspace,
// Delete, the arrows (Shift extends), Home and End (of the line), Page Up
// and Down; Command+X, C, V and A cut, copy, paste and select all (as do the
// B_CUT, B_COPY, B_PASTE and B_SELECT_ALL messages). Clicks place the
// caret, Shift-clicks extend, a drag selects, a double click selects a word.
// The caret shows while the view is the focus and editable. Hooks run on
// the window's thread; every call needs the window locked once attached.
#pragma once

#include <View.h>

#include <string>
#include <vector>

class BClipboard;

// One run: the style of the text from `offset` up to the next run.
struct text_run {
  int32 offset;
  BFont font;
  rgb_color color;
};

// `count` runs in offset order (made by BTextView::AllocRunArray).
struct text_run_array {
  int32 count;
  text_run runs[1];
};

class BTextView : public BView {
 public:
  BTextView(BRect frame, const char* name, BRect textRect, uint32 resizingMode,
            uint32 flags = B_WILL_DRAW | B_NAVIGABLE);
  ~BTextView() override;

  void AttachedToWindow() override;
  void Draw(BRect updateRect) override;
  void MouseDown(BPoint where) override;
  void MouseMoved(BPoint where, uint32 transit, const BMessage* dragMessage) override;
  void MouseUp(BPoint where) override;
  void KeyDown(const char* bytes, int32 numBytes) override;
  void MakeFocus(bool focus = true) override;
  void FrameResized(float width, float height) override;
  void MessageReceived(BMessage* message) override;

  // Text.
  void SetText(const char* text, const text_run_array* runs = nullptr);
  void SetText(const char* text, int32 length, const text_run_array* runs = nullptr);
  void Insert(const char* text, const text_run_array* runs = nullptr);
  void Insert(const char* text, int32 length, const text_run_array* runs = nullptr);
  void Insert(int32 offset, const char* text, int32 length, const text_run_array* runs = nullptr);
  // The selection / the bytes from start to end.
  void Delete();
  void Delete(int32 start, int32 end);
  const char* Text() const;
  int32 TextLength() const;
  uchar ByteAt(int32 offset) const;

  // Selection.
  virtual void Select(int32 start, int32 end);
  void SelectAll();
  void GetSelection(int32* start, int32* end) const;

  // Editing commands.
  virtual void Cut(BClipboard* clipboard);
  virtual void Copy(BClipboard* clipboard);
  virtual void Paste(BClipboard* clipboard);
  void Clear();

  // Settings.
  void MakeEditable(bool editable = true);
  void MakeSelectable(bool selectable = true);
  void SetWordWrap(bool wrap);
  void SetMaxBytes(int32 max);
  int32 MaxBytes() const;
  void HideTyping(bool enabled);
  void SetStylable(bool stylable);
  void SetAlignment(alignment flag);
  alignment Alignment() const;
  void AllowChar(uint32 c);
  void DisallowChar(uint32 c);
  void SetTextRect(BRect rect);
  BRect TextRect() const;

  // Styles. The mask takes font attributes as BView::SetFont; a null font
  // or colour keeps that part. The first form styles the selection of a
  // stylable view, the whole text of one that is not.
  void SetFontAndColor(const BFont* font, uint32 mask = B_FONT_ALL,
                       const rgb_color* color = nullptr);
  void SetFontAndColor(int32 start, int32 end, const BFont* font, uint32 mask = B_FONT_ALL,
                       const rgb_color* color = nullptr);
  // The style at offset.
  void GetFontAndColor(int32 offset, BFont* font, rgb_color* color = nullptr) const;
  // The runs' offsets count from `start`; runs past `end` are ignored.
  void SetRunArray(int32 start, int32 end, const text_run_array* runs);
  // The runs of start..end, offsets from start; the caller frees it with
  // FreeRunArray. `length` gets the flattened size when not null.
  text_run_array* RunArray(int32 start, int32 end, int32* length = nullptr) const;

  // Run arrays. AllocRunArray gives `count` runs (offset 0, the plain
  // font, black) or null (count < 1 or no memory); FreeRunArray frees it.
  static text_run_array* AllocRunArray(int32 count, int32* outSize = nullptr);
  static void FreeRunArray(text_run_array* array);
  // Flattened form, all numbers big-endian:
  //   "SRUN" (4 bytes), uint32 count (1 to 65536), then per run:
  //   int32 offset (0 or more, never less than the run before),
  //   float32 size (IEEE bits, 1 to 1000), uint16 face bits,
  //   uint8 red, green, blue, alpha,
  //   uint8 family length, the family's bytes (no NUL),
  //   uint8 style length, the style's bytes (no NUL).
  // Nothing may follow the last run. A family that is not installed keeps
  // the plain font's family (with the face bits). FlattenRunArray gives a
  // malloc'd block (free() it) and its size; UnflattenRunArray gives a new
  // array, or null for data that does not follow the layout exactly
  // (truncated, extra bytes, bad count, offset, size or lengths).
  static void* FlattenRunArray(const text_run_array* array, int32* size = nullptr);
  static text_run_array* UnflattenRunArray(const void* data, int32* size = nullptr);

  // Lines and positions (view coordinates).
  int32 CountLines() const;
  int32 LineAt(int32 offset) const;
  int32 LineAt(BPoint point) const;
  float LineWidth(int32 line = 0) const;
  float LineHeight(int32 line = 0) const;
  float TextHeight(int32 startLine, int32 endLine) const;
  // The top left of the character at offset, and the line's height.
  BPoint PointAt(int32 offset, float* height = nullptr) const;
  int32 OffsetAt(BPoint point) const;
  int32 OffsetAt(int32 line) const;
  void ScrollToOffset(int32 offset);
  void ScrollToSelection();

 protected:
  // Every insertion and deletion comes here; the defaults change the text,
  // lay it out again and redraw.
  virtual void InsertText(const char* text, int32 length, int32 offset, const text_run_array* runs);
  virtual void DeleteText(int32 fromOffset, int32 toOffset);

 private:
  // The table of keys and their work (TextView.cpp).
  struct Key;
  struct Style {
    BFont font;
    rgb_color color;
    float ascent;  // ceiled
    bool operator==(const Style& other) const;
  };
  struct Run {
    int32 offset;
    int32 style;  // index into fStyles
  };

  void _Layout();
  void _UpdateMetrics();
  BFont _FontOf(int32 style) const;
  void _DrawRuns(int32 from, int32 to, BPoint pen);
  int32 _StyleAt(int32 offset) const;  // index into fStyles
  int32 _AddStyle(const BFont& font, rgb_color color);
  void _ApplyStyle(int32 start, int32 end, const BFont* font, uint32 mask, const rgb_color* color);
  void _SetStyle(int32 start, int32 end, int32 style);
  void _NormalizeRuns();
  void _UpdateScrollBars();
  std::string _Shown(int32 from, int32 to) const;  // '*' per character when hidden
  float _Width(int32 from, int32 to) const;
  float _LineLeft(int32 line) const;
  int32 _LineEnd(int32 line) const;  // without the line's newline
  int32 _Previous(int32 offset) const;
  int32 _Next(int32 offset) const;
  void _Replace(const char* text, int32 length);  // the selection, within MaxBytes
  void _MoveCaret(int32 offset, bool extend);
  void _InvalidateSelection();
  BClipboard* _Clipboard() const;

  std::string fText;
  std::vector<int32> fLines;  // the first offset of every line
  BRect fTextRect;
  int32 fSelStart = 0, fSelEnd = 0;
  int32 fAnchor = 0;  // the fixed end while extending
  float fLineHeight = 0, fAscent = 0;
  int32 fMaxBytes = INT32_MAX;
  bool fEditable = true;
  bool fSelectable = true;
  bool fWrap = true;
  bool fHidden = false;
  bool fStylable = false;
  bool fSelecting = false;
  alignment fAlign = B_ALIGN_LEFT;
  std::vector<uint32> fDisallowed;
  // Styles in use (index 0 the view's own, kept in step with its font) and
  // the runs over the text, first at offset 0, no two neighbours alike.
  std::vector<Style> fStyles;
  std::vector<Run> fRuns;
};
