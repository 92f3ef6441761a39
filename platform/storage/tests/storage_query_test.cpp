// Queries: the predicate text built by push calls and read back by the
// parser, and the hits of a volume walk judged by find -xdev.
#include <Entry.h>
#include <Node.h>
#include <Path.h>
#include <Query.h>
#include <Volume.h>

#include <peer.h>
#include <tempdir.h>
#include <peakmemory.h>
#include <sanitizers.h>

#include <gtest/gtest.h>

#include <dirent.h>
#include <fcntl.h>
#include <limits.h>
#include <stdio.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

using testsupport::runOutput;
using testsupport::shellQuote;

namespace {

TEST(QueryPredicate, PushCallsRenderOneTextThatParsesBackToItself) {
  struct Case {
    std::function<void(BQuery&)> push;
    const char* text;
  } cases[] = {
      {[](BQuery& q) {
         q.PushAttr("name"), q.PushString("a*b"), q.PushOp(B_CONTAINS);
         q.PushAttr("size"), q.PushInt32(10240), q.PushOp(B_LE), q.PushOp(B_AND);
       },
       "((name==\"*a\\*b*\")&&(size<=10240))"},
      {[](BQuery& q) { q.PushAttr("name"), q.PushString("say \"hi\"\\"), q.PushOp(B_NE); },
       "(name!=\"say \\\"hi\\\"\\\\\")"},
      {[](BQuery& q) { q.PushAttr("name"), q.PushString("re"), q.PushOp(B_BEGINS_WITH); },
       "(name==\"re*\")"},
      {[](BQuery& q) { q.PushAttr("name"), q.PushString("[?]"), q.PushOp(B_ENDS_WITH); },
       "(name==\"*\\[\\?\\]\")"},
      {[](BQuery& q) { q.PushAttr("name"), q.PushString("Ab1", true), q.PushOp(B_EQ); },
       "(name==\"[aA][bB]1\")"},
      {[](BQuery& q) {
         q.PushAttr("name"), q.PushString("x"), q.PushOp(B_EQ);
         q.PushAttr("size"), q.PushInt64(5000000000LL), q.PushOp(B_GE), q.PushOp(B_AND);
         q.PushAttr("last_modified"), q.PushInt32(-5), q.PushOp(B_LT), q.PushOp(B_AND);
       },
       "(((name==\"x\")&&(size>=5000000000))&&(last_modified<-5))"},
      {[](BQuery& q) {
         q.PushAttr("size"), q.PushInt32(1), q.PushOp(B_GT);
         q.PushAttr("size"), q.PushInt32(9), q.PushOp(B_EQ), q.PushOp(B_OR), q.PushOp(B_NOT);
       },
       "(!((size>1)||(size==9)))"},
  };
  for (const Case& c : cases) {
    BQuery query;
    c.push(query);
    char text[1024];
    ASSERT_EQ(query.GetPredicate(text, sizeof(text)), B_OK) << c.text;
    EXPECT_STREQ(text, c.text);
    BQuery again;
    ASSERT_EQ(again.SetPredicate(text), B_OK) << text;
    char back[1024];
    ASSERT_EQ(again.GetPredicate(back, sizeof(back)), B_OK);
    EXPECT_STREQ(back, c.text);
  }
}

TEST(QueryPredicate, ParserReadsSingleEqualsBareValuesAndBlanks) {
  struct Case {
    const char* in;
    const char* out;
  } cases[] = {
      {"size = 1024", "(size==1024)"},
      {"BEOS:APP_SIG = application/x-vnd.foo", "(BEOS:APP_SIG==\"application/x-vnd.foo\")"},
      {" ( name == \"a b\" ) && size<3 || !(size>=7)",
       "(((name==\"a b\")&&(size<3))||(!(size>=7)))"},
  };
  for (const Case& c : cases) {
    BQuery query;
    ASSERT_EQ(query.SetPredicate(c.in), B_OK) << c.in;
    std::string out;
    ASSERT_EQ(query.GetPredicate(&out), B_OK);
    EXPECT_EQ(out, c.out) << c.in;
  }
}

TEST(QueryPredicate, MalformedTextAndMisplacedOperatorsAreRefused) {
  const char* bad[] = {
      "",    "name",       "name==",  "(name==\"a\"", "name==\"a",      "name==\"a\\",
      "==3", "size==1 &&", "size<>3", "(size==1))",   "size==1 size==2"};
  for (const char* text : bad) {
    BQuery query;
    EXPECT_EQ(query.SetPredicate(text), B_BAD_VALUE) << text;
    EXPECT_EQ(query.GetPredicate(nullptr, 0), B_BAD_VALUE);
  }
  std::string deep(100, '(');
  deep += "size==1" + std::string(100, ')');
  BQuery nested;
  EXPECT_EQ(nested.SetPredicate(deep.c_str()), B_BAD_VALUE);
  // A long chain of joins is as deep as its parenthesised rendering.
  std::string chain = "size==1";
  for (int i = 0; i < 100000; i++) chain += "&&size==1";
  EXPECT_EQ(nested.SetPredicate(chain.c_str()), B_BAD_VALUE);
  BQuery pushed;
  pushed.PushAttr("size"), pushed.PushInt32(1), pushed.PushOp(B_EQ);
  status_t last = B_OK;
  for (int i = 0; i < 30 && last == B_OK; i++) {
    pushed.PushAttr("size"), pushed.PushInt32(1), pushed.PushOp(B_EQ);
    last = pushed.PushOp(B_AND);
  }
  EXPECT_EQ(last, B_BAD_VALUE);
  EXPECT_EQ(pushed.PredicateLength(), 0u);

  BQuery query;
  char text[64];
  EXPECT_EQ(query.GetPredicate(text, sizeof(text)), B_NO_INIT);
  query.PushString("x");
  EXPECT_EQ(query.PushOp(B_AND), B_BAD_VALUE);
  EXPECT_EQ(query.GetPredicate(text, sizeof(text)), B_BAD_VALUE);
  query.Clear();
  query.PushAttr("size"), query.PushInt32(1), query.PushOp(B_CONTAINS);
  EXPECT_EQ(query.GetPredicate(text, sizeof(text)), B_BAD_VALUE);
  // A predicate that does not fit is never handed out cut.
  query.Clear();
  query.PushAttr("name"), query.PushString(std::string(100, 'n').c_str()), query.PushOp(B_EQ);
  EXPECT_EQ(query.GetPredicate(text, sizeof(text)), B_NAME_TOO_LONG);
  EXPECT_EQ(query.PredicateLength(), 111u);
}

// A tree on a fake volume that knows queries: names with wildcard
// characters, sizes around 10240, times a day apart, a link to a folder
// outside that must not be followed.
class QueryWalk : public ::testing::Test {
 protected:
  void SetUp() override {
    root = temp.file("vol");
    outside = temp.file("outside");
    mkdir(root.c_str(), 0755);
    mkdir(outside.c_str(), 0755);
    mkdir((root + "/sub").c_str(), 0755);
    mkdir((root + "/sub/deeper").c_str(), 0755);
    struct File {
      const char* name;
      size_t size;
      int daysOld;
    } files[] = {{"a*b", 1, 0},
                 {"axb", 2, 1},
                 {"readme.txt", 10239, 2},
                 {"sub/x.c", 10240, 3},
                 {"sub/rex.c", 10241, 4},
                 {"sub/deeper/ab.c", 0, 5},
                 {"sub/deeper/x.txt", 20000, 6}};
    for (const File& f : files) {
      std::string path = root + "/" + f.name;
      ASSERT_TRUE(testsupport::writeFile(path, std::string(f.size, 'q')));
      struct timeval times[2];
      times[0].tv_sec = times[1].tv_sec = now - f.daysOld * 86400L;
      times[0].tv_usec = times[1].tv_usec = 0;
      ASSERT_EQ(utimes(path.c_str(), times), 0);
    }
    ASSERT_TRUE(testsupport::writeFile(outside + "/ab.c", "x"));
    ASSERT_EQ(symlink(outside.c_str(), (root + "/sub/away").c_str()), 0);
    platform::FakeVolume fake;
    fake.folder = root;
    fake.name = "vol";
    fake.flags |= B_FS_HAS_QUERY;
    device = platform::add_fake_volume(fake);
    ASSERT_GE(device, 0);
  }
  void TearDown() override { platform::remove_fake_volume(device); }

  std::vector<std::string> Hits(BQuery& query) {
    BVolume volume(device);
    EXPECT_TRUE(volume.KnowsQuery());
    EXPECT_EQ(query.SetVolume(&volume), B_OK);
    EXPECT_EQ(query.Fetch(), B_OK);
    std::vector<std::string> hits;
    BEntry entry;
    while (query.GetNextEntry(&entry, false) == B_OK) {
      BPath path;
      EXPECT_EQ(entry.GetPath(&path), B_OK);
      hits.push_back(path.Path());
    }
    std::sort(hits.begin(), hits.end());
    return hits;
  }
  std::vector<std::string> Find(const std::string& tests) {
    std::string out =
        runOutput("find " + shellQuote(root) + " -xdev -mindepth 1 " + tests + " -print | sort");
    std::vector<std::string> lines;
    size_t at = 0;
    while (at < out.size()) {
      size_t end = out.find('\n', at);
      lines.push_back(out.substr(at, end - at));
      at = end + 1;
    }
    return lines;
  }

  testsupport::TempDir temp;
  std::string root, outside;
  // A fixed instant, not the clock: the walk compares stored times with the
  // predicate's numbers alone, so every run, at any hour, dates the files
  // and draws the ranges alike.
  const time_t now = 1750000000;
  int32 device = -1;
};

TEST_F(QueryWalk, HitsEqualFindOnTheSameTests) {
  REQUIRE_TOOL("find", "findutils");
  struct Case {
    std::function<void(BQuery&)> push;
    std::string find;
  } cases[] = {
      {[](BQuery& q) { q.PushAttr("name"), q.PushString("a*b"), q.PushOp(B_CONTAINS); },
       "-name '*a\\*b*'"},
      {[](BQuery& q) { q.PushAttr("name"), q.PushString("ab"), q.PushOp(B_CONTAINS); },
       "-name '*ab*'"},
      {[](BQuery& q) { q.PushAttr("name"), q.PushString("x.c"), q.PushOp(B_NE); }, "! -name x.c"},
      {[](BQuery& q) { q.PushAttr("name"), q.PushString("x.c"), q.PushOp(B_EQ); }, "-name x.c"},
      {[](BQuery& q) { q.PushAttr("name"), q.PushString("re"), q.PushOp(B_BEGINS_WITH); },
       "-name 're*'"},
      {[](BQuery& q) { q.PushAttr("name"), q.PushString(".c"), q.PushOp(B_ENDS_WITH); },
       "-name '*.c'"},
      {[](BQuery& q) { q.PushAttr("size"), q.PushInt32(10240), q.PushOp(B_LE); }, "-size -10241c"},
      {[](BQuery& q) { q.PushAttr("size"), q.PushInt32(10240), q.PushOp(B_GE); }, "-size +10239c"},
      {[](BQuery& q) { q.PushAttr("size"), q.PushInt32(10240), q.PushOp(B_EQ); }, "-size 10240c"},
      {[](BQuery& q) {
         q.PushAttr("name"), q.PushString(".c"), q.PushOp(B_ENDS_WITH);
         q.PushAttr("size"), q.PushInt32(10240), q.PushOp(B_GE), q.PushOp(B_AND);
       },
       "-name '*.c' -size +10239c"},
  };
  for (const Case& c : cases) {
    BQuery query;
    c.push(query);
    EXPECT_EQ(Hits(query), Find(c.find)) << c.find;
  }
  // Both date forms: a range of days and "not older than".
  time_t from = now - 4 * 86400L, to = now - 1 * 86400L;
  BQuery between;
  between.PushAttr("last_modified"), between.PushInt32((int32)from), between.PushOp(B_GE);
  between.PushAttr("last_modified"), between.PushInt32((int32)to), between.PushOp(B_LE);
  between.PushOp(B_AND);
  EXPECT_EQ(Hits(between),
            Find("-newermt @" + std::to_string(from - 1) + " ! -newermt @" + std::to_string(to)));
  BQuery recent;
  recent.PushAttr("last_modified"), recent.PushInt32((int32)(now - 2 * 86400L));
  recent.PushOp(B_GE);
  EXPECT_EQ(Hits(recent), Find("-newermt @" + std::to_string(now - 2 * 86400L - 1)));
  // An ordering compares with the text the pattern's escapes stand for:
  // "ab.c" is not below "ab\.c".
  BQuery below;
  ASSERT_EQ(below.SetPredicate("name<\"ab\\.c\""), B_OK);
  EXPECT_EQ(Hits(below), std::vector<std::string>{root + "/a*b"});
  // A number in quotes still compares as a number.
  BQuery quoted;
  ASSERT_EQ(quoted.SetPredicate("size<=\"10240\""), B_OK);
  EXPECT_EQ(Hits(quoted), Find("-size -10241c"));
}

TEST_F(QueryWalk, LinksAreNotFollowedAndAFetchedQueryIsSpent) {
  BQuery query;
  ASSERT_EQ(query.SetPredicate("name==\"ab.c\""), B_OK);
  std::vector<std::string> hits = Hits(query);
  ASSERT_EQ(hits.size(), 1u);
  EXPECT_EQ(hits[0], root + "/sub/deeper/ab.c");
  EXPECT_EQ(query.PushAttr("size"), B_NOT_ALLOWED);
  EXPECT_EQ(query.Fetch(), B_NOT_ALLOWED);
  EXPECT_EQ(query.Rewind(), B_OK);
  entry_ref ref;
  EXPECT_EQ(query.GetNextRef(&ref), B_OK);
  EXPECT_STREQ(ref.name, "ab.c");
  query.Clear();
  EXPECT_EQ(query.Fetch(), B_NO_INIT);
}

// The walk's hook for the life of the guard.
class WalkHook {
 public:
  explicit WalkHook(std::function<void(const std::string&)> hook) {
    platform::set_query_walk_hook(std::move(hook));
  }
  ~WalkHook() { platform::set_query_walk_hook(nullptr); }
  WalkHook(const WalkHook&) = delete;
  WalkHook& operator=(const WalkHook&) = delete;
};

// The walk never leaves the tree it started in, however the tree changes
// while it runs: a folder already met, or one above it, replaced (by a
// link to a folder outside, or by another folder) just before the walk
// opens it.
TEST_F(QueryWalk, AFolderReplacedDuringTheWalkIsNotEntered) {
  ASSERT_EQ(mkdir((outside + "/deeper").c_str(), 0755), 0);
  ASSERT_TRUE(testsupport::writeFile(outside + "/deeper/planted.c", "x"));
  struct Case {
    const char* what;
    std::function<void()> replace;
  } cases[] = {
      {"the folder above it renamed and a link to outside put in its place",
       [&] {
         rename((root + "/sub").c_str(), (root + "/sub-was").c_str());
         symlink(outside.c_str(), (root + "/sub").c_str());
       }},
      {"the folder itself renamed and a link to outside put in its place",
       [&] {
         rename((root + "/sub/deeper").c_str(), (root + "/deeper-was").c_str());
         symlink((outside + "/deeper").c_str(), (root + "/sub/deeper").c_str());
       }},
      {"the folder itself renamed and another folder put in its place",
       [&] {
         rename((root + "/sub/deeper").c_str(), (root + "/deeper-was").c_str());
         mkdir((root + "/sub/deeper").c_str(), 0755);
         testsupport::writeFile(root + "/sub/deeper/planted.c", "x");
       }},
  };
  for (const Case& c : cases) {
    bool replaced = false;
    BQuery query;
    ASSERT_EQ(query.SetPredicate("name==\"planted.c\""), B_OK);
    std::vector<std::string> hits;
    {
      WalkHook hook([&](const std::string& folder) {
        if (folder != root + "/sub/deeper" || replaced) return;
        replaced = true;
        c.replace();
      });
      hits = Hits(query);
    }
    EXPECT_TRUE(replaced) << c.what;
    EXPECT_TRUE(hits.empty()) << c.what << ": " << (hits.empty() ? "" : hits[0]);
    // Put the tree back for the next case.
    ASSERT_EQ(
        runOutput("rm -rf " + shellQuote(root + "/sub") + " " + shellQuote(root + "/deeper-was"))
            .size(),
        0u);
    if (access((root + "/sub-was").c_str(), F_OK) == 0) {
      ASSERT_EQ(rename((root + "/sub-was").c_str(), (root + "/sub").c_str()), 0);
    }
    ASSERT_EQ(runOutput("mkdir -p " + shellQuote(root + "/sub/deeper")).size(), 0u);
  }
}

// Removes the tree `name` in the open folder `parent` through descriptors,
// at any depth.
void removeTreeAt(int parent, const char* name) {
  const int fd = openat(parent, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (DIR* dir = fd >= 0 ? fdopendir(fd) : nullptr) {
    while (const dirent* item = readdir(dir)) {
      if (strcmp(item->d_name, ".") == 0 || strcmp(item->d_name, "..") == 0) continue;
      if (item->d_type == DT_DIR) {
        removeTreeAt(dirfd(dir), item->d_name);
      } else {
        unlinkat(dirfd(dir), item->d_name, 0);
      }
    }
    closedir(dir);
  }
  unlinkat(parent, name, AT_REMOVEDIR);
}

// Removes the deep chain below root through descriptors when it goes out of
// scope: the temporary folder's own removal past PATH_MAX does not.
struct RemoveDeep {
  const std::string& root;
  ~RemoveDeep() {
    const int top = open(root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    removeTreeAt(top, testsupport::kDeepLevel.c_str());
    close(top);
  }
};

TEST_F(QueryWalk, EntriesBelowAPathLongerThanPathMaxAreFoundAsRefs) {
  // 24 folders of 200-byte names: the file's path is near 5,000 bytes.
  // Removed through descriptors, which the temporary folder's own removal
  // past PATH_MAX is not.
  RemoveDeep removeDeep{root};
  const int top = open(root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  ASSERT_GE(top, 0);
  const int fd = testsupport::makeDeepFolders(top, 24, 0755);
  close(top);
  ASSERT_GE(fd, 0);
  std::string path = root;
  for (int i = 0; i < 24; i++) path += "/" + testsupport::kDeepLevel;
  const int file = openat(fd, "deep.c", O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
  ASSERT_GE(file, 0);
  close(file);
  struct stat folder;
  ASSERT_EQ(fstat(fd, &folder), 0);
  close(fd);
  ASSERT_GT(path.size(), (size_t)PATH_MAX);

  BVolume volume(device);
  BQuery query;
  ASSERT_EQ(query.SetPredicate("name==\"deep.c\""), B_OK);
  ASSERT_EQ(query.SetVolume(&volume), B_OK);
  ASSERT_EQ(query.Fetch(), B_OK);
  EXPECT_EQ(query.CountEntries(), 1);
  entry_ref ref;
  ASSERT_EQ(query.GetNextRef(&ref), B_OK);
  EXPECT_STREQ(ref.name, "deep.c");
  EXPECT_EQ(ref.directory, (int64)folder.st_ino);
  EXPECT_EQ(query.GetNextRef(&ref), B_ENTRY_NOT_FOUND);
  // The entry says its path cannot be used rather than naming another.
  ASSERT_EQ(query.Rewind(), B_OK);
  BEntry entry;
  ASSERT_EQ(query.GetNextEntry(&entry), B_OK);
  EXPECT_EQ(entry.InitCheck(), B_NAME_TOO_LONG);
}

// The walk's memory follows the names it holds, not the sum of the paths
// it walks: 100 folders of 200-byte names (20 KB of path) above 3,000
// subfolders, every one of them a hit, take under 16 MiB at the peak,
// where a path kept per folder met and per hit takes 120 MB.
TEST(QueryMemory, ADeepWideTreeIsWalkedInMemoryThatFollowsItsNames) {
  // On tmpfs: thousands of folders made and removed on a disk take seconds.
  testsupport::TempDir shm(testsupport::tmpfsFolder());
  const std::string root = shm.path();
  RemoveDeep removeDeep{root};
  platform::FakeVolume fake;
  fake.folder = root;
  fake.name = "wide";
  fake.flags |= B_FS_HAS_QUERY;
  const int32 device = platform::add_fake_volume(fake);
  ASSERT_GE(device, 0);
  struct RemoveVolume {
    int32 device;
    ~RemoveVolume() { platform::remove_fake_volume(device); }
  } removeVolume{device};
  const int depth = 100, width = 3000;
  const int top = open(root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  ASSERT_GE(top, 0);
  const int fd = testsupport::makeDeepFolders(top, depth, 0755);
  close(top);
  ASSERT_GE(fd, 0);
  for (int i = 0; i < width; i++)
    ASSERT_EQ(mkdirat(fd, (testsupport::kDeepLevel + std::to_string(i)).c_str(), 0755), 0);
  close(fd);

  BVolume volume(device);
  BQuery query;
  ASSERT_EQ(query.SetPredicate("name==\"ddd*\""), B_OK);
  ASSERT_EQ(query.SetVolume(&volume), B_OK);
  const bool measured = !testsupport::kSanitized && testsupport::resetPeakMemory();
  const long base = testsupport::statusKib("VmRSS");
  ASSERT_EQ(query.Fetch(), B_OK);
  if (measured) {
    EXPECT_LT(testsupport::peakGrowthKib(base), 16 << 10) << "KiB at the peak";
  }
  EXPECT_EQ(query.CountEntries(), depth + width);
  // The deepest hits come as refs of the deepest folder.
  std::vector<std::string> names;
  entry_ref ref;
  while (query.GetNextRef(&ref) == B_OK) names.push_back(ref.name);
  EXPECT_EQ(std::count_if(names.begin(), names.end(),
                          [](const std::string& name) {
                            return name.size() > testsupport::kDeepLevel.size();
                          }),
            width);
}

// A real volume answers queries by walking it (tmpfs, /dev/shm here), and
// attributes count: other programs' raw values compare as text, the kit's
// typed ones by their type.
TEST(RealVolumeQuery, AttributesOfEveryWriterAreMatchedOnARealVolume) {
  testsupport::TempDir dir(testsupport::tmpfsFolder());
  const std::string blue = dir.file("zq7-blue"), red = dir.file("zq7-red"),
                    typed = dir.file("zq7-typed"), earlier = dir.file("zq7-earlier");
  for (const std::string& path : {blue, red, typed, earlier})
    ASSERT_TRUE(testsupport::writeFile(path, "x"));
  if (setxattr(blue.c_str(), "user.zq7colour", "blue", 4, 0) != 0)
    GTEST_SKIP() << "no user attributes on /dev/shm";
  ASSERT_EQ(setxattr(red.c_str(), "user.zq7colour", "red", 3, 0), 0);
  ASSERT_EQ(setxattr(earlier.c_str(), "user.zq7colour", "CSTRblue\0", 9, 0), 0);
  BNode node(typed.c_str());
  ASSERT_EQ(node.WriteAttr("zq7colour", B_STRING_TYPE, 0, "blue", 5), 5);

  BVolume volume(dev_for_path(dir.path().c_str()));
  ASSERT_TRUE(volume.KnowsQuery());
  BQuery query;
  ASSERT_EQ(query.SetPredicate("(zq7colour==\"blue\")"), B_OK);
  ASSERT_EQ(query.SetVolume(&volume), B_OK);
  ASSERT_EQ(query.Fetch(), B_OK);
  std::vector<std::string> hits;
  BEntry entry;
  while (query.GetNextEntry(&entry, false) == B_OK) {
    BPath path;
    ASSERT_EQ(entry.GetPath(&path), B_OK);
    hits.push_back(path.Path());
  }
  std::sort(hits.begin(), hits.end());
  EXPECT_EQ(hits, (std::vector<std::string>{blue, earlier, typed}));
}

// A text longer than any first guess at its size is read whole and matches.
TEST(RealVolumeQuery, ALongTextAttributeIsMatched) {
  testsupport::TempDir dir(testsupport::tmpfsFolder());
  const std::string file = dir.file("zq8-long");
  ASSERT_TRUE(testsupport::writeFile(file, "x"));
  const std::string value = "blue" + std::string(6000, 'x');
  if (setxattr(file.c_str(), "user.zq8colour", value.data(), value.size(), 0) != 0)
    GTEST_SKIP() << "no user attributes on /dev/shm";
  BVolume volume(dev_for_path(dir.path().c_str()));
  BQuery query;
  ASSERT_EQ(query.SetPredicate("zq8colour==\"blue*\""), B_OK);
  ASSERT_EQ(query.SetVolume(&volume), B_OK);
  ASSERT_EQ(query.Fetch(), B_OK);
  BEntry entry;
  ASSERT_EQ(query.GetNextEntry(&entry), B_OK);
  EXPECT_EQ(entry._Path(), file);
  EXPECT_EQ(query.GetNextEntry(&entry), B_ENTRY_NOT_FOUND);
}

}  // namespace
