/* The modeller's program entry. */
#include "zkbe_app.h"

int main() { return zkguiMain(); }
