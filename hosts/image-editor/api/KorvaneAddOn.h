// The image editor's host classes as its add-ons see them: layer and brush
// records, the services object, layers, documents, and the bases of the
// three kinds of add-on (converter, filter, colour management) with the
// symbols each kind exports.
//
// The host program exports these classes; an add-on is a shared object that
// takes them (and the kits) from the program that loads it.
#pragma once

#include <string>
#include <vector>

#include <Bitmap.h>
#include <GraphicsDefs.h>
#include <Looper.h>
#include <Rect.h>
#include <SupportDefs.h>

class BMessage;
class BView;

// One layer as the painting code reaches it. colorspace 1 is the only one
// painted (32-bit, bytes blue, green, red, alpha); channels is a mask of
// 1 red, 2 green, 4 blue, 8 alpha. The bitmap stays the layer's.
struct bitmap_layer_info {
  int32 colorspace;
  int32 channels;
  BBitmap* bitmap;
};

// What a filter is asked to work on: the area (layer coordinates, ends
// included), a value nobody reads, and the flag that says the work keeps to
// the selection.
struct filter_mode {
  float left;
  float top;
  float right;
  float bottom;
  uint32 unused;
  uint8 flag;
};

// How carefully a filter works: a quick look while the user adjusts, or the
// final result.
enum proof_quality { PROOF_DRAFT = 0, PROOF_FINAL = 1 };

// The current brush: its stamp (the host's bitmap, 32-bit; the blue byte
// of a pixel is its coverage, 0 full, 255 none) and the stroke spacing in
// percent of the stamp's width.
struct brush_record {
  BBitmap* bitmap;
  int32 reserved1;
  int32 reserved2;
  int32 reserved3;
  int32 spacing;
};

// Posted to the application with "refs": the host opens those files.
enum { KORVANE_OPEN_REFS = 'Idoo' };

class KorvaneLayer;

// The host's services. The host owns the object and every pointer it
// answers; callers never delete them.
class KorvaneCommon {
 public:
  virtual ~KorvaneCommon() = default;
  virtual rgb_color GetFgColor() = 0;
  virtual rgb_color GetBgColor() = 0;
  // NULL when there is no brush.
  virtual brush_record* GetBrush() = 0;
  // NULL when there is no pattern.
  virtual BBitmap* GetPattern() = 0;
  // The display text of a key; the key itself when the host knows none.
  virtual const char* GetLanguageKey(const char* key) = 0;
  // Changes the bitmap's pixels inside the rectangle in place.
  virtual void CMSTransform(const char* profile, BBitmap* bitmap, BRect rect) = 0;
  virtual void UpdateProgress(int32 percent) = 0;
  // The status line; printf-style.
  virtual void SetStatus(const char* format, ...) = 0;
  // Hands a message to the named host add-on ("ColorWindowAddon"); the
  // message stays the caller's.
  virtual void SendMessage(const char* addon, BMessage* message) = 0;
  // Shows `tip` over the view while the pointer rests on it.
  virtual void AddTip(BView* view, const char* tip) = 0;
  // A new layer of the type ("Bitmap"; its settings may hold an archived
  // bitmap under "Image"), which the caller owns; NULL for an unknown type.
  virtual KorvaneLayer* CreateLayerOfType(const char* type, BMessage* settings) = 0;
};

// One layer of a document.
class KorvaneLayer {
 public:
  KorvaneLayer() = default;
  virtual ~KorvaneLayer();
  virtual status_t Init(BMessage* settings);
  virtual status_t SaveState(BMessage* into);
  // B_OK when the layer is usable.
  virtual status_t InitCheck();
  virtual BRect Bounds() const;
  // The layer's own record: a "Bitmap" layer answers its bitmap_layer_info.
  virtual void* GetLayerInfo() = 0;
  // Draws the area of the layer into the 32-bit bitmap at the same place.
  virtual void Render(BBitmap* into, BRect area) = 0;
  // A new thumbnail at most size pixels wide and high; the caller owns it.
  virtual BBitmap* Thumb(int32 size);
  virtual BView* GetLayerConfig();
  // Cut and Copy answer a new bitmap of the area (the caller owns it).
  virtual BBitmap* Cut(BRect area);
  virtual BBitmap* Copy(BRect area);
  virtual status_t Paste(BBitmap* bitmap, BPoint where);
  virtual status_t Crop(BRect area);
  virtual status_t Perform(perform_code code, void* data);
  virtual status_t Resize(int32 width, int32 height) = 0;
  virtual status_t Clear(rgb_color color) = 0;
  virtual void _ReservedLayer1();
  virtual void _ReservedLayer2();
  virtual const char* GetType() const;

  KorvaneLayer(const KorvaneLayer&) = delete;
  KorvaneLayer& operator=(const KorvaneLayer&) = delete;
};

// A document: its size, its name and its layers, which it owns.
class KorvaneDocument {
 public:
  KorvaneDocument(int32 width, int32 height);
  virtual ~KorvaneDocument();
  // index -1 appends; the document takes the layer.
  virtual status_t AddLayer(KorvaneLayer* layer, int32 index);

  int32 CountLayers() const { return int32(fLayers.size()); }
  KorvaneLayer* LayerAt(int32 index) const;
  int32 Width() const { return fWidth; }
  int32 Height() const { return fHeight; }

  std::string name;

  KorvaneDocument(const KorvaneDocument&) = delete;
  KorvaneDocument& operator=(const KorvaneDocument&) = delete;

 private:
  int32 fWidth;
  int32 fHeight;
  std::vector<KorvaneLayer*> fLayers;
};

// The base of converter add-ons: a looper the host starts after the
// instantiation function has returned. A converter ends through
// Finalize, which hands the host a finished document (or none); the host
// takes the document. The default QuitRequested finalizes with none.
class KorvaneConverter : public BLooper {
 public:
  KorvaneConverter(BMessage* settings, KorvaneCommon* common, KorvaneDocument* document,
                   const BBitmap* bitmap);
  ~KorvaneConverter() override;
  bool QuitRequested() override;
  virtual status_t SaveState(BMessage* into);
  // Hands `document` (or none) to the host once; later calls hand nothing.
  // Answers the document given.
  KorvaneDocument* Finalize(KorvaneDocument* document);

 protected:
  KorvaneCommon* common;
};

// The base of filter add-ons. The host makes the layer current (the
// painting library's SwitchBitmapLayer) before it calls Filter.
class KorvaneFilter {
 public:
  // The flag tells the host the filter has a settings view.
  KorvaneFilter(BMessage* settings, KorvaneCommon* common, bool hasSettingsView);
  virtual ~KorvaneFilter();
  virtual status_t SaveState(BMessage* into);
  virtual BView* GetSettingsView();
  // 0 when done, -1 for a layer the filter does not take.
  virtual int32 Filter(KorvaneLayer* layer, filter_mode mode, proof_quality quality) = 0;
  virtual status_t Perform(perform_code code, void* data);
  virtual void _ReservedFilter1();
  virtual void _ReservedFilter2();

  // A new preview of the host's image at most size pixels wide and high,
  // 32-bit, which the filter deletes; NULL when the host has no image.
  BBitmap* Thumb(int32 size);

  KorvaneCommon* common;

  KorvaneFilter(const KorvaneFilter&) = delete;
  KorvaneFilter& operator=(const KorvaneFilter&) = delete;
};

// The base of colour-management add-ons.
class KorvaneCMS {
 public:
  explicit KorvaneCMS(BMessage* settings);
  virtual ~KorvaneCMS();
  virtual status_t SaveState(BMessage* into);
  // In place, inside the rectangle.
  virtual void Transform(BBitmap* bitmap, BRect rect) = 0;
  virtual void Transform(rgb_color in, rgb_color* out) = 0;
  virtual BView* GetConfigView();
  virtual status_t Perform(perform_code code, void* data);
  virtual void _ReservedCMS1();
  virtual void _ReservedCMS2();

  KorvaneCMS(const KorvaneCMS&) = delete;
  KorvaneCMS& operator=(const KorvaneCMS&) = delete;
};

// A list of pointers that grows in blocks. The items stay the caller's.
class YList {
 public:
  explicit YList(int32 blockSize = 20);
  int32 CountItems() const { return int32(fItems.size()); }
  // NULL out of range.
  void* ItemAt(int32 index) const;
  // index -1 appends; false when the index is beyond the end.
  bool AddItem(void* item, int32 index = -1);
  // The removed item, NULL out of range.
  void* RemoveItem(int32 index);
  void MakeEmpty() { fItems.clear(); }

 private:
  int32 fBlockSize;
  std::vector<void*> fItems;
};

// The symbols an add-on exports, looked up by these names. Each add-on
// defines the ones of its kind with KORVANE_EXPORT.
#define KORVANE_EXPORT extern "C" __attribute__((visibility("default")))

typedef KorvaneConverter* (*instantiate_converter_func)(BMessage* settings, KorvaneCommon* common,
                                                        KorvaneDocument* document, BBitmap* bitmap);
typedef KorvaneFilter* (*instantiate_filter_func)(BMessage* settings, KorvaneCommon* common);
typedef KorvaneCMS* (*instantiate_cms_func)(BMessage* settings);

// The interface versions this host speaks.
enum {
  KORVANE_CONVERTER_API_VERSION = 9,
  KORVANE_FILTER_API_VERSION = 8,
  KORVANE_CMS_API_VERSION = 1,
};
