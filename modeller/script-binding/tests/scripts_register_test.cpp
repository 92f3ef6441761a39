// Registering script files: which files of a folder load, the checks of the
// entry points with their messages, identity, resources and material
// globals, zkmInit and zkmClose, runaway scripts, reloading, lookup and the
// "moscript" chunk with hostile payloads.
#include <gtest/gtest.h>

#include <stdio.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "3dmodzks.h"
#include "deadline.h"
#include "edit3d.h"
#include "tempdir.h"

// The library links the port layer, whose logic entry is the program's;
// these tests never start the port.
int mainApp(int, char **) { return 0; }

namespace {

using testsupport::readFile;
using testsupport::TempDir;
using testsupport::writeFile;

// Keeps what a test compares: the other three arguments of the warning hook are dropped by
// recordBox.
struct Box {
  std::string title, text;
};
// The recorders stand outside the fixture because the hooks are filled with a plain function and
// with lambdas that capture nothing; SetUp empties them so that each test sees its own entries.
std::vector<Box> boxes;
std::vector<std::string> states;
std::vector<std::pair<modelerScriptDef *, modelerScriptDef *>> replaced;

// Answers 1 at once for every box, so no test waits for a person.
int recordBox(const char *title, const char *text, const char *, const char *, const char *) {
  boxes.push_back({title, text});
  return 1;
}

// The warning box and state bar recorded, a small load budget; every
// registered script released at the end.
class ScriptRegistry : public ::testing::Test {
 protected:
  TempDir dir;
  // These copies are taken when the fixture is built, before SetUp changes the hooks and the
  // budget; TearDown puts them back, so one test's settings do not reach the next.
  edit3dHooksDef savedHooks = edit3dHooks;
  modelerScriptHooksDef savedScriptHooks = modelerScriptHooks;
  int64_t savedBudget = modelerScriptInitBudget;

  void SetUp() override {
    boxes.clear();
    states.clear();
    replaced.clear();
    edit3dHooks.displayWarningMsg = recordBox;
    modelerScriptHooks.stateText = [](const char *text) { states.push_back(text); };
    modelerScriptHooks.replaceScript = [](modelerScriptDef *fresh, modelerScriptDef *old) {
      replaced.push_back({fresh, old});
    };
    // 1 << 20 is 1048576. The scripts below that loop for ever end only because a limit is set,
    // and a small one makes them end soon.
    modelerScriptInitBudget = 1 << 20;
  }
  void TearDown() override {
    // The scripts go first, while the recording hooks still stand, so a box raised during release
    // would be recorded instead of shown.
    unregisterAllScripts();
    edit3dHooks = savedHooks;
    modelerScriptHooks = savedScriptHooks;
    modelerScriptInitBudget = savedBudget;
  }
  // Returns the full path, so a call can stand directly inside registerScriptFile. Writing the
  // same name again replaces the source, which the case loops and the reload test build on.
  std::string put(const std::string &name, const std::string &source) {
    EXPECT_TRUE(writeFile(dir.file(name), source));
    return dir.file(name);
  }
};

// The smallest source that loads as an export script: a type entry and a zkmMain. Tests put
// globals in front of it or functions behind it.
const char *const kExport =
    "funcdef zkmScriptType zkmGetScriptType(void) { return zkmExportScript; }\n"
    "funcdef void zkmMain(void) { }\n";

TEST_F(ScriptRegistry, AFolderLoadsItsZksFilesAndSkipsTheBrokenOneWithOneBox) {
  put("a.zks", kExport);
  put("b.zks", "funcdef void zkmMain(void) { this is no script }\n");
  put("c.zks", kExport);
  put("d.zks.bak", kExport);
  put("e.ZKS", kExport);
  put("README", kExport);
  registerScripts(dir.path().c_str());
  // Of the six files only a.zks and c.zks count: b.zks does not compile, and d.zks.bak, e.ZKS and
  // README are passed over although their source would load. The suffix is thus compared with its
  // case.
  ASSERT_EQ(modelerScriptNum(), 2);
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].title, "Trelliant Script Error");
  // rfind with position 0 can match at the start alone, so this is a prefix check. The compiler's
  // own wording after the dash is left open.
  EXPECT_EQ(boxes[0].text.rfind("The script b.zks has the following Errors/Warnings:\n- ", 0), 0u) << boxes[0].text;
  EXPECT_NE(boxes[0].text.find("The script won't be loaded.\n"), std::string::npos);
  ASSERT_FALSE(states.empty());
  EXPECT_EQ(states.back(), "2 scripts loaded");
  EXPECT_EQ(states.front(), "Loading script: a.zks");
  // Each loaded script goes to the front of the list: a.zks is read first and ends at index 1,
  // c.zks at index 0. Index 2 equals the count and gives null.
  EXPECT_EQ(std::string(modelerScriptNthScript(0)->path), dir.file("c.zks")) << "the last loaded comes first";
  EXPECT_EQ(modelerScriptNthScript(2), nullptr);
}

TEST_F(ScriptRegistry, FifosAmongTheScriptsAndTheirResourceFilesNeverHoldTheStart) {
  // Without a writer, opening a FIFO to read waits for ever: the scan runs
  // in a child that is ended should it wait.
  put("a.zks", kExport);
  // a.rc is where the resources of a.zks would be looked for, so the script itself must still
  // load, with its resources left null; b.zks tests the same for a script file.
  ASSERT_EQ(mkfifo(dir.file("a.rc").c_str(), 0600), 0);
  ASSERT_EQ(mkfifo(dir.file("b.zks").c_str(), 0600), 0);
  EXPECT_EQ(testsupport::runInChildWithin(20,
                                          [&] {
                                            // The checks are folded into one exit value, 0 for
                                            // success, because an expectation failing inside the
                                            // child would not be counted by the parent's test. The
                                            // null test on a comes before its field is read.
                                            registerScripts(dir.path().c_str());
                                            const modelerScriptDef *a = modelerScriptNthScript(0);
                                            return modelerScriptNum() == 1 && a && !a->resources ? 0 : 1;
                                          }),
            0);
}

TEST_F(ScriptRegistry, EachEntryCheckRefusesWithItsMessage) {
  // The well-formed parts. Each case joins them with one entry left out or declared wrongly, so
  // that the message can come from that entry alone; a zkmMain does not make up for a material
  // script's missing generator.
  const std::string type = "funcdef zkmScriptType zkmGetScriptType(void) { return zkmExportScript; }\n";
  const std::string material = "funcdef zkmScriptType zkmGetScriptType(void) { return zkmMaterialScript; }\n";
  const std::string main = "funcdef void zkmMain(void) { }\n";
  struct {
    const char *what;
    std::string source;
    const char *message;
  } cases[] = {
      {"no type entry", main,
       "The script s.zks does not contain a zkmGetScriptType function.\nThe script won't be loaded."},
      {"type entry returning int", "funcdef int zkmGetScriptType(void) { return 0; }\n" + main,
       "The script s.zks function zkmGetScriptType must be defined by:\n"
       "\"zkmGetScriptType zkmGetScriptType(void);\"."},
      {"icon entry of the wrong form", type + main + "funcdef int zkmGetScriptIconRc(void) { return 1; }\n",
       "The script s.zks function zkmGetScriptIconRc must be defined by:\n\"string zkmGetScriptIconRc(void);\"."},
      {"init with a parameter", type + main + "funcdef void zkmInit(int a) { }\n",
       "The script s.zks function zkmInit must be defined by:\n\"void zkmInit(void);\"."},
      {"no main", type, "The script s.zks do not contain a zkmMain function.\nThe script won't be loaded."},
      {"close returning int", type + main + "funcdef int zkmClose(void) { return 0; }\n",
       "The script s.zks function zkmClose must be defined by:\n\"void zkmClose(void);\"."},
      {"material without generator", material + main,
       "The script s.zks do not contain a zkmGenerateTexture function.\nThe script won't be loaded."},
      {"generator with swapped parameters", material + "funcdef void zkmGenerateTexture(vector3d n, point3d p) { }\n",
       "In the script s.zks, the function zkmGenerateTexture must be defined by:\n"
       "\"void zkmGenerateTexture(point3d pos, vector3d normal);\"."},
  };
  for (auto &c : cases) {
    SCOPED_TRACE(c.what);
    // Emptied for each case, so that the size of 1 below counts this case's box and not those
    // before it.
    boxes.clear();
    EXPECT_EQ(registerScriptFile(put("s.zks", c.source).c_str()), nullptr);
    ASSERT_EQ(boxes.size(), 1u);
    // A refused entry point has a title without the word Error, unlike the box for a source that
    // does not compile.
    EXPECT_EQ(boxes[0].title, "Trelliant Script");
    EXPECT_EQ(boxes[0].text, c.message);
  }
}

TEST_F(ScriptRegistry, IdentityResourcesAndMaterialGlobalsAreReadAtLoad) {
  // Written before the script is registered, since the table is read at load. It shares the base
  // name of m.zks; p.zks gets no such file, which the end of the test relies on.
  put("m.rc", "matName s= Marble stone\nmatHelp s= Veins of stone\n");
  // The global counts the runs of the resource entry, so the test can tell later whether it was
  // called at all.
  put("p.zks", "vardef int asked;\n" + std::string(kExport) +
                   "funcdef string zkmGetScriptStringRc(void) { asked = asked + 1; return stringDup(\"x\"); }\n");
  // zkmGetScriptType sets the bump map flag to false and zkmInit sets it to true afterwards. The
  // two values differ so that the test shows which moment decides.
  std::string path = put("m.zks",
                         "funcdef zkmScriptType zkmGetScriptType(void) {\n"
                         "  zkmScriptIdentifier = stringDup(\"marble\"); zkmScriptAuthor = stringDup(\"team\");\n"
                         "  zkmScriptVersion = 1.5; zkmGenerateGloss = true; zkmGenerateBumpMap = false;\n"
                         "  return zkmMaterialScript; }\n"
                         "funcdef string zkmGetScriptStringRc(void) { return stringDup(\"matName\"); }\n"
                         "funcdef string zkmGetScriptHelpRc(void) { return stringDup(\"matHelp\"); }\n"
                         "funcdef string zkmGetScriptIconRc(void) { return stringDup(\"missing\"); }\n"
                         "funcdef void zkmInit(void) { zkmGenerateBumpMap = true; }\n"
                         "funcdef void zkmGenerateTexture(point3d pos, vector3d normal) { }\n");
  // The record returned is not in the list yet. Until modelerScriptListAdd is called below,
  // unregisterAllScripts would not reach it.
  modelerScriptDef *s = registerScriptFile(path.c_str());
  ASSERT_NE(s, nullptr) << (boxes.empty() ? "" : boxes[0].text);
  EXPECT_EQ(s->kind, ZKM_SCRIPT_MATERIAL);
  EXPECT_STREQ(s->identifier, "marble");
  EXPECT_STREQ(s->author, "team");
  EXPECT_EQ(s->version, 1.5f);
  // The gloss pointer is set because its flag was true when the type entry returned, the bump
  // pointer stays null because its flag was false then. The diffuse pointer is there without any
  // flag set in the script.
  EXPECT_NE(s->diffuseColor, nullptr);
  EXPECT_NE(s->glossIntensity, nullptr);
  EXPECT_EQ(s->bumpHeight, nullptr) << "the flag counts as zkmGetScriptType left it";
  // Index 0 is the string entry, 1 the icon, 2 the help. For 0 the script returns "matName", which
  // is looked up in m.rc and gives "Marble stone"; the icon's "missing" has no row there and gives
  // null.
  resourceDef *name = scriptGetResource(s, 0);
  ASSERT_NE(name, nullptr);
  EXPECT_STREQ(name->text, "Marble stone");
  resourceDef *help = scriptGetResource(s, 2);
  ASSERT_NE(help, nullptr);
  EXPECT_STREQ(help->text, "Veins of stone");
  EXPECT_EQ(scriptGetResource(s, 1), nullptr) << "a name not in the table";
  for (int which : {-1, 3, 7}) EXPECT_EQ(scriptGetResource(s, which), nullptr) << which;
  EXPECT_EQ(scriptGetResource(nullptr, 0), nullptr);
  modelerScriptListAdd(s);

  // A record used only as a search key. Its texts are literals, so it must never be put in the
  // list or have its identity cleared.
  modelerScriptDef ref = {};
  ref.identifier = (char *)"marble";
  ref.author = (char *)"team";
  // The script declares 1.5, so a lookup that compared versions would fail here.
  ref.version = 9.0f;
  EXPECT_EQ(getModelerScriptById(&ref), s) << "the version is not compared";
  // Scripts without a whole identity, listed in front, are passed over.
  for (const char *half : {"zkmScriptAuthor", "zkmScriptIdentifier"}) {
    std::string name = std::string(half) + ".zks";
    modelerScriptDef *partial =
        registerScriptFile(put(name, "funcdef zkmScriptType zkmGetScriptType(void) {\n  " + std::string(half) +
                                         " = stringDup(\"" + (half[9] == 'A' ? "team" : "marble") +
                                         "\"); return zkmExportScript; }\n"
                                         "funcdef void zkmMain(void) { }\n")
                               .c_str());
    ASSERT_NE(partial, nullptr) << half;
    modelerScriptListAdd(partial);
  }
  modelerScriptDef *plain = registerScriptFile(dir.file("p.zks").c_str());
  ASSERT_NE(plain, nullptr);
  modelerScriptListAdd(plain);
  // The rows with a null half would find one of the partial scripts if two missing texts counted
  // as equal; they must find nothing.
  const struct {
    const char *identifier, *author;
    modelerScriptDef *found;
  } lookups[] = {{"marble", "team", s},
                 {"marble", "other", nullptr},
                 {"other", "team", nullptr},
                 {"marble", nullptr, nullptr},
                 {nullptr, "team", nullptr}};
  for (const auto &l : lookups) {
    ref.identifier = (char *)l.identifier;
    ref.author = (char *)l.author;
    EXPECT_EQ(getModelerScriptById(&ref), l.found)
        << (l.identifier ? l.identifier : "none") << " by " << (l.author ? l.author : "none");
  }
  EXPECT_EQ(getModelerScriptById(nullptr), nullptr);

  // Without a resource file the entry does not run.
  EXPECT_EQ(scriptGetResource(plain, 0), nullptr) << "no resource file";
  // Starts at -1 so that a global that was not found is told apart from a count of 0. Had the
  // resource entry run, at load or in the call above, the count would be at least 1.
  int asked = -1;
  for (int n = 0; n < zkScriptNumGlobalVariables(plain->machine); n++)
    if (!strcmp(zkScriptGetGlobalVariableName(plain->machine, n), "asked"))
      asked = *zkScriptGetGlobalVariableAdr(plain->machine, n);
  EXPECT_EQ(asked, 0);
}

// zkmClose leaves a line in a file named by the script's global; the file
// tells whether it ran.
TEST_F(ScriptRegistry, CloseRunsOnlyAfterAnInitThatRanAndOnlyForLoadTimeKinds) {
  std::string mark = dir.file("closed.txt");
  // The path of the mark file is pasted into a string literal of the script, so it must hold no
  // quote or backslash.
  auto source = [&](const char *kind, const char *init) {
    return std::string("funcdef zkmScriptType zkmGetScriptType(void) { return ") + kind + "; }\n" +
           "funcdef void zkmMain(void) { }\n" + init +
           "funcdef void zkmClose(void) { vardef writeFile w; w = writeFileTextNew(stringDup(\"" + mark +
           "\")); writeFilePutLine(w, stringDup(\"closed\")); writeFileClose(w); }\n";
  };
  // A script without zkmInit is closed like one whose zkmInit ran to its end. A modifier is not
  // closed on release, with or without zkmInit, and a stopped zkmInit refuses the load.
  struct {
    const char *what, *kind, *init;
    bool loads, closes;
  } cases[] = {
      {"export with init", "zkmExportScript", "funcdef void zkmInit(void) { }\n", true, true},
      {"export without init", "zkmExportScript", "", true, true},
      {"modifier: closed by its tool", "zkmModifierScript", "funcdef void zkmInit(void) { }\n", true, false},
      {"modifier without init", "zkmModifierScript", "", true, false},
      {"runaway init", "zkmExportScript", "funcdef void zkmInit(void) { while (true) { } }\n", false, false},
  };
  for (auto &c : cases) {
    SCOPED_TRACE(c.what);
    // A file left by the case before would pass for a close in this one.
    remove(mark.c_str());
    boxes.clear();
    modelerScriptDef *s = registerScriptFile(put("c.zks", source(c.kind, c.init)).c_str());
    EXPECT_EQ(s != nullptr, c.loads);
    if (!c.loads) {
      ASSERT_EQ(boxes.size(), 1u);
      EXPECT_EQ(boxes[0].text, "The script c.zks function zkmInit was stopped.\nThe script won't be loaded.");
    }
    // In the runaway case s is null, so this call also needs null to be accepted.
    freeModelerScript(s);
    EXPECT_EQ(readFile(mark) == "closed", c.closes);
  }
}

TEST_F(ScriptRegistry, ARunawayTypeEntryIsStopped) {
  // The type entry runs under the load budget as well. Without it registerScriptFile would not
  // return from this source.
  std::string path = put("r.zks",
                         "funcdef zkmScriptType zkmGetScriptType(void) { while (true) { } return zkmExportScript; }\n"
                         "funcdef void zkmMain(void) { }\n");
  EXPECT_EQ(registerScriptFile(path.c_str()), nullptr);
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].text, "The script r.zks function zkmGetScriptType was stopped.\nThe script won't be loaded.");
}

TEST_F(ScriptRegistry, ReloadKeepsThePlaceAndSerialAndAFailedOneKeepsTheOld) {
  std::string path = put("x.zks", kExport);
  registerScripts(dir.path().c_str());
  // y.zks is written after the folder was read, so it is loaded once, by this call. It goes in
  // front and moves x.zks to index 1, which makes the kept place differ from the front.
  modelerScriptListAdd(registerScriptFile(put("y.zks", kExport).c_str()));
  modelerScriptDef *old = modelerScriptNthScript(1);
  // Copied out before the reload; after it, old is compared as a pointer and no longer read
  // through.
  uint32_t serial = old->serial;
  put("x.zks", "vardef int changed;\n" + std::string(kExport));
  modelerScriptDef *fresh = modelerScriptReload(old);
  ASSERT_NE(fresh, nullptr);
  EXPECT_EQ(modelerScriptNthScript(1), fresh);
  EXPECT_EQ(fresh->serial, serial);
  EXPECT_EQ(modelerScriptBySerial(serial), fresh);
  // The hook runs once, with the new record first and the one it replaces second.
  ASSERT_EQ(replaced.size(), 1u);
  EXPECT_EQ(replaced[0].first, fresh);
  EXPECT_EQ(replaced[0].second, old);

  put("x.zks", "broken {\n");
  EXPECT_EQ(modelerScriptReload(fresh), nullptr);
  EXPECT_EQ(modelerScriptNthScript(1), fresh) << "the old record stays registered";
  // Running the old record shows that the failed reload left its machine whole: it reaches its
  // normal halt.
  scriptExecute(fresh);
  EXPECT_EQ(zkScriptStopReason(fresh->machine), RM_STOP_HALT) << "and usable";

  // Its path names a file that loads, so the refusal can come only from the record not being in
  // the list.
  modelerScriptDef stranger = {};
  const std::string loadable = dir.file("y.zks");
  stranger.path = (char *)loadable.c_str();
  EXPECT_EQ(modelerScriptReload(&stranger), nullptr) << "not in the list";
  EXPECT_EQ(modelerScriptReload(nullptr), nullptr);
}

// --- the "moscript" chunk ---

std::string chunkBytes(const modelerScriptDef &s) {
  FILE *f = tmpfile();
  EXPECT_TRUE(writeModelerScriptChunk(f, &s));
  // The position after writing is the size of the whole chunk, header included. The rewind is also
  // what C demands between writing a stream and reading it.
  long size = ftell(f);
  rewind(f);
  std::string bytes((size_t)size, '\0');
  EXPECT_EQ(fread(&bytes[0], 1, bytes.size(), f), bytes.size());
  fclose(f);
  return bytes;
}

// Reads bytes (a whole chunk) into a temporary record.
int readChunk(const std::string &bytes, modelerScriptDef *target) {
  FILE *f = tmpfile();
  fwrite(bytes.data(), 1, bytes.size(), f);
  rewind(f);
  chunkDef header;
  // Each step runs only if the one before succeeded. A failure in the last step may leave texts in
  // the target, so the callers clear its identity either way.
  int ok = readChunkHeader(f, &header) && chunkIs(&header, "moscript") && readModelerScriptChunk(f, &header, target);
  fclose(f);
  return ok;
}

TEST(ScriptChunk, WritesTheLayoutAndReadsItBack) {
  modelerScriptDef s = {};
  s.identifier = (char *)"abc";
  s.author = nullptr;
  s.version = 2.0f;
  std::string bytes = chunkBytes(s);
  // A chunk is an eight-letter name, a length of four bytes with the highest first, then its
  // content. The lengths are given to std::string because of the zeros inside. "abc" stands in a
  // literal of its own, since a, b and c would otherwise be read as digits of \x04.
  const std::string expected = std::string("moscript\0\0\0\x2d", 12) +
                               std::string(
                                   "scriptid\0\0\0\x04"
                                   "abc\0",
                                   16) +
                               std::string("scriauth\0\0\0\x01\0", 13) +
                               std::string("scriver \0\0\0\x04\x40\0\0\0", 16);
  EXPECT_EQ(bytes, expected);
  // The size leaves out the parent's own 12 bytes: 12 + 4 for the identifier, 12 + 1 for the
  // missing author's zero and 12 + 4 for the version make 45, the 0x2d above.
  EXPECT_EQ(modelerSciptChunkSize(&s), 45);
  modelerScriptDef back = {};
  ASSERT_TRUE(readChunk(bytes, &back));
  EXPECT_STREQ(back.identifier, "abc");
  EXPECT_STREQ(back.author, "") << "a missing author reads back empty";
  EXPECT_EQ(back.version, 2.0f);
  // Releases the texts the read put into back. The record s holds literals and must not be passed
  // here.
  modelerScriptClearIdentity(&back);
}

TEST(ScriptChunk, HostilePayloadsAreRefusedWithoutOverrun) {
  modelerScriptDef s = {};
  s.identifier = (char *)"id";
  s.author = (char *)"me";
  std::string good = chunkBytes(s);
  std::string longChild = good;
  // 12 bytes of parent header, then byte 11 of the child's header, the lowest of its length: 3
  // becomes 100.
  longChild[12 + 11] = 100;  // scriptid claims more than the parent holds
  // The parent's 0x0f is 15, the child's header of 12 and three letters. No zero follows them, yet
  // the chunk is accepted, so the reader has to end the text itself.
  std::string unterminated = std::string("moscript\0\0\0\x0f", 12) + std::string("scriptid\0\0\0\x03xyz", 15);
  std::string hugeParent = good;
  // Byte 8 is the highest of the parent's length, so the claim grows to over two thousand million
  // bytes.
  hugeParent[8] = 0x7f;
  std::string shortVersion = std::string("moscript\0\0\0\x0e", 12) + std::string("scriver \0\0\0\x02\x40\0", 14);
  struct {
    const char *what;
    std::string bytes;
    bool ok;
  } cases[] = {
      {"truncated", good.substr(0, good.size() - 3), false}, {"child longer than parent", longChild, false},
      {"parent longer than file", hugeParent, false},        {"version of two bytes", shortVersion, false},
      {"text without its zero", unterminated, true},
  };
  for (auto &c : cases) {
    SCOPED_TRACE(c.what);
    modelerScriptDef back = {};
    EXPECT_EQ(readChunk(c.bytes, &back), c.ok);
    if (back.identifier) {
      // Also checked where the chunk is refused, since the identifier may have been read before
      // the fault was met. Neither "id" nor "xyz" is longer than three, so more would be bytes
      // from beyond the text.
      EXPECT_LE(strlen(back.identifier), 3u);
    }
    modelerScriptClearIdentity(&back);
  }
}

}  // namespace
