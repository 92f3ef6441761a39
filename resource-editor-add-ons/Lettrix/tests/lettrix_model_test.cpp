// The escape conversions judged by an independent model (escape_model.py)
// on random bytes, and the edge cases that pin the rules, including
// round trips of data ending in a NUL and hostile sizes.
#include <RawText.h>

#include <peer.h>
#include <tempdir.h>

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace {

std::string expand(const std::string& bytes, bool escapeLineBreaks) {
  const int32 count = ExpandRawText(nullptr, bytes.data(), (uint32)bytes.size(), escapeLineBreaks);
  std::string text((size_t)count, '?');
  EXPECT_EQ(count, ExpandRawText(&text[0], bytes.data(), (uint32)bytes.size(), escapeLineBreaks));
  return text;
}

// With the terminating NUL.
std::string contract(const std::string& text) {
  const int32 count = ContractRawText(nullptr, text.c_str());
  std::string bytes((size_t)count, '?');
  EXPECT_EQ(count, ContractRawText(&bytes[0], text.c_str()));
  return bytes;
}

std::string random_bytes(std::mt19937* random, size_t length) {
  // Biased toward the interesting bytes: escapes, UTF-8 leads and tails.
  static const uint8 kPicks[] = {0x00, 0x08, 0x09, 0x0A, 0x0D, 0x5C, 0x41, 0x20,
                                 0x7E, 0x7F, 0x80, 0xA9, 0xBF, 0xC0, 0xC3, 0xDF,
                                 0xE0, 0xE2, 0xEF, 0xF0, 0xFF, 'x',  '@'};
  std::string bytes(length, '\0');
  for (char& c : bytes)
    c = (char)((*random)() % 2 ? kPicks[(*random)() % sizeof(kPicks)] : (*random)() % 256);
  return bytes;
}

TEST(RawText, AgreesWithTheModelOnRandomBytes) {
  REQUIRE_TOOL("python3", "python3");
  testsupport::TempDir dir;
  std::mt19937 random(20261213);
  // The model converts every sample in one run, each into files beside it.
  std::vector<std::string> samples;
  std::string inputs;
  for (int round = 0; round < 6; round++) {
    samples.push_back(random_bytes(&random, 1 + random() % 4000));
    const std::string input = dir.file("bytes" + std::to_string(round));
    ASSERT_TRUE(testsupport::writeFile(input, samples.back()));
    inputs += " " + testsupport::shellQuote(input);
  }
  ASSERT_EQ(0, testsupport::run(testsupport::python3() + " " +
                                testsupport::shellQuote(ESCAPE_MODEL) + inputs));
  for (int round = 0; round < 6; round++) {
    const std::string& bytes = samples[(size_t)round];
    const std::string input = dir.file("bytes" + std::to_string(round));
    for (bool breaks : {false, true}) {
      EXPECT_EQ(testsupport::readFile(input + (breaks ? ".expand1" : ".expand0")),
                expand(bytes, breaks))
          << "round " << round << " breaks " << breaks;
    }
    // Contraction of random text (cut at its first NUL by both).
    EXPECT_EQ(testsupport::readFile(input + ".contract"),
              contract(bytes.substr(0, bytes.find('\0'))))
        << "round " << round;
  }
}

TEST(RawText, EdgeCasesOfBothDirections) {
  struct Case {
    std::string bytes;
    bool breaks;
    std::string text;
  };
  const Case expansions[] = {
      {std::string("abc\0", 4), false, std::string("abc\0", 4)},
      {std::string("\0A", 2), false, "\\@A"},
      {std::string("A\0", 2), false, std::string("A\0", 2)},
      {"a\nb\tc", false, "a\nb\tc"},
      {"a\nb\tc", true, "a\\nb\\tc"},
      {"\r\b\\", false, "\\r\\b\\\\"},
      {"\xC3\xA9", false, "\xC3\xA9"},
      {"\xC3", false, "\\xC3"},
      {"\xC3"
       "A",
       false, "\\xC3A"},
      {"\xE2\x82"
       "A",
       false, "\\xE2\\x82A"},
      {"\xE2\x82\xAC!", false, "\xE2\x82\xAC!"},
      {"\xE2\x82", false, "\\xE2\\x82"},
      {"\xE2\x82\xAC", false, "\xE2\x82\xAC"},
      {"\xF0\x9F\x98\x80", false, "\\xF0\\x9F\\x98\\x80"},
      {"\xFF\x7F", false, "\\xFF\\x7F"},
      {"", false, ""},
  };
  for (const Case& c : expansions) EXPECT_EQ(c.text, expand(c.bytes, c.breaks)) << c.text;
  // A sequence counts only within the data, whatever follows it in memory.
  char two[2] = {'\xC3', '\xA9'};
  char text[16] = {};
  ASSERT_EQ(4, ExpandRawText(text, two, 1, false));
  EXPECT_STREQ("\\xC3", text);
  char three[3] = {'\xE2', '\x82', '\xAC'};
  ASSERT_EQ(8, ExpandRawText(text, three, 2, false));
  EXPECT_EQ("\\xE2\\x82", std::string(text, 8));
  char afterA[4] = {'A', '\xC3', '\xA9', '\xAC'};
  ASSERT_EQ(5, ExpandRawText(text, afterA, 2, false));
  EXPECT_EQ("A\\xC3", std::string(text, 5));
  char afterB[4] = {'B', '\xE2', '\x82', '\xAC'};
  ASSERT_EQ(9, ExpandRawText(text, afterB, 3, false));
  EXPECT_EQ("B\\xE2\\x82", std::string(text, 9));
  struct Back {
    std::string text;
    std::string bytes;  // without the terminating NUL
  };
  const Back contractions[] = {
      {"abc", "abc"},
      {"\\\\x41", "\\x41"},
      {"\\x4g", "\x40"},
      {"\\x41\\X", "AX"},
      {"\\xff\\xFF", "\xFF\xFF"},
      {"\\xa0", "\xA0"},
      {"\\x1 ", "\x10"},
      {"\\x1:", "\x10"},
      {"\\@\\b\\t\\n\\r", std::string("\0\b\t\n\r", 5)},
      {"\\q", "q"},
      {"ab\\", std::string("ab\0", 3)},
      {"ab\\x", std::string("ab\0", 3)},
      {"ab\\x7", "ab\x07"},
      {"", ""},
  };
  for (const Back& c : contractions) EXPECT_EQ(c.bytes + '\0', contract(c.text)) << c.text;
  EXPECT_EQ(1, ContractRawText(nullptr, nullptr));
  // Nothing past the text's NUL is read.
  const char endsAfterX[] = {'\\', 'x', '\0', '4', '1', '\0'};
  EXPECT_EQ(2, ContractRawText(nullptr, endsAfterX));
  const char endsAfterDigit[] = {'\\', 'x', '4', '\0', '1', '\0'};
  uint8 byte[4] = {};
  EXPECT_EQ(2, ContractRawText(byte, endsAfterDigit));
  EXPECT_EQ(4, byte[0]);
}

TEST(RawText, DataEndingInANulRoundTripsExactly) {
  std::mt19937 random(7);
  for (int round = 0; round < 200; round++) {
    std::string bytes = random_bytes(&random, random() % 200);
    bytes += '\0';
    for (bool breaks : {false, true}) {
      const std::string text = expand(bytes, breaks);
      // The expansion ends in the raw NUL; as a C string it is the text.
      ASSERT_EQ('\0', text.back());
      EXPECT_EQ(bytes, contract(text.substr(0, text.size() - 1))) << round;
    }
  }
}

TEST(RawText, HostileSizesConvertWithinTheirData) {
  // Every size class up to 4 MiB (16 MiB of text), the largest all bytes
  // that escape to four characters; sanitizers watch the reads and writes.
  for (size_t length : {size_t(0), size_t(1), size_t(4095), size_t(1) << 20, size_t(4) << 20}) {
    std::string bytes(length, '\xFF');
    if (length > 1) bytes[length / 2] = '\xC3';  // a lone lead byte in the middle
    const int32 count = ExpandRawText(nullptr, bytes.data(), (uint32)length, true);
    ASSERT_EQ((int64)length * 4, (int64)count);
    std::vector<char> text((size_t)count + 1);
    ExpandRawText(text.data(), bytes.data(), (uint32)length, true);
    text[(size_t)count] = '\0';
    std::vector<char> back((size_t)ContractRawText(nullptr, text.data()));
    ASSERT_EQ(length + 1, back.size());
    ContractRawText(back.data(), text.data());
    EXPECT_EQ(0, memcmp(bytes.data(), back.data(), length)) << length;
  }
  // 512 MiB of bytes taking four characters each would count 2^31
  EXPECT_EQ(-1, ExpandRawText(nullptr, "", 512u << 20, false));
}

}  // namespace
