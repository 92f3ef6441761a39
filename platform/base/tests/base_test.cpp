// Status codes keep their platform values, errno maps both ways and every
// code has a text; UTF-8 text is cut between characters.
#include <Errors.h>
#include <SupportDefs.h>
#include <Utf8.h>

#include <gtest/gtest.h>

#include <errno.h>
#include <string.h>

#include <string>
#include <vector>

namespace {

TEST(StatusCodes, KeepThePlatformValues) {
  static_assert(sizeof(int32) == 4 && sizeof(uint32) == 4 && sizeof(status_t) == 4, "");
  static_assert(sizeof(bigtime_t) == 8, "");
  EXPECT_EQ((uint32)B_CANCELED, 0x8000000Cu);
  EXPECT_EQ((uint32)B_NO_MEMORY, 0x80000000u);
  EXPECT_EQ((uint32)B_TIMED_OUT, 0x80000009u);
  EXPECT_EQ((uint32)B_NOT_ALLOWED, 0x8000000Fu);
  EXPECT_EQ((uint32)B_BAD_SEM_ID, 0x80001000u);
  EXPECT_EQ((uint32)B_BAD_THREAD_ID, 0x80001100u);
  EXPECT_EQ((uint32)B_BAD_PORT_ID, 0x80001200u);
  EXPECT_EQ((uint32)B_BAD_IMAGE_ID, 0x80001300u);
  EXPECT_EQ((uint32)B_BAD_HANDLER, 0x80002003u);
  EXPECT_EQ((uint32)B_ENTRY_NOT_FOUND, 0x80006003u);
  EXPECT_EQ((uint32)B_LINK_LIMIT, 0x8000600Cu);
  EXPECT_EQ((uint32)B_UNSUPPORTED, 0x8000600Eu);
  EXPECT_EQ(B_ERROR, -1);
  EXPECT_EQ(B_OK, 0);
}

TEST(StatusCodes, ErrnoMapsBothWays) {
  struct {
    int error;
    status_t status;
  } cases[] = {
      {0, B_OK},
      {EACCES, B_PERMISSION_DENIED},
      {EPERM, B_NOT_ALLOWED},
      {ENOENT, B_ENTRY_NOT_FOUND},
      {ELOOP, B_LINK_LIMIT},
      {ENOSPC, B_DEVICE_FULL},
      {EXDEV, B_CROSS_DEVICE_LINK},
      {EEXIST, B_FILE_EXISTS},
      {ENOTEMPTY, B_DIRECTORY_NOT_EMPTY},
      {ENOMEM, B_NO_MEMORY},
      {ECANCELED, B_CANCELED},
      {EINVAL, B_BAD_VALUE},
  };
  for (auto& c : cases) {
    EXPECT_EQ(errno_to_status(c.error), c.status) << c.error;
    EXPECT_EQ(status_to_errno(c.status), c.error) << c.error;
  }
  // A missing attribute reads as a missing entry.
  EXPECT_EQ(errno_to_status(ENODATA), B_ENTRY_NOT_FOUND);
  // Values without a name keep the errno, offset into the POSIX range.
  status_t status = errno_to_status(ECONNREFUSED);
  EXPECT_EQ(status, B_POSIX_ERROR_BASE + ECONNREFUSED);
  EXPECT_EQ(status_to_errno(status), ECONNREFUSED);
  EXPECT_STREQ(status_text(status), strerror(ECONNREFUSED));
  EXPECT_EQ(status_to_errno(B_BAD_SEM_ID), EIO);
  // Only values in the POSIX range's room keep their number.
  EXPECT_EQ(errno_to_status(0xfff), B_POSIX_ERROR_BASE + 0xfff);
  EXPECT_EQ(errno_to_status(0x1000), B_ERROR);
  EXPECT_EQ(errno_to_status(-1), B_ERROR);
}

TEST(StatusCodes, EveryCodeHasAText) {
  EXPECT_STREQ(status_text(B_CANCELED), "Operation canceled");
  EXPECT_STREQ(status_text(B_ENTRY_NOT_FOUND), "No such file or directory");
  EXPECT_STREQ(status_text(B_OK), "No error");
  EXPECT_STREQ(status_text(B_GENERAL_ERROR_BASE + 0x0fff), "Unknown error");
}

// Where each first byte's sequence ends, at every boundary between the
// classes of bytes: plain, continuation, two, three and four bytes, and
// the bytes that start no character.
TEST(Utf8, AFirstByteAnnouncesItsSequence) {
  const struct {
    unsigned char first;
    size_t length;
  } cases[] = {
      {0x00, 1}, {0x7F, 1}, {0x80, 1}, {0xBF, 1}, {0xC0, 2}, {0xDF, 2},
      {0xE0, 3}, {0xEF, 3}, {0xF0, 4}, {0xF7, 4}, {0xF8, 1}, {0xFF, 1},
  };
  for (const auto& c : cases) EXPECT_EQ(utf8_sequence_length(c.first), c.length) << (int)c.first;
}

// A cut keeps whole characters: what fits stays whole, a character that
// straddles the cut goes with every byte of it, and bytes that are not
// UTF-8 are cut where they fall.
TEST(Utf8, ACutKeepsWholeCharactersOnly) {
  const struct {
    const char* name;
    std::string text;
    size_t maxBytes, kept;
  } cases[] = {
      {"fits with room", "abc", 4, 3},
      {"fits exactly", "ab\xC3\xA9", 4, 4},
      {"nothing may be kept", "abc", 0, 0},
      {"a plain letter over the cut", "abcd", 3, 3},
      {"a two-byte letter cut after its first byte", "ab\xC3\xA9", 3, 2},
      {"a three-byte letter cut after two bytes", "a\xE2\x82\xAC", 3, 1},
      {"a three-byte letter just fits",
       "a\xE2\x82\xAC"
       "b",
       4, 4},
      {"a four-byte letter cut after three bytes", "a\xF0\x9F\x98\x80", 4, 1},
      {"a four-byte letter just fits",
       "a\xF0\x9F\x98\x80"
       "b",
       5, 5},
      {"a four-byte letter at the start, cut", "\xF0\x9F\x98\x80", 3, 0},
      {"a lone first byte last", "ab\xE9z", 3, 2},
      {"a lone first byte last that just fits", "ab\xE9", 3, 3},
      {"a byte that starts nothing last", "ab\xFFz", 3, 3},
      {"more continuation bytes than a character has", "a\x80\x80\x80\x80", 3, 3},
      {"four continuation bytes before the cut", "a\x80\x80\x80\x80z", 5, 5},
      {"continuation bytes from the start", "\x80\x80\x80", 2, 2},
  };
  for (const auto& c : cases) {
    // On the heap and no longer than the text, so that a read before or
    // after it is seen by the address sanitizer's build.
    const std::vector<char> text(c.text.begin(), c.text.end());
    EXPECT_EQ(utf8_prefix_length(text.data(), text.size(), c.maxBytes), c.kept) << c.name;
  }
}

}  // namespace
