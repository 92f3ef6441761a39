/* The render window commands and the DirectX and C source exports. */
#include "modcmdrender.h"

#include <stdio.h>
#include <string.h>

#include "askstring.h"
#include "c3dexport.h"
#include "dx3d.h"
#include "edit3d.h"
#include "gr_files.h"
#include "modcmdwin.h"
#include "meshxchg.h"
#include "modcmdmesh.h"
#include "modlog.h"
#include "pov3d.h"
#include "rib3d.h"
#include "zkmem.h"
#include "util.h"

int export3dPovCallback(grObjDef *) {
  povWinOpen();
  return 1;
}

int export3dRibCallback(grObjDef *) {
  ribWinOpen();
  return 1;
}

static void warnNotWritten(const char *path) {
  // The fixed part of the message takes 27 characters and a terminator, so 64 extra bytes leave
  // room to spare whatever the length of the path.
  size_t size = strlen(path) + 64;
  char *text = (char *)gMalloc((int)size);
  strFormatBounded(text, size, "Unable to write the file :\n%s", path);
  cmdWarning("Trelliant", text);
  gFree(text);
}

int exportDirectXCallback(grObjDef *) {
  const char *chosen = selectFileFiltered("*.x", 1);
  if (!chosen[0]) return 1;
  // The selector's string is copied so that the path stays valid through the export and the
  // warning. An empty string has already ended the command, before anything was allocated.
  char *path = gStrdup(chosen);
  add2ModelerLogFile("export DIRECTX to file : %s", path);
  listDef *meshes = NULL, *names = NULL;
  modeler3dSceneLists(&meshes, &names);
  char *text = xchgExportWarning(modelerXExport(path, meshes, names), path);
  // A null text means there is nothing to report; otherwise the text belongs to this callback.
  if (text) cmdWarning("Trelliant", text);
  gFree(text);
  freeList(&meshes);
  freeList(&names);
  gFree(path);
  return 1;
}

int export3dToCCallback(grObjDef *) {
  editObj3dDef *object = edit3dFirstSelectedObject(&edit3d);
  if (!object) return 1;
  const char *chosen = selectFileFiltered("*.c", 1);
  if (!chosen[0]) return 1;
  // The copy is made before askString opens a dialog of its own, and the prefix is copied
  // likewise.
  char *path = gStrdup(chosen);
  add2ModelerLogFile("export C to file : %s", path);
  char *prefix =
      gStrdup(askString("Object prefix", "What is the added prefix :", object->csg3d.name ? object->csg3d.name : ""));
  if (!save3dObjectInC(path, &object->mesh, prefix)) warnNotWritten(path);
  gFree(prefix);
  gFree(path);
  return 1;
}
