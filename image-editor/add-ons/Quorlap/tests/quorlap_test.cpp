// The coloured text converter loaded as the host loads it: pages of black
// and white images handed to the text editor (a recorded launch), a new
// file for each run, a name taken over by a link left alone, and no page
// for an image it cannot read.
#include <gtest/gtest.h>
#include <tempdir.h>
#include <write_limit.h>

#include <sys/stat.h>
#include <dirent.h>
#include <limits.h>
#include <unistd.h>

#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <Bitmap.h>
#include <ClockSource.h>
#include <PathMap.h>

#include <KorvaneHostKit.h>
#include <TestKit.h>

namespace {

std::unique_ptr<BBitmap> Flat(int w, int h, uint32 pixel) {
  auto bitmap = std::make_unique<BBitmap>(BRect(0, 0, w - 1, h - 1), B_RGB32);
  for (int y = 0; y < h; y++)
    for (int x = 0; x < w; x++)
      reinterpret_cast<uint32*>(static_cast<uint8*>(bitmap->Bits()) +
                                size_t(y) * bitmap->BytesPerRow())[x] = pixel;
  return bitmap;
}

// The text editor the desktop names, for the life of the object.
class ScopedTextEditor {
 public:
  explicit ScopedTextEditor(const char* program) {
    const char* old = getenv("SUITE_TEXT_EDITOR");
    fHad = old != nullptr;
    if (fHad) fOld = old;
    setenv("SUITE_TEXT_EDITOR", program, 1);
  }
  ~ScopedTextEditor() {
    if (fHad)
      setenv("SUITE_TEXT_EDITOR", fOld.c_str(), 1);
    else
      unsetenv("SUITE_TEXT_EDITOR");
  }

 private:
  bool fHad;
  std::string fOld;
};

// A sandboxed temporary folder and recorded launches around one converter
// run at a time.
class QuorlapRun : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(korvane_host::LoadAddOn(QUORLAP_PATH, &addOn, &error), B_OK) << error;
    EXPECT_EQ(addOn.converterType, 1);
  }
  // Runs the converter on the bitmap as the host does; the launches made.
  std::vector<std::vector<std::string>> Convert(BBitmap* bitmap) {
    KorvaneConverter* converter = addOn.instantiateConverter(&settings, &common, nullptr, bitmap);
    converter->Run();
    converter->PostMessage(B_QUIT_REQUESTED);
    KorvaneDocument* document = nullptr;
    EXPECT_TRUE(korvane_host::WaitForConverter(converter, 10000000, &document));
    EXPECT_EQ(document, nullptr);
    return recording.TakeLaunches();
  }
  std::string Temp() { return platform::native_folders().temp; }

  testsupport::TempDir root;
  platform::ScopedStorageSandbox sandbox{root.path()};
  test_kit::ScopedRecording recording;
  ScopedTextEditor editor{"text-editor"};
  korvane_host::AddOn addOn;
  std::string error;
  BMessage settings;
  korvane_host::HostCommon common;
};

// The names in a folder that start with `prefix`.
std::vector<std::string> NamesStarting(const std::string& folder, const std::string& prefix) {
  std::vector<std::string> names;
  if (DIR* dir = opendir(folder.c_str())) {
    while (dirent* entry = readdir(dir))
      if (std::string(entry->d_name).rfind(prefix, 0) == 0) names.push_back(entry->d_name);
    closedir(dir);
  }
  return names;
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

}  // namespace

TEST_F(QuorlapRun, WritesAPageOfColouredTextAndOpensItInTheTextEditor) {
  struct Case {
    const char* what;
    uint32 pixel;
    const char* color;
    const char* characters;  // every character of the page is one of these
  } const cases[] = {
      {"black", 0xff000000, "000000", "."},
      {"white", 0xffffffff, "FFFFFF", "=@"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto image = Flat(250, 140, c.pixel);
    const auto launches = Convert(image.get());
    ASSERT_EQ(launches.size(), 1u);
    ASSERT_EQ(launches[0].size(), 2u);
    EXPECT_EQ(launches[0][0], "text-editor");
    const std::string& path = launches[0][1];
    EXPECT_EQ(path.rfind(Temp() + "/quorlap-", 0), 0u) << path;
    const std::vector<std::string> lines = Lines(testsupport::readFile(path));
    ASSERT_EQ(lines.size(), 2u + 70u + 2u);
    EXPECT_EQ(lines[0], "<html><body bgcolor=\"#000000\">");
    EXPECT_EQ(lines[1], "<pre><font size=\"-2\">");
    const std::string open = std::string("<font color=\"#") + c.color + "\">";
    bool sawHigh = false;
    for (size_t row = 2; row < 72; row++) {
      const std::string& line = lines[row];
      ASSERT_EQ(line.size(), open.size() + 125 + 7) << line;
      EXPECT_EQ(line.substr(0, open.size()), open);
      EXPECT_EQ(line.substr(line.size() - 7), "</font>");
      const std::string text = line.substr(open.size(), 125);
      EXPECT_EQ(text.find_first_not_of(c.characters), std::string::npos) << text;
      sawHigh = sawHigh || text.find('@') != std::string::npos;
    }
    EXPECT_EQ(sawHigh, std::string(c.characters) == "=@");
    EXPECT_EQ(lines[72], "</font></pre>");
    EXPECT_EQ(lines[73], "</body></html>");
  }
}

TEST_F(QuorlapRun, EachRunWritesANewFileAndNeverOneThatIsThere) {
  platform::ScopedVirtualClock clock(5000000);
  // A link under the name the clock gives first, planted by someone else.
  const std::string victim = root.file("victim");
  ASSERT_TRUE(testsupport::writeFile(victim, "keep"));
  ASSERT_EQ(symlink(victim.c_str(), (Temp() + "/quorlap-5000000.html").c_str()), 0);
  auto image = Flat(40, 30, 0xff808080);
  const auto first = Convert(image.get());
  const auto second = Convert(image.get());
  ASSERT_EQ(first.size(), 1u);
  ASSERT_EQ(second.size(), 1u);
  EXPECT_EQ(first[0][1], Temp() + "/quorlap-5000001.html");
  EXPECT_EQ(second[0][1], Temp() + "/quorlap-5000002.html");
  EXPECT_EQ(testsupport::readFile(victim), "keep");
  // Each page is closed once written.
  for (const std::string& fd : NamesStarting("/proc/self/fd", "")) {
    char target[PATH_MAX] = "";
    const ssize_t length = readlink(("/proc/self/fd/" + fd).c_str(), target, sizeof(target) - 1);
    if (length > 0) {
      EXPECT_EQ(std::string(target, size_t(length)).find("/quorlap-"), std::string::npos) << fd;
    }
  }
}

TEST_F(QuorlapRun, APageThatDoesNotFitIsRemovedAndReportedNotOpened) {
  auto image = Flat(250, 140, 0xffffffff);
  std::vector<std::vector<std::string>> launches;
  test_kit::AnswerAlert(0);
  {
    WriteLimit full(4096);
    launches = Convert(image.get());
  }
  EXPECT_TRUE(launches.empty());
  EXPECT_EQ(NamesStarting(Temp(), "quorlap-"), std::vector<std::string>{});
  const std::vector<test_kit::Offered> alerts = test_kit::TakeAlertLog();
  ASSERT_EQ(alerts.size(), 1u);
  EXPECT_EQ(alerts[0].text, "Failed to create");
}

TEST_F(QuorlapRun, WithoutAThirtyTwoBitImageWritesNothing) {
  auto cmap = std::make_unique<BBitmap>(BRect(0, 0, 9, 9), B_CMAP8);
  EXPECT_TRUE(Convert(nullptr).empty());
  EXPECT_TRUE(Convert(cmap.get()).empty());
}
