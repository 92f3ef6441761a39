/* The script scanner: keywords, names and type names, literals with their
   values, operators, comments and line counting, read straight from the
   source buffer. */
#include "zkscan.h"

#include <float.h>
#include <math.h>
#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#include <string>

#include "zkgram.h"
#include "zkmem.h"
#include "zksbuf.h"

int nuLine;
int funcLine;

/* Read position in the source buffer. */
static int readPos;

void zksScanRestart(void) { readPos = 0; }
void zksScanStop(void) { readPos = zksBufferSize(); }

static const struct {
  const char *word;
  int token;
} keywords[] = {{"void", TK_VOID},         {"NULL", TK_NULL},       {"enum", TK_ENUM},
                {"struct", TK_STRUCT},     {"union", TK_UNION},     {"switch", TK_SWITCH},
                {"case", TK_CASE},         {"default", TK_DEFAULT}, {"break", TK_BREAK},
                {"continue", TK_CONTINUE}, {"const", TK_CONST},     {"do", TK_DO},
                {"else", TK_ELSE},         {"for", TK_FOR},         {"if", TK_IF},
                {"while", TK_WHILE},       {"extern", TK_EXTERN},   {"return", TK_RETURN},
                {"sizeof", TK_SIZEOF},     {"typedef", TK_TYPEDEF}, {"subtypedef", TK_SUBTYPEDEF},
                {"vardef", TK_VARDEF},     {"funcdef", TK_FUNCDEF}, {"true", TK_BoolLiteral},
                {"false", TK_BoolLiteral}};

/* Operators, longest first so that the first match is the longest. */
static const struct {
  const char *text;
  int token;
} operators[] = {{">>=", TK_RIGHT_ASSIGN}, {"<<=", TK_LEFT_ASSIGN}, {"+=", TK_ADD_ASSIGN}, {"-=", TK_SUB_ASSIGN},
                 {"*=", TK_MUL_ASSIGN},    {"/=", TK_DIV_ASSIGN},   {"%=", TK_MOD_ASSIGN}, {"&=", TK_AND_ASSIGN},
                 {"^=", TK_XOR_ASSIGN},    {"|=", TK_OR_ASSIGN},    {">>", TK_RIGHT_OP},   {"<<", TK_LEFT_OP},
                 {"++", TK_INC_OP},        {"--", TK_DEC_OP},       {"->", TK_PTR_OP},     {"&&", TK_AND_OP},
                 {"||", TK_OR_OP},         {"<=", TK_LE_OP},        {">=", TK_GE_OP},      {"==", TK_EQ_OP},
                 {"!=", TK_NE_OP}};

static const char singleChars[] = ";{},:=()[].&!~-+*/%<>^?|";

static int isLetter(int c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_'; }
static int isDigit(int c) { return c >= '0' && c <= '9'; }
static int isHex(int c) { return isDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }
static int hexValue(int c) { return isDigit(c) ? c - '0' : (c | 0x20) - 'a' + 10; }

/* The byte at position i, or 0 past the end. */
static int at(const char *text, int size, int i) { return i < size ? (unsigned char)text[i] : 0; }

/* Length of an exponent (e or E, an optional sign, digits) at i; 0 for none. */
static int exponentLength(const char *text, int size, int i) {
  int c = at(text, size, i);
  if (c != 'e' && c != 'E') return 0;
  int j = i + 1;
  if (at(text, size, j) == '+' || at(text, size, j) == '-') j++;
  if (!isDigit(at(text, size, j))) return 0;
  while (isDigit(at(text, size, j))) j++;
  return j - i;
}

/* Skips a comment whose "/" "*" lies at readPos, counting its line ends; an
   unclosed comment runs to the end of the text. */
static void comment(const char *text, int size) {
  int i = readPos + 2;
  while (i < size) {
    if (text[i] == '\n') nuLine++;
    if (text[i] == '*' && i + 1 < size && text[i + 1] == '/') {
      readPos = i + 2;
      return;
    }
    i++;
  }
  readPos = size;
}

/* The end (after the closing quote) of a character or string literal whose
   opening quote lies at start, or -1 when it is not closed. A backslash
   takes the next byte with it unless that is a line end; a character
   literal needs at least one byte inside. */
static int literalEnd(const char *text, int size, int start, char quote) {
  int i = start + 1;
  while (i < size) {
    char c = text[i];
    if (c == quote) return quote == '\'' && i == start + 1 ? -1 : i + 1;
    if (c == '\\') {
      if (i + 1 >= size || text[i + 1] == '\n') return -1;
      i += 2;
    } else {
      i++;
    }
  }
  return -1;
}

static int escapeValue(int c) {
  switch (c) {
    case 'n': return '\n';
    case 'r': return '\r';
    case 't': return '\t';
    case '"': return '"';
    case '\'': return '\'';
    case '0': return 0;
    default: return -1;
  }
}

/* Line ends inside a literal count like any other, so that every message
   after a literal of several lines names the line its text stands on. */
static void countLines(const char *text, int from, int to) {
  for (int i = from; i < to; i++)
    if (text[i] == '\n') nuLine++;
}

/* The string literal text[start..end): its escapes translated from the left
   and the text cut at the first zero, closed again by its quote. */
static char *stringLiteral(const char *text, int start, int end) {
  char *value = (char *)gMalloc(end - start + 1);
  int n = 0;
  for (int i = start; i < end; i++) {
    int e = text[i] == '\\' && i + 1 < end ? escapeValue((unsigned char)text[i + 1]) : -1;
    if (e >= 0) {
      value[n++] = (char)e;
      i++;
    } else {
      value[n++] = text[i];
    }
  }
  /* A zero ends the value: keep what stands before it, within its quotes. */
  char *zero = (char *)memchr(value + 1, 0, n > 1 ? (size_t)n - 1 : 0);
  if (zero) {
    *zero = '"';
    n = (int)(zero - value) + 1;
  }
  value[n] = 0;
  return value;
}

static int scanNumber(const char *text, int size) {
  int i = readPos;
  if (text[i] == '0' && (at(text, size, i + 1) | 0x20) == 'x' && isHex(at(text, size, i + 2))) {
    uint32_t value = 0;
    for (i += 2; isHex(at(text, size, i)); i++) value = value * 16u + (uint32_t)hexValue(text[i]);
    readPos = i;
    zks_yylval.ival = (int32_t)value;
    return TK_IntLiteral;
  }
  int digits = i;
  while (isDigit(at(text, size, i))) i++;
  int isFloat = 0;
  if (at(text, size, i) == '.' && (i > digits || isDigit(at(text, size, i + 1)))) {
    isFloat = 1;
    for (i++; isDigit(at(text, size, i)); i++) {
    }
    i += exponentLength(text, size, i);
  } else {
    int e = exponentLength(text, size, i);
    if (e) {
      isFloat = 1;
      i += e;
    }
  }
  if (isFloat) {
    std::string literal(text + readPos, (size_t)(i - readPos));
    double value = strtod(literal.c_str(), NULL);
    readPos = i;
    if (value > FLT_MAX)
      zks_yylval.fval = INFINITY;
    else
      zks_yylval.fval = (float)value;
    return TK_FloatLiteral;
  }
  uint32_t value = 0;
  for (int j = readPos; j < i; j++) value = value * 10u + (uint32_t)(text[j] - '0');
  readPos = i;
  zks_yylval.ival = (int32_t)value;
  return TK_IntLiteral;
}

static int scanName(const char *text, int size) {
  int i = readPos;
  while (isLetter(at(text, size, i)) || isDigit(at(text, size, i))) i++;
  int length = i - readPos;
  const char *word = text + readPos;
  readPos = i;
  for (const auto &k : keywords) {
    /* The first letter first: most names are no keyword. */
    if (k.word[0] == word[0] && (int)strlen(k.word) == length && memcmp(k.word, word, (size_t)length) == 0) {
      if (k.token == TK_FUNCDEF) funcLine = nuLine;
      if (k.token == TK_BoolLiteral) zks_yylval.ival = word[0] == 't';
      return k.token;
    }
  }
  std::string name(word, (size_t)length);
  scriptTypeDef *type = getType(name.c_str());
  if (type) {
    zks_yylval.type = type;
    return TK_TypeName;
  }
  zks_yylval.text = gStrdup(name.c_str());
  return TK_Identifier;
}

int zks_yylex(void) {
  const char *text = zksBufferGet();
  int size = zksBufferSize();
  while (readPos < size) {
    int c = (unsigned char)text[readPos];
    int next = at(text, size, readPos + 1);
    if (c == '/' && next == '*') {
      comment(text, size);
      continue;
    }
    if (isLetter(c)) return scanName(text, size);
    if (isDigit(c) || (c == '.' && isDigit(next))) return scanNumber(text, size);
    if (c == '#' && size - readPos >= 7 && memcmp(text + readPos, "#define", 7) == 0) {
      readPos += 7;
      return TK_DEFINE;
    }
    if (c == '\'' || c == '"') {
      int end = literalEnd(text, size, readPos, (char)c);
      if (end >= 0) {
        int start = readPos;
        readPos = end;
        countLines(text, start, end);
        if (c == '"') {
          zks_yylval.text = stringLiteral(text, start, end);
          return TK_StringLiteral;
        }
        int e = text[start + 1] == '\\' ? escapeValue((unsigned char)text[start + 2]) : -1;
        zks_yylval.cval = (unsigned char)(e >= 0 ? e : text[start + 1]);
        return TK_CharLiteral;
      }
    }
    for (const auto &o : operators) {
      if (o.text[0] != c) continue;
      size_t n = strlen(o.text);
      if ((size_t)(size - readPos) >= n && memcmp(text + readPos, o.text, n) == 0) {
        readPos += (int)n;
        return o.token;
      }
    }
    readPos++;
    if (c == '\n') nuLine++;
    if (c && strchr(singleChars, c)) return c;
  }
  return 0;
}
