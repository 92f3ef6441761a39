// The chunk container: big-endian fields, headers, the primitive chunks, and
// readers that refuse truncated or inconsistent files.
#include <gtest/gtest.h>
#include <stdio.h>
#include <string.h>
#include <unistd.h>

#include <string>

#include "chunk.h"
#include "memreport.h"
#include "sparsefile_fixture.h"
#include "zkmem.h"

namespace {

// A scratch file: written through file(), then its bytes or a fresh reader.
struct Scratch {
  FILE *file = tmpfile();
  ~Scratch() { fclose(file); }
  std::string bytes() {
    fflush(file);
    long end = ftell(file);
    std::string out((size_t)end, '\0');
    rewind(file);
    EXPECT_EQ(fread(&out[0], 1, out.size(), file), out.size());
    return out;
  }
};

// A reading stream over the given bytes.
struct Input {
  FILE *file;
  explicit Input(const std::string &bytes) {
    file = tmpfile();
    fwrite(bytes.data(), 1, bytes.size(), file);
    rewind(file);
  }
  ~Input() { fclose(file); }
};

std::string B(std::initializer_list<int> bytes) {
  std::string out;
  for (int b : bytes) out.push_back((char)b);
  return out;
}

std::string header(const char *tag, int length) {
  return std::string(tag, 8) + B({(length >> 24) & 255, (length >> 16) & 255, (length >> 8) & 255, length & 255});
}

}  // namespace

TEST(Chunk, SwapInPlace) {
  unsigned char w[2] = {1, 2};
  EXPECT_EQ(swapWord(w), (void *)w);
  EXPECT_EQ(w[0], 2);
  unsigned char d[4] = {1, 2, 3, 4};
  swapDWord(d);
  EXPECT_EQ(memcmp(d, "\4\3\2\1", 4), 0);
}

TEST(Chunk, WritersLayOutBigEndianChunks) {
  struct Case {
    std::string expected;
    int (*write)(FILE *);
  } cases[] = {
      {header("string  ", 3) + "ab" + B({0}), [](FILE *f) { return writeStringChunk(f, "ab"); }},
      {header("string  ", 1) + B({0}), [](FILE *f) { return writeStringChunk(f, nullptr); }},
      {header("dword   ", 4) + B({0, 0, 1, 2}),
       [](FILE *f) {
         int32_t v = 258;
         return writeDwordChunk(f, &v);
       }},
      {header("float   ", 4) + B({0x3F, 0x80, 0, 0}),
       [](FILE *f) {
         float v = 1.0f;
         return writeFloatChunk(f, &v);
       }},
      {header("word    ", 2) + B({0xFF, 0xFE}),
       [](FILE *f) {
         int16_t v = -2;
         return writeWordChunk(f, &v);
       }},
      {header("byte    ", 1) + B({0xC8}),
       [](FILE *f) {
         unsigned char v = 200;
         return writeByteChunk(f, &v);
       }},
      {header("raster  ", 7), [](FILE *f) { return writeChunkHeader(f, "raster", 7); }},
      {header("point3d ", 12), [](FILE *f) { return writeChunkHeader(f, "point3d", 12); }},
      {header("matrix43", 48), [](FILE *f) { return writeChunkHeader(f, "matrix43", 48); }},
  };
  for (const Case &c : cases) {
    Scratch s;
    EXPECT_EQ(c.write(s.file), 1);
    EXPECT_EQ(s.bytes(), c.expected);
    FILE *refusing = fopen("/dev/null", "rb");  // takes no writes
    ASSERT_NE(refusing, nullptr);
    EXPECT_EQ(c.write(refusing), 0) << c.expected.substr(0, 8);
    fclose(refusing);
  }
  EXPECT_EQ(stringChunkSize("ab"), 3);
  EXPECT_EQ(stringChunkSize(nullptr), 1);
  EXPECT_EQ(byteChunkSize() + wordChunkSize() + dwordChunkSize() + floatChunkSize(), 11);
}

TEST(Chunk, PrimitivesReadBack) {
  Scratch s;
  unsigned char b = 7;
  int16_t w = -300;
  int32_t d = -123456789;
  float f = -0.1f;  // all four bytes of its pattern non-zero
  writeByteChunk(s.file, &b);
  writeWordChunk(s.file, &w);
  writeDwordChunk(s.file, &d);
  writeFloatChunk(s.file, &f);
  writeStringChunk(s.file, "hello");
  writeStringChunk(s.file, nullptr);
  Input in(s.bytes());
  chunkDef h;
  unsigned char b2 = 0;
  int16_t w2 = 0;
  int32_t d2 = 0;
  float f2 = 0;
  char *text = nullptr;
  ASSERT_TRUE(readChunkHeader(in.file, &h) && chunkIs(&h, "byte    "));
  EXPECT_TRUE(readByteChunk(in.file, &h, &b2));
  ASSERT_TRUE(readChunkHeader(in.file, &h) && chunkIs(&h, "word    "));
  EXPECT_TRUE(readWordChunk(in.file, &h, &w2));
  ASSERT_TRUE(readChunkHeader(in.file, &h) && chunkIs(&h, "dword   "));
  EXPECT_TRUE(readDwordChunk(in.file, &h, &d2));
  ASSERT_TRUE(readChunkHeader(in.file, &h) && chunkIs(&h, "float   "));
  EXPECT_TRUE(readFloatChunk(in.file, &h, &f2));
  ASSERT_TRUE(readChunkHeader(in.file, &h));
  EXPECT_STREQ(h.tag, "string  ");
  EXPECT_EQ(h.length, 6);
  EXPECT_TRUE(readStringChunk(in.file, &h, &text));
  EXPECT_STREQ(text, "hello");
  gFree(text);
  ASSERT_TRUE(readChunkHeader(in.file, &h));
  EXPECT_TRUE(readStringChunk(in.file, &h, &text));
  EXPECT_STREQ(text, "");  // a null text reads back as the empty text
  gFree(text);
  EXPECT_FALSE(readChunkHeader(in.file, &h));  // end of file
  EXPECT_EQ(b2, b);
  EXPECT_EQ(w2, w);
  EXPECT_EQ(d2, d);
  EXPECT_EQ(f2, f);
  EXPECT_FALSE(chunkIs(&h, "string"));  // all eight characters count
  const struct {
    const char *tag, *asked;
    bool same;
  } tags[] = {{"matrix43", "matrix43", true}, {"matrix43", "matrix44", false}, {"dword   ", "word    ", false}};
  for (const auto &c : tags) {
    memcpy(h.tag, c.tag, 9);
    EXPECT_EQ(chunkIs(&h, c.asked) == 1, c.same) << c.tag << " / " << c.asked;
  }
}

// The loop every record reader runs: fixed fields, then children within the
// budget, unknown ones skipped.
TEST(Chunk, RecordWalkSkipsUnknownChildren) {
  std::string payload = B({0, 0, 0, 9}) + header("mystery ", 5) + "12345" + header("dword   ", 4) + B({0, 0, 1, 2});
  Input in(header("record  ", (int)payload.size()) + payload + "trailing");
  chunkDef root;
  ASSERT_TRUE(readChunkHeader(in.file, &root));
  int32_t fixed = 0, value = 0;
  ASSERT_TRUE(readBigInt32(in.file, &fixed));
  EXPECT_EQ(fixed, 9);
  int ok = 1, seen = 0;
  chunkWalkDef walk;
  chunkWalkBegin(&walk, in.file, root.length - 4);
  while (ok && chunkWalkNext(&walk, &ok)) {
    if (chunkIs(&walk.child, "dword   ")) ok = readDwordChunk(in.file, &walk.child, &value);
    seen++;
  }
  EXPECT_TRUE(ok);
  EXPECT_EQ(seen, 2);
  EXPECT_EQ(value, 258);
  char rest[9] = {0};
  EXPECT_EQ(fread(rest, 1, 8, in.file), 8u);  // the file is left right after the record
  EXPECT_STREQ(rest, "trailing");
}

// A child's reader that stops short has the rest of its child skipped; one
// that runs past its child, a child that does not fit, or bytes left over
// that cannot hold a child fail the walk.
TEST(Chunk, RecordWalkKeepsEachReaderInsideItsChild) {
  const struct {
    const char *what;
    int budget;    // what the parent allows
    int readSize;  // bytes the child's reader takes from its 6-byte payload
    bool ok;
    int calls;  // children handed to the reader
  } cases[] = {
      {"a reader taking all of its child", 36, 6, true, 2},
      {"a reader stopping short", 36, 2, true, 2},
      {"a reader running past its child", 36, 8, false, 1},
      {"a reader running past the last child", 18, 8, false, 1},
      {"a child larger than the budget left", 30, 6, false, 1},
      {"a budget one byte longer than its children", 37, 6, false, 2},
  };
  for (const auto &c : cases) {
    Input in(header("first   ", 6) + "abcdef" + header("second  ", 6) + "ghijkl" + "tail");
    int ok = 1, calls = 0;
    std::string firsts;
    chunkWalkDef walk;
    chunkWalkBegin(&walk, in.file, c.budget);
    while (ok && chunkWalkNext(&walk, &ok)) {
      char taken[8] = {0};
      EXPECT_EQ(fread(taken, 1, (size_t)c.readSize, in.file), (size_t)c.readSize) << c.what;
      firsts += taken[0];
      calls++;
    }
    EXPECT_EQ(ok != 0, c.ok) << c.what;
    EXPECT_EQ(calls, c.calls) << c.what;
    if (c.ok) {
      EXPECT_EQ(firsts, "ag") << c.what;
    }
  }
}

TEST(Chunk, HostileHeadersAreRefused) {
  chunkDef h;
  memset(&h, 0, sizeof h);
  {  // negative length (would seek backwards forever)
    Input in(header("dword   ", -12) + "xxxx");
    EXPECT_FALSE(readChunkHeader(in.file, &h));
  }
  {  // far longer than the file: refused before anything is allocated
    Input in(header("string  ", 100000000) + "abc");
    EXPECT_FALSE(readChunkHeader(in.file, &h));
  }
  {  // a little longer than the file: its payload cannot be read
    Input in(header("string  ", 1000) + "abc");
    char *text = nullptr;
    ASSERT_TRUE(readChunkHeader(in.file, &h));
    EXPECT_FALSE(readStringChunk(in.file, &h, &text));
    EXPECT_EQ(text, nullptr);
  }
  {  // short header
    Input in(std::string("dword   ", 8) + B({0, 0}));
    EXPECT_FALSE(readChunkHeader(in.file, &h));
  }
  {  // a child bigger than what its parent has left
    Input in(header("dword   ", 4) + B({0, 0, 0, 1}));
    EXPECT_FALSE(readChildHeader(in.file, 15, &h));
    rewind(in.file);
    EXPECT_FALSE(readChildHeader(in.file, 11, &h));  // not even room for a header
    rewind(in.file);
    EXPECT_TRUE(readChildHeader(in.file, 16, &h));
  }
  {  // an empty child fills a budget of just its header
    Input in(header("empty   ", 0));
    EXPECT_TRUE(readChildHeader(in.file, 12, &h));
  }
  {  // skipping past the end
    Input in(header("blob    ", 2) + "ab");
    ASSERT_TRUE(readChunkHeader(in.file, &h));
    h.length = 10;
    EXPECT_FALSE(skipChunk(in.file, &h));
  }
}

TEST(Chunk, LongLengthsAreCheckedAgainstWhatTheStreamHolds) {
  // A length past 64 KiB is held against the bytes left, in a file as in a
  // stream over memory (a fuzzer's input): all of them fit, one more or a
  // header that ends the stream does not.
  const struct {
    int present;  // payload bytes after the header
    int length;   // the header's length
    bool accepted;
  } cases[] = {{70000, 70000, true}, {70000, 70001, false}, {0, 70000, false}};
  for (bool memory : {false, true}) {
    for (const auto &c : cases) {
      std::string file = "xyz" + header("string  ", c.length) + std::string((size_t)c.present, 'p');
      FILE *in = memory ? fmemopen(&file[0], file.size(), "rb") : tmpfile();
      ASSERT_NE(in, nullptr);
      if (!memory) {
        fwrite(file.data(), 1, file.size(), in);
        rewind(in);
      }
      char skip[3];
      ASSERT_EQ(fread(skip, 1, 3, in), 3u);  // the header does not start the stream
      chunkDef h;
      EXPECT_EQ(readChunkHeader(in, &h) == 1, c.accepted)
          << (memory ? "memory " : "file ") << c.present << " bytes, length " << c.length;
      fclose(in);
    }
  }
}

TEST(Chunk, SkippingMovesPastExactlyThePayloadOrFails) {
  // An unknown child is skipped by its length, in a file or in a pipe that
  // cannot seek; the file ending first fails the skip.
  const struct {
    int present;  // bytes in the stream
    int length;   // the child's length
    bool ok;
  } cases[] = {{10, 0, true},   {10, 1, true},      {10, 5, true},      {10, 10, true},
               {10, 11, false}, {5000, 4097, true}, {5000, 5000, true}, {5000, 5001, false}};
  for (bool pipeStream : {false, true}) {
    for (const auto &c : cases) {
      std::string bytes;
      for (int i = 0; i < c.present; i++) bytes.push_back((char)(i % 251));
      FILE *in;
      if (pipeStream) {
        int ends[2];
        ASSERT_EQ(pipe(ends), 0);
        ASSERT_EQ(write(ends[1], bytes.data(), bytes.size()), (ssize_t)bytes.size());
        close(ends[1]);
        in = fdopen(ends[0], "rb");
      } else {
        in = tmpfile();
        fwrite(bytes.data(), 1, bytes.size(), in);
        rewind(in);
      }
      ASSERT_NE(in, nullptr);
      chunkDef h;
      h.length = c.length;
      const char *where = pipeStream ? "pipe" : "file";
      EXPECT_EQ(skipChunk(in, &h) == 1, c.ok) << where << " " << c.present << "/" << c.length;
      if (c.ok) {
        EXPECT_EQ(fgetc(in), c.length < c.present ? c.length % 251 : EOF) << where << " " << c.length;
      }
      fclose(in);
    }
  }
}

TEST(Chunk, TruncatedPayloadsLeaveTheDestinationAlone) {
  chunkDef h;
  {
    Input in(B({0, 1}));  // a dword chunk whose file ends after two bytes
    h.length = 4;
    int32_t v = 77;
    EXPECT_FALSE(readDwordChunk(in.file, &h, &v));
    EXPECT_EQ(v, 77);
  }
  {
    Input in("");  // byte and word chunks whose file ends at once
    h.length = 1;
    unsigned char v = 77;
    EXPECT_FALSE(readByteChunk(in.file, &h, &v));
    EXPECT_EQ(v, 77);
    h.length = 2;
    int16_t w = 77;
    EXPECT_FALSE(readWordChunk(in.file, &h, &w));
    EXPECT_EQ(w, 77);
  }
  {  // the longest length from a stream that cannot tell its size
    int ends[2];
    ASSERT_EQ(pipe(ends), 0);
    ASSERT_EQ(write(ends[1], "abc", 3), 3);
    close(ends[1]);
    FILE *in = fdopen(ends[0], "rb");
    ASSERT_NE(in, nullptr);
    h.length = 0x7FFFFFFF;
    char *text = (char *)"unchanged";
    EXPECT_FALSE(readStringChunk(in, &h, &text));
    EXPECT_STREQ(text, "unchanged");
    fclose(in);
  }
  {  // a payload shorter than the value
    Input in(B({1, 2, 3, 4}));
    h.length = 2;
    float f = 3.0f;
    EXPECT_FALSE(readFloatChunk(in.file, &h, &f));
    EXPECT_EQ(f, 3.0f);
  }
  {  // a longer payload: the value, then the rest is skipped
    Input in(B({0, 5, 9, 9, 9, 0x42}));
    h.length = 5;
    int16_t w = 0;
    EXPECT_TRUE(readWordChunk(in.file, &h, &w));
    EXPECT_EQ(w, 5);
    EXPECT_EQ(fgetc(in.file), 0x42);
  }
  {  // strings: truncated, unterminated, empty
    char *text = (char *)"unchanged";
    Input in("abc");
    h.length = 8;
    EXPECT_FALSE(readStringChunk(in.file, &h, &text));
    EXPECT_STREQ(text, "unchanged");
    h.length = 0x7FFFFFFF;
    EXPECT_FALSE(readStringChunk(in.file, &h, &text));
    EXPECT_STREQ(text, "unchanged");
    h.length = -1;
    EXPECT_FALSE(readStringChunk(in.file, &h, &text));
    rewind(in.file);
    h.length = 3;
    {  // held by the file, past one block with its terminator
      BlockLimit limit(3);
      EXPECT_FALSE(readStringChunk(in.file, &h, &text));
      EXPECT_STREQ(text, "unchanged");
    }
    rewind(in.file);
    ASSERT_TRUE(readStringChunk(in.file, &h, &text));
    EXPECT_STREQ(text, "abc");
    gFree(text);
    h.length = 0;
    ASSERT_TRUE(readStringChunk(in.file, &h, &text));
    EXPECT_STREQ(text, "");
    gFree(text);
  }
  {
    Input in(B({1}));
    int16_t w;
    int32_t d;
    float f;
    EXPECT_FALSE(readBigInt16(in.file, &w));
    EXPECT_FALSE(readBigInt32(in.file, &d));
    EXPECT_FALSE(readBigFloat(in.file, &f));
  }
}

TEST(Chunk, AStringThatCannotBeReadKeepsNoBlock) {
  // The block taken for a payload the file cannot fill is given back.
  std::string report = trackedReportDuring([] {
    Input in("abc");
    chunkDef h;
    h.length = 8;
    char *text = nullptr;
    readStringChunk(in.file, &h, &text);
  });
  EXPECT_NE(report.find("=> 0 blocks"), std::string::npos) << report;
}
