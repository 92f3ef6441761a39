/* The functions of each widget kind, by grObjType value. Each widget module
   fills its kind's entry; a kind without functions yet draws nothing and
   answers 1 to every event. */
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

grKindDef grKinds[GR_NB_KINDS] = {
    /* grUser: its functions are in the object itself */ {NULL, NULL, NULL},
    /* grButton */ {buttonEvent, buttonDraw, NULL},
    /* grRadio */ {radioEvent, radioDraw, NULL},
    /* grInput */ {inputEvent, inputDraw, inputCommit},
    /* grPrompt */ {NULL, promptDraw, NULL},
    /* grText */ {NULL, textDraw, NULL},
    /* grVScroll */ {vScrollEvent, vScrollDraw, NULL},
    /* grHScroll */ {hScrollEvent, hScrollDraw, NULL},
    /* grSelect */ {selectEvent, selectDraw, NULL},
    /* grCombo */ {comboEvent, comboDraw, NULL},
    /* grGroup */ {NULL, groupDraw, NULL},
    /* grImage */ {imageEvent, imageDraw, NULL},
    /* grMenu */ {menuEvent, menuDraw, NULL},
    /* grGraphic */ {graphicEvent, graphicDraw, NULL},
    /* grTextEdit */ {textEditEvent, textEditDraw, NULL},
    /* grToolGrp */ {toolGrpEvent, toolGrpDraw, NULL},
    /* grStateBar */ {NULL, stateBarDraw, NULL},
    /* grExStateBar */ {NULL, exStateBarDraw, NULL},
    /* grOption */ {optionEvent, optionDraw, NULL},
    /* grContainer */ {containerEvent, containerDraw, containerCommit},
    /* grGridContainer */ {gridContainerEvent, gridContainerDraw, gridContainerCommit},
    /* grDropDownButton */ {dropDownButtonEvent, dropDownButtonDraw, dropDownButtonCommit},
    /* grMenuBar */ {menuBarEvent, menuBarDraw, NULL},
    /* grSlider */ {sliderEvent, sliderDraw, NULL},
    /* grTabObj */ {tabObjEvent, tabObjDraw, NULL},
    /* grStateButton */ {stateButtonEvent, buttonDraw, NULL},
    /* grResizer */ {resizerEvent, resizerDraw, NULL},
    /* grIntInput */ {intInputEvent, intInputDraw, intInputCommit},
    /* grFfvalInput */ {ffvalInputEvent, ffvalInputDraw, ffvalInputCommit},
};

grPopupHooksDef grPopupHooks = {popupMenuShown, popupMenuEvent, popupMenuDraw};
