// The image editor host's own side: loading add-ons and checking their
// symbols, their kept settings, the services object and the "Bitmap"
// layer the host hands out, and the host's record of converters that have
// finished.
//
// Failures come back as status codes with a readable reason; nothing here
// exits the process. Thread-safe where noted.
#pragma once

#include <mutex>
#include <string>
#include <vector>

#include <Message.h>

#include "KorvaneAddOn.h"

namespace korvane_host {

enum AddOnKind { ADDON_CONVERTER, ADDON_FILTER, ADDON_CMS };

// A loaded add-on: its image, kind and the symbols of its kind.
struct AddOn {
  void* image = nullptr;
  AddOnKind kind = ADDON_CONVERTER;
  std::string name;  // the file's name: the settings are kept under it
  int32 version = 0;
  int32 converterType = 0;           // converters
  const char* filterName = nullptr;  // filters
  const char* cmsName = nullptr;     // colour management
  instantiate_converter_func instantiateConverter = nullptr;
  instantiate_filter_func instantiateFilter = nullptr;
  instantiate_cms_func instantiateCMS = nullptr;
};

// Opens the shared object at path and checks that it is one kind of add-on
// with the version this host speaks. B_OK; B_ENTRY_NOT_FOUND (no such
// object, or it does not load), B_BAD_TYPE (none of the three kinds, or an
// entry point missing), B_MISMATCHED_VALUES (another version). `error`
// (when given) gets the reason.
status_t LoadAddOn(const char* path, AddOn* addOn, std::string* error = nullptr);
void UnloadAddOn(AddOn* addOn);

// The path of the add-on `name`: itself when it holds a "/", else
// "add-ons/<name>" beside the running program.
std::string FindAddOn(const char* name);
// The folder beside the running program ("" when it cannot be told).
std::string ProgramFolder();

// An add-on's kept settings: a flattened message in
// "<user settings>/Korvane/add-ons/<name>". Loading gives an empty
// message when there is no file, no regular file (a FIFO or device there is
// never waited on) or no message (B_OK either way; the bad file is left for
// the next save to replace). Saving replaces the file through a safe save
// (SafeSave.h): a failed save keeps the old settings.
std::string SettingsPath(const char* name);
status_t LoadSettings(const char* name, BMessage* settings);
status_t SaveSettings(const char* name, const BMessage& settings);

// Converters (thread-safe). Finalize reports here; the host waits for a
// converter's report. WaitForConverter answers false on time-out, else
// true with the document (the caller owns it; NULL for none).
void ConverterFinished(KorvaneConverter* converter, KorvaneDocument* document);
bool WaitForConverter(KorvaneConverter* converter, bigtime_t timeout, KorvaneDocument** document);

// The image whose thumbnails filters ask for (thread-safe; the caller
// keeps it alive while it is set; NULL for none).
void SetCurrentImage(const BBitmap* image);
// A new B_RGBA32 copy of the current image scaled (nearest pixel, aspect
// kept) so that its longer side is at most size; NULL without an image or
// for size < 1.
BBitmap* ThumbOfCurrentImage(int32 size);
// The same of any 32-bit bitmap.
BBitmap* ScaledCopy(const BBitmap* source, int32 size);

// The host's "Bitmap" layer: a B_RGBA32 bitmap it owns, channels all four.
class BitmapLayer : public KorvaneLayer {
 public:
  // Takes the bitmap; one that is not 32-bit is deleted (no layer then).
  explicit BitmapLayer(BBitmap* bitmap = nullptr);
  ~BitmapLayer() override;
  // Takes the archived bitmap under "Image" when the settings hold one.
  status_t Init(BMessage* settings) override;
  status_t InitCheck() override;
  BRect Bounds() const override;
  void* GetLayerInfo() override { return &fInfo; }
  void Render(BBitmap* into, BRect area) override;
  BBitmap* Thumb(int32 size) override;
  BBitmap* Cut(BRect area) override;
  BBitmap* Copy(BRect area) override;
  status_t Paste(BBitmap* bitmap, BPoint where) override;
  status_t Crop(BRect area) override;
  status_t Resize(int32 width, int32 height) override;
  status_t Clear(rgb_color color) override;
  const char* GetType() const override { return "Bitmap"; }

  BBitmap* Bitmap() const { return fInfo.bitmap; }

 private:
  void _Take(BBitmap* bitmap);
  bitmap_layer_info fInfo;
};

// What an add-on asks of the host's colour window and what it answers.
enum { KORVANE_CONFIGURE_COLOR = 'conf', KORVANE_SET_COLOR = 'setC' };

// The host's services. The colours are set by the host; it offers no
// brush, pattern or colour management. Its one host add-on to message is
// "ColorWindowAddon": 'conf' ("RGBColor", "Title", "Target" a BHandler
// in a running looper) opens a colour window showing the colour, which
// sends each colour picked to Target as 'setC' ("RGBColor", "Title").
// Messages to other add-ons, or without a target, go nowhere. What
// add-ons report (progress, status, tips) is kept for the host to read.
// Thread-safe.
class HostCommon : public KorvaneCommon {
 public:
  HostCommon();
  ~HostCommon() override;
  rgb_color GetFgColor() override;
  rgb_color GetBgColor() override;
  brush_record* GetBrush() override;
  BBitmap* GetPattern() override;
  const char* GetLanguageKey(const char* key) override;
  // Leaves the bitmap as it is: the host manages no colour profiles.
  void CMSTransform(const char* profile, BBitmap* bitmap, BRect rect) override;
  void UpdateProgress(int32 percent) override;
  void SetStatus(const char* format, ...) override __attribute__((format(printf, 2, 3)));
  void SendMessage(const char* addon, BMessage* message) override;
  void AddTip(BView* view, const char* tip) override;
  KorvaneLayer* CreateLayerOfType(const char* type, BMessage* settings) override;

  void SetColors(rgb_color foreground, rgb_color background);

  std::vector<int32> Progress() const;
  std::vector<std::string> StatusLines() const;
  std::vector<std::string> Tips() const;

 private:
  mutable std::mutex fLock;
  rgb_color fForeground;
  rgb_color fBackground;
  std::vector<int32> fProgress;
  std::vector<std::string> fStatus;
  std::vector<std::string> fTips;
};

}  // namespace korvane_host
