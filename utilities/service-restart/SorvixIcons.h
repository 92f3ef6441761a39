// Sorvix's icons: the services', the clock, the system icon and the program's, drawn as SVG
// files (icons/) at build time and shown as 8-bit bitmaps in the system colour map.
//
// Ownership: every bitmap is made on first use and kept for the life of the process; callers
// never delete it. Thread-safe (one lock around the cache). An unknown name gives null.
#pragma once

#include <Bitmap.h>
#include <SupportDefs.h>

namespace sorvix {

// One icon as the build drew it: 0xAARRGGBB pixels, row by row.
struct BuiltinIcon {
  const char* name;
  int width, height;
  const unsigned int* argb;
};

// The icon called name as a B_CMAP8 bitmap; pixels less than half covered are
// B_TRANSPARENT_MAGIC_CMAP8.
const BBitmap* IconBitmap(const char* name);

// The service monitor's icon of a service (Service order); the MIDI server shows the media
// server's. Null out of range.
const BBitmap* ServiceIcon(int32 service);

}  // namespace sorvix
