// The catalogue walk over packages made by mkpkg.py: item kinds and their
// fields, defaults, names that would leave the destination, the item
// table, and damaged or deeply nested catalogues.
#include "ArcCatalog.h"
#include "enginetest.h"

#include <Entry.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string.h>
#include <sys/stat.h>
#include <sys/time.h>

using namespace enginetest;
using testsupport::readFile;
using testsupport::writeFile;

namespace {

class CatalogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    tree = dir.file("tree");
    ASSERT_EQ(testsupport::run("mkdir -p " + tree + "/sub && printf hello > " + tree +
                               "/a.txt && printf world! > " + tree + "/sub/b && ln -s a.txt " +
                               tree + "/lnk"),
              0);
  }

  void Open(const std::string& manifest) {
    std::string path = dir.file("p.pkg");
    ASSERT_TRUE(makePackage(tree, manifest, path));
    OpenFile(path);
  }

  void OpenFile(const std::string& path) {
    entry_ref ref;
    BEntry(path.c_str()).GetRef(&ref);
    pack = std::make_unique<InstallPack>(ref, false);
    ASSERT_NE(pack->Entry(), nullptr);
    ASSERT_FALSE(pack->SetFile());
    ASSERT_TRUE(catalog.Set(pack.get()));
  }

  testsupport::TempDir dir;
  std::string tree;
  std::unique_ptr<InstallPack> pack;
  ArcCatalog catalog;
};

// One line per item of the walk: depth, kind, name or status.
std::vector<std::string> Walk(ArcCatalog& catalog,
                              std::function<void(int32, ArchiveItem*)> seen = nullptr) {
  std::vector<std::string> lines;
  if (catalog.Rewind() != 0) return {"rewind failed"};
  ArchiveItem* folder;
  if (catalog.GetFolderData(&folder) != 0) return {"no top folder"};
  lines.push_back("0 folder " + std::string(folder->name));
  // The folder-walk brackets keep no state and always succeed.
  EXPECT_EQ(catalog.StartFolderGet(), 0);
  int depth = 1;
  while (depth > 0) {
    int32 kind = catalog.GetFolderItemType();
    if (kind < 0) {
      lines.push_back("walk failed");
      break;
    }
    if (kind == kCatalogEnd) {
      depth--;
      continue;
    }
    ArchiveItem* item;
    int32 status =
        kind == kFolderItem ? catalog.GetFolderData(&item) : catalog.GetItemData(&item, kind);
    if (status == kCatalogFormatError) {
      lines.push_back(std::to_string(depth) + " format error");
    } else if (status < 0) {
      lines.push_back("read failed");
      break;
    } else {
      lines.push_back(std::to_string(depth) + " " + std::to_string(kind) + " " + item->name);
      if (seen) seen(kind, item);
    }
    if (kind == kFolderItem) depth++;
  }
  EXPECT_EQ(catalog.EndFolderGet(), 0);
  return lines;
}

TEST_F(CatalogTest, WalksEveryKindInOrderWithTheirFields) {
  writeFile(dir.file("diff"), "diffdata");
  // An extra file is its data: it takes the data's mode and time.
  writeFile(dir.file("data"), "data");
  chmod(dir.file("data").c_str(), 0640);
  const struct timeval made[2] = {{1700000000, 0}, {1700000000, 0}};
  utimes(dir.file("data").c_str(), made);
  ASSERT_EQ(mkdir((tree + "/sub/deeper").c_str(), 0755), 0);
  // "bare" follows "x" in the same reused record and carries none of the
  // fields "x" has: each must be back at its default.
  Open(R"({
    "top": {"groups": 8},
    "items": {"a.txt": {"groups": 3, "dest": 1, "custom": 1, "platforms": 2, "replace": 4,
                        "mime": "text/plain", "version": [1, 2, 3, 4, 5], "mode": 420},
              "sub": {"dest": -1, "groups": 4}, "sub/b": {"groups": 32},
              "sub/deeper": {"groups": 64}},
    "extra_items": [{"kind": "patch", "parent": "sub", "name": "p", "data": ")" +
       dir.file("diff") + R"(", "old_size": 77, "size": 90},
                    {"kind": "script", "parent": "", "name": "run.sh", "groups": 16, "data": ")" +
       dir.file("diff") + R"("},
                    {"kind": "file", "parent": "", "name": "x", "replace": 3, "data": ")" +
       dir.file("data") + R"("},
                    {"kind": "file", "parent": "", "name": "bare", "no_offset": true}]
  })");
  std::vector<std::string> mimes;
  ArchiveFileItem file;
  int64 patchOld = 0, linkSize = -1;
  std::string linkTarget;
  std::vector<std::string> lines = Walk(catalog, [&](int32 kind, ArchiveItem* item) {
    if (kind == kFileItem && strcmp(item->name, "a.txt") == 0) {
      auto* f = static_cast<ArchiveFileItem*>(item);
      EXPECT_EQ(f->groups, 3u);
      EXPECT_EQ(f->destination, 1);
      EXPECT_TRUE(f->custom);
      EXPECT_EQ(f->platforms, 2);
      EXPECT_EQ(f->replacePolicy, 4);
      EXPECT_EQ(f->size, 5);
      EXPECT_EQ(f->permissions, 0644);
      EXPECT_STREQ(f->mimeType, "text/plain");
      EXPECT_EQ(std::vector<int32>(f->version, f->version + 5),
                (std::vector<int32>{1, 2, 3, 4, 5}));
      EXPECT_GT(f->dataOffset, 0);
    }
    if (kind == kFileItem && strcmp(item->name, "x") == 0) {
      EXPECT_EQ(item->permissions, 0640);
      EXPECT_EQ(item->modificationTime, 1700000000);
      EXPECT_EQ(item->size, 4);
    }
    if (kind == kFileItem && strcmp(item->name, "bare") == 0) {
      EXPECT_EQ(item->replacePolicy, 0);
      EXPECT_EQ(item->size, 0);
      EXPECT_EQ(item->creationTime, 0);
      EXPECT_EQ(item->modificationTime, 0);
      EXPECT_EQ(item->dataOffset, -1);
      EXPECT_EQ(item->permissions, 0777);
    }
    if (kind == kFileItem && strcmp(item->name, "b") == 0) {
      // No "Plat", "Dest", "VrsI" or "Mime": the defaults.
      EXPECT_EQ(item->platforms, -1);
      EXPECT_EQ(item->destination, -2);
      EXPECT_EQ(std::vector<int32>(item->version, item->version + 5), std::vector<int32>(5, 0));
      EXPECT_EQ(static_cast<ArchiveFileItem*>(item)->mimeType, nullptr);
    }
    if (kind == kPatchItem) {
      // The engine keeps copies of prepared patches: the record is reused.
      ArchivePatchItem copy(*static_cast<ArchivePatchItem*>(item));
      patchOld = copy.oldSize;
      EXPECT_STREQ(copy.name, "p");
      EXPECT_NE(copy.name, item->name);
      EXPECT_EQ(copy.size, 90);
      EXPECT_EQ(copy.groups, 1u);
    }
    if (kind == kLinkItem) {
      linkTarget = static_cast<ArchiveLinkItem*>(item)->linkTarget;
      linkSize = item->size;
    }
  });
  EXPECT_EQ(lines,
            (std::vector<std::string>{"0 folder tree", "1 1 a.txt", "1 5 lnk", "1 2 sub", "2 1 b",
                                      "2 2 deeper", "2 3 p", "1 4 run.sh", "1 1 x", "1 1 bare"}));
  EXPECT_EQ(patchOld, 77);
  EXPECT_EQ(linkTarget, "a.txt");
  EXPECT_EQ(linkSize, 5);

  // The item table: one row per non-folder item; destination -1 adds the
  // groups to the install-folder mask: the folder "sub" (4) and the items
  // standing directly in the top folder, which go to the install folder by
  // default ("lnk", "x" and "bare" 1, "run.sh" 16). Not the top folder's own
  // (8), nor those of a folder or item that stays where it stands ("deeper"
  // 64, "b" 32).
  ASSERT_EQ(catalog.Rewind(), 0);
  FileEntry table[8];
  FileEntry* cursor = table;
  uint32 mask = 0;
  EXPECT_EQ(BuildGroupList(&catalog, &cursor, table + 8, true, mask), 0);
  EXPECT_EQ(cursor - table, 7);
  EXPECT_EQ(mask, 21u);
  EXPECT_EQ(table[0].size, 5);
  EXPECT_EQ(table[0].groups, 3u);
}

TEST_F(CatalogTest, AFullItemTableReportsEveryFurtherItem) {
  Open("{}");
  AlertRecorder alerts;
  ASSERT_EQ(catalog.Rewind(), 0);
  FileEntry table[1];
  FileEntry* cursor = table;
  uint32 mask = 0;
  EXPECT_EQ(BuildGroupList(&catalog, &cursor, table + 1, true, mask), -1);
  EXPECT_EQ(alerts.texts(),
            std::vector<std::string>(2, "Error, the package contains more entries than expected."));
}

TEST_F(CatalogTest, NamesThatLeaveTheDestinationAreFormatErrorsAndTheWalkGoesOn) {
  const char* names[] = {"../x", "/abs", "a/b", ".", "..", ""};
  std::vector<std::pair<std::string, std::string>> packages;
  for (const char* name : names) {
    packages.push_back({std::string(R"({"items": {"a.txt": {"name": ")") + name +
                            R"("}, "lnk": {"name": ")" + name + R"("}, "sub": {"name": ")" + name +
                            R"("}}})",
                        dir.file(std::to_string(packages.size()) + ".pkg")});
  }
  // Texts one byte past their limits (a name, a type, a link target), or a
  // replace policy out of range; then each at its limit.
  packages.push_back({R"({"items": {"a.txt": {"name": ")" + std::string(256, 'n') +
                          R"("}, "lnk": {"replace": 11}}})",
                      dir.file("long.pkg")});
  packages.push_back({R"({"items": {"a.txt": {"mime": ")" + std::string(256, 'm') +
                          R"("}, "lnk": {"link": ")" + std::string(1024, 'l') + R"("}}})",
                      dir.file("longer.pkg")});
  packages.push_back({R"({"items": {"a.txt": {"name": ")" + std::string(255, 'n') +
                          R"(", "mime": ")" + std::string(255, 'm') +
                          R"(", "replace": 10}, "lnk": {"link": ")" + std::string(1023, 'l') +
                          R"("}}})",
                      dir.file("limits.pkg")});
  // A damaged folder below sound items.
  packages.push_back({R"({"items": {"sub": {"name": ".."}}})", dir.file("folder.pkg")});
  ASSERT_TRUE(makePackages(tree, packages));
  // A damaged item also fails the item table that the install window
  // builds, wherever it stands.
  auto table = [&] {
    FileEntry entries[8];
    FileEntry* cursor = entries;
    uint32 mask = 0;
    return catalog.Rewind() == 0 ? BuildGroupList(&catalog, &cursor, entries + 8, true, mask)
                                 : B_ERROR;
  };
  for (size_t i = 0; i < std::size(names); i++) {
    OpenFile(packages[i].second);
    EXPECT_EQ(Walk(catalog),
              (std::vector<std::string>{"0 folder tree", "1 format error", "1 format error",
                                        "1 format error", "2 1 b"}))
        << names[i];
    EXPECT_EQ(table(), kCatalogFormatError) << names[i];
  }
  for (const char* name : {"long.pkg", "longer.pkg"}) {
    OpenFile(dir.file(name));
    EXPECT_EQ(Walk(catalog), (std::vector<std::string>{"0 folder tree", "1 format error",
                                                       "1 format error", "1 2 sub", "2 1 b"}))
        << name;
    EXPECT_EQ(table(), kCatalogFormatError) << name;
  }
  OpenFile(dir.file("folder.pkg"));
  EXPECT_EQ(Walk(catalog), (std::vector<std::string>{"0 folder tree", "1 1 a.txt", "1 5 lnk",
                                                     "1 format error", "2 1 b"}));
  EXPECT_EQ(table(), kCatalogFormatError);
  OpenFile(dir.file("limits.pkg"));
  std::string link;
  EXPECT_EQ(Walk(catalog,
                 [&](int32 kind, ArchiveItem* item) {
                   if (kind == kLinkItem) link = static_cast<ArchiveLinkItem*>(item)->linkTarget;
                 }),
            (std::vector<std::string>{"0 folder tree", "1 1 " + std::string(255, 'n'), "1 5 lnk",
                                      "1 2 sub", "2 1 b"}));
  EXPECT_EQ(link, std::string(1023, 'l'));
  EXPECT_EQ(table(), 0);

  // A text of negative length is no text at all: the walk cannot go on.
  std::string path = dir.file("limits.pkg");
  ASSERT_TRUE(python("d = bytearray(open('" + path +
                     "','rb').read())\n"
                     "at = d.index(b'Name\\x00\\x00\\x02' + struct.pack('>i', 255))\n"
                     "d[at + 7:at + 11] = struct.pack('>i', -1)\n"
                     "open('" +
                     path + "','wb').write(d)\n"));
  OpenFile(path);
  EXPECT_EQ(Walk(catalog), (std::vector<std::string>{"0 folder tree", "read failed"}));
}

TEST_F(CatalogTest, ACatalogueThatDoesNotStartWithAFolderCannotBeRewound) {
  std::string path = dir.file("p.pkg");
  ASSERT_TRUE(makePackage(tree, "{}", path));
  ASSERT_TRUE(python("d = bytearray(open('" + path +
                     "','rb').read())\n"
                     "coff = struct.unpack('>q', d[d.index(b'COff') + 7:][:8])[0]\n"
                     "d[coff:coff + 4] = b'FilI'\n"
                     "open('" +
                     path + "','wb').write(d)\n"));
  OpenFile(path);
  EXPECT_EQ(catalog.Rewind(), -1);
  // Nor is a walker that was given no package.
  ArcCatalog unset;
  EXPECT_EQ(unset.Rewind(), -1);
}

TEST_F(CatalogTest, FoldersNestedPastTheLimitEndTheWalk) {
  // The top folder and the folders below it count up to the limit; each
  // walk counts afresh.
  for (int nested : {kMaxFolderDepth - 1, kMaxFolderDepth}) {
    SCOPED_TRACE(nested);
    std::string deep = tree;
    for (int i = 0; i < nested; i++) deep += "/d";
    ASSERT_EQ(testsupport::run("rm -rf " + tree + "/d && mkdir -p " + deep), 0);
    Open("{}");
    for (int walk = 0; walk < 2; walk++) {
      std::vector<std::string> lines = Walk(catalog);
      if (nested < kMaxFolderDepth) {
        EXPECT_NE(std::find(lines.begin(), lines.end(), std::to_string(nested) + " 2 d"),
                  lines.end());
        EXPECT_EQ(lines.back(), "2 1 b");
      } else {
        EXPECT_EQ(lines.back(), "walk failed");
      }
    }
  }
}

TEST_F(CatalogTest, DamagedCataloguesEndTheWalkCleanly) {
  std::string path = dir.file("p.pkg");
  ASSERT_TRUE(makePackage(tree, "{}", path));
  std::string bytes = readFile(path);
  OpenFile(path);
  ASSERT_EQ(Walk(catalog).back(), "2 1 b");
  // Every byte after the magic changed in turn; the walk must end (with or
  // without an error) and the sanitizers stay quiet.
  for (size_t at = 8; at < bytes.size(); at++) {
    std::string flipped = bytes;
    flipped[at] ^= 0x41;
    writeFile(path, flipped);
    entry_ref ref;
    BEntry(path.c_str()).GetRef(&ref);
    InstallPack damaged(ref, false);
    if (damaged.Entry() == nullptr || damaged.SetFile()) continue;
    ArcCatalog walk;
    if (walk.Set(&damaged)) Walk(walk);
  }
}

}  // namespace
