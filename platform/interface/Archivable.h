// BArchivable: objects that store themselves in a message and are rebuilt
// from it, the "class" check that guards rebuilding, and the fields every
// view's archive starts with.
#pragma once

#include <Message.h>
#include <Rect.h>
#include <SupportDefs.h>

#include <string>

class BView;

class BArchivable {
 public:
  virtual ~BArchivable() = default;
  // Adds this object's fields to `into`; each class adds its own after its
  // base's and its name to "class". B_OK or the first failing step's error
  // (the fields added before it stay).
  virtual status_t Archive(BMessage* into, bool deep = true) const = 0;
};

// True when `from` is an archive of `className`: one of its "class"
// strings names it. False for a null message.
bool validate_instantiation(const BMessage* from, const char* className);

// A view's base archive: "class" "BView", "_name", "_frame", "_resize_mode"
// and "_flags". The kit's views rebuild their children themselves, so
// `deep` adds nothing here. B_OK or the first failing Add's error.
status_t archive_view(const BView* view, BMessage* into, bool deep);

// The base fields read back; an absent or mistyped field leaves its default
// (an empty name, frame 0,0,0,0, B_FOLLOW_NONE, no flags).
struct ArchivedView {
  std::string name;
  BRect frame{0, 0, 0, 0};
  uint32 resizingMode = 0;
  uint32 flags = 0;
};
ArchivedView read_view_archive(const BMessage* from);
