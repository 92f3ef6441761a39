/* For the tests of buttons, static widgets, inputs and prompts: installs
   the toolkit's rows of those kinds in a test's kind table, and reads the
   fake port's log. */
#ifndef BUTTONKINDS_H
#define BUTTONKINDS_H

#include <string>
#include <vector>

#include "fakeport.h"
#include "grbutton.h"
#include "grinput.h"
#include "grstatic.h"
#include "kindtable.h"

inline void installButtonKinds(ScopedKinds &kinds) {
  kinds.install(
      {grButton, grInput, grPrompt, grText, grGroup, grImage, grGraphic, grStateButton, grIntInput, grFfvalInput});
}

/* The log lines that begin with the prefix. */
inline std::vector<std::string> logged(const std::string &prefix) {
  std::vector<std::string> out;
  for (auto &line : fakeLog)
    if (line.compare(0, prefix.size(), prefix) == 0) out.push_back(line);
  return out;
}

inline bool wasLogged(const std::string &line) {
  for (auto &l : fakeLog)
    if (l == line) return true;
  return false;
}

/* The colour set last before the line was last logged: "none" when no
   colour was set before it, "not drawn" when it was not logged. */
inline std::string lastColorOf(const std::string &line) {
  std::string color = "none", found = "not drawn";
  for (auto &l : fakeLog) {
    if (l == line) found = color;
    if (l.compare(0, 6, "color ") == 0) color = l.substr(6);
  }
  return found;
}

/* A widget record of any kind with its head filled. */
template <class T>
T makeWidget(int type, grWindowDef *owner, int x, int y, int w, int h) {
  T t = T();
  t.type = (unsigned char)type;
  t.owner = owner;
  t.x = x;
  t.y = y;
  t.width = w;
  t.height = h;
  return t;
}

#endif
