// The command-line restart tool's entry point.
#include "command.h"

#include <iostream>

int main(int argc, char** argv) { return sorvix::RunCommandLine(argc, argv, std::cout); }
