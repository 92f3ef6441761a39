/* Run-time strings: string objects on the machine's heap, the string
   functions of scripts and their registration. */
#include "zksrst.h"

#include <stdio.h>
#include <string.h>

/* The buffer for a fresh text of n characters: the smallest multiple of 64
   above n; 0 when it would pass the heap's limit. */
static int32_t bufferSize(int64_t n) {
  int64_t size = (n + 64) / 64 * 64;
  return n < 0 || size > RM_MAX_HEAP_BYTES ? 0 : (int32_t)size;
}

/* The buffer for a string of buffer size `size` that must now hold n
   characters: at least twice the old one, so that a text built by appends is
   copied a bounded number of times per byte, not once per append. Still a
   multiple of 64; the fresh size when doubling would pass the heap's limit. */
static int32_t grownSize(int32_t size, int64_t n) {
  int32_t exact = bufferSize(n);
  int64_t doubled = (int64_t)size * 2;
  return exact && doubled > exact && doubled <= RM_MAX_HEAP_BYTES ? (int32_t)doubled : exact;
}

scriptStringDef *zksString(scriptMachineDef *m, uint32_t s) {
  return (scriptStringDef *)zksObject(m, s, RM_KIND_STRING);
}

const char *zksStrText(scriptMachineDef *m, uint32_t s) {
  scriptStringDef *str = zksString(m, s);
  return str ? str->text : NULL;
}

/* A new string with an empty buffer of size bytes; its handle through *h. */
static scriptStringDef *newString(scriptMachineDef *m, int32_t size, uint32_t *h) {
  *h = 0;
  if (size <= 0) return NULL;
  /* Every caller writes the text and its zero before anything reads it. */
  char *text = (char *)zksMallocUncleared(m, size);
  if (!text) return NULL;
  uint32_t handle;
  scriptStringDef *str = (scriptStringDef *)zksNewObject(m, sizeof(scriptStringDef), RM_KIND_STRING, NULL, &handle);
  if (!str) {
    zksFree(m, text);
    return NULL;
  }
  str->text = text;
  str->capacity = size - 1;
  *h = handle;
  return str;
}

/* A new string holding n bytes of text. */
static uint32_t newStringOf(scriptMachineDef *m, const char *text, int64_t n) {
  uint32_t h;
  scriptStringDef *str = newString(m, bufferSize(n), &h);
  if (!str) return 0;
  memcpy(str->text, text, (size_t)n);
  str->text[n] = 0;
  str->length = (int32_t)n;
  return h;
}

/* Gives the string a bigger buffer for n characters (grownSize; the fresh
   size when the heap's limit refuses that), the old text dropped or kept
   (with its zero byte); 0 when there is no memory (nothing changed). The new
   buffer is not cleared: the text is copied or written into it before any
   read, and nothing reads past the zero. */
static int regrow(scriptMachineDef *m, scriptStringDef *str, int64_t n, int keep) {
  int32_t exact = bufferSize(n), size = grownSize(str->capacity + 1, n);
  char *text = size ? (char *)zksMallocUncleared(m, size) : NULL;
  if (!text && size > exact) text = (char *)zksMallocUncleared(m, size = exact);
  if (!text) return 0;
  if (keep) memcpy(text, str->text, (size_t)str->length + 1);
  zksFree(m, str->text);
  str->text = text;
  str->capacity = size - 1;
  return 1;
}

uint32_t zksStrNew(scriptMachineDef *m) { return newStringOf(m, "", 0); }

uint32_t zksStrNewCpy(scriptMachineDef *m, uint32_t s) {
  scriptStringDef *src = zksString(m, s);
  if (!src) return 0;
  uint32_t h;
  scriptStringDef *str = newString(m, bufferSize(src->length), &h);
  if (!str) return 0;
  memcpy(str->text, src->text, (size_t)src->length + 1);
  str->length = src->length;
  return h;
}

uint32_t zksStrNewFromStr(scriptMachineDef *m, const char *text) {
  if (!text) return 0;
  return newStringOf(m, text, (int64_t)strlen(text));
}

void zksStrUpdateFromStr(scriptMachineDef *m, uint32_t s, const char *text) {
  scriptStringDef *str = zksString(m, s);
  if (!str || !text) return;
  int64_t n = (int64_t)strlen(text);
  if (str->capacity < n && !regrow(m, str, n, 0)) return;
  memmove(str->text, text, (size_t)n + 1);
  str->length = (int32_t)n;
}

void zksStrFree(scriptMachineDef *m, uint32_t s) {
  if (!s) return;
  scriptStringDef *str = zksString(m, s);
  if (str) zksFree(m, str->text);
  zksFreeObject(m, s, RM_KIND_STRING);
}

bool zksStrEqual(scriptMachineDef *m, uint32_t s1, uint32_t s2) {
  scriptStringDef *a = zksString(m, s1), *b = zksString(m, s2);
  if (!a || !b) return !a && !b;
  return a->length == b->length && strcmp(a->text, b->text) == 0;
}

void zksStrCpy(scriptMachineDef *m, uint32_t s1, uint32_t s2) {
  scriptStringDef *dst = zksString(m, s1), *src = zksString(m, s2);
  if (!dst || !src || dst == src) return;
  if (dst->capacity < src->length && !regrow(m, dst, src->length, 0)) return;
  memcpy(dst->text, src->text, (size_t)src->length + 1);
  dst->length = src->length;
}

void zksStrCat(scriptMachineDef *m, uint32_t s1, uint32_t s2) {
  scriptStringDef *dst = zksString(m, s1), *src = zksString(m, s2);
  if (!dst || !src) return;
  int64_t total = (int64_t)dst->length + src->length;
  /* Appending a string to itself reads the grown buffer: take the source's
     length before, its bytes after the growth. */
  int32_t n = src->length;
  if (dst->capacity < total && !regrow(m, dst, total, 1)) return;
  memmove(dst->text + dst->length, src->text, (size_t)n);
  dst->length = (int32_t)total;
  dst->text[total] = 0;
}

uint32_t zksStrFromBool(scriptMachineDef *m, bool v) { return zksStrNewFromStr(m, v ? "TRUE" : "FALSE"); }

uint32_t zksStrFromChar(scriptMachineDef *m, int32_t c) {
  char ch = (char)(c & 0xff);
  return newStringOf(m, &ch, 1);
}

uint32_t zksStrFromInt(scriptMachineDef *m, int32_t i) {
  char text[16];
  int n = snprintf(text, sizeof text, "%d", i);
  return newStringOf(m, text, n);
}

uint32_t zksStrFromFloat(scriptMachineDef *m, float f) {
  char text[32];
  int n = snprintf(text, sizeof text, "%g", (double)f);
  return newStringOf(m, text, n);
}

int32_t zksStrLen(scriptMachineDef *m, uint32_t s) {
  scriptStringDef *str = zksString(m, s);
  return str ? str->length : -1;
}

int32_t zksStrGetChar(scriptMachineDef *m, uint32_t s, int32_t pos) {
  scriptStringDef *str = zksString(m, s);
  if (!str || pos < 0 || pos >= str->length) return 0;
  return (unsigned char)str->text[pos];
}

void zksStrSetChar(scriptMachineDef *m, uint32_t s, int32_t pos, int32_t c) {
  scriptStringDef *str = zksString(m, s);
  if (str && pos >= 0 && pos < str->length) str->text[pos] = (char)(c & 0xff);
}

void zksStrReplace(scriptMachineDef *m, uint32_t s, uint32_t p, uint32_t r) {
  (void)m;
  (void)s;
  (void)p;
  (void)r;
}

static int isBlank(char c) { return c == ' ' || c == '\t'; }

void zksStrTrim(scriptMachineDef *m, uint32_t s) {
  scriptStringDef *str = zksString(m, s);
  if (!str) return;
  int32_t lead = 0;
  while (lead < str->length && isBlank(str->text[lead])) lead++;
  int32_t end = str->length;
  while (end > lead && isBlank(str->text[end - 1])) end--;
  memmove(str->text, str->text + lead, (size_t)(end - lead));
  str->length = end - lead;
  str->text[str->length] = 0;
}

int32_t zksStrFind(scriptMachineDef *m, uint32_t s, uint32_t p, int32_t pos) {
  scriptStringDef *str = zksString(m, s), *pat = zksString(m, p);
  if (!str || !pat) return -1;
  if (pos < 0) pos = 0;
  if (pos > str->length - pat->length) return -1;
  if (pat->length == 0) return pos;
  const char *text = str->text, *last = text + str->length - pat->length;
  char first = pat->text[0];
  for (const char *at = text + pos; at <= last; at++) {
    at = (const char *)memchr(at, first, (size_t)(last - at) + 1);
    if (!at) return -1;
    if (memcmp(at, pat->text, (size_t)pat->length) == 0) return (int32_t)(at - text);
  }
  return -1;
}

uint32_t zksStrSubString(scriptMachineDef *m, uint32_t s, int32_t stpos, int32_t edpos) {
  scriptStringDef *str = zksString(m, s);
  if (!str) return 0;
  if (stpos < 0) stpos = 0;
  if (edpos >= str->length) edpos = str->length - 1;
  int64_t n = (int64_t)edpos - stpos + 1;
  if (n <= 0) return zksStrNew(m);
  uint32_t h;
  scriptStringDef *sub = newString(m, bufferSize(n), &h);
  if (!sub) return 0;
  memcpy(sub->text, str->text + stpos, (size_t)n);
  sub->text[n] = 0;
  sub->length = (int32_t)n;
  return h;
}

/* The library's functions: declaration, host function, documentation. */
static const struct {
  const char *declaration;
  regHostFunc f;
  const char *doc;
} stringFuncs[] = {
    {"extern funcdef string stringNew(void);", ZKS_HOST(zksStrNew), "Creates a New Empty String"},
    {"extern funcdef string stringDup(string s);", ZKS_HOST(zksStrNewCpy), "Duplicates a string"},
    {"extern funcdef void stringFree(string s);", ZKS_HOST(zksStrFree), "Frees a string"},
    {"extern funcdef bool stringCmp(string s1, string s2);", ZKS_HOST(zksStrEqual),
     "Returns true if the two string are equals, false otherwise"},
    {"extern funcdef void stringCpy(string s1, string s2);", ZKS_HOST(zksStrCpy), "Copy a string into another one"},
    {"extern funcdef void stringCat(string s1, string s2);", ZKS_HOST(zksStrCat), "Concatenates s2 at the end of s1"},
    {"extern funcdef string stringFromBool(bool v);", ZKS_HOST(zksStrFromBool),
     "Creates a string from a boolean ('true' or 'false')"},
    {"extern funcdef string stringFromChar(char c);", ZKS_HOST(zksStrFromChar), "Creates a string with one character"},
    {"extern funcdef string stringFromInt(int i);", ZKS_HOST(zksStrFromInt), "Creates a string form an int"},
    {"extern funcdef string stringFromFloat(float f);", ZKS_HOST(zksStrFromFloat), "Creates a string from a float"},
    {"extern funcdef int stringLen(string s);", ZKS_HOST(zksStrLen),
     "Returns the number of characters into the string s ('s.len()')"},
    {"extern funcdef int stringGetLen(string s);", ZKS_HOST(zksStrLen),
     "Defines the len property of the string s ('s.len')"},
    {"extern funcdef char stringGetNthChar(string s, int pos);", ZKS_HOST(zksStrGetChar),
     "Returns the pos character (0 is the first character, 's.nthChar(pos)')"},
    {"extern funcdef void stringSetNthChar(string s, int pos, char c);", ZKS_HOST(zksStrSetChar),
     "Sets the pos character ('<FONT COLOR=BLUE>s.nthChar(pos) = 'a'</FONT>')"},
    {"extern funcdef void stringReplace(string s, string p, string r);", ZKS_HOST(zksStrReplace),
     "Not implemented yet"},
    {"extern funcdef void stringTrim(string s);", ZKS_HOST(zksStrTrim),
     "Removes the trailing and leading spaces ('s.trim()')"},
    {"extern funcdef int stringFind(string s, string p, int pos);", ZKS_HOST(zksStrFind),
     "Find the first occurence of the string p into the string s, starting at character pos "
     "('s.find(\"ab\", 0)')"},
    {"extern funcdef string stringSub(string s, int stpos, int edpos);", ZKS_HOST(zksStrSubString),
     "Returns a part of the string s ('s.sub(0, s.len - 1)')"},
};

int zkscriptSetStingLib(scriptMachineDef *m) {
  zksDocHeading(m, 1, "strings", "Strings");
  zkScriptRegisterType(m, "extern typedef string;", NULL, NULL);
  int result = 1;
  for (const auto &f : stringFuncs) result = zkScriptRegisterFunc(m, f.f, f.declaration, f.doc);
  zksDocClose(m);
  return result;
}
