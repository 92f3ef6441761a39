// The positioned byte streams: defaults of the interface, the file stream,
// the reading-ahead file stream, the limiting stream and the growable
// memory stream.
#include "PositionIO.h"

#include <Errors.h>
#include <File.h>

#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

// Moves bytes through streams that have a position. The base class builds Read and Write from the
// positioned calls plus Seek, while the file, read-ahead and limiting streams pass work on to an
// underlying object. ReadAheadIO lets its file run ahead of the caller by the unread bytes in its
// buffer and corrects positions and seeks for that. LimitIO charges writes against a remaining
// allowance. MMallocIO works on memory, either a caller's block of fixed capacity or its own,
// which grows on demand.
PositionIO::~PositionIO() = default;

ssize_t PositionIO::Read(void* buffer, size_t size) {
  off_t position = Position();
  ssize_t n = ReadAt(position, buffer, size);
  // The position advances by the bytes really moved. If that seek fails the caller gets an error
  // although the buffer was filled. Only a negative result counts as failure, which suits
  // MMallocIO::Seek returning 0.
  if (n > 0 && Seek(position + n, SEEK_SET) < 0) return B_IO_ERROR;
  return n;
}

ssize_t PositionIO::Write(const void* buffer, size_t size) {
  off_t position = Position();
  ssize_t n = WriteAt(position, buffer, size);
  if (n > 0 && Seek(position + n, SEEK_SET) < 0) return B_IO_ERROR;
  return n;
}

ssize_t FileIO::Read(void* buffer, size_t size) { return fFile->Read(buffer, size); }
ssize_t FileIO::Write(const void* buffer, size_t size) { return fFile->Write(buffer, size); }
ssize_t FileIO::ReadAt(off_t position, void* buffer, size_t size) {
  return fFile->ReadAt(position, buffer, size);
}
ssize_t FileIO::WriteAt(off_t position, const void* buffer, size_t size) {
  return fFile->WriteAt(position, buffer, size);
}
off_t FileIO::Seek(off_t position, uint32 mode) { return fFile->Seek(position, mode); }
off_t FileIO::Position() const { return fFile->Position(); }

ReadAheadIO::~ReadAheadIO() {
  // Hand the file back positioned after what the caller consumed.
  if (fEnd > fStart) fFile->Seek(-(off_t)(fEnd - fStart), SEEK_CUR);
}

// Loops until size bytes are delivered or the file ends, so a short count means the end or an
// error after some data.
ssize_t ReadAheadIO::Read(void* buffer, size_t size) {
  char* out = (char*)buffer;
  size_t done = 0;
  while (done < size) {
    if (fEnd > fStart) {
      size_t n = fEnd - fStart;
      if (n > size - done) n = size - done;
      memcpy(out + done, fBuffer + fStart, n);
      fStart += (uint32)n;
      done += n;
      continue;
    }
    // The buffer is empty: a large rest goes straight to the caller.
    bool direct = size - done >= kBlockSize;
    ssize_t got = direct ? fFile->Read(out + done, size - done) : fFile->Read(fBuffer, kBlockSize);
    // Bytes already delivered are reported first; the error itself is dropped, and a later call
    // has to run into it again.
    if (got < 0) return done > 0 ? (ssize_t)done : got;
    if (got == 0) break;
    // A negative fFilePosition means unknown, and stays so until Position asks the file.
    if (fFilePosition >= 0) fFilePosition += got;
    if (direct) {
      // The buffer no longer lies just before the file's position.
      fStart = fEnd = 0;
      done += (size_t)got;
    } else {
      fStart = 0;
      fEnd = (uint32)got;
    }
  }
  return (ssize_t)done;
}

ssize_t ReadAheadIO::Write(const void*, size_t) { return B_NOT_ALLOWED; }

ssize_t ReadAheadIO::ReadAt(off_t position, void* buffer, size_t size) {
  return fFile->ReadAt(position, buffer, size);
}

ssize_t ReadAheadIO::WriteAt(off_t, const void*, size_t) { return B_NOT_ALLOWED; }

// The first fEnd bytes of the buffer lie just before fFilePosition, including those already
// consumed, so short seeks back need no file access. With fFilePosition 1000 and fEnd 400 the
// buffer covers 600 to 1000, and a seek to 700 sets fStart to 100.
off_t ReadAheadIO::Seek(off_t position, uint32 mode) {
  // A relative seek is made absolute from the caller's position, because the file's own position
  // is ahead by the unread bytes.
  if (mode == SEEK_CUR) {
    off_t here = Position();
    if (here < 0) return here;
    if (position > 0 && here > INT64_MAX - position) return B_BAD_VALUE;
    position += here;
    mode = SEEK_SET;
  }
  // A target inside the buffer moves within it.
  if (mode == SEEK_SET && fFilePosition >= 0 && position >= fFilePosition - (off_t)fEnd &&
      position <= fFilePosition) {
    fStart = (uint32)(position - (fFilePosition - (off_t)fEnd));
    return position;
  }
  fStart = fEnd = 0;
  off_t result = fFile->Seek(position, mode);
  fFilePosition = result >= 0 ? result : -1;
  return result;
}

// Caches the file's position on first use, then subtracts what is buffered but unread: 1000 less
// 300 unread gives 700.
off_t ReadAheadIO::Position() const {
  if (fFilePosition < 0) {
    off_t position = fFile->Position();
    if (position < 0) return position;
    fFilePosition = position;
  }
  return fFilePosition - (off_t)(fEnd - fStart);
}

ssize_t LimitIO::Read(void* buffer, size_t size) { return fTarget->Read(buffer, size); }
// A write that exceeds the allowance is refused whole: with 10 left, 11 bytes write nothing, while
// 8 leave 2. Seeking back and overwriting is charged again. Reads are not limited.
ssize_t LimitIO::Write(const void* buffer, size_t size) {
  if ((uint64)size > (uint64)fLeft) return B_BAD_VALUE;
  ssize_t n = fTarget->Write(buffer, size);
  if (n > 0) fLeft -= n;
  return n;
}
ssize_t LimitIO::ReadAt(off_t position, void* buffer, size_t size) {
  return fTarget->ReadAt(position, buffer, size);
}
ssize_t LimitIO::WriteAt(off_t position, const void* buffer, size_t size) {
  if ((uint64)size > (uint64)fLeft) return B_BAD_VALUE;
  ssize_t n = fTarget->WriteAt(position, buffer, size);
  if (n > 0) fLeft -= n;
  return n;
}
off_t LimitIO::Seek(off_t position, uint32 mode) { return fTarget->Seek(position, mode); }
off_t LimitIO::Position() const { return fTarget->Position(); }

static const uint32 kDefaultBlock = 4096;

// A caller's buffer is used in place, counts as full content and is not freed here. With a null
// buffer the stream allocates its own; if that fails, size and capacity are 0 and a later WriteAt
// tries to allocate again.
MMallocIO::MMallocIO(char* buffer, uint32 size)
    : fBlockSize(kDefaultBlock),
      fPosition(0),
      fBuffer(buffer),
      fCapacity(size),
      fSize(size),
      fDispose(buffer == nullptr) {
  if (buffer != nullptr) return;
  uint32 bytes = size != 0 ? size : kDefaultBlock;
  fBuffer = (char*)malloc(bytes);
  fCapacity = fBuffer != nullptr ? bytes : 0;
  fSize = fBuffer != nullptr ? size : 0;
}

MMallocIO::~MMallocIO() {
  if (fDispose) free(fBuffer);
}

void MMallocIO::SetBlockSize(uint32 size) {
  // Zero is ignored because WriteAt divides by the block size.
  if (size != 0) fBlockSize = size;
}

ssize_t MMallocIO::ReadAt(off_t position, void* buffer, size_t size) {
  if (position < 0) return B_BAD_VALUE;
  if ((uint64)position >= fSize) return 0;
  size_t left = fSize - (uint32)position;
  size_t n = size < left ? size : left;
  memcpy(buffer, fBuffer + position, n);
  return (ssize_t)n;
}

// Sizes are kept in 32 bits, so a write ending beyond UINT32_MAX is refused. Unlike ReadAt, this
// moves the stream's position, to the end of the written bytes.
ssize_t MMallocIO::WriteAt(off_t position, const void* buffer, size_t size) {
  if (position < 0) return B_BAD_VALUE;
  uint64 end = (uint64)position + size;
  if (end > UINT32_MAX || end < (uint64)position) return B_NO_MEMORY;
  if (end > fCapacity) {
    // A caller's buffer is not ours to grow.
    if (!fDispose && fBuffer != nullptr) return B_NO_MEMORY;
    // Rounds up to whole blocks: with 4096, an end of 5000 gives 8192. Growing may move the block,
    // so pointers into the old one become stale.
    uint64 grown = (end + fBlockSize - 1) / fBlockSize * fBlockSize;
    if (grown > UINT32_MAX) grown = UINT32_MAX;
    char* block = (char*)realloc(fBuffer, (size_t)grown);
    if (block == nullptr) return B_NO_MEMORY;
    fBuffer = block;
    fCapacity = (uint32)grown;
  }
  // A write beyond the end fills the gap with zeros: size 100 and position 150 clear bytes 100 to
  // 149.
  if ((uint64)position > fSize) memset(fBuffer + fSize, 0, (size_t)(position - fSize));
  if (size != 0) memcpy(fBuffer + position, buffer, size);
  fPosition = (uint32)end;
  if (fPosition > fSize) fSize = fPosition;
  return (ssize_t)size;
}

// Returns 0 on success, not the new position. Targets outside 0 to fSize are refused and leave the
// position alone.
off_t MMallocIO::Seek(off_t position, uint32 mode) {
  int64 target = position;
  bool overflow = false;
  switch (mode) {
    case SEEK_SET:
      break;
    case SEEK_CUR:
      overflow = __builtin_add_overflow((int64)fPosition, position, &target);
      break;
    case SEEK_END:
      // The offset counts back from the end: with size 100, a position of 10 leads to 90.
      overflow = __builtin_sub_overflow((int64)fSize, position, &target);
      break;
    default:
      return B_ERROR;
  }
  if (overflow) return B_ERROR;
  if (target < 0 || target > (int64)fSize) return B_ERROR;
  fPosition = (uint32)target;
  return 0;
}
