// Scripted choices for menus and alerts, the logs of what was offered, and
// the log of drawn text: the seams behind the test kit's scripted answers
// and draw log (platform/testing). Not part of the programs' interface.
// Thread-safe.
#pragma once

#include <Alert.h>
#include <GraphicsDefs.h>
#include <Point.h>
#include <SupportDefs.h>

#include <condition_variable>
#include <mutex>
#include <string>
#include <vector>

class BLooper;

namespace interface_kit {

// One menu or alert as it was offered: the menu's name or the alert's
// title, the alert's text (empty for menus), the alert's kind (its icon;
// B_EMPTY_ALERT for menus), the labels in order (separators as "-"), and
// the index of the label chosen (-1: none).
struct ChoiceRecord {
  std::string title;
  std::string text;
  alert_type type = B_EMPTY_ALERT;
  std::vector<std::string> labels;
  int32 chosen = -1;
  // The label chosen (also of an item in a submenu); empty for none.
  std::string choice;
  bool scripted = false;
};

// Menus: the next menu shown for a choice takes the first scripted label
// (searched in its submenus too); a null label means no choice.
void PushMenuChoice(const char* label);
bool PopMenuChoice(std::string* label, bool* none);
// Alerts: the next alert's Go() returns the first scripted button index.
void PushAlertAnswer(int32 index);
bool PopAlertAnswer(int32* index);
// Drops the scripts not used yet.
void ClearScripts();

void RecordMenu(const ChoiceRecord& record);
void RecordAlert(const ChoiceRecord& record);
// The records since the last take, oldest first; taking empties the log.
std::vector<ChoiceRecord> TakeMenuLog();
std::vector<ChoiceRecord> TakeAlertLog();

// Text drawn by views while the log is on: the window's title, the view's
// name, the text, the pen where it starts (view coordinates, baseline),
// the high colour and the font's size.
struct DrawRecord {
  std::string window;
  std::string view;
  std::string text;
  BPoint where;
  rgb_color color;
  float size;
};
void EnableDrawLog(bool on);
bool DrawLogEnabled();
void RecordDraw(const DrawRecord& record);
std::vector<DrawRecord> TakeDrawLog();

// A thread that waits for the user's answer inside a message handler (a
// menu shown for a choice, an alert). From the constructor until the
// answer, the waiting looper and its queue do not keep the platform from
// being idle, so tests can go on and answer; the answer counts as activity
// from the moment it is given. A waiting window thread keeps its window
// redrawn. Construct, Wait and destroy on the waiting thread; Answer from
// any thread.
class UserWait {
 public:
  UserWait();
  ~UserWait();
  UserWait(const UserWait&) = delete;
  UserWait& operator=(const UserWait&) = delete;

  // The first answer wins; false for later ones.
  bool Answer(int32 value);
  // Returns the answer once given.
  int32 Wait();

 private:
  std::mutex fMutex;
  std::condition_variable fAnswered;
  bool fDone = false;
  int32 fValue = -1;
  BLooper* fLooper;
};

}  // namespace interface_kit
