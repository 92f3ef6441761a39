// The rows of a pane list: building them from entries and listing lines,
// and drawing them column by column.
#include "DirListItem.h"

#include "HalvrenEntry.h"
#include "Helpers.h"
#include "Messages.h"

#include <Bitmap.h>
#include <FileIcons.h>
#include <Font.h>
#include <NodeInfo.h>
#include <Path.h>
#include <Region.h>
#include <View.h>

#include <math.h>
#include <time.h>

namespace {

// Pictures as rows of characters: '.' transparent, others palette indices.
BBitmap* NewPicture(const char* const rows[16], uint8 (*index)(char)) {
  BBitmap* picture = new BBitmap(BRect(0, 0, 15, 15), B_CMAP8);
  uint8* bits = (uint8*)picture->Bits();
  const int32 perRow = picture->BytesPerRow();
  for (int y = 0; y < 16; y++)
    for (int x = 0; x < 16; x++) bits[y * perRow + x] = index(rows[y][x]);
  return picture;
}

// The parent row's arrow: up at the left edge, its stem bending right along
// the bottom, in palette index 35.
const char* const kParentArrow[16] = {
    "..#.............", ".###............", "#####...........", "..###...........",
    "..###...........", "..###...........", "..###...........", "..###...........",
    "..###...........", "..###...........", "..###...........", "..###...........",
    "..#############.", "..#############.", "..#############.", "................"};

uint8 ArrowIndex(char c) { return c == '#' ? 35 : B_TRANSPARENT_MAGIC_CMAP8; }

// Three stacked sheets, black outline, white inside.
const char* const kSeveralFiles[16] = {
    "......kkkkkkkkk.", "......kwwwwwwwk.", "...kkkkkkkkkwwk.", "...kwwwwwwwkwwk.",
    "kkkkkkkkkwwkwwk.", "kwwwwwwwkwwkwwk.", "kwwwwwwwkwwkwwk.", "kwwwwwwwkwwkwwk.",
    "kwwwwwwwkwwkkkk.", "kwwwwwwwkwwk....", "kwwwwwwwkkkk....", "kwwwwwwwk.......",
    "kwwwwwwwk.......", "kkkkkkkkk.......", "................", "................"};

uint8 SheetIndex(char c) {
  switch (c) {
    case 'k':
      return 0;
    case 'w':
      return 63;
    default:
      return B_TRANSPARENT_MAGIC_CMAP8;
  }
}

std::string DateText(time_t when, const char* format) {
  // Entries of a folder often share their second: the last text is kept
  // (per thread) and given again for the same time and format.
  static thread_local time_t lastWhen = 0;
  static thread_local std::string lastFormat;
  static thread_local std::string lastText;
  static thread_local bool known = false;
  if (known && when == lastWhen && lastFormat == format) return lastText;
  struct tm local;
  char text[256];
  if (localtime_r(&when, &local) == nullptr) return std::string();
  size_t n = strftime(text, sizeof text, format, &local);
  lastWhen = when;
  lastFormat = format;
  lastText.assign(text, n);
  known = true;
  return lastText;
}

}  // namespace

DirListItem::DirListItem(BEntry* entry, rgb_color back, bool isParent, int mode,
                         const char* dateFormat, rgb_color text, rgb_color selText,
                         rgb_color selBack, const node_ref* folder)
    : CLVListItem(0, true, true, 20),
      backColor(back),
      selBackColor(selBack),
      textColor(text),
      selTextColor(selText) {
  if (isParent)
    _MakeParent();
  else
    _Build(entry, mode == MODE_QUERY, dateFormat, folder);
}

DirListItem::DirListItem(const char* name, const char* sizeText, const char* dateText,
                         const char* permissions, rgb_color back, rgb_color text, rgb_color selText,
                         rgb_color selBack)
    : CLVListItem(0, true, true, 20),
      backColor(back),
      selBackColor(selBack),
      textColor(text),
      selTextColor(selText) {
  // Sizes of FTP listings are 64-bit: files of 2 GiB and more stay positive.
  int64 bytes = 0;
  for (const char* p = sizeText; *p >= '0' && *p <= '9'; p++) bytes = bytes * 10 + (*p - '0');
  size = bytes;
  this->name = name;
  const bool folder = permissions[0] == 'd';
  isDir = folder;
  if (folder)
    this->sizeText = "[Directory]";
  else if (permissions[0] == 'l')
    this->sizeText = "[Link]";
  else
    this->sizeText = FileSizeText(size);
  _KindIcon(folder ? platform::kFolderIcon : platform::kDocumentIcon, false);
  columnText[0] = name;
  columnText[1] = this->sizeText;
  columnText[2] = dateText;
  columnText[3] = permissions;
}

DirListItem::DirListItem(rgb_color back, rgb_color text, rgb_color selText, rgb_color selBack)
    : CLVListItem(0, true, true, 20),
      backColor(back),
      selBackColor(selBack),
      textColor(text),
      selTextColor(selText) {
  _MakeParent();
}

DirListItem::~DirListItem() { _SetIcon(nullptr, false); }

void DirListItem::_MakeParent() {
  parent = true;
  name = "..";
  isDir = true;
  size = 0;
  sizeText = "--";
  GetDisplayIcon(nullptr);
  columnText[0] = name;
  columnText[1] = columnText[2] = columnText[3] = "--";
}

void DirListItem::_Build(BEntry* entry, bool useFullPath, const char* dateFormat,
                         const node_ref* folder) {
  if (useFullPath) {
    BPath full;
    entry->GetPath(&full);
    name = full.Path() != nullptr ? full.Path() : "";
  } else {
    const std::string& path = entry->_Path();
    name = path.substr(path.rfind('/') + 1);
  }
  const std::string& native = entry->_Path();
  if (folder != nullptr)
    ref = entry_ref(folder->device, folder->node, native.c_str() + native.rfind('/') + 1);
  else
    entry->GetRef(&ref);
  struct stat st;
  const bool known = entry->GetStat(&st) == B_OK;
  if (known) {
    // The kit's device number comes from the node ref; one lstat more only
    // when the device changes from the previous row's.
    static thread_local dev_t lastDevice = (dev_t)-1;
    static thread_local int32 lastKitDevice = -1;
    if (st.st_dev != lastDevice) {
      node_ref probe;
      if (entry->GetNodeRef(&probe) == B_OK) {
        lastDevice = st.st_dev;
        lastKitDevice = probe.device;
      }
    }
    node = node_ref(lastKitDevice, (int64)st.st_ino);
    modified = st.st_mtime;
  }
  const std::string date = known ? DateText(modified, dateFormat) : std::string();
  const std::string permissions = known ? GetStrPermissions(st.st_mode) : std::string("n/a");
  isDir = true;
  size = 0;
  if (known && S_ISREG(st.st_mode)) {
    isDir = false;
    size = (int64)st.st_size;
    sizeText = FileSizeText(size);
    // The stored type decides the picture, then the name and the mode; a
    // regular file's own stat is the one its kind needs.
    char type[B_MIME_TYPE_LENGTH];
    const bool typed = platform::read_node_type(native, type) == B_OK;
    _KindIcon(platform::icon_kind(native, typed ? type : nullptr, st), false);
  } else if (known && S_ISDIR(st.st_mode)) {
    sizeText = "[Directory]";
    _KindIcon(platform::kFolderIcon, false);
  } else if (known && S_ISLNK(st.st_mode)) {
    // A link counts as a file only when it leads to a regular file; a
    // dangling link or a loop counts as a folder.
    BEntry target(&ref, true);
    struct stat to;
    if (target.InitCheck() == B_OK && target.GetStat(&to) == B_OK && S_ISREG(to.st_mode))
      isDir = false;
    sizeText = "[Link]";
    GetDisplayIcon(&ref);
  } else {
    // Fifos, sockets and devices: sorted with the folders, no icon.
    sizeText = "--";
  }
  columnText[0] = name;
  columnText[1] = sizeText;
  columnText[2] = date;
  columnText[3] = permissions;
}

void DirListItem::_SetIcon(BBitmap* picture, bool shared) {
  if (!fSharedIcon) delete icon;
  icon = picture;
  fSharedIcon = shared;
}

void DirListItem::GetDisplayIcon(const entry_ref* from) {
  if (from == nullptr) {
    _SetIcon(NewPicture(kParentArrow, ArrowIndex), false);
    return;
  }
  BBitmap* picture = new BBitmap(BRect(0, 0, 15, 15), B_CMAP8);
  if (BNodeInfo::GetTrackerIcon(from, picture, B_MINI_ICON) != B_OK) {
    delete picture;
    picture = nullptr;
  }
  _SetIcon(picture, false);
}

void DirListItem::_KindIcon(int kind, bool link) {
  // Every picture of the kit, drawn once (thread-safe static set-up) and
  // shared by the rows, which only draw and copy it; never freed.
  static BBitmap* const* const pictures = [] {
    BBitmap** all = new BBitmap*[platform::kIconKindCount * 2];
    for (int k = 0; k < platform::kIconKindCount; k++) {
      for (bool arrow : {false, true}) {
        BBitmap* picture = new BBitmap(BRect(0, 0, 15, 15), B_CMAP8);
        platform::draw_icon((platform::IconKind)k, arrow, picture, B_MINI_ICON);
        all[k * 2 + (arrow ? 1 : 0)] = picture;
      }
    }
    return all;
  }();
  _SetIcon(pictures[kind * 2 + (link ? 1 : 0)], true);
}

void DirListItem::Update(const entry_ref* from, const char* dateFormat) {
  entry_ref copy(*from);
  BEntry entry(&copy, false);
  _SetIcon(nullptr, false);
  parent = false;
  _Build(&entry, false, dateFormat, nullptr);
}

void DirListItem::Update(const char* dateFormat) { Update(&ref, dateFormat); }

int64 DirListItem::SetDirSize(BView* owner, BRect frame) {
  // The parent row and remote rows have no entry of their own.
  if (!isDir || ref.name == nullptr) return 0;
  HalvrenEntry entry(&ref);
  bool whole = true;
  const int64 bytes = entry.CopySize(&whole);
  // A tree deeper than the program may open is said to be counted short.
  columnText[1] =
      std::to_string(bytes / 1024) + " K" + (whole ? "" : std::string(", ") + kDeepestNotCounted);
  DrawItemColumn(owner, frame, 2, false);
  return bytes;
}

std::string DirListItem::GetStrPermissions(unsigned int permissions) {
  static const unsigned int kBits[9] = {0400, 0200, 0100, 040, 020, 010, 04, 02, 01};
  static const char kLetters[] = "rwxrwxrwx";
  std::string text(9, '-');
  for (int i = 0; i < 9; i++)
    if (permissions & kBits[i]) text[i] = kLetters[i];
  return text;
}

std::string DirListItem::FileSizeText(int64 bytes) {
  if (bytes <= 1024) return std::to_string(bytes) + " Bytes";
  return std::to_string(bytes / 1024) + " K";
}

BBitmap* DirListItem::NewSeveralFilesIcon() { return NewPicture(kSeveralFiles, SheetIndex); }

void DirListItem::Update(BView* owner, const BFont* font) {
  CLVListItem::Update(owner, font);
  font_height height;
  be_plain_font->GetHeight(&height);
  const float ascent = ceilf(height.ascent);
  textOffset = ascent + 0.5f * (Height() - (ascent + ceilf(height.descent)));
}

void DirListItem::DrawItemColumn(BView* owner, BRect frame, int32 column, bool) {
  const rgb_color background = IsSelected() ? selBackColor : backColor;
  owner->SetLowColor(background);
  owner->SetHighColor(background);
  owner->SetDrawingMode(B_OP_COPY);
  owner->FillRect(frame);
  if (column < 0) return;
  BRegion clip(frame);
  owner->ConstrainClippingRegion(&clip);
  if (column == 0) {
    if (icon != nullptr) {
      BRect place(frame.left + 2, frame.top + 2, frame.left + 17, frame.top + 17);
      const float rowHeight = frame.Height() + 1;
      if (rowHeight > 20) place.OffsetBy(0, ceilf((rowHeight - 20) / 2));
      owner->SetDrawingMode(B_OP_OVER);
      owner->DrawBitmap(icon, place);
      owner->SetDrawingMode(B_OP_COPY);
    }
  } else if (column <= 4) {
    owner->SetHighColor(marked || over ? selTextColor : textColor);
    owner->DrawString(columnText[column - 1].c_str(),
                      BPoint(frame.left + 2, frame.top + textOffset));
  }
  owner->ConstrainClippingRegion(nullptr);
}

size_t DirListItem::MemoryBytes() const {
  size_t bytes = sizeof *this + name.capacity() + sizeText.capacity();
  for (const std::string& text : columnText) bytes += text.capacity();
  return bytes;
}

size_t DirListItem::MemoryBytes(const std::vector<std::unique_ptr<DirListItem>>& rows) {
  size_t bytes = rows.capacity() * sizeof rows[0];
  for (const auto& row : rows) bytes += row->MemoryBytes();
  return bytes;
}
