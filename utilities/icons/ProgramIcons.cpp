// The utilities' program icons: the drawings, their resource table and
// reading them from a program file.
#include "ProgramIcons.h"

#include <File.h>
#include <GraphicsDefs.h>
#include <Resources.h>
#include <TypeConstants.h>

#include <cstring>

namespace utility_icons {

namespace {

// '.' is transparent; the other letters are these colours.
rgb_color ColorOf(char c) {
  // There is no case for 'w': it gets white from the default branch, as would any letter not
  // listed here. A new colour letter therefore needs its own case, or it draws as white without
  // complaint.
  switch (c) {
    case 'k':
      return {0, 0, 0, 255};
    case 'd':
      return {56, 56, 64, 255};
    case 'b':
      return {80, 112, 200, 255};
    case 'n':
      return {40, 176, 72, 255};
    default:
      return {255, 255, 255, 255};
  }
}

// The map is indexed by 15 bits, five for each of red, green and blue, so the low three bits of
// each channel are dropped. Colour 'b' (80, 112, 200) becomes 10, 14 and 25, giving entry 10240 +
// 448 + 25 = 10713. White gives the highest entry, 32767.
uint8 IndexOf(rgb_color color) {
  return system_colors()
      ->index_map[((color.red >> 3) << 10) | ((color.green >> 3) << 5) | (color.blue >> 3)];
}

// Appends the low byte first whatever the byte order of the building machine: 1024 becomes 00 04
// 00 00.
void PutU32(std::string* out, uint32 value) {
  for (int i = 0; i < 4; i++) out->push_back((char)((value >> (8 * i)) & 0xff));
}

// Every size but 32 maps to the mini type, so a caller has to check the size itself;
// LoadProgramIcon does this by comparing the data's length.
type_code TypeOf(int32 size) { return size == 32 ? B_LARGE_ICON_TYPE : B_MINI_ICON_TYPE; }

// A terminal window with a prompt.
const char* const kRun16[16] = {
    "................", "................", ".kkkkkkkkkkkkkk.", ".kbbbbbbbbbbbbk.",
    ".kddddddddddddk.", ".kddddddddddddk.", ".kdnddddddddddk.", ".kddndddddddddk.",
    ".kdddnddddddddk.", ".kddndddddddddk.", ".kdndddwwwwdddk.", ".kddddddddddddk.",
    ".kddddddddddddk.", ".kkkkkkkkkkkkkk.", "................", "................",
};

// Two rows stand on each source line, so the picture reads left to right, then down. IconPixels
// takes 32 rows of 32 characters from it.
const char* const kRun32[32] = {
    "................................", "................................",
    "................................", "................................",
    "..kkkkkkkkkkkkkkkkkkkkkkkkkkkk..", "..kbbbbbbbbbbbbbbbbbbbbbbbbbbk..",
    "..kbbbbbbbbbbbbbbbbbbbbbbbbbbk..", "..kbbbbbbbbbbbbbbbbbbbbbbbbbbk..",
    "..kddddddddddddddddddddddddddk..", "..kddddddddddddddddddddddddddk..",
    "..kddddddddddddddddddddddddddk..", "..kddddddddddddddddddddddddddk..",
    "..kdddnndddddddddddddddddddddk..", "..kddddnnddddddddddddddddddddk..",
    "..kdddddnndddddddddddddddddddk..", "..kddddddnnddddddddddddddddddk..",
    "..kdddddddnndddddddddddddddddk..", "..kddddddnnddddddddddddddddddk..",
    "..kdddddnndddddddddddddddddddk..", "..kddddnndddddwwwwwwwwdddddddk..",
    "..kdddnnddddddwwwwwwwwdddddddk..", "..kddddddddddddddddddddddddddk..",
    "..kddddddddddddddddddddddddddk..", "..kddddddddddddddddddddddddddk..",
    "..kddddddddddddddddddddddddddk..", "..kddddddddddddddddddddddddddk..",
    "..kddddddddddddddddddddddddddk..", "..kkkkkkkkkkkkkkkkkkkkkkkkkkkk..",
    "................................", "................................",
    "................................", "................................",
};

// A circular arrow: a service going round again.
const char* const kSorvix16[16] = {
    "................", "......kkkk..k...", "....kknnnnkkk...", "...knnkkkknnk...",
    "..knkk....kkkk..", "..knk...........", ".knk............", ".knk........kkk.",
    ".knk........knk.", ".knk........knk.", "..knk......knk..", "..knkk....kknk..",
    "...knnkkkknnk...", "....kknnnnkk....", "......kkkk......", "................",
};

// Only '.', 'k' and 'n' are used here, which just meets the three different pixel values the icon
// test asks for.
const char* const kSorvix32[32] = {
    "................................", "................................",
    "................................", "...........kkkkkkkkkk..kk.......",
    ".........kkkknnnnnnkkkkkk.......", "........kknnnnnnnnnnnnkkk.......",
    "......kkknnnnnkkkknnnkkkk.......", "......kknnnkkkkkkkkkkkkkk.......",
    ".....kknnnkk........kkkkk.......", "....kknnnkk.........kkkkkk......",
    "....knnnkk.........kkkkkkk......", "...kknnkk..........kkk..........",
    "...kknnk........................", "...knnnk................kknnk...",
    "...knnkk................kknnk...", "...knnkk................kknnk...",
    "...knnkk................kknnk...", "...knnkk................kknnk...",
    "...knnnk................knnnk...", "...kknnk................knnkk...",
    "...kknnkk..............kknnkk...", "....knnnkk............kknnnk....",
    "....kknnnkk..........kknnnkk....", ".....kknnnkk........kknnnkk.....",
    "......kknnnkkkkkkkkkknnnkk......", "......kkknnnnnkkkknnnnnkkk......",
    "........kknnnnnnnnnnnnkk........", ".........kkkknnnnnnkkkk.........",
    "...........kkkkkkkkkk...........", "................................",
    "................................", "................................",
};

}  // namespace

// The size beside each drawing must match its array, since IconPixels relies on it for both rows
// and columns. ResourceTable writes a program's entries in this order, the large icon first.
const ProgramIcon kProgramIcons[4] = {
    {"Run", 32, kRun32},
    {"Run", 16, kRun16},
    {"Sorvix", 32, kSorvix32},
    {"Sorvix", 16, kSorvix16},
};

// Pixels go out row by row from the top, so pixel (x, y) is byte y * size + x: 1024 bytes for a
// large icon, 256 for a mini one.
std::string IconPixels(const ProgramIcon& icon) {
  std::string pixels;
  pixels.reserve((size_t)(icon.size * icon.size));
  for (int32 y = 0; y < icon.size; y++)
    for (int32 x = 0; x < icon.size; x++) {
      const char c = icon.rows[y][x];
      // The '.' has to be caught before ColorOf, which would make it opaque white.
      pixels.push_back(c == '.' ? (char)B_TRANSPARENT_MAGIC_CMAP8 : (char)IndexOf(ColorOf(c)));
    }
  return pixels;
}

// The entries are gathered first because their count stands in front of them. For Run they take 16
// + 8 + 1024 = 1048 and 16 + 8 + 256 = 280 bytes, so with the 8-byte header the table has 1336.
std::string ResourceTable(const char* program) {
  std::string entries;
  uint32 count = 0;
  for (const ProgramIcon& icon : kProgramIcons) {
    if (strcmp(icon.program, program) != 0) continue;
    const std::string pixels = IconPixels(icon);
    PutU32(&entries, TypeOf(icon.size));
    PutU32(&entries, (uint32)kProgramIconId);
    // Both lengths precede the name and the pixels, which follow without a terminating null or
    // padding; a reader finds the next entry by these lengths alone.
    PutU32(&entries, (uint32)strlen(kProgramIconName));
    PutU32(&entries, (uint32)pixels.size());
    entries += kProgramIconName;
    entries += pixels;
    count++;
  }
  // An unknown program gives no table at all rather than a header with count 0, which lets the
  // writing tool tell it by emptiness.
  if (count == 0) return std::string();
  std::string table = "RSRC";
  PutU32(&table, count);
  return table + entries;
}

bool LoadProgramIcon(const char* programPath, int32 size, std::string* pixels) {
  BFile file(programPath, B_READ_ONLY);
  BResources resources;
  if (file.InitCheck() != B_OK || resources.SetTo(&file) != B_OK) return false;
  size_t length = 0;
  // The icon is found by type and id; its name is not compared.
  const void* data = resources.LoadResource(TypeOf(size), kProgramIconId, &length);
  // This also refuses sizes that have no icon type: 48 looks up the mini icon, whose 256 bytes are
  // not 2304.
  if (data == nullptr || length != (size_t)(size * size)) return false;
  // The bytes are copied because the loaded data belongs to `resources`, which goes at the end of
  // this function.
  pixels->assign(static_cast<const char*>(data), length);
  return true;
}

}  // namespace utility_icons
