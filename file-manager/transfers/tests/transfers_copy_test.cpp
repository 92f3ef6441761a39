// The copy engine, the overwrite prompt and the entry operations: trees
// equal to `cp -a` (diff, modes, getfattr), the prompt answered by clicks,
// stops and write failures that leave the old target, a full volume, moves
// across and within volumes, and the Trash as trash-cli sees it.
#include "twofolders.h"
#include "CopyFile.h"
#include "CopyProgress.h"
#include "OverWin.h"

#include <HalvrenEntry.h>

#include <Button.h>
#include <ClockSource.h>
#include <Message.h>
#include <Directory.h>
#include <Entry.h>
#include <FindDirectory.h>
#include <Path.h>
#include <StringView.h>
#include <PathMap.h>
#include <TestKit.h>
#include <Trash.h>
#include <Volume.h>
#include <peer.h>
#include <tempdir.h>
#include "boundedthread.h"
#include <descriptors.h>
#include <peakmemory.h>
#include <sanitizers.h>
#include <smallstack.h>

#include <gtest/gtest.h>

#include <errno.h>
#include <pthread.h>
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <time.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <map>
#include <random>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <utility>
#include <vector>

using testsupport::run;
using testsupport::runOutput;
using testsupport::shellQuote;

namespace {

// Progress without a window: counts what the engine reports and stops
// once `stopAfter` bytes were copied (never when negative).
// A fake volume of 1 KiB blocks (1 GiB) at `folder` with `freeBlocks`
// free; its device, negative when it could not be added.
int32 AddKibVolume(const std::string& folder, const char* name, off_t freeBlocks,
                   uint32 flags = platform::FakeVolume().flags) {
  platform::FakeVolume fake;
  fake.folder = folder;
  fake.name = name;
  fake.flags = flags;
  fake.blockSize = 1024;
  fake.capacity = 1 << 30;
  fake.freeBytes = freeBlocks * 1024;
  return platform::add_fake_volume(fake);
}

class Progress : public CopyProgress {
 public:
  void FileStarted(const char* from, const char* to, int64) override {
    files++;
    started.emplace_back(from, to);
  }
  void BytesCopied(const char*, int64, int64 added) override { bytes += added; }
  bool CheckStop() override { return stopAfter >= 0 && bytes >= stopAfter; }
  void PromptShown() override { prompts++; }
  void PromptHidden() override {}
  void Alert(const char* text) override { alerts.push_back(text); }

  std::atomic<int> files{0};
  std::atomic<int64> bytes{0};
  std::atomic<int> prompts{0};
  int64 stopAfter = -1;
  std::vector<std::string> alerts;                           // by the operation's thread
  std::vector<std::pair<std::string, std::string>> started;  // from, to; likewise
};

void Shell(const std::string& command) { ASSERT_EQ(run(command), 0) << command; }

void Write(const std::string& path, const std::string& bytes) {
  ASSERT_TRUE(testsupport::writeFile(path, bytes)) << path;
}

void SetTime(const std::string& path, time_t when) {
  struct timespec times[2] = {{when, 0}, {when, 0}};
  ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW), 0) << path;
}

// Makes empty files of the given names in folder whose nodes ascend in
// that order, which is the order a tree copy takes them in. Files made one
// after another need not get ascending nodes (a volume may hand out node
// numbers from a batch per processor), so the names go to the files by
// their nodes.
void MakeInNodeOrder(const std::string& folder, const std::vector<std::string>& names) {
  std::vector<std::pair<ino_t, std::string>> made;
  for (size_t i = 0; i < names.size(); i++) {
    const std::string path = folder + "/.made" + std::to_string(i);
    Write(path, "");
    struct stat st;
    ASSERT_EQ(lstat(path.c_str(), &st), 0) << path;
    made.emplace_back(st.st_ino, path);
  }
  std::sort(made.begin(), made.end());
  for (size_t i = 0; i < names.size(); i++)
    ASSERT_EQ(rename(made[i].second.c_str(), (folder + "/" + names[i]).c_str()), 0) << names[i];
}

bool Exists(const std::string& path) {
  struct stat st;
  return lstat(path.c_str(), &st) == 0;
}

// Everything `ls -A` shows in a folder, one per line.
std::string Listing(const std::string& folder) { return runOutput("ls -A " + shellQuote(folder)); }

// Modes, kinds and link texts of a tree, NUL-separated and sorted.
std::string Shape(const std::string& root) {
  return runOutput("cd " + shellQuote(root) +
                   " && find . -printf '%m %y %P -> %l\\0' | sort -z | tr '\\0' '\\n'");
}

std::string UserAttributes(const std::string& root) {
  return runOutput("cd " + shellQuote(root) + " && getfattr -R -h -d -m '^user\\.' . 2>/dev/null");
}

class CopyTest : public TwoFolders {
 protected:
  void TearDown() override {
    if (prompt != nullptr && prompt->Lock()) prompt->Quit();
    EXPECT_TRUE(test_kit::WaitUntilIdle());
    TwoFolders::TearDown();
  }

  CopyOutcome CopyTo(const std::string& path, const std::string& folder, bool move = false,
                     CopyProgress* window = nullptr) {
    entry_ref ref;
    EXPECT_EQ(get_ref_for_path(path.c_str(), &ref), B_OK) << path;
    HalvrenEntry entry(&ref);
    return entry.CopyTo(folder.c_str(), window, prompt, move);
  }

  OverWin* MakePrompt() {
    prompt = new OverWin(BRect(100, 100, 600, 400), "Item Exists", nullptr);
    return prompt;
  }

  // Runs the operation on a thread of its own and answers each prompt it
  // raises with the next button of `answers` (by a click on the button),
  // the first prompt photographed when `png` is given. The prompts shown.
  int Answering(const std::function<void()>& operation, const std::vector<uint32>& answers,
                Progress* progress, const char* png = nullptr) {
    std::atomic<bool> done(false);
    testsupport::BoundedThread worker("the operation answering prompts", [&] {
      operation();
      done = true;
    });
    std::atomic<int> handled(0);  // read by the predicate, on any thread
    for (;;) {
      int32 id = test_kit::AddIdlePredicate(
          [&] { return done.load() || (progress->prompts > handled && prompt->IsShown()); });
      bool idle = test_kit::WaitUntilIdle();
      test_kit::RemoveIdlePredicate(id);
      if (done || !idle) break;
      if (handled >= (int)answers.size()) {
        ADD_FAILURE() << "an unexpected prompt";
        prompt->PostMessage(OW_CANCEL);
        handled++;
        continue;
      }
      if (handled == 0 && png != nullptr) {
        EXPECT_EQ(test_kit::SavePng(prompt, testsupport::besideProgram(png).c_str()), B_OK);
      }
      BRect frame;
      if (prompt->Lock()) {
        if (handled == 0) {
          firstLines.clear();
          for (int32 i = 0; i < 4; i++)
            firstLines.push_back(static_cast<BStringView*>(prompt->ChildAt(0)->ChildAt(i))->Text());
        }
        for (int32 i = 0; BView* view = prompt->ChildAt(0)->ChildAt(i); i++) {
          BButton* button = dynamic_cast<BButton*>(view);
          if (button != nullptr && button->Message()->what == answers[handled])
            frame = button->Frame();
        }
        prompt->Unlock();
      }
      EXPECT_TRUE(frame.IsValid()) << answers[handled];
      test_kit::Click(prompt,
                      BPoint((frame.left + frame.right) / 2, (frame.top + frame.bottom) / 2));
      handled++;
    }
    EXPECT_TRUE(worker.joinWithin(30))
        << "the operation had not ended 30 s after " << handled.load() << " of " << answers.size()
        << " prompts were answered";
    return handled;
  }

  OverWin* prompt = nullptr;
  // The texts of the first prompt Answering saw: the existing file and the
  // incoming one, then their size and date lines.
  std::vector<std::string> firstLines;
};

TEST(OverwriteInfo, SizesUpTo1024AreBytesAndLargerOnesTruncatedKiB) {
  struct Case {
    int64 size;
    const char* start;
  } cases[] = {{0, "0 Bytes  "},
               {1024, "1024 Bytes  "},
               {1025, "1 K  "},
               {2048, "2 K  "},
               {5000000000LL, "4882812 K  "}};
  time_t when = 1700000000;
  char date[64];
  ctime_r(&when, date);
  date[strlen(date) - 1] = '\0';
  for (const Case& c : cases)
    EXPECT_EQ(OverwriteInfoLine(c.size, when), std::string(c.start) + date) << c.size;
  // A time past any printable year leaves the date out.
  EXPECT_EQ(OverwriteInfoLine(1, std::numeric_limits<time_t>::max()), "1 Bytes  ");
}

// A tree with what trips copies up: empty and buffer-sized files, odd
// modes, attributes (one without a type code), a subfolder named like its
// parent, relative, broken and ancestor links, names with a newline,
// quotes and a non-UTF-8 byte.
TEST_F(CopyTest, ATreeCopiesEqualToCpA) {
  REQUIRE_TOOL("getfattr", "attr");
  REQUIRE_TOOL("setfattr", "attr");
  std::string tree = from + "/x";
  Shell("mkdir -p " + shellQuote(tree + "/x/deep") + " " + shellQuote(tree + "/ro"));
  Write(tree + "/empty", "");
  Write(tree + "/exact", std::string(524288, 'e'));
  Write(tree + "/bigger", std::string(524288 * 2 + 17, 'b'));
  Write(tree + "/x/deep/inner", "inner");
  Write(tree + "/new\nline \"quoted\" 'single' \xff\xfe", "odd name");
  Write(tree + "/ro/readonly", "ro");
  Write(tree + "/script", "#!/bin/sh\n");
  Shell("chmod 0755 " + shellQuote(tree + "/script") + " && chmod 0444 " +
        shellQuote(tree + "/ro/readonly") + " && chmod 0700 " + shellQuote(tree + "/x/deep") +
        " && chmod 0555 " + shellQuote(tree + "/ro"));
  Shell("setfattr -n user.BEOS:TYPE -v 0x4d494d53746578742f706c61696e00 " +
        shellQuote(tree + "/script"));
  Shell("setfattr -n user.comment -v 0x43535452686900 " + shellQuote(tree + "/empty"));
  // Another program's value, without a type code: copied as it is.
  Shell("setfattr -n user.note -v hi " + shellQuote(tree + "/bigger"));
  Shell("cd " + shellQuote(tree) + " && ln -s script rel && ln -s nowhere broken && ln -s .. up" +
        " && ln -s " + shellQuote(tree + "/exact") + " abs");

  Progress progress;
  EXPECT_EQ(CopyTo(tree, to, false, &progress), CopyOutcome::Copied);
  Shell("mkdir " + shellQuote(root.file("ref")) + " && cp -a " + shellQuote(tree) + " " +
        shellQuote(root.file("ref")));
  std::string ours = to + "/x", theirs = root.file("ref/x");
  EXPECT_EQ(run("diff -r --no-dereference " + shellQuote(ours) + " " + shellQuote(theirs)), 0);
  EXPECT_EQ(Shape(ours), Shape(theirs));
  EXPECT_NE(UserAttributes(ours).find("user.BEOS:TYPE"), std::string::npos);
  EXPECT_NE(UserAttributes(ours).find("user.note=\"hi\""), std::string::npos);
  EXPECT_EQ(UserAttributes(ours), UserAttributes(theirs));
  EXPECT_EQ(progress.files, 7);
  EXPECT_EQ(progress.bytes, 524288 * 3 + 17 + 5 + 8 + 2 + 10);
  EXPECT_EQ(Listing(to + "/x").find(".part"), std::string::npos) << "no temporary left";
  // The original is untouched by the copy.
  EXPECT_EQ(run("diff -r --no-dereference " + shellQuote(tree) + " " + shellQuote(theirs)), 0);
}

// Other programs' attribute values of every size copy byte for byte, as
// cp -a copies them: none, one byte, shorter than, as long as and longer
// than a type code, either side of the 4 KiB room the copy first reads a
// value into, one size drawn with a fixed seed and the largest value the
// kernel takes (tmpfs holds it, ext4 does not); and so do more names than
// fit the room one listing takes. getfattr -d judges both copies against
// what was written.
TEST_F(CopyTest, ForeignAttributeValuesOfEverySizeCopyAsCpACopiesThem) {
  REQUIRE_TOOL("getfattr", "attr");
  testsupport::TempDir shm(testsupport::tmpfsFolder());
  const std::string source = shm.file("sized"), ours = shm.file("ours"),
                    theirs = shm.file("theirs");
  Shell("mkdir " + shellQuote(ours) + " " + shellQuote(theirs));
  Write(source, "data");
  std::mt19937 random(20261214);
  const size_t drawn = std::uniform_int_distribution<size_t>(10, 65535)(random);
  std::map<std::string, std::string> values;
  for (size_t size :
       {size_t(0), size_t(1), size_t(3), size_t(4), size_t(5), size_t(9), size_t(4095),
        size_t(4096), size_t(4097), drawn, size_t(65535), size_t(65536)}) {
    std::string value(size, '\0');
    for (char& byte : value) byte = (char)random();
    values["user.s" + std::to_string(size)] = value;
  }
  values["user.colour"] = "blue";
  for (int n = 0; n < 200; n++) {
    char name[40];
    snprintf(name, sizeof name, "user.one-of-many-names-%03d", n);
    values[name] = std::to_string(n);
  }
  for (const auto& [name, value] : values) {
    if (setxattr(source.c_str(), name.c_str(), value.data(), value.size(), 0) != 0)
      GTEST_SKIP() << "/dev/shm keeps no user attribute " << name << " of " << value.size()
                   << " bytes here: " << strerror(errno);
  }
  EXPECT_EQ(CopyTo(source, ours), CopyOutcome::Copied);
  Shell("cp -a " + shellQuote(source) + " " + shellQuote(theirs));
  // Each value's start, length and a hash, in name order: a difference
  // shows in a line.
  auto summary = [](std::vector<std::string> lines) {
    std::sort(lines.begin(), lines.end());
    std::string text;
    for (const std::string& line : lines)
      text += line.substr(0, 40) + " " + std::to_string(line.size()) + " " +
              std::to_string(std::hash<std::string>()(line)) + "\n";
    return text;
  };
  auto dump = [&](const std::string& folder) {
    const std::string listing =
        runOutput("cd " + shellQuote(folder) + " && getfattr -d -e hex -m '^user\\.' sized");
    std::vector<std::string> lines;
    for (size_t at = 0, end; at < listing.size(); at = end + 1) {
      end = listing.find('\n', at);
      if (end == std::string::npos) end = listing.size();
      if (listing.compare(at, 5, "user.") == 0) lines.push_back(listing.substr(at, end - at));
    }
    return summary(lines);
  };
  std::vector<std::string> written;
  static const char kHex[] = "0123456789abcdef";
  for (const auto& [name, value] : values) {
    std::string line = name + "=0x";
    for (unsigned char byte : value) line += {kHex[byte >> 4], kHex[byte & 15]};
    written.push_back(line);
  }
  const std::string expected = summary(written);
  EXPECT_EQ(dump(shm.path()), expected) << "the size drawn was " << drawn;
  EXPECT_EQ(dump(ours), expected) << "the size drawn was " << drawn;
  EXPECT_EQ(dump(theirs), expected) << "the size drawn was " << drawn;
}

// The files of a folder are copied in the order of their nodes, not of
// their names (a cold copy then reads the volume mostly in order): files
// whose nodes ascend in the reverse of their names' order start in the
// order of their nodes.
TEST_F(CopyTest, TheFilesOfAFolderAreCopiedInTheOrderOfTheirNodes) {
  const std::string tree = from + "/made";
  ASSERT_EQ(mkdir(tree.c_str(), 0755), 0);
  std::vector<std::string> names, expected;
  for (char name = 'h'; name >= 'a'; name--) names.push_back(std::string(1, name));
  MakeInNodeOrder(tree, names);
  for (const std::string& name : names) {
    Write(tree + "/" + name, name);
    expected.push_back(tree + "/" + name);
  }

  class Started : public Progress {
   public:
    void FileStarted(const char* source, const char*, int64) override { order.push_back(source); }
    std::vector<std::string> order;
  } progress;
  EXPECT_EQ(CopyTo(tree, to, false, &progress), CopyOutcome::Copied);
  EXPECT_EQ(progress.order, expected);
}

// A file with holes - data at its start, in its middle, a hole at its end
// - copies with its holes, taking no more blocks than cp -a's copy, and
// reads the same.
TEST_F(CopyTest, AFileWithHolesKeepsThemAsCpAKeepsThem) {
  const std::string source = from + "/sparse", theirs = root.file("theirs");
  Shell("truncate -s 64M " + shellQuote(source) + " && printf start | dd of=" + shellQuote(source) +
        " conv=notrunc status=none && printf middle | dd of=" + shellQuote(source) +
        " bs=1M seek=40 conv=notrunc status=none");
  struct stat st;
  ASSERT_EQ(stat(source.c_str(), &st), 0);
  if (st.st_blocks * 512 >= st.st_size) GTEST_SKIP() << "this file system keeps no holes";
  Progress progress;
  EXPECT_EQ(CopyTo(source, to, false, &progress), CopyOutcome::Copied);
  Shell("cp -a " + shellQuote(source) + " " + shellQuote(theirs));
  EXPECT_EQ(run("cmp " + shellQuote(source) + " " + shellQuote(to + "/sparse")), 0);
  struct stat ours, cps;
  ASSERT_EQ(stat((to + "/sparse").c_str(), &ours), 0);
  ASSERT_EQ(stat(theirs.c_str(), &cps), 0);
  EXPECT_EQ(ours.st_size, st.st_size);
  EXPECT_LE(ours.st_blocks, cps.st_blocks) << "cp -a's copy takes " << cps.st_blocks * 512;
  EXPECT_EQ(progress.bytes, st.st_size) << "the holes count as copied";
}

TEST_F(CopyTest, CopiesOntoThemselvesOrBelowThemselvesAreRefused) {
  Shell("mkdir -p " + shellQuote(from + "/a/b"));
  Write(from + "/a/file", "f");
  std::string before = Shape(from);
  EXPECT_EQ(CopyTo(from + "/a/file", from + "/a"), CopyOutcome::Failed);
  EXPECT_EQ(CopyTo(from + "/a", from), CopyOutcome::Failed);
  EXPECT_EQ(CopyTo(from + "/a", from + "/a"), CopyOutcome::Failed);
  EXPECT_EQ(CopyTo(from + "/a", from + "/a/b"), CopyOutcome::Failed);
  // With a prompt at hand, a file onto itself is still refused, not asked about.
  MakePrompt();
  Progress progress;
  EXPECT_EQ(Answering(
                [&] {
                  EXPECT_EQ(CopyTo(from + "/a/file", from + "/a", false, &progress),
                            CopyOutcome::Failed);
                },
                {}, &progress),
            0);
  EXPECT_EQ(Shape(from), before);
}

// Every answer of the prompt, the "All" ones remembered, Older by the
// modification times (newer, older, equal), Cancel ending the operation.
// A message other than the six answers, a code either side of them,
// leaves the prompt waiting without an answer.
TEST_F(CopyTest, OnlyTheSixAnswersEndThePrompt) {
  MakePrompt();
  prompt->DoDisplay();
  for (uint32 what : {(uint32)OW_OVERWRITE - 1, (uint32)OW_CANCEL + 1}) {
    prompt->PostMessage(what);
    ASSERT_TRUE(test_kit::WaitUntilIdle());
    EXPECT_TRUE(prompt->IsShown()) << what;
    EXPECT_EQ(prompt->answer.load(), 0) << what;
  }
  prompt->PostMessage(OW_SKIP);
  ASSERT_TRUE(test_kit::WaitUntilIdle());
  EXPECT_FALSE(prompt->IsShown());
  EXPECT_EQ(prompt->answer.load(), (int32)OW_SKIP);
}

TEST_F(CopyTest, ThePromptsAnswersDecideEachExistingFile) {
  struct Case {
    const char* name;
    std::vector<uint32> answers;
    int prompts;
    const char* contents;  // of f1..f4 after the copy: N new, O old, - missing
    CopyOutcome outcome;
  } cases[] = {
      {"each", {OW_OVERWRITE, OW_SKIP, OW_OVERWRITE}, 3, "NONN", CopyOutcome::Skipped},
      {"all", {OW_OVERWRITE_ALL}, 1, "NNNN", CopyOutcome::Copied},
      {"skip then all", {OW_SKIP, OW_OVERWRITE_ALL}, 2, "ONNN", CopyOutcome::Skipped},
      {"skip all", {OW_SKIP_ALL}, 1, "OOON", CopyOutcome::Skipped},
      {"older", {OW_OVERWRITE_OLDER}, 1, "NOON", CopyOutcome::Skipped},
      {"cancel", {OW_CANCEL}, 1, "OOO-", CopyOutcome::Skipped},
  };
  bool photographed = false;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // One prompt per operation: its answers hold for that operation only.
    if (prompt != nullptr && prompt->Lock()) prompt->Quit();
    MakePrompt();
    Shell("rm -rf " + shellQuote(from + "/t") + " " + shellQuote(to + "/t") + " && mkdir " +
          shellQuote(from + "/t") + " " + shellQuote(to + "/t"));
    const time_t now = 1700000000;
    // The incoming f1 is newer, f2 older, f3 as old as the existing one;
    // the copy meets them in that order.
    const time_t incoming[3] = {now + 60, now - 60, now};
    MakeInNodeOrder(from + "/t", {"f1", "f2", "f3", "f4"});
    for (int i = 0; i < 4; i++) {
      std::string name = "/t/f" + std::to_string(i + 1);
      Write(from + name, "new" + std::to_string(i + 1));
      if (i == 3) continue;
      Write(to + name, "old" + std::to_string(i + 1));
      SetTime(to + name, now);
      SetTime(from + name, incoming[i]);
    }
    Progress progress;
    CopyOutcome outcome = CopyOutcome::Failed;
    int shown = Answering([&] { outcome = CopyTo(from + "/t", to, false, &progress); }, c.answers,
                          &progress, photographed ? nullptr : "overwin_item_exists.png");
    photographed = true;
    EXPECT_EQ(firstLines, (std::vector<std::string>{
                              "Overwrite: " + to + "/t/f1", "With file: " + from + "/t/f1",
                              OverwriteInfoLine(4, now), OverwriteInfoLine(4, now + 60)}));
    EXPECT_EQ(shown, c.prompts);
    EXPECT_EQ(progress.prompts, c.prompts);
    EXPECT_EQ(outcome, c.outcome);
    for (int i = 0; i < 4; i++) {
      std::string path = to + "/t/f" + std::to_string(i + 1);
      std::string expected = c.contents[i] == 'N'   ? "new" + std::to_string(i + 1)
                             : c.contents[i] == 'O' ? "old" + std::to_string(i + 1)
                                                    : "";
      EXPECT_EQ(testsupport::readFile(path), expected) << path;
      EXPECT_EQ(Exists(path), c.contents[i] != '-') << path;
    }
    EXPECT_EQ(Listing(to + "/t").find(".part"), std::string::npos);
  }
}

// A link copied onto a name that is taken asks as a file does: replaced
// by the link at Overwrite, kept at Skip, and neither counts as a failure.
TEST_F(CopyTest, ALinkOntoATakenNameAsksThePrompt) {
  struct Case {
    const char* name;
    const char* existing;  // shell command making `to`/l
    uint32 answer;
    CopyOutcome outcome;
    const char* afterwards;  // readlink of `to`/l, "" for the kept file
    const char* size;        // the existing entry's own size, a link's not followed
  } const cases[] = {
      {"a file, replaced", "echo old >", OW_OVERWRITE, CopyOutcome::Copied, "target\n",
       "4 Bytes  "},
      {"a file, kept", "echo old >", OW_SKIP, CopyOutcome::Skipped, "", "4 Bytes  "},
      {"a link, replaced", "ln -s elsewhere", OW_OVERWRITE, CopyOutcome::Copied, "target\n",
       "9 Bytes  "},
  };
  Shell("ln -s target " + shellQuote(from + "/l"));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (prompt != nullptr && prompt->Lock()) prompt->Quit();
    MakePrompt();
    Shell("rm -f " + shellQuote(to + "/l") + " && " + c.existing + " " + shellQuote(to + "/l"));
    Progress progress;
    CopyOutcome outcome = CopyOutcome::Failed;
    EXPECT_EQ(Answering([&] { outcome = CopyTo(from + "/l", to, false, &progress); }, {c.answer},
                        &progress),
              1);
    ASSERT_EQ(firstLines.size(), 4u);
    EXPECT_EQ(firstLines[0], "Overwrite: " + to + "/l");
    EXPECT_EQ(firstLines[1], "With file: " + from + "/l");
    EXPECT_EQ(firstLines[2].rfind(c.size, 0), 0u) << firstLines[2];
    EXPECT_EQ(outcome, c.outcome);
    EXPECT_EQ(runOutput("readlink " + shellQuote(to + "/l")), c.afterwards);
    if (c.afterwards[0] == '\0') {
      EXPECT_EQ(testsupport::readFile(to + "/l"), "old\n");
    }
    EXPECT_EQ(Listing(to), "l\n") << "no temporary is left";
  }
}

// A tree copy looks up no names in a folder it made itself; a name taken
// there meanwhile by another program is still never clobbered unasked: it
// is settled as an existing target would have been.
TEST_F(CopyTest, ANameTakenInAFreshFolderIsTreatedAsAnExistingTarget) {
  struct Case {
    const char* name;
    const char* existing;  // shell command making `to`/f
    int32 stored;          // the prompt's remembered answer; 0: no prompt
    status_t status;
    CopyOutcome outcome;
    const char* afterwards;  // `to`/f's contents; null: still a folder
  } const cases[] = {
      {"no prompt", "echo old >", 0, B_FILE_EXISTS, CopyOutcome::Failed, "old\n"},
      {"skip all", "echo old >", OW_SKIP_ALL, B_OK, CopyOutcome::Skipped, "old\n"},
      {"overwrite all", "echo old >", OW_OVERWRITE_ALL, B_OK, CopyOutcome::Copied, "new"},
      {"a folder", "mkdir", OW_OVERWRITE_ALL, B_IS_A_DIRECTORY, CopyOutcome::Failed, nullptr},
  };
  Write(from + "/f", "new");
  entry_ref ref;
  ASSERT_EQ(get_ref_for_path((from + "/f").c_str(), &ref), B_OK);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (prompt != nullptr && prompt->Lock()) prompt->Quit();
    prompt = nullptr;
    if (c.stored != 0) MakePrompt()->answer.store(c.stored);
    Shell("rm -rf " + shellQuote(to + "/f") + " && " + c.existing + " " + shellQuote(to + "/f"));
    CopyFolders folders;
    folders.source = open(from.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    folders.destination = open(to.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    folders.destinationPath = to;
    folders.sourceDevice = dev_for_path(from.c_str());
    folders.destinationDevice = dev_for_path(to.c_str());
    folders.fresh = true;
    HalvrenEntry source(&ref);
    CopyOutcome outcome = CopyOutcome::Copied;
    EXPECT_EQ(CopyFileBetween(&source, folders, "f", nullptr, prompt, &outcome, false), c.status);
    close(folders.source);
    close(folders.destination);
    EXPECT_EQ(outcome, c.outcome);
    struct stat st;
    ASSERT_EQ(lstat((to + "/f").c_str(), &st), 0);
    if (c.afterwards == nullptr)
      EXPECT_TRUE(S_ISDIR(st.st_mode));
    else
      EXPECT_EQ(testsupport::readFile(to + "/f"), c.afterwards);
    EXPECT_EQ(Listing(to), "f\n") << "no temporary is left";
  }
}

// A stop between buffers, or a write the file system refuses, leaves the
// old target whole and no temporary; the failure is the result.
TEST_F(CopyTest, AStopOrAWriteFailureInsideALargeFileLeavesTheOldTarget) {
  Write(from + "/large", std::string(8 << 20, 'L'));
  struct Case {
    const char* name;
    bool stop;
  } cases[] = {{"stop", true}, {"write failure", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Write(to + "/large", "the old target");
    MakePrompt()->answer = OW_OVERWRITE_ALL;
    Progress progress;
    progress.stopAfter = c.stop ? 1 : -1;
    struct rlimit saved;
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    // The engine itself keeps the limit's signal from ending the program.
    if (!c.stop) {
      struct rlimit small = saved;
      small.rlim_cur = 1 << 20;
      ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    }
    entry_ref source, target;
    ASSERT_EQ(get_ref_for_path((from + "/large").c_str(), &source), B_OK);
    ASSERT_EQ(get_ref_for_path((to + "/large").c_str(), &target), B_OK);
    HalvrenEntry entry(&source);
    CopyOutcome outcome;
    status_t status = CopyFile(&entry, &target, &progress, prompt, true, &outcome);
    setrlimit(RLIMIT_FSIZE, &saved);
    EXPECT_NE(status, B_OK);
    if (c.stop) {
      EXPECT_EQ(status, B_ERROR);
    }
    EXPECT_EQ(outcome, CopyOutcome::Failed);
    EXPECT_EQ(testsupport::readFile(to + "/large"), "the old target");
    EXPECT_EQ(Listing(to), "large\n") << "no temporary left";
    if (prompt->Lock()) prompt->Quit();
    prompt = nullptr;
  }
}

TEST_F(CopyTest, AFullVolumeTellsTheProgressTheSpaceAlertForEachFileAndNothingIsWritten) {
  REQUIRE_TOOL("setfattr", "attr");
  int32 device = AddKibVolume(to, "Full", 129);  // one block above the reserve
  ASSERT_GE(device, 0);
  Shell("mkdir " + shellQuote(from + "/t"));
  Write(from + "/t/small", "");  // 1 + 2 blocks: too many
  Write(from + "/t/large", std::string(100000, 'l'));
  Progress progress;
  EXPECT_EQ(CopyTo(from + "/t", to, false, &progress), CopyOutcome::Failed);
  EXPECT_EQ(progress.alerts,
            std::vector<std::string>(2, "Cannot Copy file.\nInsufficient space on destination."));
  EXPECT_EQ(Listing(to + "/t"), "");
  // Asked not to check, the engine copies all the same.
  entry_ref source;
  ASSERT_EQ(get_ref_for_path((from + "/t/large").c_str(), &source), B_OK);
  HalvrenEntry entry(&source);
  CopyOutcome outcome;
  progress.alerts.clear();
  EXPECT_EQ(CopyFile(&entry, (to + "/unchecked").c_str(), &progress, nullptr, false, &outcome),
            B_OK);
  EXPECT_EQ(testsupport::readFile(to + "/unchecked"), std::string(100000, 'l'));
  EXPECT_TRUE(progress.alerts.empty());
  // Without a progress to tell, the refusal stays in the result.
  ASSERT_EQ(get_ref_for_path((from + "/t/small").c_str(), &source), B_OK);
  HalvrenEntry small(&source);
  EXPECT_EQ(CopyFile(&small, (to + "/small").c_str(), nullptr, nullptr, true, &outcome),
            B_DEVICE_FULL);
  platform::remove_fake_volume(device);

  // A volume with room that keeps no attributes gets the data only.
  device = AddKibVolume(to, "Full", 1 << 20, B_FS_IS_PERSISTENT);
  ASSERT_GE(device, 0);
  Shell("setfattr -n user.note -v kept-back " + shellQuote(from + "/t/large"));
  EXPECT_EQ(CopyTo(from + "/t", to, false, &progress), CopyOutcome::Copied);
  EXPECT_EQ(testsupport::readFile(to + "/t/large"), std::string(100000, 'l'));
  EXPECT_EQ(UserAttributes(to + "/t"), "");
  EXPECT_TRUE(progress.alerts.empty());
  platform::remove_fake_volume(device);
}

// A file that needs exactly the blocks above the reserve fits; one block
// fewer gets the space alert. 100000 bytes in 1 KiB blocks: 98 data blocks
// and one more.
TEST_F(CopyTest, AnEntryNeitherFileFolderNorLinkIsToldAndTheRestIsCopied) {
  Shell("mkdir " + shellQuote(from + "/t") + " && mkfifo " + shellQuote(from + "/t/pipe"));
  Write(from + "/t/file", "x");
  Progress progress;
  EXPECT_EQ(CopyTo(from + "/t", to, false, &progress), CopyOutcome::Failed);
  EXPECT_EQ(progress.alerts,
            std::vector<std::string>{"Error - Halvren Entry is not a File, Dir, or Link"});
  EXPECT_EQ(Listing(to + "/t"), "file\n");
  // Without a progress the refusal is in the outcome alone.
  EXPECT_EQ(CopyTo(from + "/t/pipe", to), CopyOutcome::Failed);
  EXPECT_EQ(Listing(to), "t\n");
}

TEST_F(CopyTest, AFileFitsWhenItsBlocksLeaveExactlyTheReserve) {
  Write(from + "/data", std::string(100000, 'd'));
  const struct {
    off_t freeBlocks;
    CopyOutcome outcome;
  } cases[] = {{128 + 99, CopyOutcome::Copied}, {128 + 98, CopyOutcome::Failed}};
  for (const auto& c : cases) {
    const std::string folder = to + "/free" + std::to_string(c.freeBlocks);
    Shell("mkdir " + shellQuote(folder));
    int32 device = AddKibVolume(folder, "Tight", c.freeBlocks, B_FS_IS_PERSISTENT);
    ASSERT_GE(device, 0);
    Progress progress;
    EXPECT_EQ(CopyTo(from + "/data", folder, false, &progress), c.outcome)
        << c.freeBlocks << " blocks free";
    EXPECT_EQ(Listing(folder), c.outcome == CopyOutcome::Copied ? "data\n" : "");
    EXPECT_EQ(progress.alerts.size(), c.outcome == CopyOutcome::Copied ? 0u : 1u);
    platform::remove_fake_volume(device);
  }
}

// A sparse file needs room for its data, not its length: 1 GB with two
// extents of 64 KiB (128 blocks of 1 KiB and one more) fits where 300
// blocks are free above the reserve, and its copy keeps the holes; one
// block fewer than it needs is refused.
TEST_F(CopyTest, ASparseFileFitsWhereItsDataFits) {
  const std::string sparse = from + "/sparse";
  Shell("dd if=/dev/urandom of=" + shellQuote(sparse) + " bs=64k count=1 status=none && " +
        "dd if=/dev/urandom of=" + shellQuote(sparse) + " bs=64k count=1 seek=8000 conv=notrunc " +
        "status=none && truncate -s 1G " + shellQuote(sparse));
  struct stat st;
  ASSERT_EQ(stat(sparse.c_str(), &st), 0);
  if ((int64)st.st_blocks * 512 >= st.st_size) GTEST_SKIP() << "the file system keeps no holes";
  const int32 tight = AddKibVolume(to, "Tight", 128 + 128, B_FS_IS_PERSISTENT);
  ASSERT_GE(tight, 0);
  EXPECT_EQ(CopyTo(sparse, to), CopyOutcome::Failed);
  EXPECT_EQ(Listing(to), "");
  platform::remove_fake_volume(tight);
  int32 device = AddKibVolume(to, "Small", 128 + 300, B_FS_IS_PERSISTENT);
  ASSERT_GE(device, 0);
  Progress progress;
  EXPECT_EQ(CopyTo(sparse, to, false, &progress), CopyOutcome::Copied);
  EXPECT_TRUE(progress.alerts.empty());
  platform::remove_fake_volume(device);
  // Its data where it was (comparing the whole gigabyte would take long).
  auto extent = [](const std::string& path, off_t at) {
    std::string bytes(65536, '\0');
    const int fd = open(path.c_str(), O_RDONLY);
    const ssize_t got = pread(fd, &bytes[0], bytes.size(), at);
    close(fd);
    return got == (ssize_t)bytes.size() ? bytes : std::string();
  };
  for (off_t at : {(off_t)0, (off_t)8000 * 65536}) {
    EXPECT_FALSE(extent(sparse, at).empty());
    EXPECT_TRUE(extent(sparse, at) == extent(to + "/sparse", at)) << "the data at " << at;
  }
  struct stat copied;
  ASSERT_EQ(stat((to + "/sparse").c_str(), &copied), 0);
  EXPECT_EQ(copied.st_size, st.st_size);
  EXPECT_LT((int64)copied.st_blocks * 512, 1 << 20) << "the copy keeps the holes";
}

// A volume copied within is asked once per copy, and the next copy to
// another volume asks that one: the source's tight volume at the root of
// both folders refuses 100000 bytes (99 blocks, one above the room), a
// roomy volume below takes them, and the tight one refuses them again.
TEST_F(CopyTest, EachCopyIsCheckedAgainstTheRoomOfItsOwnDestinationVolume) {
  Write(from + "/data", std::string(100000, 'd'));
  const std::string roomy = to + "/roomy";
  Shell("mkdir " + shellQuote(roomy));
  const int32 tight = AddKibVolume(root.path(), "Tight", 128 + 98, B_FS_IS_PERSISTENT);
  const int32 below = AddKibVolume(roomy, "Roomy", 1 << 20, B_FS_IS_PERSISTENT);
  ASSERT_GE(tight, 0);
  ASSERT_GE(below, 0);
  const struct {
    std::string folder;
    CopyOutcome outcome;
  } copies[] = {{roomy, CopyOutcome::Copied},
                {to, CopyOutcome::Failed},
                {roomy + "/again", CopyOutcome::Copied},
                {to, CopyOutcome::Failed}};
  Shell("mkdir " + shellQuote(roomy + "/again"));
  for (const auto& c : copies) {
    Progress progress;
    EXPECT_EQ(CopyTo(from + "/data", c.folder, false, &progress), c.outcome) << c.folder;
    EXPECT_EQ(Exists(c.folder + "/data"), c.outcome == CopyOutcome::Copied) << c.folder;
  }
  platform::remove_fake_volume(tight);
  // The same volume with room for the file: a copy within it fits.
  const int32 fits = AddKibVolume(root.path(), "Fits", 128 + 99, B_FS_IS_PERSISTENT);
  ASSERT_GE(fits, 0);
  EXPECT_EQ(CopyTo(from + "/data", to), CopyOutcome::Copied);
  platform::remove_fake_volume(fits);
  platform::remove_fake_volume(below);
}

// KiB blocks of the data extents the file system reports for `path`.
off_t DataKib(const std::string& path) {
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  off_t kib = 0;
  for (off_t at = 0, data; fd >= 0 && (data = lseek(fd, at, SEEK_DATA)) >= 0;) {
    at = lseek(fd, data, SEEK_HOLE);
    kib += (at - data + 1023) / 1024;
  }
  if (fd >= 0) close(fd);
  return kib;
}

// The free count remembered between copies falls by a sparse file's data,
// not its length, whether its holes were looked for before the copy or
// only by it: two files of 16 MiB (16,384 blocks of 1 KiB) holding 64 KiB
// and 1 MiB go one after the other where 500 blocks are free beyond the
// first one's length; then a plain file that takes exactly the room their
// data left fits, and an empty one after it does not.
TEST_F(CopyTest, TheRoomLeftAfterASparseFileIsWhatItsDataTook) {
  Shell("dd if=/dev/urandom of=" + shellQuote(from + "/few") + " bs=64k count=1 status=none && " +
        "truncate -s 16M " + shellQuote(from + "/few"));
  Shell("dd if=/dev/urandom of=" + shellQuote(from + "/more") +
        " bs=64k count=16 seek=100 status=none && truncate -s 16M " + shellQuote(from + "/more"));
  off_t taken = 0;
  for (const char* name : {"few", "more"}) {
    struct stat st;
    ASSERT_EQ(stat((from + "/" + name).c_str(), &st), 0);
    if ((int64)st.st_blocks * 512 >= st.st_size) GTEST_SKIP() << "the file system keeps no holes";
    taken += DataKib(from + "/" + name) + 1;  // and the node's block
  }
  const off_t freeBlocks = 128 + 16385 + 500;
  const off_t roomLeft = freeBlocks - 128 - taken;
  // A plain file of roomLeft - 1 KiB and its node take the room exactly.
  Shell("head -c " + std::to_string((roomLeft - 1) * 1024) + " /dev/zero > " +
        shellQuote(from + "/fits"));
  Write(from + "/empty", "");
  const int32 device = AddKibVolume(to, "Sparse", freeBlocks, B_FS_IS_PERSISTENT);
  ASSERT_GE(device, 0);
  // The engine trusts a volume's free count for a second of the kits'
  // clock: held still, so that a slow machine does not ask the fake
  // volume (whose count the copies do not lower) again half way.
  platform::ScopedVirtualClock clock;
  const struct {
    const char* name;
    status_t status;
  } copies[] = {{"few", B_OK}, {"more", B_OK}, {"fits", B_OK}, {"empty", B_DEVICE_FULL}};
  for (const auto& c : copies) {
    entry_ref ref;
    ASSERT_EQ(get_ref_for_path((from + "/" + c.name).c_str(), &ref), B_OK);
    HalvrenEntry entry(&ref);
    CopyOutcome outcome;
    EXPECT_EQ(CopyFile(&entry, (to + "/" + c.name).c_str(), nullptr, nullptr, true, &outcome),
              c.status)
        << c.name;
    if (c.status != B_OK) continue;
    EXPECT_EQ(run("cmp " + shellQuote(from + "/" + c.name) + " " + shellQuote(to + "/" + c.name)),
              0)
        << c.name;
  }
  platform::remove_fake_volume(device);
}

// Block estimates: data blocks plus one, attributes where the volume keeps
// them, the small-data area of "bfs" volumes.
TEST_F(CopyTest, PreflightEstimatesBlocksForDataAndAttributes) {
  REQUIRE_TOOL("setfattr", "attr");
  Write(from + "/plain", std::string(10000, 'p'));
  Write(from + "/tagged", std::string(10000, 't'));
  Write(from + "/pair", std::string(10000, 't'));
  // Each attribute: 4 type bytes + 900 of data, a name of 9: 922 bytes
  // of the small-data area.
  for (const char* tagged : {"tagged", "pair"})
    Shell("setfattr -n user.ten-chars -v 0x" + std::string(1808, '4') + " " +
          shellQuote(from + "/" + tagged));
  Shell("setfattr -n user.ten-charz -v 0x" + std::string(1808, '4') + " " +
        shellQuote(from + "/pair"));
  struct Case {
    const char* file;
    off_t blockSize;
    uint32 flags;
    const char* fileSystem;
    off_t blocks;
  } cases[] = {
      {"plain", 2048, 0, "ext4", 6},
      {"plain", 2048, B_FS_HAS_ATTR, "ext4", 8},
      {"tagged", 1024, B_FS_HAS_ATTR, "bfs", 17},
      {"tagged", 4096, B_FS_HAS_ATTR, "bfs", 6},
      // The small-data area ends 232 bytes before the block's end: 922
      // bytes fit in blocks of 1155, not of 1154; one attribute of two
      // fits in blocks of 2048.
      {"tagged", 1154, B_FS_HAS_ATTR, "bfs", 16},
      {"tagged", 1155, B_FS_HAS_ATTR, "bfs", 12},
      {"pair", 2048, B_FS_HAS_ATTR, "bfs", 12},
      // Attributes without an index add no index bytes, however small
      // the blocks.
      {"tagged", 512, B_FS_HAS_ATTR, "bfs", 28},
      // A volume that gives no block size is counted in bytes.
      {"plain", 0, B_FS_HAS_ATTR, "ext4", 10003},
  };
  fs_info source;
  ASSERT_EQ(fs_stat_dev(dev_for_path(from.c_str()), &source), B_OK);
  for (const Case& c : cases) {
    fs_info destination = source;
    destination.block_size = c.blockSize;
    destination.flags = c.flags;
    snprintf(destination.fsh_name, sizeof(destination.fsh_name), "%s", c.fileSystem);
    entry_ref ref;
    ASSERT_EQ(get_ref_for_path((from + "/" + c.file).c_str(), &ref), B_OK);
    off_t blocks = 0;
    ASSERT_EQ(preflight_file_size(&ref, &source, &destination, &blocks), B_OK);
    EXPECT_EQ(blocks, c.blocks) << c.file << " " << c.blockSize << " " << c.fileSystem;
  }
}

// A move copies and then removes each source entry; what was kept at the
// prompt stays at the source with its folders. Across volumes (/tmp to
// /dev/shm) and within one, modes and times kept.
TEST_F(CopyTest, MovesRemoveSourcesOnlyAfterCompleteCopiesAndSkipKeepsThem) {
  testsupport::TempDir onTmpfs(testsupport::tmpfsFolder());
  std::vector<std::string> targets = {to};
  struct stat shm, here;
  if (stat(onTmpfs.path().c_str(), &shm) == 0 && stat(to.c_str(), &here) == 0 &&
      shm.st_dev != here.st_dev)
    targets.push_back(onTmpfs.path());
  MakePrompt();
  for (const std::string& target : targets) {
    SCOPED_TRACE(target);
    Shell("rm -rf " + shellQuote(from + "/m") + " && mkdir -p " + shellQuote(from + "/m/sub") +
          " " + shellQuote(target + "/m"));
    Write(from + "/m/clash", "incoming");
    Write(target + "/m/clash", "existing");
    Write(from + "/m/sub/file", "moved");
    Write(from + "/m/sub/new\nline \"q\" \xff", "odd");
    Shell("chmod 0751 " + shellQuote(from + "/m/sub/file") + " && ln -s ../clash " +
          shellQuote(from + "/m/sub/link"));
    SetTime(from + "/m/sub/file", 1600000000);
    Progress progress;
    CopyOutcome outcome = CopyOutcome::Failed;
    int shown = Answering([&] { outcome = CopyTo(from + "/m", target, true, &progress); },
                          {OW_SKIP}, &progress);
    EXPECT_EQ(shown, 1);
    EXPECT_EQ(outcome, CopyOutcome::Skipped);
    EXPECT_EQ(testsupport::readFile(from + "/m/clash"), "incoming") << "kept at the source";
    EXPECT_EQ(testsupport::readFile(target + "/m/clash"), "existing");
    EXPECT_FALSE(Exists(from + "/m/sub")) << "moved whole, then removed";
    EXPECT_EQ(testsupport::readFile(target + "/m/sub/file"), "moved");
    EXPECT_EQ(runOutput("stat -c '%a %Y' " + shellQuote(target + "/m/sub/file")),
              "751 1600000000\n");
    EXPECT_EQ(runOutput("readlink " + shellQuote(target + "/m/sub/link")), "../clash\n");
    EXPECT_EQ(testsupport::readFile(target + "/m/sub/new\nline \"q\" \xff"), "odd");
  }
}

// Progress that changes the tree once, as the first file starts: after
// the folder being copied was listed and before its next entries open.
class SwapAtFirstFile : public Progress {
 public:
  explicit SwapAtFirstFile(std::function<void()> swap) : swap(std::move(swap)) {}
  void FileStarted(const char* from, const char* to, int64 size) override {
    Progress::FileStarted(from, to, size);
    if (swap) std::exchange(swap, nullptr)();
  }
  std::function<void()> swap;
};

// A folder and a file of the tree swapped for links out of it after they
// were listed are never followed: what the links reach is not copied.
TEST_F(CopyTest, ATreeCopyNeverFollowsAFolderOrFileSwappedForALink) {
  const std::string outside = root.file("outside");
  Shell("mkdir -p " + shellQuote(from + "/m/sub") + " " + shellQuote(outside));
  MakeInNodeOrder(from + "/m", {"first", "second"});
  Write(from + "/m/sub/inner", "inner");
  Write(outside + "/secret", "secret");
  SwapAtFirstFile progress([&] {
    Shell("mv " + shellQuote(from + "/m/sub") + " " + shellQuote(from + "/m/sub.moved") +
          " && ln -s " + shellQuote(outside) + " " + shellQuote(from + "/m/sub") + " && ln -sf " +
          shellQuote(outside + "/secret") + " " + shellQuote(from + "/m/second"));
  });
  EXPECT_EQ(CopyTo(from + "/m", to, false, &progress), CopyOutcome::Failed);
  EXPECT_TRUE(Exists(to + "/m/first"));
  EXPECT_FALSE(Exists(to + "/m/second"));
  EXPECT_FALSE(Exists(to + "/m/sub/secret"));
  EXPECT_EQ(testsupport::readFile(outside + "/secret"), "secret");
}

// A chain of `levels` folders of testsupport::kDeepLevel below the folder
// `top` (made), holding "bottom" with "ten bytes!" at its end.
void MakeChain(const std::string& top, int levels) {
  ASSERT_TRUE(testsupport::makeChain(top, levels, testsupport::kDeepLevel, 0750, 0640)) << top;
}

// A move removes each source within the folder it copied it from: a folder
// swapped for a link while its file was copied leaves what the link
// reaches alone, and a tree deeper than PATH_MAX moves whole.
TEST_F(CopyTest, AMoveRemovesItsSourcesOnlyInsideTheTreeAtAnyDepth) {
  const std::string outside = root.file("outside");
  Shell("mkdir -p " + shellQuote(from + "/m/sub") + " " + shellQuote(outside));
  Write(from + "/m/sub/file", "moved");
  Write(outside + "/file", "kept");
  SwapAtFirstFile progress([&] {
    Shell("mv " + shellQuote(from + "/m/sub") + " " + shellQuote(from + "/m/sub.moved") +
          " && ln -s " + shellQuote(outside) + " " + shellQuote(from + "/m/sub"));
  });
  EXPECT_EQ(CopyTo(from + "/m", to, true, &progress), CopyOutcome::Failed);
  EXPECT_EQ(testsupport::readFile(to + "/m/sub/file"), "moved");
  EXPECT_EQ(testsupport::readFile(outside + "/file"), "kept");
  EXPECT_FALSE(Exists(from + "/m/sub.moved/file"));

  MakeChain(from + "/deep", 24);
  EXPECT_EQ(CopyTo(from + "/deep", to, true), CopyOutcome::Copied);
  EXPECT_FALSE(Exists(from + "/deep"));
  EXPECT_EQ(runOutput("find " + shellQuote(to + "/deep") +
                      " -name bottom -perm 0640 -execdir cat {} + -o -type d ! -perm 0750 -print"),
            "ten bytes!");
  // The deep tree, which the folder's own removal cannot reach.
  Shell("rm -rf " + shellQuote(to + "/deep") + " " + shellQuote(from + "/deep"));
}

// The folders of the tree at `path` and the text of its files named
// "bottom", as find sees them (at any depth).
std::string ChainShape(const std::string& path) {
  return runOutput("find " + shellQuote(path) + " -type d -printf . | wc -c; find " +
                   shellQuote(path) + " -name bottom -execdir cat {} +");
}

// Each file of a tree is reported from and to its own paths, whichever
// folders the copy entered and left before it.
TEST_F(CopyTest, EachFileOfATreeIsReportedFromAndToItsOwnPaths) {
  Shell("mkdir -p " + shellQuote(from + "/m/a/deeper") + " " + shellQuote(from + "/m/b"));
  for (const char* file : {"m/top", "m/a/x", "m/a/deeper/w", "m/b/y"})
    Write(from + "/" + file, file);
  Progress progress;
  EXPECT_EQ(CopyTo(from + "/m", to, false, &progress), CopyOutcome::Copied);
  std::sort(progress.started.begin(), progress.started.end());
  std::vector<std::pair<std::string, std::string>> expected;
  for (const char* file : {"m/a/deeper/w", "m/a/x", "m/b/y", "m/top"})
    expected.emplace_back(from + "/" + file, to + "/" + file);
  EXPECT_EQ(progress.started, expected);
}

// A chain of 600 folders with names of 200 bytes (120 KB of path) copies
// and moves whole on a thread with 256 KiB of stack, too small for a frame
// per level, and in memory that grows with the depth, not its square:
// under 16 MiB at the peak where a path kept per level takes 600 times an
// average of 60 KB.
TEST_F(CopyTest, ADeepChainCopiesAndMovesOnASmallStackInMemoryThatFollowsItsDepth) {
  // On tmpfs: six hundred folders made and removed on a disk take seconds.
  testsupport::TempDir shm(testsupport::tmpfsFolder());
  const std::string source = shm.file("from"), into = shm.file("to");
  Shell("mkdir " + shellQuote(source) + " " + shellQuote(into));
  const int levels = 600;
  MakeChain(source + "/chain", levels);
  const std::string shape = std::to_string(levels + 1) + "\nten bytes!";
  ASSERT_EQ(ChainShape(source + "/chain"), shape);
  Shell("mkdir " + shellQuote(into + "/copied") + " " + shellQuote(into + "/moved"));
  for (const bool move : {false, true}) {
    const std::string folder = into + (move ? "/moved" : "/copied");
    SCOPED_TRACE(folder);
    const bool measured = !testsupport::kSanitized && testsupport::resetPeakMemory();
    const long base = testsupport::statusKib("VmRSS");
    CopyOutcome outcome = CopyOutcome::Failed;
    ASSERT_TRUE(testsupport::runOnSmallStack(256 << 10, "the deep chain's copy", [&] {
      outcome = CopyTo(source + "/chain", folder, move);
    }));
    if (measured) {
      EXPECT_LT(testsupport::peakGrowthKib(base), 16 << 10) << "KiB at the peak";
    }
    EXPECT_EQ(outcome, CopyOutcome::Copied);
    EXPECT_EQ(ChainShape(folder + "/chain"), shape);
  }
  EXPECT_FALSE(Exists(source + "/chain")) << "moved";
  Shell("rm -rf " + shellQuote(shm.path()) + "/*");
}

// Deeper than the descriptors the process may hold (a chain of 100 folders
// with 40 or 41 descriptors to spare, so that opening a folder and listing
// it each meet the limit first once), every walk says so rather than
// giving a short result: the size is not whole, a copy and a move fail
// with the alert and remove nothing, a delete fails; with the limit back,
// the size is whole and all ten bytes are there.
TEST_F(CopyTest, ATreeDeeperThanTheOpenFileLimitIsReportedByEveryWalk) {
  MakeChain(from + "/chain", 100);
  entry_ref ref;
  ASSERT_EQ(get_ref_for_path((from + "/chain").c_str(), &ref), B_OK);
  HalvrenEntry chain(&ref);
  const std::vector<std::string> alert = {
      "Cannot copy the whole folder.\nIt is deeper than the folders this program may open at "
      "once."};
  for (const int spare : {40, 41}) {
    SCOPED_TRACE(spare);
    Shell("rm -rf " + shellQuote(to) + "/* && mkdir " + shellQuote(to + "/moved"));
    Progress copied, moved;
    {
      testsupport::ScopedFileLimit limit(spare);
      ASSERT_TRUE(limit.Lowered());
      bool whole = true;
      chain.CopySize(&whole);
      EXPECT_FALSE(whole) << "the size";
      EXPECT_EQ(CopyTo(from + "/chain", to, false, &copied), CopyOutcome::Failed);
      EXPECT_EQ(CopyTo(from + "/chain", to + "/moved", true, &moved), CopyOutcome::Failed);
      EXPECT_FALSE(chain.DeleteEntry());
    }
    EXPECT_EQ(copied.alerts, alert);
    EXPECT_EQ(moved.alerts, alert);
    bool whole = false;
    EXPECT_EQ(chain.CopySize(&whole), 10);
    EXPECT_TRUE(whole);
    EXPECT_EQ(ChainShape(from + "/chain"), "101\nten bytes!");
  }
  Shell("rm -rf " + shellQuote(to) + "/* " + shellQuote(from + "/chain"));
}

// A folder moved to another volume keeps its user attributes, a folder
// below it too (a move keeps what it moves); a plain copy gives folders
// none, and a folder merged into keeps its own.
TEST_F(CopyTest, AFolderMovedToAnotherVolumeKeepsItsAttributes) {
  REQUIRE_TOOL("setfattr", "attr");
  testsupport::TempDir other(testsupport::tmpfsFolder());
  struct stat there, here;
  ASSERT_EQ(stat(other.path().c_str(), &there), 0);
  ASSERT_EQ(stat(from.c_str(), &here), 0);
  if (there.st_dev == here.st_dev) GTEST_SKIP() << "no second volume";
  Shell("mkdir -p " + shellQuote(from + "/m/sub"));
  Write(from + "/m/sub/file", "moved");
  if (run("setfattr -n user.kind -v top " + shellQuote(from + "/m") +
          " && setfattr -n user.kind -v sub " + shellQuote(from + "/m/sub")) != 0 ||
      run("setfattr -n user.probe -v x " + shellQuote(other.path())) != 0)
    GTEST_SKIP() << "a volume keeps no user attributes on folders";
  EXPECT_EQ(CopyTo(from + "/m", other.path()), CopyOutcome::Copied);
  EXPECT_EQ(UserAttributes(other.path() + "/m"), "") << "a copy gives folders none";
  Shell("rm -rf " + shellQuote(other.path() + "/m"));
  EXPECT_EQ(CopyTo(from + "/m", other.path(), true), CopyOutcome::Copied);
  EXPECT_FALSE(Exists(from + "/m"));
  EXPECT_EQ(runOutput("getfattr -h --only-values -n user.kind " + shellQuote(other.path() + "/m") +
                      " " + shellQuote(other.path() + "/m/sub")),
            "topsub");
  EXPECT_EQ(testsupport::readFile(other.path() + "/m/sub/file"), "moved");
  // To a volume that keeps no attributes, the folders move without them.
  Shell("mkdir -p " + shellQuote(from + "/n/sub") + " " + shellQuote(other.path() + "/plain") +
        " && setfattr -n user.kind -v top " + shellQuote(from + "/n"));
  const int32 plain = AddKibVolume(other.path() + "/plain", "Plain", 1 << 20, B_FS_IS_PERSISTENT);
  ASSERT_GE(plain, 0);
  EXPECT_EQ(CopyTo(from + "/n", other.path() + "/plain", true), CopyOutcome::Copied);
  platform::remove_fake_volume(plain);
  EXPECT_FALSE(Exists(from + "/n"));
  EXPECT_TRUE(Exists(other.path() + "/plain/n/sub"));
  EXPECT_EQ(UserAttributes(other.path() + "/plain/n"), "");
}

// Three entries named "a" trashed in turn become "a", "a copy" and
// "a copy2"; one from another volume is copied in under its name and its
// source removed; trash-list shows each with its original path; Empty
// Trash leaves both of the Trash's folders empty.
TEST_F(CopyTest, TheTrashNamesTakenEntriesAndEmptiesCompletely) {
  REQUIRE_TOOL("trash-list", "trash-cli");
  REQUIRE_TOOL("trash-put", "trash-cli");
  BPath trash;
  ASSERT_EQ(find_directory(B_TRASH_DIRECTORY, &trash, true), B_OK);
  const std::string odd = "new\nline \"q\" \xff";
  for (const std::string& name : {std::string("a"), std::string("a"), std::string("a"), odd}) {
    Write(from + "/" + name, "trashed " + name);
    entry_ref ref;
    ASSERT_EQ(get_ref_for_path((from + "/" + name).c_str(), &ref), B_OK);
    HalvrenEntry entry(&ref);
    EXPECT_FALSE(entry.IsInTrash());
    ASSERT_TRUE(entry.TrashIt()) << name;
    EXPECT_TRUE(entry.IsInTrash());
    EXPECT_FALSE(Exists(from + "/" + name));
  }
  std::string files = trash.Path();
  for (const char* name : {"a", "a copy", "a copy2"})
    EXPECT_EQ(testsupport::readFile(files + "/" + name), "trashed a") << name;

  testsupport::TempDir onTmpfs(testsupport::tmpfsFolder());
  struct stat shm, here;
  bool otherVolume = stat(onTmpfs.path().c_str(), &shm) == 0 && stat(from.c_str(), &here) == 0 &&
                     shm.st_dev != here.st_dev;
  if (otherVolume) {
    std::string away = onTmpfs.file("b");
    Shell("mkdir " + shellQuote(away) + " && echo in-b > " + shellQuote(away + "/inside"));
    entry_ref ref;
    ASSERT_EQ(get_ref_for_path(away.c_str(), &ref), B_OK);
    HalvrenEntry entry(&ref);
    EXPECT_FALSE(entry.TrashIt()) << "another volume";
    EXPECT_EQ(entry.TrashCopy(nullptr), CopyOutcome::Copied);
    EXPECT_FALSE(Exists(away));
    EXPECT_EQ(testsupport::readFile(files + "/b/inside"), "in-b\n");
  }

  std::string data = platform::native_folders().data;
  std::string listed = runOutput("XDG_DATA_HOME=" + shellQuote(data) + " trash-list");
  EXPECT_EQ(
      runOutput("printf %s " + shellQuote(listed) + " | grep -c " + shellQuote(" " + from + "/a$")),
      "3\n")
      << listed;
  EXPECT_NE(listed.find(from + "/new"), std::string::npos) << listed;
  if (otherVolume) {
    EXPECT_NE(listed.find(onTmpfs.file("b")), std::string::npos);
  }

  // Other programs' entries go too, and a record without its entry.
  Write(from + "/put", "by trash-put");
  Shell("XDG_DATA_HOME=" + shellQuote(data) + " trash-put " + shellQuote(from + "/put"));
  Write(platform::trash_info_folder() + "/orphan.trashinfo", "[Trash Info]\n");
  std::vector<std::string> failed;
  EXPECT_TRUE(HalvrenEntry::EmptyTrash(&failed));
  EXPECT_TRUE(failed.empty());
  EXPECT_EQ(Listing(files), "");
  EXPECT_EQ(Listing(platform::trash_info_folder()), "");
  EXPECT_EQ(runOutput("XDG_DATA_HOME=" + shellQuote(data) + " trash-list"), "");
}

// Runs `check` as an unprivileged user (root reads and removes anything):
// in a child process when running as root. Its result, or -1.
// A delete goes through descriptors: a tree deeper than PATH_MAX goes
// whole, and a link inside is removed, never followed out of the tree.
TEST_F(CopyTest, ADeleteRemovesATreeOfAnyDepthAndNeverLeavesIt) {
  Shell("mkdir -p " + shellQuote(to + "/outside") + " " + shellQuote(from + "/m"));
  Write(to + "/outside/kept", "kept");
  Shell("ln -s " + shellQuote(to + "/outside") + " " + shellQuote(from + "/m/away"));
  const int top = open((from + "/m").c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  const int fd = testsupport::makeDeepFolders(top, 24, 0755);
  close(top);
  ASSERT_GE(fd, 0);
  const int file = openat(fd, "deep", O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
  close(file);
  close(fd);
  ASSERT_GE(file, 0);
  entry_ref ref;
  ASSERT_EQ(get_ref_for_path((from + "/m").c_str(), &ref), B_OK);
  HalvrenEntry folder(&ref);
  EXPECT_TRUE(folder.DeleteEntry());
  EXPECT_FALSE(Exists(from + "/m"));
  EXPECT_EQ(testsupport::readFile(to + "/outside/kept"), "kept");
  // What a failed delete left, which the temporary folder's removal cannot
  // reach past PATH_MAX.
  Shell("rm -rf " + shellQuote(from + "/m"));
}

int AsNobody(const std::function<int()>& check) {
  if (geteuid() != 0) return check();
  pid_t child = fork();
  if (child < 0) return -1;
  if (child == 0) {
    if (setgid(65534) != 0 || setuid(65534) != 0) _exit(99);
    _exit(check());
  }
  int status = 0;
  if (waitpid(child, &status, 0) != child || !WIFEXITED(status)) return -1;
  return WEXITSTATUS(status);
}

// A file that cannot be read fails the move of its folder: the rest is
// moved, the unreadable file and its folder stay. A delete removes all it
// can and says that something stayed; so does Empty Trash, with the path.
TEST_F(CopyTest, WhatCannotBeReadOrRemovedIsReportedAndTheRestIsDone) {
  Shell("chmod 0755 " + shellQuote(root.path()) + " && mkdir -p " + shellQuote(from + "/m/locked") +
        " && chmod 0777 " + shellQuote(from) + " " + shellQuote(from + "/m") + " " +
        shellQuote(to));
  Write(from + "/m/secret", "secret");
  Write(from + "/m/open", "open");
  Write(from + "/m/locked/stuck", "stuck");
  Shell("mkdir " + shellQuote(from + "/m/shut") + " " + shellQuote(from + "/m/locked/inner"));
  Write(from + "/m/locked/inner/gone", "gone");
  Write(from + "/m/shut/inside", "inside");
  Shell("chmod 0600 " + shellQuote(from + "/m/secret") + " && chmod 0555 " +
        shellQuote(from + "/m/locked") + " && chmod 0777 " + shellQuote(from + "/m/locked/inner") +
        " && chmod 0 " + shellQuote(from + "/m/shut") + " && chmod 0666 " +
        shellQuote(from + "/m/open"));
  BPath trash;
  ASSERT_EQ(find_directory(B_TRASH_DIRECTORY, &trash, true), B_OK);
  Shell("cp -a " + shellQuote(from + "/m/locked") + " " + shellQuote(trash.Path()) +
        " && chmod -R 0777 " + shellQuote(platform::native_folders().data) + " && chmod 0555 " +
        shellQuote(std::string(trash.Path()) + "/locked"));
  int result = AsNobody([&] {
    if (CopyTo(from + "/m", to, true) != CopyOutcome::Failed) return 1;
    if (testsupport::readFile(to + "/m/open") != "open" || Exists(from + "/m/open")) return 2;
    if (Exists(to + "/m/secret") || !Exists(from + "/m/secret")) return 3;
    entry_ref ref;
    if (get_ref_for_path((from + "/m").c_str(), &ref) != B_OK) return 4;
    HalvrenEntry folder(&ref);
    // A move into the Trash that the folder refuses leaves the file in
    // place, and says so.
    entry_ref stuck;
    if (get_ref_for_path((from + "/m/locked/stuck").c_str(), &stuck) != B_OK) return 4;
    if (HalvrenEntry(&stuck).TrashIt() || !Exists(from + "/m/locked/stuck")) return 9;
    if (folder.DeleteEntry()) return 5;
    if (!Exists(from + "/m/locked/stuck") || Exists(from + "/m/secret")) return 6;
    // A folder that cannot be read is not emptied, so not removed either.
    entry_ref shut;
    if (get_ref_for_path((from + "/m/shut").c_str(), &shut) != B_OK) return 4;
    if (HalvrenEntry(&shut).DeleteEntry() || !Exists(from + "/m/shut")) return 10;
    // An emptied folder that its parent keeps is not taken as deleted.
    entry_ref inner;
    if (get_ref_for_path((from + "/m/locked/inner").c_str(), &inner) != B_OK) return 4;
    if (HalvrenEntry(&inner).DeleteEntry() || !Exists(from + "/m/locked/inner")) return 11;
    std::vector<std::string> failed;
    if (HalvrenEntry::EmptyTrash(&failed)) return 7;
    if (failed != std::vector<std::string>{std::string(trash.Path()) + "/locked"}) return 8;
    return 0;
  });
  EXPECT_EQ(result, 0) << "1: outcome, 2: readable moved, 3: unreadable kept, 5, 6: delete, "
                          "7, 8: Empty Trash, 9: trash, 10, 11: folders kept";
}

TEST(ShowError, EachStatusHasItsTextUnderOneTitle) {
  struct Case {
    status_t status;
    const char* text;
    const char* button;
  } cases[] = {
      {B_FILE_EXISTS, "Strange but this file exists.", "Even Brannoc Can't Fix it"},
      {B_PERMISSION_DENIED, "Permission denied.", "OK"},
      {B_LINK_LIMIT, "A cyclic loop has been detected in the file system.", "OK"},
      {B_DEVICE_FULL, "Unknown Error.", "OK"},
  };
  test_kit::ScopedRecording recording;
  for (const Case& c : cases) {
    test_kit::AnswerAlert(0);
    HalvrenEntry::ShowError(c.status);
    auto log = test_kit::TakeAlertLog();
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log[0].title, "Sorry Dorvick");
    EXPECT_EQ(log[0].type, B_STOP_ALERT);
    EXPECT_EQ(log[0].text, c.text);
    EXPECT_EQ(log[0].labels, std::vector<std::string>{c.button});
  }
}

}  // namespace
