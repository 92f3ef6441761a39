// The headless installer's command line: each option read into its field,
// and anything the usage does not allow refused.
#include "CliOptions.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// argv of the program with these arguments.
std::vector<char*> Argv(const std::vector<const char*>& args) {
  // The const_cast only fits argv's type: the parser reads the literals and never writes them. No
  // null pointer ends the array, since the parser stops at argc.
  std::vector<char*> argv{const_cast<char*>("vantreel-cli")};
  for (const char* arg : args) argv.push_back(const_cast<char*>(arg));
  return argv;
}

// A row gives the expected fields first, then the arguments. Fields its options don't name expect
// their defaults (groups 1, replace 2, clock -1), so a value landing in the wrong field fails too.
TEST(CliArguments, EachOptionFillsItsField) {
  struct Case {
    bool plain, log, answerContinue;
    uint32 groups;
    const char* path;
    int32 cancelAt, holdAt, replace;
    long long clock;
    // Must end with the installer and the volume, because the checks find those two by counting
    // from the back.
    std::vector<const char*> args;
  } const cases[] = {
      {false, false, false, 1, "", 0, 0, 2, -1, {"inst", "vol"}},
      {true, true, false, 6, "", 0, 0, 2, -1, {"--plain", "--log", "--groups", "0x6", "i", "v"}},
      {false, false, false, 1, "a", 3, 0, 2, -1, {"--path", "a", "--cancel-at", "3", "i", "v"}},
      {false, false, false, 1, "", 0, 2, 2, -1, {"--hold-at", "2", "i", "v"}},
      {false, false, true, 1, "", 0, 0, 2, -1, {"--answer", "continue", "i", "v"}},
      {false, false, false, 1, "", 0, 0, 1, 100, {"--replace", "1", "--clock", "100", "i", "v"}},
      {false, false, false, 1, "", 0, 0, 2, -1, {"--answer", "cancel", "inst", "vol"}},
      // "-" alone is a file name, not an option.
      {false, false, false, 1, "", 0, 0, 2, -1, {"-", "vol"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args[0]);
    std::vector<char*> argv = Argv(c.args);
    // Fresh for each row, so nothing set by an earlier row can pass for a default.
    CliOptions options;
    // Asserted because a refused reading can leave installer or volume null and the fields half
    // set.
    ASSERT_TRUE(ParseCliArguments((int)argv.size(), argv.data(), &options));
    EXPECT_STREQ(options.installer, c.args[c.args.size() - 2]);
    EXPECT_STREQ(options.volume, c.args.back());
    EXPECT_EQ(options.plain, c.plain);
    EXPECT_EQ(options.log, c.log);
    EXPECT_EQ(options.answerContinue, c.answerContinue);
    EXPECT_EQ(options.groups, c.groups);
    EXPECT_STREQ(options.path, c.path);
    EXPECT_EQ(options.cancelAt, c.cancelAt);
    EXPECT_EQ(options.holdAt, c.holdAt);
    EXPECT_EQ(options.replace, c.replace);
    EXPECT_EQ(options.clock, c.clock);
  }
}

// The rows cover an unknown answer, an unknown option, a missing value, and one, three and no
// positional words.
TEST(CliArguments, WhatTheUsageDoesNotAllowIsRefused) {
  const std::vector<const char*> cases[] = {
      {"--answer", "maybe", "inst", "vol"},
      {"--bogus", "inst", "vol"},
      {"inst", "vol", "--groups"},
      {"inst"},
      {"inst", "vol", "more"},
      {},
  };
  for (const std::vector<const char*>& args : cases) {
    std::vector<char*> argv = Argv(args);
    CliOptions options;
    // With no arguments argc is 1, the loop never runs and position stays 0, hence false. The
    // message tests for that row before touching args[0].
    EXPECT_FALSE(ParseCliArguments((int)argv.size(), argv.data(), &options))
        << args.size() << " arguments, the first " << (args.empty() ? "none" : args[0]);
  }
}

}  // namespace
