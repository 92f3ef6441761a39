// Quorlap's conversion, its page and the converter that writes it.
#include "Quorlap.h"

#include <errno.h>
#include <fcntl.h>
#include <math.h>
#include <stdio.h>
#include <unistd.h>

#include <algorithm>

#include <Alert.h>
#include <Bitmap.h>
#include <OS.h>
#include <PathMap.h>
#include <Roster.h>

#include "BitmapScale.h"

// Runs the whole conversion inside one constructor: the resampler shrinks the image to a small
// bitmap, the bitmap becomes a grid of coloured characters, the grid becomes one HTML string, and
// the string goes to a fresh file that the text editor is told to open. Each stage works only on
// the result of the stage before it, and nothing is kept between conversions. The end depends on
// its order: the file is closed and its length checked before the launch.
KORVANE_EXPORT const int32 CONVERTER_API_VERSION = 9;
KORVANE_EXPORT const int32 CONVERTER_TYPE = 1;

// The constructor has finished the conversion by the time this returns, and the caller gets an
// object whether or not a page was made.
KORVANE_EXPORT KorvaneConverter* instantiate_converter(BMessage* settings, KorvaneCommon* common,
                                                       KorvaneDocument* document, BBitmap* bitmap) {
  return new QuorlapHook(settings, common, document, bitmap);
}

namespace {

// The brightness ramp, dark to bright, and its highest index.
const char kRamp[] = ".:+=@";
// The array holds five characters and a terminating zero, so 6 - 2 = 4 is the index of "@", not
// the ramp's length.
const int32 chars_len = int32(sizeof(kRamp)) - 2;

// The fixed gamma, contrast and brightness of the colour reduction.
const float kGamma = 1.0f;
const float kBrightness = 0.0f;

const int32 kColumns = 125;
const int32 kRows = 70;

bool Is32Bit(const BBitmap* bitmap) {
  return bitmap != nullptr && bitmap->IsValid() &&
         (bitmap->ColorSpace() == B_RGB32 || bitmap->ColorSpace() == B_RGBA32);
}

}  // namespace

namespace damn {

colchar_image Quorlap(const BBitmap* bitmap) {
  colchar_image image;
  if (!Is32Bit(bitmap)) return image;
  const BRect bounds = bitmap->Bounds();
  const int32 W = int32(ceilf(bounds.right - bounds.left)) + 1;
  const int32 H = int32(ceilf(bounds.bottom - bounds.top)) + 1;
  // Two error rows with a spare entry at each end: entry x + 1 is pixel x.
  std::vector<int32> rows[2] = {std::vector<int32>(size_t(W) + 2, 0),
                                std::vector<int32>(size_t(W) + 2, 0)};
  image.resize(size_t(H));
  for (int32 y = 0; y < H; y++) {
    std::vector<int32>& current = rows[y & 1];
    std::vector<int32>& next = rows[(y + 1) & 1];
    // The two buffers swap roles by the parity of y, so this one still holds the errors the
    // previous row consumed; left there, they would be counted again.
    std::fill(next.begin(), next.end(), 0);
    const uint8* pixel =
        static_cast<const uint8*>(bitmap->Bits()) + size_t(y) * bitmap->BytesPerRow();
    std::vector<colchar_t>& row = image[size_t(y)];
    row.resize(size_t(W));
    for (int32 x = 0; x < W; x++, pixel += 4) {
      const int32 blue = pixel[0], green = pixel[1], red = pixel[2];
      const int32 lum = (299 * red + 587 * green + 114 * blue) / 1000 + current[size_t(x) + 1];
      // One ramp step covers 64 levels. White alone gives 255 * 4 / 256 = 3, "="; only error
      // carried over from neighbours lifts a pixel to 256 and so to "@".
      int32 idx = lum * chars_len / 256;
      if (idx < 0) idx = 0;
      if (idx > chars_len) idx = chars_len;
      const int32 e = lum - idx * 256 / chars_len;
      // Floyd-Steinberg shares, 7 right and 3, 5 and 1 below. For e = 63 the right neighbour gets
      // 441 >> 4 = 27; the shift drops fractions, so a little error is lost.
      current[size_t(x) + 2] += (7 * e) >> 4;
      next[size_t(x)] += (3 * e) >> 4;
      next[size_t(x) + 1] += (5 * e) >> 4;
      next[size_t(x) + 2] += e >> 4;
      row[size_t(x)] = colchar_t{kRamp[idx], uint8(red), uint8(green), uint8(blue), 255};
    }
  }
  return image;
}

uint8 ReduceChannel(uint8 value) {
  // With a gamma of 1 and a brightness of 0 this is just value / 255, which leaves the cut to 4
  // bits as the only change of colour.
  const float v = (powf(float(value) / 255.0f, kGamma) + kBrightness) * kGamma;
  if (v < 0.0f) return 0;
  if (v > 1.0f) return 255;
  const int32 q = int32(255.0f * v);
  return uint8((q & 0xF0) | (q >> 4));
}

std::string Page(const colchar_image& image) {
  std::string page = "<html><body bgcolor=\"#000000\">\n";
  page += "<pre><font size=\"-2\">\n";
  page.reserve(page.size() + image.size() * (image.empty() ? 0 : image[0].size()) * 2);
  for (const std::vector<colchar_t>& row : image) {
    bool open = false;
    uint8 openColor[4] = {0, 0, 0, 0};
    for (const colchar_t& c : row) {
      const uint8 color[4] = {ReduceChannel(c.red), ReduceChannel(c.green), ReduceChannel(c.blue),
                              c.alpha};
      // Colours are compared after reduction, so nearly equal neighbours share a tag. The open
      // flag is needed because openColor starts as black, which a first black character would
      // match.
      if (!open || color[0] != openColor[0] || color[1] != openColor[1] ||
          color[2] != openColor[2] || color[3] != openColor[3]) {
        if (open) page += "</font>";
        char tag[32];
        snprintf(tag, sizeof(tag), "<font color=\"#%02X%02X%02X\">", color[0], color[1], color[2]);
        page += tag;
        for (int i = 0; i < 4; i++) openColor[i] = color[i];
        open = true;
      }
      page += c.c;
    }
    if (open) page += "</font>";
    page += "\n";
  }
  page += "</font></pre>\n";
  page += "</body></html>\n";
  return page;
}

}  // namespace damn

QuorlapHook::QuorlapHook(BMessage* settings, KorvaneCommon* common, KorvaneDocument* document,
                         BBitmap* bitmap)
    : KorvaneConverter(settings, common, document, bitmap) {
  BBitmap small(BRect(0, 0, kColumns - 1, kRows - 1), B_RGB32);
  if (damn::Scale(bitmap, &small, damn::filter_mitchell, 0) != B_OK) return;
  const std::string page = damn::Page(damn::Quorlap(&small));

  // The temporary folder is shared: the page gets a new file of its own,
  // never one that is there already (nor a link planted under its name).
  const std::string folder = platform::native_folders().temp;
  std::string path;
  int fd = -1;
  bigtime_t stamp = system_time();
  for (int attempt = 0; attempt < 100 && fd < 0; attempt++, stamp++) {
    path = folder + "/quorlap-" + std::to_string(stamp) + ".html";
    fd = open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0644);
    // Only a name already taken is worth another stamp; any other error would meet the next name
    // too.
    if (fd < 0 && errno != EEXIST) break;
  }
  if (fd < 0) {
    (new BAlert("", "Failed to create", "Uh - ok"))->Go();
    return;
  }
  size_t written = 0;
  while (written < page.size()) {
    // A write may take only part of the data, so the next one continues from what was accepted.
    const ssize_t n = write(fd, page.data() + written, page.size() - written);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    written += size_t(n);
  }
  // A page cut short (a full disk) is removed, never opened as if whole.
  if (close(fd) != 0 || written < page.size()) {
    unlink(path.c_str());
    (new BAlert("", "Failed to create", "Uh - ok"))->Go();
    return;
  }
  const char* args[] = {path.c_str()};
  be_roster->Launch("application/x-vnd.Be-STEE", 1, args);
}

QuorlapHook::~QuorlapHook() = default;

status_t QuorlapHook::SaveState(BMessage*) { return B_OK; }
