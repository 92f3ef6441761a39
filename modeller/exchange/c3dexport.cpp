/* The C source export of one mesh. */
#include "c3dexport.h"

#include <math.h>
#include <string.h>

#include "3dface.h"
#include "safefile.h"
#include "zkmem.h"

// Writes one mesh as C source made of positional initialisers. save3dObjectInC turns the caller's
// prefix into an identifier, then prints materials, point arrays, per-face arrays, faces, edges
// and last the object record, so that a name is defined before an initialiser refers to it. The
// tests cHasCorners and cHasTexture decide both whether a face's array is written and whether
// cFace names it, so the two passes have to stay in step. Rasterisers are written by name, and one
// without a known mode gets the no-shading name.
const char *faceDrawFuncName(draw3dFaceFunc func) {
  int mode = draw3dFaceFuncMode(func);
  return mode >= 0 ? draw3dFaceFuncNameList[mode] : draw3dFaceFuncNameList[DRAW3D_NO_SHADING];
}

/* A float literal: "%#g" and "f", 0 for a value that is not finite. */
static void cFloat(FILE *file, float value) { fprintf(file, "%#gf", isfinite(value) ? (double)value : 0.0); }

// A vector of 1, 0, 0 prints as {{1.00000f, 0.00000f, 0.00000f}}. The "#" in cFloat keeps the
// decimal point, because "1f" is not a valid C constant.
static void cVector(FILE *file, const vector3d *v) {
  fprintf(file, "{{");
  cFloat(file, v->x);
  fprintf(file, ", ");
  cFloat(file, v->y);
  fprintf(file, ", ");
  cFloat(file, v->z);
  fprintf(file, "}}");
}

/* text as a C string literal. */
static void cString(FILE *file, const char *text) {
  fputc('"', file);
  // Bytes are read as unsigned so that those above 127 do not turn negative and pass for control
  // characters; they go out unchanged. A null text gives an empty literal.
  for (const unsigned char *c = (const unsigned char *)(text ? text : ""); *c; c++) {
    if (*c == '"' || *c == '\\')
      fprintf(file, "\\%c", *c);
    else if (*c < 32 || *c == 127)
      fprintf(file, "\\%03o", *c);
    else
      fputc(*c, file);
  }
  fputc('"', file);
}

/* A material's name in the file: "Mat" and its id (a negative id as
   "Matm" and its magnitude). */
static void cMaterialName(FILE *file, const char *prefix, int id) {
  // A minus sign cannot stand in an identifier. Negating as unsigned also works for the smallest
  // int, whose magnitude does not fit an int: -5 gives Matm5.
  if (id < 0)
    fprintf(file, "%sMatm%u", prefix, 0u - (unsigned)id);
  else
    fprintf(file, "%sMat%d", prefix, id);
}

// The values are matched to rawMaterialDef by position alone, so their order here has to follow
// the order of its fields. The prefix goes out unchanged and must already be a valid start of an
// identifier; save3dObjectInC passes the result of cPrefix.
void printRawMaterialInC(const rawMaterialDef *m, const char *prefix, FILE *file) {
  fprintf(file, "rawMaterialDef ");
  cMaterialName(file, prefix, m->id);
  fprintf(file, " = {\n  %d,\n  ", m->id);
  cString(file, m->name);
  fprintf(file, ",\n");
  const unsigned char *colors[3] = {m->ambientColor, m->diffuseColor, m->specularColor};
  for (const unsigned char *c : colors) fprintf(file, "  {%d, %d, %d}, \n", c[0], c[1], c[2]);
  fprintf(file, "  %d,\n  %d,\n  %d,\n  %d,\n", m->shininess, m->transparency, m->reflexivity, m->smoothGroup);
  fprintf(file, "  0, 0, NULL\n};\n\n");
}

/* The prefix as a C identifier; a new tracked text. */
static char *cPrefix(const char *prefix) {
  if (!prefix) prefix = "";
  size_t n = strlen(prefix);
  // A C name cannot be empty or start with a digit: "3d car" becomes "_3d_car" and an empty prefix
  // becomes "_".
  int lead = n == 0 || (prefix[0] >= '0' && prefix[0] <= '9');
  // Two bytes beyond the text: one for the leading "_" and one for the terminator. The caller
  // frees the result.
  char *text = (char *)gMalloc((int)n + 2);
  char *out = text;
  if (lead) *out++ = '_';
  for (size_t i = 0; i < n; i++) {
    char c = prefix[i];
    int keep = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
    *out++ = keep ? c : '_';
  }
  *out = 0;
  return text;
}

// Needs a count above 0, since the closing brace is written with the last point. Just the local
// vector is given; C sets the remaining members of each point to zero.
static void cPoints(FILE *file, const char *prefix, const char *what, const point3dDef *points, int count) {
  fprintf(file, "point3dDef %s%s[%d] =\n{\n", prefix, what, count);
  for (int i = 0; i < count; i++) {
    fprintf(file, "  ");
    cVector(file, &points[i].local);
    fprintf(file, i + 1 < count ? ",\n" : "\n};\n\n");
  }
}

// Also needs at least one index, because the last one closes the initialiser. The face number is
// padded to three digits as a minimum: face 7 gives VertexIndexes007, face 1234 keeps its four
// digits.
static void cIndexes(FILE *file, const char *prefix, const char *what, int face, const int *indexes, int count) {
  fprintf(file, "int %s%s%03d[%d] = { ", prefix, what, face, count);
  for (int k = 0; k < count; k++) fprintf(file, k + 1 < count ? "%d, " : "%d };\n", indexes[k]);
}

/* 1 when the face has arrays worth writing. */
static int cHasCorners(const face3dDef *face) { return face->nbPoints > 0 && face->points; }
// Corners are required too, as the texture positions are counted by nbPoints.
static int cHasTexture(const face3dDef *face) { return cHasCorners(face) && face->texture >= 0 && face->texturePos; }

// Writes one element of the face array. The array names are rebuilt from the prefix and face
// number, so they must be formed exactly as in cIndexes and in the texture loop of
// save3dObjectInC.
static void cFace(FILE *file, const char *prefix, const obj3dDef *mesh, int i) {
  const face3dDef *f = &mesh->faces[i];
  int corners = cHasCorners(f);
  fprintf(file, "  {%d, ", corners ? f->nbPoints : 0);
  if (corners)
    fprintf(file, "%sVertexIndexes%03d, ", prefix, i);
  else
    fprintf(file, "NULL, ");
  if (corners && f->normals)
    fprintf(file, "%sNormalIndexes%03d, ", prefix, i);
  else
    fprintf(file, "NULL, ");
  // A texture number without usable positions is written as -1, so the number and the array
  // pointer agree.
  if (cHasTexture(f))
    fprintf(file, "%d, %d, %d, %sTexturePos%03d, \n", f->texture, f->glossTexture, f->bumpTexture, prefix, i);
  else
    fprintf(file, "-1, %d, %d, NULL, \n", f->glossTexture, f->bumpTexture);
  fprintf(file, "   %uu,\n   ", (unsigned)f->faceWord);
  cVector(file, &f->normal.local);
  fprintf(file, ", ");
  cFloat(file, f->D);
  fprintf(file, ", \n   0, 0, NULL, 0.0f, \n");
  fprintf(file, "   %d, %d, %d, 0, %d, %d, %d, %d, \n", f->ambient, f->diffuse, f->thirdLevel, f->red, f->green,
          f->blue, f->color);
  const rawMaterialDef *m = f->material;
  // Ids 0 and 1 stand for the built-in materials even when the face holds another record with that
  // id. save3dObjectInC skips the same cases when it defines materials, so changing one test alone
  // would leave a name undefined.
  if (!m || m == &defaultMat || m->id == 0) {
    fprintf(file, "   &defaultMat,\n");
  } else if (m == &defaultSmoothMat || m->id == 1) {
    fprintf(file, "   &defaultSmoothMat,\n");
  } else {
    fprintf(file, "   &");
    cMaterialName(file, prefix, m->id);
    fprintf(file, ",\n");
  }
  fprintf(file, "   &%s }", faceDrawFuncName(f->drawFunc));
  fprintf(file, i + 1 < mesh->nbFaces ? ",\n" : "\n};\n\n");
}

/* The index of a face pointer in the mesh's array, 0 when it lies outside. */
static int cFaceIndex(const obj3dDef *mesh, const face3dDef *face) {
  // The range test comes before the subtraction, which has a meaning only for pointers into the
  // same array.
  if (face < mesh->faces || face >= mesh->faces + mesh->nbFaces) return 0;
  return (int)(face - mesh->faces);
}

// Leaves the initialiser open on both ways out; save3dObjectInC writes the closing brace.
static void cObject(FILE *file, const char *prefix, const obj3dDef *mesh) {
  fprintf(file, "  /* the 3D object */\nobj3dDef %sObj =\n{\n", prefix);
  // A count is kept only when its pointer is set, the same condition under which the array was
  // written.
  const struct {
    int count;
    const char *name;
  } arrays[] = {{mesh->nbPoints > 0 && mesh->points ? mesh->nbPoints : 0, "Vertices"},
                {mesh->nbNormals > 0 && mesh->normals ? mesh->nbNormals : 0, "Normals"},
                {mesh->nbFaces > 0 && mesh->faces ? mesh->nbFaces : 0, "Faces"},
                {mesh->nbSegments > 0 && mesh->segments ? mesh->nbSegments : 0, "Segments"}};
  for (const auto &a : arrays) {
    if (a.count)
      fprintf(file, "  %d, %s%s, \n", a.count, prefix, a.name);
    else
      fprintf(file, "  0, NULL, \n");
  }
  fprintf(file, "  0, NULL, \n");
  fprintf(file, "  NULL, 0.0f, 0.0f, {{0.0f, 0.0f, 0.0f}},  /* light */\n");
  // Limited to 0 through 3, so a count of 5 writes three centres and three radii and a negative
  // one writes none.
  int spheres = mesh->nbSpheres < 0 ? 0 : mesh->nbSpheres > 3 ? 3 : mesh->nbSpheres;
  if (!spheres) {
    fprintf(file, "  0\n");
    return;
  }
  fprintf(file, "  %d, { ", spheres);
  for (int i = 0; i < spheres; i++) {
    cVector(file, &mesh->sphereCentres[i].local);
    fprintf(file, i + 1 < spheres ? ", " : " }, ");
  }
  fprintf(file, " {");
  for (int i = 0; i < spheres; i++) {
    cFloat(file, mesh->sphereRadii[i]);
    fprintf(file, i + 1 < spheres ? ", " : "}\n");
  }
}

int save3dObjectInC(const char *path, const obj3dDef *mesh, const char *prefixText) {
  if (!path || !mesh) return 0;
  safeFileDef sf;
  FILE *file = safeFileOpen(&sf, path, "w");
  if (!file) return 0;
  // Made only after the file is open, so the early returns have nothing to free.
  char *prefix = cPrefix(prefixText);
  fprintf(file, "#include <stdlib.h>\n#include <stdio.h>\n\n\n#include \"3d.h\"\n#include \"3dface.h\"\n\n");
  fprintf(file, "  /* the raw materials */\n");
  for (int i = 0; i < mesh->nbFaces; i++)
    if (mesh->faces[i].material) mesh->faces[i].material->exported = 0;
  /* one definition per id: a second record of an id already written is
     referred to under the first one's name */
  listDef *written = NULL;
  for (int i = 0; i < mesh->nbFaces; i++) {
    rawMaterialDef *m = mesh->faces[i].material;
    // The mark spares a record shared by many faces from being handled again. It is changed
    // through the face's pointer although the mesh itself is const.
    if (!m || m->exported || m == &defaultMat || m == &defaultSmoothMat || m->id == 0 || m->id == 1) continue;
    m->exported = 1;
    int seen = 0;
    // The mark cannot tell that two separate records share an id, so the ids written so far are
    // searched as well; defining Mat7 twice would not compile.
    for (listDef *n = written; n && !seen; n = n->next) seen = ((rawMaterialDef *)n->element)->id == m->id;
    if (seen) continue;
    printRawMaterialInC(m, prefix, file);
    addElem(&written, m);
  }
  freeList(&written);
  if (mesh->nbPoints > 0 && mesh->points) {
    fprintf(file, "  /* the vertex array */\n");
    cPoints(file, prefix, "Vertices", mesh->points, mesh->nbPoints);
  }
  if (mesh->nbNormals > 0 && mesh->normals) {
    fprintf(file, "  /* the normal array */\n");
    cPoints(file, prefix, "Normals", mesh->normals, mesh->nbNormals);
  }
  fprintf(file, "  /* the vertex index array of the faces*/\n");
  for (int i = 0; i < mesh->nbFaces; i++)
    if (cHasCorners(&mesh->faces[i]))
      cIndexes(file, prefix, "VertexIndexes", i, mesh->faces[i].points, mesh->faces[i].nbPoints);
  fprintf(file, "\n  /* the normal index array of the faces*/\n");
  for (int i = 0; i < mesh->nbFaces; i++)
    if (cHasCorners(&mesh->faces[i]) && mesh->faces[i].normals)
      cIndexes(file, prefix, "NormalIndexes", i, mesh->faces[i].normals, mesh->faces[i].nbPoints);
  fprintf(file, "\n  /* the texture pos array of the faces*/\n");
  for (int i = 0; i < mesh->nbFaces; i++) {
    const face3dDef *f = &mesh->faces[i];
    if (!cHasTexture(f)) continue;
    fprintf(file, "texturePosDef %sTexturePos%03d[%d] = { ", prefix, i, f->nbPoints);
    for (int k = 0; k < f->nbPoints; k++)
      fprintf(file, k + 1 < f->nbPoints ? "{%d, %d}, " : "{%d, %d} };\n", f->texturePos[k].u, f->texturePos[k].v);
  }
  fprintf(file, "\n");
  if (mesh->nbFaces > 0 && mesh->faces) {
    fprintf(file, "  /* the face array */\nface3dDef %sFaces[%d] =\n{\n", prefix, mesh->nbFaces);
    for (int i = 0; i < mesh->nbFaces; i++) cFace(file, prefix, mesh, i);
  }
  if (mesh->nbSegments > 0 && mesh->segments) {
    fprintf(file, "  /* the edge array */\nsegmentDef %sSegments[%d] =\n{\n", prefix, mesh->nbSegments);
    for (int i = 0; i < mesh->nbSegments; i++) {
      const segmentDef *s = &mesh->segments[i];
      // Edges point into the face array by offset, which needs that array to have been written;
      // without it both face pointers are NULL.
      if (mesh->nbFaces > 0 && mesh->faces)
        fprintf(file, "  {%d, %sFaces + %d, %d, %sFaces + %d, 0, 0, 0, 0}", s->p1, prefix, cFaceIndex(mesh, s->face1),
                s->p2, prefix, cFaceIndex(mesh, s->face2));
      else
        fprintf(file, "  {%d, NULL, %d, NULL, 0, 0, 0, 0}", s->p1, s->p2);
      fprintf(file, i + 1 < mesh->nbSegments ? ",\n" : "\n};\n\n");
    }
  }
  cObject(file, prefix, mesh);
  fprintf(file, "};\n\n\n");
  gFree(prefix);
  return safeFileClose(&sf);
}
