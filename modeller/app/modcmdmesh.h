/* The File menu's import and export commands of the mesh exchange files:
   raw triangle lists, VRML, LightWave objects, DXF and Wavefront OBJ, and
   of one object: our own object files ("*.3do") and faces as text.
   Each command asks for a file, logs its line and calls the exchange
   library; an import turns every mesh read into a new edited-mesh object
   whose materials join the scene's, an export writes every scene object
   and warns when the file could not be written. Commands return 1. */
#ifndef MODCMDMESH_H
#define MODCMDMESH_H

#include "grmenu.h"
#include "list.h"

int importRaw3dCallback(grObjDef *object);
int importVrml3dCallback(grObjDef *object);
int importLwo3dCallback(grObjDef *object);
int importDxf3dCallback(grObjDef *object);
int importObj3dCallback(grObjDef *object);
int export3dVrmlCallback(grObjDef *object);
int export3dDxfCallback(grObjDef *object);
int export3dObjCallback(grObjDef *object);
/* "Import from 3do": the file's mesh becomes one object. */
int import3doCallback(grObjDef *object);
/* "Export to 3do" and "Export to text": the first selected object's mesh.
   Without a selected object the first says so in the state bar, the
   second does nothing. */
int export3doCallback(grObjDef *object);
int export3dTextCallback(grObjDef *object);

/* The cores of the commands, for a path already chosen. */
/* Imports the meshes (list taken over, freed) with their parallel names
   (the caller's; a missing or empty name gives "<path>%02d" of the mesh's
   place); meshes without faces are dropped. Returns the objects made. */
int modeler3dImportMeshes(listDef **meshes, listDef *names, const char *path);
/* Reads a file of the format named by its suffix ("3do", "raw", "wrl",
   "lwo", "dxf", "obj") into new objects; returns their number. A one-mesh
   file that cannot be read gives 0, a VRML file that cannot be read is a
   file of no objects, a DXF file that cannot be read gives -1. The files of
   several meshes (VRML, DXF) log "import %d objects" with the number once
   read; nothing is logged or changed when the DXF file could not be read. */
int modeler3dImportFile(const char *format, const char *path);
/* What follows every import that read its file: back to selecting objects,
   the views updated. */
void modeler3dAfterImport(void);
/* The scene's meshes and their names (the objects' own, not copied) as two
   parallel lists, each pushed at the front: the reverse of the scene's
   order, so that a file written from them and read back, each object read
   added at the scene's front, gives the scene's order again. Every
   whole-scene export writes them; the caller frees the nodes (freeList). */
void modeler3dSceneLists(listDef **meshes, listDef **names);
/* Writes every scene object in that format ("wrl", "dxf", "obj"), in the
   order of modeler3dSceneLists; 1 when the file was written. */
int modeler3dExportFile(const char *format, const char *path);
/* Writes the first selected object as an object file ("3do") or as text
   ("3dt": a line per face, in order); 1 when the file was written, 0 when
   not, -1 without a selected object (nothing written). */
int modeler3dExportSelected(const char *format, const char *path);

#endif
