/* Meshes, lights and cameras as chunks, and single meshes as object files.
   The "object3d" chunk holds a whole mesh: vertices with their attribute
   bytes, faces with shading, texture and material data, normals, edges
   (faces stored by index), bounding spheres, the texture maps or only their
   names, and the materials its faces use. Sizes are payload bytes; writers
   write the whole chunk and return 1 when every write succeeded. Readers
   are called after the chunk's 12-byte header and check every count,
   index and length against the data really there: bad data is refused
   whole (0), never half-loaded. */
#ifndef ZK3DSAVE_H
#define ZK3DSAVE_H

#include <stdio.h>

#include "3d.h"
#include "chunk.h"
#include "list.h"

/* --- the "object3d" chunk --- */

/* names: nbTextures texture names to store instead of the maps, or null. */
int obj3dChunkSize(const obj3dDef *mesh, char **names);
int write3dObjectChunk(FILE *file, const obj3dDef *mesh, char **names);
/* Fills the mesh (its old arrays are not freed, only forgotten) and returns
   through outNames a null-ended names array (or null) and through
   outMaterials a list of new materials the faces point to (or null); both
   the caller's. Returns 1, or 0 for bad data with the mesh empty and both
   out pointers null. Texture maps read are new maps the caller takes over. */
int read3dObjectChunk(FILE *file, const chunkDef *header, obj3dDef *mesh, char ***outNames, listDef **outMaterials);

/* The distinct materials of the faces by id, in reverse order of first use;
   the list (not the materials) is the caller's. */
listDef *obj3dMaterialChunkList(const obj3dDef *mesh);
int obj3dMaterialChunkSize(listDef *materials);
int writeObj3dMaterialChunk(FILE *file, listDef *materials);
/* A new material per "rawmat3d" child, pushed at the front of *out. */
int readObj3dMaterialChunk(FILE *file, const chunkDef *header, listDef **out);

/* Children of "object3d". Readers fill the mesh; counts and lengths are
   checked, indices are checked once the whole chunk has been read. */
int size3dVerticesChunk(const obj3dDef *mesh);
int write3dVerticesChunk(const obj3dDef *mesh, FILE *file);
int read3dVerticesExtChunk(obj3dDef *mesh, const chunkDef *header, FILE *file);
int read3dVerticesChunk(obj3dDef *mesh, const chunkDef *header, FILE *file);
int size3dNormalsChunk(const obj3dDef *mesh);
int write3dNormalsChunk(const obj3dDef *mesh, FILE *file);
int read3dNormalsChunk(obj3dDef *mesh, const chunkDef *header, FILE *file);
int size3dEdgesChunk(const obj3dDef *mesh);
int write3dEdgesChunk(const obj3dDef *mesh, FILE *file);
int read3dEdgesExtChunk(obj3dDef *mesh, const chunkDef *header, FILE *file);
int read3dEdgesChunk(obj3dDef *mesh, const chunkDef *header, FILE *file);
int size3dBoundingChunk(const obj3dDef *mesh);
int write3dBoundingChunk(const obj3dDef *mesh, FILE *file);
int read3dBoundingChunk(obj3dDef *mesh, const chunkDef *header, FILE *file);
int size3dFacesChunk(const obj3dDef *mesh);
int write3dFacesChunk(const obj3dDef *mesh, FILE *file);
int read3dFacesChunk(obj3dDef *mesh, const chunkDef *header, FILE *file);
int size3dMidmapListChunk(const obj3dDef *mesh);
int write3dMidmapListChunk(const obj3dDef *mesh, FILE *file);
int read3dTextureListChunk(obj3dDef *mesh, const chunkDef *header, FILE *file);
int size3dNameListChunk(const obj3dDef *mesh, char **names);
int write3dNameListChunk(const obj3dDef *mesh, FILE *file, char **names);
int read3dNameListChunk(obj3dDef *mesh, const chunkDef *header, FILE *file, char ***outNames);

/* One face ("face3d  ") and its children. */
int size3dFaceChunk(const obj3dDef *mesh, int index);
int write3dFaceChunk(const obj3dDef *mesh, int index, FILE *file);
int read3dFaceChunk(obj3dDef *mesh, const chunkDef *header, int index, FILE *file);
int size3dPlaneChunk(const point3dDef *normal, float d);
int write3dPlaneChunk(const point3dDef *normal, float d, FILE *file);
int read3dPlaneChunk(obj3dDef *mesh, const chunkDef *header, int index, FILE *file);
int size3dFaceMaterialChunk(const obj3dDef *mesh, int index);
int write3dFaceMaterialChunk(const obj3dDef *mesh, int index, FILE *file);
int read3dFaceMaterialChunk(obj3dDef *mesh, const chunkDef *header, int index, FILE *file);
int size3dFaceNormalIndexChunk(const obj3dDef *mesh, int index);
int write3dFaceNormalIndexChunk(const obj3dDef *mesh, int index, FILE *file);
int read3dFaceNormalIndexChunk(obj3dDef *mesh, const chunkDef *header, int index, FILE *file);
int size3dFaceTexturePosChunk(const obj3dDef *mesh, int index);
int write3dFaceTexturePosChunk(const obj3dDef *mesh, int index, FILE *file);
int read3dFaceTexturePosChunk(obj3dDef *mesh, const chunkDef *header, int index, FILE *file);
int size3dFaceGlossIdChunk(const obj3dDef *mesh, int index);
int write3dFaceGlossIdChunk(const obj3dDef *mesh, int index, FILE *file);
int read3dFaceGlossIdChunk(obj3dDef *mesh, const chunkDef *header, int index, FILE *file);
int size3dFaceBumpIdChunk(const obj3dDef *mesh, int index);
int write3dFaceBumpIdChunk(const obj3dDef *mesh, int index, FILE *file);
int read3dFaceBumpIdChunk(obj3dDef *mesh, const chunkDef *header, int index, FILE *file);
int size3dFaceMatIdChunk(const obj3dDef *mesh, int index);
int write3dFaceMatIdChunk(const obj3dDef *mesh, int index, FILE *file);
/* The material id is kept until the material list is known. */
int read3dFaceMatIdChunk(obj3dDef *mesh, const chunkDef *header, int index, FILE *file);

/* --- object files ("*.3do") --- */

/* 1 when the whole file was written; on failure the old file stays whole. */
int save3dObject(const char *path, const obj3dDef *mesh);
/* 1 when a mesh was read (current or older form). A file of neither form
   leaves the mesh untouched; a damaged file leaves it empty. *materials gets
   the new materials of a current-form file (null for the older form). */
int load3dObject(const char *path, obj3dDef *mesh, listDef **materials);
/* The older form (16-byte version header, fixed-point numbers). */
int load3dObjectV1(const char *path, obj3dDef *mesh);
/* The same from a stream at the start of the file. */
int read3dObjectV1(FILE *file, obj3dDef *mesh);

/* --- lights and cameras --- */

int light3dChunkSize(const light3dDef *light);
int write3dLightChunk(FILE *file, const light3dDef *light);
/* On bad data returns 0 and leaves the light unchanged. */
int read3dLightChunk(FILE *file, const chunkDef *header, light3dDef *light);
int light3dFallOffChunkSize(const light3dDef *light);
int write3dFallOffLightChunk(FILE *file, const light3dDef *light);
int read3dFallOffLightChunk(FILE *file, const chunkDef *header, light3dDef *light);
int light3dSpotChunkSize(const light3dDef *light);
int write3dSpotLightChunk(FILE *file, const light3dDef *light);
int read3dSpotLightChunk(FILE *file, const chunkDef *header, light3dDef *light);
int camera3dChunkSize(const camera3dDef *camera);
int write3dCameraChunk(FILE *file, const camera3dDef *camera);
int read3dCameraChunk(FILE *file, const chunkDef *header, camera3dDef *camera);

#endif
