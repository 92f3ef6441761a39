// The service table and the stop/start procedures of the restart tools.
#include "services.h"

#include <PathMap.h>
#include <ProcessTable.h>

namespace sorvix {

// Maps each service to the signature the process table knows it by, and strings single stops,
// launches, shell lines and waits into the restart procedures. No state is kept besides the
// constant tables, and the procedures return nothing. Rows are indexed directly by Service, so
// their order must follow the enum. The first ten must also carry the numbers 1 to 10 in order,
// because ServerByNumber takes row number - 1, and StopAllServers stops them in this same order.
const ServiceInfo kServices[kServiceCount] = {
    {kDebugServer, 1, "Debug Server", "Debug Server", "Debug Server:", "application/x-vnd.Be-DBSV"},
    {kInputServer, 2, "Input Server", "Input Server",
     "Input Server:", "application/x-vnd.Be-input_server"},
    {kSyslogDaemon, 3, "Syslog Daemon", "Syslog Daemon",
     "Syslog Daemon:", "application/x-vnd.Be-SYSL"},
    {kMediaServer, 4, "Media Server", "Media Server",
     "Media Server:", "application/x-vnd.Be.media-server"},
    {kMediaAddonServer, 5, "M. Addon Server", "M. Addon Server",
     "Media Addon Server:", "application/x-vnd.Be.addon-host"},
    {kPrintServer, 6, "Print Server", "Print Server", "Print Server:", "application/x-vnd.Be-PSRV"},
    {kAudioServer, 7, "Audio Server", "Audio Server", "Audio Server:", "application/x-vnd.Be-AUSV"},
    {kMidiServer, 8, "Midi Server", "Midi Server",
     "Midi Server:", "application/x-vnd.be-midi-roster"},
    {kNetServer, 9, "Net Server", "Net Server", "Net Server:", "application/x-vnd.Be-NETS"},
    {kMailDaemon, 10, "Mail Daemon", "Mail Server", "Mail Daemon:", "application/x-vnd.Be-POST"},
    {kTracker, 0, "", "", "Tracker:", "application/x-vnd.Be-TRAK"},
    {kDeskbar, 0, "", "", "Deskbar:", "application/x-vnd.Be-TSKB"},
};
const char* const kRegistrarSignature = "application/x-vnd.Be-ROST";
const char* const kBrowserSignature = "application/x-vnd.Be-NPOS";
const char* const kMailSignature = "application/x-vnd.Be-MAIL";

namespace {

struct ShellInfo {
  const char* text;
  const char* path;  // the sourced script, null for the input wait
};
// Indexed by ShellCommand, so a new row needs its enum value at the same position.
const ShellInfo kShell[] = {
    {"source /boot/beos/system/boot/Bootscript", "/boot/beos/system/boot/Bootscript"},
    {"source /boot/beos/system/boot/Netscript", "/boot/beos/system/boot/Netscript"},
    {"source /boot/beos/system/boot/SetupEnvironment", "/boot/beos/system/boot/SetupEnvironment"},
    {"source /boot/home/config/boot/UserSetupEnvironment",
     "/boot/home/config/boot/UserSetupEnvironment"},
    {"waitfor _input_server_event_loop_", nullptr},
};

// Single quotes keep bash from expanding anything inside, but cannot hold a single quote
// themselves. Each one therefore closes the string, adds an escaped quote and opens it again: it's
// becomes 'it'\''s'.
std::string Quoted(const std::string& text) {
  std::string out = "'";
  for (char c : text) {
    if (c == '\'')
      out += "'\\''";
    else
      out += c;
  }
  return out + "'";
}

void StopSignature(const char* signature) {
  platform::ProcessTable* table = platform::process_table();
  // The check comes first so that a team is looked up and killed only for a signature reported as
  // running.
  if (!table->IsRunning(signature)) return;
  table->KillTeam(table->TeamFor(signature));
}

}  // namespace

const char* ShellText(ShellCommand command) { return kShell[command].text; }

std::string ShellLine(ShellCommand command) {
  const ShellInfo& info = kShell[command];
  if (info.path != nullptr) return "source " + Quoted(platform::map_path(info.path));
  // No thread of that name exists outside the platform: look for a
  // process whose command line carries it, for at most 10 s. The bracket
  // keeps the pattern from matching the waiting shell's own command line.
  return "timeout 10 bash -c 'until pgrep -f \"[_]input_server_event_loop_\" >/dev/null; "
         "do sleep 0.1; done'";
}

Service ServerByNumber(int32 number) {
  // Number 3 gives row 2, the syslog daemon. 0, 11 and negative numbers give kServiceCount, which
  // is no valid index into kServices.
  if (number < 1 || number > kServerCount) return kServiceCount;
  return kServices[number - 1].service;
}

void Stop(Service service) { StopSignature(kServices[service].signature); }

void Launch(Service service) { platform::process_table()->Launch(kServices[service].signature); }

void RunShell(ShellCommand command) {
  platform::process_table()->RunShell("/bin/bash", ShellLine(command).c_str());
}

void Wait(bigtime_t microseconds) { platform::process_table()->Wait(microseconds); }

void StartServer(Service server) {
  // The input server is not launched here; the shell line only waits for its event loop to show
  // up.
  if (server == kInputServer) {
    RunShell(kWaitForInput);
    return;
  }
  Launch(server);
  if (server == kMediaServer) Wait(kMediaWait);
}

void StopAllServers() {
  for (int32 i = 0; i < kServerCount; i++) Stop(kServices[i].service);
}

void StandardStart() {
  Launch(kDebugServer);
  Launch(kSyslogDaemon);
  RunShell(kWaitForInput);
  Launch(kNetServer);
  Launch(kMailDaemon);
  Launch(kMediaServer);
  // The print, MIDI, add-on and audio servers are launched only after this wait has followed the
  // media server's launch.
  Wait(kMediaWait);
  Launch(kPrintServer);
  Launch(kMidiServer);
  Launch(kMediaAddonServer);
  Launch(kAudioServer);
}

void InstantShutdown() {
  Stop(kTracker);
  Stop(kDeskbar);
  StopAllServers();
  // The registrar has no row in kServices, so it is stopped by its signature, after everything
  // else.
  StopSignature(kRegistrarSignature);
}

void ResetSystem() {
  Stop(kTracker);
  Stop(kDeskbar);
  StopAllServers();
  // No server is launched singly here; the script is the only start step, so it has to come after
  // all the stops.
  RunShell(kBootScript);
}

void ResetNetworking() {
  Stop(kMailDaemon);
  Stop(kNetServer);
  RunShell(kNetScript);
}

void StopMedia() {
  // The add-on server goes before the media server, the reverse of their order in StartMedia.
  Stop(kMediaAddonServer);
  Stop(kMediaServer);
  Stop(kAudioServer);
  Stop(kMidiServer);
}

void StartMedia() {
  Launch(kMediaServer);
  Wait(kMediaWait);
  Launch(kMidiServer);
  Launch(kMediaAddonServer);
  Launch(kAudioServer);
}

}  // namespace sorvix

namespace sorvix {
void Beep() { platform::process_table()->Beep(); }
}  // namespace sorvix
