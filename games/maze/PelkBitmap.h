// The game's off-screen 8-bit image and the byte loops that draw into it.
// Every operation clips to the image; inside it the results are the plain
// copies the game relies on.
#pragma once

#include <memory>

#include <Bitmap.h>

class FrameSequence;

class PelkBitmap : public BBitmap {
 public:
  PelkBitmap(BRect bounds, color_space space, bool acceptsViews, bool needsContiguous);

  // Saves and restores rows x words 32-bit words at (x, y); buffer holds
  // rows * words * 4 bytes, packed. Parts outside the image are skipped in
  // both directions alike.
  void OffLongRecord(int16 x, int16 y, int16 words, int16 rows, uint8* buffer);
  void OffLongTransfer(int16 x, int16 y, int16 words, int16 rows, const uint8* buffer);

  // Copies size's block from the first pixel of source to at.left/top;
  // BlitterSprite skips B_TRANSPARENT_8_BIT bytes, BlitterBitmap copies all.
  // Both read source rows at its own row stride.
  void BlitterSprite(const BBitmap* source, const BRect& size, const BRect& at);
  void BlitterBitmap(const BBitmap* source, const BRect& size, const BRect& at);

  // Clears a square or rectangle to index 0.
  void BlitterZap(int16 x, int16 y, int16 side);
  void BlitterZap(int16 x, int16 y, int16 width, int16 height);

  // Loads the title picture AppFolder() "Pelk Titles/" name; the caller
  // owns it. Null after "PelkBitmap $ Cannot access title file '...'.".
  BBitmap* CreateStringBitmap(const char* name);

  // Draws a title centred in area, index 0 being see-through; returns the
  // rectangle it covers.
  BRect TransferStringBitmap(const BBitmap* title, const BRect& area);

  // Draws text with the digit glyphs of lcd (frames 0-9 digits, 10 blank)
  // from at.left/top: blanks and digits advance 12 pixels, other characters
  // draw nothing.
  void DrawNumString(const FrameSequence* lcd, const BRect& at, const char* text);

 private:
  template <bool kTransparent, uint8 kSkip>
  void copyBlock(const uint8* from, int32 fromStride, int32 width, int32 height, int32 x, int32 y);
};

// Makes the game's off-screen image of width x height for the game window
// `reporter` names. Null after "<reporter> $ Cannot allocate background
// world." when there is no memory for it, or "... Invalid background
// world." when it was made without pixels or with fewer than width x
// height bytes.
std::unique_ptr<PelkBitmap> CreateBackgroundWorld(const char* reporter, int32 width, int32 height);
