/* The polygon mesh of the modeller: vertices and vertex normals
   (point3dDef), faces, edges and the mesh itself, with the operations that
   build their derived data: face normals and plane distances (Newell), the
   bounding sphere (Ritter), the edge list, the bounding box, the barycentre
   and a text dump of one face. The renderer writes the per-render fields of
   the same records. A mesh owns its arrays and every face's index arrays;
   it never owns its textures, its faces' materials or its light. */
#ifndef ZK3D_H
#define ZK3D_H

#include <stdint.h>
#include <stdio.h>

#include "3dlight.h"
#include "3dmat.h"
#include "3dmath.h"
#include "list.h"
#include "midmap.h"
#include "zkhash.h"

struct face3dDef;
struct obj3dDef;

/* A face rasteriser: draws one face of its object into the renderer's
   current target. */
typedef void (*draw3dFaceFunc)(struct face3dDef *face, struct obj3dDef *object);

/* Progress of long operations: (current, total). */
typedef void (*progress3dFunc)(int current, int total);

/* Texture position of one corner, in texels. */
typedef struct {
  int u, v;
} texturePosDef;

typedef struct face3dDef {
  int nbPoints;              /* corners */
  int *points;               /* vertex indices, in order around the face */
  int *normals;              /* normal index per corner; none for a flat face */
  int texture;               /* index into the object's textures; -1 none */
  int glossTexture;          /* gloss map index (with a texture only); -1 none */
  int bumpTexture;           /* bump map index (with a texture only); -1 none */
  texturePosDef *texturePos; /* one per corner when texture >= 0 */
  uint32_t faceWord;         /* carried, not interpreted */
  point3dDef normal;         /* unit face normal */
  float D;                   /* plane distance: normal . p = D on the face */
  int visible;               /* turned towards the viewer at the last view transform */
  int hidden;                /* never drawn by the render loop */
  light3dDef *light;         /* light of the last projection */
  float fog;                 /* fog factor of the last projection */
  int ambient;               /* 0..255 (180) */
  int diffuse;               /* 0..255 (70) */
  int thirdLevel;            /* stored with the other two; not read by rasterisers */
  int level;                 /* light level of the last flat draw */
  int red, green, blue;      /* colour for the 32-bit target (255 each) */
  unsigned char color;       /* colour-cube index for the 8-bit target (215) */
  rawMaterialDef *material;  /* defaultMat */
  draw3dFaceFunc drawFunc;   /* draw3dFaceFlat */
} face3dDef;

typedef struct segmentDef {
  int p1;           /* the smaller vertex index */
  face3dDef *face1; /* first face with this edge */
  int p2;           /* the larger vertex index */
  face3dDef *face2; /* last face with this edge; face1 on a border */
  unsigned char drawFlag;
  unsigned char color;
  unsigned char weight; /* subdivision weight 0..255 */
  unsigned char spare;
} segmentDef;

typedef struct obj3dDef {
  int nbPoints;
  point3dDef *points; /* none when nbPoints is 0 */
  int nbNormals;
  point3dDef *normals; /* unit vectors in local */
  int nbFaces;
  face3dDef *faces;
  int nbSegments;
  segmentDef *segments;
  int nbTextures;
  midmapDef **textures; /* shared with the scene, not owned */
  /* Per render: */
  light3dDef *light;   /* light of the last projection */
  float lightDist2;    /* squared distance centre-light (fall-off lights) */
  float fog;           /* 1 none, 0 fully fogged */
  point3dDef lightDir; /* unit vector centre-to-light in view space */
  /* Bounding spheres: */
  int nbSpheres; /* 0 to 3 valid */
  point3dDef sphereCentres[3];
  float sphereRadii[3];
} obj3dDef;

/* count faces with their defaults; none for 0. */
face3dDef *newDebugFace3d(int count, const char *file, int line);
#define newFace3d(count) newDebugFace3d((count), __FILE__, __LINE__)
/* Frees the face's index arrays (the record stays); texture becomes -1. */
face3dDef *freeFace3d(face3dDef *face);
void freeObj3d(obj3dDef *object); /* null accepted */
/* Frees the edge array: no edges, nbSegments 0. */
void freeObj3dEdges(obj3dDef *object);
obj3dDef *dupDebugObj3d(const obj3dDef *object, const char *file, int line);
#define dupObj3d(object) dupDebugObj3d((object), __FILE__, __LINE__)

void initFace3dNormal(obj3dDef *object, face3dDef *face);
void initFace3dD(obj3dDef *object);
void initObj3dNormal(obj3dDef *object);
/* initObj3dNormal followed by initFace3dD, with the same results, in one
   pass over the faces (a large mesh's faces are read from memory once). */
void initObj3dPlanes(obj3dDef *object);
/* What initObj3dPlanes gives one face, for a reader that finishes each
   face in a pass of its own over them. */
void initFace3dPlane(const obj3dDef *object, face3dDef *face);
obj3dDef *initObj3dBoundingSphere(obj3dDef *object);
/* Face normals and bounding sphere; an existing edge array is freed. */
obj3dDef *initObj3d(obj3dDef *object);

/* Builds the object's edge array (freeing an old one); returns nbSegments,
   or -1 with no edges when the mesh has more corners or edges than one
   block can hold. */
int initSegObj3d(obj3dDef *object, progress3dFunc progress);

/* The edge hash's work room kept from one mesh to the next: a caller making
   the edges of many meshes in a row takes it (and has the system clear its
   pages) once, at the size of the largest, instead of once per mesh.
   Ownership: the caller's, zeroed before first use and given back with
   freeSegWork; it holds nothing of a mesh between calls. Threading: one
   thread at a time per room. */
typedef struct {
  int *heads;
  int nbHeads;
  void *slots;
  int nbSlots;
} segWorkDef;

/* initSegObj3d in the room work, grown when the mesh needs more. */
int initSegObj3dIn(obj3dDef *object, progress3dFunc progress, segWorkDef *work);
void freeSegWork(segWorkDef *work);
/* The edges of a loose face array: a list of new records (free3dSeg each). */
listDef *makeSegFaces3d(face3dDef *faces, int count, progress3dFunc progress);
void free3dSeg(void *segment);
int segGetHashkey(const void *segment);
/* Inserts one edge: the existing record (face2 updated) or the table. */
void *hashInsertSeg(hashTableDef *table, const segmentDef *segment);

void obj3dExtent(const obj3dDef *object, vector3d *min, vector3d *max);
void obj3dBarycentre(const obj3dDef *object, vector3d *out);
void writeAsciiFace3d(FILE *file, int index, const obj3dDef *object);

#endif
