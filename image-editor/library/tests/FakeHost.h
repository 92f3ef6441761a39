// A services object and a painting context for the library's tests: a
// 32-bit layer, a full selection mask, and colours, brush and pattern the
// tests set.
#pragma once

#include <deque>
#include <mutex>
#include <set>
#include <memory>
#include <string>
#include <vector>

#include <Bitmap.h>
#include <Message.h>

#include "BitmapTools.h"

class FakeCommon : public KorvaneCommon {
 public:
  rgb_color GetFgColor() override { return fg; }
  rgb_color GetBgColor() override { return bg; }
  brush_record* GetBrush() override { return brush.bitmap != nullptr ? &brush : nullptr; }
  BBitmap* GetPattern() override { return pattern; }
  const char* GetLanguageKey(const char* key) override {
    texts.push_back(std::string("T:") + key);
    return texts.back().c_str();
  }
  void CMSTransform(const char*, BBitmap*, BRect) override { transforms++; }
  void UpdateProgress(int32 percent) override { progress.push_back(percent); }
  void SetStatus(const char*, ...) override {}
  KorvaneLayer* CreateLayerOfType(const char*, BMessage*) override { return nullptr; }
  void SendMessage(const char* addon, BMessage* message) override {
    std::lock_guard<std::mutex> lock(sentLock);
    sent.emplace_back(addon, *message);
  }
  void AddTip(BView*, const char* tip) override {
    std::lock_guard<std::mutex> lock(sentLock);
    tips.insert(tip != nullptr ? tip : "");
  }

  rgb_color fg = {255, 0, 0, 255};
  rgb_color bg = {255, 255, 255, 255};
  brush_record brush = {nullptr, 0, 0, 0, 100};
  BBitmap* pattern = nullptr;
  std::deque<std::string> texts;  // keeps the answered texts in place
  std::vector<int32> progress;
  int transforms = 0;
  std::mutex sentLock;  // the last two are filled on window threads
  std::vector<std::pair<std::string, BMessage>> sent;
  std::set<std::string> tips;
};

// Sets up the context on a width x height layer filled with `fill`, every
// pixel selected, and restores an empty context afterwards.
class PaintingContext {
 public:
  PaintingContext(int32 width, int32 height, rgb_color fill = {0, 0, 0, 255}, int32 channels = 15)
      : layerBitmap(new BBitmap(BRect(0, 0, width - 1, height - 1), B_RGBA32)),
        mask(new BBitmap(BRect(0, 0, width - 1, height - 1), B_CMAP8)) {
    for (int32 y = 0; y < height; y++)
      for (int32 x = 0; x < width; x++) PlotRGB(layerBitmap.get(), x, y, fill);
    Select(BRect(0, 0, width - 1, height - 1), 255);
    layer = {1, channels, layerBitmap.get()};
    BitmapToolsInit(&common, &layer, mask.get());
  }
  ~PaintingContext() {
    bitmap_layer_info none = {0, 0, nullptr};
    BitmapToolsInit(nullptr, &none, nullptr);
  }
  // Sets the mask bytes of a rectangle.
  void Select(BRect r, uint8 value) {
    uint8* bits = static_cast<uint8*>(mask->Bits());
    for (int32 y = int32(r.top); y <= int32(r.bottom); y++)
      for (int32 x = int32(r.left); x <= int32(r.right); x++)
        bits[size_t(y) * mask->BytesPerRow() + x] = value;
  }
  rgb_color At(int32 x, int32 y) { return GetRGB(layerBitmap.get(), x, y); }

  FakeCommon common;
  std::unique_ptr<BBitmap> layerBitmap;
  std::unique_ptr<BBitmap> mask;
  bitmap_layer_info layer;
};
