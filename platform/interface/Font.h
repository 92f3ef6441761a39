// Fonts, from FreeType and fontconfig. The system fonts are DejaVu Sans
// (be_plain_font, 10 points), DejaVu Sans Bold (be_bold_font, 12) and DejaVu
// Sans Mono (be_fixed_font, 12). One point is one pixel. Metrics are the
// same whether text is antialiased or not: widths and heights come from the
// font's design units, and B_SCREEN_METRIC boxes from the unantialiased
// rendering.
#pragma once

#include <atomic>

#include <GraphicsDefs.h>
#include <Rect.h>

#define B_FONT_FAMILY_LENGTH 63
#define B_FONT_STYLE_LENGTH 63
typedef char font_family[B_FONT_FAMILY_LENGTH + 1];
typedef char font_style[B_FONT_STYLE_LENGTH + 1];

struct font_height {
  float ascent;
  float descent;
  float leading;
};

struct escapement_delta {
  float nonspace;
  float space;
};

enum font_metric_mode {
  B_SCREEN_METRIC = 0,
  B_PRINTING_METRIC = 1,
};

enum {
  B_CHAR_SPACING = 0,
  B_STRING_SPACING = 1,
  B_BITMAP_SPACING = 2,
  B_FIXED_SPACING = 3,
};

enum {
  B_UNICODE_UTF8 = 0,
};

// Face bits.
enum {
  B_ITALIC_FACE = 0x0001,
  B_UNDERSCORE_FACE = 0x0002,
  B_NEGATIVE_FACE = 0x0004,
  B_OUTLINED_FACE = 0x0008,
  B_STRIKEOUT_FACE = 0x0010,
  B_BOLD_FACE = 0x0020,
  B_REGULAR_FACE = 0x0040,
};

// Flags: per-font override of the process's antialiasing choice.
enum {
  B_DISABLE_ANTIALIASING = 0x00000001,
  B_FORCE_ANTIALIASING = 0x00000002,
};

// Masks of BView::SetFont: which attributes to take.
enum {
  B_FONT_FAMILY_AND_STYLE = 0x00000001,
  B_FONT_SIZE = 0x00000002,
  B_FONT_SHEAR = 0x00000004,
  B_FONT_ROTATION = 0x00000008,
  B_FONT_SPACING = 0x00000010,
  B_FONT_ENCODING = 0x00000020,
  B_FONT_FACE = 0x00000040,
  B_FONT_FLAGS = 0x00000080,
  B_FONT_ALL = 0x000000ff,
};

namespace interface_kit {
struct FontInstance;
}

class BFont {
 public:
  // A copy of be_plain_font.
  BFont();
  BFont(const BFont& font);
  explicit BFont(const BFont* font);
  BFont& operator=(const BFont& font);
  // The system fonts; usable in static initialisation.
  constexpr BFont(const char* family, const char* style, float size)
      : fFamily(),
        fStyle(),
        fSize(size),
        fShear(90),
        fRotation(0),
        fSpacing(B_CHAR_SPACING),
        fEncoding(B_UNICODE_UTF8),
        fFace(0),
        fFlags(0),
        fInstance(nullptr) {
    for (int i = 0; i < B_FONT_FAMILY_LENGTH && family[i] != 0; i++) fFamily[i] = family[i];
    for (int i = 0; i < B_FONT_STYLE_LENGTH && style[i] != 0; i++) fStyle[i] = style[i];
  }

  // B_OK, or B_NAME_NOT_FOUND when no installed font has that family (the
  // font is then unchanged). A null style keeps a style of the family.
  status_t SetFamilyAndStyle(const font_family family, const font_style style);
  // The family with the style that the face bits ask for.
  status_t SetFamilyAndFace(const font_family family, uint16 face);
  void GetFamilyAndStyle(font_family* family, font_style* style) const;

  void SetSize(float size);
  float Size() const { return fSize; }
  void SetShear(float shear) { fShear = shear; }
  float Shear() const { return fShear; }
  void SetRotation(float rotation) { fRotation = rotation; }
  float Rotation() const { return fRotation; }
  void SetSpacing(uint8 spacing) { fSpacing = spacing; }
  uint8 Spacing() const { return fSpacing; }
  void SetEncoding(uint8 encoding) { fEncoding = encoding; }
  uint8 Encoding() const { return fEncoding; }
  void SetFace(uint16 face);
  uint16 Face() const;
  void SetFlags(uint32 flags) { fFlags = flags; }
  uint32 Flags() const { return fFlags; }

  bool IsFixed() const;
  void GetHeight(font_height* height) const;
  // Width of the UTF-8 text: the sum of the characters' advances.
  float StringWidth(const char* text) const;
  float StringWidth(const char* text, int32 length) const;
  // Advances of count characters, in multiples of the size.
  void GetEscapements(const char text[], int32 count, float escapements[]) const;
  // Ink boxes of count characters: relative to each character's own origin
  // (AsGlyphs) or to the start of the string (AsString), y up to the baseline
  // negative. A character without ink gets an invalid box.
  void GetBoundingBoxesAsGlyphs(const char text[], int32 count, font_metric_mode mode,
                                BRect boxes[]) const;
  void GetBoundingBoxesAsString(const char text[], int32 count, font_metric_mode mode,
                                escapement_delta* delta, BRect boxes[]) const;

  bool operator==(const BFont& other) const;
  bool operator!=(const BFont& other) const { return !(*this == other); }
  void PrintToStream() const;

  // The loaded font at this size (null when none could be loaded).
  const interface_kit::FontInstance* Instance() const;

 private:
  void GetBoundingBoxes(const char text[], int32 count, font_metric_mode mode, bool asString,
                        escapement_delta* delta, BRect boxes[]) const;

  font_family fFamily;
  font_style fStyle;
  float fSize;
  float fShear;
  float fRotation;
  uint8 fSpacing;
  uint8 fEncoding;
  uint16 fFace;
  uint32 fFlags;
  // Found on first use; atomic because the system fonts are shared by
  // every thread.
  mutable std::atomic<const interface_kit::FontInstance*> fInstance;
};

extern const BFont* be_plain_font;
extern const BFont* be_bold_font;
extern const BFont* be_fixed_font;

namespace interface_kit {

// Whether text is antialiased when its font's flags do not say: off by
// default (headless and tests pin pixels), on when the display server shows
// real windows.
void SetTextAntialiasing(bool on);
bool TextAntialiasing();

// One rendered character: coverage bytes (0 none .. 255 full; only 0 and 255
// when not antialiased), placed at (origin.x + left, origin.y + top).
struct Glyph {
  int32 left;
  int32 top;
  int32 width;
  int32 height;
  float advance;  // pixels
  // Ink bounds relative to the origin (inkLeft > inkRight when no ink).
  int32 inkLeft, inkTop, inkRight, inkBottom;
  const uint8* coverage;  // width * height bytes, rows from the top
};

// A font file at one size. Made once per (file, size) and never freed, so
// a pointer to it stays valid for the life of the process. Its rendered
// glyphs are kept only while it is among the most recently used instances
// and the glyphs of all instances take at most GlyphCacheBudget() bytes: a
// glyph is valid while a use of its instance is open (FontUse), and is
// rendered again, the same, when asked for after that.
struct FontInstance {
  virtual ~FontInstance() {}
  // Opens and closes a use; any thread, no lock taken.
  virtual void BeginUse() const = 0;
  virtual void EndUse() const = 0;
  // The character's glyph; only while a use is open.
  virtual const Glyph* GlyphFor(uint32 codePoint, bool antialiased) const = 0;
  // The character's advance in pixels, the glyph's, from the font's
  // metrics: nothing is rendered. Any thread, a use open or not.
  virtual float Advance(uint32 codePoint) const = 0;
  // A box the ink of every glyph lies in, relative to the origin, y down,
  // so that a character whose box misses what is drawn need not be rendered.
  virtual BRect InkBounds() const = 0;
  virtual void GetHeight(font_height* height) const = 0;
  virtual bool IsFixed() const = 0;
  // Unhinted outline box of the character, pixels, y down (printing metric).
  virtual BRect OutlineBox(uint32 codePoint) const = 0;
};

// A use of an instance for the life of the object (none for null).
class FontUse {
 public:
  explicit FontUse(const FontInstance* instance) : fInstance(instance) {
    if (fInstance != nullptr) fInstance->BeginUse();
  }
  ~FontUse() {
    if (fInstance != nullptr) fInstance->EndUse();
  }
  FontUse(const FontUse&) = delete;
  FontUse& operator=(const FontUse&) = delete;

 private:
  const FontInstance* fInstance;
};

// The bytes the rendered glyphs of all instances take now (those of
// instances let go while a use was open included), and the most they take
// once no use is open; any thread.
size_t GlyphCacheBytes();
size_t GlyphCacheBudget();

// Next character of UTF-8 text; bytes that start no valid sequence stand for
// themselves (Latin-1), so nothing is lost. Advances *text.
uint32 NextCodePoint(const char** text, const char* end);

}  // namespace interface_kit
