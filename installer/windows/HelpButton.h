// The "?" button beside a text of the install window and the help window
// it opens ("Package Help", "Groups Help"). One help window at most per
// button: pressing again brings it to the front, a new text updates it,
// hiding or deleting the button closes it. The button shows the two
// pictures recorded by InitPicture: grey with the "question" icon of the
// program's resources, inverted while pressed.
#pragma once

#include <PictureButton.h>
#include <Messenger.h>
#include <TextView.h>
#include <View.h>
#include <Window.h>

class HelpButton : public BPictureButton {
 public:
  // The texts are the caller's and must outlive the button.
  HelpButton(BRect frame, uint32 resizingMode, const char* title, const char* helpText);
  ~HelpButton() override;

  // Records the two pictures once, drawing through the view (attached to
  // a window); Free() deletes them. Buttons made before have no pictures.
  static void InitPicture(BView* view);
  static void Free();

  void SetHelpText(const char* text);
  const char* HelpText() const { return fHelpText; }

  void AttachedToWindow() override;
  void MessageReceived(BMessage* message) override;
  void Show() override;
  void Hide() override;

 private:
  void _CloseHelp();

  const char* fHelpText;
  const char* fTitle;
  BMessenger fHelpWindow;

  static BPicture* sOff;
  static BPicture* sOn;
  static bool sPicturesReady;
};

// Where a help window of that size opened at `where` goes so that it
// stays 4 pixels inside the screen.
BPoint HelpWindowSpot(BRect screen, BPoint where, float width, float height);

class HelpWindow : public BWindow {
 public:
  HelpWindow(const char* title, BPoint where, const char* helpText);
  void MessageReceived(BMessage* message) override;
};

class HelpView : public BView {
 public:
  HelpView(BRect frame, const char* helpText);
  void AttachedToWindow() override;
  void Draw(BRect update) override;

 private:
  const char* fHelpText;
};

class HelpTextView : public BTextView {
 public:
  HelpTextView(BRect frame, BRect textRect, const char* text);
  void AttachedToWindow() override;
  void FrameResized(float width, float height) override;

 private:
  const char* fText;
};
