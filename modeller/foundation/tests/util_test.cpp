// Shared utilities: paths, pattern search, sorting, fixed point and the
// random generator.
#include <gtest/gtest.h>
#include <math.h>
#include <stdio.h>
#include <string.h>
#include <unistd.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "child_process.h"
#include "fixed.h"
#include "util.h"

TEST(Util, InsideDomain) {
  EXPECT_EQ(insideDomain(5, 0, 3), 3);
  EXPECT_EQ(insideDomain(-1, 0, 3), 0);
  EXPECT_EQ(insideDomain(2, 0, 3), 2);
}

TEST(Util, FileNameParts) {
  const char *name = "a.b.c";
  EXPECT_EQ(fileSuffix(name), name + 3);
  const char *plain = "abc";
  EXPECT_EQ(fileSuffix(plain), plain + 3);
  EXPECT_STREQ(fileWithoutSuffix("a.b.c"), "a.b");
  EXPECT_STREQ(fileWithoutSuffix("dir.x/file"), "dir");  // the last dot anywhere
  EXPECT_STREQ(fileWithoutSuffix("abc"), "abc");

  EXPECT_STREQ(fileWithoutPath("/a/b.txt"), "b.txt");
  EXPECT_STREQ(filePath("/a/b.txt"), "/a/");
  EXPECT_STREQ(fileWithoutPath("/abc"), "/abc");  // a leading "/" alone is no folder
  EXPECT_STREQ(filePath("/abc"), "");
  EXPECT_STREQ(fileWithoutPath("b.txt"), "b.txt");
  EXPECT_STREQ(filePath("rc/modeler.rc"), "rc/");
  EXPECT_STREQ(fileWithoutPath("a/b"), "b");  // a "/" in second place is a folder's end
  EXPECT_STREQ(filePath("a/b"), "a/");
  EXPECT_STREQ(fileWithoutPath(""), "");
  EXPECT_STREQ(filePath(""), "");
  EXPECT_EQ(fileWithoutPath(nullptr), nullptr);
  EXPECT_EQ(filePath(nullptr), nullptr);
}

TEST(Util, LongPathsStayInsideTheBuffers) {
  // Paths of the file selector reach 1023 bytes; longer ones must not overflow.
  std::string dir(3000, 'd');
  std::string path = "/" + dir + "/name.ext";
  EXPECT_EQ(std::string(filePath(path.c_str())), "/" + dir + "/");
  EXPECT_EQ(std::string(fileWithoutSuffix(path.c_str())), "/" + dir + "/name");
  // A folder part of exactly the buffer's size is cut by one byte for the terminator.
  std::string exact = "/" + std::string(UTIL_PATH_MAX - 2, 'e') + "/x";
  EXPECT_EQ(strlen(filePath(exact.c_str())), (size_t)UTIL_PATH_MAX - 1);
  std::string huge(10000, 'x');
  huge += "/y.z";
  EXPECT_LT(strlen(filePath(huge.c_str())), (size_t)UTIL_PATH_MAX);
  EXPECT_LT(strlen(fileWithoutSuffix(huge.c_str())), (size_t)UTIL_PATH_MAX);
  EXPECT_STREQ(fileFullPath("/a/", huge.c_str()), huge.c_str());  // too long to join: unchanged
}

TEST(Util, RelativeAndFullPaths) {
  struct {
    const char *base, *path;
    int maxUp;
    const char *expected;
  } relative[] = {
      {"/a/b/c", "/a/x/y.txt", 2, "../../x/y.txt"},
      {"/a/b/c", "/a/x/y.txt", 1, "/a/x/y.txt"},
      {"/a/bb/cc", "/a/x/y.txt", 2, "../../x/y.txt"},  // folders counted, not letters
      {"/ab", "/a/x", 5, "/a/x"},                      // a longer name is another folder
      {"/a/b", "/a/b/c/d.txt", 0, "c/d.txt"},
      {"/a/b", "/a/bc/d.txt", 1, "../bc/d.txt"},
      {"/a/b", "/x/y", 5, "/x/y"},  // only the root in common
      {"/a/b", "rel/y", 5, "rel/y"},
      {"/a/b", "/a/b", 2, "../b"},  // the base itself: its own name from the folder above
  };
  for (const auto &c : relative)
    EXPECT_STREQ(fileRelativePath(c.base, c.path, c.maxUp), c.expected) << c.base << " " << c.path;
  EXPECT_STREQ(fileRelativePath(nullptr, "/p", 1), "/p");
  EXPECT_EQ(fileRelativePath("/a", nullptr, 1), nullptr);

  struct {
    const char *base, *path, *expected;
  } full[] = {
      {"/a/b/", "../c.txt", "/a/c.txt"},
      {"/a/bb/", "../c.txt", "/a/c.txt"},
      {"/a/b/", "x/c.txt", "/a/b/x/c.txt"},
      {"/a/b/", "../../../c.txt", "/c.txt"},
      {"/a/b/", "/abs/c.txt", "/abs/c.txt"},
      {"/a/b/", "C:/c.txt", "C:/c.txt"},
      // A drive is a letter, either case: the characters just outside join.
      {"/a/b/", "a:/x", "a:/x"},
      {"/a/b/", "z:/x", "z:/x"},
      {"/a/b/", "A:/x", "A:/x"},
      {"/a/b/", "Z:/x", "Z:/x"},
      {"/a/b/", "`:/x", "/a/b/`:/x"},
      {"/a/b/", "{:/x", "/a/b/{:/x"},
      {"/a/b/", "@:/x", "/a/b/@:/x"},
      {"/a/b/", "[:/x", "/a/b/[:/x"},
      {"/a/b/", "c:x", "/a/b/c:x"},
      {"/a/b", "c.txt", "/a/b/c.txt"},  // a base without its "/" still joins as a folder
      {"a", "c.txt", "a/c.txt"},
      {"", "c.txt", "c.txt"},
      {"a/", "../c.txt", "c.txt"},  // up from a relative base's only folder
      {"", "../c.txt", "c.txt"},
      {"/", "../c.txt", "/c.txt"},  // nothing above the root
      {"/a/b/", "./c.txt", "/a/b/c.txt"},
      {"/a/b/", "..", "/a/"},
      {"/a/b/", "..c/d", "/a/b/..c/d"},  // a name that starts with two dots is a name
  };
  for (const auto &c : full) EXPECT_STREQ(fileFullPath(c.base, c.path), c.expected) << c.path;
  EXPECT_EQ(fileFullPath("/a/", nullptr), nullptr);
  EXPECT_STREQ(fileFullPath(nullptr, "x"), "x");

  EXPECT_STREQ(updateRelativePath("/a/b/", "/a/c", "x.txt", 2), "../b/x.txt");
}

TEST(Util, CaseConversion) {
  char text[] = "Abc-\xe9Z";
  strToUpper(text);
  EXPECT_STREQ(text, "ABC-\xe9Z");
  strToLower(text);
  EXPECT_STREQ(text, "abc-\xe9z");
}

TEST(Util, BoundedCopiesNeverEndInsideAUtf8Character) {
  const struct {
    const char *text;
    size_t max, kept;
  } cases[] = {
      {"abc", 10, 3},
      {"abc", 2, 2},
      {"ab\xc3\xa9", 3, 2},         // a two-byte letter straddling the cut
      {"ab\xc3\xa9", 4, 4},         // ... or just fitting
      {"a\xe2\x82\xac", 2, 1},      // a three-byte sign cut after its first byte
      {"a\xe2\x82\xac", 3, 1},      // ... or after its second
      {"\xf0\x9f\x98\x80x", 3, 0},  // a four-byte sign first in line
      {"\xf0\x9f\x98\x80x", 4, 4},
      {"ab\xff\xfe", 3, 3},  // bytes that are not UTF-8 are cut where they fall
      {"a\x80\x80\x80\x80", 3, 3},
      {"ab\xe9\xe8", 3, 2},  // ... but a first byte announcing more than fit goes
  };
  for (const auto &c : cases) {
    EXPECT_EQ(utf8Prefix(c.text, c.max), c.kept) << c.text << " within " << c.max;
    char copy[16];
    memset(copy, '#', sizeof copy);
    strCopyBounded(copy, c.text, c.max + 1);
    EXPECT_EQ(std::string(copy), std::string(c.text, c.kept)) << c.text << " within " << c.max;
    // a formatted message cuts the same way, and still tells the whole length
    memset(copy, '#', sizeof copy);
    EXPECT_EQ(strFormatBounded(copy, c.max + 1, "%s", c.text), (int)strlen(c.text));
    EXPECT_EQ(std::string(copy), std::string(c.text, c.kept)) << c.text << " formatted within " << c.max;
  }
}

TEST(Util, PathsAreCopiedWholeOrNotAtAll) {
  char path[8];
  EXPECT_EQ(strCopyWhole(path, "/a/b.3d", sizeof path), 1);  // seven bytes and the zero: fits
  EXPECT_STREQ(path, "/a/b.3d");
  EXPECT_EQ(strCopyWhole(path, "/a/bc.3d", sizeof path), 0);  // one byte too long: refused, not cut
  EXPECT_STREQ(path, "");
}

TEST(Util, SearchString) {
  struct {
    const char *text, *pattern;
    int found, start, end;
  } cases[] = {
      {"aab", "ab", 1, 1, 3}, {"xaaab", "a+b", 1, 1, 5}, {"abc", "?c", 1, 1, 3}, {"abc", "", 1, 0, 0},
      {"", "", 1, 0, 0},      {"abc", "abcd", 0, 0, 0},  {"abc", "x", 0, 0, 0},  {"hello world", "o w", 1, 4, 7},
      {"aaa", "a+", 1, 0, 3}, {"xb", "a+b", 0, 0, 0},  // "+" asks for one at least
      {"a+", "?+", 1, 0, 2},                           // a "?" is never repeated: the "+" after it is itself
  };
  for (const auto &c : cases) {
    searchResultDef r = searchString(c.text, c.pattern);
    EXPECT_EQ(r.found, c.found) << c.text << " / " << c.pattern;
    if (c.found) {
      EXPECT_EQ(r.start, c.start) << c.text << " / " << c.pattern;
      EXPECT_EQ(r.end, c.end) << c.text << " / " << c.pattern;
    }
  }
}

TEST(Util, FileSizeKeepsThePosition) {
  FILE *f = tmpfile();
  fputs("0123456789", f);
  fseek(f, 3, SEEK_SET);
  EXPECT_EQ(fileSize(f), 10);
  EXPECT_EQ(ftell(f), 3);
  fclose(f);
}

TEST(Util, BinarySearch) {
  int a[] = {1, 3, 5, 7, 9, 11};
  for (int i = 0; i < 6; i++) EXPECT_EQ(BSearch(6, a, a[i]), i);
  for (int v : {0, 2, 12}) EXPECT_EQ(BSearch(6, a, v), -1);
  EXPECT_EQ(BSearch(0, a, 1), -1);
}

TEST(Util, RadixSortOrdersByKey) {
  std::mt19937 gen(7);
  std::vector<radixRecordDef> records(2000);
  for (size_t i = 0; i < records.size(); i++) {
    records[i].key = i % 5 == 0 ? 0xFFFFFFFFu - (uint32_t)(i % 3) : (uint32_t)gen();
    records[i].next = i + 1 < records.size() ? &records[i + 1] : nullptr;
  }
  std::vector<uint32_t> expected;
  for (auto &r : records) expected.push_back(r.key);
  std::sort(expected.begin(), expected.end());
  std::vector<uint32_t> got;
  for (auto *r = (radixRecordDef *)RadixSort(&records[0]); r; r = r->next) got.push_back(r->key);
  EXPECT_EQ(got, expected);
  EXPECT_EQ(RadixSort(nullptr), nullptr);
}

TEST(Fixed, ArithmeticAndTables) {
  initFixed();
  EXPECT_EQ(fixedMul(4096, 4096), 4096);
  EXPECT_EQ(fixedMul(10 * 4096, 63), 630);  // small operand: exact product
  EXPECT_EQ(fixedMul(63, 4096), 63);        // either operand may be the small one
  EXPECT_EQ(fixedMul(4096, 127), 64);       // from 64 on both lose their 6 low bits
  EXPECT_EQ(fixedMul(127, 4096), 64);
  EXPECT_EQ(fixedMul(-3 * 4096, 2 * 4096), -6 * 4096);
  EXPECT_EQ(fixedDiv(4096, 8192), 2048);
  EXPECT_EQ(fixedDiv(4096, 2), 2048 * 4096);  // small divisor branch
  EXPECT_EQ(fixedDiv(4096, 63), 65 * 4096);   // up to 63 the divisor is taken whole
  EXPECT_EQ(fixedDiv(4096, 127), 64 * 4096);  // from 64 on the divisor loses its 6 low bits
  EXPECT_EQ(fixedDiv(-4096, 8192), -2048);
  EXPECT_EQ(fixedSquare(3 * 4096), 9 * 4096);
  EXPECT_EQ(fixedSqrt(16384), 8192);
  EXPECT_EQ(fixedSqrt(0), 0);
  EXPECT_EQ(fixedSqrt(-5), 0);  // negative: 0, never a division by zero
  // fixedDiv drops 6 bits of the divisor: results are good to about 64 units.
  EXPECT_NEAR(fixedSqrt(2 * 4096), sqrt(2.0) * 4096, 64);
  EXPECT_NEAR(fixedSqrt(0x7FFFFFFF), sqrt(0x7FFFFFFF / 4096.0) * 4096, 4096);
  // Exactly what the iteration gives: halve x + a / x (through fixedDiv)
  // until a step moves less than 6, at most 17 steps. Polygon lengths and
  // rotated rasters are measured with it.
  const struct {
    int a, root;
  } roots[] = {{1, 64},   {2, 124},      {38, 389},          {63, 490},
               {75, 573}, {16384, 8192}, {1 << 30, 2097154}, {0x7FFFFFFF, 2965819}};
  for (const auto &c : roots) EXPECT_EQ(fixedSqrt(c.a), c.root) << c.a;

  EXPECT_EQ(floatToFixed(1.5f), 6144);
  EXPECT_EQ(doubleToFixed(-0.5), -2048);
  EXPECT_EQ(fixedToFloat(2048), 0.5f);
  EXPECT_EQ(fixedToDouble(-6144), -1.5);

  EXPECT_EQ(fixedCos(0), 4096);
  EXPECT_EQ(fixedCos(90), 0);
  EXPECT_EQ(fixedCos(180), -4096);
  EXPECT_EQ(fixedSin(30), 2048);
  EXPECT_EQ(fixedSin(270), -4096);
  EXPECT_EQ(fixedSin(359), -71);  // the last degree of the table
  EXPECT_FLOAT_EQ(floatCos(60), 0.5f);
  EXPECT_FLOAT_EQ(floatSin(90), 1.0f);

  EXPECT_EQ(fixedArcCos(4096), 0);
  EXPECT_EQ(fixedArcCos(0), 90 * 4096);
  EXPECT_EQ(fixedArcCos(-5000), 180 * 4096);
  EXPECT_EQ(fixedArcCos(5000), 0);
  for (int a = -4096; a <= 4096; a += 97) EXPECT_NEAR(fixedArcCos(a) / 4096.0, acos(a / 4096.0) * 180 / M_PI, 1.0) << a;
  EXPECT_FLOAT_EQ(floatArcCos(0.5f), 60.0f);
  EXPECT_EQ(floatSquare(3.0f), 9.0f);
}

TEST(Random, ParkMillerSequence) {
  zkSrand(1);
  EXPECT_EQ(zkRand(), 16807);
  EXPECT_EQ(zkRand(), (int)(16807LL * 16807 % 2147483647));
  zkSrand(1);
  int v = 0;
  for (int i = 0; i < 10000; i++) v = zkRand();
  EXPECT_EQ(v, 1043618065);  // the generator's published check value

  zkSrand(0);  // like seed 1
  EXPECT_EQ(zkRand(), 16807);
  zkSrand((int)0x80000000);  // low 31 bits 0: stuck at 0
  EXPECT_EQ(zkRand(), 0);
  EXPECT_EQ(zkRand(), 0);
  zkSrand(0x7FFFFFFF);  // low 31 bits 1: stuck at 2^31 - 1
  EXPECT_EQ(zkRand(), 0x7FFFFFFF);
  EXPECT_EQ(zkRand(), 0x7FFFFFFF);

  // Against 64-bit arithmetic over a spread of states.
  for (long long s = 1; s < 2147483647LL; s += 7919 * 1013)
    ASSERT_EQ(nextlongrand((int)s), (int)(s * 16807 % 2147483647)) << s;
  EXPECT_EQ(nextlongrand(1593075868), 2680);  // a state whose second carry wraps past 2^31 - 1
}

TEST(Random, AGeneratorNeverSeededStartsFromOne) {
  // A fresh process: this program run again, its first draw as the answer.
  int status = runInChild([] {
    execThisTest("RandomChild.DISABLED_FirstDraw");
    _exit(91);
  });
  EXPECT_EQ(status, 0);
}

TEST(RandomChild, DISABLED_FirstDraw) { _exit(zkRand() == 16807 ? 0 : 1); }
