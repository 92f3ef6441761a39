/* The menu commands that hand the scene to outside renderers and programs: the Rendering menu's POV-Ray and RenderMan
 * windows and the File menu's DirectX and C source exports. Commands return 1. */
#ifndef MODCMDRENDER_H
#define MODCMDRENDER_H

#include "grmenu.h"

/* "POV ..." and "Rib (BMRT) ...": their export windows. */
int export3dPovCallback(grObjDef *object);
int export3dRibCallback(grObjDef *object);
/* "Export to DirectX .x": asks for the file and writes every scene
   object's mesh; warns when the file could not be written. */
int exportDirectXCallback(grObjDef *object);
/* "Export to C code": with an object selected, asks for the file and a
   name prefix (the object's name by default) and writes its mesh; warns
   when the file could not be written. Nothing without a selected object. */
int export3dToCCallback(grObjDef *object);

#endif
