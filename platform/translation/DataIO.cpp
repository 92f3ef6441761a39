// The positioned stream's sequential forms and the memory stream.
#include "DataIO.h"

#include <cstdio>
#include <cstring>
#include <new>

#include <Errors.h>

// Builds sequential reading and writing out of the positioned calls, and implements those calls
// over a growing vector. Read and Write start at Position() and then move it by the count actually
// transferred, so a short read or an error never skips data. BMallocIO's ReadAt and WriteAt leave
// fPosition alone.
ssize_t BPositionIO::Read(void* buffer, size_t size) {
  ssize_t read = ReadAt(Position(), buffer, size);
  if (read > 0) Seek(read, SEEK_CUR);
  return read;
}

ssize_t BPositionIO::Write(const void* buffer, size_t size) {
  ssize_t written = WriteAt(Position(), buffer, size);
  if (written > 0) Seek(written, SEEK_CUR);
  return written;
}

ssize_t BMallocIO::ReadAt(off_t position, void* buffer, size_t size) {
  if (position < 0 || buffer == nullptr) return B_BAD_VALUE;
  if (uint64(position) >= fData.size()) return 0;
  size_t available = fData.size() - size_t(position);
  if (size > available) size = available;
  std::memcpy(buffer, fData.data() + position, size);
  return ssize_t(size);
}

ssize_t BMallocIO::WriteAt(off_t position, const void* buffer, size_t size) {
  if (position < 0 || (buffer == nullptr && size > 0)) return B_BAD_VALUE;
  if (size == 0) return 0;
  try {
    // Writing past the end fills the gap with zeros: 2 bytes at position 5 of a 3-byte block make
    // it 7 long, with bytes 3 and 4 zero.
    if (uint64(position) + size > fData.size()) fData.resize(size_t(position) + size);
  } catch (const std::bad_alloc&) {
    return B_NO_MEMORY;
  }
  std::memcpy(fData.data() + position, buffer, size);
  return ssize_t(size);
}

off_t BMallocIO::Seek(off_t position, uint32 seekMode) {
  off_t base = seekMode == SEEK_CUR ? fPosition : (seekMode == SEEK_END ? off_t(fData.size()) : 0);
  if (seekMode != SEEK_SET && seekMode != SEEK_CUR && seekMode != SEEK_END) return B_BAD_VALUE;
  if (base + position < 0) return B_BAD_VALUE;
  // A position past the end is accepted; reads there return 0 and a non-empty write grows the
  // block.
  fPosition = base + position;
  return fPosition;
}

status_t BMallocIO::SetSize(off_t size) {
  if (size < 0) return B_BAD_VALUE;
  try {
    fData.resize(size_t(size));
  } catch (const std::bad_alloc&) {
    return B_NO_MEMORY;
  }
  return B_OK;
}

status_t BMallocIO::GetSize(off_t* size) const {
  if (size == nullptr) return B_BAD_VALUE;
  *size = off_t(fData.size());
  return B_OK;
}
