/* The standard libraries that every script machine gets: strings, typed
   containers, maths and files. */
#ifndef ZKSLIB_H
#define ZKSLIB_H

#include "zksfile.h"
#include "zkslist.h"
#include "zksmath.h"
#include "zksrst.h"

#endif
