// A suite program for the registry's tests: runs as the application of the
// signature given, says "r" on standard output once it is entered, and
// quits when its standard input ends.
#include <Application.h>

#include <unistd.h>

int main(int argc, char** argv) {
  if (argc != 2) return 2;
  BApplication app(argv[1]);
  if (write(1, "r", 1) != 1) return 1;
  char byte;
  while (read(0, &byte, 1) > 0) {
  }
  return 0;
}
