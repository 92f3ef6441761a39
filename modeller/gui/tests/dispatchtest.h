/* A fixture base for tests that drive one window through the dispatch over
   the port in memory: events to the window with id, and the drawing calls
   found in the port's log by their text. */
#ifndef DISPATCHTEST_H
#define DISPATCHTEST_H

#include <gtest/gtest.h>

#include <algorithm>
#include <initializer_list>
#include <string>

#include "fakeport.h"
#include "graphobj.h"

class DispatchTest : public ::testing::Test {
 protected:
  int id = 0; /* the window, once the fixture opened it */

  int ev(int type, int x, int y, int key = 0) { return mainEvent(id, type, x, y, key); }
  /* A press and a release at the same place. */
  void click(int x, int y) {
    ev(grEvButtonDown, x, y);
    ev(grEvButtonUp, x, y);
  }
  /* "what 3: a b c d": the window's id is filled in. */
  std::string at(const std::string &what, std::initializer_list<int> values) const {
    std::string s = what + " " + std::to_string(id) + ":";
    for (int v : values) s += " " + std::to_string(v);
    return s;
  }
  /* Where the line stands in the log; -1 when it is not there. */
  static int logIndex(const std::string &line) {
    auto it = std::find(fakeLog.begin(), fakeLog.end(), line);
    return it == fakeLog.end() ? -1 : (int)(it - fakeLog.begin());
  }
  static bool logged(const std::string &line) { return logIndex(line) >= 0; }
};

#endif
