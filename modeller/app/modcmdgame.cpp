/* Import and export of the 3DS, MDL and MD2 files from the File menu. */
#include "modcmdgame.h"

#include <stdio.h>
#include <string.h>

#include "3ds3d.h"
#include "edit3d.h"
#include "gr_files.h"
#include "md23d.h"
#include "mdl3d.h"
#include "meshxchg.h"
#include "modcmdmesh.h"
#include "modcmdwin.h"
#include "modlog.h"
#include "util.h"
#include "zkmem.h"

/* A 3DS texture that is not beside the model: the user is told and may
   choose an image of the same suffix. */
static char *searchTexture(const char *name) {
  size_t size = strlen(name) + 64;
  char *text = (char *)gMalloc((int)size);
  snprintf(text, size, "Can't found the texture file : %s\n Search for the file.", name);
  cmdWarning("3ds load", text);
  gFree(text);
  const char *dot = strrchr(name, '.');
  size = strlen(dot ? dot : "") + 2;
  char *filter = (char *)gMalloc((int)size);
  snprintf(filter, size, "*%s", dot ? dot : "");
  const char *chosen = selectFileFiltered(filter, 0);
  gFree(filter);
  return chosen && chosen[0] ? gStrdup(chosen) : NULL;
}

int modeler3dImport3ds(const char *path, int textureSearch) {
  listDef *meshes = NULL, *names = NULL;
  if (load3dsFile(path, textureSearch, searchTexture, &meshes, &names) != LOAD3DS_OK) return -1;
  int made = modeler3dImportMeshes(&meshes, names, path);
  xchgFreeNames(&names);
  addIntModelerLogFile("import %d objects", made);
  return made;
}

int modeler3dImportHlMdl(const char *path) {
  int before = nbElem(edit3d.objects);
  if (!modelerImportHlMdl(&edit3d, path)) return 0;
  return nbElem(edit3d.objects) - before;
}

int modeler3dImportMd2(const char *path) {
  obj3dDef *mesh = loadMd23dObject(path);
  if (!mesh) return 0;
  listDef *meshes = NULL, *names = NULL;
  addElem(&meshes, mesh);
  addElem(&names, (void *)path);
  int made = modeler3dImportMeshes(&meshes, names, path);
  freeList(&names);
  return made;
}

int modeler3dExport3ds(const char *path) {
  listDef *meshes = NULL, *names = NULL;
  modeler3dSceneLists(&meshes, &names);
  int ok = modeler3dsExport(path, meshes, names, edit3d.lights, edit3d.cameras);
  freeList(&meshes);
  freeList(&names);
  return ok;
}

/* Asks for a file; null when none was chosen, else a new copy of its path
   after logging logLine with it. */
static char *chooseFile(const char *filter, int save, const char *logLine) {
  const char *chosen = selectFileFiltered(filter, save);
  if (!chosen || !chosen[0]) return NULL;
  char *path = gStrdup(chosen);
  add2ModelerLogFile(logLine, path);
  return path;
}

int import3dsCallback(grObjDef *) {
  char *path = chooseFile("*.3ds", 0, "import 3ds from file : %s");
  if (!path) return 1;
  if (modeler3dImport3ds(path, 1) >= 0) modeler3dAfterImport();
  gFree(path);
  return 1;
}

int importHlMdl3dCallback(grObjDef *) {
  char *path = chooseFile("*.mdl", 0, "import hl mdl from file : %s");
  if (!path) return 1;
  int made = modeler3dImportHlMdl(path);
  gFree(path);
  /* a file that gave no object leaves the tool in use as it was */
  if (made) modeler3dAfterImport();
  return 1;
}

int importMd23dCallback(grObjDef *) {
  char *path = chooseFile("*.md2", 0, "import md2 from file : %s");
  if (!path) return 1;
  modeler3dImportMd2(path);
  modeler3dAfterImport();
  gFree(path);
  return 1;
}

int export3dsCallback(grObjDef *) {
  char *path = chooseFile("*.3ds", 1, "export 3DS to file : %s");
  if (!path) return 1;
  char *text = xchgExportWarning(modeler3dExport3ds(path), path);
  if (text) {
    cmdWarning("Trelliant", text);
    gFree(text);
  }
  gFree(path);
  return 1;
}
