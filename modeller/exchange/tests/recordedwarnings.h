// The windows' warnings, recorded in place of the dialog for tests where no
// program runs to show them. It defines the program's displayWarningMsg, so
// exactly one source of a test program includes it.
#pragma once

#include <string>
#include <vector>

static std::vector<std::string> &warnings() {
  static std::vector<std::string> shown;
  return shown;
}
int displayWarningMsg(const char *title, const char *message, const char *, const char *, const char *) {
  warnings().push_back(std::string(title) + ": " + message);
  return 1;
}
