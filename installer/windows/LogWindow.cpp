// The activity log viewer: its window, views and rows.
#include "LogWindow.h"

#include "Log.h"
#include "SettingsManager.h"

#include <Autolock.h>
#include <Font.h>
#include <GraphicsDefs.h>
#include <Message.h>
#include <ScrollView.h>

#include <string.h>

#include <memory>
#include <string>

namespace {

// The texts of the event kinds and the bits of "logging/flags" that show
// them; a kind missing here has neither.
struct EventKind {
  int32 kind;
  const char* text;
  // A mask tested against the logging flags; kinds that share a bit are shown or hidden together.
  int32 category;
};

// Looked up by kind, not by position, so gaps are allowed: 8 has no row and is therefore never
// listed. With flags of 10 (2 + 8), kinds 0, 1, 12 and 6 are shown and the others are hidden.
const EventKind kEventKinds[] = {
    {0, "The Vantreel Transceiver was launched.", 2},
    {1, "The Vantreel Transceiver exited.", 2},
    {2, "The Vantreel Transceiver began searching for updates.", 4},
    {3, "The Vantreel Transceiver finished searching for updates.", 4},
    {4, "Vantreel was launched", 1},
    {5, "Vantreel exited.", 1},
    {6, "Installed package %s.", 8},
    {7, "Uninstalled package %s.", 16},
    {9, "Finished downloading %s.", 64},
    {10, "Resumed downloading %s.", 64},
    {11, "Vantreel found an update for %s.", 128},
    {12, "A message from the Vantreel Transceiver:", 2},
    {13, "Searched for an update for %s", 128},
};

// Returns null for a kind without a row; callers must test for it, since kinds come from stored
// records.
const EventKind* findKind(int32 kind) {
  for (const EventKind& k : kEventKinds)
    if (k.kind == kind) return &k;
  return nullptr;
}

const size_t kTextSize = 512;
// Kinds above this one name a package.
const int32 kLastPlainKind = 5;
const float kRowHeightAtStart = 80;

// Every flag set, as the settings have it by default.
int32 loggingFlags() {
  SettingsManager settings(true);
  BAutolock lock(settings.Lock());
  // All bits of -1 are set, so under it DisplayOrNot accepts each kind in the table.
  int32 flags = -1;
  settings.Settings()->FindInt32("logging/flags", &flags);
  return flags;
}

}  // namespace

char* actiontostr(int32 kind, const char* name) {
  const EventKind* event = findKind(kind);
  if (event == nullptr) return nullptr;
  if (name == nullptr) name = "";
  char* text = new char[kTextSize];
  // The name is spliced in as it is, never read as a format; a long one is
  // cut to the buffer.
  std::string out;
  // Only the first "%s" is replaced. Kind 6 with the name "Foo" gives "Installed package Foo."; a
  // text without the mark ignores the name.
  const char* mark = strstr(event->text, "%s");
  if (mark == nullptr) {
    out = event->text;
  } else {
    out.assign(event->text, (size_t)(mark - event->text));
    out += name;
    out += mark + 2;
  }
  // At most 511 bytes are copied, which leaves the last of the 512 for the terminator.
  const size_t length = out.size() < kTextSize - 1 ? out.size() : kTextSize - 1;
  memcpy(text, out.data(), length);
  text[length] = 0;
  return text;
}

bool DisplayOrNot(int32 kind, int32 flags) {
  const EventKind* event = findKind(kind);
  return event != nullptr && (flags & event->category) != 0;
}

LogWindow::LogWindow(BRect) : BWindow(BRect(0, 0, 420, 280), "Vantreel Log", B_TITLED_WINDOW, 0) {
  AddChild(new LogView(Bounds()));
  SetSizeLimits(320, 480, 106, 8192);
}

bool LogWindow::QuitRequested() { return true; }

LogView::LogView(BRect frame) : BView(frame, "logview", B_FOLLOW_ALL, B_WILL_DRAW) {
  BRect list = Bounds().InsetByCopy(12, 12);
  // Room for the vertical scroll bar, which the scroll view places to the right of the list.
  list.right -= 14;
  AddChild(new BScrollView("scroller", new LogListView(list), B_FOLLOW_ALL, 0, false, true,
                           B_FANCY_BORDER));
}

void LogView::AttachedToWindow() {
  // The list sets its scroll bar from its size.
  if (BView* list = FindView("listview"))
    list->FrameResized(list->Bounds().Width(), list->Bounds().Height());
}

LogListView::LogListView(BRect frame)
    : BListView(frame, "listview", B_SINGLE_SELECTION_LIST, B_FOLLOW_ALL,
                B_WILL_DRAW | B_NAVIGABLE | B_FRAME_EVENTS) {
  // This size is for measuring rows, not for their text: DrawItem draws at 12 and 10 and then puts
  // this font back. A smaller size here would make the rows too low for their lines.
  SetFontSize(34);
}

// BListView does not delete its items, so the rows are freed here, from the end so that the
// remaining indexes stay valid.
LogListView::~LogListView() {
  for (int32 i = CountItems() - 1; i >= 0; i--) delete RemoveItem(i);
}

void LogListView::AttachedToWindow() {
  BListView::AttachedToWindow();
  // Read once before the loop, so that the whole list is filtered by the same flags.
  const int32 flags = loggingFlags();
  Log log;
  while (BMessage* record = log.GetNextEntry()) {
    LogEntry* entry = new LogEntry;
    // The row owns the record from here on, so deleting a row that is filtered out frees its
    // record too.
    entry->SetEntry(record);
    if (DisplayOrNot((int32)record->what, flags))
      AddItem(entry);
    else
      delete entry;
  }
  SetViewColor(230, 230, 230);
  MakeFocus();
  Select(CountItems() - 1);
  ScrollToSelection();
  FrameResized(Bounds().Width(), Bounds().Height());
}

// Only a starting height: BListItem's Update, which this class does not override, sets it again
// from the owner's font.
LogEntry::LogEntry() : fEntry(nullptr) { SetHeight(kRowHeightAtStart); }

LogEntry::~LogEntry() { delete fEntry; }

void LogEntry::SetEntry(BMessage* record) {
  delete fEntry;
  fEntry = record;
}

// Draws nothing for a row without a record or a kind without a text. Otherwise the time stands in
// a grey column 144 wide, the event text starts at 150 to the right of the divider, and further
// strings are indented to 175.
void LogEntry::DrawItem(BView* owner, BRect frame, bool) {
  if (fEntry == nullptr) return;
  const char* stamp = "";
  fEntry->FindString("timestamp", &stamp);
  const char* name = nullptr;
  const int32 kind = (int32)fEntry->what;
  // Kind 12 is looked up here as well, but its text has no "%s", so a name would not show.
  if (kind > kLastPlainKind) fEntry->FindString("pkgname", &name);
  std::unique_ptr<char[]> text(actiontostr(kind, name));
  if (!text) return;
  // The rows are measured with the owner's font: it comes back at the end.
  BFont saved;
  owner->GetFont(&saved);
  owner->SetFont(be_plain_font);

  const rgb_color black = {0, 0, 0, 255}, grey = {200, 200, 200, 255}, red = {255, 0, 0, 255},
                  blue = {66, 66, 255, 255};
  owner->SetHighColor(grey);
  owner->FillRect(BRect(frame.left + 1, frame.top + 1, frame.left + 144, frame.bottom));
  owner->SetHighColor(black);
  owner->StrokeLine(BPoint(frame.left, frame.bottom), BPoint(frame.right, frame.bottom));
  owner->StrokeLine(BPoint(frame.left + 145, frame.top), BPoint(frame.left + 145, frame.bottom),
                    B_MIXED_COLORS);

  owner->SetFontSize(12);
  owner->DrawString(stamp, BPoint(frame.left + 5, frame.top + 16));
  owner->SetFontSize(10);
  owner->SetHighColor(red);
  owner->DrawString(text.get(), BPoint(frame.left + 150, frame.top + 14));
  owner->SetHighColor(blue);
  const char* line = nullptr;
  // Stops at the first missing string; the two baselines are 26 and 36 below the top of the row.
  for (int32 i = 0; i < 2 && fEntry->FindString("strings", i, &line) == B_OK; i++)
    owner->DrawString(line, BPoint(frame.left + 175, frame.top + 26 + 10 * i));
  owner->SetFont(&saved);
}
