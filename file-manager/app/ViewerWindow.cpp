// The viewer window: type decision, menus, text view and window sizing.
#include "ViewerWindow.h"

#include <Alert.h>
#include <Application.h>
#include <Entry.h>
#include <File.h>
#include <FilePanel.h>
#include <FindDirectory.h>
#include <Menu.h>
#include <MenuBar.h>
#include <MenuItem.h>
#include <Message.h>
#include <Node.h>
#include <NodeInfo.h>
#include <Screen.h>
#include <ScrollView.h>
#include <TextView.h>
#include <Utf8.h>

#include <math.h>
#include <string.h>

#include <string>

#include "TImageView.h"

// Shows one file as an image or as read-only text, the kind being settled once, during
// construction. The constructor builds the open panel and the "File" menu; OpenFile then picks the
// kind, adds the matching menu and attaches the bar before placing the view below it. Afterwards
// MessageReceived turns menu choices into calls on textView or imageView, and whichever of the two
// is null tells the handlers which commands don't apply. Image commands end in RedoSizes, wrap
// commands in FrameResized(-1, -1).
const char* const kTextCutNote =
    "\n\n[The file is larger than 16 MiB: only its first 16 MiB are shown.]\n";

namespace {

const uint32 MSG_VIEWER_OPEN = 'open';
const uint32 MSG_STRETCH = 'tfit';
const uint32 MSG_SCALE = 'scal';
const uint32 MSG_WRAP = 'wrap';
const uint32 MSG_EDGE = 'edge';

// Go() without an invoker waits for the answer and then deletes the alert, so GetType, running
// inside the constructor, holds up the new window until the user clicks.
void ErrorAlert(const char* text) {
  BAlert* alert =
      new BAlert("Error!", text, "Ok", nullptr, nullptr, B_WIDTH_AS_USUAL, B_INFO_ALERT);
  alert->Go();
}

// The BMenuItem given this message owns and deletes it. MessageReceived reads both fields back by
// these names.
BMessage* ScaleMessage(float scale) {
  BMessage* message = new BMessage(MSG_SCALE);
  message->AddFloat("scale", scale);
  message->AddInt32("scale_mode", TImageView::kFixedScale);
  return message;
}

}  // namespace

std::string ViewerWindow::LoadText(const char* path) {
  std::string text;
  BFile file(path, B_READ_ONLY);
  off_t size = 0;
  if (file.InitCheck() != B_OK || file.GetSize(&size) != B_OK || size <= 0) return text;
  // Strictly larger: a file of exactly 16777216 bytes is shown whole and gets no note.
  const bool cut = size > kLargestViewedText;
  text.resize(size_t(cut ? kLargestViewedText : size));
  size_t have = 0;
  // Read may return less than asked, so it repeats until the buffer is full, the file ends or a
  // read fails.
  while (have < text.size()) {
    const ssize_t got = file.Read(&text[have], text.size() - have);
    if (got <= 0) break;
    have += size_t(got);
  }
  // Drops the zero bytes resize put past the last byte read: if 1000 were expected and reading
  // stopped at 600, 600 remain.
  text.resize(have);
  if (cut) {
    // The file goes on past what was read: no character cut short shows.
    text.resize(utf8_prefix_length(text.data(), (size_t)size, have));
    text += kTextCutNote;
  }
  return text;
}

ViewerWindow::ViewerWindow(BRect frame, const char* path)
    : BWindow(frame, "Viewer", B_DOCUMENT_WINDOW, 0) {
  // shownPath only borrows the home folder here to give the panel a start; GetType overwrites it
  // when there is a path.
  find_directory(B_USER_DIRECTORY, &shownPath, false);
  entry_ref home;
  const bool haveHome = get_ref_for_path(shownPath.Path(), &home) == B_OK;
  // Several files may be chosen at once. With no message of its own the panel sends
  // B_REFS_RECEIVED, which reaches RefsReceived through the target set next.
  openPanel = new BFilePanel(B_OPEN_PANEL, nullptr, haveHome ? &home : nullptr, 0, true, nullptr,
                             nullptr, false, true);
  openPanel->SetTarget(BMessenger(nullptr, this));

  // As wide as the window; it follows the window's width from then on.
  menuBar = new BMenuBar(BRect(0, 0, frame.Width(), 0), "MenuBar",
                         B_FOLLOW_LEFT_RIGHT | B_FOLLOW_TOP, B_ITEMS_IN_ROW, true);
  BMenu* fileMenu = new BMenu("File");
  fileMenu->AddItem(new BMenuItem("Open", new BMessage(MSG_VIEWER_OPEN), 'O'));
  fileMenu->AddSeparatorItem();
  fileMenu->AddItem(new BMenuItem("Close", new BMessage(B_QUIT_REQUESTED), 'W'));
  BMenuItem* quit = new BMenuItem("Quit", new BMessage(B_QUIT_REQUESTED), 'Q');
  // Close sends the same code; only the target differs. Without this line Quit would close just
  // this window.
  quit->SetTarget(be_app);
  fileMenu->AddItem(quit);
  menuBar->AddItem(fileMenu);

  wrapToEdge = false;
  OpenFile(frame, path);
}

// The panel is not a child view, so BWindow does not delete it along with the others.
ViewerWindow::~ViewerWindow() { delete openPanel; }

// No pointer is kept: Show() starts the window's own thread, and the window deletes itself when it
// quits.
void OpenViewer(BRect frame, const char* path) { (new ViewerWindow(frame, path))->Show(); }

void ViewerWindow::OpenFile(BRect frame, const char* path) {
  fileType = GetType(path);
  if (fileType == kImage) {
    BMenu* imageMenu = new BMenu("Image");
    stretchItem = new BMenuItem("Stretch to Fit", new BMessage(MSG_STRETCH));
    imageMenu->AddItem(stretchItem);
    scaleMenu = new BMenu("Scale");
    scaleMenu->SetRadioMode(true);
    scaleMenu->AddItem(new BMenuItem("50%", ScaleMessage(0.5f)));
    scaleMenu->AddItem(new BMenuItem("100%", ScaleMessage(1.0f)));
    scaleMenu->AddItem(new BMenuItem("200%", ScaleMessage(2.0f)));
    scaleMenu->AddSeparatorItem();
    BMessage* max = new BMessage(MSG_SCALE);
    max->AddInt32("scale_mode", TImageView::kFitScreen);
    BMenuItem* maxItem = new BMenuItem("Max", max);
    scaleMenu->AddItem(maxItem);
    maxItem->SetMarked(true);
    imageMenu->AddItem(scaleMenu);
    menuBar->AddItem(imageMenu);
  } else {
    // Folds kNoFile, kOtherType and kUnreadable into kText, so the second branch below sees just
    // two kinds.
    fileType = kText;
    BMenu* textMenu = new BMenu("Text");
    wrapItem = new BMenuItem("Wrap Text", new BMessage(MSG_WRAP));
    textMenu->AddItem(wrapItem);
    edgeItem = new BMenuItem("Wrap to Edge", new BMessage(MSG_EDGE));
    // Marked but disabled: the mark is remembered and takes effect once "Wrap Text" is turned on.
    edgeItem->SetMarked(true);
    edgeItem->SetEnabled(false);
    textMenu->AddItem(edgeItem);
    menuBar->AddItem(textMenu);
  }
  // The bar was made with no height and takes its real one when attached, so its frame can be read
  // only after this.
  AddChild(menuBar);
  // Moves the screen frame to window coordinates: (50, 50, 250, 250) becomes (0, 0, 200, 200), and
  // with a bar bottom of 19 the top becomes 20.
  BRect content = frame.OffsetToCopy(0, 0);
  content.top = menuBar->Frame().bottom + 1;
  if (fileType == kText) {
    AddText(content);
  } else {
    AddImage(content);
    // Grows the window to the zoom limits, which RedoSizes has set by the end of AddImage.
    Zoom();
  }
}

// Leaves the title and shownPath alone for a null path. Otherwise only the MIME prefix counts:
// "image/png" gives kImage, "application/pdf" gives kOtherType.
int ViewerWindow::GetType(const char* path) {
  if (path == nullptr) return kNoFile;
  shownPath.SetTo(path, nullptr, true);
  SetTitle(shownPath.Leaf() != nullptr ? shownPath.Leaf() : path);
  BNode node(path);
  if (node.InitCheck() != B_OK) ErrorAlert("Error opening node!");
  BNodeInfo info(&node);
  if (info.InitCheck() != B_OK) {
    ErrorAlert("Error opening node info!");
    return kUnreadable;
  }
  char type[B_MIME_TYPE_LENGTH];
  if (info.GetType(type) != B_OK) {
    ErrorAlert("Error getting file type!");
    return kUnreadable;
  }
  if (strncmp(type, "image/", 6) == 0) return kImage;
  if (strncmp(type, "text/", 5) == 0) return kText;
  return kOtherType;
}

int ViewerWindow::AddText(BRect rect) {
  const BRect frame(rect.left, rect.top, rect.right - 14, rect.bottom - 14);
  textView = new BTextView(frame, "textView", BRect(0, 0, 0, 0), B_FOLLOW_ALL_SIDES,
                           B_WILL_DRAW | B_NAVIGABLE);
  textView->SetStylable(false);
  textView->MakeEditable(false);
  // Reads wrapItem, so the "Text" menu must exist first. It starts unmarked, and the lines
  // measured below are therefore unwrapped ones.
  textView->SetWordWrap(wrapItem->IsMarked());
  const std::string text = LoadText(shownPath.Path());
  textView->SetText(text.data(), (int32)text.size());
  // Finds the widest line, at least 1; MSG_WRAP needs it later to restore the unwrapped text
  // rectangle.
  textWidth = 1.0f;
  const int32 lines = textView->CountLines();
  for (int32 i = 0; i < lines; i++) {
    const float width = textView->LineWidth(i);
    if (width > textWidth) textWidth = width;
  }
  textView->SetTextRect(BRect(0, 0, textWidth, 0));
  AddChild(
      new BScrollView("TextScroll", textView, B_FOLLOW_ALL_SIDES, 0, true, true, B_FANCY_BORDER));
  float width = textWidth + 14;
  float height = textView->TextHeight(0, lines > 0 ? lines - 1 : 0) + 14;
  const BRect screen = BScreen(B_MAIN_SCREEN_ID).Frame();
  // A text wider than the screen gets the screen less a margin: right edge 1023 and rect.left 0
  // give 923.
  if (screen.right < width) width = screen.right - rect.left - 100;
  if (screen.bottom < height) height = screen.bottom - rect.top - 100;
  ResizeTo(width, height);
  return 0;
}

int ViewerWindow::AddImage(BRect rect) {
  const BRect frame(rect.left, rect.top, rect.right - 14, rect.bottom - 14);
  imageView = new TImageView(frame, shownPath.Path(), 0.0f, TImageView::kFixedScale);
  AddChild(new BScrollView("Image Veiwer", imageView, B_FOLLOW_ALL_SIDES, B_WILL_DRAW, true, true,
                           B_FANCY_BORDER));
  // Must follow the creation of imageView, since RedoSizes returns at once while it is null.
  RedoSizes();
  return 0;
}

void ViewerWindow::RedoSizes() {
  if (imageView == nullptr) return;
  const BRect screen = BScreen(this).Frame();
  float mw = 0, mh = 0;
  imageView->GetMaxSize(&mw, &mh);
  // A negative size means no bound from the image, so the screen's extent stands in.
  if (mw < 0) mw = screen.right - screen.left;
  if (mh < 0) mh = screen.bottom - screen.top;
  const float w = mw + 14, h = mh + 14;
  const float screenW = floorf((screen.right - screen.left) + 0.5f);
  const float screenH = floorf((screen.bottom - screen.top) + 0.5f);
  const float bar = menuBar->Frame().bottom;
  const float maxW = w < screenW ? w : screenW;
  const float maxH = (h < screenH ? h : screenH) + bar + 1;
  // The minimum never exceeds the maximum: an image 400 wide gives maxW 414 and minW 46, one 20
  // wide gives 34 for both.
  const float minW = maxW > 46 ? 46 : maxW;
  const float smallest = bar + 14 + 1 + 32;
  const float minH = maxH > smallest ? smallest : maxH;
  SetSizeLimits(minW, maxW, minH, maxH);
  SetZoomLimits(maxW, maxH);
  const BRect bounds = Bounds();
  if (bounds.Width() + 1 > maxW || bounds.Height() + 1 > maxH) ResizeTo(maxW, maxH);
}

void ViewerWindow::FrameResized(float width, float height) {
  if (width != -1 && height != -1) BWindow::FrameResized(width, height);
  if (textView == nullptr || !wrapToEdge) return;
  // The menu handlers pass -1, -1 to re-wrap at the present size without a real resize.
  if (width == -1 && height == -1) {
    width = Bounds().right;
    height = Bounds().bottom;
  }
  const BRect frame = textView->Frame();
  textView->SetTextRect(
      BRect(frame.left, frame.top, frame.left + width - 14 - 3, frame.top + height));
}

void ViewerWindow::ScreenChanged(BRect, color_space) { RedoSizes(); }

void ViewerWindow::RefsReceived(BMessage* message) {
  type_code type = 0;
  int32 count = 0;
  if (message->GetInfo("refs", &type, &count) != B_OK || type != B_REF_TYPE) return;
  for (int32 i = count - 1; i >= 0; i--) {
    entry_ref ref;
    if (message->FindRef("refs", i, &ref) != B_OK) continue;
    // Follows symbolic links, so a link to a file opens and a link to a folder is skipped.
    BEntry entry(&ref, true);
    BPath path;
    if (entry.InitCheck() != B_OK || !entry.IsFile() || entry.GetPath(&path) != B_OK) continue;
    OpenViewer(BRect(50, 50, 250, 250), path.Path());
  }
}

void ViewerWindow::MessageReceived(BMessage* message) {
  switch (message->what) {
    case MSG_VIEWER_OPEN:
      openPanel->Show();
      break;
    case B_REFS_RECEIVED:
      RefsReceived(message);
      break;
    case B_SIMPLE_DATA: {
      type_code type = 0;
      int32 count = 0;
      if (message->GetInfo("refs", &type, &count) == B_OK && type == B_REF_TYPE && count > 0) {
        message->what = B_REFS_RECEIVED;
        be_app->PostMessage(message);
      }
      break;
    }
    case MSG_WRAP: {
      if (textView == nullptr) break;
      const bool wrap = !wrapItem->IsMarked();
      wrapItem->SetMarked(wrap);
      textView->SetWordWrap(wrap);
      // Back to the widest line's width, undoing any narrower rectangle set by wrapping to the
      // edge.
      if (!wrap) textView->SetTextRect(BRect(0, 0, textWidth, 0));
      wrapToEdge = false;
      if (wrap) {
        edgeItem->SetEnabled(true);
        wrapToEdge = edgeItem->IsMarked();
      } else {
        edgeItem->SetEnabled(false);
      }
      FrameResized(-1, -1);
      break;
    }
    // Once unmarked, FrameResized returns early and the text keeps its last wrap width while the
    // window changes size.
    case MSG_EDGE:
      if (textView == nullptr) break;
      wrapToEdge = false;
      if (edgeItem->IsEnabled()) {
        wrapToEdge = !edgeItem->IsMarked();
        edgeItem->SetMarked(wrapToEdge);
      }
      FrameResized(-1, -1);
      break;
    case MSG_STRETCH: {
      if (imageView == nullptr) break;
      const bool stretch = !stretchItem->IsMarked();
      stretchItem->SetMarked(stretch);
      // The fixed scales don't apply while stretching, so their menu is disabled.
      scaleMenu->SetEnabled(!stretch);
      imageView->SetImageScale(0.0f, stretch ? TImageView::kStretch : TImageView::kFixedScale);
      RedoSizes();
      break;
    }
    case MSG_SCALE: {
      if (imageView == nullptr) break;
      float scale = 0.0f;
      // "Max" carries no "scale", so 0 stands for it. Mode 3 is one SetImageScale refuses, so a
      // message without a mode changes no scale.
      int32 mode = 3;
      if (message->FindFloat("scale", &scale) != B_OK) scale = 0.0f;
      if (message->FindInt32("scale_mode", &mode) != B_OK) mode = 3;
      imageView->SetImageScale(scale, mode);
      RedoSizes();
      break;
    }
    default:
      BWindow::MessageReceived(message);
  }
}
