// The about window and its help pages.
#include "AboutWindow.h"

#include "GameFonts.h"
#include "StringControl.h"

#include <File.h>
#include <Message.h>
#include <StringView.h>

#include <string>
#include <vector>

// Reads a table of help texts from disk and shows one page at a time in a window with two buttons.
// RequestAboutWindow raises the window its caller's messenger names, or counts the pages and opens
// a new window, which loads the table again for itself. The buttons' messages are caught in
// DispatchMessage, which moves the page index and has DisplayCurrentPage hand the resource's name
// and text to the title and the wrapping text view.
const char* const kHelpFileName = "Pelk Help";

// The help text, read only: centred lines, wrapped at word boundaries to
// the view's width, drawn in the high colour on the view colour (the kit's
// text view keeps its document colours).
class HelpTextView : public BView {
 public:
  HelpTextView(BRect frame, const char* name)
      : BView(frame, name, B_FOLLOW_ALL_SIDES, B_WILL_DRAW) {}

  // The text is copied by length, so the caller's data needs no terminating null and need not
  // outlive the call.
  void SetText(const char* text, size_t length) {
    fText.assign(text, length);
    Invalidate();
  }
  const char* Text() const { return fText.c_str(); }

  void Draw(BRect) override {
    BFont font;
    GetFont(&font);
    font_height height;
    font.GetHeight(&height);
    const float lineHeight = height.ascent + height.descent + height.leading;
    const float width = Bounds().Width();
    float y = height.ascent;
    // Lines are cut afresh on each draw from the current font and width, so no stored layout can
    // go stale. A word wider than the view gets a negative x and loses both ends equally.
    for (const std::string& line : Wrapped(font, width)) {
      DrawString(line.c_str(), BPoint((width - font.StringWidth(line.c_str())) / 2, y));
      y += lineHeight;
    }
  }

 private:
  // The paragraphs cut into lines no wider than width (a longer word
  // stands alone).
  std::vector<std::string> Wrapped(const BFont& font, float width) const {
    std::vector<std::string> lines;
    size_t start = 0;
    // The bound includes the text's size, so an empty text yields one empty line and a text ending
    // in a newline yields a last empty one. The loop ends because start then becomes size + 1.
    while (start <= fText.size()) {
      size_t end = fText.find('\n', start);
      if (end == std::string::npos) end = fText.size();
      std::string line;
      size_t word = start;
      while (word < end) {
        size_t space = fText.find(' ', word);
        // A space found beyond this paragraph belongs to a later one, so the word stops at the
        // paragraph's end.
        if (space == std::string::npos || space > end) space = end;
        const std::string wordText = fText.substr(word, space - word);
        const std::string longer = line.empty() ? wordText : line + " " + wordText;
        // With room for ten equally wide characters, "one two three" grows to "one two", is cut
        // there, and "three" starts the next line. The test for an empty line keeps an overlong
        // first word from pushing a blank line ahead of itself.
        if (!line.empty() && font.StringWidth(longer.c_str()) > width) {
          lines.push_back(line);
          line = wordText;
        } else {
          line = longer;
        }
        word = space + 1;
      }
      lines.push_back(line);
      start = end + 1;
    }
    return lines;
  }

  std::string fText;
};

// The failures found before parsing empty the table themselves, so a reused object does not keep
// earlier pages. Both callers here ignore the status and just work with whatever the table holds.
status_t LoadHelpTable(const char* path, BResources* resources) {
  BFile file(path, B_READ_ONLY);
  status_t status = file.InitCheck();
  if (status != B_OK) {
    resources->SetToSection("", 0);
    return status;
  }
  off_t size = 0;
  // The size is checked before the buffer is allocated, and for a negative value before the
  // unsigned cast. A size out of range leaves status at B_OK, hence the separate B_BAD_VALUE
  // below.
  if ((status = file.GetSize(&size)) != B_OK || size < 0 || (uint64)size > kMaxResourceSection) {
    resources->SetToSection("", 0);
    return status != B_OK ? status : B_BAD_VALUE;
  }
  std::string data((size_t)size, '\0');
  if (file.ReadAt(0, &data[0], (size_t)size) != (ssize_t)size) {
    resources->SetToSection("", 0);
    return B_IO_ERROR;
  }
  return resources->SetToSection(data.data(), data.size());
}

// Counting stops at the first gap: resources 128, 129 and 131 give 2, and a table without 128
// gives 0.
int16 CountHelpPages(const BResources& resources) {
  int16 count = 0;
  while (count < INT16_MAX && resources.HasResource(kHelpTextType, kFirstHelpPage + count)) count++;
  return count;
}

PelkAboutWindow::PelkAboutWindow(BPoint where, int16 page, int16 count, const char* helpPath,
                                 BMessenger app)
    : BWindow(BRect(where.x, where.y, where.x + 500, where.y + 425), "About Mazlo Deluxe",
              B_TITLED_WINDOW, B_NOT_ZOOMABLE | B_NOT_RESIZABLE),
      fPage(page),
      fCount(count),
      fHelp(),
      fApp(app),
      fTitle(nullptr),
      fText(nullptr) {
  LoadHelpTable(helpPath, &fHelp);
  const BRect bounds = Bounds();
  BView* main = new BView(bounds, "About_MainView", B_FOLLOW_ALL_SIDES, B_WILL_DRAW);
  main->SetViewColor(0, 0, 0);
  AddChild(main);

  BFont titleFont(ourBoldFont);
  titleFont.SetSize(32);
  font_height height;
  titleFont.GetHeight(&height);
  fTitle = new BStringView(BRect(16, 0, bounds.right - 16, height.ascent + height.descent + 2),
                           "Title", "Help");
  fTitle->SetFont(&titleFont);
  fTitle->SetAlignment(B_ALIGN_CENTER);
  fTitle->SetViewColor(0, 0, 0);
  fTitle->SetLowColor(0, 0, 0);
  fTitle->SetHighColor(255, 255, 255);
  main->AddChild(fTitle);

  BFont buttonFont(ourBoldFont);
  buttonFont.SetSize(20);
  const rgb_color red = {255, 0, 0, 255};
  const rgb_color white = {255, 255, 255, 255};
  // The 10 by 10 frame is only a placeholder. The control takes its preferred size first, because
  // its final position is worked out from its own height, and for the Next button from its width
  // too.
  StringControl* previous = new StringControl(BRect(0, 0, 10, 10), "Previous", "Previous",
                                              new BMessage('preH'), &red, &white, &buttonFont);
  previous->ResizeToPreferred();
  previous->MoveTo(16, bounds.bottom - 16 - previous->Bounds().Height());
  previous->SetViewColor(0, 0, 0);
  previous->SetLowColor(0, 0, 0);
  main->AddChild(previous);
  StringControl* next = new StringControl(BRect(0, 0, 10, 10), "Next", "Next", new BMessage('nexH'),
                                          &red, &white, &buttonFont);
  next->ResizeToPreferred();
  next->MoveTo(bounds.right - 16 - next->Bounds().Width(),
               bounds.bottom - 16 - next->Bounds().Height());
  next->SetViewColor(0, 0, 0);
  next->SetLowColor(0, 0, 0);
  main->AddChild(next);

  BFont textFont(ourFont);
  textFont.SetSize(12);
  // The text fills what the title and buttons leave free, so both must have their final frames by
  // now.
  BRect textFrame(16, fTitle->Frame().bottom + 8, bounds.right - 16, previous->Frame().top - 8);
  fText = new HelpTextView(textFrame, "HelpText");
  fText->SetFont(&textFont);
  fText->SetViewColor(0, 0, 0);
  fText->SetLowColor(0, 0, 0);
  fText->SetHighColor(255, 255, 255);
  main->AddChild(fText);
  DisplayCurrentPage();
}

// The constructor calls this as well as the message handling, so it takes the window's lock
// itself; the lock nests when the window's thread already holds it. If the page has no resource,
// the title and text stay as they were.
void PelkAboutWindow::DisplayCurrentPage() {
  if (!Lock()) return;
  const char* name = nullptr;
  size_t size = 0;
  if (fHelp.GetResourceInfo(kHelpTextType, kFirstHelpPage + fPage, &name, &size)) {
    const void* data = fHelp.LoadResource(kHelpTextType, kFirstHelpPage + fPage, &size);
    fTitle->SetText(name);
    fText->SetText((const char*)data, size);
  }
  Unlock();
}

void PelkAboutWindow::DispatchMessage(BMessage* message, BHandler* handler) {
  if (message->what == 'nexH' || message->what == 'preH') {
    // With no pages, stepping back from 0 would set the index to -1. With three pages, Next goes
    // from 2 to 0 and Previous from 0 to 2.
    if (fCount <= 0) return;
    if (message->what == 'nexH')
      fPage = (int16)(fPage + 1 >= fCount ? 0 : fPage + 1);
    else
      fPage = (int16)(fPage - 1 < 0 ? fCount - 1 : fPage - 1);
    DisplayCurrentPage();
    return;
  }
  BWindow::DispatchMessage(message, handler);
}

const char* PelkAboutWindow::PageText() const { return fText->Text(); }

bool PelkAboutWindow::QuitRequested() {
  fApp.SendMessage('rmAw');
  return true;
}

void RequestAboutWindow(BMessenger* open, BRect gameFrame, const char* helpPath, BMessenger app) {
  BLooper* looper = nullptr;
  // A successful LockTarget leaves the target's looper locked, so the window cannot go away while
  // it is raised. Each path from here must unlock it once, including the one where the looper is
  // some other kind.
  if (open->LockTarget()) {
    open->Target(&looper);
    if (PelkAboutWindow* about = dynamic_cast<PelkAboutWindow*>(looper)) {
      // The server knows which window is active; the window may not yet.
      about->Activate();
      about->Unlock();
      return;
    }
    if (looper != nullptr) looper->Unlock();
  }
  // This table serves only to count the pages for the constructor and is dropped on return.
  BResources pages;
  LoadHelpTable(helpPath, &pages);
  PelkAboutWindow* about = new PelkAboutWindow(gameFrame.LeftTop() + BPoint(50, 50), 0,
                                               CountHelpPages(pages), helpPath, app);
  *open = BMessenger(about);
  // Showing the window starts its own thread, after which it may close and delete itself at any
  // time. The messenger is therefore set first, and the pointer is not used again.
  about->Show();
}
