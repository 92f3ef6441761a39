/* The script libraries of material scripts: colour and monochrome
   palettes (zkmPalette, zkmPaletteColor, zkmMonoPalette, zkmPaletteLevel)
   and the generated-texture functions (Perlin noise, turbulence, cellular
   distance, noise-driven colour changes).

   Palettes a script makes with zkmPaletteNew / zkmMonoPaletteNew are
   objects on its heap (released with the machine); only those can be
   freed. Their reference arrays hold 256 entries from the start, so a
   reference handle stays on its palette's memory while the palette lives;
   freeing the palette forgets its reference handles. Every function
   accepts null and stale handles (0 or nothing then). */
#ifndef ZKMTEXLIB_H
#define ZKMTEXLIB_H

#include <stdint.h>

#include "mpalwin.h"
#include "palwin.h"
#include "zkscript.h"

/* The palette of a handle made by zkmPaletteNew, or null. */
paletteObjDef *zkmPalette(scriptMachineDef *m, uint32_t h);
mPaletteObjDef *zkmMonoPalette(scriptMachineDef *m, uint32_t h);
/* A new script palette holding a copy of the references of init (black to
   white for null); 0 when the heap is full. */
uint32_t zkmPaletteNewFrom(scriptMachineDef *m, const paletteObjDef *init);
uint32_t zkmMonoPaletteNewFrom(scriptMachineDef *m, const mPaletteObjDef *init);
/* Replaces a script palette's references by those of src (at most 256). */
void paletteObjCopyColors(paletteObjDef *dst, const paletteObjDef *src);
void mPaletteObjCopyLevels(mPaletteObjDef *dst, const mPaletteObjDef *src);

/* Registration, in the "Scripted Materials" part of the reference. */
int zkscriptSetZkPaletteLib(scriptMachineDef *m);
int zkscriptSetZkGeneratedTextureLib(scriptMachineDef *m);

#endif
