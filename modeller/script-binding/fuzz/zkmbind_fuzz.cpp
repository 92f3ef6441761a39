// Fuzz target: a hostile script's calls into the vector, point, matrix,
// face, edge and object libraries, with handles it was given, handles it
// made, handles of objects that left the scene and forged words, against a
// scene of a cube and a sphere. No crash, no leak, no access outside the
// records, whatever the calls.
#include <stddef.h>
#include <stdint.h>
#include <string.h>

#include <vector>

#include "color.h"
#include "edit3d.h"
#include "fixed.h"
#include "objops.h"
#include "objprim.h"
#include "undo3d.h"
#include "zkmbind.h"
#include "zkslist.h"
#include "zksobj3d.h"
#include "zksrst.h"
#include "zksvec3d.h"

// The library links the toolkit and so the port layer, whose logic entry is
// the program's; the fuzzer never starts the port.
int mainApp(int, char **) { return 0; }

namespace {

// A dynamic array of at most fifteen elements, for zkmObjectNew.
uint32_t smallArray(scriptMachineDef *m, int32_t n) { return zksNewArray(m, n & 15); }

struct Call {
  regHostFunc f;
  int arity;
};

const Call kCalls[] = {
    {ZKS_HOST(zksVector3dNew), 0},
    {ZKS_HOST(zksVector3dDup), 1},
    {ZKS_HOST(zksVector3dFree), 1},
    {ZKS_HOST(zksVector3dCopy), 2},
    {ZKS_HOST(zksVector3dGetX), 1},
    {ZKS_HOST(zksVector3dSetY), 2},
    {ZKS_HOST(zksVector3dLen), 1},
    {ZKS_HOST(zksVector3dNormalise), 1},
    {ZKS_HOST(zksVector3dNeg), 1},
    {ZKS_HOST(zksVector3dScale), 2},
    {ZKS_HOST(zksVector3dDot), 2},
    {ZKS_HOST(zksVector3dCross), 3},
    {ZKS_HOST(zksVector3dAdd), 3},
    {ZKS_HOST(zksVector3dSub), 3},
    {ZKS_HOST(zksVector3dMin), 3},
    {ZKS_HOST(zksVector3dMax), 3},
    {ZKS_HOST(zksVector3dTransform), 3},
    {ZKS_HOST(zksPoint3dTransform), 3},
    {ZKS_HOST(zksMatrix3dNew), 0},
    {ZKS_HOST(zksMatrix3dNewRotate), 3},
    {ZKS_HOST(zksMatrix3dNewAxeRotate), 2},
    {ZKS_HOST(zksMatrix3dNewScale), 3},
    {ZKS_HOST(zksMatrix3dMoveTo), 4},
    {ZKS_HOST(zksMatrix3dDup), 1},
    {ZKS_HOST(zksMatrix3dFree), 1},
    {ZKS_HOST(zksMatrix3dGetElem), 2},
    {ZKS_HOST(zksMatrix3dSetElem), 3},
    {ZKS_HOST(zksMatrix3d3x3Mul), 3},
    {ZKS_HOST(zksMatrix3d4x4Mul), 3},
    {ZKS_HOST(zksMatrix3dInvert), 1},
    {ZKS_HOST(zksMatrix3dNormalise), 1},
    {ZKS_HOST(zksFace3dNew), 1},
    {ZKS_HOST(zksFace3dFree), 1},
    {ZKS_HOST(zksFace3dGetNumVertices), 1},
    {ZKS_HOST(zksFace3dGetVertexIndexes), 1},
    {ZKS_HOST(zksFace3dSetNthVertexIndex), 3},
    {ZKS_HOST(zksFace3dGetNormalIndexes), 1},
    {ZKS_HOST(zksFace3dGetFaceNormal), 1},
    {ZKS_HOST(zksFace3dGetFaceD), 1},
    {ZKS_HOST(zksFace3dAddVertex), 4},
    {ZKS_HOST(zksFace3dRmVertex), 2},
    {ZKS_HOST(zksFace3dGetMaterial), 1},
    {ZKS_HOST(zksFace3dSetMaterial), 2},
    {ZKS_HOST(zksFace3dFlip), 1},
    {ZKS_HOST(zkmEdgeGetVertex1), 1},
    {ZKS_HOST(zkmEdgeGetFace2), 1},
    {ZKS_HOST(zkmEdgeGetWeight), 1},
    {ZKS_HOST(zkmEdgeSetWeight), 2},
    {ZKS_HOST(zkmObjectNew), 4},
    {ZKS_HOST(zkmObjectGetId), 1},
    {ZKS_HOST(zkmObjectGetName), 1},
    {ZKS_HOST(zkmObjectSetName), 2},
    {ZKS_HOST(zkmObjectGetCenter), 1},
    {ZKS_HOST(zkmObjectSetCenter), 2},
    {ZKS_HOST(zkmObjectGetPivot), 1},
    {ZKS_HOST(zkmObjectSetVisible), 2},
    {ZKS_HOST(zkmObjectGetVerticesIterator), 1},
    {ZKS_HOST(zkmObjectGetNormalsIterator), 1},
    {ZKS_HOST(zkmObjectGetEdgesIterator), 1},
    {ZKS_HOST(zkmObjectGetFacesIterator), 1},
    {ZKS_HOST(zkmObjectGetSequences), 1},
    {ZKS_HOST(zkmObjectReinitFaceNormals), 1},
    {ZKS_HOST(zksArrayIteratorGetNthElem), 2},
    {ZKS_HOST(zksArrayIteratorNumElems), 1},
    {ZKS_HOST(zksArrayIteratorFree), 1},
    {ZKS_HOST(smallArray), 1},
    {ZKS_HOST(zksArraySetNthElem), 3},
};
const int kNbCalls = (int)(sizeof kCalls / sizeof kCalls[0]);

void ignore(const char *, void *) {}

void newScene() {
  memset(&edit3d, 0, sizeof edit3d);
  edit3d.drawDepth = 32;
  addElem(&edit3d.materials, &defaultMat);
  addElem(&edit3d.materials, &defaultSmoothMat);
  vector3d size = {2, 2, 2};
  modelerNewCube(&edit3d, &size, 1, 1, 1, nullptr);
  modelerNewSphere(&edit3d, 1, 6, 4, nullptr);
}

void freeScene() {
  edit3dFreeScene(&edit3d);
  undo3dEmptyRing(&edit3d);
  edit3dEmptySelection(&edit3d);
  memset(&edit3d, 0, sizeof edit3d);
}

// The handles a script starts with: the objects with a face, an edge, a
// vertex and the centre of each, a name and a material.
void startingHandles(scriptMachineDef *m, std::vector<uint32_t> &pool) {
  pool.push_back(0);
  for (listDef *n = edit3d.objects; n; n = n->next) {
    editObj3dDef *o = (editObj3dDef *)n->element;
    pool.push_back(zkmObjectHandle(m, o));
    pool.push_back(zkmFaceHandle(m, &o->mesh.faces[0]));
    pool.push_back(zkmEdgeHandle(m, &o->mesh.segments[0]));
    pool.push_back(zkmPointRef(m, &o->mesh.points[o->mesh.nbPoints - 1]));
    pool.push_back(zkmPointRef(m, &o->center));
  }
  pool.push_back(zksStrNewFromStr(m, "fuzzed"));
  pool.push_back(zksHostHandle(m, &defaultSmoothMat, RM_KIND_ZKM_MATERIAL));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  static bool ready = false;
  if (!ready) {
    initFixed();
    initColorVar();
    ready = true;
  }
  newScene();
  scriptMachineDef *m = zkScriptNewMachine(0);
  zkScriptRegisterErrorFunc(m, ignore, nullptr);
  std::vector<uint32_t> pool;
  startingHandles(m, pool);

  size_t at = 0;
  auto byte = [&]() -> uint8_t { return at < size ? data[at++] : 0; };
  for (int calls = 0; at < size && calls < 256; calls++) {
    uint8_t op = byte();
    if (op == 0xff) {  // the newest object leaves the scene
      if (edit3d.objects) {
        selected3dDef *only = newSelected3d((editObj3dDef *)edit3d.objects->element);
        edit3dEmptySelection(&edit3d);
        addElem(&edit3d.selection, only);
        delSelected3dObj(&edit3d);
      }
      continue;
    }
    const Call &c = kCalls[op % kNbCalls];
    int32_t args[8] = {};
    for (int i = 0; i < c.arity; i++) {
      uint8_t pick = byte();
      if (pick & 0x80) {  // a raw word: small numbers, floats and forgeries
        int32_t w = (int8_t)byte();
        if (pick & 0x40) w = (int32_t)((uint32_t)w << 24 | byte() << 16 | byte() << 8 | byte());
        args[i] = w;
      } else {
        args[i] = (int32_t)pool[pick % pool.size()];
      }
    }
    int32_t result = c.f(&m->cpu, args);
    if (result && pool.size() < 512) pool.push_back((uint32_t)result);
  }
  zkScriptFreeMachine(m);
  freeScene();
  return 0;
}
