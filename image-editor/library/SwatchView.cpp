// The colour swatch and the colour window request.
#include "SwatchView.h"

#include <cstdio>
#include <cstring>

#include <AppDefs.h>
#include <Bitmap.h>
#include <Message.h>
#include <OS.h>
#include <Painter.h>
#include <TypeConstants.h>
#include <Window.h>

// The extern declaration in the header gives this constant external linkage; a const at namespace
// scope would otherwise be private to its source file.
const pattern kChecker = {{0xf0, 0xf0, 0xf0, 0xf0, 0x0f, 0x0f, 0x0f, 0x0f}};

namespace {

rgb_color C(uint8 r, uint8 g, uint8 b, uint8 a = 255) { return rgb_color{r, g, b, a}; }

void line(Painter& p, float x1, float y1, float x2, float y2, rgb_color colour) {
  p.SetHighColor(colour);
  p.StrokeLine(BPoint(x1, y1), BPoint(x2, y2));
}

// The colour of a message's "RGBColor" field.
bool findColour(const BMessage* message, rgb_color* colour) {
  const void* data = nullptr;
  ssize_t size = 0;
  // A field of any other size is refused, so the copy below cannot read past the data; colour is
  // left untouched on failure.
  if (message->FindData("RGBColor", B_RGB_COLOR_TYPE, &data, &size) != B_OK ||
      size != ssize_t(sizeof(rgb_color)))
    return false;
  // Copied out because the found data belongs to the message.
  std::memcpy(colour, data, sizeof(rgb_color));
  return true;
}

}  // namespace

void SetColorWindow(KorvaneCommon* common, const char* title, const rgb_color& color,
                    BHandler* target) {
  if (common == nullptr) return;
  BMessage message(SWATCH_CONFIGURE);
  message.AddData("RGBColor", B_RGB_COLOR_TYPE, &color, sizeof(color), true, 1);
  // A missing title is sent as an empty string, so the field is always present.
  message.AddString("Title", title != nullptr ? title : "");
  // Only the bare pointer travels, so the message does nothing to keep the target alive.
  message.AddPointer("Target", target);
  common->SendMessage("ColorWindowAddon", &message);
}

char* RGBtoText(const rgb_color& color) {
  // Eight bytes hold the #, six digits and the terminating zero. Alpha is left out: 255, 128, 0
  // gives #FF8000.
  char* text = new char[8];
  snprintf(text, 8, "#%02X%02X%02X", color.red, color.green, color.blue);
  return text;
}

KSwatchView::KSwatchView(BRect frame, KorvaneCommon* common, const char* title, rgb_color color,
                         BMessage* message)
    : KSwatchView(frame, common, title, message) {
  SetColor(color);
}

KSwatchView::KSwatchView(BRect frame, KorvaneCommon* common, const char* title, BMessage* message)
    : BControl(frame, "", "", message, B_FOLLOW_NONE, B_WILL_DRAW),
      fCommon(common),
      fActive(false),
      fTitle(title),
      fClicks(title != nullptr ? 1 : 0),
      fBitmap(nullptr),
      fColor(C(0, 0, 0)) {
  Init();
}

KSwatchView::~KSwatchView() { delete fBitmap; }

// Can be called again to rebuild the bitmap at the current bounds. It also resets red, green and
// blue to 0 but keeps the alpha, so the colour has to be set again afterwards.
void KSwatchView::Init() {
  delete fBitmap;
  fBitmap = new BBitmap(Bounds(), B_RGB32, true);
  fColor.red = fColor.green = fColor.blue = 0;
  DrawOffscreen();
}

void KSwatchView::SetClicks(int32 clicks) { fClicks = clicks; }

// Sends no message; the code that handles a user's change calls Invoke itself.
void KSwatchView::SetColor(const rgb_color& color) {
  fColor = color;
  DrawOffscreen();
}

void KSwatchView::SetEnabled(bool enabled) {
  BControl::SetEnabled(enabled);
  DrawOffscreen();
}

void KSwatchView::DrawOffscreen() {
  Painter p;
  if (fBitmap == nullptr || !p.SetTarget(fBitmap)) return;
  // Leaves one pixel all round for the outer edge lines. A bitmap of 0-19 gives 1-18 here.
  BRect r = fBitmap->Bounds().InsetByCopy(1, 1);
  p.SetDrawingMode(B_OP_COPY);
  if (!IsEnabled()) {
    line(p, r.left, r.bottom + 1, r.right + 1, r.bottom + 1, C(239, 239, 239));
    line(p, r.right + 1, r.bottom + 1, r.right + 1, r.top, C(239, 239, 239));
    line(p, r.left, r.bottom, r.left, r.top, C(152, 152, 152));
    line(p, r.left, r.top, r.right, r.top, C(152, 152, 152));
    r.InsetBy(1, 1);
    // A disabled swatch is filled with flat grey by the shared FillRect below, so its colour is
    // not shown.
    p.SetHighColor(C(239, 239, 239));
  } else {
    // The inactive look has an outer and an inner bevel, two pixels in all: with bounds of 0-19
    // the colour fills 2-17.
    if (!fActive) {
      line(p, r.left - 1, r.top - 1, r.left - 1, r.bottom + 1, C(184, 184, 184));
      line(p, r.left - 1, r.top - 1, r.right + 1, r.top - 1, C(184, 184, 184));
      line(p, r.left, r.bottom + 1, r.right + 1, r.bottom + 1, C(255, 255, 255));
      line(p, r.right + 1, r.bottom + 1, r.right + 1, r.top, C(255, 255, 255));
      line(p, r.left, r.bottom, r.right, r.bottom, C(216, 216, 216, 216));
      line(p, r.right, r.top, r.right, r.bottom, C(216, 216, 216, 216));
      line(p, r.left, r.bottom, r.left, r.top, C(96, 96, 96));
      line(p, r.left, r.top, r.right, r.top, C(96, 96, 96));
      r.InsetBy(1, 1);
    } else {
      // Goes back to the full bitmap, then draws three rings, each one pixel further in. With
      // bounds of 0-19 the colour is left with 3-16.
      r.InsetBy(-1, -1);
      const rgb_color rings[3] = {C(0, 0, 0), C(255, 255, 255), C(0, 0, 0)};
      for (const rgb_color& ring : rings) {
        p.SetHighColor(ring);
        p.StrokeRect(r);
        r.InsetBy(1, 1);
      }
    }
    p.SetLowColor(C(255, 255, 255));
    p.SetHighColor(C(226, 226, 226));
    // The checkerboard goes down opaque before the mode changes to alpha, so that it shows through
    // a translucent colour.
    p.FillRect(r, kChecker);
    p.SetDrawingMode(B_OP_ALPHA);
    p.SetHighColor(fColor);
  }
  p.FillRect(r);
  BWindow* window = Window();
  // There is no window before the view is attached. The lock allows calls from other threads, and
  // a thread that already holds it can take it again.
  if (window != nullptr && window->Lock()) {
    Draw(Bounds());
    window->Unlock();
  }
}

void KSwatchView::Draw(BRect) {
  if (fCommon != nullptr && fTitle != nullptr) fCommon->AddTip(this, fTitle);
  if (fBitmap != nullptr) {
    SetDrawingMode(B_OP_COPY);
    // The view only copies the finished bitmap, so every change of look has to go through
    // DrawOffscreen.
    DrawBitmap(fBitmap, Bounds());
  }
}

BBitmap* KSwatchView::make_bitmap() {
  BBitmap* image = new BBitmap(BRect(0, 0, 12, 12), B_RGB32, true);
  Painter p;
  // If the painter cannot take the bitmap, the image is returned without the colour.
  if (p.SetTarget(image)) {
    p.SetDrawingMode(B_OP_ALPHA);
    p.SetHighColor(fColor);
    p.FillRect(image->Bounds());
    p.SetDrawingMode(B_OP_COPY);
    p.SetHighColor(C(0, 0, 0));
    p.StrokeRect(image->Bounds());
  }
  return image;
}

void KSwatchView::MouseDown(BPoint where) {
  if (!IsEnabled()) return;
  BMessage* current = Window() != nullptr ? Window()->CurrentMessage() : nullptr;
  int32 clicks = 0;
  // The count must match exactly: with 1, the second press of a double click does not ask again.
  if (current != nullptr && current->FindInt32("clicks", &clicks) == B_OK && clicks == fClicks)
    SetColorWindow(fCommon, fTitle, fColor, this);
  // Polls the mouse until the button is released, which invokes, or the pointer moves, which
  // starts a drag. The window's thread is held here meanwhile.
  for (;;) {
    BPoint point;
    uint32 buttons = 0;
    GetMouse(&point, &buttons);
    if (buttons == 0) {
      Invoke();
      return;
    }
    if (point != where) {
      snooze(40000);
      BMessage drag(B_PASTE);
      // The same field that MessageReceived looks for, so one swatch can be dropped on another.
      drag.AddData("RGBColor", B_RGB_COLOR_TYPE, &fColor, sizeof(fColor), true, 1);
      char* text = RGBtoText(fColor);
      // The length leaves out the terminating zero. AddData copies the bytes, so the text can be
      // freed right after.
      drag.AddData("text/plain", B_MIME_TYPE, text, ssize_t(strlen(text)));
      delete[] text;
      drag.AddString("be:types", "text/plain");
      drag.AddInt32("be:actions", B_COPY_TARGET);
      drag.AddInt32("be:actions", B_TRASH_TARGET);
      // DragMessage takes over the bitmap, so it is not deleted here. The point 6, 6 is the centre
      // of the 13-pixel image and puts it under the pointer.
      DragMessage(&drag, make_bitmap(), B_OP_ALPHA, BPoint(6, 6));
      return;
    }
    snooze(10000);
  }
}

void KSwatchView::MessageReceived(BMessage* message) {
  rgb_color colour;
  // A disabled swatch swallows a dropped colour without taking it.
  if ((message->what == 0 || message->what == B_PASTE) && findColour(message, &colour)) {
    if (IsEnabled()) {
      SetColor(colour);
      Invoke();
    }
    return;
  }
  const char* title = nullptr;
  // Both the colour and a Title must be there, though the title's text is not used; otherwise the
  // message goes on to BControl.
  if (message->what == SWATCH_SET_COLOR && findColour(message, &colour) &&
      message->FindString("Title", &title) == B_OK) {
    SetColor(colour);
    Invoke();
    return;
  }
  BControl::MessageReceived(message);
}
