// BTextView: editable text in runs of font and colour, laid out in lines,
// with a caret, a selection and the clipboard; flattened run arrays.
#include <TextView.h>

#include <AppDefs.h>
#include <Clipboard.h>
#include <Message.h>
#include <ScrollBar.h>
#include <TypeConstants.h>
#include <Utf8.h>
#include <Window.h>

#include <math.h>
#include <stdlib.h>
#include <string.h>

#include <algorithm>
#include <array>
#include <new>

namespace {

// UTF-8 bytes after the first of a character have the form 10xxxxxx. In "é" (C3 A9) the test holds
// for A9 and not for C3, so offsets can be stepped by whole characters.
bool continuation(char c) { return ((uint8)c & 0xc0) == 0x80; }

// The modifiers of the input message being handled, else the live ones.
int32 event_modifiers(BWindow* window) {
  int32 mods = (int32)modifiers();
  BMessage* current = window != nullptr ? window->CurrentMessage() : nullptr;
  // A queued key or click may be handled after the modifier keys have changed, so the state stored
  // in the message takes the place of the live one.
  if (current != nullptr) current->FindInt32("modifiers", &mods);
  return mods;
}

// Bytes from 0x80 up count as word characters, which keeps a double click from splitting a
// multi-byte character. The uint8 cast matters because isalnum is undefined for negative values.
bool word_char(char c) { return isalnum((uint8)c) || continuation(c) || ((uint8)c & 0x80); }

// The attributes of `from` that `mask` names, onto `to`.
void apply_font(BFont* to, const BFont& from, uint32 mask) {
  // Attributes whose bit is missing from the mask keep the value that `to` already has. Family and
  // style share one bit and are carried over by name.
  if (mask & B_FONT_FAMILY_AND_STYLE) {
    font_family family;
    font_style style;
    from.GetFamilyAndStyle(&family, &style);
    to->SetFamilyAndStyle(family, style);
  }
  if (mask & B_FONT_SIZE) to->SetSize(from.Size());
  if (mask & B_FONT_SHEAR) to->SetShear(from.Shear());
  if (mask & B_FONT_ROTATION) to->SetRotation(from.Rotation());
  if (mask & B_FONT_SPACING) to->SetSpacing(from.Spacing());
  if (mask & B_FONT_ENCODING) to->SetEncoding(from.Encoding());
  if (mask & B_FONT_FACE) to->SetFace(from.Face());
  if (mask & B_FONT_FLAGS) to->SetFlags(from.Flags());
}

// The tab-expanded form that is measured and drawn.
std::string expand_tabs(const std::string& text) {
  std::string expanded;
  expanded.reserve(text.size());
  for (char c : text) {
    // A tab becomes four spaces wherever it stands; there are no tab stops. The result can be
    // longer than the source, so its positions must not be used as text offsets.
    if (c == '\t')
      expanded += "    ";
    else
      expanded += c;
  }
  return expanded;
}

constexpr uint32 kRunMagic = 'SRUN';
// The same limit holds for allocating, flattening and unflattening, so an array that AllocRunArray
// can make is also one that fits the flat form.
constexpr uint32 kMaxRuns = 65536;
// Offset, size, face and colour take 14 bytes, and the two name length bytes bring a run to at
// least 16.
constexpr size_t kRunFixedBytes = 4 + 4 + 2 + 4 + 1 + 1;  // without the names

// Assembling the value byte by byte gives the same result on any host byte order and needs no
// alignment of `p`.
uint32 get_be32(const uint8* p) {
  return (uint32)p[0] << 24 | (uint32)p[1] << 16 | (uint32)p[2] << 8 | p[3];
}

void put_be32(std::string* out, uint32 value) {
  const char bytes[4] = {(char)(value >> 24), (char)(value >> 16), (char)(value >> 8), (char)value};
  out->append(bytes, 4);
}

}  // namespace

// The ascent is left out because it is derived from the font. _AddStyle relies on that: it
// compares a candidate whose ascent is still 0 with stored styles whose ascent is filled in.
bool BTextView::Style::operator==(const Style& other) const {
  return font == other.font && color.red == other.color.red && color.green == other.color.green &&
         color.blue == other.color.blue && color.alpha == other.color.alpha;
}

BTextView::BTextView(BRect frame, const char* name, BRect textRect, uint32 resizingMode,
                     uint32 flags)
    : BView(frame, name, resizingMode, flags | B_FRAME_EVENTS), fTextRect(textRect) {
  // The order below matters: the line table gets its first entry, the first _AddStyle call yields
  // index 0, the run at offset 0 refers to that index, and only then can _UpdateMetrics walk the
  // runs.
  SetViewColor(ui_color(B_DOCUMENT_BACKGROUND_COLOR));
  SetLowColor(ui_color(B_DOCUMENT_BACKGROUND_COLOR));
  fLines.push_back(0);
  BFont font;
  GetFont(&font);
  _AddStyle(font, ui_color(B_DOCUMENT_TEXT_COLOR));
  fRuns.push_back(Run{0, 0});
  _UpdateMetrics();
}

BTextView::~BTextView() = default;

void BTextView::AttachedToWindow() {
  // Style 0 is measured with the view's current font, so line breaks computed before attachment
  // are worked out again here.
  _UpdateMetrics();
  _Layout();
}

// ---- styles ----

int32 BTextView::_AddStyle(const BFont& font, rgb_color color) {
  // Equal styles share one index, and styles are only appended, so indices stored in runs stay
  // valid. The search starts at 1 because style 0 follows the view's font: an explicitly set font
  // gets its own entry even if it looks the same at the moment.
  Style style{font, color, 0};
  for (size_t i = 1; i < fStyles.size(); i++)
    if (fStyles[i] == style) return (int32)i;
  font_height height;
  font.GetHeight(&height);
  style.ascent = ceilf(height.ascent);
  fStyles.push_back(style);
  return (int32)fStyles.size() - 1;
}

int32 BTextView::_StyleAt(int32 offset) const {
  // Finds the first run that starts after the offset and steps back one. With runs at 0 and 5,
  // offset 4 gives the first run and offset 5 the second; offsets past the text give the last run.
  auto after = std::upper_bound(fRuns.begin(), fRuns.end(), offset,
                                [](int32 value, const Run& run) { return value < run.offset; });
  return after == fRuns.begin() ? fRuns.front().style : (after - 1)->style;
}

// Line height and ascent from the tallest style in use.
void BTextView::_UpdateMetrics() {
  // Ascent and the space below the baseline are maximised separately, since they may come from
  // different fonts. Ascents 10.2 and 8 with 3 and 4.5 below give an ascent of 11 and a line
  // height of ceil(14.7) = 15. This one height holds for all lines, which is what lets LineAt find
  // a line by division.
  float ascent = 0, below = 0;
  for (const Run& run : fRuns) {
    font_height height;
    _FontOf(run.style).GetHeight(&height);
    ascent = std::max(ascent, height.ascent);
    below = std::max(below, height.descent + height.leading);
  }
  fAscent = ceilf(ascent);
  fLineHeight = ceilf(ascent + below);
}

// Joins neighbours of one style and drops runs that cover nothing.
void BTextView::_NormalizeRuns() {
  // Of several runs at one offset the last wins, and a run at the end of a non-empty text is
  // dropped. In a text of 10 bytes, runs 0:A, 4:B, 4:C, 10:D become 0:A, 4:C. In an empty text the
  // runs collapse to one at 0 with the last style, which the next inserted text takes on.
  std::vector<Run> runs;
  const int32 length = TextLength();
  for (const Run& run : fRuns) {
    const int32 at = std::min(run.offset, length);
    if (!runs.empty() && runs.back().offset == at && (at < length || length == 0))
      runs.back().style = run.style;
    else if (runs.empty() || at < length || length == 0)
      runs.push_back(Run{at, run.style});
    // Replacing a style above can make the last run equal to the one before it, so the comparison
    // is made after each step and not just after a push.
    if (runs.size() > 1 && runs[runs.size() - 2].style == runs.back().style) runs.pop_back();
  }
  if (runs.empty()) runs.push_back(Run{0, 0});
  // Lookups step back from upper_bound and count on a run that starts at 0.
  runs.front().offset = 0;
  fRuns.swap(runs);
}

void BTextView::_SetStyle(int32 start, int32 end, int32 style) {
  start = std::max<int32>(0, std::min(start, TextLength()));
  end = std::max(start, std::min(end, TextLength()));
  if (start == end) return;
  // Must be read before the runs are replaced: the style in force at `end` may come from a run
  // that starts inside the range and is about to go. With runs 0:A, 6:B in 10 bytes, setting 2..8
  // to C gives 0:A, 2:C, 8:B.
  const int32 after = _StyleAt(end);
  std::vector<Run> runs;
  for (const Run& run : fRuns)
    if (run.offset < start) runs.push_back(run);
  runs.push_back(Run{start, style});
  if (end < TextLength()) runs.push_back(Run{end, after});
  // A run exactly at `end` is skipped here because the line above has already put one there with
  // the same style.
  for (const Run& run : fRuns)
    if (run.offset > end) runs.push_back(run);
  fRuns.swap(runs);
  _NormalizeRuns();
}

void BTextView::_ApplyStyle(int32 start, int32 end, const BFont* font, uint32 mask,
                            const rgb_color* color) {
  start = std::max<int32>(0, std::min(start, TextLength()));
  end = std::max(start, std::min(end, TextLength()));
  // Each run's part of start..end gets its own font changed by the mask.
  std::vector<std::pair<int32, int32>> pieces;  // offset, new style
  // The pieces are collected first and applied afterwards, because _SetStyle rebuilds fRuns and
  // would upset this walk.
  for (int32 at = start; at < end;) {
    const int32 oldStyle = _StyleAt(at);
    // This has to be a copy: _AddStyle may grow fStyles and move its elements, which would leave a
    // reference dangling.
    const Style old = fStyles[oldStyle];
    BFont changed = _FontOf(oldStyle);
    if (font != nullptr) apply_font(&changed, *font, mask);
    pieces.emplace_back(at, _AddStyle(changed, color != nullptr ? *color : old.color));
    auto next = std::upper_bound(fRuns.begin(), fRuns.end(), at,
                                 [](int32 value, const Run& run) { return value < run.offset; });
    // The next run starts after `at` by the choice of upper_bound, so the walk advances on each
    // round and stops at `end` at the latest.
    at = next == fRuns.end() ? end : std::min(end, next->offset);
  }
  // Each piece reaches to the start of the next one, and the last to `end`. An empty range has no
  // pieces and changes no style.
  for (size_t i = 0; i < pieces.size(); i++)
    _SetStyle(pieces[i].first, i + 1 < pieces.size() ? pieces[i + 1].first : end, pieces[i].second);
  _UpdateMetrics();
  _Layout();
}

void BTextView::SetFontAndColor(const BFont* font, uint32 mask, const rgb_color* color) {
  // A stylable view changes the selection, so with a bare caret no style changes. The two
  // overloads call each other only for opposite values of fStylable and therefore cannot recurse
  // endlessly.
  if (fStylable) {
    SetFontAndColor(fSelStart, fSelEnd, font, mask, color);
    return;
  }
  // One style for all: the view's own, whatever the text holds.
  Style style = fStyles[fRuns.front().style];
  // For style 0 the stored font may be out of date, so the live one is the base to which the mask
  // is applied.
  style.font = _FontOf(fRuns.front().style);
  if (font != nullptr) apply_font(&style.font, *font, mask);
  if (color != nullptr) style.color = *color;
  // The result gets an index of 1 or more, so from here on the text keeps this font and no longer
  // follows the view's own.
  fRuns.assign(1, Run{0, _AddStyle(style.font, style.color)});
  _UpdateMetrics();
  _Layout();
}

void BTextView::SetFontAndColor(int32 start, int32 end, const BFont* font, uint32 mask,
                                const rgb_color* color) {
  if (!fStylable) {
    SetFontAndColor(font, mask, color);
    return;
  }
  _ApplyStyle(start, end, font, mask, color);
}

void BTextView::GetFontAndColor(int32 offset, BFont* font, rgb_color* color) const {
  // Out-of-range offsets are accepted: a negative one reports the first run, one past the end the
  // last run.
  const int32 index = _StyleAt(offset);
  const Style& style = fStyles[index];
  if (font != nullptr) *font = _FontOf(index);
  if (color != nullptr) *color = style.color;
}

void BTextView::SetRunArray(int32 start, int32 end, const text_run_array* runs) {
  if (runs == nullptr || runs->count < 1) return;
  start = std::max<int32>(0, std::min(start, TextLength()));
  end = std::max(start, std::min(end, TextLength()));
  // A view that is not stylable has a single look, so the array's first run is applied to the
  // whole text and the range is ignored.
  if (!fStylable) {
    SetFontAndColor(&runs->runs[0].font, B_FONT_ALL, &runs->runs[0].color);
    return;
  }
  for (int32 i = 0; i < runs->count; i++) {
    // Offsets in the array count from `start`. For 10..20 with runs at 0 and 4, the first covers
    // 10..14 and the second 14..20. Text before the first run's offset keeps its style, and a run
    // that would end before it begins changes nothing.
    const int32 from = start + std::max<int32>(0, runs->runs[i].offset);
    const int32 to = i + 1 < runs->count ? start + runs->runs[i + 1].offset : end;
    if (from >= end) break;
    _SetStyle(from, std::min(to, end), _AddStyle(runs->runs[i].font, runs->runs[i].color));
  }
  _UpdateMetrics();
  _Layout();
}

text_run_array* BTextView::RunArray(int32 start, int32 end, int32* length) const {
  start = std::max<int32>(0, std::min(start, TextLength()));
  end = std::max(start, std::min(end, TextLength()));
  std::vector<Run> picked;
  // The first entry holds the style in force at `start`, even if its run began earlier, so an
  // empty range still yields one run. Later runs get offsets relative to `start`: a run at 14 in a
  // range from 10 is stored as 4.
  picked.push_back(Run{0, _StyleAt(start)});
  for (const Run& run : fRuns)
    if (run.offset > start && run.offset < end)
      picked.push_back(Run{run.offset - start, run.style});
  // The caller owns the result and releases it with FreeRunArray.
  text_run_array* array = AllocRunArray((int32)picked.size());
  if (array == nullptr) return nullptr;
  for (size_t i = 0; i < picked.size(); i++) {
    array->runs[i].offset = picked[i].offset;
    array->runs[i].font = _FontOf(picked[i].style);
    array->runs[i].color = fStyles[picked[i].style].color;
  }
  if (length != nullptr) {
    // `length` reports the size of the flattened form, not the number of runs. The array is
    // flattened just to learn that size and the copy is freed at once.
    void* flat = FlattenRunArray(array, length);
    free(flat);
  }
  return array;
}

text_run_array* BTextView::AllocRunArray(int32 count, int32* outSize) {
  if (count < 1 || (uint32)count > kMaxRuns) return nullptr;
  // The struct already contains one run, hence count - 1 more.
  const size_t bytes = sizeof(text_run_array) + sizeof(text_run) * (size_t)(count - 1);
  void* block = ::operator new(bytes, std::nothrow);
  if (block == nullptr) return nullptr;
  text_run_array* array = static_cast<text_run_array*>(block);
  array->count = count;
  // The block is raw memory, so each run has to be constructed in place before its BFont can be
  // assigned to. Runs start at offset 0 in the plain font and opaque black.
  for (int32 i = 0; i < count; i++)
    new (&array->runs[i]) text_run{0, BFont(*be_plain_font), rgb_color{0, 0, 0, 255}};
  // This is the size in memory, which differs from the flattened size.
  if (outSize != nullptr) *outSize = (int32)bytes;
  return array;
}

void BTextView::FreeRunArray(text_run_array* array) {
  if (array == nullptr) return;
  // Mirrors AllocRunArray: destroy the runs one by one, then release the raw block with the
  // matching operator delete. `count` must still be the allocated one, or runs would be skipped or
  // destroyed that were never built.
  for (int32 i = 0; i < array->count; i++) array->runs[i].~text_run();
  ::operator delete(array);
}

void* BTextView::FlattenRunArray(const text_run_array* array, int32* size) {
  // The layout is magic, count, then per run 14 fixed bytes and two names, each behind a length
  // byte. One run with names of 4 and 5 letters takes 8 + 16 + 9 = 33 bytes.
  if (array == nullptr || array->count < 1 || (uint32)array->count > kMaxRuns) return nullptr;
  std::string out;
  put_be32(&out, kRunMagic);
  put_be32(&out, (uint32)array->count);
  for (int32 i = 0; i < array->count; i++) {
    const text_run& run = array->runs[i];
    put_be32(&out, (uint32)std::max<int32>(0, run.offset));
    float fontSize = run.font.Size();
    uint32 bits;
    // Copies the float's bits into an integer so that they can be written in a fixed byte order; a
    // pointer cast would break the aliasing rules.
    memcpy(&bits, &fontSize, 4);
    put_be32(&out, bits);
    const uint16 face = run.font.Face();
    out += (char)(face >> 8);
    out += (char)face;
    out += (char)run.color.red;
    out += (char)run.color.green;
    out += (char)run.color.blue;
    out += (char)run.color.alpha;
    font_family family;
    font_style style;
    run.font.GetFamilyAndStyle(&family, &style);
    for (const char* name : {(const char*)family, (const char*)style}) {
      // The length is stored in one byte, so a longer name is cut to 255 bytes.
      const size_t length = std::min<size_t>(strlen(name), 255);
      out += (char)length;
      out.append(name, length);
    }
  }
  // The block comes from malloc and belongs to the caller, who releases it with free. `size` is
  // written only on success.
  void* block = malloc(out.size());
  if (block == nullptr) return nullptr;
  memcpy(block, out.data(), out.size());
  if (size != nullptr) *size = (int32)out.size();
  return block;
}

// Reads exactly the layout of FlattenRunArray; `size` (when given and not
// negative) bounds the data, else the count and the names decide where it
// ends - callers with outside data always pass the size.
text_run_array* BTextView::UnflattenRunArray(const void* data, int32* size) {
  if (data == nullptr) return nullptr;
  const uint8* p = static_cast<const uint8*>(data);
  const bool bounded = size != nullptr && *size >= 0;
  // Without a bound the limit is the largest size_t, so the checks below need no second form.
  const size_t limit = bounded ? (size_t)*size : SIZE_MAX;
  if (limit < 8 || get_be32(p) != kRunMagic) return nullptr;
  const uint32 count = get_be32(p + 4);
  // Checked before memory is reserved: a run takes at least 16 bytes, so 40 bytes of data can hold
  // at most (40 - 8) / 16 = 2 runs, and a larger count is refused at once.
  if (count < 1 || count > kMaxRuns || (bounded && count > (limit - 8) / kRunFixedBytes))
    return nullptr;
  struct Parsed {
    int32 offset;
    float size;
    uint16 face;
    rgb_color color;
    std::string family, style;
  };
  // Everything is parsed into this list first, so a bad run can simply return null with no
  // half-filled array to free.
  std::vector<Parsed> parsed;
  parsed.reserve(count);
  size_t at = 8;
  for (uint32 i = 0; i < count; i++) {
    // `at` stays within `limit` because it moves only past bytes already checked. The subtraction
    // therefore cannot wrap, while at + length could overflow when the limit is SIZE_MAX.
    if (limit - at < kRunFixedBytes) return nullptr;
    Parsed run;
    const uint32 offset = get_be32(p + at);
    const uint32 bits = get_be32(p + at + 4);
    memcpy(&run.size, &bits, 4);
    run.face = (uint16)(p[at + 8] << 8 | p[at + 9]);
    run.color = rgb_color{p[at + 10], p[at + 11], p[at + 12], p[at + 13]};
    // The size test is written as a negated range so that NaN, which fails every comparison, is
    // refused too. Offsets must fit an int32.
    if (offset > (uint32)INT32_MAX || !(run.size >= 1 && run.size <= 1000)) return nullptr;
    run.offset = (int32)offset;
    // Offsets may repeat but not go down; SetRunArray ends a run where the next one starts.
    if (!parsed.empty() && run.offset < parsed.back().offset) return nullptr;
    at += 14;
    for (std::string* name : {&run.family, &run.style}) {
      if (limit - at < 1) return nullptr;
      const size_t length = p[at++];
      if (limit - at < length) return nullptr;
      name->assign((const char*)p + at, length);
      // A zero byte inside a name would silently shorten it once it is used as a C string.
      if (name->find('\0') != std::string::npos) return nullptr;
      at += length;
    }
    parsed.push_back(std::move(run));
  }
  // With a known size the data must be used up exactly, so trailing bytes make the whole array
  // invalid.
  if (bounded && at != limit) return nullptr;
  text_run_array* array = AllocRunArray((int32)count);
  if (array == nullptr) return nullptr;
  for (uint32 i = 0; i < count; i++) {
    text_run& run = array->runs[i];
    run.offset = parsed[i].offset;
    run.color = parsed[i].color;
    if (!parsed[i].family.empty()) {
      // The arrays start zeroed and the copies are capped at the length constants, which leaves
      // the last byte as the terminator.
      font_family family = {};
      font_style style = {};
      memcpy(family, parsed[i].family.data(),
             std::min<size_t>(parsed[i].family.size(), B_FONT_FAMILY_LENGTH));
      memcpy(style, parsed[i].style.data(),
             std::min<size_t>(parsed[i].style.size(), B_FONT_STYLE_LENGTH));
      run.font.SetFamilyAndStyle(family, parsed[i].style.empty() ? nullptr : style);
    }
    run.font.SetSize(parsed[i].size);
    // Face 0 leaves the face that came with the named family and style.
    if (parsed[i].face != 0) run.font.SetFace(parsed[i].face);
  }
  // `size` serves both ways: it comes in as the bound and goes out as the bytes read. On failure
  // it keeps its value.
  if (size != nullptr) *size = (int32)at;
  return array;
}

// ---- layout ----

std::string BTextView::_Shown(int32 from, int32 to) const {
  if (!fHidden) return fText.substr(from, to - from);
  std::string stars;
  // One star per character, not per byte: a two-byte "é" gives one star. The result can thus be
  // shorter than from..to.
  for (int32 i = from; i < to; i++)
    if (!continuation(fText[i])) stars += '*';
  return stars;
}

// Style 0 is the view's own: its font is always the view's current one.
BFont BTextView::_FontOf(int32 style) const {
  if (style != 0) return fStyles[style].font;
  BFont font;
  GetFont(&font);
  return font;
}

// Run by run, tabs as four spaces.
float BTextView::_Width(int32 from, int32 to) const {
  if (to <= from) return 0;
  // Finds the run that contains `from`: the first one starting later, then one back.
  auto run = std::upper_bound(fRuns.begin(), fRuns.end(), from,
                              [](int32 value, const Run& r) { return value < r.offset; });
  if (run != fRuns.begin()) --run;
  float width = 0;
  for (int32 at = from; at < to; ++run) {
    // The last run has no successor and reaches to `to`, which ends the loop before `run` can pass
    // the end of the list.
    const int32 end = run + 1 == fRuns.end() ? to : std::min(to, (run + 1)->offset);
    if (end > at) {
      const std::string expanded = expand_tabs(_Shown(at, end));
      // Style 0 is measured by the view itself, that is with its current font; the font stored in
      // fStyles is not consulted for it.
      if (run->style == 0)
        width += StringWidth(expanded.c_str(), (int32)expanded.size());
      else
        width += fStyles[run->style].font.StringWidth(expanded.c_str(), (int32)expanded.size());
    }
    at = std::max(at, end);
  }
  return width;
}

void BTextView::_Layout() {
  _UpdateMetrics();
  // fLines holds the offset where each line starts, in rising order. It has at least the entry 0,
  // so an empty text still has one line for the caret.
  fLines.assign(1, 0);
  // BRect edges are inclusive: a rect from 0 to 99 has Width() 99 but covers 100 pixels.
  const float width = fTextRect.Width() + 1;
  const int32 length = (int32)fText.size();
  int32 lineStart = 0;
  int32 lastBreak = -1;  // the offset after the last space of this line
  float lineWidth = 0;   // of lineStart .. i, measured a character at a time
  // Advances of single-byte characters per style, each measured once, so
  // laying out long texts costs little per character.
  std::vector<std::array<float, 128>> advances;
  auto advance = [&](int32 i, int32 next) -> float {
    const uint8 c = (uint8)fText[i];
    // Hidden text, multi-byte characters and tabs are not plain single glyphs of their own byte
    // value, so they bypass the table and are measured directly.
    if (fHidden || next != i + 1 || c >= 0x80 || c == '\t') return _Width(i, next);
    const size_t style = (size_t)_StyleAt(i);
    // Sized for all known styles at once, so any style index found in a run fits. -1 marks a width
    // not measured yet.
    if (style >= advances.size()) {
      std::array<float, 128> unknown;
      unknown.fill(-1);
      advances.resize(fStyles.size(), unknown);
    }
    float& width = advances[style][c];
    if (width < 0) width = _Width(i, next);
    return width;
  };
  for (int32 i = 0; i < length;) {
    const char c = fText[i];
    const int32 next = _Next(i);
    if (c == '\n') {
      lineStart = next;
      lastBreak = -1;
      lineWidth = 0;
      // A newline opens a line even at the very end of the text: "a\n" has lines starting at 0 and
      // 2.
      fLines.push_back(lineStart);
      i = next;
      continue;
    }
    if (fWrap) {
      lineWidth += advance(i, next);
      // The test i > lineStart leaves at least one character on a line. Without it, a rect
      // narrower than a single character would add a line start at an offset that already has one.
      if (lineWidth > width && i > lineStart) {
        // Break after the last space, or before this character.
        lineStart = lastBreak > lineStart ? lastBreak : i;
        lastBreak = -1;
        fLines.push_back(lineStart);
        // The characters since the break move to the new line, so their width is measured afresh;
        // in the example above "bb" gives 20.
        lineWidth = _Width(lineStart, next);
      }
      // Set after the overflow test, so a space that does not fit cannot serve as its own break.
      if (c == ' ') lastBreak = next;
    }
    i = next;
  }
  // Needs the finished line table, since the range depends on the number and width of the lines.
  _UpdateScrollBars();
  Invalidate();
}

// Scroll bars that target the view span the text's lines and its widest
// line beyond the view.
void BTextView::_UpdateScrollBars() {
  const BRect bounds = Bounds();
  BScrollBar* vertical = ScrollBar(B_VERTICAL);
  if (vertical != nullptr) {
    // With a top of 4, 30 lines of 15 pixels give 454. If 200 are visible, the range is 0..254 and
    // the proportion about 0.44.
    const float total = fTextRect.top + CountLines() * fLineHeight;
    const float visible = bounds.Height() + 1;
    vertical->SetRange(0, total > visible ? total - visible : 0);
    vertical->SetProportion(total > 0 ? std::min(1.0f, visible / total) : 1);
    // A page step is one line less than the view's height, so one line stays in sight; a view
    // lower than two lines steps by at least something close to what it shows.
    vertical->SetSteps(fLineHeight, visible > fLineHeight ? visible - fLineHeight : fLineHeight);
  }
  BScrollBar* horizontal = ScrollBar(B_HORIZONTAL);
  if (horizontal != nullptr) {
    float widest = 0;
    // Measures every line of the text, which happens on each layout while a horizontal bar is
    // attached.
    for (int32 line = 0; line < CountLines(); line++) widest = std::max(widest, LineWidth(line));
    // The extra pixel makes room for the caret, which is drawn one column past the widest line's
    // text.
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
  // Centred lines start on a whole pixel of the room: 59 pixels left over give an indent of 29.
  return fTextRect.left + (fAlign == B_ALIGN_RIGHT ? room : floorf(room / 2));
}

int32 BTextView::_Previous(int32 offset) const {
  if (offset <= 0) return 0;
  // Steps back over continuation bytes to the first byte of the character. In "aé" (three bytes)
  // offset 3 leads to 1.
  offset--;
  while (offset > 0 && continuation(fText[offset])) offset--;
  return offset;
}

int32 BTextView::_Next(int32 offset) const {
  const int32 length = (int32)fText.size();
  if (offset >= length) return length;
  // The counterpart of _Previous: in "aé" offset 1 leads to 3.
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
  // Works by division because all lines share one height. Points above or below the text are moved
  // to the first or last line.
  const int32 line = (int32)floorf((point.y - fTextRect.top) / fLineHeight);
  return std::max<int32>(0, std::min<int32>(line, CountLines() - 1));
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
  // The point is the top left corner of the character's place in its line, not the baseline; Draw
  // adds the ascent for that.
  return BPoint(_LineLeft(line) + _Width(fLines[line], offset), fTextRect.top + line * fLineHeight);
}

int32 BTextView::OffsetAt(BPoint point) const {
  const int32 line = LineAt(point);
  const int32 end = _LineEnd(line);
  const float left = _LineLeft(line);
  // Walks the line character by character and measures from its start each time. For a character
  // from x 10 to 20 the middle is 15: a point at 14 lands before it, one at 15 after it. Points
  // right of the text give the line's end.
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
  // Line numbers past the end give the end of the text, so the difference of two neighbouring
  // results is a line's length including its newline.
  if (line >= CountLines()) return TextLength();
  return fLines[line];
}

// ---- drawing ----

void BTextView::Draw(BRect updateRect) {
  const int32 first = std::max<int32>(0, LineAt(BPoint(0, updateRect.top)));
  const int32 last = LineAt(BPoint(0, updateRect.bottom));
  // Highlight, runs and caret all change the high colour, so it is saved here and put back at the
  // end.
  const rgb_color high = HighColor();
  for (int32 line = first; line <= last && line < CountLines(); line++) {
    const int32 start = fLines[line], end = _LineEnd(line);
    const float top = fTextRect.top + line * fLineHeight;
    const float left = _LineLeft(line);
    // The selection's part of this line (to the rect's edge when it takes
    // the newline).
    const int32 from = std::max(start, fSelStart), to = std::min(end, fSelEnd);
    // The second part catches lines where only the newline is selected. For an empty line at 5 and
    // a selection of 3..8, from and to are both 5, yet the line has to show a highlight.
    if (fSelStart != fSelEnd && (from < to || (fSelEnd > end && fSelStart <= end))) {
      const float x0 = left + _Width(start, from);
      // FillRect includes its right edge, hence one less. An empty stretch gives x1 < x0 and is
      // not filled, unless the next line extends it to the text rect's edge.
      float x1 = left + _Width(start, to) - 1;
      if (fSelEnd > end && line + 1 < CountLines()) x1 = fTextRect.right;
      SetHighColor(184, 184, 184);
      if (x1 >= x0) FillRect(BRect(x0, top, x1, top + fLineHeight - 1));
    }
    // Drawn after the highlight so that the letters lie on top of it.
    _DrawRuns(start, end, BPoint(left, top + fAscent));
  }
  if (IsFocus() && fEditable && fSelStart == fSelEnd) {
    const BPoint caret = PointAt(fSelStart);
    SetHighColor(0, 0, 0);
    StrokeLine(caret, BPoint(caret.x, caret.y + fLineHeight - 1));
  }
  SetHighColor(high);
}

// The text from..to of one line, run by run, from `pen` (the baseline).
void BTextView::_DrawRuns(int32 from, int32 to, BPoint pen) {
  // Font and drawing mode are restored by this method, the high colour by Draw.
  BFont viewFont;
  GetFont(&viewFont);
  const drawing_mode mode = DrawingMode();
  // Draws just the letters, so the selection's highlight shows through between them.
  SetDrawingMode(B_OP_OVER);
  auto run = std::upper_bound(fRuns.begin(), fRuns.end(), from,
                              [](int32 value, const Run& r) { return value < r.offset; });
  if (run != fRuns.begin()) --run;
  for (int32 at = from; at < to; ++run) {
    const int32 end = run + 1 == fRuns.end() ? to : std::min(to, (run + 1)->offset);
    if (end > at) {
      const std::string expanded = expand_tabs(_Shown(at, end));
      if (run->style != 0) SetFont(&fStyles[run->style].font);
      SetHighColor(fStyles[run->style].color);
      DrawString(expanded.c_str(), (int32)expanded.size(), pen);
      // Must come before the font is put back, as the pen advances by the width in this run's
      // font.
      pen.x += StringWidth(expanded.c_str(), (int32)expanded.size());
      // Put back after each run because the view's font is also what style 0 is drawn and measured
      // with.
      if (run->style != 0) SetFont(&viewFont);
    }
    at = std::max(at, end);
  }
  SetDrawingMode(mode);
}

void BTextView::_InvalidateSelection() {
  if (Window() == nullptr) return;
  // Callers run this before and after they change the selection, so that both the old and the new
  // lines are redrawn. With a bare caret it covers the caret's line.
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

void BTextView::InsertText(const char* text, int32 length, int32 offset,
                           const text_run_array* runs) {
  offset = std::max<int32>(0, std::min<int32>(offset, TextLength()));
  // MaxBytes is not checked here but in Insert. `text` must hold `length` bytes. As for runs: with
  // 0:A and 4:B, two bytes inserted at 4 move B to 6, so the new text is A.
  fText.insert((size_t)offset, text, (size_t)length);
  // The new text takes the style before it (at 0, the first one).
  for (Run& run : fRuns)
    if (run.offset > offset || (run.offset == offset && offset > 0)) run.offset += length;
  // Comes after the existing runs have moved, since SetRunArray works with offsets in the new
  // text.
  if (runs != nullptr && fStylable) SetRunArray(offset, offset + length, runs);
  // Ends at the insertion point move too: a caret at 3 stands at 5 after two bytes are inserted at
  // 3.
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
  // Offsets behind the deleted part move left by its length, those inside fall to its start.
  // Deleting 3..7 maps 9 to 5, 5 to 3 and leaves 2.
  auto shift = [&](int32 value) {
    if (value >= toOffset) return value - (toOffset - fromOffset);
    return value > fromOffset ? fromOffset : value;
  };
  fSelStart = shift(fSelStart);
  fSelEnd = shift(fSelEnd);
  fAnchor = shift(fAnchor);
  for (Run& run : fRuns) run.offset = shift(run.offset);
  // Several runs may now share `fromOffset`. The last of them wins, which is the style of the text
  // that moved up to this place.
  _NormalizeRuns();
  _Layout();
}

void BTextView::SetText(const char* text, const text_run_array* runs) {
  SetText(text, text != nullptr ? (int32)strlen(text) : 0, runs);
}

void BTextView::SetText(const char* text, int32 length, const text_run_array* runs) {
  // Goes straight to DeleteText and InsertText, so neither fEditable nor MaxBytes plays a part.
  if (TextLength() > 0) DeleteText(0, TextLength());
  if (text != nullptr && length > 0) InsertText(text, length, 0, runs);
  fSelStart = fSelEnd = fAnchor = 0;
  Invalidate();
}

void BTextView::Insert(const char* text, const text_run_array* runs) {
  Insert(text, text != nullptr ? (int32)strlen(text) : 0, runs);
}

void BTextView::Insert(const char* text, int32 length, const text_run_array* runs) {
  // Inserts in front of the selection and leaves the selected text in place; _Replace is the one
  // that removes it first.
  Insert(fSelStart, text, length, runs);
}

void BTextView::Insert(int32 offset, const char* text, int32 length, const text_run_array* runs) {
  if (text == nullptr || length <= 0) return;
  // Once the text has reached fMaxBytes nothing more goes in. A longer piece is shortened to fit,
  // so callers must not assume that `length` bytes were added.
  int32 room = fMaxBytes - TextLength();
  if (room <= 0) return;
  length = (int32)utf8_prefix_length(text, (size_t)length, (size_t)room);
  if (length > 0) InsertText(text, length, offset, runs);
}

void BTextView::Delete() { Delete(fSelStart, fSelEnd); }

// Does not look at fEditable, so a program can delete from a read-only view; Cut and Clear make
// that check for the user.
void BTextView::Delete(int32 start, int32 end) { DeleteText(start, end); }

// The pointer belongs to fText and holds only until the next change of the text.
const char* BTextView::Text() const { return fText.c_str(); }

int32 BTextView::TextLength() const { return (int32)fText.size(); }

uchar BTextView::ByteAt(int32 offset) const {
  // Offsets outside the text give 0, which cannot be told from a zero byte in the text.
  return offset >= 0 && offset < TextLength() ? (uchar)fText[offset] : 0;
}

// ---- selection ----

void BTextView::Select(int32 start, int32 end) {
  start = std::max<int32>(0, std::min<int32>(start, TextLength()));
  // An end before the start is raised to it: Select(5, 2) leaves the caret at 5.
  end = std::max<int32>(start, std::min<int32>(end, TextLength()));
  _InvalidateSelection();
  fSelStart = start;
  fSelEnd = end;
  // The anchor sits at the start, so a later Shift move shifts the end.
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
    // The anchor stays put while the other end moves across it: from anchor 5, offset 2 selects
    // 2..5 and then offset 8 selects 5..8.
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
  // Lock is tested last, so the early returns happen without the lock and need no Unlock. Hidden
  // text is kept off the clipboard.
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
  // FindData hands out a pointer into the clipboard's message, so the bytes are copied while the
  // lock is held. The edit itself then runs without it.
  std::string copy;
  if (data != nullptr && data->FindData("text/plain", B_MIME_TYPE, &text, &length) == B_OK)
    copy.assign((const char*)text, (size_t)length);
  clipboard->Unlock();
  // A clipboard without text leaves the selection as it is.
  if (!copy.empty()) _Replace(copy.data(), (int32)copy.size());
}

void BTextView::Clear() {
  if (fEditable) Delete();
}

// The selection replaced by `text` (what MaxBytes lets in); the caret
// after it.
void BTextView::_Replace(const char* text, int32 length) {
  if (fSelStart != fSelEnd) DeleteText(fSelStart, fSelEnd);
  // DeleteText has collapsed the selection to its start, which is where the new text belongs.
  const int32 at = fSelStart;
  const int32 before = TextLength();
  Insert(at, text, length);
  // Moves by the bytes that really went in, as Insert may shorten the text. If the length grows
  // from 10 to 12 at offset 4, the caret goes to 6.
  _MoveCaret(at + TextLength() - before, false);
}

// ---- input ----

// The keys of a text view, tried in order: a row takes a key when its
// first byte lies within from..to, every one of the row's modifiers is
// held and, for a `single` row, it is the only byte typed. An `editing`
// row of a view that cannot be edited passes the key on to BView instead.
// The last row takes every key no other row takes. `run` (null: nothing)
// gets the view, the typed bytes and the modifiers.
struct BTextView::Key {
  uint8 from, to;
  // Further modifiers may be held as well, so a row with 0 takes the key with any modifiers; that
  // is how Shift reaches the movement functions.
  int32 modifiers;
  bool single;
  bool editing;
  void (*run)(BTextView& view, const char* bytes, int32 numBytes, int32 modifiers);

  static const Key kAll[];
  static const Key* Find(const char* bytes, int32 numBytes, int32 modifiers);

  // The free end of the selection: the one that moves.
  static int32 Caret(const BTextView& view) {
    // With the anchor at 5, a selection of 2..5 gives 2 and one of 5..8 gives 8. For a bare caret
    // both ends are the same.
    return view.fSelEnd == view.fAnchor ? view.fSelStart : view.fSelEnd;
  }
  static bool Shift(int32 modifiers) { return (modifiers & B_SHIFT_KEY) != 0; }
  // Left and right: a selection collapses to its side unless Shift extends.
  static void Left(BTextView& v, const char*, int32, int32 modifiers) {
    if (!Shift(modifiers) && v.fSelStart != v.fSelEnd)
      v._MoveCaret(v.fSelStart, false);
    else
      v._MoveCaret(v._Previous(Caret(v)), Shift(modifiers));
  }
  static void Right(BTextView& v, const char*, int32, int32 modifiers) {
    if (!Shift(modifiers) && v.fSelStart != v.fSelEnd)
      v._MoveCaret(v.fSelEnd, false);
    else
      v._MoveCaret(v._Next(Caret(v)), Shift(modifiers));
  }
  // One line up (-1) or down (1) at the same x; past the first or last
  // line to the start or the end of the text.
  static void Line(BTextView& v, int32 step, int32 modifiers) {
    const int32 caret = Caret(v);
    // The x is taken from the caret on each press and not remembered, so passing through a short
    // line shifts the later steps to that line's end.
    const BPoint point = v.PointAt(caret);
    // The target y is half a line into the new line, away from rounding at its edge: from a line
    // at 30 with height 15, a step down looks at 52.5.
    const int32 line = v.LineAt(caret) + step;
    if (line < 0)
      v._MoveCaret(0, Shift(modifiers));
    else if (line >= v.CountLines())
      v._MoveCaret(v.TextLength(), Shift(modifiers));
    else
      v._MoveCaret(v.OffsetAt(BPoint(point.x, point.y + step * v.fLineHeight + v.fLineHeight / 2)),
                   Shift(modifiers));
  }
  // One view's height up (-1) or down (1) at the same x.
  static void Page(BTextView& v, int32 step, int32 modifiers) {
    const BPoint point = v.PointAt(Caret(v));
    const float page = v.Bounds().Height() + 1;
    // Needs no test for the first or last line, since LineAt moves points outside the text to the
    // nearest line.
    v._MoveCaret(v.OffsetAt(BPoint(point.x, point.y + step * page)), Shift(modifiers));
  }
  // Backspace (-1) and Delete (1): the selection, else the character
  // before or after the caret.
  static void Erase(BTextView& v, int32 step) {
    if (v.fSelStart != v.fSelEnd)
      v.Delete();
    else if (step > 0)
      v.DeleteText(v.fSelStart, v._Next(v.fSelStart));
    else if (v.fSelStart > 0)
      v.DeleteText(v._Previous(v.fSelStart), v.fSelStart);
    // Deleting does not scroll by itself, and the caret may be out of sight when the key is
    // pressed.
    v.ScrollToOffset(v.fSelStart);
  }
  static void PassOn(BTextView& v, const char* bytes, int32 numBytes, int32) {
    v.BView::KeyDown(bytes, numBytes);
  }
  static void Type(BTextView& v, const char* bytes, int32 numBytes, int32) {
    // Compares the first byte, which for ASCII is the whole character. A refused character also
    // leaves the selection untouched.
    const uint32 first = (uint8)bytes[0];
    if (std::find(v.fDisallowed.begin(), v.fDisallowed.end(), first) != v.fDisallowed.end()) return;
    v._Replace(bytes, numBytes);
  }
};

// The order of the rows decides. Shortcuts come before the rows that swallow other Command
// characters, and Backspace, arrows and Escape before the control ranges that contain them. A new
// row has to stand above any wider row that would take its key, and in any case above the last.
const BTextView::Key BTextView::Key::kAll[] = {
    {'X', 'X', B_COMMAND_KEY, true, false,
     [](BTextView& v, const char*, int32, int32) { v.Cut(v._Clipboard()); }},
    {'x', 'x', B_COMMAND_KEY, true, false,
     [](BTextView& v, const char*, int32, int32) { v.Cut(v._Clipboard()); }},
    {'C', 'C', B_COMMAND_KEY, true, false,
     [](BTextView& v, const char*, int32, int32) { v.Copy(v._Clipboard()); }},
    {'c', 'c', B_COMMAND_KEY, true, false,
     [](BTextView& v, const char*, int32, int32) { v.Copy(v._Clipboard()); }},
    {'V', 'V', B_COMMAND_KEY, true, false,
     [](BTextView& v, const char*, int32, int32) { v.Paste(v._Clipboard()); }},
    {'v', 'v', B_COMMAND_KEY, true, false,
     [](BTextView& v, const char*, int32, int32) { v.Paste(v._Clipboard()); }},
    {'A', 'A', B_COMMAND_KEY, true, false,
     [](BTextView& v, const char*, int32, int32) { v.SelectAll(); }},
    {'a', 'a', B_COMMAND_KEY, true, false,
     [](BTextView& v, const char*, int32, int32) { v.SelectAll(); }},
    // Command with a character is a shortcut, never typing: one the window
    // has no use for changes nothing here.
    {B_SPACE, B_DELETE - 1, B_COMMAND_KEY, true, false, nullptr},
    {0x80, 0xff, B_COMMAND_KEY, true, false, nullptr},
    {B_LEFT_ARROW, B_LEFT_ARROW, 0, false, false, Left},
    {B_RIGHT_ARROW, B_RIGHT_ARROW, 0, false, false, Right},
    {B_UP_ARROW, B_UP_ARROW, 0, false, false,
     [](BTextView& v, const char*, int32, int32 modifiers) { Line(v, -1, modifiers); }},
    {B_DOWN_ARROW, B_DOWN_ARROW, 0, false, false,
     [](BTextView& v, const char*, int32, int32 modifiers) { Line(v, 1, modifiers); }},
    {B_HOME, B_HOME, 0, false, false,
     [](BTextView& v, const char*, int32,
        int32 modifiers) { v._MoveCaret(v.fLines[v.LineAt(Caret(v))], Shift(modifiers)); }},
    {B_END, B_END, 0, false, false,
     [](BTextView& v, const char*, int32,
        int32 modifiers) { v._MoveCaret(v._LineEnd(v.LineAt(Caret(v))), Shift(modifiers)); }},
    {B_PAGE_UP, B_PAGE_UP, 0, false, false,
     [](BTextView& v, const char*, int32, int32 modifiers) { Page(v, -1, modifiers); }},
    {B_PAGE_DOWN, B_PAGE_DOWN, 0, false, false,
     [](BTextView& v, const char*, int32, int32 modifiers) { Page(v, 1, modifiers); }},
    {B_ESCAPE, B_ESCAPE, 0, false, false, PassOn},
    {B_FUNCTION_KEY, B_FUNCTION_KEY, 0, false, false, PassOn},
    {B_INSERT, B_INSERT, 0, false, false, PassOn},
    {B_BACKSPACE, B_BACKSPACE, 0, false, true,
     [](BTextView& v, const char*, int32, int32) { Erase(v, -1); }},
    {B_DELETE, B_DELETE, 0, false, true,
     [](BTextView& v, const char*, int32, int32) { Erase(v, 1); }},
    // Other control characters but Tab and Enter are not text.
    {0x00, B_TAB - 1, 0, false, true, PassOn},
    {B_ENTER + 1, B_SPACE - 1, 0, false, true, PassOn},
    {0x00, 0xff, 0, false, true, Type},
};

const BTextView::Key* BTextView::Key::Find(const char* bytes, int32 numBytes, int32 modifiers) {
  // As a signed char, a byte from 0x80 up would compare as negative and match no row. Callers must
  // pass at least one byte.
  const uint8 first = (uint8)bytes[0];
  // The last row takes every key: the walk always ends on a row.
  const Key* key = kAll;
  while (first < key->from || first > key->to || (modifiers & key->modifiers) != key->modifiers ||
         (key->single && numBytes != 1))
    key++;
  return key;
}

void BTextView::KeyDown(const char* bytes, int32 numBytes) {
  // Key::Find and Type read the first byte without checking that there is one.
  if (numBytes <= 0) return;
  const int32 modifiers = event_modifiers(Window());
  const Key* key = Key::Find(bytes, numBytes, modifiers);
  // In a read-only view, movement, copying and selecting still work, because their rows are not
  // marked as editing. A row without a function swallows the key.
  if (key->editing && !fEditable)
    BView::KeyDown(bytes, numBytes);
  else if (key->run != nullptr)
    key->run(*this, bytes, numBytes, modifiers);
}

// A click on a field that can be edited, or is reached by Tab, takes
// the focus.
void BTextView::MouseDown(BPoint where) {
  // Comes before the fSelectable test, so a field whose text cannot be selected still takes the
  // focus.
  if (fEditable || (Flags() & B_NAVIGABLE)) MakeFocus(true);
  if (!fSelectable) return;
  int32 clicks = 1;
  BMessage* current = Window() != nullptr ? Window()->CurrentMessage() : nullptr;
  if (current != nullptr) current->FindInt32("clicks", &clicks);
  const int32 offset = OffsetAt(where);
  if (clicks == 2) {
    // Grows in both directions over word characters: in "foo bar" offset 5 selects 4..7. Between
    // two non-word characters the selection stays empty.
    int32 start = offset, end = offset;
    while (start > 0 && word_char(fText[start - 1])) start--;
    while (end < TextLength() && word_char(fText[end])) end++;
    Select(start, end);
    // Leaves fSelecting unset, so small movements after a double click do not change the selected
    // word.
    return;
  }
  _MoveCaret(offset, (event_modifiers(Window()) & B_SHIFT_KEY) != 0);
  fSelecting = true;
  // Keeps pointer events coming to this view while the button is down, so a drag can leave its
  // frame and MouseUp still ends the selecting.
  SetMouseEventMask(B_POINTER_EVENTS, B_LOCK_WINDOW_FOCUS);
}

void BTextView::MouseMoved(BPoint where, uint32, const BMessage*) {
  // Extends from the anchor that MouseDown left, so dragging back past the starting point turns
  // the selection round.
  if (fSelecting) _MoveCaret(OffsetAt(where), true);
}

void BTextView::MouseUp(BPoint) { fSelecting = false; }

void BTextView::MakeFocus(bool focus) {
  // Draw asks IsFocus before it shows the caret, so the focus has to change before the lines are
  // redrawn.
  BView::MakeFocus(focus);
  _InvalidateSelection();
}

void BTextView::MessageReceived(BMessage* message) {
  // These commands share their methods with the keyboard shortcuts; Cut and Paste check fEditable
  // themselves.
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
  // Scrolls no further than needed to show the whole line. With bounds 0..99 and a line from 120
  // to 134, the origin becomes 134 - 99 = 35.
  if (point.y < bounds.top)
    origin.y = point.y;
  else if (point.y + fLineHeight - 1 > bounds.bottom)
    origin.y = point.y + fLineHeight - 1 - bounds.Height();
  // Sideways, 10 pixels of context are kept next to the caret. For x 250 in a view of Width() 199
  // the origin becomes 61, which shows 61..260.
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
  // The caret is drawn only in an editable view, so it has to appear or vanish now.
  Invalidate();
}

void BTextView::MakeSelectable(bool selectable) {
  fSelectable = selectable;
  // Collapses an existing selection to its start, as the user could no longer change it with the
  // mouse.
  if (!selectable) Select(fSelStart, fSelStart);
}

void BTextView::SetWordWrap(bool wrap) {
  if (wrap == fWrap) return;
  fWrap = wrap;
  _Layout();
}

// A lower limit does not shorten the present text; it just stops further inserts. Negative values
// count as 0.
void BTextView::SetMaxBytes(int32 max) { fMaxBytes = max < 0 ? 0 : max; }

int32 BTextView::MaxBytes() const { return fMaxBytes; }

void BTextView::HideTyping(bool enabled) {
  if (enabled == fHidden) return;
  fHidden = enabled;
  // Stars and letters differ in width, so the lines have to be broken anew and not just redrawn.
  _Layout();
}

// Existing runs stay as they are; the flag affects how later style changes and inserted runs are
// applied.
void BTextView::SetStylable(bool stylable) { fStylable = stylable; }

void BTextView::SetAlignment(alignment flag) {
  fAlign = flag;
  // Line breaks do not depend on the alignment, as _LineLeft works out the indent when it is
  // needed, so a redraw is enough.
  Invalidate();
}

alignment BTextView::Alignment() const { return fAlign; }

void BTextView::AllowChar(uint32 c) {
  fDisallowed.erase(std::remove(fDisallowed.begin(), fDisallowed.end(), c), fDisallowed.end());
}

void BTextView::DisallowChar(uint32 c) {
  // Keeps each value in the list once, however often it is disallowed.
  if (std::find(fDisallowed.begin(), fDisallowed.end(), c) == fDisallowed.end())
    fDisallowed.push_back(c);
}

void BTextView::SetTextRect(BRect rect) {
  // The rect's width sets where lines wrap and its left and top where the text begins, so a change
  // needs a full layout.
  fTextRect = rect;
  _Layout();
}

BRect BTextView::TextRect() const { return fTextRect; }
