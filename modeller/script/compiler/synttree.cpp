/* Syntax tree nodes: constructors, statement lists, the root, the debug
   printer and freeing. */
#include "synttree.h"

#include <string.h>

#include "zkmem.h"
#include "zkscan.h"
#include "zkserror.h"

// Stays null until the first addToRoot creates the ROOT node. initSyntaxTree only forgets the
// pointer, so the tree of the last compilation has to go through freeSyntaxTree before the next
// one begins.
syntaxNodeDef *rootNode;

/* The bytes of the tree's nodes and child arrays: together they may take
   what one block may. Past that the script is refused with its error and
   the scanner reads no more, so that the parse ends with the few nodes its
   stack still needs; the program goes on. */
static long long treeBytes;
// Set once the limit is passed and cleared only by initSyntaxTree; it keeps the refusal to one
// error per compilation.
static int treeRefused;

// Runs before each allocation but does not hold it back: after a refusal the caller still gets its
// node or its longer array, so the constructors need no failure path while the parser unwinds.
static void countTreeBytes(long long bytes) {
  treeBytes += bytes;
  // A total equal to the limit still passes. Once refused, later calls go on adding bytes but
  // return here without a second message.
  if (treeBytes <= gBlockBytes() || treeRefused) return;
  treeRefused = 1;
  zksErrorf(nuLine, ZKS_NO_ROOM "its syntax tree");
  zksScanStop();
}

// The one place where nodes are made. Zeroing leaves text, function and childs null, which
// freeSyntaxTree and the printer test for. The line is where the scanner stands now, so a node
// built after the parser has read one token ahead carries that token's line.
static syntaxNodeDef *newNode(int kind, int nbChilds) {
  // Widened before the multiplication so that the product cannot overflow an int. With pointers of
  // 8 bytes, a binary node counts its own size plus 16.
  countTreeBytes((long long)sizeof(syntaxNodeDef) + (long long)nbChilds * (long long)sizeof(syntaxNodeDef *));
  syntaxNodeDef *node = (syntaxNodeDef *)gMalloc(sizeof(syntaxNodeDef));
  memset(node, 0, sizeof *node);
  node->kind = kind;
  node->line = nuLine;
  node->depth = 1;
  // A node without children keeps a null array and capacity 0; appendChild later starts such an
  // array at 4.
  if (nbChilds) {
    node->childs = (syntaxNodeDef **)gMallocArray(nbChilds, sizeof(syntaxNodeDef *));
    memset(node->childs, 0, (size_t)nbChilds * sizeof(syntaxNodeDef *));
    node->nbChilds = nbChilds;
    node->capacity = nbChilds;
  }
  return node;
}

/* Takes a child's depth into its parent's. */
static void deepen(syntaxNodeDef *node, const syntaxNodeDef *child) {
  // Gives one more than the deepest child: children of depth 3 and 1 take the node from 1 to 4 and
  // leave it there. A null child adds nothing. Only the direct parent learns of it, so a child
  // must be complete before it is attached.
  if (child && child->depth >= node->depth) node->depth = child->depth + 1;
}

syntaxNodeDef *newSimpleSyntaxNode(int kind) { return newNode(kind, 0); }

// The child may be null: the slot is still counted in nbChilds, so walks over the tree must accept
// null children.
syntaxNodeDef *newUnarySyntaxNode(int kind, syntaxNodeDef *child) {
  syntaxNodeDef *node = newNode(kind, 1);
  node->childs[0] = child;
  deepen(node, child);
  return node;
}

syntaxNodeDef *newBinarySyntaxNode(int kind, syntaxNodeDef *first, syntaxNodeDef *second) {
  syntaxNodeDef *node = newNode(kind, 2);
  node->childs[0] = first;
  node->childs[1] = second;
  deepen(node, first);
  deepen(node, second);
  return node;
}

syntaxNodeDef *newIfElseSyntaxNode(syntaxNodeDef *condition, syntaxNodeDef *statement, syntaxNodeDef *elseStatement) {
  syntaxNodeDef *node = newNode(IF_ELSE, 3);
  node->childs[0] = condition;
  node->childs[1] = statement;
  node->childs[2] = elseStatement;
  for (int i = 0; i < 3; i++) deepen(node, node->childs[i]);
  return node;
}

// A null part keeps its slot, so the condition is found at index 1 and the statement at index 3
// whichever parts are given.
syntaxNodeDef *newForNode(syntaxNodeDef *init, syntaxNodeDef *condition, syntaxNodeDef *step,
                          syntaxNodeDef *statement) {
  syntaxNodeDef *node = newNode(FOR, 4);
  node->childs[0] = init;
  node->childs[1] = condition;
  node->childs[2] = step;
  node->childs[3] = statement;
  for (int i = 0; i < 4; i++) deepen(node, node->childs[i]);
  return node;
}

// The name is copied; the caller keeps its own string.
syntaxNodeDef *newIdentifierNode(const char *name) {
  syntaxNodeDef *node = newNode(IDENTIFIER, 0);
  node->text = gStrdup(name);
  return node;
}

syntaxNodeDef *newNullNode(void) { return newNode(NULL_CONST, 0); }

// Shares intValue with INT_CONST, which lets the printer treat both kinds alike.
syntaxNodeDef *newBoolNode(int value) {
  syntaxNodeDef *node = newNode(BOOL_CONST, 0);
  node->intValue = value;
  return node;
}

syntaxNodeDef *newCharNode(unsigned char value) {
  syntaxNodeDef *node = newNode(CHAR_CONST, 0);
  node->charValue = value;
  return node;
}

syntaxNodeDef *newIntNode(int value) {
  syntaxNodeDef *node = newNode(INT_CONST, 0);
  node->intValue = value;
  return node;
}

syntaxNodeDef *newFloatNode(float value) {
  syntaxNodeDef *node = newNode(FLOAT_CONST, 0);
  node->floatValue = value;
  return node;
}

syntaxNodeDef *newStringNode(char *literal) {
  syntaxNodeDef *node = newNode(STRING_CONST, 0);
  /* The literal holds its quotes: the characters lie between them. The
     scanner has already cut it at a zero escape. */
  size_t n = strlen(literal);
  // For "abc" with its quotes n is 5, the copy starts at index 1 and takes 3 characters. With n of
  // 0 or 1 the length is 0, so nothing is read past the terminator.
  const char *start = n ? literal + 1 : literal;
  size_t length = n >= 2 ? n - 2 : 0;
  node->text = (char *)gMalloc((int)length + 1);
  memcpy(node->text, start, length);
  node->text[length] = 0;
  // Freed only now, because start points into it.
  gFree(literal);
  return node;
}

// The arguments are child 0 here but child 1 in an OBJ_CALL, whose child 0 is the object.
syntaxNodeDef *newCallNode(const char *name, syntaxNodeDef *arguments) {
  syntaxNodeDef *node = newUnarySyntaxNode(CALL, arguments);
  node->text = gStrdup(name);
  return node;
}

syntaxNodeDef *newObjCallNode(syntaxNodeDef *object, const char *name, syntaxNodeDef *arguments) {
  syntaxNodeDef *node = newBinarySyntaxNode(OBJ_CALL, object, arguments);
  node->text = gStrdup(name);
  return node;
}

syntaxNodeDef *newFunctionNode(scriptFunctionDef *function, syntaxNodeDef *body) {
  syntaxNodeDef *node = newUnarySyntaxNode(FUNCTION, body);
  node->function = function;
  // The body is already parsed when this node is made, so the line set by newNode would lie near
  // the function's end; the line of its funcdef replaces it.
  node->line = funcLine;
  return node;
}

/* Appends a child, growing the array by doubling. */
static void appendChild(syntaxNodeDef *node, syntaxNodeDef *child) {
  // An empty node grows 0, 4, 8; a list born from newBinarySyntaxNode starts full with 2 and grows
  // to 4, then 8.
  if (node->nbChilds == node->capacity) {
    int capacity = node->capacity ? 2 * node->capacity : 4;
    // Only the added slots are counted, as the old ones were counted when they were made: going
    // from 4 to 8 adds four pointers.
    countTreeBytes((long long)(capacity - node->capacity) * (long long)sizeof(syntaxNodeDef *));
    node->childs = (syntaxNodeDef **)gReallocArray(node->childs, capacity, sizeof(syntaxNodeDef *));
    node->capacity = capacity;
  }
  node->childs[node->nbChilds++] = child;
  deepen(node, child);
}

// The caller must keep the returned node, since it may differ from the list passed in. A first
// statement comes back bare, a second wraps both in a STATEMENT_LIST, and further ones are
// appended to that same node. The list thus stays flat: a thousand simple statements add one
// level, not a thousand, against ZKS_MAX_TREE_DEPTH.
syntaxNodeDef *newListStatementSyntaxNode(syntaxNodeDef *list, syntaxNodeDef *statement) {
  if (!statement) return list;
  if (!list) return statement;
  if (list->kind == STATEMENT_LIST) {
    appendChild(list, statement);
    return list;
  }
  return newBinarySyntaxNode(STATEMENT_LIST, list, statement);
}

// A null function still creates the root, so a script of declarations alone ends with an empty
// ROOT, not with null.
void addToRoot(syntaxNodeDef *function) {
  if (!rootNode) rootNode = newNode(ROOT, 0);
  if (function) appendChild(rootNode, function);
}

// Clearing the refusal matters as much as the count: left set, it would silence the error of the
// next script that is too large.
void initSyntaxTree(void) {
  rootNode = NULL;
  treeBytes = 0;
  treeRefused = 0;
}

// Children go before the array that holds them. The function of a FUNCTION node is left alone
// because the function table owns it.
void freeSyntaxTree(syntaxNodeDef *node) {
  if (!node) return;
  for (int i = 0; i < node->nbChilds; i++) freeSyntaxTree(node->childs[i]);
  if (node->childs) gFree(node->childs);
  if (node->text) gFree(node->text);
  gFree(node);
}

/* The printer's name of a kind, or null for kinds it writes by number. */
static const char *kindName(int kind) {
  // Searched by value, not indexed, since the kinds have gaps (11 is unused, FUNCTION is 128 and
  // ROOT 255).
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
               {BOOLEAN_OR, "BOOLEAN_OR"},
               {BOOLEAN_AND, "BOOLEAN_AND"},
               {OR, "OR"},
               {XOR, "XOR"},
               {AND, "AND"},
               {EQUAL, "EQUAL"},
               {NOT_EQUAL, "NOT_EQUAL"},
               {GREATER, "GREATER"},
               {GREATER_OR_EQUAL, "GREATER_OR_EQUAL"},
               {LOWER, "LOWER"},
               {LOWER_OR_EQUAL, "LOWER_OR_EQUAL"},
               {RIGHT, "RIGHT"},
               {LEFT, "LEFT"},
               {ADD, "ADD"},
               {SUB, "SUB"},
               {MUL, "MUL"},
               {DIV, "DIV"},
               {MOD, "MOD"},
               {NEG, "NEG"},
               {INC, "INC"},
               {DEC, "DEC"},
               {NOT, "NOT"},
               {IDENTIFIER, "IDENTIFIER"},
               {BOOL_CONST, "BOOL_CONST"},
               {CHAR_CONST, "CHAR_CONST"},
               {INT_CONST, "INT_CONST"},
               {FLOAT_CONST, "FLOAT_CONST"},
               {STRING_CONST, "STRING_CONST"},
               {EXP_LIST, "EXP_LIST"},
               {EXP, "EXP"},
               {CALL, "CALL"},
               {FIELD_ACCESS, "FIELD_ACCESS"},
               {ARRAY_ACCESS, "ARRAY_ACCESS"},
               {STATEMENT_LIST, "STATEMENT_LIST"},
               {FUNC_ADR, "FUNC_ADR"},
               {OBJ_CALL, "OBJ_CALL"},
               {NULL_CONST, "NULL_CONST"},
               {FUNCTION, "FUNCTION"},
               {ROOT, "ROOT"}};
  for (const auto &entry : names)
    if (entry.kind == kind) return entry.name;
  return NULL;
}

// Keeps a string constant on one line of the listing, whatever line ends it contains.
static void printEscaped(FILE *file, const char *text) {
  for (; *text; text++) {
    switch (*text) {
      case '\n': fputs("\\n", file); break;
      case '\r': fputs("\\r", file); break;
      case '\t': fputs("\\t", file); break;
      case '"': fputs("\\\"", file); break;
      case '\'': fputs("\\'", file); break;
      default: fputc(*text, file);
    }
  }
}

// Writes one line per node, parent first, with children two columns further in. A null child
// prints as xxx in place of its line number, so the position of the other children can still be
// read off.
void fprintSyntaxTree(FILE *file, const syntaxNodeDef *node, int indent) {
  if (!node) {
    fprintf(file, "xxx%*snull\n", indent, "");
    return;
  }
  fprintf(file, "%03d%*s", node->line, indent, "");
  const char *name = kindName(node->kind);
  if (!name)
    fprintf(file, "id=%d, nb childs=%d", node->kind, node->nbChilds);
  else
    fprintf(file, "id=%s, nb childs=%d", name, node->nbChilds);
  switch (node->kind) {
    case IDENTIFIER: fprintf(file, ", name=%s\n", node->text); break;
    case BOOL_CONST:
    case INT_CONST: fprintf(file, ", value=%d\n", node->intValue); break;
    case CHAR_CONST: fprintf(file, ", value='%c'\n", node->charValue); break;
    case FLOAT_CONST: fprintf(file, ", value=%g\n", node->floatValue); break;
    case CALL:
    case OBJ_CALL: fprintf(file, ", funcName=%s\n", node->text); break;
    case STRING_CONST:
      fprintf(file, ", value=\"");
      if (node->text)
        printEscaped(file, node->text);
      else
        fprintf(file, "(NULL)");
      fprintf(file, "\"\n");
      break;
    case FUNCTION:
      if (node->function) {
        fprintf(file, ", name=%s\n", node->function->name);
        fprintFunction(file, node->function, indent + 5);
      } else {
        fprintf(file, ", ##undefine function field\n");
      }
      break;
    default: fprintf(file, "\n");
  }
  // Flushed before the children, so the lines written so far are out even if the walk ends early.
  fflush(file);
  for (int i = 0; i < node->nbChilds; i++) fprintSyntaxTree(file, node->childs[i], indent + 2);
}
