// Drawing shared by the controls: the panel look (grey, bevelled frames,
// a blue focus mark) so every control draws its frame and text the same
// way. Internal to the kit; every call draws into a view the caller has
// locked, with the view's colours left as they were.
#pragma once

#include <GraphicsDefs.h>
#include <Rect.h>

class BView;

namespace interface_kit {

// A raised frame (light top and left, dark bottom and right) filled with
// the panel colour, or sunken (dark top and left) when `pressed`.
void DrawBevel(BView* view, BRect frame, bool pressed);
// A sunken one-pixel frame round a white field (text fields, check boxes,
// list and bar wells).
void DrawWell(BView* view, BRect frame, rgb_color fill);
// The keyboard focus mark: a one-pixel frame in the navigation colour.
void DrawFocusMark(BView* view, BRect frame);
// Text with its baseline at `baseline`, in the control text colour, or
// grey when disabled; OVER mode so the background shows between glyphs.
void DrawLabel(BView* view, const char* text, BPoint baseline, bool enabled);
// The baseline that centres one line of the view's font in `frame`.
float CenteredBaseline(const BView* view, BRect frame);
// Height of one line of the view's font: ascent + descent + leading,
// rounded up.
float LineHeight(const BView* view);

}  // namespace interface_kit
