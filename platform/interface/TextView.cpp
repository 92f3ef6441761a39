// BTextView: single-style editable text, laid out in lines, with a caret,
// a selection and the clipboard.
#include <TextView.h>

#include <AppDefs.h>
#include <Clipboard.h>
#include <Message.h>
#include <ScrollBar.h>
#include <TypeConstants.h>
#include <Window.h>

#include <math.h>
#include <string.h>

#include <algorithm>

namespace {

bool continuation(char c) { return ((uint8)c & 0xc0) == 0x80; }

// The modifiers of the input message being handled, else the live ones.
int32 event_modifiers(BWindow* window) {
  int32 mods = (int32)modifiers();
  BMessage* current = window != nullptr ? window->CurrentMessage() : nullptr;
  if (current != nullptr) current->FindInt32("modifiers", &mods);
  return mods;
}

bool word_char(char c) { return isalnum((uint8)c) || continuation(c) || ((uint8)c & 0x80); }

}  // namespace

BTextView::BTextView(BRect frame, const char* name, BRect textRect, uint32 resizingMode,
                     uint32 flags)
    : BView(frame, name, resizingMode, flags | B_FRAME_EVENTS), fTextRect(textRect) {
  SetViewColor(ui_color(B_DOCUMENT_BACKGROUND_COLOR));
  SetLowColor(ui_color(B_DOCUMENT_BACKGROUND_COLOR));
  fLines.push_back(0);
  font_height height;
  GetFontHeight(&height);
  fAscent = ceilf(height.ascent);
  fLineHeight = ceilf(height.ascent + height.descent + height.leading);
}

BTextView::~BTextView() = default;

void BTextView::AttachedToWindow() {
  font_height height;
  GetFontHeight(&height);
  fAscent = ceilf(height.ascent);
  fLineHeight = ceilf(height.ascent + height.descent + height.leading);
  _Layout();
}

// ---- layout ----

std::string BTextView::_Shown(int32 from, int32 to) const {
  if (!fHidden) return fText.substr(from, to - from);
  std::string stars;
  for (int32 i = from; i < to; i++)
    if (!continuation(fText[i])) stars += '*';
  return stars;
}

float BTextView::_Width(int32 from, int32 to) const {
  if (to <= from) return 0;
  const std::string shown = _Shown(from, to);
  std::string expanded;
  for (char c : shown) {
    if (c == '\t')
      expanded += "    ";
    else
      expanded += c;
  }
  return StringWidth(expanded.c_str(), (int32)expanded.size());
}

void BTextView::_Layout() {
  fLines.assign(1, 0);
  const float width = fTextRect.Width() + 1;
  const int32 length = (int32)fText.size();
  int32 lineStart = 0;
  int32 lastBreak = -1;   // the offset after the last space of this line
  float lineWidth = 0;    // of lineStart .. i, measured a character at a time
  for (int32 i = 0; i < length;) {
    const char c = fText[i];
    const int32 next = _Next(i);
    if (c == '\n') {
      lineStart = next;
      lastBreak = -1;
      lineWidth = 0;
      fLines.push_back(lineStart);
      i = next;
      continue;
    }
    if (fWrap) {
      lineWidth += _Width(i, next);
      if (lineWidth > width && i > lineStart) {
        // Break after the last space, or before this character.
        lineStart = lastBreak > lineStart ? lastBreak : i;
        lastBreak = -1;
        fLines.push_back(lineStart);
        lineWidth = _Width(lineStart, next);
      }
      if (c == ' ') lastBreak = next;
    }
    i = next;
  }
  _UpdateScrollBars();
  Invalidate();
}

// Scroll bars that target the view span the text's lines and its widest
// line beyond the view.
void BTextView::_UpdateScrollBars() {
  const BRect bounds = Bounds();
  BScrollBar* vertical = ScrollBar(B_VERTICAL);
  if (vertical != nullptr) {
    const float total = fTextRect.top + CountLines() * fLineHeight;
    const float visible = bounds.Height() + 1;
    vertical->SetRange(0, total > visible ? total - visible : 0);
    vertical->SetProportion(total > 0 ? std::min(1.0f, visible / total) : 1);
    vertical->SetSteps(fLineHeight, visible > fLineHeight ? visible - fLineHeight : fLineHeight);
  }
  BScrollBar* horizontal = ScrollBar(B_HORIZONTAL);
  if (horizontal != nullptr) {
    float widest = 0;
    for (int32 line = 0; line < CountLines(); line++) widest = std::max(widest, LineWidth(line));
    const float total = fTextRect.left + widest + 1;
    const float visible = bounds.Width() + 1;
    horizontal->SetRange(0, total > visible ? total - visible : 0);
    horizontal->SetProportion(total > 0 ? std::min(1.0f, visible / total) : 1);
  }
}

int32 BTextView::_LineEnd(int32 line) const {
  if (line + 1 >= (int32)fLines.size()) return (int32)fText.size();
  const int32 next = fLines[line + 1];
  return next > 0 && fText[next - 1] == '\n' ? next - 1 : next;
}

float BTextView::_LineLeft(int32 line) const {
  if (fAlign == B_ALIGN_LEFT) return fTextRect.left;
  const float width = LineWidth(line);
  const float room = fTextRect.Width() + 1 - width;
  return fTextRect.left + (fAlign == B_ALIGN_RIGHT ? room : floorf(room / 2));
}

int32 BTextView::_Previous(int32 offset) const {
  if (offset <= 0) return 0;
  offset--;
  while (offset > 0 && continuation(fText[offset])) offset--;
  return offset;
}

int32 BTextView::_Next(int32 offset) const {
  const int32 length = (int32)fText.size();
  if (offset >= length) return length;
  offset++;
  while (offset < length && continuation(fText[offset])) offset++;
  return offset;
}

int32 BTextView::CountLines() const { return (int32)fLines.size(); }

int32 BTextView::LineAt(int32 offset) const {
  offset = std::max<int32>(0, std::min<int32>(offset, TextLength()));
  auto after = std::upper_bound(fLines.begin(), fLines.end(), offset);
  return (int32)(after - fLines.begin()) - 1;
}

int32 BTextView::LineAt(BPoint point) const {
  const int32 line = (int32)floorf((point.y - fTextRect.top) / fLineHeight);
  return std::max<int32>(0, std::min<int32>(line, CountLines() - 1));
}

int32 BTextView::CurrentLine() const { return LineAt(fSelStart); }

void BTextView::GoToLine(int32 line) {
  line = std::max<int32>(0, std::min<int32>(line, CountLines() - 1));
  Select(fLines[line], fLines[line]);
}

float BTextView::LineWidth(int32 line) const {
  if (line < 0 || line >= CountLines()) return 0;
  return _Width(fLines[line], _LineEnd(line));
}

float BTextView::LineHeight(int32) const { return fLineHeight; }

float BTextView::TextHeight(int32 startLine, int32 endLine) const {
  startLine = std::max<int32>(0, startLine);
  endLine = std::min<int32>(endLine, CountLines() - 1);
  return endLine >= startLine ? (endLine - startLine + 1) * fLineHeight : 0;
}

BPoint BTextView::PointAt(int32 offset, float* height) const {
  offset = std::max<int32>(0, std::min<int32>(offset, TextLength()));
  const int32 line = LineAt(offset);
  if (height != nullptr) *height = fLineHeight;
  return BPoint(_LineLeft(line) + _Width(fLines[line], offset), fTextRect.top + line * fLineHeight);
}

int32 BTextView::OffsetAt(BPoint point) const {
  const int32 line = LineAt(point);
  const int32 end = _LineEnd(line);
  const float left = _LineLeft(line);
  int32 offset = fLines[line];
  while (offset < end) {
    const int32 next = _Next(offset);
    // Past the middle of a character: the caret goes after it.
    const float middle = left + (_Width(fLines[line], offset) + _Width(fLines[line], next)) / 2;
    if (point.x < middle) break;
    offset = next;
  }
  return offset;
}

int32 BTextView::OffsetAt(int32 line) const {
  if (line < 0) return 0;
  if (line >= CountLines()) return TextLength();
  return fLines[line];
}

// ---- drawing ----

void BTextView::Draw(BRect updateRect) {
  const int32 first = std::max<int32>(0, LineAt(BPoint(0, updateRect.top)));
  const int32 last = LineAt(BPoint(0, updateRect.bottom));
  const rgb_color high = HighColor();
  for (int32 line = first; line <= last && line < CountLines(); line++) {
    const int32 start = fLines[line], end = _LineEnd(line);
    const float top = fTextRect.top + line * fLineHeight;
    const float left = _LineLeft(line);
    // The selection's part of this line (to the rect's edge when it takes
    // the newline).
    const int32 from = std::max(start, fSelStart), to = std::min(end, fSelEnd);
    if (fSelStart != fSelEnd && (from < to || (fSelEnd > end && fSelStart <= end))) {
      const float x0 = left + _Width(start, from);
      float x1 = left + _Width(start, to) - 1;
      if (fSelEnd > end && line + 1 < CountLines()) x1 = fTextRect.right;
      SetHighColor(184, 184, 184);
      if (x1 >= x0) FillRect(BRect(x0, top, x1, top + fLineHeight - 1));
    }
    const std::string shown = _Shown(start, end);
    std::string expanded;
    for (char c : shown) expanded += c == '\t' ? std::string("    ") : std::string(1, c);
    SetHighColor(ui_color(B_DOCUMENT_TEXT_COLOR));
    const drawing_mode mode = DrawingMode();
    SetDrawingMode(B_OP_OVER);
    DrawString(expanded.c_str(), (int32)expanded.size(), BPoint(left, top + fAscent));
    SetDrawingMode(mode);
  }
  if (IsFocus() && fEditable && fSelStart == fSelEnd) {
    const BPoint caret = PointAt(fSelStart);
    SetHighColor(0, 0, 0);
    StrokeLine(caret, BPoint(caret.x, caret.y + fLineHeight - 1));
  }
  SetHighColor(high);
}

void BTextView::_InvalidateSelection() {
  if (Window() == nullptr) return;
  const int32 first = LineAt(fSelStart), last = LineAt(fSelEnd);
  const BRect bounds = Bounds();
  Invalidate(BRect(bounds.left, fTextRect.top + first * fLineHeight, bounds.right,
                   fTextRect.top + (last + 1) * fLineHeight));
}

void BTextView::FrameResized(float, float) {
  if (fWrap)
    _Layout();
  else
    _UpdateScrollBars();
}

// ---- text ----

void BTextView::InsertText(const char* text, int32 length, int32 offset, const text_run_array*) {
  offset = std::max<int32>(0, std::min<int32>(offset, TextLength()));
  fText.insert((size_t)offset, text, (size_t)length);
  if (fSelStart >= offset) fSelStart += length;
  if (fSelEnd >= offset) fSelEnd += length;
  if (fAnchor >= offset) fAnchor += length;
  _Layout();
}

void BTextView::DeleteText(int32 fromOffset, int32 toOffset) {
  fromOffset = std::max<int32>(0, fromOffset);
  toOffset = std::min<int32>(toOffset, TextLength());
  if (fromOffset >= toOffset) return;
  fText.erase((size_t)fromOffset, (size_t)(toOffset - fromOffset));
  auto shift = [&](int32 value) {
    if (value >= toOffset) return value - (toOffset - fromOffset);
    return value > fromOffset ? fromOffset : value;
  };
  fSelStart = shift(fSelStart);
  fSelEnd = shift(fSelEnd);
  fAnchor = shift(fAnchor);
  _Layout();
}

void BTextView::SetText(const char* text, const text_run_array* runs) {
  SetText(text, text != nullptr ? (int32)strlen(text) : 0, runs);
}

void BTextView::SetText(const char* text, int32 length, const text_run_array* runs) {
  if (TextLength() > 0) DeleteText(0, TextLength());
  if (text != nullptr && length > 0) InsertText(text, length, 0, runs);
  fSelStart = fSelEnd = fAnchor = 0;
  Invalidate();
}

void BTextView::Insert(const char* text, const text_run_array* runs) {
  Insert(text, text != nullptr ? (int32)strlen(text) : 0, runs);
}

void BTextView::Insert(const char* text, int32 length, const text_run_array* runs) {
  Insert(fSelStart, text, length, runs);
}

void BTextView::Insert(int32 offset, const char* text, int32 length, const text_run_array* runs) {
  if (text == nullptr || length <= 0) return;
  int32 room = fMaxBytes - TextLength();
  if (room <= 0) return;
  if (length > room) {
    while (room > 0 && continuation(text[room])) room--;
    length = room;
  }
  if (length > 0) InsertText(text, length, offset, runs);
}

void BTextView::Delete() { Delete(fSelStart, fSelEnd); }

void BTextView::Delete(int32 start, int32 end) { DeleteText(start, end); }

const char* BTextView::Text() const { return fText.c_str(); }

int32 BTextView::TextLength() const { return (int32)fText.size(); }

void BTextView::GetText(int32 offset, int32 length, char* buffer) const {
  if (buffer == nullptr) return;
  offset = std::max<int32>(0, std::min<int32>(offset, TextLength()));
  length = std::max<int32>(0, std::min<int32>(length, TextLength() - offset));
  memcpy(buffer, fText.data() + offset, (size_t)length);
  buffer[length] = '\0';
}

uchar BTextView::ByteAt(int32 offset) const {
  return offset >= 0 && offset < TextLength() ? (uchar)fText[offset] : 0;
}

// ---- selection ----

void BTextView::Select(int32 start, int32 end) {
  start = std::max<int32>(0, std::min<int32>(start, TextLength()));
  end = std::max<int32>(start, std::min<int32>(end, TextLength()));
  _InvalidateSelection();
  fSelStart = start;
  fSelEnd = end;
  fAnchor = start;
  _InvalidateSelection();
}

void BTextView::SelectAll() { Select(0, TextLength()); }

void BTextView::GetSelection(int32* start, int32* end) const {
  if (start != nullptr) *start = fSelStart;
  if (end != nullptr) *end = fSelEnd;
}

// Moves the caret to `offset`, or the free end of the selection when
// extending.
void BTextView::_MoveCaret(int32 offset, bool extend) {
  offset = std::max<int32>(0, std::min<int32>(offset, TextLength()));
  _InvalidateSelection();
  if (extend) {
    fSelStart = std::min(fAnchor, offset);
    fSelEnd = std::max(fAnchor, offset);
  } else {
    fSelStart = fSelEnd = fAnchor = offset;
  }
  _InvalidateSelection();
  ScrollToOffset(offset);
}

// ---- clipboard ----

// The application's clipboard; without an application, one on the same
// "system" store, made once (thread-safe) and kept for the process.
BClipboard* BTextView::_Clipboard() const {
  if (be_clipboard != nullptr) return be_clipboard;
  static BClipboard* own = new BClipboard("system");
  return own;
}

void BTextView::Copy(BClipboard* clipboard) {
  if (fHidden || fSelStart == fSelEnd || clipboard == nullptr || !clipboard->Lock()) return;
  clipboard->Clear();
  BMessage* data = clipboard->Data();
  if (data != nullptr) {
    data->AddData("text/plain", B_MIME_TYPE, fText.data() + fSelStart, fSelEnd - fSelStart);
    clipboard->Commit();
  }
  clipboard->Unlock();
}

void BTextView::Cut(BClipboard* clipboard) {
  if (!fEditable) return;
  Copy(clipboard);
  Delete();
}

void BTextView::Paste(BClipboard* clipboard) {
  if (!fEditable || clipboard == nullptr || !clipboard->Lock()) return;
  const void* text = nullptr;
  ssize_t length = 0;
  BMessage* data = clipboard->Data();
  std::string copy;
  if (data != nullptr && data->FindData("text/plain", B_MIME_TYPE, &text, &length) == B_OK)
    copy.assign((const char*)text, (size_t)length);
  clipboard->Unlock();
  if (!copy.empty()) _Replace(copy.data(), (int32)copy.size());
}

void BTextView::Clear() {
  if (fEditable) Delete();
}

// The selection replaced by `text` (what MaxBytes lets in); the caret
// after it.
void BTextView::_Replace(const char* text, int32 length) {
  if (fSelStart != fSelEnd) DeleteText(fSelStart, fSelEnd);
  const int32 at = fSelStart;
  const int32 before = TextLength();
  Insert(at, text, length);
  _MoveCaret(at + TextLength() - before, false);
}

// ---- input ----

void BTextView::KeyDown(const char* bytes, int32 numBytes) {
  if (numBytes <= 0) return;
  const int32 mods = event_modifiers(Window());
  const bool shift = (mods & B_SHIFT_KEY) != 0;
  if ((mods & B_COMMAND_KEY) && numBytes == 1) {
    switch (bytes[0] | 0x20) {
      case 'x':
        Cut(_Clipboard());
        return;
      case 'c':
        Copy(_Clipboard());
        return;
      case 'v':
        Paste(_Clipboard());
        return;
      case 'a':
        SelectAll();
        return;
      default:
        break;
    }
  }
  const uint8 c = (uint8)bytes[0];
  const int32 caret = fSelEnd == fAnchor ? fSelStart : fSelEnd;  // the free end
  switch (c) {
    case B_LEFT_ARROW:
      if (!shift && fSelStart != fSelEnd)
        _MoveCaret(fSelStart, false);
      else
        _MoveCaret(_Previous(caret), shift);
      return;
    case B_RIGHT_ARROW:
      if (!shift && fSelStart != fSelEnd)
        _MoveCaret(fSelEnd, false);
      else
        _MoveCaret(_Next(caret), shift);
      return;
    case B_UP_ARROW:
    case B_DOWN_ARROW: {
      const BPoint point = PointAt(caret);
      const float dy = c == B_UP_ARROW ? -fLineHeight : fLineHeight;
      const int32 line = LineAt(caret) + (c == B_UP_ARROW ? -1 : 1);
      if (line < 0)
        _MoveCaret(0, shift);
      else if (line >= CountLines())
        _MoveCaret(TextLength(), shift);
      else
        _MoveCaret(OffsetAt(BPoint(point.x, point.y + dy + fLineHeight / 2)), shift);
      return;
    }
    case B_HOME:
      _MoveCaret(fLines[LineAt(caret)], shift);
      return;
    case B_END:
      _MoveCaret(_LineEnd(LineAt(caret)), shift);
      return;
    case B_PAGE_UP:
    case B_PAGE_DOWN: {
      const BPoint point = PointAt(caret);
      const float page = Bounds().Height() + 1;
      _MoveCaret(OffsetAt(BPoint(point.x, point.y + (c == B_PAGE_UP ? -page : page))), shift);
      return;
    }
    case B_ESCAPE:
    case B_FUNCTION_KEY:
    case B_INSERT:
      BView::KeyDown(bytes, numBytes);
      return;
    default:
      break;
  }
  if (!fEditable) {
    BView::KeyDown(bytes, numBytes);
    return;
  }
  if (c == B_BACKSPACE) {
    if (fSelStart != fSelEnd)
      Delete();
    else if (fSelStart > 0)
      DeleteText(_Previous(fSelStart), fSelStart);
    ScrollToOffset(fSelStart);
    return;
  }
  if (c == B_DELETE) {
    if (fSelStart != fSelEnd)
      Delete();
    else
      DeleteText(fSelStart, _Next(fSelStart));
    ScrollToOffset(fSelStart);
    return;
  }
  if (c < B_SPACE && c != B_TAB && c != B_ENTER) {
    BView::KeyDown(bytes, numBytes);
    return;
  }
  if (std::find(fDisallowed.begin(), fDisallowed.end(), (uint32)c) != fDisallowed.end()) return;
  _Replace(bytes, numBytes);
}

void BTextView::MouseDown(BPoint where) {
  if (Flags() & B_NAVIGABLE) MakeFocus(true);
  if (!fSelectable) return;
  int32 clicks = 1;
  BMessage* current = Window() != nullptr ? Window()->CurrentMessage() : nullptr;
  if (current != nullptr) current->FindInt32("clicks", &clicks);
  const int32 offset = OffsetAt(where);
  if (clicks == 2) {
    int32 start = offset, end = offset;
    while (start > 0 && word_char(fText[start - 1])) start--;
    while (end < TextLength() && word_char(fText[end])) end++;
    Select(start, end);
    return;
  }
  _MoveCaret(offset, (event_modifiers(Window()) & B_SHIFT_KEY) != 0);
  fSelecting = true;
  SetMouseEventMask(B_POINTER_EVENTS, B_LOCK_WINDOW_FOCUS);
}

void BTextView::MouseMoved(BPoint where, uint32, const BMessage*) {
  if (fSelecting) _MoveCaret(OffsetAt(where), true);
}

void BTextView::MouseUp(BPoint) { fSelecting = false; }

void BTextView::MakeFocus(bool focus) {
  BView::MakeFocus(focus);
  _InvalidateSelection();
}

void BTextView::MessageReceived(BMessage* message) {
  switch (message->what) {
    case B_CUT:
      Cut(_Clipboard());
      break;
    case B_COPY:
      Copy(_Clipboard());
      break;
    case B_PASTE:
      Paste(_Clipboard());
      break;
    case B_SELECT_ALL:
      SelectAll();
      break;
    default:
      BView::MessageReceived(message);
      break;
  }
}

// ---- scrolling ----

void BTextView::ScrollToOffset(int32 offset) {
  if (Window() == nullptr) return;
  const BPoint point = PointAt(offset);
  const BRect bounds = Bounds();
  BPoint origin = bounds.LeftTop();
  if (point.y < bounds.top)
    origin.y = point.y;
  else if (point.y + fLineHeight - 1 > bounds.bottom)
    origin.y = point.y + fLineHeight - 1 - bounds.Height();
  if (point.x < bounds.left)
    origin.x = std::max(0.0f, point.x - 10);
  else if (point.x > bounds.right)
    origin.x = point.x - bounds.Width() + 10;
  if (origin != bounds.LeftTop()) ScrollTo(origin);
}

void BTextView::ScrollToSelection() { ScrollToOffset(fSelStart); }

// ---- settings ----

void BTextView::MakeEditable(bool editable) {
  fEditable = editable;
  Invalidate();
}

bool BTextView::IsEditable() const { return fEditable; }

void BTextView::MakeSelectable(bool selectable) {
  fSelectable = selectable;
  if (!selectable) Select(fSelStart, fSelStart);
}

bool BTextView::IsSelectable() const { return fSelectable; }

void BTextView::SetWordWrap(bool wrap) {
  if (wrap == fWrap) return;
  fWrap = wrap;
  _Layout();
}

bool BTextView::DoesWordWrap() const { return fWrap; }

void BTextView::SetMaxBytes(int32 max) { fMaxBytes = max < 0 ? 0 : max; }

int32 BTextView::MaxBytes() const { return fMaxBytes; }

void BTextView::HideTyping(bool enabled) {
  if (enabled == fHidden) return;
  fHidden = enabled;
  _Layout();
}

bool BTextView::IsTypingHidden() const { return fHidden; }

void BTextView::SetStylable(bool stylable) { fStylable = stylable; }

bool BTextView::IsStylable() const { return fStylable; }

void BTextView::SetAlignment(alignment flag) {
  fAlign = flag;
  Invalidate();
}

alignment BTextView::Alignment() const { return fAlign; }

void BTextView::AllowChar(uint32 c) {
  fDisallowed.erase(std::remove(fDisallowed.begin(), fDisallowed.end(), c), fDisallowed.end());
}

void BTextView::DisallowChar(uint32 c) {
  if (std::find(fDisallowed.begin(), fDisallowed.end(), c) == fDisallowed.end())
    fDisallowed.push_back(c);
}

void BTextView::SetTextRect(BRect rect) {
  fTextRect = rect;
  _Layout();
}

BRect BTextView::TextRect() const { return fTextRect; }
