// BPicture: the recording canvas, trimming it to what was drawn, and the
// view's recording and drawing calls.
#include <Picture.h>

#include <Bitmap.h>
#include <View.h>

#include <string.h>

// Records a view's drawing into an offscreen bitmap and replays it as one blended image.
// BeginPicture allocates a clear canvas the size of the view, _PrepareRecording points the view's
// painter at it, and EndPicture cuts it down to the painted pixels. The bitmap and fOrigin go
// together: the origin places the bitmap in view coordinates and moves with each trim.
BPicture::BPicture() = default;

BPicture::BPicture(const BPicture& other) : fOrigin(other.fOrigin) {
  if (other.fBitmap) fBitmap = std::make_unique<BBitmap>(other.fBitmap.get());
}

BPicture& BPicture::operator=(const BPicture& other) {
  if (this == &other) return *this;
  fBitmap.reset(other.fBitmap ? new BBitmap(other.fBitmap.get()) : nullptr);
  fOrigin = other.fOrigin;
  return *this;
}

BPicture::~BPicture() = default;

BRect BPicture::Frame() const {
  if (!fBitmap) return BRect();
  return fBitmap->Bounds().OffsetByCopy(fOrigin);
}

void BPicture::_Begin(BRect bounds) {
  const BRect size(0, 0, bounds.IntegerWidth(), bounds.IntegerHeight());
  fBitmap = std::make_unique<BBitmap>(size, B_RGBA32);
  // Without a canvas, _PrepareRecording returns false and _End returns early, so the picture stays
  // empty.
  if (!fBitmap->IsValid()) {
    fBitmap.reset();
    return;
  }
  // _End takes zero alpha to mean untouched, so the canvas must start fully clear.
  memset(fBitmap->Bits(), 0, (size_t)fBitmap->BitsLength());
  fOrigin = bounds.LeftTop();
}

void BPicture::_End() {
  if (!fBitmap) return;
  // The smallest rectangle holding every pixel with some coverage.
  const int32 width = fBitmap->PixelWidth(), height = fBitmap->PixelHeight();
  const uint8* bits = (const uint8*)fBitmap->Bits();
  const int32 bpr = fBitmap->BytesPerRow();
  int32 left = width, right = -1, top = height, bottom = -1;
  for (int32 y = 0; y < height; y++) {
    const uint32* row = (const uint32*)(bits + (size_t)y * bpr);
    for (int32 x = 0; x < width; x++) {
      if ((row[x] >> 24) == 0) continue;
      if (x < left) left = x;
      if (x > right) right = x;
      if (y < top) top = y;
      bottom = y;
    }
  }
  if (right < 0) {
    fBitmap.reset();
    return;
  }
  // Ink at x 3..7 and y 2..4 gives a 5 x 3 bitmap, and fOrigin moves by (3, 2). The old canvas
  // must live until its rows are copied.
  auto trimmed = std::make_unique<BBitmap>(BRect(0, 0, right - left, bottom - top), B_RGBA32);
  for (int32 y = top; y <= bottom; y++)
    memcpy((uint8*)trimmed->Bits() + (size_t)(y - top) * trimmed->BytesPerRow(),
           bits + (size_t)y * bpr + (size_t)left * 4, (size_t)(right - left + 1) * 4);
  fBitmap = std::move(trimmed);
  fOrigin += BPoint((float)left, (float)top);
}

// ---- the view's side ----

void BView::BeginPicture(BPicture* picture) {
  // Recordings don't nest: a running one is finished first, even when the new picture is null.
  if (fRecording != nullptr) EndPicture();
  if (picture == nullptr) return;
  picture->_Begin(Bounds());
  fRecording = picture;
}

BPicture* BView::EndPicture() {
  BPicture* picture = fRecording;
  if (picture == nullptr) return nullptr;
  fRecording = nullptr;
  picture->_End();
  // The painter goes back to the window at the next drawing call.
  fPainterBits = nullptr;
  return picture;
}

bool BView::_PrepareRecording() {
  BBitmap* canvas = fRecording->fBitmap.get();
  if (canvas == nullptr) return false;
  fPainter.SetTarget(canvas);
  fPainter.SetClipping(nullptr);
  // Maps view coordinates to canvas pixels: with fOrigin (10, 5), view point (12, 5) lands on (2,
  // 0).
  fPainter.SetOrigin(BPoint(-fRecording->fOrigin.x, -fRecording->fOrigin.y));
  fPainterBits = nullptr;
  return true;
}

void BView::DrawPicture(const BPicture* picture) { DrawPicture(picture, PenLocation()); }

void BView::DrawPicture(const BPicture* picture, BPoint where) {
  if (picture == nullptr || picture->fBitmap == nullptr) return;
  const drawing_mode mode = DrawingMode();
  // Blending by alpha keeps the target visible where the picture has no coverage; the caller's
  // mode is put back afterwards.
  SetDrawingMode(B_OP_ALPHA);
  DrawBitmap(picture->fBitmap.get(), where + picture->fOrigin);
  SetDrawingMode(mode);
}
