/* Regular files opened for reading without waiting on FIFOs, and whole files
   read into one tracked block and decoded from memory. */
#include "wholefile.h"

#include <RegularFile.h>
#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include "zkmem.h"

FILE *openRegularFile(const char *name, int64_t *size) {
  if (!name) return NULL;
  /* The platform's opener never waits on a FIFO and takes regular files only. */
  int fd = open_regular_file(name);
  if (fd < 0) return NULL;
  struct stat st;
  if (fstat(fd, &st) != 0) {
    close(fd);
    return NULL;
  }
  FILE *file = fdopen(fd, "rb");
  if (!file) {
    close(fd);
    return NULL;
  }
  if (size) *size = (int64_t)st.st_size;
  return file;
}

FILE *openRegularFileWithin(const char *name, int64_t limit, const char *what) {
  int64_t size = 0;
  FILE *file = openRegularFile(name, &size);
  if (!file || size <= limit) return file;
  fclose(file);
  fprintf(stderr, "Trelliant: the %s %s is larger than %lld bytes and is not read\n", what, name, (long long)limit);
  return NULL;
}

FILE *openRegularFileToWrite(const char *name) {
  if (!name) return NULL;
  int fd = open_sole_regular_file(name, O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (fd < 0) return NULL;
  FILE *file = fdopen(fd, "w");
  if (!file) close(fd);
  return file;
}

FILE *openRegularFileToAppend(const char *name) {
  if (!name) return NULL;
  int fd = open_sole_regular_file(name, O_WRONLY | O_CREAT | O_APPEND, 0644);
  if (fd < 0) return NULL;
  FILE *file = fdopen(fd, "a");
  if (!file) close(fd);
  return file;
}

unsigned char *loadWholeFile(const char *name, size_t *size) {
  int64_t length = 0;
  FILE *file = openRegularFile(name, &length);
  if (!file) return NULL;
  unsigned char *data = NULL;
  /* the length is the file's to say: a block refused is a file not read */
  if (length > 0 && length < INT_MAX && (data = (unsigned char *)gTryMallocArray(length, 1))) {
    *size = (size_t)length;
    if (fread(data, 1, *size, file) != *size) {
      gFree(data);
      data = NULL;
    }
  }
  fclose(file);
  return data;
}

rasterDef *decodeWholeFile(const char *name, rasterDef *(*decode)(const unsigned char *data, size_t size)) {
  size_t size = 0;
  unsigned char *data = loadWholeFile(name, &size);
  if (!data) return NULL;
  rasterDef *raster = decode(data, size);
  gFree(data);
  return raster;
}
