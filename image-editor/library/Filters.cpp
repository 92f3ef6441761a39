// The 3x3 and 5x5 integer convolution filters of the current layer, with a
// worker thread for the lower half of the rows on machines with several
// processors.
#include <cmath>
#include <cstdio>
#include <cstring>
#include <new>
#include <vector>

#include "BitmapTools.h"

thread_id m_thread = -1;

namespace {

// One filter run. Rows [first, end) of the layer are one half's; rows of
// the other half that its window reaches come from the snapshot taken
// before the worker started, so neither half ever reads a row the other
// has written. The worker gets the run's parameters in this record, handed
// to its thread, rather than through exported globals for each
// coefficient, the divisor, the bias and the layer: nothing outside can
// change them under a running worker, and they are no interface the library
// has to keep. Only the worker's id stays exported (m_thread).
struct FilterJob {
  int32 size;           // 3 or 5
  const int32* kernel;  // size * size coefficients, row by row
  int32 div, bias;
  int32 width, height;
  BRect area;
  bool useSelection;
  bool keepAlpha;  // the 5x5 filter keeps alpha and honours the area
  uint8* bits;
  int32 bytesPerRow;
  int32 channels;
  // Snapshot of rows [snapFirst, snapFirst + snapRows) in padded form.
  const uint8* snapshot;
  int32 snapFirst, snapRows;
  int32 progressFrom, progressTo;
};

// Copies layer row y (clamped) into a padded buffer: the row with its
// first and last pixel repeated `pad` times beyond each end.
void padRow(const FilterJob& job, int32 y, uint8* out) {
  int32 pad = job.size / 2;
  if (y < 0) y = 0;
  if (y >= job.height) y = job.height - 1;
  const uint8* row = job.bits + size_t(y) * job.bytesPerRow;
  std::memcpy(out + pad * 4, row, size_t(job.width) * 4);
  for (int32 i = 0; i < pad; i++) {
    std::memcpy(out + i * 4, row, 4);
    std::memcpy(out + size_t(pad + job.width + i) * 4, row + size_t(job.width - 1) * 4, 4);
  }
}

// Fills a window row for layer row y as half [first, end) sees it.
void loadRow(const FilterJob& job, int32 y, int32 first, int32 end, uint8* out) {
  size_t rowBytes = size_t(job.width + 2 * (job.size / 2)) * 4;
  if (y < 0) y = 0;
  if (y >= job.height) y = job.height - 1;
  if ((y < first || y >= end) && job.snapshot != nullptr && y >= job.snapFirst &&
      y < job.snapFirst + job.snapRows) {
    std::memcpy(out, job.snapshot + size_t(y - job.snapFirst) * rowBytes, rowBytes);
    return;
  }
  padRow(job, y, out);
}

bool selected(const FilterJob& job, int32 x, int32 y) {
  return !job.useSelection || GetSelect(x, y) != 0;
}

template <int N>
void filterRows(const FilterJob& job, int32 first, int32 end, bool reportProgress) {
  const int32 pad = N / 2;
  const size_t rowBytes = size_t(job.width + 2 * pad) * 4;
  std::vector<uint8*> window(N, nullptr);
  std::vector<uint8> storage;
  try {
    storage.resize(rowBytes * N);
  } catch (const std::bad_alloc&) {
    printf("Filter%dx%d: could not allocate rows\n", N, N);
    return;
  }
  for (int i = 0; i < N; i++) window[i] = storage.data() + rowBytes * i;
  for (int i = 0; i < N; i++) loadRow(job, first - pad + i, first, end, window[i]);
  int32 k[N * N];
  for (int i = 0; i < N * N; i++) k[i] = job.kernel[i];
  const int32 div = job.div, bias = job.bias;
  const int32 rows = end - first;
  const bool allChannels = (job.channels & 15) == 15;
  int32 areaLeft = int32(job.area.left), areaRight = int32(job.area.right);
  int32 areaTop = int32(job.area.top), areaBottom = int32(job.area.bottom);
  for (int32 y = first; y < end; y++) {
    if (reportProgress && BT_KCommon != nullptr)
      BT_KCommon->UpdateProgress(job.progressFrom +
                                 (job.progressTo - job.progressFrom) * (y - first) / rows);
    uint8* out = job.bits + size_t(y) * job.bytesPerRow;
    bool rowInArea = !job.keepAlpha || (y >= areaTop && y <= areaBottom);
    if (rowInArea) {
      for (int32 x = 0; x < job.width; x++) {
        if (job.keepAlpha && (x < areaLeft || x > areaRight)) continue;
        int32 sum[4] = {0, 0, 0, 0};
        for (int r = 0; r < N; r++) {
          const uint8* src = window[r] + size_t(x) * 4;
          for (int c = 0; c < N; c++) {
            int32 m = k[r * N + c];
            sum[0] += m * src[c * 4];
            sum[1] += m * src[c * 4 + 1];
            sum[2] += m * src[c * 4 + 2];
            sum[3] += m * src[c * 4 + 3];
          }
        }
        uint8 value[4];
        for (int ch = 0; ch < 4; ch++) {
          int32 v = bias + sum[ch] / div;
          value[ch] = uint8(v < 0 ? 0 : (v > 255 ? 255 : v));
        }
        if (!selected(job, x, y)) continue;
        uint8* p = out + size_t(x) * 4;
        if (job.keepAlpha) value[3] = p[3];
        if (allChannels) {
          std::memcpy(p, value, 4);
        } else {
          if (job.channels & 4) p[0] = value[0];
          if (job.channels & 2) p[1] = value[1];
          if (job.channels & 1) p[2] = value[2];
          if (job.channels & 8) p[3] = value[3];
        }
      }
    }
    if (y + 1 < end) {
      // Slide the window: the oldest row takes the next row below.
      uint8* oldest = window[0];
      for (int i = 0; i + 1 < N; i++) window[i] = window[i + 1];
      window[N - 1] = oldest;
      loadRow(job, y + 1 + pad, first, end, oldest);
    }
  }
}

void filterHalf(const FilterJob& job, int32 first, int32 end, bool reportProgress) {
  if (first >= end) return;
  if (job.size == 3)
    filterRows<3>(job, first, end, reportProgress);
  else
    filterRows<5>(job, first, end, reportProgress);
}

FilterJob* gWorkerJob;

status_t workerBody(void* data) {
  const FilterJob& job = *static_cast<FilterJob*>(data);
  filterHalf(job, job.height / 2, job.height, false);
  return B_OK;
}

void runFilter(FilterJob& job, const char* threadName) {
  if (job.div == 0) return;
  job.area = CorrectRect(job.area);
  BRect bounds = BTsrc_bounds;
  job.width = int32(std::ceil(bounds.right - bounds.left)) + 1;
  job.height = int32(std::ceil(bounds.bottom - bounds.top)) + 1;
  if (BTsrc == nullptr || BTcolorspace != 1 || job.width <= 0 || job.height <= 0) return;
  job.bits = BTsrc;
  job.bytesPerRow = BTsrc_width;
  job.channels = BTchannel;
  job.snapshot = nullptr;
  std::vector<uint8> snapshot;
  int32 half = job.height / 2;
  bool twoThreads = BTsystem.cpu_count > 1 && job.height > 10;
  if (twoThreads) {
    // The rows each half reads of the other: pad rows on either side of
    // the boundary.
    int32 pad = job.size / 2;
    size_t rowBytes = size_t(job.width + 2 * pad) * 4;
    job.snapFirst = half - pad < 0 ? 0 : half - pad;
    int32 snapEnd = half + pad > job.height ? job.height : half + pad;
    job.snapRows = snapEnd - job.snapFirst;
    try {
      snapshot.resize(rowBytes * size_t(job.snapRows));
    } catch (const std::bad_alloc&) {
      printf("%s: could not allocate rows\n", threadName);
      return;
    }
    for (int32 i = 0; i < job.snapRows; i++)
      padRow(job, job.snapFirst + i, snapshot.data() + rowBytes * size_t(i));
    job.snapshot = snapshot.data();
    gWorkerJob = &job;
    m_thread = spawn_thread(workerBody, threadName, 10, gWorkerJob);
    if (m_thread >= 0 && resume_thread(m_thread) == B_OK) {
      filterHalf(job, 0, half, true);
      status_t result;
      wait_for_thread(m_thread, &result);
    } else {
      // No worker: the caller filters the lower half as well.
      filterHalf(job, 0, half, true);
      filterHalf(job, half, job.height, false);
    }
    m_thread = -1;
    return;
  }
  filterHalf(job, 0, job.height, true);
}

}  // namespace

void Filter3x3(BRect area, int32 m11, int32 m12, int32 m13, int32 m21, int32 m22, int32 m23,
               int32 m31, int32 m32, int32 m33, int32 div, int32 bias, int32 progress_from,
               int32 progress_to, bool use_selection) {
  const int32 kernel[9] = {m11, m12, m13, m21, m22, m23, m31, m32, m33};
  FilterJob job{};
  job.size = 3;
  job.kernel = kernel;
  job.div = div;
  job.bias = bias;
  job.area = area;
  job.useSelection = use_selection;
  job.keepAlpha = false;
  job.progressFrom = progress_from;
  job.progressTo = progress_to;
  runFilter(job, "Filter3x3");
}

void Filter5x5(BRect area, int32 m11, int32 m12, int32 m13, int32 m14, int32 m15, int32 m21,
               int32 m22, int32 m23, int32 m24, int32 m25, int32 m31, int32 m32, int32 m33,
               int32 m34, int32 m35, int32 m41, int32 m42, int32 m43, int32 m44, int32 m45,
               int32 m51, int32 m52, int32 m53, int32 m54, int32 m55, int32 div, int32 bias,
               int32 progress_from, int32 progress_to, bool use_selection) {
  const int32 kernel[25] = {m11, m12, m13, m14, m15, m21, m22, m23, m24, m25, m31, m32, m33,
                            m34, m35, m41, m42, m43, m44, m45, m51, m52, m53, m54, m55};
  FilterJob job{};
  job.size = 5;
  job.kernel = kernel;
  job.div = div;
  job.bias = bias;
  job.area = area;
  job.useSelection = use_selection;
  job.keepAlpha = true;
  job.progressFrom = progress_from;
  job.progressTo = progress_to;
  runFilter(job, "Filter5x5");
}
