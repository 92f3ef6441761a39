// Byte streams: BDataIO (read and write), BPositionIO (with a position and
// random access) and BMallocIO (a growing block in memory). Reads past the
// end read less; a failed operation answers a negative status.
#pragma once

#include <sys/types.h>

#include <vector>

#include <SupportDefs.h>

class BDataIO {
 public:
  virtual ~BDataIO() = default;
  virtual ssize_t Read(void* buffer, size_t size) = 0;
  virtual ssize_t Write(const void* buffer, size_t size) = 0;
};

class BPositionIO : public BDataIO {
 public:
  ssize_t Read(void* buffer, size_t size) override;
  ssize_t Write(const void* buffer, size_t size) override;
  virtual ssize_t ReadAt(off_t position, void* buffer, size_t size) = 0;
  virtual ssize_t WriteAt(off_t position, const void* buffer, size_t size) = 0;
  // SEEK_SET, SEEK_CUR or SEEK_END (<stdio.h>); the new position, or
  // B_BAD_VALUE for a negative one.
  virtual off_t Seek(off_t position, uint32 seekMode) = 0;
  virtual off_t Position() const = 0;
  virtual status_t SetSize(off_t size) = 0;
  virtual status_t GetSize(off_t* size) const = 0;
};

class BMallocIO : public BPositionIO {
 public:
  BMallocIO() = default;
  ssize_t ReadAt(off_t position, void* buffer, size_t size) override;
  ssize_t WriteAt(off_t position, const void* buffer, size_t size) override;
  off_t Seek(off_t position, uint32 seekMode) override;
  off_t Position() const override { return fPosition; }
  status_t SetSize(off_t size) override;
  status_t GetSize(off_t* size) const override;

  const void* Buffer() const { return fData.data(); }
  size_t BufferLength() const { return fData.size(); }

 private:
  std::vector<uint8> fData;
  off_t fPosition = 0;
};
