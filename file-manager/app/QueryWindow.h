// The query window: criteria on name, size and modification date on two
// tabs, optionally a text the files must hold; "Query" searches every
// volume that knows queries (or the one chosen) and sends the hits in one
// MSG_QUERY_RESULTS message ("ref" per hit, "QueryString" the predicate)
// to the window that opened it. The search runs synchronously on the
// window's own thread; several windows may be open at once.
//
// The window shows itself and quits itself; the opener keeps no
// reference. Alerts (MsgBox) report missing or invalid criteria (nothing
// is sent then) and, once per search, the files whose text could not be
// scanned (the hits are sent after it).
#pragma once

#include <View.h>
#include <Window.h>

#include <string>
#include <vector>

class BCheckBox;
class BInvoker;
class BMessage;
class BQuery;
class BStringView;
class BTab;
class BTabView;
class BTextControl;
class BVolume;

class GeneralView : public BView {
 public:
  explicit GeneralView(BRect frame);
  ~GeneralView() override;

  BTextControl* nameText;
  BCheckBox* archivesCheck;
  BCheckBox* findTextCheck;
  BTextControl* findText;
  BCheckBox* wholeWordsCheck;
  BCheckBox* caseCheck;
  BCheckBox* asciiCheck;
};

class AdvancedView : public BView {
 public:
  explicit AdvancedView(BRect frame);
  ~AdvancedView() override;

  BCheckBox* dateBetweenCheck;
  BCheckBox* notOlderThanCheck;
  BCheckBox* fileSizeCheck;
  BTextControl* date1Month;
  BTextControl* date1Day;
  BTextControl* date1Year;
  BTextControl* date2Month;
  BTextControl* date2Day;
  BTextControl* date2Year;
  BTextControl* ageText;
  BTextControl* fileSizeText;
  BStringView* andLabel;
};

class LoadSaveView : public BView {
 public:
  explicit LoadSaveView(BRect frame);
  ~LoadSaveView() override;
};

class QueryWindow : public BWindow {
 public:
  // Centred on `frame` (the opener's bounds); results go to `target`.
  QueryWindow(BRect frame, BWindow* target);
  ~QueryWindow() override;

  void MessageReceived(BMessage* message) override;
  bool QuitRequested() override;

  // Whether the regular file at the native `path` holds `text` (bytes,
  // case-sensitive; an empty text is in every file). Reads chunks of at
  // least 10240 bytes and twice the text, overlapping by the text's
  // length, so a match across a chunk boundary is found and the scan
  // always advances; zero bytes are ordinary bytes. 1 found, 0 not found,
  // -1 the file could not be read.
  static int FileHoldsText(const char* path, const std::string& text);

  // The unreadable files one alert names at most; it counts the others.
  static constexpr int kUnreadableShown = 10;
  // The text of the alert after a run whose scan could not read `paths`
  // (in the order met): an indented line for each one shown, then
  // "... and N more", as the Trash's alert lists its failures.
  static std::string UnreadableText(const std::vector<std::string>& paths);

 private:
  struct QueryRun;
  enum DateTerm { kNoDate, kDatePushed, kDateRefused };

  // Builds the predicate and searches; alerts once for the files whose
  // text could not be scanned, then sends the hits.
  void GetResults();
  // The predicate of the criteria; false (after any alert of its own)
  // when there is none or it does not fit.
  bool BuildPredicate(char* predicate, size_t size);
  // Each pushes its term when its criterion is set, and tells whether it
  // did; the size term is joined to a term before it when `joined`. A date
  // range whose end does not follow its start is refused with an alert.
  bool PushNameTerm(BQuery* query);
  bool PushSizeTerm(BQuery* query, bool joined);
  DateTerm PushDateTerm(BQuery* query);
  // Adds the volume's hits to the results; files the scan could not read
  // go to run->unreadable.
  void SearchVolume(QueryRun* run, BVolume* volume);

  BMessage* resultsMessage;
  BInvoker* resultsInvoker;  // aimed at the opener; owns resultsMessage
  BView* container;
  BTabView* tabView;
  GeneralView* generalView;
  AdvancedView* advancedView;
  LoadSaveView* loadSaveView;
  BTab* generalTab;
  BTab* advancedTab;
  BTab* loadSaveTab;
  uint32 nameMatch;
  uint32 sizeOperator;
  uint32 sizeUnit;
  uint32 ageUnit;
  int32 volumeDevice;
};
