// The spare helpers and windows: string replacement, splitting and search
// by table; the size lister depth first over a real folder (links listed,
// not followed); the modal text form answering OK (cut and terminated) and
// Cancel (buffer untouched); the entry window's reply to its opener; the
// status window's lines; the message box as an alert that waits.
#include <Application.h>
#include <Button.h>
#include <Handler.h>
#include <Looper.h>
#include <Message.h>
#include <PathMap.h>
#include <StatusBar.h>
#include <StringView.h>
#include <TestKit.h>
#include <TextControl.h>
#include <TextView.h>

#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>
#include <optional>

#include "CopyWin.h"
#include "EditControl.h"
#include "Messages.h"
#include "SpareHelpers.h"
#include "SpareWindows.h"
#include "tempdir.h"
#include "boundedthread.h"
#include "descriptors.h"
#include "smallstack.h"

namespace fs = std::filesystem;

namespace {

// Takes over a malloc'd string: copies it, then frees it, so the table checks can compare results
// without leaking them. A null result turns into "(null)", which lets a table row expect null as
// plain text.
std::string Take(char* text) {
  std::string copy = text != nullptr ? text : "(null)";
  free(text);
  return copy;
}

// Matching resumes after each replaced piece. With "aa" to "x" in "aaaaa", matches at 0 and 2 give
// "xx" and the last "a" has no partner, so "xxa". Inserted text is not scanned again, or "a" to
// "<a>" would never end. An empty search string has no sensible match and must give null rather
// than a copy of the source.
TEST(SpareStrings, ReplaceAllScansLeftToRightWithoutOverlap) {
  const struct {
    const char* find;
    const char* replace;
    const char* source;
    const char* expected;
  } cases[] = {
      {"a", "b", "banana", "bbnbnb"},  {"aa", "x", "aaaaa", "xxa"},  {"na", "", "banana", "ba"},
      {"zz", "y", "banana", "banana"}, {"a", "<a>", "aa", "<a><a>"}, {"x", "y", "", ""},
      {"", "y", "abc", "(null)"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(Take(ReplaceAll(c.find, c.replace, c.source)), c.expected) << c.source;
}

TEST(SpareStrings, TokensDropEmptyPiecesAndInStrRespectsCase) {
  const struct {
    const char* text;
    const char* delimiters;
    std::vector<std::string> pieces;
  } cases[] = {
      {"a,b;;c", ",;", {"a", "b", "c"}},    {",,;", ",;", {}},         {"", ",", {}},
      {"  one  two ", " ", {"one", "two"}}, {"whole", ",", {"whole"}},
  };
  for (const auto& c : cases) {
    char** tokens = nullptr;
    const int count = StrTokenize(c.text, c.delimiters, &tokens);
    // The counting function and the splitter must agree, since a caller may size things by one and
    // index by the other.
    EXPECT_EQ(StrTokenCount(c.text, c.delimiters), count);
    EXPECT_EQ(tokens == nullptr, count == 0) << "no array without pieces";
    // With no pieces both pointers are null and the range is empty, so this line also holds for
    // ",,;" and "".
    std::vector<std::string> pieces(tokens, tokens + count);
    EXPECT_EQ(pieces, c.pieces) << c.text;
    // Takes the address of the array pointer so that it can set it to null after freeing; the
    // count is needed because the caller holds it separately.
    FreeTokens(&tokens, count);
    EXPECT_EQ(tokens, nullptr);
  }
  // The flag must make no difference to case: under both values "nan" is found in "banana" and
  // "NAN" is not.
  for (bool flag : {false, true}) {
    EXPECT_TRUE(InStr("nan", "banana", flag));
    EXPECT_FALSE(InStr("NAN", "banana", flag));
  }
}

// What `body` writes to the output and the errors it is given.
struct Listing {
  std::string output, errors;
};
// Runs the body with two in-memory streams and returns what each received. The body must leave
// both streams open, as they are closed here.
Listing Captured(const std::function<void(FILE* output, FILE* errors)>& body) {
  char* text = nullptr;
  size_t length = 0;
  FILE* output = open_memstream(&text, &length);
  char* errorText = nullptr;
  size_t errorLength = 0;
  FILE* errors = open_memstream(&errorText, &errorLength);
  body(output, errors);
  // The text pointers are only dependable once the streams are flushed or closed, so both are
  // closed before the strings are copied. The buffers then belong to this function and are freed
  // after the copy.
  fclose(output);
  fclose(errors);
  Listing listing{text, errorText};
  free(text);
  free(errorText);
  return listing;
}
Listing ListSizeOf(const std::string& name) {
  return Captured(
      [&](FILE* output, FILE* errors) { sizelister::ListSize(name.c_str(), output, errors); });
}

TEST(SpareSizes, FolderContentsComeBeforeTheFolderAndLinksAreNotFollowed) {
  testsupport::TempDir dir;
  const std::string top = dir.file("top");
  fs::create_directories(top + "/sub");
  testsupport::writeFile(top + "/three", "abc");
  testsupport::writeFile(top + "/sub/five", "abcde");
  // The link points back at the top folder, so a walk that followed it would go round in a cycle
  // instead of printing one line for the link.
  fs::create_directory_symlink(top, top + "/sub/loop");
  const std::string missing = dir.file("missing");
  // The good folder and the missing one share the same two streams, so the checks also show that a
  // failed path adds nothing to the output and that each of the two functions reports it in its
  // own words.
  const Listing listing = Captured([&](FILE* output, FILE* errors) {
    sizelister::ListSize(top.c_str(), output, errors);
    sizelister::ListSize(missing.c_str(), output, errors);
    sizelister::WalkFolder(
        missing.c_str(), [](const char*) {}, errors);
  });
  std::vector<std::string> lines;
  // Each step moves just past a newline, so the split relies on the listing ending its last line
  // with one.
  for (size_t at = 0, end; at < listing.output.size(); at = end + 1) {
    end = listing.output.find('\n', at);
    lines.push_back(listing.output.substr(at, end - at));
  }
  const std::string& errorLines = listing.errors;
  // Finds the line that ends in a space and the whole name, giving its index or -1. The space
  // stops a longer path with the same tail from matching.
  auto at = [&](const std::string& name) {
    for (size_t i = 0; i < lines.size(); i++)
      if (lines[i].size() >= name.size() + 1 &&
          lines[i].compare(lines[i].size() - name.size() - 1, std::string::npos, " " + name) == 0)
        return static_cast<int>(i);
    return -1;
  };
  // The five are the two files, the link, "sub" and the top folder. This stops the test before the
  // lines are indexed.
  ASSERT_EQ(lines.size(), 5u);
  EXPECT_EQ(lines[at(top + "/three")], "       3 " + top + "/three");
  EXPECT_EQ(lines[at(top + "/sub/five")], "       5 " + top + "/sub/five");
  // Presence is checked on its own because -1, the answer for a missing line, would pass the order
  // check against "sub" below. The link's size is not compared, since it depends on the length of
  // the path it holds.
  EXPECT_GE(at(top + "/sub/loop"), 0);
  EXPECT_LT(at(top + "/sub/five"), at(top + "/sub"));
  EXPECT_LT(at(top + "/sub/loop"), at(top + "/sub"));
  struct stat sub;
  ASSERT_EQ(lstat((top + "/sub").c_str(), &sub), 0);
  char line[64];
  // Builds the expected prefix from the real folder size: a number padded to eight columns and a
  // space, so 4096 becomes four spaces, "4096" and a space.
  snprintf(line, sizeof line, "% 8ld ", static_cast<long>(sub.st_size));
  EXPECT_EQ(lines[at(top + "/sub")], line + top + "/sub") << "a folder's own size";
  EXPECT_EQ(at(top), 4);
  EXPECT_EQ(errorLines, "fsize: can't access " + dir.file("missing") + "\ndirwalk: can't open " +
                            dir.file("missing") + "\n");
}

// A chain of 2,500 folders (5,000 bytes of path, past PATH_MAX) is listed
// whole from a thread of 128 KiB of stack, too small for a frame per
// level; deeper than the descriptors the program may hold (a chain of 100
// with 20 to spare), the listing says it is not whole.
TEST(SpareSizes, ADeepChainIsListedWholeOnASmallStackAndPastTheDescriptorsSaysSo) {
  // On tmpfs: thousands of folders made and removed on a disk take seconds.
  testsupport::TempDir dir(testsupport::tmpfsFolder());
  const std::string top = dir.file("chain");
  const auto lines = [](const std::string& text) {
    return std::count(text.begin(), text.end(), '\n');
  };
  ASSERT_TRUE(testsupport::makeChain(top, 2500, "d"));
  Listing listing;
  // The listing is assigned on the small-stack thread and read only after the call has returned
  // true.
  ASSERT_TRUE(testsupport::runOnSmallStack(128 << 10, "the deep chain's listing",
                                           [&] { listing = ListSizeOf(top); }));
  EXPECT_EQ(listing.errors, "");
  // 2,500 folders below the top, the top itself and the file at the bottom make 2,502.
  EXPECT_EQ(lines(listing.output), 2502) << "every folder and the file";
  std::string bottom = top;
  for (int i = 0; i < 2500; i++) bottom += "/d";
  // Contents come before their folder, so the deepest file has to be the very first line.
  EXPECT_EQ(listing.output.substr(0, listing.output.find('\n')), "      10 " + bottom + "/bottom");
  // The next chain is built under the same name, so the first has to be gone.
  fs::remove_all(top);

  ASSERT_TRUE(testsupport::makeChain(top, 100, "d"));
  {
    // The limit lasts until the end of this block; the last listing below runs after it is
    // restored.
    testsupport::ScopedFileLimit limit(20);
    ASSERT_TRUE(limit.Lowered());
    listing = ListSizeOf(top);
  }
  EXPECT_EQ(listing.errors,
            "fsize: " + top +
                " is deeper than the folders this program may open at once: the deepest folders "
                "are not listed\n");
  EXPECT_LT(lines(listing.output), 100);
  // 100 folders, the top and the bottom file.
  EXPECT_EQ(lines(ListSizeOf(top).output), 102) << "whole with the limit back";
}

TEST(SpareSizes, FolderReaderGivesEveryEntryOnce) {
  testsupport::TempDir dir;
  for (const char* name : {"a", "b b", "c"}) testsupport::writeFile(dir.file(name), name);
  // A null entry marks the end of the folder. The names are sorted before comparing because a
  // folder gives its entries in no fixed order, and the exact match also proves that "." and ".."
  // are left out.
  sizelister::Folder* folder = sizelister::OpenFolder(dir.path().c_str());
  ASSERT_NE(folder, nullptr);
  std::vector<std::string> names;
  for (sizelister::FolderEntry* entry = sizelister::ReadFolder(folder); entry != nullptr;
       entry = sizelister::ReadFolder(folder)) {
    EXPECT_NE(entry->inode, 0);
    names.push_back(entry->name);
  }
  sizelister::CloseFolder(folder);
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"a", "b b", "c"}));
  // A plain file cannot be opened as a folder, and closing null must be harmless.
  EXPECT_EQ(sizelister::OpenFolder(dir.file("a").c_str()), nullptr);
  sizelister::CloseFolder(nullptr);
}

// Windows need an application; it runs on its own thread.
class SpareWindows : public ::testing::Test {
 protected:
  SpareWindows() : sandbox(tmp.path()), app("application/x-vnd.spare-test") {
    // The thread starts in the constructor's body, when the application is already built, since
    // its function uses that member at once.
    runner.emplace("the application's Run", [this] { app.Run(); });
  }
  ~SpareWindows() override {
    app.PostMessage(B_QUIT_REQUESTED);
    if (!runner->joinWithin(30)) {
      ADD_FAILURE() << "the application's Run had not ended 30 s after it was asked to quit";
      return;  // the runner's guard names the hang and ends the run
    }
  }
  // The order of these members matters: the sandbox is built from the temporary folder's path, and
  // destruction goes the other way, so the runner goes before the application it runs.
  testsupport::TempDir tmp;
  platform::ScopedStorageSandbox sandbox;
  BApplication app;
  std::optional<testsupport::BoundedThread> runner;
};

TEST_F(SpareWindows, TextFormAnswersOkCutAndTerminatedOrCancelUntouched) {
  // A text too long is cut before the character that would not fit whole:
  // characters of 1 to 4 bytes end at the buffer's last byte. Only the two
  // buttons' messages end the dialog.
  const struct {
    uint32 button;
    // The size counts the terminating zero: 4 leaves three bytes of text. "ab" plus a two-byte
    // character needs four, so only "ab" stays, while "a" plus the same character fits exactly. A
    // four-byte character gives an empty string at size 4 and survives at 5.
    int size;
    const char* typed;
    const char* expected;
    uint32 result;
  } cases[] = {
      {kModalOk, 64, "new name", "new name", kModalOk},
      {kModalOk, 4, "new name", "new", kModalOk},
      {kModalOk, 4, "ab\xC3\xA9", "ab", kModalOk},
      {kModalOk, 4, "a\xC3\xA9z", "a\xC3\xA9", kModalOk},
      {kModalOk, 4, "a\xE2\x82\xAC", "a", kModalOk},
      {kModalOk, 4, "\xE2\x82\xAC!", "\xE2\x82\xAC", kModalOk},
      {kModalOk, 4, "\xF0\x9F\x98\x80", "", kModalOk},
      {kModalOk, 5, "\xF0\x9F\x98\x80", "\xF0\x9F\x98\x80", kModalOk},
      {kModalCancel, 64, "new name", "old", kModalCancel},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.typed);
    char buffer[64] = "old";
    mdlGetTextDlg* dialog = new mdlGetTextDlg("Name:", buffer, c.size);
    uint32 result = 0;
    // DoModal blocks until a button's message arrives, so it runs on another thread while this one
    // plays the user.
    testsupport::BoundedThread modal("the dialog's DoModal", [&] { result = dialog->DoModal(); });
    // The dialog is created on this thread but shown from the other. Without the predicate, the
    // wait could find everything idle before the dialog had appeared.
    const int32 shown = test_kit::AddIdlePredicate([dialog] { return test_kit::IsShown(dialog); });
    EXPECT_TRUE(test_kit::WaitUntilIdle());
    test_kit::RemoveIdlePredicate(shown);
    ASSERT_TRUE(dialog->Lock());
    dialog->textField->SetText(c.typed);
    dialog->Unlock();
    // A message that is neither button ends nothing and takes no text.
    dialog->PostMessage('xxxx');
    EXPECT_TRUE(test_kit::WaitUntilIdle());
    ASSERT_STREQ(buffer, "old") << "ended by a message of no button";
    dialog->PostMessage(c.button);
    // The result and the final buffer are written on the modal thread, so they are read only after
    // the join.
    ASSERT_TRUE(modal.joinWithin(30)) << "DoModal had not returned 30 s after a button was posted";
    EXPECT_EQ(result, c.result);
    EXPECT_STREQ(buffer, c.expected);
  }
}

// A handler on a looper of its own, keeping the replies it gets.
class Opener : public BHandler {
 public:
  // Runs on the looper's thread while the test reads from its own, hence the mutex. The message is
  // copied because the looper deletes it after dispatch.
  void MessageReceived(BMessage* message) override {
    std::lock_guard<std::mutex> lock(mutex);
    replies.push_back(*message);
  }
  std::mutex mutex;
  std::vector<BMessage> replies;
};

TEST_F(SpareWindows, EntryWindowRepliesToItsOpenerAndCloses) {
  BLooper* looper = new BLooper("opener");
  Opener* opener = new Opener;
  looper->AddHandler(opener);
  looper->Run();
  const struct {
    uint32 button;
    const char* text;
  } cases[] = {{kTextButton1, "typed"}, {kTextButton2, ""}, {kTextButton3, ""}};
  // Each button closes its window, so each case needs a new one. Waiting for idle after the post
  // keeps the replies in the order of the table.
  for (const auto& c : cases) {
    GetTextWin* window = new GetTextWin(BRect(0, 0, 400, 300), "New Folder", opener,
                                        "Name:", "typed", 512, "OK", "Cancel", "Skip");
    window->Show();
    ASSERT_TRUE(test_kit::WaitUntilIdle());
    ASSERT_TRUE(window->Lock());
    const float width = window->Bounds().Width();
    EXPECT_NE(window->buttons[2], nullptr);
    window->Unlock();
    // The width must have room for three times the word "Cancel" in the plain font plus 96, even
    // if that exceeds the 400 asked for.
    EXPECT_GE(width, 3 * be_plain_font->StringWidth("Cancel") + 96);
    window->PostMessage(c.button);
    ASSERT_TRUE(test_kit::WaitUntilIdle());
  }
  std::lock_guard<std::mutex> lock(opener->mutex);
  ASSERT_EQ(opener->replies.size(), 3u);
  for (int8 i = 0; i < 3; i++) {
    const BMessage& reply = opener->replies[i];
    // The reply's code is the number given to the window's constructor, so an opener can tell its
    // requests apart.
    EXPECT_EQ(reply.what, 512u);
    const char* title = nullptr;
    const char* text = nullptr;
    EXPECT_EQ(reply.FindString("title", &title), B_OK);
    EXPECT_EQ(reply.FindString("text", &text), B_OK);
    EXPECT_STREQ(title, "New Folder");
    // The field holds "typed" in all three windows, but only the first button sends it; the other
    // two reply with an empty text.
    EXPECT_STREQ(text, cases[i].text);
    int8 button = -1;
    EXPECT_EQ(reply.FindInt8("button", &button), B_OK);
    EXPECT_EQ(button, i);
  }
  if (looper->Lock()) looper->Quit();
}

TEST_F(SpareWindows, StatusWindowAddsALinePerStatusMessage) {
  FTPStatus* status = new FTPStatus(BRect(100, 100, 700, 500), nullptr);
  for (const char* line : {"220 ready", "PASS ******"}) {
    BMessage message(MSG_FTP_STATUS);
    message.AddString("status", line);
    status->PostMessage(&message);
  }
  ASSERT_TRUE(test_kit::WaitUntilIdle());
  ASSERT_TRUE(status->Lock());
  // The newline goes in front of each line, not after it, so the text begins with one.
  EXPECT_STREQ(status->statusView->Text(), "\n220 ready\nPASS ******");
  // The frame passed in starts at 100, yet the window has to end up with its left edge at 500.
  EXPECT_EQ(status->Frame().left, 500);
  // Quit is called with the window locked and destroys it, so there is no unlock afterwards.
  status->Quit();
}

TEST_F(SpareWindows, CommandLineKeepsItsInputOnTheRightHalf) {
  BWindow* window = new BWindow(BRect(40, 40, 439, 99), "strip", B_TITLED_WINDOW, 0);
  CommandLine* strip = new CommandLine(BRect(0, 0, 399, 29));
  window->AddChild(strip);
  window->Show();
  ASSERT_TRUE(test_kit::WaitUntilIdle());
  ASSERT_TRUE(window->Lock());
  EXPECT_EQ(strip->inputLine->Frame(), BRect(201, 3, 396, 26));
  EXPECT_STREQ(strip->inputLine->Text(), " ");
  strip->ResizeTo(600, 40);
  // The lock is still held, so no message can have been handled since the resize: the strip must
  // lay out its input line within the call. The left edge stays just past the middle, 201 of 399
  // before and 301 of 600 now.
  EXPECT_EQ(strip->inputLine->Frame(), BRect(301, 5, 595, 39));
  EXPECT_EQ(strip->Bounds(), BRect(0, 0, 600, 40));
  window->Unlock();
  ASSERT_TRUE(test_kit::WaitUntilIdle());
  EXPECT_EQ(test_kit::SavePng(window, testsupport::besideProgram("spare_command_line.png").c_str()),
            B_OK);
  EXPECT_EQ(test_kit::PixelAt(window, 0, 0), 0xFFFFFFu) << "the bevel's white corner";
  if (window->Lock()) window->Quit();
}

TEST_F(SpareWindows, ArchiveCallbacksShowTheirCountsOnAnOperationWindow) {
  BMessage operation(B_SIMPLE_DATA);
  CopyWin* window =
      new CopyWin(BRect(0, 0, 400, 300), "Copy", tmp.path().c_str(), &operation, nullptr);
  const struct {
    int total, file;
    const char* path;
    float totalShown, fileShown;
    const char* name;
    const char* from;
  } cases[] = {
      {40, 7, "/a/b/name.txt", 40, 7, "name.txt", "/a/b/name.txt"},
      {55, 3, "plain", 55, 3, "plain", "plain"},
      {-1, 99, "/ignored/x", 55, 3, "plain", "plain"},
  };
  // The rows share one window and their order counts: the third has a negative total, which must
  // change nothing, so it expects the values the second left. The shown name is the part after the
  // last slash, or the whole path if there is none.
  for (const auto& c : cases) {
    EXPECT_EQ(ZipCallback(c.total, c.file, c.path, window), 1);
    ASSERT_TRUE(window->Lock());
    EXPECT_EQ(window->totalBar->CurrentValue(), c.totalShown) << c.path;
    EXPECT_EQ(window->fileBar->CurrentValue(), c.fileShown) << c.path;
    EXPECT_STREQ(window->fileBar->Text(), c.name);
    EXPECT_STREQ(window->fromText->Text(), c.from);
    window->Unlock();
  }
  // Without a window there is nothing to update, but the callback must still return 1.
  EXPECT_EQ(UnZipCallback(1, 1, "p", nullptr), 1);
  // Its own (empty) copy may still run: closing waits for it.
  if (window->Lock()) window->Quit();
}

TEST_F(SpareWindows, MessageBoxShowsItsTextsAndReturnsOnceDismissed) {
  test_kit::ScopedRecording recording;
  // The answer is set beforehand because MessageBox does not return until the alert is dismissed.
  // It is a button index from zero, so 1 picks "Retry".
  test_kit::AnswerAlert(1);
  MessageBox("Disk full", "Copy", "OK", "Retry", nullptr);
  test_kit::AnswerAlert(0);
  MessageBox("Done", "Note", "OK", nullptr, nullptr);
  std::vector<test_kit::Offered> log = test_kit::TakeAlertLog();
  ASSERT_EQ(2u, log.size());
  EXPECT_EQ("Copy", log[0].title);
  EXPECT_EQ("Disk full", log[0].text);
  EXPECT_EQ((std::vector<std::string>{"OK", "Retry"}), log[0].labels);
  EXPECT_EQ("Retry", log[0].choice);
  EXPECT_EQ("Note", log[1].title);
  // Null labels add no buttons, so only "OK" is offered.
  EXPECT_EQ(std::vector<std::string>{"OK"}, log[1].labels);
}

}  // namespace
