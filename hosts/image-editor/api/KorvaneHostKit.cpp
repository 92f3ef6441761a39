// The image editor host's own side: add-on loading, kept settings, the
// services object, the "Bitmap" layer and the converters' reports.
#include "KorvaneHostKit.h"

#include <dlfcn.h>
#include <stdarg.h>
#include <stdio.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <condition_variable>
#include <map>

#include <ColorControl.h>
#include <FindDirectory.h>
#include <Messenger.h>
#include <Path.h>
#include <RegularFile.h>
#include <SafeSave.h>
#include <TypeConstants.h>
#include <Window.h>
#include <String.h>

namespace korvane_host {

// Loading.

namespace {

// dlsym answers the address of the exported object. For a function that is the entry itself; for
// an int32 it is a pointer that still has to be read.
template <typename T>
T Symbol(void* image, const char* name) {
  return reinterpret_cast<T>(dlsym(image, name));
}

// A text symbol: at most 255 bytes up to its NUL, else NULL.
const char* TextSymbol(void* image, const char* name) {
  // The symbol's own address is taken as the text, so an add-on has to export a character array
  // here, not a pointer to one.
  const char* text = Symbol<const char*>(image, name);
  if (text == nullptr || memchr(text, '\0', 256) == nullptr) return nullptr;
  return text;
}

// Stores the reason, when the caller asked for one, and passes the status back so that a failing
// path can end in a single return.
status_t Fail(std::string* error, status_t status, const std::string& reason) {
  if (error != nullptr) *error = reason;
  return status;
}

}  // namespace

// Fills a local record and copies it to *addOn only after every check has passed, so a failure
// leaves the caller with an empty record. The record is reset at the start without closing its
// image, so an add-on it still holds has to go through UnloadAddOn first.
status_t LoadAddOn(const char* path, AddOn* addOn, std::string* error) {
  if (path == nullptr || addOn == nullptr) return Fail(error, B_BAD_VALUE, "no add-on given");
  *addOn = AddOn();
  // RTLD_NOW makes an unresolved symbol fail here, not in the middle of a run. RTLD_LOCAL keeps
  // the add-on's names out of later lookups, which matters because add-ons of one kind all export
  // the same names.
  void* image = dlopen(path, RTLD_NOW | RTLD_LOCAL);
  if (image == nullptr) {
    // dlerror clears its message when read, so it is called once and the result kept. Without a
    // message, the path serves as the reason.
    const char* reason = dlerror();
    return Fail(error, B_ENTRY_NOT_FOUND, reason != nullptr ? reason : path);
  }
  AddOn found;
  found.image = image;
  const char* slash = strrchr(path, '/');
  found.name = slash != nullptr ? slash + 1 : path;

  // Both are set by the branch that recognises the add-on's kind, so the version check after the
  // branches is shared by all three.
  const int32* version = nullptr;
  int32 wanted = 0;
  // The kind follows from which version symbol exists, tried in the order converter, filter,
  // colour management. An object that exports several counts as the first one found.
  if (const int32* v = Symbol<const int32*>(image, "CONVERTER_API_VERSION")) {
    const int32* type = Symbol<const int32*>(image, "CONVERTER_TYPE");
    found.instantiateConverter = Symbol<instantiate_converter_func>(image, "instantiate_converter");
    if (type == nullptr || found.instantiateConverter == nullptr) {
      dlclose(image);
      return Fail(error, B_BAD_TYPE, found.name + ": converter without its type or entry");
    }
    found.kind = ADDON_CONVERTER;
    found.converterType = *type;
    version = v;
    wanted = KORVANE_CONVERTER_API_VERSION;
  } else if (const int32* v = Symbol<const int32*>(image, "FILTER_API_VERSION")) {
    found.instantiateFilter = Symbol<instantiate_filter_func>(image, "instantiate_filter");
    found.filterName = TextSymbol(image, "FILTER_NAME");
    static const char* const kTexts[] = {"FILTER_CATAGORY", "FILTER_DESCRIPTION", "FILTER_AUTHOR",
                                         "FILTER_EMAIL",    "FILTER_COPYRIGHT",   "FILTER_VERSION"};
    // The subcategory only has to exist; its value is not read here. The texts below must also end
    // within TextSymbol's limit, so one overlong description refuses the whole filter.
    bool complete = found.instantiateFilter != nullptr && found.filterName != nullptr &&
                    Symbol<const int32*>(image, "FILTER_SUBCATAGORY") != nullptr;
    for (const char* name : kTexts) complete = complete && TextSymbol(image, name) != nullptr;
    if (!complete) {
      dlclose(image);
      return Fail(error, B_BAD_TYPE, found.name + ": filter without all its symbols");
    }
    found.kind = ADDON_FILTER;
    version = v;
    wanted = KORVANE_FILTER_API_VERSION;
  } else if (const int32* v = Symbol<const int32*>(image, "CMS_API_VERSION")) {
    found.instantiateCMS = Symbol<instantiate_cms_func>(image, "instantiate_cms");
    found.cmsName = TextSymbol(image, "CMS_NAME");
    if (found.instantiateCMS == nullptr || found.cmsName == nullptr) {
      dlclose(image);
      return Fail(error, B_BAD_TYPE, found.name + ": colour management without its symbols");
    }
    found.kind = ADDON_CMS;
    version = v;
    wanted = KORVANE_CMS_API_VERSION;
  } else {
    dlclose(image);
    return Fail(error, B_BAD_TYPE, found.name + ": not an image editor add-on");
  }
  // The version lies inside the loaded image, so it is copied before any dlclose can unmap it.
  found.version = *version;
  // Only an exact match is accepted, so older and newer add-ons are both refused. A filter blur.so
  // with version 7 gives "blur.so: interface version 7, host speaks 8".
  if (found.version != wanted) {
    dlclose(image);
    return Fail(error, B_MISMATCHED_VALUES,
                found.name + ": interface version " + std::to_string(found.version) +
                    ", host speaks " + std::to_string(wanted));
  }
  *addOn = found;
  return B_OK;
}

// The entry points and the filter and colour-management names point into the image, so they are
// cleared with it. Objects the add-on created must be deleted before this call, because their code
// goes too. An empty record is left alone, so a second call does nothing.
void UnloadAddOn(AddOn* addOn) {
  if (addOn == nullptr || addOn->image == nullptr) return;
  dlclose(addOn->image);
  *addOn = AddOn();
}

std::string ProgramFolder() {
  char buffer[4096];
  // readlink does not end its result with a NUL, so one byte of the buffer is kept back for it.
  ssize_t length = readlink("/proc/self/exe", buffer, sizeof(buffer) - 1);
  if (length <= 0) return "";
  buffer[length] = '\0';
  char* slash = strrchr(buffer, '/');
  if (slash == nullptr) return "";
  *slash = '\0';
  return buffer;
}

std::string FindAddOn(const char* name) {
  if (name == nullptr) return "";
  // A name with a slash is taken as a path and returned unchanged. A bare name such as "blur.so"
  // becomes "<program folder>/add-ons/blur.so"; given bare to dlopen, it would be looked up in the
  // system's library folders instead.
  if (strchr(name, '/') != nullptr) return name;
  return ProgramFolder() + "/add-ons/" + name;
}

// Settings.

std::string SettingsPath(const char* name) {
  // The name becomes a single file name below the settings folder, so one that is empty, is ".."
  // or contains a slash is refused with an empty path. LoadSettings and SaveSettings turn that
  // into B_BAD_VALUE.
  BPath path;
  if (name == nullptr || *name == '\0' || strchr(name, '/') != nullptr || strcmp(name, "..") == 0 ||
      find_directory(B_USER_SETTINGS_DIRECTORY, &path, true) != B_OK)
    return "";
  // SaveSettings gets the two folders by cutting this path at its last slashes, so a change in the
  // depth here needs a change there.
  return std::string(path.Path()) + "/Korvane/add-ons/" + name;
}

status_t LoadSettings(const char* name, BMessage* settings) {
  if (settings == nullptr) return B_BAD_VALUE;
  // Emptied before anything can fail, so the caller never goes on with values left from an earlier
  // use.
  settings->MakeEmpty();
  std::string path = SettingsPath(name);
  if (path.empty()) return B_BAD_VALUE;
  // Settings are small; a file beyond 16 MiB is not ours. Whatever cannot be
  // read (none yet, a FIFO or device in its place) leaves the settings empty.
  const size_t kLimit = 16u << 20;
  std::string data;
  // The limit is passed with one byte to spare, so the size test below can tell a file of exactly
  // 16 MiB from a larger one.
  const status_t status = read_regular_file(path.c_str(), kLimit + 1, &data);
  if (status == B_ENTRY_NOT_FOUND) return B_OK;
  if (status != B_OK || data.empty() || data.size() > kLimit ||
      settings->Unflatten(data.data(), ssize_t(data.size())) != B_OK) {
    // Unflatten may have filled part of the message before it failed. The problem is printed but
    // B_OK is still returned, so damaged settings do not keep an add-on from starting.
    settings->MakeEmpty();
    fprintf(stderr, "korvane-host: %s holds no settings; the add-on starts without them\n",
            path.c_str());
  }
  return B_OK;
}

status_t SaveSettings(const char* name, const BMessage& settings) {
  std::string path = SettingsPath(name);
  if (path.empty()) return B_BAD_VALUE;
  std::string folder = path.substr(0, path.rfind('/'));
  // For ".../Korvane/add-ons/blur" the folder is ".../Korvane/add-ons" and this is ".../Korvane".
  // The parent has to come first in the loop because mkdir makes one level at a time;
  // find_directory was already asked to create the settings folder above them.
  BPath korvane(folder.substr(0, folder.rfind('/')).c_str());
  // Make "Korvane" and "Korvane/add-ons" when missing.
  for (const std::string& dir : {std::string(korvane.Path()), folder})
    if (access(dir.c_str(), F_OK) != 0 && mkdir(dir.c_str(), 0755) != 0) return B_ERROR;
  ssize_t size = settings.FlattenedSize();
  if (size <= 0) return B_ERROR;
  std::vector<char> data(size_t(size), 0);
  if (settings.Flatten(data.data(), size) != B_OK) return B_ERROR;
  return safe_save_file(path.c_str(), data.data(), data.size()) == B_OK ? B_OK : B_ERROR;
}

// Converter reports.

namespace {

// Where converter threads leave their results for the host thread. The lock guards the map, and
// the condition is signalled after each report.
struct Reports {
  std::mutex lock;
  std::condition_variable changed;
  // A null document is a valid result, meaning the converter ended without one. Whether the key is
  // present, not its value, therefore tells if a converter has finished.
  std::map<KorvaneConverter*, KorvaneDocument*> finished;
};

// Never destroyed: an add-on's thread may still report a converter's end
// while the program exits and runs the destructors of its statics.
Reports& TheReports() {
  static Reports* reports = new Reports;
  return *reports;
}

}  // namespace

void ConverterFinished(KorvaneConverter* converter, KorvaneDocument* document) {
  Reports& reports = TheReports();
  std::lock_guard<std::mutex> hold(reports.lock);
  // Only the first report of a converter counts.
  if (reports.finished.count(converter) == 0) reports.finished[converter] = document;
  // Everyone is woken because several threads may be waiting for different converters; each checks
  // for its own and goes back to sleep if it is not there.
  reports.changed.notify_all();
}

// Waits up to timeout microseconds for the converter's report and takes it out of the map. A
// report that came before the call is found at once. On a timeout false is returned, *document
// stays untouched, and a later call can still collect the report. A true return may come with a
// null document.
bool WaitForConverter(KorvaneConverter* converter, bigtime_t timeout, KorvaneDocument** document) {
  Reports& reports = TheReports();
  std::unique_lock<std::mutex> hold(reports.lock);
  auto finished = [&] { return reports.finished.count(converter) != 0; };
  // The infinite timeout is the largest 64-bit value, and adding it to the current time for a
  // deadline would overflow, so it gets the wait without a limit.
  if (timeout == B_INFINITE_TIMEOUT)
    reports.changed.wait(hold, finished);
  else if (!reports.changed.wait_for(hold, std::chrono::microseconds(timeout), finished))
    return false;
  if (document != nullptr) *document = reports.finished[converter];
  // Reports are keyed by address, so the entry is dropped once collected; otherwise a later
  // converter allocated at the same address would seem finished already.
  reports.finished.erase(converter);
  return true;
}

// Thumbnails.

namespace {
std::mutex gImageLock;
// Borrowed, never deleted here. Whoever sets it keeps it alive until another image or null has
// been set.
const BBitmap* gImage = nullptr;

bool Is32Bit(const BBitmap* bitmap) {
  return bitmap != nullptr && bitmap->IsValid() &&
         (bitmap->ColorSpace() == B_RGB32 || bitmap->ColorSpace() == B_RGBA32);
}
}  // namespace

// Takes the same lock that ThumbOfCurrentImage holds while copying, so once this returns no
// thumbnail is still reading the previous image and its owner may delete it.
void SetCurrentImage(const BBitmap* image) {
  std::lock_guard<std::mutex> hold(gImageLock);
  gImage = image;
}

BBitmap* ThumbOfCurrentImage(int32 size) {
  std::lock_guard<std::mutex> hold(gImageLock);
  return ScaledCopy(gImage, size);
}

// Scales by picking the nearest source pixel, keeping the proportions and never enlarging. A 400 x
// 200 source at size 100 has scale 0.25 and gives 100 x 50, where column 10 reads source column
// 40. The caller owns the result; null comes back for a source that is not 32-bit or a size below
// 1.
BBitmap* ScaledCopy(const BBitmap* source, int32 size) {
  if (!Is32Bit(source) || size < 1) return nullptr;
  const int32 width = source->PixelWidth(), height = source->PixelHeight();
  const double scale = std::min(1.0, double(size) / std::max(width, height));
  // A thin image could round down to nothing: 1000 x 3 at size 100 gives a height of 0.3, which is
  // raised to 1.
  const int32 w = std::max<int32>(1, int32(width * scale));
  const int32 h = std::max<int32>(1, int32(height * scale));
  BBitmap* thumb = new BBitmap(BRect(0, 0, w - 1, h - 1), B_RGBA32);
  const uint8* from = static_cast<const uint8*>(source->Bits());
  uint8* to = static_cast<uint8*>(thumb->Bits());
  for (int32 y = 0; y < h; y++) {
    // The product is formed in 64 bits because row times height can pass the 32-bit range. Rows
    // are found through BytesPerRow, which may include padding.
    const uint32* row = reinterpret_cast<const uint32*>(from + size_t(int64(y) * height / h) *
                                                                   source->BytesPerRow());
    uint32* out = reinterpret_cast<uint32*>(to + size_t(y) * thumb->BytesPerRow());
    for (int32 x = 0; x < w; x++) out[x] = row[int64(x) * width / w];
  }
  return thumb;
}

// The "Bitmap" layer.

namespace {

// Only a 32-bit bitmap makes a layer; any other is deleted.
BBitmap* As32Bit(BBitmap* bitmap) {
  // Takes ownership in every case: the caller must not use the bitmap again unless it is the one
  // returned.
  if (bitmap == nullptr) return nullptr;
  if (Is32Bit(bitmap)) return bitmap;
  delete bitmap;
  return nullptr;
}

BRect Clipped(BRect area, BRect bounds) { return area & bounds; }

}  // namespace

// The record says colorspace 1 and channels 15, that is 1 + 2 + 4 + 8 for all four channels. The
// bitmap starts null so that _Take has nothing to delete.
BitmapLayer::BitmapLayer(BBitmap* bitmap) : fInfo{1, 15, nullptr} { _Take(bitmap); }

BitmapLayer::~BitmapLayer() { delete fInfo.bitmap; }

// The old bitmap is deleted first, so the new one must be a different object. A bitmap that is not
// 32-bit leaves the layer with none, which InitCheck then reports.
void BitmapLayer::_Take(BBitmap* bitmap) {
  delete fInfo.bitmap;
  fInfo.bitmap = As32Bit(bitmap);
}

// Missing settings or a missing "Image" is not an error: the layer stays as it was, possibly
// without a bitmap. B_OK from here therefore does not promise pixels; InitCheck does.
status_t BitmapLayer::Init(BMessage* settings) {
  BMessage archive;
  if (settings == nullptr || settings->FindMessage("Image", &archive) != B_OK) return B_OK;
  BBitmap* bitmap = BBitmap::Instantiate(&archive);
  if (bitmap == nullptr) return B_BAD_VALUE;
  _Take(bitmap);
  return InitCheck();
}

status_t BitmapLayer::InitCheck() { return Is32Bit(fInfo.bitmap) ? B_OK : B_NO_INIT; }

BRect BitmapLayer::Bounds() const {
  return fInfo.bitmap != nullptr ? fInfo.bitmap->Bounds() : BRect();
}

// Copies without blending, alpha included, and uses the same coordinates in both bitmaps. The area
// is clipped to both, so neither buffer is read or written outside its bounds.
void BitmapLayer::Render(BBitmap* into, BRect area) {
  if (!Is32Bit(fInfo.bitmap) || !Is32Bit(into)) return;
  BRect r = Clipped(Clipped(area, fInfo.bitmap->Bounds()), into->Bounds());
  if (!r.IsValid()) return;
  const int32 left = int32(r.left), right = int32(r.right);
  for (int32 y = int32(r.top); y <= int32(r.bottom); y++) {
    // Rectangle ends are included, hence the + 1: columns 10 to 19 are 10 pixels, or 40 bytes.
    memcpy(static_cast<uint8*>(into->Bits()) + size_t(y) * into->BytesPerRow() + left * 4,
           static_cast<uint8*>(fInfo.bitmap->Bits()) + size_t(y) * fInfo.bitmap->BytesPerRow() +
               left * 4,
           size_t(right - left + 1) * 4);
  }
}

BBitmap* BitmapLayer::Thumb(int32 size) { return ScaledCopy(fInfo.bitmap, size); }

BBitmap* BitmapLayer::Copy(BRect area) {
  if (!Is32Bit(fInfo.bitmap)) return nullptr;
  BRect r = Clipped(area, fInfo.bitmap->Bounds());
  if (!r.IsValid()) return nullptr;
  // Width and Height of a BRect are one less than the pixel count, as the constructor expects: an
  // area from 10 to 19 has width 9 and gives a bitmap 10 pixels wide.
  BBitmap* piece = new BBitmap(BRect(0, 0, r.Width(), r.Height()), B_RGBA32);
  const int32 left = int32(r.left), top = int32(r.top);
  for (int32 y = 0; y < piece->PixelHeight(); y++)
    memcpy(static_cast<uint8*>(piece->Bits()) + size_t(y) * piece->BytesPerRow(),
           static_cast<uint8*>(fInfo.bitmap->Bits()) +
               size_t(top + y) * fInfo.bitmap->BytesPerRow() + left * 4,
           size_t(piece->PixelWidth()) * 4);
  return piece;
}

BBitmap* BitmapLayer::Cut(BRect area) {
  BBitmap* piece = Copy(area);
  if (piece == nullptr) return nullptr;
  // Copy has succeeded, so the clipped area is known to be valid, and it is the same one that was
  // copied. Its pixels become zero, which is transparent black.
  BRect r = Clipped(area, fInfo.bitmap->Bounds());
  for (int32 y = int32(r.top); y <= int32(r.bottom); y++)
    memset(static_cast<uint8*>(fInfo.bitmap->Bits()) + size_t(y) * fInfo.bitmap->BytesPerRow() +
               int32(r.left) * 4,
           0, size_t(r.IntegerWidth() + 1) * 4);
  return piece;
}

// Overwrites pixels, alpha included, and skips those that fall outside the layer. With where.x at
// -2, a bitmap five pixels wide puts its columns 2 to 4 into the layer's columns 0 to 2. The
// bitmap remains the caller's.
status_t BitmapLayer::Paste(BBitmap* bitmap, BPoint where) {
  if (!Is32Bit(fInfo.bitmap) || !Is32Bit(bitmap)) return B_BAD_VALUE;
  const int32 dx = int32(where.x), dy = int32(where.y);
  for (int32 y = 0; y < bitmap->PixelHeight(); y++) {
    if (dy + y < 0 || dy + y >= fInfo.bitmap->PixelHeight()) continue;
    const uint32* from = reinterpret_cast<const uint32*>(static_cast<uint8*>(bitmap->Bits()) +
                                                         size_t(y) * bitmap->BytesPerRow());
    uint32* to = reinterpret_cast<uint32*>(static_cast<uint8*>(fInfo.bitmap->Bits()) +
                                           size_t(dy + y) * fInfo.bitmap->BytesPerRow());
    for (int32 x = 0; x < bitmap->PixelWidth(); x++)
      if (dx + x >= 0 && dx + x < fInfo.bitmap->PixelWidth()) to[dx + x] = from[x];
  }
  return B_OK;
}

// The piece starts at 0, 0, so the layer's origin moves to the corner of the clipped area. An area
// that misses the layer changes nothing.
status_t BitmapLayer::Crop(BRect area) {
  BBitmap* piece = Copy(area);
  if (piece == nullptr) return B_BAD_VALUE;
  _Take(piece);
  return B_OK;
}

// Keeps the picture at its scale in the top left corner: a smaller size cuts it off, a larger one
// adds room to the right and below. The old bitmap is replaced only after the new one has been
// filled.
status_t BitmapLayer::Resize(int32 width, int32 height) {
  if (width < 1 || height < 1) return B_BAD_VALUE;
  BBitmap* bigger = new BBitmap(BRect(0, 0, width - 1, height - 1), B_RGBA32);
  if (bigger->InitCheck() != B_OK) {
    delete bigger;
    return B_NO_MEMORY;
  }
  if (Is32Bit(fInfo.bitmap)) {
    // A temporary layer borrows the new bitmap just to reuse Paste. Its pointer is cleared
    // afterwards, or its destructor would delete the bitmap that _Take is about to keep.
    BitmapLayer copy(bigger);
    copy.Paste(fInfo.bitmap, BPoint(0, 0));
    copy.fInfo.bitmap = nullptr;
  }
  _Take(bigger);
  return B_OK;
}

status_t BitmapLayer::Clear(rgb_color color) {
  if (!Is32Bit(fInfo.bitmap)) return B_NO_INIT;
  // Blue sits in the lowest byte, which gives the memory order blue, green, red, alpha on a
  // little-endian machine. Red 255, green 128, blue 0, alpha 255 makes 0xFFFF8000.
  const uint32 pixel = uint32(color.blue) | uint32(color.green) << 8 | uint32(color.red) << 16 |
                       uint32(color.alpha) << 24;
  for (int32 y = 0; y < fInfo.bitmap->PixelHeight(); y++) {
    uint32* row = reinterpret_cast<uint32*>(static_cast<uint8*>(fInfo.bitmap->Bits()) +
                                            size_t(y) * fInfo.bitmap->BytesPerRow());
    std::fill(row, row + fInfo.bitmap->PixelWidth(), pixel);
  }
  return B_OK;
}

// Services.

namespace {
struct LanguageText {
  const char* key;
  const char* text;
};
// The host's texts for the keys the add-ons ask for.
const LanguageText kLanguage[] = {
    {"OK", "OK"},
    {"TRESHOLD", "Threshold"},
    {"SELECT_DIR", "Select folder"},
    {"BAC_LUM", "Luminance"},
};
}  // namespace

// Opaque black on opaque white until SetColors is called.
HostCommon::HostCommon() : fForeground{0, 0, 0, 255}, fBackground{255, 255, 255, 255} {}
HostCommon::~HostCommon() = default;

// Converters run in threads of their own and may call the services while the host changes or reads
// them, so colours and records are touched only under fLock.
rgb_color HostCommon::GetFgColor() {
  std::lock_guard<std::mutex> hold(fLock);
  return fForeground;
}

rgb_color HostCommon::GetBgColor() {
  std::lock_guard<std::mutex> hold(fLock);
  return fBackground;
}

// This host has no brush and no pattern, so an add-on that asks for either has to cope with null.
brush_record* HostCommon::GetBrush() { return nullptr; }

BBitmap* HostCommon::GetPattern() { return nullptr; }

// The answer is either a constant text or the caller's own pointer: "TRESHOLD" gives "Threshold",
// while an unknown key comes back as it is and lives only as long as the caller's string.
const char* HostCommon::GetLanguageKey(const char* key) {
  if (key == nullptr) return "";
  for (const LanguageText& entry : kLanguage)
    if (strcmp(entry.key, key) == 0) return entry.text;
  return key;
}

// Leaves the pixels as they are; this host applies no profile.
void HostCommon::CMSTransform(const char*, BBitmap*, BRect) {}

void HostCommon::UpdateProgress(int32 percent) {
  std::lock_guard<std::mutex> hold(fLock);
  fProgress.push_back(percent);
}

void HostCommon::SetStatus(const char* format, ...) {
  char text[1024] = "";
  if (format != nullptr) {
    va_list args;
    va_start(args, format);
    // The text is formatted into the bounded buffer before the lock is taken, so other callers
    // wait only for the line to be added. A null format records an empty line.
    utf8_vformat(text, sizeof(text), format, args);
    va_end(args);
  }
  std::lock_guard<std::mutex> hold(fLock);
  fStatus.push_back(text);
}

namespace {

enum { kColorChanged = 'ccch' };

// The colour window: a colour control set to the asked colour; each change
// goes to the requester's target as 'setC' with the colour and the title
// it asked under, so a target with several swatches knows whose it is.
class ColorWindow : public BWindow {
 public:
  // Copies the title, since the caller's string belongs to a message that may be gone while the
  // window is still open. The starting frame is provisional: the window takes the control's
  // preferred size before the control is added.
  ColorWindow(const char* title, rgb_color color, const BMessenger& target)
      : BWindow(BRect(100, 100, 200, 200), title, B_TITLED_WINDOW,
                B_NOT_RESIZABLE | B_NOT_ZOOMABLE),
        fTitle(title),
        fTarget(target) {
    fControl =
        new BColorControl(BPoint(0, 0), B_CELLS_32x8, 8, "color", new BMessage(kColorChanged));
    fControl->SetValue(color);
    float width = 0, height = 0;
    fControl->GetPreferredSize(&width, &height);
    ResizeTo(width, height);
    AddChild(fControl);
  }

  void MessageReceived(BMessage* message) override {
    if (message->what != kColorChanged) {
      BWindow::MessageReceived(message);
      return;
    }
    // The colour is read from the control, not from the message, so the target gets the control's
    // value at the time of handling.
    const rgb_color color = fControl->ValueAsColor();
    BMessage set(KORVANE_SET_COLOR);
    set.AddData("RGBColor", B_RGB_COLOR_TYPE, &color, sizeof(color), true, 1);
    set.AddString("Title", fTitle.c_str());
    fTarget.SendMessage(&set);
  }

 private:
  std::string fTitle;
  BMessenger fTarget;
  BColorControl* fControl;
};

}  // namespace

// Acts only on a request to "ColorWindowAddon" to configure a colour and ignores everything else.
// The colour falls back to opaque black and the title to an empty string, but without a target no
// window opens.
void HostCommon::SendMessage(const char* addon, BMessage* message) {
  if (addon == nullptr || message == nullptr || strcmp(addon, "ColorWindowAddon") != 0 ||
      message->what != KORVANE_CONFIGURE_COLOR)
    return;
  const void* data = nullptr;
  ssize_t size = 0;
  rgb_color color = {0, 0, 0, 255};
  if (message->FindData("RGBColor", B_RGB_COLOR_TYPE, &data, &size) == B_OK &&
      size == ssize_t(sizeof(color)))
    memcpy(&color, data, sizeof(color));
  const char* title = nullptr;
  if (message->FindString("Title", &title) != B_OK) title = "";
  void* pointer = nullptr;
  // The pointer is used as a BHandler straight away, so the requester must keep that handler alive
  // during this call.
  if (message->FindPointer("Target", &pointer) != B_OK || pointer == nullptr) return;
  BHandler* target = static_cast<BHandler*>(pointer);
  BMessenger messenger(target, target->Looper());
  // A handler that is not attached to a looper cannot receive the colour, so the request is
  // dropped.
  if (!messenger.IsValid()) return;
  (new ColorWindow(title, color, messenger))->Show();
}

void HostCommon::AddTip(BView*, const char* tip) {
  std::lock_guard<std::mutex> hold(fLock);
  fTips.push_back(tip != nullptr ? tip : "");
}

KorvaneLayer* HostCommon::CreateLayerOfType(const char* type, BMessage* settings) {
  if (type == nullptr || strcmp(type, "Bitmap") != 0) return nullptr;
  BitmapLayer* layer = new BitmapLayer();
  // The result of Init is not passed on: the caller gets a layer even when the archived image
  // could not be read, and learns from InitCheck whether it has a bitmap.
  layer->Init(settings);
  return layer;
}

// Both colours change under one lock, but a caller that reads them with two calls can still see
// one from before and one from after.
void HostCommon::SetColors(rgb_color foreground, rgb_color background) {
  std::lock_guard<std::mutex> hold(fLock);
  fForeground = foreground;
  fBackground = background;
}

// Returns a copy made under the lock, so the host can go through it while add-ons keep reporting.
std::vector<int32> HostCommon::Progress() const {
  std::lock_guard<std::mutex> hold(fLock);
  return fProgress;
}

std::vector<std::string> HostCommon::StatusLines() const {
  std::lock_guard<std::mutex> hold(fLock);
  return fStatus;
}

std::vector<std::string> HostCommon::Tips() const {
  std::lock_guard<std::mutex> hold(fLock);
  return fTips;
}

}  // namespace korvane_host
