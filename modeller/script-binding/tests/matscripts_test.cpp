// The shipped material scripts texturing a sphere: the atlas and a sample
// square, each equal to its committed picture as ImageMagick compares them,
// and their 32 x 32 icons;
// the scripts' parameter lists and their write-back; a runaway generator
// stopped; and "txtgendp" documents through a save and a load, with the
// script loaded and without it.
#include <gtest/gtest.h>

#include <string>

#include "3dmodzks.h"
#include "3dprim.h"
#include "3dmat.h"
#include "3dtxtgen.h"
#include "edit3d.h"
#include "fixed.h"
#include "peer.h"
#include "pnm.h"
#include "tempdir.h"
#include "sourcetree.h"
#include "texelem.h"
#include "txtgen_fixture.h"
#include "zkmtexlib.h"

namespace {

using testsupport::besideProgram;

// Resolved in the source tree, so the tests load the installed scripts themselves and a change to
// one of them shows up here.
std::string scriptPath(const std::string &name) {
  return testsupport::sourcePath("modeller/app/install/scripts/" + name + ".zks");
}

std::string committed(const std::string &name) {
  return testsupport::sourcePath("modeller/script-binding/tests/data/" + name + ".png");
}

// At file scope because the hook that fills it is a plain function pointer and has no fixture to
// reach. SetUp empties it, so a test sees its own messages.
std::vector<std::string> boxes;

// Keeps the second argument, the message, with a null text stored as an empty string so that load
// can print the last entry.
int recordBox(const char *, const char *text, const char *, const char *, const char *) {
  boxes.push_back(text ? text : "");
  return 1;
}

// Warning boxes recorded; every registered script released at the end.
class MaterialScripts : public ::testing::Test {
 protected:
  // Both members are initialised when the fixture is constructed, before SetUp replaces the hook
  // or a test lowers the budget, so they hold the values to go back to. googletest builds a new
  // fixture for each test.
  edit3dHooksDef savedHooks = edit3dHooks;
  int64_t savedBudget = textureGenSampleBudget;

  void SetUp() override {
    initFixed();
    boxes.clear();
    edit3dHooks.displayWarningMsg = recordBox;
  }
  // The scripts go first, while recordBox is still installed, so a warning raised during their
  // release lands in boxes and not in the hook put back on the next line.
  void TearDown() override {
    unregisterAllScripts();
    edit3dHooks = savedHooks;
    textureGenSampleBudget = savedBudget;
  }
  // Registers a script and enters it in the modeler's list as two separate steps. A failure is
  // reported with the last recorded warning but does not end the test, so the callers assert the
  // result before they use it. The script stays registered until unregisterAllScripts.
  modelerScriptDef *load(const std::string &path) {
    modelerScriptDef *s = registerScriptFile(path.c_str());
    EXPECT_NE(s, nullptr) << (boxes.empty() ? "" : boxes.back());
    if (s) modelerScriptListAdd(s);
    return s;
  }
};

// Writes the raster beside the test program as a PPM and returns the
// number of pixels ImageMagick finds different from the committed PNG.
int differentPixels(const rasterDef *r, const std::string &name) {
  testsupport::Image image;
  image.width = r->width;
  image.height = r->height;
  // The cast makes the product a size_t before it is added to the pointer, so width times height
  // is not computed as an int.
  image.pixels.assign(r->pixels, r->pixels + (size_t)r->width * r->height);
  std::string written = besideProgram(name + ".ppm");
  EXPECT_TRUE(testsupport::writePpm(written, image));
  // This PNG takes no part in the comparison, which reads the PPM. It stays beside the program, in
  // the format of the committed picture, and its name lets it be set against that one after a
  // failure.
  testsupport::run("convert " + written + " " + besideProgram(name + ".png"));
  int status = 0;
  // compare prints the metric on stderr, hence the 2>&1, and null: discards the difference image.
  // Its exit status is nonzero for pictures that merely differ, so the printed number is judged
  // and not the status.
  std::string out =
      testsupport::runOutput("compare -metric AE " + written + " " + committed(name) + " null: 2>&1", &status);
  // Output that does not start with a digit, such as an error message for an unreadable picture,
  // gives -1. A comparison that did not take place therefore cannot pass for 0 different pixels.
  return out.empty() || !isdigit((unsigned char)out[0]) ? -1 : atoi(out.c_str());
}

TEST_F(MaterialScripts, EachTexturesASphereIntoOneAtlasEqualToItsCommittedPicture) {
  REQUIRE_TOOL("compare", "imagemagick");
  // The gloss column decides two later checks: the number of textures on the sphere and the gloss
  // index of its faces.
  struct Case {
    const char *name, *title;
    int params;
    bool gloss;
  } cases[] = {{"marble", "Marble", 4, true}, {"wood", "Wood", 4, false}, {"checker", "Checker", 3, false}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    modelerScriptDef *s = load(scriptPath(c.name));
    ASSERT_NE(s, nullptr);
    // The record belongs to the test and is released at the end of each pass, while the script it
    // was made from stays registered until TearDown.
    textureGenDispDef *record = scriptParamsToValueStruct(s);
    ASSERT_NE(record, nullptr);
    EXPECT_STREQ(record->name, c.title) << "the string resource names the record";
    EXPECT_EQ(record->params->count, c.params);
    resourceDef *icon = scriptGetResource(s, 1);
    ASSERT_NE(icon, nullptr);
    ASSERT_NE(icon->raster, nullptr);
    EXPECT_EQ(icon->raster->width, 32);
    EXPECT_EQ(icon->raster->height, 32);
    // The icon is checked twice: above as the resource held by the loaded script, here as the
    // bitmap file lying beside the script's source.
    std::string bmp = testsupport::sourcePath("modeller/app/install/scripts/" + std::string(c.name) + ".bmp");
    EXPECT_EQ(testsupport::runOutput("identify -format %wx%h " + bmp), "32x32");
    obj3dDef *sphere = build3dSphere(1.0f, 12, 7);
    ASSERT_EQ(genTexture3dObj(sphere, 10, record->generator, record->params), 1);
    // A gloss script adds a second texture to the object; without gloss there is the colour atlas
    // alone.
    ASSERT_EQ(sphere->nbTextures, c.gloss ? 2 : 1);
    // One atlas serves the whole sphere, so each face has colour index 0. Its gloss index is 1,
    // the second texture, or -1 where the script makes no gloss.
    for (int f = 0; f < sphere->nbFaces; f++) {
      EXPECT_EQ(sphere->faces[f].texture, 0);
      EXPECT_EQ(sphere->faces[f].glossTexture, c.gloss ? 1 : -1);
    }
    // The raster made from the midmap is separate from the sphere's texture: it has its own
    // freeRaster below, and freeMeshAndTextures releases the texture.
    rasterDef *atlas = midmapToRaster(sphere->textures[0]);
    EXPECT_EQ(differentPixels(atlas, std::string(c.name) + "_atlas"), 0);
    // The sample square comes from the same generator and parameters but needs no object, so it is
    // compared with a picture of its own.
    rasterDef *sampled = genTexture3dSample(10, record->generator, record->params);
    ASSERT_NE(sampled, nullptr);
    EXPECT_EQ(differentPixels(sampled, std::string(c.name) + "_sample"), 0);
    freeRaster(atlas);
    freeRaster(sampled);
    freeMeshAndTextures(sphere);
    freeTextureGenDisp(record);
  }
}

TEST_F(MaterialScripts, EditedValuesGoBackIntoTheScriptsParamsAndChangeTheTexture) {
  modelerScriptDef *s = load(scriptPath("checker"));
  ASSERT_NE(s, nullptr);
  textureGenDispDef *record = scriptParamsToValueStruct(s);
  // The same point and normal serve both calls, so a different colour can come from nothing but
  // the edited parameter.
  const point3d at = {0.1f, 0.1f, 0.1f};
  const vector3d n = {0, 0, 1};
  textureSampleDef before, after;
  record->generator(&at, &n, record->params, &before);
  // 15724527 is 0xEFEFEF, 239 in each of the three bytes. The point lies where the checker shows
  // its first colour, since the edit of values[0] below changes just this sample.
  EXPECT_EQ(before.color, 15724527);
  record->params->values[0].color = 0x00FF00;
  // The edit is made in the value list; this call carries it into the script's own params, and the
  // next sample has to show it.
  ASSERT_EQ(updateScriptParamsFromValueStruct(record->params), 1);
  record->generator(&at, &n, record->params, &after);
  EXPECT_EQ(after.color, 0x00FF00);
  // no list, a list without script and no script are refused
  EXPECT_EQ(updateScriptParamsFromValueStruct(nullptr), 0);
  // The refusals are tried on copies, so record keeps a list that fits its script. The identity is
  // released before the pointer is cleared, as freeValueStruct could no longer reach it
  // afterwards.
  valueStructDef *scriptless = valueStructDup(record->params);
  freeScriptIdentity(scriptless->script);
  scriptless->script = nullptr;
  EXPECT_EQ(updateScriptParamsFromValueStruct(scriptless), 0);
  freeValueStruct(scriptless);
  EXPECT_EQ(scriptParamsToValueStruct(nullptr), nullptr);
  // Value-initialised, so all its pointers are null: a script definition exists but nothing has
  // been loaded into it.
  modelerScriptDef machineless = {};
  EXPECT_EQ(scriptParamsToValueStruct(&machineless), nullptr);
  // a list that does not match the script's params is refused
  valueStructDef *shorter = valueStructDup(record->params);
  // One value fewer than the script has params. The count is checked here, as the remaining values
  // still agree in kind.
  shorter->count--;
  EXPECT_EQ(updateScriptParamsFromValueStruct(shorter), 0);
  // With the count restored, the second refusal can come from nothing but the kind of the third
  // value. The full count is also what the list has when it is released.
  shorter->count++;
  shorter->values[2].kind = VALUE_INT;
  EXPECT_EQ(updateScriptParamsFromValueStruct(shorter), 0);
  freeValueStruct(shorter);
  freeTextureGenDisp(record);
}

// A material script whose gloss is the sample's x and bump its y.
// Its options texts of 4097 and 4096 lines are built in the test (MANY,
// FEW); an option list is cut at 4096.
const char *kProbe =
    "vardef zkmParamDef params[7];\n"
    "funcdef zkmScriptType zkmGetScriptType(void) { zkmScriptIdentifier = stringDup(\"probe\");\n"
    "  zkmScriptAuthor = stringDup(\"t\"); zkmGenerateGloss = true; zkmGenerateBumpMap = BUMP;\n"
    "  return zkmMaterialScript; }\n"
    "funcdef void zkmInit(void) {\n"
    "  params[0].type = zkmParamChoiceType; params[0].selectOptions = stringDup(\"x\\ny\\nz\");\n"
    "  params[0].selectedValue = 2;\n"
    "  params[1].type = zkmParamComboType; params[1].name = stringDup(\"combo\");\n"
    "  params[1].selectOptions = stringDup(\"\");\n"
    "  params[2].type = zkmParamVectorType; params[2].name = stringDup(\"v\");\n"
    "  params[2].vectorObject = vector3dNew(); vector3dSetY(params[2].vectorObject, 2.5);\n"
    "  params[3].type = zkmParamBoolType; params[3].name = stringDup(\"b\"); params[3].boolValue = true;\n"
    "  params[4].type = zkmParamChoiceType; params[4].selectOptions = stringDup(\"MANY\");\n"
    "  params[5].type = zkmParamComboType; params[5].selectOptions = stringDup(\"FEW\");\n"
    "  params[6].type = zkmParamChoiceType; }\n"
    "funcdef void zkmGenerateTexture(point3d pos, vector3d normal) {\n"
    "  zkmDiffuseColor = intToRgbColor(66051);\n"
    "  zkmGlossIntensity = point3dGetX(pos); zkmBumpMapHeight = point3dGetY(pos); }\n";

TEST_F(MaterialScripts, GlossAndBumpAreClampedBytesAndParamsBecomeValues) {
  testsupport::TempDir dir;
  std::string source = kProbe;
  std::string newlines;
  // Each turn appends two characters, a backslash and an n, which become a line break when the
  // script's string literal is read. 4095 breaks make 4096 lines; MANY gets one break more and so
  // 4097 lines.
  for (int i = 0; i < 4095; i++) newlines += "\\n";
  source.replace(source.find("FEW"), 3, newlines);
  source.replace(source.find("MANY"), 4, newlines + "\\n");
  std::string withBump = source, noBump = source;
  // The search is case-sensitive, so it passes over zkmGenerateBumpMap and finds the placeholder
  // after the equals sign. The two sources differ in this flag and in the identifier removed
  // below.
  withBump.replace(withBump.find("BUMP"), 4, "true");
  noBump.replace(noBump.find("BUMP"), 4, "false");
  // Cuts the whole assignment of the identifier, its length taken from the same text spelled out.
  // The flat script therefore registers with a null identifier.
  noBump.replace(noBump.find("zkmScriptIdentifier"), std::string("zkmScriptIdentifier = stringDup(\"probe\");").size(),
                 "");
  testsupport::writeFile(dir.file("probe.zks"), withBump);
  testsupport::writeFile(dir.file("flat.zks"), noBump);
  modelerScriptDef *s = load(dir.file("probe.zks"));
  ASSERT_NE(s, nullptr);
  textureGenDispDef *record = scriptParamsToValueStruct(s);
  EXPECT_STREQ(record->name, "probe") << "no string resource: the file name";
  ASSERT_EQ(record->params->count, 7);
  const displayValueDef *choice = &record->params->values[0], *combo = &record->params->values[1];
  // The probe gives its first param no name, and the conversion supplies this one.
  EXPECT_STREQ(choice->name, "Unnamed");
  EXPECT_EQ(choice->intValue, 2);
  ASSERT_EQ(displayValueOptionCount(choice), 3);
  EXPECT_STREQ(choice->options[2], "z");
  ASSERT_EQ(displayValueOptionCount(combo), 1) << "an empty text is one empty option";
  EXPECT_STREQ(combo->options[0], "");
  // 2.5 has an exact binary form, so the value can be compared without a tolerance after its way
  // through the script.
  EXPECT_EQ(record->params->values[2].vector.y, 2.5f);
  EXPECT_EQ(displayValueOptionCount(&record->params->values[4]), 4096) << "4097 lines are cut to 4096 options";
  EXPECT_EQ(displayValueOptionCount(&record->params->values[5]), 4096) << "4096 lines are 4096 options";
  ASSERT_EQ(displayValueOptionCount(&record->params->values[6]), 1) << "no text is one empty option";
  EXPECT_STREQ(record->params->values[6].options[0], "");
  // an edited boolean goes back into the script's params
  EXPECT_EQ(record->params->values[3].intValue, 1);
  // A boolean travels as 0 or 1 in intValue. The script starts with true, so 0 is a real change.
  record->params->values[3].intValue = 0;
  ASSERT_EQ(updateScriptParamsFromValueStruct(record->params), 1);
  // A second conversion reads the script's params afresh. Looking at record again would show just
  // the value the test itself put there.
  textureGenDispDef *again = scriptParamsToValueStruct(s);
  EXPECT_EQ(again->params->values[3].intValue, 0);
  freeTextureGenDisp(again);
  const vector3d n = {0, 0, 1};
  // The expected byte is the input times 255 with the fraction dropped, held within 0 to 255: 0.5
  // gives 127.5 and so 127, 1.5 would give 382 and becomes 255, and -0.2 becomes 0.
  struct Case {
    float in;
    int out;
  } cases[] = {{0.5f, 127}, {1.0f, 255}, {1.5f, 255}, {-0.2f, 0}, {2.0f, 255}, {-1.0f, 0}};
  for (const Case &c : cases) {
    // Gloss follows x and bump follows y, so equal coordinates let one expected number serve for
    // both.
    const point3d at = {c.in, c.in, 0};
    textureSampleDef out;
    genTextureScripted(&at, &n, record->params, &out);
    // The probe's 66051 is 1 * 65536 + 2 * 256 + 3, which is 0x010203. Three different bytes would
    // reveal a swapped channel.
    EXPECT_EQ(out.color, 0x010203);
    EXPECT_EQ(out.glossFlag, 1);
    EXPECT_EQ(out.gloss, c.out) << c.in;
    EXPECT_EQ(out.bumpFlag, 1);
    EXPECT_EQ(out.bump, c.out) << c.in;
  }
  modelerScriptDef *flat = load(dir.file("flat.zks"));
  ASSERT_NE(flat, nullptr);
  textureGenDispDef *flatRecord = scriptParamsToValueStruct(flat);
  // a script without identifier is found by its registration
  EXPECT_EQ(flat->identifier, nullptr);
  const point3d at = {0.5f, 0.5f, 0};
  textureSampleDef out;
  genTextureScripted(&at, &n, flatRecord->params, &out);
  EXPECT_EQ(out.bumpFlag, 0);
  // With bump on, a y of 0.5 gives 127, as in the table above. The 128 therefore shows that the
  // height set by the script is not taken when its flag is off.
  EXPECT_EQ(out.bump, 128);
  freeTextureGenDisp(flatRecord);
  freeTextureGenDisp(record);
  // a script without params gives an empty list, which goes back as a match
  testsupport::writeFile(dir.file("bare.zks"),
                         "funcdef zkmScriptType zkmGetScriptType(void) { zkmScriptIdentifier = stringDup(\"bare\");\n"
                         "  zkmScriptAuthor = stringDup(\"t\"); return zkmMaterialScript; }\n"
                         "funcdef void zkmInit(void) { }\n"
                         "funcdef void zkmGenerateTexture(point3d pos, vector3d normal) {\n"
                         "  zkmDiffuseColor = intToRgbColor(1); }\n");
  modelerScriptDef *bare = load(dir.file("bare.zks"));
  ASSERT_NE(bare, nullptr);
  textureGenDispDef *bareRecord = scriptParamsToValueStruct(bare);
  EXPECT_EQ(bareRecord->params->count, 0);
  // An empty list matches a script with no params and returns 1, unlike the null list refused in
  // the test before.
  EXPECT_EQ(updateScriptParamsFromValueStruct(bareRecord->params), 1);
  freeTextureGenDisp(bareRecord);
}

TEST_F(MaterialScripts, ARunawayGeneratorIsStoppedAndTheObjectKeepsItsFaces) {
  testsupport::TempDir dir;
  std::string path = dir.file("loop.zks");
  testsupport::writeFile(path,
                         "funcdef zkmScriptType zkmGetScriptType(void) { zkmScriptIdentifier = stringDup(\"loop\");\n"
                         "  zkmScriptAuthor = stringDup(\"t\"); return zkmMaterialScript; }\n"
                         "funcdef void zkmGenerateTexture(point3d pos, vector3d normal) {\n"
                         "  while (point3dGetX(pos) < 1000.0) { } }\n");
  modelerScriptDef *s = load(path);
  ASSERT_NE(s, nullptr);
  // Lowered after the script is registered and before any sampling, so the endless loop is cut
  // short soon. The loop has no other end: x on a sphere of radius 1 stays far below 1000.
  // TearDown restores the budget.
  textureGenSampleBudget = 100000;
  textureGenDispDef *record = scriptParamsToValueStruct(s);
  obj3dDef *o = build3dSphere(1.0f, 6, 4);
  // The failure must leave no half-made result: no texture is attached and the first face still
  // has index -1, the mark for none.
  EXPECT_EQ(genTexture3dObj(o, 10, record->generator, record->params), 0);
  EXPECT_EQ(o->nbTextures, 0);
  EXPECT_EQ(o->faces[0].texture, -1);
  freeMeshAndTextures(o);
  freeTextureGenDisp(record);
}

// The whole chunk as written, with its 12-byte header, so records can be compared as strings and
// their sizes patched at offset 8.
std::string recordBytes(const textureGenDispDef *record) {
  return chunkBytes([&](FILE *f) { return writeTextureGenDisplayChunk(f, record); });
}

// Reads one record back. The struct is cleared first, so its pointers are null when the id is
// wrong and the reader is not called. The caller owns what the fields then point to and releases
// them one by one, since the struct itself is not on the heap.
int readRecord(const std::string &bytes, textureGenDispDef *record) {
  chunkDef header;
  FILE *f = payloadOf(bytes, &header);
  memset(record, 0, sizeof *record);
  int ok = chunkIs(&header, "txtgendp") && readTextureGenDisplayChunk(f, &header, record);
  fclose(f);
  return ok;
}

TEST_F(MaterialScripts, DocumentsRoundTripByteForByteWithAndWithoutTheirScript) {
  modelerScriptDef *s = load(scriptPath("marble"));
  ASSERT_NE(s, nullptr);
  textureGenDispDef *record = scriptParamsToValueStruct(s);
  // Edited so that the value read back must come from the document and not from the defaults of
  // the loaded script.
  record->params->values[1].floatValue = 3.25f;
  std::string bytes = recordBytes(record);
  // The size function counts the payload; the 12 bytes added are the header, eight of id and four
  // of big-endian size. The first inner chunk therefore begins at offset 12.
  EXPECT_EQ(bytes.size(), (size_t)textureGenDisplayChunkSize(record) + 12);
  ASSERT_EQ(bytes.substr(12, 8), "strucval");

  textureGenDispDef back;
  ASSERT_EQ(readRecord(bytes, &back), 1);
  EXPECT_STREQ(back.name, "Marble");
  EXPECT_EQ(back.generator, genTextureScripted);
  // Reading ties the list to the very script that is registered, found through the identity stored
  // in the document.
  EXPECT_EQ(valueStructScript(back.params), s);
  EXPECT_EQ(back.params->values[1].floatValue, 3.25f);
  EXPECT_EQ(recordBytes(&back), bytes);
  textureGenDispDef *copy = textureGenDispDup(&back);
  EXPECT_EQ(recordBytes(copy), bytes);
  freeTextureGenDisp(copy);
  if (back.name) gFree(back.name);
  freeValueStruct(back.params);

  // a record keeps its own name; one without a name chunk takes its list's
  gFree(record->name);
  record->name = gStrdup("Polished");
  std::string renamed = recordBytes(record);
  struct Case {
    const char *what;
    std::string bytes;
    const char *name;
  } names[] = {{"its own name", renamed, "Polished"},
               {"no name chunk", renamed.substr(0, renamed.size() - 21), "Marble"}};
  // The 21 bytes cut off are the name chunk at the end, 12 of header and 9 of content. The outer
  // size must shrink with them, or the reader would expect bytes that are gone.
  putBigUint32((unsigned char *)&names[1].bytes[8], (uint32_t)(names[1].bytes.size() - 12));
  for (const Case &c : names) {
    SCOPED_TRACE(c.what);
    ASSERT_EQ(readRecord(c.bytes, &back), 1);
    EXPECT_STREQ(back.name, c.name);
    if (back.name) gFree(back.name);
    freeValueStruct(back.params);
  }
  gFree(record->name);
  record->name = gStrdup("Marble");

  // without the script: kept whole, no name, no generator, same bytes back
  unregisterAllScripts();
  ASSERT_EQ(readRecord(bytes, &back), 1);
  EXPECT_EQ(back.name, nullptr);
  EXPECT_EQ(back.generator, nullptr);
  // What could not be interpreted is held in raw and written out unchanged, so saving without the
  // script loses nothing.
  EXPECT_EQ(recordBytes(&back), bytes);
  copy = textureGenDispDup(&back);
  EXPECT_EQ(recordBytes(copy), bytes);
  freeTextureGenDisp(copy);
  if (back.raw) gFree(back.raw);

  // hostile: every cut and a missing moscript refuse the record
  for (size_t cut = 12; cut < bytes.size(); cut += 7) {
    std::string shorter = bytes.substr(0, cut);
    // The outer size is set to the shortened payload, 0 for a cut at 12 and 7 for one at 19. The
    // outer header stays consistent, and the damage lies in the chunks within.
    putBigUint32((unsigned char *)&shorter[8], (uint32_t)(cut - 12));
    textureGenDispDef bad;
    EXPECT_EQ(readRecord(shorter, &bad), 0) << cut;
    // A refused record holds nothing that would have to be released, and so the loop frees
    // nothing.
    EXPECT_EQ(bad.raw, nullptr);
    EXPECT_EQ(bad.params, nullptr);
  }

  // a list copies record by record, each its own
  EXPECT_EQ(textureGenArrayDup(nullptr), nullptr);
  textureGenArrayDef *list = newTextureGenArray();
  // The list gets copies because it releases its records itself, while record is still freed
  // separately at the end. The copies work although the script has been unregistered.
  textureGenArrayAdd(list, textureGenDispDup(record));
  textureGenArrayAdd(list, textureGenDispDup(record));
  // Makes the two records differ, so a copy that repeated one of them or changed their order would
  // be noticed.
  list->records[1]->params->values[1].floatValue = -1.5f;
  textureGenArrayDef *twin = textureGenArrayDup(list);
  ASSERT_EQ(twin->count, 2);
  for (int i = 0; i < 2; i++) {
    EXPECT_NE(twin->records[i], list->records[i]);
    EXPECT_NE(twin->records[i]->params, list->records[i]->params);
    EXPECT_EQ(recordBytes(twin->records[i]), recordBytes(list->records[i])) << i;
  }
  EXPECT_NE(recordBytes(twin->records[0]), recordBytes(twin->records[1]));
  freeTextureGenArray(list);
  freeTextureGenArray(twin);
  freeTextureGenDisp(record);
}

// The scene's material chunks with the generator operations lent, as the
// program lends them at start-up; put back afterwards.
struct LentToScene {
  // Initialised before the constructor's body runs, so it holds the operations from before the
  // lending. The destructor puts them back even when a failed assertion leaves the test early.
  textureGenOpsDef saved = textureGenOps;
  LentToScene() { lendTextureGenOpsToScene(); }
  ~LentToScene() { textureGenOps = saved; }
};

std::string materialBytes(const rawMaterialDef *material) {
  return chunkBytes([&](FILE *f) { return writeExtendedMaterialChunk(f, material); });
}

// Unlike readRecord, this neither looks at the chunk's id nor clears the struct; filling it is
// left to the reader.
int readMaterial(const std::string &bytes, rawMaterialDef *material) {
  chunkDef header;
  FILE *f = payloadOf(bytes, &header);
  int ok = readExtendedMaterialChunk(f, &header, material);
  fclose(f);
  return ok;
}

TEST_F(MaterialScripts, AProceduralMaterialIsSavedWithItsGeneratorAndKeptWholeWithoutItsScript) {
  LentToScene lent;
  modelerScriptDef *s = load(scriptPath("wood"));
  ASSERT_NE(s, nullptr);
  // A copy of the default material, so the name and id can be changed without touching the shared
  // one.
  rawMaterialDef *material = rawMaterialDup(&defaultMat);
  gFree(material->name);
  material->name = gStrdup("oak");
  material->id = 9;
  modelerMaterialDef *part = newModelerMaterial();
  part->textureGen = scriptParamsToValueStruct(s);
  part->density = 4;
  part->preview = newRaster(3, 2, 0x806040);
  // From here the material owns the part, and the part owns its generator record and preview: the
  // one freeExtendedMaterial at the end stands for them all.
  material->modelerMaterial = part;
  const std::string bytes = materialBytes(material);
  // Ids fill eight bytes, so the six letters are followed by two blanks.
  ASSERT_EQ(bytes.substr(0, 8), "extmat  ");
  EXPECT_EQ(bytes.size(), (size_t)extendedMaterialChunkSize(material) + 12);

  // The pass with the script has to come first, because unregistering is not undone within the
  // loop. Both passes read the same bytes.
  for (int withScript : {1, 0}) {
    if (!withScript) unregisterAllScripts();
    rawMaterialDef back;
    ASSERT_EQ(readMaterial(bytes, &back), 1) << withScript;
    const modelerMaterialDef *read = (const modelerMaterialDef *)back.modelerMaterial;
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(read->density, 4);
    ASSERT_NE(read->preview, nullptr);
    // raw is set exactly when the script is missing; with the script the record is taken apart
    // into its values.
    EXPECT_EQ(read->textureGen->raw != nullptr, !withScript) << "kept as it came without its script";
    EXPECT_EQ(materialBytes(&back), bytes) << withScript;
    rawMaterialDef *copy = extendedMaterialDup(&back);
    EXPECT_EQ(materialBytes(copy), bytes);
    freeExtendedMaterial(copy);
    // back lies on the stack, so its part and name are released separately, whereas the copy goes
    // as a whole.
    freeModelerMaterial((modelerMaterialDef *)back.modelerMaterial);
    gFree(back.name);
  }
  freeExtendedMaterial(material);
}

}  // namespace
