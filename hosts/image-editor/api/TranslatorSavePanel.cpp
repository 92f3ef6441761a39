// The save panel with a menu of the translators' output formats.
#include "TranslatorSavePanel.h"

#include <strings.h>

#include <MenuField.h>
#include <MenuItem.h>
#include <Message.h>
#include <PopUpMenu.h>
#include <TranslatorRoster.h>
#include <View.h>
#include <Window.h>

namespace {
// Code of the messages on the menu items. They act as storage: SelectFormat and GetFormat read a
// format's translator, type and MIME back from its item.
const uint32 kFormatChosen = 'TSPf';
}

TranslatorSavePanel::TranslatorSavePanel(const char* name, BMessenger* target,
                                         const entry_ref* directory, uint32 nodeFlavors,
                                         bool allowMultipleSelection, BMessage* message,
                                         BRefFilter* filter, bool modal, bool hideWhenDone)
    : BFilePanel(B_SAVE_PANEL, target, directory, nodeFlavors, allowMultipleSelection, message,
                 filter, modal, hideWhenDone),
      fFormats(new BPopUpMenu("Format")) {
  BTranslatorRoster* roster = BTranslatorRoster::Default();
  translator_id* ids = nullptr;
  int32 count = 0;
  // The roster allocates the id array, so it is freed below; the format lists belong to their
  // translators and are not.
  if (roster->GetAllTranslators(&ids, &count) == B_OK) {
    for (int32 i = 0; i < count; i++) {
      const translation_format* formats = nullptr;
      int32 formatCount = 0;
      // A translator that cannot list its formats is skipped, and the others still reach the menu.
      if (roster->GetOutputFormats(ids[i], &formats, &formatCount) != B_OK) continue;
      for (int32 f = 0; f < formatCount; f++) {
        if (formats[f].type == B_TRANSLATOR_BITMAP) continue;
        BMessage* choice = new BMessage(kFormatChosen);
        // AddData copies the bytes, so the item's id outlives the array.
        choice->AddData("translator_id", B_RAW_TYPE, &ids[i], sizeof(translator_id));
        choice->AddInt32("translator_format", int32(formats[f].type));
        choice->AddString("mime", formats[f].MIME);
        fFormats->AddItem(new BMenuItem(formats[f].name, choice));
      }
    }
  }
  delete[] ids;
  // Without a PNG writer the first entry is marked; an empty menu leaves none marked, and
  // GetFormat then gives 0 for both values.
  if (!SelectFormat("image/png") && fFormats->CountItems() > 0)
    fFormats->ItemAt(0)->SetMarked(true);

  BWindow* window = Window();
  // The window's views may only be changed while its looper is locked.
  if (window != nullptr && window->Lock()) {
    if (name != nullptr) window->SetName(name);
    BView* back = window->ChildAt(0);
    BMenuField* field = new BMenuField(BRect(96, 286, 232, 306), "TranslatorFormat", nullptr,
                                       fFormats, B_FOLLOW_LEFT | B_FOLLOW_BOTTOM);
    field->SetDivider(0);
    if (back != nullptr)
      back->AddChild(field);
    else
      window->AddChild(field);
    window->Unlock();
  }
}

TranslatorSavePanel::~TranslatorSavePanel() = default;

// The first match in menu order wins, so "IMAGE/PNG" picks the first "image/png" entry. When
// nothing matches, the earlier choice stays marked.
bool TranslatorSavePanel::SelectFormat(const char* mime) {
  if (mime == nullptr) return false;
  for (int32 i = 0; i < fFormats->CountItems(); i++) {
    BMenuItem* item = fFormats->ItemAt(i);
    const char* itemMime = nullptr;
    if (item->Message()->FindString("mime", &itemMime) == B_OK && strcasecmp(itemMime, mime) == 0) {
      item->SetMarked(true);
      return true;
    }
  }
  return false;
}

// Either pointer may be null when the caller wants just the other value.
void TranslatorSavePanel::GetFormat(translator_id* translator, uint32* format) const {
  translator_id id = 0;
  int32 type = 0;
  BMenuItem* chosen = fFormats->FindMarked();
  if (chosen != nullptr) {
    const void* data = nullptr;
    ssize_t size = 0;
    // The size is checked before the raw bytes are read as a translator_id.
    if (chosen->Message()->FindData("translator_id", B_RAW_TYPE, &data, &size) == B_OK &&
        size == ssize_t(sizeof(translator_id)))
      id = *static_cast<const translator_id*>(data);
    chosen->Message()->FindInt32("translator_format", &type);
  }
  if (translator != nullptr) *translator = id;
  if (format != nullptr) *format = uint32(type);
}

// Adds the choice to the outgoing message just before the base class sends it; a cancel passes
// through unchanged.
void TranslatorSavePanel::SendMessage(const BMessenger* target, BMessage* message) {
  if (message != nullptr && message->what != B_CANCEL) {
    translator_id id = 0;
    uint32 format = 0;
    GetFormat(&id, &format);
    // Add appends to a name already present, so on a second save with the same message a reader of
    // index 0 would get the earlier choice.
    message->RemoveName("translator_id");
    message->RemoveName("translator_format");
    message->AddData("translator_id", B_RAW_TYPE, &id, sizeof(id));
    message->AddInt32("translator_format", int32(format));
  }
  BFilePanel::SendMessage(target, message);
}
