// TranslatorSavePanel: a save panel with a menu of the translators' output
// formats. Its answer carries, besides "directory" and "name", the chosen
// "translator_id" (B_RAW_TYPE, a translator_id) and "translator_format"
// (int32, the output type code).
//
// The menu lists every format, other than the bitmap stream, that a
// translator of the default roster writes; the first PNG format is chosen
// at first. Ownership and threads as BFilePanel.
#pragma once

#include <FilePanel.h>
#include <TranslationDefs.h>

class BMenu;

class TranslatorSavePanel : public BFilePanel {
 public:
  TranslatorSavePanel(const char* name, BMessenger* target = nullptr,
                      const entry_ref* directory = nullptr, uint32 nodeFlavors = 0,
                      bool allowMultipleSelection = false, BMessage* message = nullptr,
                      BRefFilter* filter = nullptr, bool modal = false, bool hideWhenDone = true);
  ~TranslatorSavePanel() override;

  void SendMessage(const BMessenger* target, BMessage* message) override;

  // Chooses the format of the menu with that MIME type (ignoring case);
  // false when the menu has none.
  bool SelectFormat(const char* mime);
  // The chosen translator and format.
  void GetFormat(translator_id* translator, uint32* format) const;

 private:
  BMenu* fFormats;
};
