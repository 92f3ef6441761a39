// The foundation's other readers under a lowered block limit: a settings
// file rewritten, an HTML document given its table of contents and a
// polygon chunk each refuse what passes one block, their data as it was.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "html.h"
#include "intpoly.h"
#include "rc.h"
#include "sparsefile_fixture.h"
#include "tempdir.h"

using testsupport::readFile;
using testsupport::TempDir;
using testsupport::writeFile;

TEST(ReaderLimits, ASettingsLinePastOneBlockRefusesTheRewriteAndKeepsTheFile) {
  TempDir dir;
  const std::string path = dir.file("settings"), old = "name s= " + std::string(5000, 'x') + "\nother s= 1\n";
  ASSERT_TRUE(writeFile(path, old));
  resourceTableDef *table = newResourceTable(8);
  resourceTableAddElem(table, newStringResource("other", "2"));
  {
    BlockLimit limit(4096);
    EXPECT_EQ(updateResourceTable(path.c_str(), table), 0);
  }
  EXPECT_EQ(readFile(path), old);
  EXPECT_EQ(updateResourceTable(path.c_str(), table), 1);
  EXPECT_EQ(readFile(path), "name s= " + std::string(5000, 'x') + "\nother s= 2\n");
  freeResourceTable(table);
}

TEST(ReaderLimits, AnHtmlDocumentOrItsEntriesPastOneBlockAreRefusedAndTheDocumentKept) {
  TempDir dir;
  const std::string doc = dir.file("doc.html");
  std::string text = "<TABLE_OF_CONTENT>\n</TABLE_OF_CONTENT>\n";
  for (int i = 0; i < 40; i++) text += "<H1>x</H1>\n";
  ASSERT_TRUE(writeFile(doc, text));
  // the document's own block; then its entries, 64 of them past 1000 bytes
  for (long long limit : {(long long)text.size(), 1000LL}) {
    SCOPED_TRACE(limit);
    BlockLimit lowered(limit);
    EXPECT_EQ(zkHtmlTableOfContent(doc.c_str()), 0);
    EXPECT_EQ(readFile(doc), text);
  }
  EXPECT_EQ(zkHtmlTableOfContent(doc.c_str()), 1);
}

TEST(ReaderLimits, APolygonChunkPastOneBlockIsRefused) {
  const int count = 3000;
  std::string bytes = "intpoly ";
  auto be32 = [](uint32_t v) { return std::string{char(v >> 24), char(v >> 16), char(v >> 8), char(v)}; };
  bytes += be32(4 + 8 * count) + be32(count) + std::string(size_t(count) * 8, '\0');
  for (long long extra : {-1LL, 0LL}) {
    SCOPED_TRACE(extra);
    FILE *in = fmemopen((void *)bytes.data(), bytes.size(), "rb");
    chunkDef header;
    ASSERT_EQ(readChunkHeader(in, &header), 1);
    polygonDef polygon;
    BlockLimit limit((long long)count * (long long)sizeof(intPointDef) + extra);
    polygonDef *got = readPolygonChunk(in, &header, &polygon);
    fclose(in);
    EXPECT_EQ(got != nullptr, extra == 0);
    if (got) {
      EXPECT_EQ(polygon.count, count);
      gFree(polygon.points);
    }
  }
}
