// Files read by name are opened only when they are regular files: every
// reader refuses a FIFO at once (instead of waiting for a writer that never
// comes) and a folder, and whole files come back byte for byte.
#include "wholefile.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "bmp.h"
#include "child_process.h"
#include "gif.h"
#include "html.h"
#include "jpeg.h"
#include "mpalwin.h"
#include "palwin.h"
#include "pcx.h"
#include "raster.h"
#include "tempdir.h"
#include "tga.h"
#include "zkmem.h"

using testsupport::TempDir;

namespace {

// True when the reader made something of the file (it is then released).
template <typename Made>
bool madeSomething(Made *made, void (*release)(Made *)) {
  // A null result is the reader's refusal. Anything else is released here, so a reader that
  // wrongly accepts a file fails its check without also leaking.
  if (!made) return false;
  release(made);
  return true;
}

// Made is deduced from the reader's result and from this function's parameter alike, so the two
// pointer types must match exactly or the call does not compile.
void releaseRaster(rasterDef *raster) { freeRaster(raster); }
void releasePalette(paletteObjDef *palette) { freePaletteObj(palette); }
void releaseMPalette(mPaletteObjDef *palette) { freeMPaletteObj(palette); }

// One row per way of opening a file by name. read is a plain function pointer, so the lambdas in
// the table cannot capture anything; true means the file was accepted.
struct Reader {
  const char *name;
  bool (*read)(const char *path);
};

const Reader kReaders[] = {
    {"open",
     [](const char *p) {
       FILE *file = openRegularFile(p, nullptr);
       if (file) fclose(file);
       return file != nullptr;
     }},
    {"whole file",
     [](const char *p) {
       size_t size = 0;
       unsigned char *data = loadWholeFile(p, &size);
       if (data) gFree(data);
       return data != nullptr;
     }},
    {"pcx", [](const char *p) { return madeSomething(readPcxFile(p), releaseRaster); }},
    {"tga", [](const char *p) { return madeSomething(readTgaFile(p), releaseRaster); }},
    {"gif", [](const char *p) { return madeSomething(readGifFile(p), releaseRaster); }},
    {"bmp", [](const char *p) { return madeSomething(readBmpFile(p), releaseRaster); }},
    {"jpeg", [](const char *p) { return madeSomething(readJpegFile(p), releaseRaster); }},
    {"palette", [](const char *p) { return madeSomething(readPaletteObjFile(p), releasePalette); }},
    {"grey palette", [](const char *p) { return madeSomething(readMPaletteObjFile(p), releaseMPalette); }},
    {"html contents", [](const char *p) { return zkHtmlTableOfContent(p) != 0; }},
};

}  // namespace

TEST(WholeFile, ReadersRefuseFifosAndFoldersWithoutWaiting) {
  TempDir dir;
  const std::string fifo = dir.file("pipe");
  // Nothing ever opens the writing end, so a plain blocking open for reading would hang here.
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  for (const Reader &r : kReaders) {
    SCOPED_TRACE(r.name);
    // In a child, which an alarm ends should the reader wait for a writer.
    EXPECT_EQ(runInChild([&] { exit(r.read(fifo.c_str()) ? 1 : 0); }, 10), 0);
    // These run in the test's own process, since opening a folder or a missing name does not
    // block.
    EXPECT_FALSE(r.read(dir.path().c_str()));
    EXPECT_FALSE(r.read(dir.file("missing").c_str()));
  }
  EXPECT_EQ(openRegularFile(nullptr, nullptr), nullptr);
}

TEST(WholeFile, RecordWritersNeverGoThroughALink) {
  struct Writer {
    const char *name;
    FILE *(*open)(const char *);
    const char *written;  // the file after writing "new" over "old"
  } writers[] = {{"from the start", openRegularFileToWrite, "new"}, {"appending", openRegularFileToAppend, "oldnew"}};
  for (const Writer &w : writers) {
    SCOPED_TRACE(w.name);
    // A fresh folder for each writer: symlink and link both fail when the name they are to make
    // already exists.
    TempDir dir;
    const std::string record = dir.file("record"), other = dir.file("other");
    ASSERT_TRUE(testsupport::writeFile(other, "not ours"));
    ASSERT_EQ(symlink(other.c_str(), record.c_str()), 0);
    EXPECT_EQ(w.open(record.c_str()), nullptr);
    // A null result alone is not enough: a writer that emptied the file on opening and refused it
    // afterwards would show only here.
    EXPECT_EQ(testsupport::readFile(other), "not ours");
    ASSERT_EQ(unlink(record.c_str()), 0);
    // Nor through another name of that file.
    ASSERT_EQ(link(other.c_str(), record.c_str()), 0);
    EXPECT_EQ(w.open(record.c_str()), nullptr);
    EXPECT_EQ(testsupport::readFile(other), "not ours");
    // Without this, writing "old" would go into the other file through the shared name. Now record
    // is made anew, with one name only.
    ASSERT_EQ(unlink(record.c_str()), 0);
    ASSERT_TRUE(testsupport::writeFile(record, "old"));
    FILE *file = w.open(record.c_str());
    ASSERT_NE(file, nullptr);
    fputs("new", file);
    // Closing flushes the buffered "new", which must reach the file before it is read back.
    fclose(file);
    EXPECT_EQ(testsupport::readFile(record), w.written);
  }
}

TEST(WholeFile, RegularFilesComeBackWhole) {
  TempDir dir;
  // The length is given because the text holds a zero byte: 3 + 1 + 3 + 1 + 5 = 13. Without it the
  // string would end after "one".
  const std::string bytes("one\0two\nthree", 13);
  ASSERT_TRUE(testsupport::writeFile(dir.file("f"), bytes));
  size_t size = 0;
  unsigned char *data = loadWholeFile(dir.file("f").c_str(), &size);
  ASSERT_NE(data, nullptr);
  EXPECT_EQ(std::string((char *)data, size), bytes);
  gFree(data);

  // Starts at a value no file has, so a length left unset cannot pass for a real one.
  int64_t length = -1;
  FILE *file = openRegularFile(dir.file("f").c_str(), &length);
  ASSERT_NE(file, nullptr);
  EXPECT_EQ(length, 13);
  // Finding the length must leave the position at the first byte.
  EXPECT_EQ(fgetc(file), 'o');
  fclose(file);

  ASSERT_TRUE(testsupport::writeFile(dir.file("empty"), ""));
  // An empty file gives null just as a refused one does, so null alone does not tell a caller
  // which it was.
  EXPECT_EQ(loadWholeFile(dir.file("empty").c_str(), &size), nullptr);
}
