/* Import and export of the mesh exchange files from the File menu. */
#include "modcmdmesh.h"

#include <stdio.h>
#include <string.h>

#include "3d.h"
#include "3dmat.h"
#include "3dsave.h"
#include "action3d.h"
#include "csg3d.h"
#include "dxf3d.h"
#include "edit3d.h"
#include "gr_files.h"
#include "lwo3d.h"
#include "meshxchg.h"
#include "modcmdwin.h"
#include "modlog.h"
#include "obj3dfile.h"
#include "raw3d.h"
#include "safefile.h"
#include "vrml3d.h"
#include "zkmem.h"
#include "util.h"

/* Gives the mesh copies of its own of its materials, so that merging them
   into the scene's never frees a material another mesh read with it still
   uses; the originals go to *originals (each once). */
static void privateMaterials(obj3dDef *mesh, listDef **originals) {
  listDef *seen = NULL;
  for (int f = 0; f < mesh->nbFaces; f++) {
    rawMaterialDef *m = mesh->faces[f].material;
    if (!m || m == &defaultMat || m == &defaultSmoothMat || elemInList(&seen, m)) continue;
    addElem(&seen, m);
    rawMaterialDef *own = rawMaterialDup(m);
    addElem(&seen, own);
    for (int g = f; g < mesh->nbFaces; g++)
      if (mesh->faces[g].material == m) mesh->faces[g].material = own;
    if (!elemInList(originals, m)) addElem(originals, m);
  }
  freeList(&seen);
}

static void freeMaterialElem(void *material) { freeRawMaterial((rawMaterialDef *)material); }

int modeler3dImportMeshes(listDef **meshes, listDef *names, const char *path) {
  listDef *originals = NULL, *name = names;
  int place = 0, made = 0;
  for (listDef *node = *meshes; node; node = node->next, place++) {
    obj3dDef *mesh = (obj3dDef *)node->element;
    const char *given = name ? (const char *)name->element : NULL;
    if (name) name = name->next;
    privateMaterials(mesh, &originals);
    /* an object without faces could be neither seen nor picked in the
       views; the mesh keeps its place in the numbering of unnamed ones */
    if (mesh->nbFaces <= 0) {
      xchgFreeMesh(mesh);
      continue;
    }
    /* room for the given name or for the path and its number */
    size_t size = strlen(given && given[0] ? given : path) + 16;
    char *objectName = (char *)gMalloc((int)size);
    if (given && given[0])
      snprintf(objectName, size, "%s", given);
    else
      snprintf(objectName, size, "%s%02d", path, place);
    editObj3dDef *object = modelerNewObj3d(&edit3d, CSG_MESH, objectName, mesh);
    gFree(objectName);
    editObj3dShareMaterials(&edit3d, object);
    made++;
  }
  freeList(meshes);
  freeListAndElems(&originals, freeMaterialElem);
  return made;
}

/* A single mesh read into a zeroed record by one of the one-mesh readers;
   one without vertices or faces is dropped, as any empty mesh is. */
static int importOne(obj3dDef *mesh, int ok, const char *path) {
  listDef *meshes = NULL;
  if (!ok || !mesh || mesh->nbPoints <= 0 || mesh->nbFaces <= 0) {
    xchgFreeMesh(mesh);
    return 0;
  }
  addElem(&meshes, mesh);
  return modeler3dImportMeshes(&meshes, NULL, path);
}

/* Frees the materials of the list that no face of the mesh uses, and the
   list's nodes: the used ones belong to the mesh's faces from now on. */
static void keepUsedMaterials(const obj3dDef *mesh, listDef **materials) {
  for (listDef *n = *materials; n; n = n->next) {
    rawMaterialDef *m = (rawMaterialDef *)n->element;
    int used = 0;
    for (int f = 0; f < mesh->nbFaces && !used; f++) used = mesh->faces[f].material == m;
    if (!used) freeRawMaterial(m);
  }
  freeList(materials);
}

int modeler3dImportFile(const char *format, const char *path) {
  listDef *meshes = NULL, *names = NULL;
  int made = 0;
  if (strcmp(format, "3do") == 0) {
    obj3dDef *mesh = xchgNewMesh();
    listDef *materials = NULL;
    const int ok = load3dObject(path, mesh, &materials);
    keepUsedMaterials(mesh, &materials);
    made = importOne(mesh, ok, path);
  } else if (strcmp(format, "raw") == 0) {
    obj3dDef *mesh = xchgNewMesh();
    made = importOne(mesh, loadRaw3dObject(path, mesh, progress3dLoad), path);
  } else if (strcmp(format, "lwo") == 0) {
    obj3dDef *mesh = xchgNewMesh();
    made = importOne(mesh, loadLwo3dObject(path, mesh, progress3dLoad), path);
  } else if (strcmp(format, "obj") == 0) {
    obj3dDef *mesh = loadWObj3dObjects(path, NULL);
    made = importOne(mesh, mesh != NULL, path);
  } else if (strcmp(format, "dxf") == 0) {
    if (!loadDxf3dObjects(path, &meshes, &names, progress3dLoad)) return -1;
    made = modeler3dImportMeshes(&meshes, names, path);
    xchgFreeNames(&names);
    addIntModelerLogFile("import %d objects", made);
  } else if (strcmp(format, "wrl") == 0) {
    /* an unreadable file is a file of no objects: the lists stay empty */
    loadVrml3dObjects(path, &meshes, &names);
    made = modeler3dImportMeshes(&meshes, names, path);
    xchgFreeNames(&names);
    addIntModelerLogFile("import %d objects", made);
  }
  return made;
}

void modeler3dSceneLists(listDef **meshes, listDef **names) {
  for (listDef *n = edit3d.objects; n; n = n->next) {
    editObj3dDef *object = (editObj3dDef *)n->element;
    addElem(meshes, &object->mesh);
    addElem(names, object->csg3d.name);
  }
}

int modeler3dExportFile(const char *format, const char *path) {
  listDef *meshes = NULL, *names = NULL;
  modeler3dSceneLists(&meshes, &names);
  int ok = strcmp(format, "wrl") == 0   ? saveVrml3dObjects(path, meshes, names)
           : strcmp(format, "dxf") == 0 ? saveDxf3dObjects(path, meshes, names)
           : strcmp(format, "obj") == 0 ? saveWObj3dObjects(path, meshes, names)
                                        : 0;
  freeList(&meshes);
  freeList(&names);
  return ok;
}

/* Every face as a line of text, in order. */
static int saveAsText(const char *path, const obj3dDef *mesh) {
  safeFileDef sf;
  if (!safeFileOpen(&sf, path, "wt")) return 0;
  for (int f = 0; f < mesh->nbFaces; f++) writeAsciiFace3d(sf.file, f, mesh);
  if (ferror(sf.file)) safeFileFail(&sf);
  return safeFileClose(&sf);
}

int modeler3dExportSelected(const char *format, const char *path) {
  editObj3dDef *object = edit3dFirstSelectedObject(&edit3d);
  if (!object) return -1;
  if (strcmp(format, "3do") == 0) return save3dObject(path, &object->mesh);
  if (strcmp(format, "3dt") == 0) return saveAsText(path, &object->mesh);
  return 0;
}

/* The import command of one format. */
static int importCommand(const char *filter, const char *logLine, const char *format) {
  const char *chosen = selectFileFiltered(filter, 0);
  if (!chosen[0]) return 1;
  char *path = gStrdup(chosen);
  add2ModelerLogFile(logLine, path);
  int made = modeler3dImportFile(format, path);
  gFree(path);
  if (made < 0) return 1;
  modeler3dAfterImport();
  return 1;
}

void modeler3dAfterImport(void) {
  edit3d.action = actionObjSelect;
  modelerChangeAction();
  modelerUpdate();
}

/* An export that could not write its file says so: left silent, it would
   let the user believe the scene was saved in that format. */
static void warnNotWritten(const char *path) {
  size_t size = strlen(path) + 64;
  char *text = (char *)gMalloc((int)size);
  strFormatBounded(text, size, "Unable to write the file :\n%s", path);
  cmdWarning("Trelliant", text);
  gFree(text);
}

/* The export command of one format: the whole scene, or with `selected`
   the first selected object only. */
static int exportCommand(const char *filter, const char *logLine, const char *format, int selected = 0) {
  const char *chosen = selectFileFiltered(filter, 1);
  if (!chosen[0]) return 1;
  char *path = gStrdup(chosen);
  add2ModelerLogFile(logLine, path);
  if (!(selected ? modeler3dExportSelected(format, path) : modeler3dExportFile(format, path))) warnNotWritten(path);
  gFree(path);
  return 1;
}

int importRaw3dCallback(grObjDef *) { return importCommand("*.raw", "import raw from file : %s", "raw"); }
int importVrml3dCallback(grObjDef *) { return importCommand("*.wrl", "import vrml from file : %s", "wrl"); }
int importLwo3dCallback(grObjDef *) { return importCommand("*.lwo", "import lwo from file : %s", "lwo"); }
int importDxf3dCallback(grObjDef *) { return importCommand("*.dxf", "import dxf from file : %s", "dxf"); }
int importObj3dCallback(grObjDef *) { return importCommand("*.obj", "import obj from file : %s", "obj"); }
int export3dVrmlCallback(grObjDef *) { return exportCommand("*.wrl", "export VRML to file : %s", "wrl"); }
int export3dDxfCallback(grObjDef *) { return exportCommand("*.dxf", "export DXF to file : %s", "dxf"); }
int export3dObjCallback(grObjDef *) { return exportCommand("*.obj", "export OBJ to file : %s", "obj"); }
int import3doCallback(grObjDef *) { return importCommand("*.3do", "import 3do from file : %s", "3do"); }

int export3doCallback(grObjDef *) {
  if (!edit3dFirstSelectedObject(&edit3d)) {
    cmdStateMessage("Export to 3do : No selected object");
    return 1;
  }
  return exportCommand("*.3do", "export 3do to file : %s", "3do", 1);
}

int export3dTextCallback(grObjDef *) {
  if (!edit3dFirstSelectedObject(&edit3d)) return 1;
  return exportCommand("*.3dt", "export 3dtext to file : %s", "3dt", 1);
}
