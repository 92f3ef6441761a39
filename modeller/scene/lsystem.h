/* L-system plants: the L-system record with its rules and leaf symbols, the
   rewriting of its text one generation at a time, the turtle that reads the
   text into branch nodes, segments and leaves, the plant mesh built from
   them, and the "lsyseme " chunk family that stores an L-system.

   Ownership: an L-system owns its rules' replacements, its symbols' leaf
   objects and its axiom. Its branch texture is shared (copies point to the
   same map) unless ownTexture is set: a texture read from a document or
   copied from an owning L-system belongs to the record and is freed with
   it. The same holds for the texture maps of a leaf object (ownTextures of
   its symbol). Materials read with a leaf stay with the symbol until a
   scene takes them (the document reader merges them into the scene's
   list); the leaf's faces point to them meanwhile. Every free routine accepts null. Allocation failures end the process
   inside the tracked allocator. Texts longer than LSYSTEM_MAX_TEXT are
   refused (null) rather than grown: the text grows exponentially with the
   generations. Chunk readers check every length against their parent's
   budget and return 0 on bad data, leaving what they filled for the caller
   to free with the record. */
#ifndef LSYSTEM_H
#define LSYSTEM_H

#include <stdint.h>
#include <stdio.h>

#include "3d.h"
#include "chunk.h"
#include "list.h"
#include "midmap.h"

/* Longest rewritten text, in characters (without the terminating zero). */
#define LSYSTEM_MAX_TEXT (16 * 1024 * 1024 - 1)
/* Most characters all generations of one text may write together, so that
   a huge generation count over a text that no longer grows still ends. */
#define LSYSTEM_MAX_WORK ((int64_t)64 * 1024 * 1024)

typedef struct {
  int symbol;        /* the character rewritten */
  char *replacement; /* owned */
} lsystemRuleDef;

typedef struct {
  int symbol;         /* the character that places a leaf */
  obj3dDef *object;   /* the leaf, owned */
  vector3d origin;    /* the point of the leaf put on the branch */
  vector3d direction; /* the leaf's direction turned along the heading */
  int ownTextures;    /* 1 when the leaf's texture maps belong to the symbol */
  listDef *materials; /* materials read with the leaf that no scene has
                         taken yet; owned (a scene takes the elements and
                         frees the list) */
} lsystemSymbolDef;

typedef struct lsystemDef {
  int nbRules;
  lsystemRuleDef *rules; /* in the order added; owned */
  int nbSymbols;
  lsystemSymbolDef *symbols; /* in the order added; owned */
  uint32_t seed;
  float angle;     /* degrees */
  int angleRandom; /* percent of angle */
  float length;
  int lengthDecrease; /* percent per step */
  int lengthRandom;   /* percent */
  float width;
  int widthChange;    /* percent */
  int widthRandom;    /* percent */
  int color;          /* 0x00RRGGBB */
  midmapDef *texture; /* branch texture; see ownTexture */
  int ownTexture;     /* 1 when the record frees texture */
  char *axiom;        /* owned; null when unset */
  int generations;
} lsystemDef;

typedef struct {
  int from, to; /* node indices */
  float width;
} lsystemSegmentDef;

typedef struct {
  vector3d position, heading, left;
  lsystemSymbolDef *symbol; /* borrowed from the L-system */
} lsystemLeafDef;

/* The turtle's result, freed with freeTree. */
typedef struct {
  int nbNodes;
  vector3d *nodes; /* node 0 the origin, one more per "F" */
  int nbSegments;
  lsystemSegmentDef *segments;
  int nbLeaves;
  lsystemLeafDef *leaves;
} lsystemTreeDef;

/* Every field 0 or null. */
lsystemDef *newLsystem(void);
void freeLsystem(lsystemDef *ls);
/* A deep copy (rules, symbols with copies of their objects, axiom); the
   branch and leaf textures are shared, or copied when the source owns
   them, and so are the materials a leaf holds. Null for null. */
lsystemDef *lsystemDup(const lsystemDef *ls);
/* Appends a rule with a copy of replacement (null counts as empty). */
lsystemDef *lsystemAddRule(lsystemDef *ls, int symbol, const char *replacement);
/* Appends a leaf symbol. The first symbol of an L-system without symbols
   takes object itself (the L-system owns it from then on); later symbols
   take a copy and the caller keeps its object. */
lsystemDef *lsystemAddSymbol(lsystemDef *ls, int symbol, obj3dDef *object, const vector3d *origin,
                             const vector3d *direction);
/* Remove the first rule or symbol of that character; nothing when none. */
lsystemDef *lsystemDelRule(lsystemDef *ls, int symbol);
lsystemDef *lsystemDelSymbol(lsystemDef *ls, int symbol);
/* The rules as "%c->%s\n" lines, in order; the caller's string. */
char *lsystemRulesToText(const lsystemDef *ls);
/* One generation of text; the caller's string. Null for null arguments,
   an empty result, or a result longer than LSYSTEM_MAX_TEXT. */
char *lsystemComputeNextGeneration(const lsystemDef *ls, const char *text);
/* The text after the L-system's generations, the caller's; null when the
   axiom is unset or empty, longer than LSYSTEM_MAX_TEXT, or a generation
   comes out empty. The generation that would pass LSYSTEM_MAX_TEXT, or
   bring the characters written by all generations past LSYSTEM_MAX_WORK,
   is not applied: the text before it is returned and *tooLong (when
   given) receives 1, else 0. A generation that leaves the text unchanged
   ends the rewriting. */
char *lsystemText(const lsystemDef *ls, int *tooLong);
/* Runs the turtle over text, seeded with the L-system's seed; null for
   null arguments. */
lsystemTreeDef *lsystemBuildTree(const lsystemDef *ls, const char *text);
void freeTree(lsystemTreeDef *tree);
/* The plant mesh with tubes of sides sides (3 to 360 are used) from
   lsystemText's text; the caller's. Null for a null L-system, no text, or
   a mesh whose arrays would pass 2 GiB. Leaf symbol objects without edges
   get them. */
obj3dDef *lsystemBuild(lsystemDef *ls, int sides);

/* Chunks; sizes are payload bytes (-1 beyond a chunk's range), writers
   return 1 when everything was written, readers (header already read)
   1 when the payload was sound: every length fits, and lengths, widths,
   angles, origins and directions are finite numbers. Negative random
   percentages and generations are read as 0. */
int lsystemChunkSize(const lsystemDef *ls);
int writeLsystemChunk(FILE *file, const lsystemDef *ls);
int readLsystemChunk(FILE *file, const chunkDef *header, lsystemDef *ls);
int lsystemBranchChunkSize(const lsystemDef *ls);
int writeLsystemBranchChunk(FILE *file, const lsystemDef *ls);
int readLsystemBranchChunk(FILE *file, const chunkDef *header, lsystemDef *ls);
int lsystemParamChunkSize(const lsystemDef *ls);
int writeLsystemParamChunk(FILE *file, const lsystemDef *ls);
int readLsystemParamChunk(FILE *file, const chunkDef *header, lsystemDef *ls);
int lsystemRuleChunkSize(const lsystemRuleDef *rule);
int writeLsystemRuleChunk(FILE *file, const lsystemRuleDef *rule);
int readLsystemRuleChunk(FILE *file, const chunkDef *header, lsystemRuleDef *rule);
int lsystemSymbolChunkSize(const lsystemSymbolDef *symbol);
int writeLsystemSymbolChunk(FILE *file, const lsystemSymbolDef *symbol);
int readLsystemSymbolChunk(FILE *file, const chunkDef *header, lsystemSymbolDef *symbol);
int lsystemSymbolOrgChunkSize(void);
int writeLsystemSymbolOrgChunk(FILE *file, const vector3d *origin);
int readLsystemSymbolOrgChunk(FILE *file, const chunkDef *header, vector3d *origin);
int lsystemSymbolDirChunkSize(void);
int writeLsystemSymbolDirChunk(FILE *file, const vector3d *direction);
int readLsystemSymbolDirChunk(FILE *file, const chunkDef *header, vector3d *direction);

#endif
