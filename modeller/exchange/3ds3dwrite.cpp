/* The 3DS writer: export meshes prepared (split along texture seams,
   convex, fanned, cut to the 16-bit counts), the material table, then the
   whole file built in memory with each chunk's length filled in when the
   chunk ends, and written through the safe writer. */
#include <limits.h>
#include <stdint.h>
#include <stdio.h>
#include <string.h>

#include "3ds3d.h"
#include "3dedge.h"
#include "edit3d.h"
#include "meshface.h"
#include "meshxchg.h"
#include "midmap.h"
#include "raster.h"
#include "safefile.h"
#include "texsplit.h"
#include "util.h"
#include "zkmem.h"

/* ---- bytes in memory ---- */

typedef struct {
  // Owned by the export that declares the buffer, which frees it at its end whether or not the
  // write succeeded.
  unsigned char *bytes;
  // size counts the bytes written so far and capacity the bytes allocated, so size is also the
  // offset of the next byte.
  int size, capacity;
  int failed; /* the buffer could not grow */
} buf3dsDef;

// Appends n bytes. Failure sticks: once growth fails, every later call returns at once, so the
// chunk writers need no checks of their own and modeler3dsExport tests failed once, before it
// opens the file.
static void put(buf3dsDef *b, const void *data, int n) {
  if (b->failed || !xchgGrow((void **)&b->bytes, &b->capacity, (long long)b->size + n, 1)) {
    b->failed = 1;
    return;
  }
  memcpy(b->bytes + b->size, data, (size_t)n);
  b->size += n;
}

// Low byte first whatever the machine's own order: 0xB00A goes out as 0A B0. Bits above the
// sixteenth are dropped, so counts must already fit.
static void putWord(buf3dsDef *b, unsigned v) {
  unsigned char p[2] = {(unsigned char)v, (unsigned char)(v >> 8)};
  put(b, p, 2);
}

static void putDWord(buf3dsDef *b, uint32_t v) {
  unsigned char p[4] = {(unsigned char)v, (unsigned char)(v >> 8), (unsigned char)(v >> 16), (unsigned char)(v >> 24)};
  put(b, p, 4);
}

static void putFloat(buf3dsDef *b, float f) {
  uint32_t bits;
  // Copies the bit pattern into an integer, so the float takes the same low-byte-first path as the
  // other numbers.
  memcpy(&bits, &f, sizeof bits);
  putDWord(b, bits);
}

// The ending zero is written too; readString takes a string without one as bad data.
static void putString(buf3dsDef *b, const char *s) { put(b, s, (int)strlen(s) + 1); }

/* Starts a chunk; its length is written by write3dsChunkEnd. */
static int write3dsChunkHeader(buf3dsDef *b, unsigned id) {
  // An offset and not a pointer, because the buffer may move when it grows before the chunk ends.
  int at = b->size;
  putWord(b, id);
  putDWord(b, 0);
  return at;
}

static void write3dsChunkEnd(buf3dsDef *b, int at) {
  // After a failed growth the header at this offset may not exist, so there is nothing to patch.
  if (b->failed) return;
  // Measured from the id, so the 6-byte header and all children count: a colour chunk is 6 + 3 x 4
  // = 18. Children must therefore be ended before their parent.
  uint32_t length = (uint32_t)(b->size - at);
  for (int i = 0; i < 4; i++) b->bytes[at + 2 + i] = (unsigned char)(length >> (8 * i));
}

static void write3dsColorChunk(buf3dsDef *b, int r, int g, int bl) {
  int at = write3dsChunkHeader(b, C3DS_COLOR_F);
  putFloat(b, (float)r / 255.0f);
  putFloat(b, (float)g / 255.0f);
  putFloat(b, (float)bl / 255.0f);
  write3dsChunkEnd(b, at);
}

static void write3dsPercentChunk(buf3dsDef *b, float fraction) {
  int at = write3dsChunkHeader(b, C3DS_PERCENT_F);
  putFloat(b, fraction);
  write3dsChunkEnd(b, at);
}

/* A chunk of three floats. */
static void write3dsPoint(buf3dsDef *b, const vector3d *p) {
  // Only twelve bytes go out here, with no header, so the caller must have opened the chunk they
  // belong to.
  putFloat(b, p->x);
  putFloat(b, p->y);
  putFloat(b, p->z);
}

static void write3dsFloatChunk(buf3dsDef *b, unsigned id, float v) {
  int at = write3dsChunkHeader(b, id);
  putFloat(b, v);
  write3dsChunkEnd(b, at);
}

/* ---- names ---- */

void uniqueNames3ds(char **names, int count) { xchgUniqueNames(names, count, NAME3DS_LENGTH, 2); }

/* ---- export meshes ---- */

/* A mesh made of the faces first..first+count-1 of src with the vertices
   they use (in order of use); no normals. */
static obj3dDef *meshPart(const obj3dDef *src, int first, int count, int *map) {
  // The caller passes map with -1 for each vertex of src. It gives the new index of a vertex
  // already met, and is put back to -1 before returning so that the next part can use it again.
  obj3dDef *part = xchgNewMesh();
  part->faces = newFace3d(count);
  part->nbFaces = count;
  int nbPoints = 0;
  // Room for three new vertices per face, which is enough only because the mesh is already
  // triangles.
  int *used = (int *)gMallocArray((long long)3 * count, sizeof(int));
  for (int i = 0; i < count; i++) {
    const face3dDef *from = &src->faces[first + i];
    face3dDef *face = &part->faces[i];
    *face = *from;
    // The structure copy above took over src's pointers. The corner and texture arrays are
    // replaced by copies and the normals dropped, so the part shares none of them with a mesh that
    // is freed later.
    face->normals = NULL;
    face->points = (int *)gMallocArray(from->nbPoints, sizeof(int));
    face->texturePos = NULL;
    if (from->texture >= 0 && from->texturePos) {
      face->texturePos = (texturePosDef *)gMallocArray(from->nbPoints, sizeof(texturePosDef));
      memcpy(face->texturePos, from->texturePos, (size_t)from->nbPoints * sizeof(texturePosDef));
    }
    for (int k = 0; k < from->nbPoints; k++) {
      int v = from->points[k];
      // First use of this vertex in the part: it takes the next free index, and used remembers
      // which source vertex that was.
      if (map[v] < 0) {
        map[v] = nbPoints;
        used[nbPoints++] = v;
      }
      face->points[k] = map[v];
    }
  }
  part->points = (point3dDef *)gMallocArray(nbPoints, sizeof(point3dDef));
  part->nbPoints = nbPoints;
  for (int i = 0; i < nbPoints; i++) {
    part->points[i] = src->points[used[i]];
    // Resets only the entries this part touched, which is cheaper than clearing the whole map for
    // each part.
    map[used[i]] = -1;
  }
  gFree(used);
  if (src->nbTextures > 0) {
    // The pointer array is new but the midmaps are the same ones. Copying all of it in the same
    // order keeps each face's texture index valid.
    part->textures = (midmapDef **)gMallocArray(src->nbTextures, sizeof(midmapDef *));
    memcpy(part->textures, src->textures, (size_t)src->nbTextures * sizeof(midmapDef *));
    part->nbTextures = src->nbTextures;
  }
  return part;
}

/* Appends the triangle mesh to meshes/names, cut into parts of at most
   C3DS_MAX_COUNT vertices and faces when larger (the mesh is then freed). */
static void addExportMesh(listDef **meshes, listDef **names, obj3dDef *mesh, const char *name) {
  // Small enough: the mesh itself goes into the list, so the caller must not free it. The name is
  // copied.
  if (mesh->nbPoints <= C3DS_MAX_COUNT && mesh->nbFaces <= C3DS_MAX_COUNT) {
    addElemAtEnd(meshes, mesh);
    addElemAtEnd(names, gStrdup(name));
    return;
  }
  int *map = (int *)gMallocArray(mesh->nbPoints, sizeof(int));
  for (int v = 0; v < mesh->nbPoints; v++) map[v] = -1;
  // Holds the number of the last part that used each vertex. Parts count from 1, so the zeros mean
  // unused, and raising stamp forgets the previous part without clearing the array.
  int *seen = (int *)gMallocArray(mesh->nbPoints, sizeof(int));
  memset(seen, 0, (size_t)mesh->nbPoints * sizeof(int));
  int first = 0, stamp = 0;
  while (first < mesh->nbFaces) {
    /* As many faces as fit: the vertices counted with a stamp per part. */
    stamp++;
    int count = 0, points = 0;
    while (first + count < mesh->nbFaces && count < C3DS_MAX_COUNT) {
      const face3dDef *face = &mesh->faces[first + count];
      // Vertices this face would add to the part. One the face names twice is counted twice here,
      // which can only end the part a little early.
      int fresh = 0;
      for (int k = 0; k < face->nbPoints; k++) fresh += seen[face->points[k]] != stamp;
      // With 65,534 vertices taken, a face bringing 2 new ones would make 65,536 and goes to the
      // next part. The first triangle of a part always fits, so count is at least 1 and the outer
      // loop moves on.
      if (points + fresh > C3DS_MAX_COUNT) break;
      for (int k = 0; k < face->nbPoints; k++)
        if (seen[face->points[k]] != stamp) {
          seen[face->points[k]] = stamp;
          points++;
        }
      count++;
    }
    obj3dDef *part = meshPart(mesh, first, count, map);
    // meshPart leaves the sphere unset, and meshCentre reads its centre for both the mesh matrix
    // and the node track.
    initObj3dBoundingSphere(part);
    addElemAtEnd(meshes, part);
    addElemAtEnd(names, gStrdup(name));
    // Parts are runs of consecutive faces. 150,000 faces, if the vertices allow, become 65,535,
    // 65,535 and 18,930.
    first += count;
  }
  gFree(map);
  gFree(seen);
  freeObj3d(mesh);
}

/* ---- material table ---- */

typedef struct {
  // The material and map pointers are borrowed from the meshes; only the name belongs to the
  // table.
  rawMaterialDef *material;
  midmapDef *map;
  char *name;
} exportMaterial3dsDef;

typedef struct {
  int count;
  exportMaterial3dsDef *entries;
} table3dsDef;

// Finds or adds the pair of material and map and returns its index. Pointers are compared, not
// contents, so two equal materials at different addresses get two entries. The hint is the
// previous face's entry, which spares the search along runs of faces with the same look.
static int entryOf(table3dsDef *t, rawMaterialDef *material, midmapDef *map, int hint) {
  if (hint >= 0 && hint < t->count && t->entries[hint].material == material && t->entries[hint].map == map) return hint;
  for (int i = 0; i < t->count; i++)
    if (t->entries[i].material == material && t->entries[i].map == map) return i;
  // The array may move here, so entry pointers must not be kept across calls; indexes stay good.
  t->entries = (exportMaterial3dsDef *)gReallocArray(t->entries, (t->count + 1), sizeof(exportMaterial3dsDef));
  exportMaterial3dsDef *e = &t->entries[t->count];
  memset(e, 0, sizeof *e);
  e->material = material;
  e->map = map;
  const char *base = material->name ? material->name : "";
  if (map) {
    // 24 bytes cover "_tx", the digits of an int and the ending zero.
    size_t size = strlen(base) + 24;
    e->name = (char *)gMalloc((int)size);
    // One material used with two maps needs two names, since face groups refer to materials by
    // name. "wood" with a map as the fourth entry becomes "wood_tx3".
    snprintf(e->name, size, "%s_tx%d", base, t->count);
  } else {
    e->name = gStrdup(base);
  }
  return t->count++;
}

/* The entry of every face of the mesh into entryOfFace. */
static void tableAddMesh(table3dsDef *t, obj3dDef *mesh, int *entryOfFace) {
  // No entry yet: -1 fails the range test in entryOf, so the first face goes to the search.
  int last = -1;
  for (int f = 0; f < mesh->nbFaces; f++) {
    const face3dDef *face = &mesh->faces[f];
    // An index outside the mesh's textures counts as no map, and the face then gets its material's
    // plain entry.
    midmapDef *map = face->texture >= 0 && face->texture < mesh->nbTextures ? mesh->textures[face->texture] : NULL;
    rawMaterialDef *material = face->material ? face->material : &defaultMat;
    last = entryOf(t, material, map, last);
    entryOfFace[f] = last;
  }
}

/* ---- chunks ---- */

static void write3dsMaterialChunk(buf3dsDef *b, const exportMaterial3dsDef *e, int index) {
  int at = write3dsChunkHeader(b, C3DS_MATERIAL);
  int name = write3dsChunkHeader(b, C3DS_MAT_NAME);
  putString(b, e->name);
  write3dsChunkEnd(b, name);
  const unsigned char *colors[3] = {e->material->ambientColor, e->material->diffuseColor, e->material->specularColor};
  const unsigned ids[3] = {C3DS_MAT_AMBIENT, C3DS_MAT_DIFFUSE, C3DS_MAT_SPECULAR};
  for (int i = 0; i < 3; i++) {
    int c = write3dsChunkHeader(b, ids[i]);
    write3dsColorChunk(b, colors[i][0], colors[i][1], colors[i][2]);
    write3dsChunkEnd(b, c);
  }
  int shin = write3dsChunkHeader(b, C3DS_MAT_SHININESS);
  // The reader multiplies by 100 again, so a byte of 50 is written as 0.5 and read back as 50.
  write3dsPercentChunk(b, (float)e->material->shininess / 100.0f);
  write3dsChunkEnd(b, shin);
  /* A fraction, as the readers take it (byte / 255). */
  int transp = write3dsChunkHeader(b, C3DS_MAT_TRANSPARENCY);
  write3dsPercentChunk(b, (float)e->material->transparency / 255.0f);
  write3dsChunkEnd(b, transp);
  if (e->map) {
    char file[32];
    // index is the entry's place in the table, and saveTextures builds the same name from it; the
    // two must change together. Entries without a map leave gaps in the numbering.
    snprintf(file, sizeof file, "tx3ds%03d.bmp", index);
    int tex = write3dsChunkHeader(b, C3DS_MAT_TEXMAP);
    int mapName = write3dsChunkHeader(b, C3DS_MAT_MAPNAME);
    putString(b, file);
    write3dsChunkEnd(b, mapName);
    write3dsChunkEnd(b, tex);
  }
  write3dsChunkEnd(b, at);
}

static void write3dsCameraChunk(buf3dsDef *b, const modelerCameraDef *camera) {
  int at = write3dsChunkHeader(b, C3DS_NAMED_OBJECT);
  // A null name is written as an empty string, since putString measures what it is given.
  putString(b, camera->name ? camera->name : "");
  int cam = write3dsChunkHeader(b, C3DS_CAMERA);
  write3dsPoint(b, &camera->cameraDef.position.local);
  write3dsPoint(b, &camera->target.local);
  putFloat(b, 0.0f);
  // The same half value goes into the camera's key-frame track, so the two must stay in step.
  putFloat(b, camera->fov / 2.0f);
  write3dsChunkEnd(b, cam);
  write3dsChunkEnd(b, at);
}

static void write3dsLightChunk(buf3dsDef *b, const modelerLightDef *light) {
  const light3dDef *l = &light->lightDef;
  int at = write3dsChunkHeader(b, C3DS_NAMED_OBJECT);
  putString(b, light->name ? light->name : "");
  int lit = write3dsChunkHeader(b, C3DS_LIGHT);
  write3dsPoint(b, &l->position.local);
  // Intensity is folded into the colour and truncated: red 200 at intensity 0.5 gives 100, written
  // as about 0.392.
  write3dsColorChunk(b, (int)((float)l->red * l->intensity), (int)((float)l->green * l->intensity),
                     (int)((float)l->blue * l->intensity));
  if (l->fallOffEnd > 0) {
    write3dsFloatChunk(b, C3DS_LIGHT_OUTER, l->fallOffEnd);
    write3dsFloatChunk(b, C3DS_LIGHT_INNER, l->fallOffStart);
    // Stays 1 because the intensity is already in the colour; writing it here too would apply it
    // twice.
    write3dsFloatChunk(b, C3DS_LIGHT_MULTIPLIER, 1.0f);
  }
  if (l->spot) {
    int spot = write3dsChunkHeader(b, C3DS_SPOT);
    write3dsPoint(b, &light->target.local);
    putFloat(b, (float)l->innerAngle);
    putFloat(b, (float)l->outerAngle);
    write3dsChunkEnd(b, spot);
  }
  write3dsChunkEnd(b, lit);
  write3dsChunkEnd(b, at);
}

/* Where the object's node puts it: its first bounding-sphere centre. */
static const vector3d *meshCentre(const obj3dDef *mesh) { return &mesh->sphereCentres[0].local; }

// The last texel maps to 1.0: a side of 256 divides by 255, as the reader multiplies by size - 1.
// A side of 1 gives 1, which avoids dividing by zero.
static int texDivisor(int size) { return size - 1 > 1 ? size - 1 : 1; }

// Expects what prepareMeshes yields: triangles only, counts that fit 16 bits and a bounding
// sphere. entryOfFace holds one table index per face of this mesh.
static void write3dsMeshChunk(buf3dsDef *b, const obj3dDef *mesh, const char *name, const table3dsDef *t,
                              const int *entryOfFace) {
  int at = write3dsChunkHeader(b, C3DS_NAMED_OBJECT);
  putString(b, name);
  int tri = write3dsChunkHeader(b, C3DS_TRIMESH);
  int pts = write3dsChunkHeader(b, C3DS_POINTS);
  putWord(b, (unsigned)mesh->nbPoints);
  for (int v = 0; v < mesh->nbPoints; v++) write3dsPoint(b, &mesh->points[v].local);
  write3dsChunkEnd(b, pts);
  /* The vertices are written where they are in the scene, and the object's
     node track puts the object at its centre: readers apply that track to
     the mesh made local by the inverse of this matrix, so it holds the same
     centre and the object is placed once. */
  int matrix = write3dsChunkHeader(b, C3DS_MESH_MATRIX);
  const vector3d axes[3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
  for (const vector3d &axis : axes) write3dsPoint(b, &axis);
  write3dsPoint(b, meshCentre(mesh));
  write3dsChunkEnd(b, matrix);
  int faces = write3dsChunkHeader(b, C3DS_FACES);
  putWord(b, (unsigned)mesh->nbFaces);
  for (int f = 0; f < mesh->nbFaces; f++) {
    for (int k = 0; k < 3; k++) putWord(b, (unsigned)mesh->faces[f].points[k]);
    // With flags 7 the reader keeps the corners in the order written; with other flags it swaps
    // the last two, which would turn the face over.
    putWord(b, 7);
  }
  for (int e = 0; e < t->count; e++) {
    int n = 0;
    // The count precedes the face numbers in the group, so the faces are counted in one pass and
    // listed in a second.
    for (int f = 0; f < mesh->nbFaces; f++) n += entryOfFace[f] == e;
    // The table serves the whole file, so entries that this mesh does not use get no group.
    if (!n) continue;
    int group = write3dsChunkHeader(b, C3DS_FACE_MATERIAL);
    putString(b, t->entries[e].name);
    putWord(b, (unsigned)n);
    for (int f = 0; f < mesh->nbFaces; f++)
      if (entryOfFace[f] == e) putWord(b, (unsigned)f);
    write3dsChunkEnd(b, group);
  }
  // A child of the face chunk, with one mask per face in face order and no count of its own.
  int smooth = write3dsChunkHeader(b, C3DS_SMOOTH);
  for (int f = 0; f < mesh->nbFaces; f++) {
    const rawMaterialDef *m = mesh->faces[f].material;
    // The cast keeps the group in 0..255, so g - 1 below cannot start from a negative number.
    unsigned g = m ? (unsigned char)m->smoothGroup : 0;
    // Group 1 sets bit 0 and group 32 bit 31; group 33 comes round to bit 0 again. Group 0 sets no
    // bit.
    putDWord(b, g ? 1u << ((g - 1) % 32) : 0);
  }
  write3dsChunkEnd(b, smooth);
  write3dsChunkEnd(b, faces);
  if (mesh->nbTextures > 0) {
    // One pair per vertex, not per corner. This works because the mesh was split along its texture
    // seams first; otherwise the last face to use a vertex would overwrite the others'
    // coordinates.
    float *uv = (float *)gMallocArray((long long)2 * mesh->nbPoints, sizeof(float));
    // Vertices that no textured face uses keep 0, 0, since the chunk must hold a pair for each
    // vertex.
    memset(uv, 0, 2 * (size_t)mesh->nbPoints * sizeof(float));
    for (int f = 0; f < mesh->nbFaces; f++) {
      const face3dDef *face = &mesh->faces[f];
      if (face->texture < 0 || face->texture >= mesh->nbTextures || !face->texturePos) continue;
      const midmapDef *map = mesh->textures[face->texture];
      for (int k = 0; k < 3; k++) {
        int v = face->points[k];
        // Texel 128 on a width of 256 becomes 128 / 255, about 0.502, which the reader's texel
        // turns back into 128.
        uv[2 * v] = (float)face->texturePos[k].u / (float)texDivisor(map->width);
        /* 3DS counts v upwards, texels downwards. */
        uv[2 * v + 1] = 1.0f - (float)face->texturePos[k].v / (float)texDivisor(map->height);
      }
    }
    int mapping = write3dsChunkHeader(b, C3DS_MAPPING);
    putWord(b, (unsigned)mesh->nbPoints);
    for (int i = 0; i < 2 * mesh->nbPoints; i++) putFloat(b, uv[i]);
    write3dsChunkEnd(b, mapping);
    gFree(uv);
  }
  write3dsChunkEnd(b, tri);
  write3dsChunkEnd(b, at);
}

/* A track of one key holding count floats. */
static void writeTrack(buf3dsDef *b, unsigned id, const float *values, int count) {
  int at = write3dsChunkHeader(b, id);
  putWord(b, 0);
  putDWord(b, 0);
  putDWord(b, 0);
  // The number of keys, followed by the key's frame, 0. The fixed part takes 26 bytes with the
  // header, so a position track is 38 long.
  putDWord(b, 1);
  putDWord(b, 0);
  putWord(b, 0);
  for (int i = 0; i < count; i++) putFloat(b, values[i]);
  write3dsChunkEnd(b, at);
}

/* Starts a node with its id and header; returns where it began. */
static int writeNodeStart(buf3dsDef *b, unsigned id, int nodeId, const char *name) {
  // The chunk is left open for the caller to add its tracks and end it with the returned offset.
  int at = write3dsChunkHeader(b, id);
  int idc = write3dsChunkHeader(b, C3DS_NODE_ID);
  putWord(b, (unsigned)nodeId);
  write3dsChunkEnd(b, idc);
  int head = write3dsChunkHeader(b, C3DS_NODE_HEADER);
  putString(b, name);
  putWord(b, 0x4000);
  putWord(b, 0);
  putWord(b, 0xFFFF);
  write3dsChunkEnd(b, head);
  return at;
}

static void write3dsKeyframerChunk(buf3dsDef *b, listDef *meshes, listDef *names, listDef *lights, listDef *cameras) {
  int at = write3dsChunkHeader(b, C3DS_KEYFRAMER);
  int head = write3dsChunkHeader(b, C3DS_KF_HEADER);
  putWord(b, 5);
  putString(b, "MAXSCENE");
  putDWord(b, 100);
  write3dsChunkEnd(b, head);
  int seg = write3dsChunkHeader(b, C3DS_KF_SEGMENT);
  putDWord(b, 0);
  putDWord(b, 100);
  write3dsChunkEnd(b, seg);
  int cur = write3dsChunkHeader(b, C3DS_KF_CURTIME);
  putDWord(b, 0);
  write3dsChunkEnd(b, cur);
  // One run of ids across all nodes, a camera taking two for itself and its target: two meshes, a
  // light and a camera get 0, 1, 2, 3 and 4.
  int id = 0;
  listDef *name = names;
  // The names advance in step with no test for their end, so both lists must be equally long;
  // addExportMesh appends to them in pairs.
  for (listDef *n = meshes; n; n = n->next, name = name->next) {
    const obj3dDef *mesh = (const obj3dDef *)n->element;
    // Nodes refer to objects by name, so this must be the same string that write3dsMeshChunk
    // wrote.
    int node = writeNodeStart(b, C3DS_NODE_OBJECT, id++, (const char *)name->element);
    int pivot = write3dsChunkHeader(b, C3DS_PIVOT);
    vector3d zero = {0, 0, 0};
    write3dsPoint(b, &zero);
    write3dsChunkEnd(b, pivot);
    // The same centre as in the mesh matrix; if the two differed, readers would shift the object.
    const vector3d *c = meshCentre(mesh);
    const float pos[3] = {c->x, c->y, c->z}, rot[4] = {0, 0, 0, 0}, scale[3] = {1, 1, 1};
    writeTrack(b, C3DS_TRACK_POS, pos, 3);
    writeTrack(b, C3DS_TRACK_ROT, rot, 4);
    writeTrack(b, C3DS_TRACK_SCALE, scale, 3);
    write3dsChunkEnd(b, node);
  }
  for (listDef *n = lights; n; n = n->next) {
    const modelerLightDef *light = (const modelerLightDef *)n->element;
    const light3dDef *l = &light->lightDef;
    int node = writeNodeStart(b, C3DS_NODE_LIGHT, id++, light->name ? light->name : "");
    const float color[3] = {(float)l->red * l->intensity / 255.0f, (float)l->green * l->intensity / 255.0f,
                            (float)l->blue * l->intensity / 255.0f};
    const float pos[3] = {l->position.local.x, l->position.local.y, l->position.local.z};
    writeTrack(b, C3DS_TRACK_COLOR, color, 3);
    writeTrack(b, C3DS_TRACK_POS, pos, 3);
    write3dsChunkEnd(b, node);
  }
  for (listDef *n = cameras; n; n = n->next) {
    const modelerCameraDef *camera = (const modelerCameraDef *)n->element;
    const char *cname = camera->name ? camera->name : "";
    int node = writeNodeStart(b, C3DS_NODE_CAMERA, id++, cname);
    const vector3d *p = &camera->cameraDef.position.local;
    const float pos[3] = {p->x, p->y, p->z}, fov = camera->fov / 2.0f, roll = 0.0f;
    writeTrack(b, C3DS_TRACK_POS, pos, 3);
    writeTrack(b, C3DS_TRACK_FOV, &fov, 1);
    writeTrack(b, C3DS_TRACK_ROLL, &roll, 1);
    write3dsChunkEnd(b, node);
    // The target repeats the camera's name; the chunk id tells the two nodes apart.
    node = writeNodeStart(b, C3DS_NODE_TARGET, id++, cname);
    const vector3d *t = &camera->target.local;
    const float target[3] = {t->x, t->y, t->z};
    writeTrack(b, C3DS_TRACK_POS, target, 3);
    write3dsChunkEnd(b, node);
  }
  write3dsChunkEnd(b, at);
}

/* ---- the export ---- */

static void freeExportMesh(void *mesh) { freeObj3d((obj3dDef *)mesh); }

/* The export meshes of the scene's meshes, in order, with their names. */
static void prepareMeshes(listDef *meshes, listDef *names, listDef **outMeshes, listDef **outNames) {
  listDef *name = names;
  for (listDef *n = meshes; n; n = n->next) {
    // A missing name, or a names list shorter than the meshes, gives "object"; uniqueNames3ds
    // later makes repeats distinct.
    const char *meshName = name && name->element ? (const char *)name->element : "object";
    if (name) name = name->next;
    listDef *pieces = textureSplitObj3d((const obj3dDef *)n->element);
    for (listDef *p = pieces; p; p = p->next) {
      obj3dDef *piece = (obj3dDef *)p->element;
      obj3dDef *convex = obj3dToConvexFaces(piece);
      freeObj3d(piece);
      // Must come before addExportMesh, which measures the face limit in triangles, and before the
      // mesh chunk, which writes exactly three corners per face.
      obj3dTriangulate(convex);
      // A piece with nothing left is dropped, because the reader refuses a file with a point or
      // face count of 0.
      if (convex->nbFaces <= 0 || convex->nbPoints <= 0) {
        freeObj3d(convex);
        continue;
      }
      initObj3dBoundingSphere(convex);
      // Ownership passes on here, and a large mesh is freed inside, so convex must not be used
      // after this call.
      addExportMesh(outMeshes, outNames, convex, meshName);
    }
    // Frees only the list cells; each piece was freed in the loop.
    freeList(&pieces);
  }
}

/* Saves the table's texture maps beside the file; 1 when all were saved. */
static int saveTextures(const table3dsDef *t, const char *folder) {
  int ok = 1;
  for (int i = 0; i < t->count; i++) {
    if (!t->entries[i].map) continue;
    size_t size = strlen(folder) + 32;
    char *path = (char *)gMalloc((int)size);
    snprintf(path, size, "%stx3ds%03d.bmp", folder, i);
    rasterDef *raster = midmapToRaster(t->entries[i].map);
    // The save stands before ok in the test, so one failed image does not stop the later ones from
    // being saved.
    ok = raster && saveRaster(raster, path) && ok;
    if (raster) freeRaster(raster);
    gFree(path);
  }
  return ok;
}

int modeler3dsExport(const char *path, listDef *meshes, listDef *names, listDef *lights, listDef *cameras) {
  if (!meshes && !lights && !cameras) return 1;
  listDef *exportMeshes = NULL, *exportNames = NULL;
  prepareMeshes(meshes, names, &exportMeshes, &exportNames);
  int count = nbElem(exportMeshes);
  // At least one element, so that a scene of only lights and cameras does not ask for an empty
  // array.
  char **nameArray = (char **)gMallocArray((count > 0 ? count : 1), sizeof(char *));
  int i = 0;
  for (listDef *n = exportNames; n; n = n->next) nameArray[i++] = (char *)n->element;
  uniqueNames3ds(nameArray, count);
  i = 0;
  // The renaming replaces the strings, so the list must take the new pointers. This comes before
  // any writing, since object chunks and nodes both use these names.
  for (listDef *n = exportNames; n; n = n->next) n->element = nameArray[i++];
  gFree(nameArray);

  table3dsDef table = {0, NULL};
  int **entryOfFace = (int **)gMallocArray((count > 0 ? count : 1), sizeof(int *));
  i = 0;
  for (listDef *n = exportMeshes; n; n = n->next, i++) {
    obj3dDef *mesh = (obj3dDef *)n->element;
    // All meshes go through the table before the first byte is written, because the material
    // chunks come before the meshes that refer to them.
    entryOfFace[i] = (int *)gMallocArray(mesh->nbFaces, sizeof(int));
    tableAddMesh(&table, mesh, entryOfFace[i]);
  }

  buf3dsDef b = {NULL, 0, 0, 0};
  int mainAt = write3dsChunkHeader(&b, C3DS_MAIN);
  int version = write3dsChunkHeader(&b, C3DS_VERSION);
  putDWord(&b, 3);
  write3dsChunkEnd(&b, version);
  int edit = write3dsChunkHeader(&b, C3DS_EDIT);
  // Materials come first because the reader looks a group's material up while reading the faces;
  // one defined later would not be found.
  for (int e = 0; e < table.count; e++) write3dsMaterialChunk(&b, &table.entries[e], e);
  for (listDef *n = cameras; n; n = n->next) write3dsCameraChunk(&b, (const modelerCameraDef *)n->element);
  for (listDef *n = lights; n; n = n->next) write3dsLightChunk(&b, (const modelerLightDef *)n->element);
  i = 0;
  listDef *name = exportNames;
  for (listDef *n = exportMeshes; n; n = n->next, name = name->next, i++)
    write3dsMeshChunk(&b, (const obj3dDef *)n->element, (const char *)name->element, &table, entryOfFace[i]);
  // The edit chunk ends here, so the key-frame chunk becomes its sibling inside the main chunk.
  write3dsChunkEnd(&b, edit);
  write3dsKeyframerChunk(&b, exportMeshes, exportNames, lights, cameras);
  write3dsChunkEnd(&b, mainAt);

  int ok = EXPORT3DS_FAILED;
  safeFileDef sf;
  // The file is opened only when the whole image was built in memory, so running out of memory
  // writes nothing at the path.
  if (!b.failed && safeFileOpen(&sf, path, "wb")) {
    safeFileWrite(&sf, b.bytes, (size_t)b.size);
    // The result of the close alone decides whether the file counts as written.
    ok = safeFileClose(&sf) ? EXPORT3DS_WRITTEN : EXPORT3DS_FAILED;
  }
  // Images are saved only after the model file was written, so a failed export leaves no bitmaps
  // behind.
  if (ok) {
    char *folder = gStrdup(filePath(path));
    if (!saveTextures(&table, folder)) ok = EXPORT3DS_TEXTURES_MISSING;
    gFree(folder);
  }

  if (b.bytes) gFree(b.bytes);
  // Materials and maps are left alone, as the table only borrowed them.
  for (int e = 0; e < table.count; e++) gFree(table.entries[e].name);
  if (table.entries) gFree(table.entries);
  for (int m = 0; m < count; m++) gFree(entryOfFace[m]);
  gFree(entryOfFace);
  freeListAndElems(&exportMeshes, freeExportMesh);
  xchgFreeNames(&exportNames);
  return ok;
}
