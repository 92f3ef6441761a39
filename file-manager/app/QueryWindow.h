// The query window: criteria on name, size and modification date on two
// tabs, optionally a text the files must hold; "Query" searches every
// volume that knows queries (or the one chosen) and sends the hits in one
// MSG_QUERY_RESULTS message ("ref" per hit, "QueryString" the predicate)
// to the window that opened it. The search runs synchronously on the
// window's own thread; several windows may be open at once.
//
// The window shows itself and quits itself; the opener keeps no
// reference. Alerts (MsgBox) report missing or invalid criteria and
// unreadable files; nothing is sent then.
#pragma once

#include <View.h>
#include <Window.h>

#include <string>

class BCheckBox;
class BInvoker;
class BMessage;
class BStringView;
class BTab;
class BTabView;
class BTextControl;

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

 private:
  void GetResults();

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
