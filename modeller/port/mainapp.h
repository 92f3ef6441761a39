/* The entry of the modeller's own logic. The port layer's logic thread calls
   it once, with (0, null), after the allocator, the colour variables and the
   fixed-point tables are initialised; it builds the modeller, runs the
   toolkit's mainLoop until that ends, frees what it built and returns (the
   result is ignored). The program then quits. */
#ifndef MAINAPP_H
#define MAINAPP_H

int mainApp(int argc, char **argv);

#endif
