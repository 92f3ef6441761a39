// File icons of our own: the kinds of entry the kit tells apart and their
// 16 x 16 pictures, drawn into CMAP8 bitmaps (doubled for 32 x 32). The
// same drawing answers BNodeInfo::GetTrackerIcon and BVolume::GetIcon,
// which are defined here so that the storage kit itself draws nothing.
//
// Ownership: the bitmaps are the caller's; the pictures are constant.
// Threading: every function may be called from any thread; a bitmap is
// drawn by one thread at a time (the caller's lock).
// Failure: B_BAD_VALUE for a null bitmap, a kind out of range, or a bitmap
// that is not CMAP8 of exactly the size asked for; the bitmap is then
// untouched.
#pragma once

#include <Mime.h>
#include <SupportDefs.h>

#include <sys/stat.h>

#include <string>

class BBitmap;

namespace platform {

// The kinds of icon the kit draws, in the order of their pictures.
enum IconKind {
  kFolderIcon,
  kDocumentIcon,
  kTextIcon,
  kImageIcon,
  kAudioIcon,
  kVideoIcon,
  kArchiveIcon,
  kApplicationIcon,
  kVolumeIcon,
  kIconKindCount
};
// The kind for a node at `path` (followed) with its stored type (null
// when it has none: then its name's extension, then its execute bits).
IconKind icon_kind(const std::string& path, const char* type);
// The same for a node whose stat (links followed) is known already: no
// further look-up.
IconKind icon_kind(const std::string& path, const char* type, const struct stat& followed);
// The picture of `kind`, with a link's arrow over it when `link` is set.
status_t draw_icon(IconKind kind, bool link, BBitmap* icon, icon_size which);

}  // namespace platform
