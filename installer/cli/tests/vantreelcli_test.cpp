// vantreel-cli on installers made by mkpkg.py --append-to: what it
// installs is judged by diff -r and getfattr against the source tree, a
// cancel must leave the volume's destination as it was (inodes included),
// and an install whose patches all lack their files installs nothing.
// Hostile packages, kills, full disks and two installs at once never
// touch what lies outside or lose what an install replaces.
#include <hostile.h>
#include <peer.h>
#include <tempdir.h>

#include <gtest/gtest.h>

#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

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
    ASSERT_EQ(0, run(testsupport::python3() + " " + std::string(INSTALLER_TOOLS) +
                     "/mkpkg.py --append-to " + VANTREEL_CLI + " " + src + " " +
                     dir.file("m.json") + " " + installer));
  }

  // The installer runs itself: the package is its own file.
  int install(const std::string& options, std::string* output = nullptr) {
    int status = 0;
    std::string text =
        runOutput(installer + " " + options + " " + installer + " " + vol + " 2>&1", &status);
    if (output != nullptr) *output = text;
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
  // The closing question, once, after the install that completed.
  EXPECT_EQ(output.find("finished\n"), output.rfind("finished\n")) << output;
  EXPECT_NE(std::string::npos, output.find("finished\n")) << output;
  EXPECT_EQ(0, run("diff -r -x extra.txt " + src + " " + vol + "/apps/Demo")) << output;
  EXPECT_NE(0, run("test -e " + vol + "/apps/Demo/extra.txt"));
  EXPECT_EQ(attributes(src), attributes(vol + "/apps/Demo"));
  EXPECT_NE(std::string::npos, attributes(src).find("user.deep"));

  std::string golden = readFile(std::string(GOLDEN_DIR) + "/groups12.log");
  for (size_t at; (at = golden.find("@VOL@")) != std::string::npos;) golden.replace(at, 5, vol);
  EXPECT_EQ(golden, readFile(vol + "/Demo Install Log"));
}

// The package's own folder is made for a group that only a sub-folder of
// the install folder belongs to: Docs alone still installs under "Demo".
TEST_F(VantreelCli, AGroupOnlyASubFolderHoldsStillGetsThePackagesFolder) {
  makeInstaller(kManifest);
  std::string output;
  ASSERT_EQ(0, install("--groups 2 --path apps", &output)) << output;
  EXPECT_EQ("two\n", readFile(vol + "/apps/Demo/docs/b.txt")) << output;
  EXPECT_EQ("Demo\n", runOutput("ls -A " + vol + "/apps")) << output;
}

// A cancel and a failure both end with the destination as it was before:
// replaced entries back (same inodes and attributes), new ones gone. A
// catalogue that cannot be read is met in the patch pass, before anything
// is written.
// Whatever lies at the install log's name, the install goes through at
// once; only a regular file there is the log, begun afresh.
TEST_F(VantreelCli, InstallsWhateverLiesAtTheLogsName) {
  makeInstaller(kManifest);
  const std::string log = vol + "/Demo Install Log";
  int row = 0;
  for (const testsupport::HostileKind& hostile : testsupport::kHostileKinds) {
    SCOPED_TRACE(hostile.name);
    std::string why;
    const testsupport::Planted planted = testsupport::plantHostile(log, hostile, &why);
    ASSERT_NE(planted, testsupport::Planted::kFailed) << why;
    if (planted == testsupport::Planted::kSkipped) continue;
    const std::string before = testsupport::describeEntry(log);
    const std::string folder = "p" + std::to_string(row++);
    // Ended by `timeout` (status 124) should it wait on the log.
    int status = 0;
    const std::string output = runOutput("timeout 20 " + installer + " --groups 1 --path " +
                                             folder + " --log " + installer + " " + vol + " 2>&1",
                                         &status);
    EXPECT_EQ(0, status) << output;
    EXPECT_EQ("one\n", readFile(vol + "/" + folder + "/Demo/a.txt")) << output;
    // The log is written beside the name and put in its place at the end:
    // whatever stood there is replaced, never written through; a folder
    // cannot be replaced and stays as it was, and the log, kept beside it
    // under another name, is reported.
    if (hostile.kind == testsupport::Hostile::kFolder) {
      EXPECT_EQ(before, testsupport::describeEntry(log));
      EXPECT_NE(std::string::npos, output.find("alert: The install log could not be saved as \"" +
                                               log + "\". It was saved as \"" + log + " 2\"."))
          << output;
      EXPECT_NE(std::string::npos, readFile(log + " 2").find(folder)) << "the log of this install";
    } else {
      EXPECT_NE(std::string::npos, readFile(log).find(folder)) << "the log of this install";
    }
    testsupport::run("rm -rf " + testsupport::shellQuote(log) + " " +
                     testsupport::shellQuote(log + " 2"));
  }
}

TEST_F(VantreelCli, CancelOrFailureAtTheThirdItemPutsTheDestinationBack) {
  struct Case {
    const char* what;
    const char* options;
    bool damageThirdItem;  // its record type becomes unknown: a read failure
    bool failingScript;    // a last item, a script that fails, and fails the install
    int exitStatus;
    const char* footer;  // how the log ends; null: no log, nothing extracted
  } cases[] = {
      {"cancel", "--cancel-at 3", false, false, 1, "\n\nCanceled: Thu Jan  1 00:00:00 1970\n\n"},
      {"damaged catalogue", "", true, false, 2, nullptr},
      {"failing script", "", false, true, 2, "\n\nFailed: Thu Jan  1 00:00:00 1970\n\n"},
  };
  const std::string script = "#!/bin/sh\nexit 1\n";
  writeFile(dir.file("fail.sh"), script);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_EQ(0, run("rm -rf " + vol + " " + dir.file("before") + " && mkdir " + vol));
    std::string manifest = kManifest;
    if (c.failingScript) {
      manifest.insert(manifest.rfind('}'),
                      ", \"script_fails\": true, \"extra_items\": [{\"kind\": \"script\", "
                      "\"parent\": \"\", \"name\": \"zz.sh\", \"dest\": -1, \"size\": " +
                          std::to_string(script.size()) + ", \"data\": \"" + dir.file("fail.sh") +
                          "\"}]");
    }
    makeInstaller(manifest);
    if (c.damageThirdItem) {
      ASSERT_TRUE(
          run(testsupport::python3() + " -c " +
              shellQuote("import struct,sys\nsys.path.insert(0,'" + std::string(INSTALLER_TOOLS) +
                         "')\nimport pkgrecords as R\n"
                         "p='" +
                         installer +
                         "'\nd=open(p,'rb').read()\n"
                         "old=R.string('Name','b.txt')\n"
                         "assert d.count(old)==1\n"
                         "bad=old[:6]+bytes([0x7f])+old[7:]\n"
                         "open(p,'wb').write(d.replace(old,bad))")) == 0);
    }
    // Replaced entries with attributes of their own, and a file the
    // package does not know.
    ASSERT_EQ(0, run("mkdir -p " + vol + "/apps/Demo && cd " + vol +
                     "/apps/Demo"
                     " && printf 'old a\\n' > a.txt && printf 'old big\\n' > big.bin"
                     " && printf mine > mine.txt && setfattr -n user.keep -v 0x4d494d5378 a.txt"));
    ASSERT_EQ(0, run("cp -a " + vol + " " + dir.file("before")));
    long long a = inode(vol + "/apps/Demo/a.txt"), folder = inode(vol + "/apps/Demo");

    std::string output;
    EXPECT_EQ(c.exitStatus, install(std::string("--groups 3 --path apps --replace 2 --log "
                                                "--clock 0 ") +
                                        c.options,
                                    &output))
        << output;
    EXPECT_EQ(c.footer != nullptr, output.find("item 2: big.bin") != std::string::npos) << output;
    EXPECT_EQ(std::string::npos, output.find("finished\n")) << "no closing question";
    EXPECT_EQ(0, run("diff -r " + dir.file("before") + "/apps " + vol + "/apps")) << output;
    EXPECT_EQ(attributes(dir.file("before") + "/apps"), attributes(vol + "/apps"));
    EXPECT_EQ(a, inode(vol + "/apps/Demo/a.txt"));
    EXPECT_EQ(folder, inode(vol + "/apps/Demo"));
    std::string log = readFile(vol + "/Demo Install Log");
    if (c.footer != nullptr) {
      const std::string footer = c.footer;
      EXPECT_TRUE(log.size() > footer.size() &&
                  log.compare(log.size() - footer.size(), footer.size(), footer) == 0)
          << "the log ends with the footer:\n"
          << log;
    } else {
      EXPECT_EQ("", log);
    }
  }
}

TEST_F(VantreelCli, PatchesWhoseFilesAreAllMissingInstallNothing) {
  ASSERT_EQ(0, run("printf old > " + dir.file("old") + " && printf new > " + dir.file("new") +
                   " && " + testsupport::python3() + " " + std::string(INSTALLER_TOOLS) +
                   "/mkpatch.py " + dir.file("old") + " " + dir.file("new") + " " + dir.file("p")));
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

TEST_F(VantreelCli, AnExecutableWithoutAPackageOrAMissingOneIsRefused) {
  std::string output;
  installer = VANTREEL_CLI;
  EXPECT_EQ(2, install("", &output));
  EXPECT_NE(std::string::npos, output.find("Could not read the size resource.")) << output;
  // A failure, not a cancel (1).
  int status = 0;
  output = runOutput(installer + " " + dir.file("none/inst") + " " + vol + " 2>&1", &status);
  EXPECT_EQ(2, status) << output;
  EXPECT_NE(std::string::npos, output.find("cannot use")) << output;
}

}  // namespace

namespace {

// An install run in the background that can be held in the middle of an
// item (--hold-at), then let go or killed.
class BackgroundInstall {
 public:
  BackgroundInstall(const std::string& installer, const std::string& options,
                    const std::string& volume) {
    int toChild[2], fromChild[2];
    if (pipe(toChild) != 0 || pipe(fromChild) != 0) return;
    fPid = fork();
    if (fPid == 0) {
      dup2(toChild[0], 0);
      dup2(fromChild[1], 1);
      dup2(fromChild[1], 2);
      close(toChild[1]);
      close(fromChild[0]);
      const std::string command = installer + " " + options + " " + installer + " " + volume;
      execl("/bin/sh", "sh", "-c", ("exec " + command).c_str(), (char*)nullptr);
      _exit(127);
    }
    close(toChild[0]);
    close(fromChild[1]);
    fInput = toChild[1];
    fOutput = fdopen(fromChild[0], "r");
  }
  ~BackgroundInstall() {
    if (fInput >= 0) close(fInput);
    if (fPid > 0 && fStatus < 0) Kill();
    if (fOutput != nullptr) fclose(fOutput);
  }
  // Reads its output until a line starts with `text`; false at its end.
  bool WaitFor(const std::string& text) {
    char line[4096];
    while (fOutput != nullptr && fgets(line, sizeof(line), fOutput) != nullptr) {
      fSeen += line;
      if (strncmp(line, text.c_str(), text.size()) == 0) return true;
    }
    return false;
  }
  // Lets a held install go on; its exit status.
  int Finish() {
    close(fInput);
    fInput = -1;
    WaitFor("\x01");  // the rest of its output
    return Reap();
  }
  void Kill() {
    kill(fPid, SIGKILL);
    Reap();
  }
  const std::string& Output() const { return fSeen; }

 private:
  int Reap() {
    int status = 0;
    if (fStatus < 0 && waitpid(fPid, &status, 0) == fPid)
      fStatus = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return fStatus;
  }
  pid_t fPid = -1;
  int fInput = -1;
  FILE* fOutput = nullptr;
  std::string fSeen;
  int fStatus = -1;
};

// Hostile packages and interrupted installs, each judged on the real
// files: what lies outside the install folder is never touched, what an
// install replaces is never lost.
class VantreelCliSafety : public VantreelCli {
 protected:
  void SetUp() override {
    VantreelCli::SetUp();
    fOldMask = umask(022);
    outside = dir.file("outside");
    ASSERT_EQ(0, run("mkdir -p " + outside + " && printf 'outside\\n' > " + outside +
                     "/target.txt && setfattr -n user.kept -v 0x4d494d536f6c64 " + outside +
                     "/target.txt"));
  }
  void TearDown() override { umask(fOldMask); }

  std::string outsideState() {
    return runOutput("cd " + outside +
                     " && ls -la --time-style=+ . | awk '{print $1, $5, $6}'"
                     " && cat target.txt && getfattr -d -m - target.txt 2>/dev/null");
  }

  // The demo tree plus a private file and two links leading out of the
  // install folder: one to a file, stored with attributes, one to a folder.
  void makeHostileInstaller(const std::string& extra = "") {
    ASSERT_EQ(0, run("cd " + src +
                     " && printf 'key\\n' > secret && chmod 600 secret"
                     " && ln -s " +
                     outside + "/target.txt note && ln -s " + outside + " door"));
    std::string manifest = kManifest;
    manifest.insert(manifest.rfind("}}}") + 1,
                    ", \"secret\": {\"dest\": -1}, \"door\": {\"dest\": -1},"
                    " \"note\": {\"dest\": -1, \"attrs\": [{\"name\": \"kept\", \"type\": \"MIMS\","
                    " \"text\": \"rewritten\"}, {\"name\": \"added\", \"type\": \"MIMS\","
                    " \"text\": \"new\"}]}");
    manifest.insert(manifest.rfind('}'), extra);
    makeInstaller(manifest);
  }

  // The demo package installing into an existing folder of that name, so
  // that each file replaces its old one by itself.
  void makeMergingInstaller() {
    std::string manifest = kManifest;
    const std::string top = "\"top\": {\"dest\": -1, \"groups\": 7";
    manifest.insert(manifest.find(top) + top.size(), ", \"replace\": 6");
    makeInstaller(manifest);
  }

  std::string outside;
  mode_t fOldMask = 022;
};

// An attribute larger than the file system takes (70,000 bytes) is
// reported as what it is, not as a damaged package; "continue" installs
// the rest.
TEST_F(VantreelCliSafety, AnAttributeTheFileSystemRefusesIsNamedInTheQuestion) {
  std::string manifest = kManifest;
  const std::string item = "\"a.txt\": {\"dest\": -1";
  manifest.insert(manifest.find(item) + item.size(),
                  ", \"attrs\": [{\"name\": \"huge\", \"type\": \"MIMS\", \"text\": \"" +
                      std::string(70000, 'x') + "\"}]");
  makeInstaller(manifest);
  std::string output;
  EXPECT_EQ(0, install("--groups 1 --path apps --answer continue", &output)) << output;
  EXPECT_NE(std::string::npos,
            output.find("The file \"a.txt\" could not be given its attribute \"huge\" ("))
      << output;
  EXPECT_EQ(std::string::npos, output.find("decompressing")) << output;
  EXPECT_FALSE(readFile(vol + "/apps/Demo/big.bin").empty()) << "the rest is installed";
}

TEST_F(VantreelCliSafety, ALinkItemLeavesTheFileItNamesAloneAndAPrivateFileStaysPrivate) {
  const std::string before = outsideState();
  makeHostileInstaller();
  std::string output;
  ASSERT_EQ(0, install("--groups 1 --path apps", &output)) << output;
  EXPECT_EQ(before, outsideState());
  struct stat st;
  ASSERT_EQ(0, lstat((vol + "/apps/Demo/note").c_str(), &st));
  EXPECT_TRUE(S_ISLNK(st.st_mode));
  ASSERT_EQ(0, stat((vol + "/apps/Demo/secret").c_str(), &st));
  EXPECT_EQ(0600u, st.st_mode & 07777) << "never more open than stored";
  ASSERT_EQ(0, stat((vol + "/apps/Demo/a.txt").c_str(), &st));
  EXPECT_EQ(0644u, st.st_mode & 07777);
}

// A second package whose patch is looked for through the link the first
// one installed finds nothing there: the file outside keeps its contents
// and no ".old" appears beside it.
TEST_F(VantreelCliSafety, APatchThroughAnInstalledLinkFindsNothing) {
  makeHostileInstaller();
  std::string output;
  ASSERT_EQ(0, install("--groups 1 --path apps", &output)) << output;
  const std::string before = outsideState();
  ASSERT_EQ(0, run("printf 'outside\\n' > " + dir.file("old") + " && printf 'patched\\n' > " +
                   dir.file("new") + " && " + testsupport::python3() + " " +
                   std::string(INSTALLER_TOOLS) + "/mkpatch.py " + dir.file("old") + " " +
                   dir.file("new") + " " + dir.file("p")));
  std::string manifest = kManifest;
  manifest.insert(manifest.rfind('}'),
                  ", \"custom_dests\": [{\"path\": \"apps/Demo/door\"}],"
                  " \"extra_items\": [{\"kind\": \"patch\", \"parent\": \"\", \"name\":"
                  " \"target.txt\", \"dest\": 0, \"custom\": true, \"old_size\": 8, \"data\": \"" +
                      dir.file("p") + "\"}]");
  makeInstaller(manifest);
  EXPECT_EQ(1, install("--groups 1 --path apps", &output)) << output;
  EXPECT_NE(std::string::npos,
            output.find("Cannot install because files to be patched were not found."))
      << output;
  EXPECT_EQ(before, outsideState());
}

// Killed in the middle of a file that replaces an old one: the half file
// never stands under the item's name, and the next install goes through,
// keeping and naming what the dead one had moved aside.
TEST_F(VantreelCliSafety, AnInstallKilledHalfWayNeverBlocksTheNextOne) {
  makeMergingInstaller();
  ASSERT_EQ(0, run("mkdir -p " + vol + "/apps/Demo && printf 'old a\\n' > " + vol +
                   "/apps/Demo/a.txt && printf 'old big\\n' > " + vol + "/apps/Demo/big.bin"));
  {
    BackgroundInstall killed(installer, "--groups 1 --path apps --hold-at 2", vol);
    ASSERT_TRUE(killed.WaitFor("holding")) << killed.Output();
    ASSERT_NE(std::string::npos, killed.Output().find("item 2: big.bin"));
    killed.Kill();
  }
  EXPECT_NE(0, run("test -e " + vol + "/apps/Demo/big.bin")) << "no half file under its name";
  std::string output;
  ASSERT_EQ(0, install("--groups 1 --path apps", &output)) << output;
  EXPECT_NE(std::string::npos, output.find("An earlier install did not finish. The items it "
                                           "replaced are kept in \"" +
                                           vol +
                                           "/var/tmp/"
                                           "Installer Rescued Items "))
      << output;
  EXPECT_EQ("old a\nold big\n",
            runOutput("cat " + vol + "/var/tmp/Installer\\ Rescued\\ Items\\ */a.txt " + vol +
                      "/var/tmp/Installer\\ Rescued\\ Items\\ */big.bin"));
  EXPECT_EQ(0, run("cmp " + src + "/big.bin " + vol + "/apps/Demo/big.bin"));
  EXPECT_EQ("a.txt\nbig.bin\nlink\n", runOutput("ls -A " + vol + "/apps/Demo")) << "no temporary";
  EXPECT_EQ("Installer Rescued Items\n", runOutput("ls " + vol + "/var/tmp | cut -c1-23"));
}

// Two installs onto one volume at once each have their own rescue folder.
TEST_F(VantreelCliSafety, TwoInstallsAtOnceBothComplete) {
  makeInstaller(kManifest);
  ASSERT_EQ(0,
            run("mkdir -p " + vol + "/one/Demo && printf 'old\\n' > " + vol + "/one/Demo/big.bin"));
  BackgroundInstall first(installer, "--groups 1 --path one --hold-at 2", vol);
  ASSERT_TRUE(first.WaitFor("holding")) << first.Output();
  std::string output;
  EXPECT_EQ(0, install("--groups 1 --path two", &output)) << output;
  EXPECT_EQ(0, first.Finish()) << first.Output();
  EXPECT_EQ(0, run("diff -r -x docs -x extra.txt " + src + " " + vol + "/one/Demo"));
  EXPECT_EQ(0, run("diff -r -x docs -x extra.txt " + src + " " + vol + "/two/Demo"));
  EXPECT_EQ("", runOutput("ls -A " + vol + "/var/tmp"));
}

// On a full disk (a file-size limit on the installer) a file that replaces
// an old one fails; answered with "continue", the old file stays and the
// rest is installed.
TEST_F(VantreelCliSafety, AFullDiskAnsweredWithContinueKeepsTheOldFile) {
  makeMergingInstaller();
  ASSERT_EQ(0, run("mkdir -p " + vol + "/apps/Demo && printf 'old big\\n' > " + vol +
                   "/apps/Demo/big.bin"));
  int status = 0;
  const std::string output =
      runOutput("ulimit -f 40 && " + installer + " --groups 1 --path apps --answer continue " +
                    installer + " " + vol + " 2>&1",
                &status);
  EXPECT_EQ(0, status) << output;
  EXPECT_NE(std::string::npos,
            output.find("Encountered an error when decompressing the file \"big.bin\"."))
      << output;
  EXPECT_EQ("old big\n", readFile(vol + "/apps/Demo/big.bin"));
  EXPECT_EQ("one\n", readFile(vol + "/apps/Demo/a.txt"));
  EXPECT_EQ("a.txt\nbig.bin\nlink\n", runOutput("ls -A " + vol + "/apps/Demo"));
}

// Under a file-size limit smaller than a patch's difference data, the
// write of that data fails as any refused write: the install says so and
// fails, puts back what it did and leaves no rescue folder or temporary.
TEST_F(VantreelCliSafety, PatchDataPastTheFileSizeLimitFailsTheInstallAndLeavesNothing) {
  ASSERT_EQ(0, run("head -c 409600 /dev/urandom > " + dir.file("old") +
                   " && head -c 409600 /dev/urandom > " + dir.file("new") + " && " +
                   testsupport::python3() + " " + std::string(INSTALLER_TOOLS) + "/mkpatch.py " +
                   dir.file("old") + " " + dir.file("new") + " " + dir.file("p")));
  // The patch alone: no file of the package is saved before its data.
  src = dir.file("empty/Demo");
  ASSERT_EQ(0, run("mkdir -p " + src));
  makeInstaller(R"({"name": "Demo", "top": {"dest": -1}, "extra_items": [{"kind": "patch",
      "parent": "", "name": "app", "dest": -1, "old_size": 409600, "size": 409600,
      "data": ")" +
                dir.file("p") + "\"}]}");
  ASSERT_EQ(0, run("mkdir -p " + vol + "/apps && cp " + dir.file("old") + " " + vol + "/apps/app"));
  int status = 0;
  const std::string output =
      runOutput("ulimit -f 200 && " + installer + " --groups 1 --path apps " + installer + " " +
                    vol + " 2>&1; echo \"exit $?\"",
                &status);
  EXPECT_NE(std::string::npos,
            output.find("Encountered error when decompressing patch for \"app\"."))
      << output;
  EXPECT_NE(std::string::npos, output.find("exit 2\n")) << output;
  EXPECT_EQ("app\n", runOutput("ls -A " + vol + "/apps"));
  EXPECT_EQ(0, run("cmp " + dir.file("old") + " " + vol + "/apps/app"));
  EXPECT_EQ("", runOutput("ls -A " + vol + "/var/tmp"));
}

// Hostile names: a line break in a name stays on its log line, and a
// refused item is named.
TEST_F(VantreelCliSafety, HostileNamesAreEscapedInTheLogAndARefusedItemIsNamed) {
  ASSERT_EQ(0, run("cd " + src + " && printf x > \"$(printf 'two\\nlines')\""));
  std::string manifest = kManifest;
  manifest.insert(manifest.rfind("}}}") + 1, ", \"extra.txt\": {\"dest\": -1, \"name\": \"x/y\"}");
  std::string items = "\"two\\nlines\": {\"dest\": -1}, ";
  manifest.insert(manifest.find("\"items\": {") + 10, items);
  makeInstaller(manifest);
  std::string output;
  ASSERT_EQ(0, install("--groups 7 --path apps --log --answer continue", &output)) << output;
  EXPECT_NE(std::string::npos, output.find("The package item \"x/y\" is damaged.")) << output;
  // One refused item leaves the rest of the catalogue counted.
  EXPECT_EQ(std::string::npos, output.find("catalogue is damaged")) << output;
  const std::string log = readFile(vol + "/Demo Install Log");
  EXPECT_NE(std::string::npos, log.find("/Demo/two\\nlines\n\tSize: 1 bytes")) << log;
}

}  // namespace

namespace {

// An install undoes only its own work: an entry another program writes at
// an item's name while the install is held there stays, and so does the
// old entry the item had moved aside, kept and named.
TEST_F(VantreelCliSafety, AnEntryWrittenByAnotherProgramDuringTheInstallStays) {
  struct Case {
    const char* what;
    const char* write;  // run in the destination while the install holds
  } cases[] = {
      {"a file", "printf theirs > big.bin"},
      {"a folder with contents", "mkdir big.bin && printf theirs > big.bin/inner"},
  };
  makeMergingInstaller();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_EQ(0, run("rm -rf " + vol + " && mkdir -p " + vol +
                     "/apps/Demo && printf 'old big\\n' > " + vol + "/apps/Demo/big.bin"));
    BackgroundInstall held(installer, "--groups 1 --path apps --hold-at 2 --answer continue", vol);
    ASSERT_TRUE(held.WaitFor("holding")) << held.Output();
    ASSERT_EQ(0, run("cd " + vol + "/apps/Demo && " + c.write));
    const std::string theirs = runOutput("cd " + vol +
                                         "/apps/Demo && find big.bin | sort && cat "
                                         "$(find big.bin -type f)");
    EXPECT_EQ(0, held.Finish()) << held.Output();
    EXPECT_EQ(theirs, runOutput("cd " + vol +
                                "/apps/Demo && find big.bin | sort && cat "
                                "$(find big.bin -type f)"))
        << held.Output();
    EXPECT_NE(std::string::npos,
              held.Output().find("Error restoring item \"big.bin\" to original location"))
        << held.Output();
    EXPECT_EQ("old big\n",
              runOutput("cat " + vol + "/var/tmp/Installer\\ Rescued\\ Items\\ */big.bin"));
  }
}

// The first of two installs into one folder, cancelled after the second
// finished, leaves the second's files: it takes back nothing it did not
// write, and what it had replaced is kept aside.
TEST_F(VantreelCliSafety, CancellingTheFirstOfTwoInstallsKeepsTheSecondsFiles) {
  makeMergingInstaller();
  ASSERT_EQ(0, run("mkdir -p " + vol + "/apps/Demo && printf 'old a\\n' > " + vol +
                   "/apps/Demo/a.txt && printf 'old big\\n' > " + vol + "/apps/Demo/big.bin"));
  BackgroundInstall first(installer, "--groups 1 --path apps --hold-at 2 --cancel-at 2", vol);
  ASSERT_TRUE(first.WaitFor("holding")) << first.Output();
  std::string output;
  ASSERT_EQ(0, install("--groups 1 --path apps", &output)) << output;
  EXPECT_EQ(1, first.Finish()) << first.Output();
  EXPECT_EQ(0, run("diff -r -x docs -x extra.txt " + src + " " + vol + "/apps/Demo"))
      << first.Output();
  EXPECT_EQ("old a\nold big\n",
            runOutput("cat " + vol + "/var/tmp/Installer\\ Rescued\\ Items\\ */a.txt " + vol +
                      "/var/tmp/Installer\\ Rescued\\ Items\\ */big.bin"));
}

// A folder that replaces an old one on a full disk, answered with
// "continue": its contents did not all arrive, so the old folder comes
// back whole, as an old file does.
TEST_F(VantreelCliSafety, AFolderThatReplacedOneOnAFullDiskGivesItBack) {
  ASSERT_EQ(0, run("head -c 50000 /dev/urandom > " + src + "/docs/huge.bin"));
  makeMergingInstaller();
  ASSERT_EQ(0, run("mkdir -p " + vol + "/apps/Demo/docs && cd " + vol +
                   "/apps/Demo/docs && printf 'old b\\n' > b.txt && printf keep > keep.txt"));
  int status = 0;
  const std::string output =
      runOutput("ulimit -f 40 && " + installer + " --groups 3 --path apps --answer continue " +
                    installer + " " + vol + " 2>&1",
                &status);
  EXPECT_EQ(0, status) << output;
  EXPECT_NE(std::string::npos,
            output.find("Encountered an error when decompressing the file \"huge.bin\"."))
      << output;
  EXPECT_EQ("b.txt\nkeep.txt\n", runOutput("ls -A " + vol + "/apps/Demo/docs")) << output;
  EXPECT_EQ("old b\n", readFile(vol + "/apps/Demo/docs/b.txt"));
  EXPECT_EQ("one\n", readFile(vol + "/apps/Demo/a.txt"));
  EXPECT_EQ("", runOutput("ls -A " + vol + "/var/tmp")) << "nothing left aside";
}

// A folder whose destination cannot be found, answered with "Continue", is
// passed over with everything inside it after that one question; the rest
// installs.
TEST_F(VantreelCli, AFolderWithoutADestinationIsPassedOverWhole) {
  std::string manifest = kManifest;
  const std::string docs = R"("docs": {"groups": 2, "dest": -1})";
  manifest.replace(manifest.find(docs), docs.size(),
                   R"("docs": {"groups": 2, "dest": 9, "custom": 1})");
  makeInstaller(manifest);
  std::string output;
  ASSERT_EQ(0, install("--groups 3 --path apps --answer continue", &output)) << output;
  const std::string question = "Destination directory for \"docs\" could not be found.";
  const size_t first = output.find(question);
  ASSERT_NE(std::string::npos, first) << output;
  EXPECT_EQ(std::string::npos, output.find("could not be found", first + question.size()))
      << output;
  EXPECT_EQ(std::string::npos, output.find("b.txt")) << output;
  EXPECT_NE(0, run("test -e " + vol + "/apps/Demo/docs"));
  EXPECT_EQ("one\n", readFile(vol + "/apps/Demo/a.txt"));
}

// An item installs only when its platforms include this one (bit 1); one
// without "Plat" counts for every platform.
TEST_F(VantreelCli, AnItemForAnotherPlatformIsNotInstalled) {
  for (int platforms : {1, 2, 5, -1}) {
    SCOPED_TRACE(platforms);
    ASSERT_EQ(0, run("rm -rf " + vol + " && mkdir " + vol));
    std::string manifest = kManifest;
    const std::string a = R"("a.txt": {"dest": -1})";
    if (platforms != -1) {
      manifest.replace(manifest.find(a), a.size(),
                       R"("a.txt": {"dest": -1, "platforms": )" + std::to_string(platforms) + "}");
    }
    makeInstaller(manifest);
    std::string output;
    ASSERT_EQ(0, install("--groups 1 --path apps", &output)) << output;
    EXPECT_EQ(platforms == 1 || platforms == 5, run("test -e " + vol + "/apps/Demo/a.txt") != 0)
        << output;
    EXPECT_EQ(0, run("test -e " + vol + "/apps/Demo/big.bin")) << output;
  }
}

// A manifest that names no destinations installs the tree into the install
// folder, with and without a folder of the package's own.
TEST_F(VantreelCli, AManifestWithoutDestinationsInstallsIntoTheInstallFolder) {
  for (const char* top : {"true", "false"}) {
    SCOPED_TRACE(top);
    ASSERT_EQ(0, run("rm -rf " + vol + " && mkdir " + vol));
    makeInstaller(std::string("{\"name\": \"Demo\", \"create_top_folder\": ") + top +
                  ", \"groups\": [{\"name\": \"All\"}]}");
    std::string output;
    ASSERT_EQ(0, install("--path apps", &output)) << output;
    const std::string where = vol + "/apps" + (std::string(top) == "true" ? "/Demo" : "");
    EXPECT_EQ(0, run("diff -r " + src + " " + where)) << output;
  }
}

}  // namespace
