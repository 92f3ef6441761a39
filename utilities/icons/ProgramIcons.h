// The utilities' program icons: our drawings of Run's and Sorvix's large
// (32 x 32) and mini (16 x 16) icons, the resource table the build adds to
// each program's ".rsrc" section, and reading them back from a program.
// Icons are raw 8-bit colour-mapped pixels, one byte a pixel, stored as
// B_LARGE_ICON_TYPE and B_MINI_ICON_TYPE, id kProgramIconId, named
// kProgramIconName.
#pragma once

#include <SupportDefs.h>

#include <string>

namespace utility_icons {

constexpr int32 kProgramIconId = 101;
constexpr const char* kProgramIconName = "STD_ICON";

struct ProgramIcon {
  const char* program;  // the executable's name
  int32 size;           // 16 or 32 (width = height)
  const char* const* rows;
};
// Every program's large and mini icon.
extern const ProgramIcon kProgramIcons[4];

// The icon's pixels as system colour-map indices (size x size bytes), the
// transparent index for '.'.
std::string IconPixels(const ProgramIcon& icon);
// The resource table (see BResources) holding `program`'s two icons; empty
// for a program without icons.
std::string ResourceTable(const char* program);
// The pixels of the program file's icon of that size, read through its
// resources; false (and `pixels` untouched) when the file has no such icon
// of exactly size x size bytes or cannot be read.
bool LoadProgramIcon(const char* programPath, int32 size, std::string* pixels);

}  // namespace utility_icons
