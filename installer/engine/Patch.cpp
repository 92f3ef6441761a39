// Applying difference files: the command interpreter of patch items, with
// checks of every copy and insert against the data present.
#include "Patch.h"

#include "Alerts.h"
#include "ArcCatalog.h"
#include "DestManager.h"
#include "SPackData.h"

#include <errno.h>
#include <fcntl.h>
#include <memory>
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

struct FileCloser {
  void operator()(FILE* file) const { fclose(file); }
};
using FilePtr = std::unique_ptr<FILE, FileCloser>;

struct BufferFree {
  void operator()(uint8* buffer) const { free(buffer); }
};

// The unpatched file, read with pread through a window; owns both.
struct OldFile {
  int fd = -1;
  int64 size = 0;
  std::unique_ptr<uint8, BufferFree> window;
  int64 windowStart = 0;
  size_t windowLength = 0;

  OldFile() = default;
  OldFile(const OldFile&) = delete;
  OldFile& operator=(const OldFile&) = delete;
  ~OldFile() {
    if (fd >= 0) close(fd);
  }

  // Writes `length` bytes from `offset` to `out`; false on a failure.
  bool Copy(int64 offset, int64 length, FILE* out, unsigned long* crc, int64* written) {
    while (length > 0) {
      if (offset < windowStart || offset >= windowStart + (int64)windowLength) {
        ssize_t got = pread(fd, window.get(), kOldWindow, offset);
        if (got <= 0) return false;
        windowStart = offset;
        windowLength = (size_t)got;
      }
      size_t at = (size_t)(offset - windowStart);
      size_t n = windowLength - at;
      if ((int64)n > length) n = (size_t)length;
      size_t put = fwrite(window.get() + at, 1, n, out);
      *crc = crc32(*crc, window.get() + at, (uInt)put);
      *written += put;
      if (put != n) return false;
      offset += n;
      length -= n;
    }
    return true;
  }

  // The whole file's size and CRC-32, read through the window.
  unsigned long Sum() {
    struct stat st;
    size = fstat(fd, &st) == 0 ? (int64)st.st_size : 0;
    unsigned long crc = crc32(0, nullptr, 0);
    int64 summed = 0;
    for (;;) {
      ssize_t got = pread(fd, window.get(), kOldWindow, summed);
      if (got <= 0) break;
      crc = crc32(crc, window.get(), (uInt)got);
      summed += got;
    }
    return crc;
  }
};

// One application of a difference file: its files, owned and closed
// however the run ends, and what the commands wrote.
struct PatchRun {
  OldFile old;
  FilePtr patch;
  FilePtr out;
  uint32 header[5] = {};  // magic, old size, old CRC, new size, new CRC
  unsigned long oldCrc = 0;
  unsigned long newCrc = crc32(0, nullptr, 0);
  int64 newSize = 0;
  int64 patchSize = 0;
  bool corrupt = false;  // the commands ran past their data

  // Opens the three files and reads the header; the text to show when one
  // of them fails, else null.
  const char* Open(const PatchFiles& files);
  // Runs the commands until the end command or the end of the data,
  // reporting progress through item.
  void RunCommands(ArchivePatchItem& item);
  // Shows every way the result differs from what the header promised;
  // whether it is the file the patch was made for.
  bool Verify(bool closed);
};

// Opens `name` in `folder` for reading or writing as a regular file:
// never through a link, and without waiting on a FIFO or a device (a
// swapped-in FIFO would block an open for ever). -1 with errno otherwise.
static int OpenRegular(int folder, const char* name, int flags, struct stat* st) {
  const int fd = openat(folder, name, flags | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0600);
  if (fd < 0) return -1;
  if (fstat(fd, st) != 0 || !S_ISREG(st->st_mode)) {
    close(fd);
    errno = EINVAL;
    return -1;
  }
  // Regular files never block; reads and writes go on as usual.
  fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  return fd;
}

const char* PatchRun::Open(const PatchFiles& files) {
  old.window.reset((uint8*)malloc(kOldWindow));
  if (old.window == nullptr) return "Could not allocate copy buffer.";
  struct stat st;
  const int patchFd = OpenRegular(files.patchFolder, files.patchName, O_RDONLY, &st);
  patch.reset(patchFd >= 0 ? fdopen(patchFd, "rb") : nullptr);
  if (patch == nullptr) {
    if (patchFd >= 0) close(patchFd);
    return "Error opening patch data.";
  }
  bool complete = true;
  for (uint32& field : header) {
    bool got;
    field = ReadLongNBytes(patch.get(), 4, &got);
    complete = complete && got;
  }
  if (!complete || header[0] != kPatchMagic)
    return "Patch header is invalid. The patch cannot be applied.";
  old.fd = OpenRegular(files.folder, files.oldName, O_RDONLY, &st);
  if (old.fd < 0) return "Cannot open existing file. The patch cannot be applied.";
  NodeIdentity opened;
  if (files.expected != nullptr &&
      (!IdentifyEntry(old.fd, "", &opened) || opened != *files.expected))
    return "The file to patch was replaced since it was found. The patch cannot be applied.";
  const int fd = OpenRegular(files.folder, files.newName, O_WRONLY | O_CREAT | O_TRUNC, &st);
  out.reset(fd >= 0 ? fdopen(fd, "wb") : nullptr);
  if (out == nullptr) {
    if (fd >= 0) close(fd);
    return "Cannot open new file. The patch cannot be applied.";
  }
  return nullptr;
}

void PatchRun::RunCommands(ArchivePatchItem& item) {
  FILE* in = patch.get();
  int64 consumed = kPatchHeaderSize;
  int64 lastReport = 0;
  for (;;) {
    int c = getc(in);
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
      length = ((high << 8) | ReadLongNBytes(in, 1, &got)) + 17;
      consumed += 1;
    } else {
      length = ((high << 16) | ReadLongNBytes(in, 2, &got)) + 4113;
      consumed += 2;
    }
    if (!got) {
      corrupt = true;
      break;
    }
    if (op < 3) {
      int64 copied = CopyFileChars(length, in, out.get(), &newCrc);
      newSize += copied;
      consumed += copied;
      if (copied != length) {
        // A short read is a cut insert; a short write shows in the checks.
        corrupt = feof(in) != 0;
        break;
      }
    } else {
      int offsetBytes = 2 + (op - 3) / 3;
      uint32 offset = ReadLongNBytes(in, offsetBytes, &got);
      consumed += offsetBytes;
      if (!got || (int64)offset + length > old.size) {
        corrupt = true;
        break;
      }
      if (!old.Copy(offset, length, out.get(), &newCrc, &newSize))
        break;  // shows in the size check
    }
    if (consumed - lastReport > (int64)kCopyBlock) {
      item.AdjustProgressBar(consumed);
      lastReport = consumed;
    }
  }
}

bool PatchRun::Verify(bool closed) {
  // A mismatch of the unpatched file fails the patch and its new file is
  // removed, so its text says the patch was not applied rather than asking
  // for caution with a file that is not kept.
  bool sound = true;
  if ((uint64)old.size != header[1]) {
    doError(
        "Warning, original file size does not match. Original file is not the file from "
        "which the patch was created. The patch cannot be applied.");
    sound = false;
  } else if (oldCrc != header[2]) {
    doError("Orginal file checksum does not match. The patch cannot be applied.");
    sound = false;
  }
  if (!closed || (uint64)newSize != header[3]) {
    doError("Patched file size does not match the original. Patch could not be completed.");
    sound = false;
  } else if (newCrc != header[4]) {
    doError("Patched file checksum does not match. Patch could not be completed.");
    sound = false;
  }
  return sound;
}

}  // namespace

void ArchivePatchItem::AdjustProgressBar(int64 consumed) {
  int64 value = (int64)(fProgressRatio * (float)consumed);
  if (fProgressTarget != nullptr) fProgressTarget->UpdateProgress((uint32)(value - fReported));
  fReported = value;
}

static const char* kCorruptPatchText = "Patch data is corrupt. The patch cannot be applied.";

int32 ArchivePatchItem::ApplyPatch(const char* oldPath, const char* newPath, const char* patchPath,
                                   int64 progressBytes) {
  PatchFiles files;
  files.oldName = oldPath;
  files.newName = newPath;
  files.patchName = patchPath;
  return ApplyPatch(files, progressBytes);
}

int32 ArchivePatchItem::ApplyPatch(const PatchFiles& files, int64 progressBytes) {
  // Each application reports its own progress from 0, however often the
  // item is applied.
  fReported = 0;
  PatchRun run;
  if (const char* failure = run.Open(files)) {
    doError(failure);
    return B_ERROR;
  }
  run.oldCrc = run.old.Sum();
  run.patchSize = FileSize(run.patch.get());
  fProgressRatio = run.patchSize > 0 ? (float)progressBytes / (float)run.patchSize : 0;
  run.RunCommands(*this);
  // Closed here, not by the owner, so that a failed write-back counts.
  bool closed = fclose(run.out.release()) == 0;
  if (run.corrupt) {
    doError(kCorruptPatchText);
    return B_ERROR;
  }
  AdjustProgressBar(run.patchSize);
  return run.Verify(closed) ? 0 : B_ERROR;
}
