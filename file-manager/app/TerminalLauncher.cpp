// The Terminal program: opens the desktop's terminal emulator running the
// command it is given (the file manager passes "/bin/sh -l"), with this
// program's environment.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <unistd.h>

#include <vector>

int main(int argc, char** argv) {
  std::vector<char*> command;
  command.push_back(const_cast<char*>("x-terminal-emulator"));
  if (argc > 1) command.push_back(const_cast<char*>("-e"));
  for (int i = 1; i < argc; i++) command.push_back(argv[i]);
  command.push_back(nullptr);
  execvp(command[0], command.data());
  fprintf(stderr, "Terminal: cannot start %s: %s\n", command[0], strerror(errno));
  return 127;
}
