// Log records of any content drawn as rows of the log viewer: a record
// that does not unflatten is dropped as the log store drops it, any other
// is drawn whatever its kind and fields hold.
#include "LogWindow.h"

#include <Message.h>
#include <View.h>
#include <Window.h>

#include <stdint.h>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // A window never shown stays locked by the thread that made it.
  static BView* view = [] {
    BWindow* window = new BWindow(BRect(0, 0, 399, 59), "row", B_TITLED_WINDOW, 0);
    BView* row = new BView(window->Bounds(), "row", B_FOLLOW_NONE, B_WILL_DRAW);
    window->AddChild(row);
    return row;
  }();
  BMessage* record = new BMessage;
  if (record->Unflatten(reinterpret_cast<const char*>(data), (ssize_t)size) != B_OK) {
    delete record;
    return 0;
  }
  LogEntry entry;
  entry.SetEntry(record);
  entry.DrawItem(view, view->Bounds(), true);
  return 0;
}
