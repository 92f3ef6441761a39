/* The file library of scripts and its registration. */
#include "zksfile.h"

#include <string.h>

#include "zksrst.h"

/* An open file of either kind, or null. */
static scriptFileDef *anyFile(scriptMachineDef *m, uint32_t file) {
  // zksObject looks a handle up under one kind at a time, so a writer's handle fails the first
  // lookup and is found by the second.
  scriptFileDef *f = (scriptFileDef *)zksObject(m, file, RM_KIND_READFILE);
  return f ? f : (scriptFileDef *)zksObject(m, file, RM_KIND_WRITEFILE);
}

// A writer's handle gives NULL here, so the reading functions treat it just like a null or closed
// file.
static FILE *readStream(scriptMachineDef *m, uint32_t file) {
  scriptFileDef *f = (scriptFileDef *)zksObject(m, file, RM_KIND_READFILE);
  return f ? f->stream : NULL;
}

/* Closes the stream: a writer's temporary then replaces its file. */
static void closeStream(scriptFileDef *f) {
  // openFile frees an object whose stream failed to open, so the finalizer can arrive here with
  // nothing to close.
  if (!f->stream) return;
  // A writer's stream is the one held in out, a reader's is not. The comparison therefore tells
  // the two apart without the handle's kind.
  if (f->out.file == f->stream)
    safeFileClose(&f->out);
  else
    fclose(f->stream);
  f->stream = NULL;
}

// Registered with every file object by openFile, so an explicit close and the release of a file
// still open take the same path.
static void finalizeFile(regMachineDef *, void *object) { closeStream((scriptFileDef *)object); }

// Gives the new handle, or 0 on failure. The kind follows from write, and the same kind has to be
// used again to free the object.
static uint32_t openFile(scriptMachineDef *m, uint32_t name, int write, int binary, int bigEndian) {
  const char *path = zksStrText(m, name);
  if (!path || !*path) return 0;
  uint32_t h;
  // The object comes before the stream: when the heap is full, no file has been opened and no
  // temporary has been made.
  scriptFileDef *f = (scriptFileDef *)zksNewObject(m, sizeof(scriptFileDef),
                                                   write ? RM_KIND_WRITEFILE : RM_KIND_READFILE, finalizeFile, &h);
  if (!f) return 0;
  f->stream = write ? safeFileOpen(&f->out, path, binary ? "wb" : "w") : fopen(path, binary ? "rb" : "r");
  if (!f->stream) {
    zksFreeObject(m, h, write ? RM_KIND_WRITEFILE : RM_KIND_READFILE);
    return 0;
  }
  // The number writers consult this to choose between raw bytes and decimal text. The number
  // readers ignore it and decode raw bytes from text files too.
  f->binary = binary;
  // The text makers pass 0 for bigEndian, so numbers read from a text file are decoded as
  // little-endian: the bytes 01 02 read as 0x0201, which is 513.
  f->littleEndian = !bigEndian;
  return h;
}

uint32_t zksReadFileTextNew(scriptMachineDef *m, uint32_t name) { return openFile(m, name, 0, 0, 0); }
uint32_t zksReadFileBinaryNew(scriptMachineDef *m, uint32_t name, bool bigEndian) {
  return openFile(m, name, 0, 1, bigEndian);
}
uint32_t zksWriteFileTextNew(scriptMachineDef *m, uint32_t name) { return openFile(m, name, 1, 0, 0); }
uint32_t zksWriteFileBinaryNew(scriptMachineDef *m, uint32_t name, bool bigEndian) {
  return openFile(m, name, 1, 1, bigEndian);
}

// Serves both kinds, and is registered under readFileClose and writeFileClose alike. The stream
// itself is closed by the finalizer.
void zksReadFileClose(scriptMachineDef *m, uint32_t file) {
  scriptFileDef *f = anyFile(m, file);
  if (!f) return;
  // anyFile does not tell which kind it found, and zksFreeObject needs to know, so the lookup is
  // repeated.
  int kind = zksObject(m, file, RM_KIND_READFILE) ? RM_KIND_READFILE : RM_KIND_WRITEFILE;
  zksFreeObject(m, file, kind);
}

// feof turns true after a read has hit the end. Once the last full line is read this still gives
// false; the next zksReadFileGetLine returns null, and then it is true.
bool zksReadFileIsEof(scriptMachineDef *m, uint32_t file) {
  FILE *in = readStream(m, file);
  return !in || feof(in);
}

uint32_t zksReadFileGetLine(scriptMachineDef *m, uint32_t file) {
  FILE *in = readStream(m, file);
  // fgets keeps one byte for the terminator. A line of 1500 bytes, line end included, thus arrives
  // as strings of 1023 and 477 bytes from two calls.
  char line[1024];
  if (!in || !fgets(line, sizeof line, in)) return 0;
  return zksStrNewFromStr(m, line);
}

/* n bytes in file order into b; 0 when fewer were there. */
static int readBytes(scriptMachineDef *m, uint32_t file, unsigned char *b, size_t n, int *littleEndian) {
  scriptFileDef *f = (scriptFileDef *)zksObject(m, file, RM_KIND_READFILE);
  // A short read still consumes what was there: with three bytes left, a double word reads as 0
  // and the file is then at its end.
  if (!f || !f->stream || fread(b, 1, n, f->stream) != n) return 0;
  *littleEndian = f->littleEndian;
  return 1;
}

/* Four bytes as a word in the file's order. */
static int32_t readDWord(scriptMachineDef *m, uint32_t file) {
  unsigned char b[4];
  int le;
  if (!readBytes(m, file, b, 4, &le)) return 0;
  // The bytes are widened before the shift because b[3] << 24 could overflow an int. The bytes 01
  // 02 03 04 give 0x04030201 in little-endian order and 0x01020304 in big-endian order.
  uint32_t w = le ? (uint32_t)b[0] | (uint32_t)b[1] << 8 | (uint32_t)b[2] << 16 | (uint32_t)b[3] << 24
                  : (uint32_t)b[3] | (uint32_t)b[2] << 8 | (uint32_t)b[1] << 16 | (uint32_t)b[0] << 24;
  return (int32_t)w;
}

int32_t zksReadFileGetByte(scriptMachineDef *m, uint32_t file) {
  unsigned char b;
  int le;
  return readBytes(m, file, &b, 1, &le) ? b : 0;
}

int32_t zksReadFileGetWord(scriptMachineDef *m, uint32_t file) {
  unsigned char b[2];
  int le;
  if (!readBytes(m, file, b, 2, &le)) return 0;
  // There is no sign extension: FF FF reads as 65535, not -1, and the result stays within 0 to
  // 65535.
  return le ? b[0] | b[1] << 8 : b[1] | b[0] << 8;
}

int32_t zksReadFileGetDWord(scriptMachineDef *m, uint32_t file) { return readDWord(m, file); }

// Reads the four bytes as a word in the file's order first, then turns that word into a float; a
// failed read passes on the word 0.
float zksReadFileGetFloat(scriptMachineDef *m, uint32_t file) { return zksFromWord<float>(readDWord(m, file)); }

static scriptFileDef *writeFile(scriptMachineDef *m, uint32_t file) {
  scriptFileDef *f = (scriptFileDef *)zksObject(m, file, RM_KIND_WRITEFILE);
  return f && f->stream ? f : NULL;
}

/* The low n bytes of v in the file's order. */
static void writeBytes(scriptFileDef *f, uint32_t v, int n) {
  unsigned char b[4];
  // Byte i of v, counted from the lowest, lands at i or at the mirrored place. For v = 0x1234 and
  // n = 2 the file gets 34 12 or 12 34.
  for (int i = 0; i < n; i++) b[f->littleEndian ? i : n - 1 - i] = (unsigned char)(v >> (8 * i));
  safeFileWrite(&f->out, b, (size_t)n);
}

void zksWriteFilePutLine(scriptMachineDef *m, uint32_t file, uint32_t s) {
  scriptFileDef *f = writeFile(m, file);
  const char *text = zksStrText(m, s);
  // The text goes out as it is, with no line end added; the script has to put one in the string.
  if (f && text) safeFileWrite(&f->out, text, strlen(text));
}

void zksWriteFilePutByte(scriptMachineDef *m, uint32_t file, int32_t b) {
  scriptFileDef *f = writeFile(m, file);
  // A byte is written raw in text files too: 65 gives the letter A, not two digits.
  if (f) writeBytes(f, (uint32_t)b, 1);
}

void zksWriteFilePutWord(scriptMachineDef *m, uint32_t file, int32_t w) {
  scriptFileDef *f = writeFile(m, file);
  if (!f) return;
  if (f->binary)
    writeBytes(f, (uint32_t)w, 2);
  else
    fprintf(f->stream, "%d", w & 0xffff);
}

void zksWriteFilePutDWord(scriptMachineDef *m, uint32_t file, int32_t d) {
  scriptFileDef *f = writeFile(m, file);
  if (!f) return;
  // In text files no separator follows a number: 12 and then 34 read back as 1234 unless the
  // script writes something between them.
  if (f->binary)
    writeBytes(f, (uint32_t)d, 4);
  else
    fprintf(f->stream, "%d", d);
}

void zksWriteFilePutFloat(scriptMachineDef *m, uint32_t file, float v) {
  scriptFileDef *f = writeFile(m, file);
  if (!f) return;
  // Binary keeps all 32 bits, whereas %g keeps six significant digits: 1234567 becomes 1.23457e+06
  // in a text file.
  if (f->binary)
    writeBytes(f, (uint32_t)zksToWord(v), 4);
  else
    fprintf(f->stream, "%g", (double)v);
}

// Pairs what a script sees with the host function that runs. The declared parameters follow the
// host function's order, without its leading machine.
typedef struct {
  const char *declaration;
  regHostFunc f;
  const char *doc;
} fileFuncDef;

static const fileFuncDef readFuncs[] = {
    {"extern funcdef readFile readFileTextNew(string name);", ZKS_HOST(zksReadFileTextNew),
     "Creates a text read file object"},
    {"extern funcdef readFile readFileBinaryNew(string name, bool bigEndian);", ZKS_HOST(zksReadFileBinaryNew),
     "Defines a binary read file object"},
    {"extern funcdef void readFileClose(readFile file);", ZKS_HOST(zksReadFileClose), "Releases a read file object"},
    {"extern funcdef bool readFileIsEof(readFile file);", ZKS_HOST(zksReadFileIsEof),
     "Returns true if the end of the read file object is reached"},
    {"extern funcdef string readFileGetLine(readFile file);", ZKS_HOST(zksReadFileGetLine),
     "Returns a string from a read file object"},
    {"extern funcdef int readFileGetByte(readFile file);", ZKS_HOST(zksReadFileGetByte),
     "Returns a byte from a read file object"},
    {"extern funcdef int readFileGetWord(readFile file);", ZKS_HOST(zksReadFileGetWord),
     "Returns a word (2 bytes) from a read file object"},
    {"extern funcdef int readFileGetDWord(readFile file);", ZKS_HOST(zksReadFileGetDWord),
     "Returns a double word (4 bytes) from a read file object"},
    {"extern funcdef float readFileGetFloat(readFile file);", ZKS_HOST(zksReadFileGetFloat),
     "Returns a float from a read file object"},
};

static const fileFuncDef writeFuncs[] = {
    {"extern funcdef writeFile writeFileTextNew(string name);", ZKS_HOST(zksWriteFileTextNew),
     "Creates a text write file object"},
    {"extern funcdef writeFile writeFileBinaryNew(string name, bool bigEndian);", ZKS_HOST(zksWriteFileBinaryNew),
     "Creates a binary write file object"},
    {"extern funcdef void writeFileClose(writeFile file);", ZKS_HOST(zksReadFileClose), "Releases a write file object"},
    {"extern funcdef void writeFilePutLine(writeFile file, string s);", ZKS_HOST(zksWriteFilePutLine),
     "Puts a string into a write file object"},
    {"extern funcdef void writeFilePutByte(writeFile file, int b);", ZKS_HOST(zksWriteFilePutByte),
     "Puts a byte into a write file object"},
    {"extern funcdef void writeFilePutWord(writeFile file, int w);", ZKS_HOST(zksWriteFilePutWord),
     "Put a word (2bytes) into a write file object"},
    {"extern funcdef void writeFilePutDWord(writeFile file, int d);", ZKS_HOST(zksWriteFilePutDWord),
     "Puts a double word (4 bytes) into a write file object"},
    {"extern funcdef void writeFilePutFloat(writeFile file, float f);", ZKS_HOST(zksWriteFilePutFloat),
     "Puts a float into a write file object"},
};

int zkscriptSetFileLib(scriptMachineDef *m) {
  zksDocHeading(m, 1, "file", "File");
  zksDocClose(m);
  zksDocHeading(m, 2, "file_read", "Reading");
  // The type is registered before the functions because their declarations name it; the same holds
  // for writeFile below.
  zkScriptRegisterType(m, "extern typedef readFile;", "Defines a read file object", NULL);
  int result = 1;
  for (const auto &f : readFuncs) result = zkScriptRegisterFunc(m, f.f, f.declaration, f.doc);
  zksDocClose(m);
  zksDocHeading(m, 2, "file_write", "Writing");
  zkScriptRegisterType(m, "extern typedef writeFile;", "Defines a write file object", NULL);
  for (const auto &f : writeFuncs) result = zkScriptRegisterFunc(m, f.f, f.declaration, f.doc);
  zksDocClose(m);
  return result;
}
