// The licence-agreement window, LabelView and the etched separator.
#include "LicenseWindow.h"

#include "PositionWindow.h"

#include <Button.h>
#include <Font.h>
#include <Message.h>
#include <ScrollView.h>

#include <stdlib.h>
#include <string.h>

// The largest size a styled run of a licence is shown at: a licence is
// read, and huge sizes from a package cost only time and memory.
constexpr float kLargestLicenceSize = 72;

// The text rectangle passed here is a placeholder; AttachedToWindow sets the real one from the
// view's bounds. A null text gives an empty label.
LabelView::LabelView(BRect frame, const char* text)
    : BTextView(frame, "", BRect(0, 0, 100, 10), B_FOLLOW_LEFT_RIGHT | B_FOLLOW_TOP,
                B_WILL_DRAW | B_FRAME_EVENTS) {
  SetText(text != nullptr ? text : "");
}

// The parent is known only once the view is attached, so its colour is taken here. The low colour
// follows the view colour so that the smoothed edges of the letters blend into the same
// background.
void LabelView::AttachedToWindow() {
  BTextView::AttachedToWindow();
  if (Parent() != nullptr) SetViewColor(Parent()->ViewColor());
  SetLowColor(ViewColor());
  SetTextRect(Bounds().InsetByCopy(2, 2));
  SetWordWrap(true);
  MakeSelectable(false);
  MakeEditable(false);
  BFont font(be_plain_font);
  font.SetSize(10);
  SetFontAndColor(0, TextLength(), &font);
}

void LabelView::FrameResized(float width, float height) {
  BTextView::FrameResized(width, height);
  // Lines wrap at the text rectangle, not at the view's frame, so without this they would keep
  // their old width.
  SetTextRect(Bounds().InsetByCopy(2, 2));
}

// Grey at y with white one pixel below reads as a groove. The view's high colour is put back
// afterwards, so the caller's later drawing keeps its colour.
void DrawHSeparator(float left, float right, float y, BView* view) {
  const rgb_color high = view->HighColor();
  view->SetHighColor(128, 128, 128);
  view->StrokeLine(BPoint(left, y), BPoint(right, y));
  view->SetHighColor(255, 255, 255);
  view->StrokeLine(BPoint(left, y + 1), BPoint(right, y + 1));
  view->SetHighColor(high);
}

LicenseWindow::LicenseWindow(const char* text, bool* declined, int32 length, const char* formatting,
                             int32 styleLength)
    : ModalDialog(BRect(0, 0, 600, 400), "license", B_MODAL_WINDOW, B_NOT_CLOSABLE),
      fDeclined(declined) {
  *fDeclined = false;
  PositionWindow(this, 0.5, 0.5);
  SetSizeLimits(300, 8192, 200, 8192);
  AddChild(new LicenseView(Bounds(), text, length, formatting, styleLength));
  // Showing runs the window's thread and gives up the constructor's lock;
  // the second level keeps the window with this thread until the caller
  // waits, so an answer given at once cannot end the window under it.
  Lock();
  Show();
}

// Both buttons send B_QUIT_REQUESTED, and only the one from "Disagree" carries "cancelled".
// Finding the field is what counts, not its value; without it the flag keeps the false set by the
// constructor. The flag is written before the window's thread ends, so a caller that has waited
// for that thread reads the final answer.
bool LicenseWindow::QuitRequested() {
  bool cancelled = false;
  BMessage* message = CurrentMessage();
  if (message != nullptr && message->FindBool("cancelled", &cancelled) == B_OK) *fDeclined = true;
  return true;
}

LicenseView::LicenseView(BRect frame, const char* text, int32 length, const char* formatting,
                         int32 styleLength)
    : BView(frame, "top", B_FOLLOW_ALL, B_WILL_DRAW | B_FRAME_EVENTS),
      fLength(text != nullptr && length > 0 ? length : 0),
      fFormatting(nullptr),
      fStyleLength(0) {
  SetViewColor(light_gray_background);
  // The extra byte holds the terminator, so a null text or a length of zero or less still gives a
  // valid empty string.
  fLicence = static_cast<char*>(malloc((size_t)fLength + 1));
  if (fLength > 0) memcpy(fLicence, text, (size_t)fLength);
  fLicence[fLength] = 0;
  if (formatting != nullptr && styleLength > 0) {
    fFormatting = static_cast<char*>(malloc((size_t)styleLength));
    memcpy(fFormatting, formatting, (size_t)styleLength);
    fStyleLength = styleLength;
  }
}

// Frees the copies of a view that was never attached; after AttachedToWindow both pointers are
// null and free does nothing.
LicenseView::~LicenseView() {
  free(fLicence);
  free(fFormatting);
}

void LicenseView::AttachedToWindow() {
  // Leaves 14 for the vertical scroll bar and 40 for the buttons. With bounds of 600 x 400 the
  // inset gives (16, 16, 584, 384) and the text view ends at 570 and 344; the buttons then span
  // 360 to 384.
  BRect frame = Bounds().InsetByCopy(16, 16);
  frame.right -= 14;
  frame.bottom -= 40;
  // A text rectangle is in the text view's own coordinates, hence the shift to the origin before
  // the inset.
  BRect textRect = frame.OffsetToCopy(0, 0).InsetByCopy(3, 3);
  fText = new BTextView(frame, "licensetext", textRect, B_FOLLOW_ALL, B_WILL_DRAW);
  BScrollView* scroller =
      new BScrollView("scroller", fText, B_FOLLOW_ALL, B_NAVIGABLE, false, true, B_FANCY_BORDER);
  AddChild(scroller);
  scroller->MakeFocus(true);
  fText->SetText(fLicence, fLength);
  fText->SetWordWrap(true);
  fText->MakeEditable(false);
  fText->MakeSelectable(false);
  text_run_array* runs = nullptr;
  if (fFormatting != nullptr) {
    int32 size = fStyleLength;
    runs = BTextView::UnflattenRunArray(fFormatting, &size);
  }
  if (runs != nullptr) {
    for (int32 i = 0; i < runs->count; i++)
      if (runs->runs[i].font.Size() > kLargestLicenceSize)
        runs->runs[i].font.SetSize(kLargestLicenceSize);
    // Must come before SetRunArray: a text view that is not stylable keeps one style for its whole
    // text.
    fText->SetStylable(true);
    fText->SetRunArray(0, fLength, runs);
    BTextView::FreeRunArray(runs);
  } else {
    BFont font(be_fixed_font);
    font.SetSize(11);
    font.SetSpacing(B_BITMAP_SPACING);
    fText->SetFontAndColor(0, fLength, &font);
  }
  // The text view now has its own copy of the text and styles. The pointers are cleared so that
  // the destructor does not free them again.
  free(fFormatting);
  fFormatting = nullptr;
  free(fLicence);
  fLicence = nullptr;

  BRect r = Bounds().InsetByCopy(16, 16);
  BButton* agree = new BButton(BRect(r.right - 80, r.bottom - 24, r.right, r.bottom), "ok", "Agree",
                               new BMessage(B_QUIT_REQUESTED), B_FOLLOW_RIGHT | B_FOLLOW_BOTTOM,
                               B_WILL_DRAW | B_NAVIGABLE);
  BMessage* disagree = new BMessage(B_QUIT_REQUESTED);
  disagree->AddBool("cancelled", true);
  BButton* cancel = new BButton(
      BRect(r.right - 80 - 16 - 80, r.bottom - 24, r.right - 80 - 16, r.bottom), "cancel",
      "Disagree", disagree, B_FOLLOW_RIGHT | B_FOLLOW_BOTTOM, B_WILL_DRAW | B_NAVIGABLE);
  AddChild(cancel);
  AddChild(agree);
  agree->MakeDefault(true);
}

void LicenseView::FrameResized(float width, float height) {
  BView::FrameResized(width, height);
  // There is no text view until AttachedToWindow has run, so an earlier resize is passed over.
  if (fText != nullptr) fText->SetTextRect(fText->Bounds().InsetByCopy(3, 3));
}
