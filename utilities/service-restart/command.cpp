// The command-line restart tool's argument loop, service words and texts.
#include "command.h"

#include "services.h"

#include <cstring>

namespace sorvix {
namespace {

// Turns command-line words into calls that stop, start or restart services. RunCommandLine first
// has ParseCommandLine split the whole of argv into steps, then carries them out in order; Act
// looks a step's word up in two tables, single services first and groups after. Usage messages go
// to the caller's stream while later steps still run, and help is held back until the end.
void KillWord(Service service) { Stop(service); }

void ResetWord(Service service) {
  Stop(service);
  // Only these two get a pause between the stop and the start; the other services are started at
  // once.
  if (service == kTracker || service == kDeskbar) Wait(kShortWait);
  StartServer(service);
}

struct GroupWord {
  const char* word;
  void (*kill)();  // null: "Bad arguments"
  void (*launch)();
  void (*reset)();
};

void ResetEnvironment() { RunShell(kUserSetupEnvironment); }
void ResetMedias() {
  StopMedia();
  StartMedia();
}
void ResetAll() {
  StopAllServers();
  StandardStart();
}

// The first three groups can only be reset: with a null kill or launch, "-kill system" ends in the
// bad-arguments message and nothing is run.
const GroupWord kGroups[] = {
    {"system", nullptr, nullptr, ResetSystem},
    {"networking", nullptr, nullptr, ResetNetworking},
    {"environment", nullptr, nullptr, ResetEnvironment},
    {"medias", StopMedia, StartMedia, ResetMedias},
    {"all", StopAllServers, StandardStart, ResetAll},
};

struct ServiceWord {
  const char* word;
  Service service;
};
const ServiceWord kWords[] = {
    {"tracker", kTracker},        {"deskbar", kDeskbar},     {"debug", kDebugServer},
    {"input", kInputServer},      {"syslog", kSyslogDaemon}, {"media", kMediaServer},
    {"addon", kMediaAddonServer}, {"print", kPrintServer},   {"audio", kAudioServer},
    {"midi", kMidiServer},        {"net", kNetServer},       {"mail", kMailDaemon},
};

// Carries out `verb` on `word`; false when the word is not one of the verb's.
bool Act(Verb verb, const char* word) {
  for (const ServiceWord& entry : kWords) {
    // Whole words are compared, so "media" finds the single service here while "medias" goes on to
    // the groups.
    if (strcmp(entry.word, word) != 0) continue;
    if (verb == kKill)
      KillWord(entry.service);
    else if (verb == kLaunch)
      StartServer(entry.service);
    else
      ResetWord(entry.service);
    return true;
  }
  for (const GroupWord& group : kGroups) {
    if (strcmp(group.word, word) != 0) continue;
    void (*action)() = verb == kKill ? group.kill : verb == kLaunch ? group.launch : group.reset;
    // False here leaves the message and the exit status to RunCommandLine, as for an unknown word.
    if (action == nullptr) return false;
    action();
    return true;
  }
  return false;
}

void PrintHelp(std::ostream& out, const char* program) {
  out << std::endl << "Sorvix 2.0" << std::endl << std::endl << "Usage:" << std::endl;
  out << program << " [option] [-reset <service>] [-kill <service>]" << std::endl;
  out << "[-launch <service>]" << std::endl;
  out << "Where option must be only one of these:" << std::endl;
  out << " -help           display this help screen" << std::endl;
  out << " -ishutdown      instant shutdown" << std::endl;
  out << "And service must be only one of these:" << std::endl;
  out << " tracker         deskbar" << std::endl;
  out << " system          networking" << std::endl;
  out << " environment     medias" << std::endl;
  out << " debug           input" << std::endl;
  out << " syslog          media" << std::endl;
  out << " addon           print" << std::endl;
  out << " audio           midi" << std::endl;
  out << " net             mail" << std::endl;
  out << " all" << std::endl;
  out << "Look at the documentation for more info." << std::endl << std::endl;
}

}  // namespace

std::vector<CommandStep> ParseCommandLine(int argc, const char* const* argv) {
  std::vector<CommandStep> steps;
  // kKill is just a filler in steps other than kAct; RunCommandLine does not read their verb.
  if (argc <= 1) steps.push_back({CommandStep::kHelp, kKill, nullptr});
  const struct {
    const char* option;
    Verb verb;
  } kVerbs[] = {{"-kill", kKill}, {"-launch", kLaunch}, {"-reset", kReset}};
  int i = 1;
  while (i < argc) {
    const char* arg = argv[i];
    if (strcmp(arg, "-help") == 0) {
      steps.push_back({CommandStep::kHelp, kKill, nullptr});
      i++;
      continue;
    }
    bool taken = false;
    for (const auto& verb : kVerbs) {
      // A verb needs a word after it: in "-kill tracker -reset" the last argument has none, so it
      // falls through and becomes an unrecognized option. The word itself is not checked, so
      // "-kill -help" takes "-help" as a service word, which Act then refuses.
      if (i + 1 >= argc || strcmp(arg, verb.option) != 0) continue;
      steps.push_back({CommandStep::kAct, verb.verb, argv[i + 1]});
      i += 2;
      taken = true;
      break;
    }
    if (taken) continue;
    if (strcmp(arg, "-ishutdown") == 0)
      steps.push_back({CommandStep::kInstantShutdown, kKill, nullptr});
    else
      steps.push_back({CommandStep::kUnrecognized, kKill, arg});
    i++;
  }
  return steps;
}

int RunCommandLine(int argc, const char* const* argv, std::ostream& out) {
  // argc may be 0 or argv[0] null; the messages still need a name to print.
  const char* program = argc > 0 && argv[0] != nullptr ? argv[0] : "sorvixcmd";
  // Repeated -help options raise the same flag, so the text is printed once, after the other
  // steps.
  bool help = false;
  bool failed = false;
  for (const CommandStep& step : ParseCommandLine(argc, argv)) {
    switch (step.kind) {
      case CommandStep::kHelp:
        help = true;
        break;
      case CommandStep::kAct:
        if (!Act(step.verb, step.argument)) {
          out << std::endl << "Bad arguments" << std::endl;
          out << "Type " << program << " -help for help" << std::endl << std::endl;
          failed = true;
        }
        break;
      case CommandStep::kInstantShutdown:
        InstantShutdown();
        break;
      case CommandStep::kUnrecognized:
        out << std::endl << "Unrecognized option " << step.argument << std::endl;
        out << "Type " << program << " -help for help" << std::endl << std::endl;
        failed = true;
        break;
    }
  }
  if (help) PrintHelp(out, program);
  // A usage error exits with 2, not 0: a script that runs the tool must be
  // able to tell a mistyped service from one that was restarted.
  return failed ? 2 : 0;
}

}  // namespace sorvix
