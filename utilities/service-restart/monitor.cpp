// The service monitor and about windows, and the running-time text.
#include "monitor.h"

#include "SorvixIcons.h"
#include "services.h"
#include "sorvixwindow.h"

#include <AppDefs.h>
#include <Box.h>
#include <Button.h>
#include <Font.h>
#include <Message.h>
#include <ProcessTable.h>
#include <SystemInfo.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace sorvix {
namespace {

// Draws three desktop windows: machine figures, the run state of the services, and credits.
// SysInfoWindow and ServicesWindow build their views and then call Open, which subscribes them to
// launch and quit messages from the process table; a message raises a flag on the watched view,
// and the view's next Pulse invalidates the part that may have changed. The time and memory values
// are instead compared on each pulse with what Draw last stored. AboutWindow does not subscribe
// and turns its pages by pulse alone.
const rgb_color kGrey = {216, 216, 216, 255};
const char kFeedback[] = "mailto:feedback@example.invalid";

// Credit lines of the about window's three pages, with their start points.
struct AboutLine {
  float x, y;
  const char* text;
};
const AboutLine kPage0[] = {{15, 74, "Sorvix 2.0 restarts the system services"},
                            {45, 98, "Written as a small desktop utility"},
                            {45, 112, "for this platform's desktop."},
                            {15, 136, "Free to use and to pass on."}};
const AboutLine kPage1[] = {{15, 74, "Special thanks to:"},
                            {45, 98, "everyone who tested it,"},
                            {45, 112, "everyone who reported faults,"},
                            {45, 126, "everyone who sent ideas,"},
                            {45, 138, "and you, for using it."}};
const AboutLine kPage2[] = {{15, 74, "Built with the platform's own kits."},
                            {15, 88, "No outside libraries were used."},
                            {15, 112, "The icons are drawn after"},
                            {15, 126, "the platform's own icons."}};
// Each count must match its array's length, since AboutView::Draw loops up to it without any other
// bound.
const struct {
  const AboutLine* lines;
  int count;
} kPages[3] = {{kPage0, 4}, {kPage1, 5}, {kPage2, 4}};

BButton* CloseButton(BRect frame, const char* name, const char* label, uint32 what) {
  BButton* button = new BButton(frame, name, label, new BMessage(what));
  // The size comes from the label, so only the left and top of the callers' frames last.
  button->ResizeToPreferred();
  button->SetViewColor(kGrey);
  return button;
}

}  // namespace

// Divides whole minutes and hours out of microseconds, dropping the remainder, then takes the
// hours back out of the minutes. 3,900,000,000 gives 65 minutes and 1 hour, so the text is "1 hour
// and 5 minutes". The unit follows the number shown: 61 minutes ends in "1 minute", and 0 gives "0
// minutes".
std::string RunningTimeText(bigtime_t sinceBoot) {
  const int64 minutes = sinceBoot / 60000000;
  const int64 hours = sinceBoot / 3600000000LL;
  int64 shown = minutes;
  std::string text;
  if (hours == 1) {
    shown = minutes - 60;
    text = "1 hour and " + std::to_string(shown);
  } else if (hours >= 2) {
    shown = minutes - 60 * hours;
    text = std::to_string(hours) + " hours and " + std::to_string(shown);
  } else {
    text = std::to_string(minutes);
  }
  return text + (shown == 1 ? " minute" : " minutes");
}

MachineSummary ReadMachineSummary() {
  // These values stand when a source can't be read: get_system_info and /proc/cpuinfo are tried
  // separately, and a failure of one leaves the other's figures in place.
  MachineSummary machine = {2, 1, 0, 0, 0};
  system_info info;
  if (get_system_info(&info) == B_OK) {
    machine.cpuCount = info.cpu_count;
    machine.maxPages = info.max_pages;
    machine.usedPages = info.used_pages;
  }
  if (FILE* cpuinfo = fopen("/proc/cpuinfo", "r")) {
    machine.cpuClockHz = CpuClockHz(cpuinfo);
    fclose(cpuinfo);
  }
  return machine;
}

int64 CpuClockHz(FILE* cpuinfo) {
  char line[256];
  double mhz = 0;
  while (fgets(line, sizeof line, cpuinfo) != nullptr) {
    if (strncmp(line, "cpu MHz", 7) == 0) {
      const char* colon = strchr(line, ':');
      if (colon != nullptr) mhz = strtod(colon + 1, nullptr);
      break;
    }
  }
  return mhz > 0 && mhz < 1e6 ? (int64)(mhz * 1000000) : 0;
}

namespace {
// Null means the real reader; a function set here replaces it for both the drawing and the pulse
// check of GeneralInfoView.
std::atomic<MachineSummary (*)()> gSummaryReader{nullptr};

MachineSummary CurrentMachine() {
  MachineSummary (*reader)() = gSummaryReader.load();
  return reader != nullptr ? reader() : ReadMachineSummary();
}
}  // namespace

void SetMachineSummaryReader(MachineSummary (*reader)()) { gSummaryReader = reader; }

std::vector<std::string> GeneralInfoLines(const MachineSummary& machine, int32 runningApps) {
  static const char* const kPlatforms[] = {"BeBox", "PowerPC Architecture", "Intel Architecture"};
  std::vector<std::string> lines;
  lines.push_back(machine.platformType >= 0 && machine.platformType < 3
                      ? kPlatforms[machine.platformType]
                      : "Non-standard paltform");
  std::string cpus = machine.cpuCount == 1
                         ? std::string("Processor running at ")
                         : "Processors: " + std::to_string(machine.cpuCount) + " running at ";
  lines.push_back(cpus + std::to_string(machine.cpuClockHz / 1000000) + " Mhz.");
  // Pages are counted as 4 Kb each: 262144 pages show as 1048576 Kb.
  lines.push_back("Total memory: " + std::to_string(machine.maxPages * 4) + " Kb.");
  lines.push_back("Used memory: " + std::to_string(machine.usedPages * 4) + " Kb.");
  lines.push_back("Running apps: " + std::to_string(runningApps) + ".");
  return lines;
}

RunningTimeView::RunningTimeView(BRect frame)
    : BView(frame, "RunningTimeView", B_FOLLOW_LEFT | B_FOLLOW_TOP, B_WILL_DRAW | B_PULSE_NEEDED) {}

void RunningTimeView::AttachedToWindow() {
  SetFont(be_plain_font);
  SetFontSize(10);
  SetViewColor(kGrey);
}

void RunningTimeView::Draw(BRect) {
  if (!Window()->Lock()) return;
  SetDrawingMode(B_OP_OVER);
  const bigtime_t now = system_time();
  // Remembers the minute on screen; Pulse compares against it, so the text is redrawn when the
  // minute turns and not on each pulse.
  fMinutes = (int32)(now / 60000000);
  DrawBitmap(IconBitmap("clock"), BPoint(0, 0));
  SetHighColor(0, 0, 0, 255);
  DrawString(RunningTimeText(now).c_str(), BPoint(24, 13));
  Window()->Unlock();
}

void RunningTimeView::Pulse() {
  if ((int32)(system_time() / 60000000) != fMinutes) Invalidate(BRect(24, 3, 100, 13));
}

GeneralInfoView::GeneralInfoView(BRect frame)
    : WatchedView(frame, "GeneralInfoView", B_FOLLOW_LEFT | B_FOLLOW_TOP,
                  B_WILL_DRAW | B_PULSE_NEEDED) {}

void GeneralInfoView::AttachedToWindow() {
  SetFont(be_plain_font);
  SetFontSize(10);
  SetViewColor(kGrey);
}

void GeneralInfoView::Draw(BRect) {
  if (!Window()->Lock()) return;
  SetDrawingMode(B_OP_OVER);
  const MachineSummary machine = CurrentMachine();
  fUsedKb = machine.usedPages * 4;
  const std::vector<std::string> lines =
      GeneralInfoLines(machine, platform::process_table()->CountRunning());
  // One baseline for each of the five lines from GeneralInfoLines; a line added there needs one
  // here, or the loop reads past the array.
  const float baselines[] = {13, 34, 55, 68, 89};
  DrawBitmap(IconBitmap("system"), BPoint(0, 0));
  SetHighColor(0, 0, 0, 255);
  for (size_t i = 0; i < lines.size(); i++) DrawString(lines[i].c_str(), BPoint(24, baselines[i]));
  Window()->Unlock();
}

void GeneralInfoView::Pulse() {
  // The rectangle covers the right-hand part of the used-memory line (baseline 68); the one below
  // does the same for the running count (baseline 89).
  if (CurrentMachine().usedPages * 4 != fUsedKb) Invalidate(BRect(100, 58, 200, 68));
  if (fRefresh) {
    Invalidate(BRect(90, 79, 130, 89));
    fRefresh = false;
  }
}

WatchingWindow::WatchingWindow(BRect frame, const char* title)
    : BWindow(frame, title, B_TITLED_WINDOW, B_NOT_RESIZABLE | B_NOT_CLOSABLE | B_NOT_ZOOMABLE) {}

// The last step of both watching constructors, after the view tree is built. fWatched is set
// before StartWatching because a launch or quit message makes MessageReceived use it; Show comes
// last, with everything in place. The pulse rate is in microseconds, so the views check once a
// second.
void WatchingWindow::Open(BView* root, BRect closeFrame, WatchedView* view) {
  root->AddChild(CloseButton(closeFrame, "CloseButton", "Close", 'bcls'));
  fWatched = view;
  SetPulseRate(1000000);
  StartWatching();
  Show();
}

void WatchingWindow::StartWatching() { platform::process_table()->StartWatching(BMessenger(this)); }

void WatchingWindow::StopWatching() { platform::process_table()->StopWatching(BMessenger(this)); }

void WatchingWindow::MessageReceived(BMessage* message) {
  switch (message->what) {
    case B_SOME_APP_LAUNCHED:
    case B_SOME_APP_QUIT:
      fWatched->SetRefresh();
      break;
    case 'bcls':
      // QuitRequested is called here and again by the looper when it handles the posted
      // B_QUIT_REQUESTED, so StopWatching must bear being called twice for one close.
      if (QuitRequested()) PostMessage(B_QUIT_REQUESTED);
      break;
    default:
      BWindow::MessageReceived(message);
  }
}

// Unsubscribes before the window goes, so the process table stops sending to it.
bool WatchingWindow::QuitRequested() {
  StopWatching();
  return true;
}

SysInfoWindow::SysInfoWindow(BRect frame) : WatchingWindow(frame, "System Info") {
  SorvixView* root = new SorvixView(Bounds(), "SorvixSysInfoView");
  AddChild(root);
  BBox* time = new BBox(BRect(10, 13, 229, 72));
  time->SetLabel("Running Time");
  root->AddChild(time);
  time->AddChild(new RunningTimeView(BRect(12, 25, 215, 47)));
  BBox* general = new BBox(BRect(10, 90, 229, 220));
  general->SetLabel("General Info");
  root->AddChild(general);
  GeneralInfoView* info = new GeneralInfoView(BRect(12, 25, 215, 120));
  general->AddChild(info);
  Open(root, BRect(146, 232, 180, 247), info);
}

ServicesView::ServicesView(BRect frame)
    : WatchedView(frame, "ServicesView", B_FOLLOW_ALL_SIDES, B_WILL_DRAW | B_PULSE_NEEDED) {}

void ServicesView::AttachedToWindow() {
  SetFont(be_plain_font);
  SetFontSize(10);
  SetViewColor(kGrey);
}

void ServicesView::Draw(BRect) {
  if (!Window()->Lock()) return;
  SetDrawingMode(B_OP_OVER);
  platform::ProcessTable* table = platform::process_table();
  for (int32 i = 0; i < kServiceCount; i++) {
    // Rows are 21 apart: row 0 has its text at 13 and row 11, the last, at 13 + 231 = 244. The
    // index i must mean the same service in kServices and in ServiceIcon.
    const float baseline = 13 + 21 * i;
    DrawBitmap(ServiceIcon(i), BPoint(0, 21 * i));
    SetHighColor(0, 0, 0, 255);
    DrawString(kServices[i].monitorLabel, BPoint(24, baseline));
    if (table->IsRunning(kServices[i].signature)) {
      SetHighColor(0, 0, 255, 255);
      DrawString("Running", BPoint(189, baseline));
    } else {
      SetHighColor(255, 0, 0, 255);
      DrawString("Not running", BPoint(189, baseline));
    }
  }
  Window()->Unlock();
}

void ServicesView::Pulse() {
  if (!fRefresh) return;
  // Down to the view's bottom: the last row's descenders reach below 244.
  Invalidate(BRect(189, 0, 250, Bounds().bottom));
  fRefresh = false;
}

ServicesWindow::ServicesWindow(BRect frame) : WatchingWindow(frame, "System Services") {
  SorvixView* root = new SorvixView(Bounds(), "SorvixServicesView");
  AddChild(root);
  BBox* box = new BBox(BRect(10, 13, 279, 300));
  box->SetLabel("Status Monitor");
  root->AddChild(box);
  ServicesView* view = new ServicesView(BRect(15, 25, 265, 285));
  box->AddChild(view);
  Open(root, BRect(196, 311, 230, 327), view);
}

AboutView::AboutView(BRect frame)
    : BView(frame, "AboutView", B_FOLLOW_ALL_SIDES, B_WILL_DRAW | B_PULSE_NEEDED) {}

void AboutView::AttachedToWindow() {
  SetFont(be_bold_font);
  SetFontSize(16);
  SetViewColor(kGrey);
}

void AboutView::Draw(BRect) {
  if (!Window()->Lock()) return;
  SetDrawingMode(B_OP_OVER);
  SetHighColor(184, 184, 184, 255);
  FillRect(BRect(0, 0, 250, 49));
  DrawBitmap(IconBitmap("program"), BPoint(15, 10));
  SetHighColor(0, 0, 0, 255);
  // Set again on each draw, because the page text below leaves the view in the plain font at size
  // 10.
  SetFont(be_bold_font);
  SetFontSize(16);
  DrawString("Sorvix 2.0", BPoint(60, 32));
  const struct {
    float y;
    rgb_color color;
  } rules[] = {{49, {128, 128, 128, 255}},
               {50, {255, 255, 255, 255}},
               {153, {128, 128, 128, 255}},
               {154, {255, 255, 255, 255}}};
  for (const auto& rule : rules) {
    SetHighColor(rule.color);
    StrokeLine(BPoint(0, rule.y), BPoint(250, rule.y));
  }
  SetHighColor(0, 0, 0, 255);
  SetFont(be_plain_font);
  SetFontSize(10);
  const int32 page = fPage >= 0 && fPage < 3 ? fPage : 0;
  for (int i = 0; i < kPages[page].count; i++) {
    const AboutLine& line = kPages[page].lines[i];
    DrawString(line.text, BPoint(line.x, line.y));
  }
  Window()->Unlock();
}

// Steps 0, 1, 2 and back to 0, then redraws just the text band: the baselines in the page tables
// run from 74 to 138, inside 64 to 140. A line placed outside the band would not be cleared when
// the page turns.
void AboutView::Pulse() {
  fPage = (fPage + 1) % 3;
  Invalidate(BRect(15, 64, 225, 140));
}

AboutWindow::AboutWindow(BRect frame) : BWindow(frame, "About", B_MODAL_WINDOW, B_NOT_RESIZABLE) {
  AboutView* view = new AboutView(Bounds());
  AddChild(view);
  view->AddChild(CloseButton(BRect(155, 165, 230, 240), "GreatWorkButton", "Great work!", 'bcls'));
  view->AddChild(CloseButton(BRect(20, 165, 230, 240), "CommentsButton", "Send comments", 'bcmm'));
  SetPulseRate(5000000);
}

void AboutWindow::MessageReceived(BMessage* message) {
  switch (message->what) {
    case 'bcls':
      if (QuitRequested()) PostMessage(B_QUIT_REQUESTED);
      break;
    case 'bcmm': {
      const char* args[] = {kFeedback};
      platform::process_table()->Launch(kMailSignature, 1, args);
      break;
    }
    default:
      BWindow::MessageReceived(message);
  }
}

// No watching was started by this window, so nothing has to be undone before closing.
bool AboutWindow::QuitRequested() { return true; }

}  // namespace sorvix
