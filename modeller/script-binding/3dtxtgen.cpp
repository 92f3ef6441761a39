/* Procedural textures: generators, generated-texture records and the
   sampling of faces. */
#include "3dtxtgen.h"

#include <math.h>
#include <string.h>

#include "3dface.h"
#include "3dmodzks.h"
#include "3dtxtgrp.h"
#include "texelem.h"
#include "txtnoise.h"
#include "zoom.h"
#include "zkmbind.h"
#include "zkmtexlib.h"
#include "zkmem.h"
#include "zksrst.h"

// Computes surface colours from a 3D position and bakes them into face textures. A record pairs a
// parameter list with a generator function: wood, marble and brick read the list directly, while
// the scripted generator runs a script whose "params" global is filled from the list beforehand.
// genTexture3dFace lays a texel grid over a face, calls the generator per texel and attaches the
// resulting mipmap chains; the object and sample functions build on it. Records can be duplicated,
// kept in arrays and stored as "txtgendp" chunks, where one whose script is not loaded survives as
// raw bytes. The scene reaches these functions through the textureGenOps table, so
// lendTextureGenOpsToScene has to run before that table is used.
int64_t textureGenSampleBudget = 1000000;

// Gives the state of a sample that no generator has touched: black, with gloss 255 and bump 128
// but both flags off. Generators call it first, so an early return still leaves defined values.
static void defaultSample(textureSampleDef *out) {
  out->color = 0;
  out->glossFlag = 0;
  out->gloss = 255;
  out->bumpFlag = 0;
  out->bump = 128;
  out->failed = 0;
}

/* --- colour helpers --- */

static inline int clampChannel(int c) { return c < 0 ? 0 : c > 255 ? 255 : c; }

/* t x amplitude truncated, kept within a range where the channel result is
   decided whatever its size. */
static inline int channelStep(float t, float amplitude) {
  float s = t * amplitude;
  // The negated comparison also catches NaN, which becomes a step of 0. Converting a NaN or a huge
  // float to int would be undefined. A step of 4096 either way already drives a 0..255 channel to
  // its end.
  if (!(s > -4096.0f)) return s != s ? 0 : -4096;
  if (s > 4096.0f) return 4096;
  return (int)s;
}

// Subtracts separate noise from each channel by sampling the turbulence at the point with its
// coordinates rotated, so the three channels drift apart in hue. With turbulence 0.5 and amplitude
// 150 the step is 75, and a channel of 204 becomes 129; negative turbulence brightens instead.
int perlinPerturbColor(int color, float amplitude, const point3d *point, float frequency) {
  const point3d red = *point;
  const point3d green = {point->z, point->x, point->y};
  const point3d blue = {point->y, point->z, point->x};
  int r = clampChannel((color >> 16 & 255) - channelStep(txtTurbulence(&red, frequency), amplitude));
  int g = clampChannel((color >> 8 & 255) - channelStep(txtTurbulence(&green, frequency), amplitude));
  int b = clampChannel((color & 255) - channelStep(txtTurbulence(&blue, frequency), amplitude));
  return r << 16 | g << 8 | b;
}

// Adds the same k to the three channels and clamps them separately, so hue is kept only until a
// channel reaches 0 or 255.
static int shiftColor(int color, int k) {
  return clampChannel((color >> 16 & 255) + k) << 16 | clampChannel((color >> 8 & 255) + k) << 8 |
         clampChannel((color & 255) + k);
}

// Takes the absolute value of the step, so noise of either sign can only brighten.
// perlinDarkerColor is its mirror image.
int perlinLighterColor(int color, float amplitude, const point3d *point, float frequency) {
  return shiftColor(color, abs(channelStep(txtTurbulence(point, frequency), amplitude)));
}

int perlinDarkerColor(int color, float amplitude, const point3d *point, float frequency) {
  return shiftColor(color, -abs(channelStep(txtTurbulence(point, frequency), amplitude)));
}

// Needs a table of 256 entries and accepts any float: a non-finite e counts as 0, the sign is
// dropped and the value wraps at 256. At 255.5 the blend is between entries 255 and 0.
int paletteBlend(const int *table, float e) {
  if (!isfinite(e)) e = 0;
  e = fmodf(fabsf(e), 256.0f);
  int i = (int)e;
  float frac = e - (float)i;
  int c0 = table[i & 255];
  // A whole value returns its entry exactly. Without this exit the weight below would be 0 and the
  // next entry would come out instead.
  if (frac <= 0) return c0;
  int c1 = table[(i + 1) & 255];
  /* the entry itself carries the weight of the fraction: within each unit
     the colour runs from the next entry back towards this one, and jumps at
     the next whole value, as stored textures were made */
  int w = (int)(frac * 255);
  // Example: e = 10.25 gives i = 10 and w = 63, so a channel is (entry 10 x 63 + entry 11 x 192) /
  // 255. The two weights add up to 255, so the result stays within a byte.
  int result = 0;
  for (int shift = 16; shift >= 0; shift -= 8) {
    int a = c0 >> shift & 255, b = c1 >> shift & 255;
    result |= ((a * w + b * (255 - w)) / 255) << shift;
  }
  return result;
}

/* --- built-in generators --- */

/* The value at a position when it has the kind, else null. */
static const displayValueDef *valueAt(const valueStructDef *list, int index, uint32_t kind) {
  if (!list || index >= list->count || list->values[index].kind != kind) return NULL;
  return &list->values[index];
}

static float axisCoordinate(const vector3d *v, int axis) { return axis == 0 ? v->x : axis == 1 ? v->y : v->z; }

// Colours by distance from an axis through the centre, with turbulence bending the rings. Missing
// or mistyped parameters leave the default black sample, without marking it as failed.
void genTextureWood(const point3d *point, const vector3d *, valueStructDef *params, textureSampleDef *out) {
  defaultSample(out);
  const displayValueDef *palette = valueAt(params, 0, VALUE_PALETTE), *density = valueAt(params, 1, VALUE_FLOAT),
                        *frequency = valueAt(params, 2, VALUE_FLOAT), *amplitude = valueAt(params, 3, VALUE_FLOAT),
                        *centre = valueAt(params, 4, VALUE_VECTOR), *axis = valueAt(params, 5, VALUE_CHOICE);
  if (!palette || !palette->colorTable || !density || !frequency || !amplitude || !centre || !axis) return;
  vector3d d = {centre->vector.x - point->x, centre->vector.y - point->y, centre->vector.z - point->z};
  // Dropping the component along the chosen axis turns the distance to a point into the distance
  // to a line, which gives cylinders instead of spheres.
  if (axis->intValue == 0)
    d.x = 0;
  else if (axis->intValue == 1)
    d.y = 0;
  else
    d.z = 0;
  // The factor 256 makes the palette repeat once per 1/density units. With density 1, a distance
  // of 0.25 lands on palette position 64 before noise is added.
  float r = density->floatValue * 256 * sqrtf(d.x * d.x + d.y * d.y + d.z * d.z);
  float e = fabsf(txtTurbulence(point, frequency->floatValue) * amplitude->floatValue + r);
  out->color = paletteBlend(palette->colorTable, e);
}

// Colours by the distance from the plane through the origin across the chosen axis, giving
// parallel layers. With density 1, a coordinate of 0.5 lands on palette position 128 before the
// noise.
void genTextureMarble(const point3d *point, const vector3d *, valueStructDef *params, textureSampleDef *out) {
  defaultSample(out);
  const displayValueDef *palette = valueAt(params, 0, VALUE_PALETTE), *density = valueAt(params, 1, VALUE_FLOAT),
                        *frequency = valueAt(params, 2, VALUE_FLOAT), *amplitude = valueAt(params, 3, VALUE_FLOAT),
                        *axis = valueAt(params, 4, VALUE_CHOICE);
  if (!palette || !palette->colorTable || !density || !frequency || !amplitude || !axis) return;
  // The absolute value mirrors the layers about the origin; only the noise differs between the two
  // sides.
  float q = fabsf(axisCoordinate(point, axis->intValue));
  float e = fabsf(txtTurbulence(point, frequency->floatValue) * amplitude->floatValue + density->floatValue * 256 * q);
  out->color = paletteBlend(palette->colorTable, e);
}

// Displaces the point with noise, then tests it axis by axis against a repeating cell of one brick
// plus its mortar. Being in the mortar on a single axis is enough to make the sample mortar;
// otherwise the cell's corner picks the brick colour.
void genTextureBrick(const point3d *point, const vector3d *, valueStructDef *params, textureSampleDef *out) {
  defaultSample(out);
  const displayValueDef *palette = valueAt(params, 0, VALUE_PALETTE), *frequency = valueAt(params, 1, VALUE_FLOAT),
                        *amplitude = valueAt(params, 2, VALUE_FLOAT), *size = valueAt(params, 3, VALUE_VECTOR),
                        *mortar = valueAt(params, 4, VALUE_COLOR), *mortarSize = valueAt(params, 5, VALUE_VECTOR);
  if (!palette || !palette->colorTable || !frequency || !amplitude || !size || !mortar || !mortarSize) return;
  float f = frequency->floatValue, a = amplitude->floatValue;
  point3d p = *point;
  // The steps build on each other: the y noise is sampled with x already moved, and the z noise
  // with both moved. Reordering them changes the pattern.
  p.x += txtTurbulence(&p, f) * a;
  p.y += txtTurbulence(&p, f) * a;
  p.z += txtTurbulence(&p, f) * a;
  point3d corner;
  for (int axis = 0; axis < 3; axis++) {
    float s = axisCoordinate(&size->vector, axis), period = s + axisCoordinate(&mortarSize->vector, axis);
    float at = axisCoordinate(&p, axis);
    /* a period that is not above 0 leaves no room for bricks */
    float n = period > 0 ? truncf(at / period) : 0;
    // Example with brick size 1 and mortar 0.1: at 2.5, n is 2 and r is 0.3, which is brick; at
    // 2.15, n is 1 and r is 1.05, which is mortar. Truncation goes towards zero, so a negative
    // coordinate gives a negative r, moved up by one period: -0.5 becomes 0.6.
    float r = at - n * period;
    if (r < 0) r += period;
    // Written with negations so that a NaN in the period or the remainder ends as mortar instead
    // of passing as brick.
    if (!(period > 0) || !(r <= s)) {
      // The grain uses the undisplaced point and ten times the frequency, so it is finer than the
      // noise that bends the joints.
      out->color = perlinPerturbColor(mortar->color, 150.0f, point, f * 10);
      return;
    }
    *(axis == 0 ? &corner.x : axis == 1 ? &corner.y : &corner.z) = n * period;
  }
  // The corner is the same for points throughout a cell, so a brick gets one base colour. The
  // frequency is fixed at 1, which keeps the choice of colour from following the noise parameter
  // directly.
  float v = txtTurbulence(&corner, 1.0f) * 128 + 128;
  // fminf returns its other argument for a NaN, so the conversion to int receives at most 1e6 and
  // stays defined. The mask then wraps the index into the table.
  int index = (int)fminf(fabsf(v), 1e6f) & 255;
  out->color = perlinPerturbColor(palette->colorTable[index], 75.0f, point, f * 10);
}

/* Parameter-list builders of the built-in records. */
static displayValueDef *addFloat(valueStructDef *list, const char *name, float value) {
  displayValueDef *v = valueStructAdd(list, VALUE_FLOAT, name);
  v->floatValue = value;
  v->limits = VALUE_LIMIT_MIN;
  return v;
}

// Replaces the colours that come with a new palette object by a copy of the given stops. The old
// array is freed first, and the copy is needed because callers pass static tables.
static void addPalette(valueStructDef *list, const paletteColorDef *colors, int count) {
  displayValueDef *v = valueStructAdd(list, VALUE_PALETTE, "Palette");
  v->palette = newPaletteObj();
  gFree(v->palette->colors);
  v->palette->colors = (paletteColorDef *)gMallocArray(count, sizeof(paletteColorDef));
  memcpy(v->palette->colors, colors, sizeof(paletteColorDef) * (size_t)count);
  v->palette->count = count;
  v->palette->selected = 0;
}

static void addVector(valueStructDef *list, const char *name, float x, float y, float z) {
  displayValueDef *v = valueStructAdd(list, VALUE_VECTOR, name);
  v->vector.x = x;
  v->vector.y = y;
  v->vector.z = z;
}

// The order of the options matters: generators take a choice of 0 as x, 1 as y and anything else
// as z.
static void addAxis(valueStructDef *list) {
  displayValueDef *v = valueStructAdd(list, VALUE_CHOICE, "Axis");
  displayValueAddOption(v, "x");
  displayValueAddOption(v, "y");
  displayValueAddOption(v, "z");
}

// Copies the name but keeps the params pointer itself, so the list then belongs to the record and
// freeTextureGenDisp releases it. Zeroing first leaves raw null, which marks an ordinary record.
static textureGenDispDef *newRecord(const char *name, valueStructDef *params, textureGenFunc generator) {
  textureGenDispDef *record = (textureGenDispDef *)gMalloc((int)sizeof(textureGenDispDef));
  memset(record, 0, sizeof *record);
  record->name = gStrdup(name);
  record->params = params;
  record->generator = generator;
  return record;
}

// The order of the add calls is a contract with genTextureWood, which reads palette, density,
// frequency, amplitude, centre and axis at positions 0 to 5. Inserting or moving one turns the
// samples black.
textureGenDispDef *newWoodTextureGen(void) {
  static const paletteColorDef colors[] = {{0xC79600, 0}, {0x794200, 255}};
  valueStructDef *list = newValueStruct("Wood");
  addPalette(list, colors, 2);
  addFloat(list, "Ring density", 1.0f);
  addFloat(list, "Noise Frequency", 1.0f);
  addFloat(list, "Noise Amplitude", 50.0f);
  addVector(list, "Center", 0, 0, 0);
  addAxis(list);
  return newRecord("Wood Texture", list, genTextureWood);
}

// Same contract as for wood, but without a centre: genTextureMarble expects the axis at position
// 4. The first and last palette stops are both white, so the colour does not jump where the
// palette wraps.
textureGenDispDef *newMarbleTextureGen(void) {
  static const paletteColorDef colors[] = {{0xFFFFFF, 0}, {0x3F007F, 128}, {0xFFFFFF, 255}};
  valueStructDef *list = newValueStruct("Marble");
  addPalette(list, colors, 3);
  addFloat(list, "Veines density", 1.0f);
  addFloat(list, "Noise Frequency", 1.0f);
  addFloat(list, "Noise Amplitude", 50.0f);
  addAxis(list);
  return newRecord("Marble Texture", list, genTextureMarble);
}

// genTextureBrick expects the palette, two floats, the brick size, the mortar colour and the
// mortar size in this order. Sizes are per axis, so with the defaults a cell measures 1.1 along x
// and 0.6 along y.
textureGenDispDef *newBrickTextureGen(void) {
  static const paletteColorDef colors[] = {{0x7F4200, 0}, {0x5F423F, 255}};
  valueStructDef *list = newValueStruct("Brick");
  addPalette(list, colors, 2);
  addFloat(list, "Noise Frequency", 1.0f);
  addFloat(list, "Noise Amplitude", 0.1f);
  addVector(list, "Brick size", 1.0f, 0.5f, 1.0f / 3.0f);
  valueStructAdd(list, VALUE_COLOR, "Mortage Color")->color = 0xCCCCCC;
  addVector(list, "Mortage size", 0.1f, 0.1f, 0.1f);
  return newRecord("Brick Texture", list, genTextureBrick);
}

/* --- scripted generators --- */

static modelerScriptDef *findByIdentity(const scriptIdentityDef *identity) {
  if (!identity) return NULL;
  modelerScriptDef ref;
  memset(&ref, 0, sizeof ref);
  ref.identifier = identity->identifier;
  ref.author = identity->author;
  return getModelerScriptById(&ref);
}

// Finds the loaded script behind a list, first by serial and then by identifier and author. A
// serial of 0 means not resolved yet. Returns null when there is no such script or when it is not
// a material script.
modelerScriptDef *valueStructScript(valueStructDef *list) {
  if (!list || !list->script) return NULL;
  modelerScriptDef *script = list->script->serial ? modelerScriptBySerial(list->script->serial) : NULL;
  if (!script) {
    script = findByIdentity(list->script);
    // Remembering the serial spares later calls the identity search, which matters because the
    // scripted generator comes through here for each sample. It also refreshes a serial that no
    // longer finds a script.
    if (script) list->script->serial = script->serial;
  }
  return script && script->kind == ZKM_SCRIPT_MATERIAL ? script : NULL;
}

/* The identity of a script, with its serial. */
static scriptIdentityDef *identityOf(const modelerScriptDef *script) {
  scriptIdentityDef *identity = newScriptIdentity(script->identifier, script->author, script->version);
  identity->serial = script->serial;
  return identity;
}

// Script memory holds floats as 32-bit words. Copying the bytes reinterprets them without breaking
// aliasing rules, where a cast would convert the integer value.
static float unitFloat(const int32_t *word) {
  float f;
  memcpy(&f, word, 4);
  return f;
}

// Maps 0..1 to 0..255 by truncation, so 0.5 gives 127. Values above 1 give 255; negative values
// and NaN give 0.
static unsigned char unitByte(float f) {
  if (f > 1) return 255;
  if (!(f >= 0)) return 0;
  return (unsigned char)(f * 255);
}

// Runs the script's main entry once per sample and reads the result from its output globals.
// Values in params are not passed here: the script sees what its own "params" global holds, so
// updateScriptParamsFromValueStruct must have run for edits to show. A missing script gives the
// default sample, a failed run sets failed.
void genTextureScripted(const point3d *point, const vector3d *normal, valueStructDef *params, textureSampleDef *out) {
  defaultSample(out);
  modelerScriptDef *script = valueStructScript(params);
  if (!script) return;
  scriptMachineDef *m = script->machine;
  point3dDef p, n;
  memset(&p, 0, sizeof p);
  memset(&n, 0, sizeof n);
  p.local = *point;
  n.local = *normal;
  uint32_t hp = zkmVectorNew(m, &p), hn = zkmVectorNew(m, &n);
  int ran = 0;
  // The normal is pushed before the point, and the script's entry depends on that order. Each
  // branch unstacks exactly as many parameters as were pushed, so the machine's stack is level
  // again for the next sample.
  if (hp && hn && zkScriptAddExternParam(m, hn)) {
    if (zkScriptAddExternParam(m, hp)) {
      // The budget is set again before each run, so one costly sample cannot use up the allowance
      // of the next.
      zkScriptSetBudget(m, textureGenSampleBudget);
      ran = zkScriptRunFunc(m, script->mainEntry);
      zkScriptUnstack(m, 2);
    } else {
      zkScriptUnstack(m, 1);
    }
  }
  // The two vectors are made for this sample alone. They are freed after a failed run too,
  // otherwise a large texture would pile up objects in the machine.
  zksFreeObject(m, hp, RM_KIND_ZKM_VECTOR);
  zksFreeObject(m, hn, RM_KIND_ZKM_VECTOR);
  if (!ran) {
    out->failed = 1;
    return;
  }
  // The output globals are optional. Gloss and bump raise their flag only when the script has the
  // matching one; otherwise the defaults stay.
  if (script->diffuseColor) out->color = *script->diffuseColor & 0xFFFFFF;
  if (script->glossIntensity) {
    out->glossFlag = 1;
    out->gloss = unitByte(unitFloat(script->glossIntensity));
  }
  if (script->bumpHeight) {
    out->bumpFlag = 1;
    out->bump = unitByte(unitFloat(script->bumpHeight));
  }
}

/* The "params" global of a script: its records and their count. */
static zkmParamDef *scriptParams(modelerScriptDef *script, int *count) {
  *count = 0;
  scriptMachineDef *m = script->machine;
  int n = zkScriptNumGlobalVariables(m);
  for (int i = 0; i < n; i++) {
    const char *name = zkScriptGetGlobalVariableName(m, i);
    if (!name || strcmp(name, "params") != 0) continue;
    int32_t *address = zkScriptGetGlobalVariableAdr(m, i);
    int words = zkScriptGetGlobalVariableSize(m, i);
    const int perRecord = (int)(sizeof(zkmParamDef) / 4);
    // A global smaller than one record cannot be read as a parameter array.
    if (!address || words < perRecord) return NULL;
    /* the array must lie inside the data memory */
    long first = address - m->cpu.data;
    if (first < 0 || first + words > m->cpu.dataSize) return NULL;
    *count = words / perRecord;
    // Points straight into the script's data memory, so writing through it changes the running
    // script. The caller must not free it. A null return goes with a count of 0, which lets
    // callers loop without a separate check.
    return (zkmParamDef *)address;
  }
  return NULL;
}

// Gives a copy the caller must free, or null when the handle has no text.
static char *scriptText(scriptMachineDef *m, uint32_t s) {
  const char *text = zksStrText(m, s);
  return text ? gStrdup(text) : NULL;
}

/* The list's name: the script's string resource, else its file name
   without folder and suffix. */
static char *scriptDisplayName(modelerScriptDef *script) {
  resourceDef *resource = scriptGetResource(script, 0);
  if (resource && resource->kind == RESOURCE_STRING && resource->text) return gStrdup(resource->text);
  const char *path = script->path ? script->path : "";
  const char *base = strrchr(path, '/');
  base = base ? base + 1 : path;
  char *name = gStrdup(base);
  // Cuts at the last dot only: "mat/old.oak.zkm" becomes "old.oak". The caller frees the name on
  // either path.
  char *dot = strrchr(name, '.');
  if (dot) *dot = 0;
  return name;
}

/* The text's lines as options, at most VALUE_STRUCT_MAX_OPTIONS of them. */
static void splitOptions(displayValueDef *value, const char *text) {
  if (!text) text = "";
  for (int count = 0; count < VALUE_STRUCT_MAX_OPTIONS; count++) {
    const char *end = strchr(text, '\n');
    size_t length = end ? (size_t)(end - text) : strlen(text);
    char *option = (char *)gMalloc((int)length + 1);
    memcpy(option, text, length);
    option[length] = 0;
    int n = displayValueOptionCount(value);
    // Two slots beyond the present count make room for the option and the closing null, so the
    // array is terminated after each step.
    value->options = (char **)gReallocArray(value->options, (n + 2), sizeof(char *));
    value->options[n] = option;
    value->options[n + 1] = NULL;
    if (!end) break;
    text = end + 1;
  }
}

// Builds a record from the script's current parameter values, one list value per entry in the same
// order. updateScriptParamsFromValueStruct relies on that order to write them back. The copies are
// deep for text and palettes, so editing the list leaves the script alone.
textureGenDispDef *scriptParamsToValueStruct(modelerScriptDef *script) {
  if (!script || !script->machine) return NULL;
  scriptMachineDef *m = script->machine;
  char *name = scriptDisplayName(script);
  valueStructDef *list = newValueStruct(name);
  gFree(name);
  int count;
  zkmParamDef *params = scriptParams(script, &count);
  for (int i = 0; i < count; i++) {
    const zkmParamDef *entry = &params[i];
    char *label = scriptText(m, entry->name);
    displayValueDef *v = valueStructAdd(list, (uint32_t)entry->type, label ? label : "Unnamed");
    if (label) gFree(label);
    switch (entry->type) {
      // Any non-zero word counts as true and is stored as 1.
      case VALUE_BOOL: v->intValue = entry->boolValue != 0; break;
      case VALUE_INT: v->intValue = entry->intValue; break;
      case VALUE_FLOAT: v->floatValue = entry->floatValue; break;
      case VALUE_STRING: v->textValue = scriptText(m, entry->stringValue); break;
      case VALUE_CHOICE:
      case VALUE_COMBO:
        v->intValue = entry->selectedValue;
        splitOptions(v, zksStrText(m, entry->selectOptions));
        break;
      case VALUE_COLOR: v->color = entry->colorValue; break;
      case VALUE_PALETTE: {
        const paletteObjDef *palette = zkmPalette(m, entry->paletteObject);
        // An entry without a usable palette still gets a fresh one, so the value has an object to
        // work on.
        v->palette = palette ? dupPaletteObj(palette) : newPaletteObj();
        break;
      }
      case VALUE_MPALETTE: {
        const mPaletteObjDef *palette = zkmMonoPalette(m, entry->monoPaletteObject);
        v->mPalette = palette ? dupMPaletteObj(palette) : newMPaletteObj();
        break;
      }
      case VALUE_VECTOR: {
        const point3dDef *vector = zkmVector(m, entry->vectorObject);
        if (vector) v->vector = vector->local;
        break;
      }
      default: break;
    }
  }
  // The identity ties the list to its script; without it valueStructScript finds nothing and the
  // generator would give only default samples.
  list->script = identityOf(script);
  return newRecord(list->name, list, genTextureScripted);
}

// Turns a record into a scripted one in place, replacing any earlier identity and keeping the
// parameter values. A null script clears the identity. Only identifier, author, version and serial
// are read from the script, so a bare identity record from the chunk reader will do.
textureGenDispDef *setScriptedTextureGen(textureGenDispDef *record, modelerScriptDef *script) {
  if (!record) return NULL;
  if (!record->params) record->params = newValueStruct(record->name);
  freeScriptIdentity(record->params->script);
  record->params->script = script ? identityOf(script) : NULL;
  record->generator = genTextureScripted;
  return record;
}

// The reverse of scriptParamsToValueStruct: copies the list into the script's "params" global by
// position. Returns 1 when list and script match, and 0 when the script is not found or the counts
// or kinds differ.
int updateScriptParamsFromValueStruct(valueStructDef *list) {
  modelerScriptDef *script = valueStructScript(list);
  if (!script) return 0;
  scriptMachineDef *m = script->machine;
  int count;
  zkmParamDef *params = scriptParams(script, &count);
  /* a script without "params" has none: it matches an empty list */
  if (count != list->count) return 0;
  for (int i = 0; i < count; i++) {
    zkmParamDef *entry = &params[i];
    const displayValueDef *v = &list->values[i];
    // Entries with a type outside the known kinds are passed over before the kinds are compared,
    // so they neither get a value nor cause a mismatch.
    if (entry->type < 0 || entry->type >= VALUE_KIND_COUNT) continue;
    if ((uint32_t)entry->type != v->kind) return 0;
    switch (entry->type) {
      case VALUE_BOOL: entry->boolValue = v->intValue; break;
      case VALUE_INT: entry->intValue = v->intValue; break;
      case VALUE_CHOICE:
      case VALUE_COMBO: entry->selectedValue = v->intValue; break;
      case VALUE_FLOAT: entry->floatValue = v->floatValue; break;
      case VALUE_STRING: zksStrUpdateFromStr(m, entry->stringValue, v->textValue ? v->textValue : ""); break;
      case VALUE_COLOR: entry->colorValue = v->color; break;
      case VALUE_PALETTE: {
        paletteObjDef *palette = zkmPalette(m, entry->paletteObject);
        // Colours are copied into the script's existing palette object instead of swapping the
        // object, so the handle stored in the entry stays valid. Strings and vectors are updated
        // in place in the same way.
        if (palette && v->palette) paletteObjCopyColors(palette, v->palette);
        break;
      }
      case VALUE_MPALETTE: {
        mPaletteObjDef *palette = zkmMonoPalette(m, entry->monoPaletteObject);
        if (palette && v->mPalette) mPaletteObjCopyLevels(palette, v->mPalette);
        break;
      }
      case VALUE_VECTOR: {
        point3dDef *vector = zkmVector(m, entry->vectorObject);
        if (vector) vector->local = v->vector;
        break;
      }
      default: break;
    }
  }
  return 1;
}

/* --- records --- */

static unsigned char *dupBytes(const unsigned char *bytes, int length) {
  if (!bytes) return NULL;
  unsigned char *copy = (unsigned char *)gMalloc(length > 0 ? length : 1);
  memcpy(copy, bytes, (size_t)length);
  return copy;
}

// Copies the name, parameters and raw payload, so both records can be freed independently. The
// generator is a plain function pointer and is shared.
textureGenDispDef *textureGenDispDup(const textureGenDispDef *record) {
  if (!record) return NULL;
  textureGenDispDef *copy = (textureGenDispDef *)gMalloc((int)sizeof(textureGenDispDef));
  memset(copy, 0, sizeof *copy);
  copy->name = record->name ? gStrdup(record->name) : NULL;
  copy->params = valueStructDup(record->params);
  copy->generator = record->generator;
  copy->raw = dupBytes(record->raw, record->rawLength);
  copy->rawLength = record->rawLength;
  return copy;
}

void freeTextureGenDisp(textureGenDispDef *record) {
  if (!record) return;
  if (record->name) gFree(record->name);
  freeValueStruct(record->params);
  if (record->raw) gFree(record->raw);
  gFree(record);
}

textureGenArrayDef *newTextureGenArray(void) {
  textureGenArrayDef *list = (textureGenArrayDef *)gMalloc((int)sizeof(textureGenArrayDef));
  list->count = 0;
  list->records = NULL;
  return list;
}

// Duplicates the records as well as the table, because freeTextureGenArray frees the records it
// holds.
textureGenArrayDef *textureGenArrayDup(const textureGenArrayDef *list) {
  if (!list) return NULL;
  textureGenArrayDef *copy = newTextureGenArray();
  for (int i = 0; i < list->count; i++) textureGenArrayAdd(copy, textureGenDispDup(list->records[i]));
  return copy;
}

void freeTextureGenArray(textureGenArrayDef *list) {
  if (!list) return;
  for (int i = 0; i < list->count; i++) freeTextureGenDisp(list->records[i]);
  if (list->records) gFree(list->records);
  gFree(list);
}

// The array takes over the record, so the caller must not free it afterwards. A null list or
// record changes nothing.
textureGenArrayDef *textureGenArrayAdd(textureGenArrayDef *list, textureGenDispDef *record) {
  if (!list || !record) return list;
  list->records = (textureGenDispDef **)gReallocArray(list->records, (list->count + 1), sizeof(textureGenDispDef *));
  list->records[list->count++] = record;
  return list;
}

/* --- "txtgendp" --- */

/* The record's script identity as the "moscript" writer wants it. */
static modelerScriptDef identityRecord(const textureGenDispDef *record) {
  modelerScriptDef ref;
  memset(&ref, 0, sizeof ref);
  const scriptIdentityDef *identity = record->params ? record->params->script : NULL;
  if (identity) {
    ref.identifier = identity->identifier;
    ref.author = identity->author;
    ref.version = identity->version;
  }
  return ref;
}

// Gives the payload size without the chunk's own header, and must agree with what
// writeTextureGenDisplayChunk emits, since the size goes out ahead of the data. A change to one
// needs the same change to the other.
int textureGenDisplayChunkSize(const textureGenDispDef *record) {
  if (!record) return 0;
  if (record->raw) return record->rawLength;
  modelerScriptDef ref = identityRecord(record);
  return CHUNK_HEADER + valueStructChunkSize(record->params) + CHUNK_HEADER + modelerSciptChunkSize(&ref) +
         CHUNK_HEADER + stringChunkSize(record->name);
}

int writeTextureGenDisplayChunk(FILE *file, const textureGenDispDef *record) {
  if (!record) return 0;
  if (!writeChunkHeader(file, "txtgendp", textureGenDisplayChunkSize(record))) return 0;
  if (record->raw)
    return record->rawLength == 0 ||
           fwrite(record->raw, 1, (size_t)record->rawLength, file) == (size_t)record->rawLength;
  modelerScriptDef ref = identityRecord(record);
  valueStructDef empty;
  memset(&empty, 0, sizeof empty);
  // The parameters must come before the script: the reader accepts "moscript" only once it has a
  // parameter list to attach the identity to.
  return writeValueStructChunk(file, record->params ? record->params : &empty) && writeModelerScriptChunk(file, &ref) &&
         writeStringChunk(file, record->name);
}

// Empties a record but leaves its memory to the caller, so it also serves records the caller
// allocated. Zeroing prevents a second free of the same pointers.
static void clearRecord(textureGenDispDef *record) {
  if (record->name) gFree(record->name);
  freeValueStruct(record->params);
  if (record->raw) gFree(record->raw);
  memset(record, 0, sizeof *record);
}

// Fills a zeroed record from the chunk and returns 1, or leaves it cleared and returns 0. The
// children are decoded first; if the script they name is not loaded, the payload is read again as
// raw bytes, so that it can be written back unchanged.
int readTextureGenDisplayChunk(FILE *file, const chunkDef *header, textureGenDispDef *record) {
  long start = ftell(file);
  int ok = start >= 0, haveScript = 0, haveParams = 0;
  chunkWalkDef walk;
  chunkWalkBegin(&walk, file, header->length);
  while (ok && chunkWalkNext(&walk, &ok)) {
    const chunkDef *child = &walk.child;
    if (chunkIs(child, "string  ")) {
      char *text = NULL;
      ok = readStringChunk(file, child, &text);
      if (ok) {
        // A repeated name replaces the earlier one, while a second "strucval" or "moscript" makes
        // the read fail.
        if (record->name) gFree(record->name);
        record->name = text;
      }
    } else if (chunkIs(child, "strucval")) {
      valueStructDef *list = newValueStruct(NULL);
      ok = !haveParams && readValueStructChunk(file, child, list);
      haveParams = 1;
      if (ok)
        record->params = list;
      else
        freeValueStruct(list);
    } else if (chunkIs(child, "moscript")) {
      modelerScriptDef ref;
      memset(&ref, 0, sizeof ref);
      ok = !haveScript && record->params && readModelerScriptChunk(file, child, &ref);
      haveScript = 1;
      // The local record has only an identity and no serial, so the script is looked up by
      // identifier and author later. setScriptedTextureGen makes its own identity, which allows
      // clearing the local one right after.
      if (ok) setScriptedTextureGen(record, &ref);
      modelerScriptClearIdentity(&ref);
    }
  }
  // Both parameters and script are required; only the name may be missing.
  if (ok && (!haveParams || !haveScript)) ok = 0;
  if (ok && !valueStructScript(record->params)) {
    /* the script is not loaded: keep the chunk as it came */
    long end = ftell(file);
    // Rewinds only if the children ended exactly at the payload's end, so the second read covers
    // the same bytes and leaves the file at that position again.
    ok = end >= 0 && end - start == header->length && fseek(file, start, SEEK_SET) == 0;
    unsigned char *raw = ok ? (unsigned char *)gTryMallocArray(header->length > 0 ? header->length : 1, 1) : NULL;
    ok = ok && raw && fread(raw, 1, (size_t)header->length, file) == (size_t)header->length;
    // The decoded parts are dropped before raw is set, so a record is either decoded or raw. The
    // writer and the size function look at raw first.
    clearRecord(record);
    record->raw = raw;
    record->rawLength = header->length;
    if (!ok && raw) {
      gFree(raw);
      record->raw = NULL;
      record->rawLength = 0;
    }
  }
  if (!ok) {
    clearRecord(record);
    return 0;
  }
  // A decoded record without a name falls back to its list's name, or to an empty one. A raw
  // record stays nameless.
  if (!record->raw && !record->name) record->name = gStrdup(record->params->name ? record->params->name : "");
  return 1;
}

/* A record the scene can write: its script's identity is known, or it is a
   document's payload kept unchanged. */
static int storableTextureGen(const textureGenDispDef *record) {
  const scriptIdentityDef *identity = record->params ? record->params->script : NULL;
  return record->raw || (identity && identity->identifier && identity->author);
}

// A plain gFree is enough on failure because the reader has already released the contents.
static textureGenDispDef *readTextureGen(FILE *file, const chunkDef *header) {
  textureGenDispDef *record = (textureGenDispDef *)gMalloc((int)sizeof(textureGenDispDef));
  memset(record, 0, sizeof *record);
  if (readTextureGenDisplayChunk(file, header, record)) return record;
  gFree(record);
  return NULL;
}

// Pushes the list into the script before faces are sampled, because the scripted generator reads
// only the script's globals. For a built-in record no script is found and nothing happens.
static void prepareTextureGen(textureGenDispDef *record) { updateScriptParamsFromValueStruct(record->params); }

static int faceTextureGen(obj3dDef *mesh, int face, float density, textureGenDispDef *record) {
  return genTexture3dFace(mesh, face, density, record->generator, record->params);
}

static void groupTextureGen(obj3dDef *mesh, const rawMaterialDef *material) {
  obj3dGroupMatTextures(mesh, 1, material);
}

// Returns null when no sample could be made, for instance for a raw record, which has no
// generator.
rasterDef *materialPreview(const textureGenDispDef *record) {
  rasterDef *sample = genTexture3dSample(10, record->generator, record->params);
  rasterDef *preview = sample ? zoomRaster(sample, 50, 50) : NULL;
  freeRaster(sample);
  return preview;
}

// Fills the table of function pointers through which the scene handles texture records.
void lendTextureGenOpsToScene(void) {
  textureGenOps.preview = materialPreview;
  textureGenOps.dup = textureGenDispDup;
  textureGenOps.free = freeTextureGenDisp;
  textureGenOps.storable = storableTextureGen;
  textureGenOps.chunkSize = textureGenDisplayChunkSize;
  textureGenOps.write = writeTextureGenDisplayChunk;
  textureGenOps.read = readTextureGen;
  textureGenOps.prepare = prepareTextureGen;
  textureGenOps.faceTexture = faceTextureGen;
  textureGenOps.group = groupTextureGen;
}

/* --- texturing faces --- */

static inline float dot(const vector3d *a, const vector3d *b) { return a->x * b->x + a->y * b->y + a->z * b->z; }

static void normalise(vector3d *v) {
  float l = sqrtf(dot(v, v));
  if (l > 0) {
    v->x /= l;
    v->y /= l;
    v->z /= l;
  }
}

/* Appends chains to the object's texture table. */
static void addTextures(obj3dDef *object, midmapDef *color, midmapDef *gloss) {
  int add = gloss ? 2 : 1;
  midmapDef **table = (midmapDef **)gMallocArray((object->nbTextures + add), sizeof(midmapDef *));
  if (object->nbTextures > 0) memcpy(table, object->textures, sizeof(midmapDef *) * (size_t)object->nbTextures);
  table[object->nbTextures] = color;
  if (gloss) table[object->nbTextures + 1] = gloss;
  if (object->textures) gFree(object->textures);
  object->textures = table;
  object->nbTextures += add;
}

// Bakes one face. Returns 0 only when the generator reports a failure; a face that cannot be
// textured is skipped with 1, so callers carry on with the rest. The face and the texture table
// are changed only after the texels are done.
int genTexture3dFace(obj3dDef *object, int index, float density, textureGenFunc generator, valueStructDef *params) {
  if (!object || index < 0 || index >= object->nbFaces || !generator || !(density > 0) || !isfinite(density)) return 1;
  face3dDef *face = &object->faces[index];
  int n = face->nbPoints;
  if (n < 1) return 1;
  /* the texture table grows by two at the most, the face takes a texture
     position per corner */
  if (!gArrayFits(object->nbTextures + 2LL, sizeof(midmapDef *)) || !gArrayFits(n, sizeof(texturePosDef))) return 1;
  for (int i = 0; i < n; i++)
    if (face->points[i] < 0 || face->points[i] >= object->nbPoints) return 1;
  const point3dDef *points = object->points;
  /* the longest edge */
  vector3d edge = {0, 0, 0};
  float longest = 0;
  for (int i = 0; i < n; i++) {
    const vector3d *a = &points[face->points[i]].local, *b = &points[face->points[(i + 1) % n]].local;
    vector3d e = {b->x - a->x, b->y - a->y, b->z - a->z};
    // A strict comparison keeps the first of several equally long edges, so the texture's
    // direction is settled by the order of the corners.
    float l = sqrtf(dot(&e, &e));
    if (l > longest) {
      longest = l;
      edge = e;
    }
  }
  if (!(longest > 0)) return 1;
  /* a face whose normal was never computed gets it now */
  if (face->normal.local.x == 0 && face->normal.local.y == 0 && face->normal.local.z == 0)
    initFace3dNormal(object, face);
  vector3d w = face->normal.local;
  // u runs along the longest edge and v is the normal crossed with that edge, so both lie in the
  // face's plane at right angles. They are normalised so that dot products give lengths in object
  // units.
  vector3d u = edge, v = {w.y * edge.z - w.z * edge.y, w.z * edge.x - w.x * edge.z, w.x * edge.y - w.y * edge.x};
  normalise(&u);
  normalise(&v);
  normalise(&w);
  float minU = INFINITY, maxU = -INFINITY, minV = INFINITY, maxV = -INFINITY, minW = INFINITY;
  for (int i = 0; i < n; i++) {
    const vector3d *p = &points[face->points[i]].local;
    float pu = dot(p, &u), pv = dot(p, &v), pw = dot(p, &w);
    minU = fminf(minU, pu);
    maxU = fmaxf(maxU, pu);
    minV = fminf(minV, pv);
    maxV = fmaxf(maxV, pv);
    minW = fminf(minW, pw);
  }
  float spanU = (maxU - minU) * density, spanV = (maxV - minV) * density;
  // Negated so that NaN and infinite spans are turned away along with textures that are too large,
  // before the conversion to int.
  if (!(spanU < TEXTURE_GEN_MAX_SIDE) || !(spanV < TEXTURE_GEN_MAX_SIDE)) return 1;
  // The extra texel makes room for the far edge: a span of 100 needs positions 0 to 100, so 101
  // texels.
  int width = (int)spanU + 1, height = (int)spanV + 1;
  // Built-in generators read the expanded colour table of a palette and give black without it, so
  // the tables must be built before the first sample.
  valueStructBuildColorTables(params);
  rasterDef *color = newRaster(width, height, 0);
  monoRasterDef *gloss = newMonoRaster(width, height, 255);
  if (!color || !gloss) {
    freeRaster(color);
    if (gloss) freeMonoRaster(gloss);
    return 1;
  }
  textureSampleDef sample;
  memset(&sample, 0, sizeof sample);
  const vector3d normal = face->normal.local;
  for (int y = 0; y < height; y++) {
    float sv = (float)y / density + minV;
    int *row = color->pixels + (size_t)y * width;
    unsigned char *glossRow = gloss->levels + (size_t)y * width;
    for (int x = 0; x < width; x++) {
      // Turns a texel back into a position on the face: steps of 1/density from the lower corner
      // in u and v, with minW placing the point at the plane's distance from the origin.
      float su = (float)x / density + minU;
      point3d at = {su * u.x + sv * v.x + minW * w.x, su * u.y + sv * v.y + minW * w.y,
                    su * u.z + sv * v.z + minW * w.z};
      generator(&at, &normal, params, &sample);
      // Nothing has been attached to the object yet, so freeing the two rasters is all the cleanup
      // needed.
      if (sample.failed) {
        freeRaster(color);
        freeMonoRaster(gloss);
        return 0;
      }
      row[x] = sample.color;
      glossRow[x] = sample.gloss;
    }
  }
  // The flag of the last texel decides whether the gloss raster is kept. Without it the raster is
  // dropped and the face gets a gloss index of -1.
  int glossKept = sample.glossFlag;
  midmapDef *colorMap = newMidmap(color, MIDMAP_RASTER);
  midmapDef *glossMap = glossKept ? newMonoMidmap(gloss) : NULL;
  freeRaster(color);
  freeMonoRaster(gloss);
  int first = object->nbTextures;
  addTextures(object, colorMap, glossMap);
  /* the positions are replaced whether or not a colour index went with
     them: keeping them only for an indexed face would leak the others */
  if (face->texturePos) gFree(face->texturePos);
  face->texture = first;
  face->glossTexture = glossMap ? first + 1 : -1;
  face->texturePos = (texturePosDef *)gMallocArray(n, sizeof(texturePosDef));
  for (int i = 0; i < n; i++) {
    const vector3d *p = &points[face->points[i]].local;
    // The inverse of the texel mapping above. In the preview square at density 10, corner 0 falls
    // on texel (0, 0) and the opposite corner on (100, 100), the last one of the 101 x 101 raster.
    face->texturePos[i].u = (int)((dot(p, &u) - minU) * density);
    face->texturePos[i].v = (int)((dot(p, &v) - minV) * density);
  }
  face->drawFunc = draw3dFaceTextureRgb;
  return 1;
}

// Rebuilds the textures of the whole object. The table and the face indices are reset first, then
// faces are baked until one fails; grouping runs in either case, so the faces finished by then are
// grouped as well.
int genTexture3dObj(obj3dDef *object, float density, textureGenFunc generator, valueStructDef *params) {
  if (!object) return 1;
  if (object->textures) gFree(object->textures);
  object->textures = NULL;
  object->nbTextures = 0;
  /* no face keeps an index into the emptied table, even one left untextured */
  for (int i = 0; i < object->nbFaces; i++) {
    face3dDef *face = &object->faces[i];
    if (face->texturePos) gFree(face->texturePos);
    face->texturePos = NULL;
    face->texture = face->glossTexture = face->bumpTexture = -1;
    // The textured drawing function would need the index just cleared, so the face goes back to
    // flat drawing until it is baked again.
    if (face->drawFunc == draw3dFaceTextureRgb) face->drawFunc = draw3dFaceFlat;
  }
  int ok = 1;
  for (int i = 0; ok && i < object->nbFaces; i++) ok = genTexture3dFace(object, i, density, generator, params);
  obj3dGroupAllTextures(object, 1);
  return ok;
}

// Bakes a square around the origin in the z = 0 plane and returns its colour raster, or null. The
// side is 100/density, so about 101 texels result per side whatever the density; at density 10 the
// corners lie at 5 and -5.
rasterDef *genTexture3dSample(float density, textureGenFunc generator, valueStructDef *params) {
  if (!(density > 0) || !isfinite(density)) return NULL;
  obj3dDef object;
  memset(&object, 0, sizeof object);
  float a = 50 / density;
  point3dDef corners[4];
  memset(corners, 0, sizeof corners);
  const float xy[4][2] = {{a, a}, {-a, a}, {-a, -a}, {a, -a}};
  for (int i = 0; i < 4; i++) {
    corners[i].local.x = xy[i][0];
    corners[i].local.y = xy[i][1];
  }
  int indices[4] = {0, 1, 2, 3};
  face3dDef face;
  memset(&face, 0, sizeof face);
  face.nbPoints = 4;
  face.points = indices;
  face.texture = face.glossTexture = face.bumpTexture = -1;
  // Setting the normal by hand keeps genTexture3dFace from computing one for this makeshift
  // object.
  face.normal.local.z = 1;
  object.nbPoints = 4;
  object.points = corners;
  object.nbFaces = 1;
  object.faces = &face;
  rasterDef *result = NULL;
  if (genTexture3dFace(&object, 0, density, generator, params) && object.nbTextures > 0)
    result = midmapToRaster(object.textures[0]);
  // Points, indices and the face live on the stack, so only what genTexture3dFace allocated is
  // released: the chains, their table and the texture positions. The result is taken from the
  // first chain before that.
  for (int i = 0; i < object.nbTextures; i++) freeMidmap(object.textures[i]);
  if (object.textures) gFree(object.textures);
  if (face.texturePos) gFree(face.texturePos);
  return result;
}
