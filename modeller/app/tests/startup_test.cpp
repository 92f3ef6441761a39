// Start-up's readers: atox on the colour texts, the ranges applied to the
// settings read at start, the two flags, the settings file found through
// TRELLIANT_DIR or in the current folder, and the About text.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <regex>
#include <string>

#include "3dmodzks.h"
#include "about3d.h"
#include "deadline.h"
#include "edit3d.h"
#include "hostile.h"
#include "modlog.h"
#include "modstart.h"
#include "peer.h"
#include "rc.h"
#include "scenetest.h"
#include "tempdir.h"
#include "win3d.h"
#include "zkmem.h"

// Checks what start-up reads before any window exists: colour texts, flags, numeric settings with
// their ranges, the settings file and the About text. The value readers are called on tables built
// in memory. The settings file tests run modelerOpenSettings against temporary folders. That call
// changes the current folder, TRELLIANT_DIR decides where it looks, and it fills edit3d.rcFile and
// edit3dResource, so each of those tests first makes a ScopedFolderAndEnv to restore this shared
// state. Starts that might hang on a strange file run in a child process with a time limit.
TEST(Atox, ReadsDecimalAndLowerCaseHexTexts) {
  // Reading stops at the first character that is no digit of the base: "12ab" gives 12 and "0xfg"
  // gives 15. Only a lower-case x opens a hex text, so "0XFF" ends after its leading 0, while the
  // hex digits themselves may be of either case, as "0x1A" gives 26.
  struct Case {
    const char *text;
    int value;
  } cases[] = {
      {"0xff", 255}, {"0x1A", 26}, {"0x00FF8000", 0xFF8000},
      {"12", 12},    {"7", 7},     {"", -48},
      {"0x", 0},     {"12ab", 12}, {"0XFF", 0},
      {"abc", 0},    {"0xfg", 15},
  };
  for (const Case &c : cases) EXPECT_EQ(atox(c.text), c.value) << "\"" << c.text << "\"";
}

// Two exact spellings count as set. A mixed-case "True", a "1" and a null text all read as 0, so
// the result of a lookup that found nothing can be passed straight in.
TEST(Flags, OnlyAllLowerOrAllUpperTrueIsSet) {
  EXPECT_EQ(modelerFlagValue("true"), 1);
  EXPECT_EQ(modelerFlagValue("TRUE"), 1);
  EXPECT_EQ(modelerFlagValue("True"), 0);
  EXPECT_EQ(modelerFlagValue("1"), 0);
  EXPECT_EQ(modelerFlagValue(nullptr), 0);
}

namespace {

// A settings table holding the given lines.
struct Settings {
  // Owned by this object: made with it, filled by the constructor and freed by the destructor. A
  // copy would free the same table twice, so the tests keep one object per table.
  resourceTableDef *table = newResourceTable(512);
  explicit Settings(std::initializer_list<std::pair<const char *, const char *>> lines) {
    for (auto &l : lines) resourceTableAddElem(table, newStringResource(l.first, l.second));
  }
  ~Settings() { freeResourceTable(table); }
  modelerStartSettingsDef read() {
    // Left uninitialised on purpose of the call below: the reader has to write every field that a
    // test compares, whether its setting is present or not.
    modelerStartSettingsDef s;
    modelerReadStartSettings(table, &s);
    return s;
  }
};

}  // namespace

// A null table must be accepted and give the same defaults as a table without the keys. Start-up
// can then go on when no settings could be read.
TEST(StartSettings, AbsentSettingsGiveTheDefaults) {
  modelerStartSettingsDef s;
  modelerReadStartSettings(nullptr, &s);
  EXPECT_EQ(s.nbViews, 4);
  EXPECT_EQ(s.width, 780);
  EXPECT_EQ(s.height, 560);
  EXPECT_EQ(s.iconSize, 32);
  EXPECT_EQ(s.hideShortcut, 0);
  EXPECT_EQ(s.grid3d, 0);
  EXPECT_FLOAT_EQ(s.grid3dStep, 1.0f);
  EXPECT_FLOAT_EQ(s.grid3dSize, 50.0f);
  EXPECT_EQ(s.splineRes, 12);
  EXPECT_EQ(s.boxWidth, 3);
  EXPECT_FLOAT_EQ(s.gridStepX, 0.1f);
  EXPECT_FLOAT_EQ(s.gridStepZ, 0.1f);
}

// Sizes outside a range move to its nearest end, so an icon size of 8 becomes 16 and 64 becomes
// 32. The number of views is not clamped: only 1 is kept and 0, 2, 3 and 5 all become 4. A text
// that is no number does not bring back the default either, since a height of "abc" gives the
// minimum 240 and not 560.
TEST(StartSettings, ValuesAreKeptWithinTheirRanges) {
  struct Case {
    const char *key, *value;
    int modelerStartSettingsDef::*field;
    int expected;
  } cases[] = {
      {"startNbViews", "0", &modelerStartSettingsDef::nbViews, 4},
      {"startNbViews", "5", &modelerStartSettingsDef::nbViews, 4},
      {"startNbViews", "2", &modelerStartSettingsDef::nbViews, 4},
      {"startNbViews", "3", &modelerStartSettingsDef::nbViews, 4},
      {"startNbViews", "1", &modelerStartSettingsDef::nbViews, 1},
      {"startIconSize", "8", &modelerStartSettingsDef::iconSize, 16},
      {"startIconSize", "64", &modelerStartSettingsDef::iconSize, 32},
      {"startIconSize", "24", &modelerStartSettingsDef::iconSize, 24},
      {"startIconSize", "15", &modelerStartSettingsDef::iconSize, 16},
      {"startIconSize", "16", &modelerStartSettingsDef::iconSize, 16},
      {"startIconSize", "17", &modelerStartSettingsDef::iconSize, 17},
      {"startIconSize", "31", &modelerStartSettingsDef::iconSize, 31},
      {"startIconSize", "32", &modelerStartSettingsDef::iconSize, 32},
      {"startIconSize", "33", &modelerStartSettingsDef::iconSize, 32},
      {"selBoxSize", "0", &modelerStartSettingsDef::boxWidth, 1},
      {"selBoxSize", "1", &modelerStartSettingsDef::boxWidth, 1},
      {"selBoxSize", "2", &modelerStartSettingsDef::boxWidth, 2},
      {"selBoxSize", "-3", &modelerStartSettingsDef::boxWidth, 1},
      {"selBoxSize", "5", &modelerStartSettingsDef::boxWidth, 5},
      {"startSplineRes", "2", &modelerStartSettingsDef::splineRes, 3},
      {"startSplineRes", "-40", &modelerStartSettingsDef::splineRes, 3},
      {"startSplineRes", "3", &modelerStartSettingsDef::splineRes, 3},
      {"startSplineRes", "4", &modelerStartSettingsDef::splineRes, 4},
      {"startSplineRes", "40", &modelerStartSettingsDef::splineRes, 40},
      {"startWindowWidth", "100", &modelerStartSettingsDef::width, 320},
      {"startWindowWidth", "-5", &modelerStartSettingsDef::width, 320},
      {"startWindowWidth", "1024", &modelerStartSettingsDef::width, 1024},
      {"startWindowWidth", "319", &modelerStartSettingsDef::width, 320},
      {"startWindowWidth", "321", &modelerStartSettingsDef::width, 321},
      {"startWindowHeight", "239", &modelerStartSettingsDef::height, 240},
      {"startWindowHeight", "241", &modelerStartSettingsDef::height, 241},
      {"startWindowHeight", "200", &modelerStartSettingsDef::height, 240},
      {"startWindowHeight", "abc", &modelerStartSettingsDef::height, 240},
      {"startWindowHeight", "700", &modelerStartSettingsDef::height, 700},
      {"startHideShortcut", "True", &modelerStartSettingsDef::hideShortcut, 0},
      {"startHideShortcut", "TRUE", &modelerStartSettingsDef::hideShortcut, 1},
      {"start3dGrid", "true", &modelerStartSettingsDef::grid3d, 1},
  };
  for (const Case &c : cases) {
    // Each case gets a fresh table with its single line, so no value is left over from the case
    // before. The member pointer then picks the one field to compare.
    Settings settings{{c.key, c.value}};
    EXPECT_EQ(settings.read().*c.field, c.expected) << c.key << " s= " << c.value;
  }
}

namespace {

// The process's folder and TRELLIANT_DIR put back after a test.
struct ScopedFolderAndEnv {
  std::string here;
  std::string dir;
  // Kept apart from the text, because a variable set to nothing must come back as set and not be
  // removed.
  bool hadDir;
  // Make this object before anything that changes the folder or the variable. The value is copied
  // into a string because the pointer from getenv may not survive a later setenv.
  ScopedFolderAndEnv() {
    char buf[4096];
    here = getcwd(buf, sizeof buf) ? buf : ".";
    const char *d = getenv("TRELLIANT_DIR");
    hadDir = d != nullptr;
    if (d) dir = d;
  }
  // Runs also when an ASSERT leaves the test early, so the next test starts from the original
  // folder and variable.
  ~ScopedFolderAndEnv() {
    if (chdir(here.c_str()) != 0) ADD_FAILURE() << "cannot go back to " << here;
    if (hadDir)
      setenv("TRELLIANT_DIR", dir.c_str(), 1);
    else
      unsetenv("TRELLIANT_DIR");
    // modelerOpenSettings leaves its results in these two globals. Both are freed and set to null
    // here, or a later test would find this test's settings or a dangling pointer.
    freeResourceTable(edit3dResource);
    edit3dResource = nullptr;
    if (edit3d.rcFile) gFree(edit3d.rcFile);
    edit3d.rcFile = nullptr;
  }
};

}  // namespace

// With the variable set, the file is looked for in the rc folder below it, and the process then
// moves to the installation folder itself, not to rc. getcwd returns a path with symbolic links
// resolved, so the last comparison needs a temporary path without links.
TEST(SettingsFile, IsFoundInTheInstallationFolderWhichBecomesCurrent) {
  ScopedFolderAndEnv scoped;
  testsupport::TempDir install;
  ASSERT_EQ(mkdir(install.file("rc").c_str(), 0755), 0);
  testsupport::writeFile(install.file("rc/modeler.rc"), "startSplineRes s= 7\n");
  setenv("TRELLIANT_DIR", install.path().c_str(), 1);
  EXPECT_EQ(modelerOpenSettings(), 1);
  ASSERT_NE(edit3d.rcFile, nullptr);
  EXPECT_EQ(std::string(edit3d.rcFile), install.file("rc/modeler.rc"));
  EXPECT_STREQ(modelerSettingText("startSplineRes"), "7");
  char buf[4096];
  ASSERT_NE(getcwd(buf, sizeof buf), nullptr);
  EXPECT_EQ(std::string(buf), install.path());
}

// Without the variable the file is modeler.rc directly in the current folder, with no rc folder
// between. The stored path is still a full one, so it stays valid if the folder changes later.
TEST(SettingsFile, WithoutTheVariableIsTheFileOfTheCurrentFolderWhichStays) {
  ScopedFolderAndEnv scoped;
  testsupport::TempDir here;
  testsupport::writeFile(here.file("modeler.rc"), "startIconSize s= 24\n");
  unsetenv("TRELLIANT_DIR");
  ASSERT_EQ(chdir(here.path().c_str()), 0);
  EXPECT_EQ(modelerOpenSettings(), 1);
  ASSERT_NE(edit3d.rcFile, nullptr);
  EXPECT_EQ(std::string(edit3d.rcFile), here.file("modeler.rc"));
  EXPECT_STREQ(modelerSettingText("startIconSize"), "24");
  char buf[4096];
  ASSERT_NE(getcwd(buf, sizeof buf), nullptr);
  EXPECT_EQ(std::string(buf), here.path());
}

// The return value 0 and the null path tell that no file was read, yet the table exists. Lookups
// therefore need no check of their own and simply return null.
TEST(SettingsFile, MissingGivesAnEmptyTableAndNoPath) {
  ScopedFolderAndEnv scoped;
  testsupport::TempDir empty;
  setenv("TRELLIANT_DIR", empty.path().c_str(), 1);
  EXPECT_EQ(modelerOpenSettings(), 0);
  EXPECT_EQ(edit3d.rcFile, nullptr);
  ASSERT_NE(edit3dResource, nullptr);
  EXPECT_EQ(modelerSettingText("startIconSize"), nullptr);
}

TEST(SettingsFile, AFifoInItsPlaceIsAnEmptyTableWithoutWaiting) {
  // Opening a FIFO without a writer waits for ever: the start runs in a child
  // that is ended should it wait.
  ScopedFolderAndEnv scoped;
  testsupport::TempDir dir;
  ASSERT_EQ(mkdir(dir.file("rc").c_str(), 0700), 0);
  ASSERT_EQ(mkfifo(dir.file("rc/modeler.rc").c_str(), 0600), 0);
  setenv("TRELLIANT_DIR", dir.path().c_str(), 1);
  // The child's exit code is 0 when modelerOpenSettings reported no file. A child that had to be
  // ended gives another code, so waiting fails the test instead of blocking the whole run.
  EXPECT_EQ(testsupport::runInChildWithin(20, [] { return modelerOpenSettings() == 0 ? 0 : 1; }), 0);
}

// The files start-up reads and writes in the installation folder: the
// settings, the log, the scripts folder and a script in it. Whatever lies
// at one of their names, the start goes on with the defaults and leaves it;
// only a regular file at the log's name is the log, begun afresh.
TEST(SettingsFile, StartGoesOnWithDefaultsWhateverLiesAtTheNamesItReadsAndWrites) {
  ScopedFolderAndEnv scoped;
  testsupport::TempDir install;
  setenv("TRELLIANT_DIR", install.path().c_str(), 1);
  ASSERT_EQ(mkdir(install.file("rc").c_str(), 0755), 0);
  ASSERT_EQ(mkdir(install.file("scripts").c_str(), 0755), 0);
  // Each name is tried with each kind of entry. The scripts folder comes before the script inside
  // it, so it has to be a real folder again before the last name is reached.
  for (const char *name : {"rc/modeler.rc", "modeler.log", "scripts", "scripts/a.zks"}) {
    for (const testsupport::HostileKind &hostile : testsupport::kHostileKinds) {
      const std::string path = install.file(name);
      SCOPED_TRACE(path + " as " + hostile.name);
      std::string why;
      const testsupport::Planted planted = testsupport::plantHostile(path, hostile, &why);
      ASSERT_NE(planted, testsupport::Planted::kFailed) << why;
      if (planted == testsupport::Planted::kSkipped) continue;
      const std::string before = testsupport::describeEntry(path);
      // The whole start runs in the child, so its changes to the globals and the current folder
      // vanish with it, and this loop always goes on from the same state.
      const int outcome = testsupport::runInChildWithin(testsupport::kHangSeconds, [&] {
        modelerOpenSettings();
        initModelerLogFile();
        closeModelerLogFile();
        registerScripts(install.file("scripts").c_str());
        // Success needs both an existing table and no icon size in it, which means that the start
        // ended on the defaults and not on something read from the planted entry.
        return edit3dResource && modelerSettingText("startIconSize") == nullptr ? 0 : 1;
      });
      EXPECT_EQ(outcome, 0) << "1: settings read; -1: hung";
      const bool log = !strcmp(name, "modeler.log");
      // The two sparse kinds are regular files, so at the log's name they are replaced by a fresh
      // log, of which only the opening words are compared. In the other cases the entry must look
      // exactly as it did before the start.
      if (log && (hostile.kind == testsupport::Hostile::kSparse2G || hostile.kind == testsupport::Hostile::kSparse64G))
        EXPECT_EQ(testsupport::readFile(path).rfind("###Trelliant version: ", 0), 0u);
      else
        EXPECT_EQ(testsupport::describeEntry(path), before);
      // Clears the name for the next kind, whether a file or a folder was planted there.
      std::filesystem::remove_all(path);
      if (!strcmp(name, "scripts")) mkdir(path.c_str(), 0755);
    }
  }
}

// The folder run-modeller gives the modeller when TRELLIANT_DIR is not set:
// a whole copy of the installation, bundled scripts included, made at the
// first start; a copy an earlier start left without scripts gets them, and
// settings the user changed stay.
TEST(PerUserFolder, IsAWholeCopyOfTheInstallationThatKeepsWhatTheUserChanged) {
  const std::string install = TRELLIANT_INSTALL, script = install + "/../../../scripts/modeller-folder.sh";
  testsupport::TempDir config;
  auto folderOfAStart = [&](const std::string &env) {
    // The command passes through two shells, so the paths are quoted for the inner bash and the
    // whole script again for the outer shell. The variable is removed first and env is applied
    // after it, which lets the last check set it anew. printf adds no line end, so the output
    // compares equal to the bare path.
    return testsupport::runOutput(
        "env -u TRELLIANT_DIR " + env + " XDG_CONFIG_HOME=" + testsupport::shellQuote(config.path()) + " bash -c " +
        testsupport::shellQuote("source " + testsupport::shellQuote(script) + " && modeller_folder " +
                                testsupport::shellQuote(install) + " && printf %s \"$TRELLIANT_DIR\""));
  };
  // Lists names relative to the folder, so the lists of two different folders can be compared as
  // texts.
  auto scripts = [](const std::string &folder) {
    return testsupport::runOutput("cd " + testsupport::shellQuote(folder) + " && ls scripts/*.zks 2>/dev/null");
  };
  const std::string copy = config.file("trelliant");
  ASSERT_EQ(folderOfAStart(""), copy);
  // Guards the next line, which would also hold if both folders had no scripts at all.
  EXPECT_NE(scripts(install), "");
  EXPECT_EQ(scripts(copy), scripts(install));
  EXPECT_EQ(testsupport::readFile(copy + "/rc/modeler.rc"), testsupport::readFile(install + "/rc/modeler.rc"));

  ASSERT_TRUE(testsupport::writeFile(copy + "/rc/modeler.rc", "startIconSize s= 24\n"));
  // The star stands outside the quotes so that the shell expands it. This makes the state of a
  // copy without scripts, next to a settings file the user has changed.
  ASSERT_EQ(testsupport::run("rm -f " + testsupport::shellQuote(copy) + "/scripts/*"), 0);
  ASSERT_EQ(folderOfAStart(""), copy);
  EXPECT_EQ(scripts(copy), scripts(install)) << "the bundled scripts come back";
  EXPECT_EQ(testsupport::readFile(copy + "/rc/modeler.rc"), "startIconSize s= 24\n");

  // A variable that is already set is taken as it stands, and the per-user folder is not used.
  EXPECT_EQ(folderOfAStart("TRELLIANT_DIR=/elsewhere"), "/elsewhere");
}

TEST(AboutText, NamesTheSettingsFileOrItsAbsenceWithinTheBuffer) {
  char buf[512];
  edit3dAboutText(buf, sizeof buf, nullptr);
  std::string text = buf;
  EXPECT_EQ(text.rfind("Trelliant\ncompiled : ", 0), 0u) << text;
  // The date and time the about text was compiled: not this test's own
  // __DATE__, which a compiler cache may keep from another day.
  EXPECT_TRUE(std::regex_search(
      text, std::regex("compiled : [A-Z][a-z]{2} [ 0-9][0-9] [0-9]{4}, [0-9]{2}:[0-9]{2}:[0-9]{2}\n")))
      << text;
  // The ending is 11 characters: the line break and the 10 of "No rc file".
  EXPECT_EQ(text.substr(text.size() - 11), "\nNo rc file");

  edit3dAboutText(buf, sizeof buf, "/opt/trelliant/rc/modeler.rc");
  EXPECT_NE(std::string(buf).find("\nrc file  : /opt/trelliant/rc/modeler.rc"), std::string::npos);

  std::string longPath(2000, 'p');
  char guarded[520];
  memset(guarded, 'X', sizeof guarded);
  // The buffer has 520 bytes but the call is told 512. The count returned is what was stored, 511
  // without the closing zero, and byte 512 must keep its mark.
  int n = edit3dAboutText(guarded, 512, longPath.c_str());
  EXPECT_EQ(n, 511);
  EXPECT_EQ(guarded[511], 0);
  EXPECT_EQ(guarded[512], 'X');

  // At the buffer's size the text loses its last byte to the closing zero.
  const size_t fits = 511 - (text.size() - strlen("No rc file") + strlen("rc file  : "));
  // A path one short of the limit gives 510 characters. One at the limit fills the 511 exactly,
  // and one beyond it would need 512 and is cut to 511.
  for (size_t extra : {0, 1, 2}) {
    std::string path(fits - 1 + extra, 'p');
    EXPECT_EQ(edit3dAboutText(buf, sizeof buf, path.c_str()), extra == 0 ? 510 : 511) << path.size();
    EXPECT_EQ(strlen(buf), extra == 0 ? 510u : 511u) << path.size();
  }

  // No buffer, or one of no room, is left as it is.
  EXPECT_EQ(edit3dAboutText(nullptr, 512, nullptr), 0);
  char none[2] = {'X', 0};
  EXPECT_EQ(edit3dAboutText(none, 0, nullptr), 0);
  EXPECT_EQ(none[0], 'X');
}
