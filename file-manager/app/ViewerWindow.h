// The viewer: one file in a window of its own, an image (MIME type
// "image/...") drawn by a TImageView at a chosen scale, or any other file
// as read-only text. The "File" menu opens further files (each in a new
// viewer), closes the window or quits the application; an "Image" menu
// stretches or scales, a "Text" menu wraps. Entries dropped on the window
// are re-posted to the application as B_REFS_RECEIVED.
//
// The opener creates the window and shows it; the window deletes its open
// panel and its views when it closes. Text is read up to kLargestViewedText
// bytes; a larger file shows that much and a closing note. Unreadable
// types are reported in an alert ("Error!") and the file opens as text; a
// file that cannot be read leaves the text empty. Diagnostics go to
// standard output and standard error.
#pragma once

#include <Path.h>
#include <Window.h>

#include <string>

class BFilePanel;
class BMenu;
class BMenuBar;
class BMenuItem;
class BTextView;
class TImageView;

// 16 MiB of text at most.
const off_t kLargestViewedText = off_t(16) << 20;
// What follows the shown part of a larger text file.
extern const char* const kTextCutNote;

class ViewerWindow : public BWindow {
 public:
  enum { kNoFile = 0, kText = 1, kImage = 2, kOtherType = 3, kUnreadable = -1 };

  // Builds the window on `path`; the caller shows it.
  ViewerWindow(BRect frame, const char* path);
  ~ViewerWindow() override;

  void MessageReceived(BMessage* message) override;
  void FrameResized(float width, float height) override;
  void ScreenChanged(BRect frame, color_space mode) override;
  // Opens a viewer for every regular file among the message's "refs".
  virtual void RefsReceived(BMessage* message);

  // The steps of opening, each called once by the constructor.
  void OpenFile(BRect frame, const char* path);
  int GetType(const char* path);
  int AddImage(BRect rect);
  int AddText(BRect rect);
  // Size and zoom limits and size of an image window; nothing for text.
  void RedoSizes();
  // What a text window shows of the file: up to kLargestViewedText bytes,
  // cut back to a whole UTF-8 character, then kTextCutNote when the file
  // is longer; empty when it cannot be read.
  static std::string LoadText(const char* path);

  // The window's parts (null where the file's kind has none).
  int32 fileType = kNoFile;
  BPath shownPath;
  BMenuBar* menuBar = nullptr;
  BFilePanel* openPanel = nullptr;
  BTextView* textView = nullptr;
  bool wrapToEdge = false;
  float textWidth = 1.0f;
  TImageView* imageView = nullptr;
  BMenuItem* stretchItem = nullptr;
  BMenu* scaleMenu = nullptr;
  BMenuItem* wrapItem = nullptr;
  BMenuItem* edgeItem = nullptr;
};

// A new viewer on `path`, shown: the one call an opener makes (the pane
// list's view command passes the frame (50, 50, 300, 500)).
void OpenViewer(BRect frame, const char* path);
