// The query window: its three tabs, the predicate built from the
// criteria, the walk over the volumes and the content scan.
#include "QueryWindow.h"

#include <Button.h>
#include <CheckBox.h>
#include <Directory.h>
#include <Entry.h>
#include <File.h>
#include <Font.h>
#include <Invoker.h>
#include <MenuField.h>
#include <MenuItem.h>
#include <Message.h>
#include <Path.h>
#include <PopUpMenu.h>
#include <Query.h>
#include <StringView.h>
#include <TabView.h>
#include <TextControl.h>
#include <Volume.h>

#include <stdint.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <time.h>

#include <algorithm>
#include <vector>

#include "Helpers.h"
#include "ListedText.h"
#include "Messages.h"

namespace {

// Turns the criteria entered in the window into one BQuery predicate, runs it on the chosen
// volumes and sends the files found to the opener. Pop-up choices arrive as messages and are kept
// as their codes in the window's members, while text fields and the criteria check boxes are read
// only when a search starts. GetResults drives a search: BuildPredicate first, then SearchVolume
// for each volume, with FileHoldsText narrowing the hits when a text is asked for. The hits gather
// in resultsMessage, which all volumes share, so it is sent once at the end and then emptied for
// the next search.
const uint32 MSG_START_QUERY = 2057;
const uint32 MSG_QUERY_HELP = 2059;
const uint32 MSG_AGE_HOURS = 2060;
const uint32 MSG_AGE_DAYS = 2061;
const uint32 MSG_AGE_WEEKS = 2062;
const uint32 MSG_AGE_YEARS = 2063;
const uint32 MSG_SIZE_EQUAL = 2070;
const uint32 MSG_SIZE_GREATER = 2071;
const uint32 MSG_SIZE_LESS = 2072;
const uint32 MSG_UNIT_BYTES = 2080;
const uint32 MSG_UNIT_KILOBYTES = 2081;
const uint32 MSG_UNIT_MEGABYTES = 2082;
const uint32 MSG_NAME_CONTAINS = 2090;
const uint32 MSG_NAME_IS_NOT = 2091;
const uint32 MSG_NAME_IS = 2092;
const uint32 MSG_NAME_STARTS_WITH = 2093;
const uint32 MSG_NAME_ENDS_WITH = 2094;
const uint32 MSG_DATE_CHECK = 2095;
const uint32 MSG_QUERY_VOLUME = 3000;

// Smallest read of the content scan. FileHoldsText takes a larger chunk when the text is longer
// than half of this.
const size_t kChunk = 10240;
const rgb_color kGrey = {216, 216, 216, 255};

// A radio pop-up whose label follows the marked item, items in a column.
BPopUpMenu* RadioMenu(const char* name, const std::vector<std::pair<const char*, uint32>>& items,
                      uint32 marked) {
  BPopUpMenu* menu = new BPopUpMenu(name, true, true);
  for (const auto& item : items) {
    BMenuItem* entry = new BMenuItem(item.first, new BMessage(item.second));
    menu->AddItem(entry);
    // Marking an item here sends no message. The window therefore starts with its own copy of each
    // marked code, and the two must agree: a new default here needs the same change in the
    // initialisers of QueryWindow.
    if (item.second == marked) entry->SetMarked(true);
  }
  return menu;
}

// The null message means that typing in a field tells the window nothing; its text is fetched when
// the search is built.
BTextControl* Field(BRect frame, const char* name, const char* text = "") {
  return new BTextControl(frame, name, nullptr, text, nullptr, B_FOLLOW_LEFT | B_FOLLOW_TOP,
                          B_WILL_DRAW | B_NAVIGABLE);
}

// With a null message a click only changes the box's value, which the search reads later.
// ResizeToPreferred replaces the size given in the frame, so just its left top corner is sure to
// hold.
BCheckBox* Check(BRect frame, const char* name, const char* label, BMessage* message,
                 bool enabled) {
  BCheckBox* box = new BCheckBox(frame, name, label, message, B_FOLLOW_LEFT | B_FOLLOW_TOP,
                                 B_WILL_DRAW | B_NAVIGABLE);
  box->SetEnabled(enabled);
  box->ResizeToPreferred();
  return box;
}

// A number field's value as strtol reads it: 0 for an empty or
// non-numeric text.
long long Number(BTextControl* field) { return strtoll(field->Text(), nullptr, 10); }

// A date field's number for struct tm, held well inside int so that the
// year's offset cannot overflow (mktime refuses what is out of its range).
int DateNumber(BTextControl* field) {
  long long n = Number(field);
  // The limit leaves ample room for the callers' arithmetic: a year of -100000000 less 1900 is
  // -100001900, still far inside a 32-bit int.
  const long long kLimit = 100000000;
  return (int)(n < -kLimit ? -kLimit : n > kLimit ? kLimit : n);
}

// n × unit, held at the limits of 64 bits instead of wrapping.
int64 Product(long long n, int64 unit) {
  // The test divides instead of multiplying, because a signed overflow would already be undefined
  // behaviour. The unit must be positive; the callers pass values from 1 to 604800.
  if (n > 0 && n > INT64_MAX / unit) return INT64_MAX;
  if (n < 0 && n < INT64_MIN / unit) return INT64_MIN;
  return (int64)n * unit;
}

// n years of 365.25 days in seconds, truncated and held at the limits.
int64 Years(long long n) {
  // One year is 365.25 × 86400 = 31557600 seconds. The bounds lie a little inside the 64-bit range
  // of about 9.22e18, because converting a double beyond that range to an integer is undefined.
  double seconds = (double)n * 31557600.0;
  if (seconds >= 9.2e18) return INT64_MAX;
  if (seconds <= -9.2e18) return INT64_MIN;
  return (int64)seconds;
}

}  // namespace

GeneralView::GeneralView(BRect f) : BView(f, "foo", B_FOLLOW_ALL_SIDES, 0) {
  BMenuField* name = new BMenuField(BRect(f.left, f.top, f.left + 100, f.top + 20), "Name", "Name",
                                    RadioMenu("Name",
                                              {{"contains", MSG_NAME_CONTAINS},
                                               {"is not", MSG_NAME_IS_NOT},
                                               {"is", MSG_NAME_IS},
                                               {"starts with", MSG_NAME_STARTS_WITH},
                                               {"ends with", MSG_NAME_ENDS_WITH}},
                                              MSG_NAME_CONTAINS));
  name->SetDivider(be_bold_font->StringWidth("Name"));
  AddChild(name);
  nameText = Field(BRect(100, f.top, f.right - 10, 20), "Text1");
  AddChild(nameText);

  BPopUpMenu* volumes = new BPopUpMenu("Volumes", true, true);
  // This item's message carries no "Volumes" number, and the window reads that absence as device
  // 0, its mark for searching every volume.
  BMenuItem* all = new BMenuItem("All BFS Volumes", new BMessage(MSG_QUERY_VOLUME));
  all->SetMarked(true);
  volumes->AddItem(all);
  BVolumeRoster roster;
  BVolume volume;
  // The menu is filled once, when the window opens. A volume mounted later, or one whose root name
  // cannot be read here, has no item of its own, yet the item for all volumes still reaches it,
  // since GetResults walks the roster afresh.
  while (roster.GetNextVolume(&volume) == B_OK) {
    if (!volume.KnowsQuery()) continue;
    BDirectory root;
    BEntry entry;
    char label[B_FILE_NAME_LENGTH];
    if (volume.GetRootDirectory(&root) != B_OK || root.GetEntry(&entry) != B_OK ||
        entry.GetName(label) != B_OK)
      continue;
    BMessage* message = new BMessage(MSG_QUERY_VOLUME);
    // The device number, not the label, identifies the volume, so two volumes of the same name
    // stay distinct.
    message->AddInt32("Volumes", volume.Device());
    volumes->AddItem(new BMenuItem(label, message));
  }
  BMenuField* volumeField =
      new BMenuField(BRect(f.left, f.top + 22, 300, 42), "Volumes", "Select Volume(s)", volumes);
  volumeField->SetDivider(100);
  AddChild(volumeField);

  archivesCheck = Check(BRect(100, f.top + 44, f.right - 10, 64), "Archives",
                        "Search Archives (ZIP,TAR,GZ)", nullptr, false);
  AddChild(archivesCheck);
  // The box decides whether files are scanned. Text typed beside it has no effect while the box is
  // clear.
  findTextCheck =
      Check(BRect(f.left, f.top + 66, f.left + 100, 86), "FindText", "Find Text:", nullptr, true);
  AddChild(findTextCheck);
  findText = Field(BRect(100, f.top + 66, f.right - 10, 86), "TextToFind");
  AddChild(findText);
  wholeWordsCheck = Check(BRect(100, f.top + 88, f.right - 10, 108), "WholeWords",
                          "Whole Words Only", nullptr, false);
  AddChild(wholeWordsCheck);
  caseCheck = Check(BRect(100, f.top + 105, f.right - 10, 125), "CaseSensative", "Case Sensative",
                    nullptr, false);
  AddChild(caseCheck);
  asciiCheck =
      Check(BRect(100, f.top + 122, f.right - 10, 142), "ASCII", "ASCII Charset", nullptr, false);
  AddChild(asciiCheck);
}

GeneralView::~GeneralView() = default;

AdvancedView::AdvancedView(BRect f) : BView(f, "foo", B_FOLLOW_ALL_SIDES, 0) {
  BRect r = Bounds().InsetByCopy(5, 5);
  time_t now = time(nullptr);
  struct tm today;
  localtime_r(&now, &today);
  // Twelve bytes hold any 32-bit int in decimal: a sign, ten digits and the closing zero.
  char month0[12], month1[12], day[12], year[12];
  // tm_mon counts from 0, while the fields are read back as months from 1, so the first date
  // starts out one month before today. In March it shows 2, February. In January it shows 0, which
  // mktime later turns into December of the year before.
  fm::itoa(today.tm_mon, month0);
  fm::itoa(today.tm_mon + 1, month1);
  fm::itoa(today.tm_mday, day);
  fm::itoa(today.tm_year + 1900, year);

  float top = r.top, bottom = r.top + 20;
  // This box and "Not Older Than" send the same code. The window uses it to clear the other box,
  // so that at most one date criterion is set.
  dateBetweenCheck = Check(BRect(r.left, top, r.left + 100, bottom), "DateBetween", "Date Between",
                           new BMessage(MSG_DATE_CHECK), true);
  AddChild(dateBetweenCheck);
  AddChild(date1Month = Field(BRect(100, top, 122, bottom), "Date1m", month0));
  AddChild(date1Day = Field(BRect(122, top, 144, bottom), "Date1d", day));
  AddChild(date1Year = Field(BRect(144, top, 180, bottom), "Date1y", year));
  andLabel = new BStringView(BRect(190, top, 210, bottom), "And", "And",
                             B_FOLLOW_LEFT | B_FOLLOW_TOP, B_WILL_DRAW);
  AddChild(andLabel);
  AddChild(date2Month = Field(BRect(215, top, 237, bottom), "Date2m", month1));
  AddChild(date2Day = Field(BRect(237, top, 259, bottom), "Date2d", day));
  AddChild(date2Year = Field(BRect(259, top, 295, bottom), "Date2y", year));

  top = bottom + 5, bottom = top + 20;
  notOlderThanCheck = Check(BRect(5, top, 105, bottom), "NotOlderThan", "Not Older Than",
                            new BMessage(MSG_DATE_CHECK), true);
  AddChild(notOlderThanCheck);
  AddChild(ageText = Field(BRect(100, top, 180, bottom), "TextControl"));
  BMenuField* units = new BMenuField(BRect(190, top, 340, bottom), "Units", "",
                                     RadioMenu("Units",
                                               {{"Hours", MSG_AGE_HOURS},
                                                {"Days", MSG_AGE_DAYS},
                                                {"Weeks", MSG_AGE_WEEKS},
                                                {"Years", MSG_AGE_YEARS}},
                                               MSG_AGE_DAYS));
  units->SetDivider(be_bold_font->StringWidth(""));
  AddChild(units);

  top = bottom + 5, bottom = top + 20;
  // No message is needed here, since the size criterion can be combined with either date
  // criterion.
  fileSizeCheck = Check(BRect(5, top, 100, bottom), "FileSize", "File Size", nullptr, true);
  AddChild(fileSizeCheck);
  BMenuField* operators = new BMenuField(
      BRect(65, top, 105, bottom), "FileSizeOperators", "",
      RadioMenu("Units",
                {{" = ", MSG_SIZE_EQUAL}, {" > ", MSG_SIZE_GREATER}, {" < ", MSG_SIZE_LESS}},
                MSG_SIZE_LESS));
  operators->SetDivider(0);
  AddChild(operators);
  // The size text and the unit menu take their top and bottom from the operator menu as it really
  // stands, which keeps the row level.
  BRect sizeFrame = operators->Frame();
  AddChild(fileSizeText = Field(BRect(100, sizeFrame.top, 180, sizeFrame.bottom), "FileSize"));
  BMenuField* sizeUnits =
      new BMenuField(BRect(190, sizeFrame.top, 290, sizeFrame.bottom), "FileSizeUnits", "",
                     RadioMenu("Units",
                               {{"Bytes", MSG_UNIT_BYTES},
                                {"Kilobytes", MSG_UNIT_KILOBYTES},
                                {"Megabytes", MSG_UNIT_MEGABYTES}},
                               MSG_UNIT_KILOBYTES));
  sizeUnits->SetDivider(0);
  AddChild(sizeUnits);
}

AdvancedView::~AdvancedView() = default;

LoadSaveView::LoadSaveView(BRect f) : BView(f, "foo", B_FOLLOW_ALL_SIDES, 0) {}

LoadSaveView::~LoadSaveView() = default;

// Centres a 440 by 212 window on the frame's middle: for a frame from 0,0 to 800,600 it spans 180
// to 620 across and 194 to 406 down. The initial codes repeat the items marked in the pop-ups, and
// device 0 stands for all volumes.
QueryWindow::QueryWindow(BRect frame, BWindow* target)
    : BWindow(BRect(frame.left + (frame.right - frame.left) * 0.5f - 220,
                    frame.top + (frame.bottom - frame.top) * 0.5f - 106,
                    frame.left + (frame.right - frame.left) * 0.5f + 220,
                    frame.top + (frame.bottom - frame.top) * 0.5f + 106),
              "Zubrant", B_FLOATING_WINDOW, B_NOT_RESIZABLE),
      nameMatch(MSG_NAME_CONTAINS),
      sizeOperator(MSG_SIZE_LESS),
      sizeUnit(MSG_UNIT_KILOBYTES),
      ageUnit(MSG_AGE_DAYS),
      volumeDevice(0) {
  Lock();
  container = new BView(BRect(0, 0, 440, 212), "QueryContainer", B_FOLLOW_ALL_SIDES, B_WILL_DRAW);
  container->SetViewColor(kGrey);
  AddChild(container);

  // The pointer is kept beside the invoker because SearchVolume adds hits straight to the message
  // that the invoker will send.
  resultsMessage = new BMessage(MSG_QUERY_RESULTS);
  resultsInvoker = new BInvoker(resultsMessage, target);

  BRect tabs = Bounds().InsetByCopy(5, 5);
  // Leaves a column for the buttons: the tabs end at 335 and the buttons run from 345 to 435.
  tabs.right -= 100;
  tabView = new BTabView(tabs, "tab_view", B_WIDTH_AS_USUAL, B_FOLLOW_ALL_SIDES);
  tabView->SetViewColor(kGrey);
  BRect page = tabView->Bounds().InsetByCopy(5, 5);
  page.bottom -= tabView->TabHeight();
  generalView = new GeneralView(page);
  advancedView = new AdvancedView(page);
  loadSaveView = new LoadSaveView(page);
  generalTab = new BTab();
  advancedTab = new BTab();
  loadSaveTab = new BTab();
  struct {
    BView* view;
    BTab* tab;
    const char* label;
  } pages[] = {{generalView, generalTab, "General"},
               {advancedView, advancedTab, "Advanced"},
               {loadSaveView, loadSaveTab, "Load/Save"}};
  for (const auto& each : pages) {
    each.view->SetViewColor(kGrey);
    tabView->AddTab(each.view, each.tab);
    // A BTab takes its label from the name of its view, so the label can be set only after AddTab
    // has joined the two. It also replaces the name "foo" that the three views share.
    each.tab->SetLabel(each.label);
  }
  container->AddChild(tabView);

  float left = Bounds().right - 5 - 90, right = Bounds().right - 5;
  float top = 5 + tabView->TabHeight();
  struct {
    const char* name;
    const char* label;
    uint32 code;
  } buttons[] = {{"StartQuery", "Query", MSG_START_QUERY},
                 {"CancelQuery", "Cancel", B_QUIT_REQUESTED},
                 {"Help", "Help", MSG_QUERY_HELP}};
  // "Cancel" posts B_QUIT_REQUESTED, which the window's own loop handles by asking QuitRequested,
  // so MessageReceived has no case for it. The default button lets Enter start the search.
  for (const auto& each : buttons) {
    BButton* button = new BButton(BRect(left, top, right, top + 20), each.name, each.label,
                                  new BMessage(each.code));
    container->AddChild(button);
    if (each.code == MSG_START_QUERY) button->MakeDefault(true);
    top += 30;
  }
  generalView->nameText->MakeFocus(true);
  Unlock();
  // Show starts the window's thread, and messages can arrive from then on. The views, codes and
  // invoker that MessageReceived uses must all be set before it.
  Show();
}

QueryWindow::~QueryWindow() {
  delete resultsInvoker;  // owns resultsMessage
}

bool QueryWindow::QuitRequested() { return true; }

void QueryWindow::MessageReceived(BMessage* message) {
  switch (message->what) {
    case MSG_START_QUERY:
      GetResults();
      break;
    case MSG_QUERY_HELP:
      fm::MsgBox("Sorry no Query Help is available at this time.\nMaybe Someday...", B_INFO_ALERT);
      break;
    case MSG_AGE_HOURS:
    case MSG_AGE_DAYS:
    case MSG_AGE_WEEKS:
    case MSG_AGE_YEARS:
      // The menu item's code is stored as it is; PushDateTerm later translates it into seconds.
      ageUnit = message->what;
      break;
    case MSG_SIZE_EQUAL:
    case MSG_SIZE_GREATER:
    case MSG_SIZE_LESS:
      sizeOperator = message->what;
      break;
    case MSG_UNIT_BYTES:
    case MSG_UNIT_KILOBYTES:
    case MSG_UNIT_MEGABYTES:
      sizeUnit = message->what;
      break;
    case MSG_NAME_CONTAINS:
    case MSG_NAME_IS_NOT:
    case MSG_NAME_IS:
    case MSG_NAME_STARTS_WITH:
    case MSG_NAME_ENDS_WITH:
      nameMatch = message->what;
      break;
    case MSG_DATE_CHECK: {
      void* source = nullptr;
      // BControl adds itself as "source" when it sends its message, which tells the two boxes
      // apart. SetValue sends no message, so clearing the other box does not come back here.
      if (message->FindPointer("source", &source) != B_OK) break;
      if (source == advancedView->dateBetweenCheck) advancedView->notOlderThanCheck->SetValue(0);
      if (source == advancedView->notOlderThanCheck) advancedView->dateBetweenCheck->SetValue(0);
      break;
    }
    case MSG_QUERY_VOLUME:
      // The item for all volumes has no such field, so the number of an earlier choice has to be
      // reset by hand.
      if (message->FindInt32("Volumes", &volumeDevice) != B_OK) volumeDevice = 0;
      break;
    default:
      BWindow::MessageReceived(message);
  }
}

int QueryWindow::FileHoldsText(const char* path, const std::string& text) {
  struct stat st;
  // lstat describes a link itself, so links count as unreadable here, just as folders and devices
  // do, and none of them is opened.
  if (lstat(path, &st) != 0 || !S_ISREG(st.st_mode)) return -1;
  BFile file(path, B_READ_ONLY);
  if (file.InitCheck() != B_OK) return -1;
  const size_t length = text.size();
  // With a 6000-byte text the chunk is 12000 bytes, and each full read moves on by 6000.
  const size_t chunk = length * 2 > kChunk ? length * 2 : kChunk;
  std::vector<char> buffer(chunk);
  off_t position = 0;
  ssize_t got;
  do {
    got = file.ReadAt(position, buffer.data(), chunk);
    if (got < 0) return -1;
    // The search is by length, so zero bytes do not end it. An empty text matches at once, even in
    // an empty file.
    if (memmem(buffer.data(), (size_t)got, text.data(), length) != nullptr) return 1;
    // Steps back by the text's length so that a match split between two reads lies whole in the
    // next one. A 3-byte text in 10240-byte chunks gives reads at 0, 10237, 20474 and so on. The
    // cast keeps the sum signed.
    position += got - (off_t)length;  // chunk >= 2 × length: always forward
  } while ((size_t)got == chunk);
  return 0;
}

// One press of "Query": the predicate of the criteria, the content scan
// asked for, and the files the scan could not read.
struct QueryWindow::QueryRun {
  char predicate[1024];
  bool scan;
  std::string findText;
  std::vector<std::string> unreadable;
};

void QueryWindow::GetResults() {
  QueryRun run;
  // The predicate comes first, so that invalid input ends the search before any volume is touched.
  // A text to find is no criterion by itself: it only narrows what name, size or date have
  // selected.
  if (!BuildPredicate(run.predicate, sizeof run.predicate)) {
    fm::MsgBox("No Criteria Entered, Or Invalid Criteria\nPleaes Modify Query", B_INFO_ALERT);
    return;
  }
  run.findText = generalView->findText->Text();
  run.scan = generalView->findTextCheck->Value() != 0;
  BVolumeRoster roster;
  roster.Rewind();
  BVolume volume;
  while (roster.GetNextVolume(&volume) == B_OK) {
    if (!volume.KnowsQuery()) continue;
    if (volumeDevice != 0 && volume.Device() != volumeDevice) continue;
    SearchVolume(&run, &volume);
  }
  if (!run.unreadable.empty()) fm::MsgBox(UnreadableText(run.unreadable).c_str(), B_INFO_ALERT);
  // The hits are already in the message. Invoke sends a copy, so the original can be emptied
  // straight after; otherwise the next search would send these hits again. MakeEmpty keeps the
  // message's code.
  resultsMessage->AddString("QueryString", run.predicate);
  resultsInvoker->Invoke();
  resultsMessage->MakeEmpty();
}

bool QueryWindow::BuildPredicate(char* predicate, size_t size) {
  // BQuery takes its terms in postfix order: attribute, value, operator. Name "foo" with a size of
  // at most 2 kilobytes is pushed as name, foo, contains, size, 2048, less or equal, and. Each
  // term after the first must therefore be followed by one B_AND, or operands would be left over.
  BQuery query;
  const bool named = PushNameTerm(&query);
  bool haveTerm = named;
  const bool sized = PushSizeTerm(&query, haveTerm);
  haveTerm = haveTerm || sized;
  const DateTerm dated = PushDateTerm(&query);
  if (dated == kDatePushed && haveTerm) query.PushOp(B_AND);
  // A refused date range is no criterion, whatever else was entered.
  if (dated == kDateRefused || !(named || sized || dated == kDatePushed)) return false;
  // Fails when the predicate with its closing zero does not fit into the buffer.
  return query.GetPredicate(predicate, size) == B_OK;
}

bool QueryWindow::PushNameTerm(BQuery* query) {
  static const struct {
    uint32 code;
    query_op op;
  } kNameOps[] = {{MSG_NAME_CONTAINS, B_CONTAINS},
                  {MSG_NAME_IS_NOT, B_NE},
                  {MSG_NAME_IS, B_EQ},
                  {MSG_NAME_STARTS_WITH, B_BEGINS_WITH},
                  {MSG_NAME_ENDS_WITH, B_ENDS_WITH}};
  const char* name = generalView->nameText->Text();
  if (name[0] == '\0') return false;
  query->PushAttr("name");
  // The second argument asks for a case-sensitive comparison.
  query->PushString(name, false);
  // nameMatch holds one of the five codes in the table, so exactly one operator follows the two
  // operands.
  for (const auto& each : kNameOps)
    if (each.code == nameMatch) query->PushOp(each.op);
  return true;
}

bool QueryWindow::PushSizeTerm(BQuery* query, bool joined) {
  if (advancedView->fileSizeCheck->Value() == 0) return false;
  int64 unit = sizeUnit == MSG_UNIT_BYTES ? 1 : sizeUnit == MSG_UNIT_KILOBYTES ? 1024 : 1048576;
  query->PushAttr("size");
  // An empty size field counts as 0. "4" with megabytes gives 4 × 1048576 = 4194304.
  query->PushInt64(Product(Number(advancedView->fileSizeText), unit));
  // The labels read strict; the comparisons include equality.
  query->PushOp(sizeOperator == MSG_SIZE_EQUAL     ? B_EQ
                : sizeOperator == MSG_SIZE_GREATER ? B_GE
                                                   : B_LE);
  if (joined) query->PushOp(B_AND);
  return true;
}

QueryWindow::DateTerm QueryWindow::PushDateTerm(BQuery* query) {
  if (advancedView->dateBetweenCheck->Value() != 0) {
    struct tm when1 = {}, when2 = {};
    when1.tm_mday = DateNumber(advancedView->date1Day);
    // struct tm counts months from 0 and years from 1900: March 2024 becomes 2 and 124. The time
    // of day stays zero, so both dates mean midnight, local time.
    when1.tm_mon = DateNumber(advancedView->date1Month) - 1;
    when1.tm_year = DateNumber(advancedView->date1Year) - 1900;
    when2.tm_mday = DateNumber(advancedView->date2Day);
    when2.tm_mon = DateNumber(advancedView->date2Month) - 1;
    when2.tm_year = DateNumber(advancedView->date2Year) - 1900;
    when1.tm_isdst = when2.tm_isdst = -1;  // the zone's rule for that day
    // mktime also normalises days that do not exist, so 30 February 2023 is compared as 2 March.
    time_t date1 = mktime(&when1), date2 = mktime(&when2);
    if (date2 <= date1) {
      fm::MsgBox("Date 2 must be greater then Date1.", B_INFO_ALERT);
      return kDateRefused;
    }
    query->PushAttr("last_modified");
    query->PushInt64(date1);
    query->PushOp(B_GE);
    query->PushAttr("last_modified");
    query->PushInt64(date2);
    query->PushOp(B_LE);
    // Joins the two bounds inside the term, so that BuildPredicate can treat the range as a single
    // operand.
    query->PushOp(B_AND);
    return kDatePushed;
  }
  if (advancedView->notOlderThanCheck->Value() == 0) return kNoDate;
  long long n = Number(advancedView->ageText);
  // An age of 2 weeks gives 1209600 seconds. A negative age gives a moment in the future.
  int64 seconds = ageUnit == MSG_AGE_HOURS   ? Product(n, 3600)
                  : ageUnit == MSG_AGE_DAYS  ? Product(n, 86400)
                  : ageUnit == MSG_AGE_WEEKS ? Product(n, 604800)
                                             : Years(n);
  int64 now = (int64)time(nullptr), since;
  // Tests for overflow before subtracting, since Product and Years can return the limits. With
  // seconds at INT64_MIN the second bound is -1, which any present time exceeds, so the result is
  // held at INT64_MAX.
  if (seconds > 0 && now < INT64_MIN + seconds)
    since = INT64_MIN;
  else if (seconds < 0 && now > INT64_MAX + seconds)
    since = INT64_MAX;
  else
    since = now - seconds;
  query->PushAttr("last_modified");
  query->PushInt64(since);
  query->PushOp(B_GE);
  return kDatePushed;
}

void QueryWindow::SearchVolume(QueryRun* run, BVolume* volume) {
  BQuery query;
  // Predicate and volume must both be set before Fetch, which starts the query.
  query.SetPredicate(run->predicate);
  query.SetVolume(volume);
  query.Fetch();
  BEntry entry;
  while (query.GetNextEntry(&entry, false) == B_OK) {
    BPath path;
    entry_ref ref;
    // An entry may vanish between the query and this point; it is then left out without a report.
    if (entry.InitCheck() != B_OK || entry.GetPath(&path) != B_OK || path.InitCheck() != B_OK ||
        entry.GetRef(&ref) != B_OK)
      continue;
    if (run->scan) {
      // Folders, links and other non-files hold no text: passed over.
      if (!entry.IsFile()) continue;
      int found = FileHoldsText(path.Path(), run->findText);
      // A file that could not be read is noted for the alert and is no hit either, because the
      // next test drops it too.
      if (found < 0) run->unreadable.push_back(path.Path());
      if (found <= 0) continue;
    }
    resultsMessage->AddRef("ref", &ref);
  }
}

std::string QueryWindow::UnreadableText(const std::vector<std::string>& paths) {
  return fm::ListedText("We Got a Bad Return from File.ReadAt", paths, kUnreadableShown);
}
