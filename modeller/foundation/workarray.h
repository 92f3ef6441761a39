/* An array of a function's work on the tracked allocator that frees itself.
   Ownership: the variable owns its block from its making until it goes out
   of scope, on whatever exit, unless release() hands the block to a record
   that keeps it (a mesh's vertex array); a step may return one (it moves).
   The block is recorded as made at the maker's own file and line, so that
   the developer report names the function that made it, not this header.
   Threading: as the tracked allocator, one thread at a time.
   Failure: as every block of the allocator; one that cannot be had (or
   whose bytes pass what one block may take) is reported and ends the process,
   since no caller tests for it. A count of 0 or less makes an empty array
   (no block), as the hand-made arrays it replaces did. */
#ifndef WORKARRAY_H
#define WORKARRAY_H

#include <limits.h>

#include <type_traits>

#include "zkmem.h"

template <typename T>
class workArray {
  static_assert(std::is_trivially_copyable<T>::value, "a work array holds plain records");

 public:
  /* count records, not set. */
  explicit workArray(int count, const char *file = __builtin_FILE(), int line = __builtin_LINE())
      : data_(count > 0 ? (T *)gDebugArrayMalloc(count, sizeof(T), 0, file, line) : nullptr),
        count_(count > 0 ? count : 0) {}
  workArray(workArray &&other) noexcept : data_(other.data_), count_(other.count_) {
    other.data_ = nullptr;
    other.count_ = 0;
  }
  workArray(const workArray &) = delete;
  workArray &operator=(const workArray &) = delete;
  workArray &operator=(workArray &&) = delete;
  ~workArray() {
    if (data_) gFree(data_);
  }

  T &operator[](int i) const { return data_[i]; }
  T *get() const { return data_; }

  /* Sets every record to value. */
  void fill(const T &value) const {
    for (int i = 0; i < count_; i++) data_[i] = value;
  }

  /* Hands the block over: the caller now frees it; the array is empty. */
  T *release() {
    T *block = data_;
    data_ = nullptr;
    count_ = 0;
    return block;
  }

 private:
  T *data_;
  int count_;
};

#endif
