// The modeller's whole script library on a compiled machine: the script
// kinds and parameter kinds with their values, the parameter record's
// size, the host globals in their order, and the reference's sections in
// the order of registration, each closed.
#include <algorithm>
#include <string>
#include <vector>

#include "zkmbindtest.h"

namespace {

// Compiles small scripts with the modeller's whole library and checks what they find there: the
// numbers behind the kinds, the layout of the parameter record, the order of the host globals and
// the text of the reference. A script compiles while it is constructed, so each test checks the
// result before calling functions or reading the machine's tables. The scene fixture supplies the
// cube passed in as a handle.
TEST_F(ModellerScripts, KindsAndRecordsHaveTheirValuesAndSizes) {
  // zkmBone, zkmObject and the rest are known before the script's own text.
  Script s(
      "vardef zkmParamDef params[3];\n"
      "funcdef zkmScriptType kind(void) { return zkmMaterialScript; }\n"
      "funcdef zkmParamTypeDef param(void) { return zkmParamVectorType; }\n"
      "funcdef zkmObjectType mesh(void) { return zkmMesh; }\n"
      "funcdef zkmObjectType dummy(void) { return zkmDummy; }\n"
      "funcdef zkmBone root(zkmObject o) { return zkmObjectGetRootBone(o); }\n"
      "funcdef void fill(void) { params[2].type = zkmParamVectorType; params[2].vectorObject = vector3dNew();\n"
      "  params[1].floatValue = 1.5; }\n");
  ASSERT_TRUE(s.compiled) << s.messages;
  // This global is overwritten by each compile, so it is read before another script is made.
  EXPECT_EQ(libraryRegistered, 1) << "every library accepted";
  EXPECT_EQ(s.call("kind"), 8);
  EXPECT_EQ(s.call("param"), 9);
  EXPECT_EQ(s.call("mesh"), 19);
  EXPECT_EQ(s.call("dummy"), 20);
  EXPECT_EQ(s.call("root", {zkmObjectHandle(s.m, cube)}), 0) << "a cube has no skeleton";

  // The host's globals share this table with the script's own, so the array is looked up by name;
  // -1 means it was not found.
  int params = -1;
  for (int n = 0; n < zkScriptNumGlobalVariables(s.m); n++)
    if (strcmp(zkScriptGetGlobalVariableName(s.m, n), "params") == 0) params = n;
  ASSERT_GE(params, 0);
  // Sizes are counted in words, not bytes: 3 records of 12.
  EXPECT_EQ(zkScriptGetGlobalVariableSize(s.m, params), 36) << "three records of twelve words";
  s.call("fill");
  // The script's memory is read directly as native records, so the script's declaration and the C
  // struct must agree field for field.
  const zkmParamDef *records = (const zkmParamDef *)zkScriptGetGlobalVariableAdr(s.m, params);
  EXPECT_EQ(records[2].type, 9);
  EXPECT_NE(zkmVector(s.m, records[2].vectorObject), nullptr) << "the record's last word is the vector";
  EXPECT_EQ(records[1].floatValue, 1.5f);
}

TEST_F(ModellerScripts, TheHostGlobalsComeInTheirOrder) {
  // The machine's table lists globals in one direction of their
  // declaration; the script's own two show which.
  Script s("vardef int early; vardef int late;\nfuncdef void main(void) { early = 1; late = 2; }\n");
  ASSERT_TRUE(s.compiled) << s.messages;
  std::vector<std::string> seen;
  for (int n = 0; n < zkScriptNumGlobalVariables(s.m); n++)
    seen.push_back(std::string(zkScriptGetGlobalVariableType(s.m, n)) + " " + zkScriptGetGlobalVariableName(s.m, n));
  auto early = std::find(seen.begin(), seen.end(), "int early");
  auto late = std::find(seen.begin(), seen.end(), "int late");
  // Both must be present before their places are compared, or a missing one would sit at the end
  // and settle the direction wrongly.
  ASSERT_TRUE(early != seen.end() && late != seen.end());
  // If the later variable is listed first, the table runs newest first and is turned round to
  // declaration order.
  if (late < early) std::reverse(seen.begin(), seen.end());
  // The filter looks for the prefix after a space, so it matches the variable's name and not a
  // type that begins the same way.
  std::vector<std::string> ours;
  for (const std::string &g : seen)
    if (g.find(" zkm") != std::string::npos) ours.push_back(g);
  EXPECT_EQ(ours,
            (std::vector<std::string>{"string zkmScriptIdentifier", "string zkmScriptAuthor", "float zkmScriptVersion",
                                      "rgbColor zkmDiffuseColor", "bool zkmGenerateGloss", "float zkmGlossIntensity",
                                      "bool zkmGenerateBumpMap", "float zkmBumpMapHeight"}));
}

// Keeps the reference while a test runs.
struct KeptDoc {
  // Switched off in the destructor, so a failed assertion that leaves the test early does not
  // leave the reference on for later tests.
  KeptDoc() { zkScriptKeepDoc(1); }
  ~KeptDoc() { zkScriptKeepDoc(0); }
};

TEST_F(ModellerScripts, TheReferenceListsTheLibrariesInOrderAndClosesEachBlock) {
  // Must come before the script, whose constructor already compiles and writes the reference.
  KeptDoc kept;
  Script s("funcdef void main(void) { }\n");
  ASSERT_TRUE(s.compiled) << s.messages;
  ASSERT_NE(s.m->doc, nullptr);
  std::string doc(s.m->doc, s.m->docLen);
  // Each search starts where the previous anchor was found, so an anchor that appears only earlier
  // in the text fails: this checks order as well as presence.
  size_t at = 0;
  for (const char *anchor :
       {"\"Trelliant\"", "zkmGenerateTexture", "\"Trelliant_general\"", "\"zkmVector\"", "\"zkmPoints\"",
        "\"zkmMatrix\"", "\"Trelliant_material\"", "\"Trelliant_obj\"", "\"zkmFace\"", "\"zkmEdge\"", "\"zkmObject\"",
        "\"Trelliant_param\"", "zkmParamDef", "zkmScriptVersion"}) {
    size_t found = doc.find(anchor, at);
    ASSERT_NE(found, std::string::npos) << anchor << " after position " << at;
    at = found;
  }
  auto count = [&](const std::string &tag) {
    // The closing tag has a slash after its bracket, so counting the opening tag does not count
    // closing ones too.
    size_t n = 0;
    for (size_t p = doc.find(tag); p != std::string::npos; p = doc.find(tag, p + 1)) n++;
    return n;
  };
  EXPECT_EQ(count("<BLOCKQUOTE>"), count("</BLOCKQUOTE>"));
  EXPECT_NE(doc.find("<H3><A NAME=\"zkmVector\">   3D Vectors</A></H3>"), std::string::npos);
  EXPECT_NE(doc.find("<H3><A NAME=\"zkmObject\"> Meshes</A></H3>"), std::string::npos);
}

}  // namespace
