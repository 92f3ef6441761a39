// The Get Info window: its height for plain entries, links and programs
// with version information (added to a copy of a system program with
// objcopy), attributes made with setfattr, a folder's size and count, and
// hostile entries (a fifo, a dangling link, a 5,000-byte string attribute
// on tmpfs), and the same facts read without a window. PNGs are left
// beside the test program.
#include <Bitmap.h>
#include <CLVListItem.h>
#include <ColumnListView.h>
#include <FileIcons.h>
#include <NodeInfo.h>
#include <PathMap.h>
#include <StringView.h>
#include <TestKit.h>
#include <Window.h>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <string.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <string>
#include <utility>
#include <vector>

#include "GetInfo.h"
#include "Helpers.h"
#include "descriptors.h"
#include "peer.h"
#include "tempdir.h"

namespace {

using testsupport::run;
using testsupport::shellQuote;
using testsupport::writeFile;

using Rows = std::vector<std::pair<std::string, std::string>>;

// Little-endian bytes of a 32-bit value.
std::string LE32(uint32 value) {
  std::string bytes;
  for (int i = 0; i < 4; i++) bytes += (char)(value >> (8 * i));
  return bytes;
}

// "0x..." for setfattr: the kit's mark and big-endian type code, then the
// data; without a type the bare data, as other programs write it.
std::string AttrValue(const char* type, const std::string& data) {
  static const char kHex[] = "0123456789abcdef";
  std::string bytes = type != nullptr ? "\xfe\x01KT" + std::string(type, 4) + data : data;
  std::string hex = "0x";
  for (unsigned char c : bytes) hex += std::string{kHex[c >> 4], kHex[c & 15]};
  return hex;
}

class GetInfoTest : public ::testing::Test {
 protected:
  // A window on `path` with what it shows; the window is closed again.
  struct Shown {
    float height = 0;
    std::string title, size, kind, path, link, version, modified;
    Rows attributes;
    // The ink margins of each row label shown, by its text.
    std::vector<std::pair<std::string, test_kit::InkMargins>> labels;
  };
  Shown Open(const std::string& path, const char* picture = nullptr) {
    GetInfo* window = new GetInfo(BRect(100, 100, 410, 500), path.c_str());
    window->Show();
    EXPECT_TRUE(test_kit::WaitUntilIdle());
    Shown shown;
    EXPECT_TRUE(window->Lock());
    shown.height = window->Frame().Height();
    shown.title = window->Title();
    struct {
      const char* name;
      std::string* text;
    } texts[] = {{"size", &shown.size},       {"kind", &shown.kind},
                 {"path", &shown.path},       {"linkto", &shown.link},
                 {"version", &shown.version}, {"Modified", &shown.modified}};
    for (const auto& each : texts) {
      BStringView* view = dynamic_cast<BStringView*>(window->FindView(each.name));
      *each.text = view != nullptr ? view->Text() : "<none>";
      if (view != nullptr) {
        EXPECT_GE(view->Frame().Height(), 12) << each.name << " has a line's room";
      }
    }
    AttributeView* list = FindList(window);
    EXPECT_NE(list, nullptr);
    // The rows above the attribute table stay in sight.
    BView* table = list;
    while (table != nullptr && table->Parent() != nullptr) table = table->Parent();
    for (const char* name : {"path", "linkto", "version"}) {
      BView* row = window->FindView(name);
      if (row != nullptr && table != nullptr) {
        EXPECT_LE(row->Frame().bottom, table->Frame().top) << name << " is under the table";
      }
    }
    for (int32 i = 0; list != nullptr && i < list->CountItems(); i++) {
      AttVListItem* row = dynamic_cast<AttVListItem*>(list->ItemAt(i));
      shown.attributes.emplace_back(row->attrName, row->attrValue);
    }
    std::vector<BStringView*> labels;
    for (const char* name : {"lblSize", "lblCreated", "lblModified", "lblKind", "lblVersion",
                             "lblPath", "lbllinkto", "lblAttributes"})
      if (BStringView* label = dynamic_cast<BStringView*>(window->FindView(name)))
        labels.push_back(label);
    window->Unlock();
    for (BStringView* label : labels)
      shown.labels.emplace_back(label->Text(), test_kit::InkMarginsOf(window, label));
    if (picture != nullptr) {
      EXPECT_EQ(test_kit::SavePng(window, testsupport::besideProgram(picture).c_str()), B_OK);
    }
    if (window->Lock()) window->Quit();
    return shown;
  }
  static AttributeView* FindList(BWindow* window) {
    std::vector<BView*> views;
    for (int32 i = 0; i < window->CountChildren(); i++) views.push_back(window->ChildAt(i));
    while (!views.empty()) {
      BView* view = views.back();
      views.pop_back();
      if (AttributeView* list = dynamic_cast<AttributeView*>(view)) return list;
      for (int32 i = 0; i < view->CountChildren(); i++) views.push_back(view->ChildAt(i));
    }
    return nullptr;
  }
  void SetAttr(const std::string& path, const char* name, const char* type,
               const std::string& data) {
    ASSERT_EQ(run("setfattr -n user." + std::string(name) + " -v " + AttrValue(type, data) + " " +
                  shellQuote(path)),
              0);
  }
  // A copy of a system program with version information "1.2.3 <text>".
  std::string Program(const std::string& name, const std::string& longInfo) {
    std::string data = LE32(1) + LE32(2) + LE32(3) + LE32(0) + LE32(0);
    data += std::string(64, '\0');
    std::string info = longInfo;
    info.resize(256, '\0');
    data += info;
    std::string section =
        "RSRC" + LE32(1) + LE32('APPV') + LE32(1) + LE32(0) + LE32((uint32)data.size()) + data;
    std::string sectionFile = temp.file(name + ".rsrc");
    EXPECT_TRUE(writeFile(sectionFile, section));
    std::string program = temp.file(name);
    EXPECT_EQ(run("objcopy --add-section .rsrc=" + shellQuote(sectionFile) + " /bin/true " +
                  shellQuote(program)),
              0);
    return program;
  }

  testsupport::TempDir temp;
  platform::ScopedStorageSandbox sandbox{temp.path()};
};

TEST_F(GetInfoTest, HeightGrowsByTheVersionAndLinkRows) {
  REQUIRE_TOOL("objcopy", "binutils");
  std::string plain = temp.file("plain.txt");
  ASSERT_TRUE(writeFile(plain, "hello"));
  std::string app = Program("app", "Tool 1.2.3");
  std::string link = temp.file("link");
  std::string appLink = temp.file("applink");
  ASSERT_EQ(symlink(plain.c_str(), link.c_str()), 0);
  ASSERT_EQ(symlink(app.c_str(), appLink.c_str()), 0);
  struct Case {
    std::string path;
    float height;
    std::string version, link, kind;
  } cases[] = {
      {plain, 380, "<none>", "<none>", ""},
      {app, 400, "Tool 1.2.3", "<none>", ""},
      {link, 400, "<none>", plain, "Symbolic Link"},
      {appLink, 420, "Tool 1.2.3", app, "Symbolic Link"},
  };
  for (const Case& c : cases) {
    Shown shown = Open(c.path, c.height == 420 ? "getinfo_applink.png" : nullptr);
    EXPECT_EQ(shown.height, c.height) << c.path;
    EXPECT_EQ(shown.version, c.version) << c.path;
    EXPECT_EQ(shown.link, c.link) << c.path;
    EXPECT_EQ(shown.path, temp.path() + "/") << c.path;
    if (!c.kind.empty()) {
      EXPECT_EQ(shown.kind, c.kind);
    }
  }
}

TEST_F(GetInfoTest, AttributesShowStringsInt32ValuesAndTypeNames) {
  REQUIRE_TOOL("setfattr", "attr");
  std::string file = temp.file("attributes");
  ASSERT_TRUE(writeFile(file, "x"));
  SetAttr(file, "BEOS:TYPE", "MIMS", std::string("text/plain\0", 11));
  SetAttr(file, "a-string", "CSTR", std::string("hello\0", 6));
  SetAttr(file, "b-int32", "LONG", LE32((uint32)-5));
  SetAttr(file, "c-bool", "BOOL", std::string(1, '\1'));
  SetAttr(file, "d-short-int32", "LONG", "ab");
  SetAttr(file, "e-unknown", "ZZZZ", "zz");
  SetAttr(file, "f-unterminated", "CSTR", "abc");
  // Other programs' values, and one of the kit's earlier layout.
  SetAttr(file, "g-colour", nullptr, "blue");
  SetAttr(file, "h-text", nullptr, "hello attr");
  SetAttr(file, "i-binary", nullptr, "\x01\x02\xff");
  SetAttr(file, "j-earlier-int32", nullptr, "LONG" + LE32(7));
  SetAttr(file, "k-past-unicode", nullptr, "\xf5\x80\x80\x80");
  // Four bytes of another type than int32: its type's name, not a number.
  SetAttr(file, "l-float", "FLOT", LE32(0x3f800000));
  Shown shown = Open(file, "getinfo_attributes.png");
  EXPECT_EQ(shown.attributes, (Rows{{"a-string", "hello"},
                                    {"b-int32", "-5"},
                                    {"c-bool", "B_BOOL_TYPE"},
                                    {"d-short-int32", "'LONG'"},
                                    {"e-unknown", "'ZZZZ'"},
                                    {"f-unterminated", "abc"},
                                    {"g-colour", "blue"},
                                    {"h-text", "hello attr"},
                                    {"i-binary", "B_RAW_TYPE"},
                                    {"j-earlier-int32", "7"},
                                    {"k-past-unicode", "B_RAW_TYPE"},
                                    {"l-float", "B_FLOAT_TYPE"}}));
  EXPECT_EQ(shown.title, "attributes Info");
}

// Every row's label stands against its value: its text at the right of the
// grey band, the room on the left.
TEST_F(GetInfoTest, TheRowLabelsAreAlignedRightAgainstTheirValues) {
  std::string plain = temp.file("plain.txt");
  ASSERT_TRUE(writeFile(plain, "hello"));
  std::string link = temp.file("link");
  ASSERT_EQ(symlink(plain.c_str(), link.c_str()), 0);
  Shown shown = Open(link);
  ASSERT_EQ(shown.labels.size(), 7u);
  for (const auto& [text, margins] : shown.labels) {
    ASSERT_GE(margins.left, 0) << text << ": no text";
    EXPECT_LE(margins.right, 3) << text;
    EXPECT_GT(margins.left, margins.right) << text;
  }
}

// The times in the settings' date format: "%D %R" without one, nothing
// with an empty one.
TEST_F(GetInfoTest, TimesFollowTheDateFormatSetting) {
  std::string file = temp.file("dated");
  ASSERT_TRUE(writeFile(file, "x"));
  const time_t when = 1700000000;
  const struct timespec times[2] = {{when, 0}, {when, 0}};
  ASSERT_EQ(utimensat(AT_FDCWD, file.c_str(), times, 0), 0);
  auto format = [&](const char* text) {
    char out[64];
    struct tm local;
    localtime_r(&when, &local);
    strftime(out, sizeof out, text, &local);
    return std::string(out);
  };
  const std::string settings = platform::native_folders().settings + "/Zubrant";
  mkdir(settings.c_str(), 0755);
  const struct {
    const char* file;  // the settings file; null: none
    std::string shown;
  } cases[] = {
      {nullptr, format("%D %R")},
      {"NumPanes=1\n", format("%D %R")},
      {"DateFormat=\n", ""},
      {"DateFormat=%Y\n", format("%Y")},
  };
  for (const auto& c : cases) {
    unlink((settings + "/Zubrant.pref").c_str());
    if (c.file != nullptr) {
      ASSERT_TRUE(writeFile(settings + "/Zubrant.pref", c.file));
    }
    EXPECT_EQ(Open(file).modified, c.shown) << (c.file != nullptr ? c.file : "no file");
  }
}

TEST_F(GetInfoTest, AFolderShowsTheSizeOfItsTreeAndItsDirectEntries) {
  std::string folder = temp.file("folder");
  mkdir(folder.c_str(), 0755);
  mkdir((folder + "/sub").c_str(), 0755);
  ASSERT_TRUE(writeFile(folder + "/one", std::string(1000, 'a')));
  ASSERT_TRUE(writeFile(folder + "/two", std::string(2000, 'a')));
  for (const char* name : {"/sub/a", "/sub/b", "/sub/c"})
    ASSERT_TRUE(writeFile(folder + name, std::string(3000, 'a')));
  char total[32];
  fm::GetSizeString(12000, total);
  // Named with or without a closing "/": the same folder in the same
  // parent.
  for (const std::string& path : {folder, folder + "/"}) {
    Shown shown = Open(path);
    EXPECT_EQ(shown.size, std::string(total) + " (3 files)") << path;
    EXPECT_EQ(shown.kind, "Folder") << path;
    EXPECT_EQ(shown.path, temp.path() + "/") << path;
    EXPECT_EQ(shown.height, 380) << path;
  }
}

TEST_F(GetInfoTest, TheBootFolderShowsItsVolumesSpace) {
  Shown shown = Open("/boot");
  EXPECT_EQ(shown.path, "/");
  // "<capacity>(<used> used -- <free> free)", no blank before "(".
  size_t open = shown.size.find('(');
  ASSERT_NE(open, std::string::npos) << shown.size;
  EXPECT_NE(shown.size[open - 1], ' ');
  EXPECT_NE(shown.size.find(" used -- ", open), std::string::npos) << shown.size;
  EXPECT_EQ(shown.size.substr(shown.size.size() - 6), " free)");
}

TEST_F(GetInfoTest, HostileEntriesAreShownWithoutHangingOrOverrunning) {
  REQUIRE_TOOL("setfattr", "attr");
  std::string fifo = temp.file("fifo");
  ASSERT_EQ(mkfifo(fifo.c_str(), 0644), 0);
  Shown shownFifo = Open(fifo);
  EXPECT_EQ(shownFifo.height, 380);
  EXPECT_EQ(shownFifo.kind, "Special File");

  std::string dangling = temp.file("dangling");
  ASSERT_EQ(symlink((temp.path() + "/gone").c_str(), dangling.c_str()), 0);
  Shown shownLink = Open(dangling);
  EXPECT_EQ(shownLink.kind, "Symbolic Link");
  EXPECT_EQ(shownLink.link, temp.path() + "/gone");
  EXPECT_EQ(shownLink.height, 400);

  // tmpfs keeps a 5,000-byte value; the window shows its first 4,095.
  testsupport::TempDir tmpfs(testsupport::tmpfsFolder());
  const std::string onTmpfs = tmpfs.file("long");
  ASSERT_TRUE(writeFile(onTmpfs, "x"));
  std::string value;
  for (int i = 0; i < 5000; i++) value += (char)('a' + i % 26);
  SetAttr(onTmpfs, "long", "CSTR", value);
  Shown shownLong = Open(onTmpfs);
  ASSERT_EQ(shownLong.attributes.size(), 1u);
  EXPECT_EQ(shownLong.attributes[0].second, value.substr(0, 4095));
}

}  // namespace

// What Get Info shows, read without a window: the texts of a file, a
// folder, a link and the volume root "/boot" (the sandbox's root), and the
// icon each one shows.
TEST(EntryInfoTest, AFileAFolderALinkAndAVolumeRootReadWithoutAWindow) {
  testsupport::TempDir temp;
  platform::ScopedStorageSandbox sandbox{temp.path()};
  const std::string file = temp.file("plain");
  ASSERT_TRUE(writeFile(file, "hello"));
  const std::string folder = temp.file("folder");
  ASSERT_EQ(mkdir(folder.c_str(), 0755), 0);
  const std::string link = temp.file("link");
  ASSERT_EQ(symlink(file.c_str(), link.c_str()), 0);
  const struct {
    std::string path, name, kind, folder, target;
    platform::IconKind icon;
  } cases[] = {
      {file, "plain", "Generic File", temp.path() + "/", "", platform::kDocumentIcon},
      {folder, "folder", "Folder", temp.path() + "/", "", platform::kFolderIcon},
      {link, "link", "Symbolic Link", temp.path() + "/", file, platform::kDocumentIcon},
      // Untyped, the root's kind is its form; its icon is the volume's.
      {"/boot", "", "Folder", "/", "", platform::kVolumeIcon},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    const EntryInfo info = ReadEntryInfo(c.path.c_str());
    if (!c.name.empty()) {
      EXPECT_EQ(info.name, c.name);
    }
    EXPECT_EQ(info.kind, c.kind);
    EXPECT_EQ(info.folder, c.folder);
    EXPECT_EQ(info.isLink, !c.target.empty());
    EXPECT_EQ(info.linkTarget, c.target);
    EXPECT_FALSE(info.hasVersion);
    EXPECT_EQ(info.size, GetInfo::SizeText(c.path.c_str()));
    EXPECT_FALSE(info.modified.empty());
    ASSERT_NE(info.icon, nullptr);
    BBitmap expected(BRect(0, 0, 31, 31), B_CMAP8);
    ASSERT_EQ(platform::draw_icon(c.icon, false, &expected, B_LARGE_ICON), B_OK);
    ASSERT_EQ(info.icon->BitsLength(), expected.BitsLength());
    EXPECT_EQ(memcmp(info.icon->Bits(), expected.Bits(), (size_t)expected.BitsLength()), 0)
        << "icon of kind " << c.icon;
  }
  // A typed root is a "Volume", a typed link a "Symbolic Link".
  ASSERT_EQ(update_mime_info(temp.path().c_str(), 0, 1, 0), B_OK);
  EXPECT_EQ(ReadEntryInfo("/boot").kind, "Volume");
  ASSERT_EQ(update_mime_info(file.c_str(), 0, 1, 0), B_OK);
  EXPECT_EQ(ReadEntryInfo(link.c_str()).kind, "Symbolic Link");
  EXPECT_NE(ReadEntryInfo(file.c_str()).kind, "Generic File");
  // A path that names nothing shows no kind and no link.
  const EntryInfo gone = ReadEntryInfo(temp.file("gone").c_str());
  EXPECT_EQ(gone.kind, "");
  EXPECT_FALSE(gone.isLink);
}

// A folder deeper than the program may open is said to be counted short:
// a chain of 60 folders with the open-file limit 20 above those open.
TEST(EntryInfoTest, AFolderTooDeepToCountWholeIsSaidToBeCountedShort) {
  testsupport::TempDir temp;
  platform::ScopedStorageSandbox sandbox{temp.path()};
  const std::string top = temp.file("deep");
  std::string path = top;
  for (int i = 0; i < 60; i++) path += "/d";
  ASSERT_EQ(run("mkdir -p " + shellQuote(path)), 0);
  ASSERT_TRUE(writeFile(path + "/data", "0123456789"));
  EXPECT_EQ(GetInfo::SizeText(top.c_str()).find("not counted"), std::string::npos);
  testsupport::ScopedFileLimit limit(20);
  ASSERT_TRUE(limit.Lowered());
  EXPECT_EQ(GetInfo::SizeText(top.c_str()), "0 Bytes (1 files, the deepest folders not counted)");
}
