// Texture elements, materials and texture projectors: element chunks in
// colour and monochrome, recomputing a chain in place, assigning a plain
// material, removing generated elements no face uses, extended materials
// read without their script, and the "txtproj " chunk.
#include <gtest/gtest.h>

#include "blocklimit.h"
#include "meshface.h"
#include "scenetest.h"
#include "txtproj.h"

using Materials = SceneTest;

// Bytes written by a chunk writer.
template <typename Write>
static std::string chunkBytes(Write write) {
  FILE *f = tmpfile();
  EXPECT_EQ(write(f), 1);
  std::string bytes = bytesOf(f);
  fclose(f);
  return bytes;
}

// The header of the bytes read, then the stream at the payload.
static FILE *payloadOf(const std::string &bytes, chunkDef *header) {
  FILE *f = streamOf(bytes);
  EXPECT_EQ(readChunkHeader(f, header), 1);
  return f;
}

static uint32_t bigAt(const std::string &bytes, size_t at) {
  return getBigUint32((const unsigned char *)bytes.data() + at);
}

TEST_F(Materials, ColourAndMonochromeElementsKeepTheirKindsThroughTheirChunks) {
  rasterDef *image = newRaster(6, 4, 0x804020);
  image->pixels[5] = 0x00FF00;
  textureElemDef *colour = newTextureElem("wood", dupRaster(image));
  colour->generated = 1;
  textureElemDef *mono = newMonoTextureElem("wood gloss", rasterToMonoRaster(image));
  EXPECT_EQ(colour->kind, TEXTURE_ELEM_COLOR);
  EXPECT_EQ(mono->kind, TEXTURE_ELEM_MONO);
  for (textureElemDef *elem : {colour, mono}) {
    std::string bytes = chunkBytes([&](FILE *f) { return writeTextureElemChunk(f, elem); });
    int expected = rasterChunkSize(elem->raster) + stringChunkSize(elem->name) + 1 + 36 + (elem == mono ? 12 : 0);
    EXPECT_EQ(bigAt(bytes, 8), (uint32_t)expected);
    EXPECT_EQ(bytes.substr(12, 8) == "mtexture", elem == mono);
    chunkDef header;
    FILE *f = payloadOf(bytes, &header);
    textureElemDef read;
    memset(&read, 0, sizeof read);
    ASSERT_EQ(readTextureElemChunk(f, &header, &read), 1);
    fclose(f);
    EXPECT_EQ(read.kind, elem->kind);
    EXPECT_STREQ(read.name, elem->name);
    EXPECT_EQ(read.generated, elem->generated);
    EXPECT_EQ(memcmp(read.raster->pixels, elem->raster->pixels, 6 * 4 * sizeof(int)), 0);
    ASSERT_NE(read.midmap, nullptr);
    EXPECT_EQ(read.midmap->type, elem->kind);
    freeRaster(read.raster);
    freeMidmap(read.midmap);
    gFree(read.name);
    // a cut chunk is refused, nothing kept
    f = payloadOf(bytes.substr(0, bytes.size() - 3), &header);
    memset(&read, 0, sizeof read);
    EXPECT_EQ(readTextureElemChunk(f, &header, &read), 0);
    EXPECT_EQ(read.raster, nullptr);
    EXPECT_EQ(read.name, nullptr);
    fclose(f);
    std::string lying = bytes;
    lying[12 + 11] += 8;  // the first child claims more than its parent holds
    f = payloadOf(lying, &header);
    memset(&read, 0, sizeof read);
    EXPECT_EQ(readTextureElemChunk(f, &header, &read), 0);
    EXPECT_EQ(read.raster, nullptr);
    EXPECT_EQ(read.name, nullptr);
    fclose(f);
  }
  freeRaster(image);
  freeTextureElem(colour);
  freeTextureElem(mono);
}

TEST_F(Materials, RecomputingAnElementChangesWhatEveryMeshPointingAtItShows) {
  textureElemDef *elem = newTextureElem("paint", newRaster(8, 8, 0x000000));
  midmapDef *chain = elem->midmap;
  obj3dDef *mesh = gridMesh(1, 1);
  mesh->nbTextures = 1;
  mesh->textures = (midmapDef **)gMalloc(sizeof(midmapDef *));
  mesh->textures[0] = chain;
  fillRaster(elem->raster, 0xFF0000);
  textureElemRecompute(elem);
  EXPECT_EQ(elem->midmap, chain);
  EXPECT_EQ(mesh->textures[0]->rasters[0]->pixels[0], 0xFF0000);
  EXPECT_EQ(mesh->textures[0]->rasters[mesh->textures[0]->nbLevels - 1]->pixels[0], 0xFF0000);
  freeObj3d(mesh);
  freeTextureElem(elem);
}

TEST_F(Materials, APlainMaterialTakesTexturesOffOnlyTheFacesItIsGiven) {
  editObj3dDef *other = addObject(texturedMesh(2), "other");
  editObj3dDef *obj = addObject(texturedMesh(2), "obj");
  obj->mesh.faces[0].glossTexture = obj->mesh.faces[0].bumpTexture = 1;
  rawMaterialDef *plain = rawMaterialDup(&defaultMat);
  addElem(&edit3d.materials, plain);
  edit3d.selectKind = selKindFace;
  ((selected3dDef *)edit3d.selection->element)->face = &obj->mesh.faces[0];
  modelerSetMaterial(plain, nullptr);
  const face3dDef &given = obj->mesh.faces[0], &kept = obj->mesh.faces[1];
  EXPECT_EQ(given.material, plain);
  EXPECT_EQ(given.texture, -1);
  EXPECT_EQ(given.glossTexture, -1);
  EXPECT_EQ(given.bumpTexture, -1);
  EXPECT_EQ(given.texturePos, nullptr);
  EXPECT_EQ(kept.texture, 1);
  EXPECT_NE(kept.material, plain);
  for (int i = 0; i < 2; i++) EXPECT_EQ(other->mesh.faces[i].texture, i);
  // the object selection gives it every face of the first selected object
  selectObjects({other});
  modelerSetMaterial(plain, nullptr);
  for (int i = 0; i < 2; i++) {
    EXPECT_EQ(other->mesh.faces[i].texture, -1);
    EXPECT_EQ(other->mesh.faces[i].material, plain);
  }
  EXPECT_EQ(kept.texture, 1);
}

// After an assignment the projectors of the selected objects lay their
// textures again: of every object of an object selection, of the first
// entry's object of a face selection, of none in other kinds.
TEST_F(Materials, AssigningLaysTheSelectedObjectsProjectorsAgain) {
  static std::vector<editObj3dDef *> projected;
  edit3dHooks.modelerObjUpdateTxtProj = [](editObj3dDef *obj) {
    projected.push_back(obj);
    return obj;
  };
  editObj3dDef *a = addObject(gridMesh(1, 1), "a"), *b = addObject(gridMesh(1, 1), "b");
  rawMaterialDef *plain = rawMaterialDup(&defaultMat);
  addElem(&edit3d.materials, plain);
  const struct {
    edit3dSelectKind kind;
    std::vector<editObj3dDef *> want;
  } cases[] = {{selKindObject, {b, a}}, {selKindFace, {b}}, {selKindVertex, {}}, {selKindLight, {}}};
  for (const auto &c : cases) {
    selectObjects({b, a});
    edit3d.selectKind = c.kind;
    projected.clear();
    modelerSetMaterial(plain, nullptr);
    EXPECT_EQ(projected, c.want) << c.kind;
  }
}

TEST_F(Materials, OnlyGeneratedElementsThatNothingUsesAreRemoved) {
  // a mesh of a single texture holds it as well
  editObj3dDef *single = addObject(texturedMesh(1), "single");
  textureElemOfMidmap(&edit3d, single->mesh.textures[0])->generated = 1;
  editObj3dDef *obj = addObject(texturedMesh(2), "obj");
  textureElemDef *used = textureElemOfMidmap(&edit3d, obj->mesh.textures[0]);
  textureElemDef *byUndo = textureElemOfMidmap(&edit3d, obj->mesh.textures[1]);
  textureElemDef *user = newTextureElem("loaded by the user", newRaster(4, 4, 1));
  textureElemDef *spare = newTextureElem("Box 000_wood", newRaster(4, 4, 2));
  addElem(&edit3d.textures, user);
  addElem(&edit3d.textures, spare);
  used->generated = byUndo->generated = spare->generated = 1;
  // face 1 lets go of its texture, but an undo step still holds it
  edit3dAddUndo(UNDO_CHANGED, "Material", 0);
  obj->mesh.faces[1].texture = -1;
  textureListRemoveUnused();
  std::vector<std::string> names;
  for (listDef *n = edit3d.textures; n; n = n->next) names.push_back(((textureElemDef *)n->element)->name);
  EXPECT_EQ(names, (std::vector<std::string>{"loaded by the user", "obj1", "obj0", "single0"}));
  edit3dUndoEmpty();
  textureListRemoveUnused();
  EXPECT_EQ(nbElem(edit3d.textures), 3);
}

TEST_F(Materials, AnExtendedMaterialWhoseScriptIsNotThereReadsAsAPlainOne) {
  rawMaterialDef *wood = rawMaterialDup(&defaultMat);
  gFree(wood->name);
  wood->name = gStrdup("wood");
  wood->id = 7;
  wood->modelerMaterial = newModelerMaterial();
  // written plain while no script can be registered
  std::string plain = chunkBytes([&](FILE *f) { return writeExtendedMaterialChunk(f, wood); });
  EXPECT_EQ(plain.substr(0, 8), "rawmat3d");
  EXPECT_EQ(extendedMaterialChunkSize(wood), (int)plain.size() - 12);
  // an "extmat  " of another run: the material, then its modeller part
  // with a generator of a script that is not loaded and a preview
  std::string generator = std::string("txtgendp") + std::string("\0\0\0\4", 4) + "abcd";
  std::string density = chunkBytes([](FILE *f) {
    float d = 25;
    return writeFloatChunk(f, &d);
  });
  std::string preview = chunkBytes([](FILE *f) {
    rasterDef *r = newRaster(2, 2, 5);
    int pixels = writeRasterChunk(f, r);
    freeRaster(r);
    return pixels == 4 ? 1 : 0;
  });
  std::string modmat = generator + density + preview;
  std::string part = "modmat  " + std::string(4, '\0') + modmat;
  putBigUint32((unsigned char *)&part[8], (uint32_t)modmat.size());
  std::string payload = plain + part;
  auto extmatOf = [](const std::string &payload) {
    std::string chunk = "extmat  " + std::string(4, '\0') + payload;
    putBigUint32((unsigned char *)&chunk[8], (uint32_t)payload.size());
    return chunk;
  };
  struct Case {
    std::string bytes;
    int read;
  } cases[] = {{extmatOf(plain + part), 1}, {plain, 1}, {extmatOf(part), 0}};  // the last holds no material
  for (const Case &c : cases) {
    chunkDef header;
    FILE *f = payloadOf(c.bytes, &header);
    rawMaterialDef read;
    EXPECT_EQ(readExtendedMaterialChunk(f, &header, &read), c.read);
    fclose(f);
    EXPECT_EQ(read.modelerMaterial, nullptr);
    if (c.read) {
      EXPECT_STREQ(read.name, "wood");
      EXPECT_EQ(read.id, 7);
      gFree(read.name);
    }
  }
  freeExtendedMaterial(wood);
}

// A generator's operations lent for one test: a four-byte payload that
// any reload finds again.
struct FakeGenerator {
  textureGenOpsDef saved = textureGenOps;
  FakeGenerator() {
    textureGenOps.storable = [](const struct textureGenDispDef *) { return 1; };
    textureGenOps.chunkSize = [](const struct textureGenDispDef *) { return 4; };
    textureGenOps.write = [](FILE *f, const struct textureGenDispDef *) {
      return writeChunkHeader(f, "txtgendp", 4) && fwrite("abcd", 1, 4, f) == 4 ? 1 : 0;
    };
    textureGenOps.free = [](struct textureGenDispDef *) {};
  }
  ~FakeGenerator() { textureGenOps = saved; }
};

// The lengths an extended material announces are those it writes, with a
// preview and without.
TEST_F(Materials, AnExtendedMaterialAnnouncesTheLengthsItWrites) {
  FakeGenerator fake;
  rawMaterialDef *wood = rawMaterialDup(&defaultMat);
  modelerMaterialDef *part = newModelerMaterial();
  part->textureGen = (struct textureGenDispDef *)&fake;  // never read: the operations are fakes
  wood->modelerMaterial = part;
  for (bool preview : {false, true}) {
    if (preview) part->preview = newRaster(2, 2, 5);
    std::string bytes = chunkBytes([&](FILE *f) { return writeExtendedMaterialChunk(f, wood); });
    ASSERT_EQ(bytes.substr(0, 8), "extmat  ") << preview;
    EXPECT_EQ(getBigUint32((const unsigned char *)&bytes[8]), bytes.size() - 12) << preview;
    size_t modmat = bytes.find("modmat  ");
    ASSERT_NE(modmat, std::string::npos);
    EXPECT_EQ(getBigUint32((const unsigned char *)&bytes[modmat + 8]), bytes.size() - modmat - 12) << preview;
  }
  part->textureGen = nullptr;
  freeExtendedMaterial(wood);
}

// The progress of generation: i of n within 0 to n; a total below 1 puts
// the bar back to its message.
TEST_F(Materials, GenerationProgressStaysWithinItsTotal) {
  const struct {
    int i, n;
    const char *shown;
  } cases[] = {{5, 10, "Generating material textures:5/10"},
               {12, 10, "Generating material textures:10/10"},
               {-1, 10, "Generating material textures:0/10"},
               {1, 1, "Generating material textures:1/1"},
               {0, 0, "0/0"},
               {-1, -1, "0/0"}};
  for (const auto &c : cases) {
    calls().clear();
    modelerMaterialProgress(c.i, c.n);
    EXPECT_EQ(calls(), std::vector<std::string>{c.shown}) << c.i << " of " << c.n;
  }
}

TEST_F(Materials, AProjectorChunkCarriesWhatIsSetAndReadsItBack) {
  textureProjectionDef *bare = newTextureProjection(nullptr, nullptr);
  EXPECT_FLOAT_EQ(bare->size.local.y, 10.0f);
  EXPECT_FLOAT_EQ(bare->loops, 1.0f);
  EXPECT_EQ(textureProjectionChunkSize(bare), 116);
  std::string bytes = chunkBytes([&](FILE *f) { return writeTextureProjectionChunk(f, bare); });
  EXPECT_EQ(bytes.size(), 128u);
  // read without its "vector3d": the size stays (1, 1, 1)
  std::string noSize = bytes.substr(0, bytes.size() - 24);
  putBigUint32((unsigned char *)&noSize[8], 116 - 24);
  chunkDef header;
  FILE *f = payloadOf(noSize, &header);
  textureProjectionDef read;
  memset(&read, 0, sizeof read);
  ASSERT_EQ(readTextureProjectionChunk(f, &header, &read), 1);
  fclose(f);
  EXPECT_FLOAT_EQ(read.size.local.x, 1.0f);
  EXPECT_FLOAT_EQ(read.matrix.m[1][1], 1.0f);
  freeTextureProjection(bare);

  textureElemDef *colour = newTextureElem("c", nullptr), *gloss = newTextureElem("gl", nullptr),
                 *bump = newTextureElem("bmp", nullptr);
  textureProjectionDef *full = newTextureProjection(colour, "proj");
  full->glossTexture = gloss;
  full->bumpTexture = bump;
  full->projType = TXTPROJ_CYLINDER;
  full->loops = 2.5f;
  full->position.local = {1, 2, 3};
  full->size.local = {4, 5, 6};
  full->matrix.m[0][1] = 0.5f;
  full->matrix.m[2][3] = 7.0f;
  for (int face : {9, 4, 7}) addElemAtEnd(&full->faces, intToElem(face));
  bytes = chunkBytes([&](FILE *f) { return writeTextureProjectionChunk(f, full); });
  EXPECT_EQ(textureProjectionChunkSize(full), 116 + (12 + 5) + (12 + 2) + (12 + 3) + (12 + 4) + (12 + 16));
  size_t faces = bytes.find("txtpjfac");
  ASSERT_NE(faces, std::string::npos);
  EXPECT_EQ(bigAt(bytes, faces + 8), 16u);
  f = payloadOf(bytes, &header);
  memset(&read, 0, sizeof read);
  ASSERT_EQ(readTextureProjectionChunk(f, &header, &read), 1);
  fclose(f);
  EXPECT_EQ(read.projType, TXTPROJ_CYLINDER);
  EXPECT_FLOAT_EQ(read.loops, 2.5f);
  EXPECT_STREQ(read.name, "proj");
  EXPECT_STREQ(read.colourName, "c");
  EXPECT_STREQ(read.glossName, "gl");
  EXPECT_STREQ(read.bumpName, "bmp");
  EXPECT_FLOAT_EQ(read.position.local.z, 3.0f);
  EXPECT_FLOAT_EQ(read.size.local.x, 4.0f);
  EXPECT_FLOAT_EQ(read.size.local.z, 6.0f);
  EXPECT_FLOAT_EQ(read.matrix.m[0][1], 0.5f);
  EXPECT_FLOAT_EQ(read.matrix.m[1][0], 0.0f);
  EXPECT_FLOAT_EQ(read.matrix.m[2][3], 7.0f);
  std::vector<int> order;
  for (listDef *n = read.faces; n; n = n->next) order.push_back(elemToInt(n->element));
  EXPECT_EQ(order, (std::vector<int>{9, 4, 7}));
  gFree(read.name);
  gFree(read.colourName);
  gFree(read.glossName);
  gFree(read.bumpName);
  freeList(&read.faces);
  // a face count the payload cannot hold is refused
  std::string lying = bytes;
  putBigUint32((unsigned char *)&lying[faces + 12], 1000000);
  f = payloadOf(lying, &header);
  memset(&read, 0, sizeof read);
  EXPECT_EQ(readTextureProjectionChunk(f, &header, &read), 0);
  EXPECT_EQ(read.faces, nullptr);
  fclose(f);
  // face lists at the bounds of their payload; the bytes past it belong
  // to whoever holds the chunk
  const struct {
    uint32_t length;
    std::string payload;
    int read, count;
    long long blockLimit;  // -1: the allocator's own
  } lists[] = {{4, std::string("\0\0\0\0", 4), 1, 0, -1},
               {3, std::string("\0\0\0\0", 4), 0, 0, -1},
               {12, std::string("\0\0\0\2\0\0\0\5\0\0\0\6", 12), 1, 2, -1},
               {11, std::string("\0\0\0\2\0\0\0\5\0\0\0\6", 12), 0, 0, -1},
               {4, std::string("\xff\xff\xff\xff", 4), 0, 0, -1},
               // the nodes, not the file's 4 bytes a face, are held to a block
               {12, std::string("\0\0\0\2\0\0\0\5\0\0\0\6", 12), 1, 2, 2 * sizeof(listDef)},
               {12, std::string("\0\0\0\2\0\0\0\5\0\0\0\6", 12), 0, 0, 2 * sizeof(listDef) - 1}};
  for (const auto &l : lists) {
    BlockLimit limit(l.blockLimit);
    std::string chunk = "txtpjfac" + std::string(4, '\0') + l.payload + std::string(8, '\0');
    putBigUint32((unsigned char *)&chunk[8], l.length);
    f = payloadOf(chunk, &header);
    listDef *list = nullptr;
    EXPECT_EQ(readIntListChunk(f, &header, &list), l.read) << l.length;
    EXPECT_EQ(nbElem(list), l.count) << l.length;
    freeList(&list);
    fclose(f);
  }
  // a later face list replaces an earlier one
  std::string twice = bytes + "txtpjfac" + std::string("\0\0\0\x08\0\0\0\x01\0\0\0\x02", 12);
  putBigUint32((unsigned char *)&twice[8], (uint32_t)twice.size() - 12);
  f = payloadOf(twice, &header);
  memset(&read, 0, sizeof read);
  ASSERT_EQ(readTextureProjectionChunk(f, &header, &read), 1);
  fclose(f);
  ASSERT_EQ(nbElem(read.faces), 1);
  EXPECT_EQ(elemToInt(read.faces->element), 2);
  for (char *text : {read.name, read.colourName, read.glossName, read.bumpName}) gFree(text);
  freeList(&read.faces);
  // a projector's payload starts with its type and its loops
  std::string cut = bytes.substr(0, 12) + bytes.substr(12, 8);
  putBigUint32((unsigned char *)&cut[8], 7);
  f = payloadOf(cut, &header);
  memset(&read, 0, sizeof read);
  EXPECT_EQ(readTextureProjectionChunk(f, &header, &read), 0);
  fclose(f);
  // the copy shares the elements and owns its list
  textureProjectionDef *copy = textureProjectionDup(full);
  EXPECT_EQ(copy->bumpTexture, bump);
  EXPECT_NE(copy->faces, full->faces);
  EXPECT_EQ(elemToInt(copy->faces->element), 9);
  freeTextureProjection(copy);
  freeTextureProjection(full);
  for (textureElemDef *e : {colour, gloss, bump}) freeTextureElem(e);
}
