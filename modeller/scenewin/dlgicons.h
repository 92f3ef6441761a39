/* The icons of the modelling dialogs' tool groups (select, add and remove a point, show control points, zoom, smoothing, grid step), drawn from text pictures. */
#ifndef DLGICONS_H
#define DLGICONS_H

#include "raster.h"

typedef enum {
  DLG_ICON_SELECT,
  DLG_ICON_ADD_POINT,
  DLG_ICON_REMOVE_POINT,
  DLG_ICON_SHOW_POINTS,
  DLG_ICON_ZOOM,
  DLG_ICON_SMOOTH,
  DLG_ICON_GRID_STEP,
  DLG_NB_ICONS
} dlgIconType;

/* The icon, 16 x 16, transparent pixels -1; a static raster of the module
   (never freed). Null for an unknown icon. */
rasterDef *dlgIcon(int icon);

/* The side of every dialog icon. */
#define DLG_ICON_SIZE 16

/* A 16 x 16 icon drawn from a text picture of 16 rows ('#' black, 'r'
   red, 'b' blue, 'g' green, anything else transparent): made into the
   caller's raster and pixels (DLG_ICON_SIZE squared) the first time,
   given back as they are afterwards. */
rasterDef *dlgIconFromPicture(rasterDef *icon, int *pixels, const char *const picture[DLG_ICON_SIZE]);

#endif
