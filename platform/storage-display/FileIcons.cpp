// File icons of our own: 16 x 16 pictures per kind of entry, drawn into
// CMAP8 bitmaps (doubled for 32 x 32), chosen by folder, type and name.
#include <FileIcons.h>

#include <Bitmap.h>
#include <GraphicsDefs.h>
#include <NodeInfo.h>
#include <Volume.h>

#include <string.h>
#include <strings.h>
#include <sys/stat.h>

namespace {

// One picture per kind, in the order of platform::IconKind.
const char* const kPictures[][16] = {
    {// folder
     "................", "................", "..kkkkk.........", ".kYYYYYk........",
     ".kYYYYYYkkkkkkk.", ".kYYYYYYYYYYYYk.", ".kyyyyyyyyyyyyks", ".kyyyyyyyyyyyyks",
     ".kyyyyyyyyyyyyks", ".kyyyyyyyyyyyyks", ".kyyyyyyyyyyyyks", ".kyyyyyyyyyyyyks",
     ".kkkkkkkkkkkkkks", "..ssssssssssssss", "................", "................"},
    {// document
     "..kkkkkkkk......", "..kwwwwwwkk.....", "..kwwwwwwkwk....", "..kwwwwwwkkkk...",
     "..kwwwwwwwwwks..", "..kwwwwwwwwwks..", "..kwwwwwwwwwks..", "..kwwwwwwwwwks..",
     "..kwwwwwwwwwks..", "..kwwwwwwwwwks..", "..kwwwwwwwwwks..", "..kwwwwwwwwwks..",
     "..kwwwwwwwwwks..", "..kkkkkkkkkkks..", "...sssssssssss..", "................"},
    {// text
     "..kkkkkkkk......", "..kwwwwwwkk.....", "..kwggggwkwk....", "..kwwwwwwkkkk...",
     "..kwgggggggwks..", "..kwwwwwwwwwks..", "..kwggggggwwks..", "..kwwwwwwwwwks..",
     "..kwgggggggwks..", "..kwwwwwwwwwks..", "..kwgggggwwwks..", "..kwwwwwwwwwks..",
     "..kwwwwwwwwwks..", "..kkkkkkkkkkks..", "...sssssssssss..", "................"},
    {// image
     "..kkkkkkkk......", "..kwwwwwwkk.....", "..kwwwwwwkwk....", "..kwwwwwwkkkk...",
     "..kwbbbbbbbwks..", "..kwbbbYYbbwks..", "..kwbbbYYbbwks..", "..kwbbbbbbbwks..",
     "..kwbbeebbbwks..", "..kweeeeebbwks..", "..kweeeeeeewks..", "..kwwwwwwwwwks..",
     "..kwwwwwwwwwks..", "..kkkkkkkkkkks..", "...sssssssssss..", "................"},
    {// audio
     "..kkkkkkkk......", "..kwwwwwwkk.....", "..kwwwwwwkwk....", "..kwwwwwwkkkk...",
     "..kwwwwbbbwwks..", "..kwwwwbwbbwks..", "..kwwwwbwwbwks..", "..kwwwwbwwwwks..",
     "..kwwwwbwwwwks..", "..kwwbbbwwwwks..", "..kwbbbbwwwwks..", "..kwwbbwwwwwks..",
     "..kwwwwwwwwwks..", "..kkkkkkkkkkks..", "...sssssssssss..", "................"},
    {// video
     "..kkkkkkkk......", "..kwwwwwwkk.....", "..kwwwwwwkwk....", "..kwwwwwwkkkk...",
     "..kwkkkkkkkwks..", "..kwkwkwkwkwks..", "..kwkkkkkkkwks..", "..kwkbbbbbkwks..",
     "..kwkbbbbbkwks..", "..kwkkkkkkkwks..", "..kwkwkwkwkwks..", "..kwkkkkkkkwks..",
     "..kwwwwwwwwwks..", "..kkkkkkkkkkks..", "...sssssssssss..", "................"},
    {// archive
     "..kkkkkkkk......", "..kwwwwwkwk.....", "..kwwwwkwwkk....", "..kwwwwwkwkkk...",
     "..kwwwwkwwwwks..", "..kwwwwwkwwwks..", "..kwwwwkwwwwks..", "..kwwwwwkwwwks..",
     "..kwwwwkkkwwks..", "..kwwwwkgkwwks..", "..kwwwwkkkwwks..", "..kwwwwwwwwwks..",
     "..kwwwwwwwwwks..", "..kkkkkkkkkkks..", "...sssssssssss..", "................"},
    {// application
     "................", ".......kk.......", "......kbbk......", ".....kbbbbk.....",
     "....kbbwwbbk....", "...kbbwwwwbbk...", "..kbbwwrrwwbbk..", ".kbbwwrrrrwwbbk.",
     ".kbbwwrrrrwwbbks", "..kbbwwrrwwbbks.", "...kbbwwwwbbks..", "....kbbwwbbks...",
     ".....kbbbbks....", "......kbbks.....", ".......kks......", "........s......."},
    {// volume
     "................", "................", "................", "................",
     "..kkkkkkkkkkkk..", ".kwwwwwwwwwwwwk.", ".kwwwwwwwwwwwwks", ".kggggggggggggks",
     ".kggggggggggeeks", ".kggggggggggggks", ".kkkkkkkkkkkkkks", "..ssssssssssssss",
     "................", "................", "................", "................"},
};

// The arrow drawn over the icon of a link.
const char* const kLinkMark[16] = {
    "................", "................", "................", "................",
    "................", "................", "................", "................",
    "................", "kkkkkkk.........", "kwwkkkk.........", "kwwwkkk.........",
    "kwwkwkk.........", "kwkwwwk.........", "kkwwwwk.........", "kkkkkkk.........",
};

// Turns one letter of a picture into an index of the system palette. The '.' has no case of its
// own: it falls to the default, as an unknown letter would, and the pixel is transparent.
uint8 index_for(char code) {
  uint32 rgb;
  switch (code) {
    case 'k':
      rgb = 0x000000;
      break;
    case 'w':
      rgb = 0xffffff;
      break;
    case 'y':
      rgb = 0xffcb00;
      break;
    case 'Y':
      rgb = 0xffe680;
      break;
    case 's':
      rgb = 0x989898;
      break;
    case 'g':
      rgb = 0x606060;
      break;
    case 'b':
      rgb = 0x0060c8;
      break;
    case 'e':
      rgb = 0x00a040;
      break;
    case 'r':
      rgb = 0xc82020;
      break;
    default:
      return B_TRANSPARENT_MAGIC_CMAP8;
  }
  // index_map is indexed by a 15-bit colour, five bits each for red, green and blue, so the low
  // three bits of each channel are dropped. For 'y', 0xffcb00 gives 31, 25 and 0, which is 31 *
  // 1024 + 25 * 32 = 32544.
  uint32 rgb15 = ((rgb >> 19) & 31) << 10 | ((rgb >> 11) & 31) << 5 | ((rgb >> 3) & 31);
  return system_colors()->index_map[rgb15];
}

// Types by their start, then by whole text.
struct TypeKind {
  const char* type;
  // When set, type is only a beginning, slash included: "text/" takes "text/x-source" but not
  // "textual/x". Otherwise the whole text must match. Case is ignored either way.
  bool prefix;
  platform::IconKind kind;
};

// Searched from the top, and the first match wins: an exact type that needs another icon than its
// family must stand before the family's prefix.
const TypeKind kTypeKinds[] = {
    {B_DIRECTORY_MIME_TYPE, false, platform::kFolderIcon},
    {"text/", true, platform::kTextIcon},
    {"image/", true, platform::kImageIcon},
    {"audio/", true, platform::kAudioIcon},
    {"video/", true, platform::kVideoIcon},
    {"application/zip", false, platform::kArchiveIcon},
    {"application/x-tar", false, platform::kArchiveIcon},
    {"application/gzip", false, platform::kArchiveIcon},
    {"application/x-bzip2", false, platform::kArchiveIcon},
    {"application/x-xz", false, platform::kArchiveIcon},
    {"application/x-7z-compressed", false, platform::kArchiveIcon},
    {B_APP_MIME_TYPE, false, platform::kApplicationIcon},
    {"application/x-executable", false, platform::kApplicationIcon},
    {"application/x-pie-executable", false, platform::kApplicationIcon},
    {"application/x-sharedlib", false, platform::kApplicationIcon},
};

// Names without a stored type: by their extension.
struct ExtensionKind {
  // Written without the dot and compared whole, ignoring case: "JPG" matches "jpg", "jpgx" does
  // not.
  const char* extension;
  platform::IconKind kind;
};

// Only the part after the last dot is looked up, so "backup.tar.gz" is found through "gz"; an
// entry such as "tar.gz" could never match.
const ExtensionKind kExtensionKinds[] = {
    {"txt", platform::kTextIcon},    {"md", platform::kTextIcon},
    {"c", platform::kTextIcon},      {"cpp", platform::kTextIcon},
    {"h", platform::kTextIcon},      {"html", platform::kTextIcon},
    {"png", platform::kImageIcon},   {"jpg", platform::kImageIcon},
    {"jpeg", platform::kImageIcon},  {"gif", platform::kImageIcon},
    {"bmp", platform::kImageIcon},   {"mp3", platform::kAudioIcon},
    {"wav", platform::kAudioIcon},   {"ogg", platform::kAudioIcon},
    {"mp4", platform::kVideoIcon},   {"mkv", platform::kVideoIcon},
    {"zip", platform::kArchiveIcon}, {"tar", platform::kArchiveIcon},
    {"gz", platform::kArchiveIcon},  {"xz", platform::kArchiveIcon},
};

}  // namespace

namespace platform {

// Looks the node up and leaves the choice to the overload below. When stat fails, the type and the
// extension can still decide, and a document is the last resort.
IconKind icon_kind(const std::string& path, const char* type) {
  // A node that cannot be looked at has no mode: no folder, no execute bits.
  struct stat st;
  if (stat(path.c_str(), &st) != 0) memset(&st, 0, sizeof st);
  return icon_kind(path, type, st);
}

// The order is the rule: folder, stored type, extension, execute bits, and the first that decides
// ends the search. kVolumeIcon is never an answer here; BVolume::GetIcon asks for it directly.
IconKind icon_kind(const std::string& path, const char* type, const struct stat& st) {
  if (S_ISDIR(st.st_mode)) return kFolderIcon;
  // An empty type counts as no type, so the name gets its turn.
  if (type != nullptr && type[0] != '\0') {
    for (const TypeKind& entry : kTypeKinds) {
      bool match = entry.prefix ? strncasecmp(type, entry.type, strlen(entry.type)) == 0
                                : strcasecmp(type, entry.type) == 0;
      if (match) return entry.kind;
    }
    // A stored type that the table lacks still outranks the name: "notes.txt" typed
    // "application/pdf" is a document, not a text.
    return kDocumentIcon;
  }
  size_t slash = path.rfind('/');
  size_t dot = path.rfind('.');
  // The dot must have at least one character of the name before it. In "/a/.zip" the slash is at 2
  // and the dot at 3, and 3 > 3 fails, so a hidden file has no extension; in "/a.d/file" the dot
  // lies before the slash and fails too. Without a slash, npos + 1 wraps to 0, and a bare "a.zip"
  // still works.
  if (dot != std::string::npos && dot > slash + 1) {
    const char* extension = path.c_str() + dot + 1;
    for (const ExtensionKind& entry : kExtensionKinds)
      if (strcasecmp(extension, entry.extension) == 0) return entry.kind;
  }
  // Any one of the three execute bits is enough. Known extensions were tried first, so an
  // executable "build.c" stays a text.
  if (S_ISREG(st.st_mode) && (st.st_mode & 0111)) return kApplicationIcon;
  return kDocumentIcon;
}

// Everything is checked before the first write. The loops below rely on it: they index the
// pictures by kind and write one byte per pixel without further bounds checks.
status_t draw_icon(IconKind kind, bool link, BBitmap* icon, icon_size which) {
  if (icon == nullptr || (which != B_MINI_ICON && which != B_LARGE_ICON)) return B_BAD_VALUE;
  if (kind < 0 || kind >= kIconKindCount) return B_BAD_VALUE;
  BRect bounds = icon->Bounds();
  // A BRect spans one less than its pixels: a bitmap 16 wide has bounds 0 to 15 and IntegerWidth()
  // 15, hence the + 1.
  if (icon->ColorSpace() != B_CMAP8 || bounds.IntegerWidth() + 1 != which ||
      bounds.IntegerHeight() + 1 != which)
    return B_BAD_VALUE;
  // 1 for the mini icon and 2 for the large one, where each picture cell fills a 2 x 2 block:
  // columns 30 and 31 both read cell 15.
  int scale = which / 16;
  uint8* bits = static_cast<uint8*>(icon->Bits());
  for (int y = 0; y < which; y++) {
    // Rows can be padded, so the step from one to the next is BytesPerRow(), not the width.
    uint8* row = bits + (size_t)y * (size_t)icon->BytesPerRow();
    for (int x = 0; x < which; x++) {
      char code = kPictures[kind][y / scale][x / scale];
      char mark = kLinkMark[y / scale][x / scale];
      // A '.' in the mark lets the picture show through; its other letters, the white ones too,
      // cover the picture.
      row[x] = index_for(link && mark != '.' ? mark : code);
    }
  }
  return B_OK;
}

}  // namespace platform

// Never draws the arrow: a node does not tell whether a link led to it. The overload that takes an
// entry_ref can tell.
status_t BNodeInfo::GetTrackerIcon(BBitmap* icon, icon_size which) const {
  status_t status = InitCheck();
  if (status != B_OK) return status;
  char type[B_MIME_TYPE_LENGTH];
  // The buffer has no defined content unless GetType succeeds, so a null pointer is passed on in
  // its place when it fails.
  bool typed = GetType(type) == B_OK;
  return platform::draw_icon(platform::icon_kind(fNode->_Path(), typed ? type : nullptr), false,
                             icon, which);
}

// Takes two views of the same ref: the entry says whether it is a link, the node behind it says
// which picture to draw. A link to a folder is thus a folder with an arrow.
status_t BNodeInfo::GetTrackerIcon(const entry_ref* ref, BBitmap* icon, icon_size which) {
  BEntry entry(ref);
  if (entry.InitCheck() != B_OK) return entry.InitCheck();
  // Asked before the node is opened, because the answer is needed even when opening fails.
  bool link = entry.IsSymLink();
  BNode node(&entry);
  if (node.InitCheck() != B_OK) {
    // A dangling link or a loop: a plain page with the link's arrow.
    return link ? platform::draw_icon(platform::kDocumentIcon, true, icon, which)
                : node.InitCheck();
  }
  BNodeInfo info(&node);
  char type[B_MIME_TYPE_LENGTH];
  bool typed = info.GetType(type) == B_OK;
  return platform::draw_icon(platform::icon_kind(node._Path(), typed ? type : nullptr), link, icon,
                             which);
}

// A volume that is not set up returns its own status before the bitmap is looked at; checking the
// bitmap, null included, is left to draw_icon.
status_t BVolume::GetIcon(BBitmap* icon, icon_size which) const {
  if (fStatus != B_OK) return fStatus;
  return platform::draw_icon(platform::kVolumeIcon, false, icon, which);
}
