// The package record stream: exact encodings, string and skip rules, the
// memory and reading-ahead streams, and binary records through zlib judged
// by Python's zlib.
#include "PackData.h"
#include "enginetest.h"

#include <Errors.h>
#include <File.h>

#include <gtest/gtest.h>

#include <string.h>

using namespace enginetest;

namespace {

std::string Bytes(const MMallocIO& io) { return std::string(io.Buffer(), io.Size()); }

std::string Hex(const std::string& bytes) {
  static const char* digits = "0123456789abcdef";
  std::string out;
  for (unsigned char c : bytes) {
    out += digits[c >> 4];
    out += digits[c & 15];
  }
  return out;
}

TEST(RecordStream, WritesTheExactEncodings) {
  struct Case {
    const char* what;
    void (*write)(PackData&, MMallocIO*);
    const char* hex;
  };
  const Case cases[] = {
      {"end record", [](PackData& p, MMallocIO* io) { p.WriteEndHeader(io); }, "00000000000000"},
      {"int32", [](PackData& p, MMallocIO* io) { p.WriteInt32(io, -2, 'Dest'); },
       "44657374000101fffffffe"},
      {"int64", [](PackData& p, MMallocIO* io) { p.WriteInt64(io, 0x0102030405060708, 'OffT'); },
       "4f666654000201"
       "0102030405060708"},
      {"bare int32", [](PackData& p, MMallocIO* io) { p.WriteInt32(io, 7, -1); }, "00000007"},
      {"bare int64", [](PackData& p, MMallocIO* io) { p.WriteInt64(io, 0x0102030405060708, -1); },
       "0102030405060708"},
      {"string", [](PackData& p, MMallocIO* io) { p.WriteString(io, "ab", 'Name'); },
       "4e616d6500000200000002"
       "6162"},
      {"buffer", [](PackData& p, MMallocIO* io) { p.WriteBuf(io, "\x01\x02", 2, 'VrsI'); },
       "56727349000005000000020102"},
      {"container header",
       [](PackData& p, MMallocIO* io) { p.WriteRecordHeader(io, 'PhIn', kContainerRecord, 0); },
       "5068496e000004"},
  };
  for (const Case& c : cases) {
    PackData pack;
    MMallocIO io;
    c.write(pack, &io);
    EXPECT_EQ(Hex(Bytes(io)), c.hex) << c.what;
  }
}

TEST(RecordStream, ACutStringIsConsumedSoTheNextRecordFollows) {
  PackData pack;
  MMallocIO io;
  pack.WriteString(&io, "abcdef", 'Name');
  pack.WriteInt32(&io, 5, 'Grps');
  io.Seek(0, SEEK_SET);
  record_header header;
  ASSERT_EQ(pack.ReadRecordHeader(&io, &header), 0);
  char text[4];
  ASSERT_EQ(pack.ReadString(&io, text, sizeof(text)), 0);
  EXPECT_STREQ(text, "abc");
  ASSERT_EQ(pack.ReadRecordHeader(&io, &header), 0);
  EXPECT_EQ(header.tag, (int32)'Grps');
  int64 value;
  ASSERT_EQ(pack.ReadNumber(&io, &header, &value), 0);
  EXPECT_EQ(value, 5);

  // A buffer of one byte holds the empty text, and the stream goes on.
  io.Seek(0, SEEK_SET);
  pack.ReadRecordHeader(&io, &header);
  char one[1] = {'x'};
  ASSERT_EQ(pack.ReadString(&io, one, sizeof(one)), 0);
  EXPECT_STREQ(one, "");
  ASSERT_EQ(pack.ReadRecordHeader(&io, &header), 0);
  EXPECT_EQ(header.tag, (int32)'Grps');
  // A buffer of no bytes is refused and written to not at all.
  io.Seek(0, SEEK_SET);
  pack.ReadRecordHeader(&io, &header);
  char none[8] = "xxxxxxx";
  EXPECT_EQ(pack.ReadString(&io, none, 0), B_ERROR);
  EXPECT_STREQ(none, "xxxxxxx");

  // At the bound of the 6-byte text: the buffer form keeps at most max - 1
  // bytes and writes nothing past them; the allocating form refuses a text
  // whose ending zero does not fit.
  struct Bound {
    uint32 max;
    const char* kept;
    bool allocated;
  } const bounds[] = {{6, "abcde", false}, {7, "abcdef", true}, {8, "abcdef", true}};
  for (const Bound& b : bounds) {
    io.Seek(0, SEEK_SET);
    pack.ReadRecordHeader(&io, &header);
    char buffer[16];
    memset(buffer, 'x', sizeof(buffer));
    ASSERT_EQ(pack.ReadString(&io, buffer, b.max), 0) << b.max;
    EXPECT_STREQ(buffer, b.kept) << b.max;
    EXPECT_EQ(buffer[b.max], 'x') << b.max;
    ASSERT_EQ(pack.ReadRecordHeader(&io, &header), 0);
    EXPECT_EQ(header.tag, (int32)'Grps') << b.max;

    io.Seek(0, SEEK_SET);
    pack.ReadRecordHeader(&io, &header);
    char* result = nullptr;
    EXPECT_EQ(pack.ReadString(&io, &result, b.max) == 0, b.allocated) << b.max;
    if (b.allocated) {
      EXPECT_STREQ(result, "abcdef");
    }
    free(result);
  }
}

// Containers nested `depth` deep, then an int32 record.
void WriteNested(PackData& pack, MMallocIO* io, int depth) {
  for (int i = 0; i < depth; i++) pack.WriteRecordHeader(io, 'Nest', kContainerRecord, 0);
  pack.WriteString(io, "x", 'Name');
  pack.WriteInt64(io, 1, 'OffT');
  // An empty binary record: no packed bytes, none unpacked, codec 0.
  pack.WriteRecordHeader(io, 'FiMF', kBinaryRecord, 0);
  const char empty[20] = {};
  io->Write(empty, sizeof(empty));
  for (int i = 0; i < depth; i++) pack.WriteEndHeader(io);
  pack.WriteInt32(io, 42, 'Next');
}

TEST(RecordStream, SkipDataPassesNestedContainersUpToTheDepthLimit) {
  for (int depth : {1, kMaxRecordDepth, kMaxRecordDepth + 1}) {
    PackData pack;
    MMallocIO io;
    WriteNested(pack, &io, depth);
    io.Seek(0, SEEK_SET);
    record_header header;
    ASSERT_EQ(pack.ReadRecordHeader(&io, &header), 0);
    int32 status = pack.SkipData(&io, &header);
    if (depth > kMaxRecordDepth) {
      EXPECT_LT(status, 0) << depth;
      continue;
    }
    ASSERT_EQ(status, 0) << depth;
    ASSERT_EQ(pack.ReadRecordHeader(&io, &header), 0);
    EXPECT_EQ(header.tag, (int32)'Next') << depth;
  }
  // A number record is passed over by its count of 32-bit words, none
  // included; a negative count is refused rather than stepped back over.
  for (int16 count : {0, 3, -1}) {
    PackData pack;
    MMallocIO io;
    pack.WriteRecordHeader(&io, 'Numb', kNumberRecord, count);
    for (int16 i = 0; i < count; i++) pack.WriteInt32(&io, 7, -1);
    pack.WriteInt32(&io, 42, 'Next');
    io.Seek(0, SEEK_SET);
    record_header header;
    ASSERT_EQ(pack.ReadRecordHeader(&io, &header), 0);
    int32 status = pack.SkipData(&io, &header);
    if (count < 0) {
      EXPECT_LT(status, 0);
      continue;
    }
    ASSERT_EQ(status, 0) << count;
    ASSERT_EQ(pack.ReadRecordHeader(&io, &header), 0) << count;
    EXPECT_EQ(header.tag, (int32)'Next') << count;
  }
  // An unknown record type cannot be skipped.
  PackData pack;
  record_header bad = {'Bad ', 0, 9};
  MMallocIO io;
  EXPECT_LT(pack.SkipData(&io, &bad), 0);

  // A binary record whose packed size is -1 runs to the end of the stream.
  pack.WriteRecordHeader(&io, 'FiMF', kBinaryRecord, 0);
  const char toEnd[20] = {-1, -1, -1, -1, -1, -1, -1, -1};
  io.Write(toEnd, sizeof(toEnd));
  pack.WriteInt32(&io, 42, 'Next');
  io.Seek(0, SEEK_SET);
  record_header header;
  ASSERT_EQ(pack.ReadRecordHeader(&io, &header), 0);
  EXPECT_EQ(pack.SkipData(&io, &header), 0);
  EXPECT_EQ(io.Position(), (off_t)io.Size());

  // Any other negative packed size is refused rather than stepped back
  // over, which would read the same records again without end.
  MMallocIO back;
  pack.WriteRecordHeader(&back, 'FiMF', kBinaryRecord, 0);
  const char minus27[20] = {-1, -1, -1, -1, -1, -1, -1, -27};
  back.Write(minus27, sizeof(minus27));
  back.Seek(0, SEEK_SET);
  ASSERT_EQ(pack.ReadRecordHeader(&back, &header), 0);
  EXPECT_LT(pack.SkipData(&back, &header), 0);
}

TEST(MemoryStream, GrowsByBlocksAndRefusesSeeksOutside) {
  MMallocIO io;
  EXPECT_EQ(io.Size(), 0u);
  char data[5000];
  memset(data, 'a', sizeof(data));
  EXPECT_EQ(io.WriteAt(10, data, sizeof(data)), (ssize_t)sizeof(data));
  EXPECT_EQ(io.Size(), 5010u);
  EXPECT_EQ(io.Position(), 5010);
  EXPECT_EQ(io.Buffer()[0], 0);  // the gap reads as zeros
  EXPECT_EQ(io.Seek(5011, SEEK_SET), B_ERROR);
  EXPECT_EQ(io.Position(), 5010);
  EXPECT_EQ(io.Seek(10, SEEK_END), 0);
  EXPECT_EQ(io.Position(), 5000);
  EXPECT_EQ(io.Seek(-1, SEEK_SET), B_ERROR);
  char back[8];
  EXPECT_EQ(io.ReadAt(5008, back, sizeof(back)), 2);
  EXPECT_EQ(io.ReadAt(5010, back, sizeof(back)), 0);
  EXPECT_EQ(io.ReadAt(5011, back, sizeof(back)), 0);
  EXPECT_EQ(io.ReadAt(-1, back, sizeof(back)), B_BAD_VALUE);
  // Writing past 4 GiB is refused, not wrapped.
  EXPECT_EQ(io.WriteAt((off_t)UINT32_MAX, data, 2), B_NO_MEMORY);
  EXPECT_EQ(io.Size(), 5010u);

  // A caller's buffer is used in place and never grown.
  char mine[4] = {1, 2, 3, 4};
  MMallocIO fixed(mine, sizeof(mine));
  EXPECT_EQ(fixed.Size(), 4u);
  EXPECT_EQ(fixed.WriteAt(0, "xy", 2), 2);
  EXPECT_EQ(mine[0], 'x');
  EXPECT_EQ(fixed.WriteAt(2, "zw", 2), 2);  // up to its last byte
  EXPECT_EQ(fixed.WriteAt(3, "xy", 2), B_NO_MEMORY);
  EXPECT_EQ(std::string(mine, 4), "xyzw");

  // Any block size grows the buffer to hold every byte; 0 is ignored.
  for (uint32 block : {0u, 1u, 3u}) {
    MMallocIO small(nullptr, 1);
    small.SetBlockSize(block);
    for (int i = 0; i < 10; i++)
      ASSERT_EQ(small.WriteAt(i, &"0123456789"[i], 1), 1) << "block " << block;
    EXPECT_EQ(std::string(small.Buffer(), small.Size()), "0123456789") << "block " << block;
  }
}

std::string Pattern(size_t size) {
  std::string data(size, 0);
  for (size_t i = 0; i < size; i++) data[i] = (char)((i * 7 + i / 251) & 0xff);
  return data;
}

// Sizes around the 16 KiB input chunks and 8 KiB output buffer.
const size_t kSizes[] = {0, 1, 8192, 16384, 16385, 100000};

// The reading-ahead stream against the file itself: every step's bytes
// and position equal those of plain reads and seeks, across and inside
// its 4 KiB blocks, and the file is handed back where the stream stands.
TEST(ReadAheadStream, ReadsAndSeeksLikeTheFileAndHandsItBackInPlace) {
  testsupport::TempDir dir;
  const std::string data = Pattern(20000);
  testsupport::writeFile(dir.file("data"), data);
  struct Step {
    const char* what;
    char op;  // 'r' read `value` bytes, 's' seek to `value`, 'c' seek by `value`
    int64 value;
  };
  const Step steps[] = {
      {"a record header", 'r', 7},
      {"a name", 'r', 100},
      {"across a block", 'r', 4000},
      {"back inside the block", 'c', -50},
      {"a header again", 'r', 7},
      {"a large direct read", 'r', 9000},
      {"back into what it read", 'c', -100},
      {"a read there", 'r', 50},
      {"back before the block", 's', 3},
      {"a small read", 'r', 10},
      {"forward past the buffer", 'c', 6000},
      {"the rest and beyond", 'r', 20000},
      {"at the end", 'r', 5},
  };
  BFile plainFile(dir.file("data").c_str(), B_READ_ONLY);
  BFile aheadFile(dir.file("data").c_str(), B_READ_ONLY);
  ASSERT_EQ(plainFile.InitCheck(), B_OK);
  ASSERT_EQ(aheadFile.InitCheck(), B_OK);
  off_t last = 0;
  {
    FileIO plain(&plainFile);
    ReadAheadIO ahead(&aheadFile);
    std::string want(20000, 0), got(20000, 0);
    for (const Step& step : steps) {
      SCOPED_TRACE(step.what);
      if (step.op == 'r') {
        ssize_t n = plain.Read(&want[0], (size_t)step.value);
        ASSERT_EQ(ahead.Read(&got[0], (size_t)step.value), n);
        EXPECT_EQ(got.substr(0, (size_t)n), want.substr(0, (size_t)n));
      } else {
        uint32 mode = step.op == 's' ? SEEK_SET : SEEK_CUR;
        EXPECT_EQ(ahead.Seek(step.value, mode), plain.Seek(step.value, mode));
      }
      EXPECT_EQ(ahead.Position(), plain.Position());
    }
    EXPECT_EQ(ahead.Seek(100, SEEK_SET), 100);
    EXPECT_EQ(ahead.Read(&got[0], 1), 1);
    EXPECT_EQ(got[0], data[100]);
    EXPECT_EQ(ahead.Seek(INT64_MAX, SEEK_CUR), B_BAD_VALUE);
    EXPECT_EQ(ahead.Write("x", 1), B_NOT_ALLOWED);
    last = ahead.Position();
  }
  EXPECT_EQ(aheadFile.Position(), last);
}

TEST(BinaryRecords, PythonDecodesWhatTheZlibCodecWrites) {
  testsupport::TempDir dir;
  std::string sizes;
  for (size_t size : kSizes) {
    std::string data = Pattern(size);
    std::string name = std::to_string(size);
    PackData pack;
    ZlCodec zlib;
    pack.SetCurrentCodec(&zlib);
    MMallocIO in((char*)data.data(), (uint32)data.size());
    BFile file(dir.file("rec" + name).c_str(), B_READ_WRITE | B_CREATE_FILE | B_ERASE_FILE);
    FileIO out(&file);
    int64 outLimit = -1, inLimit = -1;
    int32 flags = 0;
    ASSERT_EQ(pack.WriteBin(&out, &in, &outLimit, &inLimit, &flags, nullptr, 'FiMF'), 0) << size;
    EXPECT_EQ(inLimit, (int64)size);
    pack.WriteEndHeader(&out);
    testsupport::writeFile(dir.file("expect" + name), data);
    sizes += name + ",";
  }
  // Python: one binary record, codec 2, zlib data equal to the input,
  // then the end record and nothing more.
  EXPECT_TRUE(
      python("for size in [" + sizes +
             "]:\n"
             "  d = open('" +
             dir.file("rec") +
             "%d' % size, 'rb').read()\n"
             "  tag, count, t = struct.unpack('>ihB', d[:7])\n"
             "  p, u, c = struct.unpack('>qqi', d[7:27])\n"
             "  assert tag == struct.unpack('>i', b'FiMF')[0] and t == 3 and count == 0, size\n"
             "  assert c == 2 and 27 + p + 7 == len(d) and d[-7:] == bytes(7), size\n"
             "  z = zlib.decompress(d[27:27 + p])\n"
             "  assert u == len(z) and z == open('" +
             dir.file("expect") + "%d' % size, 'rb').read(), size\n"));
}

TEST(BinaryRecords, ReadsWhatPythonWritesAtEveryChunkBoundary) {
  testsupport::TempDir dir;
  std::vector<std::pair<std::string, std::string>> records;
  for (size_t size : kSizes) {
    std::string name = std::to_string(size);
    testsupport::writeFile(dir.file("data" + name), Pattern(size));
    records.push_back({dir.file("rec" + name), "R.binary('FiMF', open('" + dir.file("data" + name) +
                                                   "','rb').read()) + R.int32('Next', 9)"});
  }
  ASSERT_TRUE(writeRecords(records));
  for (size_t size : kSizes) {
    PackData pack;
    ZlCodec zlib;
    pack.SetCurrentCodec(&zlib);
    BFile file(dir.file("rec" + std::to_string(size)).c_str(), B_READ_ONLY);
    FileIO in(&file);
    record_header header;
    ASSERT_EQ(pack.ReadRecordHeader(&in, &header), 0) << size;
    EXPECT_EQ(header.type, kBinaryRecord);
    MMallocIO out;
    ASSERT_EQ(pack.ReadBin(&out, &in, 0, nullptr), 0) << size;
    EXPECT_EQ(Bytes(out), Pattern(size)) << size;
    ASSERT_EQ(pack.ReadRecordHeader(&in, &header), 0) << size;
    EXPECT_EQ(header.tag, (int32)'Next');
  }
}

// Reads the first record of a file through the zlib codec, whose errors
// are shown as alerts unless `quiet`.
int32 ReadRecord(const std::string& path, MMallocIO* out, int64 maxUnpacked = -1,
                 bool quiet = false) {
  PackData pack;
  ZlCodec zlib;
  if (!quiet) zlib.SetErrorHook(doError);
  pack.SetCurrentCodec(&zlib);
  BFile file(path.c_str(), B_READ_ONLY);
  FileIO in(&file);
  record_header header;
  if (pack.ReadRecordHeader(&in, &header) < 0) return 2;
  return pack.ReadBin(out, &in, 0, nullptr, maxUnpacked);
}

TEST(BinaryRecords, BadDataFailsWithOneMessageAndBombsStopAtTheDeclaredLength) {
  testsupport::TempDir dir;
  struct Case {
    const char* what;
    const char* record;
    bool fails;
    std::vector<std::string> messages;
  };
  const Case cases[] = {
      {"packed length -1 runs to the end", "R.binary('FiMF', b'abc' * 999, packed=-1)", false, {}},
      {"corrupt zlib",
       "(lambda b: b[:40] + bytes([b[40] ^ 0xff]) + b[41:])(R.binary('FiMF', bytes(range(256)) * "
       "64))",
       true,
       {"Compression data error."}},
      {"cut zlib stream",
       "(lambda b: b[:7] + struct.pack('>qqi', len(b) - 37, 16384, 2) + b[27:-10])"
       "(R.binary('FiMF', bytes(range(256)) * 64, level=0))",
       true,
       {"Compression buffer error"}},
      {"more data than declared", "R.binary('FiMF', bytes(1 << 20), unpacked=1000)", true, {}},
      // Lengths no writer gives are refused before any decoding, in silence.
      {"a packed length below -1",
       "(lambda b: b[:7] + struct.pack('>q', -2) + b[15:])(R.binary('FiMF', b'abc'))",
       true,
       {}},
      {"a negative unpacked length", "R.binary('FiMF', b'', unpacked=-1)", true, {}},
      // 16385 packed bytes: the last chunk holds the stream's last byte alone.
      {"a last chunk of one byte",
       "R.binary('FiMF', (bytes(range(256)) * 64)[:16374], level=0)",
       false,
       {}},
  };
  std::vector<std::pair<std::string, std::string>> records;
  for (const Case& c : cases) records.push_back({dir.file(c.what), c.record});
  records.push_back({dir.file("capped"), "R.binary('FiMF', bytes(5000))"});
  ASSERT_TRUE(writeRecords(records));
  for (const Case& c : cases) {
    AlertRecorder alerts;
    MMallocIO out;
    int32 status = ReadRecord(dir.file(c.what), &out);
    EXPECT_EQ(status < 0, c.fails) << c.what << " " << status;
    EXPECT_EQ(alerts.texts(), c.messages) << c.what;
  }
  // Without an error hook a codec fails as well, in silence.
  {
    AlertRecorder alerts;
    MMallocIO out;
    EXPECT_EQ(ReadRecord(dir.file("corrupt zlib"), &out, -1, true), B_ERROR);
    EXPECT_TRUE(alerts.texts().empty());
  }
  // A codec used in a direction it was not begun for refuses, in silence.
  {
    AlertRecorder alerts;
    ZlCodec zlib;
    zlib.SetErrorHook(doError);
    uint8 data[3] = {1, 2, 3};
    int32 length = 3;
    MMallocIO out;
    EXPECT_EQ(zlib.DecodeBytes(&out, &length, data, true), B_ERROR);
    ASSERT_EQ(zlib.BeginDecode(), 0);
    EXPECT_EQ(zlib.EncodeBytes(&out, &length, data, true), B_ERROR);
    EXPECT_EQ(out.Size(), 0u);
    EXPECT_TRUE(alerts.texts().empty()) << alerts.last();
  }
  // The bomb wrote nothing past its declared length.
  MMallocIO out;
  ReadRecord(dir.file("more data than declared"), &out);
  EXPECT_LE(out.Size(), 1000u);
  // A caller's cap refuses a record before decoding it; a cap of 0 allows
  // no byte at all.
  for (int64 cap : {4999, 0}) {
    MMallocIO capped;
    EXPECT_EQ(ReadRecord(dir.file("capped"), &capped, cap), B_BAD_VALUE) << cap;
    EXPECT_EQ(capped.Size(), 0u) << cap;
  }
  MMallocIO whole;
  EXPECT_EQ(ReadRecord(dir.file("capped"), &whole, 5000), 0);
  EXPECT_EQ(whole.Size(), 5000u);
}

TEST(BinaryRecords, AForeignCodecDecodesNothingAndTheStreamGoesOn) {
  testsupport::TempDir dir;
  std::string path = dir.file("r");
  ASSERT_TRUE(python("open('" + path +
                     "','wb').write(R.header('FiMF', 3) + "
                     "struct.pack('>qqi', 3, 3, 7) + b'abc' + R.int32('Next', 1))\n"));
  PackData pack;
  PCodec* const passThrough = pack.CurrentCodec();
  ASSERT_NE(passThrough, nullptr);
  ZlCodec zlib;
  pack.SetCurrentCodec(&zlib);
  EXPECT_EQ(pack.CurrentCodec(), &zlib);
  BFile file(path.c_str(), B_READ_ONLY);
  FileIO in(&file);
  record_header header;
  pack.ReadRecordHeader(&in, &header);
  MMallocIO out;
  EXPECT_EQ(pack.ReadBin(&out, &in, 0, nullptr), 0);
  EXPECT_EQ(out.Size(), 0u);
  ASSERT_EQ(pack.ReadRecordHeader(&in, &header), 0);
  EXPECT_EQ(header.tag, (int32)'Next');
  pack.SetCurrentCodec(nullptr);
  EXPECT_EQ(pack.CurrentCodec(), passThrough);

  // One whose packed length is -1 is passed over to the end of the input.
  ASSERT_TRUE(python("open('" + path +
                     "','wb').write(R.header('FiMF', 3) + "
                     "struct.pack('>qqi', -1, 3, 7) + b'abc' + R.int32('Next', 1))\n"));
  BFile toEnd(path.c_str(), B_READ_ONLY);
  FileIO rest(&toEnd);
  pack.SetCurrentCodec(&zlib);
  ASSERT_EQ(pack.ReadRecordHeader(&rest, &header), 0);
  EXPECT_EQ(pack.ReadBin(&out, &rest, 0, nullptr), 0);
  EXPECT_EQ(out.Size(), 0u);
  off_t size = 0;
  toEnd.GetSize(&size);
  EXPECT_EQ(rest.Position(), size);
}

TEST(BinaryRecords, AnOutputLimitCutsTheDataIntoRecordsThatContinue) {
  // Data that does not compress, so that the output passes the limit.
  std::string data(200000, 0);
  uint32 seed = 1;
  for (char& c : data) {
    seed = seed * 1103515245 + 12345;
    c = (char)(seed >> 23);
  }
  PackData pack;
  ZlCodec zlib;
  pack.SetCurrentCodec(&zlib);
  MMallocIO in((char*)data.data(), (uint32)data.size());
  MMallocIO out;
  int32 flags = 0;
  int records = 0;
  for (;;) {
    int64 outLimit = 4096, inLimit = -1;
    int32 recordFlags = flags;
    ASSERT_EQ(pack.WriteBin(&out, &in, &outLimit, &inLimit, &recordFlags, nullptr, 'FiMF'), 0);
    records++;
    // The record stops at the first block that reaches the limit.
    EXPECT_LT(outLimit, (int64)data.size() / 4) << "record " << records;
    if (!(recordFlags & kBinaryCut)) break;
    flags = kBinaryContinued;
  }
  EXPECT_GT(records, 1);
  out.Seek(0, SEEK_SET);
  MMallocIO back;
  for (int i = 0; i < records; i++) {
    record_header header;
    ASSERT_EQ(pack.ReadRecordHeader(&out, &header), 0);
    ASSERT_EQ(pack.ReadBin(&back, &out, header.count, nullptr), 0) << i;
  }
  EXPECT_EQ(Bytes(back), data);
}

}  // namespace
