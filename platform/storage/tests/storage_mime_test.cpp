// Types: update_mime_info sniffs as `file --mime-type` does and stores
// the type in "BEOS:TYPE", which getfattr reads and BNodeInfo gives back;
// descriptions as the desktop's MIME database holds them; app hints.
#include <Directory.h>
#include <FolderWalk.h>
#include <Mime.h>
#include <NodeInfo.h>
#include <PathMap.h>

#include <peer.h>
#include <deadline.h>
#include <descriptors.h>
#include <tempdir.h>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <stdio.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <sstream>
#include <string>

using testsupport::runOutput;
using testsupport::shellQuote;

namespace {

std::string type_of(const std::string& path) {
  BNode node(path.c_str());
  BNodeInfo info(&node);
  char type[B_MIME_TYPE_LENGTH];
  return info.GetType(type) == B_OK ? std::string(type) : std::string("<none>");
}

TEST(Mime, SniffedTypesMatchFileAndAreStoredAsTheTypeAttribute) {
  REQUIRE_TOOL("file", "file");
  REQUIRE_TOOL("getfattr", "attr");
  REQUIRE_TOOL("python3", "python3");
  testsupport::TempDir temp;
  const std::string dir = temp.file("mixed");
  ASSERT_EQ(mkdir(dir.c_str(), 0755), 0);
  ASSERT_EQ(mkdir((dir + "/sub").c_str(), 0755), 0);
  ASSERT_TRUE(testsupport::writeFile(dir + "/notes", "plain words\n"));
  ASSERT_TRUE(testsupport::writeFile(dir + "/sub/page.html", "<!DOCTYPE html><html></html>\n"));
  ASSERT_TRUE(testsupport::writeFile(dir + "/empty", ""));
  // The archive, like the text, empty and image files, has no suffix, so its type can only come
  // from its bytes.
  ASSERT_EQ(testsupport::run(testsupport::python3() + " -c \"import zipfile; zipfile.ZipFile('" +
                             dir + "/archive', 'w').writestr('a.txt', 'x')\""),
            0);
  // The doubled backslashes reach the shell's printf as octal escapes, which writes the eight
  // bytes of the PNG signature and nothing after them: enough to sniff an image, though no picture
  // could be decoded from it.
  ASSERT_EQ(testsupport::run("printf '\\211PNG\\r\\n\\032\\n' > " + shellQuote(dir + "/image")), 0);
  // The link is here so that the recursive update meets one on its way; its own type is not
  // compared below.
  ASSERT_EQ(symlink("notes", (dir + "/link").c_str()), 0);

  EXPECT_EQ(type_of(dir + "/notes"), "<none>") << "no type is made up without sniffing";
  // Asks for the status itself, which type_of hides: a node that has no type must answer
  // B_ENTRY_NOT_FOUND, not just any error.
  BNode unset(dir.c_str());
  char type[B_MIME_TYPE_LENGTH];
  EXPECT_EQ(BNodeInfo(&unset).GetType(type), B_ENTRY_NOT_FOUND);

  // The first flag makes the update go into sub, the last one, false, lets it leave types that are
  // already there. The results are read straight after the call, so it must have finished its work
  // when it returns.
  ASSERT_EQ(update_mime_info(dir.c_str(), true, true, false), B_OK);
  for (const char* name : {"notes", "sub/page.html", "empty", "archive", "image"}) {
    std::string path = dir + "/" + name;
    std::string judged = runOutput("file -b --mime-type " + shellQuote(path));
    while (!judged.empty() && judged.back() == '\n') judged.pop_back();
    EXPECT_EQ(type_of(path), judged) << name;
  }
  // The loop above only shows agreement with the file tool. This fixed text also fails if both
  // sides settle on some general type for the archive.
  EXPECT_EQ(type_of(dir + "/archive"), "application/zip");
  EXPECT_EQ(type_of(dir + "/sub"), "application/x-vnd.Be-directory");
  // The attribute as another program sees it: type code, text, NUL.
  std::string raw =
      runOutput("getfattr --only-values -n user.BEOS:TYPE " + shellQuote(dir + "/archive"));
  EXPECT_EQ(raw, std::string("MIMSapplication/zip") + '\0');
}

// A subfolder swapped for a link to a folder elsewhere at the moment the
// walk opens it is passed over: nothing the link reaches gets a type.
TEST(Mime, ARecursiveUpdateNeverFollowsAFolderSwappedForALink) {
  testsupport::TempDir temp;
  const std::string dir = temp.file("tree"), outside = temp.file("outside");
  ASSERT_EQ(testsupport::run("mkdir -p " + shellQuote(dir + "/sub") + " " + shellQuote(outside)),
            0);
  ASSERT_TRUE(testsupport::writeFile(dir + "/notes", "plain words\n"));
  ASSERT_TRUE(testsupport::writeFile(outside + "/kept", "plain words\n"));
  // Setting a null type removes one, and notes has none yet, so this call changes nothing and only
  // finds out whether the file system takes user attributes. It comes before the hook so that a
  // skip leaves the tree as it was.
  BNode probe((dir + "/notes").c_str());
  if (BNodeInfo(&probe).SetType(nullptr) == B_UNSUPPORTED) GTEST_SKIP() << "no user attributes";
  // The hook is given the parent's descriptor and the name about to be opened, and works relative
  // to that descriptor. It acts on "sub" alone; other names pass untouched. It stays set until the
  // test ends, so it covers the whole update.
  platform::ScopedFolderWalkHook swap([&](int parent, const char* name) {
    if (strcmp(name, "sub") != 0) return;
    renameat(parent, "sub", parent, "sub.moved");
    symlinkat(outside.c_str(), parent, "sub");
  });
  // Passing over the swapped folder is not an error: the update still answers B_OK, and notes
  // beside it still gets its type. The file kept holds the same words as notes, so it would read
  // text/plain if the walk had gone through the link.
  ASSERT_EQ(update_mime_info(dir.c_str(), true, true, false), B_OK);
  EXPECT_EQ(type_of(dir + "/notes"), "text/plain");
  EXPECT_EQ(type_of(outside + "/kept"), "<none>");
}

// The type update walks any depth through one descriptor chain: the file
// at the end of 300 folders is typed; with the open-file limit 20 above
// the descriptors open, the update says the tree was too deep for it.
TEST(Mime, TheUpdateTypesATreeOfAnyDepthAndSaysWhenItRunsOutOfDescriptors) {
  testsupport::TempDir temp;
  std::string bottom = temp.path();
  const int top = open(temp.path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  ASSERT_GE(top, 0);
  // The loop needs a descriptor it may close on each round. It makes a folder below the current
  // one, opens it and then closes the parent, so the chain is built with two descriptors at most.
  int fd = fcntl(top, F_DUPFD_CLOEXEC, 0);
  close(top);
  for (int i = 0; i < 300 && fd >= 0; i++) {
    // If making or opening a folder fails, below is -1, which ends the loop through its condition
    // and is caught by the check of fd after it.
    const int below = mkdirat(fd, "d", 0755) == 0 ? openat(fd, "d", O_RDONLY | O_CLOEXEC) : -1;
    close(fd);
    fd = below;
    // The path grows by two characters a level, 600 for the 300 folders, which is still short
    // enough to open the bottom by its path.
    bottom += "/d";
  }
  ASSERT_GE(fd, 0);
  close(fd);
  ASSERT_TRUE(testsupport::writeFile(bottom + "/notes", "plain words\n"));
  BNode probe(bottom.c_str());
  // The probe writes its type on the deepest folder, not on notes. The file therefore starts
  // without a type, and the update, which is not forced, is free to give it one.
  if (BNodeInfo(&probe).SetType("text/x-probe") == B_UNSUPPORTED)
    GTEST_SKIP() << "no user attributes here";
  ASSERT_EQ(update_mime_info(temp.path().c_str(), true, true, false), B_OK);
  EXPECT_EQ(type_of(bottom + "/notes"), "text/plain");
  {
    // The limit is lowered only after the full update has passed, and in a block of its own, so
    // that it is lifted again before the temporary folder's destructor runs. The update is forced
    // this time because notes already has its type.
    testsupport::ScopedFileLimit limit(20);
    ASSERT_TRUE(limit.Lowered());
    EXPECT_EQ(update_mime_info(temp.path().c_str(), true, true, true), B_NO_MORE_FDS);
  }
}

TEST(Mime, SetTypeKeepsAnExistingTypeUnlessForcedAndRefusesBadTexts) {
  testsupport::TempDir temp;
  std::string path = temp.file("doc");
  ASSERT_TRUE(testsupport::writeFile(path, "text\n"));
  BNode node(path.c_str());
  BNodeInfo info(&node);
  if (info.SetType("text/x-own") == B_UNSUPPORTED) GTEST_SKIP() << "no user attributes here";
  // The content is plain text, so sniffing would say text/plain. Without the force flag the type
  // set by hand has to survive; the same call with the flag on then replaces it.
  ASSERT_EQ(update_mime_info(path.c_str(), false, true, false), B_OK);
  EXPECT_EQ(type_of(path), "text/x-own");
  ASSERT_EQ(update_mime_info(path.c_str(), false, true, true), B_OK);
  EXPECT_EQ(type_of(path), "text/plain");
  // Callers read types into arrays of B_MIME_TYPE_LENGTH characters, and the closing NUL needs one
  // of them. A text of exactly that length is thus one too long. The empty text is refused as
  // well; only a null pointer removes a type. Neither refusal may touch the stored value.
  EXPECT_EQ(info.SetType(std::string(B_MIME_TYPE_LENGTH, 'x').c_str()), B_BAD_VALUE);
  EXPECT_EQ(info.SetType(""), B_BAD_VALUE);
  EXPECT_EQ(type_of(path), "text/plain");
  // A stored value without its NUL still reads whole.
  ASSERT_EQ(node.WriteAttr("BEOS:TYPE", B_MIME_STRING_TYPE, 0, "image/png", 9), 9);
  EXPECT_EQ(type_of(path), "image/png");
  ASSERT_EQ(info.SetType(nullptr), B_OK);
  EXPECT_EQ(type_of(path), "<none>");
  EXPECT_EQ(update_mime_info(temp.file("missing").c_str(), false, true, false), B_ENTRY_NOT_FOUND);
}

// A listing reads the type without opening the node: it must give what a
// node gives for every stored value, hostile ones written raw by setfattr.
TEST(Mime, ReadingTheTypeByPathGivesWhatTheNodeGives) {
  REQUIRE_TOOL("setfattr", "attr");
  testsupport::TempDir temp;
  const std::string probe = temp.file("probe");
  ASSERT_TRUE(testsupport::writeFile(probe, ""));
  {
    BNode node(probe.c_str());
    BNodeInfo info(&node);
    if (info.SetType("text/plain") == B_UNSUPPORTED) GTEST_SKIP() << "no user attributes here";
  }
  // These eight bytes stand in front of the text in most rows below; the row "earlier layout" has
  // only the last four of them. The escape \x01 ends where it should because K is not a
  // hexadecimal digit.
  const std::string code = "\xfe\x01KTMIMS";
  // Values are std::string because several hold NUL bytes. The rows fix that the text ends at its
  // first NUL, or at the end of the value if there is none, and that its own length decides, not
  // the length of the value: 11 characters, a NUL and 400 bytes of junk still give "text/x-long",
  // while 400 characters without a NUL give no type.
  struct Case {
    const char* name;
    std::string value;  // raw bytes; empty: no attribute
    std::string expected;
  } cases[] = {
      {"none", "", "<none>"},
      {"plain", code + "text/plain" + '\0', "text/plain"},
      {"no NUL", code + "image/png", "image/png"},
      {"earlier layout", "MIMStext/plain" + std::string(1, '\0'), "text/plain"},
      {"another program's text", "text/html", "text/html"},
      {"another program's NULs", std::string(2, '\0'), "<none>"},
      {"code only", code, "<none>"},
      {"empty text", code + '\0', "<none>"},
      {"NUL inside", code + "text/a" + '\0' + "junk", "text/a"},
      {"longer than a type, NUL early", code + "text/x-long" + '\0' + std::string(400, 'j'),
       "text/x-long"},
      {"longer than a type, no NUL", code + std::string(400, 't'), "<none>"},
      {"just fits", code + std::string(B_MIME_TYPE_LENGTH - 1, 'f') + '\0',
       std::string(B_MIME_TYPE_LENGTH - 1, 'f')},
      {"one too long", code + std::string(B_MIME_TYPE_LENGTH, 'f') + '\0', "<none>"},
  };
  for (const Case& c : cases) {
    const std::string path = temp.file(c.name);
    ASSERT_TRUE(testsupport::writeFile(path, "x"));
    if (!c.value.empty()) {
      // setfattr takes a value starting with 0x as hexadecimal, which carries NULs and bytes above
      // 127 unharmed through the shell. The row "code only" becomes 0xfe014b544d494d53.
      std::string hex = "0x";
      // The byte has to be unsigned. Where char is signed, 0xfe would reach the format as a
      // negative int, print as fffffffe and be cut to "ff" by the three-character buffer.
      for (unsigned char byte : c.value) {
        char two[3];
        snprintf(two, sizeof two, "%02x", byte);
        hex += two;
      }
      ASSERT_EQ(testsupport::run("setfattr -n user.BEOS:TYPE -v " + hex + " " + shellQuote(path)),
                0)
          << c.name;
    }
    char type[B_MIME_TYPE_LENGTH];
    // Both readers are held to the same expected text, so a row fails for whichever of them
    // strays, even if they agree with each other.
    const status_t status = platform::read_node_type(path, type);
    EXPECT_EQ(status == B_OK ? std::string(type) : std::string("<none>"), c.expected) << c.name;
    EXPECT_EQ(type_of(path), c.expected) << c.name;
  }
  char type[B_MIME_TYPE_LENGTH];
  EXPECT_EQ(platform::read_node_type(temp.file("missing"), type), B_ENTRY_NOT_FOUND);
}

TEST(Mime, TypesAreCheckedSplitAndDescribed) {
  // A supertype alone is a valid type, but once there is a slash both sides need text, and a
  // second slash, a blank, a quote or a DEL character spoils it.
  struct Case {
    const char* type;
    bool valid;
  } cases[] = {
      {"text/plain", true}, {"application/x-vnd.Be-directory", true},
      {"image", true},      {"text/", false},
      {"/plain", false},    {"text/pl ain", false},
      {"a/b/c", false},     {"", false},
      {"te\"xt/x", false},  {"text/pl\x7f", false},
  };
  for (const Case& c : cases) EXPECT_EQ(BMimeType::IsValid(c.type), c.valid) << c.type;
  EXPECT_FALSE(BMimeType::IsValid(std::string(B_MIME_TYPE_LENGTH, 'a').c_str()));
  // The supertype comes back in the spelling it was given, "Text", while the comparison with
  // "text/plain" ignores case. Code that builds names from a type must fold the case itself.
  BMimeType type("Text/Plain");
  BMimeType super;
  ASSERT_EQ(type.GetSupertype(&super), B_OK);
  EXPECT_STREQ(super.Type(), "Text");
  EXPECT_TRUE(super.IsSupertypeOnly());
  EXPECT_TRUE(type == "text/plain");
}

// The English comment of the database's file, as Python's XML parser reads
// it; the platform's own types are described by the kit.
TEST(Mime, DescriptionsAreTheDatabasesEnglishCommentsElseTheKitsOwn) {
  REQUIRE_TOOL("update-mime-database", "shared-mime-info");
  REQUIRE_TOOL("python3", "python3");
  const char* const types[] = {
      "text/plain",      "Text/HTML",       "image/png",  "image/jpeg",
      "application/pdf", "application/zip", "audio/mpeg", "application/x-shellscript"};
  // Python reads every type's file in one run, a line for each.
  std::string files;
  for (const char* type : types) {
    std::string file = std::string(platform::kMimeDatabaseFolder) + "/" + type + ".xml";
    // The database's file names are in lower case, so Text/HTML has to be looked up as
    // text/html.xml. The folder's path is folded along with it and must hold no capitals. The cast
    // keeps negative char values away from tolower, which is undefined for them.
    for (char& c : file) c = (char)tolower((unsigned char)c);
    files += " " + shellQuote(file);
  }
  // ElementTree puts the namespace in braces before a tag, hence the test for an ending of
  // "}comment". A translation carries xml:lang among its attributes, so the first comment without
  // attributes is the English one. The script holds a real line break because a for statement
  // cannot follow an import on the same line.
  std::istringstream judged(runOutput(
      testsupport::python3() +
      " -c \"import sys, xml.etree.ElementTree as E\nfor f in sys.argv[1:]: print(next(c.text for "
      "c in E.parse(f).getroot() if c.tag.endswith('}comment') and not c.attrib))\" " +
      files));
  for (const char* type : types) {
    std::string comment;
    // Python prints one line per file in the order of the types, so the lines are paired by
    // position. If it stops at a file it cannot read, the read for that type fails here.
    ASSERT_TRUE(std::getline(judged, comment)) << "no comment read for " << type;
    ASSERT_FALSE(comment.empty()) << type;
    char text[B_MIME_TYPE_LENGTH];
    ASSERT_EQ(BMimeType(type).GetShortDescription(text), B_OK) << type;
    EXPECT_EQ(std::string(text), comment) << type;
  }
  // "../text/plain" has two slashes and is refused as a type. "../plain" has one and merely has no
  // description. Neither may yield the text of a file outside the database's folder.
  struct Case {
    const char* type;
    status_t status;
    const char* text;
  } cases[] = {
      {B_DIRECTORY_MIME_TYPE, B_OK, "Folder"}, {B_APP_MIME_TYPE, B_OK, "Application"},
      {"x-own/thing", B_ENTRY_NOT_FOUND, ""},  {"text", B_ENTRY_NOT_FOUND, ""},
      {"../text/plain", B_BAD_VALUE, ""},      {"../plain", B_ENTRY_NOT_FOUND, ""},
  };
  for (const Case& c : cases) {
    char text[B_MIME_TYPE_LENGTH] = "";
    EXPECT_EQ(BMimeType(c.type).GetShortDescription(text), c.status) << c.type;
    EXPECT_STREQ(text, c.text) << c.type;
  }
}

TEST(Mime, TheCommentReaderRefusesHostileTypeFiles) {
  const std::string tooLong = std::string(B_MIME_TYPE_LENGTH, 'a');
  // The status tells two cases apart: B_ENTRY_NOT_FOUND when no comment without a language is
  // found, B_BAD_VALUE when one is found but its text cannot be used. Length counts in UTF-8 bytes
  // after entities are replaced: B_MIME_TYPE_LENGTH - 2 letters and &#233;, which becomes two
  // bytes, fill the buffer and leave no room for the NUL.
  struct Case {
    const char* name;
    std::string xml;
    status_t status;
    std::string text;
  } cases[] = {
      {"plain", "<mime-type><comment>plain text document</comment></mime-type>", B_OK,
       "plain text document"},
      {"translation first",
       "<comment xml:lang=\"de\">Text</comment><comment type=\"x\">text</comment>", B_OK, "text"},
      {"entities", "<comment>A &amp; B &lt;x&gt; &quot;&apos; &#233;&#x263A;</comment>", B_OK,
       "A & B <x> \"' \xc3\xa9\xe2\x98\xba"},
      {"past the first plane", "<comment>&#x1F600;\xf0\x9f\x98\x80</comment>", B_OK,
       "\xf0\x9f\x98\x80\xf0\x9f\x98\x80"},
      {"line breaks", "<comment>two\nwords</comment>", B_OK, "two words"},
      {"inside a note", "<!--<comment>evil</comment>--><comment>good</comment>", B_OK, "good"},
      {"inside CDATA", "<![CDATA[<comment>evil</comment>]]><comment>good</comment>", B_OK, "good"},
      {"self-closing first", "<comment/><comment>x</comment>", B_OK, "x"},
      {"longest", "<comment>" + tooLong.substr(1) + "</comment>", B_OK, tooLong.substr(1)},
      {"unclosed note", "<!-- <comment>x</comment>", B_ENTRY_NOT_FOUND, ""},
      {"only translations", "<comment xml:lang=\"fr\">texte</comment>", B_ENTRY_NOT_FOUND, ""},
      {"other element", "<commentary>no</commentary>", B_ENTRY_NOT_FOUND, ""},
      {"empty input", "", B_ENTRY_NOT_FOUND, ""},
      {"unterminated", "<comment>abc", B_BAD_VALUE, ""},
      {"unterminated tag", "<comment", B_BAD_VALUE, ""},
      {"too long", "<comment>" + tooLong + "</comment>", B_BAD_VALUE, ""},
      {"long entities", "<comment>" + std::string(B_MIME_TYPE_LENGTH - 2, 'a') + "&#233;</comment>",
       B_BAD_VALUE, ""},
      {"empty", "<comment></comment>", B_BAD_VALUE, ""},
      {"markup inside", "<comment>a<b>c</b></comment>", B_BAD_VALUE, ""},
      {"unknown entity", "<comment>&foo;</comment>", B_BAD_VALUE, ""},
      {"open entity", "<comment>&amp</comment>", B_BAD_VALUE, ""},
      {"NUL entity", "<comment>a&#0;b</comment>", B_BAD_VALUE, ""},
      {"control entity", "<comment>a&#x1b;b</comment>", B_BAD_VALUE, ""},
      {"past Unicode", "<comment>&#x110000;</comment>", B_BAD_VALUE, ""},
      {"huge number", "<comment>&#99999999999999999999;</comment>", B_BAD_VALUE, ""},
      {"surrogate", "<comment>&#xD800;</comment>", B_BAD_VALUE, ""},
      {"control byte", "<comment>a\x1b[2Jb</comment>", B_BAD_VALUE, ""},
      {"NUL byte", std::string("<comment>a") + '\0' + "b</comment>", B_BAD_VALUE, ""},
      {"bad UTF-8", "<comment>a\xff</comment>", B_BAD_VALUE, ""},
      {"overlong UTF-8", "<comment>\xc0\xaf</comment>", B_BAD_VALUE, ""},
      {"cut UTF-8", "<comment>a\xe2\x98</comment>", B_BAD_VALUE, ""},
      {"C1 control", "<comment>a\xc2\x9b</comment>", B_BAD_VALUE, ""},
  };
  for (const Case& c : cases) {
    // The buffer starts empty, and every refused row expects it to be empty still, so a failure
    // may not leave half a comment behind.
    char text[B_MIME_TYPE_LENGTH] = "";
    EXPECT_EQ(platform::parse_mime_comment(c.xml.data(), c.xml.size(), text), c.status) << c.name;
    EXPECT_EQ(std::string(text), c.text) << c.name;
  }

  // From files: only a regular file's first few KiB are read, nothing blocks.
  testsupport::TempDir temp;
  const std::string comment = "<comment>first</comment>";
  // A megabyte of blanks after the comment must not matter, since the comment is at the start. The
  // next file has 8192 blanks in front of its comment, which puts it beyond the part that is read.
  ASSERT_TRUE(testsupport::writeFile(temp.file("big.xml"), comment + std::string(1 << 20, ' ')));
  ASSERT_TRUE(testsupport::writeFile(temp.file("late.xml"),
                                     std::string(8192, ' ') + "<comment>late</comment>"));
  // Nobody writes to this fifo, so an ordinary open for reading would wait for ever. The link to
  // /dev/zero below is the opposite danger, a source that never ends. Both must be refused by
  // their kind.
  ASSERT_EQ(mkfifo(temp.file("fifo.xml").c_str(), 0644), 0);
  ASSERT_EQ(mkdir(temp.file("folder.xml").c_str(), 0755), 0);
  ASSERT_EQ(symlink("/dev/zero", temp.file("zero.xml").c_str()), 0);
  struct File {
    const char* name;
    status_t status;
  } files[] = {
      {"big.xml", B_OK},        {"late.xml", B_ENTRY_NOT_FOUND},
      {"fifo.xml", B_BAD_TYPE}, {"folder.xml", B_BAD_TYPE},
      {"zero.xml", B_BAD_TYPE}, {"missing.xml", B_ENTRY_NOT_FOUND},
  };
  for (const File& f : files) {
    char text[B_MIME_TYPE_LENGTH] = "";
    EXPECT_EQ(platform::read_mime_comment(temp.file(f.name).c_str(), text), f.status) << f.name;
  }
}

TEST(Mime, AppHintsRoundTripThroughTheTypeStore) {
  testsupport::TempDir temp;
  platform::ScopedStorageSandbox sandbox{temp.path()};
  // Blanks, quotes and a dollar sign in the name show that the path is stored and read back as it
  // is, without any quoting.
  const std::string app = temp.file("my \"editor\" $1");
  ASSERT_TRUE(testsupport::writeFile(app, "#!/bin/sh\n"));
  entry_ref appRef, hint;
  ASSERT_EQ(get_ref_for_path(app.c_str(), &appRef), B_OK);

  BMimeType type("text/x-Hinted");
  EXPECT_EQ(type.GetAppHint(&hint), B_ENTRY_NOT_FOUND);
  ASSERT_EQ(type.SetAppHint(&appRef), B_OK);
  EXPECT_TRUE(type.IsInstalled()) << "a hint installs its type";
  ASSERT_EQ(BMimeType("TEXT/x-hinted").GetAppHint(&hint), B_OK);
  EXPECT_EQ(hint, appRef);
  // The type was given as text/x-Hinted, but its entry in the store is in lower case. That is how
  // the query spelled TEXT/x-hinted above finds the same hint.
  const std::string stored = platform::native_folders().data + "/suite/mime/text/x-hinted";
  EXPECT_EQ(testsupport::readFile(stored), app) << "the hint is the entry's content";
  ASSERT_EQ(type.Install(), B_OK);
  EXPECT_EQ(type.GetAppHint(&hint), B_OK) << "installing again keeps the hint";
  // A null ref takes away the hint only; the type itself stays installed.
  ASSERT_EQ(type.SetAppHint(nullptr), B_OK);
  EXPECT_EQ(type.GetAppHint(&hint), B_ENTRY_NOT_FOUND);
  EXPECT_TRUE(type.IsInstalled());

  EXPECT_EQ(BMimeType("text").SetAppHint(&appRef), B_BAD_VALUE);
  EXPECT_EQ(BMimeType("text").GetAppHint(&hint), B_BAD_VALUE);
  EXPECT_EQ(BMimeType().GetAppHint(&hint), B_NO_INIT);
  EXPECT_EQ(type.GetAppHint(nullptr), B_BAD_VALUE);

  // Stored values written by someone else.
  struct Case {
    // Each row overwrites the entry in the store directly, past SetAppHint. The content must be an
    // absolute path without a NUL and short enough for a path buffer; the last row shows that a
    // good value is accepted again after the bad ones.
    const char* name;
    std::string content;
    status_t status;
  } cases[] = {
      {"relative", "bin/editor", B_BAD_VALUE},
      {"NUL inside", std::string("/bin/sh") + '\0' + "x", B_BAD_VALUE},
      {"too long", "/" + std::string(B_PATH_NAME_LENGTH, 'a'), B_BAD_VALUE},
      {"absolute", app, B_OK},
  };
  for (const Case& c : cases) {
    ASSERT_TRUE(testsupport::writeFile(stored, c.content)) << c.name;
    EXPECT_EQ(type.GetAppHint(&hint), c.status) << c.name;
  }
  // The regular file has to go first, since mkfifo fails on a name that exists.
  ASSERT_EQ(unlink(stored.c_str()), 0);
  ASSERT_EQ(mkfifo(stored.c_str(), 0644), 0);
  EXPECT_EQ(type.GetAppHint(&hint), B_BAD_TYPE) << "a fifo in the store does not block";
  // Installing over it does not wait for a reader; a hint set replaces it.
  const int replaced = testsupport::runInChildWithin(testsupport::kHangSeconds, [&] {
    // This runs in a child with a time limit, so that an open waiting on the fifo fails the test
    // and does not hang it. The verdict travels as the exit code, 0 for success. Install's own
    // result is left open; what counts is that it returns and that the hint set afterwards reads
    // back.
    type.Install();
    return type.SetAppHint(&appRef) == B_OK && type.GetAppHint(&hint) == B_OK && hint == appRef ? 0
                                                                                                : 1;
  });
  EXPECT_EQ(replaced, 0);
}

TEST(Mime, TheSuitesTypeStoreInstallsAndDeletesOneTypeAtATime) {
  testsupport::TempDir temp;
  platform::ScopedStorageSandbox sandbox{temp.path()};
  BMimeType old("data/x-Old_Thing"), shared("audio/x-Shared"), super("data");
  EXPECT_FALSE(old.IsInstalled());
  EXPECT_EQ(old.Delete(), B_ENTRY_NOT_FOUND);
  ASSERT_EQ(old.Install(), B_OK);
  ASSERT_EQ(shared.Install(), B_OK);
  EXPECT_TRUE(BMimeType("DATA/x-old_thing").IsInstalled()) << "types compare without case";
  // Nothing installed "data" by name: installing data/x-Old_Thing brought its supertype along.
  // Deleting that type does not take the supertype away again, which is why it can still be
  // deleted on its own at the end.
  EXPECT_TRUE(super.IsInstalled());
  EXPECT_EQ(super.Delete(), B_DIRECTORY_NOT_EMPTY) << "a supertype goes only when empty";
  ASSERT_EQ(old.Delete(), B_OK);
  EXPECT_FALSE(old.IsInstalled());
  EXPECT_TRUE(shared.IsInstalled());
  EXPECT_EQ(super.Delete(), B_OK);
  EXPECT_EQ(BMimeType("no good/x").Install(), B_BAD_VALUE);
}

}  // namespace
