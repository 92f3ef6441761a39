/* The text editor's operations: positions, find in its four scopes,
   replace in place or in a new buffer, goto, indent, load, and save with
   its backup, including saves that fail. */
#include <dirent.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>

#include "sparsefile_fixture.h"
#include "tempdir.h"
#include "texteditkinds.h"

using testsupport::readFile;
using testsupport::TempDir;
using testsupport::writeFile;

namespace {

std::vector<std::string> listing(const std::string &folder) {
  std::vector<std::string> names;
  if (DIR *d = opendir(folder.c_str())) {
    while (dirent *entry = readdir(d))
      if (entry->d_name[0] != '.' || entry->d_name[1] > '.') names.push_back(entry->d_name);
    closedir(d);
  }
  std::sort(names.begin(), names.end());
  return names;
}

TEST_F(TextEdit, TextPositionsBecomeColumnAndRow) {
  open("abcdefghijKL\nxyz"); /* rows "abcdefghij", "KL\n", "xyz" */
  struct Case {
    int offset, col, row;
  } cases[] = {{0, 0, 0},  {5, 5, 0},  {10, 0, 1}, /* a wrapped row boundary */
               {12, 2, 1}, {13, 0, 2}, {16, 3, 2}, /* the end: the last row */
               {99, 3, 2}};                        /* beyond the end (inside the buffer) */
  for (const Case &c : cases) {
    SCOPED_TRACE(c.offset);
    textEditCoordDef got = textEditGetCoord(ed, ed->text + c.offset);
    EXPECT_EQ(got.col, c.col);
    EXPECT_EQ(got.row, c.row);
  }
}

/* New content starts afresh, drawn at once: caret, view, selection and
   mark; no text is an empty one. */
TEST_F(TextEdit, SetContentStartsAfresh) {
  open("0\n1\n2\n3\n4");
  key(grKeyDown);
  shiftKey(grKeyDown);
  ed->modified = 1;
  ed->topRow = 2;
  fakeLog.clear();
  textEditSetContent(ed, "ab\ncd\n2\n3\n4\n5");
  EXPECT_EQ(caret(), (std::vector<int>{0, 0}));
  EXPECT_EQ(ed->topRow, 0);
  EXPECT_EQ(sel(), (std::vector<int>{-1}));
  EXPECT_EQ(ed->modified, 0);
  EXPECT_NE(std::find(fakeLog.begin(), fakeLog.end(), "string " + std::to_string(id) + ": 16 30 ab"), fakeLog.end());
  textEditSetContent(ed, nullptr);
  EXPECT_EQ(text(), "");
  /* A position before the text is its start. */
  textEditSetContent(ed, "ab");
  textEditCoordDef before = textEditGetCoord(ed, ed->text - 1);
  EXPECT_EQ((std::vector<int>{before.col, before.row}), (std::vector<int>{0, 0}));
}

TEST_F(TextEdit, FindScopes) {
  open("one two one two\nthree"); /* rows "one two on", "e two\n", "three" */
  searchResultDef r = textEditFind(ed, "two", 2);
  EXPECT_EQ((std::vector<int>{r.found, r.start, r.end}), (std::vector<int>{1, 4, 7}));
  EXPECT_EQ(sel(), (std::vector<int>{4, 0, 7, 0}));
  EXPECT_EQ(caret(), (std::vector<int>{7, 0}));
  r = textEditFind(ed, "two", 1); /* from the caret: the next one */
  EXPECT_EQ((std::vector<int>{r.found, r.start, r.end}), (std::vector<int>{1, 12, 15}));
  EXPECT_EQ(sel(), (std::vector<int>{2, 1, 5, 1}));
  EXPECT_EQ(caret(), (std::vector<int>{5, 1}));
  r = textEditFind(ed, "two", 1); /* forward only, no wrap: unchanged */
  EXPECT_EQ(r.found, 0);
  EXPECT_EQ(caret(), (std::vector<int>{5, 1}));
  EXPECT_EQ(textEditFind(ed, "", 2).found, 0);
  EXPECT_EQ(textEditFind(ed, "Two", 2).found, 0);
  EXPECT_EQ(textEditFind(ed, "t+hr?e", 2).start, 16);

  /* Within the selection "one two". */
  textEditFind(ed, "one two", 2);
  r = textEditFind(ed, "one", 3);
  EXPECT_EQ((std::vector<int>{r.found, r.start, r.end}), (std::vector<int>{1, 0, 3}));
  EXPECT_EQ(sel(), (std::vector<int>{0, 0, 7, 0}));
  EXPECT_EQ(caret(), (std::vector<int>{3, 0}));
  EXPECT_EQ(textEditFind(ed, "one", 4).found, 0); /* the next one ends beyond it */
  EXPECT_EQ(textEditFind(ed, "two ", 3).found, 0);
  ed->selStartCol = -1;
  EXPECT_EQ(textEditFind(ed, "one", 3).found, 0);

  textEditSetContent(ed, "abcdefghijkl");
  textEditFind(ed, "ghij", 2); /* ends at a row boundary */
  EXPECT_EQ(caret(), (std::vector<int>{0, 1}));

  /* Scope 3 starts at the selection, and a match ending at its end counts;
     a search that finds nothing, or has no pattern, changes nothing. */
  textEditSetContent(ed, "two one two");
  textEditFind(ed, "one two", 2);
  r = textEditFind(ed, "two", 3);
  EXPECT_EQ((std::vector<int>{r.found, r.start, r.end}), (std::vector<int>{1, 8, 11}));
  EXPECT_EQ(textEditFind(ed, "zzz", 2).found, 0);
  EXPECT_EQ(textEditFind(ed, nullptr, 2).found, 0);
  EXPECT_EQ(sel(), (std::vector<int>{4, 0, 1, 1}));
  EXPECT_EQ(caret(), (std::vector<int>{1, 1}));
  /* A replace within the selection leaves its ends as they were, so a row
     it shortened ends the selection at the row's end: the next search
     within it, as a "replace all" makes at once, stops there. */
  textEditSetContent(ed, "aaaa aaaa\nb");
  textEditFind(ed, "aaaa aaaa", 2);
  textEditReplace(ed, textEditFind(ed, "aaaa", 3), "a", 3);
  EXPECT_EQ(text(), "a aaaa\nb");
  EXPECT_EQ(textEditFind(ed, "b", 4).found, 0);
  /* The match's row shows second in the view, row 0 first. */
  textEditSetContent(ed, "0\n1\n2\n3\n4\n5");
  textEditFind(ed, "4", 2);
  EXPECT_EQ(ed->topRow, 3);
  textEditFind(ed, "0", 2);
  EXPECT_EQ(ed->topRow, 0);
}

TEST_F(TextEdit, ReplaceGrowsInPlaceWhileTheRoomLasts) {
  std::string base = std::string(500, 'x') + "abc" + std::string(519, 'y'); /* 1022 bytes */
  open(base.c_str());
  struct Case {
    const char *replacement;
    int size;
  } cases[] = {{"12345", 2049}, {"1234", 1025}, {"", 1025}, {"123456789012", 2049}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.replacement);
    textEditSetContent(ed, base.c_str());
    searchResultDef r = textEditFind(ed, "abc", 2);
    textEditReplace(ed, r, c.replacement, 1);
    EXPECT_EQ(ed->textSize, c.size);
    EXPECT_EQ(text(), std::string(500, 'x') + c.replacement + std::string(519, 'y'));
    EXPECT_EQ(rows(), wrapRows(text(), W));
    EXPECT_EQ(ed->modified, 1);
    int end = 500 + (int)strlen(c.replacement);
    EXPECT_EQ(caret(), (std::vector<int>{end % W, end / W}));
    EXPECT_EQ(sel(), (std::vector<int>{0, 50, end % W, end / W}));
  }
  /* Scopes 3 and 4 leave the selection's values alone. */
  for (int scope : {3, 4}) {
    SCOPED_TRACE(scope);
    textEditSetContent(ed, "a b a b");
    textEditFind(ed, "a b a", 2);
    ed->cursorCol = 0;
    searchResultDef r = textEditFind(ed, "b", scope);
    textEditReplace(ed, r, "BBB", scope);
    EXPECT_EQ(text(), "a BBB a b");
    EXPECT_EQ(sel(), (std::vector<int>{0, 0, 5, 0}));
    EXPECT_EQ(caret(), (std::vector<int>{5, 0}));
  }
  /* No replacement deletes the match. */
  textEditSetContent(ed, "a b a b");
  textEditReplace(ed, textEditFind(ed, "b ", 2), nullptr, 1);
  EXPECT_EQ(text(), "a a b");
  /* One byte more in a 1023-byte text takes a new buffer; a shorter text
     keeps a larger buffer. */
  std::string full = std::string(1020, 'x') + "abc";
  textEditSetContent(ed, full.c_str());
  textEditReplace(ed, textEditFind(ed, "abc", 2), "abcd", 1);
  EXPECT_EQ(ed->textSize, 2049);
  EXPECT_EQ(text(), std::string(1020, 'x') + "abcd");
  textEditSetContent(ed, (std::string(1022, 'x') + "abc").c_str());
  textEditReplace(ed, textEditFind(ed, "abc", 2), "", 1);
  EXPECT_EQ(ed->textSize, 2049);
  EXPECT_EQ(text(), std::string(1022, 'x'));
}

TEST_F(TextEdit, GotoPutsTheRowSecondInTheView) {
  open("0\n1\n2\n3\n4\n5\nlonger line");
  textEditGoto(ed, 0, 0);
  textEditGoto(ed, 0, ed->nbRows);
  EXPECT_EQ(caret(), (std::vector<int>{0, 0}));
  EXPECT_EQ(callbacks, 0);
  textEditGoto(ed, 0, 3);
  EXPECT_EQ(caret(), (std::vector<int>{0, 3}));
  EXPECT_EQ(ed->topRow, 2);
  EXPECT_EQ(callbacks, 1);
  textEditGoto(ed, 40, 6);
  EXPECT_EQ(caret(), (std::vector<int>{10, 6}));
  EXPECT_EQ(ed->topRow, 5);
  fakeLog.clear();
  textEditGoto(ed, 0, 1);
  EXPECT_EQ(caret(), (std::vector<int>{0, 1}));
  EXPECT_NE(std::find(fakeLog.begin(), fakeLog.end(), "string " + std::to_string(id) + ": 16 30 0"), fakeLog.end());
  /* A row past the text's line breaks: the row that their count names. */
  textEditSetContent(ed, "abcdefghijklmnop");
  textEditGoto(ed, 0, 1);
  EXPECT_EQ(caret(), (std::vector<int>{0, 0}));
}

TEST_F(TextEdit, IndentTheLinesOfTheSelection) {
  open("");
  struct Case {
    const char *text;
    std::vector<int> selection;
    int n;
    const char *result;
  } cases[] = {
      /* From column 0 of a line: that line too. */
      {"aa\nbb\ncc\ndd", {0, 1, 1, 2}, 2, "aa\n  bb\n  cc\ndd"},
      /* From the middle of a line: not that line. */
      {"aa\nbb\ncc\ndd", {1, 1, 1, 2}, 2, "aa\nbb\n  cc\ndd"},
      /* The first line of the text never. */
      {"aa\nbb", {0, 0, 1, 1}, 3, "aa\n   bb"},
      {"aa\n  bb", {0, 1, 2, 1}, -4, "aa\nbb"},
      /* Ending on a newline: unindenting reaches the next line,
         indenting does not. */
      {"aa\n  bb\n  cc", {0, 1, 4, 1}, -2, "aa\nbb\ncc"},
      {"aa\n  bb\n  cc", {0, 1, 4, 1}, 2, "aa\n    bb\n  cc"},
      {"aa\nbb", {0, 0, 2, 0}, 2, "aa\nbb"}, /* no line starts inside */
      {"aa\nbb", {0, 1, 2, 1}, 0, "aa\nbb"},
      {"aa\nbb", {0, 1, 1, 1}, 1, "aa\n bb"},
      /* Blanks inside a line and the lines after the selection stay; at
         most n blanks go. */
      {"aa\n   b  b\n  cc", {0, 1, 1, 1}, -2, "aa\n b  b\n  cc"},
      {"aa\n   b  b\n  cc", {0, 1, 4, 1}, -2, "aa\n b  b\n  cc"}, /* blanks after a letter in the range stay */
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.result);
    textEditSetContent(ed, c.text);
    /* The free room holds what a longer text left there, which must stay
       beyond the end. */
    size_t length = strlen(c.text);
    memset(ed->text + length + 1, '#', (size_t)ed->textSize - length - 1);
    ed->selStartCol = c.selection[0];
    ed->selStartRow = c.selection[1];
    ed->selEndCol = c.selection[2];
    ed->selEndRow = c.selection[3];
    textEditIndent(ed, c.n);
    EXPECT_EQ(text(), c.result);
    EXPECT_EQ(rows(), wrapRows(c.result, W));
  }
  textEditSetContent(ed, "aa\nbb\ncc\ndd");
  ed->selStartCol = -1;
  textEditIndent(ed, 2);
  EXPECT_EQ(text(), "aa\nbb\ncc\ndd");
  EXPECT_EQ(ed->modified, 0);
  ed->selStartCol = 0;
  ed->selStartRow = 1;
  ed->selEndCol = 1;
  ed->selEndRow = 2;
  textEditIndent(ed, 0);
  EXPECT_EQ(ed->modified, 0);
  /* Unindented past the end column, the caret stops at the line's start;
     the lines are drawn again. */
  textEditSetContent(ed, "aa\n  bb");
  ed->selStartCol = 0;
  ed->selStartRow = 1;
  ed->selEndCol = 1;
  ed->selEndRow = 1;
  fakeLog.clear();
  textEditIndent(ed, -4);
  EXPECT_EQ(caret(), (std::vector<int>{0, 1}));
  EXPECT_NE(std::find(fakeLog.begin(), fakeLog.end(), "string " + std::to_string(id) + ": 16 47 bb"), fakeLog.end());
  textEditSetContent(ed, "aa\nbb\ncc\ndd");
  /* The end column and the caret follow the shift. */
  ed->selStartCol = 0;
  ed->selStartRow = 1;
  ed->selEndCol = 1;
  ed->selEndRow = 2;
  textEditIndent(ed, 2);
  EXPECT_EQ(sel(), (std::vector<int>{0, 1, 3, 2}));
  EXPECT_EQ(caret(), (std::vector<int>{3, 2}));
  EXPECT_EQ(ed->modified, 1);
  /* Growth beyond the free room takes a new buffer. */
  std::string big = std::string(1016, 'x') + "\na\nb\nc";
  textEditSetContent(ed, big.c_str());
  ed->selStartCol = 0;
  ed->selStartRow = 0;
  ed->selEndCol = 1;
  ed->selEndRow = ed->nbRows - 1;
  textEditIndent(ed, 2);
  EXPECT_EQ(ed->textSize, 2049);
  EXPECT_EQ(text(), std::string(1016, 'x') + "\n  a\n  b\n  c");
  /* Growth equal to the free room too (1018 bytes, room 6); one less fits. */
  for (int n : {3, 2}) {
    SCOPED_TRACE(n);
    textEditSetContent(ed, (std::string(1014, 'x') + "\na\nb").c_str());
    ed->selStartCol = 0;
    ed->selStartRow = 0;
    ed->selEndCol = 1;
    ed->selEndRow = ed->nbRows - 1;
    textEditIndent(ed, n);
    EXPECT_EQ(ed->textSize, n == 3 ? 2049 : 1025);
    EXPECT_EQ(text(),
              std::string(1014, 'x') + "\n" + std::string((size_t)n, ' ') + "a\n" + std::string((size_t)n, ' ') + "b");
  }
}

TEST_F(TextEdit, LoadDropsCarriageReturnsAndExpandsTabs) {
  TempDir dir;
  open("kept\n1\n2\n3\n4");
  /* A loaded text starts afresh: caret, view, selection and mark. */
  key(grKeyDown);
  shiftKey(grKeyDown);
  ed->topRow = 2;
  fakeLog.clear();
  ASSERT_TRUE(writeFile(dir.file("crlf.txt"), "\ta\r\nb\tc\r\n\t"));
  EXPECT_EQ(textEditLoad(ed, dir.file("crlf.txt").c_str()), 1);
  EXPECT_EQ(text(), "    a\nb    c\n    ");
  EXPECT_EQ(ed->textSize, 1025);
  EXPECT_EQ(ed->modified, 0);
  EXPECT_EQ(rows(), wrapRows(text(), W));
  EXPECT_EQ(caret(), (std::vector<int>{0, 0}));
  EXPECT_EQ(ed->topRow, 0);
  EXPECT_EQ(sel(), (std::vector<int>{-1}));
  EXPECT_NE(std::find(fakeLog.begin(), fakeLog.end(), "string " + std::to_string(id) + ": 16 30     a"), fakeLog.end());
  /* Tabs pushing the text to its buffer's size or past it take a larger
     one, so that a free byte stays beyond the terminator; an empty file is
     an empty text. */
  struct Growth {
    int xs, tabs, size;
  } growths[] = {{1019, 1, 1025}, {1020, 1, 2049}, {1020, 2, 2049}, {0, 0, 1025}};
  for (const Growth &g : growths) {
    SCOPED_TRACE(g.xs);
    ASSERT_TRUE(writeFile(dir.file("tabs.txt"), std::string((size_t)g.xs, 'x') + std::string((size_t)g.tabs, '\t')));
    ed->topRow = 5;
    ed->modified = 1;
    EXPECT_EQ(textEditLoad(ed, dir.file("tabs.txt").c_str()), 1);
    EXPECT_EQ(ed->topRow, 0);
    EXPECT_EQ(ed->modified, 0);
    EXPECT_EQ(text(), std::string((size_t)g.xs, 'x') + std::string(4 * (size_t)g.tabs, ' '));
    EXPECT_EQ(ed->textSize, g.size);
  }

  /* Unreadable files leave the editor as it was. */
  textEditSetContent(ed, "kept");
  key('!');
  ASSERT_TRUE(writeFile(dir.file("nul.bin"), std::string("ab\0cd", 5)));
  for (std::string path : {dir.file("missing.txt"), dir.path(), dir.file("nul.bin")}) {
    SCOPED_TRACE(path);
    EXPECT_EQ(textEditLoad(ed, path.c_str()), 0);
    EXPECT_EQ(text(), "!kept");
    EXPECT_EQ(ed->modified, 1);
  }
}

TEST(TextEditBackup, NameTakesTheSuffixOfTheLastComponentOnly) {
  struct Case {
    const char *path, *backup;
  } cases[] = {{"b.txt", "b.bak"},
               {"dir/b.txt", "dir/b.bak"},
               {"dir.x/file", "dir.x/file.bak"},
               {"dir.x/f.c", "dir.x/f.bak"},
               {"dir/.profile", "dir/.profile.bak"},
               {"a.tar.gz", "a.tar.bak"},
               {"a.bak", "a.bak"}};
  for (const Case &c : cases) EXPECT_STREQ(textEditBackupName(c.path), c.backup) << c.path;
  /* A path as long as the longest path a name may have, or longer, has
     no backup name. */
  for (int length : {UTIL_PATH_MAX - 1, UTIL_PATH_MAX, UTIL_PATH_MAX + 100}) {
    std::string path((size_t)length, 'p');
    const char *name = textEditBackupName(path.c_str());
    if (length < UTIL_PATH_MAX)
      EXPECT_STREQ(name, (path + ".bak").c_str()) << length;
    else
      EXPECT_EQ(name, nullptr) << length;
  }
}

TEST_F(TextEdit, SaveKeepsThePreviousFileAsBackup) {
  TempDir dir;
  std::string path = dir.file("script.txt");
  open("first");
  key('1');
  ASSERT_EQ(textEditSave(ed, path.c_str()), 1);
  EXPECT_EQ(ed->modified, 0);
  EXPECT_EQ(readFile(path), "1first");
  EXPECT_EQ(listing(dir.path()), (std::vector<std::string>{"script.txt"}));
  chmod(path.c_str(), 0640);

  key('2');
  ASSERT_EQ(textEditSave(ed, path.c_str()), 1);
  EXPECT_EQ(readFile(path), "12first");
  EXPECT_EQ(readFile(dir.file("script.bak")), "1first");
  EXPECT_EQ(listing(dir.path()), (std::vector<std::string>{"script.bak", "script.txt"}));
  struct stat st;
  ASSERT_EQ(stat(path.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0640u); /* the replaced file's permissions */

  /* A file whose backup name is its own: no backup, the file replaced. */
  std::string bak = dir.file("notes.bak");
  ASSERT_TRUE(writeFile(bak, "old"));
  ASSERT_EQ(textEditSave(ed, bak.c_str()), 1);
  EXPECT_EQ(readFile(bak), "12first");

  /* Beside a folder whose name holds a dot, inside it. */
  std::string folder = dir.file("v1.0");
  ASSERT_EQ(mkdir(folder.c_str(), 0755), 0);
  ASSERT_TRUE(writeFile(folder + "/README", "old readme"));
  ASSERT_EQ(textEditSave(ed, (folder + "/README").c_str()), 1);
  EXPECT_EQ(listing(folder), (std::vector<std::string>{"README", "README.bak"}));
  EXPECT_EQ(readFile(folder + "/README.bak"), "old readme");
}

/* Saves that fail in ways no user can override: the original file, its
   backup and the folder stay as they were, and the save says so. */
TEST_F(TextEdit, FailedSaveLeavesTheFilesAndReportsIt) {
  TempDir dir;
  open("new text that is longer than the file size limit below allows");
  key('!');
  ASSERT_TRUE(writeFile(dir.file("x.txt"), "original"));
  ASSERT_TRUE(writeFile(dir.file("x.bak"), "older"));
  ASSERT_EQ(mkdir(dir.file("folder").c_str(), 0755), 0);
  const std::vector<std::string> files = {"folder", "x.bak", "x.txt"};

  /* The data cannot all be written: a file size limit stands for a full
     disk. */
  struct rlimit old;
  getrlimit(RLIMIT_FSIZE, &old);
  struct rlimit small = old;
  small.rlim_cur = 16;
  void (*previous)(int) = signal(SIGXFSZ, SIG_IGN);
  setrlimit(RLIMIT_FSIZE, &small);
  int saved = textEditSave(ed, dir.file("x.txt").c_str());
  setrlimit(RLIMIT_FSIZE, &old);
  signal(SIGXFSZ, previous);
  EXPECT_EQ(saved, 0);

  /* A folder in the way of the file, and a folder that is a file; no
     path, an empty one, one too long. */
  EXPECT_EQ(textEditSave(ed, dir.file("folder").c_str()), 0);
  EXPECT_EQ(textEditSave(ed, dir.file("x.txt/y.txt").c_str()), 0);
  EXPECT_EQ(textEditSave(ed, nullptr), 0);
  EXPECT_EQ(textEditSave(ed, ""), 0);
  EXPECT_EQ(textEditSave(ed, (dir.path() + "/" + std::string(UTIL_PATH_MAX, 'x')).c_str()), 0);

  EXPECT_EQ(ed->modified, 1);
  EXPECT_EQ(readFile(dir.file("x.txt")), "original");
  EXPECT_EQ(readFile(dir.file("x.bak")), "older");
  EXPECT_EQ(listing(dir.path()), files);
  EXPECT_EQ(listing(dir.file("folder")), std::vector<std::string>{});
}

TEST_F(TextEdit, SaveIntoAReadOnlyFolderFails) {
  TempDir dir;
  open("new text");
  key('!');
  std::string folder = dir.file("locked");
  ASSERT_EQ(mkdir(folder.c_str(), 0755), 0);
  ASSERT_TRUE(writeFile(folder + "/x.txt", "original"));
  ASSERT_TRUE(writeFile(folder + "/x.bak", "older"));
  chmod(folder.c_str(), 0555);
  std::string probe = folder + "/probe";
  if (writeFile(probe, "")) {
    unlink(probe.c_str());
    chmod(folder.c_str(), 0755);
    GTEST_SKIP() << "the folder's mode does not stop this user's writes (root); "
                    "FailedSaveLeavesTheFilesAndReportsIt covers failed saves";
  }
  EXPECT_EQ(textEditSave(ed, (folder + "/x.txt").c_str()), 0);
  chmod(folder.c_str(), 0755);
  EXPECT_EQ(ed->modified, 1);
  EXPECT_EQ(readFile(folder + "/x.txt"), "original");
  EXPECT_EQ(readFile(folder + "/x.bak"), "older");
  EXPECT_EQ(listing(folder), (std::vector<std::string>{"x.bak", "x.txt"}));
}

}  // namespace

/* A text whose buffer or row table would pass one block is refused, by the
   load (tabs widened past it) and by an addition, the text as it was. */
TEST_F(TextEdit, LoadsAndAdditionsPastOneBlockAreRefused) {
  TempDir dir;
  ASSERT_TRUE(writeFile(dir.file("tabs.txt"), std::string(1000, '\t')));
  open("kept");
  {
    // 1002 row pointers fit, the 4002 of the widened text do not
    BlockLimit limit(16000);
    EXPECT_EQ(textEditLoad(ed, dir.file("tabs.txt").c_str()), 0);
    EXPECT_EQ(text(), "kept");
    textEditAdd(ed, std::string(3000, 'y').c_str(), 0);
    EXPECT_EQ(text(), "kept");
  }
  EXPECT_EQ(textEditLoad(ed, dir.file("tabs.txt").c_str()), 1);
  EXPECT_EQ(text(), std::string(4000, ' '));
}
