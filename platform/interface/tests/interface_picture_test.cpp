// Pictures and picture buttons: drawing recorded in a view paints the
// picture and not the window, keeps only what was drawn (transparent
// elsewhere) and lands where it is drawn again; one- and two-state buttons
// show the picture of their state, invoke on a release inside only, flip
// their value (two-state) and take no input when disabled; a picture for
// people.
#include <Message.h>
#include <Picture.h>
#include <PictureButton.h>
#include <View.h>
#include <Window.h>

#include <TestKit.h>
#include <tempdir.h>

#include <gtest/gtest.h>

#include <mutex>
#include <string>
#include <vector>

namespace {

const uint32 kRawSpace = 0x5e;
const rgb_color kPanel = {216, 216, 216, 255};

uint32 rgb(uint32 pixel) { return pixel & 0xffffff; }
const uint32 kBlack = 0x000000, kPanelPixel = 0xd8d8d8, kWhite = 0xffffff;

// A window with a panel that logs "what value" of the messages it gets.
class PictureWindow : public BWindow {
 public:
  PictureWindow() : BWindow(BRect(100, 100, 299, 199), "pictures", B_TITLED_WINDOW, 0) {
    panel = new BView(Bounds(), "panel", B_FOLLOW_ALL_SIDES, B_WILL_DRAW);
    panel->SetViewColor(kPanel);
    AddChild(panel);
  }
  void MessageReceived(BMessage* message) override {
    int32 value = -1;
    message->FindInt32("be:value", &value);
    std::lock_guard<std::mutex> lock(fMutex);
    fLog.push_back(std::to_string(message->what) + " " + std::to_string(value));
  }
  std::vector<std::string> Take() {
    EXPECT_TRUE(test_kit::WaitUntilIdle());
    std::lock_guard<std::mutex> lock(fMutex);
    std::vector<std::string> lines;
    lines.swap(fLog);
    return lines;
  }
  BView* panel;

 private:
  std::mutex fMutex;
  std::vector<std::string> fLog;
};

// Records the glyphs of an operation window's buttons in a 20 x 20 view:
// the square in the low colour, a frame and the glyph's rectangles in the
// high colour.
BPicture Glyph(BView* parent, const std::vector<BRect>& bars, bool square = true) {
  BView* temp = new BView(BRect(0, 0, 19, 19), "temp", B_FOLLOW_NONE, B_WILL_DRAW);
  parent->AddChild(temp);
  temp->SetLowColor(255, 255, 255);
  temp->SetHighColor(0, 0, 0);
  temp->SetPenSize(0.25);
  BPicture picture;
  temp->BeginPicture(&picture);
  if (square) {
    temp->FillRect(temp->Bounds(), B_SOLID_LOW);
    temp->StrokeRect(temp->Bounds());
  }
  for (const BRect& bar : bars) temp->FillRect(bar);
  EXPECT_EQ(temp->EndPicture(), &picture);
  parent->RemoveChild(temp);
  delete temp;
  return picture;
}

void quit(BWindow* window) {
  if (window->Lock()) window->Quit();
}

TEST(Picture, RecordingPaintsThePictureOnlyAndDrawingPutsItWhereAsked) {
  PictureWindow* window = new PictureWindow;
  window->Show();
  ASSERT_TRUE(test_kit::WaitUntilIdle());
  ASSERT_TRUE(window->Lock());
  const BPicture pause = Glyph(window->panel, {BRect(6, 6, 8, 13), BRect(11, 6, 13, 13)});
  const BPicture bar = Glyph(window->panel, {BRect(6, 6, 8, 13)}, false);
  const BPicture empty = Glyph(window->panel, {}, false);
  const BPicture edge = Glyph(window->panel, {BRect(0, 2, 0, 5)}, false);
  EXPECT_EQ(pause.Frame(), BRect(0, 0, 19, 19));
  EXPECT_EQ(bar.Frame(), BRect(6, 6, 8, 13));
  EXPECT_EQ(edge.Frame(), BRect(0, 2, 0, 5)) << "a line in the first column is kept";
  EXPECT_FALSE(empty.Frame().IsValid());
  const BPicture copy(bar);  // a copy stands on its own
  window->Unlock();
  ASSERT_TRUE(test_kit::WaitUntilIdle());
  // Recording left the window as it was.
  EXPECT_EQ(rgb(test_kit::PixelAt(window, 7, 7)), kPanelPixel);
  EXPECT_EQ(rgb(test_kit::PixelAt(window, 0, 0)), kPanelPixel);

  ASSERT_TRUE(window->Lock());
  window->panel->DrawPicture(&pause, BPoint(50, 10));
  window->panel->MovePenTo(100, 10);
  window->panel->DrawPicture(&copy);
  window->panel->DrawPicture(&empty, BPoint(0, 0));
  window->Unlock();
  struct Probe {
    int32 x, y;
    uint32 colour;
  };
  const Probe probes[] = {
      {50, 10, kBlack},        // the frame's corner
      {51, 11, kWhite},        // the square
      {57, 17, kBlack},        // the first bar
      {59, 17, kWhite},        // between the bars
      {62, 23, kBlack},        // the second bar
      {106, 16, kBlack},       // the lone bar, at its own place
      {100, 10, kPanelPixel},  // nothing drawn there: the panel shows through
      {109, 16, kPanelPixel},
  };
  for (const Probe& p : probes)
    EXPECT_EQ(rgb(test_kit::PixelAt(window, p.x, p.y)), p.colour) << p.x << "," << p.y;
  quit(window);
}

TEST(Picture, ButtonsShowTheirStateAndInvokeOnAReleaseInside) {
  PictureWindow* window = new PictureWindow;
  ASSERT_TRUE(window->Lock());
  BPicture pause = Glyph(window->panel, {BRect(6, 6, 8, 13), BRect(11, 6, 13, 13)});
  BPicture play = Glyph(window->panel, {BRect(6, 4, 15, 15)});
  BPicture stop = Glyph(window->panel, {BRect(6, 6, 13, 13)});
  BPictureButton* pauseButton = new BPictureButton(BRect(10, 10, 29, 29), "PauseButton", &pause,
                                                   &play, new BMessage(300), B_TWO_STATE_BUTTON);
  BPictureButton* stopButton = new BPictureButton(BRect(10, 40, 29, 59), "StopButton", &stop, &stop,
                                                  new BMessage(301), B_ONE_STATE_BUTTON);
  window->panel->AddChild(pauseButton);
  window->panel->AddChild(stopButton);
  window->Unlock();
  window->Show();

  // Two states: each click flips the value, then invokes; the picture follows.
  test_kit::Click(window, BPoint(20, 20));
  EXPECT_EQ(window->Take(), (std::vector<std::string>{"300 1"}));
  EXPECT_EQ(rgb(test_kit::PixelAt(window, 10 + 9, 10 + 5)), kBlack);  // play's block
  const std::string png = testsupport::besideProgram("picture-buttons.png");
  EXPECT_EQ(test_kit::SavePng(window, png.c_str()), B_OK);
  test_kit::Click(window, BPoint(20, 20));
  EXPECT_EQ(window->Take(), (std::vector<std::string>{"300 0"}));
  EXPECT_EQ(rgb(test_kit::PixelAt(window, 10 + 9, 10 + 5)), kWhite);  // between pause's bars

  // One state: pressed shows "on", a release outside sends nothing, the
  // value stays 0; Space on the focused button invokes.
  test_kit::MouseDown(window, BPoint(20, 50));
  test_kit::MouseMove(window, BPoint(150, 90));
  test_kit::MouseUp(window, BPoint(150, 90));
  EXPECT_EQ(window->Take(), std::vector<std::string>{});
  test_kit::Click(window, BPoint(20, 50));
  test_kit::TypeKey(window, kRawSpace);
  EXPECT_EQ(window->Take(), (std::vector<std::string>{"301 0", "301 0"}));

  ASSERT_TRUE(window->Lock());
  EXPECT_EQ(pauseButton->ShownPicture(), pauseButton->EnabledOff());
  pauseButton->SetEnabled(false);
  EXPECT_EQ(pauseButton->ShownPicture(), pauseButton->EnabledOff());  // no disabled picture
  pauseButton->SetDisabledOff(&stop);
  EXPECT_EQ(pauseButton->ShownPicture(), pauseButton->DisabledOff());
  window->Unlock();
  test_kit::Click(window, BPoint(20, 20));
  EXPECT_EQ(window->Take(), std::vector<std::string>{});
  quit(window);
}

}  // namespace
