/* The table of the tool panels' callbacks that the view tools call. */
#include "3dedcalls.h"

ed3dToolCallsDef ed3dToolCalls;

int ed3dCallTool(int (*callback)(void)) { return callback ? callback() : 1; }
