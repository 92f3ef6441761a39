// Counts in a document that ask for more than one block can hold: each is
// refused by the document reader with the scene left as it was, whether the
// count's bytes in memory pass the limit (a sparse file of a header and a
// hole, at the counts that once wrapped) or a lowered limit puts the
// boundary on a small document that loads one byte above it.
#include <gtest/gtest.h>
#include <limits.h>

#include <functional>

#include "blocklimit.h"
#include "doc3de.h"
#include "lsystem.h"
#include "scenetest.h"

using DocumentSizes = SceneTest;

namespace {

std::string be32(uint32_t v) {
  std::string s(4, '\0');
  putBigUint32((unsigned char *)&s[0], v);
  return s;
}

std::string chunk(const char *tag, const std::string &payload) {
  return std::string(tag, 8) + be32((uint32_t)payload.size()) + payload;
}

std::string floats(int n) {
  std::string s;
  for (int i = 0; i < n; i++) {
    s += be32(0);
    putBigFloat((unsigned char *)&s[s.size() - 4], (float)(i % 2 ? i : -i));
  }
  return s;
}

// One chunk around the innermost: its tag and the bytes before its children.
struct Around {
  const char *tag;
  std::string fixed;
};

// A document whose innermost chunk `tag` declares `length` bytes of
// payload of which only `head` is written, the chunks of `around` (outermost
// first) about it: the head of the file and the file's whole size.
std::pair<std::string, long long> sparseDocument(std::vector<Around> around, const char *tag, const std::string &head,
                                                 long long length) {
  std::string bytes = std::string(tag, 8) + be32((uint32_t)length) + head;
  long long total = CHUNK_HEADER + length;
  for (auto a = around.rbegin(); a != around.rend(); ++a) {
    total += CHUNK_HEADER + (long long)a->fixed.size();
    bytes = std::string(a->tag, 8) + be32((uint32_t)(total - CHUNK_HEADER)) + a->fixed + bytes;
  }
  return {bytes, total};
}

const std::vector<Around> inHistory = {{"edit3d  ", ""}, {"edtobj3d", ""}, {"csg3d   ", be32(CSG_BOX)}};
const std::vector<Around> inObject = {{"edit3d  ", ""}, {"edtobj3d", ""}};
const std::vector<Around> inMesh = {{"edit3d  ", ""}, {"edtobj3d", ""}, {"object3d", ""}};

// Counts of records of `record` bytes in the file and `memory` bytes in
// memory: one past what one block holds (its bytes a negative int), and the
// one whose bytes wrap an int to a small positive size.
struct Count {
  const char *what;
  long long count;
};
std::vector<Count> boundaryCounts(long long memory) {
  long long past = INT_MAX / memory + 1, wraps = (1LL << 32) / memory + 1;
  return {{"just past a block", past}, {"wraps to a small size", wraps}};
}

}  // namespace

TEST_F(DocumentSizes, SparseDocumentsAskingPastOneBlockAreRefusedAndTheSceneKept) {
  editObj3dDef *kept = addObject(unitCube(), "kept");
  std::vector<editObj3dDef *> objects = sceneObjects();
  // the innermost chunk's payload (written head, declared length) for a count
  auto list = [](long long count, long long record) {
    return std::make_pair(be32((uint32_t)count), 4 + count * record);
  };
  auto morph = [](long long count, long long record) {
    long long bytes = 4 + count * record;
    return std::make_pair(be32(1) + std::string("morph3dD", 8) + be32((uint32_t)bytes) + be32((uint32_t)count),
                          4 + CHUNK_HEADER + bytes);
  };
  struct Reader {
    const char *name;
    std::vector<Around> around;
    const char *tag;
    std::function<std::pair<std::string, long long>(long long, long long)> payload;
    long long record, memory;
  } readers[] = {
      {"control points", inHistory, "ctrlpts ", list, 12, sizeof(point3dDef)},
      {"morph displacements", inObject, "morph3d ", morph, 12, sizeof(point3dDef)},
      {"faces", inMesh, "faceLst ", list, CHUNK_HEADER, sizeof(face3dDef)},
  };
  testsupport::TempDir dir;
  for (const Reader &r : readers)
    for (const Count &c : boundaryCounts(r.memory)) {
      const std::string name = std::string(r.name) + ", " + c.what;
      ASSERT_LE(c.count * r.record, INT_MAX - 64) << name << ": the file can hold the records";
      std::pair<std::string, long long> payload = r.payload(c.count, r.record);
      std::pair<std::string, long long> doc = sparseDocument(r.around, r.tag, payload.first, payload.second);
      const std::string path = dir.file("sparse.3de");
      ASSERT_TRUE(writeSparseFile(path, doc.first, doc.second)) << name;
      EXPECT_EQ(load3dEdit(&edit3d, path.c_str()), 0) << name;
      EXPECT_EQ(sceneObjects(), objects) << name;
      EXPECT_EQ(kept->mesh.nbFaces, 6) << name;
    }
}

// A count that fits the file but not memory, on small documents: each loads
// with the limit at the bytes its largest array takes, and is refused with
// one byte less.
TEST_F(DocumentSizes, ALoweredLimitRefusesEachListOneByteBelowWhatItTakes) {
  addObject(unitCube(), "kept");
  std::vector<editObj3dDef *> objects = sceneObjects();
  const std::string params = chunk("csgparam", std::string(192, '\0'));
  auto history = [&](const std::string &children) {
    return chunk("edit3d  ", chunk("edtobj3d", chunk("csg3d   ", be32(CSG_BOX) + children + params)));
  };
  auto mesh = [&](const std::string &children) {
    return chunk("edit3d  ", chunk("edtobj3d", chunk("object3d", children)));
  };
  auto list = [&](const char *tag, int count, const std::string &records) {
    return chunk(tag, be32((uint32_t)count) + records);
  };
  std::string vertices;
  for (int i = 0; i < 5; i++) vertices += floats(3) + std::string(4, '\0');
  const std::string oneFace = list("faceLst ", 1, chunk("face3d  ", be32(0) + be32(0)));
  std::string edges;  // edges need the points and faces they join
  for (int i = 0; i < 5; i++) edges += be32(0) + be32(0) + be32(1) + be32(0) + std::string(4, '\0');
  edges = list("vertLst2", 2, vertices.substr(0, 32)) + oneFace + list("edgeLst2", 5, edges);
  std::string normals = floats(3 * 6);
  auto rules = [](int n) {
    std::string out;
    for (int i = 0; i < n; i++)
      out += chunk("lsysrule", std::string(1, char('A' + i)) + chunk("string  ", std::string("FF", 3)));
    return out;
  };
  struct Case {
    const char *name;
    std::string document;
    long long bytes;  // its largest array
  } cases[] = {
      {"control points", history(list("ctrlpts ", 3, floats(9))), 3 * (long long)sizeof(point3dDef)},
      // a smoothed closed polygon of 4 points becomes a curve of 12 items
      {"smoothed polygon", history(chunk("csgpol2d", be32(1) + list("poly2d  ", 4, floats(8)))),
       12 * (long long)sizeof(curve2dPtDef)},
      // an open one of 5 points, of 13
      {"smoothed 3d polygon", history(chunk("csgpol3d", be32(1) + list("poly3d  ", 5, floats(15)))),
       13 * (long long)sizeof(curve3dPtDef)},
      // each rule read grows the plant's table by one
      {"plant rules", history(chunk("lsyseme ", be32(7) + rules(4))), 4 * (long long)sizeof(lsystemRuleDef)},
      {"vertices", mesh(list("vertLst2", 5, vertices)), 5 * (long long)sizeof(point3dDef)},
      {"normals", mesh(list("normLst ", 6, normals)), 6 * (long long)sizeof(point3dDef)},
      {"edges", mesh(edges), 5 * (long long)sizeof(segmentDef)},
      {"faces", mesh(oneFace), (long long)sizeof(face3dDef)},
  };
  testsupport::TempDir dir;
  for (const Case &c : cases) {
    const std::string path = dir.file("small.3de");
    ASSERT_TRUE(testsupport::writeFile(path, c.document));
    {
      BlockLimit limit(c.bytes - 1);
      EXPECT_EQ(load3dEdit(&edit3d, path.c_str()), 0) << c.name;
      EXPECT_EQ(sceneObjects(), objects) << c.name;
    }
    {
      BlockLimit limit(c.bytes);
      EXPECT_EQ(load3dEdit(&edit3d, path.c_str()), 1) << c.name;
    }
    objects = sceneObjects();
  }
}
