/* The kind table for the dispatch tests: empty, so that every test installs
   the functions it observes and no widget module is needed. */
#include "graphobj.h"

grKindDef grKinds[GR_NB_KINDS];
grPopupHooksDef grPopupHooks;
