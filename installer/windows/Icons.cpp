// The installer's icons: loading them from the program's resources, the
// volume icon, and the drawings the build stores as those resources.
#include "Icons.h"

#include <Bitmap.h>
#include <File.h>
#include <Resources.h>
#include <Screen.h>
#include <Volume.h>

#include <stdlib.h>
#include <string.h>

// Turns icon resources of the program file into bitmaps, and the character drawings at the end
// into the bytes of those resources. On loading, a resource is accepted only at its exact size,
// copied out of BResources, made transparent where needed and moved into a bitmap. The three
// global bitmaps are filled by SetGlobalIcons and remain valid until FreeGlobalIcons or the next
// SetGlobalIcons. The names, types and sizes in kIcons have to agree with those the loading
// functions ask for.
BBitmap* gYellowWarnIcon = nullptr;
BBitmap* gGenericFileSIcon = nullptr;
BBitmap* gGenericFolderSIcon = nullptr;

namespace {

const type_code k8BitType = '8BMP';
const type_code kBitmapType = 'BMAP';

// The colour map is looked up with 5 bits for each of red, green and blue. For (255, 216, 0) that
// is 31 << 10 | 27 << 5 | 0 = 32608. Colours that differ only in the low 3 bits get the same
// index.
uint8 IndexOf(rgb_color color) {
  const color_map* map = system_colors();
  return map->index_map[((color.red >> 3) << 10) | ((color.green >> 3) << 5) | (color.blue >> 3)];
}

// A copy of the resource's bytes when it has exactly `length` of them.
void* LoadExact(BResources& resources, type_code type, const char* name, size_t length) {
  // The data belongs to the BResources object, which is a local of the callers, so they get a
  // malloc copy that they have to free. The size test also protects their fixed-size reads.
  size_t size = 0;
  const void* data = resources.LoadResource(type, name, &size);
  if (data == nullptr || size != length) return nullptr;
  void* copy = malloc(length);
  memcpy(copy, data, length);
  return copy;
}

bool OpenResources(const entry_ref& appFile, BFile* file, BResources* resources) {
  return file->SetTo(&appFile, B_READ_ONLY) == B_OK && resources->SetTo(file) == B_OK;
}

}  // namespace

void MakeTransparent(void* bits, int32 length, rgb_color color) {
  const uint8 index = IndexOf(color);
  uint8* bytes = static_cast<uint8*>(bits);
  for (int32 i = 0; i < length; i++)
    if (bytes[i] == index) bytes[i] = B_TRANSPARENT_MAGIC_CMAP8;
}

// The bits must come from malloc, since they are freed here, and must be packed without padding.
// The bitmap may pad its rows, hence the copy by rows. BRect edges are inclusive: (0, 0, 31, 31)
// gives a width of 31 + 1 = 32.
void MakeIconBitmap(BBitmap** out, BRect rect, void* bits, color_space space) {
  *out = nullptr;
  if (bits == nullptr) return;
  BBitmap* bitmap = new BBitmap(rect, space);
  const int32 width = rect.IntegerWidth() + 1;
  const int32 height = rect.IntegerHeight() + 1;
  const int32 pixelBytes = space == B_CMAP8 ? 1 : 4;
  const uint8* from = static_cast<const uint8*>(bits);
  uint8* to = static_cast<uint8*>(bitmap->Bits());
  for (int32 y = 0; y < height; y++)
    memcpy(to + y * bitmap->BytesPerRow(), from + y * width * pixelBytes, width * pixelBytes);
  free(bits);
  *out = bitmap;
}

void SetGlobalIcons(const entry_ref& appFile) {
  // Freeing first allows repeated calls and leaves the three pointers null when the program file
  // cannot be opened.
  FreeGlobalIcons();
  BFile file;
  BResources resources;
  if (!OpenResources(appFile, &file, &resources)) return;
  const rgb_color white = {255, 255, 255, 255};
  struct Wanted {
    const char* name;
    int32 size;
    BBitmap** slot;
  } wanted[] = {{"yellowicon", 32, &gYellowWarnIcon},
                {"filesmall", 16, &gGenericFileSIcon},
                {"foldersmall", 16, &gGenericFolderSIcon}};
  // The icons are independent of each other: a missing or wrongly sized resource leaves just its
  // own slot null, because MakeIconBitmap accepts null bits.
  for (const Wanted& w : wanted) {
    void* bits = LoadExact(resources, k8BitType, w.name, (size_t)(w.size * w.size));
    if (bits != nullptr) MakeTransparent(bits, w.size * w.size, white);
    MakeIconBitmap(w.slot, BRect(0, 0, w.size - 1, w.size - 1), bits, B_CMAP8);
  }
}

void FreeGlobalIcons() {
  delete gYellowWarnIcon;
  delete gGenericFileSIcon;
  delete gGenericFolderSIcon;
  gYellowWarnIcon = gGenericFileSIcon = gGenericFolderSIcon = nullptr;
}

// On false the caller's array is left untouched, so it must not be read then. The pixels are not
// passed through MakeTransparent: this drawing carries its own transparent bytes, and its white
// ones stay white.
bool LoadQuestionBits(const entry_ref& appFile, uint8 bits[256]) {
  BFile file;
  BResources resources;
  if (!OpenResources(appFile, &file, &resources)) return false;
  void* data = LoadExact(resources, kBitmapType, "question", 256);
  if (data == nullptr) return false;
  memcpy(bits, data, 256);
  free(data);
  return true;
}

BBitmap* SIconOfVolume(BVolume* volume) {
  BBitmap* icon = new BBitmap(BRect(0, 0, 15, 15), B_CMAP8);
  // Cleared before anything can fail, so a null or vanished volume, or a failing GetIcon, still
  // yields a defined, empty icon.
  memset(icon->Bits(), B_TRANSPARENT_MAGIC_CMAP8, icon->BitsLength());
  if (volume != nullptr && volume->InitCheck() == B_OK) {
    fs_info info;
    if (fs_stat_dev(volume->Device(), &info) == B_OK) volume->GetIcon(icon, B_MINI_ICON);
  }
  return icon;
}

namespace InstallerIconArt {

namespace {

// '.' transparent; the rest as below.
rgb_color ColorOf(char c) {
  // Pixels handles '.' before calling this. Any character not listed becomes white.
  switch (c) {
    case 'k':
      return {0, 0, 0, 255};
    case 'w':
      return {255, 255, 255, 255};
    case 'y':
      return {255, 216, 0, 255};
    case 'o':
      return {200, 140, 0, 255};
    case 'g':
      return {152, 152, 152, 255};
    case 'b':
      return {96, 128, 216, 255};
    case 't':
      return {255, 232, 150, 255};
    default:
      return {255, 255, 255, 255};
  }
}

const char* const kQuestion[16] = {
    "................", "................", ".....kkkkkk.....", "....kkwwwwkk....",
    "....kk....kk....", "..........kk....", ".........kk.....", "........kk......",
    ".......kk.......", ".......kk.......", ".......kk.......", "................",
    ".......kk.......", ".......kk.......", "................", "................",
};

// White is the background here and in the file and folder drawings; it turns transparent only when
// SetGlobalIcons loads them.
const char* const kWarning[32] = {
    "wwwwwwwwwwwwwwwkkwwwwwwwwwwwwwww", "wwwwwwwwwwwwwwkyykwwwwwwwwwwwwww",
    "wwwwwwwwwwwwwwkyykwwwwwwwwwwwwww", "wwwwwwwwwwwwwkyyyykwwwwwwwwwwwww",
    "wwwwwwwwwwwwwkyyyykwwwwwwwwwwwww", "wwwwwwwwwwwwkyyyyyykwwwwwwwwwwww",
    "wwwwwwwwwwwwkyyyyyykwwwwwwwwwwww", "wwwwwwwwwwwkyyykkyyykwwwwwwwwwww",
    "wwwwwwwwwwwkyykkkkyykwwwwwwwwwww", "wwwwwwwwwwkyyykkkkyyykwwwwwwwwww",
    "wwwwwwwwwwkyyykkkkyyykwwwwwwwwww", "wwwwwwwwwkyyyykkkkyyyykwwwwwwwww",
    "wwwwwwwwwkyyyykkkkyyyykwwwwwwwww", "wwwwwwwwkyyyyykkkkyyyyykwwwwwwww",
    "wwwwwwwwkyyyyykkkkyyyyykwwwwwwww", "wwwwwwwkyyyyyykkkkyyyyyykwwwwwww",
    "wwwwwwwkyyyyyyykkyyyyyyykwwwwwww", "wwwwwwkyyyyyyyykkyyyyyyyykwwwwww",
    "wwwwwwkyyyyyyyykkyyyyyyyykwwwwww", "wwwwwkyyyyyyyyyyyyyyyyyyyykwwwww",
    "wwwwwkyyyyyyyyykkyyyyyyyyykwwwww", "wwwwkyyyyyyyyykkkkyyyyyyyyykwwww",
    "wwwwkyyyyyyyyykkkkyyyyyyyyykwwww", "wwwkyyyyyyyyyyykkyyyyyyyyyyykwww",
    "wwwkyyyyyyyyyyyyyyyyyyyyyyyykwww", "wwkooooooooooooooooooooooooookww",
    "wwkkkkkkkkkkkkkkkkkkkkkkkkkkkkww", "wwwwwwwwwwwwwwwwwwwwwwwwwwwwwwww",
    "wwwwwwwwwwwwwwwwwwwwwwwwwwwwwwww", "wwwwwwwwwwwwwwwwwwwwwwwwwwwwwwww",
    "wwwwwwwwwwwwwwwwwwwwwwwwwwwwwwww", "wwwwwwwwwwwwwwwwwwwwwwwwwwwwwwww",
};

const char* const kFile[16] = {
    "wwkkkkkkkkwwwwww", "wwkggggggkkwwwww", "wwkggggggkgkwwww", "wwkggggggkkkkwww",
    "wwkgggggggggkwww", "wwkgkkkkkkggkwww", "wwkgggggggggkwww", "wwkgkkkkkkggkwww",
    "wwkgggggggggkwww", "wwkgkkkkkkggkwww", "wwkgggggggggkwww", "wwkgkkkkkggkwwww",
    "wwkgggggggggkwww", "wwkgggggggggkwww", "wwkkkkkkkkkkkwww", "wwwwwwwwwwwwwwww",
};

const char* const kFolder[16] = {
    "wwwwwwwwwwwwwwww", "wwwwwwwwwwwwwwww", "wkkkkkwwwwwwwwww", "kttttokwwwwwwwww",
    "kttttttkkkkkkkww", "ktttttttttttttkw", "kyyyyyyyyyyyyykw", "kyyyyyyyyyyyyykw",
    "kyyyyyyyyyyyyykw", "kyyyyyyyyyyyyykw", "kyyyyyyyyyyyyykw", "kyyyyyyyyyyyyykw",
    "koooooooooooooko", "wkkkkkkkkkkkkkkw", "wwwwwwwwwwwwwwww", "wwwwwwwwwwwwwwww",
};

}  // namespace

// LoadExact compares sizes exactly, so a changed size has to be changed in the loading code too:
// 16 x 16 is 256 bytes, 32 x 32 is 1024.
const Icon kIcons[4] = {
    {"BMAP", "question", 16, kQuestion},
    {"8BMP", "yellowicon", 32, kWarning},
    {"8BMP", "filesmall", 16, kFile},
    {"8BMP", "foldersmall", 16, kFolder},
};

// Writes the rows from top to bottom without padding, the layout the loading code copies from.
// Each drawing needs at least `size` rows of `size` characters, as the indexing does not check.
std::string Pixels(const Icon& icon) {
  std::string pixels;
  pixels.reserve((size_t)(icon.size * icon.size));
  for (int32 y = 0; y < icon.size; y++) {
    for (int32 x = 0; x < icon.size; x++) {
      const char c = icon.rows[y][x];
      pixels.push_back(c == '.' ? (char)B_TRANSPARENT_MAGIC_CMAP8 : (char)IndexOf(ColorOf(c)));
    }
  }
  return pixels;
}

}  // namespace InstallerIconArt
