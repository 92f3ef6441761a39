// The viewer of the activity log, "Vantreel Log": every event the log store
// holds whose category bit is set in the settings value "logging/flags",
// one row each with its time, its text and up to two further strings.
// Events of a kind without a text are never listed. A log that cannot be
// read shows the entries before the bad one (the store stops there).
//
// Ownership: the window is a looper (ended by Quit); the list owns its
// rows and a row owns its record.
#pragma once

#include <ListItem.h>
#include <ListView.h>
#include <View.h>
#include <Window.h>

class BMessage;

class LogWindow : public BWindow {
 public:
  // The frame is not used: the window is always 420 x 280 at the origin.
  explicit LogWindow(BRect frame);
  bool QuitRequested() override;
};

class LogView : public BView {
 public:
  explicit LogView(BRect frame);
  void AttachedToWindow() override;
};

class LogListView : public BListView {
 public:
  explicit LogListView(BRect frame);
  ~LogListView() override;
  // Reads the log and the settings, lists the events to show and selects
  // the last one.
  void AttachedToWindow() override;
};

class LogEntry : public BListItem {
 public:
  LogEntry();
  ~LogEntry() override;

  // Takes the record (the event kind is its code); null clears it.
  void SetEntry(BMessage* record);
  const BMessage* Entry() const { return fEntry; }

  void DrawItem(BView* owner, BRect frame, bool complete = false) override;

 private:
  BMessage* fEntry;
};

// The event's text with `name` for its "%s" (a missing name reads as
// empty), in a new 512-byte buffer the caller frees with delete[]; null for
// a kind without a text.
char* actiontostr(int32 kind, const char* name);
// Whether events of the kind are listed under the logging flags.
bool DisplayOrNot(int32 kind, int32 flags);
