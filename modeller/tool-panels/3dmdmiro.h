/* The mirror tool: its toolbox, the "Miror" panel of the plane thickness, and the OK that either adds the symmetrical
   mesh as a new object or turns the picked object into a symmetrical one.

   The three picks are the first three entries of the global selection
   (newest first), vertices of one object; the thickness is
   edit3d.mirorThickness, shared with the views' handlers. A pick that
   spans no plane (entries of other objects, an index outside the mesh,
   three vertices on a line) is refused with a message and the picking goes
   on. The panel record is static, built on first use; its child array is a
   tracked block freed by paramFreeMiror at program end. Every callback
   returns 1. */
#ifndef MD3DMIRO_H
#define MD3DMIRO_H

#include "action3d.h"
#include "grframe.h"
#include "toolframe.h"

#define MIROR3D_TOOLS 4
extern toolFuncDef miror3dFunc[MIROR3D_TOOLS];
/* Registers the panel and the table, loads the table's icons and tips
   from the settings; the result of the load. */
int miror3dInitTools(void);

/* The toolbox: pick the vertices (action 12), drag the thickness (14),
   OK, cancel (back to the object tools, the picks kept). */
int mirorSelectCallback(grObjDef *caller);
int mirorPlaneThicknessCallback(grObjDef *caller);
int mirorOkCallback(grObjDef *caller);
int mirorCancelCallback(grObjDef *caller);

/* "Miror": one float input, the thickness (at least 0). */
extern paramsPanelDef paramsMiror;
void paramsMirorInit(void);
int paramsMirorCallback(grObjDef *input);
void paramFreeMiror(void);

#endif
