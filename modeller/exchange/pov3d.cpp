/* The POV-Ray scene writer and the "POV" export window. */
#include "pov3d.h"

#include <math.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "askstring.h"
#include "csg3d.h"
#include "dlgparts.h"
#include "gr_files.h"
#include "grcombo.h"
#include "launch.h"
#include "meshface.h"
#include "meshxchg.h"
#include "safefile.h"
#include "util.h"
#include "zkmem.h"

/* ---- names ---- */

/* The words of the scene language that no identifier may take, sorted. */
static const char *const povKeywords[] = {"aa_level",
                                          "aa_threshold",
                                          "abs",
                                          "absorption",
                                          "accuracy",
                                          "acos",
                                          "acosh",
                                          "adaptive",
                                          "adc_bailout",
                                          "agate",
                                          "agate_turb",
                                          "all",
                                          "all_intersections",
                                          "alpha",
                                          "altitude",
                                          "always_sample",
                                          "ambient",
                                          "ambient_light",
                                          "angle",
                                          "aoi",
                                          "aperture",
                                          "append",
                                          "arc_angle",
                                          "area_illumination",
                                          "area_light",
                                          "array",
                                          "as",
                                          "asc",
                                          "ascii",
                                          "asin",
                                          "asinh",
                                          "assumed_gamma",
                                          "atan",
                                          "atan2",
                                          "atanh",
                                          "autostop",
                                          "average",
                                          "b_spline",
                                          "background",
                                          "bezier_spline",
                                          "bicubic_patch",
                                          "black_hole",
                                          "blob",
                                          "blue",
                                          "blur_samples",
                                          "bounded_by",
                                          "box",
                                          "boxed",
                                          "bozo",
                                          "break",
                                          "brick",
                                          "brick_size",
                                          "brightness",
                                          "brilliance",
                                          "bump_map",
                                          "bump_size",
                                          "bumps",
                                          "camera",
                                          "case",
                                          "caustics",
                                          "ceil",
                                          "cells",
                                          "charset",
                                          "checker",
                                          "chr",
                                          "circular",
                                          "clipped_by",
                                          "clock",
                                          "clock_delta",
                                          "clock_on",
                                          "collect",
                                          "color",
                                          "color_map",
                                          "colour",
                                          "colour_map",
                                          "component",
                                          "composite",
                                          "concat",
                                          "cone",
                                          "confidence",
                                          "conic_sweep",
                                          "conserve_energy",
                                          "contained_by",
                                          "control0",
                                          "control1",
                                          "coords",
                                          "cos",
                                          "cosh",
                                          "count",
                                          "crackle",
                                          "crand",
                                          "cube",
                                          "cubic",
                                          "cubic_spline",
                                          "cubic_wave",
                                          "cutaway_textures",
                                          "cylinder",
                                          "cylindrical",
                                          "datetime",
                                          "debug",
                                          "declare",
                                          "default",
                                          "defined",
                                          "degrees",
                                          "density",
                                          "density_file",
                                          "density_map",
                                          "dents",
                                          "deprecated",
                                          "df3",
                                          "difference",
                                          "diffuse",
                                          "dimension_size",
                                          "dimensions",
                                          "direction",
                                          "disc",
                                          "dispersion",
                                          "dispersion_samples",
                                          "dist_exp",
                                          "distance",
                                          "div",
                                          "double",
                                          "eccentricity",
                                          "else",
                                          "elseif",
                                          "emission",
                                          "end",
                                          "error",
                                          "error_bound",
                                          "evaluate",
                                          "exp",
                                          "expand_thresholds",
                                          "exponent",
                                          "exterior",
                                          "extinction",
                                          "face_indices",
                                          "facets",
                                          "fade_color",
                                          "fade_colour",
                                          "fade_distance",
                                          "fade_power",
                                          "falloff",
                                          "falloff_angle",
                                          "false",
                                          "fclose",
                                          "file_exists",
                                          "filter",
                                          "final_clock",
                                          "final_frame",
                                          "finish",
                                          "fisheye",
                                          "flatness",
                                          "flip",
                                          "floor",
                                          "focal_point",
                                          "fog",
                                          "fog_alt",
                                          "fog_offset",
                                          "fog_type",
                                          "fopen",
                                          "for",
                                          "form",
                                          "frame_number",
                                          "frequency",
                                          "fresnel",
                                          "function",
                                          "gather",
                                          "gif",
                                          "global_lights",
                                          "global_settings",
                                          "gradient",
                                          "granite",
                                          "gray",
                                          "gray_threshold",
                                          "green",
                                          "height_field",
                                          "hexagon",
                                          "hf_gray_16",
                                          "hierarchy",
                                          "hollow",
                                          "hypercomplex",
                                          "if",
                                          "ifdef",
                                          "iff",
                                          "ifndef",
                                          "image_height",
                                          "image_map",
                                          "image_pattern",
                                          "image_width",
                                          "importance",
                                          "include",
                                          "initial_clock",
                                          "initial_frame",
                                          "inside",
                                          "inside_vector",
                                          "int",
                                          "interior",
                                          "interior_texture",
                                          "internal",
                                          "interpolate",
                                          "intersection",
                                          "intervals",
                                          "inverse",
                                          "ior",
                                          "irid",
                                          "irid_wavelength",
                                          "isosurface",
                                          "jitter",
                                          "jpeg",
                                          "julia",
                                          "julia_fractal",
                                          "lambda",
                                          "lathe",
                                          "leopard",
                                          "light_group",
                                          "light_source",
                                          "linear_spline",
                                          "linear_sweep",
                                          "ln",
                                          "load_file",
                                          "local",
                                          "location",
                                          "log",
                                          "look_at",
                                          "looks_like",
                                          "low_error_factor",
                                          "macro",
                                          "magnet",
                                          "major_radius",
                                          "mandel",
                                          "map_type",
                                          "marble",
                                          "material",
                                          "material_map",
                                          "matrix",
                                          "max",
                                          "max_extent",
                                          "max_gradient",
                                          "max_intersections",
                                          "max_iteration",
                                          "max_sample",
                                          "max_trace_level",
                                          "media",
                                          "media_attenuation",
                                          "media_interaction",
                                          "merge",
                                          "mesh",
                                          "mesh2",
                                          "metallic",
                                          "method",
                                          "metric",
                                          "min",
                                          "min_extent",
                                          "minimum_reuse",
                                          "mod",
                                          "mortar",
                                          "natural_spline",
                                          "nearest_count",
                                          "no",
                                          "no_bump_scale",
                                          "no_image",
                                          "no_radiosity",
                                          "no_reflection",
                                          "no_shadow",
                                          "noise_generator",
                                          "normal",
                                          "normal_indices",
                                          "normal_map",
                                          "normal_vectors",
                                          "number_of_waves",
                                          "object",
                                          "octaves",
                                          "off",
                                          "offset",
                                          "omega",
                                          "omnimax",
                                          "on",
                                          "once",
                                          "onion",
                                          "open",
                                          "orient",
                                          "orientation",
                                          "orthographic",
                                          "panoramic",
                                          "parallel",
                                          "parametric",
                                          "pass_through",
                                          "pattern",
                                          "perspective",
                                          "pgm",
                                          "phase",
                                          "phong",
                                          "phong_size",
                                          "photons",
                                          "pi",
                                          "pigment",
                                          "pigment_map",
                                          "pigment_pattern",
                                          "planar",
                                          "plane",
                                          "png",
                                          "point_at",
                                          "poly",
                                          "poly_wave",
                                          "polygon",
                                          "pot",
                                          "pow",
                                          "ppm",
                                          "precision",
                                          "precompute",
                                          "pretrace_end",
                                          "pretrace_start",
                                          "prism",
                                          "prod",
                                          "projected_through",
                                          "pwr",
                                          "quadratic_spline",
                                          "quadric",
                                          "quartic",
                                          "quaternion",
                                          "quick_color",
                                          "quick_colour",
                                          "quilted",
                                          "radial",
                                          "radians",
                                          "radiosity",
                                          "radius",
                                          "rainbow",
                                          "ramp_wave",
                                          "rand",
                                          "range",
                                          "range_divider",
                                          "ratio",
                                          "read",
                                          "reciprocal",
                                          "recursion_limit",
                                          "red",
                                          "reflection",
                                          "reflection_exponent",
                                          "refraction",
                                          "render",
                                          "repeat",
                                          "rgb",
                                          "rgbf",
                                          "rgbft",
                                          "rgbt",
                                          "right",
                                          "ripples",
                                          "rotate",
                                          "roughness",
                                          "samples",
                                          "save_file",
                                          "scale",
                                          "scallop_wave",
                                          "scattering",
                                          "seed",
                                          "select",
                                          "shadowless",
                                          "sin",
                                          "sine_wave",
                                          "sinh",
                                          "size",
                                          "sky",
                                          "sky_sphere",
                                          "slice",
                                          "slope",
                                          "slope_map",
                                          "smooth",
                                          "smooth_triangle",
                                          "solid",
                                          "sor",
                                          "spacing",
                                          "specular",
                                          "sphere",
                                          "sphere_sweep",
                                          "spherical",
                                          "spiral1",
                                          "spiral2",
                                          "spline",
                                          "split_union",
                                          "spotlight",
                                          "spotted",
                                          "sqr",
                                          "sqrt",
                                          "statistics",
                                          "str",
                                          "strcmp",
                                          "strength",
                                          "strlen",
                                          "strlwr",
                                          "strupr",
                                          "sturm",
                                          "substr",
                                          "sum",
                                          "superellipsoid",
                                          "switch",
                                          "sys",
                                          "t",
                                          "tan",
                                          "tanh",
                                          "target",
                                          "text",
                                          "texture",
                                          "texture_list",
                                          "texture_map",
                                          "tga",
                                          "thickness",
                                          "threshold",
                                          "tiff",
                                          "tightness",
                                          "tile2",
                                          "tiles",
                                          "tolerance",
                                          "toroidal",
                                          "torus",
                                          "trace",
                                          "transform",
                                          "translate",
                                          "transmit",
                                          "triangle",
                                          "triangle_wave",
                                          "true",
                                          "ttf",
                                          "turb_depth",
                                          "turbulence",
                                          "type",
                                          "u",
                                          "u_steps",
                                          "ultra_wide_angle",
                                          "undef",
                                          "union",
                                          "up",
                                          "use_alpha",
                                          "use_color",
                                          "use_colour",
                                          "use_index",
                                          "utf8",
                                          "uv_indices",
                                          "uv_mapping",
                                          "uv_vectors",
                                          "v",
                                          "v_steps",
                                          "val",
                                          "variance",
                                          "vaxis_rotate",
                                          "vcross",
                                          "vdot",
                                          "version",
                                          "vertex_vectors",
                                          "vlength",
                                          "vnormalize",
                                          "vrotate",
                                          "vstr",
                                          "vturbulence",
                                          "warning",
                                          "warp",
                                          "water_level",
                                          "waves",
                                          "while",
                                          "width",
                                          "wood",
                                          "wrinkles",
                                          "write",
                                          "x",
                                          "y",
                                          "yes",
                                          "z"};

// The bsearch comparison: key is the name itself, while entry points at a table element, which is
// a pointer too, hence the extra dereference. strcmp orders by byte value, so the table has to
// keep that order, with digits and "_" before the lower-case letters: "bump_size" stands before
// "bumps", "tile2" before "tiles". A new word put in the wrong place can make the search miss it
// or its neighbours.
static int compareKeyword(const void *key, const void *entry) {
  return strcmp((const char *)key, *(const char *const *)entry);
}

// Turns any name into an identifier for the scene file and returns it in new memory that the
// caller frees with gFree. Bytes other than ASCII letters, digits and "_" become "_", one for one,
// so the length changes by at most the one prefix character. Null is taken as "". Different names
// may come out the same ("a b" and "a_b"), which is why renderUniqueNames numbers the results
// afterwards.
char *povCleanName(const char *name) {
  if (!name) name = "";
  size_t n = strlen(name);
  // Room for the n characters, the closing zero and one possible "_" in front. The cleaned text is
  // built from text[1] on, so that the prefix can be set without moving anything.
  char *text = (char *)gMalloc((int)n + 2);
  char *out = text + 1;
  for (size_t i = 0; i < n; i++) {
    char c = name[i];
    int keep = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
    out[i] = keep ? c : '_';
  }
  out[n] = 0;
  // A prefix is needed where the scene language would not read an identifier: for an empty name, a
  // leading digit or a reserved word. "3 box" becomes "_3_box", "box" becomes "_box", and ""
  // becomes "_". The search is case-sensitive, so "Box" stays as it is.
  int prefix = n == 0 || (out[0] >= '0' && out[0] <= '9') ||
               bsearch(out, povKeywords, sizeof povKeywords / sizeof povKeywords[0], sizeof povKeywords[0],
                       compareKeyword) != NULL;
  if (prefix) {
    text[0] = '_';
    return text;
  }
  // Without a prefix the text moves down to the start of the block, because that is the address
  // the caller will free. Source and target overlap, so this must be memmove, and n + 1 takes the
  // closing zero along.
  memmove(text, out, n + 1);
  return text;
}

/* text inside a POV string: quotes and backslashes escaped. */
static void povWriteString(FILE *file, const char *text) {
  fputc('"', file);
  for (const char *c = text; *c; c++) {
    // A backslash starts an escape sequence in a scene string and a quote ends the string, so each
    // gets a backslash in front: the path C:\a.bmp is written as C:\\a.bmp.
    if (*c == '"' || *c == '\\') fputc('\\', file);
    fputc(*c, file);
  }
  fputc('"', file);
}

/* ---- blocks ---- */

static void povWriteCamera(FILE *file, modelerCameraDef *camera) {
  // The camera record is brought up to date before its cameraDef is read below, which is why the
  // camera comes in as a non-const pointer.
  updateModelerCamera(camera);
  const camera3dDef *c = &camera->cameraDef;
  fprintf(file, "camera {\n");
  // Positions go out in the modeller's own coordinates, with no change of sign in z, unlike the
  // OBJ files. The lights, meshes and object matrices are written the same way, so a sign change
  // here would have to be made in all of them.
  fprintf(file, "  location <%g, %g, %g>\n", c->position.local.x, c->position.local.y, c->position.local.z);
  fprintf(file, "  up <%g, %g, %g>\n", c->up.local.x, c->up.local.y, c->up.local.z);
  fprintf(file, "  angle %g\n", camera->fov);
  // look_at closes the block because POV-Ray works through the camera items in order, and look_at
  // turns the camera with the vectors set up before it.
  fprintf(file, "  look_at <%g, %g, %g>\n", camera->target.local.x, camera->target.local.y, camera->target.local.z);
  fprintf(file, "}\n");
}

// Writes a point light, or a spotlight when the spot flag is set. Position and aim are separate:
// the position comes from the inner light record, the target from the modeller's record around it,
// and the target is used for spotlights alone.
static void povWriteLight(FILE *file, const modelerLightDef *light) {
  const light3dDef *l = &light->lightDef;
  fprintf(file, "light_source { <%g, %g, %g>,\n", l->position.local.x, l->position.local.y, l->position.local.z);
  // Colour bytes from 0 to 255 become fractions of 1 and are scaled by the intensity: intensity
  // 0.5 with red 255 gives 0.5, intensity 1 with red 51 gives 0.2. Dividing by 255.0 rather than
  // 255 keeps the arithmetic in floating point.
  fprintf(file, "  rgb <%g, %g, %g>\n", l->intensity * l->red / 255.0, l->intensity * l->green / 255.0,
          l->intensity * l->blue / 255.0);
  if (l->spot) {
    fprintf(file, "  spotlight\n");
    fprintf(file, "  radius %d\n", l->innerAngle);
    fprintf(file, "  falloff %d\n", l->outerAngle);
    fprintf(file, "  point_at <%g, %g, %g>\n", light->target.local.x, light->target.local.y, light->target.local.z);
  }
  fprintf(file, "}\n");
}

// The length of a colour taken as a vector, used as its strength in the finish weights. The bytes
// are promoted to int before multiplying, so the largest sum, 3 * 255 * 255 = 195075, does not
// overflow. (3, 4, 0) gives 5, white about 441.7, and black exactly 0.
static float colorLength(const unsigned char *c) { return sqrtf((float)(c[0] * c[0] + c[1] * c[1] + c[2] * c[2])); }

/* The texture declaration of a material, named by its cleaned name; with
   an image, named "<material>_<image base name>", the raster saved as
   imageBase + ".bmp" and mapped from that file. 0 when the image could not
   be saved (the declaration still names it). */
static int povWriteTexture(FILE *file, const rawMaterialDef *material, const char *imageBase, const rasterDef *raster) {
  // name is owned here and may be replaced by the longer image variant below; whichever one it
  // holds at the end is freed there.
  char *name = povCleanName(material->name);
  char *image = NULL;
  int saved = 1;
  // Material "red" with imageBase "/tmp/chair001" gives the texture name "red_chair001" and the
  // file "/tmp/chair001.bmp". povWriteTriangles puts the same name together from the material, the
  // object name and the part number, so the two patterns must change together or the mesh refers
  // to an undeclared texture.
  if (imageBase) {
    char *base = povCleanName(fileWithoutPath(imageBase));
    char *full = launchText("%s_%s", name, base);
    gFree(base);
    gFree(name);
    name = full;
    image = launchText("%s.bmp", imageBase);
    // A failed save is remembered, not acted on: the declaration is still written, so that the
    // triangles naming this texture find it declared.
    saved = saveRaster(raster, image);
  }
  // The declaration has to stand in the file ahead of the first object that names it, since the
  // scene is read from top to bottom. This is why materials are written before objects and image
  // textures before their mesh.
  fprintf(file, "#declare %s = texture {\n", name);
  if (image) {
    /* the image named with its format and suffix: POV-Ray 3.7 refuses both
       "sys" images and "interpolate 0" */
    fprintf(file, "  pigment {\n    image_map {\n      bmp ");
    povWriteString(file, image);
    fprintf(file, "\n      map_type 0\n    }\n  }\n");
  } else {
    // Without an image the diffuse colour is the pigment and transparency its fourth, transmitting
    // part: 0 is opaque, 255 gives 1 and lets the light through unfiltered. With an image the
    // pigment comes from the file alone, and the diffuse colour counts only through its length in
    // the finish below.
    fprintf(file, "  pigment { rgbt < %g, %g, %g, %g > }\n", material->diffuseColor[0] / 255.0,
            material->diffuseColor[1] / 255.0, material->diffuseColor[2] / 255.0, material->transparency / 255.0);
  }
  // The finish wants one weight each for ambient, diffuse and phong, while the material has three
  // colours. Each weight is that colour's length divided by the sum of the three, so they add up
  // to 1. Diffuse (200, 0, 0), ambient (20, 0, 0) and specular (0, 0, 30) have the sum 250 and
  // give diffuse 0.8, ambient 0.08 and phong 0.12. The hues of the ambient and specular colours
  // are not carried over.
  float d = colorLength(material->diffuseColor), a = colorLength(material->ambientColor),
        s = colorLength(material->specularColor);
  float t = d + a + s;
  fprintf(file, "  finish {\n");
  // The sum is 0 exactly when the three colours are black, because lengths are never negative.
  // Dividing then would print "nan", which the scene language does not read as a number.
  if (t == 0)
    fprintf(file, "    ambient 0\n    diffuse 0\n    phong 0\n");
  else
    fprintf(file, "    ambient %g\n    diffuse %g\n    phong %g\n", a / t, d / t, s / t);
  fprintf(file, "    phong_size %d\n", material->shininess);
  fprintf(file, "    reflection %g\n", material->reflexivity / 255.0);
  fprintf(file, "  }\n}\n");
  gFree(image);
  gFree(name);
  return saved;
}

// Writes one corner as a point, followed by its normal when the face has normals. corner counts
// within the face; the face's two parallel lists turn it into numbers in the mesh's point and
// normal arrays. Nothing is checked here: the mesh must have come through renderConvexCopy. The
// line is left open, since the caller puts a comma or a line end after it.
static void povWriteVertex(FILE *file, const obj3dDef *mesh, const face3dDef *face, int corner) {
  const vector3d *p = &mesh->points[face->points[corner]].local;
  fprintf(file, "    <%g, %g, %g>", p->x, p->y, p->z);
  // The same test chooses "smooth_triangle" in povWriteTriangles. The two must agree, as that form
  // takes a normal after each point and the plain triangle takes none.
  if (face->normals) {
    const vector3d *n = &mesh->normals[face->normals[corner]].local;
    fprintf(file, ", <%g, %g, %g>", n->x, n->y, n->z);
  }
}

/* 1 when the fan triangle (0, k, k + 1) of the face has an area. */
static int povTriangleKept(const obj3dDef *mesh, const face3dDef *face, int k) {
  // Corner 0 is shared by the triangles of the fan, so k runs from 1 to nbPoints - 2; a larger k
  // would read past the face's corners.
  vector3d p0 = mesh->points[face->points[0]].local, p1 = mesh->points[face->points[k]].local,
           p2 = mesh->points[face->points[k + 1]].local;
  vector3d a = {p0.x - p1.x, p0.y - p1.y, p0.z - p1.z}, b = {p0.x - p2.x, p0.y - p2.y, p0.z - p2.z};
  // The cross product of two edges from corner 0. Its length is twice the triangle's area, so the
  // limit of 0.0001 below stands for an area of 0.00005.
  vector3d c = {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
  // Repeated or collinear corners give a length of 0 and are dropped. Right-angled legs of 0.005
  // and 0.01 give 0.00005 and are dropped too, while legs of 1 and 1 give 1 and are kept. A
  // coordinate that is not a number makes the comparison false, which also drops the triangle.
  return sqrtf(c.x * c.x + c.y * c.y + c.z * c.z) > 0.0001f;
}

/* Texture names per face: the face's material name, or for the textured
   part the name of its texture part. */
typedef struct {
  rawMaterialDef *material; /* not owned */
  // The number of the texture in the mesh's textures array, negative for faces without a texture.
  int texture;
  // The part's number within its object, counted from 0. It appears with at least three digits in
  // both the image's file name and the texture's name, and so ties the two together.
  int part;
} povTexturePartDef;

// Finds the part for a face's pair of material and texture, or null. Materials are compared by
// address, not by name or colour, so two records with equal contents make two parts, and faces
// without a material share the null pointer. The search is linear over the parts of one object.
static povTexturePartDef *povFindPart(listDef *parts, const face3dDef *face) {
  for (listDef *n = parts; n; n = n->next) {
    povTexturePartDef *p = (povTexturePartDef *)n->element;
    if (p->material == face->material && p->texture == face->texture) return p;
  }
  return NULL;
}

/* The number of triangles of the faces chosen (all: -1, textured: 1,
   untextured: 0) that have an area. */
static int povCountTriangles(const obj3dDef *mesh, int which) {
  int count = 0;
  for (int i = 0; i < mesh->nbFaces; i++) {
    const face3dDef *face = &mesh->faces[i];
    // The comparison in brackets yields 0 or 1 and so can be held directly against which; -1 skips
    // the test and takes every face.
    if (which >= 0 && (face->texture >= 0) != which) continue;
    // A face of n corners is cut into n - 2 triangles around corner 0: a four-cornered one gives
    // (0, 1, 2) and (0, 2, 3). This covers the face correctly because renderConvexCopy has made
    // the faces convex. The face choice and the area test are the same as in povWriteTriangles, so
    // a count of 0 tells exactly that it would write no triangle.
    for (int k = 1; k + 1 < face->nbPoints; k++) count += povTriangleKept(mesh, face, k);
  }
  return count;
}

/* The triangles of the chosen faces; textured ones carry uv vectors and
   their part's texture name. */
static void povWriteTriangles(FILE *file, const obj3dDef *mesh, int which, listDef *parts, const char *objectName) {
  // parts is looked at only for which == 1; the other callers pass null. The texture name is
  // worked out once per face, used for its triangles and freed at the end of the face.
  for (int i = 0; i < mesh->nbFaces; i++) {
    const face3dDef *face = &mesh->faces[i];
    if (which >= 0 && (face->texture >= 0) != which) continue;
    char *texture;
    if (which == 1) {
      // A face without a material takes the name of the default material, matching the fallback to
      // defaultMat in povWriteTexturedMesh when the image texture is declared.
      char *material = povCleanName(face->material ? face->material->name : defaultMat.name);
      const povTexturePartDef *part = povFindPart(parts, face);
      // For material "red", object "chair" and part 1 this gives "red_chair001", the name
      // povWriteTexture built from the image's base name. objectName must therefore be the same
      // cleaned, unique name that was used for the image.
      texture = launchText("%s_%s%03d", material, objectName, part ? part->part : 0);
      gFree(material);
    } else {
      texture = povCleanName(face->material ? face->material->name : defaultMat.name);
    }
    for (int k = 1; k + 1 < face->nbPoints; k++) {
      if (!povTriangleKept(mesh, face, k)) continue;
      // Both formats take the face number, which goes into a scene comment. It counts the faces of
      // the convex copy, which can differ from the numbers in the modeller's mesh.
      fprintf(file, face->normals ? "  smooth_triangle { // face %d\n" : "  triangle { // face %d\n", i);
      povWriteVertex(file, mesh, face, 0);
      fprintf(file, ",\n");
      povWriteVertex(file, mesh, face, k);
      fprintf(file, ",\n");
      povWriteVertex(file, mesh, face, k + 1);
      fprintf(file, "\n");
      if (which == 1) {
        const midmapDef *map = mesh->textures[face->texture];
        // The stored u and v are texel positions, so they are divided by the image size.
        // renderConvexCopy has dropped faces whose map is missing or has no width or height, which
        // keeps these divisions and the pointer valid.
        float w = (float)map->width, h = (float)map->height;
        const texturePosDef *t = face->texturePos;
        // v is turned over because the modeller and the scene count it in opposite directions.
        // Both values are moved down by one whole image, which shows the same texel, since the
        // image map repeats. On a 256 by 256 map, u = 64 gives 0.25 - 1 = -0.75 and v = 64 gives
        // 0.75 - 1 = -0.25.
        fprintf(file, "  uv_vectors <%g, %g>, <%g, %g>, <%g, %g>\n", t[0].u / w - 1, (1 - t[0].v / h) - 1,
                t[k].u / w - 1, (1 - t[k].v / h) - 1, t[k + 1].u / w - 1, (1 - t[k + 1].v / h) - 1);
      }
      fprintf(file, "    texture{ %s }\n  }\n", texture);
    }
    gFree(texture);
  }
}

// Makes the mesh that the exporter can walk without further checks: convex faces of at least three
// corners, with point, normal and texture numbers in range. The given mesh stays untouched. The
// caller frees the copy with freeObj3d; null means that no copy could be made.
obj3dDef *renderConvexCopy(const obj3dDef *mesh) {
  obj3dDef *copy = obj3dToConvexFaces(mesh);
  if (!copy) return NULL;
  int kept = 0;
  for (int i = 0; i < copy->nbFaces; i++) {
    face3dDef *face = &copy->faces[i];
    int ok = face->nbPoints >= 3 && face->points;
    // ok stands in the loop condition, so the first bad corner ends the check. Point and normal
    // numbers are tested separately because they count in different arrays, and normals only where
    // the face has them.
    for (int k = 0; ok && k < face->nbPoints; k++) {
      ok = face->points[k] >= 0 && face->points[k] < copy->nbPoints;
      if (ok && face->normals) ok = face->normals[k] >= 0 && face->normals[k] < copy->nbNormals;
    }
    // A negative texture number is valid and means no texture. Otherwise the tests run from the
    // number to the map behind it, and the order matters: the map is read only after its number
    // and its pointer have been found good.
    if (ok && face->texture >= 0)
      ok = face->texture < copy->nbTextures && face->texturePos && copy->textures[face->texture] &&
           copy->textures[face->texture]->width > 0 && copy->textures[face->texture]->height > 0;
    if (!ok) {
      // A rejected face gives up its own arrays here, as its slot is about to be overwritten or to
      // fall behind the new end of the list.
      freeFace3d(face);
      continue;
    }
    // Kept faces close the gaps in their old order: of A, bad, C the face C moves from slot 2 to
    // slot 1. The struct copy hands the arrays over to the new slot. The old slot is later
    // overwritten or lies beyond nbFaces, so freeObj3d does not meet the same arrays twice.
    if (kept != i) copy->faces[kept] = *face;
    kept++;
  }
  // The count is lowered after the loop, because the loop itself still runs over the original
  // number of faces.
  copy->nbFaces = kept;
  return copy;
}

/* A mesh without a triangle is left out whole: POV-Ray stops at an empty
   mesh block and renders nothing of the scene. */
static void povWriteMesh(FILE *file, const editObj3dDef *object) {
  obj3dDef *copy = renderConvexCopy(&object->mesh);
  if (!copy) return;
  if (povCountTriangles(copy, -1) > 0) {
    // The cleaned name is used even inside a scene comment: line breaks in the object's name have
    // become "_", so the rest of it cannot slip out of the comment into the scene.
    char *name = povCleanName(object->csg3d.name);
    fprintf(file, "mesh {  // %s\n", name);
    povWriteTriangles(file, copy, -1, NULL, name);
    fprintf(file, "}\n\n");
    gFree(name);
  }
  freeObj3d(copy);
}

/* The object's meshes with their texture images, named after name (the
   object's identifier, unique in the scene); 0 when an image could not be
   saved. */
static int povWriteTexturedMesh(FILE *file, const char *path, const editObj3dDef *object, const char *name) {
  obj3dDef *copy = renderConvexCopy(&object->mesh);
  // An object that cannot be copied is left out and reported as 1, since the result speaks of
  // images alone.
  if (!copy) return 1;
  int saved = 1;
  listDef *parts = NULL;
  // Without textures in the mesh no parts are needed, and every face left in the copy is
  // untextured, because renderConvexCopy has dropped those whose texture number is out of range.
  if (copy->nbTextures > 0) {
    int next = 0;
    for (int i = 0; i < copy->nbFaces; i++) {
      // One part for each different pair of material and texture, numbered in the order the faces
      // first use it. Untextured pairs get a number as well, so the image numbers may have gaps:
      // with part 0 untextured and part 1 textured, the only image is number 001.
      if (povFindPart(parts, &copy->faces[i])) continue;
      povTexturePartDef *part = (povTexturePartDef *)gMalloc((int)sizeof(povTexturePartDef));
      part->material = copy->faces[i].material;
      part->texture = copy->faces[i].texture;
      part->part = next++;
      addElem(&parts, part);
    }
    // The images go into the scene file's folder, and the scene names them with that folder in
    // front.
    char *folder = gStrdup(filePath(path));
    for (listDef *n = parts; n; n = n->next) {
      const povTexturePartDef *part = (const povTexturePartDef *)n->element;
      // The loop writes the textures of the textured parts, and it has to finish before the mesh
      // block below, where the triangles refer to them by name.
      if (part->texture < 0) continue;
      char *imageBase = launchText("%s%s%03d", folder, name, part->part);
      rasterDef *raster = midmapToRaster(copy->textures[part->texture]);
      rawMaterialDef *material = part->material ? part->material : &defaultMat;
      // One failed image does not stop the others; it only turns the object's result to 0, which
      // the exporter reports at the end.
      if (!povWriteTexture(file, material, imageBase, raster)) saved = 0;
      freeRaster(raster);
      gFree(imageBase);
    }
    gFree(folder);
    // The count guards the block as in povWriteMesh. It is taken for textured and untextured faces
    // separately, since either half may have no triangle left while the other has some.
    if (povCountTriangles(copy, 1) > 0) {
      fprintf(file, "mesh {  // %s textured part\n", name);
      povWriteTriangles(file, copy, 1, parts, name);
      // uv_mapping makes POV-Ray place the image by the uv_vectors of the triangles. It applies to
      // the whole mesh block, which is one reason why untextured faces go into a block of their
      // own.
      fprintf(file, "  uv_mapping\n}\n\n");
    }
  }
  if (povCountTriangles(copy, 0) > 0) {
    fprintf(file, "mesh {  // %s untextured part\n", name);
    povWriteTriangles(file, copy, 0, NULL, name);
    fprintf(file, "}\n\n");
  }
  // Frees the part records with the list. The materials they point to belong to the scene and
  // stay.
  freeListAndElems(&parts, simpleFree);
  freeObj3d(copy);
  return saved;
}

// Tells whether the faces can be shown by one material. byRecord asks for the same material record
// on every face; otherwise separate records pass when their colours, shininess, transparency and
// reflexivity agree, whatever their names. A mesh without faces gives 0, so a result of 1 also
// promises that faces[0] exists, which povWriteTail relies on.
int renderOneMaterial(const obj3dDef *mesh, int byRecord) {
  if (mesh->nbFaces == 0) return 0;
  const rawMaterialDef *first = mesh->faces[0].material;
  for (int i = 1; i < mesh->nbFaces; i++) {
    const rawMaterialDef *m = mesh->faces[i].material;
    // The same pointer needs no comparison, and this also lets a mesh pass whose faces are all
    // without a material. A face with a material beside one without is refused by the next test,
    // before either pointer is followed.
    if (m == first) continue;
    if (byRecord || !m || !first) return 0;
    if (memcmp(m->ambientColor, first->ambientColor, 3) || memcmp(m->diffuseColor, first->diffuseColor, 3) ||
        memcmp(m->specularColor, first->specularColor, 3) || m->shininess != first->shininess ||
        m->transparency != first->transparency || m->reflexivity != first->reflexivity)
      return 0;
  }
  return 1;
}

/* The matrix and texture that end every primitive. */
static void povWriteTail(FILE *file, const editObj3dDef *object) {
  // POV-Ray takes twelve numbers, three axes and then the shift, while the modeller keeps the
  // shift in the fourth column. Each line written is therefore a column of m, and the fourth row
  // is left out. A move by (5, 0, 0) has m[0][3] = 5 and ends in the line "5, 0, 0".
  const float(*m)[4] = object->csg3d.matrix.m;
  fprintf(file, "  matrix < %g, %g, %g,\n", m[0][0], m[1][0], m[2][0]);
  fprintf(file, "           %g, %g, %g,\n", m[0][1], m[1][1], m[2][1]);
  fprintf(file, "           %g, %g, %g,\n", m[0][2], m[1][2], m[2][2]);
  fprintf(file, "           %g, %g, %g>\n", m[0][3], m[1][3], m[2][3]);
  // The first face speaks for the whole object, because povWritePrimitive has already checked with
  // renderOneMaterial that the faces agree.
  const rawMaterialDef *material = object->mesh.faces[0].material;
  char *texture = povCleanName(material ? material->name : defaultMat.name);
  // The second brace closes the block the caller opened, so nothing more can be added to a
  // primitive after its tail.
  fprintf(file, "  texture{ %s }\n}\n", texture);
  gFree(texture);
}

// A flat cap at height z, facing along the z axis, with radius r. It ends in the same tail as its
// cylinder and so gets the same matrix and texture; without them the cap would stay at the origin.
static void povWriteDisc(FILE *file, const editObj3dDef *object, const char *name, float z, float r) {
  fprintf(file, "disc {  // %s\n  <0, 0, %g>,\n  <0, 0, 1>,\n  %g\n", name, z, r);
  povWriteTail(file, object);
}

/* A primitive of the kinds 1, 2, 3, 17 and 18; 0 (nothing written) when
   its faces do not share one material. */
static int povWritePrimitive(FILE *file, const editObj3dDef *object) {
  const csg3dDef *c = &object->csg3d;
  int kind = c->id;
  // Cylinders and cones are compared by the values of their materials, the other kinds by record.
  // On 0 the caller goes on to write the object as a mesh, so this check must come before anything
  // is printed.
  if (!renderOneMaterial(&object->mesh, kind != CSG_CYLINDER && kind != CSG_CONE)) return 0;
  char *name = povCleanName(c->name);
  const float *f = c->floatParams;
  switch (kind) {
    case CSG_BOX:
      // The parameters are whole side lengths and the box is centred on the origin, so its corners
      // lie at half of them: sides 2, 4 and 6 give <1, 2, 3> and <-1, -2, -3>.
      fprintf(file, "box {  // %s\n  <%g, %g, %g>, <%g, %g, %g>\n", name, f[0] / 2, f[1] / 2, f[2] / 2, -f[0] / 2,
              -f[1] / 2, -f[2] / 2);
      povWriteTail(file, object);
      break;
    case CSG_SPHERE:
      fprintf(file, "sphere {  // %s\n  <0, 0, 0>, %g\n", name, f[0]);
      povWriteTail(file, object);
      break;
    case CSG_CYLINDER: {
      // The scene language can close a cylinder at both ends or, with "open", at neither. One
      // closed end is therefore an open cylinder with a separate disc. With radius 1, height 4 and
      // only the bottom closed, the tube runs from z = -2 to z = 2 and a disc of radius 1 is put
      // at z = -2.
      int top = c->intParams[2] == 1, bottom = c->intParams[3] == 1;
      fprintf(file, "cylinder {  // %s\n  <0, 0, %g>,\n  <0, 0, %g>,\n  %g\n", name, -f[1] / 2, f[1] / 2, f[0]);
      if (!(top && bottom)) fprintf(file, "  open\n");
      povWriteTail(file, object);
      // The discs are objects of their own and can start only after the tail has closed the
      // cylinder's block. With both ends closed they are not needed, as the cylinder brings its
      // own.
      if (!(top && bottom)) {
        if (bottom) povWriteDisc(file, object, name, -f[1] / 2, f[0]);
        if (top) povWriteDisc(file, object, name, f[1] / 2, f[0]);
      }
      break;
    }
    case CSG_CONE:
      // The base of radius f[0] lies at z = 0 and the tip, with radius 0, at z = f[1]; unlike the
      // cylinder, the cone is not centred. It has a single flat end, so "open" alone is enough to
      // leave the base off and no disc is needed.
      fprintf(file, "cone {  // %s\n  <0, 0, 0>, %g,\n  <0, 0, %g>, 0\n", name, f[0], f[1]);
      if (c->intParams[1] != 1) fprintf(file, "  open\n");
      povWriteTail(file, object);
      break;
    default:
      // The one kind left here is the torus, since the caller passes just the five kinds. POV-Ray
      // lays a torus around the y axis, and the quarter turn about x brings its axis onto z.
      // Transformations apply in the order written, so the turn must stand ahead of the object's
      // matrix in the tail.
      fprintf(file, "torus {  // %s\n  %g, %g\n  rotate <90, 0, 0>\n", name, f[0], f[1]);
      povWriteTail(file, object);
      break;
  }
  gFree(name);
  return 1;
}

// Writes the whole scene: camera, lights, material textures, then the visible objects. Returns 0
// when the path or the camera is null or the scene file cannot be written,
// XCHG_EXPORT_TEXTURES_MISSING when the scene is written but an image is not, and otherwise the
// result of safeFileClose. Callers have to compare with that constant as well as with 0.
int modeler3dToPovFile(const char *path, int textured, modelerCameraDef *camera, listDef *materials, listDef *lights,
                       listDef *objects) {
  if (!path || !camera) return 0;
  safeFileDef sf;
  FILE *file = safeFileOpen(&sf, path, "w");
  if (!file) return 0;
  fprintf(file, "// Created by Trelliant\n");
  povWriteCamera(file, camera);
  fprintf(file, "\n\n");
  for (listDef *n = lights; n; n = n->next) povWriteLight(file, (const modelerLightDef *)n->element);
  fprintf(file, "\n\n");
  // Each material is declared here once in plain form, for the primitives, the meshes without
  // images and the untextured parts. The image variants follow later, next to the object that uses
  // them.
  for (listDef *n = materials; n; n = n->next) povWriteTexture(file, (const rawMaterialDef *)n->element, NULL, NULL);
  fprintf(file, "\n\n");
  /* the textured meshes name their images and textures after the object:
     objects of one name are told apart by a number */
  int count = 0, saved = 1, i = 0;
  char **names = textured ? renderUniqueNames(objects, povCleanName, &count) : NULL;
  for (listDef *n = objects; n; n = n->next) {
    const editObj3dDef *object = (const editObj3dDef *)n->element;
    // Only visible == 1 is written. renderUniqueNames counts and names objects by the same test,
    // which keeps names[i] in step with the objects in this loop.
    if (object->visible != 1) continue;
    // The number goes up for each visible object, even when a primitive is written and the name is
    // not used. Moving this line below the primitive case would give the objects after it the
    // wrong names.
    const char *name = names ? names[i++] : NULL;
    int kind = object->csg3d.id;
    int primitive =
        kind == CSG_BOX || kind == CSG_CYLINDER || kind == CSG_SPHERE || kind == CSG_CONE || kind == CSG_TORUS;
    // A primitive whose faces do not share one material has written nothing and falls through to
    // the mesh forms below.
    if (primitive && povWritePrimitive(file, object)) continue;
    if (textured && !povWriteTexturedMesh(file, path, object, name)) saved = 0;
    if (!textured) povWriteMesh(file, object);
  }
  // In untextured mode names is null and count still 0, which renderFreeNames accepts.
  renderFreeNames(names, count);
  int done = safeFileClose(&sf);
  // A failed scene file weighs more than missing images: with done at 0 the result is 0, whatever
  // saved says.
  return done && !saved ? XCHG_EXPORT_TEXTURES_MISSING : done;
}

// Returns the names of the visible objects in list order, cleaned by the given function and then
// made different from one another. clean has to return memory for gFree, because renderFreeNames
// releases each name that way. count receives the number of names, 0 for a list without visible
// objects.
char **renderUniqueNames(listDef *objects, char *(*clean)(const char *name), int *count) {
  *count = 0;
  for (listDef *n = objects; n; n = n->next) *count += ((const editObj3dDef *)n->element)->visible == 1;
  // At least one slot is asked for, so that the request is never for zero bytes.
  char **names = (char **)gMallocArray((*count ? *count : 1), sizeof(char *));
  int i = 0;
  for (listDef *n = objects; n; n = n->next) {
    const editObj3dDef *object = (const editObj3dDef *)n->element;
    if (object->visible == 1) names[i++] = clean(object->csg3d.name);
  }
  xchgUniqueNames(names, *count, 0, 3);
  return names;
}

// Releases the result of renderUniqueNames: first the strings, then the array. Null is accepted
// for exporters that made no names.
void renderFreeNames(char **names, int count) {
  if (!names) return;
  for (int i = 0; i < count; i++) gFree(names[i]);
  gFree(names);
}

/* ---- the window ---- */

const char *const povWinFileType[] = {"POV File", "MegaPov File", NULL};

/* The window's records; the texts and choices outlive each opening. */
typedef struct {
  grWindowDef window;
  groupDef imageFrame;
  promptDef widthLabel, heightLabel, cameraLabel, typeLabel, pathLabel;
  inputDef width, height, path;
  comboDef camera, type;
  buttonDef file, ok, cancel, render;
  // The array behind the camera chooser, made in povWinOpen and freed there once the window is
  // gone. The strings in it belong to the cameras.
  const char **cameraNames;
  // 1 while the window is up, so that a second call of povWinOpen returns instead of setting up
  // the same records again.
  int open;
} povWinDef;

// Static storage starts out zeroed: at the first opening the texts are empty and both choosers
// stand at entry 0.
static povWinDef povWin;

// Puts a path into the window's field; null empties it. A path that does not fit into
// GR_INPUT_SIZE brings up a warning. The cursor is set from what the field then holds rather than
// from the argument, so it lies within the text in either case.
void povWinSetPath(const char *path) {
  if (!strCopyWhole(povWin.path.text, path ? path : "", GR_INPUT_SIZE))
    displayWarningMsg("POV", "The path is too long for the scene file.", "Ok", NULL, NULL);
  povWin.path.cursor = (int)strlen(povWin.path.text);
}

// Gives access to the file type chooser. Of what is set there, just current outlives the next
// opening, since povWinCombo rebuilds the rest; values other than 0 and 1 are put back to 0 by
// povWinOpen.
comboDef *povWinTypeChooser(void) { return &povWin.type; }

/* The "povCommand" setting, null when absent or empty. */
static const char *povCommand(void) {
  resourceDef *setting = resourceTableGetElem(edit3dResource, "povCommand");
  return setting && setting->text && setting->text[0] ? setting->text : NULL;
}

// Takes the window down and frees nothing: the cleaning is done by povWinOpen after mainBlockLoop
// returns.
static void povWinClose(void) { rmWindow(povWin.window.id); }

/* Writes the scene to the path field's file; warns and returns 0 when it
   cannot be written. */
static int povWinWrite(void) {
  // The chooser lists the cameras in the order of edit3d.cameras, so its current entry is also the
  // camera's place in that list.
  modelerCameraDef *camera = (modelerCameraDef *)getNthElem(&edit3d.cameras, povWin.camera.current);
  // Entry 0 of the file type chooser writes plain meshes, entry 1 writes textured meshes with
  // their images.
  int done = modeler3dToPovFile(povWin.path.text, povWin.type.current != 0, camera, edit3d.materials, edit3d.lights,
                                edit3d.objects);
  if (!done) displayWarningMsg("POV", "The scene file cannot be written.", "Ok", NULL, NULL);
  // The scene exists in this case, so the text is a warning about images and not a failure; done
  // is passed on unchanged.
  char *missing = done == XCHG_EXPORT_TEXTURES_MISSING ? xchgExportWarning(done, povWin.path.text) : NULL;
  if (missing) displayWarningMsg("POV", missing, "Ok", NULL, NULL);
  gFree(missing);
  return done;
}

// With an empty path it closes the window without writing. After a failed write the window closes
// too, once the warning has been shown. The callbacks return 0 where they close the window and 1
// where it stays open.
int povWinOkCallback(grObjDef *) {
  if (povWin.path.text[0]) povWinWrite();
  povWinClose();
  return 0;
}

// Reads a picture side from 1 to 32767 and returns 0 for anything else, which is free as an error
// value because 0 is no valid size. Spaces around the number are accepted.
int povRenderSize(const char *text) {
  char *end = NULL;
  long value = strtol(text, &end, 10);
  while (end && (*end == ' ' || *end == '\t')) end++;
  // end == text means that no digit was read, and *end that something other than blanks follows.
  // "320 " gives 320, while "", "320x" and "1e3" give 0. A number too large for long comes back
  // from strtol as its limit and fails the range test.
  return end != text && end && !*end && value >= 1 && value <= 32767 ? (int)value : 0;
}

// Path, picture size and render command are checked before anything is written, and each failure
// leaves the window open for a correction. Only then is the scene saved and the renderer started.
int povWinRenderCallback(grObjDef *) {
  if (!povWin.path.text[0]) {
    displayWarningMsg("Launch POV", "No output File defined", "Ok", NULL, NULL);
    return 1;
  }
  int width = povRenderSize(povWin.width.text), height = povRenderSize(povWin.height.text);
  if (!width || !height) {
    displayWarningMsg("Launch POV", "The width and the height must be whole numbers from 1 to 32767.", "Ok", NULL,
                      NULL);
    return 1;
  }
  /* The renderer takes the picture's size as +W and +H options. */
  char widthOption[16], heightOption[16];
  // The size is at most 32767, so "+W32767" with its closing zero needs 8 of the 16 bytes.
  snprintf(widthOption, sizeof widthOption, "+W%d", width);
  snprintf(heightOption, sizeof heightOption, "+H%d", height);
  const char *const sizeOptions[] = {widthOption, heightOption, NULL};
  const char *command = povCommand();
  // The reason shown when there is no command at all; launchCmdArgs receives the address of why
  // for its own failures.
  const char *why = "there is no povCommand setting";
  // A trial run: the arguments are built to see whether the command is usable and are freed again
  // unused. Starting the renderer below works from the command text, not from this list.
  char **args = command ? launchCmdArgs(command, povWin.path.text, NULL, &why) : NULL;
  if (!args) {
    char *text = launchText("The render command cannot be used: %s.", why);
    displayWarningMsg("Launch POV", text, "Ok", NULL, NULL);
    gFree(text);
    return 1;
  }
  launchFreeArgs(args);
  // The renderer starts only when the scene was written; povWinWrite has already warned otherwise.
  // A negative result means that it did not start, and the window closes in that case as well.
  if (povWinWrite() && launchCmdWith(command, povWin.path.text, sizeOptions, &why) < 0) {
    char *text = launchText("The renderer did not run: %s.", why);
    displayWarningMsg("Launch POV", text, "Ok", NULL, NULL);
    gFree(text);
  }
  povWinClose();
  return 0;
}

int povWinCancelCallback(grObjDef *) {
  povWinClose();
  return 0;
}

// Leaving the file dialog without a name changes nothing. Otherwise the chosen path, with its
// suffix, replaces the field's text and the field alone is redrawn. The path field is set up as
// not editable, so within the window this is the way to fill it.
int povWinFileCallback(grObjDef *) {
  const char *name = selectFileFiltered("*.pov", 1);
  if (!name || !name[0]) return 1;
  char *path = launchPathWithSuffix(name, ".pov");
  povWinSetPath(path);
  gFree(path);
  objDraw(&povWin.path);
  return 1;
}

// Rebuilds a chooser for a new opening: the record is reset to drop what the last window left in
// it, and the chosen entry is carried over. Just the pointer to items is stored, so the list must
// live as long as the window. No callback work is needed, because the choice is read when the
// scene is written.
static void povWinCombo(comboDef *combo, int x, int y, const char **items) {
  int current = combo->current;
  *combo = comboDef();
  placeObject(combo, &povWin.window, grCombo, x, y, 150, 20);
  combo->items = items;
  combo->current = current;
  combo->callback = emptyCallback;
}

// Returns the camera names as a list ended by null, in the order of edit3d.cameras. The caller
// frees the array with gFree but not the strings, which stay the cameras' own; the list must not
// be used after a camera or its name is gone.
const char **renderCameraNames(void) {
  const char **names = (const char **)gMallocArray((nbElem(edit3d.cameras) + 1), sizeof(char *));
  int i = 0;
  for (listDef *n = edit3d.cameras; n; n = n->next) {
    const char *name = ((modelerCameraDef *)n->element)->name;
    // A camera without a name gets "", because a null here would end the list early and hide the
    // cameras after it.
    names[i++] = name ? name : "";
  }
  names[i] = NULL;
  return names;
}

// Sets up an input field while keeping the text of the last opening. value is a default for an
// empty field: the width shows 320 at first, keeps 800 once that was typed, and shows 320 again at
// the next opening after being cleared. Null means no default.
void renderWinField(grWindowDef *window, inputDef *field, int x, int y, int width, int editable, const char *value) {
  char text[GR_INPUT_SIZE];
  // The text is put aside because setting up the field may clear it, and is copied back
  // afterwards. The height and the cursor follow dlgField for the same reason.
  memcpy(text, field->text, sizeof text);
  dlgField(field, window, x, y, width, editable);
  field->height = 20;
  memcpy(field->text, text, sizeof text);
  if (!field->text[0] && value) strCopyBounded(field->text, value, GR_INPUT_SIZE);
  field->cursor = (int)strlen(field->text);
}

// Lays out the controls and adds them to the window. cameraNames and the two chooser entries must
// already be set, as povWinOpen does, because the choosers take them over here.
void povWinInit(void) {
  povWinDef *w = &povWin;
  grWindowDef *win = &w->window;
  w->imageFrame = groupDef();
  placeObject(&w->imageFrame, win, grGroup, 10, 10, 100, 100);
  w->imageFrame.title = "Image";
  dlgLabel(&w->widthLabel, win, 20, 20, 20, 14, "Width :");
  renderWinField(&povWin.window, &w->width, 20, 37, 70, 1, "320");
  dlgLabel(&w->heightLabel, win, 20, 65, 20, 14, "Height :");
  renderWinField(&povWin.window, &w->height, 20, 82, 70, 1, "240");
  dlgLabel(&w->cameraLabel, win, 130, 10, 20, 14, "Camera :");
  povWinCombo(&w->camera, 130, 30, w->cameraNames);
  dlgLabel(&w->typeLabel, win, 130, 80, 20, 14, "File Type :");
  povWinCombo(&w->type, 130, 100, (const char **)povWinFileType);
  dlgLabel(&w->pathLabel, win, 10, 120, 20, 14, "Save To :");
  renderWinField(&povWin.window, &w->path, 10, 137, 240, 0, NULL);
  dlgButton(&w->file, win, 260, 137, 20, NULL, povWinFileCallback);
  dlgButton(&w->ok, win, 10, 170, 70, "Ok", povWinOkCallback);
  dlgButton(&w->cancel, win, 100, 170, 70, "Cancel", povWinCancelCallback);
  dlgButton(&w->render, win, 190, 170, 70, "Render", povWinRenderCallback);
  addObject(win, &w->imageFrame);
  grObjDef *records[] = {&w->widthLabel, &w->width,     &w->heightLabel, &w->height,    &w->cameraLabel,
                         &w->camera,     &w->typeLabel, &w->type,        &w->pathLabel, &w->path,
                         &w->file,       &w->ok,        &w->cancel};
  for (grObjDef *record : records) addObject(win, record);
  // The Render button is laid out in any case but added only when a render command is set, so
  // without the setting the window offers saving alone.
  if (povCommand()) addObject(win, &w->render);
}

// Opens the window and returns after it has been closed. Without a camera it warns and leaves
// before open is set, as there would be nothing for the scene's camera block.
void povWinOpen(void) {
  povWinDef *w = &povWin;
  int nbCameras = nbElem(edit3d.cameras);
  if (nbCameras == 0) {
    displayWarningMsg("POV", "There is no camera in the scene.", "Ok", NULL, NULL);
    return;
  }
  if (w->open) return;
  w->open = 1;
  // The choices date from the last opening, and cameras may have been removed since. They are
  // corrected before povWinInit, which copies them into the fresh choosers.
  if (w->camera.current < 0 || w->camera.current >= nbCameras) w->camera.current = 0;
  if (w->type.current < 0 || w->type.current > 1) w->type.current = 0;
  w->cameraNames = renderCameraNames();
  povWinInit();
  w->window.keyFn = NULL;
  w->window.resizeFn = NULL;
  w->window.closeFn = NULL;
  w->window.fixedSize = 0;
  // The blocking loop is entered only when the window could be added. The cleaning below runs in
  // both cases, so open does not stay at 1 after a failure.
  if (addWindow(&w->window, 4, 4, "POV", 290, 210)) mainBlockLoop();
  // The window is cleaned before the names are freed, because the camera chooser still points at
  // them.
  cleanWindow(&w->window);
  gFree(w->cameraNames);
  w->cameraNames = NULL;
  w->open = 0;
}
