/* The script libraries of the scene's materials (colours, shininess,
   transparency, reflexivity, smoothing, shading; the two built-in
   materials stay untouched) and of its textures (names and rasters). */
#include <math.h>

#include "3dmat.h"
#include "3dmodzks.h"
#include "edit3d.h"
#include "texelem.h"
#include "zkmbind.h"
#include "zkmscene.h"
#include "zksrgb.h"

/* ---- materials ---- */

/* The material of a handle when a script may change it. */
static rawMaterialDef *changeable(scriptMachineDef *m, uint32_t mat) {
  // Returns NULL both for a handle that does not resolve and for the materials with id 0 and 1.
  // The setters below go through this check and silently do nothing on NULL, while the getters
  // call zkmMaterial directly, so the built-in materials can still be read.
  rawMaterialDef *material = zkmMaterial(m, mat);
  return material && material->id != 0 && material->id != 1 ? material : NULL;
}

// Packs red into bits 16 to 23, green into 8 to 15 and blue into 0 to 7. For example, {255, 128,
// 0} gives 0xFF8000, or 16744448. The top byte stays zero, so the result is never negative.
static int32_t colorOf(const unsigned char rgb[3]) { return rgb[0] << 16 | rgb[1] << 8 | rgb[2]; }

// The inverse of colorOf. Each cast keeps the low eight bits, so anything above bit 23 is dropped:
// 0x01FF8000 stores 255, 128, 0.
static void setColor(unsigned char rgb[3], int32_t color) {
  rgb[0] = (unsigned char)(color >> 16);
  rgb[1] = (unsigned char)(color >> 8);
  rgb[2] = (unsigned char)color;
}

/* A fraction 0..1 as its byte: above 1 is 255, below 0 (and not a number)
   is 0, otherwise truncated toward zero. */
static unsigned char fractionByte(float value) {
  // The range is settled before the cast below, because converting a float that does not fit an
  // unsigned char is undefined behaviour in C++.
  if (value > 1.0f) return 255;
  // The negated comparison is deliberate: every ordered comparison with NaN is false, so NaN
  // passes the test above and is caught here. Writing value < 0.0f instead would let it reach the
  // cast.
  if (!(value >= 0.0f)) return 0;
  // Truncation means 0.5 becomes 127.5 and is stored as 127, and 0.999 becomes 254. Exactly 1.0
  // gives 255.
  return (unsigned char)(value * 255.0f);
}

// An unresolved handle and a material without a name both hand NULL to zkmTextCopy, so a script
// gets the same result for either.
uint32_t zkmMaterialGetName(scriptMachineDef *m, uint32_t mat) {
  rawMaterialDef *material = zkmMaterial(m, mat);
  return zkmTextCopy(m, material ? material->name : NULL);
}
// The address of the name field is passed, not its value, so that zkmTextSet can replace the
// pointer held by the material.
void zkmMaterialSetName(scriptMachineDef *m, uint32_t mat, uint32_t name) {
  if (rawMaterialDef *material = changeable(m, mat)) zkmTextSet(m, &material->name, name);
}
// An unresolved handle yields 0, which is also the packed value of black, so a script cannot tell
// the two apart. The other two colour getters behave the same way.
int32_t zkmMaterialGetAmbientColor(scriptMachineDef *m, uint32_t mat) {
  rawMaterialDef *material = zkmMaterial(m, mat);
  return material ? colorOf(material->ambientColor) : 0;
}
void zkmMaterialSetAmbientColor(scriptMachineDef *m, uint32_t mat, int32_t rgb) {
  if (rawMaterialDef *material = changeable(m, mat)) setColor(material->ambientColor, rgb);
}
int32_t zkmMaterialGetDiffuseColor(scriptMachineDef *m, uint32_t mat) {
  rawMaterialDef *material = zkmMaterial(m, mat);
  return material ? colorOf(material->diffuseColor) : 0;
}
void zkmMaterialSetDiffuseColor(scriptMachineDef *m, uint32_t mat, int32_t rgb) {
  if (rawMaterialDef *material = changeable(m, mat)) setColor(material->diffuseColor, rgb);
}
int32_t zkmMaterialGetSpecularColor(scriptMachineDef *m, uint32_t mat) {
  rawMaterialDef *material = zkmMaterial(m, mat);
  return material ? colorOf(material->specularColor) : 0;
}
void zkmMaterialSetSpecularColor(scriptMachineDef *m, uint32_t mat, int32_t rgb) {
  if (rawMaterialDef *material = changeable(m, mat)) setColor(material->specularColor, rgb);
}
int32_t zkmMaterialGetShininess(scriptMachineDef *m, uint32_t mat) {
  rawMaterialDef *material = zkmMaterial(m, mat);
  return material ? material->shininess : 0;
}
void zkmMaterialSetShininess(scriptMachineDef *m, uint32_t mat, int32_t shininess) {
  // Clamping comes before the narrowing cast, which would otherwise wrap: 256 would turn into 0.
  // With the clamp, 300 is stored as 255 and -5 as 0.
  if (rawMaterialDef *material = changeable(m, mat))
    material->shininess = (unsigned char)(shininess > 255 ? 255 : shininess < 0 ? 0 : shininess);
}
// Maps the stored byte back to 0 to 1, so 255 reads as 1.0. Only 256 levels exist, so a value set
// as 0.5 is stored as 127 and reads back as about 0.498. Reflexivity uses the same scale.
float zkmMaterialGetTransparency(scriptMachineDef *m, uint32_t mat) {
  rawMaterialDef *material = zkmMaterial(m, mat);
  return material ? material->transparency / 255.0f : 0.0f;
}
void zkmMaterialSetTransparency(scriptMachineDef *m, uint32_t mat, float transparency) {
  if (rawMaterialDef *material = changeable(m, mat)) material->transparency = fractionByte(transparency);
}
float zkmMaterialGetReflexivity(scriptMachineDef *m, uint32_t mat) {
  rawMaterialDef *material = zkmMaterial(m, mat);
  return material ? material->reflexivity / 255.0f : 0.0f;
}
void zkmMaterialSetReflexivity(scriptMachineDef *m, uint32_t mat, float reflexivity) {
  if (rawMaterialDef *material = changeable(m, mat)) material->reflexivity = fractionByte(reflexivity);
}
int32_t zkmMaterialGetSmoothGroup(scriptMachineDef *m, uint32_t mat) {
  rawMaterialDef *material = zkmMaterial(m, mat);
  // The field is a signed char, so groups above 127 are held as negative numbers. Going through
  // unsigned char restores them: a stored -56 reads as 200. Without the cast the script would see
  // -56.
  return material ? (unsigned char)material->smoothGroup : 0;
}
void zkmMaterialSetSmoothGroup(scriptMachineDef *m, uint32_t mat, int32_t group) {
  rawMaterialDef *material = changeable(m, mat);
  // Unlike shininess, a group outside 0 to 255 is ignored, not clamped, because a clamped value
  // would silently name a different group.
  if (material && group >= 0 && group <= 255) material->smoothGroup = (signed char)(unsigned char)group;
}
bool zkmMaterialGetNoShading(scriptMachineDef *m, uint32_t mat) {
  rawMaterialDef *material = zkmMaterial(m, mat);
  return material && material->noShading;
}
void zkmMaterialSetNoShading(scriptMachineDef *m, uint32_t mat, bool noShading) {
  if (rawMaterialDef *material = changeable(m, mat)) material->noShading = noShading ? 1 : 0;
}

/* ---- textures ---- */

uint32_t zkmTextureGetName(scriptMachineDef *m, uint32_t txt) {
  textureElemDef *texture = zkmTexture(m, txt);
  return zkmTextCopy(m, texture ? texture->name : NULL);
}
// Textures have no protected entries, so this setter resolves the handle directly instead of going
// through a check like changeable.
void zkmTextureSetName(scriptMachineDef *m, uint32_t txt, uint32_t name) {
  if (textureElemDef *texture = zkmTexture(m, txt)) zkmTextSet(m, &texture->name, name);
}
/* A texture's image lent to scripts lives while a texture of the scene
   holds it. */
static int sceneTextureRaster(const rasterDef *raster) {
  // Only the address is compared and the raster itself is never read, so the question can be asked
  // about a pointer whose image may already be gone. An empty texture list gives 0. The list
  // elements must not be NULL, since each one is dereferenced.
  for (listDef *l = edit3d.textures; l; l = l->next)
    if (((textureElemDef *)l->element)->raster == raster) return 1;
  return 0;
}

// Lends the texture's own raster, not a copy, and passes sceneTextureRaster along as the test of
// whether that raster is still held by the scene.
uint32_t zkmTextureGetRaster(scriptMachineDef *m, uint32_t txt) {
  textureElemDef *texture = zkmTexture(m, txt);
  return texture ? zksRasterLend(m, texture->raster, sceneTextureRaster) : 0;
}

void zkmTextureSetRaster(scriptMachineDef *m, uint32_t txt, uint32_t rst) {
  textureElemDef *texture = zkmTexture(m, txt);
  rasterDef *raster = zksRaster(m, rst);
  // Assigning a texture its own raster, for example one just obtained from zkmTextureGetRaster,
  // stops here. Going on would replace the image by an identical copy and free the very raster the
  // script is still holding.
  if (!texture || !raster || raster == texture->raster) return;
  // The texture gets its own duplicate, so the script's raster and the texture's can later be
  // changed or freed independently. Copying before anything is modified means a failed copy leaves
  // the old image in place.
  rasterDef *copy = dupRaster(raster);
  if (!copy) return;
  rasterDef *old = texture->raster;
  texture->raster = copy;
  // Runs after the pointer has been switched, so the recomputation sees the new image.
  textureElemRecompute(texture);
  /* No script may keep a reference to the raster being freed: the element
     owned it alone (meshes use its chain, editors their own copies). */
  if (old) {
    // The calling machine is handled outside the loop, so it is covered even if it does not appear
    // in modelerScriptList. The loop then skips it, along with scripts that have no machine.
    zksForgetHost(m, old);
    for (listDef *node = modelerScriptList; node; node = node->next) {
      modelerScriptDef *script = (modelerScriptDef *)node->element;
      if (script->machine && script->machine != m) zksForgetHost(script->machine, old);
    }
    // The free comes last, once the texture points at the copy and the machines have been told to
    // forget the old address.
    freeRaster(old);
  }
}

/* ---- the debugger's texts ---- */

char *zkmMaterialDisplay(scriptMachineDef *m, const char *name, int value) {
  rawMaterialDef *material = zkmMaterial(m, (uint32_t)value);
  // An unresolved handle shows just the variable's name, with 0 in place of the handle value. The
  // name goes through a "%s" format so that a percent sign in it is not read as a conversion.
  if (!material) return zkmDisplayText(name, 0, "%s", name);
  return zkmDisplayText(name, value, "%s\n  name = %s\n  id = %d", name, material->name ? material->name : "",
                        material->id);
}

char *zkmTextureDisplay(scriptMachineDef *m, const char *name, int value) {
  textureElemDef *texture = zkmTexture(m, (uint32_t)value);
  if (!texture) return zkmDisplayText(name, 0, "%s", name);
  // A texture without a raster is shown as 0 by 0, and a missing name as empty text, so a
  // half-filled texture can still be inspected.
  return zkmDisplayText(name, value, "%s\n  name = %s\n  width = %d\n  height = %d", name,
                        texture->name ? texture->name : "", texture->raster ? texture->raster->width : 0,
                        texture->raster ? texture->raster->height : 0);
}

/* ---- registration ---- */

static const zkmFuncDef materialFuncs[] = {
    {ZKS_HOST(zkmMaterialGetName), "extern funcdef string zkmMaterialGetName(zkmMaterial mat);",
     "Returns the material's name."},
    {ZKS_HOST(zkmMaterialSetName), "extern funcdef void zkmMaterialSetName(zkmMaterial mat, string name);",
     "Sets the material's name (do nothing if it's one of the two predefined material)."},
    {ZKS_HOST(zkmMaterialGetAmbientColor), "extern funcdef rgbColor zkmMaterialGetAmbientColor(zkmMaterial mat);",
     "Returns the material's ambient colour."},
    {ZKS_HOST(zkmMaterialSetAmbientColor),
     "extern funcdef void zkmMaterialSetAmbientColor(zkmMaterial mat, rgbColor rgb);",
     "Sets the material's ambient colour."},
    {ZKS_HOST(zkmMaterialGetDiffuseColor), "extern funcdef rgbColor zkmMaterialGetDiffuseColor(zkmMaterial mat);",
     "Returns the material's diffuse colour."},
    {ZKS_HOST(zkmMaterialSetDiffuseColor),
     "extern funcdef void zkmMaterialSetDiffuseColor(zkmMaterial mat, rgbColor rgb);",
     "Sets the material's diffuse colour."},
    {ZKS_HOST(zkmMaterialGetSpecularColor), "extern funcdef rgbColor zkmMaterialGetSpecularColor(zkmMaterial mat);",
     "Returns the material's specular colour."},
    {ZKS_HOST(zkmMaterialSetSpecularColor),
     "extern funcdef void zkmMaterialSetSpecularColor(zkmMaterial mat, rgbColor rgb);",
     "Sets the material's specular colour."},
    {ZKS_HOST(zkmMaterialGetShininess), "extern funcdef int zkmMaterialGetShininess(zkmMaterial mat);",
     "Returns the material's shininess (0 -> 255)."},
    {ZKS_HOST(zkmMaterialSetShininess), "extern funcdef void zkmMaterialSetShininess(zkmMaterial mat, int shininess);",
     "Sets the material's shininess, clamped to 0 -> 255."},
    {ZKS_HOST(zkmMaterialGetTransparency), "extern funcdef float zkmMaterialGetTransparency(zkmMaterial mat);",
     "Returns the material's transparency (0 -> 1)."},
    {ZKS_HOST(zkmMaterialSetTransparency),
     "extern funcdef void zkmMaterialSetTransparency(zkmMaterial mat, float transparency);",
     "Sets the material's transparency, clamped to 0 -> 1."},
    {ZKS_HOST(zkmMaterialGetReflexivity), "extern funcdef float zkmMaterialGetReflexivity(zkmMaterial mat);",
     "Returns the material's reflexivity (0 -> 1)."},
    {ZKS_HOST(zkmMaterialSetReflexivity),
     "extern funcdef void zkmMaterialSetReflexivity(zkmMaterial mat, float reflexivity);",
     "Sets the material's reflexivity, clamped to 0 -> 1."},
    {ZKS_HOST(zkmMaterialGetSmoothGroup), "extern funcdef int zkmMaterialGetSmoothGroup(zkmMaterial mat);",
     "Returns the material's smooth group. 0 equals flat shading, all the other values defines a smooth group."},
    {ZKS_HOST(zkmMaterialSetSmoothGroup),
     "extern funcdef void zkmMaterialSetSmoothGroup(zkmMaterial mat, int smoothGroup);",
     "Sets the material's smooth group (0 -> 255; other values are ignored)."},
    {ZKS_HOST(zkmMaterialGetNoShading), "extern funcdef bool zkmMaterialGetNoShading(zkmMaterial mat);",
     "Returns true when the material is drawn without shading."},
    {ZKS_HOST(zkmMaterialSetNoShading), "extern funcdef void zkmMaterialSetNoShading(zkmMaterial mat, bool noShading);",
     "Sets whether the material is drawn without shading."},
};

// Each row ties a host function to its script declaration and its documentation. The declaration
// is only text to C++, so a change of parameters or return type has to be made in both places.
// Handles are uint32_t on the host side and zkmTexture or zkgRaster in scripts.
static const zkmFuncDef textureFuncs[] = {
    {ZKS_HOST(zkmTextureGetName), "extern funcdef string zkmTextureGetName(zkmTexture txt);",
     "Returns the texture's name."},
    {ZKS_HOST(zkmTextureSetName), "extern funcdef void zkmTextureSetName(zkmTexture txt, string name);",
     "Sets the texture's name."},
    {ZKS_HOST(zkmTextureGetRaster), "extern funcdef zkgRaster zkmTextureGetRaster(zkmTexture txt);",
     "Returns the texture's own raster (a reference: do not free it)."},
    {ZKS_HOST(zkmTextureSetRaster), "extern funcdef void zkmTextureSetRaster(zkmTexture txt, zkgRaster rst);",
     "Replaces the texture's image by a copy of the raster."},
};

// The type is registered before the functions because their declarations name it. A failed step
// does not end the function, so the documentation section opened at the top is closed in every
// case.
int zkscriptSetZkMaterialLib(scriptMachineDef *m) {
  zkmDocSection(m, "zkmMaterial", " Materials");
  int ok =
      zkScriptRegisterType(m, "extern typedef zkmMaterial;", "Defines 3D Objects' Materials", zkmMaterialDisplay) != 0;
  // Comparing with 0 turns any nonzero result into 1 before the bitwise and. A plain result of 2
  // would otherwise clear ok, since 1 & 2 is 0.
  ok &= ZKM_REGISTER_FUNCS(m, materialFuncs) != 0;
  ok &= zkmRegisterContainers(m, "zkmMaterial") != 0;
  zksDocClose(m);
  return ok;
}

// Follows the same order as the material library: section, type, functions, containers, close. It
// returns 1 only if all three registrations succeed.
int zkscriptSetZkTextureLib(scriptMachineDef *m) {
  zkmDocSection(m, "zkmTexture", " Textures");
  int ok = zkScriptRegisterType(m, "extern typedef zkmTexture;", "Defines Textures", zkmTextureDisplay) != 0;
  ok &= ZKM_REGISTER_FUNCS(m, textureFuncs) != 0;
  ok &= zkmRegisterContainers(m, "zkmTexture") != 0;
  zksDocClose(m);
  return ok;
}
