// Sorvix's icons made into 8-bit bitmaps from the build's pixel table.
#include "SorvixIcons.h"

#include "services.h"

#include <GraphicsDefs.h>

#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <string>

// Looks up a named icon in the built-in pixel table, turns its 32-bit pixels into palette indexes
// and hands out the cached result. ServiceIcon maps a service number to a name and passes it to
// IconBitmap, which searches the cache first and calls MakeBitmap on a miss, all under one lock.
extern const sorvix::BuiltinIcon kSorvixIcons[];
extern const int kSorvixIconsCount;

namespace sorvix {
namespace {

// The services' icons in Service order.
const char* const kServiceIcons[] = {"debug", "input", "syslog", "media", "mediaaddon", "print",
                                     "audio", "media", "net",    "mail",  "tracker",    "deskbar"};
static_assert(sizeof kServiceIcons / sizeof kServiceIcons[0] == kServiceCount,
              "one icon for every service");

std::mutex gLock;
std::map<std::string, std::unique_ptr<BBitmap>> gBitmaps;

std::unique_ptr<BBitmap> MakeBitmap(const BuiltinIcon& icon) {
  auto bitmap = std::make_unique<BBitmap>(BRect(0, 0, icon.width - 1, icon.height - 1), B_CMAP8);
  const color_map* colors = system_colors();
  uint8* bits = static_cast<uint8*>(bitmap->Bits());
  for (int y = 0; y < icon.height; y++) {
    for (int x = 0; x < icon.width; x++) {
      const unsigned int argb = icon.argb[y * icon.width + x];
      uint8 index = B_TRANSPARENT_MAGIC_CMAP8;
      if ((argb >> 24) >= 128) {
        const unsigned r = (argb >> 16) & 255, g = (argb >> 8) & 255, b = argb & 255;
        // Keeps the top five bits of each channel, giving a 15-bit table index: 0xFF804020 gives
        // 16, 8 and 4, so 16384 + 256 + 4 = 16644.
        index = colors->index_map[(r >> 3) << 10 | (g >> 3) << 5 | (b >> 3)];
      }
      // Rows may be padded, so the offset uses BytesPerRow and not the width.
      bits[y * bitmap->BytesPerRow() + x] = index;
    }
  }
  return bitmap;
}

}  // namespace

const BBitmap* IconBitmap(const char* name) {
  if (name == nullptr) return nullptr;
  std::lock_guard<std::mutex> hold(gLock);
  auto found = gBitmaps.find(name);
  if (found != gBitmaps.end()) return found->second.get();
  for (int i = 0; i < kSorvixIconsCount; i++) {
    if (std::strcmp(kSorvixIcons[i].name, name) != 0) continue;
    // The map owns the bitmap; entries are not erased or replaced here, so the returned pointer
    // outlasts the lock.
    return (gBitmaps[name] = MakeBitmap(kSorvixIcons[i])).get();
  }
  return nullptr;
}

const BBitmap* ServiceIcon(int32 service) {
  if (service < 0 || service >= kServiceCount) return nullptr;
  return IconBitmap(kServiceIcons[service]);
}

}  // namespace sorvix
