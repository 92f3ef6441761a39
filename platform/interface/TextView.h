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
struct text_run_array;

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
  void Insert(int32 offset, const char* text, int32 length,
              const text_run_array* runs = nullptr);
  // The selection / the bytes from start to end.
  void Delete();
  void Delete(int32 start, int32 end);
  const char* Text() const;
  int32 TextLength() const;
  void GetText(int32 offset, int32 length, char* buffer) const;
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
  bool IsEditable() const;
  void MakeSelectable(bool selectable = true);
  bool IsSelectable() const;
  void SetWordWrap(bool wrap);
  bool DoesWordWrap() const;
  void SetMaxBytes(int32 max);
  int32 MaxBytes() const;
  void HideTyping(bool enabled);
  bool IsTypingHidden() const;
  void SetStylable(bool stylable);
  bool IsStylable() const;
  void SetAlignment(alignment flag);
  alignment Alignment() const;
  void AllowChar(uint32 c);
  void DisallowChar(uint32 c);
  void SetTextRect(BRect rect);
  BRect TextRect() const;

  // Lines and positions (view coordinates).
  int32 CountLines() const;
  int32 CurrentLine() const;
  void GoToLine(int32 line);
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
  virtual void InsertText(const char* text, int32 length, int32 offset,
                          const text_run_array* runs);
  virtual void DeleteText(int32 fromOffset, int32 toOffset);

 private:
  void _Layout();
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
};
