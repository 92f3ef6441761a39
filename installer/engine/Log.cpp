// The activity log store: posting events and reading them back in order.
#include "Log.h"

#include <Path.h>
#include <RegularFile.h>

#include <fcntl.h>
#include <stdio.h>
#include <string.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <vector>

const char kLogFileName[] = "Vantreel_log";

Log::Log() : Log("/boot/home/config/settings") {}

Log::Log(const char* folder) : fPosition(0) { SetFileLoc(folder); }

void Log::SetFileLoc(const char* folder) {
  BPath path(folder, kLogFileName);
  fPath = path.InitCheck() == B_OK ? path.Path() : "";
}

// The log file as a stream, opened without waiting and only when it is a
// regular file (a FIFO in its place would hang every reader), never through
// a link; a writer also refuses a file with another name (a hard link) and
// empties it only once it has been checked. Null else.
static FILE* OpenLogFile(const std::string& path, int flags, const char* mode) {
  const int fd = (flags & O_ACCMODE) == O_RDONLY
                     ? open_regular_file(path.c_str(), flags | O_NOFOLLOW)
                     : open_sole_regular_file(path.c_str(), flags);
  if (fd < 0) return nullptr;
  FILE* file = fdopen(fd, mode);
  if (file == nullptr) close(fd);
  return file;
}

int32 Log::PostLogEvent(BMessage* event) {
  if (event == nullptr || fPath.empty()) return -1;
  char stamp[64];
  const time_t now = time(nullptr);
  struct tm local;
  if (localtime_r(&now, &local) == nullptr ||
      strftime(stamp, sizeof stamp, "%a %b %d %I:%M:%S %p", &local) == 0)
    return -1;
  event->AddString("timestamp", stamp);
  const ssize_t size = event->FlattenedSize();
  if (size <= 0 || (uint64)size > kMaxLogEntry) return -1;
  std::vector<char> entry(sizeof(uint32) + (size_t)size);
  const uint32 length = (uint32)size;
  memcpy(entry.data(), &length, sizeof length);
  if (event->Flatten(entry.data() + sizeof length, size) != B_OK) return -1;
  FILE* file = OpenLogFile(fPath, O_WRONLY | O_CREAT | O_APPEND, "ab");
  if (file == nullptr) return -1;
  const int fd = dup(fileno(file));
  struct stat before;
  const bool sized = fstat(fileno(file), &before) == 0;
  const bool written = fwrite(entry.data(), 1, entry.size(), file) == entry.size();
  const bool closed = fclose(file) == 0;
  // A cut entry would end every later read: take it back.
  if (!(written && closed) && sized && fd >= 0 && ftruncate(fd, before.st_size) != 0) {
    // The entry stays cut; the walk stops there as at any damaged entry.
  }
  if (fd >= 0) close(fd);
  return written && closed ? 0 : -1;
}

BMessage* Log::GetNextEntry() {
  FILE* file = OpenLogFile(fPath, O_RDONLY, "rb");
  if (file == nullptr) return nullptr;
  BMessage* message = nullptr;
  uint32 length = 0;
  std::vector<char> data;
  // The entry must lie in the file, which a cut or lying length does not:
  // it is refused before its block is made.
  struct stat st;
  const bool sized = fstat(fileno(file), &st) == 0;
  const int64 left = sized ? (int64)st.st_size - fPosition - (int64)sizeof length : -1;
  if (left >= 0 && fseeko(file, (off_t)fPosition, SEEK_SET) == 0 &&
      fread(&length, 1, sizeof length, file) == sizeof length && length <= kMaxLogEntry &&
      (int64)length <= left) {
    data.resize(length);
    if (fread(data.data(), 1, length, file) == length) {
      message = new BMessage;
      if (message->Unflatten(data.data(), (ssize_t)length) == B_OK) {
        fPosition += (int64)sizeof length + length;
      } else {
        delete message;
        message = nullptr;
      }
    }
  }
  fclose(file);
  return message;
}

status_t Log::EraseLogFile() {
  FILE* file = OpenLogFile(fPath, O_WRONLY | O_CREAT | O_TRUNC, "wb");
  if (file == nullptr) return B_ERROR;
  fPosition = 0;
  return fclose(file) == 0 ? B_OK : B_ERROR;
}
