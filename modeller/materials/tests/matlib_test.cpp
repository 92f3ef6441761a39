// Material library files: read in file order, and refused whole when they
// hold more materials than one block of their records (the block limit
// lowered so that the boundary sits on a small file).
#include <gtest/gtest.h>

#include <cstdio>

#include "3dmat.h"
#include "3dmatraw.h"
#include "list.h"
#include "sparsefile_fixture.h"

// The modeller's entry point, which the library's program layer names.
int mainApp(int, char **) { return 0; }

TEST(MaterialLibrary, MaterialsPastOneBlockOfRecordsAreRefusedWhole) {
  FILE *file = tmpfile();
  ASSERT_NE(file, nullptr);
  rawMaterialDef material = {};
  for (int id = 1; id <= 3; id++) {
    material.id = id;
    ASSERT_EQ(write3dMaterialChunk(file, &material), 1);
  }
  for (long long fit : {2LL, 3LL}) {
    SCOPED_TRACE(fit);
    rewind(file);
    listDef *read = nullptr;
    BlockLimit limit(fit * (long long)sizeof(rawMaterialDef));
    EXPECT_EQ(readMaterialLibrary(file, &read), fit == 3);
    EXPECT_EQ(nbElem(read), fit == 3 ? 3 : 0);
    if (read) {
      EXPECT_EQ(((rawMaterialDef *)read->element)->id, 1);
    }
    freeRawMaterialList(&read);
  }
  fclose(file);
}
