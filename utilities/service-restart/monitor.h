// The windowed restart tool's secondary windows: the service monitor
// ("System Services"), which shows whether each service runs and looks
// again at the next pulse after a program started or quit, and the about
// window, whose credits page turns every 5 s. Also the running-time text of
// the system-information window.
#pragma once

#include <View.h>
#include <Window.h>

#include <cstdio>
#include <string>
#include <vector>

namespace sorvix {

// "N minutes", "1 hour and 1 minute", "2 hours and 5 minutes" for the time
// since boot in microseconds.
std::string RunningTimeText(bigtime_t sinceBoot);

// What the system-information window shows of the machine.
struct MachineSummary {
  int32 platformType;  // 0, 1, 2 known; others are non-standard
  int32 cpuCount;
  int64 cpuClockHz;
  int64 maxPages;  // of 4 KiB
  int64 usedPages;
};
// The machine this runs on: Intel architecture, processors and memory of
// get_system_info, the clock of /proc/cpuinfo (0 when unknown).
MachineSummary ReadMachineSummary();
// The clock of the first "cpu MHz" line of a text laid out as
// /proc/cpuinfo, read from its current place; 0 when there is none or it
// is no positive number of MHz below a million.
int64 CpuClockHz(FILE* cpuinfo);
// Tests replace the reader; null restores the machine's.
void SetMachineSummaryReader(MachineSummary (*reader)());
// The five lines of the general-information view.
std::vector<std::string> GeneralInfoLines(const MachineSummary& machine, int32 runningApps);

class RunningTimeView : public BView {
 public:
  explicit RunningTimeView(BRect frame);
  void AttachedToWindow() override;
  void Draw(BRect updateRect) override;
  void Pulse() override;

 private:
  int32 fMinutes = -1;
};

// A view that looks again at its next pulse once told a program started or
// quit.
class WatchedView : public BView {
 public:
  using BView::BView;
  void SetRefresh() { fRefresh = true; }
  bool Refresh() const { return fRefresh; }

 protected:
  bool fRefresh = false;
};

// A window that watches the process table while it is open, tells its
// watched view of every start and quit, pulses every second and closes on
// its Close button.
class WatchingWindow : public BWindow {
 public:
  WatchingWindow(BRect frame, const char* title);
  void MessageReceived(BMessage* message) override;
  bool QuitRequested() override;
  void StartWatching();
  void StopWatching();

 protected:
  // Adds the Close button to root, then starts watching for view (a child
  // the window owns) and shows the window.
  void Open(BView* root, BRect closeFrame, WatchedView* view);

 private:
  WatchedView* fWatched = nullptr;
};

class GeneralInfoView : public WatchedView {
 public:
  explicit GeneralInfoView(BRect frame);
  void AttachedToWindow() override;
  void Draw(BRect updateRect) override;
  void Pulse() override;

 private:
  int64 fUsedKb = -1;
};

class SysInfoWindow : public WatchingWindow {
 public:
  explicit SysInfoWindow(BRect frame);
};

class ServicesView : public WatchedView {
 public:
  explicit ServicesView(BRect frame);
  void AttachedToWindow() override;
  void Draw(BRect updateRect) override;
  void Pulse() override;
};

class ServicesWindow : public WatchingWindow {
 public:
  explicit ServicesWindow(BRect frame);
};

class AboutView : public BView {
 public:
  explicit AboutView(BRect frame);
  void AttachedToWindow() override;
  void Draw(BRect updateRect) override;
  void Pulse() override;
  int32 Page() const { return fPage; }

 private:
  int32 fPage = 0;
};

class AboutWindow : public BWindow {
 public:
  explicit AboutWindow(BRect frame);
  void MessageReceived(BMessage* message) override;
  bool QuitRequested() override;
};

}  // namespace sorvix
