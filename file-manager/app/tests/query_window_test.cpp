// The query window on two fake volumes that know queries: the hits it
// sends for name, size and date criteria, their joins and the find text
// are judged by find -xdev and grep -lFa; one volume or all; hostile
// texts; the alerts for missing criteria and the one alert naming the
// files the scan could not read; keys typed after switching tabs. PNGs of
// both tabs are left beside the test program. In the program itself, the
// focused pane shows the hits with the predicate in its header.
#include <CheckBox.h>
#include <Entry.h>
#include <Message.h>
#include <Path.h>
#include <PathMap.h>
#include <TabView.h>
#include <TestKit.h>
#include <TextControl.h>
#include <Volume.h>
#include <Window.h>

#include <gtest/gtest.h>

#include <sys/fsuid.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <functional>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "DirListItem.h"
#include "DirPane.h"
#include "DirView.h"
#include "HalvrenApplication.h"
#include "HalvrenWindow.h"
#include "Messages.h"
#include "PaneHeader.h"
#include "QueryWindow.h"
#include "peer.h"
#include "tempdir.h"
#include "boundedthread.h"

namespace {

using testsupport::runOutput;
using testsupport::shellQuote;
using testsupport::writeFile;

const uint32 kStartQuery = 2057;
const uint32 kNameIs = 2092, kNameIsNot = 2091, kNameStarts = 2093, kNameEnds = 2094;
const uint32 kSizeEqual = 2070, kSizeGreater = 2071;
const uint32 kBytes = 2080, kMegabytes = 2082;
const uint32 kVolume = 3000;

// The window the results are sent to.
class Catcher : public BWindow {
 public:
  Catcher() : BWindow(BRect(0, 0, 600, 400), "Catcher", B_TITLED_WINDOW, 0) {}
  void MessageReceived(BMessage* message) override {
    if (message->what != MSG_QUERY_RESULTS) return BWindow::MessageReceived(message);
    std::lock_guard<std::mutex> lock(mutex);
    got.push_back(*message);
  }
  std::vector<BMessage> Take() {
    std::lock_guard<std::mutex> lock(mutex);
    std::vector<BMessage> taken;
    taken.swap(got);
    return taken;
  }
  std::mutex mutex;
  std::vector<BMessage> got;
};

// The first view of that name and type below `view`.
template <typename T>
T* Find(BView* view, const char* name) {
  for (int32 i = 0; i < view->CountChildren(); i++) {
    BView* child = view->ChildAt(i);
    T* typed = dynamic_cast<T*>(child);
    if (typed != nullptr && child->Name() != nullptr && strcmp(child->Name(), name) == 0)
      return typed;
    if (T* inner = Find<T>(child, name)) return inner;
  }
  return nullptr;
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  size_t at = 0;
  while (at < text.size()) {
    size_t end = text.find('\n', at);
    if (end == std::string::npos) end = text.size();
    lines.push_back(text.substr(at, end - at));
    at = end + 1;
  }
  std::sort(lines.begin(), lines.end());
  return lines;
}

// One setting of the window's controls.
struct Criteria {
  std::string name;
  uint32 nameMatch = 0;  // 0: "contains"
  bool size = false;
  std::string sizeText;
  uint32 sizeOperator = 0, sizeUnit = 0;  // 0: " < ", "Kilobytes"
  bool between = false;
  time_t from = 0, to = 0;  // local days
  bool notOlder = false;
  std::string age;  // days
  bool scan = false;
  std::string findText;
  int32 volume = -1;     // -1: as it stands; 0: all
  std::string yearText;  // both years' text instead of the dates' own

  static Criteria Name(const std::string& text, uint32 match = 0) {
    Criteria c;
    c.name = text;
    c.nameMatch = match;
    return c;
  }
  Criteria Size(const std::string& text, uint32 op = 0, uint32 unit = 0) const {
    Criteria c = *this;
    c.size = true;
    c.sizeText = text;
    c.sizeOperator = op;
    c.sizeUnit = unit;
    return c;
  }
  Criteria Between(time_t first, time_t last) const {
    Criteria c = *this;
    c.between = true;
    c.from = first;
    c.to = last;
    return c;
  }
  Criteria NotOlder(const std::string& days) const {
    Criteria c = *this;
    c.notOlder = true;
    c.age = days;
    return c;
  }
};

class QueryWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    now = time(nullptr);
    first = Volume("vol", {{"a*b", 1, 0},
                           {"say\"hi\"", 2, 1},
                           {"readme.txt", 10239, 2},
                           {"sub/x.c", 10240, 3},
                           {"sub/rex.c", 10241, 4},
                           {"sub/deeper/ab.c", 0, 5}});
    second = Volume("vol2", {{"x.c", 3000, 1}, {"notes.txt", 20000, 6}, {"ab", 7, 0}});
    mkdir((temp.path() + "/vol/needle.d").c_str(), 0755);
    // Find-text fixtures: across the 10,240-byte boundary, after a zero
    // byte in the same chunk, absent, and a 20 KiB text across a boundary.
    std::string boundary(10237, 'a');
    Text("vol/boundary.txt", boundary + "needle" + std::string(50, 'b'));
    Text("vol/zero.txt", std::string("abc\0def", 7) + "needle");
    Text("vol/none.txt", std::string(30000, 'n'));
    big = std::string(20480, 'x');
    for (size_t i = 0; i < big.size(); i += 7) big[i] = (char)('A' + i % 26);
    Text("vol2/big.txt", std::string(5000, '.') + big + "tail");
    Text("vol2/almost.txt", std::string(5000, '.') + big.substr(0, 20479));
    catcher = new Catcher;
    catcher->Show();
  }
  void TearDown() override {
    if (window != nullptr && window->Lock()) window->Quit();
    if (catcher->Lock()) catcher->Quit();
    platform::remove_fake_volume(firstDevice);
    platform::remove_fake_volume(secondDevice);
  }

  struct File {
    const char* name;
    size_t size;
    int daysOld;
  };
  std::string Volume(const char* name, const std::vector<File>& files) {
    std::string root = temp.path() + "/" + name;
    mkdir(root.c_str(), 0755);
    mkdir((root + "/sub").c_str(), 0755);
    mkdir((root + "/sub/deeper").c_str(), 0755);
    for (const File& f : files) {
      std::string path = root + "/" + f.name;
      EXPECT_TRUE(writeFile(path, std::string(f.size, 'q')));
      struct timeval times[2];
      times[0].tv_sec = times[1].tv_sec = Aged(f.daysOld);
      times[0].tv_usec = times[1].tv_usec = 0;
      EXPECT_EQ(utimes(path.c_str(), times), 0);
    }
    platform::FakeVolume fake;
    fake.folder = root;
    fake.name = name;
    fake.flags |= B_FS_HAS_QUERY;
    int32 device = platform::add_fake_volume(fake);
    EXPECT_GE(device, 0);
    (firstDevice < 0 ? firstDevice : secondDevice) = device;
    return root;
  }
  // Half a day off the whole days, so a second's drift between this clock
  // and the window's changes nothing.
  time_t Aged(int days) const { return now - days * 86400L - 43200; }
  void Text(const std::string& name, const std::string& bytes) {
    ASSERT_TRUE(writeFile(temp.path() + "/" + name, bytes));
  }

  void Open() {
    window = new QueryWindow(catcher->Bounds(), catcher);
    ASSERT_TRUE(test_kit::WaitUntilIdle());
  }
  // Sets the controls as a user would, presses "Query" and gives what
  // reached the catcher.
  std::vector<BMessage> Run(const Criteria& c) {
    if (window == nullptr) Open();
    EXPECT_TRUE(window->Lock());
    Find<BTextControl>(window->ChildAt(0), "Text1")->SetText(c.name.c_str());
    Find<BCheckBox>(window->ChildAt(0), "FileSize")->SetValue(c.size);
    Find<BTextControl>(window->ChildAt(0), "FileSize")->SetText(c.sizeText.c_str());
    Find<BCheckBox>(window->ChildAt(0), "DateBetween")->SetValue(c.between);
    Find<BCheckBox>(window->ChildAt(0), "NotOlderThan")->SetValue(c.notOlder);
    Find<BTextControl>(window->ChildAt(0), "TextControl")->SetText(c.age.c_str());
    Find<BCheckBox>(window->ChildAt(0), "FindText")->SetValue(c.scan);
    Find<BTextControl>(window->ChildAt(0), "TextToFind")->SetText(c.findText.c_str());
    struct {
      const char* prefix;
      time_t when;
    } dates[] = {{"Date1", c.from}, {"Date2", c.to}};
    for (const auto& date : dates) {
      struct tm day;
      localtime_r(&date.when, &day);
      std::string prefix = date.prefix;
      Find<BTextControl>(window->ChildAt(0), (prefix + "m").c_str())
          ->SetText(std::to_string(day.tm_mon + 1).c_str());
      Find<BTextControl>(window->ChildAt(0), (prefix + "d").c_str())
          ->SetText(std::to_string(day.tm_mday).c_str());
      std::string year = c.yearText.empty() ? std::to_string(day.tm_year + 1900) : c.yearText;
      Find<BTextControl>(window->ChildAt(0), (prefix + "y").c_str())->SetText(year.c_str());
    }
    window->Unlock();
    // The pop-up items' own messages.
    window->PostMessage(c.nameMatch != 0 ? c.nameMatch : 2090);
    window->PostMessage(c.sizeOperator != 0 ? c.sizeOperator : 2072);
    window->PostMessage(c.sizeUnit != 0 ? c.sizeUnit : 2081);
    window->PostMessage(2061);
    if (c.volume >= 0) {
      BMessage volume(kVolume);
      if (c.volume != 0) volume.AddInt32("Volumes", c.volume);
      window->PostMessage(&volume);
    }
    window->PostMessage(kStartQuery);
    EXPECT_TRUE(test_kit::WaitUntilIdle());
    return catcher->Take();
  }
  static std::vector<std::string> Paths(const BMessage& message) {
    std::vector<std::string> paths;
    entry_ref ref;
    for (int32 i = 0; message.FindRef("ref", i, &ref) == B_OK; i++) {
      BPath path(&ref);
      paths.push_back(path.Path());
    }
    std::sort(paths.begin(), paths.end());
    return paths;
  }
  // find over both volumes (or one), without the roots themselves.
  std::vector<std::string> FindHits(const std::string& tests, const char* only = nullptr) {
    std::string roots = only != nullptr ? shellQuote(temp.path() + "/" + only)
                                        : shellQuote(first) + " " + shellQuote(second);
    return Lines(runOutput("find " + roots + " -xdev -mindepth 1 " + tests + " -print"));
  }
  static time_t Midnight(time_t when) {
    struct tm day;
    localtime_r(&when, &day);
    day.tm_hour = day.tm_min = day.tm_sec = 0;
    day.tm_isdst = -1;
    return mktime(&day);
  }

  testsupport::TempDir temp;
  platform::ScopedStorageSandbox sandbox{temp.path()};
  // A search of all volumes walks the two fakes only.
  platform::ScopedRealVolumesUnlisted unlisted;
  time_t now = 0;
  int32 firstDevice = -1, secondDevice = -1;
  std::string first, second, big;
  Catcher* catcher = nullptr;
  QueryWindow* window = nullptr;
};

TEST_F(QueryWindowTest, HitsEqualFindAndTheMessageCarriesThePredicate) {
  REQUIRE_TOOL("find", "findutils");
  // From the day of the file aged 4 days to the start of the day of the one
  // aged none: each file sits inside its own day, so the same files fall in
  // the range whatever the hour the test runs at.
  time_t from = Midnight(Aged(4)), to = Midnight(Aged(0));
  std::string newer =
      "-newermt @" + std::to_string(from - 1) + " ! -newermt @" + std::to_string(to);
  struct Case {
    Criteria criteria;
    std::string find;
    std::string predicate;
  } cases[] = {
      {Criteria::Name("ab"), "-name '*ab*'", "(name==\"*ab*\")"},
      {Criteria::Name("x.c", kNameIs), "-name x.c", "(name==\"x.c\")"},
      {Criteria::Name("x.c", kNameIsNot), "! -name x.c", "(name!=\"x.c\")"},
      {Criteria::Name("re", kNameStarts), "-name 're*'", "(name==\"re*\")"},
      {Criteria::Name(".c", kNameEnds), "-name '*.c'", "(name==\"*.c\")"},
      {Criteria().Size("10"), "-size -10241c", "(size<=10240)"},
      {Criteria().Size("10240", kSizeGreater, kBytes), "-size +10239c", "(size>=10240)"},
      {Criteria().Size("3000", kSizeEqual, kBytes), "-size 3000c", "(size==3000)"},
      // 3,000 megabytes do not fit 32 bits.
      {Criteria().Size("3000", 0, kMegabytes), "-size -3145728001c", "(size<=3145728000)"},
      {Criteria::Name(".c", kNameEnds).Size("10"), "-name '*.c' -size -10241c",
       "((name==\"*.c\")&&(size<=10240))"},
      {Criteria().Between(from, to), newer,
       "((last_modified>=" + std::to_string(from) + ")&&(last_modified<=" + std::to_string(to) +
           "))"},
      {Criteria::Name(".c", kNameEnds).Size("10").Between(from, to),
       "-name '*.c' -size -10241c " + newer,
       "(((name==\"*.c\")&&(size<=10240))&&((last_modified>=" + std::to_string(from) +
           ")&&(last_modified<=" + std::to_string(to) + ")))"},
      {Criteria().Size("4", kSizeGreater).NotOlder("2"),
       "-size +4095c -newermt @" + std::to_string(now - 2 * 86400L), ""},
  };
  for (const Case& c : cases) {
    std::vector<BMessage> got = Run(c.criteria);
    ASSERT_EQ(got.size(), 1u) << c.find;
    EXPECT_EQ(Paths(got[0]), FindHits(c.find)) << c.find;
    const char* predicate = "";
    EXPECT_EQ(got[0].FindString("QueryString", &predicate), B_OK);
    if (!c.predicate.empty()) {
      EXPECT_EQ(std::string(predicate), c.predicate);
    }
  }
  ASSERT_TRUE(test_kit::WaitUntilIdle());
  EXPECT_EQ(test_kit::SavePng(window, testsupport::besideProgram("query_general.png").c_str()),
            B_OK);
  ASSERT_TRUE(window->Lock());
  Find<BTabView>(window->ChildAt(0), "tab_view")->Select(1);
  window->Unlock();
  ASSERT_TRUE(test_kit::WaitUntilIdle());
  EXPECT_EQ(test_kit::SavePng(window, testsupport::besideProgram("query_advanced.png").c_str()),
            B_OK);
}

TEST_F(QueryWindowTest, FindTextEqualsGrepAcrossChunksZeroBytesAndALongText) {
  REQUIRE_TOOL("grep", "grep");
  std::string patternFile = temp.file("pattern");
  ASSERT_TRUE(writeFile(patternFile, big));
  // A text of a whole chunk: the scan must still move on.
  std::string chunkPatternFile = temp.file("chunk-pattern");
  ASSERT_TRUE(writeFile(chunkPatternFile, big.substr(0, 10240)));
  // An empty text is in every file, the empty one too (grep finds no line
  // there): every file is the judge then.
  struct Case {
    std::string text;
    std::string test;
  } cases[] = {
      {"needle", "-exec grep -lFa -e needle {} +"},
      {big, "-exec grep -lFa -f " + shellQuote(patternFile) + " {} +"},
      {big.substr(0, 10240), "-exec grep -lFa -f " + shellQuote(chunkPatternFile) + " {} +"},
      {"", "-print"},
  };
  for (const Case& c : cases) {
    Criteria criteria;
    criteria.name = ".";  // every file and folder with a dot: needle.d too
    criteria.scan = true;
    criteria.findText = c.text;
    std::vector<BMessage> got = Run(criteria);
    ASSERT_EQ(got.size(), 1u);
    std::string roots = shellQuote(first) + " " + shellQuote(second);
    std::vector<std::string> expected =
        Lines(runOutput("find " + roots + " -xdev -type f -name '*.*' " + c.test));
    EXPECT_EQ(Paths(got[0]), expected) << c.test;
  }
  // No alert: the folder among the hits was passed over.
  EXPECT_TRUE(test_kit::TakeAlertLog().empty());
}

TEST_F(QueryWindowTest, OneVolumeOrAllAgain) {
  Criteria criteria;
  criteria.name = "x.c";
  criteria.nameMatch = kNameIs;
  criteria.volume = secondDevice;
  std::vector<BMessage> got = Run(criteria);
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(Paths(got[0]), std::vector<std::string>{second + "/x.c"});
  criteria.volume = 0;
  got = Run(criteria);
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(Paths(got[0]), (std::vector<std::string>{first + "/sub/x.c", second + "/x.c"}));
}

TEST_F(QueryWindowTest, QuotesAndWildcardsInTheNameAreLiteral) {
  struct Case {
    std::string name;
    std::vector<std::string> hits;
    std::string predicate;
  } cases[] = {
      {"\"", {first + "/say\"hi\""}, "(name==\"*\\\"*\")"},
      {"*", {first + "/a*b"}, "(name==\"*\\**\")"},
      {"a*b", {first + "/a*b"}, "(name==\"*a\\*b*\")"},
      {"[s]", {}, "(name==\"*\\[s\\]*\")"},
      {"?", {}, "(name==\"*\\?*\")"},
  };
  for (const Case& c : cases) {
    Criteria criteria;
    criteria.name = c.name;
    std::vector<BMessage> got = Run(criteria);
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(Paths(got[0]), c.hits) << c.name;
    const char* predicate = "";
    got[0].FindString("QueryString", &predicate);
    EXPECT_EQ(std::string(predicate), c.predicate);
  }
}

TEST_F(QueryWindowTest, HugeNumbersAreHeldAtTheLimits) {
  Criteria farYear = Criteria().Between(now - 86400, now);
  farYear.yearText = "-2147483648";
  struct Case {
    Criteria criteria;
    std::string predicate;
  } cases[] = {
      {Criteria().Size("99999999999999999999", 0, kMegabytes), "(size<=9223372036854775807)"},
      {Criteria().Size("-99999999999999999999", 0, kMegabytes), "(size<=-9223372036854775808)"},
      {Criteria().NotOlder("-99999999999999999999"), "(last_modified>=9223372036854775807)"},
      // Years far out are held inside int for mktime: a range, no overflow.
      {farYear, ""},
  };
  for (const Case& c : cases) {
    std::vector<BMessage> got = Run(c.criteria);
    ASSERT_EQ(got.size(), 1u);
    const char* predicate = "";
    got[0].FindString("QueryString", &predicate);
    if (!c.predicate.empty()) {
      EXPECT_EQ(std::string(predicate), c.predicate);
    }
  }
}

TEST_F(QueryWindowTest, MissingOrInvalidCriteriaAlertAndSendNothing) {
  test_kit::ScopedRecording recording;
  const std::string noCriteria = "No Criteria Entered, Or Invalid Criteria\nPleaes Modify Query";
  Criteria findOnly;
  findOnly.scan = true;
  findOnly.findText = "needle";
  Criteria backwards = Criteria().Between(now, now - 86400);
  Criteria tooLong;
  tooLong.name = std::string(1100, 'n');
  struct Case {
    const char* what;
    Criteria criteria;
    std::vector<std::string> alerts;
  } cases[] = {
      {"nothing", Criteria(), {noCriteria}},
      {"find text alone", findOnly, {noCriteria}},
      {"date 2 before date 1", backwards, {"Date 2 must be greater then Date1.", noCriteria}},
      {"a predicate over 1023 bytes", tooLong, {noCriteria}},
  };
  for (const Case& c : cases) {
    for (size_t i = 0; i < c.alerts.size(); i++) test_kit::AnswerAlert(0);
    EXPECT_TRUE(Run(c.criteria).empty()) << c.what;
    std::vector<std::string> texts;
    for (const test_kit::Offered& alert : test_kit::TakeAlertLog()) {
      texts.push_back(alert.text);
      EXPECT_EQ(alert.title, "foo");
      EXPECT_EQ(alert.type, B_INFO_ALERT);
    }
    EXPECT_EQ(texts, c.alerts) << c.what;
  }
}

// A view whose messages, handled on its window's thread, set the file
// system user of that thread: root reads every file whatever its mode, an
// ordinary user does not.
class FileUser : public BView {
 public:
  static const uint32 kSetUser = 'fsUs';
  FileUser() : BView(BRect(0, 0, 0, 0), "FileUser", B_FOLLOW_NONE, 0) {}
  void MessageReceived(BMessage* message) override {
    int32 user = 0;
    if (message->what == kSetUser && message->FindInt32("user", &user) == B_OK)
      setfsuid((uid_t)user);
    else
      BView::MessageReceived(message);
  }
};

// Files the scan cannot read are named in one alert after the search, the
// first ones and a count of the others; the hits still arrive.
TEST_F(QueryWindowTest, FilesTheScanCannotReadAreNamedInOneAlertAfterTheSearch) {
  test_kit::ScopedRecording recording;
  const std::string heading = "We Got a Bad Return from File.ReadAt";
  ASSERT_EQ(chmod(temp.path().c_str(), 0755), 0);  // walked as an ordinary user
  Open();
  FileUser* user = new FileUser;
  ASSERT_TRUE(window->Lock());
  window->ChildAt(0)->AddChild(user);
  window->Unlock();
  if (geteuid() == 0) {
    BMessage ordinary(FileUser::kSetUser);
    ordinary.AddInt32("user", 65534);
    window->PostMessage(&ordinary, user);
  }
  struct Case {
    const char* prefix;
    int locked;
  } cases[] = {{"one", 1}, {"many", QueryWindow::kUnreadableShown + 2}};
  for (const Case& c : cases) {
    std::vector<std::string> locked;
    for (int i = 0; i < c.locked; i++) {
      locked.push_back(first + "/" + c.prefix + std::to_string(i) + ".txt");
      Text(std::string("vol/") + c.prefix + std::to_string(i) + ".txt", "needle");
      ASSERT_EQ(chmod(locked.back().c_str(), 0), 0);
    }
    std::sort(locked.begin(), locked.end());
    Text(std::string("vol2/") + c.prefix + "-open.txt", "needle");
    Criteria criteria = Criteria::Name(c.prefix);
    criteria.scan = true;
    criteria.findText = "needle";
    test_kit::AnswerAlert(0);
    std::vector<BMessage> got = Run(criteria);
    ASSERT_EQ(got.size(), 1u) << c.prefix;
    EXPECT_EQ(Paths(got[0]), std::vector<std::string>{second + "/" + c.prefix + "-open.txt"});
    std::vector<test_kit::Offered> alerts = test_kit::TakeAlertLog();
    ASSERT_EQ(alerts.size(), 1u) << c.prefix;
    std::vector<std::string> lines;
    std::stringstream text(alerts[0].text);
    for (std::string line; std::getline(text, line);)
      lines.push_back(lines.empty() || line[0] != '\t' ? line : line.substr(1));
    const size_t shown = std::min(locked.size(), (size_t)QueryWindow::kUnreadableShown);
    ASSERT_EQ(lines.size(), 1 + shown + (locked.size() > shown ? 1 : 0)) << alerts[0].text;
    EXPECT_EQ(lines[0], heading);
    std::vector<std::string> named(lines.begin() + 1, lines.begin() + 1 + (long)shown);
    std::sort(named.begin(), named.end());
    EXPECT_TRUE(std::unique(named.begin(), named.end()) == named.end()) << alerts[0].text;
    EXPECT_TRUE(std::includes(locked.begin(), locked.end(), named.begin(), named.end()))
        << alerts[0].text;
    if (locked.size() > shown) {
      EXPECT_EQ(lines.back(), "... and 2 more");
    }
  }
  BMessage root(FileUser::kSetUser);
  root.AddInt32("user", 0);
  window->PostMessage(&root, user);
  ASSERT_TRUE(test_kit::WaitUntilIdle());
}

TEST_F(QueryWindowTest, TheTwoDateBoxesExcludeEachOther) {
  Open();
  ASSERT_TRUE(window->Lock());
  Find<BTabView>(window->ChildAt(0), "tab_view")->Select(1);
  BCheckBox* between = Find<BCheckBox>(window->ChildAt(0), "DateBetween");
  BCheckBox* notOlder = Find<BCheckBox>(window->ChildAt(0), "NotOlderThan");
  // Window coordinates of a box's middle.
  auto middle = [this](BCheckBox* box) {
    BRect bounds = box->Bounds();
    BPoint screen = box->ConvertToScreen(BPoint(bounds.left + 6, (bounds.top + bounds.bottom) / 2));
    BPoint origin = window->ConvertToScreen(BPoint(0, 0));
    return BPoint(screen.x - origin.x, screen.y - origin.y);
  };
  BPoint atBetween = middle(between), atNotOlder = middle(notOlder);
  window->Unlock();
  ASSERT_TRUE(test_kit::WaitUntilIdle());
  struct Step {
    bool clickBetween;
    int32 between, notOlder;  // the values after the click
  } steps[] = {{true, 1, 0}, {false, 0, 1}, {true, 1, 0},
               {true, 0, 0}, {false, 0, 1}, {false, 0, 0}};
  for (const Step& step : steps) {
    test_kit::Click(window, step.clickBetween ? atBetween : atNotOlder);
    ASSERT_TRUE(test_kit::WaitUntilIdle());
    ASSERT_TRUE(window->Lock());
    EXPECT_EQ(between->Value(), step.between);
    EXPECT_EQ(notOlder->Value(), step.notOlder);
    window->Unlock();
  }
}

// Typing after switching tabs: what was typed on one page never lands in
// a field of a hidden one, and a click on a field of the shown page takes
// the keys. The steps a user takes, by pointer and keyboard.
TEST_F(QueryWindowTest, KeysGoToTheClickedFieldAndNeverToAHiddenPage) {
  Open();
  ASSERT_TRUE(window->Lock());
  BTabView* tabs = Find<BTabView>(window->ChildAt(0), "tab_view");
  BTextControl* name = Find<BTextControl>(window->ChildAt(0), "Text1");
  BTextControl* age = Find<BTextControl>(window->ChildAt(0), "TextControl");
  BTextControl* size = Find<BTextControl>(window->ChildAt(0), "FileSize");
  // Window coordinates of a point inside a view, a few pixels in from
  // its left edge and halfway down.
  auto inside = [this](BView* view) {
    BRect bounds = view->Bounds();
    BPoint screen =
        view->ConvertToScreen(BPoint(bounds.left + 8, (bounds.top + bounds.bottom) / 2));
    return screen - window->ConvertToScreen(BPoint(0, 0));
  };
  auto tab = [&](int32 index) {
    BRect frame = tabs->TabFrame(index);
    BPoint screen = tabs->ConvertToScreen(
        BPoint((frame.left + frame.right) / 2, (frame.top + frame.bottom) / 2));
    return screen - window->ConvertToScreen(BPoint(0, 0));
  };
  const BPoint general = tab(0), advanced = tab(1);
  const BPoint atName = inside(name);
  tabs->Select(1);
  const BPoint atAge = inside(age), atSize = inside(size);
  tabs->Select(0);
  window->Unlock();

  test_kit::Click(window, advanced);
  test_kit::Click(window, atAge);
  test_kit::TypeText(window, "7");
  test_kit::Click(window, general);
  // Nothing on General has the keys yet: these go nowhere.
  test_kit::TypeText(window, "x");
  test_kit::Click(window, atName);
  test_kit::TypeText(window, "Q");
  test_kit::Click(window, advanced);
  test_kit::Click(window, atSize);
  test_kit::TypeText(window, "12");
  test_kit::Click(window, general);
  test_kit::TypeText(window, "y");
  ASSERT_TRUE(test_kit::WaitUntilIdle());
  ASSERT_TRUE(window->Lock());
  EXPECT_STREQ(name->Text(), "Q");
  EXPECT_STREQ(age->Text(), "7");
  EXPECT_STREQ(size->Text(), "12");
  EXPECT_EQ(window->CurrentFocus(), nullptr);
  window->Unlock();
}
// The program started in this process: the query window opened on its
// main window as the "Query" command does, the results in the focused pane.
// On a real volume: the home folder on tmpfs (/dev/shm), the one real
// volume listed, so that searching all volumes walks only it.
TEST(QueryInZubrant, TheFocusedPaneShowsTheHitsWithThePredicateInItsHeader) {
  testsupport::TempDir tmp(testsupport::tmpfsFolder());
  platform::ScopedStorageSandbox sandbox(tmp.path());
  std::string home = platform::native_folders().home;
  // A name of this process's own: the query walks the whole volume, where
  // a run killed earlier may have left its folder.
  const std::string token = "zq" + std::to_string(getpid()) + "x";
  ASSERT_TRUE(writeFile(home + "/" + token + "one.txt", "1"));
  ASSERT_TRUE(writeFile(home + "/two.txt", "2"));
  mkdir((home + "/" + token + "done").c_str(), 0755);
  const int32 device = dev_for_path(home.c_str());
  ASSERT_GE(device, 0);
  platform::ScopedRealVolumesUnlisted unlisted({device});
  BVolume volume(device);
  ASSERT_TRUE(volume.KnowsQuery()) << "a real volume answers queries";

  HalvrenApplication* app = new HalvrenApplication;
  const char* line[] = {"Zubrant"};
  app->SetCommandLine(1, line);
  testsupport::BoundedThread runner("the application's Run", [app] { app->Run(); });
  ASSERT_TRUE(test_kit::WaitUntilIdle());
  HalvrenWindow* main = app->mainWindow;
  ASSERT_TRUE(main->Lock());
  BRect bounds = main->Bounds();
  main->Unlock();
  QueryWindow* query = new QueryWindow(bounds, main);
  ASSERT_TRUE(test_kit::WaitUntilIdle());
  test_kit::TypeText(query, token.c_str());
  ASSERT_TRUE(test_kit::WaitUntilIdle());
  EXPECT_EQ(test_kit::SavePng(query, testsupport::besideProgram("query_typed.png").c_str()), B_OK);
  query->PostMessage(kStartQuery);
  ASSERT_TRUE(test_kit::WaitUntilIdle());

  std::vector<std::string> rows;
  std::string header;
  ASSERT_TRUE(main->Lock());
  DirPane* pane = main->panes[0];
  header = pane->header->Text();
  for (int32 i = 0; i < pane->list->CountItems(); i++)
    rows.push_back(dynamic_cast<DirListItem*>(pane->list->ItemAt(i))->name);
  main->Unlock();
  EXPECT_EQ(header, "(name==\"*" + token + "*\")");
  std::sort(rows.begin(), rows.end());
  // Query rows are named by their full paths.
  EXPECT_EQ(rows, (std::vector<std::string>{home + "/" + token + "done",
                                            home + "/" + token + "one.txt"}));
  EXPECT_EQ(test_kit::SavePng(main, testsupport::besideProgram("query_results.png").c_str()), B_OK);

  if (query->Lock()) query->Quit();
  main->PostMessage(B_QUIT_REQUESTED);
  ASSERT_TRUE(runner.joinWithin(30))
      << "the application's Run had not ended 30 s after it was asked to quit";
  delete app;
}

}  // namespace
