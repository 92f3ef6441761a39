/* Binary 3D Studio files (".3ds"): the chunk ids both directions use, the
   reader that turns a file's triangle meshes and materials into meshes, and
   the writer of meshes, lights and cameras with their key-frame nodes. */
#ifndef ZK3DS3D_H
#define ZK3DS3D_H

#include <stddef.h>

#include "3d.h"
#include "list.h"
#include "meshxchg.h"

/* Chunk ids. A chunk is a 16-bit id and a 32-bit length counting its 6-byte
   header, its own fields and its children; all numbers little-endian. */
enum {
  C3DS_COLOR_F = 0x0010,  /* three floats 0..1 */
  C3DS_COLOR_24 = 0x0011, /* three bytes */
  C3DS_PERCENT_I = 0x0030,
  C3DS_PERCENT_F = 0x0031,
  C3DS_MAIN = 0x4D4D,
  C3DS_VERSION = 0x0002,
  C3DS_EDIT = 0x3D3D,
  C3DS_KEYFRAMER = 0xB000,
  C3DS_MATERIAL = 0xAFFF,
  C3DS_MAT_NAME = 0xA000,
  C3DS_MAT_AMBIENT = 0xA010,
  C3DS_MAT_DIFFUSE = 0xA020,
  C3DS_MAT_SPECULAR = 0xA030,
  C3DS_MAT_SHININESS = 0xA040,
  C3DS_MAT_TRANSPARENCY = 0xA050,
  C3DS_MAT_TEXMAP = 0xA200,
  C3DS_MAT_TEXMAP_ALT = 0xA34C,
  C3DS_MAT_MAPNAME = 0xA300,
  C3DS_NAMED_OBJECT = 0x4000,
  C3DS_TRIMESH = 0x4100,
  C3DS_POINTS = 0x4110,
  C3DS_FACES = 0x4120,
  C3DS_FACE_MATERIAL = 0x4130,
  C3DS_SMOOTH = 0x4150,
  C3DS_MAPPING = 0x4140,
  C3DS_MESH_MATRIX = 0x4160,
  C3DS_LIGHT = 0x4600,
  C3DS_SPOT = 0x4610,
  C3DS_LIGHT_INNER = 0x4659,
  C3DS_LIGHT_OUTER = 0x465A,
  C3DS_LIGHT_MULTIPLIER = 0x465B,
  C3DS_CAMERA = 0x4700,
  C3DS_KF_HEADER = 0xB00A,
  C3DS_KF_SEGMENT = 0xB008,
  C3DS_KF_CURTIME = 0xB009,
  C3DS_NODE_OBJECT = 0xB002,
  C3DS_NODE_CAMERA = 0xB003,
  C3DS_NODE_TARGET = 0xB004,
  C3DS_NODE_LIGHT = 0xB005,
  C3DS_NODE_ID = 0xB030,
  C3DS_NODE_HEADER = 0xB010,
  C3DS_PIVOT = 0xB013,
  C3DS_TRACK_POS = 0xB020,
  C3DS_TRACK_ROT = 0xB021,
  C3DS_TRACK_SCALE = 0xB022,
  C3DS_TRACK_FOV = 0xB023,
  C3DS_TRACK_ROLL = 0xB024,
  C3DS_TRACK_COLOR = 0xB025
};

/* The most vertices or faces one mesh chunk holds (16-bit counts). */
#define C3DS_MAX_COUNT 65535

/* load3dsFile results. */
enum {
  LOAD3DS_OK = 0,
  LOAD3DS_NO_FILE = 1,  /* cannot be opened */
  LOAD3DS_NOT_3DS = 2,  /* the first chunk is not the main chunk */
  LOAD3DS_BAD_DATA = 3, /* a value, chunk or index past its chunk or the file */
  LOAD3DS_EMPTY = 4     /* a point, face or mapping array of count 0, or no memory */
};

/* Asked, with the file's texture name, for an image to use when the texture
   cannot be found beside the model: returns a new path (gStrdup) or null. */
typedef char *(*texture3dsSearchFunc)(const char *name);

/* Reads the file's triangle meshes. On LOAD3DS_OK *objects and *names
   (expected empty) receive the new meshes and a new copy of each one's
   name, both newest first (the last object of the file first); every mesh
   owns its texture maps, and its faces point at new raw materials that
   meshes of one file may share (free them with xchgFreeMeshes). Every other
   result leaves both lists empty and nothing allocated. Texture names are
   opened relative to the file's folder (an absolute name by its last
   component there); when that fails and textureSearch is set, search is
   asked (when not null). The meshes are centred as a group: the mean of
   their barycentres moves to the origin. Lights and cameras are skipped. */
int load3dsFile(const char *path, int textureSearch, texture3dsSearchFunc search, listDef **objects, listDef **names);
/* The same over bytes in memory; folder (ending in "/", or "") is where
   texture names are looked for. */
int read3dsData(const unsigned char *data, size_t size, const char *folder, int textureSearch,
                texture3dsSearchFunc search, listDef **objects, listDef **names);

/* Writes meshes (a list of obj3dDef) with their names (a parallel list of
   strings), lights (modelerLightDef) and cameras (modelerCameraDef) as one
   3DS file through the safe writer; the texture maps the faces use are saved
   beside it as "tx3ds%03d.bmp" and named so in the file. Each mesh is split
   along its texture seams, made convex, fanned into triangles and, past
   65,535 vertices or faces, cut into several objects; names become unique
   within their first 10 characters. Returns EXPORT3DS_WRITTEN when
   everything was written, or when all three lists are empty (then no file
   is made); EXPORT3DS_TEXTURES_MISSING when the file was written but some
   texture image could not be saved beside it (the file still names it);
   EXPORT3DS_FAILED when the file could not be written. Nothing passed in is
   changed. */
enum {
  EXPORT3DS_FAILED = XCHG_EXPORT_FAILED,
  EXPORT3DS_WRITTEN = XCHG_EXPORT_WRITTEN,
  EXPORT3DS_TEXTURES_MISSING = XCHG_EXPORT_TEXTURES_MISSING
};
int modeler3dsExport(const char *path, listDef *meshes, listDef *names, listDef *lights, listDef *cameras);

/* The longest name of an object in a 3DS file, without its zero. */
#define NAME3DS_LENGTH 10

/* Makes the names (gStrdup strings, replaced in place) unique and at most
   10 characters long: names equal over their first 10 characters become
   their first 8 characters and "01", "02", "03" ... in order (three digits
   and 7 characters past 99); a number that would give a name already there
   ("box" twice beside "box01") is passed over; other names longer than 10
   are cut to 10. */
void uniqueNames3ds(char **names, int count);

#endif
