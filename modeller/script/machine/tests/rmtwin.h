// Runs the same code on fresh machines in the ways a script can run (a plain
// run through the decoded instructions, a run under the debugger, single steps)
// and tells the first difference in what they leave: every register, the flag,
// pc, every code and data word, the heap and the messages. For the machine's
// tests and its fuzz target.
#pragma once

#include <stdint.h>

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "regcpu.h"

// The digest of no messages; rmAddMessage folds each text's hash into it.
constexpr uint64_t kRmNoMessages = 14695981039346656037ull;

struct RmState {
  int32_t stopReason = 0, pc = 0;
  uint32_t flag = 0;
  int32_t r[16] = {};
  int64_t steps = 0;
  std::vector<uint32_t> code;
  std::vector<int32_t> data;
  int32_t live = 0;
  int64_t heapBytes = 0;
  // The messages: their count, a digest of their texts in order (and of all
  // but the last, which a comparison may leave out) and the first one's text,
  // which names a difference. A run that loops on a refused operand reports
  // tens of thousands of them: keeping every text took most of a comparison's
  // time under the sanitizers.
  int64_t nbMessages = 0;
  uint64_t messages = kRmNoMessages, messagesBeforeLast = kRmNoMessages;
  std::string firstMessage;
};

inline void rmAddMessage(RmState *st, const char *text) {
  if (st->nbMessages++ == 0) st->firstMessage = text;
  st->messagesBeforeLast = st->messages;
  st->messages = (st->messages ^ std::hash<std::string_view>{}(text)) * 1099511628211ull;
}

enum class RmWay {
  Plain,     // regMachineRunNoBreak: the decoded fast loop
  Debugger,  // regMachineRun with a breakpoint that is never reached: the
             // reporting step
  Stepped    // regMachineSingleStep, at most a given number of times, until the
             // machine stops
};

// Sets a fresh machine up: code, data, registers, pc, host functions, budget.
using RmPrepare = std::function<void(regMachineDef *)>;

inline RmState rmRunOneWay(const RmPrepare &prepare, RmWay way, int64_t maxSteps = 0) {
  RmState st;
  regMachineDef m;
  initRegMachine(&m, 1024, 1024);
  m.errorFunc = [](const char *text, void *data) { rmAddMessage(static_cast<RmState *>(data), text); };
  m.errorData = &st;
  prepare(&m);
  switch (way) {
    case RmWay::Plain: regMachineRunNoBreak(&m); break;
    case RmWay::Debugger:
      regMachineAddBreakpoint(&m, -1);
      regMachineRun(&m);
      break;
    case RmWay::Stepped:
      while (st.steps < maxSteps) {
        st.steps++;
        if (!regMachineSingleStep(&m)) break;
      }
      break;
  }
  st.stopReason = m.stopReason;
  st.pc = m.pc;
  st.flag = m.flag;
  for (int i = 0; i < 16; i++) st.r[i] = m.r[i];
  if (way != RmWay::Stepped) st.steps = m.steps;
  st.code.assign(m.code, m.code + m.codeSize);
  st.data.assign(m.data, m.data + m.dataSize);
  st.live = m.heap.nbLive;
  st.heapBytes = m.heap.bytes;
  freeRegMachine(&m);
  return st;
}

// The first difference between two runs, "" when they agree.
inline std::string rmDifference(const RmState &a, const RmState &b) {
  auto differs = [](const char *what, int64_t x, int64_t y) {
    return what + std::string(": ") + std::to_string(x) + " against " + std::to_string(y);
  };
  if (a.stopReason != b.stopReason) return differs("stop reason", a.stopReason, b.stopReason);
  if (a.pc != b.pc) return differs("pc", a.pc, b.pc);
  if (a.flag != b.flag) return differs("flag", a.flag, b.flag);
  for (int i = 0; i < 16; i++)
    if (a.r[i] != b.r[i]) return differs(("R" + std::to_string(i)).c_str(), a.r[i], b.r[i]);
  if (a.steps != b.steps) return differs("steps", a.steps, b.steps);
  if (a.code != b.code) return "code words";
  if (a.data.size() != b.data.size()) return differs("data size", a.data.size(), b.data.size());
  for (size_t i = 0; i < a.data.size(); i++)
    if (a.data[i] != b.data[i]) return differs(("data word " + std::to_string(i)).c_str(), a.data[i], b.data[i]);
  if (a.live != b.live) return differs("live objects", a.live, b.live);
  if (a.heapBytes != b.heapBytes) return differs("heap bytes", a.heapBytes, b.heapBytes);
  if (a.nbMessages != b.nbMessages || a.messages != b.messages)
    return "messages: " + std::to_string(a.nbMessages) + " against " + std::to_string(b.nbMessages) +
           (a.nbMessages == 0 ? "" : ", first " + a.firstMessage);
  return "";
}

// Runs the code plainly, under the debugger and in single steps (as many as the
// plain run took, without the budget that only runs have); the first
// difference, "" when all agree.
inline std::string rmCompareWays(const RmPrepare &prepare) {
  RmState plain = rmRunOneWay(prepare, RmWay::Plain);
  std::string d = rmDifference(plain, rmRunOneWay(prepare, RmWay::Debugger));
  if (!d.empty()) return "under the debugger, " + d;
  RmState stepped = rmRunOneWay(prepare, RmWay::Stepped, plain.steps);
  if (plain.stopReason == RM_STOP_BUDGET || plain.stopReason == RM_STOP_REQUEST) {
    // The steps stop where the run was stopped, without its message.
    plain.stopReason = RM_RUNNING;
    plain.messages = plain.messagesBeforeLast;
    if (--plain.nbMessages == 0) plain.firstMessage.clear();
  }
  d = rmDifference(plain, stepped);
  return d.empty() ? "" : "in single steps, " + d;
}
