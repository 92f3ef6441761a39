/* Scene objects and their construction history: the history record
   (csg3dDef) with its sources and parameters, the merge record of merged
   objects, the scene object (editObj3dDef: a history record, a mesh and
   the object's bookkeeping), the table of construction kinds, the life
   cycle of these records, the change of kind that pushes the current
   construction into the history, the merging of a mesh's materials into
   the scene's, and the guide objects the duplicate tools draw.

   Ownership: a history record owns its name, its sources, its control
   points, its merge record and its nested history; a scene object owns its
   mesh arrays (not the texture maps, which belong to the scene's texture
   elements, nor the materials), its history, its projectors and its
   derived mesh. Every free routine accepts null. Allocation failures end
   the process inside the tracked allocator and are not reported here.

   The records of the skeleton, sequences, morph targets, blobs, L-systems,
   equation surfaces and animation trees are owned here too and freed with
   their holder, but built, read and written by their own modules (bone3d,
   keyframe, morph3d, blob3d, lsystem, equation3d, anim3d). */
#ifndef CSG3D_H
#define CSG3D_H

#include <stdint.h>

#include "2dshape.h"
#include "3d.h"
#include "3dcurve.h"
#include "highfild.h"
#include "list.h"

struct edit3dDef;
struct textureProjectionDef;
struct blobDef;
struct lsystemDef;
struct equation3dDef;
struct bone3dDef;
struct sequences3dDef;
struct morph3dTargetDef;
struct animObjDef;

/* Construction kinds (the id of a history record). */
enum {
  CSG_BOX = 1,
  CSG_CYLINDER = 2,
  CSG_SPHERE = 3,
  CSG_LATHE = 4,
  CSG_EXTRUDE = 5,
  CSG_PYRAMID = 6,
  CSG_PLANE_POLYGON = 7,
  CSG_BLOB = 8,
  CSG_GRID = 9,
  CSG_HEIGHT_FIELD = 10,
  CSG_LSYSTEM = 12,
  CSG_CLOSED_LATHE = 13,
  CSG_SKIN = 16,
  CSG_CONE = 17,
  CSG_TORUS = 18,
  CSG_SDS = 19,
  CSG_THICK_CUBE = 21,
  CSG_THICK_CYLINDER = 22,
  CSG_THICK_SPHERE = 23,
  CSG_THICK_CONE = 24,
  CSG_THICK_TORUS = 25,
  CSG_MERGE = 35,
  CSG_SYMMETRICAL = 64,
  CSG_SYMMETRICAL_SDS = 65,
  CSG_MESH = 128
};

/* One kind of the table: its number and the label the history tree shows. */
typedef struct {
  int id;
  const char *label;
} csg3dIdDef;

/* The kinds in the table's own order, ended by {0, null}. */
extern const csg3dIdDef objectCsgId[];
/* The label of a kind, "UnknowId" for a kind not in the table. */
const char *csg3dIdLabel(int id);

/* The share of one source object in a merged mesh's arrays. */
typedef struct {
  int nbPoints, nbNormals, nbFaces, nbTextures, nbSegments;
} csg3dMergeObjDef;

typedef struct {
  int nbSources;
  csg3dMergeObjDef *sources; /* nbSources records in merge order; owned */
} csg3dMergeDef;

typedef struct csg3dDef {
  int id;                      /* construction kind */
  shape2dDef *shape2d;         /* source 2D shape */
  curve3dDef *curve3d;         /* source 3D path */
  struct blobDef *blob;        /* source blob */
  obj3dDef *obj3d;             /* source mesh kept with the record (from documents) */
  heightfieldDef *heightfield; /* source height field */
  int nbCtrlPoints;
  point3dDef *ctrlPoints;
  struct lsystemDef *lsystem;     /* source L-system */
  struct equation3dDef *equation; /* source equation surface */
  csg3dMergeDef *merge;           /* merged objects only */
  int intParams[16];
  float floatParams[32];
  char *name;
  matrix3d matrix;  /* every transform since the mesh was last built */
  int changeAction; /* action recorded by csg3dChangeId; not saved */
  int nbHistory;
  struct csg3dDef **history; /* the constructions this one was made from */
  char **textureNames;       /* scratch of the document: names of obj3d's textures */
} csg3dDef;

typedef struct editObj3dDef {
  csg3dDef csg3d;                   /* first: an object is also its record */
  struct bone3dDef *bones;          /* skeleton root */
  struct sequences3dDef *sequences; /* animation sequences */
  obj3dDef mesh;                    /* the object's mesh; its arrays owned */
  point3dDef center;                /* middle of the box, carried by transforms */
  point3dDef max;                   /* maximum corner, carried by transforms */
  point3dDef pivot;
  int visible;
  int nbMorphTargets;
  struct morph3dTargetDef **morphTargets;
  int nbTextureProjections;
  struct textureProjectionDef **textureProjections; /* owned */
  struct animObjDef *animObj;
  obj3dDef *derivedMesh; /* shown instead of mesh for kinds 19, 64, 65; owned */
  uint32_t fileId;       /* scratch of the document: the object's identifier */
} editObj3dDef;

/* A guide drawn by the duplicate tools. */
typedef struct {
  obj3dDef *mesh; /* owned */
  matrix3d matrix;
  matrix3d matrix2;
  point3dDef position1, position2;
  int nbHandles;
  point3dDef *handles; /* owned */
} drawObj3dDef;

/* Deepest history a record may hold; documents nesting deeper are refused
   (the copy, free and tree walks recurse once per level). */
#define CSG3D_MAX_DEPTH 1000

/* --- history records --- */

/* Clears the sources, changeAction and the history and sets the kind, a
   copy of name and the unit matrix; the parameters are left as they are. */
void csg3dInit(csg3dDef *record, int kind, const char *name);
/* Frees the record's contents (not the record). */
void freeCsg3d(csg3dDef *record);
/* A deep copy without control points; null for null. */
csg3dDef *csg3dDup(const csg3dDef *record);
/* Appends a record to the history (the record is taken over). */
void csg3dAddHistory(csg3dDef *record, csg3dDef *entry);
/* Kinds 32 to 35 become 128; the nested history is freed. */
void csg3dCleanHistory(editObj3dDef *object);
/* Pushes the current construction into the history under a new head of
   kind newKind; nothing when the kind is already newKind, or for 128 on
   the kinds 19, 64 and 65 that keep their kind through mesh edits. */
void csg3dChangeId(int newKind, int action, editObj3dDef *object);

/* --- scene objects --- */

/* Frees the mesh, the history, the projectors, the derived mesh and the
   object. */
void freeEditObj3d(editObj3dDef *object);
/* A deep copy: visible, the mesh copied (maps and materials shared), the
   history, bookkeeping points and projectors copied. */
editObj3dDef *dupEditObj3d(const editObj3dDef *object);
/* As dupEditObj3d with an empty mesh, for callers that copy the mesh their
   own way. */
editObj3dDef *dupEditObj3dWithoutMesh(const editObj3dDef *object);
/* Frees the arrays a mesh record holds (faces' arrays included, maps not)
   and leaves the record zeroed, for meshes embedded in other records. */
void freeObj3dContents(obj3dDef *mesh);
/* Moves a mesh record's arrays into an embedded record (whose old arrays
   are freed) and frees the given record. */
void obj3dMoveInto(obj3dDef *dst, obj3dDef *src);

/* The object's mesh lost or renumbered vertices: map[v] (oldCount
   entries) is the new index of former vertex v, -1 for one that left the
   mesh. The records that name its vertices by index follow: the three
   plane vertices of a mirrored object (kinds 64 and 65; one whose vertex
   left becomes -1, for the caller to replace), and the vertex lists of its
   morph targets and bones (an entry whose vertex left is dropped with its
   displacement or weight). Indexes outside 0..oldCount-1 stay as they
   are. */
void editObj3dVerticesRenumbered(editObj3dDef *object, const int *map, int oldCount);
/* count faces were put in the mesh after face at, the faces after it
   moving up by count: the projectors' face lists follow. When the new
   faces are parts of face at (it was divided), a list that maps it maps
   them too; otherwise (new faces beside it) they are mapped by none. */
void editObj3dFacesInserted(editObj3dDef *object, int at, int count, int parts);
/* The mesh's faces were renumbered: map[f] (oldCount entries) is the new
   index of former face f, -1 for one that left the mesh. The projectors'
   face lists follow, a face that left dropped and a face named twice (two
   faces merged into one) kept once. A list whose every face left keeps
   one entry -1, which names no face: with no entry it would map them
   all. */
void editObj3dFacesRenumbered(editObj3dDef *object, const int *map, int oldCount);

/* A copy whose faces point at private copies of their materials (one per
   distinct material; the built-in ones stay shared), for the copy buffer,
   which outlives the scene's materials. */
editObj3dDef *dupEditObj3dPrivateMaterials(const editObj3dDef *object);
/* Frees such a copy with its private materials. */
void freeEditObj3dPrivateMaterials(editObj3dDef *object);
/* Hands an object with private materials to the scene: each equal to a
   scene material is replaced by it (updateMaterialList), the others join
   the scene's list. */
void editObj3dShareMaterials(struct edit3dDef *scene, editObj3dDef *object);

/* Wraps a fresh mesh (consumed) into a new object of that kind and name:
   edges built when missing, its textures registered as scene texture
   elements, rasterisers for the scene's drawing depth, box, centre and
   pivot, unit matrix; the object goes to the front of the scene's objects
   and becomes the only selection. */
editObj3dDef *modelerNewObj3d(struct edit3dDef *scene, int kind, const char *name, obj3dDef *mesh);

/* A new text: name followed by number in decimal ("%s%d"), as the
   texture elements of an object are named. */
char *numberedName(const char *name, int number);

/* Merges the materials read with a mesh into the scene's: a material equal
   in name and settings to a scene material is replaced on the mesh's faces
   by it and freed (its list entry set to null); the others get new ids and
   join the scene's list. The caller frees the list's nodes. */
void updateMaterialList(struct edit3dDef *scene, obj3dDef *mesh, listDef *materials);

/* --- guides --- */

/* A guide with a copy of the mesh, the unit matrices and a copy of the n
   handle points. */
drawObj3dDef *drawObj3dFromObj3d(const obj3dDef *mesh, int n, const point3dDef *handles);
void freeDrawObj3d(drawObj3dDef *guide);

#endif
