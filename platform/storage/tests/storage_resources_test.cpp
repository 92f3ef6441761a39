// Resources listed by index, as a resource editor walks them, and resource
// files: resources added, replaced and removed are written back by Sync as
// the table another reader parses; executables stay read-only, and a cut or
// lying table is refused, as is one whose records would not fit in memory;
// version information is read from its resources.
#include <AppFileInfo.h>
#include <File.h>
#include <Node.h>
#include <Resources.h>

#include <child_process.h>
#include <peer.h>
#include <sanitizers.h>
#include <tempdir.h>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <string.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string.h>

#include <string>

namespace {

void put32(std::string* out, uint32 value) {
  for (int i = 0; i < 4; i++) out->push_back((char)(value >> (8 * i)));
}

// A stored version record: five little-endian numbers, then the two texts
// in fields of 64 and 256 bytes.
std::string VersionRecord(uint32 first, const std::string& shortInfo, const std::string& longInfo) {
  std::string out;
  for (uint32 i = 0; i < 5; i++) put32(&out, first + i);
  out += shortInfo;
  out.resize(20 + 64, '\0');
  out += longInfo;
  out.resize(kVersionInfoSize, '\0');
  return out;
}

// A section: "RSRC", the count, then each item.
std::string Section() {
  std::string out = "RSRC";
  put32(&out, 2);
  put32(&out, 'ICON');
  put32(&out, 101);
  put32(&out, 4);
  put32(&out, 3);
  out += "logo";
  out += "abc";
  put32(&out, 'CSTR');
  put32(&out, (uint32)-7);
  put32(&out, 0);
  put32(&out, 1);
  out += "z";
  return out;
}

TEST(Resources, EveryResourceIsListedByIndexAndNothingPastTheEnd) {
  std::string section = Section();
  BResources resources;
  ASSERT_EQ(resources.SetToSection(section.data(), section.size()), B_OK);
  ASSERT_EQ(resources.CountResources(), 2);
  struct Case {
    int32 index;
    type_code type;
    int32 id;
    const char* name;
    size_t size;
  } cases[] = {{0, 'ICON', 101, "logo", 3}, {1, 'CSTR', -7, "", 1}};
  for (const Case& c : cases) {
    type_code type = 0;
    int32 id = 0;
    const char* name = nullptr;
    size_t size = 0;
    ASSERT_TRUE(resources.GetResourceInfo(c.index, &type, &id, &name, &size)) << c.index;
    EXPECT_EQ(type, c.type);
    EXPECT_EQ(id, c.id);
    EXPECT_STREQ(name, c.name);
    EXPECT_EQ(size, c.size);
  }
  EXPECT_TRUE(resources.GetResourceInfo(1, nullptr, nullptr, nullptr, nullptr));
  EXPECT_FALSE(resources.GetResourceInfo(2, nullptr, nullptr, nullptr, nullptr));
  EXPECT_FALSE(resources.GetResourceInfo(-1, nullptr, nullptr, nullptr, nullptr));
}

// Counts at the bounds of what a table's records take in memory. Each row
// is a section of real items claiming `count`; the section holds `items`
// records of 16 bytes (all empty), so a refusal comes from the count alone.
TEST(Resources, ATableListingMoreRecordsThanFitInMemoryIsRefused) {
  struct Row {
    const char* what;
    uint32 count;
    uint32 items;
    status_t expected;
  } rows[] = {
      {"the most records a table may list", kMaxResources, kMaxResources, B_OK},
      {"one record past them", kMaxResources + 1, kMaxResources + 1, B_BAD_VALUE},
      {"a count whose records wrap 32 bits to 64 bytes", 0x04000001u, kMaxResources + 1,
       B_BAD_VALUE},
      {"a count that is negative as a signed number", 0x80000000u, kMaxResources + 1, B_BAD_VALUE},
      {"a count larger than the section", 3, 2, B_BAD_VALUE},
  };
  for (const Row& row : rows) {
    std::string section = "RSRC";
    put32(&section, row.count);
    section.resize(8 + 16 * (size_t)row.items, '\0');
    BResources resources;
    EXPECT_EQ(resources.SetToSection(section.data(), section.size()), row.expected) << row.what;
    EXPECT_EQ(resources.CountResources(), row.expected == B_OK ? (int32)row.count : 0) << row.what;
  }
}

// An executable whose section headers claim `count` entries of `entrySize`
// bytes, right after its header, in a sparse file long enough to hold them.
std::string SparseExecutable(const testsupport::TempDir& temp, uint16 count, uint16 entrySize) {
  std::string header(64, '\0');
  memcpy(&header[0],
         "\x7f"
         "ELF",
         4);
  header[4] = 2;      // 64-bit
  header[5] = 1;      // little-endian
  header[0x28] = 64;  // the section headers start after this header
  header[0x3A] = (char)(entrySize & 0xff);
  header[0x3B] = (char)(entrySize >> 8);
  header[0x3C] = (char)(count & 0xff);
  header[0x3D] = (char)(count >> 8);
  const std::string path =
      temp.file("program-" + std::to_string(count) + "x" + std::to_string(entrySize));
  const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  const bool made = fd >= 0 && write(fd, header.data(), header.size()) == (ssize_t)header.size() &&
                    ftruncate(fd, 64 + (off_t)count * entrySize + 4096) == 0;
  if (fd >= 0) close(fd);
  return made ? path : std::string();
}

// The section headers are read whole: a count that claims more than a
// section may hold is refused before the block is made. Each row runs in a
// child whose address space is bounded (but under a sanitizer, whose shadow
// memory needs the room), so that a reader that allocates ends the child
// rather than taking gigabytes.
TEST(Resources, AnExecutableWhoseSectionHeadersWouldNotFitIsRefusedBeforeTheyAreRead) {
  testsupport::TempDir temp;
  struct Row {
    const char* what;
    uint16 count;
    uint16 entrySize;
    status_t expected;
  } rows[] = {
      {"the most headers of the standard size", 65535, 64, B_ENTRY_NOT_FOUND},
      {"headers a byte past the standard size", 65535, 65, B_BAD_VALUE},
      {"the largest headers, four gigabytes", 65535, 65535, B_BAD_VALUE},
  };
  for (const Row& row : rows) {
    const std::string path = SparseExecutable(temp, row.count, row.entrySize);
    ASSERT_FALSE(path.empty()) << row.what;
    // noexcept: a reader that throws ends the child, as it would a program.
    const int status = runInChild([&]() noexcept {
      if (!testsupport::kSanitized) {
        struct rlimit room = {(rlim_t)1 << 30, (rlim_t)1 << 30};
        struct rlimit now;
        if (getrlimit(RLIMIT_AS, &now) == 0 && now.rlim_cur != RLIM_INFINITY &&
            now.rlim_cur < room.rlim_cur)
          room = now;
        setrlimit(RLIMIT_AS, &room);
      }
      BFile file(path.c_str(), B_READ_ONLY);
      BResources resources;
      _exit(resources.SetTo(&file) == row.expected && resources.CountResources() == 0 ? 0 : 1);
    });
    EXPECT_EQ(status, 0) << row.what << " (a status above 128 is the signal that ended it)";
  }
}

std::string text(const BResources& resources, type_code type, int32 id) {
  size_t size = 0;
  const void* data = resources.LoadResource(type, id, &size);
  return data != nullptr ? std::string(static_cast<const char*>(data), size) : "<none>";
}

// A table written is read again: no resource is added to a full table,
// though one may still be replaced.
TEST(ResourceFile, NoResourceIsAddedPastWhatATableMayList) {
  testsupport::TempDir temp;
  const std::string path = temp.file("full.table");
  std::string table = "RSRC";
  put32(&table, kMaxResources);
  for (uint32 id = 0; id < kMaxResources; id++) {
    put32(&table, 'Item');
    put32(&table, id);
    put32(&table, 0);
    put32(&table, 0);
  }
  {
    BFile file(path.c_str(), B_READ_WRITE | B_CREATE_FILE);
    ASSERT_EQ(file.Write(table.data(), table.size()), (ssize_t)table.size());
  }
  BFile file(path.c_str(), B_READ_WRITE);
  BResources resources(&file);
  ASSERT_EQ(resources.InitCheck(), B_OK);
  EXPECT_EQ(resources.AddResource('Item', (int32)kMaxResources, "new", 3), B_NO_MEMORY);
  EXPECT_EQ(resources.AddResource('Item', 7, "kept", 4), B_OK) << "a replacement still is";
  ASSERT_EQ(resources.Sync(), B_OK);
  BResources reread(&file);
  EXPECT_EQ(reread.CountResources(), (int32)kMaxResources);
  EXPECT_EQ(text(reread, 'Item', 7), "kept");
}

// Nor is a resource added or replaced when the table would outgrow the
// section limit: the file written would be refused when read again.
TEST(ResourceFile, NoResourceMakesTheTableLargerThanItsReaderTakes) {
  testsupport::TempDir temp;
  const std::string path = temp.file("large.table");
  BFile file(path.c_str(), B_READ_WRITE | B_CREATE_FILE);
  BResources resources(&file);
  // The table's head, then 16 bytes a resource beside its name and data.
  const std::string large(kMaxResourceSection - 8 - 16 - 16 - 4, 'x');
  ASSERT_EQ(resources.AddResource('Larg', 1, large.data(), large.size()), B_OK);
  struct Row {
    const char* what;
    int32 id;
    const char* data;
    const char* name;
    status_t expected;
  } rows[] = {
      {"a resource filling the table to the limit", 2, "abcd", nullptr, B_OK},
      {"one more, empty", 3, "", nullptr, B_NO_MEMORY},
      {"a replacement one byte longer", 2, "abcde", nullptr, B_NO_MEMORY},
      {"a replacement given a name", 2, "abcd", "n", B_NO_MEMORY},
      {"a replacement as long", 2, "dcba", nullptr, B_OK},
  };
  for (const Row& row : rows)
    EXPECT_EQ(resources.AddResource('Smal', row.id, row.data, strlen(row.data), row.name),
              row.expected)
        << row.what;
  ASSERT_EQ(resources.Sync(), B_OK);
  BResources reread(&file);
  ASSERT_EQ(reread.InitCheck(), B_OK);
  EXPECT_EQ(reread.CountResources(), 2);
  EXPECT_EQ(text(reread, 'Smal', 2), "dcba");
}

TEST(ResourceFile, ChangesAreWrittenBackAsTheTableAndReadAgain) {
  testsupport::TempDir temp;
  const std::string path = temp.file("record.db");
  {
    BFile file(path.c_str(), B_READ_WRITE | B_CREATE_FILE);
    BResources resources;
    ASSERT_EQ(resources.SetTo(&file), B_OK) << "an empty file holds no resources";
    EXPECT_EQ(resources.CountResources(), 0);
    ASSERT_EQ(resources.AddResource('Sett', 0, "first", 5, "settings"), B_OK);
    ASSERT_EQ(resources.AddResource('Upgr', 1, "offers", 6), B_OK);
    ASSERT_EQ(resources.AddResource('Sett', 0, "second!", 7, "settings"), B_OK);
    ASSERT_EQ(resources.AddResource('Gone', 2, "x", 1), B_OK);
    ASSERT_EQ(resources.AddResource('Empt', 3, "", 0), B_OK);
    ASSERT_EQ(resources.RemoveResource('Gone', 2), B_OK);
    EXPECT_EQ(resources.RemoveResource('Gone', 2), B_BAD_VALUE);
    // The destructor writes the table.
  }
  // Another reader: Python parses the table the file now is.
  REQUIRE_TOOL("python3", "python3");
  const std::string script =
      "import struct,sys\n"
      "d=open(sys.argv[1],'rb').read()\n"
      "assert d[:4]==b'RSRC'\n"
      "n,=struct.unpack_from('<I',d,4);at=8\n"
      "for i in range(n):\n"
      "  t,r,nl,dl=struct.unpack_from('<IiII',d,at);at+=16\n"
      "  "
      "print(t.to_bytes(4,'big').decode(),r,d[at:at+nl].decode(),d[at+nl:at+nl+dl].decode());at+="
      "nl+dl\n"
      "assert at==len(d)\n";
  EXPECT_EQ(
      testsupport::runOutput(testsupport::python3() + " -c " + testsupport::shellQuote(script) +
                             " " + testsupport::shellQuote(path)),
      "Sett 0 settings second!\nUpgr 1  offers\nEmpt 3  \n");
  BFile file(path.c_str(), B_READ_WRITE);
  BResources resources(&file);
  ASSERT_EQ(resources.InitCheck(), B_OK);
  EXPECT_EQ(text(resources, 'Sett', 0), "second!");
  EXPECT_EQ(text(resources, 'Upgr', 1), "offers");
  EXPECT_EQ(text(resources, 'Empt', 3), "") << "an empty resource is there";
  EXPECT_EQ(text(resources, 'Gone', 2), "<none>");
  type_code type = 0;
  int32 id = -1;
  ASSERT_TRUE(resources.GetResourceInfo(1, &type, &id, nullptr, nullptr));
  EXPECT_EQ(type, (type_code)'Upgr');
  EXPECT_FALSE(resources.GetResourceInfo(3, &type, &id, nullptr, nullptr));
  // Shrinking the table cuts the file.
  ASSERT_EQ(resources.RemoveResource('Sett', 0), B_OK);
  ASSERT_EQ(resources.Sync(), B_OK);
  off_t size = 0;
  ASSERT_EQ(file.GetSize(&size), B_OK);
  EXPECT_EQ(size, 8 + 16 + 6 + 16);
}

TEST(ResourceFile, ExecutablesAndBrokenFilesAreNotWritten) {
  testsupport::TempDir temp;
  BFile program("/proc/self/exe", B_READ_ONLY);
  BResources fromProgram;
  fromProgram.SetTo(&program);
  EXPECT_EQ(fromProgram.AddResource('Sett', 0, "x", 1),
            fromProgram.InitCheck() == B_OK ? B_NOT_ALLOWED : fromProgram.InitCheck());
  struct Case {
    const char* name;
    std::string bytes;
  } cases[] = {
      {"cut table", std::string("RSRC\x01\0\0\0\x01\0\0\0", 12)},
      {"lying count", std::string("RSRC\xff\xff\xff\x0f", 8)},
      {"not a table", "plain text that is no table"},
  };
  for (const Case& c : cases) {
    const std::string path = temp.file(c.name);
    ASSERT_TRUE(testsupport::writeFile(path, c.bytes));
    BFile file(path.c_str(), B_READ_WRITE);
    BResources resources;
    EXPECT_EQ(resources.SetTo(&file), B_BAD_VALUE) << c.name;
    EXPECT_EQ(resources.AddResource('Sett', 0, "x", 1), B_BAD_VALUE) << c.name;
    EXPECT_EQ(resources.Sync(), B_BAD_VALUE) << c.name;
  }
  // A program's table is its ".rsrc" section; the sections before it (the
  // empty first one among them) are passed over by name, and a program
  // without one holds no table.
  REQUIRE_TOOL("objcopy", "binutils");
  const std::string executable = temp.file("executable"), table = temp.file("table");
  ASSERT_TRUE(testsupport::writeFile(table, Section()));
  ASSERT_EQ(testsupport::run("cp /bin/true " + testsupport::shellQuote(executable)), 0);
  BFile plain(executable.c_str(), B_READ_ONLY);
  EXPECT_EQ(BResources().SetTo(&plain), B_ENTRY_NOT_FOUND);
  ASSERT_EQ(testsupport::run("objcopy --add-section .rsrc=" + testsupport::shellQuote(table) + " " +
                             testsupport::shellQuote(executable)),
            0);
  BFile withTable(executable.c_str(), B_READ_ONLY);
  BResources programResources;
  ASSERT_EQ(programResources.SetTo(&withTable), B_OK);
  EXPECT_TRUE(programResources.HasResource('ICON', 101));
  EXPECT_EQ(programResources.AddResource('Sett', 0, "x", 1), B_NOT_ALLOWED);
  // Clobbering makes any file an empty resource file.
  const std::string path = temp.file("not a table");
  BFile file(path.c_str(), B_READ_WRITE);
  BResources resources;
  ASSERT_EQ(resources.SetTo(&file, true), B_OK);
  ASSERT_EQ(resources.Sync(), B_OK);
  off_t size = 0;
  ASSERT_EQ(file.GetSize(&size), B_OK);
  EXPECT_EQ(size, 8);
}

// The start of an ELF64 file whose section header table of `count` headers
// of `entrySize` bytes starts right after it.
std::string ElfHead(uint16 entrySize, uint16 count) {
  std::string head(64, '\0');
  memcpy(&head[0],
         "\x7f"
         "ELF\x02\x01",
         6);
  head[0x28] = 64;
  head[0x3A] = (char)(entrySize & 0xff);
  head[0x3B] = (char)(entrySize >> 8);
  head[0x3C] = (char)(count & 0xff);
  head[0x3D] = (char)(count >> 8);
  return head;
}

TEST(ResourceFile, ACountIsBoundByWhatItsRecordsTakeInMemory) {
  testsupport::TempDir temp;
  auto table = [](uint32 count) {
    std::string head = "RSRC";
    put32(&head, count);
    return head;
  };
  const struct {
    const char* name;
    std::string head;
    off_t size;
    status_t result;
  } cases[] = {
      {"a table of the most resources", table(kMaxResources), 8 + off_t(kMaxResources) * 16, B_OK},
      {"a table of one more", table(kMaxResources + 1), 8 + off_t(kMaxResources + 1) * 16,
       B_BAD_VALUE},
      {"a count whose table size wraps 32 bits to 16 bytes", table(0x10000001), 8 + 16,
       B_BAD_VALUE},
      {"a count that is negative as an int", table(0xFFFFFFFF), 8 + 16, B_BAD_VALUE},
      {"section headers of twice their size", ElfHead(128, 4), 64 + 4 * 128, B_BAD_VALUE},
      {"section headers of 4 GiB in a sparse file", ElfHead(0xFFFF, 0xFFFF),
       64 + off_t(0xFFFF) * 0xFFFF, B_BAD_VALUE},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = temp.file(c.name);
    ASSERT_TRUE(testsupport::writeSparse(path, c.head, c.size));
    BFile file(path.c_str(), B_READ_WRITE);
    BResources resources;
    EXPECT_EQ(resources.SetTo(&file), c.result);
    if (c.result != B_OK) {
      EXPECT_FALSE(resources.HasResource(0, 0)) << "a refused table leaves no resources";
      continue;
    }
    EXPECT_TRUE(resources.HasResource(0, 0));
    EXPECT_EQ(resources.AddResource('Sett', 1, "x", 1), B_NO_MEMORY)
        << "a full table takes no new resource";
  }
}

// The application's and the system's version are two resources of one
// type, read each from its own; texts that fill their fields keep every
// character but the last byte, which always ends them.
TEST(ResourceFile, VersionInfoOfEachKindReadsItsOwnResource) {
  testsupport::TempDir temp;
  const std::string path = temp.file("program");
  const std::string fullShort(70, 's');
  const std::string fullLong(300, 'l');
  {
    BFile file(path.c_str(), B_READ_WRITE | B_CREATE_FILE);
    BResources resources(&file);
    const std::string app = VersionRecord(1, fullShort, fullLong);
    const std::string system = VersionRecord(10, "sys", "system long");
    ASSERT_EQ(resources.AddResource(kAppVersionType, 1, app.data(), app.size()), B_OK);
    ASSERT_EQ(resources.AddResource(kAppVersionType, 2, system.data(), system.size()), B_OK);
  }
  BFile file(path.c_str(), B_READ_ONLY);
  BAppFileInfo info(&file);
  ASSERT_EQ(info.InitCheck(), B_OK);
  struct Case {
    version_kind kind;
    uint32 first;
    std::string shortInfo, longInfo;
  } cases[] = {{B_APP_VERSION_KIND, 1, fullShort.substr(0, 63), fullLong.substr(0, 255)},
               {B_SYSTEM_VERSION_KIND, 10, "sys", "system long"}};
  for (const Case& c : cases) {
    version_info read;
    ASSERT_EQ(info.GetVersionInfo(&read, c.kind), B_OK) << c.kind;
    EXPECT_EQ(read.major, c.first);
    EXPECT_EQ(read.internal, c.first + 4);
    EXPECT_EQ(read.short_info, c.shortInfo);
    EXPECT_EQ(read.long_info, c.longInfo);
  }
}

// A sync replaces the file whole: past the file-size limit (a full disk) it
// fails and the old table stays; a sync that fits keeps the file's
// attributes, and the file object reads the new table.
TEST(ResourceFile, ASyncThatDoesNotFitLeavesTheOldFileAndOneThatFitsKeepsItsAttributes) {
  testsupport::TempDir temp;
  const std::string path = temp.file("table");
  {
    BFile file(path.c_str(), B_READ_WRITE | B_CREATE_FILE);
    BResources resources(&file);
    ASSERT_EQ(resources.AddResource('Sett', 0, "old", 3), B_OK);
    ASSERT_EQ(resources.Sync(), B_OK);
    BNode node(path.c_str());
    if (node.WriteAttr("note", B_STRING_TYPE, 0, "kept", 5) == B_UNSUPPORTED)
      GTEST_SKIP() << "the file system keeps no user attributes";
  }
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    struct rlimit size = {4096, 4096};
    BFile file(path.c_str(), B_READ_WRITE);
    BResources resources(&file);
    const std::string big(100000, 'x');
    resources.AddResource('Sett', 0, big.data(), big.size());
    _exit(setrlimit(RLIMIT_FSIZE, &size) == 0 && resources.Sync() != B_OK ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << "the sync must fail";
  BFile file(path.c_str(), B_READ_WRITE);
  BResources resources(&file);
  EXPECT_EQ(text(resources, 'Sett', 0), "old");
  ASSERT_EQ(resources.AddResource('Sett', 0, "new", 3), B_OK);
  ASSERT_EQ(resources.Sync(), B_OK);
  BResources reread(&file);
  EXPECT_EQ(text(reread, 'Sett', 0), "new");
  char note[8] = {};
  EXPECT_EQ(BNode(path.c_str()).ReadAttr("note", B_STRING_TYPE, 0, note, sizeof(note)), 5);
  EXPECT_STREQ(note, "kept");
}

}  // namespace
