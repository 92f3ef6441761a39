/* Text as a solid: the characters of a string extruded from a TrueType font
   and joined into one mesh. */
#ifndef TTFTEXT_H
#define TTFTEXT_H

#include "3d.h"
#include "ttf.h"

/* Each outlined character's glyph extruded (steps per arc half) 1 / scale
   deep at its pen position (ttfPenNext), all joined, every face split into
   convex ones (as the renderer draws them), then scaled by scale (0 counts
   as 1) and moved so that the barycentre is the origin: text one unit
   deep. None without a font or a string, for an empty string, when no
   character has an outline, or when one mesh cannot hold all their faces
   (ttfStringFacesFit, asked before any is made). */
obj3dDef *ttfGetStringObj3d(const ttfFontDef *font, const char *string, int steps, float scale);

#endif
