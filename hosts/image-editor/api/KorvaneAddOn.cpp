// The host classes the image editor's add-ons derive from or use: layer
// defaults, documents, the converter, filter and colour-management bases,
// and YList.
#include "KorvaneAddOn.h"

#include <Message.h>

#include "KorvaneHostKit.h"

// Layers.

KorvaneLayer::~KorvaneLayer() = default;
// These defaults let a layer type override just what it supports: setup and saving succeed without
// doing anything, queries answer empty or null, and edits answer B_ERROR.
status_t KorvaneLayer::Init(BMessage*) { return B_OK; }
status_t KorvaneLayer::SaveState(BMessage*) { return B_OK; }
status_t KorvaneLayer::InitCheck() { return B_OK; }
BRect KorvaneLayer::Bounds() const { return BRect(); }
BBitmap* KorvaneLayer::Thumb(int32) { return nullptr; }
BView* KorvaneLayer::GetLayerConfig() { return nullptr; }
BBitmap* KorvaneLayer::Cut(BRect) { return nullptr; }
BBitmap* KorvaneLayer::Copy(BRect) { return nullptr; }
status_t KorvaneLayer::Paste(BBitmap*, BPoint) { return B_ERROR; }
status_t KorvaneLayer::Crop(BRect) { return B_ERROR; }
status_t KorvaneLayer::Perform(perform_code, void*) { return B_ERROR; }
// The reserved virtuals hold places in the virtual table. Removing or reordering them would shift
// the entries that already built add-ons call through.
void KorvaneLayer::_ReservedLayer1() {}
void KorvaneLayer::_ReservedLayer2() {}
const char* KorvaneLayer::GetType() const { return ""; }

// Documents.

KorvaneDocument::KorvaneDocument(int32 width, int32 height) : fWidth(width), fHeight(height) {}

KorvaneDocument::~KorvaneDocument() {
  for (KorvaneLayer* layer : fLayers) delete layer;
}

// Any index outside 0 to the count appends, not just -1: with two layers, index 5 puts the new one
// at 2. A null layer is refused.
status_t KorvaneDocument::AddLayer(KorvaneLayer* layer, int32 index) {
  if (layer == nullptr) return B_BAD_VALUE;
  if (index < 0 || index > CountLayers()) index = CountLayers();
  fLayers.insert(fLayers.begin() + index, layer);
  return B_OK;
}

KorvaneLayer* KorvaneDocument::LayerAt(int32 index) const {
  if (index < 0 || index >= CountLayers()) return nullptr;
  return fLayers[size_t(index)];
}

// Converters.

KorvaneConverter::KorvaneConverter(BMessage*, KorvaneCommon* services, KorvaneDocument*,
                                   const BBitmap*)
    : BLooper("KorvaneConverter"), common(services) {}

KorvaneConverter::~KorvaneConverter() = default;

// Reporting null wakes a host waiting for this converter even though no document came of it. If a
// document was reported and not yet collected, that report stands. Returning true lets the looper
// quit.
bool KorvaneConverter::QuitRequested() {
  Finalize(nullptr);
  return true;
}

status_t KorvaneConverter::SaveState(BMessage*) { return B_OK; }

KorvaneDocument* KorvaneConverter::Finalize(KorvaneDocument* document) {
  korvane_host::ConverterFinished(this, document);
  return document;
}

// Filters.

KorvaneFilter::KorvaneFilter(BMessage*, KorvaneCommon* services, bool) : common(services) {}

KorvaneFilter::~KorvaneFilter() = default;
status_t KorvaneFilter::SaveState(BMessage*) { return B_OK; }
BView* KorvaneFilter::GetSettingsView() { return nullptr; }
status_t KorvaneFilter::Perform(perform_code, void*) { return B_ERROR; }
void KorvaneFilter::_ReservedFilter1() {}
void KorvaneFilter::_ReservedFilter2() {}

BBitmap* KorvaneFilter::Thumb(int32 size) { return korvane_host::ThumbOfCurrentImage(size); }

// Colour management.

KorvaneCMS::KorvaneCMS(BMessage*) {}
KorvaneCMS::~KorvaneCMS() = default;
status_t KorvaneCMS::SaveState(BMessage*) { return B_OK; }
BView* KorvaneCMS::GetConfigView() { return nullptr; }
status_t KorvaneCMS::Perform(perform_code, void*) { return B_ERROR; }
void KorvaneCMS::_ReservedCMS1() {}
void KorvaneCMS::_ReservedCMS2() {}

// YList.

YList::YList(int32 blockSize) : fBlockSize(blockSize > 0 ? blockSize : 20) {}

void* YList::ItemAt(int32 index) const {
  if (index < 0 || index >= CountItems()) return nullptr;
  return fItems[size_t(index)];
}

// Unlike AddLayer, a wrong index is refused: with three items, -1 and 3 both append, while -2 and
// 4 change nothing.
bool YList::AddItem(void* item, int32 index) {
  if (index < -1 || index > CountItems()) return false;
  // Capacity grows by a block when full: with a block of 20, room is reserved at the first item
  // and again once that room is used up.
  if (fItems.size() == fItems.capacity()) fItems.reserve(fItems.size() + size_t(fBlockSize));
  if (index == -1)
    fItems.push_back(item);
  else
    fItems.insert(fItems.begin() + index, item);
  return true;
}

// Later items move down by one, so a loop that removes while it walks should go from the end.
void* YList::RemoveItem(int32 index) {
  if (index < 0 || index >= CountItems()) return nullptr;
  void* item = fItems[size_t(index)];
  fItems.erase(fItems.begin() + index);
  return item;
}
