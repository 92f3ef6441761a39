// Archives: the "class" check and a view's base fields.
#include "Archivable.h"

#include <View.h>

#include <cstring>

// Writes and reads a view's base fields and checks whether a message is an archive of a given
// class. Since "class" may hold several strings, one per level of inheritance, the check walks
// them until one matches or the lookup fails.
bool validate_instantiation(const BMessage* from, const char* className) {
  if (from == nullptr || className == nullptr) return false;
  const char* name = nullptr;
  for (int32 i = 0; from->FindString("class", i, &name) == B_OK; i++)
    if (name != nullptr && strcmp(name, className) == 0) return true;
  return false;
}

status_t archive_view(const BView* view, BMessage* into, bool /*deep*/) {
  status_t status = into->AddString("class", "BView");
  if (status == B_OK)
    status = into->AddString("_name", view->Name() != nullptr ? view->Name() : "");
  if (status == B_OK) status = into->AddRect("_frame", view->Frame());
  if (status == B_OK) status = into->AddInt32("_resize_mode", (int32)view->ResizingMode());
  if (status == B_OK) status = into->AddInt32("_flags", (int32)view->Flags());
  return status;
}

ArchivedView read_view_archive(const BMessage* from) {
  ArchivedView view;
  const char* name = nullptr;
  if (from->FindString("_name", &name) == B_OK && name != nullptr) view.name = name;
  BRect frame;
  // An invalid frame (right less than left, say) is treated like an absent one and leaves the
  // default.
  if (from->FindRect("_frame", &frame) == B_OK && frame.IsValid()) view.frame = frame;
  int32 value;
  // Stored as int32 and cast back, so the bits of the unsigned mode survive the round trip.
  if (from->FindInt32("_resize_mode", &value) == B_OK) view.resizingMode = (uint32)value;
  if (from->FindInt32("_flags", &value) == B_OK) view.flags = (uint32)value;
  return view;
}
