// The "object3d" chunk, object files (current and older form), and the
// light and camera chunks: golden byte layouts, byte-exact round trips,
// and damaged or hostile data refused whole.
#include <limits.h>
#include <stdio.h>
#include <sys/stat.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "3dface.h"
#include "3dsave.h"
#include "blocklimit.h"
#include "color.h"
#include "mesh3d_fixture.h"
#include "midmap.h"
#include "raster.h"
#include "tempdir.h"

namespace {

using Save3d = Mesh3dTest;

// --- building bytes ---

std::string be32(uint32_t v) {
  // The most significant byte goes first whatever the host's byte order, so 200 becomes 00 00 00
  // C8. The casts keep the low eight bits of each shifted value.
  char b[4] = {char(v >> 24), char(v >> 16), char(v >> 8), char(v)};
  return std::string(b, 4);
}
// The bits of the float are copied with memcpy and then ordered like an integer, so the comparison
// is exact to the bit: f32(1) gives 3F 80 00 00.
std::string f32(float f) {
  uint32_t v;
  memcpy(&v, &f, 4);
  return be32(v);
}
// A chunk is an 8-byte tag, a 4-byte length and the payload. The length leaves out those 12 bytes
// of header, so a nested chunk adds 12 plus its own length to its parent. Tags have to be padded
// with blanks to eight characters, as in "faceLst ", because nothing here checks them.
std::string chunk(const std::string &tag, const std::string &payload) {
  return tag + be32((uint32_t)payload.size()) + payload;
}
// Negative values go out in two's complement, so ints({-1}) is FF FF FF FF. The hostile cases
// below use this for negative counts and indices.
std::string ints(std::initializer_list<int> values) {
  std::string s;
  for (int v : values) s += be32((uint32_t)v);
  return s;
}

// Besides collecting the bytes this checks the size function against the writer on each call:
// obj3dChunkSize counts the payload alone, hence the 12 added for the header. With null names the
// texture maps themselves are stored, otherwise the names take their place.
std::string writeObject(const obj3dDef *o, char **names = nullptr) {
  FILE *f = tmpfile();
  EXPECT_EQ(write3dObjectChunk(f, o, names), 1);
  std::string bytes = bytesOf(f);
  fclose(f);
  EXPECT_EQ(bytes.size(), 12u + (size_t)obj3dChunkSize(o, names));
  return bytes;
}

// What a writer returns on a disk with room for only the first bytes: an
// unbuffered stream refuses the first write past them at once, so a writer
// that drops a failed write and goes on is seen even when a later write
// would have failed too.
int writtenWithRoomFor(size_t room, const std::function<int(FILE *)> &write) {
  std::vector<char> bytes(room);
  FILE *f = fmemopen(bytes.data(), room, "w");
  EXPECT_NE(f, nullptr);
  if (!f) return -1;
  // This has to come before the first write. With a buffer, small writes would seem to succeed and
  // the shortage would first show in fclose, whose result is not looked at here.
  setvbuf(f, nullptr, _IONBF, 0);
  int result = write(f);
  fclose(f);
  return result;
}

// A mesh read back from chunk bytes, with what the reader returned.
struct Read {
  // 1 when the chunk was read, 0 when the reader refused it, and -1 when not even the header could
  // be read. A test that expects 0 therefore also proves that the reader was reached.
  int ok = 0;
  obj3dDef mesh;
  char **names = nullptr;
  listDef *materials = nullptr;

  explicit Read(const std::string &bytes) {
    FILE *f = streamOf(bytes);
    readFrom(f);
    fclose(f);
  }
  // From a stream of unknown length (a pipe): no header is refused for
  // announcing more than the file holds, the readers meet the short file.
  explicit Read(FILE *f) { readFrom(f); }
  // The stream stays open and belongs to the caller, since one constructor closes it with fclose
  // while a pipe has to be closed with pclose.
  void readFrom(FILE *f) {
    memset(&mesh, 0x5A, sizeof mesh);  // the reader must not rely on a clear record
    chunkDef h;
    if (readChunkHeader(f, &h))
      ok = read3dObjectChunk(f, &h, &mesh, &names, &materials);
    else
      ok = -1;
  }
  ~Read() {
    // The count alone is no licence to index: a mesh stored with texture names comes back with
    // nbTextures 2 and a null textures array.
    for (int i = 0; i < mesh.nbTextures && mesh.textures; i++) freeMidmap(mesh.textures[i]);
    // freeObj3d releases the record along with its arrays, so the mesh embedded in this struct is
    // first moved into a gMalloc block. A shallow copy is enough, because the edges point into the
    // faces array and not into the record.
    obj3dDef *heap = (obj3dDef *)gMalloc(sizeof(obj3dDef));
    *heap = mesh;
    freeObj3d(heap);
    // The name list has no count of its own here; a null pointer ends it.
    for (int i = 0; names && names[i]; i++) gFree(names[i]);
    if (names) gFree(names);
    freeRawMaterialList(&materials);
  }
  // The record was filled with 0x5A before the read, so these zeros and nulls can only come from a
  // reader that emptied it, including what it had already read before it met the damage.
  void expectEmpty() const {
    EXPECT_EQ(mesh.nbPoints + mesh.nbNormals + mesh.nbFaces + mesh.nbSegments + mesh.nbTextures, 0);
    EXPECT_EQ(mesh.points, nullptr);
    EXPECT_EQ(mesh.faces, nullptr);
    EXPECT_EQ(mesh.segments, nullptr);
    EXPECT_EQ(mesh.textures, nullptr);
    EXPECT_EQ(mesh.nbSpheres, 0);
    EXPECT_EQ(names, nullptr);
    EXPECT_EQ(materials, nullptr);
  }
};

// --- golden layouts ---

TEST_F(Save3d, EmptyMeshIsVerticesFacesAndMaterials) {
  // The vertex, face and material lists are written even when empty, while normals, edges, spheres
  // and textures leave no chunk at all. The payload is 16 + 16 + 12 = 44 bytes, as the material
  // list has no count word.
  obj3dDef o;
  memset(&o, 0, sizeof o);
  std::string golden =
      chunk("object3d", chunk("vertLst2", ints({0})) + chunk("faceLst ", ints({0})) + chunk("matlst3d", ""));
  EXPECT_EQ(writeObject(&o), golden);
  Read back(golden);
  ASSERT_EQ(back.ok, 1);
  back.expectEmpty();
}

// The words are the shading mode, the corner count and the corners, followed by the child chunks.
// The values are those of a face in its default state: ambient 180, diffuse 70, white, material id
// 0, and the plane z = 0 facing up. The golden test and the damaged cases share this one layout.
std::string triangleFace(int mode) {
  return chunk("face3d  ", ints({mode, 3, 0, 1, 2}) + chunk("plane3d ", f32(0) + f32(0) + f32(1) + f32(0)) +
                               chunk("material", ints({180, 70, 0, 255, 255, 255})) + chunk("fcmatid ", ints({0})));
}

TEST_F(Save3d, SingleTriangleGoldenBytes) {
  obj3dDef *o = meshOf({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {{0, 1, 2}});
  // Weight and attribute3 land in different bytes of the four that follow a vertex's coordinates.
  // Setting them on different vertices shows that neither slips into the other's place.
  o->points[1].weight = 200;
  o->points[2].attribute3 = 9;
  std::string vertices = ints({3});
  for (int i = 0; i < 3; i++) {
    vertices += f32(o->points[i].local.x) + f32(o->points[i].local.y) + f32(0);
    // The length 4 is passed because these bytes contain zeros, at which a string built from the
    // bare literal would stop. Weight 200 is C8 in the second byte, and attribute3 is the fourth.
    vertices += std::string(i == 1 ? "\0\xc8\0\0" : i == 2 ? "\0\0\0\x09" : "\0\0\0\0", 4);
  }
  std::string face = triangleFace(1);
  // The payload is 20 bytes of mode, count and corners, 28 for the plane, 36 for the material
  // values and 16 for the material id, together 100. The header brings the chunk to 112, and the
  // size function reports the 100.
  EXPECT_EQ(face.size(), 12u + 100u);
  EXPECT_EQ(size3dFaceChunk(o, 0), 100);
  // The sphere is taken from the mesh, since meshOf and not the writer works it out; its chunk
  // holds a count, then centre and radius. The face's default material is written as a full record
  // with id 0, and its name includes the closing zero: 12 letters make 13 bytes.
  std::string golden =
      chunk("object3d",
            chunk("vertLst2", vertices) + chunk("faceLst ", ints({1}) + face) +
                chunk("bound3d ", ints({1}) + f32(o->sphereCentres[0].local.x) + f32(o->sphereCentres[0].local.y) +
                                      f32(0) + f32(o->sphereRadii[0])) +
                chunk("matlst3d",
                      chunk("rawmat3d", ints({0}) + std::string("\x0f\x0f\x0f\xcc\xcc\xcc\xff\xff\xff\x64\0\0", 12) +
                                            chunk("string  ", std::string("default.flat\0", 13)))));
  EXPECT_EQ(writeObject(o), golden);
  freeObj3d(o);
}

// --- a full mesh ---

// The cube with edges, vertex normals, a textured face with gloss and
// bump maps, three materials (two records share an id) and two maps.
struct FullCube {
  obj3dDef *o;
  // The faces point at these three records, which live inside the struct and are not released with
  // the mesh. A FullCube must therefore not be copied: the copy's faces would still point here,
  // and both destructors would free the same mesh and maps.
  rawMaterialDef red, redAgain, blue;
  midmapDef *maps[2];

  FullCube() {
    o = unitCube();
    initSegObj3d(o, nullptr);
    phongObj3d(o, 100);
    // The weights run from 0 to 210 in steps of 30, so they fit a byte and differ for each vertex,
    // and a shifted or swapped flag byte shows.
    for (int v = 0; v < 8; v++) o->points[v].weight = (unsigned char)(v * 30);
    o->segments[3].weight = 99;
    red = defaultMat;
    red.id = 5;
    red.name = (char *)"red";
    red.reflexivity = 3;
    // The id stays 5 and only the name changes, which reveals which of two records with one id is
    // written: the one met first, on face 0.
    redAgain = red;
    redAgain.name = (char *)"red again";
    blue = defaultSmoothMat;
    blue.id = 9;
    blue.name = (char *)"blue";
    o->faces[0].material = &red;
    o->faces[3].material = &redAgain;
    o->faces[4].material = &blue;
    o->faces[1].drawFunc = draw3dFaceTexturePhong;
    // Faces 2 and 5 use rasterisers for raster images. The file stores a mode number and not the
    // function, so they are expected back as draw3dFaceFlat and draw3dFacePhong.
    o->faces[2].drawFunc = draw3dFaceFlatRgb;
    o->faces[5].drawFunc = draw3dFacePhongRgb;
    o->faces[1].red = 10;
    o->faces[1].green = 20;
    o->faces[1].thirdLevel = 33;
    o->faces[1].texture = 1;
    o->faces[1].glossTexture = 0;
    o->faces[1].bumpTexture = 1;
    o->faces[1].texturePos = (texturePosDef *)gMalloc(4 * sizeof(texturePosDef));
    // One position for each corner of the quad, all different and with negative v, so both order
    // and sign are tested: corner 3 is (9, -3).
    for (int k = 0; k < 4; k++) o->faces[1].texturePos[k] = {k * 3, -k};
    o->faces[2].glossTexture = 1;  // without a texture: not stored
    o->faces[3].texture = 0;       // the first map, with no gloss map
    o->faces[3].bumpTexture = 0;
    o->faces[3].texturePos = (texturePosDef *)gMalloc(4 * sizeof(texturePosDef));
    for (int k = 0; k < 4; k++) o->faces[3].texturePos[k] = {k, 7};
    rasterDef *image = newRaster(16, 8, 0x102030);
    image->pixels[5] = 0xFFEEDD;
    maps[0] = newMidmap(image, MIDMAP_RASTER);
    // Pixel 6 changes after the first map is built, so the two maps differ by that pixel and a
    // reader that swapped them would be caught.
    image->pixels[6] = 0x00FF00;
    maps[1] = newMidmap(image, MIDMAP_RASTER);
    freeRaster(image);
    o->nbTextures = 2;
    o->textures = (midmapDef **)gMalloc(2 * sizeof(midmapDef *));
    o->textures[0] = maps[0];
    o->textures[1] = maps[1];
  }
  // The maps are freed separately from the mesh, here and in the other tests that own maps;
  // freeObj3d comes last because it ends the mesh they hang on.
  ~FullCube() {
    freeMidmap(maps[0]);
    freeMidmap(maps[1]);
    freeObj3d(o);
  }
};

TEST_F(Save3d, FullMeshRoundTripsByteExact) {
  FullCube cube;
  obj3dDef *o = cube.o;
  std::string first = writeObject(o);
  Read back(first);
  ASSERT_EQ(back.ok, 1);
  const obj3dDef &m = back.mesh;
  // Writing the mesh just read and comparing bytes covers the stored fields at once. The checks
  // after it are for what this cannot show, such as pointers and values that the reader derives.
  EXPECT_EQ(writeObject(&m), first);

  ASSERT_EQ(m.nbPoints, 8);
  for (int v = 0; v < 8; v++) {
    EXPECT_EQ(memcmp(&m.points[v].local, &o->points[v].local, sizeof(vector3d)), 0);
    EXPECT_EQ(m.points[v].weight, v * 30);
  }
  ASSERT_EQ(m.nbNormals, 8);
  ASSERT_EQ(m.nbSegments, 12);
  for (int i = 0; i < 12; i++) {
    EXPECT_EQ(m.segments[i].p1, o->segments[i].p1);
    // The two meshes own different face arrays, so the pointers are compared as positions within
    // their arrays.
    EXPECT_EQ(m.segments[i].face1 - m.faces, o->segments[i].face1 - o->faces);
    EXPECT_EQ(m.segments[i].face2 - m.faces, o->segments[i].face2 - o->faces);
    EXPECT_EQ(m.segments[i].weight, i == 3 ? 99 : 0);
    EXPECT_EQ(m.segments[i].drawFlag, 1);
  }
  ASSERT_EQ(m.nbFaces, 6);
  EXPECT_EQ(m.faces[1].drawFunc, draw3dFaceTexturePhong);
  EXPECT_EQ(m.faces[0].drawFunc, draw3dFacePhong);
  // faces drawn by raster rasterisers keep their shading mode
  EXPECT_EQ(m.faces[2].drawFunc, draw3dFaceFlat);
  EXPECT_EQ(m.faces[5].drawFunc, draw3dFacePhong);
  EXPECT_EQ(m.faces[1].red, 10);
  EXPECT_EQ(m.faces[1].green, 20);
  EXPECT_EQ(m.faces[1].thirdLevel, 33);
  // The palette colour is not in the file. The reader works it out again from the stored red,
  // green and blue, here 0x0A14FF, blue having kept its default of 255.
  EXPECT_EQ(m.faces[1].color, getNearestColor(10 << 16 | 20 << 8 | 255));
  EXPECT_EQ(m.faces[1].texture, 1);
  EXPECT_EQ(m.faces[1].glossTexture, 0);
  EXPECT_EQ(m.faces[1].bumpTexture, 1);
  EXPECT_EQ(m.faces[1].texturePos[3].u, 9);
  EXPECT_EQ(m.faces[1].texturePos[3].v, -3);
  EXPECT_EQ(m.faces[2].glossTexture, -1);
  EXPECT_EQ(m.faces[2].texturePos, nullptr);
  EXPECT_EQ(m.faces[3].texture, 0);
  EXPECT_EQ(m.faces[3].bumpTexture, 0);
  EXPECT_EQ(m.faces[3].glossTexture, -1);
  ASSERT_NE(m.faces[3].texturePos, nullptr);
  EXPECT_EQ(m.faces[3].texturePos[2].u, 2);
  for (int f = 0; f < 6; f++) {
    // Four vertex normal indices, one for each corner of the quad.
    EXPECT_EQ(memcmp(m.faces[f].normals, o->faces[f].normals, 4 * sizeof(int)), 0);
    EXPECT_EQ(m.faces[f].D, o->faces[f].D);
    // While the file is being read, level holds a face's material id, because the faces come
    // before the material list. It has to be back at 0 once the ids have been turned into
    // pointers.
    EXPECT_EQ(m.faces[f].level, 0);
  }
  // materials: one record per id, in reverse order of first use
  ASSERT_EQ(nbElem(back.materials), 3);
  // The faces first use the ids in the order 5, 0, 9, so the records are written as 9, 0, 5. The
  // reader pushes each one onto the front of its list, which brings 5 back to the head.
  rawMaterialDef *first3 = (rawMaterialDef *)getNthElem(&back.materials, 0);
  EXPECT_EQ(first3->id, 5);  // read last, pushed first
  EXPECT_STREQ(first3->name, "red");
  EXPECT_EQ(first3->reflexivity, 3);
  EXPECT_EQ(m.faces[0].material, first3);
  // Face 3 had redAgain when written. Faces are matched to materials by id alone, so it now shares
  // the record of face 0 and the name "red again" is gone.
  EXPECT_EQ(m.faces[3].material, first3);
  EXPECT_EQ(m.faces[4].material->id, 9);
  EXPECT_EQ(m.faces[4].material->smoothGroup, 1);
  EXPECT_EQ(m.faces[1].material->id, 0);
  EXPECT_NE(m.faces[1].material, &defaultMat);  // the record read
  // texture maps rebuilt from their full-size level
  ASSERT_EQ(m.nbTextures, 2);
  for (int t = 0; t < 2; t++) {
    ASSERT_NE(m.textures[t], nullptr);
    EXPECT_EQ(m.textures[t]->type, MIDMAP_RASTER);
    EXPECT_EQ(m.textures[t]->nbLevels, cube.maps[t]->nbLevels);
    // The full-size level is 16 by 8 pixels of 4 bytes, 512 bytes in all. The smaller levels are
    // not compared by content, only their number above.
    EXPECT_EQ(memcmp(m.textures[t]->rasters[0]->pixels, cube.maps[t]->rasters[0]->pixels, 16 * 8 * 4), 0);
  }
  ASSERT_EQ(m.nbSpheres, 1);
  EXPECT_EQ(m.sphereRadii[0], o->sphereRadii[0]);
}

// Each child of a face, and the face itself, is as long as its size
// function says; read into a blank quad it writes the same bytes again, a
// payload one word short is refused, and a disk that fills up within it
// fails the write.
TEST_F(Save3d, EachFaceChunkMatchesItsSizeReadsBackAloneAndReportsAFullDisk) {
  FullCube cube;
  // Being const with a constant value, this can be used in the lambdas below without a capture.
  const int face = 1;  // textured, with gloss and bump maps and vertex normals
  // The default material has id 0, which could not be told from a level that was simply cleared.
  // Id 9 shows that the id really came out of the file.
  cube.o->faces[face].material = &cube.blue;
  const obj3dDef *source = cube.o;
  using Size = std::function<int(const obj3dDef *)>;
  using Write = std::function<int(const obj3dDef *, FILE *)>;
  using Reader = int (*)(obj3dDef *, const chunkDef *, int, FILE *);
  const face3dDef *sf = &source->faces[face];
  // One row for each kind of chunk, with everything reduced to the same signatures, so a new child
  // of a face is covered by adding its size, write and read functions here.
  struct Case {
    const char *tag;
    Size size;
    Write write;
    Reader read;
  } cases[] = {
      {"plane3d ", [](const obj3dDef *m) { return size3dPlaneChunk(&m->faces[face].normal, m->faces[face].D); },
       [](const obj3dDef *m, FILE *f) { return write3dPlaneChunk(&m->faces[face].normal, m->faces[face].D, f); },
       read3dPlaneChunk},
      {"material", [](const obj3dDef *m) { return size3dFaceMaterialChunk(m, face); },
       [](const obj3dDef *m, FILE *f) { return write3dFaceMaterialChunk(m, face, f); }, read3dFaceMaterialChunk},
      {"normIdx ", [](const obj3dDef *m) { return size3dFaceNormalIndexChunk(m, face); },
       [](const obj3dDef *m, FILE *f) { return write3dFaceNormalIndexChunk(m, face, f); }, read3dFaceNormalIndexChunk},
      {"textuPos", [](const obj3dDef *m) { return size3dFaceTexturePosChunk(m, face); },
       [](const obj3dDef *m, FILE *f) { return write3dFaceTexturePosChunk(m, face, f); }, read3dFaceTexturePosChunk},
      {"glossIdx", [](const obj3dDef *m) { return size3dFaceGlossIdChunk(m, face); },
       [](const obj3dDef *m, FILE *f) { return write3dFaceGlossIdChunk(m, face, f); }, read3dFaceGlossIdChunk},
      {"bumpIdx ", [](const obj3dDef *m) { return size3dFaceBumpIdChunk(m, face); },
       [](const obj3dDef *m, FILE *f) { return write3dFaceBumpIdChunk(m, face, f); }, read3dFaceBumpIdChunk},
      {"fcmatid ", [](const obj3dDef *m) { return size3dFaceMatIdChunk(m, face); },
       [](const obj3dDef *m, FILE *f) { return write3dFaceMatIdChunk(m, face, f); }, read3dFaceMatIdChunk},
      {"face3d  ", [](const obj3dDef *m) { return size3dFaceChunk(m, face); },
       [](const obj3dDef *m, FILE *f) { return write3dFaceChunk(m, face, f); }, read3dFaceChunk},
  };
  auto written = [](const Write &write, const obj3dDef *m) {
    FILE *f = tmpfile();
    EXPECT_EQ(write(m, f), 1);
    std::string bytes = bytesOf(f);
    fclose(f);
    return bytes;
  };
  auto readInto = [](Reader read, obj3dDef *m, const std::string &bytes) {
    FILE *f = streamOf(bytes);
    chunkDef h;
    // -1 stands for an unreadable header, so the 0 expected from a shortened payload can only be
    // the chunk reader's own refusal.
    int ok = readChunkHeader(f, &h) ? read(m, &h, face, f) : -1;
    fclose(f);
    return ok;
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.tag);
    std::string bytes = written(c.write, source);
    EXPECT_EQ(bytes.substr(0, 8), c.tag);
    EXPECT_EQ(bytes.size(), 12u + (size_t)c.size(source));

    // A fresh cube for each row keeps what one reader stored from helping the next. Its faces have
    // four corners like the source face, which matters because the per-corner chunks take their
    // length from the face's corner count.
    obj3dDef *blank = unitCube();
    ASSERT_EQ(readInto(c.read, blank, bytes), 1);
    if (strcmp(c.tag, "fcmatid ") == 0 || strcmp(c.tag, "face3d  ") == 0) {
      // the id waits in the level until the material list is known
      EXPECT_EQ(blank->faces[face].level, 9);
      EXPECT_EQ(blank->faces[face].material, nullptr);
      // The writer takes the id from the material pointer, so the pointer must be set before the
      // face is written again; in a whole object the material list would have supplied it.
      blank->faces[face].material = sf->material;
    }
    EXPECT_EQ(written(c.write, blank), bytes);

    std::string cut = bytes.substr(0, bytes.size() - 4);
    // The length at byte 8 is lowered to match, so the file is complete and the payload itself is
    // too short. For the plane that means 12 bytes instead of 16: the reader has to notice this by
    // the announced length, not by the end of the file.
    putBigUint32((unsigned char *)&cut[8], (uint32_t)(cut.size() - 12));
    EXPECT_EQ(readInto(c.read, blank, cut), 0);
    freeObj3d(blank);

    // The loop stops one byte below the full size, where the write would succeed.
    for (size_t room = 1; room < bytes.size(); room++)
      EXPECT_EQ(writtenWithRoomFor(room, [&](FILE *f) { return c.write(source, f); }), 0) << "room for " << room;
  }
}

TEST_F(Save3d, NamesReplaceTheMaps) {
  FullCube cube;
  char *names[] = {(char *)"wood.tga", nullptr};
  std::string bytes = writeObject(cube.o, names);
  // The mesh has two textures but only one name is given, so the list is filled up with an empty
  // name, which is a single zero byte. The count stays 2 and the texture numbers in the faces keep
  // their meaning.
  EXPECT_NE(bytes.find(chunk("midmpStr", ints({2}) + chunk("string  ", std::string("wood.tga\0", 9)) +
                                             chunk("string  ", std::string("\0", 1)))),
            std::string::npos);
  EXPECT_EQ(bytes.find("midmpLst"), std::string::npos);
  Read back(bytes);
  ASSERT_EQ(back.ok, 1);
  EXPECT_EQ(back.mesh.nbTextures, 2);
  // With names in the file there are no maps to hand over: the texture count is kept, the array
  // stays null, and loading the maps by name is left to the caller.
  EXPECT_EQ(back.mesh.textures, nullptr);
  ASSERT_NE(back.names, nullptr);
  EXPECT_STREQ(back.names[0], "wood.tga");
  EXPECT_STREQ(back.names[1], "");
  EXPECT_EQ(back.names[2], nullptr);
  EXPECT_EQ(back.mesh.faces[1].texture, 1);
  EXPECT_EQ(writeObject(&back.mesh, back.names), bytes);
}

TEST_F(Save3d, MissingMapsAreStoredAsEmptyMaps) {
  // a mesh from an older file names textures whose maps it does not hold
  obj3dDef *o = meshOf({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {{0, 1, 2}});
  o->nbTextures = 2;
  o->textures = (midmapDef **)gMalloc(2 * sizeof(midmapDef *));
  o->textures[0] = o->textures[1] = nullptr;
  // The face uses the second of two null maps. If null maps were skipped instead of stored, the
  // number 1 would point past the end of a shorter list when read back.
  o->faces[0].texture = 1;
  o->faces[0].texturePos = (texturePosDef *)gMalloc(3 * sizeof(texturePosDef));
  memset(o->faces[0].texturePos, 0, 3 * sizeof(texturePosDef));
  std::string bytes = writeObject(o);
  Read back(bytes);
  ASSERT_EQ(back.ok, 1);
  EXPECT_EQ(back.mesh.nbTextures, 2);
  EXPECT_EQ(back.mesh.textures[1], nullptr);
  EXPECT_EQ(back.mesh.faces[0].texture, 1);
  freeObj3d(o);
}

// The chunk of a triangle mesh with the given faces and extra children.
std::string triangleObject(const std::string &faces, int nbFaces, const std::string &extra = "") {
  // The vertex data is sound in all tests using this helper. The face count is passed apart from
  // the faces so that a test can announce more faces than it supplies.
  std::string v = ints({3});
  // Bit 0 of i gives x and the next bit gives y, so the corners are (0,0), (1,0) and (0,1), each
  // followed by four zero flag bytes.
  for (int i = 0; i < 3; i++) v += f32(float(i & 1)) + f32(float(i >> 1)) + f32(0) + std::string(4, '\0');
  return chunk("object3d",
               chunk("vertLst2", v) + chunk("faceLst ", ints({nbFaces}) + faces) + extra + chunk("matlst3d", ""));
}

TEST_F(Save3d, StoredModesAndColours) {
  struct Case {
    int stored;
    draw3dFaceFunc expect;
  } cases[] = {{5, draw3dFaceTexturePhong}, {9, draw3dFaceEdge},  {0, draw3dFaceNoShading},
               {10, draw3dFaceFlat},        {12, draw3dFaceFlat}, {-1, draw3dFaceFlat}};
  for (const Case &c : cases) {
    Read back(triangleObject(triangleFace(c.stored), 1));
    ASSERT_EQ(back.ok, 1);
    EXPECT_EQ(back.mesh.faces[0].drawFunc, c.expect) << c.stored;
    EXPECT_EQ(back.mesh.faces[0].material, &defaultMat);  // id 0 but no material in the list
  }
  // This face has neither a plane nor a material id, which is allowed; what is not stored keeps
  // its default.
  std::string face = chunk("face3d  ", ints({1, 3, 0, 1, 2}) + chunk("material", ints({1, 2, 3, 0x1FF, 0x100, 0x80})));
  Read back(triangleObject(face, 1));
  ASSERT_EQ(back.ok, 1);
  // Colour components are cut to their low byte: 0x1FF becomes 255, 0x100 becomes 0 and 0x80 stays
  // 128. The palette colour is looked up from the cut values, 0xFF0080.
  EXPECT_EQ(back.mesh.faces[0].red, 255);
  EXPECT_EQ(back.mesh.faces[0].green, 0);
  EXPECT_EQ(back.mesh.faces[0].blue, 128);
  EXPECT_EQ(back.mesh.faces[0].color, getNearestColor(0xFF0080));
  EXPECT_EQ(back.mesh.faces[0].material, &defaultMat);  // no "fcmatid "

  // a rasteriser from outside the tables is stored as mode 0
  obj3dDef *o = meshOf({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {{0, 1, 2}});
  o->faces[0].drawFunc = [](face3dDef *, obj3dDef *) {};
  EXPECT_NE(writeObject(o).find(triangleFace(0)), std::string::npos);
  freeObj3d(o);
}

TEST_F(Save3d, FacesAndChildrenOfOtherTagsKeepDefaults) {
  // The unknown child still counts as one of the two announced faces. It leaves face 0 with
  // default values and no corners, and the real triangle becomes face 1, so the face numbers used
  // by edges do not shift. Its 3-byte payload also shows that chunks are not padded to whole
  // words.
  std::string faces = chunk("unknown ", "xyz") + triangleFace(2);
  Read back(triangleObject(faces, 2, chunk("futuretg", ints({1, 2}))));
  ASSERT_EQ(back.ok, 1);
  ASSERT_EQ(back.mesh.nbFaces, 2);
  EXPECT_EQ(back.mesh.faces[0].nbPoints, 0);
  EXPECT_EQ(back.mesh.faces[0].ambient, 180);
  EXPECT_EQ(back.mesh.faces[1].drawFunc, draw3dFacePhong);
}

TEST_F(Save3d, EdgesStoreFaceNumbers) {
  // eight faces; an edge between faces 3 and 7 and a border edge of face 5
  std::string faces;
  for (int i = 0; i < 8; i++) faces += triangleFace(1);
  // An edge is stored as vertex, face, vertex, face, then four flag bytes with the colour second
  // and the weight third. The first edge joins vertices 0 and 1 between faces 3 and 7, with colour
  // D7 and weight 5.
  std::string edges = chunk("edgeLst2", ints({2, 0, 3, 1, 7}) + std::string("\1\xd7\5\0", 4) + ints({1, 5, 2, 5}) +
                                            std::string("\0\0\0\0", 4));
  std::string bytes = triangleObject(faces, 8, edges);
  Read back(bytes);
  ASSERT_EQ(back.ok, 1);
  ASSERT_EQ(back.mesh.nbSegments, 2);
  EXPECT_EQ(back.mesh.segments[0].face1, &back.mesh.faces[3]);
  EXPECT_EQ(back.mesh.segments[0].face2, &back.mesh.faces[7]);
  EXPECT_EQ(back.mesh.segments[0].color, 0xd7);
  EXPECT_EQ(back.mesh.segments[0].weight, 5);
  // A border edge has one face, which is stored in both places, so neither pointer is null.
  EXPECT_EQ(back.mesh.segments[1].face1, back.mesh.segments[1].face2);
  EXPECT_EQ(back.mesh.segments[1].face1, &back.mesh.faces[5]);
}

TEST_F(Save3d, OlderVertexAndEdgeListsReadWithZeroFlags) {
  FullCube cube;
  std::string current = writeObject(cube.o);
  // the same mesh with "vertLst " and "edgeLst " and no flag bytes
  std::string v = ints({8}), e = ints({12});
  for (int i = 0; i < 8; i++) {
    const vector3d &p = cube.o->points[i].local;
    v += f32(p.x) + f32(p.y) + f32(p.z);
    cube.o->points[i].weight = 0;
  }
  for (int i = 0; i < 12; i++) {
    const segmentDef &s = cube.o->segments[i];
    // Vertices and faces alternate here as in the current list; the older form differs by lacking
    // the four flag bytes.
    e += ints({s.p1, int(s.face1 - cube.o->faces), s.p2, int(s.face2 - cube.o->faces)});
    cube.o->segments[i].drawFlag = cube.o->segments[i].color = cube.o->segments[i].weight = 0;
  }
  // This is written after the flags in the source were set to 0, so it is what the older file
  // should turn into, while current still holds the bytes with flags.
  std::string expected = writeObject(cube.o);
  size_t vStart = current.find("vertLst2"), fStart = current.find("faceLst ");
  // The older payload is spliced together from the current one by looking for tags. This relies on
  // "faceLst " directly following the vertices and "midmpLst" directly following the edges; a
  // chunk placed in between would be dropped from the older file and the comparison would fail.
  std::string old = current.substr(12, vStart - 12) + chunk("vertLst ", v) +
                    current.substr(fStart, current.find("edgeLst2") - fStart) + chunk("edgeLst ", e) +
                    current.substr(current.find("midmpLst"));
  Read back(chunk("object3d", old));
  ASSERT_EQ(back.ok, 1);
  EXPECT_EQ(writeObject(&back.mesh), expected);
}

TEST_F(Save3d, EveryTruncationIsRefusedWhole) {
  FullCube cube;
  std::string bytes = writeObject(cube.o);
  // cut the file anywhere, keeping the announced length
  for (size_t cut = 12; cut < bytes.size(); cut += (cut < 400 ? 1 : 97)) {
    // The cuts start at 12, just after the object's own header, so the object reader is reached
    // each time and sets the mesh that the destructor frees. The first 400 bytes are tried one by
    // one and the rest in steps of 97 to save time.
    Read back(bytes.substr(0, cut));
    EXPECT_EQ(back.ok, 0) << cut;
    back.expectEmpty();
  }
  // shorten the announced length too: the children no longer fit
  for (size_t cut = 13; cut < bytes.size(); cut += 61) {
    std::string shorter = bytes.substr(0, cut);
    // The length now agrees with the shortened file, so the end of the file gives nothing away.
    // The refusal has to come from a child that needs more than its parent has left.
    shorter.replace(8, 4, be32((uint32_t)(cut - 12)));
    Read back(shorter);
    EXPECT_EQ(back.ok, 0) << cut;
  }
}

// A disk that fills up part way: the object writer says so wherever the
// cut falls.
TEST_F(Save3d, AStreamThatFillsUpAnywhereFailsTheObjectWrite) {
  FullCube cube;
  std::string whole = writeObject(cube.o);
  for (size_t cut = 1; cut < whole.size(); cut++)
    EXPECT_EQ(writtenWithRoomFor(cut, [&](FILE *f) { return write3dObjectChunk(f, cube.o, nullptr); }), 0)
        << "room for " << cut;
}

// Face lists far larger than the reader's window, with a face larger than
// the window itself between many small ones.
TEST_F(Save3d, LongFaceListsAndAFaceLargerThanTheReadWindowRoundTrip) {
  const int corners = 100000, triangles = 30000;
  std::vector<vector3d> points;
  for (int i = 0; i < corners; i++) points.push_back({float(i), float(i % 7), 0});
  std::vector<std::vector<int>> faces;
  for (int i = 0; i < triangles; i++) {
    faces.push_back({i, i + 1, i + 2});
    if (i == triangles / 2) {
      // The large face goes in right after triangle 15000 and so becomes face 15001, with 15001
      // triangles before it and 14999 after it.
      faces.push_back({});
      // The corners count down from 99999 to 0, so the first and last corner are known, and the
      // opening pair can be searched for in the bytes further down.
      for (int k = 0; k < corners; k++) faces.back().push_back(corners - 1 - k);
    }
  }
  obj3dDef *o = meshOf(points, faces);
  // Varying the red value makes neighbouring faces differ, so a face read from the wrong place in
  // the window changes the bytes written again.
  for (int f = 0; f < o->nbFaces; f += 3) {
    o->faces[f].texture = -1;
    o->faces[f].red = f & 255;
  }
  std::string bytes = writeObject(o);
  {
    Read back(bytes);
    ASSERT_EQ(back.ok, 1);
    ASSERT_EQ(back.mesh.nbFaces, triangles + 1);
    const face3dDef &big = back.mesh.faces[triangles / 2 + 1];
    ASSERT_EQ(big.nbPoints, corners);
    EXPECT_EQ(big.points[0], corners - 1);
    EXPECT_EQ(big.points[corners - 1], 0);
    // The last face is triangle 29999, moved up by one place by the large face. Its corners are
    // 29999, 30000 and 30001.
    EXPECT_EQ(back.mesh.faces[triangles].points[2], triangles + 1);
    EXPECT_EQ(writeObject(&back.mesh), bytes);
  }
  // cut among the small faces, inside the big one and after it
  size_t bigCorners = bytes.find(ints({corners - 1, corners - 2}));
  // Corners 99999 and 99998 side by side mark the start of the large face's corner list, from
  // which the cuts are measured.
  ASSERT_NE(bigCorners, std::string::npos);
  testsupport::TempDir dir;
  std::string path = dir.file("cut.3do");
  // The list of corners is 400000 bytes long, so 1000 bytes into it is well inside the large face,
  // and the 100000 bytes before it hold small faces.
  for (size_t cut : {bigCorners - 100000, bigCorners + 1000, bytes.size() - 5000}) {
    ASSERT_TRUE(testsupport::writeFile(path, bytes.substr(0, cut)));
    // A pipe has no length that could be compared with the header, so the shortage comes to light
    // only while reading, after many faces have been stored and have to be released again.
    FILE *pipe = popen(("cat '" + path + "'").c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    {
      Read back(pipe);
      EXPECT_EQ(back.ok, 0) << cut;
      back.expectEmpty();
    }
    pclose(pipe);
  }
  freeObj3d(o);
}

TEST_F(Save3d, HostileCountsAndIndicesAreRefused) {
  std::string face = triangleFace(1);
  // Four spheres of 16 bytes are really there, so nothing is too short and the refusal can only be
  // due to the limit of three.
  std::string spheres4 = chunk("bound3d ", ints({4}) + std::string(64, '\0'));
  // The cases damage one thing at a time. Some announce more than is there, such as 2 vertices
  // needing 32 bytes with 16 present; others are complete but point outside their list. Of the
  // large counts, 0x10000000 times 16 bytes already wraps to 0 in 32 bits, so a count has to be
  // held against the data before it sizes a block.
  struct Case {
    const char *what;
    std::string bytes;
  } cases[] = {
      {"more than three spheres", triangleObject(face, 1, spheres4)},
      {"vertex index beyond the vertices", triangleObject(chunk("face3d  ", ints({1, 3, 0, 1, 3})), 1)},
      {"negative vertex index", triangleObject(chunk("face3d  ", ints({1, 3, 0, -1, 2})), 1)},
      {"normal index without normals",
       triangleObject(chunk("face3d  ", ints({2, 3, 0, 1, 2}) + chunk("normIdx ", ints({0, 0, 0}))), 1)},
      {"edge face beyond the faces",
       triangleObject(face, 1, chunk("edgeLst2", ints({1, 0, 0, 1, 1}) + std::string(4, '\0')))},
      {"edge vertex beyond the vertices", triangleObject(face, 1, chunk("edgeLst ", ints({1, 0, 0, 3, 0})))},
      {"vertex count larger than the list", chunk("object3d", chunk("vertLst2", ints({2}) + std::string(16, 0)))},
      {"negative vertex count", chunk("object3d", chunk("vertLst2", ints({-1})))},
      {"huge normal count", chunk("object3d", chunk("normLst ", ints({0x7FFFFFFF})))},
      {"face count beyond its children", triangleObject(face, 2)},
      {"huge face count", triangleObject(face, 0x10000000)},
      {"corner count beyond the face", triangleObject(chunk("face3d  ", ints({1, 4, 0, 1, 2})), 1)},
      {"negative corner count", triangleObject(chunk("face3d  ", ints({1, -3})), 1)},
      {"texture positions beyond the child",
       triangleObject(chunk("face3d  ", ints({3, 3, 0, 1, 2}) + chunk("textuPos", ints({0, 1, 2}))), 1)},
      {"short plane", triangleObject(chunk("face3d  ", ints({1, 3, 0, 1, 2}) + chunk("plane3d ", ints({0}))), 1)},
      {"two vertex lists", triangleObject(face, 1, chunk("vertLst ", ints({0})))},
      {"texture count beyond its children", triangleObject(face, 1, chunk("midmpLst", ints({1000})))},
      {"child overrunning its parent", chunk("object3d", chunk("vertLst2", ints({0})) + "faceLst " + be32(100))},
      {"damaged material", triangleObject(face, 1, chunk("matlst3d", chunk("rawmat3d", ints({1}))))},
  };
  for (const Case &c : cases) {
    Read back(c.bytes);
    EXPECT_EQ(back.ok, 0) << c.what;
    // In most cases the vertices were read correctly before the damage was met, so this also
    // checks that they are given up again.
    back.expectEmpty();
  }
  // three spheres are all the record holds, and are kept
  Read three(triangleObject(face, 1, chunk("bound3d ", ints({3}) + std::string(44, '\0') + f32(2.5f))));
  // Three spheres take 48 bytes, of which the last 4 are the third radius, hence 44 zero bytes
  // before the 2.5.
  ASSERT_EQ(three.ok, 1);
  EXPECT_EQ(three.mesh.nbSpheres, 3);
  EXPECT_EQ(three.mesh.sphereRadii[2], 2.5f);
}

TEST_F(Save3d, TextureNumbersNamingNoTextureLeaveFacesUntextured) {
  std::string face = chunk("face3d  ", ints({3, 3, 0, 1, 2}) + chunk("textuPos", ints({4, 0, 0, 1, 1, 2, 2})) +
                                           chunk("glossIdx", ints({4})) + chunk("bumpIdx ", ints({-7})));
  Read back(triangleObject(face, 1));
  ASSERT_EQ(back.ok, 1);
  // A bad vertex number refuses the whole object, but a bad texture number does not. The mesh has
  // no textures, so 4 and -7 both become -1, and the positions that were read are dropped with the
  // texture number.
  EXPECT_EQ(back.mesh.faces[0].texture, -1);
  EXPECT_EQ(back.mesh.faces[0].texturePos, nullptr);
  EXPECT_EQ(back.mesh.faces[0].glossTexture, -1);
  EXPECT_EQ(back.mesh.faces[0].bumpTexture, -1);
}

TEST_F(Save3d, SurplusTextureEntriesAreNotKept) {
  rasterDef *image = newRaster(8, 8, 0x112233);
  midmapDef *map = newMidmap(image, MIDMAP_RASTER);
  freeRaster(image);
  // The map's bytes come from the library's own writer, so the lists below are wrong in their
  // count alone.
  FILE *f = tmpfile();
  ASSERT_EQ(writeMidmapChunk(f, map), 1);
  std::string mapChunk = bytesOf(f);
  fclose(f);
  freeMidmap(map);

  // two maps for one entry: the first stays; a count of 0 stores nothing
  Read one(triangleObject(triangleFace(1), 1, chunk("midmpLst", ints({1}) + mapChunk + mapChunk)));
  ASSERT_EQ(one.ok, 1);
  ASSERT_EQ(one.mesh.nbTextures, 1);
  EXPECT_NE(one.mesh.textures[0], nullptr);
  Read none(triangleObject(triangleFace(1), 1, chunk("midmpLst", ints({0}) + mapChunk)));
  // With a count of 0 the map chunk that follows is passed over, and no array is made for it.
  ASSERT_EQ(none.ok, 1);
  EXPECT_EQ(none.mesh.nbTextures, 0);
  EXPECT_EQ(none.mesh.textures, nullptr);
  std::string name = chunk("string  ", std::string("a\0", 2));
  Read names(triangleObject(triangleFace(1), 1, chunk("midmpStr", ints({1}) + name + name)));
  ASSERT_EQ(names.ok, 1);
  // The second name is not kept, and the null that ends the list stands right after the number of
  // names announced.
  EXPECT_STREQ(names.names[0], "a");
  EXPECT_EQ(names.names[1], nullptr);
}

// --- object files ---

TEST_F(Save3d, ObjectFileRoundTrip) {
  testsupport::TempDir dir;
  std::string path = dir.file("cube.3do");
  FullCube cube;
  ASSERT_EQ(save3dObject(path.c_str(), cube.o), 1);
  std::string file = testsupport::readFile(path);
  // An object file is the bare object chunk with nothing before or after it, which is why the
  // tests can use chunk bytes as files.
  EXPECT_EQ(file, writeObject(cube.o));
  EXPECT_EQ(file.substr(0, 8), "object3d");

  // The record is allocated because freeObj3d releases it along with its contents.
  obj3dDef *m = (obj3dDef *)gMalloc(sizeof(obj3dDef));
  listDef *materials = nullptr;
  ASSERT_EQ(load3dObject(path.c_str(), m, &materials), 1);
  EXPECT_EQ(writeObject(m), file);
  EXPECT_EQ(nbElem(materials), 3);
  for (int t = 0; t < m->nbTextures; t++) freeMidmap(m->textures[t]);
  freeObj3d(m);
  freeRawMaterialList(&materials);

  // a failed save leaves the old file whole
  EXPECT_EQ(save3dObject((dir.path() + "/missing/x.3do").c_str(), cube.o), 0);
  // The path above lies in a folder that does not exist, so the save fails on opening and has to
  // return 0 without touching the earlier file.
  EXPECT_EQ(testsupport::readFile(path), file);
}

TEST_F(Save3d, UnknownAndDamagedFiles) {
  testsupport::TempDir dir;
  obj3dDef m;
  memset(&m, 0x3C, sizeof m);
  obj3dDef before = m;
  // This starts as a pointer that is not null, to show that the loader sets the list to null even
  // when it refuses the file.
  listDef *materials = (listDef *)&m;
  std::string path = dir.file("x.3do");
  // neither form: an unknown version, a header not blank to its 16th byte,
  // a chunk of another tag
  std::string chunkBytes = triangleObject(triangleFace(1), 1);
  for (const std::string &bytes : {"3dObject1.3     " + ints({0, 0, 0, 0}), "3dObject1.0    x" + ints({0, 0, 0, 0}),
                                   "object3x" + chunkBytes.substr(8)}) {
    ASSERT_TRUE(testsupport::writeFile(path, bytes));
    EXPECT_EQ(load3dObject(path.c_str(), &m, &materials), 0) << bytes.substr(0, 16);
    // A file recognised as neither form leaves the caller's mesh as it was, byte for byte. This
    // differs from a recognised but damaged file, whose mesh comes back emptied, as the second
    // loop checks.
    EXPECT_EQ(memcmp(&m, &before, sizeof m), 0);
    EXPECT_EQ(materials, nullptr);
    EXPECT_EQ(load3dObjectV1(path.c_str(), &m), 0);
  }
  EXPECT_EQ(load3dObject(dir.file("absent.3do").c_str(), &m, &materials), 0);

  // a chunk cut after its tag or within its payload: the mesh is emptied
  for (size_t cut : {size_t(8), chunkBytes.size() - 5}) {
    memset(&m, 0x3C, sizeof m);
    ASSERT_TRUE(testsupport::writeFile(path, chunkBytes.substr(0, cut)));
    EXPECT_EQ(load3dObject(path.c_str(), &m, &materials), 0) << cut;
    EXPECT_EQ(m.nbFaces, 0);
    EXPECT_EQ(m.points, nullptr);
    EXPECT_EQ(materials, nullptr);
  }
}

// The older form stores numbers as integers in units of 1/4096, so 1.5 becomes 6144 and -2 becomes
// -8192. The tests use values that are exact in these units, which lets them compare floats for
// equality.
std::string fixed(float v) { return be32((uint32_t)(int32_t)std::lround(v * 4096)); }

// A triangle and an edge in the older form of the given version (10, 11,
// 12), with extra vertices after the triangle's, the given number of
// bounding spheres and (from 1.1) the given texture count.
std::string oldFile(int version, int textureId, int kind, int ambient, int diffuse, int extraVertices = 0,
                    int spheres = 1, int textures = 3) {
  // The version is the last digit of the name, so 11 gives "3dObject1.1", and five blanks bring
  // the header to 16 bytes.
  std::string s = std::string("3dObject1.") + char('0' + version - 10) + "     ";
  // The vertices are (1.5, -1, 0), (0, 1, 0) and (1, 0, 2) without flags; -4096 is -1 in these
  // units.
  s += ints({3 + extraVertices}) + fixed(1.5f) + be32((uint32_t)-4096) + fixed(0) + fixed(0) + fixed(1) + fixed(0) +
       fixed(1) + fixed(0) + fixed(2);
  for (int i = 0; i < extraVertices; i++) s += fixed(float(i)) + fixed(0) + fixed(-2);
  if (version >= 11) s += ints({1}) + fixed(0) + fixed(0) + fixed(1);
  s += ints({1, 3, 0, 1, 2});
  if (version >= 11) {
    // From 1.1 a face has its own count of normal indices, then the indices, then the texture
    // number.
    s += ints({3, 0, 0, 0, textureId});
    // Version 1.1 has six position words even for a face without a texture, and the reader has to
    // step over them. Version 1.2 has them only when the texture number is not negative, so a
    // wrong rule here shifts everything that follows.
    if (version == 11) s += ints({9, 9, 9, 9, 9, 9});
    if (version == 12 && textureId >= 0) s += ints({1, 2, 3, 4, 5, 6});
  }
  s += fixed(0) + fixed(0) + fixed(-1) + fixed(0.25f);
  if (version >= 11) s += ints({ambient, diffuse});
  if (version == 12) s += ints({44});
  // The three colour bytes are followed by a stored word that does not reach the mesh: the test
  // expects a colour worked out from the three bytes. The value is conspicuous so that using it
  // would show.
  s += std::string("\xff\x80\x20", 3) + ints({0x12345678});
  // A single byte, so from here on the words no longer lie on 4-byte boundaries of the file.
  if (version >= 11) s += std::string(1, char(kind));
  s += ints({1, 0, 0, 1, 0}) + ints({spheres});
  for (int i = 0; i < spheres; i++) s += fixed(0.5f) + fixed(0) + fixed(0) + fixed(2);
  if (version >= 11) s += ints({textures});
  return s;
}

struct OldCase {
  int version, textureId, kind, ambient, diffuse;
  draw3dFaceFunc drawFunc;
  int specular;
};

TEST_F(Save3d, OlderFormFiles) {
  // Before 1.2 the specular part is what ambient and diffuse leave of 255: 255 - 180 - 70 = 5 and
  // 255 - 100 - 100 = 55, while 180 + 100 is over and gives 0. Version 1.2 stores it, here 44. The
  // mode numbers are not those of the current form: 1 is Phong here and flat there.
  const OldCase cases[] = {
      {10, -1, 0, 0, 0, draw3dFaceFlat, 5},     {11, 0, 2, 100, 100, draw3dFaceTexture, 55},
      {11, -1, 7, 180, 100, draw3dFaceFlat, 0},  // the remainder never goes below 0
      {12, 0, 1, 90, 80, draw3dFacePhong, 44},  {12, -1, 2, 90, 80, draw3dFaceTexture, 44},
  };
  testsupport::TempDir dir;
  std::string path = dir.file("old.3do");
  for (const OldCase &c : cases) {
    SCOPED_TRACE(c.version);
    ASSERT_TRUE(testsupport::writeFile(path, oldFile(c.version, c.textureId, c.kind, c.ambient, c.diffuse)));
    obj3dDef *m = (obj3dDef *)gMalloc(sizeof(obj3dDef));
    // Filled with a pointer that is not null, since the older form has no materials and the loader
    // must still set the list to null.
    listDef *materials = (listDef *)m;
    ASSERT_EQ(load3dObject(path.c_str(), m, &materials), 1);
    EXPECT_EQ(materials, nullptr);
    ASSERT_EQ(m->nbPoints, 3);
    EXPECT_EQ(m->points[0].local.x, 1.5f);
    EXPECT_EQ(m->points[0].local.y, -1.0f);
    EXPECT_EQ(m->points[2].local.z, 2.0f);
    EXPECT_EQ(m->points[2].weight, 0);
    EXPECT_EQ(m->nbNormals, c.version >= 11 ? 1 : 0);
    ASSERT_EQ(m->nbFaces, 1);
    const face3dDef &f = m->faces[0];
    EXPECT_EQ(f.drawFunc, c.drawFunc);
    EXPECT_EQ(f.ambient, c.version == 10 ? 180 : c.ambient);
    EXPECT_EQ(f.diffuse, c.version == 10 ? 70 : c.diffuse);
    EXPECT_EQ(f.thirdLevel, c.specular);
    EXPECT_EQ(f.texture, c.version == 10 ? -1 : c.textureId);
    if (c.version == 12 && c.textureId >= 0) {
      ASSERT_NE(f.texturePos, nullptr);
      // The six words 1 to 6 are three pairs, so the third corner has (5, 6).
      EXPECT_EQ(f.texturePos[2].u, 5);
      EXPECT_EQ(f.texturePos[2].v, 6);
    } else {
      EXPECT_EQ(f.texturePos, nullptr);
    }
    EXPECT_EQ(f.normals != nullptr, c.version >= 11);
    EXPECT_EQ(f.normal.local.z, -1.0f);
    EXPECT_EQ(f.D, 0.25f);
    EXPECT_EQ(f.red, 255);
    EXPECT_EQ(f.green, 128);
    EXPECT_EQ(f.blue, 32);
    EXPECT_EQ(f.color, RGBToColor(255, 128, 32));
    EXPECT_EQ(f.material, &defaultMat);
    EXPECT_EQ(f.glossTexture, -1);
    ASSERT_EQ(m->nbSegments, 1);
    EXPECT_EQ(m->segments[0].face1, &m->faces[0]);
    EXPECT_EQ(m->segments[0].p2, 1);
    EXPECT_EQ(m->segments[0].drawFlag, 0);
    ASSERT_EQ(m->nbSpheres, 1);
    EXPECT_EQ(m->sphereRadii[0], 2.0f);
    // The older form stores how many textures there are but not their maps, so the array has three
    // null entries. Version 1.0 has no count at all.
    EXPECT_EQ(m->nbTextures, c.version >= 11 ? 3 : 0);
    for (int t = 0; t < m->nbTextures; t++) EXPECT_EQ(m->textures[t], nullptr);
    freeObj3d(m);
  }
}

TEST_F(Save3d, DamagedOlderFormFilesAreRefused) {
  std::string good = oldFile(12, 0, 1, 90, 80);
  std::vector<std::string> bad;
  for (size_t cut = 16; cut < good.size(); cut += 3) bad.push_back(good.substr(0, cut));
  std::string badIndex = good;
  // The sum walks through the file: header 16, vertex count 4, three vertices 36, normal count 4,
  // one normal 12, face count 4, corner count 4 and two corners 8, which is byte 88. The value 3
  // is the first one past vertices 0 to 2. A change to oldFile has to be carried over here.
  badIndex.replace(16 + 4 + 36 + 4 + 12 + 4 + 4 + 8, 4, be32(3));  // the face's third corner
  bad.push_back(badIndex);
  std::string hugeCount = good;
  hugeCount.replace(16, 4, be32(0x7FFFFFFF));
  bad.push_back(hugeCount);
  for (const std::string &bytes : bad) {
    FILE *f = streamOf(bytes);
    obj3dDef m;
    memset(&m, 0x11, sizeof m);
    EXPECT_EQ(read3dObjectV1(f, &m), 0) << bytes.size();
    // The record was filled with 0x11, so the reader has emptied it; since the test frees nothing,
    // it must also have released what it had allocated.
    EXPECT_EQ(m.nbPoints, 0);
    EXPECT_EQ(m.faces, nullptr);
    fclose(f);
  }
}

// Counts at their bounds: the three spheres the record holds, no texture
// array for no textures, a file longer than the reader's first block.
TEST_F(Save3d, OlderFormCountsAtTheirBounds) {
  // Both sides of a limit are tried where there is one: 3 and 4 spheres, 65536 and 65537 textures,
  // and a block of exactly the bytes for 6000 vertices and one byte less. The same file is used
  // for the last two, so the memory limit alone decides.
  struct Case {
    const char *what;
    int extraVertices, spheres, textures;
    int ok;
    long long limit = 0;  // on one block's bytes, when lowered
  } cases[] = {
      {"three spheres", 0, 3, 0, 1},
      {"four spheres", 0, 4, 0, 0},
      {"a negative texture count", 0, 1, -1, 0},
      {"65536 textures", 0, 1, 65536, 1},
      {"65537 textures", 0, 1, 65537, 0},
      {"6000 vertices", 5997, 1, 3, 1},
      // the file holds them at 12 bytes a vertex; memory takes more
      {"6000 vertices in a block of them", 5997, 1, 3, 1, 6000 * (long long)sizeof(point3dDef)},
      {"6000 vertices in a block one byte short", 5997, 1, 3, 0, 6000 * (long long)sizeof(point3dDef) - 1},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    BlockLimit limit(c.limit ? c.limit : INT_MAX);
    FILE *f = streamOf(oldFile(12, -1, 1, 90, 80, c.extraVertices, c.spheres, c.textures));
    obj3dDef *m = (obj3dDef *)gMalloc(sizeof(obj3dDef));
    // Cleared so that the record is in a known state for freeObj3d, which runs after a refusal as
    // well.
    memset(m, 0, sizeof *m);
    ASSERT_EQ(read3dObjectV1(f, m), c.ok);
    fclose(f);
    if (c.ok) {
      EXPECT_EQ(m->nbPoints, 3 + c.extraVertices);
      // Extra vertices lie at z = -2 and the triangle's last one at z = 2, so the last vertex
      // shows that the list was read to its end, across the reader's blocks.
      EXPECT_EQ(m->points[m->nbPoints - 1].local.z, c.extraVertices > 0 ? -2.0f : 2.0f);
      EXPECT_EQ(m->nbSpheres, c.spheres);
      EXPECT_EQ(m->sphereRadii[c.spheres - 1], 2.0f);
      EXPECT_EQ(m->nbTextures, c.textures);
      EXPECT_EQ(m->textures == nullptr, c.textures == 0);
      EXPECT_EQ(m->faces[0].points[2], 2);
    } else {
      EXPECT_EQ(m->nbPoints, 0);
      EXPECT_EQ(m->faces, nullptr);
    }
    freeObj3d(m);
  }
}

// --- lights and cameras ---

light3dDef pointLight() {
  // Fields not set below are 0, which makes this a light without a spot cone. The start of -1 then
  // marks the fall-off as not in use.
  light3dDef l;
  memset(&l, 0, sizeof l);
  l.position.local = {1, 2, 3};
  l.intensity = 1;
  l.red = 255;
  l.green = 128;
  l.blue = 0;
  l.fallOffStart = -1;
  return l;
}

std::string lightBytes(const light3dDef &l) {
  FILE *f = tmpfile();
  EXPECT_EQ(write3dLightChunk(f, &l), 1);
  std::string bytes = bytesOf(f);
  fclose(f);
  EXPECT_EQ(bytes.size(), 12u + (size_t)light3dChunkSize(&l));
  return bytes;
}

// As with the meshes, -1 means that no header was read, so 0 is the light reader's own refusal.
int readLight(const std::string &bytes, light3dDef *l) {
  FILE *f = streamOf(bytes);
  chunkDef h;
  int ok = readChunkHeader(f, &h) ? read3dLightChunk(f, &h, l) : -1;
  fclose(f);
  return ok;
}

TEST_F(Save3d, PointLightGoldenBytes) {
  light3dDef l = pointLight();
  std::string golden = chunk("light3d ", f32(1) + f32(2) + f32(3) + f32(1) + ints({255, 128, 0}));
  EXPECT_EQ(lightBytes(l), golden);
  light3dDef back;
  memset(&back, 0x22, sizeof back);
  ASSERT_EQ(readLight(golden, &back), 1);
  EXPECT_EQ(back.spot, 0);
  // The light had a start of -1, but without a "lightfal" chunk there is nothing to read, and the
  // reader sets both ends to 0 instead of leaving the 0x22 filling.
  EXPECT_EQ(back.fallOffStart, 0);
  EXPECT_EQ(back.fallOffEnd, 0);
  EXPECT_EQ(back.green, 128);
  EXPECT_EQ(back.position.local.z, 3);
}

TEST_F(Save3d, FallOffIsWrittenOnlyWhenInUse) {
  struct Case {
    float start, end;
    bool written;
  } cases[] = {{0, 10, true}, {-1, 10, false}, {2, 0, false}};
  for (const Case &c : cases) {
    light3dDef l = pointLight();
    l.fallOffStart = c.start;
    l.fallOffEnd = c.end;
    std::string bytes = lightBytes(l);
    EXPECT_EQ(bytes.find("lightfal") != std::string::npos, c.written) << c.start << " " << c.end;
    // The plain light is 16 bytes of position and intensity and 12 of colour, 28 in all; the
    // fall-off adds a 12-byte header and two floats, giving 48. A start of 0 counts as in use,
    // while a negative start or an end of 0 does not.
    EXPECT_EQ(light3dChunkSize(&l), c.written ? 48 : 28);
  }
}

TEST_F(Save3d, SpotLightWithFallOffRoundTrips) {
  light3dDef l = pointLight();
  l.fallOffStart = 2;
  l.fallOffEnd = 5;
  l.spot = 1;
  l.direction.local = {0, -1, 0};
  l.innerAngle = 30;
  l.outerAngle = 45;
  std::string bytes = lightBytes(l);
  EXPECT_EQ(light3dChunkSize(&l), 80);
  // Byte 40 is where the children begin, after the header of 12 and the plain light of 28. The
  // fall-off chunk takes 20 bytes and the spot chunk 32, which makes the 80 above.
  EXPECT_EQ(bytes.substr(40),
            chunk("lightfal", f32(2) + f32(5)) + chunk("spot3d  ", f32(0) + f32(-1) + f32(0) + ints({30, 45})));
  light3dDef back = pointLight();
  ASSERT_EQ(readLight(bytes, &back), 1);
  EXPECT_EQ(back.spot, 1);
  // The squares and the cosines are not stored. The reader has to derive them from the distances 2
  // and 5 and from the angles, or the light would be used with stale values.
  EXPECT_EQ(back.fallOffStart2, 4);
  EXPECT_EQ(back.fallOffEnd2, 25);
  EXPECT_EQ(back.cosInner, floatCos(30));
  EXPECT_EQ(back.cosOuter, floatCos(45));
  EXPECT_EQ(lightBytes(back), bytes);
}

TEST_F(Save3d, LightReaderMasksColoursSkipsStrangersAndReducesAngles) {
  // stored angles and the whole degrees they are read as
  struct Case {
    int inner, outer, expectInner, expectOuter;
  } cases[] = {{390, -45, 30, 315}, {0, -360, 0, 0}, {359, 720, 359, 0}, {-1, 360, 359, 0}};
  for (const Case &c : cases) {
    std::string bytes =
        chunk("light3d ", f32(0) + f32(0) + f32(0) + f32(0.5f) + ints({256, 255, -1}) + chunk("strange ", "abc") +
                              chunk("spot3d  ", f32(1) + f32(0) + f32(0) + ints({c.inner, c.outer})));
    light3dDef l = pointLight();
    ASSERT_EQ(readLight(bytes, &l), 1);
    // Colours are cut to their low byte, so 256 becomes 0 and -1 becomes 255. The 3-byte stranger
    // has to be passed over exactly, or the spot chunk behind it would not be found.
    EXPECT_EQ(l.red, 0);
    EXPECT_EQ(l.green, 255);
    EXPECT_EQ(l.blue, 255);
    // Angles end up in 0 to 359: 390 gives 30, 720 gives 0 and -45 gives 315. In C++ the remainder
    // of -45 by 360 is -45, so negative angles need a turn added, yet -360 must give 0 and not
    // 360.
    EXPECT_EQ(l.innerAngle, c.expectInner) << c.inner;
    EXPECT_EQ(l.outerAngle, c.expectOuter) << c.outer;
    EXPECT_EQ(l.cosInner, floatCos(c.expectInner));
    EXPECT_EQ(l.cosOuter, floatCos(c.expectOuter));
  }
}

TEST_F(Save3d, DamagedLightsAreRefusedAndLeaveTheLight) {
  light3dDef full = pointLight();
  full.fallOffStart = 1;
  full.fallOffEnd = 3;
  full.spot = 1;
  std::string bytes = lightBytes(full);
  light3dDef keep = pointLight();
  for (size_t cut = 12; cut < bytes.size(); cut++) {
    light3dDef l = keep;
    EXPECT_EQ(readLight(bytes.substr(0, cut), &l), 0) << cut;
    // The plain light is complete from byte 40 on, but a cut in the children behind it still
    // refuses the whole. The caller's light has to stay untouched, so nothing may be stored in it
    // before the last child has been read.
    EXPECT_EQ(memcmp(&l, &keep, sizeof l), 0);
  }
  // The spot chunk holds 12 bytes where direction and two angles need 20, and its lengths are
  // consistent, so this is not a cut file. The last check does the same for the plain light, with
  // 20 bytes of 28.
  std::string shortSpot = chunk("light3d ", std::string(28, '\0') + chunk("spot3d  ", ints({0, 0, 0})));
  light3dDef l = keep;
  EXPECT_EQ(readLight(shortSpot, &l), 0);
  EXPECT_EQ(readLight(chunk("light3d ", std::string(20, '\0')), &l), 0);
}

TEST_F(Save3d, FreeLightReleasesATrackedRecordAndAcceptsNull) {
  freeLight(nullptr);
  light3dDef *light = (light3dDef *)gMalloc(sizeof(light3dDef));
  *light = pointLight();
  freeLight(light);  // the leak checker of the sanitizer build judges this
}

TEST_F(Save3d, CameraGoldenBytesAndRefusal) {
  camera3dDef c;
  memset(&c, 0, sizeof c);
  c.position.local = {1, 2, 3};
  c.direction.local = {0, 0, -1};
  c.up.local = {0, 1, 0};
  FILE *f = tmpfile();
  ASSERT_EQ(write3dCameraChunk(f, &c), 1);
  std::string bytes = bytesOf(f);
  fclose(f);
  std::string golden =
      chunk("camera3d", f32(1) + f32(2) + f32(3) + f32(0) + f32(0) + f32(-1) + f32(0) + f32(1) + f32(0));
  EXPECT_EQ(bytes, golden);
  EXPECT_EQ(camera3dChunkSize(&c), 36);

  camera3dDef back;
  // Both records are cleared first because they are compared whole below, including fields and
  // padding that the file does not carry.
  memset(&back, 0, sizeof back);
  f = streamOf(golden);
  chunkDef h;
  ASSERT_TRUE(readChunkHeader(f, &h));
  ASSERT_EQ(read3dCameraChunk(f, &h, &back), 1);
  fclose(f);
  EXPECT_EQ(memcmp(&back, &c, sizeof c), 0);

  for (size_t cut = 12; cut < golden.size(); cut++) {
    camera3dDef keep = back;
    f = streamOf(golden.substr(0, cut));
    ASSERT_TRUE(readChunkHeader(f, &h));
    EXPECT_EQ(read3dCameraChunk(f, &h, &keep), 0);
    // As with lights, a refused chunk must leave the caller's camera unchanged, even when 35 of
    // the 36 bytes could be read.
    EXPECT_EQ(memcmp(&keep, &back, sizeof keep), 0);
    fclose(f);
  }
}

}  // namespace
