// BPicture: drawing recorded once and drawn again wherever it is needed.
//
// A view records into a picture between BView::BeginPicture and
// EndPicture: the drawing calls paint the picture instead of the window,
// in the view's coordinates, and the picture keeps what they painted (the
// pixels with their coverage; nothing else). BView::DrawPicture draws it
// with its origin at a point, over what lies beneath where it was drawn,
// so a picture recorded in a 20 x 20 view at (0, 0) lands at where + (0, 0).
// Recording into a picture replaces what it held.
//
// Pictures are plain values: copies are independent, the owner deletes
// them. Not locked: used by one thread at a time (the recording view's
// window holds its lock while recording).
#pragma once

#include <Rect.h>

#include <memory>

class BBitmap;
class BView;

class BPicture {
 public:
  BPicture();
  BPicture(const BPicture& other);
  BPicture& operator=(const BPicture& other);
  virtual ~BPicture();

  // The area drawn, in the recording view's coordinates (invalid when
  // nothing was drawn).
  BRect Frame() const;
  // The recorded pixels (B_RGBA32, Frame()'s size), or null when nothing
  // was drawn.
  const BBitmap* Bitmap() const { return fBitmap.get(); }

 private:
  friend class BView;

  // Recording: the canvas covers `bounds` of the recording view.
  void _Begin(BRect bounds);
  // Keeps only the drawn part of the canvas.
  void _End();

  std::unique_ptr<BBitmap> fBitmap;
  BPoint fOrigin;  // where the bitmap's top left lies in view coordinates
};
