// A scoped fixture that records fatal errors of the maze game instead of
// quitting.
#pragma once

#include "Fatal.h"

#include <string>
#include <vector>

class FatalRecorder {
 public:
  FatalRecorder() {
    Texts().clear();
    SetFatalHandler([](const char* text) { Texts().push_back(text); });
  }
  ~FatalRecorder() { SetFatalHandler(nullptr); }
  static std::vector<std::string>& Texts() {
    static std::vector<std::string> texts;
    return texts;
  }
  std::string Last() const { return Texts().empty() ? std::string() : Texts().back(); }
};
