/* Clipping of the renderer's polygon (lib3d.nbClipPoints vertices in
   lib3d.clipPoints: projected x and y as offsets from the screen centre,
   view depth, then n attributes) against the near plane z = 1 and the four
   edges of the target, leaving it in pixel coordinates (x right, y down)
   with its attributes interpolated. A count below 3 afterwards means
   nothing is to be drawn. The time taken goes to time3d.clipping. */
#ifndef CLIP3D_H
#define CLIP3D_H

/* n: attributes per vertex, 0 to 5. clip3dFace bounds the view by the
   target canvas, clip3dFaceRgb by the target raster. */
void clip3dFace(int n);
void clip3dFaceRgb(int n);

#endif
