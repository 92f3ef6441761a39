// Positioned byte streams for the package readers and writers: the
// interface, a stream over an open file and a reading-ahead one, a stream
// that refuses output past a limit, and the growable memory stream MMallocIO.
#pragma once

#include <SupportDefs.h>

#include <sys/types.h>

class BFile;

// Read and Write go through ReadAt/WriteAt at Position() and advance it.
// Counts are bytes (0 at the end) or a negative status. Seek gives a
// negative status on failure; any other result means success.
class PositionIO {
 public:
  virtual ~PositionIO();
  virtual ssize_t Read(void* buffer, size_t size);
  virtual ssize_t Write(const void* buffer, size_t size);
  virtual ssize_t ReadAt(off_t position, void* buffer, size_t size) = 0;
  virtual ssize_t WriteAt(off_t position, const void* buffer, size_t size) = 0;
  virtual off_t Seek(off_t position, uint32 mode) = 0;
  virtual off_t Position() const = 0;
};

// A stream over an open BFile (not owned); Read and Write use the file's
// own position, so one read call per request.
class FileIO : public PositionIO {
 public:
  explicit FileIO(BFile* file) : fFile(file) {}
  ssize_t Read(void* buffer, size_t size) override;
  ssize_t Write(const void* buffer, size_t size) override;
  ssize_t ReadAt(off_t position, void* buffer, size_t size) override;
  ssize_t WriteAt(off_t position, const void* buffer, size_t size) override;
  off_t Seek(off_t position, uint32 mode) override;
  off_t Position() const override;

 private:
  BFile* fFile;
};

// A read-only stream over an open BFile (not owned) that reads ahead in
// blocks, so that the many small reads of a record walk cost one system
// call per block. Position() is the stream's own position; Seek and the
// destructor put the file's position there, so a caller that goes on with
// the file directly finds it just after the records read. The file must
// not be used directly while the stream is alive. Writes fail with
// B_NOT_ALLOWED; ReadAt reads the file and leaves the position alone.
class ReadAheadIO : public PositionIO {
 public:
  explicit ReadAheadIO(BFile* file) : fFile(file), fFilePosition(-1), fStart(0), fEnd(0) {}
  ~ReadAheadIO() override;
  ReadAheadIO(const ReadAheadIO&) = delete;
  ReadAheadIO& operator=(const ReadAheadIO&) = delete;

  ssize_t Read(void* buffer, size_t size) override;
  ssize_t Write(const void* buffer, size_t size) override;
  ssize_t ReadAt(off_t position, void* buffer, size_t size) override;
  ssize_t WriteAt(off_t position, const void* buffer, size_t size) override;
  off_t Seek(off_t position, uint32 mode) override;
  off_t Position() const override;

 private:
  // One catalogue item or a few record headers and a small file's data.
  static const uint32 kBlockSize = 4096;

  BFile* fFile;
  // The file's position (the offset of fBuffer[fEnd]), or -1 if not known.
  mutable off_t fFilePosition;
  // The unread bytes are fBuffer[fStart, fEnd).
  uint32 fStart;
  uint32 fEnd;
  char fBuffer[kBlockSize];
};

// Passes writes to another stream (not owned) until `limit` bytes were
// written; a write that would pass the limit writes nothing and fails
// with B_BAD_VALUE. Guards decoders against output bombs.
class LimitIO : public PositionIO {
 public:
  LimitIO(PositionIO* target, int64 limit) : fTarget(target), fLeft(limit) {}
  ssize_t Read(void* buffer, size_t size) override;
  ssize_t Write(const void* buffer, size_t size) override;
  ssize_t ReadAt(off_t position, void* buffer, size_t size) override;
  ssize_t WriteAt(off_t position, const void* buffer, size_t size) override;
  off_t Seek(off_t position, uint32 mode) override;
  off_t Position() const override;

 private:
  PositionIO* fTarget;
  int64 fLeft;
};

// A growable memory stream. With a caller's buffer it reads and writes
// that buffer (capacity = size) and never frees it; otherwise it owns its
// block. Growing past 4 GiB - 1 or an allocation failure gives B_NO_MEMORY
// and leaves the stream unchanged. Seek returns 0, or -1 for a target
// before the start or past the end (the position stays).
class MMallocIO : public PositionIO {
 public:
  MMallocIO(char* buffer = nullptr, uint32 size = 0);
  ~MMallocIO() override;
  MMallocIO(const MMallocIO&) = delete;
  MMallocIO& operator=(const MMallocIO&) = delete;

  ssize_t ReadAt(off_t position, void* buffer, size_t size) override;
  ssize_t WriteAt(off_t position, const void* buffer, size_t size) override;
  off_t Seek(off_t position, uint32 mode) override;
  off_t Position() const override { return fPosition; }

  uint32 Size() const { return fSize; }
  char* Buffer() const { return fBuffer; }
  void SetBlockSize(uint32 size);
  // Whether the destructor frees the block; a reader that keeps the bytes
  // clears it and takes Buffer() (freed with free()).
  void SetDispose(bool dispose) { fDispose = dispose; }

 private:
  uint32 fBlockSize;
  uint32 fPosition;
  char* fBuffer;
  uint32 fCapacity;
  uint32 fSize;
  bool fDispose;
};
