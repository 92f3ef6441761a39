/* A test's own kind table, in place of the toolkit's for the life of the
   object (a fixture member), and the popup hooks as they were: both are
   given back when it goes, whatever the test's end. The table starts with
   every kind's flags from the toolkit's table and no functions; rows are
   copied from the toolkit's table by kind, or given the functions a test
   observes. */
#ifndef KINDTABLE_H
#define KINDTABLE_H

#include <stddef.h>

#include <initializer_list>

#include "graphobj.h"

class ScopedKinds {
 public:
  ScopedKinds() : savedKinds(grKinds), savedHooks(grPopupHooks) {
    for (int kind = 0; kind < GR_NB_KINDS; kind++) rows[kind] = {NULL, NULL, NULL, flags(kind)};
    grKinds = rows;
  }
  ~ScopedKinds() {
    grKinds = savedKinds;
    grPopupHooks = savedHooks;
  }
  ScopedKinds(const ScopedKinds &) = delete;
  ScopedKinds &operator=(const ScopedKinds &) = delete;

  /* The toolkit's rows of these kinds. */
  void install(std::initializer_list<int> kinds) {
    for (int kind : kinds) rows[kind] = grToolkitKinds[kind];
  }
  /* The kind as the toolkit flags it, with the test's functions. */
  void install(int kind, grEventFn event, grDrawFn draw, grCommitFn commit = NULL) {
    rows[kind] = {event, draw, commit, flags(kind)};
  }
  /* Other flags (GR_KIND_...) for the kind. */
  void setFlags(int kind, int kindFlags) { rows[kind].flags = kindFlags; }

 private:
  static int flags(int kind) { return grToolkitKinds[kind].flags; }

  grKindDef rows[GR_NB_KINDS];
  const grKindDef *savedKinds;
  grPopupHooksDef savedHooks;
};

#endif
