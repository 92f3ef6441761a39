/* Morph targets and object projection: the target record (named vertex
   displacements of one object's mesh), its copies and vertex edits,
   applying targets to a mesh, the "morph3d " chunk with its point and
   index lists, and the projection of one mesh's vertices onto another
   mesh's surface.

   Ownership: a target owns its name, preview and arrays; a scene object
   owns its targets. Free routines accept null. Readers return 0 (or -1 for
   the list readers) on bad data and then leave nothing allocated. */
#ifndef MORPH3D_H
#define MORPH3D_H

#include <stdio.h>

#include "3d.h"
#include "chunk.h"
#include "list.h"
#include "raster.h"

typedef struct morph3dTargetDef {
  char *name;
  rasterDef *preview; /* null unless read from a document carrying one */
  float weight;       /* percent; not stored */
  int nbVertices;
  int *vertexIndexes;
  point3dDef *displacements; /* local used */
} morph3dTargetDef;

/* A target with a copy of name and, for each element of vertices (each an
   int * holding a vertex index; the list is not taken), a zero
   displacement in list order; none for a null list. */
morph3dTargetDef *newMorph3dTarget(listDef *vertices, const char *name);
void freeMorph3dTarget(morph3dTargetDef *target);
/* Weight 0 in the copy; null for null. */
morph3dTargetDef *morph3dTargetDup(const morph3dTargetDef *target);
/* Appends the vertex unless already listed; null target accepted. */
void morph3dTargetAddVertex(morph3dTargetDef *target, int vertex, const point3dDef *displacement);
void morph3dTargetRmVertex(morph3dTargetDef *target, int vertex);
int morph3dTargetHasVertex(const morph3dTargetDef *target, int vertex);

/* Local positions back to the world (rest) positions; null accepted. */
void obj3dMorphReset(obj3dDef *mesh);
/* Adds weight x displacement to each listed vertex inside the mesh, then
   recomputes the face normals; nothing for null. */
void obj3dMorph(obj3dDef *mesh, const morph3dTargetDef *target, float weight);
/* Moves every vertex of mesh along the ray from target's centre onto the
   nearest face of target it meets; 1 when every vertex moved. */
int project3dObject(obj3dDef *mesh, const obj3dDef *target);

/* "morph3d "; sizes are payloads, -1 when too large. */
int morph3dTargetChunkSize(const morph3dTargetDef *target);
int writeMorph3dTargetChunk(FILE *file, const morph3dTargetDef *target);
/* Reads into a zeroed target; nbVertices shrinks to the lists read. */
int readMorph3dTargetChunk(FILE *file, const chunkDef *header, morph3dTargetDef *target);
/* The list readers: the number of entries, -1 on bad data. */
int read3dPointsChunk(FILE *file, const chunkDef *header, point3dDef **out);
int read3dIndexesChunk(FILE *file, const chunkDef *header, int **out);

#endif
