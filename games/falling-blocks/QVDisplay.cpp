// The picture, dirty-rectangle lists, palette tables, captures and tracked
// allocator of the porting layer.
#include "QVDisplay.h"

#include "QVDraw.h"

#include <OS.h>
#include <SafeSave.h>
#include <Screen.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

// ---- Rectangles ----

void QVR_Set(QVRect* rect, int32 left, int32 top, int32 right, int32 bottom) {
  *rect = QVRect{left, top, right, bottom};
}

void QVR_Assign(QVRect* rect, int32 left, int32 top, int32 right, int32 bottom) {
  *rect = QVRect{left, top, right, bottom};
}

// Shrinks the rectangle to the part shared with the given edges. When nothing is shared the result
// has right < left or bottom < top, which QVR_IsValid detects.
void QVR_And(QVRect* rect, int32 left, int32 top, int32 right, int32 bottom) {
  if (left > rect->left) rect->left = left;
  if (top > rect->top) rect->top = top;
  if (right < rect->right) rect->right = right;
  if (bottom < rect->bottom) rect->bottom = bottom;
}

bool QVR_Equal(QVRect a, QVRect b) {
  return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

bool QVR_Contains(QVRect outer, QVRect inner) {
  return inner.left >= outer.left && inner.left <= outer.right && inner.right >= outer.left &&
         inner.right <= outer.right && inner.top >= outer.top && inner.top <= outer.bottom &&
         inner.bottom >= outer.top && inner.bottom <= outer.bottom;
}

// Edges are inclusive, so a single pixel has right equal to left and still counts as valid.
bool QVR_IsValid(int32 left, int32 top, int32 right, int32 bottom) {
  return right >= left && bottom >= top;
}

// ---- Picture ----

uint8* qv_bits = nullptr;
int32 qv_bitsdepth = 8;
int32 qv_basewidth = 0, qv_baseheight = 0;
// The dirty list, shared with the display thread: read and change it and qv_numur only with "Write
// ben" held.
QVRect qv_ur[QV_MAX_RECTS];
int32 qv_numur = 0;
std::atomic<uint8> qv_needsupdate{0};
// Rectangles gathered by QV_UpdateDisplayPartialCached without a lock; they count as dirty only
// after QV_SyncCachedPartials.
QVRect qv_cur[QV_MAX_RECTS];
int32 qv_numcur = 0;

uint8* qv_buffer = nullptr;
int32 qv_bpr = 0;
int32 qv_depthclass = 4;
std::atomic<int32> qv_mag{1};
int32 qv_winmode = QV_MODE_BITMAP;
bool qv_fullscreen = false;
bool qv_fsactive = false;
std::atomic<bool> qv_changing{false};
QVRect qv_clip[QV_MAX_CLIPS] = {{0, 0, INT32_MAX, INT32_MAX}};
int32 qv_numclip = 1;

namespace {

bool fullScreenActive() { return qv_fullscreen && qv_fsactive; }

// Marks a rectangle dirty; "Write ben" held.
void markDirty(QVRect rect) {
  // A rectangle already covered by a listed one adds no entry. The test runs one way only: a
  // larger newcomer leaves the smaller entries in the list.
  for (int32 i = 0; i < qv_numur; i++) {
    if (QVR_Contains(qv_ur[i], rect)) {
      qv_needsupdate = 1;
      return;
    }
  }
  if (qv_numur < QV_MAX_RECTS) qv_ur[qv_numur++] = rect;
  qv_needsupdate = 1;
}

}  // namespace

bool QV_SetBaseDimensions(int32 width, int32 height, int32 depth) {
  if (width <= 0 || height <= 0 || (depth != 8 && depth != 32)) return false;
  // The new picture is allocated, zeroed, before the old one is freed, so a failure leaves the
  // current picture and its dimensions in use.
  uint8* bits = (uint8*)calloc((size_t)width * (size_t)height, (size_t)depth / 8);
  if (bits == nullptr) return false;
  free(qv_bits);
  qv_bits = bits;
  qv_basewidth = width;
  qv_baseheight = height;
  qv_bitsdepth = depth;
  return true;
}

// Takes ownership of p, which is later passed to free and so must come from malloc or calloc. The
// dimensions stay as they are, so p must be large enough for them.
void QV_SetFrameBuffer(uint8* p) {
  if (p == nullptr || p == qv_bits || !QV_AcquireWben()) return;
  free(qv_bits);
  qv_bits = p;
  QV_ReleaseWben();
}

// A lock with count 1 that does not know its owner: a thread that takes it again while holding it
// waits for itself. Functions here that acquire it must therefore not be called with it held.
QV_Benaphore& QV_Wben() {
  static QV_Benaphore ben("Write ben");
  return ben;
}

QV_Benaphore& QV_Fben() {
  static QV_Benaphore ben("Direct Access");
  return ben;
}

bool QV_AcquireWben() { return QV_Wben().Acquire(); }
void QV_ReleaseWben() { QV_Wben().Release(); }

uint8* QV_FrameBuffer() { return fullScreenActive() ? qv_buffer : qv_bits; }

void QV_UpdateDisplayPartial(int32 left, int32 top, int32 right, int32 bottom, const void* source) {
  QVRect rect = {left, top, right, bottom};
  if (!QV_AcquireWben()) return;
  // A null source, or the picture itself, means the pixels are already in place: nothing is copied
  // and the rectangle is only marked dirty.
  if (source != nullptr && source != qv_bits && qv_bits != nullptr) {
    QVR_And(&rect, 0, 0, qv_basewidth - 1, qv_baseheight - 1);
    const int32 pixel = qv_bitsdepth / 8;
    if (qv_bitsdepth != 8 && qv_bitsdepth != 32) {
      printf("depth %d not supported\n", (int)qv_bitsdepth);
    } else if (QVR_Equal(rect, QVRect{0, 0, qv_basewidth - 1, qv_baseheight - 1})) {
      memcpy(qv_bits, source, (size_t)qv_basewidth * (size_t)qv_baseheight * (size_t)pixel);
    } else if (QVR_IsValid(rect.left, rect.top, rect.right, rect.bottom)) {
      const size_t row = (size_t)qv_basewidth * (size_t)pixel;
      const size_t width = (size_t)(rect.right - rect.left + 1) * (size_t)pixel;
      for (int32 y = rect.top; y <= rect.bottom; y++) {
        // The same offset serves both sides, so source must be a whole picture with the same row
        // length, not a cut-out of the rectangle. At width 320 and depth 8, left 16 and top 16
        // give 16 * 320 + 16 = 5136.
        size_t at = (size_t)y * row + (size_t)rect.left * (size_t)pixel;
        memcpy(qv_bits + at, (const uint8*)source + at, width);
      }
    }
  }
  markDirty(rect);
  QV_ReleaseWben();
}

void QV_UpdateDisplay(const void* source) {
  // In active full screen at magnification 1 this neither copies nor marks anything.
  if (fullScreenActive() && qv_mag == 1) return;
  QV_UpdateDisplayPartial(0, 0, qv_basewidth - 1, qv_baseheight - 1, source);
}

void QV_UpdateDisplayPartialCached(int32 left, int32 top, int32 right, int32 bottom) {
  if (qv_numcur >= QV_MAX_RECTS) {
    printf("MAX_RECTS exceeded...\n");
    return;
  }
  qv_cur[qv_numcur++] = QVRect{left, top, right, bottom};
}

void QV_SyncCachedPartials() {
  if (!QV_AcquireWben()) return;
  for (int32 i = 0; i < qv_numcur; i++) {
    if (qv_numur < QV_MAX_RECTS) qv_ur[qv_numur++] = qv_cur[i];
  }
  qv_numcur = 0;
  qv_needsupdate = 1;
  QV_ReleaseWben();
}

namespace {
// Guards gRepaints apart from "Write ben", so a repaint can be requested without waiting for a
// copy of the picture to finish.
std::mutex gRepaintLock;
std::vector<QVRect> gRepaints;
}  // namespace

void QV_RequestRepaint(int32 left, int32 top, int32 right, int32 bottom) {
  std::lock_guard<std::mutex> guard(gRepaintLock);
  gRepaints.push_back(QVRect{left, top, right, bottom});
  qv_needsupdate = 1;
}

// Call with "Write ben" held, since markDirty changes the dirty list. The order is that lock
// first, then gRepaintLock; QV_RequestRepaint must not take "Write ben" while it holds the other.
void QV_TakeRepaints() {
  std::lock_guard<std::mutex> guard(gRepaintLock);
  for (const QVRect& rect : gRepaints) markDirty(rect);
  gRepaints.clear();
}

// ---- Palette ----

uint32 QV_palette[256];
uint16 QV_pal15[256];
uint16 QV_pal16[256];
rgb_color QV_rgb[256];
uint8 QV_colLUT[256];
void (*qv_screenPaletteHook)() = nullptr;

void QV_SetPalette(const uint8* rgb) {
  BScreen screen;
  // The display thread converts through these tables under "Direct Access".
  const bool locked = QV_Fben().Acquire();
  for (int i = 0; i < 256; i++) {
    const uint8 red = rgb[3 * i], green = rgb[3 * i + 1], blue = rgb[3 * i + 2];
    QV_palette[i] = (uint32)red << 16 | (uint32)green << 8 | blue;
    // The low bits are dropped to fit 5-5-5 here and 5-6-5 below. Red 252, green 128, blue 0 give
    // 31, 16, 0 in the first and 31, 32, 0 in the second.
    QV_pal15[i] = (uint16)((red >> 3) << 10 | (green >> 3) << 5 | (blue >> 3));
    QV_pal16[i] = (uint16)((red >> 3) << 11 | (green >> 2) << 5 | (blue >> 3));
    QV_rgb[i].red = red;
    QV_rgb[i].green = green;
    QV_rgb[i].blue = blue;
    QV_colLUT[i] = screen.IndexForColor(red, green, blue, 255);
  }
  // After the lock has been quit the tables are still filled, but a refused Acquire must not be
  // paired with a Release.
  if (locked) QV_Fben().Release();
  if (fullScreenActive() && qv_screenPaletteHook != nullptr) {
    qv_screenPaletteHook();
  } else {
    // The pixels hold colour indexes, so a new palette changes the whole picture without changing
    // a byte of it. Pending rectangles are waited for first, then everything is marked dirty.
    QV_WaitForUpdate();
    QV_UpdateDisplay(nullptr);
  }
}

// ---- Captures and waiting ----

std::atomic<int32> qv_capture{0};
int32 qv_capnum = 0;

// Writes the 8-bit picture as a binary PPM in the current folder, with colours from QV_palette.
// The number advances even when saving fails, so a failed capture leaves a gap.
bool QV_WriteCapture() {
  if (qv_bits == nullptr || qv_bitsdepth != 8) return false;
  char name[32];
  snprintf(name, sizeof name, "Capture%03d.ppm", (int)qv_capnum++);
  char header[64];
  snprintf(header, sizeof header, "P6\n%d %d\n255\n", (int)qv_basewidth, (int)qv_baseheight);
  std::string picture = header;
  picture.reserve(picture.size() + 3 * (size_t)qv_basewidth * (size_t)qv_baseheight);
  for (int32 y = 0; y < qv_baseheight; y++) {
    const uint8* source = qv_bits + (size_t)y * (size_t)qv_basewidth;
    for (int32 x = 0; x < qv_basewidth; x++) {
      uint32 colour = QV_palette[source[x]];
      picture += (char)(uint8)(colour >> 16);
      picture += (char)(uint8)(colour >> 8);
      picture += (char)(uint8)colour;
    }
  }
  return safe_save_file(name, picture.data(), picture.size()) == B_OK;
}

void QV_WaitForUpdate() {
  if (fullScreenActive()) return;
  if (qv_capture) QV_WriteCapture();
  // Polls until another thread has emptied the dirty list, releasing the lock between looks so
  // that thread can take it. A quit lock ends the wait, which would otherwise hold up shutdown.
  for (;;) {
    if (!QV_AcquireWben()) return;
    int32 pending = qv_numur;
    QV_ReleaseWben();
    if (pending == 0) return;
    snooze(1000);
  }
}

// Fills every byte of the picture but marks nothing dirty, so the change alone does not ask for a
// redraw. At depth 32 the fill value goes into each of the four bytes of a pixel.
void QV_ClearDisplay(int32 fill) {
  if (qv_stopDis != 0 || qv_bits == nullptr) return;
  if (!QV_AcquireWben()) return;
  memset(qv_bits, (uint8)(fill & 255),
         (size_t)qv_basewidth * (size_t)qv_baseheight * (size_t)(qv_bitsdepth / 8));
  QV_ReleaseWben();
}

// ---- Tracked allocator ----

std::vector<QV_MRecord> mlist;

namespace {

// The pointer returned points into mlist and is good only until a record is added or removed.
QV_MRecord* findAllocation(void* block) {
  for (QV_MRecord& record : mlist) {
    if (record.block == block) return &record;
  }
  return nullptr;
}

[[noreturn]] void outOfMemory(int32 size) {
  fprintf(stderr, "Vrellix: out of memory (%d bytes wanted).\n", (int)size);
  exit(1);
}

void* newBlock(int32 size) {
  if (size < 0) outOfMemory(size);
  // A size of 0 still gets one byte, because malloc(0) may return null and that would be taken for
  // running out of memory.
  void* block = malloc(size > 0 ? (size_t)size : 1);
  if (block == nullptr) outOfMemory(size);
  return block;
}

}  // namespace

void* QV_Malloc(int32 size) {
  void* block = newBlock(size);
  mlist.push_back(QV_MRecord{block, size});
  return block;
}

// Frees only blocks on the list: an unknown pointer, null or one already freed, is reported and
// left alone.
void QV_Free(void* block) {
  QV_MRecord* record = findAllocation(block);
  if (record == nullptr) {
    printf("QV_Free: Couldn't find %lld!\n", (long long)(intptr_t)block);
    return;
  }
  free(record->block);
  mlist.erase(mlist.begin() + (record - mlist.data()));
}

void* QV_ReAlloc(void* block, int32 size) {
  if (block == nullptr) return QV_Malloc(size);
  QV_MRecord* record = findAllocation(block);
  if (record == nullptr) {
    printf("QV_ReAlloc: Couldn't find %lld!\n", (long long)(intptr_t)block);
    return block;
  }
  // newBlock does not touch mlist, so record stays valid across the call; QV_Malloc here could
  // move the list and leave it dangling.
  void* fresh = newBlock(size);
  // Copies the smaller of the two sizes: going from 100 to 40 bytes keeps the first 40, and
  // growing leaves the added bytes uninitialised.
  memcpy(fresh, record->block, (size_t)(record->size < size ? record->size : size));
  free(record->block);
  record->block = fresh;
  record->size = size;
  return fresh;
}

// Every block from QV_Malloc or QV_ReAlloc is invalid afterwards, so threads that read such blocks
// must have ended first, as the quit sequence arranges. A second call finds an empty list and does
// nothing.
void QV_FreeAll() {
  if (!mlist.empty()) printf("QV_FreeAll: %d unfreed items\n", (int)mlist.size());
  for (QV_MRecord& record : mlist) free(record.block);
  mlist.clear();
}
