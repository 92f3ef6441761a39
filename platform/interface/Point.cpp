// Points: the few operations that need a rectangle or output.
#include <Point.h>

#include <stdio.h>

#include <Rect.h>

const BPoint B_ORIGIN(0, 0);

void BPoint::PrintToStream() const { printf("BPoint(x:%.0f, y:%.0f)\n", x, y); }
