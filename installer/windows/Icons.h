// The installer's icons: the warning icon of the replace dialog, the small
// file and folder icons of the install window and the question mark of the
// help button, read from the program's own resources ('8BMP' "yellowicon",
// "filesmall", "foldersmall"; 'BMAP' "question": raw 8-bit colour-mapped
// pixels). The drawings themselves are in InstallerIconArt, from which the
// build writes those resources into the program.
#pragma once

#include <Entry.h>
#include <GraphicsDefs.h>
#include <Rect.h>

#include <string>

class BBitmap;
class BVolume;

// Null while their resource is missing; owned here (FreeGlobalIcons).
extern BBitmap* gYellowWarnIcon;    // 32 x 32
extern BBitmap* gGenericFileSIcon;  // 16 x 16
extern BBitmap* gGenericFolderSIcon;

// Loads the three icons from the resources of the program file; white
// becomes transparent in them.
void SetGlobalIcons(const entry_ref& appFile);
void FreeGlobalIcons();
// The 16 x 16 pixels of "question" from the program file, or false.
bool LoadQuestionBits(const entry_ref& appFile, uint8 bits[256]);

// A new 16 x 16 colour-mapped bitmap (the caller owns it) with the volume's
// small icon; blank when the volume cannot be read.
BBitmap* SIconOfVolume(BVolume* volume);
// A bitmap of `rect` holding `bits` (taken and freed), null for null bits;
// 8-bit bits are one byte a pixel.
void MakeIconBitmap(BBitmap** out, BRect rect, void* bits, color_space space);
// Every byte equal to the screen's index of `color` becomes transparent.
void MakeTransparent(void* bits, int32 length, rgb_color color);

// The drawings: one character a pixel ('.' transparent, others from the
// art's palette), converted to the system colour map's indices.
namespace InstallerIconArt {
struct Icon {
  const char* type;  // "BMAP" or "8BMP"
  const char* name;
  int32 size;  // width = height
  const char* const* rows;
};
extern const Icon kIcons[4];
// The icon's pixels as colour indices (size x size bytes).
std::string Pixels(const Icon& icon);
}  // namespace InstallerIconArt
