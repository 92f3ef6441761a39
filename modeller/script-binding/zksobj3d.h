/* The script libraries of the scene's meshes: faces (zkmFace), edges
   (zkmEdge) and objects (zkmObject), with the creation of a new mesh
   object from a script's points and faces.

   Handles follow zkmbind.h: a null, stale or foreign handle gives 0, -1
   for vertex numbers, an empty name or null, and changes nothing. Faces
   of a scene mesh are references; only faces made by zkmFaceNew belong to
   the script and can be freed. A face of a scene mesh never receives a
   vertex or normal number outside its object's arrays, nor loses corners
   below three, so scene meshes stay drawable whatever a script does. */
#ifndef ZKSOBJ3D_H
#define ZKSOBJ3D_H

#include <stdint.h>

#include "zkscript.h"

/* Most corners of a face a script makes or grows. */
#define ZKM_FACE_MAX_VERTICES 4096

uint32_t zksFace3dNew(scriptMachineDef *m, int32_t numVertices);
void zksFace3dFree(scriptMachineDef *m, uint32_t face);
int32_t zksFace3dGetNumVertices(scriptMachineDef *m, uint32_t face);
uint32_t zksFace3dGetVertexIndexes(scriptMachineDef *m, uint32_t face);
void zksFace3dSetNthVertexIndex(scriptMachineDef *m, uint32_t face, int32_t index, int32_t vertexNum);
uint32_t zksFace3dGetNormalIndexes(scriptMachineDef *m, uint32_t face);
uint32_t zksFace3dGetFaceNormal(scriptMachineDef *m, uint32_t face);
float zksFace3dGetFaceD(scriptMachineDef *m, uint32_t face);
void zksFace3dAddVertex(scriptMachineDef *m, uint32_t face, int32_t pos, int32_t vertexIndex, int32_t normalIndex);
void zksFace3dRmVertex(scriptMachineDef *m, uint32_t face, int32_t pos);
uint32_t zksFace3dGetMaterial(scriptMachineDef *m, uint32_t face);
void zksFace3dSetMaterial(scriptMachineDef *m, uint32_t face, uint32_t material);
void zksFace3dFlip(scriptMachineDef *m, uint32_t face);

int32_t zkmEdgeGetVertex1(scriptMachineDef *m, uint32_t edge);
int32_t zkmEdgeGetVertex2(scriptMachineDef *m, uint32_t edge);
uint32_t zkmEdgeGetFace1(scriptMachineDef *m, uint32_t edge);
uint32_t zkmEdgeGetFace2(scriptMachineDef *m, uint32_t edge);
float zkmEdgeGetWeight(scriptMachineDef *m, uint32_t edge);
void zkmEdgeSetWeight(scriptMachineDef *m, uint32_t edge, float weight);

/* A new edited-mesh object in the scene (at the front, the only
   selection) from a point3dDArray and a zkmFaceDArray; null when the name
   or an array is null, or when a face has fewer than three corners or a
   vertex number outside the points. A null face becomes the triangle
   0, 0, 0. The script keeps its arrays, points and faces. */
uint32_t zkmObjectNew(scriptMachineDef *m, uint32_t name, uint32_t vertexArray, uint32_t faceArray, bool smooth);
int32_t zkmObjectGetId(scriptMachineDef *m, uint32_t object);
bool zkmObjectIsSds(scriptMachineDef *m, uint32_t object);
bool zkmObjectIsConvertedSds(scriptMachineDef *m, uint32_t object);
bool zkmObjectIsSymetric(scriptMachineDef *m, uint32_t object);
uint32_t zkmObjectGetName(scriptMachineDef *m, uint32_t object);
void zkmObjectSetName(scriptMachineDef *m, uint32_t object, uint32_t name);
uint32_t zkmObjectGetCenter(scriptMachineDef *m, uint32_t object);
void zkmObjectSetCenter(scriptMachineDef *m, uint32_t object, uint32_t center);
uint32_t zkmObjectGetPivot(scriptMachineDef *m, uint32_t object);
void zkmObjectSetPivot(scriptMachineDef *m, uint32_t object, uint32_t pivot);
bool zkmObjectGetVisible(scriptMachineDef *m, uint32_t object);
void zkmObjectSetVisible(scriptMachineDef *m, uint32_t object, int32_t visible);
uint32_t zkmObjectGetVerticesIterator(scriptMachineDef *m, uint32_t object);
uint32_t zkmObjectGetNormalsIterator(scriptMachineDef *m, uint32_t object);
uint32_t zkmObjectGetEdgesIterator(scriptMachineDef *m, uint32_t object);
uint32_t zkmObjectGetFacesIterator(scriptMachineDef *m, uint32_t object);
uint32_t zkmObjectGetRootBone(scriptMachineDef *m, uint32_t object);
uint32_t zkmObjectGetSequences(scriptMachineDef *m, uint32_t object);
void zkmObjectReinitFaceNormals(scriptMachineDef *m, uint32_t object);

/* The three libraries, faces first. */
int zkscriptSetZkFaceLib(scriptMachineDef *m);
int zkscriptSetZkEdgeLib(scriptMachineDef *m);
int zkscriptSetZkObjectLib(scriptMachineDef *m);

#endif
