// The command-line restart tool against a fake process table: what each
// argument stops and starts, in order, its texts and its exit status.
#include "command.h"
#include "service_logs.h"
#include "services.h"

#include <ProcessTable.h>

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

using namespace sorvix;

namespace {

// The log is compared as whole strings, so the digits must match the logged wait exactly. kWait15
// is the same text that StandardStartLog spells out.
const std::string kWait05 = "wait 500000";
const std::string kWait15 = "wait 1500000";

// One table and one output stream serve a whole test, so tests that run the tool several times
// refill the table and empty the log or the text between runs.
class CommandLine : public ::testing::Test {
 protected:
  // Every service, the registrar too, starts out running.
  void SetUp() override {
    for (const ServiceInfo& info : kServices) fTable.Start(info.signature);
    fTable.Start(kRegistrarSignature);
  }
  // Takes the list by value, so putting the program name in front leaves the caller's case
  // unchanged. An empty list thus reaches the tool as an argument count of 1.
  int Run(std::vector<const char*> args) {
    args.insert(args.begin(), "sorvixcmd");
    return RunCommandLine((int)args.size(), args.data(), fOut);
  }
  platform::FakeProcessTable fTable;
  // Declared after fTable because it holds that table's address: members are destroyed in reverse
  // order, so the table outlives it.
  platform::ScopedProcessTable fInstall{&fTable};
  std::ostringstream fOut;
};

// Compared in full, blank lines and column spacing included. The lower-case tool name occurs once,
// in the usage line, which the help test relies on to swap in another name.
const char kHelp[] =
    "\nSorvix 2.0\n\nUsage:\nsorvixcmd [option] [-reset <service>] [-kill <service>]\n"
    "[-launch <service>]\nWhere option must be only one of these:\n"
    " -help           display this help screen\n -ishutdown      instant shutdown\n"
    "And service must be only one of these:\n tracker         deskbar\n"
    " system          networking\n environment     medias\n debug           input\n"
    " syslog          media\n addon           print\n audio           midi\n"
    " net             mail\n all\nLook at the documentation for more info.\n\n";

}  // namespace

TEST_F(CommandLine, EachWordStopsAndStartsItsServicesInOrder) {
  const struct {
    std::vector<const char*> args;
    // The exact log, order included. Resetting "medias" kills add-on, media, audio and MIDI
    // servers, but launches the media server first, waits 1500000, then starts MIDI, add-on and
    // audio.
    Lines log;
  } cases[] = {
      {{"-kill", "tracker"}, {K(kTracker)}},
      {{"-reset", "tracker"}, {K(kTracker), kWait05, L(kTracker)}},
      {{"-reset", "deskbar"}, {K(kDeskbar), kWait05, L(kDeskbar)}},
      {{"-reset", "audio"}, {K(kAudioServer), L(kAudioServer)}},
      {{"-reset", "media"}, {K(kMediaServer), L(kMediaServer), kWait15}},
      {{"-launch", "input"}, {Sh(kWaitForInput)}},
      {{"-reset", "input"}, {K(kInputServer), Sh(kWaitForInput)}},
      {{"-kill", "mail"}, {K(kMailDaemon)}},
      {{"-reset", "environment"}, {Sh(kUserSetupEnvironment)}},
      {{"-reset", "networking"}, {K(kMailDaemon), K(kNetServer), Sh(kNetScript)}},
      {{"-reset", "system"}, Join({{K(kTracker), K(kDeskbar)}, StopAllLog(), {Sh(kBootScript)}})},
      {{"-kill", "medias"},
       {K(kMediaAddonServer), K(kMediaServer), K(kAudioServer), K(kMidiServer)}},
      {{"-reset", "medias"},
       {K(kMediaAddonServer), K(kMediaServer), K(kAudioServer), K(kMidiServer), L(kMediaServer),
        kWait15, L(kMidiServer), L(kMediaAddonServer), L(kAudioServer)}},
      {{"-launch", "all"}, StandardStartLog()},
      {{"-reset", "all"}, Join({StopAllLog(), StandardStartLog()})},
      {{"-kill", "tracker", "-launch", "tracker"}, {K(kTracker), L(kTracker)}},
      {{"-reset", "medias", "-kill", "tracker", "-launch", "tracker"},
       {K(kMediaAddonServer), K(kMediaServer), K(kAudioServer), K(kMidiServer), L(kMediaServer),
        kWait15, L(kMidiServer), L(kMediaAddonServer), L(kAudioServer), K(kTracker), L(kTracker)}},
      {{"-ishutdown", "-launch", "tracker"},
       Join({{K(kTracker), K(kDeskbar)},
             StopAllLog(),
             {std::string("kill ") + kRegistrarSignature, L(kTracker)}})},
  };
  for (const auto& c : cases) {
    // Brings back what the previous case killed; a service that isn't running would leave no kill
    // line. The log is cleared afterwards, so it holds this run alone.
    SetUp();
    fTable.ClearLog();
    EXPECT_EQ(Run(c.args), 0) << c.args[0] << " " << c.args[1];
    EXPECT_EQ(fTable.Log(), c.log) << c.args[0] << " " << c.args[1];
    // The stream isn't emptied between cases, so this also fails if an earlier case printed
    // something.
    EXPECT_EQ(fOut.str(), "");
  }
}

// Each word of one program stops, starts and restarts that program alone.
TEST_F(CommandLine, EachProgramWordActsOnItsOwnProgram) {
  // "media" and "input" are left out because they don't fit the pattern below: resetting media
  // adds a wait after the launch, and input is started through a shell line.
  const struct {
    const char* word;
    Service service;
  } words[] = {{"tracker", kTracker},     {"deskbar", kDeskbar},        {"debug", kDebugServer},
               {"syslog", kSyslogDaemon}, {"addon", kMediaAddonServer}, {"print", kPrintServer},
               {"audio", kAudioServer},   {"midi", kMidiServer},        {"net", kNetServer},
               {"mail", kMailDaemon}};
  for (const auto& w : words) {
    // Only these two have a wait of 500000 between the kill and the launch on a reset; the servers
    // here are launched straight after their kill.
    const bool desktop = w.service == kTracker || w.service == kDeskbar;
    const struct {
      const char* verb;
      Lines log;
    } verbs[] = {{"-kill", {K(w.service)}},
                 {"-launch", {L(w.service)}},
                 {"-reset", desktop ? Lines{K(w.service), kWait05, L(w.service)}
                                    : Lines{K(w.service), L(w.service)}}};
    for (const auto& v : verbs) {
      // Needed for each verb: after "-kill" the program is gone, and the following "-reset" would
      // have nothing to kill.
      SetUp();
      fTable.ClearLog();
      EXPECT_EQ(Run({v.verb, w.word}), 0);
      EXPECT_EQ(fTable.Log(), v.log) << v.verb << " " << w.word;
    }
  }
  EXPECT_EQ(fOut.str(), "");
}

TEST_F(CommandLine, StoppingSkipsWhatIsNotRunning) {
  // Ends the tracker directly in the table, then drops that kill from the log, so the single line
  // expected below can come only from the tool.
  fTable.KillTeam(fTable.TeamFor(kServices[kTracker].signature));
  fTable.ClearLog();
  Run({"-kill", "tracker", "-kill", "deskbar"});
  EXPECT_EQ(fTable.Log(), Lines{K(kDeskbar)});
}

TEST_F(CommandLine, HelpComesWithNoArgumentsOrAfterEverythingElse) {
  EXPECT_EQ(Run({}), 0);
  EXPECT_EQ(fOut.str(), kHelp);
  fOut.str("");
  fTable.ClearLog();
  // "-help" comes first, yet the kill after it is still carried out.
  EXPECT_EQ(Run({"-help", "-kill", "deskbar"}), 0);
  EXPECT_EQ(fTable.Log(), Lines{K(kDeskbar)});
  EXPECT_EQ(fOut.str(), kHelp);
  // Started with no argument at all, not even its own name, the help
  // names the tool as "sorvixcmd".
  fOut.str("");
  const char* none[] = {nullptr};
  EXPECT_EQ(RunCommandLine(0, none, fOut), 0);
  EXPECT_EQ(fOut.str(), kHelp);
  // Here the count is 2 but the name is null, so the fallback name must not depend on the count
  // alone.
  const char* nameless[] = {nullptr, "-help", nullptr};
  fOut.str("");
  EXPECT_EQ(RunCommandLine(2, nameless, fOut), 0);
  EXPECT_EQ(fOut.str(), kHelp);
  // Otherwise it is named as it was started.
  const char* started[] = {"/opt/sv", nullptr};
  fOut.str("");
  EXPECT_EQ(RunCommandLine(1, started, fOut), 0);
  std::string named = kHelp;
  // 9 is the length of "sorvixcmd". The search is case-sensitive, so it passes over the "Sorvix
  // 2.0" title and lands on the usage line.
  named.replace(named.find("sorvixcmd"), 9, "/opt/sv");
  EXPECT_EQ(fOut.str(), named);
}

TEST_F(CommandLine, UsageErrorsPrintTheirTextGoOnAndExitWith2) {
  const struct {
    // "system" and "networking" are valid words after "-reset" but not after these verbs, and
    // "Tracker" fails on its capital letter.
    std::vector<const char*> args;
    std::string text;
  } cases[] = {
      {{"-kill"}, "\nUnrecognized option -kill\nType sorvixcmd -help for help\n\n"},
      {{"-frobnicate"}, "\nUnrecognized option -frobnicate\nType sorvixcmd -help for help\n\n"},
      {{"-launch", "system"}, "\nBad arguments\nType sorvixcmd -help for help\n\n"},
      {{"-kill", "networking"}, "\nBad arguments\nType sorvixcmd -help for help\n\n"},
      {{"-reset", "Tracker"}, "\nBad arguments\nType sorvixcmd -help for help\n\n"},
  };
  for (const auto& c : cases) {
    fOut.str("");
    fTable.ClearLog();
    // A lone trailing "-kill" is the error itself; the others are followed
    // by a shutdown that is still carried out.
    std::vector<const char*> args = c.args;
    // A word added after the lone "-kill" would stand where its service belongs, and the case
    // would no longer test a missing one. "-frobnicate" is also alone but gets the shutdown added.
    const bool last = args.size() == 1 && std::string(args[0]) == "-kill";
    if (!last) args.push_back("-ishutdown");
    // The shutdown of the case before killed the registrar, which must be running again for its
    // kill to be logged.
    SetUp();
    EXPECT_EQ(Run(args), 2) << c.args[0];
    EXPECT_EQ(fOut.str(), c.text) << c.args[0];
    if (last) continue;
    ASSERT_FALSE(fTable.Log().empty());
    // A shutdown kills the registrar after everything else, so finding it last shows that the
    // shutdown ran to its end despite the earlier error, while the exit status stayed 2.
    EXPECT_EQ(fTable.Log().back(), std::string("kill ") + kRegistrarSignature);
  }
}
