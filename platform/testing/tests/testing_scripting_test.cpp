// Scripting a program by signature, judged against the Backgrounds
// stand-in: the specifier path it answers, its errors, a request nobody
// answers or that gets no reply in time, and a drop sent to the messenger
// it hands out.
#include <gtest/gtest.h>

#include <AppDefs.h>
#include <Errors.h>
#include <Messenger.h>
#include <Scripting.h>

#include <FakeBackgrounds.h>
#include <TestKit.h>

namespace {

const char kBackgrounds[] = "application/x-vnd.Be-BACK";

BMessage ViewRequest() {
  BMessage request(B_GET_PROPERTY);
  scripting::AddSpecifier(&request, "Messenger");
  scripting::AddSpecifier(&request, "View", 0);
  scripting::AddSpecifier(&request, "View", 0);
  scripting::AddSpecifier(&request, "Window", 0);
  return request;
}

}  // namespace

TEST(Scripting, TheStandInAnswersItsViewAndKeepsWhatIsDroppedThere) {
  test_kit::FakeBackgrounds backgrounds;
  BMessage reply;
  ASSERT_EQ(scripting::SendAndWait(kBackgrounds, ViewRequest(), &reply, 2000000, 30000000), B_OK);
  int32 error = -1;
  EXPECT_EQ(reply.FindInt32("error", &error), B_OK);
  EXPECT_EQ(error, 0);
  BMessenger view;
  ASSERT_EQ(scripting::FindMessenger(reply, "result", &view), B_OK);
  BMessage drop(B_SIMPLE_DATA);
  drop.AddString("what", "wallpaper");
  ASSERT_EQ(view.SendMessage(&drop), B_OK);
  ASSERT_TRUE(test_kit::WaitUntilIdle());
  const auto drops = backgrounds.Drops();
  ASSERT_EQ(drops.size(), 1u);
  EXPECT_EQ(drops[0].what, uint32(B_SIMPLE_DATA));
  EXPECT_EQ(backgrounds.Requests().size(), 1u);
}

TEST(Scripting, FailuresComeBackAsStatusOrReplyError) {
  struct Case {
    const char* what;
    bool running, quiet, wrongPath;
    int32 error;
    status_t status;
    int32 replyError;
  } const cases[] = {
      {"not running", false, false, false, 0, B_BAD_PORT_ID, 0},
      {"no reply in time", true, true, false, 0, B_TIMED_OUT, 0},
      {"answers an error", true, false, false, B_ERROR, B_OK, B_ERROR},
      {"another property", true, false, true, 0, B_OK, B_BAD_SCRIPT_SYNTAX},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::unique_ptr<test_kit::FakeBackgrounds> backgrounds;
    if (c.running) {
      backgrounds = std::make_unique<test_kit::FakeBackgrounds>();
      backgrounds->StayQuiet(c.quiet);
      backgrounds->AnswerWithError(c.error);
    }
    BMessage request = c.wrongPath ? BMessage(B_GET_PROPERTY) : ViewRequest();
    if (c.wrongPath) scripting::AddSpecifier(&request, "Frame");
    BMessage reply;
    // Only the quiet stand-in is waited for briefly: it never answers, so a
    // short wait times out however busy the machine is. A reply that must
    // come gets as long as a loaded machine may need; it returns as soon as
    // the reply is in.
    const bigtime_t replyTimeout = c.quiet ? 20000 : 30000000;
    ASSERT_EQ(scripting::SendAndWait(kBackgrounds, request, &reply, 2000000, replyTimeout),
              c.status);
    if (c.status != B_OK) continue;
    int32 error = 0;
    EXPECT_EQ(reply.FindInt32("error", &error), B_OK);
    EXPECT_EQ(error, c.replyError);
    BMessenger view;
    EXPECT_NE(scripting::FindMessenger(reply, "result", &view), B_OK);
  }
}
