/* Byte swapping, big-endian fields, chunk headers checked against their
   parent and the file, and the primitive chunks. */
#include "chunk.h"

#include <string.h>
#include <sys/stat.h>

#include "safefile.h"
#include "wholefile.h"
#include "zkmem.h"

void *swapWord(void *address) {
  unsigned char *b = (unsigned char *)address;
  unsigned char t = b[0];
  b[0] = b[1];
  b[1] = t;
  return address;
}

void *swapDWord(void *address) {
  unsigned char *b = (unsigned char *)address;
  unsigned char t = b[0];
  b[0] = b[3];
  b[3] = t;
  t = b[1];
  b[1] = b[2];
  b[2] = t;
  return address;
}

int writeBigInt32(FILE *file, int32_t value) {
  unsigned char b[4];
  putBigUint32(b, (uint32_t)value);
  return fwrite(b, 1, 4, file) == 4;
}

int writeBigInt16(FILE *file, int16_t value) {
  unsigned char b[2];
  putBigUint16(b, (uint16_t)value);
  return fwrite(b, 1, 2, file) == 2;
}

int writeBigFloat(FILE *file, float value) {
  unsigned char b[4];
  putBigFloat(b, value);
  return fwrite(b, 1, 4, file) == 4;
}

int readBigInt32(FILE *file, int32_t *value) {
  unsigned char b[4];
  if (fread(b, 1, 4, file) != 4) return 0;
  *value = getBigInt(b);
  return 1;
}

int readBigInt16(FILE *file, int16_t *value) {
  unsigned char b[2];
  if (fread(b, 1, 2, file) != 2) return 0;
  *value = (int16_t)(uint16_t)getBigUint16(b);
  return 1;
}

int readBigFloat(FILE *file, float *value) {
  int32_t bits;
  if (!readBigInt32(file, &bits)) return 0;
  memcpy(value, &bits, 4);
  return 1;
}

/* Bytes left between the position and the end of the file; -1 when the
   stream cannot tell (a pipe). Regular files ask the system for their size
   rather than seeking, which would drop the stream's buffer at every chunk. */
static long remainingBytes(FILE *file) {
  long here = ftell(file);
  if (here < 0) return -1;
  int fd = fileno(file);
  if (fd >= 0) {
    struct stat st;
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) return -1;
    return st.st_size > here ? (long)st.st_size - here : 0;
  }
  /* a stream without a descriptor, such as one over memory */
  if (fseek(file, 0, SEEK_END) != 0) return -1;
  long end = ftell(file);
  if (fseek(file, here, SEEK_SET) != 0 || end < here) return -1;
  return end - here;
}

/* 1 unless the file is known to end before length more bytes. Short
   lengths are taken on trust, as reading them finds the end anyway; asking
   the system at every chunk would cost more than the reading. Long ones are
   checked so that a damaged length never makes a huge allocation. */
static int fileHolds(FILE *file, long length) {
  if (length <= 65536) return 1;
  long left = remainingBytes(file);
  return left < 0 || left >= length;
}

int chunkCountFits(long long count, long long recordSize, long long room, size_t memorySize) {
  return count >= 0 && room >= 0 && (recordSize <= 0 || count <= room / recordSize) && gArrayFits(count, memorySize);
}

int writeChunkHeader(FILE *file, const char *tag, int length) {
  char name[8];
  memset(name, ' ', 8);
  size_t n = strlen(tag);
  memcpy(name, tag, n < 8 ? n : 8);
  if (fwrite(name, 1, 8, file) != 8) return 0;
  return writeBigInt32(file, length);
}

int readChunkHeader(FILE *file, chunkDef *header) {
  char tag[8];
  int32_t length;
  if (fread(tag, 1, 8, file) != 8 || !readBigInt32(file, &length)) return 0;
  if (length < 0 || !fileHolds(file, length)) return 0;
  memcpy(header->tag, tag, 8);
  header->tag[8] = 0;
  header->length = length;
  return 1;
}

int readChildHeader(FILE *file, int budget, chunkDef *header) {
  chunkDef child;
  if (budget < CHUNK_HEADER || !readChunkHeader(file, &child)) return 0;
  if (child.length > budget - CHUNK_HEADER) return 0;
  *header = child;
  return 1;
}

long childEnd(FILE *file, const chunkDef *child) { return ftell(file) + child->length; }

int childFinish(FILE *file, long end) {
  long at = ftell(file);
  if (at < 0 || at > end) return 0;
  return at == end || fseek(file, end, SEEK_SET) == 0;
}

void chunkWalkBegin(chunkWalkDef *walk, FILE *file, int budget) {
  walk->file = file;
  walk->budget = budget;
  walk->end = 0;
  walk->open = 0;
}

int chunkWalkNext(chunkWalkDef *walk, int *ok) {
  if (walk->open) {
    walk->open = 0;
    if (!childFinish(walk->file, walk->end)) return *ok = 0;
    walk->budget -= walk->child.length + CHUNK_HEADER;
  }
  if (walk->budget <= 0) return 0;
  if (!readChildHeader(walk->file, walk->budget, &walk->child)) return *ok = 0;
  walk->end = childEnd(walk->file, &walk->child);
  walk->open = 1;
  return 1;
}

/* Moves length bytes forward, failing when the file ends first. */
static int skipBytes(FILE *file, long length) {
  if (length <= 0) return length == 0;
  long left = remainingBytes(file);
  if (left >= 0) return left >= length && fseek(file, length, SEEK_CUR) == 0;
  char buffer[4096];
  while (length > 0) {
    size_t n = length < (long)sizeof buffer ? (size_t)length : sizeof buffer;
    if (fread(buffer, 1, n, file) != n) return 0;
    length -= (long)n;
  }
  return 1;
}

int skipChunk(FILE *file, const chunkDef *header) { return skipBytes(file, header->length); }

int chunkIs(const chunkDef *header, const char *tag) { return strlen(tag) == 8 && memcmp(header->tag, tag, 8) == 0; }

int byteChunkSize(void) { return 1; }
int wordChunkSize(void) { return 2; }
int dwordChunkSize(void) { return 4; }
int floatChunkSize(void) { return 4; }
int stringChunkSize(const char *text) { return text ? (int)strlen(text) + 1 : 1; }

int writeByteChunk(FILE *file, const unsigned char *value) {
  if (!writeChunkHeader(file, "byte    ", byteChunkSize())) return 0;
  return fwrite(value, 1, 1, file) == 1;
}

int writeWordChunk(FILE *file, const int16_t *value) {
  if (!writeChunkHeader(file, "word    ", wordChunkSize())) return 0;
  return writeBigInt16(file, *value);
}

int writeDwordChunk(FILE *file, const int32_t *value) {
  if (!writeChunkHeader(file, "dword   ", dwordChunkSize())) return 0;
  return writeBigInt32(file, *value);
}

int writeFloatChunk(FILE *file, const float *value) {
  if (!writeChunkHeader(file, "float   ", floatChunkSize())) return 0;
  return writeBigFloat(file, *value);
}

int writeStringChunk(FILE *file, const char *text) {
  int length = stringChunkSize(text);
  if (!writeChunkHeader(file, "string  ", length)) return 0;
  if (!text) text = "";
  return fwrite(text, 1, (size_t)length, file) == (size_t)length;
}

/* A fixed-size payload: the value comes first; any longer payload is skipped
   so that the file is left after the chunk. */
static int readFixed(FILE *file, const chunkDef *header, unsigned char *bytes, int size) {
  if (header->length < size || fread(bytes, 1, (size_t)size, file) != (size_t)size) return 0;
  return skipBytes(file, header->length - size);
}

int readByteChunk(FILE *file, const chunkDef *header, unsigned char *value) {
  unsigned char b;
  if (!readFixed(file, header, &b, 1)) return 0;
  *value = b;
  return 1;
}

int readWordChunk(FILE *file, const chunkDef *header, int16_t *value) {
  unsigned char b[2];
  if (!readFixed(file, header, b, 2)) return 0;
  *value = (int16_t)(uint16_t)getBigUint16(b);
  return 1;
}

int readDwordChunk(FILE *file, const chunkDef *header, int32_t *value) {
  unsigned char b[4];
  if (!readFixed(file, header, b, 4)) return 0;
  *value = getBigInt(b);
  return 1;
}

int readFloatChunk(FILE *file, const chunkDef *header, float *value) {
  unsigned char b[4];
  if (!readFixed(file, header, b, 4)) return 0;
  *value = getBigFloat(b);
  return 1;
}

/* The terminator normally comes from the file; one more byte is kept so that
   a payload without it still reads as a terminated text. */
int debugReadStringChunk(FILE *file, const chunkDef *header, char **text, const char *srcFile, int line) {
  int length = header->length;
  if (length < 0 || length == 0x7FFFFFFF || !fileHolds(file, length)) return 0;
  /* the file holds the bytes, yet the block may still be refused */
  char *block = (char *)gDebugArrayMalloc((long long)length + 1, 1, 1, srcFile, line);
  if (!block) return 0;
  if (fread(block, 1, (size_t)length, file) != (size_t)length) {
    gDebugFree(block, srcFile, line);
    return 0;
  }
  block[length] = 0;
  *text = block;
  return 1;
}

int saveChunkFile(const char *path, chunkFileWriteFn write, const void *record) {
  if (!record) return 0;
  safeFileDef sf;
  if (!safeFileOpen(&sf, path, "wb")) return 0;
  if (!write(sf.file, record)) safeFileFail(&sf);
  return safeFileClose(&sf);
}

int loadChunkFile(const char *path, const char *tag, chunkFileReadFn read, void *record) {
  FILE *file = openRegularFile(path, NULL);
  if (!file) return 0;
  chunkDef header;
  int ok = readChunkHeader(file, &header) && chunkIs(&header, tag) && read(file, &header, record);
  fclose(file);
  return ok;
}
