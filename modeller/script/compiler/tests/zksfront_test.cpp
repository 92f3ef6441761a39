// The script compiler's front end: the source buffer, the scanner, the
// symbol tables, the syntax tree, the grammar with its error recovery, and
// the message list.
#include <gtest/gtest.h>

#include <stdio.h>

#include <string>
#include <vector>

#include "synttree.h"
#include "zkscomp.h"
#include "zkmem.h"
#include "zkparser.h"
#include "zksbuf.h"
#include "zkscan.h"
#include "zkserror.h"
#include "zkstest.h"

using zkstest::lastBody;
using zkstest::messages;
using zkstest::ScopedParse;
using zkstest::ScopedSource;

namespace {

// The tokens of a text, each as a short description.
std::vector<std::string> tokens(const std::string &text) {
  // The source lives to the end of the function, so the buffer and symbol tables stay in place
  // while the scanner runs. The result holds copies of the texts, which outlive their release.
  ScopedSource source(text);
  std::vector<std::string> out;
  // Names for the tokens that carry no value and are not a single character. A token missing here
  // comes out as '?', so a new keyword needs a row before a test can tell it apart.
  static const struct {
    int token;
    const char *name;
  } fixed[] = {{TK_TYPEDEF, "typedef"},  {TK_DEFINE, "#define"}, {TK_FUNCDEF, "funcdef"},
               {TK_RIGHT_ASSIGN, ">>="}, {TK_PTR_OP, "->"},      {TK_OR_OP, "||"},
               {TK_OR_ASSIGN, "|="},     {TK_INC_OP, "++"},      {TK_SIZEOF, "sizeof"}};
  // The scanner returns 0 at the end of the text. Characters it drops give no token at all, so
  // they leave no trace in the result.
  for (int token; (token = zks_yylex()) != 0;) {
    char value[64];
    switch (token) {
      case TK_Identifier:
        out.push_back(std::string("id:") + zks_yylval.text);
        // The text of an identifier or a string belongs to the caller, who frees it after copying.
        // The continue goes on with the for loop and skips the shared push_back of value, which is
        // not filled for these tokens.
        gFree(zks_yylval.text);
        continue;
      case TK_StringLiteral:
        out.push_back(std::string("str:") + zks_yylval.text);
        gFree(zks_yylval.text);
        continue;
      // A type name carries a pointer to its type, not a text of its own, so nothing is freed
      // here.
      case TK_TypeName: out.push_back(std::string("type:") + zks_yylval.type->name); continue;
      case TK_IntLiteral: snprintf(value, sizeof value, "int:%d", zks_yylval.ival); break;
      case TK_BoolLiteral: snprintf(value, sizeof value, "bool:%d", zks_yylval.ival); break;
      case TK_CharLiteral: snprintf(value, sizeof value, "char:%d", zks_yylval.cval); break;
      case TK_FloatLiteral: snprintf(value, sizeof value, "float:%g", zks_yylval.fval); break;
      default:
        // Single characters are their own token codes below 256. Larger codes first get '?', which
        // the loop below replaces when the token has a row in fixed.
        snprintf(value, sizeof value, "'%c'", token < 256 ? token : '?');
        for (const auto &f : fixed)
          if (f.token == token) snprintf(value, sizeof value, "%s", f.name);
    }
    out.push_back(value);
  }
  return out;
}

using Tokens = std::vector<std::string>;

}  // namespace

// Numbers are cut to what their fields hold: 4294967297 is 2^32 + 1 and leaves 1, 0xFFFFFFFF
// becomes -1, and 1e39 overflows a float to inf. A leading zero does not mean octal, so 017 is 17.
// When a prefix or exponent has no digits, the number ends before it: 0xg gives 0 and xg, 1e gives
// 1 and e.
TEST(Scanner, ReadsEveryLiteralFormAndKeyword) {
  const struct {
    const char *text;
    // String tokens keep their quotes while their escapes are already decoded; a \0 ends the text
    // early, yet the closing quote still follows. A character literal keeps its first character,
    // so 'ab' is 97, and the unknown escape '\x41' is 92, the backslash itself.
    Tokens expected;
  } cases[] = {
      {"typedef typedefs", {"typedef", "id:typedefs"}},
      {"_x Z9", {"id:_x", "id:Z9"}},
      {"int x", {"type:int", "id:x"}},
      {"0x1F 0X1F 017 0", {"int:31", "int:31", "int:17", "int:0"}},
      {"0xfa 0XAa 0xg", {"int:250", "int:170", "int:0", "id:xg"}},
      {"1.e5 .5 5. 1e", {"float:100000", "float:0.5", "float:5", "int:1", "id:e"}},
      {"2.5e-1 3E2 1e+2", {"float:0.25", "float:300", "float:100"}},
      {"3.4028234663852886e38 1e39", {"float:3.40282e+38", "float:inf"}},
      {"123u", {"int:123", "id:u"}},
      {"0xFFFFFFFF 4294967297", {"int:-1", "int:1"}},
      {"'\\n' '\\x41' 'ab' '\\0' '\\''", {"char:10", "char:92", "char:97", "char:0", "char:39"}},
      {"\"a\\tb\" \"x\\\\ny\"", {"str:\"a\tb\"", "str:\"x\\\ny\""}},
      {"\"a\\0b\"", {"str:\"a\""}},
      {"'' \"\"", {"str:\"\""}},
      {"\"a\\\nb\" c", {"id:a", "id:b", "id:c"}},
      {"true false", {"bool:1", "bool:0"}},
      {"/* a /* b */ c */", {"id:c", "'*'", "'/'"}},
      {"#define # define #define", {"#define", "id:define", "#define"}},
      {"a>>=b->c||d|=e++", {"id:a", ">>=", "id:b", "->", "id:c", "||", "id:d", "|=", "id:e", "++"}},
      {"sizeof ? @$`\\\r", {"sizeof", "'?'"}},
      {"'abc", {"id:abc"}},
      {"\"abc", {"id:abc"}},
      {"", {}},
      {"/* never closed", {}},
  };
  for (const auto &c : cases) EXPECT_EQ(tokens(c.text), c.expected) << c.text;
}

TEST(Scanner, CountsLineEndsInCommentsAndLiterals) {
  ScopedSource source("a /* one\ntwo */ b \"x\ny\" c\n'\n' d");
  std::vector<int> lines;
  for (int token; (token = zks_yylex()) != 0;) {
    // Both kinds of token own a text to free, but line numbers are recorded for identifiers alone.
    // nuLine must be read before the next call moves it on.
    if (token == TK_Identifier || token == TK_StringLiteral) gFree(zks_yylval.text);
    if (token == TK_Identifier) lines.push_back(nuLine);
  }
  EXPECT_EQ(lines, (std::vector<int>{1, 2, 3, 5}));
}

TEST(Scanner, RemembersTheLineOfTheLatestFuncdef) {
  ScopedSource source("\n\nfuncdef\nx");
  EXPECT_EQ(zks_yylex(), TK_FUNCDEF);
  EXPECT_EQ(funcLine, 3);
}

TEST(SourceBuffer, NumbersRegisteredLinesBeforeTheFile) {
  // This test works on the shared buffer without ScopedSource, so it has to empty it first itself.
  zksBufferFree();
  zksBufferAddString("extern typedef a;");
  zksBufferAddString("extern typedef b;");
  zksBufferAddString("extern typedef c;");
  EXPECT_EQ(zksBufferNumLines(), 3);
  EXPECT_EQ(1 - zksBufferNumLines(), -2);  // the first registered line
  // Each string has 17 characters and gains a line end: 3 * 18 = 54 bytes, and three lines.
  EXPECT_EQ(zksBufferSize(), 54);
  int size;
  // Detaching hands the text to the caller, who frees it with gFree, and leaves the buffer empty
  // with a null text.
  char *text = zksBufferDetach(&size);
  EXPECT_EQ(size, 54);
  EXPECT_EQ(zksBufferSize(), 0);
  EXPECT_EQ(zksBufferGet(), nullptr);
  gFree(text);
}

TEST(SourceBuffer, AppendsAWholeFileAndGrowsPastManySteps) {
  zksBufferFree();
  FILE *file = tmpfile();
  ASSERT_NE(file, nullptr);
  std::string content(200000, 'x');
  content[100] = '\n';
  content[150] = 0;  // line ends after a zero byte are not counted
  content[160] = '\n';
  fwrite(content.data(), 1, content.size(), file);
  // The file is not rewound after the write, so its position is at the end; getting all 200000
  // bytes shows that the position does not matter to the call.
  EXPECT_EQ(zksBufferAddFile(file, ZKS_FILE_LIMIT), 200000);
  fclose(file);
  EXPECT_EQ(zksBufferSize(), 200000);
  EXPECT_EQ(zksBufferNumLines(), 1);
  // The length is passed explicitly because the content holds a zero byte, which would end a plain
  // C string at 150.
  EXPECT_EQ(std::string(zksBufferGet(), 200000), content);
  zksBufferFree();
  EXPECT_EQ(zksBufferAddFile(nullptr, ZKS_FILE_LIMIT), 0);
}

TEST(SymbolTables, StartWithTheFourBasicTypes) {
  ScopedSource source("");
  scriptTypeDef *type = getType("int");
  ASSERT_NE(type, nullptr);
  EXPECT_EQ(type->kind, ZKS_INT);
  EXPECT_EQ(type->size, 4);
  EXPECT_EQ(getTypesNumber(), 4);
  EXPECT_STREQ(getNthGlobalType(0)->name, "float");
  EXPECT_STREQ(getNthGlobalType(3)->name, "bool");
  const struct {
    int kind;
    const char *name;
  } kinds[] = {{0, "unknown type"}, {ZKS_BOOL, "bool"}, {ZKS_FUNCTION, "function"}, {11, "unknown type"}};
  // Numbers that stand for no kind, here 0 and 11, get a fixed text instead of a null pointer, so
  // the result can go straight into a message.
  for (const auto &k : kinds) EXPECT_STREQ(typeToString(k.kind), k.name) << k.kind;
}

TEST(SymbolTables, LayStructuresAndUnionsOnWords) {
  ScopedParse parse(
      "typedef i3 int[3]; typedef open int[]; typedef none int[0]; typedef largest int[16777216];"
      "typedef S struct { int a; char b; float c; };"
      "typedef T struct { i3 v; open w; };"
      "typedef U union { i3 v; float f; };"
      "typedef E enum = { A, B, C };");
  ASSERT_EQ(parse.result, 0);
  scriptTypeDef *s = getType("S");
  // A char takes a whole word like the others: a is at 0, b at 4, c at 8, and the size is 12.
  EXPECT_EQ(s->size, 12);
  EXPECT_EQ(getFieldPos(s, "c"), 8);
  EXPECT_EQ(getFieldType(s, "c"), getType("float"));
  EXPECT_EQ(getFieldPos(s, "nothing"), -1);
  // The three ints of i3 take 12 bytes and the array without a length adds one word of 4.
  EXPECT_EQ(getType("T")->size, 16);
  EXPECT_EQ(getType("none")->size, 0);
  // 16777216 elements of 4 bytes are 2^26 bytes, accepted without a message.
  EXPECT_EQ(getType("largest")->size, 1 << 26);
  EXPECT_EQ(messages(), std::vector<std::string>{});
  scriptTypeDef *u = getType("U");
  // A union is as large as its largest member, here the 12 bytes of i3. The two lookups below do
  // not find its members as they do those of a structure.
  EXPECT_EQ(u->size, 12);
  EXPECT_EQ(getFieldPos(u, "f"), -1);
  EXPECT_EQ(getFieldType(u, "f"), nullptr);
  // The value comes back through the pointer and the enum type as the result. Starting from -1
  // shows that it was written; A, B and C count from 0, so C is 2.
  int value = -1;
  EXPECT_EQ(findEnumValue("C", &value), getType("E"));
  EXPECT_EQ(value, 2);
  EXPECT_STREQ(getType("E")->valueNames[0], "A");
}

TEST(SymbolTables, OrderGlobalsByDeclarationAndLocalsAsWritten) {
  ScopedParse parse(
      "vardef int a, b; vardef int c;"
      "funcdef void f(void) { vardef int a, b; vardef int c; }");
  ASSERT_EQ(parse.result, 0);
  // The latest declaration comes first, but names within one declaration keep their order: c, then
  // a, b.
  const char *globals[] = {"c", "a", "b"};
  for (int i = 0; i < 3; i++) EXPECT_STREQ(getNthGlobalVariable(i)->name, globals[i]);
  // Variable declarations add no nodes to the root, so the function is its first child.
  scriptFunctionDef *f = rootNode->childs[0]->function;
  ASSERT_EQ(f->nbLocals, 3);
  // Locals go the other way round from globals: declarations keep their order and the names within
  // one are reversed, so a, b; c gives b, a, c.
  const char *locals[] = {"b", "a", "c"};
  for (int i = 0; i < 3; i++) EXPECT_STREQ(f->locals[i]->name, locals[i]);
}

TEST(SymbolTables, ReportRepeatedNames) {
  ScopedParse parse(
      "funcdef void f(int p, float p) { vardef int p, q; vardef int q; }\n"
      "funcdef void g(void) { }\n"
      "funcdef void g(void) { }");
  std::vector<std::string> expected = {
      "Error(1) : Parameter p is already defined.", "Error(1) : Local variable p is already defined as a parameter.",
      "Error(1) : Local variable q is already defined.", "Error(3) : Function g is already defined."};
  EXPECT_EQ(messages(), expected);
  scriptFunctionDef *f = rootNode->childs[0]->function;
  // The repeated parameter is reported but still counted, which keeps both. Repeated locals are
  // left out: of p, q and q just the first q remains.
  EXPECT_EQ(f->nbParams, 2);
  EXPECT_EQ(f->nbLocals, 1);
}

TEST(SymbolTables, WarnAboutATypeDeclaredTwiceAndNamelessLookups) {
  ScopedSource source("");
  scriptTypeDef *first = addExternType("window");
  // Declaring the type again returns the existing entry, so pointers to it stay valid, and adds a
  // warning rather than an error.
  EXPECT_EQ(addExternType("window"), first);
  EXPECT_EQ(getGlobalVariable(nullptr, 7), nullptr);
  std::vector<std::string> expected = {"Warning(1) : Type window is already defined.",
                                       "Warning(7) : getGlobalVariable with NULL name at line 7"};
  EXPECT_EQ(messages(), expected);
  scriptTypeDef *sub = addExternSubtype("frame", first);
  EXPECT_EQ(sub->parent, first);
  EXPECT_EQ(sub->subtype, 1);
}

TEST(SymbolTables, PrintAFunctionWithItsLocals) {
  ScopedParse parse("funcdef int f(int a, float &b) { vardef int x; }");
  ASSERT_EQ(parse.result, 0);
  char *text = nullptr;
  size_t size = 0;
  FILE *file = open_memstream(&text, &size);
  fprintFunction(file, rootNode->childs[0]->function, 2);
  // The stream must be closed before text is read, since open_memstream sets the pointer and size
  // on a flush or close. The buffer comes from the C library and is released with free, not gFree.
  fclose(file);
  // Each parameter is printed by type without its name and followed by a comma, even the last. A
  // reference has & before its type.
  EXPECT_STREQ(text,
               "  script f(int, &float, ) -> int\n"
               "      var:x of type int, scope=[-1, -1]\n");
  free(text);
}

TEST(SyntaxTree, GroupsBinaryOperatorsFromTheLeft) {
  const struct {
    const char *statement;
    const char *tree;
  } cases[] = {
      {"x = a - b - c;", "ASSIGN(x, SUB(SUB(a, b), c))"},
      {"x = a / b * c;", "ASSIGN(x, MUL(DIV(a, b), c))"},
      {"x = a + b * c - d;", "ASSIGN(x, SUB(ADD(a, MUL(b, c)), d))"},
      {"x = a << 1 < b == c & d ^ e | f && g || h;",
       "ASSIGN(x, OR2(AND2(OR(XOR(AND(EQ(LT(SHL(a, 1), b), c), d), e), f), g), h))"},
      {"x = y = z;", "ASSIGN(x, ASSIGN(y, z))"},
      {"a -= b; a *= b; a /= b; a %= b; a <<= b; a >>= b; a &= b; a ^= b; a |= b;",
       "STATEMENTS(SUB_ASSIGN(a, b), MUL_ASSIGN(a, b), DIV_ASSIGN(a, b), MOD_ASSIGN(a, b), LEFT_ASSIGN(a, b), "
       "RIGHT_ASSIGN(a, b), AND_ASSIGN(a, b), XOR_ASSIGN(a, b), OR_ASSIGN(a, b))"},
      {"x = a > b; x = a >= b; x = a <= b; x = a != b; x = a >> b;",
       "STATEMENTS(ASSIGN(x, GT(a, b)), ASSIGN(x, GE(a, b)), ASSIGN(x, LE(a, b)), ASSIGN(x, NE(a, b)), "
       "ASSIGN(x, SHR(a, b)))"},
      {"x += a[1].b++;", "ADD_ASIGN(x, INC(FIELD(INDEX(a, 1), b)))"},
      {"x = -a.b;", "ASSIGN(x, NEG(FIELD(a, b)))"},
      {"a, b, c;", "LIST(LIST(a, b), c)"},
      {"f(a, b, c);", "CALL:f(LIST(a, LIST(b, c)))"},
      {"f(); f(a,);", "STATEMENTS(CALL:f(null), CALL:f(LIST(a, null)))"},
      {"o.m(&g, NULL).n;", "FIELD(METHOD:m(o, LIST(ADR(g), NULL)), n)"},
      {"if (x) if (y) s; else t;", "IF(x, IF_ELSE(y, s, t))"},
      {"switch (x) { case 1: case 'c': s; default: t; }", "SWITCH(x, STATEMENTS(CASE(1, CASE('c', s)), DEFAULT(t)))"},
      {"for (;;) ; while (!b) continue;", "STATEMENTS(FOR(null, null, null, null), WHILE(NOT2(b), CONTINUE()))"},
      {"do { s; t; } while (~x); return;", "STATEMENTS(DO(STATEMENTS(s, t), NOT(x)), RETURN())"},
      {"{ a; } ; b; { } c;", "STATEMENTS(a, b, c)"},
      {"x = \"ab\";", "ASSIGN(x, \"ab\")"},
      {"x = -1;", "ASSIGN(x, NEG(1))"},
  };
  // Call arguments nest to the right, LIST(a, LIST(b, c)), while the comma operator nests to the
  // left, LIST(LIST(a, b), c). A trailing comma leaves a null second child, and omitted parts of a
  // for are null children too, so tree walkers must accept null.
  for (const auto &c : cases) {
    ScopedParse parse(std::string("funcdef void f(void) { ") + c.statement + " }");
    EXPECT_EQ(parse.result, 0) << c.statement;
    EXPECT_EQ(lastBody(), c.tree) << c.statement;
    // The result alone does not prove a clean parse: one that recovered from an error also returns
    // 0, and only the messages show it.
    EXPECT_EQ(messages(), std::vector<std::string>()) << c.statement;
  }
}

TEST(SyntaxTree, KeepsAOneStatementBodyAndAnEmptyOne) {
  ScopedParse parse(
      "funcdef void f(void) { x; }\n"
      "funcdef void g(void) { }\n"
      "vardef int v;");
  // The declaration of v gives no child, so two functions make two children.
  ASSERT_EQ(rootNode->nbChilds, 2);
  // A single statement hangs directly under the function, without a STATEMENT_LIST around it; an
  // empty body is a null child.
  EXPECT_EQ(zkstest::tree(rootNode->childs[0]), "FUNCTION:f(x)");
  EXPECT_EQ(zkstest::tree(rootNode->childs[1]), "FUNCTION:g(null)");
  EXPECT_EQ(rootNode->childs[1]->line, 2);
}

TEST(SyntaxTree, OnlyDeclarationsGiveAnEmptyRoot) {
  ScopedParse parse("vardef int v; #define N 3");
  // The root exists even without functions, so loops over its children need no null test after
  // such a parse.
  ASSERT_NE(rootNode, nullptr);
  EXPECT_EQ(rootNode->nbChilds, 0);
  freeSyntaxTree(nullptr);
}

TEST(SyntaxTree, PrintsEveryNodeWithItsLine) {
  ScopedParse parse(
      "funcdef int f(int a)\n{\n  return g(a, \"q\\\"\\n\\r\\t'\") + 'c';\n  for (; !true; ) a = 1.5;\n}");
  char *text = nullptr;
  size_t size = 0;
  FILE *file = open_memstream(&text, &size);
  fprintSyntaxTree(file, rootNode, 0);
  fclose(file);
  // A node bears the line the parser had reached when it was made, so the root shows 005 and the
  // list 004, the line of its last statement. A null child prints as xxx, and the ! node appears
  // by its number, 64. Strings are escaped again on output, the single quote included.
  EXPECT_STREQ(text,
               "005id=ROOT, nb childs=1\n"
               "001  id=FUNCTION, nb childs=1, name=f\n"
               "       script f(int, ) -> int\n"
               "004    id=STATEMENT_LIST, nb childs=2\n"
               "003      id=RETURN, nb childs=1\n"
               "003        id=ADD, nb childs=2\n"
               "003          id=CALL, nb childs=1, funcName=g\n"
               "003            id=EXP_LIST, nb childs=2\n"
               "003              id=IDENTIFIER, nb childs=0, name=a\n"
               "003              id=STRING_CONST, nb childs=0, value=\"q\\\"\\n\\r\\t\\'\"\n"
               "003          id=CHAR_CONST, nb childs=0, value='c'\n"
               "004      id=FOR, nb childs=4\n"
               "xxx        null\n"
               "004        id=64, nb childs=1\n"
               "004          id=BOOL_CONST, nb childs=0, value=1\n"
               "xxx        null\n"
               "004        id=ASSIGN, nb childs=2\n"
               "004          id=IDENTIFIER, nb childs=0, name=a\n"
               "004          id=FLOAT_CONST, nb childs=0, value=1.5\n");
  free(text);
}

TEST(Grammar, RefusesWhatTheLanguageLacks) {
  const struct {
    const char *source;
    std::vector<std::string> messages;
  } cases[] = {
      {"typedef E enum { A };", {"Error(1) : parser error line 1\n"}},
      {"funcdef void f() { }", {"Error(1) : parser error line 1\n"}},
      {"extern funcdef void f(void) { }", {"Error(1) : parser error line 1\n"}},
      {"extern vardef int x;", {"Error(1) : parser error line 1\n"}},
      {"funcdef void f(void) { x; vardef int y; }",
       {"Error(1) : parser error line 1\n", "Error(1) : Parser: expression error"}},
      {"funcdef void f(void) { switch (x) { case -1: ; } }",
       {"Error(1) : parser error line 1\n", "Error(1) : Parser: expression error"}},
      {"funcdef void f(void) { x = \"a\" \"b\"; }",
       {"Error(1) : parser error line 1\n", "Error(1) : Parser: expression error"}},
      {"funcdef void f(void) { x = a ? b : c; }",
       {"Error(1) : parser error line 1\n", "Error(1) : Parser: expression error"}},
  };
  for (const auto &c : cases) {
    ScopedParse parse(c.source);
    // Errors outside a body give one message. Those inside a function body give a second one, from
    // the recovery in the expression rules.
    EXPECT_EQ(messages(), c.messages) << c.source;
  }
}

TEST(Grammar, RecoversAtTheNextOperandAndGoesOn) {
  ScopedParse parse(
      "funcdef void f(void)\n"
      "{\n"
      "  x = 3 +;\n"
      "  y = 4;\n"
      "}\n");
  EXPECT_EQ(parse.result, 0);
  std::vector<std::string> expected = {"Error(3) : parser error line 3\n", "Error(3) : Parser: expression error"};
  EXPECT_EQ(messages(), expected);
  // The missing operand becomes a null child of ADD and the next statement is parsed as usual.
  // Code that walks a tree after errors can therefore meet null operands.
  EXPECT_EQ(lastBody(), "STATEMENTS(ASSIGN(x, ADD(3, null)), ASSIGN(y, 4))");
}

TEST(Grammar, StopsAtAnErrorBetweenFunctions) {
  ScopedParse parse(
      "funcdef void f(void) { }\n"
      "vardef ;\n"
      "funcdef void g(void) { }\n");
  // Outside a body there is no recovery: the parse ends with 1 and g is never read. The function
  // finished before the error stays under rootNode, from where ScopedSource frees it.
  EXPECT_EQ(parse.result, 1);
  EXPECT_EQ(messages(), std::vector<std::string>{"Error(2) : parser error line 2\n"});
  ASSERT_NE(rootNode, nullptr);
  EXPECT_EQ(zkstest::tree(rootNode), "ROOT(FUNCTION:f(null))");
}

TEST(Grammar, StopsWhenTheParseStackIsFull) {
  // 500 states hold about 120 nested statements; a long sum takes no room.
  // Each parenthesis takes one state: 100 statements leave room for 87.
  const struct {
    // The statements are nested ifs, each the body of the one before; the parentheses surround the
    // operand of the innermost assignment.
    int statements, parentheses;
    bool fits;
  } cases[] = {{130, 0, false}, {100, 0, true}, {100, 87, true}, {100, 88, false}};
  for (const auto &c : cases) {
    std::string text = "funcdef void f(void) {";
    // Each open "if (x)" leaves four symbols on the stack. 130 of them need 520 places, more than
    // the 500; 100 take 400, and 87 parentheses make 487, with the rest used by the function's
    // head and the assignment.
    for (int i = 0; i < c.statements; i++) text += " if (x)";
    text += " y = " + std::string(c.parentheses, '(') + "a" + std::string(c.parentheses, ')') + "; }";
    ScopedParse parse(text);
    EXPECT_EQ(parse.result == 0, c.fits) << c.statements << " statements, " << c.parentheses << " parentheses";
    // A full stack gives the parser error alone, without the expression error of a recovery.
    EXPECT_EQ(messages(),
              c.fits ? std::vector<std::string>{} : std::vector<std::string>{"Error(1) : parser error line 1\n"})
        << c.statements << " statements, " << c.parentheses << " parentheses";
  }
}

TEST(Grammar, RefusesTreesDeeperThanTheWalkersGo) {
  // Sums group from the left, so each further term adds one tree level without filling the parse
  // stack. This tests the depth limit apart from the stack limit.
  auto sum = [](int terms) {
    std::string text = "funcdef void f(void) { x = a";
    for (int i = 1; i < terms; i++) text += " + a";
    return text + "; }";
  };
  {
    // The inner block ends this parse before the next one starts. Both use the same global buffer,
    // tree and message list, and a later destructor would wipe the state of the other.
    ScopedParse fits(sum(400));
    EXPECT_EQ(fits.result, 0);
    EXPECT_EQ(messages(), std::vector<std::string>());
  }
  ScopedParse deep(sum(ZKS_MAX_TREE_DEPTH + 10));
  EXPECT_EQ(deep.result, 1);
  EXPECT_EQ(messages(), std::vector<std::string>{"Error(1) : parser error line 1\n"});
}

TEST(Grammar, CountsEveryPartOfAStatementInItsDepth) {
  // The longest sum that still fits, then the same sum one level lower in
  // each part of a statement: every one is refused.
  auto sum = [](const std::string &before, int terms) {
    std::string text = "funcdef void f(void) { " + before + "x = a";
    for (int i = 1; i < terms; i++) text += " + a";
    return text + "; }";
  };
  int terms = 400;  // fits, as above
  // The search moves up one term at a time and keeps the last length that parsed. The bound ends
  // it when nothing is refused, and the assertion below then fails.
  while (terms < ZKS_MAX_TREE_DEPTH) {
    ScopedParse longer(sum("", terms + 1));
    if (longer.result != 0) break;
    terms++;
  }
  ASSERT_LT(terms, ZKS_MAX_TREE_DEPTH) << "no sum was refused";
  // A sum of n terms has n levels from its deepest leaf, and the assignment adds one: three terms
  // make four levels. The longest that fits is thus one term short of the limit.
  EXPECT_EQ(terms, ZKS_MAX_TREE_DEPTH - 1) << "the assignment over the longest sum is the deepest tree";
  const char *const statements[] = {"for (;;) ", "while (c) ", "do ", "if (c) ", "if (c) y; else "};
  for (const char *statement : statements) {
    SCOPED_TRACE(statement);
    std::string text = sum(statement, terms);
    // The text ends in "; }", so inserting two characters before the end puts the while (c);
    // behind the assignment and inside the function's brace.
    if (std::string(statement) == "do ") text.insert(text.size() - 2, " while (c);");
    ScopedParse wrapped(text);
    // The wrapping statement adds one level to a tree already at the limit, so a refusal shows
    // that its body is counted. The last row does the same for the else branch.
    EXPECT_EQ(wrapped.result, 1);
  }
}

TEST(MessageList, KeepsTheOldest31AndCountsEveryError) {
  freeErrorMsg();
  for (int i = 0; i < 40; i++) addWarningMsg("w", i);
  EXPECT_EQ(getNbErrorMsg(), 31);
  // Index 0 is the newest message kept. Of the warnings 0 to 39 the first 31 stay, so it is number
  // 30, and index 31 is past the end.
  EXPECT_STREQ(getNthErrorMsg(0), "Warning(30) : w");
  EXPECT_EQ(getNthErrorMsg(31), nullptr);
  EXPECT_EQ(hasErrorMsg(), 0);
  addErrorMsg("dropped", 41);
  EXPECT_EQ(getNbErrorMsg(), 31);
  EXPECT_EQ(hasErrorMsg(), 1);  // the dropped error still fails the compilation
  // This hands the texts over and clears both the list and the error count, so hasErrorMsg must be
  // asked before it. The order is reversed as well: element 0 is the oldest. The caller frees the
  // list together with its texts.
  listDef *texts = getMsgErrorList();
  EXPECT_STREQ((const char *)getNthElem(&texts, 0), "Warning(0) : w");
  EXPECT_EQ(nbElem(texts), 31);
  EXPECT_EQ(getNbErrorMsg(), 0);
  EXPECT_EQ(hasErrorMsg(), 0);
  freeListAndElems(&texts, simpleFree);
}

TEST(MessageList, CutsLongTexts) {
  freeErrorMsg();
  std::string name(1000, 'n');
  zksErrorf(2, "unknown identifier : %s", name.c_str());
  // 511 characters and the closing zero make 512 bytes; the prefix with the line number counts
  // towards them, so the end of the name is what gets lost.
  EXPECT_EQ(std::string(getNthErrorMsg(0)).size(), 511u);
  EXPECT_EQ(std::string(getNthErrorMsg(0)).substr(0, 33), "Error(2) : unknown identifier : n");
  freeErrorMsg();
}
