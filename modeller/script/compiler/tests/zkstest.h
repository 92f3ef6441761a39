// Helpers of the script compiler's tests: parsing a text through the front
// end alone, a compact form of syntax trees, and the message list.
#pragma once

#include <string>
#include <vector>

#include <stdio.h>

#include "synttree.h"
#include "zkabscod.h"
#include "zkabsopt.h"
#include "zkgram.h"
#include "zksbuf.h"
#include "zkscan.h"
#include "zkslib.h"
#include "zkscript.h"
#include "zkserror.h"
#include "zkstestlib.h"

namespace zkstest {

// The kept messages, oldest first.
inline std::vector<std::string> messages() {
  std::vector<std::string> out;
  for (int n = getNbErrorMsg() - 1; n >= 0; n--) out.push_back(getNthErrorMsg(n));
  return out;
}

// Puts a text alone into the source buffer, numbered from line 1, and
// empties the message list; everything is released at the end.
class ScopedSource {
 public:
  explicit ScopedSource(const std::string &text) {
    zksBufferFree();
    freeErrorMsg();
    zksBufferAddBytes(text.data(), (int)text.size());
    nuLine = 1;
    parserInit();
    initSyntaxTree();
    zksScanRestart();
  }
  ~ScopedSource() {
    freeSyntaxTree(rootNode);
    rootNode = nullptr;
    closeAbsCode();
    zksFreeExtFunc();
    zksParserClose();
    zksBufferFree();
    freeErrorMsg();
  }
  ScopedSource(const ScopedSource &) = delete;
  ScopedSource &operator=(const ScopedSource &) = delete;
};

// Parses a text through the front end (symbol tables and tree).
class ScopedParse : public ScopedSource {
 public:
  explicit ScopedParse(const std::string &text) : ScopedSource(text) { result = zks_yyparse(); }
  int result;
};

// A syntax tree as KIND(child, child) with names and values for leaves.
inline std::string tree(const syntaxNodeDef *node) {
  if (!node) return "null";
  switch (node->kind) {
    case IDENTIFIER: return node->text;
    case INT_CONST: return std::to_string(node->intValue);
    case BOOL_CONST: return node->intValue ? "true" : "false";
    case CHAR_CONST: return std::string("'") + (char)node->charValue + "'";
    case FLOAT_CONST: return std::to_string(node->floatValue);
    case STRING_CONST: return "\"" + std::string(node->text) + "\"";
    case NULL_CONST: return "NULL";
    default: break;
  }
  static const struct {
    int kind;
    const char *name;
  } names[] = {{IF, "IF"},
               {IF_ELSE, "IF_ELSE"},
               {SWITCH, "SWITCH"},
               {CASE, "CASE"},
               {DEFAULT, "DEFAULT"},
               {WHILE, "WHILE"},
               {DO, "DO"},
               {FOR, "FOR"},
               {CONTINUE, "CONTINUE"},
               {BREAK, "BREAK"},
               {RETURN, "RETURN"},
               {ASSIGN, "ASSIGN"},
               {ADD_ASIGN, "ADD_ASIGN"},
               {SUB_ASSIGN, "SUB_ASSIGN"},
               {MUL_ASSIGN, "MUL_ASSIGN"},
               {DIV_ASSIGN, "DIV_ASSIGN"},
               {MOD_ASSIGN, "MOD_ASSIGN"},
               {AND_ASSIGN, "AND_ASSIGN"},
               {XOR_ASSIGN, "XOR_ASSIGN"},
               {OR_ASSIGN, "OR_ASSIGN"},
               {LEFT_ASSIGN, "LEFT_ASSIGN"},
               {RIGHT_ASSIGN, "RIGHT_ASSIGN"},
               {BOOLEAN_OR, "OR2"},
               {BOOLEAN_AND, "AND2"},
               {OR, "OR"},
               {XOR, "XOR"},
               {AND, "AND"},
               {EQUAL, "EQ"},
               {NOT_EQUAL, "NE"},
               {GREATER, "GT"},
               {GREATER_OR_EQUAL, "GE"},
               {LOWER, "LT"},
               {LOWER_OR_EQUAL, "LE"},
               {RIGHT, "SHR"},
               {LEFT, "SHL"},
               {ADD, "ADD"},
               {SUB, "SUB"},
               {MUL, "MUL"},
               {DIV, "DIV"},
               {MOD, "MOD"},
               {NEG, "NEG"},
               {INC, "INC"},
               {DEC, "DEC"},
               {NOT, "NOT"},
               {EXP_LIST, "LIST"},
               {EXP, "EXP"},
               {CALL, "CALL"},
               {FIELD_ACCESS, "FIELD"},
               {ARRAY_ACCESS, "INDEX"},
               {STATEMENT_LIST, "STATEMENTS"},
               {BOOLEAN_NOT, "NOT2"},
               {FUNC_ADR, "ADR"},
               {OBJ_CALL, "METHOD"},
               {FUNCTION, "FUNCTION"},
               {ROOT, "ROOT"}};
  std::string out = "?";
  for (const auto &n : names)
    if (n.kind == node->kind) out = n.name;
  if (node->kind == CALL || node->kind == OBJ_CALL) out += std::string(":") + node->text;
  if (node->kind == FUNCTION) out += std::string(":") + node->function->name;
  out += "(";
  for (int i = 0; i < node->nbChilds; i++) out += (i ? ", " : "") + tree(node->childs[i]);
  return out + ")";
}

// The body of the root's last function, compact.
inline std::string lastBody() {
  if (!rootNode || rootNode->nbChilds == 0) return "no function";
  return tree(rootNode->childs[rootNode->nbChilds - 1]->childs[0]);
}

// A script compiled from a text (numbered from line 1) with the standard
// libraries and the test host's library (zkstestlib.h); what the script
// prints and the machine's run-time errors are the output of a run.
class Script {
 public:
  explicit Script(const std::string &text) {
    machine = zkScriptNewMachine(0);
    zkScriptAddStringCode(machine, text.c_str());
    result = zksCompile(nullptr, machine, zksTestLibRegister);
    for (const char *t; (t = zkScriptGetNextError(machine)) != nullptr;) messages.push_back(t);
    zkScriptRegisterErrorFunc(machine, zksTestLibError, nullptr);
  }
  ~Script() {
    zksTestLibReset(machine);
    zkScriptFreeMachine(machine);
  }
  Script(const Script &) = delete;
  Script &operator=(const Script &) = delete;

  // Runs a function of int arguments; returns what it printed.
  std::string run(const char *name = "main", std::vector<int32_t> args = {}) {
    char *text = nullptr;
    size_t size = 0;
    FILE *output = open_memstream(&text, &size);
    zksTestLibSetOutput(output);
    for (size_t i = args.size(); i-- > 0;) zkScriptAddIntParam(machine, args[i]);
    zkScriptRunFunc(machine, zkScriptGetFuncAdr(machine, name));
    zkScriptUnstack(machine, (int)args.size());
    zksTestLibSetOutput(nullptr);
    fclose(output);
    std::string printed(text);
    free(text);
    return printed;
  }
  int32_t call(const char *name, std::vector<int32_t> args = {}) {
    run(name, args);
    return zkScriptGetIntParam(machine);
  }

  scriptMachineDef *machine;
  int result;
  std::vector<std::string> messages;
};

// The abstract code of a text (no libraries), optimised, as the listing
// prints it; with the messages of the generation.
inline std::string abstractListing(const std::string &text, bool optimise = true) {
  ScopedParse parse(text);
  scriptMachineDef *machine = zkScriptNewMachine(0);
  initAbsCode();
  codeDef code = {nullptr, nullptr};
  for (int i = 0; i < rootNode->nbChilds; i++) newFunctionInstruction(rootNode->childs[i], machine);
  for (int i = 0; i < rootNode->nbChilds; i++) codeAppend(&code, newInstruction(nullptr, rootNode->childs[i], machine));
  assignAdress(code.head, 0);
  if (optimise) windowOptimisation(code.head);
  char *listing = nullptr;
  size_t size = 0;
  FILE *file = open_memstream(&listing, &size);
  fprintInstrList(file, code.head);
  for (const std::string &m : messages()) fprintf(file, "%s\n", m.c_str());
  fclose(file);
  std::string out(listing);
  free(listing);
  zkScriptFreeMachine(machine);
  return out;
}

}  // namespace zkstest
