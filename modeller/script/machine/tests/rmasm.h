// Hand assembly of register-machine code for the machine's tests, its fuzz
// target's seeds and its benchmarks: each call appends one instruction with
// its extension words, labels are patched when placed.
#pragma once

#include <stdint.h>
#include <string.h>

#include <map>
#include <string>
#include <vector>

#include "regcpu.h"

struct RmAsm {
  std::vector<uint32_t> words{0u};  // word 0: HALT
  std::map<std::string, int32_t> labels;
  std::vector<std::pair<size_t, std::string>> fixups;

  int32_t here() const { return (int32_t)words.size(); }
  RmAsm &word(uint32_t w) {
    words.push_back(w);
    return *this;
  }
  // op d, s with any modes; extension words in the machine's order.
  RmAsm &ins(int op, int dmode, int rd, int smode, int rs) { return word(RM_WORD(op, dmode, smode, rd, rs)); }
  RmAsm &ins(int op, int dmode, int rd, int smode, int rs, int32_t ext) {
    return ins(op, dmode, rd, smode, rs).word((uint32_t)ext);
  }
  RmAsm &ins(int op, int dmode, int rd, int smode, int rs, int32_t ext1, int32_t ext2) {
    return ins(op, dmode, rd, smode, rs, ext1).word((uint32_t)ext2);
  }
  // op Rd, Rs / op Rd, imm / op Rd (one operand).
  RmAsm &rr(int op, int rd, int rs) { return ins(op, RM_DST_REG, rd, RM_SRC_REG, rs); }
  RmAsm &ri(int op, int rd, int32_t imm) { return ins(op, RM_DST_REG, rd, RM_SRC_IMM, 0, imm); }
  RmAsm &ri(int op, int rd, float imm) {
    int32_t w;
    memcpy(&w, &imm, 4);
    return ri(op, rd, w);
  }
  RmAsm &r(int op, int rd) { return ins(op, RM_DST_REG, rd, 0, 0); }
  // Jumps and calls to a label (placed before or after).
  RmAsm &jump(int op, const std::string &label) {
    word(RM_WORD(op, 0, 0, 0, 0));
    fixups.push_back({words.size(), label});
    return word(0);
  }
  RmAsm &label(const std::string &name) {
    labels[name] = here();
    return *this;
  }
  RmAsm &pushImm(int32_t v) { return word(RM_W_PUSH_IMM).word((uint32_t)v); }
  RmAsm &sysCall(int32_t argc, int32_t index) {
    return word(RM_W_MOV_R0_IMM).word((uint32_t)argc).word(RM_W_SYSCALL).word((uint32_t)index);
  }
  RmAsm &entry(int32_t locals) {
    return word(RM_W_PUSH_R14).word(RM_W_MOV_R14_R15).word(RM_W_STACK).word((uint32_t)locals);
  }
  RmAsm &exit(int32_t locals) {
    return word(RM_W_ADD_R15_IMM).word((uint32_t)locals).word(RM_W_POP_R14).word(RM_W_RET);
  }
  RmAsm &halt() { return word(0); }

  // Copies the program into the machine's code memory (grown when needed),
  // followed by END; returns the address of the label, or of word 1.
  int32_t load(regMachineDef *m, const std::string &start = "") {
    for (auto &f : fixups) words[f.first] = (uint32_t)labels.at(f.second);
    words.push_back(RM_W_END);
    if ((int32_t)words.size() > m->codeSize) regMachineResizeCode(m, (int32_t)words.size());
    memcpy(m->code, words.data(), words.size() * 4);
    regMachineCodeChanged(m);
    words.pop_back();
    return start.empty() ? 1 : labels.at(start);
  }
};

// fib(n) as the compiler lays out a function: n at R14 + 3, two frame
// temporaries at R14 and R14 - 1.
inline void rmFib(RmAsm &a) {
  const int F = RM_DST_IDX, S = RM_SRC_IDX;
  a.label("fib").entry(2);
  a.ins(RM_ISL, F, 14, RM_SRC_IMM, 0, 3, 2).jump(RM_JF, "rec");
  a.ins(RM_MOV, RM_DST_REG, 0, S, 14, 3).jump(RM_JMP, "out");
  a.label("rec");
  for (int k = 1; k <= 2; k++) {
    a.ins(RM_MOV, F, 14, S, 14, -1, 3).ins(RM_SUB, F, 14, RM_SRC_IMM, 0, -1, k);
    a.ins(RM_PUSH, RM_DST_REG, 0, S, 14, -1).jump(RM_CALL, "fib");
    a.word(RM_W_ADD_R15_IMM).word(1);
    a.ins(RM_MOV, F, 14, RM_SRC_REG, 0, k == 1 ? 0 : -1);
  }
  a.ins(RM_ADD, F, 14, S, 14, 0, -1).ins(RM_MOV, RM_DST_REG, 0, S, 14, 0);
  a.label("out").exit(2);
}

// Collects a machine's run-time messages.
struct RmErrors {
  std::vector<std::string> list;
  static void collect(const char *text, void *data) { static_cast<RmErrors *>(data)->list.push_back(text); }
  void attach(regMachineDef *m) {
    m->errorFunc = collect;
    m->errorData = this;
  }
  std::string last() const { return list.empty() ? "" : list.back(); }
};
