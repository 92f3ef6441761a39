/* The peephole optimiser: label merging, jump threading, useless jump
   removal, conditional jump inversion, live ranges, the unused-variable
   warning and the sharing of frame words by temporaries. */
#include "zkabsopt.h"

#include <algorithm>
#include <map>
#include <unordered_map>
#include <vector>

#include "zkserror.h"

static int isJump(const absInstrDef *instr) {
  return instr->opcode == ABS_JMP || instr->opcode == ABS_JT || instr->opcode == ABS_JF;
}

static int isLabel(const absInstrDef *instr) { return instr->opcode == ABS_JUMPTARGET; }

/* A label nothing refers to, other than an entry label. */
static int isDeadLabel(const absInstrDef *instr) { return isLabel(instr) && !instr->entry && instr->nbReferrers == 0; }

void mergeJumpTargets(absInstrDef *list) {
  for (absInstrDef *p = list; p; p = p->next) {
    /* An entry label keeps its own place: jumps to a label after it must
       not run the function's entry sequence again. */
    if (!isLabel(p) || p->entry) continue;
    while (p->next && isLabel(p->next) && !p->next->entry) {
      absInstrDef *q = p->next;
      while (q->firstReferrer) setTarget(q->firstReferrer, p);
      p->next = q->next;
    }
  }
}

/* The label a jump to the label finally reaches through labels followed by
   jumps. A chain that comes back on itself is not followed: its labels keep
   their place. */
static absInstrDef *finalTarget(absInstrDef *label, std::unordered_map<absInstrDef *, absInstrDef *> &memo) {
  std::vector<absInstrDef *> path;
  absInstrDef *cur = label, *result;
  for (;;) {
    auto known = memo.find(cur);
    if (known != memo.end()) {
      result = known->second;
      break;
    }
    if (cur->mark) {
      /* A cycle: every label met keeps its own place. */
      for (absInstrDef *l : path) {
        l->mark = 0;
        memo[l] = l;
      }
      return label;
    }
    absInstrDef *next = cur->next;
    if (!next || next->opcode != ABS_JMP || !next->target) {
      result = cur;
      break;
    }
    cur->mark = 1;
    path.push_back(cur);
    cur = next->target;
  }
  for (absInstrDef *l : path) {
    l->mark = 0;
    memo[l] = result;
  }
  memo[cur] = result;
  return result;
}

void threadJumps(absInstrDef *list) {
  std::unordered_map<absInstrDef *, absInstrDef *> memo;
  for (absInstrDef *j = list; j; j = j->next) {
    if (!isJump(j) || !j->target) continue;
    absInstrDef *t = finalTarget(j->target, memo);
    if (t != j->target) setTarget(j, t);
  }
}

void removeUselessJumps(absInstrDef *list) {
  absInstrDef *previous = list;
  for (absInstrDef *i = list ? list->next : NULL; i;) {
    absInstrDef *next = i->next;
    if ((isJump(i) && i->target == next) || isDeadLabel(i)) {
      setTarget(i, NULL);
      previous->next = next;
    } else {
      previous = i;
    }
    i = next;
  }
}

static int opposite(int opcode) { return opcode == ABS_JT ? ABS_JF : ABS_JT; }

void invertConditionalJumps(absInstrDef *list) {
  absInstrDef *previous = list;
  for (absInstrDef *i = list ? list->next : NULL; i;) {
    if (i->opcode == ABS_JT || i->opcode == ABS_JF) {
      absInstrDef *u = i->next;
      if (!u || !u->next) return;
      if (u->opcode == ABS_JMP && i->target == u->next) {
        i->opcode = opposite(i->opcode);
        setTarget(i, u->target);
        setTarget(u, NULL);
        i->next = u->next;
        continue;
      }
    } else if (isDeadLabel(i)) {
      previous->next = i->next;
      i = i->next;
      continue;
    }
    previous = i;
    i = i->next;
  }
}

/* Calls f for every function of the list, once, in list order. */
template <typename F>
static void eachFunction(absInstrDef *list, F f) {
  scriptFunctionDef *current = NULL;
  for (absInstrDef *i = list; i; i = i->next) {
    if (i->function && i->function != current) {
      current = i->function;
      f(current);
    }
  }
}

static void use(scriptVariableDef *variable, int number) {
  if (!variable) return;
  if (variable->firstUse < 0) variable->firstUse = number;
  variable->lastUse = number;
}

void computeLiveRanges(absInstrDef *list) {
  scriptFunctionDef *current = NULL;
  for (absInstrDef *i = list; i; i = i->next) {
    if (i->function && i->function != current) {
      current = i->function;
      for (int v = 0; v < current->nbLocals; v++) {
        current->locals[v]->firstUse = -1;
        current->locals[v]->lastUse = -1;
      }
    }
    use(i->op1, i->number);
    use(i->op2, i->number);
    use(i->op3, i->number);
  }
}

/* Words a local takes in the frame. */
static int frameWords(const scriptVariableDef *variable) { return variable->reference ? 1 : typeWords(variable->type); }

/* Drops the locals never used, warning about the declared ones. */
static void dropUnused(scriptFunctionDef *function) {
  int kept = 0;
  for (int v = 0; v < function->nbLocals; v++) {
    scriptVariableDef *variable = function->locals[v];
    if (variable->firstUse >= 0) {
      function->locals[kept++] = variable;
      continue;
    }
    if (variable->kind == ZKS_VAR_LOCAL)
      zksWarningf(variable->line, "%s is not used in the function %s", variable->name, function->name);
    zksFreeVariable(variable);
  }
  function->nbLocals = kept;
}

/* Shares frame words among the function's temporaries: in order of first
   use, each temporary takes the word of the compatible temporary (same
   words, same reference flag) whose life ended last before its own began,
   or keeps its own. This is the smallest gap for each temporary in turn
   rather than the smallest over every pair before each merge: the same
   kind of sharing, with no more words, without a search that grows with
   the cube of a function's temporaries. */
static void shareWords(scriptFunctionDef *function,
                       std::unordered_map<scriptVariableDef *, scriptVariableDef *> &replaced) {
  std::vector<scriptVariableDef *> temps;
  for (int v = 0; v < function->nbLocals; v++)
    if (function->locals[v]->kind == ZKS_VAR_TEMP) temps.push_back(function->locals[v]);
  std::stable_sort(temps.begin(), temps.end(),
                   [](const scriptVariableDef *a, const scriptVariableDef *b) { return a->firstUse < b->firstUse; });
  /* Free words by class (words, reference flag), keyed by their last use. */
  std::map<std::pair<int, int>, std::multimap<int, scriptVariableDef *>> slots;
  for (scriptVariableDef *t : temps) {
    auto &free = slots[{frameWords(t), t->reference}];
    auto it = free.lower_bound(t->firstUse);
    if (it == free.begin()) {
      free.emplace(t->lastUse, t);
      continue;
    }
    --it;
    scriptVariableDef *keeper = it->second;
    free.erase(it);
    replaced[t] = keeper;
    keeper->lastUse = t->lastUse;
    free.emplace(keeper->lastUse, keeper);
  }
}

void coalesceTemporaries(absInstrDef *list) {
  std::unordered_map<scriptVariableDef *, scriptVariableDef *> replaced;
  eachFunction(list, [&](scriptFunctionDef *function) {
    dropUnused(function);
    shareWords(function, replaced);
  });
  if (replaced.empty()) return;
  for (absInstrDef *i = list; i; i = i->next) {
    scriptVariableDef **ops[3] = {&i->op1, &i->op2, &i->op3};
    for (scriptVariableDef **op : ops) {
      auto it = *op ? replaced.find(*op) : replaced.end();
      if (it != replaced.end()) *op = it->second;
    }
  }
  eachFunction(list, [&](scriptFunctionDef *function) {
    int kept = 0;
    for (int v = 0; v < function->nbLocals; v++) {
      scriptVariableDef *variable = function->locals[v];
      if (replaced.count(variable))
        zksFreeVariable(variable);
      else
        function->locals[kept++] = variable;
    }
    function->nbLocals = kept;
  });
}

void windowOptimisation(absInstrDef *list) {
  mergeJumpTargets(list);
  threadJumps(list);
  removeUselessJumps(list);
  invertConditionalJumps(list);
  assignAdress(list, 0);
  computeLiveRanges(list);
  coalesceTemporaries(list);
}
