// Settings resource tables: parsing lines, the table, and rewriting a
// settings file in place of its old lines.
#include <gtest/gtest.h>
#include <limits.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <sstream>
#include <string>
#include <vector>

#include "child_process.h"
#include "memreport.h"
#include "peer.h"
#include "raster.h"
#include "rc.h"
#include "tempdir.h"
#include "write_limit.h"
#include "zkmem.h"

using testsupport::readFile;
using testsupport::TempDir;
using testsupport::writeFile;

namespace {

// Every block the settings code takes is given back whole: the report of
// the whole program holds no damaged guard, no bad release and no block.
void expectEveryBlockBackWhole(const std::string &text) {
  std::istringstream report(text);
  for (std::string line; std::getline(report, line);) {
    EXPECT_TRUE(line.rfind("#block", 0) != 0 && line.rfind("#free", 0) != 0) << line;
    if (line.rfind("=> ", 0) == 0) {
      EXPECT_EQ(line, "=> 0 blocks");
    }
  }
}

::testing::Environment *const blockReport =
    ::testing::AddGlobalTestEnvironment(new TrackedMemoryReport("rc-blocks", expectEveryBlockBackWhole));

std::string cwd() {
  char buffer[PATH_MAX];
  return getcwd(buffer, sizeof buffer) ? buffer : "";
}

// Makes dir current for the life of the guard.
struct InDir {
  std::string old = cwd();
  explicit InDir(const std::string &dir) { EXPECT_EQ(chdir(dir.c_str()), 0); }
  ~InDir() { EXPECT_EQ(chdir(old.c_str()), 0); }
};

resourceDef *parse(const std::string &line) {
  FILE *f = tmpfile();
  fputs(line.c_str(), f);
  rewind(f);
  resourceDef *r = loadResource(f);
  fclose(f);
  return r;
}

resourceTableDef *loadText(const std::string &text) {
  FILE *f = tmpfile();
  fputs(text.c_str(), f);
  rewind(f);
  resourceTableDef *table = loadResourceTable(f, 512);
  fclose(f);
  return table;
}

std::string text(const resourceTableDef *table, const char *name) {
  resourceDef *r = resourceTableGetElem(table, name);
  return r && r->text ? r->text : "<none>";
}

rasterDef *smallRaster() {
  rasterDef *raster = newRaster(3, 2, 0x112233);
  raster->pixels[4] = 0xFF8000;
  return raster;
}

// The names in a folder (hidden ones too).
std::vector<std::string> folderEntries(const std::string &dir) {
  std::string out = testsupport::runOutput("ls -A " + testsupport::shellQuote(dir));
  std::vector<std::string> names;
  size_t start = 0;
  for (size_t nl; (nl = out.find('\n', start)) != std::string::npos; start = nl + 1)
    names.push_back(out.substr(start, nl - start));
  return names;
}

}  // namespace

TEST(Resource, ParsingLines) {
  struct {
    const char *line;
    const char *name;  // null: no resource
    const char *value;
  } cases[] = {
      {"startNbViews s= 4\n", "startNbViews", "4"},
      {"cmd s= x = y  \n", "cmd", "x = y"},
      {"  spaced   name  s=   v  ", "spaced   name", "v"},
      {"tab\ts= v\r\n", "tab\t", "v\r"},  // only blanks are trimmed
      {"abc=v\n", "ab", "v"},             // the character before "=" is the kind
      {"empty s=\n", "empty", ""},
      {"a s= 4\n", nullptr, nullptr},  // a one-character name
      {"ab=c\n", nullptr, nullptr},
      {"no equals here\n", nullptr, nullptr},
      {"   \n", nullptr, nullptr},
      {"=abc\n", nullptr, nullptr},
      {"x=\n", nullptr, nullptr},
      {"# note s= kept\n", "# note", "kept"},  // no comment syntax: an "=" makes a resource
      {"# plain comment\n", nullptr, nullptr},
  };
  for (const auto &c : cases) {
    resourceDef *r = parse(c.line);
    if (!c.name || !c.value) {
      EXPECT_EQ(r, nullptr) << c.line;
      freeResource(r);
      continue;
    }
    ASSERT_NE(r, nullptr) << c.line;
    EXPECT_STREQ(r->name, c.name);
    EXPECT_STREQ(r->text, c.value);
    EXPECT_EQ(r->kind, RESOURCE_STRING);
    freeResource(r);
  }
  EXPECT_EQ(parse("icon i= missing.tga\n"), nullptr);  // image that cannot be read
  EXPECT_EQ(resourceKey("ab"), 197);
}

TEST(Resource, TableOperations) {
  resourceTableDef *table = loadText("# settings\nwidth s= 640\nheight s= 480\nwidth s= 800\n");
  EXPECT_EQ(text(table, "width"), "800");  // the later line wins
  EXPECT_EQ(text(table, "height"), "480");
  EXPECT_EQ(resourceTableGetElem(table, "Width"), nullptr);  // names are case-sensitive
  EXPECT_EQ(resourceTableGetElem(nullptr, "width"), nullptr);
  EXPECT_STREQ(resourceTableGetElemString(table, "480")->name, "height");
  EXPECT_EQ(resourceTableGetElemString(table, "1"), nullptr);

  resourceDef *replacement = newStringResource("width", nullptr);
  EXPECT_STREQ(replacement->text, "");
  resourceTableAddElem(table, replacement);
  resourceTableAddElem(table, replacement);  // adding it again keeps it
  EXPECT_EQ(resourceTableGetElem(table, "width"), replacement);
  resourceTableAddElem(nullptr, replacement);
  resourceTableAddElem(table, nullptr);

  int count = 0;
  resourceTableMap(
      table, [](resourceDef *, void *n) { ++*(int *)n; }, &count);
  EXPECT_EQ(count, 2);

  resourceTableDelElem(table, replacement);
  EXPECT_EQ(resourceTableGetElem(table, "width"), nullptr);
  resourceDef *copy = dupResource(replacement);
  EXPECT_STREQ(copy->name, "width");
  EXPECT_NE(copy->name, replacement->name);
  freeResource(copy);
  freeResource(replacement);
  freeResourceTable(table);
  freeResourceTable(nullptr);
  freeResource(nullptr);
  EXPECT_EQ(newStringResource(nullptr, "x"), nullptr);
  EXPECT_EQ(newRasterResource("x", nullptr), nullptr);
  EXPECT_EQ(dupResource(nullptr), nullptr);
  saveResourceTable();
}

TEST(Resource, ImageResourcesLoadRelativeToTheCurrentFolder) {
  TempDir dir;
  InDir in(dir.path());
  rasterDef *raster = smallRaster();
  ASSERT_TRUE(saveRaster(raster, "icon.tga"));
  resourceTableDef *table = loadText("icon i= icon.tga\nmissing i= nowhere.tga\n");
  resourceDef *icon = resourceTableGetElem(table, "icon");
  ASSERT_NE(icon, nullptr);
  EXPECT_EQ(icon->kind, RESOURCE_IMAGE);
  ASSERT_NE(icon->raster, nullptr);
  EXPECT_EQ(memcmp(icon->raster->pixels, raster->pixels, 6 * 4), 0);
  EXPECT_EQ(resourceTableGetElem(table, "missing"), nullptr);

  resourceDef *kept = newRasterFileResource("missing", "nowhere.tga", 1);
  ASSERT_NE(kept, nullptr);  // the keep flag makes a resource without an image
  EXPECT_EQ(kept->raster, nullptr);
  resourceDef *copy = dupResource(kept);
  EXPECT_EQ(copy->raster, nullptr);
  freeResource(copy);
  freeResource(kept);
  freeRaster(raster);
  freeResourceTable(table);
}

TEST(Resource, RewriteKeepsLinesAndOrder) {
  TempDir dir;
  std::string path = dir.file("modeler.rc");
  ASSERT_TRUE(writeFile(path,
                        "# window\n"
                        "width   s=   640  \n"
                        "height s= 480\n"
                        "\n"
                        "unknown s= stays\n"
                        "width s= 1\n"
                        "no resource line\n"));
  resourceTableDef *table = loadText("width s= 800\nheight s= 480\nnewOne s= added\n");
  std::string before = cwd();
  ASSERT_EQ(updateResourceTable(path.c_str(), table), 1);
  EXPECT_EQ(cwd(), before);
  EXPECT_EQ(readFile(path),
            "# window\n"
            "width s= 800\n"
            "height s= 480\n"
            "\n"
            "unknown s= stays\n"
            "width s= 800\n"
            "no resource line\n"
            "newOne s= added\n");
  for (const char *name : {"width", "height", "newOne"}) EXPECT_EQ(resourceTableGetElem(table, name)->written, 1);
  EXPECT_EQ(folderEntries(dir.path()), std::vector<std::string>{"modeler.rc"});

  // Unchanged values keep their line exactly as it was.
  std::string now = readFile(path);
  ASSERT_EQ(updateResourceTable(path.c_str(), table), 1);
  EXPECT_EQ(readFile(path), now);
  freeResourceTable(table);
}

TEST(Resource, RewriteSavesImagesMadeInMemory) {
  TempDir dir;
  std::string path = dir.file("script.rc");
  ASSERT_TRUE(writeFile(path, "help s= text\nmy icon i= old.tga\n"));  // the new image takes this line
  resourceTableDef *table = newResourceTable(512);
  rasterDef *raster = smallRaster();
  resourceTableAddElem(table, newRasterResource("my icon", raster));
  resourceTableAddElem(table, newRasterResource("a/b", raster));
  resourceTableAddElem(table, newStringResource("help", "text"));
  ASSERT_EQ(updateResourceTable(path.c_str(), table), 1);
  std::string out = readFile(path);
  EXPECT_EQ(out.substr(0, 13), "help s= text\n");
  EXPECT_EQ(out.substr(13, 23), "my icon i= my_icon.tga\n") << out;
  EXPECT_NE(out.find("a/b i= a_b.tga\n"), std::string::npos) << out;
  rasterDef *back = loadRaster(dir.file("my_icon.tga").c_str());
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(memcmp(back->pixels, raster->pixels, 6 * 4), 0);
  freeRaster(back);
  EXPECT_STREQ(resourceTableGetElem(table, "my icon")->text, "my_icon.tga");

  // A named image is not saved again, even when its raster changed.
  ASSERT_EQ(unlink(dir.file("my_icon.tga").c_str()), 0);
  resourceTableGetElem(table, "my icon")->raster->pixels[0] = 0;
  ASSERT_EQ(updateResourceTable(path.c_str(), table), 1);
  EXPECT_NE(access(dir.file("my_icon.tga").c_str(), F_OK), 0);
  // Nor when its line is missing from the file and is written anew.
  ASSERT_TRUE(writeFile(path, "help s= text\n"));
  ASSERT_EQ(updateResourceTable(path.c_str(), table), 1);
  EXPECT_NE(readFile(path).find("my icon i= my_icon.tga\n"), std::string::npos) << readFile(path);
  EXPECT_NE(access(dir.file("my_icon.tga").c_str(), F_OK), 0);
  freeRaster(raster);
  freeResourceTable(table);
}

// One resource written alone: a string as "name s= text", an image without
// a file name gets one and its picture in the current folder, null is
// ignored; what is written parses back to the same resource.
TEST(Resource, SaveResourceWritesTheLineItsParserReads) {
  TempDir dir;
  InDir inside(dir.path());
  rasterDef *raster = smallRaster();
  resourceDef *string = newStringResource("title", "a  b");
  resourceDef *image = newRasterResource("tool icon", raster);
  FILE *f = tmpfile();
  EXPECT_EQ(saveResource(f, nullptr), 0);
  EXPECT_EQ(saveResource(f, string), 1);
  EXPECT_EQ(saveResource(f, image), 1);
  fflush(f);
  std::string out((size_t)ftell(f), '\0');
  rewind(f);
  ASSERT_EQ(fread(&out[0], 1, out.size(), f), out.size());
  EXPECT_EQ(out, "title s= a  b\ntool icon i= tool_icon.tga\n");
  rewind(f);
  resourceDef *back = loadResource(f);
  ASSERT_NE(back, nullptr);
  EXPECT_STREQ(back->name, "title");
  EXPECT_STREQ(back->text, "a  b");
  freeResource(back);
  fclose(f);
  rasterDef *saved = loadRaster("tool_icon.tga");
  ASSERT_NE(saved, nullptr);
  EXPECT_EQ(memcmp(saved->pixels, raster->pixels, 6 * 4), 0);
  freeRaster(saved);
  freeResource(string);
  freeResource(image);
  freeRaster(raster);
}

TEST(Resource, LinesOfAnyLengthAreReadAndCopiedWhole) {
  // Values past any line buffer; the long one's tail holds an "=" that must
  // not become a resource of its own.
  const std::string longValue = std::string(1500, 'y') + " tail s= bogus";
  const std::string contents = "n1 s= " + std::string(1016, 'x') + "\n" +  // 1022 characters
                               "n2 s= " + longValue + "\n" + "# " + std::string(100000, 'c') + "\n" +
                               "n3 s= " + std::string(70000, 'z') + "\n";
  resourceTableDef *table = loadText(contents);
  EXPECT_EQ(text(table, "n1"), std::string(1016, 'x'));
  EXPECT_EQ(text(table, "n2"), longValue);
  EXPECT_EQ(text(table, "n3"), std::string(70000, 'z'));
  int count = 0;
  resourceTableMap(
      table, [](resourceDef *, void *n) { ++*(int *)n; }, &count);
  EXPECT_EQ(count, 3);

  // The table read from the file rewrites it unchanged.
  TempDir dir;
  std::string path = dir.file("modeler.rc");
  ASSERT_TRUE(writeFile(path, contents));
  ASSERT_EQ(updateResourceTable(path.c_str(), table), 1);
  EXPECT_EQ(readFile(path), contents);
  freeResourceTable(table);
}

TEST(Resource, KeptLinesAreCopiedByteForByte) {
  // An empty first line, zero bytes in a comment and in a value, a line
  // without "=", and a last line without its newline (which the copy ends).
  // A short line after a longer one with the same start ("wd  s=  5" after
  // "width s= 640") is read on its own.
  const char raw[] = "\n# note\0 after zero\nwidth s= 640\0x\nwd  s=  5\nplain line\nlast s= 1";
  const std::string contents(raw, sizeof raw - 1);
  TempDir dir;
  std::string path = dir.file("modeler.rc");
  ASSERT_TRUE(writeFile(path, contents));
  resourceTableDef *table = loadResourceTableFile(path.c_str(), 16);
  EXPECT_EQ(text(table, "width"), "640");  // a value ends at a zero byte
  EXPECT_EQ(text(table, "wd"), "5");
  ASSERT_EQ(updateResourceTable(path.c_str(), table), 1);
  EXPECT_EQ(readFile(path), contents + "\n");

  // A changed value rewrites only its own line.
  resourceTableAddElem(table, newStringResource("last", "2"));
  ASSERT_EQ(updateResourceTable(path.c_str(), table), 1);
  EXPECT_EQ(readFile(path), contents.substr(0, contents.size() - 1) + "2\n");
  freeResourceTable(table);
}

TEST(Resource, SettersRefuseWhatALineCannotHold) {
  rasterDef *raster = smallRaster();
  struct {
    const char *name;
    const char *value;
    bool nameFits, valueFits;
  } cases[] = {
      {"ab", "v", true, true},
      {"my icon", "v", true, true},
      {"tab\t", "v\r", true, true},  // only blanks are trimmed, only "\n" ends a line
      {"a", "v", false, true},       // a one-character name is never read back
      {"", "v", false, true},
      {"a=b", "v", false, true},  // would read back as another name
      {" ab", "v", false, true},
      {"ab ", "v", false, true},
      {"a\nb", "v", false, true},            // would break its line
      {"ab", "one\ntwo s= 3", true, false},  // would inject a resource line
  };
  TempDir dir;
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    resourceDef *string = newStringResource(c.name, c.value);
    resourceDef *image = newRasterResource(c.name, raster);
    resourceDef *file = newRasterFileResource(c.name, c.value, 1);
    EXPECT_EQ(string != nullptr, c.nameFits && c.valueFits);
    EXPECT_EQ(image != nullptr, c.nameFits);
    EXPECT_EQ(file != nullptr, c.nameFits && c.valueFits);
    if (string) {
      // What the setter takes, a line gives back.
      std::string path = dir.file("one.rc");
      ASSERT_TRUE(writeFile(path, ""));
      resourceTableDef *table = newResourceTable(4);
      resourceTableAddElem(table, string);
      ASSERT_EQ(updateResourceTable(path.c_str(), table), 1);
      freeResourceTable(table);
      table = loadResourceTableFile(path.c_str(), 4);
      EXPECT_EQ(text(table, c.name), c.value);
      freeResourceTable(table);
    }
    freeResource(image);
    freeResource(file);
  }
  freeRaster(raster);
}

TEST(Resource, RewritingTwiceAppendsNothingMore) {
  TempDir dir;
  std::string path = dir.file("modeler.rc");
  ASSERT_TRUE(writeFile(path, "# settings\n"));
  resourceTableDef *table = newResourceTable(16);
  resourceTableAddElem(table, newStringResource("ab", "1"));
  resourceTableAddElem(table, newStringResource("a", "2"));  // refused: null is ignored
  ASSERT_EQ(updateResourceTable(path.c_str(), table), 1);
  std::string once = readFile(path);
  EXPECT_EQ(once, "# settings\nab s= 1\n");
  ASSERT_EQ(updateResourceTable(path.c_str(), table), 1);
  EXPECT_EQ(readFile(path), once);
  freeResourceTable(table);
}

TEST(Resource, FailedRewriteLeavesTheOldFileWhole) {
  TempDir dir;
  std::string path = dir.file("modeler.rc");
  std::string old = "# keep me\nwidth s= 640\n";
  ASSERT_TRUE(writeFile(path, old));
  resourceTableDef *table = loadText("width s= " + std::string(4000, '9') + "\n");
  std::string before = cwd();
  {
    WriteLimit limit(64);  // the disk fills up during the rewrite
    EXPECT_EQ(updateResourceTable(path.c_str(), table), 0);
  }
  EXPECT_EQ(cwd(), before);
  EXPECT_EQ(readFile(path), old);
  EXPECT_EQ(folderEntries(dir.path()), std::vector<std::string>{"modeler.rc"});

  // A missing file: 0, and no temporary left behind.
  EXPECT_EQ(updateResourceTable(dir.file("absent.rc").c_str(), table), 0);
  EXPECT_EQ(folderEntries(dir.path()), std::vector<std::string>{"modeler.rc"});
  EXPECT_EQ(updateResourceTable(dir.file("no/such/folder.rc").c_str(), table), 0);
  EXPECT_EQ(cwd(), before);
  freeResourceTable(table);
}

TEST(Resource, RewriteOfARelativePath) {
  TempDir dir;
  ASSERT_EQ(mkdir(dir.file("rc").c_str(), 0755), 0);
  ASSERT_TRUE(writeFile(dir.file("rc/modeler.rc"), "width s= 1\n"));
  InDir in(dir.path());
  resourceTableDef *table = loadText("width s= 2\n");
  ASSERT_EQ(updateResourceTable("rc/modeler.rc", table), 1);
  EXPECT_EQ(readFile(dir.file("rc/modeler.rc")), "width s= 2\n");
  EXPECT_EQ(cwd(), dir.path());
  freeResourceTable(table);
}

TEST(Resource, ImageNamesAreRelativeToTheSettingsFolder) {
  // The settings live in dir/rc; the current folder is dir, which holds a
  // different image of the same name.
  TempDir dir;
  ASSERT_EQ(mkdir(dir.file("rc").c_str(), 0755), 0);
  rasterDef *inRc = smallRaster();
  rasterDef *outside = newRaster(1, 1, 0x0000FF);
  ASSERT_TRUE(saveRaster(inRc, dir.file("rc/icon.tga").c_str()));
  ASSERT_TRUE(saveRaster(outside, dir.file("icon.tga").c_str()));
  ASSERT_TRUE(writeFile(dir.file("rc/modeler.rc"), "icon i= icon.tga\nwidth s= 1\n"));
  InDir in(dir.path());
  for (const char *path : {"rc/modeler.rc", "./rc/modeler.rc"}) {
    resourceTableDef *table = loadResourceTableFile(path, 512);
    resourceDef *icon = resourceTableGetElem(table, "icon");
    ASSERT_NE(icon, nullptr) << path;
    ASSERT_NE(icon->raster, nullptr);
    EXPECT_EQ(icon->raster->width, 3);
    EXPECT_STREQ(icon->text, "icon.tga");  // the line keeps its relative name

    // A new image is saved beside the settings, not in the current folder.
    resourceTableAddElem(table, newRasterResource("new one", outside));
    ASSERT_EQ(updateResourceTable(path, table), 1);
    EXPECT_NE(readFile(dir.file("rc/modeler.rc")).find("new one i= new_one.tga\n"), std::string::npos);
    rasterDef *saved = loadRaster(dir.file("rc/new_one.tga").c_str());
    ASSERT_NE(saved, nullptr);
    EXPECT_EQ(saved->pixels[0], 0x0000FF);
    freeRaster(saved);
    EXPECT_NE(access(dir.file("new_one.tga").c_str(), F_OK), 0);
    ASSERT_EQ(unlink(dir.file("rc/new_one.tga").c_str()), 0);
    ASSERT_TRUE(writeFile(dir.file("rc/modeler.rc"), "icon i= icon.tga\nwidth s= 1\n"));
    freeResourceTable(table);
  }
  resourceTableDef *none = loadResourceTableFile(dir.file("rc/absent.rc").c_str(), 8);
  EXPECT_EQ(none->nbBuckets, 8);  // a missing file: an empty table
  freeResourceTable(none);
  freeRaster(inRc);
  freeRaster(outside);
}

TEST(Resource, RewriteNeverChangesTheCurrentFolder) {
  // A current folder that no longer exists cannot be found again by name:
  // a rewrite that went there and back would lose it.
  TempDir dir;
  ASSERT_EQ(mkdir(dir.file("gone").c_str(), 0755), 0);
  std::string path = dir.file("modeler.rc");
  ASSERT_TRUE(writeFile(path, "width s= 1\n"));
  resourceTableDef *table = loadText("width s= 2\n");
  rasterDef *pic = smallRaster();
  resourceTableAddElem(table, newRasterResource("pic", pic));
  freeRaster(pic);
  struct stat before, after;
  {
    InDir in(dir.file("gone"));
    ASSERT_EQ(rmdir(dir.file("gone").c_str()), 0);
    ASSERT_EQ(stat(".", &before), 0);
    ASSERT_EQ(updateResourceTable(path.c_str(), table), 1);
    ASSERT_EQ(stat(".", &after), 0);
  }
  EXPECT_EQ(after.st_ino, before.st_ino);
  EXPECT_EQ(after.st_dev, before.st_dev);
  EXPECT_EQ(readFile(path), "width s= 2\npic i= pic.tga\n");
  EXPECT_EQ(access(dir.file("pic.tga").c_str(), F_OK), 0);
  freeResourceTable(table);
}

TEST(Resource, NamesThatAreNotRegularFilesNeverHang) {
  // A FIFO without a writer: opening it to read would wait for ever. Each
  // use runs in a child that an alarm ends should it hang.
  TempDir dir;
  const std::string fifo = dir.file("pipe.tga");
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  ASSERT_TRUE(writeFile(dir.file("modeler.rc"), "icon i= pipe.tga\nwidth s= 1\n"));
  const std::string settings = dir.file("modeler.rc");
  EXPECT_EQ(runInChild(
                [&] {
                  resourceTableDef *table = loadResourceTableFile(settings.c_str(), 16);
                  int ok = !resourceTableGetElem(table, "icon") && resourceTableGetElem(table, "width");
                  freeResourceTable(table);
                  exit(ok ? 0 : 1);
                },
                10),
            0);
  EXPECT_EQ(runInChild(
                [&] {
                  resourceTableDef *table = loadResourceTableFile(fifo.c_str(), 16);
                  int empty = !resourceTableGetElem(table, "width");
                  int refused = updateResourceTable(fifo.c_str(), table) == 0;
                  freeResourceTable(table);
                  exit(empty && refused ? 0 : 1);
                },
                10),
            0);
  // A folder is refused the same way.
  resourceTableDef *table = newResourceTable(4);
  EXPECT_EQ(updateResourceTable(dir.path().c_str(), table), 0);
  freeResourceTable(table);
}
