// The Get Info window: its rows, icon, size and kind texts and the
// attribute list.
#include "GetInfo.h"

#include <AppFileInfo.h>
#include <Bitmap.h>
#include <CLVColumn.h>
#include <Entry.h>
#include <File.h>
#include <Font.h>
#include <Mime.h>
#include <Node.h>
#include <NodeInfo.h>
#include <Path.h>
#include <Region.h>
#include <String.h>
#include <StringView.h>
#include <TypeConstants.h>
#include <Volume.h>

#include <math.h>
#include <stdio.h>
#include <string.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <memory>

#include "HalvrenEntry.h"
#include "Helpers.h"
#include "Settings.h"

namespace {

// Collects what is known about one path and lays it out in a window. ReadEntryInfo gathers all
// texts and the icon into an EntryInfo without touching any view; the GetInfo constructor then
// builds the header, the rows and the attribute list from top to bottom, each part placed by the y
// the one before it ended at. AttributeView reads the attributes itself from the path. Most
// helpers answer a failed read with an empty or fallback text, so the window still opens for an
// entry that can only partly be read.
const rgb_color kBand = {232, 232, 232, 255};

// The known attribute types shown by name.
const struct {
  // B_STRING_TYPE and B_INT32_TYPE are not listed because ReadAttr shows their values, and it
  // settles B_RAW_TYPE before it reaches this table.
  type_code type;
  const char* name;
} kTypeNames[] = {
    {B_ANY_TYPE, "B_ANY_TYPE"},
    {B_ASCII_TYPE, "B_ASCII_TYPE"},
    {B_BOOL_TYPE, "B_BOOL_TYPE"},
    {B_CHAR_TYPE, "B_CHAR_TYPE"},
    {B_COLOR_8_BIT_TYPE, "B_COLOR_8_BIT_TYPE"},
    {B_DOUBLE_TYPE, "B_DOUBLE_TYPE"},
    {B_FLOAT_TYPE, "B_FLOAT_TYPE"},
    {B_GRAYSCALE_8_BIT_TYPE, "B_GRAYSCALE_8_BIT_TYPE"},
    {B_INT64_TYPE, "B_INT64_TYPE"},
    {B_INT16_TYPE, "B_INT16_TYPE"},
    {B_INT8_TYPE, "B_INT8_TYPE"},
    {B_MESSAGE_TYPE, "B_MESSAGE_TYPE"},
    {B_MESSENGER_TYPE, "B_MESSENGER_TYPE"},
    {B_MIME_TYPE, "B_MIME_TYPE"},
    {B_MONOCHROME_1_BIT_TYPE, "B_MONOCHROME_1_BIT_TYPE"},
    {B_OBJECT_TYPE, "B_OBJECT_TYPE"},
    {B_OFF_T_TYPE, "B_OFF_T_TYPE"},
    {B_PATTERN_TYPE, "B_PATTERN_TYPE"},
    {B_POINTER_TYPE, "B_POINTER_TYPE"},
    {B_POINT_TYPE, "B_POINT_TYPE"},
    {B_RAW_TYPE, "B_RAW_TYPE"},
    {B_RECT_TYPE, "B_RECT_TYPE"},
    {B_REF_TYPE, "B_REF_TYPE"},
    {B_RGB_32_BIT_TYPE, "B_RGB_32_BIT_TYPE"},
    {B_RGB_COLOR_TYPE, "B_RGB_COLOR_TYPE"},
    {B_SIZE_T_TYPE, "B_SIZE_T_TYPE"},
    {B_SSIZE_T_TYPE, "B_SSIZE_T_TYPE"},
    {B_TIME_TYPE, "B_TIME_TYPE"},
    {B_UINT64_TYPE, "B_UINT64_TYPE"},
    {B_UINT32_TYPE, "B_UINT32_TYPE"},
    {B_UINT16_TYPE, "B_UINT16_TYPE"},
    {B_UINT8_TYPE, "B_UINT8_TYPE"},
    {B_MEDIA_PARAMETER_TYPE, "B_MEDIA_PARAMETER_TYPE"},
    {B_MEDIA_PARAMETER_WEB_TYPE, "B_MEDIA_PARAMETER_WEB_TYPE"},
    {B_MEDIA_PARAMETER_GROUP_TYPE, "B_MEDIA_PARAMETER_GROUP_TYPE"},
};

// True when `size` bytes are text a line can show: UTF-8 without control
// characters, but for tabs and one closing NUL; `cut` tells that the bytes
// are the start of a longer value (a character cut in two at the end is
// no fault then).
bool readable_text(const char* bytes, size_t size, bool cut) {
  if (size > 0 && bytes[size - 1] == '\0') size--;
  const uint8* at = (const uint8*)bytes;
  const uint8* end = at + size;
  while (at < end) {
    const uint8 lead = *at;
    // The lead byte tells how many bytes must follow. The value 4 marks a byte that cannot start a
    // character: 0x80 to 0xC1, and 0xF5 or above.
    size_t follow = lead < 0x80                   ? 0
                    : lead >= 0xC2 && lead < 0xE0 ? 1
                    : lead >= 0xE0 && lead < 0xF0 ? 2
                    : lead >= 0xF0 && lead < 0xF5 ? 3
                                                  : 4;
    if (follow == 4 || (lead < 0x20 && lead != '\t') || lead == 0x7F) return false;
    // The character needs more bytes than are left. With E2 82 at the end, two bytes remain and
    // two must follow the lead, so the answer is `cut`: accepted in a shortened value, refused in
    // a complete one.
    if ((size_t)(end - at) <= follow) return cut;
    for (size_t i = 1; i <= follow; i++)
      if ((at[i] & 0xC0) != 0x80) return false;
    at += follow + 1;
  }
  return true;
}

// A type code as its four characters in quotes when they are printable,
// else in hexadecimal.
std::string TypeCodeText(type_code type) {
  // Highest byte first, so 0x43535452 reads 'CSTR', while 7 has unprintable bytes and becomes
  // 0x00000007.
  char chars[4] = {(char)(type >> 24), (char)(type >> 16), (char)(type >> 8), (char)type};
  bool printable = true;
  for (char c : chars) printable = printable && c >= 0x20 && c < 0x7f;
  char text[16];
  if (printable)
    snprintf(text, sizeof(text), "'%c%c%c%c'", chars[0], chars[1], chars[2], chars[3]);
  else
    snprintf(text, sizeof(text), "0x%08x", (unsigned)type);
  return text;
}

// The folder part of a path: one trailing "/" dropped (not of "/"), then
// everything after the last "/" cut; a path without "/" stays whole.
std::string FolderText(const char* path) {
  std::string folder = path;
  // "/boot/home/" first becomes "/boot/home" and then "/boot/"; without this step the cut would
  // find the closing slash and give the entry itself. "/boot" gives "/".
  if (folder.size() > 1 && folder.back() == '/') folder.pop_back();
  size_t slash = folder.rfind('/');
  if (slash != std::string::npos) folder.erase(slash + 1);
  return folder;
}

std::string TimeText(time_t when, const std::string& format) {
  char text[256] = "";
  struct tm local;
  if (localtime_r(&when, &local) != nullptr) strftime(text, 255, format.c_str(), &local);
  return text;
}

// The volume whose root is `path` when its folder part is "/".
BVolume* RootVolume(const char* path) {
  // "/boot" has the folder part "/" and is looked up; "/boot/home" gives null at once. The caller
  // owns the result.
  return FolderText(path) == "/" ? fm::GetVolume(path) : nullptr;
}

}  // namespace

LeftView::LeftView(int width, int height)
    : BView(BRect(0, 0, width, height), "LeftView", 0, B_WILL_DRAW) {}

LeftView::~LeftView() = default;

void LeftView::Draw(BRect) {
  BeginLineArray(1);
  // Runs down the right edge of the band, between the labels, which end at 55, and the values,
  // which start at 65.
  AddLine(BPoint(59, 0), BPoint(59, Frame().Height()), rgb_color{0, 0, 0, 255});
  EndLineArray();
}

// The bitmap is borrowed: GetInfo holds it in `icon`, and this view does not delete it.
PicView::PicView(BBitmap* bitmap)
    : BView(BRect(10, 10, 42, 42), "Pic", 0, B_WILL_DRAW), bitmap(bitmap) {}

PicView::~PicView() = default;

void PicView::AttachedToWindow() { Invalidate(); }

void PicView::Draw(BRect) {
  if (bitmap == nullptr) return;
  // B_OP_OVER leaves transparent pixels undrawn, so the grey band shows around the icon.
  SetDrawingMode(B_OP_OVER);
  DrawBitmap(bitmap, BRect(2, 2, 32, 32));
  SetDrawingMode(B_OP_COPY);
}

AttVListItem::AttVListItem(const char* name, const char* value, rgb_color background)
    : CLVListItem(0, true, true, 20), textOffset(0), background(background) {
  utf8_format(attrName, sizeof(attrName), "%s", name);
  utf8_format(attrValue, sizeof(attrValue), "%s", value);
}

AttVListItem::~AttVListItem() = default;

void AttVListItem::DrawItemColumn(BView* owner, BRect rect, int32 column, bool complete) {
  font_height height;
  be_plain_font->GetHeight(&height);
  // Centres the line in the row and gives the baseline. With an ascent of 9.3, a descent of 2.4
  // and a height of 20, this is 10 + (20 - 13) * 0.5 = 13.5.
  textOffset =
      ceilf(height.ascent) + (Height() - (ceilf(height.ascent) + ceilf(height.descent))) * 0.5f;
  rgb_color color = IsSelected() ? rgb_color{194, 194, 194, 255} : background;
  owner->SetLowColor(color);
  owner->SetDrawingMode(B_OP_COPY);
  if (IsSelected() || complete) {
    owner->SetHighColor(color);
    owner->FillRect(rect);
  }
  // Keeps a long name or value inside its own column; the clipping is lifted again below so that
  // it does not affect later drawing.
  BRegion region(rect);
  owner->ConstrainClippingRegion(&region);
  owner->SetHighColor(0, 0, 0);
  if (column == 0 || column == 1)
    owner->DrawString(column == 0 ? attrName : attrValue,
                      BPoint(rect.left + 2, rect.top + textOffset));
  owner->ConstrainClippingRegion(nullptr);
}

AttributeView::AttributeView(BRect frame, CLVContainerView** container, const char* path)
    : ColumnListView(frame, container, nullptr, 0, B_WILL_DRAW | B_FRAME_EVENTS | B_NAVIGABLE,
                     B_SINGLE_SELECTION_LIST, false, true, true, true, B_NO_BORDER, be_plain_font) {
  AddColumn(new CLVColumn("Attribute", 100, 3, 20));
  AddColumn(new CLVColumn("Value", 200, 3, 20));
  BNode node(path);
  // A node that cannot be opened or locked leaves the list empty. The lock keeps the attributes
  // from changing while they are read.
  if (node.InitCheck() != B_OK || node.Lock() != B_OK) return;
  node.RewindAttrs();
  char name[B_ATTR_NAME_LENGTH + 1];
  while (node.GetNextAttrName(name) == B_OK) {
    attr_info info;
    // Leaves the loop and not the function, because the node must still be unlocked below.
    if (node.GetAttrInfo(name, &info) != B_OK) break;
    // This attribute holds the file's MIME type, which the Kind row already draws on.
    if (strcmp(name, "BEOS:TYPE") == 0) continue;
    std::string value = ReadAttr(node, name, info);
    AddItem(new AttVListItem(name, value.c_str(), ViewColor()));
  }
  node.Unlock();
}

// The list view does not delete its items. The cast picks the RemoveItem that takes an index,
// since a plain 0 could also mean a null item pointer.
AttributeView::~AttributeView() {
  while (!IsEmpty()) delete RemoveItem((int32)0);
}

// Shows the value itself for strings, readable raw data and four-byte integers; other attributes
// show only the name or code of their type.
std::string AttributeView::ReadAttr(BNode& node, const char* name, const attr_info& info) {
  if (info.type == B_STRING_TYPE || info.type == B_RAW_TYPE) {
    char text[4096];
    // Reads at most 4095 bytes, which leaves one for the closing zero. A value of 10000 bytes is
    // shown by its start, and readable_text is told that it was cut.
    size_t want = info.size < 4095 ? (size_t)info.size : 4095;
    ssize_t got = node.ReadAttr(name, info.type, 0, text, want);
    // A failed read counts as no bytes and shows as an empty text.
    if (got < 0) got = 0;
    text[got] = '\0';
    // Other programs' values come raw: text among them shows as text.
    if (info.type == B_RAW_TYPE && !readable_text(text, (size_t)got, info.size > 4095))
      return "B_RAW_TYPE";
    return text;  // up to the first zero
  }
  if (info.type == B_INT32_TYPE && info.size == 4) {
    int32 value = 0;
    if (node.ReadAttr(name, B_INT32_TYPE, 0, &value, 4) == 4) return std::to_string(value);
    return TypeCodeText(info.type);
  }
  // A B_INT32_TYPE value that is not four bytes long gets here too and is shown by its type code.
  if (info.type != B_INT32_TYPE)
    for (const auto& known : kTypeNames)
      if (known.type == info.type) return known.name;
  return TypeCodeText(info.type);
}

bool GetInfo::GetAppVersion(const char* path, std::string* version) {
  // Only a regular file is opened: a fifo would block the open.
  struct stat st;
  // stat follows links, so a link to a program gives the version of that program.
  if (stat(path, &st) != 0 || !S_ISREG(st.st_mode)) return false;
  BFile file(path, B_READ_ONLY);
  BAppFileInfo info(&file);
  version_info data;
  if (info.InitCheck() != B_OK || info.GetVersionInfo(&data, B_APP_VERSION_KIND) != B_OK)
    return false;
  *version = data.long_info;
  return true;
}

// Three forms: a volume shows capacity, used and free space, a folder its total and file count,
// and anything else its own size.
std::string GetInfo::SizeText(const char* path) {
  char a[32], b[32], c[32];
  std::unique_ptr<BVolume> volume(RootVolume(path));
  if (volume != nullptr) {
    off_t capacity = volume->Capacity(), free = volume->FreeBytes();
    fm::GetSizeString(capacity, a);
    fm::GetSizeString(capacity - free, b);
    fm::GetSizeString(free, c);
    return std::string(a) + "(" + b + " used -- " + c + " free)";
  }
  // Links are not followed, so a link shows its own size and is not counted as the folder it leads
  // to.
  BEntry entry(path, false);
  struct stat st;
  if (entry.GetStat(&st) != B_OK) st.st_size = 0;
  if (S_ISDIR(st.st_mode)) {
    entry_ref ref;
    entry.GetRef(&ref);
    HalvrenEntry folder(&ref);
    bool whole = true;
    fm::GetSizeString(folder.CopySize(&whole), a);
    // A tree deeper than the program may open is said to be counted short.
    return std::string(a) + " (" + std::to_string(folder.fileCount) + " files" +
           (whole ? ")" : std::string(", ") + kDeepestNotCounted + ")");
  }
  fm::GetSizeString((int64)st.st_size, a);
  return a;
}

namespace {

// The link's target as a resolved path, else its own text (a dangling link).
std::string LinkTarget(const char* path) {
  // Follows the link to its end, which fails when the target is gone; the stored text is then read
  // instead.
  BEntry resolved(path, true);
  BPath resolvedPath;
  if (resolved.GetPath(&resolvedPath) == B_OK) return resolvedPath.Path();
  char text[1024];
  ssize_t length = readlink(path, text, sizeof(text) - 1);
  // readlink writes no closing zero and returns -1 on failure, so the end is set here, and a
  // failure gives an empty text.
  text[length > 0 ? length : 0] = '\0';
  return text;
}

// Kind: the type of the node a link leads to, else the entry's own form.
std::string KindText(BNode& node, const EntryInfo& info, bool volume, const struct stat* st) {
  char type[B_MIME_TYPE_LENGTH] = "";
  BNodeInfo nodeInfo;
  // The order of the tests matters: a volume or a link usually has a type as well, and would
  // otherwise be described by it.
  if (node.InitCheck() == B_OK && nodeInfo.SetTo(&node) == B_OK && nodeInfo.GetType(type) == B_OK) {
    if (volume) return "Volume";
    if (info.isLink) return "Symbolic Link";
    char description[B_MIME_TYPE_LENGTH] = "";
    BMimeType mime(type);
    return mime.GetShortDescription(description) == B_OK && description[0] != '\0' ? description
                                                                                   : type;
  }
  // Reached when no type could be read. `st` describes the entry itself, so a dangling link is
  // neither a file nor a folder and gets to the link test; an entry without a stat gets an empty
  // text.
  if (st != nullptr && S_ISREG(st->st_mode)) return "Generic File";
  if (st != nullptr && S_ISDIR(st->st_mode)) return "Folder";
  if (info.isLink) return "Symbolic Link";
  return st != nullptr ? "Special File" : "";
}

// A volume's own icon goes before that of the node at its root. The bitmap is always made, so the
// result is not null.
std::unique_ptr<BBitmap> LargeIcon(BNode& node, BVolume* volume) {
  std::unique_ptr<BBitmap> icon(new BBitmap(BRect(0, 0, 31, 31), B_CMAP8));
  BNodeInfo nodeInfo;
  if (volume != nullptr)
    volume->GetIcon(icon.get(), B_LARGE_ICON);
  else if (node.InitCheck() == B_OK && nodeInfo.SetTo(&node) == B_OK)
    nodeInfo.GetTrackerIcon(icon.get(), B_LARGE_ICON);
  return icon;
}

}  // namespace

EntryInfo ReadEntryInfo(const char* path) {
  EntryInfo info;
  // Not following links makes the name, the times and the size those of the link itself.
  BEntry entry(path, false);
  info.hasVersion = GetInfo::GetAppVersion(path, &info.version);
  info.folder = FolderText(path);
  std::unique_ptr<BVolume> volume(RootVolume(path));
  std::string format;
  // Without a setting the time shows as month/day/year and hours and minutes on a 24-hour clock.
  if (!GetProfileString("Zubrant", "DateFormat", &format, "Zubrant.pref")) format = "%D %R";
  char name[B_FILE_NAME_LENGTH] = "";
  entry.GetName(name);
  info.name = name;
  struct stat st;
  const bool exists = entry.GetStat(&st) == B_OK;
  // Zero stays when a time cannot be read, and the row then shows the start of the Unix epoch.
  time_t modified = 0, created = 0;
  entry.GetModificationTime(&modified);
  entry.GetCreationTime(&created);
  info.created = TimeText(created, format);
  info.modified = TimeText(modified, format);
  info.size = GetInfo::SizeText(path);
  // Has to be set before KindText below, which reads it from `info`.
  info.isLink = exists && S_ISLNK(st.st_mode);
  if (info.isLink) info.linkTarget = LinkTarget(path);
  BNode node(path);
  info.kind = KindText(node, info, volume != nullptr, exists ? &st : nullptr);
  info.icon = LargeIcon(node, volume.get());
  return info;
}

GetInfo::GetInfo(BRect frame, const char* path)
    : BWindow(frame, "Info", B_TITLED_WINDOW, B_NOT_RESIZABLE | B_NOT_ZOOMABLE) {
  EntryInfo info = ReadEntryInfo(path);
  // Moved into the window before AddHeader, because PicView takes its pointer from there and
  // `info` ends with this constructor.
  icon = std::move(info.icon);
  Lock();
  AddHeader(info, frame.Height());
  const int bottom = AddRows(info, 50);
  AddAttributes(path, bottom);
  SetTitle((info.name + " Info").c_str());
  Unlock();
  // The height follows the rows: five rows from 50 end at 150, which gives 380. The attribute list
  // ends at bottom + 216, so 14 remain below it.
  ResizeTo(300, bottom + 230);
}

void GetInfo::AddHeader(const EntryInfo& info, float height) {
  picView = new PicView(icon.get());
  picView->SetViewColor(kBand);
  leftView = new LeftView(59, (int)height);
  leftView->SetViewColor(kBand);
  nameView = new BStringView(BRect(65, 10, 300, 30), "name", info.name.c_str(),
                             B_FOLLOW_LEFT | B_FOLLOW_TOP, B_WILL_DRAW);
  AddChild(leftView);
  leftView->AddChild(picView);
  AddChild(nameView);
}

// Lays the rows 20 apart from `y` and returns the y below the last one, where the attributes
// begin. Version and Path keep their order, and the Version and Link To rows appear only when
// there is something to show.
int GetInfo::AddRows(const EntryInfo& info, int y) {
  struct Row {
    const char* labelName;
    const char* label;
    const char* valueName;
    // Refers to the text in `info` without copying it, so the rows must not outlive `info`.
    const std::string& value;
  };
  std::vector<Row> rows = {{"lblSize", "Size", "size", info.size},
                           {"lblCreated", "Created", "Created", info.created},
                           {"lblModified", "Modified", "Modified", info.modified},
                           {"lblKind", "Kind", "kind", info.kind}};
  if (info.hasVersion) rows.push_back({"lblVersion", "Version", "version", info.version});
  rows.push_back({"lblPath", "Path", "path", info.folder});
  if (info.isLink) rows.push_back({"lbllinkto", "Link To", "linkto", info.linkTarget});
  for (const Row& row : rows) {
    // The band starts at 0, 0 of the window, so the same y puts the label and its value on one
    // line.
    leftView->AddChild(GetLabel(y, row.labelName, row.label));
    AddChild(new BStringView(BRect(65, y, 300, y + 20), row.valueName, row.value.c_str(),
                             B_FOLLOW_LEFT | B_FOLLOW_TOP, B_WILL_DRAW));
    y += 20;
  }
  return y;
}

void GetInfo::AddAttributes(const char* path, int bottom) {
  leftView->AddChild(GetLabel(bottom + 5, "lblAttributes", "Attributes"));
  // The constructor also sets attributesContainer, the view that holds the list and is added to
  // the window below.
  attributeView =
      new AttributeView(BRect(65, bottom + 10, 286, bottom + 216), &attributesContainer, path);
  // The container puts the column labels above the list: it starts 10
  // below the last row instead, and the list gives up that height.
  const float over = bottom + 10 - attributesContainer->Frame().top;
  // With bottom at 150 and a container top of 140, `over` is 20: the top moves to 160 and the
  // height shrinks by 20, so the lower edge stays where it was.
  if (over > 0) {
    attributesContainer->MoveBy(0, over);
    attributesContainer->ResizeBy(0, -over);
  }
  AddChild(attributesContainer);
}

GetInfo::~GetInfo() = default;

void GetInfo::MessageReceived(BMessage* message) { BWindow::MessageReceived(message); }

// The caller adds the label to the left band. It is right-aligned and ends at 55, just short of
// the line that LeftView draws at 59.
BStringView* GetInfo::GetLabel(int y, const char* name, const char* text) {
  BStringView* label = new BStringView(BRect(0, y, 55, y + 20), name, text,
                                       B_FOLLOW_LEFT | B_FOLLOW_TOP, B_WILL_DRAW);
  label->SetHighColor(255, 0, 0);
  label->SetAlignment(B_ALIGN_RIGHT);
  return label;
}
