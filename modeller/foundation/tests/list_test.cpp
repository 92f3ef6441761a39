// Lists with process-wide ids, and hash tables built on them.
#include <gtest/gtest.h>
#include <stdint.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "child_process.h"
#include "list.h"
#include "memreport.h"
#include "zkhash.h"
#include "zkmem.h"

namespace {

// Small integers stored as element pointers.
void *V(intptr_t v) { return (void *)v; }
intptr_t I(const void *p) { return (intptr_t)p; }
// The larger value compares greater, and the list code puts greater elements first, so lists
// sorted with this come out descending. The difference is narrowed to int, which suits the small
// values used here.
int byValue(const void *a, const void *b) { return (int)(I(a) - I(b)); }

// Appending in order gives the nodes ascending ids from head to tail. The caller frees the nodes;
// the elements are plain integers and must not be passed to a real free function.
listDef *build(std::vector<intptr_t> values) {
  listDef *list = nullptr;
  for (intptr_t v : values) addElemAtEnd(&list, V(v));
  return list;
}

std::vector<intptr_t> values(listDef *list) {
  std::vector<intptr_t> out;
  for (; list; list = list->next) out.push_back(I(list->element));
  return out;
}

std::vector<int> ids(listDef *list) {
  std::vector<int> out;
  for (; list; list = list->next) out.push_back(list->id);
  return out;
}

// A global, because the callback is given nothing but the element. Reset it before each use.
int freed;
void countFree(void *) { freed++; }

}  // namespace

TEST(List, TheFirstIdOfAProcessIsOne) {
  // A fresh process: this program run again for one node, its id as the
  // exit status.
  int status = runInChild([] {
    // The exit below is reached only if execThisTest returns, and 91 keeps that case distinct from
    // the expected id 1.
    execThisTest("ListChild.DISABLED_FirstNode");
    _exit(91);
  });
  EXPECT_EQ(status, 1);
}

// The DISABLED_ prefix keeps this out of ordinary runs, where its _exit would end the whole test
// process.
TEST(ListChild, DISABLED_FirstNode) {
  listDef *list = nullptr;
  _exit(addElem(&list, V(1)));
}

TEST(List, IdsComeFromOneCounterWithoutGaps) {
  // Read rather than assumed to be 1, since earlier tests in the same process may have used up
  // ids.
  int first = listNextId;
  listDef *a = nullptr;
  listDef *b = nullptr;
  EXPECT_EQ(addElem(&a, V(1)), first);
  EXPECT_EQ(addElemAtEnd(&a, V(2)), first + 1);
  EXPECT_EQ(addElem(&b, V(3)), first + 2);
  EXPECT_EQ(values(a), (std::vector<intptr_t>{1, 2}));
  EXPECT_EQ(idElemPos(a, first + 1), 1);
  // That id exists, but its node is in b: the counter is shared while a lookup covers one list.
  EXPECT_EQ(idElemPos(a, first + 2), -1);
  freeList(&a);
  freeList(&b);
  EXPECT_EQ(a, nullptr);
  // Freeing nodes does not hand their ids back.
  EXPECT_EQ(listNextId, first + 3);
}

TEST(List, RemovalAndLookup) {
  listDef *list = build({10, 20, 30, 20});
  int len = nbElem(list);
  EXPECT_EQ(len, 4);
  // Positions count from 0; before the first or past the last there is
  // nothing, and nothing changes.
  const struct {
    int n;
    intptr_t element;  // 0: none
  } positions[] = {{-1, 0}, {0, 10}, {1, 20}, {3, 20}, {4, 0}, {5, 0}};
  for (const auto &c : positions) EXPECT_EQ(I(getNthElem(&list, c.n)), c.element) << c.n;
  for (int n : {-1, 4, 5}) EXPECT_EQ(rmNthElem(&list, n), nullptr) << n;
  EXPECT_EQ(values(list), (std::vector<intptr_t>{10, 20, 30, 20}));
  listDef *three = build({1, 2, 3});
  EXPECT_EQ(I(rmNthElem(&three, 1)), 2);
  EXPECT_EQ(values(three), (std::vector<intptr_t>{1, 3}));
  freeList(&three);
  EXPECT_EQ(elemPos(list, V(20)), 1);
  EXPECT_EQ(elemPos(list, V(99)), -1);
  EXPECT_TRUE(elemInList(&list, V(30)));
  EXPECT_FALSE(elemInList(&list, V(31)));

  EXPECT_EQ(delElem(&list, V(20)), 1);  // only the first of the two
  EXPECT_EQ(values(list), (std::vector<intptr_t>{10, 30, 20}));
  EXPECT_EQ(delElem(&list, V(99)), 0);

  // The list is 10, 30, 20 here, so this is the id of 30's node. It is saved first because the
  // node is gone after the removal, and the second rmElem must find nothing.
  int id = list->next->id;
  EXPECT_EQ(I(rmElem(&list, id)), 30);
  EXPECT_EQ(rmElem(&list, id), nullptr);
  EXPECT_EQ(I(rmNthElem(&list, 0)), 10);
  EXPECT_EQ(values(list), (std::vector<intptr_t>{20}));

  freed = 0;
  freeListAndElems(&list, countFree);
  EXPECT_EQ(freed, 1);
  EXPECT_EQ(list, nullptr);
}

TEST(List, SortedInsertion) {
  // Already descending under byValue, so 5 has a definite place between 9 and 4.
  listDef *list = build({9, 4});
  insertSortedElem(&list, V(5), byValue);
  EXPECT_EQ(values(list), (std::vector<intptr_t>{9, 5, 4}));
  int id = insertSortedElem(&list, V(4), byValue);
  EXPECT_EQ(values(list), (std::vector<intptr_t>{9, 5, 4, 4}));
  EXPECT_EQ(idElemPos(list, id), 3);  // the new node goes after its equal
  insertSortedElem(&list, V(10), byValue);
  EXPECT_EQ(values(list), (std::vector<intptr_t>{10, 9, 5, 4, 4}));
  freeList(&list);
  insertSortedElem(&list, V(1), byValue);
  EXPECT_EQ(values(list), (std::vector<intptr_t>{1}));
  freeList(&list);
}

TEST(List, InvertKeepsIdsAndAddListShares) {
  listDef *list = build({1, 2, 3});
  std::vector<int> before = ids(list);
  invertList(&list);
  EXPECT_EQ(values(list), (std::vector<intptr_t>{3, 2, 1}));
  EXPECT_EQ(ids(list), (std::vector<int>{before[2], before[1], before[0]}));
  listDef *second = build({7, 8});
  addList(&list, second);
  EXPECT_EQ(values(list), (std::vector<intptr_t>{3, 2, 1, 7, 8}));
  // The same node, not a copy: addList links the second list in. Freeing list therefore releases
  // both, and second must not be freed separately.
  EXPECT_EQ(list->next->next->next, second);
  freeList(&list);
  listDef *empty = nullptr;
  invertList(&empty);
  EXPECT_EQ(empty, nullptr);
}

TEST(List, QuickSort) {
  listDef *list = nullptr;
  qsortList(&list, byValue);
  EXPECT_EQ(list, nullptr);
  qsortList(nullptr, byValue);

  list = build({5});
  int id = list->id;
  qsortList(&list, byValue);
  // A single element keeps its node, unlike the longer sort below.
  EXPECT_EQ(list->id, id);

  freeList(&list);
  list = build({3, 1, 2});
  std::vector<int> before = ids(list);
  qsortList(&list, byValue);
  EXPECT_EQ(values(list), (std::vector<intptr_t>{3, 2, 1}));
  // An id saved before such a sort no longer finds its element.
  for (int old : before) EXPECT_EQ(idElemPos(list, old), -1);  // every node is new
  freeList(&list);

  list = build({4, 4, 4});
  before = ids(list);
  qsortList(&list, byValue);  // all equal: untouched
  EXPECT_EQ(ids(list), before);
  freeList(&list);

  // A long, already ordered list (the worst case of a naive pivot).
  std::vector<intptr_t> big;
  // The values 0 to 976 repeat, so each occurs 102 or 103 times and the sort has to cope with many
  // equal elements.
  for (intptr_t i = 0; i < 100000; i++) big.push_back(i % 977);
  list = nullptr;
  for (intptr_t v : big) addElem(&list, V(v));
  qsortList(&list, byValue);
  std::vector<intptr_t> got = values(list);
  // The order check alone would not notice lost elements.
  ASSERT_EQ(got.size(), big.size());
  for (size_t i = 1; i < got.size(); i++) ASSERT_GE(got[i - 1], got[i]);
  freeList(&list);
}

TEST(Hash, StringHashAndDefaults) {
  // The results fit the sum of the bytes plus the length: 97 + 98 + 2 is 197, and 255 + 1 is 256
  // below. Read as signed, that last byte would count as -1.
  EXPECT_EQ(hashStringFunc("ab"), 197);
  EXPECT_EQ(hashStringFunc(""), 0);
  EXPECT_EQ(hashStringFunc("\xff"), 256);  // bytes count as unsigned
  // Zero buckets becomes one, and a null hash function selects hashStringFunc, which the string
  // tables below rely on.
  hashTableDef *table = newHashTable(0, nullptr);
  EXPECT_EQ(table->nbBuckets, 1);
  EXPECT_EQ(table->hash, hashStringFunc);
  EXPECT_EQ(hashTableNbElem(table), 0);
  freeHashTable(table);
  freeHashTable(nullptr);
  freeHashTableAndElems(nullptr, simpleFree);
}

namespace {
// Makes each element's bucket predictable from its value.
int identity(const void *e) { return (int)I(e); }
}  // namespace

TEST(Hash, AddRemoveAndWalk) {
  hashTableDef *table = newHashTable(4, identity);
  // In C++ -3 % 4 is -3, so a plain remainder would index before the first bucket. The 0 is stored
  // as a null pointer and still counts as an element.
  for (intptr_t v : {0, 2, 4, 6, -3}) hashTableAddElem(table, V(v));  // -3: a negative hash
  EXPECT_EQ(hashTableNbElem(table), 5);
  EXPECT_TRUE(hashTableElemInList(table, V(-3)));
  EXPECT_FALSE(hashTableElemInList(table, V(1)));
  EXPECT_EQ(hashTableDelElem(table, V(1)), 0);
  EXPECT_EQ(hashTableDelElem(table, V(-3)), 1);
  EXPECT_EQ(hashTableNbElem(table), 4);

  // Buckets 0 {4, 0} and 2 {6, 2}; the list pushes each element at the front.
  listDef *copy = hashTableToList(table);
  // The walk visits 4, 0, 6, 2, and pushing each at the front reverses that.
  EXPECT_EQ(values(copy), (std::vector<intptr_t>{2, 6, 0, 4}));
  freeList(&copy);
  EXPECT_EQ(hashTableNbElem(table), 4);

  // Unlike the copy above, this empties the table, and the result keeps the walk's order. The
  // table itself still has to be freed.
  listDef *all = hashTableConcatenate(table);
  EXPECT_EQ(values(all), (std::vector<intptr_t>{4, 0, 6, 2}));
  EXPECT_EQ(hashTableNbElem(table), 0);
  for (int i = 0; i < table->nbBuckets; i++) EXPECT_EQ(table->buckets[i], nullptr);
  freeList(&all);
  freeHashTable(table);

  table = newHashTable(3, nullptr);
  hashTableAddElem(table, gStrdup("x"));
  hashTableAddElem(table, gStrdup("yz"));
  freeHashTableAndElems(table, simpleFree);  // no leak under the sanitizer
}

TEST(List, EveryNodeMadeIsReleased) {
  // Whatever takes a node out of a list or a table gives it back to the
  // allocator: nothing is left live, and no release is refused.
  std::string report = trackedReportDuring([] {
    listDef *list = build({5, 1, 4});
    insertSortedElem(&list, V(3), byValue);
    // Leaves 5, 4, 3, 1. The removals below take 5, 3, 1 and 4 in turn, each by a different route.
    qsortList(&list, byValue);
    rmElem(&list, list->id);
    delElem(&list, V(3));
    rmNthElem(&list, 1);
    // The list must be empty by now: simpleFree below may be given the duplicated string, but not
    // an integer posing as a pointer.
    rmNthElem(&list, 0);
    addElem(&list, gStrdup("owned"));
    freeListAndElems(&list, simpleFree);
    hashTableDef *table = newHashTable(2, identity);
    for (intptr_t v : {1, 2, 3}) hashTableAddElem(table, V(v));
    hashTableDelElem(table, V(2));
    listDef *copy = hashTableToList(table);
    freeList(&copy);
    listDef *all = hashTableConcatenate(table);
    freeList(&all);
    // A table emptied by concatenation can be filled again. Its elements are integers, so only the
    // nodes and the table are freed.
    hashTableAddElem(table, V(4));
    freeHashTable(table);
    table = newHashTable(3, nullptr);
    for (const char *text : {"x", "yz", "w"}) hashTableAddElem(table, gStrdup(text));
    freeHashTableAndElems(table, simpleFree);
  });
  EXPECT_NE(report.find("=> 0 blocks"), std::string::npos) << report;
  // The first # in the report has to be the one that opens the closing banner, so a # on an
  // earlier line fails the test.
  EXPECT_EQ(report.find("#"), report.find("###### End")) << report;
}
