// Applying difference files: the command interpreter of patch items, with
// checks of every copy and insert against the data present.
#include "Patch.h"

#include "Alerts.h"
#include "ArcCatalog.h"
#include "SPackData.h"

#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

static const size_t kCopyBlock = 4096;
// Copies read the unpatched file through a window of this size, so that
// many short copies cost one read each time they leave it.
static const size_t kOldWindow = 64 * 1024;

int64 FileSize(FILE* file) {
  struct stat st;
  if (fstat(fileno(file), &st) != 0) return -1;
  return (int64)st.st_size;
}

uint32 ReadLongNBytes(FILE* file, int n, bool* complete) {
  uint32 value = 0;
  for (int i = 0; i < n; i++) {
    int c = getc(file);
    if (c == EOF) {
      if (complete != nullptr) *complete = false;
      return value;
    }
    value = (value << 8) | (uint32)c;
  }
  if (complete != nullptr) *complete = true;
  return value;
}

int64 CopyFileChars(int64 n, FILE* in, FILE* out, unsigned long* crc) {
  uint8 block[kCopyBlock];
  int64 copied = 0;
  while (copied < n) {
    size_t ask = n - copied < (int64)kCopyBlock ? (size_t)(n - copied) : kCopyBlock;
    size_t got = fread(block, 1, ask, in);
    if (got == 0) break;
    size_t put = fwrite(block, 1, got, out);
    *crc = crc32(*crc, block, (uInt)put);
    copied += put;
    if (put != got || got != ask) break;
  }
  return copied;
}

namespace {

// The unpatched file, read with pread through a window.
struct OldFile {
  int fd = -1;
  int64 size = 0;
  uint8* window = nullptr;
  int64 windowStart = 0;
  size_t windowLength = 0;

  // Writes `length` bytes from `offset` to `out`; false on a failure.
  bool Copy(int64 offset, int64 length, FILE* out, unsigned long* crc, int64* written) {
    while (length > 0) {
      if (offset < windowStart || offset >= windowStart + (int64)windowLength) {
        ssize_t got = pread(fd, window, kOldWindow, offset);
        if (got <= 0) return false;
        windowStart = offset;
        windowLength = (size_t)got;
      }
      size_t at = (size_t)(offset - windowStart);
      size_t n = windowLength - at;
      if ((int64)n > length) n = (size_t)length;
      size_t put = fwrite(window + at, 1, n, out);
      *crc = crc32(*crc, window + at, (uInt)put);
      *written += put;
      if (put != n) return false;
      offset += n;
      length -= n;
    }
    return true;
  }
};

}  // namespace

void ArchivePatchItem::AdjustProgressBar(int64 consumed) {
  int64 value = (int64)(fProgressRatio * (float)consumed);
  if (value < fReported) fReported = 0;
  if (fProgressTarget != nullptr) fProgressTarget->UpdateProgress((uint32)(value - fReported));
  fReported = value;
}

static const char* kCorruptPatchText = "Patch data is corrupt. The patch cannot be applied.";

int32 ArchivePatchItem::ApplyPatch(const char* oldPath, const char* newPath, const char* patchPath,
                                   int64 progressBytes) {
  uint8* buffer = (uint8*)malloc(kOldWindow);
  if (buffer == nullptr) {
    doError("Could not allocate copy buffer.");
    return B_ERROR;
  }
  FILE* patch = fopen(patchPath, "rbe");
  if (patch == nullptr) {
    free(buffer);
    doError("Error opening patch data.");
    return B_ERROR;
  }
  uint32 header[5];
  bool complete = true;
  for (uint32& field : header) {
    bool got;
    field = ReadLongNBytes(patch, 4, &got);
    complete = complete && got;
  }
  OldFile old;
  old.window = buffer;
  FILE* out = nullptr;
  const char* failure = nullptr;
  if (!complete || header[0] != kPatchMagic) {
    failure = "Patch header is invalid. The patch cannot be applied.";
  } else if ((old.fd = open(oldPath, O_RDONLY | O_CLOEXEC)) < 0) {
    failure = "Cannot open existing file. The patch cannot be applied.";
  } else {
    int fd = open(newPath, O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0644);
    out = fd >= 0 ? fdopen(fd, "wb") : nullptr;
    if (out == nullptr) {
      if (fd >= 0) close(fd);
      failure = "Cannot open new file. The patch cannot be applied.";
    }
  }
  if (failure != nullptr) {
    if (old.fd >= 0) close(old.fd);
    fclose(patch);
    free(buffer);
    doError(failure);
    return B_ERROR;
  }

  // The unpatched file's size and CRC-32.
  struct stat st;
  old.size = fstat(old.fd, &st) == 0 ? (int64)st.st_size : 0;
  unsigned long oldCrc = crc32(0, nullptr, 0);
  int64 summed = 0;
  for (;;) {
    ssize_t got = pread(old.fd, buffer, kOldWindow, summed);
    if (got <= 0) break;
    oldCrc = crc32(oldCrc, buffer, (uInt)got);
    summed += got;
  }
  int64 patchSize = FileSize(patch);
  fProgressRatio = patchSize > 0 ? (float)progressBytes / (float)patchSize : 0;

  unsigned long newCrc = crc32(0, nullptr, 0);
  int64 newSize = 0;
  int64 consumed = kPatchHeaderSize;
  int64 lastReport = 0;
  bool corrupt = false;
  for (;;) {
    int c = getc(patch);
    if (c == EOF) break;
    int op = c & 15;
    uint32 high = (uint32)c >> 4;
    consumed++;
    if (op == 15) break;
    if (op >= 12) {
      doError("Error, unknown tag in patch data.");
      break;
    }
    int form = op % 3;
    int64 length;
    bool got = true;
    if (form == 0) {
      length = high + 1;
    } else if (form == 1) {
      length = ((high << 8) | ReadLongNBytes(patch, 1, &got)) + 17;
      consumed += 1;
    } else {
      length = ((high << 16) | ReadLongNBytes(patch, 2, &got)) + 4113;
      consumed += 2;
    }
    if (!got) {
      corrupt = true;
      break;
    }
    if (op < 3) {
      int64 copied = CopyFileChars(length, patch, out, &newCrc);
      newSize += copied;
      consumed += copied;
      if (copied != length) {
        // A short read is a cut insert; a short write shows in the checks.
        corrupt = feof(patch) != 0;
        break;
      }
    } else {
      int offsetBytes = 2 + (op - 3) / 3;
      uint32 offset = ReadLongNBytes(patch, offsetBytes, &got);
      consumed += offsetBytes;
      if (!got || (int64)offset + length > old.size) {
        corrupt = true;
        break;
      }
      if (!old.Copy(offset, length, out, &newCrc, &newSize)) break;  // shows in the size check
    }
    if (consumed - lastReport > (int64)kCopyBlock) {
      AdjustProgressBar(consumed);
      lastReport = consumed;
    }
  }
  bool closed = fclose(out) == 0;
  close(old.fd);
  int32 result = 0;
  if (corrupt) {
    doError(kCorruptPatchText);
    result = B_ERROR;
  } else {
    AdjustProgressBar(patchSize);
    if ((uint64)old.size != header[1]) {
      doError(
          "Warning, original file size does not match. Original file is not the file from "
          "which the patch was created. The patch cannot be applied.");
      result = B_ERROR;
    } else if (oldCrc != header[2]) {
      doError("Orginal file checksum does not match. The patch cannot be applied.");
      result = B_ERROR;
    }
    if (!closed || (uint64)newSize != header[3]) {
      doError("Patched file size does not match the original. Patch could not be completed.");
      result = B_ERROR;
    } else if (newCrc != header[4]) {
      doError("Patched file checksum does not match. Patch could not be completed.");
      result = B_ERROR;
    }
  }
  fclose(patch);
  free(buffer);
  return result;
}
