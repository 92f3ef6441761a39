// The one cut of UTF-8 text between characters that every kit, program and
// the modeller use for fixed-size names, buffers and shortened texts.
// Plain functions over caller-owned bytes: no state, safe from any thread,
// never failing.
#pragma once

#include <stddef.h>

// The bytes of the UTF-8 sequence that a byte starts, as its first byte
// announces them; 1 for a byte that starts none (a continuation byte, or
// one that is not UTF-8 at all).
inline size_t utf8_sequence_length(unsigned char first) {
  return first >= 0xF8 ? 1 : first >= 0xF0 ? 4 : first >= 0xE0 ? 3 : first >= 0xC0 ? 2 : 1;
}

// The length of the longest start of the `length` bytes at `text` of at most
// `maxBytes` bytes that ends no character part-way: `length` when it fits,
// else `maxBytes` less the character those bytes end inside, judged from
// the first `maxBytes` bytes alone (a first byte announcing more bytes than
// are left is dropped with them), so that a buffer vsnprintf already cut is
// enough. Other bytes that are not UTF-8 are cut where they fall.
size_t utf8_prefix_length(const char* text, size_t length, size_t maxBytes);
