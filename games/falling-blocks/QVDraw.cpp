// The display thread and QV_Draw's conversion paths.
#include "QVDraw.h"

#include "QVDisplay.h"

#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

// Converts the changed rectangles of the game's picture into the display target on a thread of its
// own. While qv_stopDis is 0 the thread takes "Write ben", gathers waiting repaints and, when
// qv_needsupdate is set, runs QV_Draw, which takes "Direct Access" and picks a blitter by depth
// class and magnification. The blitters end by emptying the dirty list. A stopped thread is not
// resumed: QV_ReopenDisplay, then QV_StartDisplayTask, makes a new one.
std::atomic<int32> qv_stopDis{1};
int32 hasMMX = 0;
void (*qv_drawBitmapHook)(int mag) = nullptr;
thread_id qv_displayThread = -1;

namespace {

bool gStarted = false;
bool gStopped = false;  // a started display task was stopped (QV_ReopenDisplay)

// Gives the larger of the two, b being the lower bound for a; clampHigh gives the smaller.
int32 clampLow(int32 a, int32 b) { return a > b ? a : b; }
int32 clampHigh(int32 a, int32 b) { return a < b ? a : b; }

// The part of a dirty rectangle (already in target coordinates) within a
// clip rectangle and the limits; false when nothing is left.
bool visiblePart(QVRect dirty, const QVRect& clip, int32 width, int32 height, QVRect* out) {
  // Dirty columns 10..50 against a clip of 20..40 in a picture 30 wide leave 20..29. Without
  // overlap right falls below left and the validity check fails.
  out->left = clampLow(dirty.left, clampLow(clip.left, 0));
  out->top = clampLow(dirty.top, clampLow(clip.top, 0));
  out->right = clampHigh(dirty.right, clampHigh(clip.right, width - 1));
  out->bottom = clampHigh(dirty.bottom, clampHigh(clip.bottom, height - 1));
  return QVR_IsValid(out->left, out->top, out->right, out->bottom);
}

// One converted row: target pixels left..right of picture row `source`
// (already the row of the target row), at magnification mag.
template <typename Pixel, typename Source, typename Convert>
void convertRow(Pixel* target, const Source* source, int32 left, int32 right, int mag,
                Convert convert) {
  if (mag == 1) {
    for (int32 x = left; x <= right; x++) target[x] = convert(source[x]);
    return;
  }
  int32 x = left;
  // An odd left edge is the second half of a doubled pixel, so it is written alone and the pairs
  // start even. For 3..6, x 3 takes source[1], 4 and 5 take source[2], and 6, left over, takes
  // source[3].
  if (x & 1) {
    target[x] = convert(source[x >> 1]);
    x++;
  }
  for (; x + 1 <= right; x += 2) {
    const Pixel value = convert(source[x >> 1]);
    target[x] = value;
    target[x + 1] = value;
  }
  if (x == right) target[x] = convert(source[x >> 1]);
}

// The converting paths of a pass: each dirty rectangle (doubled at
// magnification 2) within each clip rectangle and the magnified picture.
template <typename Pixel, typename Source, typename Convert>
void convertRects(uint8* origin, int mag, Convert convert) {
  const int32 width = qv_basewidth * mag, height = qv_baseheight * mag;
  const Source* picture = (const Source*)qv_bits;
  for (int32 i = 0; i < qv_numur; i++) {
    QVRect dirty = qv_ur[i];
    if (mag == 2)
      dirty = QVRect{2 * dirty.left, 2 * dirty.top, 2 * dirty.right + 1, 2 * dirty.bottom + 1};
    for (int32 c = 0; c < qv_numclip; c++) {
      QVRect part;
      if (!visiblePart(dirty, qv_clip[c], width, height, &part)) continue;
      for (int32 y = part.top; y <= part.bottom; y++) {
        Pixel* target = (Pixel*)(origin + (size_t)y * (size_t)qv_bpr);
        // Both target rows of a doubled pair read the same picture row: 6 and 7 read row 3.
        // Picture rows step by pixels, target rows by qv_bpr bytes.
        const Source* source = picture + (size_t)(y / mag) * (size_t)qv_basewidth;
        convertRow(target, source, part.left, part.right, mag, convert);
      }
    }
  }
}

// Depth class 5 at magnification 2: whole groups of 4 picture bytes, every
// picture row written to two target rows, no clip list.
void doubleGroups(uint8* origin) {
  for (int32 i = 0; i < qv_numur; i++) {
    QVRect r = qv_ur[i];
    // Columns widen outwards to whole groups: 5..9 becomes 4..11, two groups, filling target bytes
    // 8..23. With a base width of 322 the right edge is capped at 319, which keeps a group from
    // running past the row.
    r.left = clampLow(r.left, 0) & ~3;
    r.right = clampHigh(r.right | 3, ((qv_basewidth & ~3) - 1));
    r.top = clampLow(r.top, 0);
    r.bottom = clampHigh(r.bottom, qv_baseheight - 1);
    if (!QVR_IsValid(r.left, r.top, r.right, r.bottom)) continue;
    const int32 groups = (r.right - r.left + 1) / 4;
    for (int32 y = r.top; y <= r.bottom; y++) {
      const uint8* source = qv_bits + (size_t)y * (size_t)qv_basewidth + r.left;
      uint8* target = origin + (size_t)(2 * y) * (size_t)qv_bpr + 2 * r.left;
      if (hasMMX)
        QV_Draw_Double8P_MMX(source, target, groups);
      else
        QV_Draw_Double8P_noMMX(source, target, groups);
      memcpy(target + qv_bpr, target, (size_t)groups * 8);
    }
  }
}

}  // namespace

void QV_Draw_Double8P_noMMX(const uint8* source, uint8* destination, int32 count) {
  for (int32 i = 0; i < count; i++) {
    for (int k = 0; k < 4; k++) {
      destination[8 * i + 2 * k] = source[4 * i + k];
      destination[8 * i + 2 * k + 1] = source[4 * i + k];
    }
  }
}

void QV_Draw_Double8P_MMX(const uint8* source, uint8* destination, int32 count) {
#if defined(__SSE2__)
  int32 i = 0;
  // Four groups a turn: 16 source bytes become 32, the low 8 in the first store and the high 8 in
  // the second. The 0 to 3 groups left over go to the plain loop.
  for (; i + 4 <= count; i += 4) {
    __m128i bytes = _mm_loadu_si128((const __m128i*)(source + 4 * i));
    _mm_storeu_si128((__m128i*)(destination + 8 * i), _mm_unpacklo_epi8(bytes, bytes));
    _mm_storeu_si128((__m128i*)(destination + 8 * i + 16), _mm_unpackhi_epi8(bytes, bytes));
  }
  QV_Draw_Double8P_noMMX(source + 4 * i, destination + 8 * i, count - i);
#else
  QV_Draw_Double8P_noMMX(source, destination, count);
#endif
}

bool QV_AcquireFben() { return QV_Fben().Acquire(); }
void QV_ReleaseFben() { QV_Fben().Release(); }

void QV_DrawBitmap(int mag) {
  if ((mag == 1 || mag == 2) && qv_drawBitmapHook != nullptr) qv_drawBitmapHook(mag);
}

namespace {

// Where a pass writes: the target, below the menu bar rows in a direct
// window.
uint8* drawOrigin() {
  uint8* origin = qv_buffer;
  // Clip and dirty rows count from below the menu, so the origin moves down 19 rows; at 1000 bytes
  // a row that is 19000 bytes.
  if (qv_winmode == QV_MODE_DIRECT && !qv_fullscreen) origin += QV_MENU_ROWS * qv_bpr;
  return origin;
}

// The end of a converting blitter: the bitmap drawn into the view in
// DrawBitmap mode, then the dirty list emptied.
void finishPass(int mag) {
  // The hook runs before the list is emptied, because it draws the rectangles still in it.
  if (qv_winmode == QV_MODE_BITMAP && !qv_fullscreen) QV_DrawBitmap(mag);
  qv_numur = 0;
}

template <int Mag>
void draw32() {
  if (qv_bitsdepth == 32)
    convertRects<uint32, uint32>(drawOrigin(), Mag, [](uint32 v) { return v; });
  else
    convertRects<uint32, uint8>(drawOrigin(), Mag, [](uint8 v) { return QV_palette[v]; });
  finishPass(Mag);
}

template <int Mag>
void draw8() {
  convertRects<uint8, uint8>(drawOrigin(), Mag, [](uint8 v) { return QV_colLUT[v]; });
  finishPass(Mag);
}

template <int Mag>
void draw15() {
  convertRects<uint16, uint8>(drawOrigin(), Mag, [](uint8 v) { return QV_pal15[v]; });
  finishPass(Mag);
}

template <int Mag>
void draw16() {
  convertRects<uint16, uint8>(drawOrigin(), Mag, [](uint8 v) { return QV_pal16[v]; });
  finishPass(Mag);
}

}  // namespace

void QV_Draw_Single32() { draw32<1>(); }
void QV_Draw_Double32() { draw32<2>(); }
void QV_Draw_Single8() { draw8<1>(); }
void QV_Draw_Double8() { draw8<2>(); }
void QV_Draw_Single15() { draw15<1>(); }
void QV_Draw_Double15() { draw15<2>(); }
void QV_Draw_Single16() { draw16<1>(); }
void QV_Draw_Double16() { draw16<2>(); }

void QV_Draw_Single8P() {
  convertRects<uint8, uint8>(drawOrigin(), 1, [](uint8 v) { return v; });
  qv_numur = 0;
}

void QV_Draw_Double8P() {
  doubleGroups(drawOrigin());
  qv_numur = 0;
}

const qv_blitter qv_blitters[5][2] = {
    {QV_Draw_Single8, QV_Draw_Double8},   {QV_Draw_Single15, QV_Draw_Double15},
    {QV_Draw_Single16, QV_Draw_Double16}, {QV_Draw_Single32, QV_Draw_Double32},
    {QV_Draw_Single8P, QV_Draw_Double8P},
};

int QV_Draw() {
  if (!QV_AcquireFben()) return 0;
  if (qv_stopDis != 0 || qv_buffer == nullptr || qv_bits == nullptr) {
    QV_ReleaseFben();
    return -1;
  }
  // The flag and the list stay as they are, so a later pass draws these rectangles once the change
  // is over.
  if (qv_changing) {
    QV_ReleaseFben();
    return 0;
  }
  // Each is read once, so the values checked are the ones that index the table: class 3 at
  // magnification 2 calls entry [2][1], QV_Draw_Double16.
  const int mag = qv_mag;
  const int32 depthClass = qv_depthclass;
  qv_needsupdate = 0;
  if ((mag == 1 || mag == 2) && depthClass >= 1 && depthClass <= 5)
    qv_blitters[depthClass - 1][mag - 1]();
  QV_ReleaseFben();
  return 0;
}

int32 QV_DisplayTask(void*) {
  // A stop asked before the thread first ran stands.
  int32 notStarted = 1;
  qv_stopDis.compare_exchange_strong(notStarted, 0);
  while (qv_stopDis == 0) {
    int result = -1;
    if (QV_AcquireWben()) {
      QV_TakeRepaints();
      if (qv_needsupdate) result = QV_Draw();
      QV_ReleaseWben();
    }
    // A result of 0 goes straight round again. With nothing to draw, or a refused lock, the thread
    // sleeps 1 ms, after giving up "Write ben" so that others can take it.
    if (result != 0) snooze(1000);
  }
  qv_stopDis = -1;
  return 0;
}

void QV_StartDisplayTask() {
  if (gStarted) return;
  gStarted = true;
  qv_displayThread = spawn_thread(QV_DisplayTask, "Display Task", 10, nullptr);
  resume_thread(qv_displayThread);
}

void QV_ReopenDisplay() {
  if (!gStopped) return;
  gStopped = false;
  // Back to 1, since QV_DisplayTask only turns 1 into 0; left at -1, a new thread would end at
  // once.
  qv_stopDis = 1;
  QV_Wben().Reopen();
}

void QV_StopDisplayTask() {
  if (qv_displayThread >= 0 && qv_stopDis != -1) {
    // The flag goes first, so that when Quit wakes the thread refused, it finds the loop condition
    // false. After the wait no pass is running on that thread.
    qv_stopDis = -1;
    QV_Wben().Quit();
    status_t result;
    wait_for_thread(qv_displayThread, &result);
    gStarted = false;
    gStopped = true;
  }
  qv_stopDis = -1;
  qv_displayThread = -1;
}
