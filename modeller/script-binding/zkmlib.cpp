/* The registration of the modeller's whole script library: the entry
   points' documentation, the script kinds, the fifteen object libraries in
   the order their declarations depend on, the parameter kinds and record,
   and the host globals. */
#include "zkmbind.h"
#include "zkmscene.h"
#include "zkmtexlib.h"
#include "zksobj3d.h"
#include "zksvec3d.h"

/* The entry points a script may define, with when the modeller calls them. */
static const char entryPointsDoc[] =
    "<B>zkmScriptType zkmGetScriptType(void)</B> (required)<BR><BLOCKQUOTE>Returns the kind of the script; "
    "called once, right after compiling.</BLOCKQUOTE>\n"
    "<B>string zkmGetScriptIconRc(void)</B><BR><BLOCKQUOTE>Names the icon resource of the script."
    "</BLOCKQUOTE>\n"
    "<B>string zkmGetScriptStringRc(void)</B><BR><BLOCKQUOTE>Names the resource of the script's displayed "
    "name.</BLOCKQUOTE>\n"
    "<B>string zkmGetScriptHelpRc(void)</B><BR><BLOCKQUOTE>Names the help resource of the script."
    "</BLOCKQUOTE>\n"
    "<B>void zkmInit(void)</B><BR><BLOCKQUOTE>Called at load for export, import and material scripts, and "
    "when the tool starts for create-object and modifier scripts.</BLOCKQUOTE>\n"
    "<B>void zkmMain(void)</B> (required, except for material scripts)<BR><BLOCKQUOTE>Called each time the "
    "script runs.</BLOCKQUOTE>\n"
    "<B>void zkmGenerateTexture(point3d pos, vector3d normal)</B> (required for material scripts)<BR>"
    "<BLOCKQUOTE>Called for every sample point of a generated texture.</BLOCKQUOTE>\n"
    "<B>void zkmClose(void)</B><BR><BLOCKQUOTE>Called at release for export, import and material scripts, and "
    "when the tool ends for create-object and modifier scripts.</BLOCKQUOTE>\n";

// The three script identity variables in the table below share this one text.
static const char *const identityDoc = "Identifies the script. Should be set in the <I>zkmInit</I> function.";

/* The host globals, in the order the loader and the generators expect. */
static const struct {
  // Both pointers refer to string literals, so they stay valid for the whole run. The doc pointer
  // may be NULL: the three identity rows carry a text, the five texture generation rows carry
  // none.
  const char *declaration, *doc;
} globals[] = {
    {"vardef string zkmScriptIdentifier;", identityDoc},
    {"vardef string zkmScriptAuthor;", identityDoc},
    {"vardef float zkmScriptVersion;", identityDoc},
    {"vardef rgbColor zkmDiffuseColor;", NULL},
    {"vardef bool zkmGenerateGloss;", NULL},
    {"vardef float zkmGlossIntensity;", NULL},
    {"vardef bool zkmGenerateBumpMap;", NULL},
    {"vardef float zkmBumpMapHeight;", NULL},
};

// Returns 1 when all registrations report success and 0 otherwise. Results are gathered with &=,
// which does not short-circuit, so a failed step does not stop the later ones, and the machine and
// its documentation may be left partly filled. The documentation fragments are appended between
// the registrations, so moving a library also moves its text under another heading.
int zkscriptSetTrelliantLib(scriptMachineDef *m) {
  int ok = 1;
  zksDocHeading(m, 1, "Trelliant", "Trelliant Interface");
  zkScriptAddToDoc(m, entryPointsDoc);
  // The final NULL is the place where the object libraries pass their debugger display function,
  // such as zkmMaterialDisplay; this enumeration has none.
  ok &= zkScriptRegisterType(m,
                             "typedef zkmScriptType enum = { zkmExportScript, zkmImportScript, zkmCreateObjScript, "
                             "zkmModifierScript, zkmObjectScript, zkmFaceScript, zkmEdgeScript, zkmVertexScript, "
                             "zkmMaterialScript };",
                             "Defines the possible script types.", NULL);
  zkScriptAddToDoc(m, "</BLOCKQUOTE><H2><A NAME=\"Trelliant_general\">     Trelliant Global Objects</A></H2>\n");
  ok &= zkscriptSetVector3dLib(m);
  // The material declarations name rgbColor and the texture declarations name zkgRaster. Neither
  // library registers those types itself, so the machine must know them before these two calls.
  ok &= zkscriptSetZkMaterialLib(m);
  ok &= zkscriptSetZkTextureLib(m);
  zkScriptAddToDoc(m, "<H2><A NAME=\"Trelliant_material\">     Trelliant Scripted Materials</A></H2>\n");
  ok &= zkscriptSetZkPaletteLib(m);
  ok &= zkscriptSetZkGeneratedTextureLib(m);
  zkScriptAddToDoc(m, "<H2><A NAME=\"Trelliant_obj\">     Trelliant </A></H2>\n");
  ok &= zkscriptSetZkBoneLib(m);
  ok &= zkscriptSetZkJointLib(m);
  ok &= zkscriptSetZkKeyframeLib(m);
  ok &= zkscriptSetZkSequenceLib(m);
  ok &= zkscriptSetZkFaceLib(m);
  ok &= zkscriptSetZkEdgeLib(m);
  ok &= zkscriptSetZkObjectLib(m);
  ok &= zkscriptSetZkCameraLib(m);
  ok &= zkscriptSetZkLightLib(m);
  ok &= zkscriptSetZkEdit3dLib(m);
  // The block quote opened here stays open across both parameter types and the host globals, and
  // is closed after the loop. Keep the two fragments paired when adding registrations between
  // them.
  zkScriptAddToDoc(m, "<H2><A NAME=\"Trelliant_param\">     Trelliant Script parameters</A></H2><BLOCKQUOTE>\n");
  ok &= zkScriptRegisterType(m,
                             "typedef zkmParamTypeDef enum = { zkmParamBoolType, zkmParamIntType, zkmParamFloatType, "
                             "zkmParamStringType, zkmParamChoiceType, zkmParamComboType, zkmParamColorType, "
                             "zkmParamPaletteType, zkmParamMonoPaletteType, zkmParamVectorType };",
                             "Defines the possible parameter types.", NULL);
  // The first member has the type zkmParamTypeDef, so that enumeration must be registered before
  // this record. Other members name zkmPalette, zkmMonoPalette and vector3d, which is why the
  // record follows the object libraries. The value members lie side by side in a struct, so each
  // has its own storage and setting one leaves the others alone.
  ok &= zkScriptRegisterType(m,
                             "typedef zkmParamDef struct { zkmParamTypeDef type; string name; string selectOptions; "
                             "bool boolValue; int intValue; float floatValue; string stringValue; int selectedValue; "
                             "rgbColor colorValue; zkmPalette paletteObject; zkmMonoPalette monoPaletteObject; "
                             "vector3d vectorObject; };",
                             "Defines a script parameter: the type member selects which of the value members holds "
                             "the value, and scripts use that value to process the selected objects. A script "
                             "publishes its parameters in a global array named params of zkmParamDef.",
                             NULL);
  // Walks the table from first row to last, so row order is registration order. A new row is
  // picked up without any change here.
  for (const auto &g : globals) ok &= zkScriptRegisterVariable(m, g.declaration, g.doc);
  zkScriptAddToDoc(m, "</BLOCKQUOTE>\n");
  return ok;
}
