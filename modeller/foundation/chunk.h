/* Byte order and the chunk container. Chunk files are big-endian whatever
   the host: an 8-character tag, a 32-bit payload length, then the payload
   (fixed fields, then child chunks). Readers check every length against what
   their parent allows and what the file holds, and report failure (0) on a
   truncated or inconsistent file instead of reading garbage. */
#ifndef CHUNK_H
#define CHUNK_H

#include <stdint.h>
#include <stdio.h>
#include <string.h>

typedef struct {
  char tag[9]; /* eight characters and a terminating zero */
  int length;  /* payload length, host order */
} chunkDef;

void *swapWord(void *address);
void *swapDWord(void *address);

/* Big-endian fields in memory, for payloads built or checked as one block. */
static inline void putBigUint32(unsigned char *p, uint32_t v) {
  p[0] = (unsigned char)(v >> 24);
  p[1] = (unsigned char)(v >> 16);
  p[2] = (unsigned char)(v >> 8);
  p[3] = (unsigned char)v;
}
static inline uint32_t getBigUint32(const unsigned char *p) {
  return (uint32_t)p[0] << 24 | (uint32_t)p[1] << 16 | (uint32_t)p[2] << 8 | p[3];
}
static inline int getBigInt(const unsigned char *p) { return (int)(int32_t)getBigUint32(p); }
/* A float travels as its IEEE single-precision bit pattern. */
static inline void putBigFloat(unsigned char *p, float f) {
  uint32_t v;
  memcpy(&v, &f, 4);
  putBigUint32(p, v);
}
static inline float getBigFloat(const unsigned char *p) {
  uint32_t v = getBigUint32(p);
  float f;
  memcpy(&f, &v, 4);
  return f;
}
static inline void putBigUint16(unsigned char *p, uint32_t v) {
  p[0] = (unsigned char)(v >> 8);
  p[1] = (unsigned char)v;
}
static inline uint32_t getBigUint16(const unsigned char *p) { return (uint32_t)p[0] << 8 | p[1]; }

/* Little-endian fields in memory, as the image file formats store them. */
static inline void putLittleUint16(unsigned char *p, uint32_t v) {
  p[0] = (unsigned char)v;
  p[1] = (unsigned char)(v >> 8);
}
static inline void putLittleUint32(unsigned char *p, uint32_t v) {
  p[0] = (unsigned char)v;
  p[1] = (unsigned char)(v >> 8);
  p[2] = (unsigned char)(v >> 16);
  p[3] = (unsigned char)(v >> 24);
}
static inline uint32_t getLittleUint16(const unsigned char *p) { return (uint32_t)p[0] | (uint32_t)p[1] << 8; }
static inline uint32_t getLittleUint32(const unsigned char *p) {
  return (uint32_t)p[0] | (uint32_t)p[1] << 8 | (uint32_t)p[2] << 16 | (uint32_t)p[3] << 24;
}

/* Big-endian fields in files. Readers return 1 when the whole field was read. */
int writeBigInt32(FILE *file, int32_t value);
int writeBigInt16(FILE *file, int16_t value);
int writeBigFloat(FILE *file, float value);
int readBigInt32(FILE *file, int32_t *value);
int readBigInt16(FILE *file, int16_t *value);
int readBigFloat(FILE *file, float *value);

/* Writes a header: the tag (padded to 8 characters) and the length. */
int writeChunkHeader(FILE *file, const char *tag, int length);
/* Reads a header; 0 at the end of the file, on a short read or a negative length. */
int readChunkHeader(FILE *file, chunkDef *header);
/* Reads a child's header inside a parent whose remaining budget is given:
   0 unless the child (header and payload) fits in the budget. */
int readChildHeader(FILE *file, int budget, chunkDef *header);
/* Moves past a chunk's payload; 0 when the file ends before it. */
int skipChunk(FILE *file, const chunkDef *header);
/* 1 when the header's tag equals tag (all eight characters). */
int chunkIs(const chunkDef *header, const char *tag);

/* 1 when a count read from a file is one its payload can hold (count
   records of recordSize bytes in room bytes) and memory can too (an array of
   count records of memorySize bytes in one block, as gArrayFits measures);
   0 for a negative count or too many. A reader asks it for every count
   before it allocates, and refuses the chunk otherwise: a record usually
   takes more bytes in memory than in the file. */
int chunkCountFits(long long count, long long recordSize, long long room, size_t memorySize);

/* The size of a chunk header (tag and length). */
#define CHUNK_HEADER 12

/* The file position where a child whose header was just read ends. */
long childEnd(FILE *file, const chunkDef *child);
/* After a child's reader: 1 when the stream stands at end or before it (it
   is then moved to end: what the reader left is skipped), 0 when the
   reader went past it. */
int childFinish(FILE *file, long end);

/* Walks the children of a payload within its budget:
     chunkWalkDef walk;
     chunkWalkBegin(&walk, file, budget);
     while (ok && chunkWalkNext(&walk, &ok)) { ... walk.child ... }
   Each chunkWalkNext finishes the child before it (childFinish) and reads
   the next header. It gives 0 at the end of the budget, and also clears
   *ok when a header does not fit or a reader went past its child. */
typedef struct {
  FILE *file;
  int budget;
  long end;
  int open; /* a child's header has been read and not finished */
  chunkDef child;
} chunkWalkDef;
void chunkWalkBegin(chunkWalkDef *walk, FILE *file, int budget);
int chunkWalkNext(chunkWalkDef *walk, int *ok);

int byteChunkSize(void);
int wordChunkSize(void);
int dwordChunkSize(void);
int floatChunkSize(void);
int stringChunkSize(const char *text);

int writeByteChunk(FILE *file, const unsigned char *value);
int writeWordChunk(FILE *file, const int16_t *value);
int writeDwordChunk(FILE *file, const int32_t *value);
int writeFloatChunk(FILE *file, const float *value);
int writeStringChunk(FILE *file, const char *text);

/* Readers of the primitive chunks: 1 when read, 0 on bad or short data
   (the destination is then unchanged). */
int readByteChunk(FILE *file, const chunkDef *header, unsigned char *value);
int readWordChunk(FILE *file, const chunkDef *header, int16_t *value);
int readDwordChunk(FILE *file, const chunkDef *header, int32_t *value);
int readFloatChunk(FILE *file, const chunkDef *header, float *value);
int debugReadStringChunk(FILE *file, const chunkDef *header, char **text, const char *srcFile, int line);
#define readStringChunk(file, header, text) debugReadStringChunk((file), (header), (text), __FILE__, __LINE__)

/* A record saved alone as a file holding its one chunk. */
typedef int (*chunkFileWriteFn)(FILE *file, const void *record);
typedef int (*chunkFileReadFn)(FILE *file, const chunkDef *header, void *record);
/* Writes the record's chunk as the whole file at path through the safe
   writer: 1, or 0 when anything failed (the old file is then whole). */
int saveChunkFile(const char *path, chunkFileWriteFn write, const void *record);
/* Reads a regular file that begins with a chunk of that tag into the
   record: 1 when the reader accepted it, 0 otherwise (the reader decides
   what a refused record holds). */
int loadChunkFile(const char *path, const char *tag, chunkFileReadFn read, void *record);

#endif
