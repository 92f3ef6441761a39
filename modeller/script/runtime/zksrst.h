/* Run-time strings: the script type `string`, texts on the machine's heap in
   buffers of whole 64-byte multiples, the string functions scripts call and
   the helpers other libraries use to hand texts to scripts. */
#ifndef ZKSRST_H
#define ZKSRST_H

#include <stdint.h>

#include "zkscript.h"

/* A string: the record is a heap object of kind RM_KIND_STRING, its text a
   heap buffer of capacity + 1 bytes (a multiple of 64) that it owns: the
   smallest that holds a new string's text, at least doubled when a copy or
   append outgrows it. text[length] is 0 and length <= capacity. */
typedef struct {
  char *text;
  int32_t length;
  int32_t capacity;
} scriptStringDef;

/* Every function takes string handles; a null, stale or forged handle is
   taken as null. A string that cannot get the memory it needs (the heap's
   caps) stays as it was; a new one is then null. */

/* The record of a live string handle, or null. */
scriptStringDef *zksString(scriptMachineDef *m, uint32_t s);
/* Its text, or null. Valid until the string next changes. */
const char *zksStrText(scriptMachineDef *m, uint32_t s);

uint32_t zksStrNew(scriptMachineDef *m);
uint32_t zksStrNewCpy(scriptMachineDef *m, uint32_t s);
/* Null for a null text. */
uint32_t zksStrNewFromStr(scriptMachineDef *m, const char *text);
void zksStrUpdateFromStr(scriptMachineDef *m, uint32_t s, const char *text);
/* Frees the string and its buffer; "Free non allocated block" for a
   handle that names no live string. */
void zksStrFree(scriptMachineDef *m, uint32_t s);

bool zksStrEqual(scriptMachineDef *m, uint32_t s1, uint32_t s2);
void zksStrCpy(scriptMachineDef *m, uint32_t s1, uint32_t s2);
void zksStrCat(scriptMachineDef *m, uint32_t s1, uint32_t s2);
uint32_t zksStrFromBool(scriptMachineDef *m, bool v);
uint32_t zksStrFromChar(scriptMachineDef *m, int32_t c);
uint32_t zksStrFromInt(scriptMachineDef *m, int32_t i);
uint32_t zksStrFromFloat(scriptMachineDef *m, float f);
/* -1 for null. */
int32_t zksStrLen(scriptMachineDef *m, uint32_t s);
/* The character at pos as 0..255; 0 outside the text. */
int32_t zksStrGetChar(scriptMachineDef *m, uint32_t s, int32_t pos);
void zksStrSetChar(scriptMachineDef *m, uint32_t s, int32_t pos, int32_t c);
void zksStrReplace(scriptMachineDef *m, uint32_t s, uint32_t p, uint32_t r);
void zksStrTrim(scriptMachineDef *m, uint32_t s);
/* The first p in s at or after pos (a negative pos reads as 0), or -1. */
int32_t zksStrFind(scriptMachineDef *m, uint32_t s, uint32_t p, int32_t pos);
uint32_t zksStrSubString(scriptMachineDef *m, uint32_t s, int32_t stpos, int32_t edpos);

/* Registers the type `string` and its eighteen functions. */
int zkscriptSetStingLib(scriptMachineDef *m);

#endif
