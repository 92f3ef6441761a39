// Fonts: names resolved by fontconfig, glyphs rendered by FreeType. An
// instance (a font file at one size) lives for the process; its face and
// glyphs stay loaded only while it is among the most recently used, and the
// glyphs of all instances together within a budget of bytes. FreeType is
// entered under one lock, and only when a glyph, an advance or a face is
// needed; printable ASCII glyphs and advances are then found without any
// lock. Measuring renders nothing: advances come from the font's metrics.
#include <Font.h>
#include <String.h>
#include <Utf8.h>

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_ADVANCES_H
#include FT_OUTLINE_H
#include <math.h>
#include <stdio.h>
#include <string.h>
#include <strings.h>

#if defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(leak_sanitizer)
#include <sanitizer/lsan_interface.h>
#define FONT_IGNORE_LIBRARY_LEAKS 1
#endif
#endif

#include <algorithm>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

using interface_kit::FontInstance;
using interface_kit::Glyph;

static BFont sPlainFont("DejaVu Sans", "Book", 10);
static BFont sBoldFont("DejaVu Sans", "Bold", 12);
static BFont sFixedFont("DejaVu Sans Mono", "Book", 12);
const BFont* be_plain_font = &sPlainFont;
const BFont* be_bold_font = &sBoldFont;
const BFont* be_fixed_font = &sFixedFont;

namespace {

std::atomic<bool> sAntialiasing(false);

// Everything that touches FreeType or fontconfig holds this.
std::mutex& engine_lock() {
  static std::mutex lock;
  return lock;
}

FT_Library library() {  // engine_lock held
  static FT_Library lib = nullptr;
  static bool tried = false;
  if (!tried) {
    tried = true;
    if (FT_Init_FreeType(&lib) != 0) lib = nullptr;
  }
  return lib;
}

// fontconfig keeps blocks of its configuration that it never frees; they
// are not ours to report.
struct LibraryAllocations {
  LibraryAllocations() {
#ifdef FONT_IGNORE_LIBRARY_LEAKS
    __lsan_disable();
#endif
  }
  ~LibraryAllocations() {
#ifdef FONT_IGNORE_LIBRARY_LEAKS
    __lsan_enable();
#endif
  }
};

struct Resolved {
  bool found = false;
  std::string file;
  int index = 0;
  std::string family;
  std::string style;
};

bool family_matches(FcPattern* match, const char* family) {
  FcChar8* value = nullptr;
  for (int i = 0; FcPatternGetString(match, FC_FAMILY, i, &value) == FcResultMatch; i++)
    if (strcasecmp((const char*)value, family) == 0) return true;
  return false;
}

// The most family and style answers kept; past that they are asked anew.
constexpr size_t kResolvedNames = 256;

// The installed font of a family with the style (when not null) or the
// weight and slant of the face bits. engine_lock held.
Resolved resolve(const char* family, const char* style, int face) {
  static std::map<std::string, Resolved>& cache = *new std::map<std::string, Resolved>();
  std::string key = std::string(family) + '\n' + (style ? style : "") + '\n' + std::to_string(face);
  auto it = cache.find(key);
  if (it != cache.end()) return it->second;

  // Names come from styled text too: the answers kept stay few.
  if (cache.size() >= kResolvedNames) cache.clear();
  Resolved r;
  LibraryAllocations ignored;
  if (FcInit()) {
    FcPattern* pattern = FcPatternCreate();
    FcPatternAddString(pattern, FC_FAMILY, (const FcChar8*)family);
    if (style != nullptr && style[0] != 0) {
      FcPatternAddString(pattern, FC_STYLE, (const FcChar8*)style);
    } else {
      FcPatternAddInteger(pattern, FC_WEIGHT,
                          (face & B_BOLD_FACE) ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
      FcPatternAddInteger(pattern, FC_SLANT,
                          (face & B_ITALIC_FACE) ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
    }
    FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result;
    FcPattern* match = FcFontMatch(nullptr, pattern, &result);
    FcChar8* file = nullptr;
    FcChar8* actualStyle = nullptr;
    if (match != nullptr && family_matches(match, family) &&
        FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch) {
      r.found = true;
      r.file = (const char*)file;
      FcPatternGetInteger(match, FC_INDEX, 0, &r.index);
      r.family = family;
      if (FcPatternGetString(match, FC_STYLE, 0, &actualStyle) == FcResultMatch)
        r.style = (const char*)actualStyle;
    }
    if (match != nullptr) FcPatternDestroy(match);
    FcPatternDestroy(pattern);
  }
  cache[key] = r;
  return r;
}

// What an instance loads to render: its own FreeType face at its size and
// the glyphs rendered from it. Made and freed under engine_lock.
struct FaceState {
  FaceState(FT_Face loaded) : face(loaded) {
    for (auto& table : ascii)
      for (auto& slot : table) slot.store(nullptr, std::memory_order_relaxed);
  }
  ~FaceState() { FT_Done_Face(face); }
  FaceState(const FaceState&) = delete;
  FaceState& operator=(const FaceState&) = delete;

  FT_Face face;
  std::atomic<const Glyph*> ascii[2][128];
  // Rendered glyphs by glyph index (and antialiasing), so that every
  // character the font lacks shares its one missing-glyph box.
  std::unordered_map<uint64, std::unique_ptr<Glyph>> glyphs;
  std::vector<std::vector<uint8>> coverage;
  size_t bytes = 0;  // what the glyphs take
};

// The most instances that keep a face and glyphs loaded at once; the
// least recently used one beyond that lets them go (once no use of it is
// open) and loads them again when it is next drawn.
constexpr size_t kLoadedInstances = 48;

// The most bytes the rendered glyphs of all instances take together; past
// it the least recently used instances let theirs go, the one drawing last
// (a single glyph of a huge size takes megabytes).
constexpr size_t kGlyphBudget = 32u << 20;

// The bytes one rendered glyph takes, with its share of the tables.
size_t glyph_cost(const Glyph& glyph) {
  return sizeof(Glyph) + 64 + (size_t)glyph.width * (size_t)glyph.height;
}

// The face of `file` at `size`, or null. engine_lock held.
FT_Face open_face(const std::string& file, int index, float size) {
  FT_Face face = nullptr;
  if (library() == nullptr || FT_New_Face(library(), file.c_str(), index, &face) != 0)
    return nullptr;
  if (FT_Set_Char_Size(face, 0, (FT_F26Dot6)(size * 64 + 0.5f), 72, 72) != 0 ||
      face->units_per_EM <= 0) {
    FT_Done_Face(face);
    return nullptr;
  }
  return face;
}

class FtInstance : public FontInstance {
 public:
  // Takes the face it was found with as its first loaded state.
  FtInstance(const std::string& file, int index, float size, FT_Face face)
      : fFile(file), fIndex(index), fSize(size), fFixed(FT_IS_FIXED_WIDTH(face)) {
    const float scale = fSize / face->units_per_EM;
    fHeight.ascent = face->ascender * scale;
    fHeight.descent = -face->descender * scale;
    const float leading = (face->height - (face->ascender - face->descender)) * scale;
    fHeight.leading = leading > 0 ? leading : 0;
    for (uint32 code = 0; code < 128; code++) fAsciiAdvance[code] = AdvanceIn(face, code);
    // Hinting and rounding move ink by a pixel or so beyond the design box.
    const FT_BBox& box = face->bbox;
    if (box.xMin < box.xMax && box.yMin < box.yMax)
      fInkBounds = BRect(floorf(box.xMin * scale) - 2, floorf(-box.yMax * scale) - 2,
                         ceilf(box.xMax * scale) + 2, ceilf(-box.yMin * scale) + 2);
    _Adopt(new FaceState(face));
  }

  void BeginUse() const override {
    fUses.fetch_add(1, std::memory_order_seq_cst);
    fLastUse.store(sUseClock.fetch_add(1, std::memory_order_relaxed), std::memory_order_relaxed);
  }
  void EndUse() const override { fUses.fetch_sub(1, std::memory_order_release); }

  const Glyph* GlyphFor(uint32 codePoint, bool antialiased) const override {
    const int table = antialiased ? 1 : 0;
    if (codePoint < 128) {
      // A use is open: the state seen here stays until it ends.
      const FaceState* state = fState.load(std::memory_order_seq_cst);
      const Glyph* glyph = state != nullptr
                               ? state->ascii[table][codePoint].load(std::memory_order_acquire)
                               : nullptr;
      if (glyph != nullptr) return glyph;
    }
    std::lock_guard<std::mutex> guard(engine_lock());
    FaceState* state = _Loaded();
    if (state == nullptr) return &sEmptyGlyph;
    const FT_UInt index = FT_Get_Char_Index(state->face, codePoint);
    const uint64 key = (uint64)index << 1 | (uint64)table;
    const Glyph* result = nullptr;
    auto it = state->glyphs.find(key);
    if (it != state->glyphs.end()) {
      result = it->second.get();
    } else {
      std::unique_ptr<Glyph> glyph = Render(state, index, antialiased);
      result = glyph.get();
      const size_t cost = glyph_cost(*glyph);
      state->bytes += cost;
      sGlyphBytes += cost;
      state->glyphs[key] = std::move(glyph);
    }
    if (codePoint < 128) state->ascii[table][codePoint].store(result, std::memory_order_release);
    // The glyph stays valid while this use is open, even when its state
    // is let go here.
    _KeepWithinBudget();
    return result;
  }

  float Advance(uint32 codePoint) const override {
    if (codePoint < 128) return fAsciiAdvance[codePoint];
    std::lock_guard<std::mutex> guard(engine_lock());
    FaceState* state = _Loaded();
    return state != nullptr ? AdvanceIn(state->face, codePoint) : 0;
  }

  BRect InkBounds() const override { return fInkBounds; }

  // The bytes the glyphs of all instances take, those let go but still in
  // use included. engine_lock held.
  static size_t GlyphBytes() {
    _FreeRetired();
    size_t bytes = sGlyphBytes;
    for (const auto& retired : sRetired()) bytes += retired.second->bytes;
    return bytes;
  }

  void GetHeight(font_height* height) const override { *height = fHeight; }

  bool IsFixed() const override { return fFixed; }

  BRect OutlineBox(uint32 codePoint) const override {
    std::lock_guard<std::mutex> guard(engine_lock());
    FaceState* state = _Loaded();
    if (state == nullptr) return BRect();
    const FT_Face face = state->face;
    const FT_UInt index = FT_Get_Char_Index(face, codePoint);
    if (FT_Load_Glyph(face, index, FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP) != 0 ||
        face->glyph->format != FT_GLYPH_FORMAT_OUTLINE || face->glyph->outline.n_points == 0)
      return BRect();
    FT_BBox box;
    FT_Outline_Get_CBox(&face->glyph->outline, &box);
    return BRect(box.xMin / 64.0f, -box.yMax / 64.0f, box.xMax / 64.0f, -box.yMin / 64.0f);
  }

 private:
  // The loaded state, loaded again when it was let go. engine_lock held.
  FaceState* _Loaded() const {
    FaceState* state = fState.load(std::memory_order_relaxed);
    if (state != nullptr) return state;
    FT_Face face = open_face(fFile, fIndex, fSize);
    if (face == nullptr) return nullptr;
    state = new FaceState(face);
    _Adopt(state);
    return state;
  }

  // Makes `state` this instance's and lets the least recently used others
  // go beyond the bound. engine_lock held.
  void _Adopt(FaceState* state) const {
    fState.store(state, std::memory_order_seq_cst);
    std::vector<const FtInstance*>& loaded = sLoaded();
    loaded.push_back(this);
    _FreeRetired();
    while (loaded.size() > kLoadedInstances) _Retire(_LeastRecentlyUsed(false));
  }

  // Lets the least recently used glyphs go while they take more than the
  // budget: other instances' first, this one's last. engine_lock held.
  void _KeepWithinBudget() const {
    while (sGlyphBytes > kGlyphBudget) {
      auto victim = _LeastRecentlyUsed(true);
      if (victim == sLoaded().end()) victim = std::find(sLoaded().begin(), sLoaded().end(), this);
      if (victim == sLoaded().end()) return;
      _Retire(victim);
    }
  }

  // The loaded instance other than this one used longest ago (with
  // `withGlyphs`, of those holding glyphs); end() when there is none.
  // engine_lock held.
  std::vector<const FtInstance*>::iterator _LeastRecentlyUsed(bool withGlyphs) const {
    std::vector<const FtInstance*>& loaded = sLoaded();
    auto oldest = loaded.end();
    for (auto it = loaded.begin(); it != loaded.end(); ++it) {
      if (*it == this) continue;
      if (withGlyphs && (*it)->fState.load(std::memory_order_relaxed)->bytes == 0) continue;
      if (oldest == loaded.end() || (*it)->fLastUse.load(std::memory_order_relaxed) <
                                        (*oldest)->fLastUse.load(std::memory_order_relaxed))
        oldest = it;
    }
    return oldest;
  }

  // Lets the loaded instance at `it` go: its state is freed once no use of
  // it is open. engine_lock held.
  static void _Retire(std::vector<const FtInstance*>::iterator it) {
    const FtInstance* victim = *it;
    sLoaded().erase(it);
    // A reader opens its use before it reads the state: after the state
    // is taken away here, a use seen closed cannot still hold it.
    FaceState* gone = victim->fState.exchange(nullptr, std::memory_order_seq_cst);
    sGlyphBytes -= gone->bytes;
    sRetired().emplace_back(victim, gone);
    _FreeRetired();
  }

  // Frees the let-go states of instances that no use holds. engine_lock held.
  static void _FreeRetired() {
    std::vector<std::pair<const FtInstance*, FaceState*>>& retired = sRetired();
    for (size_t i = 0; i < retired.size();) {
      if (retired[i].first->fUses.load(std::memory_order_seq_cst) == 0) {
        delete retired[i].second;
        retired[i] = retired.back();
        retired.pop_back();
      } else {
        i++;
      }
    }
  }

  static std::vector<const FtInstance*>& sLoaded() {
    static std::vector<const FtInstance*>& loaded = *new std::vector<const FtInstance*>();
    return loaded;
  }
  static std::vector<std::pair<const FtInstance*, FaceState*>>& sRetired() {
    static auto& retired = *new std::vector<std::pair<const FtInstance*, FaceState*>>();
    return retired;
  }

  // The unhinted advance of the character, pixels; 0 when the font cannot
  // say. It equals the advance of the glyph rendered. engine_lock held.
  static float AdvanceIn(FT_Face face, uint32 codePoint) {
    FT_Fixed advance = 0;
    if (FT_Get_Advance(face, FT_Get_Char_Index(face, codePoint), FT_LOAD_NO_HINTING, &advance) != 0)
      return 0;
    return advance / 65536.0f;
  }

  // The glyph of the font's glyph `index`. engine_lock held.
  static std::unique_ptr<Glyph> Render(FaceState* state, FT_UInt index, bool antialiased) {
    std::unique_ptr<Glyph> glyph(new Glyph());
    glyph->inkLeft = 0;
    glyph->inkRight = -1;
    glyph->inkTop = 0;
    glyph->inkBottom = -1;
    glyph->coverage = nullptr;
    const FT_Face face = state->face;
    const FT_Int32 flags = antialiased ? FT_LOAD_RENDER | FT_LOAD_TARGET_LIGHT
                                       : FT_LOAD_RENDER | FT_LOAD_TARGET_MONO | FT_LOAD_MONOCHROME;
    if (FT_Load_Glyph(face, index, flags) != 0) return glyph;
    const FT_GlyphSlot slot = face->glyph;
    const FT_Bitmap& bitmap = slot->bitmap;
    glyph->advance = slot->linearHoriAdvance / 65536.0f;
    glyph->left = slot->bitmap_left;
    glyph->top = -slot->bitmap_top;
    glyph->width = (int32)bitmap.width;
    glyph->height = (int32)bitmap.rows;
    std::vector<uint8>& coverage =
        state->coverage.emplace_back(std::vector<uint8>((size_t)glyph->width * glyph->height));
    for (int32 y = 0; y < glyph->height; y++) {
      const uint8* row = bitmap.buffer + (ptrdiff_t)y * bitmap.pitch;
      for (int32 x = 0; x < glyph->width; x++) {
        uint8 value = 0;
        if (bitmap.pixel_mode == FT_PIXEL_MODE_MONO)
          value = (row[x >> 3] & (0x80 >> (x & 7))) ? 255 : 0;
        else if (bitmap.pixel_mode == FT_PIXEL_MODE_GRAY)
          value = (uint8)(row[x] * 255 / (bitmap.num_grays > 1 ? bitmap.num_grays - 1 : 255));
        coverage[(size_t)y * glyph->width + x] = value;
        if (value == 0) continue;
        const int32 px = glyph->left + x, py = glyph->top + y;
        if (glyph->inkLeft > glyph->inkRight) {
          glyph->inkLeft = glyph->inkRight = px;
          glyph->inkTop = glyph->inkBottom = py;
        } else {
          glyph->inkLeft = std::min(glyph->inkLeft, px);
          glyph->inkRight = std::max(glyph->inkRight, px);
          glyph->inkTop = std::min(glyph->inkTop, py);
          glyph->inkBottom = std::max(glyph->inkBottom, py);
        }
      }
    }
    glyph->coverage = coverage.data();
    return glyph;
  }

  static inline std::atomic<uint64> sUseClock{0};
  // What the glyphs of the loaded states take. engine_lock held.
  static inline size_t sGlyphBytes = 0;
  // What a glyph is when its face can no longer be loaded: no ink, no advance.
  static inline Glyph sEmptyGlyph = {0, 0, 0, 0, 0, 0, 0, -1, -1, nullptr};

  const std::string fFile;
  const int fIndex;
  const float fSize;
  const bool fFixed;
  font_height fHeight;
  float fAsciiAdvance[128];
  // No box known: every glyph may be anywhere.
  BRect fInkBounds{-1e9f, -1e9f, 1e9f, 1e9f};
  mutable std::atomic<FaceState*> fState{nullptr};
  mutable std::atomic<int32> fUses{0};
  mutable std::atomic<uint64> fLastUse{0};
};

// engine_lock held. The table of instances is never destroyed (threads may
// still draw text while the process exits); an instance is a few numbers,
// and only the most recently used ones keep a face and glyphs loaded.
const FontInstance* instance_for(const Resolved& r, float size) {
  static std::map<std::string, FtInstance*>& instances = *new std::map<std::string, FtInstance*>();
  if (!r.found || !(size > 0) || size > 10000) return nullptr;
  const std::string key =
      r.file + '\n' + std::to_string(r.index) + '\n' + std::to_string((long)(size * 64 + 0.5f));
  auto it = instances.find(key);
  if (it != instances.end()) return it->second;
  FT_Face face = open_face(r.file, r.index, size);
  FtInstance* result = face != nullptr ? new FtInstance(r.file, r.index, size, face) : nullptr;
  instances[key] = result;
  return result;
}

// A name too long for its field keeps whole characters: menus show it.
void copy_name(char* to, const char* from, size_t capacity) {
  const size_t kept = utf8_prefix_length(from, strlen(from), capacity - 1);
  memmove(to, from, kept);
  to[kept] = 0;
}

bool is_bold_style(const char* style) { return strstr(style, "Bold") != nullptr; }
bool is_italic_style(const char* style) {
  return strstr(style, "Oblique") != nullptr || strstr(style, "Italic") != nullptr;
}

}  // namespace

void interface_kit::SetTextAntialiasing(bool on) { sAntialiasing.store(on); }

size_t interface_kit::GlyphCacheBytes() {
  std::lock_guard<std::mutex> guard(engine_lock());
  return FtInstance::GlyphBytes();
}

size_t interface_kit::GlyphCacheBudget() { return kGlyphBudget; }

bool interface_kit::TextAntialiasing() { return sAntialiasing.load(); }

uint32 interface_kit::NextCodePoint(const char** text, const char* end) {
  const uint8* p = (const uint8*)*text;
  const uint8* e = (const uint8*)end;
  const uint32 first = p[0];
  int length = 0;
  uint32 value = 0, minimum = 0;
  if (first < 0x80) {
    *text += 1;
    return first;
  } else if ((first & 0xe0) == 0xc0) {
    length = 2, value = first & 0x1f, minimum = 0x80;
  } else if ((first & 0xf0) == 0xe0) {
    length = 3, value = first & 0x0f, minimum = 0x800;
  } else if ((first & 0xf8) == 0xf0) {
    length = 4, value = first & 0x07, minimum = 0x10000;
  }
  bool valid = length > 0 && e - p >= length;
  for (int i = 1; valid && i < length; i++) {
    if ((p[i] & 0xc0) != 0x80)
      valid = false;
    else
      value = value << 6 | (p[i] & 0x3f);
  }
  if (valid && value >= minimum && value <= 0x10ffff && !(value >= 0xd800 && value <= 0xdfff)) {
    *text += length;
    return value;
  }
  *text += 1;
  return first;
}

BFont::BFont() : BFont(*be_plain_font) {}

BFont::BFont(const BFont* font) : BFont(font != nullptr ? *font : *be_plain_font) {}

BFont::BFont(const BFont& font)
    : fSize(font.fSize),
      fShear(font.fShear),
      fRotation(font.fRotation),
      fSpacing(font.fSpacing),
      fEncoding(font.fEncoding),
      fFace(font.fFace),
      fFlags(font.fFlags),
      fInstance(font.fInstance.load(std::memory_order_relaxed)) {
  memcpy(fFamily, font.fFamily, sizeof(fFamily));
  memcpy(fStyle, font.fStyle, sizeof(fStyle));
}

BFont& BFont::operator=(const BFont& font) {
  if (this == &font) return *this;
  memcpy(fFamily, font.fFamily, sizeof(fFamily));
  memcpy(fStyle, font.fStyle, sizeof(fStyle));
  fSize = font.fSize;
  fShear = font.fShear;
  fRotation = font.fRotation;
  fSpacing = font.fSpacing;
  fEncoding = font.fEncoding;
  fFace = font.fFace;
  fFlags = font.fFlags;
  fInstance.store(font.fInstance.load(std::memory_order_relaxed), std::memory_order_relaxed);
  return *this;
}

status_t BFont::SetFamilyAndStyle(const font_family family, const font_style style) {
  const char* wantedFamily = family != nullptr ? family : fFamily;
  Resolved r;
  {
    std::lock_guard<std::mutex> guard(engine_lock());
    r = resolve(wantedFamily, style != nullptr ? style : "", style != nullptr ? 0 : fFace);
  }
  if (!r.found) return B_NAME_NOT_FOUND;
  copy_name(fFamily, r.family.c_str(), sizeof(fFamily));
  copy_name(fStyle, r.style.c_str(), sizeof(fStyle));
  fFace = 0;
  fInstance.store(nullptr);
  return B_OK;
}

status_t BFont::SetFamilyAndFace(const font_family family, uint16 face) {
  const char* wantedFamily = family != nullptr ? family : fFamily;
  Resolved r;
  {
    std::lock_guard<std::mutex> guard(engine_lock());
    r = resolve(wantedFamily, nullptr, face);
  }
  if (!r.found) return B_NAME_NOT_FOUND;
  copy_name(fFamily, r.family.c_str(), sizeof(fFamily));
  copy_name(fStyle, r.style.c_str(), sizeof(fStyle));
  fFace = face;
  fInstance.store(nullptr);
  return B_OK;
}

void BFont::GetFamilyAndStyle(font_family* family, font_style* style) const {
  if (family != nullptr) copy_name(*family, fFamily, sizeof(font_family));
  if (style != nullptr) copy_name(*style, fStyle, sizeof(font_style));
}

void BFont::SetSize(float size) {
  if (!(size >= 0)) size = 0;
  if (size > 10000) size = 10000;
  if (size == fSize) return;
  fSize = size;
  fInstance.store(nullptr);
}

void BFont::SetFace(uint16 face) {
  if (face == Face()) return;
  SetFamilyAndFace(fFamily, face);
}

uint16 BFont::Face() const {
  if (fFace != 0) return fFace;
  uint16 face = 0;
  if (is_bold_style(fStyle)) face |= B_BOLD_FACE;
  if (is_italic_style(fStyle)) face |= B_ITALIC_FACE;
  return face != 0 ? face : (uint16)B_REGULAR_FACE;
}

const FontInstance* BFont::Instance() const {
  const FontInstance* known = fInstance.load(std::memory_order_acquire);
  if (known != nullptr) return known;
  std::lock_guard<std::mutex> guard(engine_lock());
  const FontInstance* found = instance_for(resolve(fFamily, fStyle, 0), fSize);
  fInstance.store(found, std::memory_order_release);
  return found;
}

bool BFont::IsFixed() const {
  const FontInstance* font = Instance();
  return font != nullptr && font->IsFixed();
}

void BFont::GetHeight(font_height* height) const {
  if (height == nullptr) return;
  const FontInstance* font = Instance();
  if (font == nullptr) {
    *height = font_height{0, 0, 0};
    return;
  }
  font->GetHeight(height);
}

float BFont::StringWidth(const char* text) const {
  return text != nullptr ? StringWidth(text, (int32)strlen(text)) : 0;
}

float BFont::StringWidth(const char* text, int32 length) const {
  const FontInstance* font = Instance();
  const interface_kit::FontUse use(font);
  if (font == nullptr || text == nullptr || length <= 0) return 0;
  const char* end = text + length;
  float width = 0;
  while (text < end && *text != 0) width += font->Advance(interface_kit::NextCodePoint(&text, end));
  return width;
}

void BFont::GetEscapements(const char text[], int32 count, float escapements[]) const {
  const FontInstance* font = Instance();
  const interface_kit::FontUse use(font);
  const char* p = text;
  const char* end = text != nullptr ? text + strlen(text) : nullptr;
  for (int32 i = 0; i < count; i++) {
    escapements[i] = 0;
    if (font == nullptr || p == nullptr || p >= end) continue;
    const float advance = font->Advance(interface_kit::NextCodePoint(&p, end));
    escapements[i] = fSize > 0 ? advance / fSize : 0;
  }
}

void BFont::GetBoundingBoxesAsGlyphs(const char text[], int32 count, font_metric_mode mode,
                                     BRect boxes[]) const {
  GetBoundingBoxes(text, count, mode, false, nullptr, boxes);
}

void BFont::GetBoundingBoxesAsString(const char text[], int32 count, font_metric_mode mode,
                                     escapement_delta* delta, BRect boxes[]) const {
  GetBoundingBoxes(text, count, mode, true, delta, boxes);
}

void BFont::GetBoundingBoxes(const char text[], int32 count, font_metric_mode mode, bool asString,
                             escapement_delta* delta, BRect boxes[]) const {
  const FontInstance* font = Instance();
  const interface_kit::FontUse use(font);
  const char* p = text;
  const char* end = text != nullptr ? text + strlen(text) : nullptr;
  float pen = 0;
  for (int32 i = 0; i < count; i++) {
    boxes[i] = BRect();
    if (font == nullptr || p == nullptr || p >= end) continue;
    const uint32 code = interface_kit::NextCodePoint(&p, end);
    BRect box;
    if (mode == B_SCREEN_METRIC) {
      // The screen's box is the ink of the rendered glyph.
      const Glyph* glyph = font->GlyphFor(code, false);
      if (glyph->inkLeft <= glyph->inkRight)
        box = BRect(glyph->inkLeft, glyph->inkTop, glyph->inkRight, glyph->inkBottom);
    } else {
      box = font->OutlineBox(code);
    }
    if (asString && box.IsValid())
      box.OffsetBy(mode == B_SCREEN_METRIC ? floorf(pen + 0.5f) : pen, 0);
    boxes[i] = box;
    pen += font->Advance(code);
    if (delta != nullptr) pen += code == ' ' ? delta->space : delta->nonspace;
  }
}

bool BFont::operator==(const BFont& other) const {
  return strcmp(fFamily, other.fFamily) == 0 && strcmp(fStyle, other.fStyle) == 0 &&
         fSize == other.fSize && fShear == other.fShear && fRotation == other.fRotation &&
         fSpacing == other.fSpacing && fEncoding == other.fEncoding && Face() == other.Face() &&
         fFlags == other.fFlags;
}

void BFont::PrintToStream() const {
  printf("BFont(\"%s\", \"%s\", %.1f)\n", fFamily, fStyle, fSize);
}
