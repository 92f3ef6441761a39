/* The grammar of the script language: declarations go straight to the
   symbol tables and the define table, function definitions become syntax
   trees. Syntax errors are reported and recovered from at operand positions
   through the error token. */
%code requires {
#include "synttree.h"
#include "zkparser.h"
}

%code provides {
/* The parser's report of a syntax error: "error line %d" on the standard
   error stream and the error "parser error line %d\n" at nuLine. */
void zks_yyerror(const char *message);
}

%code {
#include <stdio.h>

#include "zkabscod.h"
#include "zkmem.h"
#include "zkscan.h"
#include "zkserror.h"

/* The parse stack holds at most 500 states. */
#define YYINITDEPTH 500
#define YYMAXDEPTH 500

/* Refuses a subtree deeper than the walkers of the tree may recurse: the
   parse stops as on a full stack. */
#define KEEP_DEPTH(node)                                      \
  do {                                                        \
    if ((node) && (node)->depth > ZKS_MAX_TREE_DEPTH) {       \
      zks_yyerror("expression too deep");                     \
      freeSyntaxTree(node);                                   \
      YYABORT;                                                \
    }                                                         \
  } while (0)

/* Set by a syntax error report: the recovery that follows reports its
   expression error once, however many tokens it skips. */
static int recoveryReported;

/* The parser's own wording ("syntax error", "memory exhausted") is not shown. */
void zks_yyerror(const char *) {
  fflush(stdout);
  fprintf(stderr, "error line %d\n", nuLine);
  zksErrorf(nuLine, "parser error line %d\n", nuLine);
  recoveryReported = 0;
}

/* An array count written as a literal: one that reads negative is refused. */
static int arrayCount(int count) {
  if (count >= 0) return count;
  zksErrorf(nuLine, "Array size %d is negative.", count);
  return 0;
}
}

%define api.prefix {zks_yy}
%define api.token.prefix {TK_}

%union {
  char *text;
  scriptTypeDef *type;
  int ival;
  unsigned char cval;
  float fval;
  syntaxNodeDef *node;
}

%token <text> Identifier StringLiteral
%token <type> TypeName
%token <ival> IntLiteral BoolLiteral
%token <cval> CharLiteral
%token <fval> FloatLiteral
%token VOID "void" NULL "NULL" ENUM "enum" STRUCT "struct" UNION "union" SWITCH "switch"
%token CASE "case" DEFAULT "default" BREAK "break" CONTINUE "continue" CONST "const" DO "do"
%token ELSE "else" FOR "for" IF "if" WHILE "while" EXTERN "extern" RETURN "return"
%token SIZEOF "sizeof" TYPEDEF "typedef" SUBTYPEDEF "subtypedef" VARDEF "vardef"
%token FUNCDEF "funcdef" DEFINE "#define"
%token RIGHT_ASSIGN ">>=" LEFT_ASSIGN "<<=" ADD_ASSIGN "+=" SUB_ASSIGN "-=" MUL_ASSIGN "*="
%token DIV_ASSIGN "/=" MOD_ASSIGN "%=" AND_ASSIGN "&=" XOR_ASSIGN "^=" OR_ASSIGN "|="
%token RIGHT_OP ">>" LEFT_OP "<<" INC_OP "++" DEC_OP "--" PTR_OP "->" AND_OP "&&" OR_OP "||"
%token LE_OP "<=" GE_OP ">=" EQ_OP "==" NE_OP "!="

%type <node> external_declaration function_declaration function_body statement
%type <node> labeled_statement compound_statement statement_list expression_statement
%type <node> selection_statement iteration_statement jump_statement expression
%type <node> optional_expression assignment_expression assignable_expression
%type <node> logical_or_expression logical_and_expression inclusive_or_expression
%type <node> exclusive_or_expression and_expression equality_expression
%type <node> relational_expression shift_expression additive_expression
%type <node> multiplicative_expression unary_expression postfix_expression call_expression
%type <node> argument_list argument primary_expression
%type <type> return_type
%type <ival> assignment_operator

%destructor { gFree($$); } <text>
%destructor { freeSyntaxTree($$); } <node>

%precedence LOWER_THAN_ELSE
%precedence "else"

%start translation_unit

%%

translation_unit
  : external_declaration                  { addToRoot($1); }
  | translation_unit external_declaration { addToRoot($2); }
  ;

external_declaration
  : type_declaration            { $$ = NULL; }
  | global_variable_declaration { $$ = NULL; }
  | function_declaration        { $$ = $1; }
  | define_declaration          { $$ = NULL; }
  ;

type_declaration
  : "extern" "typedef" Identifier ';'
      { addExternType($3); gFree($3); initTypeDef(); }
  | "extern" "subtypedef" Identifier TypeName ';'
      { addExternSubtype($3, $4); gFree($3); initTypeDef(); }
  | "typedef" Identifier "enum" '=' '{' enum_names '}' ';'
      { addEnumType($2); gFree($2); initTypeDef(); }
  | "typedef" Identifier "struct" '{' member_list '}' ';'
      { addStructType($2); gFree($2); initTypeDef(); }
  | "typedef" Identifier "union" '{' member_list '}' ';'
      { addUnionType($2); gFree($2); initTypeDef(); }
  | "typedef" Identifier TypeName '[' IntLiteral ']' ';'
      { addArrayType($2, $3, arrayCount($5)); gFree($2); initTypeDef(); }
  | "typedef" Identifier TypeName '[' ']' ';'
      { addArrayType($2, $3, -1); gFree($2); initTypeDef(); }
  | "typedef" return_type Identifier '(' "void" ')' ';'
      { addFunctionType($3, $2); gFree($3); }
  | "typedef" return_type Identifier '(' parameter_list ')' ';'
      { addFunctionType($3, $2); gFree($3); }
  ;

member_list
  : TypeName member_names ';'             { structDefineNameListType($1); }
  | member_list TypeName member_names ';' { structDefineNameListType($2); }
  ;

member_names
  : Identifier                  { addToStructList($1); gFree($1); }
  | member_names ',' Identifier { addToStructList($3); gFree($3); }
  ;

enum_names
  : Identifier                { addToNameList($1); gFree($1); }
  | enum_names ',' Identifier { addToNameList($3); gFree($3); }
  ;

global_variable_declaration
  : "vardef" TypeName variable_names ';'
      { defineVariables($2, nuLine); }
  | "vardef" TypeName Identifier '[' ']' ';'
      { defineArrayVariable($3, arrayTypeOf($2, -1), nuLine); gFree($3); }
  | "vardef" TypeName Identifier '[' IntLiteral ']' ';'
      { defineArrayVariable($3, arrayTypeOf($2, arrayCount($5)), nuLine); gFree($3); }
  ;

variable_names
  : Identifier                    { addToVarList($1); gFree($1); }
  | variable_names ',' Identifier { addToVarList($3); gFree($3); }
  ;

return_type
  : TypeName { $$ = $1; }
  | "void"   { $$ = NULL; }
  ;

parameters
  : "void"
  | parameter_list
  ;

function_declaration
  : "funcdef" return_type Identifier '(' parameters ')' ';'
      { addFunction($3, $2, 0); gFree($3); $$ = NULL; }
  | "extern" "funcdef" return_type Identifier '(' parameters ')' ';'
      { addFunction($4, $3, 1); gFree($4); $$ = NULL; }
  | "funcdef" return_type Identifier '(' parameters ')' '{' function_body '}'
      { $$ = newFunctionNode(addFunction($3, $2, 0), $8); gFree($3); }
  ;

parameter_list
  : parameter
  | parameter_list ',' parameter
  ;

parameter
  : TypeName Identifier     { addToParameterList($1, $2, 0); gFree($2); }
  | TypeName '&' Identifier { addToParameterList($1, $3, 1); gFree($3); }
  ;

function_body
  : local_declarations                { $$ = NULL; }
  | local_declarations statement_list { $$ = $2; }
  | statement_list                    { $$ = $1; }
  | %empty                            { $$ = NULL; }
  ;

local_declarations
  : local_declaration
  | local_declarations local_declaration
  ;

local_declaration
  : "vardef" TypeName variable_names ';'
      { defineLocalVariables($2, nuLine); }
  | "vardef" TypeName Identifier '[' ']' ';'
      { defineLocalArrayVariable($3, arrayTypeOf($2, -1), nuLine); gFree($3); }
  | "vardef" TypeName Identifier '[' IntLiteral ']' ';'
      { defineLocalArrayVariable($3, arrayTypeOf($2, arrayCount($5)), nuLine); gFree($3); }
  ;

define_declaration
  : "#define" Identifier CharLiteral   { addDefineChar($2, $3); gFree($2); }
  | "#define" Identifier IntLiteral    { addDefineInt($2, $3); gFree($2); }
  | "#define" Identifier FloatLiteral  { addDefineFloat($2, $3); gFree($2); }
  | "#define" Identifier StringLiteral { addDefineString($2, $3); gFree($2); }
  ;

statement
  : labeled_statement
  | compound_statement
  | expression_statement
  | selection_statement
  | iteration_statement
  | jump_statement
  ;

labeled_statement
  : "case" BoolLiteral ':' statement
      { $$ = newBinarySyntaxNode(CASE, newBoolNode($2), $4); KEEP_DEPTH($$); }
  | "case" CharLiteral ':' statement
      { $$ = newBinarySyntaxNode(CASE, newCharNode($2), $4); KEEP_DEPTH($$); }
  | "case" IntLiteral ':' statement
      { $$ = newBinarySyntaxNode(CASE, newIntNode($2), $4); KEEP_DEPTH($$); }
  | "case" Identifier ':' statement
      { $$ = newBinarySyntaxNode(CASE, newIdentifierNode($2), $4); gFree($2); KEEP_DEPTH($$); }
  | "default" ':' statement
      { $$ = newUnarySyntaxNode(DEFAULT, $3); KEEP_DEPTH($$); }
  ;

compound_statement
  : '{' '}'                { $$ = NULL; }
  | '{' statement_list '}' { $$ = $2; }
  ;

statement_list
  : statement                { $$ = $1; }
  | statement_list statement { $$ = newListStatementSyntaxNode($1, $2); KEEP_DEPTH($$); }
  ;

expression_statement
  : ';'            { $$ = NULL; }
  | expression ';' { $$ = $1; }
  ;

selection_statement
  : "if" '(' expression ')' statement %prec LOWER_THAN_ELSE
      { $$ = newBinarySyntaxNode(IF, $3, $5); KEEP_DEPTH($$); }
  | "if" '(' expression ')' statement "else" statement
      { $$ = newIfElseSyntaxNode($3, $5, $7); KEEP_DEPTH($$); }
  | "switch" '(' expression ')' statement
      { $$ = newBinarySyntaxNode(SWITCH, $3, $5); KEEP_DEPTH($$); }
  ;

iteration_statement
  : "while" '(' expression ')' statement
      { $$ = newBinarySyntaxNode(WHILE, $3, $5); KEEP_DEPTH($$); }
  | "do" statement "while" '(' expression ')' ';'
      { $$ = newBinarySyntaxNode(DO, $2, $5); KEEP_DEPTH($$); }
  | "for" '(' optional_expression ';' optional_expression ';' optional_expression ')' statement
      { $$ = newForNode($3, $5, $7, $9); KEEP_DEPTH($$); }
  ;

optional_expression
  : %empty     { $$ = NULL; }
  | expression { $$ = $1; }
  ;

jump_statement
  : "continue" ';'          { $$ = newSimpleSyntaxNode(CONTINUE); }
  | "break" ';'             { $$ = newSimpleSyntaxNode(BREAK); }
  | "return" ';'            { $$ = newSimpleSyntaxNode(RETURN); }
  | "return" expression ';' { $$ = newUnarySyntaxNode(RETURN, $2); KEEP_DEPTH($$); }
  ;

expression
  : assignment_expression
  | expression ',' assignment_expression
      { $$ = newBinarySyntaxNode(EXP_LIST, $1, $3); KEEP_DEPTH($$); }
  ;

assignment_expression
  : assignable_expression assignment_operator assignment_expression
      { $$ = newBinarySyntaxNode($2, $1, $3); KEEP_DEPTH($$); }
  | logical_or_expression
  ;

assignment_operator
  : '='   { $$ = ASSIGN; }
  | "+="  { $$ = ADD_ASIGN; }
  | "-="  { $$ = SUB_ASSIGN; }
  | "*="  { $$ = MUL_ASSIGN; }
  | "/="  { $$ = DIV_ASSIGN; }
  | "%="  { $$ = MOD_ASSIGN; }
  | "<<=" { $$ = LEFT_ASSIGN; }
  | ">>=" { $$ = RIGHT_ASSIGN; }
  | "&="  { $$ = AND_ASSIGN; }
  | "^="  { $$ = XOR_ASSIGN; }
  | "|="  { $$ = OR_ASSIGN; }
  ;

assignable_expression
  : postfix_expression
  ;

/* Binary operators group from the left, as arithmetic reads: a - b - c is
   (a - b) - c, never a - (b - c). */
logical_or_expression
  : logical_and_expression
  | logical_or_expression "||" logical_and_expression
      { $$ = newBinarySyntaxNode(BOOLEAN_OR, $1, $3); KEEP_DEPTH($$); }
  ;

logical_and_expression
  : inclusive_or_expression
  | logical_and_expression "&&" inclusive_or_expression
      { $$ = newBinarySyntaxNode(BOOLEAN_AND, $1, $3); KEEP_DEPTH($$); }
  ;

inclusive_or_expression
  : exclusive_or_expression
  | inclusive_or_expression '|' exclusive_or_expression
      { $$ = newBinarySyntaxNode(OR, $1, $3); KEEP_DEPTH($$); }
  ;

exclusive_or_expression
  : and_expression
  | exclusive_or_expression '^' and_expression
      { $$ = newBinarySyntaxNode(XOR, $1, $3); KEEP_DEPTH($$); }
  ;

and_expression
  : equality_expression
  | and_expression '&' equality_expression
      { $$ = newBinarySyntaxNode(AND, $1, $3); KEEP_DEPTH($$); }
  ;

equality_expression
  : relational_expression
  | equality_expression "==" relational_expression
      { $$ = newBinarySyntaxNode(EQUAL, $1, $3); KEEP_DEPTH($$); }
  | equality_expression "!=" relational_expression
      { $$ = newBinarySyntaxNode(NOT_EQUAL, $1, $3); KEEP_DEPTH($$); }
  ;

relational_expression
  : shift_expression
  | relational_expression '<' shift_expression
      { $$ = newBinarySyntaxNode(LOWER, $1, $3); KEEP_DEPTH($$); }
  | relational_expression "<=" shift_expression
      { $$ = newBinarySyntaxNode(LOWER_OR_EQUAL, $1, $3); KEEP_DEPTH($$); }
  | relational_expression '>' shift_expression
      { $$ = newBinarySyntaxNode(GREATER, $1, $3); KEEP_DEPTH($$); }
  | relational_expression ">=" shift_expression
      { $$ = newBinarySyntaxNode(GREATER_OR_EQUAL, $1, $3); KEEP_DEPTH($$); }
  ;

shift_expression
  : additive_expression
  | shift_expression ">>" additive_expression
      { $$ = newBinarySyntaxNode(RIGHT, $1, $3); KEEP_DEPTH($$); }
  | shift_expression "<<" additive_expression
      { $$ = newBinarySyntaxNode(LEFT, $1, $3); KEEP_DEPTH($$); }
  ;

additive_expression
  : multiplicative_expression
  | additive_expression '+' multiplicative_expression
      { $$ = newBinarySyntaxNode(ADD, $1, $3); KEEP_DEPTH($$); }
  | additive_expression '-' multiplicative_expression
      { $$ = newBinarySyntaxNode(SUB, $1, $3); KEEP_DEPTH($$); }
  ;

multiplicative_expression
  : unary_expression
  | multiplicative_expression '*' unary_expression
      { $$ = newBinarySyntaxNode(MUL, $1, $3); KEEP_DEPTH($$); }
  | multiplicative_expression '/' unary_expression
      { $$ = newBinarySyntaxNode(DIV, $1, $3); KEEP_DEPTH($$); }
  | multiplicative_expression '%' unary_expression
      { $$ = newBinarySyntaxNode(MOD, $1, $3); KEEP_DEPTH($$); }
  ;

unary_expression
  : '!' postfix_expression { $$ = newUnarySyntaxNode(BOOLEAN_NOT, $2); KEEP_DEPTH($$); }
  | '~' postfix_expression { $$ = newUnarySyntaxNode(NOT, $2); KEEP_DEPTH($$); }
  | '-' postfix_expression { $$ = newUnarySyntaxNode(NEG, $2); KEEP_DEPTH($$); }
  | postfix_expression "++" { $$ = newUnarySyntaxNode(INC, $1); KEEP_DEPTH($$); }
  | postfix_expression "--" { $$ = newUnarySyntaxNode(DEC, $1); KEEP_DEPTH($$); }
  | postfix_expression
  ;

postfix_expression
  : '(' expression ')'
      { $$ = newUnarySyntaxNode(EXP, $2); KEEP_DEPTH($$); }
  | postfix_expression '[' expression ']'
      { $$ = newBinarySyntaxNode(ARRAY_ACCESS, $1, $3); KEEP_DEPTH($$); }
  | postfix_expression '.' Identifier
      { $$ = newBinarySyntaxNode(FIELD_ACCESS, $1, newIdentifierNode($3)); gFree($3);
        KEEP_DEPTH($$); }
  | postfix_expression '.' Identifier '(' argument_list ')'
      { $$ = newObjCallNode($1, $3, $5); gFree($3); KEEP_DEPTH($$); }
  | call_expression
  | error
      {
        $$ = NULL;
        if (!recoveryReported) addErrorMsg("Parser: expression error", nuLine);
        recoveryReported = 1;
      }
  ;

call_expression
  : Identifier '(' argument_list ')'
      { $$ = newCallNode($1, $3); gFree($1); KEEP_DEPTH($$); }
  | primary_expression
  ;

argument_list
  : argument ',' argument_list
      { $$ = newBinarySyntaxNode(EXP_LIST, $1, $3); KEEP_DEPTH($$); }
  | argument
  | %empty { $$ = NULL; }
  ;

argument
  : assignment_expression
  | '&' Identifier
      { $$ = newUnarySyntaxNode(FUNC_ADR, newIdentifierNode($2)); gFree($2); }
  ;

primary_expression
  : Identifier    { $$ = newIdentifierNode($1); gFree($1); }
  | BoolLiteral   { $$ = newBoolNode($1); }
  | CharLiteral   { $$ = newCharNode($1); }
  | IntLiteral    { $$ = newIntNode($1); }
  | FloatLiteral  { $$ = newFloatNode($1); }
  | StringLiteral { $$ = newStringNode($1); }
  | "NULL"        { $$ = newNullNode(); }
  ;
