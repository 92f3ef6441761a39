/* The syntax tree of a script: a root whose children are the function
   definitions, each holding its statements and expressions. A node owns its
   text, its children array and its children; the ROOT node owns the tree. */
#ifndef SYNTTREE_H
#define SYNTTREE_H

#include <stdio.h>

#include "zkparser.h"

/* Node kinds (fprintSyntaxTree writes their names). */
enum {
  IF = 0,
  IF_ELSE = 1,
  SWITCH = 2,
  CASE = 3,
  DEFAULT = 4,
  WHILE = 5,
  DO = 6,
  FOR = 7,
  CONTINUE = 8,
  BREAK = 9,
  RETURN = 10,
  ASSIGN = 12,
  ADD_ASIGN = 13,
  SUB_ASSIGN = 14,
  MUL_ASSIGN = 15,
  DIV_ASSIGN = 16,
  MOD_ASSIGN = 17,
  AND_ASSIGN = 18,
  XOR_ASSIGN = 19,
  OR_ASSIGN = 20,
  LEFT_ASSIGN = 21,
  RIGHT_ASSIGN = 22,
  BOOLEAN_OR = 23,
  BOOLEAN_AND = 24,
  OR = 25,
  XOR = 26,
  AND = 27,
  EQUAL = 28,
  NOT_EQUAL = 29,
  GREATER = 30,
  GREATER_OR_EQUAL = 31,
  LOWER = 32,
  LOWER_OR_EQUAL = 33,
  RIGHT = 34,
  LEFT = 35,
  ADD = 36,
  SUB = 37,
  MUL = 38,
  DIV = 39,
  MOD = 40,
  NEG = 41,
  INC = 42,
  DEC = 43,
  NOT = 44,
  IDENTIFIER = 48,
  BOOL_CONST = 49,
  CHAR_CONST = 50,
  INT_CONST = 51,
  FLOAT_CONST = 52,
  STRING_CONST = 53,
  EXP_LIST = 55,
  EXP = 56,
  CALL = 57,
  FIELD_ACCESS = 58,
  ARRAY_ACCESS = 59,
  STATEMENT_LIST = 60,
  BOOLEAN_NOT = 64,
  FUNC_ADR = 65,
  OBJ_CALL = 66,
  NULL_CONST = 67,
  FUNCTION = 128,
  ROOT = 255
};

typedef struct syntaxNodeDef {
  int kind;
  int line;
  scriptFunctionDef *function; /* FUNCTION: owned by the function table */
  unsigned char charValue;
  int intValue;
  float floatValue;
  char *text; /* IDENTIFIER, STRING_CONST, CALL, OBJ_CALL */
  int depth;  /* levels of the subtree, 1 for a leaf */
  int nbChilds;
  int capacity; /* room in childs */
  struct syntaxNodeDef **childs;
} syntaxNodeDef;

/* The deepest subtree the parser builds: every walk over the tree recurses
   once per level. */
#define ZKS_MAX_TREE_DEPTH 500

/* Constructors: the node's line is the scanner's current line. */
syntaxNodeDef *newSimpleSyntaxNode(int kind);
syntaxNodeDef *newUnarySyntaxNode(int kind, syntaxNodeDef *child);
syntaxNodeDef *newBinarySyntaxNode(int kind, syntaxNodeDef *first, syntaxNodeDef *second);
syntaxNodeDef *newIfElseSyntaxNode(syntaxNodeDef *condition, syntaxNodeDef *statement, syntaxNodeDef *elseStatement);
syntaxNodeDef *newForNode(syntaxNodeDef *init, syntaxNodeDef *condition, syntaxNodeDef *step, syntaxNodeDef *statement);
syntaxNodeDef *newIdentifierNode(const char *name);
syntaxNodeDef *newNullNode(void);
syntaxNodeDef *newBoolNode(int value);
syntaxNodeDef *newCharNode(unsigned char value);
syntaxNodeDef *newIntNode(int value);
syntaxNodeDef *newFloatNode(float value);
/* Takes the scanner's text of a string literal (quotes included) and frees
   it; the node keeps the characters between the quotes, up to the first
   zero byte. */
syntaxNodeDef *newStringNode(char *literal);
syntaxNodeDef *newCallNode(const char *name, syntaxNodeDef *arguments);
syntaxNodeDef *newObjCallNode(syntaxNodeDef *object, const char *name, syntaxNodeDef *arguments);
/* Line: that of the latest "funcdef" keyword. */
syntaxNodeDef *newFunctionNode(scriptFunctionDef *function, syntaxNodeDef *body);
syntaxNodeDef *newListStatementSyntaxNode(syntaxNodeDef *list, syntaxNodeDef *statement);

/* The root of the compilation's tree: null before the first declaration. */
extern syntaxNodeDef *rootNode;
void addToRoot(syntaxNodeDef *function);
void initSyntaxTree(void);
void freeSyntaxTree(syntaxNodeDef *node);
void fprintSyntaxTree(FILE *file, const syntaxNodeDef *node, int indent);

#endif
