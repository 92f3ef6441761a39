/* The toolkit's kind table: each widget kind's functions and dispatch
   flags, by grObjType value, and the popup menu hooks. A kind without
   functions draws nothing and answers 1 to every event. */
#include <stddef.h>

#include "graphobj.h"
#include "gr_edit.h"
#include "grbutton.h"
#include "grcombo.h"
#include "grcontainer.h"
#include "grdropdown.h"
#include "grgrid.h"
#include "grinput.h"
#include "grlist.h"
#include "grmenu.h"
#include "grradio.h"
#include "grresizer.h"
#include "grscroll.h"
#include "grstatebar.h"
#include "grstatic.h"
#include "grtab.h"
#include "grtool.h"

/* Flags of the rows. */
#define FOCUS GR_KIND_TAKES_FOCUS
#define PASSES GR_KIND_PASSES
#define HOLDS (GR_KIND_CONTAINER | GR_KIND_TAKES_FOCUS)

const grKindDef grToolkitKinds[GR_NB_KINDS] = {
    /* grUser: its functions are in the object itself */ {NULL, NULL, NULL, FOCUS},
    /* grButton */ {buttonEvent, buttonDraw, NULL, FOCUS},
    /* grRadio */ {radioEvent, radioDraw, NULL, FOCUS},
    /* grInput */ {inputEvent, inputDraw, inputCommit, FOCUS},
    /* grPrompt */ {NULL, promptDraw, NULL, PASSES},
    /* grText */ {NULL, textDraw, NULL, PASSES},
    /* grVScroll */ {vScrollEvent, vScrollDraw, NULL, 0},
    /* grHScroll */ {hScrollEvent, hScrollDraw, NULL, 0},
    /* grSelect */ {selectEvent, selectDraw, NULL, FOCUS},
    /* grCombo */ {comboEvent, comboDraw, NULL, 0},
    /* grGroup */ {NULL, groupDraw, NULL, PASSES},
    /* grImage */ {imageEvent, imageDraw, NULL, 0},
    /* grMenu */ {menuEvent, menuDraw, NULL, 0},
    /* grGraphic */ {graphicEvent, graphicDraw, NULL, PASSES},
    /* grTextEdit */ {textEditEvent, textEditDraw, NULL, FOCUS},
    /* grToolGrp */ {toolGrpEvent, toolGrpDraw, NULL, 0},
    /* grStateBar */ {NULL, stateBarDraw, NULL, PASSES},
    /* grExStateBar */ {NULL, exStateBarDraw, NULL, PASSES},
    /* grOption */ {optionEvent, optionDraw, NULL, 0},
    /* grContainer */ {containerEvent, containerDraw, containerCommit, HOLDS},
    /* grGridContainer */ {gridContainerEvent, gridContainerDraw, gridContainerCommit, HOLDS},
    /* grDropDownButton */ {dropDownButtonEvent, dropDownButtonDraw, dropDownButtonCommit, HOLDS},
    /* grMenuBar */ {menuBarEvent, menuBarDraw, NULL, FOCUS},
    /* grSlider */ {sliderEvent, sliderDraw, NULL, 0},
    /* grTabObj */ {tabObjEvent, tabObjDraw, NULL, FOCUS},
    /* grStateButton */ {stateButtonEvent, buttonDraw, NULL, FOCUS},
    /* grResizer */ {resizerEvent, resizerDraw, NULL, 0},
    /* grIntInput */ {intInputEvent, intInputDraw, intInputCommit, FOCUS},
    /* grFfvalInput */ {ffvalInputEvent, ffvalInputDraw, ffvalInputCommit, FOCUS},
};

const grKindDef *grKinds = grToolkitKinds;

grPopupHooksDef grPopupHooks = {popupMenuShown, popupMenuEvent, popupMenuDraw};
