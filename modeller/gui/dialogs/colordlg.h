/* The modal colour choosers. Each opens centred and runs until Ok or
   Cancel; none may be opened from within itself (such a call returns its
   argument at once).

   "Colors" (askColor, askRgb): three vertical red, green and blue
   scrollbars (the top is 255) and ten preset buttons. "Select a Color"
   (colorSelectWinOpen): a grid of the 216 cube colours, horizontal red,
   green, blue and brightness scrollbars and three decimal fields. */
#ifndef COLORDLG_H
#define COLORDLG_H

/* A colour of the colour cube: the chosen index, or the given one after
   Cancel or the close box. An index 216 to 255 (no colour) shows the
   scrollbars at the top and comes back as 255 unless a colour is chosen. */
int askColor(int index);

/* A true colour 0x00RRGGBB: the chosen one, the given one after Cancel,
   the one being edited after the close box. */
int askRgb(int color);

/* A true colour 0x00RRGGBB from "Select a Color": the chosen one after
   Ok, the given one otherwise. */
int colorSelectWinOpen(int color);

#endif
