// Quorlap, the coloured HTML text converter add-on: the host's image
// scaled to 125 x 70, each pixel one character of a brightness ramp chosen
// by error diffusion, coloured with the pixel's colour in 4 bits a channel,
// written as a page in the temporary folder and opened in the text editor.
#pragma once

#include <string>
#include <vector>

#include <KorvaneAddOn.h>

namespace damn {

// One coloured character.
struct colchar_t {
  char c;
  uint8 red;
  uint8 green;
  uint8 blue;
  uint8 alpha;  // always 255
};

typedef std::vector<std::vector<colchar_t>> colchar_image;

// The characters of a 32-bit bitmap (B_RGB32 or B_RGBA32), rows from the
// top; empty for any other bitmap or none.
colchar_image Quorlap(const BBitmap* bitmap);

// A channel reduced to 4 bits, repeated in the low half (0xA7 gives 0xAA).
uint8 ReduceChannel(uint8 value);

// The whole page of a converted image.
std::string Page(const colchar_image& image);

}  // namespace damn

class QuorlapHook : public KorvaneConverter {
 public:
  // Does the whole conversion of `bitmap`; a missing or not 32-bit bitmap
  // gives no page.
  QuorlapHook(BMessage* settings, KorvaneCommon* common, KorvaneDocument* document,
              BBitmap* bitmap);
  ~QuorlapHook() override;
  status_t SaveState(BMessage* into) override;
};
