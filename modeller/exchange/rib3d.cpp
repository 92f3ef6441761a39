/* The RenderMan bytestream writer and the "RIB export" window. */
#include "rib3d.h"

#include <math.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "askstring.h"
#include "csg3d.h"
#include "dlgparts.h"
#include "gr_files.h"
#include "grcombo.h"
#include "grradio.h"
#include "launch.h"
#include "meshxchg.h"
#include "pov3d.h"
#include "safefile.h"
#include "util.h"
#include "zkmem.h"

// Writes the scene as RenderMan scene text and runs the modal window that gathers its path, camera
// and image settings. modeler3dToRibFile sends the head, camera and lights through the safe
// writer, then each visible object as a quadric if its kind and materials allow it, otherwise as
// polygons with texture images saved beside the scene. These settings link the two halves: the
// window copies its fields here just before writing, and the writer reads them from here, so other
// callers set them first. The window's single static record keeps its field values between
// openings.
ribExportSettingsDef ribExportSettings = {320, 240, 0, 0, 60};

/* The object's name with blanks, tabs, line breaks and "/" made "_" (it
   names an identifier and image files beside the scene); a new tracked
   text. */
static char *ribCleanName(const char *name) {
  char *text = gStrdup(name ? name : "");
  // The cast to unsigned matters: bytes above 127, such as accented letters, would be negative in
  // a signed char and be replaced as control characters.
  for (char *c = text; *c; c++)
    if (*c == ' ' || *c == '\t' || *c == '/' || (unsigned char)*c < 32) *c = '_';
  return text;
}

/* text as a quoted string: quotes and backslashes escaped, line breaks
   and other control characters made blanks. */
static void ribWriteString(FILE *file, const char *text) {
  fputc('"', file);
  for (const char *c = text; *c; c++) {
    // The backslash goes out first, then the character itself: a"b is written as a\"b.
    if (*c == '"' || *c == '\\') fputc('\\', file);
    fputc((unsigned char)*c < 32 ? ' ' : *c, file);
  }
  fputc('"', file);
}

static void cross(vector3d *out, const vector3d *a, const vector3d *b) {
  // out must be neither a nor b, since x is stored before y and z are computed from the inputs' x.
  out->x = a->y * b->z - a->z * b->y;
  out->y = a->z * b->x - a->x * b->z;
  out->z = a->x * b->y - a->y * b->x;
}

static void normalise(vector3d *v) {
  float l = sqrtf(v->x * v->x + v->y * v->y + v->z * v->z);
  // A vector of length 0 is left as it is rather than divided by 0.
  if (l > 0) {
    v->x /= l;
    v->y /= l;
    v->z /= l;
  }
}

static float dot(const vector3d *a, const vector3d *b) { return a->x * b->x + a->y * b->y + a->z * b->z; }

static void ribWriteCamera(FILE *file, modelerCameraDef *camera) {
  // The aim must be current before the direction is read below.
  updateModelerCamera(camera);
  fprintf(file, "Projection \"perspective\" \"fov\" [ %g ]\n", camera->fov);
  // A lens of diameter 0 is a pinhole: the huge f-stop keeps everything sharp, and the division by
  // the diameter further down is avoided.
  if (ribExportSettings.lensDiameter == 0) {
    fprintf(file, "DepthOfField 1e+38 1e-10 1\n");
  } else {
    int width = ribExportSettings.width < 1 ? 1 : ribExportSettings.width;
    int height = ribExportSettings.height < 1 ? 1 : ribExportSettings.height;
    /* the real aspect, not the whole quotient: a portrait image would
       give 0 and with it a focal length of 0 */
    double q = (double)width / height;
    // fov is in degrees, so fov * pi / 360 is half the angle in radians. With 320 x 240 and a fov
    // of 90, q is 1.333, the tangent 1 and f 1.333; a lens diameter of 0.5 then gives an f-stop of
    // 2.667.
    double f = q / tan(camera->fov * M_PI / 360.0);
    fprintf(file, "DepthOfField %g %g %g\n", f / ribExportSettings.lensDiameter, f, ribExportSettings.focalDistance);
  }
  vector3d d = camera->cameraDef.direction.local, u, r, side;
  /* looking along y, the up reference is z: taking y itself would give an
     up vector along the direction and no right vector at all */
  vector3d reference = {0, 1, 0};
  if (d.x == 0 && d.z == 0) reference = {0, 0, 1};
  // Builds the camera's axes around d. For d = (0, 0, 1) the side is (1, 0, 0), the up vector u
  // (0, 1, 0) and the right vector r (1, 0, 0). The side needs no normalising because u is
  // normalised after it; r then has the length of d.
  cross(&side, &reference, &d);
  cross(&u, &d, &side);
  normalise(&u);
  cross(&r, &u, &d);
  const vector3d p = camera->cameraDef.position.local;
  // The axes stand in the columns, for points taken as row vectors. The last row is minus the
  // camera's position measured along each axis, which brings the camera itself to the origin.
  fprintf(file, "Transform [ %g %g %g 0\n", r.x, u.x, d.x);
  fprintf(file, "            %g %g %g 0\n", r.y, u.y, d.y);
  fprintf(file, "            %g %g %g 0\n", r.z, u.z, d.z);
  fprintf(file, "            %g %g %g 1 ]\n", -dot(&p, &r), -dot(&p, &u), -dot(&p, &d));
}

static void ribWriteLight(FILE *file, const modelerLightDef *light, int number) {
  const light3dDef *l = &light->lightDef;
  // Both formats take the light's number, its handle in the file. The two shader names are not
  // among RenderMan's standard lights, so the renderer has to be given them; their extra
  // parameters are declared at the head of the file.
  fprintf(file, l->spot ? "LightSource \"zkSpotlight\" %d " : "LightSource \"zkPointlight\" %d ", number);
  fprintf(file, " \"intensity\" [ %g ]", l->intensity);
  fprintf(file, " \"lightcolor\" [%g %g %g]", l->red / 255.0, l->green / 255.0, l->blue / 255.0);
  fprintf(file, " \"from\" [%g %g %g] ", l->position.local.x, l->position.local.y, l->position.local.z);
  // Fading is written when the start is not 0 and the end is positive; otherwise both parameters
  // are left out and the shader's own defaults hold.
  if (l->fallOffStart != 0 && l->fallOffEnd > 0)
    fprintf(file, " \"fadebegin\" [ %g ] \"fadeend\" [ %g ] ", l->fallOffStart, l->fallOffEnd);
  if (l->spot) {
    fprintf(file, " \"to\" [%g %g %g] ", light->target.local.x, light->target.local.y, light->target.local.z);
    // The cone angles are kept in degrees and written in radians: 45 becomes 0.785398.
    fprintf(file, " \"conefull\" [ %g ] \"coneoff\" [ %g ]", l->innerAngle * M_PI / 180.0,
            l->outerAngle * M_PI / 180.0);
  }
  fprintf(file, "\n");
}

// The length of the colour taken as a vector, from 0 for black to about 441.67 for white. The
// integer sum is at most 195075, so it cannot overflow.
static float colorLength(const unsigned char *c) { return sqrtf((float)(c[0] * c[0] + c[1] * c[1] + c[2] * c[2])); }

static void ribWriteSurface(FILE *file, const rawMaterialDef *material, const char *texture) {
  if (!material) material = &defaultMat;
  float d = colorLength(material->diffuseColor), a = colorLength(material->ambientColor),
        s = colorLength(material->specularColor);
  // The three lengths are shared out as weights that add up to 1: ambient 50, diffuse 100 and
  // specular 50 give Ka 0.25, Kd 0.5 and Ks 0.25. With all three black the sum is 0, and zeros are
  // written instead of dividing by it.
  float t = d + a + s;
  fprintf(file, texture ? "Surface \"paintedplastic\" " : "Surface \"plastic\" ");
  if (t == 0)
    fprintf(file, "\"Ka\" [%g] \"Kd\" [%g] \"Ks\" [%g]", 0.0, 0.0, 0.0);
  else
    fprintf(file, "\"Ka\" [%g] \"Kd\" [%g] \"Ks\" [%g]", a / t, d / t, s / t);
  /* a shininess of 0 reads as 1: the roughness stays finite */
  double roughness = material->shininess ? 1.0 / material->shininess : 1.0;
  fprintf(file, "\"roughness\" [%g] \"specularcolor\" [%g %g %g] ", roughness, material->specularColor[0] / 255.0,
          material->specularColor[1] / 255.0, material->specularColor[2] / 255.0);
  if (texture) {
    fprintf(file, "\"texturename\" ");
    ribWriteString(file, texture);
  }
  // The surface colour is the diffuse one. The ambient colour counts through its length in Ka
  // alone, so its hue does not reach the file.
  fprintf(file, "\nColor [ %g %g %g ]\n", material->diffuseColor[0] / 255.0, material->diffuseColor[1] / 255.0,
          material->diffuseColor[2] / 255.0);
}

/* One per pair of material and texture index among an object's faces. */
typedef struct {
  rawMaterialDef *material; /* not owned */
  int texture;
  // Number in the image's name, counted from 0 in the order in which the faces first use each
  // pair.
  int part;
  char *fileName; /* owned */
  // Set after the first attempt to save the image, even a failed one, so that many faces sharing
  // the part cause one attempt.
  int written;
} ribTexturePartDef;

static void freeRibPart(void *element) {
  ribTexturePartDef *part = (ribTexturePartDef *)element;
  gFree(part->fileName);
  gFree(part);
}

static ribTexturePartDef *ribFindPart(listDef *parts, const face3dDef *face) {
  for (listDef *n = parts; n; n = n->next) {
    ribTexturePartDef *p = (ribTexturePartDef *)n->element;
    // Materials are compared by record, not by value: two equal materials in separate records get
    // separate parts and image files.
    if (p->material == face->material && p->texture == face->texture) return p;
  }
  return NULL;
}

static void ribWriteHead(FILE *file, const char *name) {
  // Opens an attribute block and a transform block; the caller has to close both with TransformEnd
  // and AttributeEnd.
  fprintf(file, "AttributeBegin\nAttribute \"identifier\" \"name\" [ ");
  ribWriteString(file, name);
  fprintf(file, " ]\nTransformBegin\n");
}

/* The object's polygons, named name (unique in the scene) with its texture
   images after it; 0 when an image could not be saved. */
static int ribWriteMesh(FILE *file, const char *path, const editObj3dDef *object, const char *name) {
  obj3dDef *copy = renderConvexCopy(&object->mesh);
  // Without a copy nothing is written, and this does not count as a missing image.
  if (!copy) return 1;
  int saved = 1;
  listDef *parts = NULL;
  if (copy->nbTextures > 0) {
    char *folder = gStrdup(filePath(path));
    int next = 0;
    for (int i = 0; i < copy->nbFaces; i++) {
      // A first pass over the faces fixes the parts and file names before any polygon is written.
      // Faces without a texture take a number as well, so if the first face is plain and the
      // second textured, the image gets 001.
      if (ribFindPart(parts, &copy->faces[i])) continue;
      ribTexturePartDef *part = (ribTexturePartDef *)gMalloc((int)sizeof(ribTexturePartDef));
      part->material = copy->faces[i].material;
      part->texture = copy->faces[i].texture;
      part->part = next++;
      // For example, folder "out/", name "Box" and part 0 give "out/Box000.tif".
      part->fileName = launchText("%s%s%03d.tif", folder, name, part->part);
      part->written = 0;
      addElem(&parts, part);
    }
    gFree(folder);
  }
  ribWriteHead(file, name);
  for (int i = 0; i < copy->nbFaces; i++) {
    const face3dDef *face = &copy->faces[i];
    // Stays null for a face without a texture, which leaves out the texture coordinates below.
    const midmapDef *map = NULL;
    if (face->texture < 0) {
      ribWriteSurface(file, face->material, NULL);
    } else {
      // Found for each textured face, because the first pass went over the same faces of the same
      // copy.
      ribTexturePartDef *part = ribFindPart(parts, face);
      map = copy->textures[face->texture];
      // The image is saved when the first face that needs it comes up. A failure is remembered in
      // saved and the scene text goes on, still naming that image.
      if (!part->written) {
        rasterDef *raster = midmapToRaster(map);
        if (!saveRaster(raster, part->fileName)) saved = 0;
        freeRaster(raster);
        part->written = 1;
      }
      ribWriteSurface(file, face->material, part->fileName);
    }
    fprintf(file, "  Polygon \"P\" [");
    for (int k = 0; k < face->nbPoints; k++) {
      const vector3d *p = &copy->points[face->points[k]].local;
      fprintf(file, " %g %g %g ", p->x, p->y, p->z);
    }
    fprintf(file, "] ");
    // Normals are given per corner, in the same order as the points, and left out when the face
    // has none.
    if (face->normals) {
      fprintf(file, "\"N\" [");
      for (int k = 0; k < face->nbPoints; k++) {
        const vector3d *n = &copy->normals[face->normals[k]].local;
        fprintf(file, " %g %g %g ", n->x, n->y, n->z);
      }
      fprintf(file, "]");
    }
    // Positions are divided by the map's size and lowered by 1, so u from width to twice the width
    // becomes 0 to 1: with a width of 256, u = 384 gives 0.5.
    if (map) {
      fprintf(file, " \"st\" [");
      for (int k = 0; k < face->nbPoints; k++)
        fprintf(file, " %g %g ", (float)face->texturePos[k].u / map->width - 1,
                (float)face->texturePos[k].v / map->height - 1);
      fprintf(file, "]");
    }
    fprintf(file, "\n");
  }
  // The file names are used up to the last face, so the parts are freed after the loop.
  freeListAndElems(&parts, freeRibPart);
  freeObj3d(copy);
  fprintf(file, "TransformEnd\nAttributeEnd\n\n\n");
  return saved;
}

/* A quadric of the kinds 2, 3, 17 and 18; 0 (nothing written) when its
   faces do not share one material. */
static int ribWriteQuadric(FILE *file, const editObj3dDef *object) {
  const csg3dDef *c = &object->csg3d;
  // This test comes before any output, so that on 0 the caller can still write the object as
  // polygons. Cylinders and cones accept separate materials with equal values; spheres and tori
  // need the same record on every face. A 1 also means there is a first face to take the material
  // from.
  if (!renderOneMaterial(&object->mesh, c->id != CSG_CYLINDER && c->id != CSG_CONE)) return 0;
  char *name = ribCleanName(c->name);
  ribWriteHead(file, name);
  gFree(name);
  ribWriteSurface(file, object->mesh.faces[0].material, NULL);
  const float(*m)[4] = c->matrix.m;
  // The matrix goes out transposed: its translation is in the fourth column (m[0][3], m[1][3],
  // m[2][3]), while RIB expects it in the last row.
  fprintf(file, "Transform [ %g %g %g 0\n", m[0][0], m[1][0], m[2][0]);
  fprintf(file, "            %g %g %g 0\n", m[0][1], m[1][1], m[2][1]);
  fprintf(file, "            %g %g %g 0\n", m[0][2], m[1][2], m[2][2]);
  fprintf(file, "            %g %g %g 1 ]\n", m[0][3], m[1][3], m[2][3]);
  const float *f = c->floatParams;
  switch (c->id) {
    // Radius, then the lowest and highest z, then a full turn: the whole sphere.
    case CSG_SPHERE: fprintf(file, "Sphere %g %g %g 360\n", f[0], -f[0], f[0]); break;
    case CSG_CYLINDER:
      // The cylinder is centred on the origin along z: radius 5 and height 20 give "Cylinder 5 -10
      // 10 360".
      fprintf(file, "Cylinder %g %g %g 360\n", f[0], -f[1] / 2, f[1] / 2);
      // The caps are separate disks, written when their flags are 1. The negative sweep turns the
      // lower disk over so that it faces outwards, away from the upper one.
      if (c->intParams[3] == 1) fprintf(file, "Disk %g %g -360\n", -f[1] / 2, f[0]);
      if (c->intParams[2] == 1) fprintf(file, "Disk %g %g 360\n", f[1] / 2, f[0]);
      break;
    case CSG_CONE:
      // The height comes first, then the base radius. The base lies at z = 0, where the optional
      // disk closes it, facing down.
      fprintf(file, "Cone %g %g 360\n", f[1], f[0]);
      if (c->intParams[1] == 1) fprintf(file, "Disk 0 %g -360\n", f[0]);
      break;
    // Reached by tori, the one kind left among the four that the caller passes: the ring's radius
    // first, then the tube's.
    default: fprintf(file, "Torus %g %g 0 360 360\n", f[0], f[1]); break;
  }
  fprintf(file, "TransformEnd\nAttributeEnd\n\n\n");
  return 1;
}

int modeler3dToRibFile(const char *path, modelerCameraDef *camera, listDef *, listDef *lights, listDef *objects) {
  if (!path || !camera) return 0;
  safeFileDef sf;
  // From here on there is no early return, so each opened file reaches safeFileClose, which
  // decides whether the scene was written.
  FILE *file = safeFileOpen(&sf, path, "w");
  if (!file) return 0;
  fprintf(file, "## Created by Trelliant\n\n");
  // Parameters that are not standard must be declared before the lights use them.
  fprintf(file, "Declare \"conefull\" \"float\"\nDeclare \"coneoff\" \"float\"\n");
  fprintf(file, "Declare \"fadebegin\" \"float\"\nDeclare \"fadeend\" \"float\"\n\n\n");
  char *image = launchPathWithSuffix(path, ".tiff");
  fprintf(file, "Display ");
  ribWriteString(file, image);
  gFree(image);
  fprintf(file, " \"file\" %s\n", ribExportSettings.alpha ? "\"rgba\"" : "\"rgb\"");
  fprintf(file, "ShadingRate 4.000000\nFrameBegin 0\n");
  // Sizes below 1 are written as 1, as in the depth of field computation.
  fprintf(file, "Format %d %d 1.000000\n", ribExportSettings.width < 1 ? 1 : ribExportSettings.width,
          ribExportSettings.height < 1 ? 1 : ribExportSettings.height);
  // The camera must come before WorldBegin, because the transform in force at that point becomes
  // the one from world to camera.
  ribWriteCamera(file, camera);
  fprintf(file, "WorldBegin\nAttribute \"light\" \"shadows\" \"on\"\n\n");
  int number = 0;
  // Lights are numbered from 0 in list order, so each has its own handle.
  for (listDef *n = lights; n; n = n->next) ribWriteLight(file, (const modelerLightDef *)n->element, number++);
  fprintf(file, "\n\n\n\n");
  /* the meshes name their texture images after the object: objects of one
     name are told apart by a number */
  int count = 0, saved = 1, i = 0;
  char **names = renderUniqueNames(objects, ribCleanName, &count);
  for (listDef *n = objects; n; n = n->next) {
    const editObj3dDef *object = (const editObj3dDef *)n->element;
    if (object->visible != 1) continue;
    // names holds the visible objects alone, so i moves on here, after the visibility test and
    // before the object's form is chosen. Moving it later would shift the names of all objects
    // that follow a quadric.
    const char *name = names[i++];
    int kind = object->csg3d.id;
    int quadric = kind == CSG_CYLINDER || kind == CSG_SPHERE || kind == CSG_CONE || kind == CSG_TORUS;
    // A quadric whose faces differ in material returns 0 and falls through to the polygons.
    if (quadric && ribWriteQuadric(file, object)) continue;
    if (!ribWriteMesh(file, path, object, name)) saved = 0;
  }
  renderFreeNames(names, count);
  fprintf(file, "WorldEnd\nFrameEnd\n\n");
  int done = safeFileClose(&sf);
  // A failed write stays 0 even if images are missing too; the missing images are reported when
  // the scene itself was written.
  return done && !saved ? XCHG_EXPORT_TEXTURES_MISSING : done;
}

/* ---- the window ---- */

typedef struct {
  grWindowDef window;
  groupDef imageFrame;
  promptDef widthLabel, heightLabel, cameraLabel, lensLabel, focalLabel, pathLabel;
  inputDef width, height, lens, focal, path;
  radioDef alpha;
  comboDef camera;
  buttonDef file, ok, cancel, render;
  // Borrowed by the camera chooser while the window is open; made and freed by ribWinOpen.
  const char **cameraNames;
  // 1 while the window runs; it stops a second opening from inside the event loop.
  int open;
} ribWinDef;

static ribWinDef ribWin;

void ribWinSetPath(const char *path) {
  if (!strCopyWhole(ribWin.path.text, path ? path : "", GR_INPUT_SIZE))
    displayWarningMsg("RIB", "The path is too long for the scene file.", "Ok", NULL, NULL);
  // Puts the cursor at the end of whatever text the field holds after the copy, accepted or
  // refused.
  ribWin.path.cursor = (int)strlen(ribWin.path.text);
}

static const char *ribCommand(void) {
  resourceDef *setting = resourceTableGetElem(edit3dResource, "ribCommand");
  // A missing setting and an empty one both give null, so callers need a single test.
  return setting && setting->text && setting->text[0] ? setting->text : NULL;
}

/* Takes the settings from the window and writes the file; warns and
   returns 0 when it cannot be written. */
static int ribWinWrite(void) {
  ribWinDef *w = &ribWin;
  // atoi gives 0 for a text without a number; the writer then uses 1.
  ribExportSettings.width = atoi(w->width.text);
  ribExportSettings.height = atoi(w->height.text);
  ribExportSettings.alpha = w->alpha.checked;
  ribExportSettings.lensDiameter = atof(w->lens.text);
  ribExportSettings.focalDistance = atof(w->focal.text);
  // The chooser's position is the camera's place in the list, since the names were made in list
  // order.
  modelerCameraDef *camera = (modelerCameraDef *)getNthElem(&edit3d.cameras, w->camera.current);
  int done = modeler3dToRibFile(w->path.text, camera, edit3d.materials, edit3d.lights, edit3d.objects);
  if (!done) displayWarningMsg("RIB export", "The scene file cannot be written.", "Ok", NULL, NULL);
  // Missing images still count as a written scene: the warning is shown and the result stays
  // nonzero, so "Render" goes on.
  char *missing = done == XCHG_EXPORT_TEXTURES_MISSING ? xchgExportWarning(done, w->path.text) : NULL;
  if (missing) displayWarningMsg("RIB export", missing, "Ok", NULL, NULL);
  gFree(missing);
  return done;
}

/* 1 when the path is set; else the warning. */
static int ribWinHasPath(void) {
  if (ribWin.path.text[0]) return 1;
  displayWarningMsg("Error", "Please, select an export file name before.", "Ok", NULL, NULL);
  return 0;
}

int ribWinOkCallback(grObjDef *) {
  if (!ribWinHasPath()) return 1;
  // The result is not needed here: ribWinWrite has already shown its warning, and the window
  // closes either way.
  ribWinWrite();
  rmWindow(ribWin.window.id);
  return 0;
}

int ribWinRenderCallback(grObjDef *) {
  if (!ribWinHasPath()) return 1;
  const char *command = ribCommand();
  const char *why = "there is no ribCommand setting";
  // The arguments are built just to test the command before anything is written, then freed;
  // launchCmd is given the command text again. The preset reason covers the case where there is no
  // command at all.
  char **args = command ? launchCmdArgs(command, ribWin.path.text, NULL, &why) : NULL;
  if (!args) {
    char *text = launchText("The render command cannot be used: %s.", why);
    displayWarningMsg("RIB export", text, "Ok", NULL, NULL);
    gFree(text);
    return 1;
  }
  launchFreeArgs(args);
  // The order matters: the scene must be on disk before the renderer starts, and a failed write
  // skips the launch.
  if (ribWinWrite() && launchCmd(command, ribWin.path.text, &why) < 0) {
    char *text = launchText("The renderer did not run: %s.", why);
    displayWarningMsg("RIB export", text, "Ok", NULL, NULL);
    gFree(text);
  }
  rmWindow(ribWin.window.id);
  return 0;
}

int ribWinCancelCallback(grObjDef *) {
  rmWindow(ribWin.window.id);
  return 0;
}

int ribWinFileCallback(grObjDef *) {
  const char *name = selectFileFiltered("*.rib", 1);
  // A cancelled choice keeps the earlier path. This callback returns 1 throughout, so the window
  // stays open.
  if (!name || !name[0]) return 1;
  char *path = launchPathWithSuffix(name, ".rib");
  ribWinSetPath(path);
  gFree(path);
  objDraw(&ribWin.path);
  return 1;
}

void ribWinInit(void) {
  ribWinDef *w = &ribWin;
  grWindowDef *win = &w->window;
  w->imageFrame = groupDef();
  placeObject(&w->imageFrame, win, grGroup, 10, 10, 100, 120);
  w->imageFrame.title = "Image";
  dlgLabel(&w->widthLabel, win, 20, 20, 20, 14, "Width :");
  renderWinField(&ribWin.window, &w->width, 20, 37, 70, 1, "320");
  dlgLabel(&w->heightLabel, win, 20, 62, 20, 14, "Height :");
  renderWinField(&ribWin.window, &w->height, 20, 79, 70, 1, "240");
  // The tick is saved before the record is reset and put back after it, which keeps the choice
  // from one opening to the next. The camera's position is treated the same way below.
  int checked = w->alpha.checked;
  w->alpha = radioDef();
  placeObject(&w->alpha, win, grRadio, 20, 104, 80, 20);
  w->alpha.text = "Alpha";
  w->alpha.checked = (unsigned char)checked;
  w->alpha.callback = emptyCallback;
  dlgLabel(&w->cameraLabel, win, 120, 10, 20, 14, "Camera :");
  int current = w->camera.current;
  w->camera = comboDef();
  placeObject(&w->camera, win, grCombo, 120, 30, 150, 20);
  // The names must already be made when this runs; ribWinOpen sees to that.
  w->camera.items = w->cameraNames;
  w->camera.current = current;
  w->camera.callback = emptyCallback;
  dlgLabel(&w->lensLabel, win, 120, 55, 20, 14, "Lens diameter :");
  renderWinField(&ribWin.window, &w->lens, 120, 72, 80, 1, "0");
  dlgLabel(&w->focalLabel, win, 120, 97, 20, 14, "Focal distance :");
  renderWinField(&ribWin.window, &w->focal, 120, 114, 80, 1, "60");
  dlgLabel(&w->pathLabel, win, 10, 150, 20, 14, "Save To :");
  // Not editable: the user sets the path through the file button, which adds the suffix.
  renderWinField(&ribWin.window, &w->path, 10, 167, 240, 0, NULL);
  dlgButton(&w->file, win, 260, 167, 20, NULL, ribWinFileCallback);
  dlgButton(&w->ok, win, 10, 220, 70, "Ok", ribWinOkCallback);
  dlgButton(&w->cancel, win, 100, 220, 70, "Cancel", ribWinCancelCallback);
  dlgButton(&w->render, win, 190, 220, 70, "Render", ribWinRenderCallback);
  grObjDef *records[] = {&w->imageFrame,  &w->widthLabel, &w->width,     &w->heightLabel, &w->height,     &w->alpha,
                         &w->cameraLabel, &w->camera,     &w->lensLabel, &w->lens,        &w->focalLabel, &w->focal,
                         &w->pathLabel,   &w->path,       &w->file,      &w->ok,          &w->cancel};
  for (grObjDef *record : records) addObject(win, record);
  // The button is laid out in any case, but added to the window when a command is set.
  if (ribCommand()) addObject(win, &w->render);
}

void ribWinOpen(void) {
  ribWinDef *w = &ribWin;
  int nbCameras = nbElem(edit3d.cameras);
  if (nbCameras == 0) {
    displayWarningMsg("RIB export", "There is no camera in the scene.", "Ok", NULL, NULL);
    return;
  }
  if (w->open) return;
  w->open = 1;
  // The position is kept from the last opening, and the scene may have fewer cameras now: position
  // 2 with two cameras left goes back to 0.
  if (w->camera.current < 0 || w->camera.current >= nbCameras) w->camera.current = 0;
  w->cameraNames = renderCameraNames();
  ribWinInit();
  w->window.keyFn = NULL;
  w->window.resizeFn = NULL;
  w->window.closeFn = NULL;
  w->window.fixedSize = 0;
  // The loop blocks until a button removes the window. If the window cannot be added the loop is
  // skipped, but the cleaning up below still runs.
  if (addWindow(&w->window, 4, 4, "RIB export", 290, 250)) mainBlockLoop();
  cleanWindow(&w->window);
  // Freed after cleanWindow, because the camera chooser points at this array while the window
  // exists.
  gFree(w->cameraNames);
  w->cameraNames = NULL;
  w->open = 0;
}
