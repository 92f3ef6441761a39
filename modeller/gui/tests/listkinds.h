/* For the tests of radios, options, select lists, combo boxes, scrollbars,
   sliders, tool groups and state bars: installs the toolkit's rows of those
   kinds in a test's kind table, and a fixture with one open window whose
   events go through the dispatch. */
#ifndef LISTKINDS_H
#define LISTKINDS_H

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "buttonkinds.h"
#include "grcombo.h"
#include "grlist.h"
#include "grradio.h"
#include "grscroll.h"
#include "grstatebar.h"
#include "grtool.h"

inline void installListKinds(ScopedKinds &kinds) {
  kinds.install(
      {grRadio, grVScroll, grHScroll, grSelect, grCombo, grToolGrp, grStateBar, grExStateBar, grOption, grSlider});
}

class ListWidgets : public ::testing::Test {
 protected:
  ScopedKinds kinds;
  grWindowDef window{};
  int id = 0;
  static int calls;
  static int result;
  static grObjDef *calledWith;

  void SetUp() override {
    fakePortReset();
    installListKinds(kinds);
    calls = 0;
    result = 1;
    calledWith = nullptr;
  }
  void TearDown() override { freeGraphobj(); }

  void open(int width = 300, int height = 200) {
    id = addWindow(&window, 4, 4, "lists", width, height);
    fakeLog.clear();
  }
  int event(int type, int x, int y, int key = 0) { return mainEvent(id, type, x, y, key); }
  /* A press and a release at the same place; the release's result. */
  int click(int x, int y) {
    event(grEvButtonDown, x, y);
    return event(grEvButtonUp, x, y);
  }

  static int countCall(grObjDef *object) {
    calls++;
    calledWith = object;
    return result;
  }

  /* "kind 3: a b c d": the drawing window's id is filled in. */
  std::string at(const std::string &kind, std::initializer_list<int> values) const {
    std::string s = kind + " " + std::to_string(id) + ":";
    for (int v : values) s += " " + std::to_string(v);
    return s;
  }
  bool drawn(const std::string &kind, std::initializer_list<int> values) const { return wasLogged(at(kind, values)); }
  /* The colour set last before the first drawing of that line. */
  static std::string colorOf(const std::string &line) {
    std::string color = "none";
    for (auto &l : fakeLog) {
      if (l == line) return color;
      if (l.compare(0, 6, "color ") == 0) color = l.substr(6);
    }
    return "not drawn";
  }
  /* The texts drawn, in order. */
  static std::vector<std::string> strings() {
    std::vector<std::string> out;
    for (auto &l : logged("string ")) {
      size_t c = l.find(':');
      size_t sp = l.find(' ', l.find(' ', c + 2) + 1);
      out.push_back(l.substr(sp + 1));
    }
    return out;
  }
};
inline int ListWidgets::calls = 0;
inline int ListWidgets::result = 1;
inline grObjDef *ListWidgets::calledWith = nullptr;

#endif
