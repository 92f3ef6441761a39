/* The toolkit's built-in images, drawn with grPutRaster: arrows for the
   numeric inputs, scrollbars and submenus, the check and mark of menu items,
   the combo box button, the two radio marks and the open and close boxes of
   the trees. Static records: callers never change or free them. */
#ifndef GRICONS_H
#define GRICONS_H

#include "raster.h"

extern rasterDef rstUpArrow;    /* 7 x 4, black, pointing up */
extern rasterDef rstDownArrow;  /* 7 x 4, black, pointing down */
extern rasterDef rstRightArrow; /* 4 x 7, black, pointing right */
extern rasterDef rstChecked;    /* 7 x 7, black check mark */
extern rasterDef rstMarked;     /* 7 x 7, black disc */
extern rasterDef i_menu;        /* 9 x 5, blue, pointing down */
extern rasterDef i_radio_on;    /* 16 x 16, red disc in a rim */
extern rasterDef i_radio_off;   /* 16 x 16, black disc in a rim */
extern rasterDef t_minus;       /* 9 x 9, an open tree node: a bar in a box */
extern rasterDef t_cross;       /* 9 x 9, a closed tree node: a cross in a box */

#endif
