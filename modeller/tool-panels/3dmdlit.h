/* The light tools: the light toolbox with its tool callbacks, and the "Light", "Light Fadeout", "Spot Light" and "Light
   Aim" panels whose typed values apply at once to the first selected light.

   Everything works on the lights of the global edit state edit3d in the
   light selection; a panel callback finding no light in the first
   selection entry does nothing. No light change pushes an undo step. Every
   callback returns 1. The panel records are static, built on first use;
   their child arrays, the object-name list of "Light Aim" and the colour
   swatch of "Light" are tracked blocks freed by paramFreeLights at program
   end. */
#ifndef MD3DLIT_H
#define MD3DLIT_H

#include "action3d.h"
#include "grframe.h"

#define LIGHT3D_TOOLS 5
extern toolFuncDef light3dFunc[LIGHT3D_TOOLS];
/* Loads the icons and tips of the table from the settings and hands it to
   the action switch; the result of the load. */
int lightInitTools(void);

/* A cone angle in whole degrees brought into 0..359 by whole turns. */
int lightWrapAngle(int degrees);

int select3dLightCallback(grObjDef *caller);
int move3dLightCallback(grObjDef *caller);
int add3dLightCallback(grObjDef *caller);
int add3dSpotLightCallback(grObjDef *caller);
/* Also the light popup's entry (no argument): deletes the selected lights
   while more than one light is left; an entry naming no light of the scene
   (or one already deleted) is passed over. */
int del3dLightCallback(void);

void paramsLightInit(void);
void paramsLightFadeInit(void);
void paramsLightDirInit(void);
void paramsLightPointToInit(void);
/* Registers the four panels with the parameter area. */
void light3dRegisterPanels(void);
void paramFreeLights(void);
int paramsLightCallback(grObjDef *input);
int paramsLightColorCallback(grObjDef *button);
int paramsLightFadeCallback(grObjDef *input);
int paramsLightDirCallback(grObjDef *input);
int paramsLightPointToCallback(grObjDef *input);

#endif
