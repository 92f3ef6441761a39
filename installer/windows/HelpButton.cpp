// The help button and the help window.
#include "HelpButton.h"

#include "Icons.h"
#include "InstallApp.h"
#include "LicenseWindow.h"
#include "PositionWindow.h"

#include <Bitmap.h>
#include <Button.h>
#include <Font.h>
#include <Message.h>
#include <Screen.h>
#include <ScrollView.h>

#include <string.h>

// Opens a separate help window when a small picture button is pressed. InitPicture records two
// pictures shared by the buttons; the constructor passes them on, so it has to run before a button
// is made. A press returns to the button as 'Help' and either opens a HelpWindow or brings the
// open one forward. The button reaches the window only through the messenger fHelpWindow, because
// the window runs in its own thread and can be closed by the user at any moment.
BPicture* HelpButton::sOff = nullptr;
BPicture* HelpButton::sOn = nullptr;
bool HelpButton::sPicturesReady = false;

HelpButton::HelpButton(BRect frame, uint32 resizingMode, const char* title, const char* helpText)
    : BPictureButton(frame, "helpbutton", sOff, sOn, new BMessage('Help'), B_ONE_STATE_BUTTON,
                     resizingMode, B_WILL_DRAW | B_NAVIGABLE),
      fHelpText(helpText),
      fTitle(title) {}

HelpButton::~HelpButton() { _CloseHelp(); }

void HelpButton::InitPicture(BView* view) {
  if (sPicturesReady) return;
  BBitmap* question = new BBitmap(BRect(0, 0, 15, 15), B_CMAP8);
  uint8 bits[256];
  if (LoadQuestionBits(InstallApp::appRef, bits)) {
    // Copied row by row, because BytesPerRow of the bitmap may be larger than the 16 bytes a row
    // takes in the resource.
    for (int32 y = 0; y < 16; y++)
      memcpy(static_cast<uint8*>(question->Bits()) + y * question->BytesPerRow(), bits + y * 16,
             16);
  } else {
    memset(question->Bits(), B_TRANSPARENT_MAGIC_CMAP8, question->BitsLength());
  }
  const rgb_color high = view->HighColor();
  view->BeginPicture(new BPicture);
  view->SetPenSize(1);
  view->StrokeRect(BRect(0, 0, 17, 17));
  view->SetHighColor(128, 128, 128);
  view->FillRect(BRect(1, 1, 16, 16));
  // B_OP_OVER leaves out the transparent pixels, so the grey square stays visible around the
  // question mark. With B_TRANSPARENT_MAGIC_CMAP8 in every pixel the button is plain grey.
  view->SetDrawingMode(B_OP_OVER);
  view->DrawBitmap(question, BRect(2, 2, 15, 15));
  sOff = view->EndPicture();
  // The pressed picture replays sOff and inverts it, so sOff has to be finished first.
  view->BeginPicture(new BPicture);
  view->DrawPicture(sOff, BPoint(0, 0));
  view->InvertRect(BRect(0, 0, 16, 16));
  sOn = view->EndPicture();
  view->SetHighColor(high);
  view->SetDrawingMode(B_OP_COPY);
  delete question;
  sPicturesReady = true;
}

void HelpButton::Free() {
  delete sOff;
  delete sOn;
  sOff = sOn = nullptr;
  sPicturesReady = false;
}

void HelpButton::AttachedToWindow() {
  BPictureButton::AttachedToWindow();
  // A control reports to its window by default; with itself as target the button gets its own
  // 'Help' message.
  SetTarget(this);
}

// Only the pointer is kept and sent, not the characters. The text must therefore stay alive until
// the window's thread has handled 'SHTx' and copied it into its text view.
void HelpButton::SetHelpText(const char* text) {
  fHelpText = text;
  if (!fHelpWindow.IsValid()) return;
  BMessage message('SHTx');
  message.AddPointer("helptext", text);
  fHelpWindow.SendMessage(&message);
}

void HelpButton::MessageReceived(BMessage* message) {
  if (message->what != 'Help') {
    BPictureButton::MessageReceived(message);
    return;
  }
  // The messenger turns invalid once the window is gone, so a closed window is simply replaced by
  // a new one.
  if (fHelpWindow.IsValid()) {
    fHelpWindow.SendMessage('DoAc');
    return;
  }
  BPoint corner = ConvertToScreen(Bounds().RightBottom());
  HelpWindow* window = new HelpWindow(fTitle, corner, fHelpText);
  fHelpWindow = BMessenger(window);
}

void HelpButton::Show() {
  if (IsHidden()) BPictureButton::Show();
}

void HelpButton::Hide() {
  // BView counts nested Hide calls. Leaving early keeps the count at one, so that a single Show is
  // enough however often Hide was called.
  if (IsHidden()) return;
  BPictureButton::Hide();
  _CloseHelp();
}

void HelpButton::_CloseHelp() {
  if (fHelpWindow.IsValid()) fHelpWindow.SendMessage(B_QUIT_REQUESTED);
  fHelpWindow = BMessenger();
}

// On a screen of (0, 0, 639, 479) a 240 x 200 window at (500, 400) would end at (740, 600). It
// moves by 639 - 4 - 740 = -105 and 479 - 4 - 600 = -125, to (395, 275).
BPoint HelpWindowSpot(BRect screen, BPoint where, float width, float height) {
  BRect frame(where.x, where.y, where.x + width, where.y + height);
  if (frame.right > screen.right)
    frame.OffsetBy(screen.right - 4 - frame.right, 0);
  else if (frame.left < screen.left)
    frame.OffsetTo(screen.left + 4, frame.top);
  if (frame.bottom > screen.bottom) frame.OffsetBy(0, screen.bottom - 4 - frame.bottom);
  return frame.LeftTop();
}

HelpWindow::HelpWindow(const char* title, BPoint where, const char* helpText)
    : BWindow(BRect(0, 0, 240, 200), title, B_TITLED_WINDOW, B_NOT_ZOOMABLE | B_NOT_MINIMIZABLE) {
  BScreen screen(this);
  MoveTo(HelpWindowSpot(screen.Frame(), where, Frame().Width(), Frame().Height()));
  AddChild(new HelpView(Bounds(), helpText));
  Show();
}

void HelpWindow::MessageReceived(BMessage* message) {
  switch (message->what) {
    case 'DoAc':
      Activate();
      return;
    case 'SHTx': {
      void* text = nullptr;
      message->FindPointer("helptext", &text);
      if (BTextView* view = dynamic_cast<BTextView*>(FindView("helptext")))
        view->SetText(text != nullptr ? static_cast<const char*>(text) : "");
      return;
    }
    default:
      break;
  }
  BWindow::MessageReceived(message);
}

HelpView::HelpView(BRect frame, const char* helpText)
    : BView(frame, "helpview", B_FOLLOW_ALL, B_WILL_DRAW | B_FULL_UPDATE_ON_RESIZE),
      fHelpText(helpText) {
  SetViewColor(light_gray_background);
}

void HelpView::AttachedToWindow() {
  Window()->SetSizeLimits(180, 8192, 88, 8192);
  BRect frame = Bounds();
  // 14 pixels are left for the vertical scroll bar and 44 for the strip with the separator and the
  // Done button.
  frame.right -= 14;
  frame.bottom -= 44;
  HelpTextView* text =
      new HelpTextView(frame, frame.OffsetToCopy(0, 0).InsetByCopy(4, 4), fHelpText);
  BScrollView* scroller =
      new BScrollView("helpscroller", text, B_FOLLOW_ALL, B_NAVIGABLE, false, true, B_NO_BORDER);
  AddChild(scroller);
  scroller->MakeFocus(true);
  BRect r = Bounds().InsetByCopy(14, 10);
  BButton* done = new BButton(BRect(r.right - 90, r.bottom - 22, r.right, r.bottom), "done", "Done",
                              new BMessage(B_QUIT_REQUESTED), B_FOLLOW_RIGHT | B_FOLLOW_BOTTOM);
  AddChild(done);
  done->MakeDefault(true);
}

void HelpView::Draw(BRect) { DrawHSeparator(0, Bounds().right, Bounds().bottom - 42, this); }

HelpTextView::HelpTextView(BRect frame, BRect textRect, const char* text)
    : BTextView(frame, "helptext", textRect, B_FOLLOW_ALL, B_WILL_DRAW), fText(text) {}

void HelpTextView::AttachedToWindow() {
  BTextView::AttachedToWindow();
  SetFont(be_plain_font);
  if (fText != nullptr) SetText(fText);
  SetWordWrap(true);
  MakeEditable(false);
  MakeSelectable(false);
}

// The text rectangle does not follow the view by itself; setting it anew wraps the text to the new
// width.
void HelpTextView::FrameResized(float width, float height) {
  BTextView::FrameResized(width, height);
  SetTextRect(Bounds().InsetByCopy(4, 4));
}
