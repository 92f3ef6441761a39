// The replace dialog and its view.
#include "ReplaceDialog.h"

#include "Icons.h"
#include "LicenseWindow.h"
#include "PositionWindow.h"

#include <Bitmap.h>
#include <Box.h>
#include <Button.h>
#include <CheckBox.h>
#include <Errors.h>
#include <Message.h>
#include <RadioButton.h>

// Lets the user settle a clash between an item to install and an existing one. The dialog places
// itself and adds its view, whose AttachedToWindow() builds the controls with the labels for the
// kind. The radio buttons and the check box send their messages to the window, which writes
// straight into the caller's choice and flag. Both bottom buttons send B_QUIT_REQUESTED, and a
// "canceled" field alone tells Cancel Install from Continue Install.
ReplaceLabels ReplaceLabelsFor(uint8 kind) {
  switch (kind) {
    case 1:
      return {"Replace newer version with older", "Rename newer version and install older",
              "Skip this item"};
    case 2:
    case 3:
      return {"Replace newer item with older", "Rename newer item and install older",
              "Skip this item"};
    default:
      return {"Replace existing item", "Rename existing item", "Skip this item"};
  }
}

ReplaceDialog::ReplaceDialog(int32* choice, bool* dontAsk, const char* text, uint8 kind)
    : ModalDialog(BRect(0, 0, 300, 230), "", B_MODAL_WINDOW, B_NOT_RESIZABLE),
      fChoice(choice),
      fDontAsk(dontAsk) {
  PositionWindow(this, 0.5, 0.25);
  AddChild(new ReplaceView(Bounds(), (int16)*choice, text, kind));
  Unlock();
}

// Runs for both bottom buttons. Without a true "canceled" field the choice stays as the last radio
// button, or the caller's starting value, left it; with one, B_CANCELED replaces it before the
// base class decides on closing.
bool ReplaceDialog::QuitRequested() {
  bool canceled = false;
  BMessage* message = CurrentMessage();
  if (message != nullptr && message->FindBool("canceled", &canceled) == B_OK && canceled)
    *fChoice = B_CANCELED;
  return ModalDialog::QuitRequested();
}

void ReplaceDialog::MessageReceived(BMessage* message) {
  switch (message->what) {
    case 'RaSe': {
      int32 choice = 0;
      if (message->FindInt32("choice", &choice) == B_OK) *fChoice = choice;
      return;
    }
    case 'DoAs': {
      // BControl adds itself to the message it sends as the pointer "source", so the new state is
      // read from the check box itself.
      void* source = nullptr;
      message->FindPointer("source", &source);
      BControl* control = static_cast<BControl*>(source);
      *fDontAsk = control != nullptr && control->Value() == 1;
      return;
    }
    default:
      break;
  }
  ModalDialog::MessageReceived(message);
}

ReplaceView::ReplaceView(BRect frame, int16 choice, const char* text, uint8 kind)
    : BView(frame, "replview", B_FOLLOW_ALL, B_WILL_DRAW),
      fChoice(choice),
      fText(text),
      fKind(kind) {}

void ReplaceView::AttachedToWindow() {
  SetViewColor(light_gray_background);
  BRect r = Bounds().InsetByCopy(10, 10);
  AddChild(new LabelView(BRect(r.left + 41, r.top, r.right, r.top + 52), fText));
  BBox* box = new BBox(BRect(r.left, r.top + 60, r.right, r.top + 150), "radiobox", B_FOLLOW_ALL);
  box->SetLabel("Options");
  box->SetViewColor(light_gray_background);
  AddChild(box);
  const ReplaceLabels labels = ReplaceLabelsFor(fKind);
  struct Choice {
    const char* label;
    int32 value;
  } choices[] = {{labels.replace, 2}, {labels.rename, 1}, {labels.skip, 0}};
  // Radio rows are 20 high and follow each other without a gap: in a box 90 high they start at 20,
  // 40 and 60, so a fourth row would end at 100, past the box.
  BRect radio = box->Bounds().InsetByCopy(12, 20);
  radio.bottom = radio.top + 20;
  for (const Choice& c : choices) {
    BMessage* message = new BMessage('RaSe');
    message->AddInt32("choice", c.value);
    BRadioButton* button = new BRadioButton(
        radio, "", c.label, message, B_FOLLOW_LEFT | B_FOLLOW_TOP, B_WILL_DRAW | B_NAVIGABLE);
    box->AddChild(button);
    // Values 0 to 2 match a row; another starting choice shows no button on, and *choice keeps it
    // until a button is picked or the dialog is canceled.
    if (c.value == fChoice) button->SetValue(B_CONTROL_ON);
    radio.OffsetBy(0, 20);
  }
  AddChild(new BCheckBox(BRect(r.left, r.top + 158, r.right, r.top + 172), "",
                         "Don't ask again, use this current setting", new BMessage('DoAs'),
                         B_FOLLOW_LEFT | B_FOLLOW_BOTTOM));
  BRect b = Bounds().InsetByCopy(12, 12);
  BButton* go = new BButton(BRect(b.right - 120, b.bottom - 24, b.right, b.bottom), "continue",
                            "Continue Install", new BMessage(B_QUIT_REQUESTED),
                            B_FOLLOW_RIGHT | B_FOLLOW_BOTTOM);
  BMessage* cancelMessage = new BMessage(B_QUIT_REQUESTED);
  cancelMessage->AddBool("canceled", true);
  BButton* cancel =
      new BButton(BRect(b.right - 260, b.bottom - 24, b.right - 140, b.bottom), "cancel",
                  "Cancel Install", cancelMessage, B_FOLLOW_RIGHT | B_FOLLOW_BOTTOM);
  AddChild(cancel);
  AddChild(go);
  go->MakeDefault(true);
}

void ReplaceView::Draw(BRect) {
  if (gYellowWarnIcon == nullptr) return;
  // B_OP_OVER skips the icon's transparent pixels, so the background shows through; the mode is
  // put back below for later drawing.
  SetDrawingMode(B_OP_OVER);
  SetLowColor(255, 255, 255);
  DrawBitmap(gYellowWarnIcon, BRect(10, 10, 41, 41));
  SetDrawingMode(B_OP_COPY);
  SetLowColor(ViewColor());
}
