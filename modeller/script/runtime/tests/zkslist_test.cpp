// Typed lists, dynamic arrays and iterators called as the machine calls
// them: positions and walks, removal of the current element, resizing, the
// iterator kinds over host data, owners that go away, the debugger's texts
// and release with the machine.
#include "zkslist.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "zkmem.h"

namespace {

// The fixture also checks the machine itself: whatever it reports during a test, or while it is
// freed, lands in errors and fails that test in TearDown. Tests that pass null, stale or
// out-of-range arguments therefore prove that those calls stay silent too, without an expectation
// of their own.
class ScriptContainers : public ::testing::Test {
 protected:
  scriptMachineDef *m = nullptr;
  // The machine's reports, such as a heap block written past its end.
  std::vector<std::string> errors;
  void SetUp() override {
    m = zkScriptNewMachine(0);
    // The address of errors is handed over as the callback's data, so the vector has to outlive
    // the machine. The lambda captures nothing, which lets it convert to a plain function pointer.
    zkScriptRegisterErrorFunc(
        m, [](const char *text, void *data) { ((std::vector<std::string> *)data)->push_back(text); }, &errors);
  }
  void TearDown() override {
    // The machine goes first, so that reports made during its release are in errors before the
    // check.
    zkScriptFreeMachine(m);
    EXPECT_EQ(errors, std::vector<std::string>{});
  }

  // Adding prepends, so listOf({1, 2, 3}) walks as 3 2 1 and leaves 3 as the current element.
  uint32_t listOf(std::vector<int32_t> values) {
    uint32_t l = zksNewList(m);
    for (int32_t v : values) zksListAddElem(m, l, v);
    return l;
  }
  // The elements a walk from MoveFirst visits.
  std::vector<int32_t> walk(uint32_t l) {
    std::vector<int32_t> seen;
    // zksListIsLastElem turns true once the walk has stepped past the last element, not while it
    // stands on it. That is why the loop sees the last element too, and why an empty list gives no
    // elements.
    for (zksListMoveFirst(m, l); !zksListIsLastElem(m, l); zksListMoveNext(m, l))
      seen.push_back(zksListCurrentElem(m, l));
    return seen;
  }
  // Takes ownership of a debugger text: copies it, then frees it with gFree. Callers must not keep
  // the pointer.
  std::string display(char *text) {
    std::string s = text ? text : "<null>";
    gFree(text);
    return s;
  }
};

TEST_F(ScriptContainers, ListsPrependAndWalkFromTheNewest) {
  uint32_t l = zksNewList(m);
  for (int32_t v : {1, 2, 3}) {
    zksListAddElem(m, l, v);
    EXPECT_EQ(zksListCurrentElem(m, l), v) << "the added element is current";
  }
  // After adding 1, 2, 3 the order is 3 2 1: index 0 holds 3, and the value 1 sits at position 2.
  // A value that is not in the list has position -1.
  EXPECT_EQ(zksListGetNthElem(m, l, 0), 3);
  EXPECT_EQ(zksListElemPos(m, l, 1), 2);
  EXPECT_EQ(zksListElemPos(m, l, 9), -1);
  // With three elements the valid indices are 0 to 2, so 3 and -1 both read 0.
  EXPECT_EQ(zksListGetNthElem(m, l, 3), 0);
  EXPECT_EQ(zksListGetNthElem(m, l, -1), 0);
  zksListInvertList(m, l);
  EXPECT_EQ(walk(l), (std::vector<int32_t>{1, 2, 3}));
  // The walk above left the position past the end, where the current element reads 0.
  EXPECT_TRUE(zksListIsLastElem(m, l));
  EXPECT_EQ(zksListCurrentElem(m, l), 0);
  EXPECT_TRUE(zksListIsLastElem(m, zksNewList(m)));
}

TEST_F(ScriptContainers, RemovingKeepsTheCurrentPositionOnALiveNode) {
  uint32_t one = listOf({7});
  // Removing the sole element leaves no node to be current, so the list has to be at its end.
  zksListDelElem(m, one, 7);
  EXPECT_EQ(zksListNumElems(m, one), 0);
  EXPECT_TRUE(zksListIsLastElem(m, one));

  uint32_t l = listOf({1, 2, 3});  // 3 2 1, current 3
  zksListMoveFirst(m, l);
  zksListMoveNext(m, l);
  zksListMoveNext(m, l);  // current: 1, the last
  // The current node is the one being removed and has no successor, so the position wraps to the
  // first element, 3.
  zksListDelElem(m, l, 1);
  EXPECT_EQ(zksListCurrentElem(m, l), 3) << "from the last element to the first";
  // Now the first element, also the current one, is removed from 3 2, and the position moves on to
  // 2.
  EXPECT_EQ(zksListRmNthElem(m, l, 0), 3);
  EXPECT_EQ(zksListCurrentElem(m, l), 2);

  uint32_t three = listOf({1, 2, 3});
  // Index 1 of 3 2 1 is the 2. The walk at the end confirms that 3 and 1 were joined and that the
  // refused removals changed nothing.
  EXPECT_EQ(zksListRmNthElem(m, three, 1), 2);
  EXPECT_EQ(zksListNumElems(m, three), 2);
  EXPECT_EQ(zksListRmNthElem(m, three, 2), 0) << "the count itself is past the end";
  EXPECT_EQ(zksListRmNthElem(m, three, 5), 0);
  EXPECT_EQ(zksListRmNthElem(m, three, -1), 0);
  EXPECT_EQ(walk(three), (std::vector<int32_t>{3, 1}));
}

TEST_F(ScriptContainers, NullAndStaleContainersGiveNeutralResults) {
  uint32_t l = listOf({1});
  zksFreeList(m, l);
  // Null and the handle of the freed list must behave alike. Lists and arrays report -1 elements,
  // iterators report 0, and all three count as being at their end, so a script's loop over them
  // stops at once.
  for (uint32_t h : {0u, l}) {
    EXPECT_EQ(zksListNumElems(m, h), -1);
    EXPECT_TRUE(zksListIsLastElem(m, h));
    EXPECT_EQ(zksListGetNthElem(m, h, 0), 0);
    zksListAddElem(m, h, 5);
    EXPECT_EQ(zksArrayNumElems(m, h), -1);
    EXPECT_TRUE(zksArrayIsLastElem(m, h));
    EXPECT_EQ(zksArrayIteratorNumElems(m, h), 0);
    EXPECT_TRUE(zksArrayIteratorIsLastElem(m, h));
  }
  uint32_t a = zksNewArray(m, 2);
  EXPECT_EQ(zksListNumElems(m, a), -1) << "an array is no list";
}

TEST_F(ScriptContainers, ArraysResizeKeepingTheirElements) {
  uint32_t a = zksNewArray(m, 3);
  EXPECT_EQ(zksArrayNumElems(m, a), 3);
  for (int i = 0; i < 3; i++) zksArraySetNthElem(m, a, i, 10 + i);
  // Writes at -1 and at 3, just outside the indices 0 to 2, must be dropped.
  zksArraySetNthElem(m, a, -1, 7);
  zksArraySetNthElem(m, a, 3, 7);
  EXPECT_EQ(zksArrayGetNthElem(m, a, 3), 0);
  EXPECT_EQ(zksArrayGetNthElem(m, a, 0), 10);
  // Moves the position to 1, so that its return to 0 after the resize can be seen.
  zksArrayMoveNext(m, a);
  zksArrayResize(m, a, 5);
  EXPECT_EQ(zksArrayCurrentElem(m, a), 10) << "the position is 0 after a resize";
  EXPECT_EQ(zksArrayGetNthElem(m, a, 2), 12);
  EXPECT_EQ(zksArrayGetNthElem(m, a, 4), 0);
  zksArrayResize(m, a, 2);
  // A negative size must leave the array as it is, with the two elements of the resize before.
  zksArrayResize(m, a, -4);
  EXPECT_EQ(zksArrayNumElems(m, a), 2);
  std::vector<int32_t> seen;
  for (zksArrayMoveFirst(m, a); !zksArrayIsLastElem(m, a); zksArrayMoveNext(m, a))
    seen.push_back(zksArrayCurrentElem(m, a));
  EXPECT_EQ(seen, (std::vector<int32_t>{10, 11}));
  // Moving on from the end must stay at the end.
  zksArrayMoveNext(m, a);
  EXPECT_TRUE(zksArrayIsLastElem(m, a));
  // A negative count makes no array, while 0 makes a real, empty one that can be resized later.
  EXPECT_EQ(zksNewArray(m, -1), 0u);
  EXPECT_NE(zksNewArray(m, 0), 0u);
}

// Growing an array one element at a time costs heap bytes in proportion to
// its size: at most four words made per element, at any size, where an exact
// buffer per resize makes half a word per element for every element. Elements a shrink dropped read 0
// when the array grows back over them, and a big shrink gives memory back.
TEST_F(ScriptContainers, ArraysGrownAnElementAtATimeCostInProportion) {
  // Returns the heap bytes made while an array grows from 0 to n elements one at a time. The
  // counter is compared before and after, so earlier allocations do not count.
  auto bytesMade = [this](int32_t n) {
    uint32_t a = zksNewArray(m, 0);
    int64_t before = m->cpu.heap.made;
    for (int32_t i = 0; i < n; i++) {
      zksArrayResize(m, a, i + 1);
      zksArraySetNthElem(m, a, i, i);
    }
    int64_t made = m->cpu.heap.made - before;
    // Samples eight elements for each n used here, to show that their values survived the moves.
    // The step n / 7 would be 0 for n below 7 and the loop would not end.
    for (int32_t i = 0; i < n; i += n / 7) EXPECT_EQ(zksArrayGetNthElem(m, a, i), i);
    zksFreeArray(m, a);
    return (double)made;
  };
  // Four words of 4 bytes are 16 bytes per element: at most 480000 bytes for 30000 elements, where
  // an exact buffer per resize would make about 1.8 billion.
  for (int32_t n : {1000, 10000, 30000}) EXPECT_LE(bytesMade(n), 16.0 * n) << n << " elements";

  uint32_t a = zksNewArray(m, 8);
  for (int32_t i = 0; i < 8; i++) zksArraySetNthElem(m, a, i, 5);
  zksArrayResize(m, a, 9);
  // Drops indices 6 and 7, which held 5, and 8. Growing to 12 must not bring the old fives back.
  zksArrayResize(m, a, 6);
  zksArrayResize(m, a, 12);
  std::vector<int32_t> seen;
  for (int32_t i = 0; i < 12; i++) seen.push_back(zksArrayGetNthElem(m, a, i));
  EXPECT_EQ(seen, (std::vector<int32_t>{5, 5, 5, 5, 5, 5, 0, 0, 0, 0, 0, 0}));
  int64_t held = m->cpu.heap.bytes;
  zksArrayResize(m, a, 1);
  // Twelve elements take at least 48 bytes and one takes 4, so giving the rest back has to free
  // more than 40.
  EXPECT_LT(m->cpu.heap.bytes, held - 40) << "a shrink below a quarter frees the rest";
  EXPECT_EQ(zksArrayGetNthElem(m, a, 0), 5);
}

TEST_F(ScriptContainers, IteratorKindsReadTheirElements) {
  unsigned char bytes[] = {0xff, 1};
  uint16_t words[] = {0xffff, 2};
  int32_t dwords[] = {-5, 6};
  // Its 40 bytes are the element size passed to zksArrayIteratorNew below. The two must agree for
  // element i to be recs[i].
  struct Rec {
    char pad[40];
  } recs[3];
  // Out of order and with recs[1] left out, so that following the pointers gives other results
  // than stepping through recs.
  void *ptrs[] = {&recs[2], &recs[0]};

  uint32_t b = zksByteIteratorNew(m, nullptr, 2, bytes);
  // Bytes are read unsigned, so 0xff gives 255, whereas the words below are signed and 0xffff
  // gives -1.
  EXPECT_EQ(zksArrayIteratorGetNthElem(m, b, 0), 255);
  uint32_t w = zksWordIteratorNew(m, nullptr, 2, words);
  EXPECT_EQ(zksArrayIteratorGetNthElem(m, w, 0), -1);
  uint32_t d = zksDWordIteratorNew(m, nullptr, 2, dwords);
  EXPECT_EQ(zksArrayIteratorGetNthElem(m, d, 1), 6);
  EXPECT_EQ(zksArrayIteratorGetNthElem(m, d, 2), 0);
  EXPECT_EQ(zksArrayIteratorGetNthElem(m, d, -1), 0);
  // A walk ends on the count: no element is read past it.
  zksArrayIteratorMoveFirst(m, d);
  zksArrayIteratorMoveNext(m, d);
  EXPECT_FALSE(zksArrayIteratorIsLastElem(m, d));
  zksArrayIteratorMoveNext(m, d);
  EXPECT_TRUE(zksArrayIteratorIsLastElem(m, d));
  EXPECT_EQ(zksArrayIteratorCurrentElem(m, d), 0);
  // Without data every element of the count reads 0.
  const uint32_t empty[] = {zksByteIteratorNew(m, nullptr, 2, nullptr), zksWordIteratorNew(m, nullptr, 2, nullptr),
                            zksDWordIteratorNew(m, nullptr, 2, nullptr),
                            zksArrayIteratorNew(m, nullptr, 2, 40, nullptr, RM_KIND_HOST),
                            zksArrayPtrIteratorNew(m, nullptr, 2, nullptr, RM_KIND_HOST)};
  // Index 1 lies inside the count of 2, so the 0 comes from the null data and not from the range
  // check.
  for (uint32_t e : empty) EXPECT_EQ(zksArrayIteratorGetNthElem(m, e, 1), 0) << "kind " << zksIterator(m, e)->kind;

  // The elements are host records, so the int32_t result is a handle, which zksObject turns back
  // into the record's address.
  uint32_t r = zksArrayIteratorNew(m, nullptr, 3, 40, recs, RM_KIND_HOST);
  for (int i = 0; i < 3; i++)
    EXPECT_EQ(zksObject(m, (uint32_t)zksArrayIteratorGetNthElem(m, r, i), RM_KIND_HOST), &recs[i]);
  uint32_t p = zksArrayPtrIteratorNew(m, nullptr, 2, ptrs, RM_KIND_HOST);
  zksArrayIteratorMoveFirst(m, p);
  EXPECT_EQ(zksObject(m, (uint32_t)zksArrayIteratorCurrentElem(m, p), RM_KIND_HOST), &recs[2]);

  listDef *nodes = nullptr;
  // The nodes carry small integers cast to pointers. addElem prepends as well, so the walk gives 9
  // and then 8.
  addElem(&nodes, (void *)(uintptr_t)8);
  addElem(&nodes, (void *)(uintptr_t)9);
  uint32_t li = zksListIteratorNew(m, nodes, 0);
  std::vector<int32_t> seen;
  for (zksArrayIteratorMoveFirst(m, li); !zksArrayIteratorIsLastElem(m, li); zksArrayIteratorMoveNext(m, li))
    seen.push_back(zksArrayIteratorCurrentElem(m, li));
  EXPECT_EQ(seen, (std::vector<int32_t>{9, 8}));
  EXPECT_EQ(zksArrayIteratorNumElems(m, li), 2);
  EXPECT_EQ(zksArrayIteratorGetNthElem(m, li, 1), 8);
  // The nodes stay the test's own: freeing the iterator must leave them alone, since freeList
  // releases them next.
  zksArrayIteratorFree(m, li);
  freeList(&nodes);
}

TEST_F(ScriptContainers, AnIteratorFollowsTheCountItWasGiven) {
  int32_t values[4] = {1, 2, 3, 4};
  int32_t count = 2;
  // The count reference wins over the fixed count of 99. It is read again at later calls, so
  // raising count to 4 makes index 3 readable without touching the iterator.
  uint32_t it = zksDWordIteratorNew(m, &count, 99, values);
  EXPECT_EQ(zksArrayIteratorNumElems(m, it), 2);
  count = 4;
  EXPECT_EQ(zksArrayIteratorGetNthElem(m, it, 3), 4);
}

// An iterator over a script array, located anew in the array at every call.
void locateArray(scriptMachineDef *, void *owner, scriptIteratorDef *it) {
  // The cast relies on zksIteratorSetOwner being given RM_KIND_ARRAY. Both fields are set, because
  // a resize can move the elements, and countRef points at the array's own count so that the new
  // size is seen.
  scriptArrayDef *a = (scriptArrayDef *)owner;
  it->data = a->elements;
  it->countRef = &a->count;
}

TEST_F(ScriptContainers, AnIteratorReResolvesItsOwner) {
  uint32_t a = zksNewArray(m, 2);
  zksArraySetNthElem(m, a, 1, 42);
  // Made with no data and a count of 0, so whatever it reads below must come through locateArray.
  uint32_t it = zksDWordIteratorNew(m, nullptr, 0, nullptr);
  zksIteratorSetOwner(m, it, a, RM_KIND_ARRAY, locateArray);
  EXPECT_EQ(zksArrayIteratorGetNthElem(m, it, 1), 42);
  zksArrayResize(m, a, 1000);  // the elements move
  zksArraySetNthElem(m, a, 999, 7);
  EXPECT_EQ(zksArrayIteratorGetNthElem(m, it, 999), 7);
  // With the owner freed there is nothing to locate, and the iterator must drop the old elements
  // pointer: it counts 0 and the debugger shows it as NULL.
  zksFreeArray(m, a);
  EXPECT_EQ(zksArrayIteratorNumElems(m, it), 0);
  EXPECT_TRUE(zksArrayIteratorIsLastElem(m, it));
  EXPECT_EQ(zksArrayIteratorGetNthElem(m, it, 1), 0);
  EXPECT_EQ(display(zksIteratorDisplay(m, "it", (int)it)), "it = NULL");
}

TEST_F(ScriptContainers, TheDebuggerShowsCountsOrNull) {
  uint32_t l = listOf({1, 2});
  EXPECT_EQ(display(zksListDisplay(m, "l", (int)l)), "l\n  #elems = 2");
  EXPECT_EQ(display(zksListDisplay(m, "l", 0)), "l = NULL");
  // A number that is no live handle is shown like null.
  EXPECT_EQ(display(zksListDisplay(m, "l", 0x7777)), "l = NULL");
  EXPECT_EQ(display(zksArrayDisplay(m, "a", (int)zksNewArray(m, 3))), "a\n  #elems = 3");
}

TEST_F(ScriptContainers, TheMachineReleasesWhatTheScriptLeft) {
  // Run under the leak checker: lists keep their nodes outside the heap.
  for (int i = 0; i < 100; i++) listOf({1, 2, 3});
  // Nothing is freed or expected in this test. It passes if TearDown's release makes no report.
  zksNewArray(m, 1000);
  zksDWordIteratorNew(m, nullptr, 0, nullptr);
}

}  // namespace
