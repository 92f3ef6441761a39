// Fatal-error routing of the maze game and readable type names.
#include "Fatal.h"

#include <String.h>

#include <cxxabi.h>

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <mutex>
#include <string>

namespace {
FatalHandler sHandler = nullptr;
char sLastError[2048] = "";
std::mutex sNamesLock;
}  // namespace

void SetFatalHandler(FatalHandler handler) { sHandler = handler; }

void DisplayFatalError(const char* format, ...) {
  char text[2048];
  va_list args;
  va_start(args, format);
  utf8_vformat(text, sizeof text, format, args);
  va_end(args);
  // The finished text is stored before the handler runs, so a handler that calls LastFatalError
  // already sees this message. Copying through "%s" keeps percent signs in it from being read as
  // directives.
  snprintf(sLastError, sizeof sLastError, "%s", text);
  if (sHandler != nullptr)
    sHandler(text);
  else
    fprintf(stderr, "%s\n", text);
}

const char* LastFatalError() { return sLastError; }
void ClearFatalError() { sLastError[0] = '\0'; }

const char* TypeName(const std::type_info& type) {
  // Demangled names are cached so the pointers stay valid.
  static std::map<std::string, std::string> names;
  // The lock covers both the lookup and the insertion. Entries are not erased or changed
  // afterwards, and map nodes stay put when others are added.
  std::lock_guard<std::mutex> hold(sNamesLock);
  auto found = names.find(type.name());
  if (found != names.end()) return found->second.c_str();
  int status = 0;
  char* plain = abi::__cxa_demangle(type.name(), nullptr, nullptr, &status);
  std::string name = (status == 0 && plain != nullptr) ? plain : type.name();
  // The demangler allocates its result with malloc; free also accepts the null of a failed call,
  // when the raw name is cached instead.
  free(plain);
  return names.emplace(type.name(), name).first->second.c_str();
}
