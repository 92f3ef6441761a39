/* Script libraries of palettes and generated-texture functions. */
#include "zkmtexlib.h"

#include <string.h>

#include "3dtxtgen.h"
#include "cellnoise.h"
#include "txtnoise.h"
#include "zkmbind.h"
#include "zkmem.h"
#include "zkslist.h"

// Gives scripts colour palettes, monochrome palettes and noise functions to call. A script holds
// handles. Each call turns its handle into a pointer through zkmPalette, zkmMonoPalette,
// paletteColor or paletteLevel, and palette calls do nothing or return 0 when that yields null.
// Both palette kinds keep their references in an array allocated at this capacity when the palette
// is made, so inserting and deleting shift records in place and leave the array where it is. The
// two kinds share templates for iterating, inserting and deleting. The registration functions at
// the end tie the host functions to their script declarations, element types ahead of the palettes
// that use them.
enum { PALETTE_CAPACITY = 256 };

/* ---- palette objects ---- */

paletteObjDef *zkmPalette(scriptMachineDef *m, uint32_t h) {
  // A null machine or a zero handle gives null without reaching zksObject, so callers can pass on
  // whatever handle the script supplied and test the pointer alone.
  return m && h ? (paletteObjDef *)zksObject(m, h, RM_KIND_ZKM_PALETTE) : NULL;
}

mPaletteObjDef *zkmMonoPalette(scriptMachineDef *m, uint32_t h) {
  return m && h ? (mPaletteObjDef *)zksObject(m, h, RM_KIND_ZKM_MPALETTE) : NULL;
}

// Finalizer given to zksNewObject for colour palettes. The cast back to scriptMachineDef relies on
// cpu standing at the start of that structure.
static void finalizePalette(regMachineDef *cpu, void *object) {
  paletteObjDef *palette = (paletteObjDef *)object;
  if (!palette->colors) return;
  // Goes through all 256 slots, not just the first count of them: a slot may have been handed out
  // while in use and then dropped behind the end by removeReference. The handles have to be
  // forgotten before the array is freed, since they are tied to the addresses of its records.
  for (int i = 0; i < PALETTE_CAPACITY; i++) zksForgetHost((scriptMachineDef *)cpu, &palette->colors[i]);
  gFree(palette->colors);
}

static void finalizeMPalette(regMachineDef *cpu, void *object) {
  mPaletteObjDef *palette = (mPaletteObjDef *)object;
  if (!palette->levels) return;
  // As for colours, every slot is forgotten while its address still belongs to this palette, and
  // only then is the array released.
  for (int i = 0; i < PALETTE_CAPACITY; i++) zksForgetHost((scriptMachineDef *)cpu, &palette->levels[i]);
  gFree(palette->levels);
}

// Needs a dst whose array holds 256 records, as zkmPaletteNewFrom makes it. Larger sources are cut
// to the first 256 references.
void paletteObjCopyColors(paletteObjDef *dst, const paletteObjDef *src) {
  int n = src->count < PALETTE_CAPACITY ? src->count : PALETTE_CAPACITY;
  // A palette needs its two ends, so a source with fewer than two references changes nothing in
  // dst.
  if (n < 2) return;
  memcpy(dst->colors, src->colors, sizeof(paletteColorDef) * (size_t)n);
  dst->count = n;
  // Keeps the selection inside the new count: with selected 5 and three colours copied, it becomes
  // 2.
  if (dst->selected >= n) dst->selected = n - 1;
}

// The counterpart of paletteObjCopyColors for levels, with the same limits: under two references
// nothing is copied, over 256 the rest is dropped, and the selection is pulled back to the last
// reference if needed.
void mPaletteObjCopyLevels(mPaletteObjDef *dst, const mPaletteObjDef *src) {
  int n = src->count < PALETTE_CAPACITY ? src->count : PALETTE_CAPACITY;
  if (n < 2) return;
  memcpy(dst->levels, src->levels, sizeof(paletteLevelDef) * (size_t)n);
  dst->count = n;
  if (dst->selected >= n) dst->selected = n - 1;
}

// Builds the default palette first and then lets init overwrite it, so an init with fewer than two
// references still leaves a usable palette with both ends.
uint32_t zkmPaletteNewFrom(scriptMachineDef *m, const paletteObjDef *init) {
  uint32_t h = 0;
  paletteObjDef *palette =
      (paletteObjDef *)zksNewObject(m, (int32_t)sizeof(paletteObjDef), RM_KIND_ZKM_PALETTE, finalizePalette, &h);
  if (!palette) return 0;
  palette->colors = (paletteColorDef *)gMallocArray(PALETTE_CAPACITY, sizeof(paletteColorDef));
  memset(palette->colors, 0, sizeof(paletteColorDef) * PALETTE_CAPACITY);
  palette->count = 2;
  palette->selected = 0;
  // The memset has already made slot 0 black at position 0, so only the upper end needs its
  // values.
  palette->colors[1].color = 0xFFFFFF;
  palette->colors[1].position = 255;
  if (init) paletteObjCopyColors(palette, init);
  return h;
}

uint32_t zkmMonoPaletteNewFrom(scriptMachineDef *m, const mPaletteObjDef *init) {
  uint32_t h = 0;
  mPaletteObjDef *palette =
      (mPaletteObjDef *)zksNewObject(m, (int32_t)sizeof(mPaletteObjDef), RM_KIND_ZKM_MPALETTE, finalizeMPalette, &h);
  if (!palette) return 0;
  palette->levels = (paletteLevelDef *)gMallocArray(PALETTE_CAPACITY, sizeof(paletteLevelDef));
  memset(palette->levels, 0, sizeof(paletteLevelDef) * PALETTE_CAPACITY);
  palette->count = 2;
  palette->selected = 0;
  // Slot 0 is level 0 at position 0 from the memset; this makes the second reference the upper end
  // at full level.
  palette->levels[1].level = 255;
  palette->levels[1].position = 255;
  if (init) mPaletteObjCopyLevels(palette, init);
  return h;
}

// The pointer leads into the palette's own array, so setters change the palette directly. It
// stands for a slot: after an insert or delete before it, the same slot holds another colour.
static paletteColorDef *paletteColor(scriptMachineDef *m, uint32_t h) {
  return m && h ? (paletteColorDef *)zksObject(m, h, RM_KIND_ZKM_PALCOLOR) : NULL;
}

static paletteLevelDef *paletteLevel(scriptMachineDef *m, uint32_t h) {
  return m && h ? (paletteLevelDef *)zksObject(m, h, RM_KIND_ZKM_PALLEVEL) : NULL;
}

/* The first and the last reference keep their positions 0 and 255. */
static int movablePosition(unsigned char current, int32_t position) {
  // An end is recognised by its position, 0 or 255, so the caller needs no index. The range test
  // comes before the caller narrows the value to unsigned char, where 300 would turn into 44.
  return current != 0 && current != 255 && position >= 0 && position <= 255;
}

static int32_t zkmPaletteColorGetColor(scriptMachineDef *m, uint32_t c) {
  paletteColorDef *r = paletteColor(m, c);
  return r ? r->color : 0;
}

static void zkmPaletteColorSetColor(scriptMachineDef *m, uint32_t c, int32_t color) {
  paletteColorDef *r = paletteColor(m, c);
  if (r) r->color = color;
}

static int32_t zkmPaletteColorGetPos(scriptMachineDef *m, uint32_t c) {
  paletteColorDef *r = paletteColor(m, c);
  return r ? r->position : 0;
}

static void zkmPaletteColorSetPos(scriptMachineDef *m, uint32_t c, int32_t position) {
  paletteColorDef *r = paletteColor(m, c);
  // A refused position leaves the old one standing, with no error raised for the script.
  if (r && movablePosition(r->position, position)) r->position = (unsigned char)position;
}

// When the palette cannot be made, h is 0, the lookup gives null and 0 goes back to the script, so
// no separate failure path is needed.
static uint32_t zkmPaletteNew(scriptMachineDef *m, int32_t start, int32_t end) {
  uint32_t h = zkmPaletteNewFrom(m, NULL);
  paletteObjDef *palette = zkmPalette(m, h);
  if (palette) {
    palette->colors[0].color = start;
    palette->colors[1].color = end;
  }
  return h;
}

static void zkmPaletteFree(scriptMachineDef *m, uint32_t p) {
  // The lookup lets only a handle that still resolves to a colour palette through to
  // zksFreeObject; a second call with the same handle does nothing.
  if (zkmPalette(m, p)) zksFreeObject(m, p, RM_KIND_ZKM_PALETTE);
}

/* Both palette kinds, P holding its references R (colours or levels) at
   refs with count and selected beside them, share what follows. */

/* Points the iterator at the palette's references and count again. */
template <typename P, typename R, R *P::*refs>
static void locateReferences(scriptMachineDef *, void *owner, scriptIteratorDef *it) {
  P *palette = (P *)owner;
  // The count goes in by address, so the iterator sees the present number of references and not
  // the one at its creation.
  it->countRef = &palette->count;
  it->data = palette->*refs;
}

/* An iterator of refKind over the references of the palette behind handle
   p (of ownerKind) that follows them as they are added and deleted; 0
   without a palette. */
template <typename P, typename R, R *P::*refs>
static uint32_t referencesIterator(scriptMachineDef *m, uint32_t p, P *palette, int refKind, int ownerKind) {
  if (!palette) return 0;
  uint32_t it = zksArrayIteratorNew(m, &palette->count, palette->count, (int32_t)sizeof(R), palette->*refs, refKind);
  // Names the palette's handle as the owner and supplies the function that sets array and count
  // anew, which is how an iterator keeps up with changes to the palette.
  zksIteratorSetOwner(m, it, p, ownerKind, locateReferences<P, R, refs>);
  return it;
}

/* Inserts made, whose position is position, in position order; only
   between the two ends (1 to 254) and while the palette has room. */
template <typename P, typename R>
static void insertReference(P *palette, R *P::*refs, int32_t position, R made) {
  // Tests the full int32_t position, because the callers have already narrowed the copy inside
  // made. For position 300, made carries 44, yet the call is refused here.
  if (!palette || position < 1 || position > 254 || palette->count >= PALETTE_CAPACITY) return;
  R *list = palette->*refs;
  // The search passes references at the same position, so a new one goes behind its equals. With
  // positions 0, 100, 255 and a new 100, at becomes 2, the record at 255 moves to index 3 and the
  // count rises to 4.
  int at = 0;
  while (at < palette->count && list[at].position <= position) at++;
  // Source and target overlap, hence memmove. The capacity test above guarantees the one free slot
  // this shift needs.
  memmove(&list[at + 1], &list[at], sizeof(R) * (size_t)(palette->count - at));
  list[at] = made;
  palette->count++;
}

/* Deletes the reference at index; never either end. */
template <typename P, typename R>
static void removeReference(P *palette, R *P::*refs, int32_t index) {
  // Index 0 and index count - 1 are refused. With four references only 1 and 2 can go; with two,
  // none can.
  if (!palette || index < 1 || index > palette->count - 2) return;
  R *list = palette->*refs;
  memmove(&list[index], &list[index + 1], sizeof(R) * (size_t)(palette->count - index - 1));
  palette->count--;
  // The selection follows the records that moved down: removing index 2 of four with 3 selected
  // gives 2. If the selected reference itself is removed, the one before it becomes selected.
  if (palette->selected >= index && palette->selected > 0) palette->selected--;
}

// The element kind chosen here, RM_KIND_ZKM_PALCOLOR, is the one paletteColor looks for, so what
// the iterator yields can be passed to the zkmPaletteColor functions.
static uint32_t zkmPaletteGetColors(scriptMachineDef *m, uint32_t p) {
  return referencesIterator<paletteObjDef, paletteColorDef, &paletteObjDef::colors>(
      m, p, zkmPalette(m, p), RM_KIND_ZKM_PALCOLOR, RM_KIND_ZKM_PALETTE);
}

static void zkmPaletteAddColor(scriptMachineDef *m, uint32_t p, int32_t color, int32_t position) {
  paletteColorDef made = {color, (unsigned char)position};
  insertReference(zkmPalette(m, p), &paletteObjDef::colors, position, made);
}

static void zkmPaletteDelColor(scriptMachineDef *m, uint32_t p, int32_t index) {
  removeReference(zkmPalette(m, p), &paletteObjDef::colors, index);
}

static int32_t zkmPaletteGetColor(scriptMachineDef *m, uint32_t p, float position) {
  paletteObjDef *palette = zkmPalette(m, p);
  return palette ? paletteObjGetColor(palette, position) : 0;
}

static int32_t zkmPaletteLevelGetLevel(scriptMachineDef *m, uint32_t l) {
  paletteLevelDef *r = paletteLevel(m, l);
  return r ? r->level : 0;
}

static void zkmPaletteLevelSetLevel(scriptMachineDef *m, uint32_t l, int32_t level) {
  paletteLevelDef *r = paletteLevel(m, l);
  // Only the low eight bits are kept: 255 stays 255, while 256 is stored as 0.
  if (r) r->level = (unsigned char)level;
}

static int32_t zkmPaletteLevelGetPos(scriptMachineDef *m, uint32_t l) {
  paletteLevelDef *r = paletteLevel(m, l);
  return r ? r->position : 0;
}

static void zkmPaletteLevelSetPos(scriptMachineDef *m, uint32_t l, int32_t position) {
  paletteLevelDef *r = paletteLevel(m, l);
  if (r && movablePosition(r->position, position)) r->position = (unsigned char)position;
}

// Start and end are levels, not positions; the positions 0 and 255 come from
// zkmMonoPaletteNewFrom.
static uint32_t zkmMPaletteNew(scriptMachineDef *m, int32_t start, int32_t end) {
  uint32_t h = zkmMonoPaletteNewFrom(m, NULL);
  mPaletteObjDef *palette = zkmMonoPalette(m, h);
  if (palette) {
    palette->levels[0].level = (unsigned char)start;
    palette->levels[1].level = (unsigned char)end;
  }
  return h;
}

static void zkmMPaletteFree(scriptMachineDef *m, uint32_t p) {
  if (zkmMonoPalette(m, p)) zksFreeObject(m, p, RM_KIND_ZKM_MPALETTE);
}

static uint32_t zkmMPaletteGetLevels(scriptMachineDef *m, uint32_t p) {
  return referencesIterator<mPaletteObjDef, paletteLevelDef, &mPaletteObjDef::levels>(
      m, p, zkmMonoPalette(m, p), RM_KIND_ZKM_PALLEVEL, RM_KIND_ZKM_MPALETTE);
}

static void zkmMPaletteAddLevel(scriptMachineDef *m, uint32_t p, int32_t level, int32_t position) {
  // Level and position are both narrowed here; insertReference still gets the wide position for
  // its range test, whereas the level is stored as its low eight bits.
  paletteLevelDef made = {(unsigned char)level, (unsigned char)position};
  insertReference(zkmMonoPalette(m, p), &mPaletteObjDef::levels, position, made);
}

static void zkmMPaletteDelLevel(scriptMachineDef *m, uint32_t p, int32_t index) {
  removeReference(zkmMonoPalette(m, p), &mPaletteObjDef::levels, index);
}

static int32_t zkmMPaletteGetLevel(scriptMachineDef *m, uint32_t p, float position) {
  mPaletteObjDef *palette = zkmMonoPalette(m, p);
  return palette ? mPaletteObjGetLevel(palette, position) : 0;
}

/* ---- display ---- */

static char *displayPalette(scriptMachineDef *m, const char *name, int value) {
  paletteObjDef *palette = zkmPalette(m, (uint32_t)value);
  // All arguments are evaluated before the call, so the count needs its own null test even though
  // the value passed is already 0 without a palette.
  return zkmDisplayText(name, palette ? value : 0, "%s\n  #col = %d", name, palette ? palette->count : 0);
}

static char *displayMPalette(scriptMachineDef *m, const char *name, int value) {
  mPaletteObjDef *palette = zkmMonoPalette(m, (uint32_t)value);
  return zkmDisplayText(name, palette ? value : 0, "%s\n  #col = %d", name, palette ? palette->count : 0);
}

static char *displayColor(scriptMachineDef *m, const char *name, int value) {
  paletteColorDef *r = paletteColor(m, (uint32_t)value);
  return zkmDisplayText(name, r ? value : 0, "%s\n  col= 0x%06x\n  pos=%d", name, r ? r->color : 0,
                        r ? r->position : 0);
}

static char *displayLevel(scriptMachineDef *m, const char *name, int value) {
  paletteLevelDef *r = paletteLevel(m, (uint32_t)value);
  // The level is printed as six hexadecimal digits like a colour, so level 255 shows as 0x0000ff.
  return zkmDisplayText(name, r ? value : 0, "%s\n  col= 0x%06x\n  pos=%d", name, r ? r->level : 0,
                        r ? r->position : 0);
}

/* ---- generated-texture functions ---- */

static point3d pointOf(scriptMachineDef *m, uint32_t h) {
  // A handle without a vector gives the origin, so the noise functions then return their value at
  // 0, 0, 0 and do not fail. The local coordinates are the ones read.
  const point3dDef *p = zkmVector(m, h);
  point3d at = {0, 0, 0};
  if (p) at = p->local;
  return at;
}

static float zksPerlinNoise(scriptMachineDef *m, uint32_t pos) {
  const point3d p = pointOf(m, pos);
  return txtNoise3(&p);
}

static float zksPerlinFreqNoise(scriptMachineDef *m, uint32_t pos, float frequency) {
  const point3d p = pointOf(m, pos);
  return txtFreqNoise(&p, frequency);
}

static float zksPerlinTurbulence(scriptMachineDef *m, uint32_t pos, float frequency) {
  const point3d p = pointOf(m, pos);
  return txtTurbulence(&p, frequency);
}

static float zksDotArray(scriptMachineDef *m, uint32_t pos, float frequency) {
  // pointArrayDistance takes a whole point3dDef, not the bare coordinates the other functions use.
  // The record is cleared first so that its remaining fields have defined values.
  point3dDef p;
  memset(&p, 0, sizeof p);
  p.local = pointOf(m, pos);
  return pointArrayDistance(&p, frequency);
}

static int32_t zksPerlinPerturbColor(scriptMachineDef *m, int32_t rgb, float amplitude, uint32_t pos, float frequency) {
  const point3d p = pointOf(m, pos);
  // The amplitude is scaled by 255 on the way in: 0.5 from the script arrives as 127.5. The
  // lighter and darker variants scale the same way.
  return perlinPerturbColor(rgb, amplitude * 255, &p, frequency);
}

static int32_t zksPerlinLighterColor(scriptMachineDef *m, int32_t rgb, float amplitude, uint32_t pos, float frequency) {
  const point3d p = pointOf(m, pos);
  return perlinLighterColor(rgb, amplitude * 255, &p, frequency);
}

static int32_t zksPerlinDarkerColor(scriptMachineDef *m, int32_t rgb, float amplitude, uint32_t pos, float frequency) {
  const point3d p = pointOf(m, pos);
  return perlinDarkerColor(rgb, amplitude * 255, &p, frequency);
}

/* ---- registration ---- */

static const zkmFuncDef colorFuncs[] = {
    {ZKS_HOST(zkmPaletteColorGetColor), "extern funcdef rgbColor zkmPaletteColorGetColor(zkmPaletteColor palCol);",
     "Returns the color."},
    {ZKS_HOST(zkmPaletteColorSetColor),
     "extern funcdef void zkmPaletteColorSetColor(zkmPaletteColor palCol, rgbColor col);", "Sets the color."},
    {ZKS_HOST(zkmPaletteColorGetPos), "extern funcdef int zkmPaletteColorGetPosition(zkmPaletteColor palCol);",
     "Returns the position [0, 255]."},
    {ZKS_HOST(zkmPaletteColorSetPos),
     "extern funcdef void zkmPaletteColorSetPosition(zkmPaletteColor palCol, int pos);",
     "Sets the position [0, 255]; the first and the last color keep theirs."},
};

// Each declaration has to agree with its host function in the order and type of its arguments:
// colours travel as int32_t, palettes and iterators as uint32_t handles.
static const zkmFuncDef paletteFuncs[] = {
    {ZKS_HOST(zkmPaletteNew), "extern funcdef zkmPalette zkmPaletteNew(rgbColor colorStart, rgbColor colorEnd);",
     "Creates a new palette."},
    {ZKS_HOST(zkmPaletteFree), "extern funcdef void zkmPaletteFree(zkmPalette palette);", "Frees a palette."},
    {ZKS_HOST(zkmPaletteGetColors), "extern funcdef zkmPaletteColorIterator zkmPaletteGetColors(zkmPalette palette);",
     "Returns the palette colors."},
    {ZKS_HOST(zkmPaletteAddColor),
     "extern funcdef void zkmPaletteAddColor(zkmPalette palette, rgbColor color, int position);",
     "Adds a new palette color to the palette."},
    {ZKS_HOST(zkmPaletteDelColor), "extern funcdef void zkmPaletteDelColor(zkmPalette palette, int colorIndex);",
     "Removes a palette color. The first and the last palette color can't be removed."},
    {ZKS_HOST(zkmPaletteGetColor), "extern funcdef rgbColor zkmPaletteGetColor(zkmPalette palette, float pos);",
     "Returns the palette color at position pos [0, 255]."},
};

static const zkmFuncDef levelFuncs[] = {
    {ZKS_HOST(zkmPaletteLevelGetLevel), "extern funcdef int zkmPaletteLevelGetLevel(zkmPaletteLevel palLev);",
     "Returns the level [0, 255]."},
    {ZKS_HOST(zkmPaletteLevelSetLevel),
     "extern funcdef void zkmPaletteLevelSetLevel(zkmPaletteLevel palLev, int level);", "Sets the level [0, 255]."},
    {ZKS_HOST(zkmPaletteLevelGetPos), "extern funcdef int zkmPaletteLevelGetPosition(zkmPaletteLevel palLev);",
     "Returns the position [0, 255]."},
    {ZKS_HOST(zkmPaletteLevelSetPos),
     "extern funcdef void zkmPaletteLevelSetPosition(zkmPaletteLevel palLev, int pos);",
     "Sets the position [0, 255]; the first and the last level keep theirs."},
};

// The script names differ from the host names here: zkmMPaletteNew is called zkmMonoPaletteNew,
// and the level iterator is reached as zkmPaletteGetLevels, without Mono.
static const zkmFuncDef monoFuncs[] = {
    {ZKS_HOST(zkmMPaletteNew), "extern funcdef zkmMonoPalette zkmMonoPaletteNew(int levelStart, int levelEnd);",
     "Creates a new monochrome palette."},
    {ZKS_HOST(zkmMPaletteFree), "extern funcdef void zkmMonoPaletteFree(zkmMonoPalette monoPalette);",
     "Frees a monochrome palette."},
    {ZKS_HOST(zkmMPaletteGetLevels),
     "extern funcdef zkmPaletteLevelIterator zkmPaletteGetLevels(zkmMonoPalette monoPalette);",
     "Returns the palette levels."},
    {ZKS_HOST(zkmMPaletteAddLevel),
     "extern funcdef void zkmMonoPaletteAddLevel(zkmMonoPalette monoPalette, int level, int position);",
     "Adds a new palette level to the monochrome palette."},
    {ZKS_HOST(zkmMPaletteDelLevel),
     "extern funcdef void zkmMonoPaletteDelLevel(zkmMonoPalette monoPalette, int levelIndex);",
     "Removes a palette level. The first and the last palette level can't be removed."},
    {ZKS_HOST(zkmMPaletteGetLevel), "extern funcdef int zkmMonoPaletteGetLevel(zkmMonoPalette monoPalette, float pos);",
     "Returns the monochrome palette level at position pos [0, 255]."},
};

// The pos arguments are vector handles that pointOf resolves. Scripts see these functions under
// zkm names, although the host functions begin with zks.
static const zkmFuncDef generatedFuncs[] = {
    {ZKS_HOST(zksPerlinNoise), "extern funcdef float zkmPerlinNoise(point3d pos);",
     "Returns the noise amplitude at pos."},
    {ZKS_HOST(zksPerlinFreqNoise), "extern funcdef float zkmPerlinFrequencyNoise(point3d pos, float frequence);",
     "Returns the noise amplitude at pos for a given noise frequency."},
    {ZKS_HOST(zksPerlinTurbulence), "extern funcdef float zkmPerlinTurbulence(point3d pos, float frequence);",
     "Returns the turbulence amplitude at pos."},
    {ZKS_HOST(zksDotArray), "extern funcdef float zkmDotArray(point3d pos, float frequence);", "Returns the distance."},
    {ZKS_HOST(zksPerlinPerturbColor),
     "extern funcdef rgbColor zkmPerlinPerturbColor(rgbColor rgb, float amplitude, point3d pos, float frequence);",
     "Returns a color changed randomly."},
    {ZKS_HOST(zksPerlinLighterColor),
     "extern funcdef rgbColor zkmPerlinLighterColor(rgbColor rgb, float amplitude, point3d pos, float frequence);",
     "Returns a color lighted randomly."},
    {ZKS_HOST(zksPerlinDarkerColor),
     "extern funcdef rgbColor zkmPerlinDarkerColor(rgbColor rgb, float amplitude, point3d pos, float frequence);",
     "Returns a color darked randomly."},
};

// The colour type and its containers come before the palette functions because zkmPaletteGetColors
// returns a zkmPaletteColorIterator; levels precede monochrome palettes for the same reason. A
// failing step clears ok but does not stop the later ones. The results are combined bitwise, which
// relies on each being 0 or 1.
int zkscriptSetZkPaletteLib(scriptMachineDef *m) {
  zkmDocSection(m, "zkmPalette", " Palettes");
  int ok = zkScriptRegisterType(m, "extern typedef zkmPaletteColor;", "Defines palette colors.", displayColor);
  ok &= ZKM_REGISTER_FUNCS(m, colorFuncs);
  ok &= zkmRegisterContainers(m, "zkmPaletteColor");
  ok &= zkScriptRegisterType(m, "extern typedef zkmPalette;", "Defines Palettes", displayPalette);
  ok &= ZKM_REGISTER_FUNCS(m, paletteFuncs);
  ok &= zkmRegisterContainers(m, "zkmPalette");
  zksDocClose(m);
  zkmDocSection(m, "zkmMonoPalette", " Monochrome Palettes");
  ok &= zkScriptRegisterType(m, "extern typedef zkmPaletteLevel;", "Defines monochrome palette level.", displayLevel);
  ok &= ZKM_REGISTER_FUNCS(m, levelFuncs);
  ok &= zkmRegisterContainers(m, "zkmPaletteLevel");
  ok &= zkScriptRegisterType(m, "extern typedef zkmMonoPalette;", "Defines Monochrome Palettes", displayMPalette);
  ok &= ZKM_REGISTER_FUNCS(m, monoFuncs);
  ok &= zkmRegisterContainers(m, "zkmMonoPalette");
  zksDocClose(m);
  return ok;
}

// Registers functions only, no types, so point3d and rgbColor in their declarations have to come
// from other libraries.
int zkscriptSetZkGeneratedTextureLib(scriptMachineDef *m) {
  zkmDocSection(m, "zkmGeneratedTexture", " Generated Texture");
  int ok = ZKM_REGISTER_FUNCS(m, generatedFuncs);
  zksDocClose(m);
  return ok;
}
