// vantreel-cli on installers made by mkpkg.py --append-to: what it
// installs is judged by diff -r and getfattr against the source tree, a
// cancel must leave the volume's destination as it was (inodes included),
// and an install whose patches all lack their files installs nothing.
#include <peer.h>
#include <tempdir.h>

#include <gtest/gtest.h>

#include <stdlib.h>
#include <sys/stat.h>

#include <string>

using testsupport::readFile;
using testsupport::run;
using testsupport::runOutput;
using testsupport::shellQuote;
using testsupport::TempDir;
using testsupport::writeFile;

namespace {

// Groups: 1 Base (a.txt, big.bin, link), 2 Docs (docs/b.txt), 4 Extra.
const char* kManifest = R"({"name": "Demo", "create_top_folder": true,
 "groups": [{"name": "Base"}, {"name": "Docs"}, {"name": "Extra"}],
 "top": {"dest": -1, "groups": 7},
 "items": {"a.txt": {"dest": -1}, "big.bin": {"dest": -1}, "link": {"dest": -1},
           "docs": {"groups": 2, "dest": -1}, "docs/b.txt": {"groups": 2},
           "extra.txt": {"groups": 4, "dest": -1}}})";

class VantreelCli : public ::testing::Test {
protected:
  void SetUp() override {
    REQUIRE_TOOL("objcopy", "binutils");
    REQUIRE_TOOL("getfattr", "attr");
    REQUIRE_TOOL("setfattr", "attr");
    setenv("TZ", "UTC", 1);
    src = dir.file("src/Demo");
    vol = dir.file("vol");
    // Attributes are stored as a 4-byte type ("MIMS") and the data.
    ASSERT_EQ(0, run("mkdir -p " + src + "/docs " + vol + " && cd " + src +
                     " && printf 'one\\n' > a.txt && head -c 50000 /dev/urandom > big.bin"
                     " && printf 'two\\n' > docs/b.txt && printf 'three\\n' > extra.txt"
                     " && ln -s a.txt link && setfattr -n user.note -v 0x4d494d53616263 a.txt"
                     " && setfattr -n user.deep -v 0x4d494d537878 docs/b.txt"));
    writeFile(dir.file("m.json"), kManifest);
    installer = dir.file("inst");
  }

  void makeInstaller(const std::string& manifest) {
    writeFile(dir.file("m.json"), manifest);
    ASSERT_EQ(0, run("python3 " + std::string(INSTALLER_TOOLS) + "/mkpkg.py --append-to " +
                     VANTREEL_CLI + " " + src + " " + dir.file("m.json") + " " + installer));
  }

  // The installer runs itself: the package is its own file.
  int install(const std::string& options, std::string* output = nullptr) {
    int status = 0;
    std::string text = runOutput(installer + " " + options + " " + installer + " " + vol +
                                     " 2>&1", &status);
    if (output != nullptr)
      *output = text;
    return status;
  }

  static std::string attributes(const std::string& folder) {
    return runOutput("cd " + shellQuote(folder) + " && getfattr -R -h -d -m - . 2>/dev/null");
  }

  static long long inode(const std::string& path) {
    struct stat st;
    return lstat(path.c_str(), &st) == 0 ? (long long)st.st_ino : -1;
  }

  TempDir dir;
  std::string src, vol, installer;
};

TEST_F(VantreelCli, GroupsOneAndTwoInstallAsTheSourceWithTheirLog) {
  makeInstaller(kManifest);
  std::string output;
  ASSERT_EQ(0, install("--groups 3 --path apps --log --clock 0", &output)) << output;
  EXPECT_EQ(0, run("diff -r -x extra.txt " + src + " " + vol + "/apps/Demo")) << output;
  EXPECT_NE(0, run("test -e " + vol + "/apps/Demo/extra.txt"));
  EXPECT_EQ(attributes(src), attributes(vol + "/apps/Demo"));
  EXPECT_NE(std::string::npos, attributes(src).find("user.deep"));

  std::string golden = readFile(std::string(GOLDEN_DIR) + "/groups12.log");
  for (size_t at; (at = golden.find("@VOL@")) != std::string::npos;)
    golden.replace(at, 5, vol);
  EXPECT_EQ(golden, readFile(vol + "/Demo Install Log"));
}

// A cancel and a failure both end with the destination as it was before:
// replaced entries back (same inodes and attributes), new ones gone. A
// catalogue that cannot be read is met in the patch pass, before anything
// is written.
TEST_F(VantreelCli, CancelOrFailureAtTheThirdItemPutsTheDestinationBack) {
  struct Case {
    const char* what;
    const char* options;
    bool damageThirdItem;  // its record type becomes unknown: a read failure
    int exitStatus;
    const char* footer;    // null: no log, nothing extracted
  } cases[] = {
      {"cancel", "--cancel-at 3", false, 1, "\n\nCanceled: Thu Jan  1 00:00:00 1970\n"},
      {"damaged catalogue", "", true, 2, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_EQ(0, run("rm -rf " + vol + " " + dir.file("before") + " && mkdir " + vol));
    makeInstaller(kManifest);
    if (c.damageThirdItem) {
      ASSERT_TRUE(run("python3 -c " + shellQuote(
                          "import struct,sys\nsys.path.insert(0,'" +
                          std::string(INSTALLER_TOOLS) + "')\nimport pkgrecords as R\n"
                          "p='" + installer + "'\nd=open(p,'rb').read()\n"
                          "old=R.string('Name','b.txt')\n"
                          "assert d.count(old)==1\n"
                          "bad=old[:6]+bytes([0x7f])+old[7:]\n"
                          "open(p,'wb').write(d.replace(old,bad))")) == 0);
    }
    // Replaced entries with attributes of their own, and a file the
    // package does not know.
    ASSERT_EQ(0, run("mkdir -p " + vol + "/apps/Demo && cd " + vol + "/apps/Demo"
                     " && printf 'old a\\n' > a.txt && printf 'old big\\n' > big.bin"
                     " && printf mine > mine.txt && setfattr -n user.keep -v 0x4d494d5378 a.txt"));
    ASSERT_EQ(0, run("cp -a " + vol + " " + dir.file("before")));
    long long a = inode(vol + "/apps/Demo/a.txt"), folder = inode(vol + "/apps/Demo");

    std::string output;
    EXPECT_EQ(c.exitStatus, install(std::string("--groups 3 --path apps --replace 2 --log "
                                                "--clock 0 ") + c.options,
                                    &output))
        << output;
    EXPECT_EQ(c.footer != nullptr, output.find("item 2: big.bin") != std::string::npos)
        << output;
    EXPECT_EQ(0, run("diff -r " + dir.file("before") + "/apps " + vol + "/apps")) << output;
    EXPECT_EQ(attributes(dir.file("before") + "/apps"), attributes(vol + "/apps"));
    EXPECT_EQ(a, inode(vol + "/apps/Demo/a.txt"));
    EXPECT_EQ(folder, inode(vol + "/apps/Demo"));
    std::string log = readFile(vol + "/Demo Install Log");
    if (c.footer != nullptr) {
      EXPECT_NE(std::string::npos, log.find(c.footer)) << log;
    } else {
      EXPECT_EQ("", log);
    }
  }
}

TEST_F(VantreelCli, PatchesWhoseFilesAreAllMissingInstallNothing) {
  ASSERT_EQ(0, run("printf old > " + dir.file("old") + " && printf new > " + dir.file("new") +
                   " && python3 " + std::string(INSTALLER_TOOLS) + "/mkpatch.py " +
                   dir.file("old") + " " + dir.file("new") + " " + dir.file("p")));
  std::string manifest = kManifest;
  manifest.insert(manifest.rfind('}'),
                  ", \"extra_items\": [{\"kind\": \"patch\", \"parent\": \"\", \"name\": "
                  "\"a.txt\", \"dest\": -1, \"old_size\": 987654, \"data\": \"" +
                      dir.file("p") + "\"}]");
  makeInstaller(manifest);
  std::string output;
  EXPECT_EQ(1, install("--groups 1 --path apps", &output)) << output;
  const std::string text = "Cannot install because files to be patched were not found.";
  size_t first = output.find(text);
  ASSERT_NE(std::string::npos, first) << output;
  EXPECT_EQ(std::string::npos, output.find(text, first + 1));
  EXPECT_NE(0, run("test -e " + vol + "/apps"));
}

TEST_F(VantreelCli, AnExecutableWithoutAPackageIsRefused) {
  std::string output;
  installer = VANTREEL_CLI;
  EXPECT_EQ(2, install("", &output));
  EXPECT_NE(std::string::npos, output.find("Could not read the size resource.")) << output;
}

}  // namespace
