/* The built-in icons of every tool table, entry by entry, and their attachment to the registered tables. */
#include "modtoolicons.h"

#include <string.h>

#include "modicons.h"
#include "toolframe.h"

// Pairs each tool of the registered tool tables with a built-in picture, and hands the pictures
// out at start-up. Each icon list becomes a static array of names, and toolIconTables ties such an
// array to a tool table by the table's name. modelerAttachToolIcons looks each registered table up
// by that name, turns the icon names into rasters and stores them in the tools, going by position.
// The lists therefore have to keep the order of the tool tables they describe, and nothing is
// attached until that function is called.
#define ICONS(name, ...) static const char *const name[] = {__VA_ARGS__};

// Position is the only link to a tool: the first name belongs to tool 0 of "obj3dFunc", the
// eighth, "i_cube", to tool 7. A tool inserted in the middle of its table needs its name inserted
// at the same place here, or every later tool shows its neighbour's picture. A NULL holds the
// place of an entry without a picture, so it cannot be left out.
ICONS(obj3dIcons, "i_select", "i_move", "i_rotate", "i_scale", "i_dup", "i_delete", "i_color", "i_cube", "i_cylind",
      "i_sphere", "i_polygo", "i_cone", "i_skin", "i_pyrami", "i_lathe", "i_extrud", "i_merge", "i_umerge")
ICONS(modif3dIcons, "i_select", "i_pivot", "i_sym_xy", "i_sym_yz", "i_sym_xz", "i_simply", "i_trigul", "i_rot_xy",
      "i_rot_yz", "i_rot_xz", "i_fc_rnd", "i_stickf", "i_smooth", "i_placut", "i_miror", "i_deform", "i_polcut",
      "i_edit")
ICONS(face3dIcons, "i_select", "i_selrec", "i_color", "i_delete", "i_fc_mdp", "i_fc_sml", "i_fc_spl", "i_add_pl",
      "i_fc_flp", "i_fc_ext", "i_fc_scl", "i_fc_rot", "i_tocovx", "i_fc_cut", "i_fc_vtx", "i_fc_new", "i_hide",
      "i_view")
ICONS(vertex3dIcons, "i_select", "i_selrec", "i_mv_pt", "i_grabpt", "i_rotate", "i_scale", "i_add_pt", "i_del_pt",
      "i_mergev", "i_vxf_mv", "i_vxn_mv", "i_normal", "i_pt_bvl", "i_ptnew")
ICONS(edge3dIcons, "i_select", "i_selrec", "i_move", "i_edgcut", "i_adedge", "i_edg_2face", "i_rmedge", "i_fc_bvl",
      "i_edg_dbl", "i_edg_tri", "i_edg_hole", "i_edg_border")
ICONS(light3dIcons, "i_select", "i_mv_lt", "i_light", "i_spot", "i_del_lt")
ICONS(camera3dIcons, "i_select", "i_mv_cam", "i_camera", "i_delete", "i_cam_to")
ICONS(animation3dIcons, "i_select", "i_boneed", "i_bonead", "i_bonerm", "i_articu", "i_bonewt", "i_bonatt", "i_weight",
      "i_anim", "i_edtpos", "i_load", "i_save")
ICONS(curve2dIcons, "i_select", "i_point", "i_cv_add", "i_delete", "i_move", "i_scale", "i_rotate", "i_dup", "i_cv_csg",
      "i_cv_intersect", "i_cv_par", NULL, "i_merge", "i_umerge", "i_load", "i_save", "i_ok", "i_cancel")
/* The point tools common to the closed and the open 2D curves. */
#define CURVE_POINT_ICONS \
  "i_select", "i_cv_con", "i_view", "i_move", "i_add_pt", "i_del_pt", "i_cv_st", "i_cv_spl", "i_cv_rnd"
ICONS(curve2dPtIcons, CURVE_POINT_ICONS, "i_ok")
ICONS(curve2dPtOpenIcons, CURVE_POINT_ICONS, NULL, "i_load", "i_save", "i_ok", "i_cancel")
ICONS(curve3dPtIcons, CURVE_POINT_ICONS, NULL, "i_save", "i_load", "i_ok", "i_cancel")
ICONS(faceAddPolyIcons, "i_nw_edg", "i_dl_edg", "i_select", "i_del_pt", "i_rg_edg", "i_sq_edg", "i_ok", "i_cancel")
ICONS(bezierPatchIcons, "i_select", "i_mv_pt", "i_view", "i_cv_con", "i_patch", "i_cube", "i_ok", "i_cancel")
ICONS(normal3dIcons, "i_select", "i_ok")
ICONS(selFace3dIcons, "i_select", "i_pl3vtx", "i_xyplan", "i_yzplan", "i_xzplan", NULL, "i_ok", "i_cancel")
ICONS(freeDeformerIcons, "i_select", "i_move", "i_resol", "i_view", "i_ok", "i_cancel")
/* The first entry of a deformer's table does nothing and its tip names the
   deformer, so it shows the deformer's picture, not a selection arrow that
   promises a tool it is not. */
ICONS(stretchDeformerIcons, "i_stretch", NULL, "i_ok", "i_cancel")
ICONS(blendDeformerIcons, "i_blend", NULL, "i_ok", "i_cancel")
ICONS(twistDeformerIcons, "i_twist", NULL, "i_ok", "i_cancel")
ICONS(shearDeformerIcons, "i_shear", NULL, "i_ok", "i_cancel")
ICONS(tubeDeformerIcons, "i_tube", NULL, "i_ok", "i_cancel")
ICONS(architecture3dIcons, "i_select", NULL, "i_ok", "i_cancel")
ICONS(ghostIcons, "i_select", NULL, "i_ok", "i_cancel")
ICONS(newFace3dIcons, "i_select", NULL, "i_ok", "i_cancel")
ICONS(miror3dIcons, "i_select", "i_thickn", "i_ok", "i_cancel")
ICONS(posEdit3dIcons, "i_kinem", "i_ik", "i_view", "i_ok")
/* Vertices to weight are chosen with a rectangle: the rectangle selection's
   picture. */
ICONS(animWeight3dIcons, "i_selrec", NULL, "i_ok", "i_cancel")
ICONS(keyframe3dIcons, "i_select", "i_keyadd", "i_edit", "i_delete", "i_play", "i_cut", "i_copy", "i_past", "i_ok")
ICONS(sequence3dIcons, "i_select", "i_keyfrm", "i_delete", "i_edit", "i_seqdup", "i_ok")
ICONS(play3dIcons, NULL, "i_view", "i_ok")
ICONS(view3dIcons, "i_rtview", "i_rtclk", "i_rtltrt", "i_rtupdn", "i_zoom", "i_pan", "i_ok")
ICONS(morphing3dIcons, NULL, "i_morph", "i_moradd", "i_dup", "i_mordel", NULL, "i_name", "i_icon", "i_morpla", NULL,
      "i_ok")
ICONS(morphing3dFaceIcons, "i_select", "i_selrec", "i_ok")
ICONS(morphing3dEditIcons, "i_select", "i_selrec", "i_mv_pt", "i_grabpt", "i_vxf_mv", "i_vxn_mv", "i_ptscal",
      "i_rotate", "i_ok")
ICONS(morphing3dPlayIcons, NULL, "i_ok")
ICONS(blobIcons, "i_select", "i_move", "i_rotate", "i_scale", "i_blb_ad", "i_blb_el", "i_adspli", "i_polygo", "i_cube",
      "i_cylind", "i_cone", "i_edit", "i_delete", "i_dup", "i_view", "i_load", "i_ok", "i_cancel")
ICONS(textureProj3dIcons, "i_proj_plan", "i_proj_cyl", "i_proj_sphere", "i_texture", "i_mtexture", NULL, "i_delete",
      "i_name", "i_up", "i_down", "i_proj_draw", "i_ok")
ICONS(script3dIcons, "i_select", NULL, "i_ok", "i_cancel")

#undef ICONS
#undef CURVE_POINT_ICONS

#define TABLE(name, icons) \
  { name, (int)(sizeof icons / sizeof icons[0]), icons }

const toolIconTableDef toolIconTables[] = {
    TABLE("obj3dFunc", obj3dIcons),
    TABLE("modif3dFunc", modif3dIcons),
    TABLE("face3dFunc", face3dIcons),
    TABLE("vertex3dFunc", vertex3dIcons),
    TABLE("edge3dFunc", edge3dIcons),
    TABLE("light3dFunc", light3dIcons),
    TABLE("camera3dFunc", camera3dIcons),
    TABLE("animation3dFunc", animation3dIcons),
    TABLE("curve2dFunc", curve2dIcons),
    TABLE("curve2dPtFunc", curve2dPtIcons),
    TABLE("curve2dPtOpenFunc", curve2dPtOpenIcons),
    TABLE("curve3dPtFunc", curve3dPtIcons),
    TABLE("faceAddPolyFunc", faceAddPolyIcons),
    TABLE("bezierPatchFunc", bezierPatchIcons),
    TABLE("normal3dFunc", normal3dIcons),
    TABLE("selFace3dFunc", selFace3dIcons),
    TABLE("freeDeformerFunc", freeDeformerIcons),
    TABLE("stretchDeformerFunc", stretchDeformerIcons),
    TABLE("blendDeformerFunc", blendDeformerIcons),
    TABLE("twistDeformerFunc", twistDeformerIcons),
    TABLE("shearDeformerFunc", shearDeformerIcons),
    TABLE("tubeDeformerFunc", tubeDeformerIcons),
    TABLE("architecture3dFunc", architecture3dIcons),
    TABLE("ellipse3dFunc", ghostIcons),
    TABLE("rectangle3dFunc", ghostIcons),
    TABLE("newFace3dFunc", newFace3dIcons),
    TABLE("miror3dFunc", miror3dIcons),
    TABLE("posEdit3dFunc", posEdit3dIcons),
    TABLE("animWeight3dFunc", animWeight3dIcons),
    TABLE("keyframe3dFunc", keyframe3dIcons),
    TABLE("sequence3dFunc", sequence3dIcons),
    TABLE("play3dFunc", play3dIcons),
    TABLE("view3dFunc", view3dIcons),
    TABLE("morphing3dFunc", morphing3dIcons),
    TABLE("morphing3dFaceFunc", morphing3dFaceIcons),
    TABLE("morphing3dEditFunc", morphing3dEditIcons),
    TABLE("morphing3dPlayFunc", morphing3dPlayIcons),
    TABLE("blobFunc", blobIcons),
    TABLE("textureProj3dFunc", textureProj3dIcons),
    TABLE("script3dFunc", script3dIcons),
};
// The count is taken here because the array's size is known here; the header declares the array
// without a size, so sizeof would not work on it elsewhere.
const int nbToolIconTables = (int)(sizeof toolIconTables / sizeof toolIconTables[0]);

#undef TABLE

// Writes into the tool tables themselves and stores borrowed pointers to the icons. A list may
// serve several tables, as ghostIcons does for the ellipse and the rectangle, because only names
// and not pictures belong to a list.
void modelerAttachToolIcons(void) {
  for (int t = 0; t < toolsCount; t++) {
    const toolTableDef *table = &toolTables[t];
    // A slot of toolTables may have no table; it has no tools to fill and is passed over.
    if (!table->table) continue;
    for (int k = 0; k < nbToolIconTables; k++) {
      const toolIconTableDef *icons = &toolIconTables[k];
      // Tables are matched by the text of their names, so renaming one on either side silently
      // detaches its icons. The search goes on after a match, but a later list with the same name
      // can only fill tools that still have no icon.
      if (strcmp(icons->table, table->name) != 0) continue;
      // The shorter of the two lengths decides. With 12 tools and 10 icon names the last two tools
      // keep their labels, and with 10 tools and 12 names the last two names go unused.
      for (int i = 0; i < table->count && i < icons->count; i++) {
        toolFuncDef *tool = &table->table[i];
        // A NULL entry is not looked up at all; it ends like a name that yields no raster, with
        // the tool unchanged.
        rasterDef *icon = icons->icons[i] ? modelerIcon(icons->icons[i]) : NULL;
        // An icon already present wins, which keeps the pictures chosen in the settings and makes
        // a second run harmless.
        if (tool->icon || !icon) continue;
        tool->icon = icon;
        // The label goes only after an icon has been stored, so this loop never leaves a tool with
        // neither of the two.
        tool->label = NULL;
      }
    }
  }
}
