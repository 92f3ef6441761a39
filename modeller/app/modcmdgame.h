/* The File menu's commands of the 3DS, MDL and MD2 files: 3DS import and
   export (meshes, and on export the scene's lights and cameras), the
   skeletal MDL import and the MD2 import. Each asks for a file, logs its
   line and calls the exchange library. Commands return 1. */
#ifndef MODCMDGAME_H
#define MODCMDGAME_H

#include "grmenu.h"

int import3dsCallback(grObjDef *object);
int export3dsCallback(grObjDef *object);
int importHlMdl3dCallback(grObjDef *object);
int importMd23dCallback(grObjDef *object);

/* The cores, for a path already chosen. Imports: the number of objects
   made (0 when the file could not be read, and -1 for a 3DS file, which
   then changes nothing); textureSearch lets the 3DS import ask the user
   for a texture it cannot find. The 3DS import, once its file is read,
   logs "import %d objects" with the number. Export: the scene's objects in
   the order of modeler3dSceneLists, and what
   modeler3dsExport returns (EXPORT3DS_..., nonzero when the file was
   written). */
int modeler3dImport3ds(const char *path, int textureSearch);
int modeler3dImportHlMdl(const char *path);
int modeler3dImportMd2(const char *path);
int modeler3dExport3ds(const char *path);

#endif
