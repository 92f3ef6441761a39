/* The script libraries of the scene: the scene queries (zkmGetObjects ...
   and the selection), cameras and lights, materials and textures, and the
   skeletal animation (bones, joints, keyframes, sequences). Each library
   registers its type, its functions and its documentation section; the
   host functions below are what the registered declarations bind.

   Scripts see host records as handles of their machine (one per record,
   kinds RM_KIND_ZKM_...). Every function accepts null, stale and forged
   handles and then does nothing or returns 0, null or an empty string.
   Getters of names return new script strings the script owns; getters of
   points and vectors inside a record return references into it that
   write through and must not be freed. Everything runs on the logic
   thread, on the global scene (edit3d). */
#ifndef ZKMSCENE_H
#define ZKMSCENE_H

#include <stdint.h>

#include "zkscript.h"

struct modelerCameraDef;
struct modelerLightDef;
struct rawMaterialDef;
struct textureElemDef;
struct bone3dDef;
struct keyframeDef;

/* Handles of the scene's records and back. A resolver gives null for a
   null, stale, forged or foreign handle and for a record no longer in the
   scene (cameras, lights, materials, textures in their lists; bones,
   sequences, keyframes and joints under a scene object); a handle of a
   record that left the scene is forgotten. Cameras and lights are keyed by
   their name field: their position lies at the start of the record and is
   handed out as a point reference of its own. */
struct modelerCameraDef *zkmCamera(scriptMachineDef *m, uint32_t h);
uint32_t zkmCameraHandle(scriptMachineDef *m, struct modelerCameraDef *camera);
struct modelerLightDef *zkmLight(scriptMachineDef *m, uint32_t h);
uint32_t zkmLightHandle(scriptMachineDef *m, struct modelerLightDef *light);
/* The two built-in materials count as in the scene. */
struct rawMaterialDef *zkmMaterial(scriptMachineDef *m, uint32_t h);
uint32_t zkmMaterialHandle(scriptMachineDef *m, struct rawMaterialDef *material);
struct textureElemDef *zkmTexture(scriptMachineDef *m, uint32_t h);
uint32_t zkmTextureHandle(scriptMachineDef *m, struct textureElemDef *texture);
struct bone3dDef *zkmBone(scriptMachineDef *m, uint32_t h);
uint32_t zkmBoneHandle(scriptMachineDef *m, struct bone3dDef *bone);
void *zkmJoint(scriptMachineDef *m, uint32_t h); /* joint3dDef */
struct keyframeDef *zkmKeyframe(scriptMachineDef *m, uint32_t h);
void *zkmSequence(scriptMachineDef *m, uint32_t h); /* sequence3dDef */
uint32_t zkmSequenceHandle(scriptMachineDef *m, void *sequence);

/* Registrations: 1 when every declaration was accepted, else 0. */
int zkscriptSetZkEdit3dLib(scriptMachineDef *m);
int zkscriptSetZkCameraLib(scriptMachineDef *m);
int zkscriptSetZkLightLib(scriptMachineDef *m);
int zkscriptSetZkMaterialLib(scriptMachineDef *m);
int zkscriptSetZkTextureLib(scriptMachineDef *m);
int zkscriptSetZkBoneLib(scriptMachineDef *m);
int zkscriptSetZkJointLib(scriptMachineDef *m);
int zkscriptSetZkKeyframeLib(scriptMachineDef *m);
int zkscriptSetZkSequenceLib(scriptMachineDef *m);

/* The script's selection types. */
enum {
  ZKM_SEL_OBJECT = 0,
  ZKM_SEL_FACE = 1,
  ZKM_SEL_EDGE = 2,
  ZKM_SEL_VERTEX = 3,
  ZKM_SEL_LIGHT = 4,
  ZKM_SEL_CAMERA = 5,
  ZKM_SEL_UNDEFINED = 6
};

/* --- scene queries --- */
uint32_t zkmModelerGetObjects(scriptMachineDef *m);
uint32_t zkmModelerGetLights(scriptMachineDef *m);
uint32_t zkmModelerGetCameras(scriptMachineDef *m);
uint32_t zkmModelerGetMaterials(scriptMachineDef *m);
uint32_t zkmModelerGetTextures(scriptMachineDef *m);
int32_t zkmModelerGetSelectionType(scriptMachineDef *m);
/* New intDArray / zkmObjectDArray handles (empty for an empty selection). */
uint32_t zkmModelerGetSelectedObjects(scriptMachineDef *m);
uint32_t zkmModelerGetSelectedFaces(scriptMachineDef *m);
uint32_t zkmModelerGetSelectedEdges(scriptMachineDef *m);
uint32_t zkmModelerGetSelectedVertices(scriptMachineDef *m);
/* The most recently selected camera (light) in the cameras (lights)
   selection kind; null otherwise. */
uint32_t zkmModelerGetSelectedCamera(scriptMachineDef *m);
uint32_t zkmModelerGetSelectedLight(scriptMachineDef *m);

/* --- cameras --- */
uint32_t zkmCameraGetName(scriptMachineDef *m, uint32_t camera);
void zkmCameraSetName(scriptMachineDef *m, uint32_t camera, uint32_t name);
uint32_t zkmCameraGetPos(scriptMachineDef *m, uint32_t camera);
void zkmCameraSetPos(scriptMachineDef *m, uint32_t camera, uint32_t pos);
float zkmCameraGetFov(scriptMachineDef *m, uint32_t camera);
void zkmCameraSetFov(scriptMachineDef *m, uint32_t camera, float fov);
uint32_t zkmCameraGetUp(scriptMachineDef *m, uint32_t camera);
void zkmCameraSetUp(scriptMachineDef *m, uint32_t camera, uint32_t up);
uint32_t zkmCameraGetPointTo(scriptMachineDef *m, uint32_t camera);
void zkmCameraSetPointTo(scriptMachineDef *m, uint32_t camera, uint32_t target);
uint32_t zkmCameraGetPointedObj(scriptMachineDef *m, uint32_t camera);
void zkmCameraSetPointedObj(scriptMachineDef *m, uint32_t camera, uint32_t obj);
int32_t zkmCameraGetPointedVertex(scriptMachineDef *m, uint32_t camera);
void zkmCameraSetPointedVertex(scriptMachineDef *m, uint32_t camera, int32_t vertex);
uint32_t zkmCameraGetPointedDelta(scriptMachineDef *m, uint32_t camera);
void zkmCameraSetPointedDelta(scriptMachineDef *m, uint32_t camera, uint32_t delta);

/* --- lights --- */
uint32_t zkmLightGetName(scriptMachineDef *m, uint32_t light);
void zkmLightSetName(scriptMachineDef *m, uint32_t light, uint32_t name);
uint32_t zkmLightGetPos(scriptMachineDef *m, uint32_t light);
void zkmLightSetPos(scriptMachineDef *m, uint32_t light, uint32_t pos);
float zkmLightGetIntensity(scriptMachineDef *m, uint32_t light);
void zkmLightSetIntensity(scriptMachineDef *m, uint32_t light, float intensity);
int32_t zkmLightGetColor(scriptMachineDef *m, uint32_t light);
void zkmLightSetColor(scriptMachineDef *m, uint32_t light, int32_t rgb);
float zkmLightGetFallOffBegin(scriptMachineDef *m, uint32_t light);
void zkmLightSetFallOffBegin(scriptMachineDef *m, uint32_t light, float fallOff);
float zkmLightGetFallOffEnd(scriptMachineDef *m, uint32_t light);
void zkmLightSetFallOffEnd(scriptMachineDef *m, uint32_t light, float fallOff);
bool zkmLightIsSpotLight(scriptMachineDef *m, uint32_t light);
uint32_t zkmLightGetPointTo(scriptMachineDef *m, uint32_t light);
void zkmLightSetPointTo(scriptMachineDef *m, uint32_t light, uint32_t target);
float zkmLightGetConeFull(scriptMachineDef *m, uint32_t light);
void zkmLightSetConeFull(scriptMachineDef *m, uint32_t light, float angle);
float zkmLightGetConeOff(scriptMachineDef *m, uint32_t light);
void zkmLightSetConeOff(scriptMachineDef *m, uint32_t light, float angle);
uint32_t zkmLightGetPointedObj(scriptMachineDef *m, uint32_t light);
void zkmLightSetPointedObj(scriptMachineDef *m, uint32_t light, uint32_t obj);
int32_t zkmLightGetPointedVertex(scriptMachineDef *m, uint32_t light);
void zkmLightSetPointedVertex(scriptMachineDef *m, uint32_t light, int32_t vertex);
uint32_t zkmLightGetPointedDelta(scriptMachineDef *m, uint32_t light);
void zkmLightSetPointedDelta(scriptMachineDef *m, uint32_t light, uint32_t delta);

/* --- materials: setters leave null and the two built-in materials alone --- */
uint32_t zkmMaterialGetName(scriptMachineDef *m, uint32_t mat);
void zkmMaterialSetName(scriptMachineDef *m, uint32_t mat, uint32_t name);
int32_t zkmMaterialGetAmbientColor(scriptMachineDef *m, uint32_t mat);
void zkmMaterialSetAmbientColor(scriptMachineDef *m, uint32_t mat, int32_t rgb);
int32_t zkmMaterialGetDiffuseColor(scriptMachineDef *m, uint32_t mat);
void zkmMaterialSetDiffuseColor(scriptMachineDef *m, uint32_t mat, int32_t rgb);
int32_t zkmMaterialGetSpecularColor(scriptMachineDef *m, uint32_t mat);
void zkmMaterialSetSpecularColor(scriptMachineDef *m, uint32_t mat, int32_t rgb);
int32_t zkmMaterialGetShininess(scriptMachineDef *m, uint32_t mat);
void zkmMaterialSetShininess(scriptMachineDef *m, uint32_t mat, int32_t shininess);
float zkmMaterialGetTransparency(scriptMachineDef *m, uint32_t mat);
void zkmMaterialSetTransparency(scriptMachineDef *m, uint32_t mat, float transparency);
float zkmMaterialGetReflexivity(scriptMachineDef *m, uint32_t mat);
void zkmMaterialSetReflexivity(scriptMachineDef *m, uint32_t mat, float reflexivity);
int32_t zkmMaterialGetSmoothGroup(scriptMachineDef *m, uint32_t mat);
void zkmMaterialSetSmoothGroup(scriptMachineDef *m, uint32_t mat, int32_t group);
bool zkmMaterialGetNoShading(scriptMachineDef *m, uint32_t mat);
void zkmMaterialSetNoShading(scriptMachineDef *m, uint32_t mat, bool noShading);

/* --- textures --- */
uint32_t zkmTextureGetName(scriptMachineDef *m, uint32_t txt);
void zkmTextureSetName(scriptMachineDef *m, uint32_t txt, uint32_t name);
/* A reference to the element's own raster (zkgRaster), not the script's. */
uint32_t zkmTextureGetRaster(scriptMachineDef *m, uint32_t txt);
/* The element takes a copy of the raster and rebuilds its chain. */
void zkmTextureSetRaster(scriptMachineDef *m, uint32_t txt, uint32_t raster);

/* --- bones --- */
uint32_t zkmBoneGetName(scriptMachineDef *m, uint32_t bone);
void zkmBoneSetName(scriptMachineDef *m, uint32_t bone, uint32_t name);
uint32_t zkmBoneGetCenter(scriptMachineDef *m, uint32_t bone);
void zkmBoneSetCenter(scriptMachineDef *m, uint32_t bone, uint32_t center);
float zkmBoneGetLength(scriptMachineDef *m, uint32_t bone);
void zkmBoneSetLength(scriptMachineDef *m, uint32_t bone, float length);
uint32_t zkmBoneGetFather(scriptMachineDef *m, uint32_t bone);
uint32_t zkmBoneGetVertexIndexIterator(scriptMachineDef *m, uint32_t bone);
uint32_t zkmBoneGetWeightIterator(scriptMachineDef *m, uint32_t bone);
uint32_t zkmBoneGetSonIterator(scriptMachineDef *m, uint32_t bone);
/* The eight joint limits by index: translation min, max, then min and max
   about x, y and z (the record's order). */
float zkmBoneGetLimit(scriptMachineDef *m, uint32_t bone, int which);
void zkmBoneSetLimit(scriptMachineDef *m, uint32_t bone, int which, float value);

/* --- joints --- */
uint32_t zkmJointGetBone(scriptMachineDef *m, uint32_t joint);
/* The four joint values by index: translation, rotation about x, y, z. */
float zkmJointGetValue(scriptMachineDef *m, uint32_t joint, int which);
void zkmJointSetValue(scriptMachineDef *m, uint32_t joint, int which, float value);

/* --- keyframes and sequences (times in seconds) --- */
float zkmKeyframeGetTime(scriptMachineDef *m, uint32_t key);
void zkmKeyframeSetTime(scriptMachineDef *m, uint32_t key, float time);
uint32_t zkmKeyframeGetJoints(scriptMachineDef *m, uint32_t key);
uint32_t zkmSequenceGetName(scriptMachineDef *m, uint32_t seq);
void zkmSequenceSetName(scriptMachineDef *m, uint32_t seq, uint32_t name);
float zkmSequenceGetDuration(scriptMachineDef *m, uint32_t seq);
uint32_t zkmSequenceGetKeyframes(scriptMachineDef *m, uint32_t seq);

/* The debugger's texts of the eight types: "name = NULL" for 0, else the
   record's fields. New tracked texts the caller frees. */
char *zkmCameraDisplay(scriptMachineDef *m, const char *name, int value);
char *zkmLightDisplay(scriptMachineDef *m, const char *name, int value);
char *zkmMaterialDisplay(scriptMachineDef *m, const char *name, int value);
char *zkmTextureDisplay(scriptMachineDef *m, const char *name, int value);
char *zkmBoneDisplay(scriptMachineDef *m, const char *name, int value);
char *zkmJointDisplay(scriptMachineDef *m, const char *name, int value);
char *zkmKeyframeDisplay(scriptMachineDef *m, const char *name, int value);
char *zkmSequenceDisplay(scriptMachineDef *m, const char *name, int value);

#endif
