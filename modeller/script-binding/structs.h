/* Typed parameter lists: a named, ordered list of typed values (booleans,
   integers, floats, texts, choices, combos, colours, palettes, monochrome
   palettes, vectors), their deep copy and release, and the nested document
   chunks "strucval", "dispval " and "value   ".

   Ownership: a list owns its name, its values array and everything each
   value holds (name, text, palettes, colour table, options and their
   texts). The script identity (identifier, author, version) is owned too;
   the script itself is found by that identity when it is needed, so a list
   never refers to a script that a reload has freed.

   Readers are called after the chunk's header, bound every child by its
   parent, and return 0 on bad data: the record then holds nothing (its
   owned parts freed, fields zero). Free routines accept null. */
#ifndef STRUCTS_H
#define STRUCTS_H

#include <stdint.h>
#include <stdio.h>

#include "3dmath.h"
#include "chunk.h"
#include "mpalwin.h"
#include "palwin.h"

/* Kinds of a value, numbered as the script-visible parameter kinds. */
enum {
  VALUE_BOOL = 0,
  VALUE_INT = 1,
  VALUE_FLOAT = 2,
  VALUE_STRING = 3,
  VALUE_CHOICE = 4,
  VALUE_COMBO = 5,
  VALUE_COLOR = 6,
  VALUE_PALETTE = 7,
  VALUE_MPALETTE = 8,
  VALUE_VECTOR = 9,
  VALUE_KIND_COUNT = 10
};

/* Limit flags of integer and float values. */
#define VALUE_LIMIT_MAX 1
#define VALUE_LIMIT_MIN 2

/* Most values a list, and most options a value, may hold when read. */
#define VALUE_STRUCT_MAX_VALUES 4096
#define VALUE_STRUCT_MAX_OPTIONS 4096

typedef struct displayValueDef {
  uint32_t kind;            /* VALUE_... */
  char *name;               /* label; none allowed */
  int intValue;             /* bool, int, choice and combo index */
  float floatValue;         /* float */
  char *textValue;          /* string */
  int color;                /* 0x00RRGGBB */
  paletteObjDef *palette;   /* palette */
  mPaletteObjDef *mPalette; /* mono palette */
  vector3d vector;          /* vector */
  uint32_t limits;          /* VALUE_LIMIT_... for int and float */
  float minimum, maximum;
  int *colorTable; /* 256 colours expanded from the palette, or none */
  char **options;  /* option texts closed by a null entry, or none */
} displayValueDef;

/* The identity of the material script a list mirrors: identifier, author
   and version as documents keep them, and the registration serial of the
   script this run (0: unknown), which follows reloads. */
typedef struct {
  char *identifier;
  char *author;
  float version;
  uint32_t serial;
} scriptIdentityDef;

typedef struct valueStructDef {
  char *name;
  int count;
  displayValueDef *values;   /* count contiguous values */
  scriptIdentityDef *script; /* none for lists of no script */
} valueStructDef;

/* The chunk tag of each kind, indexed by kind. */
extern const char *const valueKindTags[VALUE_KIND_COUNT];

valueStructDef *newValueStruct(const char *name);
/* Appends a zeroed value of that kind and name (copied); returns it. */
displayValueDef *valueStructAdd(valueStructDef *list, uint32_t kind, const char *name);
/* Deep copy; none gives none. Palettes get a fresh colour table. */
valueStructDef *valueStructDup(const valueStructDef *list);
void freeValueStruct(valueStructDef *list);
/* Frees what one value owns and zeroes it. */
void clearDisplayValue(displayValueDef *value);
/* Builds the colour table of every palette value that has none. */
void valueStructBuildColorTables(valueStructDef *list);
/* Number of options, up to the closing null entry. */
int displayValueOptionCount(const displayValueDef *value);
/* Appends a copy of the text to the options. */
void displayValueAddOption(displayValueDef *value, const char *text);

scriptIdentityDef *newScriptIdentity(const char *identifier, const char *author, float version);
scriptIdentityDef *scriptIdentityDup(const scriptIdentityDef *identity);
void freeScriptIdentity(scriptIdentityDef *identity);

/* Payload lengths; 0 for none. */
int valueStructChunkSize(const valueStructDef *list);
int displayValueChunkSize(const displayValueDef *value);
int valueChunkSize(const displayValueDef *value);
/* Write the whole chunk, header included: 1 when every write succeeded,
   0 (nothing written) for none. */
int writeValueStructChunk(FILE *file, const valueStructDef *list);
int writeDisplayValueChunk(FILE *file, const displayValueDef *value);
int writeValueChunk(FILE *file, const displayValueDef *value);
/* Fill a zeroed record. A value without a typed child, a list value
   without a "value   " child, more than the maximum values or options, or
   a child that does not fit its parent refuses the whole chunk. A missing
   name becomes "" (list) or "Unnamed" (value). */
int readValueStructChunk(FILE *file, const chunkDef *header, valueStructDef *list);
int readDisplayValueChunk(FILE *file, const chunkDef *header, displayValueDef *value);
int readValueChunk(FILE *file, const chunkDef *header, displayValueDef *value);

#endif
