/* The refresh of the parameter panels: copies the values of the scene, the selection and the current tool into the
 * fields of the stacked panels, then draws the container. */
#include <math.h>
#include <stdarg.h>
#include <stdio.h>
#include <string.h>

#include "3dedfacs.h"
#include "action3d.h"
#include "blob3d.h"
#include "bone3d.h"
#include "grbutton.h"
#include "grcombo.h"
#include "grinput.h"
#include "grradio.h"
#include "grstatic.h"
#include "meshface.h"
#include "morph3d.h"
#include "params3d.h"
#include "texelem.h"
#include "txtproj.h"
#include "util.h"
#include "win3d.h"
#include "zkmem.h"

// An index equal to nbComponents is already outside: with 3 components, 0 to 2 give a component
// and -1 or 3 give null. The blob refresh relies on this to pass a selection entry's index without
// testing it first.
blobComponentDef *paramsBlobComponent(int index) {
  blobDef *blob = edit3d.blob;
  if (!blob || index < 0 || index >= blob->nbComponents) return NULL;
  return blob->components[index];
}

/* --- setting one field; a missing panel or field is skipped --- */

static grObjDef *field(paramsPanelDef *p, int slot) {
  // The one place where a missing panel, a slot outside the table and an unused slot all become
  // null. The setters below therefore need one test, and callers may use the result of
  // paramsGetPanel and computed slots such as pfSelX + i unchecked.
  return p && slot >= 0 && slot < PARAMS_MAX_FIELDS ? p->fields[slot] : NULL;
}

/* A number: value and step (step <= 0 keeps the field's) of a float field,
   the truncated value of an integer field, "%g" in a text field. */
static void setNum(paramsPanelDef *p, int slot, float value, float step) {
  // The field's own type decides how the value is stored, so callers need not know which kind of
  // input the panel was built with. A field of another type is left alone.
  grObjDef *f = field(p, slot);
  if (!f) return;
  if (f->type == grFfvalInput) {
    ffvalInputDef *in = (ffvalInputDef *)f;
    in->value = value;
    // Callers pass 0 where the value has no grid unit, such as a weight or an angle, and the step
    // given earlier stays in force.
    if (step > 0) in->step = step;
    // Marks the text as out of date with the new value; setOff clears the same flag to keep a text
    // empty.
    in->reformat = 1;
  } else if (f->type == grIntInput) {
    intInputDef *in = (intInputDef *)f;
    // The cast drops the fraction toward zero: 2.9 becomes 2 and -2.9 becomes -2.
    in->value = (int)value;
    in->reformat = 1;
  } else if (f->type == grInput) {
    // "%g" keeps six significant digits, so 1234567 shows as 1.23457e+06. The text is cut to
    // GR_INPUT_SIZE, terminator included.
    snprintf(((inputDef *)f)->text, GR_INPUT_SIZE, "%g", value);
  }
}

// The counterpart of setNum for whole numbers, with the same choice by field type. It leaves the
// step of a float field untouched.
static void setInt(paramsPanelDef *p, int slot, int value) {
  grObjDef *f = field(p, slot);
  if (!f) return;
  if (f->type == grIntInput) {
    ((intInputDef *)f)->value = value;
    ((intInputDef *)f)->reformat = 1;
  } else if (f->type == grFfvalInput) {
    ((ffvalInputDef *)f)->value = (float)value;
    ((ffvalInputDef *)f)->reformat = 1;
  } else if (f->type == grInput) {
    snprintf(((inputDef *)f)->text, GR_INPUT_SIZE, "%d", value);
  }
}

// Writes to text inputs alone: a slot that holds a numeric field is skipped, so values for those
// must go through setNum or setInt.
static void setText(paramsPanelDef *p, int slot, const char *format, ...) {
  grObjDef *f = field(p, slot);
  if (!f || f->type != grInput) return;
  va_list args;
  va_start(args, format);
  vsnprintf(((inputDef *)f)->text, GR_INPUT_SIZE, format, args);
  va_end(args);
}

/* Editable flag of a text field, enabled flag of a numeric one; a disabled
   numeric field shows no text. */
static void setEnabled(paramsPanelDef *p, int slot, int on) {
  // The flag is stored in one byte, so callers pass 0, 1 or the result of a comparison. Panels are
  // static records that keep this state between refreshes, so code that disables a field for one
  // selection needs a matching enable for the next.
  grObjDef *f = field(p, slot);
  if (!f) return;
  if (f->type == grInput) ((inputDef *)f)->editable = (unsigned char)on;
  if (f->type == grFfvalInput) ((ffvalInputDef *)f)->editable = (unsigned char)on;
  if (f->type == grIntInput) ((intInputDef *)f)->editable = (unsigned char)on;
}

/* Empties the text of a field and disables it. */
static void setOff(paramsPanelDef *p, int slot) {
  // Used where the selection has no value to show, for example a vertex index outside the mesh.
  // Clearing reformat along with the text keeps a pending rewrite from bringing the old number
  // back.
  grObjDef *f = field(p, slot);
  if (!f) return;
  if (f->type == grFfvalInput) {
    ((ffvalInputDef *)f)->text[0] = 0;
    ((ffvalInputDef *)f)->reformat = 0;
  }
  if (f->type == grInput) ((inputDef *)f)->text[0] = 0;
  setEnabled(p, slot, 0);
}

// Sets the bound and the flag that puts it in force together; the other flags of the field are
// kept. An integer field gets the bound truncated.
static void setMin(paramsPanelDef *p, int slot, float min) {
  grObjDef *f = field(p, slot);
  if (f && f->type == grFfvalInput) {
    ((ffvalInputDef *)f)->min = min;
    ((ffvalInputDef *)f)->flags |= GR_INPUT_MIN;
  } else if (f && f->type == grIntInput) {
    ((intInputDef *)f)->min = (int)min;
    ((intInputDef *)f)->flags |= GR_INPUT_MIN;
  }
}

// Stores the pointer without copying the text, so the string must outlive the panel. The callers
// here pass literals.
static void setPrompt(paramsPanelDef *p, int slot, const char *text) {
  grObjDef *f = field(p, slot);
  if (f && f->type == grPrompt) ((promptDef *)f)->text = text;
}

// The value is narrowed to one byte, which is why callers pass either a 0 or 1 result or a
// parameter already masked with 0xFF.
static void setCheck(paramsPanelDef *p, int slot, int on) {
  grObjDef *f = field(p, slot);
  if (f && f->type == grRadio) ((radioDef *)f)->checked = (unsigned char)on;
}

// The index is not compared with the number of items, so the caller must pass one that suits the
// combo's list.
static void setChoice(paramsPanelDef *p, int slot, int index) {
  grObjDef *f = field(p, slot);
  if (f && f->type == grCombo) ((comboDef *)f)->current = index;
}

/* A button's image filled with one colour; made at (width - 6) x
   (height - 4) when the button has none or fresh is set. The button's
   panel owns it. */
static void setButtonColor(paramsPanelDef *p, int slot, int color, int fresh) {
  // A button of 60 x 20 gets an image of 54 x 16; the size is held to at least 1 x 1 for very
  // small buttons. The old raster is freed before its pointer is overwritten, since the panel is
  // its sole owner here. Without fresh, an existing image keeps its size and is only refilled.
  grObjDef *f = field(p, slot);
  if (!f || f->type != grButton) return;
  buttonDef *b = (buttonDef *)f;
  if (fresh || !b->image) {
    if (b->image) freeRaster(b->image);
    b->image = newRaster(b->width - 6 > 0 ? b->width - 6 : 1, b->height - 4 > 0 ? b->height - 4 : 1, color);
  }
  fillRaster(b->image, color);
}

// Needs the x, y and z fields in three consecutive slots starting at the given one. With withSteps
// each axis takes its own grid step; without it the steps of the fields stay as they are.
static void setXYZ(paramsPanelDef *p, int slot, const vector3d *v, int withSteps) {
  setNum(p, slot, v->x, withSteps ? edit3d.gridStepX : 0);
  setNum(p, slot + 1, v->y, withSteps ? edit3d.gridStepY : 0);
  setNum(p, slot + 2, v->z, withSteps ? edit3d.gridStepZ : 0);
}

// Works on any panel that uses the pfMesh slots: the mesh panel for the edited mesh and the
// pnSdsMesh panel for the derived one.
static void setMeshCounts(paramsPanelDef *p, int vertices, int edges, int faces) {
  setText(p, pfMeshVertices, "%d", vertices);
  setText(p, pfMeshEdges, "%d", edges);
  setText(p, pfMeshFaces, "%d", faces);
}

// Null for an empty selection. The refresh functions receive n counted from this same list, so
// they must test n before they read through the entry.
static selected3dDef *firstEntry(void) { return edit3d.selection ? (selected3dDef *)edit3d.selection->element : NULL; }

// Tells the two kinds whose vertex and edge weights are shown; for other objects the weight panels
// are not filled.
static int isSds(const editObj3dDef *obj) {
  return obj && (obj->csg3d.id == CSG_SDS || obj->csg3d.id == CSG_SYMMETRICAL_SDS);
}

/* --- O: objects --- */

static void refreshConstruction(editObj3dDef *obj) {
  // ip and fp look into the record itself, so a default written through c->intParams further down
  // is seen at once through ip. Which meaning each parameter index has depends on the kind in
  // c->id.
  csg3dDef *c = &obj->csg3d;
  const int *ip = c->intParams;
  const float *fp = c->floatParams;
  float X = edit3d.gridStepX, Y = edit3d.gridStepY;
  paramsPanelDef *p;
  switch (c->id) {
    case CSG_BOX:
      p = paramsGetPanel(pnCube);
      setNum(p, pfCubeX, fp[0], X);
      setNum(p, pfCubeY, fp[1], Y);
      setNum(p, pfCubeZ, fp[2], X);
      // The three division fields sit in consecutive slots in the same order as the integer
      // parameters.
      for (int i = 0; i < 3; i++) setInt(p, pfCubeDivX + i, ip[i]);
      break;
    case CSG_CYLINDER:
      p = paramsGetPanel(pnCylinder);
      setNum(p, pfCylR, fp[0], X);
      setNum(p, pfCylH, fp[1], Y);
      setInt(p, pfCylN, ip[0]);
      setInt(p, pfCylS, ip[1]);
      /* int 2 is the top cap, int 3 the bottom one */
      setCheck(p, pfCylBottom, ip[3] & 0xFF);
      setCheck(p, pfCylTop, ip[2] & 0xFF);
      break;
    case CSG_SPHERE:
      p = paramsGetPanel(pnSphere);
      setNum(p, pfSphereR, fp[0], X);
      setInt(p, pfSphereV, ip[0]);
      setInt(p, pfSphereZ, ip[1]);
      break;
    case CSG_LATHE:
    case CSG_EXTRUDE:
    case CSG_CLOSED_LATHE:
    case CSG_SKIN:
      // A resolution of 0 counts as not set and is replaced by the current spline resolution. The
      // value is written into the object's record, not just into the field, so this refresh
      // changes the scene and a later change of splineRes no longer affects this object.
      if (c->intParams[0] == 0) c->intParams[0] = edit3d.splineRes;
      if (c->intParams[1] == 0) c->intParams[1] = edit3d.splineRes;
      p = paramsGetPanel(pn2Curves);
      setInt(p, pfCurvesDiv1, ip[0]);
      setInt(p, pfCurvesDiv2, ip[1]);
      break;
    case CSG_PYRAMID:
    case CSG_PLANE_POLYGON:
      // Same default as for the two-curve kinds, but these have a single division count.
      if (c->intParams[0] == 0) c->intParams[0] = edit3d.splineRes;
      setInt(paramsGetPanel(pn1Curve), pfCurvesDiv1, ip[0]);
      break;
    case CSG_GRID:
      p = paramsGetPanel(pnGrid);
      setNum(p, pfGridX, fp[0], X);
      setNum(p, pfGridY, fp[1], X);
      /* the record holds points per side, the panel cells */
      setInt(p, pfGridDivX, ip[0] - 1);
      // A grid of 11 points per side shows as 10 cells, so code that reads the panel back has to
      // add the 1 again.
      setInt(p, pfGridDivY, ip[1] - 1);
      setCheck(p, pfGrid2Sided, ip[2] & 0xFF);
      break;
    case CSG_CONE:
      p = paramsGetPanel(pnCone);
      setNum(p, pfConeR, fp[0], X);
      setNum(p, pfConeH, fp[1], Y);
      setInt(p, pfConeS, ip[0]);
      setCheck(p, pfConeCap, ip[1] & 0xFF);
      break;
    case CSG_TORUS:
      p = paramsGetPanel(pnTorus);
      setNum(p, pfTorusB, fp[0], X);
      setNum(p, pfTorusS, fp[1], Y);
      setInt(p, pfTorusDivB, ip[0]);
      setInt(p, pfTorusDivS, ip[1]);
      break;
    case CSG_SDS:
    case CSG_SYMMETRICAL_SDS:
      setInt(paramsGetPanel(pnSds), pfSdsLevel, ip[0]);
      // These counts belong to the derived mesh, while refreshObjects puts those of the edited
      // mesh into pnMesh. Without a derived mesh the texts are emptied, which reads differently
      // from a mesh with zero faces.
      p = paramsGetPanel(pnSdsMesh);
      if (obj->derivedMesh)
        setMeshCounts(p, obj->derivedMesh->nbPoints, obj->derivedMesh->nbSegments, obj->derivedMesh->nbFaces);
      else
        for (int i = pfMeshVertices; i <= pfMeshFaces; i++) setText(p, i, "");
      break;
    case CSG_THICK_CUBE:
      p = paramsGetPanel(pnThickCube);
      // The thick kinds show their sizes through setText, so those slots must hold text inputs to
      // be filled, and no grid step applies to them.
      for (int i = 0; i < 6; i++) setText(p, pfTCubeX + i, "%g", fp[i]);
      for (int i = 0; i < 3; i++) setInt(p, pfTCubeDivX + i, ip[i]);
      break;
    case CSG_THICK_CYLINDER:
      p = paramsGetPanel(pnThickCylinder);
      for (int i = 0; i < 4; i++) setText(p, pfTCylR + i, "%g", fp[i]);
      setText(p, pfTCylN, "%d", ip[0]);
      setText(p, pfTCylS, "%d", ip[1]);
      setCheck(p, pfTCylBottom, ip[3] & 0xFF);
      setCheck(p, pfTCylTop, ip[2] & 0xFF);
      break;
    case CSG_THICK_SPHERE:
      p = paramsGetPanel(pnThickSphere);
      setText(p, pfTSphereR1, "%g", fp[0]);
      setText(p, pfTSphereR2, "%g", fp[1]);
      setText(p, pfTSphereV, "%d", ip[0]);
      setText(p, pfTSphereZ, "%d", ip[1]);
      break;
    case CSG_THICK_CONE:
      p = paramsGetPanel(pnThickCone);
      for (int i = 0; i < 4; i++) setText(p, pfTConeR + i, "%g", fp[i]);
      setText(p, pfTConeS, "%d", ip[0]);
      setCheck(p, pfTConeCap, ip[1] & 0xFF);
      break;
    case CSG_THICK_TORUS:
      p = paramsGetPanel(pnThickTorus);
      for (int i = 0; i < 3; i++) setText(p, pfTTorusB + i, "%g", fp[i]);
      setText(p, pfTTorusDivB, "%d", ip[0]);
      setText(p, pfTTorusDivS, "%d", ip[1]);
      break;
    default: break;
  }
}

static void refreshFile(void) {
  paramsPanelDef *p = paramsGetPanel(pnFile);
  // A document without a name clears both texts, so the name of the document before does not
  // linger.
  const char *path = edit3d.fileName;
  setText(p, pfFileDir, "%s", path ? filePath(path) : "");
  setText(p, pfFileName, "%s", path ? fileWithoutPath(path) : "");
  grObjDef *f = field(p, pfFileRaster);
  // The image shares edit3d's raster instead of copying it, and the pointer is taken again at each
  // refresh. A null icon is passed on as it is.
  if (f && f->type == grImage) ((imageDef *)f)->raster = edit3d.icon;
}

static int refreshObjects(int n) {
  // The 0 makes win3dUpdateParams return without drawing; no field has been touched at this point.
  if (n < 1) return 0;
  selected3dDef *entry = firstEntry();
  paramsPanelDef *p = paramsGetPanel(pnObjSel);
  vector3d v;
  // v is used twice: the barycenter must be copied into the fields before computeSize overwrites
  // it.
  computeBarycenter(&v);
  setXYZ(p, pfObjSelX, &v, 1);
  computeSize(&v);
  setText(p, pfObjSelSizeX, "%g", v.x);
  setText(p, pfObjSelSizeY, "%g", v.y);
  setText(p, pfObjSelSizeZ, "%g", v.z);
  // A pivot belongs to one object, so several selected objects leave this panel's values
  // unchanged.
  if (n == 1 && entry->obj) setXYZ(paramsGetPanel(pnPivot), pfPosX, &entry->obj->pivot.local, 1);
  // Totals over the selection: objects with 8 and 6 vertices show 14. Entries without an object
  // add nothing.
  int nv = 0, ne = 0, nf = 0;
  for (listDef *l = edit3d.selection; l; l = l->next) {
    editObj3dDef *obj = ((selected3dDef *)l->element)->obj;
    if (!obj) continue;
    nv += obj->mesh.nbPoints;
    ne += obj->mesh.nbSegments;
    nf += obj->mesh.nbFaces;
  }
  setMeshCounts(paramsGetPanel(pnMesh), nv, ne, nf);
  // Construction parameters and material are shown for a single object, since several could
  // disagree.
  if (n == 1 && entry->obj) {
    refreshConstruction(entry->obj);
    // The first face speaks for the whole object. An object without faces, or whose first face has
    // no material, shows the default material, so the panel is handed a valid one in each case.
    win3dUpdateMatParams(entry->obj->mesh.nbFaces > 0 && entry->obj->mesh.faces[0].material
                             ? entry->obj->mesh.faces[0].material
                             : &defaultMat);
  }
  refreshFile();
  return 1;
}

/* --- F, V, E: parts of one object --- */

static void refreshFaces(int n, int action) {
  selected3dDef *entry = firstEntry();
  // The count is tested first because entry is null for an empty selection. The tool factors below
  // stand outside this block, so they are refreshed even when no face is selected.
  if (n >= 1 && entry->obj) {
    obj3dDef *mesh = &entry->obj->mesh;
    setMeshCounts(paramsGetPanel(pnMesh), mesh->nbPoints, mesh->nbSegments, mesh->nbFaces);
    if (entry->face) win3dUpdateMatParams(entry->face->material ? entry->face->material : &defaultMat);
    paramsPanelDef *p = paramsGetPanel(pnFace);
    setText(p, pfSelName, "%s", entry->obj->csg3d.name ? entry->obj->csg3d.name : "");
    if (n == 1 && entry->face) {
      face3dDef *face = entry->face;
      setPrompt(p, pfSelRowPrompt, "Face nu. :");
      // With one face the row holds its number and may be edited; with several the same row shows
      // how many are selected and is locked.
      setEnabled(p, pfSelRowText, 1);
      // The number is the face's offset in the mesh's array, so the third face gives 2. This
      // requires entry->face to point into the faces of this very mesh.
      setText(p, pfSelRowText, "%d", (int)(face - mesh->faces));
      setText(p, pfSelPoints, "%d", face->nbPoints);
      // Convexity is computed anew at each refresh. Texture index 0 is a real texture, so a
      // negative index alone means none.
      setText(p, pfSelProperties, "%s%s",
              is3dFaceConvex(face->nbPoints, face->points, mesh->points) ? "convex" : "concave",
              face->texture >= 0 ? ", textured" : "");
    } else if (n >= 2) {
      // Points are added face by face, so shared ones count more than once: two quads with a
      // common edge give 8, not 6.
      int points = 0;
      for (listDef *l = edit3d.selection; l; l = l->next) {
        face3dDef *face = ((selected3dDef *)l->element)->face;
        if (face) points += face->nbPoints;
      }
      setPrompt(p, pfSelRowPrompt, "# faces :");
      setEnabled(p, pfSelRowText, 0);
      setText(p, pfSelRowText, "%d", n);
      setText(p, pfSelPoints, "%d", points);
      setText(p, pfSelProperties, "");
    }
  }
  if (action == actionFaceExtrude)
    setNum(paramsGetPanel(pnExtrudeFace), pfFactor, extrude3dFaceGetFactor(), edit3d.gridStepX);
  if (action == actionFaceScale) setNum(paramsGetPanel(pnScaleFace), pfFactor, scale3dFaceGetFactor(), 0);
  if (action == actionFaceRotate) {
    int u, v, w;
    // The three factors are whole numbers and go to three slots of the rotation panel, u in the
    // same slot that the other face tools use for their single factor.
    rotate3dFaceGetFactor(&u, &v, &w);
    paramsPanelDef *p = paramsGetPanel(pnRotateFace);
    setInt(p, pfFactor, u);
    setInt(p, pfFactorV, v);
    setInt(p, pfFactorW, w);
  }
  if (action == actionFaceSmall) paramsGetPanel(pnSmallFace);
}

static void refreshVertices(int n, int action) {
  selected3dDef *entry = firstEntry();
  if (n < 1 || !entry->obj) return;
  // The mesh comes from the first entry, and the loop below looks up each selected index in it, so
  // the selection must lie within one object.
  obj3dDef *mesh = &entry->obj->mesh;
  setMeshCounts(paramsGetPanel(pnMesh), mesh->nbPoints, mesh->nbSegments, mesh->nbFaces);
  paramsPanelDef *p = paramsGetPanel(pnVertex);
  setText(p, pfSelName, "%s", entry->obj->csg3d.name ? entry->obj->csg3d.name : "");
  if (n == 1) {
    setPrompt(p, pfSelRowPrompt, "vertex nu. :");
    setEnabled(p, pfSelRowText, 1);
    setText(p, pfSelRowText, "%d", entry->index);
    setPrompt(p, pfSelPosPrompt, "Position :");
    // An index outside the mesh, which would read past the points, empties and locks the three
    // position fields instead.
    if (entry->index < 0 || entry->index >= mesh->nbPoints) {
      for (int i = 0; i < 3; i++) setOff(p, pfSelX + i);
    } else {
      point3dDef *pt = &mesh->points[entry->index];
      setXYZ(p, pfSelX, &pt->local, 1);
      // Needed after a selection of several vertices or an invalid index, both of which leave
      // these fields locked.
      for (int i = 0; i < 3; i++) setEnabled(p, pfSelX + i, 1);
      // The stored weight runs to 255 and is shown as a fraction: 255 gives 1 and 51 gives 0.2.
      if (isSds(entry->obj)) setNum(paramsGetPanel(pnWeightVertex), pfWeight, pt->weight / 255.0f, 0);
    }
  } else {
    vector3d sum = {0, 0, 0};
    for (listDef *l = edit3d.selection; l; l = l->next) {
      int index = ((selected3dDef *)l->element)->index;
      if (index < 0 || index >= mesh->nbPoints) continue;
      sum.x += mesh->points[index].local.x;
      sum.y += mesh->points[index].local.y;
      sum.z += mesh->points[index].local.z;
    }
    // n is at least 2 here, as 0 and 1 were handled above, so the division is defined.
    vector3d mean = {sum.x / n, sum.y / n, sum.z / n};
    setPrompt(p, pfSelRowPrompt, "# vertices :");
    setEnabled(p, pfSelRowText, 0);
    setText(p, pfSelRowText, "%d", n);
    setPrompt(p, pfSelPosPrompt, "Barycenter :");
    setXYZ(p, pfSelX, &mean, 1);
    // The barycenter is a computed value with no single vertex behind it, so it is shown but
    // locked.
    for (int i = 0; i < 3; i++) setEnabled(p, pfSelX + i, 0);
  }
  // The raster is made again at each refresh, which fits it to the button's current size.
  setButtonColor(p, pfSelColor, 0xFFFFFF, 1);
  if (action == actionVertexMove) paramsGetPanel(pnMoveVertices);
  if (action == actionVertexGrab) setNum(paramsGetPanel(pnVertexGrab), pfFactor, edit3d.grabRadius, 0);
  // The factor lives in the view editor and is reached through a hook; until that is set the field
  // keeps its value.
  if (action == actionVertexScale && paramsHooks.vertexScaleFactor)
    setNum(paramsGetPanel(pnScaleVertices), pfFactor, paramsHooks.vertexScaleFactor(), 0);
  if (action == actionVertexBevel) paramsGetPanel(pnBevelVertex);
}

static void refreshEdges(int n, int action) {
  selected3dDef *entry = firstEntry();
  if (n < 1 || !entry->obj) return;
  obj3dDef *mesh = &entry->obj->mesh;
  setMeshCounts(paramsGetPanel(pnMesh), mesh->nbPoints, mesh->nbSegments, mesh->nbFaces);
  paramsPanelDef *p = paramsGetPanel(pnEdge);
  setText(p, pfSelName, "%s", entry->obj->csg3d.name ? entry->obj->csg3d.name : "");
  setPrompt(p, pfSelPosPrompt, "Position :");
  if (n == 1) {
    setPrompt(p, pfSelRowPrompt, "edge nu. :");
    setEnabled(p, pfSelRowText, 1);
    setText(p, pfSelRowText, "%d", entry->index);
    // s stays null for an index outside the mesh. The next test depends on its order: null first,
    // then the two end points, each checked before it is used as an index.
    segmentDef *s = entry->index >= 0 && entry->index < mesh->nbSegments ? &mesh->segments[entry->index] : NULL;
    if (!s || s->p1 < 0 || s->p1 >= mesh->nbPoints || s->p2 < 0 || s->p2 >= mesh->nbPoints) {
      for (int i = 0; i < 3; i++) setOff(p, pfSelX + i);
    } else {
      const vector3d *a = &mesh->points[s->p1].local, *b = &mesh->points[s->p2].local;
      // An edge is placed by its midpoint: ends at (0, 0, 0) and (4, 2, 0) give (2, 1, 0).
      vector3d mid = {(a->x + b->x) / 2, (a->y + b->y) / 2, (a->z + b->z) / 2};
      setXYZ(p, pfSelX, &mid, 1);
      for (int i = 0; i < 3; i++) setEnabled(p, pfSelX + i, 1);
      float dx = a->x - b->x, dy = a->y - b->y, dz = a->z - b->z;
      // The distance between the ends: differences of 3, 4 and 0 give 5.
      setText(p, pfSelLength, "%g", sqrtf(dx * dx + dy * dy + dz * dz));
      if (isSds(entry->obj)) setNum(paramsGetPanel(pnWeightEdge), pfWeight, s->weight / 255.0f, 0);
    }
  } else {
    vector3d sum = {0, 0, 0};
    for (listDef *l = edit3d.selection; l; l = l->next) {
      int index = ((selected3dDef *)l->element)->index;
      if (index < 0 || index >= mesh->nbSegments) continue;
      const segmentDef *s = &mesh->segments[index];
      if (s->p1 < 0 || s->p1 >= mesh->nbPoints || s->p2 < 0 || s->p2 >= mesh->nbPoints) continue;
      // Both ends are added per edge, hence the divisor 2 * n below. Edges from 0 to 2 and from 4
      // to 6 on x sum to 12, and 12 / 4 puts the center at 3.
      sum.x += mesh->points[s->p1].local.x + mesh->points[s->p2].local.x;
      sum.y += mesh->points[s->p1].local.y + mesh->points[s->p2].local.y;
      sum.z += mesh->points[s->p1].local.z + mesh->points[s->p2].local.z;
    }
    vector3d mean = {sum.x / (2 * n), sum.y / (2 * n), sum.z / (2 * n)};
    setPrompt(p, pfSelRowPrompt, "# edges :");
    setEnabled(p, pfSelRowText, 0);
    setText(p, pfSelRowText, "%d", n);
    setPrompt(p, pfSelPosPrompt, "Barycenter :");
    setXYZ(p, pfSelX, &mean, 0);
    for (int i = 0; i < 3; i++) setEnabled(p, pfSelX + i, 0);
    // Several edges have no common length, and the text of a single edge shown before must go.
    setText(p, pfSelLength, "");
  }
  if (action == actionEdgeMove) paramsGetPanel(pnMoveEdges);
  if (action == actionEdgeBevel) paramsGetPanel(pnBevelEdge);
}

/* --- B: blob components --- */

static void refreshBlob(int n) {
  blobDef *blob = edit3d.blob;
  if (!blob) return;
  // The blob's own values are shown for any selection, even an empty one; the component panels
  // further down need exactly one entry.
  paramsPanelDef *p = paramsGetPanel(pnBlob);
  setNum(p, pfBlobThreshold, blob->threshold, 0);
  setNum(p, pfBlobStep, edit3d.blobStep, 0);
  setText(p, pfBlobElems, "%d", blob->nbComponents);
  selected3dDef *entry = firstEntry();
  blobComponentDef *c = n == 1 ? paramsBlobComponent(entry->index) : NULL;
  if (!c) return;
  if (c->kind == blobKindSphere) {
    // The kind tag is what makes this cast valid, here and in the branches below, so it must match
    // the record that was allocated.
    blobSphereDef *s = (blobSphereDef *)c;
    p = paramsGetPanel(pnBlobSphere);
    setXYZ(p, pfCompX, &s->center, 1);
    setNum(p, pfCompR, s->radius, 0);
    setNum(p, pfCompStrength, s->strength, 0);
  } else if (c->kind == blobKindEllipse) {
    blobEllipseDef *e = (blobEllipseDef *)c;
    p = paramsGetPanel(pnBlobEllipse);
    setXYZ(p, pfCompX, &e->center, 1);
    // The radii are moved into a vector so that setXYZ can fill three consecutive slots from
    // pfCompR, each with the grid step of its axis.
    vector3d r = {e->radii[0], e->radii[1], e->radii[2]};
    setXYZ(p, pfCompR, &r, 1);
    setNum(p, pfCompStrength, e->strength, 0);
  } else if (c->kind == blobKindFace) {
    vector3d min, max;
    // This kind is placed by the middle of the box that its extent function reports: 1 to 5 on an
    // axis gives 3.
    c->extent(c, &min, &max);
    vector3d mid = {(min.x + max.x) / 2, (min.y + max.y) / 2, (min.z + max.z) / 2};
    blobFaceDef *f = (blobFaceDef *)c;
    p = paramsGetPanel(pnBlobObj);
    setXYZ(p, pfCompX, &mid, 1);
    setNum(p, pfCompR, f->radius, 0);
    setNum(p, pfCompStrength, f->strength, 0);
  } else if (c->kind == blobKindSpline) {
    blobSplineDef *s = (blobSplineDef *)c;
    p = paramsGetPanel(pnBlobSpline);
    // Without the hook the point is -1, which takes the same path as no picked point: position and
    // radius are emptied and locked, while strength and interpolation are still shown.
    int point = paramsHooks.blobSelectedPoint ? paramsHooks.blobSelectedPoint() : -1;
    if (point < 0 || !s->path || point >= s->path->nbPoints) {
      for (int i = 0; i < 3; i++) setOff(p, pfCompX + i);
      setOff(p, pfCompR);
    } else {
      curve3dPtDef *pt = &s->path->points[point];
      vector3d v = {pt->x, pt->y, pt->z};
      setXYZ(p, pfCompX, &v, 1);
      for (int i = 0; i < 3; i++) setEnabled(p, pfCompX + i, 1);
      // Radii are not numbered like path points. blobGetNumOn turns the point into an index for
      // radii, and a result outside radiiCount means this point has no radius to show, though its
      // position stays editable.
      int k = blobGetNumOn(c, point);
      if (k < 0 || k >= s->radiiCount) {
        setOff(p, pfCompR);
      } else {
        setNum(p, pfCompR, s->radii[k], 0);
        // Undoes the lock left by a point without a radius.
        setEnabled(p, pfCompR, 1);
      }
    }
    setNum(p, pfCompStrength, s->strength, 0);
    setChoice(p, pfCompRY, s->radiusMode); /* the interpolation combo */
  }
}

/* --- K: bones --- */

static int countSons(const bone3dDef *bone) { return bone ? bone->nbSons : 0; }

/* Returns 0 when nothing is to be drawn. */
static int refreshBones(int n, int action) {
  selected3dDef *entry = firstEntry();
  // The start and end of the bone are shown for the first entry, whatever the number of selected
  // bones, but for these two tools alone.
  if ((action == actionBoneSelect || action == actionBoneMove) && n >= 1 && entry->bone) {
    bone3dDef *b = entry->bone;
    paramsPanelDef *p = paramsGetPanel(pnAnimBone);
    setXYZ(p, pfBoneStartX, &b->center.local, 1);
    // The end is found by going length along the z axis from the center: center (1, 0, 0), axis
    // (0, 0, 1) and length 5 give (1, 0, 5).
    vector3d end = {b->center.local.x + b->zAxis.local.x * b->length, b->center.local.y + b->zAxis.local.y * b->length,
                    b->center.local.z + b->zAxis.local.z * b->length};
    setXYZ(p, pfBoneEndX, &end, 1);
  }
  // The pose tools leave the rest to the skeleton hook and return 1, so the container is drawn for
  // any number of selected bones.
  if (action == actionPoseEdit || action == actionPoseIk) {
    if (paramsHooks.skeletonAnimUpdate) paramsHooks.skeletonAnimUpdate();
    return 1;
  }
  editObj3dDef *anim = edit3d.animObj;
  paramsPanelDef *p = paramsGetPanel(pnAnimSkeleton);
  setText(p, pfSkelObject, "%s", anim && anim->csg3d.name ? anim->csg3d.name : "");
  setText(p, pfSkelVertices, "%d", anim ? anim->mesh.nbPoints : 0);
  setText(p, pfSkelBones, "%d", anim ? bone3dNbBones(anim->bones) : 0);
  // Tells the caller not to draw. The skeleton texts above are already set by then and appear with
  // the next drawing.
  if (n != 1) return 0;
  bone3dDef *b = entry->bone;
  if (!b) return 1;
  p = paramsGetPanel(pnBone);
  setText(p, pfBoneName, "%s", b->name ? b->name : "");
  setText(p, pfBoneFather, "%s", b->father && b->father->name ? b->father->name : "");
  setText(p, pfBoneChilds, "%d", countSons(b));
  setText(p, pfBoneVertices, "%d", b->nbVertices);
  setChoice(p, pfBoneJoint, b->joint);
  /* the limits go into the fields' values, not only their texts: editing
     one limit writes every field of the panel back to the bone */
  if (b->joint == JOINT_TRANSLATION) {
    p = paramsGetPanel(pnAnimTranslation);
    setNum(p, pfJointMin, b->minTrans, 0);
    setNum(p, pfJointMax, b->maxTrans, 0);
  } else if (b->joint == JOINT_ROTATION) {
    p = paramsGetPanel(pnAnimRotation);
    // The order must match the slots counted from pfJointMin, minimum before maximum for each
    // axis: pfJointMin + 3 receives the maximum of y.
    const float limits[6] = {b->minXRot, b->maxXRot, b->minYRot, b->maxYRot, b->minZRot, b->maxZRot};
    for (int i = 0; i < 6; i++) setNum(p, pfJointMin + i, limits[i], 0);
  }
  return 1;
}

/* --- C, S, T: curves and shapes --- */

static void refreshCurve3d(int n) {
  curve3dDef *curve = edit3d.curve3d;
  setText(paramsGetPanel(pnCurve3d), pfCountText, "%d", curve ? curve->nbPoints : 0);
  selected3dDef *entry = firstEntry();
  // The count is tested before entry is read, then the index against the curve; on failure the
  // point count above is still refreshed.
  if (n != 1 || !curve || entry->index < 0 || entry->index >= curve->nbPoints) return;
  curve3dPtDef *pt = &curve->points[entry->index];
  paramsPanelDef *p = paramsGetPanel(pnCurve3dPt);
  vector3d v = {pt->x, pt->y, pt->z};
  setXYZ(p, pfPtX, &v, 1);
  setChoice(p, pfPtContinuity, pt->continuity);
}

static void refreshShapes(int n, int action) {
  if (action == actionShapeMove) paramsGetPanel(pnShapeMove);
  paramsPanelDef *p = paramsGetPanel(pnShape);
  setText(p, pfCountText, "%d", edit3d.shapeSet ? edit3d.shapeSet->nbShapes : 0);
  int curves = 0, points = 0, shapes = 0;
  for (listDef *l = edit3d.selection; l; l = l->next) {
    shape2dDef *shape = ((selected3dDef *)l->element)->shape;
    if (!shape) continue;
    // Counts the entries that really have a shape, which may be fewer than n.
    shapes++;
    curves += shape->nbCurves;
    // Adds the points of each curve of the shape: two curves of 4 and 6 points give 10.
    for (int i = 0; i < shape->nbCurves; i++) points += shape->curves[i]->nbPoints;
  }
  if (!shapes) {
    setText(p, pfCountText2, "no sel. shape");
    setText(p, pfCountText3, "no sel. shape");
    return;
  }
  setText(p, pfCountText2, "%d", curves);
  setText(p, pfCountText3, "%d", points);
  // The zeros are what the fields show while the extent hook is not set.
  float cx = 0, cy = 0, hx = 0, hy = 0;
  if (paramsHooks.shapeExtention) paramsHooks.shapeExtention(&cx, &cy, &hx, &hy);
  p = paramsGetPanel(pnShapeSel);
  setNum(p, pfShapeSelX, cx, edit3d.gridStepX);
  setNum(p, pfShapeSelY, cy, edit3d.gridStepY);
  // These two take the half extents, not coordinates: shapes reaching from 2 to 10 on x show
  // center 6 and 4 here.
  setText(p, pfShapeSelMaxX, "%g", hx);
  setText(p, pfShapeSelMaxY, "%g", hy);
  selected3dDef *entry = firstEntry();
  // The parameters of a circle, rectangle or polygon belong to one curve, so they are shown for a
  // single shape made of a single curve.
  if (n != 1 || !entry->shape || entry->shape->nbCurves != 1) return;
  curve2dDef *c = entry->shape->curves[0];
  float X = edit3d.gridStepX;
  if (c->kind == CURVE2D_CIRCLE) setNum(paramsGetPanel(pnCircleShape), pfShapeA, c->param1, X);
  if (c->kind == CURVE2D_RECTANGLE) {
    p = paramsGetPanel(pnRectangleShape);
    setNum(p, pfShapeA, c->param1, X);
    setNum(p, pfShapeB, c->param2, X);
  }
  if (c->kind == CURVE2D_POLY) {
    p = paramsGetPanel(pnPolyShape);
    // param1 is a float in the record but is shown as a whole number for this kind: 6.0 gives 6.
    setInt(p, pfShapeA, (int)c->param1);
    setNum(p, pfShapeB, c->param2, X);
  }
}

static void refreshShapePoint(int n) {
  paramsGetPanel(pnShape);
  selected3dDef *entry = firstEntry();
  // The index refers to the curve named by the same entry, so both are checked before the point is
  // read.
  if (n != 1 || !entry->curve || entry->index < 0 || entry->index >= entry->curve->nbPoints) return;
  curve2dPtDef *pt = &entry->curve->points[entry->index];
  paramsPanelDef *p = paramsGetPanel(pnCurve2dPt);
  setNum(p, pfPtX, pt->x, edit3d.gridStepX);
  setNum(p, pfPtY, pt->y, edit3d.gridStepY);
  setChoice(p, pfPtContinuity, pt->continuity);
}

/* --- L, M: lights and cameras --- */

/* The object choice of an aim panel: a fresh array of the scene objects'
   names, null-terminated, owned by the combo until the next refresh. */
static void refreshAim(paramsPanelDef *p, editObj3dDef *followed, int vertex, const vector3d *offset) {
  // A negative vertex means that the aim is the object's center: the anchor combo goes to 0 and
  // the vertex text is locked. From 0 on it is a vertex number, and the text can be edited.
  if (vertex < 0) {
    setChoice(p, pfAimAnchor, 0);
    setEnabled(p, pfAimVertex, 0);
    setText(p, pfAimVertex, "Obj. Center");
  } else {
    setChoice(p, pfAimAnchor, 1);
    setEnabled(p, pfAimVertex, 1);
    setText(p, pfAimVertex, "%d", vertex);
  }
  setXYZ(p, pfAimDX, offset, 1);
  grObjDef *f = field(p, pfAimObject);
  // Leaving before the allocation means no array is made that no combo would own.
  if (!f || f->type != grCombo) return;
  comboDef *combo = (comboDef *)f;
  // The former array is freed, but not the strings in it, which belong to the scene objects. The
  // combo's items must therefore be null or an array allocated here.
  if (combo->items) gFree((void *)combo->items);
  int count = nbElem(edit3d.objects);
  // One entry more than there are objects, for the closing null: 3 objects take 4 pointers.
  const char **names = (const char **)gMallocArray((size_t)(count + 1), sizeof(char *));
  int i = 0, chosen = 0;
  for (listDef *l = edit3d.objects; l; l = l->next, i++) {
    editObj3dDef *obj = (editObj3dDef *)l->element;
    names[i] = obj->csg3d.name ? obj->csg3d.name : "";
    // Names are stored in list order, so the chosen index is also the object's position in
    // edit3d.objects. If the followed object is not in the list, entry 0 stays chosen.
    if (obj == followed) chosen = i;
  }
  names[count] = NULL;
  combo->items = names;
  combo->current = chosen;
}

static void refreshLight(int n) {
  selected3dDef *entry = firstEntry();
  if (n != 1 || !entry->light) return;
  modelerLightDef *light = entry->light;
  light3dDef *l = &light->lightDef;
  float X = edit3d.gridStepX;
  paramsPanelDef *p = paramsGetPanel(pnLight);
  setText(p, pfLightName, "%s", light->name ? light->name : "");
  setXYZ(p, pfLightX, &l->position.local, 1);
  setNum(p, pfLightI, l->intensity, X);
  // Each component is masked to its byte before the shift: red 255, green 128 and blue 0 give
  // 0xFF8000. The existing image is reused and only refilled.
  setButtonColor(p, pfLightColor, (l->red & 0xFF) << 16 | (l->green & 0xFF) << 8 | (l->blue & 0xFF), 0);
  p = paramsGetPanel(pnLightFade);
  // A start of 0 is valid, but an end of 0 is not: 0 and 10 fade, while -1 and 10 do not. Without
  // fading both distances show 0 and are locked.
  int fade = l->fallOffStart >= 0 && l->fallOffEnd > 0;
  setCheck(p, pfFadeUse, fade);
  setEnabled(p, pfFadeBegin, fade);
  setEnabled(p, pfFadeEnd, fade);
  setNum(p, pfFadeBegin, fade ? l->fallOffStart : 0, fade ? X : 0);
  setNum(p, pfFadeEnd, fade ? l->fallOffEnd : 0, fade ? X : 0);
  // Keeps the end of the fade from being set before its start: a start of 5 makes 5 the lowest
  // end.
  if (fade) setMin(p, pfFadeEnd, l->fallOffStart);
  // The panels below concern direction, which is shown for spots alone.
  if (!l->spot) return;
  p = paramsGetPanel(pnLightDir);
  setNum(p, pfSpotF, (float)l->innerAngle, 0);
  setNum(p, pfSpotO, (float)l->outerAngle, 0);
  // The outer angle may not go below the inner one: an inner angle of 30 makes 30 its lowest
  // value.
  setMin(p, pfSpotO, (float)l->innerAngle);
  /* z steps by the Z grid step, as every other position field does: the Y
     step would move the target's depth by the height's unit */
  setXYZ(p, pfSpotX, &light->target.local, 1);
  int follows = light->pointedObj != NULL;
  // Choice 0 stands for following an object and 1 for a free target. While an object is followed
  // the target fields are locked, and the aim panel is filled in their place.
  setChoice(p, pfSpotAimTo, follows ? 0 : 1);
  for (int i = 0; i < 3; i++) setEnabled(p, pfSpotX + i, !follows);
  if (follows)
    refreshAim(paramsGetPanel(pnLightPointTo), light->pointedObj, light->pointedVertex, &light->pointOffset.local);
}

static void refreshCamera(int n) {
  selected3dDef *entry = firstEntry();
  if (n != 1 || !entry->camera) return;
  modelerCameraDef *camera = entry->camera;
  paramsPanelDef *p = paramsGetPanel(pnCamera);
  setText(p, pfCamName, "%s", camera->name ? camera->name : "");
  setXYZ(p, pfCamX, &camera->cameraDef.position.local, 1);
  setXYZ(p, pfCamToX, &camera->target.local, 1);
  // The field of view has no grid unit, so it steps by 1.
  setNum(p, pfCamFov, camera->fov, 1.0f);
  int follows = camera->pointedObj != NULL;
  setChoice(p, pfCamAimTo, follows ? 0 : 1);
  // The same rule as for a spot: the target can be typed in unless the camera follows an object.
  for (int i = 0; i < 3; i++) setEnabled(p, pfCamToX + i, !follows);
  if (follows)
    refreshAim(paramsGetPanel(pnCameraAim), camera->pointedObj, camera->pointedVertex, &camera->pointOffset.local);
}

/* --- tools with panels of their own --- */

static void refreshMorph(void) {
  paramsPanelDef *p = paramsGetPanel(pnMorph);
  editObj3dDef *obj = edit3d.morphObj;
  setText(p, pfMorphObjName, "%s", obj && obj->csg3d.name ? obj->csg3d.name : "");
  morph3dTargetDef *target = edit3d.morphTarget;
  if (target) {
    setText(p, pfMorphName, "%s", target->name ? target->name : "");
    setEnabled(p, pfMorphName, 1);
    setText(p, pfMorphNumVertices, "%d", target->nbVertices);
  } else {
    // Clears what an earlier target left behind and locks the name, as there is nothing to rename.
    setText(p, pfMorphName, "");
    setEnabled(p, pfMorphName, 0);
    setText(p, pfMorphNumVertices, "");
  }
}

static void refreshProjector(void) {
  textureProjectionDef *proj = edit3d.projection;
  if (!proj) return;
  static const char *const types[3] = {"Plane", "Cylindre", "Sphere"};
  paramsPanelDef *p = paramsGetPanel(pnTextureProj);
  // The type indexes a table of three names, so the range is tested first; an unknown type shows
  // an empty text.
  setText(p, pfProjType, "%s", proj->projType >= 0 && proj->projType < 3 ? types[proj->projType] : "");
  // A null face list means that the projection covers the whole object; otherwise the number of
  // listed faces is shown.
  if (proj->faces)
    setText(p, pfProjOn, "%d faces", nbElem(proj->faces));
  else
    setText(p, pfProjOn, "Object");
  setText(p, pfProjTexture, "%s", proj->colourTexture && proj->colourTexture->name ? proj->colourTexture->name : "");
  setText(p, pfProjName, "%s", proj->name ? proj->name : "");
  p = paramsGetPanel(pnTextureProjPos);
  float X = edit3d.gridStepX;
  // Reads x, y and z as an array starting at x, so the three floats must stay adjacent and in this
  // order in the vector.
  for (int i = 0; i < 3; i++) setNum(p, pfPosX + i, (&proj->position.local.x)[i], X);
  if (proj->projType == TXTPROJ_PLANE) {
    p = paramsGetPanel(pnTextureProjPlane);
    setNum(p, pfProjPlaneW, proj->size.local.x, X);
    setNum(p, pfProjPlaneH, proj->size.local.y, X);
  }
  if (proj->projType == TXTPROJ_CYLINDER) {
    p = paramsGetPanel(pnTextureProjCyl);
    // Of the shared size vector a cylinder uses z as its height, while a plane uses x and y.
    setNum(p, pfProjCylHeight, proj->size.local.z, X);
    setNum(p, pfProjCylLoops, proj->loops, X);
  }
}

int win3dUpdateParams(void) {
  // The container is fetched on first use. If it is still null the fields are refreshed all the
  // same and just the drawing at the end is left out.
  if (!params) params = win3dGetParams();
  int action = edit3d.action;
  int n = nbElem(edit3d.selection);
  int bySelection = 0;
  switch (action) {
    case actionMirorSelect:
    case actionMirorThickness:
      // The thickness moves in half grid steps: a grid step of 1 gives 0.5.
      setNum(paramsGetPanel(pnMiror), pfMirorThickness, edit3d.mirorThickness, edit3d.gridStepX / 2);
      break;
    case actionMorph: refreshMorph(); break;
    case actionMorphFaceSelect:
    case actionMorphEdit:
      refreshMorph();
      // These tools show the morph panel and also work on a selection, so both sets of panels are
      // refreshed.
      bySelection = 1;
      break;
    case actionMorphPlay:
      // The hooks run in this order so that the weight panels are set up before values go into
      // them.
      if (paramsHooks.morphTargetInit) paramsHooks.morphTargetInit();
      if (paramsHooks.morphTargetUpdate) paramsHooks.morphTargetUpdate();
      break;
    case actionTextureProj: refreshProjector(); break;
    case actionScriptModifier:
      if (paramsHooks.scriptUpdate) paramsHooks.scriptUpdate();
      break;
    default: bySelection = 1; break;
  }
  if (bySelection) {
    switch (edit3d.selectKind) {
      case selKindObject:
        // Returning here skips objDraw below, so the container keeps what was drawn last.
        if (!refreshObjects(n)) return 1;
        break;
      case selKindFace: refreshFaces(n, action); break;
      case selKindVertex: refreshVertices(n, action); break;
      case selKindEdge: refreshEdges(n, action); break;
      case selKindBlob: refreshBlob(n); break;
      case selKindBone:
        if (!refreshBones(n, action)) return 1;
        break;
      case selKindCurve3dPoint: refreshCurve3d(n); break;
      case selKindShape: refreshShapes(n, action); break;
      case selKindShapePoint: refreshShapePoint(n); break;
      case selKindLight: refreshLight(n); break;
      case selKindCamera: refreshCamera(n); break;
      // Patch points have no fields to refresh; the container is still drawn.
      case selKindPatchPoint: break;
    }
  }
  if (params) objDraw(params);
  return 1;
}
