// BFile: reading and writing regular files.
#include <Directory.h>
#include <File.h>
#include <StoragePrivate.h>

#include <errno.h>
#include <unistd.h>

// Opens a file and moves bytes through its descriptor, with results and errors sharing the return
// value. The constructors and SetTo forms all lead to the SetTo that takes a BEntry, which follows
// links, opens the file and hands the descriptor to BNode. Later calls first check fStatus and
// return it if the file is not open. fMode keeps the open mode for the readable and writable
// tests.
BFile::BFile() : fMode(0) {}

BFile::BFile(const char* path, uint32 openMode) : fMode(0) { SetTo(path, openMode); }

BFile::BFile(const entry_ref* ref, uint32 openMode) : fMode(0) { SetTo(ref, openMode); }

BFile::BFile(const BEntry* entry, uint32 openMode) : fMode(0) { SetTo(entry, openMode); }

BFile::BFile(const BDirectory* dir, const char* path, uint32 openMode) : fMode(0) {
  SetTo(dir, path, openMode);
}

status_t BFile::SetTo(const char* path, uint32 openMode) {
  Unset();
  // A bad path is not tested here: the entry keeps its error, and the SetTo below passes it on.
  BEntry entry(path, true);
  return SetTo(&entry, openMode);
}

status_t BFile::SetTo(const entry_ref* ref, uint32 openMode) {
  Unset();
  BEntry entry(ref, true);
  return SetTo(&entry, openMode);
}

status_t BFile::SetTo(const BDirectory* dir, const char* path, uint32 openMode) {
  Unset();
  BEntry entry(dir, path, true);
  return SetTo(&entry, openMode);
}

status_t BFile::SetTo(const BEntry* entry, uint32 openMode) {
  Unset();
  if (entry == nullptr) return fStatus = B_BAD_VALUE;
  if (entry->InitCheck() != B_OK) return fStatus = entry->InitCheck();
  // The given entry may stand on a link itself, so it is resolved again with traverse. A dangling
  // link leads to its missing target, which O_CREAT can then create.
  BEntry target(entry->_Path().c_str(), true);
  if (target.InitCheck() != B_OK) return fStatus = target.InitCheck();
  struct stat st;
  if (stat(target._Path().c_str(), &st) == 0 && S_ISDIR(st.st_mode))
    return fStatus = B_IS_A_DIRECTORY;
  // Other bits of openMode do not reach open.
  int flags = (int)openMode & (O_ACCMODE | O_CREAT | O_EXCL | O_TRUNC | O_APPEND);
  // The permission-less fallback of BNode must not stand in for a file.
  int fd = open(target._Path().c_str(), flags | O_CLOEXEC | O_NONBLOCK, 0644);
  if (fd < 0) return fStatus = errno_to_status(errno);
  // O_NONBLOCK was only for the open, which could otherwise wait for the other end of a FIFO. It
  // is cleared so that later reads and writes block as usual.
  int current = fcntl(fd, F_GETFL);
  if (current >= 0) fcntl(fd, F_SETFL, current & ~O_NONBLOCK);
  _Adopt(fd, target._Path());
  fMode = openMode;
  return B_OK;
}

void BFile::Unset() {
  BNode::Unset();
  fMode = 0;
}

bool BFile::IsReadable() const {
  // O_RDONLY is 0 on Linux and has no bit to test, so the masked mode is compared as a whole.
  return fStatus == B_OK && ((fMode & O_ACCMODE) == O_RDONLY || (fMode & O_ACCMODE) == O_RDWR);
}

bool BFile::IsWritable() const {
  return fStatus == B_OK && ((fMode & O_ACCMODE) == O_WRONLY || (fMode & O_ACCMODE) == O_RDWR);
}

ssize_t BFile::Read(void* buffer, size_t size) {
  if (fStatus != B_OK) return fStatus;
  for (;;) {
    // One successful read is enough, so fewer bytes than asked may come back; 0 means the end of
    // the file. Only an interrupted call is repeated.
    ssize_t got = read(_Fd(), buffer, size);
    if (got >= 0) return got;
    if (errno != EINTR) return errno_to_status(errno);
  }
}

ssize_t BFile::ReadAt(off_t position, void* buffer, size_t size) {
  if (fStatus != B_OK) return fStatus;
  if (position < 0) return B_BAD_VALUE;
  for (;;) {
    ssize_t got = pread(_Fd(), buffer, size, position);
    if (got >= 0) return got;
    if (errno != EINTR) return errno_to_status(errno);
  }
}

ssize_t BFile::Write(const void* buffer, size_t size) {
  if (fStatus != B_OK) return fStatus;
  const char* bytes = static_cast<const char*>(buffer);
  size_t done = 0;
  // write may take only part of the data, so the rest is sent again: of 10 bytes with 4 taken, the
  // next call starts at byte 4 with 6 left.
  while (done < size) {
    ssize_t put = write(_Fd(), bytes + done, size - done);
    if (put < 0) {
      if (errno == EINTR) continue;
      return errno_to_status(errno);
    }
    done += (size_t)put;
  }
  return (ssize_t)done;
}

ssize_t BFile::WriteAt(off_t position, const void* buffer, size_t size) {
  if (fStatus != B_OK) return fStatus;
  if (position < 0) return B_BAD_VALUE;
  const char* bytes = static_cast<const char*>(buffer);
  size_t done = 0;
  while (done < size) {
    // The offset moves with `done`, and the file position used by Read and Write is left alone.
    ssize_t put = pwrite(_Fd(), bytes + done, size - done, position + (off_t)done);
    if (put < 0) {
      if (errno == EINTR) continue;
      return errno_to_status(errno);
    }
    done += (size_t)put;
  }
  return (ssize_t)done;
}

off_t BFile::Seek(off_t position, uint32 seekMode) {
  if (fStatus != B_OK) return fStatus;
  off_t result = lseek(_Fd(), position, (int)seekMode);
  return result >= 0 ? result : errno_to_status(errno);
}

off_t BFile::Position() const {
  if (fStatus != B_OK) return fStatus;
  off_t result = lseek(_Fd(), 0, SEEK_CUR);
  return result >= 0 ? result : errno_to_status(errno);
}

status_t BFile::GetSize(off_t* size) const { return BStatable::GetSize(size); }

status_t BFile::SetSize(off_t size) {
  if (fStatus != B_OK) return fStatus;
  if (size < 0) return B_BAD_VALUE;
  // Growing fills with zeros; the file position does not move.
  return ftruncate(_Fd(), size) == 0 ? B_OK : errno_to_status(errno);
}
