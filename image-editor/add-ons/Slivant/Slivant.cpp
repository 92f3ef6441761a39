// Slivant's converter and window, and the symbols the host looks up.
#include "Slivant.h"

#include <Alert.h>
#include <AppDefs.h>
#include <Box.h>
#include <Button.h>
#include <InterfaceDefs.h>
#include <Menu.h>
#include <MenuBar.h>
#include <MenuItem.h>
#include <Message.h>
#include <Messenger.h>
#include <StringView.h>

#include <TranslatorSavePanel.h>

// Gives the host its entry point and builds the user interface around the image view. The exported
// function creates the converter, whose constructor opens the window and passes it the bitmap.
// Menu items, buttons and the save panel all send their messages to the window, which handles the
// about box and the panel and forwards guide and save requests to the view. Closing runs the other
// way: the window posts a quit to the converter, which finalizes without a document.
KORVANE_EXPORT const int32 CONVERTER_API_VERSION = 9;
KORVANE_EXPORT const int32 CONVERTER_TYPE = 1;

KORVANE_EXPORT KorvaneConverter* instantiate_converter(BMessage* settings, KorvaneCommon* common,
                                                       KorvaneDocument* document, BBitmap* bitmap) {
  return new SlivantHook(settings, common, document, bitmap);
}

// The converter.

SlivantHook::SlivantHook(BMessage* settings, KorvaneCommon* common, KorvaneDocument* document,
                         BBitmap* bitmap)
    : KorvaneConverter(settings, common, document, bitmap),
      fWindow(new SlivantWindow(BRect(150, 150, 550, 450), this)) {
  // The window is already shown and runs in its own thread, so this relies on the view taking the
  // window's lock. A null bitmap leaves the view without an image.
  fWindow->SetBitmap(bitmap);
}

SlivantHook::~SlivantHook() = default;

bool SlivantHook::QuitRequested() {
  // The null pointer tells the host that no document results; returning true then lets the
  // converter's looper end.
  Finalize(nullptr);
  return true;
}

status_t SlivantHook::SaveState(BMessage*) { return B_OK; }

// The window.

SlivantWindow::SlivantWindow(BRect frame, BLooper* converter, BWindow* owner)
    : BWindow(frame, "Slivant", B_DOCUMENT_WINDOW, B_NOT_ZOOMABLE | B_ASYNCHRONOUS_CONTROLS,
              B_CURRENT_WORKSPACE),
      fConverter(converter),
      fEmbedded(owner != nullptr) {
  fMenuBar = new BMenuBar(BRect(0, 0, Bounds().right, 18), "MenuBar");
  BMenu* file = new BMenu("File");
  file->AddItem(new BMenuItem("About Slivant", new BMessage(B_ABOUT_REQUESTED), 'A'));
  file->AddSeparatorItem();
  file->AddItem(new BMenuItem("Cut Image", new BMessage(SLIVANT_SAVE_AS), 'C'));
  file->AddSeparatorItem();
  file->AddItem(new BMenuItem("Quit", new BMessage(B_QUIT_REQUESTED), 'Q'));
  fMenuBar->AddItem(file);
  AddChild(fMenuBar);

  BRect plainFrame = Bounds();
  // The plain view fills the space between the menu bar and the 14 pixels kept for the status bar.
  plainFrame.top = fMenuBar->Frame().bottom + 1;
  plainFrame.bottom -= 14;
  BView* plain = new BView(plainFrame, "Plain", B_FOLLOW_ALL, B_WILL_DRAW);
  plain->SetViewColor(ui_color(B_MENU_BACKGROUND_COLOR));
  AddChild(plain);

  BRect inner = plain->Bounds().InsetByCopy(5, 5);
  BRect boxFrame = inner;
  boxFrame.bottom = fToolBoxHeight;
  BBox* box = new BBox(boxFrame, "Box", B_FOLLOW_LEFT_RIGHT | B_FOLLOW_TOP,
                       B_WILL_DRAW | B_FRAME_EVENTS, B_FANCY_BORDER);
  plain->AddChild(box);
  BButton* newRow =
      new BButton(BRect(10, 10, 80, 30), "NewRow", "New Row", new BMessage(SLIVANT_NEW_ROW));
  newRow->ResizeToPreferred();
  box->AddChild(newRow);
  BButton* newColumn =
      new BButton(BRect(10, 10, 80, 30), "NewCol", "New Col", new BMessage(SLIVANT_NEW_COLUMN));
  newColumn->ResizeToPreferred();
  // The position depends on the other button's height, so that button must have its preferred size
  // by now.
  newColumn->MoveTo(10, newRow->Frame().bottom + 5);
  box->AddChild(newColumn);
  BButton* remove =
      new BButton(BRect(0, 10, 100, 30), "DeleteSelected", "Delete Selected Item[s]",
                  new BMessage(SLIVANT_DELETE_SELECTED), B_FOLLOW_RIGHT | B_FOLLOW_TOP);
  remove->ResizeToPreferred();
  // Aligning to the right edge needs the final width, hence the resize first.
  remove->MoveTo(box->Bounds().right - 10 - remove->Frame().Width(), 10);
  box->AddChild(remove);

  fImageView = new ImageView(BRect(inner.left + 14, fToolBoxHeight + 19, inner.right, inner.bottom),
                             fEmbedded);
  plain->AddChild(fImageView);

  fStatusBox =
      new BBox(BRect(-3, Bounds().bottom - 13, Bounds().right + 3, Bounds().bottom + 3),
               "StatusBar", B_FOLLOW_LEFT_RIGHT | B_FOLLOW_BOTTOM, B_WILL_DRAW, B_FANCY_BORDER);
  fStatus = new BStringView(BRect(10, 2, 250, 14), "Status", "0x0 Pixels");
  fStatusBox->AddChild(fStatus);
  AddChild(fStatusBox);

  Show();

  // The panel's answer comes to this window as SLIVANT_SAVE_IMAGE and goes on to the view. The one
  // panel is kept and shown again for each cut.
  BMessenger self(this);
  fSavePanel = new TranslatorSavePanel("TranslatorSavePanel", &self, nullptr, 0, false,
                                       new BMessage(SLIVANT_SAVE_IMAGE), nullptr, false, true);
}

SlivantWindow::~SlivantWindow() { delete fSavePanel; }

void SlivantWindow::MessageReceived(BMessage* message) {
  switch (message->what) {
    case B_ABOUT_REQUESTED:
      AboutRequested();
      break;
    case SLIVANT_SAVE_AS:
      fSavePanel->Show();
      break;
    case SLIVANT_NEW_ROW:
    case SLIVANT_NEW_COLUMN:
    case SLIVANT_DELETE_SELECTED:
    case SLIVANT_SAVE_IMAGE:
      // A direct call, not a post: the view handles the message in the window's thread, under the
      // lock already held.
      fImageView->MessageReceived(message);
      break;
    default:
      BWindow::MessageReceived(message);
  }
}

bool SlivantWindow::QuitRequested() {
  Hide();
  // The message is only queued, so the window doesn't wait for the converter. Returning true makes
  // the window delete itself, and the converter's pointer to it must not be used afterwards.
  if (fConverter != nullptr) fConverter->PostMessage(B_QUIT_REQUESTED);
  return true;
}

void SlivantWindow::FrameResized(float, float) {}

void SlivantWindow::AboutRequested() {
  BAlert* about = new BAlert("About Slivant",
                             "Slivant 2026\n\nKorvaneConverter\n"
                             "by the Slivant authors\n\nVersion: 1.6",
                             "Kewl");
  about->Go();
}

void SlivantWindow::SetBitmap(const BBitmap* bitmap) { fImageView->SetBitmap(bitmap); }
